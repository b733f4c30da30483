// The shared small readers, and counts and positions of command arguments.
#include "scribola_engine/json/primitives.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "describe.hpp"

// Turns JSON into optional texts, numbers, flags, index lists and index pairs, and writes floats
// and points back out. Input arrives either as a live reader, consumed as it goes, or as a value
// already parsed, which can be looked at again. The plain typed functions only pick a type for one
// of three small templates, while the index functions walk arrays themselves and build on one
// another. Failures travel back as the error side of the result, and the list readers stop at the
// first one, so a caller never receives part of a list.
bool jsonkit::Codec<scribola_doc::OptText>::read(Reader& r, scribola_doc::OptText& out) {
    bool is_null = false;
    if (!jsonkit::read_null_if_present(r, is_null))
        return false;
    if (is_null) {
        // A null clears whatever the caller's object held before, so a reused record keeps no
        // stale text.
        out.reset();
        return true;
    }
    std::string_view s;
    if (!jsonkit::read_str(r, s))
        return false;
    // The texts read last on this thread, by a hash of length and up to
    // eight bytes at each end: an equal one is shared instead of stored
    // again. They are immutable, so sharing one with another document
    // changes nothing it holds. A run's or paragraph's properties name a
    // few dozen texts (fonts, styles, languages, anchors) over and over;
    // with fewer slots or a weaker hash they kept pushing each other out.
    constexpr std::size_t kSlots = 64;
    // One table per thread needs no lock; each slot keeps its text alive until another text
    // replaces it or the thread ends.
    thread_local scribola_doc::OptText recent[kSlots];
    std::uint64_t head = 0, tail = 0;
    const std::size_t n = std::min<std::size_t>(s.size(), 8);
    // An empty text skips the copies, since its data pointer may be null, and leaves both words
    // zero. The two ends may overlap: with 10 bytes, head takes bytes 0 to 7 and tail bytes 2 to
    // 9; with 3 bytes, both hold the same three.
    if (n != 0) {
        std::memcpy(&head, s.data(), n);
        std::memcpy(&tail, s.data() + s.size() - n, n);
    }
    const std::uint64_t mixed =
        (head ^ (tail * 0x9E3779B97F4A7C15ULL) ^ s.size()) * 0xD6E8FEB86659FD93ULL;
    // Shifting a 64-bit number right by 58 leaves its top six bits, 0 to 63, which is exactly the
    // range of kSlots. The two must change together, or the index overruns the table or leaves
    // slots idle.
    scribola_doc::OptText& slot = recent[mixed >> 58];
    // The whole text is compared, not the hash, so two texts that land in one slot cost a
    // replacement but never yield the wrong text.
    if (!(slot == s))
        slot = scribola_doc::OptText(s);
    out = slot;
    return true;
}

JSON_READERS(std::optional<std::uint8_t>);
JSON_READERS(scribola_engine::json::Quad);
JSON_READERS(std::optional<scribola_engine::json::Quad>);

