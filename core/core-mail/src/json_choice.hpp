#pragma once
// A codec for values read from their parsed tree by a function of their own
// (externally tagged choices: a one-key object naming the variant), from
// text and from a tree alike, with the reader's texts for failures.
#include "jsonkit/pull.hpp"
#include "jsonkit/record.hpp"

namespace core_mail::json {

template <class T, bool (*From)(jsonkit::Tree&, const jsonkit::Value&, T&)> struct TreeCodec {
    static bool read(jsonkit::Reader& r, T& out) {
        // A key given twice is kept twice, so that the reading from the
        // tree refuses it rather than taking the later value.
        jsonkit::Value v;
        if (!jsonkit::read_value(r, v, true))
            return false;
        jsonkit::Tree t{jsonkit::Tree::Mode::Parsed, {}};
        if (!From(t, v, out))
            return r.fail_unplaced(t.error.message);
        return true;
    }
    static bool read(jsonkit::Tree& t, const jsonkit::Value& v, T& out) { return From(t, v, out); }
};

} // namespace core_mail::json
