// The CSS reader: blocks, comments, selector lists with their state pseudo-classes taken out, at-rule
// blocks and declarations with their importance, custom names and quoted or bracketed values.
#include <gtest/gtest.h>

#include <string>

#include "html/cssparser.h"

namespace {

// rule: selectors joined by " | ", each with its states as [name] or [!name]; then " {" declarations
// as property=value, "!" appended when important "}".
std::string dumpSheet(const css::StyleSheet& sheet)
{
    std::string out;
    for (const css::Rule& rule : sheet.rules) {
        if (!out.empty())
            out += " ";
        // The order number is part of the text, so a wrong sequence fails the comparison too, as
        // in the media case, where rules inside and outside the block count on from 0 to 3.
        out += std::to_string(rule.order) + ":";
        for (size_t i = 0; i < rule.selectors.size(); ++i) {
            out += (i > 0 ? " | " : "") + rule.selectors[i];
            // State lists run parallel to the selectors. at() throws if an entry is missing, which
            // fails the test instead of reading out of bounds.
            for (const css::StatePseudoClass& state : rule.stateSelectors.at(i))
                out += std::string("[") + (state.negated ? "!" : "") + state.name + "]";
        }
        out += " {";
        for (size_t i = 0; i < rule.declarations.size(); ++i) {
            const css::Declaration& d = rule.declarations[i];
            // The mark follows the value directly: "1 !IMPORTANT" is dumped as "1!", while "1 !
            // important" is not recognised and stays in the value as written.
            out += (i > 0 ? "; " : "") + d.property + "=" + d.value + (d.important ? "!" : "");
        }
        out += "}";
    }
    return out;
}

// One row of the table: what to parse and the dumpSheet() text expected from it.
struct CssCase
{
    // Also becomes the test's name once other characters are replaced by underscores, so it must
    // stay unique after that.
    const char* name;
    std::string input;
    // An empty string means that no rule survives the parse.
    std::string sheet;
};

const CssCase kCssCases[] = {
    {"empty", "", ""},
    {"blanks and comments", "  /* a */ \n /* b */ ", ""},
    {"plain rule", "a { color: red; width:1px }", "0:a {color=red; width=1px}"},
    {"unclosed brace", "a { color:red", "0:a {color=red}"},
    {"unclosed comment", "a{x:1} /* b{y:2}", "0:a {x=1}"},
    {"comment ignores quotes", "a{c:\"/*\"} b{y:2} */ c{z:3}", "0:a {c=\" c{z:3}}"},
    {"empty selector in a list", "a, , b {x:1}", "0:a | b {x=1}"},
    {"only commas is dropped", " , , {x:1} c{y:2}", "0:c {y=2}"},
    {"hover", "a:hover{x:1}", "0:a[hover] {x=1}"},
    {"hover alone", ":hover{x:1}", "0:*[hover] {x=1}"},
    {"negated state", "a:not(:hover){x:1}", "0:a[!hover] {x=1}"},
    {"negated state with a class", "a:not(.x:hover){x:1}", "0:a:not(.x)[!hover] {x=1}"},
    {"double negation stays negated", "a:not(:not(:focus)){x:1}", "0:a[!focus] {x=1}"},
    {"is keeps the caller's flag", "a:is(:checked, .b){x:1}", "0:a:is(.b)[checked] {x=1}"},
    {"nth with a state", "li:nth-child(2n+1):focus{x:1}", "0:li:nth-child(2n+1)[focus] {x=1}"},
    {"unknown pseudo-classes removed", "a:visited, a:lang(en){x:1}", "0:a | a {x=1}"},
    {"upper-case state", "A:HOVER{x:1}", "0:A[hover] {x=1}"},
    {"structural names kept", "p:First-Child:empty{x:1}", "0:p:first-child:empty {x=1}"},
    {"two states", "a:hover:focus{x:1}", "0:a[hover][focus] {x=1}"},
    {"comma in an argument", "a:is(.x, .y), b{x:1}", "0:a:is(.x,.y) | b {x=1}"},
    {"comma in a quoted attribute", "a[t=\"1,2\"], b{x:1}", "0:a[t=\"1,2\"] | b {x=1}"},
    {"state inside brackets is no state", "a[x=\":hover\"]{x:1}", "0:a[x=\":hover\"] {x=1}"},
    {"pseudo-element colons go", "a::before{x:1}", "0:abefore {x=1}"},
    {"media rules numbered in sequence", "a{x:1} @media (w) { b{y:2} c{z:3} } d{w:4}",
     "0:a {x=1} 1:b {y=2} 2:c {z=3} 3:d {w=4}"},
    {"statement at-rule", "@import url(x.css); a{x:1}", "0:a {x=1}"},
    {"at-rule without brace or semicolon", "a{x:1} @bad", "0:a {x=1}"},
    {"font-face contributes nothing", "@font-face { font-family: x; } a{x:1}", "0:a {x=1}"},
    {"keyframes", "@keyframes k { from {o:0} to {o:1} }", "0:from {o=0} 1:to {o=1}"},
    {"selector without a brace ends the parse", "a{x:1} b c", "0:a {x=1}"},
    {"important in capitals", "a{x: 1 !IMPORTANT}", "0:a {x=1!}"},
    {"important with a blank is not", "a{x: 1 ! important}", "0:a {x=1 ! important}"},
    {"only important", "a{x:!important}", "0:a {x=!}"},
    {"custom property", "a{--Main-Color: Red}", "0:a {main-color=Red}"},
    {"semicolon in quotes and parentheses", "a{c:\"x;y\"; u:url(a;b); d:1}", "0:a {c=\"x;y\"; u=url(a;b); d=1}"},
    {"unbalanced parenthesis swallows the body", "a{x:1); y:2; z:3}", "0:a {x=1); y:2; z:3}"},
    {"brace inside a quoted attribute", "a[t=\"{\"]{x:1}", "0:a[t=\" {}"},
    {"declaration without a colon", "a{junk; x:1; :2; y}", "0:a {x=1}"},
    {"empty value kept", "a{x:;y:2}", "0:a {x=; y=2}"},
    {"property lower-cased", "a{COLOR : Red}", "0:a {color=Red}"},
    {"rule without declarations", "a{}", "0:a {}"},
    {"nested braces in a body", "a{x:{1;2}; y:3}", "0:a {x={1;2}; y=3}"},
    {"escaped quote in a block", "a{c:\"}\\\"}\"; d:1} b{e:2}", "0:a {c=\"}\\\"}\"; d=1} 1:b {e=2}"},
};

// Needs no state of its own; it exists so that each table row runs and reports as a separate test.
class CssParseCases : public testing::TestWithParam<CssCase>
{};

TEST_P(CssParseCases, ReadsTheSheet)
{
    const CssCase& c = GetParam();
    // The input is added to the failure message because the test's name only describes the case.
    EXPECT_EQ(dumpSheet(css::parse(c.input)), c.sheet) << "input: " << c.input;
}

INSTANTIATE_TEST_SUITE_P(Table, CssParseCases, testing::ValuesIn(kCssCases),
                         [](const testing::TestParamInfo<CssCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // rejects duplicates: "hover alone" becomes hover_alone. Two names
                             // that differ only in punctuation would collide.
                             std::string name;
                             // The cast below matters because isalnum is undefined for negative
                             // values, which a plain char can hold.
                             for (const char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

} // namespace

// Calls the stages of the parser directly, so a failure points to one stage and not to the whole
// parse.
TEST(CssParser, StepsOnTheirOwn)
{
    const std::vector<css::detail::RawBlock> blocks = css::detail::splitRawBlocks("  a b {x} @media  screen {c{}}");
    // Has to be fatal, since both blocks are indexed below.
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].selectorText, "a b ") << "not trimmed at the end";
    EXPECT_EQ(blocks[0].body, "x");
    EXPECT_TRUE(blocks[1].isAtRule);
    EXPECT_EQ(blocks[1].prelude, "@media  screen");
    // The body of an at-rule comes back as raw text; the rule inside it is not split at this
    // stage.
    EXPECT_EQ(blocks[1].body, "c{}");

    // Of the six commas only the three outside brackets and quotes separate, which gives four
    // items.
    EXPECT_EQ(css::detail::splitSelectorList("a,(b,c),[d,e],'f,g'"),
              (std::vector<std::string>{"a", "(b,c)", "[d,e]", "'f,g'"}));
    // Two closed comments vanish without leaving a blank, and the unclosed one at the end runs to
    // the end of the input.
    EXPECT_EQ(css::detail::stripComments("a/**/b/*c*/d/*"), "abd");
    EXPECT_TRUE(css::detail::isNthPseudoClass("nth-last-of-type"));
    EXPECT_FALSE(css::detail::isNthPseudoClass("nth"));
    // Nothing is left once the state is taken out, so "*" stands in to keep a selector that
    // matches any element.
    EXPECT_EQ(css::detail::stripStatePseudoClasses(":hover"), "*");
    // With the state gone only * remains in the argument. In CSS :not(*) matches nothing, so the
    // whole :not() is dropped instead of being kept.
    EXPECT_EQ(css::detail::stripStatePseudoClasses("a:not(:hover, *)"), "a");
}

TEST(CssParser, DeepNestingIsDroppedNotRecursedInto)
{
    std::string atRules;
    // None of these braces is closed. Unclosed blocks are accepted elsewhere, and the ten-level
    // case below is unclosed too, so the empty result comes from the depth alone.
    for (int i = 0; i < 100000; ++i)
        atRules += "@media x{";
    atRules += "a{x:1}";
    EXPECT_TRUE(css::parse(atRules).rules.empty()) << "deeper than the nesting limit is unreadable";

    std::string shallow;
    for (int i = 0; i < 10; ++i)
        shallow += "@media x{";
    EXPECT_EQ(css::parse(shallow + "a{x:1}").rules.size(), 1u);

    // The same depth inside a selector has a milder outcome: the rule survives, but the nested
    // part is dropped with the :hover at its core, leaving a plain "a" without states.
    std::string negations = "a";
    for (int i = 0; i < 100000; ++i)
        negations += ":not(";
    negations += ":hover{x:1}";
    const css::StyleSheet sheet = css::parse(negations);
    ASSERT_EQ(sheet.rules.size(), 1u);
    EXPECT_EQ(sheet.rules[0].selectors[0], "a");
    EXPECT_TRUE(sheet.rules[0].stateSelectors[0].empty());
}
