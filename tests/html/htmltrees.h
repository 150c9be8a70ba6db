// Fixtures of the HTML tests: a small tree writer that produces HTML text, a compact dump of parsed
// trees for case tables, and the checker of the tree's links and indexes run after parses and edits.
#pragma once

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "html/htmlnode.h"
#include "html/htmlparser.h"

namespace htmltest {

// A node as the writer knows it: an element, a text run or a comment.
struct WNode
{
    HtmlNodeType type = HtmlNodeType::Element;
    std::string tag;
    // Kept in the order given, which is the order writeNode uses; dumpWritten sorts them by name
    // instead.
    std::vector<std::pair<std::string, std::string>> attributes;
    // Read for text runs and comments alone. An element's text has to be a text child, as neither
    // writeNode nor dumpWritten looks at this field on an element.
    std::string text;
    std::vector<WNode> children;
};

inline WNode el(std::string tag, std::vector<std::pair<std::string, std::string>> attributes = {},
                std::vector<WNode> children = {})
{
    return {HtmlNodeType::Element, std::move(tag), std::move(attributes), {}, std::move(children)};
}

inline WNode txt(std::string text)
{
    return {HtmlNodeType::Text, {}, {}, std::move(text), {}};
}

inline WNode comment(std::string text)
{
    return {HtmlNodeType::Comment, {}, {}, std::move(text), {}};
}

// Appends the node and everything below it to out. Nothing is escaped, so texts and values must
// hold no quotes or markup if the parse is to give the same tree back.
inline void writeNode(const WNode& node, std::string& out)
{
    switch (node.type) {
    case HtmlNodeType::Text:
        out += node.text;
        return;
    case HtmlNodeType::Comment:
        out += "<!--" + node.text + "-->";
        return;
    default:
        break;
    }
    out += "<" + node.tag;
    for (const auto& [name, value] : node.attributes) {
        out += " " + name;
        // An empty value leaves the bare name, the usual form of a flag such as disabled.
        if (!value.empty())
            out += "=\"" + value + "\"";
    }
    // A childless element gets a closing slash and no end tag. A round trip therefore relies on
    // the parser ending the element there, even for tags such as div, where standard HTML parsing
    // ignores the slash.
    if (node.children.empty()) {
        out += " />";
        return;
    }
    out += ">";
    for (const WNode& child : node.children)
        writeNode(child, out);
    out += "</" + node.tag + ">";
}

// The nodes as HTML text, one after another (a document's top level).
inline std::string writeHtml(const std::vector<WNode>& nodes)
{
    std::string out;
    for (const WNode& node : nodes)
        writeNode(node, out);
    return out;
}

// Trees within the writer's rules: lower-case tags outside the implied-end, raw-text and
// text-container sets, quote-free attribute values, text without references, markup, templates or
// blank-only runs, and never two text runs side by side.
class RandomTrees
{
public:
    // One seed gives the same sequence of documents in each run with the same standard library;
    // the results of uniform_int_distribution may differ between libraries. A second call of
    // document goes on from where the first left the generator.
    explicit RandomTrees(unsigned seed) : m_random(seed) {}

    // Builds exactly budget nodes, counting those at every depth; a budget of 0 or less gives an
    // empty document.
    std::vector<WNode> document(int budget)
    {
        std::vector<WNode> nodes;
        m_budget = budget;
        while (m_budget > 0)
            appendNode(nodes, 0);
        return nodes;
    }

private:
    // The count must be at least 1: with 0 the upper bound would wrap round to the largest size_t.
    size_t pick(size_t count) { return std::uniform_int_distribution<size_t>(0, count - 1)(m_random); }

    std::string word()
    {
        // No word holds a blank, a quote or an angle bracket, so each can stand in a text, a
        // comment, an attribute value or a class list. One has letters outside ASCII, written as
        // UTF-8 bytes.
        static const std::vector<std::string> words{"alpha", "beta", "x", "y-z", "\xC3\xA9t\xC3\xA9", "42", "a_b"};
        return words[pick(words.size())];
    }

