// Word 2003 XML converted into package parts: which parts come out, how
// elements are renamed and pulled out of the text, lists, pictures, and the
// document the main reader makes of the result.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "core_base/text.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_docx/flat.hpp"
#include "scribola_docx/read.hpp"
#include "scribola_docx/write.hpp"
#include "wordml2003/convert.hpp"

namespace wordml2003_test {

namespace w3 = scribola_docx::wordml2003;
using scribola_docx::package::Package;

// Ends right after the root's start tag, so whoever uses it must add the matching end tag. It
// declares the prefixes the samples use, including st1 for smart tags, which stand for foreign
// elements in these tests.
constexpr std::string_view OPEN =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<?mso-application progid=\"Word.Document\"?>"
    "<w:wordDocument xmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\" "
    "xmlns:wx=\"http://schemas.microsoft.com/office/word/2003/auxHint\" "
    "xmlns:aml=\"http://schemas.microsoft.com/aml/2001/core\" xmlns:v=\"urn:schemas-microsoft-com:vml\" "
    "xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
    "xmlns:st1=\"urn:schemas-microsoft-com:office:smarttags\">";

// Use this form when something has to stand beside the body, such as styles, lists or picture
// data; body below is the short form for content of the body alone.
std::string doc(std::string_view inside) { return std::string(OPEN) + std::string(inside) + "</w:wordDocument>"; }
std::string body(std::string_view inside) { return doc("<w:body>" + std::string(inside) + "</w:body>"); }

// A failed conversion is recorded with its error text and gives an empty package, so the look-ups
// that follow report "(none)" and similar texts, not a crash.
Package convert(const std::string& xml) {
    auto p = w3::read(xml);
    EXPECT_TRUE(p) << (p ? "" : p.error().text());
    return p ? std::move(*p) : Package{};
}

// Finds a part wherever the package keeps it, as deferred elements or as finished bytes, and
// returns its text. A missing part gives "(none)", which some tests compare against to show that a
// part was not made.
std::string part(const Package& p, const std::string& name) {
    // The main part is held as elements, for the reader to take one by one.
    if (auto d = p.deferred.find(name); d != p.deferred.end() && d->second.elements)
        return d->second.elements->text();
    auto it = p.parts.find(name);
    if (it == p.parts.end())
        return "(none)";
    return std::string(it->second->begin(), it->second->end());
}

// The part's root element without its namespace declarations, as compact XML.
std::string inner(const Package& p, const std::string& name) {
    // Leaving out the root tag keeps the expected strings free of the namespace declarations. Text
    // directly under the root is left out too, as just child elements are written.
    auto root = scribola_docx::xml::parse(part(p, name));
    if (!root)
        return "(unreadable)";
    std::string out;
    for (const auto& c : root->children)
        if (const auto* e = c.element())
            out += e->to_xml();
    return out;
}

// Gives the children of w:body in the way inner gives those of a root. White space or text between
// them doesn't show here, so the test about such text reads the part itself.
std::string body_xml(const Package& p) {
    auto root = scribola_docx::xml::parse(part(p, "word/document.xml"));
    if (!root || !root->child("w:body"))
        return "(no body)";
    std::string out;
    for (const auto& c : root->child("w:body")->children)
        if (const auto* e = c.element())
            out += e->to_xml();
    return out;
}

// Names come from both stores, since the main document sits among the deferred parts and not in
// p.parts. They are sorted because the two lists are simply appended, while the expected names are
// given in byte order ("[" before "_" before letters).
std::vector<std::string> names(const Package& p) {
    std::vector<std::string> out;
    for (const auto& [k, v] : p.parts)
        out.push_back(k);
    for (const auto& [k, v] : p.deferred)
        out.push_back(k);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(WordXml2003, BodyOnlyGivesTheSmallestPackage) {
    // The styles part and its relationship are made even when the file has no styles; its root is
    // then empty. With no pictures, no image type may be listed.
    auto p = convert(body("<w:p><w:r><w:t>Hi</w:t></w:r></w:p>"));
    EXPECT_EQ(names(p), (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels",
                                                  "word/document.xml", "word/styles.xml"}));
    EXPECT_EQ(inner(p, "word/styles.xml"), "");
    EXPECT_NE(part(p, "word/_rels/document.xml.rels").find("Target=\"styles.xml\""), std::string::npos);
    EXPECT_NE(part(p, "[Content_Types].xml").find("wordprocessingml.document.main+xml"), std::string::npos);
    EXPECT_EQ(part(p, "[Content_Types].xml").find("image/"), std::string::npos);

    // 14 is the length of "w:wordDocument", whose first occurrence is the root's start tag. The
    // end tag is changed to match, so the file is well formed and fails on its root's name alone.
    auto wrong = w3::read(std::string(OPEN).replace(OPEN.find("w:wordDocument"), 14, "w:document") +
                          "</w:document>");
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().text(), "not a Word document: root element is w:document");
    // Parsed leniently: an element left open is closed where the input ends.
    EXPECT_TRUE(w3::read(doc("<w:body>")));
}

