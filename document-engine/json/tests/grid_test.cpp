// Line numbering and the document grid.
#include "scribola_engine/json/grid.hpp"

#include <gtest/gtest.h>

#include "jsonkit/write.hpp"
#include "three_readers.hpp"

namespace sj = scribola_engine::json;
namespace section = scribola_doc::section;

TEST(Grid, LineNumberingAndDocGrid) {
    using Lines = std::optional<section::LineNumbering>;
    // An empty object and an empty list both give the defaults 1, 1, 0 and page, while null gives
    // no numbering at all. A countBy of 0 is kept as it is, not raised to 1.
    const three::Case<Lines> lines[] = {
        {"null", Lines{}},
        {"{}", Lines{section::LineNumbering{1, 1, 0, section::LineNumberRestart::Page}}},
        {"[5, 0, 12.5, \"continuous\"]",
         Lines{section::LineNumbering{5, 0, 12.5f, section::LineNumberRestart::Continuous}}},
        {"[]", Lines{section::LineNumbering{1, 1, 0, section::LineNumberRestart::Page}}},
        {"{\"countBy\": 0}",
         Lines{section::LineNumbering{0, 1, 0, section::LineNumberRestart::Page}}},
        {"{\"restart\": \"newSection\"}", {},
         "unknown variant `newSection`, expected one of `page`, `section`, `continuous`"},
        {"{\"start\": -1}", {}, "invalid value: integer `-1`, expected u32"},
        {"{\"restart\": \"never\"}", {},
         "unknown variant `never`, expected one of `page`, `section`, `continuous`"},
        {"[1, 1, 0, \"page\", 7]", {}, "trailing characters",
         "invalid length 5, expected fewer elements in array"},
    };
    // A list with too many elements fails with different words in the text and tree readers, so
    // such rows are compared here one reader at a time. The other rows go through the shared
    // check.
    for (const auto& c : lines) {
        if (c.json[0] == '[' && !c.want) {
            EXPECT_EQ(sj::from_text<Lines>(c.json).error().message, c.error);
            EXPECT_EQ(sj::opt_line_numbering_from_value(*jsonkit::parse(c.json)).error().message,
                      c.tree_error);
            continue;
        }
        three::check(c);
    }
    using Grid = std::optional<section::DocGrid>;
    // The character space is signed, so -4096 reads, and 2147483648 is one more than the largest
    // 32-bit value. An absent line pitch becomes 18.
    const three::Case<Grid> grids[] = {
        {"{}", Grid{section::DocGrid{section::DocGridType::Default, 18, 0}}},
        {"{\"type\": \"linesAndChars\", \"charSpace\": -4096}",
         Grid{section::DocGrid{section::DocGridType::LinesAndChars, 18, -4096}}},
        {"{\"charSpace\": 2147483648}", {}, "invalid value: integer `2147483648`, expected i32"},
        {"{\"type\": \"Lines\"}", {},
         "unknown variant `Lines`, expected one of `default`, `lines`, `linesAndChars`, "
         "`snapToChars`"},
    };
    three::check_all(grids);
    const section::DocGrid g{section::DocGridType::Lines, 15.6f, -3};
    EXPECT_EQ(*sj::to_pretty_text(g),
              "{\n  \"type\": \"lines\",\n  \"linePitch\": 15.6,\n  \"charSpace\": -3\n}");
    // The shortest digits, 15.6, must read back to the very same float for this equality to hold.
    EXPECT_EQ(*sj::from_text<section::DocGrid>(*sj::to_pretty_text(g)), g);
    // A default-constructed numbering starts at 0, while the readers put 1 for a missing start.
    // The two defaults differ, so one cannot stand in for the other.
    const section::LineNumbering l{};
    EXPECT_EQ(jsonkit::to_string(sj::to_value(l)),
              R"({"countBy":1,"start":0,"distance":0.0,"restart":"page"})");
}
