#pragma once
// Telling media buffers apart for the process-wide picture caches.
#include <cstdint>
#include <memory>
#include <vector>

#include "scribola_doc/boxed.hpp"

namespace scribola_render {

using MediaBytes = scribola_doc::Shared<std::vector<std::uint8_t>>;

// Media buffers are told apart by identity: an entry keeps a reference to
// the buffer it was made from that keeps nothing alive, so it matches that
// buffer and its copies alone, and nothing once the buffer is gone (a new
// buffer made where a freed one stood is not taken for it).
struct Source {
    std::weak_ptr<const std::vector<std::uint8_t>> ref;
    bool is(const MediaBytes& bytes) const {
        const auto other = bytes.weak();
        return !ref.expired() && !ref.owner_before(other) && !other.owner_before(ref);
    }
};

inline Source source_of(const MediaBytes& bytes) { return {bytes.weak()}; }

// One entry of a picture cache: what it was made from, what it made and what
// that costs in bytes; the pixmap and vector caches share it.
template <class T> struct MediaEntry {
    Source source;
    T value;
    std::uint64_t bytes = 0;
};

} // namespace scribola_render
