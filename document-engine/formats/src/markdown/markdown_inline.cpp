// The Markdown inline parser: escapes, references, code spans, emphasis,
// links, images, autolinks and the few HTML tags that mean something here.
// A first pass makes tokens; a second pairs the emphasis delimiters.
#include <algorithm>
#include <array>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <variant>

#include "core_base/text.hpp"
#include "scribola_doc/link.hpp"
#include "scribola_formats/html.hpp"
#include "scribola_formats/markdown.hpp"
#include "scribola_doc/boundaries.hpp"

namespace scribola_formats::markdown {

namespace {

namespace tx = core_base::text;

// Caps the recursion between Parser::link and parse_inlines: at this depth first_pass leaves every
// bracket as literal text, so deeply nested brackets cannot exhaust the call stack.
constexpr std::size_t LINK_DEPTH = 32;

// The four ranges are the printable ASCII characters left over once the space, digits and letters
// are taken out. This set decides which characters a backslash can escape, and it is also the
// ASCII half of is_punctuation.
bool ascii_punct(char32_t c) {
    return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) ||
           (c >= 123 && c <= 126);
}

bool is_punctuation(char32_t c) {
    if (c < 0x80)
        return ascii_punct(c);
    if (tx::is_white_space(c) || (c >= 0x7F && c <= 0x9F))
        return false;
    // Beyond ASCII, whatever is not white space, a control character or alphanumeric counts as
    // punctuation, so symbols such as a currency sign take part in the emphasis rules too.
    return !scribola_doc::bidi::is_alnum(c);
}

struct Lit {
    std::string text;
    model::Fmt fmt;
};
// One unbroken run of the same delimiter character. `count` keeps the original length, which the
// multiple-of-three rule needs, while `remaining` falls as pairs are made. What remains at the end
// is printed as plain characters. A run may both close earlier emphasis and open new emphasis, so
// it has a list for each.
struct DelimiterRun {
    char ch = '*';
    std::size_t count = 0, remaining = 0;
    bool can_open = false, can_close = false;
    std::vector<std::uint8_t> opens, closes; // 0 emphasis, 1 strong, 2 strike
};
using InlineToken = std::variant<Lit, model::Inline, DelimiterRun>;

// Appends to the last token when that is a literal of equal format, so text cut up by escapes,
// entities or failed markup comes together again. For "a\*b" the pieces "a", "*" and "b" end as
// one token.
void push_literal(std::vector<InlineToken> &toks, std::string_view text, const model::Fmt &fmt) {
    if (text.empty())
        return;
    if (!toks.empty())
        if (auto *l = std::get_if<Lit>(&toks.back()); l && l->fmt == fmt) {
            l->text += text;
            return;
        }
    toks.emplace_back(Lit{std::string(text), fmt});
}

// The edges of the text read as a space, here and in char_after. A delimiter at the very start can
// therefore open but not close, and one at the very end can close but not open. Inside a link
// label the edges are those of the label.
char32_t char_before(std::string_view s, std::size_t i) {
    if (i == 0)
        return U' ';
    return tx::utf8_decode(s, tx::utf8_back(s, i)).c;
}
char32_t char_after(std::string_view s, std::size_t i) {
    if (i >= s.size())
        return U' ';
    return tx::utf8_decode(s, i).c;
}

// push_run for a text the caller gives up.
void push_run_owned(std::vector<model::Inline> &items, std::string &&text, const model::Fmt &base, bool italic,
                    bool bold, bool strike);

struct Parser {
    std::string_view text;
    // Held by reference, as `refs` is, and `text` is only a view: all three must outlive the
    // parser.
    const model::Fmt &base;
    std::size_t depth;
    const RefMap &refs;
    // Maps a run length to the ascending start positions of the backtick runs with exactly that
    // length. For "a `b` ``c``" it holds 1 -> {2, 4} and 2 -> {6, 9}.
    BacktickRuns runs;
    // Remembers the answer for each "[" already scanned, with nullopt for one that has no partner,
    // so nested or repeated brackets are not scanned again.
    std::unordered_map<std::size_t, std::optional<std::size_t>> brackets;
    // The work still allowed for bracket and link scanning. At zero, link refuses at once and
    // later brackets stay literal, which keeps hostile nesting from costing quadratic time.
    std::size_t budget;
    std::vector<InlineToken> toks;

