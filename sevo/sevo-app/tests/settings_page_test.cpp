// The settings page in the headless harness without workers: its list and
// the opening steps of its sections, the local choices kept in the window
// file, the account choices changed locally and sent once, the absence form
// and the readers the sections draw from.
#include "archive_check.hpp"
#include "test_peer/rows.hpp"
#include "test_peer/deadline.hpp"
#include "main_window_harness.hpp"
#include "sevo_app/start.hpp"
#include "sevo_app/ui/settings/settings.hpp"
#include "sevo_app/ui/state/prefs.hpp"

#include "core_kit/theme.hpp"
#include "core_telemetry/journal.hpp"
#include "jsonkit/read.hpp"
#include "sevo_app/ui/photo/photo.hpp"

#include <fstream>

namespace {

using namespace main_window_harness;
using namespace sevo_app::ui;
namespace settings = sevo_app::ui::settings;

// A fixed instant keeps the absence form's default dates the same on whatever day the tests run.
std::int64_t settings_clock() {
    return 1748772000; // 1. 6. 2025 12:00 in Prague (+02:00)
}

bool shows(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

net::Who person(std::int64_t id, std::string name) {
    return net::Who{id, std::move(name)};
}

// The page open on a section, the user record loaded (or not) first.
struct SettingsWindow : Offline {
    // The window file's folder must exist before a choice is saved. Passing false leaves the user
    // record out, which shows how the page behaves before the server has answered.
    explicit SettingsWindow(bool loaded = true) {
        std::filesystem::create_directories(config_dir_file("").parent_path());
        if (loaded)
            me();
    }
    // Draws after the change, because finding, reading and pressing elements go by the latest
    // frame.
    void open(std::uint8_t section) {
        edit([&](Sevo& s, gui::Context<Sevo>& cx) { s.open_settings(section, cx); });
        draw();
    }
    std::string heading() { return w->text("settings-heading"); }
    // Reads the window file back from disk for the signed-in user, so a check against it proves
    // the choice was written and not just held in memory. With no readable file it gives the
    // default choices.
    WindowPrefs stored() { return read_prefs(s().session.who).value_or(WindowPrefs{}); }
};

// Rows are numbered from 0, so "settings-nav-8" is the ninth. The tenth depends on the
// administration address in the user record and comes and goes with it.
TEST(SettingsPage, TheListShowsTheSectionsAndEachOpeningRunsItsSteps) {
    // The zone decides the enrolment date below: 1741132800 is midnight UTC on 5 March 2025, which
    // is 1:00 of the same day in Prague.
    ZoneAndClock zone("Europe/Prague", &settings_clock);
    SettingsWindow p;
    p.open(0);
    EXPECT_EQ(p.heading(), "Obecné");
    EXPECT_TRUE(p.w->find("settings-nav-8"));
    EXPECT_FALSE(p.w->find("settings-nav-9")) << "no administration address";
    // Clears what the start and the first opening queued, so the counts below belong to the
    // presses alone.
    p.drain();

    // The synced devices are asked for on every opening, also from their own row.
    for (int i = 0; i < 2; ++i) {
        // The second press comes while the section is already showing and has to ask again all the
        // same.
        ASSERT_TRUE(p.click("settings-nav-8"));
        const auto q = p.drain();
        ASSERT_EQ(p.count<R::LoadDevices>(q), 1u);
    }
    EXPECT_EQ(p.heading(), "Synchronizovaná zařízení");
    EXPECT_TRUE(shows(p.w->text("settings-page"), "Žádná zařízení"));
    net::Devices listed;
    // Both devices carry the same name and the second has no enrolment time, so a row can be told
    // apart by its position and id alone.
    listed.devices = {{"31", "Notebook", 1741132800}, {"32", "Notebook", std::nullopt}};
    p.reply(net::Reply::Devices{listed});
    p.draw();
    const std::string page = p.w->text("settings-page");
    EXPECT_TRUE(shows(page, "Zapsáno 5. 3. 2025")) << page;
    EXPECT_FALSE(shows(page, "Žádná zařízení"));
    // The element is numbered by row, the request carries the device's own id: row 1 is device
    // "32".
    ASSERT_TRUE(p.click("device-retire-1"));
    auto q = p.drain();
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].as<R::RetireDevice>()->device, "32");