TEST(WordXml2003, ElementsAreRenamedAndForeignOnesUnwrappedWhereTextLives) {
    struct Case {
        const char* what;
        // The markup put inside the body, and the body markup expected after conversion.
        std::string in, out;
    };
    // Some rows hold more than their label says. A bookmark id that is no number ("x7") becomes 0,
    // while "+3" is kept as written. An annotation of unknown type disappears. Two links to the
    // same address share rId1, an attribute without a counterpart (w:other) is dropped, and a link
    // with no target stays as a bare hyperlink.
    const Case cases[] = {
        {"hyphenated names and attributes, hints dropped",
         "<w:p><w:r><w:rPr><w:rFonts w:h-ansi=\"Arial\" wx:hint=\"x\"/><w:sz-cs w:val=\"20\"/>"
         "<w:lang w:fareast=\"ja-JP\"/></w:rPr><wx:font wx:val=\"Arial\"/><w:t>a</w:t></w:r></w:p>",
         "<w:p><w:r><w:rPr><w:rFonts w:hAnsi=\"Arial\"/><w:szCs w:val=\"20\"/><w:lang w:eastAsia=\"ja-JP\"/>"
         "</w:rPr><w:t>a</w:t></w:r></w:p>"},
        {"cell merges", "<w:tbl><w:tr><w:tc><w:tcPr><w:vmerge/><w:hmerge w:val=\"restart\"/></w:tcPr></w:tc></w:tr></w:tbl>",
         "<w:tbl><w:tr><w:tc><w:tcPr><w:vMerge/><w:hMerge w:val=\"restart\"/></w:tcPr></w:tc></w:tr></w:tbl>"},
        {"section wrappers go, their content stays",
         "<wx:sect><wx:sub-section><w:p><w:r><w:t>x</w:t></w:r></w:p></wx:sub-section></wx:sect>",
         "<w:p><w:r><w:t>x</w:t></w:r></w:p>"},
        {"smart tags around runs keep their text",
         "<w:p><st1:place><st1:City><w:r><w:t>Brno</w:t></w:r></st1:City></st1:place></w:p>",
         "<w:p><w:r><w:t>Brno</w:t></w:r></w:p>"},
        {"a foreign element around a paragraph keeps it", "<st1:x><w:p><w:r><w:t>y</w:t></w:r></w:p></st1:x>",
         "<w:p><w:r><w:t>y</w:t></w:r></w:p>"},
        {"a foreign element among properties goes whole",
         "<w:p><w:pPr><st1:x><w:jc w:val=\"center\"/></st1:x></w:pPr></w:p>", "<w:p><w:pPr/></w:p>"},
        {"an unfamiliar word element stays under its name", "<w:p><w:oddThing><w:r/></w:oddThing></w:p>",
         "<w:p><w:oddThing><w:r/></w:oddThing></w:p>"},
        {"annotations",
         "<w:p><aml:annotation aml:id=\"7\" w:type=\"Word.Bookmark.Start\" w:name=\"here\"/>"
         "<aml:annotation aml:id=\"x7\" w:type=\"Word.Bookmark.End\"/>"
         "<aml:annotation aml:id=\"+3\" w:type=\"Word.Insertion\" aml:author=\"Ann\" aml:createdate=\"2024-01-02T00:00:00Z\">"
         "<aml:content><w:r><w:t>new</w:t></w:r></aml:content></aml:annotation>"
         "<aml:annotation aml:id=\"4\" w:type=\"Word.Other\"/></w:p>",
         "<w:p><w:bookmarkStart w:id=\"7\" w:name=\"here\"/><w:bookmarkEnd w:id=\"0\"/>"
         "<w:ins w:id=\"+3\" w:author=\"Ann\" w:date=\"2024-01-02T00:00:00Z\"><w:r><w:t>new</w:t></w:r></w:ins></w:p>"},
        {"list properties and number formats",
         "<w:p><w:pPr><w:listPr><w:ilvl w:val=\"0\"/><w:ilfo w:val=\"1\"/><wx:t wx:val=\"1.\"/></w:listPr></w:pPr></w:p>",
         "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr></w:p>"},
        {"links", "<w:p><w:hlink w:dest=\"https://example.org/\" w:bookmark=\"b\" w:screenTip=\"tip\" w:other=\"x\">"
                  "<w:r><w:t>l</w:t></w:r></w:hlink><w:hlink w:dest=\"https://example.org/\"/><w:hlink/></w:p>",
         "<w:p><w:hyperlink r:id=\"rId1\" w:anchor=\"b\" w:tooltip=\"tip\"><w:r><w:t>l</w:t></w:r></w:hyperlink>"
         "<w:hyperlink r:id=\"rId1\"/><w:hyperlink/></w:p>"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // Every case gets a package of its own, so relationship ids start again from rId1.
        auto p = convert(body(c.in));
        EXPECT_EQ(body_xml(p), c.out) << c.what;
    }
}

TEST(WordXml2003, NumberFormatsAndNames) {
    // White space around the number and a plus sign are accepted. What can't be used falls back to
    // decimal: a negative number, a letter, the 13 here, and 4294967296, which is one more than 32
    // bits can hold.
    const std::pair<const char*, const char*> formats[] = {
        {"23", "bullet"}, {" 4 ", "lowerLetter"}, {"+1", "upperRoman"}, {"-1", "decimal"},
        {"a", "decimal"}, {"255", "none"},        {"13", "decimal"},   {"4294967296", "decimal"},
    };
    for (auto [val, want] : formats) {
        scribola_docx::xml::El nfc{"w:nfc"};
        nfc.attrs.emplace_back("w:val", val);
        EXPECT_EQ(w3::convert_nfc(nfc).attr("w:val"), want) << val;
    }
    // A hyphen goes and the letter after it is raised; a double hyphen counts as one, so
    // "family--x" gives "FamilyX".
    EXPECT_EQ(w3::ooxml_name("w:font-family--x"), "w:fontFamilyX");
    // The letter after the hyphen may be longer than one byte. It is raised as a whole character,
    // é to É, which changes the second of its two bytes.
    EXPECT_EQ(w3::ooxml_name("w:a-\xC3\xA9"), "w:a\xC3\x89");
    // Names outside the w prefix keep their hyphens.
    EXPECT_EQ(w3::ooxml_name("v:some-thing"), "v:some-thing");
}

TEST(WordXml2003, NotesCommentsSectionsAndHeadersBecomeParts) {
    // One file with everything the converter moves out of the text: two ordinary footnotes with a
    // separator between them, an endnote, a comment, and a header with a picture and a footer in
    // the last section. There are also three sets of section properties: one in a paragraph, one
    // in mid-body, and the last.
    auto p = convert(body(
        "<w:p><w:r><w:footnote><w:p><w:r><w:t>one</w:t></w:r></w:p></w:footnote></w:r>"
        "<w:r><w:footnote w:type=\"separator\"><w:p/></w:footnote></w:r>"
        "<w:r><w:footnote><w:p><w:r><w:t>two</w:t></w:r></w:p></w:footnote></w:r>"
        "<w:r><w:endnote><w:p><w:r><w:t>end</w:t></w:r></w:p></w:endnote></w:r>"
        "<w:r><aml:annotation aml:id=\"5\" aml:author=\"Ann\" w:initials=\"A\" w:type=\"Word.Comment\">"
        "<aml:content><w:p><w:r><w:t>say</w:t></w:r></w:p></aml:content></aml:annotation></w:r>"
        "<w:pPr><w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr></w:pPr></w:p>"
        "<w:sectPr><w:cols/></w:sectPr>"
        "<w:p/>"
        "<w:sectPr><w:hdr w:type=\"odd\"><w:p><w:r><w:pict><v:imagedata src=\"wordml://a.png\"/></w:pict></w:r></w:p>"
        "</w:hdr><w:ftr w:type=\"first\"><w:p/></w:ftr><w:pgSz w:w=\"16838\" w:h=\"11906\"/></w:sectPr>"
        "<w:binData w:name=\"wordml://a.png\">iVBORw0KGgo=</w:binData>"));
    // Footnotes and endnotes share one count, so the endnote is 3, while the comment keeps its own
    // id 5. The separator takes no number and leaves an empty run. Of the section properties
    // directly in the body just the last survive, placed at the end; those inside a paragraph stay
    // where they were. A header of type "odd" is referenced as "default".
    EXPECT_EQ(body_xml(p),
              "<w:p><w:r><w:footnoteReference w:id=\"1\"/></w:r><w:r/><w:r><w:footnoteReference w:id=\"2\"/></w:r>"
              "<w:r><w:endnoteReference w:id=\"3\"/></w:r><w:r><w:commentReference w:id=\"5\"/></w:r>"
              "<w:pPr><w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr></w:pPr></w:p><w:p/>"
              "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId1\"/>"
              "<w:footerReference w:type=\"first\" r:id=\"rId2\"/><w:pgSz w:w=\"16838\" w:h=\"11906\"/></w:sectPr>");
    // The separator is left out of the part too, so its ids match the references in the body
    // exactly.
    EXPECT_EQ(inner(p, "word/footnotes.xml"),
              "<w:footnote w:id=\"1\"><w:p><w:r><w:t>one</w:t></w:r></w:p></w:footnote>"
              "<w:footnote w:id=\"2\"><w:p><w:r><w:t>two</w:t></w:r></w:p></w:footnote>");
    EXPECT_EQ(inner(p, "word/endnotes.xml"), "<w:endnote w:id=\"3\"><w:p><w:r><w:t>end</w:t></w:r></w:p></w:endnote>");
    EXPECT_EQ(inner(p, "word/comments.xml"),
              "<w:comment w:id=\"5\" w:author=\"Ann\" w:initials=\"A\"><w:p><w:r><w:t>say</w:t></w:r></w:p></w:comment>");
    // The header's picture is related from the header, not the document.
    EXPECT_EQ(inner(p, "word/header1.xml"),
              "<w:p><w:r><w:pict><v:imagedata src=\"wordml://a.png\" r:id=\"rId1\"/></w:pict></w:r></w:p>");
    // Relationship ids count separately in every part: rId1 is the picture here but the header in
    // the main document. Mixing up the two lists would make the header show the wrong target.
    EXPECT_NE(part(p, "word/_rels/header1.xml.rels").find("Target=\"media/image1.png\""), std::string::npos);
    // Headers and footers share the number in their names, hence footer2. The footer has no
    // picture, so no relationships part is written for it.
    EXPECT_EQ(part(p, "word/_rels/footer2.xml.rels"), "(none)");
    // The part holds the decoded bytes, not the base64 text from the file.
    EXPECT_EQ(part(p, "word/media/image1.png"), "\x89PNG\r\n\x1A\n");
    const std::string types = part(p, "[Content_Types].xml");
    // Pictures are typed by their extension, while the other parts need an entry under their full
    // name.
    for (const char* want : {"Extension=\"png\" ContentType=\"image/png\"", "/word/footer2.xml",
                             "wordprocessingml.footer+xml", "/word/comments.xml", "/word/endnotes.xml"})
        EXPECT_NE(types.find(want), std::string::npos) << want;
}

TEST(WordXml2003, PicturesAreNumberedAndTyped) {
    // "iVBORw==" is a PNG signature, "AAAA" matches none and "@@" is no
    // base64; the pictures sit after the body, where they are still found.
    // A source no picture has keeps the element as it was.
    auto p = convert(body("<w:p><w:r><w:pict><v:imagedata src=\"x.jpg\"/><v:imagedata src=\"x.jpg\"/>"
                          "<v:imagedata src=\"bad\"/></w:pict></w:r></w:p>"));
    // Two pictures are named x.jpg, and the first is used. Its base64 has a line break inside,
    // which is skipped. The one that is not base64 and the one without a name are passed over
    // without using up a number.
    auto q = convert(doc("<w:body><w:p><w:r><w:pict><v:imagedata src=\"x.jpg\"/><v:imagedata src=\"x.jpg\"/>"
                         "</w:pict></w:r></w:p></w:body>"
                         "<w:binData w:name=\"x.jpg\">iVBO\nRw==</w:binData><w:binData w:name=\"x.jpg\">AAAA</w:binData>"
                         "<w:binData w:name=\"bad\">@@</w:binData><w:binData>AAAA</w:binData>"
                         "<w:binData w:name=\"scan.TIFF\">AAAA</w:binData><w:binData w:name=\"long.abcdef\">AAAA</w:binData>"
                         "<w:binData w:name=\"p.rels\">AAAA</w:binData>"));
    EXPECT_EQ(body_xml(p), "<w:p><w:r><w:pict><v:imagedata src=\"x.jpg\"/><v:imagedata src=\"x.jpg\"/>"
                           "<v:imagedata src=\"bad\"/></w:pict></w:r></w:p>");
    // The kind is taken from the bytes first, so x.jpg comes out as image1.png. When the bytes are
    // not recognized the name decides: "TIFF" is lowered to tiff, while "abcdef" and "rels" are
    // not taken as extensions and become bin.
    EXPECT_EQ(names(q), (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels",
                                                  "word/document.xml", "word/media/image1.png", "word/media/image2.tiff",
                                                  "word/media/image3.bin", "word/media/image4.bin", "word/styles.xml"}));
    // Both places that show the picture use the same relationship.
    EXPECT_EQ(body_xml(q), "<w:p><w:r><w:pict><v:imagedata src=\"x.jpg\" r:id=\"rId1\"/>"
                           "<v:imagedata src=\"x.jpg\" r:id=\"rId1\"/></w:pict></w:r></w:p>");
    const std::string types = part(q, "[Content_Types].xml");
    EXPECT_NE(types.find("Extension=\"tiff\" ContentType=\"application/octet-stream\""), std::string::npos);
    EXPECT_NE(types.find("Extension=\"bin\" ContentType=\"application/octet-stream\""), std::string::npos);
}

