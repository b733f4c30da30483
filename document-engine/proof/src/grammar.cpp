// The rules the grammar checkers share, and the English checker.
#include <algorithm>

#include "grammar_rules.hpp"
#include "scribola_proof/grammar.hpp"
#include "core_base/text.hpp"

namespace scribola_proof::rules {

// Besides the words themselves, this builds three summaries that has_lower uses to turn a word
// away without a lookup: the longest length in bytes, the first characters, and the pairs of first
// and last character. They only ever grow, so several lists can be added one after another.
void WordSet::add(List list) {
    words_.insert(list.begin(), list.end());
    for (std::string_view w : list) {
        longest_ = std::max(longest_, w.size());
        // An empty word has no first or last character to record. It still counts as a member,
        // because has_lower looks up the empty word directly.
        if (w.empty())
            continue;
        size_t i = 0;
        const char32_t c = uni::next(w, i);
        // first_ has room only for characters below kTableEnd. One word that starts beyond it sets
        // wide_first_, and that turns off the first-letter test in has_lower for the whole set.
        if (c < uni::kTableEnd)
            first_.set(c);
        else
            wide_first_ = true;
        size_t j = w.size();
        ends_.set(ends_key(c, uni::prev(w, j)));
    }
}

// Compares the word exactly as written. The length test, in bytes, spares the lookup for a word
// longer than anything in the set.
bool WordSet::has(std::string_view word) const {
    return word.size() <= longest_ && words_.contains(word);
}

// Tells whether the lower-case form of the word is in the set, and builds that form only when the
// cheaper tests can't rule the word out. Those tests may answer no, but a yes comes from the
// lookup alone. The set must hold lower-case words, since nothing folds them here.
bool WordSet::has_lower(std::string_view word) const {
    // A character's lower-case form takes at least one byte of its four.
    if (word.empty())
        return words_.contains(word);
    // With a longest word of 5 bytes the limit is 20: a word of 21 bytes holds at least 6
    // characters, so its lower-case form has at least 6 bytes and can't match.
    if (word.size() > 4 * longest_)
        return false;
    const unsigned char b = static_cast<unsigned char>(word[0]);
    // Zero means that the first letter is not known. It stays so for three-byte and four-byte
    // characters and for a broken two-byte one, and the word then skips both letter tests and goes
    // to the full lookup.
    char32_t first = 0;
    if (b < 0x80) {
        first = uni::lower_in_table(b);
    } else if (b >= 0xC2 && b <= 0xDF && word.size() >= 2 &&
               core_base::text::utf8_continuation(word[1])) {
        // The table's mapping is the lower-case form's first letter (0: it
        // depends on more than the letter, or is several).
        first = uni::lower_in_table((char32_t{b & 0x1Fu} << 6) |
                                    (static_cast<unsigned char>(word[1]) & 0x3Fu));
    }
    // The range is tested before the bit, as a lower-case form may lie beyond the table even when
    // its capital doesn't. Such a letter can be refused at once, because no word in the set starts
    // there while wide_first_ is false.
    if (first != 0 && !wide_first_ && (first >= uni::kTableEnd || !first_.test(first)))
        return false;
    // The last letter's lower-case form is the form's last letter.
    if (first != 0) {
        // Zero again means undecided. A pair that is present proves little, since the middle of
        // the word hasn't been compared, so the lookup still follows.
        const char32_t last = uni::last_lower(word);
        if (last != 0 && !ends_.test(ends_key(first, last)))
            return false;
    }
    uni::LowerBuffer buffer;
    return words_.contains(uni::lower_view(word, buffer));
}

// True for an empty string, so callers that need a word must check for that themselves. Digits,
// hyphens and apostrophes make it false.
bool all_letters(std::string_view w) {
    for (size_t i = 0; i < w.size();) {
        unsigned char b = static_cast<unsigned char>(w[i]);
        if (b < 0x80) {
            if (!uni::ascii_letter(b))
                return false;
            ++i;
        } else if (!uni::is_letter(uni::next(w, i))) {
            return false;
        }
    }
    return true;
}

// Tests whole characters, not bytes, and is true for an empty string. ends_sentence uses it to
// recognise Roman numerals such as "XIV".
bool all_of_set(std::string_view w, std::u32string_view set) {
    for (size_t i = 0; i < w.size();) {
        if (set.find(uni::next(w, i)) == std::u32string_view::npos)
            return false;
    }
    return true;
}

bool only_white_walk(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        // ASCII white space is the space and 0x09 to 0x0D, tab to carriage return. Other bytes
        // start a longer character, which uni::next decodes while it moves i past it.
        if (b < 0x80) {
            if (b != ' ' && (b < 0x09 || b > 0x0D))
                return false;
            ++i;
        } else if (!is_white(uni::next(s, i))) {
            return false;
        }
    }
    return true;
}

