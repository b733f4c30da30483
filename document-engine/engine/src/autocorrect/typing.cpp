// AutoCorrect while typing: the word the user has just finished is corrected
// in place (*bold* and _italic_, TWo INitial CApitals, cAPS LOCK, the
// replacement lists, ordinal suffixes, addresses made links, capitals at the
// start of sentences and cells and for day names), leaving a memo from which
// an immediate undo teaches the exception lists.
#include <algorithm>
#include <array>
#include <vector>

#include <unicode/uchar.h>

#include "autocorrect/handlers.hpp"
#include "core_base/text.hpp"
#include "paragraphs/handlers.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_proof/lang.hpp"

namespace scribola_engine::autocorrect {

// Only the part before the first '-' or '_' is compared, so "az-Latn-AZ" and "az_AZ" both reduce
// to "az"; a tag with neither sign is compared whole, since substr with npos takes everything.
// Turkish is recognised by from_tag instead.
bool is_turkic(std::string_view tag) {
    using namespace scribola_proof::lang;
    const std::string_view primary = core_base::text::trim_white_space(tag.substr(0, tag.find_first_of("-_")));
    return from_tag(tag) == ProofLang::Tr || core_base::text::ascii_iequal(primary, "az") ||
           core_base::text::ascii_iequal(primary, "aze") || core_base::text::ascii_iequal(primary, "crh");
}

namespace {

using core_base::text::is_white_space;
using core_base::text::utf8_decode;
using scribola_doc::Paragraph;
using scribola_doc::Pos;
using scribola_doc::props::CharProps;
using session::LastAutocorrect;
using session::AutoCorrectPrefs;
using session::Selection;

using Status = core_base::Result<void, CmdError>;

constexpr char32_t OBJECT_CHAR = 0xFFFC;

// One decoded character with its byte position and byte length in the text it was read from. Edits
// work on these byte ranges, not on character counts.
struct Char {
    char32_t c = 0;
    std::size_t at = 0, len = 0;
};

// The characters of text[from, to).
std::vector<Char> chars_of(std::string_view text, std::size_t from, std::size_t to) {
    std::vector<Char> out;
    for (std::size_t i = from; i < to;) {
        const auto d = utf8_decode(text, i);
        // A failed decode reports length 0; stepping one byte instead keeps the loop moving and
        // still covers every byte of the range.
        const std::size_t n = d.length ? d.length : 1;
        out.push_back({d.c, i, n});
        i += n;
    }
    return out;
}

// The character that ends at `off` (off > 0).
Char char_before(std::string_view text, std::size_t off) {
    const std::size_t start = core_base::text::utf8_back(text, off);
    const auto d = utf8_decode(text, start);
    return {d.c, start, off - start};
}

// Signs that finish a word when typed, as a space does. They also count as trailing punctuation in
// strip_trailing_punctuation.
bool is_trigger(char32_t c) {
    return c == ',' || c == '.' || c == ';' || c == ':' || c == '!' || c == '?';
}

bool is_opening(char32_t c) {
    return c == '"' || c == '\'' || c == '(' || c == '[' || c == 0x201C || c == 0x2018;
}

bool is_closing(char32_t c) {
    return c == '"' || c == '\'' || c == ')' || c == ']' || c == 0x201D || c == 0x2019;
}

// ASCII is answered by a plain range test, and ICU properties decide the rest. A character without
// case is neither upper nor lower, so code here must not treat "not upper" as "lower".
bool is_upper(char32_t c) {
    return c < 0x80 ? (c >= 'A' && c <= 'Z') : u_isUUppercase(static_cast<UChar32>(c));
}

bool is_lower(char32_t c) {
    return c < 0x80 ? (c >= 'a' && c <= 'z') : u_isULowercase(static_cast<UChar32>(c));
}

bool is_digit(char32_t c) {
    return c >= '0' && c <= '9';
}

// The text without the characters at its end that `drop` picks.
std::string_view trim_end_if(std::string_view s, bool (*drop)(char32_t)) {
    while (!s.empty()) {
        const Char last = char_before(s, s.size());
        if (!drop(last.c))
            break;
        s = s.substr(0, last.at);
    }
    return s;
}

bool is_white(char32_t c) {
    return is_white_space(c);
}

std::string_view trim_end_white(std::string_view s) {
    return trim_end_if(s, is_white);
}

std::string_view trim_end_closing(std::string_view s) {
    return trim_end_if(s, is_closing);
}

// The last white-space-separated word, opening signs removed from its start.
std::string_view last_word(std::string_view t) {
    std::size_t start = t.size();
    while (start > 0) {
        const Char c = char_before(t, start);
        if (is_white_space(c.c))
            break;
        start = c.at;
    }
    std::string_view w = t.substr(start);
    while (!w.empty()) {
        const auto d = utf8_decode(w, 0);
        if (!is_opening(d.c))
            break;
        w.remove_prefix(d.length ? d.length : 1);
    }
    return w;
}

// Whether the text before a word ends a sentence.
bool sentence_ends(std::string_view before, const AutoCorrectPrefs& ac) {
    std::string_view t = trim_end_white(before);
    // Nothing but white space before the word means it opens the paragraph, which counts as a
    // sentence start.
    if (t.empty())
        return true;
    // Equal sizes mean no white space was trimmed, so the word is joined to what precedes it and
    // cannot start a sentence.
    if (t.size() == before.size())
        return false;
    t = trim_end_closing(t);
    if (t.empty())
        return false;
    // Looking at one byte is enough, because bytes of multi-byte UTF-8 characters never equal an
    // ASCII sign. Two dots at the end are read as an ellipsis, not as a sentence end.
    const char last = t.back();
    if ((last != '.' && last != '!' && last != '?') || (t.size() >= 2 && t.ends_with("..")))
        return false;
    const std::string_view w = last_word(t);
    const auto cs = chars_of(w, 0, w.size());
    if (cs.size() == 2 && is_upper(cs[0].c))
        return false; // an initial such as "J."
    return !ac.is_exception(lower(w));
}

// Decides whether a word may have its first letter raised; `next` is the sign typed after it, or a
// newline at Enter. Plain lower-case words such as "don't" pass, while "iPhone", "x2" and words
// with a dot inside do not.
bool capitalisable(std::string_view word, char32_t next) {
    // A single letter with a dot, typed or already in the word, is more likely an abbreviation or
    // a list mark than a word, so "a." is left as it is.
    if (next == '.' || word.ends_with('.')) {
        std::string_view bare = word;
        while (bare.ends_with('.'))
            bare.remove_suffix(1);
        if (char_count(bare) < 2)
            return false;
    }
    if (word.empty())
        return false;
    // These two must be accepted before the test for inner dots below, which would reject them.
    if (word == "e.g." || word == "i.e.")
        return true;
    std::string_view bare = word;
    while (bare.ends_with('.'))
        bare.remove_suffix(1);
    if (bare.find('.') != std::string_view::npos)
        return false;
    const auto cs = chars_of(word, 0, word.size());
    if (!is_lower(cs.front().c) || !cmd::is_letter(cs.front().c))
        return false;
    return std::all_of(cs.begin(), cs.end(), [](const Char& c) {
        return (cmd::is_letter(c.c) || c.c == '\'' || c.c == 0x2019 || c.c == '-' || c.c == '.') &&
               !is_upper(c.c);
    });
}

// Gives the lower-case last word with its dot when the text ends in a full stop, otherwise an
// empty string. After "See Approx. " it gives "approx.", the same form sentence_ends uses to query
// the exceptions, so a learned entry will match later.
std::string abbreviation_before(std::string_view before) {
    const std::string_view t = trim_end_closing(trim_end_white(before));
    if (!t.ends_with('.'))
        return {};
    return lower(last_word(t));
}

// The c < 0x80 test must come before the cast: narrowed to a char, a code point such as 0x12E
// would turn into '.' and match wrongly.
bool ascii_alnum_or(char32_t c, std::string_view extra) {
    return cmd::is_letter(c) || is_digit(c) ||
           (c < 0x80 && extra.find(static_cast<char>(c)) != std::string_view::npos);
}

// A deliberately simple shape test, not a full address grammar: a non-empty name before the first
// '@', at least two domain labels, none empty, and a last label of two or more letters. A second
// '@' falls into the domain and is refused there.
bool is_email(std::string_view w) {
    const std::size_t at = w.find('@');
    if (at == std::string_view::npos || at == 0 || w[0] == '.')
        return false;
    for (const Char& c : chars_of(w, 0, at))
        if (!ascii_alnum_or(c.c, "._%+-"))
            return false;
    const std::string_view domain = w.substr(at + 1);
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = domain.find('.', start);
        // At the last label dot is npos, so the length becomes a huge number that substr cuts to
        // what is left.
        parts.push_back(domain.substr(start, dot - start));
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    if (parts.size() < 2)
        return false;
    for (std::string_view part : parts) {
        if (part.empty())
            return false;
        for (const Char& c : chars_of(part, 0, part.size()))
            if (!ascii_alnum_or(c.c, "-"))
                return false;
    }
    const auto last = chars_of(parts.back(), 0, parts.back().size());
    return last.size() >= 2 &&
           std::all_of(last.begin(), last.end(), [](const Char& c) { return cmd::is_letter(c.c); });
}

// Accepts one to nine ASCII digits followed by the matching lower-case English suffix. The size
// limit of 11 keeps the number at 999999999 or less, so stoul cannot overflow.
bool is_ordinal(std::string_view w) {
    if (w.size() < 3 || w.size() > 11)
        return false;
    const std::string_view digits = w.substr(0, w.size() - 2);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // The last two digits decide, since 11 to 13 take "th" whatever their last digit. 112 gives 12
    // and keeps "th"; 121 gives 21, whose last digit 1 selects "st".
    const unsigned last_two = static_cast<unsigned>(std::stoul(std::string(digits))) % 100;
    std::string_view suffix = "th";
    if (last_two < 11 || last_two > 13) {
        switch (last_two % 10) {
        case 1:
            suffix = "st";
            break;
        case 2:
            suffix = "nd";
            break;
        case 3:
            suffix = "rd";
            break;
        default:
            break;
        }
    }
    return w.substr(w.size() - 2) == suffix;
}

// The language of the text at `at`: its tag (resolved through the styles, else
// the session's default language), whether it counts as English and whether
// it follows the Turkic case rules.
struct Language {
    // These defaults are what language_at returns when neither the text nor the session names a
    // language: English, with ordinary case rules.
    bool english = true;
    bool turkic = false;
};

Language language_at(const Session& s, const Paragraph& p, std::size_t at) {
    // The lookup uses at + 1 so that it reads the run holding the character that starts at `at`,
    // not the run that ends there.
    std::optional<std::string> tag =
        s.document.styles->resolve_char_in(p.props.style, nullptr, p.props_at(at + 1)).lang;
    if (!tag || tag->empty())
        tag = s.default_language;
    if (!tag || tag->empty())
        return {};
    return {is_english(scribola_proof::lang::from_tag(*tag)), is_turkic(*tag)};
}

// Replaces text[from, to) of the caret's paragraph with `with`, in the
// formatting of the run holding `from` without its symbol font. Gives the
// change in length.
core_base::Result<std::ptrdiff_t, CmdError> replace_in(Session& s, const Pos& at, std::size_t from,
                                                       std::size_t to, std::string_view with) {
    // The selection is left where it was, so a caller must shift its own offsets and the caret by
    // the result. Changing "..." to the one-character ellipsis gives 0, because both take three
    // bytes in UTF-8.
    SEVO_TRY(auto pm, s.document.para_mut(at.story, at.path));
    Paragraph& p = *pm;
    // The formatting has to be copied before the deletion, which may remove the run it comes from.
    CharProps props = p.props_at(from + 1);
    if (props.rare->sym_font)
        props.rare.mut().sym_font.reset();
    SEVO_CHECK(p.delete_(from, to));
    SEVO_CHECK(p.insert_text(from, with, props));
    p.touch();
    return static_cast<std::ptrdiff_t>(with.size()) - static_cast<std::ptrdiff_t>(to - from);
}

// Shifts an offset by a signed length change and stops at 0, so a negative sum cannot wrap round
// to a huge unsigned offset.
std::size_t moved(std::size_t off, std::ptrdiff_t by) {
    const std::ptrdiff_t v = static_cast<std::ptrdiff_t>(off) + by;
    return v < 0 ? 0 : static_cast<std::size_t>(v);
}

void set_caret(Session& s, const Pos& at, std::size_t off) {
    s.selection = Selection::caret(Pos{at.story, at.path, off});
}

// ---- *bold* and _italic_ ----

struct EmphasisSpan {
    std::size_t open = 0, close = 0; // offsets of the two delimiters
    char delim = '*';
};

// Looks for a delimited stretch ending at the caret and changes nothing. With `at_end` the closing
// delimiter must be right before the caret; otherwise a typed space or trigger stands between. For
// "*bold* " with the caret at 7, the space is at 6, the closing sign at 5 and the opening one at
// 0.
std::optional<EmphasisSpan> find_emphasis(const Session& s, bool at_end) {
    const AutoCorrectPrefs& ac = s.autocorrect;
    if (!ac.enabled || !ac.bold_italic || cmd::para::restricts_formatting(s))
        return std::nullopt;
    const Pos at = s.selection.focus;
    const Paragraph* p = s.document.para_at(at);
    if (!p || !p->is_boundary(at.off))
        return std::nullopt;
    const std::string_view text = p->text;
    std::size_t closing = at.off;
    if (!at_end) {
        if (at.off == 0)
            return std::nullopt;
        const Char c = char_before(text, at.off);
        if (c.c != ' ' && !is_trigger(c.c))
            return std::nullopt;
        closing = c.at;
    }
    if (closing == 0 || (text[closing - 1] != '*' && text[closing - 1] != '_'))
        return std::nullopt;
    const std::size_t g = closing - 1;
    const char delim = text[g];
    // A delimiter at offset 0 can have no partner, and g - 1 below would wrap round.
    if (g == 0)
        return std::nullopt;
    // The nearest earlier delimiter of the same kind is taken, so the inner text never contains
    // that sign. In "**" the two are neighbours, the inner text is empty and nothing happens.
    const std::size_t l = text.rfind(delim, g - 1);
    if (l == std::string_view::npos)
        return std::nullopt;
    const std::string_view inner = text.substr(l + 1, g - l - 1);
    if (inner.empty())
        return std::nullopt;
    const auto cs = chars_of(inner, 0, inner.size());
    if (is_white_space(cs.front().c) || is_white_space(cs.back().c))
        return std::nullopt;
    // At least one letter or numeric character is required, so a row of signs such as "*--*" stays
    // as typed.
    bool alnum = false;
    for (const Char& c : cs) {
        if (c.c == OBJECT_CHAR)
            return std::nullopt;
        alnum = alnum || cmd::is_letter(c.c) ||
                u_getIntPropertyValue(static_cast<UChar32>(c.c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
    }
    if (!alnum)
        return std::nullopt;
    // The opening sign must start a word. In "2*3* " the character before it is '2', so the
    // arithmetic is not turned into bold text.
    if (l > 0) {
        const Char before = char_before(text, l);
        if (!is_white_space(before.c) && !is_opening(before.c) && before.c != '{')
            return std::nullopt;
    }
    if (s.track_changes()) {
        // Only the author's own pending insertion may be reformatted in place.
        const auto& revisions = *s.document.revisions;
        std::size_t start = 0;
        for (const auto& run : p->runs) {
            const std::size_t end = start + run.len;
            // Each run that overlaps the span, delimiters included, must pass; one run of older
            // text or of another author is enough to refuse.
            if (end > l && start < g + 1) {
                const auto& r = run.props;
                if (!r.ins || r.del || *r.ins >= revisions.size() ||
                    revisions[*r.ins].author != s.author())
                    return std::nullopt;
            }
            start = end;
        }
    }
    return EmphasisSpan{l, g, delim};
}

// ---- the word ----

bool touches_deleted_text(const Paragraph& p, std::size_t from, std::size_t to) {
    std::size_t start = 0;
    for (const auto& run : p.runs) {
        const std::size_t end = start + run.len;
        if (run.props.del && end > from && start < to)
            return true;
        start = end;
    }
    return false;
}

// Correct spellings that have the cAPS LOCK pattern of one small letter followed by capitals.
// Without this list "iOS" would become "Ios". The comparison is exact.
constexpr std::array<std::string_view, 9> MIXED_CASE_TERMS = {
    "eSATA", "iSCSI", "mRNA", "tRNA", "rRNA", "cDNA", "eSIM", "vCPU", "iOS"};

constexpr std::array<std::string_view, 7> DAYS = {"monday", "tuesday",  "wednesday", "thursday",
                                                  "friday", "saturday", "sunday"};

// Used only for an emoticon at the end of a longer word. No key is the ending of another, so the
// order of the entries does not affect the match.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> EMOTICONS = {{
    {":-)", "\u263A"},
    {":-(", "\u2639"},
    {":)", "\u263A"},
    {":(", "\u2639"},
    {":|", "\U0001F610"},
}};

// The TWo INitial CApitals and cAPS LOCK fixes of the word text[ws, we):
// the new form of each letter that changes, in text order.
struct CaseFix {
    // Offsets refer to the text before any change, so the changes must be applied from last to
    // first.
    std::vector<std::pair<Char, std::string>> changes;
    std::optional<std::string> typed_caps; // the letters when they began with two capitals
};

// The word must be opening signs, then at least three letters, then closing signs; a digit or
// hyphen anywhere rules it out. "THe" changes only its second letter, giving "The", while "hELLO"
// changes all five and becomes "Hello".
std::optional<CaseFix> case_fix(const AutoCorrectPrefs& ac, std::string_view text, std::size_t ws,
                                std::size_t we, bool turkic) {
    if (!ac.two_initial_caps && !ac.caps_lock)
        return std::nullopt;
    const auto cs = chars_of(text, ws, we);
    std::size_t i = 0;
    while (i < cs.size() && !cmd::is_letter(cs[i].c)) {
        if (!is_opening(cs[i].c))
            return std::nullopt;
        ++i;
    }
    const std::size_t first = i;
    while (i < cs.size() && cmd::is_letter(cs[i].c))
        ++i;
    const std::size_t end = i;
    for (; i < cs.size(); ++i)
        if (!is_closing(cs[i].c))
            return std::nullopt;
    if (end - first < 3)
        return std::nullopt;
    const std::string_view run =
        text.substr(cs[first].at, cs[end - 1].at + cs[end - 1].len - cs[first].at);
    const auto rest_all = [&](std::size_t from, bool (*pred)(char32_t)) {
        for (std::size_t k = from; k < end; ++k)
            if (!pred(cs[k].c))
                return false;
        return true;
    };
    CaseFix fix;
    // Reading first + 1 is in range because shorter runs have already been turned away. The same
    // check leaves at least one letter after the two capitals for the lower-case test.
    const bool two_caps = is_upper(cs[first].c) && is_upper(cs[first + 1].c);
    if (ac.two_initial_caps && two_caps && rest_all(first + 2, is_lower) &&
        std::find(AutoCorrectPrefs::builtin_initial_caps().begin(),
                  AutoCorrectPrefs::builtin_initial_caps().end(),
                  run) == AutoCorrectPrefs::builtin_initial_caps().end() &&
        !ac.keeps_initial_caps(run)) {
        const Char second = cs[first + 1];
        fix.changes.emplace_back(second, lower(text.substr(second.at, second.len), turkic));
    } else if (ac.caps_lock && is_lower(cs[first].c) && rest_all(first + 1, is_upper) &&
               std::find(MIXED_CASE_TERMS.begin(), MIXED_CASE_TERMS.end(), run) ==
                   MIXED_CASE_TERMS.end()) {
        fix.changes.emplace_back(cs[first],
                                 upper(text.substr(cs[first].at, cs[first].len), turkic));
        for (std::size_t k = first + 1; k < end; ++k)
            fix.changes.emplace_back(cs[k], lower(text.substr(cs[k].at, cs[k].len), turkic));
    } else {
        return std::nullopt;
    }
    // Kept only for the two-capitals fix, since a cAPS LOCK word starts with a small letter. Undo
    // can use it to learn the spelling the user wanted.
    if (ac.two_initial_caps && two_caps)
        fix.typed_caps = std::string(run);
    return fix;
}

} // namespace

// Removes the two delimiters and formats what stood between them. The result is the formatting the
// closing delimiter had, without the new bold or italic, or empty when there was nothing to
// format.
core_base::Result<std::optional<CharProps>, CmdError> emphasis_autoformat(Session& s, bool at_end) {
    const auto span = find_emphasis(s, at_end);
    if (!span)
        return std::optional<CharProps>{};
    const Pos at = s.selection.focus;
    SEVO_TRY(auto pm, s.document.para_mut(at.story, at.path));
    Paragraph& p = *pm;
    CharProps kept = p.props_at(span->close + 1);
    // The closing sign goes first so that the opening offset stays valid. With signs at 0 and 5 in
    // "*bold* ", the text left is "bold " and the range to format is 0 to 4, which is close - 1.
    SEVO_CHECK(p.delete_(span->close, span->close + 1));
    SEVO_CHECK(p.delete_(span->open, span->open + 1));
    const bool bold = span->delim == '*';
    SEVO_CHECK(p.format(span->open, span->close - 1,
                           [bold](CharProps& c) {
                               if (bold)
                                   c.bold = c.bold_cs = true;
                               else
                                   c.italic = c.italic_cs = true;
                           }));
    p.touch();
    set_caret(s, at, moved(at.off, -2));
    return std::optional<CharProps>(std::move(kept));
}

// A query on the same test as emphasis_autoformat: it gives the byte range between the delimiters,
// in offsets from before their removal.
std::optional<std::pair<std::size_t, std::size_t>> emphasis_span(Session& s, bool at_end) {
    if (auto span = find_emphasis(s, at_end))
        return std::pair{span->open + 1, span->close};
    return std::nullopt;
}

// The steps run in a fixed order, each on the text left by the one before: emphasis, case fixes,
// replacements, ordinals, links, capitals. An ordinal or a link ends the work. `at_end` means
// Enter, when no typed sign stands between word and caret.
Status correct_word(Session& s, bool at_end) {
    const AutoCorrectPrefs& ac = s.autocorrect;
    if (!ac.enabled)
        return core_base::ok;
    SEVO_TRY(const std::optional<CharProps> emphasis, emphasis_autoformat(s, at_end));

    // The selection is read only now because the emphasis step may have moved the caret back by
    // two.
    const Pos at = s.selection.focus;
    const Paragraph* para = s.document.para_at(at);
    if (!para)
        return core_base::ok;
    // A copy, since the edits below change the paragraph; it must be refreshed with reread before
    // offsets into the new text are used.
    std::string text = para->text;
    std::size_t off = at.off;
    if (off == 0 || !para->is_boundary(off))
        return core_base::ok;

    // The word before the typed sign c (right before the caret at Enter).
    const Char c = char_before(text, off);
    if (!at_end && c.c != ' ' && !is_trigger(c.c))
        return core_base::ok;
    const std::size_t c_len = at_end ? 0 : c.len;
    const char32_t next = at_end ? U'\n' : c.c;
    std::size_t we = off - c_len;
    std::size_t ws = we;
    while (ws > 0) {
        const Char b = char_before(text, ws);
        if (is_white_space(b.c))
            break;
        ws = b.at;
    }
    if (ws == we)
        return core_base::ok;
    // A word that runs into text marked deleted is left alone: rewriting it
    // would drop the tracked deletion.
    if (touches_deleted_text(*para, ws, we))
        return core_base::ok;
    // Marks where the preceding text stops. It stays put when ws skips an opening delimiter, so
    // the sentence test for "*hello" sees what stands before the '*'.
    const std::size_t before_end = ws;
    // A lone leading delimiter may open a stretch that is still being typed, as in "*hello
    // world*". It is skipped so that the word itself can be corrected and the delimiter survives.
    if (ac.bold_italic && (text[ws] == '*' || text[ws] == '_') && we - ws > 1 &&
        std::string_view(text).substr(ws + 1, we - ws - 1).find(text[ws]) == std::string_view::npos)
        ++ws;

    const Language lang = language_at(s, *para, ws);
    const auto reread = [&]() -> bool {
        const Paragraph* now = s.document.para_at(at);
        if (!now)
            return false;
        text = now->text;
        return true;
    };

    // TWo INitial CApitals and cAPS LOCK.
    bool memo_made = false;
    if (auto fix = case_fix(ac, text, ws, we, lang.turkic)) {
        std::ptrdiff_t delta = 0;
        // Going from the last letter to the first keeps the earlier offsets right even when a
        // letter changes its byte length, as Turkic "I" to dotless "ı" does, from one byte to two.
        for (auto it = fix->changes.rbegin(); it != fix->changes.rend(); ++it) {
            const std::string_view old = std::string_view(text).substr(it->first.at, it->first.len);
            if (old == it->second)
                continue;
            SEVO_TRY(const std::ptrdiff_t d,
                     replace_in(s, at, it->first.at, it->first.at + it->first.len, it->second));
            delta += d;
        }
        off = moved(off, delta);
        we = moved(we, delta);
        set_caret(s, at, off);
        LastAutocorrect memo;
        memo.path = at.path;
        memo.story = at.story;
        memo.initial_caps_word = std::move(fix->typed_caps);
        memo.word_start = ws;
        s.autocorrect_undo = std::move(memo);
        memo_made = true;
        if (!reread())
            return core_base::ok;
    }

    // Replacements.
    bool replaced = false;
    if (ac.replace_text) {
        // A whole-word entry wins over the two ending rules. The ellipsis rule needs at least one
        // character before the dots, and an emoticon must likewise follow other text.
        const std::string_view word = std::string_view(text).substr(ws, we - ws);
        std::optional<std::pair<std::size_t, std::string>> rep;
        if (auto r = ac.replacement_in(word, lang.english))
            rep.emplace(ws, std::move(*r));
        else if (word.size() >= 4 && word.ends_with("..."))
            rep.emplace(we - 3, "\u2026");
        else
            for (const auto& [key, symbol] : EMOTICONS)
                if (word.size() > key.size() && word.ends_with(key)) {
                    rep.emplace(we - key.size(), std::string(symbol));
                    break;
                }
        if (rep && std::string_view(text).substr(rep->first, we - rep->first) != rep->second) {
            SEVO_TRY(const std::ptrdiff_t d, replace_in(s, at, rep->first, we, rep->second));
            off = moved(off, d);
            set_caret(s, at, off);
            // The end of the word is found again from the caret, less the typed sign. For "hi:) "
            // the symbol is one byte longer than ":)", so off goes from 5 to 6 and we from 4 to 5.
            we = off >= ws + c_len ? off - c_len : ws;
            replaced = true;
            if (!reread())
                return core_base::ok;
        }
    }
    const std::string word(std::string_view(text).substr(ws, we - ws));

    // Ordinal suffixes.
    if (ac.ordinals && is_ordinal(word)) {
        // Only the last two bytes, the suffix, are raised; the text and the caret stay as they
        // are.
        SEVO_TRY(auto pm, s.document.para_mut(at.story, at.path));
        SEVO_CHECK(pm->format(
                we - 2, we,
                [](CharProps& p) { p.vert_align = scribola_doc::props::VertAlign::Superscript; }));
        pm->touch();
        return core_base::ok;
    }

    // Addresses become links: web addresses and e-mail addresses only.
    if (ac.links) {
        const std::string low = lower(word);
        const bool address =
            word.size() > 8 &&
            (low.starts_with("http://") || low.starts_with("https://") || low.starts_with("www."));
        // Closing signs and sentence punctuation stay outside the link. The view points into
        // `word`, and the target keeps the typed case because `low` serves only to test the
        // prefix.
        const std::string_view shown = strip_trailing_punctuation(word);
        std::optional<std::string> target;
        if (address)
            target = low.starts_with("www.") ? "http://" + std::string(shown) : std::string(shown);
        else if (is_email(shown))
            target = "mailto:" + std::string(shown);
        if (target && !shown.empty()) {
            SEVO_TRY(auto pm, s.document.para_mut(at.story, at.path));
            Paragraph& p = *pm;
            // Read before the link is applied. If emphasis was just made, its saved formatting is
            // used instead, because the word itself is now bold or italic.
            CharProps typing = emphasis ? *emphasis : p.props_at(ws + 1);
            SEVO_CHECK(p.format(ws, ws + shown.size(),
                                   [&](CharProps& cp) {
                                       cp.style = "Hyperlink";
                                       cp.link = *target;
                                   }));
            p.touch();
            // Cleared so that whatever is typed next does not continue the link or its style.
            typing.style.reset();
            typing.link.reset();
            s.pending_typing_props = std::move(typing);
            return core_base::ok;
        }
    }

    // Capitals.
    const std::string_view before = std::string_view(text).substr(0, before_end);
    const bool blank_before = trim_end_white(before).empty();
    // The cell setting governs only the first word of a nested paragraph; later sentences there
    // follow the sentence setting.
    const bool governing = blank_before && at.path.depth() > 0 ? ac.cap_cells : ac.cap_sentences;
    const bool sentence = governing && sentence_ends(before, ac) && capitalisable(word, next);
    bool capital = false;
    std::string abbreviation;
    if (sentence) {
        abbreviation = abbreviation_before(before);
        capital = true;
        // If "approx. the" became "approx. The" and the user erased and retyped the word at the
        // same place, "approx." is learned and "the" stays. The memo is dropped even when learning
        // is turned off, and then the capital is applied again.
        if (!abbreviation.empty() &&
            matches_last_autocorrect(s.autocorrect_undo, at.story, at.path, ws, abbreviation)) {
            // The user took this capital back by hand once: learn the abbreviation.
            s.autocorrect_undo.reset();
            if (s.autocorrect.auto_add_first_letter) {
                s.autocorrect.add_exception(abbreviation);
                capital = false;
            }
        }
    }
    // Day names are raised wherever they stand. The match is on the exact lower-case word, so one
    // that already has its capital is not touched.
    const bool day = ac.cap_days && std::find(DAYS.begin(), DAYS.end(), word) != DAYS.end();
    if (!capital && !day)
        return core_base::ok;
    // front() needs a non-empty word, which holds here: an empty one fails both capitalisable and
    // the day lookup, and the function has returned.
    const Char first = chars_of(word, 0, word.size()).front();
    const std::string raised = upper(std::string_view(word).substr(0, first.len), lang.turkic);
    if (raised != std::string_view(word).substr(0, first.len)) {
        SEVO_TRY(const std::ptrdiff_t d, replace_in(s, at, ws, ws + first.len, raised));
        set_caret(s, at, moved(off, d));
    }
    // Remembered only for a capital that follows an abbreviation, as only then is there something
    // to learn. A memo from the case fix above is extended if it has no undo_position; otherwise a
    // fresh one takes its place.
    if (capital && !abbreviation.empty() && !replaced) {
        auto& memo = s.autocorrect_undo;
        if (memo_made && memo && !memo->undo_position) {
            memo->abbreviation = abbreviation;
        } else {
            LastAutocorrect fresh;
            fresh.path = at.path;
            fresh.story = at.story;
            fresh.abbreviation = abbreviation;
            fresh.word_start = ws;
            memo = std::move(fresh);
        }
    }
    return core_base::ok;
}

// Punctuation and closing signs may be mixed in any order, so `word.").` loses all four. The
// result points into the argument and can be empty.
std::string_view strip_trailing_punctuation(std::string_view word) {
    return trim_end_if(word, [](char32_t c) { return is_trigger(c) || is_closing(c); });
}

// `word` is compared exactly with the stored abbreviation, so it must be in the lower-case form,
// dot included, that abbreviation_before gives.
bool matches_last_autocorrect(const std::optional<LastAutocorrect>& memo,
                              const scribola_doc::StoryRef& story, const scribola_doc::Path& path,
                              std::size_t off, std::string_view word) {
    // The mark is `retouched`: a correction is only remembered against the
    // same place once the user has erased over it.
    return memo && memo->retouched && memo->story == story && memo->path == path &&
           memo->word_start == off && memo->abbreviation == word;
}

core_base::Result<bool, CmdError>
forget_autocorrect_on_autoformat(core_base::Result<bool, CmdError> step, Session& s) {
    // Only a step that succeeded and reported true clears the memo. A failure or a false result
    // leaves it alone, and the step is handed back unchanged in each case.
    if (step && step.value())
        s.autocorrect_undo.reset();
    return step;
}

} // namespace scribola_engine::autocorrect
