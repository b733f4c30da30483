// The linear-format writer: each node as its operator text, operands wrapped
// when the reader would take them apart.
#include "scribola_doc/linear_format.hpp"

#include <unicode/uchar.h>

#include "core_base/text.hpp"
#include "scribola_doc/math_symbols.hpp"

namespace scribola_doc::math {

namespace {

// Each structure passes its slots a depth one higher, and write_linear writes nothing beyond this
// limit, so content nested deeper is absent from the text.
constexpr std::size_t MAX_DEPTH = 64;

// ASCII is decided without a lookup. Beyond it, any character with a numeric type counts, so "²"
// is part of a token as well as a decimal digit.
bool alnum(char32_t c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return u_isUAlphabetic(static_cast<UChar32>(c)) ||
           u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool letter(char32_t c) {
    return (c < 0x80) ? ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) : u_isUAlphabetic(static_cast<UChar32>(c));
}

std::vector<char32_t> linear_code_points(std::string_view s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        auto d = core_base::text::utf8_decode(s, i);
        out.push_back(d.c);
        i += d.length;
    }
    return out;
}

// Letters, digits and "." only.
bool word_text(std::string_view s) {
    for (char32_t c : linear_code_points(s))
        if (!(c == '.' || alnum(c)))
            return false;
    return true;
}

void put(std::string& out, char32_t c) { core_base::text::utf8_append(out, c); }

bool ends_in_token(const std::string& out) {
    if (out.empty())
        return false;
    std::size_t at = core_base::text::utf8_back(out, out.size());
    char32_t c = core_base::text::utf8_decode(out, at).c;
    return c == '.' || alnum(c);
}

// The first node a reader would take as the start of `node`'s text.
const MNode* leading(const MNode* node) {
    // Follows the slot that is written first, so a fraction whose numerator begins with a script
    // on "x" leads to the run "x". It stops at an empty slot and at nodes that begin with their
    // own sign, such as a prescript with its "_".
    for (;;) {
        const Nodes* first = nullptr;
        if (const auto* f = node->as<MNode::Frac>())
            first = &f->num;
        else if (const auto* fn = node->as<MNode::Func>())
            first = &fn->name;
        else if (const auto* l = node->as<MNode::Lim>())
            first = &l->e;
        else if (const auto* s = node->as<MNode::Script>(); s && s->kind != ScriptKind::Pre)
            first = &s->base;
        else
            return node;
        if (first->empty())
            return node;
        node = &first->front();
    }
}

bool starts_token(const MNode& node) {
    const auto* r = node.as<MNode::Run>();
    if (!r || r->run.text.empty())
        return false;
    std::size_t i = 0;
    char32_t c = core_base::text::utf8_decode(r->run.text, i).c;
    return c == '.' || alnum(c);
}

bool closing_pair(char32_t beg, char32_t end) {
    static constexpr std::pair<char32_t, char32_t> pairs[] = {
        {U'(', U')'}, {U'[', U']'}, {U'{', U'}'}, {U'\u2308', U'\u2309'}, {U'\u230A', U'\u230B'},
        {U'\u27E6', U'\u27E7'}, {U'\u27E8', U'\u27E9'}, {U'\u3008', U'\u3009'}, {U'\u3016', U'\u3017'}};
    // Both characters must come from the same row: "(" with "]" is no pair, nor is "|" with "|",
    // and write_node then marks the ends with other signs.
    for (auto [b, e] : pairs)
        if (b == beg && e == end)
            return true;
    return false;
}

void write_node(const MNode& node, std::string& out, std::size_t d) {
    std::size_t in = d + 1;
    if (const auto* r = node.as<MNode::Run>()) {
        out += r->run.text;
    } else if (const auto* f = node.as<MNode::Frac>()) {
        write_arg(f->num, out, in);
        // The operator alone tells the kinds of fraction apart. A numerator "a+b" over 2 is
        // written "(a+b)/2", as write_arg adds the parentheses.
        out += f->kind == FracKind::Bar      ? "/"
               : f->kind == FracKind::Skewed ? "\u2044"
               : f->kind == FracKind::Linear ? "\u2215"
                                             : "\u00A6";
        write_arg(f->den, out, in);
    } else if (const auto* s = node.as<MNode::Script>()) {
        switch (s->kind) {
        case ScriptKind::Sup:
            write_arg(s->base, out, in);
            out += "^";
            write_script_arg(s->sup, out, in);
            break;
        case ScriptKind::Sub:
            write_arg(s->base, out, in);
            out += "_";
            write_script_arg(s->sub, out, in);
            break;
        case ScriptKind::SubSup:
            write_arg(s->base, out, in);
            out += "_";
            write_script_arg(s->sub, out, in);
            out += "^";
            write_script_arg(s->sup, out, in);
            break;
        case ScriptKind::Pre:
            out += "_";
            write_script_arg(s->sub, out, in);
            out += "^";
            write_script_arg(s->sup, out, in);
            // The scripts come before the base here, so this sign marks where the last script ends
            // and the base begins.
            out += "\u2592";
            write_arg(s->base, out, in);
            break;
        }
    } else if (const auto* rad = node.as<MNode::Rad>()) {
        // A visible degree needs the two-part form, as in "√(3&x)". The parentheses and "&"
        // already bound both parts, so they are written without wrapping of their own.
        if (rad->deg_hide || rad->deg.empty()) {
            out += "\u221A";
            write_arg(rad->e, out, in);
        } else {
            out += "\u221A(";
            write_linear(rad->deg, out, in);
            out += "&";
            write_linear(rad->e, out, in);
            out += ")";
        }
    } else if (const auto* n = node.as<MNode::Nary>()) {
        put(out, n->chr);
        // A limit is written only when it is both shown and filled. A sum with "i=1" below, "n"
        // above and operand "x" becomes "∑_(i=1)^n▒x".
        if (!n->sub_hide && !n->sub.empty()) {
            out += "_";
            write_script_arg(n->sub, out, in);
        }
        if (!n->sup_hide && !n->sup.empty()) {
            out += "^";
            write_script_arg(n->sup, out, in);
        }
        out += "\u2592";
        write_arg(n->e, out, in);
    } else if (const auto* dl = node.as<MNode::Delim>()) {
        // A matching pair stands for itself. With no delimiters the ends need invisible brackets,
        // and any other combination is framed: a lone opening brace around "x" gives "├{x┤".
        bool paired = dl->beg && dl->end && closing_pair(*dl->beg, *dl->end);
        bool bare = !dl->beg && !dl->end;
        if (paired)
            put(out, *dl->beg);
        else if (bare)
            out += "\u3016";
        else {
            out += "\u251C";
            if (dl->beg)
                put(out, *dl->beg);
        }
        for (std::size_t i = 0; i < dl->elems.size(); ++i) {
            if (i)
                out += "\u2502";
            write_linear(dl->elems[i], out, in);
        }
        if (paired)
            put(out, *dl->end);
        else if (bare)
            out += "\u3017";
        else {
            if (dl->end)
                put(out, *dl->end);
            out += "\u2524";
        }
    } else if (const auto* fn = node.as<MNode::Func>()) {
        write_linear(fn->name, out, in);
        // The invisible application sign separates name and argument. The name is not wrapped, so
        // a script or limit on it stays directly readable.
        out += "\u2061";
        write_arg(fn->e, out, in);
    } else if (const auto* l = node.as<MNode::Lim>()) {
        write_arg(l->e, out, in);
        out += l->upper ? "\u2534" : "\u252C";
        write_script_arg(l->lim, out, in);
    } else if (const auto* a = node.as<MNode::Acc>()) {
        write_arg(a->e, out, in);
        // The accent follows its operand, unlike the signs of the bar, box and group branches,
        // which come before theirs.
        put(out, a->chr);
    } else if (const auto* b = node.as<MNode::Bar>()) {
        out += b->top ? "\u00AF" : "\u2581";
        write_arg(b->e, out, in);
    } else if (const auto* bb = node.as<MNode::BorderBox>()) {
        out += "\u25AD";
        write_arg(bb->e, out, in);
    } else if (const auto* bx = node.as<MNode::Boxed>()) {
        out += "\u25A1";
        write_arg(bx->e, out, in);
    } else if (const auto* g = node.as<MNode::GroupChr>()) {
        put(out, g->chr);
        write_arg(g->e, out, in);
    } else if (const auto* eq = node.as<MNode::EqArr>()) {
        // A single row with a number mark is written as an ordinary line; other arrays need the
        // enclosing form, with "@" between rows.
        if (eq->rows.size() == 1 && has_number_mark(eq->rows[0])) {
            write_linear(eq->rows[0], out, in);
        } else {
            out += "\u2588(";
            for (std::size_t i = 0; i < eq->rows.size(); ++i) {
                if (i)
                    out += "@";
                write_linear(eq->rows[i], out, in);
            }
            out += ")";
        }
    } else if (const auto* m = node.as<MNode::Matrix>()) {
        out += "\u25A0(";
        for (std::size_t i = 0; i < m->rows.size(); ++i) {
            if (i)
                out += "@";
            // Cells are divided by "&" and rows by "@", so a two by two matrix reads "■(a&b@c&d)".
            for (std::size_t j = 0; j < m->rows[i].size(); ++j) {
                if (j)
                    out += "&";
                write_linear(m->rows[i][j], out, in);
            }
        }
        out += ")";
    } else if (const auto* p = node.as<MNode::Phant>()) {
        out += "\u27E1";
        write_arg(p->e, out, in);
    }
}

} // namespace

