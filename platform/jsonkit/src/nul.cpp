#include "jsonkit/nul.hpp"

namespace jsonkit {

bool drop_nul_escapes(std::string_view text, std::string& out) {
    constexpr std::string_view nul = "\\u0000";
    if (text.find(nul) == std::string_view::npos)
        return false;
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] != '\\') {
            out.push_back(text[i++]);
            continue;
        }
        if (text.compare(i, nul.size(), nul) == 0) {
            i += nul.size();
            continue;
        }
        // Any other escape goes over whole, so that "\\u0000" stays text.
        out.append(text.substr(i, 2));
        i += 2;
    }
    return true;
}

core_base::Result<Value, Error> parse_without_nul(std::string_view text) {
    std::string kept;
    return parse(drop_nul_escapes(text, kept) ? std::string_view(kept) : text);
}

} // namespace jsonkit
