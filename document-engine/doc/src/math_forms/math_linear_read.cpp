// Reading the linear format of equations into the equation tree.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "math/math_build.hpp"
#include "math/math_chars.hpp"
#include "scribola_doc/math_linear.hpp"
#include "scribola_doc/math_symbols.hpp"

namespace scribola_doc::math_linear {

namespace {

using math::MRun;
using math::detail::one;
using math::chars::Range;
namespace ch = math::chars;

// Input past this many characters is not parsed; parse() appends it as one plain run.
constexpr std::size_t MAX_CHARS = 20000;
// Bounds the recursion of the reader and of drop_blanks, so heavily nested input cannot exhaust
// the stack.
constexpr std::size_t MAX_DEPTH = 64;
// One budget for the whole reading, shared by nested calls and not given back on return. When it
// is spent, the text left over becomes a plain run.
constexpr std::size_t MAX_STEPS = 400000;

// Characters that end an operand, along with the arrows and relations. The space is among them,
// and so are all the characters of CLOSING, which is why an operand stops before a closer without
// a separate test. The full stop, `|`, `^` and `_` are absent.
constexpr Range OWN_OPS[] = {{0x20, 0x20},     {0x23, 0x23},     {0x26, 0x26},     {0x29, 0x2D},
                             {0x2F, 0x2F},     {0x3A, 0x3E},     {0x40, 0x40},     {0x5D, 0x5D},
                             {0x7D, 0x7D},     {0xA6, 0xA6},     {0xB1, 0xB1},     {0xB7, 0xB7},
                             {0xD7, 0xD7},     {0xF7, 0xF7},     {0x2044, 0x2044}, {0x2061, 0x2061},
                             {0x2212, 0x2219}, {0x2309, 0x2309}, {0x230B, 0x230B}, {0x2502, 0x2502},
                             {0x2524, 0x2524}, {0x2592, 0x2592}, {0x27E7, 0x27E7}, {0x27E9, 0x27E9},
                             {0x3009, 0x3009}, {0x3017, 0x3017}};

bool is_op(char32_t c) {
    return ch::in(OWN_OPS, c) || ch::in(ch::ARROWS_RELATIONS, c);
}

// Ends a sequence that was given stops, even when the closer does not match the opener.
constexpr std::u32string_view CLOSING = U")]}⌉⌋┤⟧⟩〉〗";
// Parallel to PARTNERS: the closer of OPENERS[i] is PARTNERS[i]. An addition to one string needs
// its partner at the same index in the other.
constexpr std::u32string_view OPENERS = U"([{⌈⌊⟦⟨〈〖";
constexpr std::u32string_view PARTNERS = U")]}⌉⌋⟧⟩〉〗";
constexpr std::u32string_view BAR_BRACKETS = U"()[]{}|‖⌈⌉⌊⌋⟦⟧⟨⟩";
constexpr std::u32string_view NARY = U"∏∐∑∫∬∭∮∯∰∱∲∳⋀⋁⋂⋃⨀⨁⨂⨄⨆⨌▐";
constexpr std::u32string_view GROUP_TOP = U"⎴⏜⏞";
constexpr std::u32string_view GROUP_BOTTOM = U"⎵⏝⏟";
constexpr std::u32string_view SIGNS = U"+-±−∓";
// Separators and closers that parse_operand must leave unread when it finds nothing else, because
// an enclosing reader acts on them.
constexpr std::u32string_view NO_OPERAND = U"#&)/@]}¦⁄∕⌉⌋│┤▒⟧⟩〉〗";

// Function words after which a directly following `_` sets a limit underneath instead of a
// subscript.
constexpr std::string_view LIM_WORDS[] = {"Pr",  "liminf", "limsup", "lim", "max",
                                          "min", "sup",    "inf",    "det", "gcd"};

MNode char_run(char32_t c) {
    std::string s;
    ch::append(s, c);
    return MNode::run(std::move(s));
}

// True for a non-empty run made up of operators, which is where a numerator or a script base may
// not reach. The flag decides about `#`: it ends a numerator, yet it can carry a script.
bool all_ops(const MNode& n, bool hash_counts) {
    auto* r = n.as<MNode::Run>();
    if (!r || r->run.text.empty())
        return false;
    for (char32_t c : ch::decode(r->run.text, r->run.text.size())) {
        if (!is_op(c))
            return false;
        if (!hash_counts && c == U'#')
            return false;
    }
    return true;
}

// The content of a grouping delimiter: parentheses, or none at all, around one
// element only group.
Nodes unwrap(MNode node) {
    // Turns the group of `(a+b)/c` into the bare numerator a+b. A group with separators, such as
    // `(a│b)`, or one left unclosed, such as `(a`, keeps its delimiter because the brackets still
    // carry meaning there.
    if (auto* d = node.as<MNode::Delim>()) {
        bool parens = d->beg == U'(' && d->end == U')';
        bool bare = !d->beg && !d->end;
        if ((parens || bare) && d->elems.size() == 1)
            return std::move(d->elems[0]);
    }
    return one(std::move(node));
}

bool any_too_deep(const Nodes& l) {
    for (const auto& n : l)
        if (math::too_deep(n))
            return true;
    return false;
}

// Splits content at runs that are exactly `@` (next row) and, for a matrix, `&` (next cell), so it
// must get the nodes before runs are merged. `a&b@c&d` gives two rows of two cells. Separators
// inside nested nodes are not looked at, rows may differ in length, and empty content gives one
// row with one empty cell. In an equation array `&` stays in the row as a run.
MNode build_array(Nodes content, bool matrix) {
    std::vector<std::vector<Nodes>> rows(1, std::vector<Nodes>(1));
    for (auto& n : content) {
        auto* r = n.as<MNode::Run>();
        if (r && r->run.text == "@")
            rows.emplace_back(1);
        else if (matrix && r && r->run.text == "&")
            rows.back().emplace_back();
        else
            rows.back().back().push_back(std::move(n));
    }
    if (matrix) {
        MNode::Matrix m;
        m.rows = std::move(rows);
        return m;
    }
    MNode::EqArr a;
    for (auto& row : rows) {
        Nodes joined;
        for (auto& cell : row)
            for (auto& n : cell)
                joined.push_back(std::move(n));
        a.rows.push_back(std::move(joined));
    }
    return a;
}

// Recursive descent over decoded characters. The methods share the cursor `pos`: each starts at it
// and leaves it behind what was consumed. Text that cannot be structured is kept as runs, so there
// is no error result.
struct LinearReader {
    std::u32string chars;
    std::size_t pos = 0, depth = 0, steps = 0, group_depth = 0;

