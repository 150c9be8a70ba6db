// Parsing and emitting a generated qxml document of about 1 MB: widget styles with nested children,
// lists, multi-line scripts, quoted texts and variables, as the client's data files hold them.
#include <benchmark/benchmark.h>

#include <string>

#include "core/logger.h"
#include "markup/qxmldocument.h"

namespace {

// Times the parser and the emitter on texts that are built once, in static strings, so that
// generating them stays out of the timed loops. Each text grows until it reaches kDocumentBytes,
// which keeps the inputs nearly equal in size and their byte rates comparable. Each benchmark
// lowers the log output first, runs its loop, then reports the bytes handled over all iterations.
constexpr size_t kDocumentBytes = 1 << 20;

void appendWidget(std::string& text, int index)
{
    const std::string n = std::to_string(index);
    text += "// widget " + n + "\n";
    text += "Widget" + n + " < Panel\n";
    text += "  id: widget" + n + "\n";
    // The remainders vary the numbers but keep them bounded: index 349 gives 149 and 69, since 349
    // % 300 and 349 % 50 are both 49.
    text += "  size: " + std::to_string(100 + index % 300) + " " + std::to_string(20 + index % 50) + "\n";
    text += "  color: $accent\n";
    // The C++ escapes leave backslashes in the document itself, so widget 5 reads "Label \"5\"
    // with\tescapes" and the parser has escapes to resolve.
    text += "  text: \"Label \\\"" + n + "\\\" with\\tescapes\"\n";
    text += "  anchors.left: parent.left\n";
    text += "  margin: [4, 8, 4, 8]\n";
    text += "  $hover\n";
    text += "    background-color: #ff8800ff\n";
    text += "    opacity: 0.85\n";
    text += "  items:\n";
    for (int i = 0; i < 4; ++i)
        text += "    - item " + std::to_string(i) + "\n";
    text += "  @onClick: |\n";
    text += "    local w = self:getChildById('widget" + n + "')\n";
    text += "    if w then\n";
    text += "      w:setVisible(not w:isVisible())\n";
    text += "    end\n";
    text += "  Label\n";
    text += "    id: caption\n";
    text += "    text-align: center\n";
    text += "    font: verdana-11px\n";
    text += "\n";
}

const std::string& documentText()
{
    static const std::string text = [] {
        std::string out = "&accent: \"#3366ccff\"\n";
        // The slack exceeds the length of one widget, so the last append, which may cross
        // kDocumentBytes, causes no reallocation.
        out.reserve(kDocumentBytes + 4096);
        for (int i = 0; out.size() < kDocumentBytes; ++i)
            appendWidget(out, i);
        return out;
    }();
    return text;
}

void quietLogger()
{
    g_logger.setLevel(Fw::LogFatal);
}

void BM_ParseMarkup(benchmark::State& state)
{
    quietLogger();
    const std::string& text = documentText();
    for (auto _ : state) {
        QXMLDocumentPtr doc = QXMLDocument::parseText(text, "bench.qxml");
        benchmark::DoNotOptimize(doc.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseMarkup)->Unit(benchmark::kMillisecond);

void BM_EmitMarkup(benchmark::State& state)
{
    quietLogger();
    // Parsed once before the loop, so only emit() is timed.
    const QXMLDocumentPtr doc = QXMLDocument::parseText(documentText(), "bench.qxml");
    size_t bytes = 0;
    for (auto _ : state) {
        std::string out = doc->emit();
        // The rate is based on the emitted size, which need not equal that of the parsed text.
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_EmitMarkup)->Unit(benchmark::kMillisecond);

// A settings file: thousands of unique keys at one level, the case the sibling index serves.
void BM_ParseWideSettings(benchmark::State& state)
{
    quietLogger();
    // Yields about 32,000 lines, none of them sharing a key because the number is part of it.
    static const std::string text = [] {
        std::string out;
        for (int i = 0; out.size() < kDocumentBytes; ++i)
            out += "setting" + std::to_string(i) + ": value number " + std::to_string(i) + "\n";
        return out;
    }();
    for (auto _ : state) {
        QXMLDocumentPtr doc = QXMLDocument::parseText(text, "settings.qxml");
        benchmark::DoNotOptimize(doc.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseWideSettings)->Unit(benchmark::kMillisecond);

// The same keys written again and again (a file appended to by hand): every later line replaces its
// namesake, which must not cost a scan of the siblings.
void BM_ParseRepeatedKeys(benchmark::State& state)
{
    quietLogger();
    static const std::string text = [] {
        constexpr int kKeys = 20000;
        std::string out;
        for (int i = 0; out.size() < kDocumentBytes; ++i)
            out += "key" + std::to_string(i % kKeys) + (i < kKeys ? ": first\n" : ": again\n");
        return out;
    }();
    for (auto _ : state) {
        QXMLDocumentPtr doc = QXMLDocument::parseText(text, "settings.qxml");
        benchmark::DoNotOptimize(doc.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseRepeatedKeys)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
