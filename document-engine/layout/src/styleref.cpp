// STYLEREF instructions and the style index that evaluates them.
#include "scribola_layout/styleref.hpp"

#include <algorithm>
#include <limits>

#include <unicode/uchar.h>

#include "core_base/case_map.hpp"
#include "core_base/text.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/section.hpp"
#include "scribola_doc/styles.hpp"
#include "scribola_layout/cache.hpp"
#include "scribola_layout/fields.hpp"

namespace scribola_layout::styleref {

namespace {

namespace text = core_base::text;

// A style name in lower case, every letter of it: a field may name the style
// in any case.
std::string lower_name(std::string_view name) {
    // The result can differ in byte length from the input, since a non-ASCII letter goes through
    // the full case mapping, so the reserve is only a hint.
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        const auto d = text::utf8_decode(name, i);
        if (d.c < 0x80) out += text::ascii_lower(char(d.c));
        else text::append_case_mapped(out, d.c, text::Case::Lower);
        // A decode that reports length 0 still moves on by one byte, so the loop comes to an end
        // on any input.
        i += d.length ? d.length : 1;
    }
    return out;
}

// One piece of a field instruction. The quoted mark keeps a quoted text that begins with a
// backslash from being read as a switch in parse.
struct Token {
    std::string text;
    bool quoted = false;
};

// Splits at white space and at quotes. A quote also ends a bare word, so a"b c" gives the two
// tokens a and b c. A bare token starts at a character that is neither space nor quote and so is
// not empty, which parse relies on when it reads front(); a quoted token may be empty.
std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto d = text::utf8_decode(s, i);
        if (text::is_white_space(d.c)) {
            i += d.length;
            continue;
        }
        Token t;
        if (s[i] == '"') {
            t.quoted = true;
            ++i;
            // An opening quote without a partner takes the rest of the instruction.
            while (i < s.size() && s[i] != '"') {
                // A backslash escapes only a quote or another backslash. Before any other
                // character it stays in the text.
                if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
                    t.text += s[i + 1];
                    i += 2;
                    continue;
                }
                t.text += s[i++];
            }
            if (i < s.size()) ++i; // the closing quote
        } else {
            while (i < s.size() && s[i] != '"') {
                const auto e = text::utf8_decode(s, i);
                if (text::is_white_space(e.c)) break;
                t.text.append(s.substr(i, e.length));
                i += e.length;
            }
        }
        out.push_back(std::move(t));
    }
    return out;
}

// The words are views into s, so they hold only as long as its storage does. In eval that is the
// label kept in the index entry.
std::vector<std::string_view> words_of(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0, start = std::string_view::npos;
    while (i < s.size()) {
        const auto d = text::utf8_decode(s, i);
        if (text::is_white_space(d.c)) {
            if (start != std::string_view::npos) out.push_back(s.substr(start, i - start));
            start = std::string_view::npos;
        } else if (start == std::string_view::npos) {
            start = i;
        }
        i += d.length;
    }
    if (start != std::string_view::npos) out.push_back(s.substr(start));
    return out;
}

// The span of a word from its first to its last letter or digit.
std::optional<std::string_view> alnum_core(std::string_view w) {
    // Only the ends are trimmed, punctuation between stays: "(2.1)." has its first digit at 1 and
    // end at 4, which gives "2.1". A word without a letter or digit gives nothing.
    std::size_t first = std::string_view::npos, end = 0;
    for (std::size_t i = 0; i < w.size();) {
        const auto d = text::utf8_decode(w, i);
        if (u_isalnum(UChar32(d.c))) {
            if (first == std::string_view::npos) first = i;
            end = i + d.length;
        }
        i += d.length;
    }
    if (first == std::string_view::npos) return std::nullopt;
    return w.substr(first, end - first);
}

std::optional<std::uint8_t> parse_u8(std::string_view s) {
    // A number above 255 gives nothing rather than a cut-off value, and eval then looks the text
    // up as a style name.
    const auto v = text::plus_digits(s);
    if (!v || *v > 255) return std::nullopt;
    return std::uint8_t(*v);
}

} // namespace

