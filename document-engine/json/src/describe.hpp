#pragma once
// The writers that follow from a record's one description.
//
// A record of the form is described once, as jsonkit::Record<T> (platform
// json): its name, its fields in declared order with key, presence, declared
// default and writing rule (jsonkit::Written). The three readers come from that
// description in platform json (text, buffered node, value tree); this
// header derives the two writers from the same fields: pretty text
// (PrettyWriter) and the value tree. Enumerations are written by their first
// name for the value (jsonkit::Enum<E>), so one name table serves both ways.
//
// Tagged choices are jsonkit::Union<U> (tag key, case names, a std::variant of
// case records): written as one object, the tag first, then the case's
// members. Members that are not plain records or lists (colours, a fill read
// from a bare colour first) have a jsonkit::Codec and an Out<T> of their own,
// declared in a private header of their family (colour_codecs.hpp,
// fill_codecs.hpp) and defined in its .cpp file.
//
// Every described type has one table of readers and one of writers, built in
// the .cpp file that describes it (ENGINE_JSON_DESCRIBED) and declared in the
// light public header of its family (ENGINE_JSON_EXTERN); every other unit
// reads and writes it through those tables (form.hpp). To add a record:
// describe it in its family's .cpp, name its tables in the family header,
// and give the functions the callers name as thin wrappers.
//
// Include this only in the units that describe types.
#include <array>
#include <cmath>
#include <concepts>
#include <memory>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "jsonkit/record.hpp"
#include "props_defaults.hpp"
#include "scribola_doc/boxed.hpp"
#include "scribola_doc/opt_text.hpp"
#include "scribola_doc/shared_opt.hpp"
#include "scribola_engine/json/form.hpp"
#include "scribola_engine/json/pretty.hpp"

// A boxed or shared record reads as an optional one: null is none, anything
// else a newly made record.
namespace scribola_engine::json {
template <class H, class X> struct HeldCodec {
    static bool read(jsonkit::Reader& r, H& out) {
        bool is_null = false;
        if (!jsonkit::read_null_if_present(r, is_null))
            return false;
        if (is_null) {
            out.reset();
            return true;
        }
        // A holder that makes its value in place has it read there, not
        // read aside and moved in.
        if constexpr (requires {
                          { out.emplace() } -> std::same_as<X&>;
                      }) {
            return jsonkit::Codec<X>::read(r, out.emplace());
        } else {
            X x{};
            if (!jsonkit::Codec<X>::read(r, x))
                return false;
            out = H(std::move(x));
            return true;
        }
    }
    static bool read(jsonkit::Tree& t, const jsonkit::Value& v, H& out) {
        if (v.is_null()) {
            out.reset();
            return true;
        }
        X x{};
        if (!jsonkit::Codec<X>::read(t, v, x))
            return false;
        out = H(std::move(x));
        return true;
    }
};
} // namespace scribola_engine::json

template <class X>
struct jsonkit::Codec<scribola_doc::Boxed<X>>
    : scribola_engine::json::HeldCodec<scribola_doc::Boxed<X>, X> {};
template <class X>
struct jsonkit::Codec<scribola_doc::Shared<X>>
    : scribola_engine::json::HeldCodec<scribola_doc::Shared<X>, X> {};
// An optional text reads and writes as `std::optional<std::string>` does.
// From text, the same few texts (fonts, languages, style ids) recur run
// after run: each is kept once, shared as copies of it are.
template <>
struct jsonkit::Codec<scribola_doc::OptText>
    : scribola_engine::json::HeldCodec<scribola_doc::OptText, std::string> {
    using HeldCodec::read;
    static bool read(jsonkit::Reader& r, scribola_doc::OptText& out);
};
template <class X>
struct jsonkit::Codec<scribola_doc::SharedOpt<X>>
    : scribola_engine::json::HeldCodec<scribola_doc::SharedOpt<X>, X> {};

