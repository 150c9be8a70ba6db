-- Default work directory: what the client runs at start-up. It loads the modules found here, shows
-- the window for a moment and then closes the program in order.
g_logger.info("veskar: default work directory loaded")

local shownSeconds = 0
-- The window stays up for this many frame-rate reports (one a second) before the program exits.
local kShowSeconds = 2

g_app.onRun = function()
  g_logger.info("veskar: window shown")
end

g_app.onFps = function(fps)
  shownSeconds = shownSeconds + 1
  g_logger.info("veskar: " .. fps .. " frames per second")
  if shownSeconds >= kShowSeconds then
    g_app.exit()
  end
end

g_app.onTerminate = function()
  g_logger.info("veskar: shutting down")
end

g_modules.discoverModules()
g_modules.autoLoadModules(9999)
