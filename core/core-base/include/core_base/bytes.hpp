#pragma once
// Fixed-width integers read from byte data in either byte order, for the
// readers of binary formats: archives, fonts, pictures, metafiles and frames.
//
// Two kinds of read: the plain ones (be16, le32, ...) take the bytes as
// there, so the caller has checked the length first; the `_or0` ones answer 0
// when the value would reach past the end of the data, for readers of
// untrusted files that take a short read as an absent field.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace core_base::bytes {

// The data of a byte text as unsigned bytes.
inline const unsigned char* ubytes(std::string_view d) {
    return reinterpret_cast<const unsigned char*>(d.data());
}

// ---- unchecked, at a pointer ---------------------------------------------------

constexpr std::uint16_t be16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}
constexpr std::uint32_t be32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}
constexpr std::uint64_t be64(const unsigned char* p) {
    return std::uint64_t(be32(p)) << 32 | be32(p + 4);
}
constexpr std::uint16_t le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
constexpr std::uint32_t le24(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
}
constexpr std::uint32_t le32(const unsigned char* p) {
    return le24(p) | std::uint32_t(p[3]) << 24;
}
constexpr std::uint64_t le64(const unsigned char* p) {
    return le32(p) | std::uint64_t(le32(p + 4)) << 32;
}

// ---- unchecked, at a byte offset ------------------------------------------------

inline std::uint16_t be16(std::string_view d, std::size_t at) {
    return be16(ubytes(d) + at);
}
inline std::uint32_t be32(std::string_view d, std::size_t at) {
    return be32(ubytes(d) + at);
}
inline std::uint64_t be64(std::string_view d, std::size_t at) {
    return be64(ubytes(d) + at);
}
inline std::uint16_t le16(std::string_view d, std::size_t at) {
    return le16(ubytes(d) + at);
}
inline std::uint32_t le24(std::string_view d, std::size_t at) {
    return le24(ubytes(d) + at);
}
inline std::uint32_t le32(std::string_view d, std::size_t at) {
    return le32(ubytes(d) + at);
}
inline std::uint64_t le64(std::string_view d, std::size_t at) {
    return le64(ubytes(d) + at);
}

// For formats that name their byte order in the data (TIFF, UTF-16 with a
// byte-order mark).
constexpr std::uint16_t u16(const unsigned char* p, bool little) {
    return little ? le16(p) : be16(p);
}
constexpr std::uint32_t u32(const unsigned char* p, bool little) {
    return little ? le32(p) : be32(p);
}
inline std::uint16_t u16(std::string_view d, std::size_t at, bool little) {
    return u16(ubytes(d) + at, little);
}
inline std::uint32_t u32(std::string_view d, std::size_t at, bool little) {
    return u32(ubytes(d) + at, little);
}

// ---- checked: 0 past the end ---------------------------------------------------------

// Whether n bytes start at `at` inside the data (`at` may be any offset).
constexpr bool fits(std::string_view d, std::uint64_t at, std::size_t n) {
    return at <= d.size() && d.size() - at >= n;
}
inline std::uint16_t be16_or0(std::string_view d, std::uint64_t at) {
    return fits(d, at, 2) ? be16(d, std::size_t(at)) : 0;
}
inline std::uint32_t be32_or0(std::string_view d, std::uint64_t at) {
    return fits(d, at, 4) ? be32(d, std::size_t(at)) : 0;
}
inline std::uint16_t le16_or0(std::string_view d, std::uint64_t at) {
    return fits(d, at, 2) ? le16(d, std::size_t(at)) : 0;
}
inline std::uint32_t le32_or0(std::string_view d, std::uint64_t at) {
    return fits(d, at, 4) ? le32(d, std::size_t(at)) : 0;
}

// ---- tags ---------------------------------------------------------------------------------

// A four-letter tag ("OTTO", "kern") as the big-endian number that fonts store.
constexpr std::uint32_t tag(const char (&t)[5]) {
    return std::uint32_t(std::uint8_t(t[0])) << 24 | std::uint32_t(std::uint8_t(t[1])) << 16 |
           std::uint32_t(std::uint8_t(t[2])) << 8 | std::uint32_t(std::uint8_t(t[3]));
}
// The same for a tag read at run time; the caller passes four bytes.
inline std::uint32_t tag(std::string_view t) {
    return be32(t, 0);
}

} // namespace core_base::bytes
