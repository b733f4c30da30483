// Graphics: their items and path steps, chart and SmartArt data, and kept
// markup with its relationship references.
#include "scribola_engine/json/graphics.hpp"

#include <cmath>

#include "colour_codecs.hpp"
#include "describe.hpp"
#include "shape_codecs.hpp"

namespace graphic = scribola_doc::graphic;
namespace chart = scribola_doc::chart;
namespace smart_art = scribola_doc::smart_art;
using scribola_engine::json::with_model_default;

namespace scribola_engine::json {
// Chart values are 64-bit; one that is not finite is written as null, which
// reads back as a gap.
template <> struct Out<double> {
    // Whether NaN or an infinity can be written depends on nullable: when it is false the writer
    // fails and names the current key, and when it is true the number goes on to f64.
    static bool text(PrettyWriter& w, double v, bool nullable) {
        if (!std::isfinite(v) && !nullable)
            return w.fail(w.current_key(), "the number is not finite");
        w.f64(v);
        return true;
    }
    // This road has neither an error to return nor a nullable flag, so NaN and both infinities
    // become null even where the text writer above would fail.
    static jsonkit::Value value(double v) {
        if (!std::isfinite(v))
            return nullptr;
        return v;
    }
};
} // namespace scribola_engine::json

template <> struct jsonkit::Enum<graphic::GraphicKind> {
    static constexpr const auto& names = graphic::graphic_kind_names;
};
template <> struct jsonkit::Enum<graphic::TextAlign> {
    static constexpr const auto& names = graphic::text_align_names;
};
template <> struct jsonkit::Enum<chart::ChartType> {
    static constexpr const auto& names = chart::chart_type_names;
};
template <> struct jsonkit::Enum<chart::LegendPos> {
    static constexpr const auto& names = chart::legend_pos_names;
};
template <> struct jsonkit::Enum<smart_art::SmartArtLayout> {
    static constexpr const auto& names = smart_art::layout_names;
};
template <> struct jsonkit::Enum<smart_art::SmartArtColors> {
    static constexpr const auto& names = smart_art::colors_names;
};

// The fill and stroke of shape and path items are always written (null when
// absent) and the array form needs them; a text item's array may end after
// its colour.
template <> struct jsonkit::Record<graphic::ShapeItem> {
    using X = graphic::ShapeItem;
    static constexpr std::string_view kind = "struct variant";
    static constexpr std::string_view name = "GraphicItem::Shape";
    // The order of this tuple is also the order of the elements in the array form: rect, kind,
    // fill, stroke, stroke_width. Moving a field changes how existing arrays are read.
    static constexpr auto fields =
        std::make_tuple(required("rect", &X::rect), required("kind", &X::kind),
                        optional("fill", &X::fill).write(Written::NullWhenAbsent),
                        optional("stroke", &X::stroke).write(Written::NullWhenAbsent),
                        defaulted("stroke_width", &X::stroke_width));
};
template <> struct jsonkit::Record<graphic::PathItem> {
    using X = graphic::PathItem;
    static constexpr std::string_view kind = "struct variant";
    static constexpr std::string_view name = "GraphicItem::Path";
    static constexpr auto fields = std::make_tuple(
        required("segs", &X::segs), optional("fill", &X::fill).write(Written::NullWhenAbsent),
        optional("stroke", &X::stroke).write(Written::NullWhenAbsent),
        defaulted("stroke_width", &X::stroke_width));
};
template <> struct jsonkit::Record<graphic::TextItem> {
    using X = graphic::TextItem;
    static constexpr std::string_view kind = "struct variant";
    static constexpr std::string_view name = "GraphicItem::Text";
    // The colour is the fourth field, so the shortest array holds four elements: rect, text, size
    // and color. A new required field placed after it would make such arrays fail.
    static constexpr auto fields =
        std::make_tuple(required("rect", &X::rect), required("text", &X::text),
                        required("size", &X::size), required("color", &X::color),
                        defaulted("bold", &X::bold), with_model_default<&X::align>("align"),
                        defaulted("font", &X::font).write(Written::NullWhenAbsent));
};
template <> struct jsonkit::Record<graphic::ImageItem> {
    using X = graphic::ImageItem;
    static constexpr std::string_view kind = "struct variant";
    static constexpr std::string_view name = "GraphicItem::Image";
    static constexpr auto fields =
        std::make_tuple(required("rect", &X::rect), required("media", &X::media));
};
template <> struct jsonkit::Union<graphic::GraphicItem> {
    static constexpr std::string_view name = "GraphicItem";
    static constexpr std::string_view tag = "type";
    static constexpr const auto& names = graphic::graphic_item_names;
    // Returns the variant by reference, not a copy, so that what is stored through it lands in the
    // item itself.
    static auto& get(graphic::GraphicItem& i) { return i.item; }
};

