// Update Style to Match Selection, the formatting inspector's report and the
// style lists of the Styles pane and the Manage Styles dialog. Properties are
// compared in their document-form JSON, so only what differs is written.
#include <algorithm>
#include <cmath>

#include "core_base/case_map.hpp"
#include "core_base/text.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_engine/json/char_props.hpp"
#include "scribola_engine/json/para_format.hpp"
#include "scribola_engine/json/para_props.hpp"
#include "scribola_engine/json/results.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_engine/table_style.hpp"
#include "shared/command_helpers.hpp"
#include "styles/match_handlers.hpp"

namespace scribola_engine::cmd::style_match {

using scribola_doc::CharProps;
using scribola_doc::Paragraph;
using scribola_doc::Pos;
using scribola_doc::props::ParaProps;
using scribola_doc::styles::Style;
using scribola_doc::styles::StyleKind;

namespace {

// Rewrites a style so that it gives the formatting found at the selection, reports which
// formatting there is direct, and lists the styles of the sheet. update_to_match resolves the
// selection and the target style separately, turns both into JSON and lets patch carry the
// differences into the style's own properties; it then thins the direct formatting of the selected
// paragraphs. inspect tests one direct property at a time against what the styles alone give. The
// session's document and its style sheet are the shared state, and update_to_match is the command
// here that changes them.
bool one_of(std::string_view k, std::initializer_list<std::string_view> keys) {
    return std::find(keys.begin(), keys.end(), k) != keys.end();
}
bool char_excluded(std::string_view k) { return helpers::char_key_always_kept(k); }
// For these keys patch leaves the style's own entry as it is, whatever the selection gives.
bool para_excluded(std::string_view k) {
    return one_of(k, {"style", "numbering", "numChange", "fmtChange", "outlineLevel"});
}

// Anything but an object reads as an empty one, so loops and lookups need no type check. The empty
// object is static because a reference to it is returned.
const jsonkit::Object& obj(const jsonkit::Value& v) {
    static const jsonkit::Object empty;
    return v.is_object() ? v.get_object() : empty;
}

// The style's own properties patched so that they give `sel` where `tgt` is
// what the style gives now.
jsonkit::Value patch(const jsonkit::Value& own, const jsonkit::Value& tgt, const jsonkit::Value& sel,
                     bool (*excluded)(std::string_view)) {
    // Starting from the style's own entries keeps inherited values out of it. With own {bold, size
    // 12}, tgt {bold, size 12, font A} and sel {size 14, font A}, size becomes 14, bold is erased,
    // and font A, equal on both sides, is not written into the style.
    jsonkit::Object out = obj(own);
    std::vector<std::string> keys;
    for (const auto& [k, v] : obj(tgt)) {
        (void)v;
        keys.push_back(k);
    }
    // Keys of both sides are needed: one found only in sel has to be added, one found only in tgt
    // has to be erased. The search keeps a shared key from being listed twice.
    for (const auto& [k, v] : obj(sel)) {
        (void)v;
        if (std::find(keys.begin(), keys.end(), k) == keys.end())
            keys.push_back(k);
    }
    for (const std::string& k : keys) {
        if (excluded(k))
            continue;
        const jsonkit::Value* in_sel = obj(sel).find(k);
        const jsonkit::Value* in_tgt = obj(tgt).find(k);
        if (in_sel && in_tgt && *in_sel == *in_tgt)
            continue;
        if (in_sel)
            out.set(k, *in_sel);
        else
            out.erase(k);
    }
    return out;
}

std::string reader_text(const scribola_engine::json::Error& e) { return e.text(); }

} // namespace

namespace handlers {

CmdResult update_to_match(Session& s, const jsonkit::Value& args) {
    const auto [start, end] = s.selection.ordered();
    const Paragraph* para = s.document.para_at(start);
    if (!para)
        return sel_result(s);
    // A copy, so the steps below still see the paragraph as it was once the sheet and the document
    // change.
    const Paragraph p = *para;
    const auto& sheet = *s.document.styles;
    const Style* style = nullptr;
    if (auto name = p::str(args, "style")) {
        style = sheet.find(*name);
        if (!style)
            return core_base::err(CmdError::bad_params("no style `" + std::string(*name) + "`"));
    } else {
        // Without a `style` argument the target is the style of the paragraph where the selection
        // starts; a paragraph that names none counts as Normal.
        const std::string id = p.props.style.value_or("Normal");
        style = sheet.get(id);
        if (!style)
            return core_base::err(CmdError::bad_params("no style `" + id + "`"));
    }
    // Copied because the stored style is overwritten further down, while the id and kind are still
    // read after that.
    const Style target = *style;
    if (target.kind == StyleKind::Table || target.kind == StyleKind::Numbering)
        return core_base::err(
            CmdError::failed("`" + target.name + "` can't be updated to match the selection"));
    // The paragraph mark's properties are the fallback for a range that starts at or past the end
    // of the last run.
    CharProps run = p.mark;
    if (s.selection.collapsed()) {
        run = p.props_at(start.off);
    } else {
        std::size_t at = 0;
        for (const auto& r : p.runs) {
            at += r.len;
            // The first run that ends after the start offset supplies the formatting. With runs of
            // 3 and 5 characters and a start offset of 3, the first run ends at 3 and is passed
            // over; the second ends at 8 and is taken.
            if (at > start.off) {
                run = r.props;
                break;
            }
        }
    }
    // The symbol font is dropped before anything is resolved, so it can't reach the style as part
    // of the selection's formatting.
    if (run.rare->sym_font)
        run.rare.mut().sym_font.reset();
    const std::string P = p.props.style.value_or("Normal");
    // The selection's formatting is built up in layers: document defaults and paragraph style
    // first, then the run's character style, then direct formatting. Later layers win, so the
    // order matters.
    auto [psel, csel] = sheet.style_para_props(P, sheet.default_para, sheet.default_chr);
    auto overlay_chain = [&](CharProps& c, const std::string& id) {
        for (const Style* st : sheet.chain(id))
            if (st->kind == StyleKind::Paragraph || st->kind == StyleKind::Character)
                c.overlay(st->chr);
    };
    if (run.style)
        overlay_chain(csel, *run.style);
    CharProps direct = run.formatting();
    // The character style is already laid on through its chain, so only the run's direct
    // properties are added here.
    direct.style.reset();
    csel.overlay(direct);
    ParaProps pdirect = p.props.formatting();
    pdirect.style.reset();
    pdirect.numbering.reset();
    psel.overlay(pdirect);
    ParaProps ptgt;
    CharProps ctgt;
    if (target.kind == StyleKind::Character) {
        // A character style is measured on top of the same paragraph style as the selection. If
        // that style gives size 11 and the run is size 11 and bold, size compares equal and only
        // bold goes into the character style.
        std::tie(ptgt, ctgt) = sheet.style_para_props(P, sheet.default_para, sheet.default_chr);
        overlay_chain(ctgt, target.id);
    } else {
        std::tie(ptgt, ctgt) = sheet.style_para_props(target.id, sheet.default_para, sheet.default_chr);
    }
    using scribola_engine::json::char_props_from_value;
    using scribola_engine::json::char_props_to_value;
    using scribola_engine::json::para_props_from_value;
    using scribola_engine::json::para_props_to_value;
    const jsonkit::Value csel_json = char_props_to_value(csel);
    const jsonkit::Value psel_json = para_props_to_value(psel);
    // Both conversions back from JSON finish before the sheet is touched, so a value that can't be
    // read ends the command with the style unchanged.
    auto new_chr = char_props_from_value(
        patch(char_props_to_value(target.chr), char_props_to_value(ctgt), csel_json, char_excluded));
    if (!new_chr)
        return core_base::err(CmdError::failed(reader_text(new_chr.error())));
    // A character style keeps the paragraph properties it had; only a paragraph style takes them
    // from the selection.
    ParaProps new_para = target.para;
    if (target.kind == StyleKind::Paragraph) {
        auto read = para_props_from_value(
            patch(para_props_to_value(target.para), para_props_to_value(ptgt), psel_json, para_excluded));
        if (!read)
            return core_base::err(CmdError::failed(reader_text(read.error())));
        new_para = std::move(read).value();
    }
    {
        Style* stored = s.document.styles.mut().get_mut(target.id);
        stored->chr = std::move(new_chr).value();
        stored->para = new_para;
        s.styles_changed = true;
    }
    // The updated paragraph style now supplies the selection's formatting, so the selected
    // paragraphs are put in that style and direct properties that would repeat it are removed.
    // With a selection at size 14, a run set directly to 14 loses that setting, while one set to
    // 18 keeps it.
    if (target.kind == StyleKind::Paragraph) {
        const jsonkit::Object csel_map = helpers::char_props_map(csel);
        const jsonkit::Object psel_map = helpers::para_props_map(psel);
        auto thin_chars = [&](CharProps& c) { c = helpers::char_props_difference(c, csel_map); };
        for (const auto& path : s.document.paths_between(start, end)) {
            // Paths that don't lead to a paragraph are passed over, so para_mut is asked only for
            // paragraphs.
            if (!s.document.para_at(Pos{start.story, path, 0}))
                continue;
            SEVO_TRY(auto pm, s.document.para_mut(start.story, path));
            pm->props.style = target.id;
            auto read = para_props_from_value(jsonkit::Value(
                helpers::differing_entries(helpers::para_props_map(pm->props), psel_map, para_excluded)));
            if (read) {
                pm->props = std::move(read).value();
                // Set a second time because the line above replaced all the properties. If the
                // reading fails, the paragraph keeps its direct properties and still has the new
                // style from before.
                pm->props.style = target.id;
            }
            // Thinning covers the paragraph's whole text, even where the selection takes in just a
            // part of it, since the style applies to the whole paragraph. The mark is stored apart
            // from the runs and needs its own call.
            SEVO_CHECK(pm->format(0, pm->text.size(), thin_chars));
            thin_chars(pm->mark);
            pm->touch();
        }
    }
    // Formatting waiting for the next typed text was chosen against the old style, so it is
    // dropped.
    s.pending_typing_props.reset();
    s.modified = true;
    return sel_result(s);
}

} // namespace handlers

} // namespace scribola_engine::cmd::style_match

