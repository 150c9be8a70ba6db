// The anchor layout: each child edge tied to an edge of its parent, a sibling, or the previous or
// next widget; hooked widgets are placed before the widgets that hook them, so one pass places all.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include "ui/uidefinitions.h"
#include "ui/uilayout.h"

class UIAnchor : public std::enable_shared_from_this<UIAnchor>
{
public:
    UIAnchor(Fw::AnchorEdge anchoredEdge, std::string hookedWidgetId, Fw::AnchorEdge hookedEdge)
        : m_anchoredEdge(anchoredEdge), m_hookedEdge(hookedEdge), m_hookedWidgetId(std::move(hookedWidgetId))
    {}
    virtual ~UIAnchor() = default;

    // The widget the anchor hooks to, as seen from the widget it places; null when there is none.
    virtual UIWidgetPtr getHookedWidget(const UIWidgetPtr& widget, const UIWidgetPtr& parentWidget);
    // The coordinate of the hooked edge (the parent's padding rectangle moved by its scroll).
    virtual int getHookedPoint(const UIWidgetPtr& hookedWidget, const UIWidgetPtr& parentWidget);

    Fw::AnchorEdge getAnchoredEdge() const { return m_anchoredEdge; }
    Fw::AnchorEdge getHookedEdge() const { return m_hookedEdge; }
    const std::string& getHookedWidgetId() const { return m_hookedWidgetId; }
    void setHook(std::string hookedWidgetId, Fw::AnchorEdge hookedEdge)
    {
        m_hookedWidgetId = std::move(hookedWidgetId);
        m_hookedEdge = hookedEdge;
    }

private:
    Fw::AnchorEdge m_anchoredEdge;
    Fw::AnchorEdge m_hookedEdge;
    std::string m_hookedWidgetId;
};
using UIAnchorPtr = std::shared_ptr<UIAnchor>;

// One widget's anchors, at most one per anchored edge, in the order they were added.
class UIAnchorGroup
{
public:
    const std::vector<UIAnchorPtr>& getAnchors() const { return m_anchors; }
    UIAnchorPtr getAnchor(Fw::AnchorEdge anchoredEdge) const;
    void addAnchor(UIAnchorPtr anchor) { m_anchors.push_back(std::move(anchor)); }
    // Puts the anchor in place of the first one on its edge, else appends it.
    void putAnchor(UIAnchorPtr anchor);
    void clearAnchors() { m_anchors.clear(); }

    bool isUpdated() const { return m_updated; }
    void setUpdated(bool updated) { m_updated = updated; }

private:
    friend class UIAnchorLayout;
    std::vector<UIAnchorPtr> m_anchors;
    bool m_updated = true;
    // Set while the group's widget is being placed (it is on the placement stack).
    bool m_placing = false;
    // Set once the group left the layout: a pass working from a snapshot skips it.
    bool m_removed = false;
    // The layout's stamp when the widget was last placed from these anchors.
    uint64_t m_placedAt = 0;
    // The layout's anchor revision when a cycle through this widget was last reported: a cycle is
    // written once, not once a pass, until some anchor of the layout changes.
    uint64_t m_cycleReportedAt = 0;
    // The ids the layout's index lists the widget under, which anchors cleared without the layout
    // hearing of it no longer name: the widget's entries leave the index with it.
    std::vector<std::string> m_indexedIds;
};
using UIAnchorGroupPtr = std::shared_ptr<UIAnchorGroup>;

class UIAnchorLayout : public UILayout
{
public:
    explicit UIAnchorLayout(UIWidgetPtr parentWidget) : UILayout(std::move(parentWidget)) {}

    static std::shared_ptr<UIAnchorLayout> create(const UIWidgetPtr& parentWidget)
    {
        return std::make_shared<UIAnchorLayout>(parentWidget);
    }

    void addAnchor(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge, const std::string& hookedWidgetId,
                   Fw::AnchorEdge hookedEdge);
    void removeAnchors(const UIWidgetPtr& anchoredWidget);
    void centerIn(const UIWidgetPtr& anchoredWidget, const std::string& hookedWidgetId);
    void fill(const UIWidgetPtr& anchoredWidget, const std::string& hookedWidgetId);

    // The widget's group, null when it has none.
    UIAnchorGroupPtr getAnchorGroup(const UIWidget* widget) const;
    size_t getGroupCount() const { return m_groupIndex.size(); }
    // Whether the index of who hooks to whom lists the widget (a figure for tests).
    bool indexesHooker(const UIWidget* widget) const;

    // Places one widget now from its anchors (and, first, the unplaced widgets it hooks to), then
    // owes the layout one deferred pass for the widgets that hook to it. Inside a pass it only asks
    // for the deferred one.
    void placeWidgetNow(const UIWidgetPtr& widget);

