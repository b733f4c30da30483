#pragma once
// Values of the compound-file format that the reader and the writer share.
#include <cstdint>

namespace core_cfb {

inline constexpr std::uint32_t MAX_REG = 0xFFFFFFFA;
inline constexpr std::uint32_t DIFSECT = 0xFFFFFFFC;
inline constexpr std::uint32_t FATSECT = 0xFFFFFFFD;
inline constexpr std::uint32_t ENDOFCHAIN = 0xFFFFFFFE;
inline constexpr std::uint32_t FREESECT = 0xFFFFFFFF;
inline constexpr std::uint32_t NOSTREAM = 0xFFFFFFFF;
inline constexpr std::uint32_t MINI_CUTOFF = 4096;

} // namespace core_cfb
