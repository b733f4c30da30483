#pragma once
// Codecs that read from trees only: their text reader buffers the value
// (repeated keys kept) and reads the buffered node, so the text and the tree
// paths give the same values and messages.
#include "json/pull.hpp"
#include "json/readers.hpp"
#include "json/value.hpp"

namespace scribola_engine::json {

// Derive with the codec itself as Self, and bring both readers in:
// `using ReadsTextBuffered<Self>::read;`.
template <class Self> struct ReadsTextBuffered {
    template <class X> static bool read(::json::Reader& r, X& out) {
        ::json::Value v;
        if (!::json::read_value(r, v, true))
            return false;
        ::json::Tree t{::json::Tree::Mode::Content, {}};
        return Self::read(t, v, out) || r.fail(t.error.message);
    }
};

} // namespace scribola_engine::json
