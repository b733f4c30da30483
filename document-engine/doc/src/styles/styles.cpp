// The style sheet: styles looked up, added and removed, their basedOn chains,
// and the built-in catalogue of styles.
#include "core_base/text.hpp"
#include "scribola_doc/styles.hpp"

#include <algorithm>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace scribola_doc::styles {

// The enum value is the index, so the four names must stay in the order in which StyleKind
// declares its values. A new kind needs its entry here, or the read runs past the end of the
// array. The views refer to string literals and so stay valid for the whole run.
std::string_view name(StyleKind k) {
    static const std::string_view n[] = {"paragraph", "character", "table", "numbering"};
    return n[static_cast<int>(k)];
}

namespace {
} // namespace

StyleSheet StyleSheet::empty() {
    return StyleSheet{};
}

// Scans the list from the front and compares ids exactly, case included; with duplicate ids the
// first one wins. The pointer refers into `styles`, so adding or removing a style can leave it
// dangling. Null means that no style has the id.
const Style *StyleSheet::get(std::string_view id) const {
    for (auto &s : styles)
        if (s.id == id)
            return &s;
    return nullptr;
}

// The same scan as get(), for callers that change a style in place. Other styles refer to this one
// by the text of its id, so a new id written through the pointer leaves their basedOn, next and
// linked entries pointing at the old one.
Style *StyleSheet::get_mut(std::string_view id) {
    for (auto &s : styles)
        if (s.id == id)
            return &s;
    return nullptr;
}

// Accepts either an id or a display name. "Heading1" is matched as an id, while "heading 1"
// matches no id of the catalogue and is found by the name "Heading 1".
const Style *StyleSheet::find(std::string_view n) const {
    if (const Style *s = get(n))
        return s;
    // Names are tried only after the whole list has been searched by id, so an exact id beats a
    // name that an earlier style happens to share. Only ASCII letters are folded; accented letters
    // must match exactly.
    for (auto &s : styles)
        if (core_base::text::ascii_iequal(s.name, n))
            return &s;
    return nullptr;
}

// Walks from the style up through its basedOn parents, then reverses the list, so the result runs
// from the root to the requested style. For TOCHeading of the catalogue it is Normal, Heading1,
// TOCHeading. Callers can lay the styles over each other in this order and let the later ones win.
// An unknown id gives an empty list.
std::vector<const Style *> StyleSheet::chain(std::string_view id) const {
    std::vector<const Style *> out;
    const Style *s = get(id);
    if (!s)
        return out;
    out.push_back(s);
    // The list holds at most 32 styles. When a chain is longer, the ancestors farthest from the
    // requested style are the ones left out.
    while (out.back()->based_on && out.size() < 32) {
        const Style *parent = get(*out.back()->based_on);
        // A parent id that names no style ends the chain quietly; what was collected so far still
        // counts.
        if (!parent)
            break;
        // Stops at a parent already in the list, so styles based on each other cannot loop. If A
        // is based on B and B on A, chain("A") collects A, then B, and returns B, A.
        bool seen = std::any_of(out.begin(), out.end(),
                                [&](const Style *x) { return x->id == parent->id; });
        if (seen)
            break;
        out.push_back(parent);
    }
    std::reverse(out.begin(), out.end());
    return out;
}

// Builds an id from the letters and digits of a display name and adds a number if that id is
// taken: "My Style 2" becomes "MyStyle2", or "MyStyle21" when the first exists. Nothing is
// reserved in the sheet, so the caller has to add its style before asking for the next id.
std::string StyleSheet::new_id(std::string_view display) const {
    std::string base;
    std::int32_t i = 0, n = static_cast<std::int32_t>(display.size());
    while (i < n) {
        // U8_NEXT moves `i` past the whole character, so its first byte has to be remembered to
        // copy the character afterwards.
        std::int32_t start = i;
        UChar32 c;
        U8_NEXT(display.data(), i, n, c);
        // U8_NEXT reports ill-formed UTF-8 as a negative code point. Those bytes are dropped,
        // which keeps them out of the id.
        if (c < 0)
            continue;
        std::int8_t cat = u_charType(c);
        // Counts the Unicode number categories as digits, not just 0 to 9, so Roman numeral
        // characters and superscript digits are kept too.
        bool numeric =
            cat == U_DECIMAL_DIGIT_NUMBER || cat == U_LETTER_NUMBER || cat == U_OTHER_NUMBER;
        // The alphabetic property is wider than u_isalpha: it also takes in characters such as
        // many dependent vowel signs, without which names in some scripts would lose part of their
        // letters. The original bytes are copied, so case and encoding stay as they were.
        if (u_isalpha(c) || u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || numeric)
            base.append(display.substr(start, i - start));
    }
    // A name made up of spaces, punctuation or symbols leaves nothing to build on, and an id must
    // not be empty.
    if (base.empty())
        base = "Style";
    if (!get(base))
        return base;
    // The search starts at 1 and takes the first free number. Only ids are compared, by get(), so
    // "mystyle" does not block "MyStyle".
    for (int k = 1; k <= 9999; ++k) {
        std::string cand = base + std::to_string(k);
        if (!get(cand))
            return cand;
    }
    return base;
}

