// Reading LaTeX math into the equation tree.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core_base/number.hpp"
#include "core_base/text.hpp"
#include "math/math_build.hpp"
#include "math/math_chars.hpp"
#include "scribola_doc/math_latex.hpp"
#include "scribola_doc/math_linear.hpp"
#include "scribola_doc/math_symbols.hpp"

namespace scribola_doc::math_latex {

namespace {

using math::MNode;
using math::MRun;
using math::Nodes;
using math::detail::one;
namespace ch = math::chars;

// The limit counts characters, not bytes. What lies beyond it gets no tokens, but parse_latex
// appends it as plain text.
constexpr std::size_t MAX_CHARS = 20000;

enum class Tok : std::uint8_t { GroupOpen, GroupClose, Sup, Sub, Align, RowBreak, Char, Command };

// Names are views, so the input must outlive the tokens. The offset lets the parser return to the
// source text when it has to stop early.
struct LatexToken {
    Tok kind;
    char32_t c = 0;
    std::string_view name; // of a command: into the input, or a constant
    std::size_t at = 0;    // byte offset of the token in the input
};

// The braces after these commands switch the tokenizer to text mode, where spaces are kept.
constexpr std::string_view TEXT_COMMANDS[] = {"text",   "mbox",   "textrm",
                                              "textbf", "textit", "textnormal"};

bool is_text_command(std::string_view n) {
    return std::find(std::begin(TEXT_COMMANDS), std::end(TEXT_COMMANDS), n) !=
           std::end(TEXT_COMMANDS);
}

bool all_letters(std::string_view n) {
    return !n.empty() && std::all_of(n.begin(), n.end(), [](char c) {
        return ch::ascii_letter(static_cast<unsigned char>(c));
    });
}

std::vector<LatexToken> tokenize(std::string_view text, std::size_t* read_bytes) {
    // The first MAX_CHARS characters are read; fewer bytes hold fewer.
    std::size_t end = text.size();
    if (end > MAX_CHARS) {
        std::size_t i = 0, n = 0;
        while (i < text.size() && n < MAX_CHARS) {
            i += core_base::text::utf8_decode(text, i).length;
            ++n;
        }
        end = i;
    }
    *read_bytes = end;
    struct Char {
        char32_t c;
        std::size_t len;
    };
    auto char_at = [&](std::size_t i) -> Char {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80)
            return {b, 1};
        const auto d = core_base::text::utf8_decode(text, i);
        return {d.c, d.length};
    };
    std::vector<LatexToken> out;
    // Each step uses at least one byte and adds at most one token, so this reservation never has
    // to grow.
    out.reserve(end);
    // `pending` means that a text command was just read and a "{" would start text mode. White
    // space does not clear it, so "\text {a b}" works too; any other token does.
    bool text_mode = false, pending = false;
    int braces = 0;
    auto push = [&](Tok k, std::size_t at, char32_t c = 0, std::string_view name = {}) {
        out.push_back(LatexToken{k, c, name, at});
    };
    for (std::size_t i = 0; i < end;) {
        const Char cur = char_at(i);
        const char32_t c = cur.c;
        if (c == U'\\') {
            const std::size_t n = i + 1;
            if (n >= end)
                break;
            std::size_t j = n;
            // A name is the longest row of ASCII letters, so "\alpha2" gives the command "alpha"
            // and the character "2".
            while (j < end && ch::ascii_letter(static_cast<unsigned char>(text[j])))
                ++j;
            if (j > n) {
                const std::string_view name = text.substr(n, j - n);
                // Inside text mode a nested text command changes nothing, because the brace count
                // already covers its group.
                const bool text_cmd = is_text_command(name) && !text_mode;
                push(Tok::Command, i, 0, name);
                pending = text_cmd;
                i = j;
                continue;
            }
            // A name that does not start with a letter is a single character. "\{" therefore
            // becomes a command and not a group opening, so escaped braces do not disturb the
            // nesting.
            const Char next = char_at(n);
            if (next.c == U'\\') {
                push(Tok::RowBreak, i);
            } else {
                // A name that is not well-formed UTF-8 reads as the replacement character.
                const auto d = core_base::text::utf8_decode(text, n);
                push(Tok::Command, i, 0, d.valid ? text.substr(n, next.len) : std::string_view("\uFFFD"));
            }
            pending = false;
            i = n + next.len;
            continue;
        }
        const std::size_t at = i;
        i += cur.len;
        if (c == U'\t' || c == U'\n' || c == U'\r' || c == U' ') {
            // In text mode a row of white space becomes one space; elsewhere it gives no token at
            // all.
            if (text_mode && !(out.size() && out.back().kind == Tok::Char && out.back().c == U' '))
                push(Tok::Char, at, U' ');
            continue;
        }
        switch (c) {
        case U'{':
            push(Tok::GroupOpen, at);
            if (text_mode)
                ++braces;
            else if (pending) {
                text_mode = true;
                braces = 0;
            }
            break;
        case U'}':
            push(Tok::GroupClose, at);
            if (text_mode) {
                // `braces` counts the groups opened inside the text, so the "}" that finds it at
                // zero is the one closing the command's own group. In "\text{a{b}c}" the first "}"
                // lowers it from 1 to 0 and the second ends text mode.
                if (braces == 0)
                    text_mode = false;
                else
                    --braces;
            }
            break;
        case U'^':
            push(Tok::Sup, at);
            break;
        case U'_':
            push(Tok::Sub, at);
            break;
        case U'&':
            push(Tok::Align, at);
            break;
        case U'~':
            push(Tok::Char, at, 0x00A0);
            break;
        default:
            push(Tok::Char, at, c);
            break;
        }
        pending = false;
    }
    return out;
}

MNode plain_run(std::string text, math::MathSty sty = math::MathSty::Plain) {
    MRun r{std::move(text)};
    r.sty = sty;
    return MNode::run(std::move(r));
}

// A new node is an empty run; the character goes straight into it.
MNode char_run(char32_t c) {
    MNode n;
    ch::append(n.as<MNode::Run>()->run.text, c);
    return n;
}

bool any_too_deep(const Nodes& l) {
    return std::any_of(l.begin(), l.end(), [](const MNode& n) { return math::too_deep(n); });
}

// These symbols become n-ary nodes in other_command, which then wait for limits and an operand.
bool nary_char(char32_t c) {
    return c == 0x220F || c == 0x2210 || c == 0x2211 || (c >= 0x222B && c <= 0x2233) ||
           (c >= 0x22C0 && c <= 0x22C3) || c == 0x2A00 || c == 0x2A01 || c == 0x2A02 ||
           c == 0x2A04 || c == 0x2A06 || c == 0x2A0C;
}

constexpr ch::Range OWN_STOPS[] = {{0x2212, 0x2214}, {0x2216, 0x2219}, {0xB1, 0xB1},
                                   {0xB7, 0xB7},     {0xD7, 0xD7},     {0xF7, 0xF7}};

// Ends the operand of an n-ary operator. read_seq uses the same test to start a new run at such a
// character, which matters because gather_operands looks only at the first character of a run.
bool operand_stop(char32_t c) {
    if (c < 0x80) {
        switch (c) {
        case '&': case '*': case '+': case ',': case '-': case ':': case ';': case '<': case '=': case '>':
            return true;
        default:
            return false;
        }
    }
    if (c < 0xB1)
        return false; // below every range
    return ch::in(OWN_STOPS, c) || ch::in(ch::ARROWS_RELATIONS, c);
}

// Makes several nodes into one, because a script needs a single node as its base.
MNode invisible(Nodes l) {
    MNode::Delim d;
    d.grow = true;
    d.elems.push_back(std::move(l));
    return d;
}

// An absent side stays open, as for "cases", which has a brace on the left only.
MNode wrap(std::optional<char32_t> beg, std::optional<char32_t> end, MNode inner) {
    MNode::Delim d;
    d.beg = beg;
    d.end = end;
    d.grow = true;
    d.elems.push_back(one(std::move(inner)));
    return d;
}

MNode attach_script(std::optional<MNode> base, bool sup, Nodes content) {
    // A script on an n-ary operator without an operand yet is its limit.
    if (base)
        if (auto* n = base->as<MNode::Nary>(); n && n->e.empty()) {
            // other_command creates the operator with both limits hidden, so filling one must also
            // show it.
            if (sup) {
                n->sup = std::move(content);
                n->sup_hide = false;
            } else {
                n->sub = std::move(content);
                n->sub_hide = false;
            }
            return std::move(*base);
        }
    return math::detail::make_script(std::move(base), sup, std::move(content));
}

// Sets just the property that is given, so "\mathbf{\mathbb{R}}" keeps both. An outer style is
// applied after the inner one and replaces it where both set the same property.
Nodes restyle(Nodes nodes, std::optional<math::MathSty> sty, std::optional<math::MathScr> scr,
              std::size_t depth = 0) {
    for (auto& n : nodes) {
        if (auto* r = n.as<MNode::Run>()) {
            if (sty)
                r->run.sty = sty;
            if (scr)
                r->run.scr = *scr;
        } else if (depth < 64) {
            n = math_linear::map_args(
                std::move(n), [&](Nodes l) { return restyle(std::move(l), sty, scr, depth + 1); });
        }
    }
    return nodes;
}

// Gives each waiting n-ary operator the nodes up to the next operand stop: from a sum, "ab", "+"
// and "c", the sum takes "ab", and "+" and "c" stay beside it.
Nodes gather_operands(Nodes nodes, std::size_t level) {
    // Most lists hold no operator waiting for its operand.
    if (level >= 32 || std::none_of(nodes.begin(), nodes.end(), [](const MNode& n) {
            const auto* nary = n.as<MNode::Nary>();
            return nary && nary->e.empty();
        }))
        return nodes;
    Nodes out;
    out.reserve(nodes.size());
    std::size_t i = 0;
    while (i < nodes.size()) {
        MNode node = std::move(nodes[i++]);
        auto* n = node.as<MNode::Nary>();
        if (!n || !n->e.empty() || level >= 32) {
            out.push_back(std::move(node));
            continue;
        }
        Nodes taken;
        while (i < nodes.size()) {
            auto* r = nodes[i].as<MNode::Run>();
            if (r && !r->run.text.empty() &&
                operand_stop(core_base::text::utf8_decode(r->run.text, 0).c))
                break;
            taken.push_back(std::move(nodes[i++]));
        }
        // The nodes taken may begin with another waiting operator. For two sums before "a", the
        // outer takes the inner sum and "a", and this call gives "a" to the inner one.
        taken = math::merge_runs(gather_operands(std::move(taken), level + 1));
        // An operand that is already too deep is not nested further; it follows the operator in
        // the same order, so nothing is lost.
        if (any_too_deep(taken)) {
            out.push_back(std::move(node));
            for (auto& t : taken)
                out.push_back(std::move(t));
        } else {
            n->e = std::move(taken);
            out.push_back(std::move(node));
        }
    }
    return out;
}

// Shared by pointer between a parser and the inner ones it starts for optional arguments, so that
// all of them record the same stop.
struct Cut {
    std::optional<std::size_t> at; // byte offset where reading was cut off
};

// Recursive descent: read_seq reads a list, atom one item and read_arg one argument, all moving
// `pos` forward. Running out of tokens ends every open level, so unclosed groups and environments
// still give a tree.
struct LatexParser {
    std::vector<LatexToken> toks;
    std::size_t pos = 0, depth = 0;
    std::size_t end_at = 0; // byte offset just past the tokens
    Cut* cut;

