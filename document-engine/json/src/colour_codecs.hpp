#pragma once
// How colours are read and written, for the units that describe records
// holding them. Defined in colours.cpp.
#include "describe.hpp"
#include "scribola_doc/props.hpp"

template <> struct jsonkit::Codec<scribola_doc::props::Rgb> {
    static bool read(Reader& r, scribola_doc::props::Rgb& out);
    static bool read(Tree& t, const Value& v, scribola_doc::props::Rgb& out);
};
template <> struct jsonkit::Codec<scribola_doc::props::TextColor> {
    static bool read(Reader& r, scribola_doc::props::TextColor& out);
    static bool read(Tree& t, const Value& v, scribola_doc::props::TextColor& out);
};

namespace scribola_engine::json {
// A text colour from the name of its variant and the value under it (none
// for a bare name).
bool text_color_from_variant(jsonkit::Tree& t, std::string_view name, const jsonkit::Value* payload,
                             scribola_doc::props::TextColor& out);
template <> struct Out<scribola_doc::props::Rgb> {
    static bool text(PrettyWriter& w, const scribola_doc::props::Rgb& c, bool);
    static jsonkit::Value value(const scribola_doc::props::Rgb& c);
};
template <> struct Out<scribola_doc::props::TextColor> {
    static bool text(PrettyWriter& w, const scribola_doc::props::TextColor& c, bool);
    static jsonkit::Value value(const scribola_doc::props::TextColor& c);
};
} // namespace scribola_engine::json
