// The Markdown reader and writer on their own: blocks, inlines, definitions,
// the writer's escaping and lists, and a trip through both.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "formats_fixtures.hpp"
#include "scribola_formats/markdown.hpp"

using namespace scribola_formats;

namespace {

// Inline items as a short text: formatting as tags, links as [text](url).
std::string md_inl(const std::vector<model::Inline> &items) {
    std::string out;
    // Items that are neither text, anchor nor picture leave no trace in the result, so a test that
    // expects one must look at the items themselves.
    for (const auto &in : items) {
        if (auto *t = std::get_if<model::Text>(&in)) {
            std::string s = t->text;
            // The wrapping runs from the innermost tag outwards, so the tag order is fixed here
            // and says nothing about the nesting in the source: "***x***" shows as
            // <b><i>x</i></b>.
            if (t->fmt.code)
                s = "`" + s + "`";
            if (t->fmt.strike)
                s = "~" + s + "~";
            if (t->fmt.italic)
                s = "<i>" + s + "</i>";
            if (t->fmt.bold)
                s = "<b>" + s + "</b>";
            if (t->fmt.link)
                s = "[" + s + "](" + *t->fmt.link + ")";
            out += s;
        } else if (auto *a = std::get_if<model::Anchor>(&in)) {
            out += "#" + a->name;
        } else if (auto *p = std::get_if<model::Picture>(&in)) {
            out += "!" + p->format + ":" + p->alt;
        }
    }
    return out;
}

// Blocks as one line each: kind, list membership and content.
std::string md_show(const std::vector<model::FBlock> &blocks) {
    std::string out;
    for (const auto &b : blocks) {
        // A table takes one line: rows in brackets, each cell ended by "|", with "h:" for a header
        // cell and "a" plus the alignment's number. "[h:a1:b|]" is one row holding a header cell
        // "b" of alignment 1.
        if (auto *t = b.table()) {
            out += "T";
            for (const auto &row : t->rows) {
                out += "[";
                for (const auto &c : row) {
                    // Only a cell's first block is shown, and a cell that is empty or begins with
                    // a table prints no content.
                    const auto *p = c.blocks.empty() ? nullptr : c.blocks[0].para();
                    out += c.header ? "h:" : "";
                    if (p && p->align)
                        out += "a" + std::to_string(static_cast<int>(*p->align)) + ":";
                    out += p ? md_inl(p->inlines) : "";
                    out += "|";
                }
                out += "]";
            }
            out += "\n";
            continue;
        }
        const auto &p = *b.para();
        // Indexed by the numeric value of ParaKind, so the letters must stay in the order of its
        // enumerators, and a new kind needs its entry here.
        static const char *kinds[] = {"P", "H", "Title", "Q", "C", "R"};
        out += kinds[static_cast<int>(p.kind)];
        if (p.kind == model::ParaKind::Heading)
            out += std::to_string(p.level);
        // The number at the end is the start of the whole list, not the item's own: "7. x", "8. y"
        // and "20. z" all show "L0o7".
        if (p.list)
            out += std::string(" L") + std::to_string(p.list->level) + (p.list->ordered ? "o" : "b") +
                   std::to_string(p.list->start);
        // Line breaks inside the text are printed as they are, so the second paragraph of a list
        // item shows as a bare line "b" with no kind letter before it.
        out += ":" + md_inl(p.inlines) + "\n";
    }
    return out;
}

std::string md_blocks(std::string_view text) { return md_show(markdown::parse(text).blocks); }

} // namespace

