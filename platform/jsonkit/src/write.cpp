/*
 * Turns a value tree into JSON text, compact or indented, by appending to a string the caller
 * owns; what the string already holds is kept. write_value picks the form by type and recurses
 * through write_array and write_object, which pass the indent level down. Strings and numbers go
 * through write_string and write_number, which do not depend on the layout.
 */
#include "jsonkit/write.hpp"
#include "jsonkit/escape.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace jsonkit {

namespace {

using escape::kHex;
using escape::needs_escape;

// Declared ahead because arrays and objects call it for their elements while it calls them. The
// recursion is as deep as the value is nested.
void write_value(std::string& out, const Value& v, int indent, bool pretty);

void newline(std::string& out, int indent) {
    out.push_back('\n');
    out.append(static_cast<std::size_t>(indent) * 2, ' ');
}

void write_array(std::string& out, const Array& a, int indent, bool pretty) {
    out.push_back('[');
    // An empty array stays "[]" in the pretty form too, with no line break inside.
    if (a.empty()) {
        out.push_back(']');
        return;
    }
    bool first = true;
    for (const Value& e : a) {
        if (!first)
            out.push_back(',');
        first = false;
        if (pretty)
            newline(out, indent + 1);
        write_value(out, e, indent + 1, pretty);
    }
    // The closing bracket returns to the container's own level, one step left of its elements.
    if (pretty)
        newline(out, indent);
    out.push_back(']');
}

void write_object(std::string& out, const Object& o, int indent, bool pretty) {
    out.push_back('{');
    if (o.empty()) {
        out.push_back('}');
        return;
    }
    bool first = true;
    // Members come out in stored order, and duplicate keys are all written.
    for (const auto& [key, value] : o) {
        if (!first)
            out.push_back(',');
        first = false;
        if (pretty)
            newline(out, indent + 1);
        write_string(out, key);
        out.append(pretty ? ": " : ":");
        write_value(out, value, indent + 1, pretty);
    }
    if (pretty)
        newline(out, indent);
    out.push_back('}');
}

void write_value(std::string& out, const Value& v, int indent, bool pretty) {
    switch (v.type()) {
    case Type::Null:
        out.append("null");
        break;
    case Type::Bool:
        out.append(v.get_bool() ? "true" : "false");
        break;
    case Type::Number:
        write_number(out, v.get_number());
        break;
    case Type::String:
        write_string(out, v.get_string());
        break;
    case Type::Array:
        write_array(out, v.get_array(), indent, pretty);
        break;
    case Type::Object:
        write_object(out, v.get_object(), indent, pretty);
        break;
    }
}

} // namespace

// Plain bytes are not copied one by one: start marks the beginning of a run that is appended when
// an escape or the end is reached. For a, b, newline, c the run "ab" is flushed at the newline,
// then the escape, and "c" at the end. Bytes from 0x80 up pass through unchanged, without a check
// that they form valid UTF-8.
void write_string(std::string& out, std::string_view s) {
    // Room for both quotes and the text as it stands; escapes may make the string grow beyond
    // this.
    out.reserve(out.size() + s.size() + 2);
    out.push_back('"');
    const char* const data = s.data();
    const std::size_t n = s.size();
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < n) {
        // Eight plain bytes at a time; the bytes that need escapes are rare.
        if (i + 8 <= n) {
            std::uint64_t x;
            std::memcpy(&x, data + i, 8);
            if (!needs_escape(x)) {
                i += 8;
                continue;
            }
        }
        // Reached when the next eight bytes contain something to escape or fewer than eight are
        // left. Reading past the end is thus avoided, and the exact byte is found singly.
        const auto c = static_cast<unsigned char>(data[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        out.append(data + start, i - start);
        // The new run starts behind the escaped byte, which must not be copied as it is.
        start = ++i;
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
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
        default:
            out.append("\\u00");
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    out.append(data + start, n - start);
    out.push_back('"');
}

void write_f64(std::string& out, double d) {
    // JSON has no notation for infinity or NaN, so these lose their value and read back as null.
    if (!std::isfinite(d)) {
        out.append("null");
        return;
    }
    // Shortest round-trip digits in scientific form, then laid out: plain
    // decimal for exponents from -5 to 15 (with ".0" on whole numbers),
    // otherwise "d.ddde±x" without a plus sign.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    bool negative = false;
    if (!sci.empty() && sci[0] == '-') {
        negative = true;
        sci.remove_prefix(1);
    }
    std::size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.')
            digits.push_back(c);
    int exp = 0;
    // from_chars accepts a minus sign but not a plus, so a plus is stepped over. Leading zeros do
    // no harm: "e+03" gives 3.
    std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exp);
    if (negative)
        out.push_back('-');
    const int n = static_cast<int>(digits.size());
    const int point = exp + 1; // digits before the decimal point
    if (exp >= -5 && exp < 16) {
        // 0.00012 arrives as "1.2e-04": digits "12", point -3, so three zeros go between "0." and
        // the digits.
        if (point <= 0) {
            out.append("0.");
            out.append(static_cast<std::size_t>(-point), '0');
            out.append(digits);
        } else if (point >= n) {
            out.append(digits);
            out.append(static_cast<std::size_t>(point - n), '0');
            out.append(".0");
        } else {
            // 1234.5 has digits "12345" and point 4, so the split falls after the fourth digit.
            out.append(digits, 0, static_cast<std::size_t>(point));
            out.push_back('.');
            out.append(digits, static_cast<std::size_t>(point), std::string::npos);
        }
    } else {
        // 1e16 is the first power of ten written this way, as "1e16"; 1.5e-7 keeps its point.
        out.push_back(digits[0]);
        if (n > 1) {
            out.push_back('.');
            out.append(digits, 1, std::string::npos);
        }
        out.push_back('e');
        out.append(std::to_string(exp));
    }
}

// Integers are written without a point, while a finite float carries a point or an exponent, so
// the text still tells the two apart. The buffer is ample: a 64-bit integer takes at most 20
// characters, sign included.
void write_number(std::string& out, const Number& n) {
    char buf[32];
    switch (n.kind()) {
    case Number::Kind::PosInt: {
        auto r = std::to_chars(buf, buf + sizeof buf, n.u64());
        out.append(buf, r.ptr);
        break;
    }
    case Number::Kind::NegInt: {
        auto r = std::to_chars(buf, buf + sizeof buf, n.i64());
        out.append(buf, r.ptr);
        break;
    }
    case Number::Kind::Float:
        write_f64(out, n.f64());
        break;
    }
}

void write(std::string& out, const Value& v) {
    write_value(out, v, 0, false);
}
void write_pretty(std::string& out, const Value& v) {
    write_value(out, v, 0, true);
}

// Starts from an empty string, so the result holds this value alone; write suits a caller who is
// building up a longer text.
std::string to_string(const Value& v) {
    std::string out;
    write(out, v);
    return out;
}

std::string to_string_pretty(const Value& v) {
    std::string out;
    write_pretty(out, v);
    return out;
}

} // namespace jsonkit