    bool at_end() const { return pos >= chars.size(); }
    // Yields 0 past the end, which matches none of the syntax characters; has() tells whether a
    // character is really there.
    char32_t peek(std::size_t k = 0) const { return pos + k < chars.size() ? chars[pos + k] : 0; }
    bool has(std::size_t k = 0) const { return pos + k < chars.size(); }

    // Fallback once a limit is hit. It moves the cursor to the end, so the loops of the callers
    // further up finish as well.
    Nodes rest_as_run() {
        Nodes out;
        if (pos < chars.size())
            out.push_back(MNode::run(ch::encode(std::u32string_view(chars).substr(pos))));
        pos = chars.size();
        return out;
    }

    // One more level and step for a nested reader; false past the limits.
    bool enter() {
        // Nothing is changed on refusal, so a caller must return before it creates its Level,
        // whose destructor would lower a depth that was not raised.
        if (depth + 1 > MAX_DEPTH || steps >= MAX_STEPS)
            return false;
        ++depth;
        ++steps;
        return true;
    }
    bool step() { return ++steps <= MAX_STEPS; }

    struct Level {
        LinearReader& r;
        ~Level() { --r.depth; }
    };

    // With empty stops, as at the top level, nothing ends the sequence and a stray `)` is read as
    // an ordinary character. With any stops given, a foreign closer ends it too: in `(a]` the
    // group ends before `]`.
    bool stops_at(std::u32string_view stops, char32_t c) const {
        return !stops.empty() && (ch::in(stops, c) || ch::in(CLOSING, c));
    }

