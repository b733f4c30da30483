#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "scribola_docx/xml.hpp"

namespace {

using scribola_docx::xml::El;
namespace xml = scribola_docx::xml;

constexpr const char* W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

El parse_ok(std::string_view text, bool strict = false) {
    auto r = xml::parse(text, {}, strict);
    EXPECT_TRUE(r) << text << ": " << (r ? "" : r.error().text());
    return r ? std::move(r).value() : El();
}

std::string parse_err(std::string_view text, bool strict = false) {
    auto r = xml::parse(text, {}, strict);
    EXPECT_FALSE(r) << text;
    return r ? "" : r.error().text();
}

TEST(XmlParse, NamesTakeTheCanonicalPrefix) {
    El root = parse_ok(std::string("<a xmlns:x=\"") + W + "\"><x:p x:val=\"1\"/></a>");
    EXPECT_EQ(root.name, "a");
    EXPECT_TRUE(root.attrs.empty());
    ASSERT_EQ(root.children.size(), 1u);
    const El* p = root.children[0].element();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->name, "w:p");
    ASSERT_EQ(p->attrs.size(), 1u);
    EXPECT_EQ(p->attrs[0].first, "w:val");

    // Undeclared prefix: local name; unknown namespace: "?", left out when written.
    El mixed = parse_ok("<r xmlns:u=\"urn:unknown\"><q:a/><u:b><c/></u:b><d xml:space=\"preserve\"/></r>");
    ASSERT_EQ(mixed.children.size(), 3u);
    EXPECT_EQ(mixed.children[0].element()->name, "a");
    EXPECT_EQ(mixed.children[1].element()->name, "?:b");
    EXPECT_EQ(mixed.children[2].element()->attrs[0].first, "xml:space");
    EXPECT_EQ(mixed.to_xml(), "<r><a/><d xml:space=\"preserve\"/></r>");

    // Default namespace applies to elements, not to attributes.
    El def = parse_ok(std::string("<document xmlns=\"") + W + "\" val=\"x\"/>");
    EXPECT_EQ(def.name, "w:document");
    EXPECT_EQ(def.attrs[0].first, "val");

    // A strict namespace reads like the transitional one.
    El strict = parse_ok("<w:p xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\"/>");
    EXPECT_EQ(strict.name, "w:p");

    // Extra pairs come first; only three are consulted.
    xml::Namespace extra[] = {{"e1", "urn:1"}, {"e2", "urn:2"}, {"e3", "urn:3"}, {"e4", "urn:4"}};
    auto e = xml::parse("<x:a xmlns:x=\"urn:3\"><y:b xmlns:y=\"urn:4\"/></x:a>", extra);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->name, "e3:a");
    EXPECT_EQ(e->children[0].element()->name, "?:b");

    // Names alike in length and in their first and last eight bytes are
    // told apart, as elements and as attributes, whether those bytes are
    // the whole name or not.
    for (std::size_t len : {9u, 16u, 17u, 24u}) {
        std::string a(len, 'n'), b(len, 'n');
        b[8] = 'm';
        El r = parse_ok("<r><" + a + " " + a + "=\"1\"/><" + b + " " + b + "=\"2\"/><" + a + "/></r>");
        ASSERT_EQ(r.children.size(), 3u) << len;
        EXPECT_EQ(r.children[0].element()->name, a) << len;
        EXPECT_EQ(r.children[0].element()->attrs.at(0).first, a) << len;
        EXPECT_EQ(r.children[1].element()->name, b) << len;
        EXPECT_EQ(r.children[1].element()->attrs.at(0).first, b) << len;
        EXPECT_EQ(r.children[2].element()->name, a) << len;
    }
}

