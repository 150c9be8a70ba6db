// Script face of a reverb effect (SoundEffect).
#include "bindings/soundbindings.h"

#include "script/luainterface.h"
#include "sound/soundeffect.h"

void soundbindings::registerSoundEffect()
{
    g_lua.registerScriptClass<SoundEffect>();
    g_lua.bindScriptMethod<SoundEffect>("setPreset", &SoundEffect::setPreset);
}
