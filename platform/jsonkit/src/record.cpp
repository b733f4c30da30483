#include "jsonkit/record.hpp"
#include <cfloat>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace jsonkit {

std::string one_of(const std::string_view* names, std::size_t count) {
    auto quoted = [](std::string_view s) { return "`" + std::string(s) + "`"; };
    if (count == 0)
        return "nothing";
    if (count == 1)
        return quoted(names[0]);
    if (count == 2)
        return quoted(names[0]) + " or " + quoted(names[1]);
    std::string out = "one of ";
    for (std::size_t i = 0; i < count; ++i) {
        if (i)
            out += ", ";
        out += quoted(names[i]);
    }
    return out;
}

std::string missing_field(std::string_view key) {
    return "missing field `" + std::string(key) + "`";
}

std::string duplicate_field(std::string_view key) {
    return "duplicate field `" + std::string(key) + "`";
}

std::string unknown_field(std::string_view key, const std::string_view* names, std::size_t count) {
    if (count == 0)
        return "unknown field `" + std::string(key) + "`, there are no fields";
    return "unknown field `" + std::string(key) + "`, expected " + one_of(names, count);
}

std::string unknown_variant(std::string_view name, const std::string_view* names,
                            std::size_t count) {
    if (count == 0)
        return "unknown variant `" + std::string(name) + "`, there are no variants";
    return "unknown variant `" + std::string(name) + "`, expected " + one_of(names, count);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
    return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string no_untagged_match(std::string_view name) {
    return "data did not match any variant of untagged enum " + std::string(name);
}

std::string elements_in_sequence(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " element in sequence" : " elements in sequence");
}

// --- scalars from trees ----------------------------------------------------------------------

std::string Tree::describe(const Value& v) const { return jsonkit::describe(v, null_as_unit); }

bool Codec<std::string>::read(Tree& t, const Value& v, std::string& out) {
    const std::string* s = v.as_string();
    if (!s)
        return t.fail(invalid_type(t.describe(v), "a string"));
    if (t.owned)
        out = std::move(*const_cast<std::string*>(s));
    else
        out = *s;
    return true;
}

bool Codec<bool>::read(Tree& t, const Value& v, bool& out) {
    const bool* b = v.as_bool();
    if (!b)
        return t.fail(invalid_type(t.describe(v), "a boolean"));
    out = *b;
    return true;
}

bool Codec<std::int64_t>::read(Tree& t, const Value& v, std::int64_t& out) {
    const Number* n = v.as_number();
    if (!n || n->is_f64())
        return t.fail(invalid_type(t.describe(v), "i64"));
    if (!n->is_i64())
        return t.fail(invalid_value(t.describe(v), "i64"));
    out = n->i64();
    return true;
}

bool Codec<double>::read(Tree& t, const Value& v, double& out) {
    const Number* n = v.as_number();
    if (!n)
        return t.fail(invalid_type(t.describe(v), "f64"));
    out = n->f64();
    return true;
}

bool Codec<float>::read(Tree& t, const Value& v, float& out) {
    const Number* n = v.as_number();
    if (!n)
        return t.fail(invalid_type(t.describe(v), "f32"));
    // A number past the float range is refused rather than read as an
    // infinity: an infinite measure in the model would make a document that
    // could not be saved again, since the writer refuses what would not
    // read back. The text reader (read_f32) refuses it the same way.
    if (!f32_from_f64(n->f64(), out))
        return t.fail(invalid_value(t.describe(v), "f32"));
    return true;
}

bool Codec<std::int32_t>::read(Tree& t, const Value& v, std::int32_t& out) {
    const Number* n = v.as_number();
    if (!n || n->is_f64())
        return t.fail(invalid_type(t.describe(v), "i32"));
    if (!n->is_i64() || n->i64() < INT32_MIN || n->i64() > INT32_MAX)
        return t.fail(invalid_value(t.describe(v), "i32"));
    out = static_cast<std::int32_t>(n->i64());
    return true;
}

