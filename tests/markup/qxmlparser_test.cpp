// The qxml text grammar: lines, tags and values, lists, blocks and every format error with its line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "markup/qxmlexception.h"
#include "qxmltesthelpers.h"

namespace {

// The fixed text stands for a successful parse, so a case that should fail but does not shows up
// as a readable mismatch. Only format errors are caught; other exceptions reach gtest.
std::string parseError(std::string_view text)
{
    try {
        parseQxml(text);
    } catch (const QXMLException& e) {
        return e.what();
    }
    return "(no error)";
}

// Collects the raw values, in which quotes are still present, so the tests see what the parser
// stored rather than what a reader of value() gets.
std::vector<std::string> valuesOf(const QXMLNode& node)
{
    std::vector<std::string> values;
    for (const QXMLNodePtr& child : node.allChildren())
        values.push_back(child->rawValue());
    return values;
}

} // namespace

TEST(QXMLParser, TagsValuesAndUniqueFlag)
{
    // The colon needs no blank after it, and blanks around a value are trimmed. After a dash the
    // whole rest of the line is the value: 'item: x' is not split, and its colon only sets the
    // unique flag. The dash items are reached by index because they have no tag.
    const QXMLDocumentPtr doc = parseQxml("Button\n"
                                          "  size: 10 10\n"
                                          "  text:hello world \n"
                                          "  empty:\n"
                                          "  - item: x\n"
                                          "  -   plain item\n"
                                          "  -\n");
    EXPECT_EQ(doc->source(), kTestSource);
    ASSERT_EQ(doc->size(), 1u);
    const QXMLNodePtr button = doc->at("Button");
    EXPECT_FALSE(button->isUnique());
    EXPECT_FALSE(button->hasValue());
    EXPECT_EQ(button->source(), "test.qxml:1");

    EXPECT_EQ(button->at("size")->rawValue(), "10 10");
    EXPECT_TRUE(button->at("size")->isUnique());
    EXPECT_EQ(button->at("size")->source(), "test.qxml:2");
    EXPECT_EQ(button->at("text")->rawValue(), "hello world");
    EXPECT_TRUE(button->at("empty")->isUnique());
    EXPECT_FALSE(button->at("empty")->hasValue());

    const QXMLNodePtr listItem = button->atIndex(3);
    EXPECT_TRUE(listItem->tag().empty());
    EXPECT_EQ(listItem->rawValue(), "item: x");
    EXPECT_TRUE(listItem->isUnique()) << "a list item holding a colon is unique";
    EXPECT_EQ(button->atIndex(4)->rawValue(), "plain item");
    EXPECT_FALSE(button->atIndex(4)->isUnique());
    EXPECT_FALSE(button->atIndex(5)->hasValue());
}

TEST(QXMLParser, LaterUniqueSiblingReplacesEarlierOneWithItsChildren)
{
    const QXMLDocumentPtr doc = parseQxml("a: 1\n"
                                          "b: x\n"
                                          "a: 2\n"
                                          "c:\n"
                                          "  x: 1\n"
                                          "c:\n"
                                          "  y: 2\n"
                                          "d\n"
                                          "d\n");
    // Of the nine lines, seven are at the top level. The second 'a' and the second 'c' take the
    // places of the first ones, which leaves a, b, c, d, d.
    ASSERT_EQ(doc->size(), 5u);
    EXPECT_EQ(doc->atIndex(0)->rawValue(), "2");
    const QXMLNodePtr c = doc->at("c");
    // The old 'x' is gone and not absorbed, unlike in addChild with a replacement that already has
    // children. A repeated block in a file therefore starts afresh.
    ASSERT_EQ(c->size(), 1u);
    EXPECT_EQ(c->atIndex(0)->tag(), "y");
    EXPECT_EQ(doc->atIndex(3)->tag(), "d");
    EXPECT_EQ(doc->atIndex(4)->tag(), "d") << "tags without ':' are not unique and are all kept";
}

