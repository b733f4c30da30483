#pragma once
// Byte-level text helpers shared by every component: UTF-8 decoding,
// checking, repair and encoding, hex digits, ASCII case and base64.
//
// UTF-8 here is the strict form: no overlong encodings, no surrogates
// (U+D800..U+DFFF) and nothing above U+10FFFF. An ill-formed sequence is
// taken as its maximal subpart: the longest start that could still have
// become a well-formed sequence, or else one byte. So "\xE2\x82" is one bad
// unit, while "\xED\xA0\x80" (a surrogate) is three, since no well-formed
// sequence starts with ED A0.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace core_base::text {

// ---- UTF-8 ------------------------------------------------------------------

inline constexpr char32_t kReplacement = 0xFFFD;

// One step of decoding: a code point and its byte length, or, for an
// ill-formed sequence, U+FFFD and the length of its maximal subpart.
struct Decoded {
    char32_t c = 0;
    std::uint8_t length = 0; // 1..4; 0 only at the end of the text
    bool valid = false;
};

// Decodes the sequence starting at byte offset i (i <= s.size()).
Decoded utf8_decode(std::string_view s, std::size_t i);

// Whether the bytes are well-formed UTF-8.
bool utf8_valid(std::string_view s);

// The bytes as UTF-8 text, each maximal subpart of an ill-formed sequence
// replaced by U+FFFD.
std::string utf8_lossy(std::string_view s);

// Appends c as one to four UTF-8 bytes. The caller passes a code point up to
// U+10FFFF (surrogates come out as their three-byte form).
void utf8_append(std::string& out, char32_t c);
// c as UTF-8 bytes.
std::string utf8_encode(char32_t c);

// Whether c has the Unicode White_Space property (U+0009..U+000D, space,
// U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
constexpr bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The start of the character that ends at byte `end` (0 < end <= s.size()):
// end - 1 stepped back over continuation bytes, but not below `floor`. Says
// nothing about whether the bytes from there form a well-formed character.
std::size_t utf8_back(std::string_view s, std::size_t end, std::size_t floor = 0);

// Whether b is a UTF-8 continuation byte (10xxxxxx).
constexpr bool utf8_continuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}
constexpr bool utf8_continuation(char b) {
    return utf8_continuation(static_cast<unsigned char>(b));
}

// How many characters (code points) the text holds: its bytes that are no
// continuation byte.
constexpr std::size_t utf8_count(std::string_view s) {
    std::size_t n = 0;
    for (char b : s)
        n += !utf8_continuation(b);
    return n;
}
// The text's first `chars` characters (all of it when it holds fewer).
constexpr std::string_view utf8_first(std::string_view s, std::size_t chars) {
    std::size_t i = 0;
    for (; i < s.size(); ++i)
        if (!utf8_continuation(s[i]) && chars-- == 0)
            break;
    return s.substr(0, i);
}

// The length of the sequence that byte b starts, read from the lead byte
// alone: 2, 3 or 4 for the lead patterns 110xxxxx, 1110xxxx and 11110xxx, and
// 1 for ASCII and for any byte that starts no sequence (a continuation byte,
// F8..FF), so a scan steps over a stray byte by itself. It checks nothing that
// follows: for texts already known to be UTF-8, or scans that repair later.
constexpr std::size_t utf8_lead_length(unsigned char b) {
    return b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF8 ? 4 : 1;
}
constexpr std::size_t utf8_lead_length(char b) {
    return utf8_lead_length(static_cast<unsigned char>(b));
}
// The offset after the character that starts at byte i (i < s.size()): i plus
// its lead length, never past the end.
constexpr std::size_t utf8_next(std::string_view s, std::size_t i) {
    const std::size_t n = utf8_lead_length(s[i]);
    return s.size() - i < n ? s.size() : i + n;
}

// Whether a character may start at byte offset i: i is within the text (its
// end included) and s[i] is no continuation byte.
constexpr bool utf8_boundary(std::string_view s, std::size_t i) {
    return i <= s.size() && (i == s.size() || !utf8_continuation(s[i]));
}
// The same, with every offset past the end counting as well: for scanners that
// ask about an offset they have not checked against the length.
constexpr bool utf8_boundary_or_past(std::string_view s, std::size_t i) {
    return i >= s.size() || !utf8_continuation(s[i]);
}
// utf8_boundary, with offset 0 counting whatever the text starts with: for the
// layout and spelling, whose texts' two ends are always edges, even before a
// stray continuation byte.
constexpr bool utf8_boundary_or_ends(std::string_view s, std::size_t i) {
    return i == 0 || utf8_boundary(s, i);
}

// ---- UTF-16 ----------------------------------------------------------------------

