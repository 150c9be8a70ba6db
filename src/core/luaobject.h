// Base of every script-visible native object: its own script fields and the handler-presence cache.
// The script engine (src/script) defines the members that touch the Lua state; the core only keeps the
// data, so that events, settings files and modules can be script objects without the core depending on
// the script engine. Code that raises script events or touches fields includes "script/luainterface.h",
// which defines those members.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <absl/container/flat_hash_map.h>

// Always owned through shared pointers; used on the Lua thread (script fields, events, the cache). The
// last owner may go on any thread: the fields table is then released on the Lua thread.
class LuaObject : public std::enable_shared_from_this<LuaObject>
{
public:
    LuaObject() = default;
    // A copy is a new script identity: no fields, no cache.
    LuaObject(const LuaObject&) : std::enable_shared_from_this<LuaObject>() {}
    LuaObject& operator=(const LuaObject&) { return *this; }
    virtual ~LuaObject();

    // Releases a registry reference of a fields table from whatever thread the object dies on;
    // installed by the script engine while its state exists, so the core can drop references without
    // knowing about Lua.
    // The generation names the script state the reference belongs to, so a reference of a closed state
    // is never released into a newer one.
    using FieldsReleaser = void (*)(int ref, uint32_t generation);
    static void setFieldsReleaser(FieldsReleaser releaser);

    // Registry reference of the fields table; -1 while the object has none.
    int getFieldsTableRef() const { return m_fieldsTableRef; }
    uint32_t getFieldsTableGeneration() const { return m_fieldsTableGeneration; }
    void setFieldsTableRef(int ref, uint32_t generation)
    {
        m_fieldsTableRef = ref;
        m_fieldsTableGeneration = generation;
    }

    // Byte offsets, inside a LuaObject, of the fields table reference and of its generation: the script
    // engine's traced field lookup reads them from script code without a native call.
    struct FieldsTableOffsets
    {
        std::size_t ref;
        std::size_t generation;
    };
    static FieldsTableOffsets fieldsTableOffsets();

    // Number of shared owners (script userdata count as owners); 0 when not owned by a shared pointer.
    int getUseCount() const { return static_cast<int>(weak_from_this().use_count()); }

    // ---- Members defined by the script engine (Lua thread) ----
    // Pops the top value into the fields table under key (creating the table on first use).
    void setFieldByName(const std::string& key);
    // Sets key of the fields table to nil (creating the table on first use).
    void clearField(const std::string& key);
    // Pushes the fields table, or nil when the object has none.
    void pushFieldsTable();
    // Script class name of the object's dynamic type.
    std::string getClassName() const;

    // Raises field(self, args...): leaves the handler's results and returns their number; -1 when the
    // field is nil or the object has no owner yet, 0 when refused off the Lua thread.
    template<typename... T>
    int luaCallLuaField(std::string_view field, const T&... args);
    // Raises field(self, args...) and removes the results. Without a result type the handler-presence
    // cache decides whether the script is called at all; with one (R not void) the cache is not used
    // and R's default stands for no result: a bool is the truth of the first result (the answer of
    // an input event), any other R is read from the last.
    template<typename R = void, typename... T>
    R callLuaField(std::string_view field, const T&... args);

    // The handler-presence cache: true = call the script, false = nobody handles it.
    absl::flat_hash_map<std::string, bool>& fieldPresence() { return m_fieldPresence; }
    const absl::flat_hash_map<std::string, bool>& fieldPresence() const { return m_fieldPresence; }

    // Field names whose assignment on the object marks a handler as present ("onClick", not "on").
    static bool isHandlerName(std::string_view key) { return key.size() > 2 && key.starts_with("on"); }

private:
    // The owner reference an event call holds while the handlers run; empty (with the construction
    // warning logged) while the object is not owned yet or any more.
    std::shared_ptr<LuaObject> lockForScriptEvent();
    // The event body once the thread and the owner are settled: the handler's result count, -1 for a
    // nil field, or luabinder::kEventNotRaised when the script was never reached.
    template<typename... T>
    int raiseScriptEvent(const std::shared_ptr<LuaObject>& self, std::string_view field, const T&... args);

    int m_fieldsTableRef = -1;
    uint32_t m_fieldsTableGeneration = 0;
    absl::flat_hash_map<std::string, bool> m_fieldPresence;
};

using LuaObjectPtr = std::shared_ptr<LuaObject>;
