// Message HTML is outside input: cleaning must survive any bytes, never let
// a script, style or comment through, and with remote pictures held back no
// picture source may point at the network.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core_mail/html.hpp"

namespace {

// Cleans the same message twice, first with remote pictures held back and then allowed, and aborts
// if the resulting HTML breaks a rule. Checks run on a lowercased copy so that tag and scheme
// names match in any case; only ASCII letters change, so other bytes stay as they are.
std::string fuzz_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

void check_cleaned(const std::string& html, bool allow_remote) {
    std::string seen = fuzz_lower(html);
    if (seen.find("<script") != std::string::npos || seen.find("<style") != std::string::npos ||
        seen.find("<!--") != std::string::npos)
        std::abort();
    if (allow_remote) return;
    for (std::size_t at = seen.find("<img"); at != std::string::npos; at = seen.find("<img", at + 1)) {
        std::size_t end = seen.find('>', at);
        // Without a closing '>' end is npos, and substr cuts the oversized count at the end of the
        // text, so an unfinished tag is still checked.
        std::string_view tag = std::string_view(seen).substr(at, end - at);
        std::size_t src = tag.find(" src=\"");
        if (src == std::string_view::npos) continue;
        std::string_view value = tag.substr(src + 6);
        // Leading blanks are dropped first, or a value such as " http:" would slip past the prefix
        // tests.
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t' || value.front() == '\n' ||
                                  value.front() == '\r' || value.front() == '\f'))
            value.remove_prefix(1);
        if (value.starts_with("http:") || value.starts_with("https:") || value.starts_with("//")) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    for (bool allow_remote : {false, true}) {
        auto cleaned = core_mail::html::clean(input, allow_remote);
        // Nothing may be reported as blocked when remote pictures are allowed.
        if (allow_remote && cleaned.blocked) std::abort();
        check_cleaned(cleaned.html, allow_remote);
    }
    return 0;
}
