#include "core_clients/utf8.hpp"

#include "core_base/text.hpp"

namespace core_clients {

std::string_view trim_space(std::string_view text) {
    return core_base::text::trim_white_space(text);
}

bool has_space(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto d = core_base::text::utf8_decode(text, i);
        if (d.valid && core_base::text::is_white_space(d.c))
            return true;
        i += d.length;
    }
    return false;
}

} // namespace core_clients
