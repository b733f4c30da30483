/*
 * Checks how parts and markup that the document model doesn't hold travel from the passthrough
 * store into a newly written package. Most tests fill a WriteCtx by hand and call the embed
 * functions directly: names are chosen, parts are copied into story_parts and relationships are
 * rewritten. Those calls also change the context, so the calls within a test depend on one another
 * and can't be reordered freely. One test works on a whole file instead: a Python script makes it,
 * and its zip entries are compared before and after a save.
 */
#include <gtest/gtest.h>

#include <set>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "core_zip/zip.hpp"
#include "scribola_docx/package.hpp"
#include "scribola_docx/read.hpp"
#include "scribola_docx/write.hpp"
#include "test_peer/support.hpp"
#include "test_peer/warnings.hpp"
#include "write/ctx.hpp"

namespace {

namespace fs = std::filesystem;
using scribola_doc::Document;
using scribola_docx::Flavor;
namespace w = scribola_docx::write;

TEST(WriteKept, NamesAndTargets) {
    struct Target {
        const char *from, *to, *want;
    };
    // A target is written relative to the folder of the source part, so word/a/b/x.xml goes up two
    // folders to reach word/c.xml. An empty source stands for the package root. The row with a
    // colon needs its leading ./ because a URI reference starting with a: would be read as having
    // a scheme.
    for (const auto& c : std::vector<Target>{{"word/document.xml", "word/embeddings/oleObject1.bin", "embeddings/oleObject1.bin"},
                                             {"word/document.xml", "customXml/item1.xml", "../customXml/item1.xml"},
                                             {"", "customXml/item1.xml", "customXml/item1.xml"},
                                             {"", "a:b/c.xml", "./a:b/c.xml"},
                                             {"word/a/b/x.xml", "word/c.xml", "../../c.xml"}})
        EXPECT_EQ(w::relative_target(c.from, c.to), c.want) << c.from << " -> " << c.to;

    Document d = Document::new_();
    w::WriteCtx ctx;
    ctx.doc = &d;
    // The main part's name is reserved before the rows run, which is why a kept part called
    // word/document.xml comes back as word/document_2.xml.
    ctx.taken_names.insert("word/document.xml");
    struct Name {
        const char* source;
        std::string want;
    };
    // The rows share one context, so a result depends on the rows before it. The same source asked
    // for three times gives oleObject1.bin, then _2 and _3. Four sources that can't stay under
    // their own name share the numbering of word/embeddings/part.xml, up to part_4.xml for
    // "../..".
    for (const auto& c : std::vector<Name>{
             {"word/embeddings/oleObject1.bin", "word/embeddings/oleObject1.bin"},
             {"word/embeddings/oleObject1.bin", "word/embeddings/oleObject1_2.bin"},
             {"word/embeddings/oleObject1.bin", "word/embeddings/oleObject1_3.bin"},
             {"word/header1.xml", "word/embeddings/part.xml"},
             {"_rels/x.xml", "word/embeddings/part_2.xml"},
             {"docProps/custom.xml", "word/embeddings/part_3.xml"},
             {"docProps/thumbnail.jpeg", "docProps/thumbnail.jpeg"},
             {"word/./embeddings/../a%2Fb.", "word/embeddings/a_b_"},
             {"word/document.xml", "word/document_2.xml"},
             // Names the zip writer would refuse: control characters, NUL, broken UTF-8.
             {"word/a\x01" "b.xml", "word/a_b.xml"},
             {"word/\xff\xfe.bin", "word/__.bin"},
             {"../..", "word/embeddings/part_4.xml"},
         })
        EXPECT_EQ(w::embed::kept_part_name(ctx, c.source), c.want) << c.source;
    // The length is passed because the literal holds a NUL: built from the pointer alone, the
    // string would end after "word/n".
    std::string nul("word/n\0l.xml", 12);
    EXPECT_EQ(w::embed::kept_part_name(ctx, nul), "word/n_l.xml");
    // With every number of a name taken, each further copy still has a name of its own.
    ctx.name_counters["word/embeddings/oleObject1.bin"] = UINT32_MAX - 1;
    // The counter now stands at 4294967294, so one number is left. The three calls must still give
    // three different names, and the set would shrink if one were handed out twice.
    std::set<std::string> last;
    for (int i = 0; i < 3; ++i)
        last.insert(w::embed::kept_part_name(ctx, "word/embeddings/oleObject1.bin"));
    EXPECT_EQ(last.size(), 3u);
    EXPECT_TRUE(last.count("word/embeddings/oleObject1_4294967295.bin"));
}

// The two parts point at each other. Following relationships comes to an end because a part
// already copied under the same names is reused rather than copied again.
TEST(WriteKept, CopiesFollowRelationshipsOnceEach) {
    Document d = Document::new_();
    // Puts the bytes where copy_kept_part looks for them: in passthrough, under the full part
    // name.
    auto keep = [&](const std::string& name, std::string bytes) {
        d.passthrough[name] = scribola_doc::Bytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    };
    keep("word/a.xml", "<a/>");
    keep("word/sub/b.xml", "<b/>");
    w::WriteCtx ctx;
    ctx.doc = &d;
    // The three relationships cover a part that is held, an external address (the last field is
    // true) and a part with no bytes in passthrough.
    ctx.kept_parts["word/a.xml"] = {"application/x-a",
                                     {{"rId7", "urn:t", "word/sub/b.xml", false},
                                      {"rId8", "urn:x", "https://example.org/", true},
                                      {"rId9", "urn:t", "word/missing.xml", false}}};
    // The empty content type makes the copy fall back to application/octet-stream, and the
    // relationship back to word/a.xml closes the circle.
    ctx.kept_parts["word/sub/b.xml"] = {"", {{"rId1", "urn:back", "word/a.xml", false}}};
    std::vector<std::size_t> queued;
    // Finished copies are remembered in the third argument. Passing ctx.kept_names again further
    // down is what makes the later call return this copy.
    auto copy = w::embed::copy_kept_part(ctx, "word/a.xml", ctx.kept_names, queued);
    ASSERT_TRUE(copy);
    EXPECT_EQ(*copy, "word/a.xml");
    ASSERT_EQ(ctx.story_parts.size(), 2u);
    // The queue holds indices into story_parts: a.xml is 0 and b.xml, found through it, is 1.
    EXPECT_EQ(queued, (std::vector<std::size_t>{0, 1}));
    const auto& a = ctx.story_parts[0];
    EXPECT_EQ(a.content_type, "application/x-a");
    ASSERT_EQ(a.rels.rels.size(), 2u); // the missing target is dropped
    // The id stays rId7 because the copied bytes may refer to it. The target is rewritten relative
    // to word/, so word/sub/b.xml becomes sub/b.xml, while an external target is left as it is.
    EXPECT_EQ(a.rels.rels[0], (scribola_docx::package::Rel{"rId7", "urn:t", "sub/b.xml", false}));
    EXPECT_EQ(a.rels.rels[1], (scribola_docx::package::Rel{"rId8", "urn:x", "https://example.org/", true}));
    const auto& b = ctx.story_parts[1];
    EXPECT_EQ(b.name, "word/sub/b.xml");
    EXPECT_EQ(b.content_type, "application/octet-stream");
    EXPECT_EQ(b.rels.rels, (std::vector<scribola_docx::package::Rel>{{"rId1", "urn:back", "../a.xml", false}}));
    // Asked again under the same names: the same copy, nothing queued.
    EXPECT_EQ(w::embed::copy_kept_part(ctx, "word/a.xml", ctx.kept_names, queued), copy);
    EXPECT_EQ(ctx.story_parts.size(), 2u);
    // A part asked for directly that has no bytes gives no copy, unlike a missing target inside a
    // kept part, which just loses its relationship.
    EXPECT_FALSE(w::embed::copy_kept_part(ctx, "word/missing.xml", ctx.kept_names, queued));
}

// Unpacks a zip into a map from entry name to bytes. GoogleTest's ASSERT macros need a function
// returning void, so a failed open is recorded with EXPECT and then left through the early return,
// before r is dereferenced.
std::map<std::string, std::string> entries(const std::string& zip_bytes) {
    std::map<std::string, std::string> out;
    auto r = core_zip::Reader::open(zip_bytes);
    EXPECT_TRUE(r);
    if (!r)
        return out;
    for (std::size_t i = 0; i < r->entries().size(); ++i) {
        auto data = r->read(i, 1 << 24, 4096);
        // An entry that can't be read reports nothing here; the caller sees it as a missing name.
        if (data)
            out[r->entries()[i].name] = std::string(data->data.begin(), data->data.end());
    }
    return out;
}

// A committed script writes the package; what the model does not hold (the
// macro project, custom XML, the font table, an embedded object, an unchanged
// glossary) comes back byte for byte, with the relationships that lead to it.
TEST(PeerKeptParts, WhatTheModelDoesNotHoldComesBackUnchanged) {
    // DOCX_TEST_DATA replaces the data folder. The default is a relative path, so without the
    // variable the test has to run from the folder that holds document-engine.
    const char* dir_env = std::getenv("DOCX_TEST_DATA");
    fs::path script = fs::path(dir_env ? dir_env : "document-engine/docx/tests/data") / "kept_fixture.py";
    ASSERT_TRUE(fs::exists(script)) << script;
    test_peer::TempDir dir("docx-kept");
    fs::path file = dir.path() / "kept.docm";
    // The script gets the output path as its argument and must create the file there before it is
    // read below.
    auto made = test_peer::python(test_peer::read_file(script), {file.string()});
    ASSERT_TRUE(made.ok) << made.out;
    std::string original = test_peer::read_file(file);
    auto d = scribola_docx::read::read(original);
    ASSERT_TRUE(d) << d.error().text();
    auto source = entries(original);

    auto saved = w::write_as(*d, Flavor::MacroDocument);
    ASSERT_TRUE(saved);
    auto ours = entries(*saved);
    for (const char* name : {"word/vbaProject.bin", "word/vbaData.xml", "customXml/item1.xml",
                             "customXml/itemProps1.xml", "word/fontTable.xml", "word/people.xml",
                             "word/embeddings/oleObject1.bin", "word/glossary/document.xml"}) {
        // Presence is checked before the bytes because operator[] adds an empty entry for a
        // missing name, and two missing parts would then compare equal.
        EXPECT_TRUE(ours.count(name)) << name;
        EXPECT_EQ(ours[name], source[name]) << name;
    }
    // The embedded object's face is the picture the model shows: one part.
    EXPECT_EQ(ours["word/media/image1.png"], source["word/media/image1.png"]);
    // Counting by content rather than by name also finds a second copy of the picture stored under
    // another name.
    std::size_t pictures = 0;
    for (const auto& [name, bytes] : ours)
        pictures += bytes == source["word/media/image1.png"];
    EXPECT_EQ(pictures, 1u);

    // Targets are relative to word/, hence ../customXml/item1.xml. The pieces that begin with a
    // slash also pin the end of the relationship type.
    std::string main_rels = ours["word/_rels/document.xml.rels"];
    for (const char* target : {R"(Target="vbaProject.bin")", R"(Target="../customXml/item1.xml")",
                               R"(Target="fontTable.xml")", R"(Target="people.xml")",
                               R"(/oleObject" Target="embeddings/oleObject1.bin")", R"(/image" Target="media/image1.png")",
                               R"(/glossaryDocument" Target="glossary/document.xml")"})
        EXPECT_NE(main_rels.find(target), std::string::npos) << target << "\n" << main_rels;
    // Parts reached through a kept part come along with a .rels part of their own: vbaData.xml
    // through the macro project, itemProps1.xml through item1.xml.
    EXPECT_NE(ours["word/_rels/vbaProject.bin.rels"].find(R"(Target="vbaData.xml")"), std::string::npos);
    EXPECT_NE(ours["customXml/_rels/item1.xml.rels"].find(R"(Target="itemProps1.xml")"), std::string::npos);
    EXPECT_NE(ours["[Content_Types].xml"].find("application/vnd.ms-word.document.macroEnabled.main+xml"),
              std::string::npos);

    // Read back, our save keeps them as well.
    auto again = scribola_docx::read::read(*saved);
    ASSERT_TRUE(again) << again.error().text();
    auto twice = w::write_as(*again, Flavor::MacroDocument);
    ASSERT_TRUE(twice);
    // The zips are compared whole, so entry order and headers must come out the same too, not just
    // the contents of the parts.
    EXPECT_TRUE(*twice == *saved) << "a second save differs";

    // A plain document can't hold macros: the project stays out, with a warning.
    test_peer::take_warnings();
    // The warnings of the earlier steps were taken just before this save, so the count of one
    // below belongs to this save alone.
    auto plain = w::write_as(*d, Flavor::Document);
    ASSERT_TRUE(plain);
    auto plain_entries = entries(*plain);
    EXPECT_FALSE(plain_entries.count("word/vbaProject.bin"));
    EXPECT_FALSE(plain_entries.count("word/vbaData.xml"));
    EXPECT_EQ(plain_entries["word/fontTable.xml"], source["word/fontTable.xml"]);
    auto warnings = test_peer::take_warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, "docx: Document can't hold macros; the VBA project is left out");
}

} // namespace