// ---- the formatting inspector ----

namespace scribola_engine::cmd::inspector {

// The inspector reads the formatting as the style matching does.
using namespace style_match;

jsonkit::Value inspect(const Session& s) {
    using scribola_engine::json::char_format_to_value;
    using scribola_engine::json::char_props_from_value;
    using scribola_engine::json::char_props_to_value;
    using scribola_engine::json::para_format_to_value;
    using scribola_engine::json::para_props_from_value;
    using scribola_engine::json::para_props_to_value;
    const auto [start, end] = s.selection.ordered();
    const auto& sheet = *s.document.styles;
    const Paragraph* para = s.document.para_at(start);
    // With no paragraph at the selection the report is still built, from empty properties and the
    // Normal style.
    const ParaProps pp = para ? para->props : ParaProps{};
    const std::string S = pp.style.value_or("Normal");
    ParaProps only_style;
    only_style.style = S;
    // The baseline is what the style gives with no direct formatting; each direct property is
    // judged against it.
    const jsonkit::Value pbase = para_format_to_value(sheet.resolve_para_in(only_style));
    jsonkit::Array pdirect;
    const jsonkit::Value pp_json = para_props_to_value(pp);
    for (const auto& [k, v] : obj(pp_json)) {
        if (one_of(k, {"style", "numbering", "numChange", "fmtChange"}) || v.is_null())
            continue;
        // Each property is laid on the style alone and resolved. It is reported only if the result
        // differs from the baseline, so a direct alignment that equals the style's own is not
        // listed. Entries that can't be read back are skipped.
        auto one = para_props_from_value(jsonkit::Value(jsonkit::Object{{k, v}}));
        if (!one)
            continue;
        ParaProps q = std::move(one).value();
        q.style = S;
        if (!(para_format_to_value(sheet.resolve_para_in(q)) == pbase))
            pdirect.push_back(jsonkit::Value(jsonkit::Object{{"prop", k}, {"value", v}}));
    }
    CharProps c;
    // A caret reports the caret's formatting. A range reports the run holding its first character,
    // and a range that starts at the end of the paragraph's text falls back to the caret's
    // formatting, because no character follows there.
    if (start == end) {
        c = s.caret_props();
    } else if (para && start.off < para->text.size()) {
        c = para->mark;
        std::size_t at = 0;
        for (const auto& r : para->runs) {
            at += r.len;
            if (at > start.off) {
                c = r.props;
                break;
            }
        }
    } else {
        c = s.caret_props();
    }
    const std::optional<std::string> K = c.style;
    const std::optional<std::string> pstyle = S;
    CharProps only_char;
    only_char.style = K;
    // The baseline for characters holds both the paragraph style and the character style, so what
    // either of them gives doesn't count as direct.
    const jsonkit::Value cbase = char_format_to_value(sheet.resolve_char_in(pstyle, nullptr, only_char));
    jsonkit::Array cdirect;
    const jsonkit::Value c_json = char_props_to_value(c);
    for (const auto& [k, v] : obj(c_json)) {
        if (one_of(k, {"style", "link", "lang", "noProof", "rtl", "ins", "del", "fmtChange"}) || v.is_null())
            continue;
        auto one = char_props_from_value(jsonkit::Value(jsonkit::Object{{k, v}}));
        if (!one)
            continue;
        CharProps q = std::move(one).value();
        // The character style has to be on both sides of the comparison; without it, the style's
        // own formatting would show up as a difference for every property tested.
        q.style = K;
        if (!(char_format_to_value(sheet.resolve_char_in(pstyle, nullptr, q)) == cbase))
            cdirect.push_back(jsonkit::Value(jsonkit::Object{{"prop", k}, {"value", v}}));
    }
    const Style* ps = sheet.get(S);
    const Style* cs = K ? sheet.get(*K) : nullptr;
    jsonkit::Object paragraph;
    paragraph.push("style", S);
    paragraph.push("styleName", ps ? ps->name : S);
    paragraph.push("direct", std::move(pdirect));
    jsonkit::Object character;
    character.push("style", K ? jsonkit::Value(*K) : jsonkit::Value());
    // Null means that no character style is set. A style id the sheet doesn't know is shown as the
    // id itself.
    character.push("styleName", cs ? jsonkit::Value(cs->name) : K ? jsonkit::Value(*K) : jsonkit::Value());
    character.push("direct", std::move(cdirect));
    return jsonkit::Value(jsonkit::Object{{"paragraph", std::move(paragraph)}, {"character", std::move(character)}});
}

// ---- style lists ----

} // namespace scribola_engine::cmd::inspector

