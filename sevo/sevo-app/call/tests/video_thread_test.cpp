// The picture thread against the test camera and a sink that records what
// would go to the call's track.
#include "sevo_app_call_testing/video_support.hpp"
#include "test_peer/deadline.hpp"

#include <thread>

namespace {

using namespace video_test;
using namespace std::chrono_literals;

// Runs the real video thread against raw picture files standing in for a camera, and checks the
// encoded units and the events that come out. SetUp prepares the arguments; a test may change them
// before start(), which copies them into the thread. From then on the two sides share the atomics,
// the event channel and the sink's vectors. The sink appends under mu_, and tests read through
// wait_units() or the copy from units(). Setting call_over ends the thread, which must be joined
// before the fixture goes.
bool has_nal(std::span<const std::uint8_t> unit, std::uint8_t type) {
    for (auto t : nal_types(unit))
        if (t == type) return true;
    return false;
}

class VideoThread : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = gst_frames(dir_.path(), "smpte", "YUY2", 640, 360, 30, false);
        env_.set("XDG_CONFIG_HOME", dir_.path().string());
        env_.unset("APPDATA");
        env_.set("SEVO_TEST_CAMERA", "yuyv:640x360@30:" + file_.string());
        // A global that outlives the fixture, so each test starts by putting it back to 0.
        EFFECT_CODE.store(0);
        args_.call_over = std::make_shared<std::atomic<bool>>(false);
        args_.sharing = std::make_shared<std::atomic<bool>>(false);
        args_.camera_off = std::make_shared<std::atomic<bool>>(false);
        args_.events = events_;
        args_.target_bitrate = std::make_shared<std::atomic<std::uint32_t>>(1800000);
        args_.keyframe_wanted = std::make_shared<std::atomic<bool>>(true);
        // Called on the video thread. The span does not own its bytes, so they are copied.
        args_.video = [this](std::span<const std::uint8_t> data, std::chrono::microseconds duration) {
            std::lock_guard lock(mu_);
            units_.emplace_back(data.begin(), data.end());
            durations_.push_back(duration);
            return true;
        };
    }
    void TearDown() override {
        args_.call_over->store(true);
        // A test may have joined already, and joining twice would throw.
        if (thread_.joinable()) thread_.join();
    }
    void start() {
        thread_ = std::thread(video_thread, args_);
    }
    // Waits until `ready` holds of the recorded units, at most 20 s.
    template <class F> bool wait_units(F ready) {
        for (int i = 0; i < 400; ++i) {
            {
                // The lock is released before the sleep so that the sink can append. `ready` runs
                // with it held and must not call units(), which would lock mu_ again.
                std::lock_guard lock(mu_);
                if (ready(units_)) return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    std::vector<std::vector<std::uint8_t>> units() {
        std::lock_guard lock(mu_);
        return units_;
    }

    test_peer::TempDir dir_{"sevo-video"};
    test_peer::EnvGuard env_;
    fs::path file_;
    std::shared_ptr<EventChannel> events_ = std::make_shared<EventChannel>();
    VideoArgs args_;
    // Declared before mu_ and the vectors, so those are destroyed first; only the join in TearDown
    // keeps the sink from using them afterwards.
    std::thread thread_;
    std::mutex mu_;
    std::vector<std::vector<std::uint8_t>> units_;
    std::vector<std::chrono::microseconds> durations_;
};

TEST_F(VideoThread, SendsKeyFramesFirstAndWhenAskedAndEndsWithTheCall) {
    KeepAll kept(*events_);
    start();
    ASSERT_TRUE(wait_units([](auto& u) { return u.size() >= 10; }));
    auto got = units();
    // In H.264, type 7 is the sequence parameter set, 8 the picture parameter set and 5 a
    // key-frame slice; a decoder needs all three to begin.
    EXPECT_TRUE(has_nal(got[0], 7) && has_nal(got[0], 8) && has_nal(got[0], 5)) << "the first unit is a key frame";
    const auto size = sps_picture_size(got[0]);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 640u);
    EXPECT_EQ(size->height, 360u);
    for (std::size_t i = 1; i < got.size(); ++i) EXPECT_FALSE(has_nal(got[i], 5)) << "unit " << i;
    EXPECT_EQ(durations_[0], 33ms);

    // Asked for while a frame may be on its way through the encoder: the
    // one after it is a key frame at the latest.
    const std::size_t asked_at = got.size();
    args_.keyframe_wanted->store(true);
    // With 10 units at the time of asking, indexes 10 and 11 are examined, so 12 units are needed.
    ASSERT_TRUE(wait_units([&](auto& u) { return u.size() >= asked_at + 2; }));
    got = units();
    EXPECT_TRUE(has_nal(got[asked_at], 5) || has_nal(got[asked_at + 1], 5));
    EXPECT_FALSE(args_.keyframe_wanted->load());

    // Every encoded frame was shown first as the mirrored local picture.
    std::size_t previews = 0;
    for (auto& e : kept.drain())
        if (auto* f = std::get_if<event::Frame>(&e)) {
            EXPECT_EQ(f->peer, kLocalPeer);
            EXPECT_EQ(f->width, 640u);
            ++previews;
        }
    // At least, not exactly: the thread went on showing pictures after asked_at was taken.
    EXPECT_GE(previews, asked_at);

    args_.call_over->store(true);
    thread_.join();
    // Counted after the join, so units sent while the thread was ending are included.
    const auto after = units().size();
    // The span over which no unit may come after the end.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(units().size(), after);
}

TEST_F(VideoThread, HalvesThePictureAtALowBitrate) {
    // At 699999 the 640x360 picture becomes 320x180; the fixture's 1800000 keeps it whole.
    args_.target_bitrate->store(699999);
    start();
    ASSERT_TRUE(wait_units([](auto& u) { return !u.empty(); }));
    const auto size = sps_picture_size(units()[0]);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 320u);
    EXPECT_EQ(size->height, 180u);
    auto events = drain(*events_);
    ASSERT_FALSE(events.empty());
    // The preview is halved too, not only the encoded picture.
    auto* preview = std::get_if<event::Frame>(&events[0]);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->width, 320u);
}

