// The HTML writer and reader against real peers: a browser-grade HTML parser
// checks that only the writer's own elements and attributes come out, even
// for hostile documents; a document converter reads the writer's HTML and
// writes HTML of Markdown for the reader.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

#include "core_base/text.hpp"
#include "richtext_model/export.hpp"
#include "richtext_model/html.hpp"
#include "rt_fixtures.hpp"

using namespace richtext_model;
using namespace rtfx;
namespace fm = scribola_formats::model;

namespace {

// Output of a command fed `input`; nothing when it fails.
std::optional<std::string> pipe_through(const std::string &cmd, const std::string &input) {
    // popen gives a pipe in one direction only, so the input goes through a file. The process id
    // in its name keeps test processes that run side by side apart.
    auto path = std::filesystem::temp_directory_path() /
                ("sevo_richtext_peer_" + std::to_string(::getpid()) + ".in");
    // The stream is a temporary that closes at the end of this statement, so the data is flushed
    // before the command opens the file.
    std::ofstream(path, std::ios::binary) << input;
    FILE *proc = ::popen((cmd + " < '" + path.string() + "'").c_str(), "r");
    std::optional<std::string> result;
    if (proc) {
        std::string out;
        std::array<char, 4096> buf;
        // Appending by the count that fread returned keeps NUL bytes in the output; a read of zero
        // ends the loop.
        for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), proc)) > 0;)
            out.append(buf.data(), n);
        // pclose waits for the command and returns its exit status. Any status but zero discards
        // what was printed, so callers can't mistake partial output for a result.
        if (::pclose(proc) == 0)
            result = std::move(out);
    }
    // The command has ended by now, so nothing still needs the input file.
    std::filesystem::remove(path);
    return result;
}

// The peer checks, run by the system's Python:
//   check:   NUL-separated fragments in; one line per element, attribute, link
//            or parse error outside what the writer may produce.
//   outline: HTML in; the structure the document converter read from it.
const char *const PEERS_PY = R"PY(import json
import re
import subprocess
import sys

ELEMENTS = {'div', 'p', 'h1', 'h2', 'h3', 'blockquote', 'pre', 'ul', 'ol', 'li', 'table',
            'tbody', 'tr', 'td', 'a', 'span', 'b', 'i', 'u', 's', 'sup', 'sub', 'code',
            'img', 'br', 'hr'}
ATTRS = {'style', 'href', 'colspan', 'rowspan', 'src', 'width', 'height', 'alt',
         'data-mention-id'}


def unsafe_href(href):
    cleaned = re.sub(r'[\x00-\x20\x7f]', '', href).lower()
    if cleaned.startswith('//') or cleaned.startswith('\\\\') or cleaned.startswith('/\\') \
            or cleaned.startswith('\\/'):
        return True
    m = re.match(r'^([a-z][a-z0-9+.\-]*):', cleaned)
    return bool(m) and m.group(1) not in ('http', 'https', 'mailto')


def check(fragments):
    import html5lib
    for n, frag in enumerate(fragments):
        parser = html5lib.HTMLParser(namespaceHTMLElements=False)
        tree = parser.parseFragment(frag)
        for pos, code, data in parser.errors:
            print(f'{n}: parse error {code} {data}')
        for e in tree.iter():
            if not isinstance(e.tag, str):
                continue
            if e.tag not in ELEMENTS and e.tag != 'DOCUMENT_FRAGMENT':
                print(f'{n}: element {e.tag}')
            for k, v in e.attrib.items():
                if k not in ATTRS:
                    print(f'{n}: attribute {k} on {e.tag}')
                if k == 'href' and unsafe_href(v):
                    print(f'{n}: href {v!r}')
                if k == 'src' and not (v.startswith('data:image/') or v.startswith('cid:')
                                       or v.startswith('data:application/octet-stream;')):
                    print(f'{n}: src {v[:40]!r}')
                if k == 'style' and ('expression' in v.lower() or 'url(' in v.lower()):
                    print(f'{n}: style {v!r}')


