#pragma once
// Tagged objects whose tag is their first key, read straight from the text.
//
// A tagged choice read from text is otherwise buffered whole into a node and
// its case read from the node, since the tag may come anywhere. The form's
// own writer always puts the tag first, so the block and object lists try
// this path before: the tag, then the case's members as they come, without
// a node. Whatever it cannot take exactly as the buffered path would (a tag
// elsewhere or escaped, a case that is not a plain record, and every error)
// puts the reader back where the value started and reads it the buffered
// way, so values and error texts stay the buffered path's. Its floats are
// rounded as the buffered path rounds them (Reader::floats_as_buffered);
// most are short decimals, which round alike either way and keep their
// quick road.
//
// Reading must keep up with a plain DOM parse of the same text. On the
// generated 300-page document of the form's benchmark (release build), the
// blocks read at 1.11 to 1.13 GB/s and the whole document at 1.17 to 1.19
// GB/s this way, beside the DOM parse's 1.09 to 1.12 and 1.13 to 1.15 GB/s
// (two runs); buffering every tagged object first read them at 405 MB/s and
// 435 MB/s (57k heap blocks, not 31k). Letter fills, though on nearly every
// run, are buffered as the other fills are: read tag first they gave 1.16
// to 1.20 and 1.25 GB/s, a gain the DOM's pace does not ask for.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <variant>

#include "jsonkit/record.hpp"

namespace scribola_engine::json::tag_first {

// The reader's state where a value starts, to read the value again.
class Mark {
public:
    explicit Mark(const jsonkit::Reader& r) : spot_(r.spot()) {}
    void restore(jsonkit::Reader& r) const { r.return_to(spot_); }

private:
    jsonkit::Reader::Spot spot_;
};

// Consumes the opening brace, the key `tag` written plainly and its colon.
bool open(jsonkit::Reader& r, std::string_view tag);
// The index of the plain string that comes next among `names`, consumed; or
// -1 with nothing consumed.
int case_name(jsonkit::Reader& r, const std::string_view* names, std::size_t count);
// The members after the tag, into the record `out` just made, and the
// closing brace. Absent fields take their absence rule, except those in
// `fresh` (bit i for field i), which a record just made already holds. With
// `first`, no tag came before: the reader stands after the opening brace.
// With a tag, the members' floats are read as the buffered path reads them.
bool members(const jsonkit::TypeReader& record, std::string_view tag, jsonkit::Reader& r, void* out,
             std::uint64_t fresh = 0, bool first = false);

// The fields of X, read through its table, that a newly made X already
// holds as their absence rule leaves them: not required, and X{} unchanged
// by the rule. Found once, by trying each rule on a new X.
template <class X> std::uint64_t fresh_fields() {
    if constexpr (!requires(const X& a) { a == a; }) {
        return 0;
    } else {
        static const std::uint64_t mask = [] {
            const jsonkit::TypeReader& d = jsonkit::Readers<X>::table;
            if (d.text != &jsonkit::detail::read_record_text)
                return std::uint64_t{0};
            const auto& t = *static_cast<const jsonkit::RecordTable*>(d.table);
            const X made{};
            std::uint64_t m = 0;
            for (std::size_t i = 0; i < t.count; ++i) {
                if (t.fields[i].presence == jsonkit::Presence::Required)
                    continue;
                X x{};
                t.fields[i].absent(&x);
                if (x == made)
                    m |= std::uint64_t{1} << i;
            }
            return m;
        }();
        return mask;
    }
}

// A case whose codec of its own only buffers the object to read its record's
// table from the node says so here, with what it does to the record after
// (`settle`, when there is anything) and the member that is the record when
// the case only wraps one (`target`): it is then read from the text as the
// plain records are.
template <class X> struct Streamed : std::false_type {};

template <class U, std::size_t I = 0>
bool read_case(jsonkit::Reader& r, std::size_t index, U& out) {
    using Cases = jsonkit::detail::cases_t<U>;
    if constexpr (I == std::variant_size_v<Cases>) {
        return false;
    } else if (index != I) {
        return read_case<U, I + 1>(r, index, out);
    } else {
        using X = std::variant_alternative_t<I, Cases>;
        // Only cases read through their tables: records among them walk
        // their fields; codecs of their own keep the buffered path.
        if constexpr (requires { typename jsonkit::Codec<X>::erased; } || Streamed<X>::value) {
            X& x = jsonkit::detail::cases_of(out).template emplace<I>();
            // A case may hold its record as a member (`target`).
            auto& into = [&x]() -> auto& {
                if constexpr (requires { Streamed<X>::target(x); })
                    return Streamed<X>::target(x);
                else
                    return x;
            }
            ();
            using T = std::decay_t<decltype(into)>;
            if (!members(jsonkit::Readers<T>::table, jsonkit::Union<U>::tag, r, &into,
                         fresh_fields<T>()))
                return false;
            if constexpr (requires { Streamed<X>::settle(x); })
                Streamed<X>::settle(x);
            return true;
        } else {
            return false;
        }
    }
}

// The codec of a tagged choice U that tries this path first.
template <class U> struct Codec {
    static bool read(jsonkit::Reader& r, U& out) {
        if (!r.failed()) {
            Mark start(r);
            const auto& names = jsonkit::Union<U>::names;
            if (open(r, jsonkit::Union<U>::tag)) {
                const int index = case_name(r, names.data(), names.size());
                if (index >= 0 && read_case<U>(r, static_cast<std::size_t>(index), out))
                    return true;
            }
            start.restore(r);
        }
        return jsonkit::Codec<U>::read(r, out);
    }
    static bool read(jsonkit::Tree& t, const jsonkit::Value& v, U& out) {
        return jsonkit::Codec<U>::read(t, v, out);
    }
};

} // namespace scribola_engine::json::tag_first
