// The Markdown reader's line work: the definition pass, the block parser
// (headings, breaks, code, quotes, lists, pipe tables) and the entry points.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core_base/text.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_formats/markdown.hpp"

namespace scribola_formats::markdown {

namespace {

// Quotes and list items nested deeper than this are kept as plain text, which bounds the recursion
// between `parse_blocks` and `parse_list`.
constexpr std::size_t MAX_DEPTH = 32;

bool is_blank_char(char c) { return c == ' ' || c == '\t'; }

// The spaces from `at` on. A nested list reads the indent of every line
// below it again at each level: eight bytes are tried at a time.
std::size_t spaces_from(std::string_view line, std::size_t at) {
    // Eight equal bytes, so the comparison holds for either byte order. The copy avoids reading a
    // number from an address that may not be aligned for it.
    constexpr std::uint64_t eight_spaces = 0x2020202020202020ull;
    std::size_t n = at;
    for (std::uint64_t w; n + 8 <= line.size(); n += 8) {
        std::memcpy(&w, line.data() + n, 8);
        if (w != eight_spaces)
            break;
    }
    // Counts what is left: the end of the line, or the spaces in front of the character that
    // stopped the loop above.
    while (n < line.size() && line[n] == ' ')
        ++n;
    return n - at;
}

// Tabs are not counted. For lines that come from `source_lines` this is the full indent, because
// leading tabs have been made spaces there.
std::size_t indent_of(std::string_view line) {
    return spaces_from(line, 0);
}

// The length of the leading spaces and tabs.
std::size_t blank_prefix(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        i += spaces_from(s, i);
        if (i == s.size() || s[i] != '\t')
            break;
        ++i;
    }
    return i;
}

std::string_view lstrip(std::string_view s) {
    return s.substr(blank_prefix(s));
}

// The text without its leading Unicode white space.
std::string_view lstrip_white_space(std::string_view s) {
    // The start is found by comparing pointers, which relies on the trimmed view lying inside `s`.
    // Text of white space alone has no such start and gives an empty view.
    const std::string_view t = core_base::text::trim_white_space(s);
    return t.empty() ? std::string_view{} : s.substr(static_cast<std::size_t>(t.data() - s.data()));
}

std::string_view rstrip(std::string_view s) {
    while (!s.empty() && core_base::text::is_ascii_space(s.back()))
        s.remove_suffix(1);
    return s;
}

bool is_blank(std::string_view s) {
    // Most lines start with a printable ASCII character after their spaces
    // and tabs, which is no white space: only the others need the Unicode
    // test. A nested list asks again at every level of every line below it,
    // so the indent is skipped, not decoded.
    const std::size_t i = blank_prefix(s);
    if (i < s.size() && s[i] > ' ' && s[i] < 0x7F)
        return false;
    return core_base::text::trim_white_space(s.substr(i)).empty();
}

// True for three or more of one character among `*`, `-` and `_`, with blanks allowed anywhere: "*
// * *" passes, "**-" doesn't.
bool is_thematic_break(std::string_view rest) {
    char ch = 0;
    std::size_t count = 0;
    for (char c : rest) {
        if (is_blank_char(c))
            continue;
        if (c != '*' && c != '-' && c != '_')
            return false;
        if (ch && c != ch)
            return false;
        ch = c;
        ++count;
    }
    return count >= 3;
}

// False for empty text. This is what rejects a table separator cell without dashes.
bool only_of(std::string_view s, char c) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [c](char x) { return x == c; });
}

// The text is taken as it is, with no inline markup read.
model::Para plain_para(model::ParaKind kind, std::string_view text) {
    model::Para p;
    p.kind = kind;
    p.push_text(text, model::Fmt{});
    return p;
}

std::string join_spaces(std::span<const std::string_view> lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i)
            out.push_back(' ');
        out += lines[i];
    }
    return out;
}

