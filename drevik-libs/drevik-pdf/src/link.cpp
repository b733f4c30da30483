/*
 * Tells whether a URL names a web host or a mail recipient: the scheme before the first colon, in
 * any case, picks the check for the rest. Schemes other than http, https and mailto are refused.
 */
#include "drevik_pdf/link.hpp"

#include <core_base/text.hpp>

#include <string>

namespace drevik_pdf::link {
namespace {

namespace text = core_base::text;

bool web_host_ok(std::string_view rest) {
    if (rest.substr(0, 2) != "//") return false;
    rest.remove_prefix(2);
    auto authority = rest.substr(0, rest.find_first_of("/?\\#"));
    // The last '@' ends the user part: "//a@b@c:80" has the host "c".
    if (auto at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        // Something must stand between the brackets: "[]" has `close` at 1.
        return close != std::string_view::npos && close > 1;
    }
    return !authority.substr(0, authority.find(':')).empty();
}

bool mail_address_ok(std::string_view rest) {
    auto q = rest.find('?');
    if (!text::trim_white_space(rest.substr(0, q)).empty())
        return true;
    if (q == std::string_view::npos) return false;
    // Without an address before '?', a "to" field that is not blank will do: "mailto:?cc=a&to=b"
    // passes.
    auto query = rest.substr(q + 1);
    while (true) {
        auto amp = query.find('&');
        auto part = query.substr(0, amp);
        auto eq = part.find('=');
        auto name = part.substr(0, eq);
        auto value = eq == std::string_view::npos ? std::string_view() : part.substr(eq + 1);
        if (name.size() == 2 && text::ascii_iequal(name, "to") &&
            !text::trim_white_space(value).empty())
            return true;
        if (amp == std::string_view::npos) return false;
        query.remove_prefix(amp + 1);
    }
}

} // namespace

bool safe_url(std::string_view url) {
    url = text::trim_white_space(url);
    auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    auto scheme = text::ascii_lower(url.substr(0, colon));
    auto rest = url.substr(colon + 1);
    if (scheme == "http" || scheme == "https") return web_host_ok(rest);
    if (scheme == "mailto") return mail_address_ok(rest);
    return false;
}

} // namespace drevik_pdf::link