TEST(MarkdownBlocks, Structure) {
    // Several rows turn on what may interrupt a paragraph: "***" may, but an indented line, a
    // table, "2." and an empty "+" join the text, while "-" underlines it as a heading. In "  \tx"
    // the tab reaches column four, which makes code. Each code line becomes a block of its own,
    // and a table row is cut or padded to the header's width. Empty input still gives one empty
    // paragraph.
    struct Case {
        const char *in, *want;
    } cases[] = {
        {"", "P:\n"},
        {"\xEF\xBB\xBF# x", "H1:x\n"},
        {"\xEF\xBB\xBF", "P:\n"},
        {"Title\n---", "H2:Title\n"},
        {"a\n***", "P:a\nR:\n"},
        {"#5 bolt", "P:#5 bolt\n"},
        {"###### x\n####### x", "H6:x\nP:####### x\n"},
        {"## foo ##\n# foo#", "H2:foo\nH1:foo#\n"},
        // Closing hashes stand after a space only; after a tab they are text.
        {"## foo\t##", "H2:foo\t##\n"},
        {"a\n    b", "P:a b\n"},
        {"a\n\n    b\n\n    c\n\n", "P:a\nC:b\nC:\nC:c\n"},
        {"  \tx", "C:x\n"},
        {"``` a`b\nx\n```", "P:``` a`b x\n"},
        {"~~~~\nx\n~~~\n~~~~\ny", "C:x\nC:~~~\nP:y\n"},
        {"<!-- a -->text\nb", "P:b\n"},
        {"a\n<!-- open\nb\nc", "P:a\n"},
        {"> a\nb\n\nc", "Q:a b\nP:c\n"},
        {"| a | b |\n|---|:-:|\n| 1 | 2 | 3 |\n| x \\| y |",
         "T[h:a|h:a1:b|][1|a1:2|][x | y|a1:|]\n"},
        {"| a | b |\n|---|", "P:| a | b | |---|\n"},
        {"p\n| a | b |\n|---|---|", "P:p | a | b | |---|---|\n"},
        {"1. a\n1. b\n3) c", "P L0o1:a\nP L0o1:b\nP L0o3:c\n"},
        {"- a\n* b", "P L0b1:a\nP L0b1:b\n"},
        {"p\n2. x", "P:p 2. x\n"},
        {"p\n+", "P:p +\n"},
        {"p\n-", "H2:p\n"},
        {"- a\n\n  b", "P L0b1:a\nb\n"},
        {"-     code", "C L0b1:code\n"},
        {"7. x\n8. y\n20. z", "P L0o7:x\nP L0o7:y\nP L0o7:z\n"},
        {"- - x", "P L0b1:\nP L1b1:x\n"},
        {"- a\n  - b\n- c", "P L0b1:a\nP L1b1:b\nP L0b1:c\n"},
        {"> - a\n> - b", "Q L0b1:a\nQ L0b1:b\n"},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(md_blocks(c.in), c.want) << "input: " << c.in;
    }
}

TEST(MarkdownBlocks, DeepNestingIsFlattenedNotRecursed) {
    // Markers beyond the depth limit stay as text. Forty less the ">" left over is the number of
    // levels read, so a changed limit alters this string.
    EXPECT_EQ(md_blocks(std::string(40, '>') + "x"), "Q:>>>>>>>x\n");
    // A table's cells are read at the table's depth: 32 quotes deep a link
    // is no longer recognised, in a cell as in a paragraph.
    struct Case {
        int quotes;
        const char *want;
    } cases[] = {
        {1, "T[h:h|][[a](u)|]\n"},
        {32, "T[h:h|][[a](u \"t\")|]\n"},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        const std::string q(std::size_t(c.quotes), '>');
        // The title tells the two outcomes apart: a link that was read shows as [a](u) without it,
        // while unread source keeps "t". The quote prefix stands on all three lines so that the
        // rows stay in one table.
        EXPECT_EQ(md_blocks(q + "| h |\n" + q + "|---|\n" + q + "| [a](u \"t\") |"), c.want);
    }
    // Far past any stack a recursive reader could take.
    std::string deep;
    for (int i = 0; i < 5000; ++i)
        deep += "- ";
    deep += "x";
    EXPECT_FALSE(markdown::parse(deep).blocks.empty());
    std::string brackets(20000, '[');
    EXPECT_EQ(md_blocks(brackets), "P:" + brackets + "\n");
    // Many openers that no closer takes, then many closers of another kind.
    std::string delims;
    // Stars that can only open, followed by underscores that can only close, would make a reader
    // that searches back through every opener for each closer take quadratic time.
    for (int i = 0; i < 50000; ++i)
        delims += "*a ";
    for (int i = 0; i < 50000; ++i)
        delims += "b_ ";
    // The list is copied because the parsed document is a temporary, gone at the end of this
    // statement; a reference into it would dangle.
    auto inl = markdown::parse(delims).blocks[0].para()->inlines;
    ASSERT_EQ(inl.size(), 1u);
    // All 300,000 bytes come back as one text item, less the trailing space, which is stripped at
    // the paragraph's end.
    EXPECT_EQ(std::get<model::Text>(inl[0]).text.size(), delims.size() - 1);
}

