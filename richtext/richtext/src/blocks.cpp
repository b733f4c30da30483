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
        else if (const auto *t = b.table())
            layout_table(pass, *t, path, ts, left, right);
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
    // Only the paragraphs near the view, those of the selection's two ends
    // and of the composition, and the first and the last are shaped; the
    // rest keep their measures and are shaped once they come near. Shaping
    // every paragraph, opening a 4 MiB draft peaked at 412 MB; shaping these
    // alone, at 123 MB (BM_BigDraftOpenedAndLeft). Rows shaped before and not
    // shaped again now are let go with the previous cache.
    auto shaped_now = [&](std::size_t i) {
        const ParaLayout &p = paras[i];
        if (!pass.near || i == 0 || i + 1 == paras.size())
            return true;
        const Near &n = *pass.near;
        return (p.top <= n.bottom && p.top + p.height >= n.top) ||
               std::find(n.paths.begin(), n.paths.end(), p.path) != n.paths.end();
    };
    std::optional<std::pair<float, float>> span;
    if (pass.near)
        span = std::pair{pass.near->top, pass.near->bottom};
    for (std::size_t i = 0; i < paras.size(); ++i)
        if (shaped_now(i))
            shape_para(paras[i], &pass.previous.shaped, pass.cache, doc, spelling, ts, span);
    out.paras = std::move(pass.paras);
    out.cells = std::move(pass.cells);
    out.cache = std::move(pass.cache);
    return out;
}

} // namespace richtext::layout
