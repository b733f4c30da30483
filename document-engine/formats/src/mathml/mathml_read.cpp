// The MathML reader: presentation MathML mapped element by element onto the
// equation model, preferring a linear-format or LaTeX annotation where the
// element carries one. Depth, element count and table size are capped.
#include <algorithm>
#include <unicode/uchar.h>

#include "core_base/text.hpp"
#include "scribola_doc/linear_format.hpp"
#include "scribola_doc/math.hpp"
#include "scribola_doc/math_latex.hpp"
#include "scribola_formats/mathml.hpp"
#include "scribola_formats/xml.hpp"

namespace scribola_formats::mathml {

namespace {

namespace m = scribola_doc::math;
namespace tx = core_base::text;
using m::MNode;
using m::Nodes;

// Bounds the recursion of append_text. Text in elements nested further down than this is left out
// of the result, and the text above it is kept.
constexpr std::size_t TEXT_DEPTH = 64;
// Used in two places: tree_event never holds more than this many elements open, and Conv::element
// gives nothing for a deeper one. Both walks recurse or stack by nesting, so raising the value
// costs stack in the conversion too.
constexpr std::size_t ELEMENT_DEPTH = 64;
// Counts start, end and text events together, so a leaf such as an mi with text uses three of
// them.
constexpr std::size_t FORMULA_EVENTS = 80000;
// Shared by one whole conversion: read makes a single Conv per formula, and each element converted
// takes one unit.
constexpr std::size_t READ_BUDGET = 20000;
// Rows and cells past these counts are dropped, while the ones already read stay in the table.
constexpr std::size_t MAX_ROWS = 256, MAX_CELLS = 256;

// Cuts a namespace prefix at the last colon, so "m:mi" and "mi" both compare as "mi". The result
// is a view into the argument and must not outlive it.
std::string_view local(std::string_view n) {
    auto c = n.rfind(':');
    return c == std::string_view::npos ? n : n.substr(c + 1);
}

// Text and elements sit in one child list in document order, so "a", an element holding "b", then
// "c" comes out as "abc".
void append_text(const El &el, std::string &out, std::size_t depth) {
    for (const auto &c : el.children) {
        if (c.is_text)
            out += c.text;
        else if (depth < TEXT_DEPTH)
            append_text(c.el, out, depth + 1);
    }
}

std::string trimmed_text(const El &el) { return std::string(tx::trim_white_space(el.text())); }

// Drops the text between elements, which makes positions reliable: child 1 of an msup is its
// exponent even when white space surrounds the tags. The pointers lead into el.children and hold
// only while el stays alive and unchanged.
std::vector<const El *> elements(const El &el) {
    std::vector<const El *> out;
    for (const auto &c : el.children)
        if (!c.is_text)
            out.push_back(&c.el);
    return out;
}

// An absent attribute gives nullopt and a blank one gives an empty string. The pick lambda in
// fenced depends on that difference.
std::optional<std::string> trimmed_attr(const El &el, std::string_view name) {
    auto v = attr(el.attrs, name);
    if (!v)
        return std::nullopt;
    return std::string(tx::trim_white_space(*v));
}

// Characters that turn a scripted base into an n-ary operator in scripts and under_over. For
// instance U+2211, the summation sign, lies in the first range.
bool is_nary_char(char32_t c) {
    return (c >= 0x220F && c <= 0x2211) || (c >= 0x222B && c <= 0x2233) || c == 0x2A00 ||
           c == 0x2A01 || c == 0x2A02 || c == 0x2A04 || c == 0x2A06 || c == 0x2A0C ||
           (c >= 0x22C0 && c <= 0x22C3);
}
// A subset of is_nary_char that decides which limit placement counts as the default: beside the
// sign for these, under and over for the rest. lim_loc is set only when the markup departs from
// that default.
bool is_integral(char32_t c) { return (c >= 0x222B && c <= 0x2233) || c == 0x2A0C; }

// The one character of a single run, trimmed.
std::optional<char32_t> single_char(const Nodes &nodes) {
    // Two nodes, or one node that is not a run, never count as a character, so a base such as "x+"
    // in two runs fails here.
    if (nodes.size() != 1)
        return std::nullopt;
    auto *r = nodes[0].as<MNode::Run>();
    if (!r)
        return std::nullopt;
    std::string_view t = tx::trim_white_space(r->run.text);
    // The count is in code points and not bytes, so a multi-byte sign such as U+2211 still passes
    // as one.
    if (t.empty() || tx::utf8_count(t) != 1)
        return std::nullopt;
    return tx::utf8_decode(t, 0).c;
}

bool mml_letter(char32_t c) {
    // Setting bit 0x20 folds ASCII capitals onto small letters: 'A' is 0x41 and becomes 0x61. '@'
    // becomes 0x60 and '[' becomes 0x7B, which both fall just outside a to z. Nothing from 0x80 to
    // 0xA9 counts as a letter.
    return (c < 0x80 && ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')) ||
           (c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC));
}

// True for one run of two or more characters that are all letters. The text is not trimmed, so a
// space inside or around the word makes it false. under_over asks this to tell an arrow over a
// name from an arrow over an expression.
bool is_word(const Nodes &nodes) {
    if (nodes.size() != 1)
        return false;
    auto *r = nodes[0].as<MNode::Run>();
    if (!r || tx::utf8_count(r->run.text) < 2)
        return false;
    for (std::size_t i = 0; i < r->run.text.size();) {
        auto d = tx::utf8_decode(r->run.text, i);
        if (!mml_letter(d.c))
            return false;
        // Steps by the decoded length, since the index counts bytes and a letter may take several.
        i += d.length;
    }
    return true;
}

// Turns a spacing accent into the combining character an Acc node stores; combining characters
// listed at the end pass unchanged. Anything else gives nullopt, and the caller then keeps the
// script as an ordinary limit. The writer's spacing_accent goes the other way: 0x2C6 is read as
// 0x302 and written back as 0x5E.
std::optional<char32_t> combining_accent(char32_t c) {
    switch (c) {
    case 0x5E: case 0x2C6: return 0x302;
    case 0x60: return 0x300;
    case 0x7E: case 0x2DC: return 0x303;
    case 0xA8: return 0x308;
    case 0xAF: return 0x304;
    case 0xB4: return 0x301;
    case 0x2C7: return 0x30C;
    case 0x2D8: return 0x306;
    case 0x2D9: return 0x307;
    case 0x2DA: return 0x30A;
    case 0x203E: return 0x305;
    case 0x2190: return 0x20D6;
    case 0x2192: return 0x20D7;
    case 0x2194: return 0x20E1;
    case 0x21BC: return 0x20D0;
    case 0x21C0: return 0x20D1;
    case 0x302: case 0x303: case 0x307: case 0x308: case 0x20D7: return c;
    default: return std::nullopt;
    }
}

// Strips a trailing unit and compares what is left with "0". "0pt" loses "t" and then "p" and
// matches, "0 pt" matches after the last trim, and "1px" leaves "1" and does not. A word such as
// "thin" is stripped to nothing, which is not "0" either.
bool is_zero_thickness(std::string_view v) {
    v = tx::trim_white_space(v);
    if (tx::ascii_iequal(v, "none"))
        return true;
    std::string s(v);
    while (!s.empty()) {
        // Finds the start of the last whole character, so the resize never cuts a multi-byte
        // letter in half.
        std::size_t b = tx::utf8_back(s, s.size());
        char32_t c = tx::utf8_decode(s, b).c;
        if (c == '%' || mml_letter(c))
            s.resize(b);
        else
            break;
    }
    return tx::trim_white_space(s) == "0";
}

// Looks at the children of el and up to four levels below them. Called on a table, that covers the
// rows, the cells and three levels of cell content, which keeps the search short on deep markup.
bool has_align_mark(const El &el, std::size_t depth) {
    for (const El *c : elements(el)) {
        auto n = local(c->name);
        if (n == "malignmark" || n == "maligngroup")
            return true;
        if (depth < 4 && has_align_mark(*c, depth + 1))
            return true;
    }
    return false;
}

MNode plain_run(std::string text, bool nor, std::optional<m::MathSty> sty) {
    m::MRun r;
    r.text = std::move(text);
    r.nor = nor;
    r.sty = sty;
    return MNode(MNode::Run{std::move(r)});
}

// Converts elements to nodes by mutual recursion. Every method that meets a child goes back
// through element, the one place where depth and budget are both checked. An empty Nodes means the
// element contributes nothing and is not an error, so a damaged part does not stop the rest of the
// formula.
struct Conv {
    std::size_t budget = READ_BUDGET;

