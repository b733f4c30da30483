// The labels of the Encoding Standard and the converters that decode them.
// The system's converter library knows most encodings under other names, and
// its own alias table is not the standard's, so the labels are listed here.
#include "shared/encodings.hpp"

#include <array>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include <unicode/ucnv.h>

#include "core_base/text.hpp"

namespace scribola_formats::txt::detail {

namespace {

// Turns an encoding label into the name of its encoding, and bytes in a named encoding into UTF-8
// text. A label goes through encoding_of, whose result is the form of name that decode_with
// compares against, so lookup comes first. decode_with tries the encodings that need no converter,
// then a table with one entry per byte, and last a streaming ICU converter for multi-byte
// encodings. The tables are built once per converter name, corrected by a list of fixes, and
// shared by all callers behind a mutex. A name that nothing recognises is still decoded, as
// windows-1252.
struct Label {
    std::string_view label, encoding;
};

// Sorted by label so that lookups can bisect.
constexpr std::array LABELS = std::to_array<Label>({
    {"866", "ibm866"},
    {"ansi_x3.4-1968", "windows-1252"},
    {"arabic", "iso-8859-6"},
    {"ascii", "windows-1252"},
    {"asmo-708", "iso-8859-6"},
    {"big5", "big5"},
    {"big5-hkscs", "big5"},
    {"chinese", "gbk"},
    {"cn-big5", "big5"},
    {"cp1250", "windows-1250"},
    {"cp1251", "windows-1251"},
    {"cp1252", "windows-1252"},
    {"cp1253", "windows-1253"},
    {"cp1254", "windows-1254"},
    {"cp1255", "windows-1255"},
    {"cp1256", "windows-1256"},
    {"cp1257", "windows-1257"},
    {"cp1258", "windows-1258"},
    {"cp819", "windows-1252"},
    {"cp866", "ibm866"},
    {"csbig5", "big5"},
    {"cseuckr", "euc-kr"},
    {"cseucpkdfmtjapanese", "euc-jp"},
    {"csgb2312", "gbk"},
    {"csibm866", "ibm866"},
    {"csiso2022jp", "iso-2022-jp"},
    {"csiso2022kr", "replacement"},
    {"csiso58gb231280", "gbk"},
    {"csiso88596e", "iso-8859-6"},
    {"csiso88596i", "iso-8859-6"},
    {"csiso88598e", "iso-8859-8"},
    {"csiso88598i", "iso-8859-8-i"},
    {"csisolatin1", "windows-1252"},
    {"csisolatin2", "iso-8859-2"},
    {"csisolatin3", "iso-8859-3"},
    {"csisolatin4", "iso-8859-4"},
    {"csisolatin5", "windows-1254"},
    {"csisolatin6", "iso-8859-10"},
    {"csisolatin9", "iso-8859-15"},
    {"csisolatinarabic", "iso-8859-6"},
    {"csisolatincyrillic", "iso-8859-5"},
    {"csisolatingreek", "iso-8859-7"},
    {"csisolatinhebrew", "iso-8859-8"},
    {"cskoi8r", "koi8-r"},
    {"csksc56011987", "euc-kr"},
    {"csmacintosh", "macintosh"},
    {"csshiftjis", "shift_jis"},
    {"csunicode", "utf-16le"},
    {"cyrillic", "iso-8859-5"},
    {"dos-874", "windows-874"},
    {"ecma-114", "iso-8859-6"},
    {"ecma-118", "iso-8859-7"},
    {"elot_928", "iso-8859-7"},
    {"euc-jp", "euc-jp"},
    {"euc-kr", "euc-kr"},
    {"gb18030", "gb18030"},
    {"gb2312", "gbk"},
    {"gb_2312", "gbk"},
    {"gb_2312-80", "gbk"},
    {"gbk", "gbk"},
    {"greek", "iso-8859-7"},
    {"greek8", "iso-8859-7"},
    {"hebrew", "iso-8859-8"},
    {"hz-gb-2312", "replacement"},
    {"ibm819", "windows-1252"},
    {"ibm866", "ibm866"},
    {"iso-10646-ucs-2", "utf-16le"},
    {"iso-2022-cn", "replacement"},
    {"iso-2022-cn-ext", "replacement"},
    {"iso-2022-jp", "iso-2022-jp"},
    {"iso-2022-kr", "replacement"},
    {"iso-8859-1", "windows-1252"},
    {"iso-8859-10", "iso-8859-10"},
    {"iso-8859-11", "windows-874"},
    {"iso-8859-13", "iso-8859-13"},
    {"iso-8859-14", "iso-8859-14"},
    {"iso-8859-15", "iso-8859-15"},
    {"iso-8859-16", "iso-8859-16"},
    {"iso-8859-2", "iso-8859-2"},
    {"iso-8859-3", "iso-8859-3"},
    {"iso-8859-4", "iso-8859-4"},
    {"iso-8859-5", "iso-8859-5"},
    {"iso-8859-6", "iso-8859-6"},
    {"iso-8859-6-e", "iso-8859-6"},
    {"iso-8859-6-i", "iso-8859-6"},
    {"iso-8859-7", "iso-8859-7"},
    {"iso-8859-8", "iso-8859-8"},
    {"iso-8859-8-e", "iso-8859-8"},
    {"iso-8859-8-i", "iso-8859-8-i"},
    {"iso-8859-9", "windows-1254"},
    {"iso-ir-100", "windows-1252"},
    {"iso-ir-101", "iso-8859-2"},
    {"iso-ir-109", "iso-8859-3"},
    {"iso-ir-110", "iso-8859-4"},
    {"iso-ir-126", "iso-8859-7"},
    {"iso-ir-127", "iso-8859-6"},
    {"iso-ir-138", "iso-8859-8"},
    {"iso-ir-144", "iso-8859-5"},
    {"iso-ir-148", "windows-1254"},
    {"iso-ir-149", "euc-kr"},
    {"iso-ir-157", "iso-8859-10"},
    {"iso-ir-58", "gbk"},
    {"iso8859-1", "windows-1252"},
    {"iso8859-10", "iso-8859-10"},
    {"iso8859-11", "windows-874"},
    {"iso8859-13", "iso-8859-13"},
    {"iso8859-14", "iso-8859-14"},
    {"iso8859-15", "iso-8859-15"},
    {"iso8859-2", "iso-8859-2"},
    {"iso8859-3", "iso-8859-3"},
    {"iso8859-4", "iso-8859-4"},
    {"iso8859-5", "iso-8859-5"},
    {"iso8859-6", "iso-8859-6"},
    {"iso8859-7", "iso-8859-7"},
    {"iso8859-8", "iso-8859-8"},
    {"iso8859-9", "windows-1254"},
    {"iso88591", "windows-1252"},
    {"iso885910", "iso-8859-10"},
    {"iso885911", "windows-874"},
    {"iso885913", "iso-8859-13"},
    {"iso885914", "iso-8859-14"},
    {"iso885915", "iso-8859-15"},
    {"iso88592", "iso-8859-2"},
    {"iso88593", "iso-8859-3"},
    {"iso88594", "iso-8859-4"},
    {"iso88595", "iso-8859-5"},
    {"iso88596", "iso-8859-6"},
    {"iso88597", "iso-8859-7"},
    {"iso88598", "iso-8859-8"},
    {"iso88599", "windows-1254"},
    {"iso_8859-1", "windows-1252"},
    {"iso_8859-15", "iso-8859-15"},
    {"iso_8859-1:1987", "windows-1252"},
    {"iso_8859-2", "iso-8859-2"},
    {"iso_8859-2:1987", "iso-8859-2"},
    {"iso_8859-3", "iso-8859-3"},
    {"iso_8859-3:1988", "iso-8859-3"},
    {"iso_8859-4", "iso-8859-4"},
    {"iso_8859-4:1988", "iso-8859-4"},
    {"iso_8859-5", "iso-8859-5"},
    {"iso_8859-5:1988", "iso-8859-5"},
    {"iso_8859-6", "iso-8859-6"},
    {"iso_8859-6:1987", "iso-8859-6"},
    {"iso_8859-7", "iso-8859-7"},
    {"iso_8859-7:1987", "iso-8859-7"},
    {"iso_8859-8", "iso-8859-8"},
    {"iso_8859-8:1988", "iso-8859-8"},
    {"iso_8859-9", "windows-1254"},
    {"iso_8859-9:1989", "windows-1254"},
    {"koi", "koi8-r"},
    {"koi8", "koi8-r"},
    {"koi8-r", "koi8-r"},
    {"koi8-ru", "koi8-u"},
    {"koi8-u", "koi8-u"},
    {"koi8_r", "koi8-r"},
    {"korean", "euc-kr"},
    {"ks_c_5601-1987", "euc-kr"},
    {"ks_c_5601-1989", "euc-kr"},
    {"ksc5601", "euc-kr"},
    {"ksc_5601", "euc-kr"},
    {"l1", "windows-1252"},
    {"l2", "iso-8859-2"},
    {"l3", "iso-8859-3"},
    {"l4", "iso-8859-4"},
    {"l5", "windows-1254"},
    {"l6", "iso-8859-10"},
    {"l9", "iso-8859-15"},
    {"latin1", "windows-1252"},
    {"latin2", "iso-8859-2"},
    {"latin3", "iso-8859-3"},
    {"latin4", "iso-8859-4"},
    {"latin5", "windows-1254"},
    {"latin6", "iso-8859-10"},
    {"logical", "iso-8859-8-i"},
    {"mac", "macintosh"},
    {"macintosh", "macintosh"},
    {"ms932", "shift_jis"},
    {"ms_kanji", "shift_jis"},
    {"replacement", "replacement"},
    {"shift-jis", "shift_jis"},
    {"shift_jis", "shift_jis"},
    {"sjis", "shift_jis"},
    {"sun_eu_greek", "iso-8859-7"},
    {"tis-620", "windows-874"},
    {"ucs-2", "utf-16le"},
    {"unicode", "utf-16le"},
    {"unicode-1-1-utf-8", "utf-8"},
    {"unicode11utf8", "utf-8"},
    {"unicode20utf8", "utf-8"},
    {"unicodefeff", "utf-16le"},
    {"unicodefffe", "utf-16be"},
    {"us-ascii", "windows-1252"},
    {"utf-16", "utf-16le"},
    {"utf-16be", "utf-16be"},
    {"utf-16le", "utf-16le"},
    {"utf-8", "utf-8"},
    {"utf8", "utf-8"},
    {"visual", "iso-8859-8"},
    {"windows-1250", "windows-1250"},
    {"windows-1251", "windows-1251"},
    {"windows-1252", "windows-1252"},
    {"windows-1253", "windows-1253"},
    {"windows-1254", "windows-1254"},
    {"windows-1255", "windows-1255"},
    {"windows-1256", "windows-1256"},
    {"windows-1257", "windows-1257"},
    {"windows-1258", "windows-1258"},
    {"windows-31j", "shift_jis"},
    {"windows-874", "windows-874"},
    {"windows-949", "euc-kr"},
    {"x-cp1250", "windows-1250"},
    {"x-cp1251", "windows-1251"},
    {"x-cp1252", "windows-1252"},
    {"x-cp1253", "windows-1253"},
    {"x-cp1254", "windows-1254"},
    {"x-cp1255", "windows-1255"},
    {"x-cp1256", "windows-1256"},
    {"x-cp1257", "windows-1257"},
    {"x-cp1258", "windows-1258"},
    {"x-euc-jp", "euc-jp"},
    {"x-gbk", "gbk"},
    {"x-mac-cyrillic", "x-mac-cyrillic"},
    {"x-mac-roman", "macintosh"},
    {"x-mac-ukrainian", "x-mac-cyrillic"},
    {"x-sjis", "shift_jis"},
    {"x-unicode20utf8", "utf-8"},
    {"x-user-defined", "x-user-defined"},
    {"x-x-big5", "big5"},
});

// Checks at compile time the order that the bisection in encoding_of relies on. A label out of
// place could be missed at run time with no other sign, so a wrong insertion breaks the build
// instead. The order is by character code, so "iso-8859-10" stands before "iso-8859-2", and '-'
// sorts before digits, which sort before '_'.
constexpr bool sorted() {
    // The comparison is strict, so a label listed twice fails as well. It starts at 1 because each
    // entry is compared with the one before it.
    for (std::size_t i = 1; i < LABELS.size(); ++i)
        if (!(LABELS[i - 1].label < LABELS[i].label))
            return false;
    return true;
}
static_assert(sorted(), "labels must stay sorted");

// The converter library's name for an encoding of the standard. The
// standard's GBK decoder is its gb18030 decoder, its EUC-KR the extended
// Korean code page and its Big5 the Hong Kong extension.
std::string_view converter_name(std::string_view encoding) {
    // The size is written out and has to match the number of rows: with a larger size the rest
    // would be filled with empty pairs, and an empty encoding name would then match one of them.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> NAMES{{
        {"gbk", "gb18030"},
        {"euc-kr", "windows-949"},
        {"big5", "Big5-HKSCS"},
        {"shift_jis", "windows-31j"},
        {"iso-8859-8-i", "iso-8859-8"},
        {"windows-874", "windows-874-2000"},
        {"koi8-u", "KOI8-U"},
        {"koi8-r", "KOI8-R"},
        {"ibm866", "ibm-866"},
        {"x-mac-cyrillic", "x-mac-cyrillic"},
    }};
    for (const auto &[from, to] : NAMES)
        if (from == encoding)
            return to;
    // A name not listed is passed on as it is, for example "iso-8859-2". The view then refers to
    // the caller's characters, so it must not outlive them; decode_with copies it at once.
    return encoding;
}

