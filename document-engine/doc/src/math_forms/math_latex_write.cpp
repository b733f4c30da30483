// Writing the equation tree as LaTeX math.
#include <string>

#include "core_base/text.hpp"
#include "math/math_chars.hpp"
#include "scribola_doc/math_latex.hpp"
#include "scribola_doc/math_symbols.hpp"

namespace scribola_doc::math_latex {

namespace {

using math::MNode;
using math::MRun;
using math::Nodes;
namespace ch = math::chars;

// Bounds the recursion. to_latex starts at depth 1 and each nesting level adds one, so a node at
// depth 65 is still reached, but the child lists it passes to write_nodes come out empty.
constexpr std::size_t MAX_DEPTH = 64;

// Declared ahead because write_node and write_nodes call each other.
void write_node(const MNode& n, std::string& out, std::size_t d);

void write_nodes(const Nodes& l, std::string& out, std::size_t d) {
    if (d > MAX_DEPTH)
        return;
    for (const auto& n : l)
        write_node(n, out, d + 1);
}

// The braces are written even when write_nodes stops at the depth limit, so a cut-off tree still
// gives balanced output and each command keeps its argument, as an empty {}.
void write_group(const Nodes& l, std::string& out, std::size_t d) {
    out += '{';
    write_nodes(l, out, d);
    out += '}';
}

// Adds no space after the name. A caller must follow it with a non-letter, or the next letter
// would be read as part of the command.
void named(std::string& out, std::string_view name) {
    out += '\\';
    out += name;
}

// An absent delimiter becomes a dot, which LaTeX reads as an invisible one, because \left, \middle
// and \right each need something after them.
void delimiter(std::string& out, std::optional<char32_t> c) {
    if (!c)
        out += '.';
    else if (*c == U'{')
        out += "\\{";
    else if (*c == U'}')
        out += "\\}";
    else if (*c == 0x2016)
        out += "\\|";
    else if (*c < 0x80)
        out += static_cast<char>(*c);
    else if (auto n = math_symbols::name_of(*c); !n.empty()) {
        named(out, n);
        // The space ends the command name, so a letter that follows does not join it.
        out += ' ';
    } else {
        ch::append(out, *c);
    }
}

// Maps a combining mark to its accent command. A character that is not listed falls back to vec,
// so the result is never empty.
std::string_view accent_name(char32_t c) {
    switch (c) {
    case 0x0300:
        return "grave";
    case 0x0301:
        return "acute";
    case 0x0302:
        return "hat";
    case 0x0303:
        return "tilde";
    case 0x0305:
    case 0x00AF:
        return "bar";
    case 0x0306:
        return "breve";
    case 0x0307:
        return "dot";
    case 0x0308:
        return "ddot";
    case 0x030C:
        return "check";
    case 0x20D6:
        return "overleftarrow";
    case 0x20DB:
        return "dddot";
    case 0x20E1:
        return "overleftrightarrow";
    default:
        return "vec";
    }
}

// The character decides first. The top flag counts only for characters not listed, so 0x23DD gives
// underparen even when top is set.
std::string_view group_command(const MNode::GroupChr& g) {
    switch (g.chr) {
    case 0x23B4:
        return "overbracket";
    case 0x23B5:
        return "underbracket";
    case 0x23DC:
        return "overparen";
    case 0x23DD:
        return "underparen";
    default:
        return g.top ? "overbrace" : "underbrace";
    }
}

// Calls f with each character of the text, decoded in place.
template <class F>
void each_char(std::string_view s, F&& f) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // ASCII bytes stand for themselves in UTF-8 and skip the decoder.
        if (b < 0x80) {
            f(char32_t(b));
            ++i;
            continue;
        }
        const auto d = core_base::text::utf8_decode(s, i);
        f(d.c);
        // Moves on by the whole decoded sequence. The length must be at least one, or the loop
        // would never end.
        i += d.length;
    }
}

bool has_alphabetic(std::string_view s) {
    bool found = false;
    each_char(s, [&](char32_t c) { found = found || ch::alphabetic(c); });
    return found;
}

