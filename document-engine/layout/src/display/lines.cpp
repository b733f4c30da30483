// The display list of one paragraph piece: per line its comment shading,
// backgrounds and character borders, list label and hyphen, glyph runs with
// their underlines, strikes and revision marks, proofing squiggles, tab
// leaders, inline objects and equations, enclosures, ruby text and
// formatting marks.
#include "scribola_layout/display.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <unicode/uchar.h>

#include "para/casing.hpp"
#include "math/draw.hpp"
#include "para/utf8.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/symbol_fonts.hpp"
#include "scribola_fonts/fontdb.hpp"
#include "scribola_fonts/word.hpp"
#include "scribola_layout/para.hpp"
#include "scribola_layout/wordart.hpp"

namespace scribola_layout::display {

namespace {

using para::ClusterKind;
using para::ClusterBox;
using para::box_of;
using para::ResolvedChar;
using para::StyleRun;
using Span = std::pair<float, float>;

// Bounds the glyphs leaders() lays into one tab. It floors the advance at 1 unit, so a very wide
// tab could otherwise ask for a glyph per unit; past 2000 the leader simply stops short of the
// tab's end.
constexpr std::size_t kMaxLeaderGlyphs = 2000;
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};

// NaN and infinities become 0. Callers apply this before std::max(v, 0.0f), since std::max with a
// NaN first argument returns that NaN and would let it into a box.
float line_finite(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

// Dark backgrounds turn automatic text white.
Rgb contrast_color(const ResolvedChar& rc) {
    const std::optional<Rgb>& bg = rc.shading ? rc.shading : rc.highlight;
    // Weighted brightness on a 0 to 255 scale; the weights sum to 1. Pure red gives 0.299 * 255 =
    // 76, so text on it is white; pure green gives 0.587 * 255 = 150, so text on it is black. No
    // background at all also means black.
    if (bg && 0.299 * bg->r + 0.587 * bg->g + 0.114 * bg->b < 100)
        return kWhite;
    return kBlack;
}

// The highlight hides the shading, the same choice backgrounds() makes for its fill. The two must
// agree, because this colour travels with glyphs, lines and outlines as the background they lie
// on.
std::optional<Rgb> background_of(const ResolvedChar& rc) {
    return rc.highlight ? rc.highlight : rc.shading;
}

// What one call knows besides the line being drawn.
struct PieceCtx {
    // The context borrows its document, path, layout, options and output list by reference, so it
    // must not outlive the para_lines() call that builds it. The drawing functions append to the
    // shared output list, and their order of calls is the order of the list.
    const scribola_doc::Document& doc;
    scribola_doc::StoryRef story;
    const std::vector<std::uint32_t>& path;
    const para::ParaLayout& lay;
    const scribola_doc::Paragraph* para = nullptr;
    const DisplayOptions& opt;
    float px = 0;
    float alpha = 1;
    std::optional<Rgb> auto_color;
    std::vector<Draw>& out;
    // Author colours by revision index, filled as met.
    std::vector<std::optional<Rgb>> author_colors;
    // The piece is vertical text, whose East Asian characters stand upright.
    bool upright_east_asian = false;

    // Null for an index past the style runs and for a run without properties. A non-null result
    // therefore has props that can be dereferenced without a further test, which the drawing
    // functions rely on.
    const StyleRun* run(std::uint64_t i) const {
        return i < lay.style_runs.size() && lay.style_runs[i].props ? &lay.style_runs[i] : nullptr;
    }
    Rgb default_color() const { return auto_color ? *auto_color : kBlack; }
    // Automatic colour here ignores the background, unlike text_color(). Labels, hyphens, leaders
    // and enclosures take this one, so their automatic colour is the story's own or black.
    Rgb run_color(const ResolvedChar& rc) const {
        return rc.color.is_auto ? default_color() : rc.color.rgb;
    }
    // The colour of text that is not a shown revision.
    Rgb text_color(const ResolvedChar& rc) const {
        // Three steps in order: an explicit colour wins, then the story's automatic colour if it
        // has one, and only then black or white against the run's background.
        if (!rc.color.is_auto)
            return rc.color.rgb;
        if (auto_color)
            return *auto_color;
        return contrast_color(rc);
    }
    // The range test lets callers pass a revision index that the document does not hold; such an
    // index counts as no move.
    bool is_move(std::uint32_t rev) const {
        return rev < doc.revisions->size() && (*doc.revisions)[rev].move_name.has_value();
    }
    Rgb author_of(std::uint32_t rev) {
        if (rev >= doc.revisions->size())
            return author_color(0);
        // Grown to hold index `rev`, leaving the slots in between empty until their revision is
        // met. The reference below is taken after the resize, which may move the elements.
        if (author_colors.size() <= rev)
            author_colors.resize(rev + 1);
        auto& c = author_colors[rev];
        if (!c)
            c = author_color(author_index(doc.revisions, (*doc.revisions)[rev].author));
        return *c;
    }
    // The colour of a shown deletion (or insertion) by revision `rev`.
    Rgb revision_color(std::uint32_t rev, bool deleted) {
        const auto& plain = deleted ? opt.delete_color : opt.insert_color;
        if (rev >= doc.revisions->size())
            return plain ? *plain : author_color(0);
        // A move whose move colour is not set goes to its author's colour, not to the plain
        // deletion or insertion colour. An unknown revision never gets here: it took the plain
        // colour or that of author 0 above.
        const auto& chosen =
            is_move(rev) ? (deleted ? opt.move_from_color : opt.move_to_color) : plain;
        return chosen ? *chosen : author_of(rev);
    }
    std::string_view cluster_text(const para::Cluster& c) const {
        if (!para)
            return {};
        // Both offsets are clamped to the text, so a cluster that reaches past it yields what
        // exists: bytes 3 to 9 of a 5-byte text give bytes 3 to 5, and a start past the end gives
        // an empty view. The view points into the paragraph's text and is valid only as long as
        // that is.
        const std::string_view t = para->text;
        const std::size_t a = std::min<std::uint64_t>(c.start, t.size());
        const std::size_t b = std::clamp<std::uint64_t>(c.end, a, t.size());
        return t.substr(a, b - a);
    }
};

// What a line of the piece is drawn at.
struct LineGeom {
    // A reference into the layout, which must stay alive and unchanged while the geometry is used.
    const para::Line& line;
    std::size_t index = 0;
    std::uint64_t first = 0, end = 0; // its clusters that exist
    float top = 0, height = 0, baseline = 0;
    // The line's positions read once: the loops below ask two of them for
    // every cluster, and a packed position is summed from its checkpoint.
    std::vector<float> pos;

    // A cluster's (left, right) relative to the piece. Inlined always: the
    // loops over a line's clusters ask it of every one, and a call returns
    // the optional through memory.
    [[gnu::always_inline]] std::optional<Span> extent(std::uint64_t k) const {
        // Keeps the unsigned subtraction below from wrapping to a huge index.
        if (k < line.first)
            return std::nullopt;
        const std::uint64_t i = k - line.first;
        // With pieces, entry i belongs to the line's i-th cluster in text order, wherever it
        // stands on the line. Such a line has its `pos` left empty, so this branch must come
        // first.
        if (!line.pieces.empty()) {
            if (i >= line.pieces.size())
                return std::nullopt;
            const auto& pc = line.pieces[i];
            return Span{pc.x, pc.x + pc.width};
        }
        // A cluster needs the position after it as its far edge, so n clusters take n + 1
        // positions. The last position alone opens no cluster.
        if (i + 1 >= pos.size())
            return std::nullopt;
        // Positions may fall as the index rises, so the pair is put in order: 30 followed by 22
        // gives the extent 22 to 30.
        const float a = pos[i], b = pos[i + 1];
        return Span{std::min(a, b), std::max(a, b)};
    }
    // The extents of clusters [a, b), sorted, touching ones joined. Without
    // a visual order the clusters stand side by side in text order.
    std::vector<Span> spans(std::uint64_t a, std::uint64_t b) const {
        if (!line.pieces.empty())
            return line.spans(a, b);
        // Cut to the clusters that exist. The range then needs position b itself, hence the strict
        // test on the size below. Positions 0, 10, 25, 30 and clusters 1 to 3 give the single span
        // 10 to 30.
        a = std::max(a, first), b = std::min(b, end);
        if (a >= b || a < line.first || b - line.first >= pos.size())
            return {};
        const float x0 = pos[a - line.first], x1 = pos[b - line.first];
        // Written as a negated comparison so that a NaN position ends here too, along with a span
        // of no width.
        if (!(std::min(x0, x1) < std::max(x0, x1)))
            return {};
        return {{std::min(x0, x1), std::max(x0, x1)}};
    }
};

// Line `li` of the layout with the clusters of it that exist (a line's range
// may reach past a layout whose clusters were cut).
LineGeom line_geom(const para::ParaLayout& layout, std::size_t li) {
    const auto& l = layout.lines[li];
    const std::uint64_t n = layout.clusters.size();
    // Top, height and baseline stay 0: they depend on where the piece is placed, and para_lines()
    // fills them in. The initialiser follows the order of the fields, so a new field must be added
    // in both places.
    LineGeom g{l, li, 0, 0, 0, 0, 0, {}};
    // In a layout of 8 clusters a line over 5 to 12 becomes 5 to 8, and a line over 10 to 12
    // becomes the empty range 8 to 8. Loops from `first` to `end` thus stay inside the clusters.
    g.first = std::min(l.first, n);
    g.end = std::clamp(l.end, g.first, n);
    // Unpacked only when needed: extent() and spans() answer from the pieces when the line has
    // them and do not look at `pos`.
    if (l.pieces.empty())
        g.pos = l.positions.to_vector();
    return g;
}

// ---- comment shading ---------------------------------------------------------

std::vector<std::pair<std::uint64_t, std::uint64_t>>
comment_ranges(const scribola_doc::Paragraph& p) {
    using IO = scribola_doc::InlineObject;
    // Walks the paragraph's objects by text offset and turns comment starts and ends into byte
    // ranges of the text. Offsets with no object behind them are passed over.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
    bool open = false;
    std::uint64_t from = 0;
    for (const auto off : p.object_offsets()) {
        const auto* o = p.object_at(off);
        if (!o)
            continue;
        if (o->is<IO::CommentStart>()) {
            if (!open)
                open = true, from = off;
        } else if (o->is<IO::CommentEnd>()) {
            // With no start open in this paragraph the range begins at offset 0, which covers a
            // comment begun in an earlier paragraph: a lone end at offset 9 gives 0 to 9.
            out.emplace_back(open ? from : 0, off);
            open = false;
        }
    }
    // A comment still open at the end goes on in a later paragraph, so its range runs to the end
    // of this text.
    if (open)
        out.emplace_back(from, p.text.size());
    return out;
}

// The ranges are text offsets, not cluster indices, so each is cut to the line's offsets and then
// turned into x spans by the layout. One range can give several spans where text directions mix.
void shade_comments(PieceCtx& c, const LineGeom& g,
                    const std::vector<std::pair<std::uint64_t, std::uint64_t>>& ranges) {
    for (const auto& [a, b] : ranges) {
        const std::uint64_t s = std::max(a, g.line.start_offset),
                            e = std::min(b, g.line.end_offset);
        if (s >= e)
            continue;
        for (const auto& [x0, x1] : c.lay.x_spans(g.index, s, e))
            if (x0 < x1)
                c.out.push_back(Draw{Draw::FillRect{
                    {c.px + x0, g.top, x1 - x0, g.height}, c.alpha, {0xEF, 0xE3, 0xF7}, false}});
    }
}

// ---- backgrounds and character borders ------------------------------------------

void backgrounds(PieceCtx& c, const LineGeom& g) {
    // The border box being gathered, with its left and right edges so far. Neighbouring clusters
    // with an equal border widen one box instead of getting one each; it is drawn only when the
    // border changes or the line ends.
    std::optional<scribola_doc::props::Border> border;
    float bl = 0, br = 0;
    auto close_box = [&] {
        if (border)
            border_box(*border, c.out, bl, br, g.top, g.top + g.height, c.alpha);
        border.reset();
    };
    for (std::uint64_t k = g.first; k < g.end; ++k) {
        // With no box open, a cluster of plain text draws nothing: its run
        // alone tells, without the whole cluster read.
        if (!border) {
            // This shortcut holds only while no box is open. With one open, a plain cluster has to
            // go through the code below, because it is what closes the box.
            const StyleRun* plain = c.run(c.lay.clusters.style_run(k));
            if (!plain || (!plain->props->highlight && !plain->props->shading && !plain->props->border))
                continue;
        }
        const auto& cl = c.lay.clusters[k];
        // Left out before the border is looked at, so an invisible cluster in the middle of
        // bordered text does not split its box in two.
        if (cl.kind == ClusterKind::Ignorable)
            continue;
        const auto e = g.extent(k);
        const StyleRun* r = c.run(cl.style_run);
        if (!e || !r)
            continue;
        const ResolvedChar& rc = *r->props;
        const float l = c.px + e->first, rt = c.px + e->second;
        if (rc.highlight || rc.shading)
            c.out.push_back(Draw{Draw::FillRect{{l, g.top, std::max(rt - l, 0.0f), g.height},
                                                c.alpha,
                                                rc.highlight ? *rc.highlight : *rc.shading,
                                                true}});
        // Clusters at 10 to 20 and 20 to 35 with equal borders end as one box from 10 to 35.
        // Taking the minimum and maximum makes this work for clusters that run leftwards as well.
        if (border && rc.border && *rc.border == *border) {
            bl = std::min(bl, l), br = std::max(br, rt);
            continue;
        }
        // Reached when the border differs or is gone. The old box must be drawn before its edges
        // are overwritten by the new one.
        close_box();
        if (rc.border)
            border = rc.border, bl = l, br = rt;
    }
    // A border that goes on in the next line is closed here and opened afresh there, so each line
    // has its own complete box.
    close_box();
}

// ---- list label and hyphen ----------------------------------------------------

std::size_t label_line(const para::ParaLayout& lay) {
    // The label stands on the first line unless that line has ending 2 and holds nothing but page
    // breaks and ignorable clusters; then it moves to the second, beside the text. The index
    // counts from the start of the layout, so a piece that lacks that line draws no label.
    if (lay.lines.size() < 2 || lay.lines[0].ending != 2)
        return 0;
    const auto& l0 = lay.lines[0];
    for (std::uint64_t k = l0.first; k < std::min<std::uint64_t>(l0.end, lay.clusters.size()); ++k)
        if (lay.clusters[k].kind != ClusterKind::PageBreak &&
            lay.clusters[k].kind != ClusterKind::Ignorable)
            return 0;
    return 1;
}

// The layout must have a label, as it is dereferenced unchecked; para_lines() makes sure by giving
// a layout without one a label line that is never reached.
void draw_label(PieceCtx& c, const LineGeom& g) {
    const auto& label = *c.lay.label;
    for (const auto& lr : label.runs) {
        const StyleRun* r = c.run(lr.style_run);
        if (!r)
            continue;
        Draw::Glyphs run;
        // The glyph range is clamped to the label's glyphs, and its end to its start, so a bad
        // range draws fewer glyphs or none instead of reading past them.
        const std::uint64_t a = std::min<std::uint64_t>(lr.first_glyph, label.glyphs.size());
        const std::uint64_t b = std::clamp<std::uint64_t>(lr.end_glyph, a, label.glyphs.size());
        for (std::uint64_t i = a; i < b; ++i) {
            const auto& gl = label.glyphs[i];
            // Page y grows downwards while the shift and glyph offsets grow upwards, so both are
            // subtracted. The label's own x is relative to the piece, like the positions of the
            // line.
            run.glyphs.push_back({gl.id, c.px + label.x + gl.x, g.baseline - r->shift - gl.y});
        }
        run.text = lr.text;
        run.face = r->face, run.size = r->size, run.alpha = c.alpha;
        run.fake_bold = r->fake_bold != 0, run.fake_italic = r->fake_italic != 0;
        run.color = c.run_color(*r->props);
        c.out.push_back(Draw{std::move(run)});
    }
}

void draw_hyphen(PieceCtx& c, const LineGeom& g) {
    const auto& l = g.line;
    const StyleRun* r = l.hyphenated ? c.run(l.hyphen_run) : nullptr;
    if (!r)
        return;
    float h = 0;
    if (!l.pieces.empty()) {
        const auto& last = l.pieces.back();
        // An odd level is right-to-left text, whose end is on the left. For a last piece at x 40
        // with width 6 and a hyphen of width 4, the hyphen stands at 36 there and at 46 in
        // left-to-right text.
        h = (last.level & 1) ? last.x - l.hyphen_width : last.x + last.width;
    } else {
        // Without pieces the line's last position already counts the hyphen, so its width is taken
        // off again: a last position of 100 and a width of 4 put it at 96.
        h = (l.positions.empty() ? 0.0f : l.positions.back()) - l.hyphen_width;
    }
    Draw::Glyphs run;
    run.glyphs.push_back({l.hyphen_id, c.px + h, g.baseline - r->shift});
    run.text.push_back('-');
    // The single glyph stands for the one byte of the hyphen's text.
    run.glyph_text = {{0, 1}};
    run.face = r->face, run.size = r->size, run.alpha = c.alpha;
    run.fake_bold = r->fake_bold != 0, run.fake_italic = r->fake_italic != 0;
    run.color = c.run_color(*r->props);
    run.scale = r->props->scale / 100.0f;
    c.out.push_back(Draw{std::move(run)});
}

// ---- text runs ----------------------------------------------------------------

// How tracked changes show on a run.
struct RevisionLook {
    bool drawn = true;
    bool deleted = false, inserted = false; // shown as such
    std::optional<Rgb> color;               // replaces the text colour
    // A mark has meaning only together with `deleted` or `inserted`: del_mark is filled in before
    // it is known whether the deletion shows at all.
    DeleteMark del_mark = DeleteMark::None;
    InsertMark ins_mark = InsertMark::None;
    bool plain_move = false; // a move whose mark is none
};

// A deletion is looked at first and always returns, so text both inserted and deleted looks
// deleted, and `deleted` and `inserted` are never both set. Without markup, deleted text is not
// drawn and inserted text falls through to the plain look.
RevisionLook revision_look(PieceCtx& c, const ResolvedChar& rc) {
    RevisionLook look;
    const bool shown = c.opt.show_markup && c.opt.show_insertions_deletions;
    if (rc.del) {
        const std::uint32_t rev = *rc.del;
        const bool move = c.is_move(rev);
        look.del_mark = move ? c.opt.move_from_mark : c.opt.delete_mark;
        if (!shown || look.del_mark == DeleteMark::Hidden)
            return look.drawn = false, look;
        // Moved-from text without a mark is ordinary text.
        if (move && look.del_mark == DeleteMark::None)
            return look.plain_move = true, look;
        look.deleted = true;
        look.color = c.revision_color(rev, true);
        return look;
    }
    if (rc.ins && shown) {
        const std::uint32_t rev = *rc.ins;
        const bool move = c.is_move(rev);
        look.ins_mark = move ? c.opt.move_to_mark : c.opt.insert_mark;
        if (move && look.ins_mark == InsertMark::None)
            return look.plain_move = true, look;
        look.inserted = true;
        look.color = c.revision_color(rev, false);
    }
    return look;
}

// Appends the cluster's shown text: upper-cased for capitals, mapped for a
// symbol font.
void append_cluster_text(std::string& text, std::string_view src, const ResolvedChar& rc,
                         bool from_override, bool symbol) {
    // Only the paragraph's own text is mapped through the symbol font. An override is already the
    // text to show, so it goes on to the capitals step instead.
    if (symbol && !from_override) {
        text += scribola_doc::symbol_fonts::map_text(rc.font, src);
        return;
    }
    if (!rc.caps && !rc.small_caps) {
        text.append(src);
        return;
    }
    for (std::size_t i = 0; i < src.size();) {
        std::size_t len = 1;
        const char32_t ch = para::utf8::decode(src, i, len);
        // Moves on by at least one byte even if the decoder reports a length of 0, so the loop
        // always ends.
        i += std::max<std::size_t>(len, 1);
        // Full capitals send each character on to the casing functions; small capitals send only
        // lowercase ones and keep the rest as they are. The ASCII range is tested first, which
        // leaves the library lookup to characters from 0x80 up.
        const bool upper =
            rc.caps || (ch >= 'a' && ch <= 'z') || (ch >= 0x80 && u_isULowercase(UChar32(ch)));
        if (!upper) {
            para::utf8::append(text, ch);
        } else if (from_override) {
            para::utf8::append(text, para::casing::upper_first(ch));
        } else {
            // One source character may become several here, so the shown text can be longer than
            // its source. This is why text_run() measures byte ranges on the text it has built,
            // not on the paragraph's offsets.
            for (const char32_t u : para::casing::upper_full(ch))
                para::utf8::append(text, u);
        }
    }
}

// Finds the entry for a cluster by its index, or null if it has none. The pointer leads into the
// layout's own list.
const para::InlineText* override_of(const para::ParaLayout& lay, std::uint64_t cluster) {
    auto it =
        std::lower_bound(lay.inline_texts.begin(), lay.inline_texts.end(), cluster,
                         [](const para::InlineText& t, std::uint64_t k) { return t.cluster < k; });
    if (it != lay.inline_texts.end() && it->cluster == cluster)
        return &*it;
    // Not sorted after all: look at every entry.
    for (const auto& t : lay.inline_texts)
        if (t.cluster == cluster)
            return &t;
    return nullptr;
}

// Glyph byte ranges of a cluster shown from an override entry with several
// glyphs: its own list when it has one per glyph, else one character each.
void override_ranges(std::vector<Draw::Range>& ranges, const para::InlineText& ov, std::size_t n,
                     std::size_t cs, std::size_t ce, std::string_view text) {
    // The entry's ranges count from the start of its cluster, so they are moved by `cs` into the
    // run's whole text: with cs at 4, range 1 to 3 becomes 5 to 7. Clamping keeps them inside the
    // text, and the end never falls before the start.
    if (ov.ranges.size() == n) {
        for (const auto& [a, b] : ov.ranges) {
            const std::size_t lo =
                std::min<std::size_t>(cs + std::min<std::size_t>(a, text.size()), text.size());
            const std::size_t hi =
                std::min<std::size_t>(cs + std::min<std::size_t>(b, text.size()), text.size());
            ranges.emplace_back(lo, std::max(lo, hi));
        }
        return;
    }
    // Byte offsets at which the cluster's characters start, so that no range cuts through a
    // multi-byte character.
    std::vector<std::size_t> starts;
    for (std::size_t i = cs; i < ce;) {
        starts.push_back(i);
        std::size_t len = 1;
        para::utf8::decode(text, i, len);
        i += std::max<std::size_t>(len, 1);
    }
    const std::size_t m = starts.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (m == 0) {
            ranges.emplace_back(cs, ce);
            continue;
        }
        // Glyph i takes character i; surplus glyphs repeat the last character, and the last glyph
        // takes whatever text is left. With one-byte characters, 2 glyphs over 3 characters get 0
        // to 1 and 1 to 3, while 3 glyphs over 2 characters get 0 to 1, 1 to 2 and 1 to 2.
        const std::size_t a = starts[std::min(i, m - 1)];
        const std::size_t b = (i + 1 == n || i + 1 >= m) ? ce : starts[i + 1];
        ranges.emplace_back(a, std::max(a, b));
    }
}

void underline_and_strike(PieceCtx& c, const LineGeom& g, const StyleRun& r,
                          const RevisionLook& look, std::uint64_t g0, std::uint64_t g1, Rgb color,
                          std::optional<Rgb> background) {
    using U = scribola_doc::props::Underline;
    const ResolvedChar& rc = *r.props;
    U underline = rc.underline;
    // A revision's underline replaces the run's own. Marks that are no underline leave it as it
    // was.
    const auto mark_underline = [&](bool single, bool dbl) {
        if (single)
            underline = U::Single;
        if (dbl)
            underline = U::Double;
    };
    if (look.deleted)
        mark_underline(look.del_mark == DeleteMark::Underline,
                       look.del_mark == DeleteMark::DoubleUnderline);
    if (look.inserted)
        mark_underline(look.ins_mark == InsertMark::Underline,
                       look.ins_mark == InsertMark::DoubleUnderline);
    int strike = 0; // 0 none, 1 single, 2 double
    // Double beats single, whether it comes from the text or from the deletion mark, so a singly
    // struck run that is shown as doubly struck gets the double line.
    if (rc.double_strike)
        strike = 2;
    else if (look.deleted && look.del_mark == DeleteMark::DoubleStrikethrough)
        strike = 2;
    else if (rc.strike || (look.deleted && look.del_mark == DeleteMark::Strikethrough) ||
             (look.inserted && look.ins_mark == InsertMark::Strikethrough))
        strike = 1;
    if (underline == U::None && strike == 0)
        return;

    // A trailing space or break at the line end is not underlined.
    std::uint64_t e = g1;
    // Applies only to a run that reaches the end of the line, and drops one cluster at most. The
    // strike is shortened with the underline, since both are drawn over the same spans. The test
    // against g0 keeps e - 1 inside the run.
    if (e > g0 && e == g.end) {
        const auto k = c.lay.clusters[e - 1].kind;
        if (k == ClusterKind::Space || k == ClusterKind::LineBreak || k == ClusterKind::Ignorable)
            --e;
    }
    const float s = r.size, h = r.shift;
    // Line thickness is an eighteenth of the type size, but at least 0.5 so that small text keeps
    // a visible line: size 18 gives 1, and size 6 gives 0.5 instead of 0.33.
    const float t = std::max(s / 18.0f, 0.5f);
    // The underline lies below the shifted baseline and the strike above it. With size 10, no
    // shift and a baseline of 100, they are at 101.2 and 97.2.
    const float uy = g.baseline - h + 0.12f * s, sy = g.baseline - h - 0.28f * s;
    // An underline colour of its own applies to the underline alone; the strike keeps the colour
    // of the text.
    const Rgb ucolor = rc.underline_color ? *rc.underline_color : color;
    auto seg = [&](float x0, float x1, float y, float w, LineStyle st, Rgb col) {
        c.out.push_back(Draw{Draw::LineSeg{background, {x0, y}, {x1, y}, w, c.alpha, st, col}});
    };
    for (const auto& [a, b] : g.spans(g0, e)) {
        const float x0 = c.px + a, x1 = c.px + b;
        if (!(x0 < x1))
            continue;
        switch (underline) {
        case U::None:
            break;
        case U::Thick:
            seg(x0, x1, uy, 2 * t, LineStyle::Solid, ucolor);
            break;
        case U::Words:
            // Each text cluster gets its own line, which leaves the spaces bare. The run's
            // clusters are tried against every span, and one is drawn only in the span that
            // contains it; the 0.01 allows for rounding at the edges.
            for (std::uint64_t k = g0; k < e; ++k) {
                if (c.lay.clusters[k].kind != ClusterKind::Text)
                    continue;
                const auto ex = g.extent(k);
                if (!ex)
                    continue;
                const float l = c.px + ex->first, rt = c.px + ex->second;
                if (l >= x0 - 0.01f && rt <= x1 + 0.01f)
                    seg(l, rt, uy, t, LineStyle::Solid, ucolor);
            }
            break;
        case U::Double:
            seg(x0, x1, uy, t, LineStyle::Double, ucolor);
            break;
        case U::Dotted:
            seg(x0, x1, uy, t, LineStyle::Dotted, ucolor);
            break;
        case U::Dash:
        case U::DotDash:
        case U::DotDotDash:
            seg(x0, x1, uy, t, LineStyle::Dashed, ucolor);
            break;
        case U::Wave:
        case U::DoubleWave:
            seg(x0, x1, uy, t, LineStyle::Wave, ucolor);
            break;
        default:
            seg(x0, x1, uy, t, LineStyle::Solid, ucolor);
            break;
        }
        if (strike)
            seg(x0, x1, sy, t, strike == 2 ? LineStyle::Double : LineStyle::Solid, color);
    }
}

// Whether the text holds a character that keeps its upright form in vertical text.
bool holds_upright_char(std::string_view text) {
    // The step reads the length that the decoder has just written in the body, and moves at least
    // one byte if that is 0.
    for (std::size_t i = 0, len = 0; i < text.size(); i += std::max<std::size_t>(len, 1))
        if (is_upright_char(para::utf8::decode(text, i, len)))
            return true;
    return false;
}

// Outlines carry no synthetic bold of their own: the outline grows instead,
// or one is added in the colour the letters are filled with.
void widen_for_fake_bold(scribola_doc::wordart::TextEffects& fx, float size, Rgb text_color) {
    // Three hundredths of the size, at most 20: size 12 gives 0.36, and size 1000 gives 20 instead
    // of 30. A size that is not finite adds nothing.
    const float w = std::isfinite(size) ? std::min(0.03f * size, 20.0f) : 0.0f;
    if (fx.outline) {
        fx.outline->width += w;
        return;
    }
    using scribola_doc::wordart::TextFill;
    // Stays empty when the fill is neither absent nor solid. No single colour would match such
    // letters, so they get no outline and keep their weight.
    std::optional<Rgb> color;
    if (!fx.fill)
        color = text_color;
    else if (const auto* solid = std::get_if<TextFill::Solid>(&fx.fill->kind))
        color = solid->color;
    if (color)
        fx.outline = scribola_doc::wordart::TextOutline{*color, w, 0};
}

// One run of clusters [g0, g1) sharing a style run.
void text_run(PieceCtx& c, const LineGeom& g, std::uint64_t g0, std::uint64_t g1) {
    // Needs a non-empty range whose first cluster has a usable style run, as nothing is tested
    // here; text_runs() passes only such ranges.
    const StyleRun& r = *c.run(c.lay.clusters[g0].style_run);
    const ResolvedChar& rc = *r.props;
    const RevisionLook look = revision_look(c, rc);
    if (!look.drawn)
        return;
    const std::optional<Rgb> background = background_of(rc);
    // A move shown without a mark keeps its own colour, or black or white
    // against its background.
    const Rgb color = look.color        ? *look.color
                      : look.plain_move ? (rc.color.is_auto ? contrast_color(rc) : rc.color.rgb)
                                        : c.text_color(rc);
    // A caret takes the place of the deleted text: two strokes that meet above the left edge of
    // its first cluster. At size 10 and baseline 100 the feet are at y 101, 1.8 to either side,
    // and the tip is at 98. The return leaves out glyphs, underline and strike.
    if (look.deleted && look.del_mark == DeleteMark::Caret) {
        const auto e = g.extent(g0);
        if (!e)
            return;
        const float x0 = c.px + e->first, b = g.baseline + 1, s = r.size;
        const float w = std::max(s / 18.0f, 0.6f);
        c.out.push_back(Draw{Draw::LineSeg{background,
                                           {x0 - 0.18f * s, b},
                                           {x0, b - 0.3f * s},
                                           w,
                                           c.alpha,
                                           LineStyle::Solid,
                                           color}});
        c.out.push_back(Draw{Draw::LineSeg{background,
                                           {x0, b - 0.3f * s},
                                           {x0 + 0.18f * s, b},
                                           w,
                                           c.alpha,
                                           LineStyle::Solid,
                                           color}});
        return;
    }

    Draw::Glyphs run;
    const auto &head = c.lay.clusters[g0], &tail = c.lay.clusters[g1 - 1];
    // Only a size hint for the buffers. The comparisons come first so that the unsigned
    // differences cannot wrap and ask for an enormous reservation.
    if (tail.end_glyph > head.first_glyph && tail.end_glyph <= c.lay.glyphs.size()) {
        run.glyphs.reserve(tail.end_glyph - head.first_glyph);
        run.glyph_text.reserve(tail.end_glyph - head.first_glyph);
    }
    if (c.para && tail.end > head.start && tail.end <= c.para->text.size())
        run.text.reserve(tail.end - head.start);
    const bool symbol = scribola_doc::symbol_fonts::font_table(rc.font) != nullptr;
    for (std::uint64_t k = g0; k < g1; ++k) {
        const auto& cl = c.lay.clusters[k];
        // Anchors (bookmarks, comment ranges, fields without a layout),
        // hidden text and soft hyphens are not shown, so they are no text
        // either: their U+FFFC would otherwise join the glyph before them.
        // An object (a picture, an equation with its own symbols) draws
        // itself; its U+FFFC is no text of the line.
        if (cl.kind == ClusterKind::Ignorable || cl.kind == ClusterKind::Object)
            continue;
        const para::InlineText* ov = (cl.kind == ClusterKind::Text || cl.kind == ClusterKind::Space)
                                         ? override_of(c.lay, k)
                                         : nullptr;
        const std::size_t cs = run.text.size();
        append_cluster_text(run.text, ov ? std::string_view(ov->text) : c.cluster_text(cl), rc,
                            ov != nullptr, symbol);
        const std::size_t ce = run.text.size();
        const auto e = g.extent(k);
        const std::uint64_t a = std::min<std::uint64_t>(cl.first_glyph, c.lay.glyphs.size());
        // A cluster without an extent has no place on the line, so its glyph range is made empty.
        // Its text is still kept, by the branch for clusters without glyphs.
        const std::uint64_t b =
            e ? std::clamp<std::uint64_t>(cl.end_glyph, a, c.lay.glyphs.size()) : a;
        if (b == a) {
            // A cluster without glyphs: its text joins the glyph before it.
            if (!run.glyph_text.empty()) {
                // The glyph before may be one of several that share a cluster, each with the same
                // range, so every trailing range with that start is extended. Two glyphs at 2 to 3
                // both become 2 to 5 when the text has grown to 5 bytes. Before the run's first
                // glyph there is nothing to extend.
                const std::size_t s0 = run.glyph_text.back().first;
                for (auto it = run.glyph_text.rbegin();
                     it != run.glyph_text.rend() && it->first == s0; ++it)
                    it->second = ce;
            }
            continue;
        }
        for (std::uint64_t i = a; i < b; ++i) {
            const auto& gl = c.lay.glyphs[i];
            run.glyphs.push_back({gl.id, c.px + e->first + gl.x, g.baseline - r.shift - gl.y});
        }
        // Either branch adds exactly one range per glyph, which keeps glyph_text in step with the
        // glyphs. Without an override of several glyphs, each glyph of the cluster stands for the
        // cluster's whole text.
        if (ov && b - a >= 2)
            override_ranges(run.glyph_text, *ov, b - a, cs, ce, run.text);
        else
            run.glyph_text.insert(run.glyph_text.end(), b - a, Draw::Range{cs, ce});
    }
    // Only the glyph ids are swapped: the positions, and the deleted text the glyphs stand for,
    // stay as they are.
    if (look.deleted && look.del_mark == DeleteMark::Hash && r.face) {
        const std::uint32_t hash = r.face->glyph_for(U'#');
        for (auto& gl : run.glyphs)
            gl.id = hash;
    }
    if (!run.glyphs.empty()) {
        run.link = rc.link;
        run.face = r.face;
        run.background = background;
        run.size = r.size;
        run.alpha = c.alpha;
        run.scale = rc.scale / 100.0f;
        run.fake_bold = r.fake_bold != 0 || (look.deleted && look.del_mark == DeleteMark::Bold) ||
                        (look.inserted && look.ins_mark == InsertMark::Bold);
        run.fake_italic = r.fake_italic != 0 ||
                          (look.deleted && look.del_mark == DeleteMark::Italic) ||
                          (look.inserted && look.ins_mark == InsertMark::Italic);
        run.color = color;
        // Text with effects is drawn as its outlines; the glyphs stay, unseen,
        // for the text they carry. Hash marks, a shown revision's own
        // effects, upright characters of vertical text and colour glyphs keep
        // their glyphs.
        const bool hashed = look.deleted && look.del_mark == DeleteMark::Hash;
        const bool revision_effects = (look.deleted || look.inserted) && rc.text_effects;
        const bool upright = c.upright_east_asian && holds_upright_char(run.text);
        if (r.face && !hashed && !revision_effects && !upright) {
            auto fx = wordart::run_effects(rc, color);
            if (fx && !r.face->has_color_glyphs()) {
                // Must come before the outline is drawn below, since the widened outline is what
                // makes these letters bold.
                if (run.fake_bold)
                    widen_for_fake_bold(*fx, run.size, color);
                auto path = wordart::glyph_path(*r.face, run.glyphs, run.fake_italic, run.size);
                if (!path.empty())
                    c.out.push_back(Draw{Draw::ArtPath{std::move(path), std::move(*fx), background, c.alpha, color}});
                run.alpha = 0;
            }
        }
        c.out.push_back(Draw{std::move(run)});
    }
    // Comes after the glyphs in the list, so that a strike lies over the letters. It also runs
    // when the run has no glyphs, as a stretch of clusters without them can still be underlined.
    underline_and_strike(c, g, r, look, g0, g1, color, background);
}

void text_runs(PieceCtx& c, const LineGeom& g) {
    // Cuts the line into the longest stretches of neighbouring clusters with the same style run.
    // Each stretch has at least one cluster and a usable run, as text_run() requires; clusters
    // without such a run are stepped over singly.
    for (std::uint64_t k = g.first; k < g.end;) {
        const std::uint32_t ri = c.lay.clusters[k].style_run;
        if (!c.run(ri)) {
            ++k;
            continue;
        }
        std::uint64_t e = k + 1;
        while (e < g.end && c.lay.clusters[e].style_run == ri)
            ++e;
        text_run(c, g, k, e);
        k = e;
    }
}

void squiggles(PieceCtx& c, const LineGeom& g) {
    for (const auto& m : c.lay.marks) {
        const std::uint64_t s = std::max(m.start, g.line.start_offset),
                            e = std::min(m.end, g.line.end_offset);
        if (s >= e)
            continue;
        for (const auto& [x0, x1] : c.lay.x_spans(g.index, s, e)) {
            // Drops spans narrower than 1 unit, and those whose width is NaN, for which the
            // comparison fails as well.
            if (!(x1 - x0 >= 1))
                continue;
            // Grammar value 0 is a spelling mark, drawn as a red wave; other values get a blue
            // double line. Both sit 2.5 below the baseline whatever the type size.
            const bool spelling = m.grammar == 0;
            c.out.push_back(
                Draw{Draw::LineSeg{std::nullopt,
                                   {c.px + x0, g.baseline + 2.5f},
                                   {c.px + x1, g.baseline + 2.5f},
                                   0.8f,
                                   c.alpha,
                                   spelling ? LineStyle::Wave : LineStyle::Double,
                                   spelling ? Rgb{0xE0, 0x24, 0x24} : Rgb{0x2B, 0x57, 0xC0}}});
        }
    }
}

void leaders(PieceCtx& c, const LineGeom& g) {
    for (const auto& [k, kind] : g.line.leaders) {
        if (kind == 0 || k >= c.lay.clusters.size())
            continue;
        const auto e = g.extent(k);
        const StyleRun* r = c.run(c.lay.clusters[k].style_run);
        if (!e || !r || !r->face)
            continue;
        const char32_t ch = kind == 1 ? U'.' : kind == 2 ? U'-' : kind == 3 ? U'_' : U'\u00B7';
        const std::uint32_t gid = r->face->glyph_for(ch);
        const double upem = std::max(r->face->units_per_em, 1.0);
        // The advance in font units scaled to the type size, and at least 1 so that the loop below
        // moves on. A NaN survives std::max and is caught by the test for finite values.
        const float a = std::max(float(r->face->advance(gid) * r->size / upem), 1.0f);
        const float left = c.px + e->first, right = c.px + e->second;
        if (!std::isfinite(a) || !std::isfinite(left) || !std::isfinite(right))
            continue;
        Draw::Glyphs run;
        // Glyphs stand at whole multiples of the advance, counted from x = 0 and not from the tab,
        // so leaders of equal advance line up from line to line. With advance 3 and a tab from 10
        // to 30, the first is at 12 and the last at 24, because x must stay below 30 - 3.6.
        for (float x = a * std::ceil((left + a / 2) / a);
             x < right - 1.2f * a && run.glyphs.size() < kMaxLeaderGlyphs; x += a)
            run.glyphs.push_back({gid, x, g.baseline});
        if (run.glyphs.empty())
            continue;
        run.face = r->face, run.size = r->size, run.alpha = c.alpha;
        run.color = c.run_color(*r->props);
        c.out.push_back(Draw{std::move(run)});
    }
}

// ---- objects, enclosures, ruby ---------------------------------------------------

// The state of a legacy check-box field; none for every other field.
std::optional<bool> legacy_check_state(const scribola_doc::InlineObject::Field& f) {
    // Empty form data, data that does not parse and a form of another kind each give none. That
    // differs from false, which is a check box that is not ticked and still has to be drawn.
    if (f.form.empty())
        return std::nullopt;
    const auto form = scribola_doc::LegacyForm::parse(f.form);
    const auto* box = form ? std::get_if<scribola_doc::LegacyForm::CheckBox>(&form->v) : nullptr;
    if (!box)
        return std::nullopt;
    return box->checked;
}

void inline_objects(PieceCtx& c, const LineGeom& g) {
    using IO = scribola_doc::InlineObject;
    for (std::uint64_t k = g.first; k < g.end; ++k) {
        if (c.lay.clusters.kind(k) != ClusterKind::Object)
            continue;
        const auto& cl = c.lay.clusters[k];
        const ClusterBox cbox = box_of(c.lay.cluster_boxes.get(), k);
        // An object without a height above the baseline is not drawn; the negated form drops a NaN
        // as well. inline_frames() makes the same test, so both agree on which objects have a
        // place.
        if (!(cbox.ascent > 0))
            continue;
        const auto& hid = c.opt.hidden_object;
        // The hidden object is told by story, paragraph path and text offset together, since an
        // offset alone would match objects of other paragraphs.
        if (hid && hid->story == c.story && hid->path == c.path && hid->offset == cl.start)
            continue;
        if (!c.para || cbox.object >= c.para->objects.size())
            continue;
        const auto e = g.extent(k);
        if (!e)
            continue;
        const IO& obj = c.para->objects[cbox.object];
        const float x = c.px + e->first, b = g.baseline;
        const Box box = object_frame(&obj, x, b, cl.width, cbox.ascent);
        if (obj.is<IO::Image>() || obj.is<IO::Shape>() || obj.is<IO::Group>()) {
            draw_object(obj, box, Spin{}, c.opt.hide_ink, c.out, c.alpha);
        } else if (const auto* gr = obj.as<IO::Graphic>()) {
            // The graphic is drawn into a list of its own so that it can be turned as a whole and
            // then wrapped in one group with its alternative text. The group is added even when
            // there is no graphic to draw, with kind 0 and that text.
            std::vector<Draw> items, wrapped;
            if (gr->graphic)
                draw_graphic(default_font_name(c.doc), *gr->graphic, box, c.alpha, items);
            spin_wrap(object_spin(obj), box, std::move(items), wrapped);
            c.out.push_back(
                Draw{Draw::Group{gr->alt, std::move(wrapped),
                                 gr->graphic ? std::uint8_t(gr->graphic->kind) : std::uint8_t(0)}});
        } else if (const auto* f = obj.as<IO::Field>()) {
            if (const auto checked = legacy_check_state(*f)) {
                const StyleRun* r = c.run(cl.style_run);
                const Rgb col = r && !r->props->color.is_auto ? r->props->color.rgb : kBlack;
                // The box reaches from the ascent above the baseline to the descent below it.
                // Values are made finite before negative sizes are raised to 0, since std::max
                // would keep a NaN.
                const Box cb{line_finite(x), line_finite(b - cbox.ascent),
                             std::max(line_finite(cl.width), 0.0f),
                             std::max(line_finite(cbox.ascent + cbox.descent), 0.0f)};
                check_box(cb, *checked, col, c.out, c.alpha);
            }
        }
        if (obj.is<IO::Equation>())
            for (const auto& [idx, m] : c.lay.equations)
                if (idx == cbox.object && m) {
                    // Equation layouts are kept apart from the clusters and found by object index.
                    // The first match that has a layout is drawn, with its origin at the cluster's
                    // left edge on the baseline.
                    equation_items(m->items, c.opt.equation_boxes, c.out, x, b, c.alpha);
                    break;
                }
    }
}

scribola_doc::drawing::ShapeKind enclosure_kind(std::uint8_t shape) {
    using K = scribola_doc::drawing::ShapeKind;
    switch (shape) {
    case 2:
        return K::Ellipse;
    case 4:
        return K::Triangle;
    case 6:
        return K::Diamond;
    default:
        return K::Rectangle;
    }
}

void enclosures(PieceCtx& c, const LineGeom& g) {
    for (const auto& [k, en] : c.lay.enclosures) {
        // The layout's enclosures cover the whole paragraph, so each line picks those whose
        // cluster it holds.
        if (k < g.first || k >= g.end)
            continue;
        const auto e = g.extent(k);
        const StyleRun* r = c.run(c.lay.clusters[k].style_run);
        if (!e || !r)
            continue;
        Draw::Shape s;
        // The height en.y is measured upwards from the shifted baseline to the top of the shape:
        // baseline 100, no shift and en.y 12 put the top at 88, from where the height runs down.
        s.rect = {c.px + e->first + en.x, g.baseline - r->shift - en.y,
                  std::max(line_finite(en.width), 0.0f), std::max(line_finite(en.height), 0.0f)};
        s.stroke = c.run_color(*r->props);
        s.stroke_width = en.line_width;
        s.kind = enclosure_kind(en.shape);
        c.out.push_back(Draw{std::move(s)});
    }
}

void rubies(PieceCtx& c, const LineGeom& g) {
    for (const auto& ruby : c.lay.rubies) {
        // A ruby text belongs to the line that holds its base cluster, and is placed from that
        // cluster's left edge.
        if (ruby.base < g.first || ruby.base >= g.end)
            continue;
        const StyleRun* base = c.run(c.lay.clusters[ruby.base].style_run);
        const auto e = g.extent(ruby.base);
        if (!base || !e || ruby.glyphs.empty())
            continue;
        if (base->props->del && !c.opt.show_markup)
            continue;
        const float x0 = c.px + e->first, y0 = g.baseline - base->shift - ruby.raise;
        for (std::size_t i = 0; i < ruby.glyphs.size();) {
            // Each ruby glyph is paired with its style run index. Neighbours with the same index
            // are gathered into [i, j) and drawn as one run; a group without a usable run is
            // skipped.
            const std::uint32_t ri = ruby.glyphs[i].first;
            std::size_t j = i + 1;
            while (j < ruby.glyphs.size() && ruby.glyphs[j].first == ri)
                ++j;
            if (const StyleRun* r = c.run(ri)) {
                Draw::Glyphs run;
                for (std::size_t q = i; q < j; ++q)
                    run.glyphs.push_back({ruby.glyphs[q].second.id, x0 + ruby.glyphs[q].second.x,
                                          y0 - ruby.glyphs[q].second.y});
                // The byte ranges count from the start of the whole ruby text, so each group
                // carries that text in full. If there are fewer ranges than the group needs, it is
                // left without ranges rather than with some missing.
                run.text = ruby.text;
                if (ruby.ranges.size() >= j) {
                    for (std::size_t q = i; q < j; ++q)
                        run.glyph_text.emplace_back(ruby.ranges[q].first, ruby.ranges[q].second);
                }
                run.face = r->face, run.size = r->size, run.alpha = c.alpha;
                run.fake_bold = r->fake_bold != 0, run.fake_italic = r->fake_italic != 0;
                run.color = c.text_color(*r->props);
                run.background = background_of(*r->props);
                c.out.push_back(Draw{std::move(run)});
            }
            i = j;
        }
    }
}

// ---- formatting marks ------------------------------------------------------------

float first_run_size(const para::ParaLayout& lay) {
    // A layout without style runs, such as one for an empty paragraph, still needs a size for its
    // marks, and 11 stands in.
    return lay.style_runs.empty() ? 11.0f : lay.style_runs.front().size;
}

std::optional<std::string_view> section_label(PieceCtx& c) {
    using scribola_doc::section::SectionStart;
    // Only a top-level paragraph of the body that carries section properties can end a section; a
    // paragraph in a nested block has a longer path and gets the ordinary mark.
    if (!c.story.is_body || c.path.size() != 1 || !c.para || !c.para->section)
        return std::nullopt;
    const auto sections = c.doc.sections();
    for (std::size_t i = 0; i + 1 < sections.size(); ++i) {
        if (sections[i].first != c.path[0])
            continue;
        // How a break behaves is stored as the start of the section after it, so the label is read
        // from the next entry. The loop stops one short of the end because the last section has no
        // break after it.
        const auto* next = sections[i + 1].second;
        if (!next)
            return std::nullopt;
        switch (next->start) {
        case SectionStart::NextPage:
            return "Section Break (Next Page)";
        case SectionStart::Continuous:
            return "Section Break (Continuous)";
        case SectionStart::EvenPage:
            return "Section Break (Even Page)";
        case SectionStart::OddPage:
            return "Section Break (Odd Page)";
        case SectionStart::NextColumn:
            return "Section Break (Next Column)";
        }
    }
    return std::nullopt;
}

void dotted_rule(PieceCtx& c, float x0, float y0, float x1, float y1) {
    c.out.push_back(Draw{Draw::LineSeg{
        std::nullopt, {x0, y0}, {x1, y1}, 0.5f, c.alpha, LineStyle::Dotted, {0x60, 0x60, 0x60}}});
}

void paragraph_end(PieceCtx& c, const LineGeom& g) {
    const auto& l = g.line;
    const float s = first_run_size(c.lay), b = g.baseline;
    const bool shown = c.opt.show_markup && c.opt.show_insertions_deletions;
    // The paragraph mark can be deleted apart from its text. It then follows the rules for deleted
    // text in revision_look() and is left out when deletions do not show.
    if (c.para && c.para->mark.del) {
        const DeleteMark m =
            c.is_move(*c.para->mark.del) ? c.opt.move_from_mark : c.opt.delete_mark;
        if (!shown || m == DeleteMark::Hidden)
            return;
    }
    const bool rtl = l.rtl != 0;
    float e = 0;
    if (!l.pieces.empty()) {
        // Starts from the opposite extreme so that the first piece always replaces it. The search
        // ends at the right edge of the pieces, or the left one in a right-to-left line: pieces at
        // x 40 and 20 give 20 there.
        e = rtl ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest();
        for (const auto& pc : l.pieces)
            e = rtl ? std::min(e, pc.x) : std::max(e, pc.x + pc.width);
        if (l.hyphenated)
            e += rtl ? -l.hyphen_width : l.hyphen_width;
    } else {
        // These positions already count a hyphen, so no width is added for it as in the branch
        // above. A line without positions ends where it starts.
        e = l.positions.empty() ? l.x_start : l.positions.back();
    }
    e += c.px;
    if (const auto text = section_label(c)) {
        // The free room beside the text, from `a` on the left to `z` on the right, with 2 units
        // kept clear of the text. In a right-to-left line it lies between the line's start edge
        // and the text.
        const float a = rtl ? c.px + l.x_start : e + 2, z = rtl ? e - 2 : c.px + l.x_end;
        // Label size is 0.8 of the text size held between 6 and 11: text of 12 gives 9.6, text of
        // 20 gives 11 and text of 5 gives 6.
        const float f = std::min(std::max(0.8f * s, 6.0f), 11.0f);
        const float w = mark_text_width(*text, f), gap = 0.4f * f;
        // Two gaps stand beside the label, and the other two make sure that each dotted rule is
        // longer than a gap. With less room the label is drawn alone, starting at `a`, even if it
        // is wider than the room.
        if (z - a > w + 4 * gap) {
            const float m = b - 0.3f * s, lx = (a + z - w) / 2;
            dotted_rule(c, a, m - 1.2f, lx - gap, m - 1.2f);
            dotted_rule(c, a, m + 1.2f, lx - gap, m + 1.2f);
            dotted_rule(c, lx + w + gap, m - 1.2f, z, m - 1.2f);
            dotted_rule(c, lx + w + gap, m + 1.2f, z, m + 1.2f);
            c.out.push_back(Draw{Draw::MarkLabel{std::string(*text), lx, m + 0.33f * f, f}});
        } else {
            c.out.push_back(Draw{Draw::MarkLabel{std::string(*text), a, b, f}});
        }
        return;
    }
    std::optional<Rgb> color;
    if (c.para && shown) {
        if (c.para->mark.del)
            color = c.revision_color(*c.para->mark.del, true);
        else if (c.para->mark.ins)
            color = c.revision_color(*c.para->mark.ins, false);
    }
    c.out.push_back(Draw{Draw::MarkGlyph{U'\u00B6', color, rtl ? e - 1 - 0.6f * s : e + 1, b, s}});
}

void formatting_marks(PieceCtx& c, const LineGeom& g) {
    const bool all = c.opt.show_all_marks;
    const bool tabs = all || c.opt.show_tabs, spaces = all || c.opt.show_spaces;
    // This choice also covers the marks for line, page and column breaks, not just the one at the
    // paragraph's end.
    const bool paras = all || c.opt.show_paragraph_marks;
    if (!tabs && !spaces && !paras)
        return;
    const float b = g.baseline;
    for (std::uint64_t k = g.first; k < g.end; ++k) {
        const auto& cl = c.lay.clusters[k];
        const auto e = g.extent(k);
        if (!e)
            continue;
        // Read directly instead of through PieceCtx::run(), because only the size is wanted and a
        // run without properties has one too.
        const StyleRun* r =
            cl.style_run < c.lay.style_runs.size() ? &c.lay.style_runs[cl.style_run] : nullptr;
        const float s = r ? r->size : first_run_size(c.lay);
        const float x0 = c.px + e->first, x1 = c.px + e->second;
        auto mark = [&](char32_t ch, float x, float y) {
            c.out.push_back(Draw{Draw::MarkGlyph{ch, std::nullopt, x, y, s}});
        };
        switch (cl.kind) {
        case ClusterKind::Space:
            // Centres the dot in the space by taking off about half its width: a space from 10 to
            // 13 at size 10 puts it at 10.3.
            if (spaces)
                mark(U'\u00B7', (x0 + x1) / 2 - 0.12f * s, b - 0.08f * s);
            break;
        case ClusterKind::Tab:
            // The arrow points in the direction of the line. In a tab narrower than 0.6 of the
            // size it starts at the tab's left edge, as the offset is not allowed to go negative.
            if (tabs)
                mark(g.line.rtl ? U'\u2190' : U'\u2192',
                     x0 + std::max((x1 - x0) / 2 - 0.3f * s, 0.0f), b);
            break;
        case ClusterKind::LineBreak:
            if (paras)
                mark(U'\u21B5', x0 + 1, b);
            break;
        case ClusterKind::PageBreak:
        case ClusterKind::ColumnBreak:
            if (paras) {
                dotted_rule(c, x0 + 2, b - 0.3f * s, c.px + g.line.x_end, b - 0.3f * s);
                mark(cl.kind == ClusterKind::PageBreak ? U'\u2913' : U'\u21E5', x0 + 1, b);
            }
            break;
        default:
            break;
        }
    }
    if (paras && g.line.ending == 4)
        paragraph_end(c, g);
}

} // namespace

