#pragma once
// Codecs that read from trees only: their text reader buffers the value
// (repeated keys kept) and reads the buffered node, so the text and the tree
// paths give the same values and messages.
#include "jsonkit/pull.hpp"
#include "jsonkit/readers.hpp"
#include "jsonkit/value.hpp"

namespace scribola_engine::json {

// Derive with the codec itself as Self, and bring both readers in:
// `using ReadsTextBuffered<Self>::read;`.
template <class Self> struct ReadsTextBuffered {
    template <class X> static bool read(jsonkit::Reader& r, X& out) {
        jsonkit::Value v;
        if (!jsonkit::read_value(r, v, true))
            return false;
        jsonkit::Tree t{jsonkit::Tree::Mode::Content, {}, r.null_as_unit()};
        return Self::read(t, v, out) || r.fail(t.error.message);
    }
};

} // namespace scribola_engine::json
