// The document form of drawing objects in command results, and the shape
// kinds read from command arguments.
#include "objects/handlers.hpp"
#include "scribola_engine/json/objects.hpp"
#include "scribola_engine/json/shapes.hpp"
#include "scribola_engine/objects.hpp"

namespace scribola_engine::cmd {

jsonkit::Value objects::object_json(const scribola_doc::InlineObject& obj) {
    auto v = scribola_engine::json::inline_object_to_value(obj);
    return v.ok() ? std::move(v).value() : jsonkit::Value();
}

core_base::Result<scribola_doc::drawing::ShapeKind, std::string>
insert::shape_kind_arg(const jsonkit::Value& v) {
    auto kind = scribola_engine::json::shape_kind_from_value(v);
    if (!kind.ok())
        return core_base::err(kind.error().text());
    return kind.value();
}

} // namespace scribola_engine::cmd
