// The thing widgets over the test catalogue with one real sprite (solid red, from an spr file the
// test writes), drawn into the foreground pool and read back from what it recorded (no GL).
#pragma once

#include <string>
#include <vector>

#include "app/gameconfig.h"
#include "app/graphicalapplication.h"
#include "bindings/uibindings.h"
#include "client/things/spritemanager.h"
#include "client/world/fontedtexts.h"
#include "client/world/recordeddraws.h"
#include "graphics/drawpoolmanager.h"
#include "markup/qxmldocument.h"
#include "mapviewfixture.h"
#include "support/sprwriter.h"
#include "text/fontmanager.h"
#include "ui/uiwidget.h"

namespace viewtest {

using worldtest::RecordedRect;

// Prepares thing types, one sprite, a font and draw pools so that a test can draw a single widget
// and inspect the rectangles it produced. Set-up writes and loads the sprite file first, then
// points chosen types at sprite 1, and last makes the font and the pools. A test passes its widget
// to drawFrame and filters the result by colour or size. The fixture changes global managers, so
// tear-down has to reset them before the base fixture finishes.
class ThingWidgetTest : public MapViewTest
{
protected:
    static constexpr uint16_t kSolidItem = 100;     // one sprite
    static constexpr uint16_t kBigItem = 120;       // 2 x 2 sprites: exact size 64
    static constexpr uint16_t kDisplacedItem = 121; // one sprite, displaced (4, 6)
    static constexpr uint16_t kStackItem = 122;     // stackable
    static constexpr uint16_t kEffect = 1;
    static constexpr uint16_t kMissile = 1;          // 3 x 3 patterns
    static constexpr uint16_t kLook = 12;            // four directions

    void SetUp() override
    {
        MapViewTest::SetUp();
        testspr::SprWriter writer;
        // 1024 pixels fill one 32 × 32 sprite. It is the only sprite in the file, and the types
        // below refer to it as id 1.
        writer.addSolid(0, 1024, 255, 0, 0);
        m_tmp.write("things.spr", writer.bytes());
        // A fatal failure in SetUp keeps the test body from running, so no test draws without the
        // sprite.
        ASSERT_TRUE(g_sprites.loadSpr("/things"));

        auto& items = g_things.editThingTypes(ThingCategoryItem);
        items[kSolidItem]->setSprites({1});
        items[kBigItem]->setSize(Size(2, 2));
        // A 2 × 2 type needs one sprite id for each of its four cells; all four repeat the same
        // red sprite.
        items[kBigItem]->setSprites({1, 1, 1, 1});
        items[kDisplacedItem]->setSprites({1});
        items[kDisplacedItem]->setDisplacement(Point(4, 6));
        items[kStackItem]->setSprites({1});
        items[kStackItem]->setBit(ThingBitStackable);
        g_things.editThingTypes(ThingCategoryEffect)[kEffect]->setSprites({1});
        auto& missile = g_things.editThingTypes(ThingCategoryMissile)[kMissile];
        // The number of sprite ids has to match the product of the grid: 1 × 3 × 3 × 1 × 1 = 9
        // here, and 1 × 4 × 1 × 1 × 1 = 4 for the creature look below.
        missile->setGrid(1, 3, 3, 1, 1);
        missile->setSprites(std::vector<uint32_t>(9, 1));
        auto& look = g_things.editThingTypes(ThingCategoryCreature)[kLook];
        look->setGrid(1, 4, 1, 1, 1);
        look->setSprites({1, 1, 1, 1});

        m_widgetFont = font(5);
        // Set before a test creates its widgets, because a widget created while no default is set
        // has no font.
        g_fonts.setDefaultWidgetFont(m_widgetFont);
        uibindings::registerWidgets();
        g_drawPool.createPools();
        // Switched off for these tests and back on in TearDown, since g_app is shared with other
        // tests.
        g_app.optimize(false);
    }
    void TearDown() override
    {
        // Tests may set this font themselves, so it is cleared here whether they did or not.
        g_gameConfig.setFont(GameConfig::ItemCountFont, nullptr);
        g_fonts.setDefaultWidgetFont(nullptr);
        // Runs what the test left queued while the pools and sprites still exist.
        g_dispatcher.poll();
        g_drawPool.select(DrawPoolType::LAST);
        g_drawPool.terminate();
        g_app.optimize(true);
        g_sprites.unload();
        MapViewTest::TearDown();
    }

    // A font of glyphs `advance` pixels wide, so the recorded glyphs tell the fonts apart.
    static BitmapFontPtr font(int advance)
    {
        constexpr int kHeight = 10;
        auto f = std::make_shared<BitmapFont>("glyphs" + std::to_string(advance));
        f->setGlyphHeight(kHeight);
        f->setFirstGlyph(32);
        f->setGlyphSpacing(Size(0, 0));
        // The sheet has 16 glyphs per row, placed by character code. With an advance of 5, 'A'
        // (65) is in column 1 of row 4, at (5, 40). Codes below 32 keep their empty cells, so a
        // sheet of 16 × 16 cells holds them all.
        for (int c = 32; c < 256; ++c)
            f->setGlyph(static_cast<uint8_t>(c), Rect((c % 16) * advance, (c / 16) * kHeight, advance, kHeight),
                        Size(advance, kHeight), Point(), advance);
        f->applyFixedGlyphs();
        const Size sheet(16 * advance, 16 * kHeight);
        f->setTexture(std::make_shared<Texture>(std::make_shared<Image>(sheet, 4)));
        return f;
    }

    // One foreground frame of the widget alone, as the pool recorded it.
    static std::vector<RecordedRect> drawFrame(const UIWidgetPtr& widget)
    {
        DrawPool* pool = g_drawPool.get(DrawPoolType::FOREGROUND);
        // Drops what an earlier call recorded, so the returned rectangles belong to this draw
        // alone and a test can call this repeatedly.
        pool->discardFrame();
        pool->resetForFrame();
        g_drawPool.select(DrawPoolType::FOREGROUND);
        widget->drawSelf(DrawPoolType::FOREGROUND);
        auto rects = worldtest::recordedRects(DrawPoolType::FOREGROUND);
        // Leaves no real pool selected between frames. The rectangles have been copied out by
        // then.
        g_drawPool.select(DrawPoolType::LAST);
        return rects;
    }
    // The recorded rectangles of one colour.
    static std::vector<RecordedRect> ofColour(const std::vector<RecordedRect>& rects, const Color& color)
    {
        std::vector<RecordedRect> out;
        for (const RecordedRect& r : rects)
            if (r.rgba == color.rgba())
                out.push_back(r);
        return out;
    }
    static QXMLNodePtr styleOf(const std::string& text)
    {
        // Returns the first top-level node, so the text must hold at least one, such as "S" with
        // its keys indented below it.
        return QXMLDocument::parseText(text, "things.qxui")->children().front();
    }

    BitmapFontPtr m_widgetFont;
};

} // namespace viewtest
