#pragma once
// The find options the session keeps between find and replace commands, and
// the matches of its last search.
#include <compare>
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

// The matches of one search in document order. A search can list a hundred
// thousand matches, so each end is kept as the index of its paragraph in the
// story's paragraph paths (held once) and a byte offset; a position is built
// only when one is asked for.
struct FindHits {
    struct End {
        std::uint32_t para = 0;
        std::size_t off = 0;
    };
    struct Hit {
        End start, end;
    };

    scribola_doc::StoryRef story;
    std::vector<scribola_doc::Path> paths;
    std::vector<Hit> hits;

    std::size_t size() const { return hits.size(); }
    bool empty() const { return hits.empty(); }
    scribola_doc::Pos pos(const End& e) const { return scribola_doc::Pos{story, paths[e.para], e.off}; }
    scribola_doc::Pos start(std::size_t i) const { return pos(hits[i].start); }
    scribola_doc::Pos end(std::size_t i) const { return pos(hits[i].end); }
    // The document order of an end against a position, with no position built.
    std::strong_ordering cmp(const End& e, const scribola_doc::Pos& p) const {
        if (auto c = story <=> p.story; c != 0)
            return c;
        if (auto c = paths[e.para] <=> p.path; c != 0)
            return c;
        return e.off <=> p.off;
    }
};

} // namespace scribola_engine::cmd::edit
