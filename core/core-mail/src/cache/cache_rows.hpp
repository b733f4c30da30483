#pragma once
// Single statements of the session's passes on the cache's pool: every
// value bound as text, database failures as the local-copy error.
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core_mail/cache.hpp"

namespace core_mail::cache {

// Runs a statement without rows.
core_base::Result<void, Error> run(const Cache& cache, std::string_view statement,
                                   std::initializer_list<std::string_view> values);
// Hands the rows of a statement to `take` on a connection of the pool, once
// the entries written after an answer are in.
core_base::Result<void, Error> read_rows(const Cache& cache, std::string_view statement,
                                         std::initializer_list<std::string_view> values,
                                         const std::function<sql::Result<void>(sql::Statement&)>& take);
// The first column of every row, as text, once the entries written after
// an answer are in.
core_base::Result<std::vector<std::string>, Error> texts(const Cache& cache, std::string_view statement,
                                                         std::initializer_list<std::string_view> values);
// The same on a connection the caller holds (inside its transaction).
sql::Result<void> run_on(sql::Connection& c, std::string_view statement,
                         std::initializer_list<std::string_view> values);

} // namespace core_mail::cache
