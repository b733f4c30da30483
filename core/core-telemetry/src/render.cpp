/*
 * Turns field values into plain display text. The value's kind selects the form in text, which
 * passes 128-bit integers and byte strings to helpers that build their digits by hand and leaves
 * doubles to the JSON writer.
 */
#include "render.hpp"

#include <cmath>

#include "jsonkit/write.hpp"

namespace core_telemetry::render {

std::string uint128(unsigned __int128 n) {
    // 2^128 - 1 has 39 decimal digits, so 48 bytes are enough. Digits are stored from the end
    // backwards: 120 stores 0, then 2, then 1.
    char buf[48];
    char* p = buf + sizeof buf;
    // The test comes after the body so that zero still yields one digit.
    do {
        *--p = static_cast<char>('0' + static_cast<int>(n % 10));
        n /= 10;
    } while (n != 0);
    return std::string(p, buf + sizeof buf);
}

std::string int128(__int128 n) {
    if (n >= 0)
        return uint128(static_cast<unsigned __int128>(n));
    // Negate in unsigned arithmetic so that the smallest value works too.
    return "-" + uint128(-static_cast<unsigned __int128>(n));
}

std::string bytes(std::string_view b) {
    static const char hex[] = "0123456789abcdef";
    std::string out = "[";
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (i)
            out.push_back(' ');
        // Without the unsigned cast, bytes from 0x80 up could become negative table indexes.
        auto c = static_cast<unsigned char>(b[i]);
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
    }
    out.push_back(']');
    return out;
}

std::string text(const log::Value& v) {
    using K = log::Value::Kind;
    switch (v.kind()) {
    case K::F64: {
        std::string out;
        jsonkit::write_f64(out, v.f64());
        // JSON has no numbers for NaN and the infinities, so a null from the writer is replaced by
        // a name here.
        if (out == "null")
            return std::isnan(v.f64()) ? "NaN" : (v.f64() > 0 ? "inf" : "-inf");
        return out;
    }
    case K::I64:
        return std::to_string(v.i64());
    case K::U64:
        return std::to_string(v.u64());
    case K::I128:
        return int128(v.i128());
    case K::U128:
        return uint128(v.u128());
    case K::Bool:
        return v.boolean() ? "true" : "false";
    case K::Bytes:
        return bytes(v.text());
    case K::Text:
    case K::Error:
    case K::Debug:
        return std::string(v.text());
    }
    return {};
}

} // namespace core_telemetry::render
