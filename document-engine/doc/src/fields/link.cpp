// Hyperlink targets: which ones a document may follow (web and mail links)
// and which are safe to write out.
#include "scribola_doc/link.hpp"

#include <string>

#include "core_base/text.hpp"

namespace scribola_doc::link {

namespace {
bool is_scheme(std::string_view s) {
    if (s.empty())
        return false;
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!alpha(s[0]))
        return false;
    for (char c : s)
        if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return false;
    return true;
}
} // namespace

bool is_safe_href(std::string_view href) {
    std::string clean;
    clean.reserve(href.size());
    for (char c : href) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x21 || u == 0x7F)
            continue;
        clean.push_back(c);
    }
    if (clean.empty())
        return false;
    // Browsers read a backslash as a slash, so "\\host" and "/\host" name
    // another host just like "//host".
    if (clean.size() >= 2 && (clean[0] == '/' || clean[0] == '\\') &&
        (clean[1] == '/' || clean[1] == '\\'))
        return false;
    auto colon = clean.find(':');
    if (colon == std::string::npos)
        return true;
    std::string_view scheme(clean.data(), colon);
    if (!is_scheme(scheme))
        return true;
    std::string lower = core_base::text::ascii_lower(scheme);
    return lower == "http" || lower == "https" || lower == "mailto";
}

bool is_web_or_mail_link(std::string_view href) {
    auto colon = href.find(':');
    if (colon == std::string_view::npos)
        return false;
    std::string lower = core_base::text::ascii_lower(href.substr(0, colon));
    return lower == "http" || lower == "https" || lower == "mailto";
}

} // namespace scribola_doc::link
