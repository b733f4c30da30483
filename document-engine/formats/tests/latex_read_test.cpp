// The LaTeX reader: tokens, commands, environments, tables, values and
// formulas.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "latex/latex_read.hpp"
#include "scribola_formats/latex.hpp"

using namespace scribola_formats;

namespace {

// Turns inlines into a compact string for comparison. The wrappers go on in a fixed order from the
// inside out: code, italic, bold, size, link. Bold italic text therefore reads with bold outside,
// whatever order the source used. Anchors show as "#name". Inline kinds without a branch here
// print nothing, so a test cannot notice them.
std::string lx_inl(const std::vector<model::Inline> &items) {
    std::string out;
    for (const auto &in : items) {
        if (auto *t = std::get_if<model::Text>(&in)) {
            std::string s = t->text;
            if (t->fmt.code)
                s = "`" + s + "`";
            if (t->fmt.italic)
                s = "<i>" + s + "</i>";
            if (t->fmt.bold)
                s = "<b>" + s + "</b>";
            // The cast cuts off the fraction, so a size of 10.5 prints as 10.
            if (t->fmt.size)
                s = "<" + std::to_string(static_cast<int>(*t->fmt.size)) + ">" + s + "</>";
            if (t->fmt.link)
                s = "[" + s + "](" + *t->fmt.link + ")";
            out += s;
        } else if (auto *a = std::get_if<model::Anchor>(&in)) {
            out += "#" + a->name;
        } else if (auto *e = std::get_if<model::Equation>(&in)) {
            out += (e->display ? "$$" : "$") + e->linear + (e->display ? "$$" : "$");
        }
    }
    return out;
}

// Prints one line for each block, which lets a table of cases state a whole document as one
// string. A paragraph shows its kind, then level, alignment, page break and list where present,
// then a colon and its inlines. A table shows "T", with a bar if it has borders, then its widths,
// and each row in square brackets.
std::string lx_show(const std::vector<model::FBlock> &blocks) {
    std::string out;
    for (const auto &b : blocks) {
        if (auto *t = b.table()) {
            out += t->borderless ? "T" : "T|";
            // Widths print in hundredths of a point, so 97.35 appears as w9735.
            for (float w : t->widths)
                out += "w" + std::to_string(static_cast<int>(w * 100));
            for (const auto &row : t->rows) {
                out += "[";
                for (const auto &c : row) {
                    // The marks before a cell's content come in a fixed order: "^" for a cell
                    // covered from above, then column span, row span and shading. Spans of 1 are
                    // not printed.
                    if (c.covered)
                        out += "^";
                    if (c.colspan > 1)
                        out += "c" + std::to_string(c.colspan);
                    if (c.rowspan > 1)
                        out += "r" + std::to_string(c.rowspan);
                    if (c.shading)
                        out += "s";
                    // Paragraphs of one cell run together without a separator, and a table inside
                    // a cell is reduced to "T", so its content is not compared.
                    for (const auto &cb : c.blocks)
                        if (auto *p = cb.para())
                            out += lx_inl(p->inlines);
                        else
                            out += "T";
                    out += "|";
                }
                out += "]";
            }
            out += "\n";
            // A table block has no paragraph, and the code below dereferences one without
            // checking.
            continue;
        }
        const auto &p = *b.para();
        // The array is indexed by the numeric value of the paragraph kind, so its order has to
        // follow the enumeration. A kind added there needs an entry here, or the lookup goes past
        // the end.
        static const char *kinds[] = {"P", "H", "Title", "Q", "C", "R"};
        out += kinds[static_cast<int>(p.kind)];
        if (p.kind == model::ParaKind::Heading)
            out += std::to_string(p.level);
        // The number is the enumeration's own value; the centred rows below show as a1.
        if (p.align)
            out += " a" + std::to_string(static_cast<int>(*p.align));
        if (p.page_break_before)
            out += " pb";
        if (p.list)
            out += std::string(" L") + std::to_string(p.list->level) + (p.list->ordered ? "o" : "b");
        out += ":" + lx_inl(p.inlines) + "\n";
    }
    return out;
}

std::string tex(std::string_view src) { return lx_show(latex::parse(src).blocks); }

} // namespace