    // An administration address lists the tenth section; its rows open the
    // address and its paths as they are, a trailing "/" kept.
    p.edit([](Sevo& s, auto&) { s.loaded.me->admin = "https://admin.example/"; });
    p.draw();
    ASSERT_TRUE(p.click("settings-nav-9"));
    EXPECT_EQ(p.heading(), "Správa organizace");
    // The paths are appended to the address as plain text. With a trailing slash in the address,
    // "/products/sevo/teams" gives the double slash expected here.
    const auto links = settings::admin_links("https://admin.example/");
    ASSERT_EQ(links.size(), 5u);
    EXPECT_EQ(links[0].second, "https://admin.example/");
    EXPECT_EQ(links[4], (std::pair<std::string, std::string>{"Týmy", "https://admin.example//products/sevo/teams"}));
    ASSERT_TRUE(p.click("admin-open-1"));
    EXPECT_EQ(p.t.platform().opened_urls, std::vector<std::string>{"https://admin.example//users"});

    // The address comes from the server: only a web page goes to the browser.
    for (const char* base : {"javascript:alert(1)//", "file:///etc", "mailto:x@example.test?",
                             "sevo://space/1", "http://admin.example"}) {
        // Emptied for every address, so the size checked below counts this press alone.
        p.t.platform().opened_urls.clear();
        p.edit([&](Sevo& s, auto&) { s.loaded.me->admin = base; });
        p.draw();
        ASSERT_TRUE(p.click("admin-open-0")) << base;
        const bool web = std::string_view(base).rfind("http", 0) == 0;
        EXPECT_EQ(p.t.platform().opened_urls.size(), web ? 1u : 0u) << base;
    }
}

// Dates in the form include the last day, while a stored period ends at the midnight after it. The
// test goes both ways across that difference and checks that no day is gained or lost.
TEST(SettingsPage, TheAbsenceFormIsFilledFromTheStoredPeriodAndReadsBackTheSame) {
    ZoneAndClock zone("Europe/Prague", &settings_clock);
    SettingsWindow p;
    // Nothing stored: today and a week on, an empty note, the form hidden.
    p.open(7);
    // The clock stands at noon on 1 June, so the form offers 1 June and the day seven days later.
    EXPECT_EQ(p.s().field_text(FieldId::OooFrom, p.t.app()), "1. 6. 2025");
    EXPECT_EQ(p.s().field_text(FieldId::OooTo, p.t.app()), "8. 6. 2025");
    EXPECT_FALSE(p.w->find("ooo-save"));
    ASSERT_TRUE(p.click("ooo-on"));
    EXPECT_TRUE(p.drain().empty()) << "nothing stored, nothing to end";
    ASSERT_TRUE(p.w->find("ooo-save"));

    // A to-date before the from-date reads as no period: "Uložit" sends nothing.
    p.set(FieldId::OooTo, "31. 5. 2025");
    // With 31 May against 1 June there is no period to send, and the reader says so with an empty
    // result.
    EXPECT_FALSE(settings::ooo_period(p.s(), p.t.app()));
    p.click("ooo-save");
    EXPECT_TRUE(p.drain().empty());
    // The same date in both fields is a valid period of one day: 1748815200 - 1748728800 = 86400
    // seconds.
    p.set(FieldId::OooTo, "1. 6. 2025");
    p.set(FieldId::OooNote, "  Na dovolené  ");
    ASSERT_TRUE(p.click("ooo-save"));
    auto q = p.drain();
    ASSERT_EQ(q.size(), 1u);
    const auto& sent = q[0].as<R::SetOutOfOffice>()->period;
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->from, 1748728800); // 1. 6. 0:00 +02:00
    EXPECT_EQ(sent->to, 1748815200);   // one whole day
    // The note is sent as typed, spaces at both ends included.
    EXPECT_EQ(sent->note, "  Na dovolené  ");
    EXPECT_FALSE(p.s().view_state.ooo_editor_open);

    // A stored period from 1 June to 3 June 0:00 shows 1 and 2 June, which
    // read back as the stored times; the switch ends it on the server.
    p.edit([](Sevo& s, auto&) {
        // The two times lie 172800 seconds apart, two whole days. The end is 3 June 0:00, so the
        // form has to show the day before it.
        s.loaded.me->settings.ooo = net::Ooo{1748728800, 1748901600, "Pryč"};
    });
    p.open(7);
    EXPECT_EQ(p.s().field_text(FieldId::OooFrom, p.t.app()), "1. 6. 2025");
    EXPECT_EQ(p.s().field_text(FieldId::OooTo, p.t.app()), "2. 6. 2025");
    EXPECT_EQ(p.s().field_text(FieldId::OooNote, p.t.app()), "Pryč");
    EXPECT_EQ(settings::ooo_period(p.s(), p.t.app()),
              (settings::OooPeriod{1748728800, 1748901600}));
    ASSERT_TRUE(p.click("ooo-on"));
    q = p.drain();
    // Ending an absence uses the same request as saving one, with no period in it.
    ASSERT_EQ(q.size(), 1u);
    EXPECT_FALSE(q[0].as<R::SetOutOfOffice>()->period);
    EXPECT_TRUE(p.w->find("ooo-save")) << "on until the server's answer";
}

