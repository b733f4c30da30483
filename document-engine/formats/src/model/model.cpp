// The side-format model: its records compared, and the text of paragraphs
// built, read and trimmed.
#include "scribola_formats/model.hpp"

#include <algorithm>
#include <limits>

#include "core_base/text.hpp"
#include "scribola_doc/section.hpp"
#include "scribola_doc/symbol_fonts.hpp"

namespace scribola_formats {

// Reads a decimal number that fits 32 bits, or gives nothing. Surrounding white space and one
// leading plus are dropped, so " +42 " gives 42. An empty text, a lone "+", a minus sign and a
// space after the plus all give nothing.
std::optional<std::uint32_t> parse_int(std::string_view text) {
    text = core_base::text::trim_white_space(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so v is at most 32 bits wide before the next multiplication
        // and the 64-bit sum cannot overflow. "4294967295" passes, "4294967296" is refused.
        if (v > std::numeric_limits<std::uint32_t>::max())
            return std::nullopt;
    }
    return static_cast<std::uint32_t>(v);
}

} // namespace scribola_formats

namespace scribola_formats::model {

// push_text joins neighbouring texts on this equality. A field added to Fmt must be added here
// too, or text that differs in it alone would be merged into the run before it and lose its own
// value.
bool Fmt::operator==(const Fmt &o) const {
    return link == o.link && font == o.font && ins == o.ins && del == o.del && size == o.size &&
           change == o.change && color == o.color && background == o.background &&
           bold == o.bold && italic == o.italic && underline == o.underline &&
           strike == o.strike && code == o.code && sup == o.sup && sub == o.sub && kern == o.kern &&
           spacing == o.spacing && scale == o.scale && caps == o.caps && small_caps == o.small_caps;
}

// Comparing the inlines goes down into notes and text boxes, whose blocks hold paragraphs again,
// so the whole nested content has to match. The list of fields is kept by hand: one left out makes
// paragraphs that differ only there equal.
bool Para::operator==(const Para &o) const {
    return inlines == o.inlines && space_before == o.space_before &&
           space_after == o.space_after && indent_left == o.indent_left &&
           indent_right == o.indent_right && indent_first == o.indent_first &&
           line_spacing == o.line_spacing && list == o.list && borders == o.borders && shading == o.shading &&
           frame == o.frame && drop_cap == o.drop_cap && section == o.section && ins == o.ins && del == o.del && change == o.change &&
           kind == o.kind && level == o.level && outline_level == o.outline_level && page_break_before == o.page_break_before &&
           keep_next == o.keep_next && contextual_spacing == o.contextual_spacing &&
           suppress_hyphens == o.suppress_hyphens && widow_control == o.widow_control &&
           orphans == o.orphans && widows == o.widows && keep_lines == o.keep_lines &&
           tabs == o.tabs && align == o.align && mark == o.mark && list_style == o.list_style;
}

bool Cell::operator==(const Cell &o) const {
    return blocks == o.blocks && borders == o.borders && shading == o.shading &&
           colspan == o.colspan && rowspan == o.rowspan && covered == o.covered &&
           header == o.header && row_kept == o.row_kept && valign == o.valign && padding == o.padding;
}

bool Note::operator==(const Note &o) const {
    return blocks == o.blocks && endnote == o.endnote && mark_hangs == o.mark_hangs;
}

// The measures are compared exactly, with no tolerance, so boxes that differ by a rounding error
// are unequal.
bool TextBox::operator==(const TextBox &o) const {
    return blocks == o.blocks && width == o.width && height == o.height && x == o.x && y == o.y &&
           h_rel == o.h_rel && v_rel == o.v_rel && h_align == o.h_align && v_align == o.v_align &&
           floating == o.floating && on_page == o.on_page && grows == o.grows && frame == o.frame && wrap == o.wrap && fill == o.fill &&
           stroke == o.stroke && stroke_width == o.stroke_width && inset == o.inset && dist == o.dist;
}

// A block that is not a paragraph counts as showing something, even a table with empty cells, and
// so does an inline that is not Text. An empty block list, empty paragraphs and texts of blanks
// alone give false.
bool shows_something(const std::vector<FBlock> &blocks) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    for (const FBlock &b : blocks) {
        const Para *p = b.para();
        if (!p)
            return true;
        for (const Inline &i : p->inlines) {
            const auto *t = std::get_if<Text>(&i);
            if (!t || !std::all_of(t->text.begin(), t->text.end(), blank))
                return true;
        }
    }
    return false;
}

