// Drawings of small packages read into the model and written back: the
// placement of a frame, colours and fills, shapes and their text boxes,
// groups, kept chart markup, and the markup the writers give.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <cmath>

#include "read/drawing.hpp"
#include "read_support.hpp"
#include "scribola_doc/object_helpers.hpp"
#include "scribola_docx/chart_spec.hpp"
#include "scribola_docx/smart_art.hpp"
#include "scribola_docx/read.hpp"
#include "scribola_docx/write.hpp"
#include "scribola_docx/xml.hpp"
#include "write/ctx.hpp"
#include "write/drawing.hpp"
#include "write/drawing_wordml.hpp"
#include "scribola_docx/package.hpp"
#include "test_peer/rows.hpp"

namespace drawing_test {

using read_support::package_zip;
using read_support::rels_xml;
using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::props::Rgb;
using scribola_doc::wrap::WrapMode;
namespace xml = scribola_docx::xml;

// The eight signature bytes of a PNG file followed by four characters '0', twelve bytes in all.
// There is no zero byte among them, so the constant also converts whole to a std::string; doc_of
// and the size check in the writer test both rely on the length of 12.
constexpr const char* PNG = "\x89PNG\r\n\x1a\n0000";

// Builds one xmlns attribute for each namespace the xml module knows, each with a leading space so
// that the result can be put straight after a tag name. Fragments parsed on their own need it,
// since they use prefixes such as a:, wps: and w14: with no document around them to declare these.
std::string declarations() {
    std::string out;
    for (const auto& ns : xml::namespaces())
        out += std::string(" xmlns:") + std::string(ns.prefix) + "=\"" + std::string(ns.uri) + "\"";
    return out;
}

// A package whose body holds the paragraph content, with one picture part
// (rId7) and, when given, more relationships and parts.
Document read_doc(const std::string& content, std::vector<std::vector<std::string>> rels = {},
                  std::vector<std::pair<std::string, std::string>> parts = {}) {
    // A row holds the id, the type and the target, and may have the target mode as a fourth entry.
    // The id rId7 is taken in every package built here, so a caller has to choose other ids for
    // its own relationships.
    rels.push_back({"rId7", "image", "media/pic.png"});
    // The content is placed inside one w:p, so it must be what a paragraph may hold: runs, or
    // alternate content standing directly in it.
    parts.emplace_back("word/document.xml", "<w:document" + declarations() + "><w:body><w:p>" + content +
                                                "</w:p></w:body></w:document>");
    parts.emplace_back("word/_rels/document.xml.rels", rels_xml(rels));
    parts.emplace_back("word/media/pic.png", PNG);
    parts.emplace_back("_rels/.rels", read_support::package_rels());
    // The whole package goes through the public reader, so relationships, media and the theme are
    // resolved as for a real file. If reading fails, the failure is recorded and an empty document
    // is returned, which lets the callers' own checks go on without touching a missing value.
    auto d = scribola_docx::read::read(package_zip(parts));
    EXPECT_TRUE(d) << d.error().text();
    return d ? std::move(*d) : Document{};
}

// Takes the first object of the first paragraph that has one and passes over blocks that are no
// paragraphs. The result is null when nothing was read, which several tests expect. It points into
// the document, which therefore has to outlive it.
const InlineObject* first_object(const Document& d) {
    for (const auto& b : d.body)
        if (const auto* p = b->para(); p && !p->objects.empty())
            return &p->objects.front();
    return nullptr;
}

// A picture graphic that embeds rId7. The extra markup lands directly after a:blip inside
// pic:blipFill, the place where a crop (a:srcRect) stands.
std::string pic(const std::string& extra = "") {
    return "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
           "<pic:nvPicPr><pic:cNvPr id=\"0\" name=\"p\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill>"
           "<a:blip r:embed=\"rId7\"/>" +
           extra + "</pic:blipFill><pic:spPr/></pic:pic></a:graphicData></a:graphic>";
}

// A floating frame of 1270000 by 635000 EMU, which at 12700 EMU to the point is 100 by 50 pt. The
// attributes go into the wp:anchor tag and the children come before the extent, so a case can add
// positions and wrap elements without repeating the rest.
std::string anchor(const std::string& attrs, const std::string& children, const std::string& graphic = pic()) {
    return "<w:r><w:drawing><wp:anchor " + attrs + ">" + children +
           "<wp:extent cx=\"1270000\" cy=\"635000\"/><wp:docPr id=\"5\" name=\"x\"/>" + graphic +
           "</wp:anchor></w:drawing></w:r>";
}

// Returns a reference into the document, so the argument must be a named document and not a
// temporary. When the first object is missing or is no picture, the failure is recorded and an
// empty static image is returned, so the caller's comparisons fail normally and nothing null is
// followed.
const InlineObject::Image& image_of(const Document& d) {
    static const InlineObject::Image none;
    const auto* o = first_object(d);
    const auto* im = o ? o->as<InlineObject::Image>() : nullptr;
    EXPECT_TRUE(im);
    return im ? *im : none;
}

// The writer's conversion takes a length in points with a lower and an upper limit in points, and
// multiplies by 12700 after limiting: 1.5 pt gives 19050. Limiting first is what turns an endless
// length into a finite number, 14400 × 12700 = 182880000, which still fits 32 bits.
TEST(DrawingPlacement, LengthsInEmuAreClampedAndOnlyNotANumberIsZero) {
    using scribola_docx::write::emu;
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(emu(1.5f, 0, 14400), 19050);
    EXPECT_EQ(emu(inf, 0, 14400), 14400 * 12700);
    EXPECT_EQ(emu(-inf, -14400, 14400), -14400 * 12700);
    EXPECT_EQ(emu(inf, 0, 100), 100 * 12700);
    // Not-a-number has no order against either limit, so limiting cannot place it, and converting
    // it to an integer would be undefined. It needs a result of its own, which is 0.
    EXPECT_EQ(emu(std::nanf(""), 0, 14400), 0);
}

// Each case supplies attributes and children for anchor(), and its check receives the placement
// that came out of the full reader. An ASSERT inside a check leaves that check alone; the loop
// goes on with the next case.
TEST(DrawingPlacement, AnchorsFloatAsTheirAttributesSay) {
    struct Case {
        const char* name;
        std::string attrs, children;
        std::function<void(const scribola_doc::para::Float&)> check;
    };
    using scribola_doc::wrap::FloatAlign;
    using scribola_doc::wrap::RelativeFrom;
    // The flag is compared as written: "false" is off, but "False" is not that word and so counts
    // as on. For the stacking height a leading plus is accepted, while 4294967296 is 2 to the
    // power of 32, one more than 32 bits hold, and falls back to 0 instead of wrapping round.
    const std::vector<Case> cases = {
        {"no wrap element floats square", "", "", [](const auto& f) {
             EXPECT_EQ(f.wrap, WrapMode::Square);
             EXPECT_EQ(f.wrap_text, scribola_doc::wrap::WrapText::BothSides);
         }},
        {"behindDoc decides wrapNone", "behindDoc=\"1\"", "<wp:wrapNone/>",
         [](const auto& f) { EXPECT_EQ(f.wrap, WrapMode::BehindText); }},
        {"exact flag values", "behindDoc=\"False\"", "<wp:wrapNone/>",
         [](const auto& f) { EXPECT_EQ(f.wrap, WrapMode::BehindText); }},
        {"in front", "behindDoc=\"false\"", "<wp:wrapNone/>",
         [](const auto& f) { EXPECT_EQ(f.wrap, WrapMode::InFrontOfText); }},
        {"relative height", "relativeHeight=\"+7\"", "", [](const auto& f) { EXPECT_EQ(f.z, 7u); }},
        {"relative height overflow", "relativeHeight=\"4294967296\"", "", [](const auto& f) { EXPECT_EQ(f.z, 0u); }},
        {"positions and alignments",
         "",
         "<wp:positionH relativeFrom=\"paragraph\"><wp:align> center </wp:align></wp:positionH>"
         "<wp:positionV relativeFrom=\"character\"><wp:posOffset>25400</wp:posOffset></wp:positionV>",
         [](const auto& f) {
             // Some bases make sense in one direction only. A horizontal "paragraph" is read as
             // the column and a vertical "character" as the paragraph. The spaces around "center"
             // are ignored, and the offset of 25400 EMU is 2 pt.
             EXPECT_EQ(f.h_rel, RelativeFrom::Column);
             EXPECT_EQ(f.h_align, FloatAlign::Center);
             EXPECT_EQ(f.v_rel, RelativeFrom::Paragraph);
             EXPECT_FLOAT_EQ(f.y, 2);
         }},
        {"fallback offset of alternate content",
         "",
         "<mc:AlternateContent><mc:Choice Requires=\"wp14\"><wp:positionH relativeFrom=\"page\">"
         "<wp14:pctPosHOffset>1000</wp14:pctPosHOffset></wp:positionH></mc:Choice><mc:Fallback>"
         "<wp:positionH relativeFrom=\"page\"><wp:posOffset>127000</wp:posOffset></wp:positionH></mc:Fallback>"
         "</mc:AlternateContent>",
         [](const auto& f) {
             // The choice gives its position as a percentage and the fallback as a plain offset.
             // The offset is the one used: 127000 / 12700 = 10 pt.
             EXPECT_EQ(f.h_rel, RelativeFrom::Page);
             EXPECT_FLOAT_EQ(f.x, 10);
         }},
        {"distances", "distL=\"114300\" distR=\"228600\" distT=\"-5\" distB=\"99999999\"", "",
         [](const auto& f) {
             // The model has one distance for both sides, and the larger one is taken: 114300 EMU
             // is 9 pt and 228600 is 18 pt, so 18. The top distance of -5 is raised to 0, and
             // 99999999 EMU, about 7874 pt, is cut to 1584.
             EXPECT_FLOAT_EQ(f.dist, 18);
             EXPECT_FLOAT_EQ(f.dist_top, 0);
             EXPECT_FLOAT_EQ(f.dist_bottom, 1584);
         }},
        {"outside the cell", "layoutInCell=\"0\"", "", [](const auto& f) { EXPECT_TRUE(f.outside_cell); }},
        {"the default outline is no polygon",
         "",
         "<wp:wrapTight><wp:wrapPolygon><wp:start x=\"0\" y=\"0\"/><wp:lineTo x=\"0\" y=\"21600\"/>"
         "<wp:lineTo x=\"21600\" y=\"21600\"/><wp:lineTo x=\"21600\" y=\"0\"/><wp:lineTo x=\"0\" y=\"0\"/>"
         "</wp:wrapPolygon></wp:wrapTight>",
         [](const auto& f) {
             // The points run round the corners of the 21600 by 21600 square that stands for the
             // frame's own box. Such an outline says no more than the box does, so the wrap mode
             // is kept and the polygon is left empty.
             EXPECT_EQ(f.wrap, WrapMode::Tight);
             EXPECT_FALSE(f.wrap_polygon);
         }},
        {"an edited polygon is kept, its points clamped",
         "",
         "<wp:wrapThrough wrapText=\"left\"><wp:wrapPolygon edited=\"1\"><wp:start x=\"0\" y=\"0\"/>"
         "<wp:lineTo x=\"100000\" y=\"0\"/><wp:lineTo x=\"5\"/><wp:lineTo x=\"0\" y=\"21600\"/>"
         "</wp:wrapPolygon></wp:wrapThrough>",
         [](const auto& f) {
             EXPECT_EQ(f.wrap, WrapMode::Through);
             EXPECT_EQ(f.wrap_text, scribola_doc::wrap::WrapText::Left);
             // Asserted before the polygon is followed, because the checks below would otherwise
             // read an empty optional.
             ASSERT_TRUE(f.wrap_polygon);
             EXPECT_TRUE(f.wrap_polygon->edited);
             // Four points are given and three remain. The x of 100000 is limited to 86400, which
             // is four times the box width of 21600, and the point with x="5" has no y and is
             // dropped.
             EXPECT_EQ(f.wrap_polygon->points,
                       (std::vector<scribola_doc::wrap::IPoint>{{0, 0}, {86400, 0}, {0, 21600}}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The document is kept in a variable, since image_of returns a reference into it that the
        // check still uses.
        Document d = read_doc(anchor(c.attrs, c.children));
        c.check(image_of(d).float_);
    }
}

// An inline frame has neither position nor wrap element, yet its sizes, effect margins, crop and
// alternative text pass through the same limits as those of a floating one. The values here lie
// mostly outside the limits on purpose.
TEST(DrawingPlacement, InlineFramesCropsAltTextAndRotation) {
    Document d = read_doc(
        "<w:r><w:drawing><wp:inline distT=\"99\"><wp:extent cx=\"-100\" cy=\"200000000\"/>"
        "<wp:effectExtent l=\"19050\" t=\"-25400\" r=\"0\" b=\"0\"/>"
        "<wp:docPr id=\"1\" name=\"n\" title=\"T\" descr=\"\" hidden=\"1\"/>" +
        pic("<a:srcRect l=\"25000\" t=\"150000\" r=\"-5000\"/>") + "</wp:inline></w:drawing></w:r>");
    const auto& im = image_of(d);
    // The width of -100 EMU is raised to 0, and the height of 200000000 EMU, about 15748 pt, is
    // cut to 14400.
    EXPECT_FLOAT_EQ(im.w, 0);
    EXPECT_FLOAT_EQ(im.h, 14400);
    EXPECT_EQ(im.float_.wrap, WrapMode::Inline);
    EXPECT_EQ(im.alt, "T") << "an empty description gives way to the title";
    EXPECT_TRUE(im.float_.hidden);
    // Crop values are thousandths of a percent and are stored as fractions, in the order left,
    // top, right: 25000 becomes 0.25, 150000 is limited to the whole picture, and the negative
    // right side becomes 0.
    EXPECT_FLOAT_EQ(im.crop[0], 0.25f);
    EXPECT_FLOAT_EQ(im.crop[1], 1.0f);
    EXPECT_FLOAT_EQ(im.crop[2], 0.0f);
    // 19050 EMU is 1.5 pt. The top margin of -25400 would be -2 pt and is raised to 0.
    EXPECT_FLOAT_EQ(im.float_.effect[0], 1.5f);
    EXPECT_FLOAT_EQ(im.float_.effect[1], 0.0f) << "margins are never negative once finished";
    // The picture's bytes are stored once in the document's media, and the image refers to them by
    // the key they have there.
    ASSERT_EQ(d.media.size(), 1u);
    EXPECT_EQ(d.media.begin()->first, im.media);

    // A picture whose image the package lacks, or whose link points inside
    // the package, is dropped.
    Document linked = read_doc("<w:r><w:drawing><wp:inline><wp:extent cx=\"1\" cy=\"1\"/>"
                               "<a:graphic><a:graphicData uri=\"u\"><pic:pic><pic:blipFill><a:blip r:link=\"rId7\"/>"
                               "</pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>");
    EXPECT_EQ(first_object(linked), nullptr);
}

// The turn and flip cases parse a lone a:xfrm with the declarations added. The shape kinds are
// looked up directly, by the DrawingML preset name or by the VML type number.
TEST(DrawingReaders, TurnsFlipsAndPresets) {
    auto turn_of = [](const std::string& attrs) {
        auto el = xml::parse("<a:xfrm" + declarations() + " " + attrs + "/>");
        EXPECT_TRUE(el);
        return scribola_docx::read::read_xfrm(&*el);
    };
    // Angles are counted in 60000ths of a degree and brought into the range from 0 up to but not
    // including 360: -5400000 is -90 and becomes 270, and 21600000 is a full turn and becomes 0.
    EXPECT_FLOAT_EQ(turn_of("rot=\"-5400000\"").rot, 270);
    EXPECT_FLOAT_EQ(turn_of("rot=\"21600000\"").rot, 0);
    // A flip counts as on unless the value is one of the known words for off. "yes" and the
    // capitalised "False" are therefore on, while "off" is off.
    EXPECT_TRUE(turn_of("flipH=\"yes\" flipV=\"False\"").flip_h);
    EXPECT_TRUE(turn_of("flipV=\"False\"").flip_v);
    EXPECT_FALSE(turn_of("flipH=\"off\"").flip_h);
    using scribola_doc::drawing::ShapeKind;
    using scribola_docx::read::preset_shape_kind;
    using scribola_docx::read::vml_shape_kind;
    // Preset names are compared with their case. "RoundRect" is not "roundRect", so it gets the
    // plain rectangle instead of the rounded one.
    EXPECT_EQ(preset_shape_kind("flowChartDecision"), ShapeKind::Diamond);
    EXPECT_EQ(preset_shape_kind("RoundRect"), ShapeKind::Rectangle);
    // Type 75 gives no kind at all, not a rectangle. The VML cases further down depend on this:
    // such a shape becomes a picture when it has image data, and nothing when it has none.
    EXPECT_EQ(vml_shape_kind(1), ShapeKind::Rectangle);
    EXPECT_EQ(vml_shape_kind(202), ShapeKind::TextBox);
    EXPECT_EQ(vml_shape_kind(75), std::nullopt);
    EXPECT_EQ(vml_shape_kind(110), ShapeKind::Diamond);
}

// One colour element after another is read against a short theme list. The list stops at its fifth
// entry, which accent1 resolves to, so accent2 has nothing behind it and must give no colour.
TEST(DrawingColours, EveryColourElementAndItsModifiers) {
    const std::vector<Rgb> theme = {{0, 0, 0}, {255, 255, 255}, {1, 2, 3}, {4, 5, 6}, {0x44, 0x72, 0xC4}};
    struct Case {
        std::string xml;
        std::optional<Rgb> rgb;
        float transparency;
    };
    // An a:alpha is the opacity in thousandths of a percent: 40000 leaves 60 % transparency, and
    // 150000 is limited to fully opaque. An a:alphaMod with no value counts as 0 and gives 100.
    // Linear r="50000" is one half, which the sRGB curve lifts to 188. Grey 80 halved and raised
    // by half of the range gives a lightness near 0.751, or C0.
    const std::vector<Case> cases = {
        {"<a:srgbClr val=\"0A0B0C\"/>", Rgb{10, 11, 12}, 0},
        {"<a:srgbClr val=\"0A0B0C\"><a:alpha val=\"40000\"/></a:srgbClr>", Rgb{10, 11, 12}, 60},
        {"<a:srgbClr val=\"0A0B0C\"><a:alphaMod/></a:srgbClr>", Rgb{10, 11, 12}, 100},
        {"<a:srgbClr val=\"0A0B0C\"><a:alpha val=\"150000\"/></a:srgbClr>", Rgb{10, 11, 12}, 0},
        {"<a:schemeClr val=\"accent1\"/>", Rgb{0x44, 0x72, 0xC4}, 0},
        {"<a:schemeClr val=\"accent2\"/>", std::nullopt, 0},
        {"<a:schemeClr val=\"phClr\"/>", std::nullopt, 0},
        {"<a:sysClr val=\"windowText\" lastClr=\"1F497D\"/>", Rgb{0x1F, 0x49, 0x7D}, 0},
        {"<a:sysClr val=\"window\"/>", Rgb{255, 255, 255}, 0},
        {"<a:prstClr val=\"DkGreen\"/>", Rgb{0, 0x64, 0}, 0},
        {"<a:hslClr hue=\"0\" sat=\"100000\" lum=\"50000\"/>", Rgb{255, 0, 0}, 0},
        {"<a:scrgbClr r=\"50000\" g=\"200\" b=\"0\"/>", Rgb{188, 7, 0}, 0},
        {"<a:srgbClr val=\"808080\"><a:lumMod val=\"50000\"/><a:lumOff val=\"50000\"/></a:srgbClr>",
         Rgb{0xC0, 0xC0, 0xC0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        // The colour is wrapped in a parent here, while the placeholder check below passes the
        // colour element itself, so both ways of calling read_colour are covered.
        auto el = xml::parse("<a:solidFill" + declarations() + ">" + c.xml + "</a:solidFill>");
        ASSERT_TRUE(el) << el.error().text();
        auto got = scribola_docx::read::read_colour(*el, theme);
        // Whether there is a colour is compared first, and fatally, because the loop body follows
        // the expected colour as soon as one was read.
        ASSERT_EQ(got.has_value(), c.rgb.has_value());
        if (got) {
            EXPECT_EQ(got->rgb, *c.rgb);
            EXPECT_NEAR(got->transparency, c.transparency, 1e-3);
        }
    }
    // The placeholder stands for "phClr", its transparency carried on.
    auto ph = xml::parse("<a:schemeClr" + declarations() + " val=\"phClr\"><a:alpha val=\"50000\"/></a:schemeClr>");
    // The placeholder arrives 30 % transparent. The a:alpha of 50000 sets the opacity outright, so
    // 50 is expected and not a product of the two values.
    auto got = scribola_docx::read::read_colour(*ph, theme, scribola_docx::read::Colour{{9, 9, 9}, 30});
    ASSERT_TRUE(got);
    EXPECT_NEAR(got->transparency, 50, 1e-3);
}

// Wraps the inside of a wps:wsp into a drawing of 2540000 by 1270000 EMU, which is 200 by 100 pt.
// The closing tag is fixed as wp:inline, so a frame given by the caller has to open that same
// element. Tests that search for name="s" depend on the name set here.
std::string shape_frame(const std::string& wsp, const std::string& frame = "<wp:inline>") {
    return "<w:r><w:drawing>" + frame +
           "<wp:extent cx=\"2540000\" cy=\"1270000\"/><wp:docPr id=\"9\" name=\"s\"/><a:graphic><a:graphicData "
           "uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wps:wsp>" +
           wsp + "</wps:wsp></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

// Null both when nothing was read and when the first object is of another type, so callers assert
// on the result before they use it. The pointer refers into the document.
const InlineObject::Shape* shape_of(const Document& d) {
    const auto* o = first_object(d);
    return o ? o->as<InlineObject::Shape>() : nullptr;
}

// A plain line loses its fill, as a case of the table further down shows. The linked text box
// makes this one a TextBox, so the rule for lines must not touch it and the red fill has to stay.
TEST(DrawingShapes, ALineLinkedAsATextBoxKeepsItsFill) {
    Document d = read_doc(shape_frame(
        "<wps:spPr><a:prstGeom prst=\"line\"/><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></wps:spPr>"
        "<wps:linkedTxbx id=\"3\" seq=\"1\"/><wps:bodyPr/>"));
    const auto* s = shape_of(d);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->kind, scribola_doc::graphic::ShapeKind::TextBox);
    EXPECT_TRUE(s->fill.has_value());
}

// A chain has a head, a box whose wps:txbx carries the id, and followers whose wps:linkedTxbx
// repeat the id with a sequence number. The reader has to join them by that number, whatever order
// they stand in, through the next field of their parts.
TEST(DrawingShapes, LinkedTextBoxesChainInSequenceOrder) {
    auto box = [](const char* id) {
        return shape_frame(std::string("<wps:cNvSpPr txBox=\"1\"/><wps:spPr/><wps:txbx id=\"") + id +
                           "\"><w:txbxContent><w:p><w:r><w:t>t</w:t></w:r></w:p></w:txbxContent></wps:txbx><wps:bodyPr/>");
    };
    // A follower has no text content of its own, only the id of its chain and its place in it.
    auto linked = [](const char* id, const char* seq) {
        return shape_frame(std::string("<wps:cNvSpPr txBox=\"1\"/><wps:spPr/><wps:linkedTxbx id=\"") + id +
                           "\" seq=\"" + seq + "\"/><wps:bodyPr/>");
    };
    // Chain 5 names its second place twice: the first of the two stays in the
    // chain. Chain 6 lacks its first box and stays unlinked.
    Document d = read_doc(box("5") + linked("5", "2") + linked("5", "1") + linked("5", "1") + linked("6", "1") +
                          linked("6", "2"));
    const auto& objects = d.body.front()->para()->objects;
    ASSERT_EQ(objects.size(), 6u);
    // The ids of the parts that hold the boxes' text, in document order. Links are stored between
    // parts, so the expectations below compare part ids and not object indices.
    std::vector<std::uint32_t> story;
    for (const auto& o : objects) {
        const auto* s = o.as<InlineObject::Shape>();
        ASSERT_TRUE(s && s->story);
        story.push_back(*s->story);
    }
    auto next = [&](std::size_t i) { return d.parts.at(story[i]).next; };
    // The chain runs 0, 2, 1, following the sequence numbers and not the document order. Box 3
    // repeats a place already taken, so it is neither linked to nor links on.
    EXPECT_EQ(next(0), story[2]);
    EXPECT_EQ(next(2), story[1]);
    EXPECT_EQ(next(1), std::nullopt);
    EXPECT_EQ(next(3), std::nullopt);
    EXPECT_EQ(next(4), std::nullopt);
    EXPECT_EQ(next(5), std::nullopt);

    // A chain links its first 256 boxes only.
    std::string long_chain = box("7");
    // The head and 256 followers make 257 boxes, one more than a chain may link. Indices 0 to 255
    // are the first 256, so the link from 254 to 255 exists, 255 ends the chain, and box 256 is
    // still read but stands by itself.
    for (int seq = 1; seq <= 256; ++seq)
        long_chain += linked("7", std::to_string(seq).c_str());
    Document l = read_doc(long_chain);
    const auto& boxes = l.body.front()->para()->objects;
    ASSERT_EQ(boxes.size(), 257u);
    auto story_of = [&](std::size_t i) { return *boxes[i].as<InlineObject::Shape>()->story; };
    EXPECT_EQ(l.parts.at(story_of(254)).next, story_of(255));
    EXPECT_EQ(l.parts.at(story_of(255)).next, std::nullopt);
}

// All cases share one theme, because several of them resolve colours or fills through it. Each
// case gives the inside of a wps:wsp and a check of the shape that was read.
TEST(DrawingShapes, GeometryFillOutlineAndStyleReferences) {
    // The theme's third fill style is a shaded placeholder colour.
    std::string theme =
        "<a:theme" + declarations() +
        " name=\"t\"><a:themeElements><a:clrScheme name=\"c\"><a:dk1><a:srgbClr val=\"000000\"/></a:dk1>"
        "<a:lt1><a:srgbClr val=\"FFFFFF\"/></a:lt1><a:dk2><a:srgbClr val=\"111111\"/></a:dk2><a:lt2>"
        "<a:srgbClr val=\"EEEEEE\"/></a:lt2><a:accent1><a:srgbClr val=\"4472C4\"/></a:accent1><a:accent2>"
        "<a:srgbClr val=\"C04020\"/></a:accent2><a:accent3><a:srgbClr val=\"A5A5A5\"/></a:accent3><a:accent4>"
        "<a:srgbClr val=\"FFC000\"/></a:accent4><a:accent5><a:srgbClr val=\"5B9BD5\"/></a:accent5><a:accent6>"
        "<a:srgbClr val=\"70AD47\"/></a:accent6><a:hlink><a:srgbClr val=\"0563C1\"/></a:hlink><a:folHlink>"
        "<a:srgbClr val=\"954F72\"/></a:folHlink></a:clrScheme><a:fontScheme name=\"f\"><a:majorFont><a:latin "
        "typeface=\"A\"/></a:majorFont><a:minorFont><a:latin typeface=\"B\"/></a:minorFont></a:fontScheme>"
        "<a:fmtScheme name=\"m\"><a:fillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
        "<a:noFill/><a:solidFill><a:schemeClr val=\"phClr\"><a:shade val=\"50000\"/></a:schemeClr></a:solidFill>"
        "</a:fillStyleLst><a:lnStyleLst/><a:effectStyleLst/><a:bgFillStyleLst><a:blipFill/></a:bgFillStyleLst>"
        "</a:fmtScheme></a:themeElements></a:theme>";
    // The theme is found through a relationship of the document part, so the relationship row and
    // the part have to be passed together with each case.
    std::vector<std::vector<std::string>> rels = {{"rId3", "theme", "theme/theme1.xml"}};
    std::vector<std::pair<std::string, std::string>> parts = {{"word/theme/theme1.xml", theme}};
    struct Case {
        const char* name;
        std::string wsp;
        std::function<void(const InlineObject::Shape&)> check;
    };
    using scribola_doc::drawing::ShapeKind;
    // Gives the colour of a solid fill, and nothing both for no fill and for a fill of another
    // kind. Comparing the result with a colour therefore also proves that the fill is solid.
    auto solid = [](const InlineObject::Shape& s) -> std::optional<Rgb> {
        if (!s.fill)
            return std::nullopt;
        const auto* f = std::get_if<scribola_doc::fill::SolidFill>(&s.fill->kind);
        return f ? std::optional<Rgb>(f->color) : std::nullopt;
    };
    // Fill references from 1001 on count in the theme's background list, so 1001 is its first
    // entry, here a picture. A picture has no colour to shade, and the colour of the reference is
    // used directly. A fill written in wps:spPr comes before the style, even when it is a picture
    // that the model turns into no fill.
    const std::vector<Case> cases = {
        {"style fill through the theme's list",
         "<wps:spPr/><wps:style><a:lnRef idx=\"2\"><a:srgbClr val=\"102030\"/></a:lnRef><a:fillRef idx=\"3\">"
         "<a:schemeClr val=\"accent2\"/></a:fillRef></wps:style><wps:bodyPr/>",
         [&](const auto& s) {
             EXPECT_EQ(s.kind, ShapeKind::Rectangle);
             // Index 3 picks the third fill style, which shades its placeholder to one half. The
             // placeholder stands for accent2, C04020, and half of each channel is 60, 20 and 10.
             EXPECT_EQ(solid(s), (Rgb{0x60, 0x20, 0x10}));
             EXPECT_EQ(s.stroke, (Rgb{0x10, 0x20, 0x30}));
             // The theme's a:lnStyleLst is empty, so the width cannot come from there and has to
             // be the reader's own value for the reference.
             EXPECT_FLOAT_EQ(s.stroke_width, 1);
         }},
        {"a background style that is a picture gives the reference colour",
         "<wps:spPr/><wps:style><a:fillRef idx=\"1001\"><a:srgbClr val=\"ABCDEF\"/></a:fillRef></wps:style>",
         [&](const auto& s) { EXPECT_EQ(solid(s), (Rgb{0xAB, 0xCD, 0xEF})); }},
        {"style index 0 gives no fill",
         "<wps:spPr/><wps:style><a:fillRef idx=\"0\"><a:srgbClr val=\"ABCDEF\"/></a:fillRef></wps:style>",
         [&](const auto& s) { EXPECT_FALSE(s.fill); }},
        {"a picture fill is explicitly no fill",
         "<wps:spPr><a:blipFill/></wps:spPr><wps:style><a:fillRef idx=\"1\"><a:srgbClr val=\"ABCDEF\"/></a:fillRef>"
         "</wps:style>",
         [&](const auto& s) { EXPECT_FALSE(s.fill); }},
        {"lines keep no fill",
         "<wps:spPr><a:prstGeom prst=\"lineInv\"/><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></wps:spPr>",
         [&](const auto& s) {
             // The preset "lineInv" counts as a line as well. A line has no area, so the red fill
             // written beside it is dropped.
             EXPECT_EQ(s.kind, ShapeKind::Line);
             EXPECT_FALSE(s.fill);
         }},
        {"a rounded corner and a pattern fill",
         "<wps:spPr><a:prstGeom prst=\"roundRect\"><a:avLst><a:gd name=\"adj\" fmla=\"val 70000\"/></a:avLst>"
         "</a:prstGeom><a:pattFill><a:fgClr><a:srgbClr val=\"00FF00\"/></a:fgClr></a:pattFill></wps:spPr>",
         [&](const auto& s) {
             EXPECT_EQ(s.kind, ShapeKind::RoundedRectangle);
             // The guide value of 70000 is limited to 50000, which stands for a radius of half the
             // shorter side.
             EXPECT_EQ(s.extra.corner, 50000u);
             // The model gets a solid fill in place of the pattern, in the pattern's foreground
             // colour.
             EXPECT_EQ(solid(s), (Rgb{0, 255, 0}));
         }},
        {"an outline gradient gives its middle stop as the colour",
         "<wps:spPr><a:ln w=\"25400\"><a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"000001\"/></a:gs>"
         "<a:gs pos=\"50000\"><a:srgbClr val=\"000002\"/></a:gs><a:gs pos=\"100000\"><a:srgbClr val=\"000003\"/>"
         "</a:gs></a:gsLst></a:gradFill><a:prstDash val=\"lgDash\"/><a:headEnd type=\"triangle\"/><a:tailEnd/>"
         "</a:ln></wps:spPr>",
         [&](const auto& s) {
             // Of the stops at 0, 50 and 100 % the middle one gives the plain stroke colour, for
             // use where a single colour is needed. The gradient itself is kept beside it in
             // outline_fill. The width of 25400 EMU is 2 pt.
             EXPECT_EQ(s.stroke, (Rgb{0, 0, 2}));
             EXPECT_TRUE(s.extra.outline_fill);
             EXPECT_FLOAT_EQ(s.stroke_width, 2);
             EXPECT_EQ(s.extra.dash.style, scribola_doc::line_dash::DashStyle::LongDash);
             // An arrow needs a type. The head end names a triangle, while the a:tailEnd without
             // any attribute stands for no arrow.
             EXPECT_TRUE(s.extra.arrow_start);
             EXPECT_FALSE(s.extra.arrow_end);
         }},
        {"a width without a colour",
         "<wps:spPr><a:ln w=\"25400\"/></wps:spPr>",
         [&](const auto& s) {
             // A missing colour leaves the stroke empty, but the width is still remembered and not
             // reset.
             EXPECT_FALSE(s.stroke);
             EXPECT_FLOAT_EQ(s.stroke_width, 2);
         }},
        {"a corner of 19 digits is read and clamped",
         "<wps:spPr><a:prstGeom prst=\"roundRect\"><a:avLst><a:gd name=\"adj\" fmla=\"val 1000000000000000000\"/>"
         "</a:avLst></a:prstGeom></wps:spPr>",
         [&](const auto& s) { EXPECT_EQ(s.extra.corner, 50000u); }},
        {"a corner past the 64-bit range is none",
         "<wps:spPr><a:prstGeom prst=\"roundRect\"><a:avLst><a:gd name=\"adj\" fmla=\"val 9223372036854775808\"/>"
         "</a:avLst></a:prstGeom></wps:spPr>",
         [&](const auto& s) { EXPECT_FALSE(s.extra.corner); }},
        {"a WordArt guide of 19 digits is read",
         "<wps:spPr/><wps:bodyPr><a:prstTxWarp prst=\"textArchUp\"><a:avLst><a:gd name=\"adj\" "
         "fmla=\"val -1000000000000000000\"/></a:avLst></a:prstTxWarp></wps:bodyPr>",
         [&](const auto& s) {
             // The value lies far outside any angle yet fits 64 bits, so it must be read and not
             // dropped. The test looks at the sign alone, which has to survive the conversion.
             ASSERT_TRUE(s.extra.warp);
             ASSERT_EQ(s.extra.warp->adj.size(), 1u);
             EXPECT_LT(s.extra.warp->adj[0].second, 0);
         }},
        {"a sub-path ends its path at 5000 points",
         "<wps:spPr><a:custGeom><a:pathLst><a:path w=\"10000\" h=\"10000\"><a:moveTo><a:pt x=\"0\" y=\"0\"/>"
         "</a:moveTo>" + [] {
             // With the a:moveTo before them, the 4999 lines made here bring the sub-path to
             // exactly 5000 points.
             std::string lines;
             for (int i = 1; i < 5000; ++i)
                 lines += "<a:lnTo><a:pt x=\"" + std::to_string(i) + "\" y=\"1\"/></a:lnTo>";
             return lines;
         }() + "<a:close/><a:moveTo><a:pt x=\"0\" y=\"9\"/></a:moveTo><a:lnTo><a:pt x=\"9\" y=\"9\"/></a:lnTo>"
               "</a:path></a:pathLst></a:custGeom></wps:spPr>",
         [&](const auto& s) {
             ASSERT_TRUE(s.freeform);
             // At the limit the whole path ends. The a:close that follows is no longer taken, so
             // the sub-path stays open, and the second a:moveTo does not start another one.
             ASSERT_EQ(s.freeform->paths.size(), 1u);
             EXPECT_EQ(s.freeform->paths[0].pts.size(), 5000u);
             EXPECT_FALSE(s.freeform->paths[0].closed);
         }},
        {"a cubic curve flattens into eight points",
         "<wps:spPr><a:custGeom><a:pathLst><a:path w=\"100\" h=\"100\"><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo>"
         "<a:cubicBezTo><a:pt x=\"0\" y=\"100\"/><a:pt x=\"100\" y=\"100\"/><a:pt x=\"100\" y=\"0\"/></a:cubicBezTo>"
         "</a:path></a:pathLst></a:custGeom></wps:spPr>",
         [&](const auto& s) {
             EXPECT_EQ(s.kind, ShapeKind::Freeform);
             ASSERT_TRUE(s.freeform);
             ASSERT_EQ(s.freeform->paths.size(), 1u);
             const auto& pts = s.freeform->paths[0].pts;
             // One point comes from the a:moveTo and eight from the curve. The path is 100 units
             // wide in a frame of 200 pt, so the end point at x = 100 lands at 200 pt.
             ASSERT_EQ(pts.size(), 9u);
             EXPECT_FLOAT_EQ(pts.back()[0], 200);
             EXPECT_FLOAT_EQ(pts.back()[1], 0);
         }},
        {"a connector's ends",
         "<wps:cNvCnPr><a:stCxn id=\"0\" idx=\"1\"/><a:endCxn id=\"4\" idx=\"99\"/></wps:cNvCnPr><wps:spPr>"
         "<a:prstGeom prst=\"bentConnector3\"/></wps:spPr>",
         [&](const auto& s) {
             EXPECT_EQ(s.kind, ShapeKind::ElbowConnector);
             // A connection to shape id 0 counts as none, so the start stays free. The end keeps
             // its shape, with the site index 99 limited to 64.
             EXPECT_FALSE(s.extra.start);
             ASSERT_TRUE(s.extra.end);
             EXPECT_EQ(s.extra.end->site, 64u);
         }},
        {"effects",
         "<wps:spPr><a:effectLst><a:outerShdw dir=\"-2700000\" dist=\"63500\" rotWithShape=\"no\"><a:srgbClr "
         "val=\"111111\"><a:alpha val=\"40000\"/></a:srgbClr></a:outerShdw><a:glow rad=\"63500\"><a:schemeClr "
         "val=\"accent1\"/></a:glow></a:effectLst></wps:spPr>",
         [&](const auto& s) {
             ASSERT_TRUE(s.effects.shadow);
             // The direction of -2700000 is -45 degrees and becomes 315. The distance of 63500 EMU
             // is 5 pt, "no" is not one of the words for off, so the shadow turns with the shape,
             // and an opacity of 40 % is a transparency of 60.
             EXPECT_FLOAT_EQ(s.effects.shadow->angle, 315);
             EXPECT_FLOAT_EQ(s.effects.shadow->distance, 5);
             EXPECT_TRUE(s.effects.shadow->rot_with_shape);
             EXPECT_NEAR(s.effects.shadow->transparency, 60, 1e-3);
             ASSERT_TRUE(s.effects.glow);
             EXPECT_EQ(s.effects.glow->color, (Rgb{0x15, 0x60, 0x82}));
         }},
    };
    // Each case is read from a package of its own, so media and part ids left by one case cannot
    // influence the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document d = read_doc(shape_frame(c.wsp), rels, parts);
        const auto* s = shape_of(d);
        ASSERT_TRUE(s);
        c.check(*s);
    }

    // A freeform named as ink: its words are split at white space taken
    // character by character ("х" ends in the byte 0x85, which alone would
    // be a next-line character).
    const std::string path = "<wps:spPr><a:custGeom><a:pathLst><a:path w=\"10\" h=\"10\"><a:moveTo><a:pt x=\"0\" "
                             "y=\"0\"/></a:moveTo><a:lnTo><a:pt x=\"10\" y=\"10\"/></a:lnTo></a:path></a:pathLst>"
                             "</a:custGeom></wps:spPr>";
    // The order is the number of a word that begins with "#". In the second name the Cyrillic
    // letter is joined to "#3", so no word begins with "#" and there is no order. The third name
    // is separated by a no-break space and an ideographic space, both of which must split words.
    // Its literal is broken before "2" because the digit would otherwise be read as part of the
    // hexadecimal escape.
    for (auto [name, order] : {std::pair<std::string, std::optional<std::uint32_t>>{"Ink Pen 1 2 #3", 3},
                               {"Ink Pen 1 2 \xD1\x85#3", std::nullopt},
                               {"Ink\xC2\xA0Pen 1\xE3\x80\x80" "2 #4", 4}}) {
        std::string frame = shape_frame(path);
        // The eight characters replaced are exactly name="s", the drawing name that shape_frame
        // writes.
        frame.replace(frame.find("name=\"s\""), 8, "name=\"" + name + "\"");
        Document d = read_doc(frame, rels, parts);
        const auto* s = shape_of(d);
        ASSERT_TRUE(s && s->freeform) << name;
        EXPECT_EQ(s->freeform->ink, scribola_doc::freeform::InkTool::Pen) << name;
        EXPECT_EQ(s->freeform->order, order) << name;
    }
}

} // namespace drawing_test

namespace drawing_test {

using scribola_doc::para::OBJ;

// A document whose body is one paragraph of the objects, with one picture.
Document doc_of(std::vector<InlineObject> objects) {
    // A new document already has a body, which is cleared below so that the paragraph of objects
    // is its first and only block.
    Document d = Document::new_();
    // The length is given by hand as the 12 bytes of PNG. The key "pic.png" is the one that
    // picture() refers to.
    d.media.emplace("pic.png", scribola_doc::Bytes(std::vector<std::uint8_t>(PNG, PNG + 12)));
    scribola_doc::Paragraph p;
    for (auto& o : objects) {
        // Every object needs its own OBJ character in the text, in the same order as the objects
        // list, because the two are matched by position.
        p.text += OBJ;
        p.objects.push_back(std::move(o));
    }
    // One run without formatting covers the whole text. Its length is the size of the text in
    // bytes, not the number of objects, and it is added after the loop, when the text is complete.
    p.runs.push_back({p.text.size(), {}});
    d.body.clear();
    d.body.push_back(scribola_doc::para_block(std::move(p)));
    return d;
}

// Finds a part by its exact name and returns a copy of its bytes. A missing part gives an empty
// string, so tests can ask with empty() whether a part was written at all.
std::string part_of(const scribola_docx::write::PartList& parts, const std::string& name) {
    for (const auto& [n, bytes] : parts)
        if (n == name)
            return bytes;
    return {};
}

// The main document part as the writer makes it, before anything is zipped. Most writer tests
// search this text for the markup they expect.
std::string document_part(const Document& d) {
    return part_of(scribola_docx::write::assemble_parts(d, scribola_docx::Flavor::Document), "word/document.xml");
}

// The search moves on by one character after each hit, so overlapping occurrences would be counted
// as well. The needle must not be empty.
std::size_t count(const std::string& hay, const std::string& needle) {
    std::size_t n = 0;
    for (auto at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1))
        ++n;
    return n;
}

// A picture of the given size in points that refers to the one image doc_of stores. It can be
// drawn only in a document holding that key, which the test of the missing picture uses by
// changing it.
InlineObject picture(float w, float h) {
    InlineObject::Image im;
    im.media = "pic.png";
    im.w = w;
    im.h = h;
    return InlineObject(im);
}

// Four pictures go into one paragraph because ids and stacking heights depend on what was written
// before. Each one brings a different set of limits and placement rules.
TEST(DrawingWriter, FramesIdsAndPlacement) {
    auto rotated = picture(200, 100);
    rotated.as<InlineObject::Image>()->float_.rot = 90;
    // The title and the alternative text are made equal so that the text should be written once,
    // as the title, with no descr beside it.
    rotated.as<InlineObject::Image>()->float_.alt.title = "Same";
    rotated.as<InlineObject::Image>()->alt = "Same";
    auto seven = picture(10, 10);
    auto& f7 = seven.as<InlineObject::Image>()->float_;
    f7.wrap = WrapMode::BehindText;
    f7.z = 7;
    // Beyond the largest distance. It is cut to 1584 pt, written as 1584 × 12700 = 20116800.
    f7.dist = 2000;
    auto after = picture(10, 10);
    // This picture is given no stacking height of its own, so it must follow the one before it: 7
    // + 1 = 8.
    auto& fa = after.as<InlineObject::Image>()->float_;
    fa.wrap = WrapMode::Tight;
    fa.h_align = scribola_doc::wrap::FloatAlign::End;
    // The left margin is a base for horizontal positions only. For the vertical position the
    // writer has to fall back to the paragraph, or the attribute would hold a value that does not
    // belong there.
    fa.v_rel = scribola_doc::wrap::RelativeFrom::LeftMargin;
    fa.alt.decorative = true;
    auto missing = picture(5, 5);
    missing.as<InlineObject::Image>()->media = "nowhere.png";
    std::string xml = document_part(doc_of({rotated, seven, after, missing}));
    EXPECT_EQ(count(xml, "<w:drawing>"), 3u) << "a picture the media lacks is left out";
    EXPECT_NE(xml.find("<wp:docPr id=\"1\" name=\"Picture 1\" title=\"Same\"/>"), std::string::npos) << xml;
    // A turn by 90 degrees makes the box of 200 by 100 pt stand 100 wide and 200 high round the
    // same centre. It shrinks by 50 pt at the left and right and grows by 50 pt at the top and
    // bottom, and 50 × 12700 = 635000.
    EXPECT_NE(xml.find("<wp:effectExtent l=\"-635000\" t=\"635000\" r=\"-635000\" b=\"635000\"/>"), std::string::npos);
    EXPECT_NE(xml.find("rot=\"5400000\""), std::string::npos);
    EXPECT_NE(xml.find("distL=\"20116800\" distR=\"20116800\" simplePos=\"0\" relativeHeight=\"7\" behindDoc=\"1\""),
              std::string::npos);
    EXPECT_NE(xml.find("relativeHeight=\"8\" behindDoc=\"0\""), std::string::npos);
    // With no height before it, an anchored picture stacks from the writers' start.
    auto first = picture(10, 10);
    first.as<InlineObject::Image>()->float_.wrap = WrapMode::Square;
    EXPECT_NE(document_part(doc_of({first})).find("relativeHeight=\"251658241\""), std::string::npos);
    EXPECT_NE(xml.find("<wp:positionH relativeFrom=\"column\"><wp:align>right</wp:align></wp:positionH>"
                       "<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>0</wp:posOffset></wp:positionV>"),
              std::string::npos);
    // The picture has no polygon of its own, so the corners of its box are written with
    // edited="0". The reader recognises this outline as the default one and stores nothing, so a
    // save does not turn it into an edited polygon.
    EXPECT_NE(xml.find("<wp:wrapPolygon edited=\"0\"><wp:start x=\"0\" y=\"0\"/><wp:lineTo x=\"0\" y=\"21600\"/>"
                       "<wp:lineTo x=\"21600\" y=\"21600\"/><wp:lineTo x=\"21600\" y=\"0\"/><wp:lineTo x=\"0\" "
                       "y=\"0\"/></wp:wrapPolygon>"),
              std::string::npos);
    EXPECT_NE(xml.find("<adec:decorative xmlns:adec=\"http://schemas.microsoft.com/office/drawing/2017/decorative\" "
                       "val=\"1\"/>"),
              std::string::npos);
    // The picture part is written once, under the name the media key gives.
    auto parts = scribola_docx::write::assemble_parts(doc_of({picture(1, 1), picture(2, 2)}),
                                                      scribola_docx::Flavor::Document);
    // Both pictures use the same media key. The part must hold the 12 bytes unchanged, its
    // extension must be declared once among the content types, and both must share a single
    // relationship.
    EXPECT_EQ(part_of(parts, "word/media/pic.png").size(), 12u);
    EXPECT_NE(part_of(parts, "[Content_Types].xml").find("Extension=\"png\" ContentType=\"image/png\""),
              std::string::npos);
    EXPECT_EQ(count(part_of(parts, "word/_rels/document.xml.rels"), "media/pic.png"), 1u);
}

// A picture the file links to outside itself keeps its link and its place
// through opening and saving, though there is nothing to draw for it.
TEST(DrawingRoundTrip, LinkedPicturesKeepTheirLinkAndPlace) {
    // The a:blip has r:link and no r:embed. The relationship is marked External below, which is
    // what sets this picture apart from the dropped one whose link points into the package.
    const std::string linked = "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
                               "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"0\" name=\"p\"/><pic:cNvPicPr/></pic:nvPicPr>"
                               "<pic:blipFill><a:blip r:link=\"rId9\"/></pic:blipFill><pic:spPr/></pic:pic>"
                               "</a:graphicData></a:graphic>";
    const std::string placed = "<wp:simplePos x=\"0\" y=\"0\"/><wp:positionH relativeFrom=\"page\"><wp:posOffset>914400"
                               "</wp:posOffset></wp:positionH><wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>"
                               "127000</wp:posOffset></wp:positionV>";
    Document d = read_doc(anchor("simplePos=\"0\" relativeHeight=\"3\" behindDoc=\"0\" locked=\"0\" layoutInCell=\"1\" "
                                 "allowOverlap=\"1\"",
                                 placed + "<wp:wrapSquare wrapText=\"bothSides\"/>", linked),
                          {{"rId9", "image", "file:///srv/obrazky/logo.png", "External"}});
    // The target is kept as text in link, and media stays empty because there are no bytes to
    // store. The frame is read in full all the same: 914400 EMU is 72 pt from the page's edge.
    const auto& im = image_of(d);
    EXPECT_EQ(im.link, "file:///srv/obrazky/logo.png");
    EXPECT_TRUE(im.media.empty());
    EXPECT_FLOAT_EQ(im.w, 100);
    EXPECT_FLOAT_EQ(im.float_.x, 72);
    EXPECT_EQ(im.float_.wrap, WrapMode::Square);

    const auto parts = scribola_docx::write::assemble_parts(d, scribola_docx::Flavor::Document);
    const std::string xml = part_of(parts, "word/document.xml");
    const std::string rels = part_of(parts, "word/_rels/document.xml.rels");
    // The writer hands out relationship ids anew, so only the prefix is compared. The link must
    // not turn into an embedded picture, and the relationship must stay External, or the target
    // would be looked for inside the package.
    EXPECT_EQ(count(xml, "<a:blip r:link=\"rId"), 1u) << xml;
    EXPECT_EQ(xml.find("r:embed"), std::string::npos);
    EXPECT_NE(xml.find("<wp:posOffset>914400</wp:posOffset>"), std::string::npos) << xml;
    EXPECT_NE(rels.find("Target=\"file:///srv/obrazky/logo.png\" TargetMode=\"External\""), std::string::npos) << rels;
    // And it reads back the same.
    std::vector<std::pair<std::string, std::string>> again(parts.begin(), parts.end());
    auto back = scribola_docx::read::read(package_zip(again));
    ASSERT_TRUE(back) << back.error().text();
    EXPECT_EQ(image_of(*back).link, im.link);
    EXPECT_FLOAT_EQ(image_of(*back).float_.x, 72);
}

// The four shapes are written into one document because the drawing ids are shared out in order:
// the line keeps 7, the star cannot have it again and gets 8, the rounded rectangle gets 9 and the
// ink 10. The 10 in the ink's name comes from this.
TEST(DrawingWriter, ShapesAsTheirKindsAndLimitsSay) {
    using scribola_doc::drawing::ShapeKind;
    // A shape of 40 by 20 pt with no fill or stroke set, so each test shape adds just what it is
    // about.
    auto shape = [](ShapeKind k) {
        InlineObject::Shape s;
        s.kind = k;
        s.w = 40;
        s.h = 20;
        return s;
    };
    auto line = shape(ShapeKind::Line);
    // The model can hold a fill on a line although none can be shown. The writer must leave it out
    // and write a:noFill.
    line.fill = scribola_doc::drawing::Fill{scribola_doc::fill::SolidFill{{1, 2, 3}, 0}};
    line.extra.id = 7;
    auto star = shape(ShapeKind::Star);
    star.extra.id = 7;
    star.stroke = Rgb{0, 0, 0};
    star.stroke_width = 150;
    auto rounded = shape(ShapeKind::RoundedRectangle);
    // Above the limit; the guide is written as 50000, the same limit the reader applies.
    rounded.extra.corner = 60000;
    rounded.extra.dash = scribola_doc::line_dash::LineDash::of(scribola_doc::line_dash::DashStyle::SystemDot);
    auto ink = shape(ShapeKind::Freeform);
    scribola_doc::drawing::Freeform ff;
    // A path of a single point, as a dot of the pen leaves it. Without a second point nothing
    // would be stroked, so the writer adds a line back to the same place.
    ff.paths.push_back({{{1, 1}}, false});
    ff.ink = scribola_doc::freeform::InkTool::Highlighter;
    ff.order = 3;
    ink.freeform = ff;
    ink.stroke = Rgb{255, 255, 0};
    ink.stroke_width = 0.75f;
    std::string xml = document_part(doc_of({line, star, rounded, ink}));
    EXPECT_NE(xml.find("<wp:docPr id=\"7\" name=\"Shape 7\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<wp:docPr id=\"8\" name=\"Shape 8\""), std::string::npos) << "a second 7 takes the counter";
    EXPECT_NE(xml.find("name=\"Ink Highlighter 10 #3\""), std::string::npos);
    EXPECT_NE(xml.find("prst=\"line\"><a:avLst/></a:prstGeom><a:noFill/>"), std::string::npos);
    EXPECT_NE(xml.find("prst=\"star5\""), std::string::npos);
    EXPECT_NE(xml.find("<a:ln w=\"1270000\">"), std::string::npos) << "the width caps at 100 points";
    EXPECT_NE(xml.find("<a:gd name=\"adj\" fmla=\"val 50000\"/>"), std::string::npos);
    // This shape has a dash but no stroke colour. The outline is written as not drawn, and the
    // dash still goes with it, so it is there when a colour is set later.
    EXPECT_NE(xml.find("<a:ln><a:noFill/><a:prstDash val=\"sysDot\"/></a:ln>"), std::string::npos);
    // The path's own space is the shape's size in EMU: 40 × 12700 = 508000 and 20 × 12700 =
    // 254000. Ink is written with fill="none", since its strokes enclose no area.
    EXPECT_NE(xml.find("<a:path w=\"508000\" h=\"254000\" fill=\"none\"><a:moveTo><a:pt x=\"12700\" y=\"12700\"/>"
                       "</a:moveTo><a:lnTo><a:pt x=\"12700\" y=\"12700\"/></a:lnTo></a:path>"),
              std::string::npos);
    // The width of 0.75 pt is 9525 EMU. Ink gets round ends and joins, which other shapes do not
    // ask for.
    EXPECT_NE(xml.find("<a:ln w=\"9525\" cap=\"rnd\"><a:solidFill><a:srgbClr val=\"FFFF00\"/></a:solidFill><a:round/>"),
              std::string::npos);
}

// The writing half starts from a gradient in the model, and the reading half from markup that is
// read and written again. Comparing text makes the order of attributes and elements part of the
// test.
TEST(DrawingWriter, FillsBothWays) {
    using scribola_doc::fill::Gradient;
    Gradient g;
    // The position 33.3333 is written in thousandths as 33333. The transparency of 20 becomes an
    // opacity of 80000, while the first stop is opaque and gets no a:alpha at all.
    g.stops = {{0, {255, 0, 0}, 0}, {33.3333f, {0, 0, 255}, 20}};
    g.kind.kind = scribola_doc::fill::LinearGradient{-45, true};
    g.flip = scribola_doc::fill::TileFlip::Xy;
    g.rot_with_shape = true;
    std::string out;
    scribola_docx::write::write_fill(out, scribola_doc::drawing::Fill{std::make_shared<const Gradient>(g)});
    // Sanitising turns the angle into [0, 360): -45 is written as 315 degrees.
    EXPECT_EQ(out,
              "<a:gradFill flip=\"xy\" rotWithShape=\"1\"><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs>"
              "<a:gs pos=\"33333\"><a:srgbClr val=\"0000FF\"><a:alpha val=\"80000\"/></a:srgbClr></a:gs></a:gsLst>"
              "<a:lin ang=\"18900000\" scaled=\"1\"/></a:gradFill>");
    out.clear();
    // No fill has to be written out. If the element were left away, a style on the shape could
    // supply a fill again.
    scribola_docx::write::write_fill(out, std::nullopt);
    EXPECT_EQ(out, "<a:noFill/>");
    // What is written reads back as it was.
    auto el = xml::parse("<w:x" + declarations() + ">" + std::string(
        "<a:gradFill flip=\"xy\" rotWithShape=\"1\"><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"FF0000\"/></a:gs>"
        "<a:gs pos=\"33333\"><a:srgbClr val=\"0000FF\"><a:alpha val=\"80000\"/></a:srgbClr></a:gs></a:gsLst>"
        "<a:path path=\"rect\"><a:fillToRect l=\"50000\" t=\"0\" r=\"0\" b=\"0\"/></a:path></a:gradFill></w:x>"));
    ASSERT_TRUE(el);
    // An empty theme is enough here, because all the stops give their colours directly.
    auto back = scribola_docx::read::read_fill(*el->child("a:gradFill"), {});
    ASSERT_TRUE(back);
    out.clear();
    scribola_docx::write::write_fill(out, back);
    EXPECT_NE(out.find("<a:path path=\"rect\"><a:fillToRect l=\"50000\" t=\"0\" r=\"0\" b=\"0\"/></a:path>"),
              std::string::npos)
        << out;
}

// Kept markup is written back as it was read, except for its transform, which must follow the
// object if it was moved, sized or turned since. The transform is patched in place in the parsed
// tree.
TEST(DrawingWriter, KeptTransformsFollowTheMember) {
    auto el = xml::parse("<a:graphic" + declarations() +
                         "><a:grpSpPr><a:xfrm rot=\"5400000\" flipV=\"1\" bwMode=\"x\"><a:off x=\"1\" y=\"1\"/>"
                         "<a:chOff x=\"0\" y=\"0\"/><a:ext cx=\"1\" cy=\"1\"/><a:chExt cx=\"2\" cy=\"2\"/></a:xfrm>"
                         "</a:grpSpPr></a:graphic>");
    ASSERT_TRUE(el);
    scribola_doc::para::Float f;
    f.rot = 90;
    f.flip_h = true;
    // The position 20000 pt is limited to 14400, and the width of -5 becomes 0. The flipV of the
    // markup goes because the model has it off, while the unknown bwMode stays. a:ext moves before
    // a:chOff, as the schema orders them, and the child space a:chOff and a:chExt keeps its
    // values.
    scribola_docx::write::patch_kept_xfrm(*el, 20000, 1, -5, 2, f);
    std::string out;
    el->child("a:grpSpPr")->child("a:xfrm")->write_to(out);
    EXPECT_EQ(out, "<a:xfrm bwMode=\"x\" rot=\"5400000\" flipH=\"1\"><a:off x=\"182880000\" y=\"12700\"/>"
                   "<a:ext cx=\"0\" cy=\"25400\"/><a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"2\" cy=\"2\"/></a:xfrm>");
    // An endless size is the largest; one that is not a number is none.
    scribola_docx::write::patch_kept_xfrm(*el, 0, 0, std::numeric_limits<float>::infinity(), std::nanf(""), f);
    out.clear();
    el->child("a:grpSpPr")->child("a:xfrm")->child("a:ext")->write_to(out);
    EXPECT_EQ(out, "<a:ext cx=\"182880000\" cy=\"0\"/>");
    // Targets are relative to the folder of the part that holds the relationship, so a part beside
    // it needs no prefix and one outside word/ needs a step up.
    EXPECT_EQ(scribola_docx::write::relative_target("word/document.xml", "word/charts/chart1.xml"), "charts/chart1.xml");
    EXPECT_EQ(scribola_docx::write::relative_target("word/document.xml", "customXml/item1.xml"), "../customXml/item1.xml");
}

// Three objects share one paragraph, so their order and their separate stores, parts, media and
// kept markup, are tested together. The first half checks what was read, the second what a save
// and another reading make of it.
TEST(DrawingRoundTrip, TextBoxesGroupsAndKeptCharts) {
    // A text box, a group of a shape and a picture, and a chart whose part the
    // model does not read: all come back, the chart under a new relationship.
    std::string box = shape_frame(
        "<wps:cNvSpPr txBox=\"1\"/><wps:spPr><a:solidFill><a:srgbClr val=\"FFFFCC\"/></a:solidFill></wps:spPr>"
        "<wps:txbx><w:txbxContent><w:p><w:r><w:t>Boxed words</w:t></w:r></w:p></w:txbxContent></wps:txbx>"
        "<wps:bodyPr anchor=\"ctr\" lIns=\"0\"><a:prstTxWarp prst=\"textArchUp\"><a:avLst><a:gd name=\"adj\" "
        "fmla=\"val 10800000\"/></a:avLst></a:prstTxWarp><a:spAutoFit/></wps:bodyPr>");
    // The group's child space begins at x = 1270000, so its members' positions are given 100 pt
    // further right than they stand in the group.
    std::string group =
        "<w:r><w:drawing><wp:inline><wp:extent cx=\"2540000\" cy=\"1270000\"/><wp:docPr id=\"3\" name=\"g\"/>"
        "<a:graphic><a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup\">"
        "<wpg:wgp><wpg:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"2540000\" cy=\"1270000\"/>"
        "<a:chOff x=\"1270000\" y=\"0\"/><a:chExt cx=\"2540000\" cy=\"1270000\"/></a:xfrm><a:solidFill>"
        "<a:srgbClr val=\"123456\"/></a:solidFill></wpg:grpSpPr><wps:wsp><wps:cNvPr id=\"11\" name=\"m\" descr=\"\" "
        "title=\"Member\"><a:extLst><a:ext uri=\"{C183D7F6-B498-43B3-948B-1728B52AA6E4}\"><adec:decorative "
        "xmlns:adec=\"urn:d\" val=\"1\"/></a:ext><a:ext uri=\"{c183d7f6-b498-43b3-948b-1728b52aa6e4}\">"
        "<adec:decorative xmlns:adec=\"urn:d\" val=\"0\"/></a:ext></a:extLst></wps:cNvPr><wps:cNvSpPr/><wps:spPr><a:xfrm><a:off x=\"1270000\" y=\"0\"/><a:ext cx=\"635000\" "
        "cy=\"635000\"/></a:xfrm><a:prstGeom prst=\"ellipse\"/><a:grpFill/></wps:spPr><wps:bodyPr/></wps:wsp>"
        "<pic:pic><pic:nvPicPr><pic:cNvPr id=\"12\" name=\"p\" descr=\"Pic\"/><pic:cNvPicPr/></pic:nvPicPr>"
        "<pic:blipFill><a:blip r:embed=\"rId7\"/></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"2540000\" y=\"635000\"/>"
        "<a:ext cx=\"635000\" cy=\"635000\"/></a:xfrm></pic:spPr></pic:pic></wpg:wgp></a:graphicData></a:graphic>"
        "</wp:inline></w:drawing></w:r>";
    std::string chart =
        "<w:r><w:drawing><wp:anchor relativeHeight=\"2\"><wp:extent cx=\"1270000\" cy=\"1270000\"/>"
        "<wp:effectExtent l=\"-12700\" t=\"0\" r=\"0\" b=\"0\"/><wp:docPr id=\"4\" name=\"c\" descr=\"Sales\"/>"
        "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
        "<c:chart r:id=\"rId9\"/></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>";
    // A chart space with nothing in it. No chart data can be made from it, so the reader has to
    // keep the drawing's markup.
    std::string chart_xml = "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"/>";
    Document d = read_doc(box + group + chart, {{"rId9", "chart", "charts/chart1.xml"}},
                          {{"word/charts/chart1.xml", chart_xml}});
    const auto& p = *d.body.front()->para();
    ASSERT_EQ(p.objects.size(), 3u);
    const auto* s = p.objects[0].as<InlineObject::Shape>();
    ASSERT_TRUE(s && s->story);
    EXPECT_EQ(s->kind, scribola_doc::drawing::ShapeKind::TextBox);
    // The text of a box lies in a part of the document, and the shape holds just the id of that
    // part.
    const auto& part = d.parts.at(*s->story);
    EXPECT_EQ(part.kind, scribola_doc::PartKind::TextBox);
    EXPECT_EQ(part.blocks.front()->para()->plain_text(), "Boxed words");
    // The markup's "ctr" is stored under the model's name. The left inset is given as 0, and the
    // top one, which the markup leaves out, gets the default of 45720 EMU.
    EXPECT_EQ(part.anchor, "center");
    EXPECT_TRUE(part.inset && (*part.inset)[0] == 0 && (*part.inset)[1] == 45720);
    EXPECT_TRUE(part.auto_fit);
    ASSERT_TRUE(s->extra.warp);
    EXPECT_EQ(s->extra.warp->preset, "textArchUp");
    const auto* g = p.objects[1].as<InlineObject::Group>();
    ASSERT_TRUE(g);
    ASSERT_EQ(g->children.size(), 2u);
    EXPECT_FLOAT_EQ(g->children[0].x, 0) << "the child offset moves members into the group's space";
    // The picture stands at 2540000 EMU; less the child offset of 1270000 that is 100 pt. Its size
    // needs no scaling, as the child space is as large as the group.
    EXPECT_FLOAT_EQ(g->children[1].x, 100);
    const auto* member = g->children[0].obj.as<InlineObject::Shape>();
    ASSERT_TRUE(member && member->fill);
    EXPECT_EQ(std::get<scribola_doc::fill::SolidFill>(member->fill->kind).color, (Rgb{0x12, 0x34, 0x56}))
        << "the group's fill stands for its members' group fill";
    // The description is present but empty, so the title is used as the alternative text.
    EXPECT_EQ(member->float_.alt.text, "Member");
    // Two extensions carry the mark, one with its uri in capitals and one in small letters. Both
    // must be recognised, and the value 0 in the second does not undo the 1 in the first.
    EXPECT_TRUE(member->float_.alt.decorative) << "a later mark does not clear an earlier one";
    EXPECT_EQ(g->children[1].obj.as<InlineObject::Image>()->alt, "Pic");
    const auto* c = p.objects[2].as<InlineObject::Graphic>();
    ASSERT_TRUE(c && c->graphic && c->graphic->source);
    EXPECT_EQ(c->graphic->kind, scribola_doc::graphic::GraphicKind::Chart);
    EXPECT_EQ(c->alt, "Sales");
    EXPECT_FLOAT_EQ(c->float_.effect[0], 0);
    // The relationship id is kept with the part's full name. The id has a meaning in the old file
    // only, while the name lets the writer set up a new relationship.
    ASSERT_EQ(c->graphic->source->refs.size(), 1u);
    EXPECT_EQ(c->graphic->source->refs[0].target, "word/charts/chart1.xml");
    // The kept markup is cut out of its document, so the prefixes it uses must be declared on it,
    // and the count makes sure that none is written twice or lost.
    EXPECT_EQ(count(c->graphic->source->xml, " xmlns:"), 29u);

    auto parts = scribola_docx::write::assemble_parts(d, scribola_docx::Flavor::Document);
    std::string xml = part_of(parts, "word/document.xml");
    std::string rels = part_of(parts, "word/_rels/document.xml.rels");
    auto at = xml.find("<c:chart ");
    ASSERT_NE(at, std::string::npos) << xml;
    // Six is the length of r:id=" in front of the value. The new id is taken from the written
    // markup and then looked up among the relationships, because the test cannot know which id the
    // writer chose.
    auto id_at = xml.find("r:id=\"", at) + 6;
    std::string id = xml.substr(id_at, xml.find('"', id_at) - id_at);
    EXPECT_NE(rels.find("Id=\"" + id + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                        "relationships/chart\" Target=\"charts/chart1.xml\""),
              std::string::npos)
        << rels;
    // This goes through the complete path, with zipping, and not through the list of parts
    // examined above.
    auto again = scribola_docx::read::read(*scribola_docx::write::write_as(d, scribola_docx::Flavor::Document));
    ASSERT_TRUE(again);
    const auto& q = *again->body.front()->para();
    // The chart's own part goes into the package with its frame.
    EXPECT_EQ(part_of(parts, "word/charts/chart1.xml"), chart_xml);
    ASSERT_EQ(q.objects.size(), 3u);
    EXPECT_TRUE(q.objects[2].is<InlineObject::Graphic>());
    const auto* s2 = q.objects[0].as<InlineObject::Shape>();
    ASSERT_TRUE(s2 && s2->story);
    EXPECT_EQ(again->parts.at(*s2->story).blocks.front()->para()->plain_text(), "Boxed words");
    EXPECT_EQ(again->parts.at(*s2->story).anchor, "center");
    // The guide of the text warp is converted when it is read and when it is written, so equality
    // here shows that the two conversions undo each other.
    EXPECT_EQ(s2->extra.warp, s->extra.warp);
    const auto* g2 = q.objects[1].as<InlineObject::Group>();
    ASSERT_TRUE(g2);
    ASSERT_EQ(g2->children.size(), 2u);
    EXPECT_FLOAT_EQ(g2->children[1].x, 100);
    EXPECT_EQ(g2->children[0].obj.as<InlineObject::Shape>()->fill, member->fill);
}

} // namespace drawing_test

namespace drawing_test {

// Puts VML markup into a run the way the older format holds it. The pictures inside can use rId7,
// as those in DrawingML do.
std::string pict(const std::string& inner) { return "<w:r><w:pict>" + inner + "</w:pict></w:r>"; }

// Builds inputs too long to write out, for the tests of the reader's length limits.
std::string repeated(std::string_view piece, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i)
        out += piece;
    return out;
}

// A no-break space takes two bytes in UTF-8 and is one character, which is what makes a limit in
// bytes differ from one in characters.
std::string nbsp_run(std::size_t n) { return repeated("\xC2\xA0", n); }

// VML keeps its geometry in a style attribute and many of its values as words, so it has a reader
// of its own beside the DrawingML one. Each check receives the document as well as the first
// object, since the text and media lie outside the object.
TEST(DrawingVml, ShapesPicturesTextBoxesWordArtAndPaths) {
    using scribola_doc::drawing::ShapeKind;
    struct Case {
        const char* name;
        std::string xml;
        std::function<void(const Document&, const InlineObject*)> check;
    };
    // Returns a copy, and an empty shape after recording a failure, so a check can compare fields
    // without testing for null.
    auto shape = [](const InlineObject* o) {
        const auto* s = o ? o->as<InlineObject::Shape>() : nullptr;
        EXPECT_TRUE(s);
        static const InlineObject::Shape none;
        return s ? *s : none;
    };
    auto image = [](const InlineObject* o) {
        const auto* im = o ? o->as<InlineObject::Image>() : nullptr;
        EXPECT_TRUE(im);
        static const InlineObject::Image none;
        return im ? *im : none;
    };
    // Unlike a DrawingML shape, a bare VML one is drawn with an outline and a fill, and both have
    // to be switched off by name. Property names and many words are matched without regard to
    // case, but the on attribute of a text path is compared exactly as written.
    const std::vector<Case> cases = {
        {"a bare rectangle is stroked black and filled white", pict("<v:rect style=\"width:100pt;height:50pt\"/>"),
         [&](const Document&, const InlineObject* o) {
             auto s = shape(o);
             EXPECT_EQ(s.kind, ShapeKind::Rectangle);
             EXPECT_FLOAT_EQ(s.w, 100);
             EXPECT_EQ(s.stroke, (Rgb{0, 0, 0}));
             EXPECT_FLOAT_EQ(s.stroke_width, 0.75f);
             EXPECT_EQ(s.fill, (scribola_doc::drawing::Fill{scribola_doc::fill::SolidFill{{255, 255, 255}, 0}}));
         }},
        {"an invisible rectangle is nothing", pict("<v:rect stroked=\"F\" filled=\"false\" style=\"width:1pt\"/>"),
         [](const Document&, const InlineObject* o) { EXPECT_EQ(o, nullptr); }},
        {"a line's ends give its box and flips",
         pict("<v:line from=\"10pt,50pt\" to=\"110pt,0\"><v:stroke endarrow=\"block\"/></v:line>"),
         [&](const Document&, const InlineObject* o) {
             // The line runs from (10, 50) to (110, 0), so its box is 100 wide and 50 high with
             // the left edge at 10. The end lies above the start, which a box can only express as
             // a vertical flip.
             auto s = shape(o);
             EXPECT_EQ(s.kind, ShapeKind::Line);
             EXPECT_FLOAT_EQ(s.w, 100);
             EXPECT_FLOAT_EQ(s.h, 50);
             EXPECT_FLOAT_EQ(s.float_.x, 10);
             EXPECT_TRUE(s.float_.flip_v);
             EXPECT_TRUE(s.extra.arrow_end);
             EXPECT_FALSE(s.fill);
         }},
        {"a picture", pict("<v:shape type=\"#_x0000_t75\" alt=\"Logo\" style=\"width:20pt;height:10pt\">"
                           "<v:imagedata r:id=\"rId7\"/></v:shape>"),
         [](const Document& d, const InlineObject* o) {
             // The type number 75 has no shape kind, so it is the image data that decides, and the
             // object becomes a picture and not a shape.
             const auto* im = o ? o->as<InlineObject::Image>() : nullptr;
             ASSERT_TRUE(im);
             EXPECT_EQ(im->alt, "Logo");
             EXPECT_TRUE(d.media.count(im->media));
         }},
        {"an empty alt is the picture's alternative text",
         pict("<v:shape alt=\"\" style=\"width:2pt\"><v:imagedata r:id=\"rId7\" o:title=\"T\"/></v:shape>"),
         [&](const Document&, const InlineObject* o) { EXPECT_EQ(image(o).alt, ""); }},
        {"a long alternative text is kept whole",
         pict("<v:shape alt=\"" + std::string(12000, 'a') + "\" style=\"width:2pt\"><v:imagedata r:id=\"rId7\"/></v:shape>"),
         [&](const Document&, const InlineObject* o) { EXPECT_EQ(image(o).alt.size(), 12000u); }},
        {"without an alt the picture's title stands in",
         pict("<v:shape style=\"width:2pt\"><v:imagedata r:id=\"rId7\" o:title=\"T\"/></v:shape>"),
         [&](const Document&, const InlineObject* o) { EXPECT_EQ(image(o).alt, "T"); }},
        {"a type without a kind and no picture is nothing", pict("<v:shape type=\"#_x0000_t75\" style=\"width:2pt\"/>"),
         [](const Document&, const InlineObject* o) { EXPECT_EQ(o, nullptr); }},
        {"a text box with its insets and anchor",
         pict("<v:shape type=\"##_x0000_t202\" style=\"width:80pt;height:40pt;v-text-anchor:middle-center\">"
              "<v:textbox inset=\"0,0,0,0\"><w:txbxContent><w:p><w:r><w:t>Legacy box</w:t></w:r></w:p>"
              "</w:txbxContent></v:textbox></v:shape>"),
         [&](const Document& d, const InlineObject* o) {
             auto s = shape(o);
             // The type is recognised although its reference begins with two number signs. The
             // text goes into a part just as with a DrawingML text box, so layout and writing need
             // no separate path.
             EXPECT_EQ(s.kind, ShapeKind::TextBox);
             ASSERT_TRUE(s.story);
             const auto& p = d.parts.at(*s.story);
             EXPECT_EQ(p.blocks.front()->para()->plain_text(), "Legacy box");
             EXPECT_EQ(p.inset, (std::array<std::uint32_t, 4>{0, 0, 0, 0}));
             EXPECT_EQ(p.anchor, "center") << "the name the document form reads back";
         }},
        {"WordArt", pict("<v:shape type=\"#_x0000_t136\" style=\"width:200pt;height:40pt\" fillcolor=\"red\">"
                         "<v:textpath style=\"font-family:&quot;Arial Black&quot;\" string=\"Hello\"/></v:shape>"),
         [&](const Document& d, const InlineObject* o) {
             auto s = shape(o);
             EXPECT_EQ(s.kind, ShapeKind::TextBox);
             ASSERT_TRUE(s.extra.warp);
             EXPECT_EQ(s.extra.warp->preset, "textPlain");
             ASSERT_TRUE(s.story);
             const auto& para = *d.parts.at(*s.story).blocks.front()->para();
             EXPECT_EQ(para.text, "Hello");
             // The markup names no font size, so the reader has to choose one from the shape. The
             // paragraph mark gets the same size, or the line would be measured by another font
             // size than its text.
             EXPECT_EQ(para.runs.front().props.size, 30.0f);
             EXPECT_EQ(para.runs.front().props.font, "Arial Black");
             // WordArt's fill colour becomes the colour of the text, since there is no box to
             // fill.
             EXPECT_EQ(para.runs.front().props.color, scribola_doc::props::TextColor::of({255, 0, 0}));
             EXPECT_EQ(para.mark.size, 30.0f);
         }},
        // Only "0", "f" and "false" as written switch a text path off.
        {"a text path whose on is F is still WordArt",
         pict("<v:shape type=\"#_x0000_t136\" style=\"width:200pt;height:40pt\">"
              "<v:textpath on=\"F\" string=\"A\"/></v:shape>"),
         [&](const Document&, const InlineObject* o) { EXPECT_TRUE(shape(o).story); }},
        {"a text path whose on is FALSE is still WordArt",
         pict("<v:shape type=\"#_x0000_t136\" style=\"width:200pt;height:40pt\">"
              "<v:textpath on=\"FALSE\" string=\"A\"/></v:shape>"),
         [&](const Document&, const InlineObject* o) { EXPECT_TRUE(shape(o).story); }},
        {"a text path whose on is false with spaces is still WordArt",
         pict("<v:shape type=\"#_x0000_t136\" style=\"width:200pt;height:40pt\">"
              "<v:textpath on=\" false \" string=\"A\"/></v:shape>"),
         [&](const Document&, const InlineObject* o) { EXPECT_TRUE(shape(o).story); }},
        {"a text path whose on is false is no WordArt",
         pict("<v:shape type=\"#_x0000_t136\" style=\"width:200pt;height:40pt\">"
              "<v:textpath on=\"false\" string=\"A\"/></v:shape>"),
         [&](const Document&, const InlineObject* o) { EXPECT_FALSE(o && o->as<InlineObject::Shape>() && o->as<InlineObject::Shape>()->story); }},
        {"WordArt text holds no object characters",
         pict("<v:shape type=\"#_x0000_t136\" style=\"width:200pt;height:40pt\">"
              "<v:textpath string=\"A&#xFFFC;B\"/></v:shape>"),
         [&](const Document& d, const InlineObject* o) {
             auto s = shape(o);
             ASSERT_TRUE(s.story);
             const auto& para = *d.parts.at(*s.story).blocks.front()->para();
             // The character U+FFFC marks the place of an object in a paragraph's text. One
             // arriving in plain text would have no object to go with it, so it is taken out.
             EXPECT_EQ(para.text, "AB");
             EXPECT_TRUE(para.objects.empty());
         }},
        {"a path in its own units",
         pict("<v:shape coordsize=\"100,100\" path=\"m 0,0 l 100,0 100,100 x e\" style=\"width:50pt;height:50pt\"/>"),
         [&](const Document&, const InlineObject* o) {
             auto s = shape(o);
             EXPECT_EQ(s.kind, ShapeKind::Freeform);
             ASSERT_TRUE(s.freeform);
             ASSERT_EQ(s.freeform->paths.size(), 1u);
             // In the path, "x" closes the figure and "e" ends it. The coordinates run to 100 in a
             // shape of 50 pt, so every value is halved.
             EXPECT_TRUE(s.freeform->paths[0].closed);
             EXPECT_EQ(s.freeform->paths[0].pts,
                       (std::vector<scribola_doc::freeform::FreePoint>{{0, 0}, {50, 0}, {50, 50}}));
         }},
        {"a path is cut after its first 1,048,576 characters, not bytes",
         // 600,000 no-break spaces are 1,200,000 bytes but fewer characters
         // than the cut: the point after them is still read.
         pict("<v:shape coordsize=\"100,100\" path=\"m 0,0 l 100,0" + nbsp_run(600'000) +
              " 100,100 x e\" style=\"width:50pt;height:50pt\"/>"),
         [&](const Document&, const InlineObject* o) {
             auto s = shape(o);
             ASSERT_TRUE(s.freeform);
             ASSERT_EQ(s.freeform->paths.size(), 1u);
             // The no-break spaces also have to count as space between two points, or the numbers
             // on either side would not be told apart.
             EXPECT_EQ(s.freeform->paths[0].pts,
                       (std::vector<scribola_doc::freeform::FreePoint>{{0, 0}, {50, 0}, {50, 50}}));
         }},
        {"a path of formulas is not read", pict("<v:shape path=\"m@0,0l@1,1e\" style=\"width:5pt\"/>"),
         [](const Document&, const InlineObject* o) { EXPECT_EQ(o, nullptr); }},
        {"a gradient fill", pict("<v:rect fillcolor=\"yellow\" style=\"width:5pt\"><v:fill type=\"gradient\" "
                                 "color2=\"black\" angle=\"-135\"/></v:rect>"),
         [&](const Document&, const InlineObject* o) {
             auto s = shape(o);
             // The second alternative of a fill is the gradient, held through a pointer, which is
             // why it is followed once more below.
             ASSERT_TRUE(s.fill && s.fill->kind.index() == 1);
             const auto& g = *std::get<1>(s.fill->kind);
             // The angle of -135 is brought into the positive range: -135 + 360 = 225. The stops
             // run from fillcolor to color2.
             EXPECT_FLOAT_EQ(std::get<scribola_doc::fill::LinearGradient>(g.kind.kind).angle, 225);
             ASSERT_EQ(g.stops.size(), 2u);
             EXPECT_EQ(g.stops[0].color, (Rgb{255, 255, 0}));
             EXPECT_EQ(g.stops[1].color, (Rgb{0, 0, 0}));
         }},
        {"an anchored shape behind the text, turned in fixed point",
         pict("<v:rect style=\"POSITION:Absolute;Z-Index:-3;margin-left:10pt;left:1in;rotation:5898240fd;"
              "width:5pt;mso-wrap-distance-left:9pt;mso-wrap-distance-right:4pt\"><w10:wrap type=\"Square\"/></v:rect>"),
         [&](const Document&, const InlineObject* o) {
             auto s = shape(o);
             // The z-index of -3 alone would put the shape behind the text, but the w10:wrap
             // element asks for square wrapping and comes first.
             EXPECT_EQ(s.float_.wrap, WrapMode::Square);
             // The margin and the left offset add up: 10 pt and 1 in, which is 72 pt, give 82. The
             // rotation with the ending "fd" counts in 65536ths of a degree: 5898240 / 65536 = 90.
             // Of the two side distances, 9 and 4, the larger is kept.
             EXPECT_FLOAT_EQ(s.float_.x, 82);
             EXPECT_FLOAT_EQ(s.float_.rot, 90);
             EXPECT_FLOAT_EQ(s.float_.dist, 9);
         }},
        {"every declaration of a long style is read",
         pict("<v:rect style=\"" + repeated("a:b;", 1100) + "position:absolute;z-index:-1;width:5pt\"/>"),
         [&](const Document&, const InlineObject* o) { EXPECT_EQ(shape(o).float_.wrap, WrapMode::BehindText); }},
        {"a group's children in its own space",
         pict("<v:group style=\"width:100pt;height:100pt\" coordorigin=\"-100,-100\" coordsize=\"200,200\">"
              "<v:rect style=\"left:0;top:0;width:10;height:10\"/><v:group style=\"left:100;top:100;width:200;"
              "height:200\" coordsize=\"1000,1000\"><v:oval style=\"left:500;top:500;width:100;height:100\"/>"
              "</v:group></v:group>"),
         [](const Document&, const InlineObject* o) {
             const auto* g = o ? o->as<InlineObject::Group>() : nullptr;
             ASSERT_TRUE(g);
             // The inner group is dissolved, and its oval becomes a member of the outer one, so
             // the list is flat.
             ASSERT_EQ(g->children.size(), 2u);
             // The group's space begins at -100, so a member at 0 stands 100 units from its edge.
             EXPECT_FLOAT_EQ(g->children[0].x, 100);
             // The inner group maps 1000 units onto 200, a scale of 0.2. The oval at 500 lies 100
             // inside it; adding the inner group's left of 100 and the origin's 100 gives 300, and
             // its width of 100 becomes 20.
             EXPECT_FLOAT_EQ(g->children[1].x, 300);
             EXPECT_FLOAT_EQ(g->children[1].obj.as<InlineObject::Shape>()->w, 20);
             EXPECT_FLOAT_EQ(g->ch_w, 200);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The document has to stay alive during the check, since the object passed beside it
        // points into it.
        Document d = read_doc(c.xml);
        c.check(d, first_object(d));
    }
    using scribola_docx::read::parse_vml_color;
    // A half of 255 is 127.5 and is rounded up to 128. Numbers outside the range are limited to 0
    // and 255, and 7.5 is rounded to 8.
    EXPECT_EQ(parse_vml_color("rgb(100%, 50%, 0%)"), (Rgb{255, 128, 0}));
    EXPECT_EQ(parse_vml_color("rgb(300,-4,7.5)"), (Rgb{255, 0, 8}));
    // Three digits are doubled, so f80 means ff8800. The index in brackets is cut off, also behind
    // a no-break space, while a colour of five digits is neither form and gives nothing.
    EXPECT_EQ(parse_vml_color("#f80 [65]"), (Rgb{255, 136, 0}));
    EXPECT_EQ(parse_vml_color("#ffffff\u00A0[9]"), (Rgb{255, 255, 255}));
    EXPECT_EQ(parse_vml_color("RED"), (Rgb{255, 0, 0}));
    EXPECT_EQ(parse_vml_color("#12345"), std::nullopt);
    EXPECT_EQ(parse_vml_color("  "), std::nullopt);
    // The ending "f" marks a fraction in 65536ths, so 32768 is one half.
    EXPECT_EQ(scribola_docx::read::vml_fraction("32768f"), 0.5f);
}

// A package whose body and only header each hold one paragraph of the content.
scribola_docx::DocxResult<Document> read_in_header_and_body(const std::string& content) {
    // The same content is put into both parts, so one reading shows how the place alone changes
    // the result. The header part gets no relationships of its own here, so the content must not
    // name any.
    std::string hdr = "<w:hdr" + declarations() + "><w:p>" + content + "</w:p></w:hdr>";
    std::string body = "<w:document" + declarations() + "><w:body><w:p>" + content +
                       "</w:p><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId5\"/></w:sectPr></w:body>"
                       "</w:document>";
    // The result is handed on unopened, and callers have to test it before they use the document.
    return scribola_docx::read::read(package_zip(
        {{"_rels/.rels", read_support::package_rels()},
         {"word/document.xml", body},
         {"word/_rels/document.xml.rels", rels_xml({{"rId5", "header", "header1.xml"}})},
         {"word/header1.xml", hdr}}));
}

// A positioned shape or group of a header stands outside the cell its anchor
// is in; in the body, and when it sits in the line, it does not.
TEST(DrawingVml, PositionedShapesOfHeadersStandOutsideTheirCell) {
    const std::string pictures =
        "<w:r><w:pict><v:rect style=\"position:absolute;width:10pt;height:10pt\"/></w:pict></w:r>"
        "<w:r><w:pict><v:group style=\"position:absolute;width:10pt;height:10pt\"><v:rect "
        "style=\"width:5pt;height:5pt\"/></v:group></w:pict></w:r>"
        "<w:r><w:pict><v:rect style=\"width:10pt;height:10pt\"/></w:pict></w:r>";
    auto d = read_in_header_and_body(pictures);
    ASSERT_TRUE(d) << d.error().text();
    // Asserted before the part is looked up, because without a default header there would be no id
    // to look up.
    ASSERT_TRUE(d->last_section->headers.default_);
    const auto& header = d->parts.at(*d->last_section->headers.default_);
    const auto& in_header = header.blocks.front()->para()->objects;
    const auto& in_body = d->body.front()->para()->objects;
    ASSERT_EQ(in_header.size(), 3u);
    ASSERT_EQ(in_body.size(), 3u);
    // One row for each object, with its index in the paragraph and whether it should stand outside
    // the cell when read in the header and when read in the body.
    const struct {
        const char* name;
        std::size_t at;
        bool header, body;
    } rows[] = {{"a positioned shape", 0, true, false},
                {"a positioned group", 1, true, false},
                {"a shape in the line", 2, false, false}};
    for (const auto& r : rows) {
        TEST_ROW(rows, r);
        // Shapes and groups keep their placement in different types, so it is fetched through one
        // function that serves both and may give null.
        const auto* header_float = scribola_doc::para::placement_of(in_header[r.at]);
        const auto* body_float = scribola_doc::para::placement_of(in_body[r.at]);
        ASSERT_TRUE(header_float && body_float);
        EXPECT_EQ(header_float->outside_cell, r.header);
        EXPECT_EQ(body_float->outside_cell, r.body);
    }
}

// A watermark is stored in the file as WordArt in a header, recognised here by the shape's id,
// while the model keeps it as a document setting. The test goes from markup to setting and back
// through a save.
TEST(DrawingVml, HeaderWatermarkBecomesTheSettingAndIsWrittenBack) {
    std::string header_pict =
        "<w:r><w:pict><v:shapetype id=\"_x0000_t136\" o:spt=\"136\"/><v:shape id=\"PowerPlusWaterMarkObject3\" "
        "type=\"#_x0000_t136\" fillcolor=\"#c00000\" style=\"position:absolute;width:5000pt;height:300pt;"
        "rotation:315\"><v:fill opacity=\".5\"/><v:textpath style=\"font-family:&quot;Calibri&quot;\" "
        "string=\"SECRET\"/></v:shape></w:pict></w:r>";
    auto d = read_in_header_and_body(header_pict);
    ASSERT_TRUE(d) << d.error().text();
    // A reference into the document's settings. It is used again after the save, so the document
    // must not be replaced in between.
    const auto& wm = d->settings->watermark;
    ASSERT_TRUE(wm);
    EXPECT_EQ(wm->text, "SECRET");
    EXPECT_EQ(wm->font, "Calibri");
    EXPECT_EQ(wm->color, (Rgb{0xC0, 0, 0}));
    // The opacity of .5 and the rotation of 315 degrees are each reduced to a yes or no, because
    // the setting has no finer value for them.
    EXPECT_TRUE(wm->semitransparent);
    EXPECT_TRUE(wm->diagonal);
    // The width of 5000 pt is limited to 4000, and the height is within the limit.
    EXPECT_EQ(wm->size, (std::pair<float, float>{4000, 300}));
    // In the body the same shape is WordArt, not a watermark.
    const auto* o = first_object(*d);
    ASSERT_TRUE(o && o->is<InlineObject::Shape>());

    auto saved = scribola_docx::write::write_as(*d, scribola_docx::Flavor::Document);
    ASSERT_TRUE(saved);
    auto again = scribola_docx::read::read(*saved);
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->settings->watermark);
    EXPECT_EQ(again->settings->watermark->text, "SECRET");
    EXPECT_EQ(again->settings->watermark->color, wm->color);

    // The size a watermark takes by itself on the page is no size of its own:
    // read back, such a watermark follows the page again.
    Document plain = Document::new_();
    plain.settings.mut().watermark = scribola_doc::Watermark{};
    // Both kinds of watermark are saved: one without a size, which must come back without one
    // although a size has to be written for it, and one of 300 by 100 pt, which must come back
    // with exactly that.
    for (auto size : {std::optional<std::pair<float, float>>{}, std::optional(std::pair<float, float>{300, 100})}) {
        plain.settings.mut().watermark->size = size;
        auto bytes = scribola_docx::write::write_as(plain, scribola_docx::Flavor::Document);
        ASSERT_TRUE(bytes);
        auto back = scribola_docx::read::read(*bytes);
        ASSERT_TRUE(back && back->settings->watermark);
        EXPECT_EQ(back->settings->watermark->size, size);
    }
}

} // namespace drawing_test

namespace drawing_test {

using scribola_doc::chart::ChartSpec;
using scribola_doc::chart::ChartType;

// A graphic drawn at its own size.
InlineObject graphic_object(scribola_doc::drawing::Graphic g) {
    // The frame takes its size from the graphic, so nothing is scaled when it is written. A test
    // that wants the two to differ builds its object by hand.
    InlineObject::Graphic obj;
    obj.w = g.w;
    obj.h = g.h;
    obj.graphic = std::move(g);
    return InlineObject(std::move(obj));
}

// A chart object built from its data alone, without kept markup, so the writer has to make the
// chart part from the ChartSpec.
InlineObject chart_object(ChartSpec spec) {
    scribola_doc::drawing::Graphic g;
    g.kind = scribola_doc::graphic::GraphicKind::Chart;
    g.chart = std::move(spec);
    g.w = 300;
    g.h = 200;
    return graphic_object(std::move(g));
}

// The chart part is checked as text, since how numbers are written and which elements are left out
// matter to the programs that open it.
TEST(DrawingCharts, LiteralsAndPlotsAsWritten) {
    ChartSpec column;
    column.categories = {"A", "B", "C"};
    // The values are picked for their spelling: a gap, a negative zero, a number large enough to
    // be printed with an exponent, and 0.1, which has no exact binary form.
    column.series = {{"", {1.5, std::nullopt, -0.0}}, {"Big", {1e21, 0.1, 3}}};
    std::string xml = scribola_docx::chart_spec::chart_xml(column);
    EXPECT_TRUE(xml.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<c:chartSpace "));
    EXPECT_NE(xml.find("<c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:invertIfNegative val=\"0\"/>"), std::string::npos)
        << "a nameless series has no c:tx";
    // The count covers all three places, while the gap at index 1 has no c:pt. Were the count 2,
    // the third value would move out of its category. The negative zero is written as a plain 0.
    EXPECT_NE(xml.find("<c:numLit><c:formatCode>General</c:formatCode><c:ptCount val=\"3\"/><c:pt idx=\"0\"><c:v>1.5</c:v>"
                       "</c:pt><c:pt idx=\"2\"><c:v>0</c:v></c:pt></c:numLit>"),
              std::string::npos);
    // The value 1e21 is written with all its digits, without an exponent.
    EXPECT_NE(xml.find("<c:v>1000000000000000000000</c:v></c:pt><c:pt idx=\"1\"><c:v>0.1</c:v></c:pt><c:pt idx=\"2\">"
                       "<c:v>3</c:v>"),
              std::string::npos);
    // A chart without a title must say so, or the program that opens it may show one it derives
    // from the data.
    EXPECT_NE(xml.find("<c:autoTitleDeleted val=\"1\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<c:axPos val=\"b\"/>"), std::string::npos);

    ChartSpec scatter;
    scatter.kind = ChartType::Scatter;
    // An x value left empty is a gap and does not spoil the rest, so "1" and "2.5" still make a
    // list of numbers with three places.
    scatter.categories = {"1", "", "2.5"};
    scatter.series = {{"s", {1, 2, 3}}};
    xml = scribola_docx::chart_spec::chart_xml(scatter);
    EXPECT_NE(xml.find("<c:xVal><c:numLit><c:formatCode>General</c:formatCode><c:ptCount val=\"3\"/><c:pt idx=\"0\">"
                       "<c:v>1</c:v></c:pt><c:pt idx=\"2\"><c:v>2.5</c:v></c:pt></c:numLit></c:xVal>"),
              std::string::npos)
        << xml;
    scatter.categories[1] = "x";
    // One entry that is not a number turns the whole list into text, as a list cannot mix the two.
    EXPECT_NE(scribola_docx::chart_spec::chart_xml(scatter).find("<c:xVal><c:strLit>"), std::string::npos);

    ChartSpec doughnut;
    doughnut.kind = ChartType::Doughnut;
    doughnut.data_labels = true;
    doughnut.legend = scribola_doc::chart::LegendPos::Bottom;
    // An empty title is still a title, unlike none at all, so its empty text element is written.
    doughnut.title = "";
    xml = scribola_docx::chart_spec::chart_xml(doughnut);
    // The schema fixes the order: the labels, then the angle of the first slice, then the hole. A
    // doughnut has no axes, so no category axis may appear either.
    EXPECT_NE(xml.find("<c:showBubbleSize val=\"0\"/></c:dLbls><c:firstSliceAng val=\"0\"/><c:holeSize val=\"50\"/>"),
              std::string::npos);
    EXPECT_NE(xml.find("<a:t></a:t>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("c:catAx"), std::string::npos);
    EXPECT_NE(xml.find("<c:legendPos val=\"b\"/>"), std::string::npos);
}

// Chart parts made while writing follow the media in the package, as every
// part queued while writing does.
TEST(DrawingCharts, ChartPartsComeAfterTheMedia) {
    ChartSpec spec;
    spec.categories = {"A"};
    spec.series = {{"s", {1}}};
    // The chart stands before the picture in the text, so the order of the parts cannot simply be
    // the order of the objects.
    auto parts = scribola_docx::write::assemble_parts(doc_of({chart_object(spec), picture(1, 1)}),
                                                      scribola_docx::Flavor::Document);
    std::vector<std::string> names;
    for (const auto& [n, bytes] : parts)
        if (n.starts_with("word/media/") || n.starts_with("word/charts/"))
            names.push_back(n);
    // The whole list is compared, which also shows that no part is written twice.
    EXPECT_EQ(names, (std::vector<std::string>{"word/media/pic.png", "word/charts/chart1.xml"}));
}

// A chart is turned into editable data only if the data can stand for the entire part. The first
// half takes a chart through a save; the second adds a single formatting element to the same part
// and expects the markup to be kept.
TEST(DrawingCharts, OurChartsReadBackAsTheirDataOthersAsMarkup) {
    ChartSpec spec;
    spec.kind = ChartType::BarStacked;
    spec.categories = {"North", "South"};
    // The last value is a gap, and it has to come back as one and not as zero.
    spec.series = {{"2023", {4, 5}}, {"2024", {6, std::nullopt}}};
    spec.title = "Sales";
    spec.legend = scribola_doc::chart::LegendPos::Right;
    auto saved = scribola_docx::write::write_as(doc_of({chart_object(spec)}), scribola_docx::Flavor::Document);
    ASSERT_TRUE(saved);
    auto d = scribola_docx::read::read(*saved);
    ASSERT_TRUE(d) << d.error().text();
    const auto* g = first_object(*d)->as<InlineObject::Graphic>();
    ASSERT_TRUE(g && g->graphic);
    ASSERT_TRUE(g->graphic->chart);
    EXPECT_EQ(*g->graphic->chart, spec);
    EXPECT_FALSE(g->graphic->source) << "an editable chart keeps no markup";

    // A part another writer made (a formatted series) keeps its markup.
    std::string xml = scribola_docx::chart_spec::chart_xml(spec);
    // The element goes into the first series. A ChartSpec has no place for a series' own fill, so
    // reading this chart as data would lose it.
    xml.insert(xml.find("<c:invertIfNegative"), "<c:spPr><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></c:spPr>");
    Document other = read_doc(
        "<w:r><w:drawing><wp:inline><wp:extent cx=\"1270000\" cy=\"1270000\"/><wp:docPr id=\"4\" name=\"c\"/>"
        "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
        "<c:chart r:id=\"rId9\"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>",
        {{"rId9", "chart", "charts/chart1.xml"}}, {{"word/charts/chart1.xml", xml}});
    const auto* kept = first_object(other)->as<InlineObject::Graphic>();
    ASSERT_TRUE(kept && kept->graphic);
    EXPECT_FALSE(kept->graphic->chart);
    EXPECT_TRUE(kept->graphic->source);
}

} // namespace drawing_test

namespace drawing_test {

// The older single-file XML format has no package, so picture bytes travel inside the markup as
// base64. The state object is shared between the calls, as it remembers which pictures have been
// written and which shape number comes next.
TEST(DrawingWordml, PicturesBecomeVmlWithTheirBytesOnce) {
    auto pkg = scribola_docx::package::open_zip(package_zip(
        {{"word/media/a.png", "PNGDATA"}, {"word/media/b.svg", "<svg/>"}, {"[Content_Types].xml", "<Types/>"}}));
    ASSERT_TRUE(pkg);
    scribola_docx::wordml2003_write::WordmlPictures state;
    // The state points at the package and does not own it, so the package has to live as long as
    // the state is used.
    state.package = &*pkg;
    // Only the relationship id differs between the drawings, so any difference in the results
    // comes from the picture or from the state.
    auto drawing = [](const std::string& id) {
        auto el = xml::parse("<w:drawing" + declarations() +
                             "><wp:inline><wp:extent cx=\"2540000\" cy=\"1270000\"/><wp:docPr id=\"1\" name=\"n\" "
                             "descr=\"Dot\"/><a:graphic><a:graphicData uri=\"u\"><pic:pic><pic:blipFill><a:blip "
                             "r:embed=\"" + id + "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>");
        EXPECT_TRUE(el);
        return std::move(*el);
    };
    std::vector<scribola_docx::package::Rel> rels = {
        {"rId1", "image", "word/media/a.png", false}, {"rId2", "image", "word/media/b.svg", false}};
    // The same picture is converted twice with the same state. The first call writes the bytes;
    // the second must refer to them by name.
    auto first = scribola_docx::wordml2003_write::drawing_to_vml(state, drawing("rId1"), rels);
    auto second = scribola_docx::wordml2003_write::drawing_to_vml(state, drawing("rId1"), rels);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    std::string a, b;
    first[0].write_to(a);
    second[0].write_to(b);
    // The text between the tags is "PNGDATA" in base64: seven bytes give twelve characters, the
    // last two of them padding. The size of 2540000 by 1270000 EMU comes out as 200 by 100 pt.
    EXPECT_EQ(a, "<w:pict><w:binData w:name=\"wordml://03000001.png\" xml:space=\"preserve\">UE5HREFUQQ==</w:binData>"
                 "<v:shape id=\"_x0000_i1025\" style=\"width:200pt;height:100pt\" coordsize=\"21600,21600\" o:spt=\"75\" "
                 "path=\"m0,0l0,21600,21600,21600,21600,0xe\" filled=\"f\" stroked=\"f\" alt=\"Dot\"><v:imagedata "
                 "src=\"wordml://03000001.png\" o:title=\"Dot\"/></v:shape></w:pict>");
    EXPECT_EQ(b.find("w:binData"), std::string::npos) << "the bytes travel once";
    EXPECT_NE(b.find("<v:shape id=\"_x0000_i1026\""), std::string::npos) << b;
    EXPECT_NE(b.find("src=\"wordml://03000001.png\""), std::string::npos);
    // The SVG image gives an empty list and no shape without a picture.
    EXPECT_TRUE(scribola_docx::wordml2003_write::drawing_to_vml(state, drawing("rId2"), rels).empty());
    // Lengths are written without needless zeros or a decimal point, so whole numbers look like
    // those in the expected style above.
    EXPECT_EQ(scribola_docx::wordml2003_write::format_pt(72.5), "72.5");
    EXPECT_EQ(scribola_docx::wordml2003_write::format_pt(100), "100");
}

// The Word 2003 XML writer puts those pictures where the drawings stood: one
// copy of the bytes, in the first picture that shows them.
TEST(DrawingWordml, TheWord2003WriterShowsEachPictureWithItsBytesOnce) {
    std::string inline_pic = "<w:r><w:drawing><wp:inline><wp:extent cx=\"1270000\" cy=\"635000\"/>"
                             "<wp:docPr id=\"5\" name=\"x\" descr=\"Dot\"/>" + pic() + "</wp:inline></w:drawing></w:r>";
    std::string vml = "<w:r><w:pict><v:shape style=\"width:20pt;height:10pt\"><v:imagedata r:id=\"rId7\" "
                      "o:title=\"old\"/></v:shape></w:pict></w:r>";
    // Three pictures show the same image, two from DrawingML and one from VML, with text between
    // the first two. This checks that both kinds of source share one copy of the bytes.
    Document d = read_doc(inline_pic + "<w:r><w:t>between</w:t></w:r>" + inline_pic + vml);
    auto out = scribola_docx::wordml2003_write::write(d);
    ASSERT_TRUE(out) << out.error().text();
    const std::string& x = *out;
    EXPECT_TRUE(xml::parse(x, {}, true)) << x;
    // Hides the function of the same name in the namespace and searches the output directly.
    auto count = [&](std::string_view what) {
        std::size_t n = 0;
        for (auto at = x.find(what); at != std::string::npos; at = x.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("<w:binData "), 1u) << x;
    // Each v:imagedata must name the one stored picture. A relationship id left from the package
    // would lead nowhere in a single file.
    EXPECT_EQ(count("src=\"wordml://03000001.png\""), count("<v:imagedata")) << x;
    EXPECT_GE(count("<v:imagedata"), 3u) << x;
    // The bytes must come before the first shape that uses them, and that shape must still stand
    // before the text that followed it.
    EXPECT_LT(x.find("<w:binData w:name=\"wordml://03000001.png\""), x.find("<v:shape")) << x;
    EXPECT_LT(x.find("<v:shape"), x.find("between")) << x;
    // The DrawingML frames of 1270000 by 635000 EMU become 100 by 50 pt, while the VML picture
    // keeps the size of its own style.
    EXPECT_NE(x.find("style=\"width:100pt;height:50pt\""), std::string::npos) << x;
    EXPECT_NE(x.find("style=\"width:20pt;height:10pt\""), std::string::npos) << x;
    EXPECT_EQ(x.find("w:drawing"), std::string::npos) << x;
    // The shapes are numbered from 1025 on, in document order.
    EXPECT_LT(x.find("<v:shape id=\"_x0000_i1025\""), x.find("<v:shape id=\"_x0000_i1026\"")) << x;
    EXPECT_NE(x.find("<v:shape id=\"_x0000_i1027\""), std::string::npos) << x;
}

} // namespace drawing_test

namespace drawing_test {

// Reads a run with the given properties and returns the text effects of the first run. They are
// copied out, because the document they belong to ends with this function.
std::optional<scribola_doc::wordart::TextEffects> effects_of(const std::string& rpr) {
    Document d = read_doc("<w:r><w:rPr>" + rpr + "</w:rPr><w:t>x</w:t></w:r>");
    const auto& p = *d.body.front()->para();
    const auto& fx = p.runs.front().props.rare->text_effects;
    return fx ? std::optional<scribola_doc::wordart::TextEffects>(*fx) : std::nullopt;
}

TEST(DrawingTextEffects, Word2010EffectsOfRuns) {
    EXPECT_FALSE(effects_of("<w14:cntxtAlts/>")) << "an unknown effect leaves none";
    auto glow = effects_of("<w14:glow w14:rad=\"63500\"/>");
    ASSERT_TRUE(glow && glow->glow);
    // 63500 EMU is 5 pt. The markup gives no colour, so the colour and the transparency checked
    // below are the reader's own. A glow of radius 0, further down, shows nothing and counts as
    // none.
    EXPECT_FLOAT_EQ(glow->glow->size, 5);
    EXPECT_EQ(glow->glow->color, (Rgb{0x15, 0x60, 0x82}));
    EXPECT_FLOAT_EQ(glow->glow->transparency, 60);
    EXPECT_FALSE(effects_of("<w14:glow w14:rad=\"0\"/>"));
    auto outline = effects_of("<w14:textOutline w14:w=\"9525\"><w14:solidFill><w14:srgbClr w14:val=\"FF0000\">"
                              "<w14:alpha w14:val=\"40000\"/></w14:srgbClr></w14:solidFill></w14:textOutline>");
    ASSERT_TRUE(outline && outline->outline);
    EXPECT_EQ(outline->outline->color, (Rgb{255, 0, 0}));
    EXPECT_FLOAT_EQ(outline->outline->width, 0.75f);
    // In these w14 elements the alpha is read as a transparency: 40000 gives 40, whereas the
    // a:alpha of a DrawingML colour, tested above, would give 60.
    EXPECT_FLOAT_EQ(outline->outline->transparency, 40);
    auto bare = effects_of("<w14:textOutline/>");
    ASSERT_TRUE(bare && bare->outline);
    // An outline element without content still asks for an outline, and it gets black.
    EXPECT_EQ(bare->outline->color, (Rgb{0, 0, 0}));
    auto rest = effects_of("<w14:shadow w14:dir=\"-5400000\"/><w14:reflection/><w14:textFill><w14:noFill/>"
                           "</w14:textFill>");
    ASSERT_TRUE(rest && rest->shadow && rest->reflection && rest->fill);
    // The direction of -5400000 is -90 degrees and becomes 270. The reflection names no values, so
    // its transparency and its size both come from the defaults of 50.
    EXPECT_FLOAT_EQ(rest->shadow->angle, 270);
    EXPECT_FLOAT_EQ(rest->reflection->transparency, 50);
    EXPECT_FLOAT_EQ(rest->reflection->size, 50);
    // Text that is expressly not filled is stored as a kind of fill of its own. An empty fill
    // would mean that the effect was not given and the normal text colour applies.
    EXPECT_TRUE(std::holds_alternative<scribola_doc::wordart::NoTextFill>(rest->fill->kind));
    auto gradient = effects_of("<w14:textFill><w14:gradFill><w14:gsLst><w14:gs w14:pos=\"0\"><w14:schemeClr "
                               "w14:val=\"accent1\"/></w14:gs><w14:gs w14:pos=\"100000\"><w14:srgbClr w14:val=\"000000\"/>"
                               "</w14:gs></w14:gsLst></w14:gradFill></w14:textFill>");
    ASSERT_TRUE(gradient && gradient->fill);
    const auto& g = std::get<scribola_doc::wordart::GradientTextFill>(gradient->fill->kind);
    EXPECT_FLOAT_EQ(g.angle, 90) << "no w14:lin runs top to bottom";
    ASSERT_EQ(g.stops.size(), 2u);
}

// The stored effects are the model's clamped form, so the writer and the fingerprints see what layout draws.
TEST(DrawingTextEffects, Word2010EffectsAreStoredClamped) {
    EXPECT_FALSE(effects_of("<w14:textFill><w14:gradFill><w14:gsLst/></w14:gradFill></w14:textFill>"))
        << "a gradient without stops is no fill";
    struct ShadowCase {
        const char* attrs;
        float blur, distance;
    };
    // 2540000 EMU is 200 pt of blur and is cut to 100, and 5080000 is 400 pt of distance and is
    // cut to 200. The second row lies within both limits and must pass unchanged as 10 and 20.
    for (const ShadowCase& c : {ShadowCase{"w14:blurRad=\"2540000\" w14:dist=\"5080000\"", 100, 200},
                                ShadowCase{"w14:blurRad=\"127000\" w14:dist=\"254000\"", 10, 20}}) {
        auto fx = effects_of(std::string("<w14:shadow ") + c.attrs + "/>");
        ASSERT_TRUE(fx && fx->shadow) << c.attrs;
        EXPECT_FLOAT_EQ(fx->shadow->blur, c.blur) << c.attrs;
        EXPECT_FLOAT_EQ(fx->shadow->distance, c.distance) << c.attrs;
    }
    auto sorted = effects_of("<w14:textFill><w14:gradFill><w14:gsLst><w14:gs w14:pos=\"80000\"><w14:srgbClr "
                             "w14:val=\"FF0000\"/></w14:gs><w14:gs w14:pos=\"20000\"><w14:srgbClr w14:val=\"0000FF\"/>"
                             "</w14:gs></w14:gsLst></w14:gradFill></w14:textFill>");
    ASSERT_TRUE(sorted && sorted->fill);
    const auto& g = std::get<scribola_doc::wordart::GradientTextFill>(sorted->fill->kind);
    ASSERT_EQ(g.stops.size(), 2u);
    // The stops are given at 80 and then 20 and have to be stored in rising order, each keeping
    // its colour.
    EXPECT_FLOAT_EQ(g.stops[0].pos, 20);
    EXPECT_EQ(g.stops[0].color, (Rgb{0, 0, 255}));
    EXPECT_FLOAT_EQ(g.stops[1].pos, 80);
}

} // namespace drawing_test

namespace drawing_test {

using scribola_doc::smart_art::SmartArtLayout;
using scribola_doc::smart_art::SmartArtSpec;
namespace sa = scribola_docx::smart_art;

// Builds an outline from pairs of text and level. The items stay a flat list, and an item belongs
// to the nearest earlier one of a lower level.
SmartArtSpec outline(SmartArtLayout layout, std::vector<std::pair<std::string, std::uint8_t>> items) {
    SmartArtSpec spec;
    spec.layout = layout;
    for (auto& [t, l] : items)
        spec.items.push_back({t, l});
    return spec;
}

// The data part of a diagram is a set of points with ids and of connections that name those ids.
// The ids are worked out from the item's index, so the same outline gives the same part each time
// and can be compared.
TEST(DrawingSmartArt, DataPartIdsAndConnections) {
    // The ending 18D is 397, which is 4 × 99 + 1. The ids are thus spaced so that the several
    // points of one item do not meet those of the next, and number 0 is left for the root.
    EXPECT_EQ(sa::point_ids(99)[0], "{5743A57A-0000-4000-8000-00000000018D}");
    EXPECT_EQ(sa::model_id(65536), "{5743A57A-0000-4000-8000-000000010000}");
    EXPECT_EQ(sa::colors_def_id(2).first, "urn:microsoft.com/office/officeart/2005/8/colors/accent3_2");
    auto spec = outline(SmartArtLayout::Hierarchy, {{"A & B", 0}, {"b", 1}, {"c", 1}, {"d", 0}});
    std::string xml = sa::data_model_xml(spec, "rId7");
    // Cuts out the connection tag of item i, which is found by the second id of that item. The tag
    // is written without children, so it ends at the next "/>".
    auto cxn = [&](std::size_t i) {
        auto at = xml.find("<dgm:cxn modelId=\"" + sa::point_ids(i)[1] + "\"");
        return xml.substr(at, xml.find("/>", at) - at);
    };
    // The item at index 0 hangs from the root as its first child. The item "c" is the second child
    // of "A & B", so it has order 1, and "d" is back on the top level as the root's second child,
    // also with order 1.
    EXPECT_NE(cxn(0).find("srcId=\"" + sa::model_id(0) + "\" destId=\"" + sa::point_ids(0)[0] + "\" srcOrd=\"0\""),
              std::string::npos);
    EXPECT_NE(cxn(2).find("srcId=\"" + sa::point_ids(0)[0] + "\" destId=\"" + sa::point_ids(2)[0] + "\" srcOrd=\"1\""),
              std::string::npos);
    EXPECT_NE(cxn(3).find("srcOrd=\"1\""), std::string::npos);
    EXPECT_NE(xml.find("<a:t>A &amp; B</a:t>"), std::string::npos);
    EXPECT_NE(xml.find("<dsp:dataModelExt xmlns:dsp=\"http://schemas.microsoft.com/office/drawing/2008/diagram\" "
                       "relId=\"rId7\""),
              std::string::npos);
    // Read back as the reader does, the same outline; a changed one differs.
    auto root = xml::parse(xml);
    ASSERT_TRUE(root);
    auto back = scribola_docx::read::smart_art_spec_of(*root);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, spec);
    auto changed = spec;
    changed.items[1].text = "B";
    auto other = xml::parse(sa::data_model_xml(changed, "rId7"));
    // One changed letter is enough to make the trees differ. Were this comparison too loose, an
    // altered diagram would pass for the outline and its changes would be lost.
    EXPECT_FALSE(scribola_docx::read::tree_eq(*other, *root));
}

// Trees are equal only with the same attributes under exactly the same names.
TEST(DrawingSmartArt, TreesCompareAttributesByExactName) {
    using Attrs = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        Attrs a, b;
        bool equal;
    };
    // The rows show that a prefix is part of the name, in either direction, and that the order of
    // the attributes does not matter.
    const Case cases[] = {
        {{{"val", "1"}}, {{"c:val", "1"}}, false},
        {{{"c:val", "1"}}, {{"val", "1"}}, false},
        {{{"r:id", "a"}}, {{"id", "a"}}, false},
        {{{"a", "1"}, {"b", "2"}}, {{"b", "2"}, {"a", "1"}}, true},
        {{{"a", "1"}}, {{"a", "2"}}, false},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // Both elements have the same name and no children, so the attributes alone decide the
        // result.
        xml::El a{"c:x"}, b{"c:x"};
        for (const auto& [k, v] : c.a)
            a.attrs.emplace_back(k, v);
        for (const auto& [k, v] : c.b)
            b.attrs.emplace_back(k, v);
        EXPECT_EQ(scribola_docx::read::tree_eq(a, b), c.equal);
    }
}

TEST(DrawingSmartArt, LayoutsAndWordWrap) {
    // The second argument is the largest number of lines. With 2, the words "a b c d e" in a
    // narrow width give "a" and "b", and the rest is left out. Text of spaces alone gives no
    // lines, not one empty line.
    EXPECT_EQ(sa::wrap_words("one two three", 10, 10, 50), (std::vector<std::string>{"one two", "three"}));
    EXPECT_EQ(sa::wrap_words("a b c d e", 2, 10, 12), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(sa::wrap_words("  ", 5, 10, 50), std::vector<std::string>{});
    // A frame less than one point wide leaves no room for a node, so there are no shapes.
    EXPECT_TRUE(sa::layout_shapes(outline(SmartArtLayout::Process, {{"x", 0}}), 0.5f, 100).empty());
    auto process = sa::layout_shapes(outline(SmartArtLayout::Process, {{"x", 0}}), 200, 100);
    ASSERT_EQ(process.size(), 1u);
    EXPECT_FLOAT_EQ(process[0].w, 200);
    EXPECT_FLOAT_EQ(process[0].h, 90);
    auto cycle = sa::layout_shapes(outline(SmartArtLayout::Cycle, {{"a", 0}, {"b", 0}}), 200, 200);
    // The arrows are listed before the nodes, so the nodes are drawn over them. With two items the
    // arrows point in opposite directions, 90 and 270 degrees.
    ASSERT_EQ(cycle.size(), 4u) << "two arrows, then two nodes";
    EXPECT_NEAR(cycle[0].w, 43.2, 0.01);
    EXPECT_NEAR(cycle[0].h, 16, 0.01);
    EXPECT_FLOAT_EQ(cycle[0].rotation, 90);
    EXPECT_FLOAT_EQ(cycle[1].rotation, 270);
    EXPECT_NEAR(cycle[2].w, 64, 0.01);
    auto list = sa::layout_shapes(outline(SmartArtLayout::BasicList, {{"a", 0}, {"b", 0}, {"c", 0}}), 400, 100);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_FLOAT_EQ(list[0].y, list[2].y) << "one row of three";
    auto tree = sa::layout_shapes(outline(SmartArtLayout::Hierarchy, {{"r", 0}, {"a", 1}, {"b", 1}, {"c", 2}}), 300, 300);
    std::size_t lines = 0;
    for (const auto& s : tree)
        lines += s.geometry == "line";
    EXPECT_EQ(lines, 6u) << "root: down, across and one down to each child; item 2: down and one down, no bar";
    auto venn = sa::layout_shapes(outline(SmartArtLayout::Venn, {{"a", 0}, {"b", 0}}), 300, 200);
    ASSERT_EQ(venn.size(), 6u);
    // Circles that overlap must let each other show through, so the first shape has its alpha on.
    // The last shape is expected to use dark text, which stays readable on pale colours.
    EXPECT_TRUE(venn[0].alpha_on);
    EXPECT_TRUE(venn[5].dark_text);
    std::string drawing = sa::drawing_xml(outline(SmartArtLayout::BasicList, {{"Short", 0}, {"sub", 1}}), 300, 200);
    // Sizes are in hundredths of a point. The main text has 24 pt, and 0.8 of that is 19.2, which
    // goes to 19, the nearest half point, written as 1900. The sub-line begins with a bullet and a
    // space as ordinary text.
    EXPECT_NE(drawing.find("sz=\"2400\""), std::string::npos);
    EXPECT_NE(drawing.find("sz=\"1900\""), std::string::npos) << "sub-lines at 0.8 of the size, to the half point";
    EXPECT_NE(drawing.find("<a:t>\xE2\x80\xA2 sub</a:t>"), std::string::npos);
}

// In the radial layout the spokes are laid out inside the centre's node.
TEST(DrawingSmartArt, RadialSpokesSitInsideTheCentre) {
    auto def = xml::parse(sa::layout_def_xml(SmartArtLayout::Radial));
    ASSERT_TRUE(def);
    // Looks among the direct children for a tag with the given name attribute. A null parent gives
    // null again, so the calls can be nested and one assertion at the end is enough.
    auto named = [](const xml::El* parent, std::string_view tag, std::string_view name) -> const xml::El* {
        if (parent)
            for (const xml::El* c : parent->elements())
                if (c->name == tag && c->attr("name") == std::optional<std::string_view>(name))
                    return c;
        return nullptr;
    };
    const xml::El* middle = named(named(&*def, "dgm:layoutNode", "diagram"), "dgm:forEach", "middle");
    const xml::El* centre = named(middle, "dgm:layoutNode", "centre");
    ASSERT_TRUE(centre);
    // Tested from the other side too, because a second copy beside the centre would not be noticed
    // by finding the one inside it.
    EXPECT_FALSE(named(middle, "dgm:forEach", "around")) << "not beside the centre";
    const xml::El* around = named(centre, "dgm:forEach", "around");
    ASSERT_TRUE(around);
    EXPECT_TRUE(named(around, "dgm:layoutNode", "spoke"));
    // Compares the element itself and not its content: the loop over the spokes has to be the very
    // last child.
    EXPECT_EQ(centre->elements().back(), around) << "after the centre's own tail";
}

TEST(DrawingSmartArt, OurDiagramsReadBackAsTheirOutline) {
    auto spec = outline(SmartArtLayout::Radial, {{"Centre", 0}, {"North", 1}, {"South", 1}});
    spec.colors = scribola_doc::smart_art::SmartArtColors::Colorful;
    scribola_doc::drawing::Graphic g;
    g.kind = scribola_doc::graphic::GraphicKind::Diagram;
    g.smart_art = spec;
    g.w = 300;
    g.h = 200;
    InlineObject::Graphic obj;
    obj.w = 300;
    obj.h = 200;
    obj.graphic = std::move(g);
    // The same object is placed twice. Each diagram needs its own set of parts, so nothing may be
    // shared, and each has a relationship to its drawing.
    auto parts = scribola_docx::write::assemble_parts(doc_of({InlineObject(obj), InlineObject(obj)}),
                                                      scribola_docx::Flavor::Document);
    EXPECT_FALSE(part_of(parts, "word/diagrams/drawing2.xml").empty()) << "a second diagram takes number 2";
    std::string rels = part_of(parts, "word/_rels/document.xml.rels");
    EXPECT_EQ(count(rels, "relationships/diagramDrawing"), 2u);
    auto saved = scribola_docx::write::write_as(doc_of({InlineObject(obj)}), scribola_docx::Flavor::Document);
    ASSERT_TRUE(saved);
    auto d = scribola_docx::read::read(*saved);
    ASSERT_TRUE(d);
    const auto* back = first_object(*d)->as<InlineObject::Graphic>();
    // The outline comes back as data, colours included, and no markup is kept beside it, just as
    // with charts that can be edited.
    ASSERT_TRUE(back && back->graphic && back->graphic->smart_art);
    EXPECT_EQ(*back->graphic->smart_art, spec);
    EXPECT_FALSE(back->graphic->source);
}

TEST(DrawingSmartArt, AResizedDiagramIsLaidOutAtItsNewSize) {
    auto spec = outline(SmartArtLayout::Process, {{"One", 0}, {"Two", 0}, {"Three", 0}});
    scribola_doc::drawing::Graphic g;
    g.kind = scribola_doc::graphic::GraphicKind::Diagram;
    g.smart_art = spec;
    g.w = 300; // the size it was read at
    g.h = 200;
    InlineObject::Graphic obj;
    obj.w = 450; // the size the user dragged it to
    obj.h = 120;
    obj.graphic = std::move(g);
    auto parts = scribola_docx::write::assemble_parts(doc_of({InlineObject(obj)}), scribola_docx::Flavor::Document);
    const std::string drawn = part_of(parts, "word/diagrams/drawing1.xml");
    // The drawing part must be laid out for the frame's 450 by 120 pt and not for the graphic's
    // older size. The expected text is made from the sanitised outline, as the writer's is.
    EXPECT_EQ(drawn, sa::drawing_xml(spec.sanitized(), 450, 120));
    // Makes sure that the size has an influence at all; without this the comparison above could
    // hold for any size.
    EXPECT_NE(drawn, sa::drawing_xml(spec.sanitized(), 300, 200));
}

} // namespace drawing_test

namespace drawing_test {

// Newer content stands in the choice of an alternate, with a picture as fallback for programs that
// do not know it. The model shows the fallback picture and keeps the whole alternate as markup, so
// a save loses neither branch.
TEST(DrawingAlternates, InkAndChartexShowTheirFallbackAndGoBackWhole) {
    const std::string chartex =
        "<w:r><mc:AlternateContent><mc:Choice Requires=\"cx1\"><w:drawing><wp:inline><wp:extent cx=\"1270000\" "
        "cy=\"635000\"/><wp:docPr id=\"2\" name=\"x\"/><a:graphic><a:graphicData "
        "uri=\"http://schemas.microsoft.com/office/drawing/2014/chartex\"><cx:chart r:id=\"rId9\"/></a:graphicData>"
        "</a:graphic></wp:inline></w:drawing></mc:Choice><mc:Fallback><w:drawing><wp:anchor relativeHeight=\"3\">"
        "<wp:extent cx=\"1270000\" cy=\"635000\"/><wp:wrapTopAndBottom/><wp:docPr id=\"3\" name=\"f\" descr=\"Waterfall\"/>" +
        pic() + "</wp:anchor></w:drawing></mc:Fallback></mc:AlternateContent></w:r>";
    const std::string ink =
        "<w:r><mc:AlternateContent><mc:Choice Requires=\"wpi\"><w:drawing><wp:inline><wp:extent cx=\"635000\" "
        "cy=\"635000\"/><wp:docPr id=\"4\" name=\"i\"/><a:graphic><a:graphicData "
        "uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingInk\"><w14:contentPart r:id=\"rId11\">"
        "<w14:xfrm rot=\"5400000\"/></w14:contentPart></a:graphicData></a:graphic></wp:inline></w:drawing></mc:Choice>"
        "<mc:Fallback><w:pict><v:shape style=\"width:50pt;height:50pt\"><v:imagedata r:id=\"rId7\"/></v:shape></w:pict>"
        "</mc:Fallback></mc:AlternateContent></w:r>";
    // The relationship to the ink part has the general type customXml. It is the content type
    // declared here that tells that the part holds ink.
    const std::string types =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"xml\" "
        "ContentType=\"application/xml\"/><Override PartName=\"/word/ink/ink1.xml\" "
        "ContentType=\"application/inkml+xml\"/></Types>";
    Document d = read_doc(chartex + ink,
                          {{"rId9", "http://schemas.microsoft.com/office/2014/relationships/chartEx", "charts/chartEx1.xml"},
                           {"rId11", "customXml", "ink/ink1.xml"}},
                          {{"word/charts/chartEx1.xml", "<cx:chartSpace xmlns:cx=\"u\"/>"},
                           {"word/ink/ink1.xml", "<ink xmlns=\"http://www.w3.org/2003/InkML\"/>"},
                           {"[Content_Types].xml", types}});
    const auto& p = *d.body.front()->para();
    ASSERT_EQ(p.objects.size(), 2u);
    const auto* cx = p.objects[0].as<InlineObject::Graphic>();
    ASSERT_TRUE(cx && cx->graphic && cx->graphic->source);
    EXPECT_EQ(cx->graphic->kind, scribola_doc::graphic::GraphicKind::Chart);
    EXPECT_EQ(cx->float_.wrap, WrapMode::TopAndBottom) << "the fallback picture's placement";
    EXPECT_EQ(cx->alt, "Waterfall");
    ASSERT_EQ(cx->graphic->items.size(), 1u);
    // The picture to draw comes from the fallback, and its bytes must be in the document's media
    // like those of any other picture.
    EXPECT_TRUE(d.media.count(std::get<scribola_doc::graphic::ImageItem>(cx->graphic->items[0].item).media));
    // The kept markup begins at the alternate itself, so the choice and the fallback go back
    // together.
    EXPECT_TRUE(cx->graphic->source->xml.starts_with("<mc:AlternateContent "));
    const auto* in = p.objects[1].as<InlineObject::Graphic>();
    ASSERT_TRUE(in && in->graphic && in->graphic->source);
    EXPECT_EQ(in->graphic->kind, scribola_doc::graphic::GraphicKind::Ink);
    EXPECT_TRUE(scribola_docx::write::is_standalone_ink(in->graphic->source->xml));
    // The turn is given inside the content part and not on the frame: 5400000 / 60000 = 90
    // degrees.
    EXPECT_FLOAT_EQ(in->float_.rot, 90);
    ASSERT_EQ(in->graphic->items.size(), 1u);
    EXPECT_FALSE(std::get<scribola_doc::graphic::ImageItem>(in->graphic->items[0].item).media.empty());

    std::string xml = document_part(d);
    // The choice must again hold a w:drawing and the ink's fallback its w:pict, each branch in the
    // form it had.
    EXPECT_NE(xml.find("<mc:AlternateContent><mc:Choice Requires=\"cx1\"><w:drawing>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<mc:Fallback><w:drawing><wp:anchor"), std::string::npos);
    EXPECT_NE(xml.find("<mc:Choice Requires=\"wpi\">"), std::string::npos);
    EXPECT_NE(xml.find("<mc:Fallback><w:pict>"), std::string::npos);
    // The parts the kept markup names go into the package with it.
    auto parts = scribola_docx::write::assemble_parts(d, scribola_docx::Flavor::Document);
    EXPECT_EQ(part_of(parts, "word/ink/ink1.xml"), "<ink xmlns=\"http://www.w3.org/2003/InkML\"/>");
    EXPECT_EQ(part_of(parts, "word/charts/chartEx1.xml"), "<cx:chartSpace xmlns:cx=\"u\"/>");
}

TEST(DrawingGroups, EightNestedLevelsAreRead) {
    const std::string xfrm = "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"2540000\" cy=\"1270000\"/><a:chOff x=\"0\" "
                             "y=\"0\"/><a:chExt cx=\"2540000\" cy=\"1270000\"/></a:xfrm>";
    const std::string member = "<wps:wsp><wps:cNvSpPr/><wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"12700\" "
                               "cy=\"12700\"/></a:xfrm><a:prstGeom prst=\"rect\"/></wps:spPr><wps:bodyPr/></wps:wsp>";
    // Nine groups nested in the top one, each with one shape: levels 1 to 8
    // are read, the ninth is left out with its member.
    std::string nested;
    // Built from the inside out, so the loop runs backwards and the group made last, level 1, is
    // the outermost.
    for (int level = 9; level >= 1; --level)
        nested = "<wpg:grpSp><wpg:grpSpPr>" + xfrm + "</wpg:grpSpPr>" + member + nested + "</wpg:grpSp>";
    Document d = read_doc(
        "<w:r><w:drawing><wp:inline><wp:extent cx=\"2540000\" cy=\"1270000\"/><wp:docPr id=\"3\" name=\"g\"/>"
        "<a:graphic><a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup\">"
        "<wpg:wgp><wpg:grpSpPr>" +
        xfrm + "</wpg:grpSpPr>" + member + nested + "</wpg:wgp></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>");
    const auto* g = first_object(d) ? first_object(d)->as<InlineObject::Group>() : nullptr;
    ASSERT_TRUE(g);
    // The markup has ten shapes, one in the top group and one in each of nine levels. The top one
    // and those of levels 1 to 8 remain, all in one flat list.
    EXPECT_EQ(g->children.size(), 9u);
}

TEST(DrawingGroups, AGroupOrCanvasKeepsItsFirstThousandMembers) {
    // Shape i stands i points from the left.
    auto shapes = [](int from, int to) {
        std::string out;
        // The position is written in EMU as i × 12700, so after reading, x in points tells which
        // shape a member was.
        for (int i = from; i < to; ++i)
            out += "<wps:wsp><wps:cNvSpPr/><wps:spPr><a:xfrm><a:off x=\"" + std::to_string(i * 12700) +
                   "\" y=\"0\"/><a:ext cx=\"12700\" cy=\"12700\"/></a:xfrm><a:prstGeom prst=\"rect\"/></wps:spPr>"
                   "<wps:bodyPr/></wps:wsp>";
        return out;
    };
    auto drawing = [](const char* uri, const std::string& content) {
        return "<w:r><w:drawing><wp:inline><wp:extent cx=\"2540000\" cy=\"1270000\"/><wp:docPr id=\"3\" "
               "name=\"g\"/><a:graphic><a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/" +
               std::string(uri) + "\">" + content + "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
    };
    // The cap counts the members of nested groups too.
    const std::string xfrm = "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"2540000\" cy=\"1270000\"/><a:chOff x=\"0\" "
                             "y=\"0\"/><a:chExt cx=\"2540000\" cy=\"1270000\"/></a:xfrm>";
    const std::string canvas = drawing("wordprocessingCanvas", "<wpc:wpc>" + shapes(0, 1200) + "</wpc:wpc>");
    // 600 shapes stand directly in the group and 600 in a nested one. The nested group maps its
    // space onto itself without shift or scale, so the positions still count through.
    const std::string group = drawing("wordprocessingGroup", "<wpg:wgp><wpg:grpSpPr/>" + shapes(0, 600) +
                                                                 "<wpg:grpSp><wpg:grpSpPr>" + xfrm + "</wpg:grpSpPr>" +
                                                                 shapes(600, 1200) +
                                                                 "</wpg:grpSp></wpg:wgp>");
    for (const std::string& body : {canvas, group}) {
        Document d = read_doc(body);
        const auto* g = first_object(d) ? first_object(d)->as<InlineObject::Group>() : nullptr;
        ASSERT_TRUE(g);
        ASSERT_EQ(g->children.size(), 1000u);
        // The last member is shape 999. This shows that the first thousand in document order were
        // kept, and not merely some thousand.
        EXPECT_FLOAT_EQ(g->children.back().x, 999.0f);
    }
}

// Drawing markup is kept only when every relationship it names can go with
// it; with one missing, the drawing goes on without kept markup.
TEST(DrawingCapture, MarkupIsKeptOnlyWithEveryPartItNames) {
    // The package holds a single picture, so the relationship rIdGone below names a part that is
    // not there.
    auto pkg = scribola_docx::package::Package::from_parts({{"word/media/a.png", {1, 2, 3}}});
    const std::string image = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
    auto ids = [](int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += "<a:hlinkClick r:id=\"rL" + std::to_string(i) + "\"/>";
        return out;
    };
    scribola_docx::read::Rels rels = {{"rIdA", image, "word/media/a.png", false},
                                      {"rIdGone", image, "word/media/gone.png", false}};
    // 65 external links, more than any case uses. They point outside the package, so no part has
    // to be found for them.
    for (int i = 0; i < 65; ++i)
        rels.push_back({"rL" + std::to_string(i), "http://schemas.openxmlformats.org/officeDocument/2006/"
                                                 "relationships/hyperlink", "https://example.org/", true});
    struct Case {
        const char* what;
        std::string markup;
        bool kept;
    };
    // The limit is 64 relationships: the picture and 63 links reach it exactly, and one link more
    // goes over it. The other two rows each have one relationship that cannot be followed, once
    // for lack of the id and once for lack of the part.
    const std::vector<Case> cases = {
        {"its picture and 63 links", "<a:blip r:embed=\"rIdA\">" + ids(63) + "</a:blip>", true},
        {"65 relationships", "<a:blip r:embed=\"rIdA\">" + ids(64) + "</a:blip>", false},
        {"an id with no relationship", "<a:blip r:embed=\"rIdNone\"/>", false},
        {"a part the package lacks", "<a:blip r:embed=\"rIdGone\"/>", false},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        scribola_docx::read::ReadCtx ctx;
        // The context only points at the package, and a new context for each case keeps the list
        // of embedded parts from carrying over.
        ctx.parts = &pkg;
        auto el = xml::parse("<a:graphic" + declarations() + ">" + c.markup + "</a:graphic>");
        ASSERT_TRUE(el) << c.what;
        auto kept = scribola_docx::read::capture_embedded(ctx, *el, rels);
        EXPECT_EQ(bool(kept), c.kept) << c.what;
        if (kept) {
            // The one case that is kept has 64 relationships. The picture's id stands first in the
            // markup, so its reference comes first.
            EXPECT_EQ(kept->refs.size(), 64u);
            EXPECT_EQ(kept->refs.front().target, "word/media/a.png");
            // The part is also noted in the context, so its bytes can be carried along with the
            // markup that names it.
            EXPECT_TRUE(ctx.embedded_parts.count("word/media/a.png"));
        }
    }
}

// Ink and chartex alternates are recognised whether they stand in a run or directly in the paragraph.
TEST(DrawingAlternates, InkStandingDirectlyInTheParagraph) {
    const std::string ink =
        "<mc:AlternateContent><mc:Choice Requires=\"wpi\"><w:drawing><wp:inline><wp:extent cx=\"127000\" "
        "cy=\"127000\"/><wp:docPr id=\"4\" name=\"i\"/><a:graphic><a:graphicData "
        "uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingInk\"><w14:contentPart r:id=\"rId11\"/>"
        "</a:graphicData></a:graphic></wp:inline></w:drawing></mc:Choice><mc:Fallback><w:r><w:t>fallback</w:t></w:r>"
        "</mc:Fallback></mc:AlternateContent>";
    const std::string types =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"xml\" "
        "ContentType=\"application/xml\"/><Override PartName=\"/word/ink/ink1.xml\" "
        "ContentType=\"application/inkml+xml\"/></Types>";
    // The same alternate is read once inside a run and once as a direct child of the paragraph.
    // The fallback is a whole run with text, which would show up in the paragraph if the choice
    // were not recognised.
    for (const std::string& body : {"<w:r>" + ink + "</w:r>", ink}) {
        Document d = read_doc(body, {{"rId11", "customXml", "ink/ink1.xml"}},
                              {{"word/ink/ink1.xml", "<ink xmlns=\"http://www.w3.org/2003/InkML\"/>"},
                               {"[Content_Types].xml", types}});
        const auto& p = *d.body.front()->para();
        ASSERT_EQ(p.objects.size(), 1u) << body;
        const auto* in = p.objects[0].as<InlineObject::Graphic>();
        ASSERT_TRUE(in && in->graphic) << body;
        EXPECT_EQ(in->graphic->kind, scribola_doc::graphic::GraphicKind::Ink) << body;
        // The ink is read from the choice, so the text of the fallback must not appear beside it.
        EXPECT_EQ(p.plain_text().find("fallback"), std::string::npos) << body;
    }
}

// Kept ink that was resized or turned after reading is written at its new size and angle.
TEST(DrawingAlternates, StandaloneInkTakesItsNewPlacement) {
    const std::string ink =
        "<w:r><mc:AlternateContent><mc:Choice Requires=\"wpi\"><w:drawing><wp:inline><wp:extent cx=\"127000\" "
        "cy=\"127000\"/><wp:docPr id=\"4\" name=\"i\"/><a:graphic><a:graphicData "
        "uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingInk\"><w14:contentPart r:id=\"rId11\">"
        "<w14:xfrm><a:ext cx=\"100\" cy=\"100\"/></w14:xfrm></w14:contentPart></a:graphicData></a:graphic></wp:inline>"
        "</w:drawing></mc:Choice><mc:Fallback><w:pict><v:shape style=\"width:10pt;height:10pt\"><v:imagedata "
        "r:id=\"rId7\"/></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r>";
    const std::string types =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"xml\" "
        "ContentType=\"application/xml\"/><Override PartName=\"/word/ink/ink1.xml\" "
        "ContentType=\"application/inkml+xml\"/></Types>";
    struct Case {
        float w, h, rot;
        const char* xfrm;
    };
    // The ink was read at 10 by 10 pt, with 100 by 100 as its own extent. That extent is scaled by
    // the ratio of new to old size: 20 / 10 × 100 = 200, 5 / 10 × 100 = 50 and 30 / 10 × 100 =
    // 300. A row with nothing changed must leave the transform as it was.
    const Case cases[] = {
        {10, 10, 0, "<w14:xfrm><a:ext cx=\"100\" cy=\"100\"/></w14:xfrm>"},
        {20, 10, 90, "<w14:xfrm rot=\"5400000\"><a:ext cx=\"200\" cy=\"100\"/></w14:xfrm>"},
        {5, 30, 0, "<w14:xfrm><a:ext cx=\"50\" cy=\"300\"/></w14:xfrm>"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Document d = read_doc(ink, {{"rId11", "customXml", "ink/ink1.xml"}},
                              {{"word/ink/ink1.xml", "<ink xmlns=\"http://www.w3.org/2003/InkML\"/>"},
                               {"[Content_Types].xml", types}});
        // The block is made writable through make_mut, since blocks can be shared between
        // documents.
        auto* in = d.body[0].make_mut().para()->objects.at(0).as<InlineObject::Graphic>();
        ASSERT_TRUE(in && in->graphic && in->graphic->kind == scribola_doc::graphic::GraphicKind::Ink);
        // The graphic keeps the size it was read at, while the frame around it takes the new one.
        // The writer needs both to find the scale, so the changes below leave the graphic alone.
        ASSERT_FLOAT_EQ(in->graphic->w, 10);
        in->w = c.w;
        in->h = c.h;
        in->float_.rot = c.rot;
        std::string xml = document_part(d);
        EXPECT_NE(xml.find(c.xfrm), std::string::npos) << xml;
    }
}

// A group drawing of 200 × 100 points holding `members`, read beside one ink
// part (rId11) and the picture every document of these tests has (rId7).
Document read_ink_group(const std::string& members) {
    // The child space equals the group's own size and starts at 0, so members' positions in EMU
    // turn into points with no shift or scale.
    const std::string group =
        "<w:r><w:drawing><wp:inline><wp:extent cx=\"2540000\" cy=\"1270000\"/><wp:docPr id=\"3\" name=\"g\"/>"
        "<a:graphic><a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingGroup\">"
        "<wpg:wgp><wpg:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"2540000\" cy=\"1270000\"/>"
        "<a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"2540000\" cy=\"1270000\"/></a:xfrm></wpg:grpSpPr>" +
        members + "</wpg:wgp></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
    const std::string types =
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"xml\" "
        "ContentType=\"application/xml\"/><Override PartName=\"/word/ink/ink1.xml\" "
        "ContentType=\"application/inkml+xml\"/></Types>";
    // The type declared for the ink part is needed here as well, since a content part counts as
    // ink by the type of the part it names.
    return read_doc(group, {{"rId11", "customXml", "ink/ink1.xml"}},
                    {{"word/ink/ink1.xml", "<ink xmlns=\"http://www.w3.org/2003/InkML\"/>"},
                     {"[Content_Types].xml", types}});
}

TEST(DrawingAlternates, AnInkMemberWhoseFallbackCannotBeKeptKeepsItsOwnMarkup) {
    // The fallback's picture names a relationship the part does not have.
    const std::string members =
        "<mc:AlternateContent mc:Ignorable=\"w14\"><mc:Choice Requires=\"wpi\"><w14:contentPart r:id=\"rId11\">"
        "<w14:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"635000\" cy=\"635000\"/></w14:xfrm></w14:contentPart>"
        "</mc:Choice><mc:Fallback><pic:pic><pic:nvPicPr><pic:cNvPr id=\"6\" name=\"p\"/><pic:cNvPicPr/>"
        "</pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rId99\"/></pic:blipFill><pic:spPr/></pic:pic>"
        "</mc:Fallback></mc:AlternateContent>";
    // Keeping both branches would need a relationship for rId99. The reader must not give up the
    // member for that, but go back to the content part alone, whose own relationship is complete.
    Document d = read_ink_group(members);
    const auto* g = first_object(d) ? first_object(d)->as<InlineObject::Group>() : nullptr;
    ASSERT_TRUE(g);
    ASSERT_EQ(g->children.size(), 1u);
    const auto* ink = g->children[0].obj.as<InlineObject::Graphic>();
    ASSERT_TRUE(ink && ink->graphic && ink->graphic->source);
    EXPECT_EQ(ink->graphic->kind, scribola_doc::graphic::GraphicKind::Ink);
    // The markup starts at the content part, so neither the alternate nor its fallback was kept.
    EXPECT_TRUE(ink->graphic->source->xml.starts_with("<w14:contentPart ")) << ink->graphic->source->xml;
}

TEST(DrawingAlternates, InkMembersOfAGroupKeepTheirMarkupAndPlace) {
    // Two ink members: one in alternate content with a picture fallback, one
    // bare; a third names no ink part and is left out.
    const std::string xfrm = "<w14:xfrm flipH=\"1\"><a:off x=\"1270000\" y=\"0\"/><a:ext cx=\"635000\" "
                             "cy=\"635000\"/></w14:xfrm>";
    const std::string members =
        "<mc:AlternateContent mc:Ignorable=\"w14\"><mc:Choice Requires=\"wpi\"><w14:contentPart r:id=\"rId11\">"
        "<w14:nvContentPartPr><w14:cNvPr id=\"5\" name=\"Ink 5\" descr=\"Signature\"/></w14:nvContentPartPr>" +
        xfrm +
        "</w14:contentPart></mc:Choice><mc:Fallback><pic:pic><pic:nvPicPr><pic:cNvPr id=\"6\" name=\"p\"/>"
        "<pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rId7\"/></pic:blipFill><pic:spPr><a:xfrm>"
        "<a:off x=\"1270000\" y=\"0\"/><a:ext cx=\"635000\" cy=\"635000\"/></a:xfrm></pic:spPr></pic:pic>"
        "</mc:Fallback></mc:AlternateContent>"
        "<w14:contentPart r:id=\"rId11\"><w14:xfrm><a:off x=\"0\" y=\"635000\"/><a:ext cx=\"254000\" "
        "cy=\"254000\"/></w14:xfrm></w14:contentPart>"
        "<w14:contentPart r:id=\"rId7\"/>";
    auto ink_of = [](const InlineObject& o) { return o.as<InlineObject::Graphic>(); };
    // Used on the document as read and again after a save, so both have to meet the same
    // expectations. The word passed in tells in a failure message which of the two it was.
    auto check = [&](const Document& d, const char* when) {
        const auto* g = first_object(d) ? first_object(d)->as<InlineObject::Group>() : nullptr;
        ASSERT_TRUE(g) << when;
        ASSERT_EQ(g->children.size(), 2u) << when;
        const auto* a = ink_of(g->children[0].obj);
        ASSERT_TRUE(a && a->graphic && a->graphic->source) << when;
        EXPECT_EQ(a->graphic->kind, scribola_doc::graphic::GraphicKind::Ink);
        EXPECT_FLOAT_EQ(g->children[0].x, 100) << when;
        EXPECT_FLOAT_EQ(a->w, 50) << when;
        EXPECT_TRUE(a->float_.flip_h) << when;
        EXPECT_TRUE(a->graphic->source->xml.starts_with("<mc:AlternateContent ")) << "both branches are kept";
        // The kept block is a new one: only the namespaces it needs.
        const std::string root = a->graphic->source->xml.substr(0, a->graphic->source->xml.find('>'));
        // Counts all attributes of the root tag against its namespace declarations. Equal numbers
        // mean that nothing else is on it, so the mc:Ignorable of the original block was not
        // carried over.
        EXPECT_EQ(count(root, "=\""), count(root, " xmlns:")) << root;
        ASSERT_EQ(a->graphic->items.size(), 1u);
        EXPECT_TRUE(d.media.count(std::get<scribola_doc::graphic::ImageItem>(a->graphic->items[0].item).media))
            << "the fallback picture shows the ink";
        const auto* b = ink_of(g->children[1].obj);
        ASSERT_TRUE(b && b->graphic && b->graphic->source) << when;
        // The bare member stands at 635000 EMU, or 50 pt, from the top and is 254000 EMU, or 20
        // pt, high.
        EXPECT_FLOAT_EQ(g->children[1].y, 50) << when;
        EXPECT_FLOAT_EQ(b->h, 20) << when;
        EXPECT_TRUE(b->graphic->source->xml.starts_with("<w14:contentPart ")) << when;
    };
    Document d = read_ink_group(members);
    check(d, "read");
    const auto* g = first_object(d)->as<InlineObject::Group>();
    ASSERT_TRUE(g && g->children.size() == 2u);
    EXPECT_EQ(ink_of(g->children[0].obj)->alt, "Signature");

    // Moved in the editor, the member is written where it now stands.
    Document moved = d;
    auto& para = *moved.body[0].make_mut().para();
    auto& mg = *para.objects.front().as<InlineObject::Group>();
    mg.children[1].x = 30;
    std::string xml = document_part(moved);
    EXPECT_NE(xml.find("<wpg:wgp>"), std::string::npos) << xml;
    EXPECT_EQ(count(xml, "<w14:contentPart "), 2u) << xml;
    EXPECT_NE(xml.find("<mc:Fallback><pic:pic>"), std::string::npos) << xml;
    // The new x of 30 pt is 381000 EMU, and y keeps its 635000. The position stands inside the
    // kept markup, so it has to be patched there.
    EXPECT_NE(xml.find("<a:off x=\"381000\" y=\"635000\"/>"), std::string::npos) << xml;
    auto parts = scribola_docx::write::assemble_parts(d, scribola_docx::Flavor::Document);
    // Both members name the same ink part, and it must be in the package, or their relationships
    // would lead nowhere.
    EXPECT_FALSE(part_of(parts, "word/ink/ink1.xml").empty()) << "the ink part goes with its member";
    auto saved = scribola_docx::write::write_as(d, scribola_docx::Flavor::Document);
    ASSERT_TRUE(saved);
    auto back = scribola_docx::read::read(*saved);
    ASSERT_TRUE(back);
    check(*back, "written and read back");

    // Taken out of its group, member ink cannot stand as a drawing of its own.
    EXPECT_FALSE(scribola_docx::write::is_standalone_ink(ink_of(g->children[1].obj)->graphic->source->xml));
    EXPECT_FALSE(scribola_docx::write::is_standalone_ink(ink_of(g->children[0].obj)->graphic->source->xml));
    std::string alone = document_part(doc_of({g->children[0].obj}));
    // Written outside a group, the member must leave out the content part altogether instead of
    // putting it where it does not belong.
    EXPECT_EQ(alone.find("contentPart"), std::string::npos) << alone;
}

// A shadow reaches past the shape and a tight wrap follows its outline, so the writer has to work
// out both from the shape, as neither is given in the model.
TEST(DrawingWriterMarkup, TightWrapFollowsTheShapeAndEffectsWidenTheExtent) {
    InlineObject::Shape sh;
    sh.kind = scribola_doc::graphic::ShapeKind::Ellipse;
    sh.w = 100;
    sh.h = 50;
    sh.float_.wrap = WrapMode::Tight;
    sh.effects.shadow = scribola_doc::effects::Shadow{};
    sh.effects.shadow->blur = 4;
    sh.effects.shadow->distance = 3;
    sh.effects.shadow->angle = 0;
    auto parts = scribola_docx::write::assemble_parts(doc_of({InlineObject(sh)}), scribola_docx::Flavor::Document);
    const std::string xml = part_of(parts, "word/document.xml");
    // The 48 corners of the ellipse and the closing line back to the first.
    EXPECT_EQ(count(xml, "<wp:lineTo "), 48u);
    // The outline starts at the rightmost point, halfway down, in the space of 21600 by 21600 that
    // wrap polygons use.
    EXPECT_NE(xml.find("<wp:start x=\"21600\" y=\"10800\"/>"), std::string::npos);
    // Half the blur around the shadow moved 3 pt right: 0, 2, 5 and 2 pt.
    EXPECT_NE(xml.find("<wp:effectExtent l=\"0\" t=\"25400\" r=\"63500\" b=\"25400\"/>"), std::string::npos) << xml;
    // A rectangle keeps the box as its outline.
    sh.kind = scribola_doc::graphic::ShapeKind::Rectangle;
    parts = scribola_docx::write::assemble_parts(doc_of({InlineObject(sh)}), scribola_docx::Flavor::Document);
    // Three lines to the other corners and one back to the start.
    EXPECT_EQ(count(part_of(parts, "word/document.xml"), "<wp:lineTo "), 4u);
}

} // namespace drawing_test

namespace drawing_test {

// Kept markup goes into a drawing frame only when it is a graphic: a whole
// drawing, or alternate content whose choice holds no drawing, is left out
// rather than nested inside the frame written around it.
TEST(DrawingKept, OnlyGraphicMarkupIsWrittenIntoAFrame) {
    const std::string a = "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";
    // The text "kept" makes the graphic easy to find in the output, whatever is written around it.
    const std::string graphic =
        "<a:graphic " + a + "><a:graphicData uri=\"urn:x\"><a:t>kept</a:t></a:graphicData></a:graphic>";
    const std::string w = " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    const std::string mc = " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"";
    struct Case {
        std::string xml;
        bool written;
    } cases[] = {
        {graphic, true},
        {"<mc:AlternateContent" + mc + w + "><mc:Choice Requires=\"a\"><w:drawing>" + graphic +
             "</w:drawing></mc:Choice></mc:AlternateContent>",
         true},
        {"<w:drawing" + w + ">" + graphic + "</w:drawing>", false},
        {"<mc:AlternateContent" + mc + "><mc:Choice Requires=\"a\">" + graphic + "</mc:Choice></mc:AlternateContent>",
         false},
        {"<a:graphicData " + a + " uri=\"urn:x\"/>", false},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        scribola_doc::drawing::Graphic g;
        g.kind = scribola_doc::graphic::GraphicKind::Chart;
        // There are no references, as the markup names no relationship. The graphic has neither
        // chart data nor pictures, so when its markup is refused nothing remains to be written.
        g.source = scribola_doc::graphic::Embedded{c.xml, {}};
        g.w = 100;
        g.h = 50;
        std::string body = document_part(doc_of({graphic_object(std::move(g))}));
        // Exactly one drawing is expected, since markup that brings its own w:drawing must not get
        // a second one around it. Refused markup leaves no empty frame behind.
        EXPECT_EQ(count(body, "<w:drawing>"), c.written ? 1u : 0u) << body;
        EXPECT_EQ(count(body, "<a:t>kept</a:t>"), c.written ? 1u : 0u) << body;
    }
}

} // namespace drawing_test
