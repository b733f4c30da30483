#pragma once
// What the picture tests share: colour-bar camera files made by the media
// framework's own tools, the bars' colours as that framework draws them,
// RTP packets made from access units, and a remote track fed by the test.
#include "sevo_app/call/media.hpp"
#include "sevo_app/call/video.hpp"

#include "rtc/rtc.hpp"
#include "test_peer/support.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <utility>
#include <condition_variable>

namespace video_test {

namespace fs = std::filesystem;
using namespace sevo_app::call;
using namespace sevo_app::call::media;

inline bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// `frames` frames of videotestsrc's `pattern`, written by gst-launch-1.0 as
// raw frames (`format` a raw caps format such as YUY2) or, with `jpeg`, as
// JPEG pictures back to back.
inline fs::path gst_frames(const fs::path& dir, const std::string& pattern, const std::string& format, unsigned w,
                           unsigned h, unsigned frames, bool jpeg) {
    const fs::path out = dir / (pattern + "-" + format + "-" + std::to_string(w) + (jpeg ? ".mjpeg" : ".raw"));
    // Cameras code their YUV by BT.601 whatever the size; the framework
    // would take BT.709 for large pictures unless told.
    const std::string caps = "video/x-raw,format=" + format + ",width=" + std::to_string(w) +
                             ",height=" + std::to_string(h) + ",framerate=30/1" +
                             (format.rfind("RGB", 0) == 0 ? "" : ",colorimetry=bt601");
    const std::string cmd = "gst-launch-1.0 -q videotestsrc pattern=" + pattern + " num-buffers=" +
                            std::to_string(frames) + " ! " + caps + (jpeg ? " ! jpegenc quality=90" : "") +
                            " ! filesink location=" + out.string();
    EXPECT_TRUE(run(cmd)) << cmd;
    return out;
}

// SMPTE bars' top part: seven bars across the width.
using BarMeans = std::array<std::array<double, 3>, 7>;

// The mean red, green and blue of each bar's middle, from a packed picture
// with `step` bytes a pixel in the order `r, g, b` offsets.
inline BarMeans bar_means(const std::uint8_t* px, unsigned w, unsigned h, unsigned step, unsigned r, unsigned g,
                          unsigned b) {
    BarMeans out{};
    for (unsigned bar = 0; bar < 7; ++bar) {
        const unsigned x0 = (bar * w) / 7 + w / 28, x1 = ((bar + 1) * w) / 7 - w / 28;
        double sum[3] = {0, 0, 0};
        unsigned n = 0;
        for (unsigned y = h / 10; y < h * 6 / 10; ++y)
            for (unsigned x = x0; x < x1; ++x, ++n) {
                const std::uint8_t* p = px + (std::size_t(y) * w + x) * step;
                sum[0] += p[r];
                sum[1] += p[g];
                sum[2] += p[b];
            }
        for (int c = 0; c < 3; ++c)
            out[bar][c] = sum[c] / n;
    }
    return out;
}

// The bars as the framework itself draws them in RGB.
inline BarMeans reference_bars(const fs::path& dir, unsigned w, unsigned h) {
    const auto file = gst_frames(dir, "smpte", "RGB", w, h, 1, false);
    const std::string bytes = test_peer::read_file(file);
    EXPECT_GE(bytes.size(), std::size_t(w) * h * 3);
    return bar_means(reinterpret_cast<const std::uint8_t*>(bytes.data()), w, h, 3, 0, 1, 2);
}

inline void expect_bars(const BarMeans& got, const BarMeans& want, double tolerance = 12) {
    for (unsigned bar = 0; bar < 7; ++bar)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[bar][c], want[bar][c], tolerance) << "bar " << bar << " channel " << c;
}

inline BarMeans bgra_bars(const event::Frame& f) {
    return bar_means(f.bgra.data(), f.width, f.height, 4, 2, 1, 0);
}

// One RTP packet: version 2, payload type 96, SSRC 0x1234.
inline std::vector<std::uint8_t> rtp(std::uint16_t seq, bool marker, std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> p = {0x80, std::uint8_t((marker ? 0x80 : 0) | 96), std::uint8_t(seq >> 8),
                                   std::uint8_t(seq), 0, 0, 0, 0, 0, 0, 0x12, 0x34};
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}