    bool at_end() const { return pos >= toks.size(); }
    const LatexToken* peek() const { return at_end() ? nullptr : &toks[pos]; }
    bool next_is(Tok k) const { return !at_end() && toks[pos].kind == k; }
    bool next_char(char32_t c) const { return next_is(Tok::Char) && toks[pos].c == c; }
    bool next_command(std::string_view n) const {
        return next_is(Tok::Command) && toks[pos].name == n;
    }

    // Nesting beyond the limits: the rest is not read as LaTeX but kept.
    void cut_here() {
        // The first cut is kept, since the source text is taken over from there on. Moving to the
        // end of the tokens makes all open levels finish without reading more.
        if (!cut->at)
            cut->at = at_end() ? end_at : toks[pos].at;
        pos = toks.size();
    }

    // About how many nodes the list that starts here holds: its tokens
    // outside groups and its groups, looking a short way ahead. Each node
    // moved on a list's growth is a large value, and most lists are short.
    std::size_t expected_nodes() const {
        // Serves only to reserve space, so an estimate will do. "\frac{a}{b}+c" counts 5: the
        // command, two groups, "+" and "c". The caps keep the cost low, as each nested list looks
        // ahead again.
        std::size_t n = 0;
        int level = 0;
        for (std::size_t i = pos, ahead = 0; i < toks.size() && n < 32 && ahead < 256; ++i, ++ahead) {
            const LatexToken& t = toks[i];
            if (t.kind == Tok::GroupOpen) {
                // The comparison uses the level before the increment, so just the outermost groups
                // add to the count.
                n += level++ == 0;
                continue;
            }
            if (t.kind == Tok::GroupClose) {
                if (level-- == 0)
                    break;
                continue;
            }
            if (level > 0)
                continue;
            if (t.kind == Tok::Align || t.kind == Tok::RowBreak ||
                (t.kind == Tok::Command && (t.name == "end" || t.name == "right" || t.name == "middle")))
                break;
            ++n;
        }
        return n;
    }

