// Colours: Rgb and the text colour.
#include "scribola_engine/json/colours.hpp"

#include "colour_codecs.hpp"
#include "tag_first.hpp"

namespace {

using scribola_doc::props::Rgb;
using scribola_doc::props::TextColor;

// Reads and writes two colour types as JSON, both from running text and from a value tree. A text
// colour is tried as a plain string first; other input is taken as a tagged variant and ends in
// one shared function that turns name and payload into a colour. The text reader has a short path
// for the usual object and rewinds to a buffered read when that path does not fit. The writers
// give an array of three numbers for an Rgb, and a bare name or an object with one key for a text
// colour.
constexpr std::string_view kRgbExpected = "`[r, g, b]`, `RRGGBB` or `#RRGGBB`";
constexpr std::string_view kTextColorExpected = "`auto`, `RRGGBB` or `#RRGGBB`";
constexpr std::string_view kTextColorVariants[] = {"Auto", "Rgb"};

} // namespace

namespace scribola_engine::json {

// A text colour from its variant's name and its payload (none for a bare
// name): "Auto" carries nothing (null), "Rgb" a colour.
bool text_color_from_variant(jsonkit::Tree& t, std::string_view name,
                             const jsonkit::Value* payload, TextColor& out) {
    if (name == "Auto") {
        // Both "Auto" and {"Auto": null} are taken, while {"Auto": 1} is refused.
        if (payload && !payload->is_null())
            return t.fail(jsonkit::invalid_type(t.describe(*payload), "unit"));
        out = TextColor::automatic();
        return true;
    }
    if (name == "Rgb") {
        // A missing payload is not the same as a null one: {"Rgb": null} passes this test and is
        // refused by the Rgb codec, being neither string nor array.
        if (!payload)
            return t.fail(jsonkit::invalid_type("unit variant", "newtype variant"));
        Rgb c;
        // The payload may take either form the Rgb codec knows, and out stays as it was when the
        // codec refuses it.
        if (!jsonkit::Codec<Rgb>::read(t, *payload, c))
            return false;
        out = TextColor::of(c);
        return true;
    }
    // The count is given by hand and must match kTextColorVariants, whose names must in turn match
    // those tested above.
    return t.fail(jsonkit::unknown_variant(name, kTextColorVariants, 2));
}

} // namespace scribola_engine::json

namespace {

// The tagged form of a text colour, from a tree: a bare variant name or an
// object with one key, handed on as name and payload.
bool text_color_tagged(jsonkit::Tree& t, const jsonkit::Value& v, TextColor& out) {
    if (const std::string* s = v.as_string())
        return scribola_engine::json::text_color_from_variant(t, *s, nullptr, out);
    const jsonkit::Object* o = v.as_object();
    if (!o)
        return t.fail(jsonkit::invalid_type(t.describe(v), "string or map"));
    // Refuses the empty object as well as one with several keys, so at(0) below has an entry to
    // give.
    if (o->size() != 1)
        return t.fail(jsonkit::invalid_value("map", "map with a single key"));
    const auto& [name, payload] = o->at(0);
    return scribola_engine::json::text_color_from_variant(t, name, &payload, out);
}

} // namespace

