// Modules written by the test: descriptors and scripts below the virtual root, and what the scripts
// report through a native "record" function.
#pragma once

#include <string>
#include <vector>

#include "scriptfixture.h"

class ModuleTest : public ScriptVfsTest
{
protected:
    void SetUp() override
    {
        ScriptVfsTest::SetUp();
        g_lua.bindScriptGlobalFunction("record", [this](const std::string& text) { m_records.push_back(text); });
        g_lua.bindScriptGlobalFunction("currentModuleName", [] {
            const ModulePtr current = g_modules.getCurrentModule();
            return current ? current->getName() : std::string("none");
        });
    }

    // "/dir/name.qxmod" with the name and the given descriptor lines (each indented by two blanks).
    std::string writeModule(const std::string& dir, const std::string& name, const std::string& lines = "")
    {
        const std::string path = dir + "/" + name + ".qxmod";
        write(path, "Module\n  name: " + name + "\n" + lines);
        return "/" + path;
    }

    // A module in the directory of its own name whose one script records "<name>" when it runs.
    ModulePtr recordingModule(const std::string& name, const std::string& lines = "")
    {
        write(name + "/main.lua", "record('" + name + "')");
        return g_modules.discoverModule(writeModule(name, name, "  scripts: [main]\n" + lines));
    }

    std::string records() const
    {
        std::string joined;
        for (const std::string& r : m_records)
            joined += (joined.empty() ? "" : ",") + r;
        return joined;
    }

    // The module names of g_modules.getModules(), front first.
    static std::string moduleOrder()
    {
        std::string joined;
        for (const ModulePtr& module : g_modules.getModules())
            joined += (joined.empty() ? "" : ",") + module->getName();
        return joined;
    }

    std::vector<std::string> m_records;
};