    // Stops before a closing brace, "&", a row break, "\end", "\right" or "\middle" without taking
    // it, because the caller must see which one ended the list.
    Nodes read_seq() {
        std::size_t d = depth;
        if (d >= 64) {
            cut_here();
            return {};
        }
        depth = d + 1;
        Nodes out;
        out.reserve(expected_nodes());
        constexpr std::size_t NO_RUN = SIZE_MAX;
        // Index of the run that may still take plain characters. Any other token closes it, and it
        // must also be the last node when it is used.
        std::size_t open_run = NO_RUN;
        while (!at_end()) {
            const LatexToken& t = toks[pos];
            if (t.kind == Tok::GroupClose || t.kind == Tok::Align || t.kind == Tok::RowBreak)
                break;
            if (t.kind != Tok::Char)
                open_run = NO_RUN;
            const std::string_view name = t.name;
            if (t.kind == Tok::Command && (name == "end" || name == "right" || name == "middle"))
                break;
            if (t.kind == Tok::Command && (name == "limits" || name == "nolimits")) {
                bool under = name == "limits";
                ++pos;
                // Applies to an n-ary operator directly before it and is dropped otherwise. The
                // operator stays the last node, so scripts that follow still become its limits.
                if (!out.empty())
                    if (auto* n = out.back().as<MNode::Nary>())
                        n->lim_loc = under ? math::LimLoc::UndOvr : math::LimLoc::SubSup;
                continue;
            }
            if (t.kind == Tok::Command && (name == "textstyle" || name == "displaystyle")) {
                ++pos;
                continue;
            }
            if (t.kind == Tok::Sup || t.kind == Tok::Sub) {
                bool sup = t.kind == Tok::Sup;
                ++pos;
                Nodes content = read_arg();
                if (out.empty()) {
                    out.push_back(attach_script(std::nullopt, sup, std::move(content)));
                } else if (math::too_deep(out.back())) {
                    // A base at the depth limit takes no script; the content is placed after it
                    // instead, so that it is kept.
                    for (auto& n : content)
                        out.push_back(std::move(n));
                } else {
                    // A script binds to the last node alone, so in "ab^2" the base is "b".
                    MNode base = std::move(out.back());
                    out.pop_back();
                    out.push_back(attach_script(std::move(base), sup, std::move(content)));
                }
                continue;
            }
            // A plain character, the most common atom, goes in without a list
            // of its own, and into the run of plain characters before it
            // where keeping it apart could not matter: it is no operator (an
            // operand ends before one) and another character follows, so it
            // cannot become a script's base, which is the last node alone.
            if (t.kind == Tok::Char) {
                ++pos;
                // For "abc^2", "a" opens a run and "b" joins it because "c" follows. "c" stands
                // before the "^", so it gets a run of its own and can become the base.
                if (open_run != NO_RUN && open_run + 1 == out.size() && !operand_stop(t.c) &&
                    next_is(Tok::Char)) {
                    ch::append(out.back().as<MNode::Run>()->run.text, t.c);
                } else {
                    ch::append(out.emplace_back().as<MNode::Run>()->run.text, t.c);
                    open_run = out.size() - 1;
                }
                continue;
            }
            for (auto& n : atom())
                out.push_back(std::move(n));
        }
        depth = d;
        // Operands are assigned after the whole list is read. attach_script treats a script as a
        // limit only while the operand is empty, so doing this earlier would misplace the limits.
        return gather_operands(std::move(out), d);
    }