    Parser(std::string_view t, const model::Fmt &b, std::size_t d, const RefMap &r)
        : text(t), base(b), depth(d), refs(r) {
        // Grows linearly with the text: 100 bytes give 8 * 100 + 8192 = 8992. The test comes first
        // because the multiplication could otherwise wrap round to a small budget.
        budget = t.size() > (SIZE_MAX - 8192) / 8 ? SIZE_MAX : 8 * t.size() + 8192;
        for (std::size_t i = t.find('`'); i != std::string_view::npos && i < t.size(); i = t.find('`', i)) {
            std::size_t j = i;
            while (j < t.size() && t[j] == '`')
                ++j;
            // Scanning from left to right keeps each list sorted, which the binary search in
            // closing_run depends on.
            runs[j - i].push_back(i);
            i = j;
        }
    }

    void spend(std::size_t n) { budget = n > budget ? 0 : budget - n; }

    // The matching "]" of the "[" at p.
    std::optional<std::size_t> close_bracket(std::size_t p) {
        // One scan settles every bracket it meets, not just the one at p. For "[a [b] c]" with p =
        // 0 it records 3 -> 5 and 0 -> 8, so the later question about the inner bracket is a
        // look-up.
        if (auto it = brackets.find(p); it != brackets.end())
            return it->second;
        std::vector<std::size_t> open{p};
        std::size_t i = p + 1;
        std::optional<std::size_t> found;
        for (; i < text.size() && !open.empty(); ++i) {
            // Giving up here uses the whole budget and records nothing for the brackets still
            // open; that does no harm, as link asks no more once the budget is zero.
            if (i - p > budget) {
                spend(i - p);
                return std::nullopt;
            }
            char c = text[i];
            if (c == '\\') {
                ++i;
            } else if (c == '`') {
                std::size_t j = i;
                while (j < text.size() && text[j] == '`')
                    ++j;
                // A bracket inside a code span does not count, so the scan jumps to the last
                // backtick of the closing run and the loop's own step passes it. Without a closing
                // run the backticks are ordinary text and only they are skipped.
                if (auto cl = closing_run(runs, j, j - i))
                    i = *cl + (j - i) - 1;
                else
                    i = j - 1;
            } else if (c == '[') {
                open.push_back(i);
            } else if (c == ']') {
                brackets[open.back()] = i;
                if (open.size() == 1)
                    found = i;
                open.pop_back();
            }
        }
        // The text ended with these still open, so none of them has a partner.
        for (std::size_t o : open)
            brackets[o] = std::nullopt;
        // A backslash as the last character moves i one past the end, hence the min.
        spend(std::min(i, text.size()) - p);
        return found;
    }

    static void skip_ws(std::string_view s, std::size_t &i) {
        while (i < s.size() && tx::is_ascii_space(s[i]))
            ++i;
    }

