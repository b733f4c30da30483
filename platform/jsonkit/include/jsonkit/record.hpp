#pragma once
// Records described once, read from every source.
//
// A record type declares its JSON form by specialising jsonkit::Record<T>: its
// name as error texts show it ("struct Who"), whether it refuses keys that
// are not its own, and its fields in declaration order, each with its key,
// its member, its presence rule and (where the member type alone does not
// say it) the codec that reads it. Enumerations specialise jsonkit::Enum<E>
// (their names in declaration order), tagged unions jsonkit::Union<U> (the tag
// key, the case names, and a std::variant of the case records).
//
// From the declaration follow the readers of JSON text (jsonkit::Reader, in
// one pass without a tree), of buffered content (the payload of a tagged
// union: a tree that keeps repeated keys) and of a parsed value tree. They
// all follow the same rules and give the same error texts; text errors carry
// the position where the reader of the enclosing value stood, buffered ones
// none until they pass back through a reader of text.
//
// This header is for the one unit that describes a type and builds its table
// (JSON_READERS); code that only reads includes json/readers.hpp. Options of
// a record besides `name` and `fields`: `kind` (the word before the name in
// errors, "struct" unless given), `deny_unknown` (unknown keys fail),
// `whole_array` (the array form needs every element, defaulted ones too) and
// `plural_count` (a short array form of one field is "with 1 elements").
// Options of an enumeration besides `names`: `values` (parallel to names,
// the enumerator each stands for, so that aliases name one value twice) and
// `by_index`. Untagged choices are read by UntaggedCodec.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core_base/result.hpp"
#include "jsonkit/pull.hpp"
#include "jsonkit/readers.hpp"
#include "jsonkit/value.hpp"

