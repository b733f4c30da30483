// The pumps from notification answers, device workers and the update check
// into the main UI entity, against a recording stand-in for the entity.
#include "sevo_app/ui/state/event_pumps.hpp"
#include "sevo_app/ui/state/pump_updater.hpp"

#include <gui/headless.hpp>
#include <gui/img.hpp>

#include <gtest/gtest.h>

#include <chrono>

namespace {

namespace pumps = sevo_app::ui;
using sevo_app::macos::CallResponse;
using sevo_app::macos::NoticeResponse;
using namespace std::chrono_literals;

// The state of a stand-in for the main UI entity, and the adapter through
// which the pumps see it.
struct MainState {
    // Empty while no call rings. A response acts when its call id equals this one: with 43 set
    // here, a response for 42 leaves the state untouched.
    std::optional<std::int64_t> ringing;
    bool activation = false;
    int rerenders = 0;
    std::vector<std::string> done; // "accept video", "decline", "send 17 hned", "open thread 17"
    pumps::PreviewRun preview;
    pumps::MeterRun meter;
    std::optional<std::string> update;
};

// Holds plain references to the state and its context, so it must not outlive the entity update it
// was made for.
struct StateTarget : pumps::PumpTarget {
    StateTarget(MainState& m, gui::Context<MainState>& cx) : m(m), cx(cx) {}
    MainState& m;
    gui::Context<MainState>& cx;