    // An inline link's destination after the "(" at i; the index after ")".
    std::optional<std::size_t> inline_dest(std::size_t i, std::string &dest) {
        // Accepts a destination in angle brackets or a bare one, then an optional title, then the
        // closing parenthesis. The title is skipped and not kept. `dest` may already have been
        // written when nullopt is returned, so it is meaningful only on success.
        skip_ws(text, i);
        if (i < text.size() && text[i] == '<') {
            auto gt = text.find('>', i + 1);
            if (gt == std::string_view::npos ||
                text.substr(i, gt - i).find('\n') != std::string_view::npos)
                return std::nullopt;
            dest = text.substr(i + 1, gt - i - 1);
            i = gt + 1;
        } else {
            // Parentheses may nest in a bare destination: `par` counts the open ones, and only a
            // ")" met at zero ends it. From "a(b)c)" the destination is "a(b)c". White space ends
            // it at any depth.
            std::size_t start = i, par = 0;
            for (; i < text.size(); ++i) {
                char c = text[i];
                if (c == '\\' && i + 1 < text.size()) {
                    ++i;
                    continue;
                }
                if (tx::is_ascii_space(c))
                    break;
                if (c == '(')
                    ++par;
                else if (c == ')') {
                    if (par == 0)
                        break;
                    --par;
                }
            }
            dest = text.substr(start, i - start);
        }
        skip_ws(text, i);
        if (i < text.size() && (text[i] == '"' || text[i] == '\'' || text[i] == '(')) {
            char close = text[i] == '(' ? ')' : text[i];
            auto e = text.find(close, i + 1);
            if (e == std::string_view::npos)
                return std::nullopt;
            i = e + 1;
            skip_ws(text, i);
        }
        if (i >= text.size() || text[i] != ')')
            return std::nullopt;
        dest = unescape_destination(dest);
        return i + 1;
    }

    static std::string unescape_destination(std::string_view d) {
        std::string out;
        for (std::size_t i = 0; i < d.size(); ++i) {
            if (d[i] == '\\' && i + 1 < d.size() && ascii_punct(static_cast<unsigned char>(d[i + 1])))
                continue;
            out.push_back(d[i]);
        }
        return out;
    }

    // A link or image whose text opens at the "[" at p; the index after it.
    std::optional<std::size_t> link(std::size_t p, bool image) {
        // Tries the forms in order: an inline destination after "(", a label in a second pair of
        // brackets, then the text itself as the label. Success appends to `toks` directly, so
        // first_pass must flush its pending literal beforehand. On nullopt nothing has been
        // appended and the caller keeps the bracket as text.
        if (budget == 0)
            return std::nullopt;
        auto q = close_bracket(p);
        if (!q)
            return std::nullopt;
        std::string_view label_text = text.substr(p + 1, *q - p - 1);
        std::string dest;
        std::size_t end;
        if (*q + 1 < text.size() && text[*q + 1] == '(') {
            auto e = inline_dest(*q + 2, dest);
            if (!e) {
                // A failed destination may have been searched for up to the end of the text, so
                // that whole distance is charged. Many broken links in one text then run out of
                // budget instead of each rescanning the rest.
                spend(text.size() - *q);
                return std::nullopt;
            }
            end = *e;
            spend(end - *q);
        } else {
            std::string_view label = label_text;
            end = *q + 1;
            if (*q + 1 < text.size() && text[*q + 1] == '[') {
                auto c = text.find(']', *q + 2);
                if (c != std::string_view::npos) {
                    std::string_view l = tx::trim_white_space(text.substr(*q + 2, c - *q - 2));
                    // An empty second pair, as in "[text][]", keeps the text as the label, but the
                    // brackets are still consumed.
                    if (!l.empty())
                        label = l;
                    end = c + 1;
                }
            }
            auto it = refs.find(normalize_label(label));
            if (it == refs.end())
                return std::nullopt;
            dest = it->second;
        }
        if (image) {
            // The alternative text is plain: the label is parsed with a default format and only
            // its text items are joined, so "![a *b*](u)" yields "a b".
            auto inner = parse_inlines(label_text, model::Fmt{}, depth + 1, refs);
            std::string alt;
            for (auto &in : inner)
                if (auto *t = std::get_if<model::Text>(&in))
                    alt += t->text;
            // Only a data URI that can be turned into a picture gives a picture. Any other target
            // leaves the alternative text in its place.
            if (auto bytes = model::data_uri(dest)) {
                if (auto pic = html::picture_inline(std::nullopt, std::nullopt, alt,
                                                    model::PictureBytes(std::move(*bytes)))) {
                    toks.emplace_back(model::Inline(std::move(*pic)));
                    return end;
                }
            }
            push_literal(toks, alt, base);
            return end;
        }
        // Links do not nest: the label of an outer link is parsed with `link` set, so an inner
        // link is refused here and its bracket stays text. Images were dealt with above and remain
        // possible inside a link.
        if (base.link)
            return std::nullopt;
        model::Fmt f = base;
        // A target the safe-link check refuses (a script scheme) keeps its
        // text without the link, as the other readers do.
        if (dest.empty() || scribola_doc::link::is_safe_href(dest))
            f.link = dest;
        // The label gets a parser of its own, so its emphasis is paired before the items arrive
        // here and cannot pair with a delimiter outside the link. Emphasis around the link is
        // added to its text later, in convert.
        for (auto &in : parse_inlines(label_text, f, depth + 1, refs))
            toks.emplace_back(std::move(in));
        return end;
    }

