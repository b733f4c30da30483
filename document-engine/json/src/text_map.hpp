#pragma once
// A JSON object read from text entry by entry, for maps whose keys are not
// a record's (part ids, part names, table parts).
#include <string_view>

#include "jsonkit/pull.hpp"
#include "jsonkit/record.hpp"

namespace scribola_engine::json {

// `entry()` is called for each entry with the reader on the key's opening
// quote, and reads the key, the colon and the value.
template <class Entry>
bool read_text_map(jsonkit::Reader& r, std::string_view expected, Entry&& entry) {
    if (!jsonkit::begin_map(r, expected))
        return false;
    bool first = true;
    for (;;) {
        const jsonkit::Next n = jsonkit::map_has_next_key(r, first);
        if (n == jsonkit::Next::Failed)
            break;
        if (n == jsonkit::Next::End) {
            r.leave();
            return jsonkit::end_map(r);
        }
        if (!entry())
            break;
    }
    jsonkit::detail::settle_map(r);
    return r.place_error();
}

} // namespace scribola_engine::json
