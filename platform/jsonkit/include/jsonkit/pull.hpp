#pragma once
// The stepwise JSON text reader. Record readers consume their keys and values
// straight from the text with these steps, without building a tree; the tree
// parser of read.hpp stands on the same steps, so both report the same errors
// at the same positions.
//
// Every step returns false once the reader has failed; the error stays in the
// reader. Positions follow one rule: an error found after consuming a byte
// points just past it; an error found while only looking at the next byte
// points one past that byte. Errors that are not about the text itself (a
// missing field, a value of the wrong type) are first raised without a
// position and take the reader's position when they leave the reader of the
// value that holds them (see place_error).
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "jsonkit/read.hpp"
#include "jsonkit/value.hpp"

namespace jsonkit {

// The reader's own syntax texts.
namespace msg {
inline constexpr std::string_view eof_list = "EOF while parsing a list";
inline constexpr std::string_view eof_object = "EOF while parsing an object";
inline constexpr std::string_view eof_string = "EOF while parsing a string";
inline constexpr std::string_view eof_value = "EOF while parsing a value";
inline constexpr std::string_view expected_colon = "expected `:`";
inline constexpr std::string_view expected_list_comma = "expected `,` or `]`";
inline constexpr std::string_view expected_object_comma = "expected `,` or `}`";
inline constexpr std::string_view expected_ident = "expected ident";
inline constexpr std::string_view expected_value = "expected value";
inline constexpr std::string_view expected_quote = "expected `\"`";
inline constexpr std::string_view invalid_escape = "invalid escape";
inline constexpr std::string_view invalid_number = "invalid number";
inline constexpr std::string_view number_out_of_range = "number out of range";
inline constexpr std::string_view invalid_code_point = "invalid unicode code point";
inline constexpr std::string_view control_character =
    "control character (\\u0000-\\u001F) found while parsing a string";
inline constexpr std::string_view key_must_be_string = "key must be a string";
// One text for a lone surrogate of either half: the reader's texts are fixed,
// and callers and stored error reports compare them.
inline constexpr std::string_view lone_surrogate = "lone leading surrogate in hex escape";
inline constexpr std::string_view trailing_comma = "trailing comma";
inline constexpr std::string_view trailing_characters = "trailing characters";
inline constexpr std::string_view end_of_hex_escape = "unexpected end of hex escape";
inline constexpr std::string_view recursion_limit = "recursion limit exceeded";
} // namespace msg

class Reader {
public:
    explicit Reader(std::string_view text, ParseOptions options = {});

    // --- state --------------------------------------------------------------
    bool failed() const { return failed_; }
    const Error& error() const { return error_; }
    Error take_error() { return std::move(error_); }
    std::size_t offset() const { return pos_; }
    std::string_view text() const { return {begin_, static_cast<std::size_t>(end_ - begin_)}; }
    // Line (from 1) and column (bytes since the last line feed) of an offset.
    void position(std::size_t offset, std::size_t& line, std::size_t& column) const;

    // --- bytes --------------------------------------------------------------
    bool at_end() const { return pos_ == size_; }
    // The next byte, or -1 at the end.
    int peek() const { return pos_ < size_ ? static_cast<unsigned char>(begin_[pos_]) : -1; }
    void bump() { ++pos_; }
    void advance_to(std::size_t offset) { pos_ = offset; }
    // Skips space, tab, line feed and carriage return; gives the next byte or -1.
    // Between the tokens of compact text there is mostly none: that is seen
    // here, in the caller, and only white space itself goes to the loop.
    [[gnu::always_inline]] int skip_ws() {
        if (pos_ < size_) {
            const auto c = static_cast<unsigned char>(begin_[pos_]);
            if (c > ' ')
                return c;
        }
        return skip_ws_run();
    }

    // --- failing (always return false) ---------------------------------------
    // At the current offset.
    bool fail(std::string_view message);
    // One past the byte being looked at (the end of the text at most).
    bool fail_peek(std::string_view message);
    // Without a position; place_error gives it one later.
    bool fail_unplaced(std::string message);
    // Gives a positionless error the current offset; returns false.
    bool place_error();

    // --- nesting --------------------------------------------------------------
    // Counts one level before an array or object is entered; fails with
    // "recursion limit exceeded" at the bracket when the limit is reached.
    bool enter() {
        if (--remaining_depth_ == 0) [[unlikely]]
            return fail_peek(msg::recursion_limit);
        return true;
    }
    void leave() { ++remaining_depth_; }