    // Reads nodes up to a stop, which it leaves unread for the caller. Postfix constructs
    // (fractions, scripts, accents, limits) take their left side back out of `out`, so the order
    // of nodes already pushed matters.
    Nodes parse_seq(std::u32string_view stops) {
        if (!enter())
            return rest_as_run();
        Level level{*this};
        Nodes out;
        while (!at_end()) {
            char32_t c = peek();
            if (stops_at(stops, c))
                break;
            if (!step()) {
                for (auto& n : rest_as_run())
                    out.push_back(std::move(n));
                break;
            }
            if (c == U' ') {
                out.push_back(char_run(c));
                ++pos;
            } else if (c == U'/' || c == U'¦' || c == U'⁄' || c == U'∕') {
                fraction(out, c, stops);
            } else if (c == U'^' || c == U'_') {
                script(out, c, stops);
            } else if (ch::combining(c)) {
                ++pos;
                if (out.empty()) {
                    out.push_back(MNode::Acc{c, {}});
                } else if (math::too_deep(out.back())) {
                    // An accent on a node that is already too deep would nest it further, so the
                    // mark stays beside it as text.
                    out.push_back(char_run(c));
                } else {
                    MNode e = std::move(out.back());
                    out.pop_back();
                    out.push_back(MNode::Acc{c, unwrap(std::move(e))});
                }
            } else if (c == 0x2061 || c == U'▒') {
                ++pos;
            } else if (c == U'┬' || c == U'┴') {
                ++pos;
                Nodes arg = parse_script_arg(stops);
                // The argument is already consumed here, so when the base cannot be wrapped, the
                // character and the argument are put back flat and no input is lost.
                if (!out.empty() && math::too_deep(out.back())) {
                    out.push_back(char_run(c));
                    for (auto& n : arg)
                        out.push_back(std::move(n));
                } else {
                    Nodes e;
                    if (!out.empty()) {
                        e = unwrap(std::move(out.back()));
                        out.pop_back();
                    }
                    out.push_back(MNode::Lim{c == U'┴', std::move(e), std::move(arg)});
                }
            } else {
                for (auto& n : parse_primary(stops))
                    out.push_back(std::move(n));
            }
        }
        return out;
    }

    void fraction(Nodes& out, char32_t c, std::u32string_view stops) {
        ++pos;
        // The numerator reaches back to the last operator run: in `a+bc/d` the nodes are a, +, b,
        // c, so k stops at 2 and the numerator is bc. A space is an operator too, so `a b/c`
        // divides just b. With `a/b/c` the first fraction becomes the numerator of the second.
        std::size_t k = out.size();
        while (k > 0 && !all_ops(out[k - 1], true))
            --k;
        for (std::size_t i = k; i < out.size(); ++i)
            if (math::too_deep(out[i])) {
                // The would-be numerator has not been moved yet and stays in place; the text after
                // the sign is then read as usual.
                out.push_back(char_run(c));
                return;
            }
        Nodes num(std::make_move_iterator(out.begin() + static_cast<std::ptrdiff_t>(k)),
                  std::make_move_iterator(out.end()));
        out.resize(k);
        if (num.size() == 1)
            num = unwrap(std::move(num[0]));
        MNode::Frac f;
        f.kind = c == U'/'   ? math::FracKind::Bar
                 : c == U'¦' ? math::FracKind::NoBar
                 : c == U'⁄' ? math::FracKind::Skewed
                             : math::FracKind::Linear;
        f.num = std::move(num);
        f.den = parse_operand(stops);
        out.push_back(std::move(f));
    }

    void script(Nodes& out, char32_t c, std::u32string_view stops) {
        // A script needs something other than an operator on its left. At the start of a sequence
        // or after an operator it is instead read as a prescript of the operand that follows.
        if (!out.empty() && !all_ops(out.back(), false)) {
            ++pos;
            Nodes arg = parse_script_arg(stops);
            if (math::too_deep(out.back())) {
                out.push_back(char_run(c));
                for (auto& n : arg)
                    out.push_back(std::move(n));
                return;
            }
            MNode base = std::move(out.back());
            out.pop_back();
            out.push_back(math::detail::make_script(std::move(base), c == U'^', std::move(arg)));
            return;
        }
        MNode::Script s;
        s.kind = math::ScriptKind::Pre;
        // Takes the scripts in either order. A second one of the same kind replaces the first.
        while (peek() == U'^' || peek() == U'_') {
            bool sup = peek() == U'^';
            ++pos;
            (sup ? s.sup : s.sub) = parse_script_arg(stops);
        }
        if (peek() == U'▒')
            ++pos;
        s.base = parse_operand(stops);
        out.push_back(std::move(s));
    }