    // Guards chains without braces, such as "\sqrt\sqrt\sqrt x", which recurse without passing
    // through read_seq. The limit lies one above that of read_seq, so the deepest sequence can
    // still read its items.
    Nodes atom() {
        if (depth > 64) {
            cut_here();
            return {};
        }
        ++depth;
        Nodes out = read_atom();
        --depth;
        return out;
    }

    Nodes read_atom() {
        if (at_end())
            return {};
        const LatexToken& t = toks[pos++];
        switch (t.kind) {
        case Tok::Command: {
            return read_command(t.name);
        }
        case Tok::GroupOpen:
            return group_rest();
        case Tok::Char:
            return one(char_run(t.c));
        default:
            // A token that cannot start an item has already been taken and gives nothing, so
            // reading moves on.
            return {};
        }
    }

    // A braced argument is read as its group, without the guard an atom
    // takes: the group's own sequence already counts the level.
    Nodes read_arg() {
        // Without braces the argument is one item, so "\frac12" has the numerator 1 and the
        // denominator 2.
        if (at_end())
            return {};
        if (next_is(Tok::GroupOpen)) {
            ++pos;
            return group_rest();
        }
        return atom();
    }

    // The rest of a group whose "{" was just taken; a missing "}" is no error.
    Nodes group_rest() {
        Nodes out = read_seq();
        if (next_is(Tok::GroupClose))
            ++pos;
        return out;
    }

    std::optional<Nodes> read_optional_arg() {
        if (!next_char(U'['))
            return std::nullopt;
        ++pos;
        // read_seq does not stop at "]", so the argument's tokens are copied to a parser of their
        // own. It starts at the current depth and shares the cut, which keeps the nesting limit in
        // force across both.
        LatexParser inner{{}, 0, depth, 0, cut};
        int level = 0;
        bool closed = false;
        while (!at_end()) {
            const LatexToken& t = toks[pos];
            // A "]" inside braces belongs to the content, hence the level test.
            if (t.kind == Tok::Char && t.c == U']' && level == 0) {
                inner.end_at = t.at;
                ++pos;
                closed = true;
                break;
            }
            if (t.kind == Tok::GroupOpen)
                ++level;
            if (t.kind == Tok::GroupClose)
                --level;
            inner.toks.push_back(t);
            ++pos;
        }
        if (!closed)
            inner.end_at = end_at;
        Nodes out = inner.read_seq();
        // After a cut inside the argument this parser must stop too. Otherwise the text behind the
        // cut would be read here and also be kept as source text.
        if (cut->at)
            pos = toks.size();
        return out;
    }

    // No value means that no sign is drawn: for ".", for an unknown name and at the end of the
    // input. Escaped braces and "\|" are resolved here, other names through the symbol table.
    std::optional<char32_t> read_delimiter() {
        if (at_end())
            return std::nullopt;
        const LatexToken& t = toks[pos++];
        if (t.kind == Tok::Char)
            return t.c == U'.' ? std::nullopt : std::optional(t.c);
        if (t.kind != Tok::Command)
            return std::nullopt;
        if (t.name == "{")
            return U'{';
        if (t.name == "}")
            return U'}';
        if (t.name == "|")
            return U'‖';
        return math_symbols::symbol(t.name);
    }

