// Variables: definitions, references, scopes, chains, and the problems that are logged.
#include <gtest/gtest.h>

#include "qxmltesthelpers.h"

TEST(QXMLVariables, ReferenceSeesDefinitionsBeforeAndAfterIt)
{
    // Both spellings, $&color and a blank after the dollar sign, name the same variable as $color.
    // The fg line comes before the definition, so it cannot be settled by reading the lines once
    // in order.
    const QXMLDocumentPtr doc = parseQxml("fg: $color\n"
                                          "&color: red\n"
                                          "bg: $&color\n"
                                          "spaced: $ color \n"
                                          "quoted: \"$color\"\n");
    EXPECT_EQ(doc->at("fg")->rawValue(), "red");
    EXPECT_EQ(doc->at("bg")->rawValue(), "red");
    EXPECT_EQ(doc->at("spaced")->rawValue(), "red");
    EXPECT_EQ(doc->at("quoted")->rawValue(), "\"$color\"") << "a quoted value is no reference";
    // The definition stays in the tree under its tag with the ampersand, while the global map uses
    // the bare name as its key.
    EXPECT_TRUE(doc->at("&color")->isUnique());
    EXPECT_EQ(doc->at("&color")->rawValue(), "red") << "the definition itself stays as written";
    EXPECT_EQ(doc->globalVariables().at("color"), "red");
}

TEST(QXMLVariables, QuotesAroundValuesAreRemoved)
{
    // Traced for y: $b gives '$a', removing the single quotes leaves $a, and that gives two words.
    // Quotes in a definition therefore do not stop a reference, although they do in an ordinary
    // value.
    const QXMLDocumentPtr doc = parseQxml("&a: \"two words\"\n"
                                          "&b: '$a'\n"
                                          "x: $a\n"
                                          "y: $b\n");
    EXPECT_EQ(doc->at("x")->rawValue(), "two words");
    EXPECT_EQ(doc->at("y")->rawValue(), "two words") << "a definition may itself refer to another";
}

TEST(QXMLVariables, InnerDefinitionHidesOuterOneInItsSubtreeOnly)
{
    // The node named value under inner has no definition beside it, so the lookup climbs to outer
    // and finds 20. The nodes after outer have to see 10 again, which shows that the inner
    // definition does not overwrite the global one.
    const QXMLDocumentPtr doc = parseQxml("&size: 10\n"
                                          "outer\n"
                                          "  &size: 20\n"
                                          "  inner\n"
                                          "    value: $size\n"
                                          "  own: $size\n"
                                          "top: $size\n"
                                          "other\n"
                                          "  value: $size\n");
    EXPECT_EQ(doc->at("outer")->at("inner")->at("value")->rawValue(), "20");
    EXPECT_EQ(doc->at("outer")->at("own")->rawValue(), "20");
    EXPECT_EQ(doc->at("top")->rawValue(), "10");
    EXPECT_EQ(doc->at("other")->at("value")->rawValue(), "10");
    EXPECT_EQ(doc->globalVariables().size(), 1u) << "only top-level definitions are global";
}

TEST(QXMLVariables, ChainsResolveThroughForwardDefinitions)
{
    // The capture has to exist before the parse, since it returns just the messages logged after
    // its own marker.
    LogCapture log;
    const QXMLDocumentPtr doc = parseQxml("&a: $b\n"
                                          "&b: $c\n"
                                          "&c: blue\n"
                                          "x: $a\n");
    // The chain runs from $a to $b to $c to blue. It has to work although a is absent from the
    // global map, so that map alone is not enough to resolve a reference.
    EXPECT_EQ(doc->at("x")->rawValue(), "blue");
    EXPECT_TRUE(log.contains("Undefined QXML variable: b")) << "b was not yet defined when a was";
    EXPECT_FALSE(doc->globalVariables().contains("a")) << "an unresolved definition is not global";
    EXPECT_EQ(doc->globalVariables().at("c"), "blue");
}

TEST(QXMLVariables, CircularReferencesAreLoggedAndLeftAsWritten)
{
    LogCapture log;
    const QXMLDocumentPtr doc = parseQxml("&a: $b\n"
                                          "&b: $a\n"
                                          "x: $a\n");
    // Following $a leads to $b and back to $a. The lookup has to stop there and keep the text of
    // x, not a half-resolved $b.
    EXPECT_EQ(doc->at("x")->rawValue(), "$a");
    EXPECT_TRUE(log.contains("Circular QXML variable reference: a"));
}

TEST(QXMLVariables, UndefinedAndMalformedVariables)
{
    LogCapture log;
    // None of these problems aborts the parse: each is logged or kept as text, and the document
    // can still be read. In the last line the blanks after the dollar sign are dropped, leaving
    // the same lone $ as in the line before.
    const QXMLDocumentPtr doc = parseQxml("x: $nowhere\n"
                                          "&: 1\n"
                                          "lone: $\n"
                                          "spaced: $   \n");
    EXPECT_EQ(doc->at("x")->rawValue(), "$nowhere");
    EXPECT_TRUE(log.contains("Undefined QXML variable: nowhere"));
    EXPECT_TRUE(log.contains("Malformed QXML variable: &"));
    EXPECT_EQ(doc->at("lone")->rawValue(), "$") << "a '$' without name is plain text";
    EXPECT_EQ(doc->at("spaced")->rawValue(), "$");
}

TEST(QXMLVariables, OverridingGlobalIsWarned)
{
    LogCapture log;
    // The blank after the ampersand is not part of the name, so the second line redefines v. The
    // later definition wins.
    const QXMLDocumentPtr doc = parseQxml("&v: 1\n"
                                          "& v: 2\n"
                                          "x: $v\n");
    EXPECT_TRUE(log.contains("Overriding global QXML variable: v"));
    EXPECT_EQ(doc->globalVariables().at("v"), "2");
    EXPECT_EQ(doc->at("x")->rawValue(), "2");
}

TEST(QXMLVariables, ListItemsAndBlocksResolveToo)
{
    // References are resolved for each list item separately, and for a block once its text is
    // assembled. The |- form leaves no line break at the end, so the block is exactly $w and
    // counts as a reference.
    const QXMLDocumentPtr doc = parseQxml("&w: 5\n"
                                          "list: [$w, 6]\n"
                                          "text: |-\n"
                                          "  $w\n");
    EXPECT_EQ(doc->at("list")->atIndex(0)->rawValue(), "5");
    EXPECT_EQ(doc->at("text")->rawValue(), "5");
}