// Names resolve through the bindings in force where they stand, however
// often the same names were met under other bindings: a prefix bound,
// rebound and let go inside, a default namespace inside, and bindings of
// prefixes nobody uses on every element.
TEST(XmlParse, NamesFollowTheBindingsDeclaredInside) {
    const std::string a = "http://schemas.openxmlformats.org/drawingml/2006/main";
    El root = parse_ok(std::string("<r xmlns:x=\"") + W + "\"><x:n x:v=\"1\"/><y:n y:v=\"1\"/>" +
                       "<p xmlns:u=\"urn:u\"><x:n x:v=\"1\"/><y:n/></p>" +
                       "<p xmlns:x=\"" + a + "\"><x:n x:v=\"1\"/></p>" +
                       "<p xmlns:y=\"" + W + "\"><y:n y:v=\"1\"/></p>" +
                       "<p xmlns=\"" + W + "\"><n v=\"1\"/></p>" +
                       "<x:n x:v=\"1\"/><y:n y:v=\"1\"/><n/></r>");
    std::vector<std::string> names;
    for (const El* p : root.elements()) {
        const El* n = p->name == "p" || p->name == "w:p" ? p->elements().at(0) : p;
        names.push_back(n->name + (n->attrs.empty() ? "" : " " + n->attrs[0].first));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"w:n w:v", "n v", "w:n w:v", "a:n a:v", "w:n w:v", "w:n v",
                                               "w:n w:v", "n v", "n"}));
}

TEST(XmlParse, TextMergesAndKeepsWhitespace) {
    El t = parse_ok("<e>a&amp;b<![CDATA[<c>]]>&#65;</e>");
    ASSERT_EQ(t.children.size(), 1u);
    EXPECT_EQ(*t.children[0].text(), "a&b<c>A");
    El c = parse_ok("<e>x<!-- note -->y<?pi z?>z</e>");
    ASSERT_EQ(c.children.size(), 1u);
    EXPECT_EQ(*c.children[0].text(), "xyz");
    EXPECT_EQ(parse_ok("<e>  </e>").children.size(), 1u);
    EXPECT_EQ(parse_ok("<e>\n  <f/>\n</e>").children.size(), 3u);
}

TEST(XmlParse, AttributeValues) {
    El e = parse_ok("<e a=\"x&#10;y\" b=\"x\ny\" c=\"&undefined; raw\" d=\"1\" d=\"2\"/>");
    EXPECT_EQ(*e.attr("a"), "x\ny");
    EXPECT_EQ(*e.attr("b"), "x y");
    EXPECT_EQ(*e.attr("c"), "&undefined; raw");
    EXPECT_EQ(e.attrs.size(), 5u);
    EXPECT_EQ(*e.attr("d"), "1");
    // A prefixed query falls back to the local name, never the reverse.
    El plain = parse_ok("<e val=\"v\"/>");
    EXPECT_EQ(*plain.attr("w:val"), "v");
    El prefixed = parse_ok(std::string("<e xmlns:w=\"") + W + "\" w:val=\"v\"/>");
    EXPECT_FALSE(prefixed.attr("val"));
}

TEST(XmlParse, ChoiceRequirementsAreCanonical) {
    El e = parse_ok(
        "<mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
        " xmlns:s=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\""
        " xmlns:d=\"http://schemas.microsoft.com/office/drawing/2010/main\">"
        "<mc:Choice Requires=\"s  d zz\"/></mc:AlternateContent>");
    EXPECT_EQ(*e.children[0].element()->attr("Requires"), "wps a14 ?");
}