    void appendNode(std::vector<WNode>& nodes, int depth)
    {
        // Each call pays for its one node before anything else, which is what ends the loops here
        // and in document.
        --m_budget;
        const size_t kind = pick(6);
        const bool afterText = !nodes.empty() && nodes.back().type == HtmlNodeType::Text;
        // Two text runs side by side would be parsed back as one, so a text drawn right after
        // another falls through and becomes an element. Otherwise 0 gives a text, 1 a comment and
        // 2 to 5 an element.
        if (kind == 0 && !afterText) {
            nodes.push_back(txt(pick(2) ? word() + " " + word() : " " + word() + "!"));
            return;
        }
        if (kind == 1) {
            nodes.push_back(comment(" " + word() + " "));
            return;
        }
        static const std::vector<std::string> tags{"div", "span", "section", "a", "b", "em", "ul", "nav",
                                                   "custom-tag", "x:y", "h1"};
        static const std::vector<std::string> names{"id", "class", "title", "data-v", "*for", "(click)", "disabled"};
        WNode node = el(tags[pick(tags.size())]);
        std::unordered_set<std::string> used;
        for (size_t n = pick(4); n > 0; --n) {
            const std::string& name = names[pick(names.size())];
            // A name drawn again is skipped, not replaced, so the element can have fewer
            // attributes than the number drawn.
            if (!used.insert(name).second)
                continue;
            // Stays empty for disabled, which is then written as a bare name. A class gets two
            // words, and these can be the same one.
            std::string value;
            if (name == "class")
                value = word() + " " + word();
            else if (name != "disabled")
                value = word();
            node.attributes.emplace_back(name, value);
        }
        // Elements at depth 6 get no children, so nesting stops at seven levels, 0 to 6, however
        // much budget is left.
        if (depth < 6) {
            for (size_t n = pick(4); n > 0 && m_budget > 0; --n)
                appendNode(node.children, depth + 1);
        }
        nodes.push_back(std::move(node));
    }

