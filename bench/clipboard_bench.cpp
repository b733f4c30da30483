// Copy and paste through the full command dispatch on a long document, each
// paste with its undo snapshot; and clipboard HTML read through the real reader.
#include <benchmark/benchmark.h>

#include <string>

#include "long_document.hpp"
#include "scribola_engine/session.hpp"

using scribola_doc::Document;
using scribola_doc::Pos;
using scribola_engine::session::Selection;
using scribola_engine::session::Session;

namespace {

jsonkit::Value range(std::uint32_t a, std::uint32_t b) {
    return jsonkit::Value(
        jsonkit::Object{{"anchor", jsonkit::Value(jsonkit::Object{{"block", a}, {"off", 0}})},
                     {"focus", jsonkit::Value(jsonkit::Object{{"block", b}, {"off", 0}})}});
}

// Copies three paragraphs, then pastes them back at alternating places.
void BM_CopyThenPasteThreeParagraphs(benchmark::State& state) {
    Session s(long_document());
    const jsonkit::Value none(jsonkit::Object{});
    (void)s.run("select.range", range(100, 103));
    (void)s.run("edit.copy", none);
    std::uint32_t at = 0;
    for (auto _ : state) {
        s.selection = Selection::caret(Pos::body(500 + (at++ % 1000), 6));
        auto r = s.run("edit.paste", none);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_CopyThenPasteThreeParagraphs);

void BM_CopyOneParagraph(benchmark::State& state) {
    Session s(long_document());
    const jsonkit::Value none(jsonkit::Object{});
    std::uint32_t at = 0;
    for (auto _ : state) {
        const std::uint32_t b = 10 + (at++ % 2000);
        (void)s.run("select.range", range(b, b + 1));
        auto r = s.run("edit.copy", none);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_CopyOneParagraph);

// A list and a small table of clipboard HTML behind the clipboard header.
void BM_PasteClipboardHtml(benchmark::State& state) {
    Session s(long_document());
    const jsonkit::Value args(jsonkit::Object{
        {"html", "<html><body><!--StartFragment--><ul><li>one</li><li>two</li></ul>"
                 "<table><tr><td>a</td><td>b</td></tr></table><!--EndFragment--></body></html>"},
        {"text", "other"}});
    std::uint32_t at = 0;
    for (auto _ : state) {
        s.selection = Selection::caret(Pos::body(500 + (at++ % 1000), 6));
        auto r = s.run("edit.paste", args);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_PasteClipboardHtml);

} // namespace