// The user record is not loaded here: these choices belong to the window file, which needs the
// signed-in user's name and not the record.
TEST(SettingsPage, LocalChoicesSetTheThemeFlagsAndRewriteTheWindowFile) {
    SettingsWindow p(false);
    struct Step {
        const char* click;
        std::uint8_t page;
        bool dark, system, contrast;
        // The file keeps the card's number plus one, so "scheme-3" is stored as 4 and "scheme-1"
        // as 2. Zero means that no scheme is chosen, which is also what each theme button leaves
        // behind.
        std::uint8_t scheme;
    };
    // Scheme cards count from 0; "Grafit" is the fourth palette and dark.
    // The contrast and system buttons keep the dark flag as it was (from
    // then on the system's appearance sets it).
    const Step steps[] = {
        {"theme-1", 1, true, false, false, 0},  {"scheme-3", 1, true, false, false, 4},
        {"theme-3", 1, true, false, true, 0},   {"theme-2", 1, true, true, false, 0},
        {"scheme-1", 1, false, false, false, 2}, {"theme-0", 1, false, false, false, 0},
    };
    // The steps share one window and build on each other, so their order matters. "theme-2"
    // expects the dark flag because "scheme-3" and "theme-3" left it set; run after "scheme-1" it
    // would expect the light one.
    for (const auto& step : steps) {
        TEST_ROW(steps, step);
        p.open(step.page);
        ASSERT_TRUE(p.click(step.click)) << step.click;
        const WindowPrefs kept = p.stored();
        EXPECT_EQ(kept.dark, step.dark) << step.click;
        EXPECT_EQ(kept.system, step.system) << step.click;
        EXPECT_EQ(kept.contrast, step.contrast) << step.click;
        EXPECT_EQ(kept.scheme, step.scheme) << step.click;
        // The choice must also reach the palette state in core_kit, which lies outside the window
        // and the file.
        EXPECT_EQ(core_kit::RAIL[2], step.scheme) << step.click;
    }
    p.open(1);
    // The remaining local choices each sit in a section of their own, so the page is opened anew
    // before each press.
    ASSERT_TRUE(p.click("density-1"));
    p.open(5);
    ASSERT_TRUE(p.click("send-key-1"));
    p.open(6);
    ASSERT_TRUE(p.click("time-scale-2"));
    p.open(0);
    ASSERT_TRUE(p.click("zoom-4"));
    const WindowPrefs kept = p.stored();
    EXPECT_TRUE(kept.compact);
    EXPECT_TRUE(kept.ctrl_enter);
    EXPECT_EQ(kept.time_scale, 60u);
    EXPECT_EQ(kept.zoom, 125u);
    // Zoom acts in two places, the file and the scale in core_kit. Both have to hold 125 per cent.
    EXPECT_EQ(core_kit::SCALE, 125u);
    EXPECT_TRUE(p.drain().empty()) << "local choices send nothing";
}

// Every navigation to the absence section puts the focus into its note,
// also from its own row while it shows.
TEST(SettingsPage, TheAbsenceSectionFocusesTheNoteOnEveryNavigation) {
    SettingsWindow p;
    p.edit([](Sevo& s, auto&) { s.view_state.ooo_editor_open = true; }); // the form shows
    p.open(7);
    // The focus is looked at after several more frames, so one that was set and then lost again
    // while drawing would show up.
    for (int i = 0; i < 3; ++i)
        p.draw();
    // Reads the focus handle of a field afresh at each call; the field may also hold the focus
    // through something inside it.
    const auto focus = [&](FieldId id) { return p.s().field(id).read(p.t.app()).focus; };
    EXPECT_TRUE(focus(FieldId::OooNote).contains_focused(p.w->window()));
    p.w->window().focus(focus(FieldId::OooFrom));
    p.draw();
    // Proves that the focus really left the note. Otherwise the last check could pass without the
    // navigation doing anything.
    ASSERT_FALSE(focus(FieldId::OooNote).contains_focused(p.w->window()));
    ASSERT_TRUE(p.click("settings-nav-7"));
    for (int i = 0; i < 3; ++i)
        p.draw();
    EXPECT_TRUE(focus(FieldId::OooNote).contains_focused(p.w->window()));
}

