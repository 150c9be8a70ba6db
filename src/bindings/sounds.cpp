// Script face of the sound service (g_sounds), one line per binding.
#include "bindings/soundbindings.h"

#include "script/luainterface.h"
#include "sound/soundmanager.h"

// Builds the script table g_sounds, whose functions all act on the one SoundManager object, and
// gathers the sound registrations of the other binding sources behind registerSound. The table is
// created first and then filled.
void soundbindings::registerSoundManager()
{
    // The table name is spelled once, so the creation and every binding below refer to the same
    // table.
    constexpr std::string_view t = "g_sounds";
    SoundManager* const sounds = &g_sounds;
    g_lua.createGlobalTable(t);
    g_lua.bindScriptSingletonMethod(t, "preload", &SoundManager::preload, sounds);
    g_lua.bindScriptSingletonMethod(t, "play", &SoundManager::play, sounds);
    g_lua.bindScriptSingletonMethod(t, "getChannel", &SoundManager::getChannel, sounds);
    g_lua.bindScriptSingletonMethod(t, "stopAll", &SoundManager::stopAll, sounds);
    g_lua.bindScriptSingletonMethod(t, "enableAudio", &SoundManager::enableAudio, sounds);
    g_lua.bindScriptSingletonMethod(t, "disableAudio", &SoundManager::disableAudio, sounds);
    g_lua.bindScriptSingletonMethod(t, "setAudioEnabled", &SoundManager::setAudioEnabled, sounds);
    g_lua.bindScriptSingletonMethod(t, "isAudioEnabled", &SoundManager::isAudioEnabled, sounds);
    g_lua.bindScriptSingletonMethod(t, "setPosition", &SoundManager::setPosition, sounds);
    g_lua.bindScriptSingletonMethod(t, "createSoundEffect", &SoundManager::createSoundEffect, sounds);
    g_lua.bindScriptSingletonMethod(t, "isEaxEnabled", &SoundManager::isEaxEnabled, sounds);
    g_lua.bindScriptSingletonMethod(t, "loadClientFiles", &SoundManager::loadClientFiles, sounds);
    g_lua.bindScriptSingletonMethod(t, "getAudioFileNameById", &SoundManager::getAudioFileNameById, sounds);
}

// Single entry point for the sound bindings: the service table first, then the sources, the effect
// and the lane classes. A new sound class needs its registration added here to be reached through
// this call.
void soundbindings::registerSound()
{
    soundbindings::registerSoundManager();
    soundbindings::registerSoundSources();
    soundbindings::registerSoundEffect();
    soundbindings::registerSoundChannel();
}
