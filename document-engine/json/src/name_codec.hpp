#pragma once
// A name out of a fixed list, kept as the model's text: read as a unit
// enumeration is, the name or {"name": null}, with the same errors on every
// road.
#include <cstddef>
#include <string>
#include <string_view>

#include "jsonkit/record.hpp"

namespace scribola_engine::json {

template <const std::string_view* Names, std::size_t N> struct NameCodec {
    static bool read(jsonkit::Reader& r, std::string& out) {
        std::size_t i = 0;
        if (!jsonkit::detail::read_enum_index(r, Names, N, i))
            return false;
        out = std::string(Names[i]);
        return true;
    }
    static bool read(jsonkit::Tree& t, const jsonkit::Value& v, std::string& out) {
        std::size_t i = 0;
        if (!jsonkit::detail::read_enum_index(t, v, Names, N, i))
            return false;
        out = std::string(Names[i]);
        return true;
    }
};

} // namespace scribola_engine::json
