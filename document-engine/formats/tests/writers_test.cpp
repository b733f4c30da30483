// The HTML, LaTeX and MathML writers on side-format documents.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "scribola_formats/html.hpp"
#include "scribola_formats/latex.hpp"
#include "scribola_formats/mathml.hpp"

using namespace scribola_formats;

namespace {

model::Inline wr_text(std::string t, model::Fmt f = {}) {
    return model::Text{std::move(t), std::move(f)};
}
// The level counts from 0 and matters for headings: 0 is written as h1.
model::Para wr_para(std::vector<model::Inline> inl, model::ParaKind kind = model::ParaKind::Normal,
                    std::uint8_t level = 0) {
    model::Para p;
    p.inlines = std::move(inl);
    p.kind = kind;
    p.level = level;
    return p;
}
// Items built here share the same first list value, so neighbours differ at most in level and
// kind, which is what the list tests vary.
model::Para wr_item(std::string t, std::uint8_t level, bool ordered) {
    model::Para p = wr_para({wr_text(std::move(t))});
    p.list = model::ListInfo{1, level, ordered};
    return p;
}
model::FDoc wr_doc(std::vector<model::FBlock> blocks) {
    model::FDoc d;
    d.blocks = std::move(blocks);
    return d;
}
// The body of an exported HTML file: between "<body>\n" and "</body>".
std::string html_body(std::vector<model::FBlock> blocks) {
    std::string all = html::export_flow(wr_doc(std::move(blocks)), "en");
    // 7 is the length of the marker with its line end, so the result starts at the first block.
    auto a = all.find("<body>\n") + 7;
    return all.substr(a, all.find("</body>") - a);
}
// The body of an exported LaTeX file.
std::string tex_body(std::vector<model::FBlock> blocks) {
    std::string all = latex::export_flow(wr_doc(std::move(blocks)));
    // 18 is the 16 characters of the command plus two line ends. The end is searched from the
    // back, so that a block's own text cannot cut the body short.
    auto a = all.find("\\begin{document}\n\n") + 18;
    std::string body = all.substr(a, all.rfind("\n\n\\end{document}") - a);
    // Dropping the last line ends keeps the expected strings free of the spacing after the final
    // block.
    while (!body.empty() && body.back() == '\n')
        body.pop_back();
    return body;
}
// Even with empty text the cell holds a paragraph with one empty run; it is not a cell without
// blocks.
model::Cell wr_cell(std::string t) {
    model::Cell c;
    c.blocks.emplace_back(wr_para({wr_text(std::move(t))}));
    return c;
}

} // namespace

TEST(HtmlWriter, FrameAndMeta) {
    model::FDoc d;
    d.meta.title = "a<&b";
    d.meta.keywords = "k";
    std::string out = html::export_flow(d, "cs");
    // The comparison stops at the opening style tag, so the style rules can change without
    // touching this test.
    EXPECT_TRUE(out.starts_with("<!DOCTYPE html>\n<html lang=\"cs\">\n<head>\n<meta charset=\"utf-8\">\n"
                                "<meta name=\"generator\" content=\"Scribola\">\n"
                                "<title>a&lt;&amp;b</title>\n<meta name=\"keywords\" content=\"k\">\n<style>\n"));
    EXPECT_TRUE(out.ends_with("</head>\n<body>\n</body>\n</html>\n"));
    // An empty meta field writes no tag at all.
    EXPECT_EQ(out.find("name=\"author\""), std::string::npos);
}

TEST(HtmlWriter, Blocks) {
    model::Fmt b;
    b.bold = true;
    // An empty paragraph gets a no-break space, since browsers give an empty one no height.
    // Heading levels are clamped: 0 gives h1, and 9 gives h6, the deepest HTML has.
    EXPECT_EQ(html_body({wr_para({}), wr_para({wr_text("h")}, model::ParaKind::Heading, 0),
                         wr_para({wr_text("h")}, model::ParaKind::Heading, 9)}),
              "<p>&nbsp;</p>\n<h1>h</h1>\n<h6>h</h6>\n");
    // Neighbouring quotes share one blockquote, and any other block closes it: the list item
    // splits the three quotes into one and two.
    EXPECT_EQ(html_body({wr_para({wr_text("a")}, model::ParaKind::Quote), wr_item("i", 0, false),
                         wr_para({wr_text("b")}, model::ParaKind::Quote),
                         wr_para({wr_text("c")}, model::ParaKind::Quote)}),
              "<blockquote>\n<p>a</p>\n</blockquote>\n<ul><li>i</li></ul>\n"
              "<blockquote>\n<p>b</p>\n<p>c</p>\n</blockquote>\n");
    // Code paragraphs in a row become lines of one block. The bold of the first run is not
    // written, but its text is still escaped.
    EXPECT_EQ(html_body({wr_para({wr_text("x<y", b)}, model::ParaKind::Code),
                         wr_para({wr_text("z")}, model::ParaKind::Code)}),
              "<pre><code>x&lt;y\nz</code></pre>\n");
    EXPECT_EQ(html_body({wr_item("A", 0, false), wr_item("B", 0, false)}),
              "<ul><li>A</li>\n<li>B</li></ul>\n");
    // A first item at level 2 opens every level above it, each list inside an item, because a list
    // may not be the direct child of another list.
    EXPECT_EQ(html_body({wr_item("deep", 2, false)}),
              "<ul><li><ul><li><ul><li>deep</li></ul></li></ul></li></ul>\n");
    // A change of kind at the same level ends one list and starts another.
    EXPECT_EQ(html_body({wr_item("a", 0, false), wr_item("b", 0, true)}),
              "<ul><li>a</li></ul><ol><li>b</li></ol>\n");
}

