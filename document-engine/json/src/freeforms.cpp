// Freeforms and ink: the paths of a hand-drawn shape or of ink strokes.
#include "scribola_engine/json/graphics.hpp"

#include "describe.hpp"
#include "shape_codecs.hpp"

namespace freeform = scribola_doc::freeform;
using scribola_engine::json::with_model_default;

// Describes hand-drawn shapes and their ink tool as tables that pair each JSON key with a member
// of the model. The freeform's table covers its size, paths, alpha, tool and order, and the path's
// table covers its points and whether it is closed. The functions at the end read buffered nodes
// through these descriptions and turn a freeform or a tool back into values.
template <> struct jsonkit::Enum<freeform::InkTool> {
    static constexpr const auto& names = freeform::ink_tool_names;
};

template <> struct jsonkit::Record<freeform::FreePath> {
    static constexpr std::string_view name = "FreePath";
    static constexpr auto fields =
        std::make_tuple(defaulted("pts", &freeform::FreePath::pts),
                        defaulted("closed", &freeform::FreePath::closed));
};

// "ink" and "order" are left out when absent.
template <> struct jsonkit::Record<freeform::Freeform> {
    using X = freeform::Freeform;
    static constexpr std::string_view name = "Freeform";
    static constexpr auto fields =
        std::make_tuple(defaulted("w", &X::w), defaulted("h", &X::h), defaulted("paths", &X::paths),
                        with_model_default<&X::alpha>("alpha"), defaulted("ink", &X::ink),
                        defaulted("order", &X::order));
};

// The point type has no description here, so its list takes JSON_READERS, while the types
// described above take ENGINE_JSON_DESCRIBED.
JSON_READERS(std::vector<freeform::FreePoint>);
ENGINE_JSON_DESCRIBED(freeform::InkTool);
ENGINE_JSON_DESCRIBED(std::optional<freeform::InkTool>);
ENGINE_JSON_DESCRIBED(freeform::FreePath);
ENGINE_JSON_DESCRIBED(std::vector<freeform::FreePath>);
ENGINE_JSON_DESCRIBED(freeform::Freeform);

namespace scribola_engine::json {

Read<Shared<Freeform>> freeform_from_buffer(const jsonkit::Value& node) {
    return shared_from_buffer<Freeform>(node);
}
Read<std::vector<FreePath>> free_paths_from_buffer(const jsonkit::Value& node) {
    return from_buffer<std::vector<FreePath>>(node);
}
Read<InkTool> ink_tool_from_buffer(const jsonkit::Value& node) {
    return from_buffer<InkTool>(node);
}

void freeform_to_value(jsonkit::Object& o, const Freeform& freeform) {
    // The key is pushed whatever the freeform holds, so a caller that wants it left out must not
    // call this.
    o.push("freeform", record_to_value(freeform));
}
jsonkit::Value ink_tool_to_value(InkTool tool) {
    return enum_to_value(tool);
}

} // namespace scribola_engine::json
