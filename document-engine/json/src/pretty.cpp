#include "scribola_engine/json/pretty.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core_base/panic.hpp"
#include "jsonkit/value.hpp"
#include "jsonkit/write.hpp"

namespace scribola_engine::json {

namespace {

// The shortest digits of a float and its decimal exponent: d1.d2…dn × 10^E.
struct Digits {
    char d[24];
    int n = 0;
    int exp = 0;
};

template <class F> Digits shortest(F f) {
    char buf[48];
    // Scientific with no precision gives the shortest digits that read back
    // (and the nearest among them): "1.2345679e+05".
    auto res = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::scientific);
    Digits out;
    const char* p = buf;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            out.d[out.n++] = *p;
    while (out.n > 1 && out.d[out.n - 1] == '0')
        --out.n;
    if (p < res.ptr) {
        ++p;
        if (p < res.ptr && *p == '+')
            ++p;
        std::from_chars(p, res.ptr, out.exp);
    }
    return out;
}

template <class F> void append_float(std::string& out, F f, int low, int high) {
    if (!std::isfinite(f)) {
        out += "null";
        return;
    }
    if (std::signbit(f))
        out += '-';
    if (f == 0) {
        out += "0.0";
        return;
    }
    const Digits s = shortest(std::fabs(f));
    const int n = s.n;
    const int e = s.exp;
    if (e < low || e > high) {
        out += s.d[0];
        if (n > 1) {
            out += '.';
            out.append(s.d + 1, static_cast<std::size_t>(n - 1));
        }
        out += 'e';
        out += e > 0 ? '+' : '-';
        out += std::to_string(std::abs(e));
    } else if (e >= n - 1) {
        out.append(s.d, static_cast<std::size_t>(n));
        out.append(static_cast<std::size_t>(e - n + 1), '0');
        out += ".0";
    } else if (e >= 0) {
        out.append(s.d, static_cast<std::size_t>(e + 1));
        out += '.';
        out.append(s.d + e + 1, static_cast<std::size_t>(n - e - 1));
    } else {
        out += "0.";
        out.append(static_cast<std::size_t>(-e - 1), '0');
        out.append(s.d, static_cast<std::size_t>(n));
    }
}

} // namespace

void append_f32(std::string& out, float f) {
    append_float(out, f, -6, 12);
}

void append_f64(std::string& out, double d) {
    append_float(out, d, -5, 15);
}

void append_string(std::string& out, std::string_view s) {
    jsonkit::write_string(out, s);
}

bool PrettyWriter::fail(std::string_view member, std::string_view why) {
    if (!error_)
        error_ = "cannot write `" + std::string(member) + "`: " + std::string(why);
    return false;
}

namespace {
// A comma, a line break and the indentation of the deepest level: an entry
// takes the comma when one came before it, and the indentation of its level.
constexpr std::size_t kIndentChars = 1 + 2 * kMaxDepth;
constexpr std::array<char, 1 + kIndentChars> kCommaNewlineIndent = [] {
    std::array<char, 1 + kIndentChars> a{};
    a[0] = ',';
    a[1] = '\n';
    for (std::size_t i = 2; i < a.size(); ++i)
        a[i] = ' ';
    return a;
}();
constexpr const char* kNewlineIndent = kCommaNewlineIndent.data() + 1;

// Whether a key goes out as it is between its quotes: the form's own keys
// and most names (printable ASCII without quote or backslash).
bool plain_key(std::string_view key) {
    for (const char c : key)
        if (c < 0x20 || c > 0x7e || c == '"' || c == '\\')
            return false;
    return true;
}
} // namespace

void PrettyWriter::entry_start() {
    const std::size_t comma = has_entries_[depth_] ? 1 : 0;
    has_entries_[depth_] = true;
    out_.append(kCommaNewlineIndent.data() + 1 - comma,
                comma + std::min(kIndentChars, 1 + 2 * depth_));
}

bool PrettyWriter::open(char bracket) {
    if (depth_ >= kMaxDepth)
        return fail(key_, "recursion limit exceeded");
    out_ += bracket;
    ++depth_;
    is_object_[depth_] = bracket == '{';
    has_entries_[depth_] = false;
    return true;
}

