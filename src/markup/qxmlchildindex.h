// Adding many children to one node while a tree is built (parsing, cloning, merging) without
// scanning the siblings for every new child.
#pragma once

#include <cstdint>
#include <string>

#include <absl/container/flat_hash_map.h>

#include "markup/qxmlnode.h"

// Gives exactly the result of QXMLNode::addChild. Small child lists take addChild itself; from
// kIndexFrom children on, a map from tag to its namesakes tells when a new child is simply appended
// or takes the place of its only namesake, so that neither costs a scan of the siblings. Valid only
// while nobody else changes the parent's children; owned by the code building the tree, on its thread.
class QXMLChildIndex
{
public:
    static constexpr size_t kIndexFrom = 16;

    explicit QXMLChildIndex(QXMLNode& parent) : m_parent(&parent) {}

    // Starts over with another parent, keeping the map's memory.
    void reset(QXMLNode& parent);
    void add(const QXMLNodePtr& child);

private:
    struct Namesakes
    {
        // Where the first of them was last seen, or past the end after a collapse. Replacements only
        // ever move children towards the front, so the true position is this one or before it.
        size_t position;
        uint32_t count;
        bool anyUnique;
    };

    static constexpr size_t kNotFound = static_cast<size_t>(-1);

    void buildIndex();
    // The position of a tag's only child; kNotFound if it is not at or before the recorded one.
    size_t locate(Namesakes& namesakes, const std::string& tag) const;

    QXMLNode* m_parent;
    absl::flat_hash_map<std::string, Namesakes> m_namesakes;
    bool m_indexed = false;
};
