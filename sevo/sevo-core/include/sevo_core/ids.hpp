#pragma once
// The id types of the server's records.
#include <cstdint>

namespace sevo_core::ids {

// A person's numeric id on the server.
using UserId = std::int64_t;

} // namespace sevo_core::ids
