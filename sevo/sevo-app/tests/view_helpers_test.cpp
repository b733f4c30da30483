// The small steps the main window's views share: animation steps, the
// spaces a search offers, the busy labels of the meeting planner and the
// line shown with a person.
#include "main_window_harness.hpp"
#include "test_peer/rows.hpp"

#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/state/view_helpers.hpp"
#include "sevo_app/ui/views/motion.hpp"

#include <gui/animation.hpp>

namespace {

using namespace main_window_harness;
using namespace sevo_app::ui;

TEST(AnimationSteps, FloatAwayAndTheEntranceEasing) {
    struct Case {
        float t, offset, opacity;
    } cases[] = {{0, 30, 1}, {0.7f, 79, 1}, {0.85f, 89.5f, 0.5f}, {1, 100, 0}};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        const auto step = sevo_app::views::float_away(c.t);
        EXPECT_NEAR(step.offset, c.offset, 1e-4) << c.t;
        EXPECT_NEAR(step.opacity, c.opacity, 1e-4) << c.t;
    }
    EXPECT_FLOAT_EQ(gui::ease_out_quint(0), 0);
    EXPECT_FLOAT_EQ(gui::ease_out_quint(0.5f), 0.96875f);
    EXPECT_FLOAT_EQ(gui::ease_out_quint(1), 1);
}

// At scale 150 a 20-pixel entrance starts 30 pixels away and ends in place,
// fading in as it comes.
TEST(AnimationSteps, FadeAndSlideInCoverTheScaledDistance) {
    sevo_app::ui::style::scale = 150;
    for (const auto& [t, margin] : {std::pair{0.0f, 30.0f}, {0.5f, 15.0f}, {1.0f, 0.0f}}) {
        auto d = sevo_app::views::fade_slide_in(gui::div(), t, style::s(20));
        ASSERT_EQ(d.style().margin.top.kind, gui::Length::Kind::Px) << t;
        EXPECT_FLOAT_EQ(d.style().margin.top.value, margin) << t;
        EXPECT_FLOAT_EQ(d.style().opacity, t) << t;
    }
    sevo_app::ui::style::scale = 100;
}

TEST(SearchSpaces, EveryLoadedSpaceButTheArchivedInOrder) {
    Offline o;
    auto me = sample_me();
    net::Space old;
    old.id = 6;
    old.name = "Staré";
    old.kind = "channel";
    old.archived = true;
    me.domains[0].spaces.insert(me.domains[0].spaces.begin() + 1, old);
    me.domains[0].spaces[0].name = "Obecné";
    me.domains[0].spaces[2].name = "Novinky";
    net::Domain second;
    second.id = 2;
    net::Space jana;
    jana.id = 40;
    jana.name = "Jana";
    jana.kind = "direct";
    second.spaces = {jana};
    me.domains.push_back(second);
    o.reply(net::Reply::Me{me});
    std::vector<std::tuple<std::string, std::int64_t, bool>> got;
    for (const auto& sp : search_spaces(o.s()))
        got.emplace_back(sp.name, sp.id, sp.direct);
    using T = std::tuple<std::string, std::int64_t, bool>;
    EXPECT_EQ(got, (std::vector<T>{T{"Obecné", 7, false}, T{"Novinky", 8, false}, T{"", 9, true},
                                   T{"", 10, true}, T{"Jana", 40, true}}));
}

TEST(BusyLabels, OverlappingSpansInLocalTimeWithoutTouchingOnes) {
    // Local time two hours ahead: 9:00 local is 7:00 UTC.
    const sevo_app::when::Zone zone{false, sevo_app::when::Offset{2, 0, 0}};
    const std::int64_t day = 1773100800; // a midnight UTC
    auto at = [&](int h, int m) { return day + (h - 2) * 3600 + m * 60; };
    const std::vector<net::Span> busy = {
        {at(8, 0), at(9, 0)},    // ends as the meeting starts
        {at(9, 5), at(10, 30)},  // inside
        {at(10, 45), at(12, 0)}, // runs past its end
        {at(11, 0), at(11, 30)}, // starts as it ends
    };
    EXPECT_EQ(busy_labels(busy, at(9, 0), at(11, 0), zone),
              (std::vector<std::string>{"9:05\u201310:30", "10:45\u201312:00"}));
    EXPECT_TRUE(busy_labels({}, at(9, 0), at(11, 0), zone).empty());
}

// The job and the e-mail address, whichever there are; the place never.
TEST(PersonLine, JobThenEmail) {
    struct Case {
        const char *job, *email, *line;
    } cases[] = {{"účetní", "", "účetní"},
                 {"", "jana@firma.cz", "jana@firma.cz"},
                 {"účetní", "jana@firma.cz", "účetní, jana@firma.cz"},
                 {"", "", ""}};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        net::Person p;
        p.job = c.job;
        p.email = c.email;
        p.place = "Brno";
        EXPECT_EQ(join_parts(p), c.line);
    }
}

} // namespace
