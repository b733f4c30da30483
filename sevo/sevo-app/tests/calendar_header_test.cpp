// The week grid's day headers in a narrow main window: each day's name stays
// inside its own column, short, under its number when the two do not fit
// side by side, and never runs into the next day's number.
#include "main_window_harness.hpp"

#include "sevo_app/ui/meeting/calendar.hpp"

#include <gui/scene.hpp>
#include <gui/text.hpp>

namespace {

using namespace main_window_harness;
using namespace sevo_app::ui;

// Finds the texts in the painted scene and assigns them to columns by position, so it checks where
// a name really lands and not just which element holds it.
TEST(CalendarHeader, DayNamesStayInTheirColumnsWhenNarrow) {
    ZoneAndClock zone("Europe/Prague", [] { return std::int64_t(1766131200); }); // 2025-12-19
    const std::int64_t monday = 1765785600 - 3600;                             // 2025-12-15 00:00 local
    static const std::vector<std::string> kNames = {"po", "út", "st", "čt", "pá", "so", "ne"};
    static const std::vector<std::string> kLong = {"pondělí", "úterý",  "středa", "čtvrtek",
                                                   "pátek",   "sobota", "neděle"};
    struct Case {
        float width;
        CalendarView view;
        std::size_t days;
    };
    // The two widths under 1000 must show short names. The 1400 case accepts either form, but
    // there too the name must stay in its column.
    for (const Case& c : {Case{640, CalendarView::WorkWeek, 5}, Case{800, CalendarView::Week, 7},
                          Case{1400, CalendarView::Week, 7}}) {
        SCOPED_TRACE(std::to_string(int(c.width)) + " wide, " + std::to_string(c.days) + " days");
        RailWindow w({}, "listek", {c.width, 700});
        w.reply(net::Reply::Me{sample_me()});
        w.edit([&](Sevo& s, auto&) {
            s.nav.pane = {PaneKind::Calendar, 0};
            // The Wednesday of that week, so the view has to find the week's first day itself.
            s.local.calendar_time = monday + 2 * 86400;
            s.local.calendar_view = c.view;
        });
        // Whatever the window queued is taken out and left unanswered; the header is drawn with
        // only the user record loaded.
        w.drain();
        // The names follow the columns' width as the frame before laid them out.
        w.draw();
        w.draw();
        std::vector<gui::Bounds> cells;
        for (std::size_t i = 0; i < c.days; ++i) {
            ASSERT_TRUE(w.w->find("wday-" + std::to_string(i))) << i;
            cells.push_back(w.w->bounds("wday-" + std::to_string(i)));
        }
        std::size_t names = 0;
        for (auto& p : w.w->window().scene().primitives) {
            const auto* t = std::get_if<gui::TextPrim>(&p.kind);
            if (!t || !t->layout)
                continue;
            const gui::Bounds text{t->origin, t->layout->size};
            for (std::size_t i = 0; i < cells.size(); ++i) {
                const gui::Bounds& cell = cells[i];
                // A text belongs to the column that holds its left edge and its vertical middle.
                // Its right edge is left out on purpose: a name running into the next column is
                // still counted for its own, and the check below reports it. A left edge exactly
                // on a border belongs to the column on the right, so no text counts twice where
                // columns touch.
                const float mid = text.origin.y + text.size.height / 2;
                if (mid < cell.top() || mid > cell.bottom() || text.left() < cell.left() ||
                    text.left() >= cell.right())
                    continue;
                const std::string& shown = t->layout->text;
                const bool short_name = std::find(kNames.begin(), kNames.end(), shown) != kNames.end();
                const bool long_name = std::find(kLong.begin(), kLong.end(), shown) != kLong.end();
                if (c.width < 1000) {
                    EXPECT_FALSE(long_name) << "column " << i << " shows \"" << shown << "\"";
                }
                // Day numbers and other texts inside the header end here. A long name in a narrow
                // window has already failed above, but still counts as a name.
                if (!short_name && !long_name)
                    continue;
                ++names;
                EXPECT_LE(text.right(), cell.right() + 0.5f)
                    << "\"" << t->layout->text << "\" runs out of column " << i;
            }
        }
        // An exact count, so a name drawn twice fails as well as one left out.
        EXPECT_EQ(names, c.days) << "a day name is missing";
    }
}

// A day's number (20 px) and its name (12 px) beside it stand on one baseline.
TEST(CalendarHeader, NumberAndNameShareTheirBaseline) {
    ZoneAndClock zone("Europe/Prague", [] { return std::int64_t(1766131200); }); // 2025-12-19
    RailWindow w({}, "listek", {1400, 700});
    w.reply(net::Reply::Me{sample_me()});
    w.edit([&](Sevo& s, auto&) {
        s.nav.pane = {PaneKind::Calendar, 0};
        s.local.calendar_time = 1765785600 + 2 * 86400;
        s.local.calendar_view = CalendarView::Week;
    });
    w.drain();
    w.draw();
    for (std::size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE("day " + std::to_string(i));
        const gui::Bounds cell = w.w->bounds("wday-" + std::to_string(i));
        // Collected in painting order, which the checks below depend on: the number first, then
        // the name. Exactly two texts are required before either is used.
        std::vector<const gui::TextPrim*> texts;
        for (auto& p : w.w->window().scene().primitives)
            if (const auto* t = std::get_if<gui::TextPrim>(&p.kind);
                t && t->layout && cell.contains(t->origin + gui::Point{1, 1}))
                texts.push_back(t);
        ASSERT_EQ(texts.size(), 2u);
        const gui::TextPrim &number = *texts[0], &name = *texts[1];
        EXPECT_GE(name.origin.x, number.origin.x + number.layout->size.width) << "not beside";
        // The two font sizes differ, so the tops of the texts say nothing about alignment; each
        // baseline is the text's origin plus its layout's first baseline.
        EXPECT_NEAR(name.origin.y + name.layout->first_baseline,
                    number.origin.y + number.layout->first_baseline, 0.05f);
    }
}

// The day view names the day's weather: today the current temperature,
// another day its high and low, rounded to whole degrees; a day the forecast
// does not hold shows none.
TEST(CalendarHeader, TheDayViewShowsTheDaysWeather) {
    ZoneAndClock zone("Europe/Prague", [] { return std::int64_t(1766131200); }); // 2025-12-19
    const std::int64_t today = 1766131200;
    struct Case {
        std::int64_t day;
        const char* shown; // absent: no weather row
    };
    // Today shows the current 3.6 as 4, not its high and low of 7.2 and 0.3. The next day's 5.6
    // and -1.4 become 6/-1; cutting off the decimals would give 5. The third day, the 21st, is not
    // in the forecast. The texts run together because name and temperature are read as one string.
    for (const Case& c : {Case{today, "Zataženo4 °C"}, Case{today + 86400, "Sníh6/-1 °C"},
                          Case{today + 2 * 86400, nullptr}}) {
        SCOPED_TRACE(c.day);
        RailWindow w({}, "listek", {1200, 700});
        w.reply(net::Reply::Me{sample_me()});
        net::Sky sky;
        sky.temp = 3.6;
        sky.days = {{"2025-12-19", "Zataženo", 7.2, 0.3}, {"2025-12-20", "Sníh", 5.6, -1.4}};
        w.reply(net::Reply::Weather{sky});
        w.edit([&](Sevo& s, auto&) {
            s.nav.pane = {PaneKind::Calendar, 0};
            s.local.calendar_time = c.day;
            s.local.calendar_view = CalendarView::Day;
        });
        w.drain();
        w.draw();
        if (!c.shown) {
            EXPECT_FALSE(w.w->find("cal-weather"));
            continue;
        }
        ASSERT_TRUE(w.w->find("cal-weather"));
        EXPECT_EQ(w.w->text("cal-weather"), c.shown);
    }
    // Only the day view names the weather.
    RailWindow w({}, "listek", {1200, 700});
    w.reply(net::Reply::Me{sample_me()});
    // The forecast holds today, the very day the day view has weather for, so a missing row here
    // comes from the week view and not from missing data.
    w.reply(net::Reply::Weather{net::Sky{3.6, {{"2025-12-19", "Zataženo", 7.2, 0.3}}}});
    w.edit([&](Sevo& s, auto&) {
        s.nav.pane = {PaneKind::Calendar, 0};
        s.local.calendar_time = today;
        s.local.calendar_view = CalendarView::Week;
    });
    w.drain();
    w.draw();
    EXPECT_FALSE(w.w->find("cal-weather"));
}

} // namespace
