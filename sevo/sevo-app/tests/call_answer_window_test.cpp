// The real program under Xvfb, signed in as Petr, answers a video call that
// Jana starts in a space: Jana is the test call member program in a process
// of its own, with its own microphone (440 Hz), speaker and camera file on a
// real sound server; Petr's program has the 880 Hz microphone and a speaker
// of its own. The ring's notification is answered with video through the
// mock notification service; Petr's program fetches its ticket, reports its
// presence, Jana hears its tone and its journal tells of Jana's picture;
// Ctrl+Shift+M silences it at Jana's end and Ctrl+Shift+H leaves the call.
#include "main_window_harness.hpp"

#include "sevo_app_call_testing/audio_world.hpp"
#include "sevo_app_call_testing/call_member.hpp"
#include "sevo_app_call_testing/video_support.hpp"

#include "capture_testing/sound_server.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"
#include "notify_testing/bus.hpp"
#include "test_peer/support.hpp"
#include "test_team/team_server.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// Xlib's macros come last.
#include "real_window.hpp"

namespace {

using namespace real_window;
using call_member::Member;

// What the server answers a POST of the JSON `body` to `path` with `ticket`;
// none when the request fails.
std::optional<jsonkit::Value> post_json(const test_team::TeamServer& server,
                                        const std::string& ticket, const std::string& path,
                                        const std::string& body) {
    const std::string command = "curl -sf -X POST -H 'Authorization: Bearer " + ticket +
                                "' -H 'Content-Type: application/json' -d '" + body + "' '" +
                                server.base_url() + path + "'";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p))
            out += buf;
        if (pclose(p) != 0)
            return std::nullopt;
    }
    auto parsed = jsonkit::parse(out);
    if (!parsed)
        return std::nullopt;
    return std::move(*parsed);
}

std::int64_t number(const jsonkit::Value& v, const char* key) {
    const jsonkit::Value* field = v.get(key);
    return field && field->as_number() ? field->as_number()->i64() : 0;
}

// The ids a "peers" line lists.
std::vector<std::string> peer_ids(const std::string& line) {
    auto w = call_member::words(line);
    return {w.begin() + 1, w.end()};
}

bool presence_of(const test_team::TeamServer& server, std::int64_t call, bool here,
                 std::int64_t account) {
    for (const auto& p : server.presence())
        if (p.call == call && p.here == here && p.account == account)
            return true;
    return false;
}

