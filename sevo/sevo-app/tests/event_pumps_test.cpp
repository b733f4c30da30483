// The pumps from notification answers, device workers and the update check
// into the main UI entity, against a recording stand-in for the entity.
#include "sevo_app/ui/event_pumps.hpp"

#include <ui/headless.hpp>

#include <gtest/gtest.h>

#include <chrono>

namespace {

namespace pumps = sevo_app::ui;
using sevo_app::macos::CallResponse;
using sevo_app::macos::NoticeResponse;
using namespace std::chrono_literals;

struct Recorder : pumps::PumpTarget {
    std::optional<std::int64_t> ringing;
    bool activation = false;
    int rerenders = 0;
    std::vector<std::string> done; // "accept video", "decline", "send 17 hned", "open thread 17"
    pumps::PreviewRun preview_run;
    pumps::MeterRun meter_run;
    std::optional<std::string> update;

    std::optional<std::int64_t> ringing_call() const override { return ringing; }
    void set_window_activation() override { activation = true; }
    void rerender() override { ++rerenders; }
    void accept_ringing(bool camera) override {
        done.push_back(camera ? "accept video" : "accept audio");
    }
    void decline_ringing() override { done.push_back("decline"); }
    void send_text(std::int64_t thread, std::string text) override {
        done.push_back("send " + std::to_string(thread) + " " + text);
    }
    void open_from_notification(bool meeting, std::int64_t id) override {
        done.push_back(std::string("open ") + (meeting ? "meeting " : "thread ") +
                       std::to_string(id));
    }
    pumps::PreviewRun& preview() override { return preview_run; }
    pumps::MeterRun& meter() override { return meter_run; }
    std::optional<std::string>& ready_update() override { return update; }
};

// The entity behind a weak handle, as the main window's updater reaches it.
struct Fixture {
    ui::TestApp t;
    std::shared_ptr<Recorder> entity = std::make_shared<Recorder>();
    pumps::Updater updater() {
        return [weak = std::weak_ptr<Recorder>(entity)](
                   ui::App&, const std::function<void(pumps::PumpTarget&)>& step) {
            auto e = weak.lock();
            if (e)
                step(*e);
            return e != nullptr;
        };
    }
    template <class C> void drain(const C& channel) {
        ASSERT_TRUE(t.run_until([&] { return channel->size() == 0; }));
        t.run_until([] { return false; }, 100ms);
    }
};

TEST(EventPumps, AnswersTheRingingCallOnlyAndAfterTheWindowCameForward) {
    struct Case {
        const char* name;
        CallResponse response;
        std::vector<std::string> at_once, later;
        bool activation;
    };
    const std::vector<Case> cases = {
        {"another call", {42, 0}, {}, {}, false},
        {"video", {43, 0}, {}, {"accept video"}, true},
        {"audio", {43, 1}, {}, {"accept audio"}, true},
        {"decline", {43, 2}, {"decline"}, {"decline"}, false},
        {"click keeps it ringing", {43, 3}, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.entity->ringing = 43;
        auto channel = core_base::Channel<CallResponse>::unbounded();
        pumps::start_call_action_pump(f.t.app(), f.updater(), channel);
        channel->send(c.response);
        f.drain(channel);
        EXPECT_EQ(f.entity->done, c.at_once);
        EXPECT_EQ(f.entity->activation, c.activation);
        f.t.advance_clock(240ms);
        EXPECT_EQ(f.entity->done, c.at_once);
        f.t.advance_clock(20ms);
        EXPECT_EQ(f.entity->done, c.later);
    }
}

TEST(EventPumps, ARepliedThreadGetsTheTextAndEverythingElseOpens) {
    Fixture f;
    auto channel = core_base::Channel<NoticeResponse>::unbounded();
    pumps::start_notice_response_pump(f.t.app(), f.updater(), channel);
    channel->send({false, 17, "hned"});
    channel->send({true, 5, "v kolik?"});
    channel->send({false, 17, std::nullopt});
    channel->send({true, 5, std::nullopt});
    f.drain(channel);
    EXPECT_EQ(f.entity->done, (std::vector<std::string>{"send 17 hned", "open meeting 5",
                                                         "open thread 17", "open meeting 5"}));
}

TEST(EventPumps, EndWhenTheEntityIsGone) {
    Fixture f;
    auto channel = core_base::Channel<NoticeResponse>::unbounded();
    pumps::start_notice_response_pump(f.t.app(), f.updater(), channel);
    f.entity.reset();
    channel->send({false, 1, std::nullopt});
    ASSERT_TRUE(f.t.run_until([&] { return channel->closed(); }));
    EXPECT_FALSE(channel->send({false, 2, std::nullopt}));
}

TEST(EventPumps, DevicePumpsKeepTheirRunAndStopAtAnError) {
    Fixture f;
    auto& meter = f.entity->meter_run;
    auto levels = core_base::Channel<pumps::MeterMessage>::bounded(4);
    meter = {7, levels, std::make_shared<std::atomic<bool>>(false)};
    pumps::start_meter_pump(f.t.app(), f.updater(), levels, 7);
    levels->send(std::uint32_t{10});
    levels->send(std::uint32_t{30});
    f.drain(levels);
    EXPECT_EQ(meter.last, 30u);

    levels->send(std::string("mikrofon nejde otevřít"));
    levels->send(std::uint32_t{50});
    ASSERT_TRUE(f.t.run_until([&] { return levels->closed(); }));
    EXPECT_TRUE(meter.stop->load());
    EXPECT_EQ(meter.receiver, nullptr);
    EXPECT_EQ(meter.error, "mikrofon nejde otevřít");
    EXPECT_EQ(meter.last, 30u);

    // A preview replaced by a newer run: the old run's next frame is dropped
    // and its pump ends.
    auto& preview = f.entity->preview_run;
    auto old_frames = core_base::Channel<pumps::PreviewMessage>::bounded(2);
    preview = {1, old_frames, std::make_shared<std::atomic<bool>>(false)};
    pumps::start_preview_pump(f.t.app(), f.updater(), old_frames, 1);
    old_frames->send(pumps::PreviewFrame{2, 1, {1, 2, 3, 4, 5, 6, 7, 8}});
    f.drain(old_frames);
    EXPECT_EQ(preview.last->width, 2u);
    preview.run = 2;
    old_frames->send(pumps::PreviewFrame{4, 4, {}});
    ASSERT_TRUE(f.t.run_until([&] { return old_frames->closed(); }));
    EXPECT_EQ(preview.last->width, 2u);
    EXPECT_FALSE(preview.error);
}

TEST(EventPumps, TheLatestFoundVersionWins) {
    Fixture f;
    auto versions = core_base::Channel<std::string>::unbounded();
    pumps::start_update_pump(f.t.app(), f.updater(), versions);
    versions->send("2.4.0");
    versions->send("2.5.0");
    f.drain(versions);
    EXPECT_EQ(f.entity->update, "2.5.0");
    EXPECT_EQ(f.entity->rerenders, 2);
}

} // namespace