TEST(MarkdownInlines, EmphasisCodeEscapesAndReferences) {
    // In the backtick row, the double run encloses a single backtick, shown as three in a row once
    // md_inl adds its own pair. The next two single backticks enclose a lone space, which is kept,
    // and the remaining runs find no partner and stay text.
    struct Case {
        const char *in, *want;
    } cases[] = {
        {"*a **b** c*", "<i>a </i><b><i>b</i></b><i> c</i>"},
        {"foo_bar_baz _foo_ __a__", "foo_bar_baz <i>foo</i> <b>a</b>"},
        {"~~gone~~ ~one~ ~~~x~~~", "~gone~ ~one~ ~~~x~~~"},
        {"***x***", "<b><i>x</i></b>"},
        {"*a**", "<i>a</i>*"},
        {"`` ` `` ` ` `` `x", "``` ` ` `` `x"},
        {"\\*not\\* \\q", "*not* \\q"},
        {"&amp; &nosuch; &aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;",
         "& &nosuch; &aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa;"},
        {"[a](<b c> (t))", "[a](b c)"},
        {"[a](b (c)d)", "[a](b (c)d)"},
        {"[a](b (t) x)", "[a](b (t) x)"},
        {"[a]()", "[a]()"},
        {"[a [b] c](u)", "[a [b] c](u)"},
        {"[x [y](v) z](u)", "[x [y](v) z](u)"},
        {"<http://x.y/z> <me@x.cz> <a b>", "[http://x.y/z](http://x.y/z) [me@x.cz](mailto:me@x.cz) <a b>"},
        {"a<br/>b <u>x</u>", "a\nb <u>x</u>"},
        {"<a id=\"top\"></a>x<a href=\"q\"></a>", "#topx"},
        {"<a name=end\xC2\xA0x></a>y", "#endy"},
        {"![alt *t*](pic.png)", "alt t"},
        // Script targets keep their text without the link.
        {"[x](javascript:alert(1)) <javascript://y> [z](JaVa\tscript:q)", "x javascript://y [z](JaVa\tscript:q)"},
    };
    // No definitions are entered here, so just the inline link forms can resolve; references need
    // the pass over the whole document, tested through md_blocks below.
    markdown::RefMap refs;
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(md_inl(markdown::parse_inlines(c.in, {}, 0, refs)), c.want) << c.in;
    }
    // The picture builder takes data URIs only.
    auto pic = markdown::parse_inlines("![Logo](" + ffx::data_png(8, 4) + ")", {}, 0, refs);
    EXPECT_EQ(md_inl(pic), "!png:Logo");
}

TEST(MarkdownInlines, DefinitionPass) {
    // The first definition of a label wins, even when it follows its use or a later one differs.
    // Labels match regardless of case and outer spaces.
    EXPECT_EQ(md_blocks("[x]: /u\n\n[x] [X][] [t][ X ]\n\n[x]: /v"), "P:[x](/u) [X](/u) [t](/u)\n");
    // A definition cannot interrupt a paragraph; after a rule, as further down, no paragraph is
    // open and it is read.
    EXPECT_EQ(md_blocks("p\n[x]: /u"), "P:p [x]: /u\n");
    EXPECT_EQ(md_blocks("```\n[x]: /u\n```\n[x]"), "C:[x]: /u\nP:[x]\n");
    EXPECT_EQ(md_blocks("[^1]: note"), "P:[^1]: note\n");
    EXPECT_EQ(md_blocks("[foo  Bar]: /a (title)\n[a][Foo bar]"), "P:[a](/a)\n");
    // The unclosed title spoils the definition, so the line turns into paragraph text and takes
    // the next line with it.
    EXPECT_EQ(md_blocks("[x]: /u \"open\n[x]"), "P:[x]: /u \"open [x]\n");
    EXPECT_EQ(md_blocks("* * *\n[x]: /u\n[x]"), "R:\nP:[x](/u)\n");
    // Any Unicode white space before "[" (three bytes at most) and after ":".
    EXPECT_EQ(md_blocks("[x]:\u00A0/u\n[x]"), "P:[x](/u)\n");
    EXPECT_EQ(md_blocks("\u3000[x]: /u\n[x]"), "P:[x](/u)\n");
    // Two no-break spaces are four bytes in UTF-8, one over the limit, whereas the single U+3000
    // above is exactly three.
    EXPECT_EQ(md_blocks("\u00A0\u00A0[x]: /u\n[x]").find("(/u)"), std::string::npos);
}

