// The package-level parts the reader takes besides the body: properties and
// comments with their companion parts.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "read/parts.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_docx/bibliography.hpp"
#include "scribola_docx/fonts.hpp"
#include "scribola_docx/read.hpp"
#include "test_peer/warnings.hpp"

namespace read_parts_test {

using scribola_doc::Document;
using Parts = std::vector<std::pair<std::string, std::string>>;

// Ends in a slash so that rels() can append a short type name directly: REL plus "theme" is the
// full relationship type of the theme part.
constexpr std::string_view REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// Each literal starts with a space, so the joined string can follow an element name at once, as in
// "<w:comments" + NS + ">". A fixture that uses a prefix beyond w, r, w14 and w15 has to declare
// it itself.
constexpr std::string_view NS =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\""
    " xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\"";

// Builds a relationships part from (type, target) pairs. Ids are rId1, rId2 and so on in list
// order, and fixtures refer to them by that position, so inserting a pair in the middle shifts
// every later id. A type without a slash gets the REL prefix; one with a slash is written as it
// stands. No TargetMode is written, so fixtures with an external target spell out their own XML.
std::string rels(const std::vector<std::pair<std::string, std::string>>& list) {
    std::string out = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    int n = 0;
    for (const auto& [type, target] : list)
        out += "<Relationship Id=\"rId" + std::to_string(++n) + "\" Type=\"" +
               (type.find('/') == std::string::npos ? std::string(REL) + type : type) + "\" Target=\"" + target + "\"/>";
    return out + "</Relationships>";
}

// Copies each text into a byte vector under its path. Assignment through operator[] means a path
// given twice keeps the later text, and open() and with_settings() append their own parts last, so
// theirs would win.
scribola_docx::package::Package package_of(const Parts& parts) {
    std::map<std::string, std::vector<std::uint8_t>> bytes;
    for (auto& [k, v] : parts)
        bytes[k] = std::vector<std::uint8_t>(v.begin(), v.end());
    return scribola_docx::package::Package::from_parts(std::move(bytes));
}

// Takes the parts by value because it adds the main part to them. Several tests give no
// _rels/.rels, so the reader has to find word/document.xml without a relationship to it. If
// reading fails, the expectation records the error text and a fresh document is returned, so the
// caller's checks still run, and probably fail as well.
Document open(Parts parts, const std::string& body = "<w:p/>") {
    parts.emplace_back("word/document.xml", "<w:document" + std::string(NS) + "><w:body>" + body + "</w:body></w:document>");
    auto d = scribola_docx::read::read_main_part(package_of(parts));
    EXPECT_TRUE(d) << (d ? "" : d.error().text());
    return d ? std::move(*d) : Document::new_();
}

// Reads one entry of the passthrough map as text. A missing key gives "(none)", which keeps an
// absent entry apart from one that is present but empty.
std::string kept(const Document& d, const std::string& key) {
    auto it = d.passthrough.find(key);
    return it == d.passthrough.end() ? "(none)" : std::string(it->second->begin(), it->second->end());
}

// The root relationships name only app.xml and custom.xml, yet the core values are expected, so
// core.xml has to be found without a relationship. The three property parts end up in three
// places: d.core, the passthrough entry scribola:app.kept, and d.custom_props.
TEST(ReadParts, PackageProperties) {
    const std::string vt = " xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\"";
    Document d = open({
        {"_rels/.rels", rels({{"extended-properties", "docProps/app.xml"}, {"custom-properties", "docProps/custom.xml"}})},
        {"docProps/core.xml",
         "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\">"
         "<dc:title> \n Report </dc:title><dc:creator>Ann</dc:creator><dc:creator>Bea</dc:creator>"
         "<cp:revision>12</cp:revision><dcterms:created>2024-01-01T00:00:00Z</dcterms:created></cp:coreProperties>"},
        {"docProps/app.xml",
         "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
         "<Template>Normal.dotm</Template><Company>A\nB</Company><Pages>3</Pages><Manager>M</Manager></Properties>"},
        {"docProps/custom.xml",
         "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/custom-properties\"" + vt + ">"
         "<property name=\"Project\"><vt:lpwstr>Orion</vt:lpwstr></property>"
         "<property name=\"List\"><vt:vector size=\"1\" baseType=\"lpwstr\"><vt:lpwstr>a&amp;b</vt:lpwstr></vt:vector></property>"
         "<property><vt:i4>1</vt:i4></property><property name=\"Only text\">x</property></Properties>"},
    });
    // The title loses the spaces and line break around it, and of two dc:creator elements the
    // later one, Bea, is the one that stays.
    const auto& core = d.core.get();
    EXPECT_EQ(core.title, "Report");
    EXPECT_EQ(core.creator, "Bea");
    EXPECT_EQ(core.revision, 12u);
    EXPECT_EQ(core.created, "2024-01-01T00:00:00Z");
    // The entry holds one line per property, with a tab between name and value. Company, whose
    // value contains a line break, is absent, and so is Pages.
    EXPECT_EQ(kept(d, "scribola:app.kept"), "Template\tNormal.dotm\nManager\tM\n");
    // A simple value is stored with its type's local name, lpwstr. The vector is stored as "raw"
    // with its markup unchanged, so a&amp;b must stay escaped. The property without a name and the
    // one with bare text instead of a typed value are both dropped.
    EXPECT_EQ(d.custom_props, (std::vector<scribola_doc::CustomProp>{
                                  {"Project", "lpwstr", "Orion"},
                                  {"List", "raw", "<vt:vector size=\"1\" baseType=\"lpwstr\"><vt:lpwstr>a&amp;b</vt:lpwstr></vt:vector>"}}));

    // Revision parsing does not fail on odd input: text and negative numbers give 0, surrounding
    // spaces are skipped, and 99999999999 stops at 4294967295, the largest 32-bit value. The first
    // element spells out std::pair so that the element type can be deduced; the bare braces after
    // it convert to that type.
    for (auto [text, want] : {std::pair{"abc", 0u}, {"-4", 0u}, {" 7 ", 7u}, {"99999999999", 4294967295u}}) {
        // The root element is a plain <c>, not cp:coreProperties, so the revision has to be found
        // whatever the root is called.
        Document r = open({{"docProps/core.xml", std::string("<c xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/"
                                                             "metadata/core-properties\"><cp:revision>") +
                                                     text + "</cp:revision></c>"}});
        EXPECT_EQ(r.core.get().revision, want) << text;
    }
    EXPECT_EQ(kept(open({}), "scribola:app.kept"), "(none)");
}

std::string comments_part(const std::string& inner) { return "<w:comments" + std::string(NS) + ">" + inner + "</w:comments>"; }

// Writes a comment of one paragraph. The paragraph's w14:paraId is what the companion parts use to
// point at the comment, so a comment made without para_id cannot be tied to any of their records.
std::string comment(const std::string& id, const std::string& text, const std::string& para_id = "") {
    return "<w:comment w:id=\"" + id + "\" w:author=\"Ann\" w:initials=\"A\"><w:p" +
           (para_id.empty() ? "" : " w14:paraId=\"" + para_id + "\"") + "><w:r><w:t>" + text + "</w:t></w:r></w:p></w:comment>";
}

std::vector<std::pair<std::uint32_t, std::string>> comment_texts(const Document& d) {
    std::vector<std::pair<std::uint32_t, std::string>> out;
    for (const auto& [id, info] : d.comments.get())
        out.emplace_back(id, d.parts.at(info.part).blocks.front()->para()->plain_text());
    return out;
}

// Checks which id each comment ends up with. The comment at position i has the text "c" plus i, so
// the text in the result tells which source comment got the id, even when its own id was replaced
// or it was dropped.
TEST(ReadParts, CommentIds) {
    using List = std::vector<std::pair<std::uint32_t, std::string>>;
    // ids are the w:id values in the order of the part; want is the surviving comments in
    // ascending id order, which may differ from the order of the part.
    struct Case {
        std::vector<std::string> ids;
        List want;
    };
    // A repeated id keeps the first comment: in "0", "0", "5" the text c1 is gone. An id that is
    // not a number is replaced, not dropped, and the results fit the lowest id still free: "x" and
    // "y" after "0" become 1 and 2, and "abc" after "1" becomes 0. "+7" reads as 7, while "-1"
    // ends up as 0.
    const Case cases[] = {
        {{"0", "0", "5"}, {{0, "c0"}, {5, "c2"}}},
        {{"abc", "1"}, {{0, "c0"}, {1, "c1"}}},
        {{"1", "abc"}, {{0, "c1"}, {1, "c0"}}},
        {{"+7", "-1"}, {{0, "c1"}, {7, "c0"}}},
        {{"0", "x", "y"}, {{0, "c0"}, {1, "c1"}, {2, "c2"}}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        std::string inner;
        for (std::size_t i = 0; i < c.ids.size(); ++i)
            inner += comment(c.ids[i], "c" + std::to_string(i));
        // The target comments.xml is relative to the folder of the part that owns the
        // relationships, so it resolves to word/comments.xml.
        Document d = open({{"word/_rels/document.xml.rels", rels({{"comments", "comments.xml"}})},
                           {"word/comments.xml", comments_part(inner)}});
        EXPECT_EQ(comment_texts(d), c.want) << c.ids.front() << " " << c.ids.back();
    }
}

// Follows the chain that ties a comment to its companion parts. commentsExtended and commentsIds
// point at a comment by the paraId of its paragraph; commentsExtensible knows only the durable id,
// so its date can be placed only once commentsIds has linked that durable id to a paragraph.
// Comments 1 to 3 have the paragraph ids P1 to P3, and comment 4 has none.
TEST(ReadParts, CommentThreadsStatesAndMarkers) {
    const std::string ex_ns = " xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\"";
    const std::string cid_ns = " xmlns:w16cid=\"http://schemas.microsoft.com/office/word/2016/wordml/cid\"";
    const std::string cex_ns = " xmlns:w16cex=\"http://schemas.microsoft.com/office/word/2018/wordml/cex\"";
    // The three companion relationship types contain slashes, so rels() leaves them without the
    // REL prefix. The body marks a range for comment 2 only.
    Document d = open(
        {{"word/_rels/document.xml.rels",
          rels({{"comments", "comments.xml"},
                {"http://schemas.microsoft.com/office/2011/relationships/commentsExtended", "commentsExtended.xml"},
                {"http://schemas.microsoft.com/office/2016/09/relationships/commentsIds", "commentsIds.xml"},
                {"http://schemas.microsoft.com/office/2018/08/relationships/commentsExtensible", "commentsExtensible.xml"}})},
         {"word/comments.xml", comments_part(comment("1", "first", "P1") + comment("2", "reply", "P2") +
                                             comment("3", "self", "P3") + comment("4", "untied"))},
         {"word/commentsExtended.xml",
          "<w15:commentsEx" + ex_ns + "><w15:commentEx w15:paraId=\"P1\" w15:done=\"1\"/>"
          "<w15:commentEx w15:paraId=\"P2\" w15:paraIdParent=\"P1\" w15:done=\"True\"/>"
          "<w15:commentEx w15:paraId=\"P3\" w15:paraIdParent=\"P3\"/></w15:commentsEx>"},
         {"word/commentsIds.xml",
          "<w16cid:commentsIds" + cid_ns + "><w16cid:commentId w16cid:paraId=\"P1\" w16cid:durableId=\"0a1b2c3d\"/>"
          "<w16cid:commentId w16cid:paraId=\"P2\" w16cid:durableId=\"7FFFFFFF\"/>"
          "<w16cid:commentId w16cid:paraId=\"P3\" w16cid:durableId=\"123456789\"/></w16cid:commentsIds>"},
         {"word/commentsExtensible.xml",
          "<w16cex:commentsExtensible" + cex_ns +
          "><w16cex:commentExtensible w16cex:durableId=\"0A1B2C3D\" w16cex:dateUtc=\"2024-03-01T09:30:00Z\"/>"
          "</w16cex:commentsExtensible>"}},
        "<w:p><w:commentRangeStart w:id=\"2\"/><w:r><w:t>seen</w:t></w:r><w:commentRangeEnd w:id=\"2\"/></w:p>");
    const auto& c = d.comments.get();
    ASSERT_EQ(c.size(), 4u);
    EXPECT_TRUE(c.at(1).resolved);
    // commentsIds writes the id as 0a1b2c3d and commentsExtensible as 0A1B2C3D. The id is stored
    // in capitals, and the date arrives only if the two spellings are treated as equal.
    EXPECT_EQ(c.at(1).durable_id, "0A1B2C3D");
    EXPECT_EQ(c.at(1).date_utc, "2024-03-01T09:30:00Z");
    EXPECT_EQ(c.at(1).author, "Ann");
    // The part names the parent by paragraph id P1; the model holds the parent's comment id, 1.
    EXPECT_EQ(c.at(2).parent, 1u);
    // "True" with a capital is not accepted as a true value for w15:done, so the reply stays open.
    EXPECT_FALSE(c.at(2).resolved);
    // 7FFFFFFF, the largest signed 32-bit value, is not accepted as a durable id, although it has
    // eight hex digits.
    EXPECT_FALSE(c.at(2).durable_id);
    // P3 names itself as its parent. The link is dropped, as otherwise code that walks up a thread
    // would never reach its top.
    EXPECT_FALSE(c.at(3).parent);
    // 123456789 has nine digits, one more than a 32-bit id in hex can have, so no durable id is
    // set.
    EXPECT_FALSE(c.at(3).durable_id);
    // A comment that no companion record mentions still gets a part of its own, of kind Comment.
    EXPECT_EQ(d.parts.at(c.at(4).part).kind, scribola_doc::PartKind::Comment);
    // The body's markers find the comment the part gave.
    bool marked = false;
    // as() gives a null pointer for objects of another kind, so those are passed over. The body
    // holds a single range start, and it must carry id 2, the id the comment has in the map.
    for (const auto& o : d.body.front()->para()->objects)
        if (const auto* s = o.as<scribola_doc::InlineObject::CommentStart>())
            marked = s->id == 2;
    EXPECT_TRUE(marked);

    // A comments part that does not parse leaves the document without comments.
    Document broken = open({{"word/_rels/document.xml.rels", rels({{"comments", "comments.xml"}})},
                            {"word/comments.xml", "<w:comments"}});
    EXPECT_TRUE(broken.comments.get().empty());
}

constexpr std::string_view A_NS = " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";

// Works in two halves. The first opens a whole package and checks what reaches the document's
// settings. The second calls read_theme and read_theme_settings on a ReadCtx directly, which shows
// context values, such as the colour map and the script, that the first half does not look at.
TEST(ReadParts, ThemeAndFontTable) {
    Document d = open({
        {"word/_rels/document.xml.rels", rels({{"theme", "theme/theme1.xml"}, {"fontTable", "fontTable.xml"}})},
        {"word/theme/theme1.xml",
         "<a:theme" + std::string(A_NS) + " name=\"Office\"><a:themeElements><a:clrScheme name=\"x\">"
         "<a:dk1><a:sysClr val=\"windowText\" lastClr=\"111111\"/></a:dk1>"
         "<a:lt1><a:srgbClr val=\"zz\"/><a:sysClr val=\"window\" lastClr=\"EEEEEE\"/></a:lt1>"
         "<a:accent1><a:srgbClr val=\"4472C4\"/></a:accent1><a:hlink><a:srgbClr val=\"bad\"/></a:hlink>"
         "</a:clrScheme><a:fontScheme name=\"f\"><a:majorFont><a:latin typeface=\"\"/><a:cs typeface=\"Arial\"/>"
         "<a:font script=\"Hang\" typeface=\"\"/><a:font script=\"Jpan\" typeface=\"Yu\"/></a:majorFont>"
         "<a:minorFont><a:latin typeface=\"Calibri\"/></a:minorFont></a:fontScheme></a:themeElements></a:theme>"},
        {"word/fontTable.xml", "<w:fonts" + std::string(NS) + "><w:font w:name=\"Times\"><w:family w:val=\"roman\"/></w:font>"
                               "<w:font w:name=\"Mixed\"><w:family w:val=\"swiss\"/><w:family w:val=\"roman\"/></w:font>"
                               "<w:font w:name=\"Georgia\"><w:family w:val=\"roman\"/></w:font></w:fonts>"},
    });
    // The colours are held by position: here 0 is dk1, 1 is lt1, 4 is accent1 and 10 is hlink. A
    // system colour is taken from its lastClr. In lt1 the unreadable srgbClr "zz" is passed over
    // and the sysClr after it gives EEEEEE. The hlink value "bad" is no six-digit colour, so that
    // slot keeps its default.
    const auto& s = d.settings.get();
    EXPECT_EQ(s.theme_name, "Office");
    const auto defaults = scribola_doc::default_theme_colors();
    EXPECT_EQ(s.theme_colors[0].hex(), "111111");
    EXPECT_EQ(s.theme_colors[1].hex(), "EEEEEE");
    EXPECT_EQ(s.theme_colors[4].hex(), "4472C4");
    EXPECT_EQ(s.theme_colors[10], defaults[10]);
    // The major font stays at its default: the complex-script typeface Arial and the per-script
    // entries do not stand in for the latin one.
    EXPECT_EQ(s.major_font, "Aptos Display");
    EXPECT_EQ(s.minor_font, "Calibri");
    // Times and Georgia are listed in the order of the part. Mixed names swiss before roman and is
    // not counted as a roman font.
    EXPECT_EQ(s.roman_fonts, (std::vector<std::string>{"Times", "Georgia"}));
    // The font table travels with the document even without embedded fonts.
    EXPECT_NE(kept(d, "scribola:embedded.parts").find("P\tword/fontTable.xml\t"), std::string::npos);

    namespace rd = scribola_docx::read;
    // A theme without a colour scheme, and settings whose values are partly unusable: a blank bidi
    // language and a mapping of t1 to an unknown name.
    auto pkg = package_of({{"word/theme/theme1.xml", "<a:theme" + std::string(A_NS) + "><a:themeElements/></a:theme>"},
                           {"word/settings.xml", "<w:settings" + std::string(NS) + "><w:themeFontLang w:bidi=\" \"/>"
                                                 "<w:clrSchemeMapping w:bg1=\"dark1\" w:t1=\"nothing\"/></w:settings>"}});
    rd::ReadCtx ctx;
    // The context holds only a pointer to the package, so pkg has to live at least as long as ctx.
    ctx.parts = &pkg;
    // These entries are built by hand and carry full package paths, unlike the targets given to
    // rels(), which are relative to the owning part.
    rd::Rels r = {{"rId1", std::string(REL) + "theme", "word/theme/theme1.xml", false},
                  {"rId2", std::string(REL) + "settings", "word/settings.xml", false}};
    rd::read_theme(ctx, r);
    rd::read_theme_settings(ctx, r);
    // theme_colors stays empty when the theme brings no scheme, while scheme_colors still holds
    // the full default set, so colour lookups have something to work with.
    EXPECT_TRUE(ctx.theme_colors.empty());
    EXPECT_EQ(ctx.scheme_colors, defaults);
    EXPECT_FALSE(ctx.bidi_script);
    ASSERT_TRUE(ctx.color_map);
    // Slot 1 stands for bg1, and its mapping to dark1 makes it point at slot 0. The name "nothing"
    // is not known, so t1 keeps its own slot, 0. Slot 11 is not mentioned in the element and also
    // maps to itself.
    EXPECT_EQ((*ctx.color_map)[1], 0);
    EXPECT_EQ((*ctx.color_map)[0], 0);
    EXPECT_EQ((*ctx.color_map)[11], 11);

    // A script subtag in the tag wins over the guess from language and region: pa-Arab-PK is Arab
    // by its subtag, and sr-cyrl gives Cyrl with the capital put right. Without one, the region
    // may decide: pa-IN is Guru but pa_pk is Arab, and zh-TW is Hant where ZH alone is Hans.
    // Letter case, underscores and stray hyphens do not matter.
    const std::pair<const char*, const char*> scripts[] = {
        {"ar-SA", "Arab"}, {"pa-Arab-PK", "Arab"}, {"pa-IN", "Guru"}, {"pa_pk", "Arab"}, {"zh-TW", "Hant"},
        {"ZH", "Hans"},    {"en-US", "Latn"},      {"sr-cyrl", "Cyrl"}, {"--he--", "Hebr"}};
    for (auto [tag, want] : scripts)
        EXPECT_EQ(rd::bidi_script_of(tag), want) << tag;
}

// One package covers two subjects: decoding fonts embedded through the font table, and carrying
// parts the model does not represent. The carried parts are recorded as tab-separated lines in
// passthrough entries, with the bytes of a carried part under its own path.
TEST(ReadParts, EmbeddedFontsAndCarriedParts) {
    // The key's text reversed gives the bytes: 00 01 … 0F for this GUID.
    const std::string key = "{0F0E0D0C-0B0A-0908-0706-050403020100}";
    const std::string bad_key = "0F0E" + std::string(66, 'Z'); // logged whole
    // Forty bytes are used so that the font is longer than the 32 that get scrambled; the last
    // eight must come through as they are.
    std::string font(40, 'F');
    std::string stored = font;
    // Applies the 16 key bytes twice over the first 32 bytes. Byte j of the key is j, so position
    // 17 uses key byte 1 and turns 'F' (0x46) into 0x47. XOR undoes itself, so the reader gets the
    // font back by the same pass.
    for (std::size_t j = 0; j < 32; ++j)
        stored[j] = static_cast<char>(stored[j] ^ static_cast<char>(j % 16));
    // Ids follow list order. In the document's relationships rId3 is the unknown part and rId4 the
    // used one, which the hyperlink in the body refers to. In the font table's relationships rId1
    // and rId3 both lead to font1.odttf, rId2 to font2.odttf, rId4 back to the font table itself
    // and rId5 to the main part. The entry inside w:sig is not a direct child of w:font.
    Document d = open({
        {"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Default Extension=\"odttf\" ContentType=\"application/vnd.openxmlformats-officedocument.obfuscatedFont\"/>"
                                "</Types>"},
        {"_rels/.rels", rels({{"officeDocument", "word/document.xml"}, {"customXml", "customXml/item1.xml"}})},
        {"word/_rels/document.xml.rels",
         rels({{"fontTable", "fontTable.xml"}, {"customXml", "../customXml/item1.xml"},
               {"http://example.org/unknown", "extra.xml"}, {"http://example.org/used", "used.xml"},
               {"http://schemas.microsoft.com/office/2006/relationships/vbaProject", "vbaProject.bin"}})},
        {"word/fontTable.xml",
         "<w:fonts" + std::string(NS) + "><w:font w:name=\"Face\"><w:embedRegular r:id=\"rId1\" w:fontKey=\"" + key +
             "\"/><w:embedBold r:id=\"rId2\"/><w:embedItalic r:id=\"rId3\" w:fontKey=\"" + bad_key + "\"/>"
             "<w:sig><w:embedBoldItalic r:id=\"rId1\"/></w:sig></w:font></w:fonts>"},
        {"word/_rels/fontTable.xml.rels",
         rels({{"font", "fonts/font1.odttf"}, {"font", "fonts/font2.odttf"}, {"font", "fonts/font1.odttf"},
               {"http://example.org/loop", "fontTable.xml"}, {"font", "document.xml"}})},
        {"word/fonts/font1.odttf", stored},
        {"word/fonts/font2.odttf", "plain"},
        {"customXml/item1.xml", "<data/>"},
        {"word/extra.xml", "<x/>"},
        {"word/used.xml", "<y/>"},
        {"word/vbaProject.bin", "macro"},
        {"word/_rels/vbaProject.bin.rels", rels({{"http://schemas.microsoft.com/office/2006/relationships/wordVbaData",
                                                  "vbaData.xml"}, {"x", "../outside.xml"}})},
        {"word/vbaData.xml", "<wne:vbaSuppData/>"},
    }, "<w:p><w:hyperlink r:id=\"rId4\"/></w:p>");
    // The result is dropped: this call clears out whatever opening the document may have logged,
    // so the next one returns only the warnings of embedded_fonts().
    test_peer::take_warnings();
    auto fonts = scribola_docx::fonts::embedded_fonts(d);
    auto warnings = test_peer::take_warnings();
    // Only the italic entry warns. The bold entry has no key at all, which is no error, and the
    // entry nested in w:sig is not looked at.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, "docx: embedded font word/fonts/font1.odttf has an unreadable key " + bad_key);
    // The regular font is unscrambled with its key, and the bold one, having no key, is returned
    // byte for byte. The italic one is left out because its key cannot be read, even though its
    // target is the same file as the regular one.
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0].name, "Face");
    EXPECT_EQ(std::string(fonts[0].data.begin(), fonts[0].data.end()), font);
    EXPECT_EQ(std::string(fonts[1].data.begin(), fonts[1].data.end()), "plain");