// UTF-16 to UTF-8, the one decoder for every reader of UTF-16 text. A high
// surrogate followed by a low one gives one character above U+FFFF; any other
// surrogate unit gives U+FFFD, and the unit after a lone high surrogate is
// read afresh. Nothing fails.
void utf16_append(std::string& out, std::u16string_view units);
std::string utf16_to_utf8(std::u16string_view units);

// The same over bytes, two to a unit in the given order; an odd last byte is
// ignored.
enum class ByteOrder : std::uint8_t { Little, Big };
void utf16_append(std::string& out, std::string_view bytes, ByteOrder order);
std::string utf16_to_utf8(std::string_view bytes, ByteOrder order);

// The same for units that arrive in pieces, such as a converter's output
// buffer by buffer: a high surrogate that ends one piece waits for the next.
class Utf16Decoder {
public:
    void append(std::string& out, std::u16string_view units);
    // The end of the units: a high surrogate still waiting gives U+FFFD.
    void finish(std::string& out);
    // One unit.
    void put(std::string& out, char16_t unit);

private:
    char16_t pending_ = 0; // a high surrogate, or 0
};

// Bytes that start with a byte-order mark, FF FE (little-endian) or FE FF
// (big-endian): the rest decoded as above. Nothing for any other bytes.
std::optional<std::string> utf16_bom_to_utf8(std::string_view bytes);

// UTF-16 offsets into UTF-8 text, for platforms that count text in UTF-16
// units. Each character is the length its lead byte gives (`utf8_lead_length`,
// cut at the text's end) and counts 2 units when that length is 4, else 1.
// A UTF-16 offset becomes the first character boundary at which the units
// counted reach it (so an offset between the two units of a pair moves to the
// end of that character; past the end, the text's length); a byte offset,
// first limited to the text's length, becomes the units of the characters
// that start before it.
std::size_t utf8_offset_of_utf16(std::string_view s, std::size_t units);
std::size_t utf16_offset_of_utf8(std::string_view s, std::size_t bytes);

// ---- placeholders ---------------------------------------------------------------

// Each "{}" of the pattern in turn takes the next argument; placeholders
// beyond the arguments stay as they are. "{} is not a version" with "x".
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> args);

// ---- trimming -----------------------------------------------------------------
// Formats differ in what they take as space, so each set has its own function;
// each returns the middle of s with that space removed from both ends.

// Any byte of `set` (single-byte characters only).
std::string_view trim_set(std::string_view s, std::string_view set);

// ASCII white space: space, tab, line feed, vertical tab, form feed and carriage
// return, the set of isspace in the C locale. For markup, style sheets and
// font names, whose syntax knows no other space.
inline constexpr std::string_view kAsciiSpace = " \t\n\v\f\r";
constexpr bool is_ascii_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
// A to Z and a to z, whatever the process locale says of other bytes.
constexpr bool is_ascii_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
std::string_view trim_ascii(std::string_view s);

// Unicode White_Space (is_white_space above). An ill-formed sequence is never
// space: trimming stops at it from either end.
std::string_view trim_white_space(std::string_view s);

// The first entry of a list whose entries `separator` parts, trimmed of
// white space; the whole text when it has no separator or that entry is
// empty.
std::string_view first_listed(std::string_view list, char separator);

// The same from the front; from the end, the last character is taken from the
// lead byte before any trailing continuation bytes, without checking that it
// ends the text, so stray continuation bytes after white space go with it.
// PDF export (tagged-structure and link texts) and the layout's style
// references trim so, and their output must not change.
std::string_view trim_white_space_loose_end(std::string_view s);

// The text's words, split at Unicode White_Space (the bytes of an ill-formed
// sequence are never space), at most `max_words` of them.
std::vector<std::string_view> white_space_words(std::string_view text, std::size_t max_words = SIZE_MAX);

// ---- markup ----------------------------------------------------------------------

// &, < and > as entities, and '"' as &quot; too with Quote::Escape (for text
// that may stand in a quoted attribute): what HTML, XML and Pango markup share.
// Every other byte is copied; formats that also drop or encode control
// characters do so around this.
enum class Quote : std::uint8_t { Keep, Escape };
void append_markup_escaped(std::string& out, std::string_view s, Quote quote);
std::string markup_escaped(std::string_view s, Quote quote);

// ---- text shown in messages ---------------------------------------------------------

// Text from outside (a file's name, a tag, a part name, a JSON string) as a
// one-line message shows it: backslash, line feed, carriage return, tab and
// NUL as \\ \n \r \t \0; other controls and the invisible format characters
// as \u{hex}; each byte of an ill-formed UTF-8 sequence as \xHH; '"' as \"
// with Quote::Escape; everything else copied. Only the first `max_chars`
// characters of that are kept, never half an escape, and "…" then follows.
void append_shown_escaped(std::string& out, std::string_view s, Quote quote,
                          std::size_t max_chars = SIZE_MAX);