float mark_text_width(std::string_view text, float size) {
    if (text.empty())
        return 0;
    // Kept in a variable of its own because it holds the face that the plain pointer below refers
    // to.
    const auto resolved = scribola_fonts::word::resolve("Source Sans 3", false, false);
    const Face* face = resolved.face.get();
    if (!face)
        return 0;
    const double upem = std::max(face->units_per_em, 1.0);
    double w = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 1;
        const char32_t ch = para::utf8::decode(text, i, len);
        i += std::max<std::size_t>(len, 1);
        // Sums plain glyph advances, without kerning or ligatures, converted from font units: an
        // advance of 500 in a face of 1000 units per em at size 10 adds 5. A missing face gives
        // width 0, so callers must cope with that.
        w += face->advance(face->glyph_for(ch)) * size / upem;
    }
    return float(w);
}

void border_box(const scribola_doc::props::Border& border, std::vector<Draw>& out, float left,
                float right, float top, float bottom, float alpha) {
    // Named apart rather than bound: clang's lambdas cannot capture bindings.
    const auto line = border_line(border.style, border.width);
    const auto style = line.first;
    const float w = line.second;
    const Rgb col = border.color ? *border.color : kBlack;
    // The space widens the box to the left and right only; top and bottom are used as given. A box
    // from 10 to 50 with a space of 2 is drawn from 8 to 52, and the horizontal lines are
    // lengthened too so that the corners meet.
    const float sp = border.space;
    auto seg = [&](Point a, Point b) {
        out.push_back(Draw{Draw::LineSeg{std::nullopt, a, b, w, alpha, style, col}});
    };
    seg({left - sp, top}, {right + sp, top});
    seg({left - sp, bottom}, {right + sp, bottom});
    seg({left - sp, top}, {left - sp, bottom});
    seg({right + sp, top}, {right + sp, bottom});
}

