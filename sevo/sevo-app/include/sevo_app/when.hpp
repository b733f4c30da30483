#pragma once
// Short texts for lengths of time.
#include <cstdint>
#include <string>

namespace sevo_app::when {

// The length of a call: "42 s", "5 min", "2 h", "2 h 2 min". Leftover
// seconds are dropped from a minute on; hours never roll over into days; a
// negative length counts as none.
std::string duration(std::int64_t seconds);

} // namespace sevo_app::when