TEST(XmlParse, LenientAndStrictModes) {
    struct Case {
        const char* input;
        const char* lenient; // the tree written back, or the error text
        const char* strict;
    };
    const Case cases[] = {
        {"<a><b></a>", "<a><b/></a>", "malformed XML: mismatched end tag: expected </b>, found </a>"},
        {"<a/><<<broken", "<a/>", nullptr},
        {"<a><b>", "<a><b/></a>", "malformed XML: an element is not closed"},
        {"<a/><b/>", "<a/>", "malformed XML: more than one root element"},
        {"<a>&bogus;x</a>", "<a>x</a>", "malformed XML: an entity is not defined"},
        {"<a>&#0;x</a>", "<a>x</a>", "malformed XML: an entity is not defined"},
        {"", "malformed XML: no root element", "malformed XML: no root element"},
        {"<!DOCTYPE a [<!ENTITY e \"boom\">]><a>&e;</a>", "<a/>", "malformed XML: an entity is not defined"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto l = xml::parse(c.input, {}, false);
        EXPECT_EQ(l ? l->to_xml() : l.error().text(), c.lenient) << c.input;
        auto s = xml::parse(c.input, {}, true);
        if (c.strict)
            EXPECT_EQ(s ? s->to_xml() : s.error().text(), c.strict) << c.input;
        else
            EXPECT_FALSE(s) << c.input;
    }
    // Faults in both modes.
    for (const char* bad : {"</a>", "<a>x & y</a>", "<a>\xff</a>", "<a x:y=\"1\" xmlns:x=\"\"/>"}) {
        EXPECT_FALSE(xml::parse(bad, {}, false)) << bad;
        EXPECT_FALSE(xml::parse(bad, {}, true)) << bad;
    }
    EXPECT_EQ(parse_err("<a>\xff</a>").rfind("malformed XML: cannot decode input using UTF-8: ", 0), 0u);
    // Names with an empty prefix or local part: such an attribute is left out,
    // such an element is a fault; what is written back always parses again.
    El odd = parse_ok("<a mc:=\"1\" :x=\"2\" p::q=\"4\" y=\"3\"/>");
    EXPECT_EQ(odd.to_xml(), "<a y=\"3\"/>");
    for (const char* bad : {"<a:/>", "<:a/>", "<a::w/>", "<a:b:c/>", "<w:?>", "<w:!x/>"})
        EXPECT_FALSE(xml::parse(bad)) << bad;
}

TEST(XmlParse, Limits) {
    auto nested = [](int n, const char* inner) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += "<e>";
        s += inner;
        for (int i = 0; i < n; ++i)
            s += "</e>";
        return s;
    };
    EXPECT_TRUE(xml::parse(nested(256, "<leaf/>"), {}, true));
    EXPECT_EQ(parse_err(nested(257, "")), "limit exceeded: XML nesting too deep");
    auto attrs = [](int n) {
        std::string s = "<e";
        for (int i = 0; i < n; ++i)
            s += " a" + std::to_string(i) + "=\"\"";
        return s + "/>";
    };
    EXPECT_TRUE(xml::parse(attrs(1024)));
    EXPECT_EQ(parse_err(attrs(1025)), "limit exceeded: too many attributes on one element");

    // The deepest tree still writes, finds and copies within the depth limit.
    El deep = parse_ok(nested(255, "<leaf>t</leaf>"));
    EXPECT_TRUE(deep.find("leaf"));
    std::string text;
    deep.collect_text(text);
    EXPECT_EQ(text, "t");
    EXPECT_TRUE(deep.clone().eq(deep));
    EXPECT_FALSE(deep.find("e") == &deep);
}

TEST(XmlParse, Utf16Input) {
    std::string le = "\xFF\xFE";
    for (char c : std::string("<a>\xC3\xA9</a>")) {
        (void)c;
    }
    for (char16_t c : std::u16string(u"<a>é</a>")) {
        le.push_back(static_cast<char>(c & 0xFF));
        le.push_back(static_cast<char>(c >> 8));
    }
    El e = parse_ok(le);
    EXPECT_EQ(e.text(), "é");
}

TEST(XmlText, EscapeAndNumbers) {
    EXPECT_EQ(xml::escape("a\x01" "b\xEF\xBF\xBE" "c"), "abc");
    EXPECT_EQ(xml::escape("<\"'>"), "&lt;&quot;&apos;&gt;");
    EXPECT_EQ(xml::escape("\t\n\r&"), "&#9;&#10;&#13;&amp;");
    struct Case {
        const char* in;
        std::optional<std::int64_t> out;
    };
    const Case cases[] = {{" 42 ", 42}, {"+7", 7}, {"-0", 0}, {"2.5", 3}, {"-2.5", -3},
                          {"1.4999", 1}, {"1e3", 1000}, {"1e30", INT64_MAX}, {"-1e30", INT64_MIN},
                          {"", std::nullopt}, {"abc", std::nullopt}, {"nan", std::nullopt},
                          {"1e400", std::nullopt}, {"0x10", std::nullopt},
                          {"99999999999999999999", INT64_MAX},
                          {"1111111111111111111111111111111111111111111", std::nullopt}};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(xml::parse_number(c.in), c.out) << c.in;
    }
    EXPECT_TRUE(xml::is_relationship_attr("w:hyperlink", "r:id"));
    EXPECT_TRUE(xml::is_relationship_attr("a:blip", "embed"));
    EXPECT_FALSE(xml::is_relationship_attr("w:p", "embed"));
}

