// What the flow placement of an HTML widget needs to know of the siblings before it: the last
// in-flow block or inline sibling, the last floats of each side and the inline line they stand on.
#pragma once

#include <cstdint>
#include <memory>

class UIWidget;

struct FlowContext
{
    std::shared_ptr<UIWidget> previous;
    std::shared_ptr<UIWidget> leftFloat;
    std::shared_ptr<UIWidget> rightFloat;
    // The last float of the side asked for (or the last non-floated sibling for kind 0).
    std::shared_ptr<UIWidget> sameKind;
    int32_t previousIndex = -1;
    int32_t leftFloatIndex = -1;
    int32_t rightFloatIndex = -1;
    bool hasLeftFloat = false;
    bool hasRightFloat = false;
    int32_t lineWidth = 0;
    std::shared_ptr<UIWidget> tallest;
};
