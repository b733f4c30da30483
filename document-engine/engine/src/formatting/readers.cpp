// The document form's property readers as the formatting and style commands
// take them: the parsed record, or the reader's message.
#include "formatting/handlers.hpp"

#include "scribola_engine/json/char_props.hpp"
#include "scribola_engine/json/para_props.hpp"

namespace scribola_engine::cmd::handlers {

core_base::Result<scribola_doc::props::CharProps, std::string>
char_props_arg(const jsonkit::Value& v) {
    auto r = scribola_engine::json::char_props_from_value(v);
    if (!r)
        return core_base::err(r.error().text());
    return std::move(r).value();
}

core_base::Result<scribola_doc::props::ParaProps, std::string>
para_props_arg(const jsonkit::Value& v) {
    auto r = scribola_engine::json::para_props_from_value(v);
    if (!r)
        return core_base::err(r.error().text());
    return std::move(r).value();
}

} // namespace scribola_engine::cmd::handlers