// Ends the open paragraph, if there is one. `pending` is emptied even when the text gives no
// inlines, in which case no paragraph is added.
void flush_paragraph(std::vector<std::string_view> &pending, std::vector<model::FBlock> &out,
                     std::size_t depth, const RefMap &refs) {
    if (pending.empty())
        return;
    // A paragraph of one line is that line, trimmed: parsed where it lies.
    auto inl = pending.size() == 1 ? parse_inlines(rstrip(lstrip(pending[0])), model::Fmt{}, depth, refs)
                                   : parse_inlines(join_paragraph_lines(pending), model::Fmt{}, depth, refs);
    pending.clear();
    if (inl.empty())
        return;
    model::Para p;
    p.inlines = std::move(inl);
    out.emplace_back(std::move(p));
}

// A pipe table with its header at `at`; the index after its last row, or
// nothing when the lines are no table.
std::optional<std::size_t> try_table(std::span<const std::string_view> lines, std::size_t at,
                                     std::string_view header, std::size_t depth,
                                     const RefMap &refs, std::vector<model::FBlock> &out) {
    // The line under the header decides whether this is a table, so it is read first, and the
    // caller must make sure it exists. Nothing is added to `out` until both it and the header have
    // passed, which lets the caller try other blocks after a failure.
    std::vector<std::optional<model::Align>> aligns;
    for (const auto &cell : split_row(lines[at + 1])) {
        std::string_view c = core_base::text::trim_white_space(cell);
        // Colons give the alignment: ":--" is left, "--:" right, ":-:" centred and "---" none.
        // What remains without them has to be dashes alone.
        bool lead = !c.empty() && c.front() == ':';
        bool trail = !c.empty() && c.back() == ':';
        while (!c.empty() && c.front() == ':')
            c.remove_prefix(1);
        while (!c.empty() && c.back() == ':')
            c.remove_suffix(1);
        if (!only_of(c, '-'))
            return std::nullopt;
        aligns.push_back(lead && trail ? std::optional(model::Align::Center)
                         : lead        ? std::optional(model::Align::Left)
                         : trail       ? std::optional(model::Align::Right)
                                       : std::nullopt);
    }
    auto head = split_row(header);
    // Both lines must have the same number of cells, or the text is no table.
    if (head.size() != aligns.size())
        return std::nullopt;
    model::FTable t;
    auto &hr = t.rows.emplace_back();
    for (std::size_t k = 0; k < head.size(); ++k)
        hr.push_back(table_cell(head[k], depth, refs, true, aligns[k]));
    std::size_t i = at + 2;
    for (; i < lines.size(); ++i) {
        std::string_view l = lines[i];
        // Rows end at a blank line, a line without a pipe or one that starts another block. The
        // caller goes on from that line.
        if (is_blank(l) || l.find('|') == std::string::npos || interrupts_paragraph(l))
            break;
        auto cells = split_row(l);
        // The header sets the width: missing cells are added empty and extra ones dropped.
        cells.resize(head.size());
        auto &row = t.rows.emplace_back();
        for (std::size_t k = 0; k < head.size(); ++k)
            row.push_back(table_cell(cells[k], depth, refs, false, aligns[k]));
    }
    out.emplace_back(std::move(t));
    return i;
}

