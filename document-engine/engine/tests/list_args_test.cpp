// The record lists of fill, chart and SmartArt arguments.
#include <gtest/gtest.h>

#include "jsonkit/read.hpp"
#include "scribola_engine/list_args.hpp"

namespace {

using namespace scribola_engine::cmd::list_args;

// The text must be valid JSON with an array at the top level.
jsonkit::Array array(std::string_view json) {
    auto v = jsonkit::parse(json);
    EXPECT_TRUE(v.ok()) << json;
    return v->get_array();
}

TEST(ListArgs, GradientStops) {
    // The first stop leaves out "pos" and "transparency", which both default to 0.
    auto stops = read_grad_stops(
        array(R"([{"color": "FF0000"}, {"color": "0000FF", "pos": 100, "transparency": 50}])"));
    ASSERT_TRUE(stops.ok());
    ASSERT_EQ(stops->size(), 2u);
    EXPECT_EQ((*stops)[0].pos, 0);
    EXPECT_EQ((*stops)[0].transparency, 0);
    EXPECT_EQ((*stops)[1].pos, 100);
    EXPECT_EQ((*stops)[1].transparency, 50);
    // A missing color, one that is not hex digits and an entry that is no object all give the same
    // message.
    for (const char* bad : {R"([{"pos": 3}])", R"([{"color": "red!"}])", R"(["FF0000"])"}) {
        auto r = read_grad_stops(array(bad));
        ASSERT_FALSE(r.ok()) << bad;
        EXPECT_EQ(r.error().text(), "bad parameters: `color`: \"RRGGBB\"");
    }
}

TEST(ListArgs, ChartSeries) {
    auto s = read_chart_series(
        array(R"([{"name": "A", "values": [1, "2.5", null, "x", " 3 ", "+2.5", "1e2"]}, "bare", {"name": 7}])"));
    ASSERT_TRUE(s.ok());
    ASSERT_EQ(s->size(), 3u);
    // Numeric strings are read too, with spaces, a plus sign or an exponent. Null and "x" become
    // empty slots, so later values keep their places.
    EXPECT_EQ((*s)[0].values, (std::vector<std::optional<double>>{1, 2.5, {}, {}, 3, 2.5, 100}));
    // A bare string still counts as a series, but with no name and no values.
    EXPECT_EQ((*s)[1].name, "");
    EXPECT_TRUE((*s)[1].values.empty());
    EXPECT_EQ((*s)[2].name, "7");
    auto bad = read_chart_series(array(R"([{"values": "1,2"}])"));
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().text(), "bad parameters: `values`: an array of numbers (null for none)");
    std::string many = R"([{"values": [)";
    for (int i = 0; i < 4001; ++i)
        many += (i ? ",1" : "1");
    many += "]}]";
    // The 4001st value is dropped without an error.
    EXPECT_EQ(read_chart_series(array(many))->at(0).values.size(), 4000u);
}

TEST(ListArgs, SmartArtItems) {
    auto items = read_smart_art_items(array(
        R"(["\t\tTwo", "\t\t\t\t\t\t\t\t\tNine", {"text": "a", "level": 9}, {"text": "b", "level": -1}, {"text": 42, "level": 2.9}])"));
    ASSERT_TRUE(items.ok());
    ASSERT_EQ(items->size(), 5u);
    // Leading tabs set the level and are cut from the text. Levels are held within 0 to 7, so nine
    // tabs give 7 and -1 gives 0, while 2.9 loses its fraction.
    EXPECT_EQ((*items)[0].level, 2);
    EXPECT_EQ((*items)[0].text, "Two");
    EXPECT_EQ((*items)[1].level, 7);
    EXPECT_EQ((*items)[2].level, 7);
    EXPECT_EQ((*items)[3].level, 0);
    EXPECT_EQ((*items)[4].level, 2);
    EXPECT_EQ((*items)[4].text, "42");
    // One entry of the wrong type refuses the whole list, even after a good one.
    auto bad = read_smart_art_items(array(R"(["a", 5])"));
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.error().text().find("a string's leading tabs are its level"), std::string::npos);
}

} // namespace