    // An HTML-looking "<" at i; the index after what it consumed, or nothing
    // when it is literal.
    std::optional<std::size_t> angle(std::size_t i) {
        // Tries a comment, an autolink, a line break and an empty anchor, in that order. A closed
        // comment is consumed without a token, so it vanishes from the output. An unclosed one
        // goes on to the other tests.
        if (text.substr(i, 4) == "<!--") {
            auto e = text.find("-->", i + 4);
            if (e != std::string_view::npos)
                return e + 3;
        }
        // The window bounds the search, so a text full of "<" without ">" does not scan to its end
        // for each of them.
        auto gt = text.substr(i + 1, 4096).find('>');
        if (gt == std::string_view::npos)
            return std::nullopt;
        std::string_view tag = text.substr(i + 1, gt);
        std::size_t after = i + 1 + gt + 1;
        std::string low = tx::ascii_lower(tag);
        // The ban on spaces keeps real tags out: a tag with an attribute holding "://" has a space
        // before that attribute. The tests use the lowered copy, while the text and target pushed
        // below keep their original case.
        if (low.find_first_of(" <\n") == std::string::npos &&
            (low.find("://") != std::string::npos || low.starts_with("mailto:") ||
             (low.find('@') != std::string::npos && low.find('/') == std::string::npos))) {
            model::Fmt f = base;
            std::string target = tag.find('@') != std::string_view::npos && tag.find(':') == std::string_view::npos
                                     ? "mailto:" + std::string(tag)
                                     : std::string(tag);
            // A target with a script scheme would run when clicked: the
            // autolink keeps its text and loses the link.
            if (scribola_doc::link::is_safe_href(target))
                f.link = std::move(target);
            push_literal(toks, tag, f);
            return after;
        }
        std::string_view br = low;
        // Slashes go first and white space second, so "br", "br/" and "br /" all come down to
        // "br", in either letter case.
        while (!br.empty() && br.back() == '/')
            br.remove_suffix(1);
        if (tx::trim_white_space(br) == "br") {
            push_literal(toks, "\n", base);
            return after;
        }
        // Only an anchor closed straight away is taken, and an id is preferred to a name. With
        // neither, the pair of tags is consumed and leaves nothing.
        if (low.starts_with("a ") && tx::ascii_iequal(text.substr(after, 4), "</a>")) {
            auto name = html_attribute(tag, "id");
            if (!name)
                name = html_attribute(tag, "name");
            if (name)
                toks.emplace_back(model::Inline(model::Anchor{std::move(*name)}));
            return after + 4;
        }
        return std::nullopt;
    }

    // Searches a lowered copy but returns the value from `tag`, so its case survives. `name` must
    // be given in lower case. A match counts only after white space and before "=", so looking for
    // "id" passes over "data-id"; each rejected match restarts the search one byte further on.
    static std::optional<std::string> html_attribute(std::string_view tag, std::string_view name) {
        std::string low = tx::ascii_lower(tag);
        std::size_t from = 0;
        while (true) {
            auto at = low.find(name, from);
            if (at == std::string::npos)
                return std::nullopt;
            from = at + 1;
            if (at == 0 || !tx::is_ascii_space(low[at - 1]))
                continue;
            std::size_t k = at + name.size();
            while (k < low.size() && tx::is_ascii_space(low[k]))
                ++k;
            if (k >= low.size() || low[k] != '=')
                continue;
            ++k;
            while (k < low.size() && tx::is_ascii_space(low[k]))
                ++k;
            if (k < low.size() && (low[k] == '"' || low[k] == '\'')) {
                auto e = low.find(low[k], k + 1);
                if (e == std::string::npos)
                    continue;
                return std::string(tag.substr(k + 1, e - k - 1));
            }
            std::string_view rest = tag.substr(k);
            return std::string(rest.substr(0, attr_value_end(rest).value_or(rest.size())));
        }
    }

