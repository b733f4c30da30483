// The LaTeX writer: one article-class source whose preamble asks only for
// the packages the body uses. Document text is always escaped, so it never
// becomes a command; links pass the safe-link check.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core_base/number.hpp"
#include "core_base/text.hpp"
#include "latex/latex_read.hpp"
#include "latex/latex_tables.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/link.hpp"
#include "scribola_formats/latex.hpp"

namespace scribola_formats::latex {

namespace {

namespace tx = core_base::text;

// In points, like the widths in the column specification. Columns without usable widths share it
// evenly, and wider tables are scaled down to it.
constexpr float TEXT_WIDTH = 345;
// Taken off each column width before it is written, and also the smallest width written.
constexpr float CELL_MARGIN = 12;

// Tab, line feed and vertical tab count as control characters here, so a caller that wants to keep
// one has to handle it before this test.
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

std::string short_num(double v) {
    std::string s = core_base::number::text(v, {core_base::number::Format::Form::Fixed, 2, true});
    if (s == "-0")
        s = "0";
    return s;
}

// The HTML colour model of xcolor takes six hexadecimal digits, so small values are padded: 0, 10,
// 255 gives "000AFF". The buffer has room for those six and the ending zero.
std::string hex6(const model::Rgb &c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X%02X%02X", c.r, c.g, c.b);
    return buf;
}

std::string trim(std::string_view s) { return std::string(tx::trim_white_space(s)); }

// The search goes on behind the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty, since an empty string is found at every position.
std::string replace_all(std::string s, std::string_view from, std::string_view to) {
    std::size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        pos += to.size();
    }
    return s;
}

// TeX folds a run of spaces into one. As U+00A0 each space survives, because `escape_text` writes
// that character as `~`.
std::string nbsp_spaces(std::string_view s) { return replace_all(std::string(s), " ", "\xC2\xA0"); }

// The state of one stretch of output. Each table cell is written by a Writer of its own, so open
// lists and the title of the surrounding text don't reach into it; only the package flags are
// carried back.
struct Writer {
    bool has_title = false;
    // Index into the document's top-level blocks, meaningful only while `has_title` is set.
    std::size_t title_index = 0;
    std::string out;
    // The number of tables around the text being written, 0 for the document body.
    std::size_t depth = 0;
    // Set while the body is written and not cleared again. `export_flow` reads them afterwards to
    // choose the packages.
    bool uses_ulem = false, uses_xcolor = false, uses_multirow = false, uses_amsmath = false;
    bool in_cell = false;
    // The open list environments, outermost first; true stands for enumerate, false for itemize.
    // The size is the current nesting depth.
    std::vector<bool> lists;
};

// Inside a cell the end of a paragraph has to be a command, because `cell_tex` removes blank
// lines.
std::string para_end(const Writer &w) { return w.in_cell ? "\\par\n" : "\n\n"; }

// Needs an open list. The entry is popped before the indent is written, so `\end` lines up with
// its `\begin`: closing the second level leaves one entry and gives two spaces. A blank line
// follows only when the outermost list ends outside a cell.
void close_list(Writer &w) {
    bool ordered = w.lists.back();
    w.lists.pop_back();
    w.out.append(2 * w.lists.size(), ' ');
    w.out += ordered ? "\\end{enumerate}\n" : "\\end{itemize}\n";
    if (w.lists.empty() && !w.in_cell)
        w.out.push_back('\n');
}

// Builds the commands from the inside out, so bold italic "a" becomes `\textit{\textbf{a}}`. Text
// is escaped once, at the core; the later steps only wrap it. Each wrapper that needs a package
// also sets its flag in the Writer.
std::string run(Writer &w, std::string_view text, const model::Fmt &f) {
    std::string core = f.code ? "\\texttt{" + escape_text(nbsp_spaces(text)) + "}" : escape_text(text);
    if (core.empty()) // a mono core is never empty: an empty mono run still writes "\texttt{}"
        return {};
    // Superscript wins when both flags are set.
    if (f.sup)
        core = "\\textsuperscript{" + core + "}";
    else if (f.sub)
        core = "\\textsubscript{" + core + "}";
    if (f.bold)
        core = "\\textbf{" + core + "}";
    if (f.italic)
        core = "\\textit{" + core + "}";
    if (f.underline) {
        core = "\\uline{" + core + "}";
        w.uses_ulem = true;
    }
    if (f.strike) {
        core = "\\sout{" + core + "}";
        w.uses_ulem = true;
    }
    // Black is left to the default text colour, which keeps xcolor out of documents that use
    // nothing else.
    if (f.color && (f.color->r || f.color->g || f.color->b)) {
        core = "\\textcolor[HTML]{" + hex6(*f.color) + "}{" + core + "}";
        w.uses_xcolor = true;
    }
    // The second number is the line distance, 1.2 times the size: 10 gives 12. A size that is
    // missing, not finite or outside 1 to 1638 leaves the text at the surrounding size.
    if (f.size && std::isfinite(*f.size) && *f.size >= 1 && *f.size <= 1638)
        core = "{\\fontsize{" + short_num(*f.size) + "}{" + short_num(*f.size * 1.2) +
               "}\\selectfont " + core + "}";
    // The link goes outermost, around all formatting. A leading `#` means a target in the
    // document; its name takes the same `escape_url` as the anchor in `inlines`, so the two still
    // match. A link that fails the check leaves its text without a link.
    if (f.link && !f.link->empty()) {
        if ((*f.link)[0] == '#')
            core = "\\hyperlink{" + escape_url(std::string_view(*f.link).substr(1)) + "}{" + core + "}";
        else if (scribola_doc::link::is_safe_href(*f.link))
            core = "\\href{" + escape_url(*f.link) + "}{" + core + "}";
    }
    return core;
}

std::string inlines(Writer &w, const std::vector<model::Inline> &items) {
    std::string out;
    for (const auto &in : items) {
        if (auto *t = std::get_if<model::Text>(&in)) {
            out += run(w, t->text, t->fmt);
        } else if (auto *r = std::get_if<model::Ruby>(&in)) {
            // Only the base text is written; the annotation has no counterpart in the output.
            out += run(w, r->base, r->fmt);
        } else if (auto *p = std::get_if<model::Picture>(&in)) {
            // A picture becomes a note in italics: alt text "Cat" gives `[Picture: Cat]`, blank
            // alt text gives `[Picture]`.
            std::string alt = trim(p->alt);
            out += "\\textit{[" + escape_text(alt.empty() ? "Picture" : "Picture: " + alt) + "]}";
        } else if (auto *a = std::get_if<model::Anchor>(&in)) {
            out += "\\hypertarget{" + escape_url(a->name) + "}{}";
        } else if (auto *e = std::get_if<model::Equation>(&in)) {
            w.uses_amsmath = true;
            std::string m = linear_to_latex(e->linear, 0);
            // A display formula inside a cell is written inline, between dollar signs.
            if (e->display && !w.in_cell)
                out += "\n\\[ " + m + " \\]\n";
            else
                out += "$" + m + "$";
        }
    }
    return out;
}

// Declared ahead because blocks, tables and cells call each other in a circle.
void write_blocks(Writer &w, const std::vector<model::FBlock> &blocks);

std::string cell_tex(Writer &w, const model::Cell &cell) {
    std::string text;
    // Bounds the recursion. A table met at depth 8 still gets its rows and columns, but its cells
    // hold plain text without formatting or inner tables.
    if (w.depth >= 8) {
        text = escape_text(cell.text());
    } else {
        Writer c;
        c.depth = w.depth + 1;
        c.in_cell = true;
        write_blocks(c, cell.blocks);
        // The preamble is chosen from the outermost Writer alone, so a package needed only inside
        // a cell has to be reported upwards.
        w.uses_ulem |= c.uses_ulem;
        w.uses_xcolor |= c.uses_xcolor;
        w.uses_multirow |= c.uses_multirow;
        w.uses_amsmath |= c.uses_amsmath;
        text = std::move(c.out);
    }
    std::string_view t = tx::trim_white_space(text);
    // The cell ends its last paragraph by itself. Document text can't be cut here by mistake,
    // because `escape_text` never leaves a backslash directly in front of its letters.
    while (t.ends_with("\\par")) {
        t.remove_suffix(4);
        t = tx::trim_white_space(t);
    }
    std::string out;
    // Copies the lines that hold something. TeX reads a blank line as a paragraph end, and the
    // paragraph ends of a cell are already there as `\par`.
    std::size_t pos = 0;
    while (pos <= t.size()) {
        auto nl = t.find('\n', pos);
        std::string_view line = t.substr(pos, nl == std::string_view::npos ? t.npos : nl - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!tx::trim_white_space(line).empty()) {
            if (!out.empty())
                out.push_back('\n');
            out += line;
        }
        if (nl == std::string_view::npos)
            break;
        pos = nl + 1;
    }
    return out;
}

// A span of 0 counts as one column, and 63 is the most a single cell can claim.
std::size_t cols_of(const model::Cell &c) {
    return c.colspan == 0 ? 1 : std::min<std::size_t>(c.colspan, 63);
}

// The widest row sets the number of columns, between 1 and 63. Widths are settled first, then the
// column specification, then the rows, which reuse the same widths for spanning cells.
void write_table(Writer &w, const model::FTable &t) {
    std::size_t n = 0;
    for (const auto &row : t.rows) {
        std::size_t sum = 0;
        for (const auto &c : row)
            sum += cols_of(c);
        n = std::max(n, sum);
    }
    n = std::clamp<std::size_t>(n, 1, 63);
    std::vector<double> widths(n, TEXT_WIDTH / static_cast<double>(n));
    // The table's own widths count only if there is one for every column and each is finite and
    // above 1. They are scaled down when too wide but not stretched: 300 and 390 add up to 690 and
    // become 150 and 195.
    if (t.widths.size() == n &&
        std::all_of(t.widths.begin(), t.widths.end(), [](float v) { return std::isfinite(v) && v > 1; })) {
        double s = 0;
        for (float v : t.widths)
            s += v;
        for (std::size_t k = 0; k < n; ++k)
            widths[k] = s > TEXT_WIDTH ? t.widths[k] * TEXT_WIDTH / s : t.widths[k];
    }
    // An even third of the text width is 115 and is written as 103; a width of 20 would leave 8
    // and is written as 12.
    auto written = [](double v) { return short_num(std::max<double>(v - CELL_MARGIN, CELL_MARGIN)); };
    std::string spec;
    for (std::size_t k = 0; k < n; ++k) {
        if (t.borderless)
            spec += (k ? " " : "") + std::string("p{") + written(widths[k]) + "pt}";
        else
            spec += "p{" + written(widths[k]) + "pt}|";
    }
    if (t.borderless)
        w.out += "\\noindent\\begin{tabular}{" + spec + "}\n";
    else
        w.out += "\\noindent\\begin{tabular}{|" + spec + "}\n\\hline\n";
    for (const auto &row : t.rows) {
        // Without this an empty row would still write a row end and a line.
        if (row.empty())
            continue;
        std::size_t c = 0;
        std::string line;
        bool first = true;
        for (const auto &cell : row) {
            // A span can't run past the last column, yet takes at least one: with four columns and
            // three already filled, a colspan of 3 becomes 1.
            std::size_t span = std::min(cols_of(cell), std::max<std::size_t>(n > c ? n - c : 0, 1));
            // A covered cell writes no content but still takes its place in the row, so the cells
            // after it stay in their columns.
            std::string content = cell.covered ? std::string() : cell_tex(w, cell);
            // The `=` makes multirow use the width of the column the cell stands in.
            if (!cell.covered && cell.rowspan >= 2) {
                w.uses_multirow = true;
                content = "\\multirow{" + std::to_string(std::min<std::uint32_t>(cell.rowspan, 1000)) +
                          "}{=}{" + content + "}";
            }
            // Added after the multirow step, so the colour command stands in front of `\multirow`
            // and not within its argument.
            if (cell.shading) {
                w.uses_xcolor = true;
                content = "\\cellcolor[HTML]{" + hex6(*cell.shading) + "}" + content;
            }
            // The width is the sum of the spanned columns less one margin: two columns of 115 give
            // 218, which is 103 + 12 + 103.
            if (span >= 2) {
                double sum = 0;
                for (std::size_t k = c; k < std::min(n, c + span); ++k)
                    sum += widths[k];
                std::string s = "p{" + written(sum) + "pt}";
                // `\multicolumn` replaces the column's own bars, so the right one is written
                // again. The left one is needed only in the first cell, as later cells follow the
                // bar of their neighbour.
                if (!t.borderless)
                    s = (first ? "|" : "") + s + "|";
                content = "\\multicolumn{" + std::to_string(span) + "}{" + s + "}{" + content + "}";
            }
            if (!first)
                line += " & ";
            line += content;
            first = false;
            c += span;
        }
        w.out += line + " \\\\\n";
        if (!t.borderless)
            w.out += "\\hline\n";
    }
    w.out += "\\end{tabular}\n";
    w.out += w.in_cell ? "\\par\n" : "\n";
}

// List items are left out whatever their kind, so a run of code or quote blocks ends at a list
// item.
bool plain_of_kind(const model::FBlock &b, model::ParaKind kind) {
    auto *p = b.para();
    return p && p->kind == kind && !p->list;
}

// Writes the blocks in order, keeping the open lists in step with the items it meets. A run of
// code or quote blocks becomes one environment; those branches move `i` themselves.
void write_blocks(Writer &w, const std::vector<model::FBlock> &blocks) {
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto &b = blocks[i];
        const model::Para *p = b.para();
        // Whatever is not a list item ends all open lists before it is written.
        if (!p || !p->list)
            while (!w.lists.empty())
                close_list(w);
        if (auto *t = b.table()) {
            write_table(w, *t);
            continue;
        }
        auto clearpage = [&](const model::Para &q) {
            if (q.page_break_before && !w.in_cell)
                w.out += "\\clearpage\n\n";
        };
        if (p->list) {
            // LaTeX nests each kind of list four deep at most, so levels from 3 on share the
            // fourth depth.
            std::size_t target = std::min<std::size_t>(p->list->level, 3) + 1;
            bool ordered = p->list->ordered;
            // Lists deeper than the item are closed first. If the list left at the item's depth is
            // of the other kind, it is closed too, and the loop below opens one of the right kind
            // in its place.
            while (true) {
                while (w.lists.size() > target)
                    close_list(w);
                if (w.lists.size() == target && w.lists.back() != ordered) {
                    close_list(w);
                    continue;
                }
                break;
            }
            // An item several levels deeper opens every level between, all of its own kind.
            while (w.lists.size() < target) {
                w.out.append(2 * w.lists.size(), ' ');
                w.out += ordered ? "\\begin{enumerate}\n" : "\\begin{itemize}\n";
                w.lists.push_back(ordered);
            }
            std::string content = inlines(w, p->inlines);
            clearpage(*p);
            w.out.append(2 * target, ' ');
            w.out += "\\item " + trim(content) + "\n";
            continue;
        }
        if (p->kind == model::ParaKind::Code) {
            clearpage(*p);
            std::vector<std::string> texts;
            for (; i < blocks.size() && plain_of_kind(blocks[i], model::ParaKind::Code); ++i)
                texts.push_back(blocks[i].para()->text());
            // The inner loop stopped at the first block that doesn't belong, and the outer loop
            // steps on again. The block that led here has passed the same test, so at least one
            // was taken and `i` can't fall below where it began.
            --i;
            if (!w.in_cell) {
                w.out += "\\begin{verbatim}\n";
                for (auto &t : texts) {
                    // Verbatim text ends at the first `\end{verbatim}`, so one inside the code
                    // gets a space to keep the environment open.
                    t = replace_all(std::move(t), "\\end{verbatim}", "\\end {verbatim}");
                    for (std::size_t k = 0; k < t.size();) {
                        auto d = tx::utf8_decode(t, k);
                        if (!is_control(d.c) || d.c == '\t')
                            w.out.append(t, k, d.length);
                        k += d.length;
                    }
                    w.out.push_back('\n');
                }
                w.out += "\\end{verbatim}\n\n";
            } else {
                // Verbatim doesn't work inside a command's argument, where cell content may end
                // up. Code lines are therefore written in `\texttt`, with line breaks between
                // them.
                for (std::size_t k = 0; k < texts.size(); ++k) {
                    if (k)
                        w.out += "\\\\\n";
                    w.out += "\\texttt{" + escape_text(nbsp_spaces(texts[k])) + "}";
                }
                w.out += "\\par\n";
            }
            continue;
        }
        if (p->kind == model::ParaKind::Quote) {
            clearpage(*p);
            std::string joined;
            for (; i < blocks.size() && plain_of_kind(blocks[i], model::ParaKind::Quote); ++i) {
                // Paragraphs that turn out empty are skipped, so no separator is written for them.
                std::string c = trim(inlines(w, blocks[i].para()->inlines));
                if (c.empty())
                    continue;
                if (!joined.empty())
                    joined += para_end(w);
                joined += c;
            }
            --i;
            w.out += "\\begin{quote}\n" + joined + "\n\\end{quote}\n\n";
            continue;
        }
        clearpage(*p);
        if (p->kind == model::ParaKind::Rule) {
            w.out += "\\noindent\\rule{\\linewidth}{0.4pt}\n\n";
            continue;
        }
        // The text of this block already went into `\title`, so only the command that prints it is
        // written. The depth test matters because `i` counts the blocks of a cell from 0 as well.
        if (w.depth == 0 && w.has_title && i == w.title_index) {
            w.out += "\\maketitle\n\n";
            continue;
        }
        std::string content = trim(inlines(w, p->inlines));
        if (content.empty())
            continue;
        if (p->kind == model::ParaKind::Heading) {
            // A sectioning command has no place in a table cell, so the heading becomes a bold
            // paragraph.
            if (w.in_cell) {
                w.out += "\\textbf{" + content + "}\\par\n";
            } else {
                static constexpr std::string_view cmds[] = {"section", "subsection", "subsubsection",
                                                            "paragraph", "subparagraph",
                                                            "subparagraph"};
                // Level 1 gives `\section` and level 4 `\paragraph`; levels 5 and 6 share
                // `\subparagraph`, since LaTeX has nothing below it.
                int lv = std::clamp<int>(p->level, 1, 6);
                // The star leaves the heading unnumbered. The replaced sequence is exactly what
                // `escape_text` writes for a line break, which becomes a space here.
                w.out += "\\" + std::string(cmds[lv - 1]) + "*{" +
                         replace_all(content, "\\\\\n", " ") + "}\n\n";
            }
        } else if (p->kind == model::ParaKind::Title) {
            // Reached by titles other than the one `\maketitle` prints, for example a second title
            // or one inside a cell.
            w.out += "\\begin{center}\n{\\LARGE " + content + "\\par}\n\\end{center}\n\n";
        } else if (p->align == model::Align::Center) {
            w.out += "\\begin{center}\n" + content + "\n\\end{center}\n\n";
        } else if (p->align == model::Align::Right) {
            w.out += "\\begin{flushright}\n" + content + "\n\\end{flushright}\n\n";
        } else {
            w.out += content + para_end(w);
        }
    }
    while (!w.lists.empty())
        close_list(w);
}

