// Creature looks with real sprites for drawing tests, read back from the pools' recorded objects: a
// solid red sprite and a mask sprite whose four 8-pixel bands hold the four mask colours (head at the
// top), creature types of 2 and 1 layers with 4 directions and 3 y rows, and a mount.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "app/graphicalapplication.h"
#include "client/things/spritemanager.h"
#include "graphics/drawpoolmanager.h"
#include "recordeddraws.h"
#include "support/sprwriter.h"
#include "worldfixture.h"

namespace worldtest {

class LookTest : public WorldTest
{
protected:
    static constexpr uint16_t kLook = 12;      // 2 layers, 4 directions, 3 y rows
    static constexpr uint16_t kPlainLook = 13; // 1 layer, 4 directions, 3 y rows
    static constexpr uint16_t kMount = 14;     // 1 layer, 4 directions

    void SetUp() override
    {
        WorldTest::SetUp();
        testspr::SprWriter writer;
        writer.addSolid(0, 1024, 255, 0, 0);
        testspr::Sprite mask;
        for (const auto& rgb : {std::array<uint8_t, 3>{255, 255, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}}) {
            testspr::Run run;
            for (int i = 0; i < 256; ++i)
                run.pixels.insert(run.pixels.end(), rgb.begin(), rgb.end());
            mask.runs.push_back(run);
        }
        writer.add(mask);
        m_tmp.write("things.spr", writer.bytes());
        ASSERT_TRUE(g_sprites.loadSpr("/things"));
        auto& creatures = g_things.editThingTypes(ThingCategoryCreature);
        creatures[kLook] = makeLook(kLook, 2, 3, 1);
        creatures[kPlainLook] = makeLook(kPlainLook, 1, 3, 2);
        creatures[kMount] = makeLook(kMount, 1, 1, 1);
        g_drawPool.createPools();
        g_drawPool.select(DrawPoolType::MAP);
        g_app.optimize(false);
    }
    void TearDown() override
    {
        g_drawPool.select(DrawPoolType::LAST);
        g_drawPool.terminate();
        g_app.optimize(true);
        g_sprites.unload();
        WorldTest::TearDown();
    }

    static std::shared_ptr<ThingType> makeLook(uint16_t id, uint8_t layers, uint8_t rows, uint8_t zPatterns)
    {
        auto type = std::make_shared<ThingType>();
        type->setIdentity(id, ThingCategoryCreature);
        type->setSize(Size(1, 1));
        type->setGrid(layers, 4, rows, zPatterns, 1);
        std::vector<uint32_t> sprites(static_cast<std::size_t>(layers) * 4 * rows * zPatterns);
        for (std::size_t i = 0; i < sprites.size(); ++i)
            sprites[i] = (layers > 1 && i % 2 == 1) ? 2 : 1;
        type->setSprites(sprites);
        return type;
    }

    // The source corner of a frame of a look's phase 0: tells the recorded rows and masks apart.
    static Point sourceOf(uint16_t look, int layer, int x, int y, int z = 0)
    {
        ThingType& type = *g_things.getThingType(look, ThingCategoryCreature);
        const auto entry = type.getTexture(0);
        const int frame = ((layer * type.getNumPatternZ() + z) * type.getNumPatternY() + y) * type.getNumPatternX() + x;
        return entry->rects.at(static_cast<std::size_t>(frame)).drawn.topLeft();
    }
};

} // namespace worldtest