bool read_unsigned(Tree& t, const Value& v, std::uint64_t max, std::string_view type,
                   std::uint64_t& out) {
    const Number* n = v.as_number();
    if (!n || n->is_f64())
        return t.fail(invalid_type(t.describe(v), type));
    if (!n->is_u64() || n->u64() > max)
        return t.fail(invalid_value(t.describe(v), type));
    out = n->u64();
    return true;
}

namespace detail {

void settle_map(Reader& r) {
    if (r.skip_ws() == '}')
        r.bump();
}

void settle_seq(Reader& r) {
    int c = r.skip_ws();
    if (c == ']') {
        r.bump();
    } else if (c == ',') {
        r.bump();
        r.skip_ws();
    }
}

namespace {

int find_name(std::string_view name, const std::string_view* names, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (names[i] == name)
            return static_cast<int>(i);
    return -1;
}

// A string naming one of the names, read from text; an unknown name fails
// just after the string, or with `other` gives the index after the names.
bool read_name(Reader& r, const std::string_view* names, std::size_t count,
               std::string_view expected, std::size_t& index, bool other = false) {
    int c = r.skip_ws();
    if (c < 0)
        return r.fail_peek(msg::eof_value);
    // A name written plainly is matched in the text itself, without
    // reading it first; anything else (escapes, an unknown name, another
    // value) is read below, which gives its value or error.
    if (c == '"' && !r.failed()) {
        for (std::size_t i = 0; i < count; ++i)
            if (read_key_if(r, names[i])) {
                index = i;
                return true;
            }
    }
    std::string_view name;
    if (!read_str(r, name, expected))
        return false;
    int i = find_name(name, names, count);
    if (i < 0 && other) {
        index = count;
        return true;
    }
    if (i < 0) {
        r.fail_unplaced(unknown_variant(name, names, count));
        return r.place_error();
    }
    index = static_cast<std::size_t>(i);
    return true;
}

} // namespace

bool read_tag(Reader& r, const std::string_view* names, std::size_t count, std::size_t& index,
              bool other) {
    return read_name(r, names, count, "variant identifier", index, other);
}

bool read_tag(Tree& t, const Value& v, const std::string_view* names, std::size_t count,
              std::size_t& index, bool other) {
    if (const std::string* s = v.as_string()) {
        int i = find_name(*s, names, count);
        if (i < 0 && other) {
            index = count;
            return true;
        }
        if (i < 0)
            return t.fail(unknown_variant(*s, names, count));
        index = static_cast<std::size_t>(i);
        return true;
    }
    // Inside buffered content a case may also be named by its position.
    const Number* n = v.as_number();
    if (t.content() && n && n->is_u64()) {
        if (n->u64() >= count && other) {
            index = count;
            return true;
        }
        if (n->u64() >= count)
            return t.fail(
                invalid_value(t.describe(v), "variant index 0 <= i < " + std::to_string(count)));
        index = static_cast<std::size_t>(n->u64());
        return true;
    }
    return t.fail(invalid_type(t.describe(v), "variant identifier"));
}

bool read_enum_index(Reader& r, const std::string_view* names, std::size_t count,
                     std::size_t& index) {
    if (r.failed())
        return false;
    int c = r.skip_ws();
    if (c < 0)
        return r.fail_peek(msg::eof_value);
    if (c == '"')
        return read_name(r, names, count, "variant identifier", index);
    // A number, null, bool or array is "expected value" here, not a wrong type:
    // text keeps the syntax rule of unit enumerations (only a name or
    // {"name": null} may start here), where trees say "string or map". Where
    // null is the unit value it is the wrong type, worded as trees word it.
    if (c != '{')
        return r.null_as_unit() ? fail_invalid_type(r, "string or map")
                                : r.fail_peek(msg::expected_value);
    // {"name": null}
    if (!r.enter())
        return false;
    r.bump();
    c = r.skip_ws();
    if (c != '"')
        return r.fail_peek(c < 0      ? msg::eof_object
                           : c == '}' ? msg::expected_value
                                      : msg::key_must_be_string);
    if (!read_name(r, names, count, "variant identifier", index) || !parse_colon(r))
        return false;
    c = r.skip_ws();
    if (c < 0)
        return r.fail_peek(msg::eof_value);
    bool is_null = false;
    if (c != 'n')
        return fail_invalid_type(r, "unit");
    if (!read_null_if_present(r, is_null))
        return false;
    r.leave();
    c = r.skip_ws();
    if (c == '}') {
        r.bump();
        return true;
    }
    return r.fail(c < 0 ? msg::eof_object : msg::expected_value);
}

bool read_enum_index(Tree& t, const Value& v, const std::string_view* names, std::size_t count,
                     std::size_t& index, bool by_index) {
    if (const std::string* s = v.as_string()) {
        int i = find_name(*s, names, count);
        if (i < 0)
            return t.fail(unknown_variant(*s, names, count));
        index = static_cast<std::size_t>(i);
        return true;
    }
    const Number* n = v.as_number();
    if (by_index && t.content() && n && n->is_u64()) {
        if (n->u64() >= count)
            return t.fail(
                invalid_value(t.describe(v), "variant index 0 <= i < " + std::to_string(count)));
        index = static_cast<std::size_t>(n->u64());
        return true;
    }
    const Object* o = v.as_object();
    if (!o)
        return t.fail(invalid_type(t.describe(v), "string or map"));
    if (o->size() != 1)
        return t.fail(invalid_value("map", "map with a single key"));
    const auto& [name, value] = o->at(0);
    int i = find_name(name, names, count);
    if (i < 0)
        return t.fail(unknown_variant(name, names, count));
    // The value of the single key is null; buffered content also allows {},
    // unless null is the unit value.
    const Object* inner = value.as_object();
    if (!value.is_null() && !(t.content() && !t.null_as_unit && inner && inner->empty()))
        return t.fail(invalid_type(t.describe(value), "unit"));
    index = static_cast<std::size_t>(i);
    return true;
}

bool read_tagged(Reader& r, std::string_view tag, const std::string_view* names, std::size_t count,
                 std::string_view expected, std::size_t& index, Value& payload, bool other) {
    if (r.failed())
        return false;
    int c = r.skip_ws();
    if (c < 0)
        return r.fail_peek(msg::eof_value);
    if (c == '{') {
        if (!r.enter())
            return false;
        r.bump();
        payload = Object();
        Object& members = payload.get_object();
        bool have_tag = false;
        bool first = true;
        for (;;) {
            Next n = map_has_next_key(r, first);
            if (n == Next::Failed)
                return false;
            if (n == Next::End)
                break;
            std::string_view k;
            if (!read_key(r, k))
                return false;
            if (k == tag) {
                if (have_tag) {
                    r.fail_unplaced(duplicate_field(tag));
                    settle_map(r);
                    return r.place_error();
                }
                if (!parse_colon(r) || !read_tag(r, names, count, index, other))
                    return false;
                have_tag = true;
                continue;
            }
            std::string key(k);
            Value& slot = members.push(std::move(key), Value());
            if (!parse_colon(r) || !read_value(r, slot, true))
                return false;
        }
        r.leave();
        if (!have_tag) {
            r.fail_unplaced(missing_field(tag));
            settle_map(r);
            return r.place_error();
        }
        return end_map(r);
    }
    if (c == '[') {
        if (!r.enter())
            return false;
        r.bump();
        bool first = true;
        Next n = seq_has_next(r, first);
        if (n == Next::Failed)
            return false;
        if (n == Next::End) {
            r.fail_unplaced(missing_field(tag));
            settle_seq(r);
            return r.place_error();
        }
        if (!read_tag(r, names, count, index, other))
            return false;
        payload = Array();
        Array& rest = payload.get_array();
        for (;;) {
            n = seq_has_next(r, first);
            if (n == Next::Failed)
                return false;
            if (n == Next::End)
                break;
            rest.emplace_back();
            if (!read_value(r, rest.back(), true))
                return false;
        }
        r.leave();
        return end_seq(r);
    }
    return fail_invalid_type(r, expected);
}

bool read_tagged(Tree& t, const Value& v, std::string_view tag, const std::string_view* names,
                 std::size_t count, std::string_view expected, std::size_t& index, Value& payload,
                 bool other) {
    // A node that belongs to the read gives its members up to the payload;
    // one its owner keeps is copied, once: the payload is the read's own,
    // so the tagged objects inside it give theirs up in turn.
    if (const Object* o = v.as_object()) {
        payload = Object();
        Object& members = payload.get_object();
        members.reserve(std::min<std::size_t>(o->size(), 16384));
        bool have_tag = false;
        for (const auto& [key, value] : *o) {
            if (key == tag) {
                if (have_tag)
                    return t.fail(duplicate_field(tag));
                if (!read_tag(t, value, names, count, index, other))
                    return false;
                have_tag = true;
            } else if (t.owned) {
                members.push(key, std::move(const_cast<Value&>(value)));
            } else {
                members.push(key, value);
            }
        }
        if (!have_tag)
            return t.fail(missing_field(tag));
        return true;
    }
    if (const Array* a = v.as_array()) {
        if (a->empty())
            return t.fail(missing_field(tag));
        if (!read_tag(t, a->front(), names, count, index, other))
            return false;
        if (t.owned) {
            Array& own = const_cast<Array&>(*a);
            payload = Array(std::make_move_iterator(own.begin() + 1),
                            std::make_move_iterator(own.end()));
        } else {
            payload = Array(a->begin() + 1, a->end());
        }
        return true;
    }
    return t.fail(invalid_type(t.describe(v), expected));
}

// --- records, walked by their tables -------------------------------------------------------

namespace {

// "struct Who", or "struct variant Prose::Item" for the case of a union.
std::string struct_name(const RecordTable& t) {
    return std::string(t.kind) + " " + std::string(t.name);
}
std::string struct_with_elements(const RecordTable& t) {
    return struct_name(t) + " with " + std::to_string(t.count) +
           (t.count == 1 && !t.plural_count ? " element" : " elements");
}

// Key equality for the short keys of records, compared eight bytes at a
// time without a library call.
inline bool same_key(std::string_view a, std::string_view b) {
    const std::size_t n = a.size();
    if (n != b.size())
        return false;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, a.data() + i, 8);
        std::memcpy(&y, b.data() + i, 8);
        if (x != y)
            return false;
    }
    for (; i < n; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// The index of the field with this key, or -1. The search starts at the
// field after the previous one (servers that leave out absent fields still
// send the others in declaration order) and goes on from the first.
inline int find_key(const RecordTable& t, std::string_view key, int from) {
    const int n = static_cast<int>(t.count);
    for (int i = from; i < n; ++i)
        if (same_key(t.keys[i], key))
            return i;
    for (int i = 0; i < from && i < n; ++i)
        if (same_key(t.keys[i], key))
            return i;
    return -1;
}

// The order in which this thread last saw a record's keys come: after field
// i came field follow[i + 1] (follow[0]: the first key). A server sends its
// keys in its own order, often not the record's; guessing the next key from
// what came last time recognises it without reading it into a view and
// searching the keys. The guesses only save work: a wrong or stale one costs
// one comparison, so a table's entry may be taken over by another table at
// any time (a read of a nested record may do so while the outer one is
// still reading) and the entries are this thread's alone.
struct KeyOrder {
    const RecordTable* table;
    std::uint8_t follow[65];
};

// Two entries for each of 64 hashes of the table's address.
struct KeyOrders {
    KeyOrder way[64][2];
    std::uint8_t older[64]; // which of the two to give to a new table
};
thread_local KeyOrders key_orders;

inline KeyOrder& key_order(const RecordTable& t) {
    const auto h = static_cast<std::size_t>(
        (reinterpret_cast<std::uintptr_t>(&t) * 0x9E3779B97F4A7C15ULL) >> 58);
    KeyOrders& all = key_orders;
    KeyOrder* set = all.way[h];
    if (set[0].table == &t) {
        all.older[h] = 1;
        return set[0];
    }
    if (set[1].table == &t) {
        all.older[h] = 0;
        return set[1];
    }
    const std::uint8_t w = all.older[h];
    all.older[h] = static_cast<std::uint8_t>(w ^ 1);
    KeyOrder& o = set[w];
    o.table = &t;
    // Until the server shows its order, declaration order.
    for (std::size_t i = 0; i <= t.count; ++i)
        o.follow[i] = static_cast<std::uint8_t>(i);
    return o;
}

// Gives every field not seen its absence rule, in declaration order; the
// index of the first that has none, or -1 when all have one.
int fill_absent(const RecordTable& t, void* out, std::uint64_t seen, bool array_form) {
    const std::uint64_t all = t.count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << t.count) - 1;
    for (std::uint64_t unseen = all & ~seen; unseen; unseen &= unseen - 1) {
        const auto i = static_cast<std::size_t>(__builtin_ctzll(unseen));
        const FieldReader& f = t.fields[i];
        switch (f.presence) {
        case Presence::Required:
            return static_cast<int>(i);
        case Presence::Optional:
            if (array_form)
                return static_cast<int>(i);
            break;
        case Presence::Default:
            if (array_form && t.whole_array)
                return static_cast<int>(i);
            break;
        }
        f.absent(out);
    }
    return -1;
}

std::uint64_t first_bits(std::size_t present) {
    return present >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << present) - 1;
}

