/*
 * Reads a card value by way of a generic JSON value: the text overload parses one first, the tree
 * overload is handed it, and both convert it with V::from_json.
 */
#include "records.hpp"

namespace sevo_app::net::records {

bool CardValueCodec::read(jsonkit::Reader& r, V& out) {
    jsonkit::Value v;
    if (!jsonkit::read_value(r, v))
        return false;
    auto converted = V::from_json(v);
    // out is assigned only after this check, so a refused value leaves it as it was.
    if (!converted)
        return r.fail_unplaced(converted.error());
    out = std::move(*converted);
    return true;
}

bool CardValueCodec::read(jsonkit::Tree& t, const jsonkit::Value& v, V& out) {
    auto converted = V::from_json(v);
    if (!converted)
        return t.fail(converted.error());
    out = std::move(*converted);
    return true;
}

} // namespace sevo_app::net::records
