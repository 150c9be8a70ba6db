// Selector texts into steps: the query list split, the tokens, the compounds and the parse cache.
#include <memory>
#include <unordered_map>

#include "html/cssparser.h"
#include "html/cssselector.h"

namespace css::detail {
namespace {

// Accepts ASCII letters, digits, "-" and "_" whatever the locale. Any other byte ends the name
// being read, and a digit may come first, so ".2x" gives the class "2x".
bool isIdentChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool isSelectorSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// References to parses stay valid while entries are added, because a rehash of an unordered_map
// does not move its elements. Only emptying the map ends them, so holders counts the live
// ParseHold objects of this thread and both places that clear look at it first.
struct ParseCache
{
    std::unordered_map<std::string, ParsedSelector> entries;
    int holders = 0;
};

// Per thread, so that emptying it never pulls a parse from under another thread's query.
ParseCache& parseCache()
{
    thread_local ParseCache cache;
    return cache;
}

// Expects the whole operator. A pair not listed, such as "==", falls back to Exists.
AttributeOp operatorFor(std::string_view op)
{
    if (op == "=")
        return AttributeOp::Equals;
    if (op == "~=")
        return AttributeOp::Includes;
    if (op == "^=")
        return AttributeOp::Prefix;
    if (op == "$=")
        return AttributeOp::Suffix;
    if (op == "*=")
        return AttributeOp::Substring;
    if (op == "|=")
        return AttributeOp::DashMatch;
    return AttributeOp::Exists;
}

// Reads one "[...]" test with pos on the "[" and returns the position after its "]", or the end of
// the text when it is missing. The result is always past pos, which keeps the loop in
// parseCompound moving. For [Type="a b"] it stores the name "type", Equals and the value "a b".
size_t readAttributeTest(std::string_view text, size_t pos, CompoundSelector& compound)
{
    const auto skipSpace = [&] {
        while (pos < text.size() && isSelectorSpace(text[pos]))
            ++pos;
    };
    ++pos; // "["
    skipSpace();
    const size_t nameStart = pos;
    while (pos < text.size() && !isSelectorSpace(text[pos]) && std::string_view("]=~^$*|").find(text[pos]) ==
                                                                     std::string_view::npos)
        ++pos;
    AttributeSelector test;
    // Only the name is lower-cased; the value below keeps its case.
    test.name = htmlLowered(text.substr(nameStart, pos - nameStart));
    skipSpace();
    if (pos < text.size() && std::string_view("=~^$*|").find(text[pos]) != std::string_view::npos) {
        if (pos + 1 < text.size() && text[pos + 1] == '=') {
            test.op = operatorFor(text.substr(pos, 2));
            pos += 2;
        } else if (text[pos] == '=') {
            test.op = AttributeOp::Equals;
            ++pos;
        }
    }
    skipSpace();
    if (pos < text.size() && (text[pos] == '"' || text[pos] == '\'')) {
        // The value ends at the same kind of quote that opened it, so "it's" in double quotes
        // stays whole, and so does a "]" inside the quotes. With no closing quote it takes the
        // rest of the text.
        const size_t close = text.find(text[pos], pos + 1);
        const size_t end = close == std::string_view::npos ? text.size() : close;
        test.value = text.substr(pos + 1, end - pos - 1);
        // Without a closing quote end is already text.size(), so end + 1 would lie past the text;
        // the clamp keeps pos usable for the search below.
        pos = std::min(end + 1, text.size());
    } else {
        // An unquoted value runs to the "]" and loses its trailing blanks: [type = text ] gives
        // "text". For a bare [href] pos is already on the "]", so the value is empty.
        const size_t close = text.find(']', pos);
        const size_t end = close == std::string_view::npos ? text.size() : close;
        std::string_view value = text.substr(pos, end - pos);
        while (!value.empty() && isSelectorSpace(value.back()))
            value.remove_suffix(1);
        test.value = value;
        pos = end;
    }
    // Searching from after the value passes over whatever stands between a closing quote and the
    // "]".
    const size_t close = text.find(']', pos);
    compound.attributes.push_back(std::move(test));
    return close == std::string_view::npos ? text.size() : close + 1;
}

} // namespace

thread_local const HtmlNode* queryScope = nullptr;

// Splits at commas outside parentheses and brackets, so the commas of a nested list stay with
// their piece. Blanks are kept and empty pieces dropped: "a, :is(b,c),,d" gives "a", " :is(b,c)"
// and "d". A piece of blanks alone does come out, and later parses to no steps.
std::vector<std::string> splitQueryList(std::string_view text)
{
    std::vector<std::string> pieces;
    std::string piece;
    int parens = 0;
    int brackets = 0;
    for (const char c : text) {
        if (c == ',' && parens == 0 && brackets == 0) {
            if (!piece.empty())
                pieces.push_back(std::move(piece));
            // A moved-from string has an unspecified value, so it is cleared before the next piece
            // is gathered.
            piece.clear();
            continue;
        }
        if (c == '(')
            ++parens;
        else if (c == ')')
            --parens;
        else if (c == '[')
            ++brackets;
        else if (c == ']')
            --brackets;
        piece += c;
    }
    if (!piece.empty())
        pieces.push_back(std::move(piece));
    return pieces;
}

// Gives each combinator sign its own token and each compound another; blanks only separate.
// "ul>li:not(.a > .b) p" becomes "ul", ">", "li:not(.a > .b)" and "p".
std::vector<std::string> tokenizeSelector(std::string_view text)
{
    std::vector<std::string> tokens;
    std::string token;
    int parens = 0;
    int brackets = 0;
    const auto flush = [&] {
        if (!token.empty())
            tokens.push_back(std::move(token));
        token.clear();
    };
    for (const char c : text) {
        if (c == '(')
            ++parens;
        else if (c == ')')
            --parens;
        else if (c == '[')
            ++brackets;
        else if (c == ']')
            --brackets;
        // Signs inside a group belong to the compound, as the "+" in "nth-child(2n+1)" or the "~"
        // in "[a~=b]" does. A closer has already lowered its count here, but it is neither a sign
        // nor a blank and is still appended below.
        if (parens == 0 && brackets == 0) {
            if (c == '>' || c == '+' || c == '~') {
                flush();
                tokens.emplace_back(1, c);
                continue;
            }
            if (isSelectorSpace(c)) {
                flush();
                continue;
            }
        }
        token += c;
    }
    flush();
    return tokens;
}

// Reads one token from left to right. "li.a#b[c]:not(.d)" gives the tag "li", the class "a", the
// id "b", one attribute test and the pseudo-class text "not(.d)".
CompoundSelector parseCompound(std::string_view text)
{
    CompoundSelector compound;
    size_t pos = 0;
    // A "*" leaves the tag empty, the same as writing no tag.
    if (pos < text.size() && text[pos] == '*') {
        ++pos;
    } else if (pos < text.size() && ((text[pos] >= 'a' && text[pos] <= 'z') || (text[pos] >= 'A' && text[pos] <= 'Z'))) {
        const size_t start = pos;
        while (pos < text.size() && isIdentChar(text[pos]))
            ++pos;
        compound.tag = htmlLowered(text.substr(start, pos - start));
    }
    const auto readIdent = [&] {
        const size_t start = pos;
        while (pos < text.size() && isIdentChar(text[pos]))
            ++pos;
        return std::string(text.substr(start, pos - start));
    };
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '.') {
            ++pos;
            std::string name = readIdent();
            if (!name.empty())
                compound.classes.push_back(std::move(name));
        } else if (c == '#') {
            ++pos;
            compound.id = readIdent();
        } else if (c == '[') {
            pos = readAttributeTest(text, pos, compound);
        } else if (c == ':') {
            ++pos;
            const size_t start = pos;
            int depth = 0;
            // Takes the text up to the next colon outside parentheses and leaves the argument
            // unparsed: ":nth-child(2):not(a:empty)" gives "nth-child(2)" and "not(a:empty)".
            while (pos < text.size() && !(text[pos] == ':' && depth == 0)) {
                if (text[pos] == '(')
                    ++depth;
                else if (text[pos] == ')')
                    --depth;
                ++pos;
            }
            compound.pseudoClasses.emplace_back(text.substr(start, pos - start));
        } else {
            // A byte that starts no known part is stepped over, so the loop ends on any input.
            ++pos;
        }
    }
    return compound;
}

