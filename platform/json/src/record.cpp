/*
 * Decodes JSON into scalars, enum indexes and tagged payloads, and words the errors for input that
 * does not fit. The structural readers come in pairs: the Reader overload consumes text as it
 * goes, while the Tree overload inspects a Value that is already built and leaves it unchanged.
 * Failures are recorded on the Reader or Tree and passed up as the return value, so an output
 * counts only when the call succeeded. Reader errors found after a token was consumed are first
 * recorded without a position, then placed once the reader has moved to where the error belongs.
 */
#include "json/record.hpp"

namespace json {

// The wording depends on the count: two names give "`a` or `b`", three give "one of `a`, `b`,
// `c`".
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
    // An empty list gets its own sentence, so one_of is not asked to describe zero names here.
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

std::string elements_in_sequence(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " element in sequence" : " elements in sequence");
}

// --- scalars from trees ----------------------------------------------------------------------

bool Codec<std::string>::read(Tree& t, const Value& v, std::string& out) {
    const std::string* s = v.as_string();
    if (!s)
        return t.fail(invalid_type(describe(v), "a string"));
    out = *s;
    return true;
}

bool Codec<bool>::read(Tree& t, const Value& v, bool& out) {
    const bool* b = v.as_bool();
    if (!b)
        return t.fail(invalid_type(describe(v), "a boolean"));
    out = *b;
    return true;
}

bool Codec<std::int64_t>::read(Tree& t, const Value& v, std::int64_t& out) {
    const Number* n = v.as_number();
    // A number held as a float is a type error even if its value is whole; only integers reach the
    // range check below.
    if (!n || n->is_f64())
        return t.fail(invalid_type(describe(v), "i64"));
    // The type is right but the magnitude is not, for instance 9223372036854775808, one above the
    // largest i64, so this is an invalid value.
    if (!n->is_i64())
        return t.fail(invalid_value(describe(v), "i64"));
    out = n->i64();
    return true;
}

bool Codec<double>::read(Tree& t, const Value& v, double& out) {
    const Number* n = v.as_number();
    // Integers are accepted here as well as floats, unlike the integer readers, which refuse
    // floats.
    if (!n)
        return t.fail(invalid_type(describe(v), "f64"));
    out = n->f64();
    return true;
}

// Shared range check for unsigned targets; max is inclusive. With max 255, 255 is stored, 256 and
// -1 are invalid values, and a float is an invalid type. out is written only on success.
bool read_unsigned(Tree& t, const Value& v, std::uint64_t max, std::string_view type,
                   std::uint64_t& out) {
    const Number* n = v.as_number();
    if (!n || n->is_f64())
        return t.fail(invalid_type(describe(v), type));
    if (!n->is_u64() || n->u64() > max)
        return t.fail(invalid_value(describe(v), type));
    out = n->u64();
    return true;
}

namespace detail {

// Runs between fail_unplaced and place_error: a closing brace that comes next is consumed, so the
// error is placed after it. Any other character stays unread.
void settle_map(Reader& r) {
    if (r.skip_ws() == '}')
        r.bump();
}

// Counterpart of settle_map for sequences. A comma is consumed together with the whitespace after
// it, which puts the error at the start of the next element.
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

// Returns the position of the first match, or -1 when the name is absent; callers must test for -1
// before converting to size_t.
int find_name(std::string_view name, const std::string_view* names, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (names[i] == name)
            return static_cast<int>(i);
    return -1;
}

// A string naming one of the names, read from text; an unknown name fails
// just after the string.
bool read_name(Reader& r, const std::string_view* names, std::size_t count,
               std::string_view expected, std::size_t& index) {
    int c = r.skip_ws();
    if (c < 0)
        return r.fail_peek(msg::eof_value);
    std::string_view name;
    if (!read_str(r, name, expected))
        return false;
    int i = find_name(name, names, count);
    if (i < 0) {
        r.fail_unplaced(unknown_variant(name, names, count));
        return r.place_error();
    }
    index = static_cast<std::size_t>(i);
    return true;
}

} // namespace

bool read_tag(Reader& r, const std::string_view* names, std::size_t count, std::size_t& index) {
    return read_name(r, names, count, "variant identifier", index);
}

bool read_tag(Tree& t, const Value& v, const std::string_view* names, std::size_t count,
              std::size_t& index) {
    if (const std::string* s = v.as_string()) {
        int i = find_name(*s, names, count);
        if (i < 0)
            return t.fail(unknown_variant(*s, names, count));
        index = static_cast<std::size_t>(i);
        return true;
    }
    // Inside buffered content a case may also be named by its position.
    const Number* n = v.as_number();
    if (t.content() && n && n->is_u64()) {
        // Positions start at 0 and must be below count: with three names, 2 selects the last one
        // and 3 fails.
        if (n->u64() >= count)
            return t.fail(
                invalid_value(describe(v), "variant index 0 <= i < " + std::to_string(count)));
        index = static_cast<std::size_t>(n->u64());
        return true;
    }
    return t.fail(invalid_type(describe(v), "variant identifier"));
}

