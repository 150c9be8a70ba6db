// Particle files written into a real virtual file system for one test, and a clean manager.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/logger.h"
#include "particles/particlemanager.h"
#include "resources/vfsfixture.h"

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
    std::string lastErrorSince(std::size_t mark) const
    {
        const auto& history = g_logger.getHistory();
        for (std::size_t i = history.size(); i > mark; --i)
            if (history[i - 1].level == Fw::LogError)
                return history[i - 1].message;
        return "";
    }
    static std::size_t logMark() { return g_logger.getHistory().size(); }
};
