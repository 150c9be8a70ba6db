// Coloured text and clickable spans of a widget text: the markup of setColoredText and of the spans,
// the per-colour glyph buffers, the span regions with their dotted underlines, and the listeners.
#include <algorithm>
#include <cctype>
#include <exception>
#include <map>

#include "graphics/drawpoolmanager.h"
#include "ui/uitextmarkup.h"
#include "ui/uiwidget.h"

namespace {

constexpr char kNoUnderlineMark = '\x01';
// A dot of the underline is 2 x 2 pixels, one every 4.
constexpr int kDotSize = 2;
constexpr int kDotStep = 4;

// A colour group the parser refuses (an unknown word, a malformed functional form) gives white.
Color parseRunColor(std::string_view text)
{
    try {
        return Color(text);
    } catch (const std::exception&) {
        return Color::white;
    }
}

// The span text as shown, without the leading mark that asks for no underline.
std::string_view shownSpanText(std::string_view span, bool& noUnderline)
{
    noUnderline = !span.empty() && span.front() == kNoUnderlineMark;
    return noUnderline ? span.substr(1) : span;
}

// A segment with its text-event tags taken out the way the text pass takes them (see
// parseTextEvents), and for each byte left the position it stood at in the segment.
struct PlainSegment
{
    std::string text;
    std::vector<std::size_t> origins;
};

// The bytes of the segment as a linked list, so that taking tags out costs nothing for the bytes
// behind them. Both searches go forward only: the opening search resumes where the last replacement
// began, and the closing search skips what an earlier one saw free of closing tags, looking again only
// at the few bytes whose window now reaches across a removed tag. Every byte is so looked at a bounded
// number of times, where erasing from a string moved the whole rest of it for every tag.
PlainSegment stripTextEventTags(std::string_view segment)
{
    using uitextmarkup::kTextEventClose;
    using uitextmarkup::kTextEventOpen;
    const std::size_t end = segment.size();
    std::vector<std::size_t> next(end + 1);
    std::vector<std::size_t> prev(end + 1);
    for (std::size_t i = 0; i <= end; ++i) {
        next[i] = i + 1;
        prev[i] = i == 0 ? end : i - 1;
    }
    std::size_t head = end == 0 ? end : 0;
    const auto step = [&](std::size_t at, std::size_t count) {
        for (; count > 0 && at != end; --count)
            at = next[at];
        return at;
    };
    const auto back = [&](std::size_t at, std::size_t count, std::size_t floor) {
        for (; count > 0 && at != floor; --count)
            at = prev[at];
        return at;
    };
    const auto isAt = [&](std::size_t at, std::string_view tag) {
        for (const char c : tag) {
            if (at == end || segment[at] != c)
                return false;
            at = next[at];
        }
        return true;
    };
    // Takes [first, stop) out; stop may be the end, whose prev is then the last byte left.
    const auto unlink = [&](std::size_t first, std::size_t stop) {
        const std::size_t before = first == head ? end : prev[first];
        if (first == head)
            head = stop;
        else
            next[before] = stop;
        prev[stop] = before;
    };

    // No closing tag starts at a byte in [freeFrom, freeTo) (positions in the segment; list order and
    // position order agree).
    std::size_t freeFrom = 0;
    std::size_t freeTo = 0;
    std::size_t from = head;
    for (;;) {
        std::size_t open = from;
        while (open != end && !(segment[open] == '[' && isAt(open, kTextEventOpen)))
            open = next[open];
        if (open == end)
            break;
        const std::size_t inner = step(open, kTextEventOpen.size());
        std::size_t close = inner;
        if (close != end && close >= freeFrom && close < freeTo)
            close = freeTo;
        while (close != end && !(segment[close] == '[' && isAt(close, kTextEventClose)))
            close = next[close];
        if (close == end)
            break;
        const bool mark = inner != close && segment[inner] == kNoUnderlineMark;
        const std::size_t first = mark ? next[inner] : inner;
        const std::size_t after = step(close, kTextEventClose.size());
        // The opening first: with nothing between the tags, first is the closing tag itself.
        unlink(open, first);
        unlink(close, after);
        if (first == close) {
            from = after;
            freeFrom = freeTo = 0;
        } else {
            from = first;
            // The windows of the last bytes before the removed closing tag now run on behind it.
            freeFrom = first;
            freeTo = back(after, kTextEventClose.size() - 1, first);
        }
    }

    PlainSegment plain;
    plain.text.reserve(end);
    plain.origins.reserve(end);
    for (std::size_t at = head; at != end; at = next[at]) {
        plain.text += segment[at];
        plain.origins.push_back(at);
    }
    return plain;
}

} // namespace

void UIWidget::clearColorRuns()
{
    m_colorRuns.clear();
    m_drawColorRuns.clear();
    m_colorCoords.clear();
}