// How an error text quotes such a text: escaped and cut after 60 characters.
std::string shown_in_error(std::string_view s);

// ---- hex digits ---------------------------------------------------------------

namespace detail {
struct HexDigits {
    signed char value[256];
    constexpr HexDigits() : value() {
        for (int c = 0; c < 256; ++c)
            value[c] = -1;
        for (int c = '0'; c <= '9'; ++c)
            value[c] = static_cast<signed char>(c - '0');
        for (int c = 'a'; c <= 'f'; ++c)
            value[c] = static_cast<signed char>(c - 'a' + 10);
        for (int c = 'A'; c <= 'F'; ++c)
            value[c] = static_cast<signed char>(c - 'A' + 10);
    }
};
inline constexpr HexDigits kHexDigits;
} // namespace detail

// The value of a hex digit (either case), or -1 for any other byte. A table
// look-up, cheap enough for the readers' inner loops.
constexpr int hex_value(unsigned char c) {
    return detail::kHexDigits.value[c];
}
constexpr int hex_value(char c) {
    return hex_value(static_cast<unsigned char>(c));
}

// ---- ASCII case -----------------------------------------------------------------

// A-Z to a-z; every other byte, UTF-8 included, stays.
constexpr char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}
std::string ascii_lower(std::string_view s);
// Equal when A-Z and a-z are taken as the same; every other byte compares exactly.
bool ascii_iequal(std::string_view a, std::string_view b);

// ---- base64 -------------------------------------------------------------------------

// The standard alphabet with '=' padding.
std::string base64(std::string_view bytes);
// The URL-safe alphabet ('-' and '_'), without padding.
std::string base64url(std::string_view bytes);
// The bytes of a standard, padded base64 text; nullopt for a text of a wrong
// length, a byte outside the alphabet, misplaced padding or, unless `spare` is
// Any, non-zero spare bits.
enum class SpareBits : std::uint8_t { Zero, Any };
std::optional<std::string> base64_decode(std::string_view text, SpareBits spare = SpareBits::Zero);
// Base64 as people paste it: either alphabet, blanks (space, tab, line feed,
// form feed, carriage return) passed over, spare bits at the end dropped;
// nothing when any other byte appears. "=" is passed over wherever it stands
// (Padding::Skip) or ends the text (Padding::End).
enum class Padding : std::uint8_t { Skip, End };
std::optional<std::vector<std::uint8_t>> base64_decode_loose(std::string_view text,
                                                             Padding padding);

// ---- numbers ------------------------------------------------------------------

// An optional "+" followed by one or more ASCII digits, as a value that stops
// at the largest u64 instead of wrapping; nothing for any other text.
std::optional<std::uint64_t> plus_digits(std::string_view text);

// How a size text rounds and writes its number where views differ; the
// defaults are the team views' form.
struct SizeTextOptions {
    // How kilobytes are written: whole ones rounded to the nearest (1536
    // bytes "2 kB"), whole ones rounded down (1,048,575 bytes read
    // "1023 kB", 1536 bytes "1 kB"), as the mail views' attachment chips
    // show them, or the exact quotient in its shortest decimal form (1536
    // bytes "1.5 kB", 1500 bytes "1.46484375 kB"), as a message's
    // attachments show them.
    enum class Kilobytes { Nearest, Down, Exact } kilobytes = Kilobytes::Nearest;
    // The mark before the tenth of a megabyte: a point ("5.2 MB"), as the
    // team views write it, or the Czech decimal comma of the mail views
    // ("5,2 MB").
    char decimal_mark = '.';
};

// The size of a file: "{} B" below 1024 bytes, kilobytes below 1 MiB, else
// megabytes with one decimal ("5.2 MB" by default); rounded to the nearest,
// an exact half to even.
std::string size_text(std::uint64_t bytes, SizeTextOptions options = {});
// A server's signed count; a negative one is below 1024 and is written as
// it came ("-5 B").
std::string size_text(std::int64_t bytes, SizeTextOptions options = {});

// A signed 64-bit decimal, as ids and counts arrive from outside: one
// optional "+" or "-", then one or more ASCII digits and nothing else;
// nothing when it would not fit.
std::optional<std::int64_t> signed_digits(std::string_view text);

// The ">" that ends a markup declaration (<!DOCTYPE …>) whose body starts at
// `from`, an internal subset in brackets and quoted text passed over; npos
// when none.
std::size_t declaration_end(std::string_view s, std::size_t from);

// key=value lines: the value after the first "=", both sides trimmed; the
// last occurrence of a key wins; lines without "=" are skipped.
std::map<std::string, std::string, std::less<>> key_values(std::string_view text);

} // namespace core_base::text
