// Writing trees as qxml text, and reading that text back to the same values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qxmltesthelpers.h"

namespace {

// Every node made here is unique, so it prints as 'tag: value' and replaces an earlier sibling of
// the same tag when it is added to a parent.
QXMLNodePtr valueNode(const std::string& tag, const std::string& value)
{
    QXMLNodePtr node = QXMLNode::createWithTag(tag, true);
    node->write(value);
    return node;
}

} // namespace

TEST(QXMLEmitter, DocumentForm)
{
    const QXMLDocumentPtr doc = QXMLDocument::create();
    const QXMLNodePtr a = valueNode("a", "1");
    // writeIn adds a child without a tag, which comes out as a '- x' line one level, two blanks,
    // below its parent.
    a->writeIn("x");
    doc->addChild(a);
    EXPECT_EQ(doc->emit(), "a: 1\n  - x\n");
    // An empty document still gives one line feed, not an empty string: the parser reads "\n" as a
    // document without nodes but refuses empty input, so even this save can be loaded.
    EXPECT_EQ(QXMLDocument::create()->emit(), "\n");
}

TEST(QXMLEmitter, LineForms)
{
    // Each child shows one line form. Without a value, the unique flag alone decides the colon:
    // 'Plain' against 'Unique:'. A null node prints its '~' after a colon even when it is not
    // unique, as 'gone' shows.
    const QXMLDocumentPtr doc = QXMLDocument::create();
    doc->addChild(QXMLNode::createWithTag("Plain", false));
    doc->addChild(QXMLNode::createWithTag("Unique", true));
    const QXMLNodePtr nullNode = QXMLNode::createWithTag("gone", false);
    nullNode->setNull(true);
    doc->addChild(nullNode);
    const QXMLNodePtr list = QXMLNode::createWithTag("list", true);
    list->writeIn("one");
    const QXMLNodePtr nullItem = QXMLNode::create();
    nullItem->setNull(true);
    list->addChild(nullItem);
    // A child with neither tag, value nor null flag is still written, as a bare dash, so the items
    // after it keep their index.
    list->addChild(QXMLNode::create());
    doc->addChild(list);
    doc->addChild(valueNode("quoted", "\"stored in quotes\""));

    EXPECT_EQ(doc->emit(), "Plain\n"
                           "Unique:\n"
                           "gone: ~\n"
                           "list:\n"
                           "  - one\n"
                           "  - ~\n"
                           "  -\n"
                           "quoted: stored in quotes\n");
}

TEST(QXMLEmitter, MultiLineValuesAsBlocks)
{
    // The indicator follows from the line feeds at the end of the value: none gives '|-', one
    // gives '|', more give '|+'. "one\n\n" therefore becomes '|+' with the line 'one' and one
    // empty line, which is written as bare indentation. A node's own emit has no line feed after
    // its last line, unlike that of a document.
    const QXMLNodePtr outer = QXMLNode::createWithTag("outer", false);
    outer->addChild(valueNode("two", "one\ntwo"));
    outer->addChild(valueNode("ends", "one\n"));
    outer->addChild(valueNode("keeps", "one\n\n"));
    outer->addChild(valueNode("gap", "a\n\nb"));
    EXPECT_EQ(outer->emit(), "outer\n"
                             "  two: |-\n"
                             "    one\n"
                             "    two\n"
                             "  ends: |\n"
                             "    one\n"
                             "  keeps: |+\n"
                             "    one\n"
                             "    \n"
                             "  gap: |-\n"
                             "    a\n"
                             "    \n"
                             "    b");

    // The text of the document is parsed rather than that of the node, so the blocks are also read
    // back with a sibling following each of the first three.
    const QXMLDocumentPtr doc = QXMLDocument::create();
    doc->addChild(outer);
    const QXMLDocumentPtr back = parseQxml(doc->emit());
    for (const char* tag : {"two", "ends", "keeps", "gap"})
        EXPECT_EQ(back->at("outer")->at(tag)->value(), outer->at(tag)->value()) << tag;
}

