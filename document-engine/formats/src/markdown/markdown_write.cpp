// The Markdown writer: the dialect the reader reads, with pipe tables.
// Underline, scripts, fonts, colours and page setup have no form here and
// are dropped; pictures become references to an image file beside the text.
#include <algorithm>

#include "core_base/text.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/link.hpp"
#include "scribola_formats/markdown.hpp"
#include "scribola_doc/boundaries.hpp"

namespace scribola_formats::markdown {

namespace {

namespace tx = core_base::text;

// True for a line that Markdown would read as a rule: three or more of one mark out of *, - and _,
// with blanks allowed between them. "* * *" counts three and passes, "--*" fails because the marks
// differ, and "--" is too short.
bool is_thematic(std::string_view s) {
    char ch = 0;
    std::size_t n = 0;
    for (char c : s) {
        if (c == ' ' || c == '\t')
            continue;
        if ((c != '*' && c != '-' && c != '_') || (ch && c != ch))
            return false;
        ch = c;
        ++n;
    }
    return n >= 3;
}

// The search resumes after the inserted text, so a replacement that contains the searched string,
// such as "|" becoming "\|", is not replaced again. The searched string must not be empty, or the
// loop would never end.
std::string replace_all(std::string s, std::string_view from, std::string_view to) {
    std::size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        pos += to.size();
    }
    return s;
}

std::string trimmed_end(std::string s) {
    while (!s.empty() && tx::is_ascii_space(s.back()))
        s.pop_back();
    return s;
}

bool is_list_item(const model::FBlock &b) {
    auto *p = b.para();
    return p && p->list;
}

// Keeps only alphanumerics and the four marks tested here, so nothing in a name can close the
// quoted id attribute it is written into. Characters are decoded whole and copied as their
// original bytes, which keeps non-ASCII letters intact.
std::string anchor_name(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        auto d = tx::utf8_decode(name, i);
        if (scribola_doc::bidi::is_alnum(d.c) || d.c == '-' || d.c == '.' || d.c == ':' || d.c == '_')
            out.append(name.substr(i, d.length));
        i += d.length;
    }
    return out;
}

// One step of a paragraph between the two passes of write_inlines. With markup set, the text is
// finished Markdown that is copied as it stands and fmt is not looked at; otherwise the text is
// still raw and gets escaped and formatted later.
struct Piece {
    bool markup = false;
    std::string text;
    model::Fmt fmt;
};

// Holds a span within 1 to 63, so 0 counts as 1 and 100 as 63. The table width, the alignment row
// and row_cells all go through here and must agree, or the rows would end up with different column
// counts.
std::size_t span_of(const model::Cell &c) {
    return std::min<std::size_t>(std::max<std::uint32_t>(c.colspan, 1), 63);
}

} // namespace

std::string escape_text(std::string_view text) { return escape_inline(text); }

