// Message bodies as HTML: text turned into paragraphs, cleaning against the
// allow-lists, the picture and style filter, and what the reading pane shows.
#include "core_mail/html.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "test_peer/support.hpp"

namespace {

using namespace core_mail::html;

TEST(MailHtml, TextBecomesParagraphsLinesAndLinks) {
    struct Case {
        const char* text;
        const char* html;
    } cases[] = {
        {"", "<p></p>"},
        {"a\nb", "<p>a<br>b</p>"},
        {"a\r\nb", "<p>a<br>b</p>"},
        {"a\n\nb", "<p>a</p><p>b</p>"},
        {"a\n\n\nb", "<p>a</p><p><br>b</p>"},
        {"a\n\n", "<p>a</p><p></p>"},
        {"a\n", "<p>a</p>"},
        {"x  y", "<p>x  y</p>"},
        {"see https://a.test/x.", "<p>see <a href=\"https://a.test/x\">https://a.test/x</a>.</p>"},
        {"(http://a.test)", "<p>(http://a.test)</p>"},
        {"HTTP://A.TEST", "<p>HTTP://A.TEST</p>"},
        {"http://", "<p><a href=\"http://\">http://</a></p>"},
        {"...", "<p>...</p>"},
        {"<&>\"", "<p>&lt;&amp;&gt;&quot;</p>"},
        {"http://a.test/?q=1&", "<p><a href=\"http://a.test/?q=1&amp\">http://a.test/?q=1&amp</a>;</p>"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(text_to_html(c.text), c.html) << c.text;
    }
}

// An element outside the list loses its tags but keeps its text, as font and blink show, while
// script and style go with their content. A link with a refused address stays as a link without
// href, and a rel value of our own replaces the sender's. The input is parsed as HTML, so a td
// outside a table vanishes and a table gains its tbody.
TEST(MailHtml, CleaningKeepsTheAllowedAndDropsTheRest) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"<b>x</b><script>alert(1)</script>", "<b>x</b>"},
        {"<style>p{color:red}</style><p>t</p>", "<p>t</p>"},
        {"<font color=red>hi</font>", "hi"},
        {"<a href=\"javascript:alert(1)\">x</a>", "<a rel=\"noopener noreferrer\">x</a>"},
        // A browser ignores tabs inside a scheme and blanks before it.
        {"<a href=\" java\tscript:alert(1)\">x</a>", "<a rel=\"noopener noreferrer\">x</a>"},
        {"<a href=\"https://a.test/\" rel=x target=_blank onclick=f()>x</a>",
         "<a href=\"https://a.test/\" rel=\"noopener noreferrer\">x</a>"},
        {"<a href=\"mailto:a@b.test\">m</a><a href=\"page.html\">r</a>",
         "<a href=\"mailto:a@b.test\" rel=\"noopener noreferrer\">m</a>"
         "<a href=\"page.html\" rel=\"noopener noreferrer\">r</a>"},
        // Inline data serves pictures only.
        {"<a href=\"data:text/html,x\">d</a>", "<a rel=\"noopener noreferrer\">d</a>"},
        {"<p onmouseover=x lang=cs title='a\"b<i>' id=i>t</p>", "<p lang=\"cs\" title=\"a&quot;b&lt;i&gt;\">t</p>"},
        {"<td colspan=2>c</td>", "c"},
        {"<table><tr><td colspan=2 width=9>c</td></tr></table>",
         "<table><tbody><tr><td colspan=\"2\">c</td></tr></tbody></table>"},
        {"<!-- note --><i>x</i>", "<i>x</i>"},
        {"<div><iframe src=x></iframe><form><input value=1>y</form></div>", "<div>y</div>"},
        {"<svg><a href=x><script>1</script>t</a></svg>", "t"},
        {"<p>a&nbsp;&lt;b&amp;</p>", "<p>a&nbsp;&lt;b&amp;</p>"},
        {"<b><i>x</b>y", "<b><i>x</i></b><i>y</i>"},
        {"<img src=cid:a1 width=5 onerror=x><br><hr size=2>", "<img src=\"cid:a1\" width=\"5\"><br><hr size=\"2\">"},
        {"<blink>b</blink><custom-tag>c</custom-tag>", "bc"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // Remote pictures are not allowed here, yet no row contains one, so the blocked flag must
        // stay false. Dropping scripts or links does not set it.
        Cleaned got = clean(c.in, false);
        EXPECT_EQ(got.html, c.out) << c.in;
        EXPECT_FALSE(got.blocked) << c.in;
    }
}

