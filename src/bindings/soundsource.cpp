// Script face of a sound source (SoundSource) and of its derived classes, which add no bindings but
// must be known so that a source of their class reaches scripts with the SoundSource methods.
#include "bindings/soundbindings.h"

#include "script/luainterface.h"
#include "sound/combinedsoundsource.h"
#include "sound/soundeffect.h"
#include "sound/soundsource.h"
#include "sound/streamsoundsource.h"

void soundbindings::registerSoundSources()
{
    g_lua.registerScriptClass<SoundSource>();
    g_lua.bindScriptStaticFunction<SoundSource>("create", [] { return std::make_shared<SoundSource>(); });
    g_lua.bindScriptMethod<SoundSource>("setName", &SoundSource::setName);
    g_lua.bindScriptMethod<SoundSource>("play", &SoundSource::play);
    g_lua.bindScriptMethod<SoundSource>("stop", &SoundSource::stop);
    g_lua.bindScriptMethod<SoundSource>("isPlaying", &SoundSource::isPlaying);
    g_lua.bindScriptMethod<SoundSource>("setGain", &SoundSource::setGain);
    g_lua.bindScriptMethod<SoundSource>("setPosition", &SoundSource::setPosition);
    g_lua.bindScriptMethod<SoundSource>("setVelocity", &SoundSource::setVelocity);
    g_lua.bindScriptMethod<SoundSource>("setFading", &SoundSource::setFading);
    g_lua.bindScriptMethod<SoundSource>("setLooping", &SoundSource::setLooping);
    g_lua.bindScriptMethod<SoundSource>("setRelative", &SoundSource::setRelative);
    g_lua.bindScriptMethod<SoundSource>("setReferenceDistance", &SoundSource::setReferenceDistance);
    g_lua.bindScriptMethod<SoundSource>("setEffect", &SoundSource::setEffect);
    g_lua.bindScriptMethod<SoundSource>("removeEffect", &SoundSource::removeEffect);

    g_lua.registerScriptClass<CombinedSoundSource, SoundSource>();
    g_lua.registerScriptClass<StreamSoundSource, SoundSource>();
}