// The first token is taken as the field's keyword and skipped without a check. Bare words are
// joined by one space, so STYLEREF Heading 1 \l names the style "Heading 1"; a quoted argument
// counts only while no style text has been gathered.
StyleRef parse(std::string_view instruction) {
    StyleRef r;
    const auto tokens = tokenize(instruction);
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        const auto &t = tokens[i];
        if (t.quoted) {
            if (r.style.empty()) r.style = t.text;
            continue;
        }
        if (t.text.front() == '\\') {
            if (t.text.size() < 2) continue;
            // Only the character after the backslash decides, in either case; the rest of the
            // token is ignored.
            const char c = text::ascii_lower(t.text[1]);
            switch (c) {
            // These switches take an argument. Stepping over it keeps a format name such as
            // MERGEFORMAT out of the style's name.
            case '#': case '*': case '@': ++i; break;
            case 'l': r.from_bottom = true; break;
            case 'p': r.position = true; break;
            case 't': r.suppress = true; break;
            // The number switches overwrite each other, so the last one in the instruction holds.
            // \r and \w share one value and give the same result.
            case 'n': r.number = StyleRef::Number::N; break;
            case 'r': case 'w': r.number = StyleRef::Number::Rw; break;
            case 's': r.number = StyleRef::Number::S; break;
            default: break;
            }
            continue;
        }
        if (!r.style.empty()) r.style += ' ';
        r.style += t.text;
    }
    return r;
}

// Asks whether a STYLEREF field stands in one of doc.parts. The kind of the part is not tested, so
// a field in a footnote part counts too.
bool headers_use_styleref(const scribola_doc::Document &doc) {
    bool found = false;
    for (const auto &[id, part] : doc.parts) {
        for (const auto &b : part.blocks) {
            scribola_doc::for_each_para(*b, [&](const scribola_doc::Paragraph &p) {
                // The callback returns nothing and so cannot end the walk; once a field is found,
                // the remaining calls return at once.
                if (found) return;
                for (const auto &o : p.objects) {
                    const auto *f = o.as<scribola_doc::para::InlineObject::Field>();
                    if (!f) continue;
                    std::string_view w = f->instr;
                    std::size_t a = 0;
                    while (a < w.size() && text::is_white_space(text::utf8_decode(w, a).c)) a += text::utf8_decode(w, a).length;
                    w.remove_prefix(a);
                    std::size_t b = 0;
                    while (b < w.size() && !text::is_white_space(text::utf8_decode(w, b).c)) b += text::utf8_decode(w, b).length;
                    w = w.substr(0, b);
                    while (!w.empty() && w.front() == '=') w.remove_prefix(1);
                    if (text::ascii_iequal(w, "STYLEREF")) {
                        found = true;
                        return;
                    }
                }
            });
            if (found) return true;
        }
    }
    return false;
}

// Turns each control character into one space before trimming, so a tab or line break still
// separates words: "A", tab, "B" becomes "A B". Runs of spaces inside the text are not collapsed.
std::string clean_text(std::string_view in) {
    std::string s;
    s.reserve(in.size());
    for (std::size_t i = 0; i < in.size();) {
        const auto d = text::utf8_decode(in, i);
        if (d.c < 0x20 || (d.c >= 0x7F && d.c <= 0x9F)) s += ' ';
        else s.append(in.substr(i, d.length));
        i += d.length;
    }
    return std::string(text::trim_white_space_loose_end(s));
}

// A fixed hash serves: the paths are the document's own block paths, one per
// paragraph, and the index lives for one pass.
std::size_t PathHash::operator()(const scribola_doc::Path &p) const noexcept {
    std::size_t h = 1469598103934665603ull;
    // Multiplying after each xor makes the order of the indices count, and unsigned arithmetic may
    // wrap here without harm.
    for (auto v : p.ix) h = (h ^ v) * 1099511628211ull;
    return h;
}