    // A P line gives a part and its content type, here found through the Default entry for the
    // file extension. An R line gives a relationship: owning part, id, type and target. The font
    // table's relationship to itself is recorded like any other, so the walk over related parts
    // has to stop at parts it has already visited. The parts reached from other roots, item1.xml
    // and extra.xml, are in the same entry.
    const std::string records = kept(d, "scribola:embedded.parts");
    for (const char* want : {"P\tword/fonts/font1.odttf\tapplication/vnd.openxmlformats-officedocument.obfuscatedFont\n",
                             "R\tword/fontTable.xml\trId4\thttp://example.org/loop\tword/fontTable.xml\tI\n",
                             "P\tcustomXml/item1.xml\tapplication/xml\n", "P\tword/extra.xml\t"})
        EXPECT_NE(records.find(want), std::string::npos) << want;
    // The main part is never carried, and the relationship to it is dropped.
    EXPECT_EQ(records.find("word/document.xml"), std::string::npos);
    // Two relationships lead to item1.xml, one from the package root and one from the main part,
    // and each gets a line of its own although the part is the same.
    EXPECT_EQ(kept(d, "scribola:customXml.roots"),
              std::string("P\t") + std::string(REL) + "customXml\tcustomXml/item1.xml\nD\t" + std::string(REL) +
                  "customXml\tcustomXml/item1.xml\n");
    // used.xml has an equally unknown type, but the body's hyperlink refers to it, and it is not
    // on this list.
    EXPECT_EQ(kept(d, "scribola:unmodelled.roots"), "D\thttp://example.org/unknown\tword/extra.xml\n");
    // The macro project and the data part it refers to are kept under their own paths, and the
    // relationship between them in an entry of its own. The second relationship leads to
    // outside.xml, which is not in the package, and leaves no line there.
    EXPECT_EQ(kept(d, "word/vbaProject.bin"), "macro");
    EXPECT_EQ(kept(d, "word/vbaData.xml"), "<wne:vbaSuppData/>");
    EXPECT_EQ(kept(d, "scribola:vbaProject.related"),
              "http://schemas.microsoft.com/office/2006/relationships/wordVbaData\tword/vbaData.xml\tapplication/xml\n");
    EXPECT_EQ(kept(d, "word/fonts/font2.odttf"), "plain");