def inl(xs):
    out = ''
    for x in xs:
        t, c = x['t'], x.get('c')
        if t == 'Str':
            out += c
        elif t in ('Space', 'SoftBreak'):
            out += ' '
        elif t == 'LineBreak':
            out += '\\n'
        elif t == 'Emph':
            out += '_(' + inl(c) + ')'
        elif t == 'Strong':
            out += '*(' + inl(c) + ')'
        elif t == 'Link':
            out += '[' + inl(c[1]) + '](' + c[2][0] + ')'
        elif t in ('Span', 'Underline', 'Strikeout', 'Superscript', 'Subscript', 'SmallCaps'):
            out += inl(c[-1] if t == 'Span' else c)
        elif t == 'Code':
            out += '`' + c[1] + '`'
    return out


def blocks(bs):
    parts = []
    for b in bs:
        t, c = b['t'], b.get('c')
        if t in ('Para', 'Plain'):
            parts.append('P(' + inl(c) + ')')
        elif t == 'Header':
            parts.append(f'H{c[0]}(' + inl(c[2]) + ')')
        elif t == 'BulletList':
            parts.append('UL(' + '|'.join(blocks(i) for i in c) + ')')
        elif t == 'OrderedList':
            parts.append('OL(' + '|'.join(blocks(i) for i in c[1]) + ')')
        elif t == 'BlockQuote':
            parts.append('Q(' + blocks(c) + ')')
        elif t == 'CodeBlock':
            parts.append('C(' + c[1] + ')')
        elif t == 'Div':
            parts.append(blocks(c[1]))
        elif t == 'HorizontalRule':
            parts.append('HR')
        elif t == 'Table':
            rows = list(c[3][1])
            for body in c[4]:
                rows += body[2] + body[3]
            rows += c[5][1]
            cells = []
            for r in rows:
                cells.append(','.join(
                    (f'{cell[2]}x{cell[3]}:' if (cell[2], cell[3]) != (1, 1) else '')
                    + blocks(cell[4]) for cell in r[1]))
            parts.append('T(' + '/'.join(cells) + ')')
    return ';'.join(parts)


def outline(html):
    out = subprocess.run(['pandoc', '-f', 'html', '-t', 'json'], input=html.encode(),
                         capture_output=True, check=True).stdout
    print(blocks(json.loads(out)['blocks']), end='')


if __name__ == '__main__':
    data = sys.stdin.buffer.read().decode('utf-8', 'surrogateescape')
    if sys.argv[1] == 'check':
        check(data.split('\x00'))
    else:
        outline(data)
)PY";

// The peer script, written out once per run and removed at its end.
struct PeerScript {
    // The member is initialised before the constructor body runs, so the path is ready when the
    // script is written to it.
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("sevo_richtext_peers_" + std::to_string(::getpid()) + ".py");
    PeerScript() { std::ofstream(path, std::ios::binary) << PEERS_PY; }
    ~PeerScript() { std::filesystem::remove(path); }
};

std::string py() {
    // A static local writes the script on the first call and removes it when the program exits, so
    // the command strings handed out stay usable for the whole run.
    static const PeerScript script;
    return "/usr/bin/python3 '" + script.path.string() + "'";
}

bool have_html5lib() {
    // A successful import prints nothing, so the test is whether there is a result at all, not
    // whether it has text.
    return pipe_through("/usr/bin/python3 -c 'import html5lib'", "").has_value();
}
bool have_pandoc() { return ::access("/usr/bin/pandoc", X_OK) == 0; }

// Violations the parser reports for the fragments, one per line.
std::string violations(const std::vector<std::string> &fragments) {
    std::string joined;
    for (std::size_t i = 0; i < fragments.size(); ++i) {
        // The separator goes between fragments and not after the last one, so the script's split
        // gives back the same count and numbering. A violation that starts with "7:" belongs to
        // fragments[7].
        if (i)
            joined += '\0';
        joined += fragments[i];
    }
    auto out = pipe_through(py() + " check", joined);
    // A failed run returns text instead of an empty string, so a comparison with "" fails when the
    // parser could not do its work.
    return out ? *out : "peer failed";
}