TEST(SettingsPage, TheSchemeCardsStandInALightRowAndADarkRow) {
    SettingsWindow p(false);
    p.open(1);
    // Each card follows the one before it as text does: to its right on the
    // same line, or first on a lower line when the page is too narrow; the
    // dark palettes (from the fourth) begin a row of their own.
    gui::Bounds before = p.w->bounds("scheme-0");
    // Every line of cards has to begin at this left edge. The comparison is exact, as cards
    // starting a line are placed at the same position.
    const float line_start = before.left();
    float light_bottom = before.bottom();
    // Starts at 1 because each card is judged against the one before it. Card 3 takes the first
    // branch, so it must start a new row even when there was room beside card 2.
    for (int i = 1; i < int(core_kit::PALETTES.size()); ++i) {
        const std::string id = "scheme-" + std::to_string(i);
        const gui::Bounds card = p.w->bounds(id);
        if (i == 3)
            EXPECT_TRUE(card.top() >= light_bottom && card.left() == line_start) << id;
        else if (card.top() == before.top())
            EXPECT_GT(card.left(), before.right()) << id;
        else
            EXPECT_TRUE(card.top() >= before.bottom() && card.left() == line_start) << id;
        // Takes the lowest edge of the cards 0 to 2, as the light row itself may wrap. The dark
        // row then has to lie below all of them and not just below the last.
        if (i < 3)
            light_bottom = std::max(light_bottom, card.bottom());
        before = card;
    }
    // The preview's strip wears the palette's own mapping of white.
    const gui::Bounds nord = p.w->bounds("scheme-7");
    // One pixel is read from the drawn page, 39 to the left of the middle of card 7 and 36 below
    // its top. The mask leaves the three colour bytes and drops the top byte of the palette's
    // colour.
    const auto img = p.w->render();
    EXPECT_EQ(view_sheet::pixel(img, nord.center().x - 48 + 9, nord.top() + 2 + 4 + 30),
              core_kit::palette_colour(core_kit::PALETTES[7], 0xFFFFFF) & 0xFFFFFF);
}

// Seven presses make seven requests in the order of pressing, with or without a user record. The
// record, where there is one, changes at once and does not wait for an answer, since none comes in
// this harness.
TEST(SettingsPage, AccountChoicesChangeTheLoadedRecordAndSendOneRequestEach) {
    for (const bool loaded : {false, true}) {
        SettingsWindow p(loaded);
        // Just the start's requests are cleared here. The sections opened below fall within the
        // count of seven, so opening them must queue nothing.
        p.drain();
        p.open(3);
        ASSERT_TRUE(p.click("notify-1"));
        ASSERT_TRUE(p.click("notify-31"));
        ASSERT_TRUE(p.click("quiet-2"));
        ASSERT_TRUE(p.click("sound"));
        p.open(5);
        ASSERT_TRUE(p.click("receipts"));
        p.open(6);
        ASSERT_TRUE(p.click("work-day-4"));
        ASSERT_TRUE(p.click("work-to-up"));
        const auto q = p.drain();
        ASSERT_EQ(q.size(), 7u) << loaded;
        EXPECT_EQ(q[0].as<R::SetNotify>()->key, "mentions");
        EXPECT_EQ(q[0].as<R::SetNotify>()->value, "feed");
        EXPECT_EQ(q[1].as<R::SetNotify>()->key, "chat");
        EXPECT_EQ(q[1].as<R::SetNotify>()->value, "off");
        ASSERT_TRUE(q[2].as<R::SetQuietHours>()->hours);
        // Times of day are minutes from midnight: 1320 is 22:00 and 420 is 7:00. The start may be
        // later than the end, as the quiet hours run over midnight.
        EXPECT_EQ(q[2].as<R::SetQuietHours>()->hours->from, 1320);
        EXPECT_EQ(q[2].as<R::SetQuietHours>()->hours->to, 420);
        EXPECT_EQ(q[3].as<R::SetSwitch>()->key, "sound");
        EXPECT_TRUE(q[3].as<R::SetSwitch>()->on);
        EXPECT_FALSE(q[4].as<R::SetReceipts>()->on) << "shown on before the record loads";
        const auto* day = q[5].as<R::SetWorkHours>();
        // Days are bits, Monday being the lowest. The default 31 is Monday to Friday; pressing day
        // 4 clears bit 4, worth 16, and leaves 15. The hours 480 and 1020 are 8:00 and 17:00.
        EXPECT_EQ((std::array{day->days, day->from, day->to}), (std::array<std::int64_t, 3>{15, 480, 1020}));
        const auto* step = q[6].as<R::SetWorkHours>();
        // Without a record the page keeps showing the defaults.
        const std::int64_t days = loaded ? 15 : 31;
        // With a record the first press was kept, so the second request carries 15. Without one
        // there was nowhere to keep it, and the request starts again from 31. The end moves by
        // half an hour, from 1020 to 1050.
        EXPECT_EQ((std::array{step->days, step->from, step->to}),
                  (std::array<std::int64_t, 3>{days, 480, 1050}));
        if (loaded) {
            const auto& r = p.s().loaded.me->settings;
            EXPECT_EQ(r.notify.mentions, net::Delivery::Feed);
            EXPECT_EQ(r.notify.chat, net::Delivery::Off);
            EXPECT_EQ(p.s().loaded.me->quiet_from, 1320);
            EXPECT_TRUE(r.sound);
            EXPECT_FALSE(r.receipts);
            EXPECT_EQ((std::array{r.work_days, r.work_from, r.work_to}),
                      (std::array<std::int64_t, 3>{15, 480, 1050}));
        }
    }
}

