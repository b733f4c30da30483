// Blocks stacked in one column and tables laid out cell by cell: a cell's
// content is laid out from its row's top and only its box is stretched to
// the row's height, so nothing is laid out twice.
#include <algorithm>
#include <numeric>

#include "richtext/layout.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_doc/styles.hpp"
#include "scribola_doc/table.hpp"
#include "key_bytes.hpp"

namespace richtext::layout {

namespace {

namespace st = scribola_doc::table;

constexpr std::uint8_t CODE = 4;
constexpr float CELL_PAD_X = 6, CELL_PAD_Y = 3;

// Grid columns a cell covers: 0 counts 1, and spans stop at the table
// model's 63 columns, so a crafted span cannot make the layout size billions
// of columns.
std::uint32_t span_of(const st::Cell &c) {
    return st::effective_span(c.props);
}

// A cell that starts a vertical merge, held until the row where it ends.
struct Merged {
    CellLook look;
    std::size_t last_row = 0, row = 0, col = 0;
    float x = 0, w = 0, top = 0, bottom = 0;
};
struct Single {
    float x = 0, w = 0;
    std::size_t col = 0;
    CellLook look;
};

// The last row a merge starting at row r in grid column g covers. Grid
// columns are counted the table model's way here (skipped columns before a
// row's first cell included, spans capped), on both the starting row and the
// rows below, so that a merge is found whatever the rows skip.
std::size_t merge_end(const st::Table &t, std::size_t r, std::uint32_t g) {
    std::size_t last = r;
    for (std::size_t n = r + 1; n < t.rows.size(); ++n) {
        auto cover = t.cell_at_grid(n, g);
        if (!cover || t.rows[n].cells[*cover].props.vmerge != st::VMerge::Continue)
            break;
        last = n;
    }
    return last;
}

void layout_table(Pass &pass, const st::Table &t, const BlockPath &path, gui::TextSystem &ts,
                  float left, float right) {
    if (pass.prev_kind == CODE)
        pass.y += 4;
    pass.prev_kind = NO_KIND;
    pass.list_counter = {};

    std::size_t ncols = t.rows.empty() ? 1 : 0;
    for (const st::Row &row : t.rows) {
        std::size_t sum = 0;
        for (const st::Cell &c : row.cells)
            sum += span_of(c);
        ncols = std::max(ncols, sum);
    }
    std::size_t G = std::max<std::size_t>({1, ncols, t.grid.size()});
    float A = std::max(right - left, 40.f);
    std::vector<float> cols(G, A / float(G));
    float total = std::accumulate(t.grid.begin(), t.grid.end(), 0.f);
    if (total > 0 && t.grid.size() == G)
        for (std::size_t j = 0; j < G; ++j)
            cols[j] = t.grid[j] / total * A;
    auto width_of = [&](std::size_t a, std::size_t b) {
        return std::accumulate(cols.begin() + std::min(a, G), cols.begin() + std::min(b, G), 0.f);
    };

    std::vector<Merged> merges;
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        const st::Row &row = t.rows[r];
        float top = pass.y, bottom = top;
        std::vector<Single> singles;
        std::size_t g = 0;
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
            const st::Cell &cell = row.cells[c];
            std::size_t span = span_of(cell);
            float x = left + width_of(0, g), w = width_of(g, g + span);
            g += span;
            if (cell.props.vmerge == st::VMerge::Continue)
                continue;
            std::size_t last_row = r;
            if (cell.props.vmerge == st::VMerge::Restart)
                last_row = merge_end(t, r, t.grid_col(r, c));

            CellLook look = richtext_model::cells::cell_look(*pass.doc, t, r, c);
            auto saved = std::move(pass.cell_text);
            pass.cell_text = look.char_props;
            pass.y = top + CELL_PAD_Y;
            pass.prev_kind = NO_KIND;
            pass.list_counter = {};
            BlockPath prefix = path;
            prefix.push_back(std::uint32_t(r));
            prefix.push_back(std::uint32_t(c));
            layout_blocks(pass, cell.blocks, prefix, ts, x + CELL_PAD_X, x + w - CELL_PAD_X);
            if (pass.prev_kind == CODE)
                pass.y += 4;
            pass.cell_text = std::move(saved);
            float cell_bottom = pass.y + CELL_PAD_Y;

            if (last_row > r) {
                merges.push_back({std::move(look), last_row, r, c, x, w, top, cell_bottom});
            } else {
                singles.push_back({x, w, c, std::move(look)});
                bottom = std::max(bottom, cell_bottom);
            }
        }
        for (const Merged &m : merges)
            if (m.last_row == r)
                bottom = std::max(bottom, m.bottom);
        for (Single &s : singles)
            pass.cells.push_back({path, std::move(s.look), s.x, top, s.w, bottom - top, r, s.col});
        for (auto it = merges.begin(); it != merges.end();) {
            if (it->last_row != r) {
                ++it;
                continue;
            }
            pass.cells.push_back({path, std::move(it->look), it->x, it->top, it->w,
                                  bottom - it->top, it->row, it->col});
            it = merges.erase(it);
        }
        pass.y = bottom;
    }
    pass.prev_kind = NO_KIND;
}

