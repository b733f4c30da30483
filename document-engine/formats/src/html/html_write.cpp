// The HTML writer: a whole HTML5 file for export, or a bare fragment for the
// clipboard. All text goes through the shared escaping; links only when the
// safe-link check accepts them; equations as MathML.
#include <cmath>
#include <cstdio>

#include "scribola_doc/document.hpp"
#include "scribola_doc/link.hpp"
#include "scribola_doc/styles.hpp"
#include "scribola_formats/html.hpp"
#include "scribola_formats/mathml.hpp"
#include "core_base/number.hpp"

namespace scribola_formats::html {

namespace {

// The opening tags are one string in nesting order. The closing tags are views, so they must refer
// to string literals, and callers write them in reverse to nest correctly.
struct Tags {
    std::string open;
    std::vector<std::string_view> close;
};

// Gives six upper-case digits without the '#': 255, 255, 0 becomes FFFF00.
std::string hex6(const model::Rgb &c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X", c.r, c.g, c.b);
    return buf;
}

std::string num(float v) {
    return core_base::number::text(v, {core_base::number::Format::Form::Fixed, 2, true});
}

// Nests from the link outside to the style span inside. A link that fails the check adds no tag,
// but the text itself is still written by the caller.
Tags fmt_tags(const model::Fmt &f) {
    Tags t;
    auto add = [&](std::string open, std::string_view close) {
        t.open += open;
        t.close.push_back(close);
    };
    if (f.link && scribola_doc::link::is_safe_href(*f.link))
        add("<a href=\"" + esc(*f.link) + "\">", "</a>");
    if (f.bold)
        add("<strong>", "</strong>");
    if (f.italic)
        add("<em>", "</em>");
    if (f.underline)
        add("<u>", "</u>");
    if (f.strike)
        add("<s>", "</s>");
    // Superscript wins when both flags are set, so the two tags are never nested.
    if (f.sup)
        add("<sup>", "</sup>");
    else if (f.sub)
        add("<sub>", "</sub>");
    if (f.code)
        add("<code>", "</code>");
    // Colour, background, size and font share a single span, for example
    // "color:#FF0000;font-size:12pt".
    std::vector<std::string> decl;
    if (f.color)
        decl.push_back("color:#" + hex6(*f.color));
    if (f.background)
        decl.push_back("background-color:#" + hex6(*f.background));
    if (f.size)
        decl.push_back("font-size:" + num(*f.size) + "pt");
    if (f.font) {
        std::string fam;
        // The family name is put between single quotes in the style, so a quote inside it would
        // end the name early.
        for (char c : *f.font)
            if (c != '\'')
                fam.push_back(c);
        decl.push_back("font-family:'" + esc(fam) + "'");
    }
    if (!decl.empty()) {
        std::string s;
        for (std::size_t i = 0; i < decl.size(); ++i)
            s += (i ? ";" : "") + decl[i];
        add("<span style=\"" + s + "\">", "</span>");
    }
    return t;
}

// Browsers collapse runs of spaces, so only the first space of a run is written plainly and the
// others become non-breaking: "a", two spaces, "b" comes out as a, space, &nbsp;, b. With at_start
// set, even the first space is non-breaking, because a leading one would vanish.
std::string text_html(std::string_view text, bool at_start) {
    std::string out;
    bool after_space = at_start;
    std::size_t start = 0;
    // Escapes the pending text before position i and skips the character at i, for which the
    // caller writes a replacement.
    auto flush = [&](std::size_t i) {
        out += esc(text.substr(start, i - start));
        start = i + 1;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\t') {
            flush(i);
            out += "<span style=\"white-space:pre\">\t</span>";
            after_space = false;
        } else if (c == '\n') {
            flush(i);
            out += "<br>";
            // A space right after a line break would be dropped by the browser, so it counts as
            // following another space.
            after_space = true;
        } else if (c == ' ') {
            flush(i);
            out += after_space ? "&nbsp;" : " ";
            after_space = true;
        } else {
            after_space = false;
        }
    }
    // When the last character was a replaced one, start equals the text size and this tail is
    // empty.
    out += esc(text.substr(std::min(start, text.size())));
    return out;
}

// Gives nothing for an unset alignment or one not listed here, so the browser's default applies.
// Distribute has no case of its own and becomes justify.
std::optional<std::string> align_decl(const std::optional<model::Align> &a) {
    if (!a)
        return std::nullopt;
    switch (*a) {
    case model::Align::Center:
        return "text-align:center";
    case model::Align::Right:
        return "text-align:right";
    case model::Align::Justify:
    case model::Align::Distribute:
        return "text-align:justify";
    default:
        return std::nullopt;
    }
}

// The result is empty or a whole style attribute with its leading space, so callers can put it
// straight after the tag name.
std::string para_style(const model::Para &p) {
    std::vector<std::string> d;
    if (auto a = align_decl(p.align))
        d.push_back(*a);
    if (p.line_spacing) {
        using R = scribola_doc::props::LineSpacing::Rule;
        // A multiple is written without a unit, so 1.5 scales with the font size, while an exact
        // height is given in points. Any other rule writes nothing.
        if (p.line_spacing->rule == R::Multiple)
            d.push_back("line-height:" + num(p.line_spacing->value));
        else if (p.line_spacing->rule == R::Exactly)
            d.push_back("line-height:" + num(p.line_spacing->value) + "pt");
    }
    // Both the current and the older property name are written, for readers that know just one.
    if (p.page_break_before)
        d.push_back("break-before:page;page-break-before:always");
    if (d.empty())
        return {};
    std::string s = " style=\"";
    for (std::size_t i = 0; i < d.size(); ++i)
        s += (i ? ";" : "") + d[i];
    return s + "\"";
}

// Writes one paragraph on its own. Lists, quotes and code need neighbouring paragraphs to be
// joined, so write_blocks handles them before it gets here.
std::string para_html(const model::Para &p) {
    std::string st = para_style(p), body = inlines_html(p.inlines);
    switch (p.kind) {
    case model::ParaKind::Heading: {
        // HTML has six heading levels: level 0 becomes h1 and level 9 becomes h6.
        std::string lv = std::to_string(std::clamp<int>(p.level, 1, 6));
        return "<h" + lv + st + ">" + body + "</h" + lv + ">";
    }
    case model::ParaKind::Title:
        return "<h1" + st + ">" + body + "</h1>";
    case model::ParaKind::Rule:
        return "<hr>";
    default:
        // An empty paragraph has no height in a browser, so a non-breaking space keeps the blank
        // line visible.
        return "<p" + st + ">" + (body.empty() ? std::string("&nbsp;") : body) + "</p>";
    }
}

// Declared early because write_blocks and write_table call each other for tables inside cells.
void write_table(const model::FTable &t, std::string &out, std::size_t depth);

bool list_item(const model::FBlock &b) {
    auto *p = b.para();
    return p && p->list;
}

// Neighbouring list items, quotes and code paragraphs are gathered into one element each, so the
// branches advance i themselves. depth counts the tables around these blocks.
void write_blocks(const std::vector<model::FBlock> &blocks, std::string &out, std::size_t depth) {
    for (std::size_t i = 0; i < blocks.size();) {
        const auto &b = blocks[i];
        if (auto *t = b.table()) {
            // Stops the mutual recursion with write_table: a table with eight others around it is
            // left out along with its content.
            if (depth < 8)
                write_table(*t, out, depth);
            ++i;
            continue;
        }
        // A block that is not a table must hold a paragraph, as the pointer is used without a
        // test.
        const auto &p = *b.para();
        if (p.list) {
            // One open ol or ul. item_open tells whether its last li still waits for the closing
            // tag, which is delayed so that a deeper list can be placed inside that item.
            struct Entry {
                bool ordered, item_open;
            };
            std::vector<Entry> stack;
            auto pop = [&] {
                if (stack.back().item_open)
                    out += "</li>";
                out += stack.back().ordered ? "</ol>" : "</ul>";
                stack.pop_back();
            };
            for (; i < blocks.size() && list_item(blocks[i]); ++i) {
                const auto &q = *blocks[i].para();
                // The number of lists that must be open for this item: level 0 needs one, and
                // levels above 8 are treated as 8, which needs nine. For unordered levels 0, 1, 0
                // the second item opens a ul inside the first li, and the third closes that inner
                // ul and the first li before it opens its own.
                std::size_t target = std::min<std::size_t>(q.list->level, 8) + 1;
                bool ordered = q.list->ordered;
                while (stack.size() > target)
                    pop();
                // A change between numbered and bulleted at the same level closes the list, and
                // the loop below opens one of the other kind.
                if (stack.size() == target && stack.back().ordered != ordered)
                    pop();
                while (stack.size() < target) {
                    // When levels are skipped, an empty item is opened first, because a list may
                    // not be the direct child of another list.
                    if (!stack.empty() && !stack.back().item_open) {
                        out += "<li>";
                        stack.back().item_open = true;
                    }
                    out += ordered ? "<ol>" : "<ul>";
                    stack.push_back({ordered, false});
                }
                // The top of the stack is now the list at this item's level, so an item still open
                // there is the previous sibling.
                if (stack.back().item_open)
                    out += "</li>\n";
                stack.back().item_open = true;
                // The item is left open here and closed by the next sibling or by pop.
                out += "<li" + para_style(q) + ">" + inlines_html(q.inlines);
            }
            while (!stack.empty())
                pop();
            out.push_back('\n');
            continue;
        }
        if (p.kind == model::ParaKind::Quote) {
            out += "<blockquote>\n";
            // The first pass always takes the current block, since p.list was ruled out above, so
            // i moves forward and the outer loop makes progress. A quote that is a list item ends
            // the run.
            for (; i < blocks.size(); ++i) {
                auto *q = blocks[i].para();
                if (!q || q->kind != model::ParaKind::Quote || q->list)
                    break;
                model::Para copy = *q;
                copy.kind = model::ParaKind::Normal;
                out += para_html(copy);
                out.push_back('\n');
            }
            out += "</blockquote>\n";
            continue;
        }
        // Consecutive code paragraphs become the lines of one pre block, joined by newlines. Just
        // their plain text is written, so character formatting is dropped.
        if (p.kind == model::ParaKind::Code) {
            out += "<pre><code>";
            bool first = true;
            for (; i < blocks.size(); ++i) {
                auto *q = blocks[i].para();
                if (!q || q->kind != model::ParaKind::Code || q->list)
                    break;
                if (!first)
                    out.push_back('\n');
                first = false;
                out += esc(q->text());
            }
            out += "</code></pre>\n";
            continue;
        }
        out += para_html(p);
        out.push_back('\n');
        ++i;
    }
}

void write_table(const model::FTable &t, std::string &out, std::size_t depth) {
    out += "<table style=\"border-collapse:collapse\">\n";
    for (const auto &row : t.rows) {
        out += "<tr>";
        for (const auto &c : row) {
            // The spanning cell already fills this place. Writing the covered cell too would push
            // the rest of the row to the right.
            if (c.covered)
                continue;
            std::string_view tag = c.header ? "th" : "td";
            std::string attrs;
            // Spans of 0 and 1 are left out, since 1 is the HTML default.
            if (c.colspan >= 2)
                attrs += " colspan=\"" + std::to_string(c.colspan) + "\"";
            if (c.rowspan >= 2)
                attrs += " rowspan=\"" + std::to_string(c.rowspan) + "\"";
            std::vector<std::string> d;
            if (!t.borderless)
                d.emplace_back("border:1px solid #999");
            d.emplace_back("padding:4px 6px");
            // An unset vertical alignment is written as top, because browsers otherwise centre the
            // content of a cell. With padding and this entry the style list is never empty, so the
            // attribute needs no test.
            d.emplace_back(!c.valign || *c.valign == model::VAlign::Top ? "vertical-align:top"
                           : *c.valign == model::VAlign::Center       ? "vertical-align:middle"
                                                                       : "vertical-align:bottom");
            if (c.shading)
                d.push_back("background-color:#" + hex6(*c.shading));
            // A cell with a single ordinary paragraph gets its text directly, which avoids
            // paragraph margins inside the cell. Its alignment then moves to the cell's own style.
            // A paragraph with a page break does not qualify, as it needs its own element to carry
            // the break.
            const model::Para *simple = nullptr;
            if (c.blocks.size() == 1)
                if (auto *p = c.blocks[0].para();
                    p && p->kind == model::ParaKind::Normal && !p->list && !p->page_break_before)
                    simple = p;
            if (simple)
                if (auto a = align_decl(simple->align))
                    d.push_back(*a);
            std::string style;
            for (std::size_t k = 0; k < d.size(); ++k)
                style += (k ? ";" : "") + d[k];
            // Appended piece by piece: the optimiser misreads the chained
            // sum as an overlapping copy.
            out += '<';
            out += tag;
            out += attrs;
            out += " style=\"";
            out += style;
            out += "\">";
            if (simple) {
                out += inlines_html(simple->inlines);
            } else {
                out.push_back('\n');
                write_blocks(c.blocks, out, depth + 1);
            }
            out += "</" + std::string(tag) + ">";
        }
        out += "</tr>\n";
    }
    out += "</table>\n";
}

} // namespace

