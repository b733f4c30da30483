#pragma once
// How a single character is read (a string of exactly one code point, else
// "invalid value: …, expected a character") and written (that string; a
// value that is no Unicode scalar value as U+FFFD, so that it reads back),
// for the units that describe records holding characters. Defined in
// controls.cpp.
#include "describe.hpp"

template <> struct jsonkit::Codec<char32_t> {
    static bool read(Reader& r, char32_t& out);
    static bool read(Tree& t, const Value& v, char32_t& out);
};

namespace scribola_engine::json {
template <> struct Out<char32_t> {
    static bool text(PrettyWriter& w, char32_t c, bool);
    static jsonkit::Value value(char32_t c);
};
} // namespace scribola_engine::json