TEST(XmlWrite, Primitives) {
    std::string out;
    xml::write_empty(out, "w:b", {});
    xml::write_empty(out, "w:b", {{"w:val", "0"}});
    xml::write_text_element(out, "w:t", {}, "");
    xml::write_text_element(out, "w:t", {{"k<", "<&\"\t\n"}}, "a\x01");
    EXPECT_EQ(out, "<w:b/><w:b w:val=\"0\"/><w:t></w:t><w:t k<=\"&lt;&amp;&quot;&#9;&#10;\">a</w:t>");
    EXPECT_EQ(xml::XML_DECLARATION.size(), 56u);
}

} // namespace

// The children of the first element at the path reach the sink as they end,
// in order and whole; only those the sink gives back stay in the tree, and
// the tree around them is as a plain parse makes it.
TEST(XmlParse, StreamingHandsOverTheChildrenAtThePath) {
    struct Sink final : xml::ChildSink {
        std::vector<std::string> seen;
        std::optional<El> take(El child) override {
            seen.push_back(child.to_xml());
            if (child.name == "w:keep")
                return child;
            return std::nullopt;
        }
    } sink;
    const std::string text = std::string("<w:doc xmlns:w=\"") + W +
                             "\"><w:body><w:p><w:r>a</w:r></w:p> <w:keep/><w:p/></w:body>"
                             "<w:body><w:p>late</w:p></w:body><w:tail/></w:doc>";
    static constexpr std::string_view path[] = {"w:doc", "w:body"};
    auto r = xml::parse_streaming(text, path, sink, true);
    ASSERT_TRUE(r) << r.error().text();
    ASSERT_EQ(sink.seen.size(), 3u);
    EXPECT_EQ(sink.seen[0],
              parse_ok(std::string("<w:p xmlns:w=\"") + W + "\"><w:r>a</w:r></w:p>").to_xml());
    const El& root = *r;
    ASSERT_EQ(root.children.size(), 3u);
    const El* body = root.children[0].element();
    ASSERT_TRUE(body);
    ASSERT_EQ(body->elements().size(), 1u);
    EXPECT_EQ(body->elements()[0]->name, "w:keep");
    // A second body is not the first one: it stays in the tree.
    EXPECT_EQ(root.children[1].element()->text().empty(), true);
    EXPECT_EQ(root.children[1].element()->elements().size(), 1u);

    // A malformed part fails as it does in a plain parse.
    Sink broken;
    EXPECT_FALSE(xml::parse_streaming(
        std::string("<w:doc xmlns:w=\"") + W + "\"><w:body><w:p></w:body>", path, broken, true));
}

// A sink that takes text gets the text standing directly in the element at
// the path, in order between its children, and only there: text deeper in
// the children, and in a later element of the same path, stays in the tree.
TEST(XmlParse, StreamingSinkTakesTheTextBetweenTheChildren) {
    struct Sink final : xml::ChildSink {
        std::string seen;
        std::optional<El> take(El child) override {
            seen += "[" + child.to_xml() + "]";
            return std::nullopt;
        }
        bool take_text(std::string_view text) override {
            seen += "(" + std::string(text) + ")";
            return true;
        }
    } sink;
    const std::string text = std::string("<w:doc xmlns:w=\"") + W +
                             "\">top<w:body> a &amp;<![CDATA[<b>]]><w:p>in</w:p>&#x41;</w:body>"
                             "<w:body>late<w:p/></w:body></w:doc>";
    static constexpr std::string_view path[] = {"w:doc", "w:body"};
    auto r = xml::parse_streaming(text, path, sink, true);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(sink.seen, "( a )(&)(<b>)[" + parse_ok(std::string("<w:p xmlns:w=\"") + W + "\">in</w:p>").to_xml() +
                             "](A)");
    ASSERT_EQ(r->children.size(), 3u);
    EXPECT_EQ(*r->children[0].text(), "top");
    EXPECT_TRUE(r->children[1].element()->children.empty());
    EXPECT_EQ(r->children[2].element()->text(), "late");
}