    bool take() {
        // Tested before the decrement because budget is unsigned and would wrap round from zero to
        // a huge value.
        if (budget == 0)
            return false;
        --budget;
        return true;
    }

    // An absent child gives empty Nodes, so an msup with only a base still becomes a script with
    // an empty exponent.
    Nodes nth(const El &el, std::size_t which, std::size_t depth) {
        auto kids = elements(el);
        return which < kids.size() ? element(*kids[which], depth) : Nodes{};
    }

    // Converts the children of el in order, joining two kinds of neighbours that the markup keeps
    // as siblings: a function name with its argument, and an n-ary operator with its operand.
    Nodes children(const El &el, std::size_t depth) {
        static constexpr std::string_view functions[] = {
            "arccos", "arccot", "arccsc", "arcsec", "arcsin", "arctan", "arg",    "cos",
            "cosh",   "cot",    "coth",   "csc",    "csch",   "deg",    "det",    "dim",
            "exp",    "gcd",    "hom",    "inf",    "ker",    "lg",     "lim",    "liminf",
            "limsup", "ln",     "log",    "max",    "min",    "mod",    "Pr",     "sec",
            "sech",   "sin",    "sinh",   "sup",    "tan",    "tanh"};
        Nodes out;
        auto kids = elements(el);
        for (std::size_t i = 0; i < kids.size();) {
            // A known name takes the next sibling as its argument, so mi "sin" followed by mi "x"
            // becomes one Func. When an mo follows, as in "sin" then "+", the name stays a plain
            // run.
            if (local(kids[i]->name) == "mi" && i + 1 < kids.size() && local(kids[i + 1]->name) != "mo") {
                std::string name = trimmed_text(*kids[i]);
                // The comparison is case-sensitive. take() comes last so that budget is spent only
                // on a name that matched; the name's own mi never reaches element, which would
                // otherwise have charged for it.
                if (std::find(std::begin(functions), std::end(functions), name) != std::end(functions) &&
                    take()) {
                    MNode::Func f;
                    f.name.push_back(plain_run(name, false, m::MathSty::Plain));
                    f.e = element(*kids[i + 1], depth + 1);
                    out.emplace_back(std::move(f));
                    // Steps over both the name and the argument; stepping by one would convert the
                    // argument a second time.
                    i += 2;
                    continue;
                }
            }
            Nodes got = element(*kids[i], depth);
            // An operator arrives here without an operand, because scripts and under_over see only
            // the limits. The next sibling fills it: a sum, then x, then y gives a sum over x with
            // y after it. As the last child, the operator keeps an empty operand.
            if (got.size() == 1 && got[0].is<MNode::Nary>() && got[0].as<MNode::Nary>()->e.empty() &&
                i + 1 < kids.size()) {
                // Calls element directly and not children, so a function name in this position is
                // not paired with the sibling after it.
                got[0].as<MNode::Nary>()->e = element(*kids[i + 1], depth);
                i += 2;
            } else {
                ++i;
            }
            for (auto &n : got)
                out.push_back(std::move(n));
        }
        return out;
    }