// Pictures count in the file's order wherever they stand (beside the body,
// in a style, after the place that shows them, in a second body, after the
// body), the first of a name holding; the file as UTF-16 reads the same.
TEST(WordXml2003, PicturesAnywhereAreTakenInTheFilesOrder) {
    // Base64 of the PNG signature, which is enough for the type to be recognized.
    const std::string png = "iVBORw0KGgo=";
    auto shown = [](const std::string& src) {
        return "<w:p><w:r><w:pict><v:imagedata src=\"" + src + "\"/></w:pict></w:r></w:p>";
    };
    auto bin = [](const std::string& name, const std::string& text) {
        return "<w:binData w:name=\"" + name + "\">" + text + "</w:binData>";
    };
    // Following the file gives the numbers: bg.png is 1, st.gif 2, early.png 3, direct.png 4,
    // late.png 5, second.png 6 and after.png 7. The second early.png gets none, as the name is
    // already taken. late.png holds JPEG bytes, which is why the fifth part ends in jpeg.
    const std::string xml = doc(
        "<w:bgPict><w:background>" + bin("bg.png", png) + "</w:background></w:bgPict>"
        "<w:styles><w:style w:styleId=\"A\">" + bin("st.gif", "R0lGODlh") + "</w:style></w:styles>"
        "<w:body>" + shown("late.png") + shown("early.png") + "<w:p><w:r><w:pict>" + bin("early.png", png) +
        "</w:pict></w:r></w:p>" + bin("direct.png", png) + shown("direct.png") + shown("bg.png") + shown("st.gif") +
        "<w:p><w:r><w:pict>" + bin("late.png", "/9j/4AAQ") + bin("early.png", "AAAA") + "</w:pict></w:r></w:p></w:body>"
        "<w:body><w:p>" + bin("second.png", png) + "</w:p></w:body>" + bin("after.png", png));
    // The byte order mark for little-endian UTF-16. It must win over the XML declaration, which
    // still says UTF-8 in this copy.
    std::string utf16 = "\xFF\xFE";
    // A zero byte after each character is valid UTF-16 only because the sample is pure ASCII; a
    // character outside ASCII added above would need real conversion.
    for (char ch : xml) {
        utf16.push_back(ch);
        utf16.push_back('\0');
    }
    // The cast gives both pointers the same type. Without it the list would mix const and
    // non-const pointers, and its element type could not be deduced.
    for (const std::string* text : {&xml, static_cast<const std::string*>(&utf16)}) {
        auto p = convert(*text);
        EXPECT_EQ(names(p), (std::vector<std::string>{
                                "[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels",
                                "word/document.xml", "word/media/image1.png", "word/media/image2.gif",
                                "word/media/image3.png", "word/media/image4.png", "word/media/image5.jpeg",
                                "word/media/image6.png", "word/media/image7.png", "word/styles.xml"}));
        // Relationships follow the order in which the body shows the pictures, not the order of
        // their numbers: late.png comes first and leads to image5. Pictures 6 and 7 are stored but
        // shown nowhere, so they have no relationship. Styles come last.
        std::vector<std::string> targets;
        auto rels = scribola_docx::xml::parse(part(p, "word/_rels/document.xml.rels"));
        ASSERT_TRUE(rels);
        for (const auto* r : rels->elements())
            targets.push_back(std::string(r->attr("Target").value_or("")));
        EXPECT_EQ(targets, (std::vector<std::string>{"media/image5.jpeg", "media/image3.png", "media/image4.png",
                                                     "media/image1.png", "media/image2.gif", "styles.xml"}));
    }
}