// Lets a unique_ptr own a converter, so that it is closed on every way out, early returns
// included. unique_ptr does not call the deleter for a null pointer, so a failed open needs no
// special case.
struct Closer {
    void operator()(UConverter *c) const { ucnv_close(c); }
};

} // namespace

// Finds the encoding for a label regardless of ASCII case and surrounding white space: " UTF8 "
// becomes the key "utf8" and gives "utf-8". The result points into the static table and not into
// the key, so it stays valid after the call.
std::optional<std::string_view> encoding_of(std::string_view label) {
    std::string key = core_base::text::ascii_lower(core_base::text::trim_white_space(label));
    std::size_t lo = 0, hi = LABELS.size();
    // Lower bound: entries before lo are less than the key and entries from hi on are not, so the
    // loop ends at the first label that is not less than the key.
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (LABELS[mid].label < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The bound may lie past the end, for a key greater than all labels, or on a different label,
    // so both are checked. An empty label stops at index 0, does not equal "866" and gives
    // nullopt.
    if (lo < LABELS.size() && LABELS[lo].label == key)
        return LABELS[lo].encoding;
    return std::nullopt;
}

// Decodes without the converter library and has a character for each of the 256 byte values, so it
// cannot fail. This is why decode_with can also use it as its last resort.
std::string windows_1252(std::string_view bytes) {
    // The bytes 0x80-0x9F of the standard's index; its holes keep the C1 code.
    static constexpr std::array<char16_t, 32> HIGH{
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string out;
    // Only a first guess that allows for some bytes growing to two or three; the string still
    // grows by itself when the text needs more.
    out.reserve(bytes.size() + bytes.size() / 4);
    // The bytes are read as unsigned char because plain char may be signed; 0x80 would then be
    // negative and pass the ASCII test. Byte 0x80 takes HIGH[0], U+20AC, which is three bytes in
    // UTF-8, while 0xE9 is above the table and stands for U+00E9 itself, two bytes.
    for (unsigned char b : bytes) {
        if (b < 0x80)
            out.push_back(static_cast<char>(b));
        else if (b < 0xA0)
            core_base::text::utf8_append(out, HIGH[b - 0x80]);
        else
            core_base::text::utf8_append(out, b);
    }
    return out;
}

namespace {

// One byte of a code page and the character it has to decode to. U+FFFD as the character marks the
// byte as a hole.
struct ByteFix {
    unsigned char byte;
    char32_t c;
};

// The bytes at which the converter library's table is not the standard's
// index. KOI8-U carries the Belarusian ў/Ў (its label "koi8-ru" says so),
// windows-1255 0xCA is the holam for vav, windows-1253 0xAA and the Thai
// bytes the library fills with private-use characters are holes, and the
// Macintosh Cyrillic page is the later one with Ґ/ґ and the euro sign.
// ISO-8859-16, which the library lacks, is Latin-1 with these bytes changed.
struct PageFixes {
    // This is the converter library's name, as converter_name returns it, and it is compared
    // exactly: "KOI8-U" matches here, "koi8-u" would not.
    std::string_view converter;
    std::initializer_list<ByteFix> fixes;
};
// An initializer_list does not own its elements. They live as long as this static array does, so a
// PageFixes made as a local value and returned would point to dead storage.
const PageFixes PAGE_FIXES[] = {
    {"KOI8-U", {{0xAE, 0x045E}, {0xBE, 0x040E}}},
    {"windows-1255", {{0xCA, 0x05BA}}},
    {"windows-1253", {{0xAA, 0xFFFD}}},
    {"windows-874-2000",
     {{0xDB, 0xFFFD},
      {0xDC, 0xFFFD},
      {0xDD, 0xFFFD},
      {0xDE, 0xFFFD},
      {0xFC, 0xFFFD},
      {0xFD, 0xFFFD},
      {0xFE, 0xFFFD},
      {0xFF, 0xFFFD}}},
    {"x-mac-cyrillic", {{0xA2, 0x0490}, {0xB6, 0x0491}, {0xFF, 0x20AC}}},
    {"iso-8859-16",
     {{0xA1, 0x0104}, {0xA2, 0x0105}, {0xA3, 0x0141}, {0xA4, 0x20AC}, {0xA5, 0x201E},
      {0xA6, 0x0160}, {0xA8, 0x0161}, {0xAA, 0x0218}, {0xAC, 0x0179}, {0xAE, 0x017A},
      {0xAF, 0x017B}, {0xB2, 0x010C}, {0xB3, 0x0142}, {0xB4, 0x017D}, {0xB5, 0x201D},
      {0xB8, 0x017E}, {0xB9, 0x010D}, {0xBA, 0x0219}, {0xBC, 0x0152}, {0xBD, 0x0153},
      {0xBE, 0x0178}, {0xBF, 0x017C}, {0xC3, 0x0102}, {0xC5, 0x0106}, {0xD0, 0x0110},
      {0xD1, 0x0143}, {0xD5, 0x0150}, {0xD7, 0x015A}, {0xD8, 0x0170}, {0xDD, 0x0118},
      {0xDE, 0x021A}, {0xE3, 0x0103}, {0xE5, 0x0107}, {0xF0, 0x0111}, {0xF1, 0x0144},
      {0xF5, 0x0151}, {0xF7, 0x015B}, {0xF8, 0x0171}, {0xFD, 0x0119}, {0xFE, 0x021B}}},
};

// Sets the character of a byte together with its ready UTF-8 form and length, so the three stay in
// step; entries should be changed only through here. A shorter form written over a longer one
// leaves old bytes behind it, which is why readers must stop at len. U+045E, for example, has
// length 2. The characters passed in this file are at most U+FFFF and so need no more than three
// bytes.
void set_char(ByteTable &table, std::size_t i, char32_t c) {
    table.chars[i] = c;
    std::string u;
    core_base::text::utf8_append(u, c);
    std::copy(u.begin(), u.end(), table.utf8[i].begin());
    table.len[i] = static_cast<std::uint8_t>(u.size());
}

} // namespace

// Returns the table for a single-byte converter, or null if the converter is multi-byte or cannot
// be opened and has no fixes listed. The caller does not own the table: it stays in the static
// map, from which nothing is removed, so the pointer remains valid and can be read without the
// lock.
const ByteTable *byte_table(const std::string &converter) {
    static std::mutex lock;
    static std::map<std::string, std::unique_ptr<ByteTable>, std::less<>> tables;
    // Held while a table is built too, so two threads asking for the same converter do not build
    // it twice, and the emplace at the end cannot meet an existing key.
    std::lock_guard<std::mutex> hold(lock);
    // A stored null also counts as found. A multi-byte converter is therefore opened and rejected
    // here only the first time.
    if (auto it = tables.find(converter); it != tables.end())
        return it->second.get();
    std::unique_ptr<ByteTable> table;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, Closer> cnv(ucnv_open(converter.c_str(), &status));
    // Only converters with one byte per character can be described by 256 independent entries; the
    // others leave the table null.
    if (cnv && U_SUCCESS(status) && ucnv_getMaxCharSize(cnv.get()) == 1) {
        static const UChar REPLACEMENT[] = {0xFFFD};
        ucnv_setSubstString(cnv.get(), REPLACEMENT, 1, &status);
        table = std::make_unique<ByteTable>();
        // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop
        // would not end.
        for (int b = 0; b < 256; ++b) {
            const char in = static_cast<char>(b);
            UChar out[4];
            UErrorCode e = U_ZERO_ERROR;
            // Each byte is converted by a call of its own with a fresh status, so that an error at
            // one byte does not carry over to the next.
            const std::int32_t n = ucnv_toUChars(cnv.get(), out, 4, &in, 1, &e);
            // The test on n comes before out[0] is read, since nothing need have been written
            // there. Errors, empty results and lone surrogates all become U+FFFD. Private-use
            // characters pass this test, which is why the fixes below have to replace them.
            const char32_t c =
                U_SUCCESS(e) && n >= 1 && (out[0] < 0xD800 || out[0] > 0xDFFF) ? out[0] : 0xFFFD;
            set_char(*table, static_cast<std::size_t>(b), c);
        }
    }
    // Runs after the library's own mapping has been filled in, because the fixes overwrite single
    // entries of it.
    for (const PageFixes &page : PAGE_FIXES) {
        if (page.converter != converter)
            continue;
        // Without a table from the library, a listed page starts as Latin-1, each byte being its
        // own code point. For "iso-8859-16" byte 0xE9 stays U+00E9, while 0xA4 is then changed to
        // U+20AC.
        if (!table) {
            table = std::make_unique<ByteTable>();
            for (std::size_t b = 0; b < 256; ++b)
                set_char(*table, b, static_cast<char32_t>(b));
        }
        for (const ByteFix &f : page.fixes)
            set_char(*table, f.byte, f.c);
    }
    // Taken before the move, which leaves the local pointer null. The table itself does not change
    // its address when its owner moves into the map.
    const ByteTable *p = table.get();
    tables.emplace(converter, std::move(table));
    return p;
}

// Expects the lower-case encoding name that encoding_of returns, not any label: the comparisons
// are exact, so "latin1" would miss the windows-1252 branch. No error is reported to the caller.
std::string decode_with(std::string_view bytes, std::string_view encoding) {
    if (encoding == "utf-8")
        return core_base::text::utf8_lossy(bytes);
    if (encoding == "windows-1252")
        return windows_1252(bytes);
    if (encoding == "utf-16le" || encoding == "utf-16be")
        return decode_utf16(bytes, encoding == "utf-16le");
    // The whole input, whatever its length, gives a single U+FFFD, written here as its three UTF-8
    // bytes. Only empty input gives empty text.
    if (encoding == "replacement")
        return bytes.empty() ? std::string() : std::string("\xEF\xBF\xBD");
    // The upper half goes to a private-use range in order: 0x80 becomes U+F780 and 0xFF becomes
    // U+F7FF, so each byte can be recovered from its character.
    if (encoding == "x-user-defined") {
        std::string out;
        out.reserve(bytes.size());
        for (unsigned char b : bytes)
            core_base::text::utf8_append(out, b < 0x80 ? char32_t(b) : char32_t(0xF780 + b - 0x80));
        return out;
    }
    // A copy, because ICU takes a name that ends in a null character, which a string_view does not
    // promise.
    const std::string name(converter_name(encoding));
    if (const ByteTable *t = byte_table(name)) {
        // Single-byte code pages by table: ASCII runs are copied as they are.
        std::size_t size = 0;
        // The first pass finds the exact output size, so the second can write through a bare
        // pointer without checks. Both must count alike: in iso-8859-2 the bytes 0x41 0xA1 give 1
        // + 2 = 3 bytes, "A" and U+0104.
        for (unsigned char b : bytes)
            size += b < 0x80 ? 1 : t->len[b];
        std::string out;
        out.resize(size);
        char *o = out.data();
        for (unsigned char b : bytes) {
            // Bytes below 0x80 are not looked up, so table entries in that range have no effect on
            // the text.
            if (b < 0x80) {
                *o++ = static_cast<char>(b);
                continue;
            }
            const auto &u = t->utf8[b];
            const std::uint8_t n = t->len[b];
            for (std::uint8_t k = 0; k < n; ++k)
                *o++ = u[k];
        }
        return out;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, Closer> cnv(ucnv_open(name.c_str(), &status));
    // An encoding the library does not offer is still turned into text, as windows-1252, instead
    // of being refused.
    if (U_FAILURE(status) || !cnv)
        return windows_1252(bytes);
    // Malformed and unmapped input becomes U+FFFD rather than the code
    // page's own substitute.
    static const UChar REPLACEMENT[] = {0xFFFD};
    ucnv_setSubstString(cnv.get(), REPLACEMENT, 1, &status);
    status = U_ZERO_ERROR;
    std::string out;
    // Fits text of two-byte characters that take three bytes each in UTF-8: 4 input bytes are 2
    // characters and become 6 bytes.
    out.reserve(bytes.size() + bytes.size() / 2);
    std::array<UChar, 8192> buf;
    // ucnv_toUnicode moves this pointer past what it has consumed, so the next round goes on from
    // there.
    const char *src = bytes.data();
    const char *end = src + bytes.size();
    // A surrogate pair may be split between two rounds.
    core_base::text::Utf16Decoder utf16;
    // Each round fills the buffer at most once. Text of 10,000 UTF-16 units takes two rounds, 8192
    // units and then 1808.
    for (;;) {
        UChar *target = buf.data();
        // Must be cleared in each round: ICU functions return at once when they are given a
        // failure status, and the overflow of the round before is one.
        status = U_ZERO_ERROR;
        // The flush argument is true in each round because src to end is all the input there is.
        // It makes the converter treat a character cut off at the end as an error instead of
        // waiting for more bytes.
        ucnv_toUnicode(cnv.get(), &target, buf.data() + buf.size(), &src, end, nullptr, true,
                       &status);
        utf16.append(out, std::u16string_view(buf.data(), std::size_t(target - buf.data())));
        // Only a full buffer calls for another round. Success and any other error both end the
        // loop, and the text decoded up to then is kept.
        if (status != U_BUFFER_OVERFLOW_ERROR)
            break;
    }
    // Has to follow the last append, since only then is it known that no second half of a
    // surrogate pair will come.
    utf16.finish(out);
    return out;
}

} // namespace scribola_formats::txt::detail
