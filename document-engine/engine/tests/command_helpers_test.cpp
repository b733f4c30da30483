// The shared argument readers: sort keys against the recipient list's
// fields, macro steps, ink points, and the permission ranges a user may edit.
#include "jsonkit/write.hpp"
#include "scribola_engine/session.hpp"
#include "shared/command_helpers.hpp"
#include "support.hpp"

namespace helpers = scribola_engine::cmd::helpers;

TEST(CommandHelpers, SortKeysMacroStepsAndInkPoints) {
    const std::vector<std::string> fields = {"name", "City"};
    auto keys = helpers::sort_keys(support::J(R"(["Name", {"field": " city ", "descending": true}])"), fields);
    ASSERT_TRUE(keys.ok()) << keys.error();
    EXPECT_EQ(keys.value(), (std::vector<std::pair<std::string, bool>>{{"name", false}, {"City", true}}));
    EXPECT_EQ(helpers::sort_keys(support::J("[5]"), fields).error(), "each sort key needs a `field`");
    EXPECT_EQ(helpers::sort_keys(support::J(R"([" Town"])"), fields).error(),
              "no field named ` Town` in the recipient list");

    const auto steps = helpers::macro_steps(support::J(R"([{"command": "edit.undo"}, 3, {"command": 1},
        {"command": "text.insert", "params": [1]}])"));
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(jsonkit::to_string(steps[0].second), "{}");
    EXPECT_EQ(jsonkit::to_string(steps[1].second), "[1]");

    const auto points = helpers::ink_points(support::J(R"([[-3, 500], ["1", 2], [1], [5, 6], [7, 8]])"), 4, 200, 100);
    EXPECT_EQ(points, (std::vector<std::pair<float, float>>{{0, 100}, {5, 6}}));
}