TEST(LatexReader, TextParagraphsAndMath) {
    // A comment takes its line end with it, so "a % note" followed by a blank line holds just one
    // more line break and makes no new paragraph. Display formulas stand in paragraphs of their
    // own, while inline ones stay in the text. A command name swallows the blank after it unless
    // "{}" comes between. An accent with no ready-made letter, as on x, becomes a combining mark.
    // Unmatched closers are ignored, and what follows the end of the document is dropped.
    struct Case {
        const char *in, *want;
    } cases[] = {
        {"a\nb\n\nc\\par d", "P:a b\nP:c\nP:d\n"},
        {"a % note\n\nb", "P:a  b\n"},
        {"\\centering\n\nx", "P a1:x\n"},
        {"$x$ and $$y$$ \\[z\\] \\begin{equation}w\\end{equation}\\begin{math}v\\end{math}",
         "P:$x$ and\nP:$$y$$\nP:$$z$$\nP:$$w$$\nP:$v$\n"},
        {"\\verb|a b| \\verb x", "P:`a b` x\n"},
        {"\\begin{comment}\ngone\\end{comment}\\begin{verbatim}\na\n\nb\n\\end{verbatim}",
         "C:a\nC:\nC:b\n"},
        {"a~b&c", "P:a\xC2\xA0" "b c\n"},
        {"\\TeX is \\TeX{} is", "P:TeXis TeX is\n"},
        {"a\r\n\r\nb", "P:a\nP:b\n"},
        {"} \\end{itemize} x \\end{document} y", "P:x\n"},
        {"pages 10--20 --- ``q'' <<o>>", "P:pages 10\xE2\x80\x93" "20 \xE2\x80\x94 \xE2\x80\x9Cq\xE2\x80\x9D \xC2\xABo\xC2\xBB\n"},
        {"\\'e\\'{e}\\'{\\i}\\'x \\v{s}", "P:\xC3\xA9\xC3\xA9\xC3\xADx\xCC\x81 \xC5\xA1\n"},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(tex(c.in), c.want) << c.in;
    }
}