TEST(HtmlWriter, TablesAndInlines) {
    model::FTable t;
    t.borderless = true;
    model::Cell span = wr_cell("s");
    // The span is written as given, although the table has a single row.
    span.rowspan = 3;
    span.header = true;
    model::Cell shaded = wr_cell("");
    shaded.shading = model::Rgb{255, 0, 10};
    model::Cell covered = wr_cell("gone");
    // A covered cell lies under another cell's span, so it writes nothing, not even an empty cell;
    // "gone" must not appear.
    covered.covered = true;
    t.rows = {{span, shaded, covered}};
    EXPECT_EQ(html_body({t}),
              "<table style=\"border-collapse:collapse\">\n<tr>"
              "<th rowspan=\"3\" style=\"padding:4px 6px;vertical-align:top\">s</th>"
              "<td style=\"padding:4px 6px;vertical-align:top;background-color:#FF000A\"></td>"
              "</tr>\n</table>\n");

    model::Picture pic;
    pic.format = "png";
    pic.width = 72;
    pic.height = 36;
    pic.alt = "\"q\"";
    std::string img = html::inlines_html({pic});
    // Sizes are in points and the attributes in CSS pixels, 96 to 72: 72 gives 96 and 36 gives 48.
    EXPECT_NE(img.find("alt=\"&quot;q&quot;\" width=\"96\" height=\"48\""), std::string::npos) << img;

    model::Fmt bad, font;
    // A link with this scheme loses its anchor and keeps its text.
    bad.link = "javascript:x()";
    font.font = "O'Brien";
    font.size = 10.5f;
    // A leading blank and the second of two blanks become no-break spaces, which HTML would
    // otherwise collapse. The apostrophe is taken out of the font name because the name is written
    // between apostrophes.
    EXPECT_EQ(html::inlines_html({wr_text(" a  b", bad), wr_text("f", font)}),
              "&nbsp;a &nbsp;b<span style=\"font-size:10.5pt;font-family:'OBrien'\">f</span>");
    model::Para spaced = wr_para({wr_text("x")});
    // A multiple of exactly 1 is still written, and without decimals.
    spaced.line_spacing = scribola_doc::props::LineSpacing::multiple(1.0f);
    spaced.align = model::Align::Justify;
    EXPECT_EQ(html_body({spaced}), "<p style=\"text-align:justify;line-height:1\">x</p>\n");
}

TEST(LatexWriter, EscapingAndRuns) {
    struct Case {
        // A line break at the very start needs the empty mbox, as LaTeX has no line to end there.
        // The empty groups keep "--" and doubled apostrophes from turning into ligatures. Only a
        // bracket at the start is wrapped, where a command before it could take it for an optional
        // argument; "[z]" stays as it is.
        const char *in, *want;
    } cases[] = {
        {"\nx", "\\mbox{}\\\\\nx"},
        {"a--b ''q''", "a-{}-b '{}'q'{}'"},
        {"[x] y [z]", "{[}x] y [z]"},
        {"#$%&_{}\\~^<>|`", "\\#\\$\\%\\&\\_\\{\\}\\textbackslash{}\\textasciitilde{}"
                            "\\textasciicircum{}\\textless{}\\textgreater{}\\textbar{}\\textasciigrave{}"},
        {"a\tb\x01\xC2\xA0", "a\\quad{}b~"},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(latex::escape_text(c.in), c.want) << c.in;
    }
    // Two carets start TeX's notation for character codes, so the pair is cut to one; the control
    // byte is dropped.
    EXPECT_EQ(latex::escape_url("a#b%c\\d{e}^^f\x02"), "a\\#b\\%c\\\\d\\{e\\}^f");

    model::Fmt f;
    // A link beginning with # points inside the document: the sign is dropped and the rest is the
    // target's name.
    f.link = "#sec";
    f.bold = true;
    model::Fmt black, bad;
    // Neither black nor the size of 2000 leaves a command in the output, so " u" comes out bare.
    black.color = model::Rgb{0, 0, 0};
    black.size = 2000;
    bad.link = "javascript:x()";
    EXPECT_EQ(tex_body({wr_para({wr_text("t", f), wr_text(" u", black), wr_text(" \\input{x}", bad)})}),
              "\\hyperlink{sec}{\\textbf{t}} u \\textbackslash{}input\\{x\\}");

    // An empty mono run keeps its core and wrappers; an empty plain run is dropped.
    model::Fmt mono_bold, bold;
    mono_bold.code = mono_bold.bold = bold.bold = true;
    EXPECT_EQ(tex_body({wr_para({wr_text("a"), wr_text("", mono_bold), wr_text("", bold), wr_text("b")})}),
              "a\\textbf{\\texttt{}}b");
}

