// Tagged objects read from the text with their tag first (tag_first.hpp).
#include "tag_first.hpp"

#include <cstdint>

namespace scribola_engine::json::tag_first {

using jsonkit::Next;
using jsonkit::Reader;

bool open(Reader& r, std::string_view tag) {
    if (r.skip_ws() != '{' || !r.enter())
        return false;
    r.bump();
    bool first = true;
    return jsonkit::map_has_next_key(r, first) == Next::Item && jsonkit::read_key_if(r, tag) &&
           jsonkit::parse_colon(r);
}

int case_name(Reader& r, const std::string_view* names, std::size_t count) {
    if (r.skip_ws() != '"')
        return -1;
    for (std::size_t i = 0; i < count; ++i)
        if (jsonkit::read_key_if(r, names[i]))
            return static_cast<int>(i);
    return -1;
}

bool members(const jsonkit::TypeReader& record, std::string_view tag, Reader& r, void* out,
             std::uint64_t fresh, bool first) {
    // Only records: their table is walked as the buffered path walks the
    // node, in the same order with the same rules.
    if (record.text != &jsonkit::detail::read_record_text)
        return false;
    const auto& t = *static_cast<const jsonkit::RecordTable*>(record.table);
    // A tagged record's numbers take the values its buffered node would give
    // them, down to the last bit of a float; a plain record's are the text's.
    const bool buffered_floats = r.floats_as_buffered();
    if (!tag.empty())
        r.set_floats_as_buffered(true);
    const bool ok = jsonkit::detail::read_members_after_tag(t, r, out, {tag, fresh, first});
    r.set_floats_as_buffered(buffered_floats);
    if (!ok)
        return false;
    r.leave();
    return jsonkit::end_map(r);
}

} // namespace scribola_engine::json::tag_first
