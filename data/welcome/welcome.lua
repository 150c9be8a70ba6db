-- The welcome module: says hello when it loads and goodbye when it unloads.
Welcome = {}

function Welcome.init()
  g_logger.info(string.format("%s %s: welcome module loaded", g_app.getName(), g_app.getVersion()))
end

function Welcome.terminate()
  g_logger.info("welcome module unloaded")
end
