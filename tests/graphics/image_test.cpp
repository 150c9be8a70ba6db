// Image pixel operations and the round trip through PNG files in the virtual file system.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/color.h"
#include "core/exception.h"
#include "core/logger.h"
#include "graphics/image.h"
#include "platform/tempdir.h"
#include "resources/resourcemanager.h"
#include "support/pngwriter.h"
#include "workdirtest.h"

namespace {

// Builds small images from literal bytes, changes or saves them and compares the raw RGBA result.
// The in-memory tests go through imageOf or decoded, while the file tests write below the
// temporary work directory and read back through virtual paths. The image must copy the bytes it
// is given, because the vector passed to imageOf is gone when it returns.
ImagePtr imageOf(int w, int h, std::vector<uint8_t> rgba)
{
    return std::make_shared<Image>(Size(w, h), 4, rgba.data());
}

// Copies the four channels into a vector so that a failed comparison prints them. The caller keeps
// x and y inside the image.
std::vector<uint8_t> pixelAt(const Image& image, int x, int y)
{
    const uint8_t* p = image.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

ImagePtr decoded(const std::string& bytes)
{
    return Image::loadPNG(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

} // namespace

TEST(Image, ConstructorZeroesOrCopies)
{
    Image blank(Size(2, 3));
    // 2 * 3 pixels of 4 bytes make 24 zero bytes.
    EXPECT_EQ(blank.getPixels(), std::vector<uint8_t>(24, 0));
    const std::vector<uint8_t> src = testpng::solid(2, 1, 1, 2, 3, 4);
    Image copy(Size(2, 1), 4, src.data());
    EXPECT_EQ(copy.getPixels(), src);
    EXPECT_FALSE(copy.hasTransparentPixel());
}

TEST(Image, TransparentFlagCountsAnyFourZeroBytes)
{
    // Opaque, but two pure red pixels hold two zero bytes each.
    auto pixels = testpng::solid(3, 1, 255, 255, 255, 255);
    // Zeroing green and blue in pixels 0 and 2 puts zeros at bytes 1, 2, 9 and 10. Those four set
    // the flag although they are not adjacent and alpha stays 255.
    auto twoRed = pixels;
    for (int i : {0, 2})
        twoRed[i * 4 + 1] = twoRed[i * 4 + 2] = 0;
    EXPECT_TRUE(decoded(testpng::encodeRgba(3, 1, twoRed))->hasTransparentPixel());
    EXPECT_FALSE(decoded(testpng::encodeRgba(3, 1, pixels))->hasTransparentPixel());
    auto threeZeros = pixels;
    // Three zeros, one in each pixel, are one short of the count.
    threeZeros[0] = threeZeros[5] = threeZeros[10] = 0;
    EXPECT_FALSE(decoded(testpng::encodeRgba(3, 1, threeZeros))->hasTransparentPixel());
}

TEST(Image, FlipVerticallyKeepsTheMiddleRow)
{
    auto image = imageOf(1, 3, {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3});
    image->flipVertically();
    EXPECT_EQ(image->getPixels(), (std::vector<uint8_t>{3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1}));
}

TEST(Image, OverwriteMaskKeepsOnlyTheMaskColour)
{
    // The second pixel differs from the mask only in alpha, 254 against 255, and still counts as a
    // different colour. A match becomes opaque white, the rest four zero bytes.
    auto image = imageOf(3, 1, {10, 20, 30, 255, 10, 20, 30, 254, 0, 0, 0, 0});
    image->overwriteMask(Color(10, 20, 30, 255));
    EXPECT_EQ(image->getPixels(), (std::vector<uint8_t>{255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(Image, BlitCopiesVisiblePixelsAndClipsAtTheEdges)
{
    auto target = imageOf(3, 3, testpng::solid(3, 3, 9, 9, 9, 9));
    auto stamp = imageOf(2, 2, {1, 1, 1, 255, 2, 2, 2, 0, 3, 3, 3, 255, 4, 4, 4, 255});
    // Only the stamp's top-left pixel falls inside the 3 x 3 target, the other three are clipped.
    target->blit(Point(2, 2), stamp);
    EXPECT_EQ(pixelAt(*target, 2, 2), (std::vector<uint8_t>{1, 1, 1, 255}));
    EXPECT_EQ(pixelAt(*target, 1, 1), (std::vector<uint8_t>{9, 9, 9, 9}));
    // The stamp's left column is clipped and its right column lands on column 0. The upper pixel
    // there has alpha 0 and leaves the 9s alone, the lower one overwrites them.
    target->blit(Point(-1, 0), stamp);
    EXPECT_EQ(pixelAt(*target, 0, 0), (std::vector<uint8_t>{9, 9, 9, 9})) << "alpha 0 is not copied";
    EXPECT_EQ(pixelAt(*target, 0, 1), (std::vector<uint8_t>{4, 4, 4, 255}));
    // A null image is accepted and does nothing.
    target->blit(Point(0, 0), nullptr);
}

// A real virtual file system over a temporary work and write directory.
using ImageFileTest = WorkDirTest<::testing::Test>;

TEST_F(ImageFileTest, SavedImageLoadsBackEqual)
{
    std::vector<uint8_t> pixels(6 * 4 * 4);
    // The values fall by 3 and wrap below zero: byte 85 is 0 and byte 86 is 253. Alpha therefore
    // varies too, and the comparison shows that colours under partial alpha survive the round
    // trip.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(255 - i * 3);
    auto image = imageOf(6, 4, pixels);
    image->savePNG("/saved.png");
    ASSERT_TRUE(std::filesystem::exists(m_workDir / "saved.png"));

    ImagePtr loaded = Image::load("/saved");
    ASSERT_TRUE(loaded) << "the file type is guessed";
    EXPECT_EQ(loaded->getSize(), Size(6, 4));
    EXPECT_EQ(loaded->getPixels(), pixels);
}

TEST_F(ImageFileTest, AnimatedFileLoadsWithFrames)
{
    std::vector<testpng::ApngFrame> frames(2);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        frames[i].width = frames[i].height = 2;
        // The delay is a fraction of a second: 2 / 10 for the second frame, which loads as 200
        // milliseconds.
        frames[i].delayNum = static_cast<uint16_t>(i + 1);
        frames[i].delayDen = 10;
        frames[i].rgba = testpng::solid(2, 2, static_cast<uint8_t>(i * 100), 0, 0, 255);
    }
    m_tmp.write("work/anim.png", testpng::encodeApng(2, 2, frames));
    ImagePtr image = Image::load("/anim.png");
    ASSERT_TRUE(image);
    ASSERT_EQ(image->getFrames().size(), 2u);
    EXPECT_EQ(image->getFrames()[1].delay, 200);
    EXPECT_EQ(image->getFrames()[1].image->pixel(0, 0)[0], 100);
}

TEST_F(ImageFileTest, MissingFileLogsAndGivesNull)
{
    EXPECT_EQ(Image::load("/no-such-image-4711"), nullptr);
    // The path had no extension, and the message shows the name that was tried with .png added.
    EXPECT_TRUE(loggedError("Unable to load image '/no-such-image-4711.png'"));
}

TEST_F(ImageFileTest, CorruptFileGivesNull)
{
    // The file opens with a PNG signature, so it looks like a PNG until the data after it is
    // decoded.
    m_tmp.write("work/bad.png", "\x89PNG\r\n\x1a\n garbage");
    EXPECT_EQ(Image::load("/bad.png"), nullptr);
}

TEST_F(ImageFileTest, SavingAnEmptyImageFails)
{
    Image empty(Size(0, 0));
    try {
        // The exception is caught by hand because its exact text is checked as well as its type.
        empty.savePNG("/empty.png");
        FAIL() << "no exception";
    } catch (const stdext::exception& e) {
        EXPECT_STREQ(e.what(), "failed to save PNG: invalid image");
    }
}