    // --- reading a value again --------------------------------------------------
    // Where the reader stands and how deep, for a reader that tries a quick
    // road through a value and, on a miss, reads it again from its start
    // another way. Nothing else needs keeping: the scratch space holds
    // nothing that outlives a value.
    struct Spot {
        std::size_t pos;
        std::size_t remaining_depth;
        bool failed;
    };
    Spot spot() const { return {pos_, remaining_depth_, failed_}; }
    // Back to the spot; an error raised since it was taken is dropped.
    void return_to(const Spot& s) {
        pos_ = s.pos;
        remaining_depth_ = s.remaining_depth;
        if (failed_ && !s.failed)
            forget_error();
    }

    // Scratch space for strings with escapes.
    std::string& scratch() { return scratch_; }
    // Whether \u0000 escapes in strings are dropped (ParseOptions::drop_nul).
    bool drop_nul() const { return drop_nul_; }
    // Whether null is the unit value, in errors and in unit enumerations
    // (ParseOptions::null_as_unit); a reader of a text that holds values of
    // several forms switches it per value.
    bool null_as_unit() const { return null_as_unit_; }
    void set_null_as_unit(bool on) { null_as_unit_ = on; }
    // Whether skip_value leaves the nesting limit alone (ParseOptions::unbounded_skip).
    bool unbounded_skip() const { return unbounded_skip_; }
    // Whether read_f32 takes a number as buffered content does (f32_from_f64
    // of its double), for a reader that reads a tagged record straight from
    // the text in place of its buffered node and switches it on for that
    // record.
    bool floats_as_buffered() const { return floats_as_buffered_; }
    void set_floats_as_buffered(bool on) { floats_as_buffered_ = on; }

private:
    // The loop of skip_ws, from a byte that may be white space.
    [[gnu::noinline]] int skip_ws_run();
    [[gnu::cold]] void forget_error();

private:
    const char* begin_;
    const char* end_;
    std::size_t pos_ = 0;
    std::size_t size_;
    std::size_t remaining_depth_;
    bool failed_ = false;
    bool drop_nul_ = false;
    bool null_as_unit_ = false;
    bool unbounded_skip_ = false;
    bool floats_as_buffered_ = false;
    Error error_;
    std::string scratch_;
};

// --- the steps record readers are built from -----------------------------------

enum class Next : std::uint8_t { End, Item, Failed };

// Inside an object: skips white space; at the closing brace reports End
// without consuming it; otherwise requires a comma before every key but the
// first and then a key string, and reports Item. `first` starts true.
inline Next map_has_next_key(Reader& r, bool& first);
// Inside an array: skips white space; at the closing bracket reports End;
// otherwise requires a comma before every element but the first.
inline Next seq_has_next(Reader& r, bool& first);
// Reads the key that map_has_next_key found. The view is valid until the next
// string is read.
inline bool read_key(Reader& r, std::string_view& key);
// The colon between a key and its value.
inline bool parse_colon(Reader& r);
// Skips one complete value of any kind, checking its syntax; its arrays and
// objects count against the nesting limit like those that are read, unless
// the reader was made with ParseOptions::unbounded_skip.
bool skip_value(Reader& r);
// Consume the closing brace or bracket after the last member or element.
bool end_map(Reader& r);
bool end_seq(Reader& r);
// After the whole value: only white space may follow ("trailing characters").
bool end_of_text(Reader& r);

// Opening brackets: skip white space, expect the bracket, count a level.
// On another value they fail with "invalid type: {}, expected {}".
bool begin_map(Reader& r, std::string_view expected);
bool begin_seq(Reader& r, std::string_view expected);

// Scalars, each skipping white space first. On a value of another kind they
// fail with "invalid type: {}, expected {}" naming the expectation.
bool read_string(Reader& r, std::string& out);
// A string as a view into the text or into the scratch space.
inline bool read_str(Reader& r, std::string_view& out, std::string_view expected = "a string");
inline bool read_i64(Reader& r, std::int64_t& out);
bool read_u64(Reader& r, std::uint64_t& out);
bool read_usize(Reader& r, std::uint64_t& out);
// An unsigned integer of at most `max`, named `type` in errors ("u8", "u32").
inline bool read_unsigned(Reader& r, std::uint64_t max, std::string_view type, std::uint64_t& out);
bool read_f64(Reader& r, double& out);
// A number as a 32-bit float. A fraction or exponent is parsed straight to
// the nearest float (one rounding, never through a double); an integer is
// converted to the nearest float. A magnitude beyond the largest finite float
// is "number out of range"; one too small for the type reads as zero. With
// floats_as_buffered, the number's double is taken by f32_from_f64 instead
// (a double beyond the float range: "invalid value: {}, expected f32").
bool read_f32(Reader& r, float& out);
// The float nearest to a double, as buffered content and value trees take
// their numbers; false for a double past the float range, which is refused
// rather than made infinite (an infinite measure would make a document the
// writer cannot save again).
bool f32_from_f64(double d, float& out);
// A whole number from -2147483648 to 2147483647, named "i32" in errors.
bool read_i32(Reader& r, std::int32_t& out);
bool read_bool(Reader& r, bool& out);
// Any number, kept as the kind it was written as.
bool read_number(Reader& r, Number& out, std::string_view expected);
// The literal null, if it comes next (after white space): consumed, and
// `is_null` set. Anything else is left for the caller.
inline bool read_null_if_present(Reader& r, bool& is_null);
// Any value, as a tree. Repeated keys keep their first place and take the
// later value unless `keep_duplicates` (buffered content keeps them all).
bool read_value(Reader& r, Value& out, bool keep_duplicates = false);

// Fails with "invalid type: {}, expected {}" describing the value that
// comes next (consuming scalars, not arrays or objects), placed at once.
bool fail_invalid_type(Reader& r, std::string_view expected);

// --- descriptions of values, as error texts show them ---------------------------

// "null", "boolean `true`", "integer `5`", "floating point `1.5`",
// "string \"x\"", "sequence", "map"; a null as "unit value" when asked.
std::string describe(const Value& v, bool null_as_unit = false);
std::string describe(const Number& n);
std::string describe_string(std::string_view s);
// A double in its shortest decimal form without exponent, ".0" on whole numbers.
std::string plain_f64(double d);

std::string invalid_type(std::string_view found, std::string_view expected);
std::string invalid_value(std::string_view found, std::string_view expected);

// --- the common paths of the steps, inline -------------------------------------------
//
// Each step handles the common well-formed case here and leaves everything
// else, errors included, to its full form in the reader's sources.

namespace detail {
Next map_has_next_key_full(Reader& r, bool& first);
Next seq_has_next_full(Reader& r, bool& first);
bool read_key_full(Reader& r, std::string_view& key);
bool parse_colon_full(Reader& r);
bool read_str_full(Reader& r, std::string_view& out, std::string_view expected);
bool read_i64_full(Reader& r, std::int64_t& out);
bool read_unsigned_full(Reader& r, std::uint64_t max, std::string_view type, std::uint64_t& out);
// The literal null at the reader's position, after its first byte.
bool null_rest(Reader& r, bool& is_null);
// The rest of a string after its opening quote.
bool string_rest(Reader& r, std::string_view& out);

// A plain integer of at most 18 digits (no sign, fraction or exponent, no
// leading zero) at the reader's position: consumed and true, or nothing
// consumed and false.
inline bool eight_digits(const char* p) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    return ((x & 0xF0F0F0F0F0F0F0F0) == 0x3030303030303030) &&
           (((x + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) == 0x3030303030303030);
}
// The value of eight decimal digits, the first the most significant.
inline std::uint64_t eight_digits_value(const char* p) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    x = __builtin_bswap64(x);
#endif
    x -= 0x3030303030303030;
    x = (x * 10) + (x >> 8);
    return (((x & 0x000000FF000000FF) * (100 + (1000000ULL << 32))) +
            (((x >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32)))) >>
           32;
}

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Short numbers are read from one eight-byte load, the first byte lowest:
// the digits among those bytes are found by a mask, not by a loop whose end
// the processor cannot foresee.
inline constexpr bool kDigitMasks = true;
// How many of the eight bytes in `x` come before the first that is not a
// decimal digit; 8 when all are digits. A byte is a digit when its high
// half is 3 and stays 3 with 6 added; a carry out of a byte only reaches
// bytes after one that is not a digit, which do not count.
inline unsigned leading_digits(std::uint64_t x) {
    constexpr std::uint64_t high = 0xF0F0F0F0F0F0F0F0, threes = 0x3030303030303030;
    const std::uint64_t others =
        ((x & high) ^ threes) | (((x + 0x0606060606060606) & high) ^ threes);
    return others == 0 ? 8 : static_cast<unsigned>(std::countr_zero(others)) / 8;
}
// The value of the first `count` (1 to 7) bytes of `x`, all digits: moved up
// to the high bytes behind zeros, the first digit the most significant as
// eight_digits_value takes them.
inline std::uint64_t leading_digits_value(std::uint64_t x, unsigned count) {
    constexpr std::uint64_t threes = 0x3030303030303030;
    const unsigned shift = 8 * (8 - count);
    const std::uint64_t padded = (x << shift) | (threes >> (64 - shift));
    return eight_digits_value(reinterpret_cast<const char*>(&padded));
}
#else
inline constexpr bool kDigitMasks = false;
inline unsigned leading_digits(std::uint64_t) {
    return 0;
}
inline std::uint64_t leading_digits_value(std::uint64_t, unsigned) {
    return 0;
}
#endif

[[gnu::always_inline]] inline bool plain_digits(Reader& r, std::uint64_t& out) {
    const std::string_view text = r.text();
    const char* begin = text.data() + r.offset();
    const char* end = text.data() + text.size();
    if (kDigitMasks && end - begin >= 8) {
        std::uint64_t x;
        std::memcpy(&x, begin, 8);
        const unsigned count = leading_digits(x);
        if (count < 8) {
            const char next = begin[count];
            if (count == 0 || (*begin == '0' && count > 1) || next == '.' || next == 'e' ||
                next == 'E')
                return false;
            out = leading_digits_value(x, count);
            r.advance_to(r.offset() + count);
            return true;
        }
    }
    const char* p = begin;
    std::uint64_t v = 0;
    if (end - p >= 8 && eight_digits(p)) {
        v = eight_digits_value(p);
        p += 8;
    }
    while (p < end && p - begin < 18 && static_cast<unsigned char>(*p - '0') < 10) {
        v = v * 10 + static_cast<std::uint64_t>(*p - '0');
        ++p;
    }
    const auto count = p - begin;
    if (count == 0 || (*begin == '0' && count > 1))
        return false;
    if (p < end &&
        (static_cast<unsigned char>(*p - '0') < 10 || *p == '.' || *p == 'e' || *p == 'E'))
        return false;
    r.advance_to(static_cast<std::size_t>(p - text.data()));
    out = v;
    return true;
}
} // namespace detail