// Decides whether a backslash word in a formula stays a command. The list above covers layout and
// font commands that the shared tables don't hold. A word found nowhere, such as `\input`, is
// printed as a visible backslash and its letters.
bool known_word(std::string_view w) {
    static constexpr std::string_view more[] = {
        "not",     "left",     "right",  "quad",    "qquad",    "mathbb",
        "mathbf",  "mathit",   "mathrm", "mathsf",  "mathtt",   "mathcal",
        "mathfrak", "limits",  "nolimits", "textstyle", "displaystyle", "boldsymbol"};
    for (auto &e : MATH_SYMBOLS)
        if (e.first == w)
            return true;
    for (auto &e : MATH_SYMBOLS_EXTRA)
        if (e.first == w)
            return true;
    for (auto n : MATH_COMMAND_NAMES)
        if (n == w)
            return true;
    return std::find(std::begin(more), std::end(more), w) != std::end(more);
}

std::string to_u8(std::u32string_view s) {
    std::string out;
    for (char32_t c : s)
        tx::utf8_append(out, c);
    return out;
}

bool ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A group's inside, converted one level deeper; past 32 levels only what
// would break the math is taken out.
std::string sub(const std::string &text, std::size_t depth) {
    return depth > 31 ? math_plain(text) : linear_to_latex(text, depth + 1);
}

} // namespace