TEST(LatexReader, Commands) {
    // In these rows heading levels depend on the commands used: a section is level 3 beneath a
    // part and a chapter, but level 1 on its own. Emphasis inside emphasis turns italic off again.
    // Font sizes that are too large, too small or no decimal number are ignored, so the text keeps
    // no size. Unknown commands lose their name and optional argument but leave the braced text in
    // place. File inclusion commands read nothing and print nothing.
    struct Case {
        const char *in, *want;
    } cases[] = {
        {"\\textbf{a \\emph{b}} \\emph{x \\emph{y}}", "P:<b>a </b><b><i>b</i></b> <i>x </i>y\n"},
        {"{\\bfseries x} y", "P:<b>x</b> y\n"},
        {"\\part{p}\\chapter{c}\\section{s}\\subparagraph{q}", "H1:p\nH2:c\nH3:s\nH6:q\n"},
        {"\\section*{s}", "H1:s\n"},
        {"\\cite{b, a,,c} \\bibitem{k} t", "P:[b, a, c]\nP:[k] t\n"},
        {"word\\footnote[3]{see x}", "P:word (see x)\n"},
        {"\\rule{\\linewidth}{0.4pt}\\rule{2cm}{1pt}", "R:\n"},
        {"\\fontsize{12pt}{14pt}a \\fontsize{2000pt}{0}b", "P:<12>a </>b\n"},
        {"\\fontsize{ 10.5 }{12}a \\fontsize{0x10}{0}b \\fontsize{0.5}{1}c", "P:<10>a </>b c\n"},
        {"\\newcommand{\\R}{\\mathbb{R}}\\usepackage[utf8]{inputenc}x", "P:x\n"},
        {"\\setlength\\parindent{0pt}", "P:0pt\n"},
        {"\\let\\a=\\b", "P:=\xCC\xB1\n"},
        {"\\foo{bar} \\foo[opt]{baz}", "P:bar baz\n"},
        {"\\item x \\begin{itemize}\\item[(a)] y\\end{itemize}", "P:x\nP L0b:<b>(a) </b>y\n"},
        {"a\\\\[2pt]b", "P:a\nb\n"},
        {"\\includegraphics[width=3cm]{fig/plot.pdf}", "P:<i>[Picture: fig/plot.pdf]</i>\n"},
        {"\\input{/etc/passwd}\\include{x}", "P:\n"},
        {"\\maketitle x", "P:x\n"},
        {"\\title{T \\textbf{B}}\\author{A}\\maketitle", "Title:T B\nP a1:A\n"},
        {"\\label{l}\\ref{l} \\href{http://a}{t} \\url{u}", "P:#l[l](#l) [t](http://a) [u](u)\n"},
        {"\\newpage\\section{S}", "H1 pb:S\n"},
        {"\\href{javascript:alert(1)}{t} \\url{vbscript:x}", "P:t vbscript:x\n"},
        // A refused target inside a link keeps the link it stands in.
        {"\\href{http://a}{a \\href{javascript:x}{b}}", "P:[a b](http://a)\n"},
        // Anchors between paragraphs join the next one instead of standing alone.
        {"\\hypertarget{h}{%\n\\section{H}\\label{l}}\n\nText\\label{end}", "H1:#hH\nP:#lText#end\n"},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        std::string got = tex(c.in);
        // A wanted "P:" with nothing behind it marks rows that must give no block at all, so the
        // result is compared with the empty string instead.
        if (std::string_view(c.want) == "P:\n")
            EXPECT_EQ(got, "") << c.in;
        else
            EXPECT_EQ(got, c.want) << c.in;
    }
    // \begin and \end without a name (past 64 bytes) do nothing and leave
    // the blank after them.
    const std::string name(65, 'n');
    for (const char *command : {"\\begin", "\\end"})
        EXPECT_EQ(tex(std::string("a") + command + " {" + name + "}"), "P:a " + name + "\n") << command;
    // Title and author go into the metadata even though no \maketitle prints them.
    auto doc = latex::parse("\\documentclass{article}\\title{Doc}\\author{Me}\\begin{document}x\\end{document}");
    EXPECT_EQ(doc.meta.title, "Doc");
    EXPECT_EQ(doc.meta.author, "Me");
}

TEST(LatexReader, Environments) {
    // Named environments such as theorem and proof begin with a styled label in the same
    // paragraph, but the abstract's label is a centred paragraph of its own. An optional argument
    // after the opening is dropped, as in "[Main]" and "[x]". After a nested list ends, the outer
    // one resumes at its own level and with its own marker. A list that is never closed still
    // delivers its open item.
    struct Case {
        const char *in, *want;
    } cases[] = {
        {"\\begin{theorem}[Main] All cats.\\end{theorem}", "P:<b>Theorem. </b>All cats.\n"},
        {"\\begin{proof}p\\end{proof}", "P:<i>Proof. </i>p\n"},
        {"\\begin{center} A \\end{center}", "P a1:A\n"},
        {"\\begin{abstract} Text \\end{abstract}", "P a1:<b>Abstract</b>\nQ:Text\n"},
        {"\\chapter{c}\\begin{thebibliography}{99}\\end{thebibliography}", "H1:c\nH2:References\n"},
        {"\\begin{small} a \\end{small}\\begin{tiny} b \\end{tiny}", "P:<9>a</>\nP:b\n"},
        {"\\begin{foo}[x] a \\end{foo} b", "P:a b\n"},
        {"\\begin{quote}\\bfseries a\\end{quote} b", "Q:<b>a</b>\nP:<b>b</b>\n"},
        {"\\begin{itemize}\\item a\\begin{enumerate}\\item b\\end{enumerate}\\item c\\end{itemize}",
         "P L0b:a\nP L1o:b\nP L0b:c\n"},
        {"\\begin{itemize}\\item open", "P L0b:open\n"},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(tex(c.in), c.want) << c.in;
    }
}

