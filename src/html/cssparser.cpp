// The CSS reader: comments, top-level and at-rule blocks, selector lists and declarations.
#include "html/cssparser.h"

#include <algorithm>
#include <cstdint>

#include "html/htmlnode.h"

namespace css {
namespace detail {
namespace {

bool isBlank(char c)
{
    // The cast matters where char is signed: without it the bytes from 0x80 up, as in UTF-8 text,
    // would be negative and count as blanks.
    return static_cast<unsigned char>(c) <= 0x20;
}

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

// The position just after the "}" that closes a block whose body starts at pos, or npos.
size_t findBlockEnd(std::string_view text, size_t pos)
{
    int depth = 1;
    while (pos < text.size()) {
        const char c = text[pos];
        if (isQuote(c)) {
            ++pos;
            // Braces inside quotes do not count, so content: "}" leaves the block open. A
            // backslash takes the next character with it, which may carry pos past the end; the
            // size tests allow for that, and an unclosed quote ends in npos.
            while (pos < text.size() && text[pos] != c)
                pos += text[pos] == '\\' ? 2 : 1;
            ++pos;
            continue;
        }
        if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            // The index is that of the brace itself, which is why the caller takes close - open -
            // 1 characters as the body and goes on at close + 1.
            return pos;
        }
        ++pos;
    }
    return std::string_view::npos;
}

struct RawBlockView
{
    std::string_view selectorText;
    std::string_view body;
    bool isAtRule = false;
    std::string_view prelude;
};

// The raw blocks as views into the text, so that nested at-rule bodies are not copied level by level.
std::vector<RawBlockView> splitRawBlockViews(std::string_view text)
{
    std::vector<RawBlockView> blocks;
    size_t pos = 0;
    for (;;) {
        while (pos < text.size() && isBlank(text[pos]))
            ++pos;
        if (pos >= text.size())
            break;
        RawBlockView block;
        size_t open;
        if (text[pos] == '@') {
            open = text.find_first_of("{;", pos);
            if (open == std::string_view::npos)
                break;
            // An at-rule that reaches ";" before "{" has no block, as with @charset, and leaves no
            // entry.
            if (text[open] == ';') {
                pos = open + 1;
                continue;
            }
            block.isAtRule = true;
            block.prelude = text.substr(pos, open - pos);
        } else {
            open = text.find('{', pos);
            if (open == std::string_view::npos)
                break;
            block.selectorText = text.substr(pos, open - pos);
        }
        const size_t close = findBlockEnd(text, open + 1);
        // A last block that is never closed takes the rest of the text as its body, so a sheet cut
        // short keeps its final rule.
        if (close == std::string_view::npos) {
            block.body = text.substr(open + 1);
            blocks.push_back(block);
            break;
        }
        block.body = text.substr(open + 1, close - open - 1);
        blocks.push_back(block);
        pos = close + 1;
    }
    return blocks;
}

// The line of each offset into a sheet's text with its comments taken out, counting the line
// breaks the comments held as well.
class LineMap
{
public:
    // Each line break: at the offset in the uncommented text where the next line begins.
    void addBreak(size_t offset) { m_starts.push_back(offset); }
    int32_t lineAt(size_t offset) const
    {
        const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), offset);
        return static_cast<int32_t>(std::min<size_t>(after - m_starts.begin() + 1, INT32_MAX));
    }

private:
    std::vector<size_t> m_starts;
};

// Copies the text piece by piece between comments. With a null map the line work is left out and
// the text comes out the same.
std::string stripCommentsMapped(std::string_view text, LineMap* lines)
{
    std::string out;
    out.reserve(text.size());
    const auto keep = [&](std::string_view piece) {
        if (lines)
            for (size_t i = 0; i < piece.size(); ++i)
                if (piece[i] == '\n')
                    lines->addBreak(out.size() + i + 1);
        // The append has to follow the loop, which uses out.size() as the offset where this piece
        // will begin.
        out.append(piece);
    };
    const auto drop = [&](std::string_view comment) {
        if (lines)
            for (const char c : comment)
                if (c == '\n')
                    lines->addBreak(out.size());
    };
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = text.find("/*", pos);
        if (start == std::string_view::npos) {
            keep(text.substr(pos));
            break;
        }
        keep(text.substr(pos, start - pos));
        const size_t end = text.find("*/", start + 2);
        if (end == std::string_view::npos)
            break;
        drop(text.substr(start, end + 2 - start));
        pos = end + 2;
    }
    return out;
}

struct SheetText
{
    std::string_view text;
    const LineMap* lines = nullptr;
    // The piece must be a view into text itself, not a copy, because its place is found by
    // subtracting pointers.
    int32_t lineAt(std::string_view piece) const
    {
        return lines ? lines->lineAt(static_cast<size_t>(piece.data() - text.data())) : 0;
    }
};