// The caller's alt text ends up in an attribute, so hostile_para can use the picture to test
// quoting there.
fm::Picture tiny_png(std::string alt) {
    auto bytes = core_base::text::base64_decode(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==");
    fm::Picture p;
    p.format = "png";
    p.alt = std::move(alt);
    p.data = std::vector<std::uint8_t>(bytes->begin(), bytes->end());
    p.width = 30;
    p.height = 20;
    return p;
}

// The entries try to break out of text or of quoted attributes, open comments or CDATA, look like
// entities that are already escaped, or hold whitespace that HTML would fold. "plain" is the
// ordinary case.
const char *const HOSTILE_TEXT[] = {
    "<script>alert(1)</script>", "\"><img src=x onerror=alert(1)>", "' onmouseover='x",
    "&lt;&amp;", "a  b\tc\nd", "</p></div><iframe>", "<!--", "]]>", "<![CDATA[x]]>",
    "<style>*{}</style>", "\xC2\xA0\xE2\x80\x83", "@x", "plain"};
// Targets to be refused are mixed with ones that may stay, such as https, mailto and a relative
// path. The https one has quotes and angle brackets in its query, so a kept link still needs
// escaping. The mention links carry encoded markup and a broken percent escape.
const char *const HOSTILE_LINKS[] = {
    "javascript:alert(1)", "JaVaScRiPt:alert(1)", "java\tscript:alert(1)", " javascript:x",
    "data:text/html;base64,PHNjcmlwdD4=", "DATA:text/html,x", "//evil.example/", "\\\\evil\\x",
    "/\\evil.example", "vbscript:msgbox", "https://ok.example/?a=\"<b>\"&c='d'",
    "mailto:a@b.example", "#rt-mention-%22%3E%3Cscript%3E", "#rt-mention-%G1", "rel/path"};
// A font name lands inside a style attribute, so it could end the attribute with a quote or add a
// declaration with a semicolon. The empty name is an edge case of its own.
const char *const HOSTILE_FONTS[] = {"x\"onload=\"y", "a;color:red", "</style>", "O'Brien",
                                     "Arial", "x&y", ""};

// The generator is passed by reference, so each call carries on the same sequence. A draw added or
// removed here changes every later paragraph and document for the same seed.
fm::Para hostile_para(std::mt19937 &rng) {
    auto pick = [&](auto &arr) { return arr[rng() % std::size(arr)]; };
    fm::Para p;
    // The number of runs, 1 to 4, is drawn once in the loop's initialiser and not again on each
    // pass.
    for (int r = 0, n = 1 + static_cast<int>(rng() % 4); r < n; ++r) {
        fm::Fmt f;
        if (rng() % 2)
            f.link = pick(HOSTILE_LINKS);
        if (rng() % 3 == 0)
            f.font = pick(HOSTILE_FONTS);
        // The flags are drawn independently, so one run can be bold, italic, code and superscript
        // at once, and the writer has to nest the tags properly.
        f.bold = rng() % 2;
        f.italic = rng() % 3 == 0;
        f.code = rng() % 5 == 0;
        f.sup = rng() % 7 == 0;
        if (rng() % 4 == 0)
            f.color = fm::Rgb{1, 2, 3};
        // Sizes go from 0 to 39, so a size of zero is among them.
        if (rng() % 4 == 0)
            f.size = static_cast<float>(rng() % 40);
        p.inlines.push_back(fm::Text{pick(HOSTILE_TEXT), f});
    }
    if (rng() % 6 == 0)
        p.inlines.push_back(tiny_png(pick(HOSTILE_TEXT)));
    // Four of the eight values have no case, so about half of the paragraphs stay normal ones.
    switch (rng() % 8) {
    case 0:
        p.list = fm::ListInfo{1, static_cast<std::uint8_t>(rng() % 4), rng() % 2 == 0};
        break;
    case 1:
        p.kind = fm::ParaKind::Heading;
        // Levels run from 0 to 6, but the checker knows only h1 to h3. The writer has to map the
        // others to an element on its list.
        p.level = static_cast<std::uint8_t>(rng() % 7);
        break;
    case 2:
        p.kind = fm::ParaKind::Quote;
        break;
    case 3:
        p.kind = fm::ParaKind::Code;
        break;
    default:
        break;
    }
    return p;
}

// At the end of the run every HTML that the tests had the writer make goes
// through the parser once.
class WrittenHtmlCheck : public ::testing::Environment {
public:
    // Googletest calls this after the last test, when the collected HTML is complete. It does
    // nothing when no HTML was written or the parser is not installed.
    void TearDown() override {
        if (written_html().empty() || !have_html5lib())
            return;
        EXPECT_EQ(violations(written_html()), "");
    }
};
// The variable exists for its initialiser, which registers the environment before main starts the
// tests. Googletest takes ownership of the object, so nothing here may delete it.
const auto *const written_html_check =
    ::testing::AddGlobalTestEnvironment(new WrittenHtmlCheck);

} // namespace