bool only_placed_on_page(const Para &p) {
    bool any = false;
    for (const Inline &item : p.inlines) {
        const auto *b = std::get_if<TextBox>(&item);
        const auto *pic = std::get_if<Picture>(&item);
        if ((b && b->floating && b->on_page) || (pic && pic->floating && pic->floating->on_page)) {
            any = true;
            continue;
        }
        const auto *t = std::get_if<Text>(&item);
        if (!t || t->text.find_first_not_of(" \t\n\r") != std::string::npos)
            return false;
    }
    // An empty paragraph has no placed object and so stays an empty line. A section or page break
    // belongs to the paragraph itself and would be lost if the paragraph were dropped as a holder.
    return any && !p.section && !p.page_break_before;
}

// Moves the text in by the room its side borders take: an indent of 10 with a border 1 wide and 4
// of space becomes 15. The sum is written back to the indent, so a second call would add the
// border again. A side without a border keeps its indent, set or not.
void set_text_inside_box(Para &p) {
    if (!p.borders)
        return;
    if (const auto &l = p.borders->left)
        p.indent_left = p.indent_left.value_or(0.0f) + l->width + l->space;
    if (const auto &r = p.borders->right)
        p.indent_right = p.indent_right.value_or(0.0f) + r->width + r->space;
}

// Equations give their linear form and ruby its base without the annotation. Other inlines, such
// as pictures, notes and boxes, add nothing, so offsets in this text do not count them.
std::string Para::text() const {
    std::string out;
    for (const Inline &i : inlines) {
        if (auto *t = std::get_if<Text>(&i))
            out += t->text;
        else if (auto *e = std::get_if<Equation>(&i))
            out += e->linear;
        else if (auto *r = std::get_if<Ruby>(&i))
            out += r->base;
    }
    return out;
}

std::string Para::shown_text() const {
    std::string out;
    for (const Inline &i : inlines) {
        if (auto *t = std::get_if<Text>(&i)) {
            // Text in a font that has a symbol table is mapped through it, whereas text() returns
            // the stored characters. The model itself is left unchanged.
            if (t->fmt.font && scribola_doc::symbol_fonts::font_table(*t->fmt.font))
                out += scribola_doc::symbol_fonts::map_text(*t->fmt.font, t->text);
            else
                out += t->text;
        } else if (auto *e = std::get_if<Equation>(&i)) {
            out += e->linear;
        } else if (auto *r = std::get_if<Ruby>(&i)) {
            out += r->base;
        }
    }
    return out;
}

// Appends to the last inline when that is a Text of equal formatting, else starts a new one. Empty
// text is ignored, so it leaves no empty run behind.
void Para::push_text(std::string_view text, const Fmt &fmt) {
    if (text.empty())
        return;
    if (!inlines.empty())
        if (auto *t = std::get_if<Text>(&inlines.back()); t && t->fmt == fmt) {
            t->text += text;
            return;
        }
    inlines.emplace_back(Text{std::string(text), fmt});
}

// Strips the given characters from both ends, across runs: "  " followed by " ab " with a space in
// both sets leaves the single run "ab". Trimming stops at the first inline that is not Text, so
// blanks beside a picture on its inner side stay.
void Para::trim_with(std::string_view leading, std::string_view trailing) {
    std::size_t first = 0;
    while (first < inlines.size()) {
        auto *t = std::get_if<Text>(&inlines[first]);
        if (!t)
            break;
        auto keep = t->text.find_first_not_of(leading);
        if (keep != std::string::npos) {
            t->text.erase(0, keep);
            break;
        }
        // Texts that are empty or wholly made of leading characters are counted here and erased
        // together after the loop.
        ++first;
    }
    inlines.erase(inlines.begin(), inlines.begin() + static_cast<std::ptrdiff_t>(first));
    while (!inlines.empty()) {
        auto *t = std::get_if<Text>(&inlines.back());
        if (!t)
            break;
        auto keep = t->text.find_last_not_of(trailing);
        if (keep != std::string::npos) {
            t->text.erase(keep + 1);
            break;
        }
        inlines.pop_back();
    }
}