// The spelling marks of a table's paragraphs in document order, as bytes:
// the table is laid out anew when any of them changes.
void spelling_of(const Spelling &spelling, const scribola_doc::Blocks &blocks,
                 std::uint64_t &n, detail::KeyBytes &out) {
    for (const scribola_doc::BlockRef &b : blocks) {
        if (const auto *p = b->para()) {
            if (auto it = spelling.find(p->text); it != spelling.end()) {
                out.u64(n);
                out.u64(it->second.size());
                for (auto [s, e] : it->second) {
                    out.u64(s);
                    out.u64(e);
                }
            }
            ++n;
        } else if (const auto *t = b->table()) {
            for (const st::Row &row : t->rows)
                for (const st::Cell &c : row.cells)
                    spelling_of(spelling, c.blocks, n, out);
        }
    }
}

} // namespace

using Parts = std::unordered_map<std::uint64_t, Cached>;

// A table of the body as one pass laid it out, with everything that pass read
// besides the look and the width: the block itself (held, so that a change of
// it copies it rather than writing it in place), the style sheet, the
// numbering and the spelling marks of its paragraphs.
struct LaidTable {
    scribola_doc::BlockRef block{std::shared_ptr<scribola_doc::Block>()};
    scribola_doc::Cow<scribola_doc::StyleSheet> styles;
    scribola_doc::Cow<scribola_doc::Numbering> numbering;
    std::uint64_t env = 0;
    float left = 0, right = 0;
    std::string spelling;
    float top = 0, bottom = 0;
    std::vector<ParaLayout> paras;
    std::vector<CellBox> cells;
    scribola_formats::model::ListCounter list_counter; // as the table leaves it
    Parts parts;                                        // of its paragraphs, by key
};

