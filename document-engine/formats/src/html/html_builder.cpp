// One HTML reading pass: elements opened and closed, paragraphs filled and
// finished, table cells and their alignment.
#include "html/html_builder.hpp"

#include <algorithm>

#include "core_base/text.hpp"

namespace scribola_formats::html {

namespace {

// No-break spaces such as U+00A0 and U+202F count as white space here, although finish_para's trim
// sets hold only ASCII blanks.
bool unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// An empty string passes, and one malformed byte sequence makes the whole string count as content.
bool only_unicode_space(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto d = core_base::text::utf8_decode(s, i);
        if (!d.valid || !unicode_space(d.c))
            return false;
        i += d.length;
    }
    return true;
}

// Codes above 4 give no alignment, so the paragraph's alignment stays unset.
std::optional<model::Align> align_of(std::uint8_t a) {
    switch (a) {
    case 0:
        return model::Align::Left;
    case 1:
        return model::Align::Center;
    case 2:
        return model::Align::Right;
    case 3:
        return model::Align::Justify;
    case 4:
        return model::Align::Distribute;
    default:
        return std::nullopt;
    }
}

} // namespace

// The first pass finds the innermost table, so that the second can stop just above it. Values 254
// and 255 are passed over on the way out, but the table's own value is returned as it stands. For
// a table with 1, a row with 255 and a cell with 2 the result is 2; were the cell 255 too, it
// would be 1.
std::uint8_t cell_alignment(const std::vector<El> &stack, std::size_t n) {
    n = std::min(n, stack.size());
    std::optional<std::size_t> table;
    for (std::size_t i = n; i-- > 0;)
        if (stack[i].kind == kTable) {
            table = i;
            break;
        }
    std::size_t stop = table ? *table + 1 : 0;
    for (std::size_t i = n; i-- > stop;)
        if (stack[i].align < 254)
            return stack[i].align;
    return table ? stack[*table].align : kNoAlign;
}

// The three counts must change together with the stack, and close_to takes off what is added here.
// An element pushed directly would make those subtractions wrong.
void Builder::push_el(El el) {
    open_heads += el.kind == kHead;
    open_pres += el.kind == kPre;
    open_breaks += el.break_before;
    stack.push_back(std::move(el));
}

// Returns the paragraph being filled or opens one. A new one takes its properties from the open
// elements, walking outward and stopping at the nearest cell or table, so that nothing outside a
// table shapes the text in it. Opening one also uses up page breaks and marks the list item, so
// call it only when there is content to add.
model::Para &Builder::current_para() {
    if (para)
        return *para;
    model::Para p;
    std::optional<std::uint8_t> kind_found;
    std::size_t lists = 0;
    std::uint8_t list_level = 0;
    El *item = nullptr;
    std::optional<std::uint8_t> align;
    std::optional<std::pair<std::int32_t, float>> spacing;
    for (std::size_t i = stack.size(); i-- > 0;) {
        El &e = stack[i];
        if (e.kind == kTable)
            break;
        // The innermost heading, quote or preformatted element decides the kind: a heading inside
        // a quote gives a heading.
        if (!kind_found) {
            if (e.kind == kHeading) {
                p.kind = model::ParaKind::Heading;
                // A level of 0 becomes 1 and a level of 9 becomes 6.
                p.level = static_cast<std::uint8_t>(std::clamp<int>(e.level == 0 ? 1 : e.level, 1, 6));
                kind_found = e.kind;
            } else if (e.kind == kQuote) {
                p.kind = model::ParaKind::Quote;
                kind_found = e.kind;
            } else if (e.kind == kPre) {
                p.kind = model::ParaKind::Code;
                kind_found = e.kind;
            }
        }
        if (e.kind == kList) {
            if (lists == 0)
                list_level = e.level;
            ++lists;
        }
        if (e.kind == kItem && !item)
            item = &e;
        // A block with 254 ends the search too, and align_of then turns it into no alignment.
        if (!align && e.kind != kInline && e.align != kNoAlign)
            align = e.align;
        if (!spacing && e.kind != kInline && e.spacing_rule != -1)
            spacing = std::make_pair(e.spacing_rule, e.spacing);
        // The walk ends at the cell, so row and table alignment must be fetched by cell_alignment,
        // which looks further out.
        if (e.kind == kCell) {
            if (!align)
                align = cell_alignment(stack, i + 1);
            break;
        }
    }
    if (align)
        p.align = align_of(*align);
    if (spacing) {
        if (spacing->first == 0)
            p.line_spacing = model::LineSpacing::multiple(spacing->second);
        else
            p.line_spacing = model::LineSpacing::exactly(spacing->second);
    }
    // The level counts from zero and stops at 8: an item inside three nested lists gets level 2.
    // The innermost list alone decides whether it is numbered.
    if (lists > 0 && item) {
        model::ListInfo li;
        li.start = 1;
        li.level = static_cast<std::uint8_t>(std::min<std::size_t>(lists - 1, 8));
        li.ordered = list_level == 1;
        p.list = li;
        // The first paragraph of an item reads false here and later ones read true, which lets
        // finish_para join them to the first.
        item_cont = item->has_para;
        item->has_para = true;
    } else {
        item_cont = false;
    }
    bool broke = false;
    for (std::size_t i = stack.size(); open_breaks > 0 && i-- > 0;) {
        El &e = stack[i];
        if (e.kind == kCell)
            break;
        // Clearing the flag gives the break to one paragraph only. The count drops with it,
        // because close_to will then subtract nothing for this element.
        bool was = e.break_before;
        e.break_before = false;
        if (was) {
            --open_breaks;
            broke = true;
            break;
        }
    }
    if (broke) {
        p.page_break_before = true;
    } else {
        p.page_break_before = pending_break;
        pending_break = false;
    }
    para = std::move(p);
    return *para;
}