    Nodes scripts(const El &el, std::string_view name, std::size_t depth) {
        // The base is child 0 and the scripts follow it, subscript before superscript where there
        // are both.
        Nodes base = nth(el, 0, depth + 1);
        Nodes sub, sup;
        if (name == "msup")
            sup = nth(el, 1, depth + 1);
        else if (name == "msub")
            sub = nth(el, 1, depth + 1);
        else {
            sub = nth(el, 1, depth + 1);
            sup = nth(el, 2, depth + 1);
        }
        // An operator character as the base makes an n-ary node and not a script. A bare operator
        // without script elements does not come this way and remains a run.
        if (auto c = single_char(base); c && is_nary_char(*c)) {
            MNode::Nary n;
            n.chr = *c;
            // Both flags must be read before the moves below, which leave sub and sup empty.
            n.sub_hide = sub.empty();
            n.sup_hide = sup.empty();
            n.sub = std::move(sub);
            n.sup = std::move(sup);
            // Scripts written beside a sum depart from its default of limits under and over, so
            // that is recorded. For an integral they are the default and lim_loc stays unset.
            if (!is_integral(*c))
                n.lim_loc = m::LimLoc::SubSup;
            return {MNode(std::move(n))};
        }
        MNode::Script s;
        // The kind follows the element name even when a script came out empty.
        s.kind = name == "msup" ? m::ScriptKind::Sup : name == "msub" ? m::ScriptKind::Sub : m::ScriptKind::SubSup;
        s.base = std::move(base);
        s.sub = std::move(sub);
        s.sup = std::move(sup);
        return {MNode(std::move(s))};
    }

