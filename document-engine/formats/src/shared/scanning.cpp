// Small scans shared by the side-format readers and writers: Markdown
// escaping and value ends, package references, section columns and LaTeX
// font sizes.
#include <charconv>
#include <cmath>

#include "core_base/text.hpp"
#include "scribola_formats/latex.hpp"
#include "scribola_formats/markdown.hpp"
#include "scribola_formats/odt.hpp"

namespace scribola_formats::markdown {

namespace {

// The character at i and its length in bytes (valid UTF-8 assumed).
std::pair<char32_t, std::size_t> char_at(std::string_view s, std::size_t i) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80)
        return {b, 1};
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
    // The mask leaves the lead byte's payload: 5 bits for two bytes, 4 for three, 3 for four. For
    // C3 A9 that gives 3, then 3 * 64 + 0x29 = 0xE9.
    char32_t c = b & (0x3F >> extra);
    std::size_t n = 1;
    // A sequence cut off by the end of the text stops there, so the length returned never leads
    // past the end.
    for (int k = 1; k <= extra && i + n < s.size(); ++k, ++n)
        c = (c << 6) | (static_cast<unsigned char>(s[i + n]) & 0x3F);
    return {c, n};
}

// Gives the byte offset of the first character `stop` accepts, or nothing when none does. Stepping
// by whole characters lets `stop` see full code points, so white space beyond ASCII is recognised
// too.
template <class Stop> std::optional<std::size_t> first_where(std::string_view s, Stop stop) {
    for (std::size_t i = 0; i < s.size();) {
        auto [c, n] = char_at(s, i);
        if (stop(c))
            return i;
        i += n;
    }
    return std::nullopt;
}

} // namespace

// Working byte by byte is enough: each character escaped or dropped is ASCII, and the bytes of
// longer UTF-8 sequences are all 0x80 or above. "a*b" becomes "a\*b".
std::string escape_inline(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        switch (c) {
        case '&': case '*': case '<': case '>': case '[': case ']': case '_': case '`': case '|':
        case '~': case '\\':
            out.push_back('\\');
            out.push_back(c);
            break;
        // Form feed and the 0x0E control are left out of the result altogether.
        case '\f': case '\x0E':
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

std::string_view trim_trailing_blanks(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// For "red>x" the end is 3. Nothing means the value runs to the end of the text, which the caller
// must tell apart from an end at 0.
std::optional<std::size_t> attr_value_end(std::string_view text) {
    return first_where(text, [](char32_t c) { return c == '>' || core_base::text::is_white_space(c); });
}

// Unlike in attr_value_end, ">" does not end the value here.
std::optional<std::size_t> destination_end(std::string_view text) {
    return first_where(text, [](char32_t c) { return core_base::text::is_white_space(c); });
}

} // namespace scribola_formats::markdown

namespace scribola_formats::odt {

// Repeated prefixes all go: "././a" gives "a".
std::string_view strip_dot_slash(std::string_view ref) {
    while (ref.substr(0, 2) == "./")
        ref.remove_prefix(2);
    return ref;
}

namespace {

// Whether a reference names its own scheme ("file:", "https:") or is a
// path from the root.
bool absolute_ref(std::string_view ref) {
    const std::size_t colon = ref.find(':');
    // A colon counts as ending a scheme only when no slash comes before it: "a/b:c" is relative.
    // Without any slash find gives npos, which is greater than every colon position, so "mailto:x"
    // is absolute.
    return ref.starts_with('/') || (colon != std::string_view::npos && colon > 0 && ref.find('/') > colon);
}

} // namespace

std::optional<std::string> outside_package(std::string_view ref) {
    // Stripped first so that "./../a" is still seen to leave the package.
    ref = strip_dot_slash(ref);
    if (ref.starts_with("../")) {
        // Only one level is removed, the step out of the package itself: "../../a" gives "../a",
        // and a bare "../" gives nothing.
        ref.remove_prefix(3);
        return ref.empty() ? std::nullopt : std::optional<std::string>(ref);
    }
    if (absolute_ref(ref))
        return std::string(ref);
    return std::nullopt;
}

// The reverse of outside_package for a non-empty relative link: "a.png" is written as "../a.png",
// which that function turns back into "a.png".
std::string package_ref(std::string_view link) {
    return absolute_ref(link) ? std::string(link) : "../" + std::string(link);
}

// Passes the candidate on only when it differs from the columns in force; nothing means no change.
std::optional<scribola_doc::section::Columns>
changed_columns(std::optional<scribola_doc::section::Columns> candidate,
                const scribola_doc::section::Columns &current) {
    if (!candidate)
        return std::nullopt;
    if (candidate->count == current.count) {
        // With one column or none on both sides, differences in spacing, separator or widths do
        // not count as a change.
        if (current.count <= 1)
            return std::nullopt;
        bool same = candidate->space == current.space &&
                    candidate->separator == current.separator &&
                    candidate->widths.size() == current.widths.size();
        // `same` already implies equally long width lists, which keeps the index valid in both.
        for (std::size_t i = 0; same && i < current.widths.size(); ++i)
            same = candidate->widths[i] == current.widths[i];
        if (same)
            return std::nullopt;
    }
    return candidate;
}

} // namespace scribola_formats::odt

namespace scribola_formats::latex {

std::optional<float> size_or_number(std::optional<float> length, std::string_view argument) {
    if (length)
        return length;
    std::string_view t = core_base::text::trim_white_space(argument);
    // from_chars takes no leading plus, so one is removed here; a second is refused below.
    if (!t.empty() && t[0] == '+')
        t.remove_prefix(1);
    if (t.empty() || t[0] == '+')
        return std::nullopt;
    float v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole argument must be used up, so "12pt" is refused. from_chars also reads "inf" and
    // "nan", hence the test for a finite value.
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace scribola_formats::latex
