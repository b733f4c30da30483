// Number formats and note properties.
#include "scribola_engine/json/notes.hpp"

#include <gtest/gtest.h>

#include "jsonkit/write.hpp"
#include "three_readers.hpp"

namespace sj = scribola_engine::json;
namespace section = scribola_doc::section;

// Names a format or note property may take are checked through the text reader and the value
// reader, down to the wording of the errors, and then the writers are held to the same spelling.
TEST(Notes, NumberFormatsAndNoteProps) {
    // A row without a wanted value is one that must fail. Its error text is null because the loop
    // below checks that message itself and continues before three::check would see the row.
    const three::Case<section::NumFormat> formats[] = {
        {"\"lowerRoman\"", section::NumFormat::LowerRoman},
        {"{\"decimalZero\": null}", section::NumFormat::DecimalZero},
        {"\"roman\"", {}, nullptr},
    };
    for (const auto& c : formats) {
        if (!c.want) {
            // The unknown name lists all 62 names, first and last included.
            const std::string m = sj::from_text<section::NumFormat>(c.json).error().message;
            EXPECT_TRUE(m.starts_with("unknown variant `roman`, expected one of `decimal`, "
                                      "`upperRoman`, "))
                << m;
            // The value reader must give the same message in full, so the names after the first
            // two are compared here as well.
            EXPECT_EQ(m, sj::num_format_from_value(*jsonkit::parse(c.json)).error().message);
            continue;
        }
        three::check(c);
    }
    section::NoteProps start_only;
    start_only.num_start = 5;
    section::NoteProps all{section::NotePosition::SectEnd, section::NumFormat::UpperLetter, 1,
                           section::NoteRestart::EachPage};
    // The array form goes by position: pos, numFmt, numStart, numRestart, the order in which the
    // value writer lists them below. In the object form a null "pos" counts as absent and the
    // unknown "other" is passed over.
    const three::Case<section::NoteProps> notes[] = {
        {"{}", section::NoteProps{}},
        {"{\"numStart\": 5, \"pos\": null, \"other\": 1}", start_only},
        {"[\"sectEnd\", \"upperLetter\", 1, \"eachPage\"]", all},
        {"null", {}, "invalid type: unit value, expected struct NoteProps"},
        {"{\"numRestart\": \"eachDay\"}", {},
         "unknown variant `eachDay`, expected one of `continuous`, `eachSect`, `eachPage`"},
        {"{\"pos\": \"bottom\"}", {},
         "unknown variant `bottom`, expected one of `pageBottom`, `beneathText`, `sectEnd`, "
         "`docEnd`"},
    };
    three::check_all(notes);
    // Only num_start is set, so the three unset members must not appear, not even as null.
    EXPECT_EQ(*sj::to_pretty_text(start_only), "{\n  \"numStart\": 5\n}");
    EXPECT_EQ(jsonkit::to_string(sj::to_value(all)),
              R"({"pos":"sectEnd","numFmt":"upperLetter","numStart":1,"numRestart":"eachPage"})");
    // The name comes back as a JSON value, not as bare text, which is why the printed form has
    // quotes.
    EXPECT_EQ(jsonkit::to_string(sj::num_format_name(section::NumFormat::Bullet)), "\"bullet\"");
}
