// Tree edits of HtmlNode and the upkeep of the root's id, class and tag indexes they carry.
#include "html/htmlnode.h"

#include <algorithm>
#include <unordered_set>

#include <absl/container/flat_hash_set.h>

#include "ui/uiwidget.h"

namespace {

thread_local uint64_t t_indexed = 0;
thread_local uint64_t t_childrenChanges = 0;
thread_local uint64_t t_listsIds = 0;

// Appends a reference, first dropping expired entries and repeats (keeping the first live entry of
// each node) whenever the list is full, so that moving nodes back and forth cannot grow it without
// bound; the doubling after a compaction that freed little keeps the cost constant per append.
// Returns how many entries the list lost.
size_t appendIndexRef(HtmlIndexList& list, const HtmlNodePtr& node)
{
    size_t dropped = 0;
    if (list.size() == list.capacity() && list.size() >= 8) {
        // One block for the whole list: a set of nodes allocated one by one would stall a long
        // list's append for as long as the list once its index fills up.
        absl::flat_hash_set<const HtmlNode*> seen;
        seen.reserve(list.size());
        dropped = std::erase_if(list, [&seen](const HtmlNodeWeakPtr& ref) {
            const HtmlNodePtr live = ref.lock();
            return !live || !seen.insert(live.get()).second;
        });
        if (list.size() > list.capacity() / 2)
            list.reserve(list.capacity() * 2);
    }
    list.push_back(node);
    return dropped;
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

uint64_t HtmlNode::indexedCount() { return t_indexed; }

void HtmlNode::childrenChanged() { m_childrenStamp = ++t_childrenChanges; }

void HtmlNode::indexElement(const HtmlNodePtr& element)
{
    ++t_indexed;
    // An element given up and now back: its old entries go first, so that it stands at the end of its
    // lists, as it would had they been pruned when it left.
    if (m_givenUp) {
        const auto it = m_givenUp->elements.find(element.get());
        if (it != m_givenUp->elements.end() && it->second.lock() == element)
            pruneGivenUp();
    }
    if (m_listsId == 0)
        m_listsId = ++t_listsIds;
    if (element->m_listedIn != m_listsId) {
        element->m_listedIn = m_listsId;
        element->m_listedStamp = t_indexed;
    }
    const auto append = [this, &element](HtmlIndexList& list) {
        m_indexEntries = m_indexEntries + 1 - appendIndexRef(list, element);
    };
    const std::string lowerTag = htmlLowered(element->tag);
    if (!lowerTag.empty() && lowerTag != "root")
        append(tagIndex[lowerTag]);
    if (const std::string id = element->getAttr("id"); !id.empty())
        idIndex[id] = element;
    for (const std::string& name : element->classes)
        append(classIndex[name]);
}

void HtmlNode::pruneGivenUp()
{
    if (!m_givenUp || m_givenUp->elements.empty())
        return;
    // Only the elements still alive: the address of one that died may belong to a new node by now,
    // and the entries of the dead go as expired ones anyway.
    std::unordered_set<const HtmlNode*> gone;
    for (const auto& [element, ref] : m_givenUp->elements)
        if (ref.lock().get() == element)
            gone.insert(element);
    const auto prune = [this, &gone](std::unordered_map<std::string, HtmlIndexList>& index,
                                     const std::unordered_set<std::string>& keys) {
        for (const std::string& key : keys) {
            const auto list = index.find(key);
            if (list == index.end())
                continue;
            m_indexEntries -= std::erase_if(list->second, [&gone](const HtmlNodeWeakPtr& ref) {
                const HtmlNodePtr live = ref.lock();
                return !live || gone.count(live.get()) != 0;
            });
        }
    };
    prune(tagIndex, m_givenUp->tags);
    prune(classIndex, m_givenUp->classes);
    m_givenUp.reset();
}

void HtmlNode::forgetIndexes()
{
    idIndex.clear();
    classIndex.clear();
    tagIndex.clear();
    m_givenUp.reset();
    m_indexEntries = 0;
    m_listsId = 0;
    m_listsHoldLeavers = false;
    m_indexesWholeTree = false;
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
    m_childPositions.reset();
    childrenChanged();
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
        if (const HtmlNodePtr oldRoot = oldParent->getRoot(); oldRoot != root)
            oldRoot->m_listsHoldLeavers = true;
        const auto it = std::find(oldParent->children.begin(), oldParent->children.end(), child);
        if (it != oldParent->children.end())
            oldParent->unlinkChildAt(static_cast<size_t>(it - oldParent->children.begin()));
        if (oldParent.get() != this) {
            child->parent.reset();
            oldParent->resetPositions();
        }
    }
    index = std::min(index, children.size());

    // Both links, also where there is no neighbour: a node that comes without a live parent (a
    // fragment's top whose parent went, a subtree whose parent died) still carries its old ones.
    if (index > 0) {
        child->prevSibling = children[index - 1];
        children[index - 1]->nextSibling = child;
    } else {
        child->prevSibling.reset();
    }
    if (index < children.size()) {
        child->nextSibling = children[index];
        children[index]->prevSibling = child;
    } else {
        child->nextSibling.reset();
    }
    // A former top (a detached subtree, a parsed fragment) gives its indexes up: its subtree is
    // indexed on the new root below, and indexes live on the topmost node only.
    child->forgetIndexes();
    child->parent = weak_from_this();
    // An append leaves every earlier position as it was, as rows added one by one do.
    if (m_childPositions && index == children.size())
        m_childPositions->add(*child);
    else
        m_childPositions.reset();
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(index), child);
    childrenChanged();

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
    child->unindexSubtrees({child});
    unlinkChildAt(static_cast<size_t>(it - children.begin()));
    child->parent.reset();
    child->m_indexesWholeTree = false;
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
        child->m_indexesWholeTree = false;
    }
    children.clear();
    m_childPositions.reset();
    childrenChanged();
    resetPositions();
}

