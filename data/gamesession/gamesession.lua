-- One game session played through g_game: the login (or the replay of a recording), the steps, the
-- speech and the logout, with the last g_game events it heard kept in GameSession.events as lines
-- "name(arg,arg,...)", oldest first. The credentials are handed to g_game and never kept, shown or
-- logged. GameSession.onEvent, when a script sets it, is called with each event's name and arguments
-- once the event is kept: the way for a view to follow the session. A handler another module set on
-- g_game before the session listened keeps being called after the session's own, and is put back when
-- the session terminates.
GameSession = { events = {} }

-- How many events GameSession.events keeps: a session of hours hears a ping every few seconds, and
-- only the latest events tell what is going on.
local kMaxEvents = 100

-- The g_game events the session listens to.
local heard = {
  'onGameStart', 'onGameEnd', 'onEnterGame', 'onLoginError', 'onLoginAdvice', 'onLoginWait', 'onLogin',
  'onConnectionError', 'onConnectionFailing', 'onUpdateNeeded', 'onSessionEnd', 'onServerError', 'onDeath',
  'onPendingGame', 'onMapKnown', 'onTeleport', 'onTalk', 'onWalk', 'onCancelWalk', 'onPingBack',
}

-- Set on login and replay, cleared when the session ends: a connection lost while it is set is
-- reported once.
local playing = false
local leaving = false
-- A replay has no server to ask for the logout: leaving ends it at once.
local replaying = false
-- A login error heard once the game runs: the server refuses the session but it goes on until the
-- connection ends, and the loss is reported then, with the refusal as its reason.
local refused = nil

local function describe(value)
  if type(value) == 'table' then
    if value.x and value.y and value.z then
      return value.x .. ':' .. value.y .. ':' .. value.z
    end
    local parts = {}
    for i = 1, #value do parts[#parts + 1] = describe(value[i]) end
    return '{' .. table.concat(parts, ',') .. '}'
  end
  return tostring(value)
end

local function remember(name, ...)
  local parts = {}
  for i = 1, select('#', ...) do parts[#parts + 1] = describe((select(i, ...))) end
  local events = GameSession.events
  events[#events + 1] = name .. '(' .. table.concat(parts, ',') .. ')'
  while #events > kMaxEvents do table.remove(events, 1) end
  if GameSession.onEvent then GameSession.onEvent(name, ...) end
end

-- The session is gone without a logout: one line, whatever the number of events that report it. A
-- replay that reaches the end of its recording has simply ended.
local function lost(reason)
  if playing and not leaving and not replaying then
    g_logger.error('game session lost: ' .. tostring(refused or reason))
  end
  playing = false
  refused = nil
end

-- The session's own handler for each heard event while it listens, and the handler it found in its
-- place (another module's, or nil), which it calls after its own and puts back at terminate.
local listening = {}

local function handle(name, ...)
  remember(name, ...)
  if name == 'onConnectionError' then
    lost((...))
  elseif name == 'onLoginError' then
    -- The line says the session is gone: while the game is still online it waits for the end.
    local message = ...
    if g_game.isOnline() then
      if playing then refused = refused or message end
    else
      lost(message)
    end
  elseif name == 'onGameEnd' then
    lost('the game ended')
    leaving = false
  end
end

local function listen()
  for _, name in ipairs(heard) do
    local entry = listening[name]
    if not entry or g_game[name] ~= entry.handler then
      entry = { previous = g_game[name] }
      -- Once the session is done the handler only passes on: another module may have chained to it.
      -- A failing view (GameSession.onEvent) must not cost the other module its event.
      entry.handler = function(...)
        local ok, problem = true, nil
        if listening[name] == entry then ok, problem = pcall(handle, name, ...) end
        if entry.previous then entry.previous(...) end
        if not ok then error(problem, 0) end
      end
      listening[name] = entry
      g_game[name] = entry.handler
    end
  end
end

-- Hands every event back to the handler the session found; where a module has put its own over the
-- session's since, that one stays (the session's then passes its events on).
local function stopListening()
  for name, entry in pairs(listening) do
    if g_game[name] == entry.handler then g_game[name] = entry.previous end
  end
  listening = {}
end

-- Versions, features and the catalogue named in the options:
--   clientVersion, protocolVersion (the client version when not given), lastSupportedVersion,
--   features (a list of feature numbers), things (the catalogue's path without extension).
local function prepare(options)
  if options.lastSupportedVersion then
    g_gameConfig.setLastSupportedVersion(options.lastSupportedVersion)
  end
  local version = options.clientVersion or options.protocolVersion
  if not version then error('GameSession: no client version given', 0) end
  g_game.setProtocolVersion(options.protocolVersion or version)
  g_game.setClientVersion(version)
  for _, feature in ipairs(options.features or {}) do
    g_game.enableFeature(feature)
  end
  if options.things then
    if not g_things.loadDat(options.things) then error('GameSession: the thing types could not be loaded', 0) end
    if not g_sprites.loadSpr(options.things) then error('GameSession: the sprites could not be loaded', 0) end
  end
end

-- Logs in to a world. Besides the options of prepare: account, password, world, host, port,
-- character, and optionally token, sessionKey and record (a recording to write).
function GameSession.login(options)
  GameSession.events = {}
  refused = nil
  listen()
  prepare(options)
  playing = true
  leaving = false
  replaying = false
  g_logger.info('game session: logging in to ' .. tostring(options.world) .. ' at ' .. tostring(options.host) .. ':'
    .. tostring(options.port) .. ' as ' .. tostring(options.character))
  g_game.loginWorld(options.account or '', options.password or '', options.world or '', options.host or '',
    options.port or 0, options.character or '', options.token or '', options.sessionKey or '', options.record or '')
end

-- Plays a recording back, with no connection: the options are those of prepare.
function GameSession.replay(file, options)
  GameSession.events = {}
  refused = nil
  listen()
  prepare(options or {})
  playing = true
  leaving = false
  replaying = true
  g_logger.info('game session: replaying ' .. tostring(file))
  g_game.playRecord(file)
end

function GameSession.step(direction)
  return g_game.walk(direction)
end

function GameSession.say(text)
  g_game.talk(text)
end

function GameSession.logout()
  leaving = true
  if replaying then
    g_game.forceLogout()
  else
    g_game.safeLogout()
  end
end

function GameSession.isOnline()
  return g_game.isOnline()
end

function GameSession.terminate()
  if g_game.isOnline() then
    leaving = true
    g_game.forceLogout()
  end
  stopListening()
  playing = false
  refused = nil
end