// Reads one list, from the marker at `first` to the line that no longer belongs to it, and returns
// that line's index. The lines of each item are collected with their indent removed, parsed as
// blocks of their own and then tagged with the list's details. `lines[first]` must start with a
// marker, since the result is used without a test.
std::size_t parse_list(std::span<const std::string_view> lines, std::size_t first, std::size_t depth,
                       std::uint8_t level, std::vector<model::FBlock> &out, const RefMap &refs) {
    auto m0 = list_marker(lstrip(lines[first]));
    const char ch = m0->ch;
    const bool ordered = m0->ordered;
    model::ListInfo info;
    info.start = m0->start;
    info.level = std::min<std::uint8_t>(level, 8);
    info.ordered = ordered;

    std::size_t i = first;
    while (i < lines.size()) {
        std::string_view line = lines[i];
        std::size_t f = indent_of(line);
        if (f > 3)
            break;
        std::string_view rest = lstrip(line);
        auto m = list_marker(rest);
        // Another marker character ends the list, so `*` items after `-` items become a list of
        // their own when the caller meets them.
        if (!m || m->ch != ch || m->ordered != ordered)
            break;
        f = line.size() - rest.size();
        std::string_view after = rest.substr(m->length);
        // The column where the item's text begins. Later lines indented at least this far belong
        // to the item and lose that many characters.
        std::size_t col;
        std::string_view first_line;
        if (is_blank(after)) {
            col = f + m->length + 1;
        } else if (after.substr(0, 5) == "     ") {
            col = f + m->length + 1;
            first_line = after.substr(1);
        } else {
            std::size_t p = f + m->length, k = 0;
            // The marker takes up to four following spaces: "- a" gives column 2, "-   a" column
            // 4.
            while (k < after.size() && k < 4 && after[k] == ' ') {
                ++p;
                ++k;
            }
            // A tab reaches to the next multiple of four. In "-\ta" it starts at column 1 and the
            // text begins at 4.
            if (k < 4 && k < after.size() && after[k] == '\t') {
                p = (p / 4 + 1) * 4;
                ++k;
            }
            col = p;
            first_line = after.substr(k);
        }
        std::vector<std::string_view> item{first_line};
        std::size_t j = i + 1;
        for (; j < lines.size(); ++j) {
            std::string_view l = lines[j];
            if (is_blank(l)) {
                // Blank lines stay in the item, since they part its paragraphs when it is parsed.
                item.emplace_back();
            } else if (indent_of(l) >= col) {
                item.push_back(l.substr(col));
            } else {
                // A line with too little indent still continues the item's text if it directly
                // follows a line with content and begins no block itself: "- a" followed by "b" is
                // one item. After a blank line it ends the item.
                if (item.back().empty() || interrupts_paragraph(l) || list_marker(lstrip(l)))
                    break;
                item.emplace_back(lstrip(l));
            }
        }
        // Blank lines at the end say nothing about the item, but they have been read, so the
        // search for the next item starts behind them. The first line stays even if empty.
        while (item.size() > 1 && item.back().empty())
            item.pop_back();

        std::vector<model::FBlock> blocks;
        if (depth < MAX_DEPTH)
            parse_blocks(blocks, item, depth + 1,
                         static_cast<std::uint8_t>(std::min<std::uint8_t>(level, 7) + 1), refs);
        else
            blocks.emplace_back(plain_para(model::ParaKind::Normal, join_spaces(item)));

        // A marker with nothing behind it still shows as an empty item.
        if (blocks.empty()) {
            model::Para p;
            p.list = info;
            out.emplace_back(std::move(p));
        }
        // Turns the item's blocks into output. The first plain paragraph becomes the list item,
        // and later ones are added to it after a line break while it is still the last block
        // written. Tables go out unchanged, and items of inner lists keep their own details.
        bool had_plain = false;
        for (std::size_t k = 0; k < blocks.size(); ++k) {
            auto &b = blocks[k];
            model::Para *p = b.para();
            if (!p) {
                out.push_back(std::move(b));
                continue;
            }
            if (p->list) {
                // The item opens directly with an inner list, so an empty paragraph stands in for
                // the outer marker.
                if (k == 0) {
                    model::Para e;
                    e.list = info;
                    out.emplace_back(std::move(e));
                }
                out.push_back(std::move(b));
                continue;
            }
            model::Para *last = out.empty() ? nullptr : out.back().para();
            // A table or a deeper list written in between makes this fail; the paragraph then
            // becomes an item of its own.
            if (had_plain && last && last->list && last->list->level == info.level) {
                last->push_text("\n", model::Fmt{});
                for (auto &in : p->inlines) {
                    if (auto *t = std::get_if<model::Text>(&in))
                        last->push_text(t->text, t->fmt);
                    else
                        last->inlines.push_back(std::move(in));
                }
                continue;
            }
            had_plain = true;
            p->list = info;
            out.push_back(std::move(b));
        }
        i = j;
    }
    return i;
}

} // namespace

