// Shared by the graphics tests that go through g_resources: the logged-error lookup and a fixture with
// a temporary work directory that is also the write directory, for tests that save files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

#include "core/logger.h"
#include "platform/tempdir.h"
#include "resources/resourcemanager.h"

// Whether an error holding `text` was logged; tests name their own files in `text`, so messages of
// earlier tests in the same process do not count.
inline bool loggedError(std::string_view text)
{
    for (const LogMessage& entry : g_logger.getHistory())
        if (entry.level == Fw::LogError && entry.message.find(text) != std::string_view::npos)
            return true;
    return false;
}

template<class Base>
class WorkDirTest : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        m_workDir = m_tmp.mkdir("work");
        m_tmp.write("work/init.lua", "-- start");
        g_resources.init("graphics_tests");
        const auto previous = std::filesystem::current_path();
        std::filesystem::current_path(m_workDir);
        ASSERT_TRUE(g_resources.discoverWorkDir("init.lua"));
        std::filesystem::current_path(previous);
        ASSERT_TRUE(g_resources.setWriteDir(m_workDir.string()));
    }

    void TearDown() override
    {
        g_resources.terminate();
        Base::TearDown();
    }

    TempDir m_tmp;
    std::filesystem::path m_workDir;
};
