// Office Math structures, properties and runs into equation nodes. Every
// argument is read one or two levels deeper than its structure, and nothing
// is read past depth 64, so hostile nesting ends in empty arguments.
#include <cmath>
#include <cstdlib>

#include "core_base/number.hpp"
#include "core_base/text.hpp"
#include "scribola_doc/symbol_fonts.hpp"
#include "scribola_docx/helpers.hpp"
#include "scribola_docx/math.hpp"

namespace scribola_docx::math {

namespace {

using scribola_doc::math::MNode;
using scribola_doc::math::MRun;
using xml::El;

// Matrix limits: rows, cells and column alignments beyond these are dropped without an error.
constexpr std::size_t MAX_ROWS = 1000;
constexpr std::size_t MAX_CELLS = 64;
constexpr std::size_t MAX_COLUMNS = 64;

// Needs a non-empty string; child_char checks for that before calling.
char32_t first_char(std::string_view s) {
    std::size_t i = 0;
    return core_base::text::utf8_decode(s, i).c;
}

// A missing child and a child with an empty value both give the fallback. Where an empty value
// must mean "no character", as with delimiters, child_char is used directly.
char32_t char_or(const El* pr, std::string_view child, char32_t fallback) {
    auto c = child_char(pr, child);
    return c && *c ? **c : fallback;
}

// The nodes of an element's children read at a depth, or nothing past the limit.
Nodes children_at(const El& el, std::size_t depth) {
    Nodes out;
    if (depth > MAX_DEPTH)
        return out;
    // All children append to the same list, so a wrapper that adds several nodes, or none, leaves
    // the result flat.
    for (const El* c : el.elements())
        read_omml(*c, depth, out);
    return out;
}

// An element with no content still adds an empty entry, which keeps later cells in their columns.
// Matches past `max` are skipped. Content is read at depth + 1, and callers pass their own depth,
// so a delimiter at depth 0 has its elements read at 1, while a fraction's numerator, going
// through read_arg with d + 1, is read at 2.
std::vector<Nodes> each_child(const El& el, std::string_view name, std::size_t depth, std::size_t max) {
    std::vector<Nodes> out;
    for (const El* c : el.elements())
        if (c->name == name && out.size() < max)
            out.push_back(children_at(*c, depth + 1));
    return out;
}

// White space around the number is allowed; text that plus_digits rejects gives nullopt.
std::optional<std::uint64_t> plus_number(std::string_view text) {
    return core_base::text::plus_digits(core_base::text::trim_white_space(text));
}

// `word` marks a w:r found inside an equation, which is treated as normal text in plain style. An
// m:r takes its style, script and flags from m:rPr instead, and keeps the MRun defaults if it has
// none.
MNode read_run(const El& r, bool word) {
    MRun run;
    run.text = run_text(r);
    if (word) {
        run.nor = true;
        run.sty = scribola_doc::math::MathSty::Plain;
    } else if (const El* pr = r.child("m:rPr")) {
        auto sty = child_val(pr, "m:sty");
        using scribola_doc::math::MathSty;
        using scribola_doc::math::MathScr;
        // An absent or unknown m:sty matches no branch and leaves the default style in place.
        if (sty == "p")
            run.sty = MathSty::Plain;
        else if (sty == "b")
            run.sty = MathSty::Bold;
        else if (sty == "i")
            run.sty = MathSty::Italic;
        else if (sty == "bi")
            run.sty = MathSty::BoldItalic;
        auto scr = child_val(pr, "m:scr");
        run.scr = scr == "script"          ? MathScr::Script
                  : scr == "fraktur"       ? MathScr::Fraktur
                  : scr == "double-struck" ? MathScr::DoubleStruck
                  : scr == "sans-serif"    ? MathScr::SansSerif
                  : scr == "monospace"     ? MathScr::Monospace
                                           : MathScr::Roman;
        run.nor = child_on(pr, "m:nor", false);
        run.lit = child_on(pr, "m:lit", false);
        if (const El* brk = pr->child("m:brk")) {
            auto at = brk->attr("m:alnAt");
            auto n = at ? plus_number(*at) : std::nullopt;
            // A break with a missing or unreadable position, or one over 32 bits, is stored as 0.
            // Other values are capped to fit the byte: 300 becomes 255, while 5000000000 becomes
            // 0.
            run.brk = !n || *n > UINT32_MAX ? 0 : static_cast<std::uint8_t>(std::min<std::uint64_t>(*n, 255));
        }
    }
    // Must come after run.nor and run.sty are set: the call reads the first to decide how much to
    // apply, and may replace the second with bold or italic.
    read_run_props(r.child("w:rPr"), run);
    return MNode::run(std::move(run));
}

} // namespace

// Follows the same rule as read::on_off, but on m:val: a missing value is on, and only these five
// spellings are off.
bool val_on(const El& el) {
    auto v = el.attr("m:val");
    if (!v)
        return true;
    auto t = core_base::text::trim_white_space(*v);
    return !(t == "0" || t == "off" || t == "false" || t == "False" || t == "FALSE");
}

// `absent` is used only when the element or its child is missing. A child that is present without
// a value is on, whatever `absent` says.
bool child_on(const El* el, std::string_view child, bool absent) {
    const El* c = el ? el->child(child) : nullptr;
    return c ? val_on(*c) : absent;
}

// The two levels keep apart cases that mean different things. An empty outer value means there is
// no such child, so a default applies; an empty inner value means the child is there but names no
// character. Of a longer value only the first character is used.
std::optional<std::optional<char32_t>> child_char(const El* el, std::string_view child) {
    const El* c = el ? el->child(child) : nullptr;
    if (!c)
        return std::nullopt;
    // Filled in place: g++ -O3 warns falsely about an empty inner value
    // moved into the outer one.
    std::optional<std::optional<char32_t>> out;
    out.emplace();
    auto v = c->attr("m:val");
    if (v && !v->empty())
        *out = first_char(*v);
    return out;
}

// A missing parent, child or m:val all give nullopt, so callers can chain look-ups without testing
// for null, and comparing the result with a string is then false.
std::optional<std::string_view> child_val(const El* el, std::string_view child) {
    const El* c = el ? el->child(child) : nullptr;
    return c ? c->attr("m:val") : std::nullopt;
}

// A missing argument gives the same empty list as an empty one, so a structure with parts left out
// still becomes a node.
Nodes read_arg(const El& el, std::string_view child, std::size_t depth) {
    const El* c = el.child(child);
    if (!c)
        return {};
    return children_at(*c, depth + 1);
}

// Joins text, tabs, symbols and hyphens in document order; other children add nothing. The run's
// font is found first because text in a symbol font has to be mapped to the characters it shows.
std::string run_text(const El& run) {
    std::string font;
    if (const El* rpr = run.child("w:rPr"))
        if (const El* fonts = rpr->child("w:rFonts")) {
            auto f = fonts->attr("w:ascii");
            // w:hAnsi is read only when w:ascii is absent; an empty w:ascii still takes
            // precedence.
            if (!f)
                f = fonts->attr("w:hAnsi");
            font = std::string(f.value_or(""));
        }
    std::string out;
    for (const El* c : run.elements()) {
        if (c->name == "m:t" || c->name == "w:t") {
            out += scribola_doc::symbol_fonts::map_text(font, c->text());
        } else if (c->name == "w:tab") {
            out += '\t';
        } else if (c->name == "w:sym") {
            auto code_text = core_base::text::trim_white_space(c->attr("w:char").value_or(""));
            if (code_text.starts_with("+"))
                code_text.remove_prefix(1);
            // The whole string is checked beforehand because strtoul stops at the first bad
            // character and would return the digits before it. A symbol that fails is dropped, and
            // the rest of the run is kept.
            if (code_text.empty() ||
                !std::all_of(code_text.begin(), code_text.end(), [](char ch) { return core_base::text::hex_value(ch) >= 0; }))
                continue;
            // Leading zeros do not count towards the value's size.
            code_text.remove_prefix(std::min(code_text.find_first_not_of('0'), code_text.size()));
            // Eight hex digits fill 32 bits, so the value fits char32_t without loss. "0000F061"
            // is cut to "F061" before this test.
            if (code_text.size() > 8)
                continue;
            auto code = static_cast<char32_t>(std::strtoul(std::string(code_text).c_str(), nullptr, 16));
            // Control characters, surrogates and values past the end of Unicode are refused, as
            // the latter two have no valid UTF-8 form.
            if (code < 0x20 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                continue;
            std::string sym_font(c->attr("w:font").value_or(font));
            // The symbol's own font takes precedence over the run's. Without a mapping for that
            // font, the code is used as the character itself.
            char32_t shown = scribola_doc::symbol_fonts::symbol_char(sym_font, code).value_or(code);
            core_base::text::utf8_append(out, shown);
        } else if (c->name == "w:noBreakHyphen") {
            out += "\u2011";
        }
    }
    return out;
}

// Size and colour apply to every run. Font, bold and italic apply only to normal text, since in a
// math run m:sty and m:scr set the look.
void read_run_props(const El* rpr, MRun& run) {
    if (!rpr)
        return;
    if (const El* sz = rpr->child("w:sz")) {
        // w:sz counts half points, so "25" gives 12.5 pt. A missing or unreadable value becomes
        // NaN, which fails the test below, and a size outside 1 to 1638 pt is ignored in the same
        // way.
        const double half = core_base::number::read(core_base::text::trim_white_space(sz->attr("w:val").value_or("")))
                                .value_or(NAN);
        if (std::isfinite(half) && half / 2 >= 1 && half / 2 <= 1638)
            run.size = static_cast<float>(half / 2);
    }
    if (const El* color = rpr->child("w:color"))
        if (auto v = color->attr("w:val"))
            if (auto rgb = scribola_doc::props::Rgb::parse(*v))
                run.color = *rgb;
    if (!run.nor)
        return;
    if (const El* fonts = rpr->child("w:rFonts")) {
        auto f = fonts->attr("w:ascii");
        if (!f)
            f = fonts->attr("w:hAnsi");
        // A symbol font's name is not kept, because run_text has already mapped the characters
        // through it.
        if (f && !scribola_doc::symbol_fonts::font_table(*f))
            run.font = std::string(*f);
    }
    const El* b = rpr->child("w:b");
    const El* i = rpr->child("w:i");
    // When neither is on, run.sty keeps what read_run gave it.
    bool bold = b && read::on_off(*b), italic = i && read::on_off(*i);
    using scribola_doc::math::MathSty;
    if (bold && italic)
        run.sty = MathSty::BoldItalic;
    else if (bold)
        run.sty = MathSty::Bold;
    else if (italic)
        run.sty = MathSty::Italic;
}

// A missing or unknown value gives CenterGroup, and so does a paragraph without properties.
scribola_doc::math::MathJc para_jc(const El& para) {
    using scribola_doc::math::MathJc;
    const El* pr = para.child("m:oMathParaPr");
    auto v = child_val(pr, "m:jc");
    return v == "center" ? MathJc::Center : v == "left" ? MathJc::Left : v == "right" ? MathJc::Right : MathJc::CenterGroup;
}

// Appends what one element stands for to `out`, at nesting depth `d`. Names are matched with their
// prefix, and a name not listed adds nothing: property elements are passed over this way, and
// w:del content is left out while w:ins content is read.
void read_omml(const El& el, std::size_t d, Nodes& out) {
    using namespace scribola_doc::math;
    const std::string& n = el.name;
    if (n == "m:r" || n == "w:r") {
        MNode run = read_run(el, n == "w:r");
        // A run that yields no text, such as one holding only unknown children, makes no node.
        if (!run.as<MNode::Run>()->run.text.empty())
            out.push_back(std::move(run));
    } else if (n == "m:f") {
        MNode::Frac f;
        auto type = child_val(el.child("m:fPr"), "m:type");
        // A plain bar is used when the type is missing or unknown.
        f.kind = type == "skw" ? FracKind::Skewed : type == "lin" ? FracKind::Linear : type == "noBar" ? FracKind::NoBar : FracKind::Bar;
        f.num = read_arg(el, "m:num", d + 1);
        f.den = read_arg(el, "m:den", d + 1);
        out.emplace_back(std::move(f));
    } else if (n == "m:d") {
        MNode::Delim dl;
        const El* pr = el.child("m:dPr");
        // An absent child takes the usual character, but a child with an empty value gives no
        // delimiter at all, as in a brace open on one side. char_or would lose that difference.
        auto delim = [&](std::string_view child, char32_t fallback) -> std::optional<char32_t> {
            auto c = child_char(pr, child);
            return c ? *c : std::optional<char32_t>(fallback);
        };
        dl.beg = delim("m:begChr", U'(');
        dl.end = delim("m:endChr", U')');
        dl.sep = delim("m:sepChr", U'|');
        dl.grow = child_on(pr, "m:grow", true);
        dl.shp_match = child_val(pr, "m:shp") == "match";
        dl.elems = each_child(el, "m:e", d, SIZE_MAX);
        // At least one element is kept, so code that reads the node has something between the
        // delimiters.
        if (dl.elems.empty())
            dl.elems.emplace_back();
        out.emplace_back(std::move(dl));
    } else if (n == "m:m") {
        MNode::Matrix m;
        // Column alignments are run-length coded: a right-aligned m:mc with count 2 followed by a
        // left-aligned one gives Right, Right, Left. Each m:mc adds at least one column, as a
        // count that is missing, zero or unreadable is taken as 1.
        if (const El* pr = el.child("m:mPr"))
            if (const El* mcs = pr->child("m:mcs"))
                for (const El* mc : mcs->elements()) {
                    if (mc->name != "m:mc")
                        continue;
                    const El* mc_pr = mc->child("m:mcPr");
                    auto jc = child_val(mc_pr, "m:mcJc");
                    ColJc col = jc == "right" ? ColJc::Right : jc == "left" ? ColJc::Left : ColJc::Center;
                    std::uint64_t count = 1;
                    if (auto c = child_val(mc_pr, "m:count")) {
                        auto v = plus_number(*c);
                        count = !v || *v == 0 ? 1 : std::min<std::uint64_t>(*v, MAX_COLUMNS);
                    }
                    // The cap applies to the total as well as to one count: after 60 columns, a
                    // count of 10 adds only 4.
                    for (std::uint64_t k = 0; k < count && m.col_jc.size() < MAX_COLUMNS; ++k)
                        m.col_jc.push_back(col);
                }
        // Rows keep the cells they have and are not padded to the number of alignments, so the two
        // lengths can differ.
        for (const El* row : el.elements())
            if (row->name == "m:mr" && m.rows.size() < MAX_ROWS)
                m.rows.push_back(each_child(*row, "m:e", d, MAX_CELLS));
        out.emplace_back(std::move(m));
    } else if (n == "m:rad") {
        MNode::Rad r;
        // Only records that the degree is hidden; its content is still read and kept.
        r.deg_hide = child_on(el.child("m:radPr"), "m:degHide", false);
        r.deg = read_arg(el, "m:deg", d + 1);
        r.e = read_arg(el, "m:e", d + 1);
        out.emplace_back(std::move(r));
    } else if (n == "m:acc") {
        MNode::Acc a;
        // The default is a combining circumflex, the hat accent.
        a.chr = char_or(el.child("m:accPr"), "m:chr", U'\u0302');
        a.e = read_arg(el, "m:e", d + 1);
        out.emplace_back(std::move(a));
    } else if (n == "m:bar") {
        MNode::Bar b;
        // Only "top" puts the bar above; a missing position means below.
        b.top = child_val(el.child("m:barPr"), "m:pos") == "top";
        b.e = read_arg(el, "m:e", d + 1);
        out.emplace_back(std::move(b));
    } else if (n == "m:box") {
        MNode::Boxed b;
        b.e = read_arg(el, "m:e", d + 1);
        out.emplace_back(std::move(b));
    } else if (n == "m:sSup" || n == "m:sSub" || n == "m:sSubSup" || n == "m:sPre") {
        MNode::Script s;
        s.kind = n == "m:sSup" ? ScriptKind::Sup : n == "m:sSub" ? ScriptKind::Sub : n == "m:sSubSup" ? ScriptKind::SubSup : ScriptKind::Pre;
        s.base = read_arg(el, "m:e", d + 1);
        // Only the scripts the kind calls for are read. A superscript with a stray m:sub ignores
        // it, while SubSup and Pre read both.
        if (s.kind != ScriptKind::Sup)
            s.sub = read_arg(el, "m:sub", d + 1);
        if (s.kind != ScriptKind::Sub)
            s.sup = read_arg(el, "m:sup", d + 1);
        out.emplace_back(std::move(s));
    } else if (n == "m:nary") {
        MNode::Nary a;
        const El* pr = el.child("m:naryPr");
        // The default operator is the integral sign.
        a.chr = char_or(pr, "m:chr", U'\u222B');
        auto loc = child_val(pr, "m:limLoc");
        // A missing or unknown location leaves lim_loc at its default, so it can be told from an
        // explicit choice only if that default is a value of its own.
        if (loc == "undOvr")
            a.lim_loc = LimLoc::UndOvr;
        else if (loc == "subSup")
            a.lim_loc = LimLoc::SubSup;
        a.grow = child_on(pr, "m:grow", false);
        a.sub_hide = child_on(pr, "m:subHide", false);
        a.sup_hide = child_on(pr, "m:supHide", false);
        // Both limits are read even when their hide flags are set, so hiding loses no content.
        a.sub = read_arg(el, "m:sub", d + 1);
        a.sup = read_arg(el, "m:sup", d + 1);
        a.e = read_arg(el, "m:e", d + 1);
        out.emplace_back(std::move(a));
    } else if (n == "m:func") {
        MNode::Func f;
        f.name = read_arg(el, "m:fName", d + 1);
        f.e = read_arg(el, "m:e", d + 1);
        out.emplace_back(std::move(f));
    } else if (n == "m:limLow" || n == "m:limUpp") {
        MNode::Lim l;
        l.upper = n == "m:limUpp";
        l.e = read_arg(el, "m:e", d + 1);
        l.lim = read_arg(el, "m:lim", d + 1);
        out.emplace_back(std::move(l));
    } else if (n == "m:groupChr") {
        MNode::GroupChr g;
        const El* pr = el.child("m:groupChrPr");
        // The default is a curly bracket drawn below, and without m:pos "top" the position is
        // below as well.
        g.chr = char_or(pr, "m:chr", U'\u23DF');
        g.top = child_val(pr, "m:pos") == "top";
        g.e = read_arg(el, "m:e", d + 1);
        out.emplace_back(std::move(g));
    } else if (n == "m:borderBox") {
        MNode::BorderBox b;
        const El* pr = el.child("m:borderBoxPr");
        // The order of the names fixes the meaning of each index: hide[0] to hide[3] are top,
        // bottom, left and right, and the strikes follow their own list. Reordering either array
        // changes what readers of the node see.
        static constexpr std::string_view hide[] = {"m:hideTop", "m:hideBot", "m:hideLeft", "m:hideRight"};
        static constexpr std::string_view strike[] = {"m:strikeH", "m:strikeV", "m:strikeBLTR", "m:strikeTLBR"};
        for (std::size_t i = 0; i < 4; ++i) {
            b.hide[i] = child_on(pr, hide[i], false);
            b.strike[i] = child_on(pr, strike[i], false);
        }
        b.e = read_arg(el, "m:e", d + 1);
        out.emplace_back(std::move(b));
    } else if (n == "m:eqArr") {
        MNode::EqArr a;
        // Every row: an equation array's rows are not capped as arguments are.
        a.rows = each_child(el, "m:e", d, SIZE_MAX);
        out.emplace_back(std::move(a));
    } else if (n == "m:phant") {
        MNode::Phant p;
        const El* pr = el.child("m:phantPr");
        // The content shows unless m:show turns it off, whereas the three zero-size flags are off
        // by default.
        p.show = child_on(pr, "m:show", true);
        p.zero_wid = child_on(pr, "m:zeroWid", false);
        p.zero_asc = child_on(pr, "m:zeroAsc", false);
        p.zero_desc = child_on(pr, "m:zeroDesc", false);
        p.e = read_arg(el, "m:e", d + 1);
        out.emplace_back(std::move(p));
    } else if (n == "m:oMath" || n == "w:ins" || n == "w:dir" || n == "w:bdo" || n == "w:customXml" ||
               n == "w:hyperlink" || n == "w:smartTag" || n == "w:fldSimple" || n == "w:moveTo") {
        // These wrappers add no node of their own; their children join `out` directly. They don't
        // go through children_at, so the depth has to be tested here.
        if (d > MAX_DEPTH)
            return;
        for (const El* c : el.elements())
            read_omml(*c, d + 1, out);
    } else if (n == "w:sdt") {
        if (const El* content = el.child("w:sdtContent"))
            for (const El* c : content->elements())
                read_omml(*c, d + 1, out);
    } else if (n == "mc:AlternateContent") {
        if (d > MAX_DEPTH)
            return;
        // The fallback is read only when there is no choice, so the same content doesn't appear
        // twice.
        const El* branch = el.child("mc:Choice");
        if (!branch)
            branch = el.child("mc:Fallback");
        if (branch)
            for (const El* c : branch->elements())
                read_omml(*c, d + 1, out);
    }
}

} // namespace scribola_docx::math

namespace scribola_docx::math_props {

// The children of `omath` are read from depth 0, and neighbouring runs are merged afterwards. The
// source XML is kept beside the nodes, so markup that read_omml passes over is still held in
// m.omml.
scribola_doc::math::Math collect_runs(const xml::El& omath, scribola_doc::math::MathJc jc) {
    scribola_doc::math::Math m;
    math::Nodes nodes;
    for (const xml::El* c : omath.elements())
        math::read_omml(*c, 0, nodes);
    m.nodes = scribola_doc::math::merge_runs(std::move(nodes));
    m.omml = omath.to_xml();
    m.jc = jc;
    m.linear = false;
    return m;
}

} // namespace scribola_docx::math_props
