/*
 * Brings texts into a form for comparison and finds the words of a text that a query matches. fold
 * lower-cases plain ASCII directly and sends other text through UTF-16 and ICU's decomposition,
 * dropping the marks before it lower-cases. words splits the unfolded text with a break iterator
 * kept per thread, which it points away from the text before returning. highlight joins the two:
 * it folds the query's words once, then folds each word of the text for the comparison, and
 * returns ranges that fit the original bytes.
 */
#include "core_search/fold.hpp"

#include <memory>
#include <unicode/brkiter.h>
#include <unicode/rbbi.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

#include "core_search/query.hpp"
#include "unicode.hpp"

namespace core_search::fold {

namespace {

bool all_ascii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

std::u16string utf16_of(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    unicode::each_char(s, [&](char32_t c, std::size_t, std::size_t) {
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            // Above 0xFFFF a character takes two units. 0xD7C0 is 0xD800 less 0x40, which takes
            // off the 0x10000 offset in the same sum: 0x1F600 gives 0xD7C0 + 0x7D = 0xD83D, then
            // 0xDE00.
            out += static_cast<char16_t>(0xD7C0 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
        }
    });
    return out;
}

// The full lower-case mapping of one character, taken on its own.
void append_lower(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        return;
    }
    UChar in[2];
    int32_t n = 0;
    U16_APPEND_UNSAFE(in, n, static_cast<UChar32>(c));
    UChar lowered[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t m = u_strToLower(lowered, 8, in, n, "", &status);
    // On failure, or a mapping longer than the buffer, the character is kept as it is, so no text
    // is lost.
    if (U_FAILURE(status) || m > 8) {
        core_base::text::utf8_append(out, c);
        return;
    }
    // One character may lower to several, so the whole result is walked; the macro moves i by one
    // or two units.
    for (int32_t i = 0; i < m;) {
        UChar32 x;
        U16_NEXT_UNSAFE(lowered, i, x);
        core_base::text::utf8_append(out, static_cast<char32_t>(x));
    }
}

// The default word-boundary rules of UAX #29, written out: the library's own
// word iterator tailors them (an "@" inside a word, no ":" between letters)
// and adds dictionary breaks within Han, Kana and Thai runs.
constexpr const char16_t* WORD_RULES = uR"(!!chain;
!!quoted_literals_only;
$CR = [\p{Word_Break = CR}];
$LF = [\p{Word_Break = LF}];
$Newline = [\p{Word_Break = Newline}];
$Extend = [\p{Word_Break = Extend}];
$ZWJ = [\p{Word_Break = ZWJ}];
$Regional_Indicator = [\p{Word_Break = Regional_Indicator}];
$Format = [\p{Word_Break = Format}];
$Katakana = [\p{Word_Break = Katakana}];
$Hebrew_Letter = [\p{Word_Break = Hebrew_Letter}];
$ALetter = [\p{Word_Break = ALetter}];
$Single_Quote = [\p{Word_Break = Single_Quote}];
$Double_Quote = [\p{Word_Break = Double_Quote}];
$MidNumLet = [\p{Word_Break = MidNumLet}];
$MidLetter = [\p{Word_Break = MidLetter}];
$MidNum = [\p{Word_Break = MidNum}];
$Numeric = [\p{Word_Break = Numeric}];
$ExtendNumLet = [\p{Word_Break = ExtendNumLet}];
$WSegSpace = [\p{Word_Break = WSegSpace}];
$Extended_Pict = [\p{Extended_Pictographic}];
$AHLetter = [$ALetter $Hebrew_Letter];
$MidNumLetQ = [$MidNumLet $Single_Quote];
$ExFm = [$Extend $Format $ZWJ];
$CR $LF;
$ZWJ $Extended_Pict;
$WSegSpace $WSegSpace;
^$ExFm+;
[^$CR $LF $Newline $ExFm] $ExFm*;
$AHLetter $ExFm* $AHLetter;
$AHLetter $ExFm* ($MidLetter | $MidNumLetQ) $ExFm* $AHLetter;
$Hebrew_Letter $ExFm* $Single_Quote;
$Hebrew_Letter $ExFm* $Double_Quote $ExFm* $Hebrew_Letter;
$Numeric $ExFm* $Numeric;
$AHLetter $ExFm* $Numeric;
$Numeric $ExFm* $AHLetter;
$Numeric $ExFm* ($MidNum | $MidNumLetQ) $ExFm* $Numeric;
$Katakana $ExFm* $Katakana;
($AHLetter | $Numeric | $Katakana | $ExtendNumLet) $ExFm* $ExtendNumLet;
$ExtendNumLet $ExFm* ($AHLetter | $Numeric | $Katakana);
^$Regional_Indicator $ExFm* $Regional_Indicator;
)";

icu::BreakIterator* word_breaker() {
    // The rules are compiled once for the process. If that fails the pointer stays null, words
    // then returns nothing and highlight marks nothing.
    static const std::unique_ptr<icu::RuleBasedBreakIterator> rules = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError where;
        auto b = std::make_unique<icu::RuleBasedBreakIterator>(icu::UnicodeString(WORD_RULES), where, status);
        return U_SUCCESS(status) ? std::move(b) : nullptr;
    }();
    // An iterator holds its text and position, so threads cannot share one; cloning spares each
    // thread the compiling. The caller does not own the returned pointer.
    thread_local std::unique_ptr<icu::BreakIterator> breaker(rules ? rules->clone() : nullptr);
    return breaker.get();
}

