// Tree edits of HtmlNode and the upkeep of the root's id, class and tag indexes they carry.
#include "html/htmlnode.h"

#include <algorithm>
#include <unordered_set>

#include "ui/uiwidget.h"

namespace {

// Appends a reference, first dropping expired entries and repeats (keeping the first live entry of
// each node) whenever the list is full, so that moving nodes back and forth cannot grow it without
// bound; the doubling after a compaction that freed little keeps the cost constant per append.
void appendIndexRef(HtmlIndexList& list, const HtmlNodePtr& node)
{
    if (list.size() == list.capacity() && list.size() >= 8) {
        std::unordered_set<const HtmlNode*> seen;
        std::erase_if(list, [&seen](const HtmlNodeWeakPtr& ref) {
            const HtmlNodePtr live = ref.lock();
            return !live || !seen.insert(live.get()).second;
        });
        if (list.size() > list.capacity() / 2)
            list.reserve(list.capacity() * 2);
    }
    list.push_back(node);
}

// The subtree's nodes, later siblings before earlier ones, the order the index walks use.
template<typename Visit>
void walkSubtree(const HtmlNodePtr& top, Visit&& visit)
{
    std::vector<HtmlNode*> pending{top.get()};
    while (!pending.empty()) {
        HtmlNode* node = pending.back();
        pending.pop_back();
        visit(*node);
        for (const HtmlNodePtr& child : node->children)
            pending.push_back(child.get());
    }
}

} // namespace

void HtmlNode::indexElement(const HtmlNodePtr& element)
{
    const std::string lowerTag = htmlLowered(element->tag);
    if (!lowerTag.empty() && lowerTag != "root")
        appendIndexRef(tagIndex[lowerTag], element);
    if (const std::string id = element->getAttr("id"); !id.empty())
        idIndex[id] = element;
    for (const std::string& name : element->classes)
        appendIndexRef(classIndex[name], element);
}

bool HtmlNode::isSelfOrAncestorOf(const HtmlNode* node) const
{
    HtmlNodePtr up;
    while (node) {
        if (node == this)
            return true;
        up = node->parent.lock();
        node = up.get();
    }
    return false;
}

void HtmlNode::unlinkChildAt(size_t position)
{
    const HtmlNodePtr child = children[position];
    HtmlNode* prev = position > 0 ? children[position - 1].get() : nullptr;
    HtmlNode* next = position + 1 < children.size() ? children[position + 1].get() : nullptr;
    if (prev)
        prev->nextSibling = next ? children[position + 1] : HtmlNodeWeakPtr();
    if (next)
        next->prevSibling = prev ? children[position - 1] : HtmlNodeWeakPtr();
    children.erase(children.begin() + static_cast<std::ptrdiff_t>(position));
    child->prevSibling.reset();
    child->nextSibling.reset();
}

void HtmlNode::appendChild(const HtmlNodePtr& child)
{
    insertChild(child, children.size());
}

void HtmlNode::insertChildAt(const HtmlNodePtr& child, size_t index)
{
    insertChild(child, std::min(index, children.size()));
}

void HtmlNode::insertChild(const HtmlNodePtr& given, size_t index)
{
    // A copy: the caller's pointer may live in the very list this edit changes.
    const HtmlNodePtr child = given;
    // A node below itself would make every walk of the tree run forever.
    if (!child || child->isSelfOrAncestorOf(this))
        return;
    const HtmlNodePtr root = getRoot();

    if (const HtmlNodePtr oldParent = child->parent.lock()) {
        const auto it = std::find(oldParent->children.begin(), oldParent->children.end(), child);
        if (it != oldParent->children.end())
            oldParent->unlinkChildAt(static_cast<size_t>(it - oldParent->children.begin()));
        if (oldParent.get() != this) {
            child->parent.reset();
            oldParent->resetPositions();
        }
    }
    index = std::min(index, children.size());

    if (!children.empty()) {
        if (index > 0) {
            child->prevSibling = children[index - 1];
            children[index - 1]->nextSibling = child;
        }
        if (index < children.size()) {
            child->nextSibling = children[index];
            children[index]->prevSibling = child;
        }
    }
    // A former top (a detached subtree, a parsed fragment) gives its indexes up: its subtree is
    // indexed on the new root below, and indexes live on the topmost node only.
    child->idIndex.clear();
    child->classIndex.clear();
    child->tagIndex.clear();
    child->parent = weak_from_this();
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(index), child);

    walkSubtree(child, [&root](HtmlNode& node) {
        if (node.isElement())
            root->indexElement(node.shared_from_this());
    });
    resetPositions();
    // The moved node's own cached positions belong to its old place.
    child->elementPosition = -1;
    child->typePosition = -1;
    // The inserted element's id may clash in its new tree; the parent's id has not changed.
    if (const std::shared_ptr<UIWidget> owner = child->widget.lock())
        owner->ensureUniqueHtmlId();
}

void HtmlNode::removeChild(const HtmlNodePtr& given)
{
    const HtmlNodePtr child = given;
    if (!child)
        return;
    const auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end())
        return;
    child->unindexSubtree(child);
    unlinkChildAt(static_cast<size_t>(it - children.begin()));
    child->parent.reset();
    resetPositions();
}

void HtmlNode::clear()
{
    if (children.empty())
        return;
    unindexSubtrees(children);
    for (const HtmlNodePtr& child : children) {
        child->parent.reset();
        child->prevSibling.reset();
        child->nextSibling.reset();
    }
    children.clear();
    resetPositions();
}

void HtmlNode::unindexSubtree(const HtmlNodePtr& node)
{
    if (node)
        unindexSubtrees({node});
}

void HtmlNode::unindexSubtrees(const std::vector<HtmlNodePtr>& tops)
{
    const HtmlNodePtr root = getRoot();
    // One pass per touched list instead of one per element keeps a large subtree linear; a list
    // loses exactly the references an element-by-element removal would take from it.
    std::unordered_map<std::string, std::unordered_set<const HtmlNode*>> byTag;
    std::unordered_map<std::string, std::unordered_set<const HtmlNode*>> byClass;
    const auto collect = [&](HtmlNode& element) {
        if (!element.isElement())
            return;
        const std::string lowerTag = htmlLowered(element.tag);
        if (!lowerTag.empty() && lowerTag != "root")
            byTag[lowerTag].insert(&element);
        if (const std::string id = element.getAttr("id"); !id.empty()) {
            const auto entry = root->idIndex.find(id);
            if (entry != root->idIndex.end() && entry->second.lock().get() == &element)
                root->idIndex.erase(entry);
        }
        for (const std::string& name : element.classes)
            byClass[name].insert(&element);
    };
    for (const HtmlNodePtr& top : tops)
        walkSubtree(top, collect);
    const auto prune = [](std::unordered_map<std::string, HtmlIndexList>& index, const auto& members) {
        for (const auto& entry : members) {
            const auto list = index.find(entry.first);
            if (list == index.end())
                continue;
            const auto& nodes = entry.second;
            std::erase_if(list->second, [&nodes](const HtmlNodeWeakPtr& ref) {
                const HtmlNodePtr live = ref.lock();
                return !live || nodes.count(live.get()) != 0;
            });
        }
    };
    prune(root->tagIndex, byTag);
    prune(root->classIndex, byClass);
}

void HtmlNode::resetPositions()
{
    HtmlNodePtr keep;
    for (HtmlNode* node = this; node;) {
        node->elementPosition = -1;
        node->typePosition = -1;
        keep = node->parent.lock();
        node = keep.get();
    }
}