void write_linear(const Nodes& nodes, std::string& out, std::size_t depth) {
    if (depth > MAX_DEPTH)
        return;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const MNode& node = nodes[i];
        write_node(node, out, depth);
        const auto* s = node.as<MNode::Script>();
        bool spaced = (s && s->kind != ScriptKind::Pre) || node.is<MNode::Lim>();
        // Without the space, "x^2" followed by "y" would be written "x^2y" and the exponent would
        // take in the "y". It is not needed when the text ends in a bracket or the next node
        // starts with an operator.
        if (spaced && i + 1 < nodes.size() && ends_in_token(out) && starts_token(*leading(&nodes[i + 1])))
            out += " ";
    }
}

// The operand is written to a string of its own first and then wrapped unless it is surely one
// piece: "ab" stays bare, "a+b" and a lone "+" get parentheses. An empty list gives "()", which
// keeps the slot visible.
void write_arg(const Nodes& nodes, std::string& out, std::size_t depth) {
    std::string text;
    write_linear(nodes, text, depth);
    bool bare = false;
    if (nodes.size() == 1) {
        if (nodes[0].is<MNode::Delim>()) {
            bare = true;
        } else if (const auto* r = nodes[0].as<MNode::Run>()) {
            auto cs = linear_code_points(r->run.text);
            if (cs.empty())
                bare = true;
            else if (cs.size() == 1)
                bare = !(cs[0] == '+' || cs[0] == '-' || cs[0] == U'\u2212' || cs[0] == '=' || cs[0] == '/' ||
                         cs[0] == '^' || cs[0] == '_' || cs[0] == ' ');
            else
                bare = word_text(r->run.text);
        }
    }
    if (bare) {
        out += text;
    } else {
        out += "(";
        out += text;
        out += ")";
    }
}

