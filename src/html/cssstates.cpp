// Splitting a selector into its state pseudo-classes and the structural selector left without them.
#include <array>
#include <algorithm>

#include "html/cssparser.h"
#include "html/htmlnode.h"

namespace css::detail {
namespace {

// Names are compared exactly, so they must be lower case here. Keep the size in step with the
// list: a spare slot would be an empty name, which a bare ":" would match.
constexpr std::array<std::string_view, 10> kStateNames{"hover",   "focus",    "active",  "focus-visible", "focus-within",
                                                       "checked", "disabled", "enabled", "pressed",       "dragging"};

// The pseudo-classes that stripStatePseudoClasses keeps when they have no argument, next to the
// nth family. One found in neither list of names is left out of the structural selector.
constexpr std::array<std::string_view, 9> kStructuralNames{"first-child",   "last-child",   "only-child",
                                                           "only-of-type",  "first-of-type", "last-of-type",
                                                           "empty",         "root",          "scope"};

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

// The argument of these is itself a selector list, so both walks below recurse into it.
bool isSelectorListName(std::string_view name)
{
    return name == "not" || name == "is" || name == "has" || name == "where";
}

// The position after a quoted string that opens at pos (a backslash skips the byte after it).
size_t skipQuoted(std::string_view text, size_t pos)
{
    const char quote = text[pos++];
    // A backslash as the last byte carries pos one past the end; the loop stops there and the
    // clamp below brings it back.
    while (pos < text.size() && text[pos] != quote)
        pos += text[pos] == '\\' ? 2 : 1;
    return std::min(pos + 1, text.size());
}

// The position after the group closer matching the opener at pos (nesting counted, quoted strings
// skipped), or the end of the text; closed tells which.
size_t skipGroup(std::string_view text, size_t pos, char opener, char closer, bool* closed = nullptr)
{
    if (closed)
        *closed = false;
    // The depth reaches 1 only through the opener itself, so pos must stand on it. Only the given
    // pair is counted: in "(a(b)c)" the first ")" lowers the depth to 1 and the second ends the
    // group.
    int depth = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (isQuote(c)) {
            pos = skipQuoted(text, pos);
            continue;
        }
        ++pos;
        if (c == opener)
            ++depth;
        else if (c == closer && --depth == 0) {
            if (closed)
                *closed = true;
            return pos;
        }
    }
    return text.size();
}

size_t readName(std::string_view text, size_t pos)
{
    while (pos < text.size() && isNameChar(text[pos]))
        ++pos;
    return pos;
}

// A pseudo-class at pos (just after its ":"): its lower-cased name, its argument and where it ends.
struct PseudoClass
{
    std::string name;
    // Also true for empty parentheses, when argument is empty.
    bool hasArgument = false;
    // A view into the text being read, so it must not outlive that text.
    std::string_view argument;
    size_t end = 0;
};

// For ":not(.a)" with pos 1 the name ends at 4 and the group at 8, so the argument is the two
// bytes from 5, ".a".
PseudoClass readPseudoClass(std::string_view text, size_t pos)
{
    PseudoClass pseudo;
    const size_t nameEnd = readName(text, pos);
    pseudo.name = htmlLowered(text.substr(pos, nameEnd - pos));
    pseudo.end = nameEnd;
    if (nameEnd < text.size() && text[nameEnd] == '(') {
        pseudo.hasArgument = true;
        bool closed = false;
        pseudo.end = skipGroup(text, nameEnd, '(', ')', &closed);
        // An unclosed group ends with the text and has no closer to leave out.
        const size_t argEnd = closed ? pseudo.end - 1 : pseudo.end;
        pseudo.argument = text.substr(nameEnd + 1, argEnd - nameEnd - 1);
    }
    return pseudo;
}

} // namespace

bool isStateName(std::string_view name)
{
    return std::find(kStateNames.begin(), kStateNames.end(), name) != kStateNames.end();
}

// Tests prefixes, so a name that still carries its argument, such as "nth-child(2n)", passes too.
bool isNthPseudoClass(std::string_view name)
{
    return name.starts_with("nth-child") || name.starts_with("nth-last-child") || name.starts_with("nth-of-type") ||
           name.starts_with("nth-last-of-type");
}

