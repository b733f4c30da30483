// Lays out whole documents built from the input: sections with their page
// sizes, margins, columns, start kinds and vertical alignment; paragraphs with
// page and column breaks, keep flags, widow control, spacing and line
// spacing; tables with spans, vertical merges, nesting, header rows, exact and
// at-least heights, vertical text and positioned placement; header and footer
// stories (first, even, default), footnotes long enough to split and
// endnotes, floating pictures of every wrap, text boxes in chains (self links
// and loops included), inline and display equations of every node kind,
// continuous sections with columns and the outline view. Nothing may crash
// or hang, every document gives a page, and every body paragraph's lines are
// placed once, in order (a table's header rows repeat, so its cells' lines
// are only checked to be valid stretches).
#include "scribola_doc/document.hpp"
#include "scribola_doc/math.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/section.hpp"
#include "scribola_doc/table.hpp"
#include "scribola_layout/cache.hpp"
#include "scribola_layout/page.hpp"

#include "byte_reader.hpp"

#include <optional>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using Reader = ByteReader;

// Builds section properties from a flag byte f, whose bits say which optional groups are read; a
// clear bit leaves the default and takes no bytes. With f = 0x41 the page size and the header
// group are read, and the margins stay as they were. Both the last section and sections that end
// at a paragraph come from here.
scribola_doc::SectionProps section(Reader &r) {
    scribola_doc::SectionProps s;
    const std::uint8_t f = r.byte();
    if (f & 1) s.page_w = r.num(), s.page_h = r.num();
    if (f & 2) s.margin_top = r.num(), s.margin_bottom = r.num(), s.margin_left = r.num(), s.margin_right = r.num();
    // Column counts run from 0 to 69, so zero columns and far more than fit a page both occur.
    s.columns.count = r.byte() % 70;
    if (f & 4) s.columns.space = r.num();
    s.columns.separator = f & 8;
    s.start = scribola_doc::section::SectionStart(r.byte() % 5);
    s.valign = scribola_doc::section::SectionVAlign(r.byte() % 4);
    if (f & 16) s.page_num_start = r.byte();
    if (f & 32) s.text_direction = scribola_doc::props::TextDirection(r.byte() % 3);
    if (f & 64) {
        const std::uint8_t g = r.byte();
        // Each set bit of g takes one more byte for a story id from 0 to 11, the ids the entry
        // point fills. The braced lists below are evaluated left to right, so the order of reads
        // is fixed. With g = 5 the first and third header slots get ids and the second stays
        // empty.
        auto id = [&](int bit) { return g & bit ? std::optional<std::uint32_t>(r.byte() % 12) : std::nullopt; };
        s.headers = {id(1), id(2), id(4)};
        s.footers = {id(8), id(16), id(32)};
        s.title_page = g & 64;
        s.header = r.num(), s.footer = r.num();
    }
    if (f & 128) {
        s.footnote_pr.num_restart = scribola_doc::section::NoteRestart(r.byte() % 3);
        s.endnote_pr.pos = scribola_doc::section::NotePosition(r.byte() % 4);
    }
    return s;
}

// A floating object: a picture or a shape showing a text box.
scribola_doc::InlineObject floating(Reader &r) {
    // One byte f feeds several choices at once. For f = 74 the wrap is 74 % 7 = 4, the wrap side
    // is (74 >> 3) % 4 = 1, bit 64 asks for a horizontal alignment, and the clear bit 128 means a
    // vertical offset is read instead.
    scribola_doc::para::Float fl;
    const std::uint8_t f = r.byte();
    fl.wrap = scribola_doc::para::WrapMode(f % 7);
    fl.wrap_text = scribola_doc::wrap::WrapText((f >> 3) % 4);
    fl.h_rel = scribola_doc::wrap::RelativeFrom(r.byte() % 12);
    fl.v_rel = scribola_doc::wrap::RelativeFrom(r.byte() % 12);
    if (f & 64) fl.h_align = scribola_doc::para::FloatAlign(r.byte() % 5);
    else fl.x = r.num();
    if (f & 128) fl.v_align = scribola_doc::para::FloatAlign(r.byte() % 5);
    else fl.y = r.num();
    fl.dist = r.num(), fl.dist_top = r.num(), fl.dist_bottom = r.num();
    fl.rot = r.num();
    fl.z = r.byte() % 5; // 0: none, so that it stands with the highest before it
    if (r.byte() & 1) {
        scribola_doc::InlineObject::Shape s;
        s.w = r.num(), s.h = r.num();
        // The id may name a story of any kind, even the one whose paragraph holds this shape, so a
        // layout that follows stories has to cope with cycles.
        s.story = r.byte() % 12;
        s.float_ = fl;
        return scribola_doc::InlineObject(s);
    }
    scribola_doc::InlineObject::Image im;
    // All pictures share this one name, and nothing in this harness stores media under it; the
    // size comes from the input alone.
    im.media = "media/none.png";
    im.w = r.num(), im.h = r.num();
    im.float_ = fl;
    return scribola_doc::InlineObject(im);
}

