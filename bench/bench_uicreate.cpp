// Rows made by g_ui.createWidget from one qxui style under a vertical box, with one layout pass,
// against the same tree built by direct calls (constructor, setters, addChild) in the same run. The
// 1,000 and 10,000 row figures side by side show whether adding a child costs a pass of the parent's
// whole layout.
#include <benchmark/benchmark.h>

#include "core/eventdispatcher.h"
#include "markup/qxmldocument.h"
#include "ratioreporter.h"
#include "uistage.h"
#include "script/luainterface.h"
#include "ui/uiboxlayout.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace {

constexpr const char* kRowStyle = R"(Row < UIWidget
  size: 100 20
  margin-top: 2
  margin-left: 4
  margin-bottom: 1
  text: row
  background: #204060
)";

// The stage with the row style imported.
struct UiState : UiStage
{
    UiState() { g_ui.importDocumentStyles(QXMLDocument::parseText(kRowStyle, "/bench/rows.qxui")); }
};

UIWidgetPtr makeColumn()
{
    UIWidgetPtr column = UIWidget::create();
    column->setRect(Rect(0, 0, 200, 800));
    column->setLayout(UIVerticalLayout::create(column));
    return column;
}

void finish(benchmark::State& state, const UIWidgetPtr& column)
{
    column->getLayout()->update();
    benchmark::DoNotOptimize(column->getLastChild()->getRect());
    state.PauseTiming();
    column->destroy();
    g_dispatcher.poll();
    state.ResumeTiming();
}

void BM_CreateRowsFromStyle(benchmark::State& state)
{
    UiState ui;
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const UIWidgetPtr column = makeColumn();
        for (int i = 0; i < rows; ++i)
            g_ui.createWidget("Row", column);
        finish(state, column);
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_CreateRowsFromStyle)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CreateRowsByDirectCalls(benchmark::State& state)
{
    UiState ui;
    const int rows = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const UIWidgetPtr column = makeColumn();
        for (int i = 0; i < rows; ++i) {
            const UIWidgetPtr row = UIWidget::create();
            row->setSize(Size(100, 20));
            row->setMarginTop(2);
            row->setMarginLeft(4);
            row->setMarginBottom(1);
            row->setText("row");
            row->setBackgroundColor(Color(0x20, 0x40, 0x60));
            column->addChild(row);
        }
        finish(state, column);
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_CreateRowsByDirectCalls)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({{"BM_CreateRowsFromStyle/1000/real_time", "BM_CreateRowsByDirectCalls/1000/real_time"},
                            {"BM_CreateRowsFromStyle/10000/real_time", "BM_CreateRowsByDirectCalls/10000/real_time"},
                            {"BM_CreateRowsFromStyle/10000/real_time", "BM_CreateRowsFromStyle/1000/real_time"},
                            {"BM_CreateRowsByDirectCalls/10000/real_time", "BM_CreateRowsByDirectCalls/1000/real_time"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