    // The characters first_pass looks at; all others are passed over, a
    // table look-up each.
    static bool starts_markup(unsigned char c) {
        static constexpr auto table = [] {
            std::array<bool, 256> t{};
            // This set must agree with the cases of the switch in first_pass. A character with a
            // case there but missing here would be stepped over as plain text, and parse_inlines
            // would miss it as well.
            for (unsigned char m : std::string_view("\\&`*_~<![", 9))
                t[m] = true;
            return t;
        }();
        return table[c];
    }

    // From `from`, the first character that can start markup: the text
    // before it is plain.
    void first_pass(std::size_t from) {
        // `lit` marks the start of plain text not yet pushed. It starts at 0, not at `from`, so
        // the text the caller skipped is part of the first flush. Each branch that consumes markup
        // flushes up to i and then moves both i and lit past it; a branch that fails moves only i,
        // leaving the characters in the pending literal.
        std::size_t i = from, lit = 0;
        auto flush = [&](std::size_t upto) {
            push_literal(toks, text.substr(lit, upto - lit), base);
        };
        while (i < text.size()) {
            char c = text[i];
            switch (c) {
            case '\\':
                if (i + 1 < text.size() && ascii_punct(static_cast<unsigned char>(text[i + 1]))) {
                    flush(i);
                    // The escaped character goes straight into a literal and is never looked at
                    // again, so it cannot act as markup.
                    push_literal(toks, text.substr(i + 1, 1), base);
                    i += 2;
                    lit = i;
                } else {
                    ++i;
                }
                continue;
            case '&': {
                // A ";" is looked for only within 33 bytes, the "&" included, so a stray "&" costs
                // little. The window is then shortened so that it does not end inside a UTF-8
                // sequence.
                std::size_t w = std::min<std::size_t>(33, text.size() - i);
                while (w > 0 && !tx::utf8_boundary(text, i + w))
                    --w;
                auto semi = text.substr(i, w).find(';');
                if (semi != std::string_view::npos) {
                    if (auto dec = html::decode_entity(text.substr(i + 1, semi - 1))) {
                        flush(i);
                        // Decoded text is not scanned again, so an asterisk written as an entity
                        // cannot start emphasis. For "&amp;" the semicolon is at 4, the name
                        // passed on is "amp", and i moves on by 5.
                        push_literal(toks, *dec, base);
                        i += semi + 1;
                        lit = i;
                        continue;
                    }
                }
                ++i;
                continue;
            }
            case '`': {
                std::size_t j = i;
                while (j < text.size() && text[j] == '`')
                    ++j;
                std::size_t n = j - i;
                auto cl = closing_run(runs, j, n);
                if (!cl) {
                    i = j;
                    continue;
                }
                std::string content(text.substr(j, *cl - j));
                std::replace(content.begin(), content.end(), '\n', ' ');
                // One space is removed from each end so that a span can begin or end with a
                // backtick: "`` `a` ``" gives "`a`". Content made up of spaces alone is kept
                // whole.
                if (content.size() > 1 && content.front() == ' ' && content.back() == ' ' &&
                    content.find_first_not_of(' ') != std::string::npos)
                    content = content.substr(1, content.size() - 2);
                flush(i);
                model::Fmt f = base;
                f.code = true;
                push_literal(toks, content, f);
                i = *cl + n;
                lit = i;
                continue;
            }
            case '*': case '_': case '~': {
                std::size_t j = i;
                while (j < text.size() && text[j] == c)
                    ++j;
                std::size_t k = j - i;
                char32_t before = char_before(text, i), after = char_after(text, j);
                bool bws = tx::is_white_space(before), aws = tx::is_white_space(after);
                // A run can open when no white space follows it, and close when none precedes it.
                // Punctuation on the inner side also needs white space or punctuation on the outer
                // side.
                bool left = !aws && (!is_punctuation(after) || bws || is_punctuation(before));
                bool right = !bws && (!is_punctuation(before) || aws || is_punctuation(after));
                bool open = left, close = right;
                if (c == '_') {
                    // An underscore inside a word is both left and right with no punctuation
                    // beside it, so it neither opens nor closes and "snake_case" stays intact. An
                    // asterisk in the same place may do both.
                    open = left && (!right || is_punctuation(before));
                    close = right && (!left || is_punctuation(after));
                }
                // Strikethrough takes exactly two tildes; runs of any other length stay text.
                bool delim = c != '~' || k == 2;
                if (delim && (open || close)) {
                    flush(i);
                    DelimiterRun d;
                    d.ch = c;
                    d.count = d.remaining = k;
                    d.can_open = open;
                    d.can_close = close;
                    toks.emplace_back(std::move(d));
                    i = j;
                    lit = i;
                } else {
                    i = j;
                }
                continue;
            }
            case '<': {
                // The flush has to come before angle, which appends its own tokens, or the text
                // before the "<" would land after them. The same holds for link below.
                flush(i);
                lit = i;
                if (auto e = angle(i)) {
                    i = *e;
                    lit = i;
                } else {
                    ++i;
                }
                continue;
            }
            case '!':
            case '[': {
                bool image = c == '!';
                if (image && (i + 1 >= text.size() || text[i + 1] != '[')) {
                    ++i;
                    continue;
                }
                if (depth >= LINK_DEPTH) {
                    ++i;
                    continue;
                }
                flush(i);
                lit = i;
                if (auto e = link(image ? i + 1 : i, image)) {
                    i = *e;
                    lit = i;
                } else {
                    // After a failed image only the "!" is passed, so the "[" behind it gets its
                    // own try as an ordinary link.
                    ++i;
                }
                continue;
            }
            default:
                // Plain text up to the next character that can start markup.
                ++i;
                while (i < text.size() && !starts_markup(static_cast<unsigned char>(text[i])))
                    ++i;
            }
        }
        flush(text.size());
    }