// The NAL units of an Annex B access unit (3- or 4-byte start codes).
inline std::vector<std::vector<std::uint8_t>> nal_units(std::span<const std::uint8_t> u) {
    std::vector<std::vector<std::uint8_t>> out;
    std::size_t i = 0, start = std::string::npos;
    while (i + 3 <= u.size()) {
        if (u[i] == 0 && u[i + 1] == 0 && u[i + 2] == 1) {
            if (start != std::string::npos) {
                std::size_t end = i;
                while (end > start && u[end - 1] == 0) --end;
                out.emplace_back(u.begin() + std::ptrdiff_t(start), u.begin() + std::ptrdiff_t(end));
            }
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    if (start != std::string::npos && start < u.size())
        out.emplace_back(u.begin() + std::ptrdiff_t(start), u.end());
    return out;
}

// An access unit as RTP: parameter sets together in one STAP-A, NAL units
// over `mtu` bytes in FU-A fragments, the rest one to a packet; the marker
// on the last packet.
inline std::vector<std::vector<std::uint8_t>> packetize(std::span<const std::uint8_t> unit, std::uint16_t& seq,
                                                        std::size_t mtu = 1200) {
    std::vector<std::vector<std::uint8_t>> payloads;
    std::vector<std::uint8_t> stap;
    for (auto& nal : nal_units(unit)) {
        const std::uint8_t type = nal[0] & 0x1F;
        if (type == 7 || type == 8) {
            if (stap.empty()) stap.push_back(std::uint8_t((nal[0] & 0xE0) | 24));
            stap.push_back(std::uint8_t(nal.size() >> 8));
            stap.push_back(std::uint8_t(nal.size()));
            stap.insert(stap.end(), nal.begin(), nal.end());
            continue;
        }
        if (!stap.empty()) payloads.push_back(std::exchange(stap, {}));
        if (nal.size() <= mtu) {
            payloads.push_back(nal);
            continue;
        }
        for (std::size_t at = 1; at < nal.size(); at += mtu) {
            const std::size_t n = std::min(mtu, nal.size() - at);
            std::vector<std::uint8_t> fu = {std::uint8_t((nal[0] & 0xE0) | 28),
                                            std::uint8_t((at == 1 ? 0x80 : 0) | (at + n == nal.size() ? 0x40 : 0) |
                                                         type)};
            fu.insert(fu.end(), nal.begin() + std::ptrdiff_t(at), nal.begin() + std::ptrdiff_t(at + n));
            payloads.push_back(std::move(fu));
        }
    }
    if (!stap.empty()) payloads.push_back(std::move(stap));
    std::vector<std::vector<std::uint8_t>> out;
    for (std::size_t i = 0; i < payloads.size(); ++i) out.push_back(rtp(seq++, i + 1 == payloads.size(), payloads[i]));
    return out;
}

// A peer's camera track fed by the test; ends once the test says so and
// every packet has been read.
class FakeTrack final : public rtc::RemoteTrack {
public:
    rtc::Codec codec() const override { return rtc::Codec::H264; }
    std::uint32_t ssrc() const override { return 0x1234; }
    rtc::Read read(std::vector<std::uint8_t>& packet, std::chrono::milliseconds timeout) override {
        std::unique_lock lock(mu_);
        if (!cv_.wait_for(lock, timeout, [&] { return !queue_.empty() || ended_; })) return rtc::Read::Timeout;
        if (queue_.empty()) return rtc::Read::Ended;
        packet = std::move(queue_.front());
        queue_.pop_front();
        return rtc::Read::Got;
    }
    void request_keyframe() override {
        std::lock_guard lock(mu_);
        ++requests_;
    }
    void push(std::vector<std::uint8_t> packet) {
        std::lock_guard lock(mu_);
        queue_.push_back(std::move(packet));
        cv_.notify_all();
    }
    void end() {
        std::lock_guard lock(mu_);
        ended_ = true;
        cv_.notify_all();
    }
    int requests() {
        std::lock_guard lock(mu_);
        return requests_;
    }

private:
    std::mutex mu_;
    std::condition_variable cv_;
    std::deque<std::vector<std::uint8_t>> queue_;
    bool ended_ = false;
    int requests_ = 0;
};

// Every event waiting on the channel.
inline std::vector<Event> drain(EventChannel& events) {
    std::vector<Event> out;
    while (auto e = events.try_recv()) out.push_back(std::move(*e));
    return out;
}

// Every event as it was sent: the channel keeps only the newest undelivered
// picture of each peer, so a test that counts pictures takes each one as it
// comes, on the sender's thread.
class KeepAll {
public:
    explicit KeepAll(EventChannel& events) : kept_(std::make_shared<Kept>()), events_(events) {
        events.set_waker([kept = kept_, channel = &events] { kept->take(*channel); });
    }
    std::vector<Event> drain() {
        kept_->take(events_);
        std::lock_guard lock(kept_->mu);
        return std::exchange(kept_->events, {});
    }

private:
    struct Kept {
        std::mutex mu;
        std::vector<Event> events;
        void take(EventChannel& channel) {
            std::lock_guard lock(mu);
            while (auto e = channel.try_recv()) events.push_back(std::move(*e));
        }
    };
    std::shared_ptr<Kept> kept_;
    EventChannel& events_;
};

} // namespace video_test
