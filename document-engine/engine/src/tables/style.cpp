// The table style module: creating, changing and deleting the document's table
// styles from JSON arguments, one vocabulary for a part's format (font, size,
// emphasis, colour, fill, alignments, borders) and for its borders (edges).
#include "scribola_engine/table_style.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "core_base/text.hpp"
#include "jsonkit/write.hpp"
#include "scribola_engine/json/para_props.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_engine/table_cmds.hpp"
#include "tables/handlers.hpp"

namespace scribola_engine::cmd::table_style {

using scribola_doc::Blocks;
using scribola_doc::Style;
using scribola_doc::StyleSheet;
using scribola_doc::Table;
using scribola_doc::props::Align;
using scribola_doc::props::Border;
using scribola_doc::props::Borders;
using scribola_doc::props::BorderStyle;
using scribola_doc::props::Rgb;
using scribola_doc::props::VAlign;
using scribola_doc::styles::PartFormat;
using scribola_doc::styles::StyleKind;
using scribola_doc::styles::TablePart;
using scribola_doc::styles::TableStyleParts;

namespace {

// A key in backticks, for error texts.
std::string ticked_key(std::string_view key) {
    std::string out = "`";
    out.append(key);
    out += '`';
    return out;
}

using Status = core_base::Result<void, CmdError>;

CmdError bad(std::string what) {
    return CmdError::bad_params(std::move(what));
}

// The JSON names of the parts, in the order the commands look for them.
constexpr std::array<std::pair<std::string_view, TablePart>, 23> part_keys = {{
    {"wholeTable", TablePart::WholeTable},   {"headerRow", TablePart::FirstRow},
    {"firstRow", TablePart::FirstRow},       {"lastRow", TablePart::LastRow},
    {"totalRow", TablePart::LastRow},        {"firstColumn", TablePart::FirstCol},
    {"firstCol", TablePart::FirstCol},       {"lastColumn", TablePart::LastCol},
    {"lastCol", TablePart::LastCol},         {"bandedRows", TablePart::Band1Horz},
    {"band1Horz", TablePart::Band1Horz},     {"band2Horz", TablePart::Band2Horz},
    {"bandedColumns", TablePart::Band1Vert}, {"band1Vert", TablePart::Band1Vert},
    {"band2Vert", TablePart::Band2Vert},     {"neCell", TablePart::NeCell},
    {"topRightCell", TablePart::NeCell},     {"nwCell", TablePart::NwCell},
    {"topLeftCell", TablePart::NwCell},      {"seCell", TablePart::SeCell},
    {"bottomRightCell", TablePart::SeCell},  {"swCell", TablePart::SwCell},
    {"bottomLeftCell", TablePart::SwCell},
}};

// Matches without regard to ASCII case and accepts every alias in part_keys, so "totalRow" and
// "lastrow" both give LastRow.
std::optional<TablePart> part_named(std::string_view name) {
    for (const auto& [key, part] : part_keys)
        if (core_base::text::ascii_iequal(key, name))
            return part;
    return std::nullopt;
}

// The fields apply_part reads. They are listed so that apply_style_args can refuse them at the top
// level when no `part` says where they belong; a field missing here would be ignored there without
// an error.
constexpr std::array<std::string_view, 13> part_fields = {
    "fill",  "font",     "size",      "bold",    "italic",      "underline",  "color",
    "align", "vAlign", "cellAlign", "borders", "borderColor", "borderWidth"};

// Two passes, so an exact id wins over a name wherever the two styles stand in the sheet. Other
// kinds of style are skipped, even when their id or name matches. The pointer goes into the sheet
// and is no longer good once its styles are removed or moved.
const Style* find_table_style(const StyleSheet& sheet, std::string_view text) {
    for (const Style& s : sheet.styles)
        if (s.kind == StyleKind::Table && s.id == text)
            return &s;
    for (const Style& s : sheet.styles)
        if (s.kind == StyleKind::Table && core_base::text::ascii_iequal(s.name, text))
            return &s;
    return nullptr;
}

// The table style of that id, else of that name (ASCII case ignored).
const Style* default_parent(const StyleSheet& sheet) {
    // TableGrid is preferred, and TableNormal is used when the sheet lacks it. Null means that
    // neither exists and the new style gets no parent.
    for (std::string_view id : {"TableGrid", "TableNormal"})
        if (const Style* s = find_table_style(sheet, id))
            return s;
    return nullptr;
}

// Unlike default_parent, this doesn't fall back to TableNormal. When it is null, tables that lose
// their style are left with none.
const Style* fallback_style(const StyleSheet& sheet) {
    return find_table_style(sheet, "TableGrid");
}

// An absent key and a null both give an empty colour and count as success. Callers for which the
// two differ, such as "fill" in apply_part, have to test for the key first.
core_base::Result<std::optional<Rgb>, CmdError> read_colour(const jsonkit::Value& args,
                                                            std::string_view key) {
    const jsonkit::Value* v = args.get(key);
    if (!v || v->is_null())
        return std::optional<Rgb>{};
    if (const std::string* text = v->as_string()) {
        if (auto c = Rgb::parse(*text))
            return std::optional<Rgb>{*c};
        return core_base::err(bad(ticked_key(key) + ": bad colour `" + *text + "`"));
    }
    return core_base::err(bad(ticked_key(key) + " is \"RRGGBB\" or null"));
}

// A width in points from a number finite as a float, else 0.5; 0.25 to 6.
float border_width(const jsonkit::Value& v, std::string_view key) {
    return std::clamp(p::f32(v, key).value_or(0.5f), 0.25f, 6.0f);
}

const Border NO_BORDER{BorderStyle::None, 0, std::nullopt, 0};

} // namespace

// Writes `border` to the named edges and leaves the rest of `b` as it was, so calls can be
// layered: "all" and then "bottom" changes the bottom line alone. `between` is the inner
// horizontal line and `inside_v` the inner vertical one. Names are matched with their case, and an
// unknown one leaves `b` untouched.
Status set_edges(Borders& b, std::string_view edges, const Border& border) {
    auto outside = [&] { b.top = b.left = b.bottom = b.right = border; };
    if (edges == "all") {
        outside();
        b.between = b.inside_v = border;
    } else if (edges == "outside" || edges == "box") {
        outside();
    } else if (edges == "inside") {
        b.between = b.inside_v = border;
    } else if (edges == "top") {
        b.top = border;
    } else if (edges == "left") {
        b.left = border;
    } else if (edges == "bottom") {
        b.bottom = border;
    } else if (edges == "right") {
        b.right = border;
    } else if (edges == "insideH") {
        b.between = border;
    } else if (edges == "insideV") {
        b.inside_v = border;
    } else if (edges == "none") {
        // "none" clears all six edges and ignores the `border` passed in.
        b = Borders{NO_BORDER, NO_BORDER, NO_BORDER, NO_BORDER, NO_BORDER, NO_BORDER};
    } else {
        return core_base::err(bad("unknown border edges `" + std::string(edges) + "`"));
    }
    return core_base::ok;
}

namespace {

Status apply_edges(const jsonkit::Value& v, Borders& b) {
    if (!v.is_object())
        return core_base::err(
            bad(R"(`borders` is true, false, null or {"edges", "style", "width", "color"})"));
    BorderStyle style = BorderStyle::Single;
    if (const jsonkit::Value* sv = v.get("style")) {
        const std::string* name = sv->as_string();
        if (!name)
            return core_base::err(bad("border `style` is a name"));
        const auto& names = scribola_doc::props::border_style_names;
        auto it = std::find_if(names.begin(), names.end(),
                               [&](std::string_view n) { return core_base::text::ascii_iequal(n, *name); });
        if (it == names.end())
            return core_base::err(bad("unknown border style `" + *name + "`"));
        // The position in the name list is the enum value, so border_style_names has to stay in
        // the order of BorderStyle.
        style = static_cast<BorderStyle>(it - names.begin());
    }
    const float width = border_width(v, "width");
    Border border = NO_BORDER;
    // For the style None, width and colour are dropped and the colour isn't even parsed, so all
    // absent borders compare alike.
    if (style != BorderStyle::None) {
        auto colour = read_colour(v, "color");
        if (!colour)
            return core_base::err(colour.error());
        border = Border{style, width, *colour, 0};
    }
    std::string_view edges = "all";
    if (const jsonkit::Value* ev = v.get("edges")) {
        const std::string* name = ev->as_string();
        if (!name)
            return core_base::err(bad("border `edges` is a name"));
        edges = *name;
    }
    return set_edges(b, edges, border);
}

// "name" / null / another type, for the three alignment fields.
template <class T>
Status read_name(const jsonkit::Value& v, std::string_view key, std::string_view unknown,
                 std::optional<T>& out, std::optional<T> (*lookup)(std::string_view)) {
    // An absent field leaves `out` alone, while null resets it. This lets a change touch one
    // setting and keep the others.
    const jsonkit::Value* f = v.get(key);
    if (!f)
        return core_base::ok;
    if (f->is_null()) {
        out.reset();
        return core_base::ok;
    }
    const std::string* name = f->as_string();
    if (!name)
        return core_base::err(bad(ticked_key(key) + " is a name or null"));
    auto value = lookup(*name);
    if (!value)
        return core_base::err(bad(std::string(unknown) + " `" + *name + "`"));
    out = value;
    return core_base::ok;
}

// Compares with case, unlike cell_align_named, and accepts two spellings for three of the four
// values. An unknown name gives nothing, which read_name turns into an error.
std::optional<Align> align_named(std::string_view n) {
    if (n == "left" || n == "start")
        return Align::Left;
    if (n == "center")
        return Align::Center;
    if (n == "right" || n == "end")
        return Align::Right;
    if (n == "justify" || n == "both")
        return Align::Justify;
    return std::nullopt;
}

std::optional<VAlign> v_align_named(std::string_view n) {
    if (n == "top")
        return VAlign::Top;
    if (n == "center" || n == "middle")
        return VAlign::Center;
    if (n == "bottom")
        return VAlign::Bottom;
    return std::nullopt;
}

// "topLeft" ... "bottomRight": vertical, then horizontal; "center" both ways.
std::optional<std::pair<VAlign, Align>> cell_align_named(std::string_view n) {
    // The order matters: three names for each vertical position, left to right within each. The
    // index splits into both values, so "centerRight" at 5 gives 5 / 3 = 1 for Center and 5 % 3 =
    // 2 for Right.
    static constexpr std::array<std::string_view, 9> names = {
        "topLeft",    "topCenter", "topRight",    "centerLeft",  "center",
        "centerRight", "bottomLeft", "bottomCenter", "bottomRight"};
    for (std::size_t i = 0; i < names.size(); ++i)
        if (core_base::text::ascii_iequal(names[i], n)) {
            static constexpr std::array<VAlign, 3> v = {VAlign::Top, VAlign::Center,
                                                        VAlign::Bottom};
            static constexpr std::array<Align, 3> h = {Align::Left, Align::Center, Align::Right};
            return std::pair{v[i / 3], h[i % 3]};
        }
    return std::nullopt;
}

// Changes one part of the style by the fields present in `v`; absent ones keep their value. The
// work is done on a copy that is stored at the end, so an error halfway leaves this part as it
// was.
Status apply_part(Style& style, TablePart part, const jsonkit::Value& v) {
    if (!v.is_object())
        return core_base::err(bad("a part is an object"));
    PartFormat f = style.table_part(part);
    auto& chr = f.chr;
    // The key is tested first because read_colour answers the same for an absent key and a null.
    // Without the test, every call that doesn't mention the fill would clear it.
    if (v.get("fill")) {
        auto c = read_colour(v, "fill");
        if (!c)
            return core_base::err(c.error());
        f.fill = *c;
    }
    if (v.get("color")) {
        auto c = read_colour(v, "color");
        if (!c)
            return core_base::err(c.error());
        chr.color = c->has_value() ? std::optional(scribola_doc::props::TextColor::of(**c))
                                   : std::nullopt;
    }
    // Bold, italic and size are each held in two fields that are set together, so that they can't
    // drift apart.
    if (auto b = p::boolean(v, "bold"))
        chr.bold = chr.bold_cs = *b;
    if (auto i = p::boolean(v, "italic"))
        chr.italic = chr.italic_cs = *i;
    if (const jsonkit::Value* u = v.get("underline")) {
        using scribola_doc::props::Underline;
        // Null and false differ: null removes the setting from the part, while false stores an
        // explicit "no underline".
        if (u->is_null()) {
            chr.underline.reset();
        } else if (const bool* on = u->as_bool()) {
            chr.underline = *on ? Underline::Single : Underline::None;
        } else if (const std::string* name = u->as_string()) {
            const auto& names = scribola_doc::props::underline_names;
            auto it = std::find(names.begin(), names.end(), *name);
            if (it == names.end())
                return core_base::err(bad("unknown underline " + jsonkit::to_string(*u)));
            // As with border styles, the index is the enum value, so underline_names has to follow
            // the order of Underline.
            chr.underline = static_cast<Underline>(it - names.begin());
        } else {
            return core_base::err(bad("`underline` is a bool or a style name"));
        }
    }
    // Sizes are pulled into the range instead of refused: 0.5 becomes 1 and 5000 becomes 1638.
    if (auto size = p::f32(v, "size"))
        chr.size = chr.size_cs = std::clamp(*size, 1.0f, 1638.0f);
    if (const jsonkit::Value* font = v.get("font")) {
        if (font->is_null()) {
            chr.font.reset();
        } else if (const std::string* name = font->as_string()) {
            std::string_view t = core_base::text::trim_ascii(*name);
            // A name that is blank after trimming clears the font, just as null does.
            if (t.empty()) {
                chr.font.reset();
            } else {
                // At most 256 characters, cut on a character boundary.
                std::size_t end = 0;
                // Each pass takes one leading byte and then its continuation bytes, so `n` counts
                // characters and `end` counts bytes. A name of 300 three-byte characters is cut at
                // byte 768, and no character is split.
                for (int n = 0; n < 256 && end < t.size(); ++n) {
                    ++end;
                    while (end < t.size() && core_base::text::utf8_continuation(t[end]))
                        ++end;
                }
                chr.font = std::string(t.substr(0, end));
            }
        } else {
            return core_base::err(bad("`font` is a name or null"));
        }
    }
    if (auto st = read_name<Align>(v, "align", "unknown alignment", f.align, align_named); !st)
        return st;
    if (auto st = read_name<VAlign>(v, "vAlign", "unknown vertical alignment", f.v_align,
                                    v_align_named);
        !st)
        return st;
    // Read after "align" and "vAlign", so it overrides both when they are given together.
    if (const jsonkit::Value* ca = v.get("cellAlign")) {
        if (ca->is_null()) {
            f.align.reset();
            f.v_align.reset();
        } else if (const std::string* name = ca->as_string()) {
            auto both = cell_align_named(*name);
            if (!both)
                return core_base::err(bad("unknown cell alignment `" + *name + "`"));
            f.v_align = both->first;
            f.align = both->second;
        } else {
            return core_base::err(bad("`cellAlign` is a name or null"));
        }
    }
    // Takes four forms. Null removes the borders from the part, true or false replaces all six
    // edges, and an object or a list of objects edits the edges the part already has.
    if (const jsonkit::Value* b = v.get("borders")) {
        if (b->is_null()) {
            f.borders.reset();
        } else if (const bool* on = b->as_bool()) {
            Border line = NO_BORDER;
            // "borderColor" and "borderWidth" are read only for `true`; objects carry their own
            // "color" and "width". With `false`, six explicit None borders are stored, which isn't
            // the same as having no borders set.
            if (*on) {
                auto colour = read_colour(v, "borderColor");
                if (!colour)
                    return core_base::err(colour.error());
                line = Border{BorderStyle::Single, border_width(v, "borderWidth"), *colour, 0};
            }
            f.borders = Borders{line, line, line, line, line, line};
        } else {
            // Starts from the part's current borders, so edges not named in the request survive.
            // List entries apply in order and a later one overwrites an earlier one on the same
            // edge; entries after the 64th aren't read.
            Borders edges = f.borders.value_or(Borders{});
            if (const jsonkit::Array* list = b->as_array()) {
                for (std::size_t i = 0; i < list->size() && i < 64; ++i)
                    if (auto st = apply_edges((*list)[i], edges); !st)
                        return st;
            } else if (auto st = apply_edges(*b, edges); !st) {
                return st;
            }
            f.borders = edges;
        }
    }
    style.set_table_part(part, std::move(f));
    return core_base::ok;
}

// Applies everything a command may say about a style: parts by their own keys, one part named by
// `part`, the `parts` list, the band size and the paragraph settings. It writes to `style` as it
// goes, so after an error some parts may already be changed. Both callers therefore pass a local
// Style and store it only on success.
Status apply_style_args(Style& style, const jsonkit::Value& args) {
    // Aliases are applied in table order, not in the order of the JSON. With both "headerRow" and
    // "firstRow" present, each writes to FirstRow, and "firstRow" wins where they set the same
    // field.
    for (const auto& [key, part] : part_keys)
        if (const jsonkit::Value* v = args.get(key))
            if (auto st = apply_part(style, part, *v); !st)
                return st;
    if (const jsonkit::Value* v = args.get("part")) {
        const std::string* name = v->as_string();
        if (!name)
            return core_base::err(bad("`part` is a part name"));
        auto part = part_named(*name);
        if (!part)
            return core_base::err(bad("no table style part `" + *name + "`"));
        // Here the argument object itself serves as the part, its fields standing beside `part`:
        // {"part": "lastRow", "bold": true}.
        if (auto st = apply_part(style, *part, args); !st)
            return st;
    } else {
        // Without `part`, a stray field such as "bold" has no target. It is reported instead of
        // being dropped without a word.
        for (std::string_view field : part_fields)
            if (args.get(field))
                return core_base::err(bad(ticked_key(field) +
                                          " is a part field: give `part`, or put it in a part "
                                          "(`wholeTable`, `headerRow`\u2026)"));
    }
    if (const jsonkit::Value* v = args.get("parts")) {
        const jsonkit::Array* list = v->as_array();
        if (!list)
            return core_base::err(bad("`parts` is a list"));
        // Comes after the keyed parts and `part`, so entries here override them on the same field.
        // At most 64 entries are read.
        for (std::size_t i = 0; i < list->size() && i < 64; ++i) {
            const jsonkit::Value& e = (*list)[i];
            auto name = e.is_object() ? p::str(e, "part") : std::nullopt;
            if (!name)
                return core_base::err(bad("each of `parts` names its `part`"));
            auto part = part_named(*name);
            if (!part)
                return core_base::err(bad("no table style part `" + std::string(*name) + "`"));
            if (auto st = apply_part(style, *part, e); !st)
                return st;
        }
    }
    if (const jsonkit::Value* v = args.get("bandSize")) {
        // The band size lives in the table parts, which a style may lack, so an empty set is made
        // first.
        if (!style.table)
            style.table = TableStyleParts{};
        const jsonkit::Number* n = v->as_number();
        const double d = n ? n->f64() : -1;
        // Whole numbers from 0 up are accepted and held to 1 to 1000: 0 becomes 1, and 5000
        // becomes 1000. Null, 2.5, -1 and other types clear the size instead. Clamping before the
        // cast matters, since a double too large for the integer type would be undefined to
        // convert.
        if (n && std::isfinite(d) && d >= 0 && d == std::trunc(d))
            style.table->band_size =
                static_cast<std::uint32_t>(std::clamp(d, 1.0, 1000.0));
        else
            style.table->band_size.reset();
    }
    if (const jsonkit::Value* v = args.get("para")) {
        auto para = scribola_engine::json::from_value<scribola_doc::props::ParaProps>(*v);
        if (!para)
            return core_base::err(bad("para: " + para.error().text()));
        // Lays the given paragraph settings over the style's own. The paragraph style and
        // numbering are then cleared, whether they came from the request or were there before, so
        // a table style carries neither.
        style.para.overlay(*para);
        style.para.style.reset();
        style.para.numbering.reset();
    }
    return core_base::ok;
}

// The style a command works on: "style" by id or name, else the caret table's.
core_base::Result<std::string, CmdError> resolve_table_style(const Session& s,
                                                             const jsonkit::Value& args) {
    const StyleSheet& sheet = s.document.styles;
    if (auto text = p::str(args, "style")) {
        // The caller may have given a name, so the style's id is returned; the rest of the module
        // works with ids.
        if (const Style* st = find_table_style(sheet, *text))
            return st->id;
        // A name that matches nothing is an error and doesn't fall through to the caret's table,
        // so a misspelt name can't change or delete another style.
        return core_base::err(bad("no table style `" + std::string(*text) + "`"));
    }
    const auto& focus = s.selection.focus;
    if (auto place = focus.path.size() >= 4 ? focus.path.cell() : std::nullopt) {
        const auto* block = s.document.block(focus.story, place->table);
        const Table* t = block ? block->table() : nullptr;
        // The table's style id is returned without checking that the sheet holds it. Both users
        // test for that themselves: table_modify_style through `self` and delete_style through
        // `found`.
        if (t && t->props.style)
            return *t->props.style;
    }
    return core_base::err(
        CmdError::unavailable(s.running_command, "the cursor isn't in a table with a style"));
}

// Having the caret outside a table counts as success, so a style can be created from plain text
// with "apply" left at its default.
Status apply_to_caret_table(Session& s, const std::string& id) {
    const auto& focus = s.selection.focus;
    if (focus.path.size() < 4)
        return core_base::ok;
    const auto place = focus.path.cell();
    SEVO_TRY(auto t, s.document.table_mut(focus.story, place->table));
    t->props.style = id;
    return table::mark_table_changed(s, place->table);
}

// Whether the table or a table nested in it uses the style.
bool uses_style(const Table& t, std::string_view id, int depth) {
    if (t.props.style == id)
        return true;
    // Limits the recursion into nested tables. A table at depth 32 is still tested itself, but
    // those inside it aren't looked at.
    if (depth >= 32)
        return false;
    for (const auto& row : t.rows)
        for (const auto& cell : row.cells)
            for (const auto& b : cell.blocks)
                if (const Table* inner = b->table(); inner && uses_style(*inner, id, depth + 1))
                    return true;
    return false;
}

// Gives every table of the list that uses the old style the new one (or none).
std::size_t restyle_tables(Blocks& blocks, std::string_view old,
                           const std::optional<std::string>& replacement, int depth) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        // Looks through a const view first, so make_mut is called only on blocks that hold a table
        // with the old style, directly or nested. Untouched blocks aren't opened for writing.
        const Table* seen = std::as_const(blocks)[i]->table();
        if (!seen || !uses_style(*seen, old, 0))
            continue;
        // `seen` isn't used past this point; the change goes through the reference from make_mut.
        Table& t = *blocks[i].make_mut().table();
        if (t.props.style == old) {
            t.props.style = replacement;
            ++count;
        }
        if (depth < 32)
            for (auto& row : t.rows)
                for (auto& cell : row.cells)
                    count += restyle_tables(cell.blocks, old, replacement, depth + 1);
    }
    return count;
}

