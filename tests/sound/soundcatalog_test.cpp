// The sound catalogue: a JSON list naming protobuf sounds files, read into ids and file names.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "net/clientversion.h"
#include "schema/sounds.pb.h"
#include "soundfixture.h"
#include "support/protowire.h"

namespace {

using soundtest::SoundFixture;

// Feeds g_sounds.loadClientFiles a written catalogue and serialized sounds files, then checks the
// return value, the file names by id and the log. An unreadable catalogue fails the whole load
// with a warning, whereas an unreadable sounds file costs an error line and the load goes on with
// the next one. The client version lives in this variable, which the fixture's version source
// reads and tests may change.
uint16_t g_testClientVersion = 0;

// Packs the pairs into one serialized message in the given order; duplicates would be kept, as
// nothing is merged here.
std::string soundsFile(const std::vector<std::pair<uint32_t, std::string>>& sounds)
{
    veskar::protobuf::sounds::Sounds message;
    for (const auto& [id, name] : sounds) {
        auto* sound = message.add_sound();
        sound->set_id(id);
        sound->set_filename(name);
    }
    return message.SerializeAsString();
}

class SoundCatalogTest : public SoundFixture
{
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        // The lambda reads the variable at each call, so a test can switch versions without
        // installing a new source.
        ClientVersion::setSource([] { return g_testClientVersion; });
        g_testClientVersion = 1300;
    }
    void TearDown() override
    {
        // The source is set through a static function and would outlive this fixture if it were
        // not taken out again.
        ClientVersion::setSource(nullptr);
        SoundFixture::TearDown();
    }
};

TEST_F(SoundCatalogTest, TwoSoundsFilesLoadAndTheSecondWinsSharedIds)
{
    writeFile("things/catalog-sound.json", R"([
        {"type": "appearances", "file": "appearances.dat"},
        {"type": "sounds", "file": "sounds-1.dat"},
        {"type": "sounds", "file": "sounds-2.dat"}
    ])");
    writeFile("things/sounds-1.dat", soundsFile({{1, "one.ogg"}, {2, "two.ogg"}}));
    // Id 2 is in both files. This one is listed later, so its name replaces "two.ogg", while ids 1
    // and 3 come from one file each.
    writeFile("things/sounds-2.dat", soundsFile({{2, "second-two.ogg"}, {3, "three.ogg"}}));
    const LogMark mark;
    EXPECT_TRUE(g_sounds.loadClientFiles("/things/"));
    EXPECT_EQ(g_sounds.getAudioFileNameById(1), "one.ogg");
    EXPECT_EQ(g_sounds.getAudioFileNameById(2), "second-two.ogg");
    EXPECT_EQ(g_sounds.getAudioFileNameById(3), "three.ogg");
    EXPECT_EQ(g_sounds.getAudioFileNameById(4), "") << "an id never loaded";
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(mark.entries().empty()) << mark.entries().front().message;
}

TEST_F(SoundCatalogTest, EntriesThatAreNotSoundListsAreSkipped)
{
    // The entries have another type, no type, no file, and a type that is not a string. Each is
    // passed over without a log line, and the load still succeeds.
    writeFile("things/catalog-sound.json", R"([
        {"type": "appearances", "file": "x.dat"},
        {"file": "sounds.dat"},
        {"type": "sounds"},
        {"type": 5, "file": "sounds.dat"}
    ])");
    // The named file exists and is valid, so an empty result shows that the entries were skipped,
    // not that their file was missing.
    writeFile("things/sounds.dat", soundsFile({{1, "one.ogg"}}));
    const LogMark mark;
    EXPECT_TRUE(g_sounds.loadClientFiles("/things/"));
    EXPECT_TRUE(g_sounds.getCatalog().getFileNames().empty());
    EXPECT_TRUE(mark.entries().empty()) << mark.entries().front().message;
}

TEST_F(SoundCatalogTest, AMissingCatalogueIsWorthAWarningOnlyForNewerClients)
{
    struct Case
    {
        uint16_t version;
        int warnings;
    };
    // No catalogue is written, so the load fails for each version. 1299 and 1300 are the two sides
    // of the limit from which the warning appears.
    for (const Case c : {Case{1100, 0}, Case{1299, 0}, Case{1300, 1}}) {
        SCOPED_TRACE(c.version);
        g_testClientVersion = c.version;
        const LogMark mark;
        EXPECT_FALSE(g_sounds.loadClientFiles("/things/"));
        EXPECT_EQ(mark.count(Fw::LogWarning, "Failed to load '/things/' (Sounds): "), c.warnings);
        // The total has to match as well, so no message of another kind may slip in.
        EXPECT_EQ(static_cast<int>(mark.entries().size()), c.warnings);
    }
}

TEST_F(SoundCatalogTest, ABrokenCatalogueFailsWithTheWarning)
{
    // Cut-off JSON, a file name that is a number, an entry that is not an object, and an empty
    // file. Unlike a wrong "type", a wrong "file" fails the whole catalogue.
    const char* catalogues[] = {
        "[{\"type\": \"sounds\", ",
        R"([{"type": "sounds", "file": 7}])",
        R"(["sounds"])",
        "",
    };
    for (const char* catalogue : catalogues) {
        SCOPED_TRACE(catalogue);
        writeFile("things/catalog-sound.json", catalogue);
        const LogMark mark;
        EXPECT_FALSE(g_sounds.loadClientFiles("/things/"));
        EXPECT_EQ(mark.count(Fw::LogWarning, "Failed to load '/things/' (Sounds): "), 1);
    }
}

TEST_F(SoundCatalogTest, ABadSoundsFileIsLoggedAndTheCatalogueStillLoads)
{
    // The two bad files come first, so finding id 9 proves that loading went on after both errors.
    writeFile("things/catalog-sound.json", R"([
        {"type": "sounds", "file": "missing.dat"},
        {"type": "sounds", "file": "broken.dat"},
        {"type": "sounds", "file": "good.dat"}
    ])");
    // A length-delimited sound that claims more bytes than follow.
    writeFile("things/broken.dat", protowire::Writer().tag(1, protowire::kLengthDelimited).varint(50).raw("xy").str());
    writeFile("things/good.dat", soundsFile({{9, "nine.ogg"}}));
    const LogMark mark;
    EXPECT_TRUE(g_sounds.loadClientFiles("/things/"));
    EXPECT_EQ(mark.count(Fw::LogError, "Failed to load soundbank 'missing.dat': "), 1);
    EXPECT_EQ(mark.count(Fw::LogError, "Failed to load soundbank 'broken.dat': "), 1);
    EXPECT_EQ(g_sounds.getAudioFileNameById(9), "nine.ogg");
}

TEST_F(SoundCatalogTest, ACatalogueWithoutSoundListsStoresNothing)
{
    // A valid catalogue without any sounds entry is a success with an empty result, not a failure.
    writeFile("things/catalog-sound.json", R"([{"type": "appearances", "file": "a.dat"}])");
    EXPECT_TRUE(g_sounds.loadClientFiles("/things/"));
    EXPECT_TRUE(g_sounds.getCatalog().getFileNames().empty());
}

} // namespace
