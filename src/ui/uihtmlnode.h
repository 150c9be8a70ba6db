// What the widget layer needs of the HTML element a widget was built from. The HTML layer's node
// implements it; the widget layer cannot see that layer, which is built on top of it.
//
// Thread ownership: logic thread only, like the widgets and the node trees.
#pragma once

#include <cstdint>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class UIHtmlNode
{
public:
    virtual ~UIHtmlNode() = default;

    // The node kind as the HTML layer numbers it: element 0, text 1, comment 2, declaration 3.
    virtual int32_t getHtmlNodeType() const = 0;
    // The property's inline value, else the first style state that holds it; empty when none does.
    virtual std::string getStyle(const std::string& property) const = 0;
    virtual std::string getAttr(std::string_view name) const = 0;
    // Records a value the widget itself was given (no source, not important) under the style state.
    virtual void writeStyle(const std::string& state, const std::string& property, const std::string& value) = 0;
    // The element of the same tree carrying the id attribute; null when there is none.
    virtual std::shared_ptr<UIHtmlNode> findHtmlElementById(const std::string& id) = 0;

    // The tree edits that keep the nodes in the order of their widgets; nodes of another kind are
    // ignored. Moves or links the child just before `before`; appends when `before` is null or is
    // not a child.
    virtual void placeHtmlChild(const std::shared_ptr<UIHtmlNode>& /*child*/,
                                const std::shared_ptr<UIHtmlNode>& /*before*/)
    {
    }
    // A node that is not a child is left alone.
    virtual void removeHtmlChild(const std::shared_ptr<UIHtmlNode>& /*child*/) {}
    // Out of the parent's children and the root's indexes, with the parent's cached positions reset.
    virtual void detachHtml() {}

    // What the "inherit-text" style key reads.
    virtual bool startsWithExpression() const { return false; }
    virtual std::string getTextContent() const { return {}; }
    virtual std::string getOuterHTML() const { return {}; }
};

using UIHtmlNodePtr = std::shared_ptr<UIHtmlNode>;