template <> struct jsonkit::Record<graphic::EmbeddedRef> {
    using X = graphic::EmbeddedRef;
    static constexpr std::string_view name = "EmbeddedRef";
    // None of the four fields has a default, so a reference that lacks one of them is an error.
    static constexpr auto fields =
        std::make_tuple(required("id", &X::id), required("kind", &X::kind),
                        required("target", &X::target), required("external", &X::external));
};
template <> struct jsonkit::Record<graphic::Embedded> {
    static constexpr std::string_view name = "Embedded";
    static constexpr auto fields = std::make_tuple(required("xml", &graphic::Embedded::xml),
                                                   required("refs", &graphic::Embedded::refs));
};

template <> struct jsonkit::Record<chart::ChartSeries> {
    static constexpr std::string_view name = "ChartSeries";
    static constexpr auto fields =
        std::make_tuple(required("name", &chart::ChartSeries::name),
                        defaulted("values", &chart::ChartSeries::values));
};
template <> struct jsonkit::Record<chart::ChartSpec> {
    using X = chart::ChartSpec;
    static constexpr std::string_view name = "ChartSpec";
    // Two keys differ from the model's member names: kind is stored under "type" and data_labels
    // under "dataLabels". Only the type is required, and a missing title or legend is still
    // written, as null.
    static constexpr auto fields =
        std::make_tuple(required("type", &X::kind), defaulted("categories", &X::categories),
                        defaulted("series", &X::series),
                        defaulted("title", &X::title).write(Written::NullWhenAbsent),
                        defaulted("legend", &X::legend).write(Written::NullWhenAbsent),
                        defaulted("dataLabels", &X::data_labels));
};

template <> struct jsonkit::Record<smart_art::SmartArtItem> {
    static constexpr std::string_view name = "SmartArtItem";
    static constexpr auto fields =
        std::make_tuple(required("text", &smart_art::SmartArtItem::text),
                        defaulted("level", &smart_art::SmartArtItem::level));
};
template <> struct jsonkit::Record<smart_art::SmartArtSpec> {
    using X = smart_art::SmartArtSpec;
    static constexpr std::string_view name = "SmartArtSpec";
    // The layout must be given, while missing colors fall back to the value a new model record
    // holds.
    static constexpr auto fields =
        std::make_tuple(required("layout", &X::layout), defaulted("items", &X::items),
                        with_model_default<&X::colors>("colors"));
};

// The shared parts are left out when absent.
template <> struct jsonkit::Record<graphic::Graphic> {
    using X = graphic::Graphic;
    static constexpr std::string_view name = "Graphic";
    static constexpr auto fields = std::make_tuple(
        required("kind", &X::kind), defaulted("items", &X::items), defaulted("w", &X::w),
        defaulted("h", &X::h), defaulted("source", &X::source),
        defaulted("smartArt", &X::smart_art), defaulted("chart", &X::chart));
};