namespace scribola_engine::json {

// A defaulted field whose default is the model's own: the member of a
// default-made record. The model keeps its defaults in one place, and an
// absent key reads as that.
template <class> struct member_traits;
template <class T, class F> struct member_traits<F T::*> {
    using record = T;
    using type = F;
};
template <auto M> typename member_traits<decltype(M)>::type model_default() {
    return typename member_traits<decltype(M)>::record{}.*M;
}
template <auto M> constexpr auto with_model_default(std::string_view key) {
    return jsonkit::defaulted(key, M, &model_default<M>);
}

// How a member type is written. `text` writes the value where it goes (after
// the key or the element start); `nullable` says whether the member reads
// null back as "no value", so a number that is not finite may become null.
template <class F, class = void> struct Out {
    static bool text(PrettyWriter& w, const F& v, bool) { return write_text(w, v); }
    static jsonkit::Value value(const F& v) { return to_value(v); }
};

template <> struct Out<bool> {
    static bool text(PrettyWriter& w, bool v, bool) {
        w.boolean(v);
        return true;
    }
    static jsonkit::Value value(bool v) { return v; }
};
template <class U>
struct Out<U, std::enable_if_t<std::is_integral_v<U> && std::is_unsigned_v<U> &&
                               !std::is_same_v<U, bool>>> {
    static bool text(PrettyWriter& w, U v, bool) {
        w.u64(v);
        return true;
    }
    static jsonkit::Value value(U v) { return jsonkit::Number::from_u64(v); }
};
template <class I>
struct Out<I, std::enable_if_t<std::is_integral_v<I> && std::is_signed_v<I>>> {
    static bool text(PrettyWriter& w, I v, bool) {
        w.i64(v);
        return true;
    }
    static jsonkit::Value value(I v) { return jsonkit::Number::from_i64(v); }
};
template <> struct Out<float> {
    static bool text(PrettyWriter& w, float v, bool nullable) {
        // Null only where the member reads null back as "no value". Any other
        // member refuses null, so a null written there would make the saved
        // document one that no longer opens; the save fails instead, and the
        // file on disk stays as it was.
        if (!std::isfinite(v) && !nullable)
            return w.fail(w.current_key(), "the number is not finite");
        w.f32(v);
        return true;
    }
    // The exact widening of the float, or null.
    static jsonkit::Value value(float v) {
        if (!std::isfinite(v))
            return nullptr;
        return static_cast<double>(v);
    }
};
template <> struct Out<std::string> {
    static bool text(PrettyWriter& w, const std::string& v, bool) {
        w.string(v);
        return true;
    }
    static jsonkit::Value value(const std::string& v) { return v; }
};
template <> struct Out<jsonkit::Value> {
    static bool text(PrettyWriter& w, const jsonkit::Value& v, bool) { return w.value(v); }
    static jsonkit::Value value(const jsonkit::Value& v) { return v; }
};
template <class X> struct Out<std::optional<X>> {
    static bool text(PrettyWriter& w, const std::optional<X>& v, bool) {
        if (!v) {
            w.null();
            return true;
        }
        return Out<X>::text(w, *v, true);
    }
    static jsonkit::Value value(const std::optional<X>& v) {
        return v ? Out<X>::value(*v) : jsonkit::Value(nullptr);
    }
};
// A boxed or shared record: absent is null.
template <class H> struct HeldOut {
    static bool text(PrettyWriter& w, const H& v, bool) {
        if (!v) {
            w.null();
            return true;
        }
        return Out<std::decay_t<decltype(*v)>>::text(w, *v, true);
    }
    static jsonkit::Value value(const H& v) {
        return v ? Out<std::decay_t<decltype(*v)>>::value(*v) : jsonkit::Value(nullptr);
    }
};
template <class X> struct Out<scribola_doc::Boxed<X>> : HeldOut<scribola_doc::Boxed<X>> {};
template <class X> struct Out<scribola_doc::Shared<X>> : HeldOut<scribola_doc::Shared<X>> {};
template <> struct Out<scribola_doc::OptText> : HeldOut<scribola_doc::OptText> {};
template <class X> struct Out<scribola_doc::SharedOpt<X>> : HeldOut<scribola_doc::SharedOpt<X>> {};

// A list as a value tree, its elements in order: also for the lists whose
// text is written by a road of their own (a row's cells, a table's rows).
template <class X> struct ListValue {
    static jsonkit::Value value(const std::vector<X>& v) {
        jsonkit::Array a;
        a.reserve(v.size());
        for (const X& e : v)
            a.push_back(Out<X>::value(e));
        return a;
    }
};
template <class X> struct Out<std::vector<X>> : ListValue<X> {
    static bool text(PrettyWriter& w, const std::vector<X>& v, bool) {
        if (!w.begin_array())
            return false;
        for (const X& e : v) {
            w.begin_array_element();
            if (!Out<X>::text(w, e, false))
                return false;
        }
        return w.end_array();
    }
};

// A fixed count of elements, as an array.
template <class X, std::size_t N> struct Out<std::array<X, N>> {
    static bool text(PrettyWriter& w, const std::array<X, N>& v, bool) {
        if (!w.begin_array())
            return false;
        for (const X& e : v) {
            w.begin_array_element();
            if (!Out<X>::text(w, e, false))
                return false;
        }
        return w.end_array();
    }
    static jsonkit::Value value(const std::array<X, N>& v) {
        jsonkit::Array a;
        a.reserve(N);
        for (const X& e : v)
            a.push_back(Out<X>::value(e));
        return a;
    }
};

// A pair as an array of its two values.
template <class A, class B> struct Out<std::pair<A, B>> {
    static bool text(PrettyWriter& w, const std::pair<A, B>& v, bool) {
        if (!w.begin_array())
            return false;
        w.begin_array_element();
        if (!Out<A>::text(w, v.first, false))
            return false;
        w.begin_array_element();
        return Out<B>::text(w, v.second, false) && w.end_array();
    }
    static jsonkit::Value value(const std::pair<A, B>& v) {
        jsonkit::Array a;
        a.reserve(2);
        a.push_back(Out<A>::value(v.first));
        a.push_back(Out<B>::value(v.second));
        return a;
    }
};

// A shared record is written as the record.
template <class X> struct Out<std::shared_ptr<const X>> {
    static bool text(PrettyWriter& w, const std::shared_ptr<const X>& v, bool nullable) {
        if (!v) {
            w.null();
            return true;
        }
        return Out<X>::text(w, *v, nullable);
    }
    static jsonkit::Value value(const std::shared_ptr<const X>& v) {
        return v ? Out<X>::value(*v) : jsonkit::Value(nullptr);
    }
};

namespace detail {

// The name an enumerator is written as: its entry in `written` when the
// enumeration has such a table (one name per enumerator, for enumerations
// whose readers list other spellings first), else the first name that
// stands for it.
template <class E> std::string_view enum_name(E e) {
    const auto index = static_cast<std::size_t>(e);
    if constexpr (requires { jsonkit::Enum<E>::written; }) {
        return index < jsonkit::Enum<E>::written.size() ? jsonkit::Enum<E>::written[index]
                                                       : std::string_view{};
    } else if constexpr (requires { jsonkit::Enum<E>::values; }) {
        const auto& values = jsonkit::Enum<E>::values;
        for (std::size_t i = 0; i < values.size(); ++i)
            if (values[i] == index)
                return jsonkit::Enum<E>::names[i];
        return {};
    } else {
        return index < jsonkit::Enum<E>::names.size() ? jsonkit::Enum<E>::names[index]
                                                     : std::string_view{};
    }
}

template <class F> bool is_empty(const F& v) {
    if constexpr (requires { v.empty(); })
        return v.empty();
    else if constexpr (requires { v.is_empty(); })
        return v.is_empty();
    else if constexpr (requires { v.has_value(); })
        return !v.has_value() || is_empty(*v);
    else
        return false;
}

template <class F> constexpr bool is_optional_v = false;
template <class X> constexpr bool is_optional_v<std::optional<X>> = true;
template <class X> constexpr bool is_optional_v<scribola_doc::Boxed<X>> = true;
template <class X> constexpr bool is_optional_v<scribola_doc::Shared<X>> = true;
template <> inline constexpr bool is_optional_v<scribola_doc::OptText> = true;
template <class X> constexpr bool is_optional_v<scribola_doc::SharedOpt<X>> = true;

// How a member is written: by its field's codec when the codec says (a
// member with an encoding of its own, such as a fill written as a bare
// colour where it can be), else by its type.
template <class Fd> using out_for = std::conditional_t<
    requires(PrettyWriter& w, const typename Fd::member_type& v) { Fd::codec::text(w, v, true); },
    typename Fd::codec, Out<typename Fd::member_type>>;

// Whether a member is left out by its writing rule, which is known when the
// writer is built: each rule compiles to its own test alone.
template <class T, std::size_t I, class F> bool left_out(const F& v) {
    using jsonkit::Written;
    static constexpr const auto& f = std::get<I>(jsonkit::Record<T>::fields);
    constexpr Written rule = f.written;
    if constexpr (rule == Written::Auto) {
        if constexpr (is_optional_v<F>)
            return !v.has_value();
        else
            return false;
    } else if constexpr (rule == Written::OmitWhenFalse) {
        if constexpr (std::is_same_v<F, bool>)
            return !v;
        else if constexpr (std::is_same_v<F, std::optional<bool>>)
            return !v.value_or(false);
        else
            return false;
    } else if constexpr (rule == Written::OmitWhenEmpty) {
        return is_empty(v);
    } else if constexpr (rule == Written::OmitWhenDefault) {
        if constexpr (requires { v == v; } && std::is_default_constructible_v<F>) {
            if (f.fallback)
                return v == f.fallback();
            if constexpr (requires { DefaultTest<F>::is_default(v); }) {
                return DefaultTest<F>::is_default(v);
            } else {
                // Made once: large records are compared with it for every block.
                static const F empty{};
                return v == empty;
            }
        } else
            return false;
    } else {
        // Always, NullWhenAbsent.
        return false;
    }
}

template <class T> using fields_t = std::decay_t<decltype(jsonkit::Record<T>::fields)>;

template <class O, class F> bool member_text(PrettyWriter& w, const F& v, bool nullable) {
    return O::text(w, v, nullable);
}
template <class O, class F> jsonkit::Value member_value(const F& v) {
    return O::value(v);
}

// A key that goes out between its quotes as it is.
constexpr bool plain_key(std::string_view key) {
    for (char c : key)
        if (c < 0x20 || c > 0x7e || c == '"' || c == '\\')
            return false;
    return true;
}

// Field I of record T's description, for the member value `v`: left out
// by its rule, else its key and value. `v` need not be a member of a T: a
// record whose form is not its layout (character properties) writes its
// own members through the form's fields.
template <class T, std::size_t I, class F> bool write_field(PrettyWriter& w, const F& v) {
    using Fd = std::tuple_element_t<I, fields_t<T>>;
    static constexpr const Fd& f = std::get<I>(jsonkit::Record<T>::fields);
    static_assert(std::is_same_v<F, typename Fd::member_type>);
    if (left_out<T, I>(v))
        return true;
    if constexpr (plain_key(f.key))
        w.write_plain_key(f.key);
    else
        w.write_key(f.key);
    // A member read as optional (null is "no value") may be null.
    return member_text<out_for<Fd>>(w, v, f.presence == jsonkit::Presence::Optional);
}
template <class T, std::size_t I, class F> void field_to_value(jsonkit::Object& o, const F& v) {
    using Fd = std::tuple_element_t<I, fields_t<T>>;
    static constexpr const Fd& f = std::get<I>(jsonkit::Record<T>::fields);
    static_assert(std::is_same_v<F, typename Fd::member_type>);
    if (!left_out<T, I>(v))
        o.push(std::string(f.key), member_value<out_for<Fd>>(v));
}

template <class T, std::size_t I> const auto& member_of(const T& rec) {
    return rec.*(std::get<I>(jsonkit::Record<T>::fields).member);
}

// The members of a record in declared order, into the object the caller
// has open: in one function per record, each field by its own test of its
// writing rule and its member type's writer, which every field of that type
// shares.
template <class T, std::size_t... I>
bool write_fields_inline(PrettyWriter& w, const T& rec, std::index_sequence<I...>) {
    return (write_field<T, I>(w, member_of<T, I>(rec)) && ...);
}
template <class T, std::size_t... I>
void fields_to_value_inline(jsonkit::Object& o, const T& rec, std::index_sequence<I...>) {
    (field_to_value<T, I>(o, member_of<T, I>(rec)), ...);
}
template <class T> constexpr auto field_indices() {
    return std::make_index_sequence<std::tuple_size_v<fields_t<T>>>();
}
} // namespace detail

template <class T> bool write_members_text(PrettyWriter& w, const T& rec) {
    return detail::write_fields_inline(w, rec, detail::field_indices<T>());
}

template <class T> void members_to_value(jsonkit::Object& o, const T& rec) {
    detail::fields_to_value_inline(o, rec, detail::field_indices<T>());
}

// A record as an object with its members in declared order.
template <class T> bool write_record_text(PrettyWriter& w, const T& rec) {
    return w.begin_object() && write_members_text(w, rec) && w.end_object();
}

template <class T> jsonkit::Value record_to_value(const T& rec) {
    jsonkit::Object o;
    members_to_value(o, rec);
    return o;
}

namespace detail {
template <class X> const X& deref(const X& x) {
    return x;
}
template <class X> const X& deref(const std::shared_ptr<const X>& x) {
    return *x;
}
template <class U> const auto& cases_of(const U& u) {
    return jsonkit::detail::cases_of(const_cast<U&>(u));
}
} // namespace detail

// A tagged choice as one object: the tag with the case's name first, then
// the case's own members.
template <class U> bool write_union_text(PrettyWriter& w, const U& u) {
    const auto& cases = detail::cases_of(u);
    if (!w.begin_object())
        return false;
    w.write_key(jsonkit::Union<U>::tag);
    w.string(jsonkit::Union<U>::names[cases.index()]);
    const bool ok =
        std::visit([&](const auto& c) { return write_members_text(w, detail::deref(c)); }, cases);
    return ok && w.end_object();
}

template <class U> jsonkit::Value union_to_value(const U& u) {
    const auto& cases = detail::cases_of(u);
    jsonkit::Object o;
    o.push(std::string(jsonkit::Union<U>::tag),
           jsonkit::Value(jsonkit::Union<U>::names[cases.index()]));
    std::visit([&](const auto& c) { members_to_value(o, detail::deref(c)); }, cases);
    return o;
}

template <class E> bool write_enum_text(PrettyWriter& w, const E& e) {
    w.string(detail::enum_name(e));
    return true;
}
template <class E> jsonkit::Value enum_to_value(const E& e) {
    return jsonkit::Value(detail::enum_name(e));
}

// The writers of a type that are not derived from its description: declared
// by specialising this in the one unit that builds the type's writers.
template <class T> struct OwnWriters {};

namespace detail {
template <class T> constexpr TypeWriter make_writers() {
    // A type whose writers are its own (OwnWriters<T>), though it is read as
    // a tagged choice of the model's cases.
    if constexpr (requires { OwnWriters<T>::text; }) {
        return {[](PrettyWriter& w, const void* v) {
                    return OwnWriters<T>::text(w, *static_cast<const T*>(v));
                },
                [](const void* v) { return OwnWriters<T>::value(*static_cast<const T*>(v)); }};
    } else if constexpr (jsonkit::is_record<T>::value) {
        return {[](PrettyWriter& w, const void* v) {
                    return write_record_text(w, *static_cast<const T*>(v));
                },
                [](const void* v) { return record_to_value(*static_cast<const T*>(v)); }};
    } else if constexpr (jsonkit::is_union<T>::value) {
        return {[](PrettyWriter& w, const void* v) {
                    return write_union_text(w, *static_cast<const T*>(v));
                },
                [](const void* v) { return union_to_value(*static_cast<const T*>(v)); }};
    } else if constexpr (jsonkit::is_enum<T>::value) {
        return {[](PrettyWriter& w, const void* v) {
                    return write_enum_text(w, *static_cast<const T*>(v));
                },
                [](const void* v) { return enum_to_value(*static_cast<const T*>(v)); }};
    } else {
        return {[](PrettyWriter& w, const void* v) {
                    return Out<T>::text(w, *static_cast<const T*>(v), false);
                },
                [](const void* v) { return Out<T>::value(*static_cast<const T*>(v)); }};
    }
}
} // namespace detail

template <class T> constinit const TypeWriter Writers<T>::table = detail::make_writers<T>();

} // namespace scribola_engine::json

// Builds the readers and writers of T in this unit, the one that describes it.
#define ENGINE_JSON_DESCRIBED(...)                                                                 \
    JSON_READERS(__VA_ARGS__);                                                                     \
    template struct ::scribola_engine::json::Writers<__VA_ARGS__>