    void pair_emphasis() {
        // Holds the indices into `toks` of runs that can still open, innermost last. Pairing only
        // changes the runs in place, so the indices and references stay valid.
        std::vector<std::size_t> stack;
        // For each kind of closer (character, length modulo 3, whether it
        // can open), the stack depth below which a search already found no
        // opener: later closers of that kind stop there, so text of many
        // unmatched delimiters costs linear time.
        std::unordered_map<int, std::size_t> bottom;
        for (std::size_t idx = 0; idx < toks.size(); ++idx) {
            auto *c = std::get_if<DelimiterRun>(&toks[idx]);
            if (!c)
                continue;
            while (c->can_close && c->remaining > 0) {
                // Multiplying by 8 leaves room for the other two parts, which together reach at
                // most 5, so keys never collide. A single "*" that can also open gives 42 * 8 + 1
                // * 2 + 1 = 339.
                const int key = c->ch * 8 + static_cast<int>(c->count % 3) * 2 + (c->can_open ? 1 : 0);
                std::size_t floor = std::min(bottom.count(key) ? bottom[key] : 0, stack.size());
                std::optional<std::size_t> hit;
                for (std::size_t s = stack.size(); s-- > floor;) {
                    auto &o = std::get<DelimiterRun>(toks[stack[s]]);
                    if (o.ch != c->ch || !o.can_open || o.remaining == 0)
                        continue;
                    if (c->ch == '~' && (o.remaining < 2 || c->remaining < 2))
                        continue;
                    // When either run could both open and close, their original lengths must not
                    // add up to a multiple of three unless both are multiples themselves. In
                    // "*a**b*" this stops the "**" from pairing with either single asterisk, so
                    // the outer two pair and "**" is printed.
                    if ((c->can_open || o.can_close) && (o.count + c->count) % 3 == 0 &&
                        !(o.count % 3 == 0 && c->count % 3 == 0))
                        continue;
                    hit = s;
                    break;
                }
                if (!hit) {
                    bottom[key] = stack.size();
                    break;
                }
                auto &o = std::get<DelimiterRun>(toks[stack[*hit]]);
                // Strong is taken while both sides have two left, and the loop then goes on with
                // the rest. For "***a***" the first turn uses 2 for strong and the second uses 1
                // for emphasis.
                std::size_t use = (c->ch == '~' || (o.remaining >= 2 && c->remaining >= 2)) ? 2 : 1;
                std::uint8_t kind = c->ch == '~' ? 2 : use == 2 ? 1 : 0;
                o.remaining -= use;
                c->remaining -= use;
                o.opens.push_back(kind);
                c->closes.push_back(kind);
                // Openers above the match are dropped, since pairs may not cross: in "*a _b* c_"
                // the first underscore is lost as an opener and both underscores are printed.
                stack.resize(*hit + 1);
                if (o.remaining == 0)
                    stack.pop_back();
                // The stack may have shrunk below a recorded depth. Left as it was, that depth
                // would hide openers pushed later at the freed positions.
                for (auto &[k, b] : bottom)
                    b = std::min(b, stack.size());
            }
            if (c->can_open && c->remaining > 0)
                stack.push_back(idx);
        }
    }

