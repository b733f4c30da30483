// Positions, the equation caret, the view state, the ink tools and the ribbon
// tabs as command arguments and results, through the document form's readers
// and converters.
#include "scribola_engine/cmd.hpp"
#include "scribola_engine/session.hpp"

#include <cmath>

#include "scribola_doc/math_edit.hpp"
#include "scribola_engine/json/blocks.hpp"
#include "scribola_engine/json/primitives.hpp"
#include "scribola_engine/json/results.hpp"
#include "shared/command_helpers.hpp"

namespace form = scribola_engine::json;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using scribola_doc::math_edit::MathPos;

namespace scribola_engine::cmd {

namespace {

// Arguments are read leniently: anything that does not read is no value.
std::optional<std::uint64_t> count(const jsonkit::Value* v) {
    // Null is accepted so that callers can pass the result of a key lookup straight in; an absent
    // key and an unreadable value then look the same.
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

// Reads an object with "story", "path" and "off", or an array of exactly three elements in that
// order. It is all or nothing: one part that does not read rejects the whole position.
std::optional<Pos> full_form(const jsonkit::Value& v) {
    std::optional<StoryRef> s;
    std::optional<scribola_doc::Path> p;
    std::optional<std::uint64_t> off;
    if (const jsonkit::Object* o = v.as_object()) {
        // No story means the main text: the rich-text model and editor pass positions so.
        const jsonkit::Value* story = o->find("story");
        // Only an absent "story" falls back to the body. One that is present but unreadable leaves
        // s empty, so the position is refused rather than moved into the main text.
        s = story ? parse_story(*story) : StoryRef::body();
        p = path_of(o->find("path"));
        off = count(o->find("off"));
    } else if (const jsonkit::Array* a = v.as_array(); a && a->size() == 3) {
        // The array form has no default story; its first element must read as one.
        s = parse_story((*a)[0]);
        p = path_of(&(*a)[1]);
        std::size_t next = 2;
        // The result has two layers, the read itself and the index it may hold, and both must be
        // there before off is set.
        if (auto n = form::next_index_in_value(*a, next); n && *n)
            off = **n;
    }
    if (!s || !p || !off)
        return std::nullopt;
    return Pos{*s, std::move(*p), static_cast<std::size_t>(*off)};
}

// Reads a position given by block number alone, always in the body: {"block": 3} becomes path {3}
// at offset 0.
std::optional<Pos> short_form(const jsonkit::Value& v) {
    const jsonkit::Object* o = v.as_object();
    if (!o)
        return std::nullopt;
    auto block = index32(o->find("block"));
    if (!block)
        return std::nullopt;
    // Unlike in the full form, a missing or unreadable "off" is not a failure here and counts as
    // 0.
    auto off = count(o->find("off"));
    return Pos{StoryRef::body(), scribola_doc::Path{*block},
               static_cast<std::size_t>(off.value_or(0))};
}

} // namespace

// Drops the reader's reason for a failure, so callers learn only that there was no usable story.
std::optional<StoryRef> parse_story(const jsonkit::Value& v) {
    auto s = form::story_ref_from_value(v);
    return s ? std::optional<StoryRef>(*s) : std::nullopt;
}

std::optional<Pos> parse_pos(const jsonkit::Value& v) {
    // The full form goes first, so it wins when an object satisfies both. An object whose full
    // form fails can still be read by its block: {"block": 3, "path": "x", "off": 4} gives block
    // 3, offset 4. An array has no such second chance, since the short form takes objects only.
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

} // namespace scribola_engine::cmd

namespace scribola_engine::json {

namespace {

jsonkit::Value tool_name(scribola_doc::freeform::InkTool t) {
    // The enum value is used directly as an index, so the name table must keep the order of
    // InkTool and cover each of its values.
    return jsonkit::Value(std::string(scribola_doc::freeform::ink_tool_names[static_cast<std::size_t>(t)]));
}

jsonkit::Value pen_setting(const session::InkTools::ToolSetting& t) {
    jsonkit::Array rgb{std::uint64_t(t.color.r), std::uint64_t(t.color.g), std::uint64_t(t.color.b)};
    // JSON has no way to write infinity or NaN, so a width that is not finite is replaced by an
    // empty value while the "width" key stays in place.
    return jsonkit::Value(jsonkit::Object{
        {"color", std::move(rgb)},
        {"width", std::isfinite(t.width) ? jsonkit::Value(double(t.width)) : jsonkit::Value()}});
}

} // namespace

// The drawing tools as the ink commands answer them, the same object under
// the view state's "draw": the mode and the gallery's pens beside the three
// tool settings.
jsonkit::Value ink_tools_to_value(const session::InkTools& t) {
    using Mode = session::InkTools::InkMode;
    jsonkit::Value mode;
    // "mode" has two shapes that readers must tell apart: a plain string for select, lasso and
    // eraser, but an object for the pen mode, which also has to say which tool is active.
    switch (t.mode) {
    case Mode::Select: mode = "select"; break;
    case Mode::Lasso: mode = "lasso"; break;
    case Mode::Eraser: mode = "eraser"; break;
    case Mode::Pen: mode = jsonkit::Object{{"pen", tool_name(t.tool)}}; break;
    }
    jsonkit::Array pens;
    // Pens are written in their stored order, so a position in this array matches the same
    // position in t.pens.
    pens.reserve(t.pens.size());
    for (const auto& p : t.pens)
        pens.push_back(p.into_value());
    return jsonkit::Value(jsonkit::Object{{"mode", std::move(mode)},
                                          {"pen", pen_setting(t.pen)},
                                          {"pencil", pen_setting(t.pencil)},
                                          {"highlighter", pen_setting(t.highlighter)},
                                          {"pens", std::move(pens)},
                                          {"inkToShape", t.ink_to_shape}});
}

void value_entry_numeral(jsonkit::Object& view, session::Numeral numeral) {
    // The numeral is passed on as its enum position, so the order of session::Numeral must match
    // the variants that numeral_style_variant knows.
    view.push("numeral", numeral_style_variant(static_cast<std::size_t>(numeral)));
}

void value_entry_draw(jsonkit::Object& view, const session::InkTools& tools) {
    view.push("draw", ink_tools_to_value(tools));
}

// Writes the tabs in the order given. Everything but the name is optional in the output: a tab
// that is neither custom nor hidden and has no groups becomes just {"name": "Home"}.
jsonkit::Value ribbon_tabs_to_value(std::span<const ribbon::TabEntry> tabs) {
    jsonkit::Array out;
    out.reserve(tabs.size());
    for (const ribbon::TabEntry& t : tabs) {
        jsonkit::Object o{{"name", t.name}};
        // The two flags are written only when true, so a reader must take an absent key as false.
        if (t.custom)
            o.push("custom", true);
        if (t.hidden)
            o.push("hidden", true);
        // An empty group list leaves the key out, yet a group without commands is still written,
        // with an empty "commands" array.
        if (!t.groups.empty()) {
            jsonkit::Array groups;
            groups.reserve(t.groups.size());
            for (const ribbon::CustomGroup& g : t.groups) {
                jsonkit::Array ids;
                ids.reserve(g.commands.size());
                for (const std::string& id : g.commands)
                    ids.push_back(jsonkit::Value(id));
                groups.push_back(jsonkit::Value(jsonkit::Object{{"name", g.name}, {"commands", std::move(ids)}}));
            }
            o.push("groups", std::move(groups));
        }
        out.push_back(jsonkit::Value(std::move(o)));
    }
    return jsonkit::Value(std::move(out));
}

} // namespace scribola_engine::json

namespace scribola_engine::session {

// Writes the view state as one object whose entries are pushed in a deliberate order. The ink
// tools come in as an argument because they are not part of ViewState.
jsonkit::Value ViewState::to_json(const InkTools& ink) const {
    jsonkit::Object o;
    o.push("zoom", zoom);
    // As with the numeral, the enum position picks the name, so the order of the view modes must
    // agree with view_mode_variant.
    o.push("mode", form::view_mode_variant(static_cast<std::size_t>(mode)));
    // The order of this table is the order of the output. Keys do not always mirror the field
    // names: "styleInspector" carries inspector_pane, so a renamed field must not change its key.
    const std::pair<std::string_view, bool> flags1[] = {{"readMode", read_mode},
                                                        {"focusMode", focus_mode},
                                                        {"fullScreenView", full_screen_view},
                                                        {"marks", marks},
                                                        {"ruler", ruler},
                                                        {"gridlines", gridlines},
                                                        {"tableGridlines", table_gridlines},
                                                        {"navPane", nav_pane},
                                                        {"stylesPane", styles_pane},
                                                        {"styleInspector", inspector_pane},
                                                        {"commentsPane", comments_pane},
                                                        {"clipboardPane", clipboard_pane},
                                                        {"smartArtPane", smart_art_pane},
                                                        {"accessibilityPane", accessibility_pane},
                                                        {"altTextPane", alt_text_pane},
                                                        {"formatShapePane", format_shape_pane},
                                                        {"multiPage", multi_page},
                                                        {"singleColumn", single_column}};
    // These flags are written even when false, unlike the ribbon's, so readers always find the
    // keys.
    for (auto& [k, v] : flags1)
        o.push(std::string(k), v);
    o.push("fit", fit);
    o.push("darkMode", dark_mode);
    o.push("showMarkup", show_markup);
    o.push("trackChangesPane", track_changes_pane);
    o.push("proofing", proofing);
    // "numeral" follows "proofing", "draw" follows "hideInk" and "outline"
    // follows "hideWhiteSpace", the order the document form's settings writer uses.
    form::value_entry_numeral(o, numeral);
    o.push("hideInk", hide_ink);
    form::value_entry_draw(o, ink);
    o.push("fieldCodes", show_field_codes);
    o.push("hideWhiteSpace", hide_white_space);
    // The collapsed headings are copied into the document form's own type, each as its index and
    // key, because outline_view_to_value takes that list together with the level and the two
    // display flags.
    std::vector<form::OutlineHeading> collapsed;
    collapsed.reserve(outline.collapsed.size());
    for (const auto& h : outline.collapsed)
        collapsed.emplace_back(h.index, h.key);
    o.push("outline", form::outline_view_to_value(collapsed, outline.show_level,
                                                  outline.first_line_only, outline.plain));
    o.push("designMode", design_mode);
    o.push("fullScreen", full_screen);
    return jsonkit::Value(std::move(o));
}

} // namespace scribola_engine::session
