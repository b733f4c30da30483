// The pull reader's error texts: descriptions of values as errors show
// them, and the "invalid type" and "invalid value" failures.
#include <charconv>
#include <cmath>
#include <string>

#include "core_base/text.hpp"
#include "pull_internal.hpp"

namespace jsonkit {

using namespace internal;

// Builds the "invalid type" error for a caller that expected something else, using the value that
// comes next in the input. Scalars are parsed in full so that the message can show them; an array
// or object is only named from its opening bracket, which stays unread. The result is false if the
// reader had already failed, so that earlier error is not replaced.
bool fail_invalid_type(Reader& r, std::string_view expected) {
    if (r.failed())
        return false;
    std::string found;
    int c = r.skip_ws();
    switch (c) {
    case 'n':
        r.bump();
        // The first letter is already consumed, so only the rest of the literal is matched. A
        // misspelt literal returns here and never becomes a type error.
        if (!parse_ident(r, "ull"))
            return false;
        found = r.null_as_unit() ? "unit value" : "null";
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
    r.fail_unplaced(invalid_type(found, expected));
    return r.place_error();
}

// --- descriptions -------------------------------------------------------------------

std::string plain_f64(double d) {
    // NaN and infinities have no digits or exponent to rearrange, so they must leave before the
    // code below.
    if (std::isnan(d))
        return "NaN";
    if (std::isinf(d))
        return d < 0 ? "-inf" : "inf";
    char buf[64];
    // Without a precision, to_chars gives the shortest digits that read back as the same double,
    // at most 24 characters here, so the buffer cannot overflow.
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    std::string out;
    // This also covers negative zero, which comes out as "-0.0".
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
    // from_chars accepts a minus sign but not a plus, so a plus is stepped over.
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp);
    const int n = static_cast<int>(digits.size());
    const int point = exp + 1; // digits before the decimal point
    if (point <= 0) {
        // 1.5e-07 has digits "15" and point -6, giving "0.00000015".
        out.append("0.");
        out.append(static_cast<std::size_t>(-point), '0');
        out.append(digits);
    } else if (point >= n) {
        // 1e+20 has digits "1" and point 21, so 20 zeros follow, then ".0" to keep it recognisable
        // as a float.
        out.append(digits);
        out.append(static_cast<std::size_t>(point - n), '0');
        out.append(".0");
    } else {
        // 1.25e+01 has digits "125" and point 2, giving "12.5".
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

std::string describe_string(std::string_view s) {
    std::string out = "string \"";
    core_base::text::append_shown_escaped(out, s, core_base::text::Quote::Escape);
    out.push_back('"');
    return out;
}

// Describes a value already in a tree with the same wording that fail_invalid_type uses for unread
// input, so the two should change together.
std::string describe(const Value& v, bool null_as_unit) {
    switch (v.type()) {
    case Type::Null:
        return null_as_unit ? "unit value" : "null";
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

// With "map" and "a string" this gives "invalid type: map, expected a string".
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

} // namespace jsonkit
