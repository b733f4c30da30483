#pragma once
// What JSON writers share to escape strings: eight bytes tested at once for
// any that needs an escape, and the digits of \u escapes.
#include <cstdint>

namespace jsonkit::escape {

inline constexpr char kHex[] = "0123456789abcdef";

// Whether any of eight bytes needs an escape: below U+0020, '"' or '\\'.
inline bool needs_escape(std::uint64_t x) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const std::uint64_t control = (x - ones * 0x20) & ~x;
    const std::uint64_t q = x ^ (ones * '"');
    const std::uint64_t b = x ^ (ones * '\\');
    return ((control | ((q - ones) & ~q) | ((b - ones) & ~b)) & highs) != 0;
}

} // namespace jsonkit::escape