// Stricter than only_white_walk: a tab or a line break makes it false.
bool only_spaces_nbsp(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        char32_t c = uni::next(s, i);
        if (c != U' ' && c != U'\u00A0')
            return false;
    }
    return true;
}

bool is_ascii_only(std::string_view s) {
    // The cast matters where char is signed: a byte from 0x80 on would be negative there and pass
    // as less than 0x80.
    return std::all_of(s.begin(), s.end(), [](char b) { return static_cast<unsigned char>(b) < 0x80; });
}

bool has_ascii_digit(std::string_view s) {
    return std::any_of(s.begin(), s.end(), [](char b) { return b >= '0' && b <= '9'; });
}

bool same_lower(std::string_view a, std::string_view b) {
    return uni::same_lower(a, b);
}

// Replaces the first "{}" only, and returns a template without one unchanged. The inserted word is
// not searched, so braces in the user's text do no harm to the message.
std::string fill(std::string_view tmpl, std::string_view word) {
    size_t at = tmpl.find("{}");
    if (at == std::string_view::npos)
        return std::string(tmpl);
    std::string out;
    out.reserve(tmpl.size() + word.size());
    out.append(tmpl.substr(0, at));
    out.append(word);
    out.append(tmpl.substr(at + 2));
    return out;
}

void sort_by_range(std::vector<Issue>& issues) {
    // The sort is stable, so findings with the same range keep the order in which the rules added
    // them. With equal starts the shorter range comes first.
    std::stable_sort(issues.begin(), issues.end(), [](const Issue& a, const Issue& b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
}

// Runs the shared rules that the grammar turns on, where an empty message means that a rule is
// off. The rules append to one list in separate passes, so the result is in text order only after
// the final sort. The words must be those of this same text, as their positions index into it.
std::vector<Issue> check(const Grammar& g, std::string_view text, const std::vector<Word>& words,
                         bool at_sentence_start) {
    std::vector<Issue> out;
    if (text.empty())
        return out;
    if (!g.repeated_word.empty())
        repeated_word(text, words, g.repeatable, g.repeated_word, g.lang, out, g.hyphenated);
    // Findings that begin at a space: none shares its range with another,
    // so the two rules may take turns in one scan.
    if (!g.space_before.message.empty() && !g.double_space.empty())
        space_rules(text, g.space_before, g.double_space, g.lang, out);
    else if (!g.space_before.message.empty())
        space_before_punctuation(text, g.space_before, g.lang, out);
    else if (!g.double_space.empty())
        double_space(text, g.double_space, g.lang, out);
    if (!g.sentence_capital.empty())
        sentence_capital(text, words,
                         {g.sentence_capital, g.openers, g.abbreviations, g.first_word_context},
                         at_sentence_start, g.lang, out);
    // The language's own rules append to the same list, so their findings are sorted together with
    // the shared ones.
    if (g.own)
        g.own(text, words, at_sentence_start, out);
    if (!g.repeated_punctuation.empty())
        repeated_punctuation(text, g.repeated_punctuation, g.comma_quote, g.lang, out);
    sort_by_range(out);
    return out;
}

namespace {

// The space before the mark at m, when the mark ends its piece of text.
void space_before_mark(std::string_view text, const SpaceBefore& rule, ProofLang lang, size_t m,
                       std::vector<Issue>& out) {
    // Relies on the scan to report a mark only when a space stands right before it. Nothing here
    // checks that, and with m at 0 the subtraction would wrap.
    const size_t s = m - 1;
    const char c = text[m];
    bool has_n = s + 2 < text.size();
    char32_t n = has_n ? char_at(text, s + 2) : 0;
    bool hit = false;
    // Used for the colon, the exclamation mark and the question mark, which count only where the
    // piece of text ends. In "a !b" the mark is followed by a letter, so the space stays
    // unreported.
    auto ends_piece = [&] {
        return !has_n || is_white(n) || n == U'"' || n == U'!' || n == U'?' || n == U'\u2019' ||
               n == U'\u201D' || (rule.guillemet && n == U'\u00BB');
    };
    switch (c) {
    case ',':
        hit = true;
        break;
    case '.':
        // Leaves " .5" and " ..." alone, since a digit or a second period follows the mark.
        hit = !(has_n && (n == U'.' || (n >= U'0' && n <= U'9')));
        break;
    case ';':
        // Leaves emoticons such as ";)", ";-)" and ";D" alone.
        hit = !(has_n && (n == U'(' || n == U')' || n == U'-' || n == U'D' || n == U'P'));
        break;
    case ':': {
        char32_t p = char_before(text, s);
        // In "3 : 4" the space is at s, the colon at s + 1, the next space at s + 2 and the "4" at
        // s + 3, so a digit on both sides makes it a ratio and nothing is reported. "3 : a" is
        // reported. A digit before the colon without a space after it falls through to the
        // ordinary test.
        if (rule.digit_exception && p >= U'0' && p <= U'9' && n == U' ') {
            char32_t after = char_at(text, s + 3);
            hit = !(s + 3 < text.size() && after >= U'0' && after <= U'9');
        } else {
            hit = ends_piece();
        }
        break;
    }
    default:
        hit = ends_piece();
    }
    if (hit)
        out.push_back(finding(s, s + 2, std::string(rule.message), {std::string(1, c)}, lang));
}

// A pair of spaces ending at i, reported at the start of its run.
void double_space_at(std::string_view text, std::string_view message, ProofLang lang, size_t i,
                     std::vector<Issue>& out) {
    const size_t p = i - 1;
    // In "a   b" the spaces are at 1, 2 and 3. The call for 2 reports the range 1 to 3; the call
    // for 3 finds another space before its pair and adds nothing.
    if (p == 0 || text[p - 1] != ' ')
        out.push_back(finding(p, p + 2, std::string(message), {" "}, lang));
}

} // namespace

void double_space(std::string_view text, std::string_view message, ProofLang lang,
                  std::vector<Issue>& out) {
    // A space after a space ends a pair; a pair inside a longer run of
    // spaces is the run's, reported once, at its start.
    scan_bytes(
        text, " ",
        [&](size_t i) {
            double_space_at(text, message, lang, i, out);
            // The callback's result is where the scan goes on.
            return i + 1;
        },
        true);
}

// Compares each word with the one before it, ignoring case. Three equal words in a row give two
// overlapping findings, one for each pair.
void repeated_word(std::string_view text, const std::vector<Word>& words, List exceptions,
                   std::string_view message, ProofLang lang, std::vector<Issue>& out,
                   bool hyphenated) {
    const char32_t* lower = uni::lower_table();
    for (size_t k = 1; k < words.size(); ++k) {
        const Word& a = words[k - 1];
        const Word& b = words[k];
        // The lengths are unsigned, so the words must be in text order and must not overlap. Words
        // that touch, with no gap at all, are not taken as a repetition.
        std::string_view gap = text.substr(a.end, b.start - a.end);
        if (gap.empty() || !only_white(gap))
            continue;
        const Quick quick = quick_same_lower(text, a, b, lower);
        if (quick == Quick::Different)
            continue;
        std::string_view w1 = text.substr(a.start, a.end - a.start);
        std::string_view w2 = text.substr(b.start, b.end - b.start);
        // Only an open quick result needs the full comparison, as Equal and Different are final.
        // The letter test keeps repeated numbers such as "10 10" out.
        if ((quick == Quick::Open && !same_lower(w1, w2)) || !all_letters(w1))
            continue;
        // The lower-case form is looked up, so the exceptions have to be listed in lower case. The
        // string is built only for pairs already known to repeat.
        if (exceptions.size() != 0 && in_list(exceptions, uni::to_lower(w1)))
            continue;
        std::vector<std::string> sugg;
        if (hyphenated)
            sugg.push_back(std::string(w1) + "-" + std::string(w2));
        // The first word is kept rather than the second, so "The the" becomes "The" and a capital
        // at the start of a sentence survives.
        sugg.emplace_back(w1);
        out.push_back(finding(a.start, b.end, fill(message, w2), std::move(sugg), lang));
    }
}

void space_before_punctuation(std::string_view text, const SpaceBefore& rule, ProofLang lang,
                              std::vector<Issue>& out) {
    // The marks are rare beside spaces: look for them, then at what stands before.
    scan_bytes(
        text, ",.;:!?",
        [&](size_t m) {
            space_before_mark(text, rule, lang, m, out);
            return m + 1;
        },
        true);
}

void space_rules(std::string_view text, const SpaceBefore& rule, std::string_view double_message,
                 ProofLang lang, std::vector<Issue>& out) {
    scan_bytes(
        text, ",.;:!? ",
        [&](size_t m) {
            // In "a  ," the second space gives the range 1 to 3 and the comma the range 2 to 4.
            // Both are reported, and their starts differ.
            if (text[m] == ' ')
                double_space_at(text, double_message, lang, m, out);
            else
                space_before_mark(text, rule, lang, m, out);
            return m + 1;
        },
        true);
}

namespace {

bool in_set(std::u32string_view set, char32_t c) {
    return set.find(c) != std::u32string_view::npos;
}

bool is_terminator(char32_t c) {
    return c == U'.' || c == U'!' || c == U'?';
}

// Whether the gap [i, end) after the word `prev` ends a sentence: closers, a
// terminator that isn't an ellipsis nor the period of an abbreviation, more
// terminators, closers, white space, then only openers.
bool ends_sentence(std::string_view text, std::string_view prev, size_t i, size_t end,
                   const SentenceCapital& rule) {
    // Most gaps begin with a space or a comma: neither closer nor terminator.
    if (i < end) {
        // This test repeats the ASCII closers by hand. An ASCII character added to kClosers must
        // be added here too, or a gap that begins with it is refused before the closers are looked
        // at.
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80 && b != '"' && b != '\'' && b != ')' && b != ']' && !is_terminator(b))
            return false;
    }
    // Moves i past the characters that the test accepts and stops at the first other one, which is
    // decoded through j so that i stays in front of it.
    auto skip = [&](auto in) {
        while (i < end) {
            size_t j = i;
            if (!in(uni::next(text, j)))
                break;
            i = j;
        }
    };
    skip([](char32_t c) { return in_set(kClosers, c); });
    if (i >= end)
        return false;
    char32_t c = char_at(text, i);
    if (!is_terminator(c))
        return false;
    if (c == U'.') {
        if (i + 1 < end && text[i + 1] == '.')
            return false;
        // A period doesn't end the sentence after an initial ("J."), a word with a digit ("3."), a
        // capital Roman numeral ("XIV.") or a listed abbreviation. These exceptions hold for the
        // period only, so "J!" can still end one.
        if (uni::length(prev) < 2 || has_ascii_digit(prev) || all_of_set(prev, U"CDILMVX") ||
            rule.abbreviations.has_lower(prev)) {
            return false;
        }
    }
    skip(is_terminator);
    // The next word follows the terminator directly, as in "end.next", so no sentence starts
    // there.
    if (i >= end)
        return false;
    skip([](char32_t c) { return in_set(kClosers, c); });
    if (i >= end || !is_white(char_at(text, i)))
        return false;
    skip(is_white);
    skip([&](char32_t c) { return in_set(rule.openers, c); });
    // Reaching the end means that only openers stood between the white space and the next word.
    // Any other character left in the gap makes the answer no.
    return i >= end;
}

// Decides for the first word by the whole text, not just by what precedes it. A text that ends in
// a comma or semicolon, white space aside, is treated as a fragment: "milk," gives false.
// Otherwise only white space and openers may stand before the word.
bool first_word_starts(std::string_view text, size_t word_start, const SentenceCapital& rule) {
    std::string_view body = text;
    while (!body.empty()) {
        size_t j = body.size();
        if (!is_white(uni::prev(body, j)))
            break;
        body = body.substr(0, j);
    }
    if (!body.empty() && (body.back() == ',' || body.back() == ';'))
        return false;
    for (size_t i = 0; i < word_start;) {
        char32_t c = uni::next(text, i);
        if (!is_white(c) && !in_set(rule.openers, c))
            return false;
    }
    return true;
}

} // namespace

// The caller's flag decides for the first word only; every later word is judged by the gap between
// it and the word before.
void sentence_capital(std::string_view text, const std::vector<Word>& words,
                      const SentenceCapital& rule, bool at_sentence_start, ProofLang lang,
                      std::vector<Issue>& out) {
    for (size_t k = 0; k < words.size(); ++k) {
        const Word& w = words[k];
        if (w.start >= w.end)
            continue;
        bool starts;
        if (k == 0) {
            starts = at_sentence_start &&
                     (!rule.first_word_context || first_word_starts(text, w.start, rule));
        } else {
            const Word& p = words[k - 1];
            starts = ends_sentence(text, text.substr(p.start, p.end - p.start), p.end, w.start, rule);
        }
        if (!starts)
            continue;
        std::string_view word = text.substr(w.start, w.end - w.start);
        // Words with a digit, hyphen or apostrophe are left as they are, even at the start of a
        // sentence.
        if (!uni::is_lower_ch(char_at(word, 0)) || !all_letters(word))
            continue;
        out.push_back(finding(w.start, w.end, std::string(rule.message), {uni::capitalize(word)}, lang));
    }
}

void repeated_punctuation(std::string_view text, std::string_view message,
                          std::string_view comma_quote, ProofLang lang, std::vector<Issue>& out) {
    scan_bytes(text, ",;.", [&](size_t i) {
        const char b = text[i];
        size_t j = i;
        while (j < text.size() && text[j] == b)
            ++j;
        size_t run = j - i;
        // Exactly two periods are reported, while three or more pass as an ellipsis. For commas
        // and semicolons any run from two on is reported as one finding, so ",,," is replaced by a
        // single ",".
        if ((b == '.' && run == 2) || (b != '.' && run >= 2)) {
            std::vector<std::string> sugg;
            if (b == '.') {
                // Two periods may stand for a full stop or for an ellipsis, so both are offered.
                sugg = {".", "\u2026"};
            } else if (b == ',' && !comma_quote.empty() && j < text.size() &&
                       uni::is_letter(char_at(text, j)) &&
                       (i == 0 || is_white(char_before(text, i)))) {
                // Two commas right before a word, as in " ,,Wort", stand for an opening quotation
                // mark, so the language's own mark is offered. In "a,,b" a letter stands before
                // the run, and the suggestion is a single comma.
                sugg = {std::string(comma_quote)};
            } else {
                sugg = {std::string(1, b)};
            }
            out.push_back(finding(i, j, std::string(message), std::move(sugg), lang));
        }
        // Going on after the run keeps its later marks from being reported as a shorter run of
        // their own.
        return j;
    });
}

} // namespace scribola_proof::rules

