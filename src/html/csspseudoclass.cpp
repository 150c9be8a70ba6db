// Pseudo-class tests of the matcher: interaction flags, attributes, structure, nth expressions and the
// selector-list pseudo-classes.
#include <charconv>
#include <limits>
#include <optional>

#include "html/cssparser.h"
#include "html/cssselector.h"

namespace css::detail {
namespace {

// Nesting of not/is/where/has being matched on this thread; deeper arguments are unreadable.
thread_local int pseudoNesting = 0;

class NestingGuard
{
public:
    // The level is read before it is raised, so 256 nested guards are allowed and the next is
    // refused. A refused guard raises the count as well, because the destructor lowers it in
    // either case.
    NestingGuard() : m_allowed(pseudoNesting < kMaxNesting) { ++pseudoNesting; }
    ~NestingGuard() { --pseudoNesting; }
    bool allowed() const { return m_allowed; }

private:
    bool m_allowed;
    ParseHold m_hold;
};

bool isTrueWord(const std::string& value)
{
    return value == "true" || value == "1";
}

bool isDisabled(const HtmlNode& node)
{
    // The mere presence of disabled is enough, even with the value "false", while aria-disabled
    // has to say "true" or "1".
    return node.hasAttr("disabled") || isTrueWord(node.getAttr("aria-disabled"));
}

// The node's current place among its parent's element children; null when it stands in none.
const HtmlChildPositions::Entry* currentPlace(const HtmlNode& node, const HtmlNodePtr& parent)
{
    return parent ? parent->childPositions().find(&node) : nullptr;
}

// Uses its own stack in place of recursion, so a deep tree does not use up the call stack. The
// node itself counts whatever its type; below it a focused node counts only if it is an element.
bool focusWithin(const HtmlNode& node)
{
    std::vector<const HtmlNode*> pending{&node};
    while (!pending.empty()) {
        const HtmlNode* current = pending.back();
        pending.pop_back();
        if (current->focused && (current == &node || current->isElement()))
            return true;
        for (const HtmlNodePtr& child : current->children)
            pending.push_back(child.get());
    }
    return false;
}

// The argument between "name(" and the closing ")", when text has that form.
std::optional<std::string_view> argumentOf(std::string_view text, std::string_view opening)
{
    // The text must be longer than the opening, so "not(" alone is refused while "not()" gives an
    // empty argument. For "nth-child(2n+1)" the opening has 10 of the 15 characters, which leaves
    // the 4 of "2n+1".
    if (text.size() > opening.size() && text.starts_with(opening) && text.back() == ')')
        return text.substr(opening.size(), text.size() - opening.size() - 1);
    return std::nullopt;
}

// usable tells a list with nothing readable in it apart from one that was read and did not match;
// "not(" needs the difference. It stays false when the nesting limit is reached.
bool anyPieceMatches(const HtmlNodePtr& node, std::string_view argument, bool& usable)
{
    usable = false;
    NestingGuard guard;
    if (!guard.allowed())
        return false;
    for (const std::string& piece : splitQueryList(argument)) {
        const ParsedSelector& steps = getParsedSelector(piece);
        if (steps.empty())
            continue;
        usable = true;
        if (matchCompound(node, steps.front().compound))
            return true;
    }
    return false;
}

bool hasMatchBelow(const HtmlNodePtr& node, std::string_view argument)
{
    NestingGuard guard;
    if (!guard.allowed())
        return false;
    const ParsedSelector& steps = getParsedSelector(std::string(argument));
    if (steps.empty())
        return false;
    // One matcher serves all descendants, so ancestor searches that failed for one candidate are
    // not repeated for its neighbours.
    SelectorMatcher matcher(steps);
    // Starts from the children, so the node itself is not a candidate. The visiting order is free,
    // as one match settles the answer.
    std::vector<HtmlNodePtr> pending(node->children.begin(), node->children.end());
    while (!pending.empty()) {
        HtmlNodePtr current = std::move(pending.back());
        pending.pop_back();
        if (current->isElement() && matcher.matches(current, 0))
            return true;
        for (const HtmlNodePtr& child : current->children)
            pending.push_back(child);
    }
    return false;
}

// The standard string-to-int reading: an optional sign and leading digits, the rest ignored.
std::optional<int32_t> readInt(std::string_view text)
{
    size_t start = 0;
    if (!text.empty() && (text[0] == '+' || text[0] == '-'))
        start = 1;
    int64_t value = 0;
    size_t i = start;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Checked after each digit so that a long run of digits cannot overflow the 64-bit value.
        // The limit is one above the largest int32_t because -2147483648 is valid; without the
        // minus sign the range test below refuses that number.
        if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1)
            return std::nullopt;
    }
    if (i == start)
        return std::nullopt;
    // At least one digit was read by now, so text is not empty and its first character can be
    // looked at.
    if (text[0] == '-')
        value = -value;
    if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

} // namespace

