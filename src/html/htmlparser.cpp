// The single forward pass of the HTML reader with its stack of open elements.
#include "html/htmlparser.h"

#include <algorithm>

#include <absl/container/flat_hash_map.h>

#include "html/htmlnames.h"

namespace {

constexpr size_t kMaxImpliedEnds = 32;

class TreeBuilder
{
public:
    TreeBuilder(std::string_view text, size_t nodeLimit)
        : m_text(text), m_closeBracket(text, '>'), m_nodeLimit(nodeLimit)
    {
        m_root = HtmlNode::create(HtmlNodeType::Element, "root");
        m_open.push_back(m_root.get());
    }

    HtmlParseResult run()
    {
        while (!m_cut && m_pos < m_text.size()) {
            if (m_text[m_pos] != '<')
                readTextRun();
            else if (startsWith("<!--"))
                readComment();
            else if (m_text.size() - m_pos >= 3 && startsWith("<!"))
                readDeclaration();
            else if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '/')
                readEndTag();
            else
                readStartTag();
        }
        hoistDeferred();
        return {.root = m_root, .nodes = m_nodes, .cut = m_cut};
    }

private:
    // A new node of the document, or null once it holds its limit: the read then ends where it is.
    HtmlNodePtr newNode(HtmlNodeType type, std::string tag = {})
    {
        if (m_nodes >= m_nodeLimit) {
            m_cut = true;
            return nullptr;
        }
        ++m_nodes;
        return HtmlNode::create(type, std::move(tag));
    }

    bool startsWith(std::string_view prefix) const { return m_text.substr(m_pos).starts_with(prefix); }
    HtmlNode& current() const { return *m_open.back(); }

    void skipSpace()
    {
        while (m_pos < m_text.size() && html::isHtmlSpace(m_text[m_pos]))
            ++m_pos;
    }

    template<typename Pred>
    std::string_view readRun(Pred pred)
    {
        const size_t start = m_pos;
        while (m_pos < m_text.size() && pred(m_text[m_pos]))
            ++m_pos;
        return m_text.substr(start, m_pos - start);
    }

    // Moves past the next ">" or to the end.
    void skipPastCloseBracket()
    {
        const size_t end = m_closeBracket.next(m_pos);
        m_pos = end == std::string_view::npos ? m_text.size() : end + 1;
    }

    void readComment()
    {
        const size_t end = m_text.find("-->", m_pos + 4);
        const size_t bodyEnd = end == std::string_view::npos ? m_text.size() : end;
        HtmlNodePtr node = newNode(HtmlNodeType::Comment);
        if (!node)
            return;
        node->text = m_text.substr(m_pos + 4, bodyEnd - m_pos - 4);
        m_pos = end == std::string_view::npos ? m_text.size() : end + 3;
        appendToCurrent(node);
    }

    void readDeclaration()
    {
        const size_t end = m_closeBracket.next(m_pos + 2);
        const size_t bodyEnd = end == std::string_view::npos ? m_text.size() : end;
        HtmlNodePtr node = newNode(HtmlNodeType::Declaration);
        if (!node)
            return;
        node->text = m_text.substr(m_pos + 2, bodyEnd - m_pos - 2);
        m_pos = end == std::string_view::npos ? m_text.size() : end + 1;
        appendToCurrent(node);
    }

    void readEndTag()
    {
        m_pos += 2;
        const std::string name = htmlLowered(readRun(html::isTagNameChar));
        skipPastCloseBracket();
        // A stray end tag (a typo, one close too many) is dropped: popping down to the root for it
        // would hang the rest of the page under the root, outside "html", where nothing builds. The
        // count answers at once, so a run of stray tags over a deep stack costs no walk of it.
        if (const auto open = m_openTags.find(name); open == m_openTags.end() || open->second == 0)
            return;
        while (m_open.size() > 1) {
            const bool matches = current().tag == name;
            popOpen();
            if (matches)
                break;
        }
    }

    void pushOpen(HtmlNode* element)
    {
        m_open.push_back(element);
        ++m_openTags[element->tag];
    }

    void popOpen()
    {
        --m_openTags[m_open.back()->tag];
        m_open.pop_back();
    }