void PrettyWriter::close(char bracket) {
    const bool had = has_entries_[depth_];
    --depth_;
    if (had)
        out_.append(kNewlineIndent, std::min(kIndentChars, 1 + 2 * depth_));
    out_ += bracket;
}

bool PrettyWriter::begin_object() {
    return open('{');
}
bool PrettyWriter::end_object() {
    close('}');
    return true;
}
bool PrettyWriter::begin_array() {
    return open('[');
}
bool PrettyWriter::end_array() {
    close(']');
    return true;
}

void PrettyWriter::write_key(std::string_view key) {
    if (depth_ == 0 || !is_object_[depth_]) {
        // A member outside an object is a fault of the writer's caller.
        core_base::panic("internal error: entered unreachable code");
    }
    entry_start();
    key_ = key;
    if (plain_key(key)) {
        out_ += '"';
        out_.append(key);
        out_.append("\": ", 3);
        return;
    }
    append_string(out_, key);
    out_.append(": ", 2);
}

void PrettyWriter::write_u32(std::uint32_t key) {
    // The digits live in the writer, as the member's key must while its
    // value is written.
    auto res = std::to_chars(number_key_, number_key_ + sizeof number_key_, key);
    write_key(std::string_view(number_key_, static_cast<std::size_t>(res.ptr - number_key_)));
}

void PrettyWriter::begin_array_element() {
    entry_start();
}

void PrettyWriter::null() {
    out_.append("null", 4);
}
void PrettyWriter::boolean(bool b) {
    if (b)
        out_.append("true", 4);
    else
        out_.append("false", 5);
}
void PrettyWriter::u64(std::uint64_t n) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, n);
    out_.append(buf, res.ptr);
}
void PrettyWriter::i64(std::int64_t n) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, n);
    out_.append(buf, res.ptr);
}
void PrettyWriter::string(std::string_view s) {
    append_string(out_, s);
}
void PrettyWriter::f32(float f) {
    append_f32(out_, f);
}
void PrettyWriter::f64(double d) {
    append_f64(out_, d);
}

bool PrettyWriter::value(const jsonkit::Value& v) {
    using jsonkit::Number;
    switch (v.type()) {
    case jsonkit::Type::Null:
        null();
        return true;
    case jsonkit::Type::Bool:
        boolean(v.get_bool());
        return true;
    case jsonkit::Type::Number: {
        const Number& n = v.get_number();
        if (n.kind() == Number::Kind::PosInt)
            u64(n.u64());
        else if (n.kind() == Number::Kind::NegInt)
            i64(n.i64());
        else
            f64(n.f64());
        return true;
    }
    case jsonkit::Type::String:
        string(v.get_string());
        return true;
    case jsonkit::Type::Array:
        if (!begin_array())
            return false;
        for (const auto& e : v.get_array()) {
            begin_array_element();
            if (!value(e))
                return false;
        }
        return end_array();
    case jsonkit::Type::Object:
        if (!begin_object())
            return false;
        for (const auto& [k, e] : v.get_object()) {
            write_key(k);
            if (!value(e))
                return false;
        }
        return end_object();
    }
    return true;
}

} // namespace scribola_engine::json

#include "describe.hpp"

namespace scribola_engine::json {

namespace detail {

bool write_fields_text(PrettyWriter& w, const FieldWriter* fields, std::size_t count,
                       const void* record) {
    for (std::size_t i = 0; i < count; ++i)
        if (!fields[i].text(w, record))
            return false;
    return true;
}

void fields_to_value(jsonkit::Object& o, const FieldWriter* fields, std::size_t count,
                     const void* record) {
    for (std::size_t i = 0; i < count; ++i)
        fields[i].value(o, record);
}

} // namespace detail

core_base::Result<std::string, std::string> pretty_text(const TypeWriter& writer, const void* v) {
    PrettyWriter w;
    if (!writer.text(w, v))
        return core_base::err(w.error().value_or("cannot write the value"));
    return w.take();
}

} // namespace scribola_engine::json
