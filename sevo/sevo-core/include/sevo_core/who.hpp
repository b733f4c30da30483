#pragma once
// The person reference of the whole client: a person's id on the server and
// display name. Printed, it is the name alone.
#include <cstdint>
#include <string>

namespace sevo_core::who {

struct Who {
    std::int64_t id = 0;
    std::string name;

    friend bool operator==(const Who&, const Who&) = default;
};

inline const std::string& to_string(const Who& w) {
    return w.name;
}

} // namespace sevo_core::who