// The parent named by "basedOn", or the default parent when it is not a string.
core_base::Result<const Style*, CmdError> parent_of(const StyleSheet& sheet,
                                                    const jsonkit::Value& args, bool with_default) {
    // A null pointer inside a successful result means "no parent named". table_new_style then
    // leaves the style without a parent, and table_modify_style keeps the one it has.
    if (auto text = p::str(args, "basedOn")) {
        if (const Style* st = find_table_style(sheet, *text))
            return st;
        return core_base::err(bad("no table style `" + std::string(*text) + "`"));
    }
    return with_default ? default_parent(sheet) : nullptr;
}

// Another style of any kind that has this id, or this name (ASCII case ignored):
// the first found by id, then the first found by name, `except` being no clash.
bool name_taken(const StyleSheet& sheet, std::string_view name, const Style* except) {
    auto by_id = std::find_if(sheet.styles.begin(), sheet.styles.end(),
                              [&](const Style& s) { return s.id == name; });
    // `except` is compared by address, so it has to point into this sheet; a copy of the style
    // would be reported as a clash with itself.
    if (by_id != sheet.styles.end() && &*by_id != except)
        return true;
    auto by_name = std::find_if(sheet.styles.begin(), sheet.styles.end(),
                                [&](const Style& s) { return core_base::text::ascii_iequal(s.name, name); });
    return by_name != sheet.styles.end() && &*by_name != except;
}