// The body's text is written where it stood between the converted children,
// the last section's properties at the end; an empty body stays empty.
TEST(WordXml2003, TextBetweenBodyChildrenStaysInPlace) {
    // Cuts off the root's start tag with its namespaces. If there is no body the whole text is
    // returned, so that a failed comparison shows what was written.
    auto body_text = [](const Package& p) {
        const std::string all = part(p, "word/document.xml");
        const auto at = all.find("<w:body");
        return at == std::string::npos ? all : all.substr(at);
    };
    // Line feeds are written as &#10; and CDATA as escaped text. The section's properties are
    // taken from their place and put last, so the line breaks before and after them meet as "&#10;
    // &#10;". The white space outside the body is not carried over.
    EXPECT_EQ(body_text(convert(doc("\n <w:body>\n  <w:p/> a &amp; b<![CDATA[<x>]]>\n <w:sectPr><w:pgSz w:w=\"1\"/>"
                                    "</w:sectPr>\n</w:body>\n"))),
              "<w:body>&#10;  <w:p/> a &amp; b&lt;x&gt;&#10; &#10;<w:sectPr><w:pgSz w:w=\"1\"/></w:sectPr>"
              "</w:body></w:document>");
    // A file with an empty body and one with no body at all both give the short form. The empty
    // CDATA section below still counts as text, so there the body gets separate start and end
    // tags.
    EXPECT_EQ(body_text(convert(doc("<w:body></w:body>"))), "<w:body/></w:document>");
    EXPECT_EQ(body_text(convert(doc("<w:docPr/>"))), "<w:body/></w:document>");
    EXPECT_EQ(body_text(convert(doc("<w:body><![CDATA[]]></w:body>"))), "<w:body></w:body></w:document>");
}

