// The fixture of the message families whose events carry items and creatures: a catalogue with one
// item type of each kind the item form tells apart and the looks of an outfit and a mount; the
// recorder showing items as item:id:count and creatures as creature:look; a table of cases whose
// bytes are written once the session has the case's version and features; and the check that every
// case cut at every byte fails alone.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/creature.h"
#include "client/world/item.h"
#include "client/world/localplayer.h"
#include "support/gamesessionfixture.h"
#include "support/logmark.h"
#include "support/sessionaccess.h"
#include "support/thingcatalogue.h"
#include "support/fixturepaths.h"

namespace familytest {

using namespace sessiontest;

// Item types: a plain one and one of each kind whose item form differs.
inline constexpr uint16_t kPlain = 100;
inline constexpr uint16_t kStackable = 101;
inline constexpr uint16_t kFluid = 102;
inline constexpr uint16_t kBag = 103;
inline constexpr uint16_t kClassified = 104;
inline constexpr uint16_t kLastItem = 104;
// Creature looks: the outfit's and a mount's.
inline constexpr uint16_t kLook = 5;
inline constexpr uint16_t kMountLook = 7;
inline constexpr uint16_t kLastLook = 7;

inline constexpr const char* kThingRecorder = R"lua(
local plain = describe
function describe(value)
  if type(value) == 'userdata' then return thingText(value) end
  return plain(value)
end
)lua";

// One message at a version with features (and with features the session sets turned off); its bytes
// are written once the session has them, as the item and outfit forms depend on them. before runs
// on the endpoint once it is attached.
struct MessageCase
{
    const char* name;
    uint16_t version;
    std::vector<uint8_t> features;
    std::function<void(WireWriter&)> write;
    std::vector<std::string> events;
    std::vector<uint8_t> featuresOff = {};
    std::function<void(ProtocolGame&)> before = {};
};

inline Bytes bytesOf(const MessageCase& c)
{
    WireWriter w;
    c.write(w);
    return w;
}

// Without the enter-game feature the first game message starts the game: an empty one does it here.
inline void startGame(ProtocolGame& protocol)
{
    auto msg = std::make_shared<InputMessage>();
    msg->setBuffer(std::string_view("\x9A", 1));
    protocol.dispatchMessage(msg);
}

// The local player an endpoint writes to, its events recorded by the script's recordPlayer; the
// fixture of the tests using it drops it at tear-down.
inline LocalPlayerPtr g_player;

inline void bindPlayer(ProtocolGame& protocol)
{
    g_player = std::make_shared<LocalPlayer>();
    ProtocolGameTestAccess::setLocalPlayer(protocol, g_player);
    g_lua.pushScriptObject(g_player);
    g_lua.setGlobal("player");
    ASSERT_EQ(luaL_loadstring(g_lua.getState(), "recordPlayer(player)"), 0);
    g_lua.protectedCall(0, 0);
}

class MessageFamilyTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        g_things.init();
        auto& items = fillThingTypes(ThingCategoryItem, kLastItem);
        items[kStackable]->setBit(ThingBitStackable);
        items[kFluid]->setBit(ThingBitFluidContainer);
        items[kBag]->setBit(ThingBitContainer);
        items[kClassified]->setClassification(1);
        fillThingTypes(ThingCategoryCreature, kLastLook);
        g_lua.bindScriptGlobalFunction("thingText", [](const ThingPtr& thing) -> std::string {
            if (const auto item = std::dynamic_pointer_cast<Item>(thing))
                return fmt::format("item:{}:{}", item->getId(), item->getCountOrSubType());
            if (const auto creature = std::dynamic_pointer_cast<Creature>(thing))
                return fmt::format("creature:{}", creature->getOutfit().getId());
            return "thing";
        });
        run(kThingRecorder);
    }

    void TearDown() override
    {
        detachEndpoint();
        g_things.editThingTypes(ThingCategoryItem).clear();
        g_things.editThingTypes(ThingCategoryCreature).clear();
        g_things.terminate();
        SessionTest::TearDown();
    }


    static ProtocolGamePtr prepare(const MessageCase& c)
    {
        auto protocol = attachEndpointAt(c.version, c.features);
        for (const uint8_t feature : c.featuresOff)
            g_game.disableFeature(feature);
        if (c.before)
            c.before(*protocol);
        clearEvents();
        return protocol;
    }

    // Each case's message read whole: the read position at the writer's length, its events.
    static void expectEveryCase(const std::vector<MessageCase>& cases)
    {
        for (const MessageCase& c : cases) {
            SCOPED_TRACE(fmt::format("{} (client {})", c.name, c.version));
            const ProtocolGamePtr protocol = prepare(c);
            const Bytes bytes = bytesOf(c);
            const InputMessagePtr msg = message(bytes);
            protocol->dispatchMessage(msg);
            EXPECT_EQ(msg->getReadSize(), static_cast<int>(bytes.size()));
            EXPECT_EQ(events(), c.events);
            detachEndpoint();
        }
    }

    // Each case's message cut at every byte: one "InputMessage eof reached", one "packet.log" record,
    // no event and no VIP entry; the whole message after it reads normally.
    static void expectEveryCutFails(const std::vector<MessageCase>& cases)
    {
        for (const MessageCase& c : cases) {
            const ProtocolGamePtr protocol = prepare(c);
            const Bytes whole = bytesOf(c);
            for (size_t length = 1; length < whole.size(); ++length) {
                SCOPED_TRACE(fmt::format("{} cut to {}", c.name, length));
                g_game.vips().clear();
                clearEvents();
                LogMark mark;
                const int recordsBefore = packetLogRecords();
                EXPECT_EQ(dispatch(protocol, Bytes(whole.begin(), whole.begin() + static_cast<long>(length))), -1);
                EXPECT_EQ(mark.count(Fw::LogError, "InputMessage eof reached"), 1);
                EXPECT_EQ(packetLogRecords(), recordsBefore + 1);
                EXPECT_TRUE(events().empty());
                EXPECT_TRUE(g_game.getVips().empty());
                EXPECT_EQ(dispatch(protocol, whole), 0);
                EXPECT_EQ(events(), c.events);
            }
            detachEndpoint();
        }
    }

    // The fuzz seed of the game messages target at the version (its input's first byte indexes the
    // target's version list) with the features, made of the messages that write() returns for that
    // session. With VESKAR_WRITE_SEEDS set it is written into the corpus; either way the stored seed
    // must be what the writers make, and each message but the first (the game start) must read whole
    // and raise one event (or as many as eventCount says for it), so the fuzzer starts from inputs
    // that reach every field.
    static void expectSeed(const char* file, uint8_t versionIndex, uint16_t version,
                           const std::vector<uint8_t>& features, const std::function<std::vector<Bytes>()>& write,
                           const std::function<size_t(const Bytes&)>& eventCount = {})
    {
        constexpr size_t kFeatureBytes = 18;
        SCOPED_TRACE(file);
        attachEndpointAt(version, features);
        const std::vector<Bytes> messages = write();
        detachEndpoint();

        std::string expected(1 + kFeatureBytes, '\0');
        expected[0] = static_cast<char>(versionIndex);
        for (const uint8_t feature : features)
            expected[1 + feature / 8] = static_cast<char>(expected[1 + feature / 8] | (1 << (feature % 8)));
        for (const Bytes& msg : messages) {
            ASSERT_LT(msg.size(), 256u);
            expected.push_back(static_cast<char>(msg.size()));
            expected.append(msg.begin(), msg.end());
        }
        const std::filesystem::path path = fixturepaths::fuzzCorpus() / "fuzz_gamemessages" / file;
        if (std::getenv("VESKAR_WRITE_SEEDS"))
            std::ofstream(path, std::ios::binary) << expected;
        std::ifstream in(path, std::ios::binary);
        const std::string stored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(stored, expected);

        for (size_t i = 1; i < messages.size(); ++i) {
            SCOPED_TRACE(fmt::format("0x{:02X}", messages[i][0]));
            const ProtocolGamePtr protocol = attachEndpointAt(version, features);
            EXPECT_EQ(dispatch(protocol, messages[i]), 0);
            EXPECT_EQ(events().size(), eventCount ? eventCount(messages[i]) : 1u);
            detachEndpoint();
        }
    }
};

} // namespace familytest