namespace {

TEST(WriteKept, EmbeddedObjectMarkupFitsTheNewPackage) {
    Document d = Document::new_();
    std::string ole = "OLE bytes";
    d.passthrough["word/embeddings/oleObject1.bin"] = scribola_doc::Bytes(std::vector<std::uint8_t>(ole.begin(), ole.end()));
    w::WriteCtx ctx;
    ctx.doc = &d;
    ctx.kept_parts["word/embeddings/oleObject1.bin"] = {"application/vnd.openxmlformats-officedocument.oleObject", {}};
    scribola_doc::graphic::Embedded kept;
    // The fragment uses the w, v, o and r prefixes without declaring them, and embedded_markup has
    // to accept it that way.
    kept.xml = R"(<w:object><v:shape id="s1" style="width:10pt"><v:imagedata o:title=""/></v:shape>)"
               R"(<o:OLEObject Type="Embed" ProgID="Package" r:id="rId7"/></w:object>)";
    kept.refs = {{"rId7", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/oleObject",
                  "word/embeddings/oleObject1.bin", false}};
    w::PartRels rels;
    // With rId1 taken in the part that receives the object, the object's rId7 becomes rId2, and
    // markup and relationship list must agree on it.
    rels.rels.push_back({"rId1", "urn:other", "x.xml", false});
    auto tree = w::embed::embedded_markup(ctx, kept, rels, w::embed::Placement{"A chart", 20, 10, {}});
    ASSERT_TRUE(tree);
    std::string xml = tree->to_xml();
    EXPECT_NE(xml.find(R"(r:id="rId2")"), std::string::npos) << xml;
    EXPECT_NE(xml.find(R"(alt="A chart")"), std::string::npos) << xml;
    ASSERT_EQ(rels.rels.size(), 2u);
    EXPECT_EQ(rels.rels[1].target, "embeddings/oleObject1.bin");
    ASSERT_EQ(ctx.story_parts.size(), 1u);
    EXPECT_EQ(ctx.story_parts[0].bytes, ole);
    // The same object again gets parts of its own.
    w::PartRels second;
    // The relationship list is new but the context is the same. The bytes are stored a second time
    // instead of being shared, so the name moves on to oleObject1_2.bin.
    ASSERT_TRUE(w::embed::embedded_markup(ctx, kept, second, std::nullopt));
    ASSERT_EQ(ctx.story_parts.size(), 2u);
    EXPECT_EQ(ctx.story_parts[1].name, "word/embeddings/oleObject1_2.bin");

    // Markup that does not stand on its own, or whose part is gone, is left out.
    test_peer::take_warnings();
    // The rows fail in three ways: closing tags that would break out of the surrounding paragraph,
    // two roots instead of one, and an rId9 that kept.refs doesn't list.
    for (std::string bad : {std::string(R"(<w:object></w:p><w:p>)"), std::string(R"(<w:object/><w:object/>)"),
                            std::string(R"(<w:object><o:OLEObject r:id="rId9"/></w:object>)")}) {
        scribola_doc::graphic::Embedded e{bad, kept.refs};
        w::PartRels r;
        EXPECT_FALSE(w::embed::embedded_markup(ctx, e, r, std::nullopt)) << bad;
    }
    EXPECT_EQ(test_peer::take_warnings().size(), 3u);
}

} // namespace