// A step is 30 minutes and is dropped whole, never shortened to fit. From 15 down would be -15, so
// nothing is sent. From 990 up would meet the end at 1020. An end of 1410 may go up to 1440,
// midnight, but 1440 may not go further.
TEST(SettingsPage, WorkingHourStepsThatAreNotAllowedDoNothing) {
    struct Case {
        std::int64_t from, to;
        const char* click;
        bool sends;
    } cases[] = {
        {0, 1020, "work-from-down", false}, {15, 1020, "work-from-down", false},
        {15, 1020, "work-from-up", true},   {990, 1020, "work-from-up", false},
        {990, 1020, "work-to-down", false}, {480, 1410, "work-to-up", true},
        {480, 1440, "work-to-up", false},
    };
    SettingsWindow p;
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        p.edit([&](Sevo& s, auto&) {
            s.loaded.me->settings.work_from = c.from;
            s.loaded.me->settings.work_to = c.to;
        });
        // Opening again draws the page with the hours just put into the record, which the buttons
        // then start from. The drain after it leaves the press alone to be counted.
        p.open(6);
        p.drain();
        ASSERT_TRUE(p.click(c.click));
        EXPECT_EQ(p.drain().size(), c.sends ? 1u : 0u) << c.from << " " << c.to << " " << c.click;
    }
}

// A weekday sends the days and hours the page showed when it was drawn,
// also when the record changed since (an answer not yet drawn).
TEST(SettingsPage, AWorkingDaySendsTheWeekAndHoursAsDrawn) {
    SettingsWindow p;
    p.edit([](Sevo& s, auto&) {
        // Bits 0 and 6 are set, Monday and Sunday, which makes 65.
        s.loaded.me->settings.work_days = 0b1000001;
        s.loaded.me->settings.work_from = 420;
        s.loaded.me->settings.work_to = 960;
    });
    p.open(6);
    p.drain();
    // The pointer rests on "ne"; the record changes and the button is
    // pressed before the next frame.
    const gui::Point at = p.w->bounds("work-day-6").center();
    // The place is taken from the old frame and the pointer moved there first, so the press below
    // needs no new frame to find its button.
    p.w->mouse_move(at);
    // Changes the record without a notification or a draw, so the frame on screen still shows
    // Monday and Sunday from 7:00 to 16:00.
    p.entity.update(p.t.app(), [](Sevo& s, gui::Context<Sevo>&) {
        s.loaded.me->settings.work_days = 31;
        s.loaded.me->settings.work_from = 600;
        s.loaded.me->settings.work_to = 1020;
    });
    // Press and release are dispatched straight to the window, to act on the frame that stood
    // before the change.
    p.w->window().dispatch_mouse_down({gui::MouseButton::Left, at, {}, 1});
    p.w->window().dispatch_mouse_up({gui::MouseButton::Left, at, {}, 1});
    p.t.run_until_parked();
    const auto q = p.drain();
    ASSERT_EQ(q.size(), 1u);
    const auto* day = q[0].as<R::SetWorkHours>();
    // From the drawn week, 65 less Sunday's 64 is 1, with 420 and 960 beside it. Had the press
    // read the changed record, it would have sent 95 with 600 and 1020.
    EXPECT_EQ((std::array{day->days, day->from, day->to}), (std::array<std::int64_t, 3>{1, 420, 960}));
    // The record takes over the whole triple that was sent, so the page and the request agree
    // again.
    const auto& r = p.s().loaded.me->settings;
    EXPECT_EQ((std::array{r.work_days, r.work_from, r.work_to}), (std::array<std::int64_t, 3>{1, 420, 960}));
}