// Builds the entries in the order para_paths gives, which is the order eval searches in. The list
// counters run along with the walk, so leaving out a numbered paragraph would change the labels of
// those after it.
StyleIndex StyleIndex::build(const scribola_doc::Document &doc) {
    using scribola_doc::NumFormat;
    StyleIndex x;
    for (const auto &st : doc.styles->styles) {
        const bool chr = st.kind == scribola_doc::styles::StyleKind::Character;
        // A name goes in only where no key stands yet, while an id overwrites. So an id beats an
        // equal name whichever comes first, and of two styles with the same name the first one
        // holds.
        x.styles.try_emplace(lower_name(st.name), st.id, chr);
        x.styles.insert_or_assign(lower_name(st.id), std::pair(st.id, chr));
    }
    scribola_doc::numbering::Counters counters;
    std::unordered_map<std::string, std::uint32_t> nth;
    const auto &nb = *doc.numbering;
    for (const auto &path : doc.para_paths(scribola_doc::StoryRef::body())) {
        const auto *b = doc.block(scribola_doc::StoryRef::body(), path);
        const auto *p = b ? b->para() : nullptr;
        if (!p) continue;
        Entry e;
        e.path = path;
        e.style = p->props.style.value_or("Normal");
        auto &count = nth[e.style];
        // The first paragraph of a style gets 1, and the count stops at the largest value instead
        // of wrapping to 0.
        if (count != std::numeric_limits<std::uint32_t>::max()) ++count;
        e.nth = count;

        std::optional<scribola_doc::props::NumRef> num = p->props.numbering;
        // The paragraph's own numbering goes before its style's. An own num of 0 also skips this
        // lookup, and so switches the style's numbering off.
        if (!num) num = doc.styles->resolve_para_in(p->props).numbering;
        if (num && num->num != 0) {
            // This advances the shared counters, so it runs for bullets as well, and must run
            // before the counts are read below.
            auto label = counters.next_label(nb, num->num, num->level);
            if (label && label->second.format != NumFormat::Bullet) {
                const auto &own = label->second;
                e.label = label->first;
                const auto inst = std::find_if(nb.nums.begin(), nb.nums.end(),
                                               [&](const auto &n) { return n.id == num->num; });
                const auto *counts = inst != nb.nums.end() && counters.counts.count(inst->abstract_id)
                                         ? &counters.counts.at(inst->abstract_id)
                                         : nullptr;
                // The cap keeps the level within 0 to 8, and with it the marks below within %1 to
                // %9.
                const std::size_t top = std::min<std::size_t>(num->level, 8);
                for (std::size_t i = 0; i <= top; ++i) {
                    const auto lv = nb.level(num->num, std::uint8_t(i));
                    if (!lv || lv->format == NumFormat::Bullet || lv->format == NumFormat::None) continue;
                    std::uint32_t v = counts ? (*counts)[i] : 0;
                    // A count of 0 is read as a level not yet reached, which then shows its start
                    // value.
                    if (v == 0) v = lv->start;
                    const NumFormat f = own.legal && lv->format != NumFormat::DecimalZero ? NumFormat::Decimal : lv->format;
                    const char mark[3] = {'%', char('1' + i), '\0'}; // i is at most 8
                    // The flag tells whether the label's own pattern prints this level. At the
                    // second level "%1.%2" sets it for both numbers, while "%2)" leaves it false
                    // for the first; eval adds the unprinted ones as context.
                    e.numbers.emplace_back(scribola_doc::section::format(f, v), own.text.find(mark) != std::string::npos);
                }
            }
        }

        std::size_t at = 0;
        // Runs carry only lengths, so at keeps the byte offset. It advances past every run, even
        // one skipped for having no character style or for ends that do not fall on boundaries.
        for (const auto &run : p->runs) {
            const std::size_t end = at + run.len;
            if (run.props.style && p->is_boundary(at) && p->is_boundary(std::min(end, p->text.size())) &&
                end <= p->text.size()) {
                std::string t = p->text.substr(at, run.len);
                for (std::size_t k; (k = t.find(scribola_doc::para::OBJ)) != std::string::npos;) t.erase(k, 3);
                // Text of the same character style is joined, so a phrase split over several runs
                // is one match. A run without a style in between adds nothing and does not break
                // the join.
                if (!e.chars.empty() && e.chars.back().first == *run.props.style) e.chars.back().second += t;
                else e.chars.emplace_back(*run.props.style, std::move(t));
            }
            at = end;
        }
        e.text = clean_text(p->plain_text());
        // The size is the index the entry is about to get, so this must come before the push_back.
        x.by_path.emplace(path, x.entries.size());
        x.entries.push_back(std::move(e));
    }
    return x;
}

