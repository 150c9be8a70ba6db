// The GL test fixture: the shared headless context, GL counted as up, the render dispatcher ready for
// posts from other threads, and a fresh painter per test over the 256 x 256 default surface.
#pragma once

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "graphics/graphics.h"
#include "graphics/image.h"
#include "graphics/painter.h"
#include "graphics/texture.h"
#include "support/glstage.h"

using Rgba = glstage::Rgba;

// Gives GL tests a common start and end around the global g_painter, with helpers that draw
// through it and read pixels back. Painter state carries over from one helper call to the next
// within a test, so a fill leaves its colour set and the texture null.
class GlTest : public ::testing::Test
{
protected:
    static constexpr int kSize = glstage::kSurfaceSize;
    // Lets a channel differ by 2 steps, to absorb rounding in blending and filtering.
    static constexpr int kTolerance = 2;

    static void SetUpTestSuite() { glstage::initSharedGraphics(); }

    void SetUp() override
    {
        // A fatal failure here ends SetUp before beginScreen touches GL, and the test body is
        // skipped.
        ASSERT_TRUE(GlContext::shared().isValid()) << GlContext::shared().error();
        glstage::beginScreen();
    }

    void TearDown() override
    {
        // Queued GL work runs first, so that the error check at the end also covers it.
        g_renderDispatcher.poll();
        g_painter.reset();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // Pixel (x, y) counted from the top of a target of the given height.
    static Rgba readPixel(int x, int y, int height = kSize) { return glstage::readPixel(x, y, height); }

    static ::testing::AssertionResult near(const Rgba& actual, const Rgba& expected, int tolerance = kTolerance)
    {
        return glstage::near(actual, expected, tolerance);
    }

    static ImagePtr solidImage(int w, int h, Rgba c)
    {
        auto image = std::make_shared<Image>(Size(w, h));
        auto& px = image->getPixels();
        // Assumes 4 bytes per pixel, so i is the first byte of a pixel.
        for (std::size_t i = 0; i < px.size(); i += 4)
            for (int k = 0; k < 4; ++k)
                px[i + k] = static_cast<uint8_t>(c[k]);
        return image;
    }

    static TexturePtr createdTexture(const ImagePtr& image)
    {
        auto texture = std::make_shared<Texture>(image);
        texture->create();
        return texture;
    }

    static void fillRect(const Rect& rect, const Color& color) { fillRectFor(rect, color); }

    // The whole texture, untinted, stretched over dest.
    static void drawTexture(const TexturePtr& texture, const Rect& dest)
    {
        CoordsBuffer coords;
        coords.addRect(dest, Rect(0, 0, texture->getWidth(), texture->getHeight()));
        g_painter->setColor(Color::white);
        g_painter->setTexture(texture);
        g_painter->drawCoords(coords);
    }

public:
    // Public so that free functions such as twoColourFrameBuffer can call it. With a null texture
    // and no texture coordinates the draw is a plain colour fill.
    static void fillRectFor(const Rect& rect, const Color& color)
    {
        CoordsBuffer coords;
        coords.addRect(rect);
        g_painter->setTexture(nullptr);
        g_painter->setColor(color);
        g_painter->drawCoords(coords);
    }

protected:
    // Looks for the text anywhere in a message, but the level has to match exactly.
    static bool logged(Fw::LogLevel level, std::string_view text)
    {
        for (const LogMessage& entry : g_logger.getHistory())
            if (entry.level == level && entry.message.find(text) != std::string::npos)
                return true;
        return false;
    }
};
