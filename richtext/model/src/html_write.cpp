/*
 * Writes a document as an HTML fragment whose styling is all inline. The entry point bakes the
 * look of each table cell into a copy when the body has tables, converts the result with
 * export_doc, and lets a Writer append the blocks to one string. The Writer walks from blocks to
 * paragraphs to inline items and keeps the open lists on a stack, so neighbouring list paragraphs
 * share their list elements. Pictures are embedded as data or collected as attachments, depending
 * on the cid flag.
 */
#include <algorithm>
#include <charconv>
#include <cmath>

#include "core_base/text.hpp"
#include "richtext_model/cells.hpp"
#include "richtext_model/export.hpp"
#include "richtext_model/html.hpp"
#include "richtext_model/mention.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/link.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_formats/html.hpp"

namespace richtext_model::html {

namespace {

namespace fm = scribola_formats::model;
using scribola_formats::html::esc;

constexpr std::string_view BASE_FONT = "font-family:Aptos,Calibri,Arial,sans-serif;font-size:11pt";
constexpr std::string_view MONO = "font-family:Consolas,'Courier New',monospace";
constexpr std::string_view LIST_STYLE = "margin:0 0 0 24px;padding:0";

// Half away from zero to `places` decimals, then the shortest decimal form.
std::string num(double v, int places) {
    // Any value of places other than 1 or 2 rounds to whole numbers. With two places 1.256 becomes
    // "1.26", and 2.0 is written as "2" because to_chars adds no trailing zeros and ignores the
    // locale.
    double scale = places == 2 ? 100.0 : places == 1 ? 10.0 : 1.0;
    double r = std::round(v * scale) / scale;
    if (r == 0)
        r = 0; // no "-0"
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, r);
    return std::string(buf, res.ptr);
}

// Stays in float so that to_chars finds the shortest form for a float: 0.1f gives "0.1", where a
// conversion to double would bring out many more digits.
std::string num_float(float v) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// Two lowercase digits per channel, the high half first, so 255, 128, 0 gives "#ff8000".
void hex_color(std::string &out, const fm::Rgb &c) {
    static constexpr char HEX[] = "0123456789abcdef";
    out += '#';
    for (std::uint8_t b : {c.r, c.g, c.b}) {
        out += HEX[b >> 4];
        out += HEX[b & 15];
    }
}

// A font name fit for a quoted CSS family: apostrophes removed; nothing when
// it is empty or holds a character that would end the attribute or the rule.
std::optional<std::string> usable_font(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c == '"' || c == ';' || c == '<' || c == '>')
            return std::nullopt;
        if (c != '\'')
            out += c;
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

// Holds the state of one write. lists names the open list elements, outermost first, and each of
// them has an open li; every method that opens or closes a list must keep that true, or the tags
// no longer match. doc is a reference and must outlive the writer.
struct Writer {
    const scribola_doc::Document &doc;
    std::string out;
    std::vector<std::string_view> lists;
    std::vector<Attachment> attachments;
    bool cid = false;

    // Closes lists from the innermost outwards until depth remain, each together with its open
    // item. With a ul holding an ol, depth 0 writes "</li></ol></li></ul>".
    void close_to(std::size_t depth) {
        while (lists.size() > depth) {
            out += "</li></";
            out += lists.back();
            out += '>';
            lists.pop_back();
        }
    }

    // Passes each unbroken stretch of paragraphs on as a whole, because lists, quotes and code
    // blocks are joined across neighbours. A table ends the stretch.
    void blocks(const std::vector<fm::FBlock> &bs) {
        std::size_t i = 0;
        while (i < bs.size()) {
            if (const auto *t = bs[i].table()) {
                table(*t);
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < bs.size() && bs[j].para())
                ++j;
            para_run(bs, i, j);
            i = j;
        }
    }

