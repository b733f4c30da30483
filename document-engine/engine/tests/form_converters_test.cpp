// Positions and the equation caret as command arguments and results: the
// lenient readers of arguments and the shapes of results.
#include <gtest/gtest.h>

#include <limits>

#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"
#include "scribola_doc/math_edit.hpp"
#include "scribola_engine/cmd.hpp"
#include "scribola_engine/json/equations.hpp"
#include "scribola_engine/session.hpp"

namespace cmd = scribola_engine::cmd;
using scribola_doc::Pos;
using scribola_doc::StoryRef;

// Each text goes through the reader, and each accepted position is also written and read again, so
// the writer's form has to stay among the forms the reader takes.
TEST(FormConverters, PositionsReadLeniently) {
    // Three shapes are accepted: an object whose story defaults to the body, an array of story,
    // path and offset, and "block" as a one-step path whose offset defaults to 0. Refusals give no
    // position: story names are case-sensitive, indices must not be negative, offsets must be
    // whole, and 4294967296 is one more than 32 unsigned bits can hold.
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
        // A refused text has no position to write back, and a mismatch has been reported just
        // above.
        if (got && c.want) {
            EXPECT_EQ(cmd::parse_pos(cmd::pos_json(*got)), got);
        }
    }
    // The reader takes several shapes but the writer has one, compared as text so that the order
    // of its keys is fixed too.
    EXPECT_EQ(jsonkit::to_string(cmd::pos_json(Pos{StoryRef::part(3), scribola_doc::Path{1}, 7})),
              R"({"story":{"part":3},"path":[1],"off":7})");
}

// Each step of the caret's path is a pair and is written as an array of two numbers, so two steps
// become [[1,0],[2,1]].
TEST(FormConverters, MathCaretRoundTrips) {
    scribola_doc::math_edit::MathPos p;
    p.path = {{1, 0}, {2, 1}};
    p.off = 3;
    const jsonkit::Value v = cmd::math_pos_json(p);
    EXPECT_EQ(jsonkit::to_string(v), R"({"path":[[1,0],[2,1]],"off":3})");
    // The reader gets the writer's own value here, not text parsed again, so the two must agree on
    // the value form itself.
    EXPECT_EQ(*scribola_engine::json::parse_math_pos(v), p);
}

// A fresh view state with default ink tools must already have both names, since the results of the
// lookups are dereferenced unchecked.
TEST(FormConverters, ViewStateNames) {
    scribola_engine::session::ViewState view;
    const jsonkit::Value v = view.to_json({});
    EXPECT_TRUE(*v.get_object().find("mode") == jsonkit::Value("print"));
    EXPECT_TRUE(*v.get_object().find("numeral") == jsonkit::Value("arabic"));
}

