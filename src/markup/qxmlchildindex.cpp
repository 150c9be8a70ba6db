// Indexed adding of children.
#include "markup/qxmlchildindex.h"

#include <algorithm>

// Adds children to one parent, handing them to QXMLNode::addChild while the list is short and
// working from a tag map once kIndexFrom children are there. The add method appends a new tag,
// swaps a sole namesake in place through replaceOnlyNamesake, or falls back to addChild when
// several must collapse, then corrects the map entry. buildIndex fills the map at the first add
// that needs it, and reset must drop it because the recorded positions belong to one parent.
void QXMLChildIndex::reset(QXMLNode& parent)
{
    m_parent = &parent;
    m_namesakes.clear();
    m_indexed = false;
}

void QXMLChildIndex::buildIndex()
{
    const QXMLNodeList& children = m_parent->m_children;
    for (size_t i = 0; i < children.size(); ++i) {
        const QXMLNode& child = *children[i];
        if (child.m_tag.empty())
            continue;
        const auto [it, inserted] = m_namesakes.try_emplace(child.m_tag, Namesakes{i, 1, child.m_unique});
        if (!inserted) {
            ++it->second.count;
            it->second.anyUnique = it->second.anyUnique || child.m_unique;
        }
    }
    m_indexed = true;
}

size_t QXMLChildIndex::locate(Namesakes& namesakes, const std::string& tag) const
{
    const QXMLNodeList& children = m_parent->m_children;
    // The start is clamped because a collapse records the list size itself: with position 17 and
    // 17 children it is min(18, 17), and the decrement in the condition makes 16 the first one
    // tested.
    for (size_t position = std::min(namesakes.position + 1, children.size()); position-- > 0;) {
        if (children[position]->m_tag == tag) {
            namesakes.position = position;
            return position;
        }
    }
    return kNotFound;
}

void QXMLChildIndex::add(const QXMLNodePtr& child)
{
    if (!child || child.get() == m_parent)
        return;
    QXMLNodeList& children = m_parent->m_children;
    if (child->m_tag.empty()) {
        children.push_back(child);
        return;
    }
    if (!m_indexed) {
        if (children.size() < kIndexFrom) {
            m_parent->addChild(child);
            return;
        }
        buildIndex();
    }
    const auto [it, inserted] = m_namesakes.try_emplace(child->m_tag, Namesakes{children.size(), 1, child->m_unique});
    Namesakes& namesakes = it->second;
    if (inserted) {
        children.push_back(child);
        return;
    }
    if (!child->m_unique && !namesakes.anyUnique) {
        // Namesakes that are all plain: addChild appends as well.
        children.push_back(child);
        ++namesakes.count;
        return;
    }
    const size_t position = namesakes.count == 1 ? locate(namesakes, child->m_tag) : kNotFound;
    if (position != kNotFound) {
        m_parent->replaceOnlyNamesake(position, child);
    } else {
        // Several namesakes collapse into this one, somewhere among the children.
        m_parent->addChild(child);
        namesakes.count = 1;
        namesakes.position = children.size();
    }
    // Read only after the replacement, because absorb rewrites the flag: it sets it, or takes over
    // that of the replaced node.
    namesakes.anyUnique = child->m_unique;
}
