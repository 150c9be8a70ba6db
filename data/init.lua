-- Default work directory: what the client runs at start-up. It loads the modules found here and replays
-- the bundled session in the window: the map, following the player, with the speech shown beneath it.
-- Started with --exit-after-replay (as scripts/run.sh does on its virtual display) the program ends when
-- the replay does; otherwise the window stays open until the user closes it.
g_logger.info("veskar: default work directory loaded")

-- The bundled session: its recording in records/, the version it was played in and its catalogue. The
-- replay needs no features: at this version none shapes the received messages.
local kRecord = 'session.rec'
local kSession = { clientVersion = 860, lastSupportedVersion = 860, things = '/things/session' }
local kExitOption = '--exit-after-replay'
-- The fonts come with the system (the fonts-dejavu-core package): config.ini's [font] section names
-- them for the creatures' names, the texts on the map and the widgets, the speech among them.
-- Without them the speech is only logged and the creatures show no names.
local kFontDir = '/usr/share/fonts/truetype/dejavu'
local kFont = 'DejaVuSans.ttf'
-- The window's icon (the window itself is named after the client).
local kIcon = '/images/veskar'

local exitAfterReplay = (' ' .. g_app.getStartupOptions() .. ' '):find(' ' .. kExitOption .. ' ', 1, true) ~= nil

-- Why the recording cannot be replayed whole, or nil. Every line is "<direction> <time> <hex>", and the
-- session it holds ends with the client's logout: a file cut short anywhere fails one of the two.
local function recordFault(file)
  local path = 'records/' .. file
  local handle = io.open(path, 'rb')
  if not handle then return path .. ' cannot be opened' end
  local text = handle:read('*a') or ''
  handle:close()
  if text == '' then return path .. ' is empty' end
  if text:sub(-1) ~= '\n' then return path .. ' is cut short' end
  local number, last = 0, nil
  for line in text:gmatch('([^\n]*)\n') do
    number = number + 1
    if not line:match('^[<>] %d+ %x+$') then return path .. ' is damaged at line ' .. number end
    last = line
  end
  if not last:match('^> %d+ 14$') then return path .. ' is cut short: the session does not end with its logout' end
  return nil
end

-- Why the catalogue cannot be loaded, or nil.
local function catalogueFault(things)
  for _, extension in ipairs({ '.dat', '.spr' }) do
    if not g_resources.fileExists(things .. extension) then return things .. extension .. ' is missing' end
  end
  return nil
end

local function finish()
  if exitAfterReplay then g_app.exit() end
end

-- One line for whatever stops the replay (a script error's trace left out), and the program ends in order
-- with a failure status, so that a script checking it does not take the run for a success.
local function fail(reason)
  g_logger.error('veskar: the bundled session cannot be replayed: ' .. tostring(reason):match('^[^\n]*'))
  g_app.setExitCode(1)
  g_app.exit()
end

-- The fonts config.ini names, loaded once the system's font folder is a resource root; or one line
-- saying what is missing. True when they are there.
local function loadFonts()
  if g_resources.addSearchPath(kFontDir) and g_resources.fileExists('/' .. kFont) then
    g_gameConfig.loadFonts()
    return g_gameConfig.getWidgetTextFontName() ~= ''
  end
  g_logger.warning('veskar: ' .. kFontDir .. '/' .. kFont .. ' is missing (package fonts-dejavu-core): '
    .. 'the speech is only logged and the creatures show no names')
  return false
end
-- Before the modules load: a widget takes the widget font as it is made, and one a module makes
-- before the fonts are there would show no text.
local withFonts = loadFonts()

-- The map fills the window; the speech sits along its bottom edge.
local function buildView(withFonts)
  local root = g_ui.getRootWidget()
  local map = UIMap.create()
  -- The client draws the map widget of this id.
  map:setId('gameMapPanel')
  root:addChild(map)
  map:fill('parent')
  local speech = g_ui.loadUIFromString([[
UIWidget
  id: speech
  height: 28
  anchors.left: parent.left
  anchors.right: parent.right
  anchors.bottom: parent.bottom
  background-color: #00000099
  color: #ffffff
  text-align: center
]], root)
  if withFonts then speech:setFont(g_gameConfig.getWidgetTextFontName()) end
  return map, speech
end

local function play()
  g_modules.ensureModuleLoaded('gamesession')
  local fault = recordFault(kRecord) or catalogueFault(kSession.things)
  if fault then return fail(fault) end

  local map, speech = buildView(withFonts)
  local started = false
  GameSession.onEvent = function(name, ...)
    if name == 'onGameStart' or name == 'onMapKnown' or name == 'onTeleport' then
      started = true
      map:followCreature(g_game.getLocalPlayer())
    elseif (name == 'onLoginError' or name == 'onConnectionError') and not started then
      -- The replay stopped before its game started: no game end follows.
      fail((...))
    elseif name == 'onTalk' then
      local speaker, _, _, text = ...
      speech:setText(speaker .. ': ' .. text)
      g_logger.info('veskar: ' .. speaker .. ' says: ' .. text)
    elseif name == 'onGameEnd' then
      g_logger.info('veskar: the replay has ended')
      speech:setText(exitAfterReplay and '' or 'The replay has ended: close the window to quit.')
      finish()
    end
  end
  local ok, problem = pcall(GameSession.replay, kRecord, kSession)
  if not ok then return fail(problem) end
end

g_window.setTitle(g_app.getName())
g_window.setIcon(kIcon)

g_app.onRun = function()
  g_logger.info("veskar: window shown")
  -- On the logic thread, where the session's events arrive.
  g_dispatcher.addEvent(play)
end

g_app.onTerminate = function()
  if GameSession then GameSession.terminate() end
  g_logger.info("veskar: shutting down")
end

-- Modules with HTML pages live in modules/: g_html reads a page as /modules/<module>/<file>, and that
-- folder mounted at the root as well lets the modules in it be discovered as the ones here are.
if g_resources.directoryExists('/modules') then
  g_resources.addSearchPath(g_resources.getRealDir('/modules') .. '/modules')
end
g_modules.discoverModules()
g_modules.autoLoadModules(9999)