// A malformed file fails with the parser's fault wherever it stands, before
// its root's name is looked at and whether or not it holds pictures.
TEST(WordXml2003, FaultsComeInTheirOrder) {
    // The cases come with and without this picture, and the outcome has to be the same either way.
    const std::string pic = "<w:binData w:name=\"a\">iVBORw0KGgo=</w:binData>";
    // A root in the right namespace but with the wrong name.
    const std::string other = "<?xml version=\"1.0\"?><w:other xmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\">";
    // The last case has both faults, a wrong root name and, near its end, a value without quotes.
    // The parser's fault must be the one reported, so the whole file has to be parsed before the
    // root's name is judged.
    const std::pair<std::string, std::string> cases[] = {
        {doc("<w:body><w:p/></w:body><w:x a=1/>"), "an attribute value is not quoted"},
        {doc("<w:body>" + pic + "<w:p/></w:body><w:x a=1/>"), "an attribute value is not quoted"},
        {other + "<w:body><w:p/></w:body></w:other>", "root element is w:other"},
        {other + "<w:body>" + pic + "</w:body></w:other>", "root element is w:other"},
        {other + "<w:body><w:p/></w:body><a b=1/></w:other>", "an attribute value is not quoted"},
    };
    for (const auto& [xml, want] : cases) {
        auto p = w3::read(xml);
        ASSERT_FALSE(p) << xml;
        // The expected text is searched for within the message, so the wording around it is free
        // to differ.
        EXPECT_NE(p.error().text().find(want), std::string::npos) << p.error().text();
    }
}