    EXPECT_EQ(kept(open({}), "scribola:embedded.parts"), "(none)");
}

// Calls read_level on single w:lvl elements, so that each row tests one rule without a numbering
// part around it. Lengths in the source are twentieths of a point and come out in points.
TEST(ReadParts, NumberingLevels) {
    namespace rd = scribola_docx::read;
    using Level = scribola_doc::Numbering::Level;
    using scribola_doc::Numbering;
    // Parses the fragment and reads it with a new ReadCtx each time, so nothing one row sets can
    // reach the next. The returned level is a value of its own and does not depend on the parsed
    // element.
    auto level = [](const std::string& inner) {
        auto el = scribola_docx::xml::parse("<w:lvl" + std::string(NS) + ">" + inner + "</w:lvl>");
        EXPECT_TRUE(el);
        rd::ReadCtx ctx;
        return rd::read_level(ctx, *el);
    };
    // An empty element gives the defaults that the rows below are measured against: it starts at
    // 1, has no text or indents, restarts, and has no tab.
    Level bare = level("");
    EXPECT_EQ(bare.start, 1u);
    EXPECT_EQ(bare.text, "");
    EXPECT_EQ(bare.indent, 0);
    EXPECT_EQ(bare.hanging, 0);
    EXPECT_TRUE(bare.restart);
    EXPECT_FALSE(bare.tab);

    // check is a std::function because each lambda has a type of its own, and the rows have to
    // share one to stand in an array.
    struct Case {
        const char* what;
        std::string xml;
        std::function<bool(const Level&)> check;
    };
    const std::string seventy(70, 'x');
    // Out-of-range values are handled in different ways: a start of -5 becomes 0, text is cut at
    // 64 characters, and a tab at 100000 (5000 points) is held at 1584, whereas a restart level of
    // 12 is ignored. A hanging indent of 360 gives 18 and a first-line indent of 360 gives -18, as
    // both share one signed field. The first tab of type num decides even without a position, so
    // the usable one after it is not taken.
    const Case cases[] = {
        {"start below zero", "<w:start w:val=\"-5\"/>", [](const Level& l) { return l.start == 0; }},
        {"level text of 70 characters", "<w:lvlText w:val=\"" + seventy + "\"/>",
         [](const Level& l) { return l.text == std::string(64, 'x'); }},
        {"custom format", "<w:numFmt w:val=\"custom\"/>",
         [](const Level& l) { return l.format == scribola_doc::NumFormat::Decimal; }},
        {"bullet", "<w:numFmt w:val=\"bullet\"/>", [](const Level& l) { return l.format == scribola_doc::NumFormat::Bullet; }},
        {"left and hanging", "<w:pPr><w:ind w:left=\"720\" w:hanging=\"360\"/></w:pPr>",
         [](const Level& l) { return l.indent == 36 && l.hanging == 18; }},
        {"first line", "<w:pPr><w:ind w:left=\"720\" w:firstLine=\"360\"/></w:pPr>",
         [](const Level& l) { return l.hanging == -18; }},
        {"start indent", "<w:pPr><w:ind w:start=\"1440\"/></w:pPr>", [](const Level& l) { return l.indent == 72; }},
        {"never restarts", "<w:lvlRestart w:val=\"0\"/>", [](const Level& l) { return !l.restart; }},
        {"restarts after 3", "<w:lvlRestart w:val=\"3\"/>",
         [](const Level& l) { return l.restart && l.restart_after == 3; }},
        {"restart 12 is ignored", "<w:lvlRestart w:val=\"12\"/>",
         [](const Level& l) { return l.restart && !l.restart_after; }},
        {"the list tab", "<w:pPr><w:tabs><w:tab w:val=\"clear\" w:pos=\"100\"/><w:tab w:val=\"num\" w:pos=\"720\"/></w:tabs></w:pPr>",
         [](const Level& l) { return l.tab == 36.0f; }},
        {"a far tab", "<w:pPr><w:tabs><w:tab w:val=\"num\" w:pos=\"100000\"/></w:tabs></w:pPr>",
         [](const Level& l) { return l.tab == 1584.0f; }},
        {"the first num tab decides", "<w:pPr><w:tabs><w:tab w:val=\"num\"/><w:tab w:val=\"num\" w:pos=\"720\"/></w:tabs></w:pPr>",
         [](const Level& l) { return !l.tab; }},
        {"suffix in the wrong case", "<w:suff w:val=\"Space\"/>",
         [](const Level& l) { return l.suffix == Numbering::LevelSuffix::Tab; }},
        {"the number's run formatting", "<w:rPr><w:b/><w:sz w:val=\"28\"/><w:color w:val=\"C00000\"/></w:rPr>",
         [](const Level& l) {
             // w:sz counts half points, so 28 becomes 14. The formatting is that of the number
             // itself, kept in the level's chr.
             return l.chr.bold == true && l.chr.size == 14.0f && l.chr.color &&
                    l.chr.color->rgb.hex() == "C00000";
         }},
        {"space suffix, legal, style", "<w:suff w:val=\"space\"/><w:isLgl/><w:pStyle w:val=\"H1\"/><w:lvlJc w:val=\"end\"/>",
         [](const Level& l) {
             // The alignment "end" is read as Right. Unlike "Space" in the row above, the
             // lower-case "space" is recognised.
             return l.suffix == Numbering::LevelSuffix::Space && l.legal && l.style == "H1" &&
                    l.align == scribola_doc::props::Align::Right;
         }},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_TRUE(c.check(level(c.xml))) << c.what;
    }
}