void para_lines(const scribola_doc::Document& doc, scribola_doc::StoryRef story,
                const std::vector<std::uint32_t>& path, const para::ParaLayout& layout,
                std::size_t first_line, std::size_t end_line, const DisplayOptions& options,
                float x, float y, float alpha, bool upright_east_asian, std::vector<Draw>& out,
                const scribola_doc::para::Paragraph* own) {
    // Also covers a layout without lines, so that lines[first_line] below is always valid.
    if (first_line >= layout.lines.size())
        return;
    // The document is searched only when the caller gives no paragraph. If nothing is found the
    // pointer stays null and the lines are still drawn from the layout, but without source text,
    // comments and inline objects.
    const scribola_doc::Block* block = own ? nullptr : doc.block(story, scribola_doc::Path(path));
    if (!own && block)
        own = block->para();
    // The values are matched to the fields of PieceCtx by position, so the two lists must be
    // changed together.
    PieceCtx c{doc,   story,        path, layout, own, options, x,
               alpha, std::nullopt, out,  {},   upright_east_asian};
    // A part outside the body may set the automatic colour for its text; body text leaves it empty
    // and falls back to black or a contrast colour.
    if (!story.is_body)
        if (auto it = doc.parts.find(story.id); it != doc.parts.end())
            c.auto_color = it->second.auto_color;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> comments;
    if (c.para && options.show_comments && options.show_markup)
        comments = comment_ranges(*c.para);
    // Without a label the index is one past the last line, which the loop below never reaches.
    const std::size_t label_at = layout.label ? label_line(layout) : layout.lines.size();
    // Line tops are relative to the layout, so the first line's top is taken off to put that line
    // at `y`. With y 100 and tops 40 and 54, the two lines start at 100 and 114.
    const float top0 = layout.lines[first_line].top;
    for (std::size_t li = first_line; li < std::min(end_line, layout.lines.size()); ++li) {
        const auto& l = layout.lines[li];
        LineGeom g = line_geom(layout, li);
        g.top = y + (l.top - top0);
        g.height = l.height;
        g.baseline = g.top + (l.baseline - l.top);
        // The order from here on is the order of the display list: comment shading, then
        // backgrounds, then the text, then what is laid over or beside it. Moving a fill after
        // text_runs() would put it on top of the letters.
        if (!comments.empty())
            shade_comments(c, g, comments);
        backgrounds(c, g);
        if (li == label_at)
            draw_label(c, g);
        // The hyphen after the line's text, so that the text read from the
        // page (a PDF's words, a screen reader's order) ends the word with it.
        text_runs(c, g);
        draw_hyphen(c, g);
        squiggles(c, g);
        leaders(c, g);
        inline_objects(c, g);
        enclosures(c, g);
        rubies(c, g);
        formatting_marks(c, g);
    }
}