// ---- the style lists ----

namespace scribola_engine::cmd::para {

using namespace style_match;

namespace {

std::string_view kind_name(StyleKind k) {
    switch (k) {
    case StyleKind::Paragraph: return "paragraph";
    case StyleKind::Character: return "character";
    case StyleKind::Table: return "table";
    case StyleKind::Numbering: return "numbering";
    }
    return "paragraph";
}

std::u32string lowered(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto d = core_base::text::utf8_decode(s, i);
        out += core_base::text::case_mapped(d.c, core_base::text::Case::Lower);
        // The step is at least one byte, so a decode that reports length 0 can't keep the loop in
        // place.
        i += d.length ? d.length : 1;
    }
    return out;
}

// Lists only what the style itself sets; a property that is absent here may still be inherited.
jsonkit::Value own_format(const Style& st) {
    jsonkit::Object f;
    // JSON has no form for infinity or NaN, so such a number is written as null.
    auto num = [](float v) { return std::isfinite(v) ? jsonkit::Value(v) : jsonkit::Value(); };
    if (st.chr.font)
        f.push("font", *st.chr.font);
    if (st.chr.size)
        f.push("size", num(*st.chr.size));
    if (st.chr.bold)
        f.push("bold", *st.chr.bold);
    if (st.chr.italic)
        f.push("italic", *st.chr.italic);
    if (st.chr.caps)
        f.push("caps", *st.chr.caps);
    if (st.chr.small_caps)
        f.push("smallCaps", *st.chr.small_caps);
    // An automatic colour is left out rather than shown as a fixed hex value.
    if (st.chr.color && !st.chr.color->is_auto)
        f.push("color", st.chr.color->rgb.hex());
    const jsonkit::Value para = scribola_engine::json::para_props_to_value(st.para);
    if (const jsonkit::Value* a = para.get("align"))
        f.push("align", *a);
    if (st.para.space_before)
        f.push("spaceBefore", num(*st.para.space_before));
    if (st.para.space_after)
        f.push("spaceAfter", num(*st.para.space_after));
    if (st.para.indent_left)
        f.push("indentLeft", num(*st.para.indent_left));
    // Line spacing is listed only when it is given as a multiple; other forms are left out.
    if (const jsonkit::Value* ls = para.get("lineSpacing"))
        if (const jsonkit::Value* mult = ls->get("multiple"))
            f.push("lineSpacing", *mult);
    return f;
}

} // namespace

