// Sprite sources under test: the catalogue fixture plus the game setup's sprite size and the
// texture-loading mode, both restored afterwards.
#pragma once

#include "app/gameconfig.h"
#include "app/graphicalapplication.h"
#include "client/things/spriteappearances.h"
#include "client/things/spritemanager.h"
#include "thingsfixture.h"

// Gives sprite tests a way to change the sprite size and fetch images, and puts the shared
// managers back after each test. setSpriteSize() records whether the size differs from 32, and
// TearDown() reads that.
class SpritesTest : public ThingsTest
{
protected:
    void TearDown() override
    {
        g_sprites.unload();
        g_spriteAppearances.unload();
        g_spriteAppearances.setPath("");
        g_app.setLoadingAsyncTexture(false);
        // Restoring writes another setup file into m_tmp, so it comes before the base teardown.
        if (m_spriteSizeChanged)
            setSpriteSize(32);
        ThingsTest::TearDown();
    }

    void setSpriteSize(int size)
    {
        const std::string name = "setup" + std::to_string(size);
        m_tmp.write(name + ".qxml", "game\n  sprite-size: " + std::to_string(size) + "\n");
        g_gameConfig.init("/" + name, nullptr);
        ASSERT_EQ(g_gameConfig.getSpriteSize(), size);
        m_spriteSizeChanged = size != 32;
    }

    ImagePtr sprite(int id)
    {
        // These lookups expect a free slot; a busy one fails the test instead of passing as a
        // missing image.
        bool busy = false;
        ImagePtr image = g_sprites.getSpriteImage(id, busy);
        EXPECT_FALSE(busy);
        return image;
    }

    static std::vector<uint8_t> rgba(const Image& image, int x, int y)
    {
        const uint8_t* p = image.pixel(x, y);
        return {p[0], p[1], p[2], p[3]};
    }

    bool m_spriteSizeChanged = false;
};
