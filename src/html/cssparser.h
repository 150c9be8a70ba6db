// Reads CSS text into ordered rules. State pseudo-classes (hover, focus, ...) are taken out of each
// selector and kept beside it for the cascade; what is left is a structural selector for the
// matcher. Nothing is rejected or logged: what cannot be read is dropped by fixed rules. Keeps no
// state between calls; safe on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace css {

struct StatePseudoClass
{
    std::string name;
    // Stood inside the argument of a "not", at any depth.
    bool negated = false;
};

struct Declaration
{
    std::string property;
    std::string value;
    bool important = false;
    // Where the property's name stands in the sheet's text, from 1; 0 when not read from a sheet.
    int32_t line = 0;
};

struct Rule
{
    std::vector<std::string> selectors;
    // One list per selector, at the same index.
    std::vector<std::vector<StatePseudoClass>> stateSelectors;
    std::vector<Declaration> declarations;
    int32_t order = 0;
    // The selector list as written (blanks around it trimmed), for messages about the rule.
    std::string selectorText;
};

struct StyleSheet
{
    std::vector<Rule> rules;
};

StyleSheet parse(const std::string& text);

namespace detail {

// Deeper nesting of at-rule blocks or selector-list pseudo-classes is dropped as unreadable, so that
// hostile text cannot exhaust the call stack.
constexpr int kMaxNesting = 256;

struct RawBlock
{
    std::string selectorText;
    std::string body;
    bool isAtRule = false;
    std::string prelude;
};

bool isStateName(std::string_view name);
std::string stripComments(std::string_view text);
std::vector<RawBlock> splitRawBlocks(std::string_view text);
std::vector<std::string> splitSelectorList(std::string_view text);
// The same pieces as views into the text.
std::vector<std::string_view> splitSelectorListViews(std::string_view text);
void extractStatePseudoClasses(std::string_view selector, bool negated, std::vector<StatePseudoClass>& out,
                               int depth = 0);
std::string stripStatePseudoClasses(std::string_view selector, int depth = 0);
bool isNthPseudoClass(std::string_view name);
std::vector<Declaration> parseDeclarations(std::string_view body);
// The same; starts receives, per declaration, the offset in body where its property name begins.
std::vector<Declaration> parseDeclarations(std::string_view body, std::vector<size_t>* starts);

// The text without what lies more than kMaxNesting parentheses deep (quoted strings not counted),
// so that every nested reading of a selector stays within the limit and short.
std::string dropDeepNesting(std::string_view text);

// Blanks are the bytes 0x00 to 0x20.
std::string trimBlanks(std::string_view text);

} // namespace detail
} // namespace css