TEST(QXMLParser, ManySiblingsKeepReplacementRules)
{
    std::string text;
    // Each round adds two lines, so key N sits at index 2N and its plain 'item' right behind it.
    for (int i = 0; i < 200; ++i)
        text += "key" + std::to_string(i) + ": " + std::to_string(i) + "\nitem\n";
    text += "key7: again\nkey199\n";
    const QXMLDocumentPtr doc = parseQxml(text);
    // The two extra lines replace key7 at index 14 and key199 at index 398, so the count stays at
    // 400. Had either been appended, the size would be larger.
    ASSERT_EQ(doc->size(), 400u);
    EXPECT_EQ(doc->atIndex(14)->rawValue(), "again");
    EXPECT_EQ(doc->atIndex(398)->tag(), "key199");
    EXPECT_FALSE(doc->atIndex(398)->hasValue()) << "a plain namesake of a unique node replaces it";
}

TEST(QXMLParser, WebAddressTags)
{
    // For a line that starts with a web address, a colon ends the tag only when a blank, a tab or
    // the end of the line follows. The colons of the scheme, of the port 8080 and in 'a:b' thus
    // stay in the tag. The first line starts with an ordinary tag and is split at its first colon.
    const QXMLDocumentPtr doc = parseQxml("url: http://example.org:8080/x\n"
                                          "http://example.org:8080/path: mirror\n"
                                          "https://example.org/a:b:\n"
                                          "http://example.org:80/nothing\n"
                                          "https://example.org/tab:\tvalue\n");
    ASSERT_EQ(doc->size(), 5u);
    EXPECT_EQ(doc->atIndex(0)->tag(), "url");
    EXPECT_EQ(doc->atIndex(0)->rawValue(), "http://example.org:8080/x");
    EXPECT_EQ(doc->atIndex(1)->tag(), "http://example.org:8080/path");
    EXPECT_EQ(doc->atIndex(1)->rawValue(), "mirror");
    EXPECT_TRUE(doc->atIndex(1)->isUnique());
    EXPECT_EQ(doc->atIndex(2)->tag(), "https://example.org/a:b");
    EXPECT_TRUE(doc->atIndex(2)->isUnique());
    EXPECT_FALSE(doc->atIndex(2)->hasValue());
    EXPECT_EQ(doc->atIndex(3)->tag(), "http://example.org:80/nothing");
    EXPECT_FALSE(doc->atIndex(3)->isUnique());
    EXPECT_EQ(doc->atIndex(4)->tag(), "https://example.org/tab");
    EXPECT_EQ(doc->atIndex(4)->rawValue(), "value");
}

