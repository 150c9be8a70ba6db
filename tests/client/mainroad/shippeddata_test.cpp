// The default work directory's bundled session: its catalogue is what the project's dat and spr writers
// make (its creatures' typing icon and the window's icon what the png writer makes), and its recording
// is what the client's own recorder writes while the scripted game server on 127.0.0.1 plays the
// session. With VESKAR_WRITE_DATA=1 the test rewrites them in the repository's data/; without it, it
// checks the shipped files against what the writers and the session make now.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "client/things/spritemanager.h"
#include "client/things/thingtypemanager.h"
#include "client/world/map.h"
#include "defaultsession.h"
#include "net/packetrecorder.h"
#include "resources/modulemanager.h"
#include "roadcatalogue.h"
#include "sessionmodule.h"
#include "support/pngwriter.h"
#include "testpaths.h"

namespace mainroad {
namespace {

namespace fs = std::filesystem;
using namespace sessiontest;
using namespace std::chrono_literals;

constexpr auto kWait = 10s;
// A replay that keeps the recorded pace of the session's pauses lasts about this long at most.
constexpr auto kReplayBound = 20s;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    if (path.has_parent_path())
        fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The icon a creature shows while its player types, which every creature looks up when it is made (a
// missing one is logged at the replay's start): a white bubble with three dots, 16 x 16 pixels.
constexpr const char* kTypingIcon = "images/game/console/typing.png";

std::string makeTypingIcon()
{
    constexpr uint32_t kSize = 16;
    std::vector<uint8_t> rgba;
    for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kSize; ++x) {
            const bool corner = (x == 1 || x == 14) && (y == 3 || y == 12);
            const bool inside = y >= 3 && y <= 12 && x >= 1 && x <= 14 && !corner;
            const bool dot = (y == 7 || y == 8) && (x % 3 != 0) && x >= 4 && x <= 11;
            const uint8_t shade = dot ? 40 : 255;
            rgba.insert(rgba.end(), {shade, shade, shade, static_cast<uint8_t>(inside ? 255 : 0)});
        }
    testpng::PngBuilder png;
    png.ihdr(kSize, kSize, 8, 6).idat(rgba, kSize * 4).iend();
    return png.bytes();
}

// The window's icon, which init.lua sets: a lantern's glow, an amber disc with a bright core and a dark
// rim on a transparent ground, 32 x 32 pixels.
constexpr const char* kWindowIcon = "images/veskar.png";

std::string makeWindowIcon()
{
    constexpr int kSize = 32;
    std::vector<uint8_t> rgba;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            // Squared distance from the middle, in quarter pixels.
            const int dx = 2 * x + 1 - kSize;
            const int dy = 2 * y + 1 - kSize;
            const int d = dx * dx + dy * dy;
            if (d > 30 * 30)
                rgba.insert(rgba.end(), {0, 0, 0, 0});
            else if (d > 26 * 26)
                rgba.insert(rgba.end(), {110, 55, 10, 255});
            else if (d > 10 * 10)
                rgba.insert(rgba.end(), {250, 170, 40, 255});
            else
                rgba.insert(rgba.end(), {255, 240, 190, 255});
        }
    testpng::PngBuilder png;
    png.ihdr(kSize, kSize, 8, 6).idat(rgba, kSize * 4).iend();
    return png.bytes();
}

// A recording's lines without their times: the direction and the message of each.
struct RecordLine
{
    std::string direction;
    int64_t time = 0;
    std::string hex;
};

std::vector<RecordLine> recordLines(const std::string& text)
{
    std::vector<RecordLine> lines;
    std::istringstream in(text);
    RecordLine line;
    while (in >> line.direction >> line.time >> line.hex)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> messages(const std::vector<RecordLine>& lines)
{
    std::vector<std::string> result;
    for (const RecordLine& line : lines)
        result.push_back(line.direction + " " + line.hex);
    return result;
}

class ShippedDataTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        g_things.init();
        g_map.init();
        // The module as shipped, and the shipped catalogue: the repository's data folder is a resource
        // root, read only.
        ASSERT_TRUE(g_resources.addSearchPath(VESKAR_DATA_DIR));
        useTestKey();
        run("function g_game.onTalk(name) events[#events + 1] = 'onTalk(' .. name .. ')' end");
        loadSessionModule();
    }

    void TearDown() override
    {
        unloadSessionWorld();
        SessionTest::TearDown();
    }

    static bool writing()
    {
        const char* value = std::getenv("VESKAR_WRITE_DATA");
        return value && std::string(value) == "1";
    }

    static fs::path shipped(const std::string& relative) { return fs::path(VESKAR_DATA_DIR) / relative; }