inline Next map_has_next_key(Reader& r, bool& first) {
    if (!r.failed()) {
        int c = r.skip_ws();
        // After a member, mostly a comma; before the first, mostly a key.
        if (!first) {
            if (c == ',') {
                const std::size_t comma = r.offset();
                r.bump();
                if (r.skip_ws() == '"')
                    return Next::Item;
                r.advance_to(comma); // the full form reads the comma again
            } else if (c == '}') {
                return Next::End;
            }
        } else if (c == '"') {
            first = false;
            return Next::Item;
        } else if (c == '}') {
            return Next::End;
        }
    }
    return detail::map_has_next_key_full(r, first);
}

inline Next seq_has_next(Reader& r, bool& first) {
    if (!r.failed()) {
        int c = r.skip_ws();
        if (c == ']')
            return Next::End;
        if (first && c >= 0) {
            first = false;
            return Next::Item;
        }
        if (c == ',' && !first) {
            const std::size_t comma = r.offset();
            r.bump();
            const int next = r.skip_ws();
            if (next >= 0 && next != ']')
                return Next::Item;
            r.advance_to(comma); // the full form reads the comma again
        }
    }
    return detail::seq_has_next_full(r, first);
}

inline bool read_key(Reader& r, std::string_view& key) {
    if (!r.failed() && r.peek() == '"') {
        r.bump();
        return detail::string_rest(r, key);
    }
    return detail::read_key_full(r, key);
}

