#pragma once
// Helpers for the records that the updater keeps.
#include <string>

namespace core_base::store {

// The current UTC time as "2026-10-30T17:38:19.005Z" (24 characters,
// milliseconds truncated).
std::string now();

} // namespace core_base::store
