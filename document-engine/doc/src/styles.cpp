/*
 * Holds the style sheet operations: looking styles up, resolving inheritance, creating ids,
 * replacing and removing entries, and building the built-in catalogue. Styles sit in one vector
 * and refer to each other by id string, so lookups scan the vector and a reference may name a
 * style that is absent. The catalogue is assembled from small factory helpers that mark each style
 * as builtin. add_default_gallery then merges its quick styles into an existing sheet, relying on
 * that mark to decide which entries it may adjust. Pointers handed out by the lookups point into
 * the vector, so adding or removing styles can invalidate them.
 */
#include "core_base/text.hpp"
#include "scribola_doc/styles.hpp"

#include <algorithm>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace scribola_doc::styles {

// The array follows the numeric order of StyleKind and the index is not checked, so a new kind
// needs an entry at its matching position.
std::string_view name(StyleKind k) {
    static const std::string_view n[] = {"paragraph", "character", "table", "numbering"};
    return n[static_cast<int>(k)];
}

namespace {
} // namespace

StyleSheet StyleSheet::empty() {
    return StyleSheet{};
}

// Ids match exactly, case included, and the first match wins.
const Style *StyleSheet::get(std::string_view id) const {
    for (auto &s : styles)
        if (s.id == id)
            return &s;
    return nullptr;
}

// Changing the id through this pointer leaves other styles' based_on, next and linked still naming
// the old one.
Style *StyleSheet::get_mut(std::string_view id) {
    for (auto &s : styles)
        if (s.id == id)
            return &s;
    return nullptr;
}

// An exact id beats any display name, so a style whose id is n is found before another style
// merely named n. Names ignore ASCII case only.
const Style *StyleSheet::find(std::string_view n) const {
    if (const Style *s = get(n))
        return s;
    for (auto &s : styles)
        if (core_base::text::ascii_iequal(s.name, n))
            return &s;
    return nullptr;
}

// Returns the ancestors root first and the style itself last, so properties can be applied in
// order with later ones winning. In the built-in sheet TOCHeading gives Normal, Heading1,
// TOCHeading. An unknown id gives an empty list.
std::vector<const Style *> StyleSheet::chain(std::string_view id) const {
    std::vector<const Style *> out;
    const Style *s = get(id);
    if (!s)
        return out;
    out.push_back(s);
    // Depth is held to 32 styles. Since the walk starts at the requested style, a longer chain
    // loses its most distant ancestors, not the nearest ones.
    while (out.back()->based_on && out.size() < 32) {
        const Style *parent = get(*out.back()->based_on);
        if (!parent)
            break;
        bool seen = std::any_of(out.begin(), out.end(),
                                [&](const Style *x) { return x->id == parent->id; });
        // A based_on cycle ends here: with A based on B and B on A, asking for A gives B, A.
        if (seen)
            break;
        out.push_back(parent);
    }
    std::reverse(out.begin(), out.end());
    return out;
}

// Derives an id from a display name by keeping only letters and numbers of any script: "My Style
// 2" becomes "MyStyle2". If that is taken, 1, 2 and so on are appended. After 9999 attempts the
// plain base is returned, even though it is in use.
std::string StyleSheet::new_id(std::string_view display) const {
    std::string base;
    std::int32_t i = 0, n = static_cast<std::int32_t>(display.size());
    while (i < n) {
        std::int32_t start = i;
        UChar32 c;
        // U8_NEXT moves i past the character and sets c negative for malformed UTF-8. Those bytes
        // are skipped, so the id is built from whole, well-formed characters.
        U8_NEXT(display.data(), i, n, c);
        if (c < 0)
            continue;
        std::int8_t cat = u_charType(c);
        bool numeric =
            cat == U_DECIMAL_DIGIT_NUMBER || cat == U_LETTER_NUMBER || cat == U_OTHER_NUMBER;
        if (u_isalpha(c) || u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || numeric)
            base.append(display.substr(start, i - start));
    }
    if (base.empty())
        base = "Style";
    if (!get(base))
        return base;
    for (int k = 1; k <= 9999; ++k) {
        std::string cand = base + std::to_string(k);
        if (!get(cand))
            return cand;
    }
    return base;
}

// Replacing in place keeps the style's position in the sheet; only an unknown id is appended.
void StyleSheet::upsert(Style s) {
    if (Style *old = get_mut(s.id)) {
        *old = std::move(s);
        return;
    }
    styles.push_back(std::move(s));
}

