// The MathML writer: an equation's node tree as presentation MathML, compact,
// every character escaped, with the linear text as its annotation.
#include <unicode/uchar.h>

#include "core_base/text.hpp"
#include "scribola_doc/linear_format.hpp"
#include "scribola_doc/math.hpp"
#include "scribola_doc/math_linear.hpp"
#include "scribola_formats/html.hpp"
#include "scribola_formats/mathml.hpp"

namespace scribola_formats::mathml {

namespace {

namespace m = scribola_doc::math;
namespace tx = core_base::text;

// Past this depth write_nodes puts out nothing. The tags around the cut are still closed by their
// own branches, so the markup stays well formed.
constexpr std::size_t MAX_NEST = 64;

// Decides which characters of a run become an mi in write_run, and whether a name can be written
// whole in write_name. The bit 0x20 folds ASCII capitals onto small letters.
bool is_letter(char32_t c) {
    return (c < 0x80 && ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')) ||
           (c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC));
}

bool in(char32_t c, char32_t a, char32_t b) { return c >= a && c <= b; }

bool is_operator(char32_t c) {
    // The four ranges are the ASCII signs around the digits and letters, which themselves stay
    // out.
    if (in(c, 0x21, 0x2F) || in(c, 0x3A, 0x40) || in(c, 0x5B, 0x60) || in(c, 0x7B, 0x7E))
        return true;
    switch (c) {
    case 0xB1: case 0xB7: case 0xD7: case 0xF7: case 0x2061: case 0x2A00: case 0x2A01:
    case 0x2A02: case 0x2A04: case 0x2A06: case 0x2A0C: case 0x2A3F: case 0x2A7D: case 0x2A7E:
    case 0x3008: case 0x3009: case 0x21A0: case 0x21A6: case 0x21DD: case 0x221D: case 0x22A5:
    case 0x22B8: case 0x27FC:
        return true;
    default:
        break;
    }
    // Both ends of each pair belong to the range. Order does not matter, as the loop tries them
    // one after another.
    static constexpr std::pair<char32_t, char32_t> ranges[] = {
        {0x220F, 0x2211}, {0x222B, 0x2233}, {0x22C0, 0x22C3}, {0x2190, 0x2199}, {0x219C, 0x219E},
        {0x21A2, 0x21A3}, {0x21A9, 0x21AD}, {0x21B0, 0x21B1}, {0x21B6, 0x21B7}, {0x21BA, 0x21C4},
        {0x21C6, 0x21CC}, {0x21D0, 0x21D5}, {0x21DA, 0x21DB}, {0x2208, 0x2209}, {0x220B, 0x220C},
        {0x2212, 0x2214}, {0x2216, 0x2219}, {0x2223, 0x222A}, {0x2234, 0x2238}, {0x223A, 0x223C},
        {0x2240, 0x2241}, {0x2243, 0x2245}, {0x2247, 0x2249}, {0x224D, 0x2257}, {0x2259, 0x225A},
        {0x225C, 0x2262}, {0x2264, 0x226B}, {0x226D, 0x2273}, {0x2276, 0x2277}, {0x227A, 0x227D},
        {0x2280, 0x228B}, {0x228E, 0x229B}, {0x229E, 0x22A3}, {0x22A8, 0x22AA}, {0x22AC, 0x22AF},
        {0x22B2, 0x22B5}, {0x22BB, 0x22BD}, {0x22C4, 0x22C6}, {0x22C8, 0x22CC}, {0x22CE, 0x22D3},
        {0x22D8, 0x22D9}, {0x22E0, 0x22E3}, {0x22E6, 0x22ED}, {0x2308, 0x230B}, {0x27E6, 0x27E9},
        {0x27F5, 0x27FA}};
    for (auto [a, b] : ranges)
        if (in(c, a, b))
            return true;
    return false;
}

// Acc nodes hold combining characters, which would attach to the markup before them, so an accent
// is written in its spacing form: 0x302 goes out as 0x5E, and the reader's combining_accent turns
// it back. A character without an entry is written as it is.
char32_t spacing_accent(char32_t c) {
    switch (c) {
    case 0x300: return 0x60;
    case 0x301: return 0xB4;
    case 0x302: return 0x5E;
    case 0x303: return 0x7E;
    case 0x304: return 0xAF;
    case 0x305: return 0x203E;
    case 0x306: return 0x2D8;
    case 0x307: return 0x2D9;
    case 0x308: return 0xA8;
    case 0x30A: return 0x2DA;
    case 0x30C: return 0x2C7;
    case 0x20D0: return 0x21BC;
    case 0x20D1: return 0x21C0;
    case 0x20D6: return 0x2190;
    case 0x20D7: return 0x2192;
    case 0x20E1: return 0x2194;
    default: return c;
    }
}

std::string chr(char32_t c) { return tx::utf8_encode(c); }

// attrs goes straight after the tag name, so it must be empty or begin with a space. It is written
// unescaped, unlike the character.
void write_mo(char32_t c, std::string_view attrs, std::string &out) {
    out += "<mo";
    out += attrs;
    out += ">";
    out += html::esc(chr(c));
    out += "</mo>";
}

// Declared ahead because wrapped, write_name and write_node call it while it calls write_node.
void write_nodes(const m::Nodes &nodes, std::string &out, std::size_t depth, bool eqarr);

// Makes exactly one child out of any number of nodes. Elements such as mfrac and msup tell their
// parts by position, so three nodes in a numerator, or none, must still fill one place. Passing
// false for eqarr means an '&' nested inside an equation row is written out.
void wrapped(const m::Nodes &nodes, std::string &out, std::size_t depth) {
    out += "<mrow>";
    write_nodes(nodes, out, depth + 1, false);
    out += "</mrow>";
}

// A name that is one run of letters goes out as a single mi: "sin" stays one word, where write_run
// would split it into s, i and n. Other names, such as one with a script on it, are written as
// ordinary nodes.
void write_name(const m::Nodes &nodes, std::string &out, std::size_t depth) {
    if (nodes.size() == 1)
        if (auto *r = nodes[0].as<m::MNode::Run>(); r && !r->run.nor && !r->run.text.empty()) {
            bool letters = true;
            const auto &t = r->run.text;
            for (std::size_t i = 0; i < t.size() && letters;) {
                auto d = tx::utf8_decode(t, i);
                letters = is_letter(d.c);
                i += d.length;
            }
            if (letters) {
                out += "<mi>" + html::esc(t) + "</mi>";
                return;
            }
        }
    out += "<mrow>";
    write_nodes(nodes, out, depth, false);
    out += "</mrow>";
}

std::string hex6(const scribola_doc::props::Rgb &c) {
    static constexpr char H[] = "0123456789ABCDEF";
    std::string s;
    for (std::uint8_t v : {c.r, c.g, c.b}) {
        // High half first, so a component of 10 gives "0A" and the result is always six digits.
        s.push_back(H[v >> 4]);
        s.push_back(H[v & 15]);
    }
    return s;
}

void write_run(const m::MRun &run, std::string &out, bool eqarr) {
    // Begins with a space or is empty, so it can be put straight after any tag name below.
    std::string color = run.color ? " mathcolor=\"#" + hex6(*run.color) + "\"" : "";
    if (run.nor) {
        // Normal text keeps its spaces and is written whole, while the loop for mathematics drops
        // white space and splits the text up.
        if (!run.text.empty())
            out += "<mtext" + color + ">" + html::esc(run.text) + "</mtext>";
        return;
    }
    bool bold = run.sty == m::MathSty::Bold || run.sty == m::MathSty::BoldItalic;
    // A run without a style is italic when its script is Roman, the usual look of a variable. An
    // explicit style decides for itself.
    bool italic = run.sty ? (*run.sty == m::MathSty::Italic || *run.sty == m::MathSty::BoldItalic)
                          : run.scr == m::MathScr::Roman;
    bool styled = bold || run.scr != m::MathScr::Roman;
    const std::string &t = run.text;
    auto at = [&](std::size_t i) { return tx::utf8_decode(t, i); };
    auto is_digit = [](char32_t c) { return c >= '0' && c <= '9'; };
    // Goes through the text by character: a number becomes one mn, while each letter and each sign
    // gets an element of its own, so "2ab" gives an mn and two mi.
    for (std::size_t i = 0; i < t.size();) {
        auto d = at(i);
        char32_t c = d.c;
        // In an equation row '&' is an alignment mark and is not shown. Elsewhere it is an
        // ordinary sign and goes out escaped in an mo.
        if (tx::is_white_space(c) || (c == '&' && eqarr)) {
            i += d.length;
            continue;
        }
        // A dot starts a number only before a digit: ".5" is a number, a lone "." an operator.
        // Looking at one byte is enough, since digits are ASCII.
        if (is_digit(c) || (c == '.' && i + 1 < t.size() && is_digit(static_cast<unsigned char>(t[i + 1])))) {
            std::size_t j = i;
            while (j < t.size()) {
                char x = t[j];
                // A comma stays in the number only when a digit follows, so "1,234.5" is one mn,
                // while "1,x" gives "1", a comma operator and x.
                if ((x >= '0' && x <= '9') || x == '.' ||
                    (x == ',' && j + 1 < t.size() && t[j + 1] >= '0' && t[j + 1] <= '9'))
                    ++j;
                else
                    break;
            }
            std::string number(t.substr(i, j - i));
            // Bold is carried by the characters themselves and not by an attribute, so each one
            // goes through math_alnum.
            if (bold) {
                std::string b;
                for (char x : number)
                    tx::utf8_append(b, m::math_alnum(static_cast<unsigned char>(x), true, false,
                                                     m::MathScr::Roman));
                number = std::move(b);
            }
            out += "<mn" + color + ">" + html::esc(number) + "</mn>";
            i = j;
            continue;
        }
        std::string ch = chr(c);
        if (is_letter(c)) {
            if (styled) {
                char32_t mm = m::math_alnum(c, bold, italic, run.scr);
                // An unchanged character means math_alnum had no styled form for it. If it should
                // be upright it then needs mathvariant="normal", because MathML shows a one-letter
                // mi in italics by default.
                out += "<mi" + std::string(mm == c && !italic ? " mathvariant=\"normal\"" : "") +
                       color + ">" + html::esc(chr(mm)) + "</mi>";
            } else if (italic) {
                out += "<mi" + color + ">" + html::esc(ch) + "</mi>";
            } else {
                // Upright letters must say so for the same reason; the reader turns this attribute
                // back into MathSty::Plain.
                out += "<mi mathvariant=\"normal\"" + color + ">" + html::esc(ch) + "</mi>";
            }
        } else if (is_operator(c)) {
            write_mo(c, color, out);
        } else {
            out += "<mi" + color + ">" + html::esc(ch) + "</mi>";
        }
        i += d.length;
    }
}

// Writes one node by its kind. Content goes through wrapped where the element counts its children,
// and straight through write_nodes where it accepts any number of them.
void write_node(const m::MNode &node, std::string &out, std::size_t depth, bool eqarr) {
    using N = m::MNode;
    if (auto *r = node.as<N::Run>()) {
        write_run(r->run, out, eqarr);
    } else if (auto *f = node.as<N::Frac>()) {
        // Bar and NoBar are stacked fractions. The other kinds are laid out in a row with a slash
        // between the parts, U+2044 for a skewed one.
        if (f->kind == m::FracKind::Bar || f->kind == m::FracKind::NoBar) {
            out += f->kind == m::FracKind::Bar ? "<mfrac>" : "<mfrac linethickness=\"0\">";
            wrapped(f->num, out, depth);
            wrapped(f->den, out, depth);
            out += "</mfrac>";
        } else {
            out += "<mrow>";
            wrapped(f->num, out, depth);
            write_mo(f->kind == m::FracKind::Skewed ? U'\u2044' : U'/', "", out);
            wrapped(f->den, out, depth);
            out += "</mrow>";
        }
    } else if (auto *s = node.as<N::Script>()) {
        switch (s->kind) {
        case m::ScriptKind::Sup:
            out += "<msup>";
            wrapped(s->base, out, depth);
            wrapped(s->sup, out, depth);
            out += "</msup>";
            break;
        case m::ScriptKind::Sub:
            out += "<msub>";
            wrapped(s->base, out, depth);
            wrapped(s->sub, out, depth);
            out += "</msub>";
            break;
        case m::ScriptKind::SubSup:
            out += "<msubsup>";
            wrapped(s->base, out, depth);
            wrapped(s->sub, out, depth);
            wrapped(s->sup, out, depth);
            out += "</msubsup>";
            break;
        case m::ScriptKind::Pre:
            out += "<mmultiscripts>";
            wrapped(s->base, out, depth);
            // The marker directly after the base says there are no scripts behind it. Both places
            // after it must be filled, so an empty one is written as none; otherwise a lone
            // superscript would be read as the subscript.
            out += "<mprescripts/>";
            if (s->sub.empty())
                out += "<none/>";
            else
                wrapped(s->sub, out, depth);
            if (s->sup.empty())
                out += "<none/>";
            else
                wrapped(s->sup, out, depth);
            out += "</mmultiscripts>";
            break;
        }
    } else if (auto *rd = node.as<N::Rad>()) {
        // A degree that is present but hidden is not written.
        if (rd->deg_hide || rd->deg.empty()) {
            out += "<msqrt>";
            write_nodes(rd->e, out, depth + 1, false);
            out += "</msqrt>";
        } else {
            out += "<mroot>";
            wrapped(rd->e, out, depth);
            wrapped(rd->deg, out, depth);
            out += "</mroot>";
        }
    } else if (auto *n = node.as<N::Nary>()) {
        bool integral = in(n->chr, 0x222B, 0x2233) || n->chr == 0x2A0C;
        // An unset placement means under and over for most operators and beside the sign for
        // integrals, the same defaults by which the reader leaves lim_loc unset.
        bool under = n->lim_loc ? *n->lim_loc == m::LimLoc::UndOvr : !integral;
        bool lo = !n->sub_hide && !n->sub.empty(), hi = !n->sup_hide && !n->sup.empty();
        // The element depends on which limits are shown: a sum with only a lower limit gives
        // munder, an integral with both gives msubsup. With neither the name is empty and the
        // operator stands without a script element.
        std::string_view name = under ? (lo && hi ? "munderover" : lo ? "munder" : hi ? "mover" : "")
                                      : (lo && hi ? "msubsup" : lo ? "msub" : hi ? "msup" : "");
        out += "<mrow>";
        if (!name.empty())
            out += "<" + std::string(name) + ">";
        // movablelimits is switched off so that a renderer does not move the limits to the side in
        // inline formulas; the element chosen above settles the placement.
        write_mo(n->chr, " largeop=\"true\" movablelimits=\"false\"", out);
        if (lo)
            wrapped(n->sub, out, depth);
        if (hi)
            wrapped(n->sup, out, depth);
        if (!name.empty())
            out += "</" + std::string(name) + ">";
        // The operand follows the closed script element, and the outer mrow holds the two
        // together.
        wrapped(n->e, out, depth);
        out += "</mrow>";
    } else if (auto *dl = node.as<N::Delim>()) {
        // Fences stretch by default, so only the fixed size has to be stated.
        std::string_view st = dl->grow ? "" : " stretchy=\"false\"";
        out += "<mrow>";
        // Either fence may be unset, as with a brace on the left alone, and then no mo is written
        // for it.
        if (dl->beg)
            write_mo(*dl->beg, std::string(" fence=\"true\" form=\"prefix\"") + std::string(st), out);
        for (std::size_t k = 0; k < dl->elems.size(); ++k) {
            // Written before each element but the first, so three elements get two separators.
            // Without a separator of its own the node uses '|'.
            if (k)
                write_mo(dl->sep.value_or(U'|'), std::string(" separator=\"true\"") + std::string(st), out);
            wrapped(dl->elems[k], out, depth);
        }
        if (dl->end)
            write_mo(*dl->end, std::string(" fence=\"true\" form=\"postfix\"") + std::string(st), out);
        out += "</mrow>";
    } else if (auto *fn = node.as<N::Func>()) {
        out += "<mrow>";
        write_name(fn->name, out, depth);
        // U+2061 is the invisible function application sign, which ties the name to its argument.
        write_mo(U'\u2061', "", out);
        wrapped(fn->e, out, depth);
        out += "</mrow>";
    } else if (auto *lm = node.as<N::Lim>()) {
        out += lm->upper ? "<mover>" : "<munder>";
        // Uses write_name so that a base such as "lim" stays one word.
        write_name(lm->e, out, depth);
        wrapped(lm->lim, out, depth);
        out += lm->upper ? "</mover>" : "</munder>";
    } else if (auto *ac = node.as<N::Acc>()) {
        out += "<mover accent=\"true\">";
        wrapped(ac->e, out, depth);
        write_mo(spacing_accent(ac->chr), "", out);
        out += "</mover>";
    } else if (auto *br = node.as<N::Bar>()) {
        out += br->top ? "<mover accent=\"true\">" : "<munder accentunder=\"true\">";
        wrapped(br->e, out, depth);
        // The reader's under_over recognises exactly these two characters, in these positions, as
        // a bar.
        write_mo(br->top ? U'\u203E' : U'_', "", out);
        out += br->top ? "</mover>" : "</munder>";
    } else if (auto *bb = node.as<N::BorderBox>()) {
        std::vector<std::string_view> notes;
        // Four visible sides are written as the one word "box". With only the left side and a
        // rising strike, the list is "left updiagonalstrike".
        if (!bb->hide[0] && !bb->hide[1] && !bb->hide[2] && !bb->hide[3]) {
            notes.push_back("box");
        } else {
            static constexpr std::string_view sides[] = {"top", "bottom", "left", "right"};
            for (int k = 0; k < 4; ++k)
                if (!bb->hide[k])
                    notes.push_back(sides[k]);
        }
        static constexpr std::string_view strikes[] = {"horizontalstrike", "verticalstrike",
                                                       "updiagonalstrike", "downdiagonalstrike"};
        for (int k = 0; k < 4; ++k)
            if (bb->strike[k])
                notes.push_back(strikes[k]);
        std::string list;
        for (std::size_t k = 0; k < notes.size(); ++k)
            list += (k ? " " : "") + std::string(notes[k]);
        out += "<menclose notation=\"" + list + "\">";
        write_nodes(bb->e, out, depth + 1, false);
        out += "</menclose>";
    } else if (auto *bx = node.as<N::Boxed>()) {
        // The content is kept in an mrow and nothing marks the box itself.
        wrapped(bx->e, out, depth);
    } else if (auto *g = node.as<N::GroupChr>()) {
        out += g->top ? "<mover>" : "<munder>";
        wrapped(g->e, out, depth);
        // Stretching lets the arrow or brace span the whole base.
        out += "<mo stretchy=\"true\">" + html::esc(chr(g->chr)) + "</mo>";
        out += g->top ? "</mover>" : "</munder>";
    } else if (auto *ea = node.as<N::EqArr>()) {
        // displaystyle="true" is what makes the reader's table take this for an equation array
        // again; the matrix below is written without it.
        out += "<mtable displaystyle=\"true\">";
        for (const auto &row : ea->rows) {
            out += "<mtr><mtd>";
            // The one call that passes true for eqarr, so write_run drops the alignment marks in
            // the runs of this row.
            write_nodes(row, out, depth + 1, true);
            out += "</mtd></mtr>";
        }
        out += "</mtable>";
    } else if (auto *mx = node.as<N::Matrix>()) {
        out += "<mtable>";
        for (const auto &row : mx->rows) {
            out += "<mtr>";
            for (std::size_t k = 0; k < row.size(); ++k) {
                // The index is checked first, as col_jc may be shorter than the row or empty.
                // Centred columns need no attribute.
                if (k < mx->col_jc.size() && mx->col_jc[k] == m::ColJc::Right)
                    out += "<mtd columnalign=\"right\">";
                else if (k < mx->col_jc.size() && mx->col_jc[k] == m::ColJc::Left)
                    out += "<mtd columnalign=\"left\">";
                else
                    out += "<mtd>";
                write_nodes(row[k], out, depth + 1, false);
                out += "</mtd>";
            }
            out += "</mtr>";
        }
        out += "</mtable>";
    } else if (auto *ph = node.as<N::Phant>()) {
        std::string attrs;
        if (ph->zero_wid)
            attrs += " width=\"0\"";
        if (ph->zero_asc)
            attrs += " height=\"0\"";
        if (ph->zero_desc)
            attrs += " depth=\"0\"";
        // The zero sizes go on an outer mpadded and the hiding on an inner mphantom, since each
        // element can express only its own part. The reader's padded merges the two again.
        if (!attrs.empty())
            out += "<mpadded" + attrs + ">";
        out += ph->show ? "<mrow>" : "<mphantom>";
        write_nodes(ph->e, out, depth + 1, false);
        out += ph->show ? "</mrow>" : "</mphantom>";
        if (!attrs.empty())
            out += "</mpadded>";
    }
}

// All nesting passes through here, which makes this the one place the writer checks depth.
void write_nodes(const m::Nodes &nodes, std::string &out, std::size_t depth, bool eqarr) {
    if (depth > MAX_NEST)
        return;
    for (const auto &n : nodes)
        write_node(n, out, depth, eqarr);
}

std::string to_mathml(const m::Nodes &nodes, bool display, std::string_view linear) {
    std::string out = "<math xmlns=\"" + std::string(NAMESPACE) + "\"";
    if (display)
        out += " display=\"block\"";
    // The mrow makes the whole formula the first child of semantics, with the annotation as the
    // second. The reader takes just that first child as the presentation form.
    out += "><semantics><mrow>";
    write_nodes(nodes, out, 0, false);
    out += "</mrow>";
    std::string ann(linear);
    // Without linear text from the caller, the annotation is made from the nodes. If that gives
    // nothing either, it is left out.
    if (ann.empty())
        m::write_linear(nodes, ann, 0);
    if (!ann.empty())
        out += "<annotation encoding=\"application/x-unicodemath\">" + html::esc(ann) +
               "</annotation>";
    out += "</semantics></math>";
    return out;
}

} // namespace

// The text is parsed for the markup and also passed on unchanged as the annotation, so the reader
// can return it without converting the markup back.
std::string linear_to_mathml(std::string_view linear, bool display) {
    return to_mathml(scribola_doc::math_linear::parse(linear), display, linear);
}

} // namespace scribola_formats::mathml
