// Single-file XML documents: recognising them, the flat package written and
// read back, the reader's limits and namespace lifting, and the settings scan.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include "core_base/text.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_docx/flat.hpp"
#include "scribola_docx/read.hpp"

namespace {

namespace flat = scribola_docx::flat;
using flat::XmlKind;

// Both sniffing and reading go by this namespace, not by the pkg prefix. The cases below also bind
// it to p and to the default namespace, and expect the same result.
constexpr std::string_view PKG = "http://schemas.microsoft.com/office/2006/xmlPackage";

// Takes a part name without its leading slash, as the reader stores it. A missing part gives
// "(none)" instead of an iterator read past the end, and that differs from a part that exists with
// no bytes, which gives "".
std::string part_text(const scribola_docx::package::Package& p, const std::string& name) {
    auto it = p.parts.find(name);
    if (it == p.parts.end())
        return "(none)";
    return std::string(it->second->begin(), it->second->end());
}

// Writes the little-endian byte order mark, then a low byte and a zero byte for each character, so
// "P" becomes 50 00. That holds for ASCII input; a UTF-8 sequence of several bytes would be split
// into wrong code units.
std::string utf16le(std::string_view ascii) {
    std::string out("\xFF\xFE");
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

// Both arguments go in unescaped. root_attrs lands right behind the closing quote of the pkg
// declaration, so it has to begin with its own space. With no root_attrs the text before the parts
// is 98 bytes, a length that the byte offset in the last reader case depends on.
std::string flat_file(std::string_view parts, std::string_view root_attrs = "") {
    return "<?xml version=\"1.0\"?><pkg:package xmlns:pkg=\"" + std::string(PKG) + "\"" + std::string(root_attrs) +
           ">" + std::string(parts) + "</pkg:package>";
}

// The answer depends on the namespace and the local name of the root together: package in the 2003
// namespace and wordDocument in the 2006 one are both Other. A byte order mark, declaration,
// comment or DOCTYPE with an entity in front of the root doesn't matter.
TEST(FlatXml, SniffingLooksAtTheFirstElementOnly) {
    std::string comments;
    // 4,999 passes give 9,998 events. One more comment makes 9,999, so the root is the 10,000th
    // event and is still seen. With a newline after that comment the root comes 10,001st, and the
    // answer is Other.
    for (int i = 0; i < 4999; ++i)
        comments += "<!--c-->\n"; // a comment and a text event each
    const std::string pkg_root = "<pkg:package xmlns:pkg=\"" + std::string(PKG) + "\"/>";
    struct Case {
        const char* what;
        std::string bytes;
        XmlKind want;
    };
    std::vector<Case> cases = {
        {"prolog then the package", "\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- a --><!DOCTYPE x [<!ENTITY e \"v\">]>\n" + pkg_root,
         XmlKind::FlatPackage},
        {"default namespace", "<package xmlns=\"" + std::string(PKG) + "\"/>", XmlKind::FlatPackage},
        {"package in the 2003 namespace",
         "<pkg:package xmlns:pkg=\"http://schemas.microsoft.com/office/word/2003/wordml\"/>", XmlKind::Other},
        {"2003 document", "<w:wordDocument xmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\"/>",
         XmlKind::WordXml2003},
        {"2006 namespace on a wordDocument",
         "<w:wordDocument xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"/>", XmlKind::Other},
        {"UTF-16", utf16le("<?xml version=\"1.0\" encoding=\"UTF-16\"?><w:wordDocument "
                           "xmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\"></w:wordDocument>"),
         XmlKind::WordXml2003},
        {"9,998 events, then a comment", comments + "<!--x-->" + pkg_root, XmlKind::FlatPackage},
        {"10,000 events", comments + "<!--x-->\n" + pkg_root, XmlKind::Other},
        {"undeclared prefix", "<pkg:package/>", XmlKind::Other},
        // What the parser makes of the root: an attribute without a value
        // is passed over, a binding of "xml" to another namespace is a fault.
        {"attribute without a value",
         "<w:wordDocument xmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\" flag/>",
         XmlKind::WordXml2003},
        {"xml prefix bound elsewhere", "<pkg:package xmlns:pkg=\"" + std::string(PKG) + "\" xmlns:xml=\"urn:x\"/>",
         XmlKind::Other},
        {"not XML", "PK\x03\x04", XmlKind::Other},
        {"empty", "", XmlKind::Other},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // Sniffing has no error result: a broken root, bytes that aren't XML and empty input all
        // come out as Other.
        EXPECT_EQ(flat::sniff_xml(c.bytes), c.want) << c.what;
    }
}

// Covers the choice between XML and base64 for a part, the content type that goes with it, and
// then the way back through the reader.
TEST(FlatXml, PartsAreWrittenAsXmlOrBase64) {
    const std::string types =
        "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"png\" ContentType=\"image/png\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
    // Each entry takes its own path. The document has a byte order mark and a declaration to
    // strip, and item1 can be embedded as it stands. Items 2 to 4 can't be embedded: a DOCTYPE, a
    // byte that isn't UTF-8, and no root element. The picture gets its type from the png Default
    // and needs its name escaped; odd.bin matches no Default or Override.
    scribola_docx::write::PartList parts = {
        {"[Content_Types].xml", types},
        {"word/document.xml", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<w:document xmlns:w=\"urn:w\"/>\n"},
        {"customXml/item1.xml", "<r>x</r>"},
        {"customXml/item2.xml", "<!DOCTYPE r><r/>"},
        {"customXml/item3.xml", "<r>\xff</r>"},
        {"customXml/item4.xml", "<?xml version=\"1.0\"?>  "},
        {"media/a&b.png", std::string(100, 'p')},
        {"odd.bin", "raw"},
    };
    const std::string out = flat::write_parts(parts);
    EXPECT_TRUE(out.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                                "<?mso-application progid=\"Word.Document\"?>\n<pkg:package xmlns:pkg=\""));
    // The content types list isn't written as a part. Its information moves into the
    // pkg:contentType of the single parts, and the reader builds the list again from there.
    EXPECT_EQ(out.find("Content_Types"), std::string::npos);
    // The Override for this name wins over the xml Default. The byte order mark, the declaration
    // and the newline after it are gone, since a declaration can't stand inside another document,
    // while the newline after the root stays.
    EXPECT_NE(out.find("<pkg:part pkg:name=\"/word/document.xml\" pkg:contentType=\"application/vnd.openxmlformats-"
                       "officedocument.wordprocessingml.document.main+xml\"><pkg:xmlData><w:document xmlns:w=\"urn:w\"/>\n"
                       "</pkg:xmlData></pkg:part>"),
              std::string::npos);
    EXPECT_NE(out.find("<pkg:xmlData><r>x</r></pkg:xmlData>"), std::string::npos);
    // A part that can't be embedded still keeps the type its extension gives it, here
    // application/xml; just its storage changes to base64.
    for (const char* name : {"item2", "item3", "item4"})
        EXPECT_NE(out.find(std::string("/customXml/") + name +
                           ".xml\" pkg:contentType=\"application/xml\" pkg:compression=\"store\"><pkg:binaryData>"),
                  std::string::npos)
            << name;
    // 100 bytes make 34 groups of four, or 136 characters. The writer breaks after 76, which
    // leaves 60 on the second line, with no newline before the end tag. The ampersand in the part
    // name has to be escaped because it stands in an attribute.
    const std::string b64 = core_base::text::base64(std::string(100, 'p'));
    EXPECT_NE(out.find("pkg:name=\"/media/a&amp;b.png\" pkg:contentType=\"image/png\" pkg:compression=\"store\">"
                       "<pkg:binaryData>" + b64.substr(0, 76) + "\n" + b64.substr(76) + "</pkg:binaryData>"),
              std::string::npos);
    // A part with no declared type falls back to application/octet-stream. Three bytes fill one
    // base64 group exactly, so "raw" becomes "cmF3" without padding.
    EXPECT_NE(out.find("pkg:name=\"/odd.bin\" pkg:contentType=\"application/octet-stream\" pkg:compression=\"store\">"
                       "<pkg:binaryData>cmF3</pkg:binaryData>"),
              std::string::npos);
    EXPECT_TRUE(out.ends_with("</pkg:package>"));
    // Read back, every part is there with its bytes (XML parts from their root on).
    auto back = flat::read_package(out);
    ASSERT_TRUE(back) << back.error().text();
    // The lost byte order mark and declaration don't come back: an embedded part returns from its
    // root on, not byte for byte.
    EXPECT_EQ(part_text(*back, "word/document.xml"), "<w:document xmlns:w=\"urn:w\"/>\n");
    EXPECT_EQ(part_text(*back, "media/a&b.png"), std::string(100, 'p'));
    // The stray byte survives because the part travelled as base64. Embedded as text it would have
    // made the whole file invalid UTF-8.
    EXPECT_EQ(part_text(*back, "customXml/item3.xml"), "<r>\xff</r>");
    // The list given to the writer had no entry for odd.bin. The rebuilt one has an Override for
    // it, taken from the type written on the part.
    EXPECT_NE(part_text(*back, "[Content_Types].xml").find("<Override PartName=\"/odd.bin\" "
                                                           "ContentType=\"application/octet-stream\"/>"),
              std::string::npos);
    // Only the content types: nothing at all.
    EXPECT_EQ(flat::write_parts({{"[Content_Types].xml", types}}).find("pkg:part"), std::string::npos);
}

// Goes through the writer, the sniffer and the reader in turn, so that a change in one that the
// others don't follow shows up here.
TEST(FlatXml, DocumentsRoundTripThroughReadXml) {
    scribola_doc::Document doc;
    // Whatever a new document starts with is removed, so that the comparison at the end sees
    // exactly the two paragraphs added here.
    doc.body.clear();
    // The first text has a letter outside ASCII. The second has an ampersand and angle brackets,
    // which must be escaped on writing and restored on reading.
    for (const char* text : {"První odstavec", "Second & <third>"})
        doc.body.push_back(scribola_doc::para_block(scribola_doc::para::Paragraph::with_text(text, {})));
    auto bytes = flat::write(doc);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(flat::sniff_xml(*bytes), XmlKind::FlatPackage);
    auto back = scribola_docx::read_xml(*bytes);
    ASSERT_TRUE(back) << back.error().text();
    std::vector<std::string> texts;
    // Blocks that aren't paragraphs are passed over, so the check is on the paragraph texts and
    // their order.
    for (const auto& b : back->body)
        if (const auto* p = b->para())
            texts.push_back(p->plain_text());
    EXPECT_EQ(texts, (std::vector<std::string>{"První odstavec", "Second & <third>"}));

    // Turns a result of any value type into one string, "ok" or the error text, so that success
    // and failure can be compared in the same way.
    auto text = [](const auto& r) { return r ? std::string("ok") : r.error().text(); };
    // Well-formed XML whose root is neither of the two known kinds is refused by name. A 2003
    // document with nothing in it is still accepted.
    EXPECT_EQ(text(scribola_docx::read_xml("<html/>")), "not a Word XML document");
    EXPECT_EQ(text(scribola_docx::read_xml(
                  "<w:wordDocument xmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\"/>")),
              "ok");
    // The size is refused before anything is read: the pages are never touched.
    const std::size_t huge = 1'073'741'825;
    // An anonymous mapping without reserve takes address space but no memory until a page is
    // touched. A string of this size would have to be filled first. The view needs no terminator,
    // so the bare mapping will do.
    void* map = mmap(nullptr, huge, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    // This is an EXPECT so that a mismatch still runs on to the munmap below.
    EXPECT_EQ(text(scribola_docx::read_xml(std::string_view(static_cast<const char*>(map), huge))),
              "limit exceeded: XML file of 1073741825 bytes");
    munmap(map, huge);
}

// Runs the reader over one small package per rule. A row names either a part and its expected
// bytes, or an error.
TEST(FlatXml, ReaderCases) {
    // The type is application/xml even for names ending in .bin, which is why the generated
    // content types list shows that type. attrs is pasted behind the last quote and must begin
    // with a space.
    auto part = [](std::string name, std::string body, std::string attrs = "") {
        return "<pkg:part pkg:name=\"" + name + "\" pkg:contentType=\"application/xml\"" + attrs + ">" + body +
               "</pkg:part>";
    };
    // An empty name means that reading must fail and want holds the error text. If want is empty
    // as well, as for the mismatched end tag, the failure is checked but not its wording.
    struct Case {
        const char* what;
        std::string bytes;
        std::string name;
        std::string want; // the part's bytes, or the error text
    };
    // One child more than the limit of 20,000. These elements aren't pkg:part, yet they count
    // towards it.
    std::string many;
    for (int i = 0; i < 20001; ++i)
        many += "<x/>";
    // The package, the part and xmlData already take three levels. 257 nested elements therefore
    // reach 260, which is read, and 258 reach 261, which is refused.
    auto nested = [](int levels) {
        std::string s;
        for (int i = 0; i < levels; ++i)
            s += "<a>";
        for (int i = 0; i < levels; ++i)
            s += "</a>";
        return s;
    };
    // In base64, white space is dropped and CDATA and character references are resolved first:
    // &#98; is "b", while &amp; gives a character outside the alphabet. For lifted declarations
    // the nearest one wins: root, then part, then package. They go right after the root's name,
    // before its own attributes, and pkg itself isn't copied. In the last row the bad byte follows
    // 98 bytes of wrapper, 62 of part tag, 16 of binaryData tag and 4 of data, hence offset 180.
    std::vector<Case> cases = {
        {"base64 over lines, spaces and CDATA",
         flat_file(part("/b.bin", "<pkg:binaryData>aGVs\n bG8g<![CDATA[d29y]]>bGQ=\n==\n</pkg:binaryData>")), "b.bin",
         "hello world"},
        {"reference in base64", flat_file(part("/b.bin", "<pkg:binaryData>aG&amp;Vs</pkg:binaryData>")), "",
         "malformed XML: part /b.bin has invalid base64 data"},
        {"character reference in base64", flat_file(part("/b.bin", "<pkg:binaryData>aGVs&#98;G8=</pkg:binaryData>")),
         "b.bin", "hello"},
        {"bad base64", flat_file(part("/b.bin", "<pkg:binaryData>a</pkg:binaryData>")), "",
         "malformed XML: part /b.bin has invalid base64 data"},
        {"long part name shown whole",
         flat_file(part("/word/" + std::string(59, 'n') + ".bin", "<pkg:binaryData>a</pkg:binaryData>")), "",
         "malformed XML: part /word/" + std::string(59, 'n') + ".bin has invalid base64 data"},
        {"empty xmlData", flat_file(part("/e.xml", "<pkg:xmlData/>") + part("/f", "<pkg:binaryData/>")), "e.xml", ""},
        {"XML body's prolog dropped",
         flat_file(part("/d.xml", "<pkg:xmlData><?xml version=\"1.0\"?>\n\n<!-- c --><r/></pkg:xmlData>")), "d.xml",
         "<r/>"},
        {"body without an element", flat_file(part("/d.xml", "<pkg:xmlData> text </pkg:xmlData>")), "d.xml", " text "},
        {"declaration lifted from the package",
         flat_file(part("/d.xml", "<pkg:xmlData><w:r/></pkg:xmlData>"), " xmlns:w=\"urn:a\""), "d.xml",
         "<w:r xmlns:w=\"urn:a\"/>"},
        {"the part's declaration wins",
         flat_file(part("/d.xml", "<pkg:xmlData><w:r a=\"1\">t</w:r></pkg:xmlData>", " xmlns:w=\"urn:b\""),
                   " xmlns:w=\"urn:a\""),
         "d.xml", "<w:r xmlns:w=\"urn:b\" a=\"1\">t</w:r>"},
        {"the root's own declaration stays alone",
         flat_file(part("/d.xml", "<pkg:xmlData><w:r xmlns:w=\"urn:c\"/></pkg:xmlData>"), " xmlns:w=\"urn:a\""),
         "d.xml", "<w:r xmlns:w=\"urn:c\"/>"},
        {"a \">\" in the root's value ends no tag",
         flat_file(part("/d.xml", "<pkg:xmlData><w:r xmlns:w=\"urn:c\" t=\"a>b\">x</w:r></pkg:xmlData>"),
                   " xmlns:w=\"urn:a\" xmlns:v=\"urn:v\""),
         "d.xml", "<w:r xmlns:v=\"urn:v\" xmlns:w=\"urn:c\" t=\"a>b\">x</w:r>"},
        {"a \">\" in an empty root's value",
         flat_file(part("/d.xml", "<pkg:xmlData><w:r xmlns:w=\"urn:c\" t='>'/></pkg:xmlData>"), " xmlns:w=\"urn:a\""),
         "d.xml", "<w:r xmlns:w=\"urn:c\" t='>'/>"},
        {"first of two names wins",
         flat_file(part("/word/document.xml", "<pkg:xmlData><a/></pkg:xmlData>") +
                   part("/word/document.xml", "<pkg:xmlData><b/></pkg:xmlData>")),
         "word/document.xml", "<a/>"},
        {"two leading slashes", flat_file(part("//x.xml", "<pkg:xmlData><a/></pkg:xmlData>")), "x.xml", "<a/>"},
        {"content types made", flat_file(part("/x.xml", "<pkg:xmlData><a/></pkg:xmlData>")), "[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Types xmlns=\"http://schemas.openxmlformats."
         "org/package/2006/content-types\"><Override PartName=\"/x.xml\" ContentType=\"application/xml\"/></Types>"},
        {"another prefix for the package", "<p:package xmlns:p=\"" + std::string(PKG) +
                                               "\"><p:part p:name=\"/a\"><p:binaryData>YQ==</p:binaryData></p:part></p:package>",
         "a", "a"},
        {"UTF-16", utf16le(flat_file(part("/u", "<pkg:binaryData>YQ==</pkg:binaryData>"))), "u", "a"},
        {"root in another namespace", "<package xmlns=\"urn:other\"/>", "",
         "not a Word document: the root element isn't a Flat OPC pkg:package"},
        {"no data anywhere", flat_file("<pkg:part pkg:name=\"/a\"/><pkg:part pkg:name=\"/b\"></pkg:part>"), "",
         "not a Word document: the Flat OPC package has no parts"},
        {"too many children", flat_file(many), "", "limit exceeded: more than 20000 parts"},
        {"260 levels", flat_file(part("/n", "<pkg:xmlData>" + nested(257) + "</pkg:xmlData>")), "n", nested(257)},
        {"261 levels", flat_file(part("/n", "<pkg:xmlData>" + nested(258) + "</pkg:xmlData>")), "",
         "limit exceeded: XML nesting too deep"},
        {"mismatched end tag", flat_file("<pkg:part></pkg:prt>"), "", ""},
        {"unreadable attributes beside declarations passed over",
         flat_file(part("/d.xml", "<pkg:xmlData><w:r/></pkg:xmlData>", " flag=yes xmlns:w=\"urn:b\" odd"),
                   " bare xmlns:v=\"urn:v\""),
         "d.xml", "<w:r xmlns:w=\"urn:b\" xmlns:v=\"urn:v\"/>"},
        {"base64 text that isn't UTF-8", flat_file(part("/b.bin", "<pkg:binaryData>aGVs\xFF" "bG8=</pkg:binaryData>")),
         "", "malformed XML: cannot decode input using UTF-8: invalid sequence of 1 byte(s) at offset 180"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto r = flat::read_package(c.bytes);
        // The two branches are kept apart because the error may be read after a failure and the
        // parts after a success.
        if (c.name.empty()) {
            ASSERT_FALSE(r) << c.what;
            if (!c.want.empty()) {
                EXPECT_EQ(r.error().text(), c.want) << c.what;
            }
        } else {
            ASSERT_TRUE(r) << c.what << ": " << r.error().text();
            // A missing part shows as "(none)" here, so the row for an empty xmlData proves that
            // the part exists with no bytes.
            EXPECT_EQ(part_text(*r, c.name), c.want) << c.what;
        }
    }
}

// The scan works on the text and gives offsets into it, so a child can be cut out with its
// original bytes.
TEST(FlatXml, SettingsScan) {
    using Child = scribola_docx::write::settings_merge::Child;
    // Holds what could mislead a plain text search: a ">" inside the root's attribute value, an
    // instruction and a comment between children, nested elements, and a child with nothing but a
    // comment in it.
    const std::string s = "<?xml version=\"1.0\"?><w:settings xmlns:w=\"u\" a=\"x>y\"><w:zoom w:percent=\"100\"/>"
                          "<?pi x?><w:compat><w:x/><w:y>t</w:y></w:compat><!-- c --><w:rsids><!-- in --></w:rsids>"
                          "</w:settings>";
    auto r = scribola_docx::find_root_tag(s);
    ASSERT_TRUE(r);
    // begin is the offset just behind the root's start tag and end is the offset of its end tag,
    // so the children lie between the two.
    auto [begin, end, children] = *r;
    EXPECT_EQ(s.substr(begin, 6), "<w:zoo");
    EXPECT_EQ(s.substr(end), "</w:settings>");
    std::vector<std::string> ranges;
    // Start and end are counted from the beginning of s, not from the root. The instruction and
    // the comment between children aren't listed, while the comment inside w:rsids stays part of
    // that child's range.
    for (const Child& c : children)
        ranges.push_back(c.name + "=" + s.substr(c.start, c.end - c.start));
    EXPECT_EQ(ranges, (std::vector<std::string>{"w:zoom=<w:zoom w:percent=\"100\"/>",
                                                "w:compat=<w:compat><w:x/><w:y>t</w:y></w:compat>",
                                                "w:rsids=<w:rsids><!-- in --></w:rsids>"}));
    // A start tag inside an earlier comment is found first and scanned from:
    // the real root then counts as an open child, and the scan gives up.
    EXPECT_FALSE(scribola_docx::find_root_tag("<!-- <w:settings> --><w:settings><w:a/></w:settings>"));
    // Each of these yields no result rather than a partial one: an empty-element root, an unclosed
    // child, a CDATA section, an end tag for the wrong element, a stray end tag and a different
    // root.
    for (const char* bad : {"<w:settings/>", "<w:settings><w:a>", "<w:settings><w:a><![CDATA[x]]></w:a></w:settings>",
                            "<w:settings><w:a></w:settings>", "<w:settings></w:a></w:settings>", "<x/>"})
        EXPECT_FALSE(scribola_docx::find_root_tag(bad)) << bad;
    // A root with separate start and end tags succeeds with an empty list, unlike the self-closed
    // root above, which has no inside to point at.
    auto empty = scribola_docx::find_root_tag("<w:settings></w:settings>");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(std::get<2>(*empty).empty());
}

} // namespace