TEST(WordXml2003, ListsStylesAndPropertiesBecomeParts) {
    // Holds usable entries next to ones that must be dropped: a title of spaces, a list whose
    // w:ilst has no value, a list with no w:ilst, a definition without an id, and style entries
    // that are not styles themselves.
    auto p = convert(doc(
        "<o:DocumentProperties><o:Title>  </o:Title><o:Author> Ann </o:Author><o:Revision>3</o:Revision>"
        "</o:DocumentProperties>"
        "<w:fonts><w:defaultFonts w:ascii=\"Arial\" w:fareast=\"MS Mincho\" w:cs=\"Arial\" wx:x=\"1\"/>"
        "<w:font w:name=\"Arial\"/></w:fonts>"
        "<w:lists><w:list w:ilfo=\"1\"><w:ilst w:val=\"3\"/><w:lvlOverride w:ilvl=\"0\"/></w:list>"
        "<w:list w:ilfo=\"2\"><w:ilst/></w:list><w:list w:ilfo=\"4\"/>"
        "<w:listDef w:listDefId=\"3\"><w:lsid w:val=\"AB\"/><w:plt w:val=\"HybridMultilevel\"/>"
        "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:nfc w:val=\"23\"/><w:lvl-text w:val=\"o\"/></w:lvl></w:listDef>"
        "<w:listDef><w:plt w:val=\"SingleLevel\"/></w:listDef></w:lists>"
        "<w:styles><w:versionOfBuiltInStyleNames w:val=\"4\"/><w:latentStyles/>"
        "<w:style w:type=\"paragraph\" w:default=\"on\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
        "<w:style w:type=\"character\" w:default=\"off\" w:styleId=\"C\"/></w:styles>"
        "<w:docPr><w:view w:val=\"print\"/></w:docPr><w:body/>"));
    // List 1 points at definition 3 and becomes num 1 with abstractNumId 3, keeping its level
    // override. Lists 2 and 4 name no definition and give no num. The definitions come before the
    // lists, unlike in the file.
    EXPECT_EQ(inner(p, "word/numbering.xml"),
              "<w:abstractNum w:abstractNumId=\"3\"><w:nsid w:val=\"AB\"/><w:multiLevelType w:val=\"hybridMultilevel\"/>"
              "<w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"o\"/></w:lvl>"
              "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"3\"/><w:lvlOverride w:ilvl=\"0\"/></w:num>");
    // The default fonts move from w:fonts into the style defaults, with fareast renamed and the
    // hint attribute dropped. A default of "on" is rewritten as "1", while "off" is passed through
    // unchanged.
    EXPECT_EQ(inner(p, "word/styles.xml"),
              "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Arial\" w:eastAsia=\"MS Mincho\" w:cs=\"Arial\"/>"
              "</w:rPr></w:rPrDefault></w:docDefaults>"
              "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
              "<w:style w:type=\"character\" w:default=\"off\" w:styleId=\"C\"/>");
    // Values are trimmed, and the title is empty after that, so no element is written for it.
    EXPECT_EQ(inner(p, "docProps/core.xml"), "<dc:creator>Ann</dc:creator><cp:revision>3</cp:revision>");
    EXPECT_NE(part(p, "_rels/.rels").find("Target=\"docProps/core.xml\""), std::string::npos);
    EXPECT_NE(part(p, "[Content_Types].xml").find("/word/numbering.xml"), std::string::npos);
    // A body that is empty in the file stays without children; nothing from the lists or styles
    // may end up in it.
    EXPECT_EQ(body_xml(p), "");
}