// Reads a numbering part with both layers: abstract definitions, and the instances that refer to
// them and override single levels. Malformed entries are mixed in to show which are repaired and
// which are dropped.
TEST(ReadParts, NumberingDefinitionsAndInstances) {
    Document d = open({{"word/_rels/document.xml.rels", rels({{"numbering", "numbering.xml"}})},
                       {"word/numbering.xml",
                        "<w:numbering" + std::string(NS) + ">"
                        "<w:abstractNum w:abstractNumId=\"3\"><w:nsid w:val=\"0a1b2c3d\"/><w:tmpl w:val=\"0A1B2C3G\"/>"
                        "<w:multiLevelType w:val=\"multilevel\"/><w:name w:val=\"Steps\"/>"
                        "<w:lvl w:ilvl=\"9\"><w:start w:val=\"7\"/></w:lvl><w:lvl><w:start w:val=\"2\"/></w:lvl>"
                        "<w:lvl w:ilvl=\"1\"><w:numFmt w:val=\"lowerLetter\"/><w:lvlText w:val=\"%1.%2.\"/></w:lvl>"
                        "</w:abstractNum>"
                        "<w:abstractNum w:abstractNumId=\"-4\"><w:multiLevelType w:val=\"hybridMultilevel\"/></w:abstractNum>"
                        "<w:abstractNum/>"
                        "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"3\"/>"
                        "<w:lvlOverride w:ilvl=\"12\"><w:startOverride w:val=\"4\"/></w:lvlOverride>"
                        "<w:lvlOverride w:ilvl=\"1\"><w:lvl><w:start w:val=\"5\"/></w:lvl></w:lvlOverride></w:num>"
                        "<w:num w:numId=\"2\"><w:abstractNumId/></w:num></w:numbering>"}});
    const auto& n = d.numbering.get();
    // Of three definitions two remain. The one without an id is dropped, since no instance could
    // name it; the one with id -4 stays and gets id 0.
    ASSERT_EQ(n.abstracts.size(), 2u);
    const auto& a = n.abstracts[0];
    EXPECT_EQ(a.id, 3u);
    // The nsid is stored in capitals. The tmpl value ends in G, which is no hex digit, so none is
    // stored.
    EXPECT_EQ(a.nsid, "0A1B2C3D");
    EXPECT_FALSE(a.tmpl);
    // "multilevel" leaves the type unset, while "hybridMultilevel" in the second definition is
    // kept by name.
    EXPECT_FALSE(a.multi_level_type);
    EXPECT_EQ(a.name, "Steps");
    // A definition has nine levels, 0 to 8, however many the part lists. The element with w:ilvl 9
    // does not add a tenth, the one without w:ilvl counts as level 0 and gives it the start 2, and
    // a level the part does not mention equals a default Level.
    ASSERT_EQ(a.levels.size(), 9u);
    EXPECT_EQ(a.levels[0].start, 2u);
    EXPECT_EQ(a.levels[1].format, scribola_doc::NumFormat::LowerLetter);
    EXPECT_EQ(a.levels[1].text, "%1.%2.");
    EXPECT_EQ(a.levels[2], scribola_doc::Numbering::Level{});
    EXPECT_EQ(n.abstracts[1].id, 0u);
    EXPECT_EQ(n.abstracts[1].multi_level_type, "hybridMultilevel");
    // The second instance names no definition, as its w:abstractNumId has no value, so it is
    // dropped.
    ASSERT_EQ(n.nums.size(), 1u);
    EXPECT_EQ(n.nums[0].abstract_id, 3u);
    using Starts = std::vector<std::pair<std::uint8_t, std::uint32_t>>;
    // The overrides keep the order of the part. Level 12 is brought down to 8, the last one, and
    // the start of the full level given for level 1 counts as a start override too: hence (8, 4)
    // and then (1, 5).
    EXPECT_EQ(n.nums[0].start_overrides, (Starts{{8, 4}, {1, 5}}));
    // Only the override that contains a w:lvl makes a level override; the one with just a
    // startOverride does not.
    ASSERT_EQ(n.nums[0].level_overrides.size(), 1u);
    EXPECT_EQ(n.nums[0].level_overrides[0].first, 1u);
    EXPECT_EQ(n.nums[0].level_overrides[0].second.start, 5u);
}

Document with_styles(const std::string& inner, const std::string& body = "<w:p/>") {
    return open({{"word/_rels/document.xml.rels", rels({{"styles", "styles.xml"}})},
                 {"word/styles.xml", "<w:styles" + std::string(NS) + ">" + inner + "</w:styles>"}},
                body);
}

// The attributes go in as raw text, so callers write them complete with prefix and quotes. That
// lets a test leave out the type or the id, or give an unknown type.
std::string style(const std::string& attrs, const std::string& inner = "") {
    return "<w:style " + attrs + ">" + inner + "</w:style>";
}