void UIWidget::setColoredText(std::string_view text, bool dontFireLuaCall)
{
    clearColorRuns();
    m_textCoordsBuffer->clear();
    m_textEvents.clear();
    m_baseColor = m_color;

    std::string out;
    out.reserve(text.size());
    m_colorRuns.reserve(text.size() / 20 + 5);
    const auto addRun = [&](std::string_view segment, const Color& color) {
        std::string plain = parseTextEvents(segment, out.size());
        m_colorRuns.emplace_back(static_cast<int>(out.size()), color);
        out += plain;
    };

    std::size_t rest = 0;
    while (const auto segment = uitextmarkup::findColorSegment(text, rest)) {
        if (segment->begin > rest)
            addRun(text.substr(rest, segment->begin - rest), m_baseColor);
        addRun(segment->text, parseRunColor(segment->color));
        rest = segment->end;
    }
    if (rest < text.size())
        addRun(text.substr(rest), m_baseColor);

    if (hasFlag(FlagTextUpperCase))
        std::transform(out.begin(), out.end(), out.begin(),
                       [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });

    std::string oldText = std::exchange(m_text, std::move(out));
    updateText();
    if (!dontFireLuaCall)
        onTextChange(m_text, oldText);
}

std::string UIWidget::parseTextEvents(std::string_view segment, std::size_t offset)
{
    using uitextmarkup::kTextEventClose;
    using uitextmarkup::kTextEventOpen;
    if (segment.size() < kTextEventOpen.size() || segment.find(kTextEventOpen) == std::string_view::npos)
        return std::string(segment);

    // The text pass: every opening tag with a closing tag after it loses both (and a leading mark),
    // also when a line break keeps the pattern from matching it; the search goes on where the
    // replacement starts. Each byte left remembers where it stood in the segment.
    PlainSegment stripped = stripTextEventTags(segment);
    std::string& plain = stripped.text;
    const std::vector<std::size_t>& origins = stripped.origins;

    // The spans: a span starts after as many plain bytes as stood before its text in the segment.
    // A span whose text the text pass cut further (nested tags) ends with the plain segment.
    const std::size_t plainEnd = offset + plain.size();
    std::size_t from = 0;
    while (const auto span = uitextmarkup::findTextEvent(segment, from)) {
        bool noUnderline = false;
        const std::string_view shown = shownSpanText(span->text, noUnderline);
        const std::size_t textAt = span->begin + kTextEventOpen.size() + (noUnderline ? 1 : 0);
        const auto before = std::lower_bound(origins.begin(), origins.end(), textAt) - origins.begin();
        TextEvent event;
        event.text = std::string(shown);
        event.start = std::min(offset + static_cast<std::size_t>(before), plainEnd);
        event.end = std::min(event.start + shown.size(), plainEnd);
        event.noUnderline = noUnderline;
        m_textEvents.push_back(std::move(event));
        from = span->end;
    }
    return std::move(plain);
}

void UIWidget::collectTextEvents()
{
    // Runs of coloured text move back with the removed tags, so they keep their characters.
    struct Removal
    {
        std::size_t at;
        std::size_t length;
    };
    std::vector<Removal> removals;
    const std::string source = std::move(m_text);
    m_text.clear();
    m_textEvents.clear();
    std::size_t rest = 0;
    while (const auto span = uitextmarkup::findTextEvent(source, rest)) {
        m_text.append(source, rest, span->begin - rest);
        bool noUnderline = false;
        const std::string_view shown = shownSpanText(span->text, noUnderline);
        TextEvent event;
        event.text = std::string(shown);
        event.start = m_text.size();
        event.end = event.start + shown.size();
        event.noUnderline = noUnderline;
        m_textEvents.push_back(std::move(event));
        m_text += shown;
        removals.push_back({span->begin, span->text.size() - shown.size() + uitextmarkup::kTextEventOpen.size()});
        removals.push_back({span->end - uitextmarkup::kTextEventClose.size(), uitextmarkup::kTextEventClose.size()});
        rest = span->end;
    }
    m_text.append(source, rest);
    if (removals.empty() || m_colorRuns.empty())
        return;
    // Runs and removals both go forward, so one walk over each serves: the removals wholly before a
    // run add up once, and only the one it starts inside counts in part.
    std::size_t whole = 0;
    std::size_t next = 0;
    for (auto& run : m_colorRuns) {
        const auto start = static_cast<std::size_t>(run.first);
        while (next < removals.size() && removals[next].at + removals[next].length <= start)
            whole += removals[next++].length;
        std::size_t shift = whole;
        if (next < removals.size() && removals[next].at < start)
            shift += start - removals[next].at;
        run.first -= static_cast<int>(shift);
    }
}

