#pragma once
// Documents for the format tests, built through the side-format model so a
// test states paragraphs, lists, kinds and formatting directly.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "reader_section.hpp"
#include "richtext_model/html.hpp"
#include "richtext_model/mention.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_formats/model.hpp"

namespace rtfx {

namespace fm = scribola_formats::model;

inline fm::Fmt bold() {
    fm::Fmt f;
    f.bold = true;
    return f;
}
inline fm::Fmt italic() {
    fm::Fmt f;
    f.italic = true;
    return f;
}
inline fm::Fmt linked(std::string href, fm::Fmt f = {}) {
    f.link = std::move(href);
    return f;
}

inline fm::Para para(std::vector<std::pair<std::string, fm::Fmt>> runs) {
    fm::Para p;
    for (auto &[t, f] : runs)
        p.inlines.push_back(fm::Text{t, f});
    return p;
}
inline fm::Para text(std::string t) { return para({{std::move(t), {}}}); }
inline fm::Para kind(fm::Para p, fm::ParaKind k, std::uint8_t level = 0) {
    p.kind = k;
    p.level = level;
    return p;
}
inline fm::Para item(std::string t, bool ordered, std::uint8_t level = 0,
                     std::uint32_t start = 1) {
    auto p = text(std::move(t));
    p.list = fm::ListInfo{start, level, ordered};
    return p;
}

inline scribola_doc::Document doc_of(std::vector<fm::FBlock> blocks) {
    fm::FDoc d;
    d.blocks = std::move(blocks);
    return fm::to_doc_in(d, richtext_model::detail::reader_section());
}

inline scribola_doc::InlineObject mention_field(std::string_view id, std::string_view name) {
    scribola_doc::InlineObject::Field f;
    f.instr = richtext_model::mention::mention_instr(id);
    f.result = "@" + std::string(name);
    return scribola_doc::InlineObject(f);
}

// A one-paragraph document of `before`, a mention object and `after`.
inline scribola_doc::Document with_mention(std::string before, std::string_view id,
                                           std::string_view name, std::string after = "",
                                           scribola_doc::props::CharProps props = {}) {
    auto doc = doc_of({text(before + after)});
    auto &p = *doc.body[0].make_mut().para();
    if (p.text.empty())
        p.runs.clear();
    EXPECT_TRUE(p.insert_object(before.size(), mention_field(id, name), props).ok());
    return doc;
}

// Every HTML the writer makes in these tests; an HTML5 parser checks them all
// when the run ends.
inline std::vector<std::string> &written_html() {
    static std::vector<std::string> all;
    return all;
}
inline richtext_model::html::Output written(richtext_model::html::Output out) {
    written_html().push_back(out.html);
    return out;
}

} // namespace rtfx