jsonkit::Value manage_list(const Session& s, bool alphabetical) {
    const auto& sheet = *s.document.styles;
    std::vector<const Style*> list;
    for (const Style& st : sheet.styles) {
        if (st.kind == StyleKind::Numbering)
            continue;
        // The character half of a linked pair is hidden only if both styles name each other; the
        // paragraph half then stands for the pair. A one-sided link leaves the character style in
        // the list.
        if (st.kind == StyleKind::Character && st.linked)
            if (const Style* partner = sheet.get(*st.linked);
                partner && partner->kind == StyleKind::Paragraph && partner->linked == st.id)
                continue;
        list.push_back(&st);
    }
    std::stable_sort(list.begin(), list.end(), [&](const Style* a, const Style* b) {
        if (!alphabetical) {
            // A style without a priority sorts as 99, so priorities 9, none and 1 come out as 1,
            // 9, none. Equal priorities fall back to the lowercased name, and equal names keep the
            // sheet's order.
            const std::uint32_t pa = a->priority.value_or(99), pb = b->priority.value_or(99);
            if (pa != pb)
                return pa < pb;
        }
        return lowered(a->name) < lowered(b->name);
    });
    jsonkit::Array out;
    for (const Style* st : list) {
        std::string type(kind_name(st->kind));
        if (st->kind == StyleKind::Paragraph) {
            type = "paragraph";
            if (st->linked) {
                const Style* partner = sheet.get(*st->linked);
                // A link to an id that the sheet lacks still counts as linked; a partner that
                // exists but doesn't link back leaves the type as paragraph.
                if (!partner || (partner->kind == StyleKind::Character && partner->linked == st->id))
                    type = "linked";
            }
        }
        const Style* parent = st->based_on ? sheet.get(*st->based_on) : nullptr;
        jsonkit::Object o;
        o.push("id", st->id);
        o.push("name", st->name);
        o.push("type", type);
        o.push("builtIn", st->kind == StyleKind::Table ? table_style::is_builtin_table_style(*st)
                                                        : st->builtin);
        o.push("inGallery", st->quick && !st->hidden && st->kind != StyleKind::Table);
        o.push("hidden", st->hidden);
        // The parent is given by name here, and is null if its id isn't in the sheet; the `list`
        // command gives the raw id instead.
        o.push("basedOn", parent ? jsonkit::Value(parent->name) : jsonkit::Value());
        o.push("priority", st->priority ? jsonkit::Value(*st->priority) : jsonkit::Value());
        o.push("format", own_format(*st));
        out.push_back(std::move(o));
    }
    return out;
}

} // namespace scribola_engine::cmd::para