TEST(MarkdownInlines, Routines) {
    EXPECT_EQ(markdown::normalize_label("  Foo \t  BAR Ää "), "foo bar ää");
    // The full lower-case mapping, over the whole label.
    EXPECT_EQ(markdown::normalize_label("\u0130X"), "i\u0307x");
    // A capital sigma at the end of a word lowers to the final form U+03C2, not U+03C3, so the
    // mapping must see the neighbouring letters and cannot go character by character.
    EXPECT_EQ(markdown::normalize_label("\u039F\u0394\u039F\u03A3"), "\u03BF\u03B4\u03BF\u03C2");
    EXPECT_EQ(md_blocks("[\u039F\u0394\u039F\u03A3]: /u\n[\u03BF\u03B4\u03BF\u03C2]"),
              "P:[\u03BF\u03B4\u03BF\u03C2](/u)\n");
    // Run length maps to the ascending start positions of runs that long. The search includes its
    // starting position: from 5 it finds 5, from 6 it finds 9.
    markdown::BacktickRuns runs{{2, {0, 5, 9}}, {3, {3}}};
    EXPECT_EQ(markdown::closing_run(runs, 5, 2), 5u);
    EXPECT_EQ(markdown::closing_run(runs, 6, 2), 9u);
    EXPECT_FALSE(markdown::closing_run(runs, 10, 2));
    EXPECT_FALSE(markdown::closing_run({}, 0, 1));
    // Holds the lines whose leading tabs were widened, since "    x" does not occur in the input
    // and the returned views need storage. It must outlive them; a deque also keeps its elements
    // in place as it grows at the end.
    std::deque<std::string> expanded;
    EXPECT_EQ(markdown::source_lines("\tx\n  \ty\nx\ty\r\r\n", expanded),
              (std::vector<std::string_view>{"    x", "    y", "x\ty", ""}));
    // An escaped pipe becomes plain cell text, even at the end of the row, but after two
    // backslashes the pipe is a real separator.
    EXPECT_EQ(markdown::split_row("| a \\| b | c\\\\|d \\|"),
              (std::vector<std::string>{"a | b", "c\\\\", "d |"}));
}

// ---- writer --------------------------------------------------------------------------

namespace {

model::Para md_para(std::vector<model::Inline> inl, model::ParaKind kind = model::ParaKind::Normal) {
    model::Para p;
    p.inlines = std::move(inl);
    p.kind = kind;
    return p;
}
model::Inline md_text(std::string t, model::Fmt f = {}) { return model::Text{std::move(t), std::move(f)}; }
model::Fmt md_bold() {
    model::Fmt f;
    f.bold = true;
    return f;
}
model::Para md_item(std::string t, std::uint8_t level, bool ordered, std::uint32_t start = 1) {
    model::Para p = md_para({md_text(std::move(t))});
    // ListInfo takes the start first, then level and order, unlike this helper's parameters.
    p.list = model::ListInfo{start, level, ordered};
    return p;
}
std::string md_write(std::vector<model::FBlock> blocks) {
    model::FDoc d;
    d.blocks = std::move(blocks);
    return markdown::export_flow(d);
}

} // namespace

TEST(MarkdownWriter, LineStartsAndInlines) {
    // For "1." the backslash goes before the dot, because before a digit it would be literal text.
    // Six leading spaces shrink to three, as four would begin a code block.
    struct Case {
        const char *in, *want;
    } lines[] = {
        {"# not a heading", "\\# not a heading"},
        {"1. not a list", "1\\. not a list"},
        {"- x", "\\- x"},
        {"=", "\\="},
        {"---", "\\---"},
        {"* * *", "\\* * *"},
        {"      six", "   six"},
        {"plain", "plain"},
    };
    for (const auto &c : lines) {
        TEST_ROW(lines, c);
        EXPECT_EQ(markdown::escape_line_start(c.in), c.want) << c.in;
    }

    model::Fmt bi = md_bold();
    bi.italic = true;
    // Spaces at the edges move outside the markers, since "** hello **" would not read back as
    // bold.
    EXPECT_EQ(markdown::write_inlines({md_text(" hello ", md_bold())}, false), " **hello** ");
    // Bold stays open across both items and only italic opens for the second; the closing "***"
    // ends italic, then bold.
    EXPECT_EQ(markdown::write_inlines({md_text("a", md_bold()), md_text("b", bi)}, false), "**a*b***");
    model::Fmt bad, spaced;
    bad.link = "javascript:alert(1)";
    spaced.link = "http://x/a b";
    EXPECT_EQ(markdown::write_inlines({md_text("x", bad), md_text("y", spaced)}, false),
              "x[y](<http://x/a b>)");
    model::Picture pic;
    pic.format = "png";
    pic.alt = "Logo";
    EXPECT_EQ(markdown::write_inlines({pic, model::Anchor{"sec 1!"}}, false),
              "![Logo](image.png)<a id=\"sec1\"></a>");
    // A bookmark keeps every letter and number: a superscript digit, a Roman
    // numeral, a vowel sign.
    EXPECT_EQ(markdown::write_inlines({model::Anchor{"x\u00B2 \u216B \u0915\u093F"}}, false),
              "<a id=\"x\u00B2\u216B\u0915\u093F\"></a>");
    // A linked picture's address is written so that it reads back as one;
    // an address no link may have gives way to the file name.
    pic.link = "my pic.png";
    EXPECT_EQ(markdown::write_inlines({pic}, false), "![Logo](<my pic.png>)");
    pic.link = "javascript:alert(1)";
    EXPECT_EQ(markdown::write_inlines({pic}, false), "![Logo](image.png)");
    model::Fmt code;
    code.code = true;
    // The fence is one backtick longer than the longest run inside, here three against two, and
    // the pipe is escaped even within code.
    EXPECT_EQ(markdown::write_inlines({md_text("a|``b", code)}, true), "```a\\|``b```");
    EXPECT_EQ(markdown::write_inlines({md_text("a*b|c\nd")}, false), "a\\*b\\|c\\\nd");
}