// Positions count from 1. Blanks are removed wherever they stand and capitals lowered, so " 2N + 1
// " reads as "2n+1".
bool matchNth(int32_t position, std::string_view expression)
{
    std::string text;
    for (const char c : expression) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r')
            text += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (text == "odd")
        return position % 2 == 1;
    // Has to come before the search for n, which would find the one in "even" and take "eve" as
    // the coefficient.
    if (text == "even")
        return position % 2 == 0;
    const size_t n = text.find('n');
    if (n == std::string::npos) {
        const std::optional<int32_t> value = readInt(text);
        return value && *value == position;
    }
    const std::string_view coefficient = std::string_view(text).substr(0, n);
    const std::string_view offset = std::string_view(text).substr(n + 1);
    std::optional<int32_t> a;
    // A bare sign or nothing before the n stands for one, which readInt would refuse for want of
    // digits.
    if (coefficient.empty() || coefficient == "+")
        a = 1;
    else if (coefficient == "-")
        a = -1;
    else
        a = readInt(coefficient);
    const std::optional<int32_t> b = offset.empty() ? std::optional<int32_t>(0) : readInt(offset);
    if (!a || !b)
        return false;
    // Taken in 64 bits, since subtracting an offset near the int32_t limits could overflow.
    const int64_t distance = int64_t{position} - *b;
    // Keeps zero out of the division below; "0n+3" matches position 3 alone.
    if (*a == 0)
        return distance == 0;
    // The position matches when a whole, non-negative number of steps leads to it. For "2n+1" at 5
    // the distance 4 gives 2 steps. For "-n+3", position 2 gives -1 / -1 = 1 and matches, while
    // position 4 gives 1 / -1 = -1 and does not.
    return distance % *a == 0 && distance / *a >= 0;
}

// The text comes without its leading colon and is compared as written, so "Hover" is not taken for
// "hover".
bool matchPseudoClass(const HtmlNodePtr& nodePtr, std::string_view text)
{
    HtmlNode& node = *nodePtr;
    if (text == "node-all" || text == "all-node" || text == "nodes")
        return true;
    if (text == "hover")
        return node.hovered;
    if (text == "focus" || text == "focus-visible")
        return node.focused;
    if (text == "active")
        return node.active;
    if (text == "focus-within")
        return focusWithin(node);
    if (text == "disabled")
        return isDisabled(node);
    if (text == "enabled")
        return !isDisabled(node);
    if (text == "checked")
        return isTrueWord(node.getAttr("aria-checked")) || node.hasAttr("checked");

    const HtmlNodePtr parent = node.parent.lock();
    // Any node without a parent passes, including the top of a detached tree.
    if (text == "root")
        return !parent;
    if (text == "scope")
        return queryScope && queryScope == &node;
    if (text == "first-child" || text == "last-child" || text == "only-child") {
        const HtmlChildPositions::Entry* place = currentPlace(node, parent);
        if (!place)
            return false;
        const int32_t count = parent->childPositions().elements;
        // This node has a place among the counted elements, so a count of one means itself.
        if (text == "only-child")
            return count == 1;
        return text == "first-child" ? place->position == 1 : place->position == count;
    }
    if (text == "only-of-type")
        return parent && parent->childPositions().typeCount(node.tag) == 1;
    // Text made of blanks still counts as content; a text node holding an empty string does not,
    // nor do nodes that are neither element nor text.
    if (text == "empty") {
        for (const HtmlNodePtr& child : node.children) {
            if (child->isElement() || (child->type == HtmlNodeType::Text && !child->text.empty()))
                return false;
        }
        return true;
    }
    // An index below 1 is read as 1, so such a node is treated as a first child.
    if (const auto expression = argumentOf(text, "nth-child("))
        return matchNth(std::max(node.getElementIndex(), 1), *expression);
    if (const auto expression = argumentOf(text, "nth-last-child(")) {
        const int32_t position = node.getElementIndex();
        const int32_t count = parent ? parent->childPositions().elements : 0;
        // Counts from the far end: the second of five has position 5 - 2 + 1 = 4. A node without a
        // parent is taken as the last of one.
        return matchNth(parent ? count - position + 1 : 1, *expression);
    }
    if (text == "first-of-type" || text == "last-of-type") {
        if (!parent)
            return false;
        const int32_t position = node.getTypeIndex();
        return text == "first-of-type" ? position == 1 : position == parent->childPositions().typeCount(node.tag);
    }
    if (const auto expression = argumentOf(text, "nth-of-type("))
        return matchNth(std::max(node.getTypeIndex(), 1), *expression);
    if (const auto expression = argumentOf(text, "nth-last-of-type(")) {
        const int32_t position = node.getTypeIndex();
        return matchNth(parent ? parent->childPositions().typeCount(node.tag) - position + 1 : 1, *expression);
    }
    if (const auto argument = argumentOf(text, "not(")) {
        bool usable = false;
        const bool any = anyPieceMatches(nodePtr, *argument, usable);
        // An argument with nothing readable excludes nothing, so the test passes.
        return !usable || !any;
    }
    std::optional<std::string_view> listArgument = argumentOf(text, "is(");
    if (!listArgument)
        listArgument = argumentOf(text, "where(");
    if (listArgument) {
        bool usable = false;
        // Here an unreadable list matches nothing, the opposite of "not(", so usable need not be
        // looked at.
        return anyPieceMatches(nodePtr, *listArgument, usable);
    }
    if (const auto argument = argumentOf(text, "has("))
        return hasMatchBelow(nodePtr, *argument);
    // A name not handled above sets no condition, so the rest of the compound decides. That also
    // covers a known name in the wrong form, such as "nth-child" without an argument.
    return true;
}

} // namespace css::detail