TEST(LatexReader, Tables) {
    // One vertical bar in the pattern or one rule command is enough to make a table bordered.
    // Widths are kept only when each column has one, so "lp{3cm}" gives none. A width is the
    // stated length plus 12 points: 3cm is 85.35, printed as w9735. Spans go from 1 to 63 columns,
    // and a negative row count is used without its sign. Inside braces "&" separates no cells and
    // becomes a blank.
    struct Case {
        const char *in, *want;
    } cases[] = {
        {"\\begin{tabular}{|c|c|} a & b \\\\ c & d \\\\ \\end{tabular}", "T|[a|b|][c|d|]\n"},
        {"\\begin{tabular}{cc} a & b \\end{tabular}", "T[a|b|]\n"},
        {"\\begin{tabular}{cc}\\toprule a & b \\\\ \\bottomrule\\end{tabular}", "T|[a|b|]\n"},
        {"\\begin{tabular}{p{3cm}p{2cm}} a & b \\end{tabular}", "Tw9735w6890[a|b|]\n"},
        {"\\begin{tabular}{lp{3cm}} a & b \\end{tabular}", "T[a|b|]\n"},
        {"\\begin{tabular}{c}\\multicolumn{0}{c}{x} \\\\ \\multicolumn{99}{c}{y} \\\\ "
         "\\multirow{-2}{*}{z}\\end{tabular}",
         "T[x|][c63y|][r2z|]\n"},
        {"\\begin{tabular}{cc}\\multirow{2}{*}{A} & b \\\\ & c \\\\ \\hline\\end{tabular}",
         "T|[r2A|b|][^|c|]\n"},
        // One sign at most: "-+2" is no number, so the cell spans one row.
        {"\\begin{tabular}{c}\\multirow{-+2}{*}{z} \\\\ \\multirow{+2}{*}{y}\\end{tabular}",
         "T[z|][r2y|]\n"},
        // A count past the 64-bit range is the largest: capped as any other.
        {"\\begin{tabular}{c}\\multicolumn{99999999999999999999999}{c}{y}\\end{tabular}", "T[c63y|]\n"},
        {"\\begin{tabular}{c}\\end{tabular}", ""},
        {"\\begin{tabular}{cc}{a & b} & \\begin{tabular}{c} x \\end{tabular}\\end{tabular}",
         "T[a b|T|]\n"},
        {"\\begin{tabular}{c}\\cellcolor[HTML]{FF0000}x\\end{tabular}", "T[sx|]\n"},
        {"\\begin{tabular}{cc} a \\\\[2pt] b\\end{tabular}", "T[a|][[2pt] b|]\n"},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(tex(c.in), c.want) << c.in;
    }
    // The column pattern of a tabular is cut at 4,096 characters, not bytes: a
    // width after 2,100 two-byte letters is still read.
    std::string wide;
    // The letters take 4,200 bytes but count as 2,100 characters, so a limit measured in bytes
    // would cut the pattern before "p{3cm}". They are no column types and add no columns, which
    // leaves the one width expected below.
    for (int i = 0; i < 2100; ++i)
        wide += "\xC3\xA9";
    EXPECT_EQ(tex("\\begin{tabular}{" + wide + "p{3cm}} a \\end{tabular}"), "Tw9735[a|]\n");
}

