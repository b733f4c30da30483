#pragma once
// Real fonts, a headless text system and small documents for the layout tests.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "richtext/layout.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/table.hpp"
#include "gui/text.hpp"

namespace rtl {

namespace sd = scribola_doc;
namespace sp = scribola_doc::props;
using richtext::layout::ParaLayout;

// The object replacement character inline objects stand on.
inline const std::string OBJ = "\xEF\xBF\xBC";

// One text system for the whole program, with the DejaVu faces registered
// from their bytes (the system keeps its own copies in a private folder).
inline gui::TextSystem &ts() {
    static gui::TextSystem *system = [] {
        auto *s = new gui::TextSystem;
        for (const char *f : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                              "DejaVuSansMono.ttf"}) {
            std::ifstream in(std::string("/usr/share/fonts/truetype/dejavu/") + f,
                             std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            auto added = s->add_font(bytes.str());
            if (!added.ok())
                ADD_FAILURE() << "font " << f << ": " << added.error().message;
        }
        return s;
    }();
    return *system;
}

inline richtext::layout::Look look() {
    richtext::layout::Look l;
    l.text = gui::rgb(0x1D1C1D);
    l.muted = gui::rgb(0x616061);
    l.link = gui::rgb(0x1264A3);
    l.code_background = gui::rgb(0xF4F4F3);
    l.mention_background = gui::rgb(0xEDF2E1);
    l.spelling = gui::rgb(0xA44B35);
    l.mono_family = "DejaVu Sans Mono";
    l.ui_family.family = "DejaVu Sans";
    l.base_size = 16;
    return l;
}

inline gui::TextRun plain_run(std::size_t len, float weight = 400) {
    gui::TextRun r;
    r.len = len;
    r.font.family = "DejaVu Sans";
    r.font.weight = weight;
    r.color = gui::rgb(0x1D1C1D);
    return r;
}

// The width of a text in the plain run at a size.
inline float width_of(std::string_view text, float size) {
    return ts().shape_line(text, size, {plain_run(text.size())})->width;
}

inline sd::Paragraph para(std::string_view text, std::optional<std::string> style = {},
                          sp::CharProps props = {}) {
    auto p = sd::Paragraph::with_text(text, std::move(props));
    if (style)
        p.props.style = std::move(style);
    return p;
}

// A new document (built-in styles) whose body holds the blocks.
inline sd::Document doc_of(std::vector<sd::BlockRef> blocks) {
    auto d = sd::Document::new_();
    d.body.clear();
    for (auto &b : blocks)
        d.body.push_back(std::move(b));
    return d;
}

inline sd::BlockRef P(std::string_view text, std::optional<std::string> style = {},
                      sp::CharProps props = {}) {
    return sd::para_block(para(text, std::move(style), std::move(props)));
}

// A table whose cells hold one paragraph of the given text each.
inline sd::table::Table table_of(std::vector<std::vector<std::string>> rows,
                                 std::vector<float> grid = {}) {
    sd::table::Table t;
    t.grid = std::move(grid);
    for (auto &r : rows) {
        sd::table::Row row;
        for (auto &text : r) {
            sd::table::Cell c;
            c.blocks.push_back(sd::para_block(para(text)));
            row.cells.push_back(std::move(c));
        }
        t.rows.push_back(std::move(row));
    }
    return t;
}

inline richtext::layout::Result lay_out(const sd::Document &d, float width,
                                        richtext::layout::Cache previous = {},
                                        std::optional<richtext::layout::Marked> marked = {},
                                        const richtext::layout::Spelling &spelling = {},
                                        richtext::layout::Look l = look()) {
    return richtext::layout::layout_document(d, width, l, std::move(marked), spelling,
                                             std::move(previous), ts());
}

// The shown text of each row of a paragraph layout.
inline std::vector<std::string> row_texts(const ParaLayout &p) {
    std::vector<std::string> out;
    for (const auto &r : *p.rows)
        out.push_back(p.shown->text.substr(r.start, r.end - r.start));
    return out;
}

} // namespace rtl
