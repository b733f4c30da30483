// The real program's calendar in a real window against the loopback team
// server, in Prague's zone, each step's picture compared with the same
// window painted headless: "Kalendář" of the places strip shows this work
// week with its dates in the title and the meeting another member invited
// the account to as a block; a drag over Thursday from 10:10 to 10:50 opens
// the planner on 10:00 to 11:00, where "pet" offers petr, who is shown free;
// a weekly meeting with him is sent with its time and zone and stands in the
// week at 10:00. An invitation that comes live shows unanswered, its block's
// menu accepts it for the whole series and the block turns accepted, with
// both participants in its panel. In the month view its chip dragged two
// days on moves the meeting there at the same time of day; a slot booked
// for a guest shows in the agenda and the week and moves half an hour on.
#include "main_window_harness.hpp"

#include "sevo_app/ui/meeting/planning.hpp"
#include "sevo_app/ui/meeting/time.hpp"

#include "jsonkit/read.hpp"

#include <gtest/gtest.h>

#include <string>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;
using main_window_harness::SignedIn;
namespace when = sevo_app::when;
namespace meeting = sevo_app::ui::meeting;

// This week's Tuesday, Wednesday and Thursday (local midnights) on the
// system's zone.
struct Week {
    std::int64_t tuesday = 0, wednesday = 0, thursday = 0, saturday = 0;
    Week() {
        const when::Zone zone{true, when::local_offset({true, {}}, when::now())};
        const std::int64_t monday = when::week_bounds(zone, when::now()).first;
        tuesday = when::to_timestamp(zone, monday, 1);
        wednesday = when::to_timestamp(zone, monday, 2);
        thursday = when::to_timestamp(zone, monday, 3);
        saturday = when::to_timestamp(zone, monday, 5);
    }
    static std::int64_t at(std::int64_t day, std::int64_t minute) {
        return when::at_local_minute({true, when::local_offset({true, {}}, day)}, day, minute);
    }
};

// The meeting the account was invited to before it opened the calendar,
// and a kind of meeting guests can book.
std::int64_t seed(test_team::TeamServer& server, const Week& week) {
    server.set_agenda_state("ok");
    server.add_booking_kind("uvod", "Úvodní schůzka", 30);
    const test_team::Demo d = server.demo();
    return server.invite_as(d.petr, "Plánování", Week::at(week.tuesday, 540),
                            Week::at(week.tuesday, 600));
}
// The invitation that comes while the calendar is open.
std::int64_t cue(test_team::TeamServer& server, const Week& week) {
    return server.invite_as(server.demo().petr, "Revize", Week::at(week.wednesday, 540),
                            Week::at(week.wednesday, 600));
}

// The key of the meeting titled `title` among the grid's items of `day` (a
// meeting's item shows its title first); 0 if none.
std::int64_t item_on(const sevo_app::ui::Sevo& s, std::int64_t day, const std::string& title) {
    for (const auto& m : meeting::items_on(s, day))
        if (m.with == title)
            return m.id;
    return 0;
}

// The entry labelled `label` of the open menu `menu`; empty if none.
gui::Bounds menu_entry(gui::TestWindow& w, const std::string& menu, const std::string& label) {
    for (int i = 0; i < 20; ++i) {
        const std::string entry = menu + "-item-" + std::to_string(i);
        if (w.find(entry) && w.text(entry) == label)
            return w.bounds(entry);
    }
    return {};
}

// The path of the first request with `method` whose path starts with `prefix`.
std::string first_path(const test_team::TeamServer& server, const std::string& method,
                       const std::string& prefix) {
    for (const auto& r : server.requests())
        if (r.method == method && r.path.rfind(prefix, 0) == 0)
            return r.path;
    return {};
}

