#pragma once
// The strip above a conversation that finds a text in its loaded messages.
#include "sevo_app/ui/state/sevo.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sevo_app::ui::search {

// The full lower case of a text, its accents kept, as the bar compares
// texts: "AHOJ" finds "ahoj" but not "ahój". Bytes that are not UTF-8 stay.
void lower_case(std::string_view text, std::string& out);
// The same into the front of `buffer`, which only grows; gives the length.
std::size_t lower_case_into(std::string_view text, std::string& buffer);

// The bar while it is open, else nothing.
std::optional<gui::AnyElement> find_bar(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx);

// The counter beside the field: empty for a blank text, "Žádná shoda", or
// "{current} z {count}" with the cursor held to the last hit.
std::string find_counter(const Sevo& s, gui::App& app);

} // namespace sevo_app::ui::search
