// Word wrapping of UTF-8 text in a bitmap font: line breaks and hyphens inserted where the text's
// wrapping style allows, with colour runs kept in step.
#include <algorithm>
#include <array>

#include "text/bitmapfont.h"

namespace {

// Wraps in a single pass, one UTF-8 character at a time. wrapText measures each character and asks
// Wrapper whether it still fits; Wrapper holds the output, the width of the current line and the
// latest break opportunity. When a character does not fit, wrap goes back to that opportunity and
// inserts a newline there, or breaks at the end of the output if there is none. The character is
// appended only afterwards, so the check has to precede the append.
constexpr uint32_t kNoBreakSpace = 0x00A0;
constexpr uint32_t kSoftHyphen = 0x00AD;
constexpr uint32_t kZeroWidthSpace = 0x200B;
constexpr uint32_t kWordJoiner = 0x2060;
constexpr char kHyphen = '-';
constexpr char kNewLine = '\n';

struct CodeRange
{
    uint32_t first;
    uint32_t last;
};
// Scripts written without spaces, whose characters may each start a line.
constexpr std::array<CodeRange, 4> kCjkRanges{{
    {0x4E00, 0x9FFF}, // CJK unified ideographs
    {0x3400, 0x4DBF}, // CJK extension A
    {0x3040, 0x30FF}, // hiragana and katakana
    {0xAC00, 0xD7AF}, // hangul syllables
}};

bool isCjk(uint32_t codePoint)
{
    return std::any_of(kCjkRanges.begin(), kCjkRanges.end(),
                       [codePoint](const CodeRange& r) { return codePoint >= r.first && codePoint <= r.last; });
}

struct Utf8Char
{
    uint32_t codePoint;
    std::size_t length;
};

// A lead byte whose sequence does not fit in the text is a character of its own, valued as the byte.
Utf8Char decodeAt(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(at);
    const std::size_t left = text.size() - at;
    std::size_t length = 1;
    uint32_t codePoint = lead;
    // The length comes from the lead byte and is checked against what is left, so the loop below
    // stays inside the text. Continuation bytes are masked but not verified. The bytes E2 80 8B
    // give 0x2, then 0x80, then 0x200B.
    if ((lead & 0xE0) == 0xC0 && left >= 2) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0 && left >= 3) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0 && left >= 4) {
        length = 4;
        codePoint = lead & 0x07;
    }
    for (std::size_t i = 1; i < length; ++i)
        codePoint = (codePoint << 6) | (byte(at + i) & 0x3F);
    return {codePoint, length};
}

// The output text with its wrapping state and the colour runs that follow its insertions.
class Wrapper
{
public:
    // Options are kept by reference and colour runs by pointer, so both must outlive the wrapper;
    // the runs may be null.
    Wrapper(std::size_t inputLength, int maxWidth, const TextWrapOptions& options, TextColorRuns* colors)
        : m_maxWidth(maxWidth), m_options(options), m_colors(colors)
    {
        m_out.reserve(inputLength + inputLength / 8);
    }

    bool fits(int width) const { return m_lineWidth + width <= m_maxWidth; }

    void append(std::string_view bytes, int width)
    {
        m_out.append(bytes);
        m_lineWidth += width;
    }

    void recordBreak(bool softHyphen)
    {
        // The newest opportunity replaces the earlier one. A soft hyphen under HyphensNone still
        // allows the break, but no hyphen is printed there.
        m_breakPos = static_cast<int>(m_out.size());
        m_widthAtBreak = m_lineWidth;
        m_softHyphenBreak = softHyphen && (m_options.hyphens == TextWrapOptions::HyphensManual ||
                                            m_options.hyphens == TextWrapOptions::HyphensAuto);
    }

    bool hasBreak() const { return m_breakPos >= 0; }

    void reset()
    {
        m_lineWidth = 0;
        m_breakPos = -1;
        m_widthAtBreak = 0;
        m_softHyphenBreak = false;
    }

    void lineBreak()
    {
        insert(m_out.size(), kNewLine);
        reset();
    }

    // With every glyph 1 wide and a limit of 8, "hello wo" has width 8 and its break at position 6
    // with width 6. The next letter does not fit, so a newline goes in at 6, the line width
    // becomes 8 - 6 = 2, and the letter then joins "wo" on the new line.
    void wrap(bool autoHyphen)
    {
        if (hasBreak()) {
            auto at = static_cast<std::size_t>(m_breakPos);
            if (m_softHyphenBreak)
                insert(at++, kHyphen);
            // The position has moved past a hyphen inserted just before, so the newline follows
            // it.
            insert(at, kNewLine);
            // What followed the break opportunity carries over to the new line.
            m_lineWidth = std::max(0, m_lineWidth - m_widthAtBreak);
            m_breakPos = -1;
            m_widthAtBreak = 0;
            m_softHyphenBreak = false;
            return;
        }
        if (autoHyphen && m_options.hyphens == TextWrapOptions::HyphensAuto)
            insert(m_out.size(), kHyphen);
        lineBreak();
    }

