#include "sevo_app/when.hpp"

#include "core_base/text.hpp"

#include <ctime>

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

Offset offset_of_seconds(std::int64_t seconds) {
    const std::int64_t sign = seconds < 0 ? -1 : 1, a = seconds * sign;
    return {int(sign * (a / 3600)), int(sign * (a % 3600 / 60)), int(sign * (a % 60))};
}

Offset local_offset(std::int64_t unix_seconds, Offset fallback) {
    const std::time_t t = std::time_t(unix_seconds);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return fallback;
    return offset_of_seconds(local.tm_gmtoff);
}

std::optional<std::string> local_zone_name(const std::filesystem::path& link) {
    std::error_code ec;
    auto target = std::filesystem::read_symlink(link, ec);
    if (ec)
        return std::nullopt;
    const std::string text = target.string();
    if (!core_base::text::utf8_valid(text))
        return std::nullopt;
    constexpr std::string_view marker = "zoneinfo/";
    auto at = text.find(marker);
    if (at == std::string::npos)
        return std::nullopt;
    return text.substr(at + marker.size());
}

} // namespace sevo_app::when
