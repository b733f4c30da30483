// The pull reader's numbers: the full reader behind the inline fast path,
// skipped numbers, and the typed integer and float steps.
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "pull_internal.hpp"

namespace jsonkit {

using namespace internal;

bool internal::parse_number_rest(Reader& r, Number& out) {
    const char* text = r.text().data();
    const std::size_t start = r.offset();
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
    if (c == '0') {
        if (is_digit(r.peek()))
            return r.fail_peek(msg::invalid_number);
    } else if (c >= '1' && c <= '9') {
        significand = static_cast<std::uint64_t>(c - '0');
        nonzero = true;
        int_digits = 1;
        for (int d = r.peek(); is_digit(d); d = r.peek()) {
            auto digit = static_cast<std::uint64_t>(d - '0');
            if (!wide && significand > (UINT64_MAX - digit) / 10)
                wide = true;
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
            if (d != '0')
                nonzero = true;
            else if (!nonzero)
                ++leading_zeros;
            ++digits;
            r.bump();
        }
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
            if (exponent > INT_MAX) {
                // Too large an exponent: infinite unless the value is zero or
                // the exponent negative, which give zero.
                if (nonzero && positive_exp)
                    return r.fail(msg::number_out_of_range);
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
            // Minus zero has no integer form: written as -0 it is a float, and
            // an integer field refuses it as such.
            out = Number::from_f64(-0.0);
        } else if (significand <= static_cast<std::uint64_t>(INT64_MAX) + 1) {
            out = Number::from_i64(static_cast<std::int64_t>(0 - significand));
        } else {
            out = Number::from_f64(-static_cast<double>(significand));
        }
        return true;
    }
    double value = 0;
    auto res = std::from_chars(text + start, text + r.offset(), value);
    if (res.ec == std::errc::result_out_of_range) {
        // The decimal exponent of the first significant digit tells overflow
        // from underflow.
        long magnitude = int_digits > 0 ? int_digits - 1 + exponent : exponent - leading_zeros - 1;
        if (magnitude > 0)
            return r.fail(msg::number_out_of_range);
        value = negative ? -0.0 : 0.0;
    }
    out = Number::from_f64(value);
    return true;
}

bool internal::ignore_number(Reader& r) {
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
    if (n.is_f64())
        return integer_error(r, n, "i64", false);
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
    if (!n.is_u64() || n.u64() > max)
        return integer_error(r, n, type, true);
    out = n.u64();
    return true;
}

bool read_u64(Reader& r, std::uint64_t& out) {
    return read_unsigned(r, UINT64_MAX, "u64", out);
}
bool read_usize(Reader& r, std::uint64_t& out) {
    return read_unsigned(r, UINT64_MAX, "usize", out);
}

namespace {
constexpr float kPow10[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// A plain decimal literal of at most seven digits and at most ten after the
// point: its digits and the power of ten are both exact floats, so one
// division gives the nearest float, as reading the literal would.
bool short_decimal(const char* p, const char* end, float& out) {
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    std::uint32_t digits = 0;
    int significant = 0, after_point = 0;
    bool point = false;
    for (; p < end; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            after_point += point;
            if (digits == 0 && c == '0')
                continue;
            if (++significant > 7)
                return false;
            digits = digits * 10 + static_cast<std::uint32_t>(c - '0');
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (after_point > 10)
        return false;
    const float v = static_cast<float>(digits) / kPow10[after_point];
    out = negative ? -v : v;
    return true;
}
} // namespace

namespace {
// The end of a plain decimal with a point at `p` ("-12.5", "0.25": JSON's
// grammar, without exponent), or null when the literal is anything else
// (an integer, an exponent, a malformed number), which the full path reads.
const char* plain_decimal_end(const char* p, const char* end) {
    if (p < end && *p == '-')
        ++p;
    if (p >= end || !is_digit(static_cast<unsigned char>(*p)))
        return nullptr;
    if (*p == '0') {
        ++p;
    } else {
        while (p < end && is_digit(static_cast<unsigned char>(*p)))
            ++p;
    }
    if (p >= end || *p != '.')
        return nullptr;
    ++p;
    const char* digits = p;
    while (p < end && is_digit(static_cast<unsigned char>(*p)))
        ++p;
    if (p == digits || (p < end && (*p == 'e' || *p == 'E' || *p == '.')))
        return nullptr;
    return p;
}

// A plain decimal with a point that short_decimal takes: the float and the
// end of the literal, or null when the literal is anything else (an
// integer, an exponent, more digits, a malformed number), which the full
// path reads.
const char* plain_short_decimal(const char* start, const char* end, float& out) {
    const bool negative = start < end && *start == '-';
    const char* p = start + (negative ? 1 : 0);
    // The common short literal, up to seven digits before and after the
    // point, in one pass from two eight-byte loads; any other literal takes
    // the two passes below, which give the same float.
    if (detail::kDigitMasks && end - p >= 17) {
        std::uint64_t x, y;
        std::memcpy(&x, p, 8);
        const unsigned whole = detail::leading_digits(x);
        if (whole >= 1 && whole < 8 && p[whole] == '.' && (whole == 1 || *p != '0')) {
            const char* fraction = p + whole + 1;
            std::memcpy(&y, fraction, 8);
            const unsigned after_point = detail::leading_digits(y);
            const char next = fraction[after_point];
            if (after_point >= 1 && after_point < 8 && next != 'e' && next != 'E' && next != '.') {
                static constexpr std::uint32_t kScale[] = {1,     10,     100,     1000,
                                                           10000, 100000, 1000000, 10000000};
                const std::uint64_t digits =
                    detail::leading_digits_value(x, whole) * kScale[after_point] +
                    detail::leading_digits_value(y, after_point);
                // Seven significant digits at most, as short_decimal takes.
                if (digits <= 9999999) {
                    const float v = static_cast<float>(digits) / kPow10[after_point];
                    out = negative ? -v : v;
                    return fraction + after_point;
                }
            }
        }
    }
    const char* literal_end = plain_decimal_end(start, end);
    return literal_end && short_decimal(start, literal_end, out) ? literal_end : nullptr;
}
} // namespace

bool f32_from_f64(double d, float& out) {
    if (std::isfinite(d) && std::fabs(d) > static_cast<double>(FLT_MAX)) {
        // Past the largest float, yet nearer to it than to the next power
        // of two, still rounds to it.
        const double limit = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);
        if (std::fabs(d) >= limit)
            return false;
        out = std::signbit(d) ? -FLT_MAX : FLT_MAX;
        return true;
    }
    out = static_cast<float>(d);
    return true;
}

bool read_f32(Reader& r, float& out) {
    if (r.failed())
        return false;
    r.skip_ws();
    const std::size_t start = r.offset();
    {
        // Most floats of a text are short decimals: read once, straight to
        // the float, as the full path below would after parsing them.
        const char* text = r.text().data();
        float value = 0;
        if (const char* end = plain_short_decimal(text + start, text + r.text().size(), value)) {
            r.advance_to(static_cast<std::size_t>(end - text));
            out = value;
            return true;
        }
    }
    Number n;
    if (!read_number(r, n, "f32"))
        return false;
    // The short decimals above round to the same float either way; any
    // other number is rounded here as a buffered node rounds it.
    if (r.floats_as_buffered()) {
        if (f32_from_f64(n.f64(), out))
            return true;
        r.fail_unplaced(invalid_value(describe(n), "f32"));
        return r.place_error();
    }
    switch (n.kind()) {
    case Number::Kind::PosInt:
        out = static_cast<float>(n.u64());
        return true;
    case Number::Kind::NegInt:
        out = static_cast<float>(n.i64());
        return true;
    case Number::Kind::Float:
        break;
    }
    // The literal again, straight to float: through the double first would
    // round twice and miss the nearest float on halfway cases.
    const char* text = r.text().data();
    float value = 0;
    if (short_decimal(text + start, text + r.offset(), value)) {
        out = value;
        return true;
    }
    auto res = std::from_chars(text + start, text + r.offset(), value);
    if (res.ec == std::errc::result_out_of_range) {
        if (std::fabs(n.f64()) > 1.0)
            return r.fail(msg::number_out_of_range);
        value = std::signbit(n.f64()) ? -0.0f : 0.0f;
    }
    out = value;
    return true;
}

bool read_i32(Reader& r, std::int32_t& out) {
    Number n;
    if (!read_number(r, n, "i32"))
        return false;
    if (n.is_f64())
        return integer_error(r, n, "i32", false);
    if (!n.is_i64() || n.i64() < INT32_MIN || n.i64() > INT32_MAX)
        return integer_error(r, n, "i32", true);
    out = static_cast<std::int32_t>(n.i64());
    return true;
}

bool read_f64(Reader& r, double& out) {
    Number n;
    if (!read_number(r, n, "f64"))
        return false;
    out = n.f64();
    return true;
}

} // namespace jsonkit