// Eleven style elements become nine styles: the one without an id is dropped, and the second
// "Quiet" replaces the first. The rest of the test covers how built-in names change ids and names,
// and how flags and references follow.
TEST(ReadParts, StylesIdsNamesAndFlags) {
    Document d = with_styles(
        "<w:docDefaults><w:pPrDefault/></w:docDefaults><w:latentStyles w:count=\"1\"/>" +
        style("w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Standard\"", "<w:name w:val=\"Normal\"/><w:qFormat/>") +
        style("w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Second\"", "<w:name w:val=\"heading 1\"/>") +
        style("w:type=\"paragraph\" w:styleId=\"Contents1\"", "<w:name w:val=\"toc 1\"/><w:basedOn w:val=\"Standard\"/>") +
        style("w:type=\"paragraph\" w:styleId=\"Contents1b\"", "<w:name w:val=\"TOC 1\"/>") +
        style("w:type=\"paragraph\" w:styleId=\"ContentsHead\"", "<w:name w:val=\" Toc Heading \"/>") +
        style("w:type=\"paragraph\" w:styleId=\"Ten\"", "<w:name w:val=\"heading 10\"/><w:basedOn w:val=\"Ten\"/>"
              "<w:uiPriority w:val=\"-5\"/><w:semiHidden w:val=\"0\"/><w:hidden/>") +
        style("w:type=\"character\" w:customStyle=\"1\" w:styleId=\"Quiet\"", "<w:name w:val=\"toa heading\"/>"
              "<w:uiPriority w:val=\"x\"/><w:semiHidden/><w:locked/>") +
        style("w:type=\"paragraph\" w:customStyle=\"1\" w:styleId=\"Custom\"", "<w:semiHidden/><w:locked/>") +
        style("w:type=\"odd\" w:styleId=\"NoName\"") + style("w:type=\"paragraph\"", "<w:name w:val=\"no id\"/>") +
        style("w:type=\"character\" w:styleId=\"Quiet\"", "<w:name w:val=\"Replaced\"/>"));
    const auto& sheet = d.styles.get();
    std::vector<std::string> ids, names;
    for (const auto& s : sheet.styles) {
        ids.push_back(s.id);
        names.push_back(s.name);
    }
    // A built-in name can give the style its usual id: Standard, named Normal, becomes Normal, and
    // "toc 1" and " Toc Heading " become TOC1 and TOCHeading. Contents1b is also a "TOC 1", but
    // that id is already given out, so it keeps its own. Second keeps its id as well, although its
    // name is that of a heading.
    EXPECT_EQ(ids, (std::vector<std::string>{"Normal", "Second", "TOC1", "Contents1b", "TOCHeading", "Ten", "Quiet",
                                             "Custom", "NoName"}));
    // Names are brought to one spelling where they match exactly apart from case: "heading 1"
    // becomes "Heading 1". " Toc Heading " keeps its text and spaces even though its id changed,
    // "heading 10" is left alone, and a style without a name takes its id as its name.
    EXPECT_EQ(names, (std::vector<std::string>{"Normal", "Heading 1", "TOC 1", "TOC 1", " Toc Heading ", "heading 10",
                                               "Replaced", "Custom", "NoName"}));
    const auto* normal = sheet.get("Normal");
    // Two paragraph styles claim to be the default. The later one wins and the flag on the first
    // is cleared, so there is one default for the kind.
    EXPECT_FALSE(normal->default_);
    EXPECT_TRUE(normal->quick);
    EXPECT_TRUE(sheet.get("Second")->default_);
    // The source says basedOn Standard. As that style's id was changed to Normal, the reference
    // has to change with it, or it would point at nothing.
    EXPECT_EQ(sheet.get("TOC1")->based_on, "Normal");
    const auto* ten = sheet.get("Ten");
    // The style is based on itself; the link is dropped, as following it would never end.
    EXPECT_FALSE(ten->based_on);
    EXPECT_EQ(ten->priority, 0u);
    // semiHidden is switched off with 0, but w:hidden is also there, and either of the two hides
    // the style.
    EXPECT_TRUE(ten->hidden);
    EXPECT_TRUE(ten->builtin);
    // The later style of an id stands in the earlier one's place.
    const auto* quiet = sheet.get("Quiet");
    // Nothing of the first Quiet is left over: its customStyle, semiHidden and locked marks are
    // gone along with its name, so the style now counts as built in and visible.
    EXPECT_EQ(quiet->kind, scribola_doc::styles::StyleKind::Character);
    EXPECT_TRUE(quiet->builtin);
    EXPECT_FALSE(quiet->hidden);
    const auto* custom = sheet.get("Custom");
    EXPECT_FALSE(custom->builtin);
    EXPECT_TRUE(custom->hidden);
    EXPECT_TRUE(custom->locked);
    // An unknown w:type falls back to a paragraph style; the style is not dropped.
    EXPECT_EQ(sheet.get("NoName")->kind, scribola_doc::styles::StyleKind::Paragraph);
    // The pPrDefault element is empty, but its presence is noted. No run defaults are given, and
    // the size is then 10 points.
    EXPECT_TRUE(sheet.default_para_present);
    EXPECT_EQ(sheet.default_chr.size, 10.0f);
    EXPECT_EQ(sheet.latent_styles, "<w:latentStyles w:count=\"1\"/>");
    // A quick style is there, so the sheet is not completed from the gallery.
    EXPECT_EQ(sheet.get("Heading1"), nullptr);

    struct Case {
        const char* what;
        std::string xml, id;
        std::optional<std::uint32_t> priority;
    };
    // A priority too large is held at the 32-bit maximum, but an unreadable one stays unset. This
    // differs from the core revision, where unreadable text gives 0.
    const Case priorities[] = {
        {"large", style("w:styleId=\"A\"", "<w:uiPriority w:val=\"99999999999\"/>"), "A", 4294967295u},
        {"unreadable", style("w:styleId=\"A\"", "<w:uiPriority w:val=\"x\"/>"), "A", std::nullopt},
    };
    for (const auto& c : priorities) {
        TEST_ROW(priorities, c);
        Document p = with_styles(c.xml);
        ASSERT_NE(p.styles.get().get(c.id), nullptr) << c.what;
        EXPECT_EQ(p.styles.get().get(c.id)->priority, c.priority) << c.what;
    }
    // Without quick styles the sheet gets the gallery's; a taken target id is left alone.
    Document g = with_styles(style("w:type=\"paragraph\" w:styleId=\"X\"", "<w:name w:val=\"toc 1\"/>") +
                             style("w:type=\"paragraph\" w:styleId=\"TOC1\"", "<w:name w:val=\"Own\"/>"));
    // X is named "toc 1" and would take the id TOC1, but a style with that id comes later in the
    // part. X keeps its own id, so the ids of the whole part have to be known before any is
    // changed.
    EXPECT_NE(g.styles.get().get("X"), nullptr);
    EXPECT_EQ(g.styles.get().get("TOC1")->name, "Own");
    EXPECT_GT(g.styles.get().styles.size(), 2u);
}

// Covers the part of a table style that applies to the table as a whole and the records for single
// regions, such as the first row. part() and the regions map are both used to look a region up.
TEST(ReadParts, TableStyleRecords) {
    Document d = with_styles(style("w:type=\"table\" w:styleId=\"Grid\"",
                                   "<w:tblPr><w:tblStyleRowBandSize w:val=\"5000\"/><w:shd w:val=\"clear\" w:fill=\"DDEEFF\"/>"
                                   "</w:tblPr>"
                                   "<w:tblStylePr w:type=\"firstRow\"><w:pPr><w:jc w:val=\"center\"/></w:pPr>"
                                   "<w:tcPr><w:vAlign w:val=\"bottom\"/><w:shd w:val=\"clear\" w:fill=\"112233\"/></w:tcPr>"
                                   "</w:tblStylePr><w:tblStylePr w:type=\"firstColumn\"><w:tcPr><w:shd w:fill=\"445566\"/>"
                                   "</w:tcPr></w:tblStylePr>"
                                   "<w:tblStylePr w:type=\"wholeTable\"><w:tcPr><w:vAlign w:val=\"center\"/></w:tcPr>"
                                   "</w:tblStylePr>") +
                             style("w:type=\"table\" w:styleId=\"Plain\""));
    const auto* grid = d.styles.get().get("Grid");
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->table);
    // The band size of 5000 is held at 1000.
    EXPECT_EQ(grid->table->band_size, 1000u);
    EXPECT_EQ(grid->table->fill->hex(), "DDEEFF");
    auto first_row = grid->table->part(scribola_doc::styles::TablePart::FirstRow);
    EXPECT_EQ(first_row.v_align, scribola_doc::props::VAlign::Bottom);
    EXPECT_EQ(first_row.fill->hex(), "112233");
    // The record typed firstColumn has a shading without w:val, and the first column ends up with
    // no fill.
    EXPECT_FALSE(grid->table->part(scribola_doc::styles::TablePart::FirstCol).fill);
    EXPECT_EQ(grid->table->regions.at(scribola_doc::styles::TablePart::WholeTable).v_align,
              scribola_doc::props::VAlign::Center);
    // A table style that brings no table properties has no table record at all, so callers must
    // test for it before use.
    EXPECT_FALSE(d.styles.get().get("Plain")->table);

    Document broken = open({{"word/_rels/document.xml.rels", rels({{"styles", "styles.xml"}})},
                            {"word/styles.xml", "<w:styles"}});
    // If the styles part does not parse, the document gets the complete built-in sheet, not an
    // empty one.
    EXPECT_EQ(broken.styles.get(), scribola_doc::StyleSheet::builtin());
}

