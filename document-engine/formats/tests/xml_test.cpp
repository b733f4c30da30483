// The XML pull reader: its events, the references it resolves, and the
// malformed input it refuses.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "scribola_formats/xml.hpp"

using scribola_formats::xml::Event;
using scribola_formats::xml::Options;
using scribola_formats::xml::Reader;

namespace {

// The events as one line: [name a="v"] for a start, [/name] for an end,
// "text" for text; "!" and the message for an error.
std::string trace_of(Reader &r);

std::string trace(std::string_view in, Options opt = {}) {
    Reader r(in, opt);
    return trace_of(r);
}

// Input handed over `chunk` bytes at a time.
struct Chunks final : scribola_formats::xml::Source {
    std::string_view rest;
    std::size_t chunk;
    bool more(std::string &out, std::size_t) override {
        if (rest.empty())
            return false;
        const std::size_t n = std::min(chunk, rest.size());
        out.append(rest.substr(0, n));
        rest.remove_prefix(n);
        return true;
    }
};

std::string trace_of(Reader &r) {
    std::string out;
    for (;;) {
        switch (r.next()) {
        case Event::Start:
            out += "[" + std::string(r.name());
            for (const auto &a : r.attrs())
                out += " " + std::string(a.name) + "=\"" + std::string(a.value) + "\"";
            out += "]";
            break;
        case Event::End:
            out += "[/" + std::string(r.name()) + "]";
            break;
        case Event::Text:
            out += "\"" + std::string(r.text()) + "\"";
            break;
        case Event::Eof:
            return out;
        case Event::Error:
            return out + "!" + r.error();
        }
    }
}

// Input read as a stream gives what the whole input gives, wherever its
// chunks end: in a name, a reference, a character, a comment.
TEST(XmlReader, StreamedInputGivesTheEventsOfTheWhole) {
    std::string long_text(700000, 'x');
    long_text[350000] = '&';
    const std::string docs[] = {
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- c --><a x='1' y=\"2&amp;\"/>\n",
        "<t:p t:s = \"v\">x&#x263A;<b>y\xC3\xA9</b >z<![CDATA[<q>]]><!--c--><?pi?></t:p>",
        "<!DOCTYPE a [<!ENTITY e \"boom\">]><a><b/><c>&lt;</c></a>  ",
        "<a>" + long_text.substr(0, 350000) + "&amp;" + long_text.substr(350001) + "<b/></a>",
        "<a><b></a>",
        "<a>x",
        "<a>&#12a;</a>",
        "<a/>tail",
        "<a><![CDATA[x</a>",
        "",
    };
    for (const auto &doc : docs) {
        const std::string whole = trace(doc);
        for (std::size_t chunk : {1u, 2u, 3u, 7u, 4096u, 1000000u}) {
            Chunks src;
            src.rest = doc;
            src.chunk = chunk;
            Reader r(src);
            EXPECT_EQ(trace_of(r), whole) << doc.substr(0, 60) << " in chunks of " << chunk;
        }
    }
}

TEST(XmlReader, EventsOfWellFormedInput) {
    struct Case {
        const char *in, *want;
    } cases[] = {
        {"<a/>", "[a][/a]"},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- c --><a x='1' y=\"2\"/>\n",
         "[a x=\"1\" y=\"2\"][/a]"},
        {"<t:p t:s = \"v\">x<b>y</b >z</t:p>", "[t:p t:s=\"v\"]\"x\"[b]\"y\"[/b]\"z\"[/t:p]"},
        // The five entities and both numeric forms.
        {"<a>&lt;&gt;&amp;&quot;&apos;&#65;&#x263A;</a>", "[a]\"<>&\"'A\xE2\x98\xBA\"[/a]"},
        {"<a v=\"&amp;&#x41;&lt;\"/>", "[a v=\"&A<\"][/a]"},
        // Line ends become LF; white space in attribute values a space,
        // unless written as a reference.
        {"<a v=\"1\t2\r\n3&#10;\">x\r\ny\rz</a>", "[a v=\"1 2 3\n\"]\"x\ny\nz\"[/a]"},
        {"<a><![CDATA[<b>&amp;]]><?pi x?><!--c-->t</a>", "[a]\"<b>&amp;\"\"t\"[/a]"},
        // A document type is passed over, its entities never defined.
        {"<!DOCTYPE a [<!ENTITY e \"boom\"> <!ELEMENT a ANY>]><a>x</a>", "[a]\"x\"[/a]"},
        // Duplicate attribute names stay in order.
        {"<a x=\"1\" x=\"2\"/>", "[a x=\"1\" x=\"2\"][/a]"},
        {"<a>\xC3\xA9</a>", "[a]\"\xC3\xA9\"[/a]"},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(trace(c.in), c.want) << c.in;
    }
}