// Removes the style and repairs references to it. Its children move up to its own parent, so
// removing Heading1 from the built-in sheet leaves TOCHeading based on Normal. Uses of it as next
// or linked are cleared.
std::optional<Style> StyleSheet::remove(std::string_view id) {
    auto it =
        std::find_if(styles.begin(), styles.end(), [&](const Style &s) { return s.id == id; });
    if (it == styles.end())
        return std::nullopt;
    // The style is moved out before erase because the loop below needs its id and parent. The loop
    // compares with removed.id since the argument may be a view of the very string that was moved.
    Style removed = std::move(*it);
    styles.erase(it);
    for (auto &s : styles) {
        if (s.based_on && *s.based_on == removed.id) {
            // If the two styles were based on each other, inheriting the parent would make s its
            // own base, so the link is dropped instead.
            if (removed.based_on && *removed.based_on != s.id)
                s.based_on = removed.based_on;
            else
                s.based_on.reset();
        }
        if (s.next && *s.next == removed.id)
            s.next.reset();
        if (s.linked && *s.linked == removed.id)
            s.linked.reset();
    }
    return removed;
}

// ---- the built-in catalogue ----

namespace {

using props::Border;
using props::Borders;
using props::BorderStyle;
using props::LineSpacing;
using props::Rgb;
using props::TextColor;

// The parse result is dereferenced unchecked, so pass only literals known to parse.
Rgb hex(const char *h) {
    return *Rgb::parse(h);
}
TextColor col(const char *h) {
    return TextColor::of(hex(h));
}

// Null based_on or next leaves the field unset; the tests matter because a std::string must not be
// built from a null pointer. Everything made here is flagged builtin, which add_default_gallery
// checks later.
Style make(const char *id, const char *name, StyleKind kind, const char *based_on, const char *next,
           std::optional<std::uint32_t> priority, bool quick) {
    Style s;
    s.id = id;
    s.name = name;
    s.kind = kind;
    if (based_on)
        s.based_on = based_on;
    if (next)
        s.next = next;
    s.priority = priority;
    s.quick = quick;
    s.builtin = true;
    return s;
}

Style para_style(const char *id, const char *name, const char *based_on, const char *next,
                 std::uint32_t priority, bool quick) {
    return make(id, name, StyleKind::Paragraph, based_on, next, priority, quick);
}

// Character styles all inherit from DefaultParagraphFont, so the catalogue must contain that id
// for chain to reach it.
Style char_style(const char *id, const char *name, std::uint32_t priority, bool quick) {
    return make(id, name, StyleKind::Character, "DefaultParagraphFont", nullptr, priority, quick);
}

// An absent colour is stored as absent, not replaced by black.
Border line(std::optional<Rgb> color, float space = 0) {
    return Border{BorderStyle::Single, 0.5f, color, space};
}

Borders all_six(std::optional<Rgb> color) {
    Border b = line(color);
    return Borders{b, b, b, b, b, b};
}

// The name is a std::string because the accent styles compose theirs at run time. Space after and
// line spacing are set here so that cell text does not take the sheet defaults of 8 and 1.15.
Style catalogue_table_style(const char *id, const std::string &name, const char *based_on,
                  std::optional<std::uint32_t> priority) {
    Style s = make(id, "", StyleKind::Table, based_on, nullptr, priority, false);
    s.name = name;
    s.para.space_after = 0;
    s.para.line_spacing = LineSpacing::multiple(1);
    return s;
}

props::CharProps bold_chr(std::optional<TextColor> color = std::nullopt) {
    props::CharProps c;
    c.bold = true;
    c.color = color;
    return c;
}

// Table parts banded one row and one column at a time.
styles::TableStyleParts banded() {
    styles::TableStyleParts t;
    t.band_size = 1;
    t.col_band_size = 1;
    return t;
}

} // namespace

