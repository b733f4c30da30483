#pragma once
// The small readers and writers that record readers of the form share, and
// the command-argument readers of counts and positions.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scribola_engine/json/form.hpp"

namespace jsonkit {
class Reader;
class Array;
}

namespace scribola_engine::json {

class PrettyWriter;

using Quad = std::array<float, 4>;
// The position path of a block: block index, then row, cell and block index
// for each table level.
using Path = std::vector<std::uint32_t>;
using IndexPair = std::pair<std::uint64_t, std::uint64_t>;

// --- JSON text ----------------------------------------------------------------------
Read<float> read_f32(jsonkit::Reader& r);
Read<std::optional<float>> read_opt_f32(jsonkit::Reader& r);
Read<bool> read_bool(jsonkit::Reader& r);
Read<std::optional<bool>> read_opt_bool(jsonkit::Reader& r);
Read<std::uint8_t> read_u8(jsonkit::Reader& r);
Read<std::optional<std::uint8_t>> read_opt_u8(jsonkit::Reader& r);
Read<std::uint32_t> read_u32(jsonkit::Reader& r);
Read<std::optional<std::uint32_t>> read_opt_u32(jsonkit::Reader& r);
Read<std::optional<std::int32_t>> read_opt_i32(jsonkit::Reader& r);
Read<std::string> read_string(jsonkit::Reader& r);
Read<std::optional<std::string>> read_opt_string(jsonkit::Reader& r);
Read<std::optional<Quad>> read_opt_quad(jsonkit::Reader& r);
// Any value as a buffered node (repeated keys kept) or as a value tree
// (a repeated key keeps its first place and takes the later value).
Read<jsonkit::Value> read_buffered(jsonkit::Reader& r);
Read<jsonkit::Value> read_raw(jsonkit::Reader& r);
// Passes over one well-formed value; its levels count against the limit, so
// a value nothing reads cannot nest deeper than one that is read.
Read<bool> skip_value(jsonkit::Reader& r);

// --- buffered nodes and value trees ----------------------------------------------
Read<std::optional<bool>> opt_bool_from_buffer(const jsonkit::Value& node);
Read<std::optional<float>> opt_f32_from_buffer(const jsonkit::Value& node);
Read<std::uint8_t> u8_from_value(const jsonkit::Value& v);
Read<std::uint8_t> u8_from_buffer(const jsonkit::Value& node);
Read<std::uint32_t> u32_from_value(const jsonkit::Value& v);
Read<std::uint32_t> u32_from_buffer(const jsonkit::Value& node);
Read<Quad> quad_from_buffer(const jsonkit::Value& node);
Read<Path> indices_from_value(const jsonkit::Value& v);

// --- command arguments: counts and positions ---------------------------------------
// A count from 0 to 18446744073709551615 ("usize"); null is refused, not zero.
Read<std::uint64_t> index_from_value(const jsonkit::Value& v);
// The element at `next` of an array as a count, and `next` moved past it;
// none after the last element.
Read<std::optional<std::uint64_t>> next_index_in_value(const jsonkit::Array& elements,
                                                       std::size_t& next);
// [[first, second], …] in order.
Read<std::vector<IndexPair>> index_pairs_from_value(const jsonkit::Value& v);

// --- writers --------------------------------------------------------------------------
// An optional float as an element or member value: null when absent or not
// finite (such a null reads back as no value).
void write_f32_element(PrettyWriter& w, std::optional<float> f);
// [x, y], each null when not finite.
jsonkit::Value point_to_value(float x, float y);

} // namespace scribola_engine::json

JSON_EXTERN_READERS(std::optional<std::uint8_t>);
JSON_EXTERN_READERS(scribola_engine::json::Quad);
JSON_EXTERN_READERS(std::optional<scribola_engine::json::Quad>);
