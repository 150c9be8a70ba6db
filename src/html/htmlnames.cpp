// The tables behind the HTML reader's name sets.
#include "html/htmlnames.h"

#include <algorithm>
#include <array>
#include <utility>

namespace html {
namespace {

constexpr std::array<std::string_view, 13> kVoidElements{"area", "base", "br",   "col",    "embed", "hr",  "img",
                                                         "input", "link", "meta", "source", "track", "wbr"};

constexpr std::array<std::string_view, 29> kParagraphClosers{
    "address", "article", "aside", "blockquote", "div",    "dl",     "fieldset",   "footer", "form", "h1",
    "h2",      "h3",      "h4",    "h5",         "h6",     "header", "hgroup",     "hr",     "main", "nav",
    "ol",      "p",       "pre",   "section",    "table",  "ul",     "figcaption", "figure", "menu"};

constexpr std::array<std::string_view, 5> kTextContainers{"script", "style", "title", "textarea", "option"};

// (open element, start tag that closes it); the paragraph's closers are the set above. A new row
// closes an open cell too, so that a table written without end tags gets its rows side by side.
constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kImpliedEnds{{
    {"li", "li"},
    {"dt", "dt"},
    {"dt", "dd"},
    {"dd", "dt"},
    {"dd", "dd"},
    {"tr", "tr"},
    {"tr", "tbody"},
    {"tr", "thead"},
    {"tr", "tfoot"},
    {"th", "th"},
    {"th", "td"},
    {"th", "tr"},
    {"td", "td"},
    {"td", "th"},
    {"td", "tr"},
    {"option", "option"},
    {"option", "optgroup"},
    {"optgroup", "optgroup"},
}};

template<size_t N>
bool contains(const std::array<std::string_view, N>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

bool isVoidElement(std::string_view tag)
{
    return contains(kVoidElements, tag);
}

bool isParagraphCloser(std::string_view tag)
{
    return contains(kParagraphClosers, tag);
}

bool isTextContainer(std::string_view tag)
{
    return contains(kTextContainers, tag);
}

bool impliesEndOf(std::string_view current, std::string_view newTag)
{
    if (current == "p")
        return isParagraphCloser(newTag);
    return std::find(kImpliedEnds.begin(), kImpliedEnds.end(), std::pair{current, newTag}) != kImpliedEnds.end();
}

} // namespace html
