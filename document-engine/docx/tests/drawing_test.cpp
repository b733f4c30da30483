// Drawings of small packages read into the model and written back: the
// placement of a frame, colours and fills, shapes and their text boxes,
// groups, kept chart markup, and the markup the writers give.
#include <gtest/gtest.h>

#include <cmath>

#include "read/drawing.hpp"
#include "read_support.hpp"
#include "scribola_docx/read.hpp"
#include "scribola_docx/write.hpp"
#include "scribola_docx/xml.hpp"
#include "write/ctx.hpp"

namespace drawing_test {

using read_support::package_zip;
using read_support::rels_xml;
using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::props::Rgb;
using scribola_doc::wrap::WrapMode;
namespace xml = scribola_docx::xml;

constexpr const char* PNG = "\x89PNG\r\n\x1a\n0000";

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
    rels.push_back({"rId7", "image", "media/pic.png"});
    parts.emplace_back("word/document.xml", "<w:document" + declarations() + "><w:body><w:p>" + content +
                                                "</w:p></w:body></w:document>");
    parts.emplace_back("word/_rels/document.xml.rels", rels_xml(rels));
    parts.emplace_back("word/media/pic.png", PNG);
    parts.emplace_back("_rels/.rels", read_support::package_rels());
    auto d = scribola_docx::read::read(package_zip(parts));
    EXPECT_TRUE(d) << d.error().text();
    return d ? std::move(*d) : Document{};
}

const InlineObject* first_object(const Document& d) {
    for (const auto& b : d.body)
        if (const auto* p = b->para(); p && !p->objects.empty())
            return &p->objects.front();
    return nullptr;
}

std::string pic(const std::string& extra = "") {
    return "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
           "<pic:nvPicPr><pic:cNvPr id=\"0\" name=\"p\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill>"
           "<a:blip r:embed=\"rId7\"/>" +
           extra + "</pic:blipFill><pic:spPr/></pic:pic></a:graphicData></a:graphic>";
}

std::string anchor(const std::string& attrs, const std::string& children, const std::string& graphic = pic()) {
    return "<w:r><w:drawing><wp:anchor " + attrs + ">" + children +
           "<wp:extent cx=\"1270000\" cy=\"635000\"/><wp:docPr id=\"5\" name=\"x\"/>" + graphic +
           "</wp:anchor></w:drawing></w:r>";
}

const InlineObject::Image& image_of(const Document& d) {
    static const InlineObject::Image none;
    const auto* o = first_object(d);
    const auto* im = o ? o->as<InlineObject::Image>() : nullptr;
    EXPECT_TRUE(im);
    return im ? *im : none;
}

