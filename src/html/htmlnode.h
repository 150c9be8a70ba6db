// The node of a parsed HTML tree: elements, text runs, template expressions, comments and markup
// declarations, with the tree edits that keep the root's id, class and tag indexes current.
//
// Thread ownership: a tree belongs to the thread that parsed it (the logic thread in the client);
// nothing is locked. Children are owned by their parent; every other link is weak, so a detached
// subtree goes away with its last owner. Trees are torn down and walked with explicit stacks, so
// depth costs heap, never the call stack.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "html/htmlstylevalue.h"
#include "ui/uihtmlnode.h"

class UIWidget;
class HtmlNode;
using HtmlNodePtr = std::shared_ptr<HtmlNode>;
using HtmlNodeWeakPtr = std::weak_ptr<HtmlNode>;
// An index list may hold expired references and repeats of a node that moved; readers lock each
// reference, skip the expired and keep the first live entry of each node.
using HtmlIndexList = std::vector<HtmlNodeWeakPtr>;

// The positions of a node's element children among them, counted once for every child; made when a
// structural pseudo-class first asks and kept until the children change (an append extends it).
struct HtmlChildPositions
{
    struct Entry
    {
        int32_t position = 0;     // among the element children, from 1
        int32_t typePosition = 0; // among the element children of the same tag, from 1
    };
    std::unordered_map<const HtmlNode*, Entry> of;
    std::unordered_map<std::string, int32_t> typeCounts;
    int32_t elements = 0;

    void add(const HtmlNode& child);
    const Entry* find(const HtmlNode* child) const;
    int32_t typeCount(const std::string& tag) const;
};

enum class HtmlNodeType : int32_t
{
    Element = 0,
    Text = 1,
    Comment = 2,
    Declaration = 3,
};

class HtmlNode : public UIHtmlNode, public std::enable_shared_from_this<HtmlNode>
{
public:
    // Nodes are meant to live in shared pointers: queries and edits need one to themselves and throw
    // std::bad_weak_ptr on a node that has none.
    static HtmlNodePtr create(HtmlNodeType type = HtmlNodeType::Element, std::string tag = {});

    HtmlNode() = default;
    HtmlNode(const HtmlNode&) = delete;
    HtmlNode& operator=(const HtmlNode&) = delete;
    ~HtmlNode() override;

    // Names are lower-cased (ASCII letters only) before the lookup.
    std::string getAttr(std::string_view name) const override;
    bool hasAttr(std::string_view name) const;
    // Leaves the classes and the root's indexes as they are.
    bool removeAttr(std::string_view name);

    HtmlNodePtr getParent() const { return parent.lock(); }
    HtmlNodePtr getRoot();
    HtmlNodePtr getElementById(const std::string& id);
    std::string getText() const { return text; }
    // 1-based position among the parent's elements of the same tag, cached; 0 without a parent.
    int32_t getTypeIndex();
    // 1-based position among the parent's element children, cached; 0 without a parent.
    int32_t getElementIndex();
    // The current positions of the element children; the reference is valid until the children next
    // change.
    const HtmlChildPositions& childPositions();
    // The inline value, else the first state map (in the map's order) that holds the property.
    std::string getStyle(const std::string& property) const override;
    std::string textContent() const;

    int32_t getHtmlNodeType() const override { return static_cast<int32_t>(type); }
    void writeStyle(const std::string& state, const std::string& property, const std::string& value) override;
    UIHtmlNodePtr findHtmlElementById(const std::string& id) override { return getElementById(id); }
    std::string outerHTML() const;

    // Name-colon-value pairs separated by semicolons, each trimmed; a later pair for a name replaces
    // an earlier one, and a value is cut at its first colon. Also reads the "layout" attribute.
    static void parseInlineStyle(const std::string& text, std::map<std::string, std::string>& map);

    // The widget tree's edits (htmlnodesync.cpp); other kinds of UIHtmlNode are ignored.
    void placeHtmlChild(const UIHtmlNodePtr& child, const UIHtmlNodePtr& before) override;
    void removeHtmlChild(const UIHtmlNodePtr& child) override;
    void detachHtml() override;
    bool startsWithExpression() const override;
    std::string getTextContent() const override { return textContent(); }
    std::string getOuterHTML() const override { return outerHTML(); }

    // Results in selector order, then candidate order; the node itself is never among them.
    std::vector<HtmlNodePtr> querySelectorAll(const std::string& selectors);
    HtmlNodePtr querySelector(const std::string& selectors);

    void appendChild(const HtmlNodePtr& child);
    void insertChildAt(const HtmlNodePtr& child, size_t index);
    // Moving the node itself or one of its ancestors below it is refused: nothing changes. An index
    // past the end appends.
    void insertChild(const HtmlNodePtr& child, size_t index);
    void removeChild(const HtmlNodePtr& child);
    void clear();
    // Takes every child out at once, each without parent and siblings, and hands them over; their
    // entries stay in the old top's indexes, which readers skip. For a parsed fragment whose nodes
    // move into a document: taking them out one by one from the front costs the whole list each time.
    std::vector<HtmlNodePtr> releaseChildren();
    // Removes the index entries of node's subtree from the root of this node's tree.
    void unindexSubtree(const HtmlNodePtr& node);
    void resetPositions();