    std::string read_text_arg() {
        std::string text;
        // Without a brace the argument is the next character alone.
        if (next_is(Tok::Char)) {
            ch::append(text, toks[pos++].c);
            return text;
        }
        if (!next_is(Tok::GroupOpen))
            return text;
        ++pos;
        int level = 0;
        bool after_word_command = false;
        while (!at_end()) {
            const LatexToken& t = toks[pos];
            bool word_command = false;
            switch (t.kind) {
            case Tok::GroupClose:
                if (level == 0) {
                    ++pos;
                    return text;
                }
                --level;
                text += '}';
                break;
            case Tok::GroupOpen:
                // An empty group right after a word command just ends its name, as in "\alpha{}
                // x", so it leaves no braces in the text.
                if (after_word_command && pos + 1 < toks.size() &&
                    toks[pos + 1].kind == Tok::GroupClose) {
                    pos += 2;
                    after_word_command = false;
                    continue;
                }
                ++level;
                text += '{';
                break;
            case Tok::Char:
                ch::append(text, t.c);
                break;
            case Tok::Sup:
                text += '^';
                break;
            case Tok::Sub:
                text += '_';
                break;
            case Tok::Align:
                text += '&';
                break;
            case Tok::RowBreak:
                text += '\n';
                break;
            case Tok::Command:
                if (all_letters(t.name)) {
                    word_command = true;
                    // A known symbol is written as its character, any other word as its name
                    // without the backslash.
                    if (auto s = math_symbols::symbol(t.name))
                        ch::append(text, *s);
                    else
                        text += t.name;
                } else {
                    text += t.name == " " ? std::string_view("  ") : t.name;
                }
                break;
            }
            after_word_command = word_command;
            ++pos;
        }
        return text;
    }

    // The argument is the next item with the scripts that follow it, so "\sin x^2" applies the
    // function to "x^2". With no argument the name is returned alone, without a function node.
    Nodes apply_function(Nodes name) {
        Nodes arg = atom();
        while (next_is(Tok::Sup) || next_is(Tok::Sub)) {
            bool sup = next_is(Tok::Sup);
            ++pos;
            Nodes content = read_arg();
            if (any_too_deep(arg)) {
                for (auto& n : content)
                    arg.push_back(std::move(n));
                continue;
            }
            // A group of several nodes is first made into one, so that the script applies to all
            // of it and not just to its last node.
            MNode base = arg.size() == 1 ? std::move(arg[0]) : invisible(std::move(arg));
            arg.clear();
            arg.push_back(attach_script(std::move(base), sup, std::move(content)));
        }
        if (arg.empty())
            return name;
        return one(MNode::Func{std::move(name), std::move(arg)});
    }

