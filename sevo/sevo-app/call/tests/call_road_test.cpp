// Two members of one call, each a process of its own with its own device
// choice, microphone, speaker and camera file, meet in a room of the test
// team's call server over real WebRTC connections on loopback: each hears
// the other's tone, sees the other's bars, and the mute, the camera switch,
// a dropped socket and leaving reach the other side; and two that may use
// only relayed candidates meet through a TURN server on loopback, and an
// independent member (aiortc) sends a member its own voice and pictures back.
#include "sevo_app_call_testing/audio_world.hpp"
#include "sevo_app_call_testing/call_member.hpp"
#include "sevo_app_call_testing/video_support.hpp"

#include "sevo_app/call/call.hpp"

#include "capture_testing/sound_server.hpp"
#include "jsonkit/read.hpp"
#include "rtc_testing/turn_server.hpp"
#include "test_peer/support.hpp"
#include "test_team/team_server.hpp"
#include "websocket/websocket.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using namespace call_member;

// The test call member program joining the call at `link` as `name`.
std::vector<std::string> worker(const std::string& link, const std::string& name, std::vector<std::string> extra = {}) {
    return worker_command(SEVO_CALL_WORKER_PATH, link, name, std::move(extra));
}

// The seven "r,g,b" means a frame line ends with.
std::vector<std::array<int, 3>> bars_of(const std::string& line) {
    std::vector<std::array<int, 3>> out;
    auto w = words(line);
    for (std::size_t i = 4; i < w.size(); ++i) {
        std::array<int, 3> c{};
        if (std::sscanf(w[i].c_str(), "%d,%d,%d", &c[0], &c[1], &c[2]) == 3)
            out.push_back(c);
    }
    return out;
}

// The viewer sees the viewed member's bars as the viewed one's own preview
// shows them, but for the preview's mirroring.
void sees(Member& viewer, Member& viewed, const std::string& viewed_id) {
    auto remote = viewer.wait_line("frame " + viewed_id);
    auto local = viewed.wait_line("frame local");
    ASSERT_TRUE(remote && local) << viewer.all() << viewed.all();
    const auto seen = bars_of(*remote), sent = bars_of(*local);
    ASSERT_EQ(seen.size(), 7u) << *remote;
    ASSERT_EQ(sent.size(), 7u) << *local;
    for (std::size_t bar = 0; bar < 7; ++bar)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(seen[bar][c], sent[6 - bar][c], 12) << "bar " << bar << ": " << *remote << " / " << *local;
}

// The sound world (A speaks 440 Hz and listens on the speakers, B speaks
// 880 Hz and listens on the headphones), a camera file of bars and the
// team's call server.
class CallRoad : public ::testing::Test {
protected:
    void SetUp() override {
        if (!audio_world::sound_available())
            GTEST_SKIP() << "pulseaudio is not installed (scripts/setup installs it)";
        if (!video_test::run("gst-launch-1.0 --version"))
            GTEST_SKIP() << "gst-launch-1.0 is not installed (scripts/setup installs it)";
        sound.emplace(audio_world::kWorld);
        ASSERT_TRUE(sound->up());
        keepers.emplace();
        ASSERT_TRUE(keepers->ready());
        camera = video_test::gst_frames(dir.path(), "smpte", "YUY2", 640, 480, 30, false);
    }

    fs::path folder(const std::string& who, const std::string& mic, const std::string& speaker) {
        const fs::path config = dir.path() / who;
        fs::create_directories(config / "sevo");
        std::ofstream(config / "sevo" / "devices.txt") << "mic=" << mic << "\nspeaker=" << speaker << "\n";
        return config;
    }

    // Alena, then Bohdan, join the call at `link`, each with a device choice
    // of its own; their ids once both are in.
    void two_join(const std::string& link, const std::vector<std::string>& extra = {}) {
        alena.emplace(worker(link, "Alena", extra), folder("a", "Mikrofon A", "Reproduktory"), camera);
        auto joined_a = alena->wait_line("joined ");
        ASSERT_TRUE(joined_a) << alena->all();
        bohdan.emplace(worker(link, "Bohdan", extra), folder("b", "Mikrofon B", "Sluchátka"), camera);
        auto joined_b = bohdan->wait_line("joined ");
        ASSERT_TRUE(joined_b) << bohdan->all();
        id_a = words(*joined_a)[1];
        id_b = words(*joined_b)[1];
    }

