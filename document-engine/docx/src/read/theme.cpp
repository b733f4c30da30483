// The parts that set a document's fonts and colours before its styles are
// read: the font table, the theme, and the theme half of the settings.
#include "core_base/text.hpp"
#include "read/parts.hpp"
#include "scribola_docx/helpers.hpp"

namespace scribola_docx::read {

namespace {

using scribola_doc::props::Rgb;

// The cap counts accepted roman names, not rows of the table, so rows of other families do not use
// it up.
constexpr std::size_t MAX_ROMAN_FONTS = 2000;
// Holds for one face at a time: the major and the minor list can both reach it.
constexpr std::size_t MAX_SCRIPT_FONTS = 256;

// The position in this list is the index of the colour in theme_colors. MAP_VALUES has to keep the
// same order, because read_theme_settings stores its positions as slot numbers: "light1" and "lt1"
// both sit at 1.
constexpr std::string_view SLOTS[12] = {"dk1",     "lt1",     "dk2",     "lt2",   "accent1", "accent2",
                                        "accent3", "accent4", "accent5", "accent6", "hlink", "folHlink"};
constexpr std::string_view MAP_ATTRS[12] = {"w:t1",      "w:bg1",     "w:t2",      "w:bg2",
                                            "w:accent1", "w:accent2", "w:accent3", "w:accent4",
                                            "w:accent5", "w:accent6", "w:hyperlink", "w:followedHyperlink"};
constexpr std::string_view MAP_VALUES[12] = {"dark1",   "light1",  "dark2",   "light2",    "accent1",
                                             "accent2", "accent3", "accent4", "accent5",   "accent6",
                                             "hyperlink", "followedHyperlink"};

// Tries the explicit colour first and falls through to the system colour when "val" is missing or
// does not parse. An empty result makes read_theme keep the colour the slot already had.
std::optional<Rgb> slot_color(const El& slot) {
    if (const El* srgb = slot.child("a:srgbClr"))
        if (auto v = srgb->attr("val"))
            if (auto c = Rgb::parse(*v))
                return c;
    // A system colour is taken from "lastClr", the RGB value stored beside it. The system colour's
    // own name is not looked up.
    if (const El* sys = slot.child("a:sysClr"))
        if (auto v = sys->attr("lastClr"))
            return Rgb::parse(*v);
    return std::nullopt;
}

// A missing font element leaves the three outputs untouched. With one present, the Latin face
// changes only for a non-empty typeface, while the complex-script face and the script list are
// replaced even if that empties them.
void read_font_face(const El* font, std::string& latin, std::string& cs,
                    std::vector<std::pair<std::string, std::string>>& scripts) {
    if (!font)
        return;
    if (const El* l = font->child("a:latin"))
        if (auto face = l->attr("typeface"); face && !face->empty())
            latin = std::string(*face);
    cs.clear();
    if (const El* c = font->child("a:cs"))
        cs = std::string(c->attr("typeface").value_or(""));
    scripts.clear();
    for (const El* f : font->elements()) {
        if (f->name != "a:font" || scripts.size() >= MAX_SCRIPT_FONTS)
            continue;
        auto script = f->attr("script");
        auto face = f->attr("typeface");
        // An entry that fails a test is skipped without using up the cap. Two entries for the same
        // script are both kept, in document order.
        if (script && face && script->size() <= 8 && !face->empty() && face->size() <= 255)
            scripts.emplace_back(std::string(*script), std::string(*face));
    }
}

std::string lower(std::string_view s) { return core_base::text::ascii_lower(s); }

} // namespace

// The embedded parts are read as soon as the relation is found, before the table itself is loaded,
// so a table that cannot be loaded does not stop them.
void read_font_table(ReadCtx& ctx, const Rels& rels) {
    if (const Rel* rel = find_rel(rels, "fontTable"))
        read_embedded_parts(ctx, rel->target);
    auto root = related_part(ctx, rels, "fontTable");
    if (!root)
        return;
    std::vector<std::string> roman;
    for (const El* f : root->elements()) {
        if (f->name != "w:font" || roman.size() >= MAX_ROMAN_FONTS)
            continue;
        const El* family = f->child("w:family");
        auto name = f->attr("w:name");
        if (family && family->attr("w:val") == "roman" && name && !name->empty() && name->size() <= 256)
            roman.emplace_back(*name);
    }
    // Replaces the earlier list, also with an empty one when no roman font is named. A missing
    // table returns before this and leaves the list alone.
    ctx.doc.settings.mut().roman_fonts = std::move(roman);
}

void read_theme(ReadCtx& ctx, const Rels& rels) {
    auto root = related_part(ctx, rels, "theme");
    if (!root)
        return;
    auto& settings = ctx.doc.settings.mut();
    if (auto name = root->attr("name"); name && !name->empty())
        settings.theme_name = std::string(*name);
    // The theme's name is already stored at this point. A theme without elements changes nothing
    // else, so the copies into the context at the end are skipped too.
    const El* elements = root->child("a:themeElements");
    if (!elements)
        return;
    if (const El* scheme = elements->child("a:clrScheme")) {
        // Starting from the present colours lets a slot that the scheme omits, or gives
        // unreadably, keep its value. The list is brought up to 12 first so that the loop can
        // index it.
        std::vector<Rgb> colors = settings.theme_colors;
        if (colors.size() < 12)
            colors.resize(12, Rgb{});
        for (std::size_t i = 0; i < 12; ++i)
            if (const El* slot = scheme->child("a:" + std::string(SLOTS[i])))
                if (auto c = slot_color(*slot))
                    colors[i] = *c;
        ctx.theme_colors = colors;
        settings.theme_colors = std::move(colors);
    }
    if (const El* fmt = elements->child("a:fmtScheme")) {
        ctx.fill_styles = xml::child_elements_of(fmt, "a:fillStyleLst");
        ctx.bg_fill_styles = xml::child_elements_of(fmt, "a:bgFillStyleLst");
    }
    if (const El* fonts = elements->child("a:fontScheme")) {
        read_font_face(fonts->child("a:majorFont"), settings.major_font, ctx.major_cs_font, ctx.major_script_fonts);
        read_font_face(fonts->child("a:minorFont"), settings.minor_font, ctx.minor_cs_font, ctx.minor_script_fonts);
    }
    // Copied after the font scheme is read, and also when there is none, so the context then gets
    // the fonts and colours the settings already held.
    ctx.major_font = settings.major_font;
    ctx.minor_font = settings.minor_font;
    ctx.scheme_colors = settings.theme_colors;
}

// Picks a script from a language tag in falling order of certainty: a script named in the tag, a
// region that decides between two scripts, the language alone, then "Latn". So "az-Arab" gives
// "Arab", "zh-TW" gives "Hant", "he-IL" gives "Hebr" and "en-US" gives "Latn".
std::optional<std::string> bidi_script_of(std::string_view tag) {
    tag = core_base::text::trim_white_space(tag);
    std::vector<std::string_view> pieces;
    for (std::size_t i = 0; i < tag.size();) {
        std::size_t j = tag.find_first_of("-_", i);
        if (j == std::string_view::npos)
            j = tag.size();
        // Empty pieces are dropped, so "ar--SA" splits into "ar" and "SA".
        if (j > i)
            pieces.push_back(tag.substr(i, j - i));
        i = j + 1;
    }
    if (pieces.empty())
        return std::nullopt;
    static constexpr std::string_view scripts[] = {
        "Arab", "Armn", "Beng", "Cans", "Cher", "Cyrl", "Deva", "Ethi", "Geor", "Grek", "Gujr", "Guru",
        "Hang", "Hans", "Hant", "Hebr", "Jpan", "Khmr", "Knda", "Laoo", "Latn", "Mlym", "Mong", "Mymr",
        "Orya", "Sinh", "Syrc", "Taml", "Telu", "Tfng", "Thaa", "Thai", "Tibt", "Uigh", "Viet", "Yiii"};
    // Starts at the second piece because the first is the language: "Thai" on its own is not taken
    // as a script. The result uses the spelling of the list, whatever the case in the tag.
    for (std::size_t i = 1; i < pieces.size(); ++i)
        for (auto s : scripts)
            if (core_base::text::ascii_iequal(pieces[i], s))
                return std::string(s);
    std::string lang = lower(pieces[0]);
    // Tests two-letter pieces after the language against the given regions, ignoring case.
    auto later_region = [&](std::initializer_list<std::string_view> regions) {
        for (std::size_t i = 1; i < pieces.size(); ++i)
            if (pieces[i].size() == 2)
                for (auto r : regions)
                    if (core_base::text::ascii_iequal(pieces[i], r))
                        return true;
        return false;
    };
    if (lang == "pa")
        return later_region({"pk"}) ? "Arab" : "Guru";
    if (lang == "zh")
        return later_region({"tw", "hk", "mo"}) ? "Hant" : "Hans";
    static constexpr std::pair<std::string_view, std::string_view> by_language[] = {
        {"ar", "Arab"},  {"fa", "Arab"},  {"ur", "Arab"},  {"ps", "Arab"},  {"sd", "Arab"},  {"ckb", "Arab"},
        {"prs", "Arab"}, {"ug", "Uigh"},  {"vi", "Viet"},  {"he", "Hebr"},  {"yi", "Hebr"},  {"dv", "Thaa"},
        {"th", "Thai"},  {"hi", "Deva"},  {"mr", "Deva"},  {"ne", "Deva"},  {"sa", "Deva"},  {"kok", "Deva"},
        {"bn", "Beng"},  {"as", "Beng"},  {"gu", "Gujr"},  {"or", "Orya"},  {"ta", "Taml"},  {"te", "Telu"},
        {"kn", "Knda"},  {"ml", "Mlym"},  {"si", "Sinh"},  {"lo", "Laoo"},  {"km", "Khmr"},  {"bo", "Tibt"},
        {"my", "Mymr"},  {"am", "Ethi"},  {"ti", "Ethi"},  {"iu", "Cans"},  {"ii", "Yiii"},  {"ka", "Geor"},
        {"hy", "Armn"},  {"el", "Grek"},  {"ja", "Jpan"},  {"ko", "Hang"},  {"syr", "Syrc"}, {"chr", "Cher"}};
    for (auto [l, s] : by_language)
        if (lang == l)
            return std::string(s);
    return "Latn";
}

// Absent elements or attributes leave the context as it was, but a blank "w:bidi" value clears the
// script.
void read_theme_settings(ReadCtx& ctx, const Rels& rels) {
    auto root = related_part(ctx, rels, "settings");
    if (!root)
        return;
    if (const El* lang = root->child("w:themeFontLang"))
        if (auto bidi = lang->attr("w:bidi"))
            ctx.bidi_script = bidi_script_of(*bidi);
    if (const El* mapping = root->child("w:clrSchemeMapping")) {
        std::array<std::uint8_t, 12> map{};
        for (std::uint8_t i = 0; i < 12; ++i) {
            // Identity is the starting point, so a missing attribute or unknown value maps the
            // slot to itself. With w:bg1="dark1", entry 1 becomes 0.
            map[i] = i;
            if (auto v = mapping->attr(MAP_ATTRS[i]))
                for (std::uint8_t k = 0; k < 12; ++k)
                    if (*v == MAP_VALUES[k])
                        map[i] = k;
        }
        ctx.color_map = map;
    }
}

} // namespace scribola_docx::read