// Styles carry their formatting through the same readers as direct
// formatting, theme colours and fonts resolved against the document's theme.
TEST(ReadParts, StylesCarryTheirFormatting) {
    // Several values are given twice, once directly and once through the theme: a font "x" beside
    // minorHAnsi, the colour 000000 beside accent1, and the fill "auto" beside accent1. In each
    // case the theme's value is the one expected.
    const std::string styles =
        "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"x\" w:asciiTheme=\"minorHAnsi\"/>"
        "<w:sz w:val=\"22\"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after=\"160\"/></w:pPr>"
        "</w:pPrDefault></w:docDefaults>" +
        style("w:type=\"paragraph\" w:styleId=\"Head\"",
              "<w:name w:val=\"Head\"/><w:pPr><w:jc w:val=\"center\"/></w:pPr>"
              "<w:rPr><w:b/><w:color w:val=\"000000\" w:themeColor=\"accent1\"/></w:rPr>") +
        style("w:type=\"table\" w:styleId=\"Grid\"",
              "<w:tblPr><w:tblBorders><w:top w:val=\"single\" w:sz=\"8\" w:color=\"FF0000\"/></w:tblBorders>"
              "<w:tblCellMar><w:left w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr>"
              "<w:tblStylePr w:type=\"firstRow\"><w:rPr><w:i/></w:rPr><w:tcPr><w:tcBorders>"
              "<w:bottom w:val=\"double\" w:sz=\"4\"/></w:tcBorders><w:shd w:val=\"clear\" w:fill=\"auto\" "
              "w:themeFill=\"accent1\"/></w:tcPr></w:tblStylePr>");
    Document d = open({
        {"word/_rels/document.xml.rels", rels({{"theme", "theme/theme1.xml"}, {"styles", "styles.xml"}})},
        {"word/theme/theme1.xml",
         "<a:theme" + std::string(A_NS) + "><a:themeElements><a:clrScheme name=\"x\">"
         "<a:accent1><a:srgbClr val=\"4472C4\"/></a:accent1></a:clrScheme><a:fontScheme name=\"f\">"
         "<a:majorFont><a:latin typeface=\"Cambria\"/></a:majorFont><a:minorFont><a:latin typeface=\"Candara\"/>"
         "</a:minorFont></a:fontScheme></a:themeElements></a:theme>"},
        {"word/styles.xml", "<w:styles" + std::string(NS) + ">" + styles + "</w:styles>"},
    });
    const auto& sheet = d.styles.get();
    // Run sizes are in half points and paragraph spacing in twentieths: 22 becomes 11 and 160
    // becomes 8.
    EXPECT_EQ(sheet.default_chr.size, 11.0f);
    EXPECT_EQ(sheet.default_chr.font, "Candara");
    EXPECT_EQ(sheet.default_para.space_after, 8.0f);
    const auto* head = sheet.get("Head");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->para.align, scribola_doc::props::Align::Center);
    EXPECT_EQ(head->chr.bold, true);
    ASSERT_TRUE(head->chr.color);
    EXPECT_EQ(head->chr.color->rgb.hex(), "4472C4");
    const auto* grid = sheet.get("Grid");
    // Tests every step of the chain before the lines below follow it; a missing record then fails
    // here and does not end in a null dereference.
    ASSERT_TRUE(grid && grid->table && grid->table->borders && grid->table->borders->top);
    // Border widths are in eighths of a point, so 8 is 1 point.
    EXPECT_EQ(grid->table->borders->top->width, 1.0f);
    EXPECT_EQ(grid->table->borders->top->color->hex(), "FF0000");
    // The left margin sits at index 1: 108 twentieths are 5.4 points. The sides the style does not
    // mention are 0.
    EXPECT_EQ(grid->table->cell_margins, (std::array<float, 4>{0, 5.4f, 0, 0}));
    auto first_row = grid->table->part(scribola_doc::styles::TablePart::FirstRow);
    EXPECT_EQ(first_row.chr.italic, true);
    ASSERT_TRUE(first_row.borders && first_row.borders->bottom);
    EXPECT_EQ(first_row.borders->bottom->style, scribola_doc::props::BorderStyle::Double);
    ASSERT_TRUE(first_row.fill);
    EXPECT_EQ(first_row.fill->hex(), "4472C4");
}

// Adds a settings part and the document's relationship to it, after the caller's extra parts. An
// extra entry for word/_rels/document.xml.rels would therefore be replaced; relationships of the
// settings part itself can be passed in, as the attached template check does.
Document with_settings(const std::string& inner, Parts extra = {}) {
    extra.emplace_back("word/_rels/document.xml.rels", rels({{"settings", "settings.xml"}}));
    extra.emplace_back("word/settings.xml", "<w:settings" + std::string(NS) +
                                                " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\">" +
                                                inner + "</w:settings>");
    return open(extra);
}