    std::mt19937 m_random;
    // Shared by the whole recursion, so a deep first branch leaves fewer nodes for its later
    // siblings.
    int m_budget = 0;
};

// Compact dump for case tables: tag{sorted attributes}.classes'own text'(children), "text",
// {{expression}}, <!--comment-->, <!declaration>; the root dumps its children only.
inline std::string dump(const HtmlNode& node);

// Works in turn with dump, which calls it for the children of an element; this is why dump is
// declared ahead of it.
inline std::string dumpChildren(const HtmlNode& node)
{
    std::string out;
    for (size_t i = 0; i < node.children.size(); ++i) {
        if (i > 0)
            out += ",";
        out += dump(*node.children[i]);
    }
    return out;
}

inline std::string dump(const HtmlNode& node)
{
    switch (node.type) {
    case HtmlNodeType::Text:
        return node.isExpression ? "{{" + node.text + "}}" : "\"" + node.text + "\"";
    case HtmlNodeType::Comment:
        return "<!--" + node.text + "-->";
    case HtmlNodeType::Declaration:
        return "<!" + node.text + ">";
    default:
        break;
    }
    std::string out = node.tag;
    if (!node.attributes.empty()) {
        // Sorting by name makes the dump independent of the order the node holds its attributes
        // in. dumpWritten does the same, so the two texts can be compared.
        const std::map<std::string, std::string> sorted(node.attributes.begin(), node.attributes.end());
        out += "{";
        bool first = true;
        for (const auto& [name, value] : sorted) {
            out += (first ? "" : ",") + name + "=" + value;
            first = false;
        }
        out += "}";
    }
    for (const std::string& name : node.classes)
        out += "." + name;
    // dumpWritten has no counterpart to this part, so an element that keeps text of its own never
    // matches its written form. RandomTrees avoids the tags that would do so.
    if (!node.text.empty())
        out += "'" + node.text + "'";
    return out + "(" + dumpChildren(node) + ")";
}

// The root must not be null. Its own tag and attributes do not show in the result.
inline std::string dumpDocument(const HtmlNodePtr& root)
{
    return dumpChildren(*root);
}

// Every link and index rule of a tree; an empty text when all hold, else what broke first.
inline std::string checkTree(const HtmlNodePtr& top)
{
    // The top counts as seen from the start, so a child list that leads back to it is reported as
    // well. The top must not be null.
    std::unordered_set<const HtmlNode*> seen{top.get()};
    std::vector<const HtmlNode*> pending{top.get()};
    while (!pending.empty()) {
        const HtmlNode* node = pending.back();
        pending.pop_back();
        // Only the top may hold index entries; one left on a lower node, for instance after a
        // subtree was moved in, is an error.
        if (node != top.get() && (!node->idIndex.empty() || !node->classIndex.empty() || !node->tagIndex.empty()))
            return "index entries below the top on " + dump(*node);
        for (size_t i = 0; i < node->children.size(); ++i) {
            const HtmlNode* child = node->children[i].get();
            // Only a node not met before reaches the stack, so a node listed under two parents, or
            // twice under one, is caught at its second place.
            if (!seen.insert(child).second)
                return "a node occurs twice: " + dump(*child);
            // An expired parent link locks to null and so fails here too.
            if (child->parent.lock().get() != node)
                return "parent link of child " + std::to_string(i) + " of " + node->tag;
            // The first child must have no previous sibling and the last no next one; null stands
            // for both ends.
            const HtmlNode* prev = i > 0 ? node->children[i - 1].get() : nullptr;
            const HtmlNode* next = i + 1 < node->children.size() ? node->children[i + 1].get() : nullptr;
            if (child->prevSibling.lock().get() != prev)
                return "prevSibling of child " + std::to_string(i) + " of " + node->tag;
            if (child->nextSibling.lock().get() != next)
                return "nextSibling of child " + std::to_string(i) + " of " + node->tag;
            pending.push_back(child);
        }
    }
    // Generic, so that one lambda serves both the class and the tag index. An entry whose node is
    // gone is passed over: expired references may stay in an index.
    const auto onlyElements = [](const auto& index) {
        for (const auto& [key, list] : index) {
            for (const HtmlNodeWeakPtr& ref : list) {
                const HtmlNodePtr node = ref.lock();
                if (node && !node->isElement())
                    return false;
            }
        }
        return true;
    };
    if (!onlyElements(top->classIndex) || !onlyElements(top->tagIndex))
        return "a node that is no element is indexed";
    // The id index holds one reference for each id instead of a list, so it needs a loop of its
    // own.
    for (const auto& [id, ref] : top->idIndex) {
        const HtmlNodePtr node = ref.lock();
        if (node && !node->isElement())
            return "a node that is no element is indexed by id " + id;
    }
    return {};
}

// The parsed form of a writer tree, for comparing with a parse.
inline std::string dumpWritten(const WNode& node)
{
    // Has to keep to the format of dump to the letter, or equal trees would compare as different.
    switch (node.type) {
    case HtmlNodeType::Text:
        return "\"" + node.text + "\"";
    case HtmlNodeType::Comment:
        return "<!--" + node.text + "-->";
    default:
        break;
    }
    std::string out = node.tag;
    if (!node.attributes.empty()) {
        const std::map<std::string, std::string> sorted(node.attributes.begin(), node.attributes.end());
        out += "{";
        bool first = true;
        for (const auto& [name, value] : sorted) {
            out += (first ? "" : ",") + name + "=" + value;
            first = false;
        }
        out += "}";
    }
    // The classes come from the attribute's raw value in written order, and the attribute itself
    // is also listed among the sorted ones above.
    for (const auto& [name, value] : node.attributes) {
        if (name != "class")
            continue;
        size_t i = 0;
        while (i < value.size()) {
            // With no blank left, find gives npos and min turns it into the end of the value. For
            // "a  b" the ends are 1, 2 and 4: the second piece is empty and skipped, leaving .a
            // and .b.
            const size_t end = std::min(value.find(' ', i), value.size());
            if (end > i)
                out += "." + value.substr(i, end - i);
            i = end + 1;
        }
    }
    out += "(";
    for (size_t i = 0; i < node.children.size(); ++i)
        out += (i > 0 ? "," : "") + dumpWritten(node.children[i]);
    return out + ")";
}

// The counterpart of dumpDocument: top-level nodes joined by commas, with no root around them.
inline std::string dumpWritten(const std::vector<WNode>& nodes)
{
    std::string out;
    for (size_t i = 0; i < nodes.size(); ++i)
        out += (i > 0 ? "," : "") + dumpWritten(nodes[i]);
    return out;
}

} // namespace htmltest
