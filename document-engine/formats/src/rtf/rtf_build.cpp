// The RTF reader's building code: code pages and the font table, finished
// paragraphs with their styles and revision marks, tables, sections with
// their headers and footers, bookmarks and pictures.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include <unicode/ucnv.h>

#include "core_base/text.hpp"
#include "scribola_doc/encoding.hpp"
#include "shared/encodings.hpp"
#include "rtf/rtf_reader.hpp"
#include "scribola_formats/html.hpp"

namespace scribola_formats::rtf {

namespace {

using model::ParaKind;
namespace text = core_base::text;

// ---- code pages ------------------------------------------------------------------------

bool double_byte(std::uint16_t cp) { return cp == 932 || cp == 936 || cp == 949 || cp == 950; }

// The double-byte code pages are decoded by the charset converters of the
// platform's Unicode library. Their tables are nearly those of the web's
// "shift_jis", "gbk", "euc-kr" and "big5" decoders but not quite: byte 0x80
// of 932 and 936 gives U+FFFD, and a few Big5-HKSCS pairs give private-use
// characters. A lead byte stays pending in the converter from one escape to
// the next.
const char *double_byte_converter(std::uint16_t cp) {
    switch (cp) {
    case 932: return "windows-31j";
    case 936: return "gb18030";
    case 949: return "windows-949";
    default: return "Big5-HKSCS";
    }
}

float twips(std::int32_t n) { return static_cast<float>(n) / 20.0f; }

bool borders_visible(const BorderSlots &b) {
    return std::any_of(b.begin(), b.end(), [](const auto &x) { return x && x->visible(); });
}

model::Borders as_borders(const BorderSlots &b) {
    model::Borders out;
    out.top = b[0];
    out.left = b[1];
    out.bottom = b[2];
    out.right = b[3];
    out.between = b[4];
    out.inside_v = b[5];
    return out;
}

} // namespace

// ---- code pages and the font table ----------------------------------------------

Reader::~Reader() {
    if (decoder.cnv)
        ucnv_close(decoder.cnv);
}

std::uint16_t Reader::code_page() const {
    if (st.font_code_page)
        return *st.font_code_page;
    if (default_font)
        if (auto it = font_code_pages.find(*default_font); it != font_code_pages.end())
            return it->second;
    return doc_code_page ? doc_code_page : 1252;
}

void Reader::push_byte(std::uint8_t b) {
    if (skip_left > 0) {
        --skip_left;
        return;
    }
    const std::uint16_t cp = code_page();
    if (double_byte(cp)) {
        if (!decoder.cnv || decoder.code_page != cp) {
            flush_bytes();
            UErrorCode status = U_ZERO_ERROR;
            decoder.cnv = ucnv_open(double_byte_converter(cp), &status);
            if (U_FAILURE(status)) {
                if (decoder.cnv)
                    ucnv_close(decoder.cnv);
                decoder.cnv = nullptr;
            } else {
                static const UChar REPLACEMENT[] = {0xFFFD};
                ucnv_setSubstString(decoder.cnv, REPLACEMENT, 1, &status);
            }
            decoder.code_page = cp;
        }
        if (decoder.cnv) {
            const char c = static_cast<char>(b);
            decode_bytes(std::string_view(&c, 1));
            return;
        }
    }
    flush_bytes();
    std::string s;
    text::utf8_append(s, scribola_doc::encoding::code_page_byte(cp, b));
    text(s);
}

namespace {

void run_decoder(UConverter *cnv, text::Utf16Decoder &utf16, std::string_view bytes, bool flush,
                 std::string &out) {
    const char *src = bytes.data();
    const char *end = src + bytes.size();
    std::array<UChar, 64> buf;
    UErrorCode status;
    do {
        UChar *target = buf.data();
        status = U_ZERO_ERROR;
        ucnv_toUnicode(cnv, &target, buf.data() + buf.size(), &src, end, nullptr, flush, &status);
        // A surrogate pair may be split between two buffers, or two calls.
        utf16.append(out, std::u16string_view(buf.data(), std::size_t(target - buf.data())));
    } while (status == U_BUFFER_OVERFLOW_ERROR);
    if (flush)
        utf16.finish(out);
}

} // namespace

void Reader::decode_bytes(std::string_view bytes) {
    if (!decoder.cnv)
        return;
    std::string out;
    run_decoder(decoder.cnv, decoder.utf16, bytes, false, out);
    if (!out.empty())
        text(out);
}

void Reader::flush_bytes() {
    if (!decoder.cnv)
        return;
    std::string out;
    run_decoder(decoder.cnv, decoder.utf16, {}, true, out);
    ucnv_close(decoder.cnv);
    decoder.cnv = nullptr;
    decoder.code_page = 0;
    if (!out.empty())
        text(out);
}

void Reader::end_font() {
    std::string_view name = text::trim_white_space(font_name);
    while (!name.empty() && name.back() == ';')
        name.remove_suffix(1);
    name = text::trim_white_space(name);
    const std::string taken(name);
    font_name.clear();
    if (taken.empty() || font_names.size() >= 4096)
        return;
    font_names[font_number] = taken;
    if (entry_code_page) {
        font_code_pages[font_number] = *entry_code_page;
        entry_code_page.reset();
    }
}

// ---- paragraphs, styles and revision marks ---------------------------------------------

model::RevMark Reader::rev_mark(std::int32_t author_ix, std::int32_t dttm) const {
    model::RevMark m;
    m.author = author_ix >= 0 && static_cast<std::size_t>(author_ix) < authors.size()
                   ? authors[static_cast<std::size_t>(author_ix)]
                   : std::string("Unknown");
    m.date = dttm_to_iso(static_cast<std::uint32_t>(dttm)).value_or(std::string());
    return m;
}

Fmt Reader::run_fmt() {
    Fmt f = st.fmt;
    if (st.revised)
        f.ins = rev_mark(st.rev_author, st.rev_date);
    if (st.deleted)
        f.del = rev_mark(st.rev_author_del, st.rev_date_del);
    if (st.old_char_props) {
        // Replay the recorded words on the current formatting to learn the old one.
        St saved = st;
        St scratch;
        scratch.fmt = st.fmt;
        scratch.fmt.link.reset();
        scratch.fmt.ins.reset();
        scratch.fmt.del.reset();
        scratch.fmt.change.reset();
        scratch.dest = Dest::FormatChange;
        scratch.dest_kind = static_cast<std::uint8_t>(ChangeKind::Chars);
        const auto words = st.old_char_props;
        st = std::move(scratch);
        for (const Word &w : *words)
            control(w.name, w.has, w.param, false, false);
        model::FmtChange change{rev_mark(saved.change_author, saved.change_date), st.fmt};
        st = std::move(saved);
        f.change = std::move(change);
    }
    return f;
}

void Reader::paragraph_mark() {
    story.para.ins.reset();
    story.para.del.reset();
    if (st.revised)
        story.para.ins = rev_mark(st.rev_author, st.rev_date);
    if (st.deleted)
        story.para.del = rev_mark(st.rev_author_del, st.rev_date_del);
    end_paragraph(false);
}

std::pair<std::optional<ParaKind>, std::uint8_t> Reader::style_kind(std::int32_t style) const {
    auto it = style_names.find(style);
    if (it == style_names.end())
        return {std::nullopt, 0};
    const std::string name = text::ascii_lower(it->second);
    if (name.size() > 7 && name.compare(0, 7, "heading") == 0) {
        std::string_view rest = text::trim_white_space(std::string_view(name).substr(7));
        if (!rest.empty() && rest.front() == '+')
            rest.remove_prefix(1);
        if (!rest.empty() &&
            std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            // The limit is on the value: "heading 0002" is level 2.
            const std::string_view digits = rest.substr(std::min(rest.find_first_not_of('0'), rest.size() - 1));
            const int v = digits.size() <= 3 ? std::stoi(std::string(digits)) : 256;
            if (v <= 255)
                return {ParaKind::Heading, static_cast<std::uint8_t>(v == 0 ? 1 : std::min(v, 6))};
        }
    }
    if (style == 0)
        return {std::nullopt, 0};
    if (name == "code" || name == "plain text" || name == "html preformatted")
        return {ParaKind::Code, 0};
    if (name == "title")
        return {ParaKind::Title, 0};
    if (name == "quote" || name == "intense quote")
        return {ParaKind::Quote, 0};
    return {std::nullopt, 0};
}

bool Reader::file_heading_level(std::uint8_t level) const {
    // Reckoned once for the style sheet, not again for each paragraph.
    if (!heading_levels) {
        heading_levels = 0;
        for (const auto &entry : style_names)
            if (const auto [kind, found] = style_kind(entry.first); entry.first != 0 && kind == ParaKind::Heading)
                *heading_levels |= static_cast<std::uint8_t>(1u << found);
    }
    return level < 8 && (*heading_levels >> level & 1u) != 0;
}

Para Reader::para_format(const St &s) const {
    Para p;
    auto [kind, level] = style_kind(s.style);
    if (kind) {
        p.kind = *kind;
        p.level = level;
    } else if (s.outline_level && *s.outline_level <= 8) {
        p.kind = ParaKind::Heading;
        p.level = static_cast<std::uint8_t>(std::min<int>(*s.outline_level, 5) + 1);
    }
    if (s.line_spacing < 0) {
        p.line_spacing = model::LineSpacing::exactly(
            std::clamp(static_cast<float>(-static_cast<std::int64_t>(s.line_spacing)) / 20.0f, 1.0f, 1584.0f));
    } else if (s.line_spacing > 0) {
        if (s.multiple_spacing)
            p.line_spacing = model::LineSpacing::multiple(
                std::clamp(static_cast<float>(s.line_spacing) / 240.0f, 0.06f, 132.0f));
        else
            p.line_spacing = model::LineSpacing::at_least(std::min(twips(s.line_spacing), 1584.0f));
    }
    auto spacing = [](std::optional<std::int32_t> v) -> std::optional<float> {
        if (!v)
            return std::nullopt;
        return std::max(std::clamp(twips(*v), -1584.0f, 1584.0f), 0.0f);
    };
    auto indent = [](std::optional<std::int32_t> v) -> std::optional<float> {
        if (!v)
            return std::nullopt;
        return std::clamp(twips(*v), -1584.0f, 1584.0f);
    };
    p.space_before = spacing(s.space_before);
    p.space_after = spacing(s.space_after);
    p.indent_left = indent(s.left_indent);
    p.indent_right = indent(s.right_indent);
    p.indent_first = indent(s.first_indent);
    // The box stands at the indents, the text inside it.
    if (borders_visible(s.borders)) {
        p.borders = as_borders(s.borders);
        model::set_text_inside_box(p);
    }
    if (s.list) {
        model::ListInfo li;
        li.level = std::min<std::uint8_t>(s.list_level, 8);
        li.ordered = false;
        if (auto o = list_overrides.find(*s.list); o != list_overrides.end())
            if (auto l = list_table.find(o->second); l != list_table.end() && l->second) {
                if (li.level < l->second->size()) {
                    const auto f = (*l->second)[li.level].format;
                    li.ordered = f != scribola_doc::section::NumFormat::Bullet && f != scribola_doc::section::NumFormat::None;
                }
                // Paragraphs of one list override number on from each other,
                // whatever stands between them.
                li.list = static_cast<std::uint32_t>(*s.list);
                li.levels = l->second;
            }
        p.list = li;
        if (auto name = style_names.find(s.style); name != style_names.end())
            p.list_style = name->second;
    }
    p.page_break_before = s.page_break_before;
    p.keep_next = s.keep_next;
    if (s.keep_lines)
        p.keep_lines = true;
    // The space between paragraphs of one style stands unless the paragraph
    // leaves it out, list items too.
    p.contextual_spacing = s.contextual;
    if (s.hyphenate)
        p.suppress_hyphens = !*s.hyphenate;
    p.widow_control = s.widows;
    if (!s.tabs.empty()) {
        auto tabs = s.tabs;
        std::stable_sort(tabs.begin(), tabs.end(), [](const auto &a, const auto &b) { return a.pos < b.pos; });
        p.tabs = std::move(tabs);
    }
    if (s.align <= 4)
        p.align = static_cast<model::Align>(s.align);
    if (s.frame)
        p.frame = *s.frame;
    return p;
}

void Reader::end_paragraph(bool in_cell) {
    Para taken = std::move(story.para);
    story.para = Para{};
    Para p = para_format(st);
    // A table's paragraphs placed on their own say where the whole table
    // stands, not a frame of each cell's text.
    if (in_cell || st.in_table)
        p.frame.reset();
    p.inlines = std::move(taken.inlines);
    p.ins = std::move(taken.ins);
    p.del = std::move(taken.del);
    if (p.kind == ParaKind::Normal && p.inlines.empty() && story.hrule)
        p.kind = ParaKind::Rule;
    // A paragraph without text is as tall as the text its mark is set in,
    // a horizontal rule's too (a writer sets its line in small type). A
    // list item's label wears its mark's face and size where its level
    // gives none: without them the label took the document's default
    // face beside text of another, and its line the taller of the two.
    if ((((p.kind == ParaKind::Normal || p.kind == ParaKind::Rule) && p.inlines.empty()) || p.list) &&
        (st.fmt.size || st.fmt.font)) {
        Fmt mark;
        mark.size = st.fmt.size;
        mark.font = st.fmt.font;
        p.mark = std::move(mark);
    }
    story.hrule = false;
    if (st.old_para_props)
        p.change = model::ParaChange{rev_mark(st.para_change_author, st.para_change_date), *st.old_para_props};

    // The text carries the look its style gave at \s and the words after
    // it changed (see `lay_style_look`), so a heading's, title's or quote's
    // style adds none of its own: a \b0 or an \i0 after a bold or italic
    // style stays. Only a code paragraph's engine style gives its runs a
    // face and size, so what equals them is left to it.
    Fmt implied;
    auto [skind, slevel] = style_kind(st.style);
    // A heading by its outline level alone keeps its own formatting, and
    // its kind's style takes none either. Where the file has a heading style
    // of that level, that style is the kind's, so a paragraph of another of
    // the file's styles stays a paragraph of its own style with the outline
    // level: as a heading it took the heading style's room above and its
    // keeping with the next, and a title page of empty outlined paragraphs
    // ran onto a second page.
    if (p.kind == ParaKind::Heading && skind != ParaKind::Heading) {
        if (st.style != 0 && style_defs.count(st.style) && file_heading_level(p.level)) {
            p.outline_level = static_cast<std::uint8_t>(p.level - 1);
            p.kind = ParaKind::Normal;
            p.level = 0;
        } else {
            outline_headings.insert(p.level);
        }
    }
    // What the engine's code style gives, monospaced at 10 points, and not
    // what the file's own style of the paragraph gives: the text keeps its
    // look from that style (see above), and pruning it to the file style's
    // size or face left the text in the engine style's, a 12-point listing
    // drawn at 10.
    if (p.kind == ParaKind::Code) {
        implied.code = true;
        implied.size = 10;
    }
    // A paragraph of another of the file's styles (a note's text in the
    // file's note style, say) is in the size that style gives where its
    // text says none, not in the size of the document's style of that use:
    // up its chain to Normal, where the style gives none of its own.
    if (p.kind == ParaKind::Normal && st.style != 0) {
        std::optional<float> size;
        for (const StyleDef *d : style_chain(st.style, false))
            if (!size && d->size)
                size = d->size;
        if (size)
            for (auto &item : p.inlines)
                if (auto *t = std::get_if<model::Text>(&item); t && !t->fmt.size)
                    t->fmt.size = size;
    }
    for (auto &item : p.inlines)
        if (auto *t = std::get_if<model::Text>(&item)) {
            prune_implied(p.kind, implied, t->fmt);
            if (t->fmt.change)
                prune_implied(p.kind, implied, t->fmt.change->old);
        }
    story.has_content = false;
    if (in_cell || st.in_table) {
        story.cell_blocks.emplace_back(std::move(p));
    } else {
        end_table();
        story.blocks.emplace_back(std::move(p));
    }
}

void Reader::end_style() {
    std::string_view name = text::trim_white_space(style_name);
    while (!name.empty() && name.back() == ';')
        name.remove_suffix(1);
    name = text::trim_white_space(name);
    const std::string taken(name);
    style_name.clear();
    StyleDef def = style_def;
    style_def = StyleDef{};
    def.para = para_format(style_state);
    def.para.kind = model::ParaKind::Normal;
    def.para.level = 0;
    style_state = St{};
    if (style_names.size() < 4096) {
        style_names[style_number] = taken;
        heading_levels.reset();
        style_defs[style_number] = def;
    }
    style_number = 0;
}

std::vector<const StyleDef *> Reader::style_chain(std::int32_t style, bool above_normal) const {
    std::vector<const StyleDef *> out;
    std::vector<std::int32_t> seen;
    for (std::optional<std::int32_t> s = style; s && !(above_normal && *s == 0) && seen.size() < 16;) {
        if (std::find(seen.begin(), seen.end(), *s) != seen.end())
            break;
        seen.push_back(*s);
        auto def = style_defs.find(*s);
        if (def == style_defs.end())
            break;
        out.push_back(&def->second);
        s = def->second.based_on;
    }
    return out;
}

void Reader::lay_style_look(Fmt &f, std::int32_t style) const {
    std::optional<bool> bold, italic;
    std::optional<float> size;
    std::optional<std::int32_t> font;
    std::optional<model::Rgb> color;
    for (const StyleDef *d : style_chain(style, false)) {
        if (!bold && d->bold != 2)
            bold = d->bold == 1;
        if (!italic && d->italic != 2)
            italic = d->italic == 1;
        if (!size && d->size)
            size = d->size;
        if (!font && d->font)
            font = d->font;
        if (!color && d->color)
            color = d->color;
    }
    if (bold)
        f.bold = *bold;
    if (italic)
        f.italic = *italic;
    if (size)
        f.size = size;
    if (color)
        f.color = color;
    if (font)
        if (auto name = font_names.find(*font); name != font_names.end()) {
            f.code = model::is_mono(name->second);
            f.font = name->second;
        }
}

void Reader::file_styles(model::FDoc &out) const {
    auto font_of = [&](const StyleDef &d, Fmt &f) {
        if (!d.font)
            return;
        if (auto name = font_names.find(*d.font); name != font_names.end()) {
            f.code = model::is_mono(name->second);
            f.font = name->second;
        }
    };
    auto spacing_of = [](const Para &from, Para &to) {
        for (auto [slot, v] : {std::pair{&to.space_before, &from.space_before}, {&to.space_after, &from.space_after},
                               {&to.indent_left, &from.indent_left}, {&to.indent_right, &from.indent_right},
                               {&to.indent_first, &from.indent_first}})
            if (!*slot && *v)
                *slot = *v;
        if (!to.line_spacing)
            to.line_spacing = from.line_spacing;
        if (!to.align)
            to.align = from.align;
        to.keep_next = to.keep_next || from.keep_next;
        if (!to.keep_lines)
            to.keep_lines = from.keep_lines;
    };
    if (auto normal = style_defs.find(0); normal != style_defs.end()) {
        model::FStyle base;
        base.fmt.size = normal->second.size;
        base.fmt.color = normal->second.color;
        font_of(normal->second, base.fmt);
        base.fmt.code = false;
        // A paragraph's spacing, indents and line spacing are the ones
        // written after its \pard: the Normal style's are not laid under
        // the paragraphs that leave them out, as the office suite reads them.
        out.base = std::move(base);
    }
    for (const auto &[number, name] : style_names) {
        const auto found = style_kind(number);
        const std::optional<ParaKind> kind = found.first;
        const std::uint8_t level = found.second;
        if (number == 0 || !kind ||
            (*kind != ParaKind::Heading && *kind != ParaKind::Title && *kind != ParaKind::Quote))
            continue;
        const bool taken = std::any_of(out.styles.begin(), out.styles.end(), [&](const model::FStyle &f) {
            return f.kind == *kind && f.level == level;
        });
        if (taken)
            continue;
        model::FStyle fs;
        fs.kind = *kind;
        fs.level = level;
        // The chain up to, not into, the Normal style every paragraph
        // starts from. Its weight, slant and colour are in the text itself
        // (laid there at \s, then changed by the words after it), which a
        // style's could not be turned off over; its size and face stay, for
        // text typed into the paragraph.
        for (const StyleDef *d : style_chain(number, true)) {
            if (!fs.fmt.size)
                fs.fmt.size = d->size;
            if (!fs.fmt.font && !fs.fmt.code)
                font_of(*d, fs.fmt);
            spacing_of(d->para, fs.para);
        }
        fs.fmt.bold = false;
        fs.fmt.italic = false;
        out.styles.push_back(std::move(fs));
    }
    for (const std::uint8_t level : outline_headings) {
        const bool taken = std::any_of(out.styles.begin(), out.styles.end(), [&](const model::FStyle &f) {
            return f.kind == ParaKind::Heading && f.level == level;
        });
        if (taken)
            continue;
        model::FStyle fs;
        fs.kind = ParaKind::Heading;
        fs.level = level;
        fs.fmt.bold = false;
        fs.fmt.italic = false;
        out.styles.push_back(std::move(fs));
    }
}

void Reader::end_author() {
    std::string taken(text::trim_white_space(author));
    author.clear();
    if (authors.size() < 10000)
        authors.push_back(std::move(taken));
}

// ---- tables --------------------------------------------------------------------------

void Reader::end_cell() {
    end_paragraph(true);
    std::vector<FBlock> blocks = std::move(story.cell_blocks);
    story.cell_blocks.clear();
    if (story.row_cells.size() >= 63)
        return;
    Cell c;
    c.blocks = std::move(blocks);
    story.row_cells.push_back(std::move(c));
}

std::array<float, 4> Padding::points(const Padding &row, std::int32_t beside) const {
    std::array<float, 4> out{0, twips(beside), 0, twips(beside)};
    for (std::size_t i = 0; i < 4; ++i) {
        const Padding *from = value[i] && in_twips[i]           ? this
                              : row.value[i] && row.in_twips[i] ? &row
                                                                : nullptr;
        if (from)
            out[i] = twips(*from->value[i]);
    }
    return out;
}

void Reader::end_row() {
    if (story.has_content)
        end_cell();
    std::vector<Cell> cells = std::move(story.row_cells);
    story.row_cells.clear();
    std::vector<Cell> kept;
    std::vector<std::int32_t> edges;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const CellDef def = i < story.cell_defs.size() ? story.cell_defs[i] : CellDef{};
        const auto edge = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(std::int64_t{def.right_edge} - story.row_left,
                                     std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
        if (def.hmerge == 2 && !edges.empty())
            edges.back() = edge;
        else
            edges.push_back(edge);
        Cell &c = cells[i];
        if (borders_visible(def.borders))
            c.borders = as_borders(def.borders);
        c.shading = def.shading;
        c.padding = def.padding.points(story.row_padding, story.row_gap);
        if (def.valign <= 2)
            c.valign = static_cast<model::VAlign>(def.valign);
        c.header = story.header_row;
        c.row_kept = story.row_kept;
        if (def.vmerge == 1)
            c.rowspan = 2;
        else if (def.vmerge == 2)
            c.covered = true;
        if (def.hmerge == 2 && !kept.empty()) {
            kept.back().colspan = std::min<std::uint32_t>(kept.back().colspan + 1, 63);
            continue;
        }
        kept.push_back(std::move(c));
    }
    if (!kept.empty() && story.rows.size() <= 32766) {
        if (story.rows.empty()) {
            story.table_left = twips(story.row_left) - Padding{}.points(story.row_padding, story.row_gap)[1];
            story.table_align = story.row_align;
        }
        story.table_autofit = story.table_autofit || story.row_autofit;
        edges.resize(std::min(edges.size(), kept.size()));
        story.rows.push_back(std::move(kept));
        story.row_edges.push_back(std::move(edges));
    }
}

void Reader::end_table() {
    if (!story.cell_blocks.empty()) {
        Cell c;
        c.blocks = std::move(story.cell_blocks);
        story.cell_blocks.clear();
        story.row_cells.push_back(std::move(c));
        end_row();
    } else if (!story.row_cells.empty()) {
        end_row();
    }
    if (story.rows.empty())
        return;
    auto rows = std::move(story.rows);
    auto edges = std::move(story.row_edges);
    story.rows.clear();
    story.row_edges.clear();
    // A row whose edges cannot place its cells (more cells than \cellx, an
    // edge that does not rise) shares the widest sound row's width equally
    // among its cells. Letting that one row void the whole table's grid left
    // every row of it to be sized by its text alone: the rows that follow
    // each other in a page written from HTML (a row of a nested table with
    // cells written past its definitions, then rows whose last cell is given
    // 480 pt) came out with that cell a few letters wide. Only a table with
    // no sound row, or with more than 63 distinct edges, has no grid.
    const auto sound = [&](std::size_t r) {
        const auto &list = edges[r];
        bool ok = !list.empty() && list.size() == rows[r].size() && list.front() >= 1;
        for (std::size_t k = 1; ok && k < list.size(); ++k)
            ok = list[k] > list[k - 1];
        return ok;
    };
    bool valid = rows.size() == edges.size();
    std::int32_t widest_sound = 0;
    for (std::size_t r = 0; valid && r < rows.size(); ++r)
        if (sound(r))
            widest_sound = std::max(widest_sound, edges[r].back());
    // The edges of the sound rows: a row that gives every cell an edge but
    // one that does not rise (a writer's empty row of two cells at one edge)
    // takes, for that cell, the next of them past the edge before it, so that
    // its cells stand on the table's own columns. Shared out equally, its
    // edges made columns of their own that no other row had, and the cells
    // of every row beside them stood at widths the file never gave.
    std::vector<std::int32_t> sound_edges;
    for (std::size_t r = 0; valid && r < rows.size(); ++r)
        if (sound(r))
            sound_edges.insert(sound_edges.end(), edges[r].begin(), edges[r].end());
    std::sort(sound_edges.begin(), sound_edges.end());
    const auto risen = [&](std::size_t r) {
        auto list = edges[r];
        if (list.size() != rows[r].size())
            return false;
        std::int32_t prev = 0;
        for (auto &e : list) {
            if (e <= prev) {
                const auto next = std::upper_bound(sound_edges.begin(), sound_edges.end(), prev);
                if (next == sound_edges.end())
                    return false;
                e = *next;
            }
            prev = e;
        }
        edges[r] = std::move(list);
        return true;
    };
    for (std::size_t r = 0; valid && r < rows.size(); ++r) {
        if (sound(r) || risen(r))
            continue;
        const auto n = static_cast<std::int64_t>(rows[r].size());
        valid = widest_sound >= n;
        auto &list = edges[r];
        list.resize(rows[r].size());
        for (std::int64_t k = 0; valid && k < n; ++k)
            list[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(widest_sound * (k + 1) / n);
    }
    std::vector<std::int32_t> distinct;
    for (const auto &list : edges)
        for (auto e : list)
            if (e > 0)
                distinct.push_back(e);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    valid = valid && distinct.size() <= 63;
    model::FTable t;
    if (valid) {
        for (std::size_t r = 0; r < rows.size(); ++r) {
            std::int32_t prev = 0;
            for (std::size_t c = 0; c < rows[r].size(); ++c) {
                const std::int32_t edge = edges[r][c];
                const auto span = std::count_if(distinct.begin(), distinct.end(),
                                                [&](std::int32_t e) { return e > prev && e <= edge; });
                rows[r][c].colspan = static_cast<std::uint32_t>(std::max<std::ptrdiff_t>(span, 1));
                prev = edge;
            }
        }
        // A row wider than 32767 twips (a width no 16-bit count holds, and no
        // page is that wide) gives its cells' widths as shares of the text
        // width, not as twips: an office suite writes a table of relative
        // columns so, with its last edge at 65535. Such a table is scaled to
        // the text width by its widest row; taken as twips, its last column
        // ran far past the page and the others stood out of proportion.
        std::int64_t widest = 0;
        for (const auto &list : edges)
            widest = std::max<std::int64_t>(widest, list.back());
        float scale = 1;
        if (widest > 32767)
            scale = model::text_width_of(section_props(section, doc_page)) / twips(static_cast<std::int32_t>(widest));
        std::int32_t prev = 0;
        for (auto e : distinct) {
            t.widths.push_back(twips(e - prev) * scale);
            prev = e;
        }
    }
    // The row's own padding stands out from \trleft, and the first cell's
    // text its padding in from that edge: a cell padded as its row has its
    // text at \trleft (the document's tables measure their place to that
    // text).
    const auto &pad = rows.front().front().padding;
    t.indent = story.table_left + (pad ? (*pad)[1] : 0.0f);
    if (story.table_align != 0)
        t.align = story.table_align == 1 ? model::Align::Center : model::Align::Right;
    t.rows = std::move(rows);
    t.borderless = true;
    t.fixed = !story.table_autofit;
    story.table_autofit = false;
    story.blocks.emplace_back(std::move(t));
}

// ---- sections, headers and footers -----------------------------------------------------

bool Reader::section_word(const std::string &n, bool has, std::int32_t param) {
    const std::int32_t N = has ? param : 0;
    const bool on = !has || param != 0;
    // Words met inside a header, a footer, a note or a shape's text are not
    // the body's section's.
    SectionRecord scratch;
    SectionRecord &s = in_body_story() ? section : scratch;
    if (n == "sectd") {
        s = SectionRecord{};
        for (auto [to, from] : {std::pair{&doc_page.width, &sheet_page.width}, {&doc_page.height, &sheet_page.height},
                                {&doc_page.left, &sheet_page.left}, {&doc_page.right, &sheet_page.right},
                                {&doc_page.top, &sheet_page.top}, {&doc_page.bottom, &sheet_page.bottom}})
            if (!*to)
                *to = *from;
        sheet_page = PageRecord{};
    }
    else if (n == "pgwsxn") s.page.width = N;
    else if (n == "pghsxn") s.page.height = N;
    else if (n == "marglsxn") s.page.left = N;
    else if (n == "margrsxn") s.page.right = N;
    else if (n == "margtsxn") s.page.top = N;
    else if (n == "margbsxn") s.page.bottom = N;
    else if (n == "headery") s.page.header = N;
    else if (n == "footery") s.page.footer = N;
    else if (n == "lndscpsxn") { s.page.landscape = on; s.landscape_given = true; }
    else if (n == "cols") s.cols = N;
    else if (n == "colsx") s.colsx = N;
    else if (n == "colno") s.colno = static_cast<std::size_t>(std::clamp(N, 1, 45));
    else if ((n == "colw" || n == "colsr") && s.colno) {
        if (s.col_widths.size() < s.colno)
            s.col_widths.resize(s.colno, {-1, 0});
        (n == "colw" ? s.col_widths[s.colno - 1].first : s.col_widths[s.colno - 1].second) = std::max(N, 0);
    }
    else if (n == "pgnstarts") s.pgnstarts = N;
    else if (n == "linebetcol") s.separator = on;
    else if (n == "pgnrestart") s.restart = true;
    else if (n == "pgncont") s.restart = false;
    else if (n == "titlepg") s.title_page = on;
    else if (n == "sbkpage") s.break_kind = 0;
    else if (n == "sbknone") s.break_kind = 1;
    else if (n == "sbkeven") s.break_kind = 2;
    else if (n == "sbkodd") s.break_kind = 3;
    else if (n == "sbkcol") s.break_kind = 4;
    else if (n == "pgndec") s.num_format = 0;
    else if (n == "pgnucrm") s.num_format = 1;
    else if (n == "pgnlcrm") s.num_format = 2;
    else if (n == "pgnucltr") s.num_format = 3;
    else if (n == "pgnlcltr") s.num_format = 4;
    else return false;
    return true;
}

model::SectionProps section_props(const SectionRecord &s, const PageRecord &doc) {
    auto pick = [](std::optional<std::int32_t> a, std::optional<std::int32_t> b) { return a ? a : b; };
    auto ranged = [](std::optional<std::int32_t> v, float lo, float hi, float fallback) {
        if (!v)
            return fallback;
        const float x = twips(*v);
        return std::isfinite(x) && x >= lo && x <= hi ? x : fallback;
    };
    float w = ranged(pick(s.page.width, doc.width), 72, 1584, 612);
    float h = ranged(pick(s.page.height, doc.height), 72, 1584, 792);
    float l = ranged(pick(s.page.left, doc.left), 0, 720, 72);
    float r = ranged(pick(s.page.right, doc.right), 0, 720, 72);
    float t = ranged(pick(s.page.top, doc.top), 0, 720, 72);
    float b = ranged(pick(s.page.bottom, doc.bottom), 0, 720, 72);
    const float header = ranged(pick(s.page.header, doc.header), 0, 720, 36);
    const float footer = ranged(pick(s.page.footer, doc.footer), 0, 720, 36);
    const bool landscape = (s.page.width || s.page.height || s.landscape_given) ? s.page.landscape
                                                                                : doc.landscape;
    if (landscape && w < h)
        std::swap(w, h);
    if (w - l - r < 72)
        l = r = 72;
    if (h - t - b < 72)
        t = b = 72;
    model::SectionProps out;
    out.page_w = w;
    out.page_h = h;
    out.margin_top = t;
    out.margin_bottom = b;
    out.margin_left = l;
    out.margin_right = r;
    out.header = header;
    out.footer = footer;
    out.gutter = 0;
    out.landscape = w > h;
    out.columns.count = static_cast<std::uint32_t>(std::clamp(s.cols.value_or(1), 1, 45));
    out.columns.space = s.colsx ? std::clamp(twips(*s.colsx), 0.0f, 1584.0f) : 36.0f;
    out.columns.separator = s.separator;
    if (out.columns.count >= 2 && s.col_widths.size() == out.columns.count &&
        std::all_of(s.col_widths.begin(), s.col_widths.end(), [](const auto &c) { return c.first > 0; }))
        for (std::size_t i = 0; i < s.col_widths.size(); ++i)
            out.columns.widths.emplace_back(std::clamp(twips(s.col_widths[i].first), 18.0f, 1584.0f),
                                            i + 1 < s.col_widths.size()
                                                ? std::clamp(twips(s.col_widths[i].second), 0.0f, 1584.0f)
                                                : 0.0f);
    out.title_page = s.title_page;
    out.start = static_cast<scribola_doc::section::SectionStart>(s.break_kind);
    out.page_num_format = static_cast<scribola_doc::section::NumFormat>(s.num_format);
    if (s.restart) {
        out.page_num_start = static_cast<std::uint32_t>(std::clamp(s.pgnstarts.value_or(1), 0, 32767));
        out.page_num_set = true;
    } else {
        // Numbering goes on from the section before: no start of its own
        // (a start of 0 would number the pages from 0).
        out.page_num_start.reset();
    }
    return out;
}

void Reader::section_break() {
    paragraph_mark();
    if (!in_body_story() || st.in_table || section_breaks >= 9999)
        return;
    ++section_breaks;
    model::SectionProps props = section_props(section, doc_page);
    if (!story.blocks.empty())
        if (Para *p = story.blocks.back().para()) {
            p->section = std::move(props);
            section_headers.push_back(std::move(headers));
            headers.clear();
        }
}

void Reader::swap_story(Story &other) { std::swap(story, other); }

void Reader::start_header_footer(bool footer, std::uint8_t which) {
    saved_body.emplace();
    swap_story(*saved_body);
    hf_depth = depth();
    hf_kind = footer ? 1 : 0;
    hf_which = which;
    hf_open = true;
    st.in_table = false;
}

void Reader::end_header_footer() {
    if (!hf_open)
        return;
    if (story.has_content || !story.para.inlines.empty())
        end_paragraph(false);
    end_table();
    swap_story(*saved_body);
    std::vector<FBlock> blocks = std::move(saved_body->blocks);
    saved_body.reset();
    std::erase_if(headers, [&](const HeaderFooter &h) { return h.kind == hf_kind && h.which == hf_which; });
    if (headers.size() < 16)
        headers.push_back(HeaderFooter{hf_kind, hf_which, std::move(blocks)});
    hf_open = false;
}

// ---- notes and text boxes -------------------------------------------------------------------

namespace {

constexpr std::size_t MAX_STORIES = 4;
// Notes and text boxes in one file, at most: each becomes a part of the
// document.
constexpr std::size_t MAX_STORY_COUNT = 100'000;

// A colour of a shape property: red in the low byte, then green and blue.
std::optional<model::Rgb> shape_color(std::string_view v) {
    auto n = parse_int(v);
    if (!n || *n > 0xFFFFFF)
        return std::nullopt;
    return model::Rgb{static_cast<std::uint8_t>(*n & 0xFF), static_cast<std::uint8_t>((*n >> 8) & 0xFF),
                      static_cast<std::uint8_t>((*n >> 16) & 0xFF)};
}

} // namespace

// Footnotes, endnotes and the text of shapes are read as stories of their
// own rather than dropped with their groups: a note's text and a text box's
// text are the user's text, and a document saved again would lose them.
bool Reader::story_word(const std::string &n, bool has, std::int32_t param) {
    const std::int32_t N = has ? param : 0;
    auto skip = [&] {
        st.dest = Dest::Skip;
        return true;
    };
    if (st.dest == Dest::ShapeName || st.dest == Dest::ShapeValue)
        return true;
    // In a shape's instructions only its place, its properties and its
    // text count.
    if (st.dest == Dest::ShapeInst || st.dest == Dest::ShapeProp) {
        if (!shape)
            return skip();
        if (st.dest == Dest::ShapeProp) {
            if (n == "sn" || n == "sv")
                st.dest = n == "sn" ? Dest::ShapeName : Dest::ShapeValue;
            return true;
        }
        if (n == "shpleft") shape->left = N;
        else if (n == "shptop") shape->top = N;
        else if (n == "shpright") shape->right = N;
        else if (n == "shpbottom") shape->bottom = N;
        else if (n == "shpwr") shape->wrap = N;
        else if (n == "shpbxmargin" || n == "shpbxpage" || n == "shpbxcolumn")
            shape->rel_h = n == "shpbxmargin" ? 0 : n == "shpbxpage" ? 1 : 2;
        else if (n == "shpbymargin" || n == "shpbypage" || n == "shpbypara")
            shape->rel_v = n == "shpbymargin" ? 0 : n == "shpbypage" ? 1 : 2;
        else if (n == "sp") {
            shape->name.clear();
            shape->value.clear();
            st.dest = Dest::ShapeProp;
        } else if (n == "shptxt") {
            if (open_stories.size() >= MAX_STORIES || shape->text || stories_read >= MAX_STORY_COUNT)
                return skip();
            st.dest = Dest::Body;
            start_story(OpenStory::Kind::TextBox);
        }
        return true;
    }
    if (n == "ftnalt") {
        if (!open_stories.empty() && open_stories.back().kind == OpenStory::Kind::Note)
            open_stories.back().endnote = true;
        return true;
    }
    if (n == "footnote") {
        const bool in_note = std::any_of(open_stories.begin(), open_stories.end(),
                                         [](const OpenStory &o) { return o.kind == OpenStory::Kind::Note; });
        if (st.dest != Dest::Body || hf_open || in_note || open_stories.size() >= MAX_STORIES ||
            stories_read >= MAX_STORY_COUNT)
            return skip();
        start_story(OpenStory::Kind::Note);
        return true;
    }
    if (n == "shpinst") {
        if (st.dest != Dest::Body || shape || open_stories.size() >= MAX_STORIES)
            return skip();
        shape = ShapeRecord{};
        shape->depth = depth();
        st.dest = Dest::ShapeInst;
        return true;
    }
    return false;
}

void Reader::start_story(OpenStory::Kind kind) {
    ++stories_read;
    OpenStory s;
    s.kind = kind;
    s.depth = depth();
    swap_story(s.saved);
    st.in_table = false;
    open_stories.push_back(std::move(s));
}

void Reader::end_story() {
    if (story.has_content || !story.para.inlines.empty())
        end_paragraph(false);
    end_table();
    OpenStory s = std::move(open_stories.back());
    open_stories.pop_back();
    swap_story(s.saved);
    std::vector<FBlock> blocks = std::move(s.saved.blocks);
    if (s.kind == OpenStory::Kind::Note)
        push_inline(model::Note{std::move(blocks), s.endnote});
    else if (shape)
        shape->text = std::move(blocks);
}

void Reader::shape_property() {
    const std::string_view name = text::trim_white_space(shape->name);
    const std::string_view value = text::trim_white_space(shape->value);
    if (name == "fillColor")
        shape->fill = shape_color(value);
    else if (name == "lineColor")
        shape->line = shape_color(value);
    else if (name == "fFilled")
        shape->filled = value != "0";
    else if (name == "fLine")
        shape->lined = value != "0";
    else if (name == "lineWidth") {
        if (auto emu = parse_int(value))
            shape->line_width = static_cast<float>(std::min<std::uint32_t>(*emu, 914400)) / 12700.0f;
    } else if (name == "fPseudoInline") {
        shape->inline_ = value == "1";
    } else if (name == "fFitShapeToText") {
        shape->fit_text = value == "1";
    } else if (name == "posrelh" || name == "posrelv" || name == "posh" || name == "posv") {
        if (auto v = parse_int(value); v && *v <= 5)
            (name == "posrelh" ? shape->rel_h : name == "posrelv" ? shape->rel_v : name == "posh" ? shape->pos_h
                                                                                                 : shape->pos_v) =
                static_cast<std::int32_t>(*v);
    } else if (name == "dxTextLeft" || name == "dyTextTop" || name == "dxTextRight" || name == "dyTextBottom") {
        const std::size_t side = name == "dxTextLeft" ? 0 : name == "dyTextTop" ? 1 : name == "dxTextRight" ? 2 : 3;
        if (auto emu = parse_int(value))
            shape->text_inset[side] = std::min<std::int64_t>(*emu, 20116800);
    }
    shape->name.clear();
    shape->value.clear();
}

void Reader::end_shape() {
    ShapeRecord r = std::move(*shape);
    shape.reset();
    // A shape without text is a drawing, which this reader does not keep.
    if (!r.text || !model::shows_something(*r.text))
        return;
    auto pt = [](std::int64_t twips) { return static_cast<float>(twips) / 20.0f; };
    model::TextBox box;
    box.blocks = std::move(*r.text);
    box.width = pt(std::max<std::int64_t>(std::int64_t{r.right} - r.left, 0));
    box.height = pt(std::max<std::int64_t>(std::int64_t{r.bottom} - r.top, 0));
    box.floating = !r.inline_;
    box.x = pt(r.left);
    box.y = pt(r.top);
    box.grows = r.fit_text;
    using W = scribola_doc::wrap::WrapMode;
    switch (r.wrap) {
    case 2: box.wrap = W::Square; break;
    case 3: box.wrap = W::InFrontOfText; break;
    case 4: box.wrap = W::Tight; break;
    case 5: box.wrap = W::Through; break;
    default: break;
    }
    using RF = scribola_doc::wrap::RelativeFrom;
    using FA = scribola_doc::wrap::FloatAlign;
    auto rel = [](std::optional<std::int32_t> v, RF own) -> std::optional<RF> {
        if (!v)
            return std::nullopt;
        return *v == 0 ? RF::Margin : *v == 1 ? RF::Page : *v == 2 ? own : std::optional<RF>();
    };
    auto align = [](std::optional<std::int32_t> v) -> std::optional<FA> {
        if (!v || *v < 1)
            return std::nullopt;
        static constexpr FA ALIGNS[] = {FA::Start, FA::Center, FA::End, FA::Inside, FA::Outside};
        return ALIGNS[*v - 1];
    };
    box.h_rel = rel(r.rel_h, RF::Column);
    box.v_rel = rel(r.rel_v, RF::Paragraph);
    box.h_align = align(r.pos_h);
    box.v_align = align(r.pos_v);
    if (std::any_of(r.text_inset.begin(), r.text_inset.end(), [](const auto &v) { return v.has_value(); })) {
        // A side the shape leaves out has the usual room.
        const std::array<float, 4> usual{7.2f, 3.6f, 7.2f, 3.6f};
        std::array<float, 4> inset{};
        for (std::size_t k = 0; k < 4; ++k)
            inset[k] = r.text_inset[k] ? static_cast<float>(*r.text_inset[k]) / 12700.0f : usual[k];
        box.inset = inset;
    }
    if (r.filled)
        box.fill = r.fill.value_or(model::Rgb{0xFF, 0xFF, 0xFF});
    if (r.lined) {
        box.stroke = r.line.value_or(model::Rgb{0, 0, 0});
        box.stroke_width = r.line_width.value_or(0.75f);
    }
    push_inline(std::move(box));
}

// ---- bookmarks and pictures ----------------------------------------------------------------

void Reader::push_inline(model::Inline item) {
    story.para.inlines.push_back(std::move(item));
    story.has_content = true;
}

void Reader::end_bookmark() {
    std::string name(text::trim_white_space(*bookmark));
    bookmark.reset();
    if (!name.empty())
        push_inline(model::Anchor{std::move(name)});
}

void Reader::end_picture() {
    pending_nibble = -1;
    std::vector<std::uint8_t> bytes = std::move(pict);
    pict.clear();
    pict_depth.reset();
    // The result of an INCLUDEPICTURE field: the picture it links to, with
    // what the file holds of it (often nothing but its size).
    std::string link;
    if (st.field && *st.field < fields.size())
        link = include_picture_target(fields[*st.field]).value_or(std::string());
    std::optional<float> w, h;
    if (wgoal)
        w = *wgoal * (scalex > 0 ? static_cast<float>(scalex) / 100.0f : 1.0f);
    if (hgoal)
        h = *hgoal * (scaley > 0 ? static_cast<float>(scaley) / 100.0f : 1.0f);
    std::optional<model::Picture> pic;
    if ((pict_kind == 1 || pict_kind == 2) && !bytes.empty())
        pic = html::picture_inline(w, h, std::string(), model::PictureBytes(std::move(bytes)));
    if (!pic && !link.empty() && w && h) {
        pic.emplace();
        pic->width = *w;
        pic->height = *h;
    }
    if (!pic)
        return;
    if (!link.empty())
        field_pictured[*st.field] = true;
    pic->link = std::move(link);
    push_inline(std::move(*pic));
}

// An INCLUDEPICTURE field whose result holds no picture still links to one:
// the link is kept, with no size the file could give it.
void Reader::end_field(std::uint32_t index) {
    if (index >= fields.size() || field_pictured[index])
        return;
    auto link = include_picture_target(fields[index]);
    if (!link || link->empty())
        return;
    model::Picture pic;
    pic.link = std::move(*link);
    push_inline(std::move(pic));
}

// ---- the end of the input ---------------------------------------------------------------------

void Reader::end_of_input() {
    // A file cut short inside a field, a note or a shape keeps what they
    // held, each in the story around it.
    if (field_result) {
        push_inline(std::move(*field_result));
        field_result.reset();
    }
    while (!open_stories.empty() || shape) {
        if (shape && (open_stories.empty() || open_stories.back().depth < shape->depth))
            end_shape();
        else
            end_story();
    }
    flush_bytes();
    end_header_footer();
    if (story.has_content || !story.para.inlines.empty())
        end_paragraph(false);
    end_table();
    if (created && created->year != 0) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:00Z", created->year,
                      std::clamp(created->month, 1, 12), std::clamp(created->day, 1, 31),
                      std::min(created->hour, 23), std::min(created->minute, 59));
        meta.created = buf;
    }
    Para *last = story.blocks.empty() ? nullptr : story.blocks.back().para();
    if (last && last->section) {
        last_section = *last->section;
        last->section.reset();
    } else {
        section_headers.push_back(std::move(headers));
        headers.clear();
        last_section = section_props(section, doc_page);
    }
    if (story.blocks.empty())
        story.blocks.emplace_back(Para{});
}

} // namespace scribola_formats::rtf