    std::optional<capture_testing::SoundServer> sound;
    std::optional<audio_world::Keepers> keepers;
    test_peer::TempDir dir{"sevo-call-road"};
    fs::path camera;
    test_team::TeamServer team;
    std::optional<Member> alena, bohdan;
    std::string id_a, id_b;
};

} // namespace

TEST_F(CallRoad, TwoMembersHearAndSeeEachOtherAndMuteSwitchReconnectAndLeaveReachTheOther) {
    const std::string link = team.open_room("road");
    ASSERT_NO_FATAL_FAILURE(two_join(link));
    Member &a = *alena, &b = *bohdan;
    ASSERT_TRUE(a.wait_line("peers", 0, with(id_b))) << a.all();
    ASSERT_TRUE(b.wait_line("peers", 0, with(id_a))) << b.all();

    // Pictures both ways; B's journal tells of A's first one.
    ASSERT_NO_FATAL_FAILURE(sees(b, a, id_a));
    ASSERT_NO_FATAL_FAILURE(sees(a, b, id_b));
    EXPECT_TRUE(b.wait_line("log call · picture from " + id_a + ": 640×480 after ")) << b.all();

    // Voice: B's headphones carry A's 440 Hz, A's speakers B's 880 Hz (each
    // captured until it comes).
    EXPECT_NEAR(peak_near("sluch", 440, 1.5), 440, 15);
    EXPECT_NEAR(peak_near("repro", 880, 1.5), 880, 15);

    // A mutes: B is told, and A's tone is gone from B's headphones.
    const double before = loudness_of("sluch", 0.5);
    std::size_t mark = b.count();
    a.say("mic 1");
    EXPECT_TRUE(b.wait_line("state " + id_a + " mic=0", mark)) << b.all();
    // The tone leaves B's headphones once the silence has crossed the call's
    // buffers, which a slowed build (the sanitizers) holds for longer.
    EXPECT_TRUE(test_peer::eventually([&] { return loudness_of("sluch", 0.5) < before / 10; },
                                      test_peer::within(10s)))
        << "before " << before << ", now " << loudness_of("sluch", 0.5);

    // A's camera off: B is told.
    mark = b.count();
    a.say("cam 1");
    EXPECT_TRUE(b.wait_line("state " + id_a, mark,
                            [](const std::string& l) { return l.find(" cam=0") != std::string::npos; }))
        << b.all();

    // The sockets drop: both reconnect, come back under new ids, and B's
    // voice and pictures reach A again (A's camera is off).
    const std::size_t mark_a = a.count(), mark_b = b.count();
    team.drop_room("road");
    EXPECT_TRUE(a.wait_line("reconnecting 1", mark_a)) << a.all();
    auto again_a = a.wait_line("joined ", mark_a);
    auto again_b = b.wait_line("joined ", mark_b);
    ASSERT_TRUE(again_a && again_b) << a.all() << b.all();
    const std::string new_a = words(*again_a)[1], new_b = words(*again_b)[1];
    ASSERT_TRUE(a.wait_line("peers", mark_a, with(new_b))) << a.all();
    EXPECT_NEAR(peak_near("repro", 880, 1.0), 880, 15);
    EXPECT_TRUE(a.wait_line("frame " + new_b, mark_a)) << a.all();

    // A leaves: B's peers lose A.
    mark = b.count();
    a.say("leave");
    EXPECT_TRUE(a.wait_line("ended", mark_a)) << a.all();
    EXPECT_TRUE(b.wait_line("peers", mark, [&](const std::string& l) { return !has_peer(l, new_a); }))
        << b.all();
}

namespace {

// The longest run of 10 ms windows of `env`, from `from` on, quieter than a
// quarter of the recording's middle loudness: how long the sound was gone.
std::size_t longest_hush(const std::vector<double>& env, std::size_t from) {
    if (env.size() <= from)
        return env.size();
    std::vector<double> sorted(env.begin() + std::ptrdiff_t(from), env.end());
    std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 2), sorted.end());
    const double floor = sorted[sorted.size() / 2] / 4;
    std::size_t longest = 0, run = 0;
    for (std::size_t i = from; i < env.size(); ++i) {
        run = env[i] < floor ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

} // namespace

