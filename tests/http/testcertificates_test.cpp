// The test certificates' folder lives in the temporary folder and goes when the process ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/tempdir.h"
#include "support/certwriter.h"

namespace {

namespace fs = std::filesystem;

TEST(TestCertificatesTest, TheFolderGoesWhenTheProcessEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A threadsafe death test's child is this program started again: it finds the parent's folder
    // through the environment it inherits, and tells where its certificates were through a file.
    constexpr const char* kVariable = "VESKAR_CERTS_TEST_PARENT";
    std::optional<TempDir> own;
    fs::path parent;
    if (const char* inherited = std::getenv(kVariable)) {
        parent = inherited;
    } else {
        own.emplace();
        parent = own->path();
        setenv(kVariable, parent.c_str(), 1);
    }
    EXPECT_EXIT(
        {
            setenv("TMPDIR", parent.c_str(), 1);
            std::ofstream(parent / "certs.txt") << TestCertificates::get().dir;
            std::exit(TestCertificates::get().caFile.empty() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    unsetenv(kVariable);
    const fs::path made = readRealFile(parent / "certs.txt");
    EXPECT_EQ(made.parent_path(), parent) << "made in " << made;
    EXPECT_FALSE(fs::exists(made)) << made << " outlived its process";
}

} // namespace