// Writes text for math mode, where LaTeX's special characters need a backslash and symbols with a
// known name become commands. A plain & turns into \& here, which is why write_eq_row splits on
// alignment marks before the text gets this far.
void math_escaped(std::string& out, std::string_view text) {
    each_char(text, [&](char32_t c) {
        if (ch::in(U"#$%&_{}", c)) {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == U'\\') {
            out += "\\backslash ";
        } else if (c == 0x2212) {
            // TeX already sets an ASCII hyphen as a minus sign in math mode.
            out += '-';
        } else if (c >= 0x80) {
            auto n = math_symbols::name_of(c);
            // Symbols with these names are written as the character itself. As commands, several
            // of the names mean something else to TeX: \sqrt, for instance, would take whatever
            // follows as its argument.
            constexpr std::string_view KEEP[] = {"of",    "box",   "sqrt",  "rect",
                                                 "above", "below", "matrix"};
            if (n.empty() || std::find(std::begin(KEEP), std::end(KEEP), n) != std::end(KEEP)) {
                ch::append(out, c);
            } else {
                named(out, n);
                out += ' ';
            }
        } else {
            out += static_cast<char>(c);
        }
    });
}

void write_run(const MRun& r, std::string& out) {
    // Normal text goes into \text and ignores script and style. Symbols outside ASCII stay as
    // characters here instead of becoming math commands as in math_escaped.
    if (r.nor) {
        out += "\\text{";
        for (char32_t c : ch::decode(r.text, r.text.size())) {
            if (ch::in(U"#$%&_{}~", c)) {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c == U'\\') {
                out += "\\backslash{}";
            } else {
                ch::append(out, c);
            }
        }
        out += '}';
        return;
    }
    // Stays empty when the default math font already fits, and then no braces are opened or
    // closed.
    std::string_view wrapper;
    switch (r.scr) {
    case math::MathScr::Script:
        wrapper = "\\mathcal{";
        break;
    case math::MathScr::Fraktur:
        wrapper = "\\mathfrak{";
        break;
    case math::MathScr::DoubleStruck:
        wrapper = "\\mathbb{";
        break;
    case math::MathScr::SansSerif:
        wrapper = "\\mathsf{";
        break;
    case math::MathScr::Monospace:
        wrapper = "\\mathtt{";
        break;
    case math::MathScr::Roman:
        // Plain style needs a wrapper only if there are letters, since LaTeX slants letters but
        // sets digits upright. A run of 12 stays 12, while a run of kg becomes \mathrm{kg}.
        if (r.sty == math::MathSty::Plain && has_alphabetic(r.text)) {
            // A known function name becomes its own command, so if is_function accepts sin, the
            // run is written as \sin and a space rather than \mathrm{sin}.
            if (math_symbols::is_function(r.text)) {
                named(out, r.text);
                out += ' ';
                return;
            }
            wrapper = "\\mathrm{";
        } else if (r.sty == math::MathSty::Bold) {
            wrapper = "\\mathbf{";
        } else if (r.sty == math::MathSty::BoldItalic) {
            wrapper = "\\boldsymbol{";
        }
        break;
    }
    out += wrapper;
    math_escaped(out, r.text);
    if (!wrapper.empty())
        out += '}';
}

// Both ends of the range are included. These operators carry their limits at the side by default,
// so write_node leaves out \nolimits for them.
bool integral(char32_t c) {
    return (c >= 0x222B && c <= 0x2233) || c == 0x2A0C;
}

// Writes one row of an aligned block, where & in a non-literal run is an alignment mark. Such a
// run is cut at each mark and the bare & goes between the pieces, so x&=y gives x, &, =y. This
// covers only runs directly in the row; an & deeper down, say in a fraction, is escaped as text.
void write_eq_row(const Nodes& row, std::string& out, std::size_t d) {
    for (const auto& n : row) {
        auto* r = n.as<MNode::Run>();
        if (!r || r->run.lit || r->run.text.find('&') == std::string::npos) {
            write_node(n, out, d + 1);
            continue;
        }
        std::string_view t = r->run.text;
        // The copy carries the run's formatting to every piece. The view t stays on the node's own
        // text, because piece.text is overwritten on each pass.
        MRun piece = r->run;
        for (;;) {
            auto amp = t.find('&');
            piece.text = std::string(t.substr(0, amp));
            write_run(piece, out);
            if (amp == std::string_view::npos)
                break;
            out += '&';
            t.remove_prefix(amp + 1);
        }
    }
}