TEST(QXMLParser, InlineLists)
{
    // The text between the brackets is split at every comma, even inside quotes. Pieces that are
    // empty before trimming are dropped, so 'a,,b' gives two items, while the blank in 'a, ,b'
    // survives as an item with an empty value.
    const QXMLDocumentPtr doc = parseQxml("abc: [a, b ,c]\n"
                                          "none: []\n"
                                          "gap: [a,,b]\n"
                                          "blank: [a, ,b]\n"
                                          "quoted: [\"x,y\"]\n");
    EXPECT_EQ(valuesOf(*doc->at("abc")), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(doc->at("abc")->hasValue());
    EXPECT_TRUE(doc->at("abc")->atIndex(0)->tag().empty());
    EXPECT_EQ(doc->at("none")->size(), 0u);
    EXPECT_EQ(valuesOf(*doc->at("gap")), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(valuesOf(*doc->at("blank")), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(valuesOf(*doc->at("quoted")), (std::vector<std::string>{"\"x", "y\""}));
}

TEST(QXMLParser, NullValues)
{
    // Only a lone '~' marks a null node; '~x' is ordinary text. get hides the null node, but it
    // still takes up index 0 and counts towards the size of 3.
    const QXMLDocumentPtr doc = parseQxml("a: ~\n"
                                          "a2: ~\n"
                                          "  inner: 1\n"
                                          "b: ~x\n");
    EXPECT_EQ(doc->get("a"), nullptr);
    ASSERT_EQ(doc->size(), 3u);
    EXPECT_TRUE(doc->atIndex(0)->isNull());
    EXPECT_FALSE(doc->atIndex(0)->hasValue());
    EXPECT_EQ(doc->atIndex(1)->size(), 1u) << "lines under a null node still belong to it";
    EXPECT_EQ(doc->at("b")->rawValue(), "~x");
}

TEST(QXMLParser, CommentsAndBlankLinesAreSkipped)
{
    const QXMLDocumentPtr doc = parseQxml("// a comment\n"
                                          "# another\n"
                                          "\n"
                                          "   \t \n"
                                          "a: 1\n"
                                          "  // indented comment\n"
                                          "  b: 2\r\n"
                                          "c: 3 # not a comment\n");
    ASSERT_EQ(doc->size(), 2u);
    EXPECT_EQ(doc->at("a")->at("b")->rawValue(), "2") << "a carriage return before the line feed is dropped";
    EXPECT_EQ(doc->at("a")->at("b")->source(), "test.qxml:7");
    EXPECT_EQ(doc->at("c")->rawValue(), "3 # not a comment");
}

TEST(QXMLParser, DepthGoesBackSeveralLevels)
{
    // The step from 'd' at depth 3 to 'e' at depth 0 leaves all the open levels at once, and 'f'
    // must then land under 'e', not under 'a'.
    const QXMLDocumentPtr doc = parseQxml("a\n"
                                          "  b\n"
                                          "    c\n"
                                          "      d\n"
                                          "e\n"
                                          "  f\n");
    ASSERT_EQ(doc->size(), 2u);
    EXPECT_EQ(doc->at("a")->at("b")->at("c")->at("d")->size(), 0u);
    EXPECT_EQ(doc->at("e")->at("f")->size(), 0u);
}

TEST(QXMLParser, MultiLineBlocks)
{
    struct Case
    {
        std::string indicator;
        std::string expected;
    };
    // The same block ends in two empty lines, one of them holding only the indentation. '|' cuts
    // the end down to one line feed, '|-' removes them all, and '|+' keeps three: the one after
    // 'line two' and one for each empty line.
    const Case cases[] = {
        {"|", "line one\n\nline two\n"},
        {"|-", "line one\n\nline two"},
        {"|+", "line one\n\nline two\n\n\n"},
    };
    for (const Case& c : cases) {
        const QXMLDocumentPtr doc = parseQxml("text: " + c.indicator + "\n"
                                              "  line one\n"
                                              "\n"
                                              "  line two\n"
                                              "\n"
                                              "  \n"
                                              "next: 1\n");
        EXPECT_EQ(doc->at("text")->rawValue(), c.expected) << c.indicator;
        EXPECT_EQ(doc->at("next")->source(), "test.qxml:7") << "the line after the block is read again";
        EXPECT_EQ(doc->size(), 2u);
    }
}

TEST(QXMLParser, BlockKeepsInnerIndentationTabsAndCarriageReturns)
{
    // Only the indentation of the block, four blanks here, is removed. The line with seven blanks
    // keeps three, along with its trailing blank, and a tab after the indentation is text. The
    // carriage return stays as well, although ordinary lines lose theirs; '|-' strips only the
    // final line feed.
    const QXMLDocumentPtr doc = parseQxml("outer\n"
                                          "  code: |-\n"
                                          "    if x:\n"
                                          "       odd indent \n"
                                          "    \tafter tab\r\n"
                                          "  sibling: 1\n");
    const QXMLNodePtr outer = doc->at("outer");
    EXPECT_EQ(outer->at("code")->rawValue(), "if x:\n   odd indent \n\tafter tab\r");
    EXPECT_EQ(outer->at("code")->source(), "test.qxml:2");
    EXPECT_EQ(outer->at("sibling")->rawValue(), "1");
}

TEST(QXMLParser, BlockEdges)
{
    // The input may end right after the indicator. Like the others here, this case shows that the
    // indicator alone decides about the final line feed: 'x' under '|+' gains one that the input
    // does not have.
    EXPECT_EQ(parseQxml("a: |")->at("a")->rawValue(), "\n") << "an empty '|' block still ends with its line feed";
    EXPECT_EQ(parseQxml("a: |-")->at("a")->rawValue(), "");
    EXPECT_EQ(parseQxml("a: |+\n  x")->at("a")->rawValue(), "x\n");
    EXPECT_EQ(parseQxml("a: |-\n  ~\n")->at("a")->rawValue(), "~") << "block text is never a null marker";
    EXPECT_FALSE(parseQxml("a: |-\n  ~\n")->at("a")->isNull());
    EXPECT_EQ(parseQxml("- |\n  item\n")->atIndex(0)->rawValue(), "item\n");
}

TEST(QXMLParser, SourcesNameFileAndLine)
{
    const QXMLDocumentPtr doc = parseQxml("a: [x, y]\nb\n  c: |\n    text\n  d: 1\n");
    EXPECT_EQ(doc->source(), "test.qxml");
    EXPECT_EQ(doc->at("a")->atIndex(1)->source(), "test.qxml:1") << "inline list items carry their line";
    EXPECT_EQ(doc->at("b")->at("c")->source(), "test.qxml:3");
    EXPECT_EQ(doc->at("b")->at("d")->source(), "test.qxml:5");
    // Sources are copied with the nodes at every level, so errors raised on a clone still point to
    // the line in the file.
    EXPECT_EQ(doc->at("b")->clone()->at("d")->source(), "test.qxml:5");

    // Without a name the document has no source, yet its nodes still carry ':' and their line
    // number.
    const QXMLDocumentPtr unnamed = QXMLDocument::parseText("a: 1\n", "");
    EXPECT_EQ(unnamed->source(), "");
    EXPECT_EQ(unnamed->at("a")->source(), ":1");

    const QXMLNodePtr node = QXMLNode::create();
    node->setSource("somewhere");
    EXPECT_EQ(node->source(), "somewhere");
    // Setting an empty source counts as having none, so it also clears an earlier one.
    node->setSource("");
    EXPECT_FALSE(node->hasSource());
}

TEST(QXMLParser, StreamAndEmptyInput)
{
    std::istringstream in("a: 1\n");
    EXPECT_EQ(QXMLDocument::parse(in, "stream")->at("a")->source(), "stream:1");

    // The message names no line, because the failure concerns the input as a whole and not a place
    // in it.
    EXPECT_EQ(parseError(""), "QXML error in 'test.qxml': cannot read from input stream");
    std::istringstream empty;
    EXPECT_THROW(QXMLDocument::parse(empty, "empty"), QXMLException);
    std::istringstream broken("a: 1");
    // The stream holds a valid line, so the exception can only come from its error state and not
    // from the text.
    broken.setstate(std::ios::badbit);
    EXPECT_THROW(QXMLDocument::parse(broken, "broken"), QXMLException);

    EXPECT_EQ(parseQxml("\n")->size(), 0u) << "a text with only a line break is an empty document";
}

TEST(QXMLParser, FormatErrorsNameTheLine)
{
    struct Case
    {
        std::string text;
        std::string message;
    };
    // Indentation is checked before comments are skipped, so a badly indented comment is an error
    // too. In the block case '   y' has fewer than the four blanks of the block; it ends the
    // block, is read again as an ordinary line and fails there for its three blanks. A node
    // without a tag appears in the message as an empty pair of quotes.
    const Case cases[] = {
        {"  a: 1\n", "QXML error in 'test.qxml' at line 1: orphaned node detected (indentation error?): 'a'"},
        {"a\n   b\n", "QXML error in 'test.qxml' at line 2: must indent every 2 spaces"},
        {"a\n\tb\n", "QXML error in 'test.qxml' at line 2: indentation with tabs are not allowed"},
        {"a\n  \tb\n", "QXML error in 'test.qxml' at line 2: indentation with tabs are not allowed"},
        {"a\n   // comment\n", "QXML error in 'test.qxml' at line 2: must indent every 2 spaces"},
        {"a\n\t# comment\n", "QXML error in 'test.qxml' at line 2: indentation with tabs are not allowed"},
        {"a\n\n    b\n", "QXML error in 'test.qxml' at line 3: invalid indentation depth, are you indenting correctly?"},
        {"a\n  b: |\n    x\n   y\n", "QXML error in 'test.qxml' at line 4: must indent every 2 spaces"},
        {"// c\n  - x\n", "QXML error in 'test.qxml' at line 2: orphaned node detected (indentation error?): ''"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseError(c.text), c.message) << c.text;
}

TEST(QXMLParser, NestingIsBounded)
{
    std::string text;
    // The loop includes the limit and so writes kMaxDepth + 1 lines, each one level deeper than
    // the one before. The line added after it is number kMaxDepth + 2, the one the error must
    // name.
    for (int depth = 0; depth <= QXMLDocument::kMaxDepth; ++depth)
        text += std::string(static_cast<size_t>(depth) * 2, ' ') + "n\n";
    EXPECT_NO_THROW(parseQxml(text)) << "the limit itself is allowed";

    text += std::string(static_cast<size_t>(QXMLDocument::kMaxDepth + 1) * 2, ' ') + "n\n";
    // The 256 is spelled out in the expected message, so a change of kMaxDepth has to be made here
    // too.
    EXPECT_EQ(parseError(text), "QXML error in 'test.qxml' at line " + std::to_string(QXMLDocument::kMaxDepth + 2) +
                                    ": nesting deeper than 256 levels");

    // 1u << 20 blanks are an even number and pass the two-blank rule, giving a depth of 524288. A
    // jump over missing levels is reported as wrong indentation and not as deep nesting, since 'b'
    // has no parent at the level above.
    const std::string hugeIndent = "a\n" + std::string(1u << 20, ' ') + "b\n";
    EXPECT_EQ(parseError(hugeIndent),
              "QXML error in 'test.qxml' at line 2: invalid indentation depth, are you indenting correctly?");
}

TEST(QXMLParser, FileAccessSeam)
{
    std::vector<std::string> read;
    // The first function turns a name into a path and the second returns the text found at that
    // path. The second keeps a reference to the local 'read', so this access must not stay in
    // place after the test.
    QXMLDocument::setFileAccess({
        [](std::string_view name) { return "/modules/" + std::string(name); },
        [&read](const std::string& path) {
            read.push_back(path);
            if (path.ends_with("missing.qxml"))
                throw stdext::exception("unable to open file");
            return std::string("key: value\n");
        },
    });
    const QXMLDocumentPtr doc = QXMLDocument::parse(std::string("game.qxml"));
    // The reader was called once, with the resolved path. That path, not the name passed in, also
    // becomes the source of the document and its nodes.
    EXPECT_EQ(read, std::vector<std::string>{"/modules/game.qxml"});
    EXPECT_EQ(doc->source(), "/modules/game.qxml");
    EXPECT_EQ(doc->at("key")->source(), "/modules/game.qxml:1");
    // The reader's own exception passes through parse. It is a plain stdext::exception, so a
    // caller that catches only QXMLException would miss a file that cannot be opened.
    EXPECT_THROW(QXMLDocument::parse(std::string("missing.qxml")), stdext::exception);

    // The access belongs to the class and outlives the test, so it is cleared here. Without one,
    // parsing by name throws instead of returning an empty document.
    QXMLDocument::setFileAccess({});
    EXPECT_THROW(QXMLDocument::parse(std::string("game.qxml")), stdext::exception);
}