// Appends the states to out in the order they are written, each with whether it stands inside a
// "not". "a:hover:not(.x, :focus)" adds hover, not negated, and focus, negated. What out already
// holds is kept.
void extractStatePseudoClasses(std::string_view selector, bool negated, std::vector<StatePseudoClass>& out, int depth)
{
    size_t pos = 0;
    while (pos < selector.size()) {
        const char c = selector[pos];
        if (isQuote(c)) {
            pos = skipQuoted(selector, pos);
        } else if (c == '[') {
            // Skipped whole, so that a colon in a value, as in [href="a:hover"], is not taken for
            // a state.
            pos = skipGroup(selector, pos, '[', ']');
        } else if (c == ':' && pos + 1 < selector.size() && selector[pos + 1] == ':') {
            // Moves past both colons and the name; otherwise the second colon would start a
            // pseudo-class.
            pos = readName(selector, pos + 2);
        } else if (c == ':') {
            const PseudoClass pseudo = readPseudoClass(selector, pos + 1);
            pos = pseudo.end;
            if (pseudo.hasArgument && isSelectorListName(pseudo.name)) {
                // Bounds the recursion. pos is already past the group, so the walk goes on behind
                // a list that is too deep.
                if (depth + 1 >= kMaxNesting)
                    continue;
                const bool inner = negated || pseudo.name == "not";
                for (const std::string_view piece : splitSelectorListViews(pseudo.argument))
                    extractStatePseudoClasses(piece, inner, out, depth + 1);
            } else if (isStateName(pseudo.name)) {
                out.push_back({pseudo.name, negated});
            }
        } else {
            ++pos;
        }
    }
}

// Rebuilds the selector without its states, for matching against the tree alone.
// "li:hover:not(.a:focus, :active) > b" becomes "li:not(.a) > b": the second piece of the list has
// nothing left and is dropped.
std::string stripStatePseudoClasses(std::string_view selector, int depth)
{
    std::string out;
    size_t pos = 0;
    while (pos < selector.size()) {
        const char c = selector[pos];
        // Copied unchanged, so colons and blanks inside quotes or brackets survive.
        if (isQuote(c) || c == '[') {
            const size_t end = c == '[' ? skipGroup(selector, pos, '[', ']') : skipQuoted(selector, pos);
            out.append(selector.substr(pos, end - pos));
            pos = end;
        } else if (c == ':' && pos + 1 < selector.size() && selector[pos + 1] == ':') {
            // The matcher knows no pseudo-elements: the colons go, the name stays as plain text.
            pos += 2;
        } else if (c == ':') {
            const PseudoClass pseudo = readPseudoClass(selector, pos + 1);
            pos = pseudo.end;
            if (pseudo.hasArgument) {
                if (isSelectorListName(pseudo.name)) {
                    // A list nested too deep is dropped with its name, not copied unread.
                    if (depth + 1 >= kMaxNesting)
                        continue;
                    std::string joined;
                    for (const std::string_view piece : splitSelectorListViews(pseudo.argument)) {
                        const std::string rewritten = trimBlanks(stripStatePseudoClasses(piece, depth + 1));
                        // A piece made only of states comes back as "*". Keeping it would turn
                        // "li:not(:hover)" into "li:not(*)", which matches nothing, instead of
                        // "li".
                        if (rewritten.empty() || rewritten == "*")
                            continue;
                        if (!joined.empty())
                            joined += ',';
                        joined += rewritten;
                    }
                    // With no piece left the pseudo-class goes too, so no empty parentheses are
                    // written.
                    if (!trimBlanks(joined).empty())
                        out += ":" + pseudo.name + "(" + joined + ")";
                } else if (isNthPseudoClass(pseudo.name)) {
                    // The argument is a position formula, not a selector, and is copied as it
                    // stands. Any other pseudo-class with an argument is dropped.
                    out += ":" + pseudo.name + "(" + std::string(pseudo.argument) + ")";
                }
            } else if (isNthPseudoClass(pseudo.name) ||
                       std::find(kStructuralNames.begin(), kStructuralNames.end(), pseudo.name) !=
                           kStructuralNames.end()) {
                out += ":" + pseudo.name;
            }
        } else {
            out += c;
            ++pos;
        }
    }
    std::string trimmed = trimBlanks(out);
    // A selector of states alone, such as ":hover", must still match elements, so it becomes "*".
    // The result is never empty, and the nested call above relies on this "*" to spot pieces with
    // nothing left.
    return trimmed.empty() ? "*" : trimmed;
}

} // namespace css::detail
