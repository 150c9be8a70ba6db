// Adding many children to one node while a tree is built (parsing, cloning, merging) without
// scanning the siblings for every new child.
#pragma once

#include <string>

#include <absl/container/flat_hash_map.h>

#include "markup/qxmlnode.h"

// Gives exactly the result of QXMLNode::addChild. Small child lists take addChild itself; from
// kIndexFrom children on, a map from tag to "a child with this tag is unique" tells when a new child
// can simply be appended. Valid only while nobody else changes the parent's children; owned by the
// code building the tree, on its thread.
class QXMLChildIndex
{
public:
    static constexpr size_t kIndexFrom = 16;

    explicit QXMLChildIndex(QXMLNode& parent) : m_parent(&parent) {}

    // Starts over with another parent, keeping the map's memory.
    void reset(QXMLNode& parent);
    void add(const QXMLNodePtr& child);

private:
    void buildIndex();

    QXMLNode* m_parent;
    absl::flat_hash_map<std::string, bool> m_uniqueByTag;
    bool m_indexed = false;
};
