#pragma once
// Records described once, read from every source.
//
// A record type declares its JSON form by specialising json::Record<T>: its
// name as error texts show it ("struct Who"), whether it refuses keys that
// are not its own, and its fields in declaration order, each with its key,
// its member, its presence rule and (where the member type alone does not
// say it) the codec that reads it. Enumerations specialise json::Enum<E>
// (their names in declaration order), tagged unions json::Union<U> (the tag
// key, the case names, and a std::variant of the case records).
//
// From the declaration follow the readers of JSON text (json::Reader, in
// one pass without a tree), of buffered content (the payload of a tagged
// union: a tree that keeps repeated keys) and of a parsed value tree. They
// all follow the same rules and give the same error texts; text errors carry
// the position where the reader of the enclosing value stood, buffered ones
// none until they pass back through a reader of text.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core_base/result.hpp"
#include "json/pull.hpp"
#include "json/value.hpp"

namespace json {

// --- sources other than text -----------------------------------------------------------

// Reading from a tree. Buffered content and a parsed value differ only in a
// few texts (an over-long array form, the forms an enumeration may take, a
// number as a tag).
struct Tree {
    enum class Mode : std::uint8_t { Content, Parsed };
    Mode mode = Mode::Content;
    Error error; // never has a position

    bool fail(std::string message) {
        error.message = std::move(message);
        error.line = error.column = 0;
        return false;
    }
    bool content() const { return mode == Mode::Content; }
};

// --- declarations -----------------------------------------------------------------------

// A type is read by its Codec: `static bool read(Reader&, T&)` and
// `static bool read(Tree&, const Value&, T&)`.
template <class T, class = void> struct Codec;

template <class T> struct Record; // name, deny_unknown, fields
template <class E> struct Enum;   // names
template <class U> struct Union;  // name, tag, names; U is a std::variant of records

enum class Presence : std::uint8_t {
    Required, // a missing key or element fails the read
    Default,  // an absent key or a missing trailing element takes the default
    Optional, // std::optional: an absent key is none; the array form needs the element
};

template <class T, class F, class C> struct Field {
    using record_type = T;
    using member_type = F;
    using codec = C;
    std::string_view key;
    F T::*member;
    Presence presence;
    F (*fallback)() = nullptr; // the declared default, when not the empty value
};

namespace detail {
template <class C, class F> using codec_for = std::conditional_t<std::is_void_v<C>, Codec<F>, C>;
}

template <class C = void, class T, class F> constexpr auto required(std::string_view key, F T::*m) {
    return Field<T, F, detail::codec_for<C, F>>{key, m, Presence::Required};
}
template <class C = void, class T, class F>
constexpr auto defaulted(std::string_view key, F T::*m, F (*fallback)() = nullptr) {
    return Field<T, F, detail::codec_for<C, F>>{key, m, Presence::Default, fallback};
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
// The case index named by a tag.
bool read_tag(Reader& r, const std::string_view* names, std::size_t count, std::size_t& index);
bool read_tag(Tree& t, const Value& v, const std::string_view* names, std::size_t count,
              std::size_t& index);
bool read_enum_index(Reader& r, const std::string_view* names, std::size_t count,
                     std::size_t& index);
bool read_enum_index(Tree& t, const Value& v, const std::string_view* names, std::size_t count,
                     std::size_t& index);
// Reads a tagged object or array from text: the case index and its payload
// as buffered content.
bool read_tagged(Reader& r, std::string_view tag, const std::string_view* names, std::size_t count,
                 std::string_view expected, std::size_t& index, Value& payload);
bool read_tagged(Tree& t, const Value& v, std::string_view tag, const std::string_view* names,
                 std::size_t count, std::string_view expected, std::size_t& index, Value& payload);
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

// Unsigned integers up to a width, named in errors as the width's type.
bool read_unsigned(Tree& t, const Value& v, std::uint64_t max, std::string_view type,
                   std::uint64_t& out);
template <class U, std::uint64_t Max, const char* Name> struct UnsignedCodec {
    static bool read(Reader& r, U& out) {
        std::uint64_t n = 0;
        if (!json::read_unsigned(r, Max, Name, n))
            return false;
        out = static_cast<U>(n);
        return true;
    }
    static bool read(Tree& t, const Value& v, U& out) {
        std::uint64_t n = 0;
        if (!json::read_unsigned(t, v, Max, Name, n))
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
template <class X> struct Codec<std::optional<X>> : OptionalCodec<X> {};

// A JSON array of X ("a sequence").
template <class X, class C = Codec<X>> struct ListCodec {
    static bool read(Reader& r, std::vector<X>& out) {
        if (!begin_seq(r, "a sequence"))
            return false;
        out.clear();
        // Long lists are read into chunks and moved once into a vector of
        // the exact size: growing one vector by doubling would move large
        // records repeatedly and touch about twice the memory.
        std::vector<std::vector<X>> chunks;
        bool first = true;
        bool ok = false;
        for (;;) {
            Next n = seq_has_next(r, first);
            if (n == Next::Failed)
                break;
            if (n == Next::End) {
                ok = true;
                break;
            }
            std::vector<X>* into = chunks.empty() ? &out : &chunks.back();
            if (into->size() == into->capacity() && into->size() >= kChunk) {
                chunks.emplace_back();
                chunks.back().reserve(std::min<std::size_t>(into->size() * 2, kMaxChunk));
                into = &chunks.back();
            }
            into->emplace_back();
            if (!C::read(r, into->back()))
                break;
        }
        if (!chunks.empty())
            gather(out, chunks);
        if (ok) {
            r.leave();
            return end_seq(r);
        }
        detail::settle_seq(r);
        return r.place_error();
    }
    static constexpr std::size_t kChunk = 16;
    // Chunks stay small enough to be still in cache when they are moved.
    static constexpr std::size_t kMaxChunk = std::max<std::size_t>(kChunk, 65536 / sizeof(X));
    static void gather(std::vector<X>& out, std::vector<std::vector<X>>& chunks) {
        std::size_t total = out.size();
        for (const auto& c : chunks)
            total += c.size();
        std::vector<X> all;
        all.reserve(total);
        std::move(out.begin(), out.end(), std::back_inserter(all));
        for (auto& c : chunks) {
            std::move(c.begin(), c.end(), std::back_inserter(all));
            std::vector<X>().swap(c);
        }
        out = std::move(all);
    }
    static bool read(Tree& t, const Value& v, std::vector<X>& out) {
        const Array* a = v.as_array();
        if (!a)
            return t.fail(invalid_type(describe(v), "a sequence"));
        out.clear();
        out.reserve(a->size());
        for (const Value& e : *a) {
            out.emplace_back();
            if (!C::read(t, e, out.back()))
                return false;
        }
        return true;
    }
};
template <class X> struct Codec<std::vector<X>> : ListCodec<X> {};

// A JSON object mapping names to X, ordered by name; a name given twice
// keeps the later value.
template <class X, class C = Codec<X>> struct MapCodec {
    static bool read(Reader& r, std::map<std::string, X>& out) {
        if (!begin_map(r, "a map"))
            return false;
        out.clear();
        bool first = true;
        for (;;) {
            Next n = map_has_next_key(r, first);
            if (n == Next::Failed)
                break;
            if (n == Next::End) {
                r.leave();
                return end_map(r);
            }
            std::string_view k;
            if (!read_key(r, k))
                break;
            std::string key(k);
            X value{};
            if (!parse_colon(r) || !C::read(r, value))
                break;
            out.insert_or_assign(std::move(key), std::move(value));
        }
        detail::settle_map(r);
        return r.place_error();
    }
    static bool read(Tree& t, const Value& v, std::map<std::string, X>& out) {
        const Object* o = v.as_object();
        if (!o)
            return t.fail(invalid_type(describe(v), "a map"));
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
template <class X> struct Codec<std::map<std::string, X>> : MapCodec<X> {};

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
            return t.fail(invalid_type(describe(v), expected));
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

// --- records --------------------------------------------------------------------------------

namespace detail {

template <class T> constexpr std::size_t field_count() {
    return std::tuple_size_v<std::decay_t<decltype(Record<T>::fields)>>;
}

template <class T> constexpr std::array<std::string_view, field_count<T>()> field_keys() {
    return std::apply(
        [](const auto&... f) { return std::array<std::string_view, sizeof...(f)>{f.key...}; },
        Record<T>::fields);
}

template <class T> constexpr bool refuses_unknown() {
    if constexpr (requires { Record<T>::deny_unknown; })
        return Record<T>::deny_unknown;
    else
        return false;
}

// "struct Who", or "struct variant Prose::Item" for the case of a union.
template <class T> std::string struct_name() {
    if constexpr (requires { Record<T>::kind; })
        return std::string(Record<T>::kind) + " " + std::string(Record<T>::name);
    else
        return "struct " + std::string(Record<T>::name);
}
template <class T> std::string struct_with_elements() {
    constexpr std::size_t n = field_count<T>();
    return struct_name<T>() + " with " + std::to_string(n) + (n == 1 ? " element" : " elements");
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

// The index of the field with this key, or -1. Servers mostly send the keys
// in declaration order, so the field after the previous one is tried first.
template <class T> int find_key(std::string_view key, int& next) {
    static constexpr auto keys = field_keys<T>();
    const int n = static_cast<int>(keys.size());
    if (next < n && same_key(keys[static_cast<std::size_t>(next)], key))
        return next++;
    for (int i = 0; i < n; ++i) {
        if (same_key(keys[static_cast<std::size_t>(i)], key)) {
            next = i + 1;
            return i;
        }
    }
    return -1;
}

// The absence rule of one field; false when a required field is missing.
template <class F> bool apply_absence(const F& f, typename F::record_type& out, bool array_form) {
    switch (f.presence) {
    case Presence::Required:
        return false;
    case Presence::Optional:
        if (array_form)
            return false;
        out.*f.member = typename F::member_type{};
        return true;
    case Presence::Default:
        out.*f.member = f.fallback ? f.fallback() : typename F::member_type{};
        return true;
    }
    return false;
}

// Readers of each field by index, so that a key found at run time reaches
// its field through one table look-up.
template <class T, std::size_t I> bool read_field(Reader& r, T& out) {
    const auto& f = std::get<I>(Record<T>::fields);
    return std::decay_t<decltype(f)>::codec::read(r, out.*f.member);
}
template <class T, std::size_t I> bool read_field_tree(Tree& t, const Value& v, T& out) {
    const auto& f = std::get<I>(Record<T>::fields);
    return std::decay_t<decltype(f)>::codec::read(t, v, out.*f.member);
}
template <class T, std::size_t... I> constexpr auto field_readers(std::index_sequence<I...>) {
    return std::array<bool (*)(Reader&, T&), sizeof...(I)>{&read_field<T, I>...};
}
template <class T, std::size_t... I> constexpr auto tree_field_readers(std::index_sequence<I...>) {
    return std::array<bool (*)(Tree&, const Value&, T&), sizeof...(I)>{&read_field_tree<T, I>...};
}
template <class T> bool read_field_at(std::size_t index, Reader& r, T& out) {
    static constexpr auto readers = field_readers<T>(std::make_index_sequence<field_count<T>()>());
    return readers[index](r, out);
}
template <class T> bool read_field_at(std::size_t index, Tree& t, const Value& v, T& out) {
    static constexpr auto readers =
        tree_field_readers<T>(std::make_index_sequence<field_count<T>()>());
    return readers[index](t, v, out);
}

// Gives every field not seen its absence rule, in declaration order; at the
// first that has none, calls fail(field, index) and stops.
template <class T, class Fail>
bool fill_absent(T& out, std::uint64_t seen, bool array_form, Fail&& fail) {
    return std::apply(
        [&](const auto&... f) {
            std::size_t i = 0;
            bool ok = true;
            ((ok = ok && (((seen >> i) & 1) || apply_absence(f, out, array_form) || fail(f, i)),
              ++i),
             ...);
            return ok;
        },
        Record<T>::fields);
}

template <class T> bool read_map_form(Reader& r, T& out) {
    constexpr std::size_t n = field_count<T>();
    static_assert(n <= 64, "records have at most 64 fields");
    std::uint64_t seen = 0;
    int next_key = 0;
    bool first = true;
    for (;;) {
        Next next = map_has_next_key(r, first);
        if (next == Next::Failed)
            return false;
        if (next == Next::End)
            break;
        // Servers mostly send the keys in declaration order: the key that
        // follows the previous one is recognised without reading it.
        static constexpr auto keys = field_keys<T>();
        std::string_view key;
        int index;
        if (next_key < static_cast<int>(n) &&
            read_key_if(r, keys[static_cast<std::size_t>(next_key)])) {
            key = keys[static_cast<std::size_t>(next_key)];
            index = next_key++;
        } else {
            if (!read_key(r, key))
                return false;
            index = find_key<T>(key, next_key);
        }
        if (index < 0) {
            if constexpr (refuses_unknown<T>()) {
                return r.fail_unplaced(unknown_field(key, keys.data(), keys.size()));
            }
            if (!parse_colon(r) || !skip_value(r))
                return false;
            continue;
        }
        const std::uint64_t bit = std::uint64_t{1} << index;
        if (seen & bit)
            return r.fail_unplaced(duplicate_field(key));
        seen |= bit;
        if (!parse_colon(r))
            return false;
        if (!read_field_at(static_cast<std::size_t>(index), r, out))
            return false;
    }
    return fill_absent(out, seen, false, [&](const auto& f, std::size_t) {
        return r.fail_unplaced(missing_field(f.key));
    });
}

template <class T> bool read_seq_form(Reader& r, T& out) {
    constexpr std::size_t n = field_count<T>();
    bool first = true;
    std::size_t present = 0;
    for (; present < n; ++present) {
        Next next = seq_has_next(r, first);
        if (next == Next::Failed)
            return false;
        if (next == Next::End)
            break;
        if (!read_field_at(present, r, out))
            return false;
    }
    // The elements present count as seen; the rest take their defaults.
    const std::uint64_t seen =
        present >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << present) - 1;
    return fill_absent(out, seen, true, [&](const auto&, std::size_t i) {
        return r.fail_unplaced(invalid_length(i, struct_with_elements<T>()));
    });
}

template <class T> bool read_record(Reader& r, T& out) {
    if (r.failed())
        return false;
    int c = r.skip_ws();
    if (c < 0)
        return r.fail_peek(msg::eof_value);
    if (c == '{') {
        if (!r.enter())
            return false;
        r.bump();
        bool ok = read_map_form(r, out);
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
        bool ok = read_seq_form(r, out);
        r.leave();
        if (ok)
            return end_seq(r);
        settle_seq(r);
        return r.place_error();
    }
    return fail_invalid_type(r, struct_name<T>());
}

template <class T> bool read_record(Tree& t, const Value& v, T& out) {
    constexpr std::size_t n = field_count<T>();
    if (const Object* o = v.as_object()) {
        std::uint64_t seen = 0;
        int next_key = 0;
        for (const auto& [key, value] : *o) {
            int index = find_key<T>(key, next_key);
            if (index < 0) {
                if constexpr (refuses_unknown<T>()) {
                    auto keys = field_keys<T>();
                    return t.fail(unknown_field(key, keys.data(), keys.size()));
                }
                continue;
            }
            const std::uint64_t bit = std::uint64_t{1} << index;
            if (seen & bit)
                return t.fail(duplicate_field(key));
            seen |= bit;
            if (!read_field_at(static_cast<std::size_t>(index), t, value, out))
                return false;
        }
        return fill_absent(out, seen, false, [&](const auto& f, std::size_t) {
            return t.fail(missing_field(f.key));
        });
    }
    if (const Array* a = v.as_array()) {
        const std::size_t present = std::min(a->size(), n);
        for (std::size_t i = 0; i < present; ++i)
            if (!read_field_at(i, t, (*a)[i], out))
                return false;
        const std::uint64_t seen =
            present >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << present) - 1;
        if (!fill_absent(out, seen, true, [&](const auto&, std::size_t i) {
                return t.fail(invalid_length(i, struct_with_elements<T>()));
            }))
            return false;
        if (a->size() > n)
            return t.fail(invalid_length(a->size(), t.content() ? elements_in_sequence(n)
                                                                : "fewer elements in array"));
        return true;
    }
    return t.fail(invalid_type(describe(v), struct_name<T>()));
}

} // namespace detail

template <class T> struct Codec<T, std::enable_if_t<is_record<T>::value>> {
    static bool read(Reader& r, T& out) { return detail::read_record(r, out); }
    static bool read(Tree& t, const Value& v, T& out) { return detail::read_record(t, v, out); }
};

// --- enumerations -----------------------------------------------------------------------------

// Enum<E>::names lists the value strings in declaration order; the enumerators
// are 0, 1, 2, ... in the same order.
template <class E> struct Codec<E, std::enable_if_t<is_enum<E>::value>> {
    static bool read(Reader& r, E& out) {
        std::size_t index = 0;
        if (!detail::read_enum_index(r, Enum<E>::names.data(), Enum<E>::names.size(), index))
            return false;
        out = static_cast<E>(index);
        return true;
    }
    static bool read(Tree& t, const Value& v, E& out) {
        std::size_t index = 0;
        if (!detail::read_enum_index(t, v, Enum<E>::names.data(), Enum<E>::names.size(), index))
            return false;
        out = static_cast<E>(index);
        return true;
    }
};

// --- tagged unions ----------------------------------------------------------------------------

namespace detail {

template <class U> std::string union_name() {
    return "internally tagged enum " + std::string(Union<U>::name);
}

template <class U, std::size_t I> bool read_case(Tree& t, const Value& payload, U& out) {
    std::variant_alternative_t<I, U> c{};
    if (!Codec<decltype(c)>::read(t, payload, c))
        return false;
    out.template emplace<I>(std::move(c));
    return true;
}

template <class U, std::size_t... I>
bool read_case_at(std::size_t index, Tree& t, const Value& payload, U& out,
                  std::index_sequence<I...>) {
    bool result = false;
    ((index == I ? (result = read_case<U, I>(t, payload, out), true) : false) || ...);
    return result;
}

// The std::variant of a union: the type itself, or what Union<U>::get gives.
template <class U> auto& cases_of(U& u) {
    if constexpr (requires { Union<U>::get(u); })
        return Union<U>::get(u);
    else
        return u;
}

template <class U> bool read_payload(std::size_t index, Tree& t, const Value& payload, U& out) {
    auto& cases = cases_of(out);
    using V = std::decay_t<decltype(cases)>;
    static_assert(std::variant_size_v<V> == Union<U>::names.size());
    return read_case_at(index, t, payload, cases,
                        std::make_index_sequence<std::variant_size_v<V>>());
}

} // namespace detail

template <class U> struct Codec<U, std::enable_if_t<is_union<U>::value>> {
    // From text: the object is buffered, then its case is read from the
    // buffer, so payload errors have no position of their own.
    static bool read(Reader& r, U& out) {
        std::size_t index = 0;
        Value payload;
        if (!detail::read_tagged(r, Union<U>::tag, Union<U>::names.data(), Union<U>::names.size(),
                                 detail::union_name<U>(), index, payload))
            return false;
        Tree t{Tree::Mode::Content, {}};
        if (!detail::read_payload(index, t, payload, out))
            return r.fail_unplaced(std::move(t.error.message));
        return true;
    }
    static bool read(Tree& t, const Value& v, U& out) {
        std::size_t index = 0;
        Value payload;
        if (!detail::read_tagged(t, v, Union<U>::tag, Union<U>::names.data(),
                                 Union<U>::names.size(), detail::union_name<U>(), index, payload))
            return false;
        Tree inner{Tree::Mode::Content, {}};
        if (!detail::read_payload(index, inner, payload, out))
            return t.fail(std::move(inner.error.message));
        return true;
    }
};

// --- entry points -------------------------------------------------------------------------------

// One value of T from the reader (nested in a larger text, or a whole one
// when followed by end_of_text).
template <class T, class C = Codec<T>> core_base::Result<T, Error> read(Reader& r) {
    T out{};
    if (!C::read(r, out))
        return core_base::err(r.take_error());
    return out;
}

// A whole text holding one T and nothing after it but white space.
template <class T, class C = Codec<T>>
core_base::Result<T, Error> from_text(std::string_view text, ParseOptions options = {}) {
    Reader r(text, options);
    T out{};
    if (!C::read(r, out) || !end_of_text(r))
        return core_base::err(r.take_error());
    return out;
}

// T from buffered content (the payload of a tagged union).
template <class T, class C = Codec<T>> core_base::Result<T, Error> from_content(const Value& v) {
    Tree t{Tree::Mode::Content, {}};
    T out{};
    if (!C::read(t, v, out))
        return core_base::err(std::move(t.error));
    return out;
}

// T from a parsed value tree.
template <class T, class C = Codec<T>> core_base::Result<T, Error> from_value(const Value& v) {
    Tree t{Tree::Mode::Parsed, {}};
    T out{};
    if (!C::read(t, v, out))
        return core_base::err(std::move(t.error));
    return out;
}

} // namespace json
