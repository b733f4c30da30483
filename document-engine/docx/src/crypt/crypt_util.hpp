#pragma once
// What the encryption files share beyond the public primitives.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "scribola_docx/crypt.hpp"

namespace scribola_docx::crypt {

inline constexpr std::size_t SEGMENT = 4096;

// The published block keys of Agile encryption.
inline constexpr std::string_view BK_INPUT{"\xfe\xa7\xd2\x76\x3b\x4b\x9e\x79", 8};
inline constexpr std::string_view BK_VALUE{"\xd7\xaa\x0f\x6d\x30\x61\x34\x4e", 8};
inline constexpr std::string_view BK_KEY{"\x14\x6e\x0b\xe7\xab\xac\xd0\xd6", 8};
inline constexpr std::string_view BK_HMAC_KEY{"\x5f\xb2\xad\x01\x0c\xb9\xe1\xf6", 8};
inline constexpr std::string_view BK_HMAC_VALUE{"\xa0\x67\x7f\x02\xb2\x2c\x84\x33", 8};

inline constexpr std::string_view ENCRYPTION_NS = "http://schemas.microsoft.com/office/2006/encryption";
inline constexpr std::string_view PASSWORD_NS = "http://schemas.microsoft.com/office/2006/keyEncryptor/password";

inline DocxError enc(std::string t) { return DocxError::encryption(std::move(t)); }

inline const unsigned char* ubytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// AES-CBC over 4096-byte segments, each with the IV hash(salt ‖ index)
// fitted to 16 bytes; `out` has the data's length.
bool aes_cbc_segments(std::string_view key, std::string_view data, HashAlgorithm a, std::string_view salt,
                      unsigned char* out, bool enc, std::uint32_t first_index);
// Unsigned decimal with an optional "+"; none for anything else or overflow.
std::optional<std::uint64_t> decimal(std::string_view v);
// Equal length and content, in time that doesn't depend on where they differ.
bool equal_ct(std::string_view a, std::string_view b);

} // namespace scribola_docx::crypt
