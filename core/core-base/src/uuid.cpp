#include "core_base/uuid.hpp"

#include "core_base/panic.hpp"

#include <openssl/rand.h>
#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>


namespace core_base::uuid {

namespace {

long kernel_random(void* to, std::size_t length, unsigned flags) { return ::getrandom(to, length, flags); }

std::atomic<RandomSource> source{kernel_random};

// The random bytes of a UUID. The kernel's call is asked again only when a
// signal interrupted it; one that fails otherwise (an old kernel without it,
// a sandbox's filter that refuses it) would fail again at once, so the rest
// comes from the crypto library's generator, which seeds itself from the
// system's other sources. With no source at all no id could be unique.
void fill_random(std::uint8_t* to, std::size_t length) {
    std::size_t got = 0;
    while (got < length) {
        errno = 0;
        const long n = source.load()(to + got, length - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (RAND_bytes(to + got, static_cast<int>(length - got)) != 1)
            core_base::panic("no source of random bytes for a UUID");
        return;
    }
}

} // namespace

void set_random_source(RandomSource s) { source.store(s ? s : kernel_random); }

std::array<std::uint8_t, 16> v7_bytes(std::uint64_t unix_ms) {
    std::array<std::uint8_t, 16> b{};
    fill_random(b.data() + 6, 10);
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
