// Word documents through the open road: a package that carries its font puts
// the font into the font database, and a Word 2003 XML file opens as a
// document.
#include <gtest/gtest.h>

#include "core_zip/zip.hpp"
#include "file_support.hpp"
#include "font_support.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_fonts/fontdb.hpp"
#include "support.hpp"
#include "test_peer/support.hpp"

namespace docx_open_test {

using scribola_doc::Document;
using scribola_doc::StoryRef;
using scribola_engine::session::Session;

constexpr std::string_view W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Builds one relationship entry. The type is appended to the shared base, so "font" becomes the R
// address plus "/font". Nothing is escaped, so arguments must hold no quotes, ampersands or angle
// brackets.
std::string rel(std::string_view id, std::string_view type, std::string_view target) {
    return "<Relationship Id=\"" + std::string(id) + "\" Type=\"" + std::string(R) + "/" + std::string(type) +
           "\" Target=\"" + std::string(target) + "\"/>";
}

// An id has to be unique only within one such wrapper, which is why the three relationship parts
// below can each use rId1 for a different target.
std::string rels(const std::string& inner) {
    return "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + inner +
           "</Relationships>";
}

TEST(DocxOpen, ACarriedFontJoinsTheFontDatabase) {
    test_peer::TempDir dir("docx-font");
    const std::string font = test_peer::read_file(font_support::make_font(dir.path(), "Carried Docx Face"));
    // Empty bytes mean there is no font to embed, so the test skips here, before a package is
    // built around nothing.
    if (font.empty())
        GTEST_SKIP() << "fontTools makes the font";
    // The key's text read backwards gives its bytes; the first 32 bytes of the
    // stored font are XORed with them.
    const std::string key = "{00112233-4455-6677-8899-AABBCCDDEEFF}";
    const unsigned char key_bytes[16] = {0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA, 0x99, 0x88,
                                         0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x00};
    std::string stored = font;
    // XOR with the same bytes undoes itself, so a reader repeating this step gets the font back.
    // The index wraps after 16: byte 16 uses key_bytes[0] again, byte 31 key_bytes[15]. The size
    // check covers a font shorter than 32 bytes.
    for (std::size_t j = 0; j < 32 && j < stored.size(); ++j)
        stored[j] = static_cast<char>(static_cast<unsigned char>(stored[j]) ^ key_bytes[j % 16]);

    core_zip::Writer zip;
    // The font is reachable only by a chain of relationships: package to document, document to
    // font table, font table to font. Targets are relative to the folder of the part that owns
    // them, so "fonts/font1.odttf" leads to word/fonts/font1.odttf. Breaking one link cuts off the
    // font though its part is still stored.
    const std::pair<std::string, std::string> parts[] = {
        {"[Content_Types].xml",
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Default Extension=\"odttf\" ContentType=\"application/vnd.openxmlformats-officedocument.obfuscatedFont\"/>"
         "</Types>"},
        {"_rels/.rels", rels(rel("rId1", "officeDocument", "word/document.xml"))},
        {"word/document.xml", "<w:document xmlns:w=\"" + std::string(W) + "\"><w:body><w:p><w:r><w:t>Carried</w:t>"
                              "</w:r></w:p></w:body></w:document>"},
        {"word/_rels/document.xml.rels", rels(rel("rId1", "fontTable", "fontTable.xml"))},
        {"word/fontTable.xml", "<w:fonts xmlns:w=\"" + std::string(W) + "\" xmlns:r=\"" + std::string(R) +
                               "\"><w:font w:name=\"Carried Docx Face\"><w:embedRegular r:id=\"rId1\" w:fontKey=\"" +
                               key + "\"/></w:font></w:fonts>"},
        {"word/_rels/fontTable.xml.rels", rels(rel("rId1", "font", "fonts/font1.odttf"))},
        {"word/fonts/font1.odttf", stored},
    };
    for (const auto& [name, data] : parts)
        ASSERT_TRUE(zip.add(name, data));
    ASSERT_TRUE(zip.finish());
    // The archive is taken only after finish has succeeded, since finishing a zip writes the
    // directory that readers look up parts in.
    auto path = dir.file("carried.docx", zip.take());

    // The session starts on an empty document, so the text checked below can only have come from
    // the opened file.
    Session s(Document::from_text(""));
    auto opened = s.run("file.open", file_support::path_args(path));
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    EXPECT_EQ(s.document.plain_text(StoryRef::body()), "Carried");
    auto face = scribola_fonts::fontdb::init_system_db().face("Carried Docx Face", "Regular");
    // This must be an assertion that stops the test, because the next line dereferences the face.
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->family, "Carried Docx Face");
}

TEST(DocxOpen, WordXml2003OpensAsADocument) {
    test_peer::TempDir dir("docx-2003");
    // The name ends in .xml and the content is plain XML, not a zip package, so nothing of the
    // package road above applies. The st1 element wraps a run inside the paragraph.
    auto path = dir.file(
        "old.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><?mso-application progid=\"Word.Document\"?>"
        "<w:wordDocument xmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\" "
        "xmlns:st1=\"urn:schemas-microsoft-com:office:smarttags\"><w:body>"
        "<w:p><w:r><w:t>Office in </w:t></w:r><st1:City><w:r><w:t>Olomouc</w:t></w:r></st1:City></w:p>"
        "</w:body></w:wordDocument>");
    Session s(Document::from_text(""));
    auto opened = s.run("file.open", file_support::path_args(path));
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    // The text comes out whole only if the run inside the smart tag is kept and the space ending
    // the first run survives.
    EXPECT_EQ(s.document.plain_text(StoryRef::body()), "Office in Olomouc");
}

} // namespace docx_open_test
