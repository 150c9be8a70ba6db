// Particle files written into a real virtual file system for one test, and a clean manager.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/logger.h"
#include "particles/particlemanager.h"
#include "resources/vfsfixture.h"
#include "support/logmark.h"

class ParticleTest : public VfsTest
{
protected:
    void SetUp() override
    {
        VfsTest::SetUp();
        g_particles.terminate();
    }
    void TearDown() override
    {
        g_particles.terminate();
        VfsTest::TearDown();
    }

    // Writes a particle file into the work directory; its virtual name is "/" + name.
    void writeFile(const std::string& name, std::string_view text) { m_tmp.write("work/" + name, std::string(text)); }

    // Writes and imports a file in one go.
    bool import(const std::string& name, std::string_view text)
    {
        writeFile(name + ".qxps", text);
        return g_particles.importParticle("/" + name);
    }

    // The newest error message, or "" when none was logged since the mark.
    static std::string lastErrorSince(const LogMark& mark)
    {
        const std::vector<LogMessage> entries = mark.entries();
        for (auto it = entries.rbegin(); it != entries.rend(); ++it)
            if (it->level == Fw::LogError)
                return it->message;
        return "";
    }
    // Marks the log: messages the bounded history drops later do not shift it.
    static LogMark logMark() { return {}; }
};