    // Enters one element in this (topmost) node's indexes; the parser and the edits share it.
    void indexElement(const HtmlNodePtr& element);
    // How many elements this thread has entered in any tree's indexes: a caller that reads it before
    // and after a stretch of work knows whether anything was added or moved meanwhile.
    static uint64_t indexedCount();
    // Whether this node is the top of its tree and its indexes list every element below it: true for
    // a parsed document and a new node, false for a subtree taken out of a tree or left by its parent,
    // whose elements were listed on the old top.
    bool indexesWholeTree() const { return m_indexesWholeTree && parent.expired(); }
    // When this element entered the lists of top's indexes, zero when it stands in none of them: the
    // live entries of one list come in the order of their elements' stamps, so a query on a small
    // subtree can order what it finds below it as the list would without reading the list.
    uint64_t listedStamp(const HtmlNode& top) const
    {
        return m_listedIn != 0 && m_listedIn == top.m_listsId ? m_listedStamp : 0;
    }
    // Whether every live entry of this top's lists belongs to an element of its own tree or to one
    // given up: a node moved to another tree, or released, leaves its entries behind, and should it
    // come back its first entry is the old one, which no stamp tells.
    bool listsHoldOnlyTheirTree() const { return !m_listsHoldLeavers; }

    bool hovered = false;
    bool focused = false;
    bool active = false;
    HtmlNodeType type = HtmlNodeType::Element;
    std::string tag;
    std::unordered_map<std::string, std::string> attributes;
    std::vector<std::string> classes;
    std::vector<HtmlNodePtr> children;
    std::string text;
    HtmlNodeWeakPtr parent;
    HtmlNodeWeakPtr prevSibling;
    HtmlNodeWeakPtr nextSibling;
    std::unordered_map<std::string, HtmlNodeWeakPtr> idIndex;
    std::unordered_map<std::string, HtmlIndexList> classIndex;
    std::unordered_map<std::string, HtmlIndexList> tagIndex;
    std::unordered_map<std::string, std::map<std::string, HtmlStyleValue>> styles;
    std::unordered_map<std::string, std::map<std::string, std::string>> inheritedStyles;
    std::map<std::string, std::string> inlineStyle;
    // Weak: the widget's own parent owns it, and the widget holds its node strongly, so a strong link
    // here would keep a widget that scripts dropped (and its node) alive forever.
    std::weak_ptr<UIWidget> widget;
    // Read through getElementIndex and getTypeIndex: a value counted before the parent's children
    // last changed counts as not computed.
    int32_t elementPosition = -1;
    int32_t typePosition = -1;
    bool isExpression = false;
    bool processed = false;

    bool isElement() const { return type == HtmlNodeType::Element; }
    bool isPlainText() const { return type == HtmlNodeType::Text && !isExpression; }

private:
    bool isSelfOrAncestorOf(const HtmlNode* node) const;
    // Takes the subtrees' elements out of the root's indexes: the id entries at once, the tag and
    // class entries when the root next prunes its lists.
    void unindexSubtrees(const std::vector<HtmlNodePtr>& tops);
    // Drops the tag and class entries of every element given up so far, one pass over each list they
    // stand in; lists keep the order of the entries that stay.
    void pruneGivenUp();
    void forgetIndexes();
    void unlinkChildAt(size_t position);
    // Marks the children as changed: every child's cached positions become stale at once, where
    // resetting them would walk the whole list at every edit.
    void childrenChanged();
    // The parent to count among, after dropping cached positions counted under an older list.
    HtmlNodePtr positionsParent();

    // On the topmost node: elements that left the tree since the lists were last pruned, with the
    // tags and classes whose lists hold them, and the number of entries in all the lists. Pruning
    // once the elements given up reach a quarter of the entries keeps each removal's share of the
    // work constant, where pruning the lists at every removal cost their whole length each time.
    // Made on a top's first removal: every node pays for the pointer only.
    struct GivenUp
    {
        std::unordered_map<const HtmlNode*, HtmlNodeWeakPtr> elements;
        std::unordered_set<std::string> tags;
        std::unordered_set<std::string> classes;
    };
    std::unique_ptr<GivenUp> m_givenUp;
    std::unique_ptr<HtmlChildPositions> m_childPositions;
    // Stamps from one counter of the thread, so that a node moved to another parent never finds its
    // old parent's stamp there: the latest change of this node's children, and the parent's stamp
    // under which the two cached positions were counted.
    uint64_t m_childrenStamp = 0;
    uint64_t m_positionsStamp = 0;
    size_t m_indexEntries = 0;
    // On a top, which lists its indexes hold, renewed whenever they are forgotten; on an element, the
    // lists it stands in and since when (its first entry, which the lists keep over later repeats).
    uint64_t m_listsId = 0;
    uint64_t m_listedIn = 0;
    uint64_t m_listedStamp = 0;
    bool m_listsHoldLeavers = false;
    bool m_indexesWholeTree = true;
};

// ASCII-only lower-casing, the one case rule of HTML and CSS text.
void htmlToLower(std::string& text);
std::string htmlLowered(std::string_view text);