// Builds a fresh sheet on each call. Document defaults come first, then the styles, most of which
// state only what differs from their base. The order of the pushes is also the order in which
// add_default_gallery appends missing styles.
StyleSheet StyleSheet::builtin() {
    StyleSheet sh;
    sh.default_chr.font = "Aptos";
    sh.default_chr.size = 12;
    sh.default_chr.lang = "en-US";
    sh.default_chr.rare.mut().kern = 1;
    sh.default_para.space_before = 0;
    sh.default_para.space_after = 8;
    sh.default_para.line_spacing = LineSpacing::multiple(1.15f);
    sh.default_para.widow_control = true;
    sh.default_para_present = true;
    auto &v = sh.styles;

    v.push_back(para_style("Normal", "Normal", nullptr, nullptr, 0, true));
    Style dpf = make("DefaultParagraphFont", "Default Paragraph Font", StyleKind::Character,
                     nullptr, nullptr, 1, false);
    dpf.hidden = true;
    v.push_back(dpf);
    {
        Style s = para_style("NoSpacing", "No Spacing", "Normal", nullptr, 1, true);
        s.para.space_after = 0;
        s.para.line_spacing = LineSpacing::multiple(1);
        v.push_back(s);
    }
    struct Heading {
        float before, after;
        const char *font;
        float size;
        const char *color;
        bool italic;
    };
    // Row n - 1 describes heading n: space before, space after, font, size, colour, italic.
    // Heading 4 therefore has 4 before, 2 after, size 12 and italics.
    const Heading hs[9] = {
        {18, 4, "Aptos Display", 20, "0F4761", false}, {8, 4, "Aptos Display", 16, "0F4761", false},
        {8, 4, "Aptos", 14, "0F4761", false},          {4, 2, "Aptos", 12, "0F4761", true},
        {4, 2, "Aptos", 12, "0F4761", false},          {2, 0, "Aptos", 12, "595959", true},
        {2, 0, "Aptos", 12, "595959", false},          {0, 0, "Aptos", 12, "272727", true},
        {0, 0, "Aptos", 12, "272727", false}};
    for (int n = 1; n <= 9; ++n) {
        const Heading &h = hs[n - 1];
        std::string id = "Heading" + std::to_string(n);
        // Priorities run from 10 to 18, and only headings 1 to 3 are quick, so add_default_gallery
        // offers just those three.
        Style s = para_style("", "", "Normal", "Normal", 9 + n, n <= 3);
        s.id = id;
        s.name = "Heading " + std::to_string(n);
        s.linked = id + "Char";
        // Outline levels count from zero: Heading 1 has level 0 and Heading 9 has level 8.
        s.para.outline_level = static_cast<std::uint8_t>(n - 1);
        s.para.keep_next = true;
        s.para.keep_lines = true;
        s.para.space_before = h.before;
        s.para.space_after = h.after;
        s.chr.font = h.font;
        s.chr.size = h.size;
        s.chr.color = col(h.color);
        if (h.italic)
            s.chr.italic = true;
        v.push_back(s);
    }
    {
        Style s = para_style("Title", "Title", "Normal", "Normal", 10, true);
        s.para.space_after = 4;
        s.para.line_spacing = LineSpacing::multiple(1);
        s.para.contextual_spacing = true;
        s.chr.font = "Aptos Display";
        s.chr.size = 28;
        s.chr.spacing = -0.5f;
        s.chr.rare.mut().kern = 14;
        v.push_back(s);
    }
    {
        Style s = para_style("Subtitle", "Subtitle", "Normal", "Normal", 11, true);
        s.chr.size = 14;
        s.chr.spacing = 0.75f;
        s.chr.color = col("595959");
        v.push_back(s);
    }
    {
        Style s = char_style("SubtleEmphasis", "Subtle Emphasis", 19, true);
        s.chr.italic = true;
        s.chr.color = col("404040");
        v.push_back(s);
        // Assigning a newly made style, instead of editing s, drops the colour set for the
        // previous one. The same pattern is used wherever s is reused below.
        s = char_style("Emphasis", "Emphasis", 20, true);
        s.chr.italic = true;
        v.push_back(s);
        s = char_style("IntenseEmphasis", "Intense Emphasis", 21, true);
        s.chr.italic = true;
        s.chr.color = col("0F4761");
        v.push_back(s);
        s = char_style("Strong", "Strong", 22, true);
        s.chr.bold = true;
        v.push_back(s);
    }
    {
        Style s = para_style("Quote", "Quote", "Normal", "Normal", 29, true);
        s.para.space_before = 8;
        s.para.align = props::Align::Center;
        s.chr.italic = true;
        s.chr.color = col("404040");
        v.push_back(s);
        s = para_style("IntenseQuote", "Intense Quote", "Normal", "Normal", 30, true);
        s.para.indent_left = 43.2f;
        s.para.indent_right = 43.2f;
        s.para.space_before = 18;
        s.para.space_after = 18;
        s.para.align = props::Align::Center;
        // Only the top and bottom edges are set; the remaining ones keep their default.
        Borders b;
        b.top = line(hex("0F4761"), 10);
        b.bottom = line(hex("0F4761"), 10);
        s.para.borders = b;
        s.chr.italic = true;
        s.chr.color = col("0F4761");
        v.push_back(s);
    }
    {
        Style s = char_style("SubtleReference", "Subtle Reference", 31, true);
        s.chr.small_caps = true;
        s.chr.color = col("5A5A5A");
        v.push_back(s);
        s = char_style("IntenseReference", "Intense Reference", 32, true);
        s.chr.bold = true;
        s.chr.small_caps = true;
        s.chr.spacing = 0.25f;
        s.chr.color = col("0F4761");
        v.push_back(s);
        s = char_style("BookTitle", "Book Title", 33, true);
        s.chr.bold = true;
        s.chr.italic = true;
        s.chr.spacing = 0.25f;
        v.push_back(s);
    }
    {
        Style s = para_style("ListParagraph", "List Paragraph", "Normal", nullptr, 34, true);
        s.para.indent_left = 36;
        s.para.contextual_spacing = true;
        v.push_back(s);
        s = char_style("Hyperlink", "Hyperlink", 99, false);
        s.chr.color = col("467886");
        s.chr.underline = props::Underline::Single;
        v.push_back(s);
        s = para_style("Caption", "Caption", "Normal", "Normal", 35, false);
        s.para.space_after = 10;
        s.para.line_spacing = LineSpacing::multiple(1);
        s.chr.size = 9;
        s.chr.italic = true;
        s.chr.color = col("0E2841");
        v.push_back(s);
        for (const char *hf : {"Header", "Footer"}) {
            s = para_style(hf, hf, "Normal", nullptr, 99, false);
            // The centre stop at 234 is half of the right stop at 468, so text splits into left,
            // middle and right parts.
            s.para.tabs =
                std::vector<props::TabStop>{{234, props::TabAlign::Center, props::TabLeader::None},
                                            {468, props::TabAlign::Right, props::TabLeader::None}};
            s.para.space_after = 0;
            s.para.line_spacing = LineSpacing::multiple(1);
            v.push_back(s);
        }
        // Each row holds the id and name of the note text style, then the id and name of its
        // reference mark style.
        const char *notes[2][4] = {
            {"FootnoteText", "Footnote Text", "FootnoteReference", "Footnote Reference"},
            {"EndnoteText", "Endnote Text", "EndnoteReference", "Endnote Reference"}};
        for (auto &n : notes) {
            s = para_style(n[0], n[1], "Normal", nullptr, 99, false);
            s.para.space_after = 0;
            s.para.line_spacing = LineSpacing::multiple(1);
            s.chr.size = 10;
            v.push_back(s);
            s = char_style(n[2], n[3], 99, false);
            s.chr.vert_align = props::VertAlign::Superscript;
            v.push_back(s);
        }
        s = para_style("TOCHeading", "TOC Heading", "Heading1", "Normal", 39, false);
        s.para.space_before = 12;
        // Overrides the level 0 inherited from Heading1. 9 lies outside the 0 to 8 used by the
        // headings, so the contents title does not count as one of them.
        s.para.outline_level = 9;
        v.push_back(s);
    }
    for (int n = 1; n <= 9; ++n) {
        Style s = para_style("", "", "Normal", "Normal", 39, false);
        s.id = "TOC" + std::to_string(n);
        s.name = "TOC " + std::to_string(n);
        // Each level steps in by 12: TOC 1 starts at 0, TOC 3 at 24.
        s.para.indent_left = 12.0f * static_cast<float>(n - 1);
        s.para.space_after = 5;
        v.push_back(s);
    }
    {
        Style s = catalogue_table_style("TableGrid", "Table Grid", nullptr, 59);
        styles::TableStyleParts t;
        t.borders = all_six(std::nullopt);
        s.table = t;
        v.push_back(s);

        // Base of the table styles that follow. It carries no priority and no table parts, and it
        // is hidden.
        Style normal = make("TableNormal", "Normal Table", StyleKind::Table, nullptr, nullptr,
                            std::nullopt, false);
        normal.hidden = true;
        v.push_back(normal);

        s = catalogue_table_style("PlainTable1", "Plain Table 1", "TableNormal", 60);
        // Starting again from banded() clears the parts of the previous style. Without it, a fill
        // or header format set earlier would leak into the next one.
        t = banded();
        t.borders = all_six(hex("BFBFBF"));
        t.band_fill = hex("F2F2F2");
        t.header_chr = bold_chr();
        t.first_col_chr = bold_chr();
        s.table = t;
        v.push_back(s);

        s = catalogue_table_style("GridTable1Light", "Grid Table 1 Light", "TableNormal", 60);
        t = banded();
        t.borders = all_six(hex("999999"));
        t.header_chr = bold_chr();
        t.first_col_chr = bold_chr();
        s.table = t;
        v.push_back(s);
    }
    // Each row gives the accent name, its strong colour for headers and its pale colour for bands
    // and grid lines.
    const char *accents[4][3] = {{"Blue", "156082", "C1E4F5"},
                                 {"Orange", "E97132", "FBE2D5"},
                                 {"Green", "196B24", "C1F0C8"},
                                 {"Purple", "712E8D", "E5D2EE"}};
    for (auto &a : accents) {
        std::string accent = a[0];
        Style s = catalogue_table_style("", "Grid Table 4 \u2013 " + accent, "TableNormal", 60);
        // The id is composed separately from the name, giving for example GridTable4AccentBlue,
        // without the spaces and dash of the display name.
        s.id = "GridTable4Accent" + accent;
        styles::TableStyleParts t = banded();
        t.borders = all_six(hex(a[2]));
        t.header_fill = hex(a[1]);
        t.header_chr = bold_chr(col("FFFFFF"));
        t.band_fill = hex(a[2]);
        t.first_col_chr = bold_chr();
        s.table = t;
        v.push_back(s);

        s = catalogue_table_style("", "List Table 3 \u2013 " + accent, "TableNormal", 60);
        s.id = "ListTable3Accent" + accent;
        t = banded();
        Borders b;
        // Only the four outer edges get a line, unlike the grid styles, where all six borders are
        // drawn.
        b.top = b.left = b.bottom = b.right = line(hex(a[1]));
        t.borders = b;
        t.header_fill = hex(a[1]);
        t.header_chr = bold_chr(col("FFFFFF"));
        t.total_border_top = line(hex(a[1]));
        s.table = t;
        v.push_back(s);
    }
    return sh;
}