    // Reads one construct or one literal character. Unless the input is at its end, it moves the
    // cursor forward, which the loops calling it depend on.
    Nodes parse_primary(std::u32string_view stops) {
        if (at_end())
            return {};
        char32_t c = peek();
        if (auto i = OPENERS.find(c); i != std::u32string_view::npos) {
            ++pos;
            return one(parse_bracket(c, PARTNERS.substr(i, 1)));
        }
        // A bar opens a group if the same bar occurs again later: `|x|` becomes a delimiter, while
        // the lone bar in `a|b` stays text. Inside the group the bar is a stop, so it closes
        // instead of opening another.
        if ((c == U'|' || c == U'‖') &&
            std::u32string_view(chars).substr(pos + 1).find(c) != std::u32string_view::npos) {
            ++pos;
            std::u32string closer(1, c);
            return one(parse_bracket(c, closer));
        }
        if (c == U'├') {
            ++pos;
            // A failed attempt leaves the cursor where it was, so the ordinary bracket reading can
            // start from the same place.
            if (auto d = parse_explicit_delim())
                return one(std::move(*d));
            return one(parse_bracket(std::nullopt, U")]}⟩⌉⌋|‖"));
        }
        if (c == U'√' || c == U'∛' || c == U'∜') {
            ++pos;
            MNode::Rad r;
            if (c == U'∛')
                r.deg.push_back(MNode::run("3"));
            if (c == U'∜')
                r.deg.push_back(MNode::run("4"));
            r.e = parse_operand(stops);
            // A top-level `&` splits degree from radicand: `√(3&x)` has degree 3 and radicand x.
            // An explicit degree replaces the preset 3 or 4 of the other roots, and an empty one
            // is hidden.
            for (std::size_t i = 0; i < r.e.size(); ++i) {
                auto* run = r.e[i].as<MNode::Run>();
                if (run && run->run.text == "&") {
                    r.deg.assign(
                        std::make_move_iterator(r.e.begin()),
                        std::make_move_iterator(r.e.begin() + static_cast<std::ptrdiff_t>(i)));
                    r.e.erase(r.e.begin(), r.e.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                    break;
                }
            }
            r.deg_hide = r.deg.empty();
            return one(std::move(r));
        }
        if (ch::in(NARY, c))
            return one(nary(c, stops));
        if (ch::in(GROUP_TOP, c) || ch::in(GROUP_BOTTOM, c)) {
            ++pos;
            // While this is above zero, apply_postfix leaves `┬` and `┴` alone. In `⏟(x+y)┬n` the
            // limit thus goes to the finished brace in parse_seq and not to x+y inside it.
            ++group_depth;
            Nodes e = parse_operand(stops);
            --group_depth;
            return one(MNode::GroupChr{c, ch::in(GROUP_TOP, c), std::move(e)});
        }
        if (c == U'▁' || c == U'¯') {
            ++pos;
            return one(MNode::Bar{c == U'¯', parse_operand(stops)});
        }
        if (c == U'□') {
            ++pos;
            return one(MNode::Boxed{parse_operand(stops)});
        }
        if (c == U'▭') {
            ++pos;
            MNode::BorderBox b;
            b.e = parse_operand(stops);
            return one(std::move(b));
        }
        if (c == U'⟡') {
            ++pos;
            MNode::Phant p;
            p.show = false;
            p.e = parse_operand(stops);
            return one(std::move(p));
        }
        // Without a parenthesis directly after it, the sign is plain text. The content must come
        // from parse_seq, which hands `@` and `&` over as runs of their own for build_array.
        if ((c == U'■' || c == U'█') && peek(1) == U'(') {
            pos += 2;
            Nodes content = parse_seq(U")");
            if (peek() == U')')
                ++pos;
            return one(build_array(std::move(content), c == U'■'));
        }
        if (ch::ascii_letter(c))
            return parse_word(stops);
        ++pos;
        return one(char_run(c));
    }

    MNode nary(char32_t c, std::u32string_view stops) {
        ++pos;
        MNode::Nary n;
        n.chr = c;
        bool had_sub = false, had_sup = false;
        while (peek() == U'^' || peek() == U'_') {
            bool sup = peek() == U'^';
            ++pos;
            (sup ? n.sup : n.sub) = parse_script_arg(stops);
            (sup ? had_sup : had_sub) = true;
        }
        if (peek() == U'▒')
            ++pos;
        // A space directly after the operator or its limits means an empty body: in `∑ x` the x
        // becomes a sibling.
        if (peek() != U' ')
            n.e = parse_operand(stops);
        // Hiding depends on whether a script was written, not on its content, so `_()` leaves a
        // visible empty slot.
        n.sub_hide = !had_sub;
        n.sup_hide = !had_sup;
        return n;
    }

    // Tests the full stretch of letters from the cursor. If it is not a function name, one letter
    // is taken and the next call tests the remainder, so with `sin` as a known name `xsin` gives x
    // and then sin.
    Nodes parse_word(std::u32string_view stops) {
        std::size_t end = pos;
        while (end < chars.size() && ch::ascii_letter(chars[end]))
            ++end;
        std::string word = ch::encode(std::u32string_view(chars).substr(pos, end - pos));
        if (!math_symbols::is_function(word)) {
            return one(char_run(chars[pos++]));
        }
        pos = end;
        MRun wr{word};
        wr.sty = math::MathSty::Plain;
        MNode node = MNode::run(std::move(wr));
        char32_t c = peek();
        bool lim_word =
            std::find(std::begin(LIM_WORDS), std::end(LIM_WORDS), word) != std::end(LIM_WORDS);
        if (c == U'_' && lim_word) {
            ++pos;
            node = MNode::Lim{false, one(std::move(node)), parse_script_arg(stops)};
        } else if (c == U'^' || c == U'_') {
            ++pos;
            node = math::detail::make_script(std::move(node), c == U'^', parse_script_arg(stops));
            // A second script of the other kind is merged by make_script, so `sin^2_a` has one
            // base with both scripts.
            if (peek() == U'^' || peek() == U'_') {
                bool sup = peek() == U'^';
                ++pos;
                node = math::detail::make_script(std::move(node), sup, parse_script_arg(stops));
            }
        } else if (c == U'┬' || c == U'┴') {
            ++pos;
            node = MNode::Lim{c == U'┴', one(std::move(node)), parse_script_arg(stops)};
        }
        if (has()) {
            char32_t n = peek();
            // An argument must follow directly: `sin2x` applies sin to 2x, but in `sin x` the
            // space is an operator and sin stays a plain run. Signs are let through so that
            // `sin-x` takes -x.
            if (!stops_in(stops, n) && !ch::in(CLOSING, n) &&
                (!is_op(n) || n == U'+' || n == U'-' || n == U'−')) {
                Nodes arg = parse_operand(stops);
                if (!arg.empty())
                    return one(MNode::Func{one(std::move(node)), std::move(arg)});
            }
        }
        return one(std::move(node));
    }

    // Unlike stops_at, this ignores CLOSING; callers cover the closers by is_op or by a test of
    // their own.
    static bool stops_in(std::u32string_view stops, char32_t c) { return ch::in(stops, c); }

    // The base of a postfix on the whole list: one node as it is, several in
    // an invisible group.
    static std::optional<MNode> whole_base(Nodes& list) {
        if (list.empty())
            return std::nullopt;
        if (list.size() == 1)
            return std::move(list[0]);
        MNode::Delim d;
        d.grow = true;
        d.elems.push_back(std::move(list));
        return MNode(std::move(d));
    }

    // Attaches scripts, accents and limits that follow an operand. With `whole` they apply to the
    // complete list, as after a bracket whose parentheses were dropped: `1/(a+b)^2` squares a+b,
    // while `1/ab^2` squares b. Each result goes back into the list and is the base of the next
    // postfix, which lets `x_1^2` end up as one node.
    void apply_postfix(Nodes& list, bool whole, std::u32string_view stops) {
        while (!at_end()) {
            char32_t c = peek();
            bool limit = (c == U'┬' || c == U'┴') && group_depth == 0;
            if (c != U'^' && c != U'_' && !ch::combining(c) && !limit)
                return;
            if (!step())
                return;
            ++pos;
            Nodes arg;
            if (!ch::combining(c))
                arg = parse_script_arg(stops);
            // Checked after the argument is read, so that both the sign and the argument can be
            // kept as flat siblings.
            bool deep = whole ? any_too_deep(list) : (!list.empty() && math::too_deep(list.back()));
            if (deep) {
                list.push_back(char_run(c));
                for (auto& n : arg)
                    list.push_back(std::move(n));
                continue;
            }
            std::optional<MNode> base;
            if (whole) {
                base = whole_base(list);
                // whole_base has moved the nodes out, so the emptied list must be cleared before
                // the result is pushed.
                list.clear();
            } else if (!list.empty()) {
                base = std::move(list.back());
                list.pop_back();
            }
            MNode made;
            if (c == U'^' || c == U'_') {
                made = math::detail::make_script(std::move(base), c == U'^', std::move(arg));
            } else if (limit) {
                Nodes e;
                if (base)
                    e.push_back(std::move(*base));
                made = MNode::Lim{c == U'┴', std::move(e), std::move(arg)};
            } else {
                made = MNode::Acc{c, base ? unwrap(std::move(*base)) : Nodes{}};
            }
            list.push_back(std::move(made));
        }
    }

    // A bracket group read as an operand: one element in brackets that only
    // group gives its content.
    Nodes grouped(char32_t opener, std::u32string_view closer, bool need_close) {
        MNode d = parse_bracket(opener, closer);
        auto* dl = d.as<MNode::Delim>();
        // An unclosed `(a` keeps its delimiter, since dropping it would lose the typed
        // parenthesis.
        bool closed = !need_close || dl->end == U')';
        if (closed && dl->elems.size() == 1)
            return std::move(dl->elems[0]);
        return one(std::move(d));
    }

    // Reads what a fraction, root or function applies to. A leading `(` or `〖` group is the
    // complete operand, without its brackets: `1/(2)x` has denominator 2 with x after the
    // fraction. Without a group it runs on to a stop or an operator, so `1/2x` has denominator 2x.
    Nodes parse_operand(std::u32string_view stops) {
        if (!enter())
            return rest_as_run();
        Level level{*this};
        Nodes out;
        if (peek() == U'(' && has()) {
            ++pos;
            out = grouped(U'(', U")", true);
            apply_postfix(out, true, stops);
            return out;
        }
        if (peek() == U'〖' && has()) {
            ++pos;
            out = grouped(U'〖', U"〗", false);
            apply_postfix(out, true, stops);
            return out;
        }
        // Admits one leading sign, as in `1/-x`, provided that something other than an operator
        // follows.
        if (has(1) && ch::in(SIGNS, peek()) && !is_op(peek(1))) {
            out.push_back(char_run(peek()));
            ++pos;
        }
        while (!at_end()) {
            char32_t c = peek();
            if (stops_in(stops, c) || is_op(c))
                break;
            if (!step())
                break;
            std::size_t before = pos;
            for (auto& n : parse_primary(stops))
                out.push_back(std::move(n));
            apply_postfix(out, false, stops);
            if (pos == before)
                break;
        }
        // An operator standing where an operand is due, such as `=` in `√=`, becomes the operand.
        // Spaces, stops, separators and closers stay unread and the operand is empty.
        if (out.empty() && has()) {
            char32_t c = peek();
            if (c != U' ' && !stops_in(stops, c) && !ch::in(NO_OPERAND, c)) {
                ++pos;
                out.push_back(char_run(c));
            }
        }
        return out;
    }

    // Binds tighter than parse_operand: one bracket group, one construct or one token. In `x^a+b`
    // just a is raised.
    Nodes parse_script_arg(std::u32string_view stops) {
        if (!enter())
            return rest_as_run();
        Level level{*this};
        if (at_end())
            return {};
        char32_t c = peek();
        // Openers that stay visible in a script. `(` and `〖` are left out because the branches
        // below drop them: `x^[a]` keeps its brackets, `x^(a)` gives a.
        constexpr std::u32string_view OPENS = U"[{⌈⌊⟦⟨〈¯⟡√∛∜⎴⏜⏞⎵⏝⏟▁█■□▭▐";
        if (ch::in(OPENS, c) || ch::in(NARY, c))
            return parse_primary(stops);
        if (c == U'(') {
            ++pos;
            return grouped(U'(', U")", true);
        }
        if (c == U'〖') {
            ++pos;
            return grouped(U'〖', U"〗", false);
        }
        if (ch::ascii_digit(c))
            return one(token(true));
        // Recurses for the part after the sign, so `x^-1` raises -1. A sign followed by an
        // operator or by nothing is itself the argument.
        if (ch::in(SIGNS, c) && has(1) && !is_op(peek(1))) {
            ++pos;
            Nodes out{char_run(c)};
            for (auto& n : parse_script_arg(stops))
                out.push_back(std::move(n));
            return out;
        }
        if (ch::ascii_letter(c) || ch::alphabetic(c)) {
            MNode t = token(false);
            auto* r = t.as<MNode::Run>();
            if (math_symbols::is_function(r->run.text))
                r->run.sty = math::MathSty::Plain;
            return one(std::move(t));
        }
        // The character is left for the caller, which gives an empty script: in `x^ y` the y is
        // not raised.
        if (c == U' ' || stops_in(stops, c) || ch::in(CLOSING, c))
            return {};
        ++pos;
        return one(char_run(c));
    }

    // A number («3.5», «2x») or a word token.
    MNode token(bool number) {
        std::size_t end = pos;
        while (end < chars.size() && (ch::word_char(chars[end]) || (number && chars[end] == U'.')))
            ++end;
        MNode r = MNode::run(ch::encode(std::u32string_view(chars).substr(pos, end - pos)));
        pos = end;
        return r;
    }

    // Expects the opener to be consumed already. `│` separates elements, `┤` closes without a
    // visible bracket, and a matching closer is recorded. Any other closer is left unread for the
    // enclosing reader, with the end unset.
    MNode parse_bracket(std::optional<char32_t> opener, std::u32string_view closers) {
        std::u32string stops(closers);
        stops += U"┤│";
        MNode::Delim d;
        d.grow = true;
        if (opener != U'〖')
            d.beg = opener;
        for (;;) {
            d.elems.push_back(parse_seq(stops));
            if (at_end())
                break;
            char32_t c = peek();
            if (c == U'│') {
                ++pos;
                if (!step())
                    break;
                continue;
            }
            if (c == U'┤') {
                ++pos;
                break;
            }
            if (ch::in(closers, c)) {
                ++pos;
                if (c != U'〗')
                    d.end = c;
            }
            break;
        }
        if (d.elems.size() >= 2)
            d.sep = U'|';
        return d;
    }

    std::optional<MNode> parse_explicit_delim() {
        // Finds the `┤` that belongs to this `├` by counting nested pairs. Without one it returns
        // before the cursor is touched.
        std::size_t k = pos, nest = 0;
        for (; k < chars.size(); ++k) {
            if (chars[k] == U'├')
                ++nest;
            if (chars[k] == U'┤') {
                if (nest == 0)
                    break;
                --nest;
            }
        }
        if (k >= chars.size())
            return std::nullopt;
        std::u32string content = chars.substr(pos, k - pos);
        pos = k + 1;
        MNode::Delim d;
        d.grow = true;
        // The first character is taken before the last one is examined, so a single bracket
        // between the marks counts as the opening one.
        if (!content.empty() && ch::in(BAR_BRACKETS, content.front())) {
            d.beg = content.front();
            content.erase(0, 1);
        }
        if (!content.empty() && ch::in(BAR_BRACKETS, content.back())) {
            char32_t last = content.back();
            constexpr std::u32string_view CLOSE = U")]}⌉⌋⟧⟩";
            constexpr std::u32string_view OPEN = U"([{⌈⌊⟦⟨";
            bool keep = false;
            if (auto i = CLOSE.find(last); i != std::u32string_view::npos) {
                auto count = [&](char32_t x) {
                    return std::count(content.begin(), content.end(), x);
                };
                keep = count(OPEN[i]) > count(last);
            }
            if (!keep) {
                d.end = last;
                content.pop_back();
            }
        }
        // The content is read as an input of its own, one level deeper.
        std::u32string outer = std::exchange(chars, std::move(content));
        // The cursor already stands behind `┤`, so the saved position is where reading resumes.
        // Text and cursor must be swapped and restored together; meanwhile at_end() and
        // rest_as_run() refer to the inner content and cannot run into the outer text.
        std::size_t outer_pos = std::exchange(pos, 0);
        ++depth;
        d.elems.emplace_back();
        for (;;) {
            for (auto& n : parse_seq(U"│"))
                d.elems.back().push_back(std::move(n));
            if (at_end())
                break;
            char32_t c = chars[pos++];
            if (c == U'│')
                d.elems.emplace_back();
            else
                d.elems.back().push_back(char_run(c));
        }
        --depth;
        chars = std::move(outer);
        pos = outer_pos;
        if (d.elems.size() >= 2)
            d.sep = U'|';
        return MNode(std::move(d));
    }
};

// True for an empty run, a single space, or nothing but placeholder squares. A run that mixes
// placeholders with other text is kept whole.
bool blank_run(const MRun& r) {
    if (r.text.empty() || r.text == " ")
        return true;
    std::string_view t = r.text;
    constexpr std::string_view PLACEHOLDER = "\xE2\xAC\x9A"; // U+2B1A
    while (t.starts_with(PLACEHOLDER))
        t.remove_prefix(PLACEHOLDER.size());
    return t.empty();
}

// Removes blank runs at every level down to MAX_DEPTH; deeper slots are left as they are. Other
// nodes stay even if their slots become empty.
Nodes drop_blanks(Nodes nodes, std::size_t depth) {
    Nodes out;
    out.reserve(nodes.size());
    for (auto& n : nodes) {
        if (auto* r = n.as<MNode::Run>()) {
            if (!blank_run(r->run))
                out.push_back(std::move(n));
        } else if (depth < MAX_DEPTH) {
            out.push_back(map_args(std::move(n),
                                   [&](Nodes l) { return drop_blanks(std::move(l), depth + 1); }));
        } else {
            out.push_back(std::move(n));
        }
    }
    return out;
}

} // namespace

} // namespace scribola_doc::math_linear

namespace scribola_doc::math::detail {

// Adds the missing half to a base that has just the other script, so `x_1^2` and `x^2_1` both give
// one SubSup node. A repeated kind nests: in `x^2^3` the first script becomes the base of the
// second. Without a base the base slot stays empty.
MNode make_script(std::optional<MNode> base, bool sup, Nodes arg) {
    if (base) {
        if (auto* s = base->as<MNode::Script>()) {
            if (s->kind == math::ScriptKind::Sub && sup) {
                s->kind = math::ScriptKind::SubSup;
                s->sup = std::move(arg);
                return std::move(*base);
            }
            if (s->kind == math::ScriptKind::Sup && !sup) {
                s->kind = math::ScriptKind::SubSup;
                s->sub = std::move(arg);
                return std::move(*base);
            }
        }
    }
    MNode::Script s;
    s.kind = sup ? math::ScriptKind::Sup : math::ScriptKind::Sub;
    if (base)
        s.base.push_back(std::move(*base));
    (sup ? s.sup : s.sub) = std::move(arg);
    return s;
}

} // namespace scribola_doc::math::detail

namespace scribola_doc::math_linear {

Nodes clean(Nodes nodes) {
    // Blanks must go before the merge: a typed space is a run of its own until then, and inside a
    // longer run blank_run would no longer recognise it.
    return math::merge_runs(drop_blanks(std::move(nodes), 0));
}

// Entry point: decodes, reads to the end, cleans the tree and handles `#`. Malformed input still
// gives nodes.
Nodes parse(std::string_view text) {
    LinearReader r;
    std::size_t read_bytes = 0;
    // read_bytes tells how much of the text the limited decoding covered, so the remainder can
    // start at that byte.
    r.chars = ch::decode(text, MAX_CHARS, &read_bytes);
    Nodes out;
    while (!r.at_end()) {
        for (auto& n : r.parse_seq({}))
            out.push_back(std::move(n));
        if (!r.at_end())
            out.push_back(char_run(r.chars[r.pos++]));
    }
    // Past the length limit the text is kept as it was typed, not dropped.
    if (read_bytes < text.size()) {
        std::u32string rest = ch::decode(text.substr(read_bytes), text.size());
        out.push_back(MNode::run(ch::encode(rest)));
    }
    out = clean(std::move(out));
    // A `#` in a top-level run puts the complete result into an equation array with one row. One
    // inside a nested node does not count. The list is moved while it is being iterated, so the
    // return must follow at once.
    for (const auto& n : out) {
        auto* run = n.as<MNode::Run>();
        if (run && run->run.text.find('#') != std::string::npos) {
            MNode::EqArr a;
            a.rows.push_back(std::move(out));
            return Nodes{MNode(std::move(a))};
        }
    }
    return out;
}

} // namespace scribola_doc::math_linear