TEST(LatexWriter, PdfMetaEntriesKeepTheFilledValuesInOrder) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // A value of blanks only is left out with its key, and the others are trimmed.
    EXPECT_EQ(latex::pdf_meta_entries({{"pdftitle", "   "}, {"pdfauthor", " Ann "}}),
              std::vector<std::string>{"pdfauthor={Ann}"});
    // Braces and percent signs are escaped, since an open brace or a comment sign would break the
    // option list around them.
    EXPECT_EQ(latex::pdf_meta_entries(Pairs{{"pdftitle", "a{b}%"}, {"pdfsubject", "s"}}),
              (std::vector<std::string>{"pdftitle={a\\{b\\}\\%}", "pdfsubject={s}"}));
    EXPECT_TRUE(latex::pdf_meta_entries(Pairs{{"pdftitle", ""}, {"pdfkeywords", "\t"}}).empty());
    // With no entry left the whole command is omitted.
    EXPECT_EQ(latex::export_flow(wr_doc({})).find("\\hypersetup"), std::string::npos);
}

TEST(LatexWriter, DocumentBlocksAndTables) {
    // The first title paragraph is empty, so the second supplies the title.
    model::FDoc d = wr_doc({wr_para({wr_text("")}, model::ParaKind::Title),
                            wr_para({wr_text("T")}, model::ParaKind::Title)});
    d.meta.author = " Ann ";
    std::string all = latex::export_flow(d);
    // The author goes to the PDF data only. The empty date is needed because LaTeX would print
    // today's date without it.
    EXPECT_NE(all.find("\\hypersetup{pdfauthor={Ann}}\n\\title{T}\n\\author{}\n\\date{}\n"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("\\maketitle"), std::string::npos);
    EXPECT_EQ(latex::export_flow(wr_doc({})).find("\\title"), std::string::npos);

    model::Fmt u;
    u.underline = true;
    model::Para centred = wr_para({});
    centred.align = model::Align::Center;
    // The line break in a heading becomes a space, and the empty centred paragraph writes nothing.
    // The blank put into the code's own end command keeps it from closing the verbatim block
    // early.
    EXPECT_EQ(tex_body({wr_para({wr_text("a\nb")}, model::ParaKind::Heading, 2), centred,
                        wr_para({wr_text("x\\end{verbatim}")}, model::ParaKind::Code)}),
              "\\subsection*{a b}\n\n\\begin{verbatim}\nx\\end {verbatim}\n\\end{verbatim}");
    // Level 5 is held to four nested lists, the most LaTeX allows for one kind.
    EXPECT_EQ(tex_body({wr_item("a", 5, false), wr_item("b", 0, true), wr_item("c", 0, false)}),
              "\\begin{itemize}\n  \\begin{itemize}\n    \\begin{itemize}\n      \\begin{itemize}\n"
              "        \\item a\n      \\end{itemize}\n    \\end{itemize}\n  \\end{itemize}\n"
              "\\end{itemize}\n\n\\begin{enumerate}\n  \\item b\n\\end{enumerate}\n\n"
              "\\begin{itemize}\n  \\item c\n\\end{itemize}");

    model::FTable t;
    model::Cell wide = wr_cell("w");
    wide.colspan = 2;
    model::Cell tall = wr_cell("r");
    tall.rowspan = 3;
    tall.shading = model::Rgb{255, 255, 0};
    model::Cell two = wr_cell("p1");
    two.blocks.emplace_back(wr_para({wr_text("p2", u)}));
    t.rows = {{wide, tall}, {wr_cell("a"), two, wr_cell("c")}};
    std::string all2 = latex::export_flow(wr_doc({t}));
    // The line of 345pt is shared by three columns, 115pt each, less 12pt of cell padding: 103pt.
    // The cell over two columns takes 230 - 12 = 218pt, as it has the padding of one cell only.
    EXPECT_NE(all2.find("\\noindent\\begin{tabular}{|p{103pt}|p{103pt}|p{103pt}|}\n\\hline\n"
                        "\\multicolumn{2}{|p{218pt}|}{w} & \\cellcolor[HTML]{FFFF00}\\multirow{3}{=}{r} \\\\\n"
                        "\\hline\na & p1\\par\n\\uline{p2} & c \\\\\n\\hline\n\\end{tabular}\n"),
              std::string::npos)
        << all2;
    // The underline, the cell colour and the row span in this table each need one of these
    // packages.
    for (const char *pkg : {"{ulem}", "{xcolor}", "{multirow}"})
        EXPECT_NE(all2.find(pkg), std::string::npos) << pkg;
    model::FTable sized;
    // Given widths count as proportions: 200 to 300 splits 345pt into 138 and 207, and less 12pt
    // each that is 126 and 195.
    sized.widths = {200, 300};
    sized.borderless = true;
    sized.rows = {{wr_cell("a"), wr_cell("b")}};
    EXPECT_NE(latex::export_flow(wr_doc({sized})).find("\\begin{tabular}{p{126pt} p{195pt}}\n"),
              std::string::npos);
}

TEST(LatexWriter, LinearMath) {
    struct Case {
        // A fraction needs a bracketed group on both sides, so "(a)/b" stays as typed. In a root,
        // & parts the degree from the content, and a root sign without a group is a bare symbol. A
        // command gets a space after it only when a letter follows, as in "\alpha x". A backslash
        // before an unknown name is printed as a sign.
        const char *in, *want;
    } cases[] = {
        {"(a)/(b)", "\\frac{a}{b}"},
        {"((a)/(b))/(c)", "\\frac{\\frac{a}{b}}{c}"},
        {"(a)/b", "(a)/b"},
        {"x^(2) x^2 x_(i) a^^b", "x^{2} x^2 x_{i} a^{}^b"},
        {"\xE2\x88\x91_(i=1)^(n) i", "\\sum_{i=1}^{n} i"},
        {"\xE2\x88\x9A(x) \xE2\x88\x9A(3&x) \xE2\x88\x9Ax", "\\sqrt{x} \\sqrt[3]{x} \\surd x"},
        {"\xCE\xB1+\xCE\xB2 \xCE\xB1x \xCE\xB5\xCF\xB5 \xC2\xB0 \xE2\x88\x9E",
         "\\alpha+\\beta \\alpha x \\varepsilon\\epsilon \\circ \\infty"},
        {"\\alpha \\sin \\left \\foo \\", "\\alpha \\sin \\left \\backslash foo \\backslash"},
        {"{x} a~b #1 \x01", "\\{x\\} a\\sim b \\#1"},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(latex::linear_to_latex(c.in, 0), c.want) << c.in;
    }
    // Groups nested past the limit lose their special characters instead of
    // being converted, and the braces written stay balanced.
    std::string deep;
    // Forty open groups, with braces and a hash in the innermost and the forty closing brackets
    // after it.
    for (int i = 0; i < 40; ++i)
        deep += "x^(";
    deep += "{a}#";
    deep += std::string(40, ')');
    std::string out = latex::linear_to_latex(deep, 0);
    EXPECT_EQ(out.find("\\{"), std::string::npos);
    EXPECT_EQ(out.find('#'), std::string::npos);
    // Counting bare braces is valid only because the check above has ruled out escaped ones.
    EXPECT_EQ(std::count(out.begin(), out.end(), '{'), std::count(out.begin(), out.end(), '}'));
    EXPECT_TRUE(out.starts_with("x^{x^{")) << out;
}

TEST(MathmlWriter, Elements) {
    // The second argument selects block display. The typed formula is kept beside the markup as an
    // annotation.
    std::string sq = mathml::linear_to_mathml("x^2", true);
    EXPECT_EQ(sq, "<math xmlns=\"http://www.w3.org/1998/Math/MathML\" display=\"block\"><semantics><mrow>"
                  "<msup><mrow><mi>x</mi></mrow><mrow><mn>2</mn></mrow></msup></mrow>"
                  "<annotation encoding=\"application/x-unicodemath\">x^2</annotation>"
                  "</semantics></math>");
    // A comma between digits belongs to the number, while a comma before a letter is an operator,
    // so "3,x" splits into three elements.
    std::string num = mathml::linear_to_mathml("3.14,15+3,x", false);
    EXPECT_NE(num.find("<mn>3.14,15</mn><mo>+</mo><mn>3</mn><mo>,</mo><mi>x</mi>"), std::string::npos)
        << num;
    std::string esc = mathml::linear_to_mathml("a<b", false);
    EXPECT_NE(esc.find("<mo>&lt;</mo>"), std::string::npos) << esc;
}