jsonkit::Value id_result(const std::string& id) {
    return jsonkit::Value(jsonkit::Object{{"id", id}});
}

} // namespace

// Goes by id and name as well as by the flag, so a sheet whose default styles don't carry the flag
// still has them protected from deletion.
bool is_builtin_table_style(const Style& s) {
    return s.builtin || core_base::text::ascii_iequal(s.id, "TableNormal") || core_base::text::ascii_iequal(s.id, "TableGrid") ||
           core_base::text::ascii_iequal(s.name, "Table Normal") || core_base::text::ascii_iequal(s.name, "Normal Table") ||
           core_base::text::ascii_iequal(s.name, "Table Grid");
}

// Deletes a table style without changing what its children inherit. Each direct child first takes
// over the removed style's settings and its parent, then the style leaves the sheet, and at last
// the tables that used it move to the fallback. The result gives the deleted id, the number of
// tables changed and the ids of the children.
CmdResult delete_style(Session& s, std::string_view id) {
    StyleSheet& sheet = s.document.styles.mut();
    const Style* found = sheet.get(id);
    if (!found)
        return core_base::err(bad("no such style"));
    if (found->kind != StyleKind::Table)
        return core_base::err(bad("`" + found->name + "` isn't a table style"));
    if (is_builtin_table_style(*found))
        return core_base::err(CmdError::failed("`" + found->name +
                                               "` is a built-in table style and can't be deleted"));
    // A full copy, because `found` points into the sheet, while the settings and the id are still
    // needed after the removal.
    const Style gone = *found;
    jsonkit::Array rebased;
    for (Style& st : sheet.styles) {
        // Only direct children need this; styles further down inherit through them.
        if (st.based_on != gone.id)
            continue;
        // The removed style is the base and the child's own values go on top. If the removed style
        // sets bold and size 10 and the child sets size 12, the child ends up with bold and size
        // 12.
        scribola_doc::props::ParaProps para = gone.para;
        para.overlay(st.para);
        st.para = std::move(para);
        scribola_doc::props::CharProps chr = gone.chr;
        chr.overlay(st.chr);
        st.chr = std::move(chr);
        // Children of other kinds take over the paragraph and character settings but get no table
        // parts.
        if (st.kind == StyleKind::Table) {
            TableStyleParts parts = gone.table.value_or(TableStyleParts{});
            if (st.table)
                parts.overlay(*st.table);
            // If nothing is set after merging, the parts are stored as absent, not as an empty
            // set.
            st.table = parts == TableStyleParts{} ? std::nullopt : std::optional(parts);
        }
        // Links the child to the grandparent, or to nothing if the removed style had no parent, so
        // no style refers to the id about to go.
        st.based_on = gone.based_on;
        rebased.push_back(jsonkit::Value(st.id));
    }
    sheet.remove(gone.id);
    std::optional<std::string> fallback;
    // Looked up after the removal, so the fallback is a style that is still in the sheet. The id
    // is copied because the tables hold ids.
    if (const Style* f = fallback_style(sheet))
        fallback = f->id;
    std::size_t tables = 0;
    // Goes through every story, not just the one with the caret. A story whose blocks can't be
    // opened is skipped, and its tables aren't counted.
    for (auto story : s.document.all_stories())
        if (auto blocks = s.document.container_mut(story, scribola_doc::Path{0}))
            tables += restyle_tables(*blocks.value(), gone.id, fallback, 0);
    s.styles_changed = true;
    return jsonkit::Value(jsonkit::Object{{"deleted", gone.id},
                                    {"tables", jsonkit::Number::from_u64(tables)},
                                    {"rebased", std::move(rebased)}});
}

} // namespace scribola_engine::cmd::table_style

