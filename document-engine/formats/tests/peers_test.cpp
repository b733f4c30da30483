// The reader against real peers: a document converter's HTML of Markdown
// fixtures, and a browser-grade HTML parser's view of hostile fixtures.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "formats_fixtures.hpp"
#include "scribola_doc/link.hpp"

using namespace scribola_formats;
using ffx::paras;

namespace {

// Execute permission is the test, so a path that is missing and one that can't be run give the
// same answer, and the calling test skips instead of failing.
bool have(const char *path) { return ::access(path, X_OK) == 0; }

// Runs a command with `input` as its standard input; its standard output.
std::optional<std::string> run_peer(const std::string &cmd, const std::string &input) {
    auto dir = std::filesystem::temp_directory_path();
    // The process id in the name keeps two test binaries running at once from overwriting each
    // other's input. Calls within one process reuse the name, so they must follow one another.
    auto in = dir / ("sevo_formats_peer_" + std::to_string(::getpid()) + ".in");
    {
        // The inner scope closes the stream, which puts the whole input on disk before the shell
        // opens the file.
        std::ofstream f(in, std::ios::binary);
        f << input;
    }
    // The command goes to the shell as it stands, so callers quote their own arguments, as the
    // html5lib test does with its script path.
    std::string full = cmd + " < '" + in.string() + "'";
    FILE *p = ::popen(full.c_str(), "r");
    if (!p)
        return std::nullopt;
    std::string out;
    std::array<char, 4096> buf;
    std::size_t n;
    // Appending by count keeps NUL bytes in the output. The html5lib script separates its fields
    // with them, so a C-string append would lose the links.
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    // pclose waits for the command to end, so the input file is removed after its last use. A
    // non-zero status, from an exit code or a signal, throws away whatever was read.
    int rc = ::pclose(p);
    std::filesystem::remove(in);
    if (rc != 0)
        return std::nullopt;
    return out;
}

// Appends text in document order, going into table cells by recursion. Nothing marks where a
// paragraph or cell ends, so both sides must be compared without white space. A link is pushed
// once per run: one address over two runs appears twice.
void collect_text(const std::vector<model::FBlock> &blocks, std::string &out,
                  std::vector<std::string> &links) {
    for (const auto &b : blocks) {
        if (auto *p = b.para()) {
            for (const auto &i : p->inlines) {
                if (auto *t = std::get_if<model::Text>(&i)) {
                    out += t->text;
                    if (t->fmt.link)
                        links.push_back(*t->fmt.link);
                } else if (auto *r = std::get_if<model::Ruby>(&i)) {
                    out += r->base;
                }
            }
        } else if (auto *t = b.table()) {
            for (const auto &row : t->rows)
                for (const auto &c : row)
                    collect_text(c.blocks, out, links);
        }
    }
}

// White space is where the two readers may rightly differ, since one sees source line breaks and
// the other paragraphs. A no-break space is the two bytes C2 A0 in UTF-8 and has to go as a pair.
std::string without_space(std::string s) {
    std::erase_if(s, [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; });
    // No-break spaces count as space on both sides.
    for (auto at = s.find("\xC2\xA0"); at != std::string::npos; at = s.find("\xC2\xA0"))
        s.erase(at, 2);
    return s;
}

} // namespace

