// Chart and SmartArt specs: identifiers, samples, sanitising and the outline tree.
#include <gtest/gtest.h>

#include <cmath>

#include "scribola_doc/diagram_specs.hpp"

namespace {

using namespace scribola_doc;

TEST(ChartSpecs, IdsSamplesAndBounds) {
    EXPECT_EQ(chart::chart_type_from_id("ColumnStacked"), chart::ChartType::ColumnStacked);
    EXPECT_EQ(chart::chart_type_from_id("  pie "), chart::ChartType::Pie);
    EXPECT_EQ(chart::legend_pos_from_id("BOTTOM"), chart::LegendPos::Bottom);
    EXPECT_FALSE(chart::legend_pos_from_id("center"));
    EXPECT_EQ(chart::ChartSpec::sample(chart::ChartType::Doughnut).series[0].name, "Share");
    EXPECT_EQ(chart::ChartSpec::sample(chart::ChartType::Line).series.size(), 3u);
    EXPECT_EQ(chart::ChartSpec::sample(chart::ChartType::Scatter).categories[0], "1");

    chart::ChartSpec s;
    s.categories = {"a", "b", "c"};
    s.series = {{"five", {1, 2, 3, NAN, INFINITY}}, {"two", {1, 2}}};
    s.title = " \t ";
    s.sanitize();
    EXPECT_EQ(s.categories, (std::vector<std::string>{"a", "b", "c", "", ""}));
    EXPECT_EQ(s.series[0].values, (std::vector<std::optional<double>>{1, 2, 3, {}, {}}));
    EXPECT_EQ(s.series[1].values.size(), 5u);
    EXPECT_FALSE(s.title);

    chart::ChartSpec wide;
    wide.categories.assign(5000, "x");
    wide.series.assign(40, {"s", {}});
    wide.sanitize();
    EXPECT_EQ(wide.categories.size(), 4000u);
    EXPECT_EQ(wide.series.size(), 25u);

    chart::ChartSpec many;
    many.categories = {"a", "b"};
    many.series.assign(300, {"s", {1, 2}});
    EXPECT_EQ(many.sanitized().series.size(), 255u);

    EXPECT_EQ(chart::clean_text("a\nb"), "a b");
    std::string long_label;
    for (int i = 0; i < 300; ++i)
        long_label += "č";
    EXPECT_EQ(chart::clean_text(long_label).size(), 255u * 2);
}

TEST(SmartArtSpecs, IdsOutlineAndBounds) {
    using smart_art::SmartArtLayout;
    for (const char* id : {"Basic Venn", "venn", "VENN"})
        EXPECT_EQ(smart_art::layout_from_id(id), SmartArtLayout::Venn) << id;
    EXPECT_EQ(smart_art::layout_from_id("basic-list"), SmartArtLayout::BasicList);
    EXPECT_EQ(smart_art::layout_from_id("list"), SmartArtLayout::BasicList);
    EXPECT_EQ(smart_art::layout_from_id("BASIC_PROCESS"), SmartArtLayout::Process);
    EXPECT_EQ(smart_art::colors_from_id("accent 3"), smart_art::SmartArtColors::Accent3);
    EXPECT_FALSE(smart_art::colors_from_id("Colourful"));

    auto h = smart_art::SmartArtSpec::sample(SmartArtLayout::Hierarchy);
    EXPECT_EQ(h.parents(), (std::vector<std::optional<std::size_t>>{{}, 0, 1, 0, 3, 3}));
    EXPECT_EQ(h.descendants(1), (std::pair<std::size_t, std::size_t>{2, 3}));
    EXPECT_EQ(h.descendants(0), (std::pair<std::size_t, std::size_t>{1, 6}));
    EXPECT_EQ(h.descendants(5), (std::pair<std::size_t, std::size_t>{6, 6}));
    EXPECT_EQ(h.descendants(9), (std::pair<std::size_t, std::size_t>{0, 0}));

    smart_art::SmartArtSpec s;
    s.items = {{"\t\nPlan", 2}, {"b", 3}, {"c", 9}};
    s.sanitize();
    EXPECT_EQ(s.items[0].text, "Plan");
    EXPECT_EQ(s.items[0].level, 0);
    EXPECT_EQ(s.items[1].level, 1);
    EXPECT_EQ(s.items[2].level, 2);
    s.items.assign(150, {std::string(300, 'x'), 0});
    s.sanitize();
    EXPECT_EQ(s.items.size(), 100u);
    EXPECT_EQ(s.items[0].text.size(), 255u);
}

} // namespace

#include "scribola_doc/connector.hpp"
#include "scribola_doc/connector_sites.hpp"

