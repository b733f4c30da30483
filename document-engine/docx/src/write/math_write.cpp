// The math writer: one equation as Office Math markup, from the markup kept
// from the file while it still fits the equation, else from its nodes.
#include <algorithm>
#include <cmath>

#include "core_base/text.hpp"
#include "scribola_doc/math_linear.hpp"
#include "scribola_docx/math.hpp"
#include "scribola_docx/package.hpp"
#include "scribola_docx/xml.hpp"
#include "visitors.hpp"
#include "write/ctx.hpp"

namespace scribola_docx::math {

namespace {

using scribola_doc::math::MNode;
using scribola_doc::math::MRun;
using Nodes = scribola_doc::math::Nodes;

// Limits the recursion through `write_node`, `slot` and `write_nodes`, so a deeply nested equation
// cannot exhaust the stack.
constexpr std::size_t MAX_MATH_DEPTH = MAX_DEPTH;
// Stands for "no character at all". It lies above the last Unicode code point, 0x10FFFF, so it
// cannot clash with a real one.
constexpr char32_t NO_CHAR = 0xFFFFFFFF;

// Formatting for the characters a structure draws itself, such as a fraction bar or a bracket, as
// opposed to the text in its slots.
void ctrl_pr(std::string& out) {
    out += "<m:ctrlPr><w:rPr><w:rFonts w:ascii=\"Cambria Math\" w:hAnsi=\"Cambria Math\"/><w:i/></w:rPr></m:ctrlPr>";
}

void on(std::string& out, std::string_view name) { xml::write_empty(out, name, {{"m:val", "1"}}); }
void val(std::string& out, std::string_view name, std::string_view v) { xml::write_empty(out, name, {{"m:val", v}}); }

// Writes one argument of a structure. An empty one still gets its element, so a fraction without a
// numerator keeps an m:num in front of its m:den.
void slot(std::string& out, std::string_view name, const Nodes& nodes, std::size_t depth) {
    // A slot past the nesting limit keeps its tags; `write_nodes` writes nothing inside it.
    if (nodes.empty()) {
        xml::write_empty(out, name);
        return;
    }
    xml::write_start(out, name);
    write_nodes(out, nodes, depth);
    xml::write_end(out, name);
}

void props_start(std::string& out, std::string_view name) { xml::write_start(out, name); }
// Puts m:ctrlPr in just before the closing tag, because the Office Math schema wants it last among
// the properties. Any other property has to be written between `props_start` and this call.
void props_end(std::string& out, std::string_view name) {
    ctrl_pr(out);
    xml::write_end(out, name);
}

// A run carries two property blocks: m:rPr for the math style, left out when everything is at its
// default, and w:rPr for font, colour and size, which is always written because the math font is
// named there.
void write_run(std::string& out, const MRun& r) {
    xml::write_start(out, "m:r");
    if (r.sty || r.scr != scribola_doc::math::MathScr::Roman || r.nor || r.lit || r.brk) {
        xml::write_start(out, "m:rPr");
        if (r.lit)
            xml::write_empty(out, "m:lit");
        if (r.nor)
            xml::write_empty(out, "m:nor");
        using scribola_doc::math::MathScr;
        switch (r.scr) {
        case MathScr::Roman: break;
        case MathScr::Script: val(out, "m:scr", "script"); break;
        case MathScr::Fraktur: val(out, "m:scr", "fraktur"); break;
        case MathScr::DoubleStruck: val(out, "m:scr", "double-struck"); break;
        case MathScr::SansSerif: val(out, "m:scr", "sans-serif"); break;
        case MathScr::Monospace: val(out, "m:scr", "monospace"); break;
        }
        if (r.sty) {
            using scribola_doc::math::MathSty;
            val(out, "m:sty", *r.sty == MathSty::Plain ? "p" : *r.sty == MathSty::Bold ? "b" : *r.sty == MathSty::Italic ? "i" : "bi");
        }
        if (r.brk) {
            // Zero means a manual break without an alignment point, so m:alnAt is left out. Any
            // other value is written as the number of the operator to align with.
            if (*r.brk == 0)
                xml::write_empty(out, "m:brk");
            else
                xml::write_empty(out, "m:brk", {{"m:alnAt", std::to_string(*r.brk)}});
        }
        xml::write_end(out, "m:rPr");
    }
    xml::write_start(out, "w:rPr");
    // A font of the run's own counts only for normal text. Any other run is set in Cambria Math,
    // whatever font it carries.
    std::string font = r.nor && r.font ? *r.font : std::string("Cambria Math");
    xml::write_empty(out, "w:rFonts", {{"w:ascii", font}, {"w:hAnsi", font}});
    if (r.color)
        xml::write_empty(out, "w:color", {{"w:val", r.color->hex()}});
    if (r.size) {
        // Sizes are written in half-points: 10.5 points gives 21, and 11.25 gives 22.5, which
        // rounds to 23. The result is held between 2 and 3276, that is 1 to 1638 points. NaN is
        // handled first because clamp would let it through and its cast to an integer is
        // undefined.
        double v = std::isnan(*r.size) ? 2 : std::clamp<double>(std::round(double(*r.size) * 2), 2, 3276);
        std::string hp = std::to_string(static_cast<long long>(v));
        xml::write_empty(out, "w:sz", {{"w:val", hp}});
        xml::write_empty(out, "w:szCs", {{"w:val", hp}});
    }
    xml::write_end(out, "w:rPr");
    // Without xml:space="preserve" a reader may drop spaces at either end of the run's text.
    xml::write_text_element(out, "m:t", {{"xml:space", "preserve"}}, r.text);
    xml::write_end(out, "m:r");
}

// Tells three cases apart. No character is written as an empty value, which hides the bracket; the
// default character is left out, since a reader assumes it; any other is written. With the
// fallback '(' an opening '[' gives m:val="[", '(' gives nothing and an unset one gives m:val="".
void optional_char(std::string& out, std::string_view name, const std::optional<char32_t>& c, char32_t fallback) {
    if (!c)
        write_char_val(out, name, NO_CHAR);
    else if (*c != fallback)
        write_char_val(out, name, *c);
}

// Writes one node according to its kind. A run is a leaf; every other kind writes its properties
// first and then its slots, in the order the schema fixes, so the calls in a branch cannot be
// swapped freely. A new kind needs a branch here, because a node that matches none writes nothing.
void write_node(std::string& out, const MNode& n, std::size_t depth) {
    using namespace scribola_doc::math;
    // The contents of a node lie one level deeper than the node itself, and this is the value
    // `write_nodes` checks against the limit.
    std::size_t d = depth + 1;
    if (const auto* r = n.as<MNode::Run>()) {
        write_run(out, r->run);
    } else if (const auto* f = n.as<MNode::Frac>()) {
        xml::write_start(out, "m:f");
        props_start(out, "m:fPr");
        // The ordinary fraction with a bar has no branch, because that is what a reader assumes
        // when m:type is missing.
        if (f->kind == FracKind::Skewed)
            val(out, "m:type", "skw");
        else if (f->kind == FracKind::Linear)
            val(out, "m:type", "lin");
        else if (f->kind == FracKind::NoBar)
            val(out, "m:type", "noBar");
        props_end(out, "m:fPr");
        slot(out, "m:num", f->num, d);
        slot(out, "m:den", f->den, d);
        xml::write_end(out, "m:f");
    } else if (const auto* s = n.as<MNode::Script>()) {
        std::string_view el = s->kind == ScriptKind::Sup ? "m:sSup" : s->kind == ScriptKind::Sub ? "m:sSub"
                              : s->kind == ScriptKind::SubSup ? "m:sSubSup" : "m:sPre";
        std::string pr = std::string(el) + "Pr";
        xml::write_start(out, el);
        props_start(out, pr);
        props_end(out, pr);
        // Scripts in front of the base come before it in the markup too, while the other three
        // kinds start with the base.
        if (s->kind == ScriptKind::Pre) {
            slot(out, "m:sub", s->sub, d);
            slot(out, "m:sup", s->sup, d);
            slot(out, "m:e", s->base, d);
        } else {
            slot(out, "m:e", s->base, d);
            // Subscript and superscript together pass both tests, so m:sSubSup gets base, sub and
            // sup in that order; the single kinds fail one test each.
            if (s->kind != ScriptKind::Sup)
                slot(out, "m:sub", s->sub, d);
            if (s->kind != ScriptKind::Sub)
                slot(out, "m:sup", s->sup, d);
        }
        xml::write_end(out, el);
    } else if (const auto* rad = n.as<MNode::Rad>()) {
        xml::write_start(out, "m:rad");
        props_start(out, "m:radPr");
        if (rad->deg_hide)
            on(out, "m:degHide");
        props_end(out, "m:radPr");
        // The degree is written even when it is hidden. A square root thus has m:degHide and
        // usually an empty m:deg.
        slot(out, "m:deg", rad->deg, d);
        slot(out, "m:e", rad->e, d);
        xml::write_end(out, "m:rad");
    } else if (const auto* nary = n.as<MNode::Nary>()) {
        xml::write_start(out, "m:nary");
        props_start(out, "m:naryPr");
        // The integral sign is what Office Math assumes when m:chr is missing, so only other
        // operators such as a sum need it.
        if (nary->chr != U'\u222B')
            write_char_val(out, "m:chr", nary->chr);
        if (nary->lim_loc)
            val(out, "m:limLoc", *nary->lim_loc == LimLoc::UndOvr ? "undOvr" : "subSup");
        if (nary->grow)
            on(out, "m:grow");
        // A hidden limit only sets a flag here. Its slot is still written below, with whatever it
        // holds.
        if (nary->sub_hide)
            on(out, "m:subHide");
        if (nary->sup_hide)
            on(out, "m:supHide");
        props_end(out, "m:naryPr");
        slot(out, "m:sub", nary->sub, d);
        slot(out, "m:sup", nary->sup, d);
        slot(out, "m:e", nary->e, d);
        xml::write_end(out, "m:nary");
    } else if (const auto* dl = n.as<MNode::Delim>()) {
        xml::write_start(out, "m:d");
        props_start(out, "m:dPr");
        optional_char(out, "m:begChr", dl->beg, U'(');
        optional_char(out, "m:sepChr", dl->sep, U'|');
        optional_char(out, "m:endChr", dl->end, U')');
        // Delimiters grow with their content by default, so only the opposite is written. For the
        // n-ary operator above it is the other way round and m:grow is written when it is on.
        if (!dl->grow)
            val(out, "m:grow", "0");
        if (dl->shp_match)
            val(out, "m:shp", "match");
        props_end(out, "m:dPr");
        // Each element gets its own m:e, and the reader draws the separator between them. (a|b) is
        // one m:d with two m:e elements.
        for (const auto& e : dl->elems)
            slot(out, "m:e", e, d);
        xml::write_end(out, "m:d");
    } else if (const auto* fn = n.as<MNode::Func>()) {
        xml::write_start(out, "m:func");
        props_start(out, "m:funcPr");
        props_end(out, "m:funcPr");
        slot(out, "m:fName", fn->name, d);
        slot(out, "m:e", fn->e, d);
        xml::write_end(out, "m:func");
    } else if (const auto* lim = n.as<MNode::Lim>()) {
        // Limits above and below differ only in the element name, and the name of the properties
        // element is derived from it.
        std::string_view el = lim->upper ? "m:limUpp" : "m:limLow";
        std::string pr = std::string(el) + "Pr";
        xml::write_start(out, el);
        props_start(out, pr);
        props_end(out, pr);
        slot(out, "m:e", lim->e, d);
        slot(out, "m:lim", lim->lim, d);
        xml::write_end(out, el);
    } else if (const auto* acc = n.as<MNode::Acc>()) {
        xml::write_start(out, "m:acc");
        props_start(out, "m:accPr");
        write_char_val(out, "m:chr", acc->chr);
        props_end(out, "m:accPr");
        slot(out, "m:e", acc->e, d);
        xml::write_end(out, "m:acc");
    } else if (const auto* bar = n.as<MNode::Bar>()) {
        xml::write_start(out, "m:bar");
        props_start(out, "m:barPr");
        val(out, "m:pos", bar->top ? "top" : "bot");
        props_end(out, "m:barPr");
        slot(out, "m:e", bar->e, d);
        xml::write_end(out, "m:bar");
    } else if (const auto* bb = n.as<MNode::BorderBox>()) {
        xml::write_start(out, "m:borderBox");
        props_start(out, "m:borderBoxPr");
        // The order of these names is tied to the indexes of `hide` and `strike` in the node: top,
        // bottom, left, right for the edges, then horizontal, vertical and the two diagonals for
        // the strokes. It is also the schema's order, so reordering a table breaks both.
        static constexpr std::string_view hide[] = {"m:hideTop", "m:hideBot", "m:hideLeft", "m:hideRight"};
        static constexpr std::string_view strike[] = {"m:strikeH", "m:strikeV", "m:strikeBLTR", "m:strikeTLBR"};
        for (std::size_t i = 0; i < 4; ++i)
            if (bb->hide[i])
                on(out, hide[i]);
        for (std::size_t i = 0; i < 4; ++i)
            if (bb->strike[i])
                on(out, strike[i]);
        props_end(out, "m:borderBoxPr");
        slot(out, "m:e", bb->e, d);
        xml::write_end(out, "m:borderBox");
    } else if (const auto* box = n.as<MNode::Boxed>()) {
        xml::write_start(out, "m:box");
        props_start(out, "m:boxPr");
        props_end(out, "m:boxPr");
        slot(out, "m:e", box->e, d);
        xml::write_end(out, "m:box");
    } else if (const auto* g = n.as<MNode::GroupChr>()) {
        xml::write_start(out, "m:groupChr");
        props_start(out, "m:groupChrPr");
        write_char_val(out, "m:chr", g->chr);
        val(out, "m:pos", g->top ? "top" : "bot");
        // The vertical alignment is the opposite of the position: a character on top is aligned by
        // its bottom, and one below by its top.
        val(out, "m:vertJc", g->top ? "bot" : "top");
        props_end(out, "m:groupChrPr");
        slot(out, "m:e", g->e, d);
        xml::write_end(out, "m:groupChr");
    } else if (const auto* eq = n.as<MNode::EqArr>()) {
        xml::write_start(out, "m:eqArr");
        props_start(out, "m:eqArrPr");
        // One row with a number mark is enough to set m:maxDist for the whole array, because the
        // property belongs to the array and not to a row.
        bool numbered = std::any_of(eq->rows.begin(), eq->rows.end(),
                                    [](const Nodes& row) { return has_number_mark(row); });
        if (numbered)
            on(out, "m:maxDist");
        props_end(out, "m:eqArrPr");
        for (const auto& row : eq->rows)
            slot(out, "m:e", row, d);
        xml::write_end(out, "m:eqArr");
    } else if (const auto* m = n.as<MNode::Matrix>()) {
        // The widest row sets the number of columns, with at least one even when there are no
        // rows. Rows of 2 and 3 cells give 3 columns, and the shorter row is padded with an empty
        // cell below.
        std::size_t cols = 1;
        for (const auto& row : m->rows)
            cols = std::max(cols, row.size());
        xml::write_start(out, "m:m");
        xml::write_start(out, "m:mPr");
        xml::write_start(out, "m:mcs");
        for (std::size_t i = 0; i < cols; ++i) {
            // Columns past the end of the alignment list are centred. Each column gets an m:mc of
            // its own with a count of 1, so neighbours with equal alignment are not merged.
            ColJc jc = i < m->col_jc.size() ? m->col_jc[i] : ColJc::Center;
            xml::write_start(out, "m:mc");
            xml::write_start(out, "m:mcPr");
            val(out, "m:count", "1");
            val(out, "m:mcJc", jc == ColJc::Left ? "left" : jc == ColJc::Right ? "right" : "center");
            xml::write_end(out, "m:mcPr");
            xml::write_end(out, "m:mc");
        }
        xml::write_end(out, "m:mcs");
        props_end(out, "m:mPr");
        // A named empty list lets both branches of the choice below be references, so no cell is
        // copied.
        static const Nodes none;
        for (const auto& row : m->rows) {
            xml::write_start(out, "m:mr");
            for (std::size_t i = 0; i < cols; ++i)
                slot(out, "m:e", i < row.size() ? row[i] : none, d);
            xml::write_end(out, "m:mr");
        }
        xml::write_end(out, "m:m");
    } else if (const auto* p = n.as<MNode::Phant>()) {
        xml::write_start(out, "m:phant");
        props_start(out, "m:phantPr");
        // Written in both cases instead of relying on what a reader assumes when m:show is
        // missing.
        val(out, "m:show", p->show ? "1" : "0");
        if (p->zero_wid)
            on(out, "m:zeroWid");
        if (p->zero_asc)
            on(out, "m:zeroAsc");
        if (p->zero_desc)
            on(out, "m:zeroDesc");
        props_end(out, "m:phantPr");
        slot(out, "m:e", p->e, d);
        xml::write_end(out, "m:phant");
    }
}

// The element returned is the wrapper made by `wrap_fragment`, so the fragment's own top-level
// elements are its children. Markup that does not parse gives nullopt, and the callers then treat
// it as if none had been kept.
std::optional<xml::El> parse_kept(std::string_view omml) {
    auto parsed = xml::parse(wrap_fragment(omml), {}, true);
    if (!parsed)
        return std::nullopt;
    return std::move(parsed).value();
}

} // namespace

// Kept markup uses prefixes such as m: and w: without declaring them, so on its own it would not
// parse. The wrapper declares the prefixes of the root element.
std::string wrap_fragment(std::string_view fragment) {
    std::string out = "<w:x";
    // Only the prefix declarations are taken over; other attributes in the list have no place on
    // the wrapper.
    for (const auto& [k, v] : write::root_namespaces())
        if (k.starts_with("xmlns:")) {
            const xml::Attr one{k, v};
            xml::write_attrs(out, {&one, 1});
        }
    out += '>';
    out += fragment;
    out += "</w:x>";
    return out;
}

// `NO_CHAR` gives an empty m:val, which states that there is no character. Leaving the element out
// would mean the default one instead.
void write_char_val(std::string& out, std::string_view name, char32_t c) {
    std::string v;
    if (c != NO_CHAR)
        core_base::text::utf8_append(v, c);
    xml::write_empty(out, name, {{"m:val", v}});
}

// Past the nesting limit the nodes are dropped without an error, and the enclosing tags written by
// `slot` remain, so the markup stays well formed.
void write_nodes(std::string& out, const Nodes& nodes, std::size_t depth) {
    if (depth > MAX_MATH_DEPTH)
        return;
    for (const auto& n : nodes)
        write_node(out, n, depth);
}

// Chooses between the kept markup and a fresh one. The kept markup is used as it stands when its
// colour agrees with the run's and it holds exactly one equation. Otherwise the equation is built
// from its nodes, or from the linear text when there are none.
void write_omml(std::string& out, std::string_view linear, bool display, const scribola_doc::math::Math& eq,
                const std::optional<scribola_doc::props::Rgb>& run_color) {
    // The colour the kept runs share, when they all carry one.
    std::optional<scribola_doc::props::Rgb> kept_color;
    if (!eq.omml.empty())
        if (auto root = parse_kept(eq.omml))
            for (const auto& c : root->children)
                if (const auto* e = c.element(); e && e->name == "m:oMath") {
                    auto kept = math_props::collect_runs(*e, eq.jc);
                    visit::CommonColor common;
                    scribola_doc::math::for_each_run_mut(
                        kept.nodes, [&](scribola_doc::math::MRun& r) { visit::equation_color_fold(common, r); }, 0);
                    // Stays empty when the runs differ in colour or when there is no usable
                    // markup. An equation in several colours therefore still matches a run without
                    // a colour and keeps its markup.
                    kept_color = common.seen && common.agree ? common.color : std::nullopt;
                    break;
                }
    const scribola_doc::math::Math* use = &eq;
    scribola_doc::math::Math copy;
    // Kept runs in red and a red run leave `use` on the original equation. If the run has turned
    // blue or lost its colour, the two differ and a copy is used instead.
    if (run_color != kept_color) {
        // The copy takes over nodes and alignment but not the kept markup. Its `omml` stays empty,
        // and that is what makes the code below write the nodes.
        copy.nodes = eq.nodes.empty() ? scribola_doc::math_linear::parse(linear) : eq.nodes;
        copy.jc = eq.jc;
        if (run_color)
            scribola_doc::math::for_each_run_mut(
                copy.nodes, [&](scribola_doc::math::MRun& r) { visit::fill_run_color(r, *run_color); }, 0);
        use = &copy;
    }
    using scribola_doc::math::MathJc;
    if (display) {
        xml::write_start(out, "m:oMathPara");
        // A centred group is what a reader assumes for a display equation, so only the other three
        // alignments need the properties element.
        if (use->jc != MathJc::CenterGroup) {
            xml::write_start(out, "m:oMathParaPr");
            val(out, "m:jc", use->jc == MathJc::Center ? "center" : use->jc == MathJc::Left ? "left" : "right");
            xml::write_end(out, "m:oMathParaPr");
        }
    }
    // The kept markup must stand alone as one equation: anything beside it
    // would land inside the paragraph unchecked.
    auto kept_alone = [](std::string_view omml) {
        // This cheap test saves parsing markup that cannot qualify. It also lets m:oMathPara
        // through, because the name begins the same way; the check of the element name below turns
        // that down.
        auto root = omml.size() > 7 && omml.starts_with("<m:oMath") ? parse_kept(omml) : std::nullopt;
        if (!root)
            return false;
        std::size_t equations = 0;
        for (const auto& c : root->children) {
            if (const auto* e = c.element()) {
                // Fails on any other element and on a second equation, so two m:oMath side by side
                // are rebuilt from the nodes.
                if (e->name != "m:oMath" || ++equations > 1)
                    return false;
            } else if (const auto* t = c.text(); t && !core_base::text::trim_white_space(*t).empty()) {
                return false;
            }
        }
        return equations == 1;
    };
    if (kept_alone(use->omml)) {
        out += use->omml;
    } else {
        Nodes parsed;
        // `parsed` is declared outside the expression so that the reference stays valid while the
        // nodes are written. The linear text is parsed only when the equation has no nodes.
        const Nodes& nodes = use->nodes.empty() ? (parsed = scribola_doc::math_linear::parse(linear)) : use->nodes;
        xml::write_start(out, "m:oMath");
        write_nodes(out, nodes, 0);
        xml::write_end(out, "m:oMath");
    }
    if (display)
        xml::write_end(out, "m:oMathPara");
}

} // namespace scribola_docx::math
