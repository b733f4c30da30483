#pragma once
// A shortest edit script between two lists of texts (compared byte for byte),
// for document comparison: a common prefix and suffix are trimmed, the middle
// aligned by longest common subsequence within a size cap and a work budget
// shared by all the comparisons of one command; past those the middle is
// reported as deleted and inserted.
#include <cstdint>
#include <string>
#include <vector>

namespace scribola_engine::cmd::tools {

enum class Op : std::uint8_t { Equal, Delete, Insert };

// At most this many items of each side's middle are aligned.
inline constexpr std::size_t MIDDLE_CAP = 4000;
// The budget a comparison command starts each run with, in table cells.
inline constexpr std::uint64_t COMPARE_BUDGET = 50'000'000;

// Every item of `a` consumed once (kept or deleted), every item of `b` once
// (kept or inserted), in order; deletions before insertions in a changed
// stretch. `budget` loses the size of the table built.
std::vector<Op> diff_ops(const std::vector<std::string>& a, const std::vector<std::string>& b,
                         std::uint64_t& budget);

} // namespace scribola_engine::cmd::tools
