// Widgets from elements: the style each element asks for, attribute names as the handlers get them,
// skipped and native attributes, "*for" and select children, radio groups and text widgets.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "html/htmlbuildfixture.h"
#include "markup/qxmlnode.h"
#include "support/logmark.h"

namespace {

using htmltest::HtmlBuildTest;

// Each test loads a small page and then reads either the widgets under m_parent or the calls the
// script side recorded, one string per call with its parts joined by "|". The two helpers shorten
// those reads. Recorded calls pile up until clearCalls, so a test that loads or edits twice clears
// them in between.
class HtmlWidgetsTest : public HtmlBuildTest
{
protected:
    // The style name of the first widget the markup builds.
    std::string styleOf(const std::string& markup)
    {
        loadText("<html>" + markup + "</html>");
        // Reads the last child of the parent, so the answer is about this markup only when it
        // builds exactly one top widget, as each row of the table below does.
        const UIWidgetPtr widget = m_parent->getLastChild();
        return widget ? widget->getStyleName() : std::string("<none>");
    }

    // The "name|value|inherited" parts of the attribute calls of the widget with the id.
    std::vector<std::string> attributesOf(const std::string& id)
    {
        std::vector<std::string> result;
        for (const std::string& call : callsOf("__applyOrBindHtmlAttribute|" + id)) {
            // Cuts the handler name, the id and the bar after each, so
            // "__applyOrBindHtmlAttribute|d|*color|c|true|m|<div" becomes "*color|c|true|m|<div".
            std::string rest = call.substr(std::string("__applyOrBindHtmlAttribute|").size() + id.size() + 1);
            // The nested finds run from the inside out to the third bar, which ends the inherited
            // flag; the module and markup after it are dropped. A value with a bar of its own
            // would end the cut too early, so the test pages use none.
            const size_t third = rest.find('|', rest.find('|', rest.find('|') + 1) + 1);
            result.push_back(rest.substr(0, third));
        }
        // Sorting frees the expected lists from the order in which attributes are handled. They
        // must be written in byte order, where "*" comes before the letters.
        std::sort(result.begin(), result.end());
        return result;
    }
};

} // namespace