namespace {

TEST(WriteKept, PlacementOfKeptMarkup) {
    scribola_doc::para::Float f;
    f.x = 12.5f;
    f.y = 3;
    // The old left and width are dropped, position and mso-position-horizontal stay, and the new
    // values are appended in points: x = 12.5 becomes margin-left:12.5pt.
    EXPECT_EQ(w::embed::vml_style("position:absolute;left:10pt;width:50pt;mso-position-horizontal:center", f, 40, 20),
              "position:absolute;mso-position-horizontal:center;margin-left:12.5pt;margin-top:3pt;width:40pt;height:20pt");
    f.rot = -90;
    f.flip_h = true;
    // A turn of -90 degrees is written as 270. f still holds its offsets, but this style has no
    // position:absolute and no margins are written.
    EXPECT_EQ(w::embed::vml_style("", f, 1, 1), "width:1pt;height:1pt;rotation:270;flip:x");
    // Whole numbers lose their decimals and NaN becomes 0. A tiny negative value rounds to zero
    // but keeps its sign.
    EXPECT_EQ(w::embed::fmt_pt(3.0), "3");
    EXPECT_EQ(w::embed::fmt_pt(std::nan("")), "0");
    EXPECT_EQ(w::embed::fmt_pt(-0.001), "-0");

    Document d = Document::new_();
    w::WriteCtx ctx;
    ctx.doc = &d;
    // The document's shapes hold ids up to 4: kept markup takes the next.
    ctx.drawing.seeded = true;
    ctx.drawing.drawing_ids = 4;
    auto tree = scribola_docx::xml::parse(
        R"(<wp:inline xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main">)"
        R"(<wp:extent cx="1" cy="1"/><wp:docPr id="1" name="x"/><a:xfrm rot="5"><a:ext cx="1" cy="1"/></a:xfrm></wp:inline>)");
    ASSERT_TRUE(tree);
    scribola_doc::para::Float turned;
    turned.rot = 90;
    w::embed::place_kept_markup(ctx, *tree, w::embed::Placement{"Alt", 100, 50, turned});
    std::string xml = tree->to_xml();
    // A point is 12700 EMU, so 100 by 50 points is 1270000 by 635000. Turned by 90 degrees about
    // its centre, the box is 635000 wide and 1270000 tall: each side moves by (635000 - 1270000) /
    // 2 = -317500, and top and bottom by +317500.
    EXPECT_NE(xml.find(R"(<wp:extent cx="1270000" cy="635000"/><wp:effectExtent l="-317500" t="317500" r="-317500" b="317500"/>)"),
              std::string::npos) << xml;
    EXPECT_NE(xml.find(R"(<wp:docPr id="5" name="x" descr="Alt"/>)"), std::string::npos) << xml;
    // DrawingML counts angles in sixty-thousandths of a degree: 90 * 60000 = 5400000 replaces the
    // old rot of 5.
    EXPECT_NE(xml.find(R"(<a:xfrm rot="5400000"><a:ext cx="1270000" cy="635000"/>)"), std::string::npos) << xml;
    // A turn that rounds to no sixty-thousandth of a degree is none.
    auto xfrm = scribola_docx::xml::parse(
        R"(<a:xfrm xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" rot="5400000"/>)");
    ASSERT_TRUE(xfrm);
    scribola_doc::para::Float barely;
    // 0.000001 * 60000 = 0.06 rounds to 0, so the old rot must be removed, not left at 5400000.
    barely.rot = 0.000001f;
    w::embed::place_kept_markup(ctx, *xfrm, w::embed::Placement{"", 1, 1, barely});
    EXPECT_EQ(xfrm->attr("rot"), std::nullopt) << xfrm->to_xml();
    // A docPr without an id still takes its number.
    auto bare = scribola_docx::xml::parse(
        R"(<wp:docPr xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" name="y"/>)");
    ASSERT_TRUE(bare);
    w::embed::place_kept_markup(ctx, *bare, w::embed::Placement{"", 1, 1, {}});
    // The wp:docPr above took 5, so the count moves to 6 here although no id attribute is added.
    EXPECT_EQ(ctx.drawing.drawing_ids, 6u);
    EXPECT_EQ(bare->attr("id"), std::nullopt);

    // Ink recorded at 10 by 10 points and shown at 20 by 5 scales its offsets and extents.
    auto ink = scribola_docx::xml::parse(
        R"(<w14:contentPart xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main">)"
        R"(<w14:xfrm flipH="1"><a:off x="-100" y="100"/><a:ext cx="1000" cy="1000"/></w14:xfrm></w14:contentPart>)");
    ASSERT_TRUE(ink);
    // The factors are 20 / 10 = 2 across and 5 / 10 = 0.5 down, so x goes from -100 to -200 and y
    // from 100 to 50. The old flipH goes because the default Float has no flip.
    w::embed::scale_kept_ink(*ink, scribola_doc::para::Float{}, 10, 10, 20, 5);
    EXPECT_NE(ink->to_xml().find(R"(<w14:xfrm><a:off x="-200" y="50"/><a:ext cx="2000" cy="500"/></w14:xfrm>)"),
              std::string::npos) << ink->to_xml();
}

} // namespace
