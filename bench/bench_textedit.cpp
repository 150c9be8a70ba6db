// Coloured text and the text edit. A 200-byte chat line with three colour segments and two spans
// through setColoredText, against the same line parsed by std::regex with the same two patterns and
// set as the text (aim: at most 0.3 of it). One character typed at the end of a 10 KB multiline text
// edit (layout, cursor kept in view), against setText of the same text on a plain widget (aim: at
// most 2 times it). Each pair runs in the same process, so their ratio comes from one machine state.
// Then long markup at three sizes each (see setColoredTextOf).
#include <benchmark/benchmark.h>

#include <memory>
#include <regex>
#include <string>

#include "core/eventdispatcher.h"
#include "ratioreporter.h"
#include "text/bitmapfont.h"
#include "text/fontmanager.h"
#include "ui/uitextedit.h"
#include "ui/uiwidget.h"
#include "uistage.h"

namespace {

// Every byte 32..255 five pixels wide and ten high, as the chat font's metrics go.
BitmapFontPtr uniformFont()
{
    auto font = std::make_shared<BitmapFont>("bench");
    font->setGlyphHeight(10);
    font->setGlyphSpacing(Size(1, 2));
    for (int c = 32; c < 256; ++c)
        font->setGlyph(static_cast<uint8_t>(c), Rect((c % 16) * 5, (c / 16) * 10, 5, 10), Size(5, 10), Point(), 5);
    font->applyFixedGlyphs();
    return font;
}

struct TextStage : UiStage
{
    TextStage() { g_fonts.setDefaultWidgetFont(uniformFont()); }
    ~TextStage() { g_fonts.setDefaultWidgetFont(nullptr); }
};

std::string chatLine()
{
    std::string line = "12:04 Traveller [12]: {have you seen the, #ff8000} [text-event]north gate[/text-event] "
                       "{of the old town, #00ff00} today? ask [text-event]Merchant Ilva[/text-event] or the "
                       "{guards, yellow} near the well, they know the way";
    while (line.size() < 200)
        line += '.';
    return line.substr(0, 200);
}

void BM_SetColoredText(benchmark::State& state)
{
    TextStage stage;
    const UIWidgetPtr widget = UIWidget::create();
    widget->setRect(Rect(0, 0, 600, 40));
    widget->setTextWrap(true);
    const std::string line = chatLine();
    for (auto _ : state) {
        widget->setColoredText(line);
        benchmark::DoNotOptimize(widget->getDrawText().data());
    }
    widget->destroy();
}
BENCHMARK(BM_SetColoredText)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same parse as setColoredText, by the two patterns in std::regex, then the text set plain.
void BM_StdRegexColoredText(benchmark::State& state)
{
    TextStage stage;
    const UIWidgetPtr widget = UIWidget::create();
    widget->setRect(Rect(0, 0, 600, 40));
    widget->setTextWrap(true);
    const std::string line = chatLine();
    const std::regex colorPattern(R"(\{([^\}]+),[ ]*([^\}]+)\})");
    const std::regex eventPattern(R"(\[text-event\](.*?)\[/text-event\])");
    std::size_t round = 0;
    for (auto _ : state) {
        std::string out;
        TextColorRuns runs;
        std::size_t spans = 0;
        const auto plain = [&](const std::string& segment) {
            std::string result;
            auto begin = segment.cbegin();
            std::smatch match;
            while (std::regex_search(begin, segment.cend(), match, eventPattern)) {
                result.append(begin, match[0].first);
                result += match.str(1);
                ++spans;
                begin = match[0].second;
            }
            result.append(begin, segment.cend());
            return result;
        };
        auto rest = line.cbegin();
        std::smatch match;
        while (std::regex_search(rest, line.cend(), match, colorPattern)) {
            if (match[0].first != rest) {
                runs.emplace_back(static_cast<int>(out.size()), Color::white);
                out += plain(std::string(rest, match[0].first));
            }
            runs.emplace_back(static_cast<int>(out.size()), Color(match.str(2)));
            out += plain(match.str(1));
            rest = match[0].second;
        }
        if (rest != line.cend()) {
            runs.emplace_back(static_cast<int>(out.size()), Color::white);
            out += plain(std::string(rest, line.cend()));
        }
        // Alternating so that the text always changes and is laid out.
        widget->setText((++round & 1) != 0 ? out : out + " ");
        benchmark::DoNotOptimize(runs.data());
        benchmark::DoNotOptimize(spans);
    }
    widget->destroy();
}
BENCHMARK(BM_StdRegexColoredText)->Unit(benchmark::kMicrosecond)->UseRealTime();

// setColoredText of long markup from a server, at three sizes each (aim: twice the text costs at most
// about twice the time): a line of spans, one colour segment of span pairs, and spans nested in one
// another. The widget does not wrap, so the rows measure the markup and the plain layout.
void setColoredTextOf(benchmark::State& state, const std::string& text)
{
    TextStage stage;
    const UIWidgetPtr widget = UIWidget::create();
    widget->setRect(Rect(0, 0, 600, 40));
    for (auto _ : state) {
        widget->setColoredText(text);
        benchmark::DoNotOptimize(widget->getText().data());
    }
    widget->destroy();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_SetColoredTextLineOfSpans(benchmark::State& state)
{
    std::string text;
    while (text.size() < static_cast<size_t>(state.range(0)))
        text += "12:04 {Traveller, #ff8000}: see [text-event]north gate[/text-event] and [text-event]Ilva[/text-event] ";
    setColoredTextOf(state, text);
}
BENCHMARK(BM_SetColoredTextLineOfSpans)->Arg(32 << 10)->Arg(64 << 10)->Arg(128 << 10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SetColoredTextEventPairs(benchmark::State& state)
{
    std::string text;
    for (int64_t i = 0; i < state.range(0); ++i)
        text += "[text-event]x[/text-event]";
    setColoredTextOf(state, text);
}
BENCHMARK(BM_SetColoredTextEventPairs)->Arg(10'000)->Arg(20'000)->Arg(40'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SetColoredTextNestedEvents(benchmark::State& state)
{
    std::string text;
    for (int64_t i = 0; i < state.range(0); ++i)
        text += "[text-event]";
    text += "x";
    for (int64_t i = 0; i < state.range(0); ++i)
        text += "[/text-event]";
    setColoredTextOf(state, text);
}
BENCHMARK(BM_SetColoredTextNestedEvents)->Arg(25'000)->Arg(50'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

std::string tenKilobytes()
{
    std::string text;
    while (text.size() < 10 * 1024)
        text += "the quick brown fox jumps over the lazy dog near the old well\n";
    return text;
}

void BM_TypeAtEndOf10KB(benchmark::State& state)
{
    TextStage stage;
    const UITextEditPtr edit = UITextEdit::create();
    edit->setRect(Rect(0, 0, 400, 300));
    edit->setMultiline(true);
    const std::string text = tenKilobytes();
    edit->setText(text);
    edit->setCursorPos(-1, true);
    for (auto _ : state) {
        edit->onKeyText("x");
        benchmark::DoNotOptimize(edit->getTextVirtualOffset());
        state.PauseTiming();
        edit->onKeyPress(3, 0, 0);
        state.ResumeTiming();
    }
    edit->destroy();
}
BENCHMARK(BM_TypeAtEndOf10KB)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SetTextOfPlainWidget10KB(benchmark::State& state)
{
    TextStage stage;
    const UIWidgetPtr widget = UIWidget::create();
    widget->setRect(Rect(0, 0, 400, 300));
    const std::string text = tenKilobytes();
    const std::string typed = text + "x";
    std::size_t round = 0;
    for (auto _ : state) {
        widget->setText((++round & 1) != 0 ? typed : text);
        benchmark::DoNotOptimize(widget->getTextSize());
    }
    widget->destroy();
}
BENCHMARK(BM_SetTextOfPlainWidget10KB)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({{"BM_SetColoredText/real_time", "BM_StdRegexColoredText/real_time"},
                            {"BM_TypeAtEndOf10KB/real_time", "BM_SetTextOfPlainWidget10KB/real_time"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
