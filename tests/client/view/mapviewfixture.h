// A map view over a small real map: the world fixture's thing types plus a full-ground wall, a 2 × 2
// lying corpse, a light item, and NPC and monster creatures. A fresh view per test.
#pragma once

#include <algorithm>
#include <string>

#include "client/view/lightview.h"
#include "client/view/mapview.h"
#include "client/world/mapfixture.h"
#include "core/threadpool.h"
#include "support/logmark.h"

namespace viewtest {

using worldtest::MapTest;
using worldtest::TestThing;

// A creature that says what kind it is.
class KindCreature : public Creature
{
public:
    enum Kind
    {
        Player,
        Npc,
        Monster
    };
    explicit KindCreature(Kind kind) : m_kind(kind) {}
    bool isNpc() const override { return m_kind == Npc; }
    bool isMonster() const override { return m_kind == Monster; }

private:
    Kind m_kind;
};

class MapViewTest : public MapTest
{
protected:
    static constexpr uint16_t kBigCorpse = 215; // 2 × 2 lying corpse

    void SetUp() override
    {
        MapTest::SetUp();
        auto& items = g_things.editThingTypes(ThingCategoryItem);
        items[kBigCorpse]->setBit(ThingBitLyingCorpse);
        items[kBigCorpse]->setSize(Size(2, 2));
        view = std::make_shared<MapView>();
    }

    void TearDown() override
    {
        view.reset();
        MapTest::TearDown();
    }

    // A tile with a ground item (so it holds something).
    TilePtr ground(const Position& pos, uint16_t id = kGroundItem)
    {
        g_map.addThing(item(id), pos);
        return g_map.getTile(pos);
    }

    // Fills a square of ground around a centre on a floor.
    void groundSquare(const Position& centre, int radius, uint16_t id = kGroundItem)
    {
        for (int x = centre.x - radius; x <= centre.x + radius; ++x)
            for (int y = centre.y - radius; y <= centre.y + radius; ++y)
                ground(Position(x, y, centre.z), id);
    }

    // Camera placed and the frame prepared once, as the client does before drawing.
    void prepare(const Position& camera, const Rect& rect = Rect(0, 0, 480, 352))
    {
        view->setCameraPosition(camera);
        view->preLoad(rect);
    }

    static bool logged(const LogMark& mark, const std::string& text)
    {
        const auto entries = mark.entries();
        return std::any_of(entries.begin(), entries.end(),
                           [&](const LogMessage& m) { return m.message.find(text) != std::string::npos; });
    }

    MapViewPtr view;
};

} // namespace viewtest