// An equation tree of every node kind, nested as deep as the input says
// (beyond the layout's own depth limit too), with runs of operators,
// letters, alignment marks, number marks and spaces.
scribola_doc::math::Nodes equation(Reader &r, int depth) {
    using scribola_doc::math::MNode;
    scribola_doc::math::Nodes out;
    // Up to three sibling nodes are read per level, and the loop ends once the input is used up.
    // That check also ends the recursion, since a child called with no bytes left returns an empty
    // list.
    for (int n = r.byte() % 4; n > 0 && r.n > 0; --n) {
        // k picks the node kind by its remainder and also supplies flags in bits 32, 64 and 128.
        // For example 2 and 36 both give a radical (36 % 17 = 2), but only 36 has bit 32 set and
        // hides the degree.
        const std::uint8_t k = r.byte();
        // Children are made down to depth 80; a node at that depth gets empty children, which
        // bounds the recursion here whatever the input says.
        auto kid = [&] { return depth < 80 ? equation(r, depth + 1) : scribola_doc::math::Nodes{}; };
        switch (k % 17) {
        case 0: {
            MNode::Frac f;
            f.kind = scribola_doc::math::FracKind(r.byte() % 4);
            f.num = kid(), f.den = kid();
            out.push_back(MNode(std::move(f)));
            break;
        }
        case 1: {
            MNode::Script sc;
            sc.kind = scribola_doc::math::ScriptKind(r.byte() % 4);
            sc.base = kid(), sc.sub = kid(), sc.sup = kid();
            out.push_back(MNode(std::move(sc)));
            break;
        }
        case 2: {
            MNode::Rad rd;
            rd.deg_hide = k & 32;
            rd.deg = kid(), rd.e = kid();
            out.push_back(MNode(std::move(rd)));
            break;
        }
        case 3: {
            MNode::Nary na;
            // The list mixes usual large operators with a plain letter, so a base that is no
            // operator is laid out too.
            static constexpr char32_t ops[] = {U'\u2211', U'\u222B', U'\u220F', U'x', U'\u2A0C'};
            na.chr = ops[r.byte() % 5];
            if (k & 32) na.lim_loc = scribola_doc::math::LimLoc(r.byte() % 2);
            na.grow = k & 64, na.sub_hide = k & 128;
            na.sub = kid(), na.sup = kid(), na.e = kid();
            out.push_back(MNode(std::move(na)));
            break;
        }
        case 4: {
            MNode::Delim dl;
            if (k & 32) dl.beg = U'(';
            if (k & 64) dl.end = U']';
            if (k & 128) dl.sep = U'|';
            dl.grow = r.byte() & 1, dl.shp_match = r.byte() & 1;
            // Zero to three elements, so a delimiter pair with nothing inside occurs.
            for (int e = r.byte() % 4; e > 0; --e) dl.elems.push_back(kid());
            out.push_back(MNode(std::move(dl)));
            break;
        }
        // Arguments in braces are evaluated left to right, so the first child takes its bytes
        // before the second; plain function call arguments would not promise that.
        case 5: out.push_back(MNode(MNode::Func{kid(), kid()})); break;
        case 6: out.push_back(MNode(MNode::Lim{bool(k & 32), kid(), kid()})); break;
        case 7: out.push_back(MNode(MNode::Acc{k & 32 ? U'\u0305' : U'\u20D7', kid()})); break;
        case 8: out.push_back(MNode(MNode::Bar{bool(k & 32), kid()})); break;
        case 9: {
            MNode::BorderBox bb;
            for (int i = 0; i < 4; ++i) bb.hide[i] = r.byte() & 1, bb.strike[i] = r.byte() & 1;
            bb.e = kid();
            out.push_back(MNode(std::move(bb)));
            break;
        }
        case 10: out.push_back(MNode(MNode::Boxed{kid()})); break;
        case 11: out.push_back(MNode(MNode::GroupChr{U'\u23DF', bool(k & 32), kid()})); break;
        case 12: {
            MNode::EqArr ea;
            for (int i = r.byte() % 5; i > 0; --i) ea.rows.push_back(kid());
            out.push_back(MNode(std::move(ea)));
            break;
        }
        case 13: {
            MNode::Matrix mx;
            // At most 3 rows but up to 79 columns. Only the first three cells of a row are read
            // from the input and the rest stay empty, so a wide matrix doesn't multiply the
            // recursion.
            const int rows = r.byte() % 4, cols = r.byte() % 80;
            for (int i = 0; i < rows; ++i) {
                mx.rows.emplace_back();
                for (int j = 0; j < cols; ++j) mx.rows.back().push_back(j < 3 ? kid() : scribola_doc::math::Nodes{});
            }
            // One alignment is given however many columns there are, so the later columns have no
            // entry of their own.
            mx.col_jc.push_back(scribola_doc::math::ColJc(r.byte() % 3));
            out.push_back(MNode(std::move(mx)));
            break;
        }
        case 14: out.push_back(MNode(MNode::Phant{bool(k & 32), bool(k & 64), bool(k & 128), bool(r.byte() & 1), kid()})); break;
        // Remainders 15 and 16 land here and make a text run; k = 32 gives 32 % 17 = 15 with bit
        // 32 set, a literal run.
        default: {
            static constexpr const char *texts[] = {"a+b", "x-y=z", "&=", "#", "1#(2)", " ", "(", "\u2212", "\u03B1\u0393"};
            scribola_doc::math::MRun run;
            run.text = texts[r.byte() % 9];
            run.lit = k & 32;
            if (k & 64) run.brk = r.byte() % 4;
            if (k & 128) run.sty = scribola_doc::math::MathSty(r.byte() % 4);
            out.push_back(MNode::run(std::move(run)));
        }
        }
    }
    return out;
}