    // A missing side and one with style None both give "none". Other styles are all drawn solid,
    // in black when no colour is set, so a width of 0.5 gives "0.5pt solid #000000".
    static std::string side_text(const std::optional<scribola_doc::props::Border> &b) {
        if (!b || b->style == scribola_doc::props::BorderStyle::None)
            return "none";
        std::string s = num(b->width, 2) + "pt solid ";
        hex_color(s, b->color.value_or(fm::Rgb{0, 0, 0}));
        return s;
    }

    void table(const fm::FTable &t) {
        out += "<table style=\"border-collapse:collapse\">";
        for (const auto &row : t.rows) {
            out += "<tr>";
            for (const auto &cell : row) {
                // A covered cell gets no td, since the spans of its neighbours already fill its
                // place and an extra one would push the row to the right.
                if (cell.covered)
                    continue;
                out += "<td";
                std::uint32_t cs = std::clamp<std::uint32_t>(cell.colspan, 1, 63);
                if (cs > 1)
                    out += " colspan=\"" + std::to_string(cs) + "\"";
                if (cell.rowspan > 1)
                    out += " rowspan=\"" + std::to_string(cell.rowspan) + "\"";
                out += " style=\"";
                // Without a borders record the cell gets a grey default line, unless the table is
                // borderless. A record with empty sides is different: it writes "none" for them.
                if (!cell.borders) {
                    if (!t.borderless)
                        out += "border:1px solid #bfbfbf;";
                } else {
                    const auto &b = *cell.borders;
                    std::string top = side_text(b.top), right = side_text(b.right),
                                bottom = side_text(b.bottom), left = side_text(b.left);
                    if (top == right && top == bottom && top == left) {
                        out += "border:" + top + ";";
                    } else {
                        out += "border-top:" + top + ";border-right:" + right +
                               ";border-bottom:" + bottom + ";border-left:" + left + ";";
                    }
                }
                out += "padding:2px 6px;vertical-align:top";
                if (cell.shading) {
                    out += ";background-color:";
                    hex_color(out, *cell.shading);
                }
                out += "\">";
                // The cell works on an empty list stack of its own, so close_to(0) can close only
                // lists opened inside this cell.
                auto outer = std::move(lists);
                lists.clear();
                blocks(cell.blocks);
                close_to(0);
                lists = std::move(outer);
                out += "</td>";
            }
            out += "</tr>";
        }
        out += "</table>";
    }

    // A quote that is also a list item does not count, so it ends a blockquote and is written as
    // an item instead. The code test below works the same way.
    static bool is_plain_quote(const fm::FBlock &b) {
        const auto *p = b.para();
        return p && p->kind == fm::ParaKind::Quote && !p->list;
    }
    static bool is_plain_code(const fm::FBlock &b) {
        const auto *p = b.para();
        return p && p->kind == fm::ParaKind::Code && !p->list;
    }

    // Writes the paragraphs from i up to end, all of which must be paragraphs, and leaves no list
    // open.
    void para_run(const std::vector<fm::FBlock> &bs, std::size_t i, std::size_t end) {
        while (i < end) {
            const fm::Para &p = *bs[i].para();
            // The list is tested before the kind, so a heading or quote in a list becomes an item
            // and the list is not interrupted.
            if (p.list) {
                list_item(p);
                ++i;
                continue;
            }
            close_to(0);
            switch (p.kind) {
            case fm::ParaKind::Normal:
                element(p, "p", "margin:0");
                ++i;
                break;
            case fm::ParaKind::Heading: {
                // Level 0 counts as 1, and levels above 3 are written as h3.
                int level = std::clamp<int>(p.level == 0 ? 1 : p.level, 1, 3);
                element(p, "h" + std::to_string(level), heading_style(level));
                ++i;
                break;
            }
            case fm::ParaKind::Title:
                element(p, "h1", "margin:12px 0 4px 0;font-size:20pt;font-weight:bold");
                ++i;
                break;
            case fm::ParaKind::Quote:
                out += "<blockquote style=\"margin:0 0 0 24px;color:#555555\">";
                // Takes in all quotes that follow directly, so they share one blockquote. The
                // first pass always succeeds, as this paragraph is a quote outside a list, so i
                // moves on.
                while (i < end && is_plain_quote(bs[i]))
                    element(*bs[i++].para(), "p", "margin:0");
                out += "</blockquote>";
                break;
            case fm::ParaKind::Code: {
                out += "<pre style=\"margin:0;padding:6px 8px;background-color:#f3f3f3;";
                out += MONO;
                out += ";font-size:10pt\">";
                bool first = true;
                // Neighbouring code paragraphs become lines of one pre, with a newline between
                // them but none at the end. Only the escaped text is written, without the styles
                // of its runs.
                while (i < end && is_plain_code(bs[i])) {
                    if (!first)
                        out += '\n';
                    first = false;
                    out += esc(bs[i++].para()->text());
                }
                out += "</pre>";
                break;
            }
            default:
                out += "<hr>";
                ++i;
                break;
            }
        }
        close_to(0);
    }

    // Leaves its li open, because a deeper list that follows must go inside it. The next item or
    // close_to writes the end tag.
    void list_item(const fm::Para &p) {
        std::string_view tag = p.list->ordered ? "ol" : "ul";
        std::size_t v = p.list->level;
        close_to(v + 1);
        // A list is already open at this level. The same kind only needs the previous item closed;
        // a change between ol and ul closes that list, and the loop below opens the new one.
        if (lists.size() == v + 1) {
            if (lists.back() == tag)
                out += "</li>";
            else
                close_to(v);
        }
        // Opens the missing levels. The levels in between are ul elements with an unmarked item to
        // hold the next list, so an ordered item at level 2 with nothing open writes ul, li, ul,
        // li, ol.
        while (lists.size() <= v) {
            std::string_view t = lists.size() == v ? tag : "ul";
            out += '<';
            out += t;
            out += " style=\"";
            out += LIST_STYLE;
            out += "\">";
            lists.push_back(t);
            if (lists.size() <= v)
                out += "<li style=\"list-style:none\">";
        }
        out += "<li style=\"margin:0";
        out += extra_style(p);
        out += "\">";
        inlines(p);
    }

    // Each declaration starts with a semicolon, so the style it is added to must not be empty or
    // end in one. Left alignment adds nothing.
    static std::string extra_style(const fm::Para &p) {
        std::string s;
        if (p.align) {
            switch (*p.align) {
            case fm::Align::Center:
                s += ";text-align:center";
                break;
            case fm::Align::Right:
                s += ";text-align:right";
                break;
            case fm::Align::Justify:
            case fm::Align::Distribute:
                s += ";text-align:justify";
                break;
            default:
                break;
            }
        }
        // A multiple is written without a unit, so 1.5 gives "line-height:1.5", while an exact 12
        // gives "12pt". Other rules add nothing.
        if (p.line_spacing) {
            using Rule = fm::LineSpacing::Rule;
            if (p.line_spacing->rule == Rule::Multiple)
                s += ";line-height:" + num(p.line_spacing->value, 2);
            else if (p.line_spacing->rule == Rule::Exactly)
                s += ";line-height:" + num(p.line_spacing->value, 1) + "pt";
        }
        return s;
    }