TEST(DrawingPlacement, AnchorsFloatAsTheirAttributesSay) {
    struct Case {
        const char* name;
        std::string attrs, children;
        std::function<void(const scribola_doc::para::Float&)> check;
    };
    using scribola_doc::wrap::FloatAlign;
    using scribola_doc::wrap::RelativeFrom;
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
             EXPECT_EQ(f.h_rel, RelativeFrom::Page);
             EXPECT_FLOAT_EQ(f.x, 10);
         }},
        {"distances", "distL=\"114300\" distR=\"228600\" distT=\"-5\" distB=\"99999999\"", "",
         [](const auto& f) {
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
             ASSERT_TRUE(f.wrap_polygon);
             EXPECT_TRUE(f.wrap_polygon->edited);
             EXPECT_EQ(f.wrap_polygon->points,
                       (std::vector<scribola_doc::wrap::IPoint>{{0, 0}, {86400, 0}, {0, 21600}}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document d = read_doc(anchor(c.attrs, c.children));
        c.check(image_of(d).float_);
    }
}

TEST(DrawingPlacement, InlineFramesCropsAltTextAndRotation) {
    Document d = read_doc(
        "<w:r><w:drawing><wp:inline distT=\"99\"><wp:extent cx=\"-100\" cy=\"200000000\"/>"
        "<wp:effectExtent l=\"19050\" t=\"-25400\" r=\"0\" b=\"0\"/>"
        "<wp:docPr id=\"1\" name=\"n\" title=\"T\" descr=\"\" hidden=\"1\"/>" +
        pic("<a:srcRect l=\"25000\" t=\"150000\" r=\"-5000\"/>") + "</wp:inline></w:drawing></w:r>");
    const auto& im = image_of(d);
    EXPECT_FLOAT_EQ(im.w, 0);
    EXPECT_FLOAT_EQ(im.h, 14400);
    EXPECT_EQ(im.float_.wrap, WrapMode::Inline);
    EXPECT_EQ(im.alt, "T") << "an empty description gives way to the title";
    EXPECT_TRUE(im.float_.hidden);
    EXPECT_FLOAT_EQ(im.crop[0], 0.25f);
    EXPECT_FLOAT_EQ(im.crop[1], 1.0f);
    EXPECT_FLOAT_EQ(im.crop[2], 0.0f);
    EXPECT_FLOAT_EQ(im.float_.effect[0], 1.5f);
    EXPECT_FLOAT_EQ(im.float_.effect[1], 0.0f) << "margins are never negative once finished";
    ASSERT_EQ(d.media.size(), 1u);
    EXPECT_EQ(d.media.begin()->first, im.media);

    // A picture whose image the package lacks, or that only links it, is dropped.
    Document linked = read_doc("<w:r><w:drawing><wp:inline><wp:extent cx=\"1\" cy=\"1\"/>"
                               "<a:graphic><a:graphicData uri=\"u\"><pic:pic><pic:blipFill><a:blip r:link=\"rId7\"/>"
                               "</pic:blipFill></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>");
    EXPECT_EQ(first_object(linked), nullptr);
}

TEST(DrawingReaders, TurnsFlipsAndPresets) {
    auto turn_of = [](const std::string& attrs) {
        auto el = xml::parse("<a:xfrm" + declarations() + " " + attrs + "/>");
        EXPECT_TRUE(el);
        return scribola_docx::read::read_xfrm(&*el);
    };
    EXPECT_FLOAT_EQ(turn_of("rot=\"-5400000\"").rot, 270);
    EXPECT_FLOAT_EQ(turn_of("rot=\"21600000\"").rot, 0);
    EXPECT_TRUE(turn_of("flipH=\"yes\" flipV=\"False\"").flip_h);
    EXPECT_TRUE(turn_of("flipV=\"False\"").flip_v);
    EXPECT_FALSE(turn_of("flipH=\"off\"").flip_h);
    using scribola_doc::drawing::ShapeKind;
    using scribola_docx::read::preset_shape_kind;
    using scribola_docx::read::vml_shape_kind;
    EXPECT_EQ(preset_shape_kind("flowChartDecision"), ShapeKind::Diamond);
    EXPECT_EQ(preset_shape_kind("RoundRect"), ShapeKind::Rectangle);
    EXPECT_EQ(vml_shape_kind(1), ShapeKind::Rectangle);
    EXPECT_EQ(vml_shape_kind(202), ShapeKind::TextBox);
    EXPECT_EQ(vml_shape_kind(75), std::nullopt);
    EXPECT_EQ(vml_shape_kind(110), ShapeKind::Diamond);
}

TEST(DrawingColours, EveryColourElementAndItsModifiers) {
    const std::vector<Rgb> theme = {{0, 0, 0}, {255, 255, 255}, {1, 2, 3}, {4, 5, 6}, {0x44, 0x72, 0xC4}};
    struct Case {
        std::string xml;
        std::optional<Rgb> rgb;
        float transparency;
    };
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
        auto el = xml::parse("<a:solidFill" + declarations() + ">" + c.xml + "</a:solidFill>");
        ASSERT_TRUE(el) << el.error().text();
        auto got = scribola_docx::read::read_colour(*el, theme);
        ASSERT_EQ(got.has_value(), c.rgb.has_value());
        if (got) {
            EXPECT_EQ(got->rgb, *c.rgb);
            EXPECT_NEAR(got->transparency, c.transparency, 1e-3);
        }
    }
    // The placeholder stands for "phClr", its transparency carried on.
    auto ph = xml::parse("<a:schemeClr" + declarations() + " val=\"phClr\"><a:alpha val=\"50000\"/></a:schemeClr>");
    auto got = scribola_docx::read::read_colour(*ph, theme, scribola_docx::read::Colour{{9, 9, 9}, 30});
    ASSERT_TRUE(got);
    EXPECT_NEAR(got->transparency, 50, 1e-3);
}

std::string shape_frame(const std::string& wsp, const std::string& frame = "<wp:inline>") {
    return "<w:r><w:drawing>" + frame +
           "<wp:extent cx=\"2540000\" cy=\"1270000\"/><wp:docPr id=\"9\" name=\"s\"/><a:graphic><a:graphicData "
           "uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wps:wsp>" +
           wsp + "</wps:wsp></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

const InlineObject::Shape* shape_of(const Document& d) {
    const auto* o = first_object(d);
    return o ? o->as<InlineObject::Shape>() : nullptr;
}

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
    std::vector<std::vector<std::string>> rels = {{"rId3", "theme", "theme/theme1.xml"}};
    std::vector<std::pair<std::string, std::string>> parts = {{"word/theme/theme1.xml", theme}};
    struct Case {
        const char* name;
        std::string wsp;
        std::function<void(const InlineObject::Shape&)> check;
    };
    using scribola_doc::drawing::ShapeKind;
    auto solid = [](const InlineObject::Shape& s) -> std::optional<Rgb> {
        if (!s.fill)
            return std::nullopt;
        const auto* f = std::get_if<scribola_doc::fill::SolidFill>(&s.fill->kind);
        return f ? std::optional<Rgb>(f->color) : std::nullopt;
    };
    const std::vector<Case> cases = {
        {"style fill through the theme's list",
         "<wps:spPr/><wps:style><a:lnRef idx=\"2\"><a:srgbClr val=\"102030\"/></a:lnRef><a:fillRef idx=\"3\">"
         "<a:schemeClr val=\"accent2\"/></a:fillRef></wps:style><wps:bodyPr/>",
         [&](const auto& s) {
             EXPECT_EQ(s.kind, ShapeKind::Rectangle);
             EXPECT_EQ(solid(s), (Rgb{0x60, 0x20, 0x10}));
             EXPECT_EQ(s.stroke, (Rgb{0x10, 0x20, 0x30}));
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
             EXPECT_EQ(s.kind, ShapeKind::Line);
             EXPECT_FALSE(s.fill);
         }},
        {"a rounded corner and a pattern fill",
         "<wps:spPr><a:prstGeom prst=\"roundRect\"><a:avLst><a:gd name=\"adj\" fmla=\"val 70000\"/></a:avLst>"
         "</a:prstGeom><a:pattFill><a:fgClr><a:srgbClr val=\"00FF00\"/></a:fgClr></a:pattFill></wps:spPr>",
         [&](const auto& s) {
             EXPECT_EQ(s.kind, ShapeKind::RoundedRectangle);
             EXPECT_EQ(s.extra.corner, 50000u);
             EXPECT_EQ(solid(s), (Rgb{0, 255, 0}));
         }},
        {"an outline gradient gives its middle stop as the colour",
         "<wps:spPr><a:ln w=\"25400\"><a:gradFill><a:gsLst><a:gs pos=\"0\"><a:srgbClr val=\"000001\"/></a:gs>"
         "<a:gs pos=\"50000\"><a:srgbClr val=\"000002\"/></a:gs><a:gs pos=\"100000\"><a:srgbClr val=\"000003\"/>"
         "</a:gs></a:gsLst></a:gradFill><a:prstDash val=\"lgDash\"/><a:headEnd type=\"triangle\"/><a:tailEnd/>"
         "</a:ln></wps:spPr>",
         [&](const auto& s) {
             EXPECT_EQ(s.stroke, (Rgb{0, 0, 2}));
             EXPECT_TRUE(s.extra.outline_fill);
             EXPECT_FLOAT_EQ(s.stroke_width, 2);
             EXPECT_EQ(s.extra.dash.style, scribola_doc::line_dash::DashStyle::LongDash);
             EXPECT_TRUE(s.extra.arrow_start);
             EXPECT_FALSE(s.extra.arrow_end);
         }},
        {"a width without a colour",
         "<wps:spPr><a:ln w=\"25400\"/></wps:spPr>",
         [&](const auto& s) {
             EXPECT_FALSE(s.stroke);
             EXPECT_FLOAT_EQ(s.stroke_width, 2);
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
             ASSERT_EQ(pts.size(), 9u);
             EXPECT_FLOAT_EQ(pts.back()[0], 200);
             EXPECT_FLOAT_EQ(pts.back()[1], 0);
         }},
        {"a connector's ends",
         "<wps:cNvCnPr><a:stCxn id=\"0\" idx=\"1\"/><a:endCxn id=\"4\" idx=\"99\"/></wps:cNvCnPr><wps:spPr>"
         "<a:prstGeom prst=\"bentConnector3\"/></wps:spPr>",
         [&](const auto& s) {
             EXPECT_EQ(s.kind, ShapeKind::ElbowConnector);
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
             EXPECT_FLOAT_EQ(s.effects.shadow->angle, 315);
             EXPECT_FLOAT_EQ(s.effects.shadow->distance, 5);
             EXPECT_TRUE(s.effects.shadow->rot_with_shape);
             EXPECT_NEAR(s.effects.shadow->transparency, 60, 1e-3);
             ASSERT_TRUE(s.effects.glow);
             EXPECT_EQ(s.effects.glow->color, (Rgb{0x15, 0x60, 0x82}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Document d = read_doc(shape_frame(c.wsp), rels, parts);
        const auto* s = shape_of(d);
        ASSERT_TRUE(s);
        c.check(*s);
    }
}

} // namespace drawing_test