// The key of field `index` written plainly, its colon and the one space
// pretty text puts after that, consumed, as read_key_colon_if; false with
// nothing consumed otherwise. A short key is compared with its pattern in
// one step where sixteen bytes of text are left.
[[gnu::always_inline]] inline bool take_key(Reader& r, const RecordTable& t, int index) {
#if defined(__SSE2__)
    const KeyPattern& k = t.patterns[index];
    const auto length = static_cast<unsigned char>(k.bytes[15]);
    const std::string_view text = r.text();
    const std::size_t at = r.offset();
    if (length != 0 && text.size() - at > 16) {
        const __m128i got = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        const __m128i want = _mm_load_si128(reinterpret_cast<const __m128i*>(k.bytes));
        const auto same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(got, want)));
        const unsigned needed = (1u << length) - 1;
        if ((same & needed) != needed)
            return false;
        // Without a branch for the space: compact text pays nothing for it.
        r.advance_to(at + length + static_cast<std::size_t>(text[at + length] == ' '));
        return true;
    }
#endif
    return read_key_colon_if(r, t.keys[index]);
}

// A key taken with its colon (the guess road of read_map_form) read twice:
// it fails where its colon is, as when it is read on its own, so the reader
// goes back over the space and the colon taken with the key.
[[gnu::noinline]] bool guessed_key_again(const RecordTable& t, Reader& r, int index,
                                         bool after_tagged) {
    std::size_t at = r.offset() - 1;
    if (r.text()[at] == ' ')
        --at;
    r.advance_to(at);
    return after_tagged ? false : r.fail_unplaced(duplicate_field(t.keys[index]));
}

