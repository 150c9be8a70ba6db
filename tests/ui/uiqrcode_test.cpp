// The QR code image against the library's own symbol, and the widget: sizing, code and border, its
// style keys, the failure paths and its script class.
#include <gtest/gtest.h>

#include <string>

#include <qrcodegen.hpp>

#include "graphics/graphics.h"
#include "graphics/texture.h"
#include "markup/qxmldocument.h"
#include "support/logmark.h"
#include "ui/uimanager.h"
#include "ui/uiqrcode.h"
#include "ui/uitest.h"

namespace {

using qrcodegen::QrCode;

// Ends at the opening quote, so it matches the failure line whatever text follows.
constexpr const char* kEncodeFailure = "Failed to encode qr-code: '";

// Registers the script class on top of the base fixture, so that scripts and styles can create the
// widget by its class name as well as C++ code.
class QrCodeTest : public UiTest
{
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        uibindings::registerQrCode();
    }

    // The widget is also put in m_made, so the fixture keeps a reference after the test's own goes
    // out of scope.
    UIQrCodePtr makeQr()
    {
        UIQrCodePtr qr = UIQrCode::create();
        m_made.push_back(qr);
        return qr;
    }

    static QXMLNodePtr styleOf(const std::string& text)
    {
        return QXMLDocument::parseText(text, "qr.qxui")->children().front();
    }

    // Far beyond what version 40 holds at the lowest correction.
    static std::string tooLong() { return std::string(8000, 'x'); }
};

// Holds the reported texture limit for one test.
class MaxTextureSize
{
public:
    // The old limit is stored in the initialiser, before the body replaces it. The destructor
    // restores it even when a failed ASSERT leaves the test early, so later tests see the real
    // limit.
    explicit MaxTextureSize(int size) : m_old(g_graphics.getMaxTextureSize()) { g_graphics.setMaxTextureSize(size); }
    ~MaxTextureSize() { g_graphics.setMaxTextureSize(m_old); }

private:
    int m_old;
};

} // namespace

TEST_F(QrCodeTest, EmptyTextIsTheSmallestSymbolPlusTheBorder)
{
    // The smallest symbol is 21 modules a side with one pixel per module, and the border counts on
    // both sides: a border of 4 gives 21 + 8 = 29.
    for (const int border : {0, 1, 4}) {
        const ImagePtr image = UIQrCode::makeQrImage("", border);
        ASSERT_TRUE(image) << border;
        EXPECT_EQ(image->getWidth(), 21 + 2 * border) << border;
        EXPECT_EQ(image->getHeight(), 21 + 2 * border) << border;
        EXPECT_EQ(image->getBpp(), 4);
    }
}

TEST_F(QrCodeTest, EveryPixelIsItsModuleOrWhiteBorder)
{
    const std::string text = "https://example.invalid/path?query=1 and some words";
    // The expected modules come from the library at medium correction; an image made at another
    // level would not match.
    const QrCode qr = QrCode::encodeText(text.c_str(), QrCode::Ecc::MEDIUM);
    for (const int border : {0, 3}) {
        const ImagePtr image = UIQrCode::makeQrImage(text, border);
        ASSERT_TRUE(image);
        const int side = qr.getSize() + 2 * border;
        // Has to hold before the loop, which reads pixels by coordinates up to this side.
        ASSERT_EQ(image->getWidth(), side);
        // Mismatches are counted and checked once per image, so a wrong picture gives one failure
        // instead of one per pixel.
        int mismatches = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const bool inside = x >= border && y >= border && x < side - border && y < side - border;
                // Pixels are shifted by the border to get modules: with a border of 3, pixel (3,
                // 3) is module (0, 0).
                const bool dark = inside && qr.getModule(x - border, y - border);
                const uint8_t* px = image->pixel(x, y);
                const uint8_t value = dark ? 0 : 255;
                if (px[0] != value || px[1] != value || px[2] != value || px[3] != 255)
                    ++mismatches;
            }
        EXPECT_EQ(mismatches, 0) << "border " << border;
    }
}