namespace scribola_engine::cmd::handlers {

using namespace table_style;
using scribola_doc::Style;
using scribola_doc::StyleSheet;
using scribola_doc::styles::StyleKind;
using scribola_doc::styles::TableStyleParts;

// Builds the style in a local object and adds it to the sheet only after all arguments have been
// accepted, so a bad argument leaves no half-made style behind.
CmdResult table_new_style(Session& s, const jsonkit::Value& args) {
    auto raw = p::req_str(args, "name");
    if (!raw)
        return core_base::err(raw.error());
    const std::string name(core_base::text::trim_ascii(*raw));
    if (name.empty())
        return core_base::err(bad("name is empty"));
    StyleSheet& sheet = s.document.styles.mut();
    // With no exception given, a style of any kind counts as a clash, by id or by name.
    if (name_taken(sheet, name, nullptr))
        return core_base::err(CmdError::failed("a style named `" + name + "` already exists"));
    auto parent = parent_of(sheet, args, true);
    if (!parent)
        return core_base::err(parent.error());
    Style style;
    style.id = sheet.new_id(name);
    style.name = name;
    style.kind = StyleKind::Table;
    style.priority = 99;
    if (*parent)
        style.based_on = (*parent)->id;
    // One row and one column a band, unless the parent sets the sizes.
    std::optional<scribola_doc::styles::FoldedTableStyle> inherited;
    // The folded style includes what the parent itself inherits, so a size set further up the
    // chain counts as set.
    if (*parent)
        inherited = sheet.table_style((*parent)->id);
    const bool rows_set = inherited && inherited->parts.band_size;
    const bool cols_set = inherited && inherited->parts.col_band_size;
    // A size of 1 stored here would hide an inherited one. If the parent has a row band of 2 and
    // no column band, only the column size is written.
    if (!rows_set || !cols_set) {
        style.table = TableStyleParts{};
        if (!rows_set)
            style.table->band_size = 1;
        if (!cols_set)
            style.table->col_band_size = 1;
    }
    // Runs after the defaults, so a "bandSize" in the arguments replaces the 1 set above.
    if (auto st = apply_style_args(style, args); !st)
        return core_base::err(st.error());
    // Copied before the style is moved into the sheet, since the id is needed for applying it and
    // for the result.
    const std::string id = style.id;
    sheet.upsert(std::move(style));
    s.styles_changed = true;
    // The value is optional, and an empty one differs from false, so leaving out "apply" applies
    // the new style to the caret's table.
    if (p::boolean(args, "apply") != false)
        if (auto st = apply_to_caret_table(s, id); !st)
            return core_base::err(st.error());
    return id_result(id);
}

// Edits a copy of the style and puts it back under the same id. A rename therefore changes the
// shown name alone, and tables and child styles that refer to the id stay linked.
CmdResult table_modify_style(Session& s, const jsonkit::Value& args) {
    auto id = resolve_table_style(s, args);
    if (!id)
        return core_base::err(id.error());
    StyleSheet& sheet = s.document.styles.mut();
    const Style* self = sheet.get(*id);
    std::optional<std::string> rename;
    // A blank name is ignored here and the style keeps its own, while table_new_style treats it as
    // an error.
    if (auto raw = p::str(args, "name"); raw && !core_base::text::trim_ascii(*raw).empty()) {
        rename = std::string(core_base::text::trim_ascii(*raw));
        // `self` is passed as the exception, so giving a style its present name, or changing just
        // its case, isn't a clash.
        if (name_taken(sheet, *rename, self))
            return core_base::err(
                CmdError::failed("a style named `" + *rename + "` already exists"));
    }
    auto parent = parent_of(sheet, args, false);
    if (!parent)
        return core_base::err(parent.error());
    // Walks up from the new parent to stop a loop. If A is based on B, basing B on A is refused,
    // because B appears in A's chain.
    if (*parent)
        for (const Style* up : sheet.chain((*parent)->id))
            if (up->id == *id)
                return core_base::err(bad("a style can't be based on itself"));
    if (!self)
        return core_base::err(bad("no such style"));
    Style style = *self;
    if (rename)
        style.name = *rename;
    // Without "basedOn" the parent is null and the copied style keeps its present one.
    if (*parent)
        style.based_on = (*parent)->id;
    if (auto st = apply_style_args(style, args); !st)
        return core_base::err(st.error());
    sheet.upsert(std::move(style));
    s.styles_changed = true;
    // The opposite default from table_new_style: an absent "apply" isn't equal to true, so the
    // caret's table is left alone unless the caller asks.
    if (p::boolean(args, "apply") == true)
        if (auto st = apply_to_caret_table(s, *id); !st)
            return core_base::err(st.error());
    return id_result(*id);
}

CmdResult table_delete_style(Session& s, const jsonkit::Value& args) {
    auto id = resolve_table_style(s, args);
    if (!id)
        return core_base::err(id.error());
    return delete_style(s, *id);
}

} // namespace scribola_engine::cmd::handlers
