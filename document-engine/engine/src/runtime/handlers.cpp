// The overtype switch's handler, and the two helpers the command handlers
// share: the selection as a result, and the story a command's arguments name.
#include "runtime/handlers.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/json/results.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd {

using scribola_doc::Pos;
using session::Selection;

jsonkit::Value sel_result(const Session& s) {
    return json::selection_to_value(s.selection.anchor, s.selection.focus);
}

scribola_doc::StoryRef story_param(const Session& s, const jsonkit::Value& args,
                                   std::optional<scribola_doc::StoryRef> fallback) {
    if (const jsonkit::Value* v = args.get("story"))
        if (auto st = parse_story(*v))
            return *st;
    return fallback ? *fallback : s.selection.focus.story;
}

namespace handlers {

CmdResult text_overtype(Session& s, const jsonkit::Value& args) {
    auto v = p::boolean(args, "value");
    s.prefs.overtype = v ? *v : !s.prefs.overtype;
    return jsonkit::Value(jsonkit::Object{{"value", s.prefs.overtype}});
}

} // namespace handlers
} // namespace scribola_engine::cmd