    Nodes read_command(std::string_view name);
    Nodes other_command(std::string_view name);
    MNode read_environment(std::string name);
};

struct Accent {
    std::string_view name;
    char32_t chr;
};
// Wide and narrow forms share one combining character. "\bar" is an accent here, while "\overline"
// becomes a bar node in read_command.
constexpr Accent ACCENTS[] = {{"hat", 0x0302},
                              {"widehat", 0x0302},
                              {"check", 0x030C},
                              {"tilde", 0x0303},
                              {"widetilde", 0x0303},
                              {"acute", 0x0301},
                              {"grave", 0x0300},
                              {"dot", 0x0307},
                              {"ddot", 0x0308},
                              {"dddot", 0x20DB},
                              {"breve", 0x0306},
                              {"bar", 0x0305},
                              {"vec", 0x20D7},
                              {"overrightarrow", 0x20D7},
                              {"mathring", 0x030A},
                              {"overleftarrow", 0x20D6},
                              {"overleftrightarrow", 0x20E1}};

// `top` places the sign and also decides which script becomes its label: "^" for one above, "_"
// for one below.
struct Group {
    std::string_view name;
    char32_t chr;
    bool top;
};
constexpr Group GROUPS[] = {{"overbrace", 0x23DE, true},   {"overparen", 0x23DC, true},
                            {"overbracket", 0x23B4, true}, {"underbrace", 0x23DF, false},
                            {"underparen", 0x23DD, false}, {"underbracket", 0x23B5, false}};

// Each row of the table sets one of the two properties; the other stays empty, and restyle then
// leaves it as it is in the run.
struct Style {
    std::string_view name;
    std::optional<math::MathSty> sty;
    std::optional<math::MathScr> scr;
};
const Style STYLES[] = {
    {"mathrm", math::MathSty::Plain, {}},        {"rm", math::MathSty::Plain, {}},
    {"mathbf", math::MathSty::Bold, {}},         {"bf", math::MathSty::Bold, {}},
    {"mathit", math::MathSty::Italic, {}},       {"boldsymbol", math::MathSty::BoldItalic, {}},
    {"bm", math::MathSty::BoldItalic, {}},       {"mathcal", {}, math::MathScr::Script},
    {"mathscr", {}, math::MathScr::Script},      {"mathfrak", {}, math::MathScr::Fraktur},
    {"mathbb", {}, math::MathScr::DoubleStruck}, {"mathsf", {}, math::MathScr::SansSerif},
    {"mathtt", {}, math::MathScr::Monospace}};

// The size is not kept; these commands yield only the delimiter that follows them.
constexpr std::string_view BIG[] = {"big",  "Big",  "bigl",  "Bigl",  "bigr",  "Bigr",
                                    "bigg", "Bigg", "biggl", "Biggl", "biggr", "Biggr"};

// True for a zero length with a unit, such as "0pt" or "0 pt". "0.4pt" is not zero, and "0" alone
// or an empty argument has no unit, so the fraction keeps its bar.
bool genfrac_zero(const Nodes& thickness) {
    std::string joined;
    for (const auto& n : thickness) {
        auto* r = n.as<MNode::Run>();
        if (!r)
            return false;
        joined += r->run.text;
    }
    std::string s;
    for (char32_t c : ch::decode(joined, joined.size()))
        if (!core_base::text::is_white_space(c))
            ch::append(s, c);
    // The shortest match is one digit and a two-letter unit; the test also keeps the subtraction
    // below from wrapping around.
    if (s.size() < 3)
        return false;
    std::string unit = s.substr(s.size() - 2);
    constexpr std::string_view UNITS[] = {"pt", "em", "ex", "mm", "cm",
                                          "in", "bp", "pc", "sp", "mu"};
    if (std::find(std::begin(UNITS), std::end(UNITS), unit) == std::end(UNITS))
        return false;
    // Any decimal floating-point form of zero ("0", "-0.0", "0e1"); the
    // whole text before the unit must be the number.
    return core_base::number::read(s.substr(0, s.size() - 2)) == 0.0;
}

// Every name read_command reads itself (the lists above included), in byte
// order: any other name goes straight to the symbols and functions. A name
// read_command learns goes here too.
constexpr std::string_view STRUCTURAL[] = {
    " ", "!", "#", "$", "%", "&", ",", ":", ";", ">", "Big", "Bigg", "Biggl", "Biggr", "Bigl",
    "Bigr", "_", "acute", "bar", "begin", "bf", "big", "bigg", "biggl", "biggr", "bigl", "bigr",
    "binom", "bm", "boldsymbol", "boxed", "breve", "cfrac", "check", "dbinom", "dddot", "ddot",
    "dfrac", "dot", "fbox", "frac", "genfrac", "grave", "hat", "left", "mathbb", "mathbf",
    "mathcal", "mathfrak", "mathit", "mathring", "mathrm", "mathscr", "mathsf", "mathtt", "mbox",
    "medspace", "negthinspace", "operatorname", "overbrace", "overbracket", "overleftarrow",
    "overleftrightarrow", "overline", "overparen", "overrightarrow", "overset", "phantom", "qquad",
    "rm", "sqrt", "stackrel", "tag", "tbinom", "text", "textbf", "textit", "textnormal", "textrm",
    "tfrac", "thickspace", "thinspace", "tilde", "underbrace", "underbracket", "underline",
    "underparen", "underset", "vec", "widehat", "widetilde", "{", "|", "}"};
// read_command searches this list by halves, which needs sorted order; a name put in the wrong
// place stops the build.
static_assert(std::is_sorted(std::begin(STRUCTURAL), std::end(STRUCTURAL)));

// Compared as a view: the literals' lengths are known, so most tests end at
// the length.
Nodes LatexParser::read_command(std::string_view name) {
    if (!std::binary_search(std::begin(STRUCTURAL), std::end(STRUCTURAL), name))
        return other_command(name);
    if (name == "frac" || name == "dfrac" || name == "tfrac" || name == "cfrac") {
        // Each read_arg moves `pos`, so the numerator has to be read before the denominator.
        Nodes a = read_arg();
        Nodes b = read_arg();
        return one(MNode::Frac{math::FracKind::Bar, std::move(a), std::move(b)});
    }
    if (name == "binom" || name == "dbinom" || name == "tbinom") {
        Nodes a = read_arg();
        Nodes b = read_arg();
        return one(wrap(U'(', U')', MNode::Frac{math::FracKind::NoBar, std::move(a), std::move(b)}));
    }
    if (name == "genfrac") {
        // An argument that is not exactly one character, or is ".", means no delimiter on that
        // side.
        auto delim = [](const Nodes& l) -> std::optional<char32_t> {
            if (l.size() != 1)
                return std::nullopt;
            auto* r = l[0].as<MNode::Run>();
            if (!r)
                return std::nullopt;
            auto cs = ch::decode(r->run.text, r->run.text.size());
            if (cs.size() != 1 || cs[0] == U'.')
                return std::nullopt;
            return cs[0];
        };
        auto left = delim(read_arg());
        auto right = delim(read_arg());
        bool no_bar = genfrac_zero(read_arg());
        // The fourth argument, the math style, is read just to get past it to the numerator.
        read_arg();
        Nodes a = read_arg();
        Nodes b = read_arg();
        MNode f = MNode::Frac{no_bar ? math::FracKind::NoBar : math::FracKind::Bar, std::move(a),
                              std::move(b)};
        if (left || right)
            return one(wrap(left, right, std::move(f)));
        return one(std::move(f));
    }
    if (name == "sqrt") {
        MNode::Rad r;
        if (auto deg = read_optional_arg())
            r.deg = std::move(*deg);
        r.e = read_arg();
        // "\sqrt{x}" and "\sqrt[]{x}" both end up with a hidden degree.
        r.deg_hide = r.deg.empty();
        return one(std::move(r));
    }
    if (name == "left") {
        MNode::Delim d;
        d.grow = true;
        d.beg = read_delimiter();
        d.elems.push_back(read_seq());
        // "\left( a \middle| b \right)" gives two elements with "|" as the separator. The node has
        // one separator, so the last "\middle" decides it.
        while (next_is(Tok::Command)) {
            const std::string_view c = toks[pos++].name;
            if (c == "middle") {
                d.sep = read_delimiter().value_or(U'|');
                d.elems.push_back(read_seq());
            } else {
                if (c == "right")
                    d.end = read_delimiter();
                break;
            }
        }
        return one(std::move(d));
    }
    if (std::find(std::begin(BIG), std::end(BIG), name) != std::end(BIG)) {
        if (auto c = read_delimiter())
            return one(char_run(*c));
        return {};
    }
    for (const auto& a : ACCENTS)
        if (a.name == name)
            return one(MNode::Acc{a.chr, read_arg()});
    if (name == "overline" || name == "underline")
        return one(MNode::Bar{name == "overline", read_arg()});
    for (const auto& g : GROUPS) {
        if (g.name != name)
            continue;
        MNode node = MNode::GroupChr{g.chr, g.top, read_arg()};
        if ((g.top && next_is(Tok::Sup)) || (!g.top && next_is(Tok::Sub))) {
            ++pos;
            return one(MNode::Lim{g.top, one(std::move(node)), read_arg()});
        }
        return one(std::move(node));
    }
    if (name == "overset" || name == "stackrel" || name == "underset") {
        // The source gives the limit first while the node stores its base first, so both are read
        // in source order and then exchanged.
        Nodes lim = read_arg();
        Nodes e = read_arg();
        return one(MNode::Lim{name != "underset", std::move(e), std::move(lim)});
    }
    if (name == "phantom") {
        MNode::Phant p;
        p.show = false;
        p.e = read_arg();
        return one(std::move(p));
    }
    if (name == "fbox" || name == "boxed") {
        MNode::BorderBox b;
        b.e = read_arg();
        return one(std::move(b));
    }
    for (const auto& s : STYLES)
        if (s.name == name)
            return restyle(read_arg(), s.sty, s.scr);
    if (name == "text" || name == "mbox" || name == "textrm" || name == "textnormal" ||
        name == "textbf" || name == "textit") {
        MRun r{read_text_arg()};
        // Marks the run as normal text. parse_latex passes over such runs when it looks for "#",
        // so that sign inside "\text" does not turn the line into an array.
        r.nor = true;
        r.sty = name == "textbf"   ? math::MathSty::Bold
                : name == "textit" ? math::MathSty::Italic
                                   : math::MathSty::Plain;
        return one(MNode::run(std::move(r)));
    }
    if (name == "operatorname") {
        bool starred = next_char(U'*');
        if (starred)
            ++pos;
        MNode run = plain_run(read_text_arg());
        // Only the starred form sets a subscript below the name, and it then returns without
        // taking an argument.
        if (starred && next_is(Tok::Sub)) {
            ++pos;
            return one(MNode::Lim{false, one(std::move(run)), read_arg()});
        }
        return apply_function(one(std::move(run)));
    }
    if (name == "," || name == "thinspace")
        return one(char_run(0x2009));
    if (name == ":" || name == ">" || name == "medspace")
        return one(char_run(0x205F));
    if (name == ";" || name == "thickspace")
        return one(char_run(0x2005));
    if (name == "qquad")
        return one(MNode::run("\u2003\u2003"));
    if (name == " ")
        return one(MNode::run(" "));
    if (name == "!" || name == "negthinspace")
        return {};
    if (name == "#") {
        MRun r{"#"};
        r.lit = true;
        return one(MNode::run(std::move(r)));
    }
    if (name == "$" || name == "%" || name == "&" || name == "_" || name == "{" || name == "}")
        return one(MNode::run(std::string(name)));
    if (name == "|")
        return one(char_run(0x2016));
    if (name == "tag") {
        bool starred = next_char(U'*');
        if (starred)
            ++pos;
        std::string t = read_text_arg();
        // "\tag{1}" becomes "# (1)" and "\tag*{1}" becomes "#1". The "#" later makes parse_latex
        // put the whole line into a one-row array.
        return one(MNode::run(starred ? "#" + t : "# (" + t + ")"));
    }
    if (name == "begin")
        return one(read_environment(read_text_arg()));
    return other_command(name);
}

Nodes LatexParser::other_command(std::string_view name) {
    // Functions are tried before symbols. A name found in neither is kept as typed, with its
    // backslash.
    if (math_symbols::is_function(name)) {
        MNode node = plain_run(std::string(name));
        static constexpr std::string_view LIMITS[] = {"lim", "max", "min", "sup",    "inf",
                                                      "det", "gcd", "Pr",  "liminf", "limsup"};
        bool lim = std::find(std::begin(LIMITS), std::end(LIMITS), name) != std::end(LIMITS);
        // For these names a subscript is set below, as in "\lim_{x}"; with the others, or with a
        // superscript first, it becomes an ordinary script. Either way the result is the name that
        // apply_function joins to its argument.
        if (lim && next_is(Tok::Sub)) {
            ++pos;
            node = MNode::Lim{false, one(std::move(node)), read_arg()};
        } else if (next_is(Tok::Sup) || next_is(Tok::Sub)) {
            bool sup = next_is(Tok::Sup);
            ++pos;
            node = attach_script(std::move(node), sup, read_arg());
        }
        return apply_function(one(std::move(node)));
    }
    if (auto s = math_symbols::symbol(name)) {
        if (nary_char(*s)) {
            MNode::Nary n;
            n.chr = *s;
            // Both limits stay hidden until attach_script fills them, and the empty operand is
            // what marks the node for gather_operands.
            n.sub_hide = n.sup_hide = true;
            return one(std::move(n));
        }
        return one(char_run(*s));
    }
    std::string text = "\\";
    text.append(name);
    return one(MNode::run(std::move(text)));
}

MNode LatexParser::read_environment(std::string name) {
    // Starred and unstarred environments are read alike, so "align*" is handled as "align".
    while (!name.empty() && name.back() == '*')
        name.pop_back();
    std::vector<math::ColJc> cols;
    if (name == "array" || name == "tabular") {
        read_optional_arg();
        // "l|c|r" gives left, center and right; rules and other characters in the column list are
        // passed over.
        for (char c : read_text_arg()) {
            if (c == 'l' || c == 'L')
                cols.push_back(math::ColJc::Left);
            if (c == 'c' || c == 'C')
                cols.push_back(math::ColJc::Center);
            if (c == 'r' || c == 'R')
                cols.push_back(math::ColJc::Right);
        }
    } else if (name == "aligned") {
        read_optional_arg();
    }
    std::vector<std::vector<Nodes>> rows(1);
    for (;;) {
        // The token that ended the cell decides what follows: a row break opens a new row, "\end"
        // closes the environment once its name is read, and "&" leads to the next cell. One token
        // is taken each time, so the loop ends.
        rows.back().push_back(read_seq());
        if (at_end())
            break;
        const LatexToken& t = toks[pos];
        if (t.kind == Tok::RowBreak) {
            ++pos;
            rows.emplace_back();
        } else if (t.kind == Tok::Command && t.name == "end") {
            ++pos;
            read_text_arg();
            break;
        } else {
            ++pos;
        }
    }
    // A row break just before "\end" leaves an empty last row, which is dropped. A single row
    // stays even when it is empty.
    if (rows.size() > 1 && std::all_of(rows.back().begin(), rows.back().end(),
                                       [](const Nodes& c) { return c.empty(); }))
        rows.pop_back();

    // Moves the rows and columns out, so it can be called once at most; each use below returns at
    // once.
    auto matrix = [&](std::optional<char32_t> beg, std::optional<char32_t> end, bool wrapped) {
        MNode::Matrix m;
        m.rows = std::move(rows);
        m.col_jc = std::move(cols);
        if (!wrapped)
            return MNode(std::move(m));
        return wrap(beg, end, std::move(m));
    };
    if (name == "matrix" || name == "smallmatrix" || name == "array" || name == "tabular")
        return matrix({}, {}, false);
    if (name == "pmatrix")
        return matrix(U'(', U')', true);
    if (name == "bmatrix")
        return matrix(U'[', U']', true);
    if (name == "Bmatrix")
        return matrix(U'{', U'}', true);
    if (name == "vmatrix")
        return matrix(U'|', U'|', true);
    if (name == "Vmatrix")
        return matrix(U'‖', U'‖', true);

    // Every other environment, known or not, becomes an equation array. Its cells are joined with
    // "&" runs, so the cells "a" and "=b" make the row "a&=b".
    MNode::EqArr a;
    for (auto& row : rows) {
        Nodes joined;
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i)
                joined.push_back(MNode::run("&"));
            for (auto& n : row[i])
                joined.push_back(std::move(n));
        }
        a.rows.push_back(math::merge_runs(std::move(joined)));
    }
    if (name == "cases" || name == "dcases")
        return wrap(U'{', std::nullopt, std::move(a));
    if (name == "rcases")
        return wrap(std::nullopt, U'}', std::move(a));
    return a;
}

} // namespace

