// Lays out whole documents built from the input: sections with their page
// sizes, margins, columns, start kinds and vertical alignment; paragraphs with
// page and column breaks, keep flags, widow control, spacing and line
// spacing. Nothing may crash or hang, every document gives a page, and every
// paragraph's lines are placed once, in order.
#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/section.hpp"
#include "scribola_layout/cache.hpp"
#include "scribola_layout/page.hpp"

#include "byte_reader.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using Reader = ByteReader;

scribola_doc::SectionProps section(Reader &r) {
    scribola_doc::SectionProps s;
    const std::uint8_t f = r.byte();
    if (f & 1) s.page_w = r.num(), s.page_h = r.num();
    if (f & 2) s.margin_top = r.num(), s.margin_bottom = r.num(), s.margin_left = r.num(), s.margin_right = r.num();
    s.columns.count = r.byte() % 70;
    if (f & 4) s.columns.space = r.num();
    s.columns.separator = f & 8;
    s.start = scribola_doc::section::SectionStart(r.byte() % 5);
    s.valign = scribola_doc::section::PageVAlign(r.byte() % 4);
    if (f & 16) s.page_num_start = r.byte();
    if (f & 32) s.text_direction = scribola_doc::props::TextDirection(r.byte() % 3);
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    Reader r{data, size, 1e30f, 4.0f};
    auto doc = scribola_doc::Document::new_();
    doc.body = {};
    doc.last_section = section(r);
    doc.settings.mut().even_odd_headers = r.byte() & 1;
    scribola_doc::props::CharProps c;
    c.font = "Liberation Sans";
    c.size = 10;
    while (r.n > 0 && doc.body.size() < 64) {
        const std::uint8_t f = r.byte();
        std::string text;
        for (int k = r.byte() % 40; k > 0; --k) {
            const std::uint8_t b = r.byte();
            text += b % 11 == 0 ? '\x0C' : b % 13 == 0 ? '\x0E' : b % 3 == 0 ? ' ' : char('a' + b % 26);
        }
        auto p = scribola_doc::Paragraph::with_text(text, c);
        p.mark = c;
        p.props.keep_next = f & 1;
        p.props.keep_lines = f & 2;
        p.props.widow_control = f & 4;
        p.props.page_break_before = f & 8;
        if (f & 16) p.props.space_before = r.num(), p.props.space_after = r.num();
        if (f & 32) p.props.line_spacing = scribola_doc::props::LineSpacing{
                        scribola_doc::props::LineSpacing::Rule(r.byte() % 3), r.num()};
        if (f & 64) p.section = section(r);
        if (f & 128) p.mark.hidden = true;
        doc.body.push_back(scribola_doc::BlockRef(scribola_doc::Block(std::move(p))));
    }
    scribola_layout::LayoutCache cache;
    scribola_layout::LayoutOptions o;
    o.view_mode = std::uint8_t(size % 5);
    const auto d = scribola_layout::layout(doc, cache, o);
    if (d.pages.empty()) std::abort();
    for (const auto &[key, where] : d.lines) {
        std::uint64_t next = 0;
        for (auto [pi, ii] : where) {
            const auto &l = std::get<scribola_layout::Placed::Lines>(d.pages.at(pi).items.at(ii).v);
            if (l.first != next || l.end <= l.first) std::abort();
            next = l.end;
        }
    }
    return 0;
}