// Candidates are gathered from all domains. Petr is in two and is listed once, the two Evas are
// different people and both stay, and Jana, the user, is left out.
TEST(SettingsPage, PriorityRowsListEveryoneOnceAndToggleWithOneElementRequests) {
    SettingsWindow p;
    p.edit([](Sevo& s, auto&) {
        auto& domains = s.loaded.me->domains;
        domains[0].people = {person(9, "Petr"), person(4, "Jana"), person(8, "Eva"), person(7, "Eva")};
        net::Domain other;
        other.id = 2;
        other.people = {person(9, "Petr"), person(5, "Šárka"), person(6, "Adam")};
        domains.push_back(other);
        // Someone no longer in any domain stays in the list, unseen.
        s.loaded.me->settings.priority = {person(99, "Bývalý")};
    });
    const auto candidates = settings::priority_candidates(&*p.s().loaded.me);
    std::vector<std::int64_t> ids;
    for (const auto& c : candidates)
        ids.push_back(c.id);
    // By bytes: "Š" sorts after the ASCII names; equal names by id; the user out.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{6, 7, 8, 9, 5}));
    // Before the user record has loaded there is no one to offer, and a null record must be
    // accepted.
    EXPECT_TRUE(settings::priority_candidates(nullptr).empty());

    p.open(2);
    p.drain();
    // Row 3 is the fourth candidate, Petr with id 9. Pressing it twice turns him on and off again,
    // and each request names him alone with the new state, not the whole list.
    ASSERT_TRUE(p.click("priority-3"));
    ASSERT_TRUE(p.click("priority-3"));
    const auto q = p.drain();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].as<R::SetPriorityPerson>()->who, 9);
    EXPECT_TRUE(q[0].as<R::SetPriorityPerson>()->on);
    EXPECT_FALSE(q[1].as<R::SetPriorityPerson>()->on);
    // After both presses the list is as it was. The person in no domain has no row, but the
    // toggles must not drop them.
    EXPECT_EQ(p.s().loaded.me->settings.priority, (std::vector<net::Who>{person(99, "Bývalý")}));
}

TEST(SettingsReaders, HeightsMetersClocksAndPeriods) {
    // The rows fit four fifths of the viewport, measured after the zoom is taken out, with a
    // ceiling of 620. 900 at 150 per cent counts as 600 and gives 480; 1000 would give 800 and
    // stops at the ceiling.
    for (auto [viewport, scale, height] : std::initializer_list<std::tuple<float, std::uint32_t, float>>{
             {600, 100, 480}, {300, 100, 240}, {1000, 100, 620}, {900, 150, 480}})
        EXPECT_EQ(settings::page_height(viewport, scale), height) << viewport << " " << scale;
    // The meter has twenty segments and is not linear: half the level already lights them all and
    // a hundredth still lights six. Very small, zero and negative levels light none.
    for (auto [level, lit] : std::initializer_list<std::pair<float, std::size_t>>{
             {1.0f, 20}, {0.5f, 20}, {0.01f, 6}, {0.0f, 0}, {-1.0f, 0}, {0.001f, 0}})
        EXPECT_EQ(settings::lit_segments(level), lit) << level;
    // The end of the day, 1440, reads "24:00" and not "0:00", so working hours up to midnight do
    // not look as if they ended where the day starts.
    for (auto [minutes, text] : std::initializer_list<std::pair<std::int64_t, const char*>>{
             {480, "8:00"}, {1020, "17:00"}, {1050, "17:30"}, {1440, "24:00"}, {15, "0:15"}})
        EXPECT_EQ(settings::clock_text(minutes), text);

    ZoneAndClock zone("Europe/Prague", &settings_clock);
    // Has to come after the zone is set above, since it takes whichever zone is current at that
    // moment.
    const sevo_app::when::Zone local = sevo_app::when::current_zone();
    struct Period {
        const char *from, *to;
        std::optional<std::int64_t> length;
    } periods[] = {
        {"3. 3. 2025", "3. 3. 2025", 86400},
        {"30. 3. 2025", "30. 3. 2025", 82800}, // the clocks go forward that night
        {"26. 10. 2025", "26. 10. 2025", 90000},
        {"4. 3. 2025", "3. 3. 2025", std::nullopt}, // ends as it starts
        {"5. 3. 2025", "3. 3. 2025", std::nullopt},
        {"31. 2. 2025", "3. 3. 2025", std::nullopt},
        {"3. 3. 2025", "zítra", std::nullopt},
    };
    // A period runs from midnight to the midnight after its last day, by the local calendar. On 30
    // March that is 23 hours, 82800 seconds, and on 26 October 25 hours, 90000 seconds, so adding
    // a fixed 86400 would miss both. From 4 March to 3 March comes out with no length and is
    // refused, and 31 February is not carried over into March.
    for (const auto& c : periods) {
        TEST_ROW(periods, c);
        const auto period = settings::read_period(local, c.from, c.to);
        // Checked first and fatally, so the expected length is read below just when both sides
        // have one.
        ASSERT_EQ(period.has_value(), c.length.has_value()) << c.from << " " << c.to;
        if (period) {
            EXPECT_EQ(period->to - period->from, *c.length) << c.from;
        }
    }
    // This instant is 1:00 in Prague, early enough that a zone behind UTC would show the day
    // before.
    EXPECT_EQ(settings::civil_date(local, 1741132800), "5. 3. 2025");
}

