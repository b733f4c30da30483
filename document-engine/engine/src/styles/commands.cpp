// The style commands of the Styles group: applying a paragraph or character
// style (and the quick Normal and Heading 1 to 3), creating, modifying and
// deleting styles, their gallery and list visibility, and the Styles pane.
#include <string>

#include "core_base/text.hpp"
#include "formatting/handlers.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_engine/format.hpp"
#include "scribola_engine/para_cmds.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_engine/table_style.hpp"
#include "styles/handlers.hpp"

namespace scribola_engine::cmd::handlers {

using scribola_doc::Pos;
using scribola_doc::Style;
using scribola_doc::StyleSheet;
using scribola_doc::props::CharProps;
using scribola_doc::props::ParaProps;
using scribola_doc::styles::StyleKind;

namespace {

// The style sheet is reached through these two alone, for reading and for writing.
const StyleSheet& sheet_of(const Session& s) {
    return s.document.styles;
}
StyleSheet& sheet_mut(Session& s) {
    return s.document.styles.mut();
}

// Looks up the "style" argument and turns a miss into bad parameters. The pointer leads into the
// sheet itself, so callers that go on to write copy the id out first and find the style again
// through `sheet_mut`.
core_base::Result<const Style*, CmdError> named_style(const Session& s, const jsonkit::Value& args) {
    SEVO_TRY(auto name, p::req_str(args, "style"));
    const StyleSheet& sheet = sheet_of(s);
    if (const Style* st = sheet.find(name))
        return st;
    return core_base::err(CmdError::bad_params("no style `" + std::string(name) + "`"));
}

// Built-in heading, Normal and Title styles take a paragraph out of its list.
bool ends_direct_list(std::string_view id) {
    // The test is on the id, not the shown name, and "Heading" is a prefix: "Heading1" and
    // "Heading9" both match, while "Title" and "Normal" must match whole.
    return id.starts_with("Heading") || id == "Normal" || id == "Title";
}

// Drops the direct font, size and colour of every run and the mark of the
// paragraph at `at`, so that the new style's look shows.
CmdResult thin_direct_formatting(Session& s, const Pos& start, const Pos& end) {
    for (const auto& path : s.document.paths_between(start, end)) {
        SEVO_TRY(auto p, s.document.para_mut(start.story, path));
        auto thin = [](CharProps& c) {
            c.font.reset();
            // The rare group is asked for write access only when it holds something to drop, so
            // runs without these fonts don't get one made for nothing.
            if (c.rare->font_cs)
                c.rare.mut().font_cs.reset();
            if (c.rare->font_ea)
                c.rare.mut().font_ea.reset();
            c.size.reset();
            c.size_cs.reset();
            c.color.reset();
        };
        scribola_doc::Paragraph& para = *p;
        // The range 0 to the text's size covers every run but not the paragraph mark, which holds
        // its own properties and is thinned separately below.
        SEVO_CHECK(para.format(0, para.text.size(), thin));
        thin(para.mark);
        para.touch();
    }
    return jsonkit::Value();
}

// Goes through `para_style` with a made-up argument object, so the id is looked up like any other:
// a style must already be in the sheet, or this fails with bad parameters.
CmdResult apply_named(Session& s, std::string_view id) {
    return para_style(s, jsonkit::Value(jsonkit::Object{{"style", std::string(id)}}));
}

void mark_styles_changed(Session& s) {
    s.styles_changed = true;
    s.modified = true;
}

} // namespace

// Applies a character style to the selection's characters and any other kind to its paragraphs.
// For paragraphs, direct numbering is settled together with the style, and direct font, size and
// colour are dropped only when the selection stays within one paragraph.
CmdResult para_style(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(const Style* style, named_style(s, args));
    std::string id = style->id;
    if (style->kind == StyleKind::Character)
        return format::apply(s, [id](CharProps& c) { c.style = id; });
    // Resolving a paragraph that has nothing but this style shows whether the style numbers its
    // paragraphs, be it by itself or through what it inherits. List number 0 counts as no list.
    ParaProps only_style;
    only_style.style = id;
    const auto resolved = sheet_of(s).resolve_para_in(only_style);
    const bool style_lists = resolved.numbering && resolved.numbering->num != 0;
    const bool ends_list = ends_direct_list(id);
    SEVO_CHECK(para::fmt(s, [id, style_lists, ends_list](ParaProps& p) {
        p.style = id;
        // A style with its own list always displaces direct numbering, which would otherwise hide
        // it. A heading, Normal or Title without a list removes only a real one: direct list 5 is
        // dropped, while a direct 0 stays.
        if (style_lists || (ends_list && p.numbering && p.numbering->num != 0))
            p.numbering.reset();
    }));
    auto [start, end] = s.selection.ordered();
    // Across several paragraphs the direct character formatting is kept; the start and end must
    // share both story and path for it to be thinned.
    if (start.story == end.story && start.path == end.path)
        SEVO_CHECK(thin_direct_formatting(s, start, end));
    s.pending_typing_props.reset();
    return sel_result(s);
}

CmdResult para_normal(Session& s, const jsonkit::Value&) {
    return apply_named(s, "Normal");
}
CmdResult para_heading1(Session& s, const jsonkit::Value&) {
    return apply_named(s, "Heading1");
}
CmdResult para_heading2(Session& s, const jsonkit::Value&) {
    return apply_named(s, "Heading2");
}
CmdResult para_heading3(Session& s, const jsonkit::Value&) {
    return apply_named(s, "Heading3");
}

// With a "style" this hands over to the "para.style" command through the session; without one, or
// with arguments that are no object, it opens the pane instead.
CmdResult styles_apply(Session& s, const jsonkit::Value& args) {
    if (const jsonkit::Value* v = args.is_object() ? args.get("style") : nullptr) {
        if (!v->is_string())
            return core_base::err(CmdError::bad_params("`style` must be a string (name or id)"));
        if (core_base::text::trim_white_space(v->get_string()).empty())
            return core_base::err(CmdError::bad_params("`style` must not be empty"));
        return s.run("para.style", jsonkit::Value(jsonkit::Object{{"style", v->get_string()}}));
    }
    // Sets the flag rather than flipping it, so repeating the command leaves the pane open.
    s.view.styles_pane = true;
    return jsonkit::Value(jsonkit::Object{{"pane", true}});
}

CmdResult styles_pane(Session& s, const jsonkit::Value&) {
    s.view.styles_pane = !s.view.styles_pane;
    return sel_result(s);
}

CmdResult styles_create(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(auto raw, p::req_str(args, "name"));
    const std::string name(core_base::text::trim_white_space(raw));
    if (name.empty())
        return core_base::err(CmdError::bad_params("name is empty"));
    StyleSheet& sheet = sheet_mut(s);
    // Ids must match exactly but names match with ASCII case folded: with a style named "Quote"
    // present, "quote" is refused.
    for (const Style& st : sheet.styles)
        if (st.id == name || core_base::text::ascii_iequal(st.name, name))
            return core_base::err(CmdError::failed("a style named `" + name + "` already exists"));
    Style style;
    style.id = sheet.new_id(name);
    style.name = name;
    style.kind = StyleKind::Paragraph;
    style.based_on = "Normal";
    // An unknown "basedOn" is no error; the new style then stays based on Normal.
    if (auto parent = p::str(args, "basedOn"))
        if (const Style* found = sheet.find(*parent))
            style.based_on = found->id;
    style.next = style.id;
    style.priority = 50;
    style.quick = true;
    // Only an explicit false skips this: a missing "fromSelection" gives no value, which differs
    // from false, so the look is taken from the selection by default.
    if (p::boolean(args, "fromSelection") != std::optional<bool>(false)) {
        const Pos& focus = s.selection.focus;
        if (const auto* para = s.document.para_at(focus)) {
            ParaProps pp = para->props;
            // The source paragraph's own style and list are left out, so the new style holds
            // neither a reference to another style nor membership of that list.
            pp.style.reset();
            pp.numbering.reset();
            style.para = pp.formatting();
            CharProps cp = para->props_at(focus.off);
            if (cp.rare->sym_font)
                cp.rare.mut().sym_font.reset();
            // The character style, link and tracked revisions belong to the text at the focus;
            // left in, they would spread to everything given the new style.
            cp.style.reset();
            cp.link.reset();
            cp.ins.reset();
            cp.del.reset();
            if (cp.rare->fmt_change)
                cp.rare.mut().fmt_change.reset();
            style.chr = std::move(cp);
        }
    }
    // Copied before the style is moved into the sheet, since the id is needed afterwards to apply
    // it and for the reply.
    const std::string id = style.id;
    sheet.upsert(std::move(style));
    mark_styles_changed(s);
    SEVO_CHECK(apply_named(s, id));
    return jsonkit::Value(jsonkit::Object{{"id", id}});
}

// Both property arguments are parsed before the sheet is opened for writing, so a bad "chr" or
// "para" leaves the style as it was.
CmdResult styles_modify(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(const Style* found, named_style(s, args));
    const std::string id = found->id;
    std::optional<CharProps> chr;
    std::optional<ParaProps> para;
    if (const jsonkit::Value* v = args.get("chr")) {
        auto r = char_props_arg(*v);
        if (!r)
            return core_base::err(CmdError::bad_params(r.error()));
        chr = std::move(r).value();
    }
    if (const jsonkit::Value* v = args.get("para")) {
        auto r = para_props_arg(*v);
        if (!r)
            return core_base::err(CmdError::bad_params(r.error()));
        para = std::move(r).value();
    }
    Style* style = sheet_mut(s).get_mut(id);
    if (chr)
        style->chr.overlay(*chr);
    if (para)
        style->para.overlay(*para);
    if (auto next = p::str(args, "next"))
        style->next = std::string(*next);
    // A blank name is ignored. Renaming leaves the id alone, so whatever refers to the style by id
    // still finds it.
    if (auto name = p::str(args, "name"); name && !core_base::text::trim_white_space(*name).empty())
        style->name = std::string(*name);
    mark_styles_changed(s);
    return sel_result(s);
}

CmdResult styles_set_visibility(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(const Style* found, named_style(s, args));
    const std::string id = found->id;
    const auto gallery = p::boolean(args, "gallery");
    const auto hidden = p::boolean(args, "hidden");
    if (!gallery && !hidden)
        return core_base::err(CmdError::bad_params("give `gallery` and/or `hidden`"));
    Style* style = sheet_mut(s).get_mut(id);
    if (hidden)
        style->hidden = *hidden;
    // Handled after "hidden" so that showing in the gallery wins: given both as true, the style
    // ends up quick and not hidden. Taking it out of the gallery leaves `hidden` alone.
    if (gallery) {
        style->quick = *gallery;
        if (*gallery)
            style->hidden = false;
    }
    mark_styles_changed(s);
    jsonkit::Object out;
    out.push("style", style->id);
    // A table style never reports as in the gallery, even with `quick` set.
    out.push("inGallery", style->quick && !style->hidden && style->kind != StyleKind::Table);
    out.push("hidden", style->hidden);
    return jsonkit::Value(std::move(out));
}

CmdResult styles_add_to_gallery(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(const Style* found, named_style(s, args));
    const std::string id = found->id;
    Style* style = sheet_mut(s).get_mut(id);
    // Without a "value" the style is added. Unlike `styles_set_visibility`, this leaves `hidden`
    // as it is.
    style->quick = p::boolean(args, "value").value_or(true);
    mark_styles_changed(s);
    return sel_result(s);
}

// Table styles take their own route; for the rest, built-in styles are refused, and the style goes
// together with its linked partner while their users move to the parent style.
CmdResult styles_delete(Session& s, const jsonkit::Value& args) {
    SEVO_TRY(const Style* found, named_style(s, args));
    const std::string id = found->id;
    if (found->kind == StyleKind::Table) {
        SEVO_TRY(jsonkit::Value r, table_style::delete_style(s, id));
        if (!r.is_object())
            return r;
        const jsonkit::Value* tables = r.get("tables");
        jsonkit::Object out;
        out.push("deleted", jsonkit::Array{jsonkit::Value(id)});
        // The table count is reported under the same key as the other route, so callers read one
        // reply shape; it is 0 when the result has none.
        out.push("restyled", tables ? *tables : jsonkit::Value(0));
        return jsonkit::Value(std::move(out));
    }
    if (found->builtin)
        return core_base::err(
            CmdError::failed("`" + id + "` is a built-in style and can't be deleted"));
    std::vector<std::string> doomed{id};
    // The partner goes too only if the link is mutual and it isn't built in. When A links to B but
    // B links to C, deleting A leaves B.
    if (found->linked)
        if (const Style* partner = sheet_of(s).get(*found->linked);
            partner && !partner->builtin && partner->linked == id)
            doomed.push_back(partner->id);
    StyleSheet& sheet = sheet_mut(s);
    std::size_t restyled = 0;
    jsonkit::Array deleted;
    for (const auto& gone : doomed) {
        auto removed = sheet.remove(gone);
        if (!removed)
            continue;
        std::optional<std::string> replacement;
        // Users fall back to the parent only if it is still in the sheet and of the same kind;
        // otherwise `restyle` gets no replacement. The parent is looked up after the removal, so a
        // style just deleted can't be chosen.
        if (removed->based_on)
            if (const Style* parent = sheet.get(*removed->based_on);
                parent && parent->kind == removed->kind)
                replacement = parent->id;
        restyled += s.document.restyle(gone, replacement);
        deleted.push_back(jsonkit::Value(gone));
    }
    mark_styles_changed(s);
    jsonkit::Object out;
    out.push("deleted", std::move(deleted));
    out.push("restyled", static_cast<std::uint64_t>(restyled));
    return jsonkit::Value(std::move(out));
}

} // namespace scribola_engine::cmd::handlers
