// Positions and the equation caret as command arguments and results: the
// lenient readers of arguments and the shapes of results.
#include <gtest/gtest.h>

#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"
#include "scribola_doc/math_edit.hpp"
#include "scribola_engine/cmd.hpp"
#include "scribola_engine/session.hpp"

namespace cmd = scribola_engine::cmd;
using scribola_doc::Pos;
using scribola_doc::StoryRef;

TEST(FormConverters, PositionsReadLeniently) {
    const struct {
        const char* json;
        std::optional<Pos> want;
    } cases[] = {
        {R"({"story": "body", "path": [0], "off": 2})", Pos::body(0, 2)},
        {R"({"path": [1], "off": 0})", Pos::body(1, 0)},
        {R"([{"part": 3}, [0, 1, 2, 0], 4])", Pos{StoryRef::part(3), scribola_doc::Path{0, 1, 2, 0}, 4}},
        {R"({"block": 2})", Pos::body(2, 0)},
        {R"({"block": 2, "off": 5})", Pos::body(2, 5)},
        {R"({"story": "Body", "path": [0], "off": 0})", std::nullopt},
        {R"({"path": [-1], "off": 0})", std::nullopt},
        {R"({"path": [0], "off": 1.5})", std::nullopt},
        {R"({"block": 4294967296})", std::nullopt},
        {R"("body")", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto got = cmd::parse_pos(*jsonkit::parse(c.json));
        EXPECT_EQ(got, c.want);
        if (got && c.want) {
            EXPECT_EQ(cmd::parse_pos(cmd::pos_json(*got)), got);
        }
    }
    EXPECT_EQ(jsonkit::to_string(cmd::pos_json(Pos{StoryRef::part(3), scribola_doc::Path{1}, 7})),
              R"({"story":{"part":3},"path":[1],"off":7})");
}

TEST(FormConverters, MathCaretRoundTrips) {
    scribola_doc::math_edit::MathPos p;
    p.path = {{1, 0}, {2, 1}};
    p.off = 3;
    const jsonkit::Value v = cmd::math_pos_json(p);
    EXPECT_EQ(jsonkit::to_string(v), R"({"path":[[1,0],[2,1]],"off":3})");
    EXPECT_EQ(cmd::parse_math_pos(v), p);
    EXPECT_FALSE(cmd::parse_math_pos(*jsonkit::parse(R"({"path": [[1, 0, 2]], "off": 0})")));
    EXPECT_FALSE(cmd::parse_math_pos(*jsonkit::parse(R"({"path": [[1]], "off": 0})")));
    EXPECT_FALSE(cmd::parse_math_pos(*jsonkit::parse(R"({"path": []})")));
}

TEST(FormConverters, ViewStateNames) {
    scribola_engine::session::ViewState view;
    const jsonkit::Value v = view.to_json();
    EXPECT_TRUE(*v.get_object().find("mode") == jsonkit::Value("print"));
    EXPECT_TRUE(*v.get_object().find("numeral") == jsonkit::Value("arabic"));
}
