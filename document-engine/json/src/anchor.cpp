// The placement of floating objects: wrap modes and sides, references,
// alignment, the wrap outline and the alternative text.
#include "scribola_engine/json/anchor.hpp"

#include "describe.hpp"

namespace wrap = scribola_doc::wrap;
namespace para = scribola_doc::para;

// The references and alignments are those of floating tables (table_props.cpp).
template <> struct jsonkit::Enum<wrap::WrapMode> {
    static constexpr const auto& names = wrap::wrap_mode_names;
};
template <> struct jsonkit::Enum<wrap::WrapText> {
    static constexpr const auto& names = wrap::wrap_text_names;
};

namespace {
// A point of the outline: [x, y], read as a fixed array of two, as the
// points of freeform paths are.
struct OutlinePointCodec {
    using Xy = jsonkit::FixedArrayCodec<std::int32_t, 2>;
    static bool read(jsonkit::Reader& r, wrap::IPoint& out) {
        std::array<std::int32_t, 2> xy{};
        if (!Xy::read(r, xy))
            return false;
        out = {xy[0], xy[1]};
        return true;
    }
    static bool read(jsonkit::Tree& t, const jsonkit::Value& v, wrap::IPoint& out) {
        std::array<std::int32_t, 2> xy{};
        if (!Xy::read(t, v, xy))
            return false;
        out = {xy[0], xy[1]};
        return true;
    }
};
using OutlinePoints = jsonkit::ListCodec<wrap::IPoint, OutlinePointCodec>;
} // namespace

// "edited" first and whole-number points, as the floating placement is
// written and as the model holds its outline: one record for both roads, so
// that what is written reads back.
template <> struct jsonkit::Record<wrap::WrapPolygon> {
    static constexpr std::string_view name = "WrapPolygon";
    static constexpr auto fields = std::make_tuple(
        defaulted("edited", &wrap::WrapPolygon::edited).write(Written::Always),
        defaulted<OutlinePoints>("points", &wrap::WrapPolygon::points).write(Written::Always));
};

template <> struct jsonkit::Record<para::AltText> {
    static constexpr std::string_view name = "AltText";
    static constexpr auto fields = std::make_tuple(
        defaulted("text", &para::AltText::text).write(Written::OmitWhenEmpty),
        defaulted("title", &para::AltText::title).write(Written::OmitWhenEmpty),
        defaulted("decorative", &para::AltText::decorative).write(Written::OmitWhenFalse));
};

// Absent keys are the first name of each enumeration (so both references are
// the column) and zero; a default-made record is measured from the paragraph
// vertically, so "vRel" is always written.
template <> struct jsonkit::Record<para::Float> {
    using F = para::Float;
    static constexpr std::string_view name = "Float";
    static constexpr auto fields = std::make_tuple(
        defaulted("wrap", &F::wrap).write(Written::Always),
        defaulted("wrapText", &F::wrap_text).write(Written::OmitWhenDefault),
        defaulted("hRel", &F::h_rel).write(Written::Always),
        defaulted("vRel", &F::v_rel).write(Written::Always),
        defaulted("x", &F::x).write(Written::Always), defaulted("y", &F::y).write(Written::Always),
        defaulted("hAlign", &F::h_align), defaulted("vAlign", &F::v_align),
        defaulted("dist", &F::dist).write(Written::Always),
        defaulted("distTop", &F::dist_top).write(Written::Always),
        defaulted("distBottom", &F::dist_bottom).write(Written::Always),
        defaulted("effect", &F::effect).write(Written::Always),
        // -0 compares equal to 0 and is left out; a turn that is not a
        // number is written, and so fails the write.
        defaulted("rot", &F::rot).write(Written::OmitWhenDefault),
        defaulted("flipH", &F::flip_h).write(Written::OmitWhenFalse),
        defaulted("flipV", &F::flip_v).write(Written::OmitWhenFalse),
        defaulted("wrapPolygon", &F::wrap_polygon),
        defaulted("alt", &F::alt).write(Written::OmitWhenEmpty),
        defaulted("hidden", &F::hidden).write(Written::OmitWhenFalse),
        defaulted("outsideCell", &F::outside_cell).write(Written::OmitWhenFalse),
        defaulted("z", &F::z).write(Written::OmitWhenDefault));
};

ENGINE_JSON_DESCRIBED(wrap::WrapMode);
ENGINE_JSON_DESCRIBED(wrap::WrapText);
ENGINE_JSON_DESCRIBED(wrap::WrapPolygon);
ENGINE_JSON_DESCRIBED(para::AltText);
ENGINE_JSON_DESCRIBED(para::Float);

namespace scribola_engine::json {

Read<Float> read_float(jsonkit::Reader& r) {
    return scribola_engine::json::read<Float>(r);
}
Read<Float> float_from_buffer(const jsonkit::Value& node) {
    return from_buffer<Float>(node);
}
Read<Float> float_from_value(const jsonkit::Value& v) {
    return scribola_engine::json::from_value<Float>(v);
}
void float_to_value(jsonkit::Object& object, const Float& f) {
    object.push("float", record_to_value(f));
}
bool write_float(PrettyWriter& w, const Float& f) {
    return write_record_text(w, f);
}
jsonkit::Value float_value(const Float& f) {
    return record_to_value(f);
}

Read<AltText> alt_text_from_buffer(const jsonkit::Value& node) {
    return from_buffer<AltText>(node);
}
Read<WrapPolygon> wrap_polygon_from_buffer(const jsonkit::Value& node) {
    return from_buffer<WrapPolygon>(node);
}
Read<WrapMode> wrap_mode_from_buffer(const jsonkit::Value& node) {
    return from_buffer<WrapMode>(node);
}
Read<WrapMode> wrap_mode_from_value(const jsonkit::Value& v) {
    return scribola_engine::json::from_value<WrapMode>(v);
}
Read<WrapText> wrap_text_from_buffer(const jsonkit::Value& node) {
    return from_buffer<WrapText>(node);
}
Read<RelativeFrom> relative_from_from_buffer(const jsonkit::Value& node) {
    return from_buffer<RelativeFrom>(node);
}
Read<FloatAlign> pos_align_from_buffer(const jsonkit::Value& node) {
    return from_buffer<FloatAlign>(node);
}

} // namespace scribola_engine::json
