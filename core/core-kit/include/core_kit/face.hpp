#pragma once
// The face of a person without a photo: a colour picked from the name and the
// initials drawn on it. The same name gives the same face on every run and
// every machine; no face colour is in any theme table, so faces keep their
// colour in every theme.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace core_kit {

// The face colours (design colours 0x00RRGGBB).
inline constexpr std::array<std::uint32_t, 6> FACES = {
    0x6F6A52, 0x8A6A4F, 0x4F6A6A, 0x7A5A6A, 0x5C6B7A, 0x87794A,
};

// One of FACES: the 32-bit FNV-1a hash of the name, trimmed of Unicode white
// space and lower-cased with the full mapping, modulo 6.
std::uint32_t face_colour(std::string_view name);

// The upper-cased first letter or digit of each of the first two words
// (words split at Unicode white space; a word without one adds nothing but
// still counts); "?" when that leaves nothing.
std::string initials(std::string_view name);

// The text lower-cased with the full Unicode mapping, in context (a capital
// sigma ending a word becomes the final sigma). Bytes that are not UTF-8
// become U+FFFD first.
std::string lower_case(std::string_view text);

// The text upper-cased with the full Unicode mapping (ß gives SS), one
// character at a time. Bytes that are not UTF-8 become U+FFFD.
std::string upper_case(std::string_view text);

} // namespace core_kit
