// Positions, the equation caret and the view state as command arguments and
// results, through the document form's readers and converters.
#include "scribola_engine/cmd.hpp"
#include "scribola_engine/session.hpp"

#include "scribola_doc/math_edit.hpp"
#include "scribola_engine/json/blocks.hpp"
#include "scribola_engine/json/primitives.hpp"
#include "scribola_engine/json/results.hpp"

namespace form = scribola_engine::json;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using scribola_doc::math_edit::MathPos;

namespace scribola_engine::cmd {

namespace {

// Arguments are read leniently: anything that does not read is no value.
std::optional<std::uint64_t> count(const jsonkit::Value* v) {
    if (!v)
        return std::nullopt;
    auto n = form::index_from_value(*v);
    return n ? std::optional<std::uint64_t>(*n) : std::nullopt;
}

std::optional<std::uint32_t> index32(const jsonkit::Value* v) {
    if (!v)
        return std::nullopt;
    auto n = form::u32_from_value(*v);
    return n ? std::optional<std::uint32_t>(*n) : std::nullopt;
}

std::optional<scribola_doc::Path> path_of(const jsonkit::Value* v) {
    if (!v)
        return std::nullopt;
    auto ix = form::indices_from_value(*v);
    if (!ix)
        return std::nullopt;
    return scribola_doc::Path(std::move(*ix));
}

std::optional<Pos> full_form(const jsonkit::Value& v) {
    const jsonkit::Value *story = nullptr, *path = nullptr, *off = nullptr;
    bool story_given = true;
    if (const jsonkit::Object* o = v.as_object()) {
        story = o->find("story");
        path = o->find("path");
        off = o->find("off");
        // A position without a story is in the main text.
        story_given = story != nullptr;
    } else if (const jsonkit::Array* a = v.as_array()) {
        if (a->size() != 3)
            return std::nullopt;
        story = &(*a)[0];
        path = &(*a)[1];
        off = &(*a)[2];
    } else {
        return std::nullopt;
    }
    std::optional<StoryRef> s = story_given ? parse_story(*story) : StoryRef::body();
    auto p = path_of(path);
    auto o = count(off);
    if (!s || !p || !o)
        return std::nullopt;
    return Pos{*s, std::move(*p), static_cast<std::size_t>(*o)};
}

std::optional<Pos> short_form(const jsonkit::Value& v) {
    const jsonkit::Object* o = v.as_object();
    if (!o)
        return std::nullopt;
    auto block = index32(o->find("block"));
    if (!block)
        return std::nullopt;
    auto off = count(o->find("off"));
    return Pos{StoryRef::body(), scribola_doc::Path{*block},
               static_cast<std::size_t>(off.value_or(0))};
}

} // namespace

std::optional<StoryRef> parse_story(const jsonkit::Value& v) {
    auto s = form::story_ref_from_value(v);
    return s ? std::optional<StoryRef>(*s) : std::nullopt;
}

std::optional<Pos> parse_pos(const jsonkit::Value& v) {
    if (auto p = full_form(v))
        return p;
    return short_form(v);
}

jsonkit::Value story_json(StoryRef s) {
    return form::story_ref_to_value(s);
}

jsonkit::Value pos_json(const Pos& p) {
    return form::pos_to_value(p);
}

jsonkit::Value math_pos_json(const MathPos& p) {
    return form::math_pos_to_value(p);
}

std::optional<MathPos> parse_math_pos(const jsonkit::Value& v) {
    const jsonkit::Object* o = v.as_object();
    if (!o)
        return std::nullopt;
    const jsonkit::Value* path = o->find("path");
    auto off = count(o->find("off"));
    if (!path || !off)
        return std::nullopt;
    auto steps = form::index_pairs_from_value(*path);
    if (!steps)
        return std::nullopt;
    MathPos out;
    out.path.reserve(steps->size());
    for (const auto& [node, child] : *steps)
        out.path.push_back({static_cast<std::size_t>(node), static_cast<std::size_t>(child)});
    out.off = static_cast<std::size_t>(*off);
    return out;
}

} // namespace scribola_engine::cmd

namespace scribola_engine::session {

jsonkit::Value ViewState::to_json() const {
    jsonkit::Object o;
    o.push("zoom", zoom);
    o.push("mode", form::view_mode_variant(static_cast<std::size_t>(mode)));
    const std::pair<std::string_view, bool> flags1[] = {{"readMode", read_mode},
                                                        {"focusMode", focus_mode},
                                                        {"fullScreenView", full_screen_view},
                                                        {"marks", marks},
                                                        {"ruler", ruler},
                                                        {"gridlines", gridlines},
                                                        {"tableGridlines", table_gridlines},
                                                        {"navPane", nav_pane},
                                                        {"stylesPane", styles_pane},
                                                        {"styleInspector", style_inspector},
                                                        {"commentsPane", comments_pane},
                                                        {"clipboardPane", clipboard_pane},
                                                        {"smartArtPane", smart_art_pane},
                                                        {"accessibilityPane", accessibility_pane},
                                                        {"altTextPane", alt_text_pane},
                                                        {"formatShapePane", format_shape_pane},
                                                        {"multiPage", multi_page},
                                                        {"singleColumn", single_column}};
    for (auto& [k, v] : flags1)
        o.push(std::string(k), v);
    o.push("fit", fit);
    o.push("darkMode", dark_mode);
    o.push("showMarkup", show_markup);
    o.push("trackChangesPane", track_changes_pane);
    o.push("proofing", proofing);
    o.push("numeral", form::numeral_style_variant(static_cast<std::size_t>(numeral)));
    o.push("hideInk", hide_ink);
    o.push("fieldCodes", field_codes);
    o.push("hideWhiteSpace", hide_white_space);
    o.push("designMode", design_mode);
    o.push("fullScreen", full_screen);
    o.push("draw", draw);
    std::vector<form::OutlineHeading> collapsed;
    collapsed.reserve(outline.collapsed.size());
    for (const auto& h : outline.collapsed)
        collapsed.emplace_back(h.index, h.key);
    o.push("outline", form::outline_view_to_value(collapsed, outline.show_level,
                                                  outline.first_line_only, outline.plain));
    return jsonkit::Value(std::move(o));
}

} // namespace scribola_engine::session
