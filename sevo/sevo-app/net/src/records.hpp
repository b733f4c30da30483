#pragma once
// What the descriptions of the server's records share: the codecs of member
// types that are not records themselves. Each family of records is described
// in its own records_*.cpp with its keys in declaration order (the order of
// its array form), presence rules and the codecs of fields whose type alone
// does not say how they are read; that file builds the family's tables.
#include <tuple>

#include "core_views/node.hpp"
#include "core_views/show.hpp"
#include "core_views/value.hpp"
#include "records_tables.hpp"
#include "sevo_app/net/cards.hpp"
#include "sevo_app/net/few.hpp"
#include "sevo_app/net/live.hpp"
#include "sevo_app/net/msg.hpp"
#include "sevo_app/net/pages.hpp"
#include "sevo_app/net/parts.hpp"
#include "jsonkit/record.hpp"

namespace sevo_app::net::records {

// A card value: any JSON value, converted by the card value reader, whose
// refusal text becomes the error.
struct CardValueCodec {
    using V = core_views::value::Value;
    static bool read(jsonkit::Reader& r, V& out);
    static bool read(jsonkit::Tree& t, const jsonkit::Value& v, V& out);
};

} // namespace sevo_app::net::records

template <>
struct jsonkit::Codec<core_views::value::Value> : sevo_app::net::records::CardValueCodec {};

// A boxed card reads like an optional one: null is none.
template <class X> struct jsonkit::Codec<sevo_app::net::Box<X>> {
    static bool read(jsonkit::Reader& r, sevo_app::net::Box<X>& out) {
        bool is_null = false;
        if (!jsonkit::read_null_if_present(r, is_null))
            return false;
        if (is_null) {
            out.reset();
            return true;
        }
        return jsonkit::Codec<X>::read(r, out.emplace());
    }
    static bool read(jsonkit::Tree& t, const jsonkit::Value& v, sevo_app::net::Box<X>& out) {
        if (v.is_null()) {
            out.reset();
            return true;
        }
        return jsonkit::Codec<X>::read(t, v, out.emplace());
    }
};

// A short list kept inside its record is read from text straight into its
// own room, the elements beyond it through the walker's chunks; from a tree
// it reads as any list does, into the chunks and then moved into the list.
template <class X, std::size_t N> struct jsonkit::Codec<sevo_app::net::Few<X, N>> {
    using L = sevo_app::net::Few<X, N>;
    // The chunks' elements behind those already in the list.
    static bool adopt_after(void* list, const jsonkit::ListChunk* chunks, std::size_t n) {
        L& out = *static_cast<L*>(list);
        std::size_t total = out.size();
        for (std::size_t i = 0; i < n; ++i)
            total += chunks[i].count;
        out.reserve(static_cast<typename L::size_type>(total));
        for (std::size_t i = 0; i < n; ++i) {
            X* from = static_cast<X*>(chunks[i].data);
            for (std::size_t k = 0; k < chunks[i].count; ++k) {
                out.push_back(std::move(from[k]));
                std::destroy_at(from + k);
            }
        }
        return true; // the elements' moves cannot throw (Few asks it)
    }
    static bool adopt(void* list, const jsonkit::ListChunk* chunks, std::size_t n) {
        // Straight into the list: moving a list whose elements are kept
        // inside it would move each element once more.
        static_cast<L*>(list)->clear();
        return adopt_after(list, chunks, n);
    }
    static void* append(void* list) {
        L& out = *static_cast<L*>(list);
        return out.size() == out.capacity() ? nullptr : &out.emplace_back();
    }
    static void clear(void* list) { static_cast<L*>(list)->clear(); }
    static constexpr jsonkit::ListTable table{
        sizeof(X),
        &jsonkit::detail::list_construct<X>,
        &jsonkit::detail::list_destroy<X>,
        &adopt,
        &jsonkit::detail::list_text<X, jsonkit::Codec<X>>,
        &jsonkit::detail::list_tree<X, jsonkit::Codec<X>>,
        &append,
        &adopt_after,
        &clear};
    static bool read(jsonkit::Reader& r, L& out) { return jsonkit::detail::read_list(table, r, &out); }
    static bool read(jsonkit::Tree& t, const jsonkit::Value& v, L& out) {
        return jsonkit::detail::read_list(table, t, v, &out);
    }
    static void absent(L& out) {
        if (!out.empty())
            out.clear();
    }
};

// One field of a record's spare part: read into the part, which is made only
// for a value that is not the empty one, so that records whose server sends
// the rare keys empty do not each carry a part.
template <auto Member> struct ExtraCodec;
template <class P, class F, F P::*Member> struct ExtraCodec<Member> {
    using C = jsonkit::Codec<F>;
    template <class Source> static bool read_into(sevo_app::net::Spare<P>& out, Source&& read) {
        if (P* p = out.if_given())
            return read(p->*Member);
        F v{};
        if (!read(v))
            return false;
        if (!(v == F{}))
            out.make().*Member = std::move(v);
        return true;
    }
    static bool read(jsonkit::Reader& r, sevo_app::net::Spare<P>& out) {
        return read_into(out, [&](F& m) { return C::read(r, m); });
    }
    static bool read(jsonkit::Tree& t, const jsonkit::Value& v, sevo_app::net::Spare<P>& out) {
        return read_into(out, [&](F& m) { return C::read(t, v, m); });
    }
    static void absent(sevo_app::net::Spare<P>& out) {
        if (P* p = out.if_given())
            jsonkit::detail::clear_member(p->*Member);
    }
};