// Replaces the style with the same id or appends a new one. A replaced style keeps its place in
// the list, and the new value takes over completely; no field of the old one is merged in.
void StyleSheet::upsert(Style s) {
    if (Style *old = get_mut(s.id)) {
        *old = std::move(s);
        return;
    }
    styles.push_back(std::move(s));
}

// Takes the style out and mends the references to it in the remaining styles, so that none of them
// is left naming an id that is gone. The removed style is returned with its own references
// untouched; an unknown id changes nothing and gives nullopt.
std::optional<Style> StyleSheet::remove(std::string_view id) {
    auto it =
        std::find_if(styles.begin(), styles.end(), [&](const Style &s) { return s.id == id; });
    if (it == styles.end())
        return std::nullopt;
    // Moved out before the erase, as its id and parent are needed below. The loop compares with
    // `removed.id` and not with `id`, because the caller's view may refer to the very string that
    // has just been moved or erased.
    Style removed = std::move(*it);
    styles.erase(it);
    for (auto &s : styles) {
        // Children move up to the removed style's own parent: removing Heading1 from the catalogue
        // makes TOCHeading based on Normal.
        if (s.based_on && *s.based_on == removed.id) {
            // If the two styles were based on each other, handing over the parent would make the
            // child its own parent, so the reference is cleared instead. It is also cleared when
            // the removed style had no parent.
            if (removed.based_on && *removed.based_on != s.id)
                s.based_on = removed.based_on;
            else
                s.based_on.reset();
        }
        // Unlike basedOn, next and linked have no sensible heir, so they are simply cleared.
        if (s.next && *s.next == removed.id)
            s.next.reset();
        if (s.linked && *s.linked == removed.id)
            s.linked.reset();
    }
    return removed;
}

// ---- the built-in catalogue ----

