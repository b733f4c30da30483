#pragma once
// What the parts of the pull reader share: the string scanner's and the
// number reader's fast paths, inline so that every part reading values keeps
// them in its loops, and the entry points of the slower paths.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core_base/text.hpp"
#include "jsonkit/pull.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace jsonkit::internal {

// Bytes that end the plain run of a string: the quotation mark, the
// backslash and the control characters.
struct StringStops {
    bool stop[256] = {};
    constexpr StringStops() {
        for (int c = 0; c < 0x20; ++c)
            stop[c] = true;
        stop[static_cast<unsigned char>('"')] = true;
        stop[static_cast<unsigned char>('\\')] = true;
    }
};
inline constexpr StringStops kStops;

// The offset of the first byte at or after `i` that ends the plain run of a
// string (or `n`), noting in `high` whether the run holds a byte above 0x7F.
// Sixteen bytes are looked at per step where the processor allows it.
[[gnu::always_inline]] inline std::size_t scan_plain(const unsigned char* p, std::size_t i,
                                                     std::size_t n, unsigned char& high) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i control = _mm_set1_epi8(0x1F);
    while (n - i >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i is_control = _mm_cmpeq_epi8(_mm_min_epu8(v, control), v);
        const __m128i stops = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)), is_control);
        const auto stop_mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
        const auto high_mask = static_cast<unsigned>(_mm_movemask_epi8(v));
        if (stop_mask) {
            const unsigned k = static_cast<unsigned>(__builtin_ctz(stop_mask));
            if (high_mask & ((1u << k) - 1))
                high = 0x80;
            return i + k;
        }
        if (high_mask)
            high = 0x80;
        i += 16;
    }
#endif
    while (i < n && !kStops.stop[p[i]])
        high |= p[i++];
    return i;
}

// What the one-letter escapes stand for; 0 for the other bytes.
struct SimpleEscapes {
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
inline constexpr SimpleEscapes kSimpleEscape;

inline bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

// Whether the eight bytes of `x` (the first lowest) hold only ASCII and
// two-byte characters, each whole within them or begun in the bytes before
// (`carry` is 0x80 when those ended on a lead byte): 1 when they do, 0 when
// they break UTF-8, -1 when they hold another lead byte, which only the
// full check judges. `carry` becomes that of these bytes.
[[gnu::always_inline]] inline int two_byte_word(std::uint64_t x, std::uint64_t& carry) {
    constexpr std::uint64_t top = 0x8080808080808080;
    const std::uint64_t high = x & top;
    const std::uint64_t bit6 = (x << 1) & top;
    const std::uint64_t bit5 = (x << 2) & top;
    // C0 and C1 would only start overlong forms.
    const std::uint64_t above_c1 = ((x & 0x1E1E1E1E1E1E1E1E) + 0x7E7E7E7E7E7E7E7E) & top;
    const std::uint64_t lead = high & bit6;
    const std::uint64_t lead2 = lead & ~bit5 & above_c1;
    if (lead != lead2)
        return -1;
    const std::uint64_t continuation = high & ~bit6;
    const bool paired = continuation == ((lead2 << 8) | carry);
    carry = lead2 >> 56;
    return paired ? 1 : 0;
}

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF),
// checked where a string's run held a byte above 0x7F. Text of ASCII and
// two-byte characters, most of the text met, is taken here eight bytes at a
// time with no branch on the bytes themselves; from the first word with
// any other lead byte on, the rest goes to core_base::text::utf8_valid,
// with which this agrees on every input. Out of line: only strings with
// such bytes come here, and one copy serves every string reader.
[[gnu::noinline]] inline bool valid_utf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    const auto rest_from = [end](const unsigned char* from) {
        return core_base::text::utf8_valid(std::string_view(reinterpret_cast<const char*>(from),
                                                            static_cast<std::size_t>(end - from)));
    };
    if (s.size() >= 8) {
        std::uint64_t carry = 0;
        for (;;) {
            const auto left = static_cast<std::size_t>(end - p);
            std::uint64_t x;
            if (left >= 8) {
                std::memcpy(&x, p, 8);
            } else {
                // The last bytes by the load that ends with the string,
                // those already checked shifted out: zeros, ASCII, come in.
                std::memcpy(&x, end - 8, 8);
                x >>= 8 * (8 - left);
            }
            const std::uint64_t carry_in = carry;
            const int verdict = two_byte_word(x, carry);
            if (verdict < 0)
                return rest_from(carry_in ? p - 1 : p);
            if (verdict == 0)
                return false;
            if (left <= 8)
                return carry == 0;
            p += 8;
        }
    }
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF && end - p >= 2 && core_base::text::utf8_continuation(p[1])) {
            p += 2;
            continue;
        }
        return rest_from(p);
    }
    return true;
}