TEST_F(HtmlWidgetsTest, ElementsAskForTheirStyleNames)
{
    // The type is matched by case: 'CHECKBOX' is not 'checkbox' and falls back to the text field,
    // as an input with no type does.
    const struct
    {
        const char* markup;
        const char* style;
    } cases[] = {
        {"<input type='checkbox'>", "QtCheckBox"},
        {"<input type='radio'>", "QtCheckBox"},
        {"<input type='CHECKBOX'>", "TextEdit"},
        {"<input>", "TextEdit"},
        {"<textarea></textarea>", "MultilineTextEdit"},
        {"<hr>", "HorizontalSeparator"},
        {"<select></select>", "QtComboBox"},
        {"<panel></panel>", "Panel"},
        {"<div></div>", "UIHTML"},
        {"plain words", "UIHTML"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(styleOf(c.markup), c.style) << c.markup;
}

TEST_F(HtmlWidgetsTest, AttributeNamesAreTranslatedForTheHandler)
{
    // A leading "*" survives the translation. "value" becomes "text" except for the styles
    // CheckBox and ComboBox, while QtCheckBox is not excepted. Only the img tag turns its picture
    // attributes into image- keys, and "title" shows that it leaves others alone.
    const struct
    {
        const char* style;
        const char* tag;
        const char* name;
        const char* handled;
    } cases[] = {
        {"UIHTML", "div", "*style", "*mergeStyle"},   {"UIHTML", "div", "*if", "*condition-if"},
        {"UIHTML", "div", "value", "text"},           {"UIHTML", "div", "*value", "*text"},
        {"CheckBox", "input", "value", "value"},      {"ComboBox", "select", "*value", "*value"},
        {"QtCheckBox", "input", "value", "text"},     {"UIHTML", "div", "width", "width"},
        {"UIHTML", "img", "width", "image-width"},    {"UIHTML", "img", "src", "image-source"},
        {"UIHTML", "img", "*src", "*image-source"},   {"UIHTML", "img", "color", "image-color"},
        {"UIHTML", "img", "offset-x", "image-offset-x"}, {"UIHTML", "img", "offset-y", "image-offset-y"},
        {"UIHTML", "img", "offset", "image-offset"},  {"UIHTML", "img", "height", "image-height"},
        {"UIHTML", "img", "size", "image-size"},      {"UIHTML", "img", "rect", "image-rect"},
        {"UIHTML", "img", "clip", "image-clip"},      {"UIHTML", "img", "fixed-ratio", "image-fixed-ratio"},
        {"UIHTML", "img", "repeated", "image-repeated"}, {"UIHTML", "img", "smooth", "image-smooth"},
        {"UIHTML", "img", "border-top", "image-border-top"}, {"UIHTML", "img", "border-right", "image-border-right"},
        {"UIHTML", "img", "border-bottom", "image-border-bottom"}, {"UIHTML", "img", "border-left", "image-border-left"},
        {"UIHTML", "img", "border", "image-border"},  {"UIHTML", "img", "auto-resize", "image-auto-resize"},
        {"UIHTML", "img", "individual-animation", "image-individual-animation"},
        {"UIHTML", "img", "title", "title"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlManager::translateAttributeName(c.style, c.tag, c.name), c.handled)
            << c.style << " " << c.tag << " " << c.name;
}

TEST_F(HtmlWidgetsTest, SkippedNamesNeverReachTheHandlerAndInheritedOnesSaySo)
{
    // 'on' is skipped like 'onclick' while 'o' gets through, which pins the skipped prefix to both
    // letters.
    loadText("<html><div id='d' onclick='f()' on='x' anchor='a' style='width: 1px' class='Boxed' layout='type: verticalBox'"
             " *for-finished='y' color='red' *color='c' background='b' o='1'></div>"
             "<img id='i' color='red'></html>");
    EXPECT_EQ(attributesOf("d"),
              (std::vector<std::string>{"*color|c|true", "background|b|false", "color|red|true", "o|1|false"}));
    // The same attribute is inherited on the div but not here: on an img it has become
    // image-color, a key for the picture and not for text.
    EXPECT_EQ(attributesOf("i"), (std::vector<std::string>{"image-color|red|false"}));
}

TEST_F(HtmlWidgetsTest, ClassStylesAndLayoutAreMergedNatively)
{
    // An unknown class name beside a known one must not stop the known one from being merged.
    loadText("<html><div id='d' class='Boxed Unknown' layout='type: verticalBox; fit-children: true'></div></html>");
    const UIWidgetPtr widget = m_parent->getChildById("d");
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->getStyle()->valueAt("width"), "40");
    // The layout attribute arrives as a node with one child per declaration, not as a single
    // string.
    const QXMLNodePtr layout = widget->getStyle()->get("layout");
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->valueAt("type"), "verticalBox");
    EXPECT_EQ(layout->valueAt("fit-children"), "true");
}

TEST_F(HtmlWidgetsTest, ForElementsAndSelectChildrenGoToTheParentsHandlers)
{
    loadText("<html><div id='list'><p id='first'></p><li *for='item in items' *for-finished='done()' k='v'>x</li>"
             "</div><select id='s'><option value='1'>One</option>x<option>Two</option></select></html>");
    // The markup handed over has lost both *for attributes and keeps the plain one; the finishing
    // expression travels as the last part.
    EXPECT_EQ(callsOf("__childFor"),
              (std::vector<std::string>{"__childFor|list|m|item in items|<li k=\"v\">x</li>|1|done()"}));
    // Bare text between the options becomes an option too, with an empty value, like an option
    // without a value attribute.
    EXPECT_EQ(callsOf("addOptionFromHtml"),
              (std::vector<std::string>{"addOptionFromHtml|s|One|1", "addOptionFromHtml|s|x|",
                                        "addOptionFromHtml|s|Two|"}));
    EXPECT_EQ(m_parent->getChildById("s")->getChildCount(), 0);
    EXPECT_EQ(childIds(m_parent->getChildById("list")), (std::vector<std::string>{"first"}));
    // Directly under a widget not built from HTML the element is an ordinary one.
    clearCalls();
    loadText("<html><p id='plain' *for='x in y'></p></html>");
    // The parent here is the test's own widget, so no handler is called and the element is built;
    // its *for does not reach the attribute handler either.
    EXPECT_TRUE(callsOf("__childFor").empty());
    EXPECT_TRUE(m_parent->getChildById("plain"));
    EXPECT_TRUE(attributesOf("plain").empty());
}

TEST_F(HtmlWidgetsTest, RadioInputsShareOneGroupPerName)
{
    loadText("<html><input type='radio' name='a' id='r1'><input type='radio' name='a' id='r2'>"
             "<input type='radio' name='b' id='r3'><input type='radio' id='r4'></html>");
    // Three named radios make two groups, since r1 and r2 share "a". The unnamed r4 neither
    // creates a group nor joins one.
    EXPECT_EQ(eval<int>("groups"), 2);
    EXPECT_EQ(callsOf("addWidget"),
              (std::vector<std::string>{"addWidget|group1|r1", "addWidget|group1|r2", "addWidget|group2|r3"}));
}

TEST_F(HtmlWidgetsTest, AGroupCreateGivingNoWidgetStoresNothing)
{
    run("UIRadioGroup.create = function() groups = groups + 1 end");
    const uint32_t id = loadText("<html><input type='radio' name='a'><input type='radio' name='a'></html>");
    // Two creates for one name: nothing was stored after the first, so the second radio asks
    // again.
    EXPECT_EQ(eval<int>("groups"), 2);
    EXPECT_TRUE(callsOf("addWidget").empty());
    EXPECT_TRUE(g_html.getDocument(id)->radioGroups.empty());
    g_html.destroy(id);
}

TEST_F(HtmlWidgetsTest, AGroupCreateGivingAnotherKindEndsTheBuildWithTheCastError)
{
    run("UIRadioGroup.create = function() return 'text' end");
    writeModule("m", "page.html", "<html><p id='before'></p><input type='radio' name='a' id='r'><p id='after'></p></html>");
    // The page is loaded from Lua so that pcall can turn the error into text the test can search.
    run(R"(
        local ok, message = pcall(g_html.load, 'm', 'page.html', parent)
        result = tostring(ok) .. ' ' .. tostring(message)
    )");
    const std::string result = eval<std::string>("result");
    EXPECT_NE(result.find("attempt to cast a 'string' lua value to"), std::string::npos) << result;
    EXPECT_TRUE(m_parent->getChildById("before"));
    // The widget after the radio exists although its creation callback never ran, so the error
    // struck after the widgets were built but before the callbacks reached it.
    EXPECT_TRUE(m_parent->getChildById("after"));
    EXPECT_TRUE(callsOf("onCreateByHTML|after").empty());
}

TEST_F(HtmlWidgetsTest, TextWidgetsArePhantomUnfocusableAndTopLeft)
{
    loadText("<html><p id='p'>some words</p></html>");
    const UIWidgetPtr text = m_parent->getChildById("p")->getFirstChild();
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->isPhantom());
    EXPECT_FALSE(text->isFocusable());
    EXPECT_EQ(text->getTextAlign(), Fw::AlignTopLeft);
    EXPECT_EQ(text->getText(), "some words");
}