TEST(MarkdownWriter, BlocksListsCodeTables) {
    EXPECT_EQ(md_write({}), "\n");
    // An item's start counts only where a list begins: "b" carries 1 but continues as 6. The
    // bullet item and the empty paragraph each end the numbering, so "d" and "e" use their own 9
    // and 3.
    EXPECT_EQ(md_write({md_item("a", 0, true, 5), md_item("b", 0, true), md_item("c", 0, false),
                     md_item("d", 0, true, 9), model::Para{}, md_item("e", 0, true, 3)}),
              "5. a\n6. b\n- c\n9. d\n\n3. e\n");
    EXPECT_EQ(md_write({md_item("a", 0, true), md_item("b", 0, true)}), "1. a\n2. b\n");
    // Each level indents by four spaces, and the continuation line aligns with the text after the
    // marker: eight columns plus two.
    EXPECT_EQ(md_write({md_item("x\ny", 2, false)}), "        - x\\\n          y\n");
    // Neighbouring code paragraphs share one fence, sized for the longest backtick run in any of
    // them: three inside, so four outside.
    EXPECT_EQ(md_write({md_para({md_text("a`")}, model::ParaKind::Code),
                     md_para({md_text("b ``` c")}, model::ParaKind::Code),
                     md_para({md_text("d")}, model::ParaKind::Code)}),
              "````\na`\nb ``` c\nd\n````\n");
    EXPECT_EQ(md_write({md_para({md_text("q1\nq2")}, model::ParaKind::Quote),
                     md_para({}, model::ParaKind::Rule)}),
              "> q1\\\n> q2\n\n---\n");

    model::FTable t;
    model::Cell wide = markdown::table_cell("a", 0, {}, true, std::nullopt);
    wide.colspan = 2;
    model::Cell two = markdown::table_cell("x", 0, {}, false, std::nullopt);
    two.blocks.push_back(md_para({md_text("y|z")}));
    t.rows = {{wide}, {two, markdown::table_cell("q", 0, {}, false, model::Align::Center)}};
    // The spanning cell is followed by an empty one to keep the column count, and a cell's blocks
    // are joined with <br>. The delimiter row takes its alignment from the header row, so the
    // centring of "q" is not written.
    EXPECT_EQ(md_write({t}), "| a |  |\n| --- | --- |\n| x<br>y\\|z | q |\n");
    model::Cell centred = markdown::table_cell("c", 0, {}, true, model::Align::Center);
    model::FTable t2;
    t2.rows = {{centred, markdown::table_cell("b", 0, {}, true, std::nullopt)}};
    EXPECT_EQ(md_write({t2}), "| c | b |\n| :---: | --- |\n");
}

TEST(MarkdownWriter, ReadsBackWhatItWrites) {
    const char *src = "# Head *it*\n\nSome **bold** and `code` and [link](http://a.b/c).\n\n"
                      "> quoted\n\n- one\n    - two\n- three\n\n1. first\n2. second\n\n"
                      "```\nx < y\n```\n\n| a | b |\n| :---: | --- |\n| 1 | 2 |\n\n---\n\n"
                      "\\# not heading and 1\\. not list\n";
    auto first = markdown::parse(src);
    auto again = markdown::parse(markdown::export_flow(first));
    EXPECT_EQ(md_show(again.blocks), md_show(first.blocks));
    // Comparing the written text as well covers what md_show leaves out, such as later blocks in a
    // cell, and shows that a second trip changes nothing more.
    EXPECT_EQ(markdown::export_flow(again), markdown::export_flow(first));
}