std::vector<HtmlNodePtr> HtmlNode::releaseChildren()
{
    if (!children.empty())
        getRoot()->m_listsHoldLeavers = true;
    std::vector<HtmlNodePtr> released = std::move(children);
    children.clear();
    for (const HtmlNodePtr& child : released) {
        child->parent.reset();
        child->prevSibling.reset();
        child->nextSibling.reset();
        child->m_indexesWholeTree = false;
    }
    m_childPositions.reset();
    childrenChanged();
    resetPositions();
    return released;
}

void HtmlNode::unindexSubtree(const HtmlNodePtr& node)
{
    if (!node)
        return;
    unindexSubtrees({node});
    // Asked for by name, the entries go now: the subtree may still stand in the tree, where its
    // elements would pass the readers' scope test.
    getRoot()->pruneGivenUp();
}

void HtmlNode::unindexSubtrees(const std::vector<HtmlNodePtr>& tops)
{
    const HtmlNodePtr root = getRoot();
    // A subtree taken out earlier has no lists of its own: destroying it level by level would walk
    // what is left of it at every level for nothing.
    if (root->idIndex.empty() && root->tagIndex.empty() && root->classIndex.empty())
        return;
    if (!root->m_givenUp)
        root->m_givenUp = std::make_unique<GivenUp>();
    GivenUp& givenUp = *root->m_givenUp;
    const auto collect = [&root, &givenUp](HtmlNode& element) {
        if (!element.isElement())
            return;
        element.m_listedIn = 0;
        const std::string lowerTag = htmlLowered(element.tag);
        const bool tagged = !lowerTag.empty() && lowerTag != "root";
        if (tagged)
            givenUp.tags.insert(lowerTag);
        if (const std::string id = element.getAttr("id"); !id.empty()) {
            const auto entry = root->idIndex.find(id);
            if (entry != root->idIndex.end() && entry->second.lock().get() == &element)
                root->idIndex.erase(entry);
        }
        for (const std::string& name : element.classes)
            givenUp.classes.insert(name);
        if (tagged || !element.classes.empty())
            givenUp.elements.insert_or_assign(&element, element.weak_from_this());
    };
    for (const HtmlNodePtr& top : tops)
        walkSubtree(top, collect);
    // Until then the lists keep entries of elements outside the tree, which every reader skips as it
    // skips those of moved elements.
    if (givenUp.elements.size() * 4 >= root->m_indexEntries)
        root->pruneGivenUp();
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
