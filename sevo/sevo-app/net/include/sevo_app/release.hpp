#pragma once
// The update channel the server recommends, kept for the whole process.
#include <optional>
#include <string>
#include <string_view>

namespace sevo_app::release {

// Keeps "stable" or "preview" as the update channel; any other text is
// ignored.
void set_ring(std::string_view ring);
// The channel last kept, if any.
std::optional<std::string> ring();

} // namespace sevo_app::release