TEST(HtmlPeers, HostileDocumentsStayInsideTheWritersVocabulary) {
    if (!have_html5lib())
        GTEST_SKIP() << "python3-html5lib is not installed";
    // The fixed seed gives the same 120 documents on each run, so a violation can be traced to its
    // document by the number in front of it.
    std::mt19937 rng(26);
    std::vector<std::string> outputs;
    for (int d = 0; d < 120; ++d) {
        std::vector<fm::FBlock> blocks;
        for (int b = 0, n = 1 + static_cast<int>(rng() % 6); b < n; ++b) {
            // About one block in five is a table of one or two rows with two cells each, which
            // takes the same paragraphs through the cell writing code.
            if (rng() % 5 == 0) {
                fm::FTable t;
                t.rows.resize(1 + rng() % 2);
                for (auto &row : t.rows)
                    for (int c = 0; c < 2; ++c) {
                        fm::Cell cell;
                        cell.blocks.emplace_back(hostile_para(rng));
                        row.push_back(std::move(cell));
                    }
                blocks.emplace_back(std::move(t));
            } else {
                blocks.emplace_back(hostile_para(rng));
            }
        }
        // The closing paragraph also makes sure that the search for a paragraph further down ends,
        // even if all the random blocks are tables.
        blocks.emplace_back(text("end"));
        auto doc = doc_of(std::move(blocks));
        // Documents 0, 10 and so on up to 110 get a mention whose id and name both hold markup. It
        // goes in after the conversion, at the start of the first block that is a paragraph.
        if (d % 10 == 0) {
            std::size_t at = 0;
            while (!doc.body[at]->para())
                ++at;
            auto &p = *doc.body[at].make_mut().para();
            ASSERT_TRUE(p.insert_object(0, mention_field("\"><script>x</script>", "<b>"), {}).ok());
        }
        // The second argument of write alternates, so both of its settings are covered. The
        // documents with a mention have even numbers and so use true.
        outputs.push_back(written(html::write(doc, d % 2 == 0)).html);
    }
    // All outputs go through the parser in one call, which starts Python once and not 120 times.
    EXPECT_EQ(violations(outputs), "");
}