ENGINE_JSON_DESCRIBED(graphic::GraphicKind);
ENGINE_JSON_DESCRIBED(graphic::TextAlign);
// A path step has no record or union table in this file; its Codec and Out members are written by
// hand further down.
ENGINE_JSON_DESCRIBED(graphic::PathSeg);
ENGINE_JSON_DESCRIBED(std::vector<graphic::PathSeg>);
ENGINE_JSON_DESCRIBED(graphic::GraphicItem);
ENGINE_JSON_DESCRIBED(std::vector<graphic::GraphicItem>);
ENGINE_JSON_DESCRIBED(graphic::EmbeddedRef);
ENGINE_JSON_DESCRIBED(std::vector<graphic::EmbeddedRef>);
ENGINE_JSON_DESCRIBED(graphic::Embedded);
ENGINE_JSON_DESCRIBED(chart::ChartType);
ENGINE_JSON_DESCRIBED(chart::LegendPos);
ENGINE_JSON_DESCRIBED(std::optional<chart::LegendPos>);
ENGINE_JSON_DESCRIBED(chart::ChartSeries);
ENGINE_JSON_DESCRIBED(std::vector<chart::ChartSeries>);
ENGINE_JSON_DESCRIBED(chart::ChartSpec);
ENGINE_JSON_DESCRIBED(smart_art::SmartArtLayout);
ENGINE_JSON_DESCRIBED(smart_art::SmartArtColors);
ENGINE_JSON_DESCRIBED(smart_art::SmartArtItem);
ENGINE_JSON_DESCRIBED(std::vector<smart_art::SmartArtItem>);
ENGINE_JSON_DESCRIBED(smart_art::SmartArtSpec);
ENGINE_JSON_DESCRIBED(graphic::Graphic);

namespace {

using graphic::PathSeg;

// Indexed by the step's place in path_seg_names: 0 move, 1 line, 2 cubic. There is no entry for
// close at 3, so seg_numbers must not be called with that index.
constexpr std::string_view kSegLength[] = {"tuple variant PathSeg::Move with 2 elements",
                                           "tuple variant PathSeg::Line with 2 elements",
                                           "tuple variant PathSeg::Cubic with 6 elements"};

// The numbers of a move, line or cubic step: an array of exactly n.
bool seg_numbers(jsonkit::Tree& t, const jsonkit::Value& v, std::size_t index, float* out,
                 std::size_t n) {
    const jsonkit::Array* a = v.as_array();
    if (!a)
        return t.fail(jsonkit::invalid_type(t.describe(v), "tuple variant"));
    // The short case is checked before any number is read, because the loop below indexes the
    // array up to n. A cubic step with four numbers stops here with length 4.
    if (a->size() < n)
        return t.fail(jsonkit::invalid_length(a->size(), kSegLength[index]));
    // A bad number is reported before a surplus one: for a move holding a valid number, a text and
    // a third element, the error concerns the text and not the length of 3.
    for (std::size_t i = 0; i < n; ++i)
        if (!jsonkit::Codec<float>::read(t, (*a)[i], out[i]))
            return false;
    // Extra elements are refused, not ignored: [1, 2, 3] for a line fails with length 3 after both
    // numbers were read. Only the wording of what was expected depends on t.content().
    if (a->size() > n)
        return t.fail(jsonkit::invalid_length(a->size(), t.content() ? jsonkit::elements_in_sequence(n)
                                                                  : "fewer elements in array"));
    return true;
}

// "close" alone, or a single key naming the step with its numbers (nothing
// for "close").
bool path_seg_tree(jsonkit::Tree& t, const jsonkit::Value& v, PathSeg& out) {
    // The rest of this function works by position in this list, with move, line, cubic and close
    // at 0 to 3. Reordering the names without changing the tests on i would build the wrong step.
    const auto& names = graphic::path_seg_names;
    std::size_t i = 0;
    const jsonkit::Value* data = nullptr;
    // After success i holds the step's index, and data points to the content under the key, or
    // stays null when the step was a bare name.
    if (!scribola_engine::json::named_case(t, v, names.data(), names.size(), i, data))
        return false;
    if (i == 3) {
        // A close written as a key may carry content, but only what unit_case accepts; the bare
        // name has no content to check.
        if (data && !scribola_engine::json::unit_case(t, *data))
            return false;
        out.seg = PathSeg::Close{};
        return true;
    }
    // A move, line or cubic given as a bare name has no numbers, so it fails here before data is
    // dereferenced.
    if (!data)
        return t.fail(jsonkit::invalid_type("unit variant", "tuple variant"));
    // The numbers are gathered here first, with room for the longest step, so that a failure
    // halfway leaves out unchanged.
    float n[6] = {};
    // Index 2, the cubic, takes six numbers; indexes 0 and 1 take two.
    if (!seg_numbers(t, *data, i, n, i == 2 ? 6 : 2))
        return false;
    // The numbers keep their order in the array: a cubic given as [1, 2, 3, 4, 5, 6] gets 5 and 6
    // as its last pair. seg_values lists them in the same order, so a step survives writing and
    // reading.
    if (i == 0)
        out.seg = PathSeg::Move{n[0], n[1]};
    else if (i == 1)
        out.seg = PathSeg::Line{n[0], n[1]};
    else
        out.seg = PathSeg::Cubic{n[0], n[1], n[2], n[3], n[4], n[5]};
    return true;
}

} // namespace