std::string code_span(std::string_view text) {
    // The pair is replaced before the single characters, so a CRLF becomes one space and not two.
    std::string t = replace_all(std::string(text), "\r\n", " ");
    std::replace(t.begin(), t.end(), '\r', ' ');
    std::replace(t.begin(), t.end(), '\n', ' ');
    std::size_t longest = 0, run = 0;
    for (char c : t) {
        run = c == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    // The fence is one backtick longer than the longest run inside, so no run in the text can
    // close it: "a`b" has a run of one and comes out as "``a`b``".
    std::string fence(longest + 1, '`');
    // A backtick at either end would merge with the fence, and readers strip one space from each
    // side when both ends have one. An extra space on each side guards against both. Text made
    // only of spaces is not stripped, so it gets no padding.
    bool sep = !t.empty() && (t.front() == '`' || t.back() == '`' ||
                              (t.front() == ' ' && t.back() == ' ' &&
                               t.find_first_not_of(' ') != std::string::npos));
    std::string out = fence;
    if (sep)
        out.push_back(' ');
    out += t;
    if (sep)
        out.push_back(' ');
    out += fence;
    return out;
}

// A target with a space, parenthesis or angle bracket would end early in the bare form, so it goes
// between angle brackets: "a b.png" becomes "<a b.png>". Characters that cannot stand inside that
// form are dropped.
std::string write_destination(std::string_view target) {
    if (target.find_first_of("<>() ") == std::string_view::npos)
        return std::string(target);
    std::string out = "<";
    for (char c : target)
        if (c != '<' && c != '>' && c != '\n')
            out.push_back(c);
    out.push_back('>');
    return out;
}

// Keeps the start of a line of paragraph text from being read as block syntax. It expects text
// whose inline escaping is already done, since the backslash added here must not be escaped again.
std::string escape_line_start(std::string_view line) {
    std::size_t k = 0, width = 0;
    bool tab = false;
    for (; k < line.size() && (line[k] == ' ' || line[k] == '\t'); ++k) {
        width += line[k] == '\t' ? 4 : 1;
        tab = tab || line[k] == '\t';
    }
    std::string_view rest = line.substr(k);
    // Four columns of indent would start a code block, so at most three spaces are kept; a tab
    // counts as four.
    std::string prefix(std::min<std::size_t>(width, 3), ' ');
    bool esc = false;
    if (!rest.empty() && (rest[0] == '#' || rest[0] == '>' || rest[0] == '='))
        esc = true;
    else if (rest.starts_with("- ") || rest.starts_with("+ ") || rest.starts_with("-\t") ||
             rest.starts_with("+\t") || rest == "-" || rest == "+")
        esc = true;
    else if (!rest.empty() && !has_non_dash(trim_trailing_blanks(rest)))
        esc = true;
    else if (is_thematic(rest))
        esc = true;
    if (esc)
        return prefix + "\\" + std::string(rest);
    // For a numbered item the backslash goes before the delimiter, because a backslash before a
    // digit is not an escape: "12. x" becomes "12\. x". "3.14" is left alone, as no blank or line
    // end follows the dot.
    std::size_t d = 0;
    while (d < rest.size() && rest[d] >= '0' && rest[d] <= '9')
        ++d;
    if (d > 0 && d < rest.size() && (rest[d] == '.' || rest[d] == ')') &&
        (d + 1 == rest.size() || rest[d + 1] == ' ' || rest[d + 1] == '\t'))
        return prefix + std::string(rest.substr(0, d)) + "\\" + std::string(rest.substr(d));
    if (width < 4 && !tab)
        return std::string(line);
    return prefix + std::string(rest);
}

// Splits at the hard breaks that write_inlines emits, a backslash and a newline, because the text
// after each break begins a new output line and needs its own check.
std::string escape_lines(std::string_view text) {
    std::string out;
    std::size_t pos = 0;
    while (true) {
        auto at = text.find("\\\n", pos);
        out += escape_line_start(text.substr(pos, at == std::string_view::npos ? text.npos : at - pos));
        if (at == std::string_view::npos)
            break;
        out += "\\\n";
        pos = at + 2;
    }
    return out;
}

// Works in two passes: the inlines are first flattened into pieces, then the pieces are written
// while tracking which markers and which link are open. Hard breaks come out as a backslash and a
// newline, a form that callers search for and rewrite.
std::string write_inlines(const std::vector<model::Inline> &inlines_in, bool in_table) {
    std::vector<model::Inline> no_equations, no_ruby;
    const auto &inlines = model::ruby_as_text(model::equations_as_text(inlines_in, no_equations), no_ruby);
    std::vector<Piece> pieces;
    for (const auto &in : inlines) {
        if (auto *t = std::get_if<model::Text>(&in)) {
            // Emphasis markers do not work with blanks on their inner side, so outer blanks are
            // split off into pieces without emphasis: bold " hi " gives " **hi** ". Those pieces
            // keep the link, so a link is not broken in two. Code text stays whole.
            if ((t->fmt.bold || t->fmt.italic || t->fmt.strike) && !t->fmt.code) {
                model::Fmt plain = t->fmt;
                plain.bold = plain.italic = plain.strike = false;
                auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
                std::size_t a = 0, b = t->text.size();
                while (a < b && ws(t->text[a]))
                    ++a;
                while (b > a && ws(t->text[b - 1]))
                    --b;
                // Nothing but blanks, or empty: there is nothing to emphasise, and markers around
                // it would show up as literal characters.
                if (a == b) {
                    pieces.push_back({false, t->text, plain});
                    continue;
                }
                if (a)
                    pieces.push_back({false, t->text.substr(0, a), plain});
                pieces.push_back({false, t->text.substr(a, b - a), t->fmt});
                if (b < t->text.size())
                    pieces.push_back({false, t->text.substr(b), plain});
            } else {
                pieces.push_back({false, t->text, t->fmt});
            }
        } else if (auto *p = std::get_if<model::Picture>(&in)) {
            // A linked picture keeps its link, so a reader can find the file
            // again; one no link may point to is written as a file name.
            const bool linked = !p->link.empty() && scribola_doc::link::is_safe_href(p->link);
            const std::string target = linked ? write_destination(p->link) : "image." + p->format;
            pieces.push_back({true, "![" + escape_text(p->alt) + "](" + target + ")", {}});
        } else if (auto *ph = std::get_if<model::Placeholder>(&in)) {
            pieces.push_back({true, "![" + escape_text(ph->alt) + "]()", {}});
        } else if (auto *a = std::get_if<model::Anchor>(&in)) {
            pieces.push_back({true, "<a id=\"" + anchor_name(a->name) + "\"></a>", {}});
        }
    }

    std::string out;
    // Emphasis markers now open, in the order they were opened. The views point at string
    // literals, so they stay valid.
    std::vector<std::string_view> open;
    std::optional<std::string> link;
    // Closes from the innermost marker outwards until keep of them remain, which keeps the nesting
    // proper.
    auto close_markers = [&](std::size_t keep) {
        while (open.size() > keep) {
            out += open.back();
            open.pop_back();
        }
    };
    // Callers close the markers first, since they were opened inside the brackets of the link.
    auto close_link = [&] {
        if (link) {
            out += "](" + write_destination(*link) + ")";
            link.reset();
        }
    };
    for (const auto &pc : pieces) {
        if (pc.markup) {
            close_markers(0);
            close_link();
            out += pc.text;
            continue;
        }
        std::optional<std::string> want_link;
        if (pc.fmt.link && scribola_doc::link::is_safe_href(*pc.fmt.link))
            want_link = pc.fmt.link;
        // Neighbouring pieces with the same link share one pair of brackets. On a change all
        // markers are closed and later reopened, so emphasis never straddles a bracket.
        if (want_link != link) {
            close_markers(0);
            close_link();
            if (want_link) {
                out.push_back('[');
                link = want_link;
            }
        }
        std::vector<std::string_view> wanted;
        if (pc.fmt.bold)
            wanted.push_back("**");
        if (pc.fmt.italic)
            wanted.push_back("*");
        if (pc.fmt.strike)
            wanted.push_back("~~");
        // Only the outermost markers that are still wanted can stay open. Going from bold italic
        // to italic alone, "**" is at the bottom and unwanted, so keep is 0: both are closed and
        // "*" is opened again.
        std::size_t keep = 0;
        while (keep < open.size() &&
               std::find(wanted.begin(), wanted.end(), open[keep]) != wanted.end())
            ++keep;
        close_markers(keep);
        for (auto w : wanted)
            if (std::find(open.begin(), open.end(), w) == open.end()) {
                out += w;
                open.push_back(w);
            }
        // A bare pipe would end the table cell even inside a code span, so it is escaped there
        // before the span is built.
        if (pc.fmt.code) {
            out += code_span(in_table ? replace_all(pc.text, "|", "\\|") : pc.text);
        } else {
            // Escaping comes first, so the backslash that makes a hard break is not itself
            // escaped.
            for (char c : escape_text(pc.text)) {
                if (c == '\n')
                    out += "\\\n";
                else if (c == '\t')
                    out += "    ";
                else
                    out.push_back(c);
            }
        }
    }
    close_markers(0);
    close_link();
    return out;
}

// Gives exactly the asked number of columns. A covered cell yields an empty string, a spanning
// cell its text followed by empty ones, and short rows are padded: spans 2 and 1 with four columns
// give text, empty, text, empty.
std::vector<std::string> row_cells(const std::vector<model::Cell> &cells, std::size_t columns) {
    std::vector<std::string> out;
    for (const auto &c : cells) {
        std::string text;
        if (!c.covered) {
            bool first = true;
            for (const auto &b : c.blocks) {
                std::string part;
                if (auto *p = b.para()) {
                    part = replace_all(write_inlines(p->inlines, true), "\\\n", "<br>");
                } else if (auto *t = b.table()) {
                    // A pipe table cannot hold another table, so a nested one is reduced to the
                    // text of its cells, joined by spaces.
                    std::string plain;
                    bool f = true;
                    for (const auto &row : t->rows)
                        for (const auto &cc : row) {
                            if (!f)
                                plain.push_back(' ');
                            f = false;
                            plain += cc.text();
                        }
                    part = escape_text(plain);
                }
                if (!first)
                    text += "<br>";
                first = false;
                text += part;
            }
            // A row must stay on one line, so any newline still left becomes a space.
            std::replace(text.begin(), text.end(), '\n', ' ');
        }
        out.push_back(std::move(text));
        for (std::size_t k = 1; k < span_of(c); ++k)
            out.emplace_back();
    }
    out.resize(columns);
    return out;
}

// Collects output lines, with an empty entry after each block as the blank line that separates it
// from the next, and joins them at the end.
std::string export_flow(const model::FDoc &doc) {
    std::vector<std::string> lines;
    // Last number used at each list level, 0 to 8; zero means that level has not started counting.
    std::array<std::uint32_t, 9> counters{};
    bool top_ordered = false, prev_list = false;
    const auto &blocks = doc.blocks;
    auto join_row = [](const std::vector<std::string> &cells) {
        std::string s = "| ";
        for (std::size_t k = 0; k < cells.size(); ++k) {
            if (k)
                s += " | ";
            s += cells[k];
        }
        return s + " |";
    };
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto &b = blocks[i];
        if (auto *t = b.table()) {
            prev_list = false;
            if (!t->rows.empty()) {
                // The widest row sets the column count for all rows.
                std::size_t w = 1;
                for (const auto &row : t->rows) {
                    std::size_t sum = 0;
                    for (const auto &c : row)
                        sum += span_of(c);
                    w = std::max(w, sum);
                }
                // The first row becomes the header, which a pipe table has to have, and the
                // alignment row must follow directly.
                lines.push_back(join_row(row_cells(t->rows[0], w)));
                std::vector<std::string> al;
                // Each column takes its alignment from the first paragraph in its header cell.
                for (const auto &c : t->rows[0]) {
                    std::optional<model::Align> a;
                    for (const auto &cb : c.blocks)
                        if (auto *p = cb.para()) {
                            a = p->align;
                            break;
                        }
                    al.push_back(!a                             ? "---"
                                 : *a == model::Align::Left   ? ":---"
                                 : *a == model::Align::Center ? ":---:"
                                 : *a == model::Align::Right  ? "---:"
                                                              : "---");
                    for (std::size_t k = 1; k < span_of(c); ++k)
                        al.emplace_back("---");
                }
                al.resize(w, "---");
                lines.push_back(join_row(al));
                for (std::size_t r = 1; r < t->rows.size(); ++r)
                    lines.push_back(join_row(row_cells(t->rows[r], w)));
            }
            lines.emplace_back();
            continue;
        }
        const auto &p = *b.para();
        // Consecutive code paragraphs outside lists are gathered into one fenced block. This inner
        // loop advances the outer index.
        if (p.kind == model::ParaKind::Code && !p.list) {
            std::vector<std::string> code;
            std::size_t ticks = 0;
            for (; i < blocks.size(); ++i) {
                auto *q = blocks[i].para();
                if (!q || q->kind != model::ParaKind::Code || q->list)
                    break;
                code.push_back(q->text());
                // Counts all backticks of a paragraph, which is at least as many as its longest
                // run, so the fence is long enough: three backticks give a fence of four.
                ticks = std::max<std::size_t>(ticks, static_cast<std::size_t>(std::count(
                                                         code.back().begin(), code.back().end(), '`')));
            }
            // The loop stopped one block past the run; the outer increment moves forward again.
            --i;
            std::string fence(std::max<std::size_t>(3, ticks + 1), '`');
            lines.push_back(fence);
            for (auto &c : code)
                lines.push_back(std::move(c));
            lines.push_back(fence);
            lines.emplace_back();
            prev_list = false;
            continue;
        }
        if (p.list) {
            const auto &li = *p.list;
            std::size_t L = std::min<std::size_t>(li.level, 8);
            // Numbering restarts after any non-list block, and also when the top level switches
            // between ordered and unordered.
            if (!prev_list) {
                counters.fill(0);
                if (li.level == 0)
                    top_ordered = li.ordered;
            } else if (li.level == 0 && li.ordered != top_ordered) {
                counters.fill(0);
            }
            if (li.level == 0)
                top_ordered = li.ordered;
            // The counter is set one below the start because it is raised right after: a start of
            // 5 stores 4 and prints 5. A start of 0 prints 1.
            if (counters[L] == 0)
                counters[L] = li.start == 0 ? 0 : li.start - 1;
            ++counters[L];
            // A later sublist under another item must begin afresh, so deeper levels are cleared.
            for (std::size_t k = L + 1; k < 9; ++k)
                counters[k] = 0;
            std::string marker = li.ordered ? std::to_string(counters[L]) + "." : "-";
            std::string indent(4 * L, ' ');
            // Lines after a hard break are indented to where the content begins: at level 1 with
            // marker "10." that is 4 + 3 + 1 = 8 spaces.
            std::string cont(indent.size() + marker.size() + 1, ' ');
            std::string content;
            if (p.kind == model::ParaKind::Code)
                content = code_span(p.text());
            else
                content = replace_all(escape_lines(write_inlines(p.inlines, false)), "\\\n",
                                      "\\\n" + cont);
            // The dash of the marker counts towards a rule as well, so the joined line is tested
            // and not just the content.
            if (is_thematic(marker + " " + content))
                content = "\\" + content;
            lines.push_back(trimmed_end(indent + marker + " " + content));
            // Items follow each other without blank lines; only the last one of a list gets one.
            if (i + 1 >= blocks.size() || !is_list_item(blocks[i + 1]))
                lines.emplace_back();
            prev_list = true;
            continue;
        }
        prev_list = false;
        switch (p.kind) {
        case model::ParaKind::Heading:
        case model::ParaKind::Title: {
            int lv = p.kind == model::ParaKind::Title ? 1 : std::clamp<int>(p.level, 1, 6);
            // A heading is a single line, so hard breaks turn into spaces.
            lines.push_back(std::string(static_cast<std::size_t>(lv), '#') + " " +
                            replace_all(write_inlines(p.inlines, false), "\\\n", " "));
            break;
        }
        case model::ParaKind::Quote:
            // The quote mark is repeated after each hard break so that every line stays in the
            // quote.
            lines.push_back("> " + replace_all(escape_lines(write_inlines(p.inlines, false)),
                                               "\\\n", "\\\n> "));
            break;
        case model::ParaKind::Rule:
            lines.emplace_back("---");
            break;
        default: {
            std::string t = escape_lines(write_inlines(p.inlines, false));
            // An empty paragraph leaves no trace; continuing here also skips the separating blank
            // line.
            if (t.empty())
                continue;
            lines.push_back(std::move(t));
        }
        }
        lines.emplace_back();
    }
    std::string out;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (k)
            out.push_back('\n');
        out += lines[k];
    }
    // Ends the text with exactly one newline; a document without content gives just that newline.
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    out.push_back('\n');
    return out;
}

std::string export_(const scribola_doc::Document &doc) {
    return export_flow(model::from_doc(doc, false));
}

} // namespace scribola_formats::markdown