// Goes through the text character by character with two pieces of memory: `prev`, the character
// before, to break up ligatures, and `started`, whether the current line already holds something
// other than white space.
std::string escape_text(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    char32_t prev = 0;
    bool started = false;
    for (std::size_t i = 0; i < text.size();) {
        auto d = tx::utf8_decode(text, i);
        char32_t c = d.c;
        switch (c) {
        case '\t': out += "\\quad{}"; break;
        case '\n':
        case 0x0B:
            // `\\` is an error where there is no line to end, so an empty line gets an empty box
            // first: "a\n\nb" has the box before its second break.
            if (!started)
                out += "\\mbox{}";
            out += "\\\\\n";
            break;
        case '#': case '$': case '%': case '&': case '_': case '{': case '}':
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
            break;
        // The empty braces end the command name, so letters or spaces after it are kept as text.
        case '\\': out += "\\textbackslash{}"; break;
        case '~': out += "\\textasciitilde{}"; break;
        case '^': out += "\\textasciicircum{}"; break;
        case '<': out += "\\textless{}"; break;
        case '>': out += "\\textgreater{}"; break;
        case '|': out += "\\textbar{}"; break;
        case '`': out += "\\textasciigrave{}"; break;
        case 0xA0: out += "~"; break;
        // Two hyphens in a row would be joined into a dash, so "--" is written as `-{}-`. The
        // apostrophe below is treated alike, because a pair would turn into a closing quotation
        // mark.
        case '-': out += prev == '-' ? "{}-" : "-"; break;
        case '\'': out += prev == '\'' ? "{}'" : "'"; break;
        // After `\\` or `\item` an opening bracket would begin an optional argument, even behind
        // spaces. Braces around it make it plain text.
        case '[': out += started ? "[" : "{[}"; break;
        default:
            if (!is_control(c))
                out.append(text, i, d.length);
        }
        if (c == '\n' || c == 0x0B)
            started = false;
        else if (!tx::is_white_space(c))
            started = true;
        prev = c;
        i += d.length;
    }
    return out;
}