namespace {

using scribola_doc::connector::Box;
using scribola_doc::connector::Placement;
using scribola_doc::connector::Point;
using scribola_doc::graphic::ShapeKind;

TEST(ConnectorSites, SitesTurnedAndMirrored) {
    namespace cn = scribola_doc::connector;
    EXPECT_EQ(cn::sites(ShapeKind::Rectangle, 100, 50),
              (std::vector<Point>{{50, 0}, {0, 25}, {50, 50}, {100, 25}}));
    EXPECT_FALSE(cn::site_point(ShapeKind::Rectangle, {0, 0, 10, 10}, {}, 4));
    auto turned = cn::site_point(ShapeKind::Rectangle, {0, 0, 10, 10}, {90, false, false}, 0);
    ASSERT_TRUE(turned);
    EXPECT_NEAR(turned->x, 10, 1e-4);
    EXPECT_NEAR(turned->y, 5, 1e-4);
    auto minus = cn::site_point(ShapeKind::Rectangle, {0, 0, 10, 10}, {-90, false, false}, 0);
    auto plus = cn::site_point(ShapeKind::Rectangle, {0, 0, 10, 10}, {270, false, false}, 0);
    EXPECT_NEAR(minus->x, plus->x, 1e-4);
    auto nan_turn = cn::site_point(ShapeKind::Rectangle, {0, 0, 10, 10}, {NAN, false, false}, 0);
    EXPECT_EQ(*nan_turn, (Point{5, 0}));
    auto flipped = cn::site_point(ShapeKind::Rectangle, {0, 0, 100, 50}, {0, false, true}, 0);
    EXPECT_EQ(*flipped, (Point{50, 50}));
    auto near = cn::nearest_site(ShapeKind::Rectangle, {0, 0, 100, 50}, {}, 99, 30);
    ASSERT_TRUE(near);
    EXPECT_EQ(near->index, 3u);
}

TEST(ConnectorSites, RerouteGroupFollowsGluedShapes) {
    namespace cn = scribola_doc::connector;
    using scribola_doc::para::InlineObject;
    auto rect = [](std::uint32_t id) {
        InlineObject::Shape s;
        s.w = 20;
        s.h = 10;
        s.extra.id = id;
        return s;
    };
    InlineObject::Shape line;
    line.kind = ShapeKind::StraightConnector;
    line.w = 1;
    line.h = 1;
    line.extra.start = cn::ConnEnd{1, 3}; // right site of the first box
    line.extra.end = cn::ConnEnd{2, 1};   // left site of the second box
    InlineObject::Group g;
    g.w = g.ch_w = 200;
    g.h = g.ch_h = 100;
    g.children = {{0, 0, rect(1)}, {100, 50, rect(2)}, {5, 5, line}};
    InlineObject obj = g;
    EXPECT_TRUE(cn::reroute_group(obj));
    const auto& moved = obj.as<InlineObject::Group>()->children[2];
    EXPECT_EQ(moved.x, 20);
    EXPECT_EQ(moved.y, 5);
    EXPECT_EQ(moved.obj.as<InlineObject::Shape>()->w, 80);
    EXPECT_EQ(moved.obj.as<InlineObject::Shape>()->h, 50);
    EXPECT_FALSE(cn::reroute_group(obj));

    // Glued at one end only, the free end would lie 5000 points away: left alone.
    InlineObject::Shape far = line;
    far.extra.end.reset();
    far.w = 5000;
    InlineObject::Group g2 = g;
    g2.children[2] = {5, 5, far};
    InlineObject obj2 = g2;
    EXPECT_FALSE(cn::reroute_group(obj2));
}

} // namespace

#include "scribola_doc/wordart_styles.hpp"

namespace {

TEST(WordArtStyles, WarpsAdjustmentsAndStyles) {
    namespace wa = scribola_doc::wordart;
    EXPECT_FALSE(wa::TextWarp::new_("textBogus"));
    auto w = wa::TextWarp::new_("textArchUp");
    ASSERT_TRUE(w);
    w->set_adj("adj-1", 5);
    EXPECT_TRUE(w->adj.empty());
    w->set_adj("adj", 5000000000);
    EXPECT_EQ(w->adj_value("adj"), 100000000);
    for (int i = 0; i < 9; ++i)
        w->set_adj("a" + std::to_string(i), i);
    EXPECT_EQ(w->adj.size(), 8u);
    EXPECT_FALSE(w->adj_value("a7"));
    wa::TextWarp odd{"textWave1", {{"x", 1}, {"bad name", 2}, {"x", 3}}};
    EXPECT_EQ(odd.sanitized()->adj,
              (std::vector<std::pair<std::string, std::int64_t>>{{"x", 3}}));

    const std::vector<scribola_doc::props::Rgb> short_theme{{1, 2, 3}, {250, 250, 250}};
    auto glowing = wa::art_style("glowing", short_theme);
    ASSERT_TRUE(glowing);
    EXPECT_EQ(std::get<wa::SolidTextFill>(glowing->fill->kind).color,
              (scribola_doc::props::Rgb{250, 250, 250}));
    EXPECT_EQ(glowing->glow->color, (scribola_doc::props::Rgb{0x15, 0x60, 0x82}));
    EXPECT_FALSE(glowing->shadow);
    EXPECT_FALSE(wa::art_style("Shadowed", short_theme));
    EXPECT_EQ(wa::art_style("shadowed", {})->shadow->transparency, 55);
}

} // namespace