TEST(Peers, PandocMarkdownStructure) {
    if (!have("/usr/bin/pandoc"))
        GTEST_SKIP() << "pandoc is not installed";
    const std::string md = "# Title\n\n"
                           "Some *emphasis*, **strong** and a [link](https://example.org/x).\n\n"
                           "1. one\n2. two\n    - nested a\n    - nested b\n3. three\n\n"
                           "- bullet\n\n"
                           "| A | B |\n|---|---|\n| 1 | 2 |\n";
    auto html = run_peer("/usr/bin/pandoc -f markdown -t html", md);
    ASSERT_TRUE(html);
    auto d = html::read(*html);
    auto ps = paras(d);
    // Heading, text paragraph and six list items make eight. The table's cells are not among them,
    // and the indexes below reach ps[7], so a wrong count must stop the test here.
    ASSERT_EQ(ps.size(), 8u) << *html;
    EXPECT_EQ(ps[0]->kind, model::ParaKind::Heading);
    EXPECT_EQ(ps[0]->level, 1);
    EXPECT_EQ(ps[0]->text(), "Title");
    EXPECT_EQ(ps[1]->text(), "Some emphasis, strong and a link.");
    // The three runs are looked for by their text, so the test does not depend on how the plain
    // text around them is split.
    bool italic = false, bold = false, link = false;
    for (const auto &i : ps[1]->inlines) {
        auto &t = std::get<model::Text>(i);
        italic |= t.text == "emphasis" && t.fmt.italic;
        bold |= t.text == "strong" && t.fmt.bold;
        link |= t.text == "link" && t.fmt.link == "https://example.org/x";
    }
    EXPECT_TRUE(italic && bold && link);
    // Levels count from 0. Items start at ps[2], so "nested a", the third entry, is compared with
    // ps[4].
    struct Item {
        const char *text;
        std::uint8_t level;
        bool ordered;
    } items[] = {{"one", 0, true},        {"two", 0, true},   {"nested a", 1, false},
                 {"nested b", 1, false}, {"three", 0, true}, {"bullet", 0, false}};
    for (std::size_t i = 0; i < 6; ++i) {
        const auto *p = ps[2 + i];
        EXPECT_EQ(p->text(), items[i].text);
        ASSERT_TRUE(p->list) << items[i].text;
        EXPECT_EQ(p->list->level, items[i].level) << items[i].text;
        EXPECT_EQ(p->list->ordered, items[i].ordered) << items[i].text;
    }
    const model::FTable *t = d.blocks.back().table();
    ASSERT_TRUE(t);
    // The dashes under the header line make no row of their own, which leaves the header and one
    // body row.
    ASSERT_EQ(t->rows.size(), 2u);
    EXPECT_TRUE(t->rows[0][0].header);
    EXPECT_EQ(t->rows[0][1].text(), "B");
    EXPECT_EQ(t->rows[1][1].text(), "2");
}

TEST(Peers, PandocTableSpans) {
    if (!have("/usr/bin/pandoc"))
        GTEST_SKIP() << "pandoc is not installed";
    auto html = run_peer("/usr/bin/pandoc -f html -t html",
                         "<table><tr><td colspan=\"2\">wide</td><td rowspan=\"2\">tall</td></tr>"
                         "<tr><td>a</td><td>b</td></tr></table>");
    ASSERT_TRUE(html);
    auto d = html::read(*html);
    ASSERT_EQ(d.blocks.size(), 1u) << *html;
    const auto &rows = d.blocks[0].table()->rows;
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].size(), 2u);
    EXPECT_EQ(rows[0][0].colspan, 2u);
    EXPECT_EQ(rows[0][1].rowspan, 2u);
    // The first row has two cells for three columns: a colspan leaves no cell behind. A rowspan
    // does, so "tall" puts a covered cell after "a" and "b" in the second row.
    ASSERT_EQ(rows[1].size(), 3u);
    EXPECT_EQ(rows[1][0].text(), "a");
    EXPECT_TRUE(rows[1][2].covered);
}