    Nodes under_over(const El &el, std::string_view name, std::size_t depth) {
        Nodes base = nth(el, 0, depth + 1);
        Nodes under, over;
        if (name == "mover")
            over = nth(el, 1, depth + 1);
        else if (name == "munder")
            under = nth(el, 1, depth + 1);
        else {
            under = nth(el, 1, depth + 1);
            over = nth(el, 2, depth + 1);
        }
        // The same test as in scripts, with the default the other way round: limits under and over
        // are recorded for an integral and left unset for a sum.
        if (auto c = single_char(base); c && is_nary_char(*c)) {
            MNode::Nary n;
            n.chr = *c;
            n.sub_hide = under.empty();
            n.sup_hide = over.empty();
            n.sub = std::move(under);
            n.sup = std::move(over);
            if (is_integral(*c))
                n.lim_loc = m::LimLoc::UndOvr;
            return {MNode(std::move(n))};
        }
        // No single node has both an upper and a lower limit here, so two are nested: the inner
        // one puts the under script below the base, and the outer one puts the over script above
        // the result. This return also keeps munderover away from the accent and bar tests below.
        if (name == "munderover") {
            MNode::Lim inner;
            inner.upper = false;
            inner.e = std::move(base);
            inner.lim = std::move(under);
            MNode::Lim outer;
            outer.upper = true;
            outer.lim = std::move(over);
            outer.e.emplace_back(std::move(inner));
            return {MNode(std::move(outer))};
        }
        bool top = name == "mover";
        // A reference to whichever script this element has; the last step moves the nodes out
        // through it.
        Nodes &script = top ? over : under;
        if (auto c = single_char(script)) {
            bool accent_test = false;
            // A low line under the base is a bar. Over the base it goes on to the accent test,
            // finds no combining form and ends as an upper limit.
            if (*c == '_') {
                if (!top) {
                    MNode::Bar b;
                    b.top = false;
                    b.e = std::move(base);
                    return {MNode(std::move(b))};
                }
                accent_test = true;
            } else if (*c == 0xAF || *c == 0x203E) {
                MNode::Bar b;
                b.top = top;
                b.e = std::move(base);
                return {MNode(std::move(b))};
            } else if (*c == 0x2190 || *c == 0x2192 || *c == 0x2194 || *c == 0x21D0 || *c == 0x21D2 ||
                       *c == 0x21D4 || (*c >= 0x23B4 && *c <= 0x23B5) || (*c >= 0x23DC && *c <= 0x23DF)) {
                // Over a base that is not a word, an arrow or brace becomes a group character.
                // With U+2192 over the single run "AB" the accent test runs instead and gives an
                // Acc with 0x20D7. A brace over "AB" has no combining form and becomes a limit.
                if (!is_word(base)) {
                    MNode::GroupChr g;
                    g.chr = *c;
                    g.top = top;
                    g.e = std::move(base);
                    return {MNode(std::move(g))};
                }
                accent_test = true;
            } else {
                accent_test = true;
            }
            // Accents apply only above the base, so a tilde in a munder goes on to the limit
            // below.
            if (accent_test && top)
                if (auto a = combining_accent(*c)) {
                    MNode::Acc acc;
                    acc.chr = *a;
                    acc.e = std::move(base);
                    return {MNode(std::move(acc))};
                }
        }
        // What is left is a true limit, such as "lim" with "x→0" beneath it.
        MNode::Lim l;
        l.upper = top;
        l.e = std::move(base);
        l.lim = std::move(script);
        return {MNode(std::move(l))};
    }