TEST(MailHtml, RemotePicturesAreBlockedUnlessAllowed) {
    struct Case {
        const char* in;
        // The picture element itself stays with its other attributes; only its src is taken out.
        const char* blocked_out; // remote pictures not allowed
        // True only where a picture was held back for being remote. A data address that is not a
        // picture is dropped in both modes and not reported, because allowing remote pictures
        // would not bring it back.
        bool blocked;
        const char* allowed_out;
    } cases[] = {
        {"<img src=\"https://a.test/p.png\" width=3>", "<img width=\"3\">", true,
         "<img src=\"https://a.test/p.png\" width=\"3\">"},
        {"<img src=\"//a.test/p.png\">", "<img>", true, "<img src=\"//a.test/p.png\">"},
        {"<img src=\"  HTTP://a.test/p.png\">", "<img>", true, "<img src=\"  HTTP://a.test/p.png\">"},
        {"<img src=\"cid:part1\">", "<img src=\"cid:part1\">", false, "<img src=\"cid:part1\">"},
        {"<img src=\"data:image/png;base64,AAAA\">", "<img src=\"data:image/png;base64,AAAA\">", false,
         "<img src=\"data:image/png;base64,AAAA\">"},
        {"<img src=\"data:text/html,x\">", "<img>", false, "<img>"},
        {"<img src=\"DATA:\">", "<img>", false, "<img>"},
        {"<img src=\"x\">", "<img src=\"x\">", false, "<img src=\"x\">"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(clean(c.in, false), (Cleaned{c.blocked_out, c.blocked})) << c.in;
        // With remote pictures allowed the flag is false in every row. The address is kept as
        // written, with its leading blanks and upper case, although both were seen through when it
        // was judged.
        EXPECT_EQ(clean(c.in, true), (Cleaned{c.allowed_out, false})) << c.in;
    }
}

TEST(MailHtml, StyleKeepsOnlySafeDeclarationsAsWritten) {
    // The filter reports a held back picture through this pointer and not in its verdict, so the
    // flag has to outlive the filter.
    std::atomic<bool> blocked{false};
    AttributeFilter filter{false, &blocked};
    // Declarations are judged one by one, whatever their letter case. Here the url( and the
    // position go, and the first one stays exactly as written.
    EXPECT_EQ(filter("p", "style", "color: red; background: url(x);POSITION: absolute"),
              (Verdict{Verdict::Use, "color: red"}));
    // When nothing is left, the verdict is an empty style and not the removal of the attribute, so
    // the cleaned paragraph below carries style="".
    EXPECT_EQ(filter("img", "style", "position:fixed"), (Verdict{Verdict::Use, ""}));
    EXPECT_EQ(filter("div", "style", "width: expression(alert(1));color:blue;"),
              (Verdict{Verdict::Use, "color:blue;"}));
    // A remote address in src matters only on a picture. On a span the filter has nothing to say,
    // and the flag stays false.
    EXPECT_EQ(filter("span", "src", "https://a.test/x"), Verdict{});
    EXPECT_EQ(filter("a", "href", "https://a.test/x"), Verdict{});
    EXPECT_FALSE(blocked.load());
    // Allowing remote pictures does not extend to styles: a background with url( is dropped here
    // too.
    EXPECT_EQ(clean("<p style=\"Color: Red; background:URL(x)\">t</p>", true).html, "<p style=\"Color: Red\">t</p>");
    EXPECT_EQ(clean("<p style=\"position:fixed\">t</p>", true).html, "<p style=\"\">t</p>");
}

TEST(MailHtml, ShownPointsInlinePicturesAtTheirData) {
    core_mail::mail::Message none;
    // A message with neither text nor HTML shows nothing at all, not the empty paragraph that
    // text_to_html makes of an empty string.
    EXPECT_EQ(shown(none, false, {}), (Cleaned{"", false}));

    core_mail::mail::Message text;
    // Plain text takes the same way as HTML after its conversion: the rel on the link is not in
    // the output of text_to_html and comes from the cleaning.
    text.text = "ahoj <script>\n\nhttps://a.test";
    EXPECT_EQ(shown(text, false, {}).html,
              "<p>ahoj &lt;script&gt;</p><p><a href=\"https://a.test\" rel=\"noopener noreferrer\">https://a.test</a></p>");

    // The copy still has its text, which must not appear: HTML is preferred when a message has
    // both.
    core_mail::mail::Message html = text;
    // The first two pictures write the id as a&amp;1, which is a&1 once parsed, and that is the
    // key in the list. An id without data keeps its cid address, and the remote picture loses its
    // src and sets the flag.
    html.html = "<img src=\"cid:a&amp;1\"><img src=cid:a&amp;1><img src=cid:b><img src=https://a.test/t.gif>";
    Cleaned got = shown(html, false, {{"a&1", "data:image/png;base64,QUJD"}, {"zzz", "data:image/gif;base64,R0"}});
    EXPECT_EQ(got.html, "<img src=\"data:image/png;base64,QUJD\"><img src=\"data:image/png;base64,QUJD\">"
                        "<img src=\"cid:b\"><img>");
    EXPECT_TRUE(got.blocked);
}

// Reads cleaned HTML with an independent parser and reports, one a line,
// every element or attribute outside the allow-lists and any address with a
// forbidden scheme; a second cleaning must also give the same text.
std::string foreign_findings(const std::vector<std::string>& cleaned) {
    // The lists are written out again here on purpose of independence: the check does not read
    // those of the cleaner, so a change to the cleaner's lists has to be made here as well. Tabs
    // and line ends are removed before the scheme is read, as browsers do, and a colon counts only
    // before the first slash, so a colon further along a path is not taken for a scheme.
    std::string script =
        "import html5lib, sys\n"
        "ok = set('a abbr acronym area article aside b bdi bdo blockquote br caption center cite code col colgroup '\n"
        "  'data dd del details dfn div dl dt em figcaption figure footer h1 h2 h3 h4 h5 h6 header hgroup hr i img '\n"
        "  'ins kbd li map mark nav ol p pre q rp rt rtc ruby s samp small span strike strong sub summary sup table '\n"
        "  'tbody td th thead time tr tt u ul var wbr'.split())\n"
        "attrs = set('lang title style align href hreflang dir cite char charoff span datetime size width alt '\n"
        "  'height src start summary colspan headers rowspan scope rel'.split())\n"
        "for doc in open(sys.argv[1], encoding='utf-8').read().split('\\0'):\n"
        "    root = html5lib.parseFragment(doc, treebuilder='etree', namespaceHTMLElements=False)\n"
        "    for e in root.iter():\n"
        "        if e is root: continue\n"
        "        if e.tag not in ok: print('element', repr(e.tag), repr(doc))\n"
        "        for k, v in e.attrib.items():\n"
        "            if k not in attrs or k.startswith('on'): print('attribute', k, repr(doc))\n"
        "            s = ''.join(ch for ch in v if ch not in '\\t\\n\\r').strip().lower()\n"
        "            if k in ('href', 'src') and ':' in s.split('/')[0] and s.split(':')[0] not in ('http','https','mailto','cid','data'):\n"
        "                print('scheme', repr(v), repr(doc))\n";
    test_peer::TempDir dir("sevo-html");
    std::string joined;
    // A zero byte ends each document, and the script splits on it, so one run of Python checks
    // them all. The last one leaves an empty document, which yields no findings.
    for (const auto& doc : cleaned) joined += doc + '\0';
    auto program = dir.file("check.py", script);
    auto input = dir.file("cleaned.txt", joined);
    // Errors of Python are joined to its output. If the interpreter or html5lib is missing, the
    // message itself counts as a finding, and the check for an empty result fails instead of
    // passing unnoticed.
    std::string command = "/usr/bin/python3 " + program.string() + " " + input.string() + " 2>&1";
    FILE* p = ::popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ::pclose(p);
    return out;
}

TEST(MailHtml, AnotherParserFindsNothingForbiddenInTheCleanedText) {
    // Inputs where the parser changes its mode or mends broken nesting: foreign content, raw text
    // elements, tables, templates and quotes that run past a closing tag. In such places cleaned
    // text could turn into other elements when it is read again.
    const char* hostile[] = {
        "<svg><style><img src=x onerror=alert(1)></style></svg>",
        "<math><mtext><table><mglyph><style><img src=x onerror=alert(1)>",
        "<noscript><p title=\"</noscript><img src=x onerror=alert(1)>\">",
        "<textarea><b title=\"</textarea><script>alert(1)</script>\">",
        "<table><a href=javascript:x>t<td>u</table>",
        "<a href=\"&#106;avascript:alert(1)\">e</a><a href=\"vbscript:x\">v</a>",
        "<p><pre>\n\nx</pre><select><option>o</option></select><plaintext><b>y",
        "<title>t</title><xmp><script>x</script></xmp><iframe><img src=x onerror=1></iframe>",
        "<template><script>x</script><b>in</b></template><object data=x></object>",
        "<a href=x><a href=y>nested</a></a><p><div>d</div></p><li>a<li>b",
        "<<img src=x>><img/src=\"x\"/onerror=1><img src=`x`onerror=1>",
        "<![CDATA[<script>x</script>]]><?php x ?><!DOCTYPE html><base href=javascript:x>",
    };
    std::vector<std::string> cleaned;
    for (const char* doc : hostile) {
        std::string once = clean(doc, false).html;
        // Cleaning the result once more must change nothing. A difference would mean that the text
        // written out is read back as another tree than the one that was checked.
        EXPECT_EQ(clean(once, false).html, once) << doc;
        cleaned.push_back(once);
    }
    EXPECT_EQ(foreign_findings(cleaned), "");
    // The reader does see what it must report.
    EXPECT_NE(foreign_findings({"<p onclick=x><script>1</script>"}), "");
}

} // namespace