// True for an array of exactly one row with a # in a run that is neither normal text nor literal.
// Only runs directly in the row are checked.
bool numbered_row(const MNode::EqArr& a) {
    if (a.rows.size() != 1)
        return false;
    for (const auto& n : a.rows[0]) {
        auto* r = n.as<MNode::Run>();
        if (r && !r->run.nor && !r->run.lit && r->run.text.find('#') != std::string::npos)
            return true;
    }
    return false;
}

// Tries the node types in turn and appends the matching LaTeX. A type with no branch adds nothing.
// Child lists go through write_group or write_nodes with the same d, and write_nodes adds the
// level.
void write_node(const MNode& n, std::string& out, std::size_t d) {
    if (auto* r = n.as<MNode::Run>()) {
        write_run(r->run, out);
    } else if (auto* f = n.as<MNode::Frac>()) {
        switch (f->kind) {
        case math::FracKind::Bar:
            out += "\\frac";
            break;
        case math::FracKind::NoBar:
            // A fraction rule of zero thickness, with no delimiters and the default style. The two
            // groups written below supply its last two arguments.
            out += "\\genfrac{}{}{0pt}{}";
            break;
        default:
            write_group(f->num, out, d);
            out += '/';
            write_group(f->den, out, d);
            return;
        }
        write_group(f->num, out, d);
        write_group(f->den, out, d);
    } else if (auto* s = n.as<MNode::Script>()) {
        if (s->kind == math::ScriptKind::Pre) {
            // The empty group gives the scripts something to attach to. Without it they would join
            // whatever was written before this node.
            out += "{}_";
            write_group(s->sub, out, d);
            out += '^';
            write_group(s->sup, out, d);
            write_group(s->base, out, d);
            return;
        }
        write_group(s->base, out, d);
        // Each test excludes the opposite kind, so a node that is neither Sup nor Sub gets both
        // scripts, lower one first.
        if (s->kind != math::ScriptKind::Sup) {
            out += '_';
            write_group(s->sub, out, d);
        }
        if (s->kind != math::ScriptKind::Sub) {
            out += '^';
            write_group(s->sup, out, d);
        }
    } else if (auto* rad = n.as<MNode::Rad>()) {
        out += "\\sqrt";
        // The optional argument is left out when the degree is hidden or empty. A degree of 3 over
        // x gives \sqrt[3]{x}.
        if (!rad->deg_hide && !rad->deg.empty()) {
            out += '[';
            write_nodes(rad->deg, out, d);
            out += ']';
        }
        write_group(rad->e, out, d);
    } else if (auto* na = n.as<MNode::Nary>()) {
        auto name = math_symbols::name_of(na->chr);
        if (name.empty())
            ch::append(out, na->chr);
        else
            named(out, name);
        if (na->lim_loc == math::LimLoc::UndOvr)
            out += "\\limits";
        // Operators such as sums may move their limits above and below in display style, so side
        // limits have to be forced.
        if (na->lim_loc == math::LimLoc::SubSup && !integral(na->chr))
            out += "\\nolimits";
        if (!na->sub_hide && !na->sub.empty()) {
            out += '_';
            write_group(na->sub, out, d);
        }
        if (!na->sup_hide && !na->sup.empty()) {
            out += '^';
            write_group(na->sup, out, d);
        }
        // Ends the operator name when no limits follow it. With both limits and UndOvr, an
        // operator named sum gives \sum\limits_{i}^{n} {x}.
        out += ' ';
        write_group(na->e, out, d);
    } else if (auto* dl = n.as<MNode::Delim>()) {
        out += "\\left";
        delimiter(out, dl->beg);
        for (std::size_t i = 0; i < dl->elems.size(); ++i) {
            if (i) {
                out += "\\middle";
                // A missing separator falls back to a bar. Passing it to delimiter would give the
                // invisible dot instead. Two elements a and b in parentheses give
                // \left(a\middle|b\right).
                if (dl->sep)
                    delimiter(out, dl->sep);
                else
                    out += '|';
            }
            write_nodes(dl->elems[i], out, d);
        }
        out += "\\right";
        delimiter(out, dl->end);
    } else if (auto* fn = n.as<MNode::Func>()) {
        write_nodes(fn->name, out, d);
        write_group(fn->e, out, d);
    } else if (auto* l = n.as<MNode::Lim>()) {
        auto* g = l->e.size() == 1 ? l->e[0].as<MNode::GroupChr>() : nullptr;
        auto* r = l->e.size() == 1 ? l->e[0].as<MNode::Run>() : nullptr;
        if (g) {
            named(out, group_command(*g));
            write_group(g->e, out, d);
            out += l->upper ? '^' : '_';
            write_group(l->lim, out, d);
        } else if (r && !l->upper && r->run.sty == math::MathSty::Plain &&
                   math_symbols::is_function(r->run.text)) {
            write_node(l->e[0], out, d + 1);
            out += '_';
            write_group(l->lim, out, d);
        } else {
            out += l->upper ? "\\overset" : "\\underset";
            write_group(l->lim, out, d);
            write_group(l->e, out, d);
        }
    } else if (auto* a = n.as<MNode::Acc>()) {
        named(out, accent_name(a->chr));
        write_group(a->e, out, d);
    } else if (auto* b = n.as<MNode::Bar>()) {
        out += b->top ? "\\overline" : "\\underline";
        write_group(b->e, out, d);
    } else if (auto* bb = n.as<MNode::BorderBox>()) {
        out += "\\boxed";
        write_group(bb->e, out, d);
    } else if (auto* bx = n.as<MNode::Boxed>()) {
        // Adds grouping braces only; unlike BorderBox, no frame is drawn.
        write_group(bx->e, out, d);
    } else if (auto* gc = n.as<MNode::GroupChr>()) {
        named(out, group_command(*gc));
        write_group(gc->e, out, d);
    } else if (auto* ea = n.as<MNode::EqArr>()) {
        // Rows are written at every depth: an equation array never nests deeper
        // than the tree it comes from, and dropping rows would lose equations.
        if (numbered_row(*ea)) {
            // Goes straight to write_node rather than write_eq_row, so no alignment marks are
            // produced outside an aligned block. The # is escaped like other text, and x#1 comes
            // out as x\#1.
            for (const auto& x : ea->rows[0])
                write_node(x, out, d + 1);
            return;
        }
        out += "\\begin{aligned}";
        for (std::size_t i = 0; i < ea->rows.size(); ++i) {
            // The row break goes between rows, never after the last, which would otherwise start
            // an extra empty row.
            if (i)
                out += "\\\\";
            write_eq_row(ea->rows[i], out, d);
        }
        out += "\\end{aligned}";
    } else if (auto* m = n.as<MNode::Matrix>()) {
        out += "\\begin{matrix}";
        for (std::size_t i = 0; i < m->rows.size(); ++i) {
            if (i)
                out += "\\\\";
            for (std::size_t j = 0; j < m->rows[i].size(); ++j) {
                // Cells are separated, not terminated, so a row of three cells has two marks. An
                // empty cell still keeps its place.
                if (j)
                    out += '&';
                write_nodes(m->rows[i][j], out, d);
            }
        }
        out += "\\end{matrix}";
    } else if (auto* p = n.as<MNode::Phant>()) {
        out += "\\phantom";
        write_group(p->e, out, d);
    }
}

} // namespace

// Joins the output of the top-level nodes without outer braces or math delimiters; an empty list
// gives an empty string.
std::string to_latex(const Nodes& nodes) {
    std::string out;
    out.reserve(64);
    for (const auto& n : nodes)
        write_node(n, out, 1);
    // Commands that end in a separating space can leave one at the end of the result, where
    // nothing follows that needs it.
    const std::string_view kept = core_base::text::trim_white_space(out);
    if (kept.size() == out.size())
        return out;
    // kept is a view into out, so the trimmed text is copied into its own string before out is
    // destroyed.
    return std::string(kept);
}

} // namespace scribola_doc::math_latex
