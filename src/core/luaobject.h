// Base of every script-visible native object: its own script fields and the handler-presence cache.
// The script engine (src/script) fills in the members that touch the Lua state; the core only keeps the
// data, so that events, settings files and modules can be script objects without the core depending on
// the script engine.
#pragma once

#include <memory>
#include <string>

#include <absl/container/flat_hash_map.h>

class LuaObject : public std::enable_shared_from_this<LuaObject>
{
public:
    LuaObject() = default;
    LuaObject(const LuaObject&) : std::enable_shared_from_this<LuaObject>() {}
    LuaObject& operator=(const LuaObject&) { return *this; }
    virtual ~LuaObject();

    // Releases a registry reference of a fields table; installed by the script engine when its state
    // exists, so the core can drop references without knowing about Lua.
    using FieldsReleaser = void (*)(int ref);
    static void setFieldsReleaser(FieldsReleaser releaser);

    int getFieldsTableRef() const { return m_fieldsTableRef; }
    void setFieldsTableRef(int ref) { m_fieldsTableRef = ref; }

    // Number of shared owners (script userdata count as owners); 0 when not owned by a shared pointer.
    int getUseCount() const { return static_cast<int>(weak_from_this().use_count()); }

    // Members implemented by the script engine.
    void setFieldByName(const std::string& key);
    void clearField(const std::string& key);
    std::string getClassName() const;

    absl::flat_hash_map<std::string, bool>& fieldPresence() { return m_fieldPresence; }

private:
    int m_fieldsTableRef = -1;
    absl::flat_hash_map<std::string, bool> m_fieldPresence;
};

using LuaObjectPtr = std::shared_ptr<LuaObject>;
