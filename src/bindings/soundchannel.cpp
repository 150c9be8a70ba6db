// Script face of a numbered sound lane (SoundChannel), one line per binding.
#include "bindings/soundbindings.h"

#include "script/luainterface.h"
#include "sound/soundchannel.h"

// Publishes SoundChannel to scripts: the class is registered first, then its member functions are
// bound by pointer under their C++ names. No create function is bound here, unlike for
// SoundSource, so these bindings alone give a script no way to construct a lane.
void soundbindings::registerSoundChannel()
{
    g_lua.registerScriptClass<SoundChannel>();
    g_lua.bindScriptMethod<SoundChannel>("play", &SoundChannel::play);
    g_lua.bindScriptMethod<SoundChannel>("stop", &SoundChannel::stop);
    g_lua.bindScriptMethod<SoundChannel>("enqueue", &SoundChannel::enqueue);
    // The switch has two forms: the enable and disable pair, and setEnabled, which takes the state
    // as an argument.
    g_lua.bindScriptMethod<SoundChannel>("enable", &SoundChannel::enable);
    g_lua.bindScriptMethod<SoundChannel>("disable", &SoundChannel::disable);
    g_lua.bindScriptMethod<SoundChannel>("setGain", &SoundChannel::setGain);
    g_lua.bindScriptMethod<SoundChannel>("getGain", &SoundChannel::getGain);
    g_lua.bindScriptMethod<SoundChannel>("setEnabled", &SoundChannel::setEnabled);
    g_lua.bindScriptMethod<SoundChannel>("isEnabled", &SoundChannel::isEnabled);
    g_lua.bindScriptMethod<SoundChannel>("getId", &SoundChannel::getId);
}
