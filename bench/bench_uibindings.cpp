// The widget bindings against hand-written lua_CFunctions doing the same work: UIWidget.getRect
// building its rectangle table, and getChildren pushing the children of a widget with 1,000 of them.
// The method syntax (w:getRect(), a lookup through "__index" first) has its own case. The end of the
// output puts each figure beside the hand-written one from the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/graphicalapplication.h"
#include "core/eventdispatcher.h"
#include "ratioreporter.h"
#include "scriptloops.h"
#include "script/luainterface.h"
#include "ui/uiwidget.h"

namespace {

constexpr int kRectCalls = 10'000'000;
constexpr int kChildren = 1000;
constexpr int kChildrenCalls = 2000;

// The rectangle table by hand: the object from its userdata, four fields.
int rawGetRect(lua_State* L)
{
    const auto* widget = static_cast<UIWidget*>(g_lua.toScriptObject(1));
    const Rect& rect = widget->getRect();
    lua_createtable(L, 0, 4);
    lua_pushinteger(L, rect.x());
    lua_setfield(L, -2, "x");
    lua_pushinteger(L, rect.y());
    lua_setfield(L, -2, "y");
    lua_pushinteger(L, rect.width());
    lua_setfield(L, -2, "width");
    lua_pushinteger(L, rect.height());
    lua_setfield(L, -2, "height");
    return 1;
}

// The children by hand: one array of their objects.
int rawGetChildren(lua_State* L)
{
    const auto* widget = static_cast<UIWidget*>(g_lua.toScriptObject(1));
    const UIWidgetList& children = widget->getChildren();
    lua_createtable(L, static_cast<int>(children.size()), 0);
    int index = 1;
    for (const UIWidgetPtr& child : children) {
        g_lua.pushScriptObject(child, typeid(UIWidget));
        lua_rawseti(L, -2, index++);
    }
    return 1;
}

class UiBench
{
public:
    UiBench()
    {
        LuaInterface::designateLuaThread(-1);
        g_dispatcher.init(1);
        g_lua.init();
        g_app.registerLuaFunctions();
        lua_pushcfunction(g_lua.getState(), &rawGetRect);
        g_lua.setGlobal("rawGetRect");
        lua_pushcfunction(g_lua.getState(), &rawGetChildren);
        g_lua.setGlobal("rawGetChildren");

        m_widget = UIWidget::create();
        m_widget->setRect(Rect(1, 2, 30, 40));
        m_parent = UIWidget::create();
        for (int i = 0; i < kChildren; ++i)
            m_parent->addChild(UIWidget::create());
        g_lua.pushScriptObject(m_widget);
        g_lua.setGlobal("w");
        g_lua.pushScriptObject(m_parent);
        g_lua.setGlobal("parent");

        const std::string rects = std::to_string(kRectCalls);
        const std::string lists = std::to_string(kChildrenCalls);
        scriptloops::load("rectBound", "local f, w = UIWidget.getRect, w for i = 1, " + rects + " do f(w) end");
        scriptloops::load("rectRaw", "local f, w = rawGetRect, w for i = 1, " + rects + " do f(w) end");
        scriptloops::load("rectMethod", "local w = w for i = 1, " + rects + " do w:getRect() end");
        scriptloops::load("childrenBound", "local f, p = UIWidget.getChildren, parent for i = 1, " + lists + " do f(p) end");
        scriptloops::load("childrenRaw", "local f, p = rawGetChildren, parent for i = 1, " + lists + " do f(p) end");
    }

    ~UiBench()
    {
        m_parent->destroy();
        m_widget->destroy();
        m_parent.reset();
        m_widget.reset();
        g_lua.terminate();
        g_dispatcher.shutdown();
    }

private:
    UIWidgetPtr m_widget;
    UIWidgetPtr m_parent;
};

UiBench& bench()
{
    static UiBench instance;
    return instance;
}

void runLoop(benchmark::State& state, const char* loop, int calls)
{
    bench();
    scriptloops::measure(state, loop, calls);
}

void BM_GetRectBound(benchmark::State& state) { runLoop(state, "rectBound", kRectCalls); }
void BM_GetRectRaw(benchmark::State& state) { runLoop(state, "rectRaw", kRectCalls); }
void BM_GetRectMethodSyntax(benchmark::State& state) { runLoop(state, "rectMethod", kRectCalls); }
void BM_GetChildrenBound(benchmark::State& state) { runLoop(state, "childrenBound", kChildrenCalls); }
void BM_GetChildrenRaw(benchmark::State& state) { runLoop(state, "childrenRaw", kChildrenCalls); }

BENCHMARK(BM_GetRectRaw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GetRectBound)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GetRectMethodSyntax)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GetChildrenRaw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GetChildrenBound)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return runWithRatios(argc, argv,
                         {{"BM_GetRectBound/iterations:3", "BM_GetRectRaw/iterations:3"},
                          {"BM_GetRectMethodSyntax/iterations:3", "BM_GetRectRaw/iterations:3"},
                          {"BM_GetChildrenBound/iterations:3", "BM_GetChildrenRaw/iterations:3"}});
}
