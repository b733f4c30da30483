#pragma once
// The small page the page-layout tests count on by hand: the font of round
// metrics (at 10 pt every character is 5 pt wide; at an exact spacing of
// 12 pt every line is 12 pt tall) on 200 x 200 pt pages with 50 pt margins,
// a body of 100 x 100 pt that holds eight lines of 20 characters (four words
// of four letters).
#include "layout_fonts.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/section.hpp"
#include "scribola_layout/cache.hpp"
#include "scribola_layout/page.hpp"

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace round_page {

inline scribola_doc::CharProps chars() {
    scribola_doc::CharProps c;
    c.font = "Fixture Round";
    c.size = 10;
    return c;
}

// A paragraph of `lines` full lines of four words each, then `tail`.
inline scribola_doc::Paragraph para(int lines, const std::string &tail = "", float before = 0,
                                    float after = 0, const std::string &word = "abcd") {
    std::string text;
    for (int i = 0; i < 4 * lines; ++i) text += (i ? " " : "") + word;
    text += tail;
    scribola_doc::Paragraph p = scribola_doc::Paragraph::with_text(text, chars());
    p.mark = chars();
    p.props.style = "Normal";
    p.props.space_before = before, p.props.space_after = after;
    p.props.line_spacing = scribola_doc::props::LineSpacing::exactly(12);
    return p;
}

inline scribola_doc::SectionProps small_page() {
    scribola_doc::SectionProps s;
    s.page_w = 200, s.page_h = 200;
    s.margin_top = s.margin_bottom = s.margin_left = s.margin_right = 50;
    return s;
}

// A document of small pages with its cache and options.
struct Env {
    scribola_doc::Document doc = scribola_doc::Document::new_();
    scribola_layout::LayoutCache cache;
    scribola_layout::LayoutOptions options;
    Env() {
        layout_fonts::use_round_font();
        doc.body = {};
        doc.last_section = small_page();
    }
    Env &add(scribola_doc::Paragraph p) {
        doc.body.push_back(scribola_doc::BlockRef(scribola_doc::Block(std::move(p))));
        return *this;
    }
    // Ends the section at the last paragraph with these properties.
    void end_section(scribola_doc::SectionProps s) {
        auto &b = doc.body[doc.body.size() - 1];
        scribola_doc::Paragraph p = *b->para();
        p.section = s;
        b = scribola_doc::BlockRef(scribola_doc::Block(std::move(p)));
    }
    scribola_layout::DocLayout run() { return scribola_layout::layout(doc, cache, options); }
};

// (page, first line, end line) of every stretch of lines of body block b.
using Stretch = std::tuple<std::size_t, std::uint64_t, std::uint64_t>;
inline std::vector<Stretch> stretches(const scribola_layout::DocLayout &d, std::uint32_t b) {
    using namespace scribola_layout;
    std::vector<Stretch> out;
    auto it = d.lines.find(LineKey{scribola_doc::StoryRef::body(), {b}});
    if (it == d.lines.end()) return out;
    for (auto [pi, ii] : it->second) {
        const auto &l = std::get<Placed::Lines>(d.pages[pi].items[ii].v);
        out.emplace_back(pi, l.first, l.end);
    }
    return out;
}

// The k-th stretch of lines of body block b.
inline const scribola_layout::Placed::Lines &stretch(const scribola_layout::DocLayout &d, std::uint32_t b,
                                                     std::size_t k = 0) {
    using namespace scribola_layout;
    auto [pi, ii] = d.lines.at(LineKey{scribola_doc::StoryRef::body(), {b}}).at(k);
    return std::get<Placed::Lines>(d.pages[pi].items[ii].v);
}

} // namespace round_page
