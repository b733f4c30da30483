// The SmartArt text pane switch: a view setting of the session, never of
// the document, so it needs no graphic to be selected.
#include "objects/handlers.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::handlers {

CmdResult smart_art_text_pane(Session& s, const jsonkit::Value& args) {
    const auto v = p::boolean(args, "value");
    s.view.smart_art_pane = v ? *v : !s.view.smart_art_pane;
    return jsonkit::Value(jsonkit::Object{{"value", s.view.smart_art_pane}});
}

} // namespace scribola_engine::cmd::handlers