namespace {

// A body longer than the pane lays out is shown in its start, under the
// words that say so, cut at a word or before a tag: a body of one line of
// megabytes was laid out whole (gigabytes and seconds at every frame).
TEST(MailHtml, ShownLaysOutTheStartOfALongBody) {
    const std::string notice = "<p>" + std::string(kStartOnly) + "</p>";
    std::string line, page = "<div>";
    // Each turn adds 20 bytes, so the line ends at 204,800, well over the 64 KiB shown of plain
    // text. The page below passes 3 MiB against 1 MiB for HTML.
    while (line.size() < (200u << 10))
        line += "žluťoučký kůň ";
    while (page.size() < (3u << 20))
        page += "<p>odstavec <b>tučně</b></p>";
    core_mail::mail::Message text, html, short_text;
    text.text = line;
    html.html = page;
    short_text.text = "krátký text";
    const struct {
        const core_mail::mail::Message& message;
        std::string starts;
        // The largest size allowed: the notice, the limit for that kind of body and a few bytes
        // for the closing tags. The short text has no notice, so its bound is its exact size.
        std::size_t most;
        // The cut falls at a word, and either word of the repeated pair may be the last. For HTML
        // the end shows that no tag was split and that the open div was closed.
        std::vector<std::string> ends; // one of them
    } cases[] = {
        {text, notice + "<p>žluťoučký kůň ", notice.size() + (64u << 10) + 8, {" kůň </p>", " žluťoučký </p>"}},
        {html, notice + "<div><p>odstavec <b>tučně</b></p>", notice.size() + (1u << 20) + 16, {"</b></p></div>"}},
        {short_text, "<p>krátký text</p>", std::string("<p>krátký text</p>").size(), {"<p>krátký text</p>"}},
    };
    for (const auto& c : cases) {
        const std::string got = shown(c.message, false, {}).html;
        // Only the two ends are printed, as a result can be over a megabyte. The short one has 20
        // bytes, and without the min its size less 40 would wrap round to a huge offset.
        SCOPED_TRACE(got.substr(0, 80) + " … " + got.substr(got.size() - std::min<std::size_t>(got.size(), 40)));
        EXPECT_TRUE(got.starts_with(c.starts));
        EXPECT_LE(got.size(), c.most);
        // The lower bound catches a cut made far too early: at least nine tenths of the allowed
        // size must be shown.
        EXPECT_GE(got.size(), c.most * 9 / 10);
        EXPECT_TRUE(std::any_of(c.ends.begin(), c.ends.end(), [&](const std::string& e) { return got.ends_with(e); }));
    }
}

} // namespace