// Adds the catalogue's quick paragraph and character styles that the sheet lacks. Styles already
// present keep their formatting; at most their quick flag and a missing priority are filled in, so
// running it again adds no duplicates.
void StyleSheet::add_default_gallery() {
    StyleSheet cat = builtin();
    for (const Style &cs : cat.styles) {
        if (!cs.quick || cs.kind == StyleKind::Table)
            continue;
        Style *found = get_mut(cs.id);
        // When the id is unknown, the display name decides: a sheet style with id "h1" named
        // "heading 1" stands for Heading1, and no second one is added.
        if (!found)
            for (auto &s : styles)
                if (core_base::text::ascii_iequal(s.name, cs.name)) {
                    found = &s;
                    break;
                }
        if (found) {
            // A style that is not builtin, or is of another kind, is left untouched, yet it still
            // blocks the catalogue entry of the same id or name.
            if (found->builtin && found->kind == cs.kind) {
                found->quick = true;
                if (!found->priority)
                    found->priority = cs.priority;
            }
            continue;
        }
        styles.push_back(cs);
        // A linked partner comes along only if the catalogue has it and the sheet has neither its
        // id nor its name. The pointer refers to cat, so growing styles does not invalidate it.
        if (cs.linked)
            if (const Style *l = cat.get(*cs.linked); l && !find(l->id) && !find(l->name))
                styles.push_back(*l);
    }
}

} // namespace scribola_doc::styles

namespace scribola_doc::styles {

// Out of line, so that the files using these records do not each compile them.
bool Style::operator==(const Style&) const = default;

StyleSheet::StyleSheet() = default;
StyleSheet::StyleSheet(const StyleSheet&) = default;
StyleSheet::StyleSheet(StyleSheet&&) noexcept = default;
StyleSheet& StyleSheet::operator=(const StyleSheet&) = default;
StyleSheet& StyleSheet::operator=(StyleSheet&&) noexcept = default;
StyleSheet::~StyleSheet() = default;
bool StyleSheet::operator==(const StyleSheet&) const = default;

} // namespace scribola_doc::styles

namespace scribola_doc {
// Explicit instantiation, which emits the members of Cow for StyleSheet in this translation unit.
template class Cow<styles::StyleSheet>;
} // namespace scribola_doc