// Handles a single run of several characters more strictly than write_arg does; everything else is
// passed on to it.
void write_script_arg(const Nodes& nodes, std::string& out, std::size_t depth) {
    if (nodes.size() == 1)
        if (const auto* r = nodes[0].as<MNode::Run>()) {
            auto cs = linear_code_points(r->run.text);
            if (cs.size() > 1) {
                // "12", "1.5" and "2x" count as numbers, and "x1" as a word. "a.b" is neither,
                // because a word may not hold a point, so it is wrapped.
                bool number = cs[0] >= '0' && cs[0] <= '9' && word_text(r->run.text);
                bool word = letter(cs[0]) && std::all_of(cs.begin(), cs.end(), alnum);
                bool function = math_symbols::is_function(r->run.text);
                // Plain style would be lost in bare text unless the name is a known function, so
                // "max" stays bare while an upright "eff" is written "(eff)".
                if ((!number && !word) || (r->run.sty == MathSty::Plain && !function)) {
                    out += "(";
                    out += r->run.text;
                    out += ")";
                    return;
                }
            }
        }
    write_arg(nodes, out, depth);
}

std::string to_linear(const Nodes& nodes) {
    std::string out;
    write_linear(nodes, out, 0);
    return out;
}

} // namespace scribola_doc::math