namespace detail {
// Whether the `n` bytes at `p` are those at `q`, where the text holds at
// least n + 1 bytes from `p` (so that loads which overlap stay inside it).
[[gnu::always_inline]] inline bool same_bytes(const char* p, const char* q, std::size_t n) {
    auto load = [](const char* s) {
        std::uint64_t v;
        std::memcpy(&v, s, 8);
        return v;
    };
    if (n >= 8) {
        // Eight bytes at a time.
        for (std::size_t i = 0; i + 8 <= n; i += 8)
            if (load(p + i) != load(q + i))
                return false;
        return load(p + n - 8) == load(q + n - 8);
    }
    if (n >= 4) {
        // Shorter keys by two loads that overlap, as the long ones: no
        // branch per byte.
        std::uint32_t a, b, c, d;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, q, 4);
        std::memcpy(&c, p + n - 4, 4);
        std::memcpy(&d, q + n - 4, 4);
        return ((a ^ b) | (c ^ d)) == 0;
    }
    if (n >= 2) {
        std::uint16_t a, b, c, d;
        std::memcpy(&a, p, 2);
        std::memcpy(&b, q, 2);
        std::memcpy(&c, p + n - 2, 2);
        std::memcpy(&d, q + n - 2, 2);
        return ((a ^ b) | (c ^ d)) == 0;
    }
    return n == 0 || p[0] == q[0];
}
} // namespace detail