// Joins the inlines of a paragraph, list item or simple cell into one string. Each kind of inline
// has its own branch, and one that matches none of them writes nothing.
std::string inlines_html(const std::vector<model::Inline> &inlines) {
    std::string out;
    for (const auto &in : inlines) {
        if (auto *t = std::get_if<model::Text>(&in)) {
            Tags tags = fmt_tags(t->fmt);
            // Must be read before the opening tags are added, or out would no longer be empty and
            // a leading space would be lost.
            bool at_start = out.empty();
            out += tags.open;
            out += text_html(t->text, at_start);
            for (auto it = tags.close.rbegin(); it != tags.close.rend(); ++it)
                out += *it;
        } else if (auto *p = std::get_if<model::Picture>(&in)) {
            std::string_view bytes;
            if (p->data)
                bytes = std::string_view(reinterpret_cast<const char *>(p->data->data()),
                                         p->data->size());
            // One CSS pixel is 0.75 points, so 72 points give 96 pixels, rounded to a whole
            // number.
            auto px = [](float pt) { return std::to_string(static_cast<long long>(std::lround(pt / 0.75f))); };
            // A linked picture keeps its link where the page may follow it.
            const bool linked = !p->link.empty() && scribola_doc::link::is_safe_href(p->link);
            const std::string src = linked ? esc(p->link)
                                           : "data:" + std::string(model::mime_of(p->format)) + ";base64," +
                                                 model::base64_encode(bytes);
            out += "<img src=\"" + src + "\" alt=\"" + esc(p->alt) + "\" width=\"" + px(p->width) +
                   "\" height=\"" + px(p->height) + "\">";
        } else if (auto *a = std::get_if<model::Anchor>(&in)) {
            out += "<a id=\"" + esc(a->name) + "\"></a>";
        } else if (auto *ph = std::get_if<model::Placeholder>(&in)) {
            out += "<img alt=\"" + esc(ph->alt) + "\">";
        } else if (auto *e = std::get_if<model::Equation>(&in)) {
            out += mathml::linear_to_mathml(e->linear, e->display);
        } else if (auto *r = std::get_if<model::Ruby>(&in)) {
            Tags tags = fmt_tags(r->fmt);
            // Taken before the tags for the same reason as with plain text. The annotation passes
            // false, as it always follows the base.
            bool at_start = out.empty();
            out += tags.open;
            out += "<ruby>" + text_html(r->base, at_start) + "<rt>" + text_html(r->text, false) +
                   "</rt></ruby>";
            for (auto it = tags.close.rbegin(); it != tags.close.rend(); ++it)
                out += *it;
        }
    }
    return out;
}