// Adds the rules of nested at-rule blocks to the same flat list, without looking at the prelude.
// The counter is shared through all levels, so order follows the text: a rule before an at-rule,
// one inside it and one after it get 0, 1 and 2.
void walkBlocks(const std::vector<RawBlockView>& blocks, int depth, int32_t& counter, StyleSheet& sheet,
                const SheetText& whole)
{
    for (const RawBlockView& block : blocks) {
        if (block.isAtRule) {
            // Top-level blocks are at depth 0, so the deepest level still read is kMaxNesting - 1;
            // the body of an at-rule there is skipped whole.
            if (depth + 1 < kMaxNesting)
                walkBlocks(splitRawBlockViews(block.body), depth + 1, counter, sheet, whole);
            continue;
        }
        const std::vector<std::string_view> selectors = splitSelectorListViews(block.selectorText);
        if (selectors.empty())
            continue;
        Rule rule;
        for (const std::string_view written : selectors) {
            // Shortened before the two state functions see it, which keeps their nested reading
            // within the limit.
            const std::string selector = dropDeepNesting(written);
            // Added even when the selector has no state pseudo-class, so that both lists keep the
            // same length and index.
            rule.stateSelectors.emplace_back();
            extractStatePseudoClasses(selector, false, rule.stateSelectors.back());
            std::string structural = trimBlanks(stripStatePseudoClasses(selector));
            // A selector made of state pseudo-classes alone, such as ":hover", leaves nothing
            // structural and so becomes "*"; its condition lives on in stateSelectors.
            rule.selectors.push_back(structural.empty() ? "*" : std::move(structural));
        }
        std::vector<size_t> starts;
        rule.declarations = parseDeclarations(block.body, &starts);
        // body is still a view into the uncommented sheet, so the tail that begins at the property
        // name gives the name's line directly.
        for (size_t i = 0; i < rule.declarations.size(); ++i)
            rule.declarations[i].line = whole.lineAt(block.body.substr(starts[i]));
        rule.selectorText = trimBlanks(block.selectorText);
        // Blocks without a usable selector were passed over earlier and use up no number.
        rule.order = counter++;
        sheet.rules.push_back(std::move(rule));
    }
}

} // namespace

// Characters are left out one by one while the depth is above the limit, and reading goes on, so
// text after the deep part is kept.
std::string dropDeepNesting(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    int depth = 0;
    char quote = 0;
    for (const char c : text) {
        bool kept;
        if (quote) {
            kept = depth <= kMaxNesting;
            if (c == quote)
                quote = 0;
        } else if (c == '(') {
            // The depth rises before the test here and falls after it for ")", so both parentheses
            // of a pair are judged at the same depth. At depth 256 a further "(" makes 257 and is
            // dropped, and its ")" is dropped at 257 too.
            kept = ++depth <= kMaxNesting;
        } else if (c == ')') {
            kept = depth-- <= kMaxNesting;
        } else {
            if (isQuote(c))
                quote = c;
            kept = depth <= kMaxNesting;
        }
        if (kept)
            out += c;
    }
    return out;
}

std::string trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

std::string stripComments(std::string_view text) { return stripCommentsMapped(text, nullptr); }

// Makes owned copies, so the result may outlive the text. Selector and body keep their outer
// blanks; the prelude is trimmed.
std::vector<RawBlock> splitRawBlocks(std::string_view text)
{
    std::vector<RawBlock> blocks;
    for (const RawBlockView& view : splitRawBlockViews(text))
        blocks.push_back({std::string(view.selectorText), std::string(view.body), view.isAtRule,
                          trimBlanks(view.prelude)});
    return blocks;
}

// Commas inside quotes or brackets do not split: a, :is(b, c), [x="1,2"] gives three pieces.
// Pieces of nothing but blanks are left out, so a stray comma adds no empty selector. The views
// are good only as long as the text behind them.
std::vector<std::string_view> splitSelectorListViews(std::string_view text)
{
    // Every piece is the contiguous text between two top-level commas, so views serve.
    std::vector<std::string_view> pieces;
    char quote = 0;
    int parens = 0;
    int brackets = 0;
    int braces = 0;
    size_t start = 0;
    const auto keep = [&](size_t end) {
        std::string_view piece = text.substr(start, end - start);
        while (!piece.empty() && isBlank(piece.front()))
            piece.remove_prefix(1);
        while (!piece.empty() && isBlank(piece.back()))
            piece.remove_suffix(1);
        if (!piece.empty())
            pieces.push_back(piece);
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
            continue;
        }
        switch (c) {
        case '"':
        case '\'':
            quote = c;
            break;
        case '(':
            ++parens;
            break;
        case ')':
            --parens;
            break;
        case '[':
            ++brackets;
            break;
        case ']':
            --brackets;
            break;
        case '{':
            ++braces;
            break;
        case '}':
            --braces;
            break;
        case ',':
            // The counts must be exactly zero, so while a bracket is unmatched in either direction
            // the commas stay part of the piece.
            if (parens == 0 && brackets == 0 && braces == 0) {
                keep(i);
                start = i + 1;
            }
            break;
        default:
            break;
        }
    }
    // The last piece has no comma after it and would otherwise be lost.
    keep(text.size());
    return pieces;
}