TEST_F(QrCodeTest, TextBeyondTheLargestSymbolGivesNothingAndOneError)
{
    LogMark log;
    EXPECT_FALSE(UIQrCode::makeQrImage(tooLong(), 1));
    EXPECT_EQ(log.count(Fw::LogError, kEncodeFailure), 1);
    // Checks the whole line as well: the full text is quoted, and a separator for the reason
    // follows it.
    EXPECT_EQ(log.count(Fw::LogError, "Failed to encode qr-code: '" + tooLong() + "': "), 1);
}

TEST_F(QrCodeTest, BordersAreNeverNegativeNorWiderThanATexture)
{
    EXPECT_EQ(UIQrCode::makeQrImage("a", -5)->getWidth(), 21) << "a negative border reads as 0";

    // With 64 pixels the widest border is (64 - 21) / 2 = 21, rounded down, which makes a side of
    // 63.
    const MaxTextureSize limit(64);
    LogMark log;
    const ImagePtr image = UIQrCode::makeQrImage("a", 100000);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getWidth(), 21 + 2 * 21) << "the widest border that fits 64 pixels";
    EXPECT_EQ(log.count(Fw::LogWarning, "QR code border 100000"), 1);
    // A new mark, so the warning from the oversized border above is not counted against the border
    // that fits.
    LogMark quiet;
    EXPECT_EQ(UIQrCode::makeQrImage("a", 21)->getWidth(), 63);
    EXPECT_TRUE(quiet.entries().empty()) << "a border that fits says nothing";
}

// A GPU with a large texture side does not make a border of thousands of modules cost gigabytes.
TEST_F(QrCodeTest, AHugeBorderStaysWithinTheImageBound)
{
    // The texture limit is set high so that the class's own kMaxImageSide is the bound that
    // decides the result.
    const MaxTextureSize limit(16384);
    LogMark log;
    const UIQrCodePtr qr = UIQrCode::create();
    m_made.push_back(qr);
    setGlobal("qr", qr);
    run("qr:setCode('abc', 30000)");
    ASSERT_TRUE(qr->getImageTexture());
    // A border of 0 gives the bare symbol side, from which the widest border is worked out instead
    // of being written down here.
    const int symbol = UIQrCode::makeQrImage("abc", 0)->getWidth();
    const int widest = (UIQrCode::kMaxImageSide - symbol) / 2;
    EXPECT_EQ(qr->getImageTexture()->getWidth(), symbol + 2 * widest);
    EXPECT_LE(qr->getImageTexture()->getWidth(), UIQrCode::kMaxImageSide);
    EXPECT_EQ(log.count(Fw::LogWarning, "QR code border 30000"), 1);
    EXPECT_EQ(qr->getCode(), "abc");
}

TEST_F(QrCodeTest, TextsWithAZeroByteAreEncodedWhole)
{
    // The explicit length is needed because a string built from the literal alone would end at the
    // zero byte and equal "ab".
    const ImagePtr withZero = UIQrCode::makeQrImage(std::string("ab\0cd", 5), 0);
    const ImagePtr cut = UIQrCode::makeQrImage("ab", 0);
    ASSERT_TRUE(withZero && cut);
    EXPECT_NE(withZero->getPixels(), cut->getPixels()) << "the bytes after the zero are part of the code";
}