// What other_key gives besides a field's index.
constexpr int kKeyFailed = -1;  // the read fails
constexpr int kKeySkipped = -2; // an unknown key, passed over with its value

// A key that is not the guess of read_map_form (or not written as the guess
// road takes it), with its colon: the field's index, or kKeyFailed, or
// kKeySkipped. Out of the walker's loop, so that its common road keeps its
// few values in registers.
template <bool AfterTagged>
[[gnu::noinline]] int other_key(const RecordTable& t, Reader& r, KeyOrder& order, int last,
                                std::uint64_t seen, const AfterTag* after_tag) {
    const int n = static_cast<int>(t.count);
    const int guess = order.follow[last + 1];
    const int after = last + 1;
    int index;
    std::string_view key;
    if (after != guess && after < n && take_key(r, t, after)) {
        index = after;
        if (seen & (std::uint64_t{1} << index)) [[unlikely]] {
            guessed_key_again(t, r, index, AfterTagged);
            return kKeyFailed;
        }
        return index;
    }
    if (guess < n && read_key_if(r, t.keys[guess])) {
        key = t.keys[guess];
        index = guess;
    } else if (after != guess && after < n && read_key_if(r, t.keys[after])) {
        key = t.keys[after];
        index = after;
    } else {
        if (!read_key(r, key))
            return kKeyFailed;
        // A second tag is the buffered reader's error.
        if (AfterTagged && !after_tag->tag.empty() && key == after_tag->tag) [[unlikely]]
            return kKeyFailed;
        index = find_key(t, key, after);
        if (index >= 0 && order.table == &t)
            order.follow[last + 1] = static_cast<std::uint8_t>(index);
    }
    if (index < 0) {
        if (t.deny_unknown) {
            if (!AfterTagged)
                r.fail_unplaced(unknown_field(key, t.keys, t.count));
            return kKeyFailed;
        }
        if (!parse_colon(r))
            return kKeyFailed;
        if (AfterTagged) {
            // Read as the buffer would hold it, so that what the buffer
            // refuses is refused here too.
            Value ignored;
            if (!read_value(r, ignored, true))
                return kKeyFailed;
        } else if (!skip_value(r)) {
            return kKeyFailed;
        }
        return kKeySkipped;
    }
    // A key read twice fails before its colon is looked at.
    if (seen & (std::uint64_t{1} << index)) {
        if (!AfterTagged)
            r.fail_unplaced(duplicate_field(key));
        return kKeyFailed;
    }
    // The colon, and the one space pretty text puts after it, without a
    // branch for the space.
    const std::string_view text = r.text();
    const std::size_t at = r.offset();
    if (!r.failed() && text.size() - at >= 2 && text[at] == ':')
        r.advance_to(at + 1 + static_cast<std::size_t>(text[at + 1] == ' '));
    else if (!parse_colon(r))
        return kKeyFailed;
    return index;
}