    std::optional<std::int64_t> ringing_call() const override { return m.ringing; }
    void bring_window_forward() override { m.activation = true; }
    // Counts as well as notifies, so a test can tell one redraw request per message from several
    // merged into one.
    void rerender() override {
        ++m.rerenders;
        cx.notify();
    }
    void accept_ringing(bool camera) override {
        m.done.push_back(camera ? "accept video" : "accept audio");
    }
    void decline_ringing() override { m.done.push_back("decline"); }
    void send_text(std::int64_t thread, std::string text) override {
        m.done.push_back("send " + std::to_string(thread) + " " + text);
    }
    void open_notified(bool meeting, std::int64_t id) override {
        m.done.push_back(std::string("open ") + (meeting ? "meeting " : "thread ") +
                         std::to_string(id));
    }
    // Handed out by reference, as are the two below: what a pump writes lands in the entity
    // itself, where the tests read it back.
    pumps::PreviewRun& preview() override { return m.preview; }
    pumps::MeterRun& meter() override { return m.meter; }
    std::optional<std::string>& ready_update() override { return m.update; }
};

struct PumpFixture {
    gui::TestApp t;
    gui::Entity<MainState> entity =
        t.app().new_entity<MainState>([](gui::Context<MainState>&) { return MainState{}; });
    // The updater gets a weak handle, so a running pump does not keep the entity alive and
    // `entity` stays the fixture's own strong one.
    pumps::Updater updater() { return pumps::pump_updater<StateTarget>(entity.downgrade()); }
    const MainState& main() { return entity.read(t.app()); }
    template <class F> void change(F f) {
        entity.update(t.app(), [&](MainState& m, gui::Context<MainState>&) { f(m); });
    }
    // An empty channel shows that the last message was taken, not that it was handled. The second
    // run waits on a condition that is never true, which gives the pump up to 100 ms to finish.
    // That wait does not use up the test clock, or the 240 ms check in the call test would already
    // be past the quarter second.
    template <class C> void drain(const C& channel) {
        ASSERT_TRUE(t.run_until([&] { return channel->size() == 0; }));
        t.run_until([] { return false; }, 100ms);
    }
};

TEST(EventPumps, AnswersTheRingingCallOnlyAndAQuarterSecondAfterTheWindowIsAskedForward) {
    struct Case {
        const char* name;
        CallResponse response;
        // Both lists are the whole record up to that moment, not the additions: a decline is done
        // at once, so it stands in both.
        std::vector<std::string> at_once, later;
        bool activation;
    };
    // The second number of a response is the button: 0 accepts with video, 1 with audio, 2
    // declines, 3 is a click on the notice itself. The click brings the window forward but leaves
    // the call unanswered.
    const std::vector<Case> cases = {
        {"another call", {42, 0}, {}, {}, false},
        {"video", {43, 0}, {}, {"accept video"}, true},
        {"audio", {43, 1}, {}, {"accept audio"}, true},
        {"decline", {43, 2}, {"decline"}, {"decline"}, false},
        {"click keeps it ringing", {43, 3}, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PumpFixture f;
        f.change([](MainState& m) { m.ringing = 43; });
        auto channel = core_base::Channel<CallResponse>::unbounded();
        const gui::Task pump = pumps::start_call_action_pump(f.t.app(), f.updater(), channel);
        channel->send(c.response);
        f.drain(channel);
        EXPECT_EQ(f.main().done, c.at_once);
        EXPECT_EQ(f.main().activation, c.activation);
        // 240 ms and then 20 ms more step across the 250 ms delay, so an answer given too early
        // and one given too late both fail.
        f.t.advance_clock(240ms);
        EXPECT_EQ(f.main().done, c.at_once) << "answered before its quarter second";
        f.t.advance_clock(20ms);
        EXPECT_EQ(f.main().done, c.later);
        f.t.advance_clock(1s);
        EXPECT_EQ(f.main().done, c.later) << "answered twice";
    }
}

TEST(EventPumps, ARepliedThreadGetsTheTextAndEverythingElseOpens) {
    PumpFixture f;
    auto channel = core_base::Channel<NoticeResponse>::unbounded();
    const gui::Task pump = pumps::start_notice_response_pump(f.t.app(), f.updater(), channel);
    channel->send({false, 17, "hned"});
    // A meeting has no text reply: the typed text is dropped and the meeting opens, just as it
    // does below without any text.
    channel->send({true, 5, "v kolik?"});
    channel->send({false, 17, std::nullopt});
    channel->send({true, 5, std::nullopt});
    f.drain(channel);
    EXPECT_EQ(f.main().done, (std::vector<std::string>{"send 17 hned", "open meeting 5",
                                                       "open thread 17", "open meeting 5"}));
}

TEST(EventPumps, EndWhenTheEntityIsGone) {
    PumpFixture f;
    auto channel = core_base::Channel<NoticeResponse>::unbounded();
    const gui::Task pump = pumps::start_notice_response_pump(f.t.app(), f.updater(), channel);
    // Drops the strong handle while the pump still waits on the channel. The next message makes
    // the pump reach for the entity, find it gone and close the channel.
    f.entity = {};
    channel->send({false, 1, std::nullopt});
    ASSERT_TRUE(f.t.run_until([&] { return channel->closed(); }));
    // A closed channel refuses the message, which is how a sender learns that nobody listens any
    // more.
    EXPECT_FALSE(channel->send({false, 2, std::nullopt}));
}

TEST(EventPumps, DevicePumpsKeepTheirRunAndStopAtAnError) {
    PumpFixture f;
    auto levels = core_base::Channel<pumps::LevelReport>::bounded(4);
    f.change([&](MainState& m) {
        // The run number 7 must match the one given to `meter_task` below, since a pump serves the
        // state only while the two agree.
        m.meter = {7, levels, std::make_shared<std::atomic<bool>>(false)};
    });
    // A reference into the entity, so the checks further down see what the pump has written since.
    const auto& meter = f.main().meter;
    const gui::Task meter_pump = pumps::meter_task(f.t.app(), f.updater(), levels, 7);
    levels->send(0.01f);
    levels->send(0.03f);
    f.drain(levels);
    EXPECT_EQ(meter.last, 0.03f);

    // A report carries either a level or an error text. The error ends the run, so the 0.05 sent
    // after it must not replace the last level, 0.03.
    levels->send(std::string("mikrofon nejde otevřít"));
    levels->send(0.05f);
    ASSERT_TRUE(f.t.run_until([&] { return levels->closed(); }));
    // The flag is shared through its pointer, so setting it also reaches whoever else holds a
    // copy; the receiver is let go at the same time.
    EXPECT_TRUE(meter.stop->load());
    EXPECT_EQ(meter.receiver, nullptr);
    EXPECT_EQ(meter.error, "mikrofon nejde otevřít");
    EXPECT_EQ(meter.last, 0.03f);

    // A preview replaced by a newer run: the old run's next frame is dropped
    // and its pump ends.
    auto old_frames = core_base::Channel<pumps::PreviewMsg>::bounded(2);
    f.change([&](MainState& m) {
        m.preview = {1, old_frames, std::make_shared<std::atomic<bool>>(false)};
    });
    const auto& preview = f.main().preview;
    const gui::Task preview_pump = pumps::preview_task(f.t.app(), f.updater(), old_frames, 1);
    // The width is the mark that tells the frames apart: 2 for the one that is kept, 4 for the one
    // that comes too late.
    auto picture = [](std::uint32_t width) {
        auto image = std::make_shared<gui::ImageData>();
        image->width = width;
        return std::shared_ptr<const gui::ImageData>(std::move(image));
    };
    old_frames->send(pumps::PreviewFrame{picture(2)});
    f.drain(old_frames);
    EXPECT_EQ(preview.last->image->width, 2u);
    // Changes the run number alone and leaves the old channel in place, so the mismatch of 1 and 2
    // is what stops the pump.
    f.change([](MainState& m) { m.preview.run = 2; });
    old_frames->send(pumps::PreviewFrame{picture(4)});
    ASSERT_TRUE(f.t.run_until([&] { return old_frames->closed(); }));
    EXPECT_EQ(preview.last->image->width, 2u);
    // Being replaced is a normal end and leaves no error for the user, unlike the failed
    // microphone above.
    EXPECT_FALSE(preview.error);
}

TEST(EventPumps, TheLatestFoundVersionWins) {
    PumpFixture f;
    auto versions = core_base::Channel<std::string>::unbounded();
    const gui::Task pump = pumps::start_update_pump(f.t.app(), f.updater(), versions);
    versions->send("2.4.0");
    versions->send("2.5.0");
    f.drain(versions);
    EXPECT_EQ(f.main().update, "2.5.0");
    // Each version asks for its own redraw, although the second overwrites the first.
    EXPECT_EQ(f.main().rerenders, 2);
}

} // namespace
