// The story and block writer: paragraphs, tables, block-level controls and the
// section properties with their header and footer references.
#include <algorithm>
#include <cmath>

#include "core_base/text.hpp"
#include "scribola_doc/table.hpp"
#include "scribola_docx/helpers.hpp"
#include "scribola_docx/xml.hpp"
#include "write/ctx.hpp"

namespace scribola_docx::write {

namespace {

constexpr std::size_t MAX_STORY_DEPTH = 24;
constexpr std::size_t MAX_GRID = 63;

long long round_half_away(double v) { return static_cast<long long>(std::round(v)); }

void write_para_block(WriteCtx& ctx, std::string& out, const scribola_doc::Paragraph& p, Rels& rels, bool body,
                      std::size_t depth) {
    std::uint8_t lines = p.props.drop_cap.value_or(0);
    if (lines != 0 && !p.text.empty()) {
        auto first = core_base::text::utf8_decode(p.text, 0);
        char32_t c = first.c;
        bool splittable = c != '\t' && c != '\n' && c != '\f' && c != 0x0E && c != 0xFFFC &&
                          p.text.size() > first.length;
        if (splittable) {
            scribola_doc::Paragraph head = p;
            auto tail = head.split_off(first.length);
            if (tail) {
                if (p.props.drop_cap_font && !core_base::text::trim_white_space(*p.props.drop_cap_font).empty())
                    for (auto& r : head.runs)
                        r.props.font = p.props.drop_cap_font;
                head.section = scribola_doc::Boxed<scribola_doc::section::SectionProps>();
                std::vector<std::size_t> controls = std::move(ctx.inline_controls);
                ctx.inline_controls.clear();
                write_paragraph(ctx, out, head, rels, false, depth, true);
                scribola_doc::Paragraph rest = std::move(*tail);
                rest.section = p.section;
                rest.props.drop_cap.reset();
                for (std::size_t off : controls)
                    if (off >= first.length)
                        ctx.inline_controls.push_back(off - first.length);
                write_paragraph(ctx, out, rest, rels, body, depth, false);
                return;
            }
        }
    }
    write_paragraph(ctx, out, p, rels, body, depth, false);
}

std::uint32_t grid_columns(const scribola_doc::Table& t) {
    std::size_t n = t.grid.size();
    for (const auto& row : t.rows) {
        std::size_t total = row.props.grid_before + row.props.grid_after;
        for (const auto& cell : row.cells)
            total += std::clamp<std::size_t>(cell.props.span == 0 ? 1 : cell.props.span, 1, MAX_GRID);
        n = std::max(n, total);
    }
    return static_cast<std::uint32_t>(std::clamp<std::size_t>(n, 1, MAX_GRID));
}

// The table properties a row overrides: only the ones a row can carry.
void write_tbl_pr_ex(std::string& out, const scribola_doc::table::TableProps& t) {
    using props::num;
    using props::twips;
    xml::write_start(out, "w:tblPrEx");
    if (t.width_pct)
        xml::write_empty(out, "w:tblW",
                         {{"w:w", num(std::isfinite(*t.width_pct)
                                          ? props::nearest(std::clamp<double>(*t.width_pct, 0, 1000) * 50)
                                          : 0)},
                          {"w:type", "pct"}});
    else if (t.width)
        xml::write_empty(out, "w:tblW", {{"w:w", num(std::isfinite(*t.width) ? twips(*t.width, 0, 14400) : 0)},
                                         {"w:type", "dxa"}});
    if (t.align) {
        using scribola_doc::props::Align;
        xml::write_empty(out, "w:jc",
                         {{"w:val", *t.align == Align::Center  ? "center"
                                    : *t.align == Align::Right ? "right"
                                                               : "left"}});
    }
    if (t.indent)
        xml::write_empty(out, "w:tblInd",
                         {{"w:w", num(std::isfinite(*t.indent) ? twips(*t.indent, -14400, 14400) : 0)},
                          {"w:type", "dxa"}});
    if (t.borders)
        props::write_borders(out, "w:tblBorders", *t.borders, "w:insideH");
    if (t.shading)
        props::write_shading(out, *t.shading);
    if (t.fixed)
        xml::write_empty(out, "w:tblLayout", {{"w:type", "fixed"}});
    if (t.cell_margins)
        props::write_margins(out, "w:tblCellMar", *t.cell_margins);
    xml::write_end(out, "w:tblPrEx");
}

void write_table(WriteCtx& ctx, std::string& out, const scribola_doc::Table& t, Rels& rels, std::size_t depth) {
    bool any = false;
    for (const auto& row : t.rows)
        any = any || !row.cells.empty();
    if (!any)
        return;
    xml::write_start(out, "w:tbl");
    std::vector<std::pair<std::string, std::string>> change;
    if (t.props.fmt_change)
        change = revision_attrs(ctx, t.props.fmt_change->rev);
    xml::write_start(out, "w:tblPr");
    props::write_tbl_pr(out, t.props);
    if (t.props.fmt_change) {
        write_start_owned(out, "w:tblPrChange", change);
        xml::write_start(out, "w:tblPr");
        props::write_tbl_pr(out, t.props.fmt_change->old);
        xml::write_end(out, "w:tblPr");
        xml::write_end(out, "w:tblPrChange");
    }
    xml::write_end(out, "w:tblPr");
    xml::write_start(out, "w:tblGrid");
    std::uint32_t n = grid_columns(t);
    for (std::uint32_t j = 0; j < n; ++j) {
        double w = j < t.grid.size() ? t.grid[j] : 72.0;
        if (!(w >= 0))
            w = 0;
        w = std::min(w, 14400.0);
        xml::write_empty(out, "w:gridCol", {{"w:w", std::to_string(round_half_away(w * 20))}});
    }
    xml::write_end(out, "w:tblGrid");
    std::size_t open_rows = 0;
    for (const auto& row : t.rows) {
        if (row.cells.empty())
            continue;
        for (const auto& c : row.controls.open) {
            write_sdt_start(out, c);
            ++open_rows;
        }
        std::size_t open_cells = 0;
        xml::write_start(out, "w:tr");
        std::vector<std::pair<std::string, std::string>> row_change;
        if (row.props.fmt_change)
            row_change = revision_attrs(ctx, row.props.fmt_change->rev);
        if (row.props.exceptions)
            write_tbl_pr_ex(out, *row.props.exceptions);
        bool tr_pr = row.props.grid_before || row.props.grid_after || row.props.w_before ||
                     row.props.w_after || row.props.height || row.props.header || row.props.cant_split ||
                     row.props.fmt_change || row.props.del;
        if (tr_pr) {
            xml::write_start(out, "w:trPr");
            props::write_tr_pr(out, row.props);
            // A pending tracked deletion of the whole row (or, below, of one
            // cell) is kept so that it can still be accepted or rejected.
            if (row.props.del)
                write_empty_owned(out, "w:del", revision_attrs(ctx, *row.props.del));
            if (row.props.fmt_change) {
                write_start_owned(out, "w:trPrChange", row_change);
                xml::write_start(out, "w:trPr");
                props::write_tr_pr(out, row.props.fmt_change->old);
                xml::write_end(out, "w:trPr");
                xml::write_end(out, "w:trPrChange");
            }
            xml::write_end(out, "w:trPr");
        }
        for (const auto& cell : row.cells) {
            for (const auto& c : cell.controls.open) {
                write_sdt_start(out, c);
                ++open_cells;
            }
            xml::write_start(out, "w:tc");
            std::vector<std::pair<std::string, std::string>> cell_change;
            if (cell.props.fmt_change)
                cell_change = revision_attrs(ctx, cell.props.fmt_change->rev);
            xml::write_start(out, "w:tcPr");
            props::write_tc_pr(out, cell.props);
            if (cell.props.del)
                write_empty_owned(out, "w:cellDel", revision_attrs(ctx, *cell.props.del));
            if (cell.props.fmt_change) {
                write_start_owned(out, "w:tcPrChange", cell_change);
                xml::write_start(out, "w:tcPr");
                props::write_tc_pr(out, cell.props.fmt_change->old);
                xml::write_end(out, "w:tcPr");
                xml::write_end(out, "w:tcPrChange");
            }
            xml::write_end(out, "w:tcPr");
            write_blocks(ctx, out, cell.blocks, rels, false, depth + 1);
            xml::write_end(out, "w:tc");
            for (std::uint32_t k = 0; k < cell.controls.close && open_cells > 0; ++k, --open_cells)
                out += SDT_END;
        }
        for (; open_cells > 0; --open_cells)
            out += SDT_END;
        xml::write_end(out, "w:tr");
        for (std::uint32_t k = 0; k < row.controls.close && open_rows > 0; ++k, --open_rows)
            out += SDT_END;
    }
    for (; open_rows > 0; --open_rows)
        out += SDT_END;
    xml::write_end(out, "w:tbl");
}

} // namespace

void write_blocks(WriteCtx& ctx, std::string& out, const scribola_doc::Blocks& blocks, Rels& rels, bool body,
                  std::size_t depth) {
    if (depth > MAX_STORY_DEPTH) {
        xml::write_empty(out, "w:p");
        return;
    }
    // Block-level content controls open before their first block and close
    // after their last; the markers that stay inside a paragraph are left to
    // the paragraph writer.
    BlockControls plan = block_controls(blocks);
    std::optional<std::pair<std::size_t, std::size_t>> toc;
    if (body)
        toc = find_toc_heading(blocks);
    bool toc_captured = false;
    std::size_t open = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        for (const auto* c : plan.opens[i]) {
            write_sdt_start(out, *c);
            ++open;
        }
        if (toc) {
            if (i == toc->first) {
                out += "<w:sdt><w:sdtPr><w:docPartObj><w:docPartGallery w:val=\"Table of Contents\"/>"
                       "<w:docPartUnique/></w:docPartObj></w:sdtPr><w:sdtContent>";
                ctx.toc_start_para = true;
            }
            ctx.toc_next_para = toc_captured && i == toc->first + 1;
            ctx.toc_last_para = toc_captured && i == toc->second;
        }
        const scribola_doc::Block& b = *blocks[i];
        if (const auto* p = b.para()) {
            ctx.inline_controls = plan.inline_marks[i];
            write_para_block(ctx, out, *p, rels, body, depth);
        } else if (const auto* t = b.table()) {
            write_table(ctx, out, *t, rels, depth);
        }
        if (toc) {
            if (i == toc->first) {
                ctx.toc_start_para = false;
                toc_captured = ctx.pending_toc_field.has_value();
            }
            if (i == toc->second)
                out += SDT_END;
        }
        for (std::uint32_t k = 0; k < plan.closes[i] && open > 0; ++k, --open)
            out += SDT_END;
    }
    for (; open > 0; --open)
        out += SDT_END;
    if (depth == 0)
        sync_move_ranges(ctx, out, {});
    if (blocks.empty() || blocks.back()->is_table()) {
        if (depth == 0 && ctx.pending_markup) {
            xml::write_start(out, "w:p");
            out += *ctx.pending_markup;
            ctx.pending_markup.reset();
            xml::write_end(out, "w:p");
        } else {
            xml::write_empty(out, "w:p");
        }
    }
}