    // The session played against the server with the client's recorder on, in the work folder's
    // "records"; the catalogue as freshly written is the one it is played with.
    void playSession(const Catalogue& catalogue)
    {
        const Road& road = defaultRoad();
        writeFile("fresh.dat", catalogue.dat);
        writeFile("fresh.spr", catalogue.spr);
        setVersion(road.version, {});
        for (const uint8_t feature : road.features)
            g_game.enableFeature(feature);
        ASSERT_TRUE(g_things.loadDat("/fresh"));
        ASSERT_TRUE(g_sprites.loadSpr("/fresh"));

        server.play({.integrity = road.integrity}, [&road](GameServerScript& s) { serveDefaultSession(s, road); });
        g_game.loginWorld(kAccountNumber, kPassword, kWorld, "127.0.0.1", server.port(), kCharacter, "", "",
                          kDefaultRecord);
        ASSERT_TRUE(pollUntil([] { return g_game.isOnline() && g_game.getLocalPlayer() &&
                                          g_game.getLocalPlayer()->getPosition() == kStart; },
                              kWait))
            << server.failure();
        pollFor(kViewerPause);
        ASSERT_TRUE(g_game.walk(Vsk::North));
        ASSERT_TRUE(pollUntil([] { return hasEvent(events(), "onTalk"); }, kWait)) << server.failure();
        pollFor(kViewerPause);
        g_game.talk(kPlayerSays);
        ASSERT_TRUE(pollUntil([] { return countEvents("onTalk") == 2; }, kWait)) << server.failure();
        pollFor(kViewerPause);
        g_game.safeLogout();
        finishScript(kWait);
        ASSERT_TRUE(pollUntil([] { return !g_game.getProtocolGame(); }, kWait));
    }

    static bool hasEvent(const std::vector<std::string>& list, const std::string& prefix)
    {
        return std::any_of(list.begin(), list.end(), [&](const std::string& e) { return e.starts_with(prefix); });
    }
    static int countEvents(const std::string& prefix)
    {
        const auto list = events();
        return static_cast<int>(
            std::count_if(list.begin(), list.end(), [&](const std::string& e) { return e.starts_with(prefix); }));
    }

    // What the data/gamesession module hears while it replays the recording with the shipped catalogue,
    // up to the replay's own end.
    static std::vector<std::string> replayed(const std::string& record)
    {
        run("GameSession.replay('" + record + "', " + defaultReplayOptions() + ")");
        EXPECT_TRUE(pollUntil([] { return moduleEvents().size() > 1 && !g_game.getProtocolGame(); }, kReplayBound))
            << ::testing::PrintToString(moduleEvents());
        return moduleEvents();
    }

    static std::vector<std::string> moduleEvents()
    {
        std::vector<std::string> result = sessionEvents();
        // A creature reaches the list as its object's address, which differs from run to run.
        static const std::regex kAddress("userdata: 0x[0-9a-f]+");
        for (std::string& event : result)
            event = std::regex_replace(event, kAddress, "userdata");
        return result;
    }
};

TEST_F(ShippedDataTest, CatalogueAndRecordingAreWhatTheWritersAndTheSessionMake)
{
    const Catalogue catalogue = makeCatalogue(defaultRoad().version);
    playSession(catalogue);
    if (HasFatalFailure())
        return;
    const std::string fresh = readFile(fs::path(PacketRecorder::kRecordsDir) / kDefaultRecord);
    ASSERT_FALSE(fresh.empty());
    const fs::path datFile = shipped(std::string(kDefaultThings) + ".dat");
    const fs::path sprFile = shipped(std::string(kDefaultThings) + ".spr");
    const fs::path recordFile = shipped(std::string(PacketRecorder::kRecordsDir) + "/" + kDefaultRecord);
    const fs::path iconFile = shipped(kTypingIcon);
    const std::string icon = makeTypingIcon();
    const fs::path windowIconFile = shipped(kWindowIcon);
    const std::string windowIcon = makeWindowIcon();
    if (writing()) {
        writeFile(iconFile, icon);
        writeFile(windowIconFile, windowIcon);
        writeFile(datFile, catalogue.dat);
        writeFile(sprFile, catalogue.spr);
        writeFile(recordFile, fresh);
    }

    EXPECT_TRUE(readFile(datFile) == catalogue.dat) << datFile << " is not what the dat writer makes now";
    EXPECT_TRUE(readFile(sprFile) == catalogue.spr) << sprFile << " is not what the spr writer makes now";
    EXPECT_TRUE(readFile(iconFile) == icon) << iconFile << " is not what the png writer makes now";
    EXPECT_TRUE(readFile(windowIconFile) == windowIcon) << windowIconFile << " is not what the png writer makes now";
    // The times of a recording differ from run to run; its messages may not.
    const std::string shippedRecord = readFile(recordFile);
    const auto shippedLines = recordLines(shippedRecord);
    EXPECT_EQ(messages(shippedLines), messages(recordLines(fresh)))
        << recordFile << " holds other messages than the session sends now";
    // A few seconds of pace in all, in order.
    ASSERT_FALSE(shippedLines.empty());
    for (size_t i = 1; i < shippedLines.size(); ++i)
        EXPECT_LE(shippedLines[i - 1].time, shippedLines[i].time) << "line " << i + 1;
    EXPECT_GE(shippedLines.back().time, 4 * kViewerPause.count());
    EXPECT_LE(shippedLines.back().time, 8 * kViewerPause.count());
    EXPECT_LT(shippedRecord.size(), 16u * 1024u);

    // Both recordings replay to the same events, speech of both creatures and the end included.
    writeFile(fs::path(PacketRecorder::kRecordsDir) / "shipped.rec", shippedRecord);
    const std::vector<std::string> fromShipped = replayed("shipped.rec");
    EXPECT_EQ(fromShipped, replayed(kDefaultRecord));
    for (const std::string& event : {monsterTalkEvent(defaultRoad()), playerTalkEvent(defaultRoad()),
                                     std::string("onGameStart()"), std::string("onGameEnd()")})
        EXPECT_NE(std::find(fromShipped.begin(), fromShipped.end(), event), fromShipped.end())
            << event << " in " << ::testing::PrintToString(fromShipped);
}

} // namespace
} // namespace mainroad