    void readStartTag()
    {
        ++m_pos;
        const std::string name = htmlLowered(readRun(html::isTagNameChar));
        HtmlNodePtr node = newNode(HtmlNodeType::Element, name);
        if (!node)
            return;
        for (size_t n = 0; n < kMaxImpliedEnds && m_open.size() > 1 && current().isElement() &&
                           html::impliesEndOf(current().tag, name);
             ++n)
            popOpen();

        const bool selfClosing = readAttributes(*node);
        if (selfClosing) {
            m_pos = std::min(m_pos + 2, m_text.size());
        } else if (m_pos < m_text.size() && m_text[m_pos] == '>') {
            ++m_pos;
        }

        if (selfClosing || html::isVoidElement(name)) {
            // A sheet linked at the top or in the head goes where the build looks for sheets, with
            // the style elements, in document order among them.
            if (name == "link" && (m_open.size() == 1 || (current().tag == "head" && linksStyleSheet(*node))))
                m_deferred.push_back(std::move(node));
            else
                appendToCurrent(node);
        } else if (name == "script" || name == "style") {
            readRawText(*node);
            // The top-level ones too: the sheets then stand in the order they were written, wherever
            // that was, and a later one wins over an earlier one as written.
            m_deferred.push_back(std::move(node));
        } else {
            appendToCurrent(node);
            pushOpen(node.get());
        }
    }

    // Only a link of rel "stylesheet" is read as a sheet from the head: the head's other links
    // (icons, preloads) name files that are no style sheets.
    static bool linksStyleSheet(const HtmlNode& link)
    {
        const std::string rel = htmlLowered(link.getAttr("rel"));
        size_t i = 0;
        while (i < rel.size()) {
            while (i < rel.size() && html::isHtmlSpace(rel[i]))
                ++i;
            const size_t start = i;
            while (i < rel.size() && !html::isHtmlSpace(rel[i]))
                ++i;
            if (std::string_view(rel).substr(start, i - start) == "stylesheet")
                return true;
        }
        return false;
    }

    // True when the tag ended in "/>"; the position is then on the "/".
    bool readAttributes(HtmlNode& node)
    {
        for (;;) {
            skipSpace();
            if (m_pos >= m_text.size() || m_text[m_pos] == '>')
                return false;
            if (m_text[m_pos] == '/' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '>')
                return true;
            const std::string name = htmlLowered(readRun(html::isAttributeNameChar));
            if (name.empty()) {
                ++m_pos;
                continue;
            }
            skipSpace();
            std::string_view raw;
            if (m_pos < m_text.size() && m_text[m_pos] == '=') {
                ++m_pos;
                skipSpace();
                raw = readAttributeValue();
            }
            std::string value = HtmlParser::decodeEntities(raw);
            if (name == "class") {
                size_t i = 0;
                while (i < value.size()) {
                    while (i < value.size() && html::isHtmlSpace(value[i]))
                        ++i;
                    const size_t start = i;
                    while (i < value.size() && !html::isHtmlSpace(value[i]))
                        ++i;
                    if (i > start)
                        node.classes.emplace_back(value.substr(start, i - start));
                }
            }
            node.attributes[name] = std::move(value);
        }
    }

    std::string_view readAttributeValue()
    {
        if (m_pos >= m_text.size())
            return {};
        const char quote = m_text[m_pos];
        if (quote == '"' || quote == '\'') {
            const size_t start = m_pos + 1;
            const size_t end = m_text.find(quote, start);
            if (end == std::string_view::npos) {
                m_pos = m_text.size();
                return m_text.substr(start);
            }
            m_pos = end + 1;
            return m_text.substr(start, end - start);
        }
        return readRun([](char c) { return !html::isHtmlSpace(c) && c != '>' && c != '/'; });
    }

    void readRawText(HtmlNode& node)
    {
        const std::string endTag = "</" + node.tag + ">";
        const size_t end = m_text.find(endTag, m_pos);
        if (end == std::string_view::npos) {
            node.text = m_text.substr(m_pos);
            m_pos = m_text.size();
            return;
        }
        node.text = m_text.substr(m_pos, end - m_pos);
        m_pos = end + endTag.size();
    }

