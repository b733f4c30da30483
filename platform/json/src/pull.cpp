/*
 * Parses JSON text through a Reader cursor in three ways that share one set of scanners for
 * strings, numbers and literals: typed reads of one value, step functions that walk an object or
 * array member by member, and a builder that yields a whole Value tree. The steps go in a fixed
 * order: begin_map, then has-next, key, colon and value for each member, then end_map; arrays do
 * the same without key and colon. Failures are kept in the Reader, where the first one stays and
 * later ones are dropped. The last part words values for the error messages.
 */
#include "json/pull.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "arena.hpp"
#include "core_base/text.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace json {

namespace {

// Bytes that end the plain run of a string: the quotation mark, the
// backslash and the control characters.
struct StringStops {
    // Indexed by the byte as unsigned; a plain char above 0x7F may be negative and would index
    // before the table.
    bool stop[256] = {};
    constexpr StringStops() {
        for (int c = 0; c < 0x20; ++c)
            stop[c] = true;
        stop[static_cast<unsigned char>('"')] = true;
        stop[static_cast<unsigned char>('\\')] = true;
    }
};
constexpr StringStops kStops;

// The offset of the first byte at or after `i` that ends the plain run of a
// string (or `n`), noting in `high` whether the run holds a byte above 0x7F.
// Sixteen bytes are looked at per step where the processor allows it.
inline std::size_t scan_plain(const unsigned char* p, std::size_t i, std::size_t n,
                              unsigned char& high) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i control = _mm_set1_epi8(0x1F);
    // i stays at or below n, so the difference cannot wrap. A tail shorter than 16 bytes goes to
    // the byte loop below, which keeps each load inside the text.
    while (n - i >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // SSE2 has no unsigned "less than" for bytes, so v <= 0x1F is tested as min(v, 0x1F) == v.
        // 0x0A stays 0x0A and matches; 0x41 and 0xC3 both become 0x1F and do not.
        const __m128i is_control = _mm_cmpeq_epi8(_mm_min_epu8(v, control), v);
        const __m128i stops = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)), is_control);
        const auto stop_mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
        // movemask gathers the top bit of each byte, so applied to the text itself it marks the
        // bytes above 0x7F.
        const auto high_mask = static_cast<unsigned>(_mm_movemask_epi8(v));
        if (stop_mask) {
            // The lowest set bit is the first stop byte in text order. The count of trailing zeros
            // is undefined for 0, hence the test before it.
            const unsigned k = static_cast<unsigned>(__builtin_ctz(stop_mask));
            // Bytes after the stop are not part of the run and must not count. With k = 3 the mask
            // is 0b111, the three bytes before the stop; with k = 0 it is empty.
            if (high_mask & ((1u << k) - 1))
                high = 0x80;
            return i + k;
        }
        if (high_mask)
            high = 0x80;
        i += 16;
    }
#endif
    // The bytes are ORed in whole, so high can become nonzero from ASCII alone; its 0x80 bit is
    // what tells of a byte above 0x7F.
    while (i < n && !kStops.stop[p[i]])
        high |= p[i++];
    return i;
}

// Hex digit values, -1 for other bytes.
struct HexDigits {
    // The -1 entries have every bit set, so ORing several looked-up values gives a negative result
    // as soon as one byte is no hex digit. parse_str_rest relies on this.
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
constexpr HexDigits kHex;

// What the one-letter escapes stand for; 0 for the other bytes.
struct SimpleEscapes {
    // No escape decodes to the byte 0, so 0 can mean "not a one-letter escape". The letter u is
    // left at 0 too, as it needs its four digits read.
    char decoded[256];
    constexpr SimpleEscapes() : decoded() {
        decoded[static_cast<unsigned char>('"')] = '"';
        decoded[static_cast<unsigned char>('\\')] = '\\';
        decoded[static_cast<unsigned char>('/')] = '/';
        decoded[static_cast<unsigned char>('b')] = '\b';
        decoded[static_cast<unsigned char>('f')] = '\f';
        decoded[static_cast<unsigned char>('n')] = '\n';
        decoded[static_cast<unsigned char>('r')] = '\r';
        decoded[static_cast<unsigned char>('t')] = '\t';
    }
};
constexpr SimpleEscapes kSimpleEscape;

// Takes an int so that the negative value peek gives at the end of the text can be passed straight
// in and counts as no digit.
bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            // Runs of ASCII eight bytes at a time.
            while (end - p >= 8) {
                std::uint64_t x;
                std::memcpy(&x, p, 8);
                // The constant holds the top bit of each of the eight bytes, so a nonzero result
                // means some byte is above 0x7F, in either byte order. The outer loop then steps
                // up to that byte singly.
                if (x & 0x8080808080808080)
                    break;
                p += 8;
            }
            continue;
        }
        int n;
        // Bounds of the second byte. Overlong forms, surrogates and values that are too large all
        // show there, so the later bytes need no more than the continuation test.
        unsigned char lo = 0x80, hi = 0xBF;
        // 0xC0 and 0xC1 could start only overlong forms, and 0x80 to 0xBF are continuation bytes;
        // both ranges end in the last else and are refused.
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            // E0 A0 80 is U+0800, the first code point that needs three bytes; a smaller second
            // byte would be an overlong form.
            if (c == 0xE0)
                lo = 0xA0;
            // ED 9F BF is U+D7FF; ED A0 80 would already be the surrogate U+D800.
            if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            // F0 90 80 80 is U+10000, the first code point that needs four bytes.
            if (c == 0xF0)
                lo = 0x90;
            // F4 8F BF BF is U+10FFFF, the last code point.
            if (c == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        // n counts the bytes after the first. For E2 82 at the end of the text, end - p is 2 and n
        // is 2, so the cut-off sequence is refused before p[2] is read.
        if (end - p <= n)
            return false;
        if (p[1] < lo || p[1] > hi)
            return false;
        for (int i = 2; i <= n; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += n + 1;
    }
    return true;
}

} // namespace

// Keeps pointers into the text and no copy, so the text must outlive the reader and each string
// view that points into it.
Reader::Reader(std::string_view text, ParseOptions options)
    : begin_(text.data()), end_(text.data() + text.size()), size_(text.size()),
      remaining_depth_(options.max_depth) {}