namespace jsonkit {

bool Codec<Rgb>::read(Reader& r, Rgb& out) {
    if (r.failed())
        return false;
    // The first character after the white space picks the form: a quote for a hex string, a
    // bracket for an array, anything else is a type error.
    const int c = r.skip_ws();
    if (c == '"') {
        std::string_view s;
        if (!read_str(r, s))
            return false;
        auto parsed = Rgb::parse(s);
        if (!parsed) {
            r.fail_unplaced(invalid_value(describe_string(s), kRgbExpected));
            return r.place_error();
        }
        out = *parsed;
        return true;
    }
    if (c != '[')
        return fail_invalid_type(r, kRgbExpected);
    if (!begin_seq(r, kRgbExpected))
        return false;
    std::uint8_t channel[3] = {};
    bool first = true;
    // Tells two failures apart: a wrong count clears ok and still goes on to settle the array
    // below, while an element that cannot be read returns at once.
    bool ok = true;
    for (std::size_t i = 0; ok && i < 3; ++i) {
        const Next n = seq_has_next(r, first);
        if (n == Next::Failed)
            return false;
        if (n == Next::End) {
            // The index is also the number of elements seen, so [10, 20] is reported with length
            // 2.
            ok = r.fail_unplaced(invalid_length(i, kRgbExpected));
            break;
        }
        std::uint64_t v = 0;
        // The limit of 0xFF means that 256 is refused here, and the cast below loses nothing.
        if (!read_unsigned(r, 0xFF, "u8", v))
            return false;
        channel[i] = static_cast<std::uint8_t>(v);
    }
    if (ok) {
        // A fourth element is read, then refused by the count.
        const Next n = seq_has_next(r, first);
        if (n == Next::Failed)
            return false;
        if (n == Next::Item) {
            if (!skip_value(r))
                return false;
            // One extra element is enough to refuse the array, so the length given is 4 even for
            // [1, 2, 3, 4, 5].
            ok = r.fail_unplaced(invalid_length(4, kRgbExpected));
        }
    }
    r.leave();
    if (ok) {
        // The colour is stored before end_seq gives the result, so a caller must go by the
        // returned bool and not by out.
        out = Rgb{channel[0], channel[1], channel[2]};
        return end_seq(r);
    }
    detail::settle_seq(r);
    return r.place_error();
}

bool Codec<Rgb>::read(Tree& t, const Value& v, Rgb& out) {
    if (const std::string* s = v.as_string()) {
        auto parsed = Rgb::parse(*s);
        if (!parsed)
            return t.fail(invalid_value(t.describe(v), kRgbExpected));
        out = *parsed;
        return true;
    }
    const Array* a = v.as_array();
    if (!a)
        return t.fail(invalid_type(t.describe(v), kRgbExpected));
    std::uint8_t channel[3] = {};
    // Elements are checked in order, so a bad one is reported ahead of a missing later one: [300]
    // fails on the 300, not on its length.
    for (std::size_t i = 0; i < 3; ++i) {
        if (i >= a->size())
            return t.fail(invalid_length(i, kRgbExpected));
        std::uint64_t n = 0;
        if (!read_unsigned(t, (*a)[i], 0xFF, "u8", n))
            return false;
        channel[i] = static_cast<std::uint8_t>(n);
    }
    // The true length is known here, but 4 is reported for every longer array, as the text reader
    // does.
    if (a->size() > 3)
        return t.fail(invalid_length(4, kRgbExpected));
    out = Rgb{channel[0], channel[1], channel[2]};
    return true;
}

bool Codec<TextColor>::read(Reader& r, TextColor& out) {
    if (r.failed())
        return false;
    // A quoted value is parsed as a colour string and never reaches the tagged form below.
    if (r.skip_ws() == '"') {
        std::string_view s;
        if (!read_str(r, s))
            return false;
        auto parsed = TextColor::parse(s);
        if (!parsed) {
            r.fail_unplaced(invalid_value(describe_string(s), kTextColorExpected));
            return r.place_error();
        }
        out = *parsed;
        return true;
    }
    if (r.peek() == '{') {
        // {"Rgb": [r, g, b]} as the form writes it, without a buffered copy;
        // anything else is read again from the buffer.
        namespace tf = scribola_engine::json::tag_first;
        // The mark is taken before anything is consumed, so the short path can be given up at any
        // point.
        tf::Mark start(r);
        Rgb c;
        // The key "Rgb" has already been read by then, so the search for a next key must not treat
        // it as the first.
        bool first = false;
        // Only an object with this single key gets through: {"Rgb": [1, 2, 3], "x": 0} fails the
        // test for the end and is read again below.
        if (tf::open(r, "Rgb") && Codec<Rgb>::read(r, c) && map_has_next_key(r, first) == Next::End) {
            r.leave();
            if (end_map(r)) {
                out = TextColor::of(c);
                return true;
            }
        }
        // Goes back to the opening brace, so that the error a caller sees comes from the buffered
        // read and not from the abandoned attempt.
        start.restore(r);
    }
    // Repeated keys are kept, so that an object of two keys is refused as
    // a buffered node refuses it, whatever the keys.
    Value v;
    if (!read_value(r, v, true))
        return false;
    // The tree holds an error of its own, so its message has to be moved over to the reader below.
    // The null setting is copied from the reader to keep both alike.
    Tree t{Tree::Mode::Parsed, {}, r.null_as_unit()};
    if (text_color_tagged(t, v, out))
        return true;
    r.fail_unplaced(std::move(t.error.message));
    return r.place_error();
}

bool Codec<TextColor>::read(Tree& t, const Value& v, TextColor& out) {
    if (const std::string* s = v.as_string()) {
        auto parsed = TextColor::parse(*s);
        if (!parsed)
            return t.fail(invalid_value(t.describe(v), kTextColorExpected));
        out = *parsed;
        return true;
    }
    // Strings were dealt with above, so the bare-name branch of text_color_tagged is reached only
    // through text_color_from_value.
    return text_color_tagged(t, v, out);
}

} // namespace jsonkit