// ---- definitions and lines ----------------------------------------------------

bool take_definition(PrePass &st, std::string_view line) {
    // Returns false when the line was a link definition and has been stored, true when the block
    // parser should see it. Lines must come in source order, because `st` remembers an open fence
    // and whether a definition may start here.
    std::size_t spaces = indent_of(line);
    std::string_view rest = lstrip(line);
    auto opener = [](std::string_view r) -> std::optional<std::pair<char, std::size_t>> {
        if (r.empty() || (r[0] != '`' && r[0] != '~'))
            return std::nullopt;
        std::size_t n = 0;
        while (n < r.size() && r[n] == r[0])
            ++n;
        if (n < 3 || (r[0] == '`' && r.find('`', n) != std::string_view::npos))
            return std::nullopt;
        return std::pair{r[0], n};
    };
    // A line indented four or more neither opens nor closes a fence.
    if (spaces < 4) {
        if (st.fence) {
            auto o = opener(rest);
            // The closing fence uses the same character, is at least as long as the opening one
            // and has nothing behind it: four backticks are not closed by three.
            if (o && o->first == st.fence->first && o->second >= st.fence->second &&
                is_blank(rest.substr(o->second))) {
                st.fence.reset();
                st.at_boundary = true;
            }
            // Everything inside a fence is kept, so code that looks like a definition stays code.
            return true;
        }
        if (auto o = opener(rest)) {
            st.fence = o;
            return true;
        }
    } else if (st.fence) {
        return true;
    }
    // A definition can't interrupt a paragraph. It needs a blank line, heading, break, closed
    // fence or another definition in front of it.
    if (st.at_boundary) {
        std::string_view s = lstrip_white_space(line);
        std::size_t lost = line.size() - s.size();
        if (!s.empty() && lost <= 3 && s.size() > 1 && s[0] == '[') {
            std::optional<std::size_t> close;
            for (std::size_t k = 1; k < s.size(); ++k) {
                // The character after a backslash is skipped, so an escaped bracket doesn't end
                // the label. An unescaped opening bracket inside it means this is no definition.
                if (s[k] == '\\') {
                    ++k;
                    continue;
                }
                if (s[k] == '[')
                    break;
                if (s[k] == ']') {
                    close = k;
                    break;
                }
            }
            bool ok = false;
            std::string label, dest;
            if (close) {
                label = normalize_label(s.substr(1, *close - 1));
                // A label starting with `^` is refused, and the colon must follow the bracket
                // directly.
                ok = !label.empty() && label[0] != '^' && *close + 1 < s.size() &&
                     s[*close + 1] == ':';
            }
            std::string_view after;
            if (ok) {
                after = lstrip_white_space(s.substr(*close + 2));
                ok = !after.empty();
            }
            if (ok) {
                if (after[0] == '<') {
                    auto gt = after.find('>');
                    // The closing bracket must come after at least one character, so `<>` gives no
                    // definition.
                    ok = gt != std::string_view::npos && gt > 1;
                    if (ok) {
                        dest = after.substr(1, gt - 1);
                        after = after.substr(gt + 1);
                    }
                } else {
                    auto e = destination_end(after).value_or(after.size());
                    dest = after.substr(0, e);
                    after = after.substr(e);
                }
            }
            if (ok) {
                std::string_view title = core_base::text::trim_white_space(after);
                // A lone quotation mark would otherwise count as both the opening and the closing
                // one.
                if (title.size() == 1) {
                    ok = false;
                } else if (!title.empty()) {
                    char o = title.front(), c = title.back();
                    ok = (o == '"' && c == '"') || (o == '\'' && c == '\'') || (o == '(' && c == ')');
                }
            }
            if (ok) {
                // The title only decides whether the line is a definition:
                // links carry no title in the model, so nothing would read it.
                st.refs.emplace(std::move(label), std::move(dest));
                // `at_boundary` is still true, so the next line may be a definition as well.
                return false;
            }
        }
    }
    // Also reached by lines that only began like a definition. They are kept as ordinary text and,
    // being none of these three, close the way for a definition on the next line.
    st.at_boundary = is_blank(line) || atx_heading(rest).has_value() || is_thematic_break(rest);
    return true;
}