// Blocks are parted by line breaks, and the cells of a nested table by spaces, across its rows as
// well. The flags, rather than a test for empty output, keep the separator after an empty first
// block or cell.
std::string Cell::text() const {
    std::string out;
    bool first = true;
    for (const FBlock &b : blocks) {
        if (!first)
            out += '\n';
        first = false;
        if (auto *p = b.para()) {
            out += p->text();
        } else if (auto *t = b.table()) {
            bool first_cell = true;
            for (const auto &row : t->rows)
                for (const Cell &c : row) {
                    if (!first_cell)
                        out += ' ';
                    first_cell = false;
                    out += c.text();
                }
        }
    }
    return out;
}

void FTable::insert_covered() {
    auto span_of = [](const Cell &c) { return std::clamp<std::uint32_t>(c.colspan, 1, 63); };
    // Bounds the work over the whole table, however many large spans it has. Once the limit is
    // passed, the remaining spans get no covered cells.
    std::uint64_t steps = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::uint64_t g = 0;
        // The row may grow while we walk it (cells of earlier spans are
        // inserted into later rows only), so index rather than iterate.
        for (std::size_t ci = 0; ci < rows[r].size(); ++ci) {
            const Cell &cell = rows[r][ci];
            std::uint32_t span = span_of(cell);
            std::uint32_t n = std::min<std::uint32_t>(cell.rowspan, 1000);
            // Covered cells are skipped here, but their width still counts in g, so cells after
            // them start at the right column.
            if (n > 1 && !cell.covered) {
                for (std::uint32_t k = 1; k < n && r + k < rows.size(); ++k) {
                    if (++steps > 0x20000)
                        return;
                    auto &row = rows[r + k];
                    if (row.size() > 63)
                        continue;
                    std::size_t at = row.size();
                    std::uint64_t sum = 0;
                    for (std::size_t j = 0; j < row.size(); ++j) {
                        // The new cell goes before the first one starting at or past column g.
                        // With g = 1 and a row D, E of single cells, D brings the sum to 1 and the
                        // row becomes D, covered, E. A row too short to reach g gets it at the
                        // end.
                        if (sum >= g) {
                            at = j;
                            break;
                        }
                        sum += span_of(row[j]);
                    }
                    if (at == row.size() && sum < g)
                        at = row.size();
                    Cell covered;
                    covered.colspan = span;
                    covered.covered = true;
                    row.insert(row.begin() + static_cast<std::ptrdiff_t>(at), std::move(covered));
                }
            }
            g += span;
        }
    }
}

// Advances the count of the item's level and returns its label, so items must be passed in
// document order, once each.
std::string ListCounter::label(const ListInfo &item) {
    std::size_t l = std::min<std::size_t>(item.level, 8);
    // The count is raised before use, so it starts one below the first number: a start of 5 gives
    // 4, then "5.". A start of 0 numbers from 1, as a start of 1 does.
    std::uint32_t base = item.start == 0 ? 0 : item.start - 1;
    if (ordered[l] != item.ordered) {
        ordered[l] = item.ordered;
        counts[l] = base;
    } else if (counts[l] == 0) {
        counts[l] = base;
    }
    if (counts[l] != std::numeric_limits<std::uint32_t>::max())
        ++counts[l];
    std::uint32_t n = counts[l];
    // Deeper levels are cleared so that a nested list begins anew under the next outer item.
    for (std::size_t d = l + 1; d < 9; ++d)
        counts[d] = 0;
    if (!item.ordered) {
        static const char *const bullets[3] = {"\xE2\x80\xA2", "\xE2\x97\xA6", "\xE2\x96\xAA"};
        return bullets[l % 3];
    }
    switch (l % 3) {
    case 0:
        return std::to_string(n) + ".";
    case 1: {
        // Letters repeat after z: 27 gives "aa." and 28 gives "bb.". The count is at least 1 here,
        // so the subtraction cannot wrap, and the cap of 780 holds the label to 30 letters.
        std::uint32_t m = std::min<std::uint32_t>(n, 780) - 1;
        return std::string(m / 26 + 1, static_cast<char>('a' + m % 26)) + ".";
    }
    default:
        return scribola_doc::section::roman(n) + ".";
    }
}

} // namespace scribola_formats::model