// Runs the whole way from a journal line and a saved choice to the finished archive, then checks
// the archive with outside tools. It is skipped where those tools are not installed.
TEST(SettingsDiagnostics, TheArchiveHoldsTheJournalScrubbedTheBuildAndBothFiles) {
    if (std::system("command -v python3 >/dev/null && command -v unzip >/dev/null") != 0)
        GTEST_SKIP() << "python3 and unzip are needed (scripts/setup installs them)";
    SettingsWindow p;
    test_peer::TempDir data("sevo-diagnostics");
    // Must be set before the data folder is asked for, so the journal and the archive go into the
    // temporary folder and not into the home of whoever runs the tests.
    p.env.set("XDG_DATA_HOME", data.path().string());
    const auto logs = sevo_app::data_folder() / "logs";
    {
        auto started = core_telemetry::journal::start(logs, "sevo", false);
        ASSERT_TRUE(started);
        auto& [sink, thread] = *started;
        // The line carries a token on purpose. The last check passes the beginning of that token
        // on, as the text to look for in the archive.
        sink.write(R"({"msg":"signed in","detail":"token=tajny-listek-123456"})");
        // The line has to be in the journal's file before the archive is made from it.
        sink.flush();
        thread.detach();
    }
    // A choice writes the window file, which the archive carries.
    p.open(1);
    ASSERT_TRUE(p.click("theme-0"));
    p.open(0);
    ASSERT_TRUE(p.click("diagnostics"));
    // The outcome is a flag with a text. The text is the archive's path on success, and it is
    // printed when the flag says otherwise.
    ASSERT_TRUE(p.s().settings_page.diagnostics);
    const auto& [ok, path] = *p.s().settings_page.diagnostics;
    ASSERT_TRUE(ok) << path;
    EXPECT_EQ(p.w->text("diagnostics-result"), path);
    EXPECT_EQ(std::filesystem::path(path).parent_path(), sevo_app::data_folder() / "diagnostics");
    EXPECT_TRUE(archive_check::sound(path, "tajny-listek"));
}

// ---- against the team server ----

bool same_body(const test_peer::Request& r, const char* json) {
    // Compares parsed values, so spacing in the body does not matter. A body that does not parse
    // counts as different and does not stop the test.
    auto got = jsonkit::parse(r.body), want = jsonkit::parse(json);
    return got && want && *got == *want;
}