bool has_letter_or_digit(std::string_view s) {
    bool found = false;
    unicode::each_char(s, [&](char32_t c, std::size_t, std::size_t) { found = found || unicode::alphanumeric(c); });
    return found;
}

} // namespace

std::string fold(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // ASCII has no marks and nothing to decompose, so lower-casing alone gives the same result as
    // the long way.
    if (all_ascii(text)) {
        for (char c : text)
            out += core_base::text::ascii_lower(c);
        return out;
    }
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfkd = unorm2_getNFKDInstance(&status);
    const std::u16string source = utf16_of(text);
    // A first guess at the size, enough for usual text; the overflow branch below handles the
    // rest.
    std::u16string decomposed(source.size() * 2 + 8, u'\0');
    int32_t n = unorm2_normalize(nfkd, reinterpret_cast<const UChar*>(source.data()),
                                 static_cast<int32_t>(source.size()), reinterpret_cast<UChar*>(decomposed.data()),
                                 static_cast<int32_t>(decomposed.size()), &status);
    // On overflow n is the length needed. The status must be reset first, since ICU calls do
    // nothing when handed a failure. U+FDFA is one unit that becomes 18, more than the 10 reserved
    // for it.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        decomposed.assign(static_cast<std::size_t>(n), u'\0');
        n = unorm2_normalize(nfkd, reinterpret_cast<const UChar*>(source.data()), static_cast<int32_t>(source.size()),
                             reinterpret_cast<UChar*>(decomposed.data()), n, &status);
    }
    // Text that cannot be normalized comes back unfolded, so it still equals itself in a
    // comparison.
    if (U_FAILURE(status))
        return std::string(text);
    const UChar* d = reinterpret_cast<const UChar*>(decomposed.data());
    for (int32_t i = 0; i < n;) {
        UChar32 c;
        U16_NEXT(d, i, n, c);
        // Only after decomposition do accents stand as characters of their own: "É" is now "E" and
        // a mark, the mark is skipped and "e" remains.
        if (U_GET_GC_MASK(c) & U_GC_M_MASK)
            continue;
        append_lower(out, static_cast<char32_t>(c));
    }
    return out;
}

std::vector<Word> words(std::string_view text) {
    std::vector<Word> out;
    icu::BreakIterator* breaker = word_breaker();
    if (!breaker || text.empty())
        return out;
    UErrorCode status = U_ZERO_ERROR;
    // The UText refers to the caller's bytes without copying them, and each Word's `text` is a
    // view of them too, so the results are valid only as long as that text.
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status))
        return out;
    breaker->setText(ut, status);
    if (U_SUCCESS(status)) {
        // Over UTF-8 text the boundaries are byte offsets.
        int32_t start = breaker->first();
        // Each pair of neighbouring boundaries is one segment, spaces and punctuation included:
        // "Hi, you" breaks at 0, 2, 3, 4 and 7, and only 0..2 and 4..7 are kept.
        for (int32_t end = breaker->next(); end != icu::BreakIterator::DONE; start = end, end = breaker->next()) {
            const auto from = static_cast<std::size_t>(start);
            const auto to = static_cast<std::size_t>(end);
            const std::string_view piece = text.substr(from, to - from);
            if (has_letter_or_digit(piece))
                out.push_back(Word{from, to, piece});
        }
    }
    // The breaker must not keep the text it no longer has.
    UText empty = UTEXT_INITIALIZER;
    utext_openUTF8(&empty, "", 0, &status);
    breaker->setText(&empty, status);
    // Closed only after the breaker has been given the empty text, as it would otherwise still
    // refer to this one.
    utext_close(ut);
    utext_close(&empty);
    return out;
}

std::vector<std::pair<std::size_t, std::size_t>> highlight(std::string_view text, const query::Query& q) {
    struct Needle {
        std::string folded;
        bool prefix;
    };
    std::vector<Needle> needles;
    const auto gather = [&](const query::Term& term) {
        if (const auto* w = std::get_if<query::Word>(&term)) {
            needles.push_back({fold(w->text), true});
        } else {
            // The words of a phrase become separate needles, so each is marked wherever it stands,
            // without regard to their order.
            for (const std::string& word : std::get<query::Phrase>(term).words)
                needles.push_back({fold(word), false});
        }
    };
    for (const query::Term& t : q.terms)
        gather(t);
    // Only the value of a filter is gathered; its key plays no part in what is marked.
    for (const auto& [key, t] : q.filters)
        gather(t);
    std::vector<std::pair<std::size_t, std::size_t>> out;
    if (needles.empty())
        return out;
    // Splitting comes before folding because folding can change the byte length: the ligature "ﬁ"
    // has 3 bytes and folds to the 2 of "fi", so offsets into folded text would not fit.
    for (const Word& w : words(text)) {
        const std::string folded = fold(w.text);
        for (const Needle& n : needles) {
            // A typed "caf" marks "Café", while the same word inside a phrase does not.
            if (n.prefix ? folded.starts_with(n.folded) : folded == n.folded) {
                out.emplace_back(w.start, w.end);
                // One match is enough; going on would list the same range again for a second
                // needle.
                break;
            }
        }
    }
    return out;
}

} // namespace core_search::fold
