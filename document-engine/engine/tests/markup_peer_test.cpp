// Markdown, HTML and LaTeX on the file road against programs that speak
// them: pandoc writes the fixtures from one committed Markdown source; each
// opens, takes typed text and is saved as .md, .html and .tex; pandoc reads
// every save into its document tree, which must be the fixture's tree with
// the typed text; pdflatex compiles every .tex; html5lib parses the copied
// HTML. All peers run as black boxes.
#include <gtest/gtest.h>

#include <filesystem>

#include "file_support.hpp"
#include "jsonkit/write.hpp"
#include "scribola_engine/session.hpp"
#include "support.hpp"
#include "test_peer/support.hpp"

namespace markup_peer {

namespace fs = std::filesystem;
using file_support::has;
using file_support::path_args;
using file_support::quoted;
using file_support::shell;
using scribola_doc::Document;
using scribola_engine::session::Session;
using test_peer::TempDir;

constexpr std::string_view TYPED = "Napsáno testem. ";

// pandoc's tree of a file, one block a line: headings with their level,
// paragraphs, list items with their depth and kind, table rows, code,
// quotes and rules. Emphasis, strong text, code and links keep marks; math
// is its TeX without spaces and braces, so x^{2} and x^2 read alike. Raw
// HTML in Markdown is text to our reader, so the tree shows it as text
// (empty anchors aside, which are bookmarks to both); table cells drop their
// strong marks, since header cells read from HTML are bold.
constexpr std::string_view TREE = R"(import json, re, sys
doc = json.load(open(sys.argv[1]))
def inl(xs):
    out = ''
    for x in xs:
        t, c = x['t'], x.get('c')
        if t == 'Str': out += c
        elif t in ('Space', 'SoftBreak'): out += ' '
        elif t == 'LineBreak': out += ' '
        elif t == 'Emph': out += '*' + inl(c) + '*'
        elif t == 'Strong': out += '**' + inl(c) + '**'
        elif t == 'Strikeout': out += '~~' + inl(c) + '~~'
        elif t == 'Code': out += '`' + c[1] + '`'
        elif t == 'Link': out += '[' + inl(c[1]) + '](' + c[2][0] + ')'
        elif t == 'Math': out += c[1].replace(' ', '').replace('{', '').replace('}', '')
        elif t in ('Span', 'Quoted'): out += inl(c[-1])
        elif t == 'Image': out += '!'
        elif t == 'RawInline' and c[0] == 'html' and not re.match(r'<a id="[^"]*">(</a>)?$|</a>$', c[1]):
            out += c[1]
    return ' '.join(out.split())
def blocks(bs, depth, out):
    for b in bs:
        t, c = b['t'], b.get('c')
        if t == 'Header': out.append('H%d %s' % (c[0], inl(c[2])))
        elif t in ('Para', 'Plain'):
            s = inl(c)
            if s: out.append('P ' + s)
        elif t in ('BulletList', 'OrderedList'):
            items = c if t == 'BulletList' else c[1]
            for it in items:
                sub = []
                blocks(it, depth + 1, sub)
                first = True
                for line in sub:
                    if first and line.startswith('P '):
                        out.append('%s%s %s' % ('B' if t == 'BulletList' else 'O', depth, line[2:]))
                    else:
                        out.append(line)
                    first = False
        elif t == 'CodeBlock':
            for line in c[1].split('\n'): out.append('C ' + line)
        elif t == 'BlockQuote':
            sub = []
            blocks(c, depth, sub)
            out.extend('Q ' + line for line in sub)
        elif t == 'Table':
            rows = c[3][1] + [r for body in c[4] for r in body[3]]
            for r in rows:
                cells = []
                for cell in r[1]:
                    sub = []
                    blocks(cell[4], depth, sub)
                    cells.append(' '.join(line[2:] for line in sub))
                out.append('T |' + '|'.join(cells).replace('**', '') + '|')
        elif t == 'HorizontalRule': out.append('R')
        elif t == 'Div': blocks(c[1], depth, out)
out = []
blocks(doc['blocks'], 0, out)
print('\n'.join(out))
)";

std::string tree(const fs::path &file, std::string_view from) {
    const fs::path json = file.string() + ".json";
    std::string err = shell("pandoc -f " + std::string(from) + " -t json " + quoted(file) + " -o " +
                            quoted(json) + " 2>&1");
    EXPECT_EQ(err, "") << file;
    auto r = test_peer::python(TREE, {json.string()});
    EXPECT_TRUE(r.ok) << file << ": " << r.out;
    return r.out;
}

std::string reader_of(const fs::path &file) {
    auto ext = file.extension().string();
    return ext == ".md" ? "commonmark+pipe_tables" : ext == ".html" ? "html" : "latex";
}

// The rule stands before the table: pandoc 2.17 reads a tabular with
// paragraph columns as text when a \rule follows it anywhere later.
constexpr std::string_view SOURCE = R"(# Čtvrtletní zpráva

Odstavec s **tučným**, *kurzívou*, `kódem` a [odkazem](https://example.com/a).

- bod jedna
- bod dva
    - vnořený bod

1. první
2. druhý

---

| Sloupec A | Sloupec B |
|-----------|-----------|
| a1        | b1        |
| a2        | b2        |

```
kód řádek 1
kód řádek 2
```

> Citace textu.

Vzorec $x^2$ v textu.

Konec.
)";

