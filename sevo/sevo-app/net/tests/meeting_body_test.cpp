/*
 * Builds one meeting form and compares the JSON text of its request body, so key order and
 * escaping are checked along with the values. The form's edit state picks the keys in the middle;
 * the head and the closing zone name are shared by the cases of the first test.
 */
#include "sevo_app/net/meeting_body.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "jsonkit/write.hpp"

using namespace sevo_app::net;
using sevo_core::meeting::Repeat;

TEST(MeetingBody, KeysInOrderForEachEditState) {
    MeetingForm form;
    form.people = {{7, "Eva"}, {3, "Jan"}};
    form.emails = {"a@b.cz"};
    form.all_day = true;
    form.online = true;
    form.repeat = Repeat{Repeat::Weekdays};
    const MeetingZone prague{120, "Europe/Prague"};
    const std::string common =
        R"({"title":"Porada \"Q3\"","body":"b","start":100,"end":200,"all_day":true,)"
        R"("repeat":"weekdays","tz_offset":120,"people":[7,3],"emails":["a@b.cz"],)";

    // A new meeting sends domain, online and space, with null for no space. The two edits send
    // only occurrence: null for the whole series, the start time for one. Space 9 therefore
    // disappears in the WholeSeries row.
    struct Case {
        std::variant<NewMeeting, WholeSeries, OneOccurrence> editing;
        std::optional<std::int64_t> space;
        std::string tail;
    } cases[] = {
        {NewMeeting{}, std::nullopt, R"("domain":4,"online":true,"space":null,)"},
        {NewMeeting{}, 9, R"("domain":4,"online":true,"space":9,)"},
        {WholeSeries{}, 9, R"("occurrence":null,)"},
        {OneOccurrence{1700000000}, std::nullopt, R"("occurrence":1700000000,)"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        form.editing = c.editing;
        form.space = c.space;
        EXPECT_EQ(jsonkit::to_string(meeting_body(form, 4, "Porada \"Q3\"", "b", 100, 200, prague)),
                  common + c.tail + R"("tz":"Europe/Prague"})");
    }
}

TEST(MeetingBody, EmptyListsUnknownRuleAndNoZoneName) {
    MeetingForm form;
    // Rule 9 matches no named rule and is written as "none".
    form.repeat = Repeat{static_cast<Repeat::Rule>(9)};
    form.editing = WholeSeries{};
    EXPECT_EQ(jsonkit::to_string(meeting_body(form, 4, "T", "", 5, 6, {-300, std::nullopt})),
              R"({"title":"T","body":"","start":5,"end":6,"all_day":false,"repeat":"none",)"
              R"("tz_offset":-300,"people":[],"emails":[],"occurrence":null})");
}
