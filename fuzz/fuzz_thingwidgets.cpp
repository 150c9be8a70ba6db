// Applies every top-level node of fuzzed qxml text as a style to the minimap and the five thing
// widgets, then draws each into the foreground pool (recorded, no GL). A bad value may only end that
// style with its one logged cast error; nothing may crash, leak or misbehave.
#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string_view>
#include <vector>

#include "app/gameconfig.h"
#include "app/graphicalapplication.h"
#include "bindings/uibindings.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/view/uicreature.h"
#include "client/view/uieffect.h"
#include "client/view/uiitem.h"
#include "client/view/uiminimap.h"
#include "client/view/uisprite.h"
#include "client/world/minimap.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "graphics/drawpoolmanager.h"
#include "markup/qxmldocument.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"

namespace {

void tearDown()
{
    g_drawPool.terminate();
    g_dispatcher.shutdown();
    g_things.terminate();
    g_lua.terminate();
    g_resources.terminate();
}

void setUp()
{
    g_logger.setLevel(Fw::LogFatal);
    g_resources.init("fuzz_thingwidgets");
    g_lua.init();
    g_dispatcher.init(1);
    uibindings::registerWidgets();
    g_things.init();
    for (ThingCategory category : {ThingCategoryItem, ThingCategoryCreature, ThingCategoryEffect, ThingCategoryMissile}) {
        auto& list = g_things.editThingTypes(category);
        list.clear();
        for (uint16_t id = 0; id < 8; ++id) {
            auto type = std::make_shared<ThingType>();
            type->setIdentity(id, category);
            type->setSize(Size(1, 1));
            type->setGrid(1, category == ThingCategoryCreature ? 4 : 1, 1, 1, 1);
            list.push_back(type);
        }
    }
    g_minimap.setFloorCount(g_gameConfig.getMapMaxZ() + 1);
    g_minimap.getBlock(Position(1000, 1000, 7))->tiles()[0].color = 12;
    g_drawPool.createPools();
    g_app.optimize(false);
    std::atexit(tearDown);
}

std::vector<UIWidgetPtr> makeWidgets()
{
    auto minimap = UIMinimap::create();
    minimap->setCameraPosition(Position(1000, 1000, 7));
    std::vector<UIWidgetPtr> widgets{minimap, UIItem::create(), UIEffect::create(), UIMissile::create(),
                                     UISprite::create(), UICreature::create()};
    for (const UIWidgetPtr& widget : widgets)
        widget->setRect(Rect(0, 0, 64, 64));
    return widgets;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        setUp();
        return true;
    }();
    (void)ready;

    QXMLDocumentPtr document;
    try {
        document = QXMLDocument::parseText(std::string_view(reinterpret_cast<const char*>(data), size), "/fuzz.qxui");
    } catch (const std::exception&) {
        return 0;
    }
    const std::vector<UIWidgetPtr> widgets = makeWidgets();
    for (const QXMLNodePtr& style : document->children()) {
        if (!style)
            continue;
        for (const UIWidgetPtr& widget : widgets)
            widget->applyStyle(style);
    }
    DrawPool* pool = g_drawPool.get(DrawPoolType::FOREGROUND);
    pool->discardFrame();
    pool->resetForFrame();
    g_drawPool.select(DrawPoolType::FOREGROUND);
    for (const UIWidgetPtr& widget : widgets)
        widget->drawSelf(DrawPoolType::FOREGROUND);
    g_drawPool.select(DrawPoolType::LAST);
    pool->discardFrame();
    for (const UIWidgetPtr& widget : widgets)
        widget->destroy();
    g_dispatcher.poll();
    // The events pushed the widgets into the script state, whose references go with its next
    // collection: a widget held only there lives in LuaJIT's memory, which the leak check misses.
    lua_gc(g_lua.getState(), LUA_GCCOLLECT, 0);
    return 0;
}