    void readTextRun()
    {
        const size_t end = std::min(m_text.find('<', m_pos), m_text.size());
        const std::string decoded = HtmlParser::decodeEntities(m_text.substr(m_pos, end - m_pos));
        m_pos = end;
        if (current().isElement() && html::isTextContainer(current().tag)) {
            current().text += decoded;
            return;
        }
        // Templates are split after decoding, so braces written as references open one too.
        const std::string_view run = decoded;
        size_t i = 0;
        for (;;) {
            const size_t open = run.find("{{", i);
            if (open == std::string_view::npos) {
                addText(run.substr(i));
                return;
            }
            addText(run.substr(i, open - i));
            const size_t close = run.find("}}", open + 2);
            if (close == std::string_view::npos) {
                addText(run.substr(open));
                return;
            }
            std::string_view expression = run.substr(open + 2, close - open - 2);
            while (!expression.empty() && static_cast<unsigned char>(expression.front()) <= 0x20)
                expression.remove_prefix(1);
            while (!expression.empty() && static_cast<unsigned char>(expression.back()) <= 0x20)
                expression.remove_suffix(1);
            if (!expression.empty()) {
                HtmlNodePtr node = newNode(HtmlNodeType::Text);
                if (!node)
                    return;
                node->text = expression;
                node->isExpression = true;
                appendToCurrent(node);
            }
            i = close + 2;
        }
    }

    void addText(std::string_view literal)
    {
        if (literal.empty())
            return;
        // Adjacent plain text merges into one node: white space joins a text before it and is
        // dropped elsewhere, and only text that merges into nothing takes a node of the document.
        HtmlNode& parent = current();
        if (!parent.children.empty() && parent.children.back()->isPlainText()) {
            parent.children.back()->text += literal;
            return;
        }
        if (std::all_of(literal.begin(), literal.end(), html::isHtmlSpace))
            return;
        HtmlNodePtr node = newNode(HtmlNodeType::Text);
        if (!node)
            return;
        node->text = literal;
        appendToCurrent(node);
    }

    void appendToCurrent(const HtmlNodePtr& node)
    {
        HtmlNode& parent = current();
        if (!parent.children.empty()) {
            const HtmlNodePtr& last = parent.children.back();
            if (node->isPlainText() && last->isPlainText()) {
                last->text += node->text;
                return;
            }
            last->nextSibling = node;
            node->prevSibling = last;
        }
        node->parent = parent.weak_from_this();
        parent.children.push_back(node);
        if (node->isElement())
            m_root->indexElement(node);
    }

    // Raw-text elements and the sheet links go to the front of the root, in document order.
    void hoistDeferred()
    {
        if (m_deferred.empty())
            return;
        std::vector<HtmlNodePtr>& children = m_root->children;
        if (!children.empty()) {
            m_deferred.back()->nextSibling = children.front();
            children.front()->prevSibling = m_deferred.back();
        }
        for (size_t i = 0; i < m_deferred.size(); ++i) {
            m_deferred[i]->parent = m_root;
            if (i > 0) {
                m_deferred[i]->prevSibling = m_deferred[i - 1];
                m_deferred[i - 1]->nextSibling = m_deferred[i];
            }
        }
        children.insert(children.begin(), m_deferred.begin(), m_deferred.end());
        for (const HtmlNodePtr& node : m_deferred)
            m_root->indexElement(node);
    }

    std::string_view m_text;
    size_t m_pos = 0;
    html::ForwardFinder m_closeBracket;
    HtmlNodePtr m_root;
    // Raw pointers: every open element is already owned by the tree.
    std::vector<HtmlNode*> m_open;
    // How many elements of each tag the stack holds above the root (entries stay at 0).
    absl::flat_hash_map<std::string, size_t> m_openTags;
    std::vector<HtmlNodePtr> m_deferred;
    size_t m_nodeLimit;
    size_t m_nodes = 0;
    bool m_cut = false;
};

} // namespace

HtmlParseResult HtmlParser::read(std::string_view text, size_t nodeLimit)
{
    return TreeBuilder(text, nodeLimit).run();
}
