#pragma once
// Telling media buffers apart for the process-wide picture caches.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace scribola_render {

// Media buffers are told apart by their address, their size and a sample of
// their bytes, so a buffer freed and another made at the same address is
// not taken for it.
struct Source {
    const void* address = nullptr;
    std::size_t size = 0;
    std::uint64_t sample = 0;
    bool operator==(const Source&) const = default;
};

inline Source source_of(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) h = (h ^ bytes[k]) * 1099511628211ull;
    };
    mix(0, std::min<std::size_t>(bytes.size(), 4096));
    mix(bytes.size() > 4096 ? std::max<std::size_t>(4096, bytes.size() - 4096) : bytes.size(), bytes.size());
    return {bytes.data(), bytes.size(), h};
}

} // namespace scribola_render