namespace {

using props::Align;
using props::Border;
using props::Borders;
using props::BorderStyle;
using props::LineSpacing;
using props::Rgb;
using props::TextColor;
using props::Underline;
using props::VertAlign;

// The paragraph formatting of a catalogue style; what a row leaves out is not
// set.
struct CatalogueParaRow {
    // Optional, because 0 is a real setting. NoSpacing sets 0 after the paragraph to override the
    // default of 8 that builtin() gives, whereas a missing value lets the inherited one stand.
    std::optional<float> space_before{};
    std::optional<float> space_after{};
    std::optional<float> line_multiple{}; // line spacing, a multiple of single
    // For the plain bools of this row, false means "not set" and not "off": catalogue_para()
    // writes only the true ones. A row therefore cannot switch off something its parent switches
    // on, and TOCHeading keeps the keep_next of Heading1.
    bool contextual_spacing = false;
    std::optional<float> indent_left{};
    std::optional<float> indent_right{};
    std::optional<Align> align{};
    bool keep_next = false;
    bool keep_lines = false;
    // Counted from 0, so Heading1 has 0 and Heading9 has 8. TOCHeading sets 9 to override the 0 it
    // would otherwise inherit from Heading1.
    std::optional<std::uint8_t> outline_level{};
    // Null means no rules at all, and `rules_space` is then ignored.
    const char *rules_color = nullptr; // top and bottom rules, `rules_space` from the text
    float rules_space = 0;
    // Each stop is optional by itself. Header and Footer set 234 and 468, which puts the centred
    // stop halfway to the right-aligned one.
    std::optional<float> center_tab{}; // tab stops, centred and right-aligned
    std::optional<float> right_tab{};
};

// The character formatting of a catalogue style.
struct CatalogueCharRow {
    // Null leaves the font to the parent style or the sheet's default. The same holds for a null
    // `color`.
    const char *font = nullptr;
    std::optional<float> size{};
    std::optional<float> spacing{};
    std::optional<float> kern{};
    const char *color = nullptr;
    // As in the paragraph row, false leaves the property unset, so a row cannot cancel bold,
    // italic or small capitals.
    bool bold = false;
    bool italic = false;
    bool small_caps = false;
    std::optional<Underline> underline{};
    std::optional<VertAlign> vert_align{};
};

// Which sides of a table and its cells have rules.
enum class CatalogueRules : std::uint8_t {
    None,
    Grid, // every side and between every cell
    Box,  // the table's four sides
};

// The table formatting of a catalogue table style.
struct CatalogueTableRow {
    // Only switches the bands on by giving them a size; the look comes from `band_fill`.
    // ListTable3AccentBlue has bands without a fill.
    bool banded = false; // bands of one row and one column
    CatalogueRules rules = CatalogueRules::None;
    const char *rules_color = nullptr; // none: the automatic colour
    const char *header_fill = nullptr;
    bool header_bold = false;
    // Read only when `header_bold` is set, since the colour is stored together with the bold
    // formatting.
    const char *header_color = nullptr; // of the bold header text; none: automatic
    const char *band_fill = nullptr;
    bool first_col_bold = false;
    const char *total_rule = nullptr; // the colour of a rule above the total row
};

// One style of the catalogue; colours are hexadecimal RGB.
struct CatalogueRow {
    // The id and the name are copied without a null check, so each row must give both. The other
    // strings may be null.
    const char *id;
    const char *name;
    StyleKind kind = StyleKind::Paragraph;
    // `based_on`, `next` and `linked` hold ids, not display names.
    const char *based_on = nullptr;
    const char *next = nullptr;
    const char *linked = nullptr;
    std::optional<std::uint32_t> priority{};
    bool quick = false;
    bool hidden = false;
    // Table rows use this as well: it formats the paragraphs inside the table, such as the spacing
    // of 0 and single line height of TableGrid.
    CatalogueParaRow para{};
    CatalogueCharRow chr{};
    // Empty for paragraph and character styles, and also for TableNormal, which serves as a parent
    // and sets no table formatting.
    std::optional<CatalogueTableRow> table{};
};

// Short names that keep the rows below readable. The rows use designated initialisers, so their
// fields must be given in the order in which the structs declare them.
constexpr StyleKind kPara = StyleKind::Paragraph, kChar = StyleKind::Character,
                    kTable = StyleKind::Table;

// The catalogue, in the order a new document lists it.
constexpr CatalogueRow kCatalogue[] = {
    {.id = "Normal", .name = "Normal", .kind = kPara, .priority = 0, .quick = true},
    {.id = "DefaultParagraphFont", .name = "Default Paragraph Font", .kind = kChar, .priority = 1,
     .hidden = true},
    {.id = "NoSpacing", .name = "No Spacing", .kind = kPara, .based_on = "Normal", .priority = 1,
     .quick = true, .para = {.space_after = 0, .line_multiple = 1}},
    {.id = "Heading1", .name = "Heading 1", .kind = kPara, .based_on = "Normal", .next = "Normal",
     .linked = "Heading1Char", .priority = 10, .quick = true,
     .para = {.space_before = 18, .space_after = 4, .keep_next = true, .keep_lines = true,
              .outline_level = 0},
     .chr = {.font = "Aptos Display", .size = 20, .color = "0F4761"}},
    {.id = "Heading2", .name = "Heading 2", .kind = kPara, .based_on = "Normal", .next = "Normal",
     .linked = "Heading2Char", .priority = 11, .quick = true,
     .para = {.space_before = 8, .space_after = 4, .keep_next = true, .keep_lines = true,
              .outline_level = 1},
     .chr = {.font = "Aptos Display", .size = 16, .color = "0F4761"}},
    {.id = "Heading3", .name = "Heading 3", .kind = kPara, .based_on = "Normal", .next = "Normal",
     .linked = "Heading3Char", .priority = 12, .quick = true,
     .para = {.space_before = 8, .space_after = 4, .keep_next = true, .keep_lines = true,
              .outline_level = 2},
     .chr = {.font = "Aptos", .size = 14, .color = "0F4761"}},
    {.id = "Heading4", .name = "Heading 4", .kind = kPara, .based_on = "Normal", .next = "Normal",
     .linked = "Heading4Char", .priority = 13,
     .para = {.space_before = 4, .space_after = 2, .keep_next = true, .keep_lines = true,
              .outline_level = 3},
     .chr = {.font = "Aptos", .size = 12, .color = "0F4761", .italic = true}},
    {.id = "Heading5", .name = "Heading 5", .kind = kPara, .based_on = "Normal", .next = "Normal",
     .linked = "Heading5Char", .priority = 14,
     .para = {.space_before = 4, .space_after = 2, .keep_next = true, .keep_lines = true,
              .outline_level = 4},
     .chr = {.font = "Aptos", .size = 12, .color = "0F4761"}},
    {.id = "Heading6", .name = "Heading 6", .kind = kPara, .based_on = "Normal", .next = "Normal",
     .linked = "Heading6Char", .priority = 15,
     .para = {.space_before = 2, .space_after = 0, .keep_next = true, .keep_lines = true,
              .outline_level = 5},
     .chr = {.font = "Aptos", .size = 12, .color = "595959", .italic = true}},
    {.id = "Heading7", .name = "Heading 7", .kind = kPara, .based_on = "Normal", .next = "Normal",
     .linked = "Heading7Char", .priority = 16,
     .para = {.space_before = 2, .space_after = 0, .keep_next = true, .keep_lines = true,
              .outline_level = 6},
     .chr = {.font = "Aptos", .size = 12, .color = "595959"}},
    {.id = "Heading8", .name = "Heading 8", .kind = kPara, .based_on = "Normal", .next = "Normal",
     .linked = "Heading8Char", .priority = 17,
     .para = {.space_before = 0, .space_after = 0, .keep_next = true, .keep_lines = true,
              .outline_level = 7},
     .chr = {.font = "Aptos", .size = 12, .color = "272727", .italic = true}},
    {.id = "Heading9", .name = "Heading 9", .kind = kPara, .based_on = "Normal", .next = "Normal",
     .linked = "Heading9Char", .priority = 18,
     .para = {.space_before = 0, .space_after = 0, .keep_next = true, .keep_lines = true,
              .outline_level = 8},
     .chr = {.font = "Aptos", .size = 12, .color = "272727"}},
    {.id = "Title", .name = "Title", .kind = kPara, .based_on = "Normal", .next = "Normal",
     .priority = 10, .quick = true,
     .para = {.space_after = 4, .line_multiple = 1, .contextual_spacing = true},
     .chr = {.font = "Aptos Display", .size = 28, .spacing = -0.5f, .kern = 14}},
    {.id = "Subtitle", .name = "Subtitle", .kind = kPara, .based_on = "Normal", .next = "Normal",
     .priority = 11, .quick = true, .chr = {.size = 14, .spacing = 0.75f, .color = "595959"}},
    {.id = "SubtleEmphasis", .name = "Subtle Emphasis", .kind = kChar,
     .based_on = "DefaultParagraphFont", .priority = 19, .quick = true,
     .chr = {.color = "404040", .italic = true}},
    {.id = "Emphasis", .name = "Emphasis", .kind = kChar, .based_on = "DefaultParagraphFont",
     .priority = 20, .quick = true, .chr = {.italic = true}},
    {.id = "IntenseEmphasis", .name = "Intense Emphasis", .kind = kChar,
     .based_on = "DefaultParagraphFont", .priority = 21, .quick = true,
     .chr = {.color = "0F4761", .italic = true}},
    {.id = "Strong", .name = "Strong", .kind = kChar, .based_on = "DefaultParagraphFont",
     .priority = 22, .quick = true, .chr = {.bold = true}},
    {.id = "Quote", .name = "Quote", .kind = kPara, .based_on = "Normal", .next = "Normal",
     .priority = 29, .quick = true, .para = {.space_before = 8, .align = Align::Center},
     .chr = {.color = "404040", .italic = true}},
    {.id = "IntenseQuote", .name = "Intense Quote", .kind = kPara, .based_on = "Normal",
     .next = "Normal", .priority = 30, .quick = true,
     .para = {.space_before = 18, .space_after = 18, .indent_left = 43.2f, .indent_right = 43.2f,
              .align = Align::Center, .rules_color = "0F4761", .rules_space = 10},
     .chr = {.color = "0F4761", .italic = true}},
    {.id = "SubtleReference", .name = "Subtle Reference", .kind = kChar,
     .based_on = "DefaultParagraphFont", .priority = 31, .quick = true,
     .chr = {.color = "5A5A5A", .small_caps = true}},
    {.id = "IntenseReference", .name = "Intense Reference", .kind = kChar,
     .based_on = "DefaultParagraphFont", .priority = 32, .quick = true,
     .chr = {.spacing = 0.25f, .color = "0F4761", .bold = true, .small_caps = true}},
    {.id = "BookTitle", .name = "Book Title", .kind = kChar, .based_on = "DefaultParagraphFont",
     .priority = 33, .quick = true, .chr = {.spacing = 0.25f, .bold = true, .italic = true}},
    {.id = "ListParagraph", .name = "List Paragraph", .kind = kPara, .based_on = "Normal",
     .priority = 34, .quick = true, .para = {.contextual_spacing = true, .indent_left = 36}},
    {.id = "Hyperlink", .name = "Hyperlink", .kind = kChar, .based_on = "DefaultParagraphFont",
     .priority = 99, .chr = {.color = "467886", .underline = Underline::Single}},
    {.id = "Caption", .name = "Caption", .kind = kPara, .based_on = "Normal", .next = "Normal",
     .priority = 35, .para = {.space_after = 10, .line_multiple = 1},
     .chr = {.size = 9, .color = "0E2841", .italic = true}},
    {.id = "Header", .name = "Header", .kind = kPara, .based_on = "Normal", .priority = 99,
     .para = {.space_after = 0, .line_multiple = 1, .center_tab = 234, .right_tab = 468}},
    {.id = "Footer", .name = "Footer", .kind = kPara, .based_on = "Normal", .priority = 99,
     .para = {.space_after = 0, .line_multiple = 1, .center_tab = 234, .right_tab = 468}},
    {.id = "FootnoteText", .name = "Footnote Text", .kind = kPara, .based_on = "Normal",
     .priority = 99, .para = {.space_after = 0, .line_multiple = 1}, .chr = {.size = 10}},
    {.id = "FootnoteReference", .name = "Footnote Reference", .kind = kChar,
     .based_on = "DefaultParagraphFont", .priority = 99,
     .chr = {.vert_align = VertAlign::Superscript}},
    {.id = "EndnoteText", .name = "Endnote Text", .kind = kPara, .based_on = "Normal",
     .priority = 99, .para = {.space_after = 0, .line_multiple = 1}, .chr = {.size = 10}},
    {.id = "EndnoteReference", .name = "Endnote Reference", .kind = kChar,
     .based_on = "DefaultParagraphFont", .priority = 99,
     .chr = {.vert_align = VertAlign::Superscript}},
    {.id = "TOCHeading", .name = "TOC Heading", .kind = kPara, .based_on = "Heading1",
     .next = "Normal", .priority = 39, .para = {.space_before = 12, .outline_level = 9}},
    {.id = "TOC1", .name = "TOC 1", .kind = kPara, .based_on = "Normal", .next = "Normal",
     .priority = 39, .para = {.space_after = 5, .indent_left = 0}},
    {.id = "TOC2", .name = "TOC 2", .kind = kPara, .based_on = "Normal", .next = "Normal",
     .priority = 39, .para = {.space_after = 5, .indent_left = 12}},
    {.id = "TOC3", .name = "TOC 3", .kind = kPara, .based_on = "Normal", .next = "Normal",
     .priority = 39, .para = {.space_after = 5, .indent_left = 24}},
    {.id = "TOC4", .name = "TOC 4", .kind = kPara, .based_on = "Normal", .next = "Normal",
     .priority = 39, .para = {.space_after = 5, .indent_left = 36}},
    {.id = "TOC5", .name = "TOC 5", .kind = kPara, .based_on = "Normal", .next = "Normal",
     .priority = 39, .para = {.space_after = 5, .indent_left = 48}},
    {.id = "TOC6", .name = "TOC 6", .kind = kPara, .based_on = "Normal", .next = "Normal",
     .priority = 39, .para = {.space_after = 5, .indent_left = 60}},
    {.id = "TOC7", .name = "TOC 7", .kind = kPara, .based_on = "Normal", .next = "Normal",
     .priority = 39, .para = {.space_after = 5, .indent_left = 72}},
    {.id = "TOC8", .name = "TOC 8", .kind = kPara, .based_on = "Normal", .next = "Normal",
     .priority = 39, .para = {.space_after = 5, .indent_left = 84}},
    {.id = "TOC9", .name = "TOC 9", .kind = kPara, .based_on = "Normal", .next = "Normal",
     .priority = 39, .para = {.space_after = 5, .indent_left = 96}},
    {.id = "TableGrid", .name = "Table Grid", .kind = kTable, .priority = 59,
     .para = {.space_after = 0, .line_multiple = 1},
     .table = CatalogueTableRow{.rules = CatalogueRules::Grid}},
    {.id = "TableNormal", .name = "Normal Table", .kind = kTable, .hidden = true},
    {.id = "PlainTable1", .name = "Plain Table 1", .kind = kTable, .based_on = "TableNormal",
     .priority = 60, .para = {.space_after = 0, .line_multiple = 1},
     .table = CatalogueTableRow{.banded = true, .rules = CatalogueRules::Grid,
                                .rules_color = "BFBFBF", .header_bold = true, .band_fill = "F2F2F2",
                                .first_col_bold = true}},
    {.id = "GridTable1Light", .name = "Grid Table 1 Light", .kind = kTable,
     .based_on = "TableNormal", .priority = 60, .para = {.space_after = 0, .line_multiple = 1},
     .table = CatalogueTableRow{.banded = true, .rules = CatalogueRules::Grid,
                                .rules_color = "999999", .header_bold = true,
                                .first_col_bold = true}},
    {.id = "GridTable4AccentBlue", .name = "Grid Table 4 \u2013 Blue", .kind = kTable,
     .based_on = "TableNormal", .priority = 60, .para = {.space_after = 0, .line_multiple = 1},
     .table = CatalogueTableRow{.banded = true, .rules = CatalogueRules::Grid,
                                .rules_color = "C1E4F5", .header_fill = "156082",
                                .header_bold = true, .header_color = "FFFFFF",
                                .band_fill = "C1E4F5", .first_col_bold = true}},
    {.id = "ListTable3AccentBlue", .name = "List Table 3 \u2013 Blue", .kind = kTable,
     .based_on = "TableNormal", .priority = 60, .para = {.space_after = 0, .line_multiple = 1},
     .table = CatalogueTableRow{.banded = true, .rules = CatalogueRules::Box,
                                .rules_color = "156082", .header_fill = "156082",
                                .header_bold = true, .header_color = "FFFFFF",
                                .total_rule = "156082"}},
    {.id = "GridTable4AccentOrange", .name = "Grid Table 4 \u2013 Orange", .kind = kTable,
     .based_on = "TableNormal", .priority = 60, .para = {.space_after = 0, .line_multiple = 1},
     .table = CatalogueTableRow{.banded = true, .rules = CatalogueRules::Grid,
                                .rules_color = "FBE2D5", .header_fill = "E97132",
                                .header_bold = true, .header_color = "FFFFFF",
                                .band_fill = "FBE2D5", .first_col_bold = true}},
    {.id = "ListTable3AccentOrange", .name = "List Table 3 \u2013 Orange", .kind = kTable,
     .based_on = "TableNormal", .priority = 60, .para = {.space_after = 0, .line_multiple = 1},
     .table = CatalogueTableRow{.banded = true, .rules = CatalogueRules::Box,
                                .rules_color = "E97132", .header_fill = "E97132",
                                .header_bold = true, .header_color = "FFFFFF",
                                .total_rule = "E97132"}},
    {.id = "GridTable4AccentGreen", .name = "Grid Table 4 \u2013 Green", .kind = kTable,
     .based_on = "TableNormal", .priority = 60, .para = {.space_after = 0, .line_multiple = 1},
     .table = CatalogueTableRow{.banded = true, .rules = CatalogueRules::Grid,
                                .rules_color = "C1F0C8", .header_fill = "196B24",
                                .header_bold = true, .header_color = "FFFFFF",
                                .band_fill = "C1F0C8", .first_col_bold = true}},
    {.id = "ListTable3AccentGreen", .name = "List Table 3 \u2013 Green", .kind = kTable,
     .based_on = "TableNormal", .priority = 60, .para = {.space_after = 0, .line_multiple = 1},
     .table = CatalogueTableRow{.banded = true, .rules = CatalogueRules::Box,
                                .rules_color = "196B24", .header_fill = "196B24",
                                .header_bold = true, .header_color = "FFFFFF",
                                .total_rule = "196B24"}},
    {.id = "GridTable4AccentPurple", .name = "Grid Table 4 \u2013 Purple", .kind = kTable,
     .based_on = "TableNormal", .priority = 60, .para = {.space_after = 0, .line_multiple = 1},
     .table = CatalogueTableRow{.banded = true, .rules = CatalogueRules::Grid,
                                .rules_color = "E5D2EE", .header_fill = "712E8D",
                                .header_bold = true, .header_color = "FFFFFF",
                                .band_fill = "E5D2EE", .first_col_bold = true}},
    {.id = "ListTable3AccentPurple", .name = "List Table 3 \u2013 Purple", .kind = kTable,
     .based_on = "TableNormal", .priority = 60, .para = {.space_after = 0, .line_multiple = 1},
     .table = CatalogueTableRow{.banded = true, .rules = CatalogueRules::Box,
                                .rules_color = "712E8D", .header_fill = "712E8D",
                                .header_bold = true, .header_color = "FFFFFF",
                                .total_rule = "712E8D"}},
};

// The result of the parse is dereferenced unchecked, so the string must be a colour that
// Rgb::parse accepts. Null has to be ruled out by the caller, as null in a row means that there is
// no colour.
Rgb catalogue_rgb(const char *h) {
    return *Rgb::parse(h);
}
TextColor catalogue_text_color(const char *h) {
    return TextColor::of(catalogue_rgb(h));
}

// One thin single line, shared by paragraph rules and table borders. Without a colour the line has
// the automatic one. Only the paragraph rules pass a distance from the text; tables keep 0.
Border catalogue_rule(std::optional<Rgb> color, float space = 0) {
    return Border{BorderStyle::Single, 0.5f, color, space};
}

// The colour is stored even when it is nullopt, which leaves it unset and lets the text keep the
// colour it has from elsewhere.
props::CharProps catalogue_bold(std::optional<TextColor> color) {
    props::CharProps c;
    c.bold = true;
    c.color = color;
    return c;
}

// Turns a row into paragraph properties, carrying over only what the row sets. The optionals are
// copied as they are, while bools, rules and tabs are written only if present, so unset fields can
// still be inherited.
props::ParaProps catalogue_para(const CatalogueParaRow &r) {
    props::ParaProps p;
    p.space_before = r.space_before;
    p.space_after = r.space_after;
    if (r.line_multiple)
        p.line_spacing = LineSpacing::multiple(*r.line_multiple);
    if (r.contextual_spacing)
        p.contextual_spacing = true;
    p.indent_left = r.indent_left;
    p.indent_right = r.indent_right;
    p.align = r.align;
    if (r.keep_next)
        p.keep_next = true;
    if (r.keep_lines)
        p.keep_lines = true;
    p.outline_level = r.outline_level;
    // Only the top and bottom get a line; the other sides stay unset. With IntenseQuote both lines
    // have the colour 0F4761 and a distance of 10.
    if (r.rules_color) {
        Borders b;
        b.top = catalogue_rule(catalogue_rgb(r.rules_color), r.rules_space);
        b.bottom = catalogue_rule(catalogue_rgb(r.rules_color), r.rules_space);
        p.borders = b;
    }
    // The tab list is set only if there is a stop to put in it, because an empty list would count
    // as set. The centred stop goes first, which keeps the positions ascending (234, then 468).
    if (r.center_tab || r.right_tab) {
        std::vector<props::TabStop> tabs;
        if (r.center_tab)
            tabs.push_back({*r.center_tab, props::TabAlign::Center, props::TabLeader::None});
        if (r.right_tab)
            tabs.push_back({*r.right_tab, props::TabAlign::Right, props::TabLeader::None});
        p.tabs = std::move(tabs);
    }
    return p;
}

// The counterpart of catalogue_para() for text: absent strings and false flags leave the property
// unset.
props::CharProps catalogue_chr(const CatalogueCharRow &r) {
    props::CharProps c;
    if (r.font)
        c.font = r.font;
    c.size = r.size;
    c.spacing = r.spacing;
    // `rare` is opened for writing only when there is a value to store, so the styles without
    // kerning leave it in its default state. In the catalogue only Title has one.
    if (r.kern)
        c.rare.mut().kern = r.kern;
    if (r.color)
        c.color = catalogue_text_color(r.color);
    if (r.bold)
        c.bold = true;
    if (r.italic)
        c.italic = true;
    if (r.small_caps)
        c.small_caps = true;
    c.underline = r.underline;
    c.vert_align = r.vert_align;
    return c;
}

// Fills the parts of a table style that the row mentions and leaves the rest unset, so that they
// can come from the basedOn chain.
styles::TableStyleParts catalogue_table(const CatalogueTableRow &r) {
    styles::TableStyleParts t;
    // A size of 1 makes single rows and columns alternate. Without a size, parts_for() in the
    // table styles adds no band parts at all.
    if (r.banded) {
        t.band_size = 1;
        t.col_band_size = 1;
    }
    // Stays empty for a row without a colour, as with TableGrid; the rules are still drawn, in the
    // automatic colour.
    std::optional<Rgb> rules_color;
    if (r.rules_color)
        rules_color = catalogue_rgb(r.rules_color);
    if (r.rules == CatalogueRules::Grid) {
        Border b = catalogue_rule(rules_color);
        // All six borders are the same: the four outer sides and the two inner ones, `between` and
        // `inside_v`.
        t.borders = Borders{b, b, b, b, b, b};
    } else if (r.rules == CatalogueRules::Box) {
        Borders b;
        // `between` and `inside_v` stay unset, so only the outline of the table is drawn.
        b.top = b.left = b.bottom = b.right = catalogue_rule(rules_color);
        t.borders = b;
    }
    if (r.header_fill)
        t.header_fill = catalogue_rgb(r.header_fill);
    // The colour goes in only along with bold, and nullopt stands for a header without a colour of
    // its own.
    if (r.header_bold)
        t.header_chr = catalogue_bold(r.header_color
                                    ? std::optional<TextColor>(catalogue_text_color(r.header_color))
                                    : std::nullopt);
    if (r.band_fill)
        t.band_fill = catalogue_rgb(r.band_fill);
    if (r.first_col_bold)
        t.first_col_chr = catalogue_bold(std::nullopt);
    // Kept apart from the borders of the total row; TableStyleParts::part() joins it in as their
    // top border.
    if (r.total_rule)
        t.total_border_top = catalogue_rule(catalogue_rgb(r.total_rule));
    return t;
}

// Builds the full style from a row. Null references stay unset and do not become empty ids, which
// would be taken for a reference to a style with an empty id.
Style catalogue_style(const CatalogueRow &r) {
    Style s;
    s.id = r.id;
    s.name = r.name;
    s.kind = r.kind;
    if (r.based_on)
        s.based_on = r.based_on;
    if (r.next)
        s.next = r.next;
    if (r.linked)
        s.linked = r.linked;
    s.para = catalogue_para(r.para);
    s.chr = catalogue_chr(r.chr);
    s.priority = r.priority;
    s.quick = r.quick;
    s.hidden = r.hidden;
    // Marks the style as one of the catalogue. add_default_gallery() relies on this flag to tell
    // built-in styles from the user's own.
    s.builtin = true;
    // Left unset when the row has no table formatting, rather than set to an empty record.
    if (r.table)
        s.table = catalogue_table(*r.table);
    return s;
}

} // namespace

