#pragma once
// Reading and writing any described type of the document form.
//
// Every record, enumeration and choice of the form is described once in the
// .cpp file of its family (see src/describe.hpp); that unit builds its
// readers (jsonkit::Readers<T>) and writers (Writers<T>). The family headers
// declare those tables, and these templates reach them with one indirect
// call, instantiating nothing of the machinery (call them qualified: the
// platform reader has functions of the same names):
//
//   read<T>(reader)     JSON text, from where the reader stands
//   from_text<T>(text)  a whole JSON text
//   from_buffer<T>(n)   a buffered node (repeated keys kept, tag indices allowed)
//   from_value<T>(v)    a parsed value tree (command arguments)
//   write_text(w, v)    pretty text, at the place the value goes
//   to_value(v)         the value tree
#include <string>
#include <string_view>
#include <utility>

#include "core_base/result.hpp"
#include "jsonkit/readers.hpp"
#include "jsonkit/value.hpp"

namespace scribola_engine::json {

class PrettyWriter;

using Error = jsonkit::Error;
template <class T> using Read = core_base::Result<T, Error>;

struct TypeWriter {
    bool (*text)(PrettyWriter& w, const void* v);
    jsonkit::Value (*value)(const void* v);
};
// Defined in src/describe.hpp; instantiated once per type.
template <class T> struct Writers { static const TypeWriter table; };

// In the form null is the unit value: its errors describe a null as "unit
// value" (the platform reader says "null" for the server records) and a
// unit enumeration takes null alone under its name, on every road: every
// reading road sets it.
// "unit value" is kept over "null": one wording for all the form's readers,
// whose messages already name a null so.
inline constexpr jsonkit::ParseOptions FORM_OPTIONS{.null_as_unit = true};

template <class T> Read<T> read(jsonkit::Reader& r) {
    return jsonkit::read<T>(r, FORM_OPTIONS.null_as_unit);
}
template <class T> Read<T> from_text(std::string_view text) {
    return jsonkit::from_text<T>(text, FORM_OPTIONS);
}
template <class T> Read<T> from_buffer(const jsonkit::Value& node) {
    return jsonkit::from_content<T>(node, FORM_OPTIONS);
}
template <class T> Read<T> from_value(const jsonkit::Value& v) {
    return jsonkit::from_value<T>(v, FORM_OPTIONS);
}

template <class T> bool write_text(PrettyWriter& w, const T& v) {
    return Writers<T>::table.text(w, &v);
}
template <class T> jsonkit::Value to_value(const T& v) {
    return Writers<T>::table.value(&v);
}

// A whole value as pretty text, or the writer's error.
core_base::Result<std::string, std::string> pretty_text(const TypeWriter& writer, const void* v);
template <class T> core_base::Result<std::string, std::string> to_pretty_text(const T& v) {
    return pretty_text(Writers<T>::table, &v);
}

} // namespace scribola_engine::json

// The readers and writers of T are built in another unit.
#define ENGINE_JSON_EXTERN(...)                                                                    \
    JSON_EXTERN_READERS(__VA_ARGS__);                                                              \
    extern template struct ::scribola_engine::json::Writers<__VA_ARGS__>
