// The settings part: written fresh from the document settings, then merged
// into the settings text of the opened file, so that what the model does not
// hold survives while what it owns takes its current value.
#include <algorithm>
#include <cmath>

#include "core_base/text.hpp"
#include "core_telemetry/log.hpp"
#include "scribola_docx/flat.hpp"
#include "scribola_docx/xml.hpp"
#include "write/ctx.hpp"

namespace scribola_docx::write {

namespace {

using settings_merge::Child;

// Turns points into twentieths of a point, the unit of these settings. With bounds 1 and 1584, 36
// gives 720 and 2000 is held to 1584 and gives 31680. NaN gives 0, even where the lower bound is
// above 0.
long long twentieths(double v, double low, double high) {
    if (std::isnan(v))
        return 0;
    // Clamping comes before the multiplication, so an infinite value ends at a bound and the
    // conversion to an integer stays in range.
    double c = std::clamp(v, low, high) * 20;
    return std::isfinite(c) ? static_cast<long long>(std::round(c)) : 0;
}

// An element that is off is expressed by its absence. merge_settings relies on this: a missing
// owned element means that the kept one has to go.
void flag(std::string& out, std::string_view name, bool on) {
    if (on)
        xml::write_empty(out, name);
}

// The sequence in which the schema wants the children of w:settings. It is used only to find the
// place of an element that the kept text lacks, and write_settings writes its own elements in the
// same order.
constexpr std::array<std::string_view, 98> SETTINGS_ORDER = {
    "w:writeProtection", "w:view", "w:zoom", "w:removePersonalInformation", "w:removeDateAndTime",
    "w:doNotDisplayPageBoundaries", "w:displayBackgroundShape", "w:printPostScriptOverText",
    "w:printFractionalCharacterWidth", "w:printFormsData", "w:embedTrueTypeFonts", "w:embedSystemFonts",
    "w:saveSubsetFonts", "w:saveFormsData", "w:mirrorMargins", "w:alignBordersAndEdges",
    "w:bordersDoNotSurroundHeader", "w:bordersDoNotSurroundFooter", "w:gutterAtTop", "w:hideSpellingErrors",
    "w:hideGrammaticalErrors", "w:activeWritingStyle", "w:proofState", "w:formsDesign", "w:attachedTemplate",
    "w:linkStyles", "w:stylePaneFormatFilter", "w:stylePaneSortMethod", "w:documentType", "w:mailMerge",
    "w:revisionView", "w:trackRevisions", "w:doNotTrackMoves", "w:doNotTrackFormatting", "w:documentProtection",
    "w:autoFormatOverride", "w:styleLockTheme", "w:styleLockQFSet", "w:defaultTabStop", "w:autoHyphenation",
    "w:consecutiveHyphenLimit", "w:hyphenationZone", "w:doNotHyphenateCaps", "w:showEnvelope", "w:summaryLength",
    "w:clickAndTypeStyle", "w:defaultTableStyle", "w:evenAndOddHeaders", "w:bookFoldRevPrinting",
    "w:bookFoldPrinting", "w:bookFoldPrintingSheets", "w:drawingGridHorizontalSpacing",
    "w:drawingGridVerticalSpacing", "w:displayHorizontalDrawingGridEvery", "w:displayVerticalDrawingGridEvery",
    "w:doNotUseMarginsForDrawingGridOrigin", "w:drawingGridHorizontalOrigin", "w:drawingGridVerticalOrigin",
    "w:doNotShadeFormData", "w:noPunctuationKerning", "w:characterSpacingControl", "w:printTwoOnOne",
    "w:strictFirstAndLastChars", "w:noLineBreaksAfter", "w:noLineBreaksBefore", "w:savePreviewPicture",
    "w:doNotValidateAgainstSchema", "w:saveInvalidXml", "w:ignoreMixedContent", "w:alwaysShowPlaceholderText",
    "w:doNotDemarcateInvalidXml", "w:saveXmlDataOnly", "w:useXSLTWhenSaving", "w:saveThroughXslt", "w:showXMLTags",
    "w:alwaysMergeEmptyNamespace", "w:updateFields", "w:hdrShapeDefaults", "w:footnotePr", "w:endnotePr",
    "w:compat", "w:docVars", "w:rsids", "m:mathPr", "w:attachedSchema", "w:themeFontLang", "w:clrSchemeMapping",
    "w:doNotIncludeSubdocsInStats", "w:doNotAutoCompressPictures", "w:forceUpgrade", "w:captions",
    "w:readModeInkLockDown", "w:smartTagType", "sl:schemaLibrary", "w:shapeDefaults", "w:doNotEmbedSmartTags",
    "w:decimalSymbol", "w:listSeparator"};

// For these names the model has the last word. An element newly written by write_settings must be
// added here or to kept_first, or the merge will not bring it into an opened file; w:zoom is on
// neither list, so there the file's own zoom stays.
constexpr std::array<std::string_view, 19> OWNED = {
    "w:removePersonalInformation", "w:removeDateAndTime", "w:mirrorMargins", "w:attachedTemplate", "w:linkStyles",
    "w:trackRevisions", "w:doNotTrackMoves", "w:documentProtection", "w:defaultTabStop", "w:autoHyphenation",
    "w:consecutiveHyphenLimit", "w:hyphenationZone", "w:doNotHyphenateCaps", "w:evenAndOddHeaders",
    "w:drawingGridHorizontalSpacing", "w:drawingGridVerticalSpacing", "w:characterSpacingControl", "w:footnotePr",
    "w:endnotePr"};

bool owned(std::string_view n) { return std::find(OWNED.begin(), OWNED.end(), n) != OWNED.end(); }
// For these two the opened file wins, and the fresh element only fills the gap when the file has
// none.
bool kept_first(std::string_view n) { return n == "w:displayBackgroundShape" || n == "m:mathPr"; }

// A name that is not in the list gets the list's size, 98, and so sorts behind every known one.
std::size_t rank(std::string_view n) {
    auto it = std::find(SETTINGS_ORDER.begin(), SETTINGS_ORDER.end(), n);
    return static_cast<std::size_t>(it - SETTINGS_ORDER.begin());
}

// Both ends of the text count as boundaries; elsewhere the byte must not be in the middle of a
// UTF-8 character.
bool boundary(std::string_view t, std::size_t at) {
    return at == 0 || at >= t.size() || !core_base::text::utf8_continuation(t[at]);
}

// Gives nothing for reversed, overlong or character-splitting offsets. Testing the range first
// matters, as substr throws when the start lies past the end.
std::optional<std::string> slice_text(std::string_view t, std::size_t a, std::size_t b) {
    if (a > b || b > t.size() || !boundary(t, a) || !boundary(t, b))
        return std::nullopt;
    return std::string(t.substr(a, b - a));
}

// Takes the nearest "<" at or before the position and the nearest ">" at or after it, with the end
// exclusive. This covers a single tag, so it yields a whole element only for self-closing ones
// such as w:compatSetting.
std::optional<std::pair<std::size_t, std::size_t>> element_around(std::string_view t, std::size_t at) {
    auto lt = t.rfind('<', at);
    auto gt = t.find('>', at);
    if (lt == std::string_view::npos || gt == std::string_view::npos)
        return std::nullopt;
    return std::pair{lt, gt + 1};
}

std::string note_props_block(const scribola_doc::section::NoteProps& n, std::optional<scribola_doc::NumFormat> fmt) {
    // Changes a copy: a number format set for the document takes the place of the one in the note
    // properties, and without one theirs stays.
    scribola_doc::section::NoteProps p = n;
    if (fmt)
        p.num_fmt = fmt;
    std::string out;
    props::write_note_props(out, p);
    return out;
}

} // namespace

// Carries only the compatibility mode from the fresh block into the kept one; every other kept
// entry survives, and other fresh flags are not brought over. An empty result tells merge_settings
// to give up the kept text.
std::optional<std::string> merge_compat(std::string_view kept, std::string_view fresh) {
    constexpr std::string_view KEY = "w:name=\"compatibilityMode\"";
    auto at = fresh.find(KEY);
    if (at == std::string_view::npos)
        return std::string(kept);
    auto setting_range = element_around(fresh, at);
    if (!setting_range)
        return std::nullopt;
    auto setting = slice_text(fresh, setting_range->first, setting_range->second);
    if (!setting)
        return std::nullopt;
    // A mode already there is replaced where it stands, so that the block never ends up with two
    // because of the merge.
    if (auto k = kept.find(KEY); k != std::string_view::npos) {
        auto range = element_around(kept, k);
        if (!range || !boundary(kept, range->first) || !boundary(kept, range->second))
            return std::nullopt;
        return std::string(kept.substr(0, range->first)) + *setting + std::string(kept.substr(range->second));
    }
    // The block has children but no mode, so the setting becomes its last child.
    if (auto close = kept.find("</w:compat>"); close != std::string_view::npos)
        return std::string(kept.substr(0, close)) + *setting + std::string(kept.substr(close));
    // A self-closing block has to be opened up first: "<w:compat />" is cut to "<w:compat", then
    // gets ">", the setting and a closing tag.
    if (auto slash = kept.rfind("/>"); slash != std::string_view::npos) {
        std::string head(kept.substr(0, slash));
        while (!head.empty() && (head.back() == ' ' || head.back() == '\t' || head.back() == '\n' || head.back() == '\r'))
            head.pop_back();
        return head + ">" + *setting + "</w:compat>";
    }
    return std::nullopt;
}

// Edits the kept text by byte ranges, so that whatever is not touched stays as it was written.
// Whenever a step cannot be sure of its ground, the complete fresh text is returned, never a
// half-merged one.
std::string merge_settings(std::string_view kept, std::string_view fresh) {
    if (!core_base::text::utf8_valid(kept) || !core_base::text::utf8_valid(fresh))
        return std::string(fresh);
    auto k = find_root_tag(kept);
    auto n = find_root_tag(fresh);
    if (!k || !n)
        return std::string(fresh);
    auto& [k_open, k_close, k_children] = *k;
    auto& [n_open, n_close, n_children] = *n;
    (void)n_open;
    (void)n_close;
    if (!boundary(kept, k_open))
        return std::string(fresh);
    // Everything up to the end of the root's opening tag comes from the kept text, with its
    // namespace declarations, and nothing is added to them.
    std::string_view k_root = kept.substr(0, k_open);
    // Fresh children can only be placed under the kept root if it declares their prefixes. If
    // m:mathPr is to come in and the root has no xmlns:m, the merged text would not be well-formed
    // XML. One child for each prefix settles the question, hence the break.
    for (std::string_view prefix : {"w", "m", "r"}) {
        for (const auto& c : n_children) {
            if (c.name.size() > prefix.size() && c.name.starts_with(prefix) && c.name[prefix.size()] == ':') {
                if (k_root.find("xmlns:" + std::string(prefix) + "=") == std::string_view::npos)
                    return std::string(fresh);
                break;
            }
        }
    }
    // Marks the fresh children already dealt with, so that the second pass adds only the others.
    std::vector<bool> claimed(n_children.size(), false);
    // A plain reference: a lambda may not capture a structured binding.
    const auto& fresh_children = n_children;
    // Hands out the first unclaimed fresh child of a name, so each is used once at most. A kept
    // element that occurs twice finds no second partner.
    auto claim = [&](std::string_view name) -> const Child* {
        for (std::size_t i = 0; i < fresh_children.size(); ++i)
            if (!claimed[i] && fresh_children[i].name == name) {
                claimed[i] = true;
                return &fresh_children[i];
            }
        return nullptr;
    };
    std::vector<std::pair<std::string, std::string>> list;
    for (const auto& c : k_children) {
        auto text = slice_text(kept, c.start, c.end);
        if (!text)
            return std::string(fresh);
        if (owned(c.name)) {
            // No fresh partner means the setting is now off or at its default, and the kept
            // element is dropped. A file with w:trackRevisions loses it this way once tracking is
            // turned off in the model.
            if (const Child* f = claim(c.name))
                list.emplace_back(c.name, std::string(fresh.substr(f->start, f->end - f->start)));
        } else if (kept_first(c.name)) {
            // The result is ignored on purpose: the claim only keeps the second pass from adding
            // the fresh element beside the kept one.
            claim(c.name);
            list.emplace_back(c.name, *text);
        } else if (c.name == "w:compat") {
            if (const Child* f = claim(c.name)) {
                auto fresh_compat = slice_text(fresh, f->start, f->end);
                if (!fresh_compat)
                    return std::string(fresh);
                auto merged = merge_compat(*text, *fresh_compat);
                if (!merged)
                    return std::string(fresh);
                list.emplace_back(c.name, *merged);
            } else {
                list.emplace_back(c.name, *text);
            }
        } else if (text->find("r:id=") == std::string::npos) {
            // A child with an r:id is not carried over, since its id belongs to the relationships
            // of the opened part and could point to nothing, or to something else, among those
            // written now. The attached template is handled above with its new id.
            list.emplace_back(c.name, *text);
        }
    }
    for (std::size_t i = 0; i < n_children.size(); ++i) {
        const auto& c = n_children[i];
        // What remains are fresh elements that the kept text did not have. Those on no list are
        // skipped here.
        if (claimed[i] || !(owned(c.name) || kept_first(c.name) || c.name == "w:compat"))
            continue;
        std::size_t r = rank(c.name);
        // The element goes before the first entry of a higher rank. With w:zoom and
        // w:defaultTabStop in the list, a new w:trackRevisions lands between them. The kept
        // children are not sorted, and unknown names, ranked last, stay behind the new one.
        auto at = std::find_if(list.begin(), list.end(), [&](const auto& e) { return rank(e.first) > r; });
        list.insert(at, {c.name, std::string(fresh.substr(c.start, c.end - c.start))});
    }
    // Only the root tag, the listed children and the tail are joined; white space or comments that
    // stood between the kept children are not carried over.
    std::string out(k_root);
    for (const auto& [name, text] : list)
        out += text;
    out += kept.substr(k_close);
    // The kept root and children come from outside: kept text that does not
    // parse would make the whole part unreadable, so the fresh text stands.
    if (auto parsed = xml::parse(out, {}, true); !parsed) {
        SEVO_WARN("scribola_docx::write", "docx: kept settings do not parse (" + parsed.error().text() +
                                              "); the kept settings are left out");
        return std::string(fresh);
    }
    return out;
}

// Builds the whole part from the model first and merges only at the end, so the fresh text is
// complete and can stand alone if the merge gives up. The two flags say whether the special notes
// are to be listed in the note properties.
std::string write_settings(WriteCtx& ctx, PartRels& rels, bool footnotes, bool endnotes) {
    const auto& doc = *ctx.doc;
    const auto& s = doc.settings.get();
    std::string out;
    start_root(out, "w:settings");
    {
        // The percentage is held between 10 and 500, so 5 becomes 10; without a zoom in the model
        // it is 100.
        std::string pct = std::to_string(s.zoom ? std::clamp<std::uint32_t>(s.zoom->percent, 10, 500) : 100);
        std::vector<xml::Attr> a;
        if (s.zoom && s.zoom->fit) {
            const std::string& fit = *s.zoom->fit;
            // Translates the model's names for the fit into those of the format. An unknown name
            // drops the attribute, and the percentage alone remains.
            std::string_view v = fit == "onePage" ? "fullPage" : fit == "pageWidth" ? "bestFit" : fit == "textWidth" ? "textFit" : "";
            if (!v.empty())
                a.emplace_back("w:val", v);
        }
        a.emplace_back("w:percent", pct);
        xml::write_empty(out, "w:zoom", xml::Attrs(a));
    }
    flag(out, "w:removePersonalInformation", s.remove_personal_info);
    flag(out, "w:removeDateAndTime", s.remove_date_time);
    flag(out, "w:displayBackgroundShape", s.page_color || s.page_picture);
    flag(out, "w:mirrorMargins", s.mirror_margins);
    if (s.attached_template) {
        std::string_view t = core_base::text::trim_white_space(*s.attached_template);
        if (!t.empty()) {
            // The template's location goes into the relationships and the element carries just the
            // id. A template name of nothing but white space creates neither.
            std::string id = package::add_relationship(rels, std::string(REL_BASE) + "attachedTemplate", std::string(t), true);
            xml::write_empty(out, "w:attachedTemplate", {{"r:id", id}});
        }
    }
    flag(out, "w:linkStyles", s.link_styles);
    flag(out, "w:trackRevisions", s.track_changes);
    // The element states the opposite of the model's value, so it is written when moves are not
    // tracked. w:doNotHyphenateCaps below works the same way.
    flag(out, "w:doNotTrackMoves", !s.track_moves);
    if (s.protection) {
        std::vector<xml::Attr> a;
        // "none" is expressed by leaving w:edit out. The element is still written and enforced,
        // which matters when only formatting is protected.
        if (*s.protection != "none")
            a.emplace_back("w:edit", *s.protection);
        if (s.protect_formatting)
            a.emplace_back("w:formatting", "1");
        a.emplace_back("w:enforcement", "1");
        // Going through the names, not the stored pairs, gives the attributes a fixed order and
        // leaves out keys that are not named here. The break takes the first pair for a key, since
        // a repeated attribute would make the XML invalid.
        for (std::string_view name : {"w:algorithmName", "w:hashValue", "w:saltValue", "w:spinCount",
                                      "w:cryptProviderType", "w:cryptAlgorithmClass", "w:cryptAlgorithmType",
                                      "w:cryptAlgorithmSid", "w:cryptSpinCount", "w:cryptProvider", "w:algIdExt",
                                      "w:algIdExtSource", "w:cryptProviderTypeExt", "w:cryptProviderTypeExtSource",
                                      "w:hash", "w:salt"})
            for (const auto& [k, v] : s.protect_hash)
                if (k == name) {
                    a.emplace_back(name, v);
                    break;
                }
        xml::write_empty(out, "w:documentProtection", xml::Attrs(a));
    }
    xml::write_empty(out, "w:defaultTabStop", {{"w:val", std::to_string(twentieths(s.default_tab, 1, 1584))}});
    flag(out, "w:autoHyphenation", s.auto_hyphenation);
    // Zero stands for no limit and is left out; larger values are capped at 32767.
    if (s.consecutive_hyphen_limit != 0)
        xml::write_empty(out, "w:consecutiveHyphenLimit",
                         {{"w:val", std::to_string(std::min<std::uint32_t>(s.consecutive_hyphen_limit, 32767))}});
    // The default of 18 points is left out, with a small tolerance for rounding. As the element is
    // owned, leaving it out also removes a differing value from the opened file. The grid spacings
    // below do the same with 9 points; 12 would be written as 240.
    if (std::isfinite(s.hyphenation_zone) && std::fabs(s.hyphenation_zone - 18.0) > 0.01)
        xml::write_empty(out, "w:hyphenationZone", {{"w:val", std::to_string(twentieths(s.hyphenation_zone, 0, 1584))}});
    flag(out, "w:doNotHyphenateCaps", !s.hyphenate_caps);
    flag(out, "w:evenAndOddHeaders", s.even_odd_headers);
    if (std::isfinite(s.grid_h) && std::fabs(s.grid_h - 9.0) > 0.01)
        xml::write_empty(out, "w:drawingGridHorizontalSpacing", {{"w:val", std::to_string(twentieths(s.grid_h, 0.5, 1584))}});
    if (std::isfinite(s.grid_v) && std::fabs(s.grid_v - 9.0) > 0.01)
        xml::write_empty(out, "w:drawingGridVerticalSpacing", {{"w:val", std::to_string(twentieths(s.grid_v, 0.5, 1584))}});
    // Always written, and owned, so it replaces whatever value the opened file had.
    xml::write_empty(out, "w:characterSpacingControl", {{"w:val", "doNotCompress"}});
    auto notes = [&](bool foot, bool present) {
        std::string_view el = foot ? "w:footnotePr" : "w:endnotePr";
        xml::write_start(out, el);
        // The document's note number formats always exist (decimal and
        // lower-case Roman unless set), so they are always written.
        out += note_props_block(foot ? s.footnote_pr : s.endnote_pr, foot ? s.footnote_format : s.endnote_format);
        if (present) {
            std::string_view note = foot ? "w:footnote" : "w:endnote";
            // These entries point to the special notes in the notes part, so they may be listed
            // only when that part exists. The id 1 is added only for a continuation notice, to
            // avoid a reference to a note that is not there.
            xml::write_empty(out, note, {{"w:id", "-1"}});
            xml::write_empty(out, note, {{"w:id", "0"}});
            const auto& seps = foot ? doc.footnote_separators.get() : doc.endnote_separators.get();
            if (seps.continuation_notice)
                xml::write_empty(out, note, {{"w:id", "1"}});
        }
        xml::write_end(out, el);
    };
    notes(true, footnotes);
    notes(false, endnotes);
    xml::write_start(out, "w:compat");
    flag(out, "w:doNotExpandShiftReturn", s.do_not_expand_shift_return);
    flag(out, "w:doNotUseHTMLParagraphAutoSpacing", s.sum_paragraph_spacing);
    flag(out, "w:allowSpaceOfSameStyleInTable", s.allow_space_of_same_style_in_table);
    // merge_compat looks for the name attribute in exactly this spelling, so a change here must be
    // made there too. The mode is held between 11 and 15: 0 becomes 11 and 16 becomes 15.
    xml::write_empty(out, "w:compatSetting",
                     {{"w:name", "compatibilityMode"},
                      {"w:uri", "http://schemas.microsoft.com/office/word"},
                      {"w:val", std::to_string(std::clamp<std::uint32_t>(s.compat_mode, 11, 15))}});
    xml::write_end(out, "w:compat");
    // Without math settings in the model nothing is written, and a kept m:mathPr stays. It also
    // stays when the model has some, because kept_first prefers the file's.
    if (s.math) {
        using scribola_doc::math::BrkBin;
        using scribola_doc::math::BrkBinSub;
        const auto& m = *s.math;
        xml::write_start(out, "m:mathPr");
        xml::write_empty(out, "m:brkBin",
                         {{"m:val", m.brk_bin == BrkBin::Before ? "before" : m.brk_bin == BrkBin::After ? "after" : "repeat"}});
        xml::write_empty(out, "m:brkBinSub",
                         {{"m:val", m.brk_bin_sub == BrkBinSub::MinusMinus  ? "--"
                                    : m.brk_bin_sub == BrkBinSub::MinusPlus ? "-+"
                                                                            : "+-"}});
        // Wrapped lines are either set to the right or indented, so just one of the two elements
        // is written. An indent that is not finite falls back to 72 points, written as 1440.
        if (m.wrap_right)
            xml::write_empty(out, "m:wrapRight");
        else
            xml::write_empty(out, "m:wrapIndent",
                             {{"m:val", std::to_string(twentieths(std::isfinite(m.wrap_indent) ? m.wrap_indent : 72, 0, 1584))}});
        xml::write_end(out, "m:mathPr");
    }
    xml::write_end(out, "w:settings");
    // The settings text of the opened file is present only if the document came with one; with no
    // entry, or an empty pointer, the fresh text is the part.
    if (auto it = doc.passthrough.find("scribola:settings.orig"); it != doc.passthrough.end() && it->second) {
        const auto& bytes = *it->second;
        std::string kept(bytes.begin(), bytes.end());
        return merge_settings(kept, out);
    }
    return out;
}

} // namespace scribola_docx::write