// Makes a new sheet with the document defaults and every row of the catalogue, in catalogue order.
// Each call builds its own copy, so the caller is free to change the result.
StyleSheet StyleSheet::builtin() {
    StyleSheet sh;
    sh.default_chr.font = "Aptos";
    sh.default_chr.size = 12;
    sh.default_chr.lang = "en-US";
    sh.default_chr.rare.mut().kern = 1;
    // These defaults are what the styles build on: a row that gives no spacing leaves 8 after the
    // paragraph and a line spacing of 1.15, which is why NoSpacing has to set 0 and 1 itself.
    sh.default_para.space_before = 0;
    sh.default_para.space_after = 8;
    sh.default_para.line_spacing = LineSpacing::multiple(1.15f);
    sh.default_para.widow_control = true;
    sh.default_para_present = true;
    sh.styles.reserve(std::size(kCatalogue));
    for (const CatalogueRow &row : kCatalogue)
        sh.styles.push_back(catalogue_style(row));
    return sh;
}

// Adds the quick paragraph and character styles of the catalogue that this sheet lacks, and shows
// the ones it has. Formatting of styles already present is never changed, and a second call adds
// nothing, since every style is then found.
void StyleSheet::add_default_gallery() {
    StyleSheet cat = builtin();
    for (const Style &cs : cat.styles) {
        // Styles that are not quick, such as Heading4 or Header, and all table styles are left
        // alone.
        if (!cs.quick || cs.kind == StyleKind::Table)
            continue;
        // Matched by id first and then by name, because a document may store "Heading 1" under
        // another id; adding the catalogue's version would then give two styles with one name.
        // `found` points into `styles`, so it is not used after the push_back below.
        Style *found = get_mut(cs.id);
        if (!found)
            for (auto &s : styles)
                if (core_base::text::ascii_iequal(s.name, cs.name)) {
                    found = &s;
                    break;
                }
        if (found) {
            // A user's own style, or one of another kind, that merely shares the id or name is
            // left as it is; it still keeps the catalogue's version out.
            if (found->builtin && found->kind == cs.kind) {
                found->quick = true;
                // A priority that the document has set is kept; only a missing one is filled in.
                if (!found->priority)
                    found->priority = cs.priority;
            }
            continue;
        }
        styles.push_back(cs);
        // The linked partner comes along only if the catalogue has it and neither its id nor its
        // name is in use here. find() checks both, so the partner cannot double an existing style.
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
// Being noexcept lets standard containers move sheets when they grow, where they would otherwise
// copy every style.
StyleSheet::StyleSheet(StyleSheet&&) noexcept = default;
StyleSheet& StyleSheet::operator=(const StyleSheet&) = default;
StyleSheet& StyleSheet::operator=(StyleSheet&&) noexcept = default;
StyleSheet::~StyleSheet() = default;
// Compares member by member, so a field added to the class takes part without a change here. The
// order of the styles counts too.
bool StyleSheet::operator==(const StyleSheet&) const = default;

} // namespace scribola_doc::styles

namespace scribola_doc {
// Generates the members of Cow for StyleSheet in this file, where the type is complete.
template class Cow<styles::StyleSheet>;
} // namespace scribola_doc
