// Archive reading: where entries go under the prefix and strip rules, which entries are refused,
// the size caps, and each format a test can make.
#include <gtest/gtest.h>

#include <archive.h>

#include <map>
#include <string>

#include "resources/archive.h"
#include "support/archivewriters.h"
#include "support/logmark.h"

namespace {

using testarchive::directory;
using testarchive::file;

// What an extraction handed over, by relative name.
struct Extracted
{
    bool result = false;
    std::map<std::string, std::string> files;
};

Extracted extract(const std::string& bytes, std::string_view prefix = {}, bool strip = false,
                  const ArchiveLimits& limits = {})
{
    Extracted out;
    out.result = ArchiveExtractor::extract("test.zip", bytes, prefix, strip,
                                           [&](const std::string& name, const std::string& data) {
                                               out.files[name] = data;
                                               return true;
                                           },
                                           limits);
    return out;
}

TEST(ArchiveNamingTest, PrefixAndStripRulesPlaceEachEntry)
{
    struct Case
    {
        const char* entry;
        const char* prefix;
        bool strip;
        const char* expected; // "" means skipped
    };
    const Case cases[] = {
        // No prefix: strip drops the top-level folder; a top-level file keeps its name.
        {"top/data/a.txt", "", false, "top/data/a.txt"},
        {"top/data/a.txt", "", true, "data/a.txt"},
        {"readme.txt", "", true, "readme.txt"},
        {"./top/a.txt", "", true, "a.txt"},
        {"././a.txt", "", false, "a.txt"},
        {"top\\win\\b.txt", "", true, "win/b.txt"},
        // A directory prefix (no extension) matches whole components only.
        {"root/mods/x/init.lua", "mods", true, "x/init.lua"},
        {"root/mods/x/init.lua", "mods", false, "mods/x/init.lua"},
        {"mods/y.lua", "mods", true, "y.lua"},
        {"mods/y.lua", "/mods/", true, "y.lua"},
        {"mods/y.lua", "\\mods", true, "y.lua"},
        {"root/oldmods/z.lua", "mods", true, ""},
        {"root/other/z.lua", "mods", true, ""},
        {"root/mods", "mods", true, ""},
        // A file prefix (with extension) is matched as written.
        {"pack/things.dat", "things.dat", false, "things.dat"},
        {"pack/things.dat", "things.dat", true, ""},
        // Names that leave the destination.
        {"../evil.txt", "", false, ""},
        {"top/../../evil.txt", "", true, ""},
        {"a/../b.txt", "", false, ""},
        {"..", "", false, ""},
        {"/etc/passwd", "", false, ""},
        {"/etc/passwd", "", true, ""},
        {"C:/windows/x.dll", "", false, ""},
        {"C:\\windows\\x.dll", "", true, ""},
        {"top/..\\..\\evil.txt", "", true, ""},
        {"./../evil.txt", "", false, ""},
        {"top/.", "", true, ""},
        {"top/", "", true, ""},
        // ".." inside a component name is harmless.
        {"top/a..b.txt", "", true, "a..b.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ArchiveExtractor::relativeEntryName(c.entry, c.prefix, c.strip), c.expected)
            << "entry '" << c.entry << "' prefix '" << c.prefix << "' strip " << c.strip;
    }
}

TEST(ArchiveExtractTest, LibarchiveZipExtractsFilesAndSkipsDirectories)
{
    const std::string bytes = testarchive::zip({
        directory("top/"),
        file("top/a.txt", "alpha"),
        directory("top/sub/"),
        file("top/sub/b.bin", std::string("\0\x01\x02", 3)),
        file("top/empty.txt", ""),
    });
    const Extracted out = extract(bytes, "", true);
    EXPECT_TRUE(out.result);
    const std::map<std::string, std::string> expected{
        {"a.txt", "alpha"}, {"sub/b.bin", std::string("\0\x01\x02", 3)}, {"empty.txt", ""}};
    EXPECT_EQ(out.files, expected);
}

TEST(ArchiveExtractTest, HandBuiltZipWithUnsafeNamesWritesOnlyTheSafeOnes)
{
    const LogMark before;
    const std::string bytes = testarchive::ZipBuilder()
                                  .add("ok/one.txt", "1")
                                  .add("../escape.txt", "x")
                                  .add("/abs/olute.txt", "x")
                                  .add("ok/../../up.txt", "x")
                                  .add("ok\\two.txt", "2")
                                  .build();
    const Extracted out = extract(bytes);
    EXPECT_TRUE(out.result);
    const std::map<std::string, std::string> expected{{"ok/one.txt", "1"}, {"ok/two.txt", "2"}};
    EXPECT_EQ(out.files, expected);
    EXPECT_TRUE(before.has(Fw::LogWarning, "Skipping archive entry '../escape.txt'"));
    EXPECT_TRUE(before.has(Fw::LogWarning, "Skipping archive entry '/abs/olute.txt'"));
}

TEST(ArchiveExtractTest, SymbolicLinksAreNeverExtracted)
{
    const std::string made = testarchive::zip({
        testarchive::symlink("top/out", "/etc"),
        testarchive::symlink("top/up", "../../.."),
        file("top/real.txt", "r"),
    });
    const std::string handBuilt = testarchive::ZipBuilder().add("link", "/etc/passwd", 0120777).add("f", "v").build();

    const Extracted a = extract(made, "", true);
    EXPECT_TRUE(a.result);
    EXPECT_EQ(a.files, (std::map<std::string, std::string>{{"real.txt", "r"}}));
    const Extracted b = extract(handBuilt);
    EXPECT_EQ(b.files, (std::map<std::string, std::string>{{"f", "v"}}));
}

TEST(ArchiveExtractTest, SizeCapsEndTheExtraction)
{
    const std::string big(100000, 'z'); // compresses to almost nothing: the decoded size counts
    const std::string bytes = testarchive::zip({file("a.txt", "small"), file("big.txt", big), file("c.txt", "c")});

    const LogMark before;
    ArchiveLimits entryCap;
    entryCap.maxEntrySize = 99999;
    Extracted out = extract(bytes, "", false, entryCap);
    EXPECT_FALSE(out.result);
    EXPECT_EQ(out.files.count("big.txt"), 0u);
    EXPECT_EQ(out.files.count("c.txt"), 0u) << "the extraction stops at the oversized entry";
    EXPECT_TRUE(before.has(Fw::LogError, "Archive entry 'big.txt' of 'test.zip' is larger than 99999 bytes"));

    entryCap.maxEntrySize = 100000;
    EXPECT_TRUE(extract(bytes, "", false, entryCap).result) << "exactly the cap is allowed";

    ArchiveLimits totalCap;
    totalCap.maxTotalSize = 100004;
    out = extract(bytes, "", false, totalCap);
    EXPECT_FALSE(out.result);
    EXPECT_TRUE(before.has(Fw::LogError, "Archive 'test.zip' holds more than 100004 bytes"));

    // Without a size in the header, the bytes decoded are counted as they arrive.
    const std::string streamed = testarchive::zip({testarchive::streamedFile("s.txt", big)});
    out = extract(streamed, "", false, entryCap);
    EXPECT_TRUE(out.result);
    EXPECT_EQ(out.files["s.txt"], big);
    entryCap.maxEntrySize = 65536;
    EXPECT_FALSE(extract(streamed, "", false, entryCap).result);
    EXPECT_TRUE(before.has(Fw::LogError, "Archive entry 's.txt' of 'test.zip' is larger than 65536 bytes"));

    ArchiveLimits entryCount;
    entryCount.maxEntries = 2;
    EXPECT_FALSE(extract(bytes, "", false, entryCount).result);
    EXPECT_TRUE(before.has(Fw::LogError, "Archive 'test.zip' holds more than 2 entries"));
}

TEST(ArchiveExtractTest, HandBuiltRarAndRar5StoredFilesAreRead)
{
    const std::string rar4 = testarchive::Rar4Builder().add("top/a.txt", "four").add("top/b.txt", "4b").build();
    const Extracted four = extract(rar4, "", true);
    EXPECT_TRUE(four.result);
    EXPECT_EQ(four.files, (std::map<std::string, std::string>{{"a.txt", "four"}, {"b.txt", "4b"}}));

    const std::string rar5 = testarchive::Rar5Builder()
                                 .add("top", "", true)
                                 .add("top/c.txt", "five")
                                 .add("../bad.txt", "x")
                                 .build();
    const Extracted five = extract(rar5, "", true);
    EXPECT_TRUE(five.result);
    EXPECT_EQ(five.files, (std::map<std::string, std::string>{{"c.txt", "five"}}));
}

TEST(ArchiveExtractTest, FailuresAreReportedAndNothingIsWritten)
{
    const LogMark before;

    // Formats other than ZIP, RAR and RAR5 are not accepted, even those libarchive could read.
    const std::string sevenZip = testarchive::writeWithLibarchive(ARCHIVE_FORMAT_7ZIP, {file("a.txt", "a")});
    EXPECT_FALSE(extract(sevenZip).result);
    EXPECT_TRUE(before.has(Fw::LogError, "Unable to open downloaded archive 'test.zip': "));

    EXPECT_FALSE(extract("not an archive at all").result);

    // A corrupted entry: its data no longer matches its CRC.
    std::string corrupt = testarchive::ZipBuilder().add("a.txt", "payload").build();
    corrupt[30 + 5 + 2] ^= 0x20;
    const Extracted damaged = extract(corrupt);
    EXPECT_FALSE(damaged.result);
    EXPECT_TRUE(before.has(Fw::LogError, "Unable to read archive entry 'a.txt' from 'test.zip': "));

    // Only directories: false, without an error.
    const LogMark quiet;
    EXPECT_FALSE(extract(testarchive::zip({directory("a/"), directory("a/b/")})).result);
    EXPECT_FALSE(quiet.has(Fw::LogError, ""));

    // A refused write ends the extraction.
    const std::string bytes = testarchive::zip({file("a", "1"), file("b", "2")});
    int calls = 0;
    EXPECT_FALSE(ArchiveExtractor::extract("w.zip", bytes, "", false, [&](const std::string&, const std::string&) {
        ++calls;
        return false;
    }));
    EXPECT_EQ(calls, 1);
}

} // namespace
