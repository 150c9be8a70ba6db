// The widget's text: its properties, layout (cutting, wrapping, glyph positions, auto-resize), fonts
// by name and TrueType, and the text style keys.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <initializer_list>
#include <limits>
#include <sstream>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "core/logger.h"
#include "core/stringutils.h"
#include "markup/qxmlnode.h"
#include "script/luaeventcalls.h"
#include "text/fontmanager.h"
#include "ui/uihtmlmeasure.h"
#include "ui/uistylekeyplan.h"
#include "ui/uiwidget.h"

namespace {

// The text's extent with paddings and offset, scaled, never below 0: a style may give paddings and
// scales near the limits of their types, so the sum and product are taken wide and clamped.
int scaledExtent(std::initializer_list<int> parts, float scale)
{
    double sum = 0;
    for (const int part : parts)
        sum += part;
    const double scaled = sum * static_cast<double>(scale);
    if (!(scaled > 0))
        return 0;
    if (scaled > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(scaled);
}

// A rectangle at the corner with that size, its far edges clamped instead of overflowing.
Rect rectAt(const Point& topLeft, int width, int height)
{
    const auto edge = [](int64_t value) {
        return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    return Rect::fromCoords(topLeft.x, topLeft.y, edge(int64_t(topLeft.x) + width - 1), edge(int64_t(topLeft.y) + height - 1));
}

} // namespace

BitmapFontPtr UIWidget::initialWidgetFont() { return g_fonts.getDefaultWidgetFont(); }

void UIWidget::setText(std::string text, bool dontFireLuaCall)
{
    if (hasFlag(FlagTextUpperCase))
        std::transform(text.begin(), text.end(), text.begin(),
                       [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    // Coloured runs make the same text new: they are cleared and the text laid out plain.
    if (text == m_text && m_colorRuns.empty())
        return;
    clearColorRuns();
    m_textEvents.clear();
    std::string oldText = std::move(m_text);
    m_text = std::move(text);
    // A text edit keeps every character it is given; HTML widgets lay their text out in the layout
    // pass, after the white-space handling of their style.
    if (!m_htmlNode || isTextEdit())
        updateText();
    else
        applyHtmlText();
    if (!dontFireLuaCall)
        onTextChange(m_text, oldText);
}

void UIWidget::updateText() { updateTextLayout(); }

bool UIWidget::awaitsFirstHtmlLayout() const
{
    return m_htmlNode && !isTextEdit() && m_parent && m_inHtmlLayout && !m_rect.isValid();
}

void UIWidget::updateTextLayout()
{
    if (hasEventListener(EventTextClick | EventTextHover) && m_textEvents.empty())
        collectTextEvents();
    // An overflow text longer than the limit leaves no room to cut to: the whole text stays and
    // the overflow text is appended, as the unsigned difference has always made it.
    std::string base;
    if (m_textOverflowLength != 0 && m_text.size() > m_textOverflowLength) {
        const size_t limit = m_textOverflowLength;
        const size_t keep = m_textOverflowCharacter.size() <= limit ? limit - m_textOverflowCharacter.size()
                                                                    : m_text.size();
        base = m_text.substr(0, std::min(m_text.size(), keep)) + m_textOverflowCharacter;
    } else {
        base = m_text;
    }

    const Rect& rect = m_rect; // a pass still owed re-wraps through the geometry change
    m_drawColorRuns = m_colorRuns;
    if (isTextWrap() && rect.isValid() && m_font)
        m_drawText = m_font->wrapText(base, rect.width() - m_textOffset.x, effectiveWrapOptions(),
                                      m_drawColorRuns.empty() ? nullptr : &m_drawColorRuns);
    else
        m_drawText = std::move(base);

    if (m_font) {
        const Size textSize = m_textSize;
        m_font->calculateGlyphsPositions(m_drawText, m_textAlign, m_glyphsPositions, &m_textSize);
        // The parent's measure reads the text size of a child that has no children.
        if (m_textSize != textSize && m_htmlNode)
            recheckHtmlContentRunAt(*this);
    }

    const bool autoResize = hasFlag(FlagTextHorizontalAutoResize | FlagTextVerticalAutoResize);
    if (rect.isValid() && !autoResize) {
        forgetCachedText();
        repaint();
        return;
    }

    const float scale = std::max(m_fontScale, 1.0f);
    int width = rect.width();
    if (width <= 0 || (hasFlag(FlagTextHorizontalAutoResize) && !isTextWrap()))
        width = scaledExtent({getPaddingLeft(), getPaddingRight(), m_textSize.width(), m_textOffset.x}, scale);
    int height = rect.height();
    if (height <= 0 || hasFlag(FlagTextVerticalAutoResize))
        height = scaledExtent({getPaddingTop(), getPaddingBottom(), m_textOffset.y, m_textSize.height()}, scale);
    setRect(rectAt(rect.topLeft(), width, height));
    forgetCachedText();
    repaint();
}

bool UIWidget::resizeToText()
{
    const float scale = std::max(m_fontScale, 1.0f);
    const int width = scaledExtent({getPaddingLeft(), getPaddingRight(), m_textSize.width(), m_textOffset.x}, scale);
    const int height = scaledExtent({m_textSize.height(), m_textOffset.y, getPaddingBottom(), getPaddingTop()}, scale);
    return setRect(rectAt(m_rect.topLeft(), width, height));
}

void UIWidget::setTextAlign(Fw::AlignmentFlag align)
{
    if (align == m_textAlign)
        return;
    m_textAlign = align;
    // An HTML box without a text of its own is sized by the layout pass: laid out empty (its
    // rectangle of no width), the empty text would give it the height of a line.
    if (!m_htmlNode || !m_text.empty())
        updateText();
    // An HTML box aligns its inline children by it, and measures a line it aligns without wrapping.
    if (isOnHtml() && !children().empty())
        noteChangeBelow(true);
}

void UIWidget::setTextAlignFromScript(Fw::AlignmentFlag align)
{
    const bool noted = hasFlag(FlagTextAlignByScript) && align == m_textAlign;
    setFlag(FlagTextAlignByScript, true);
    setTextAlign(align);
    if (!noted)
        noteTextAlignGivenByScript();
}

void UIWidget::setTextOffset(const Point& offset)
{
    if (offset == m_textOffset)
        return;
    m_textOffset = offset;
    updateText();
}

void UIWidget::setTextWrap(bool wrap)
{
    if (wrap == isTextWrap())
        return;
    setFlag(FlagTextWrap, wrap);
    updateText();
}

void UIWidget::setTextAutoResize(bool autoResize)
{
    if (hasFlag(FlagTextHorizontalAutoResize) == autoResize && hasFlag(FlagTextVerticalAutoResize) == autoResize)
        return;
    setFlag(FlagTextHorizontalAutoResize | FlagTextVerticalAutoResize, autoResize);
    updateText();
}

void UIWidget::setTextHorizontalAutoResize(bool autoResize)
{
    if (hasFlag(FlagTextHorizontalAutoResize) == autoResize)
        return;
    setFlag(FlagTextHorizontalAutoResize, autoResize);
    updateText();
}

void UIWidget::setTextVerticalAutoResize(bool autoResize)
{
    if (hasFlag(FlagTextVerticalAutoResize) == autoResize)
        return;
    setFlag(FlagTextVerticalAutoResize, autoResize);
    updateText();
}

void UIWidget::setTextOnlyUpperCase(bool upperCase)
{
    setFlag(FlagTextUpperCase, upperCase);
    setText(m_text);
}

void UIWidget::setFont(const std::string& fontName)
{
    m_font = g_fonts.getFont(fontName);
    m_ttfSource.clear();
    m_ttfBaseName.clear();
    m_ttfSize = 0;
    // The font event may drop the script's last reference to the widget.
    const UIWidgetPtr self = m_htmlNode ? static_self_cast() : nullptr;
    updateNaturalTextSize();
    if (!awaitsFirstHtmlLayout())
        updateText();
    onFontChange(fontName);
    markHtmlTextChanged();
}

std::string UIWidget::getFont() const { return m_font ? m_font->getName() : std::string(); }

void UIWidget::setFontScale(float scale)
{
    // Text drawing divides by the scale and turns the result into whole pixels: NaN, infinities, zero
    // and negative scales would reach an undefined conversion there.
    if (!std::isfinite(scale) || scale <= 0.0f) {
        g_logger.warning("invalid font scale {} for widget '{}', kept {}", scale, m_id, m_fontScale);
        return;
    }
    m_fontScale = scale;
    forgetCachedText();
    updateText();
}

void UIWidget::setTextOverflowLength(uint16_t length)
{
    m_textOverflowLength = length;
    updateText();
}

void UIWidget::setTextOverflowCharacter(const std::string& overflow)
{
    m_textOverflowCharacter = overflow;
    updateText();
}

void UIWidget::onTextChange(const std::string& text, const std::string& oldText)
{
    callLuaField("onTextChange", text, oldText);
}

void UIWidget::onFontChange(const std::string& font) { callLuaField("onFontChange", font); }

namespace {

// The base name of a font file: cut at the first "." anywhere, then what follows the last slash.
std::string ttfBaseName(const std::string& file)
{
    std::string base = file.substr(0, file.find('.'));
    const size_t slash = base.find_last_of("/\\");
    return slash == std::string::npos ? base : base.substr(slash + 1);
}

// A TrueType font name: the file's base name, the size, and the stroke when there is one.
std::string ttfFontName(const std::string& file, int size, int strokeWidth, const Color& strokeColor)
{
    std::string name = fmt::format("{}_{}", ttfBaseName(file), size);
    if (strokeWidth > 0)
        name += fmt::format("_s{}_{:02x}{:02x}{:02x}{:02x}", strokeWidth, strokeColor.r(), strokeColor.g(),
                            strokeColor.b(), strokeColor.a());
    return name;
}

} // namespace

void UIWidget::setTTFFont(const std::string& file, int size, int strokeWidth, const Color& strokeColor)
{
    const std::string name = ttfFontName(file, size, strokeWidth, strokeColor);
    const std::string loaded =
        g_fonts.fontExists(name) ? name : g_fonts.loadTTFFont(file, size, strokeWidth, strokeColor);
    if (loaded.empty()) {
        g_logger.error(fmt::format("Failed to load TTF font: {}", file));
        return;
    }
    m_strokeWidth = strokeWidth;
    m_strokeColor = strokeColor;
    m_ttfSource = file;
    m_ttfBaseName = ttfBaseName(file);
    m_ttfSize = size;
    m_font = g_fonts.getFont(loaded);
    const UIWidgetPtr self = m_htmlNode ? static_self_cast() : nullptr;
    updateNaturalTextSize();
    if (!awaitsFirstHtmlLayout())
        updateText();
    onFontChange(file);
    markHtmlTextChanged();
}

void UIWidget::setStroke(int width, const Color& color)
{
    if (!m_font) {
        m_strokeWidth = width;
        m_strokeColor = color;
        return;
    }
    if (!m_ttfSource.empty() && m_ttfSize > 0) {
        setTTFFont(m_ttfSource, m_ttfSize, width, color);
        return;
    }
    // A font loaded elsewhere still names its family and size: "family_size" with an optional stroke.
    std::string name = m_font->getName();
    if (const size_t stroke = name.find("_s"); stroke != std::string::npos)
        name.resize(stroke);
    const size_t underscore = name.find('_');
    if (underscore == std::string::npos || underscore + 1 >= name.size()) {
        m_strokeWidth = width;
        m_strokeColor = color;
        return;
    }
    int size = 12;
    try {
        size = std::stoi(name.substr(underscore + 1));
    } catch (const std::exception&) {
        size = 12;
    }
    setTTFFont(name.substr(0, underscore), size, width, color);
}

bool UIWidget::mayBeTextKey(std::string_view tag)
{
    // "text...", "font...", "word-break", "overflow-wrap", "hyphens", "ttf-..." and "stroke".
    constexpr std::string_view kFirstLetters = "tfwohs";
    return !tag.empty() && kFirstLetters.find(tag.front()) != std::string_view::npos;
}

void UIWidget::parseTextStyle(const QXMLNodePtr& styleNode)
{
    // A planned node is read at the positions of its text keys only.
    const UIStyleKeyPlan* plan = keyPlanFor(styleNode);
    if (plan && plan->textKeys.empty())
        return;
    const QXMLNodeList& all = styleNode->allChildren();
    const auto position = [plan](size_t step) { return plan ? plan->textKeys[step] : step; };
    const auto passLength = [plan, &all] { return plan ? plan->textKeys.size() : all.size(); };

    // TrueType keys first, so a "font" of the same node never wins over them.
    int ttfSize = 12;
    int strokeWidth = 0;
    Color strokeColor = Color::black;
    std::string ttfFile;
    // No script runs in this pass, so it reads the children in place.
    for (size_t step = 0; step < passLength(); ++step) {
        const QXMLNodePtr& node = all[position(step)];
        if (node->isNull())
            continue;
        // A view compares lengths before bytes: most keys of a node are for another parser.
        const std::string_view tag = node->tag();
        if (tag == "ttf-font-size")
            ttfSize = node->value<int>();
        else if (tag == "ttf-stroke-width")
            strokeWidth = node->value<int>();
        else if (tag == "ttf-font")
            ttfFile = node->value();
        else if (tag == "ttf-stroke-color")
            strokeColor = Color(node->value());
        else if (tag == "ttf-stroke" || tag == "stroke") {
            std::istringstream in(node->value());
            int width = 0;
            std::string word;
            if (in >> width)
                strokeWidth = width;
            if (in >> word)
                strokeColor = Color(word);
        }
    }
    if (!ttfFile.empty()) {
        g_logger.debug(fmt::format("ParseTextStyle: setting TTF font '{}' size {} stroke {} rgba({},{},{},{})", ttfFile,
                                   ttfSize, strokeWidth, strokeColor.r(), strokeColor.g(), strokeColor.b(),
                                   strokeColor.a()));
        setTTFFont(ttfFile, ttfSize, strokeWidth, strokeColor);
    }

    // The setters may raise script events: the walk goes by position and holds the node it applies.
    // Keys for the other parsers are passed by on their first letter.
    for (size_t step = 0; step < passLength(); ++step) {
        const size_t i = position(step);
        if (all[i]->isNull() || !mayBeTextKey(all[i]->tag()))
            continue;
        const QXMLNodePtr node = all[i];
        // A view compares lengths before bytes.
        const std::string_view tag = node->tag();
        if (tag == "text")
            setText(node->value());
        else if (tag == "text-align")
            setTextAlign(Fw::translateAlignment(node->value()));
        else if (tag == "text-offset")
            setTextOffset(node->value<Point>());
        else if (tag == "text-wrap")
            setTextWrap(node->value<bool>());
        else if (tag == "text-auto-resize")
            setTextAutoResize(node->value<bool>());
        else if (tag == "text-horizontal-auto-resize")
            setTextHorizontalAutoResize(node->value<bool>());
        else if (tag == "text-vertical-auto-resize")
            setTextVerticalAutoResize(node->value<bool>());
        else if (tag == "text-only-upper-case")
            setTextOnlyUpperCase(node->value<bool>());
        else if (tag == "font") {
            if (ttfFile.empty())
                setFont(node->value());
        } else if (tag == "font-scale")
            setFontScale(node->value<float>());
        else if (tag == "font-size") {
            const int64_t size = stdext::toNumber(node->value());
            if (size > 0)
                setFontScale(static_cast<float>(size) * 0.1f);
        } else if (tag == "word-break") {
            const std::string v = node->value();
            m_textWrapOptions.wordBreak = v == "break-all"  ? TextWrapOptions::WordBreakAll
                                          : v == "keep-all" ? TextWrapOptions::WordBreakKeepAll
                                                            : TextWrapOptions::WordBreakNormal;
        } else if (tag == "overflow-wrap") {
            const std::string v = node->value();
            m_textWrapOptions.overflowWrap = v == "anywhere"     ? TextWrapOptions::OverflowWrapAnywhere
                                             : v == "break-word" ? TextWrapOptions::OverflowWrapBreakWord
                                                                 : TextWrapOptions::OverflowWrapNormal;
        } else if (tag == "hyphens") {
            const std::string v = node->value();
            m_textWrapOptions.hyphens = v == "none"   ? TextWrapOptions::HyphensNone
                                        : v == "auto" ? TextWrapOptions::HyphensAuto
                                                      : TextWrapOptions::HyphensManual;
        } else if (tag == "text-lang")
            m_textLanguage = node->value();
        else if (tag == "text-overflow-length")
            setTextOverflowLength(node->value<uint16_t>());
        else if (tag == "text-overflow-character")
            setTextOverflowCharacter(node->value());
    }
}
