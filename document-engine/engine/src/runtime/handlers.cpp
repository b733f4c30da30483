// The overtype switch's handler, and the two helpers the command handlers
// share: the selection as a result, and the story a command's arguments name.
#include "runtime/handlers.hpp"
#include "scribola_engine/edit.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd {

using scribola_doc::Pos;
using session::Selection;

jsonkit::Value sel_result(const Session& s) {
    jsonkit::Object o;
    o.reserve(2);
    o.push("anchor", pos_json(s.selection.anchor));
    o.push("focus", pos_json(s.selection.focus));
    return jsonkit::Value(std::move(o));
}

scribola_doc::StoryRef story_param(const Session& s, const jsonkit::Value& args) {
    if (const jsonkit::Value* v = args.get("story"))
        if (auto st = parse_story(*v))
            return *st;
    return s.selection.focus.story;
}

namespace handlers {

CmdResult text_overtype(Session& s, const jsonkit::Value& args) {
    auto v = p::boolean(args, "value");
    s.prefs.overtype = v ? *v : !s.prefs.overtype;
    return jsonkit::Value(jsonkit::Object{{"value", s.prefs.overtype}});
}

} // namespace handlers
} // namespace scribola_engine::cmd