// The members of the object form. `AfterTagged`, for a case whose tag was
// read before (see read_members_after_tag), changes only what happens off
// the common road; the two kinds are compiled apart, so that the plain
// record tests nothing for it.
template <bool AfterTagged>
[[gnu::noinline]] bool read_map_form(const RecordTable& t, Reader& r, void* out,
                                     const AfterTag* after_tag) {
    const int n = static_cast<int>(t.count);
    KeyOrder& order = key_order(t);
    std::uint64_t seen = 0;
    int last = -1; // the field of the previous key
    bool first = AfterTagged ? after_tag->first : true;
    for (;;) {
        Next next = map_has_next_key(r, first);
        if (next == Next::Failed)
            return false;
        if (next == Next::End)
            break;
        // The key that came after the previous one last time is recognised
        // without reading it, with its colon and the one space pretty text
        // puts after that: the value's reader finds its first byte at once
        // (every value reader passes white space first, so nothing else
        // changes). Any other key, or one written otherwise, is read and
        // looked up by other_key, and then taken as the guess for the next
        // time.
        int index = order.follow[last + 1];
        if (index < n && take_key(r, t, index)) [[likely]] {
            if (seen & (std::uint64_t{1} << index)) [[unlikely]]
                return guessed_key_again(t, r, index, AfterTagged);
        } else {
            index = other_key<AfterTagged>(t, r, order, last, seen, after_tag);
            if (index < 0) {
                if (index == kKeySkipped)
                    continue;
                return false;
            }
        }
        seen |= std::uint64_t{1} << index;
        last = index;
        if (!t.fields[index].text(r, out))
            return false;
    }
    if (AfterTagged)
        return fill_absent(t, out, seen | after_tag->fresh, false) < 0;
    const int missing = fill_absent(t, out, seen, false);
    if (missing >= 0) [[unlikely]]
        return r.fail_unplaced(missing_field(t.keys[missing]));
    return true;
}

