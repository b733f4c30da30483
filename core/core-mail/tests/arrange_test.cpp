// Colour categories from keywords, and the date sections of the message list.
#include "core_mail/arrange.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <ctime>

#include "test_peer/support.hpp"

namespace {

using namespace std::chrono;
using core_mail::arrange::Group;
using core_mail::arrange::Section;
using core_mail::labels::Category;

TEST(Arrange, CategoriesInTableOrderFromExactKeywords) {
    core_mail::mail::Summary s;
    // The keyword's presence counts, not its value: blue is set to false and is still found.
    // `$Category_green` differs in case and is not. Red comes before blue in the result although
    // the map sorts blue first.
    s.keywords = {{"$category_blue", false}, {"$category_red", true}, {"$Category_green", true}, {"$seen", true}};
    EXPECT_EQ(Category::of(s), (std::vector<Category>{{Category::Red}, {Category::Blue}}));
    s.keywords = {{"$Category_red", true}};
    EXPECT_TRUE(Category::of(s).empty());
}

TEST(Arrange, GroupOfADate) {
    // Two values of today: one in midweek, with days of the same week before it, and a Monday,
    // where yesterday already belongs to the week before.
    constexpr auto wednesday = 2026y / December / 16d;
    constexpr auto monday = 2026y / December / 14d;
    // The rows fix which group wins where several fit. With Monday the 14th as today, the 13th is
    // Yesterday rather than LastWeek, the 7th is still LastWeek, and the 6th, a Sunday, falls into
    // TwoWeeksAgo, as weeks begin on Monday. A date after today counts as Today. The month groups
    // take over only past the third week back, and LastMonth reaches over the turn of the year.
    struct Case {
        year_month_day date, today;
        Group group;
    } cases[] = {
        {2026y / December / 14d, wednesday, {Group::Day, Monday}},
        {2026y / December / 15d, wednesday, {Group::Yesterday}},
        {2026y / December / 13d, wednesday, {Group::LastWeek}},
        {2026y / December / 17d, wednesday, {Group::Today}},
        {wednesday, wednesday, {Group::Today}},
        {2026y / December / 13d, monday, {Group::Yesterday}},
        {2026y / December / 12d, monday, {Group::LastWeek}},
        {2026y / December / 7d, monday, {Group::LastWeek}},
        {2026y / December / 6d, monday, {Group::TwoWeeksAgo}},
        {2026y / November / 23d, monday, {Group::ThreeWeeksAgo}},
        {2026y / December / 14d, 2026y / December / 15d, {Group::Yesterday}},
        {2026y / April / 2d, 2026y / April / 30d, {Group::EarlierThisMonth}},
        {2026y / March / 15d, 2026y / April / 30d, {Group::LastMonth}},
        {2025y / December / 5d, 2026y / January / 10d, {Group::LastMonth}},
        {2025y / November / 28d, 2026y / January / 10d, {Group::Older}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(core_mail::arrange::group_of(c.date, c.today), c.group)
            << static_cast<unsigned>(c.date.day()) << "." << static_cast<unsigned>(c.date.month());
    }
    // The weekday takes part in the comparison for Day alone, so the rows above can leave it out
    // for other groups.
    EXPECT_NE((Group{Group::Day, Monday}), (Group{Group::Day, Tuesday}));
    EXPECT_EQ((Group{Group::LastWeek, Monday}), (Group{Group::LastWeek, Tuesday}));
}

TEST(Arrange, SectionsAreRunsOfLocalDates) {
    // Prague: 23:30 UTC on Friday is already Saturday there.
    struct Zone {
        // Members are destroyed in reverse order, so `reread` has to stay declared before `guard`.
        // Swapped, tzset() would run with Prague still set and leave that zone to later tests.
        struct Reread {
            ~Reread() { ::tzset(); } // destroyed last: once the old zone is back
        } reread;
        test_peer::EnvGuard guard{{"TZ", std::string("Europe/Prague")}};
        // The guard is a member, so TZ is already set when this body runs.
        Zone() { ::tzset(); }
    } zone;
    auto at = [](const char* received) {
        core_mail::mail::Summary s;
        s.received_at = received;
        return s;
    };
    // Today is passed in, so the result does not depend on the clock.
    constexpr auto saturday = 2026y / December / 19d;
    std::vector<core_mail::mail::Summary> list = {
        at("2026-12-18T23:30:00Z"),      // Saturday here
        at("nonsense"),                  // counts as today
        at("2026-12-17T10:00:00+02:00"), // Thursday
        at("2026-12-17T08:00:00Z"),      // Thursday
        at("2026-12-16T12:00:00Z"),      // Wednesday
        at("2026-12-07T12:00:00Z"),      // Monday of last week
        at("2026-12-14T12:00:00Z"),      // Monday of this week
    };
    // Each section is a group with a half-open range of indexes: {Today, 0, 2} holds entries 0 and
    // 1. Entry 0 is 00:30 on the 19th in Prague. Entries 2 and 3 are the same instant written with
    // two offsets, so they share a section. The list is not sorted first: the last two entries
    // stay in their given order, last week's Monday before this week's.
    EXPECT_EQ(core_mail::arrange::sections(list, saturday),
              (std::vector<Section>{{{Group::Today}, 0, 2},
                                    {{Group::Day, Thursday}, 2, 4},
                                    {{Group::Day, Wednesday}, 4, 5},
                                    {{Group::LastWeek}, 5, 6},
                                    {{Group::Day, Monday}, 6, 7}}));
    // An empty list gives no section at all, not an empty Today.
    EXPECT_TRUE(core_mail::arrange::sections({}, saturday).empty());
}

} // namespace
