// Value readers shared by the side-format code.
#include "scribola_formats/values.hpp"

#include <algorithm>
#include <limits>

#include "core_base/text.hpp"
#include "shared/decimal.hpp"

namespace scribola_formats::sheet {

namespace {

// Accepts surrounding white space and one leading plus, then digits only. Empty text, a minus sign
// or a value too large for T gives nothing rather than a wrapped number.
template <class T> std::optional<T> parse_unsigned(std::string_view text) {
    text = core_base::text::trim_white_space(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    T v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        const T d = static_cast<T>(c - '0');
        // Tests before multiplying, so v * 10 + d cannot overflow. For 32 bits, with v at
        // 429496729, a next digit 5 passes and gives 4294967295, while 6 lowers the limit to
        // 429496728 and is refused.
        if (v > (std::numeric_limits<T>::max() - d) / 10)
            return std::nullopt;
        v = static_cast<T>(v * 10 + d);
    }
    return v;
}

} // namespace

// Returns a view into the text, empty when it does not start with a digit. The field readers below
// compare its length with the whole field to test for digits only.
std::string_view leading_digits(std::string_view text) {
    std::size_t n = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9')
        ++n;
    return text.substr(0, n);
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
    return parse_unsigned<std::uint32_t>(text);
}

std::optional<std::uint64_t> parse_u64(std::string_view text) {
    return parse_unsigned<std::uint64_t>(text);
}

// Nothing is trimmed, so " 1" is false, as is every other value; "TRUE" is true.
bool parse_flag(std::string_view text) {
    return text == "1" || core_base::text::ascii_iequal(text, "true");
}

} // namespace scribola_formats::sheet

namespace scribola_formats::rtf {

using sheet::leading_digits;

std::optional<std::uint32_t> date_field(std::string_view text, std::size_t start, std::size_t end) {
    // The range is in bytes, end excluded, and must be non-empty and inside the text. Both ends
    // must fall on character boundaries. In "20240315", 4 to 6 gives 3.
    if (end < start || end > text.size() || start == end ||
        !core_base::text::utf8_boundary(text, start) || !core_base::text::utf8_boundary(text, end))
        return std::nullopt;
    const std::string_view digits = text.substr(start, end - start);
    // Stricter than parse_u32, which would accept "+5" or " 5" as a field.
    if (leading_digits(digits).size() != digits.size())
        return std::nullopt;
    return sheet::parse_u32(digits);
}

std::optional<std::uint32_t> number_field(std::string_view text, std::size_t at, std::size_t len) {
    // Written as a subtraction after the first test because at + len could wrap round for huge
    // values.
    if (text.size() < at || text.size() - at < len)
        return std::nullopt;
    std::string_view f = text.substr(at, len);
    // One plus is allowed, so "+07" is 7. The digit test that follows keeps parse_u32 from
    // accepting a second one.
    if (!f.empty() && f.front() == '+')
        f.remove_prefix(1);
    if (f.empty() || leading_digits(f).size() != f.size())
        return std::nullopt;
    return sheet::parse_u32(f);
}

} // namespace scribola_formats::rtf

namespace scribola_formats::model {

std::optional<double> color_component(std::string_view p) {
    p = core_base::text::trim_white_space(p);
    double scale = 1;
    if (!p.empty() && p.back() == '%') {
        // Trimmed again for blanks before the sign, so "50 %" reads as 0.5.
        p = core_base::text::trim_white_space(p.substr(0, p.size() - 1));
        scale = 100;
    }
    auto n = decimal_number(p);
    if (!n)
        return std::nullopt;
    // Out-of-range values are clamped, not refused: "150%" and a plain "255" both give 1, and
    // "-20%" gives 0.
    return std::clamp(*n / scale, 0.0, 1.0);
}

// Blanks, hyphens, underscores and case are ignored, so "Source_Code" matches. The first four
// names must match whole, while "preformatted" may stand anywhere, as in "HTML Preformatted".
bool is_code_style(std::string_view name) {
    std::string n;
    for (char c : name)
        if (c != ' ' && c != '-' && c != '_')
            n.push_back(core_base::text::ascii_lower(c));
    return n == "code" || n == "sourcecode" || n == "plaintext" || n == "codeblock" ||
           n.find("preformatted") != std::string::npos;
}

bool block_has_kind(const FBlock &block, ParaKind kind, std::uint8_t level, std::size_t depth) {
    // The level matters for headings only; for other kinds it is ignored.
    if (const auto *p = block.para())
        return p->kind == kind && (kind != ParaKind::Heading || p->level == level);
    // Bounds the recursion through nested tables: from depth 0, tables at depths 0 to 7 are
    // searched, and one at depth 8 counts as holding no match.
    if (depth + 1 > 8)
        return false;
    for (const auto &row : block.table()->rows)
        for (const auto &cell : row)
            for (const auto &b : cell.blocks)
                if (block_has_kind(b, kind, level, depth + 1))
                    return true;
    return false;
}

} // namespace scribola_formats::model