bool has_non_dash(std::string_view text) {
    return text.find_first_not_of('-') != std::string_view::npos;
}

// The lines of a text, views of it; a line whose leading blanks hold a tab
// is kept in `expanded` with the tab made spaces.
std::vector<std::string_view> source_lines(std::string_view text, std::deque<std::string> &expanded) {
    // The views point into `text` and `expanded`, so both must outlive them. A deque doesn't move
    // its strings when it grows at the end, which keeps earlier views valid.
    std::vector<std::string_view> out;
    std::size_t lines = 1;
    for (const char *p = text.data(), *end = p + text.size();
         (p = static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))); ++p)
        ++lines;
    out.reserve(lines);
    std::size_t pos = 0;
    while (true) {
        auto nl = text.find('\n', pos);
        std::string_view l = text.substr(pos, nl == std::string_view::npos ? text.npos : nl - pos);
        // Takes off the carriage return of lines that end in two characters.
        while (!l.empty() && l.back() == '\r')
            l.remove_suffix(1);
        if (!l.empty() && is_blank_char(l[0]) && l.find('\t') != std::string_view::npos) {
            std::string s;
            std::size_t k = 0, colm = 0;
            for (; k < l.size() && is_blank_char(l[k]); ++k) {
                // Each tab fills up to the next multiple of four: after one space it is three
                // wide, so a space and a tab make four. Tabs after the first other character stay.
                std::size_t w = l[k] == ' ' ? 1 : 4 - colm % 4;
                s.append(w, ' ');
                colm += w;
            }
            s += l.substr(k);
            out.push_back(expanded.emplace_back(std::move(s)));
        } else {
            out.push_back(l);
        }
        if (nl == std::string_view::npos)
            break;
        pos = nl + 1;
    }
    return out;
}

// ---- block routines -------------------------------------------------------------

std::optional<ListMarker> list_marker(std::string_view rest) {
    // Expects the indent to be gone. The length covers the marker without the blank after it: "12)
    // x" gives length 3, character `)` and start 12.
    ListMarker m;
    if (rest.empty())
        return std::nullopt;
    if (rest[0] == '-' || rest[0] == '+' || rest[0] == '*') {
        m.length = 1;
        m.ch = rest[0];
    } else {
        std::size_t d = 0;
        std::uint32_t v = 0;
        while (d < rest.size() && rest[d] >= '0' && rest[d] <= '9') {
            // Ten digits are no marker. With nine at most the value stays at or below 999,999,999
            // and fits in 32 bits.
            if (d == 9)
                return std::nullopt;
            v = v * 10 + static_cast<std::uint32_t>(rest[d] - '0');
            ++d;
        }
        if (d == 0 || d >= rest.size() || (rest[d] != '.' && rest[d] != ')'))
            return std::nullopt;
        m.length = d + 1;
        m.ch = rest[d];
        m.start = v;
        m.ordered = true;
    }
    // A blank or the end of the line must follow, which keeps "-5" and "1.5" as text.
    if (m.length < rest.size() && !is_blank_char(rest[m.length]))
        return std::nullopt;
    return m;
}

std::optional<std::pair<std::uint8_t, std::string>> atx_heading(std::string_view rest) {
    std::size_t n = 0;
    while (n < rest.size() && rest[n] == '#')
        ++n;
    if (n < 1 || n > 6)
        return std::nullopt;
    // Without a blank after the signs, as in "#tag", the line is text.
    if (n < rest.size() && !is_blank_char(rest[n]))
        return std::nullopt;
    // Closing signs are removed only after a space: "## Title ##" gives "Title", while "C#" keeps
    // its sign. Content of signs alone is an empty heading.
    std::string_view c = core_base::text::trim_white_space(rest.substr(n));
    std::size_t h = c.size();
    while (h > 0 && c[h - 1] == '#')
        --h;
    if (h == 0)
        c = {};
    else if (h < c.size() && c[h - 1] == ' ')
        c = rstrip(c.substr(0, h));
    return std::pair{static_cast<std::uint8_t>(n), std::string(c)};
}