// The main reader takes the converted body as elements; it reads them as it
// reads the part's text: notes, comments whose range starts before their
// text, links, sections with headers and pictures, smart tags, characters
// XML can't hold, white space in values and namespaces declared on each
// paragraph.
TEST(WordXml2003, TheBodyReadsAsItsTextReads) {
    const std::string fo = " xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\"";
    // The cases named above in one file. &#1; and &#xFFFE; are characters XML does not allow, and
    // the tabs and the line feed inside attribute values are the white space that writing to text
    // and parsing again could change.
    auto p = convert(doc(
        "<w:styles><w:style w:type=\"paragraph\" w:styleId=\"P1\"><w:name w:val=\"P1\"/></w:style></w:styles>"
        "<w:body><wx:sect><w:p" + fo + "><w:pPr><w:pStyle w:val=\"P1\"/></w:pPr>"
        "<aml:annotation aml:id=\"0\" w:type=\"Word.Comment.Start\"/><w:r><w:t>a&#1;b&#xFFFE;c\td</w:t></w:r>"
        "<aml:annotation aml:id=\"0\" w:type=\"Word.Comment.End\"/>"
        "<w:r><aml:annotation aml:id=\"0\" aml:author=\"Ann\" w:type=\"Word.Comment\"><aml:content><w:p>"
        "<w:r><w:t>note on it</w:t></w:r></w:p></aml:content></aml:annotation></w:r>"
        "<w:r><w:footnote><w:p><w:r><w:t>foot</w:t></w:r></w:p></w:footnote></w:r></w:p>"
        "<w:p" + fo + "><w:hlink w:dest=\"https://example.org/a&#9;b\" w:screenTip=\"t&#10;ip\"><w:r><w:t>link</w:t>"
        "</w:r></w:hlink><st1:place><w:r><w:rPr><w:b/><w:sz-cs w:val=\"20\"/></w:rPr><w:t>Brno</w:t></w:r></st1:place>"
        "<w:r><w:pict><v:imagedata src=\"wordml://p.png\"/></w:pict></w:r></w:p>"
        "<w:tbl><w:tr><w:tc><w:tcPr><w:vmerge/></w:tcPr><w:p" + fo + "><w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr>"
        "</w:tbl><w:p" + fo + "><w:pPr><w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr></w:pPr></w:p>"
        "<w:sectPr><w:hdr w:type=\"odd\"><w:p><w:r><w:t>head</w:t></w:r></w:p></w:hdr>"
        "<w:pgSz w:w=\"16838\" w:h=\"11906\"/></w:sectPr></wx:sect></w:body>"
        "<w:binData w:name=\"wordml://p.png\">iVBORw0KGgo=</w:binData>"));
    // Makes sure the main part really is held back. If the converter wrote it out as text at once,
    // both reads below would take the same road and the comparison would prove nothing.
    ASSERT_TRUE(p.deferred.count("word/document.xml"));
    // load_deferred empties the list of deferred parts, so it works on a copy; p has to keep its
    // elements for the first read.
    Package as_text = p;
    scribola_docx::package::load_deferred(as_text, nullptr);
    ASSERT_TRUE(as_text.deferred.empty());
    auto from_elements = scribola_docx::read::read_main_part(p);
    auto from_text = scribola_docx::read::read_main_part(as_text);
    ASSERT_TRUE(from_elements) << from_elements.error().text();
    ASSERT_TRUE(from_text) << from_text.error().text();
    // Two paragraphs, the table, and the paragraph with the section's properties. The wx:sect
    // wrapper adds no block.
    ASSERT_EQ(from_elements->body.size(), 4u);
    EXPECT_EQ(from_elements->body[0]->para()->plain_text(), from_text->body[0]->para()->plain_text());
    EXPECT_EQ(from_elements->comments.get().size(), 1u);
    // Writing both documents in the same flavor and comparing the results covers far more than the
    // few fields checked above: whatever the writer puts out has to agree.
    auto a = scribola_docx::write::write_as(*from_elements, scribola_docx::Flavor::Document);
    auto b = scribola_docx::write::write_as(*from_text, scribola_docx::Flavor::Document);
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(*a == *b);
}