// Each row sets one element and checks the value that reaches the model. Further down, the test
// covers two settings that need other parts: the attached template and the page picture.
TEST(ReadParts, SettingsValues) {
    using scribola_doc::Settings;
    struct Case {
        const char* what;
        std::string xml;
        std::function<bool(const Settings&)> check;
    };
    // Values at their default or out of range are the main subject. A zoom of 5 is raised to 10,
    // and bestFit becomes pageWidth. A default tab of 0 leaves 36 points, while 1440 gives 72. A
    // compatibility mode of 120 is held at 99, and one whose uri is not the expected one is
    // ignored, leaving 15. Of two trackRevisions the later, switched off, decides. Protection
    // counts only when it is enforced.
    const Case cases[] = {
        {"zoom of 100% without fit", "<w:zoom w:percent=\"100%\"/>", [](const Settings& s) { return !s.zoom; }},
        {"zoom below the floor", "<w:zoom w:percent=\"5\"/>", [](const Settings& s) { return s.zoom && s.zoom->percent == 10; }},
        {"best fit", "<w:zoom w:val=\"bestFit\" w:percent=\"100\"/>",
         [](const Settings& s) { return s.zoom && s.zoom->percent == 100 && s.zoom->fit == "pageWidth"; }},
        {"default tab 0 kept", "<w:defaultTabStop w:val=\"0\"/>", [](const Settings& s) { return s.default_tab == 36; }},
        {"default tab 720", "<w:defaultTabStop w:val=\"720\"/>", [](const Settings& s) { return s.default_tab == 36; }},
        {"default tab 1440", "<w:defaultTabStop w:val=\"1440\"/>", [](const Settings& s) { return s.default_tab == 72; }},
        {"compatibility 15", "<w:compat><w:compatSetting w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"15\"/></w:compat>",
         [](const Settings& s) { return s.compat_mode == 15; }},
        {"compatibility 120", "<w:compat><w:compatSetting w:name=\"compatibilityMode\" w:val=\"120\"/></w:compat>",
         [](const Settings& s) { return s.compat_mode == 99; }},
        {"compatibility of another maker", "<w:compat><w:compatSetting w:name=\"compatibilityMode\" w:uri=\"x\" w:val=\"12\"/></w:compat>",
         [](const Settings& s) { return s.compat_mode == 15; }},
        {"moves not tracked", "<w:doNotTrackMoves/>", [](const Settings& s) { return !s.track_moves; }},
        {"revisions", "<w:trackRevisions/><w:trackRevisions w:val=\"off\"/>", [](const Settings& s) { return !s.track_changes; }},
        {"read-only without enforcement", "<w:documentProtection w:edit=\"readOnly\"/>",
         [](const Settings& s) { return !s.protection; }},
        {"read-only enforced", "<w:documentProtection w:edit=\"readOnly\" w:enforcement=\"1\" w:salt=\"\" w:hash=\"abc\"/>",
         [](const Settings& s) {
             // The attributes that hold the password hash are kept as name and value pairs, with
             // the w: prefix in the name, so that they can be written out again without being
             // understood.
             return s.protection == "readOnly" && !s.protect_formatting &&
                    s.protect_hash == std::vector<std::pair<std::string, std::string>>{{"w:hash", "abc"}};
         }},
        {"formatting only", "<w:documentProtection w:formatting=\"1\" w:enforcement=\"1\"/>",
         [](const Settings& s) { return s.protection == "none" && s.protect_formatting; }},
        {"a long hash left out", "<w:documentProtection w:edit=\"forms\" w:enforcement=\"on\" w:hashValue=\"" +
                                     std::string(1025, 'a') + "\" w:saltValue=\"s\"/>",
         [](const Settings& s) { return s.protect_hash == std::vector<std::pair<std::string, std::string>>{{"w:saltValue", "s"}}; }},
        {"equation layout", "<m:mathPr><m:brkBin m:val=\"repeat\"/><m:brkBinSub m:val=\"+-\"/><m:wrapIndent m:val=\"-1\"/><m:wrapRight/></m:mathPr>",
         [](const Settings& s) {
             // The wrap indent of -1 is not usable and leaves 72 points. An element without a
             // value, like wrapRight, counts as switched on.
             return s.math && s.math->brk_bin == scribola_doc::math::BrkBin::Repeat &&
                    s.math->brk_bin_sub == scribola_doc::math::BrkBinSub::PlusMinus && s.math->wrap_indent == 72 &&
                    s.math->wrap_right;
         }},
        {"note formats", "<w:footnotePr><w:numFmt w:val=\"upperRoman\"/><w:pos w:val=\"beneathText\"/>"
                         "<w:numStart w:val=\"3\"/></w:footnotePr>",
         [](const Settings& s) {
             // The number format goes into a setting of its own, while the start and the position
             // are in footnote_pr.
             return s.footnote_format == scribola_doc::NumFormat::UpperRoman && s.footnote_pr.num_start == 3 &&
                    s.footnote_pr.pos == scribola_doc::section::NotePosition::BeneathText;
         }},
        {"grid and hyphen limit", "<w:drawingGridHorizontalSpacing w:val=\"5\"/><w:consecutiveHyphenLimit w:val=\"40000\"/>",
         [](const Settings& s) { return s.grid_h == 0.5f && s.consecutive_hyphen_limit == 32767; }},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // The document is a temporary that lives until the end of this expression. The checks
        // return plain bools, so no reference into its settings is left afterwards.
        EXPECT_TRUE(c.check(with_settings(c.xml).settings.get())) << c.what;
    }

    // The settings part has relationships of its own, so this rId1 is not the rId1 of the
    // document, which leads to settings.xml. The XML is spelled out because rels() cannot mark a
    // target as external.
    Document t = with_settings("<w:attachedTemplate r:id=\"rId1\"/>",
                               {{"word/_rels/settings.xml.rels",
                                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                 "<Relationship Id=\"rId1\" Type=\"" + std::string(REL) + "attachedTemplate\" "
                                 "Target=\"file:///C:/Templates/Report.dotx\" TargetMode=\"External\"/></Relationships>"}});
    // An external target is taken as written and is not resolved against the package's folders.
    EXPECT_EQ(t.settings.get().attached_template, "file:///C:/Templates/Report.dotx");

    // The page picture is the document's media, under the picture part's
    // name; it is read before the body, so a body picture whose part has the
    // same file name is the one renamed.
    const std::string picture =
        "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"635000\" cy=\"635000\"/><wp:docPr id=\"1\" name=\"p\"/>"
        "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
        "<pic:nvPicPr><pic:cNvPr id=\"0\" name=\"p\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill>"
        "<a:blip r:embed=\"rId2\"/></pic:blipFill><pic:spPr/></pic:pic></a:graphicData></a:graphic></wp:inline>"
        "</w:drawing></w:r></w:p>";
    // Built without open(), which can add neither the extra namespaces nor a w:background before
    // the body. The background uses rId1 and the body picture rId2, two parts in different folders
    // with the same file name, and their bytes differ so that a mix-up would show.
    auto pictured = scribola_docx::read::read_main_part(package_of({
        {"word/document.xml",
         "<w:document" + std::string(NS) +
             " xmlns:v=\"urn:schemas-microsoft-com:vml\""
             " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
             " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
             " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
             "<w:background w:color=\"FFFF00\"><v:background><v:fill r:id=\"rId1\" type=\"frame\"/></v:background>"
             "</w:background><w:body>" + picture + "</w:body></w:document>"},
        {"word/_rels/document.xml.rels", rels({{"image", "media/image1.png"}, {"image", "media2/image1.png"}})},
        {"word/media/image1.png", "PAGE BYTES"},
        {"word/media2/image1.png", "BODY BYTES"},
    }));
    ASSERT_TRUE(pictured) << pictured.error().text();
    const auto& bg = pictured->settings.get();
    // The colour and the picture come from the same w:background element, and both are kept.
    EXPECT_EQ(bg.page_color->hex(), "FFFF00");
    ASSERT_TRUE(bg.page_picture);
    EXPECT_EQ(bg.page_picture->media, "image1.png");
    // Stops the test if the entry is missing, before at() would throw on it.
    ASSERT_TRUE(pictured->media.count("image1.png"));
    EXPECT_EQ(std::string(pictured->media.at("image1.png")->begin(), pictured->media.at("image1.png")->end()),
              "PAGE BYTES");
    // Gives a null pointer when the body or its first paragraph is empty, so the assertion below
    // reports the failure without an index out of range.
    const auto* image = pictured->body.empty() || pictured->body[0]->para()->objects.empty()
                            ? nullptr
                            : pictured->body[0]->para()->objects[0].as<scribola_doc::InlineObject::Image>();
    ASSERT_TRUE(image);
    // The name image1.png is already taken by the page picture, so the number goes before the
    // extension.
    EXPECT_EQ(image->media, "image1_2.png");
}

// The settings part is kept as text only when the model cannot express all of it; otherwise it can
// be written from the model alone. The entry scribola:settings.orig shows which way was taken.
TEST(ReadParts, SettingsKeptWholeWhenTheModelLacksSome) {
    EXPECT_EQ(kept(with_settings("<w:zoom w:percent=\"120\"/><w:compat><w:compatSetting w:name=\"compatibilityMode\" "
                                 "w:val=\"15\"/></w:compat>"),
                   "scribola:settings.orig"),
              "(none)");
    // Each text has something that causes the part to be kept: proofState at the top level, and
    // doNotExpandShiftReturn one level down, inside w:compat. The second shows that looking at the
    // direct children of w:settings is not enough.
    for (const char* inner : {"<w:zoom w:percent=\"120\"/><w:proofState w:spelling=\"clean\"/>",
                              "<w:compat><w:compatSetting w:name=\"compatibilityMode\" w:val=\"15\"/>"
                              "<w:doNotExpandShiftReturn/></w:compat>"}) {
        Document d = with_settings(inner);
        // The text must be found in one piece, so the markup has to be kept as it was, without
        // being reordered or reformatted.
        EXPECT_NE(kept(d, "scribola:settings.orig").find(inner), std::string::npos) << inner;
    }
    // Being kept as text does not stop a setting from being read: this one also reaches the model.
    EXPECT_TRUE(with_settings("<w:compat><w:doNotExpandShiftReturn/></w:compat>").settings.get().do_not_expand_shift_return);
    // A part that does not parse sets nothing and keeps nothing.
    Document broken = open({{"word/_rels/document.xml.rels", rels({{"settings", "settings.xml"}})},
                            {"word/settings.xml", "<w:settings><w:zoom w:percent=\"50\"/>"}});
    EXPECT_FALSE(broken.settings.get().zoom);
    EXPECT_EQ(kept(broken, "scribola:settings.orig"), "(none)");

    // The page colour comes from the main part's background; "auto" sets none.
    namespace rd = scribola_docx::read;
    for (auto [color, want] : {std::pair{"FFEEDD", "FFEEDD"}, {"auto", ""}}) {
        auto main = scribola_docx::xml::parse("<w:document" + std::string(NS) + "><w:background w:color=\"" + color +
                                              "\"/></w:document>");
        ASSERT_TRUE(main);
        rd::ReadCtx ctx;
        // Called with no relationships, as only the colour matters here. The result goes into the
        // document that the context holds, not into a return value.
        rd::read_background(ctx, *main->child("w:background"), {});
        const auto& page = ctx.doc.settings.get().page_color;
        EXPECT_EQ(page ? page->hex() : "", want) << color;
    }
}

// The sources in the first half of the test below use another namespace for the same elements;
// both have to be accepted.
constexpr std::string_view B_NS = "http://schemas.openxmlformats.org/officeDocument/2006/bibliography";

// First and Middle are left out when they are empty, but Last is written in any case.
std::string person(const std::string& last, const std::string& first = "", const std::string& middle = "") {
    return "<b:Person><b:Last>" + last + "</b:Last>" + (first.empty() ? "" : "<b:First>" + first + "</b:First>") +
           (middle.empty() ? "" : "<b:Middle>" + middle + "</b:Middle>") + "</b:Person>";
}

