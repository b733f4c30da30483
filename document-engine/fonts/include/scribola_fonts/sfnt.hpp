#pragma once
// Bounds-checked readers of the sfnt container: the table directory of one
// face, the naming, OS/2 and fvar tables, the character map, and a writer of
// small fonts made of a few tables. Every read checks its bounds; a font that
// lies about its sizes reads as absent data, never past the buffer.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_base/bytes.hpp"

namespace scribola_fonts::sfnt {

using core_base::bytes::tag;

// Big-endian reads that answer 0 outside the data.
uint16_t u16(std::string_view d, size_t at);
int16_t i16(std::string_view d, size_t at);
uint32_t u32(std::string_view d, size_t at);

// The number of faces in a font file: a collection's announced count when the
// file holds all its offsets, 1 for a single font, 0 otherwise.
uint32_t face_count(std::string_view file);

// One face of a font file: its table directory, read in place.
struct Face {
    std::string_view file;
    size_t directory = 0; // offset of the first table record
    uint16_t num_tables = 0;

    // The table's bytes; empty when absent or reaching past the file.
    std::string_view table(uint32_t tag) const;
    bool has(uint32_t tag) const;
};

// Opens face `index` of a font file or collection; nothing when it does not parse.
std::optional<Face> open_face(std::string_view file, uint32_t index);

// A minimal font of the given tables (callers pass them in ascending tag order).
std::string build_sfnt(const std::vector<std::pair<uint32_t, std::string>>& tables);

// Naming table.
struct NameRecord {
    uint16_t platform = 0, encoding = 0, language = 0, id = 0;
    std::string lang; // language tag, lowercased ("en-us", "ja", "x-mac-11")
    std::string text; // decoded UTF-8
};
std::vector<NameRecord> name_records(std::string_view name_table);
bool is_english(std::string_view lang);
// For every name id, in ascending order: the name in English when one is
// there (Windows US English first), else the first record.
std::vector<std::pair<uint16_t, std::string>> pick_all_names(const std::vector<NameRecord>& records);

struct Os2 {
    uint16_t version = 0;
    uint16_t weight_class = 400;
    uint16_t fs_selection = 0;
    int16_t typo_ascender = 0, typo_descender = 0, typo_line_gap = 0;
    uint16_t win_ascent = 0, win_descent = 0;
    uint32_t code_page_range1 = 0;
    int16_t x_height = 0, cap_height = 0;
    size_t length = 0;
};
std::optional<Os2> read_os2(std::string_view table); // none below 78 bytes

struct Axis {
    uint32_t tag = 0;
    float min = 0, def = 0, max = 0;
};
struct Instance {
    uint16_t subfamily_name_id = 0;
    std::vector<float> coords;
};
struct Fvar {
    std::vector<Axis> axes;
    std::vector<Instance> instances;
};
std::optional<Fvar> read_fvar(std::string_view table);

// The character map: the preferred subtable of format 4, 12 or 13.
struct Cmap {
    std::string_view sub;
    uint16_t format = 0;
    bool symbol = false;

    uint32_t lookup(uint32_t c) const; // 0 when unmapped
    // Calls f(code point, glyph) for each mapping in table order until f answers
    // false or `budget` mappings were walked; code points above U+10FFFF are
    // not walked. Answers false when the budget ran out.
    bool walk(const std::function<bool(uint32_t, uint32_t)>& f, uint64_t budget) const;
};
std::optional<Cmap> choose_cmap(const Face& face);

} // namespace scribola_fonts::sfnt
