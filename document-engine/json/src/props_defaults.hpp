#pragma once
// Whether character or paragraph properties, or content-control marks, are
// the default-made record, for the members left out when they are (a run's
// properties, a paragraph's own and its mark's, a table's, row's or cell's
// marks). Comparing with a default record walks every field through the
// records' out-of-line equality; here each field is asked whether it holds
// a value, inline.
//
// That is the same test: every field is an optional value (asserted below)
// whose default holds none and which equals an empty one exactly when it
// holds none, and the model's lists of the fields name them all (their
// count is checked against the form's fields, which name members of the
// record, in char_props.cpp and para_props.cpp). The character record's
// seldom-set group equals the default one when it is that one or when none
// of its fields holds a value.
#include "scribola_doc/control.hpp"
#include "scribola_doc/props.hpp"

namespace scribola_engine::json {

// A type whose default-made value a test cheaper than comparing with one
// tells, for the members left out when default: `is_default(v)` says what
// `v == F{}` says. The writers (describe.hpp, which includes this for
// every unit that describes records) use it where a type has one.
template <class F> struct DefaultTest {};

namespace detail {
template <class F> constexpr bool holds_optional = false;
template <class X> constexpr bool holds_optional<std::optional<X>> = true;
template <class X> constexpr bool holds_optional<scribola_doc::Boxed<X>> = true;
template <> inline constexpr bool holds_optional<scribola_doc::OptText> = true;
template <class X> constexpr bool holds_optional<scribola_doc::SharedOpt<X>> = true;
} // namespace detail

#define SCRIBOLA_UNSET_FIELD(x)                                                                    \
    static_assert(detail::holds_optional<decltype(p.x)>);                                          \
    if (p.x.has_value())                                                                           \
        return false;

template <> struct DefaultTest<scribola_doc::props::CharRare> {
    static bool is_default(const scribola_doc::props::CharRare& p) {
        SCRIBOLA_CHAR_RARE_FIELDS(SCRIBOLA_UNSET_FIELD)
        return true;
    }
};

template <> struct DefaultTest<scribola_doc::props::CharProps> {
    static bool is_default(const scribola_doc::props::CharProps& p) {
        SCRIBOLA_CHAR_FIELDS(SCRIBOLA_UNSET_FIELD)
        return p.rare.shares(scribola_doc::Cow<scribola_doc::props::CharRare>()) ||
               DefaultTest<scribola_doc::props::CharRare>::is_default(*p.rare);
    }
};

template <> struct DefaultTest<scribola_doc::props::ParaProps> {
    static bool is_default(const scribola_doc::props::ParaProps& p) {
        SCRIBOLA_PARA_FIELDS(SCRIBOLA_UNSET_FIELD)
        return true;
    }
};

#undef SCRIBOLA_UNSET_FIELD

// The content-control marks of a table, row or cell (left out when there
// are none).
template <> struct DefaultTest<scribola_doc::control::ControlWrap> {
    static bool is_default(const scribola_doc::control::ControlWrap& c) {
        // Every member of the record: with one more, this would not compile.
        const auto& [open, close] = c;
        return open.empty() && close == 0;
    }
};

} // namespace scribola_engine::json
