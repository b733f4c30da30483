#pragma once
// How a line spacing is read, for the units that describe records holding
// one: a choice tagged next to its content, read by code of its own rather
// than as a record. Defined in para_values.cpp.
#include "jsonkit/record.hpp"
#include "scribola_doc/props.hpp"

template <> struct jsonkit::Codec<scribola_doc::props::LineSpacing> {
    static bool read(Reader& r, scribola_doc::props::LineSpacing& out);
    static bool read(Tree& t, const Value& v, scribola_doc::props::LineSpacing& out);
};