    // Reads one sub and sup pair after the base and one pair after mprescripts. With base, b, c,
    // mprescripts, d, e, the marker is child 3, the scripts b and c are children 1 and 2, and the
    // prescripts d and e are 4 and 5. Further pairs are not read.
    Nodes multiscripts(const El &el, std::size_t depth) {
        auto kids = elements(el);
        auto conv = [&](std::size_t k) {
            // An index past the end and an explicit none element both mean an empty slot, so
            // callers need no range check.
            if (k >= kids.size() || local(kids[k]->name) == "none")
                return Nodes{};
            return element(*kids[k], depth + 1);
        };
        Nodes base = conv(0);
        std::optional<std::size_t> pre;
        for (std::size_t k = 0; k < kids.size(); ++k)
            if (local(kids[k]->name) == "mprescripts") {
                pre = k;
                break;
            }
        // Callers pass at least one non-empty script; that is why the last case can take Sup
        // without testing for it.
        auto script = [](Nodes b, Nodes sub, Nodes sup) {
            MNode::Script s;
            s.kind = !sub.empty() && !sup.empty() ? m::ScriptKind::SubSup
                     : !sub.empty()               ? m::ScriptKind::Sub
                                                  : m::ScriptKind::Sup;
            s.base = std::move(b);
            s.sub = std::move(sub);
            s.sup = std::move(sup);
            return MNode(std::move(s));
        };
        if (pre) {
            MNode::Script p;
            p.kind = m::ScriptKind::Pre;
            p.base = std::move(base);
            p.sub = conv(*pre + 1);
            p.sup = conv(*pre + 2);
            // With the marker at child 1, children 1 and 2 are the marker and the first prescript,
            // and reading them as scripts would give that prescript twice. With the marker at
            // child 2, conv(2) reaches the marker itself and element returns nothing for it.
            if (*pre < 2)
                return {MNode(std::move(p))};
            Nodes sub = conv(1), sup = conv(2);
            if (sub.empty() && sup.empty())
                return {MNode(std::move(p))};
            // The prescripted node becomes the base of an outer script, since one Script node has
            // room for a single pair.
            Nodes b;
            b.emplace_back(std::move(p));
            return {script(std::move(b), std::move(sub), std::move(sup))};
        }
        Nodes sub = conv(1), sup = conv(2);
        // All slots empty: the base stands alone, without a Script around it.
        if (sub.empty() && sup.empty())
            return base;
        return {script(std::move(base), std::move(sub), std::move(sup))};
    }

    Nodes fenced(const El &el, std::size_t depth) {
        MNode::Delim d;
        d.grow = true;
        // Three outcomes: an absent attribute takes the default, a blank one means no character at
        // all, and otherwise the first character is used. So open="" removes the left fence, and
        // separators=";," puts ';' between all elements.
        auto pick = [&](std::string_view name, char32_t dflt) -> std::optional<char32_t> {
            auto v = trimmed_attr(el, name);
            if (!v)
                return dflt;
            if (v->empty())
                return std::nullopt;
            return tx::utf8_decode(*v, 0).c;
        };
        d.beg = pick("open", '(');
        d.end = pick("close", ')');
        d.sep = pick("separators", ',');
        for (const El *c : elements(el))
            d.elems.push_back(element(*c, depth + 1));
        return {MNode(std::move(d))};
    }

    Nodes enclose(const El &el, std::size_t depth) {
        // The fallback matches none of the keywords tested below, so without a notation attribute
        // the content comes back with nothing drawn round it.
        std::string notation(attr(el.attrs, "notation").value_or("longdiv"));
        // Keywords stand apart by any white space, a no-break space included.
        std::vector<std::string> tokens;
        for (std::string_view w : tx::white_space_words(notation))
            tokens.push_back(tx::ascii_lower(w));
        auto has = [&](std::string_view t) { return std::find(tokens.begin(), tokens.end(), t) != tokens.end(); };
        // A radical wins over every other keyword in the list.
        if (has("radical")) {
            MNode::Rad r;
            r.deg_hide = true;
            r.e = children(el, depth + 1);
            return {MNode(std::move(r))};
        }
        bool all = has("box") || has("roundedbox") || has("circle");
        // The order top, bottom, left, right is the one BorderBox::hide uses, and the writer
        // indexes it the same way. "actuarial" stands for the top and right sides.
        std::array<bool, 4> shown{all || has("top") || has("actuarial"), all || has("bottom"),
                                  all || has("left"), all || has("right") || has("actuarial")};
        // The order horizontal, vertical, up, down must match the writer's strikes table. "cross"
        // sets both diagonals.
        std::array<bool, 4> strike{has("horizontalstrike"), has("verticalstrike"),
                                   has("updiagonalstrike") || has("cross"),
                                   has("downdiagonalstrike") || has("cross")};
        bool any_side = shown[0] || shown[1] || shown[2] || shown[3];
        bool any_strike = strike[0] || strike[1] || strike[2] || strike[3];
        // With no keyword that draws something, the children are kept and the enclosure is
        // dropped.
        if (!any_side && !any_strike)
            return children(el, depth + 1);
        MNode::BorderBox b;
        // The node stores hidden sides, so the flags are inverted. For "left" alone, hide becomes
        // true, true, false, true.
        for (int k = 0; k < 4; ++k)
            b.hide[k] = !shown[k];
        b.strike = strike;
        b.e = children(el, depth + 1);
        return {MNode(std::move(b))};
    }

