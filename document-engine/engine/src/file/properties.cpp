// What the document says about itself: its core and custom properties, the
// information summary of File › Info, and the two privacy switches that make
// saved Word files leave out names and dates.
#include "core_base/text.hpp"
#include "file/handlers.hpp"
#include "scribola_engine/json/document.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/session.hpp"

namespace scribola_engine::cmd::file {

namespace {

// The name limit is counted in characters but the value limit in bytes, so accented letters use up
// more of the value's allowance than plain ones.
constexpr std::size_t CUSTOM_NAME_LIMIT = 255;
constexpr std::size_t CUSTOM_VALUE_LIMIT = 1'048'576;

jsonkit::Value custom_props_value(const scribola_doc::Document& d) {
    jsonkit::Array a;
    a.reserve(d.custom_props.size());
    for (const auto& c : d.custom_props)
        a.push_back(jsonkit::Value(
            jsonkit::Object{{"name", c.name}, {"kind", c.kind}, {"value", c.value}}));
    return jsonkit::Value(std::move(a));
}

// Nulls remove first, so that {"A": null, "a": "x"} ends with "a" set; the
// texts are then checked and set in order, stopping at the first bad entry.
std::optional<CmdError> apply_custom(scribola_doc::Document& d, const jsonkit::Object& custom) {
    // Nulls skip the name checks below, so a property whose name would be refused today can still
    // be removed.
    for (const auto& [name, value] : custom)
        if (value.is_null())
            d.remove_custom_prop(name);
    for (const auto& [name, value] : custom) {
        if (value.is_null())
            continue;
        const std::string* text = value.as_string();
        // A value of exactly the limit passes. An error here ends the call with the removals, and
        // the entries set before this one, still in place.
        if (!text || text->size() > CUSTOM_VALUE_LIMIT)
            return CmdError::bad_params("custom property `" + name + "` must be a string (≤ " +
                                        std::to_string(CUSTOM_VALUE_LIMIT) + " bytes) or null");
        // Trimming serves only to detect a blank name; the property is stored under the name as
        // given, with any outer spaces.
        if (core_base::text::trim_white_space(name).empty() || char_count(name) > CUSTOM_NAME_LIMIT)
            return CmdError::bad_params("custom property names are 1–" +
                                        std::to_string(CUSTOM_NAME_LIMIT) + " characters");
        d.set_custom_prop(name, *text);
    }
    return std::nullopt;
}

} // namespace

// Shared by privacy_options and privacy, so the setter and the reader answer in the same shape.
jsonkit::Value privacy_value(bool remove_personal_info, bool remove_date_time) {
    return jsonkit::Value(jsonkit::Object{{"removePersonalInfo", remove_personal_info},
                                          {"removeDateTime", remove_date_time}});
}

// Serves as both reader and writer: without arguments it changes nothing and returns the current
// properties. Argument names differ from the fields in places, with "author" going to creator and
// "comments" to description.
CmdResult properties(Session& s, const jsonkit::Value& args) {
    using Field = std::string scribola_doc::CoreProps::*;
    static constexpr std::pair<std::string_view, Field> CORE_ARGS[] = {
        {"title", &scribola_doc::CoreProps::title},
        {"subject", &scribola_doc::CoreProps::subject},
        {"author", &scribola_doc::CoreProps::creator},
        {"keywords", &scribola_doc::CoreProps::keywords},
        {"comments", &scribola_doc::CoreProps::description},
        {"category", &scribola_doc::CoreProps::category},
    };
    // A missing key leaves its field alone, while an empty string clears it. Mutable access is
    // requested only when there is a value to store, so a plain read doesn't ask for it.
    for (const auto& [key, field] : CORE_ARGS)
        if (auto v = p::str(args, key))
            s.document.core.mut().*field = std::string(*v);
    if (const jsonkit::Value* custom = args.get("custom")) {
        const jsonkit::Object* entries = custom->as_object();
        if (!entries)
            return core_base::err(
                CmdError::bad_params("`custom` must be an object of name → string or null"));
        if (auto e = apply_custom(s.document, *entries))
            return core_base::err(std::move(*e));
    }
    // Built after the changes, so the reply shows the state the call produced, including custom
    // properties it did not mention.
    jsonkit::Value out = json::core_props_to_value(*s.document.core);
    if (jsonkit::Object* o = out.as_object())
        o->push("custom", custom_props_value(s.document));
    return out;
}

// `hold` keeps the layout alive for as long as `pages` is used, so it must stay in scope until the
// reply is complete.
CmdResult info(Session& s, const jsonkit::Value&) {
    std::shared_ptr<const session::DocLayout> hold;
    const auto* pages = paged_layout(s, hold);
    jsonkit::Object o;
    // Matches the number of entries pushed below; adjust it when adding one.
    o.reserve(11);
    // Null tells the caller that the session has no file path yet, as distinct from an empty path.
    o.push("path", s.file_path ? jsonkit::Value(core_base::text::utf8_lossy(*s.file_path))
                               : jsonkit::Value(nullptr));
    o.push("dirty", s.modified);
    // Reports 0 when there is no paged layout, so the rest of the summary is still returned.
    o.push("pages", static_cast<std::uint64_t>(pages ? pages->pages.size() : 0));
    // Counts the body story only; words in other stories are not part of this number.
    o.push("words",
           static_cast<std::uint64_t>(s.document.story_word_count(scribola_doc::StoryRef::body())));
    o.push("paragraphs", static_cast<std::uint64_t>(s.document.paragraph_count()));
    o.push("properties", json::core_props_to_value(*s.document.core));
    o.push("trackChanges", s.document.settings->track_changes);
    o.push("comments", static_cast<std::uint64_t>(s.document.comments->size()));
    o.push("sections", static_cast<std::uint64_t>(s.document.sections().size()));
    // Tells only whether the session holds a password, never the password itself.
    o.push("encrypted", s.password.has_value());
    o.push("layoutMs", layout_ms(pages));
    return jsonkit::Value(std::move(o));
}

// Each switch is optional and one left out keeps its value, so giving just removeDateTime doesn't
// reset removePersonalInfo. The reply has both switches as they stand afterwards.
CmdResult privacy_options(Session& s, const jsonkit::Value& args) {
    const auto personal = p::boolean(args, "removePersonalInfo");
    const auto dates = p::boolean(args, "removeDateTime");
    // Refused before mutable access to the settings is taken, so a call with neither switch leaves
    // the document as it was.
    if (!personal && !dates)
        return core_base::err(CmdError::bad_params(
            "give removePersonalInfo or removeDateTime (file.privacy reads them)"));
    auto& settings = s.document.settings.mut();
    if (personal)
        settings.remove_personal_info = *personal;
    if (dates)
        settings.remove_date_time = *dates;
    return privacy_value(settings.remove_personal_info, settings.remove_date_time);
}

// Reads through the const accessor, so asking for the switches doesn't request mutable settings.
CmdResult privacy(Session& s, const jsonkit::Value&) {
    return privacy_value(s.document.settings->remove_personal_info,
                         s.document.settings->remove_date_time);
}

} // namespace scribola_engine::cmd::file