namespace scribola_engine::json {

bool Out<Rgb>::text(PrettyWriter& w, const Rgb& c, bool) {
    if (!w.begin_array())
        return false;
    // The order must match the reader, which takes the elements as red, green and blue by
    // position.
    for (std::uint8_t channel : {c.r, c.g, c.b}) {
        w.begin_array_element();
        w.u64(channel);
    }
    return w.end_array();
}

jsonkit::Value Out<Rgb>::value(const Rgb& c) {
    // The braces allow only a widening conversion, so each channel reaches Value as an unsigned
    // number and not as an 8-bit type.
    return jsonkit::Array{jsonkit::Value(unsigned{c.r}), jsonkit::Value(unsigned{c.g}),
                         jsonkit::Value(unsigned{c.b})};
}

bool Out<TextColor>::text(PrettyWriter& w, const TextColor& c, bool) {
    // The rgb member is not looked at for an automatic colour, so whatever it holds is not
    // written.
    if (c.is_auto) {
        w.string("Auto");
        return true;
    }
    if (!w.begin_object())
        return false;
    w.write_key("Rgb");
    return Out<Rgb>::text(w, c.rgb, false) && w.end_object();
}

jsonkit::Value Out<TextColor>::value(const TextColor& c) {
    if (c.is_auto)
        return "Auto";
    jsonkit::Object o;
    // A colour of 255, 0, 0 becomes {"Rgb": [255, 0, 0]}, the shape the short path of the text
    // reader looks for.
    o.push("Rgb", Out<Rgb>::value(c.rgb));
    return o;
}

Read<Rgb> read_rgb(jsonkit::Reader& r) {
    return scribola_engine::json::read<Rgb>(r);
}
Read<std::optional<Rgb>> read_opt_rgb(jsonkit::Reader& r) {
    return scribola_engine::json::read<std::optional<Rgb>>(r);
}
Read<Rgb> rgb_from_value(const jsonkit::Value& v) {
    return scribola_engine::json::from_value<Rgb>(v);
}
Read<Rgb> rgb_from_buffer(const jsonkit::Value& node) {
    return from_buffer<Rgb>(node);
}
Read<std::optional<TextColor>> read_opt_text_color(jsonkit::Reader& r) {
    return scribola_engine::json::read<std::optional<TextColor>>(r);
}
Read<std::optional<TextColor>> opt_text_color_from_value(const jsonkit::Value& v) {
    return scribola_engine::json::from_value<std::optional<TextColor>>(v);
}
Read<TextColor> text_color_from_value(const jsonkit::Value& v) {
    TextColor out;
    jsonkit::Tree t{jsonkit::Tree::Mode::Parsed, {}, FORM_OPTIONS.null_as_unit};
    // Goes straight to the tagged form, unlike the codec: a string is a variant name here, so
    // "Auto" is taken but "FF0000" is refused as an unknown variant.
    if (!text_color_tagged(t, v, out))
        return core_base::err(std::move(t.error));
    return out;
}
jsonkit::Value text_color_to_value(const TextColor& c) {
    return Out<TextColor>::value(c);
}

} // namespace scribola_engine::json

ENGINE_JSON_DESCRIBED(scribola_doc::props::Rgb);
ENGINE_JSON_DESCRIBED(scribola_doc::props::TextColor);
ENGINE_JSON_DESCRIBED(std::optional<scribola_doc::props::Rgb>);
ENGINE_JSON_DESCRIBED(std::optional<scribola_doc::props::TextColor>);