TEST_F(HtmlWidgetsTest, InheritTextShowsTheElementTextAndRaisesTheExpressionOnce)
{
    const uint32_t id = loadText("<html><div id='d'>{{name}}<span id='s'></span></div><div id='e'>plain</div></html>");
    for (const char* widgetId : {"d", "e"}) {
        const UIWidgetPtr widget = m_parent->getChildById(widgetId);
        ASSERT_TRUE(widget);
        // Drops the calls made by the load, so the counts below cover the style merge alone.
        clearCalls();
        // Must be read before the merge, which removes the child widgets. For "d" it is
        // "{{name}}", as the empty span adds nothing.
        const std::string text = nodeOf(widget)->textContent();
        const QXMLNodePtr style = QXMLNode::create();
        // mergeStyle takes a node whose children are the keys, so the key hangs under an untagged
        // root.
        const QXMLNodePtr key = QXMLNode::createWithTag("inherit-text");
        key->write("true");
        style->addChild(key);
        widget->mergeStyle(style);
        EXPECT_EQ(widget->getText(), text);
        EXPECT_EQ(widget->getChildCount(), 0);
        const auto raised = callsOf("__applyOrBindHtmlAttribute|" + std::string(widgetId));
        // Only text holding an expression is raised for binding; the plain text of "e" is just
        // set.
        EXPECT_EQ(raised.size(), widgetId == std::string("d") ? 1u : 0u);
        if (!raised.empty()) {
            EXPECT_TRUE(raised[0].starts_with("__applyOrBindHtmlAttribute|d|*text|" + text + "|false|m|<div")) << raised[0];
        }
    }
    g_html.destroy(id);
}
