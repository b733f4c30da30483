// Editor commands and the formatting state: a toolbar's command becomes one
// engine command, chosen by the formatting at the selection where a toggle
// or the list level decides.
#include <cmath>

#include "model_util.hpp"
#include "richtext_model/model.hpp"
#include "richtext_model/state.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_formats/model.hpp"

namespace richtext_model {

using detail::args;
using scribola_doc::Paragraph;
using Kind = EditCommand::Kind;

namespace state {

// Six upper-case digits without a leading "#". Each byte gives its high four bits and then its low
// four, so {255, 10, 0} becomes "FF0A00".
std::string Rgb::hex() const {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t v : {r, g, b}) {
        out += HEX[v >> 4];
        out += HEX[v & 15];
    }
    return out;
}

} // namespace state

namespace {

state::Rgb rgb_of(scribola_doc::props::Rgb c) {
    return state::Rgb{c.r, c.g, c.b};
}

// JSON has no notation for NaN or infinity, so such a number is sent as null.
jsonkit::Value finite_or_null(float v) {
    return std::isfinite(v) ? jsonkit::Value(v) : jsonkit::Value(nullptr);
}

// Indexed by the numeric value of the command's alignment, so the order must follow that enum. The
// last two values share one name.
constexpr std::string_view ALIGN_NAMES[] = {"left", "center", "right", "justify", "justify"};

} // namespace

// Resolved without a paragraph style or direct formatting, so this is the font the document itself
// falls back to. The code font toggle returns to it.
std::string Model::base_font() const {
    return made().document.styles->resolve_char_in(std::nullopt, nullptr, {}).font;
}

// Everything is read at the earlier end of the selection, so selecting backwards reports the same
// state as selecting forwards. Character values are the typing properties resolved over the
// paragraph's style.
state::FormatState Model::format() const {
    namespace fm = scribola_formats::model;
    const auto &s = made();
    const auto &doc = s.document;
    const Pos start = s.selection.ordered().first;
    const auto *b = doc.block(start.story, start.path);
    // The position may name no block, or a block that is not a paragraph. Then p is null, the
    // resolvers work from defaults, and the kind, list and link fields keep their initial values.
    const Paragraph *p = b ? b->para() : nullptr;

    state::FormatState f;
    const auto typing = s.typing_props();
    const auto rc = doc.styles->resolve_char_in(p ? p->props.style : std::nullopt, nullptr, typing);
    f.font = rc.font;
    f.size = rc.size;
    f.bold = rc.bold;
    f.italic = rc.italic;
    f.underline = rc.underline != scribola_doc::props::Underline::None;
    f.strikethrough = rc.strike || rc.double_strike;
    // A highlight wins over character shading; shading is reported only when there is no
    // highlight.
    if (rc.highlight)
        f.highlight = rgb_of(*rc.highlight);
    else if (rc.shading)
        f.highlight = rgb_of(*rc.shading);
    // Taken from the typing properties and not from the resolved ones, so a colour that comes only
    // from a style leaves the field unset, as an automatic colour does.
    if (typing.color && !typing.color->is_auto)
        f.color = rgb_of(typing.color->rgb);

    if (p) {
        const auto kind = fm::para_kind(doc, *p);
        // call_for compares this number directly: 1 is a heading, 3 a quote and 4 a code
        // paragraph. Reordering the enum would break those toggles.
        f.para_kind = static_cast<std::uint8_t>(kind.kind);
        if (kind.kind == fm::ParaKind::Heading)
            f.heading_level = kind.level;
        if (kind.list) {
            // 1 is a numbered list and 0 a bulleted one; call_for reads 2 as being outside a list.
            f.list = kind.list->ordered ? 1 : 0;
            f.list_level = std::min<std::uint8_t>(kind.list->level, 8);
        }
        f.link = link_at(p->runs, start.off);
    }
    const auto rp = doc.styles->resolve_para_in(p ? p->props : scribola_doc::props::ParaProps{});
    // Only a multiple is reported. Under another rule the value is not a factor, so 0 stands for
    // it.
    f.line_spacing = rp.line_spacing.rule == scribola_doc::props::LineSpacing::Rule::Multiple
                         ? rp.line_spacing.value
                         : 0.0f;
    f.align = static_cast<std::uint8_t>(rp.align);
    // In a code paragraph the fixed-width font belongs to the paragraph kind, so it does not count
    // as the code font toggle being on.
    f.mono = fm::is_mono(f.font) && f.para_kind != 4;

    const auto &ix = start.path.ix;
    // Inside a table a path has at least four indices, the last three being row, cell and block.
    // Dropping them leads to the innermost table: {2, 1, 0, 0} gives {2}, and {2, 1, 0, 3, 0, 1,
    // 0} gives {2, 1, 0, 3}.
    f.in_table = ix.size() > 3;
    if (ix.size() >= 4) {
        const scribola_doc::Path table(std::vector<std::uint32_t>(ix.begin(), ix.end() - 3));
        const auto *tb = doc.block(start.story, table);
        if (const auto *t = tb ? tb->table() : nullptr) {
            f.table_style = t->props.style;
            f.header_row = t->props.look.header_row;
            f.banded_rows = t->props.look.banded_rows;
            f.first_column = t->props.look.first_column;
        }
    }
    f.can_undo = !s.undo_stack.empty();
    f.can_redo = !s.redo_stack.empty();
    return f;
}

