#include "sevo_app/when.hpp"

namespace sevo_app::when {

std::string duration(std::int64_t seconds) {
    if (seconds < 0)
        seconds = 0;
    const std::int64_t hours = seconds / 3600, minutes = (seconds % 3600) / 60;
    if (seconds < 60)
        return std::to_string(seconds) + " s";
    if (seconds < 3600)
        return std::to_string(minutes) + " min";
    if (minutes == 0)
        return std::to_string(hours) + " h";
    return std::to_string(hours) + " h " + std::to_string(minutes) + " min";
}

} // namespace sevo_app::when
