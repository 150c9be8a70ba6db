// The node record: attributes, navigation, cached positions, style lookup and the two text forms.
#include "html/htmlnode.h"

#include <utility>

void htmlToLower(std::string& text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
}

std::string htmlLowered(std::string_view text)
{
    std::string out(text);
    htmlToLower(out);
    return out;
}

HtmlNodePtr HtmlNode::create(HtmlNodeType type, std::string tag)
{
    HtmlNodePtr node = std::make_shared<HtmlNode>();
    node->type = type;
    node->tag = std::move(tag);
    return node;
}

HtmlNode::~HtmlNode()
{
    // A recursive teardown of a deep tree overflows the stack: children whose last owner is this
    // tree hand their own children over before they go, so every destructor meets an empty list.
    std::vector<HtmlNodePtr> pending = std::move(children);
    while (!pending.empty()) {
        HtmlNodePtr node = std::move(pending.back());
        pending.pop_back();
        if (node.use_count() == 1) {
            for (HtmlNodePtr& child : node->children)
                pending.push_back(std::move(child));
            node->children.clear();
        } else {
            // It outlives its parent as the top of a subtree listed on this tree's top, with no
            // parent and so no siblings either.
            node->m_indexesWholeTree = false;
            node->prevSibling.reset();
            node->nextSibling.reset();
        }
    }
}

std::string HtmlNode::getAttr(std::string_view name) const
{
    const auto it = attributes.find(htmlLowered(name));
    return it == attributes.end() ? std::string() : it->second;
}

bool HtmlNode::hasAttr(std::string_view name) const
{
    return attributes.count(htmlLowered(name)) != 0;
}

bool HtmlNode::removeAttr(std::string_view name)
{
    return attributes.erase(htmlLowered(name)) != 0;
}

HtmlNodePtr HtmlNode::getRoot()
{
    HtmlNodePtr node = shared_from_this();
    while (HtmlNodePtr up = node->parent.lock())
        node = std::move(up);
    return node;
}

HtmlNodePtr HtmlNode::getElementById(const std::string& id)
{
    const HtmlNodePtr root = getRoot();
    const auto it = root->idIndex.find(id);
    if (it == root->idIndex.end())
        return nullptr;
    HtmlNodePtr found = it->second.lock();
    return found && found->isElement() ? found : nullptr;
}

void HtmlChildPositions::add(const HtmlNode& child)
{
    if (!child.isElement())
        return;
    const int32_t type = ++typeCounts[child.tag];
    of.emplace(&child, Entry{++elements, type});
}

const HtmlChildPositions::Entry* HtmlChildPositions::find(const HtmlNode* child) const
{
    const auto it = of.find(child);
    return it == of.end() ? nullptr : &it->second;
}

int32_t HtmlChildPositions::typeCount(const std::string& tag) const
{
    const auto it = typeCounts.find(tag);
    return it == typeCounts.end() ? 0 : it->second;
}

const HtmlChildPositions& HtmlNode::childPositions()
{
    if (!m_childPositions) {
        auto made = std::make_unique<HtmlChildPositions>();
        made->of.reserve(children.size());
        for (const HtmlNodePtr& child : children)
            made->add(*child);
        m_childPositions = std::move(made);
    }
    return *m_childPositions;
}

HtmlNodePtr HtmlNode::positionsParent()
{
    HtmlNodePtr up = parent.lock();
    const uint64_t stamp = up ? up->m_childrenStamp : 0;
    if (m_positionsStamp != stamp) {
        elementPosition = -1;
        typePosition = -1;
        m_positionsStamp = stamp;
    }
    return up;
}

int32_t HtmlNode::getElementIndex()
{
    const HtmlNodePtr up = positionsParent();
    if (!up) {
        elementPosition = 0;
        return 0;
    }
    if (elementPosition >= 0)
        return elementPosition;
    const HtmlChildPositions& positions = up->childPositions();
    const HtmlChildPositions::Entry* entry = positions.find(this);
    elementPosition = entry ? entry->position : positions.elements;
    return elementPosition;
}

int32_t HtmlNode::getTypeIndex()
{
    const HtmlNodePtr up = positionsParent();
    if (!up) {
        typePosition = 0;
        return 0;
    }
    if (typePosition >= 0)
        return typePosition;
    if (const HtmlChildPositions::Entry* entry = up->childPositions().find(this)) {
        typePosition = entry->typePosition;
        return typePosition;
    }
    int32_t count = 0;
    for (const HtmlNodePtr& sibling : up->children) {
        if (sibling->isElement() && sibling->tag == tag)
            ++count;
        if (sibling.get() == this)
            break;
    }
    typePosition = count;
    return count;
}

std::string HtmlNode::getStyle(const std::string& property) const
{
    if (const auto it = inlineStyle.find(property); it != inlineStyle.end())
        return it->second;
    for (const auto& [state, values] : styles) {
        if (const auto it = values.find(property); it != values.end())
            return it->second.value;
    }
    return {};
}

void HtmlNode::writeStyle(const std::string& state, const std::string& property, const std::string& value)
{
    styles[state][property] = HtmlStyleValue{value, {}, false};
}

std::string HtmlNode::textContent() const
{
    std::string out;
    std::vector<const HtmlNode*> pending{this};
    while (!pending.empty()) {
        const HtmlNode* node = pending.back();
        pending.pop_back();
        if (node->type == HtmlNodeType::Text) {
            out += node->text;
        } else if (node->isElement()) {
            out += node->text;
            for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
                pending.push_back(it->get());
        }
    }
    return out;
}

std::string HtmlNode::outerHTML() const
{
    // A frame either opens a node or, for an element with content, writes its own text and end tag
    // after its children.
    struct Frame
    {
        const HtmlNode* node;
        bool closing;
    };
    std::string out;
    std::vector<Frame> pending{{this, false}};
    const auto pushChildren = [&pending](const HtmlNode& node) {
        for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
            pending.push_back({it->get(), false});
    };
    while (!pending.empty()) {
        const Frame frame = pending.back();
        pending.pop_back();
        const HtmlNode& node = *frame.node;
        if (frame.closing) {
            out += node.text;
            out += "</";
            out += node.tag;
            out += '>';
            continue;
        }
        switch (node.type) {
        case HtmlNodeType::Text:
            if (node.isExpression)
                out += "{{" + node.text + "}}";
            else
                out += node.text;
            break;
        case HtmlNodeType::Comment:
            out += "<!--" + node.text + "-->";
            break;
        case HtmlNodeType::Declaration:
            out += "<!" + node.text + ">";
            break;
        case HtmlNodeType::Element:
            if (node.tag == "root") {
                pushChildren(node);
                break;
            }
            out += '<';
            out += node.tag;
            for (const auto& [name, value] : node.attributes) {
                out += ' ';
                out += name;
                if (!value.empty())
                    out += "=\"" + value + '"';
            }
            if (node.children.empty() && node.text.empty()) {
                out += " />";
                break;
            }
            out += '>';
            pending.push_back({&node, true});
            pushChildren(node);
            break;
        default:
            break;
        }
    }
    return out;
}
