// Feeds arbitrary chat lines to setColoredText and setText of a widget with a text listener (servers
// send them), laid out wrapped or not, then places the spans on random glyph rectangles. No input may
// crash; the runs and spans stay inside the text and every region lies within the glyphs it was
// built from.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "fuzzinput.h"
#include "script/luainterface.h"
#include "text/bitmapfont.h"
#include "text/fontmanager.h"
#include "ui/uiwidget.h"

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

// Every byte 32..255 five pixels wide and ten high.
BitmapFontPtr uniformFont()
{
    auto font = std::make_shared<BitmapFont>("fuzz");
    font->setGlyphHeight(10);
    font->setGlyphSpacing(Size(1, 2));
    for (int c = 32; c < 256; ++c)
        font->setGlyph(static_cast<uint8_t>(c), Rect((c % 16) * 5, (c / 16) * 10, 5, 10), Size(5, 10), Point(), 5);
    font->applyFixedGlyphs();
    return font;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        g_logger.setLevel(Fw::LogFatal);
        LuaInterface::designateLuaThread(-1);
        g_lua.init();
        g_dispatcher.init(1);
        g_fonts.setDefaultWidgetFont(uniformFont());
        return true;
    }();
    (void)ready;

    FuzzInput in(data, size);
    const uint8_t mode = in.u8();
    const uint8_t width = in.u8();
    const uint8_t glyphSeed = in.u8();
    std::string text;
    while (!in.empty() && text.size() < 4096)
        text += static_cast<char>(in.u8());

    const UIWidgetPtr widget = UIWidget::create();
    widget->setRect(Rect(0, 0, 8 + width, 200));
    widget->setTextWrap((mode & 1) != 0);
    widget->setTextAlign(static_cast<Fw::AlignmentFlag>((mode >> 4) & 0x3f));
    if ((mode & 2) != 0)
        widget->setEventListener(UIWidget::EventTextClick);
    if ((mode & 4) != 0)
        widget->setEventListener(UIWidget::EventTextHover);
    if ((mode & 8) != 0)
        widget->setColoredText(text);
    else
        widget->setText(text);

    const std::string& shown = widget->getText();
    int previous = -1;
    for (const auto& [start, color] : widget->getColorRuns()) {
        check(start >= 0 && static_cast<std::size_t>(start) <= shown.size() && start >= previous);
        previous = start;
    }
    for (const TextEvent& event : widget->getTextEvents())
        check(event.start <= event.end && event.end <= shown.size());

    // Glyph rectangles of any shape, one per drawn byte, some of them empty.
    const std::size_t count = widget->getDrawText().size();
    std::vector<Rect> glyphs(count);
    uint32_t state = glyphSeed * 2654435761u + 1;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>(state >> 20);
    };
    Rect bounds;
    for (Rect& glyph : glyphs) {
        if (next() % 5 == 0)
            continue;
        glyph = Rect(next() % 300 - 20, next() % 300 - 20, next() % 12, next() % 12);
        bounds = bounds.united(glyph);
    }
    widget->updateTextEventRegions(glyphs);
    for (const TextEventRegion& region : widget->getTextEventRegions()) {
        check(region.rect.isValid());
        check(bounds.contains(region.rect));
    }
    widget->buildTextEventRegions();
    widget->destroy();
    // The geometry notifications the widget posted hold it until they run, and the script userdata
    // their events made, in LuaJIT's memory that the leak checker does not search, until collected.
    g_dispatcher.poll();
    g_lua.collectGarbage();
    return 0;
}
