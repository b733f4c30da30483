// Paragraph layout: a generated 300-page document (Czech and English, bold and
// italic, one Arabic and one CJK paragraph a page) laid out with an empty
// cache (also justified, with and without automatic hyphenation), and the
// relayout after one keystroke in a 12-line paragraph.
#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_layout/cache.hpp"
#include "scribola_layout/fields.hpp"
#include "scribola_layout/para.hpp"

#include <benchmark/benchmark.h>

#include "layout_document.hpp"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace scribola_layout;
using scribola_doc::Paragraph;

namespace {

using bench_layout::char_props;
using bench_layout::czech;
using bench_layout::english;

void use_fonts() {
    bench_layout::use_fonts("scribola-layout-bench",
                            {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                             "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
                             "/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf",
                             "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
                             "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"});
}

// A paragraph of about 60 words with a bold and an italic stretch.
Paragraph prose(unsigned seed, int words = 60) {
    Paragraph p;
    const bool cz = seed % 2 == 0;
    std::string plain, bold, italic;
    for (int i = 0; i < words; ++i) {
        const char* w = cz ? czech[(seed * 7 + i * 3) % 16] : english[(seed * 5 + i * 7) % 18];
        std::string word = std::string(w) + (i + 1 < words ? " " : ".");
        if (i < 10)
            plain += word;
        else if (i < 13)
            bold += word;
        else if (i < 30)
            plain += word;
        else if (i < 33)
            italic += word;
        else
            plain += word;
    }
    // Runs: plain, bold, plain, italic, plain (the plain text is cut in three).
    const std::size_t a = plain.size() / 3, b = 2 * plain.size() / 3;
    const std::string parts[] = {plain.substr(0, a), bold, plain.substr(a, b - a), italic,
                                 plain.substr(b)};
    const bool flags[][2] = {
        {false, false}, {true, false}, {false, false}, {false, true}, {false, false}};
    for (int k = 0; k < 5; ++k) {
        if (parts[k].empty())
            continue;
        p.text += parts[k];
        p.runs.push_back({parts[k].size(), char_props(flags[k][0], flags[k][1])});
    }
    p.mark = char_props(false, false);
    return p;
}

Paragraph single(const std::string& text) {
    Paragraph p;
    p.text = text;
    p.runs.push_back({text.size(), char_props(false, false)});
    p.mark = char_props(false, false);
    return p;
}

std::vector<Paragraph> document_paragraphs() {
    std::vector<Paragraph> out;
    for (unsigned page = 0; page < 300; ++page) {
        for (unsigned k = 0; k < 8; ++k)
            out.push_back(prose(page * 10 + k));
        out.push_back(
            single("مرحبا بكم في هذه الوثيقة التي تحتوي على فقرة عربية واحدة في كل صفحة 2024"));
        out.push_back(
            single("这是一个中文段落，每一页都有一个，用于测试东亚文字的换行和字体回退。"));
    }
    return out;
}

struct Setup {
    std::shared_ptr<scribola_doc::Document> doc;
    para::ParaInput in;
    Setup() {
        use_fonts();
        doc = std::make_shared<scribola_doc::Document>(scribola_doc::Document::new_());
        in.document = doc;
        in.width = 451; // a Letter page with 1-inch margins
        in.proofing = 2;
    }
};

// Lays the paragraphs out once untimed (fonts, patterns), then per iteration.
void lay_out_all(benchmark::State& state, const Setup& s, const std::vector<Paragraph>& paras) {
    for (const auto& p : paras)
        benchmark::DoNotOptimize(para::layout_para(p, s.in));
    for (auto _ : state) {
        std::size_t lines = 0;
        for (const auto& p : paras)
            lines += para::layout_para(p, s.in).lines.size();
        benchmark::DoNotOptimize(lines);
    }
    state.counters["paragraphs/s"] =
        benchmark::Counter(double(paras.size()), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LayoutDocument(benchmark::State& state) {
    Setup s;
    lay_out_all(state, s, document_paragraphs());
}
BENCHMARK(BM_LayoutDocument)->Unit(benchmark::kMillisecond);

// The same 300 pages justified, with automatic hyphenation off (0) and on
// (1): hyphenation may cost at most a tenth more.
void BM_LayoutJustified(benchmark::State& state) {
    Setup s;
    s.doc->settings.mut().auto_hyphenation = state.range(0) != 0;
    auto paras = document_paragraphs();
    for (auto& p : paras)
        p.props.align = scribola_doc::props::Align::Justify;
    lay_out_all(state, s, paras);
}
BENCHMARK(BM_LayoutJustified)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One character typed into a 12-line paragraph: it misses, its neighbours hit.
void BM_RelayoutAfterKeystroke(benchmark::State& state) {
    Setup s;
    LayoutCache cache;
    fields::FieldCtx ctx;
    ctx.document = s.doc;
    ctx.cache = &cache;
    std::vector<Paragraph> around = {prose(1), prose(2, 185), prose(3)};
    for (const auto& p : around)
        cache.para(ctx, p, nullptr, {}, std::nullopt, s.in.width);
    const auto lines =
        cache.para(ctx, around[1], nullptr, {}, std::nullopt, s.in.width)->lines.size();
    bool typed = false;
    for (auto _ : state) {
        // Type a letter, then take it back: the paragraph keeps its length.
        if (!typed)
            around[1].text.insert(40, 1, 'x'), around[1].runs[0].len += 1;
        else
            around[1].text.erase(40, 1), around[1].runs[0].len -= 1;
        typed = !typed;
        around[1].rev = scribola_doc::para::next_rev();
        for (const auto& p : around)
            benchmark::DoNotOptimize(cache.para(ctx, p, nullptr, {}, std::nullopt, s.in.width));
    }
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_RelayoutAfterKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace
