// RTF into a document: the reader's blocks converted, each section's headers
// and footers filed as parts, and the paragraph defaults RTF implies.
#include "scribola_doc/document.hpp"
#include "scribola_formats/rtf.hpp"

namespace scribola_formats::rtf {

namespace sd = scribola_doc;

core_base::Result<sd::Document, std::string> import(std::string_view bytes) {
    auto parsed = parse(bytes);
    if (!parsed.ok())
        return std::move(parsed).take_err();
    RtfParse r = std::move(parsed).value();
    sd::Document doc = model::to_doc_in(r.body, r.last_section);

    using Pair = std::pair<sd::section::HeaderSet, sd::section::HeaderSet>;
    std::vector<Pair> pairs;
    for (auto &list : r.section_headers) {
        Pair pair;
        for (auto &entry : list) {
            sd::Blocks blocks = model::part_blocks(doc, entry.blocks);
            auto id = doc.try_add_part(entry.kind == 0 ? sd::PartKind::Header : sd::PartKind::Footer,
                                       std::move(blocks));
            const std::uint32_t story = id.ok() ? id.value() : 0;
            auto &set = entry.kind == 0 ? pair.first : pair.second;
            (entry.which == 1 ? set.first : entry.which == 2 ? set.even : set.default_) = story;
        }
        pairs.push_back(std::move(pair));
    }
    std::size_t next = 0;
    for (std::size_t i = 0; i < doc.body.size() && next < pairs.size(); ++i) {
        const sd::Block &b = *doc.body[i];
        const auto *p = b.para();
        if (!p || !p->section)
            continue;
        auto &para = *doc.body[i].make_mut().para();
        para.section->headers = pairs[next].first;
        para.section->footers = pairs[next].second;
        ++next;
    }
    if (next < pairs.size()) {
        auto &last = doc.last_section.mut();
        last.headers = pairs[next].first;
        last.footers = pairs[next].second;
    }

    if (r.auto_hyphenation)
        doc.settings.mut().auto_hyphenation = true;
    // The file's default tab distance, where it gives one, sets the
    // document's default stops (see the reader's `deftab`).
    if (r.default_tab)
        doc.settings.mut().default_tab = *r.default_tab;
    // RTF has no word for the layout mode, and the word processor opens
    // every RTF file in its compatibility mode 14: justified lines widen
    // their spaces and never squeeze them, and tables stand out by their
    // first cell's margin. The engine's own default (15) would set the same
    // file on other lines.
    doc.settings.mut().compat_mode = 14;
    if (r.facing_pages)
        doc.settings.mut().even_odd_headers = true;
    doc.settings.mut().sum_paragraph_spacing = !r.html_spacing;

    // RTF's own defaults, where the file's Normal style gives none; its text
    // is kerned in pairs, as the built-in style kerns it, unless \kerning0
    // turns that off.
    auto &styles = doc.styles.mut();
    styles.default_para.widow_control = r.widow_control;
    const model::Para none;
    const model::Para &base = r.body.base ? r.body.base->para : none;
    if (!base.space_before)
        styles.default_para.space_before = 0.0f;
    if (!base.space_after)
        styles.default_para.space_after = 0.0f;
    if (!base.line_spacing)
        styles.default_para.line_spacing = sd::props::LineSpacing::multiple(1.0f);
    if (r.default_font && !(r.body.base && r.body.base->fmt.font))
        styles.default_chr.font = *r.default_font;
    return doc;
}

} // namespace scribola_formats::rtf