    // A child of an HTML box whose rectangle changed: it and the children hooked to it, and theirs
    // while they move, are placed again in one deferred pass that walks no other child. Where the
    // anchors cannot say who hooks to whom (anchors of another kind, "prev" and "next", absolute
    // boxes measured from a containing block) it asks for the whole pass instead.
    void childResized(const UIWidgetPtr& child);
    // Whether some child is tied to the bottom or the middle of the parent, which a parent growing
    // downwards moves.
    bool hooksParentEnd();
    // True while every anchor names its hooked widget by id, so that who hooks to whom is known and
    // each child's anchors place it alone ("prev", "next" and map anchors hook by other means).
    bool hooksById() const { return !m_opaque; }
    // How many passes over all the children have run (a figure for tests and benchmarks).
    uint64_t getWholePasses() const { return m_wholePasses; }

    void addWidget(const UIWidgetPtr& widget) override;
    void removeWidget(const UIWidgetPtr& widget) override;
    bool isUIAnchorLayout() const override { return true; }

protected:
    // Files a finished anchor (of any kind) in the widget's group, made when missing: it takes the
    // place of the first anchor on its edge or is appended; then the layout updates.
    void addReadyAnchor(const UIWidgetPtr& anchoredWidget, UIAnchorPtr anchor);
    bool internalUpdate() override;
    void updatesEnabled() override;
    // Places the widget and, first, every widget of this layout it hooks to that is not placed yet.
    virtual bool updateWidget(const UIWidgetPtr& widget, const UIAnchorGroupPtr& group);

private:
    UIAnchorGroupPtr ensureGroup(const UIWidgetPtr& anchoredWidget);

    struct Entry
    {
        UIWidgetPtr widget;
        UIAnchorGroupPtr group;
    };
    // Groups in the order they were made, so anchor cycles resolve the same way in every run.
    std::list<Entry> m_groups;
    absl::flat_hash_map<const UIWidget*, std::list<Entry>::iterator> m_groupIndex;
    bool m_inPass = false;
    // A group was dropped during a pass and waits in the list to be erased.
    bool m_groupsDropped = false;
    // Erases the groups dropped during the pass that ends.
    void endPass();
    // A placing pass outside update(): re-entrant updates are deferred and dropped groups kept while
    // it lasts, and its end erases them, whatever the handlers it runs do.
    struct PlacingPass
    {
        explicit PlacingPass(UIAnchorLayout& layout) : layout(layout)
        {
            layout.m_updating = true;
            layout.m_inPass = true;
        }
        ~PlacingPass()
        {
            layout.m_updating = false;
            layout.endPass();
        }
        PlacingPass(const PlacingPass&) = delete;
        PlacingPass& operator=(const PlacingPass&) = delete;
        UIAnchorLayout& layout;
    };

    // Who hooks to whom, for the passes over changed children of an HTML box. Entries are added as
    // anchors are filed and checked against the group's anchors whenever they are read (anchors are
    // also cleared and replaced without this layout hearing of it): a stale entry costs a look-up,
    // a missing one cannot happen, since every anchor is filed through addReadyAnchor.
    absl::flat_hash_map<std::string, absl::flat_hash_set<const UIWidget*>> m_hookersById;
    absl::flat_hash_set<const UIWidget*> m_parentEndHookers;
    // Set for good once an anchor the index cannot follow is filed.
    bool m_opaque = false;
    uint64_t m_wholePasses = 0;
    // Counts the anchors filed and the groups dropped; starts past every group's "never reported".
    uint64_t m_anchorRevision = 1;
    // Counts the placements and reported changes of the children, in the order they happen: a child
    // placed after the last change of what it hooks to already stands where that puts it.
    uint64_t m_stamp = 0;
    struct ChangedChild
    {
        std::weak_ptr<UIWidget> widget;
        // The stamp of its last reported change.
        uint64_t at = 0;
    };
    std::vector<ChangedChild> m_changed;
    // Where each changed child stands in m_changed; an entry whose widget died names no one, and a
    // new widget at its address is listed anew.
    absl::flat_hash_map<const UIWidget*, size_t> m_changedAt;
    bool m_changedScheduled = false;
    void indexAnchor(const UIWidgetPtr& anchoredWidget, UIAnchorGroup& group, const UIAnchor& anchor);
    void unindexHooker(const UIWidget& anchoredWidget, UIAnchorGroup& group);
    // The children whose anchors hook to the widget now; prunes entries that no longer do.
    std::vector<const UIWidget*> hookersOf(const UIWidget& widget);
    void placeChanged();
    // One deferred placeChanged, however often it is asked for before it runs.
    void schedulePlaceChanged();
};
