// PNG and APNG decoding: pixel formats, animation composition, delays and the refusal of bad files,
// all on files written by the test writer.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "core/exception.h"
#include "graphics/apngloader.h"
#include "graphics/image.h"
#include "support/pngwriter.h"

namespace {

using testpng::ApngFrame;
using testpng::PngBuilder;
using Rgba = std::array<uint8_t, 4>;

// Passes the string's bytes to the in-memory form of readApng. The tests take 0 as success and -1
// as a refused file.
int decode(const std::string& bytes, ApngData& data)
{
    return readApng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), data);
}

// Reads one pixel of a stored frame at four bytes per pixel, with rows as wide as the whole canvas
// whatever size the frame had in the file. In a canvas 4 wide, (1, 2) starts at byte (2 * 4 + 1) *
// 4 = 36. The index counts stored frames, so a hidden default image is frame 0 and moves the
// animation up by one. Nothing is range-checked: the caller keeps frame, x and y inside the data.
Rgba framePixel(const ApngData& data, uint32_t frame, uint32_t x, uint32_t y)
{
    const uint8_t* p = data.frame(frame) + (std::size_t{y} * data.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Builds a one-colour frame for the test writer. The delay keeps the ApngFrame default, which the
// hidden-image test below reads back as 100 ms. Dispose 0 keeps the canvas, 1 clears the frame's
// rectangle and 2 restores what was there before; blend 0 replaces pixels and 1 draws over them.
ApngFrame frame(uint32_t w, uint32_t h, uint32_t x, uint32_t y, Rgba c, uint8_t dispose = 0, uint8_t blend = 0)
{
    ApngFrame f;
    f.width = w;
    f.height = h;
    f.x = x;
    f.y = y;
    f.dispose = dispose;
    f.blend = blend;
    f.rgba = testpng::solid(w, h, c[0], c[1], c[2], c[3]);
    return f;
}

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
// Transparent black is what the canvas holds before anything is drawn and inside a rectangle that
// was disposed to background.
constexpr Rgba kClear{0, 0, 0, 0};

} // namespace

// The fill steps by 7, which shares no factor with 256, so all 60 bytes differ although the values
// wrap. A swapped channel, row or pixel therefore shows up in the final comparison.
TEST(PngDecode, RgbaPixelsComeBackExactly)
{
    std::vector<uint8_t> pixels(5 * 3 * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 7 + 3);
    ApngData data;
    ASSERT_EQ(decode(testpng::encodeRgba(5, 3, pixels), data), 0);
    EXPECT_EQ(data.width, 5u);
    EXPECT_EQ(data.height, 3u);
    // frameCount counts the stored pictures and numFrames those of the animation. A still image
    // has one of each, and its delay list stays empty.
    EXPECT_EQ(data.frameCount, 1u);
    EXPECT_EQ(data.numFrames, 1u);
    EXPECT_EQ(data.numPlays, 0u);
    EXPECT_EQ(data.channels, 4);
    EXPECT_EQ(data.colorType, 6);
    EXPECT_TRUE(data.delays.empty());
    EXPECT_EQ(data.pixels, pixels);
}

// At 11 by 9 each of the seven Adam7 passes holds some pixels, and neither side is a multiple of
// 8, so the passes end in partial blocks. A pass put in the wrong place breaks the comparison with
// the source pixels.
TEST(PngDecode, InterlacedImageReadsEveryPass)
{
    std::vector<uint8_t> pixels(11 * 9 * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 5 + 1);
    ApngData data;
    ASSERT_EQ(decode(testpng::encodeRgbaInterlaced(11, 9, pixels), data), 0);
    EXPECT_EQ(data.pixels, pixels);
}

// Every colour format ends as 8-bit RGBA.
struct FormatCase
{
    const char* name;
    uint8_t bitDepth;
    uint8_t colorType;
    std::vector<uint8_t> rows; // one 1-pixel-wide row per entry set, packed
    // Length of one packed row, by which idat splits the data: 2 for a 16-bit grey pixel, 8 for a
    // 16-bit RGBA one.
    std::size_t rowBytes;
    // RGB triples; when empty, no PLTE chunk is written.
    std::vector<uint8_t> palette;
    // For a palette image this is one alpha per entry, for RGB a colour key of three 16-bit
    // values. When empty, no tRNS chunk is written.
    std::vector<uint8_t> trns;
    Rgba expected;
};

class PngFormats : public ::testing::TestWithParam<FormatCase>
{};

// Builds a one-pixel file chunk by chunk and compares its single decoded pixel. The case name is
// added to the failure text because the formats share this body.
TEST_P(PngFormats, DecodeTo8BitRgba)
{
    const FormatCase& c = GetParam();
    PngBuilder png;
    png.ihdr(1, 1, c.bitDepth, c.colorType);
    // PNG requires PLTE before tRNS and both before IDAT, so these calls can't be reordered.
    if (!c.palette.empty())
        png.plte(c.palette);
    if (!c.trns.empty())
        png.trns(c.trns);
    png.idat(c.rows, c.rowBytes).iend();
    ApngData data;
    ASSERT_EQ(decode(png.bytes(), data), 0) << c.name;
    EXPECT_EQ(data.channels, 4);
    EXPECT_EQ(framePixel(data, 0, 0, 0), c.expected) << c.name;
}

// The palette case stores index 1, which selects the second triple (40, 50, 60) and the second
// alpha, 77. Sixteen-bit samples keep their high byte, so 0xABCD becomes 0xAB. The 1-bit sample is
// the top bit of 0x80 and scales to 255. The colour key 0,1,0,2,0,3 reads as 1, 2, 3 and matches
// the pixel, which turns its alpha to 0 but leaves the colour.
INSTANTIATE_TEST_SUITE_P(
    Formats, PngFormats,
    ::testing::Values(FormatCase{"palette with tRNS", 8, 3, {1}, 1, {10, 20, 30, 40, 50, 60}, {255, 77}, {40, 50, 60, 77}},
                      FormatCase{"palette without tRNS", 8, 3, {0}, 1, {10, 20, 30}, {}, {10, 20, 30, 255}},
                      FormatCase{"16-bit grey", 16, 0, {0xAB, 0xCD}, 2, {}, {}, {0xAB, 0xAB, 0xAB, 255}},
                      FormatCase{"1-bit grey", 1, 0, {0x80}, 1, {}, {}, {255, 255, 255, 255}},
                      FormatCase{"grey with alpha", 8, 4, {90, 33}, 2, {}, {}, {90, 90, 90, 33}},
                      FormatCase{"RGB", 8, 2, {1, 2, 3}, 3, {}, {}, {1, 2, 3, 255}},
                      FormatCase{"RGB with tRNS colour key", 8, 2, {1, 2, 3}, 3, {}, {0, 1, 0, 2, 0, 3}, {1, 2, 3, 0}},
                      FormatCase{"16-bit RGBA", 16, 6, {1, 0, 2, 0, 3, 0, 4, 0}, 8, {}, {}, {1, 2, 3, 4}}),
    [](const auto& info) {
        // GoogleTest accepts just letters, digits and underscores in a parameter name, so "16-bit
        // grey" becomes "16_bit_grey". Two cases must not end up with the same name after this
        // replacement.
        std::string name = info.param.name;
        // The cast to unsigned char matters because std::isalnum is undefined for negative values,
        // which a plain char can hold.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// Broken files are errors, never crashes, and never allocate from their own counts.
struct BadFileCase
{
    const char* name;
    std::string bytes;
};

// Builds the refused files, some by damaging a good 2x2 image and others chunk by chunk. To add a
// case, push a name and the complete bytes; BadFilesFailCleanly runs whatever is in the list.
std::vector<BadFileCase> badFiles()
{
    const std::string good = testpng::encodeRgba(2, 2, testpng::solid(2, 2, 1, 2, 3, 4));
    std::vector<BadFileCase> cases;
    cases.push_back({"empty", ""});
    // The PNG signature is exactly 8 bytes long, so no chunk follows it here.
    cases.push_back({"signature only", good.substr(0, 8)});
    // The closing IEND chunk takes 12 bytes, so removing 20 also cuts into the chunk before it.
    cases.push_back({"truncated", good.substr(0, good.size() - 20)});
    std::string badCrc = good;
    // The signature takes 8 bytes and IHDR 25, so byte 40 lies in the next chunk: after its four
    // length bytes, it is the last letter of the type, which the chunk's CRC covers as well.
    badCrc[40] ^= 0x55;
    cases.push_back({"corrupt data", badCrc});
    cases.push_back({"width 0", PngBuilder().ihdr(0, 1, 8, 6).idat({1, 2, 3, 4}, 4).iend().bytes()});
    cases.push_back({"oversized", PngBuilder().ihdr(kMaxImageDimension + 1, 1, 8, 6).idat({1, 2, 3, 4}, 4).iend().bytes()});
    // Sixty-four bytes are more than a signature needs, so the length alone doesn't give this file
    // away.
    cases.push_back({"not a png", std::string(64, 'x')});

    // An animation that claims a million frames but holds one.
    PngBuilder claims;
    claims.ihdr(2, 2, 8, 6).actl(1000000, 0).fctl(2, 2, 0, 0, 1, 10, 0, 0).idat(testpng::solid(2, 2, 1, 1, 1, 1), 8).iend();
    cases.push_back({"frame count beyond the file", claims.bytes()});

    // A huge canvas whose frames together exceed the decode limit.
    PngBuilder huge;
    // One composed canvas takes 16384 * 16384 * 4 bytes, which is 1 GiB, and three take 3 GiB. The
    // frames themselves carry one pixel each, so the file stays tiny and its size says nothing
    // about the memory it asks for.
    huge.ihdr(16384, 16384, 8, 6).actl(3, 0);
    for (int i = 0; i < 3; ++i)
        huge.fctl(1, 1, 0, 0, 1, 10, 0, 0).fdat({1, 2, 3, 4}, 4);
    huge.iend();
    cases.push_back({"animation larger than the limit", huge.bytes()});

    // A frame at x offset 5 with the full image width reaches past the image.
    auto frames = std::vector<ApngFrame>{frame(8, 8, 0, 0, kRed), frame(8, 2, 5, 0, kBlue)};
    // The second frame spans x from 5 to 13 on a canvas 8 wide.
    cases.push_back({"frame past the image", testpng::encodeApng(8, 8, frames)});

    PngBuilder outOfOrder;
    outOfOrder.ihdr(2, 2, 8, 6).actl(2, 0).fctl(2, 2, 0, 0, 1, 10, 0, 0).idat(testpng::solid(2, 2, 1, 1, 1, 1), 8);
    // The fcTL and fdAT chunks share one running sequence number. The first fcTL took 0, so 1 is
    // due next; moving the writer's counter to 5 leaves a gap.
    outOfOrder.sequence() = 5;
    outOfOrder.fctl(2, 2, 0, 0, 1, 10, 0, 0).fdat(testpng::solid(2, 2, 1, 1, 1, 1), 8).iend();
    cases.push_back({"bad sequence number", outOfOrder.bytes()});

    std::string badFrameCrc = testpng::encodeApng(2, 2, {frame(2, 2, 0, 0, kRed), frame(2, 2, 0, 0, kBlue)});
    // IEND fills the last 12 bytes, which makes size - 13 the final byte of the chunk before it.
    badFrameCrc[badFrameCrc.size() - 13] ^= 0x01; // the last fdAT's CRC
    cases.push_back({"animation chunk with a bad CRC", badFrameCrc});

    // The second fcTL announces a frame, but IEND follows without any fdAT for it.
    PngBuilder noData;
    noData.ihdr(2, 2, 8, 6).actl(2, 0).fctl(2, 2, 0, 0, 1, 10, 0, 0).idat(testpng::solid(2, 2, 1, 1, 1, 1), 8);
    noData.fctl(2, 2, 0, 0, 1, 10, 0, 0).iend();
    cases.push_back({"frame without data", noData.bytes()});
    return cases;
}

// Runs each bad file through both readApng and Image::loadPNG, which reports the failure as a null
// pointer. EXPECT is used instead of ASSERT so that one failing case doesn't hide the ones after
// it.
TEST(PngDecode, BadFilesFailCleanly)
{
    for (const BadFileCase& c : badFiles()) {
        ApngData data;
        // A value left from earlier use; finding 0 afterwards shows that a failed read resets the
        // record and doesn't just leave it alone.
        data.width = 99;
        EXPECT_EQ(decode(c.bytes, data), -1) << c.name;
        EXPECT_EQ(data.width, 0u) << c.name << ": the record is cleared";
        EXPECT_TRUE(data.pixels.empty()) << c.name;
        EXPECT_EQ(Image::loadPNG(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), nullptr) << c.name;
    }
}

// Covers the readApng overload that takes a stream, with a good, an empty and a cut file. The same
// record is reused, so both failures start from one that already holds an image.
TEST(PngDecode, StreamEntryPoint)
{
    std::stringstream good(testpng::encodeRgba(1, 1, {9, 8, 7, 6}));
    ApngData data;
    ASSERT_EQ(readApng(good, data), 0);
    EXPECT_EQ(framePixel(data, 0, 0, 0), (Rgba{9, 8, 7, 6}));

    std::stringstream empty;
    EXPECT_EQ(readApng(empty, data), -1);
    // Fifty bytes cover the signature, IHDR and the first 17 bytes of the following chunk, so the
    // stream ends inside that chunk.
    std::stringstream shortData(testpng::encodeRgba(4, 4, testpng::solid(4, 4, 1, 1, 1, 1)).substr(0, 50));
    EXPECT_EQ(readApng(shortData, data), -1);
}

// Three animation frames follow a grey default image, so four pictures are stored. Delays are
// listed for the animation frames alone: delays[i] belongs to stored frame i + 1. The fractions
// are seconds turned into milliseconds, 5/100 to 50 and 1/4 to 250, while the third frame keeps
// the default of 100.
TEST(ApngDecode, HiddenDefaultImageIsNotPartOfTheAnimation)
{
    const auto hidden = testpng::solid(4, 4, 200, 200, 200, 255);
    std::vector<ApngFrame> frames = {frame(4, 4, 0, 0, kRed), frame(2, 2, 1, 1, kGreen), frame(4, 4, 0, 0, kBlue)};
    frames[0].delayNum = 5;
    frames[0].delayDen = 100;
    frames[1].delayNum = 1;
    frames[1].delayDen = 4;
    const std::string bytes = testpng::encodeApng(4, 4, frames, 3, true, hidden);

    ApngData data;
    ASSERT_EQ(decode(bytes, data), 0);
    EXPECT_EQ(data.firstFrameHidden, 1);
    EXPECT_EQ(data.numFrames, 3u);
    EXPECT_EQ(data.frameCount, 4u);
    EXPECT_EQ(data.numPlays, 3u);
    ASSERT_EQ(data.delays.size(), 3u);
    EXPECT_EQ(data.delays[0], 50);
    EXPECT_EQ(data.delays[1], 250);
    EXPECT_EQ(data.delays[2], 100);
    EXPECT_EQ(framePixel(data, 0, 0, 0), (Rgba{200, 200, 200, 255})) << "the default image is stored first";

    // Image leaves the hidden picture out: its own pixels and its frame list both start at the
    // first animation frame, so frame indices here match those of the delays.
    ImagePtr image = Image::loadPNG(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(image);
    EXPECT_EQ(Rgba({image->pixel(0, 0)[0], image->pixel(0, 0)[1], image->pixel(0, 0)[2], image->pixel(0, 0)[3]}), kRed)
        << "the image shows the first animation frame";
    ASSERT_EQ(image->getFrames().size(), 3u);
    EXPECT_EQ(image->getFrames()[1].delay, 250);
    // The green channel is 0 in the red frame and 200 in the hidden image, so 255 can come only
    // from the second frame's rectangle at (1, 1).
    EXPECT_EQ(image->getFrames()[1].image->pixel(1, 1)[1], 255);
}

// The first animation frame covers (1, 1) to (2, 2), which leaves (0, 0) undrawn. It must be
// transparent there; a canvas that still held the default image would show grey 200.
TEST(ApngDecode, HiddenDefaultImageDoesNotShowThroughASmallerFirstFrame)
{
    const auto hidden = testpng::solid(4, 4, 200, 200, 200, 255);
    const std::vector<ApngFrame> frames = {frame(2, 2, 1, 1, kGreen), frame(1, 1, 0, 0, kBlue)};
    ApngData data;
    ASSERT_EQ(decode(testpng::encodeApng(4, 4, frames, 0, true, hidden), data), 0);
    EXPECT_EQ(framePixel(data, 1, 0, 0), kClear);
    EXPECT_EQ(framePixel(data, 1, 1, 1), kGreen);
}

// Each composed frame after its blend op, and the canvas the next one starts from after the dispose op.
TEST(ApngDecode, DisposeAndBlendOps)
{
    // Over opaque red this gives red 255 * 127 / 255 = 127, blue 255 * 128 / 255 = 128 and alpha
    // 127 + 128 = 255.
    const Rgba halfBlue{0, 0, 255, 128};
    const std::vector<ApngFrame> frames = {
        frame(4, 4, 0, 0, kRed, 0, 0),            // canvas red
        frame(2, 2, 1, 1, halfBlue, 1, 1),        // over red; then cleared to transparent
        frame(1, 1, 0, 0, kGreen, 2, 0),          // source at (0,0); then back to the canvas before it
        frame(1, 1, 3, 3, halfBlue, 0, 1),        // over red at (3,3)
    };
    ApngData data;
    ASSERT_EQ(decode(testpng::encodeApng(4, 4, frames), data), 0);
    ASSERT_EQ(data.frameCount, 4u);
    // With no hidden image, stored index and animation index are the same in the checks below.
    EXPECT_EQ(data.firstFrameHidden, 0);

    EXPECT_EQ(framePixel(data, 0, 2, 2), kRed);
    // Over: colour (d * (255 - a) + s * a) / 255, alpha min(255, d * (255 - a) / 255 + a).
    EXPECT_EQ(framePixel(data, 1, 1, 1), (Rgba{127, 0, 128, 255}));
    EXPECT_EQ(framePixel(data, 1, 0, 0), kRed);
    // Frame 1 was disposed to background: its rectangle is transparent, the rest still red.
    EXPECT_EQ(framePixel(data, 2, 0, 0), kGreen);
    EXPECT_EQ(framePixel(data, 2, 1, 1), kClear);
    EXPECT_EQ(framePixel(data, 2, 3, 3), kRed);
    // Frame 2 was disposed to previous: the green pixel is gone again.
    EXPECT_EQ(framePixel(data, 3, 0, 0), kRed);
    // Going back to "previous" restores the canvas as it was just before frame 2, with frame 1's
    // rectangle already cleared, so (2, 2) remains transparent.
    EXPECT_EQ(framePixel(data, 3, 2, 2), kClear);
    EXPECT_EQ(framePixel(data, 3, 3, 3), (Rgba{127, 0, 128, 255}));
}

namespace {

// The "over" of straight-alpha colours in real numbers: result alpha a + d(1 - a), colours weighted by
// the alpha they show with and divided by the result alpha. The decoder's integer form may fall
// below it by the truncation of its two divisions.
std::array<double, 4> overInReals(const Rgba& source, const Rgba& canvas)
{
    const double a = source[3] / 255.0;
    const double d = canvas[3] / 255.0;
    const double alpha = a + d * (1 - a);
    std::array<double, 4> result{0, 0, 0, alpha * 255};
    // Two fully transparent pixels give a result alpha of 0; the loop is then skipped, which
    // avoids dividing by zero and leaves the colours at 0. For {0, 200, 50, 128} over {40, 80,
    // 120, 100} the alpha is about 177.8 and red about 11.2.
    for (int c = 0; c < 3 && alpha > 0; ++c)
        result[c] = (source[c] * a + canvas[c] * d * (1 - a)) / alpha;
    return result;
}

::testing::AssertionResult closeToReals(const Rgba& actual, const std::array<double, 4>& expected)
{
    // A channel may lie up to one below the real value but not above it, apart from 1e-9 for
    // rounding in the doubles. An expected 11.2 therefore accepts 11 and refuses 10 and 12.
    for (int c = 0; c < 4; ++c)
        if (actual[c] > expected[c] + 1e-9 || actual[c] < expected[c] - 1)
            return ::testing::AssertionFailure() << "channel " << c << " is " << int(actual[c]) << ", the real-number over gives "
                                                 << expected[c];
    return ::testing::AssertionSuccess();
}

// Joins the colours into RGBA bytes in the order given, which a frame reads as rows from the top,
// each from left to right.
std::vector<uint8_t> pixels(std::initializer_list<Rgba> list)
{
    std::vector<uint8_t> rgba;
    for (const Rgba& p : list)
        rgba.insert(rgba.end(), p.begin(), p.end());
    return rgba;
}

} // namespace

// Drawn over a canvas that is transparent or semi-transparent, a pixel keeps its colour; over an
// opaque one the blend is the plain weighted mean.
TEST(ApngDecode, OverBlendWeighsTheCanvasByItsAlpha)
{
    const Rgba semi{0, 200, 50, 128};
    const Rgba mostly{250, 10, 100, 200};
    const Rgba semiCanvas{40, 80, 120, 100};
    const Rgba opaqueCanvas{10, 20, 30, 255};
    const Rgba faintCanvas{255, 0, 0, 64};

    // Frame 0 lays the canvas (source blend); frame 1 draws the two sources over all of it, then its
    // rectangle is disposed to transparent; frame 2 draws over part of that cleared rectangle.
    ApngFrame canvas{.width = 4,
                     .height = 2,
                     .rgba = pixels({kClear, semiCanvas, opaqueCanvas, faintCanvas, kClear, semiCanvas, opaqueCanvas,
                                     faintCanvas})};
    // The upper row draws semi and the lower row mostly, while the canvas repeats its four colours
    // in both rows. So x picks the canvas colour and y the source colour, and one frame holds all
    // eight pairings.
    ApngFrame over{.width = 4,
                   .height = 2,
                   .dispose = 1,
                   .blend = 1,
                   .rgba = pixels({semi, semi, semi, semi, mostly, mostly, mostly, mostly})};
    // Covers (1, 0) and (2, 0), both inside the rectangle just cleared, and leaves (0, 0)
    // untouched for the check at the end.
    ApngFrame afterDispose = frame(2, 1, 1, 0, semi, 0, 1);
    // A hidden default image (stored as frame 0) and a first frame smaller than the canvas: the rest
    // of the canvas starts transparent.
    ApngFrame small = frame(1, 1, 0, 0, kRed, 0, 0);
    // Covers (0, 1) and (1, 1), which the 1x1 first frame didn't reach.
    ApngFrame aroundSmall = frame(2, 1, 0, 1, semi, 0, 1);

    ApngData data;
    ASSERT_EQ(decode(testpng::encodeApng(4, 2, {canvas, over, afterDispose}), data), 0);
    ApngData hidden;
    ASSERT_EQ(decode(testpng::encodeApng(4, 2, {small, aroundSmall}, 0, true, testpng::solid(4, 2, 9, 9, 9, 255)), hidden),
              0);
    ASSERT_EQ(hidden.firstFrameHidden, 1);

    struct Case
    {
        const char* what;
        // A reference to one of the two decoded records, which have to outlive the table.
        const ApngData& file;
        uint32_t frame;
        uint32_t x;
        uint32_t y;
        Rgba source;
        Rgba canvas;
        Rgba expected;
    };
    // For semi over the opaque canvas, red is 10 * 127 / 255 = 4.98, cut to 4. For semi over semi,
    // the canvas adds alpha 100 * 127 / 255 = 49.8, cut to 49, and 49 + 128 = 177. The last case
    // uses frame 2 because the hidden image is stored as frame 0.
    const Case cases[] = {
        {"semi over transparent", data, 1, 0, 0, semi, kClear, semi},
        {"mostly opaque over transparent", data, 1, 0, 1, mostly, kClear, mostly},
        {"semi over semi", data, 1, 1, 0, semi, semiCanvas, {11, 166, 69, 177}},
        {"mostly opaque over semi", data, 1, 1, 1, mostly, semiCanvas, {229, 16, 101, 221}},
        {"semi over faint", data, 1, 3, 0, semi, faintCanvas, {50, 160, 40, 159}},
        {"semi over opaque, as before", data, 1, 2, 0, semi, opaqueCanvas, {4, 110, 40, 255}},
        {"mostly opaque over opaque, as before", data, 1, 2, 1, mostly, opaqueCanvas, {198, 12, 84, 255}},
        {"semi over the rectangle disposed to background", data, 2, 1, 0, semi, kClear, semi},
        {"semi over the canvas around a smaller first frame", hidden, 2, 1, 1, semi, kClear, semi},
    };
    // The exact values pin the integer rounding, and the comparison with real numbers checks that
    // those values themselves are plausible.
    for (const Case& c : cases) {
        const Rgba actual = framePixel(c.file, c.frame, c.x, c.y);
        EXPECT_EQ(actual, c.expected) << c.what;
        EXPECT_TRUE(closeToReals(actual, overInReals(c.source, c.canvas))) << c.what;
    }
    EXPECT_EQ(framePixel(data, 2, 0, 0), kClear) << "disposed and not drawn again";
    EXPECT_EQ(framePixel(hidden, 2, 0, 0), kRed) << "the first animation frame stays";
}

// No canvas exists before the first frame, so "previous" means a transparent one. The second frame
// covers (0, 0) alone, which leaves (1, 1) to show what the disposal did.
TEST(ApngDecode, FirstFrameDisposePreviousActsAsBackgroundAndBlendsAsSource)
{
    const std::vector<ApngFrame> frames = {frame(2, 2, 0, 0, {0, 0, 255, 100}, 2, 1), frame(1, 1, 0, 0, kGreen, 0, 0)};
    ApngData data;
    ASSERT_EQ(decode(testpng::encodeApng(2, 2, frames), data), 0);
    EXPECT_EQ(framePixel(data, 0, 1, 1), (Rgba{0, 0, 255, 100})) << "source blend on the first frame";
    EXPECT_EQ(framePixel(data, 1, 1, 1), kClear) << "dispose 2 on the first frame clears like dispose 1";
    EXPECT_EQ(framePixel(data, 1, 0, 0), kGreen);
}

// A delay is num / den seconds in whole milliseconds. A denominator of 0 counts as 100, so 1/0
// gives 10. 100/1 would be 100000 and is held at 65535, the largest 16-bit value, and 1/3 is cut
// from 333.3 to 333.
TEST(ApngDecode, DelayArithmetic)
{
    struct DelayCase
    {
        uint16_t num;
        uint16_t den;
        uint16_t expected;
    };
    const DelayCase cases[] = {{1, 0, 10}, {0, 10, 0}, {100, 1, 65535}, {1, 100, 10}, {3, 1000, 3}, {1, 3, 333}};
    std::vector<ApngFrame> frames;
    for (const DelayCase& c : cases) {
        frames.push_back(frame(1, 1, 0, 0, kRed));
        frames.back().delayNum = c.num;
        frames.back().delayDen = c.den;
    }
    ApngData data;
    ASSERT_EQ(decode(testpng::encodeApng(1, 1, frames), data), 0);
    ASSERT_EQ(data.delays.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(data.delays[i], cases[i].expected) << cases[i].num << "/" << cases[i].den;
}

// A damaged text chunk is skipped and the file still decodes, whereas a damaged fdAT in the
// bad-file list makes the whole file fail.
TEST(ApngDecode, AncillaryChunkWithABadCrcIsDropped)
{
    PngBuilder png;
    // The explicit length of 13 keeps the zero byte between keyword and text; without it the
    // string would end after "Comment".
    png.ihdr(1, 1, 8, 6).actl(1, 0).chunk("tEXt", std::string("Comment\0hello", 13));
    // At this point the buffer ends with the text chunk, so its last byte belongs to that chunk's
    // CRC. The change has to come before the next chunk is appended.
    png.bytes()[png.bytes().size() - 1] ^= 0x01;
    png.fctl(1, 1, 0, 0, 1, 10, 0, 0).idat({1, 2, 3, 4}, 4).iend();
    ApngData data;
    ASSERT_EQ(decode(png.bytes(), data), 0);
    EXPECT_EQ(framePixel(data, 0, 0, 0), (Rgba{1, 2, 3, 4}));
}

// With acTL announcing 0 frames, the decoder still reports one stored and one animation frame, as
// it does for a plain PNG.
TEST(ApngDecode, AnimationControlWithNoFramesIsAStillImage)
{
    PngBuilder png;
    png.ihdr(1, 1, 8, 6).actl(0, 0).idat({1, 2, 3, 4}, 4).iend();
    ApngData data;
    ASSERT_EQ(decode(png.bytes(), data), 0);
    EXPECT_EQ(data.frameCount, 1u);
    EXPECT_EQ(data.numFrames, 1u);
    EXPECT_EQ(framePixel(data, 0, 0, 0), (Rgba{1, 2, 3, 4}));
}

// PLTE and tRNS are written once, ahead of both frames. Entry 0 is opaque red and entry 1 is blue
// with alpha 0, whose colour survives decoding. The second frame replaces the pixel at x = 1 with
// entry 0, so it turns red.
TEST(ApngDecode, PaletteAnimationUsesThePaletteInEveryFrame)
{
    PngBuilder png;
    png.ihdr(2, 1, 8, 3).actl(2, 0).plte({255, 0, 0, 0, 0, 255}).trns({255, 0});
    png.fctl(2, 1, 0, 0, 1, 10, 0, 0).idat({0, 1}, 2);
    png.fctl(1, 1, 1, 0, 1, 10, 0, 0).fdat({0}, 1).iend();
    ApngData data;
    ASSERT_EQ(decode(png.bytes(), data), 0);
    EXPECT_EQ(framePixel(data, 0, 0, 0), kRed);
    EXPECT_EQ(framePixel(data, 0, 1, 0), (Rgba{0, 0, 255, 0}));
    EXPECT_EQ(framePixel(data, 1, 1, 0), kRed);
}

// Writes and reads through one stream, so writer and decoder have to agree on channel order and
// row layout. The step of 13 makes all 140 bytes differ.
TEST(PngEncode, WrittenPixelsReadBackEqual)
{
    std::vector<uint8_t> pixels(7 * 5 * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>(i * 13);
    std::stringstream out;
    writePng(out, 7, 5, pixels.data());
    ApngData data;
    ASSERT_EQ(readApng(out, data), 0);
    EXPECT_EQ(data.width, 7u);
    EXPECT_EQ(data.pixels, pixels);
}

// A size of 0 by 0 is refused by both functions. For savePng the exception is caught by hand,
// because EXPECT_THROW checks the type but not the message.
TEST(PngEncode, EmptyImageIsRefused)
{
    std::stringstream out;
    EXPECT_THROW(writePng(out, 0, 0, nullptr), PngError);
    try {
        savePng(out, 0, 0, nullptr);
        FAIL() << "no exception";
    } catch (const stdext::exception& e) {
        EXPECT_STREQ(e.what(), "failed to save PNG: invalid image");
    }
}

// The stream is already broken before the call and the image is valid, which leaves the failed
// write as the reason for the exception.
TEST(PngEncode, StreamFailureIsAnError)
{
    std::stringstream out;
    out.setstate(std::ios::badbit);
    const auto pixels = testpng::solid(2, 2, 1, 2, 3, 4);
    EXPECT_THROW(savePng(out, 2, 2, pixels.data()), stdext::exception);
}