namespace jsonkit {

// --- declarations -----------------------------------------------------------------------

// A type is read by its Codec: `static bool read(Reader&, T&)` and
// `static bool read(Tree&, const Value&, T&)`. Types without a codec of their
// own (records, enumerations, unions, and any type whose table is built in
// another unit) are read through their table of readers: one indirect call.
template <class T, class = void> struct Codec {
    using erased = void;
    static bool read(Reader& r, T& out) {
        const TypeReader& d = Readers<T>::table;
        return d.text(d, r, &out);
    }
    static bool read(Tree& t, const Value& v, T& out) {
        const TypeReader& d = Readers<T>::table;
        return d.tree(d, t, v, &out);
    }
};

template <class T> struct Record; // name, deny_unknown, fields
template <class E> struct Enum;   // names
template <class U>
struct Union; // name, tag, names; U is a std::variant of records
              // (optional `other`: see UnionTable)

enum class Presence : std::uint8_t {
    Required, // a missing key or element fails the read
    Default,  // an absent key or a missing trailing element takes the default
    Optional, // std::optional: an absent key is none; the array form needs the element
};

// When a writer puts a member out. Auto: always, except an optional member
// without a value, which is left out.
enum class Written : std::uint8_t {
    Auto,
    Always,
    NullWhenAbsent,  // an optional member without a value is written as null
    OmitWhenFalse,   // a boolean member that is false is left out
    OmitWhenEmpty,   // a list without elements (or a record its type calls empty)
    OmitWhenDefault, // a member equal to its declared default is left out
};

template <class T, class F, class C> struct Field {
    using record_type = T;
    using member_type = F;
    using codec = C;
    std::string_view key;
    F T::*member;
    Presence presence;
    F (*fallback)() = nullptr; // the declared default, when not the empty value
    Written written = Written::Auto;
    // Whether `fallback` is given. Kept apart from the pointer: where null
    // pointer checks are kept (the sanitizers), a function's address is not
    // known to differ from null while the tables are built.
    bool has_fallback = false;

    // The same field with another writing rule.
    constexpr Field write(Written rule) const {
        Field f = *this;
        f.written = rule;
        return f;
    }
};

namespace detail {
template <class C, class F> using codec_for = std::conditional_t<std::is_void_v<C>, Codec<F>, C>;
}

template <class C = void, class T, class F> constexpr auto required(std::string_view key, F T::*m) {
    return Field<T, F, detail::codec_for<C, F>>{key, m, Presence::Required};
}
template <class C = void, class T, class F>
constexpr auto defaulted(std::string_view key, F T::*m) {
    return Field<T, F, detail::codec_for<C, F>>{key, m, Presence::Default};
}
template <class C = void, class T, class F>
constexpr auto defaulted(std::string_view key, F T::*m, F (*fallback)()) {
    Field<T, F, detail::codec_for<C, F>> f{key, m, Presence::Default, fallback};
    f.has_fallback = true;
    return f;
}
template <class C = void, class T, class F> constexpr auto optional(std::string_view key, F T::*m) {
    return Field<T, F, detail::codec_for<C, F>>{key, m, Presence::Optional};
}

template <class T, class = void> struct is_record : std::false_type {};
template <class T>
struct is_record<T, std::void_t<decltype(Record<T>::fields)>> : std::true_type {};
template <class T, class = void> struct is_enum : std::false_type {};
template <class T> struct is_enum<T, std::void_t<decltype(Enum<T>::names)>> : std::true_type {};
template <class T, class = void> struct is_union : std::false_type {};
template <class T> struct is_union<T, std::void_t<decltype(Union<T>::tag)>> : std::true_type {};

// --- texts ------------------------------------------------------------------------------

// "`a`", "`a` or `b`", "one of `a`, `b`, `c`".
std::string one_of(const std::string_view* names, std::size_t count);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
std::string unknown_field(std::string_view key, const std::string_view* names, std::size_t count);
std::string unknown_variant(std::string_view name, const std::string_view* names,
                            std::size_t count);
std::string invalid_length(std::size_t length, std::string_view expected);
// "2 elements in sequence", "1 element in sequence".
std::string elements_in_sequence(std::size_t count);

namespace detail {
// After an error that has no position yet: consume what end_map or end_seq
// would (white space and the closing bracket), so that the error takes the
// position where the reader of the enclosing value stands.
void settle_map(Reader& r);
void settle_seq(Reader& r);
// The case index named by a tag. With `other`, a tag that names no case
// gives the index `count` (the catch-all case after the named ones).
bool read_tag(Reader& r, const std::string_view* names, std::size_t count, std::size_t& index,
              bool other = false);
bool read_tag(Tree& t, const Value& v, const std::string_view* names, std::size_t count,
              std::size_t& index, bool other = false);
bool read_enum_index(Reader& r, const std::string_view* names, std::size_t count,
                     std::size_t& index);
// With `by_index`, buffered content may also name a value by its position.
bool read_enum_index(Tree& t, const Value& v, const std::string_view* names, std::size_t count,
                     std::size_t& index, bool by_index = false);
// Reads a tagged object or array from text: the case index and its payload
// as buffered content.
bool read_tagged(Reader& r, std::string_view tag, const std::string_view* names, std::size_t count,
                 std::string_view expected, std::size_t& index, Value& payload, bool other = false);
bool read_tagged(Tree& t, const Value& v, std::string_view tag, const std::string_view* names,
                 std::size_t count, std::string_view expected, std::size_t& index, Value& payload,
                 bool other = false);
} // namespace detail

// --- scalar codecs ------------------------------------------------------------------------

template <> struct Codec<std::string> {
    static bool read(Reader& r, std::string& out) { return read_string(r, out); }
    static bool read(Tree& t, const Value& v, std::string& out);
};
template <> struct Codec<bool> {
    static bool read(Reader& r, bool& out) { return read_bool(r, out); }
    static bool read(Tree& t, const Value& v, bool& out);
};
template <> struct Codec<std::int64_t> {
    static bool read(Reader& r, std::int64_t& out) { return read_i64(r, out); }
    static bool read(Tree& t, const Value& v, std::int64_t& out);
};
template <> struct Codec<double> {
    static bool read(Reader& r, double& out) { return read_f64(r, out); }
    static bool read(Tree& t, const Value& v, double& out);
};
// From a tree the number's double is rounded to the nearest float; a double
// beyond the float range is refused ("invalid value: floating point `{}`,
// expected f32") rather than made infinite, so that whatever one reader takes
// the text reader takes too.
template <> struct Codec<float> {
    static bool read(Reader& r, float& out) { return read_f32(r, out); }
    static bool read(Tree& t, const Value& v, float& out);
};
template <> struct Codec<std::int32_t> {
    static bool read(Reader& r, std::int32_t& out) { return read_i32(r, out); }
    static bool read(Tree& t, const Value& v, std::int32_t& out);
};

// Unsigned integers up to a width, named in errors as the width's type.
bool read_unsigned(Tree& t, const Value& v, std::uint64_t max, std::string_view type,
                   std::uint64_t& out);
template <class U, std::uint64_t Max, const char* Name> struct UnsignedCodec {
    static bool read(Reader& r, U& out) {
        std::uint64_t n = 0;
        if (!jsonkit::read_unsigned(r, Max, Name, n))
            return false;
        out = static_cast<U>(n);
        return true;
    }
    static bool read(Tree& t, const Value& v, U& out) {
        std::uint64_t n = 0;
        if (!jsonkit::read_unsigned(t, v, Max, Name, n))
            return false;
        out = static_cast<U>(n);
        return true;
    }
};
inline constexpr char kU8[] = "u8";
inline constexpr char kU32[] = "u32";
inline constexpr char kU64[] = "u64";
inline constexpr char kUsize[] = "usize";
template <> struct Codec<std::uint8_t> : UnsignedCodec<std::uint8_t, 0xFF, kU8> {};
template <> struct Codec<std::uint32_t> : UnsignedCodec<std::uint32_t, 0xFFFFFFFF, kU32> {};
template <> struct Codec<std::uint64_t> : UnsignedCodec<std::uint64_t, UINT64_MAX, kU64> {};
// A count (64 bits), named "usize".
using Usize = UnsignedCodec<std::uint64_t, UINT64_MAX, kUsize>;

// A free JSON value, kept as read.
template <> struct Codec<Value> {
    static bool read(Reader& r, Value& out) { return read_value(r, out); }
    static bool read(Tree&, const Value& v, Value& out) {
        out = v;
        return true;
    }
};

// --- optional and list --------------------------------------------------------------------

// null is none; anything else is read as X.
template <class X, class C = Codec<X>> struct OptionalCodec {
    static bool read(Reader& r, std::optional<X>& out) {
        bool is_null = false;
        if (!read_null_if_present(r, is_null))
            return false;
        if (is_null) {
            out.reset();
            return true;
        }
        if (!out)
            out.emplace();
        return C::read(r, *out);
    }
    static bool read(Tree& t, const Value& v, std::optional<X>& out) {
        if (v.is_null()) {
            out.reset();
            return true;
        }
        if (!out)
            out.emplace();
        return C::read(t, v, *out);
    }
};
namespace detail {
// Whether X is read through its table. A list, optional or map of such a type
// is read through a table of its own as well, built once (JSON_READERS), not
// in every unit that describes a record holding one.
template <class X> inline constexpr bool erased_v = requires {
    typename Codec<X>::erased;
};
} // namespace detail

template <class X>
struct Codec<std::optional<X>, std::enable_if_t<!detail::erased_v<X>>> : OptionalCodec<X> {};

// Elements of a list being read, constructed in place.
struct ListChunk {
    void* data;
    std::size_t count;
};
// How a list of one element type is read: the element's size and the few
// operations the walker of the list (list.cpp) needs. Only these small
// functions are instantiated per element type; the walker, with its chunks
// and growth, is compiled once.
struct ListTable {
    std::size_t size;
    void (*construct)(void* at); // the empty value, in place
    void (*destroy)(void* first, std::size_t count);
    // Replaces the list's contents by the elements of `n` chunks (none
    // empty), moved out in order. Where moving cannot throw, each element of
    // the chunks is destroyed right after its move, while it is still in
    // cache, and adopt says so: a long list is not walked a second time only
    // to destroy what was left of it.
    bool (*adopt)(void* list, const ListChunk* chunks, std::size_t n);
    bool (*text)(Reader& r, void* element);
    bool (*tree)(Tree& t, const Value& v, void* element);
    // For a list with room of its own (`clear` below): `append` gives a new
    // element holding the empty value at its end, or nullptr when the room
    // is used up; `adopt_after` adds the chunks' elements behind those
    // already in the list and gives back room far beyond its length.
    void* (*append)(void* list) = nullptr;
    bool (*adopt_after)(void* list, const ListChunk* chunks, std::size_t n) = nullptr;
    // A list with room inside itself is emptied before its first element
    // and read straight into that room; what does not fit goes through the
    // chunks and behind it (append and adopt_after are needed with it).
    void (*clear)(void* list) = nullptr;
};

namespace detail {
bool read_list(const ListTable& l, Reader& r, void* out);
bool read_list(const ListTable& l, Tree& t, const Value& v, void* out);

template <class X> void list_construct(void* at) {
    ::new (at) X{};
}
template <class X> void list_destroy(void* first, std::size_t count) {
    std::destroy_n(static_cast<X*>(first), count);
}
// Moves the chunks' elements onto the end of `v`. When moving cannot throw
// the chunks' elements are destroyed here too (the answer says so), and the
// caller only gives their storage back.
template <class X>
bool list_move_chunks(std::vector<X>& v, const ListChunk* chunks, std::size_t n) {
    constexpr bool relocate = std::is_nothrow_move_constructible_v<X>;
    for (std::size_t i = 0; i < n; ++i) {
        X* from = static_cast<X*>(chunks[i].data);
        for (std::size_t k = 0; k < chunks[i].count; ++k) {
            v.emplace_back(std::move(from[k]));
            if constexpr (relocate)
                std::destroy_at(from + k);
        }
    }
    return relocate;
}
// The list is built with room for `room` elements, the chunks' ones first.
template <class X>
bool list_reserve(void* list, std::size_t room, const ListChunk* chunks, std::size_t n) {
    std::vector<X> v;
    v.reserve(room);
    const bool relocated = list_move_chunks(v, chunks, n);
    *static_cast<std::vector<X>*>(list) = std::move(v);
    return relocated;
}
// The list is built at its exact size in one go.
template <class X> bool list_adopt(void* list, const ListChunk* chunks, std::size_t n) {
    std::size_t total = 0;
    for (std::size_t i = 0; i < n; ++i)
        total += chunks[i].count;
    return list_reserve<X>(list, total, chunks, n);
}
template <class X, class C> bool list_text(Reader& r, void* at) {
    return C::read(r, *static_cast<X*>(at));
}
template <class X, class C> bool list_tree(Tree& t, const Value& v, void* at) {
    return C::read(t, v, *static_cast<X*>(at));
}
template <class X, class C>
inline constexpr ListTable list_table{sizeof(X),      &list_construct<X>, &list_destroy<X>,
                                      &list_adopt<X>, &list_text<X, C>,   &list_tree<X, C>};
} // namespace detail

// A JSON array of X ("a sequence").
template <class X, class C = Codec<X>> struct ListCodec {
    static_assert(alignof(X) <= alignof(std::max_align_t));
    static bool read(Reader& r, std::vector<X>& out) {
        return detail::read_list(detail::list_table<X, C>, r, &out);
    }
    static bool read(Tree& t, const Value& v, std::vector<X>& out) {
        return detail::read_list(detail::list_table<X, C>, t, v, &out);
    }
};
template <class X>
struct Codec<std::vector<X>, std::enable_if_t<!detail::erased_v<X>>> : ListCodec<X> {};

// A JSON object read entry by entry, for maps whose keys are not a record's:
// `entry()` is called with the reader on each key's opening quote, reads the
// key, the colon and the value, and answers whether they read.
template <class Entry> bool read_entries(Reader& r, std::string_view expected, Entry&& entry) {
    if (!begin_map(r, expected))
        return false;
    bool first = true;
    for (;;) {
        const Next n = map_has_next_key(r, first);
        if (n == Next::Failed)
            break;
        if (n == Next::End) {
            r.leave();
            return end_map(r);
        }
        if (!entry())
            break;
    }
    detail::settle_map(r);
    return r.place_error();
}

// A JSON object mapping names to X, ordered by name; a name given twice
// keeps the later value.
template <class X, class C = Codec<X>> struct MapCodec {
    static bool read(Reader& r, std::map<std::string, X>& out) {
        out.clear();
        return read_entries(r, "a map", [&] {
            std::string_view k;
            if (!read_key(r, k))
                return false;
            std::string key(k);
            X value{};
            if (!parse_colon(r) || !C::read(r, value))
                return false;
            out.insert_or_assign(std::move(key), std::move(value));
            return true;
        });
    }
    static bool read(Tree& t, const Value& v, std::map<std::string, X>& out) {
        const Object* o = v.as_object();
        if (!o)
            return t.fail(invalid_type(t.describe(v), "a map"));
        out.clear();
        for (const auto& [key, value] : *o) {
            X x{};
            if (!C::read(t, value, x))
                return false;
            out.insert_or_assign(key, std::move(x));
        }
        return true;
    }
};
template <class X>
struct Codec<std::map<std::string, X>, std::enable_if_t<!detail::erased_v<X>>> : MapCodec<X> {};

// A JSON array of exactly two elements ("a tuple of size 2").
template <class A, class B, class CA = Codec<A>, class CB = Codec<B>> struct PairCodec {
    static constexpr std::string_view expected = "a tuple of size 2";
    static bool read(Reader& r, std::pair<A, B>& out) {
        if (!begin_seq(r, expected))
            return false;
        bool first = true;
        bool ok = true;
        for (int i = 0; ok && i < 2; ++i) {
            Next n = seq_has_next(r, first);
            if (n == Next::Failed)
                return false;
            if (n == Next::End)
                ok = r.fail_unplaced(invalid_length(i, expected));
            else
                ok = i == 0 ? CA::read(r, out.first) : CB::read(r, out.second);
        }
        r.leave();
        if (ok)
            return end_seq(r);
        detail::settle_seq(r);
        return r.place_error();
    }
    static bool read(Tree& t, const Value& v, std::pair<A, B>& out) {
        const Array* a = v.as_array();
        if (!a)
            return t.fail(invalid_type(t.describe(v), expected));
        if (a->size() < 2)
            return t.fail(invalid_length(a->size(), expected));
        if (!CA::read(t, (*a)[0], out.first) || !CB::read(t, (*a)[1], out.second))
            return false;
        if (a->size() > 2)
            return t.fail(invalid_length(a->size(), t.content() ? elements_in_sequence(2)
                                                                : "fewer elements in array"));
        return true;
    }
};
template <class A, class B> struct Codec<std::pair<A, B>> : PairCodec<A, B> {};

// A record held by shared reference: read as X into a newly made object.
template <class X, class C = Codec<X>> struct SharedCodec {
    static bool read(Reader& r, std::shared_ptr<const X>& out) {
        auto x = std::make_shared<X>();
        if (!C::read(r, *x))
            return false;
        out = std::move(x);
        return true;
    }
    static bool read(Tree& t, const Value& v, std::shared_ptr<const X>& out) {
        auto x = std::make_shared<X>();
        if (!C::read(t, v, *x))
            return false;
        out = std::move(x);
        return true;
    }
};
template <class X> struct Codec<std::shared_ptr<const X>> : SharedCodec<X> {};

// A JSON array of exactly N elements ("an array of length N").
namespace detail {
// "an array of length N", made once at compile time: the text is passed on
// every read, and building it then cost an allocation per fixed array.
template <std::size_t N> struct LengthText {
    static constexpr std::string_view prefix = "an array of length ";
    static constexpr std::size_t digits() {
        std::size_t d = 1;
        for (std::size_t n = N; n >= 10; n /= 10)
            ++d;
        return d;
    }
    static constexpr std::array<char, prefix.size() + digits()> make() {
        std::array<char, prefix.size() + digits()> a{};
        for (std::size_t i = 0; i < prefix.size(); ++i)
            a[i] = prefix[i];
        std::size_t n = N;
        for (std::size_t i = a.size(); i-- > prefix.size(); n /= 10)
            a[i] = static_cast<char>('0' + n % 10);
        return a;
    }
    static constexpr std::array<char, prefix.size() + digits()> text = make();
    static constexpr std::string_view view() { return {text.data(), text.size()}; }
};
} // namespace detail

template <class X, std::size_t N, class C = Codec<X>> struct FixedArrayCodec {
    static std::string expected() { return std::string(detail::LengthText<N>::view()); }
    static bool read(Reader& r, std::array<X, N>& out) {
        if (!begin_seq(r, detail::LengthText<N>::view()))
            return false;
        bool first = true;
        bool ok = true;
        for (std::size_t i = 0; ok && i < N; ++i) {
            Next n = seq_has_next(r, first);
            if (n == Next::Failed)
                return false;
            if (n == Next::End)
                ok = r.fail_unplaced(invalid_length(i, detail::LengthText<N>::view()));
            else if (!C::read(r, out[i]))
                return false;
        }
        r.leave();
        if (ok)
            return end_seq(r);
        detail::settle_seq(r);
        return r.place_error();
    }
    static bool read(Tree& t, const Value& v, std::array<X, N>& out) {
        const Array* a = v.as_array();
        if (!a)
            return t.fail(invalid_type(t.describe(v), detail::LengthText<N>::view()));
        for (std::size_t i = 0; i < N; ++i) {
            if (i >= a->size())
                return t.fail(invalid_length(a->size(), detail::LengthText<N>::view()));
            if (!C::read(t, (*a)[i], out[i]))
                return false;
        }
        if (a->size() > N)
            return t.fail(invalid_length(a->size(), t.content() ? elements_in_sequence(N)
                                                                : "fewer elements in array"));
        return true;
    }
};
template <class X, std::size_t N> struct Codec<std::array<X, N>> : FixedArrayCodec<X, N> {};

// A choice without a tag: the value is buffered and each alternative of the
// std::variant V is tried on it in declared order; the first that reads
// wins. When none does: "data did not match any variant of untagged enum
// {Name}".
std::string no_untagged_match(std::string_view name);
template <class V, const char* Name> struct UntaggedCodec {
    template <std::size_t I = 0>
    static bool attempt(const Value& v, Tree::Mode mode, bool null_as_unit, V& out) {
        if constexpr (I == std::variant_size_v<V>) {
            return false;
        } else {
            Tree t{mode, {}, null_as_unit};
            std::variant_alternative_t<I, V> alt{};
            if (Codec<decltype(alt)>::read(t, v, alt)) {
                out.template emplace<I>(std::move(alt));
                return true;
            }
            return attempt<I + 1>(v, mode, null_as_unit, out);
        }
    }
    static bool read(Reader& r, V& out) {
        Value v;
        if (!read_value(r, v, true))
            return false;
        if (attempt(v, Tree::Mode::Content, r.null_as_unit(), out))
            return true;
        r.fail_unplaced(no_untagged_match(Name));
        return r.place_error();
    }
    static bool read(Tree& t, const Value& v, V& out) {
        if (attempt(v, t.mode, t.null_as_unit, out))
            return true;
        return t.fail(no_untagged_match(Name));
    }
};

// --- the tables ------------------------------------------------------------------------
//
// A record's table lists its keys and, per field, its presence rule and three
// readers of the member (from text, from a tree, and its value for absence).
// The walkers of the table (record.cpp) are ordinary functions: only these
// small per-field functions are instantiated per record, once, in the unit
// that describes it. Each finds its member and hands it to code shared by
// all members of the same type.

struct FieldReader {
    Presence presence;
    bool (*text)(Reader& r, void* record);
    bool (*tree)(Tree& t, const Value& v, void* record);
    void (*absent)(void* record); // the declared default, or the empty value
};

// A key with its quotes and the colon after it (`"key":`), in the first
// bytes of sixteen, and in the last their count: the walker recognises the
// key it expects by one comparison of sixteen bytes of text. The count is
// 0 for a key too long for that, which is compared as it is.
struct alignas(16) KeyPattern {
    char bytes[16];
};

struct RecordTable {
    std::string_view kind; // "struct", or "struct variant" for the case of a union
    std::string_view name;
    bool deny_unknown;
    // The array form needs every element, defaulted ones too.
    bool whole_array;
    std::size_t count; // at most 64
    const std::string_view* keys;
    const FieldReader* fields;
    // Parallel to keys: each as the object form writes it before its value.
    const KeyPattern* patterns = nullptr;
    // The field count in a short array form's error reads "elements" even
    // for one field: the wording of the card nodes' errors.
    bool plural_count = false;
};

struct EnumTable {
    // Every accepted name in declared order, aliases included.
    const std::string_view* names;
    std::size_t count;
    // Inside buffered content the zero-based index of a name also names it.
    // Declared by `by_index = true`.
    bool by_index = false;
    // With aliases, the enumerator each name stands for (declared by
    // `values`, parallel to `names`); otherwise name i is enumerator i.
    const std::uint8_t* values = nullptr;
};

struct UnionTable {
    std::string_view name;
    std::string_view tag;
    const std::string_view* names;
    std::size_t count;
    // Reads case i from buffered content into the union.
    bool (*const* cases)(Tree& t, const Value& payload, void* out);
    // The union has one case more than names: any tag that names no case
    // (a text, or inside buffered content an index past the names) reads as
    // that last case instead of failing. Declared by `other = true`.
    bool other = false;
};

namespace detail {

bool read_record_text(const TypeReader& self, Reader& r, void* out);
// The members of a record inside an object whose tag has been read already,
// for a reader that takes a tagged case straight from the text instead of
// buffering the object: the object's members up to its closing brace (not
// consumed, nor its level left), by the walker of read_record_text. A key
// that is `tag` again, a key read twice, an unknown key where the record
// refuses them and a required field left out fail without an error of
// their own, for the caller to go back and read the object the buffered
// way, which raises them; unknown keys are read as the buffer would hold
// them. Absent fields take their absence rule except those in `fresh` (bit
// i for field i), which a record just made holds already. With `first`, no
// member came before.
struct AfterTag {
    std::string_view tag;
    std::uint64_t fresh = 0;
    bool first = false;
};
bool read_members_after_tag(const RecordTable& t, Reader& r, void* out, const AfterTag& rules);
bool read_record_tree(const TypeReader& self, Tree& t, const Value& v, void* out);
bool read_union_text(const TypeReader& self, Reader& r, void* out);
bool read_union_tree(const TypeReader& self, Tree& t, const Value& v, void* out);

template <class T> constexpr std::size_t field_count() {
    return std::tuple_size_v<std::decay_t<decltype(Record<T>::fields)>>;
}

template <class T> constexpr std::array<std::string_view, field_count<T>()> field_keys() {
    return std::apply(
        [](const auto&... f) { return std::array<std::string_view, sizeof...(f)>{f.key...}; },
        Record<T>::fields);
}

template <class T, std::size_t I> bool field_text(Reader& r, void* o) {
    const auto& f = std::get<I>(Record<T>::fields);
    return std::decay_t<decltype(f)>::codec::read(r, static_cast<T*>(o)->*f.member);
}
template <class T, std::size_t I> bool field_tree(Tree& t, const Value& v, void* o) {
    const auto& f = std::get<I>(Record<T>::fields);
    return std::decay_t<decltype(f)>::codec::read(t, v, static_cast<T*>(o)->*f.member);
}
// Out of line, so that the fields of one type share it.
template <class F> [[gnu::noinline]] void reset_member(F& m) {
    m = F{};
}
template <class X> inline constexpr bool is_vector_v = false;
template <class X, class A> inline constexpr bool is_vector_v<std::vector<X, A>> = true;
// An absent member takes the empty value. The record was mostly made just
// before it was read, so the common kinds look whether they already hold it
// before they write: most fields of a large record are absent from most
// replies, and this runs for each of them.
template <class F> inline void clear_member(F& m) {
    if constexpr (std::is_arithmetic_v<F> || std::is_enum_v<F>) {
        m = F{};
    } else if constexpr (std::is_same_v<F, std::string> || is_vector_v<F>) {
        if (!m.empty())
            m.clear();
    } else if constexpr (requires {
                             m.has_value();
                             m.reset();
                         }) {
        if (m.has_value())
            m.reset();
    } else {
        reset_member(m);
    }
}
// A codec may say what absence means for its member (`static void
// absent(F&)`): for members that hold several fields, of which one is absent.
template <class T, std::size_t I> void field_empty(void* o) {
    const auto& f = std::get<I>(Record<T>::fields);
    using C = typename std::decay_t<decltype(f)>::codec;
    auto& m = static_cast<T*>(o)->*f.member;
    if constexpr (requires { C::absent(m); })
        C::absent(m);
    else
        clear_member(m);
}
template <class T, std::size_t I> void field_default(void* o) {
    const auto& f = std::get<I>(Record<T>::fields);
    static_cast<T*>(o)->*f.member = f.fallback();
}
template <class T, std::size_t I> constexpr FieldReader field_reader() {
    constexpr const auto& f = std::get<I>(Record<T>::fields);
    void (*absent)(void*) = &field_empty<T, I>;
    if constexpr (f.has_fallback)
        absent = &field_default<T, I>;
    return {f.presence, &field_text<T, I>, &field_tree<T, I>, absent};
}
template <class T, std::size_t... I>
constexpr std::array<FieldReader, sizeof...(I)> field_readers(std::index_sequence<I...>) {
    return {field_reader<T, I>()...};
}

template <class T> constexpr RecordTable make_record_table();

template <class T> inline constexpr auto record_keys = field_keys<T>();
template <class T>
inline constexpr auto
    record_fields = field_readers<T>(std::make_index_sequence<field_count<T>()>());
template <class T> inline constexpr RecordTable record_table = make_record_table<T>();

template <class T> constexpr bool keys_unique() {
    const auto& keys = record_keys<T>;
    for (std::size_t i = 0; i < keys.size(); ++i)
        for (std::size_t j = i + 1; j < keys.size(); ++j)
            if (keys[i] == keys[j])
                return false;
    return true;
}

template <class T> constexpr std::array<KeyPattern, field_count<T>()> key_patterns() {
    std::array<KeyPattern, field_count<T>()> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::string_view key = record_keys<T>[i];
        if (key.size() + 3 > 15)
            continue;
        char* b = out[i].bytes;
        b[0] = '"';
        for (std::size_t j = 0; j < key.size(); ++j)
            b[1 + j] = key[j];
        b[key.size() + 1] = '"';
        b[key.size() + 2] = ':';
        b[15] = static_cast<char>(key.size() + 3);
    }
    return out;
}
template <class T> inline constexpr auto record_key_patterns = key_patterns<T>();

template <class T> constexpr RecordTable make_record_table() {
    static_assert(field_count<T>() <= 64, "records have at most 64 fields");
    // The reader finds a key by any order of search.
    static_assert(keys_unique<T>(), "a record names each key once");
    RecordTable t{"struct",
                  Record<T>::name,
                  false,
                  false,
                  field_count<T>(),
                  record_keys<T>.data(),
                  record_fields<T>.data(),
                  record_key_patterns<T>.data()};
    if constexpr (requires { Record<T>::kind; })
        t.kind = Record<T>::kind;
    if constexpr (requires { Record<T>::deny_unknown; })
        t.deny_unknown = Record<T>::deny_unknown;
    if constexpr (requires { Record<T>::whole_array; })
        t.whole_array = Record<T>::whole_array;
    if constexpr (requires { Record<T>::plural_count; })
        t.plural_count = Record<T>::plural_count;
    return t;
}

// Enum<E>::names lists the value strings in declaration order; the enumerators
// are 0, 1, 2, ... in the same order.
template <class E> constexpr bool enum_by_index() {
    if constexpr (requires { Enum<E>::by_index; })
        return Enum<E>::by_index;
    else
        return false;
}
template <class E> constexpr const std::uint8_t* enum_values() {
    if constexpr (requires { Enum<E>::values; }) {
        static_assert(Enum<E>::values.size() == Enum<E>::names.size());
        return Enum<E>::values.data();
    } else {
        return nullptr;
    }
}
template <class E>
inline constexpr EnumTable enum_table{Enum<E>::names.data(), Enum<E>::names.size(),
                                      enum_by_index<E>(), enum_values<E>()};
inline std::size_t enum_value(const EnumTable& e, std::size_t index) {
    return e.values ? e.values[index] : index;
}
template <class E> bool read_enum_text(const TypeReader& self, Reader& r, void* out) {
    const auto& e = *static_cast<const EnumTable*>(self.table);
    std::size_t index = 0;
    if (!read_enum_index(r, e.names, e.count, index))
        return false;
    *static_cast<E*>(out) = static_cast<E>(enum_value(e, index));
    return true;
}
template <class E> bool read_enum_tree(const TypeReader& self, Tree& t, const Value& v, void* out) {
    const auto& e = *static_cast<const EnumTable*>(self.table);
    std::size_t index = 0;
    if (!read_enum_index(t, v, e.names, e.count, index, e.by_index))
        return false;
    *static_cast<E*>(out) = static_cast<E>(enum_value(e, index));
    return true;
}

// The std::variant of a union: the type itself, or what Union<U>::get gives.
template <class U> auto& cases_of(U& u) {
    if constexpr (requires { Union<U>::get(u); })
        return Union<U>::get(u);
    else
        return u;
}
template <class U> using cases_t = std::decay_t<decltype(cases_of(std::declval<U&>()))>;

template <class U, std::size_t I> bool union_case(Tree& t, const Value& payload, void* out) {
    std::variant_alternative_t<I, cases_t<U>> c{};
    if (!Codec<decltype(c)>::read(t, payload, c))
        return false;
    cases_of(*static_cast<U*>(out)).template emplace<I>(std::move(c));
    return true;
}
template <class U, std::size_t... I> constexpr auto union_cases(std::index_sequence<I...>) {
    return std::array<bool (*)(Tree&, const Value&, void*), sizeof...(I)>{&union_case<U, I>...};
}
template <class U>
inline constexpr auto union_case_readers =
    union_cases<U>(std::make_index_sequence<std::variant_size_v<cases_t<U>>>());
template <class U> constexpr bool union_other() {
    if constexpr (requires { Union<U>::other; })
        return Union<U>::other;
    else
        return false;
}
template <class U> constexpr UnionTable make_union_table() {
    static_assert(std::variant_size_v<cases_t<U>> ==
                  Union<U>::names.size() + (union_other<U>() ? 1 : 0));
    return {Union<U>::name,
            Union<U>::tag,
            Union<U>::names.data(),
            Union<U>::names.size(),
            union_case_readers<U>.data(),
            union_other<U>()};
}
template <class U> inline constexpr UnionTable union_table = make_union_table<U>();

// Types with a codec of their own (lists, optionals, maps, scalars).
template <class T, class C = Codec<T>> bool codec_text(const TypeReader&, Reader& r, void* out) {
    return C::read(r, *static_cast<T*>(out));
}
template <class T, class C = Codec<T>>
bool codec_tree(const TypeReader&, Tree& t, const Value& v, void* out) {
    return C::read(t, v, *static_cast<T*>(out));
}

template <class T> struct container_codec { using type = void; };
template <class X> struct container_codec<std::optional<X>> { using type = OptionalCodec<X>; };
template <class X> struct container_codec<std::vector<X>> { using type = ListCodec<X>; };
template <class X> struct container_codec<std::map<std::string, X>> { using type = MapCodec<X>; };

template <class T> constexpr TypeReader make_readers() {
    if constexpr (is_record<T>::value) {
        return {&read_record_text, &read_record_tree, &record_table<T>};
    } else if constexpr (is_enum<T>::value) {
        return {&read_enum_text<T>, &read_enum_tree<T>, &enum_table<T>};
    } else if constexpr (is_union<T>::value) {
        return {&read_union_text, &read_union_tree, &union_table<T>};
    } else if constexpr (!std::is_void_v<typename container_codec<T>::type>) {
        using C = typename container_codec<T>::type;
        return {&codec_text<T, C>, &codec_tree<T, C>, nullptr};
    } else {
        static_assert(
            !requires { typename Codec<T>::erased; },
            "a type read through jsonkit::Readers needs a jsonkit::Record, jsonkit::Enum, "
            "jsonkit::Union or jsonkit::Codec description in this unit");
        return {&codec_text<T>, &codec_tree<T>, nullptr};
    }
}

} // namespace detail

template <class T> constinit const TypeReader Readers<T>::table = detail::make_readers<T>();

} // namespace jsonkit

// Builds the table of T in this unit, the one that describes T; other units
// name it with JSON_EXTERN_READERS (json/readers.hpp).
#define JSON_READERS(...) template struct jsonkit::Readers<__VA_ARGS__>
