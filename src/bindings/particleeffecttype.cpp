// Script class of the particle effect types read from particle files.
#include "bindings/graphicsbindings.h"
#include "particles/particleeffecttype.h"
#include "script/luainterface.h"

void graphicsbindings::registerParticleEffectType()
{
    g_lua.registerScriptClass<ParticleEffectType>();
    g_lua.bindScriptStaticFunction<ParticleEffectType>("create", [] { return ParticleEffectType::create(); });
    g_lua.bindScriptMethod<ParticleEffectType>("getName", &ParticleEffectType::getName);
    g_lua.bindScriptMethod<ParticleEffectType>("getDescription", &ParticleEffectType::getDescription);
}
