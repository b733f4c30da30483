// Paragraph layout speed: shaping Czech and English paragraphs with bold and
// italic runs, one Arabic and one East Asian paragraph in every ten, fonts
// loaded before timing.
#include <benchmark/benchmark.h>
#include "core_base/env.hpp"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_layout/para.hpp"

using scribola_doc::CharProps;
using scribola_doc::Paragraph;

namespace {

CharProps style(bool bold, bool italic) {
    CharProps c;
    c.font = "Liberation Serif";
    c.size = 11;
    if (bold) c.bold = true;
    if (italic) c.italic = true;
    return c;
}

// Of every ten paragraphs, number 3 is Arabic, number 7 East Asian and the other eight are mixed
// Czech and English; for n = 100 that makes 10, 10 and 80.
std::vector<Paragraph> paragraphs(size_t n) {
    const char* words[] = {"Příliš", "žluťoučký", "kůň", "úpěl", "ďábelské", "ódy", "the",
                           "quick", "brown", "fox", "jumps", "over", "lazy", "dog,", "and",
                           "office", "effect", "document."};
    std::vector<Paragraph> out;
    for (size_t i = 0; i < n; ++i) {
        Paragraph p;
        if (i % 10 == 3) {
            p.text = "مرحبا بالعالم، هذه فقرة عربية فيها 123 رقمًا وكلمات أخرى كثيرة.";
            p.runs.push_back({p.text.size(), style(false, false)});
        } else if (i % 10 == 7) {
            p.text = "中文字体测试，这是一个用于排版的段落。日本語の文章もあります。";
            p.runs.push_back({p.text.size(), style(false, false)});
        } else {
            for (size_t w = 0; w < 60; ++w) {
                // The step of 3 through 18 words visits six of them and then repeats, and i picks
                // where it starts. Paragraph 0 cycles through words 0, 3, 6, 9, 12 and 15;
                // paragraph 1 starts at 7.
                std::string word = std::string(words[(i * 7 + w * 3) % 18]) + " ";
                // Bold falls on words 5, 16, 27, 38 and 49, italic on 7, 20, 33, 46 and 59, so no
                // word here is both.
                bool bold = (w % 11) == 5, italic = (w % 13) == 7;
                p.text += word;
                // Each word is a run of its own, even beside one of the same style. The length is
                // in UTF-8 bytes with the space included: "Příliš " counts 10, not 7. The lengths
                // together must cover the whole text.
                p.runs.push_back({word.size(), style(bold, italic)});
            }
        }
        p.mark = style(false, false);
        out.push_back(std::move(p));
    }
    return out;
}

void BM_LayoutParagraphs(benchmark::State& state) {
    // A value already in the environment wins. This has to precede the first layout, which needs
    // the fonts.
    if (!core_base::env::has("SCRIBOLA_FONT_DIRS"))
        core_base::env::set("SCRIBOLA_FONT_DIRS", "/usr/share/fonts/truetype");
    auto doc = std::make_shared<scribola_doc::Document>(scribola_doc::Document::new_());
    scribola_layout::para::ParaInput in;
    in.document = doc;
    in.width = 468;
    in.proofing = 2;
    auto ps = paragraphs(100);
    // An untimed pass over the same paragraphs, so that loading the fonts they use stays out of
    // the measurement.
    for (const auto& p : ps) benchmark::DoNotOptimize(scribola_layout::para::layout_para(p, in));
    for (auto _ : state)
        for (const auto& p : ps) benchmark::DoNotOptimize(scribola_layout::para::layout_para(p, in));
    // Counts paragraphs, so the reported rate is paragraphs per second.
    state.SetItemsProcessed(state.iterations() * int64_t(ps.size()));
}
BENCHMARK(BM_LayoutParagraphs)->Unit(benchmark::kMillisecond);

} // namespace
