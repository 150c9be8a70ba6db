// The tests' temporary folders go with the process that made them, however it ends, and never with
// a child that a death test forks off.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/tempdir.h"

namespace {

namespace fs = std::filesystem;

// The folder the child makes its own folders in. A threadsafe death test's child is this program
// started again: it finds the parent's folder through the environment it inherits.
class TempDirExitTest : public ::testing::Test
{
protected:
    static constexpr const char* kVariable = "VESKAR_TEMPDIR_TEST_PARENT";

    void SetUp() override
    {
        if (const char* inherited = std::getenv(kVariable)) {
            m_parent = inherited;
            return;
        }
        m_own.emplace();
        m_parent = m_own->path();
        setenv(kVariable, m_parent.c_str(), 1);
    }
    void TearDown() override { unsetenv(kVariable); }

    std::optional<TempDir> m_own;
    fs::path m_parent;
};

TEST_F(TempDirExitTest, AProcessThatExitsWithoutUnwindingRemovesItsFolders)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("TMPDIR", m_parent.c_str(), 1);
            // The stack of a test that ends the process is never unwound.
            const TempDir onTheStack;
            onTheStack.write("inside/file.txt", "x");
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
    EXPECT_TRUE(fs::is_empty(m_parent)) << "a folder of the exited child is left in " << m_parent;
}

TEST_F(TempDirExitTest, AForkedChildLeavesTheParentsFolderAlone)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const TempDir mine;
    mine.write("file.txt", "x");
    EXPECT_EXIT(std::exit(0), ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(fs::exists(mine / "file.txt")) << "the child removed its parent's folder";
}

} // namespace