// The choices are made through the page and checked twice: in the bodies the server received, and
// at the end in a user record loaded afresh.
TEST(SettingsServer, TheAccountKeepsEveryChangeAndSendsItBackWithTheUserRecord) {
    test_team::Options options;
    options.demo = true;
    options.admin = "https://admin.example";
    ZoneAndClock zone("Europe/Prague", nullptr);
    SignedIn h(options, "Europe/Prague", std::nullopt);
    gui::TestWindow& w = *h.main;
    w.window().set_inspecting(true);
    // Lets the queued work run out before drawing, so that the presses after it meet the section
    // just opened.
    auto open = [&](std::uint8_t section) {
        h.entity().update(h.t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) { s.open_settings(section, cx); });
        h.t.run_until_parked();
        w.draw();
    };
    auto click = [&](const char* id) {
        (void)h.learn(id, std::filesystem::temp_directory_path() / "sevo-settings-server.png");
        EXPECT_TRUE(w.click(id)) << id;
        h.t.run_until_parked();
        w.draw();
    };
    open(3);
    click("notify-1");
    // The count given is the total of posts to that path since the start, not of new ones. That is
    // why the later wait asks for five: this one, the calls switch, two for working hours and one
    // for the priority person. Quiet hours have a path of their own.
    auto sent = h.wait_for("/api/settings", "POST", 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(same_body(sent[0], R"({"notify":{"mentions":"feed"}})")) << sent[0].body;
    click("quiet-2");
    sent = h.wait_for("/api/quiet", "POST", 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(same_body(sent[0], R"({"from":1320,"to":420})")) << sent[0].body;
    click("in_calls");
    open(6);
    click("work-day-4");
    click("work-to-up");
    open(2);
    click("priority-0");
    sent = h.wait_for("/api/settings", "POST", 5);
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_TRUE(same_body(sent[1], R"({"in_calls":false})")) << sent[1].body;
    // Here the record is loaded, so the second of the two keeps the 15 of the first and changes
    // the end alone.
    EXPECT_TRUE(same_body(sent[2], R"({"work":[15,480,1020]})")) << sent[2].body;
    EXPECT_TRUE(same_body(sent[3], R"({"work":[15,480,1050]})")) << sent[3].body;
    EXPECT_TRUE(shows(sent[4].body, R"("on":true)")) << sent[4].body;
    open(7);
    click("ooo-on");
    // The fields are filled through the state and not by typing. The closure names its captures
    // again because structured bindings could not be captured directly before C++20.
    for (auto [field, text] : {std::pair{FieldId::OooFrom, "1. 6. 2025"},
                               std::pair{FieldId::OooTo, "2. 6. 2025"},
                               std::pair{FieldId::OooNote, "Na horách"}})
        h.entity().update(h.t.app(), [&, field = field, text = text](Sevo& s, auto& cx) { s.set_field(field, text, cx.app); });
    w.draw();
    click("ooo-save");
    sent = h.wait_for("/api/ooo", "POST", 1);
    ASSERT_EQ(sent.size(), 1u);
    // 2 June is the last day of the absence, so the period ends at 3 June 0:00, which is
    // 1748901600.
    EXPECT_TRUE(same_body(sent[0], R"({"from":1748728800,"to":1748901600,"note":"Na horách"})"))
        << sent[0].body;

    // The synced devices: two listed, one retired, one left.
    open(8);
    // Opening the section asks for the list; the rows can be drawn and pressed once it has come.
    ASSERT_TRUE(h.t.run_until([&] { return h.s().loaded.devices.has_value(); }, test_peer::time_left()));
    w.draw();
    EXPECT_EQ(h.s().loaded.devices->devices.size(), 2u);
    // Row 0 is device 31, as the path of the request further down shows. The wait is for the list
    // in the window to shrink, so the retirement has gone to the server and come back.
    click("device-retire-0");
    EXPECT_TRUE(h.t.run_until(
        [&] { return h.s().loaded.devices && h.s().loaded.devices->devices.size() == 1; },
        test_peer::time_left()));
    ASSERT_EQ(h.wait_for("/api/devices/31/retire", "POST").size(), 1u);

    // A photo sent as the photo dialog sends it enables its removal.
    const std::vector<std::uint8_t> grey(16 * 16 * 3, 128);
    // The picture is 16 by 16 with three bytes to a pixel, which is the size the buffer was given.
    const auto jpeg = sevo_app::ui::photo::encode_jpeg(grey.data(), 16, 16);
    ASSERT_TRUE(jpeg);
    open(0);
    h.entity().update(h.t.app(), [&](Sevo& s, auto&) { s.queue(net::Request::SetPhoto{*jpeg}); });
    // The removal button is pressed after the user's own entry in the people list has a photo. The
    // lists are kept by domain, so each is searched for the user's id.
    ASSERT_TRUE(h.t.run_until(
        [&] {
            for (const auto& [domain, people] : h.s().loaded.people)
                for (const auto& p : people)
                    if (p.id == h.s().loaded.me->id && p.photo)
                        return true;
            return false;
        },
        test_peer::time_left()))
        << "the people list shows no photo; photo posts: "
        << h.wait_for("/api/profile/photo", "POST").size() << ", people asked: "
        << h.wait_for("/api/people", "GET").size() << ", me: " << h.wait_for("/api/me", "GET").size()
        << ", error: " << h.s().loaded.error_text.value_or("none");
    w.draw();
    click("photo-remove");
    EXPECT_EQ(h.wait_for("/api/profile/photo", "DELETE").size(), 1u);

    // A new user record carries what the server kept, and the administration.
    h.entity().update(h.t.app(), [](Sevo& s, auto&) {
        // The old record is dropped first. It already holds these values from the presses, so
        // without the reset the wait would end at once and the checks would say nothing about what
        // the server kept.
        s.loaded.me.reset();
        s.queue(net::Request::LoadMe{});
    });
    ASSERT_TRUE(h.t.run_until([&] { return h.s().loaded.me.has_value(); }, test_peer::time_left()));
    const net::Me& me = *h.s().loaded.me;
    EXPECT_EQ(me.settings.notify.mentions, net::Delivery::Feed);
    EXPECT_FALSE(me.settings.in_calls);
    EXPECT_EQ((std::array{me.settings.work_days, me.settings.work_from, me.settings.work_to}),
              (std::array<std::int64_t, 3>{15, 480, 1050}));
    EXPECT_EQ(me.quiet_from, 1320);
    EXPECT_EQ(me.quiet_to, 420);
    // The single press on the first priority row left one person.
    EXPECT_EQ(me.settings.priority.size(), 1u);
    ASSERT_TRUE(me.settings.ooo);
    EXPECT_EQ(me.settings.ooo->note, "Na horách");
    EXPECT_EQ(me.admin, "https://admin.example");
    // Section 9 is available because the server was started with an administration address.
    open(9);
    EXPECT_EQ(w.text("settings-heading"), "Správa organizace");
}

} // namespace