TEST(ReadParts, BibliographySources) {
    namespace bib = scribola_docx::bibliography;
    // Six sources go in and three come out. The second repeats the tag A1 and is dropped. The
    // third and fourth have no tag but the same title and author, so the fourth is dropped too,
    // although its type is spelled differently. The last has only a type, and nothing to cite it
    // by.
    const std::string text =
        "<b:Sources xmlns:b=\"http://schemas.microsoft.com/office/word/2004/10/bibliography\" StyleName=\" APA \">"
        "<b:Source><b:Tag>A1</b:Tag><b:SourceType>JournalArticle</b:SourceType><b:Title>Light</b:Title>"
        "<b:Author><b:Author><b:NameList>" + person("Smith", "Jane", "Q") + person("Doe", "John") + person("", "") +
        "</b:NameList></b:Author><b:Editor><b:NameList>" + person("", "John") + "</b:NameList></b:Editor></b:Author>"
        "<b:YearAccessed>2020</b:YearAccessed><b:MonthAccessed>5</b:MonthAccessed><b:StandardNumber>ISBN 1</b:StandardNumber>"
        "</b:Source>"
        "<b:Source><b:Tag>A1</b:Tag><b:Title>Repeat</b:Title></b:Source>"
        "<b:Source><b:SourceType> journalarticle </b:SourceType><b:Title>T</b:Title><b:Author><b:Author><b:NameList>" +
        person("Roe") + "</b:NameList></b:Author></b:Author><b:YearAccessed>2021</b:YearAccessed></b:Source>"
        "<b:Source><b:SourceType>JOURNALARTICLE</b:SourceType><b:Title>T</b:Title><b:Author><b:Author><b:NameList>" +
        person("Roe") + "</b:NameList></b:Author></b:Author></b:Source>"
        "<b:Source><b:SourceType>JOURNALARTICLE</b:SourceType><b:Title>U</b:Title></b:Source>"
        "<b:Source><b:SourceType>Art</b:SourceType></b:Source>"
        "</b:Sources>";
    auto list = bib::read_sources(text);
    ASSERT_TRUE(list) << list.error().text();
    EXPECT_EQ(list->style, "APA");
    ASSERT_EQ(list->sources.size(), 3u);
    const auto& a = list->sources[0];
    EXPECT_EQ(a.kind, "article");
    // Each person is written as "Last, First Middle", and persons are joined with "; ".
    EXPECT_EQ(a.author, "Smith, Jane Q; Doe, John");
    EXPECT_EQ(a.editor, ", John");
    // The date is put together from the parts that are there: year 2020 and month 5 give 2020-5,
    // with no padding, and a year alone gives 2021.
    EXPECT_EQ(a.accessed, "2020-5");
    // StandardNumber is stored in the doi field, whatever kind of number it is.
    EXPECT_EQ(a.doi, "ISBN 1");
    EXPECT_EQ(list->sources[1].kind, "article");
    EXPECT_EQ(list->sources[1].accessed, "2021");
    // The spelling in capitals is not recognised as the type JournalArticle. It is kept in lower
    // case as a kind of its own, not turned into "article" or dropped.
    EXPECT_EQ(list->sources[2].kind, "journalarticle");
    EXPECT_EQ(list->sources[2].title, "U");

    auto wrong = bib::read_sources("<Sources/>");
    // The root element is checked first, so XML that parses but is no sources list is an error,
    // not an empty list.
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().text(), "not a Word document: root element is Sources");

    // In a package the sources list is read into the document and not carried
    // again as custom XML; other custom XML is carried.
    Document d = open({{"_rels/.rels", rels({{"officeDocument", "word/document.xml"}, {"customXml", "customXml/item1.xml"},
                                               {"customXml", "customXml/item1.xml"}})},
                       {"customXml/item1.xml", "<b:Sources xmlns:b=\"" + std::string(B_NS) + "\" StyleName=\"MLA\">"
                                               "<b:Source><b:Tag>X</b:Tag></b:Source></b:Sources>"},
                       {"customXml/item2.xml", "<ds:datastoreItem xmlns:ds=\"urn:x\"/>"},
                       {"customXml/item3.xml", "<broken"}});
    // Two relationships lead to the same item, but the source is read once. Without a SourceType
    // its kind is "book".
    ASSERT_EQ(d.sources.size(), 1u);
    EXPECT_EQ(d.sources[0].tag, "X");
    EXPECT_EQ(d.sources[0].kind, "book");
    EXPECT_EQ(d.settings.get().bib_style, "MLA");
    // No relationship names item2.xml or item3.xml, and item1.xml has been read as sources, so no
    // custom XML root is left to list. That item3.xml does not parse does not keep the document
    // from opening.
    EXPECT_EQ(kept(d, "scribola:customXml.roots"), "(none)");
}

// Empty properties leave out the w:docPartPr element altogether, which is how the test makes an
// entry without a name.
std::string doc_part(const std::string& pr, const std::string& body) {
    return "<w:docPart>" + (pr.empty() ? "" : "<w:docPartPr>" + pr + "</w:docPartPr>") + body + "</w:docPart>";
}

// Four entries go in and two come out: the one without properties and the one without a body are
// dropped. The first glossary relationship is external and has to be passed over for the second
// one to be found.
TEST(ReadParts, GlossaryEntries) {
    const std::string long_name(2000, 'n');
    // The bookmark end has id 1, the same id as the bookmark in the main body below, to show that
    // the two texts do not share their bookmark ids.
    const std::string body = "<w:docPartBody><w:p><w:bookmarkEnd w:id=\"1\"/><w:r><w:t>Entry text</w:t></w:r></w:p>"
                             "</w:docPartBody>";
    Document d = open(
        {{"word/_rels/document.xml.rels",
          "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"" + std::string(REL) + "glossaryDocument\" Target=\"http://example.org/g\" "
          "TargetMode=\"External\"/><Relationship Id=\"rId2\" Type=\"" + std::string(REL) +
          "glossaryDocument\" Target=\"glossary/document.xml\"/></Relationships>"},
         {"word/glossary/document.xml",
          "<w:glossaryDocument" + std::string(NS) + "><w:docParts>" +
          doc_part("<w:name w:val=\"Signature\"/><w:category><w:name w:val=\"General\"/><w:gallery w:val=\"autoTxt\"/>"
                   "</w:category><w:types><w:type w:val=\"autoExp\"/><w:type w:val=\"bogus\"/><w:type w:val=\"autoExp\"/>"
                   "</w:types><w:behaviors><w:behavior w:val=\"p\"/></w:behaviors><w:guid w:val=\"{1}\"/>",
                   body) +
          doc_part("<w:name w:val=\"" + long_name + "\"/><w:description w:val=\"" + long_name + "\"/><w:style w:val=\"" +
                       long_name + "\"/>",
                   body) +
          doc_part("", body) +
          doc_part("<w:name w:val=\"No body\"/>", "") + "</w:docParts></w:glossaryDocument>"}},
        "<w:p><w:bookmarkStart w:id=\"1\" w:name=\"here\"/><w:r><w:t>Body</w:t></w:r><w:bookmarkEnd w:id=\"1\"/></w:p>");
    ASSERT_EQ(d.glossary.size(), 2u);
    const auto& sig = d.glossary[0];
    EXPECT_EQ(sig.name, "Signature");
    EXPECT_EQ(sig.gallery, "autoTxt");
    // The category has a w:name of its own, which must not be confused with the name of the entry.
    EXPECT_EQ(sig.category, "General");
    EXPECT_EQ(sig.guid, "{1}");
    // The unknown type "bogus" is left out, and autoExp, given twice, is listed once.
    EXPECT_EQ(sig.types, (std::vector<std::string>{"autoExp"}));
    EXPECT_EQ(sig.behaviors, (std::vector<std::string>{"p"}));
    EXPECT_EQ(sig.blocks.front()->para()->plain_text(), "Entry text");
    // Each text is cut to its first 1024 characters.
    EXPECT_EQ(d.glossary[1].name.size(), 1024u);
    EXPECT_EQ(d.glossary[1].description.size(), 1024u);
    EXPECT_EQ(d.glossary[1].style.size(), 1024u);
    // The entry's bookmark end is not paired with the body's start of that id.
    for (const auto& o : sig.blocks.front()->para()->objects)
        EXPECT_FALSE(o.is<scribola_doc::InlineObject::BookmarkEnd>());

    // A glossary under another content type is not read.
    Document typed = open({{"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                                   "<Override PartName=\"/word/glossary/document.xml\" ContentType=\"text/plain\"/></Types>"},
                           {"word/_rels/document.xml.rels", rels({{"glossaryDocument", "glossary/document.xml"}})},
                           {"word/glossary/document.xml", "<w:glossaryDocument" + std::string(NS) + "><w:docParts>" +
                                                          doc_part("<w:name w:val=\"A\"/>", body) + "</w:docParts></w:glossaryDocument>"}});
    EXPECT_TRUE(typed.glossary.empty());
}

TEST(ReadParts, AGlossaryMoveDoesNotCompleteTheBodys) {
    // The body moves text away under the name "m"; only a glossary entry has
    // a destination of that name, so the body's move is a plain deletion.
    const std::string entry =
        "<w:docPartBody><w:p><w:moveToRangeStart w:id=\"2\" w:name=\"m\"/><w:moveTo w:author=\"Bo\"><w:r>"
        "<w:t>there</w:t></w:r></w:moveTo><w:moveToRangeEnd w:id=\"2\"/></w:p></w:docPartBody>";
    // The ids of the two ranges differ, 1 in the body and 2 in the entry; only the name "m" could
    // link them.
    Document d = open({{"word/_rels/document.xml.rels", rels({{"glossaryDocument", "glossary/document.xml"}})},
                       {"word/glossary/document.xml", "<w:glossaryDocument" + std::string(NS) + "><w:docParts>" +
                                                      doc_part("<w:name w:val=\"A\"/>", entry) +
                                                      "</w:docParts></w:glossaryDocument>"}},
                      "<w:p><w:moveFromRangeStart w:id=\"1\" w:name=\"m\"/><w:moveFrom w:author=\"Bo\"><w:r>"
                      "<w:t>here</w:t></w:r></w:moveFrom><w:moveFromRangeEnd w:id=\"1\"/></w:p>");
    ASSERT_EQ(d.glossary.size(), 1u);
    // A run refers to its deletion by an index into the document's revisions, so the record itself
    // is looked up there.
    const auto& from = d.body.front()->para()->runs.front().props.del;
    ASSERT_TRUE(from);
    EXPECT_FALSE(d.revisions.get()[*from].move_name);
    // Covers the glossary's side as well: no revision in the document may still carry a move name.
    // The message dereferences move_name, which is fine because it is evaluated only when the
    // check fails, that is, when a name is set.
    for (const auto& r : d.revisions.get())
        EXPECT_FALSE(r.move_name) << *r.move_name;
}

} // namespace read_parts_test
