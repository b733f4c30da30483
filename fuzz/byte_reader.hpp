#pragma once
// Reads a fuzz input as the values a target builds its document from: bytes,
// and numbers that are NaN, infinite, huge or a small fixed-point value.
#include <cmath>
#include <cstddef>
#include <cstdint>

struct ByteReader {
    const std::uint8_t *p;
    std::size_t n;
    float huge = 1e30f;  // what the byte 0xfd stands for
    float step = 4.0f;   // fixed-point values are 16-bit counts of 1/step
    std::uint8_t byte() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    float num() {
        const std::uint8_t k = byte();
        if (k == 0xff) return NAN;
        if (k == 0xfe) return INFINITY;
        if (k == 0xfd) return huge;
        return float(std::int16_t(byte() | byte() << 8)) / step;
    }
};
