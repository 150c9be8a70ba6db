// The widget system as the widget benchmarks use it: a script state, one dispatcher, the event and
// widget classes registered and g_ui up, torn down in the reverse order.
#pragma once

#include "bindings/frameworkbindings.h"
#include "bindings/uibindings.h"
#include "core/eventdispatcher.h"
#include "script/luainterface.h"
#include "ui/uimanager.h"

struct UiStage
{
    UiStage()
    {
        g_lua.init();
        g_dispatcher.init(1);
        frameworkbindings::registerEvent();
        uibindings::registerWidgets();
        g_ui.init();
    }

    ~UiStage()
    {
        g_ui.clearStyles();
        g_ui.terminate();
        g_dispatcher.poll();
        g_dispatcher.shutdown();
        g_lua.terminate();
    }
};