// A streamed part parses as the whole part does: a sink that gives every
// child back leaves the tree a plain parse makes, with declarations,
// comments, sections, references and a byte order mark; and a fault reads
// the same, its offset counted from the start of the text.
TEST(XmlParse, StreamedPartParsesAsAPlainParse) {
    struct Keep final : xml::ChildSink {
        std::size_t taken = 0;
        std::optional<El> take(El child) override {
            ++taken;
            return child;
        }
    };
    static constexpr std::string_view path[] = {"w:doc", "w:body"};
    auto shown = [](const scribola_docx::DocxResult<El>& r) {
        return r ? r->to_xml() : "error: " + r.error().text();
    };
    const std::string head = std::string("<?xml version=\"1.0\"?><!DOCTYPE doc [<!ENTITY e \"x\">]><w:doc xmlns:w=\"") + W +
                             "\" xmlns:v=\"urn:v\">";
    const std::string good = head +
                             "<w:body><w:p w:rsid=\"00AB\" v:x='1'><w:r><w:t xml:space=\"preserve\"> a &amp; &#x263A;"
                             " \xC3\xA9 </w:t></w:r><!-- note --><w:r><w:t><![CDATA[<b>]]></w:t><w:tab/></w:r></w:p>"
                             "<?pi data?><w:p/><w:tbl><w:tr><w:tc><w:p>cell</w:p></w:tc></w:tr></w:tbl></w:body>"
                             "<w:sectPr w:x=\"2\"/></w:doc>";
    const std::vector<std::string> cases = {
        good,
        "\xEF\xBB\xBF" + good,
        head + "<w:body><w:p>text</w:p><w:p w:x=1/></w:body></w:doc>",
        head + "<w:body><w:p>a & b</w:p></w:body></w:doc>",
        head + "<w:body><w:p></w:r></w:body></w:doc>",
        head + "<w:body><w:p><!-- open",
    };
    for (const auto& text : cases) {
        TEST_ROW(cases, text);
        Keep sink;
        const auto streamed = xml::parse_streaming(text, path, sink, true);
        EXPECT_EQ(shown(streamed), shown(xml::parse(text, {}, true)));
        if (streamed) {
            EXPECT_EQ(sink.taken, 3u);
        }
    }
    Keep sink;
    EXPECT_EQ(shown(xml::parse_streaming(good, path, sink, true)),
              shown(xml::parse_streaming("\xEF\xBB\xBF" + good, path, sink, true)));
    EXPECT_EQ(shown(xml::parse_streaming(cases[2], path, sink, true)),
              "error: malformed XML: an attribute value is not quoted at offset " +
                  std::to_string(cases[2].find("=1/>") + 1));
}

