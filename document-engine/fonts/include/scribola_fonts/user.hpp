#pragma once
// Font files a user hands the engine (added by a command, or carried by a
// document): the container check, web-font unpacking, and the errors a user
// sees when a font cannot be added or removed.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core_base/result.hpp"

namespace scribola_fonts::fontdb::user {

inline constexpr std::uint64_t max_file_bytes = 52428800;      // 50 MiB
inline constexpr std::uint64_t max_unpacked_bytes = 134217728; // 128 MiB
inline constexpr std::size_t max_user_fonts = 1000;
inline constexpr std::size_t max_faces_per_file = 256;

enum class Kind : std::uint8_t { TrueType, OpenType, Collection, Woff, Woff2, NotAFont };

// The container by the first four bytes.
Kind sniff(std::string_view bytes);

struct UserFontError {
    enum class Kind : std::uint8_t {
        Empty,
        TooLarge,
        NotAFont,
        WebFont,
        Unreadable,
        AlreadyAvailable,
        TooMany,
        NotAdded,
    };
    Kind kind = Kind::Empty;
    std::uint64_t size = 0;         // TooLarge: the byte count
    std::string detail;             // WebFont, Unreadable: the reason; NotAdded: the name
    std::vector<std::string> names; // AlreadyAvailable: the families

    std::string text() const;
};

// The plain TrueType or OpenType bytes of a font file (web fonts unpacked).
core_base::Result<std::string, UserFontError> decode_font_file(std::string_view bytes);

// The file name a font gets from the name its source was known by: the last
// path component's stem cleaned (at most 64 characters) and an extension
// chosen by the decoded bytes.
std::string file_name_for(std::string_view source, std::string_view decoded);

} // namespace scribola_fonts::fontdb::user
