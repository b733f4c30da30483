#include "core_base/uuid.hpp"

#include <sys/random.h>

#include <chrono>
#include <cstddef>


namespace core_base::uuid {

std::array<std::uint8_t, 16> v7_bytes(std::uint64_t unix_ms) {
    std::array<std::uint8_t, 16> b{};
    std::size_t got = 0;
    while (got < 10) {
        ssize_t n = getrandom(b.data() + 6 + got, 10 - got, 0);
        if (n <= 0)
            continue; // interrupted; the kernel's pool never runs dry once seeded
        got += static_cast<std::size_t>(n);
    }
    for (int i = 0; i < 6; ++i)
        b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(unix_ms >> (40 - 8 * i));
    b[6] = static_cast<std::uint8_t>(0x70 | (b[6] & 0x0f)); // version 7
    b[8] = static_cast<std::uint8_t>(0x80 | (b[8] & 0x3f)); // RFC 9562 variant
    return b;
}

std::string v7() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    auto ms = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    for (std::uint8_t byte : v7_bytes(ms)) {
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 15]);
    }
    return out;
}

} // namespace core_base::uuid