// Makes a short paragraph of up to 29 characters, used both in table cells and in the twelve
// stories. Multiples of 3 become spaces so that lines can break: byte 6 is a space, byte 4 is 'e'.
scribola_doc::Paragraph cell_para(Reader &r, const scribola_doc::props::CharProps &c) {
    std::string text;
    for (int k = r.byte() % 30; k > 0; --k) {
        const std::uint8_t b = r.byte();
        text += b % 3 == 0 ? ' ' : char('a' + b % 26);
    }
    auto p = scribola_doc::Paragraph::with_text(text, c);
    p.mark = c;
    const std::uint8_t f = r.byte();
    p.props.keep_next = f & 1;
    p.props.widow_control = f & 2;
    if (f & 4) p.props.line_spacing = scribola_doc::props::LineSpacing{scribola_doc::props::LineSpacing::Rule(r.byte() % 3), r.num()};
    return p;
}

// Builds a table with one flag byte for the table, one for each row and one for each cell, calling
// itself for nested tables. Grid, spans and cell counts are chosen independently, so they need not
// agree: a grid of one column may meet a row of five cells that span three columns each.
scribola_doc::Table table(Reader &r, const scribola_doc::props::CharProps &c, int depth) {
    scribola_doc::Table t;
    const std::uint8_t f = r.byte();
    // One to six grid columns, either with widths from the input or all 60 wide.
    for (int k = 1 + r.byte() % 6; k > 0; --k) t.grid.push_back(f & 1 ? r.num() : 60.0f);
    if (f & 2) t.props.width = r.num();
    if (f & 4) t.props.width_pct = r.num();
    t.props.fixed = f & 8;
    t.props.bidi_visual = f & 16;
    if (f & 32) t.props.cell_margins = std::array<float, 4>{r.num(), r.num(), r.num(), r.num()};
    if (f & 64) {
        scribola_doc::table::TableFloat fl;
        fl.h_rel = scribola_doc::table::AnchorKind(r.byte() % 4);
        fl.v_rel = scribola_doc::table::AnchorKind(r.byte() % 4);
        fl.x = r.num(), fl.y = r.num();
        fl.overlap = r.byte() & 1;
        fl.dist = {r.num(), r.num(), r.num(), r.num()};
        t.props.float_ = fl;
    }
    if (f & 128) {
        scribola_doc::props::Borders b;
        b.top = b.bottom = b.left = b.right = b.between = b.inside_v =
            scribola_doc::props::Border{scribola_doc::props::BorderStyle::Single, r.num(), std::nullopt, r.num()};
        t.props.borders = b;
    }
    // The rows stop early when the input runs out, so a table may end up with fewer than asked
    // for, or none.
    for (int rows = 1 + r.byte() % 24; rows > 0 && r.n > 0; --rows) {
        scribola_doc::Row row;
        const std::uint8_t g = r.byte();
        row.props.header = g & 1;
        row.props.cant_split = g & 2;
        row.props.height_rule = scribola_doc::table::HeightRule(r.byte() % 3);
        if (g & 4) row.props.height = r.num();
        if (g & 8) row.props.grid_before = r.byte() % 4, row.props.grid_after = r.byte() % 4;
        for (int cells = 1 + r.byte() % 5; cells > 0; --cells) {
            scribola_doc::Cell cell;
            // The bits of h overlap on purpose of variety: h = 150 gives span 150 % 4 = 2, merge
            // value (150 >> 2) % 3 = 1, a text direction from bit 16 and a nested table from bit
            // 128.
            const std::uint8_t h = r.byte();
            cell.props.span = h % 4;
            cell.props.vmerge = scribola_doc::props::VMerge((h >> 2) % 3);
            if (h & 16) cell.props.text_direction = scribola_doc::props::TextDirection(1 + r.byte() % 2);
            cell.props.hide_mark = h & 32;
            if (h & 64) cell.props.valign = scribola_doc::props::VAlign(r.byte() % 3);
            for (int b = 1 + r.byte() % 3; b > 0; --b) {
                // A nested table goes in just before the last paragraph, so a cell never ends with
                // a table. With depth starting at 0, tables nest at most four deep.
                if ((h & 128) && depth < 3 && b == 1)
                    cell.blocks.push_back(scribola_doc::BlockRef(scribola_doc::Block(table(r, c, depth + 1))));
                cell.blocks.push_back(scribola_doc::BlockRef(scribola_doc::Block(cell_para(r, c))));
            }
            row.cells.push_back(std::move(cell));
        }
        t.rows.push_back(std::move(row));
    }
    return t;
}

} // namespace

