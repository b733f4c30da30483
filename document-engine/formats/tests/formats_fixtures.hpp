#pragma once
// Small helpers shared by the side-format tests.
#include <cstdint>
#include <string>
#include <vector>

#include "scribola_formats/html.hpp"
#include "scribola_formats/model.hpp"

namespace ffx {

using namespace scribola_formats;

// A PNG header that names its pixel size; enough for the size readers.
inline std::vector<std::uint8_t> png_header(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13,
                                   'I',  'H', 'D', 'R'};
    for (std::uint32_t v : {w, h})
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(static_cast<std::uint8_t>(v >> s));
    for (int i = 0; i < 9; ++i)
        b.push_back(0);
    return b;
}

inline std::string data_png(std::uint32_t w, std::uint32_t h) {
    auto b = png_header(w, h);
    return "data:image/png;base64," +
           model::base64_encode(std::string(b.begin(), b.end()));
}

// The paragraphs of a body (tables skipped).
inline std::vector<const model::Para *> paras(const model::FDoc &d) {
    std::vector<const model::Para *> out;
    for (const auto &b : d.blocks)
        if (auto *p = b.para())
            out.push_back(p);
    return out;
}

inline std::vector<std::string> texts(const model::FDoc &d) {
    std::vector<std::string> out;
    for (auto *p : paras(d))
        out.push_back(p->text());
    return out;
}

inline const model::Text *run(const model::Para &p, std::size_t i) {
    return i < p.inlines.size() ? std::get_if<model::Text>(&p.inlines[i]) : nullptr;
}

// A story's paragraphs joined by "|", each its items in order: text as it
// stands, "[n:…]" a footnote and "[e:…]" an endnote with their own story,
// "[box W×H:…]" a text box (sizes in whole points, "f" after them when it
// floats), "{PAGE=3}" a field with its last result.
inline std::string items(const std::vector<model::FBlock> &blocks) {
    std::string out;
    for (const auto &b : blocks) {
        const auto *p = b.para();
        if (!p)
            continue;
        if (!out.empty())
            out += "|";
        for (const auto &i : p->inlines) {
            if (const auto *t = std::get_if<model::Text>(&i)) {
                out += t->text;
            } else if (const auto *n = std::get_if<model::Note>(&i)) {
                out += (n->endnote ? "[e:" : "[n:") + items(n->blocks) + "]";
            } else if (const auto *x = std::get_if<model::TextBox>(&i)) {
                out += "[box " + std::to_string(static_cast<int>(x->width + 0.5f)) + "x" +
                       std::to_string(static_cast<int>(x->height + 0.5f)) + (x->floating ? "f" : "") + ":" +
                       items(x->blocks) + "]";
            } else if (const auto *f = std::get_if<model::Field>(&i)) {
                out += "{" + f->instr + "=" + f->result + "}";
            }
        }
    }
    return out;
}

// A Code paragraph inside `levels` tables, each the only cell of the one
// around it.
inline model::FBlock code_in_tables(int levels) {
    model::Para code;
    code.kind = model::ParaKind::Code;
    model::FBlock b{code};
    for (int i = 0; i < levels; ++i) {
        model::FTable t;
        model::Cell c;
        c.blocks.push_back(b);
        t.rows.push_back({c});
        b = model::FBlock{t};
    }
    return b;
}

} // namespace ffx