    // Gathers the rows first, then chooses between an equation array and a matrix, because the
    // choice needs the widest row.
    Nodes table(const El &el, std::size_t depth) {
        std::vector<std::vector<Nodes>> rows;
        bool labeled = false;
        const El *first_row = nullptr;
        for (const El *r : elements(el)) {
            auto n = local(r->name);
            if (n != "mtr" && n != "mlabeledtr")
                continue;
            if (rows.size() >= MAX_ROWS)
                break;
            labeled = labeled || n == "mlabeledtr";
            // Kept for the column alignments, which may have to come from this row's cells.
            if (!first_row)
                first_row = r;
            auto &row = rows.emplace_back();
            for (const El *c : elements(*r)) {
                if (local(c->name) != "mtd")
                    continue;
                if (row.size() >= MAX_CELLS)
                    break;
                row.push_back(children(*c, depth + 1));
            }
        }
        // No row element at all: the table gives nothing, and any other content in it is dropped.
        if (rows.empty())
            return {};
        // An equation array keeps one cell per row, so a table with a row of
        // more cells stays a matrix even when it is marked or labelled as
        // equations: the other cells would be lost.
        bool single = std::all_of(rows.begin(), rows.end(), [](const auto &r) { return r.size() <= 1; });
        if ((trimmed_attr(el, "displaystyle") == "true" || labeled || has_align_mark(el, 0)) && single) {
            MNode::EqArr a;
            // A row without cells still adds an empty row, so the number of rows is kept.
            for (auto &r : rows)
                a.rows.push_back(r.empty() ? Nodes{} : std::move(r[0]));
            return {MNode(std::move(a))};
        }
        MNode::Matrix mx;
        // Any value other than "left" or "right", an empty one included, counts as centred.
        auto jc = [](std::string_view t) {
            return t == "left" ? m::ColJc::Left : t == "right" ? m::ColJc::Right : m::ColJc::Center;
        };
        // The table's alignments stand apart by white space as the notation's
        // keywords do; a cell's own attribute is compared whole.
        std::vector<m::ColJc> cols;
        if (auto ca = attr(el.attrs, "columnalign"))
            for (std::string_view w : tx::white_space_words(*ca))
                cols.push_back(jc(w));
        // The table's own columnalign gives every column its alignment;
        // only without it do the first row's cells say theirs. Cells that are
        // all centred say no more than the default does, so they leave the
        // matrix without a list of its own.
        if (cols.empty() && first_row) {
            for (const El *c : elements(*first_row))
                if (local(c->name) == "mtd")
                    cols.push_back(jc(attr(c->attrs, "columnalign").value_or("")));
            // The list may be shorter than the widest row; the writer treats columns past its end
            // as centred.
            if (std::all_of(cols.begin(), cols.end(), [](m::ColJc j) { return j == m::ColJc::Center; }))
                cols.clear();
        }
        mx.rows = std::move(rows);
        mx.col_jc = std::move(cols);
        return {MNode(std::move(mx))};
    }

    // Only a width, height or depth of exactly "0" has an effect. Other sizes are ignored and the
    // content passes through unwrapped.
    Nodes padded(const El &el, std::size_t depth) {
        bool w = trimmed_attr(el, "width") == "0", h = trimmed_attr(el, "height") == "0",
             d = trimmed_attr(el, "depth") == "0";
        Nodes kids = children(el, depth + 1);
        if (!w && !h && !d)
            return kids;
        // An mpadded around a single phantom becomes one node: the flags go onto the existing
        // Phant, which keeps its own show value. The writer puts out exactly this pair for a
        // hidden phantom with zero sizes, so the two fold back together here.
        if (kids.size() == 1)
            if (auto *ph = kids[0].as<MNode::Phant>()) {
                ph->zero_wid = w;
                ph->zero_asc = h;
                ph->zero_desc = d;
                return kids;
            }
        MNode::Phant p;
        p.zero_wid = w;
        p.zero_asc = h;
        p.zero_desc = d;
        p.e = std::move(kids);
        return {MNode(std::move(p))};
    }