void open_type_save(const fs::path &file, const std::vector<fs::path> &saves) {
    Session s(Document::from_text(""));
    auto opened = s.run("file.open", path_args(file));
    ASSERT_TRUE(opened.ok()) << file << ": " << opened.error().text();
    ASSERT_TRUE(s.run("text.insert", support::J(R"({"text": ")" + std::string(TYPED) + "\"}")).ok());
    for (const auto &save : saves) {
        auto r = s.run("file.saveAs", path_args(save));
        ASSERT_TRUE(r.ok()) << save << ": " << r.error().text();
    }
}

// The tree with the typed text at the start of its first block.
std::string with_typed(std::string t) {
    auto space = t.find(' ');
    if (space != std::string::npos)
        t.insert(space + 1, TYPED);
    return t;
}

bool pdflatex_compiles(const fs::path &tex, std::string &log) {
    fs::path dir = tex.parent_path();
    log = shell("cd " + quoted(dir) + " && timeout 120 pdflatex -no-shell-escape -halt-on-error " +
                "-interaction=nonstopmode " + quoted(tex.filename()) + " >/dev/null 2>&1; echo $?");
    if (log == "0\n")
        return true;
    log = test_peer::read_file(dir / (tex.stem().string() + ".log"));
    return false;
}

} // namespace markup_peer

TEST(PeerMarkup, PandocFixturesOpenTakeTextAndSaveAsMarkdownHtmlAndLatex) {
    using namespace markup_peer;
    if (!has("pandoc") || !test_peer::python("import json", {}).ok)
        GTEST_SKIP() << "pandoc writes the fixtures and reads the saves";
    TempDir dir("markup-peer");
    const fs::path source = dir.path() / "zdroj.md";
    test_peer::write_file(source, SOURCE);
    const std::pair<const char *, const char *> fixtures[] = {
        {"zprava.md", "-t commonmark+pipe_tables"},
        {"zprava.html", "-s --mathml -t html --metadata title=Zprava"},
        {"zprava.tex", "-s -t latex"}};
    for (auto [name, args] : fixtures) {
        const fs::path fixture = dir.path() / name;
        ASSERT_EQ(shell("pandoc -f markdown " + std::string(args) + " " + quoted(source) + " -o " +
                        quoted(fixture) + " 2>&1"),
                  "");
        const std::string expected = with_typed(tree(fixture, reader_of(fixture)));
        ASSERT_NE(expected.find("T |a1|b1|"), std::string::npos) << name << "\n" << expected;
        const fs::path stem = dir.path() / (std::string("nase-") + fs::path(name).extension().string().substr(1));
        std::vector<fs::path> saves = {stem.string() + ".md", stem.string() + ".html", stem.string() + ".tex"};
        open_type_save(fixture, saves);
        for (const auto &save : saves) {
            EXPECT_EQ(tree(save, reader_of(save)), expected) << name << " saved as " << save;
            if (save.extension() == ".tex") {
                std::string log;
                EXPECT_TRUE(pdflatex_compiles(save, log)) << save << "\n" << log;
            }
        }
    }
}

TEST(PeerMarkup, CopiesOfferHtmlAndMathmlThatPeersRead) {
    using namespace markup_peer;
    if (!has("pandoc") || !test_peer::python("import html5lib", {}).ok)
        GTEST_SKIP() << "pandoc and html5lib read the copies";
    TempDir dir("markup-copy");
    auto copy_of = [&](const char *name, std::string_view content) {
        const fs::path file = dir.path() / name;
        test_peer::write_file(file, content);
        Session s(Document::from_text(""));
        EXPECT_TRUE(s.run("file.open", path_args(file)).ok());
        EXPECT_TRUE(s.run("select.all", support::NONE).ok());
        auto r = s.run("edit.copy", support::NONE);
        EXPECT_TRUE(r.ok());
        return r.ok() ? r.value() : jsonkit::Value();
    };
    auto text_of = [](const jsonkit::Value &v, std::string_view key) {
        const auto *o = v.as_object();
        const auto *s = o ? o->find(key) : nullptr;
        return s && s->as_string() ? *s->as_string() : std::string();
    };

    const jsonkit::Value para = copy_of("odstavec.md", "Odstavec s **tučným** a <x> & [odkazem](https://e.cz/).\n");
    const std::string html = text_of(para, "html");
    ASSERT_FALSE(html.empty());
    auto parsed = test_peer::python("import sys, html5lib\n"
                                    "p = html5lib.HTMLParser(strict=False)\n"
                                    "p.parseFragment(open(sys.argv[1], encoding='utf-8').read())\n"
                                    "print(len([e for e in p.errors if e[1] != 'unexpected-start-tag-implies-end-tag']))\n",
                                    {[&] {
                                        auto f = dir.path() / "copy.html";
                                        test_peer::write_file(f, html);
                                        return f.string();
                                    }()});
    EXPECT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.out, "0\n") << html;
    EXPECT_EQ(tree(dir.path() / "copy.html", "html"), "P Odstavec s **tučným** a <x> & [odkazem](https://e.cz/).\n");

    const jsonkit::Value eq = copy_of("rovnice.tex", "\\[x^{2}+\\alpha\\]\n");
    const std::string mathml = text_of(eq, "mathml");
    ASSERT_FALSE(mathml.empty()) << jsonkit::to_string(eq);
    const fs::path mfile = dir.path() / "copy-math.html";
    test_peer::write_file(mfile, "<p>" + mathml + "</p>");
    EXPECT_EQ(tree(mfile, "html"), "P x^2+\\alpha\n");
    const fs::path xml = dir.path() / "copy.mml";
    test_peer::write_file(xml, mathml);
    EXPECT_EQ(shell("xmllint --noout " + quoted(xml) + " 2>&1"), "");
}
