// What one long paragraph without a line break costs in memory, a character
// at a time: the document model's own text and runs, the paragraph's layout
// (what it keeps and the most it held while it was made) and the pages laid
// out from it (the result with its cache, and the peak), left-aligned and
// justified; and the same for the long paragraphs the Markdown reader makes
// of a list nested past its depth: one of mostly spaces from an indented
// list, one of list markers from a hostile line of them. Sizes in MB of text
// (one byte a character: the text is ASCII) are the argument. The
// heap is counted at every C++ allocation of the program, whose global
// operators are replaced here; the whole heap in use (C++ and the C of the
// shaping and font code) is read at the same points, and the peak resident
// set's growth over the run gives the C heap's peak too.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>

#include "layout_document.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/props.hpp"
#include "scribola_formats/markdown.hpp"
#include "scribola_layout/cache.hpp"
#include "scribola_layout/page.hpp"
#include "scribola_layout/para.hpp"

namespace {

std::atomic<std::size_t> live{0}, peak{0};

void* counted(std::size_t n, std::size_t align = 0) {
    void* p = align ? std::aligned_alloc(align, (n + align - 1) / align * align) : std::malloc(n ? n : 1);
    if (!p)
        return nullptr;
    const std::size_t now = live.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) + malloc_usable_size(p);
    std::size_t top = peak.load(std::memory_order_relaxed);
    while (now > top && !peak.compare_exchange_weak(top, now, std::memory_order_relaxed)) {
    }
    return p;
}

void released(void* p) noexcept {
    if (!p)
        return;
    live.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}

void* counted_or_throw(std::size_t n, std::size_t align = 0) {
    if (void* p = counted(n, align))
        return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t n) { return counted_or_throw(n); }