std::string body_html(const std::vector<model::FBlock> &blocks) {
    std::string out;
    write_blocks(blocks, out, 0);
    return out;
}

// Builds the complete page. The title element is written even when it is empty, the other metadata
// just when it has a value.
std::string export_flow(const model::FDoc &doc, std::string_view lang) {
    std::string out = "<!DOCTYPE html>\n<html lang=\"" + esc(lang) +
                      "\">\n<head>\n<meta charset=\"utf-8\">\n"
                      "<meta name=\"generator\" content=\"Scribola\">\n<title>" +
                      esc(doc.meta.title) + "</title>\n";
    // Holds pointers to the strings in doc, so nothing is copied before the loop escapes them.
    const std::pair<std::string_view, const std::string *> metas[] = {
        {"author", &doc.meta.author},
        {"description", &doc.meta.description},
        {"keywords", &doc.meta.keywords},
        {"subject", &doc.meta.subject}};
    for (auto [name, value] : metas)
        if (!value->empty())
            out += "<meta name=\"" + std::string(name) + "\" content=\"" + esc(*value) + "\">\n";
    // Page-wide defaults. The inline styles written for paragraphs, cells and text runs take
    // precedence over these rules.
    out += "<style>\n"
           "body{font-family:Aptos,Calibri,'Segoe UI',Arial,sans-serif;font-size:12pt;"
           "line-height:1.15;max-width:48em;margin:2em auto;padding:0 1em}\n"
           "table{border-collapse:collapse;margin:0.5em 0}\n"
           "blockquote{margin:0.5em 2em;font-style:italic;color:#404040}\n"
           "pre{background:#f5f5f5;padding:0.5em;font-family:'Courier New',monospace;"
           "font-size:10pt}\n"
           "</style>\n</head>\n<body>\n";
    write_blocks(doc.blocks, out, 0);
    out += "</body>\n</html>\n";
    return out;
}

// An unset or empty default language falls back to "en". doc.styles is used without a test, so it
// must be set.
std::string export_(const scribola_doc::Document &doc) {
    const auto &lang = doc.styles->default_chr.lang;
    return export_flow(model::from_doc(doc, false),
                       lang && !lang->empty() ? std::string_view(*lang) : std::string_view("en"));
}

// The charset comes first so that a reader of the bare fragment decodes the text as UTF-8. There
// is no html, head or body element around it.
std::string export_fragment(const scribola_doc::Document &doc) {
    return "<meta charset=\"utf-8\">" + body_html(model::from_doc(doc, false).blocks);
}

} // namespace scribola_formats::html
