// Creature icon lists from the wire: the creature form and the creature-data message replace the
// creature's list, drop the images scripts chose for the old one and raise one event per entry on the
// creature, whatever the handlers do to it meanwhile.
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/creature.h"
#include "client/world/map.h"
#include "creatureforms.h"
#include "messagefamilytest.h"
#include "support/gamesessionfixture.h"
#include "support/thingcatalogue.h"

namespace sessiontest {

// The entries of a creature-data message for the creature: kind 14, then the icon list form.
inline WireWriter iconMessageFor(uint32_t id, const std::vector<CreatureIcon>& icons)
{
    WireWriter w;
    w.u8(0x8B).u32(id).u8(14).u8(static_cast<uint8_t>(icons.size()));
    for (const auto& [icon, category, count] : icons) {
        w.u8(icon).u8(category).u16(count);
        if (g_game.getClientVersion() >= 1530)
            w.u8(0xEE);
    }
    return w;
}

namespace {

constexpr uint32_t kId = 0x40000001;
constexpr uint32_t kMissing = 0x40000099;

// Each event with the list the creature held when it came: "icon,category,count of [list]".
constexpr const char* kIconRecorder = R"lua(
function listText(creature)
  local parts = {}
  for _, icon in ipairs(creature:getIcons()) do parts[#parts + 1] = table.concat(icon, ':') end
  return '[' .. table.concat(parts, ' ') .. ']'
end
function recordIcons(creature)
  creature.onIconsChange = function(self, icon, category, count)
    events[#events + 1] = string.format('%s,%s,%s of %s', icon, category, count, listText(self))
  end
end
)lua";

// The known creature's form inside a creature-data message (kind 0), with two icons: (1, 1, 5) and
// (2, 1, 5).
WireWriter formMessage(uint32_t id)
{
    CreatureForm form;
    form.tag = 98;
    form.id = id;
    form.icons = 2;
    form.paperdolls = 0;
    form.effects = {};
    WireWriter w;
    w.u8(0x8B).u32(id).u8(0);
    writeCreature(w, form);
    return w;
}

class CreatureIconsTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        g_things.init();
        fillThingTypes(ThingCategoryCreature, kCreatureFormLook);
        g_map.init();
        run(kIconRecorder);
        g_lua.bindScriptGlobalFunction("removeCreature", [](uint32_t id) { g_map.removeCreatureById(id); });
    }

    void TearDown() override
    {
        run("creature = nil collectgarbage()");
        g_map.clean();
        g_things.editThingTypes(ThingCategoryCreature).clear();
        detachEndpoint();
        g_things.terminate();
        SessionTest::TearDown();
    }

    // A creature on the map with an old list and an old image, recorded by the script as "creature".
    static CreaturePtr addCreature()
    {
        auto creature = std::make_shared<Creature>();
        creature->setCreatureId(kId);
        g_map.addCreature(creature);
        creature->setIcons({{9, 9, 9}});
        creature->setIconsTexture("old", Rect(0, 0, 11, 11), 3);
        g_lua.pushScriptObject(creature);
        g_lua.setGlobal("creature");
        run("recordIcons(creature)");
        return creature;
    }

