// The widget system as the application and the client hooks reach it.
#pragma once

#include <string_view>

#include "client/clientservices.h"

// Forwards to g_ui; the thread rules are those of g_ui.
class WidgetInterface : public ClientInterfaceService
{
public:
    void init() override;
    void render() override;
    void inputEvent(const InputEvent& event) override;
    void resizeRoot(const Size& size) override;
    void terminate() override;
    // The map widget with the id, wrapped for the client; empty when none or not a map widget.
    MapWidgetPtr findMapWidget(std::string_view id) override;
};