    // The gate for every conversion. An element that is too deep or out of budget vanishes with
    // its content, while its siblings are still tried. The depth test comes first, so an element
    // refused for depth costs no budget.
    Nodes element(const El &el, std::size_t depth) {
        if (depth > ELEMENT_DEPTH || !take())
            return {};
        std::string_view n = local(el.name);
        if (n == "mi" || n == "mn" || n == "mo" || n == "ms") {
            std::string t = trimmed_text(el);
            if (t.empty())
                return {};
            std::optional<m::MathSty> sty;
            // Marks a single upright letter, which is how the writer puts out plain letters.
            // Longer names are left without a style.
            if (n == "mi" && attr(el.attrs, "mathvariant") == "normal" && tx::utf8_count(t) == 1)
                sty = m::MathSty::Plain;
            return {plain_run(std::move(t), false, sty)};
        }
        if (n == "mtext") {
            std::string t = trimmed_text(el);
            if (t.empty())
                return {};
            // The true flag sets nor, which the writer turns back into mtext.
            return {plain_run(std::move(t), true, std::nullopt)};
        }
        if (n == "mfrac") {
            MNode::Frac f;
            f.num = nth(el, 0, depth + 1);
            f.den = nth(el, 1, depth + 1);
            auto bev = trimmed_attr(el, "bevelled");
            auto lt = attr(el.attrs, "linethickness");
            // bevelled is tested first, so a bevelled fraction with linethickness 0 is Skewed and
            // not NoBar.
            f.kind = bev && tx::ascii_iequal(*bev, "true") ? m::FracKind::Skewed
                     : lt && is_zero_thickness(*lt)       ? m::FracKind::NoBar
                                                          : m::FracKind::Bar;
            return {MNode(std::move(f))};
        }
        if (n == "msqrt") {
            MNode::Rad r;
            r.deg_hide = true;
            r.e = children(el, depth + 1);
            return {MNode(std::move(r))};
        }
        if (n == "mroot") {
            MNode::Rad r;
            r.deg_hide = false;
            // The radicand is the first child and the degree the second.
            r.e = nth(el, 0, depth + 1);
            r.deg = nth(el, 1, depth + 1);
            return {MNode(std::move(r))};
        }
        if (n == "msub" || n == "msup" || n == "msubsup")
            return scripts(el, n, depth);
        if (n == "munder" || n == "mover" || n == "munderover")
            return under_over(el, n, depth);
        if (n == "mmultiscripts")
            return multiscripts(el, depth);
        if (n == "mfenced")
            return fenced(el, depth);
        if (n == "menclose")
            return enclose(el, depth);
        if (n == "mtable")
            return table(el, depth);
        if (n == "mpadded")
            return padded(el, depth);
        if (n == "mphantom") {
            MNode::Phant p;
            p.show = false;
            p.e = children(el, depth + 1);
            return {MNode(std::move(p))};
        }
        if (n == "semantics") {
            auto kids = elements(el);
            // The first child is the presentation form. The annotations after it are alternatives
            // to it, and converting them too would repeat the formula.
            return kids.empty() ? Nodes{} : element(*kids[0], depth + 1);
        }
        // Listed so that they do not fall through to the last line: an annotation's children would
        // otherwise be converted as part of the formula.
        if (n == "none" || n == "mspace" || n == "annotation" || n == "annotation-xml" ||
            n == "malignmark" || n == "maligngroup" || n == "mprescripts")
            return {};
        // Any other element, mrow and unknown names among them, is transparent: its children take
        // its place.
        return children(el, depth + 1);
    }
};

// The text of the first annotation whose encoding passes the test, when
// that text is not blank.
template <class Test> std::optional<std::string> annotation_text(const El &semantics, Test test) {
    for (const El *c : elements(semantics)) {
        if (local(c->name) != "annotation" || c->attrs.empty())
            continue;
        auto enc = attr(c->attrs, "encoding");
        // The encoding is lowered before the test, so tests must compare with lower-case text.
        if (!enc || !test(tx::ascii_lower(*enc)))
            continue;
        std::string t = c->text();
        // A blank match ends the search; later annotations with a fitting encoding are not tried.
        if (tx::trim_white_space(t).empty())
            return std::nullopt;
        return t;
    }
    return std::nullopt;
}

} // namespace

std::string El::text() const {
    std::string out;
    append_text(*this, out, 0);
    return out;
}

// Names match exactly, case and prefix included, and the first of two equal names wins. The
// returned view points into attrs and is valid only as long as that list.
std::optional<std::string_view> attr(const std::vector<std::pair<std::string, std::string>> &attrs,
                                     std::string_view name) {
    for (const auto &[n, v] : attrs)
        if (n.size() == name.size() && n == name)
            return std::string_view(v);
    return std::nullopt;
}

// Turns a finished tree into linear text, from the best source it finds, and gives nullopt when no
// text is left. The root is expected to be the math element that tree_event collects.
std::optional<model::Equation> read(const El &root) {
    bool display = false;
    if (auto d = attr(root.attrs, "display"); d && tx::ascii_iequal(*d, "block"))
        display = true;
    else if (auto mo = attr(root.attrs, "mode"); mo && tx::ascii_iequal(*mo, "display"))
        display = true;
    std::string linear;
    const El *sem = nullptr;
    // Only a direct child of the root counts. A semantics element further down is handled by
    // Conv::element, which reads its first child.
    for (const El *c : elements(root))
        if (local(c->name) == "semantics") {
            sem = c;
            break;
        }
    Conv conv;
    if (sem) {
        // The linear annotation is taken as it stands and the markup is not converted at all, so a
        // formula from this writer returns as the text it was made from.
        if (auto a = annotation_text(*sem, [](const std::string &e) { return e == "application/x-unicodemath"; })) {
            linear = *a;
        } else {
            // Starts from the root and not from sem, so content beside the semantics element is
            // included.
            Nodes nodes = m::merge_runs(conv.children(root, 0));
            if (!nodes.empty()) {
                // Converted markup comes before a LaTeX annotation, which is parsed only when the
                // markup gave no nodes.
                m::write_linear(nodes, linear, 0);
            } else if (auto tex = annotation_text(*sem, [](const std::string &e) {
                           return e.find("tex") != std::string::npos;
                       })) {
                linear = m::to_linear(scribola_doc::math_latex::parse_latex(*tex));
            }
        }
    } else {
        m::write_linear(m::merge_runs(conv.children(root, 0)), linear, 0);
    }
    std::string clean;
    for (std::size_t i = 0; i < linear.size();) {
        auto d = tx::utf8_decode(linear, i);
        // Drops the control characters, tabs and line breaks among them, without putting a space
        // in their place: "a", a line break and "b" become "ab".
        if (!(d.c < 0x20 || (d.c >= 0x7F && d.c <= 0x9F)))
            clean.append(linear, i, d.length);
        i += d.length;
    }
    std::string_view t = tx::trim_white_space(clean);
    if (t.empty())
        return std::nullopt;
    return model::Equation{std::string(t), display};
}

// Builds the tree from a stream of events. The open elements form a stack with the root at the
// front, and a finished element joins its parent at its end tag. Once result is set all later
// events are ignored, so a tree takes in one formula.
void tree_event(FormulaTree &tree, xml::Event kind, std::string_view name, std::span<const xml::Attr> attrs,
                std::string_view text) {
    if (tree.result)
        return;
    // A formula past the event cap is cut: the root with the children it
    // has completed is the formula; those still open in it are left out.
    if (++tree.events > FORMULA_EVENTS) {
        if (!tree.open.empty())
            tree.result = std::move(tree.open.front());
        tree.open.clear();
        return;
    }
    switch (kind) {
    case xml::Event::Start: {
        // Outside a formula only math starts one; inside it an element of any name is taken.
        if (tree.open.empty() && local(name) != "math")
            return;
        // At the nesting limit a whole subtree is passed over by counting. The first refused
        // element sets skipped to 1 and its child to 2; their end tags bring it back to 0, and the
        // next end tag closes the right open element.
        if (tree.skipped > 0 || tree.open.size() >= ELEMENT_DEPTH) {
            ++tree.skipped;
            return;
        }
        El el;
        el.name = std::string(name);
        // Names and values are copied into strings, so the tree owns its data and does not lean on
        // the views passed in.
        for (const auto &a : attrs)
            el.attrs.emplace_back(std::string(a.name), std::string(a.value));
        tree.open.push_back(std::move(el));
        return;
    }
    case xml::Event::End: {
        if (tree.skipped > 0) {
            --tree.skipped;
            return;
        }
        if (tree.open.empty())
            return;
        // Moved out before the pop, which destroys the stack's entry.
        El done = std::move(tree.open.back());
        tree.open.pop_back();
        if (tree.open.empty()) {
            // The element just closed was the root, so the formula is complete.
            tree.result = std::move(done);
        } else {
            Item item;
            item.el = std::move(done);
            tree.open.back().children.push_back(std::move(item));
        }
        return;
    }
    case xml::Event::Text:
        // Text outside the formula or within a passed-over subtree is dropped. Each text event
        // makes its own item; El::text joins them again.
        if (tree.skipped == 0 && !tree.open.empty()) {
            Item item;
            item.is_text = true;
            item.text = std::string(text);
            tree.open.back().children.push_back(std::move(item));
        }
        return;
    default:
        return;
    }
}

} // namespace scribola_formats::mathml