std::optional<std::pair<char, std::size_t>> fence_opener(std::string_view rest) {
    // The same rule as the opener in `take_definition`. The two have to agree, or the passes would
    // differ on which lines are code.
    if (rest.empty() || (rest[0] != '`' && rest[0] != '~'))
        return std::nullopt;
    std::size_t n = 0;
    while (n < rest.size() && rest[n] == rest[0])
        ++n;
    if (n < 3)
        return std::nullopt;
    // Backticks again later in the line mean inline code, as in "```a```".
    if (rest[0] == '`' && rest.find('`', n) != std::string_view::npos)
        return std::nullopt;
    return std::pair{rest[0], n};
}

std::vector<std::string> split_row(std::string_view row) {
    row = core_base::text::trim_white_space(row);
    if (!row.empty() && row.front() == '|')
        row.remove_prefix(1);
    if (!row.empty() && row.back() == '|') {
        // A last pipe behind an odd number of backslashes is escaped and belongs to the cell.
        // After an even number the backslashes escape each other and the pipe closes the row.
        std::size_t k = row.size() - 1, bs = 0;
        while (k > 0 && row[k - 1] == '\\') {
            --k;
            ++bs;
        }
        if (bs % 2 == 0)
            row.remove_suffix(1);
    }
    std::vector<std::string> cells;
    std::string cur;
    for (std::size_t i = 0; i < row.size(); ++i) {
        char c = row[i];
        // An escaped pipe becomes a plain one inside its cell. Two backslashes are taken together
        // and both kept, so the second can't escape a pipe that follows.
        if (c == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
            cur.push_back('|');
            ++i;
        } else if (c == '\\' && i + 1 < row.size() && row[i + 1] == '\\') {
            cur += "\\\\";
            ++i;
        } else if (c == '|') {
            cells.emplace_back(core_base::text::trim_white_space(cur));
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    // The last cell has no pipe left to end it, so even an empty row gives one cell.
    cells.emplace_back(core_base::text::trim_white_space(cur));
    return cells;
}

// A line feed in the result marks a hard break, a space an ordinary line end. Two spaces at the
// end of a line or a single backslash make a hard break; two backslashes are an escaped one and
// don't. The last line can't have a break, as nothing follows it.
std::string join_paragraph_lines(std::span<const std::string_view> lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view c = lstrip(lines[i]);
        if (i + 1 == lines.size()) {
            out += rstrip(c);
        } else if (c == "\\") {
            out.push_back('\n');
        } else if (c.size() >= 2 && c.substr(c.size() - 2) == "  ") {
            out += rstrip(c);
            out.push_back('\n');
        } else if (!c.empty() && c.back() == '\\' && (c.size() < 2 || c[c.size() - 2] != '\\')) {
            out += c.substr(0, c.size() - 1);
            out.push_back('\n');
        } else {
            out += rstrip(c);
            out.push_back(' ');
        }
    }
    return out;
}

bool interrupts_paragraph(std::string_view line) {
    if (indent_of(line) >= 4)
        return false;
    std::string_view rest = lstrip(line);
    if (atx_heading(rest) || is_thematic_break(rest) || fence_opener(rest) ||
        rest.substr(0, 1) == ">" || rest.substr(0, 4) == "<!--")
        return true;
    // A numbered item cuts into a paragraph only if it starts at 1, so a wrapped line such as
    // "2020. It was" stays text. An empty item doesn't either.
    if (auto m = list_marker(rest))
        return (!m->ordered || m->start == 1) && !is_blank(rest.substr(m->length));
    return false;
}

model::Cell table_cell(std::string_view text, std::size_t depth, const RefMap &refs, bool header,
                       std::optional<model::Align> align) {
    // The cell gets exactly one paragraph, even for empty text.
    model::Para p;
    p.inlines = parse_inlines(text, model::Fmt{}, depth, refs);
    p.align = align;
    model::Cell c;
    c.blocks.emplace_back(std::move(p));
    c.header = header;
    return c;
}

void parse_blocks(std::vector<model::FBlock> &out, std::span<const std::string_view> lines,
                  std::size_t depth, std::uint8_t level, const RefMap &refs) {
    // Lines of the paragraph still being read; each block that can interrupt it flushes it first.
    // The tests below run in a fixed order because several match the same line.
    std::vector<std::string_view> pending;
    std::size_t i = 0;
    while (i < lines.size()) {
        std::string_view line = lines[i];
        if (is_blank(line)) {
            flush_paragraph(pending, out, depth, refs);
            ++i;
            continue;
        }
        if (indent_of(line) >= 4) {
            // Indented code can't interrupt a paragraph, so the line continues it.
            if (!pending.empty()) {
                pending.push_back(line);
                ++i;
                continue;
            }
            std::vector<std::string_view> code;
            for (; i < lines.size(); ++i) {
                std::string_view l = lines[i];
                if (is_blank(l))
                    code.emplace_back();
                else if (indent_of(l) >= 4)
                    code.push_back(l.substr(4));
                else
                    break;
            }
            // Blank lines between code lines are kept, those at the end are not.
            while (!code.empty() && code.back().empty())
                code.pop_back();
            for (auto &c : code)
                out.emplace_back(plain_para(model::ParaKind::Code, c));
            continue;
        }
        std::string_view rest = lstrip(line);
        std::string_view trimmed = rstrip(rest);
        // Tested before the thematic break, because "---" right under a paragraph makes it a
        // heading of level 2. With no open paragraph the same line is a rule.
        if (!pending.empty() && (only_of(trimmed, '=') || only_of(trimmed, '-'))) {
            model::Para p;
            p.kind = model::ParaKind::Heading;
            p.level = trimmed[0] == '=' ? 1 : 2;
            p.inlines = parse_inlines(join_paragraph_lines(pending), model::Fmt{}, depth, refs);
            pending.clear();
            out.emplace_back(std::move(p));
            ++i;
            continue;
        }
        if (auto h = atx_heading(rest)) {
            flush_paragraph(pending, out, depth, refs);
            model::Para p;
            p.kind = model::ParaKind::Heading;
            p.level = h->first;
            p.inlines = parse_inlines(h->second, model::Fmt{}, depth, refs);
            out.emplace_back(std::move(p));
            ++i;
            continue;
        }
        // Tested before the list marker, since "* * *" begins like an item.
        if (is_thematic_break(rest)) {
            flush_paragraph(pending, out, depth, refs);
            model::Para p;
            p.kind = model::ParaKind::Rule;
            out.emplace_back(std::move(p));
            ++i;
            continue;
        }
        if (auto f = fence_opener(rest)) {
            flush_paragraph(pending, out, depth, refs);
            // Code lines lose at most as much indent as the opening fence had: with a fence at 2,
            // a line indented 4 keeps 2. A fence that isn't closed runs to the last line.
            std::size_t n = line.size() - rest.size();
            for (++i; i < lines.size(); ++i) {
                std::string_view l = lines[i];
                std::size_t ind = indent_of(l);
                if (ind <= 3) {
                    std::string_view r = lstrip(l);
                    std::size_t run = 0;
                    while (run < r.size() && r[run] == f->first)
                        ++run;
                    if (run >= 3 && run >= f->second && is_blank(r.substr(run))) {
                        ++i;
                        break;
                    }
                }
                out.emplace_back(plain_para(model::ParaKind::Code, std::string_view(l).substr(std::min(n, ind))));
            }
            continue;
        }
        if (rest.substr(0, 4) == "<!--") {
            flush_paragraph(pending, out, depth, refs);
            // The comment is dropped together with the rest of the line it ends on. Without an end
            // it takes all remaining lines.
            while (i < lines.size() && lines[i].find("-->") == std::string::npos)
                ++i;
            if (i < lines.size())
                ++i;
            continue;
        }
        if (rest.substr(0, 1) == ">") {
            flush_paragraph(pending, out, depth, refs);
            std::vector<std::string_view> q;
            for (; i < lines.size(); ++i) {
                std::string_view l = lines[i];
                std::string_view r = lstrip(l);
                if (indent_of(l) <= 3 && r.substr(0, 1) == ">") {
                    // One space after the sign belongs to it; further spaces stay and count as
                    // indent inside the quote.
                    r.remove_prefix(1);
                    if (!r.empty() && r[0] == ' ')
                        r.remove_prefix(1);
                    q.emplace_back(r);
                    continue;
                }
                // A line without the sign still continues the quote if the line before it has text
                // and it starts no block itself.
                if (is_blank(l) || interrupts_paragraph(l) || q.empty() || q.back().empty() ||
                    is_blank(q.back()))
                    break;
                q.push_back(l);
            }
            if (depth < MAX_DEPTH) {
                std::vector<model::FBlock> inner;
                parse_blocks(inner, q, depth + 1, level, refs);
                for (auto &b : inner) {
                    // Only normal paragraphs become quotes. Headings, code and rules inside keep
                    // their kind.
                    if (auto *p = b.para(); p && p->kind == model::ParaKind::Normal)
                        p->kind = model::ParaKind::Quote;
                    out.push_back(std::move(b));
                }
            } else {
                out.emplace_back(plain_para(model::ParaKind::Quote, join_spaces(q)));
            }
            continue;
        }
        // A cheap test before the cells are split. A table can't interrupt a paragraph, so it
        // needs `pending` to be empty.
        if (pending.empty() && rest.find('|') != std::string_view::npos && i + 1 < lines.size() &&
            lines[i + 1].find('-') != std::string::npos) {
            if (auto next = try_table(lines, i, rest, depth, refs, out)) {
                i = *next;
                continue;
            }
        }
        if (auto m = list_marker(rest)) {
            // Inside a paragraph the same limits hold as in `interrupts_paragraph`; otherwise any
            // marker opens a list.
            if (pending.empty() ||
                ((!m->ordered || m->start == 1) && !is_blank(rest.substr(m->length)))) {
                flush_paragraph(pending, out, depth, refs);
                // The indent is below four here and the marker has matched, so `parse_list` takes
                // at least this line and the loop moves on.
                i = parse_list(lines, i, depth, level, out, refs);
                continue;
            }
        }
        pending.push_back(line);
        ++i;
    }
    flush_paragraph(pending, out, depth, refs);
}

// ---- entry points ------------------------------------------------------------------

model::FDoc parse(std::string_view text) {
    // A byte order mark would otherwise stand in front of the first line and hide a heading or
    // list marker there.
    if (text.size() > 2 && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    PrePass st;
    std::deque<std::string> expanded;
    std::vector<std::string_view> kept;
    // Definitions are gathered from the whole text before any block is parsed, so a link can use
    // one that stands further down. `expanded` stays in scope until parsing is done, because
    // `kept` may point into it.
    for (auto l : source_lines(text, expanded))
        if (take_definition(st, l))
            kept.push_back(l);
    model::FDoc doc;
    // Blocks are mostly a paragraph and a blank line: room for that many at
    // once instead of growing (and moving every block) step by step.
    doc.blocks.reserve(kept.size() / 2 + 1);
    parse_blocks(doc.blocks, kept, 0, 0, st.refs);
    // A document has at least one block, even for empty text or text made of definitions alone.
    if (doc.blocks.empty())
        doc.blocks.emplace_back(model::Para{});
    return doc;
}

scribola_doc::Document import(std::string_view text) {
    return import_on(text, model::SectionProps{});
}

scribola_doc::Document import_on(std::string_view text, const model::SectionProps &section) {
    return model::to_doc_in(parse(text), section);
}

} // namespace scribola_formats::markdown