    // Takes the look from the document's style for that level, not from the paragraph; formatting
    // of single runs is added inside the element. Where the style sets no spacing, the margins are
    // 12pt above and 4pt below.
    std::string heading_style(int level) const {
        std::string id = "Heading" + std::to_string(level);
        const auto &sheet = *doc.styles;
        auto chr = sheet.resolve_char_in(std::optional<std::string>(id), nullptr,
                                         scribola_doc::props::CharProps{});
        float before = 12, after = 4;
        if (const auto *st = sheet.get(id)) {
            if (st->para.space_before)
                before = *st->para.space_before;
            if (st->para.space_after)
                after = *st->para.space_after;
        }
        std::string s = "margin:" + num_float(before) + "pt 0 " + num_float(after) +
                        "pt 0;font-size:" + num_float(chr.size) +
                        "pt;font-weight:" + (chr.bold ? "bold" : "normal");
        // Escaped: a name with "&" must stay intact inside the attribute.
        if (auto font = usable_font(chr.font))
            s += ";font-family:'" + esc(*font) + "'";
        if (!chr.color.is_auto) {
            s += ";color:";
            hex_color(s, chr.color.rgb);
        }
        return s;
    }

    // A paragraph with no items, or only empty texts, gets a non-breaking space, since browsers
    // give an empty p no height and the blank line would vanish. Any other kind of item, such as a
    // picture, counts as content.
    void element(const fm::Para &p, std::string_view name, std::string_view base) {
        out += '<';
        out += name;
        out += " style=\"";
        out += base;
        out += extra_style(p);
        out += "\">";
        bool empty = true;
        for (const auto &item : p.inlines) {
            const auto *t = std::get_if<fm::Text>(&item);
            if (!t || !t->text.empty()) {
                empty = false;
                break;
            }
        }
        if (empty)
            out += "&nbsp;";
        else
            inlines(p);
        out += "</";
        out += name;
        out += '>';
    }

    // Ruby is reduced to its base text and an equation to its linear form. Items of a kind not
    // tested here are passed over.
    void inlines(const fm::Para &p) {
        for (const auto &item : p.inlines) {
            if (const auto *t = std::get_if<fm::Text>(&item))
                run(t->text, t->fmt);
            else if (const auto *r = std::get_if<fm::Ruby>(&item))
                run(r->base, r->fmt);
            else if (const auto *e = std::get_if<fm::Equation>(&item))
                out += esc(e->linear);
            else if (const auto *pic = std::get_if<fm::Picture>(&item))
                picture(*pic);
        }
    }

    // Escapes s while keeping white space that HTML would collapse. Stretches without special
    // characters are appended in one go; plain marks where the pending stretch begins, and each
    // replacement first flushes it.
    static void text(std::string &o, std::string_view s) {
        std::size_t plain = 0; // start of the stretch copied as it is
        for (std::size_t i = 0; i < s.size(); ++i) {
            const char *rep = nullptr;
            switch (s[i]) {
            case '\n':
            case '\v':
                rep = "<br>";
                break;
            case '\t':
                rep = "<span style=\"white-space:pre\">\t</span>";
                break;
            case ' ':
                // The first space of a series stays normal so that the line can still break there:
                // "a  b" becomes "a &nbsp;b". Only spaces within the same run are seen.
                if (i > 0 && s[i - 1] == ' ')
                    rep = "&nbsp;";
                break;
            default:
                break;
            }
            if (!rep)
                continue;
            core_base::text::append_markup_escaped(o, s.substr(plain, i - plain),
                                                   core_base::text::Quote::Escape);
            o += rep;
            plain = i + 1;
        }
        core_base::text::append_markup_escaped(o, s.substr(plain), core_base::text::Quote::Escape);
    }