TEST(RealWindow, AVideoCallAnsweredFromItsRingCarriesVoiceAndPicturesAndTheKeysMuteAndLeaveIt) {
    SKIP_WITHOUT_DESKTOP({"/usr/bin/Xvfb", "/usr/bin/xdotool", "/usr/bin/curl"});
    const char* worker = std::getenv("SEVO_CALL_WORKER");
    if (!worker || !*worker)
        GTEST_SKIP() << "SEVO_CALL_WORKER names no call member program (CTest sets it)";
    if (!audio_world::sound_available())
        GTEST_SKIP() << "pulseaudio is not installed (scripts/setup installs it)";
    if (!video_test::run("gst-launch-1.0 --version"))
        GTEST_SKIP() << "gst-launch-1.0 is not installed (scripts/setup installs it)";

    notify_testing::MockDaemon daemon("actions body");
    ASSERT_TRUE(daemon.up());
    test_team::TeamServer server(demo_options());
    const test_team::Demo demo = server.demo();
    // Jana speaks 440 Hz ("Mikrofon A") and listens on "Reproduktory",
    // Petr speaks 880 Hz ("Mikrofon B") and listens on "Sluchátka".
    capture_testing::SoundServer sound(audio_world::kWorld);
    ASSERT_TRUE(sound.up()) << "the sound server did not start";
    audio_world::Keepers keepers;
    ASSERT_TRUE(keepers.ready()) << "the devices did not run";
    test_peer::TempDir dir("sevo-call-answer");
    const fs::path camera =
        video_test::gst_frames(dir.path(), "smpte", "YUY2", 640, 480, 30, false);
    // Both members take these: the camera file, host candidates on loopback
    // alone, and the call's journal lines.
    test_peer::EnvGuard env{{"SEVO_TEST_CAMERA", "yuyv:640x480@30:" + camera.string()},
                            {"SEVO_ICE_LOOPBACK", "1"},
                            {"SEVO_CALL_LOG", "1"}};

    const std::string petr_ticket = server.issue_second_ticket();
    SignedInProgram petr(
        server, "sevo-call-answer",
        SignedInProgram::As{petr_ticket,
                            server.options().second.name,
                            {{"config/sevo/devices.txt", "mic=Mikrofon B\nspeaker=Sluchátka\n"}}});
    ASSERT_TRUE(petr.shown());
    Driver drive(petr);
    ASSERT_TRUE(drive.ready(server));

    // Jana starts a video call in the space and joins its room, while
    // Petr's window is behind another one: the ring is notified.
    std::optional<CoverWindow> cover;
    cover.emplace(petr.display);
    const std::string jana_ticket = server.issue_ticket();
    const auto started = post_json(
        server, jana_ticket, path_with("/api/spaces/{}/call", demo.general), R"({"kind":"video"})");
    ASSERT_TRUE(started) << "the space call did not start";
    const std::int64_t call = number(*started, "call"), thread = number(*started, "thread");
    const jsonkit::Value* url = started->get("url");
    ASSERT_TRUE(call && thread && url && url->as_string()) << jsonkit::to_string(*started);
    const fs::path jana_config = dir.path() / "jana";
    fs::create_directories(jana_config / "sevo");
    test_peer::write_file(jana_config / "sevo" / "devices.txt",
                          "mic=Mikrofon A\nspeaker=Reproduktory\n");
    Member jana(call_member::worker_command(worker, *url->as_string(),
                                            server.options().account.name,
                                            {"--server", server.base_url(), "--token", jana_ticket,
                                             "--thread", std::to_string(thread)}),
                jana_config, camera);
    const auto joined = jana.wait_line("joined ");
    ASSERT_TRUE(joined) << jana.all();
    const std::string jana_id = call_member::words(*joined)[1];

    // Petr is rung, and answers with video from the notification.
    ASSERT_TRUE(soon([&] { return !daemon.notify_calls().empty(); })) << "no notification";
    EXPECT_EQ(daemon.notify_calls()[0].summary, server.options().account.name);
    EXPECT_EQ(daemon.notify_calls()[0].body, "Příchozí videohovor");
    daemon.action_invoked(1, "video");
    cover.reset();

    // Its ticket is Petr's, and its presence in the call is Petr's.
    const std::string ticket_path = path_with("/api/threads/{}/call/ticket", thread);
    EXPECT_TRUE(soon([&] {
        for (const auto& r : server.requests_to(ticket_path))
            if (r.header("authorization") == "Bearer " + petr_ticket)
                return true;
        return false;
    })) << "the answer fetches no ticket of Petr's";
    EXPECT_TRUE(soon([&] { return presence_of(server, call, true, demo.petr); }))
        << "the answer reports no presence";
    const auto peers =
        jana.wait_line("peers ", 0, [](const std::string& l) { return l != "peers"; });
    ASSERT_TRUE(peers) << "Petr never joins Jana's call\n" << jana.all();
    ASSERT_EQ(peer_ids(*peers).size(), 1u) << *peers;
    const std::string petr_id = peer_ids(*peers)[0];
    bool ticketed = false;
    for (const auto& text : server.room_joins("calls/" + std::to_string(call))) {
        const auto join = jsonkit::parse(text);
        const jsonkit::Value* name = join ? join->get("name") : nullptr;
        const jsonkit::Value* ticket = join ? join->get("ticket") : nullptr;
        if (name && name->as_string() && *name->as_string() == server.options().second.name &&
            ticket && ticket->as_string()) {
            const auto issued = server.call_tickets();
            ticketed =
                std::find(issued.begin(), issued.end(), *ticket->as_string()) != issued.end();
        }
    }
    EXPECT_TRUE(ticketed) << "Petr's join carries no ticket the server issued";

    // Jana's picture reaches Petr's program, and Petr's voice Jana's speaker.
    const std::string picture = "call · picture from " + jana_id + ": 640×480";
    EXPECT_TRUE(soon([&] { return !journal_lines(petr.home.path(), picture).empty(); }))
        << "Petr's journal tells of no picture from Jana; its call lines:\n"
        << journal_lines(petr.home.path(), "call");
    EXPECT_NEAR(call_member::peak_near("repro", 880, 1.5), 880, 15);
    (void)drive.shot("sevo-call-answer-1-in-call.png");

    // Ctrl+Shift+M in Petr's main window: Jana is told, and the tone is gone.
    const double before = call_member::loudness_of("repro", 0.5);
    std::size_t mark = jana.count();
    // The call's picture keeps the window from resting: the keys go as soon
    // as the call is joined and its picture came, which is waited for above.
    on_display(petr.display, "xdotool windowfocus --sync " + petr.main_window);
    on_display(petr.display, "xdotool key ctrl+shift+m");
    EXPECT_TRUE(jana.wait_line("state " + petr_id + " mic=0", mark)) << jana.all();
    // The tone leaves Jana's speaker once the silence has crossed the call's
    // buffers.
    EXPECT_TRUE(soon([&] { return call_member::loudness_of("repro", 0.5) < before / 10; },
                     test_peer::within(10s)))
        << "before " << before << ", now " << call_member::loudness_of("repro", 0.5);

    // Ctrl+Shift+H leaves: the presence goes back, and the server tells Jana
    // that Petr has left.
    mark = jana.count();
    on_display(petr.display, "xdotool key ctrl+shift+h");
    EXPECT_TRUE(soon([&] { return presence_of(server, call, false, demo.petr); }))
        << "leaving takes no presence back";
    EXPECT_TRUE(jana.wait_line(R"(log call ← {"t":"peer-left","id":)" + petr_id + "}", mark))
        << jana.all();
    EXPECT_TRUE(jana.wait_line("peers", mark, [&](const std::string& l) {
        return !call_member::has_peer(l, petr_id);
    })) << jana.all();
    (void)drive.shot("sevo-call-answer-2-left.png");
}

} // namespace
