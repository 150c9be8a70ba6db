// A real PhysicsFS tree over folders made for one test: a work directory holding init.lua and a
// separate write directory; the logger's history shows what was reported.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/logger.h"
#include "platform/tempdir.h"
#include "resources/resourcemanager.h"

class VfsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_workDir = m_tmp.mkdir("work");
        m_writeDir = m_tmp.mkdir("write");
        m_tmp.write("work/init.lua", "-- start");
        m_rm.init("resources_tests");
        mountWorkDir();
    }

    void TearDown() override { m_rm.terminate(); }

    // Finds the work directory the way start-up does: from the current directory.
    void mountWorkDir()
    {
        const auto previous = std::filesystem::current_path();
        std::filesystem::current_path(m_workDir);
        const bool found = m_rm.discoverWorkDir("init.lua");
        std::filesystem::current_path(previous);
        ASSERT_TRUE(found);
    }

    std::string workText() const { return m_workDir.generic_string() + "/"; }
    std::string writeText() const { return m_writeDir.generic_string(); }

    // Whether an error holding `text` was logged; tests name their own temporary paths in `text`, so
    // messages of earlier tests in the same process do not count.
    static bool loggedError(std::string_view text)
    {
        for (const LogMessage& entry : g_logger.getHistory())
            if (entry.level == Fw::LogError && entry.message.find(text) != std::string::npos)
                return true;
        return false;
    }

    TempDir m_tmp;
    std::filesystem::path m_workDir;
    std::filesystem::path m_writeDir;
    ResourceManager m_rm;
};

// A VfsTest with a separate write directory set and a table of finished downloads, looked up the way
// the HTTP service does (a leading "/" dropped); every name asked for is kept.
class DownloadsTest : public VfsTest
{
protected:
    void SetUp() override
    {
        VfsTest::SetUp();
        ASSERT_TRUE(m_rm.setWriteDir(writeText()));
        m_rm.setDownloadLookup([this](const std::string& name) -> std::shared_ptr<const std::string> {
            const std::string key = name.starts_with('/') ? name.substr(1) : name;
            m_askedDownloads.push_back(key);
            const auto it = m_downloads.find(key);
            return it == m_downloads.end() ? nullptr : std::make_shared<const std::string>(it->second);
        });
    }

    std::map<std::string, std::string> m_downloads;
    std::vector<std::string> m_askedDownloads;
};

// Expects `statement` to throw a std::exception whose message equals `text`.
#define EXPECT_THROW_MESSAGE(statement, text)                                                                  \
    do {                                                                                                       \
        try {                                                                                                  \
            statement;                                                                                         \
            ADD_FAILURE() << "no exception from " #statement;                                                  \
        } catch (const std::exception& e) {                                                                    \
            EXPECT_EQ(std::string(e.what()), std::string(text)) << #statement;                                 \
        }                                                                                                      \
    } while (false)