// A guest without a ticket sends a 2 MiB offer to each of two members and
// a hundred more messages over a megabyte: none reaches them, neither drops
// out of the room, each goes on hearing the other without a gap, and what
// the guest says afterwards in a message of the usual size still arrives.
TEST_F(CallRoad, OversizedMessagesOfAGuestCutNobodyOff) {
    const std::string link = team.open_room("velke");
    ASSERT_NO_FATAL_FAILURE(two_join(link));
    Member &a = *alena, &b = *bohdan;
    EXPECT_NEAR(peak_near("sluch", 440, 1.0), 440, 15);
    EXPECT_NEAR(peak_near("repro", 880, 1.0), 880, 15);

    auto opening = websocket::opening_request(*sevo_app::call::signalling_url(link));
    ASSERT_TRUE(opening);
    auto dialled = websocket::dial(*opening, {}, nullptr);
    ASSERT_TRUE(dialled);
    websocket::Connection& guest = **dialled;
    ASSERT_TRUE(guest.send_text(R"({"t":"join","name":"Host"})"));
    std::string guest_id;
    for (const auto until = test_peer::test_deadline(); guest_id.empty() && std::chrono::steady_clock::now() < until;) {
        auto m = guest.read(200ms);
        if (m.kind == websocket::Connection::Kind::Text && m.data.find("\"welcome\"") != std::string::npos)
            guest_id = std::to_string(jsonkit::parse(m.data)->get("you")->as_number()->u64());
    }
    ASSERT_FALSE(guest_id.empty());
    ASSERT_TRUE(a.wait_line("peers", 0, with(guest_id))) << a.all();
    ASSERT_TRUE(b.wait_line("peers", 0, with(guest_id))) << b.all();

    auto a_hears = audio_world::record_async("repro.monitor", 8.0);
    auto b_hears = audio_world::record_async("sluch.monitor", 8.0);
    const auto signal = [&](const std::string& to, const std::string& data) {
        return guest.send_text(R"({"t":"signal","to":)" + to + R"(,"data":)" + data + "}");
    };
    const std::string offer = R"({"description":{"type":"offer","sdp":"v=0\r\n)" + std::string(2 << 20, 'a') + R"("}})";
    const std::string over = R"({"candidate":{"candidate":")" + std::string((1 << 20) + 1000, 'c') + R"("}})";
    const auto mark_a = a.count(), mark_b = b.count();
    ASSERT_TRUE(signal(id_a, offer));
    ASSERT_TRUE(signal(id_b, offer));
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(signal(i % 2 ? id_a : id_b, over));
    ASSERT_TRUE(signal(id_a, R"({"state":{"mic":false}})"));
    ASSERT_TRUE(signal(id_b, R"({"state":{"mic":false}})"));
    EXPECT_TRUE(a.wait_line("state " + guest_id + " mic=0", mark_a)) << a.all();
    EXPECT_TRUE(b.wait_line("state " + guest_id + " mic=0", mark_b)) << b.all();

    // 10 ms windows: from the first half second on, no hush of 100 ms.
    const auto heard_by_a = audio_world::envelope(a_hears.get());
    const auto heard_by_b = audio_world::envelope(b_hears.get());
    EXPECT_LT(longest_hush(heard_by_a, 50), 10u) << "A lost B's voice";
    EXPECT_LT(longest_hush(heard_by_b, 50), 10u) << "B lost A's voice";
    EXPECT_FALSE(a.any_line_has("reconnecting")) << a.all();
    EXPECT_FALSE(b.any_line_has("reconnecting")) << b.all();
}

TEST_F(CallRoad, TwoMembersMeetThroughTheTurnRelayAlone) {
    const std::string user = "sevo", credential = "tajne/heslo?1";
    rtc_testing::TurnServer turn(user, credential);
    if (!turn.ready())
        GTEST_SKIP() << turn.why();
    test_team::RoomOptions room;
    room.ice = R"([{"urls":"turn:127.0.0.1:)" + std::to_string(turn.port()) + R"(?transport=udp","username":")" +
               user + R"(","credential":")" + credential + R"("}])";
    const std::string link = team.open_room("relay", room);
    ASSERT_NO_FATAL_FAILURE(two_join(link, {"--relay-only"}));
    Member &a = *alena, &b = *bohdan;

    // Each connection runs from relay to relay, and the media flow on it.
    EXPECT_TRUE(a.wait_line("log call · peer " + id_b + " path: Relay → Relay")) << a.all();
    EXPECT_TRUE(b.wait_line("log call · peer " + id_a + " path: Relay → Relay")) << b.all();
    ASSERT_NO_FATAL_FAILURE(sees(b, a, id_a));
    ASSERT_NO_FATAL_FAILURE(sees(a, b, id_b));
    EXPECT_NEAR(peak_near("sluch", 440, 1.5), 440, 15);
    EXPECT_NEAR(peak_near("repro", 880, 1.5), 880, 15);
    // The TURN credential reaches no journal line, plain or in a URI.
    EXPECT_FALSE(a.any_line_has("heslo"));
    EXPECT_FALSE(b.any_line_has("heslo"));
}

