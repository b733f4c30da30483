/*
 * Tells whether a text equals, byte for byte, one of five fixed reactions; an empty text does not.
 */
#include "sevo_app/call/reaction.hpp"

namespace sevo_app::ui {

bool is_quick_reaction(std::string_view text) {
    for (std::string_view quick : {"\xF0\x9F\x91\x8D", "\xE2\x9D\xA4\xEF\xB8\x8F", "\xF0\x9F\x98\x82",
                                   "\xF0\x9F\x98\xAE", "\xF0\x9F\x91\x8F"})
        if (text == quick)
            return true;
    return false;
}

} // namespace sevo_app::ui
