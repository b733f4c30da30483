#pragma once
// What a new cache file takes over from a damaged one.
#include <filesystem>
#include <vector>

#include "core_mail/cache.hpp"

namespace core_mail::cache {

// Copies, row by row, what only the cache holds (and the accounts, without
// their sync states, which belong to the rows that are not copied) from the
// damaged file into the new file of the pool; the parts that could not be
// read whole, in the order of `Own`.
std::vector<Own> take_over(const std::filesystem::path& damaged, sql::Pool& into);

} // namespace core_mail::cache