    void run(std::string_view s, const fm::Fmt &fmt) {
        const bool mention_link = fmt.link && mention::is_mention_link(*fmt.link);
        if (mention_link) {
            // A mention goes out as the span that rewrite_mention_spans reads back, with none of
            // the run's own formatting. If the link yields no id, the text is written below
            // without a link.
            if (auto id = mention::id_of_link(*fmt.link)) {
                out += "<span data-mention-id=\"";
                out += esc(*id);
                out += "\" style=\"color:#0f6cbd;font-weight:600\">";
                text(out, s);
                out += "</span>";
                return;
            }
        }
        // The closing tags, innermost last: a link, a span, six flags and code at most.
        std::string_view due[9];
        std::size_t due_count = 0;
        bool linked = false;
        // A link that fails the check is dropped, but its text and formatting stay.
        if (fmt.link && !mention_link && scribola_doc::link::is_safe_href(*fmt.link)) {
            out += "<a href=\"";
            out += esc(*fmt.link);
            out += "\" style=\"color:#0563c1;text-decoration:underline\">";
            due[due_count++] = "</a>";
            linked = true;
        }
        std::string style;
        // The run's colour is left out inside a link, where the inner span would override the
        // link's own colour.
        if (fmt.color && !linked) {
            style += "color:";
            hex_color(style, *fmt.color);
            style += ';';
        }
        if (fmt.background) {
            style += "background-color:";
            hex_color(style, *fmt.background);
            style += ';';
        }
        // Code brings its monospace family in its own element further in, so the run's font would
        // have no effect.
        if (fmt.font && !fmt.code) {
            if (auto font = usable_font(*fmt.font))
                style += "font-family:'" + esc(*font) + "';"; // escaped as above
        }
        if (fmt.size && *fmt.size > 0)
            style += "font-size:" + num(*fmt.size, 1) + "pt;";
        while (!style.empty() && style.back() == ';')
            style.pop_back();
        if (!style.empty()) {
            out += "<span style=\"";
            out += style;
            out += "\">";
            due[due_count++] = "</span>";
        }
        // Table order is nesting order, with bold outermost, and CLOSE must list the end tags in
        // the same order because both are read with the same index. Another flag also needs room
        // in due.
        static constexpr std::pair<bool fm::Fmt::*, std::string_view> FLAGS[] = {
            {&fm::Fmt::bold, "b"},          {&fm::Fmt::italic, "i"}, {&fm::Fmt::underline, "u"},
            {&fm::Fmt::strike, "s"},        {&fm::Fmt::sup, "sup"},  {&fm::Fmt::sub, "sub"}};
        static constexpr std::string_view CLOSE[] = {"</b>", "</i>", "</u>",
                                                     "</s>", "</sup>", "</sub>"};
        for (std::size_t k = 0; k < std::size(FLAGS); ++k) {
            if (fmt.*(FLAGS[k].first)) {
                out += '<';
                out += FLAGS[k].second;
                out += '>';
                due[due_count++] = CLOSE[k];
            }
        }
        if (fmt.code) {
            out += "<code style=\"";
            out += MONO;
            out += "\">";
            due[due_count++] = "</code>";
        }
        text(out, s);
        // End tags come off in reverse order, so bold and italic give "<b><i>", the text, then
        // "</i></b>".
        while (due_count > 0)
            out += due[--due_count];
    }

    // CSS counts 96 pixels to 72 points, hence 4/3: 100pt gives 133. The negated test also catches
    // NaN, which fails every comparison, and the upper limit is applied before the cast so that a
    // huge value cannot overflow long.
    static long px(float pt) {
        double v = std::round(static_cast<double>(pt) * 4.0 / 3.0);
        if (!(v >= 1))
            return 1;
        if (v > 4000)
            return 4000;
        return static_cast<long>(v);
    }

    // With cid set, the image refers to an attachment by id, otherwise its bytes go inline as
    // base64. A picture without data still gets its img element, with its size and alternative
    // text.
    void picture(const fm::Picture &pic) {
        std::string_view mime = fm::mime_of(pic.format);
        out += "<img src=\"";
        if (cid) {
            // Numbered by the attachments so far, so the first is "image1@richtext". The id must
            // be built before the push, which moves it away.
            std::string id = "image" + std::to_string(attachments.size() + 1) + "@richtext";
            out += "cid:";
            out += id;
            attachments.push_back(Attachment{std::move(id), mime, pic.data});
        } else {
            out += "data:";
            out += esc(mime);
            out += ";base64,";
            if (pic.data)
                out += fm::base64_encode(std::string_view(
                    reinterpret_cast<const char *>(pic.data->data()), pic.data->size()));
        }
        out += "\" width=\"" + std::to_string(px(pic.width)) + "\" height=\"" +
               std::to_string(px(pic.height)) + "\" alt=\"";
        out += esc(pic.alt);
        out += "\">";
    }
};

} // namespace

