// Writing numbers in the 62 number formats of pages, notes and lists.
#include <algorithm>
#include <array>
#include <string>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "core_base/text.hpp"
#include "scribola_doc/section.hpp"

namespace scribola_doc {

// Turns a number and a number format into UTF-8 text, and maps formats to and from their OOXML
// names. Everything meets in format, whose switch sends each format to one helper: digit-by-digit
// glyphs, CJK counting, a lookup in a character list, repeated letters or symbols, or English
// words. The helpers keep no state between calls beyond constant tables, some built on first use,
// so calls may come in any order. Numbers a helper can't express mostly fall back to plain
// decimal, while the repeating and spelled-out formats clamp large values to bound the length of
// the result.
void repeat_char(std::string &out, std::string_view c, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        out += c;
}

} // namespace scribola_doc

namespace scribola_doc::section {

namespace {

// Indexed by the numeric value of NumFormat, so the order of the names and of the enumerators must
// stay in step; both name conversions below rely on it.
const auto& NAMES = num_format_names;

std::string dec(std::uint32_t n) {
    return std::to_string(n);
}

// Goes through ICU because the input may be Cyrillic as well as ASCII. The root locale keeps the
// result independent of the user's language; under Turkish rules the "i" of a Roman numeral would
// become a dotted capital.
std::string upper(const std::string &s) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(s);
    u.toUpper(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

// Splits UTF-8 text into its characters.
std::vector<std::string> chars(std::string_view s) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < s.size()) {
        // The first byte is taken whatever it is, so the loop moves on even in malformed text.
        std::size_t j = i + 1;
        while (j < s.size() && core_base::text::utf8_continuation(s[j]))
            ++j;
        out.emplace_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// Digit sets hold exactly ten characters in order of value, since a digit is used directly as the
// index.
const std::string_view DIGITS_A = "〇一二三四五六七八九";
const std::string_view DIGITS_K = "영일이삼사오육칠팔구";

// One CJK counting system: the characters cjk_counting writes and its rule for leaving out a digit
// one.
struct Counting {
    std::string_view digits;
    std::string_view signs; // ten, hundred, thousand, ten thousand, hundred million
    std::string_view zero;  // empty: none
    // When the one before a sign is dropped: 0 never, 1 only before a ten that opens the number (十
    // for 10, but 一百一十 for 110), 2 before every ten, hundred and thousand (千百十 for 1110). The one
    // before 万 or 億 is kept in all modes.
    int mode;
};
const Counting J1{"〇一二三四五六七八九", "十百千万億", "", 2};
const Counting J2{"〇壱弐参四伍六七八九", "拾百阡萬億", "", 0};
const Counting T1{"〇一二三四五六七八九", "十百千萬億", "零", 1};
const Counting T2{"零壹貳參肆伍陸柒捌玖", "拾佰仟萬億", "零", 0};
const Counting C1{"〇一二三四五六七八九", "十百千万亿", "零", 1};
const Counting C2{"零壹贰叁肆伍陆柒捌玖", "拾佰仟万亿", "零", 0};
const Counting K{"영일이삼사오육칠팔구", "십백천만억", "", 2};

// Positional writing without signs for ten or hundred: each decimal digit is replaced by its
// glyph, so 105 becomes 一〇五.
std::string digit_glyphs(std::uint32_t n, std::string_view set) {
    auto g = chars(set);
    std::string out;
    for (char d : dec(n))
        out += g[d - '0'];
    return out;
}

// Lists count from 1, so zero and numbers past the end of the list are written in decimal.
std::string table_glyph(std::uint32_t n, std::string_view list) {
    auto g = chars(list);
    if (n >= 1 && n <= g.size())
        return g[n - 1];
    return dec(n);
}

// The n-th character of a list (the kana and hangul lists) takes the same rule.
constexpr auto list_char = &table_glyph;

// Relies on the enclosed characters being consecutive code points from base, which stands for 1.
// With base 0x2460 and count 20, 20 gives 0x2473 and 21 is written as "21".
std::string enclosed_number(std::uint32_t n, char32_t base, std::uint32_t count) {
    if (n >= 1 && n <= count)
        return core_base::text::utf8_encode(base + n - 1);
    return dec(n);
}

// Splits the number into groups of four digits, as CJK numerals do, writes each group with
// thousand, hundred and ten signs, and closes the upper groups with their own sign. With T1, 10005
// splits into 0, 1 and 5 and becomes 一萬零五.
std::string cjk_counting(std::uint32_t n, const Counting &t) {
    auto digits = chars(t.digits);
    auto signs = chars(t.signs);
    if (n == 0)
        return t.zero.empty() ? std::string("〇") : std::string(t.zero);
    // The top group is at most 42 for a 32-bit number, so no sign above the hundred million is
    // needed.
    std::uint32_t groups[3] = {n / 100000000, (n / 10000) % 10000, n % 10000};
    std::string out;
    // Remembers that zeros were skipped since the last written digit, so that a run of them yields
    // a single zero sign.
    bool zero_pending = false;
    for (int gi = 0; gi < 3; ++gi) {
        std::uint32_t g = groups[gi];
        if (g == 0) {
            // Zeros before the first written digit are leading zeros and leave no trace.
            if (!out.empty())
                zero_pending = true;
            continue;
        }
        std::uint32_t place_digits[4] = {g / 1000, (g / 100) % 10, (g / 10) % 10, g % 10};
        for (int p = 0; p < 4; ++p) {
            std::uint32_t d = place_digits[p];
            if (d == 0) {
                if (!out.empty())
                    zero_pending = true;
                continue;
            }
            // The zero sign is written only once a later nonzero digit turns up, so trailing zeros
            // add nothing: 1005 is 一千零五 with T1, but 1000 is 一千.
            if (!t.zero.empty() && zero_pending)
                out += t.zero;
            bool drop_one = false;
            if (d == 1) {
                // p counts places from the thousands, so this covers thousand and hundred; the
                // units place keeps its one, having no sign to stand for it.
                if (p <= 1)
                    drop_one = t.mode == 2;
                else if (p == 2)
                    drop_one = t.mode == 2 || (t.mode == 1 && out.empty());
            }
            if (!drop_one)
                out += digits[d];
            // The signs are stored in ascending order while p runs downward, hence the reversed
            // indexes.
            if (p == 0)
                out += signs[2];
            if (p == 1)
                out += signs[1];
            if (p == 2)
                out += signs[0];
            zero_pending = false;
        }
        if (gi == 0)
            out += signs[4];
        if (gi == 1)
            out += signs[3];
        // Zeros at the end of a group are absorbed by the group sign. Without this reset, 101000
        // with T1 would be 十萬零一千 instead of 十萬一千.
        zero_pending = false;
    }
    return out;
}

// Counts with signs up to 99, then switches to plain digits: 99 is 九十九, 100 is 一〇〇.
std::string chinese_counting(std::uint32_t n) {
    return n < 100 ? cjk_counting(n, C1) : digit_glyphs(n, DIGITS_A);
}

std::string taiwanese_counting(std::uint32_t n) {
    return n < 100 ? cjk_counting(n, T1) : digit_glyphs(n, DIGITS_A);
}

// Writes digits positionally within each four-digit group, with 億 and 万 between groups. Groups
// after the first written one are padded to four digits, so 10005 becomes 一万〇〇〇五.
std::string japanese_digital_ten_thousand(std::uint32_t n) {
    std::uint32_t g1 = n / 100000000, g2 = (n / 10000) % 10000, g3 = n % 10000;
    auto padded = [](std::uint32_t g) {
        std::string s = digit_glyphs(g, DIGITS_A);
        // Counts characters rather than bytes, because each glyph takes several bytes in UTF-8.
        std::size_t len = chars(s).size();
        std::string pad;
        repeat_char(pad, "〇", len < 4 ? 4 - len : 0);
        return pad + s;
    };
    std::string out;
    if (n >= 100000000)
        out += digit_glyphs(g1, DIGITS_A) + "億";
    // Once 億 is written, the 万 group follows even when it is zero: 100000005 becomes 一億〇〇〇〇万〇〇〇五.
    if (!out.empty())
        out += padded(g2) + "万";
    else if (g2 != 0)
        out += digit_glyphs(g2, DIGITS_A) + "万";
    out += out.empty() ? digit_glyphs(g3, DIGITS_A) : padded(g3);
    return out;
}

// Steps through ten stems and twelve branches together; the pairs first repeat after 60, their
// least common multiple. 11 takes the first stem again with the eleventh branch: 甲戌.
std::string sexagenary(std::uint32_t n) {
    if (n < 1 || n > 60)
        return dec(n);
    auto stems = chars("甲乙丙丁戊己庚辛壬癸");
    auto branches = chars("子丑寅卯辰巳午未申酉戌亥");
    return stems[(n - 1) % 10] + branches[(n - 1) % 12];
}

// Joins a tens word and a ones word, 21 being 스물하나; numbers outside 1 to 99 are written in
// decimal.
std::string korean_native(std::uint32_t n) {
    static const char *tens[] = {"",   "열",   "스물", "서른", "마흔",
                                 "쉰", "예순", "일흔", "여든", "아흔"};
    static const char *ones[] = {"",     "하나", "둘",   "셋",   "넷",
                                 "다섯", "여섯", "일곱", "여덟", "아홉"};
    if (n < 1 || n > 99)
        return dec(n);
    return std::string(tens[n / 10]) + ones[n % 10];
}

// Letter (k mod L) of the table, repeated k / L + 1 times, for k = min(n, cap) - 1.
std::string alphabet_letters(std::uint32_t n, const std::vector<std::string> &letters,
                             std::uint32_t cap) {
    if (n == 0)
        return {};
    // Every number past the cap repeats the text of the cap itself. With 26 letters, 27 gives k =
    // 26, which is the first letter twice: "aa".
    std::uint32_t k = std::min(n, cap) - 1;
    std::string out;
    repeat_char(out, letters[k % letters.size()], k / letters.size() + 1);
    return out;
}

std::vector<std::string> codepoints(std::initializer_list<char32_t> l) {
    std::vector<std::string> out;
    for (char32_t c : l)
        out.push_back(core_base::text::utf8_encode(c));
    return out;
}

std::string full_width(std::uint32_t n) {
    std::string out;
    for (char d : dec(n))
        out += core_base::text::utf8_encode(0xFF10 + (d - '0'));
    return out;
}

// Raises the first character and any that follows a space or hyphen, so "twenty-one" becomes
// "Twenty-One".
std::string capitalize_words(const std::string &s) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(s);
    icu::UnicodeString out;
    bool at_start = true;
    for (int32_t i = 0; i < u.length();) {
        UChar32 c = u.char32At(i);
        // ICU strings are UTF-16, so a character may take two units; stepping by its length keeps
        // surrogate pairs whole.
        int32_t len = U16_LENGTH(c);
        icu::UnicodeString ch(u, i, len);
        if (at_start)
            ch.toUpper(icu::Locale::getRoot());
        out += ch;
        at_start = c == ' ' || c == '-';
        i += len;
    }
    std::string r;
    out.toUTF8String(r);
    return r;
}

const char *ASCII_AIUEO_HALF = "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜｦﾝ";
const char *AIUEO_FULL =
    "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン";
const char *IROHA_HALF = "ｲﾛﾊﾆﾎﾍﾄﾁﾘﾇﾙｦﾜｶﾖﾀﾚｿﾂﾈﾅﾗﾑｳヰﾉｵｸﾔﾏｹﾌｺｴﾃｱｻｷﾕﾒﾐｼヱﾋﾓｾｽ";
const char *IROHA_FULL = "イロハニホヘトチリヌルヲワカヨタレソツネナラムウヰノオクヤマケフコエテア"
                         "サキユメミシヱヒモセス";
const char *GANADA = "가나다라마바사아자차카타파하";
const char *CHOSUNG = "ㄱㄴㄷㄹㅁㅂㅅㅇㅈㅊㅋㅌㅍㅎ";

} // namespace

// Greedy subtraction, which needs the values in descending order with pairs such as "cm" and "iv"
// among them: 1994 gives "mcmxciv". Zero gives an empty string.
std::string roman(std::uint32_t n) {
    static const std::pair<std::uint32_t, const char *> pairs[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    // Limits the result to fifty "m"s, as there is no larger symbol to shorten it.
    std::uint32_t m = std::min<std::uint32_t>(n, 50000);
    std::string out;
    for (auto &[v, s] : pairs)
        while (m >= v) {
            out += s;
            m -= v;
        }
    return out;
}

std::string letters(std::uint32_t n) {
    static const std::vector<std::string> abc = [] {
        std::vector<std::string> v;
        for (char c = 'a'; c <= 'z'; ++c)
            v.emplace_back(1, c);
        return v;
    }();
    // The cap of 780 is 26 letters times 30, so the longest label is thirty "z"s.
    return alphabet_letters(n, abc, 780);
}

std::string russian_letters(std::uint32_t n) {
    static const std::vector<std::string> ru = [] {
        std::vector<std::string> v;
        // Leaves out three of the 32 letters in the range; the cap below is the remaining 29 times
        // 30.
        for (char32_t c = 0x0430; c <= 0x044F; ++c)
            if (c != 0x0439 && c != 0x044A && c != 0x044C)
                v.push_back(core_base::text::utf8_encode(c));
        return v;
    }();
    return alphabet_letters(n, ru, 870);
}

std::string chicago_symbols(std::uint32_t n) {
    static const char *sym[] = {"*", "†", "‡", "§"};
    if (n == 0)
        return {};
    std::string out;
    // Cycles through four symbols, adding one repetition per round: 5 gives "**". The length stops
    // at ten, but the symbol goes on cycling, so from 41 on the labels repeat those of 37 to 40.
    repeat_char(out, sym[(n - 1) % 4], std::min<std::uint32_t>((n - 1) / 4, 9) + 1);
    return out;
}

// Builds lower-case words by recursion on the hundreds and thousands. There is no word above
// thousand, so callers clamp to 999999 first.
std::string number_words(std::uint32_t n) {
    static const char *ones[] = {"zero",    "one",     "two",       "three",    "four",
                                 "five",    "six",     "seven",     "eight",    "nine",
                                 "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                 "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
    static const char *tens[] = {"",      "",      "twenty",  "thirty", "forty",
                                 "fifty", "sixty", "seventy", "eighty", "ninety"};
    if (n < 20)
        return ones[n];
    if (n < 100)
        return n % 10 ? std::string(tens[n / 10]) + "-" + ones[n % 10] : tens[n / 10];
    if (n < 1000) {
        std::string s = number_words(n / 100) + " hundred";
        return n % 100 ? s + " " + number_words(n % 100) : s;
    }
    std::string s = number_words(n / 1000) + " thousand";
    return n % 1000 ? s + " " + number_words(n % 1000) : s;
}

std::string cardinal_text(std::uint32_t n) {
    return capitalize_words(number_words(std::min<std::uint32_t>(n, 999999)));
}

// Only the last word takes the ordinal form, so the text is cut after its last space or hyphen:
// 121 becomes "One Hundred Twenty-First".
std::string ordinal_text(std::uint32_t n) {
    std::string w = number_words(std::min<std::uint32_t>(n, 999999));
    std::size_t cut = w.find_last_of(" -");
    std::string head = cut == std::string::npos ? "" : w.substr(0, cut + 1);
    std::string last = cut == std::string::npos ? w : w.substr(cut + 1);
    static const std::pair<const char *, const char *> special[] = {
        {"one", "first"},    {"two", "second"}, {"three", "third"},   {"five", "fifth"},
        {"eight", "eighth"}, {"nine", "ninth"}, {"twelve", "twelfth"}};
    std::string ord;
    for (auto &[a, b] : special)
        if (last == a)
            ord = b;
    if (ord.empty()) {
        // Tens such as "twenty" trade their final "y" for "ieth".
        if (!last.empty() && last.back() == 'y') {
            while (!last.empty() && last.back() == 'y')
                last.pop_back();
            ord = last + "ieth";
        } else {
            ord = last + "th";
        }
    }
    return capitalize_words(head + ord);
}

// The match is exact and case-sensitive; an unknown name yields Decimal instead of an error.
NumFormat num_format_from_ooxml(std::string_view name) {
    for (int i = 0; i < NUM_FORMAT_COUNT; ++i)
        if (NAMES[i] == name)
            return static_cast<NumFormat>(i);
    return NumFormat::Decimal;
}

std::string_view ooxml(NumFormat f) {
    int i = static_cast<int>(f);
    return i < NUM_FORMAT_COUNT ? NAMES[i] : NAMES[0];
}

std::string format(NumFormat f, std::uint32_t n) {
    using F = NumFormat;
    switch (f) {
    case F::UpperRoman:
        return upper(roman(n));
    case F::LowerRoman:
        return roman(n);
    case F::UpperLetter:
        return upper(letters(n));
    case F::LowerLetter:
        return letters(n);
    case F::Ordinal: {
        const char *suffix = "th";
        // Numbers ending in 11, 12 or 13 keep "th", so 111 is "111th" while 121 is "121st".
        if (n % 100 < 11 || n % 100 > 13) {
            if (n % 10 == 1)
                suffix = "st";
            else if (n % 10 == 2)
                suffix = "nd";
            else if (n % 10 == 3)
                suffix = "rd";
        }
        return dec(n) + suffix;
    }
    case F::CardinalText:
        return cardinal_text(n);
    case F::OrdinalText:
        return ordinal_text(n);
    case F::DecimalZero:
        return n < 10 ? "0" + dec(n) : dec(n);
    case F::Bullet:
    case F::None:
        return {};
    case F::Chicago:
        return chicago_symbols(n);
    case F::IdeographDigital:
    case F::TaiwaneseDigital:
    case F::KoreanDigital2:
        return digit_glyphs(n, DIGITS_A);
    case F::KoreanDigital:
        return digit_glyphs(n, DIGITS_K);
    case F::JapaneseCounting:
        return cjk_counting(n, J1);
    case F::JapaneseLegal:
        return cjk_counting(n, J2);
    case F::TaiwaneseCountingThousand:
        return cjk_counting(n, T1);
    case F::IdeographLegalTraditional:
        return cjk_counting(n, T2);
    case F::ChineseCountingThousand:
        return cjk_counting(n, C1);
    case F::ChineseLegalSimplified:
        return cjk_counting(n, C2);
    case F::KoreanCounting:
        return cjk_counting(n, K);
    case F::TaiwaneseCounting:
        return taiwanese_counting(n);
    case F::ChineseCounting:
        return chinese_counting(n);
    case F::Aiueo:
        return list_char(n, ASCII_AIUEO_HALF);
    case F::AiueoFullWidth:
        return list_char(n, AIUEO_FULL);
    case F::Iroha:
        return list_char(n, IROHA_HALF);
    case F::IrohaFullWidth:
        return list_char(n, IROHA_FULL);
    case F::Ganada:
        return list_char(n, GANADA);
    case F::Chosung:
        return list_char(n, CHOSUNG);
    case F::DecimalFullWidth:
    case F::DecimalFullWidth2:
        return full_width(n);
    case F::JapaneseDigitalTenThousand:
        return japanese_digital_ten_thousand(n);
    case F::DecimalEnclosedCircle:
        return enclosed_number(n, 0x2460, 20);
    case F::DecimalEnclosedFullstop:
        return enclosed_number(n, 0x2488, 20);
    case F::DecimalEnclosedParen:
        return enclosed_number(n, 0x2474, 20);
    case F::DecimalEnclosedCircleChinese:
        // Same characters as DecimalEnclosedCircle, but 11 and above already fall back to decimal.
        return enclosed_number(n, 0x2460, 10);
    case F::IdeographEnclosedCircle:
        return enclosed_number(n, 0x3280, 10);
    case F::IdeographTraditional:
        return table_glyph(n, "甲乙丙丁戊己庚辛壬癸");
    case F::IdeographZodiac:
        return table_glyph(n, "子丑寅卯辰巳午未申酉戌亥");
    case F::IdeographZodiacTraditional:
        return sexagenary(n);
    case F::KoreanLegal:
        return korean_native(n);
    case F::RussianLower:
        return russian_letters(n);
    case F::RussianUpper:
        return upper(russian_letters(n));
    case F::NumberInDash:
        return "- " + dec(n) + " -";
    case F::ArabicAlpha: {
        static const auto l = codepoints({0x0623, 0x0628, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E,
                                          0x062F, 0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635,
                                          0x0636, 0x0637, 0x0638, 0x0639, 0x063A, 0x0641, 0x0642,
                                          0x0643, 0x0644, 0x0645, 0x0646, 0x0647, 0x0648, 0x064A});
        // Both Arabic lists hold 28 letters and differ in order; 840 is again thirty repetitions.
        return alphabet_letters(n, l, 840);
    }
    case F::ArabicAbjad: {
        static const auto l = codepoints({0x0623, 0x0628, 0x062C, 0x062F, 0x0647, 0x0648, 0x0632,
                                          0x062D, 0x0637, 0x064A, 0x0643, 0x0644, 0x0645, 0x0646,
                                          0x0633, 0x0639, 0x0641, 0x0635, 0x0642, 0x0631, 0x0634,
                                          0x062A, 0x062B, 0x062E, 0x0630, 0x0636, 0x0638, 0x063A});
        return alphabet_letters(n, l, 840);
    }
    // Takes Decimal and any format without a case of its own.
    default:
        return dec(n);
    }
}

} // namespace scribola_doc::section