TEST(Peers, Html5libHostileFixturesKeepTextDropUnsafe) {
    if (!have("/usr/bin/python3") ||
        !run_peer("/usr/bin/python3 -c 'import html5lib'", "").has_value())
        GTEST_SKIP() << "python3-html5lib is not installed";
    // The browser's view: body text outside the elements whose content a
    // reader of outside HTML must skip, and every link target it would see.
    const std::string script =
        "import sys, html5lib\n"
        "doc = html5lib.parse(sys.stdin.read(), namespaceHTMLElements=False)\n"
        "skip = {'script','style','noscript','template','textarea','title','head','math'}\n"
        "out = []; hrefs = []\n"
        "def walk(e):\n"
        "    tag = e.tag if isinstance(e.tag, str) else ''\n"
        "    local = tag.split('}')[-1]\n"
        "    if local in skip: return\n"
        "    if local == 'a' and e.get('href') is not None: hrefs.append(e.get('href'))\n"
        "    if isinstance(e.tag, str) and e.text: out.append(e.text)\n"
        "    for c in e:\n"
        "        walk(c)\n"
        "        if c.tail: out.append(c.tail)\n"
        "walk(doc)\n"
        "sys.stdout.write(''.join(out) + '\\x00' + '\\x00'.join(hrefs))\n";
    // Tricky rows: "&#9;" becomes a tab inside the scheme once decoded, and "<scr<script>" opens
    // an element of that odd name, so "ipt>alert(1)" stays as visible text.
    const std::string fixtures[] = {
        "<p>a<script>evil()</script>b</p>",
        "<div onclick=\"x()\">c<style>p{color:red}</style>d</div>",
        "<a href=\"javascript:alert(1)\">e</a><a href=\"JaVaScRiPt:alert(1)\">f</a>",
        "<a href=\"java&#9;script:alert(1)\">g</a><a href=\" data:text/html,x\">h</a>",
        "<a href=\"//evil.example/\">i</a><a href=\"\\\\evil.example\">j</a>"
        "<a href=\"https://ok.example/\">k</a><a href=\"rel/path\">l</a>",
        "<textarea><b>m</b></textarea>n<template><p>o</p></template>p",
        "<img src=x onerror=alert(1) alt=q><noscript>r</noscript>s",
        "<scr<script>ipt>alert(1)</script>t",
        "<table><tr><td>u<td>v</table><ul><li>w<li>x</ul>",
        "<SCRIPT SRC=//evil.example/x.js></SCRIPT>y<style>z{}</STYLE>z",
        "<p>1 &lt; 2 &amp;&amp; 3 &gt; 2</p><b><i>nested</b></i>",
    };
    auto py = std::filesystem::temp_directory_path() /
              ("sevo_formats_walk_" + std::to_string(::getpid()) + ".py");
    {
        std::ofstream s(py);
        s << script;
    }
    for (const auto &f : fixtures) {
        auto seen = run_peer("/usr/bin/python3 '" + py.string() + "'", f);
        ASSERT_TRUE(seen) << f;
        auto nul = seen->find('\0');
        std::string browser_text = seen->substr(0, nul);
        std::vector<std::string> browser_links;
        // Each pass takes what lies between one NUL and the next. For "ab" without links the
        // output still ends in a NUL, so the list holds one empty string, and the count below
        // needs the check to turn that down.
        for (std::size_t at = nul; at != std::string::npos && at < seen->size();) {
            auto next = seen->find('\0', at + 1);
            browser_links.push_back(seen->substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
            at = next;
        }
        std::string ours;
        std::vector<std::string> links;
        collect_text(html::read(f).blocks, ours, links);
        // Image fallback text is ours alone: the browser shows the picture.
        std::string expect = without_space(browser_text);
        if (f.find("alt=q") != std::string::npos)
            expect = "q" + expect;
        EXPECT_EQ(without_space(ours), expect) << f;
        std::size_t safe = 0;
        for (const auto &l : browser_links)
            safe += scribola_doc::link::is_safe_href(l) ? 1 : 0;
        // Every link we keep is one the browser saw and the check passes.
        for (const auto &l : links)
            EXPECT_TRUE(scribola_doc::link::is_safe_href(l)) << f << " kept " << l;
        // A set, because one link may cover several runs. The browser's side counts anchors, so a
        // fixture must not repeat an accepted address.
        std::set<std::string> kept(links.begin(), links.end());
        EXPECT_EQ(kept.size(), safe) << f;
    }
    std::filesystem::remove(py);
}