namespace jsonkit {

// Passes the same function that the tree overload below calls, so both roads apply the same checks
// to a step.
bool Codec<PathSeg>::read(Reader& r, PathSeg& out) {
    return scribola_engine::json::read_buffered(r, out, &path_seg_tree);
}

bool Codec<PathSeg>::read(Tree& t, const Value& v, PathSeg& out) {
    return path_seg_tree(t, v, out);
}

} // namespace jsonkit

namespace scribola_engine::json {

namespace {

// The numbers of a step, in order.
std::vector<float> seg_values(const PathSeg& s) {
    // The count returned has to match what seg_numbers demands, two for a move or line and six for
    // a cubic, or the written step could not be read again.
    if (const auto* m = std::get_if<PathSeg::Move>(&s.seg))
        return {m->x, m->y};
    if (const auto* l = std::get_if<PathSeg::Line>(&s.seg))
        return {l->x, l->y};
    if (const auto* c = std::get_if<PathSeg::Cubic>(&s.seg))
        return {c->x1, c->y1, c->x2, c->y2, c->x, c->y};
    // A close has no numbers. Both writers below deal with it before they call this, so they don't
    // write an empty array for it.
    return {};
}

// Uses the variant's index as the index into the names, so the alternatives of seg must stand in
// the same order as path_seg_names. The reader relies on that order too, through its tests on i.
std::string_view seg_name(const PathSeg& s) {
    return graphic::path_seg_names[s.seg.index()];
}

} // namespace

// A close becomes the bare text "close"; any other step becomes an object with one key, whose
// value is the array of its numbers. The numbers are passed as not nullable.
bool Out<PathSeg>::text(PrettyWriter& w, const PathSeg& s, bool) {
    if (std::holds_alternative<PathSeg::Close>(s.seg)) {
        w.string("close");
        return true;
    }
    if (!w.begin_object())
        return false;
    // The key has to come before the array, since the array is written as this key's value.
    w.write_key(seg_name(s));
    return Out<std::vector<float>>::text(w, seg_values(s), false) && w.end_object();
}

// Builds the same form as the text writer: a move to 1, 2 becomes an object whose single key is
// the step's name and whose value is [1, 2]. The two must change together, or the roads would
// disagree.
jsonkit::Value Out<PathSeg>::value(const PathSeg& s) {
    if (std::holds_alternative<PathSeg::Close>(s.seg))
        return jsonkit::Value("close");
    jsonkit::Object o;
    o.push(std::string(seg_name(s)), Out<std::vector<float>>::value(seg_values(s)));
    return o;
}

// Whole graphics, embeddings, charts and SmartArt data come back as Shared, while the kinds, items
// and lists among these functions come back as plain values.
Read<Shared<Graphic>> graphic_from_buffer(const jsonkit::Value& node) {
    return shared_from_buffer<Graphic>(node);
}
Read<GraphicKind> graphic_kind_from_buffer(const jsonkit::Value& node) {
    return from_buffer<GraphicKind>(node);
}
Read<std::vector<GraphicItem>> graphic_items_from_buffer(const jsonkit::Value& node) {
    return from_buffer<std::vector<GraphicItem>>(node);
}
Read<GraphicItem> graphic_item_from_buffer(const jsonkit::Value& node) {
    return from_buffer<GraphicItem>(node);
}
Read<std::vector<PathSeg>> path_segs_from_buffer(const jsonkit::Value& node) {
    return from_buffer<std::vector<PathSeg>>(node);
}
// Reads a whole embedding, both its xml and its refs, although the name speaks of refs; the
// function for the list alone is embedded_refs_from_buffer.
Read<Shared<Embedded>> opaque_refs_from_buffer(const jsonkit::Value& node) {
    return shared_from_buffer<Embedded>(node);
}
Read<std::vector<EmbeddedRef>> embedded_refs_from_buffer(const jsonkit::Value& node) {
    return from_buffer<std::vector<EmbeddedRef>>(node);
}
Read<Shared<ChartSpec>> chart_spec_from_buffer(const jsonkit::Value& node) {
    return shared_from_buffer<ChartSpec>(node);
}
Read<ChartType> chart_type_from_buffer(const jsonkit::Value& node) {
    return from_buffer<ChartType>(node);
}
Read<LegendPos> legend_pos_from_buffer(const jsonkit::Value& node) {
    return from_buffer<LegendPos>(node);
}
Read<std::vector<ChartSeries>> chart_series_list_from_buffer(const jsonkit::Value& node) {
    return from_buffer<std::vector<ChartSeries>>(node);
}
Read<Shared<SmartArtSpec>> smart_art_spec_from_buffer(const jsonkit::Value& node) {
    return shared_from_buffer<SmartArtSpec>(node);
}
Read<std::vector<SmartArtItem>> smart_art_items_from_buffer(const jsonkit::Value& node) {
    return from_buffer<std::vector<SmartArtItem>>(node);
}

// Writes the record alone and no key, so inside an object the caller must have written the key
// already. write_opaque below writes its key itself.
bool write_graphic(PrettyWriter& w, const Graphic& graphic) {
    return write_record_text(w, graphic);
}
void graphic_to_value(jsonkit::Object& o, const Graphic& graphic) {
    // The key is fixed here, unlike in opaque_to_value, where the caller names it.
    o.push("graphic", record_to_value(graphic));
}
// Returns the record by itself, leaving the key and the enclosing object to the caller, as the
// SmartArt function below does.
jsonkit::Value chart_spec_to_value(const ChartSpec& chart) {
    return record_to_value(chart);
}
jsonkit::Value smart_art_spec_to_value(const SmartArtSpec& spec) {
    return record_to_value(spec);
}
bool write_opaque(PrettyWriter& w, std::string_view key, const Embedded& embedded) {
    // The caller picks the key, so one writer can serve embeddings kept under different names. It
    // must run while an object is open, since it starts with a key.
    w.write_key(key);
    return write_record_text(w, embedded);
}
void opaque_to_value(jsonkit::Object& o, std::string_view key, const Embedded& embedded) {
    // The key is copied into a string of its own, so the caller's view need not outlive the call.
    o.push(std::string(key), record_to_value(embedded));
}

} // namespace scribola_engine::json