TEST(HtmlPeers, ConverterSeesListsTablesEmphasisAndLinks) {
    if (!have_pandoc())
        GTEST_SKIP() << "pandoc is not installed";
    fm::FTable t;
    t.rows.resize(2);
    fm::Cell wide, tall, a, covered, b;
    wide.blocks.emplace_back(text("w"));
    wide.colspan = 2;
    tall.blocks.emplace_back(text("t"));
    tall.rowspan = 2;
    a.blocks.emplace_back(text("a"));
    b.blocks.emplace_back(text("b"));
    // The first row fills three columns, two for "w" and one for "t". In the second row "a" and
    // "b" take the first two, and the third belongs to "t", which spans down into it.
    t.rows[0] = {wide, tall};
    t.rows[1] = {a, b};
    // This has to follow the rows and spans set above, since the covered places come from them.
    t.insert_covered();
    auto doc = doc_of({para({{"em", italic()}, {" ", {}}, {"st", bold()}, {" ", {}},
                             {"go", linked("https://h.example/x")}, {" ", {}},
                             {"no", linked("javascript:alert(1)")}}),
                       item("one", false), item("deep", true, 1), item("two", false), t,
                       text("end")});
    auto html = written(html::write(doc, false)).html;
    auto outline = pipe_through(py() + " outline", html);
    ASSERT_TRUE(outline) << html;
    // In this notation *( ) is strong, _( ) is emphasis, "|" parts list items, "/" rows and ","
    // cells. A cell's prefix is row span by column span, so 1x2 is "w". The deeper item sits
    // inside "one", and the javascript link is left as the bare word "no".
    EXPECT_EQ(*outline, "P(_(em) *(st) [go](https://h.example/x) no);"
                        "UL(P(one);OL(P(deep))|P(two));"
                        "T(1x2:P(w),2x1:P(t)/P(a),P(b));P(end)")
        << html;
}

TEST(HtmlPeers, ReaderTakesConvertersHtmlOfMarkdown) {
    if (!have_pandoc())
        GTEST_SKIP() << "pandoc is not installed";
    // The four spaces before "1. inner" make it a child of "two", which gives the reader a list of
    // another kind inside a list.
    const std::string md = "# Title\n\n"
                           "Some *emphasis*, **strong** and a [link](https://example.org/x).\n\n"
                           "- one\n- two\n    1. inner\n\n"
                           "> quoted\n\n"
                           "| h1 | h2 |\n|----|----|\n| c1 | c2 |\n";
    auto html = pipe_through("/usr/bin/pandoc -f markdown -t html", md);
    ASSERT_TRUE(html);
    // Exporting what was read turns it into plain blocks, and each block becomes one string below,
    // so the whole structure can be compared line by line.
    auto d = export_doc(html::read(*html));
    std::vector<std::string> seen;
    for (const auto &b : d.blocks) {
        if (const auto *t = b.table()) {
            seen.push_back("table " + std::to_string(t->rows.size()) + "x" +
                           std::to_string(t->rows[0].size()) + " " + t->rows[1][1].text());
            continue;
        }
        const auto &p = *b.para();
        std::string s = p.text();
        if (p.kind == fm::ParaKind::Heading)
            s = "h" + std::to_string(p.level) + " " + s;
        if (p.kind == fm::ParaKind::Quote)
            s = "> " + s;
        // Two spaces per level: "inner" at level 1 becomes "  1. inner".
        if (p.list)
            s = std::string(p.list->level * 2, ' ') + (p.list->ordered ? "1. " : "- ") + s;
        for (const auto &i : p.inlines)
            if (const auto *t = std::get_if<fm::Text>(&i)) {
                if (t->fmt.italic)
                    s += " [i:" + t->text + "]";
                // Bold is noted in normal paragraphs only, so a heading or quote with bold runs
                // still compares by its text alone.
                if (t->fmt.bold && p.kind == fm::ParaKind::Normal)
                    s += " [b:" + t->text + "]";
                if (t->fmt.link)
                    s += " [a:" + *t->fmt.link + "]";
            }
        seen.push_back(s);
    }
    const std::vector<std::string> want = {
        "h1 Title",
        "Some emphasis, strong and a link. [i:emphasis] [b:strong] [a:https://example.org/x]",
        "- one", "- two", "  1. inner", "> quoted", "table 2x2 c2"};
    // Blocks after the expected ones are allowed, but fewer stop the test here, before the loop
    // could index past the end of seen.
    ASSERT_GE(seen.size(), want.size()) << *html;
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(seen[i], want[i]) << *html;
}