std::vector<std::string> splitSelectorList(std::string_view text)
{
    const std::vector<std::string_view> views = splitSelectorListViews(text);
    return {views.begin(), views.end()};
}

std::vector<Declaration> parseDeclarations(std::string_view body) { return parseDeclarations(body, nullptr); }

// Offsets are appended to starts in step with the declarations; it is not cleared first, so pass
// an empty one if the indexes are to agree.
std::vector<Declaration> parseDeclarations(std::string_view body, std::vector<size_t>* starts)
{
    std::vector<Declaration> declarations;
    size_t pos = 0;
    const auto skipPastSemicolon = [&body](size_t from) {
        const size_t semi = body.find(';', from);
        return semi == std::string_view::npos ? body.size() : semi + 1;
    };
    for (;;) {
        while (pos < body.size() && isBlank(body[pos]))
            ++pos;
        if (pos >= body.size())
            break;
        // A name that runs into ";" or a brace before any colon is no declaration, and reading
        // resumes after the next semicolon: "color; width: 1px" yields width alone.
        const size_t stop = body.find_first_of(":;{}", pos);
        std::string property = trimBlanks(body.substr(pos, (stop == std::string_view::npos ? body.size() : stop) - pos));
        htmlToLower(property);
        if (property.empty()) {
            pos = skipPastSemicolon(stop == std::string_view::npos ? body.size() : stop);
            continue;
        }
        // A name with nothing after it, at the end of the body, is dropped.
        if (stop == std::string_view::npos)
            break;
        if (body[stop] != ':') {
            pos = skipPastSemicolon(stop);
            continue;
        }

        size_t i = stop + 1;
        char quote = 0;
        int parens = 0;
        int brackets = 0;
        int braces = 0;
        bool endedAtSemicolon = false;
        for (; i < body.size(); ++i) {
            const char c = body[i];
            if (quote) {
                if (c == '\\')
                    ++i;
                else if (c == quote)
                    quote = 0;
                continue;
            }
            if (isQuote(c))
                quote = c;
            else if (c == '(')
                ++parens;
            else if (c == ')')
                --parens;
            else if (c == '[')
                ++brackets;
            else if (c == ']')
                --brackets;
            else if (c == '{')
                ++braces;
            else if (c == '}')
                --braces;
            else if (c == ';' && parens == 0 && brackets == 0 && braces == 0) {
                endedAtSemicolon = true;
                break;
            }
        }
        const size_t valueEnd = std::min(i, body.size());
        Declaration declaration;
        declaration.value = trimBlanks(body.substr(stop + 1, valueEnd - stop - 1));
        constexpr std::string_view kImportant = "!important";
        // Compared in lower case and at the very end of the value: "red !IMPORTANT" has 14
        // characters, the last 10 are the mark, and "red" remains after trimming.
        if (declaration.value.size() >= kImportant.size() &&
            htmlLowered(std::string_view(declaration.value).substr(declaration.value.size() - kImportant.size())) ==
                kImportant) {
            declaration.important = true;
            declaration.value = trimBlanks(
                std::string_view(declaration.value).substr(0, declaration.value.size() - kImportant.size()));
        }
        // Custom properties are stored without their dashes, so "--gap" becomes "gap".
        if (property.size() >= 2 && property.starts_with("--"))
            property.erase(0, 2);
        declaration.property = std::move(property);
        declarations.push_back(std::move(declaration));
        // pos still marks the first letter of the name at this point, so this must come before pos
        // moves on.
        if (starts)
            starts->push_back(pos);
        // In "color:red;width:1px" the first value ends at the semicolon at 9, so the next name
        // starts at 10. Without a semicolon the value ran to the end and the loop is over.
        pos = endedAtSemicolon ? valueEnd + 1 : body.size();
    }
    return declarations;
}

} // namespace detail

StyleSheet parse(const std::string& text)
{
    StyleSheet sheet;
    int32_t counter = 0;
    detail::LineMap lines;
    // Must outlive the walk, since the blocks and the line lookup are views into it; the finished
    // rules hold strings of their own.
    const std::string uncommented = detail::stripCommentsMapped(text, &lines);
    detail::walkBlocks(detail::splitRawBlockViews(uncommented), 0, counter, sheet, {uncommented, &lines});
    return sheet;
}

} // namespace css