// Finds the entry for the field, then gives its text, number or position. An unknown style, a
// heading number out of range, an empty index and a search without a match all give the
// kNoParagraph text, not an empty string.
std::string StyleIndex::eval(std::string_view instruction, const Scope &scope) const {
    const std::string error(kNoParagraph);
    const StyleRef ref = parse(instruction);
    const std::string name(text::trim_white_space_loose_end(ref.style));

    // The style: a number 1 to 9 names that heading level.
    std::pair<std::string, bool> style;
    if (const auto n = parse_u8(name)) {
        // "0" and "12" are errors here; "300" never gets this far, since parse_u8 refuses it.
        if (*n < 1 || *n > 9) return error;
        const std::string d = std::to_string(*n);
        // For 3 the keys "heading 3" and "heading3" are tried in turn, and failing both the id
        // Heading3 is assumed, which matches only paragraphs that carry it.
        if (auto it = styles.find("heading " + d); it != styles.end()) style = it->second;
        else if (auto jt = styles.find("heading" + d); jt != styles.end()) style = jt->second;
        else style = {"Heading" + d, false};
    } else {
        auto it = styles.find(lower_name(name));
        if (it == styles.end()) return error;
        style = it->second;
    }

    // Candidates in search order, each with whether it counts as above.
    const std::size_t n = entries.size();
    if (n == 0) return error;
    std::optional<std::size_t> found;
    bool above = false;
    std::string found_text;
    auto try_at = [&](std::size_t i, bool is_above) {
        const auto &e = entries[i];
        // For a character style the first matching text in the paragraph is taken, also when the
        // search runs towards the start of the document.
        if (style.second) {
            for (const auto &[id, t] : e.chars)
                if (id == style.first) {
                    found = i, above = is_above, found_text = clean_text(t);
                    return true;
                }
            return false;
        }
        if (e.style != style.first) return false;
        found = i, above = is_above, found_text = e.text;
        return true;
    };
    // Runs towards the start of the document; the entry at from itself is not tried.
    auto down = [&](std::size_t from, bool is_above) { // from-1 .. 0
        for (std::size_t i = from; i-- > 0;)
            if (try_at(i, is_above)) return true;
        return false;
    };
    auto up = [&](std::size_t from, std::size_t to, bool is_above) { // from .. to-1
        for (std::size_t i = from; i < to; ++i)
            if (try_at(i, is_above)) return true;
        return false;
    };
    if (scope.kind == Scope::Kind::Body) {
        // The entry at scope.first is tried first and counts as above. With first at 5 the order
        // is 5, 4 down to 0, then 6 to the end.
        const std::size_t a = std::min(scope.first, n - 1);
        if (!down(a + 1, true)) up(scope.first + 1, n, false);
    } else if (scope.kind == Scope::Kind::Page && scope.first <= scope.last) {
        // The page's entries run from first to last, both included. They are tried before those
        // ahead of the page and those after it, and a match on the page counts as below.
        const std::size_t f = scope.first, l = std::min(scope.last, n - 1);
        bool hit = false;
        if (f < n) {
            if (ref.from_bottom) {
                // Testing before the decrement lets the unsigned index stop at f, also when f is
                // 0.
                for (std::size_t i = l + 1; i-- > f;)
                    if ((hit = try_at(i, false))) break;
            } else {
                hit = up(f, l + 1, false);
            }
        }
        if (!hit && !down(std::min(f, n), true)) up(scope.last + 1, n, false);
    } else {
        // A page whose first lies past its last ends up here too: it has no entries of its own, so
        // the search goes back from first and then forward.
        const std::size_t f = scope.first;
        if (!down(std::min(f, n), true)) up(f, n, false);
    }
    if (!found) return error;
    const Entry &e = entries[*found];

    std::string out;
    auto nth_text = [&] { return std::to_string(e.nth); };
    switch (ref.number) {
    case StyleRef::Number::None:
        // With the position asked for and no number, only the word above or below is given,
        // without the text.
        if (!ref.position) out = found_text;
        break;
    case StyleRef::Number::S: {
        if (e.label) {
            const auto w = words_of(*e.label);
            // Takes the last word of the label that holds a letter or digit: "Article 2.1." gives
            // "2.1".
            for (std::size_t i = w.size(); i-- > 0;)
                if (auto core = alnum_core(w[i])) {
                    out = std::string(*core);
                    break;
                }
        }
        if (out.empty()) out = nth_text();
        break;
    }
    case StyleRef::Number::N:
    case StyleRef::Number::Rw: {
        if (!e.label) {
            // A paragraph without a label is numbered by its place among the paragraphs of its
            // style.
            out = nth_text();
            break;
        }
        if (ref.suppress) {
            std::string joined;
            for (auto w : words_of(*e.label)) {
                // Words that hold none of the level numbers are dropped: "Section 1.2" with the
                // numbers 1 and 2 leaves "1.2". If nothing is left, the whole label is used.
                const bool holds = std::any_of(e.numbers.begin(), e.numbers.end(), [&](const auto &num) {
                    return !num.first.empty() && w.find(num.first) != std::string_view::npos;
                });
                if (!holds) continue;
                if (!joined.empty()) joined += ' ';
                joined += w;
            }
            out = joined.empty() ? std::string(text::trim_white_space_loose_end(*e.label)) : joined;
        } else {
            out = std::string(text::trim_white_space_loose_end(*e.label));
        }
        while (!out.empty() && out.back() == '.') out.pop_back();
        if (ref.number == StyleRef::Number::Rw && e.numbers.size() >= 2) {
            std::string context;
            // The last number is left out, and of the others those the label already prints.
            // Numbers 1 (not printed) and a (printed) with the label "a)" give "1.a)".
            for (std::size_t i = 0; i + 1 < e.numbers.size(); ++i) {
                if (e.numbers[i].second) continue;
                if (!context.empty()) context += '.';
                context += e.numbers[i].first;
            }
            if (!context.empty()) out = context + "." + out;
        }
        break;
    }
    }
    if (ref.position) {
        if (!out.empty()) out += ' ';
        out += above ? "above" : "below";
    }
    return out;
}

} // namespace scribola_layout::styleref