// Elements kept in a log read back as their written text parses: what the
// writer leaves out, the characters XML can't hold, texts that meet once an
// element between them goes, empty texts, prefixes the root does not
// declare, choice requirements, the depth and nesting limits; and the
// log's own text is that text.
TEST(XmlLog, ReadsBackAsItsWrittenTextParses) {
    auto text = [](std::string t) { return xml::Node(std::move(t)); };
    auto el = [](std::string name, std::vector<std::pair<std::string, std::string>> attrs,
                 std::vector<xml::Node> children = {}) {
        El e{std::move(name)};
        e.attrs = std::move(attrs);
        e.children = std::move(children);
        return e;
    };
    auto chain = [&](std::size_t n, xml::Node inner) {
        xml::Node node = std::move(inner);
        for (std::size_t i = 0; i < n; ++i)
            node = el("w:e", {}, {std::move(node)});
        return std::move(*node.element());
    };
    const std::vector<std::vector<El>> cases = {
        {el("w:p", {{"w:val", "a\tb\nc\rd"}, {"?:x", "1"}, {"w:id", std::string("\x01z\xEF\xBF\xBE", 5)}},
            {text("one "), el("?:gone", {}, {text("inner")}), text("two"), text(""),
             el("w:t", {}, {text(std::string("bell\x07 and \xEF\xBF\xBF end"))})})},
        {el("zz:a", {{"zz:b", "1"}, {"xml:space", "preserve"}, {"a:b:c", "2"}, {"plain", "3"}}),
         el("w:r", {}, {text("")}), el("w:r", {}, {text("\x02")})},
        {el("mc:AlternateContent", {},
            {el("mc:Choice", {{"Requires", "w14  zz xml"}}, {el("w:t", {}, {text("x")})})})},
        {chain(253, el("w:leaf", {}, {text("deepest")}))},
        {chain(256, text("written past the depth"))},
        {chain(255, text("nested past the limit"))},
    };
    for (std::size_t k = 0; k < cases.size(); ++k) {
        // The root declares every prefix of the main table, as a converted part's does.
        std::string open = "<w:document";
        for (const auto& n : xml::namespaces())
            open += " xmlns:" + std::string(n.prefix) + "=\"" + std::string(n.uri) + "\"";
        open += "><w:body>";
        const std::string close = "</w:body></w:document>";
        xml::ElementLog log(open, close, {"w:document", "w:body"}, 2);
        std::string written = open;
        for (const El& e : cases[k]) {
            log.add(e);
            e.write_to(written, 2);
        }
        log.add_text(" tail &");
        xml::escape_to(written, " tail &");
        written += close;

        struct Sink final : xml::ChildSink {
            std::vector<El> seen;
            std::optional<El> take(El child) override {
                seen.push_back(std::move(child));
                return std::nullopt;
            }
        };
        static constexpr std::string_view path[] = {"w:document", "w:body"};
        Sink parsed, replayed;
        auto want = xml::parse_streaming(written, path, parsed, true);
        auto got = log.replay(path, replayed);
        ASSERT_EQ(bool(got), bool(want)) << k;
        if (!want) {
            EXPECT_EQ(got.error().text(), want.error().text()) << k;
            continue;
        }
        EXPECT_TRUE(got->eq(*want)) << k << ": " << got->to_xml() << " | " << want->to_xml();
        ASSERT_EQ(replayed.seen.size(), parsed.seen.size()) << k;
        for (std::size_t i = 0; i < parsed.seen.size(); ++i)
            EXPECT_TRUE(replayed.seen[i].eq(parsed.seen[i]))
                << k << ": " << replayed.seen[i].to_xml() << " | " << parsed.seen[i].to_xml();
    }
}

// A log's text, read by the parser, gives the elements the log gives.
TEST(XmlLog, ItsTextParsesAsItReadsBack) {
    const std::string open = std::string("<w:document xmlns:w=\"") + W + "\"><w:body>";
    xml::ElementLog log(open, "</w:body></w:document>", {"w:document", "w:body"}, 2);
    El p{"w:p"};
    p.attrs = {{"w:rsid", "00A1"}};
    p.push_text("a < b & \"c\"");
    log.add(p);
    log.add_text("\n");
    ASSERT_TRUE(log.begin("w:tbl"));
    log.attr("w:x", "1");
    log.text("t");
    EXPECT_FALSE(log.begin("?:skip"));
    log.text("u");
    log.end();
    auto parsed = xml::parse(log.text(), {}, true);
    ASSERT_TRUE(parsed) << parsed.error().text();
    struct Keep final : xml::ChildSink {
        std::optional<El> take(El child) override { return child; }
    } keep;
    static constexpr std::string_view path[] = {"w:document", "w:body"};
    auto replayed = log.replay(path, keep);
    ASSERT_TRUE(replayed) << replayed.error().text();
    EXPECT_TRUE(replayed->eq(*parsed)) << replayed->to_xml() << " | " << parsed->to_xml();
    EXPECT_EQ(replayed->child("w:body")->elements().at(1)->text(), "tu");
}
