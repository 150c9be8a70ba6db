// What the HTML fuzz targets check of the widget tree an input left: every widget reached once, each
// child linking back to its parent and found at its index, and the files a target writes its input to.
#pragma once

#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "ui/uiwidget.h"

namespace fuzzui {

// True when the tree below top is sound; the widgets below top are appended to all when given.
inline bool treeHolds(const UIWidgetPtr& top, std::vector<UIWidgetPtr>* all = nullptr)
{
    std::vector<UIWidgetPtr> pending{top};
    while (!pending.empty()) {
        const UIWidgetPtr widget = pending.back();
        pending.pop_back();
        int index = 0;
        for (const UIWidgetPtr& child : widget->getChildren()) {
            if (child->getParent() != widget || child->isDestroyed() || child->getChildIndex() != ++index)
                return false;
            if (all)
                all->push_back(child);
            pending.push_back(child);
        }
    }
    return true;
}

inline void writeFile(const std::filesystem::path& path, std::string_view text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

} // namespace fuzzui
