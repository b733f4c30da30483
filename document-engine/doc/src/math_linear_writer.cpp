// replaced at merge: a stand-in for the linear-form writer (see its header).
#include "scribola_doc/math_linear_writer.hpp"

#include "math_chars.hpp"
#include "scribola_doc/math_symbols.hpp"

namespace scribola_doc::math {

namespace {

namespace ch = chars;

// The dot counts as part of a token so that a number such as 12.5 holds together as one argument.
bool tokenish(char32_t c) {
    return ch::word_char(c) || c == U'.';
}

// Writes the list to a scratch string first, since whether it needs brackets depends on its nodes.
// An empty list or one of several nodes is bracketed, so an empty argument still shows its place
// as ().
void write_arg(const Nodes& l, std::string& out, std::size_t depth) {
    std::string text;
    write_linear(l, text, depth);
    bool bare = false;
    if (l.size() == 1) {
        // A delimiter node writes its own opening and closing marks, so a second pair would be
        // redundant.
        if (l[0].is<MNode::Delim>())
            bare = true;
        if (auto* r = l[0].as<MNode::Run>()) {
            // The byte length is at least the number of characters, so it serves as a limit that
            // takes in the whole run.
            auto cs = ch::decode(r->run.text, r->run.text.size());
            if (cs.empty())
                bare = true;
            else if (cs.size() == 1)
                bare = !ch::in(U"+-−=/^_ ", cs[0]);
            else
                bare = std::all_of(cs.begin(), cs.end(), tokenish);
        }
    }
    if (bare) {
        out += text;
    } else {
        out += '(';
        out += text;
        out += ')';
    }
}

// Stricter than write_arg for a single run of two or more characters; everything else falls
// through to it. A run starting with a dot, such as .5, is bare in write_arg but bracketed here,
// being neither number nor word.
void write_script_arg(const Nodes& l, std::string& out, std::size_t depth) {
    if (l.size() == 1) {
        if (auto* r = l[0].as<MNode::Run>()) {
            auto cs = ch::decode(r->run.text, r->run.text.size());
            if (cs.size() > 1) {
                bool number = ch::ascii_digit(cs[0]) && std::all_of(cs.begin(), cs.end(), tokenish);
                bool word = (ch::ascii_letter(cs[0]) || ch::alphabetic(cs[0])) &&
                            std::all_of(cs.begin(), cs.end(), ch::word_char);
                // Upright text is bracketed even when it is a number or a word, unless is_function
                // knows it as a function name.
                bool plain_non_function =
                    r->run.sty == MathSty::Plain && !math_symbols::is_function(r->run.text);
                if ((!number && !word) || plain_non_function) {
                    out += '(';
                    out += r->run.text;
                    out += ')';
                    // Leaving here keeps write_arg from writing the same run a second time.
                    return;
                }
            }
        }
    }
    write_arg(l, out, depth);
}

// The two strings run in parallel: the closing mark must stand at the same index as the opening
// one, so [ with ) is no pair.
bool pair_of(char32_t b, char32_t e) {
    constexpr std::u32string_view OPEN = U"([{⌈⌊⟦⟨〈〖";
    constexpr std::u32string_view CLOSE = U")]}⌉⌋⟧⟩〉〗";
    auto i = OPEN.find(b);
    return i != std::u32string_view::npos && CLOSE[i] == e;
}

// The node whose first character decides whether a space must follow a script.
const MNode* leading(const MNode* n) {
    // Goes down through the part each node writes first. A pre-script is not entered, because its
    // text starts with an underscore and not with its base. An empty first part gives null.
    for (int guard = 0; n && guard < 64; ++guard) {
        const Nodes* first = nullptr;
        if (auto* f = n->as<MNode::Frac>())
            first = &f->num;
        else if (auto* fn = n->as<MNode::Func>())
            first = &fn->name;
        else if (auto* l = n->as<MNode::Lim>())
            first = &l->e;
        else if (auto* s = n->as<MNode::Script>(); s && s->kind != ScriptKind::Pre)
            first = &s->base;
        if (!first)
            return n;
        n = first->empty() ? nullptr : &first->front();
    }
    return n;
}

bool starts_token(std::string_view s) {
    if (s.empty())
        return false;
    auto d = ch::decode(s, 1);
    return tokenish(d[0]);
}

bool ends_token(const std::string& s) {
    if (s.empty())
        return false;
    std::size_t i = s.size() - 1;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte, so the last character
    // is decoded whole.
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        --i;
    auto d = ch::decode(std::string_view(s).substr(i), 1);
    return !d.empty() && tokenish(d[0]);
}

void write_node(const MNode& n, std::string& out, std::size_t d) {
    if (auto* r = n.as<MNode::Run>()) {
        out += r->run.text;
    } else if (auto* f = n.as<MNode::Frac>()) {
        write_arg(f->num, out, d);
        out += f->kind == FracKind::Bar      ? "/"
               : f->kind == FracKind::Skewed ? "\u2044"
               : f->kind == FracKind::Linear ? "\u2215"
                                             : "\u00A6";
        write_arg(f->den, out, d);
    } else if (auto* s = n.as<MNode::Script>()) {
        // Pre-scripts come before their base, and U+2592 marks where the scripts end and the base
        // begins.
        if (s->kind == ScriptKind::Pre) {
            out += '_';
            write_script_arg(s->sub, out, d);
            out += '^';
            write_script_arg(s->sup, out, d);
            out += "\u2592";
            write_arg(s->base, out, d);
            return;
        }
        write_arg(s->base, out, d);
        // Testing for the opposite kind lets a node with both scripts pass both tests, subscript
        // first: x_1^2.
        if (s->kind != ScriptKind::Sup) {
            out += '_';
            write_script_arg(s->sub, out, d);
        }
        if (s->kind != ScriptKind::Sub) {
            out += '^';
            write_script_arg(s->sup, out, d);
        }
    } else if (auto* rad = n.as<MNode::Rad>()) {
        if (rad->deg_hide || rad->deg.empty()) {
            out += "\u221A";
            write_arg(rad->e, out, d);
        } else {
            // The degree and the radicand share one pair of brackets, split by &, so both go
            // through write_linear without brackets of their own.
            out += "\u221A(";
            write_linear(rad->deg, out, d);
            out += '&';
            write_linear(rad->e, out, d);
            out += ')';
        }
    } else if (auto* na = n.as<MNode::Nary>()) {
        ch::append(out, na->chr);
        // A limit that is hidden or empty leaves out its mark too. A sum from i=1 to n over x
        // gives ∑_(i=1)^n▒x.
        if (!na->sub_hide && !na->sub.empty()) {
            out += '_';
            write_script_arg(na->sub, out, d);
        }
        if (!na->sup_hide && !na->sup.empty()) {
            out += '^';
            write_script_arg(na->sup, out, d);
        }
        out += "\u2592";
        write_arg(na->e, out, d);
    } else if (auto* dl = n.as<MNode::Delim>()) {
        // Three forms: a matching pair is written as it is; with neither mark, 〖 and 〗 keep the
        // group together; a one-sided or mismatched pair goes between ├ and ┤, so a lone { opens
        // as ├{ and closes as ┤.
        bool paired = dl->beg && dl->end && pair_of(*dl->beg, *dl->end);
        bool bare = !dl->beg && !dl->end;
        if (paired)
            ch::append(out, *dl->beg);
        else if (bare)
            out += "\u3016";
        else {
            out += "\u251C";
            if (dl->beg)
                ch::append(out, *dl->beg);
        }
        for (std::size_t i = 0; i < dl->elems.size(); ++i) {
            if (i)
                out += "\u2502";
            write_linear(dl->elems[i], out, d);
        }
        if (paired)
            ch::append(out, *dl->end);
        else if (bare)
            out += "\u3017";
        else {
            if (dl->end)
                ch::append(out, *dl->end);
            out += "\u2524";
        }
    } else if (auto* fn = n.as<MNode::Func>()) {
        write_linear(fn->name, out, d);
        out += "\u2061";
        write_arg(fn->e, out, d);
    } else if (auto* l = n.as<MNode::Lim>()) {
        write_arg(l->e, out, d);
        out += l->upper ? "\u2534" : "\u252C";
        write_script_arg(l->lim, out, d);
    } else if (auto* a = n.as<MNode::Acc>()) {
        write_arg(a->e, out, d);
        ch::append(out, a->chr);
    } else if (auto* b = n.as<MNode::Bar>()) {
        out += b->top ? "\u00AF" : "\u2581";
        write_arg(b->e, out, d);
    } else if (auto* bb = n.as<MNode::BorderBox>()) {
        out += "\u25AD";
        write_arg(bb->e, out, d);
    } else if (auto* bx = n.as<MNode::Boxed>()) {
        out += "\u25A1";
        write_arg(bx->e, out, d);
    } else if (auto* g = n.as<MNode::GroupChr>()) {
        ch::append(out, g->chr);
        write_arg(g->e, out, d);
    } else if (auto* ea = n.as<MNode::EqArr>()) {
        // A lone row carrying a number mark is written as plain content, without the array
        // wrapper.
        if (ea->rows.size() == 1 && has_number_mark(ea->rows[0])) {
            write_linear(ea->rows[0], out, d);
            return;
        }
        out += "\u2588(";
        for (std::size_t i = 0; i < ea->rows.size(); ++i) {
            if (i)
                out += '@';
            write_linear(ea->rows[i], out, d);
        }
        out += ')';
    } else if (auto* m = n.as<MNode::Matrix>()) {
        out += "\u25A0(";
        for (std::size_t i = 0; i < m->rows.size(); ++i) {
            if (i)
                out += '@';
            // Separators depend on position alone, so an empty cell keeps its column: ■(a&@&d).
            for (std::size_t j = 0; j < m->rows[i].size(); ++j) {
                if (j)
                    out += '&';
                write_linear(m->rows[i][j], out, d);
            }
        }
        out += ')';
    } else if (auto* p = n.as<MNode::Phant>()) {
        out += "\u27E1";
        write_arg(p->e, out, d);
    }
}

} // namespace

// Recurses through write_node, which gets depth + 1 and hands it to the nested lists. Lists nested
// more than 64 deep add nothing, which bounds the recursion.
void write_linear(const Nodes& nodes, std::string& out, std::size_t depth) {
    if (depth > 64)
        return;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const MNode& n = nodes[i];
        write_node(n, out, depth + 1);
        auto* s = n.as<MNode::Script>();
        bool spaced = (s && s->kind != ScriptKind::Pre) || n.is<MNode::Lim>();
        // Checked after the node is written, as it reads the end of the output. Without the space,
        // x_1 followed by y would run together as x_1y; after a closing bracket none is needed.
        if (spaced && i + 1 < nodes.size() && ends_token(out)) {
            const MNode* next = leading(&nodes[i + 1]);
            auto* r = next ? next->as<MNode::Run>() : nullptr;
            if (r && starts_token(r->run.text))
                out += ' ';
        }
    }
}

std::string to_linear(const Nodes& nodes) {
    std::string out;
    write_linear(nodes, out, 0);
    return out;
}

} // namespace scribola_doc::math