void UIWidget::updateTextEventRegions(const std::vector<Rect>& glyphRects)
{
    m_textEventRegions.clear();
    m_underlineCoords->clear();
    if (glyphRects.empty() || m_textEvents.empty())
        return;

    // Spans index the text; wrapping put line breaks and hyphens into the drawn text and dropped
    // blanks, so the text indexes are walked over to the drawn ones.
    std::vector<std::size_t> drawnIndex;
    const std::string& text = m_text;
    const std::string& drawn = m_drawText;
    if (isTextWrap() && m_rect.isValid() && drawn != text) {
        drawnIndex.resize(text.size() + 1);
        std::size_t i = 0;
        std::size_t j = 0;
        while (j < text.size()) {
            drawnIndex[j] = std::min(i, drawn.size());
            if (i >= drawn.size()) {
                ++j;
            } else if (drawn[i] == text[j]) {
                ++i;
                ++j;
            } else if (drawn[i] == '\n' || drawn[i] == '-') {
                ++i;
            } else if (text[j] == ' ') {
                ++j;
            } else {
                ++i;
                ++j;
            }
        }
        drawnIndex[text.size()] = drawn.size();
    }

    const std::size_t count = glyphRects.size();
    for (const TextEvent& event : m_textEvents) {
        std::size_t start = event.start;
        std::size_t end = event.end;
        if (!drawnIndex.empty()) {
            start = drawnIndex[std::min(start, text.size())];
            end = drawnIndex[std::min(end, text.size())];
            if (start >= end)
                start = end = 0;
        }
        start = std::min(start, count);
        end = std::min(end, count);
        if (start >= end)
            continue;

        Rect part;
        bool startsPart = true;
        const auto closePart = [&] {
            if (!part.isValid())
                return;
            m_textEventRegions.push_back({part, event.text});
            if (!event.noUnderline)
                addUnderlineDots(part, *m_underlineCoords);
        };
        for (std::size_t i = start; i < end; ++i) {
            if (i < drawn.size() && drawn[i] == '\n') {
                closePart();
                part = Rect();
                startsPart = true;
                continue;
            }
            // The part covers its glyphs whole: widening by glyph widths alone would leave out the
            // spacing between them and cut the span short at its right end.
            const Rect& glyph = glyphRects[i];
            if (startsPart || !part.isValid()) {
                part = glyph;
                startsPart = false;
            } else if (glyph.isValid()) {
                part = part.united(glyph);
            }
        }
        closePart();
    }
}

void UIWidget::addUnderlineDots(const Rect& rect, CoordsBuffer& buffer)
{
    for (int x = rect.left(); x <= rect.right(); x += kDotStep)
        buffer.addRect(Rect::fromCoords(x, rect.bottom() - 1, x + kDotSize - 1, rect.bottom()));
}

void UIWidget::buildTextEventRegions()
{
    if (!m_rect.isValid())
        return;
    if (m_font)
        m_font->calculateGlyphsPositions(m_drawText, m_textAlign, m_glyphsPositions, &m_textSize);

    // The widget follows its text before the regions are placed in it; this is the layout's part and
    // never runs from the drawing.
    const bool horizontal = hasFlag(FlagTextHorizontalAutoResize) && !isTextWrap();
    const bool vertical = hasFlag(FlagTextVerticalAutoResize);
    if (horizontal || vertical) {
        const int width =
            horizontal ? m_textSize.width() + m_textOffset.x + m_paddingLeft + m_paddingRight : m_rect.width();
        const int height =
            vertical ? m_textSize.height() + m_textOffset.y + m_paddingTop + m_paddingBottom : m_rect.height();
        setRect(Rect(m_rect.topLeft(), Size(width, height)));
    }
    computeTextEventRegions();
}

