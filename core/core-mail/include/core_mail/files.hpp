#pragma once
// Files picked from disk to go with a message: where each is, the name it
// carries, its media type (by the name's extension) and its size when it was
// picked. The content is read only when the message is sent.
#include <cstdint>
#include <string>
#include <string_view>

#include "core_base/result.hpp"
#include "core_mail/error.hpp"

namespace core_mail::files {

struct Picked {
    std::string path; // as the user chose it (bytes of the file system)
    std::string name; // its last component, invalid UTF-8 replaced
    std::string kind; // media type
    std::uint64_t size = 0;
    bool operator==(const Picked&) const = default;
};

// A regular file (symbolic links followed) described, or the file error.
core_base::Result<Picked, Error> pick(const std::string& path);

// The media type of a file name, by its extension (ASCII case ignored);
// "application/octet-stream" for any extension not known.
std::string kind_of(std::string_view name);

} // namespace core_mail::files