// Accepts either "name" or an object whose single key is the name and whose value is null. Both
// forms yield the same index.
bool read_enum_index(Reader& r, const std::string_view* names, std::size_t count,
                     std::size_t& index) {
    if (r.failed())
        return false;
    int c = r.skip_ws();
    if (c < 0)
        return r.fail_peek(msg::eof_value);
    if (c == '"')
        return read_name(r, names, count, "variant identifier", index);
    if (c != '{')
        return r.fail_peek(msg::expected_value);
    // {"name": null}
    if (!r.enter())
        return false;
    r.bump();
    // index is written here, before the null and the closing brace have been checked, so a later
    // failure can leave it changed.
    if (!read_name(r, names, count, "variant identifier", index) || !parse_colon(r))
        return false;
    c = r.skip_ws();
    if (c < 0)
        return r.fail_peek(msg::eof_value);
    bool is_null = false;
    // Only null may follow the colon, and only null starts with 'n'. That is why is_null needs no
    // test after the call below: what remains to fail is a misspelt literal.
    if (c != 'n')
        return fail_invalid_type(r, "unit");
    if (!read_null_if_present(r, is_null))
        return false;
    r.leave();
    c = r.skip_ws();
    // A second member is refused here: in {"A": null, "B": null} the comma is found where the
    // brace must be.
    if (c == '}') {
        r.bump();
        return true;
    }
    return r.fail(c < 0 ? msg::eof_object : msg::expected_value);
}

bool read_enum_index(Tree& t, const Value& v, const std::string_view* names, std::size_t count,
                     std::size_t& index) {
    if (const std::string* s = v.as_string()) {
        int i = find_name(*s, names, count);
        if (i < 0)
            return t.fail(unknown_variant(*s, names, count));
        index = static_cast<std::size_t>(i);
        return true;
    }
    const Object* o = v.as_object();
    if (!o)
        return t.fail(invalid_type(describe(v), "string or map"));
    // The size is checked before at(0), so an empty object fails here instead of being indexed.
    if (o->size() != 1)
        return t.fail(invalid_value("map", "map with a single key"));
    const auto& [name, value] = o->at(0);
    int i = find_name(name, names, count);
    if (i < 0)
        return t.fail(unknown_variant(name, names, count));
    // The value of the single key is null; buffered content also allows {}.
    const Object* inner = value.as_object();
    if (!value.is_null() && !(t.content() && inner && inner->empty()))
        return t.fail(invalid_type(describe(value), "unit"));
    // Stored only after both name and value were accepted, so a failure leaves index untouched.
    index = static_cast<std::size_t>(i);
    return true;
}

// Splits a tagged value into the index of its tag and a payload holding the rest. With tag "t",
// {"a":1,"t":"X","b":2} gives the index of X and the payload {"a":1,"b":2}; the array form
// ["X",1,2] gives [1,2]. The tag may stand anywhere in an object, so the other members are
// buffered until the end, but it must come first in an array.
bool read_tagged(Reader& r, std::string_view tag, const std::string_view* names, std::size_t count,
                 std::string_view expected, std::size_t& index, Value& payload) {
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
        // Refers into payload, so payload must not be reassigned while the loop runs.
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
                // A repeated tag fails before its colon and value are read, so the first index is
                // not overwritten.
                if (have_tag) {
                    r.fail_unplaced(duplicate_field(tag));
                    settle_map(r);
                    return r.place_error();
                }
                if (!parse_colon(r) || !read_tag(r, names, count, index))
                    return false;
                have_tag = true;
                continue;
            }
            // k is only a view, so the key is copied before the reader moves on to the colon and
            // the value.
            std::string key(k);
            // push does not look for an existing key, so repeated members all stay in the payload
            // in input order. The slot is filled in place and must not be used after the next
            // push, which may move the members.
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
        // first is carried on into the loop below and not reset there, because the tag is itself
        // the first element of the sequence.
        Next n = seq_has_next(r, first);
        if (n == Next::Failed)
            return false;
        if (n == Next::End) {
            r.fail_unplaced(missing_field(tag));
            settle_seq(r);
            return r.place_error();
        }
        if (!read_tag(r, names, count, index))
            return false;
        payload = Array();
        Array& rest = payload.get_array();
        for (;;) {
            n = seq_has_next(r, first);
            if (n == Next::Failed)
                return false;
            if (n == Next::End)
                break;
            // The element is added as an empty Value and then read in place, which avoids a
            // temporary.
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
                 std::size_t count, std::string_view expected, std::size_t& index, Value& payload) {
    if (const Object* o = v.as_object()) {
        // o still points into v, so payload must be a separate Value; if it were v, this
        // assignment would destroy the members about to be walked.
        payload = Object();
        Object& members = payload.get_object();
        bool have_tag = false;
        for (const auto& [key, value] : *o) {
            if (key == tag) {
                if (have_tag)
                    return t.fail(duplicate_field(tag));
                if (!read_tag(t, value, names, count, index))
                    return false;
                have_tag = true;
            } else {
                // Key and value are copied because v is const; repeated keys are kept, as in the
                // text overload.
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
        if (!read_tag(t, a->front(), names, count, index))
            return false;
        // begin() + 1 is valid because the empty array was refused above. An array holding just
        // the tag gives an empty payload.
        payload = Array(a->begin() + 1, a->end());
        return true;
    }
    return t.fail(invalid_type(describe(v), expected));
}

} // namespace detail

} // namespace json