// Keeps the characters a link needs and puts a backslash before those that would end or break the
// argument. TeX reads `^^` as the start of a character code, so of several carets in a row only
// the first is kept: "a^^b" gives "a^b".
std::string escape_url(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        auto d = tx::utf8_decode(text, i);
        char32_t c = d.c;
        if (is_control(c)) {
        } else if (c == '#' || c == '%' || c == '\\' || c == '{' || c == '}') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c == '^' && out.ends_with('^')) {
        } else {
            out.append(text, i, d.length);
        }
        i += d.length;
    }
    return out;
}

// The last resort of `sub` for groups nested too deeply. With backslashes and braces gone, the
// rest can neither start a command nor unbalance the braces written around it.
std::string math_plain(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        auto d = tx::utf8_decode(text, i);
        char32_t c = d.c;
        bool drop = is_control(c) || c == '#' || c == '$' || c == '%' || c == '&' || c == '\\' ||
                    c == '{' || c == '}' || (c == '^' && out.ends_with('^'));
        if (!drop)
            out.append(text, i, d.length);
        i += d.length;
    }
    return out;
}

// Walks the characters once from left to right, with the positions of matching parentheses worked
// out beforehand. Groups used by a fraction, root or script are converted through `sub` and jumped
// over; everything else goes out one character or command at a time.
std::string linear_to_latex(std::string_view linear, std::size_t depth) {
    const std::u32string s = chars(linear);
    const auto m = match_braces(s, '(', ')');
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = s[i];
        if (c == '(') {
            auto num = braced_at(s, m, i);
            // A fraction needs a group on both sides of the slash. `(a+b)/(2)` has its slash at
            // position 5, gives `\frac{a+b}{2}` and goes on at 9; the parentheses go because the
            // braces group already. In any other case the parenthesis is written as it is and its
            // inside is read by this loop.
            if (num && num->second < s.size() && s[num->second] == '/') {
                if (auto den = braced_at(s, m, num->second + 1)) {
                    out += "\\frac{" + sub(num->first, depth) + "}{" + sub(den->first, depth) + "}";
                    i = den->second;
                    continue;
                }
            }
            out += "(";
            ++i;
        } else if (c == '\\') {
            // TeX command names are made of letters, so the word runs to the first other
            // character. That character comes next in the output too, so a known command needs no
            // space after it.
            std::size_t j = i + 1;
            while (j < s.size() && ascii_letter(s[j]))
                ++j;
            if (j == i + 1) {
                out += "\\backslash ";
                ++i;
                continue;
            }
            std::string word = to_u8(std::u32string_view(s).substr(i + 1, j - i - 1));
            out += known_word(word) ? "\\" + word : "\\backslash " + word;
            i = j;
        } else if (c == '^' || c == '_') {
            // The braces keep two carets from touching, which TeX would read as the start of a
            // character code.
            if (c == '^' && out.ends_with('^'))
                out += "{}";
            out.push_back(static_cast<char>(c));
            // `x^(n+1)` becomes `x^{n+1}`. Without a group, as in `x^2`, the sign stands alone and
            // applies to the one item written after it.
            if (auto g = braced_at(s, m, i + 1)) {
                out += "{" + sub(g->first, depth) + "}";
                i = g->second;
            } else {
                ++i;
            }
        } else if (c == '{' || c == '}') {
            // Groups are marked by parentheses in this notation, so a brace is a character to
            // print.
            out += c == '{' ? "\\{" : "\\}";
            ++i;
        } else if (c == '~') {
            out += "\\sim ";
            ++i;
        } else if (c == 0x221A) {
            // The first `&` parts the degree from what is under the root: `√(3&x)` gives
            // `\sqrt[3]{x}`. A root sign with no group after it is printed as a bare sign.
            if (auto g = braced_at(s, m, i + 1)) {
                const std::string &inside = g->first;
                const std::size_t amp = inside.find('&');
                if (amp != std::string::npos)
                    out += "\\sqrt[" + sub(inside.substr(0, amp), depth) + "]{" +
                           sub(inside.substr(amp + 1), depth) + "}";
                else
                    out += "\\sqrt{" + sub(inside, depth) + "}";
                i = g->second;
            } else {
                out += "\\surd ";
                ++i;
            }
        } else if (c == '#' || c == '$' || c == '%' || c == '&') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
            ++i;
        } else {
            const std::string_view *name = nullptr;
            for (auto &en : MATH_SYMBOLS)
                if (en.second == c) {
                    name = &en.first;
                    break;
                }
            if (name) {
                out += "\\" + std::string(*name);
                // A letter right behind would be read as part of the name, so "αx" becomes `\alpha
                // x`, while "α2" needs no space and becomes `\alpha2`.
                if (i + 1 < s.size() && ascii_letter(s[i + 1]))
                    out.push_back(' ');
            } else if (!is_control(c)) {
                tx::utf8_append(out, c);
            }
            ++i;
        }
    }
    return trim(out);
}