bool read_seq_form(const RecordTable& t, Reader& r, void* out) {
    const std::size_t n = t.count;
    bool first = true;
    std::size_t present = 0;
    for (; present < n; ++present) {
        Next next = seq_has_next(r, first);
        if (next == Next::Failed)
            return false;
        if (next == Next::End)
            break;
        if (!t.fields[present].text(r, out))
            return false;
    }
    // The elements present count as seen; the rest take their defaults.
    const int missing = fill_absent(t, out, first_bits(present), true);
    if (missing >= 0)
        return r.fail_unplaced(
            invalid_length(static_cast<std::size_t>(missing), struct_with_elements(t)));
    return true;
}

} // namespace

bool read_record_text(const TypeReader& self, Reader& r, void* out) {
    const RecordTable& t = *static_cast<const RecordTable*>(self.table);
    if (r.failed())
        return false;
    int c = r.skip_ws();
    if (c < 0)
        return r.fail_peek(msg::eof_value);
    if (c == '{') {
        if (!r.enter())
            return false;
        r.bump();
        bool ok = read_map_form<false>(t, r, out, nullptr);
        r.leave();
        if (ok)
            return end_map(r);
        settle_map(r);
        return r.place_error();
    }
    if (c == '[') {
        if (!r.enter())
            return false;
        r.bump();
        bool ok = read_seq_form(t, r, out);
        r.leave();
        if (ok)
            return end_seq(r);
        settle_seq(r);
        return r.place_error();
    }
    return fail_invalid_type(r, struct_name(t));
}

