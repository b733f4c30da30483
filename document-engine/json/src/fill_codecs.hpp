#pragma once
// How a fill is read (a bare colour, else the tagged solid or gradient form)
// and written (always tagged), for the units that describe records holding
// fills. Defined in fills.cpp.
#include "describe.hpp"
#include "scribola_doc/fill.hpp"

template <> struct jsonkit::Codec<scribola_doc::fill::Fill> {
    static bool read(Reader& r, scribola_doc::fill::Fill& out);
    static bool read(Tree& t, const Value& v, scribola_doc::fill::Fill& out);
};

namespace scribola_engine::json {
template <> struct Out<scribola_doc::fill::Fill> {
    static bool text(PrettyWriter& w, const scribola_doc::fill::Fill& f, bool);
    static jsonkit::Value value(const scribola_doc::fill::Fill& f);
};
} // namespace scribola_engine::json