// The key that map_has_next_key found, when it is exactly `expected`
// written plainly: consumed, and true. Otherwise nothing is consumed.
[[gnu::always_inline]] inline bool read_key_if(Reader& r, std::string_view expected) {
    const std::string_view text = r.text();
    const std::size_t at = r.offset();
    const std::size_t n = expected.size();
    if (text.size() - at < n + 2 || text[at] != '"' || text[at + n + 1] != '"')
        return false;
    if (!detail::same_bytes(text.data() + at + 1, expected.data(), n))
        return false;
    r.advance_to(at + n + 2);
    return true;
}

// As read_key_if, with the colon right after the key and the one space
// pretty text puts after the colon, in one step: consumed, and true.
// Otherwise (other white space around the colon, another key, a key cut
// short by the text's end) nothing is consumed.
[[gnu::always_inline]] inline bool read_key_colon_if(Reader& r, std::string_view expected) {
    const std::string_view text = r.text();
    const std::size_t at = r.offset();
    const std::size_t n = expected.size();
    if (text.size() - at < n + 4 || text[at] != '"' || text[at + n + 1] != '"' ||
        text[at + n + 2] != ':')
        return false;
    if (!detail::same_bytes(text.data() + at + 1, expected.data(), n))
        return false;
    // Without a branch for the space: compact text pays nothing for it.
    r.advance_to(at + n + 3 + static_cast<std::size_t>(text[at + n + 3] == ' '));
    return true;
}

[[gnu::always_inline]] inline bool parse_colon(Reader& r) {
    if (!r.failed() && r.peek() == ':') {
        r.bump();
        return true;
    }
    return detail::parse_colon_full(r);
}

inline bool read_str(Reader& r, std::string_view& out, std::string_view expected) {
    if (!r.failed() && r.skip_ws() == '"') {
        r.bump();
        return detail::string_rest(r, out);
    }
    return detail::read_str_full(r, out, expected);
}

inline bool read_i64(Reader& r, std::int64_t& out) {
    if (!r.failed()) {
        int c = r.skip_ws();
        std::uint64_t v = 0;
        if (c >= '0' && c <= '9' && detail::plain_digits(r, v)) {
            out = static_cast<std::int64_t>(v);
            return true;
        }
    }
    return detail::read_i64_full(r, out);
}

// Most optional members that are written hold a value: only the first byte
// is looked at here.
inline bool read_null_if_present(Reader& r, bool& is_null) {
    is_null = false;
    if (r.failed())
        return false;
    if (r.skip_ws() != 'n')
        return true;
    return detail::null_rest(r, is_null);
}

inline bool read_unsigned(Reader& r, std::uint64_t max, std::string_view type, std::uint64_t& out) {
    if (!r.failed()) {
        const std::size_t at = r.offset();
        int c = r.skip_ws();
        std::uint64_t v = 0;
        if (c >= '0' && c <= '9' && detail::plain_digits(r, v)) {
            if (v <= max) {
                out = v;
                return true;
            }
            r.advance_to(at);
        }
    }
    return detail::read_unsigned_full(r, max, type, out);
}

} // namespace jsonkit
