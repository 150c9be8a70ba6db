// Indexed adding of children.
#include "markup/qxmlchildindex.h"

void QXMLChildIndex::reset(QXMLNode& parent)
{
    m_parent = &parent;
    m_uniqueByTag.clear();
    m_indexed = false;
}

void QXMLChildIndex::buildIndex()
{
    for (const QXMLNodePtr& child : m_parent->m_children) {
        if (child->m_tag.empty())
            continue;
        const auto [it, inserted] = m_uniqueByTag.try_emplace(child->m_tag, child->m_unique);
        if (!inserted)
            it->second = it->second || child->m_unique;
    }
    m_indexed = true;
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
    const auto [it, inserted] = m_uniqueByTag.try_emplace(child->m_tag, child->m_unique);
    if (inserted || (!child->m_unique && !it->second)) {
        // No namesake that either side makes unique: addChild would append as well.
        children.push_back(child);
        return;
    }
    m_parent->addChild(child);
    // addChild left this child as the only one with its tag.
    it->second = child->m_unique;
}
