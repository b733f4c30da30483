// The device lists against a real sound server started for the test on a
// private socket, with PulseAudio's own command-line client as the peer
// that says what the server holds.
#include "capture/devices.hpp"

#include "capture_testing/sound_server.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/support.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using capture_testing::SoundServer;

struct Listed {
    std::string name, description;
    bool monitor = false;
};

// The devices of `pactl list sinks` or `pactl list sources`, in its order.
std::vector<Listed> pactl_list(const std::string& kind) {
    std::vector<Listed> out;
    std::istringstream in(SoundServer::pactl("list " + kind).first);
    for (std::string line; std::getline(in, line);) {
        const auto field = [&](std::string_view key) -> std::optional<std::string> {
            const std::string prefix = "\t" + std::string(key) + ": ";
            if (line.rfind(prefix, 0) != 0)
                return std::nullopt;
            return line.substr(prefix.size());
        };
        if (line.rfind("Sink #", 0) == 0 || line.rfind("Source #", 0) == 0)
            out.emplace_back();
        else if (out.empty())
            continue;
        else if (auto v = field("Name"))
            out.back().name = *v;
        else if (auto v = field("Description"))
            out.back().description = *v;
        else if (auto v = field("Monitor of Sink"))
            out.back().monitor = *v != "n/a";
    }
    return out;
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    return s;
}

std::optional<std::string> described(const std::vector<Listed>& devices, const std::string& name) {
    for (const auto& d : devices)
        if (d.name == name)
            return d.description;
    return std::nullopt;
}

const char* const kDevices =
    "load-module module-null-sink sink_name=repro "
    "sink_properties=device.description=\"Reproduktory\\ v\\ kanceláři\"\n"
    "load-module module-null-sink sink_name=sluch "
    "sink_properties=device.description=\"Sluchátka\\ Jany\"\n"
    "load-module module-null-source source_name=mikro "
    "description=\"Mikrofon\\ ve\\ sluchátkách\"\n"
    "load-module module-null-source source_name=stolni description=\"Stolní\\ mikrofon\"\n"
    "set-default-sink sluch\n"
    "set-default-source stolni\n";

TEST(SoundDevices, ListsWhatTheServerHoldsByDescription) {
    if (!SoundServer::available())
        GTEST_SKIP() << "pulseaudio is not installed (scripts/setup installs it)";
    SoundServer server(kDevices);
    ASSERT_TRUE(server.up()) << "the sound server did not start";

    const auto sinks = pactl_list("sinks");
    const auto sources = pactl_list("sources");
    std::vector<std::string> outputs, inputs;
    for (const auto& d : sinks)
        outputs.push_back(d.description);
    for (const auto& d : sources)
        if (!d.monitor)
            inputs.push_back(d.description);
    // The fixture's own devices, in the peer's words.
    ASSERT_EQ(outputs, (std::vector<std::string>{"Reproduktory v kanceláři", "Sluchátka Jany"}));
    ASSERT_EQ(inputs, (std::vector<std::string>{"Mikrofon ve sluchátkách", "Stolní mikrofon"}));
    ASSERT_GT(sources.size(), inputs.size()) << "the sinks' monitors are sources too";

    const auto got = capture::sound_devices();
    EXPECT_EQ(got.outputs, outputs);
    EXPECT_EQ(got.inputs, inputs) << "monitors are not inputs";
    EXPECT_EQ(got.default_output, described(sinks, trimmed(SoundServer::pactl("get-default-sink").first)));
    EXPECT_EQ(got.default_input,
              described(sources, trimmed(SoundServer::pactl("get-default-source").first)));
    EXPECT_EQ(got.default_output, "Sluchátka Jany");
    EXPECT_EQ(got.default_input, "Stolní mikrofon");
}

// A server without sources: its default source is a sink's monitor, which
// is no input, so there is no default input while the output is named.
TEST(SoundDevices, AMonitorAsTheDefaultSourceNamesNoInput) {
    if (!SoundServer::available())
        GTEST_SKIP() << "pulseaudio is not installed (scripts/setup installs it)";
    SoundServer server("load-module module-null-sink sink_name=repro "
                       "sink_properties=device.description=Repro\n");
    ASSERT_TRUE(server.up());
    const auto got = capture::sound_devices();
    EXPECT_TRUE(got.inputs.empty());
    EXPECT_EQ(got.outputs, std::vector<std::string>{"Repro"});
    EXPECT_EQ(got.default_output, "Repro");
    EXPECT_FALSE(got.default_input);
}

TEST(SoundDevices, NoServerGivesEmptyListsAtOnce) {
    test_peer::TempDir dir("sevo-pulse-none");
    test_peer::EnvGuard env{{"PULSE_SERVER", "unix:" + (dir.path() / "native").string()},
                            {"HOME", dir.path().string()},
                            {"XDG_RUNTIME_DIR", dir.path().string()}};
    const auto started = std::chrono::steady_clock::now();
    const auto got = capture::sound_devices();
    test_peer::expect_within(std::chrono::steady_clock::now() - started, 2s, "listing devices with no sound server (none is started nor awaited)");
    EXPECT_TRUE(got.inputs.empty());
    EXPECT_TRUE(got.outputs.empty());
    EXPECT_FALSE(got.default_input);
    EXPECT_FALSE(got.default_output);
}

// Nodes that are no capture devices are left out without being waited on:
// a FIFO named like a video node would block an ordinary open.
TEST(Cameras, OnlyCaptureDevicesAreListed) {
    test_peer::TempDir dir("sevo-video");
    dir.file("video0", "not a device");
    ASSERT_EQ(::mkfifo((dir.path() / "video1").c_str(), 0600), 0);
    fs::create_directory(dir.path() / "video2");
    fs::create_symlink("/dev/null", dir.path() / "video3");
    EXPECT_TRUE(capture::cameras_in(dir.path()).empty());
    EXPECT_TRUE(capture::cameras_in(dir.path() / "missing").empty());
}

// This machine has no camera: the list is empty, and says so.
TEST(Cameras, TheMachinesCamerasAreItsCaptureNodes) {
    std::size_t capture_nodes = 0;
    std::error_code ec;
    for (fs::directory_iterator it("/dev", ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind("video", 0) == 0)
            ++capture_nodes;
    const auto got = capture::cameras();
    if (capture_nodes == 0) {
        EXPECT_TRUE(got.empty());
    }
    EXPECT_LE(got.size(), capture_nodes);
}

} // namespace