Nodes parse_latex(std::string_view text) {
    Cut cut;
    std::size_t read_bytes = 0;
    LatexParser p{tokenize(text, &read_bytes), 0, 0, 0, &cut};
    p.end_at = read_bytes;
    Nodes out;
    while (!p.at_end()) {
        // At the top level read_seq may stop at a token that closes nothing. An "&" is kept as
        // text, the others are skipped, and taking the token guarantees progress.
        for (auto& n : p.read_seq())
            out.push_back(std::move(n));
        if (p.at_end())
            break;
        if (p.toks[p.pos].kind == Tok::Align)
            out.push_back(MNode::run("&"));
        ++p.pos;
    }
    // What the limits kept from being read as LaTeX stays as typed, so that
    // an equation too long or too deep loses none of the user's text.
    std::size_t rest = cut.at.value_or(read_bytes);
    if (rest < text.size()) {
        auto cs = ch::decode(text.substr(rest), text.size());
        out.push_back(MNode::run(ch::encode(cs)));
    }
    out = math::merge_runs(std::move(out));
    for (const auto& n : out) {
        auto* r = n.as<MNode::Run>();
        if (r && !r->run.nor && r->run.text.find('#') != std::string::npos) {
            MNode::EqArr a;
            // The list is moved away while the loop still runs over it, so the return must follow
            // directly.
            a.rows.push_back(std::move(out));
            return one(MNode(std::move(a)));
        }
    }
    return out;
}

} // namespace scribola_doc::math_latex
