#pragma once
// Reading a described type: the light side of json/record.hpp.
//
// Every type that can be read (a record, an enumeration, a tagged union, a
// list or optional of one, a scalar) has one table of type-erased readers,
// jsonkit::Readers<T>::table, built once in the .cpp file that describes the
// type (see JSON_READERS in json/record.hpp). Code that only reads such a
// type includes this header: jsonkit::read<T> and its siblings call through
// the table and instantiate nothing of the reader machinery.
//
// A header that lists the types of a library declares their tables with
// JSON_EXTERN_READERS, so that no other unit builds them again.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_base/result.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/value.hpp"

namespace jsonkit {

class Reader;

// Reading from a tree. Buffered content and a parsed value differ only in a
// few texts (an over-long array form, the forms an enumeration may take, a
// number as a tag).
struct Tree {
    enum class Mode : std::uint8_t { Content, Parsed };
    Mode mode = Mode::Content;
    Error error; // never has a position
    bool null_as_unit = false; // as ParseOptions::null_as_unit
    // The values read belong to the read alone (a tagged object's payload,
    // buffered for it and dropped after): the members of a tagged object
    // and texts are moved out of them rather than copied.
    bool owned = false;

    bool fail(std::string message) {
        error.message = std::move(message);
        error.line = error.column = 0;
        return false;
    }
    bool content() const { return mode == Mode::Content; }
    // The value as errors describe what they found.
    std::string describe(const Value& v) const;
};

// How one type is read: from text, and from a tree. `table` is what the
// two functions walk (a record's fields, an enumeration's names, a union's
// cases), or nothing for types read by code of their own.
struct TypeReader {
    bool (*text)(const TypeReader& self, Reader& r, void* out);
    bool (*tree)(const TypeReader& self, Tree& t, const Value& v, void* out);
    const void* table;
};

// Defined in json/record.hpp; instantiated once per type by JSON_READERS.
template <class T> struct Readers { static const TypeReader table; };

namespace detail {
bool read_with(const TypeReader& d, Reader& r, void* out, Error& error);
bool read_worded(const TypeReader& d, Reader& r, bool null_as_unit, void* out, Error& error);
bool text_with(const TypeReader& d, std::string_view text, ParseOptions options, void* out,
               Error& error);
bool tree_with(const TypeReader& d, Tree::Mode mode, const Value& v, void* out, Error& error,
               bool null_as_unit = false);
} // namespace detail

// One value of T from the reader (nested in a larger text, or a whole one
// when followed by end_of_text).
template <class T> core_base::Result<T, Error> read(Reader& r) {
    T out{};
    Error error;
    if (!detail::read_with(Readers<T>::table, r, &out, error))
        return core_base::err(std::move(error));
    return out;
}

// The same, its errors describing a null as asked (ParseOptions::null_as_unit)
// whatever the reader was made with; the reader's own wording is kept.
template <class T> core_base::Result<T, Error> read(Reader& r, bool null_as_unit) {
    T out{};
    Error error;
    if (!detail::read_worded(Readers<T>::table, r, null_as_unit, &out, error))
        return core_base::err(std::move(error));
    return out;
}

// A whole text holding one T and nothing after it but white space.
template <class T>
core_base::Result<T, Error> from_text(std::string_view text, ParseOptions options = {}) {
    T out{};
    Error error;
    if (!detail::text_with(Readers<T>::table, text, options, &out, error))
        return core_base::err(std::move(error));
    return out;
}

// T from buffered content (the payload of a tagged union). Of the options
// only null_as_unit applies to a tree.
template <class T> core_base::Result<T, Error> from_content(const Value& v, ParseOptions options = {}) {
    T out{};
    Error error;
    if (!detail::tree_with(Readers<T>::table, Tree::Mode::Content, v, &out, error, options.null_as_unit))
        return core_base::err(std::move(error));
    return out;
}

// T from a parsed value tree (of the options, as for from_content).
template <class T> core_base::Result<T, Error> from_value(const Value& v, ParseOptions options = {}) {
    T out{};
    Error error;
    if (!detail::tree_with(Readers<T>::table, Tree::Mode::Parsed, v, &out, error, options.null_as_unit))
        return core_base::err(std::move(error));
    return out;
}

} // namespace jsonkit

// The table of T is built in another unit.
#define JSON_EXTERN_READERS(...) extern template struct jsonkit::Readers<__VA_ARGS__>

// Scalars and the lists and optionals of them, built in the library itself.
JSON_EXTERN_READERS(std::string);
JSON_EXTERN_READERS(bool);
JSON_EXTERN_READERS(std::int64_t);
JSON_EXTERN_READERS(double);
JSON_EXTERN_READERS(float);
JSON_EXTERN_READERS(std::int32_t);
JSON_EXTERN_READERS(std::uint8_t);
JSON_EXTERN_READERS(std::uint32_t);
JSON_EXTERN_READERS(std::uint64_t);
JSON_EXTERN_READERS(std::optional<float>);
JSON_EXTERN_READERS(std::optional<bool>);
JSON_EXTERN_READERS(std::optional<std::int32_t>);
JSON_EXTERN_READERS(std::optional<std::uint32_t>);
JSON_EXTERN_READERS(jsonkit::Value);
JSON_EXTERN_READERS(std::optional<std::string>);
JSON_EXTERN_READERS(std::optional<std::int64_t>);
JSON_EXTERN_READERS(std::vector<std::string>);
JSON_EXTERN_READERS(std::vector<std::int64_t>);
JSON_EXTERN_READERS(std::optional<std::vector<std::string>>);