TEST(FormConverters, InkToolsAndRibbonTabs) {
    using Tools = scribola_engine::session::InkTools;
    using scribola_doc::freeform::InkTool;
    // The text cases below leave the built-in tools alone, so this piece stands in the middle of
    // each expected text; its last comma joins it to "pens".
    const std::string tools_default =
        R"("pen":{"color":[0,0,0],"width":1.5},"pencil":{"color":[89,89,89],"width":1.0},)"
        R"("highlighter":{"color":[255,255,0],"width":12.0},)";
    // The lasso selection and the replaying flag are set although no key in the expected text
    // shows them: they must stay out of the value.
    Tools drawing;
    drawing.mode = Tools::InkMode::Pen;
    drawing.tool = InkTool::Highlighter;
    drawing.ink_to_shape = true;
    // Pens in the list write their colour as six hex digits with leading zeros kept, 0x0A 0xB0
    // 0xFF as "0AB0FF", while the built-in tools write arrays. JSON has no infinity, so that width
    // becomes null.
    drawing.pens = {{InkTool::Pencil, {0x0A, 0xB0, 0xFF}, 2.5f},
                    {InkTool::Pen, {0, 0, 0}, std::numeric_limits<float>::infinity()}};
    drawing.lasso = Tools::LassoSelection{};
    drawing.replaying = true;
    Tools erasing;
    erasing.mode = Tools::InkMode::Eraser;
    erasing.tool = InkTool::Pencil; // not shown outside a pen mode
    Tools lasso;
    lasso.mode = Tools::InkMode::Lasso;
    const struct {
        const char* name;
        const Tools* tools;
        std::string want;
    } ink_cases[] = {
        {"fresh", nullptr, R"({"mode":"select",)" + tools_default + R"("pens":[],"inkToShape":false})"},
        {"drawing", &drawing,
         R"({"mode":{"pen":"highlighter"},)" + tools_default +
             R"("pens":[{"kind":"pencil","color":"0AB0FF","width":2.5},{"kind":"pen","color":"000000","width":null}],)"
             R"("inkToShape":true})"},
        {"eraser", &erasing, R"({"mode":"eraser",)" + tools_default + R"("pens":[],"inkToShape":false})"},
        {"lasso", &lasso, R"({"mode":"lasso",)" + tools_default + R"("pens":[],"inkToShape":false})"},
    };
    for (const auto& c : ink_cases) {
        SCOPED_TRACE(c.name);
        // A null pointer in the table stands for tools nobody has touched.
        const Tools tools = c.tools ? *c.tools : Tools{};
        EXPECT_EQ(jsonkit::to_string(scribola_engine::json::ink_tools_to_value(tools)), c.want);
    }
    // A built-in tool's width that is not finite is null in the value form
    // itself, not only once written out.
    Tools unmeasured;
    unmeasured.pencil.width = std::numeric_limits<float>::quiet_NaN();
    unmeasured.highlighter.width = -std::numeric_limits<float>::infinity();
    const jsonkit::Value shown = scribola_engine::json::ink_tools_to_value(unmeasured);
    for (const char* tool : {"pencil", "highlighter"})
        EXPECT_TRUE(shown.get(tool)->get("width")->is_null()) << tool;
    // The pen kept its default width, so nulls must come only from the widths that are not finite.
    EXPECT_FALSE(shown.get("pen")->get("width")->is_null());

    // The view state shows the session's tools under "draw", between
    // "hideInk" and "fieldCodes", from the first command on.
    const std::string view = jsonkit::to_string(scribola_engine::session::ViewState{}.to_json(drawing));
    // The searched text runs from one key into the next, so a key put between them or a changed
    // order fails the test.
    EXPECT_NE(view.find(R"("hideInk":false,"draw":{"mode":{"pen":"highlighter"})"), std::string::npos) << view;
    EXPECT_NE(view.find(R"("inkToShape":true},"fieldCodes":)"), std::string::npos) << view;

    namespace ribbon = scribola_engine::ribbon;
    // A flag that is false and an empty list of groups are left out of the value, but a group
    // without commands still writes its empty "commands" array.
    const struct {
        const char* name;
        std::vector<ribbon::TabEntry> tabs;
        const char* want;
    } tab_cases[] = {
        {"none", {}, "[]"},
        {"plain", {{"Home", false, false, {}}}, R"([{"name":"Home"}])"},
        {"flags", {{"Mine", true, true, {}}, {"Draw", false, true, {}}},
         R"([{"name":"Mine","custom":true,"hidden":true},{"name":"Draw","hidden":true}])"},
        {"groups",
         {{"Mine", true, false, {{"Tools", {"file.save", "edit.undo"}}, {"Empty", {}}}}},
         R"([{"name":"Mine","custom":true,"groups":[{"name":"Tools","commands":["file.save","edit.undo"]},)"
         R"({"name":"Empty","commands":[]}]}])"},
    };
    for (const auto& c : tab_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(jsonkit::to_string(scribola_engine::json::ribbon_tabs_to_value(c.tabs)), c.want);
    }
}