// Turns the bytes into a document in a fixed order: last section, settings, twelve stories, then
// body blocks until the input or the limit ends. The document is laid out once with a fresh cache,
// and the placed lines are then checked against the line layouts they point to. The order of reads
// decides what an input means, so changing it changes the document that a saved input produces.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    Reader r{data, size, 1e30f, 4.0f};
    auto doc = scribola_doc::Document::new_();
    // Drops whatever body a new document starts with, so the body holds only blocks built below.
    doc.body = {};
    doc.last_section = section(r);
    doc.settings.mut().even_odd_headers = r.byte() & 1;
    scribola_doc::props::CharProps c;
    c.font = "Liberation Sans";
    c.size = 10;
    // Stories 0 to 11: headers, footers, notes and text boxes of a few
    // paragraphs, text boxes linked into chains that may loop.
    for (std::uint32_t id = 0; id < 12; ++id) {
        // k gives the paragraph count in its low two bits, and the other bits add objects and pick
        // the kind. All twelve ids are always filled, even with no paragraphs, so each reference
        // taken modulo 12 finds a part.
        const std::uint8_t k = r.byte();
        scribola_doc::Blocks blocks;
        for (int n = k % 4; n > 0; --n) {
            auto p = cell_para(r, c);
            if (k & 16) (void)p.insert_object(0, floating(r), c);
            if (k & 32)
                (void)p.insert_object(0, scribola_doc::InlineObject(scribola_doc::InlineObject::NoteRef{
                                             scribola_doc::para::NoteKind::Footnote, std::uint32_t(r.byte() % 12), {}}),
                                      c);
            blocks.push_back(scribola_doc::BlockRef(scribola_doc::Block(std::move(p))));
        }
        static constexpr scribola_doc::PartKind kinds[] = {scribola_doc::PartKind::Header, scribola_doc::PartKind::Footer,
                                                           scribola_doc::PartKind::Footnote, scribola_doc::PartKind::Endnote,
                                                           scribola_doc::PartKind::TextBox};
        scribola_doc::Part part;
        // The top two bits choose header, footer, footnote or endnote, and bit 8 makes it a text
        // box instead: k = 0xC0 is an endnote, k = 0xC8 a text box.
        part.kind = kinds[(k >> 6) % 5 == 4 || (k & 8) ? 4 : (k >> 6) % 5];
        part.blocks = std::move(blocks);
        // The next id may be this story's own, an earlier one or a part that isn't a text box.
        if (part.kind == scribola_doc::PartKind::TextBox && (k & 4)) part.next = r.byte() % 12;
        part.auto_fit = k & 2;
        doc.parts[id] = std::move(part);
    }
    while (r.n > 0 && doc.body.size() < 64) {
        const std::uint8_t f = r.byte();
        // This single value means a table; any other value is read as paragraph flags.
        if (f == 0x5A) {
            doc.body.push_back(scribola_doc::BlockRef(scribola_doc::Block(table(r, c, 0))));
            continue;
        }
        std::string text;
        for (int k = r.byte() % 40; k > 0; --k) {
            const std::uint8_t b = r.byte();
            // The tests run in order, so 143, a multiple of both 11 and 13, gives \x0C, 39 gives
            // \x0E although 3 divides it, 9 gives a space and 4 gives 'e'.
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
        const std::uint8_t extra = r.byte();
        // Objects all go in at position 0, so a later one stands before an earlier one: an
        // equation comes first, then the note reference, then the floating object, then the text.
        if (extra & 1) (void)p.insert_object(0, floating(r), c);
        if (extra & 2)
            (void)p.insert_object(0, scribola_doc::InlineObject(scribola_doc::InlineObject::NoteRef{
                                         extra & 4 ? scribola_doc::para::NoteKind::Endnote : scribola_doc::para::NoteKind::Footnote,
                                         std::uint32_t(r.byte() % 12), {}}),
                                  c);
        if (extra & 8) p.props.outline_level = std::uint8_t(r.byte() % 10);
        if (extra & 16) {
            scribola_doc::InlineObject::Equation eq;
            eq.display = extra & 32;
            scribola_doc::math::Math m;
            m.nodes = equation(r, 0);
            eq.math = std::move(m);
            // The linear text is fixed and doesn't match the node tree, so both forms are present
            // with different content.
            if (extra & 64) eq.linear = "a/b+x^2#(3)";
            (void)p.insert_object(0, scribola_doc::InlineObject(std::move(eq)), c);
        }
        doc.body.push_back(scribola_doc::BlockRef(scribola_doc::Block(std::move(p))));
    }
    scribola_layout::LayoutCache cache;
    scribola_layout::LayoutOptions o;
    // Both options come from the input's length, not its bytes, so they use up nothing: 12 bytes
    // give view mode 2 and outline level 1.
    o.view_mode = std::uint8_t(size % 5);
    o.outline_level = std::uint8_t(size % 11);
    const auto d = scribola_layout::layout(doc, cache, o);
    // This holds for an empty body too, which happens when no bytes are left after the stories.
    if (d.pages.empty()) std::abort();
    for (const auto &[key, where] : d.lines) {
        std::uint64_t next = 0;
        // Each pair is a page index and an item index. A bad index or an item that isn't lines
        // makes at() or std::get throw, and as nothing catches it the run fails as well.
        for (auto [pi, ii] : where) {
            const auto &l = std::get<scribola_layout::Placed::Lines>(d.pages.at(pi).items.at(ii).v);
            // A stretch runs from first up to but not including end, and must be non-empty and
            // within its layout. The null test comes before the layout is used.
            if (l.end <= l.first || !l.layout || l.end > l.layout->lines.size()) std::abort();
            if (key.story.is_body && key.path.size() == 1 && l.first != next) std::abort();
            next = l.end;
        }
    }
    return 0;
}
