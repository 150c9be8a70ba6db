// What applying one style node of the style table needs to know of its keys, worked out the first
// time a widget takes the node: the base keys with their setters already found, and which other key
// families the node has at all. Valid while the node stays as it is, which the table's nodes do.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "markup/qxmlnode.h"

class UIWidget;

struct UIStyleKeyPlan
{
    using KeyHandler = void (*)(UIWidget&, const QXMLNodePtr&);

    // How a base key applies: through a setter of the key table, or one of the keys that depend on
    // the widget ("size" on an HTML widget ends the keys, "inherit-text", the "anchors." keys).
    enum class BaseKeyKind : uint8_t
    {
        None,
        Setter,
        Size,
        InheritText,
        Anchor,
    };
    struct BaseKey
    {
        BaseKeyKind kind = BaseKeyKind::None;
        KeyHandler handler = nullptr;
    };
    struct PlannedKey
    {
        // Position among the node's children.
        size_t index;
        BaseKey key;
    };

    // Held, so that no other node takes its address while the plan is kept.
    QXMLNodePtr style;
    // The keys that do something, in the node's order.
    std::vector<PlannedKey> baseKeys;
    // The positions of the keys the text parser reads.
    std::vector<size_t> textKeys;
    bool hasHandlersOrFields = false;
    bool hasImageKeys = false;
    bool hasId = false;
};

using UIStyleKeyPlanPtr = std::shared_ptr<const UIStyleKeyPlan>;