namespace scribola_proof {

namespace {

using rules::char_at;
using rules::finding;

bool ascii_vowel(char32_t c) {
    // The range test must come before the cast: U+0141 cut down to one byte would be 0x41, "A",
    // and pass as a vowel.
    return c < 0x80 && std::string_view("AEIOUaeiou").find(static_cast<char>(c)) != std::string_view::npos;
}

// Applies two independent rules to neighbouring words, the repeated word and the choice between
// "a" and "an". Both can fire on one pair: "a a" is reported as a repetition and also as needing
// "an".
void english_pair(std::string_view text, const Word& a, const Word& b, std::vector<Issue>& out) {
    std::string_view gap = text.substr(a.end, b.start - a.end);
    std::string_view w1 = text.substr(a.start, a.end - a.start);
    std::string_view w2 = text.substr(b.start, b.end - b.start);
    // Only ASCII case is folded here, which never changes the length, so words of different sizes
    // can't be equal. The same check keeps the index within w2.
    if (rules::only_white(gap) && w1.size() == w2.size()) {
        bool equal = true;
        for (size_t i = 0; i < w1.size() && equal; ++i) {
            auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
            equal = fold(w1[i]) == fold(w2[i]);
        }
        if (equal && rules::all_letters(w1) &&
            !rules::in_list({"so", "that", "had", "bye"}, uni::to_lower(w1))) {
            out.push_back(finding(a.start, b.end, rules::fill("Repeated word: \"{}\"", w2),
                                  {std::string(w1)}, ProofLang::EnUs));
        }
    }
    // The article is judged only when a single plain space separates it from the next word.
    // Setting bit 0x20 folds "A" (0x41) to "a" (0x61).
    if (gap.size() != 1 || gap[0] != ' ' || w1.size() > 2 || (w1[0] | 0x20) != 'a')
        return;
    char32_t f = char_at(w2, 0);
    if (w1.size() == 2 && w1[1] == 'n') {
        if (uni::ascii_letter(f)) {
            // "H" is in the list because the spelling doesn't tell "an hour" from "an house", so
            // neither is reported.
            if (std::string_view("AEHIOUaehiou").find(static_cast<char>(f)) != std::string_view::npos)
                return;
        } else if (!uni::is_letter(f)) {
            return;
        }
        // A word all in capitals may be read letter by letter, as in "an MP", so its first letter
        // doesn't settle the sound.
        bool acronym = true;
        for (size_t i = 0; i < w2.size() && acronym;)
            acronym = uni::is_upper_ch(uni::next(w2, i));
        if (acronym)
            return;
        out.push_back(finding(a.start, a.end, "Use \"a\" before a consonant sound",
                              {w1 == "An" ? "A" : "a"}, ProofLang::EnUs));
    } else if (w1.size() == 1) {
        if (!ascii_vowel(f))
            return;
        std::string lower = uni::to_lower(w2);
        // Words with these beginnings mostly start with a consonant sound despite the vowel, as in
        // "a university", "a one-way street" or "a European". The word was lower-cased first so
        // that capitals match too.
        for (std::string_view head :
             {"uni", "use", "usu", "one", "once", "ubiq", "uti", "ure", "uro", "eu"}) {
            if (lower.starts_with(head))
                return;
        }
        out.push_back(finding(a.start, a.end, "Use \"an\" before a vowel sound",
                              {w1 == "A" ? "An" : "an"}, ProofLang::EnUs));
    }
}

// Whether the text after a word ends a sentence: closing quotes and
// brackets, a terminator that doesn't begin "..", the rest of the run of
// marks, then a space.
bool english_sentence_ends(std::string_view text, size_t i) {
    auto at = [&](size_t k) { return char_at(text, k); };
    if (i < text.size()) {
        // Most words are followed by a space or a comma, and this answers for them without
        // decoding. Bytes from 0x80 on go through, since a closing curly quote may start there.
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80 && b != '"' && b != '\'' && b != ')' && b != '.' && b != '!' && b != '?')
            return false;
    }
    while (i < text.size()) {
        size_t j = i;
        char32_t c = uni::next(text, j);
        if (c != U'"' && c != U'\'' && c != U')' && c != U'\u201D')
            break;
        i = j;
    }
    if (i >= text.size())
        return false;
    char32_t c = at(i);
    if (c != U'.' && c != U'!' && c != U'?')
        return false;
    // Two periods or more are an ellipsis, after which a lower-case word is fine.
    if (text.substr(i).starts_with(".."))
        return false;
    while (i < text.size()) {
        size_t j = i;
        char32_t m = uni::next(text, j);
        if (m != U'!' && m != U'"' && m != U')' && m != U'.' && m != U'?' && m != U'\u201D')
            break;
        i = j;
    }
    // A plain space must follow the marks. The end of the text or a line break gives false, so the
    // next word isn't expected to have a capital.
    return i < text.size() && text[i] == ' ';
}

} // namespace