namespace scribola_engine::json {

namespace {

template <class T> Read<T> text(jsonkit::Reader& r) {
    return scribola_engine::json::read<T>(r);
}
template <class T> Read<T> buffer(const jsonkit::Value& v) {
    return scribola_engine::json::from_buffer<T>(v);
}
template <class T> Read<T> value(const jsonkit::Value& v) {
    return scribola_engine::json::from_value<T>(v);
}
// Sets the text alone; the error's other members keep their defaults.
Error message(std::string text) {
    Error e;
    e.message = std::move(text);
    return e;
}

} // namespace

Read<float> read_f32(jsonkit::Reader& r) {
    return text<float>(r);
}
Read<std::optional<float>> read_opt_f32(jsonkit::Reader& r) {
    return text<std::optional<float>>(r);
}
Read<bool> read_bool(jsonkit::Reader& r) {
    return text<bool>(r);
}
Read<std::optional<bool>> read_opt_bool(jsonkit::Reader& r) {
    return text<std::optional<bool>>(r);
}
Read<std::uint8_t> read_u8(jsonkit::Reader& r) {
    return text<std::uint8_t>(r);
}
Read<std::optional<std::uint8_t>> read_opt_u8(jsonkit::Reader& r) {
    return text<std::optional<std::uint8_t>>(r);
}
Read<std::uint32_t> read_u32(jsonkit::Reader& r) {
    return text<std::uint32_t>(r);
}
Read<std::optional<std::uint32_t>> read_opt_u32(jsonkit::Reader& r) {
    return text<std::optional<std::uint32_t>>(r);
}
Read<std::optional<std::int32_t>> read_opt_i32(jsonkit::Reader& r) {
    return text<std::optional<std::int32_t>>(r);
}
Read<std::string> read_string(jsonkit::Reader& r) {
    return text<std::string>(r);
}
Read<std::optional<std::string>> read_opt_string(jsonkit::Reader& r) {
    return text<std::optional<std::string>>(r);
}
Read<std::optional<Quad>> read_opt_quad(jsonkit::Reader& r) {
    return text<std::optional<Quad>>(r);
}

// Differs from read_raw only in the last flag handed to read_value, true here and false there.
Read<jsonkit::Value> read_buffered(jsonkit::Reader& r) {
    jsonkit::Value v;
    if (!jsonkit::read_value(r, v, true))
        return core_base::err(r.take_error());
    return v;
}
Read<jsonkit::Value> read_raw(jsonkit::Reader& r) {
    jsonkit::Value v;
    if (!jsonkit::read_value(r, v, false))
        return core_base::err(r.take_error());
    return v;
}
// The true result only marks success; a failed skip comes back as an error, never as false.
Read<bool> skip_value(jsonkit::Reader& r) {
    if (!jsonkit::skip_value(r))
        return core_base::err(r.take_error());
    return true;
}

Read<std::optional<bool>> opt_bool_from_buffer(const jsonkit::Value& node) {
    return buffer<std::optional<bool>>(node);
}
Read<std::optional<float>> opt_f32_from_buffer(const jsonkit::Value& node) {
    return buffer<std::optional<float>>(node);
}
Read<std::uint8_t> u8_from_value(const jsonkit::Value& v) {
    return value<std::uint8_t>(v);
}
Read<std::uint8_t> u8_from_buffer(const jsonkit::Value& node) {
    return buffer<std::uint8_t>(node);
}
Read<std::uint32_t> u32_from_value(const jsonkit::Value& v) {
    return value<std::uint32_t>(v);
}
Read<std::uint32_t> u32_from_buffer(const jsonkit::Value& node) {
    return buffer<std::uint32_t>(node);
}
Read<Quad> quad_from_buffer(const jsonkit::Value& node) {
    return buffer<Quad>(node);
}
// Order and duplicates are kept, and an empty array gives an empty path. Each element must pass as
// a 32-bit unsigned number.
Read<Path> indices_from_value(const jsonkit::Value& v) {
    const jsonkit::Array* a = v.as_array();
    if (!a)
        return core_base::err(message(jsonkit::invalid_type(jsonkit::describe(v, true), "a sequence")));
    Path out;
    // The cap limits only the memory taken up front: an array of 5000 is still read whole, with
    // the vector growing past 4096.
    out.reserve(std::min<std::size_t>(a->size(), 4096));
    for (const jsonkit::Value& e : *a) {
        auto n = u32_from_value(e);
        if (!n)
            return core_base::err(std::move(n).error());
        out.push_back(*n);
    }
    return out;
}

// Accepts the full 64-bit range, unlike the 32-bit elements of indices_from_value. The local tree
// is there to collect the error, which is moved out on failure.
Read<std::uint64_t> index_from_value(const jsonkit::Value& v) {
    jsonkit::Tree t{jsonkit::Tree::Mode::Parsed, {}, true};
    std::uint64_t n = 0;
    if (!jsonkit::read_unsigned(t, v, UINT64_MAX, "usize", n))
        return core_base::err(std::move(t.error));
    return n;
}

// Reads one element per call, with the caller holding the position. Running out is a success with
// an empty optional, distinct from an error. For [4, 7] and next at 1, it returns 7 and sets next
// to 2; the following call returns empty.
Read<std::optional<std::uint64_t>> next_index_in_value(const jsonkit::Array& elements,
                                                       std::size_t& next) {
    if (next >= elements.size())
        return std::optional<std::uint64_t>{};
    auto n = index_from_value(elements[next]);
    if (!n)
        return core_base::err(std::move(n).error());
    // Advanced only after a good read, so on failure next still points at the offending element.
    ++next;
    return std::optional<std::uint64_t>{*n};
}

Read<std::vector<IndexPair>> index_pairs_from_value(const jsonkit::Value& v) {
    constexpr std::string_view kPair = "a tuple of size 2";
    const jsonkit::Array* a = v.as_array();
    if (!a)
        return core_base::err(message(jsonkit::invalid_type(jsonkit::describe(v, true), "a sequence")));
    std::vector<IndexPair> out;
    // Reserved for the given length, but no more than a sane bound: the
    // length is outside input.
    out.reserve(std::min<std::size_t>(a->size(), 65536));
    for (const jsonkit::Value& e : *a) {
        const jsonkit::Array* pair = e.as_array();
        if (!pair)
            return core_base::err(message(jsonkit::invalid_type(jsonkit::describe(e, true), kPair)));
        if (pair->size() < 2)
            return core_base::err(message(jsonkit::invalid_length(pair->size(), kPair)));
        auto first = index_from_value((*pair)[0]);
        if (!first)
            return core_base::err(std::move(first).error());
        auto second = index_from_value((*pair)[1]);
        if (!second)
            return core_base::err(std::move(second).error());
        // Excess length is checked after both elements, which decides the error reported: [1, 2,
        // 3] fails for its length, but a bad first element in a triple is reported instead.
        if (pair->size() > 2)
            return core_base::err(
                message(jsonkit::invalid_length(pair->size(), "fewer elements in array")));
        out.emplace_back(*first, *second);
    }
    return out;
}

// JSON has no NaN or infinity, so these become null like a missing number, and the element still
// takes its place in the array.
void write_f32_element(PrettyWriter& w, std::optional<float> f) {
    if (!f || !std::isfinite(*f))
        w.null();
    else
        w.f32(*f);
}

jsonkit::Value point_to_value(float x, float y) {
    return jsonkit::Array{Out<float>::value(x), Out<float>::value(y)};
}

} // namespace scribola_engine::json
