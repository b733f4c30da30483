#pragma once
// Complex fields: a field-start marker carrying the code, the result as
// ordinary text, and a field-end marker, possibly in later paragraphs of the
// same block list, possibly nested.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "scribola_doc/document.hpp"

namespace scribola_doc::fields {

struct FieldRange {
    std::string instr;
    bool locked = false;
    Pos start; // the start marker itself
    Pos end;   // the end marker itself
    std::uint32_t depth = 0; // fields of the same list still open around it
    bool operator==(const FieldRange&) const = default;
};

// A marker without its partner: (paragraph path, byte offset).
using StrayMarker = std::pair<Path, std::size_t>;

struct FieldScan {
    std::vector<FieldRange> ranges; // sorted by start
    std::vector<StrayMarker> strays;
};

FieldScan scan_story(StoryRef story, const Blocks& blocks);
// The worker: `path` is the path of the list (restored on return), `depth`
// its table nesting. A cell pairs its markers on its own.
void scan_blocks(StoryRef story, const Blocks& blocks, Path& path, std::size_t depth, FieldScan& out);

} // namespace scribola_doc::fields