// The rest of true, false or null after its first byte, byte by byte: a
// word cut short or misspelt fails where it stops.
[[gnu::noinline]] inline bool parse_ident_bytes(Reader& r, const char* rest) {
    for (const char* p = rest; *p; ++p) {
        int c = r.peek();
        if (c < 0)
            return r.fail(msg::eof_value);
        r.bump();
        if (c != *p)
            return r.fail(msg::expected_ident);
    }
    return true;
}

// The rest of true, false or null after its first byte. Well-formed text
// holds the whole word: compared at once.
template <std::size_t N>
[[gnu::always_inline]] inline bool parse_ident(Reader& r, const char (&rest)[N]) {
    constexpr std::size_t n = N - 1;
    const std::string_view text = r.text();
    const std::size_t at = r.offset();
    if (text.size() - at >= n && std::memcmp(text.data() + at, rest, n) == 0) {
        r.advance_to(at + n);
        return true;
    }
    return parse_ident_bytes(r, rest);
}

// --- strings (pull_scan.cpp) ----------------------------------------------------------

// The rest of a string after its opening quote in the general case: a string
// with escapes, or one that fails. `i` is where the plain run from `start`
// stopped, `high` what it saw. An escaped string is decoded into `buf` and
// the result views it.
bool parse_str_rest(Reader& r, std::string_view& out, std::size_t start, std::size_t i,
                    unsigned char high, std::string& buf);

// The rest of a string after its opening quote. The common case, a string
// without escapes, is a view of the text; one with escapes views the
// reader's scratch space.
inline bool parse_str(Reader& r, std::string_view& out) {
    const std::string_view text = r.text();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t start = r.offset();
    unsigned char high = 0;
    const std::size_t i = scan_plain(bytes, start, text.size(), high);
    if (i < text.size() && bytes[i] == '"') {
        out = text.substr(start, i - start);
        r.advance_to(i + 1);
        if (high && !valid_utf8(out))
            return r.fail(msg::invalid_code_point);
        return true;
    }
    return parse_str_rest(r, out, start, i, high, r.scratch());
}

// A string skipped unread: escapes are checked for their form only.
bool ignore_str(Reader& r);

// --- numbers (pull_numbers.cpp) --------------------------------------------------------

// The common case of a number: an integer of at most 19 digits, without
// fraction or exponent, read in one pass over the text. Anything else is
// left untouched for the full reader.
inline bool fast_integer(Reader& r, Number& out) {
    std::string_view text = r.text();
    const char* p = text.data() + r.offset();
    const char* end = text.data() + text.size();
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    const char* digits = p;
    std::uint64_t value = 0;
    while (p < end && p - digits < 19 && is_digit(*p)) {
        value = value * 10 + static_cast<std::uint64_t>(*p - '0');
        ++p;
    }
    const auto count = p - digits;
    if (count == 0 || (*digits == '0' && count > 1))
        return false;
    if (p < end && (is_digit(*p) || *p == '.' || *p == 'e' || *p == 'E'))
        return false;
    if (negative && (value == 0 || value > static_cast<std::uint64_t>(INT64_MAX) + 1))
        return false; // -0 and integers below the i64 range are doubles
    out =
        negative ? Number::from_i64(static_cast<std::int64_t>(0 - value)) : Number::from_u64(value);
    r.advance_to(static_cast<std::size_t>(p - text.data()));
    return true;
}

// The number reader past its fast path: every other number, and the errors.
bool parse_number_rest(Reader& r, Number& out);

// A number starting at '-' or a digit. Non-negative integers become u64,
// negative ones i64; fractions, exponents, -0 and integers beyond 64 bits
// become the correctly rounded double.
inline bool parse_number(Reader& r, Number& out) {
    return fast_integer(r, out) || parse_number_rest(r, out);
}

// A number skipped unread: its form is checked, not its range.
bool ignore_number(Reader& r);

} // namespace jsonkit::internal