namespace {

bool same_input(const LaidTable &t, const Pass &pass, const scribola_doc::BlockRef &block,
                float left, float right, const std::string &spelling) {
    return t.block.same(block) && t.styles.shares(pass.doc->styles) &&
           t.numbering.shares(pass.doc->numbering) && t.env == pass.env && t.left == left &&
           t.right == right && t.spelling == spelling;
}

// A table of the body: the previous pass's layout of it when nothing it read
// has changed (moved to where the table starts now), else a fresh one whose
// paragraphs reuse what they can.
void layout_body_table(Pass &pass, const scribola_doc::BlockRef &block, const st::Table &t,
                       const BlockPath &path, gui::TextSystem &ts, float left, float right) {
    const std::uint32_t index = path.front();
    // Marked text is drawn in its paragraph, so a table holding it is laid
    // out every pass and not kept.
    const bool marked_inside = pass.marked && !pass.marked->path.empty() &&
                               pass.marked->path.front() == index;
    detail::KeyBytes spelling;
    if (pass.spelling && !pass.spelling->empty()) {
        std::uint64_t n = 0;
        for (const st::Row &row : t.rows)
            for (const st::Cell &c : row.cells)
                spelling_of(*pass.spelling, c.blocks, n, spelling);
    }
    if (pass.prev_kind == CODE)
        pass.y += 4;
    pass.prev_kind = NO_KIND;

    auto found = pass.previous.tables.find(index);
    if (!marked_inside && found != pass.previous.tables.end() &&
        same_input(*found->second, pass, block, left, right, spelling.b)) {
        const LaidTable &old = *found->second;
        const float start = pass.y, dy = start - old.top;
        std::shared_ptr<const LaidTable> kept = found->second;
        if (dy != 0) {
            auto moved = std::make_shared<LaidTable>(old);
            moved->top = start;
            moved->bottom = old.bottom + dy;
            for (ParaLayout &p : moved->paras)
                p.top += dy;
            for (CellBox &c : moved->cells)
                c.y += dy;
            kept = std::move(moved);
        }
        pass.paras.insert(pass.paras.end(), kept->paras.begin(), kept->paras.end());
        pass.cells.insert(pass.cells.end(), kept->cells.begin(), kept->cells.end());
        pass.y = kept->bottom;
        pass.list_counter = kept->list_counter;
        pass.cache.tables.insert_or_assign(index, std::move(kept));
        pass.previous.tables.erase(found);
        return;
    }

    // A table laid out anew finds its paragraphs' parts in the previous
    // tables too (it may have moved to another index).
    if (!pass.tables_spilled) {
        pass.tables_spilled = true;
        for (const auto &[i, laid] : pass.previous.tables)
            for (const auto &[k, part] : laid->parts)
                pass.previous.emplace(k, part);
    }
    const std::size_t first_para = pass.paras.size(), first_cell = pass.cells.size();
    auto laid = std::make_shared<LaidTable>();
    laid->top = pass.y;
    Parts outer = std::move(static_cast<Parts &>(pass.cache));
    pass.cache.clear();
    layout_table(pass, t, path, ts, left, right);
    laid->parts = std::move(static_cast<Parts &>(pass.cache));
    static_cast<Parts &>(pass.cache) = std::move(outer);
    if (marked_inside) {
        pass.cache.insert(laid->parts.begin(), laid->parts.end());
        return;
    }
    laid->bottom = pass.y;
    laid->block = block;
    laid->styles = pass.doc->styles;
    laid->numbering = pass.doc->numbering;
    laid->env = pass.env;
    laid->left = left;
    laid->right = right;
    laid->spelling = std::move(spelling.b);
    laid->paras.assign(pass.paras.begin() + std::ptrdiff_t(first_para), pass.paras.end());
    laid->cells.assign(pass.cells.begin() + std::ptrdiff_t(first_cell), pass.cells.end());
    laid->list_counter = pass.list_counter;
    pass.cache.tables.insert_or_assign(index, std::move(laid));
}

} // namespace

void layout_blocks(Pass &pass, const scribola_doc::Blocks &blocks, const BlockPath &prefix,
                   gui::TextSystem &ts, float left, float right) {
    BlockPath path = prefix;
    path.push_back(0);
    std::uint32_t i = 0;
    for (const scribola_doc::BlockRef &ref : blocks) {
        path.back() = i++;
        const scribola_doc::Block &b = *ref;
        if (const auto *p = b.para())
            layout_paragraph(pass, *p, path, ts, left, right);
        else if (const auto *t = b.table()) {
            if (prefix.empty())
                layout_body_table(pass, ref, *t, path, ts, left, right);
            else
                layout_table(pass, *t, path, ts, left, right);
        }
    }
}

