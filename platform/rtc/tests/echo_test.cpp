// A connection to an independent peer (aiortc on 127.0.0.1) that sends back
// the voice and the pictures it receives.
#include "peers.hpp"

#include "jsonkit/read.hpp"
#include "jsonkit/value.hpp"
#include "jsonkit/write.hpp"
#include "test_peer/support.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace {

using namespace rtc_test;

// The echo script with pipes to its standard input and output.
class EchoPeer {
public:
    EchoPeer() {
        const char* script = std::getenv("RTC_ECHO_PEER");
        if (!script || access(script, R_OK) != 0) {
            why_ = "RTC_ECHO_PEER names no script";
            return;
        }
        if (std::system("/usr/bin/python3 -c 'import aiortc' >/dev/null 2>&1") != 0) {
            why_ = "python3-aiortc is not installed";
            return;
        }
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) {
            why_ = "no pipes";
            return;
        }
        int parent = static_cast<int>(getpid());
        pid_ = fork();
        if (pid_ == 0) {
            test_peer::end_with_parent(parent, SIGTERM);
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            execl("/usr/bin/python3", "python3", script, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
    }
    ~EchoPeer() {
        if (to_ >= 0)
            close(to_);
        if (from_ >= 0)
            close(from_);
        if (pid_ > 0) {
            // It ends when its input closes; a peer that hangs is ended.
            for (int i = 0; i < 50; ++i) {
                if (waitpid(pid_, nullptr, WNOHANG) == pid_)
                    return;
                std::this_thread::sleep_for(100ms);
            }
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    bool ready() const { return why_.empty(); }
    const std::string& why() const { return why_; }

    void send_line(const std::string& line) {
        std::string all = line + "\n";
        for (std::size_t at = 0; at < all.size();) {
            ssize_t n = write(to_, all.data() + at, all.size() - at);
            if (n <= 0)
                return;
            at += static_cast<std::size_t>(n);
        }
    }

    std::optional<std::string> read_line(std::chrono::seconds limit) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            pollfd p{from_, POLLIN, 0};
            if (poll(&p, 1, 200) <= 0)
                continue;
            char chunk[4096];
            ssize_t n = read(from_, chunk, sizeof chunk);
            if (n <= 0)
                return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
        return std::nullopt;
    }

private:
    std::string why_;
    pid_t pid_ = -1;
    int to_ = -1;
    int from_ = -1;
    std::string buffer_;
};

std::string json_text(std::string_view text) {
    std::string out;
    jsonkit::write_string(out, text);
    return out;
}

// One description with its candidates as the script reads and writes it.
std::string description_line(const rtc::Description& d, const std::vector<rtc::Candidate>& candidates) {
    std::string line = "{\"type\":" + json_text(rtc::sdp_type_name(d.type)) + ",\"sdp\":" + json_text(d.sdp) +
                       ",\"candidates\":[";
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const auto& c = candidates[i];
        line += (i ? "," : "") + std::string("{\"candidate\":") + json_text(c.candidate) +
                ",\"sdpMid\":" + json_text(c.sdp_mid.value_or("")) +
                ",\"sdpMLineIndex\":" + std::to_string(c.sdp_mline_index.value_or(0)) + "}";
    }
    return line + "]}";
}

// Applies the script's description and candidates to the connection.
void apply_line(Peer& a, EchoPeer& echo, rtc::SdpType type) {
    auto reply = echo.read_line(30s);
    ASSERT_TRUE(reply) << "the echo peer said nothing";
    auto parsed = jsonkit::parse(*reply);
    ASSERT_TRUE(parsed) << *reply;
    const jsonkit::Value* sdp = parsed.value().get("sdp");
    ASSERT_TRUE(sdp && sdp->as_string());
    auto applied = a.pc->set_remote_description({type, *sdp->as_string()});
    ASSERT_TRUE(applied) << applied.error();
    if (const jsonkit::Value* list = parsed.value().get("candidates"); list && list->as_array()) {
        for (const jsonkit::Value& c : *list->as_array()) {
            const jsonkit::Value* text = c.get("candidate");
            const jsonkit::Value* mid = c.get("sdpMid");
            if (text && text->as_string() && mid && mid->as_string()) {
                EXPECT_TRUE(a.pc->add_ice_candidate({*text->as_string(), *mid->as_string(), std::nullopt, std::nullopt}));
            }
        }
    }
}

std::vector<rtc::Candidate> gathered(Peer& a) {
    std::unique_lock lock(a.m);
    EXPECT_TRUE(a.cv.wait_for(lock, 20s, [&] { return a.gathered; }));
    return std::exchange(a.candidates, {});
}

// Writes voice and pictures and waits for both to come back.
void expect_echo(Peer& a) {
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        // A silent 20 ms Opus frame, and the key frame every 100 ms.
        const std::vector<std::uint8_t> silence = {0xf8, 0xff, 0xfe};
        auto au = keyframe();
        auto next = std::chrono::steady_clock::now();
        for (unsigned n = 0; !stop; ++n) {
            a.audio->write_sample(silence, 20ms);
            if (n % 5 == 0)
                a.video->write_sample(au, 100ms);
            next += 20ms;
            std::this_thread::sleep_until(next);
        }
    });
    std::vector<std::uint8_t> packet;
    auto echoed = [&](rtc::Codec codec) {
        auto end = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < end) {
            auto track = a.track(codec);
            if (!track) {
                std::this_thread::sleep_for(50ms);
                continue;
            }
            if (track->read(packet, 1s) == rtc::Read::Got) {
                auto rtp = read_rtp(packet);
                return rtp && !rtp->payload.empty();
            }
        }
        return false;
    };
    EXPECT_TRUE(echoed(rtc::Codec::Opus));
    EXPECT_TRUE(echoed(rtc::Codec::H264));
    EXPECT_EQ(a.pc->state(), rtc::State::Connected);
    stop = true;
    writer.join();
    a.pc->close();
}

TEST(Echo, AnIndependentPeerAnswersAndSendsTheMediaBack) {
    test_peer::EnvGuard env{{"SEVO_ICE_LOOPBACK", "1"}};
    EchoPeer echo;
    if (!echo.ready())
        GTEST_SKIP() << echo.why();
    Peer a;
    a.add_tracks();
    auto offer = a.pc->create_offer();
    ASSERT_TRUE(offer) << offer.error();
    ASSERT_TRUE(a.pc->set_local_description(offer.value()));
    echo.send_line(description_line(offer.value(), gathered(a)));
    apply_line(a, echo, rtc::SdpType::Answer);
    expect_echo(a);
}

} // namespace
