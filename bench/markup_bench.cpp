// Reading the markup of one long message for display, as the conversation
// view does on every render of a message it has not cached.
#include <benchmark/benchmark.h>

#include <string>

#include "core_views/markup.hpp"
#include "sevo_core/markup.hpp"

namespace {

// About 100 KB of a realistic message: paragraphs with emphasis, links,
// mentions and emoji, quotes, list items, blank lines and code fences.
const std::string& message() {
    static const std::string text = [] {
        const char* const samples[] = {
            "Ahoj @jana.novakova, posílám *shrnutí* ze včerejška: _nový_ build je na "
            "https://build.example.cz/sevo/1234 a ~starý~ jsem smazal. :tada:\n",
            "> Přeposlaná zpráva od [@Petr Svoboda](mention:8f2c) s odkazem "
            "<https://x.example/a?b=c>\n",
            "- první bod s `inline kódem` a *tučným _a kurzívou_ textem*\n",
            "12) druhý bod, viz [dokumentace](https://docs.example.cz/markup) (a "
            "www.example.cz).\n",
            "\n",
            "```cpp\nint main() {\n    return *p_ + q_; // *not* emphasis\n}\n```\n",
            "Žluťoučký kůň úpěl ďábelské ódy; @team.dev prosím o :eyes: na `a*b*c` před vydáním!\n",
            "   odsazený řádek s neuzavřenou *hvězdičkou a podtržítkem_ a [závorkou\n",
        };
        std::string t;
        t.reserve(110 * 1024);
        for (std::size_t i = 0; t.size() < 100 * 1024; ++i) t += samples[i % std::size(samples)];
        return t;
    }();
    return text;
}

void BM_SevoCoreBlocks(benchmark::State& state) {
    const std::string& text = message();
    for (auto _ : state) benchmark::DoNotOptimize(sevo_core::markup::blocks(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SevoCoreBlocks);

void BM_CoreViewsBlocks(benchmark::State& state) {
    const std::string& text = message();
    for (auto _ : state) benchmark::DoNotOptimize(core_views::markup::blocks(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CoreViewsBlocks);

// Notifications read a message's text span by span, line by line.
void BM_SevoCoreSpansPerLine(benchmark::State& state) {
    const std::string& text = message();
    for (auto _ : state) {
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t lf = text.find('\n', start);
            if (lf == std::string::npos) lf = text.size();
            benchmark::DoNotOptimize(
                sevo_core::markup::spans(std::string_view(text).substr(start, lf - start)));
            start = lf + 1;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SevoCoreSpansPerLine);

void BM_Fold(benchmark::State& state) {
    const std::string& text = message();
    for (auto _ : state) benchmark::DoNotOptimize(sevo_core::markup::fold(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Fold);

} // namespace