// Pairs each compound with the combinator written before it, then reverses the list, so that a
// step's combinator leads to the step after it. "ul > li a" becomes a (Descendant), li (Child), ul
// (Descendant). Of several combinators in a row the last counts, and one at the end of the text is
// dropped. A text without compounds gives no steps.
ParsedSelector parseSelector(std::string_view text)
{
    std::vector<std::pair<CompoundSelector, Combinator>> written;
    Combinator pending = Combinator::Descendant;
    for (const std::string& token : tokenizeSelector(text)) {
        if (token == ">") {
            pending = Combinator::Child;
        } else if (token == "+") {
            pending = Combinator::Adjacent;
        } else if (token == "~") {
            pending = Combinator::Sibling;
        } else {
            written.emplace_back(parseCompound(token), pending);
            pending = Combinator::Descendant;
        }
    }
    ParsedSelector steps;
    steps.reserve(written.size());
    for (auto it = written.rbegin(); it != written.rend(); ++it)
        steps.push_back({std::move(it->first), it->second});
    return steps;
}

// Looks the text up before considering the limit, so a hit never empties the cache. The key is the
// text as given, even when dropDeepNesting shortens what is parsed.
const ParsedSelector& getParsedSelector(const std::string& text)
{
    ParseCache& cache = parseCache();
    auto& entries = cache.entries;
    if (const auto it = entries.find(text); it != entries.end())
        return it->second;
    // While a parse is held the cache may grow past the limit; a later unheld call or top-level
    // query empties it.
    if (cache.holders == 0 && entries.size() >= kParseCacheLimit)
        entries.clear();
    // Nested pseudo-class arguments are parsed level by level; too deep a text would be read (and
    // cached) once per level.
    return entries.emplace(text, parseSelector(dropDeepNesting(text))).first->second;
}

size_t parseCacheSize()
{
    return parseCache().entries.size();
}

// The count belongs to the current thread, so a hold must be destroyed on the thread that made it.
ParseHold::ParseHold()
{
    ++parseCache().holders;
}

ParseHold::~ParseHold()
{
    --parseCache().holders;
}

QueryScope::QueryScope(const HtmlNode* scope)
{
    // Scripts build selectors from ids; while nothing holds a parse, a full cache can start again
    // from empty.
    ParseCache& cache = parseCache();
    // m_hold is constructed before this body runs, so a count of 1 is this query's own hold. A
    // higher count means someone else may still use a cached parse, and the cache is left alone.
    if (cache.holders == 1 && cache.entries.size() >= kParseCacheLimit)
        cache.entries.clear();
    queryScope = scope;
}

// Sets null instead of restoring an earlier scope; a query nested in another would leave the outer
// one without its scope.
QueryScope::~QueryScope()
{
    queryScope = nullptr;
}

} // namespace css::detail