void Builder::file_block(model::FBlock b) {
    if (containers.empty())
        containers.emplace_back();
    containers.back().push_back(std::move(b));
}

// Trims the open paragraph and then files it, joins it to the previous list paragraph or drops it.
// The builder's paragraph state is reset before any of these exits, so the next paragraph starts
// clean.
void Builder::finish_para() {
    if (!para)
        return;
    model::Para p = std::move(*para);
    para.reset();
    bool was_ends_pre = ends_pre;
    bool was_starts_pre = starts_pre.value_or(false);
    ends_pre = false;
    starts_pre.reset();
    static constexpr std::string_view kCrLf = "\r\n";
    static constexpr std::string_view kBlank = " \t\r\n";
    // A side that came from preformatted text loses just its line breaks, while the other side
    // loses blanks as well. If nothing but white space is left, both sides get the full trim. Code
    // paragraphs keep everything.
    if (p.kind != model::ParaKind::Code) {
        p.trim_with(was_starts_pre ? kCrLf : kBlank, was_ends_pre ? kCrLf : kBlank);
        if (only_unicode_space(p.text()))
            p.trim_with(kBlank, kBlank);
    }
    // A lone no-break space survives the trim and is filed as an empty paragraph, before the check
    // below could drop it.
    if (p.inlines.size() == 1) {
        auto *t = std::get_if<model::Text>(&p.inlines[0]);
        if (t && t->text == "\xC2\xA0") {
            p.inlines.clear();
            item_cont = false;
            file_block(std::move(p));
            return;
        }
    }
    bool empty = std::all_of(p.inlines.begin(), p.inlines.end(), [](const model::Inline &i) {
        auto *t = std::get_if<model::Text>(&i);
        return t && t->text.empty();
    });
    // Empty list items and empty code lines are kept; other empty paragraphs vanish.
    if (empty && !p.list && p.kind != model::ParaKind::Code)
        return;
    bool cont = item_cont;
    item_cont = false;
    // Two paragraphs "a" and "b" in one item become a single list paragraph "a\nb". If a nested
    // list came between them, the levels differ and the second is filed on its own.
    if (cont && p.list && !containers.empty() && !containers.back().empty()) {
        model::Para *last = containers.back().back().para();
        if (last && last->list && last->list->level == p.list->level) {
            last->push_text("\n", model::Fmt{});
            for (auto &i : p.inlines)
                last->inlines.push_back(std::move(i));
            return;
        }
    }
    file_block(std::move(p));
}

// Closes elements from the innermost outward until depth of them remain, so passing an element's
// own index closes that element too.
void Builder::close_to(std::size_t depth) {
    while (stack.size() > depth) {
        El e = std::move(stack.back());
        stack.pop_back();
        open_heads -= e.kind == kHead;
        open_pres -= e.kind == kPre;
        open_breaks -= e.break_before;
        // A break_before still set means that no paragraph took it, so it passes to the next one.
        if (e.break_before || e.break_after)
            pending_break = true;
        // This must come before the cell is handled: the paragraph has to land in the cell's
        // container before that container is taken away.
        if (e.kind != kInline)
            finish_para();
        if (e.kind == kCell) {
            std::vector<model::FBlock> blocks;
            // The bottom container holds the document's own blocks and must stay.
            if (containers.size() > 1) {
                blocks = std::move(containers.back());
                containers.pop_back();
            }
            model::Cell cell;
            if (!cells.empty()) {
                cell = std::move(cells.back());
                cells.pop_back();
            }
            cell.blocks = std::move(blocks);
            if (!tables.empty()) {
                TableB &t = tables.back();
                if (!t.row)
                    t.row.emplace();
                t.row->push_back(std::move(cell));
            }
        } else if (e.kind == kRow) {
            if (!tables.empty() && tables.back().row) {
                tables.back().rows.push_back(std::move(*tables.back().row));
                tables.back().row.reset();
            }
        } else if (e.kind == kTable && !tables.empty()) {
            TableB t = std::move(tables.back());
            tables.pop_back();
            // Cells that were gathered without a row being closed still form the last row.
            if (t.row)
                t.rows.push_back(std::move(*t.row));
            std::erase_if(t.rows, [](const auto &r) { return r.empty(); });
            if (t.rows.size() > 32767)
                t.rows.resize(32767);
            // A table without any filled row leaves no block, and closing goes on with the
            // elements around it.
            if (t.rows.empty())
                continue;
            model::FTable ft;
            ft.rows = std::move(t.rows);
            ft.borderless = !t.border;
            ft.insert_covered();
            file_block(std::move(ft));
        }
    }
}

} // namespace scribola_formats::html