namespace scribola_engine::cmd::style_match {

namespace handlers {

// Returns every style in sheet order, with numbering styles, hidden styles and both halves of
// linked pairs, which manage_list filters or marks.
CmdResult list(Session& s, const jsonkit::Value&) {
    jsonkit::Array out;
    for (const Style& st : s.document.styles->styles) {
        jsonkit::Object o;
        o.push("id", st.id);
        o.push("name", st.name);
        o.push("kind", std::string(para::kind_name(st.kind)));
        o.push("quick", st.quick);
        o.push("basedOn", st.based_on ? jsonkit::Value(*st.based_on) : jsonkit::Value());
        out.push_back(std::move(o));
    }
    return jsonkit::Value(std::move(out));
}

CmdResult manage(Session& s, const jsonkit::Value& args) {
    std::string sort = "recommended";
    if (auto v = p::str(args, "sort")) {
        // Checked before the request to open the dialog is queued, so an unknown sort opens
        // nothing.
        if (*v != "recommended" && *v != "alphabetical")
            return core_base::err(
                CmdError::bad_params("unknown sort `" + std::string(*v) + "` (recommended|alphabetical)"));
        sort = std::string(*v);
    }
    jsonkit::Value out = para::manage_list(s, sort == "alphabetical");
    s.push_ui_request(jsonkit::Value(jsonkit::Object{{"open", "manageStyles"}}));
    return out;
}

} // namespace handlers

} // namespace scribola_engine::cmd::style_match

namespace scribola_engine::cmd::inspector::handlers {

CmdResult inspector(Session& s, const jsonkit::Value& args) {
    // Without a `value` the pane is toggled. The new state goes into the report, so the caller
    // needn't ask for it separately.
    s.view.inspector_pane = p::boolean(args, "value").value_or(!s.view.inspector_pane);
    jsonkit::Value report = inspector::inspect(s);
    if (jsonkit::Object* o = report.as_object())
        o->set("pane", s.view.inspector_pane);
    return report;
}

CmdResult inspect(Session& s, const jsonkit::Value&) { return inspector::inspect(s); }

} // namespace scribola_engine::cmd::inspector::handlers