namespace {

struct Call {
    std::string_view id;
    jsonkit::Value args;
};

// f must describe the formatting before the command runs, because the code font, quote, code
// block, heading and list level cases choose by it. The other cases depend on the command alone.
Call call_for(const EditCommand &c, const state::FormatState &f, const Model &m) {
    const auto none = detail::no_args;
    const bool in_list = f.list != 2;
    switch (c.kind) {
    case Kind::Bold: return {"format.bold", none()};
    case Kind::Italic: return {"format.italic", none()};
    case Kind::Underline: return {"format.underline", none()};
    case Kind::Strikethrough: return {"format.strikethrough", none()};
    case Kind::CodeFont:
        return {"format.font",
                args({{"name", jsonkit::Value(f.mono ? m.base_font() : "Courier New")}})};
    case Kind::Font: return {"format.font", args({{"name", jsonkit::Value(c.text.value_or(""))}})};
    case Kind::Size: return {"format.size", args({{"size", finite_or_null(c.value)}})};
    case Kind::Color:
        return {"format.color", args({{"color", jsonkit::Value(c.color ? c.color->hex() : "auto")}})};
    case Kind::Highlight:
        return {"format.highlight", args({{"color", jsonkit::Value(c.text.value_or("none"))}})};
    case Kind::Bullets: return {"para.bullets", none()};
    case Kind::Numbering: return {"para.numbering", none()};
    case Kind::Indent:
        if (!in_list)
            return {"para.indent", none()};
        // Levels count from 0 and stop at 8, so indenting at level 8 asks for level 8 again.
        return {"para.listLevel",
                args({{"level", jsonkit::Value(std::min<unsigned>(f.list_level + 1u, 8u))}})};
    case Kind::Outdent:
        if (!in_list)
            return {"para.outdent", none()};
        // Level 0 has nothing above it, so a further outdent takes the paragraph out of the list,
        // bulleted or numbered.
        if (f.list_level > 0)
            return {"para.listLevel", args({{"level", jsonkit::Value(f.list_level - 1u)}})};
        return {"para.numbering", args({{"off", jsonkit::Value(true)}})};
    case Kind::Quote:
        if (f.para_kind == 3)
            return {"para.normal", none()};
        return {"para.style", args({{"style", jsonkit::Value("Quote")}})};
    case Kind::CodeBlock:
        if (f.para_kind == 4)
            return {"para.normal", none()};
        return {"para.style", args({{"style", jsonkit::Value("Code")}})};
    case Kind::Align:
        // A value beyond the table is clamped to its last name, which keeps the index in range.
        return {"para.align", args({{"value", jsonkit::Value(ALIGN_NAMES[std::min<std::size_t>(
                                                  static_cast<std::size_t>(c.align), 4)])}})};
    case Kind::LineSpacing: return {"para.lineSpacing", args({{"value", finite_or_null(c.value)}})};
    case Kind::InsertTable:
        // A count of 0 is raised to 1, so the table has at least one row and one column.
        return {"insert.table", args({{"rows", jsonkit::Value(std::max<unsigned>(c.a, 1))},
                                      {"cols", jsonkit::Value(std::max<unsigned>(c.b, 1))}})};
    case Kind::InsertRowAbove: return {"table.insertRowAbove", none()};
    case Kind::InsertRowBelow: return {"table.insertRowBelow", none()};
    case Kind::InsertColumnLeft: return {"table.insertColumnLeft", none()};
    case Kind::InsertColumnRight: return {"table.insertColumnRight", none()};
    case Kind::DeleteRow: return {"table.deleteRow", none()};
    case Kind::DeleteColumn: return {"table.deleteColumn", none()};
    case Kind::DeleteTable: return {"table.deleteTable", none()};
    case Kind::MergeCells: return {"table.merge", none()};
    case Kind::SplitCells:
        // Here a holds the columns and b the rows, the reverse of InsertTable.
        return {"table.split", args({{"columns", jsonkit::Value(std::max<unsigned>(c.a, 1))},
                                     {"rows", jsonkit::Value(std::max<unsigned>(c.b, 1))}})};
    case Kind::TableStyle:
        return {"table.style", args({{"style", jsonkit::Value(c.text.value_or(""))}})};
    case Kind::HeaderRow: return {"table.look", args({{"headerRow", jsonkit::Value(c.on)}})};
    case Kind::BandedRows: return {"table.look", args({{"bandedRows", jsonkit::Value(c.on)}})};
    case Kind::FirstColumn: return {"table.look", args({{"firstColumn", jsonkit::Value(c.on)}})};
    case Kind::Borders:
        return {"table.borders", args({{"kind", jsonkit::Value(c.text.value_or(""))}})};
    case Kind::Shading:
        // No colour is sent as null here, while the text colour sends "auto".
        return {"table.shading",
                args({{"color", c.color ? jsonkit::Value(c.color->hex()) : jsonkit::Value(nullptr)}})};
    case Kind::Heading: {
        // 0 means level 1 and anything above 3 becomes 3. Asking for the level the paragraph
        // already has turns it back to body text: at heading 2, level 2 gives "para.normal" and
        // level 3 gives "Heading3".
        const unsigned level = c.a == 0 ? 1 : std::min<unsigned>(c.a, 3);
        if (f.para_kind == 1 && f.heading_level == level)
            return {"para.normal", none()};
        return {"para.style", args({{"style", jsonkit::Value("Heading" + std::to_string(level))}})};
    }
    case Kind::Normal: return {"para.normal", none()};
    case Kind::ClearFormatting: return {"format.clear", none()};
    case Kind::Undo: return {"edit.undo", none()};
    case Kind::Redo: return {"edit.redo", none()};
    }
    return {"format.bold", none()};
}

} // namespace

Status Model::command(const EditCommand &c) {
    const auto call = call_for(c, format(), *this);
    // Taken before the command runs, so that the undo steps it adds can be joined into one
    // afterwards. A failed command returns before the joining.
    const std::uint64_t mark = undo_mark();
    if (auto st = exec(call.id, call.args); !st.ok())
        return st;
    // Undo and redo move through steps that already exist, so there is nothing of their own to
    // join.
    if (c.kind != Kind::Undo && c.kind != Kind::Redo)
        merge_undo_since(mark);
    fix_merged_selection();
    return {};
}

} // namespace richtext_model