    std::vector<model::Inline> convert() {
        std::vector<model::Inline> out;
        // Counters and not flags, because emphasis of one kind can nest: closing the inner pair
        // must leave the outer one in force.
        int counts[3] = {0, 0, 0};
        const model::Fmt *last_lit = nullptr;
        auto styled = [&](std::string_view t, const model::Fmt &f) {
            push_run(out, t, f, counts[0] > 0, counts[1] > 0, counts[2] > 0);
        };
        for (auto &tok : toks) {
            if (auto *l = std::get_if<Lit>(&tok)) {
                // The literal's text moves into a run of its own.
                push_run_owned(out, std::move(l->text), l->fmt, counts[0] > 0, counts[1] > 0, counts[2] > 0);
                last_lit = &l->fmt;
            } else if (auto *in = std::get_if<model::Inline>(&tok)) {
                if (auto *t = std::get_if<model::Text>(in))
                    styled(t->text, t->fmt);
                else
                    out.push_back(std::move(*in));
            } else {
                auto &d = std::get<DelimiterRun>(tok);
                // The order matters: closings take effect first, then leftover characters are
                // printed, then openings begin. Leftovers thus fall outside the emphasis on both
                // sides, so "***a**" prints one plain "*" before the strong "a".
                for (auto k : d.closes)
                    counts[k] = std::max(0, counts[k] - 1);
                if (d.remaining > 0) {
                    model::Fmt f = last_lit ? *last_lit : model::Fmt{};
                    f.bold = f.italic = f.strike = false;
                    styled(std::string(d.remaining, d.ch), f);
                }
                for (auto k : d.opens)
                    ++counts[k];
            }
        }
        return out;
    }
};

} // namespace

// Gives the key under which link looks up a reference, so the keys of a RefMap must be made the
// same way. White space is trimmed at the ends and each inner run becomes one space: "  Foo \n Bar
// " gives "foo bar".
std::string normalize_label(std::string_view label) {
    std::string joined;
    std::size_t i = 0;
    bool space = false;
    while (i < label.size()) {
        auto d = tx::utf8_decode(label, i);
        if (tx::is_white_space(d.c)) {
            space = true;
        } else {
            // The space is written only once a further character arrives, which drops trailing
            // white space without a second pass.
            if (space && !joined.empty())
                joined.push_back(' ');
            space = false;
            tx::utf8_append(joined, d.c);
        }
        i += d.length;
    }
    // The full lower-case mapping of the whole label: "İ" gives "i̇", and a
    // capital sigma at a word's end gives "ς".
    std::string out;
    // The root locale keeps the key independent of the machine's language settings; Turkish rules,
    // for one, would lower "I" differently.
    icu::UnicodeString::fromUTF8(joined).toLower(icu::Locale::getRoot()).toUTF8String(out);
    return out;
}

