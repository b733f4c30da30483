#pragma once
// The find options the session keeps between find and replace commands, and
// the matches of its last search.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "scribola_doc/pos.hpp"

namespace scribola_engine::cmd::find_pattern {

struct FindOptions {
    bool matchCase = false, wholeWord = false, regex = false, wildcards = false, special = true,
         matchPrefix = false, matchSuffix = false, ignorePunct = false, ignoreSpace = false;
    bool operator==(const FindOptions&) const = default;
};

} // namespace scribola_engine::cmd::find_pattern

namespace scribola_engine::cmd::edit {

// One match of a search.
struct FindMatch {
    scribola_doc::Pos start, end;
    bool operator==(const FindMatch&) const = default;
};

} // namespace scribola_engine::cmd::edit