TEST(LatexReader, Values) {
    using latex::length_pt;
    // A centimetre counts as 28.45 points and an inch as 72.27, the TeX point rather than the CSS
    // one used for HTML. Relative lengths refer to a text width of 345 points, so half a line is
    // 172.5.
    EXPECT_FLOAT_EQ(*length_pt("3cm"), 85.35f);
    EXPECT_FLOAT_EQ(*length_pt("0.5\\linewidth"), 172.5f);
    EXPECT_FLOAT_EQ(*length_pt("\\textwidth"), 345);
    EXPECT_FLOAT_EQ(*length_pt("12PT"), 12);
    EXPECT_FLOAT_EQ(*length_pt("+2in"), 144.54f);
    // None of these is a usable length: no unit, below or equal to zero, too large, a decimal
    // comma, or an exponent.
    for (const char *bad : {"12", "-2cm", "0pt", "200in", "1,5cm", "1e3pt"})
        EXPECT_FALSE(length_pt(bad)) << bad;

    // Renders a colour as "r,g,b", or "none" when the specification is refused, so that both
    // outcomes can be compared as strings.
    auto rgb = [](std::optional<std::string_view> m, std::string_view s) {
        auto c = latex::xcolor_rgb(m, s);
        return c ? std::to_string(c->r) + "," + std::to_string(c->g) + "," + std::to_string(c->b)
                 : std::string("none");
    };
    EXPECT_EQ(rgb(std::nullopt, "red"), "255,0,0");
    EXPECT_EQ(rgb(std::nullopt, "Red"), "none");
    // A mixture is not computed; the first colour named stands for the whole expression.
    EXPECT_EQ(rgb(std::nullopt, " red!50!blue "), "255,0,0");
    // Fractions are scaled by 255 and rounded: 0.5 gives 127.5 and so 128.
    EXPECT_EQ(rgb("rgb", "1,0.5,0"), "255,128,0");
    // Whole-number components are clamped to 0 through 255 and lose their fraction: 300 becomes
    // 255, -5 becomes 0 and 12.9 becomes 12.
    EXPECT_EQ(rgb("RGB", "300,-5,12.9"), "255,0,12");
    // A piece that is no number is skipped and the next one moves up, so 1, 0 and 0.5 are the
    // three used. With fewer than three left, as in the next check, there is no colour.
    EXPECT_EQ(rgb("rgb", "1, x, 0, 0.5"), "255,0,128");
    EXPECT_EQ(rgb("rgb", "1,0"), "none");
    EXPECT_EQ(rgb("gray", "0.5"), "128,128,128");
    EXPECT_EQ(rgb("HTML", "FF8800"), "255,136,0");
    EXPECT_EQ(rgb("cmyk", "0,1,1,0"), "none");
    // Only decimal numbers count: "nan", "inf" and hex floats are skipped pieces.
    const struct {
        const char *model, *spec, *want;
    } pieces[] = {
        {"RGB", "nan,0,0", "none"},        {"RGB", "0x10,1,2", "none"},     {"RGB", "inf,1,2", "none"},
        {"RGB", "1e999,1,2", "255,1,2"},   {"RGB", "+7, .5e1 ,2.", "7,5,2"}, {"rgb", "NaN,0,1,1", "0,255,255"},
        {"rgb", "1e999,0,1,1", "0,255,255"}, {"gray", "nan", "none"},        {"gray", "1e-999", "0,0,0"}, {"RGB", "+-5,1,2", "none"},
    };
    // An overflowing number is treated differently by model: under "RGB" 1e999 is clamped to 255,
    // but under "rgb" it is skipped and the remaining 0, 1, 1 give "0,255,255". An underflowing
    // 1e-999 counts as zero.
    for (const auto &c : pieces)
        EXPECT_EQ(rgb(c.model, c.spec), c.want) << c.model << " " << c.spec;

    // Lookup is case-sensitive and has separate answers for a name it does not know and for a
    // known command that prints nothing, such as "item". Callers need that difference to tell the
    // two apart.
    EXPECT_EQ(latex::symbol("textemdash").text, "\xE2\x80\x94");
    EXPECT_EQ(latex::symbol("Textemdash").kind, latex::SymbolText::Unknown);
    EXPECT_EQ(latex::symbol("\\").kind, latex::SymbolText::Unknown);
    EXPECT_EQ(latex::symbol("item").kind, latex::SymbolText::Nothing);
    auto toks = latex::tokenize("\\textbf{5}\\,cm");
    // Turning tokens back into text is not exact: the braces are gone and the thin space "\," has
    // become a plain blank, whereas "~" survives.
    EXPECT_EQ(latex::tokens_text(toks), "\\textbf5 cm");
    EXPECT_EQ(latex::tokens_text(latex::tokenize("a~b")), "a~b");
}