    // Dispatches the message followed by 0x94 for the creature: the helper count shows the message was
    // read to its end. The events of the message alone.
    static std::vector<std::string> dispatchInStep(const ProtocolGamePtr& protocol, WireWriter wire)
    {
        run("function g_game.onPlayerHelpersUpdate(n) end");
        clearEvents();
        wire.u8(0x94).u32(kId).u16(3);
        const InputMessagePtr msg = message(wire);
        protocol->dispatchMessage(msg);
        EXPECT_EQ(msg->getUnreadSize(), 0);
        return events();
    }
};

TEST_F(CreatureIconsTest, EachEntryRaisedInOrderAfterTheWholeListWasReplaced)
{
    const std::vector<CreatureIcon> icons = {{1, 2, 300}, {4, 5, 6}};
    struct Case
    {
        uint16_t version;
        bool form;
        std::vector<std::string> events;
    };
    const std::vector<std::string> fromForm = {"1,1,5 of [1:1:5 2:1:5]", "2,1,5 of [1:1:5 2:1:5]"};
    const std::vector<std::string> fromData = {"1,2,300 of [1:2:300 4:5:6]", "4,5,6 of [1:2:300 4:5:6]"};
    const Case cases[] = {
        {1529, false, fromData},
        {1530, false, fromData},
        {1529, true, fromForm},
        {1530, true, fromForm},
        {1281, true, fromForm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("client {} {}", c.version, c.form ? "creature form" : "creature data"));
        const ProtocolGamePtr protocol = attachEndpointAt(c.version, {});
        const CreaturePtr creature = addCreature();
        const WireWriter wire = c.form ? formMessage(kId) : iconMessageFor(kId, icons);
        EXPECT_EQ(dispatchInStep(protocol, wire), c.events);
        EXPECT_TRUE(creature->getIconsTextures().empty()) << "the old list's image is dropped";
        g_map.removeCreatureById(kId);
        detachEndpoint();
    }
}

TEST_F(CreatureIconsTest, AnUnknownCreatureConsumesTheEntriesAndRaisesNothing)
{
    for (const uint16_t version : {uint16_t(1529), uint16_t(1530)}) {
        SCOPED_TRACE(version);
        const ProtocolGamePtr protocol = attachEndpointAt(version, {});
        const CreaturePtr creature = addCreature();
        EXPECT_TRUE(dispatchInStep(protocol, iconMessageFor(kMissing, {{1, 2, 3}, {4, 5, 6}})).empty());
        EXPECT_EQ(creature->getIcons(), (std::vector<CreatureIcon>{{9, 9, 9}})) << "another creature's list stays";
        EXPECT_EQ(creature->getIconsTextures().size(), 1u);
        g_map.removeCreatureById(kId);
        detachEndpoint();
    }
}

TEST_F(CreatureIconsTest, AnEmptyListClearsTheIconsAndRaisesNothing)
{
    const ProtocolGamePtr protocol = attachEndpointAt(1530, {});
    const CreaturePtr creature = addCreature();
    EXPECT_TRUE(dispatchInStep(protocol, iconMessageFor(kId, {})).empty());
    EXPECT_TRUE(creature->getIcons().empty());
    EXPECT_TRUE(creature->getIconsTextures().empty());
}

// A count the message cannot back is a short message: the read fails at its end, nothing applied.
TEST_F(CreatureIconsTest, ACountBeyondTheMessageChangesNothing)
{
    const ProtocolGamePtr protocol = attachEndpointAt(1530, {});
    const CreaturePtr creature = addCreature();
    clearEvents();
    WireWriter wire;
    wire.u8(0x8B).u32(kId).u8(14).u8(255).u8(1).u8(2).u16(3).u8(0);
    EXPECT_EQ(dispatch(protocol, wire), -1);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(creature->getIcons(), (std::vector<CreatureIcon>{{9, 9, 9}}));
}

// Handlers that take the creature off the map and let go of it, or draw images for the icons: the
// events go on over the message's list to its end, on the creature they began with.
TEST_F(CreatureIconsTest, HandlersMayDropTheCreatureOrDrawItsIcons)
{
    const ProtocolGamePtr protocol = attachEndpointAt(1530, {});
    std::weak_ptr<Creature> watched;
    {
        const CreaturePtr creature = addCreature();
        watched = creature;
    }
    run(R"lua(
creature.onIconsChange = function(self, icon, category, count)
  events[#events + 1] = string.format('%d %s %s', icon, tostring(self:getId()), listText(self))
  if icon == 1 then
    removeCreature(self:getId())
    creature = nil
    collectgarbage()
  end
  self:setIconsTexture('icon' .. icon, {x = 0, y = 0, width = 10, height = 10}, count)
end
)lua");
    const std::vector<std::string> expected = {"1 1073741825 [1:2:300 4:5:6 7:8:9]", "4 1073741825 [1:2:300 4:5:6 7:8:9]",
                                               "7 1073741825 [1:2:300 4:5:6 7:8:9]"};
    clearEvents();
    const WireWriter wire = iconMessageFor(kId, {{1, 2, 300}, {4, 5, 6}, {7, 8, 9}});
    EXPECT_EQ(dispatch(protocol, wire), 0);
    EXPECT_EQ(events(), expected);
    EXPECT_EQ(g_map.getCreatureById(kId), nullptr);
    run("collectgarbage()");
    EXPECT_TRUE(watched.expired()) << "the message let go of the creature when its events were done";
}

// Images a script sets for the icons are drawn beside them until the next list replaces them.
TEST_F(CreatureIconsTest, ImagesSetByHandlersLastUntilTheNextList)
{
    const ProtocolGamePtr protocol = attachEndpointAt(1530, {});
    const CreaturePtr creature = addCreature();
    run(R"lua(
creature.onIconsChange = function(self, icon, category, count)
  self:setIconsTexture('icon' .. icon, {x = icon, y = 0, width = 10, height = 12}, count)
end
)lua");
    dispatchInStep(protocol, iconMessageFor(kId, {{1, 2, 300}, {4, 5, 6}}));
    const std::vector<CreatureIconTexture>& textures = creature->getIconsTextures();
    ASSERT_EQ(textures.size(), 2u);
    EXPECT_EQ(textures[0].clip, Rect(1, 0, 10, 12));
    EXPECT_EQ(textures[0].count, 300);
    EXPECT_EQ(textures[1].clip, Rect(4, 0, 10, 12));
    EXPECT_EQ(textures[1].count, 6);
    dispatchInStep(protocol, iconMessageFor(kId, {{3, 3, 0}}));
    ASSERT_EQ(creature->getIconsTextures().size(), 1u);
    EXPECT_EQ(creature->getIconsTextures()[0].clip, Rect(3, 0, 10, 12));
}

} // namespace
} // namespace sessiontest

namespace familytest {
namespace {

class CreatureIconSeedTest : public MessageFamilyTest
{
protected:
    void TearDown() override
    {
        g_map.clean();
        MessageFamilyTest::TearDown();
    }
};

// A new monster's form carrying two icons, then the creature-data message giving it two others, in
// the session's layout of the icon entry.
std::vector<Bytes> iconSeedMessages()
{
    constexpr uint32_t kSeedCreature = 0x40000010;
    std::vector<Bytes> messages;
    messages.push_back(WireWriter().u8(0x0F));
    CreatureForm form;
    form.id = kSeedCreature;
    form.kind = 1;
    WireWriter created;
    created.u8(0x8B).u32(kSeedCreature).u8(0);
    writeCreature(created, form);
    messages.push_back(created);
    messages.push_back(sessiontest::iconMessageFor(kSeedCreature, {{1, 2, 300}, {4, 5, 6}}));
    return messages;
}

TEST_F(CreatureIconSeedTest, FuzzSeedsReachBothIconForms)
{
    const uint8_t enter = Vsk::GameEnterGameOnlyOnEnter;
    // Creature icons raise object events only: no game event.
    const auto none = [](const Bytes&) { return size_t(0); };
    expectSeed("creatureicons1530", 9, 1530, {enter}, iconSeedMessages, none);
    expectSeed("creatureicons1529", 26, 1529, {enter}, iconSeedMessages, none);
}

} // namespace
} // namespace familytest
