// HTML import speed: pasted word-processor HTML (nested lists, tables and
// inline styles everywhere) and a plain mail body.
#include <benchmark/benchmark.h>

#include <string>

#include "scribola_doc/document.hpp"
#include "scribola_formats/html.hpp"

namespace {

// Adds whole blocks until the text reaches the target, so the result runs over by up to one block
// plus the closing tags. A block is a styled paragraph, a list three levels deep and a table of
// three rows by four cells.
std::string word_processor_html(std::size_t target) {
    std::string s = "<html><head><meta charset=utf-8><title>Pasted</title>"
                    "<style>p.MsoNormal{margin:0}</style></head><body>";
    // The block number goes into the heading and the link, so paragraphs and link targets differ
    // from block to block.
    int n = 0;
    while (s.size() < target) {
        ++n;
        // The style attribute is in single quotes because the font name inside it needs double
        // quotes. The inner span sets its own size, 12pt over the paragraph's 11pt, so styles have
        // to be resolved through the nesting.
        s += "<p class=MsoNormal style='margin:0cm;line-height:115%;font-size:11.0pt;"
             "font-family:\"Calibri\",sans-serif'><b><span style='color:#1F497D;"
             "font-size:12.0pt'>Section " + std::to_string(n) +
             "</span></b><span style='color:black'> with some &amp; running text, "
             "<i>emphasis</i>, <a href=\"https://example.org/p" + std::to_string(n) +
             "\">a link</a> and&nbsp;more words to fill the line.</span></p>\n";
        s += "<ol style='margin-top:0cm' start=1><li style='color:black;mso-list:l0 level1'>"
             "<span style='font-family:Arial'>First item</span><ul><li>Nested <b>bold</b>"
             "</li><li>Nested <span style='text-decoration:underline'>under</span><ol>"
             "<li>Deeper</li></ol></li></ul></li><li>Second item</li></ol>\n";
        s += "<table class=MsoTableGrid border=1 cellspacing=0 cellpadding=0 "
             "style='border-collapse:collapse;border:none'>";
        for (int r = 0; r < 3; ++r) {
            s += "<tr style='height:14pt'>";
            for (int c = 0; c < 4; ++c)
                s += "<td width=150 valign=top style='width:112.5pt;border:solid windowtext 1.0pt;"
                     "background:#D9E2F3;padding:0cm 5.4pt'><p class=MsoNormal "
                     "style='text-align:center'><span style='font-size:10.0pt'>R" +
                     std::to_string(r) + "C" + std::to_string(c) + "</span></p></td>";
            s += "</tr>";
        }
        s += "</table>\n";
    }
    return s + "</body></html>";
}

// The same block over and over, with no counter and no tables: short divs, line breaks, one flat
// list and a quoted reply. It has far fewer inline styles than the word-processor text.
std::string mail_body(std::size_t target) {
    std::string s = "<div dir=ltr>";
    while (s.size() < target)
        s += "<div>Hello team,<br><br>Thanks for the notes from yesterday &ndash; the plan "
             "looks good. A few points:<br></div><div><ul><li>ship on Friday</li><li>review "
             "the <a href=\"https://example.org/doc\">design doc</a></li></ul></div>"
             "<div><br></div><blockquote class=gmail_quote style='margin:0 0 0 .8ex;"
             "border-left:1px #ccc solid;padding-left:1ex'>On Monday someone wrote:<br>"
             "&gt; earlier text that was quoted</blockquote>\n";
    return s + "</div>";
}

void BM_ImportWordProcessor1MB(benchmark::State &state) {
    // Built once, before the loop, so generating the text is not timed.
    std::string html = word_processor_html(1 << 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(scribola_formats::html::import(html));
    // Uses the real length and not the requested one, so the overshoot of the last block is
    // counted in the throughput.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * html.size()));
}
BENCHMARK(BM_ImportWordProcessor1MB)->Unit(benchmark::kMillisecond);

void BM_ImportMail200KB(benchmark::State &state) {
    std::string html = mail_body(200 * 1024);
    for (auto _ : state)
        benchmark::DoNotOptimize(scribola_formats::html::import(html));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * html.size()));
}
BENCHMARK(BM_ImportMail200KB)->Unit(benchmark::kMillisecond);

// Hostile shapes: 256 open blocks around every paragraph, and rows whose
// spans cover the whole grid below them.
void BM_ImportHostile1MB(benchmark::State &state) {
    // The 300 divs are never closed. In HTML a new <p> ends the paragraph before it but leaves the
    // divs open, so about 261,000 paragraphs all sit at the full depth.
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<div>";
    while (deep.size() < (1 << 20))
        deep += "x<p>";
    // No cell or row is closed; the next <tr> ends both. Every cell claims 63 columns for 1,000
    // rows, so from the thousandth row on, 999 earlier cells still reach into the current one.
    std::string spans = "<table>";
    while (spans.size() < (1 << 20))
        spans += "<tr><td rowspan=1000 colspan=63>x";
    // Argument 0 picks the nested blocks and 1 the spanning cells. Both texts are built in either
    // case, outside the timed loop.
    const std::string &html = state.range(0) == 0 ? deep : spans;
    for (auto _ : state)
        benchmark::DoNotOptimize(scribola_formats::html::import(html));
}
BENCHMARK(BM_ImportHostile1MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
