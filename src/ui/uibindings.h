// The script interface of the widget tree: the classes UIWidget, UILayout and UIAnchorLayout.
#pragma once

namespace uibindings {

// The widget classes and the Event method the layouts' deferred updates expose.
void registerWidgets();

} // namespace uibindings
