/*
 * Turns floating-point numbers into text and back through std::to_chars and std::from_chars, so
 * the process locale has no effect. Writing formats into a stack buffer, then trims zeros and
 * swaps the decimal mark before appending. Reading parses a number at the start of a text and
 * reports how much it used; the whole-text form is built on that and refuses leftovers.
 */
#include "core_base/number.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

#include "core_base/text.hpp"

namespace core_base::number {

namespace {

// Room for the longest text a form writes: a fixed double of 309 whole digits
// and 100 more after the mark.
constexpr std::size_t kRoom = 512;

template <class T>
void append_as(std::string& out, T value, Format format) {
    char buf[kRoom];
    char* const last = buf + sizeof buf;
    // Bounds the output to what kRoom holds: a sign, 309 digits, the mark and 100 more digits make
    // 411 characters.
    const int digits = std::clamp(format.digits, 0, 100);
    std::to_chars_result r{};
    switch (format.form) {
    case Format::Form::Shortest:
        // Uses T itself, not double: 0.1f gives "0.1", while widened first it would give
        // "0.10000000149011612".
        r = std::to_chars(buf, last, value);
        break;
    case Format::Form::Fixed:
        r = std::to_chars(buf, last, double(value), std::chars_format::fixed, digits);
        break;
    case Format::Form::Scientific:
        r = std::to_chars(buf, last, double(value), std::chars_format::scientific, digits);
        break;
    case Format::Form::General:
        r = std::to_chars(buf, last, double(value), std::chars_format::general, digits);
        break;
    }
    std::string_view s(buf, r.ec == std::errc() ? std::size_t(r.ptr - buf) : 0);
    // Without an exponent find gives npos, and min turns that into the full length, leaving an
    // empty tail to append at the end.
    const std::size_t exponent = std::min(s.find('e'), s.size());
    std::string_view mantissa = s.substr(0, exponent);
    const std::size_t mark = mantissa.find('.');
    // Needs a mark, or "100" would lose its zeros. The mark also stops the loop: "2.000" becomes
    // "2", and "1.500e+20" becomes "1.5e+20".
    if (format.trim_zeros && mark != std::string_view::npos) {
        while (mantissa.back() == '0')
            mantissa.remove_suffix(1);
        if (mantissa.back() == '.')
            mantissa.remove_suffix(1);
    }
    const std::size_t at = out.size();
    out.append(mantissa);
    // False both when there was no mark and when trimming took it off. The index starts at `at`
    // because out may already hold text.
    if (mark < mantissa.size())
        out[at + mark] = format.decimal_mark;
    out.append(s.substr(exponent));
}

// from_chars leaves the value alone when it is out of range; strtod gives an
// infinity for one too large and zero for one too small. Which one it is
// follows from where the first significant digit stands.
template <class T>
T out_of_range(std::string_view number) {
    const bool negative = !number.empty() && number.front() == '-';
    if (negative)
        number.remove_prefix(1);
    std::size_t i = 0;
    // The power of ten just above the first significant digit: "1e400" gives 1 + 400, so infinity;
    // "0.001e-400" gives -2 - 400, so zero.
    long long magnitude = 0;
    bool significant = false;
    for (; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i)
        if ((significant = significant || number[i] != '0'))
            ++magnitude;
    if (i < number.size() && number[i] == '.')
        for (++i; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i)
            if (!significant && !(significant = number[i] != '0'))
                --magnitude;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        const bool down = i < number.size() && number[i] == '-';
        i += i < number.size() && (number[i] == '-' || number[i] == '+');
        long long exponent = 0;
        // Capped so that a very long exponent cannot overflow the sum.
        for (; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i)
            exponent = std::min(exponent * 10 + (number[i] - '0'), 1'000'000'000LL);
        magnitude += down ? -exponent : exponent;
    }
    const T v = magnitude > 0 ? std::numeric_limits<T>::infinity() : T(0);
    return negative ? -v : v;
}

} // namespace

void append(std::string& out, double value, Format format) {
    append_as(out, value, format);
}
void append(std::string& out, float value, Format format) {
    append_as(out, value, format);
}
std::string text(double value, Format format) {
    std::string out;
    append_as(out, value, format);
    return out;
}
std::string text(float value, Format format) {
    std::string out;
    append_as(out, value, format);
    return out;
}

// The length returned counts from the start of text, skipped space and "+" included: "  +1.5x"
// gives 1.5 and 6. A length of 0 means no number was found.
template <class T>
Read<T> read_prefix(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && core_base::text::is_ascii_space(text[i]))
        ++i;
    // from_chars takes a "-" but no "+", and no second sign after a "+".
    if (i < text.size() && text[i] == '+') {
        if (i + 1 < text.size() && (text[i + 1] == '-' || text[i + 1] == '+'))
            return {};
        ++i;
    }
    T value = 0;
    const char* const first = text.data() + i;
    const auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
    if (ec == std::errc::invalid_argument)
        return {};
    if (ec == std::errc::result_out_of_range)
        value = out_of_range<T>(std::string_view(first, std::size_t(end - first)));
    return {value, std::size_t(end - text.data())};
}

// Leading white space passes, as read_prefix skips it, but anything after the number gives
// nullopt.
template <class T>
std::optional<T> read(std::string_view text) {
    const Read<T> r = read_prefix<T>(text);
    if (r.length == 0 || r.length != text.size())
        return std::nullopt;
    return r.value;
}

// The template bodies are in this source file, so another type needs its own instantiation here.
template Read<double> read_prefix<double>(std::string_view);
template Read<float> read_prefix<float>(std::string_view);
template std::optional<double> read<double>(std::string_view);
template std::optional<float> read<float>(std::string_view);

} // namespace core_base::number
