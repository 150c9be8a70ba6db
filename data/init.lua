-- Default work directory: what the client runs at start-up. It loads the modules found here and,
-- until there is a window to keep it open, stops once they are loaded.
g_logger.info("veskar: default work directory loaded")

g_app.onTerminate = function()
  g_logger.info("veskar: shutting down")
end

g_modules.discoverModules()
g_modules.autoLoadModules(9999)

g_app.exit()