std::pair<float, float> doc_defaults(const scribola_doc::Document &doc) {
    const auto &sheet = *doc.styles;
    // Written so that a size that is not a number falls back to 1 as well.
    const float size = sheet.resolve_char_in(std::nullopt, nullptr, {}).size;
    float base_pt = size >= 1 ? size : 1.f;
    auto spacing = sheet.resolve_para_in({}).line_spacing;
    float multiple = spacing.rule == scribola_doc::props::LineSpacing::Rule::Multiple &&
                             spacing.value > 0
                         ? spacing.value
                         : 1.f;
    return {base_pt, multiple};
}

std::uint64_t env_hash(const Look &look, float base_pt, float base_multiple) {
    detail::KeyBytes b;
    for (const gui::Hsla &c : {look.text, look.muted, look.link, look.code_background,
                              look.mention_background, look.spelling}) {
        b.f32(c.h);
        b.f32(c.s);
        b.f32(c.l);
        b.f32(c.a);
    }
    b.f32(look.base_size);
    b.text(look.ui_family.family);
    b.text(look.mono_family);
    b.f32(base_pt);
    b.f32(base_multiple);
    // The rest of the default font shapes every run too: a change of it has
    // to reach every paragraph as a change of family would.
    b.text(look.ui_family.features);
    for (const auto &f : look.ui_family.fallbacks)
        b.text(f);
    b.f32(look.ui_family.weight);
    b.byte(static_cast<std::uint8_t>(look.ui_family.style));
    return b.hash();
}

Result layout_document(const scribola_doc::Document &doc, float width, const Look &look,
                       std::optional<Marked> marked, const Spelling &spelling, Cache previous,
                       gui::TextSystem &ts, std::optional<Near> near) {
    Pass pass;
    pass.doc = &doc;
    pass.look = look;
    pass.marked = std::move(marked);
    pass.spelling = &spelling;
    pass.previous = std::move(previous);
    pass.cache.styles = pass.previous.styles;
    pass.near = std::move(near);
    // At least one layout a block: grown once, not doubled over and over.
    pass.paras.reserve(doc.body.size());
    std::tie(pass.base_pt, pass.base_multiple) = doc_defaults(doc);
    pass.env = env_hash(look, pass.base_pt, pass.base_multiple);
    pass.cache.inputs = std::make_shared<const PassInputs>(
        PassInputs{look, pass.marked, pass.env, pass.base_pt, pass.base_multiple});
    layout_blocks(pass, doc.body, {}, ts, 0, width);

    Result out;
    out.height = pass.y;
    // The last block, not the last paragraph: code closing a table's last
    // cell has already padded that cell.
    if (pass.prev_kind == CODE)
        out.height += 4;
    auto &paras = pass.paras;
    for (std::size_t i = 0; i < paras.size(); ++i) {
        if (paras[i].kind != CODE)
            continue;
        bool after_code = i > 0 && paras[i - 1].kind == CODE;
        bool before_code = i + 1 < paras.size() && paras[i + 1].kind == CODE;
        float top = after_code ? paras[i].top : paras[i].top - 4;
        float bottom = before_code ? paras[i + 1].top : paras[i].top + paras[i].height + 4;
        paras[i].code_band = std::pair{top, bottom};
    }
    // Rows shaped before and not shaped again now are let go with the
    // previous cache.
    auto shaped_now = [&](std::size_t i) {
        const ParaLayout &p = paras[i];
        if (!pass.near || i == 0 || i + 1 == paras.size())
            return true;
        const Near &n = *pass.near;
        return (p.top <= n.bottom && p.top + p.height >= n.top) ||
               std::find(n.paths.begin(), n.paths.end(), p.path) != n.paths.end();
    };
    for (std::size_t i = 0; i < paras.size(); ++i)
        if (shaped_now(i))
            shape_para(paras[i], &pass.previous.shaped, pass.cache, doc, spelling, ts);
    out.paras = std::move(pass.paras);
    out.cells = std::move(pass.cells);
    out.cache = std::move(pass.cache);
    return out;
}

} // namespace richtext::layout