bool read_members_after_tag(const RecordTable& t, Reader& r, void* out, const AfterTag& rules) {
    return read_map_form<true>(t, r, out, &rules);
}

bool read_record_tree(const TypeReader& self, Tree& tr, const Value& v, void* out) {
    const RecordTable& t = *static_cast<const RecordTable*>(self.table);
    const std::size_t n = t.count;
    if (const Object* o = v.as_object()) {
        std::uint64_t seen = 0;
        int next_key = 0;
        for (const auto& [key, value] : *o) {
            int index = find_key(t, key, next_key);
            if (index >= 0)
                next_key = index + 1;
            if (index < 0) {
                if (t.deny_unknown)
                    return tr.fail(unknown_field(key, t.keys, t.count));
                continue;
            }
            const std::uint64_t bit = std::uint64_t{1} << index;
            if (seen & bit)
                return tr.fail(duplicate_field(key));
            seen |= bit;
            if (!t.fields[index].tree(tr, value, out))
                return false;
        }
        const int missing = fill_absent(t, out, seen, false);
        if (missing >= 0)
            return tr.fail(missing_field(t.keys[missing]));
        return true;
    }
    if (const Array* a = v.as_array()) {
        const std::size_t present = std::min(a->size(), n);
        for (std::size_t i = 0; i < present; ++i)
            if (!t.fields[i].tree(tr, (*a)[i], out))
                return false;
        const int missing = fill_absent(t, out, first_bits(present), true);
        if (missing >= 0)
            return tr.fail(
                invalid_length(static_cast<std::size_t>(missing), struct_with_elements(t)));
        if (a->size() > n)
            return tr.fail(invalid_length(a->size(), tr.content() ? elements_in_sequence(n)
                                                                  : "fewer elements in array"));
        return true;
    }
    return tr.fail(invalid_type(tr.describe(v), struct_name(t)));
}

// --- tagged unions ------------------------------------------------------------------------------