// Finds the first run of exactly n backticks that starts at p or later; longer and shorter runs do
// not match. The lists must be in ascending order. With 1 -> {2, 4}, p = 3 and n = 1 give 4.
std::optional<std::size_t> closing_run(const BacktickRuns &runs, std::size_t p, std::size_t n) {
    if (runs.empty())
        return std::nullopt;
    auto it = runs.find(n);
    if (it == runs.end())
        return std::nullopt;
    auto lb = std::lower_bound(it->second.begin(), it->second.end(), p);
    if (lb == it->second.end())
        return std::nullopt;
    return *lb;
}

namespace {

// Styles are only added: what `base` already has stays set even when the flag passed in is false.
model::Fmt run_fmt(const model::Fmt &base, bool italic, bool bold, bool strike) {
    model::Fmt f = base;
    f.italic = f.italic || italic;
    f.bold = f.bold || bold;
    f.strike = f.strike || strike;
    return f;
}

// The last item when it is text in format `f`, which a new run joins.
model::Text *joinable_tail(std::vector<model::Inline> &items, const model::Fmt &f) {
    // The pointer goes into the vector, so it must be used before another item is appended.
    if (items.empty())
        return nullptr;
    auto *t = std::get_if<model::Text>(&items.back());
    return t && t->fmt == f ? t : nullptr;
}

// A run joins the last one when their formats agree; `text` is a string
// moved in or a view copied.
template <class Text>
void push_text_run(std::vector<model::Inline> &items, Text &&text, const model::Fmt &base, bool italic, bool bold,
                   bool strike) {
    if (text.empty())
        return;
    model::Fmt f = run_fmt(base, italic, bold, strike);
    // Joining keeps neighbouring items from sharing a format, so a text split over several tokens
    // still comes out as one run. In the other branch the forward lets an owned string hand over
    // its buffer, while a view is copied.
    if (model::Text *t = joinable_tail(items, f))
        t->text += text;
    else
        items.emplace_back(model::Text{std::string(std::forward<Text>(text)), std::move(f)});
}

void push_run_owned(std::vector<model::Inline> &items, std::string &&text, const model::Fmt &base, bool italic,
                    bool bold, bool strike) {
    push_text_run(items, std::move(text), base, italic, bold, strike);
}

} // namespace

void push_run(std::vector<model::Inline> &items, std::string_view text, const model::Fmt &base,
              bool italic, bool bold, bool strike) {
    push_text_run(items, text, base, italic, bold, strike);
}

std::vector<model::Inline> parse_inlines(std::string_view text, const model::Fmt &base,
                                         std::size_t depth, const RefMap &refs) {
    // Text where nothing can start markup is one run as it stands: what the
    // passes below would make of it, without their tokens.
    const auto first = std::find_if(text.begin(), text.end(),
                                    [](char c) { return Parser::starts_markup(static_cast<unsigned char>(c)); });
    // Characters such as "]" and ">" do not prevent this short way, as they mean nothing without
    // an opening "[" or "<". Empty text gives an empty list, not an empty run.
    if (first == text.end()) {
        std::vector<model::Inline> out;
        if (!text.empty())
            out.emplace_back(model::Text{std::string(text), base});
        return out;
    }
    Parser p(text, base, depth, refs);
    // The order is fixed: pairing needs the complete token list, and convert reads the pairs it
    // recorded and moves the text out of the tokens, so it can run only once.
    p.first_pass(static_cast<std::size_t>(first - text.begin()));
    p.pair_emphasis();
    return p.convert();
}

} // namespace scribola_formats::markdown
