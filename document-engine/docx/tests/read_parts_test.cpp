// The package-level parts the reader takes besides the body: properties and
// comments with their companion parts.
#include <gtest/gtest.h>

#include "scribola_doc/para.hpp"
#include "scribola_docx/read.hpp"

namespace read_parts_test {

using scribola_doc::Document;
using Parts = std::vector<std::pair<std::string, std::string>>;

constexpr std::string_view REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
constexpr std::string_view NS =
    " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\""
    " xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\"";

std::string rels(const std::vector<std::pair<std::string, std::string>>& list) {
    std::string out = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    int n = 0;
    for (const auto& [type, target] : list)
        out += "<Relationship Id=\"rId" + std::to_string(++n) + "\" Type=\"" +
               (type.find('/') == std::string::npos ? std::string(REL) + type : type) + "\" Target=\"" + target + "\"/>";
    return out + "</Relationships>";
}

Document open(Parts parts, const std::string& body = "<w:p/>") {
    parts.emplace_back("word/document.xml", "<w:document" + std::string(NS) + "><w:body>" + body + "</w:body></w:document>");
    std::map<std::string, std::vector<std::uint8_t>> bytes;
    for (auto& [k, v] : parts)
        bytes[k] = std::vector<std::uint8_t>(v.begin(), v.end());
    auto d = scribola_docx::read::read_main_part(scribola_docx::package::Package::from_parts(std::move(bytes)));
    EXPECT_TRUE(d) << (d ? "" : d.error().text());
    return d ? std::move(*d) : Document::new_();
}

std::string kept(const Document& d, const std::string& key) {
    auto it = d.passthrough.find(key);
    return it == d.passthrough.end() ? "(none)" : std::string(it->second->begin(), it->second->end());
}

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
    const auto& core = d.core.get();
    EXPECT_EQ(core.title, "Report");
    EXPECT_EQ(core.creator, "Bea");
    EXPECT_EQ(core.revision, 12u);
    EXPECT_EQ(core.created, "2024-01-01T00:00:00Z");
    EXPECT_EQ(kept(d, "scribola:app.kept"), "Template\tNormal.dotm\nManager\tM\n");
    EXPECT_EQ(d.custom_props, (std::vector<scribola_doc::CustomProp>{
                                  {"Project", "lpwstr", "Orion"},
                                  {"List", "raw", "<vt:vector size=\"1\" baseType=\"lpwstr\"><vt:lpwstr>a&amp;b</vt:lpwstr></vt:vector>"}}));

    for (auto [text, want] : {std::pair{"abc", 0u}, {"-4", 0u}, {" 7 ", 7u}, {"99999999999", 4294967295u}}) {
        Document r = open({{"docProps/core.xml", std::string("<c xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/"
                                                             "metadata/core-properties\"><cp:revision>") +
                                                     text + "</cp:revision></c>"}});
        EXPECT_EQ(r.core.get().revision, want) << text;
    }
    EXPECT_EQ(kept(open({}), "scribola:app.kept"), "(none)");
}

std::string comments_part(const std::string& inner) { return "<w:comments" + std::string(NS) + ">" + inner + "</w:comments>"; }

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

TEST(ReadParts, CommentIds) {
    using List = std::vector<std::pair<std::uint32_t, std::string>>;
    struct Case {
        std::vector<std::string> ids;
        List want;
    };
    const Case cases[] = {
        {{"0", "0", "5"}, {{0, "c0"}, {5, "c2"}}},
        {{"abc", "1"}, {{0, "c0"}, {1, "c1"}}},
        {{"1", "abc"}, {{0, "c1"}, {1, "c0"}}},
        {{"+7", "-1"}, {{0, "c1"}, {7, "c0"}}},
        {{"0", "x", "y"}, {{0, "c0"}, {1, "c1"}, {2, "c2"}}},
    };
    for (const auto& c : cases) {
        std::string inner;
        for (std::size_t i = 0; i < c.ids.size(); ++i)
            inner += comment(c.ids[i], "c" + std::to_string(i));
        Document d = open({{"word/_rels/document.xml.rels", rels({{"comments", "comments.xml"}})},
                           {"word/comments.xml", comments_part(inner)}});
        EXPECT_EQ(comment_texts(d), c.want) << c.ids.front() << " " << c.ids.back();
    }
}

TEST(ReadParts, CommentThreadsStatesAndMarkers) {
    const std::string ex_ns = " xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\"";
    const std::string cid_ns = " xmlns:w16cid=\"http://schemas.microsoft.com/office/word/2016/wordml/cid\"";
    const std::string cex_ns = " xmlns:w16cex=\"http://schemas.microsoft.com/office/word/2018/wordml/cex\"";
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
    EXPECT_EQ(c.at(1).durable_id, "0A1B2C3D");
    EXPECT_EQ(c.at(1).date_utc, "2024-03-01T09:30:00Z");
    EXPECT_EQ(c.at(1).author, "Ann");
    EXPECT_EQ(c.at(2).parent, 1u);
    EXPECT_FALSE(c.at(2).resolved);
    EXPECT_FALSE(c.at(2).durable_id);
    EXPECT_FALSE(c.at(3).parent);
    EXPECT_FALSE(c.at(3).durable_id);
    EXPECT_EQ(d.parts.at(c.at(4).part).kind, scribola_doc::PartKind::Comment);
    // The body's markers find the comment the part gave.
    bool marked = false;
    for (const auto& o : d.body.front()->para()->objects)
        if (const auto* s = o.as<scribola_doc::InlineObject::CommentStart>())
            marked = s->id == 2;
    EXPECT_TRUE(marked);

    // A comments part that does not parse leaves the document without comments.
    Document broken = open({{"word/_rels/document.xml.rels", rels({{"comments", "comments.xml"}})},
                            {"word/comments.xml", "<w:comments"}});
    EXPECT_TRUE(broken.comments.get().empty());
}

} // namespace read_parts_test