namespace scribola_layout {

// What the index was built from, kept beside it so that a later call can tell whether it still
// holds.
struct LayoutCache::StyleIndexMemo {
    std::vector<scribola_doc::BlockRef> blocks; // held, so their identity stays theirs
    std::uint64_t fingerprint = 0;
    std::shared_ptr<const styleref::StyleIndex> index;
};

std::shared_ptr<const styleref::StyleIndex> LayoutCache::style_index(const scribola_doc::Document &doc) {
    // Blocks are compared by identity and not by content, so a changed block has to arrive as a
    // new object or with a new fingerprint for the index to be built again.
    if (const auto &m = style_index_memo; m && m->fingerprint == fingerprint && m->blocks.size() == doc.body.size()) {
        bool same = true;
        std::size_t i = 0;
        for (const auto &b : doc.body)
            if (b.get() != m->blocks[i++].get()) {
                same = false;
                break;
            }
        if (same) return m->index;
    }
    auto memo = std::make_shared<StyleIndexMemo>();
    memo->blocks.reserve(doc.body.size());
    for (const auto &b : doc.body) memo->blocks.push_back(b);
    memo->fingerprint = fingerprint;
    memo->index = std::make_shared<const styleref::StyleIndex>(styleref::StyleIndex::build(doc));
    // The memo is replaced as a whole; a caller that still holds the former index keeps it alive
    // through its shared pointer.
    style_index_memo = memo;
    return memo->index;
}

} // namespace scribola_layout
