#pragma once
// The size text of the mail views' attachment chips, in the compose window
// and the reading pane alike.
#include <cstdint>
#include <string>

namespace durad_ui::chips {

// "{} B" below 1024 bytes, whole kilobytes rounded down below 1 MiB
// ("1023 kB" for 1,048,575 bytes), else megabytes to the nearest tenth with
// a decimal comma ("2,5 MB").
std::string size(std::uint64_t bytes);

} // namespace durad_ui::chips