    std::string take() { return std::move(m_out); }

private:
    void insert(std::size_t at, char c)
    {
        m_out.insert(m_out.begin() + static_cast<std::ptrdiff_t>(at), c);
        if (!m_colors)
            return;
        // A run that starts after the insertion point moves with its text; one that starts exactly
        // there stays and so covers the inserted character. A hyphen at 6 and a newline at 7 take
        // a run from 8 to 10.
        for (auto& run : *m_colors)
            if (run.first > static_cast<int>(at))
                ++run.first;
    }

    std::string m_out;
    int m_maxWidth;
    const TextWrapOptions& m_options;
    TextColorRuns* m_colors;
    int m_lineWidth = 0;
    int m_breakPos = -1;
    int m_widthAtBreak = 0;
    bool m_softHyphenBreak = false;
};

} // namespace

int BitmapFont::byteWidth(uint8_t code) const
{
    // A glyph without a positive advance counts with its drawn width; the font's spacing is added
    // either way.
    const int advance = m_glyphsAdvance[code];
    return (advance > 0 ? advance : m_glyphsSize[code].width()) + m_glyphSpacing.width();
}

int BitmapFont::characterWidth(std::string_view bytes) const
{
    if (bytes.size() == 1)
        return byteWidth(static_cast<uint8_t>(bytes[0]));
    return calculateTextRectSize(bytes).width();
}

std::string BitmapFont::wrapText(std::string_view text, int maxWidth, const TextWrapOptions& options,
                                 TextColorRuns* colors) const
{
    // Here the text comes back untouched, with its tabs and hidden characters still in it.
    if (text.empty() || maxWidth <= 0)
        return std::string(text);

    Wrapper out(text.size(), maxWidth, options, colors);
    // The decoded length is at least 1, so the loop moves on even over malformed bytes.
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Char ch = decodeAt(text, at);
        const std::string_view bytes = text.substr(at, ch.length);
        at += ch.length;
        const uint32_t cp = ch.codePoint;

        if (cp == static_cast<uint8_t>(kNewLine)) {
            out.append(bytes, 0);
            // The break opportunity belonged to the line that just ended; kept, it would put a
            // later newline into that finished line.
            out.reset();
        } else if ((cp == kNoBreakSpace && options.honorNoBreakSpace) ||
                   (cp == kWordJoiner && options.honorWordJoiner)) {
            const int width = characterWidth(bytes);
            if (!out.fits(width))
                out.wrap(true);
            out.append(bytes, width);
        } else if (cp == kZeroWidthSpace && options.honorZeroWidthSpace) {
            // Nothing is appended, here or for the soft hyphen below: the character leaves a break
            // opportunity and does not reach the output.
            out.recordBreak(false);
        } else if (cp == kSoftHyphen && options.honorSoftHyphen) {
            out.recordBreak(true);
        } else if (cp == ' ' || cp == '\t') {
            // A tab comes out as one space, which keeps the byte count. The break is recorded
            // after the append, so the space stays at the end of its line.
            const int width = byteWidth(kSpace);
            if (!out.fits(width))
                out.wrap(false);
            out.append(" ", width);
            out.recordBreak(false);
        } else if (cp == static_cast<uint8_t>(kHyphen)) {
            const int width = byteWidth(static_cast<uint8_t>(kHyphen));
            if (!out.fits(width))
                out.wrap(false);
            out.append(bytes, width);
            out.recordBreak(false);
        } else {
            const int width = characterWidth(bytes);
            if (!out.fits(width)) {
                // The style counts only when the line has no break opportunity. It then decides
                // whether the forced break may add an automatic hyphen or ends the line without
                // one.
                const bool breakAnywhere = options.overflowWrap == TextWrapOptions::OverflowWrapAnywhere ||
                                           options.wordBreak == TextWrapOptions::WordBreakAll ||
                                           (!options.keepCjkUnbroken && isCjk(cp));
                if (out.hasBreak())
                    out.wrap(false);
                else if (options.overflowWrap == TextWrapOptions::OverflowWrapBreakWord || breakAnywhere)
                    out.wrap(true);
                else
                    out.lineBreak();
            }
            out.append(bytes, width);
        }
    }
    return out.take();
}