void Reader::position(std::size_t offset, std::size_t& line, std::size_t& column) const {
    std::size_t line_start = 0;
    line = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        if (begin_[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    column = offset - line_start;
}

// For a byte that was already consumed: pos_ is one past it, so the column comes out as that
// byte's number counted from 1. The false result lets callers write "return r.fail(...)".
bool Reader::fail(std::string_view message) {
    if (failed_)
        return false;
    failed_ = true;
    error_.message.assign(message);
    position(pos_, error_.line, error_.column);
    return false;
}

// For a byte that was peeked at but not consumed. Adding 1 gives the same column fail would give
// after a bump; at the end of the text the offset is held at size_.
bool Reader::fail_peek(std::string_view message) {
    if (failed_)
        return false;
    failed_ = true;
    error_.message.assign(message);
    position(pos_ + 1 < size_ ? pos_ + 1 : size_, error_.line, error_.column);
    return false;
}

bool Reader::fail_unplaced(std::string message) {
    if (failed_)
        return false;
    failed_ = true;
    error_.message = std::move(message);
    error_.line = 0;
    error_.column = 0;
    return false;
}

bool Reader::place_error() {
    if (failed_ && error_.line == 0)
        position(pos_, error_.line, error_.column);
    return false;
}

// Call before consuming the bracket, so that the error points at it. The level that brings the
// counter to 0 is refused: with a max_depth of 3 the counter goes 2, 1, 0 and two nested levels
// are allowed.
bool Reader::enter() {
    if (--remaining_depth_ == 0)
        return fail_peek(msg::recursion_limit);
    return true;
}

// --- literals, numbers, strings ----------------------------------------------------

namespace {

// The rest of true, false or null after its first byte.
bool parse_ident(Reader& r, const char* rest) {
    for (const char* p = rest; *p; ++p) {
        int c = r.peek();
        if (c < 0)
            return r.fail(msg::eof_value);
        // The byte is consumed before it is compared, so an error lands on the wrong letter
        // itself: "nulx" fails at column 4. What follows a complete word is left to the caller,
        // who finds the x of "nullx" where a comma or the end should be.
        r.bump();
        if (c != *p)
            return r.fail(msg::expected_ident);
    }
    return true;
}

// The common case of a number: an integer of at most 19 digits, without
// fraction or exponent, read in one pass over the text. Anything else is
// left untouched for the full reader.
inline bool fast_integer(Reader& r, Number& out) {
    // The reader is moved in the last step alone, so each early return false leaves parse_number
    // to start again at the same offset.
    std::string_view text = r.text();
    const char* p = text.data() + r.offset();
    const char* end = text.data() + text.size();
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    const char* digits = p;
    std::uint64_t value = 0;
    // Nineteen digits cannot overflow: 9999999999999999999 is below the u64 limit of
    // 18446744073709551615. That is why the loop has no overflow check.
    while (p < end && p - digits < 19 && is_digit(*p)) {
        value = value * 10 + static_cast<std::uint64_t>(*p - '0');
        ++p;
    }
    const auto count = p - digits;
    // A lone minus sign and leading zeros such as 01 are errors; the full reader reports them with
    // the right position.
    if (count == 0 || (*digits == '0' && count > 1))
        return false;
    // A 20th digit, a fraction or an exponent needs the full reader.
    if (p < end && (is_digit(*p) || *p == '.' || *p == 'e' || *p == 'E'))
        return false;
    if (negative && (value == 0 || value > static_cast<std::uint64_t>(INT64_MAX) + 1))
        return false; // -0 and integers below the i64 range are doubles
    // The negation is done in unsigned arithmetic because the magnitude may be 2^63: 0 - 2^63
    // wraps to 2^63, which converts to INT64_MIN. Negating a signed value could not pass through
    // +2^63.
    out =
        negative ? Number::from_i64(static_cast<std::int64_t>(0 - value)) : Number::from_u64(value);
    r.advance_to(static_cast<std::size_t>(p - text.data()));
    return true;
}

// A number starting at '-' or a digit. Non-negative integers become u64,
// negative ones i64; fractions, exponents, -0 and integers beyond 64 bits
// become the correctly rounded double.
bool parse_number(Reader& r, Number& out) {
    const char* text = r.text().data();
    // Kept so that the whole token, sign included, can be handed to from_chars if the number turns
    // out to be a double.
    const std::size_t start = r.offset();
    if (fast_integer(r, out))
        return true;
    bool negative = false;
    if (r.peek() == '-') {
        negative = true;
        r.bump();
    }
    int c = r.peek();
    if (c < 0)
        return r.fail(msg::eof_value);
    r.bump();
    std::uint64_t significand = 0;
    bool wide = false;     // the integer part does not fit 64 bits
    bool nonzero = false;  // some digit of the significand is not 0
    int int_digits = 0;    // digits of a non-zero integer part
    int leading_zeros = 0; // zeros after the point before the first other digit
    // JSON allows no digit after a leading zero, so 01 fails at the 1, which is still unread.
    if (c == '0') {
        if (is_digit(r.peek()))
            return r.fail_peek(msg::invalid_number);
    } else if (c >= '1' && c <= '9') {
        significand = static_cast<std::uint64_t>(c - '0');
        nonzero = true;
        int_digits = 1;
        for (int d = r.peek(); is_digit(d); d = r.peek()) {
            auto digit = static_cast<std::uint64_t>(d - '0');
            // Tells whether significand * 10 + digit would pass UINT64_MAX without computing it.
            // After 1844674407370955161 a 5 still fits, as (max - 5) / 10 equals it; a 6 does not,
            // as (max - 6) / 10 is one less.
            if (!wide && significand > (UINT64_MAX - digit) / 10)
                wide = true;
            // Once wide, the significand is stale and must not be used; the digits are still
            // counted for the overflow test at the end.
            if (!wide)
                significand = significand * 10 + digit;
            ++int_digits;
            r.bump();
        }
    } else {
        return r.fail(msg::invalid_number);
    }
    bool is_float = false;
    if (r.peek() == '.') {
        r.bump();
        int digits = 0;
        for (int d = r.peek(); is_digit(d); d = r.peek()) {
            // 0.001 gives two leading zeros. In 1.05 the integer part already set nonzero, so its
            // zero is not counted.
            if (d != '0')
                nonzero = true;
            else if (!nonzero)
                ++leading_zeros;
            ++digits;
            r.bump();
        }
        // A point needs a digit after it. Text that ends here is reported as cut off, anything
        // else as a malformed number.
        if (digits == 0)
            return r.fail_peek(r.at_end() ? msg::eof_value : msg::invalid_number);
        is_float = true;
    }
    long exponent = 0;
    if (r.peek() == 'e' || r.peek() == 'E') {
        r.bump();
        bool positive_exp = true;
        if (r.peek() == '+') {
            r.bump();
        } else if (r.peek() == '-') {
            positive_exp = false;
            r.bump();
        }
        int d = r.peek();
        if (d < 0)
            return r.fail(msg::eof_value);
        r.bump();
        if (!is_digit(d))
            return r.fail(msg::invalid_number);
        exponent = d - '0';
        for (d = r.peek(); is_digit(d); d = r.peek()) {
            r.bump();
            exponent = exponent * 10 + (d - '0');
            // Tested after each digit, so a very long exponent cannot run the counter over.
            if (exponent > INT_MAX) {
                // Too large an exponent: infinite unless the value is zero or
                // the exponent negative, which give zero.
                if (nonzero && positive_exp)
                    return r.fail(msg::number_out_of_range);
                // The value is settled, but the remaining digits still belong to this token and
                // must be consumed. Both 0e99999999999 and 1e-99999999999 end here as zero.
                while (is_digit(r.peek()))
                    r.bump();
                out = Number::from_f64(negative ? -0.0 : 0.0);
                return true;
            }
        }
        if (!positive_exp)
            exponent = -exponent;
        is_float = true;
    }
    if (!is_float && !wide) {
        if (!negative) {
            out = Number::from_u64(significand);
        } else if (significand == 0) {
            // An integer has no negative zero, so -0 is kept as a double to preserve its sign.
            out = Number::from_f64(-0.0);
        } else if (significand <= static_cast<std::uint64_t>(INT64_MAX) + 1) {
            out = Number::from_i64(static_cast<std::int64_t>(0 - significand));
        } else {
            // Below the i64 range, but the magnitude is still exact in the u64, so the conversion
            // rounds just once.
            out = Number::from_f64(-static_cast<double>(significand));
        }
        return true;
    }
    double value = 0;
    // Reads the token again from the text, since digits of a fraction were not collected above.
    // Unlike strtod it does not depend on the locale and needs no terminating zero byte.
    auto res = std::from_chars(text + start, text + r.offset(), value);
    // from_chars reports overflow and underflow alike and leaves value unchanged, so the two must
    // be told apart here.
    if (res.ec == std::errc::result_out_of_range) {
        // The decimal exponent of the first significant digit tells overflow
        // from underflow.
        long magnitude = int_digits > 0 ? int_digits - 1 + exponent : exponent - leading_zeros - 1;
        // 123e400 has 3 integer digits, giving 3 - 1 + 400 = 402, an error. 0.001e-400 has 2
        // leading zeros, giving -400 - 2 - 1 = -403, which becomes zero with the sign kept.
        if (magnitude > 0)
            return r.fail(msg::number_out_of_range);
        value = negative ? -0.0 : 0.0;
    }
    out = Number::from_f64(value);
    return true;
}

// Four hex digits of a \u escape.
bool decode_hex(Reader& r, std::uint32_t& out) {
    std::string_view text = r.text();
    std::size_t at = r.offset();
    // Too few bytes are left for four digits. The reader is moved to the end first so that the
    // error is placed there.
    if (text.size() - at < 4) {
        while (!r.at_end())
            r.bump();
        return r.fail(msg::eof_string);
    }
    std::uint32_t n = 0;
    // A bad digit is noted and not reported at once, so all four bytes are consumed and the error
    // stands after the fourth, whichever one was wrong.
    bool ok = true;
    for (int i = 0; i < 4; ++i) {
        int h = hex_value(static_cast<unsigned char>(text[at + i]));
        if (h < 0)
            ok = false;
        n = (n << 4) | static_cast<std::uint32_t>(h < 0 ? 0 : h);
    }
    r.advance_to(at + 4);
    if (!ok)
        return r.fail(msg::invalid_escape);
    out = n;
    return true;
}

bool parse_escape(Reader& r, std::string& out) {
    int c = r.peek();
    if (c < 0)
        return r.fail(msg::eof_string);
    r.bump();
    if (c != 'u') {
        const char plain = kSimpleEscape.decoded[static_cast<unsigned char>(c)];
        if (!plain)
            return r.fail(msg::invalid_escape);
        out.push_back(plain);
        return true;
    }
    std::uint32_t n = 0;
    if (!decode_hex(r, n))
        return false;
    // A trailing surrogate may appear only as the second half of a pair, and that half is read
    // further down.
    if (n >= 0xDC00 && n <= 0xDFFF)
        return r.fail(msg::lone_surrogate);
    if (n < 0xD800 || n > 0xDBFF) {
        core_base::text::utf8_append(out, n);
        return true;
    }
    // A leading surrogate must be followed by an escaped trailing one.
    for (char want : {'\\', 'u'}) {
        int next = r.peek();
        if (next < 0)
            return r.fail(msg::eof_string);
        r.bump();
        if (next != want)
            return r.fail(msg::end_of_hex_escape);
    }
    std::uint32_t n2 = 0;
    if (!decode_hex(r, n2))
        return false;
    if (n2 < 0xDC00 || n2 > 0xDFFF)
        return r.fail(msg::lone_surrogate);
    core_base::text::utf8_append(out, (((n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
    return true;
}

// The rest of a string after its opening quote. The result views the text
// when the string has no escapes, else the reader's scratch space.
// The general case: a string with escapes, or one that fails. `i` is where
// the plain run from `start` stopped, `high` what it saw.
[[gnu::noinline]] bool parse_str_rest(Reader& r, std::string_view& out, std::size_t start,
                                      std::size_t i, unsigned char high) {
    std::string_view text = r.text();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // Turns true at the first escape. From then on the string is put together in the scratch
    // space, and start marks the first byte of text not yet copied there.
    bool copied = false;
    std::string& scratch = r.scratch();
    // The first round uses the scan parse_str has already made; each later round follows an escape
    // and scans on from i.
    for (bool scanned = true;; scanned = false) {
        if (!scanned)
            i = scan_plain(bytes, i, text.size(), high);
        r.advance_to(i);
        if (i == text.size())
            return r.fail(msg::eof_string);
        unsigned char c = bytes[i];
        if (c == '"') {
            if (copied) {
                scratch.append(text.data() + start, i - start);
                // This view lasts until another string with an escape clears the scratch space, so
                // callers that keep it longer must copy it.
                out = scratch;
            } else {
                out = text.substr(start, i - start);
            }
            r.bump();
            // high is added to by each scan and not reset, so it covers the raw runs between the
            // escapes too. Strings without a byte above 0x7F skip the check.
            if ((high & 0x80) && !valid_utf8(out))
                return r.fail(msg::invalid_code_point);
            return true;
        }
        if (c == '\\') {
            if (!copied) {
                scratch.clear();
                copied = true;
            }
            scratch.append(text.data() + start, i - start);
            // The common escapes are decoded here; the rest, and every
            // malformed one, by parse_escape.
            if (text.size() - i >= 6 && bytes[i + 1] == 'u') {
                const int h0 = kHex.value[bytes[i + 2]], h1 = kHex.value[bytes[i + 3]],
                          h2 = kHex.value[bytes[i + 4]], h3 = kHex.value[bytes[i + 5]];
                // Any -1 among the four makes the OR negative. Past this test the values are 0 to
                // 15 and can be shifted.
                if ((h0 | h1 | h2 | h3) >= 0) {
                    const auto n = static_cast<char32_t>((h0 << 12) | (h1 << 8) | (h2 << 4) | h3);
                    // Surrogates need the second half of their pair, so they fall through to
                    // parse_escape.
                    if (n < 0xD800 || n > 0xDFFF) {
                        core_base::text::utf8_append(scratch, n);
                        // Six bytes: the backslash, the u and four digits. Both marks move
                        // together because nothing after the escape has been copied yet.
                        start = i = i + 6;
                        continue;
                    }
                }
            } else if (text.size() - i >= 2) {
                const char plain = kSimpleEscape.decoded[bytes[i + 1]];
                if (plain) {
                    scratch.push_back(plain);
                    start = i = i + 2;
                    continue;
                }
            }
            // parse_escape expects to start after the backslash.
            r.advance_to(i + 1);
            if (!parse_escape(r, scratch))
                return false;
            // The escape's length is not known here, so the scan resumes where parse_escape left
            // the reader.
            start = i = r.offset();
            continue;
        }
        // Consumed first, so that the error names the control character and not the byte before
        // it.
        r.bump();
        return r.fail(msg::control_character);
    }
}

// The common case, a string without escapes, is a view of the text.
inline bool parse_str(Reader& r, std::string_view& out) {
    const std::string_view text = r.text();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t start = r.offset();
    unsigned char high = 0;
    const std::size_t i = scan_plain(bytes, start, text.size(), high);
    // scan_plain also stops at a backslash, a control character or the end; those cases go to
    // parse_str_rest with the scan's result, so no byte is scanned twice.
    if (i < text.size() && bytes[i] == '"') {
        out = text.substr(start, i - start);
        r.advance_to(i + 1);
        if (high && !valid_utf8(out))
            return r.fail(msg::invalid_code_point);
        return true;
    }
    return parse_str_rest(r, out, start, i, high);
}

} // namespace

// Makes the file-local parse_str callable from elsewhere. The opening quote must already be
// consumed.
bool detail::string_rest(Reader& r, std::string_view& out) {
    return parse_str(r, out);
}

namespace {

// A string skipped unread: escapes are checked for their form only.
bool ignore_str(Reader& r) {
    std::string_view text = r.text();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = r.offset();
    for (;;) {
        // The value is not looked at afterwards: a skipped string is not checked for valid UTF-8,
        // and surrogate escapes are not checked for pairing.
        unsigned char high = 0;
        i = scan_plain(bytes, i, text.size(), high);
        r.advance_to(i);
        if (i == text.size())
            return r.fail(msg::eof_string);
        unsigned char c = bytes[i];
        if (c == '"') {
            r.bump();
            return true;
        }
        if (c != '\\')
            return r.fail(msg::control_character);
        r.bump();
        int e = r.peek();
        if (e < 0)
            return r.fail(msg::eof_string);
        r.bump();
        if (e == 'u') {
            std::uint32_t n;
            if (!decode_hex(r, n))
                return false;
        } else if (!std::strchr("\"\\/bfnrt", e)) {
            return r.fail(msg::invalid_escape);
        }
        i = r.offset();
    }
}

// A number skipped unread: its form is checked, not its range.
bool ignore_number(Reader& r) {
    // Follows the grammar of parse_number without building a value, so 1e999 passes here although
    // reading it as a number fails.
    if (r.peek() == '-')
        r.bump();
    int c = r.peek();
    if (c >= 0)
        r.bump();
    if (c == '0') {
        if (is_digit(r.peek()))
            return r.fail_peek(msg::invalid_number);
    } else if (c >= '1' && c <= '9') {
        while (is_digit(r.peek()))
            r.bump();
    } else {
        return r.fail(msg::invalid_number);
    }
    if (r.peek() == '.') {
        r.bump();
        if (!is_digit(r.peek()))
            return r.fail_peek(msg::invalid_number);
        while (is_digit(r.peek()))
            r.bump();
    }
    if (r.peek() == 'e' || r.peek() == 'E') {
        r.bump();
        if (r.peek() == '+' || r.peek() == '-')
            r.bump();
        c = r.peek();
        if (c >= 0)
            r.bump();
        if (!is_digit(c))
            return r.fail(msg::invalid_number);
        while (is_digit(r.peek()))
            r.bump();
    }
    return true;
}

// Values read but not yet placed in their container, kept on the reader's
// stack the way the reader's nesting keeps them: the elements of every open
// array and the values of every open object. Growing the stack relocates
// the values without copying their containers out of the arena.
class ValueStack {
public:
    ValueStack() = default;
    ValueStack(const ValueStack&) = delete;
    ValueStack& operator=(const ValueStack&) = delete;
    ~ValueStack() {
        // Runs the destructors of the values still held; the storage itself is raw memory and is
        // freed separately.
        pop_to(0);
        ::operator delete(data_);
    }
    std::size_t size() const { return size_; }
    Value& operator[](std::size_t i) { return data_[i]; }
    // The returned reference holds until the next push, which may move the storage. The parser
    // therefore keeps indexes into the stack and not pointers.
    template <class... A> Value& push(A&&... args) {
        if (size_ == cap_)
            grow();
        return *::new (static_cast<void*>(data_ + size_++)) Value(std::forward<A>(args)...);
    }
    // Drops the values above n, which were relocated and own nothing.
    void forget_to(std::size_t n) { size_ = n; }
    // The counterpart of forget_to for values that still live here: it runs their destructors,
    // last one first.
    void pop_to(std::size_t n) {
        while (size_ > n)
            data_[--size_].~Value();
    }

private:
    void grow() {
        // Doubling keeps the total cost of growing linear in the number of values.
        const std::size_t n = cap_ ? 2 * cap_ : 64;
        auto* fresh = static_cast<Value*>(::operator new(n * sizeof(Value)));
        // After relocate the old slots count as raw storage, so the old block is freed without
        // running destructors on it.
        for (std::size_t i = 0; i < size_; ++i)
            detail::TreeAccess::relocate(fresh + i, data_[i]);
        ::operator delete(data_);
        data_ = fresh;
        cap_ = n;
    }
    // Raw storage for cap_ values, of which the first size_ are constructed.
    Value* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t cap_ = 0;
};

// Builds trees. Each container is read onto the stacks and, once closed,
// placed in the arena at its exact size; the outermost container owns the
// arena (see detail::Buffer).
class TreeParser {
public:
    TreeParser(Reader& r, bool keep_duplicates) : r_(r), keep_duplicates_(keep_duplicates) {}
    TreeParser(const TreeParser&) = delete;
    TreeParser& operator=(const TreeParser&) = delete;
    ~TreeParser() {
        // After a failure the stack may hold containers whose elements lie in the arena, so the
        // values must go before it. The arena is still set here only if no outermost container
        // took it over.
        values_.pop_to(0);
        if (arena_)
            detail::release_arena(arena_);
    }

    bool parse(Value& out) {
        // On failure out is left untouched.
        if (!value())
            return false;
        // relocate writes into raw storage, so the old value of out is destroyed first. The stack
        // then forgets its copy, which would otherwise be destroyed a second time.
        out.~Value();
        detail::TreeAccess::relocate(&out, values_[0]);
        values_.forget_to(0);
        return true;
    }

private:
    // Reads one value onto the value stack.
    bool value() {
        int c = r_.skip_ws();
        switch (c) {
        case -1:
            return r_.fail_peek(msg::eof_value);
        case 'n':
            r_.bump();
            if (!parse_ident(r_, "ull"))
                return false;
            values_.push();
            return true;
        case 't':
            r_.bump();
            if (!parse_ident(r_, "rue"))
                return false;
            values_.push(true);
            return true;
        case 'f':
            r_.bump();
            if (!parse_ident(r_, "alse"))
                return false;
            values_.push(false);
            return true;
        case '"': {
            r_.bump();
            std::string_view s;
            if (!parse_str(r_, s))
                return false;
            // Copied at once, since s may view the scratch space that the next string with an
            // escape overwrites.
            values_.push(std::string(s));
            return true;
        }
        case '[':
            return array();
        case '{':
            return object();
        default:
            if (c == '-' || is_digit(c)) {
                Number n;
                if (!parse_number(r_, n))
                    return false;
                values_.push(n);
                return true;
            }
            return r_.fail_peek(msg::expected_value);
        }
    }

    bool array() {
        // Checked before the bracket is consumed, so that a nesting error points at the bracket.
        if (!r_.enter())
            return false;
        r_.bump();
        ++depth_;
        // The array's own elements lie from here up; those of the enclosing containers lie below
        // and must stay untouched.
        const std::size_t base = values_.size();
        bool first = true;
        for (;;) {
            Next n = seq_has_next(r_, first);
            // Returning early leaves depth_ and the stacks as they are. The parser is not used
            // after a failure, and its destructor clears up.
            if (n == Next::Failed)
                return false;
            if (n == Next::End)
                break;
            if (!value())
                return false;
        }
        // Must come before the placing below: place and owner recognise the outermost container by
        // a depth_ of 0.
        --depth_;
        const std::size_t count = values_.size() - base;
        Value* data = nullptr;
        if (count) {
            data = place<Value>(count);
            for (std::size_t i = 0; i < count; ++i)
                detail::TreeAccess::relocate(data + i, values_[base + i]);
        }
        // The elements must have been moved out by now, since the array pushed next takes the slot
        // of its first element.
        values_.forget_to(base);
        Array& a = detail::TreeAccess::array(values_.push(Array()));
        // An empty array gets no storage. If it is the outermost one there is no arena either, as
        // nothing inside it could have asked for one.
        if (count)
            detail::TreeAccess::place(detail::TreeAccess::buffer(a), data, count, owner());
        r_.leave();
        // seq_has_next stops in front of the closing bracket; this consumes it.
        return end_seq(r_);
    }

    bool object() {
        if (!r_.enter())
            return false;
        r_.bump();
        ++depth_;
        const std::size_t base = values_.size();
        // Keys have a stack of their own. The key at key_base + i belongs to the value at base +
        // i, a pairing that each step of the loop keeps.
        const std::size_t key_base = keys_.size();
        std::unordered_map<std::string, std::size_t> index; // for large objects only
        bool first = true;
        for (;;) {
            Next n = map_has_next_key(r_, first);
            if (n == Next::Failed)
                return false;
            if (n == Next::End)
                break;
            std::string_view key;
            if (!read_key(r_, key))
                return false;
            // Looked up and stored before the value is read, because key may view the scratch
            // space that a string in the value overwrites.
            const std::size_t earlier = keep_duplicates_ ? kNone : find(key_base, key, index);
            if (earlier == kNone)
                keys_.emplace_back(key);
            if (!parse_colon(r_) || !value())
                return false;
            // The stack may have grown while the value was read, so the slot is looked up now. For
            // {"a":1,"b":2,"a":3} the 3 lies on top at position 2 and moves into position 0,
            // giving a = 3, b = 2.
            if (earlier != kNone) {
                // A repeated key keeps its first place and takes the later value.
                Value& slot = values_[base + earlier];
                slot.~Value();
                detail::TreeAccess::relocate(&slot, values_[values_.size() - 1]);
                values_.forget_to(values_.size() - 1);
            }
        }
        --depth_;
        const std::size_t count = values_.size() - base;
        Object::Member* data = nullptr;
        if (count) {
            data = place<Object::Member>(count);
            for (std::size_t i = 0; i < count; ++i) {
                auto* m = ::new (static_cast<void*>(data + i)) Object::Member(
                    std::piecewise_construct, std::forward_as_tuple(std::move(keys_[key_base + i])),
                    std::forward_as_tuple());
                // The pair was built with a null Value; it is destroyed so that relocate gets raw
                // storage, like the array elements.
                m->second.~Value();
                detail::TreeAccess::relocate(&m->second, values_[base + i]);
            }
        }
        values_.forget_to(base);
        // Removes this object's moved-out keys; the keys of the enclosing objects lie below
        // key_base and stay.
        keys_.resize(key_base);
        Object& o = detail::TreeAccess::object(values_.push(Object()));
        if (count)
            detail::TreeAccess::place(detail::TreeAccess::buffer(o), data, count, owner());
        r_.leave();
        return end_map(r_);
    }

    // Storage for n elements in the arena; the outermost container's is
    // preceded by room for the arena's address.
    template <class T> T* place(std::size_t n) {
        // Created for the first container that has content. Inner containers close first, so that
        // is often not the outermost one.
        if (!arena_)
            arena_ = detail::Arena::create();
        // With 8-byte pointers, an outermost array of three values takes 8 + 3 * sizeof(Value)
        // bytes and its elements start 8 bytes in.
        const std::size_t header = depth_ == 0 ? sizeof(detail::Arena*) : 0;
        return reinterpret_cast<T*>(static_cast<char*>(arena_->allocate(header + n * sizeof(T))) +
                                    header);
    }
    // The arena, handed to the outermost container when it is placed.
    detail::Arena* owner() {
        if (depth_ != 0)
            return nullptr;
        // Ownership passes to the caller; clearing the member keeps the destructor from releasing
        // an arena that the tree now uses.
        detail::Arena* a = arena_;
        arena_ = nullptr;
        return a;
    }

    // The position among the object's members already read of this key.
    // Large objects get an index so that reading stays linear.
    std::size_t find(std::size_t key_base, std::string_view key,
                     std::unordered_map<std::string, std::size_t>& index) {
        const std::size_t count = keys_.size() - key_base;
        if (count < kIndexFrom) {
            for (std::size_t i = 0; i < count; ++i) {
                const std::string& k = keys_[key_base + i];
                // Length and first byte rule out most other keys cheaply before the full
                // comparison.
                if (k.size() == key.size() && (key.empty() || k[0] == key[0]) && k == key)
                    return i;
            }
            return kNone;
        }
        // Built on the first lookup that finds 32 or more keys, from all keys read so far.
        if (index.empty())
            for (std::size_t i = 0; i < count; ++i)
                index.emplace(keys_[key_base + i], i);
        auto it = index.find(std::string(key));
        if (it != index.end())
            return it->second;
        // count is the position at which object() appends this key right afterwards, so the index
        // stays in step with keys_.
        index.emplace(std::string(key), count);
        return kNone;
    }

    // The largest size_t, which cannot be a position in the key list.
    static constexpr std::size_t kNone = ~std::size_t{0};
    static constexpr std::size_t kIndexFrom = 32;
    Reader& r_;
    bool keep_duplicates_;
    // Containers open at the moment; 0 again once the outermost one has been closed.
    std::size_t depth_ = 0;
    detail::Arena* arena_ = nullptr;
    // Shared by all open containers, each of which remembers the size it started from.
    ValueStack values_;
    std::vector<std::string> keys_;
};

} // namespace

// --- steps ------------------------------------------------------------------------

Next detail::map_has_next_key_full(Reader& r, bool& first) {
    if (r.failed())
        return Next::Failed;
    int c = r.skip_ws();
    // The brace stays unread for end_map to consume.
    if (c == '}')
        return Next::End;
    // A comma counts as a separator only after a member. In {,} it falls to the branch for the
    // first member and is then reported as a key that is not a string.
    if (c == ',' && !first) {
        r.bump();
        c = r.skip_ws();
    } else if (c < 0) {
        r.fail_peek(msg::eof_object);
        return Next::Failed;
    } else if (first) {
        first = false;
    } else {
        r.fail_peek(msg::expected_object_comma);
        return Next::Failed;
    }
    // The quote is left unread, as read_key expects it.
    if (c == '"')
        return Next::Item;
    if (c == '}')
        r.fail_peek(msg::trailing_comma);
    else if (c < 0)
        r.fail_peek(msg::eof_value);
    else
        r.fail_peek(msg::key_must_be_string);
    return Next::Failed;
}

Next detail::seq_has_next_full(Reader& r, bool& first) {
    if (r.failed())
        return Next::Failed;
    int c = r.skip_ws();
    if (c < 0) {
        r.fail_peek(msg::eof_list);
        return Next::Failed;
    }
    if (c == ']')
        return Next::End;
    // The first element is not looked at here: for [,1] this returns Item, and the reader of the
    // value reports the comma.
    if (first) {
        first = false;
        return Next::Item;
    }
    if (c != ',') {
        r.fail_peek(msg::expected_list_comma);
        return Next::Failed;
    }
    r.bump();
    c = r.skip_ws();
    if (c == ']')
        r.fail_peek(msg::trailing_comma);
    else if (c < 0)
        r.fail_peek(msg::eof_value);
    else
        return Next::Item;
    return Next::Failed;
}

bool detail::read_key_full(Reader& r, std::string_view& key) {
    if (r.failed())
        return false;
    if (r.skip_ws() != '"')
        return r.fail_peek(msg::expected_quote);
    r.bump();
    // The key may view the scratch space, so it holds only until the next string with an escape is
    // read.
    return parse_str(r, key);
}

bool detail::parse_colon_full(Reader& r) {
    if (r.failed())
        return false;
    int c = r.skip_ws();
    if (c == ':') {
        r.bump();
        return true;
    }
    return r.fail_peek(c < 0 ? msg::eof_object : msg::expected_colon);
}

bool skip_value(Reader& r) {
    if (r.failed())
        return false;
    // Open brackets are kept on a small explicit stack, so deep input costs
    // no recursion.
    std::string stack;
    // Each round reads one value, then closes what ends after it. For {"a":[1]} round one opens
    // the object and takes the key, round two opens the array, and round three reads 1, closes
    // both and returns.
    for (;;) {
        int c = r.skip_ws();
        bool scalar = true;
        switch (c) {
        case -1:
            return r.fail_peek(msg::eof_value);
        case 'n':
            r.bump();
            if (!parse_ident(r, "ull"))
                return false;
            break;
        case 't':
            r.bump();
            if (!parse_ident(r, "rue"))
                return false;
            break;
        case 'f':
            r.bump();
            if (!parse_ident(r, "alse"))
                return false;
            break;
        case '"':
            r.bump();
            if (!ignore_str(r))
                return false;
            break;
        case '[':
        case '{':
            // Skipped values count against the nesting limit too.
            if (!r.enter())
                return false;
            r.bump();
            stack.push_back(static_cast<char>(c));
            scalar = false;
            break;
        default:
            if (c == '-' || is_digit(c)) {
                if (!ignore_number(r))
                    return false;
                break;
            }
            return r.fail_peek(msg::expected_value);
        }
        // After a value: close what ends here, or move to the next member.
        bool accept_comma = scalar;
        // A scalar outside any bracket is the whole value. Past this line the stack is not empty,
        // so back() can be called.
        if (scalar && stack.empty())
            return true;
        for (;;) {
            char frame = stack.back();
            c = r.skip_ws();
            if (c < 0)
                return r.fail_peek(frame == '[' ? msg::eof_list : msg::eof_object);
            // What follows the comma is not checked here: in an array the next round refuses a
            // closing bracket as a missing value, in an object the key test below refuses a brace.
            if (c == ',' && accept_comma) {
                r.bump();
                break;
            }
            if ((c == ']' && frame == '[') || (c == '}' && frame == '{')) {
                r.bump();
                r.leave();
                stack.pop_back();
                if (stack.empty())
                    return true;
                // The container just closed is itself a value in the one around it, so a comma may
                // follow.
                accept_comma = true;
                continue;
            }
            // After a value only a comma or the matching bracket will do. Right after an opening
            // bracket, anything else is taken as the start of the first member.
            if (accept_comma)
                return r.fail_peek(frame == '[' ? msg::expected_list_comma
                                                : msg::expected_object_comma);
            break;
        }
        // Consumes the key and the colon, so that the next round starts at the member's value.
        if (stack.back() == '{') {
            c = r.skip_ws();
            if (c < 0)
                return r.fail_peek(msg::eof_object);
            if (c != '"')
                return r.fail_peek(msg::key_must_be_string);
            r.bump();
            if (!ignore_str(r))
                return false;
            c = r.skip_ws();
            if (c < 0)
                return r.fail_peek(msg::eof_object);
            if (c != ':')
                return r.fail_peek(msg::expected_colon);
            r.bump();
        }
    }
}

// Consumes the brace that map_has_next_key left unread.
bool end_map(Reader& r) {
    if (r.failed())
        return false;
    int c = r.skip_ws();
    if (c == '}') {
        r.bump();
        return true;
    }
    if (c == ',')
        return r.fail_peek(msg::trailing_comma);
    return r.fail_peek(c < 0 ? msg::eof_object : msg::trailing_characters);
}

bool end_seq(Reader& r) {
    if (r.failed())
        return false;
    int c = r.skip_ws();
    if (c == ']') {
        r.bump();
        return true;
    }
    // Looks past the comma to tell [1,] from an array with more elements than the caller wanted,
    // such as [1,2] when it stopped after the 1.
    if (c == ',') {
        r.bump();
        return r.fail_peek(r.skip_ws() == ']' ? msg::trailing_comma : msg::trailing_characters);
    }
    return r.fail_peek(c < 0 ? msg::eof_list : msg::trailing_characters);
}

// Call after the last value; it refuses text such as "1 2", where something other than white space
// follows.
bool end_of_text(Reader& r) {
    if (r.failed())
        return false;
    if (r.skip_ws() >= 0)
        return r.fail_peek(msg::trailing_characters);
    return true;
}

// Reads a scalar in full so that the message can quote it; if the scalar is malformed, its own
// error is reported instead. Arrays and objects are named without being read. The result is false
// in each case.
bool fail_invalid_type(Reader& r, std::string_view expected) {
    if (r.failed())
        return false;
    std::string found;
    int c = r.skip_ws();
    switch (c) {
    case 'n':
        r.bump();
        if (!parse_ident(r, "ull"))
            return false;
        found = "null";
        break;
    case 't':
        r.bump();
        if (!parse_ident(r, "rue"))
            return false;
        found = "boolean `true`";
        break;
    case 'f':
        r.bump();
        if (!parse_ident(r, "alse"))
            return false;
        found = "boolean `false`";
        break;
    case '"': {
        r.bump();
        std::string_view s;
        if (!parse_str(r, s))
            return false;
        found = describe_string(s);
        break;
    }
    case '[':
        found = "sequence";
        break;
    case '{':
        found = "map";
        break;
    default:
        if (c == '-' || is_digit(c)) {
            Number n;
            if (!parse_number(r, n))
                return false;
            found = describe(n);
            break;
        }
        return r.fail_peek(msg::expected_value);
    }
    // The position is where the reader stands: after a scalar, but at the bracket of an array or
    // object. Calling read_bool on 5 gives "invalid type: integer `5`, expected a boolean" at
    // column 1.
    r.fail_unplaced(invalid_type(found, expected));
    return r.place_error();
}

bool begin_map(Reader& r, std::string_view expected) {
    if (r.failed())
        return false;
    int c = r.skip_ws();
    if (c < 0)
        return r.fail_peek(msg::eof_value);
    if (c != '{')
        return fail_invalid_type(r, expected);
    // end_map does not give back the level taken here; that needs a leave of its own, as
    // TreeParser::object makes before end_map.
    if (!r.enter())
        return false;
    r.bump();
    return true;
}

bool begin_seq(Reader& r, std::string_view expected) {
    if (r.failed())
        return false;
    int c = r.skip_ws();
    if (c < 0)
        return r.fail_peek(msg::eof_value);
    if (c != '[')
        return fail_invalid_type(r, expected);
    if (!r.enter())
        return false;
    r.bump();
    return true;
}

bool detail::read_str_full(Reader& r, std::string_view& out, std::string_view expected) {
    if (r.failed())
        return false;
    int c = r.skip_ws();
    if (c < 0)
        return r.fail_peek(msg::eof_value);
    if (c != '"')
        return fail_invalid_type(r, expected);
    r.bump();
    return parse_str(r, out);
}

bool read_string(Reader& r, std::string& out) {
    std::string_view s;
    if (!read_str(r, s))
        return false;
    // Copies the text, so unlike the view from read_str the result does not depend on the input or
    // the scratch space.
    out.assign(s);
    return true;
}

bool read_number(Reader& r, Number& out, std::string_view expected) {
    if (r.failed())
        return false;
    int c = r.skip_ws();
    if (c < 0)
        return r.fail_peek(msg::eof_value);
    if (c != '-' && !is_digit(c))
        return fail_invalid_type(r, expected);
    return parse_number(r, out);
}

namespace {

// range chooses the wording: a number of the right kind but out of range is an invalid value, a
// double is an invalid type, as in "invalid type: floating point `1.5`, expected i64".
bool integer_error(Reader& r, const Number& n, std::string_view type, bool range) {
    if (range)
        r.fail_unplaced(invalid_value(describe(n), type));
    else
        r.fail_unplaced(invalid_type(describe(n), type));
    return r.place_error();
}

} // namespace

bool detail::read_i64_full(Reader& r, std::int64_t& out) {
    Number n;
    if (!read_number(r, n, "i64"))
        return false;
    // 1.0 is refused as well, since a number written with a fraction or exponent is a double.
    // Integers beyond 64 bits also arrive as doubles and get this message.
    if (n.is_f64())
        return integer_error(r, n, "i64", false);
    // Left over here are integers from 2^63 up, which are held as u64.
    if (!n.is_i64())
        return integer_error(r, n, "i64", true);
    out = n.i64();
    return true;
}

bool detail::read_unsigned_full(Reader& r, std::uint64_t max, std::string_view type,
                                std::uint64_t& out) {
    Number n;
    if (!read_number(r, n, type))
        return false;
    if (n.is_f64())
        return integer_error(r, n, type, false);
    // An integer that is not u64 is negative, which counts as out of range and not as a wrong
    // type.
    if (!n.is_u64() || n.u64() > max)
        return integer_error(r, n, type, true);
    out = n.u64();
    return true;
}

bool read_u64(Reader& r, std::uint64_t& out) {
    return read_unsigned(r, UINT64_MAX, "u64", out);
}
bool read_usize(Reader& r, std::uint64_t& out) {
    // Differs from read_u64 just in the type name the message shows.
    return read_unsigned(r, UINT64_MAX, "usize", out);
}

bool read_f64(Reader& r, double& out) {
    Number n;
    if (!read_number(r, n, "f64"))
        return false;
    // Integers are accepted too and converted; above 2^53 they may be rounded.
    out = n.f64();
    return true;
}

bool read_bool(Reader& r, bool& out) {
    if (r.failed())
        return false;
    int c = r.skip_ws();
    if (c < 0)
        return r.fail_peek(msg::eof_value);
    if (c == 't') {
        r.bump();
        // Set before the rest of the word is checked, so out may have changed even when the result
        // is false.
        out = true;
        return parse_ident(r, "rue");
    }
    if (c == 'f') {
        r.bump();
        out = false;
        return parse_ident(r, "alse");
    }
    return fail_invalid_type(r, "a boolean");
}

// The result tells whether reading went well, not whether a null was there; that is in is_null.
// Any value not starting with n is left unread for the next call.
bool read_null_if_present(Reader& r, bool& is_null) {
    is_null = false;
    if (r.failed())
        return false;
    if (r.skip_ws() != 'n')
        return true;
    r.bump();
    if (!parse_ident(r, "ull"))
        return false;
    is_null = true;
    return true;
}

bool read_value(Reader& r, Value& out, bool keep_duplicates) {
    if (r.failed())
        return false;
    // On failure the parser, which lives for this call, destroys what was built so far and out
    // keeps its old value.
    return TreeParser(r, keep_duplicates).parse(out);
}

// --- descriptions -------------------------------------------------------------------

std::string plain_f64(double d) {
    if (std::isnan(d))
        return "NaN";
    if (std::isinf(d))
        return d < 0 ? "-inf" : "inf";
    char buf[64];
    // Without a precision, to_chars writes the fewest digits that read back as the same double.
    // The scientific form has one digit before the point, which makes the exponent easy to apply
    // below.
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    std::string out;
    if (sci[0] == '-') {
        out.push_back('-');
        sci.remove_prefix(1);
    }
    std::size_t e = sci.find('e');
    std::string digits;
    for (char ch : sci.substr(0, e))
        if (ch != '.')
            digits.push_back(ch);
    int exp = 0;
    // from_chars accepts a minus sign but no plus sign, so a plus is stepped over.
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp);
    const int n = static_cast<int>(digits.size());
    const int point = exp + 1; // digits before the decimal point
    // 1.25e-03 has digits 125 and point -2, so two zeros go after "0." and the result is 0.00125.
    if (point <= 0) {
        out.append("0.");
        out.append(static_cast<std::size_t>(-point), '0');
        out.append(digits);
    } else if (point >= n) {
        // 1e+20 has one digit and point 21, so 20 zeros follow and then ".0", which keeps it
        // recognisable as floating point. Zero comes out as 0.0.
        out.append(digits);
        out.append(static_cast<std::size_t>(point - n), '0');
        out.append(".0");
    } else {
        // 1.25e+01 has point 2, so the digits 125 are split into 12.5.
        out.append(digits, 0, static_cast<std::size_t>(point));
        out.push_back('.');
        out.append(digits, static_cast<std::size_t>(point), std::string::npos);
    }
    return out;
}

std::string describe(const Number& n) {
    switch (n.kind()) {
    case Number::Kind::PosInt:
        return "integer `" + std::to_string(n.u64()) + "`";
    case Number::Kind::NegInt:
        return "integer `" + std::to_string(n.i64()) + "`";
    case Number::Kind::Float:
        return "floating point `" + plain_f64(n.f64()) + "`";
    }
    return {};
}

namespace {

// Characters that a debug listing shows escaped: controls and the invisible
// format characters.
bool invisible(std::uint32_t cp) {
    // Besides the control characters these are the soft hyphen, zero-width and text direction
    // characters, the line and paragraph separators and the byte order mark.
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0xAD ||
           (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202E) ||
           (cp >= 0x2060 && cp <= 0x2064) || cp == 0xFEFF;
}

} // namespace

std::string describe_string(std::string_view s) {
    std::string out = "string \"";
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        unsigned char c = *p;
        std::uint32_t cp = c;
        int len = 1;
        // The length tests keep the reads inside the string. The bytes are not validated again;
        // parse_str has already done so for strings read from text.
        if (c >= 0xF0 && end - p >= 4) {
            cp = ((c & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) |
                 (p[3] & 0x3Fu);
            len = 4;
        } else if (c >= 0xE0 && end - p >= 3) {
            cp = ((c & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
            len = 3;
        } else if (c >= 0xC0 && end - p >= 2) {
            cp = ((c & 0x1Fu) << 6) | (p[1] & 0x3Fu);
            len = 2;
        }
        switch (cp) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        case 0:
            out.append("\\0");
            break;
        default:
            if (invisible(cp)) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "\\u{%x}", cp);
                out.append(buf);
            } else {
                // Copied as the original bytes, so visible characters beyond ASCII stay readable.
                out.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(len));
            }
        }
        p += len;
    }
    out.push_back('"');
    return out;
}

// Uses the same wording as fail_invalid_type, so a Value from a tree and one met in the text are
// described alike. Arrays and objects are named without their contents.
std::string describe(const Value& v) {
    switch (v.type()) {
    case Type::Null:
        return "null";
    case Type::Bool:
        return v.get_bool() ? "boolean `true`" : "boolean `false`";
    case Type::Number:
        return describe(v.get_number());
    case Type::String:
        return describe_string(v.get_string());
    case Type::Array:
        return "sequence";
    case Type::Object:
        return "map";
    }
    return {};
}

std::string invalid_type(std::string_view found, std::string_view expected) {
    std::string s = "invalid type: ";
    s.append(found).append(", expected ").append(expected);
    return s;
}

std::string invalid_value(std::string_view found, std::string_view expected) {
    std::string s = "invalid value: ";
    s.append(found).append(", expected ").append(expected);
    return s;
}

} // namespace json