TEST_F(VideoThread, RefusesSharingAndGoesOnWithTheCamera) {
    args_.sharing->store(true);
    start();
    ASSERT_TRUE(wait_units([](auto& u) { return u.size() >= 2; }));
    EXPECT_FALSE(args_.sharing->load());
    auto events = drain(*events_);
    ASSERT_FALSE(events.empty());
    // The notice must come before the first preview.
    auto* notice = std::get_if<event::Notice>(&events[0]);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text, "sdílení obrazovky je zatím jen na Windows");
}

TEST_F(VideoThread, ReopensTheCameraWhenAnotherIsPicked) {
    start();
    ASSERT_TRUE(wait_units([](auto& u) { return u.size() >= 3; }));
    // The camera read its file when it opened: new contents show only once
    // it is opened again.
    const auto black = gst_frames(dir_.path(), "black", "YUY2", 640, 360, 5, false);
    // The new file takes over the old name, so the path in SEVO_TEST_CAMERA still leads to it.
    fs::rename(black, file_);
    const auto is_black = [](const event::Frame& f) {
        // Tests the blue byte of three pixels: the first, the middle and the last. At 640x360 the
        // buffer has 921600 bytes, so these are offsets 0, 460800 and 921596.
        return f.bgra[0] == 0 && f.bgra[f.bgra.size() / 2] == 0 && f.bgra[f.bgra.size() - 4] == 0;
    };
    // The span over which the pictures must stay those of the file read.
    std::this_thread::sleep_for(200ms);
    // Draining also removes the old pictures queued so far.
    for (auto& e : drain(*events_))
        if (auto* f = std::get_if<event::Frame>(&e)) {
            ASSERT_FALSE(is_black(*f));
        }
    // SetUp does not reset this counter, so it is raised rather than set to a fixed number.
    CAMERA_GENERATION.fetch_add(1);
    bool seen = false;
    for (int i = 0; i < 200 && !seen; ++i) {
        std::this_thread::sleep_for(25ms);
        for (auto& e : drain(*events_))
            if (auto* f = std::get_if<event::Frame>(&e)) seen = seen || is_black(*f);
    }
    EXPECT_TRUE(seen);
}

TEST_F(VideoThread, GivesUpOnAMissingCameraAfterThreeRetries) {
    // Replaces the path from SetUp, so it must come before start().
    env_.set("SEVO_TEST_CAMERA", "yuyv:640x360@30:" + (dir_.path() / "gone.raw").string());
    start();
    std::vector<Event> seen;
    for (int i = 0; i < 200 && !args_.camera_off->load(); ++i) std::this_thread::sleep_for(25ms);
    ASSERT_TRUE(args_.camera_off->load());
    // Its notice and its failure, which may come just after the flag.
    (void)test_peer::eventually([&] {
        // Each pass empties the channel, so events are gathered in `seen` across passes.
        for (auto& e : drain(*events_))
            seen.push_back(std::move(e));
        return seen.size() >= 2;
    }, test_peer::within(5s));
    // Exactly two: the failed tries add no events of their own.
    ASSERT_EQ(seen.size(), 2u);
    auto* notice = std::get_if<event::Notice>(&seen[0]);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text, "kamera se nedá otevřít");
    EXPECT_TRUE(std::holds_alternative<event::CameraFailed>(seen[1]));
    EXPECT_TRUE(units().empty());
}

} // namespace