// Gives the place of each inline object in the lines without drawing anything, in line and cluster
// order. The tests and the frame are those of inline_objects() and must change with them, or the
// frames would no longer match the drawn objects. An object hidden through the display options
// still has its frame here.
std::vector<InlineFrame> inline_frames(const scribola_doc::para::Paragraph& p, const para::ParaLayout& layout,
                                       std::size_t first_line, std::size_t end_line, float x, float y) {
    std::vector<InlineFrame> out;
    if (first_line >= layout.lines.size())
        return out;
    const float top0 = layout.lines[first_line].top;
    for (std::size_t li = first_line; li < std::min(end_line, layout.lines.size()); ++li) {
        const auto& l = layout.lines[li];
        const LineGeom g = line_geom(layout, li);
        // The same sum as in para_lines(), done here because line_geom() leaves the baseline at 0.
        const float baseline = y + (l.top - top0) + (l.baseline - l.top);
        for (std::uint64_t k = g.first; k < g.end; ++k) {
            if (layout.clusters.kind(k) != ClusterKind::Object)
                continue;
            const auto& cl = layout.clusters[k];
            const ClusterBox cbox = box_of(layout.cluster_boxes.get(), k);
            if (!(cbox.ascent > 0) || cbox.object >= p.objects.size())
                continue;
            const auto e = g.extent(k);
            if (!e)
                continue;
            const auto& obj = p.objects[cbox.object];
            out.push_back({cbox.object, cl.start, object_frame(&obj, x + e->first, baseline, cl.width, cbox.ascent)});
        }
    }
    return out;
}

} // namespace scribola_layout::display