// Writes the body before the preamble, since only the finished body tells which packages it used.
// The title is turned into LaTeX even earlier; its flags land in the same Writer, so packages used
// by the title alone are loaded too.
std::string export_flow(const model::FDoc &doc) {
    Writer w;
    std::string title;
    for (std::size_t i = 0; i < doc.blocks.size(); ++i) {
        auto *p = doc.blocks[i].para();
        if (!p || p->kind != model::ParaKind::Title)
            continue;
        // Title blocks with nothing but empty text are passed over. An inline that isn't text,
        // such as a picture, is enough to count.
        bool any = std::any_of(p->inlines.begin(), p->inlines.end(), [](const model::Inline &in) {
            auto *t = std::get_if<model::Text>(&in);
            return !t || !t->text.empty();
        });
        if (any) {
            w.has_title = true;
            w.title_index = i;
            title = inlines(w, p->inlines);
            break;
        }
    }
    write_blocks(w, doc.blocks);
    std::string out = "% Written by Scribola (https://sevo.cz).\n"
                      "\\documentclass{article}\n\\usepackage[T1]{fontenc}\n";
    // The option keeps ulem from turning emphasis into underlining.
    if (w.uses_ulem)
        out += "\\usepackage[normalem]{ulem}\n";
    // The table option brings `\cellcolor`, which shaded cells use.
    if (w.uses_xcolor)
        out += "\\usepackage[table]{xcolor}\n";
    if (w.uses_multirow)
        out += "\\usepackage{multirow}\n";
    if (w.uses_amsmath)
        out += "\\usepackage{amsmath}\n\\usepackage{amssymb}\n";
    // Loaded last, because hyperref changes commands that other packages define.
    out += "\\usepackage{hyperref}\n";
    std::string setup;
    for (const std::string &entry : pdf_meta_entries({{"pdftitle", doc.meta.title},
                                                      {"pdfauthor", doc.meta.author},
                                                      {"pdfsubject", doc.meta.subject},
                                                      {"pdfkeywords", doc.meta.keywords}})) {
        if (!setup.empty())
            setup += ", ";
        setup += entry;
    }
    if (!setup.empty())
        out += "\\hypersetup{" + setup + "}\n";
    // The empty author and date keep `\maketitle` from complaining about a missing author and from
    // printing the current day.
    if (w.has_title)
        out += "\\title{" + title + "}\n\\author{}\n\\date{}\n";
    out += "\n\\begin{document}\n\n";
    out += w.out;
    out += "\n\n\\end{document}\n";
    return out;
}

// Blank values give no entry. The braces around a value matter because options are split at
// commas: keywords "a, b" stay one value as `pdfkeywords={a, b}`.
std::vector<std::string> pdf_meta_entries(const std::vector<std::pair<std::string, std::string>> &pairs) {
    std::vector<std::string> entries;
    for (const auto &[key, value] : pairs) {
        std::string v = trim(value);
        if (!v.empty())
            entries.push_back(key + "={" + escape_text(v) + "}");
    }
    return entries;
}

std::string export_(const scribola_doc::Document &doc) {
    return export_flow(model::from_doc(doc, false));
}

} // namespace scribola_formats::latex