TEST_F(CallRoad, AnIndependentMemberAnswersAndSendsTheMediaBack) {
    if (std::system("/usr/bin/python3 -c 'import aiortc' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-aiortc is not installed (scripts/setup installs it)";
    const std::string link = team.open_room("echo");
    Member a(worker(link, "Alena"), folder("a", "Mikrofon A", "Reproduktory"), camera);
    auto joined_a = a.wait_line("joined ");
    ASSERT_TRUE(joined_a) << a.all();
    // It joins second, so the worker offers to it.
    Member echo(std::vector<std::string>{"/usr/bin/python3", CALL_ECHO_MEMBER_PATH,
                                         *sevo_app::call::signalling_url(link), "Ozvěna"});
    auto joined_echo = echo.wait_line("joined ");
    ASSERT_TRUE(joined_echo) << echo.all();
    const std::string id_a = words(*joined_a)[1], id_echo = words(*joined_echo)[1];
    EXPECT_TRUE(echo.wait_line("answered " + id_a)) << echo.all() << a.all();
    EXPECT_TRUE(a.wait_line("log call · peer " + id_echo + " path: Host → Host")) << a.all();

    // A sees its own bars and hears its own tone come back from the other.
    ASSERT_NO_FATAL_FAILURE(sees(a, a, id_echo));
    EXPECT_TRUE(a.wait_line("log call · picture from " + id_echo + ": 640×480 after ")) << a.all();
    EXPECT_NEAR(peak_near("repro", 440, 1.5), 440, 15);
}

namespace {

// The resident memory of a process, in kB.
long resident_kb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

} // namespace

// A member that calls again and again, in this process, a member who stays
// in the room: after the second call neither grows with the calls that
// follow, each of which carried pictures and voice both ways.
TEST_F(CallRoad, CallAfterCallLeavesNeitherSideLarger) {
    const std::string link = team.open_room("again");
    Member b(worker(link, "Bohdan"), folder("b", "Mikrofon B", "Sluchátka"), camera);
    ASSERT_TRUE(b.wait_line("joined ")) << b.all();
    test_peer::EnvGuard env{{"XDG_CONFIG_HOME", folder("a", "Mikrofon A", "Reproduktory").string()},
                            {"APPDATA", std::nullopt},
                            {"SEVO_TEST_CAMERA", "yuyv:640x480@30:" + camera.string()},
                            {"SEVO_ICE_LOOPBACK", "1"}};
    namespace call = sevo_app::call;
    std::vector<long> own, other;
    for (int round = 0; round < 4; ++round) {
        call::WorkerArgs args;
        args.url = *call::signalling_url(link);
        args.name = "Alena";
        args.video = true;
        args.commands = call::CommandChannel::unbounded();
        args.events = std::make_shared<call::EventChannel>();
        auto commands = args.commands;
        auto events = args.events;
        std::thread a([args = std::move(args)]() mutable { call::worker_thread(std::move(args)); });
        // Some seconds of the other's pictures.
        int pictures = 0;
        const auto end = std::chrono::steady_clock::now() + 15s;
        while (pictures < 60 && std::chrono::steady_clock::now() < end) {
            while (auto e = events->try_recv())
                if (auto* f = std::get_if<call::event::Frame>(&*e); f && f->peer != call::kLocalPeer)
                    ++pictures;
            std::this_thread::sleep_for(10ms);
        }
        call::send_command(*commands, call::command::Leave{});
        a.join();
        EXPECT_GE(pictures, 60) << "call " << round << " carried few pictures\n" << b.all();
        // Not a pause before a step: the memory is read once the ended
        // call's last frees have had a moment.
        std::this_thread::sleep_for(1s);
        own.push_back(resident_kb(getpid()));
        other.push_back(resident_kb(b.pid()));
    }
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed memory resident in its quarantine (up to
    // 256 MB) before it is used again, so both sides grow with every call
    // that carried pictures; what a call leaves behind is its leak check's
    // to find there.
#else
    for (int round = 2; round < 4; ++round) {
        EXPECT_LT(own[round] - own[1], 10'000) << "this side after call " << round + 1 << ": " << own[1] << " → "
                                              << own[round] << " kB";
        EXPECT_LT(other[round] - other[1], 10'000) << "the other side after call " << round + 1 << ": "
                                                  << other[1] << " → " << other[round] << " kB";
    }
#endif
}
