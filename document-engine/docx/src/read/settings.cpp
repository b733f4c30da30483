// The settings part's second pass: what the model holds of it into the
// document's settings, and the whole part kept for the writer when it holds
// anything more. The page background of the main part fills two settings too.
#include <cmath>

#include "core_base/text.hpp"
#include "read/parts.hpp"
#include "read/props.hpp"
#include "scribola_docx/flat.hpp"
#include "scribola_docx/helpers.hpp"

namespace scribola_docx::read {

namespace {

using scribola_doc::Settings;

// Both limits are in bytes. A template target or hash value over its limit is left out whole,
// since a shortened one would be wrong.
constexpr std::size_t MAX_TEMPLATE = 32'768;
constexpr std::size_t MAX_HASH_VALUE = 1'024;

// Names are compared whole, prefix included. A top-level element missing from this list makes
// holds_unmodelled answer true, so adding a name here also means that its presence no longer gets
// the part kept.
constexpr std::string_view MODELLED[] = {
    "w:zoom", "w:trackRevisions", "w:defaultTabStop", "w:compat", "m:mathPr", "w:mirrorMargins", "w:endnotePr",
    "w:linkStyles", "w:footnotePr", "w:doNotTrackMoves", "w:autoHyphenation", "w:hyphenationZone",
    "w:attachedTemplate", "w:removeDateAndTime", "w:evenAndOddHeaders", "w:documentProtection",
    "w:doNotHyphenateCaps", "w:displayBackgroundShape", "w:consecutiveHyphenLimit", "w:characterSpacingControl",
    "w:removePersonalInformation", "w:drawingGridVerticalSpacing", "w:drawingGridHorizontalSpacing"};

// Counts matches that do not overlap, going on after the end of each one. The searched string must
// not be empty, or the position would not advance.
std::size_t count_of(std::string_view text, std::string_view what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// Whether the part holds a top-level element the model does not represent.
bool holds_unmodelled(std::string_view text) {
    // Text that is not valid UTF-8, or in which no root tag is found, answers false, so such a
    // part is not kept for the writer.
    if (!core_base::text::utf8_valid(text))
        return false;
    auto scanned = find_root_tag(text);
    if (!scanned)
        return false;
    const auto& children = std::get<2>(*scanned);
    for (const auto& c : children) {
        if (std::find(std::begin(MODELLED), std::end(MODELLED), c.name) == std::end(MODELLED))
            return true;
        if (c.name == "w:compat") {
            std::string_view body = text.substr(c.start, c.end - c.start);
            // One "<w:" is allowed for the w:compat tag itself and one more for a
            // compatibilityMode setting; closing tags start with "</w:" and do not count. With
            // that setting and one further flag the count is 3, above 2, and the part is kept,
            // even when read_compat reads that flag.
            std::size_t allowed = body.find("w:name=\"compatibilityMode\"") != std::string_view::npos ? 2 : 1;
            if (count_of(body, "<w:") > allowed)
                return true;
        }
    }
    return false;
}

// Takes the percentage with or without its sign and clamps it to 10 to 500: "75%" gives 75 and "5"
// gives 10. A missing or unreadable number counts as 100.
void read_zoom(Settings& s, const El& e) {
    std::uint32_t percent = 100;
    if (auto p = e.attr("w:percent")) {
        std::string_view t = *p;
        if (t.ends_with("%"))
            t.remove_suffix(1);
        if (auto n = xml::parse_number(t))
            percent = static_cast<std::uint32_t>(std::clamp<std::int64_t>(*n, 10, 500));
    }
    // A missing attribute equals none of the three names, so it gives no fit, as an unknown value
    // does.
    auto val = e.attr("w:val");
    std::optional<std::string> fit = val == "fullPage" ? std::optional<std::string>("onePage")
                                     : val == "bestFit" ? std::optional<std::string>("pageWidth")
                                     : val == "textFit" ? std::optional<std::string>("textWidth")
                                                        : std::nullopt;
    // 100 percent without a fit is stored as no zoom at all, which also clears a zoom set before.
    if (!fit && percent == 100)
        s.zoom.reset();
    else
        s.zoom = scribola_doc::Zoom{percent, fit};
}

void read_compat(Settings& s, const El& e) {
    const El* space = e.child("w:allowSpaceOfSameStyleInTable");
    s.allow_space_of_same_style_in_table = space && on_off(*space);
    for (const El* c : e.elements())
        if (c->name == "w:compatSetting" && c->attr("w:name") == "compatibilityMode") {
            // A setting of the same name under another URI is passed over and the search goes on.
            // One without a URI is accepted.
            auto uri = c->attr("w:uri");
            if (uri && *uri != "http://schemas.microsoft.com/office/word")
                continue;
            // The mode is held to 11 to 99, so "15" stays 15 and "8" becomes 11. An unreadable
            // value leaves the mode as it was.
            if (auto v = c->attr("w:val"))
                if (auto n = xml::parse_number(*v))
                    s.compat_mode = static_cast<std::uint32_t>(std::clamp<std::int64_t>(*n, 11, 99));
            // The first accepted setting ends the search, even when its value could not be read.
            break;
        }
    // Looks through the repeated elements too: one that is on is enough, even after one of the
    // same name that is off.
    auto any_on = [&](std::string_view name) {
        for (const El* c : e.elements())
            if (c->name == name && on_off(*c))
                return true;
        return false;
    };
    s.sum_paragraph_spacing = any_on("w:doNotUseHTMLParagraphAutoSpacing");
    s.do_not_expand_shift_return = any_on("w:doNotExpandShiftReturn");
}

void read_math(Settings& s, const El& e) {
    using namespace scribola_doc::math;
    MathProps m;
    // A missing child and a child without m:val both come back as no value, so the defaults below
    // serve for both.
    auto val = [&](std::string_view child) {
        const El* c = e.child(child);
        return c ? c->attr("m:val") : std::nullopt;
    };
    auto bin = val("m:brkBin");
    m.brk_bin = bin == "after" ? BrkBin::After : bin == "repeat" ? BrkBin::Repeat : BrkBin::Before;
    auto sub = val("m:brkBinSub");
    m.brk_bin_sub = sub == "-+" ? BrkBinSub::MinusPlus : sub == "+-" ? BrkBinSub::PlusMinus : BrkBinSub::MinusMinus;
    // The indent stays at 72 points unless a finite value of zero or more is read. A bare number
    // is in twentieths of a point, so "1440" gives 72 as well; larger indents stop at 1584.
    m.wrap_indent = 72;
    if (auto w = val("m:wrapIndent"))
        if (auto pt = parse_measure(*w, 20); pt && std::isfinite(*pt) && *pt >= 0)
            m.wrap_indent = std::min(*pt, 1584.0f);
    // The element alone, without a value, turns wrapping on. With a value it is on unless the
    // trimmed text is one of the five off spellings.
    if (const El* right = e.child("m:wrapRight")) {
        auto v = right->attr("m:val");
        std::string_view t = v ? core_base::text::trim_white_space(*v) : std::string_view();
        m.wrap_right = !v || !(t == "0" || t == "off" || t == "false" || t == "False" || t == "FALSE");
    }
    s.math = m;
}

// Works out the mode and the formatting flag before it writes anything, so protection that is not
// enforced, or that restricts nothing known, leaves the settings untouched.
void read_protection(Settings& s, const El& e) {
    auto enforcement = e.attr("w:enforcement");
    if (!enforcement || *enforcement == "false" || *enforcement == "off" || *enforcement == "0")
        return;
    std::optional<std::string> mode;
    if (auto edit = e.attr("w:edit"); edit && (*edit == "readOnly" || *edit == "comments" ||
                                              *edit == "trackedChanges" || *edit == "forms"))
        mode = std::string(*edit);
    auto formatting = e.attr("w:formatting");
    bool format_on = formatting && !(*formatting == "0" || *formatting == "off" || *formatting == "false");
    if (!mode && !format_on)
        return;
    // Protection of formatting alone has no edit mode and is stored under the mode "none".
    s.protection = mode ? *mode : "none";
    s.protect_formatting = format_on;
    s.protect_hash.clear();
    static constexpr std::string_view hash_attrs[] = {
        "w:algorithmName", "w:hashValue", "w:saltValue", "w:spinCount", "w:cryptProviderType",
        "w:cryptAlgorithmClass", "w:cryptAlgorithmType", "w:cryptAlgorithmSid", "w:cryptSpinCount",
        "w:cryptProvider", "w:algIdExt", "w:algIdExtSource", "w:cryptProviderTypeExt",
        "w:cryptProviderTypeExtSource", "w:hash", "w:salt"};
    // The outer loop runs over the names, so the kept pairs stand in the order of hash_attrs and
    // not in that of the element's attributes. An empty or oversized value is skipped by itself
    // and the others stay.
    for (auto name : hash_attrs)
        for (const auto& [k, v] : e.attrs)
            if (k == name) {
                if (!v.empty() && v.size() <= MAX_HASH_VALUE)
                    s.protect_hash.emplace_back(k, v);
                break;
            }
}

} // namespace

DocxResult<void> read_settings(ReadCtx& ctx, const Rels& rels) {
    SEVO_TRY(auto part, load_related(ctx, rels, "settings"));
    // A document without a settings part is no error: its settings stay as they are.
    if (!part)
        return {};
    const El& root = part->root;
    // Keeping the part does not replace the reading below: the modelled settings are still filled
    // in from it.
    if (holds_unmodelled(part->text))
        ctx.doc.passthrough["scribola:settings.orig"] = *package::find_block_ci(*ctx.parts, part->rel->target);
    // The r:id of the attached template is looked up in the settings part's own relationships. The
    // rels argument serves to find the settings part itself.
    Rels own = package::read_rels(*ctx.parts, part->rel->target);

    Settings& s = ctx.doc.settings.mut();
    for (const El* e : root.elements()) {
        const std::string& n = e->name;
        if (n == "w:zoom") {
            read_zoom(s, *e);
        } else if (n == "w:compat") {
            read_compat(s, *e);
        } else if (n == "m:mathPr") {
            read_math(s, *e);
        } else if (n == "w:footnotePr" || n == "w:endnotePr") {
            bool foot = n == "w:footnotePr";
            // The number format has a field of its own in the settings, apart from the other note
            // properties. Without w:numFmt that field keeps its value.
            if (const El* f = e->child("w:numFmt"))
                if (auto v = f->attr("w:val"))
                    (foot ? s.footnote_format : s.endnote_format) = scribola_doc::section::num_format_from_ooxml(*v);
            (foot ? s.footnote_pr : s.endnote_pr) = read_note_props(*e, false);
        } else if (n == "w:linkStyles") {
            s.link_styles = on_off(*e);
        } else if (n == "w:mirrorMargins") {
            s.mirror_margins = on_off(*e);
        } else if (n == "w:trackRevisions") {
            s.track_changes = on_off(*e);
        } else if (n == "w:doNotTrackMoves") {
            // The element states the negative and the model the positive, so the flag is turned
            // round; w:doNotHyphenateCaps is handled the same way below.
            s.track_moves = !on_off(*e);
        } else if (n == "w:autoHyphenation") {
            s.auto_hyphenation = on_off(*e);
        } else if (n == "w:doNotHyphenateCaps") {
            s.hyphenate_caps = !on_off(*e);
        } else if (n == "w:evenAndOddHeaders") {
            s.even_odd_headers = on_off(*e);
        } else if (n == "w:removeDateAndTime") {
            s.remove_date_time = on_off(*e);
        } else if (n == "w:removePersonalInformation") {
            s.remove_personal_info = on_off(*e);
        } else if (n == "w:defaultTabStop") {
            // Zero and negative stops are ignored and leave the value already set; small positive
            // ones are raised to one point.
            if (auto pt = twips(*e, "w:val"); pt && *pt > 0)
                s.default_tab = std::clamp(*pt, 1.0f, 1584.0f);
        } else if (n == "w:hyphenationZone") {
            // Zero is accepted here, unlike for the default tab stop.
            if (auto pt = twips(*e, "w:val"); pt && std::isfinite(*pt) && *pt >= 0)
                s.hyphenation_zone = std::min(*pt, 1584.0f);
        } else if (n == "w:consecutiveHyphenLimit") {
            if (auto v = e->attr("w:val"))
                if (auto num = xml::parse_number(*v))
                    s.consecutive_hyphen_limit = static_cast<std::uint32_t>(std::clamp<std::int64_t>(*num, 0, 32767));
        } else if (n == "w:drawingGridHorizontalSpacing" || n == "w:drawingGridVerticalSpacing") {
            // Both spacings share this branch: the name picks the field, and a positive value is
            // held between half a point and 1584 points.
            if (auto pt = twips(*e, "w:val"); pt && *pt > 0)
                (n == "w:drawingGridHorizontalSpacing" ? s.grid_h : s.grid_v) = std::clamp(*pt, 0.5f, 1584.0f);
        } else if (n == "w:attachedTemplate") {
            // Cleared first, so an element whose id is missing, unknown or leads to an unusable
            // target leaves no template.
            s.attached_template.reset();
            if (auto id = e->attr("r:id"))
                for (const auto& r : own)
                    if (r.id == *id) {
                        std::string_view target = core_base::text::trim_white_space(r.target);
                        if (!target.empty() && target.size() <= MAX_TEMPLATE)
                            s.attached_template = std::string(target);
                        // The first relationship with the id settles the matter, even when its
                        // target was empty or too long.
                        break;
                    }
        } else if (n == "w:documentProtection") {
            read_protection(s, *e);
        }
    }
    return {};
}

// The colour and the picture are read independently: a colour that does not parse leaves the page
// colour alone and does not stop the search for a picture.
void read_background(ReadCtx& ctx, const El& background, const Rels& rels) {
    const El* bg = &background;
    if (auto color = bg->attr("w:color"))
        if (auto rgb = scribola_doc::props::Rgb::parse(*color))
            ctx.doc.settings.mut().page_color = *rgb;
    const El* vbg = bg->child("v:background");
    const El* fill = vbg ? vbg->child("v:fill") : nullptr;
    if (!fill)
        return;
    // The relationship id may stand under any of three attribute names. They are tried in this
    // order and the first one present is used.
    auto id = fill->attr("r:id");
    if (!id)
        id = fill->attr("r:embed");
    if (!id)
        id = fill->attr("o:relid");
    if (!id)
        return;
    // The picture is set only when the import gives a media name. The type is cut to 32 characters
    // and the title to 255.
    if (auto media = import_media(ctx, rels, *id))
        ctx.doc.settings.mut().page_picture = scribola_doc::PagePicture{
            *media, first_chars(fill->attr("type").value_or(""), 32), first_chars(fill->attr("o:title").value_or(""), 255)};
}

} // namespace scribola_docx::read