namespace {
// "internally tagged enum {name}", the expectation every read of a union
// passes on and only a failing one shows: made on the stack, not the heap.
class UnionName {
public:
    explicit UnionName(const UnionTable& u) {
        constexpr std::string_view prefix = "internally tagged enum ";
        const std::size_t n = prefix.size() + u.name.size();
        if (n <= sizeof(local_)) {
            std::memcpy(local_, prefix.data(), prefix.size());
            std::memcpy(local_ + prefix.size(), u.name.data(), u.name.size());
            text_ = std::string_view(local_, n);
        } else {
            long_ = std::string(prefix) + std::string(u.name);
            text_ = long_;
        }
    }
    UnionName(const UnionName&) = delete;
    UnionName& operator=(const UnionName&) = delete;
    operator std::string_view() const { return text_; }

private:
    char local_[96];
    std::string long_;
    std::string_view text_;
};
} // namespace

// From text: the object is buffered, then its case is read from the buffer,
// so payload errors have no position of their own.
bool read_union_text(const TypeReader& self, Reader& r, void* out) {
    const UnionTable& u = *static_cast<const UnionTable*>(self.table);
    std::size_t index = 0;
    Value payload;
    if (!read_tagged(r, u.tag, u.names, u.count, UnionName(u), index, payload, u.other))
        return false;
    Tree t{Tree::Mode::Content, {}, r.null_as_unit(), true};
    if (!u.cases[index](t, payload, out))
        return r.fail_unplaced(std::move(t.error.message));
    return true;
}

bool read_union_tree(const TypeReader& self, Tree& t, const Value& v, void* out) {
    const UnionTable& u = *static_cast<const UnionTable*>(self.table);
    std::size_t index = 0;
    Value payload;
    if (!read_tagged(t, v, u.tag, u.names, u.count, UnionName(u), index, payload, u.other))
        return false;
    Tree inner{Tree::Mode::Content, {}, t.null_as_unit, true};
    if (!u.cases[index](inner, payload, out))
        return t.fail(std::move(inner.error.message));
    return true;
}

// --- entry points
// ---------------------------------------------------------------------------------

bool read_with(const TypeReader& d, Reader& r, void* out, Error& error) {
    if (d.text(d, r, out))
        return true;
    error = r.take_error();
    return false;
}

bool read_worded(const TypeReader& d, Reader& r, bool null_as_unit, void* out, Error& error) {
    const bool before = r.null_as_unit();
    r.set_null_as_unit(null_as_unit);
    const bool ok = read_with(d, r, out, error);
    r.set_null_as_unit(before);
    return ok;
}

bool text_with(const TypeReader& d, std::string_view text, ParseOptions options, void* out,
               Error& error) {
    Reader r(text, options);
    if (d.text(d, r, out) && end_of_text(r))
        return true;
    error = r.take_error();
    return false;
}

bool tree_with(const TypeReader& d, Tree::Mode mode, const Value& v, void* out, Error& error,
               bool null_as_unit) {
    Tree t{mode, {}, null_as_unit};
    if (d.tree(d, t, v, out))
        return true;
    error = std::move(t.error);
    return false;
}

} // namespace detail

} // namespace jsonkit

JSON_READERS(std::string);
JSON_READERS(bool);
JSON_READERS(std::int64_t);
JSON_READERS(double);
JSON_READERS(float);
JSON_READERS(std::int32_t);
JSON_READERS(std::uint8_t);
JSON_READERS(std::uint32_t);
JSON_READERS(std::uint64_t);
JSON_READERS(std::optional<float>);
JSON_READERS(std::optional<bool>);
JSON_READERS(std::optional<std::int32_t>);
JSON_READERS(std::optional<std::uint32_t>);
JSON_READERS(jsonkit::Value);
JSON_READERS(std::optional<std::string>);
JSON_READERS(std::optional<std::int64_t>);
JSON_READERS(std::vector<std::string>);
JSON_READERS(std::vector<std::int64_t>);
JSON_READERS(std::optional<std::vector<std::string>>);