std::vector<Issue> grammar_en(std::string_view text, bool at_sentence_start) {
    return grammar_en(text, words(text), at_sentence_start);
}

std::vector<Issue> grammar_en(std::string_view text, const std::vector<Word>& ws,
                              bool at_sentence_start) {
    std::vector<Issue> out;
    if (text.empty())
        return out;
    for (size_t k = 1; k < ws.size(); ++k)
        english_pair(text, ws[k - 1], ws[k], out);
    // " ,", " ." and " ;" (a space starts at most one of them, so one pass
    // gives what three searches would once sorted by start).
    rules::scan_bytes(text, ",.;", [&](size_t m) {
        const size_t p = m - 1;
        // The byte at p + 2 comes right after the mark. Another period or comma there, as in "
        // ...", means a run of marks, which this rule leaves alone.
        bool skip = p + 2 < text.size() && (text[p + 2] == ',' || text[p + 2] == '.');
        if (!skip)
            out.push_back(finding(p, p + 2, "Remove the space before the punctuation",
                                  {std::string(1, text[m])}, ProofLang::EnUs));
        return m + 1;
    }, true);
    rules::double_space(text, "Extra space", ProofLang::EnUs, out);
    // Carries the verdict from one word to the next: it is read for the current word, then set
    // from the text behind that word. It must be updated for every word, reported or not.
    bool flag = at_sentence_start;
    for (const Word& w : ws) {
        std::string_view word = text.substr(w.start, w.end - w.start);
        if (flag && uni::is_lower_ch(char_at(word, 0)) && rules::all_letters(word))
            out.push_back(finding(w.start, w.end, "Capitalize the first word of a sentence",
                                  {uni::capitalize(word)}, ProofLang::EnUs));
        flag = english_sentence_ends(text, w.end);
    }
    // Sorts by start alone, unlike sort_by_range. For "a a" the repetition (0 to 3) therefore
    // stays ahead of the article finding (0 to 1), in the order they were added.
    std::stable_sort(out.begin(), out.end(),
                     [](const Issue& a, const Issue& b) { return a.start < b.start; });
    return out;
}

} // namespace scribola_proof
