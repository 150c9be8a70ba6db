// Script interface of the particle registry (g_particles).
#include <string_view>

#include "bindings/graphicsbindings.h"
#include "particles/particlemanager.h"
#include "script/luainterface.h"

namespace {

// A copy: the table a script holds is a snapshot that later imports leave alone.
ParticleManager::EffectTypeMap effectTypes() { return g_particles.getEffectsTypes(); }

} // namespace

void graphicsbindings::registerParticleManager()
{
    constexpr std::string_view t = "g_particles";
    ParticleManager* const particles = &g_particles;
    g_lua.createGlobalTable(t);
    g_lua.bindScriptSingletonMethod(t, "importParticle", &ParticleManager::importParticle, particles);
    g_lua.bindGlobalTableFunction(t, "getEffectsTypes", luabinder::bind_fun(&effectTypes));
    g_lua.bindScriptSingletonMethod(t, "terminate", &ParticleManager::terminate, particles);
}
