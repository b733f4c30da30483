#pragma once
// Decimal numbers as files, protocols, requests and settings write and read
// them, the same under every process locale. The users' desktop sets a locale
// with a decimal comma (GTK's start calls setlocale), after which printf's
// %f writes "1,5" and strtod stops at the "." of "1.5"; these never do. Views
// that show a number with the Czech comma ask for it here by the mark.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace core_base::number {

struct Format {
    enum class Form : std::uint8_t {
        // The fewest characters that read back as the same value: fixed, or
        // with an exponent where that is shorter ("0.1", "1500", "1e+20").
        Shortest,
        // `digits` digits after the mark, rounded to the nearest (an exact
        // half to even), as printf's "%.*f" writes it: 2 digits of 0.125
        // give "0.12".
        Fixed,
        // One digit, the mark, `digits` digits and the exponent with its sign
        // and at least two digits, as "%.*e" writes it: "1.50e+03".
        Scientific,
        // `digits` significant digits (1 when 0), fixed or with an exponent
        // and without trailing zeros, as "%.*g" writes it: "1.5", "1e+20".
        General,
    };
    Form form = Form::Shortest;
    // Digits after the mark (Fixed, Scientific) or significant digits
    // (General); taken as 0 to 100. Shortest does not use it.
    int digits = 6;
    // The zeros that end the fraction dropped, then a mark left at the end:
    // "36.50" reads "36.5", "36.00" reads "36". A number without a mark and
    // an exponent's digits stay as they are.
    bool trim_zeros = false;
    // The mark between the whole part and the fraction: '.' for everything
    // written into a file or sent; a view whose text has the Czech decimal
    // comma passes ','.
    char decimal_mark = '.';
};

// The value's text. Infinities and NaN read "inf", "-inf", "nan", "-nan".
std::string text(double value, Format format = {});
void append(std::string& out, double value, Format format = {});
// A float's Shortest form has the float's own shortest digits (0.1f reads
// "0.1", not "0.10000000149011612"); the other forms write its exact value
// as they would the same double.
std::string text(float value, Format format = {});
void append(std::string& out, float value, Format format = {});

// The number that starts a text, read as strtod reads it in the C locale:
// ASCII white space passed over, an optional sign ("+" or "-"), decimal
// digits with an optional "." and fraction, an optional exponent; or "inf",
// "infinity", "nan", "nan(...)" in any case. A value too large for the type
// reads as an infinity, one too small as zero, each with its sign. Hexadecimal
// numbers are not read ("0x10" reads 0 and stops at the "x"). `length` counts
// the bytes taken, white space included; 0 (and value 0) when no number
// starts the text.
template <class T>
struct Read {
    T value = 0;
    std::size_t length = 0;
};
template <class T = double>
Read<T> read_prefix(std::string_view text);
// The same when the number must be the whole text (white space before it
// allowed, none after it); nothing otherwise.
template <class T = double>
std::optional<T> read(std::string_view text);

extern template Read<double> read_prefix<double>(std::string_view);
extern template Read<float> read_prefix<float>(std::string_view);
extern template std::optional<double> read<double>(std::string_view);
extern template std::optional<float> read<float>(std::string_view);

} // namespace core_base::number
