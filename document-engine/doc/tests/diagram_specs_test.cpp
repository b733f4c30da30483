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
    EXPECT_EQ(chart::sample(chart::ChartType::Doughnut).series[0].name, "Share");
    EXPECT_EQ(chart::sample(chart::ChartType::Line).series.size(), 3u);
    EXPECT_EQ(chart::sample(chart::ChartType::Scatter).categories[0], "1");

    chart::ChartSpec s;
    s.categories = {"a", "b", "c"};
    s.series = {{"five", {1, 2, 3, NAN, INFINITY}}, {"two", {1, 2}}};
    s.title = " \t ";
    chart::sanitize(s);
    EXPECT_EQ(s.categories, (std::vector<std::string>{"a", "b", "c", "", ""}));
    EXPECT_EQ(s.series[0].values, (std::vector<std::optional<double>>{1, 2, 3, {}, {}}));
    EXPECT_EQ(s.series[1].values.size(), 5u);
    EXPECT_FALSE(s.title);

    chart::ChartSpec wide;
    wide.categories.assign(5000, "x");
    wide.series.assign(40, {"s", {}});
    chart::sanitize(wide);
    EXPECT_EQ(wide.categories.size(), 4000u);
    EXPECT_EQ(wide.series.size(), 25u);

    chart::ChartSpec many;
    many.categories = {"a", "b"};
    many.series.assign(300, {"s", {1, 2}});
    EXPECT_EQ(chart::sanitized(many).series.size(), 255u);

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

    auto h = smart_art::sample(SmartArtLayout::Hierarchy);
    EXPECT_EQ(smart_art::parents(h), (std::vector<std::optional<std::size_t>>{{}, 0, 1, 0, 3, 3}));
    EXPECT_EQ(smart_art::descendants(h, 1), (std::pair<std::size_t, std::size_t>{2, 3}));
    EXPECT_EQ(smart_art::descendants(h, 0), (std::pair<std::size_t, std::size_t>{1, 6}));
    EXPECT_EQ(smart_art::descendants(h, 5), (std::pair<std::size_t, std::size_t>{6, 6}));
    EXPECT_EQ(smart_art::descendants(h, 9), (std::pair<std::size_t, std::size_t>{0, 0}));

    smart_art::SmartArtSpec s;
    s.items = {{"\t\nPlan", 2}, {"b", 3}, {"c", 9}};
    smart_art::sanitize(s);
    EXPECT_EQ(s.items[0].text, "Plan");
    EXPECT_EQ(s.items[0].level, 0);
    EXPECT_EQ(s.items[1].level, 1);
    EXPECT_EQ(s.items[2].level, 2);
    s.items.assign(150, {std::string(300, 'x'), 0});
    smart_art::sanitize(s);
    EXPECT_EQ(s.items.size(), 100u);
    EXPECT_EQ(s.items[0].text.size(), 255u);
}

} // namespace
