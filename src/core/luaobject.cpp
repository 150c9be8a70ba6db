// Core half of LuaObject: releasing the fields table through the script engine's hook.
#include "core/luaobject.h"

#include <atomic>

namespace {
std::atomic<LuaObject::FieldsReleaser> g_fieldsReleaser{nullptr};
}

void LuaObject::setFieldsReleaser(FieldsReleaser releaser) { g_fieldsReleaser.store(releaser); }

LuaObject::~LuaObject()
{
    if (m_fieldsTableRef >= 0) {
        if (auto releaser = g_fieldsReleaser.load())
            releaser(m_fieldsTableRef, m_fieldsTableGeneration);
        m_fieldsTableRef = -1;
    }
}

LuaObject::FieldsTableOffsets LuaObject::fieldsTableOffsets()
{
    // Measured on an object rather than with offsetof, which a polymorphic class does not support.
    const LuaObject probe;
    const auto* base = reinterpret_cast<const char*>(&probe);
    return {static_cast<std::size_t>(reinterpret_cast<const char*>(&probe.m_fieldsTableRef) - base),
            static_cast<std::size_t>(reinterpret_cast<const char*>(&probe.m_fieldsTableGeneration) - base)};
}