void* operator new[](std::size_t n) { return counted_or_throw(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void* operator new(std::size_t n, std::align_val_t a) { return counted_or_throw(n, std::size_t(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return counted_or_throw(n, std::size_t(a)); }
void operator delete(void* p) noexcept { released(p); }
void operator delete[](void* p) noexcept { released(p); }
void operator delete(void* p, std::size_t) noexcept { released(p); }
void operator delete[](void* p, std::size_t) noexcept { released(p); }
void operator delete(void* p, std::align_val_t) noexcept { released(p); }
void operator delete[](void* p, std::align_val_t) noexcept { released(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { released(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { released(p); }

namespace {

void use_fonts() {
    bench_layout::use_fonts("scribola-long-paragraph-bench",
                            {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
}

// The whole heap in use, C and C++ (shaping and font code allocate in C).
std::size_t c_heap() { return mallinfo2().uordblks; }

// The most the process has held in memory, in bytes.
double max_rss() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) * 1024.0;
}

// One paragraph of `bytes` characters of English words and one run.
scribola_doc::Paragraph long_paragraph(std::size_t bytes, bool justified = false) {
    scribola_doc::Paragraph p;
    p.text.reserve(bytes);
    for (unsigned i = 0; p.text.size() < bytes; ++i) {
        p.text += bench_layout::english[i % 18];
        p.text += ' ';
    }
    p.text.resize(bytes);
    p.text.shrink_to_fit(); // as the readers leave a paragraph's text
    p.runs.push_back({p.text.size(), bench_layout::char_props(false, false)});
    p.mark = bench_layout::char_props(false, false);
    if (justified)
        p.props.align = scribola_doc::props::Align::Justify;
    return p;
}

// Markdown of a list of `bytes`, each item two spaces deeper than the one
// before: past the reader's depth the items are one paragraph of their lines,
// their indents kept, nearly all of it spaces.
std::string indented_list(std::size_t bytes) {
    std::string md;
    for (std::size_t i = 0; md.size() < bytes; ++i)
        md += std::string(2 * i, ' ') + "- item " + std::to_string(i) + "\n";
    return md;
}

// Markdown of one line of `bytes` of list markers: each opens a list nested
// in the one before, and past the reader's depth the rest of the line is one
// paragraph of markers and spaces.
std::string marker_line(std::size_t bytes) {
    std::string md;
    md.reserve(bytes + 2);
    while (md.size() + 2 < bytes)
        md += "- ";
    md += "x\n";
    return md;
}

// Where the heap stands: the C++ heap counted here and the C heap in use.
struct Mark {
    std::size_t cxx = live.load(), c = c_heap();
};

// The document a run lays out, made from the size in bytes.
using MakeDocument = scribola_doc::Document (*)(std::size_t bytes);

scribola_doc::Document words_document(std::size_t bytes) {
    auto doc = scribola_doc::Document::new_();
    doc.body = {scribola_doc::BlockRef(scribola_doc::Block(long_paragraph(bytes)))};
    return doc;
}
scribola_doc::Document justified_document(std::size_t bytes) {
    auto doc = scribola_doc::Document::new_();
    doc.body = {scribola_doc::BlockRef(scribola_doc::Block(long_paragraph(bytes, true)))};
    return doc;
}
scribola_doc::Document indented_list_document(std::size_t bytes) {
    return scribola_formats::markdown::import(indented_list(bytes));
}
scribola_doc::Document marker_line_document(std::size_t bytes) {
    return scribola_formats::markdown::import(marker_line(bytes));
}

// The document's longest paragraph: the one measured.
const scribola_doc::Paragraph& longest(const scribola_doc::Document& doc) {
    const scribola_doc::Paragraph* best = nullptr;
    for (const auto& b : doc.body)
        if (const auto* p = b->para(); p && (!best || p->text.size() > best->text.size()))
            best = p;
    return *best;
}

void measure(benchmark::State& state, MakeDocument make) {
    use_fonts();
    const std::size_t bytes = std::size_t(state.range(0)) << 20;
    {
        // Fonts, patterns and caches that any layout loads once.
        auto doc = scribola_doc::Document::new_();
        doc.body = {scribola_doc::BlockRef(scribola_doc::Block(long_paragraph(2000)))};
        scribola_layout::LayoutCache cache;
        benchmark::DoNotOptimize(scribola_layout::layout(doc, cache, {}));
    }
    for (auto _ : state) {
        const double rss0 = max_rss();
        const Mark start;
        const auto made = std::chrono::steady_clock::now();
        auto doc = std::make_shared<scribola_doc::Document>(make(bytes));
        state.counters["model_s"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - made).count();
        const Mark model;
        const scribola_doc::Paragraph& para = longest(*doc);
        const double chars = double(para.text.size());
        state.counters["model_B_per_char"] = double(model.cxx - start.cxx) / chars;
        std::size_t spaces = 0;
        for (const char c : para.text)
            spaces += c == ' ';
        state.counters["spaces"] = double(spaces) / chars;

        // The paragraph's layout alone.
        peak = live.load();
        const auto t0 = std::chrono::steady_clock::now();
        {
            scribola_layout::para::ParaInput in;
            in.document = doc;
            in.width = 451;
            auto laid = scribola_layout::para::layout_para(para, in);
            const Mark kept;
            state.counters["para_kept_B_per_char"] = double(kept.cxx - model.cxx) / chars;
            state.counters["para_kept_heap_B_per_char"] = (double(kept.c) - double(model.c)) / chars;
            state.counters["para_peak_B_per_char"] = double(peak.load() - model.cxx) / chars;
            state.counters["lines"] = double(laid.lines.size());
            double coded = 0;
            for (const auto& ln : laid.lines)
                coded += ln.positions.coded();
            state.counters["coded_lines"] = coded / double(laid.lines.size());
        }
        const auto t1 = std::chrono::steady_clock::now();
        state.counters["para_s"] = std::chrono::duration<double>(t1 - t0).count();

        // The pages of the document, with the cache they are kept in.
        peak = live.load();
        const Mark before_pages;
        {
            scribola_layout::LayoutCache cache;
            auto pages = scribola_layout::layout(*doc, cache, {});
            const Mark kept;
            state.counters["pages_kept_B_per_char"] = double(kept.cxx - before_pages.cxx) / chars;
            state.counters["pages_kept_heap_B_per_char"] = (double(kept.c) - double(before_pages.c)) / chars;
            state.counters["pages_peak_B_per_char"] = double(peak.load() - before_pages.cxx) / chars;
            state.counters["pages"] = double(pages.pages.size());
        }
        state.counters["pages_s"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
        // The resident set's growth over the whole run, C heap included.
        state.counters["peak_rss_B_per_char"] = (max_rss() - rss0) / chars;
    }
}
void BM_LongParagraphBytes(benchmark::State& state) { measure(state, words_document); }
// Justified, as most real documents' text is: each line spreads its spaces
// by its own amount.
void BM_LongJustifiedParagraphBytes(benchmark::State& state) { measure(state, justified_document); }
// Mostly spaces: an indented list, read from Markdown.
void BM_SpacedParagraphBytes(benchmark::State& state) { measure(state, indented_list_document); }
// List markers and spaces: a hostile deep list, read from Markdown.
void BM_DeepListParagraphBytes(benchmark::State& state) { measure(state, marker_line_document); }
BENCHMARK(BM_LongParagraphBytes)->Arg(2)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_LongJustifiedParagraphBytes)->Arg(2)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_SpacedParagraphBytes)->Arg(2)->Arg(16)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_DeepListParagraphBytes)->Arg(2)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