// What the headless window showed at each step, and where its parts stood.
struct Learned {
    gui::RenderedImage painted, planner, offering, free_chip, planned, unanswered, accepted, panel,
        kinds, slots, booked;
    gui::Bounds strip_button, title, block, thursday, times, title_field, who_field, offer, chip,
        repeat, weekly, send, new_block, cue_block, accept, panel_region, month_tab, month_chip,
        month_target, week_tab, book, kind, guest_name, guest_mail, first_slot, agenda_row,
        booked_block, later;
    std::string shown_title;
};

TEST(RealWindow, TheCalendarsRoadFromPlanningToBooking) {
    if (const char* p = missing({"/usr/bin/Xvfb", "/usr/bin/xdotool"}))
        GTEST_SKIP() << p << " is not installed (scripts/setup installs it)";
    test_peer::EnvGuard zone;
    zone.set("TZ", "Europe/Prague");
    const Week week;
    test_team::Options options;
    options.demo = true;
    sevo_app::ui::WindowPrefs prefs;
    prefs.w = 1216;
    prefs.h = 760;

    // The headless run of the same steps.
    Learned l;
    std::int64_t booked_start = 0;
    {
        SignedIn h(options, "Europe/Prague", prefs, true);
        const std::int64_t invited = seed(h.server, week);
        gui::TestWindow& w = *h.main;
        w.window().set_inspecting(true);
        const auto shot = [&](const char* name) { return artifact_folder() / name; };
        const auto settle = [&] {
            h.t.run_until_parked();
            w.draw();
        };
        // Whether `done` comes true within 5 s, the window drawn after.
        const auto until = [&](auto done) {
            const bool came = h.t.run_until([&] { return done(); }, std::chrono::seconds(5));
            settle();
            return came;
        };
        l.strip_button = h.learn("place-calendar", shot("sevo-calendar-no-strip.png"));
        ASSERT_TRUE(w.click("place-calendar"));
        const std::string block_id = "slot-" + std::to_string(meeting::occurrence_key(invited, 0));
        l.block = h.learn(block_id, shot("sevo-calendar-headless-none.png"));
        settle();
        l.title = w.bounds("cal-title");
        l.shown_title = w.text("cal-title");
        l.block = w.bounds(block_id);
        l.thursday = w.bounds("hours-" + std::to_string(week.thursday));
        l.painted = w.render();
        (void)w.save_png(shot("sevo-calendar-headless.png"));
        ASSERT_GT(l.thursday.size.width, 0) << "Thursday's column is shown";

        // The drag, the title, petr from "pet" and free, weekly, sent.
        const float x = l.thursday.center().x;
        w.mouse_move({x, l.thursday.top() + 610});
        w.mouse_down({x, l.thursday.top() + 610});
        w.mouse_move({x, l.thursday.top() + 650}, gui::MouseButton::Left);
        w.mouse_up({x, l.thursday.top() + 650});
        settle();
        l.send = h.learn("plan-send", shot("sevo-calendar-headless-no-planner.png"));
        l.title_field = w.bounds("PlanTitle");
        EXPECT_EQ(h.s().field_text(sevo_app::ui::FieldId::PlanTime, h.t.app()), "10:00");
        EXPECT_EQ(h.s().field_text(sevo_app::ui::FieldId::PlanEndTime, h.t.app()), "11:00");
        // The start's time field and the end's under it (both named "PlanTime").
        l.times = w.bounds("PlanTime");
        l.times.size.height = 2 * l.times.size.height + 6;
        l.planner = w.render();
        w.click(l.title_field.center());
        w.type_text("Porada tymu");
        l.who_field = w.bounds("PlanWho");
        w.click(l.who_field.center());
        w.type_text("pet");
        l.offer = h.learn("plan-offer-0", shot("sevo-calendar-headless-no-offer.png"));
        ASSERT_NE(w.text("plan-offer-0").find("Petr"), std::string::npos) << w.text("plan-offer-0");
        l.offering = w.render();
        w.click(l.offer.center());
        l.chip = h.learn("plan-person-0", shot("sevo-calendar-headless-no-chip.png"));
        EXPECT_TRUE(until([&] { return w.text("plan-person-0").find("Volno") != std::string::npos; }))
            << w.text("plan-person-0");
        l.chip = w.bounds("plan-person-0");
        l.free_chip = w.render();
        l.repeat = w.bounds("plan-repeat");
        w.click(l.repeat.center());
        settle();
        l.weekly = menu_entry(w, "plan-repeat-drop-menu", "Týdně");
        ASSERT_GT(l.weekly.size.width, 0) << "headless: no Týdně in the repeat menu";
        w.click(l.weekly.center());
        settle();
        w.click(l.send.center());
        std::int64_t planned = 0;
        ASSERT_TRUE(until([&] { return (planned = item_on(h.s(), week.thursday, "Porada tymu")) != 0; }))
            << "headless: the sent meeting is not in Thursday's column";
        l.new_block = h.learn("slot-" + std::to_string(planned), shot("sevo-calendar-headless-no-new.png"));
        l.planned = w.render();

        // The invitation that comes now, accepted from its block's menu.
        const std::int64_t cued = cue(h.server, week);
        const std::string cue_id = "slot-" + std::to_string(meeting::occurrence_key(cued, 0));
        l.cue_block = h.learn(cue_id, shot("sevo-calendar-headless-no-cue.png"));
        l.unanswered = w.render();
        w.click(l.cue_block.center(), gui::MouseButton::Right);
        settle();
        l.accept = menu_entry(w, "context-menu-" + cue_id, "Přijmout");
        ASSERT_GT(l.accept.size.width, 0) << "headless: no Přijmout in the block's menu";
        w.click(l.accept.center());
        ASSERT_TRUE(until([&] {
            const auto* o = meeting::occurrence_of(h.s(), meeting::occurrence_key(cued, 0));
            return o && o->answer == "accepted";
        })) << "headless: the invitation is not accepted";
        l.accepted = w.render();
        w.click(l.cue_block.center());
        settle();
        const char* panel = w.find("sevo-meeting-panel") ? "sevo-meeting-panel" : "meeting-panel";
        ASSERT_TRUE(w.find(panel)) << "headless: no meeting panel";
        EXPECT_NE(w.text(panel).find("Účastníci (2)"), std::string::npos) << w.text(panel);
        l.panel_region = w.bounds(panel);
        l.panel = w.render();

        // The month view: the planned chip two days on.
        l.month_tab = w.bounds("cal-views-tab-0");
        w.click(l.month_tab.center());
        settle();
        for (int n = 0; n < 42; ++n) {
            const gui::Bounds cell = w.bounds("day-" + std::to_string(n));
            if (cell.contains(w.bounds("chip-" + std::to_string(planned)).center())) {
                l.month_chip = w.bounds("chip-" + std::to_string(planned));
                l.month_target = w.bounds("day-" + std::to_string(n + 2));
            }
        }
        ASSERT_GT(l.month_chip.size.width, 0) << "headless: no chip of the planned meeting";
        w.mouse_move(l.month_chip.center());
        w.mouse_down(l.month_chip.center());
        w.mouse_move(l.month_chip.center() + gui::Point{8, 0}, gui::MouseButton::Left);
        w.mouse_move(l.month_target.center(), gui::MouseButton::Left);
        w.mouse_up(l.month_target.center());
        ASSERT_FALSE(h.wait_for("/api/meetings/" + std::to_string(
                                    meeting::occurrence_of(h.s(), planned)->meeting),
                                "PUT")
                         .empty())
            << "headless: the dragged chip moves nothing";
        settle();

        // The week, a slot booked for a guest, and that booking half an hour on.
        l.week_tab = w.bounds("cal-views-tab-2");
        w.click(l.week_tab.center());
        settle();
        l.book = h.learn("cal-book", shot("sevo-calendar-headless-no-book.png"));
        w.click(l.book.center());
        l.kind = h.learn("kind-uvod", shot("sevo-calendar-headless-no-kind.png"));
        l.kinds = w.render();
        w.click(l.kind.center());
        l.guest_name = w.bounds("GuestName");
        w.click(l.guest_name.center());
        w.type_text("Hana Hostova");
        l.guest_mail = w.bounds("GuestMail");
        w.click(l.guest_mail.center());
        w.type_text("hana@venku.cz");
        settle();
        // A slot clear of the now line: the line drawn over the booked block
        // (or its half hour on) would change its picture between the two runs
        // and take the click meant for the block.
        const std::vector<std::string> slots = h.s().loaded.calendar_slots.value_or(std::vector<std::string>{});
        const std::int64_t now = when::now();
        std::size_t pick = 0;
        while (pick + 1 < slots.size()) {
            const std::int64_t start = meeting::slot_time(slots[pick]);
            if (start + 5400 <= now || start >= now + 1800)
                break;
            ++pick;
        }
        l.first_slot = h.learn("slot-" + std::to_string(pick), shot("sevo-calendar-headless-no-slot.png"));
        l.slots = w.render();
        w.click(l.first_slot.center());
        ASSERT_TRUE(until([&] { return h.server.booked().size() == 1; })) << "headless: nothing booked";
        const test_team::TeamServer::BookedEntry booked = h.server.booked().front();
        booked_start = booked.start;
        l.agenda_row = h.learn("meeting-" + std::to_string(booked.id), shot("sevo-calendar-headless-no-agenda.png"));
        l.booked_block = h.learn("slot-" + std::to_string(booked.id), shot("sevo-calendar-headless-no-booked.png"));
        l.booked = w.render();
        w.click(l.booked_block.center());
        l.later = h.learn("cal-later", shot("sevo-calendar-headless-no-later.png"));
        h.t.app().quit();
    }
    const when::Local first = when::local({true, {}}, when::to_timestamp({true, {}}, week.tuesday, -1));
    EXPECT_EQ(l.shown_title.rfind(std::to_string(first.day) + ". " + std::to_string(first.month) + ". – ", 0), 0u)
        << l.shown_title;
    EXPECT_NEAR(l.new_block.top(), l.thursday.top() + 600, 2) << "the new block stands at 10:00";

    // The real program.
    test_team::TeamServer server(options);
    (void)seed(server, week);
    SignedInProgram sevo(server, "sevo-calendar-window", prefs);
    ASSERT_TRUE(sevo.shown());
    const VirtualDisplay& display = sevo.display;
    ASSERT_TRUE(soon([&] { return server.live_sockets() == 1; })) << "the realtime socket opens";
    // The strip answers once the window has drawn it.
    (void)until_acted([&] { click_middle(display, sevo.main_window, l.strip_button); },
                      [&] { return !server.requests_to("/api/calendar/kinds").empty(); }, 1s);
    await_answer(server, "/api/meetings");
    (void)screenshot(display, artifact_folder() / "sevo-calendar-real.png");
    const auto like = [&](const gui::RenderedImage& painted, const char* name, const gui::Bounds& region) {
        return comes_to_show(display, sevo.main_window, painted, region, name);
    };
    EXPECT_TRUE(like(l.painted, "sevo-calendar-title", l.title));
    EXPECT_TRUE(like(l.painted, "sevo-calendar-block", l.block));

    const std::string win = " --window " + sevo.main_window + " ";
    const auto point = [&](gui::Point p) {
        return std::to_string(int(p.x)) + " " + std::to_string(int(p.y));
    };
    // A drag paced as a hand drags: the pauses are the gesture's own pace
    // (its events apart in time), not waits for the window, which is at
    // rest before the drag and whose outcome is waited for after it.
    const auto move = [&](gui::Point p) {
        on_display(display, "xdotool mousemove" + win + point(p));
        std::this_thread::sleep_for(150ms);
    };
    const auto drag = [&](gui::Point from, gui::Point to) {
        move(from);
        on_display(display, "xdotool mousedown 1");
        std::this_thread::sleep_for(150ms);
        move({from.x + (to.x - from.x) / 3, from.y + (to.y - from.y) / 3});
        move(to);
        on_display(display, "xdotool mouseup 1");
    };
    // Each step acts once the window is at rest and waits for what it does:
    // a change of the window, a request, or the headless paint of the state.
    const auto shows = [&](const gui::Bounds& b, int button = 1) {
        return click_shows(display, sevo.main_window, b, button);
    };
    const auto until = [&](const gui::Bounds& b, const std::function<bool()>& done) {
        return click_until(display, sevo.main_window, b, done);
    };
    const auto type_into = [&](const gui::Bounds& field, const char* text) {
        click_middle(display, sevo.main_window, field);
        return comes_to_rest(display, sevo.main_window) &&
               changes_after(display, sevo.main_window, [&] {
                   on_display(display, std::string("xdotool type --delay 20 '") + text + "'");
               });
    };

    const float x = l.thursday.center().x;
    ASSERT_TRUE(comes_to_rest(display, sevo.main_window));
    drag({x, l.thursday.top() + 610}, {x, l.thursday.top() + 650});
    EXPECT_TRUE(like(l.planner, "sevo-calendar-planner-times", l.times)) << "10:00 to 11:00";
    (void)screenshot(display, artifact_folder() / "sevo-calendar-real-planner.png");
    ASSERT_TRUE(type_into(l.title_field, "Porada tymu")) << "the title field shows no title";
    ASSERT_TRUE(type_into(l.who_field, "pet")) << "the people field shows no \"pet\"";
    ASSERT_TRUE(like(l.offering, "sevo-calendar-offer", l.offer)) << "\"pet\" offers no Petr";
    ASSERT_TRUE(until(l.offer, [&] { return request_count(server, "/api/freebusy", "GET") >= 1; }))
        << "petr's free and busy times are asked for";
    EXPECT_TRUE(like(l.free_chip, "sevo-calendar-free", l.chip));
    ASSERT_TRUE(shows(l.repeat)) << "\"Opakování\" opens no menu";
    ASSERT_TRUE(shows(l.weekly)) << "\"Týdně\" is not taken";
    ASSERT_TRUE(until(l.send, [&] { return request_count(server, "/api/meetings", "POST") >= 1; }))
        << "the planner sends the meeting";
    ASSERT_EQ(request_count(server, "/api/meetings", "POST"), 1u);
    const auto body = jsonkit::parse(request_bodies(server, "/api/meetings", "POST").front());
    ASSERT_TRUE(body && body->is_object());
    EXPECT_EQ(body->get("start")->as_number()->i64(), Week::at(week.thursday, 600));
    EXPECT_EQ(body->get("end")->as_number()->i64(), Week::at(week.thursday, 660));
    EXPECT_EQ(*body->get("title")->as_string(), "Porada tymu");
    EXPECT_EQ(*body->get("repeat")->as_string(), "weekly");
    const auto* people = body->get("people");
    ASSERT_TRUE(people && people->is_array());
    ASSERT_EQ(people->as_array()->size(), 1u);
    EXPECT_EQ((*people->as_array())[0].as_number()->i64(), server.demo().petr);
    EXPECT_EQ(*body->get("tz")->as_string(), "Europe/Prague");
    EXPECT_EQ(body->get("tz_offset")->as_number()->i64(),
              when::local_offset({true, {}}, Week::at(week.thursday, 600)).total() / 60);
    // The new meeting is asked for again and stands in the week at 10:00.
    EXPECT_TRUE(like(l.planned, "sevo-calendar-new-block", l.new_block));

    // The invitation that comes now, accepted from its block's menu.
    const std::int64_t cued = cue(server, week);
    EXPECT_TRUE(like(l.unanswered, "sevo-calendar-unanswered", l.cue_block));
    ASSERT_TRUE(shows(l.cue_block, 3)) << "the invitation's block opens no menu";
    const std::string answer_path = "/api/meetings/" + std::to_string(cued) + "/answer";
    ASSERT_TRUE(until(l.accept, [&] { return request_count(server, answer_path, "POST") >= 1; }))
        << "the menu answers the invitation";
    ASSERT_EQ(request_count(server, answer_path, "POST"), 1u);
    EXPECT_EQ(request_bodies(server, answer_path, "POST").front(),
              R"({"answer":"accepted","occurrence":null})");
    EXPECT_TRUE(like(l.accepted, "sevo-calendar-accepted", l.cue_block));
    ASSERT_TRUE(shows(l.cue_block)) << "the block opens no panel";
    EXPECT_TRUE(like(l.panel, "sevo-calendar-panel", l.panel_region));

    // The month view: the planned chip two days on, at the same time of day.
    ASSERT_TRUE(shows(l.month_tab)) << "the month view does not show";
    drag(l.month_chip.center(), l.month_target.center());
    std::string moved;
    ASSERT_TRUE(soon([&] { return !(moved = first_path(server, "PUT", "/api/meetings/")).empty(); }))
        << "the dragged chip moves the meeting";
    const auto move_body = jsonkit::parse(request_bodies(server, moved, "PUT").front());
    ASSERT_TRUE(move_body && move_body->is_object());
    EXPECT_EQ(move_body->get("start")->as_number()->i64(), Week::at(week.saturday, 600));
    EXPECT_EQ(move_body->get("end")->as_number()->i64(), Week::at(week.saturday, 660));

    // The week, a slot booked for a guest, and that booking half an hour on.
    ASSERT_TRUE(shows(l.week_tab)) << "the week view does not show";
    ASSERT_TRUE(until(l.book, [&] { return request_count(server, "/api/calendar/kinds", "GET") >= 2; }))
        << "the booking panel asks for the kinds";
    ASSERT_TRUE(like(l.kinds, "sevo-calendar-kinds", l.kind)) << "the booking panel lists no kinds";
    ASSERT_TRUE(shows(l.kind)) << "the kind is not taken";
    ASSERT_TRUE(type_into(l.guest_name, "Hana Hostova")) << "the guest's name is not shown";
    ASSERT_TRUE(type_into(l.guest_mail, "hana@venku.cz")) << "the guest's address is not shown";
    ASSERT_TRUE(like(l.slots, "sevo-calendar-slot", l.first_slot)) << "no free slot is offered";
    ASSERT_TRUE(until(l.first_slot, [&] { return request_count(server, "/api/calendar/book", "POST") >= 1; }))
        << "the slot is booked";
    ASSERT_EQ(request_count(server, "/api/calendar/book", "POST"), 1u);
    const auto book_body = jsonkit::parse(request_bodies(server, "/api/calendar/book", "POST").front());
    ASSERT_TRUE(book_body && book_body->is_object());
    EXPECT_EQ(*book_body->get("slug")->as_string(), "uvod");
    EXPECT_EQ(*book_body->get("name")->as_string(), "Hana Hostova");
    EXPECT_EQ(*book_body->get("email")->as_string(), "hana@venku.cz");
    EXPECT_EQ(*book_body->get("start")->as_string(), when::timestamp_text(booked_start));
    ASSERT_EQ(server.booked().size(), 1u);
    const test_team::TeamServer::BookedEntry booked = server.booked().front();
    EXPECT_TRUE(like(l.booked, "sevo-calendar-booked-agenda", l.agenda_row));
    EXPECT_TRUE(like(l.booked, "sevo-calendar-booked-block", l.booked_block));
    ASSERT_TRUE(shows(l.booked_block)) << "the booked block opens nothing";
    const std::string later_path = path_with("/api/calendar/{}/move", booked.id);
    ASSERT_TRUE(until(l.later, [&] { return request_count(server, later_path, "POST") >= 1; }))
        << "+30 min moves the booking";
    ASSERT_EQ(request_count(server, later_path, "POST"), 1u);
    EXPECT_EQ(request_bodies(server, later_path, "POST").front(),
              R"({"start":")" + when::timestamp_text(booked.start + 1800) + R"("})");

    EXPECT_EQ(quit_program(display, sevo.main_window, *sevo.program), 0);
}

} // namespace