TEST(WordXml2003, OpensThroughTheXmlRoad) {
    // Enters through the general XML reader and not the converter, so the file also has to be
    // recognized as Word 2003 XML.
    auto d = scribola_docx::read_xml(body(
        "<w:p><w:r><w:t>Meet in </w:t></w:r><st1:place><w:r><w:t>Brno</w:t></w:r></st1:place></w:p>"
        "<wx:sect><w:p><w:hlink w:dest=\"https://example.org/\"><w:r><w:t>site</w:t></w:r></w:hlink></w:p></wx:sect>"));
    ASSERT_TRUE(d) << d.error().text();
    ASSERT_EQ(d->body.size(), 2u);
    // The smart tag is gone, and its run follows the first one directly, with the space between
    // the words kept.
    EXPECT_EQ(d->body[0]->para()->plain_text(), "Meet in Brno");
    // The converter turned the address into a relationship id, and the reader has turned it back,
    // so the link holds the address again.
    EXPECT_EQ(d->body[1]->para()->runs.at(0).props.link, "https://example.org/");

    // Parsed as every part but a package's main part is: a root attribute
    // without a value is passed over, and nothing after the root is read.
    std::string odd = body("<w:p><w:r><w:t>ok</w:t></w:r></w:p>") + "<x/></y>";
    // "xmlns:w=" with its equals sign matches the w declaration and not the longer "xmlns:wx=".
    // The inserted word becomes the root's first attribute, one with no value. Unlike the unquoted
    // value in the test of faults, this is not an error.
    odd.insert(odd.find("xmlns:w="), "flag ");
    auto lenient = scribola_docx::read_xml(odd);
    ASSERT_TRUE(lenient) << lenient.error().text();
    ASSERT_FALSE(lenient->body.empty());
    EXPECT_EQ(lenient->body[0]->para()->plain_text(), "ok");
}

} // namespace wordml2003_test