// Every awkward value must survive a save and a load, at the top level, nested, and as a list item.
TEST(QXMLEmitter, RoundTripKeepsAwkwardValues)
{
    // Many entries look like syntax when written bare: '~' marks null, '|' opens a block, '[a, b]'
    // is an inline list, and blanks around a value are trimmed on reading. The entry with a zero
    // byte passes its length, 3 + 1 + 4 = 8, because a string built from the bare literal would
    // stop at the zero.
    const std::vector<std::string> values = {
        "plain",
        " leading blank",
        "trailing blank ",
        "\ttab in front",
        "  ",
        "~",
        "~x",
        "|",
        "|-",
        "|+",
        "[a, b]",
        "[]",
        "[open",
        "$var",
        " $var",
        "$",
        "&amp",
        "\"stored quoted\"",
        R"("\"seen quoted\"")",
        R"("\"")",
        "\"",
        "\"half",
        "'single'",
        "colon: inside",
        "# hash",
        "// slashes",
        "- dash",
        "back\\slash",
        "C:\\new\\table",
        "\\\"",
        "\\n not a line feed",
        "it's",
        "tab\tinside",
        "carriage\rreturn",
        "ends in return\r",
        "line\nfeed",
        "ends in feed\n",
        "two feeds\n\n",
        "\n",
        "\n\n\n",
        "\nleading feed",
        "a\n   \nb",
        "a\n\r\nb",
        "$var\nsecond line",
        "\"a\nb\"",
        "[a\nb]",
        "  indented\n  block ",
        "tab\n\tline",
        "unicode \xc3\xa9\xe2\x82\xac",
        std::string("nul\0byte", 8),
    };

    // The same values go to four places, since the way a value must be written can depend on its
    // surroundings: directly in the document, one level down, as an item without a tag, and in
    // front of child lines.
    const QXMLDocumentPtr doc = QXMLDocument::create();
    const QXMLNodePtr nested = QXMLNode::createWithTag("nested", true);
    const QXMLNodePtr list = QXMLNode::createWithTag("list", true);
    const QXMLNodePtr withChild = QXMLNode::createWithTag("withChild", true);
    for (size_t i = 0; i < values.size(); ++i) {
        // The index makes each key different. writeAt creates unique children, so a repeated key
        // would replace the earlier value instead of adding one.
        const std::string key = "k" + std::to_string(i);
        doc->writeAt(key, values[i]);
        nested->writeAt(key, values[i]);
        list->writeIn(values[i]);
        // A value followed by child lines: a block would swallow them.
        const QXMLNodePtr parent = valueNode(key, values[i]);
        parent->writeAt("child", "c");
        withChild->addChild(parent);
    }
    doc->addChild(nested);
    doc->addChild(list);
    doc->addChild(withChild);

    // The capture starts before the text is written and parsed, so a complaint from either step
    // fails the test even if the values come back right.
    LogCapture log;
    const std::string text = doc->emit();
    const QXMLDocumentPtr back = parseQxml(text);
    // Taking front() of the messages is fine here: gtest evaluates the streamed text only when the
    // expectation fails, and then the list has at least one entry.
    EXPECT_TRUE(log.messages().empty()) << "reading the text back logged " << log.messages().front();

    // List items have no key and are compared by position, so a lost or extra item would shift the
    // ones after it. The size is checked first, and a mismatch stops the test.
    ASSERT_EQ(back->at("list")->size(), values.size()) << text;
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string key = "k" + std::to_string(i);
        // What a reader saw before the save must be what it sees after the load.
        const std::string value = doc->at(key)->value();
        // get returns null for a missing child and also for one marked null, so a '~' that came
        // back as the null marker is caught here, with the whole text in the message, before at
        // would throw.
        ASSERT_NE(back->get(key), nullptr) << key << "\n" << text;
        EXPECT_EQ(back->at(key)->value(), value) << "top level, value '" << value << "'";
        EXPECT_EQ(back->at("nested")->at(key)->value(), value) << "nested, value '" << value << "'";
        EXPECT_EQ(back->at("list")->atIndex(static_cast<int>(i))->value(), value) << "list item '" << value << "'";
        const QXMLNodePtr parent = back->at("withChild")->at(key);
        EXPECT_EQ(parent->value(), value) << "with child, value '" << value << "'";
        // One child means that the 'child' line was neither swallowed by a block nor joined by
        // stray lines of the value.
        EXPECT_EQ(parent->size(), 1u) << "with child, value '" << value << "'";
    }
    EXPECT_EQ(back->emit(), text) << "a second save writes the same text";
}

TEST(QXMLEmitter, TypedValuesReadTheSameAfterRoundTrip)
{
    const QXMLDocumentPtr doc = QXMLDocument::create();
    // The values are stored as text and converted only on reading. The fallbacks for int, double
    // and bool differ from the stored values, so a failed lookup cannot pass as a success. 0.25 is
    // exact in binary, which allows a plain equality check.
    doc->writeAt("int", "-12");
    doc->writeAt("double", "0.25");
    doc->writeAt("bool", "true");
    doc->writeAt("size", "10 20");
    doc->writeAt("color", "#ff0000ff");
    const QXMLDocumentPtr back = parseQxml(doc->emit());
    EXPECT_EQ(back->valueAt<int>("int", 0), -12);
    EXPECT_EQ(back->valueAt<double>("double", 0), 0.25);
    EXPECT_TRUE(back->valueAt<bool>("bool", false));
    EXPECT_EQ(back->valueAt<Size>("size", Size()), Size(10, 20));
    EXPECT_EQ(back->valueAt<Color>("color", Color()), Color::red);
}

TEST(QXMLEmitter, ParsedFileWritesBackUnchanged)
{
    // The comment line and the quotes do not come back. The rest does, including the missing colon
    // after 'Window' and the '|' of the script, whose value ends in exactly one line feed.
    const std::string text = "// comments are not kept\n"
                             "Window\n"
                             "  size: 200 100\n"
                             "  text: \"quoted value\"\n"
                             "  items:\n"
                             "    - one\n"
                             "    - two\n"
                             "  script: |\n"
                             "    function f()\n"
                             "      return 1\n"
                             "    end\n";
    EXPECT_EQ(parseQxml(text)->emit(), "Window\n"
                                       "  size: 200 100\n"
                                       "  text: quoted value\n"
                                       "  items:\n"
                                       "    - one\n"
                                       "    - two\n"
                                       "  script: |\n"
                                       "    function f()\n"
                                       "      return 1\n"
                                       "    end\n");
}
