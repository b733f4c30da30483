// Tagged objects read from the text with their tag first (tag_first.hpp).
#include "tag_first.hpp"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace scribola_engine::json::tag_first {

using jsonkit::Next;
using jsonkit::Reader;

Mark::Mark(Reader& r) : saved_(r.text()) {
    // The scratch space holds nothing that outlives a value: leave it out.
    std::string scratch = std::move(r.scratch());
    saved_ = r;
    r.scratch() = std::move(scratch);
}

void Mark::restore(Reader& r) {
    std::string scratch = std::move(r.scratch());
    r = saved_;
    r.scratch() = std::move(scratch);
}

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

namespace {
// The field with this key, or -1. Keys come in declared order with the
// absent ones left out: the search starts after the previous key and goes
// round, testing lengths before bytes.
int field_index(const jsonkit::RecordTable& t, std::string_view key, int& next) {
    const int n = static_cast<int>(t.count);
    const auto same = [&](int i) {
        const std::string_view k = t.keys[i];
        return k.size() == key.size() && std::memcmp(k.data(), key.data(), k.size()) == 0;
    };
    for (int i = next; i < n; ++i)
        if (same(i)) {
            next = i + 1;
            return i;
        }
    for (int i = 0; i < next && i < n; ++i)
        if (same(i)) {
            next = i + 1;
            return i;
        }
    return -1;
}
} // namespace

bool members(const jsonkit::TypeReader& record, std::string_view tag, Reader& r, void* out,
             std::uint64_t fresh, bool first) {
    // Only records: their table is walked here as the buffered path walks
    // the node, in the same order with the same rules.
    if (record.text != &jsonkit::detail::read_record_text)
        return false;
    const auto& t = *static_cast<const jsonkit::RecordTable*>(record.table);
    std::uint64_t seen = 0;
    int next_key = 0;
    for (;;) {
        const Next n = jsonkit::map_has_next_key(r, first);
        if (n == Next::Failed)
            return false;
        if (n == Next::End)
            break;
        int index;
        if (next_key < static_cast<int>(t.count) && jsonkit::read_key_if(r, t.keys[next_key])) {
            index = next_key++;
        } else {
            std::string_view key;
            if (!jsonkit::read_key(r, key))
                return false;
            // A second tag is an error of the buffered path.
            if (!tag.empty() && key == tag)
                return false;
            index = field_index(t, key, next_key);
            if (index < 0) {
                if (t.deny_unknown)
                    return false;
                // Buffered as the node would hold it, so that what the
                // node refuses is refused here too.
                jsonkit::Value ignored;
                if (!jsonkit::parse_colon(r) || !jsonkit::read_value(r, ignored, true))
                    return false;
                continue;
            }
        }
        const std::uint64_t bit = std::uint64_t{1} << index;
        if (seen & bit)
            return false;
        seen |= bit;
        if (!jsonkit::parse_colon(r))
            return false;
        // The one space pretty text puts before a value, as the record
        // walker passes it.
        if (r.peek() == ' ')
            r.bump();
        if (!t.fields[index].text(r, out))
            return false;
    }
    for (std::size_t i = 0; i < t.count; ++i) {
        if (((seen | fresh) >> i) & 1)
            continue;
        if (t.fields[i].presence == jsonkit::Presence::Required)
            return false;
        t.fields[i].absent(out);
    }
    r.leave();
    return jsonkit::end_map(r);
}

} // namespace scribola_engine::json::tag_first