TEST(XmlReader, MalformedInputIsAnErrorAfterWhatCameBefore) {
    struct Case {
        const char *in, *prefix;
    } cases[] = {
        {"", ""},
        {"text", ""},
        {"<a><b></a>", "[a][b]"},
        {"<a>", "[a]"},
        {"<a>x", "[a]\"x\""},
        {"<a x=1/>", ""},
        {"<a x/>", ""},
        {"<a x=\"1\"y=\"2\"/>", ""},
        {"<a x=\"<\"/>", ""},
        {"<a x=\"1/>", ""},
        {"<a>&unknown;</a>", "[a]"},
        {"<a>&#0;</a>", "[a]"},
        {"<a>&#xD800;</a>", "[a]"},
        {"<a>&#x110000;</a>", "[a]"},
        {"<a>&#12a;</a>", "[a]"},
        {"<a>& b</a>", "[a]"},
        {"<a v=\"&bogus;\"/>", ""},
        {"<a/><b/>", "[a][/a]"},
        {"<a/>tail", "[a][/a]"},
        {"<a><!-- open</a>", "[a]"},
        {"<a><![CDATA[x</a>", "[a]"},
        {"<a><!ELEMENT x></a>", "[a]"},
        {"<1a/>", ""},
        {"</a>", ""},
        {"<!DOCTYPE a [<!ENTITY e 'x'>", ""},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        std::string got = trace(c.in);
        auto bang = got.find('!');
        ASSERT_NE(bang, std::string::npos) << c.in << " gave " << got;
        EXPECT_EQ(got.substr(0, bang), c.prefix) << c.in;
    }
    // The error stays, with its offset.
    Reader r("<a></b>");
    EXPECT_EQ(r.next(), Event::Start);
    EXPECT_EQ(r.next(), Event::Error);
    EXPECT_EQ(r.error_offset(), 3u);
    EXPECT_NE(r.error().find("</b>"), std::string::npos);
    EXPECT_EQ(r.next(), Event::Error);
}

TEST(XmlReader, UnknownReferencesWhenTolerated) {
    Options lax;
    lax.tolerate_unknown_references = true;
    EXPECT_EQ(trace("<a>x&nbsp;y&#0;z</a>", lax), "[a]\"xyz\"[/a]");
    EXPECT_EQ(trace("<a>&nbsp;</a>", lax), "[a][/a]");
    // An attribute value keeps what was written whole.
    EXPECT_EQ(trace("<a v=\"&amp;&nbsp;\" w=\"&amp;\"/>", lax), "[a v=\"&amp;&nbsp;\" w=\"&\"][/a]");
    // Malformed references stay errors.
    EXPECT_NE(trace("<a>& x</a>", lax).find('!'), std::string::npos);
}

TEST(XmlReader, AttributesPastTheLimitAreCheckedNotKept) {
    Options few;
    few.max_attributes = 2;
    EXPECT_EQ(trace("<a x=\"1\" y=\"2\" z=\"&amp;\"/>", few), "[a x=\"1\" y=\"2\"][/a]");
    EXPECT_NE(trace("<a x=\"1\" y=\"2\" z=\"&bad;\"/>", few).find('!'), std::string::npos);
    std::string tag = "<e";
    for (int i = 0; i < 200; ++i)
        tag += " a" + std::to_string(i) + "=\"v\"";
    tag += "/>";
    Options odt;
    odt.max_attributes = 128;
    Reader r(tag, odt);
    ASSERT_EQ(r.next(), Event::Start);
    EXPECT_EQ(r.attrs().size(), 128u);
    EXPECT_EQ(r.attrs().back().name, "a127");
}

TEST(XmlReader, DepthIsBoundedAndTracked) {
    std::string ok, deep;
    for (int i = 0; i < 256; ++i)
        ok += "<e>";
    for (int i = 0; i < 256; ++i)
        ok += "</e>";
    Reader r(ok);
    std::size_t most = 0;
    Event e;
    while ((e = r.next()) == Event::Start || e == Event::End)
        most = std::max(most, r.depth());
    EXPECT_EQ(e, Event::Eof);
    EXPECT_EQ(most, 256u);
    for (int i = 0; i < 257; ++i)
        deep += "<e>";
    Reader d(deep);
    int starts = 0;
    while ((e = d.next()) == Event::Start)
        ++starts;
    EXPECT_EQ(e, Event::Error);
    EXPECT_EQ(starts, 256);
    // Where the reader is told to, it passes over what is nested deeper,
    // text, CDATA and empty elements too, and reads on after it; streamed
    // in small chunks alike.
    std::string over;
    for (int i = 0; i < 255; ++i)
        over += "<e>";
    over += "<last>in<f><g>x<![CDATA[<y>]]><h/></g></f>out</last>";
    for (int i = 0; i < 255; ++i)
        over += "</e>";
    const Options pass{.pass_over_deep = true};
    const std::string want = "[last]\"in\"\"out\"[/last]";
    for (std::size_t chunk : {std::size_t(0), std::size_t(7)}) {
        SCOPED_TRACE(chunk);
        Chunks in;
        in.rest = over;
        in.chunk = chunk ? chunk : over.size();
        Reader p(in, pass);
        const std::string got = trace_of(p);
        EXPECT_NE(got.find(want), std::string::npos) << got.substr(0, 200);
        EXPECT_EQ(got.find("!"), std::string::npos) << got.substr(got.size() - 200);
        EXPECT_EQ(got.find("[f]"), std::string::npos);
    }
    EXPECT_EQ(trace(over).find(want), std::string::npos);
}

TEST(XmlReader, AccessorsOfOneElement) {
    Reader r("<office:doc a=\"1\" b:c=\"&lt;2\"/>");
    ASSERT_EQ(r.next(), Event::Start);
    EXPECT_EQ(r.local_name(), "doc");
    EXPECT_TRUE(r.empty_element());
    EXPECT_EQ(r.attr("b:c").value_or("-"), "<2");
    EXPECT_EQ(r.attr("c").value_or("-"), "-");
    EXPECT_EQ(r.depth(), 1u);
    ASSERT_EQ(r.next(), Event::End);
    EXPECT_EQ(r.name(), "office:doc");
    EXPECT_EQ(r.depth(), 0u);
    EXPECT_EQ(r.next(), Event::Eof);
    EXPECT_EQ(r.next(), Event::Eof);
}

} // namespace
