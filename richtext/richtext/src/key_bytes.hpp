#pragma once
// Cache keys and fingerprints: the inputs written as bytes in a fixed order
// and hashed with SipHash-1-3 under the zero key, so equal inputs give equal
// keys in every process.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "scribola_layout/contour.hpp"

namespace richtext::layout::detail {

// The bytes of a key, hashed at once.
struct KeyBytes {
    std::string b;
    void u64(std::uint64_t v) { b.append(reinterpret_cast<const char *>(&v), sizeof v); }
    void f32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        b.append(reinterpret_cast<const char *>(&bits), sizeof bits);
    }
    void byte(std::uint8_t v) { b.push_back(static_cast<char>(v)); }
    void text(std::string_view s) {
        u64(s.size());
        b.append(s);
    }
    std::uint64_t hash() const {
        return scribola_layout::contour::siphash13(reinterpret_cast<const std::uint8_t *>(b.data()),
                                                   b.size());
    }
};

} // namespace richtext::layout::detail