namespace {

// Declared ahead because this and bake_table call each other for tables inside cells.
void bake_blocks(scribola_doc::Document &doc, scribola_doc::Blocks &blocks, const CellLookFn &look);

// Works in two passes: all looks are computed before any cell is changed, so each one is based on
// the table as it was and not on borders already baked into it.
void bake_table(scribola_doc::Document &doc, scribola_doc::Table &t, const CellLookFn &look) {
    std::vector<std::vector<BakedLook>> looks(t.rows.size());
    for (std::size_t r = 0; r < t.rows.size(); ++r)
        for (std::size_t c = 0; c < t.rows[r].cells.size(); ++c)
            looks[r].push_back(look(doc, t, r, c));
    for (std::size_t r = 0; r < t.rows.size(); ++r) {
        for (std::size_t c = 0; c < t.rows[r].cells.size(); ++c) {
            auto &cell = t.rows[r].cells[c];
            const auto &l = looks[r][c];
            cell.props.borders = l.borders;
            cell.props.shading = l.shading;
            for (std::size_t b = 0; b < cell.blocks.size(); ++b) {
                auto &block = cell.blocks[b].make_mut();
                if (auto *p = block.para()) {
                    // The look's character properties are the base and the run's own go on top, so
                    // direct formatting wins over the table style.
                    for (auto &run : p->runs)
                        run.props = scribola_doc::props::CharProps(l.chr).overlaid(run.props);
                    p->touch();
                }
            }
            // Tables nested in the cell get looks of their own; the outer cell's character
            // properties reach only its direct paragraphs.
            bake_blocks(doc, cell.blocks, look);
        }
    }
}

void bake_blocks(scribola_doc::Document &doc, scribola_doc::Blocks &blocks, const CellLookFn &look) {
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        if (!std::as_const(blocks)[i]->table())
            continue;
        // Looks are asked of the table as it stands, then written to a copy.
        scribola_doc::Table t = *std::as_const(blocks)[i]->table();
        bake_table(doc, t, look);
        // Puts a new block in place of the old one, so another document sharing the old block
        // keeps its table unchanged.
        blocks[i] = scribola_doc::table_block(std::move(t));
    }
}

} // namespace

// An empty look function leaves the document as it is.
void bake_tables(scribola_doc::Document &doc, const CellLookFn &look) {
    if (look)
        bake_blocks(doc, doc.body, look);
}

// With cid false the attachments stay empty and the HTML is complete in itself; with cid true the
// caller must deliver them along with it.
Output write(const scribola_doc::Document &doc, bool cid) {
    // Looking at the top level is enough, since a nested table always lies within a top-level one.
    // Without tables the extra copy and the baking are skipped.
    bool top_table = false;
    for (const auto &b : doc.body)
        top_table = top_table || b->is_table();
    scribola_formats::model::FDoc fdoc;
    if (top_table) {
        // The caller's document is const, so the looks go into a copy. Baking must come before
        // export_doc, which converts the cells as it finds them.
        scribola_doc::Document baked = doc;
        bake_tables(baked, cells::html_look());
        fdoc = export_doc(baked);
    } else {
        fdoc = export_doc(doc);
    }
    // The writer gets the original document, which it needs only for the heading styles; baking
    // changes tables, not the style sheet.
    Writer w{doc, {}, {}, {}, cid};
    w.out.reserve(64 * 1024);
    w.out += "<div style=\"";
    w.out += BASE_FONT;
    w.out += "\">";
    w.blocks(fdoc.blocks);
    w.out += "</div>";
    return Output{std::move(w.out), std::move(w.attachments)};
}

} // namespace richtext_model::html