TEST(LatexReader, FormulasToLinear) {
    // Brackets are added only where the linear form needs them: "a+b" over 2 is bracketed, "10"
    // over 3 is not. Without braces an argument is a single character, so "\frac12" is 1/2. An
    // empty exponent keeps its brackets. Matrices lose their grid and become a row of cells.
    // Unknown commands stay as written, and an unmatched closing brace ends the formula.
    struct Case {
        const char *in, *want;
    } cases[] = {
        {"\\frac{a+b}{2}", "(a+b)/2"},
        {"\\frac{10}{3} \\frac12", "10/3 1/2"},
        {"x^{2} x^{n+1} x_{i,j} x^{}", "x^2 x^(n+1) x_(i,j) x^()"},
        {"\\sqrt{x} \\sqrt[3]{x}", "\xE2\x88\x9A(x) \xE2\x88\x9A(3&x)"},
        {"\\sqrt [3]{x}", "\xE2\x88\x9A([)3]x"},
        {"\\alpha+\\beta \\sin x", "\xCE\xB1+\xCE\xB2 sin x"},
        {"\\lim_{n\\to\\infty}", "lim _(n\xE2\x86\x92\xE2\x88\x9E)"},
        {"\\left( x \\right) \\left. y \\right|", "( x ) y |"},
        {"\\mathbb{R} \\overline{AB}", "R (AB)\xC2\xAF"},
        {"\\binom{n}{k} a \\pmod{p}", "(n\xC2\xA6k) a (mod p)"},
        {"\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}", "a b c d"},
        {"\\foo x a % note\n b", "\\foo x a b"},
        {"a } b", "a"},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(latex::latex_to_linear(c.in), c.want) << c.in;
    }
}

TEST(LatexReader, HostileInputStaysBounded) {
    // None of the 100,000 braces is closed, and the letter inside must still give a block. The
    // limits on depth therefore may not throw away the whole input.
    std::string deep(100000, '{');
    deep += "x";
    EXPECT_FALSE(latex::parse(deep).blocks.empty());
    std::string envs;
    for (int i = 0; i < 3000; ++i)
        envs += "\\begin{quote}";
    envs += "y";
    EXPECT_FALSE(latex::parse(envs).blocks.empty());
    // Formulas nest separately from text, so their depth is tested with a case of its own.
    std::string math = "$" + std::string(50000, '{') + "x$";
    EXPECT_FALSE(latex::parse(math).blocks.empty());
}

TEST(LatexReader, WriterOutputReadsBack) {
    const char *src = "\\section*{Head}\n\nSome \\textbf{bold} and \\textit{it} and "
                      "\\href{http://a.b/c}{link}.\n\n\\begin{itemize}\n\\item one\n\\end{itemize}\n\n"
                      "$x^{2}$\n\n\\begin{tabular}{|c|c|} a & b \\\\ \\end{tabular}\n";
    auto first = latex::parse(src);
    // The first result is written out as LaTeX and read again. The comparison is between two
    // parsed documents, not between source texts, since the writer may phrase the same content
    // differently.
    auto again = latex::parse(latex::export_flow(first));
    // The writer gives every column a width, which the reader then keeps.
    for (auto &b : again.blocks)
        if (auto *t = b.table()) {
            // The count is checked before the widths are cleared. They exist only in the second
            // reading, and left in place they would make the two printed tables differ.
            EXPECT_EQ(t->widths.size(), 2u);
            t->widths.clear();
        }
    // Equality covers just what the printing helpers show, so a property they leave out could
    // change on the way without failing here.
    EXPECT_EQ(lx_show(again.blocks), lx_show(first.blocks));
}