TEST_F(QrCodeTest, SizeFollowsTheImageUnlessTheRectangleIsSet)
{
    // The image is 23 pixels a side, 21 modules plus a border of 1 on both sides. Each side of the
    // widget is decided separately: in the last case only the width is missing, so it becomes 23
    // and the height stays 80.
    const struct
    {
        const char* name;
        Rect rect;
        bool autoResize;
        Size expected;
    } cases[] = {
        {"invalid rectangle takes the image size", Rect(), false, Size(23, 23)},
        {"valid rectangle keeps its size", Rect(5, 6, 100, 80), false, Size(100, 80)},
        {"auto-resize takes the image size", Rect(5, 6, 100, 80), true, Size(23, 23)},
        {"zero width takes the image width", Rect(5, 6, 0, 80), false, Size(23, 80)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const UIQrCodePtr qr = makeQr();
        if (c.rect.isValid() || c.rect.width() == 0)
            qr->setRect(c.rect);
        qr->setImageAutoResize(c.autoResize);
        qr->setCode("hi", 1);
        EXPECT_EQ(qr->getSize(), c.expected);
        ASSERT_TRUE(qr->getImageTexture());
        EXPECT_EQ(qr->getImageTexture()->getSize(), Size(23, 23));
        EXPECT_EQ(qr->getImageSource(), "") << "no source behind the picture";
        EXPECT_EQ(qr->getCode(), "hi");
    }
}

TEST_F(QrCodeTest, CodeAndBorderAccessors)
{
    const UIQrCodePtr qr = makeQr();
    EXPECT_EQ(qr->getCode(), "");
    EXPECT_EQ(qr->getCodeBorder(), 1);

    // The border argument applies to this image alone: 21 + 2 * 3 = 27 pixels, while the stored
    // border stays 1.
    qr->setCode("x", 3);
    EXPECT_EQ(qr->getCodeBorder(), 1) << "the border of one image is not stored";
    EXPECT_EQ(qr->getImageTexture()->getWidth(), 27);

    // Setting the stored border encodes the current code again, giving 21 + 2 * 4 = 29 pixels. The
    // widget stays at 27, the size it took from its first image.
    qr->setCodeBorder(4);
    EXPECT_EQ(qr->getCodeBorder(), 4);
    EXPECT_EQ(qr->getImageTexture()->getWidth(), 29);
    EXPECT_EQ(qr->getSize(), Size(23 + 4, 23 + 4)) << "a valid size stays; the code shrinks inside it";

    // The widget treats an empty text differently from makeQrImage, which still draws a symbol for
    // it. The border of 7 passed here is not stored either.
    qr->setCode("", 7);
    EXPECT_FALSE(qr->getImageTexture()) << "an empty text drops the picture";
    EXPECT_EQ(qr->getCode(), "");
    EXPECT_EQ(qr->getCodeBorder(), 4) << "and keeps the border";
    EXPECT_EQ(qr->getSize(), Size(27, 27));
}

TEST_F(QrCodeTest, AnUnencodableTextDropsTheOldPictureAndKeepsTheSize)
{
    const UIQrCodePtr qr = makeQr();
    qr->setCode("fine", 1);
    ASSERT_TRUE(qr->getImageTexture());
    const Size size = qr->getSize();
    LogMark log;
    // The old picture has to go, or the widget would show a code that no longer matches its text.
    qr->setCode(tooLong(), 1);
    EXPECT_FALSE(qr->getImageTexture());
    EXPECT_EQ(qr->getCode(), tooLong()) << "the code is stored before it is encoded";
    EXPECT_EQ(qr->getSize(), size);
    EXPECT_EQ(log.count(Fw::LogError, kEncodeFailure), 1);
}

TEST_F(QrCodeTest, StyleKeysApplyInOrder)
{
    const UIQrCodePtr qr = makeQr();
    // The border key comes second and takes effect on the code already set: 21 + 2 * 2 = 25
    // pixels.
    qr->applyStyle(styleOf("Style\n  code: hello\n  code-border: 2\n"));
    EXPECT_EQ(qr->getCode(), "hello");
    EXPECT_EQ(qr->getCodeBorder(), 2);
    EXPECT_EQ(qr->getImageTexture()->getWidth(), 25);

    // "code" first encodes with the old border, "code-border" encodes again: twice, as two failures
    // of a text that cannot be encoded show.
    LogMark log;
    qr->applyStyle(styleOf("Style\n  code: \"" + tooLong() + "\"\n  code-border: 3\n"));
    EXPECT_EQ(log.count(Fw::LogError, kEncodeFailure), 2);
    EXPECT_EQ(qr->getCodeBorder(), 3);

    LogMark cast;
    qr->applyStyle(styleOf("Style\n  code-border: wide\n"));
    EXPECT_TRUE(cast.has(Fw::LogError, "failed to apply style")) << "a border that is no int ends the style";
    EXPECT_EQ(qr->getCodeBorder(), 3);
}

TEST_F(QrCodeTest, ScriptsCreateAndDriveTheClass)
{
    // The stored border is read after a setCode with a border of 2 and must still be 1. Only
    // setCodeBorder changes it, and with 0 the picture is the bare 21 modules.
    run(R"(
        qr = UIQrCode.create()
        qr:setCode('script', 2)
        code, border = qr:getCode(), qr:getCodeBorder()
        qr:setCodeBorder(0)
        width = qr:getImageTextureWidth()
        kind = qr:getClassName()
    )");
    EXPECT_EQ(eval<std::string>("code"), "script");
    EXPECT_EQ(eval<int>("border"), 1);
    EXPECT_EQ(eval<int>("width"), 21);
    EXPECT_EQ(eval<std::string>("kind"), "UIQrCode");

    // Nil and wrong kinds: cast errors or the binder's warning, never a crash.
    EXPECT_NE(errorOf("qr:setCodeBorder('wide')"), "");
    EXPECT_NE(errorOf("qr:setCode('a', {})"), "");
    LogMark log;
    // An object of the wrong class, or nil, in place of the widget raises no script error; each of
    // these two calls logs one warning instead.
    EXPECT_EQ(errorOf("UIQrCode.setCode(UIWidget.create(), 'a', 1)"), "") << "not a UIQrCode: no object";
    EXPECT_EQ(errorOf("UIQrCode.getCode(nil)"), "");
    EXPECT_EQ(log.count(Fw::LogWarning, luabinder::kNilObjectWarning), 2);
    // The results of these two calls are ignored on purpose: either may fail or pass, and what
    // counts is that the earlier code is gone afterwards.
    errorOf("qr:setCode({}, 1)");
    errorOf("qr:setCode(nil, nil)");
    EXPECT_EQ(eval<std::string>("qr:getCode()"), "") << "whatever the cast made of them, no stale code";
}

TEST_F(QrCodeTest, QxuiCreatesTheClassThroughItsCreate)
{
    g_ui.init();
    g_ui.importStyleFromNode(styleOf("QrBox < UIQrCode\n  code: styled\n  code-border: 0\n"));
    const UIWidgetPtr widget = g_ui.createWidget("QrBox", g_ui.getRootWidget());
    // The cast succeeds only if the style's base class was really created, not a plain widget
    // carrying the style.
    const auto qr = std::dynamic_pointer_cast<UIQrCode>(widget);
    ASSERT_TRUE(qr);
    EXPECT_EQ(qr->getCode(), "styled");
    EXPECT_EQ(qr->getImageTexture()->getWidth(), 21);
    // The widget is destroyed while the manager that created it is still up; terminate then pairs
    // with the init above.
    widget->destroy();
    g_ui.terminate();
}

TEST_F(QrCodeTest, EveryRowSweptWithWrongKinds)
{
    run("qr = UIQrCode.create()");
    // Each entry is Lua source pasted into the call, so the string carries its own quotes. The
    // numbers include ones no int can hold: 1e300, NaN from 0/0, and 2^31, one past the largest
    // 32-bit value.
    const std::vector<std::string> values = {"nil", "{}", "'text'", "1e300", "-1", "true", "function() end", "0/0",
                                             "UIWidget.create()", "2^31"};
    // Each value is tried first with a valid second argument of 1 and then in both places, so a
    // bad border is reached as well as a bad text. The getters receive the same arguments as
    // extras.
    for (const std::string method : {"getCode", "getCodeBorder", "setCode", "setCodeBorder"})
        for (const std::string& a : values)
            for (const std::string& b : {std::string("1"), a}) {
                // The pcall sits in a function called on the spot, so the whole attempt is one
                // expression that yields either 'ok' or the error text. An error outside the
                // accepted kinds fails the check and names the call.
                const std::string outcome = eval<std::string>(
                    "(function() local ok, e = pcall(UIQrCode." + method + ", qr, " + a + ", " + b +
                    ") return ok and 'ok' or tostring(e) end)()");
                EXPECT_TRUE(outcome == "ok" || outcome.find("attempt to cast") != std::string::npos ||
                            outcome.find("number has no integer representation") != std::string::npos)
                    << method << "(" << a << ", " << b << "): " << outcome;
            }
    run("qr:destroy()");
}