void UIWidget::computeTextEventRegions()
{
    if (!m_rect.isValid() || !m_font) {
        updateTextEventRegions({});
        return;
    }
    const std::size_t length = std::min(m_drawText.size(), m_glyphsPositions.size());
    m_glyphRects.assign(m_drawText.size(), Rect());

    // With auto-resize the widget was sized to the text with its offset and paddings, and the text
    // is aligned as that box.
    const bool horizontal = hasFlag(FlagTextHorizontalAutoResize) && !isTextWrap();
    const bool vertical = hasFlag(FlagTextVerticalAutoResize);
    Size box = m_textSize;
    if (horizontal)
        box.setWidth(m_textSize.width() + m_textOffset.x + m_paddingLeft + m_paddingRight);
    if (vertical)
        box.setHeight(m_textSize.height() + m_textOffset.y + m_paddingTop + m_paddingBottom);

    const int left = m_rect.left() + m_paddingLeft;
    const int top = m_rect.top() + m_paddingTop;
    const int right = m_rect.right() - m_paddingRight;
    const int bottom = m_rect.bottom() - m_paddingBottom;
    Point shift;
    if (Fw::alignsBottom(m_textAlign))
        shift.y = bottom - box.height() - top + 1;
    else if (Fw::alignsVerticalCenter(m_textAlign))
        shift.y = (bottom - box.height() - top + 1) / 2;
    if (Fw::alignsRight(m_textAlign))
        shift.x = right - left - box.width() + 1;
    else if (Fw::alignsHorizontalCenter(m_textAlign))
        shift.x = (right - left - box.width() + 1) / 2;
    shift += Point(left, top);

    const auto& sizes = m_font->getGlyphsSize();
    for (std::size_t i = 0; i < length; ++i) {
        const auto code = static_cast<uint8_t>(m_drawText[i]);
        if (code < BitmapFont::kFirstDrawable)
            continue;
        Rect glyph(m_glyphsPositions[i] + shift, sizes[code]);
        if (glyph.right() < left || glyph.left() > right || glyph.bottom() < top || glyph.top() > bottom)
            continue;
        glyph.setRight(std::min(glyph.right(), right));
        glyph.setBottom(std::min(glyph.bottom(), bottom));
        m_glyphRects[i] = glyph;
    }
    updateTextEventRegions(m_glyphRects);
}

void UIWidget::fillColoredTextCoords(const Rect& drawRect)
{
    m_colorCoords.clear();
    if (!drawRect.isValid() || !m_font || !m_font->getTexture())
        return;
    Point atlasOffset;
    if (const DrawPool* pool = g_drawPool.getCurrentPool(); pool && pool->getAtlas()) {
        DrawPoolAtlas::Placement placement;
        if (pool->getAtlas()->getReadyPlacement(*m_font->getTexture(), placement))
            atlasOffset = placement.offset;
    }

    Point shift;
    if (Fw::alignsRight(m_textAlign))
        shift.x = drawRect.width() - m_textSize.width();
    else if (Fw::alignsHorizontalCenter(m_textAlign))
        shift.x = (drawRect.width() - m_textSize.width()) / 2;
    if (Fw::alignsBottom(m_textAlign))
        shift.y = drawRect.height() - m_textSize.height();
    else if (Fw::alignsVerticalCenter(m_textAlign))
        shift.y = (drawRect.height() - m_textSize.height()) / 2;

    // One buffer per colour, keyed by its 8-bit components, in the order the colours first appear.
    std::map<uint32_t, std::size_t> slots;
    const auto& sizes = m_font->getGlyphsSize();
    const auto& offsets = m_font->getGlyphsOffset();
    const auto& textures = m_font->getGlyphsTextureCoords();
    const std::size_t count = std::min(m_drawText.size(), m_glyphsPositions.size());
    std::size_t run = 0;
    for (std::size_t i = 0; i < count; ++i) {
        while (run + 1 < m_drawColorRuns.size() && static_cast<std::size_t>(m_drawColorRuns[run + 1].first) <= i)
            ++run;
        const auto code = static_cast<uint8_t>(m_drawText[i]);
        if (!m_font->isDrawable(code))
            continue;
        Rect glyph(m_glyphsPositions[i] + offsets[code] + shift, sizes[code]);
        Rect texture = textures[code];
        if (!BitmapFont::clipGlyphRect(glyph, texture, drawRect))
            continue;
        const Color& color = m_drawColorRuns[run].second;
        auto [slot, added] = slots.try_emplace(color.rgba(), m_colorCoords.size());
        if (added)
            m_colorCoords.emplace_back(Color(color.rgba()), std::make_shared<CoordsBuffer>());
        m_colorCoords[slot->second].second->addRect(glyph, texture.translated(atlasOffset));
    }
}

std::string UIWidget::getTextEventAt(const Point& point) const
{
    for (const TextEventRegion& region : m_textEventRegions)
        if (point.x >= region.rect.left() && point.x <= region.rect.right() && point.y >= region.rect.top() &&
            point.y <= region.rect.bottom())
            return region.text;
    return {};
}

void UIWidget::setEventListener(uint8_t bits)
{
    if ((m_eventListeners & bits) != 0)
        return;
    m_eventListeners |= bits;
    if ((bits == EventTextClick || bits == EventTextHover) && m_textEventRegions.empty())
        buildTextEventRegions();
    // The next drawing places the regions again, also for both bits at once.
    forgetCachedText();
    repaint();
}

void UIWidget::removeEventListener(uint8_t bits)
{
    if ((m_eventListeners & bits) == 0)
        return;
    m_eventListeners &= static_cast<uint8_t>(~bits);
    if (bits == EventTextClick || bits == EventTextHover) {
        std::vector<TextEventRegion>().swap(m_textEventRegions);
        m_underlineCoords = std::make_shared<CoordsBuffer>();
        // The regions come back at the next drawing while another listener stays.
        forgetCachedText();
        repaint();
    }
}
