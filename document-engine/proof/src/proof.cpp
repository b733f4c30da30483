// The proofing entry points: findings of a text, one-word tests, suggestions.
#include <array>
#include "scribola_proof/proof.hpp"

#include <algorithm>
#include <functional>

#include "scribola_proof/dict.hpp"
#include "scribola_proof/en_variants.hpp"
#include "scribola_proof/grammar.hpp"
#include "scribola_proof/hunspell.hpp"
#include "scribola_proof/languages.hpp"
#include "scribola_proof/suggest.hpp"
#include "scribola_proof/tr.hpp"
#include "scribola_proof/vi.hpp"
#include "uni.hpp"
#include "word_tests.hpp"
#include "core_base/text.hpp"

namespace scribola_proof {

namespace {

// Marks belong to the word so that a letter written as base plus accent is not cut in two. The
// apostrophes and the hyphen count inside a word, and words() takes them off its ends.
bool is_word_char(char32_t c) {
    return uni::is_alnum(c) || c == '\'' || c == 0x2019 || c == '-' || uni::is_mark(c);
}


// The message is in the language of the checked word, not of the user interface. English and
// languages without a text of their own get the English one.
const char* spelling_message(ProofLang lang) {
    switch (lang) {
    case ProofLang::Pl:
        return "Możliwy błąd pisowni";
    case ProofLang::Pt:
        return "Possível erro de ortografia";
    case ProofLang::It:
        return "Possibile errore di ortografia";
    case ProofLang::Hr:
        return "Moguća pravopisna pogreška";
    case ProofLang::Tr:
        return "Olası yazım hatası";
    case ProofLang::Ru:
        return "Возможна орфографическая ошибка";
    case ProofLang::Cs:
        return "Možná pravopisná chyba";
    case ProofLang::Id:
        return "Kemungkinan salah eja";
    case ProofLang::Es:
    case ProofLang::EsMx:
    case ProofLang::Es419:
    case ProofLang::EsUy:
        return "Posible error ortográfico";
    default:
        return "Possible spelling mistake";
    }
}

// Trims characters failing keep() from both ends, then the given marks.
template <class Keep, class Mark>
std::string_view trim_core(std::string_view w, Keep keep, Mark mark) {
    // The first two loops cut what fails keep(), the last two then cut the marks that keep() lets
    // through. With the English rules "-'tis" loses its hyphen first and then its apostrophe,
    // leaving "tis". The steps go by whole characters, and a word with nothing to keep gives an
    // empty view.
    size_t b = 0, e = w.size();
    while (b < e) {
        size_t j = b;
        if (keep(uni::next(w, j)))
            break;
        b = j;
    }
    while (e > b) {
        size_t j = e;
        if (keep(uni::prev(w, j)))
            break;
        e = j;
    }
    while (b < e) {
        size_t j = b;
        if (!mark(uni::next(w, j)))
            break;
        b = j;
    }
    while (e > b) {
        size_t j = e;
        if (!mark(uni::prev(w, j)))
            break;
        e = j;
    }
    return w.substr(b, e - b);
}

// The core of a word for the English and exemption tests.
std::string_view english_core(std::string_view w) {
    // The curly apostrophe is not kept here, so it is cut at the ends like other punctuation,
    // while one inside the word remains for the callers to replace.
    return trim_core(
        w, [](char32_t c) { return uni::is_alnum(c) || c == '\''; },
        [](char32_t c) { return c == '\''; });
}

// The core of a word for the Hunspell languages: both apostrophes count.
std::string_view hunspell_core(std::string_view w) {
    return trim_core(
        w, [](char32_t c) { return uni::is_alnum(c) || c == '\'' || c == 0x2019; },
        [](char32_t c) { return c == '\'' || c == 0x2019; });
}

// Tells which words are accepted without a dictionary: those under two characters or without a
// letter, those the options exclude, and the user's own. "B2" is exempt when numbers are ignored
// and "NATO" when upper case is, but "PhD" has a small letter and is still tested.
bool is_exempt_word(std::string_view word, bool ignore_uppercase, bool ignore_numbers) {
    std::string_view core = english_core(word);
    size_t n = 0;
    bool letter = false, digit = false, lower = false;
    for (size_t i = 0; i < core.size();) {
        char32_t c = uni::next(core, i);
        ++n;
        // Setting bit 0x20 folds A-Z onto a-z, so one range test covers both cases in ASCII.
        letter =
            letter || (c < 0x80 ? ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') : uni::is_alphabetic(c));
        digit = digit || (c >= '0' && c <= '9');
        lower = lower || (c >= 'a' && c <= 'z') || uni::is_lowercase(c);
    }
    if (n < 2 || !letter)
        return true;
    if (ignore_numbers && digit)
        return true;
    // The test is for the lack of a small letter, so words in scripts without letter case are
    // exempt here too.
    if (ignore_uppercase && !lower)
        return true;
    // Asking first whether there are user words saves lowering the word when there are none.
    return has_user_words() && is_user_word(uni::to_lower(core));
}

// The searched text must not be empty, or the position would not advance and the loop would not
// end. Inserted text is not searched again.
std::string replace_all(std::string s, std::string_view from, std::string_view to) {
    std::string out;
    size_t start = 0;
    for (size_t pos; (pos = s.find(from, start)) != std::string::npos; start = pos + from.size()) {
        out.append(s, start, pos - start);
        out += to;
    }
    out.append(s, start);
    return out;
}

// Leading, trailing and doubled hyphens give empty pieces, which are dropped so that they are not
// looked up as words.
std::vector<std::string> nonempty_parts(std::string_view s) {
    std::vector<std::string> out;
    for (std::string& p : split_at_hyphens(s)) {
        if (!p.empty())
            out.push_back(std::move(p));
    }
    return out;
}

// The English vocabulary test after the exemption step: core as cut by
// english_core, text its lower-case form with ’ written as '.
bool vocabulary_accepts(std::string_view core, const std::string& text) {
    bool non_ascii = false, ascii_letter = false;
    for (unsigned char b : core) {
        non_ascii = non_ascii || b >= 0x80;
        ascii_letter = ascii_letter || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z');
    }
    // A word such as a Cyrillic one, without a single ASCII letter, is not for the English list to
    // judge and passes. "café" has ASCII letters and is looked up.
    if (non_ascii && !ascii_letter)
        return true;
    if (is_english_word(text))
        return true;
    if (text.find('-') != std::string::npos) {
        // A compound missing from the list is still right when its parts are words, so "blue-grey"
        // passes if "blue" and "grey" do.
        std::vector<std::string> parts = nonempty_parts(text);
        return std::all_of(parts.begin(), parts.end(),
                           [](const std::string& p) { return is_english_word(p); });
    }
    return false;
}

// Accepts a word by exemption, user list, vocabulary or the spelling table of the variant, in that
// order. The variant's foreign words are refused before the vocabulary is asked, since the
// vocabulary takes no language and could accept them. Called for the three English variants only.
bool english_correct(std::string_view word, ProofLang lang, const ProofOptions& options) {
    std::string_view core = english_core(word);
    if (is_exempt_word(core, options.ignore_uppercase, options.ignore_numbers))
        return true;
    std::string text = replace_all(uni::to_lower(core), "\u2019", "'");
    // The exemption test looked the word up with its curly apostrophes. This second lookup finds a
    // user word stored with straight ones.
    if (is_user_word(text))
        return true;
    std::vector<std::string> parts = nonempty_parts(text);
    for (const std::string& p : parts) {
        if (en_variants::is_foreign(p, lang))
            return false;
    }
    if (vocabulary_accepts(core, text))
        return true; // is_correct_with, its exemption already tested
    // The accepted table maps a spelling of this variant to another form, and the word passes if
    // the vocabulary has that form. Parts are judged one by one, so one unknown part fails the
    // whole compound.
    const en_variants::Tables* tables = en_variants::tables(lang);
    for (const std::string& p : parts) {
        if (is_english_word(p))
            continue;
        std::string key = p;
        // The possessive ending is taken off for the table, so "colour's" is looked up as
        // "colour". A bare "'s" is left whole, as nothing would remain of it.
        if (key.size() > 2 && key.ends_with("'s"))
            key.resize(key.size() - 2);
        auto it = tables->accepted.find(key);
        if (it != tables->accepted.end() && is_english_word(it->second))
            continue;
        return false;
    }
    return true;
}

// User words are compared in lower case, while the dictionary gets the word as written because
// capitals may matter there.
bool dict_or_user(const AffixDict& d, std::string_view w) {
    return d.check(w, d.forbidden) || (has_user_words() && is_user_word(uni::to_lower(w)));
}

// Parts of one character, and the empty ones left by extra hyphens, pass without a test. In
// "e-mail" just "mail" is looked up.
bool all_parts(std::string_view core, const std::function<bool(std::string_view)>& test) {
    for (const std::string& p : split_at_hyphens(core)) {
        if (uni::length(p) >= 2 && !test(p))
            return false;
    }
    return true;
}

// Italian words that lose their last vowel before an apostrophe, as in "l'acqua" or "dell'arte".
// They are stored in lower case without the apostrophe.
constexpr std::string_view kElisionHeads[] = {
    "l",    "un",     "una",     "uno",     "all",   "dall", "dell", "nell",  "sull",
    "coll", "pell",   "c",       "m",       "t",     "s",    "v",    "d",     "j",
    "n",    "ch",     "gl",      "quest",   "quell", "bell", "buon", "sant",  "grand",
    "poc",  "nessun", "ciascun", "qualcun", "alcun", "dov",  "cos",  "com",   "quand",
    "anch", "senz",   "tutt",    "nient",   "mezz",  "sott", "tant", "quant", "dev"};

bool italian_correct(const AffixDict& d, std::string_view core) {
    std::string lower = uni::to_lower(core);
    // The short forms "po'", "mo'" and "be'" arrive without their apostrophe, as the trimming cut
    // it from the end, so the bare letters are accepted here.
    if (lower == "po" || lower == "mo" || lower == "be" || lower == "pò")
        return true;
    if (qual_apostrophe(lower))
        return true;
    // Hyphenated words are settled part by part here, so the apostrophe steps below see only words
    // without a hyphen.
    if (core.find('-') != std::string_view::npos)
        return !italian_part_fails(split_at_hyphens(core), d);
    size_t a1 = core.find('\''), a2 = core.find("\u2019");
    // A missing apostrophe gives npos, the largest value, so the minimum is the first one present,
    // or npos if there is neither.
    size_t apostrophe = std::min(a1, a2);
    if (apostrophe != std::string_view::npos) {
        // A straight apostrophe takes one byte and a curly one three. In "l’acqua" the apostrophe
        // is at 1, so the rest starts at 4 and "acqua" is looked up alone. If the head is not in
        // the list, the whole word goes to the dictionary.
        size_t after = apostrophe + (apostrophe == a1 ? 1 : 3);
        std::string head = uni::to_lower(core.substr(0, apostrophe));
        std::string_view rest = core.substr(after);
        bool elision = std::find(std::begin(kElisionHeads), std::end(kElisionHeads), head) !=
                       std::end(kElisionHeads);
        if (elision && !rest.empty())
            return it::is_correct_with(d, rest);
    }
    return it::is_correct_with(d, core);
}

DictHandle dictionary_of(ProofLang lang) {
    switch (lang) {
    case ProofLang::Pl:
        return pl::dictionary();
    case ProofLang::Pt:
        return pt::dictionary();
    case ProofLang::It:
        return it::dictionary();
    case ProofLang::Hr:
        return hr::dictionary();
    case ProofLang::Cs:
        return cs::dictionary();
    case ProofLang::Id:
        return id::dictionary();
    case ProofLang::Ru:
        return ru::dictionary();
    // Other languages end up at the Spanish dictionaries, so a language with its own dictionary
    // needs a case above.
    default:
        return es::dictionary(lang);
    }
}

bool hunspell_correct(std::string_view word, ProofLang lang, const ProofOptions& options) {
    if (is_exempt_word(word, options.ignore_uppercase, options.ignore_numbers))
        return true;
    DictHandle dict = dictionary_of(lang);
    // With no stems loaded the dictionary would reject the whole text, so words pass instead of
    // being marked.
    if (dict->stem_count() == 0)
        return true;
    // The exemption test cut the word by the English rule, and this cut can differ, so the
    // characters are counted and classed again below.
    std::string core(hunspell_core(word));
    size_t n = 0;
    bool digit = false, alphabetic = false, latin = false;
    for (size_t i = 0; i < core.size();) {
        char32_t c = uni::next(core, i);
        ++n;
        digit = digit || (c >= '0' && c <= '9');
        bool alpha = uni::is_alphabetic(c);
        alphabetic = alphabetic || alpha;
        // The languages handled here are written in Latin letters. U+0250 ends the Latin
        // Extended-B block and U+1E00 to U+1EFF is Latin Extended Additional, so a Greek or
        // Cyrillic word has no Latin letter and passes. Russian takes another path in
        // is_correct_in_with.
        latin = latin || (c < 0x80 && ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')) ||
                (alpha && (c < 0x250 || (c >= 0x1E00 && c <= 0x1EFF)));
    }
    if (n < 2 || (options.ignore_numbers && digit) || !alphabetic || !latin)
        return true;
    bool hyphen = core.find('-') != std::string::npos;
    const AffixDict& d = *dict;
    // How a hyphenated word is judged depends on the language. Polish, Portuguese, Croatian and
    // Czech look at the parts alone, while Indonesian and Spanish try the whole word first and
    // turn to the parts when that fails.
    switch (lang) {
    case ProofLang::Pl: {
        // Polish entries are looked up with the straight apostrophe, so both ways of typing it
        // give the same result.
        std::string text = replace_all(core, "\u2019", "'");
        if (!hyphen)
            return pl::is_correct_with(d, text);
        return all_parts(text, [&](std::string_view p) { return pl::is_correct_with(d, p); });
    }
    case ProofLang::Pt:
    case ProofLang::Hr:
    case ProofLang::Cs:
        if (!hyphen)
            return dict_or_user(d, core);
        return all_parts(core, [&](std::string_view p) { return dict_or_user(d, p); });
    case ProofLang::Id:
        if (dict_or_user(d, core))
            return true;
        return hyphen &&
               !indonesian_part_fails(split_at_hyphens(core), d, options.ignore_uppercase);
    case ProofLang::It:
        return italian_correct(d, core);
    default: // Spanish
        if (es::is_correct_with(d, core, lang))
            return true;
        return hyphen && !spanish_part_fails(split_at_hyphens(core), d, lang);
    }
}

// Sorted, non-empty runs with touching runs of one language merged.
std::vector<LangRange> prepare_runs(const std::vector<LangRange>& runs) {
    std::vector<LangRange> out;
    for (const LangRange& r : runs) {
        if (r.start < r.end)
            out.push_back(r);
    }
    // The stable sort keeps the caller's order for runs with the same start.
    std::stable_sort(out.begin(), out.end(),
                     [](const LangRange& a, const LangRange& b) { return a.start < b.start; });
    std::vector<LangRange> merged;
    for (const LangRange& r : out) {
        // Runs 0-5 and 5-9 of one language become 0-9. Runs with a gap or an overlap between them
        // stay apart.
        if (!merged.empty() && merged.back().lang == r.lang && merged.back().end == r.start) {
            merged.back().end = r.end;
        } else {
            merged.push_back(r);
        }
    }
    return merged;
}

// The language of a word starting at `start`: the first run ending after it,
// when that run starts at or before it.
ProofLang language_at(const std::vector<LangRange>& runs, ProofLang fallback, size_t start) {
    // The binary search needs the run ends in ascending order, as in sorted runs that do not
    // overlap. With runs 0-5 and 8-12 a word at 6 finds the second run, which starts too late, so
    // the fallback applies.
    auto it = std::partition_point(runs.begin(), runs.end(),
                                   [&](const LangRange& r) { return r.end <= start; });
    if (it != runs.end() && it->start <= start)
        return it->lang;
    return fallback;
}

// One spelling pass over the words of a text.
class SpellingPass {
public:
    // The pass keeps a view of the text and references to the runs and options, so the caller must
    // keep all three alive while it is used.
    SpellingPass(std::string_view text, const std::vector<LangRange>& runs, ProofLang fallback,
                 const ProofOptions& options)
        : text_(text), words_(scribola_proof::words(text)), runs_(runs), fallback_(fallback), options_(options) {}

    std::optional<Issue> next() {
        while (pos_ < words_.size()) {
            Word w = words_[pos_++];
            // Words come in text order and several can share one token, as the pieces of a web
            // address do. The token is worked out again only when a word starts outside the last
            // one.
            if (w.start < token_.start || w.start >= token_.end)
                token_ = token_around(text_, w.start, w.end);
            ProofLang lang = language_at(runs_, fallback_, w.start);
            if (auto issue = check_word(text_, w.start, w.end, lang, options_, token_.is_link))
                return issue;
        }
        return std::nullopt;
    }
    // Lets the grammar checks reuse the split words, so that the text is not split twice.
    const std::vector<Word>& words() const { return words_; }

private:
    std::string_view text_;
    std::vector<Word> words_;
    size_t pos_ = 0;
    Token token_;
    const std::vector<LangRange>& runs_;
    ProofLang fallback_;
    const ProofOptions& options_;
};

// The grammar findings of one language over the whole text, its words split.
std::vector<Issue> grammar_of(ProofLang lang, std::string_view text, const std::vector<Word>& ws,
                              bool flag) {
    switch (lang) {
    case ProofLang::EnUs:
        return grammar_en(text, ws, flag);
    case ProofLang::EnGb:
    case ProofLang::EnCa: {
        // The English rules are shared, so their findings are given the variant that was asked
        // for.
        auto issues = grammar_en(text, ws, flag);
        for (Issue& i : issues)
            i.lang = lang;
        return issues;
    }
    case ProofLang::Pl:
        return pl::grammar::check_with(text, ws, flag);
    case ProofLang::Pt:
        return pt::grammar::check_with(text, ws, flag);
    case ProofLang::It:
        return it::grammar::check_with(text, ws, flag);
    case ProofLang::Hr:
        return hr::grammar::check_with(text, ws, flag);
    case ProofLang::Tr:
        return tr::grammar::check_with(text, ws, flag);
    case ProofLang::Ru:
        return ru::grammar::check_with(text, ws, flag);
    case ProofLang::Cs:
        // The Czech, Indonesian and Spanish checks take no flag for the start of a sentence.
        return cs::grammar::check(text, ws);
    case ProofLang::Id:
        return id::grammar::check(text, ws);
    case ProofLang::Es:
    case ProofLang::EsMx:
    case ProofLang::Es419:
    case ProofLang::EsUy:
        return es::grammar::check(text, ws, lang);
    default:
        return {};
    }
}

void sort_issues(std::vector<Issue>& issues) {
    // Findings with the same range stay in the order they were added, which puts spelling before
    // grammar in check_text_with.
    std::stable_sort(issues.begin(), issues.end(), [](const Issue& a, const Issue& b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
}

bool is_link_token(std::string_view token) {
    return token.find("://") != std::string_view::npos ||
           token.find('@') != std::string_view::npos || token.starts_with("www.");
}

} // namespace

namespace {

// ASCII word characters by byte, so that plain text skips the decoding.
constexpr auto kAsciiWord = [] {
    // Has to agree with is_word_char below 0x80, or the fast path would split words differently
    // from the slow one.
    std::array<bool, 128> t{};
    for (int c = 0; c < 128; ++c)
        t[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '\'' || c == '-';
    return t;
}();

// Whether the character at `i` is a word character; `i` moves past it.
// `props` is uni::property_table().
inline bool word_char_at(std::string_view text, size_t& i, const uint8_t* props) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
        ++i;
        return kAsciiWord[b];
    }
    // Decodes a two-byte character in place: C3 A9 gives (3 << 6) | 0x29 = 0xE9, which is é. Lead
    // bytes below C2 or above DF, and broken pairs, go to uni::next instead. The result is at most
    // 0x7FF, so the table needs an entry for each value up to there.
    if (b >= 0xC2 && b <= 0xDF && i + 1 < text.size() &&
        core_base::text::utf8_continuation(text[i + 1])) {
        // Below U+0800: a letter, a number or a mark by the table.
        const char32_t c = (char32_t{b & 0x1Fu} << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu);
        i += 2;
        return (props[c] & (uni::kAlphabetic | uni::kNumeric | uni::kMark)) != 0;
    }
    return is_word_char(uni::next(text, i));
}

// U+2019, the one trimmed mark beyond ASCII.
inline bool right_quote_at(std::string_view text, size_t i) {
    // Reads three bytes from i, so the caller must first make sure that they exist.
    return text[i] == '\xE2' && text[i + 1] == '\x80' && text[i + 2] == '\x99';
}

} // namespace

// Collects runs of word characters and trims the apostrophes and hyphens at their ends. Offsets
// are in bytes and ascend without overlap, which the token reuse in the spelling checks relies on.
// "'rock-n-roll'" is a run of 13 bytes and gives the word from 1 to 12.
std::vector<Word> words(std::string_view text) {
    std::vector<Word> out;
    // A first guess of one word in eight bytes, to save reallocations. The vector still grows if
    // there are more.
    out.reserve(text.size() / 8);
    const size_t n = text.size();
    const uint8_t* const props = uni::property_table();
    size_t i = 0;
    while (i < n) {
        size_t start = i;
        if (!word_char_at(text, i, props))
            continue;
        size_t end = i;
        while (end < n) {
            const unsigned char b = static_cast<unsigned char>(text[end]);
            if (b < 0x80) {
                if (!kAsciiWord[b])
                    break;
                ++end;
                continue;
            }
            // The character is tested on a copy of the position, so that end stays before it when
            // it does not belong to the word.
            size_t j = end;
            if (!word_char_at(text, j, props))
                break;
            end = j;
        }
        // The scan goes on after the whole run, before trimming, so the marks cut below are not
        // read again.
        i = end;
        // The apostrophes and hyphens at either end are not the word's; the
        // range holds whole characters, so a U+2019 is its three bytes.
        while (start < end) {
            if (text[start] == '\'' || text[start] == '-')
                ++start;
            else if (end - start >= 3 && right_quote_at(text, start))
                start += 3;
            else
                break;
        }
        while (end > start) {
            if (text[end - 1] == '\'' || text[end - 1] == '-')
                --end;
            else if (end - start >= 3 && right_quote_at(text, end - 3))
                end -= 3;
            else
                break;
        }
        // A run of nothing but marks, such as a double hyphen, is trimmed away and gives no word.
        if (start < end)
            out.push_back(Word{start, end});
    }
    return out;
}

// Widens a word to the white space on both sides. Words are split at dots, slashes and @, so a
// link can be recognised only from the whole token. The positions must lie on character
// boundaries, since the steps decode from there.
Token token_around(std::string_view text, size_t start, size_t end) {
    size_t b = start;
    while (b > 0) {
        size_t j = b;
        if (uni::is_white_space(uni::prev(text, j)))
            break;
        b = j;
    }
    size_t e = end;
    while (e < text.size()) {
        size_t j = e;
        if (uni::is_white_space(uni::next(text, j)))
            break;
        e = j;
    }
    Token t{b, e, false};
    if (e > b)
        t.is_link = is_link_token(text.substr(b, e - b));
    return t;
}

std::optional<Issue> check_word(std::string_view text, size_t start, size_t end, ProofLang lang,
                                const ProofOptions& options, bool is_link) {
    // A range that is reversed, past the end or inside a character gives no finding, as cutting
    // there would hand broken UTF-8 to the word tests.
    if (start > end || end > text.size() || !uni::is_boundary(text, start) ||
        !uni::is_boundary(text, end)) {
        return std::nullopt;
    }
    if (is_link && options.ignore_internet)
        return std::nullopt;
    std::string_view word = text.substr(start, end - start);
    // Vietnamese words inside English text are passed over. For the other languages this test is
    // not made.
    if (lang::is_english(lang) && vi::is_vietnamese_word(word))
        return std::nullopt;
    if (is_correct_in_with(word, lang, options))
        return std::nullopt;
    return Issue{spelling_message(lang), {}, start, end, 0, lang};
}

std::vector<Issue> check_text_with(std::string_view text, const std::vector<LangRange>& runs_in,
                                   const ProofOptions& options, bool grammar, bool list_item) {
    // The pass below refers to this list, so the languages are settled before it is built and the
    // list does not change afterwards.
    std::vector<LangRange> runs = prepare_runs(runs_in);
    ProofLang fallback = ProofLang::EnUs;
    // In a text that looks Vietnamese, the English runs and the places without a run become
    // Unsupported, where spelling accepts the words and no grammar rules run. Runs marked as
    // another language are still checked.
    if (vi::looks_vietnamese(text)) {
        fallback = ProofLang::Unsupported;
        for (LangRange& r : runs) {
            if (lang::is_english(r.lang))
                r.lang = ProofLang::Unsupported;
        }
    }
    std::vector<Issue> issues;
    SpellingPass pass(text, runs, fallback, options);
    while (auto issue = pass.next())
        issues.push_back(std::move(*issue));
    if (!grammar) {
        sort_issues(issues);
        return issues;
    }

    std::vector<ProofLang> langs;
    for (const LangRange& r : runs)
        langs.push_back(r.lang);
    // Finds out whether some of the text lies outside the runs, as only then the fallback language
    // needs its grammar rules. With runs 0-8 and 10-20 the second starts beyond the 8 reached so
    // far, so there is a gap.
    bool covered = !runs.empty();
    size_t reached = 0;
    for (const LangRange& r : runs) {
        if (r.start > reached)
            covered = false;
        // The maximum keeps a short run inside a longer one from moving the reached end back.
        reached = std::max(reached, r.end);
    }
    if (reached < text.size())
        covered = false;
    if (!covered)
        langs.push_back(fallback);
    // Sorting brings equal languages together for unique(), so the rules of a language run once
    // even if it has many runs.
    std::sort(langs.begin(), langs.end());
    langs.erase(std::unique(langs.begin(), langs.end()), langs.end());
    for (ProofLang lang : langs) {
        // The rules see the whole text, so the context around a run is not lost, and a finding is
        // kept only if its start belongs to the language that made it. A list item passes false
        // for the sentence start, as it may begin with a small letter.
        for (Issue& g : grammar_of(lang, text, pass.words(), !list_item)) {
            if (language_at(runs, fallback, g.start) == lang)
                issues.push_back(std::move(g));
        }
    }
    sort_issues(issues);
    return issues;
}

// Checks the text in one language, without runs or grammar and with all three exemptions on. The
// words come in text order, so the findings need no sorting.
std::vector<Issue> check_spelling_in(std::string_view text, ProofLang lang) {
    if (!lang::has_spelling(lang))
        return {};
    ProofOptions options{true, true, true};
    std::vector<Issue> issues;
    Token token;
    for (const Word& w : words(text)) {
        if (w.start < token.start || w.start >= token.end)
            token = token_around(text, w.start, w.end);
        if (auto issue = check_word(text, w.start, w.end, lang, options, token.is_link)) {
            issues.push_back(std::move(*issue));
        }
    }
    return issues;
}

bool is_correct_in_with(std::string_view word_in, ProofLang lang, const ProofOptions& options) {
    // Composes accents first, so that e followed by a combining accent is looked up as the same é
    // the dictionaries contain.
    std::string word = uni::nfc(word_in);
    switch (lang) {
    case ProofLang::EnUs:
    case ProofLang::EnGb:
    case ProofLang::EnCa:
        return english_correct(word, lang, options);
    // No spelling test is made for these, so their words count as correct. The fallback for
    // Vietnamese text depends on this.
    case ProofLang::Bg:
    case ProofLang::De:
    case ProofLang::Unsupported:
        return true;
    case ProofLang::Tr:
        // Turkish and Russian do not pass through hunspell_correct, which has its own exemption
        // test, so they make it here.
        if (is_exempt_word(word, options.ignore_uppercase, options.ignore_numbers))
            return true;
        return tr::is_correct_with(*tr::dictionary(), word);
    case ProofLang::Ru:
        if (is_exempt_word(word, options.ignore_uppercase, options.ignore_numbers))
            return true;
        return ru::is_correct_with(*ru::dictionary(), word);
    default:
        return hunspell_correct(word, lang, options);
    }
}

// The English test without a variant: neither the foreign words nor the accepted spellings of a
// region are looked at, and the word is not composed first.
bool is_correct_with(std::string_view word, const ProofOptions& options) {
    std::string_view core = english_core(word);
    if (is_exempt_word(core, options.ignore_uppercase, options.ignore_numbers))
        return true;
    return vocabulary_accepts(core, replace_all(uni::to_lower(core), "\u2019", "'"));
}

std::vector<std::string> suggest_in(std::string_view word_in, size_t limit, ProofLang lang) {
    // The same normal form as in is_correct_in_with, so both work on the same spelling of the
    // word.
    std::string word = uni::nfc(word_in);
    switch (lang) {
    case ProofLang::EnUs:
    case ProofLang::EnGb:
    case ProofLang::EnCa:
        return english_suggest_in(word, limit, lang);
    case ProofLang::Pl:
        return pl::suggest::suggest_in(*pl::dictionary(), word, limit);
    case ProofLang::Pt:
        return pt::suggest::suggest_in(*pt::dictionary(), word, limit);
    case ProofLang::It:
        return it::suggest::suggest_in(*it::dictionary(), word, limit);
    case ProofLang::Hr:
        return hr::suggest::suggest_in(*hr::dictionary(), word, limit);
    case ProofLang::Tr:
        return tr::suggest::suggest_with(*tr::dictionary(), word, limit);
    case ProofLang::Ru:
        return ru::suggest::suggest_in(*ru::dictionary(), word, limit);
    case ProofLang::Cs:
        return cs::suggest::suggest_in(*cs::dictionary(), word, limit);
    case ProofLang::Id:
        // Indonesian shares the Czech suggester but gives it its own dictionary.
        return cs::suggest::suggest_in(*id::dictionary(), word, limit);
    case ProofLang::Es:
    case ProofLang::EsMx:
    case ProofLang::Es419:
    case ProofLang::EsUy:
        return es::suggest::suggest(word, limit, lang);
    default:
        return {};
    }
}

std::vector<std::pair<ProofLang, std::optional<std::filesystem::path>>> installed_dictionaries() {
    auto path_of = [](std::vector<std::string> tags) -> std::optional<std::filesystem::path> {
        // A language without a dictionary stays in the result with an empty path, so the caller
        // can show it as missing.
        auto found = hunspell::find(tags);
        if (!found)
            return std::nullopt;
        return found->second;
    };
    // The lists give the names under which a dictionary may be installed, with underscore and with
    // hyphen. The Spanish variants also name related regions and plain "es", so several of them
    // can report the same file. Russian and Czech use a lookup of their own.
    return {
        {ProofLang::Pl, path_of({"pl_PL", "pl-PL", "pl"})},
        {ProofLang::Pt, path_of({"pt_BR", "pt-BR", "pt"})},
        {ProofLang::It, path_of({"it_IT", "it_CH", "it-IT", "it"})},
        {ProofLang::Hr, path_of({"hr_HR", "hr-HR", "hr"})},
        {ProofLang::Tr, path_of({"tr_TR", "tr-TR", "tr"})},
        {ProofLang::Ru, ru::installed_path()},
        {ProofLang::Cs, cs::installed_path()},
        {ProofLang::Id, path_of({"id_ID", "id-ID", "id", "in_ID"})},
        {ProofLang::Es, path_of({"es_ES", "es-ES", "es_ANY", "es"})},
        {ProofLang::EsMx, path_of({"es_MX", "es-MX", "es_419", "es-419", "es_ANY", "es"})},
        {ProofLang::Es419,
         path_of({"es_419", "es-419", "es_ANY", "es", "es_US", "es_MX", "es_AR", "es-AR"})},
        {ProofLang::EsUy,
         path_of({"es_UY", "es-UY", "es_AR", "es-AR", "es_419", "es-419", "es_ANY", "es"})},
    };
}

} // namespace scribola_proof