namespace {
bool watermark_text(const scribola_doc::Document& doc) {
    const auto& wm = doc.settings.get().watermark;
    if (!wm)
        return false;
    for (std::size_t i = 0, k = 0; i < wm->text.size() && k < 200; ++k) {
        auto d = core_base::text::utf8_decode(wm->text, i);
        if (!core_base::text::is_white_space(d.c))
            return true;
        i += d.length;
    }
    return false;
}
} // namespace

void write_sect_pr(WriteCtx& ctx, std::string& out, const scribola_doc::SectionProps& sect, Rels& rels) {
    xml::write_start(out, "w:sectPr");
    const auto& doc = *ctx.doc;
    scribola_doc::section::HeaderSet headers = sect.headers;
    if (watermark_text(doc)) {
        if (!headers.default_ && !ctx.last_headers[0])
            headers.default_ = ctx.watermark_header;
        if (sect.title_page && !headers.first && !ctx.last_headers[1])
            headers.first = ctx.watermark_header;
        if (doc.settings.get().even_odd_headers && !headers.even && !ctx.last_headers[2])
            headers.even = ctx.watermark_header;
    }
    if (headers.default_)
        ctx.last_headers[0] = headers.default_;
    if (headers.first)
        ctx.last_headers[1] = headers.first;
    if (headers.even)
        ctx.last_headers[2] = headers.even;
    auto reference = [&](const std::optional<std::uint32_t>& slot, std::string_view type, bool footer) {
        if (!slot)
            return;
        bool found = !footer && *slot == ctx.watermark_header && !doc.parts.count(*slot);
        if (auto it = doc.parts.find(*slot); it != doc.parts.end())
            found = it->second.kind == (footer ? scribola_doc::PartKind::Footer : scribola_doc::PartKind::Header);
        if (!found)
            return;
        const HeaderPart* part = nullptr;
        std::size_t same_kind = 0;
        for (const auto& h : ctx.header_parts) {
            if (h.footer == footer) {
                ++same_kind;
                if (h.story == *slot)
                    part = &h;
            }
        }
        if (!part) {
            ctx.header_parts.push_back(
                {std::string(footer ? "footer" : "header") + std::to_string(same_kind + 1) + ".xml", *slot, footer});
            part = &ctx.header_parts.back();
        }
        std::string id = package::add_relationship(
            rels, std::string(REL_BASE) + (footer ? "footer" : "header"), part->name, false);
        xml::write_empty(out, footer ? "w:footerReference" : "w:headerReference", {{"w:type", type}, {"r:id", id}});
    };
    for (bool footer : {false, true}) {
        const auto& set = footer ? sect.footers : headers;
        reference(set.default_, "default", footer);
        reference(set.first, "first", footer);
        reference(set.even, "even", footer);
    }
    write_section_props(out, sect);
    if (sect.fmt_change) {
        write_start_owned(out, "w:sectPrChange", revision_attrs(ctx, sect.fmt_change->rev));
        xml::write_start(out, "w:sectPr");
        write_section_props(out, sect.fmt_change->old);
        xml::write_end(out, "w:sectPr");
        xml::write_end(out, "w:sectPrChange");
    }
    xml::write_end(out, "w:sectPr");
}

} // namespace scribola_docx::write
