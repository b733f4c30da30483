/*
 * Sets up pairs of WebRTC connections in one process, carries their signalling by direct calls,
 * and reads back the media bytes that come out. The handlers a Peer installs write what they are
 * told into its fields under its mutex and signal its condition variable. A connection test adds
 * tracks, runs negotiate for the offer and answer, then pump, which moves candidates across until
 * a condition holds. The RTP and H.264 helpers share no state with the peers: read_rtp takes a
 * packet apart, and depacketize rebuilds NAL units from payloads into a list the caller keeps.
 */
#pragma once
// Connections under test with what their handlers saw, and the RTP pieces
// the tests read back.
#include "rtc/rtc.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/support.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace rtc_test {

using namespace std::chrono_literals;

// One connection with its local tracks and what its handlers reported.
struct Peer {
    std::shared_ptr<rtc::PeerConnection> pc;
    std::shared_ptr<rtc::LocalTrack> audio = rtc::LocalTrack::create(rtc::Codec::Opus);
    std::shared_ptr<rtc::LocalTrack> video = rtc::LocalTrack::create(rtc::Codec::H264);
    std::shared_ptr<rtc::Sender> audio_sender;
    std::shared_ptr<rtc::Sender> video_sender;

    std::mutex m;
    std::condition_variable cv;
    // Drained by take_candidates, while all_candidates keeps the full history for checks made
    // after pump has passed them on.
    std::vector<rtc::Candidate> candidates; // not yet handed to the other side
    std::vector<rtc::Candidate> all_candidates;
    bool gathered = false;
    std::vector<rtc::State> states;
    std::vector<std::shared_ptr<rtc::RemoteTrack>> tracks;

    explicit Peer(rtc::PeerConnection::Config config = {}) {
        auto made = rtc::PeerConnection::create(config);
        if (!made) {
            // GoogleTest's fatal assertions cannot be used in a constructor, so the failure is
            // recorded and pc stays null.
            ADD_FAILURE() << made.error();
            return;
        }
        pc = made.value();
        rtc::PeerConnection::Handlers h;
        // An empty optional marks the end of gathering, so it sets the flag and adds nothing to
        // the lists.
        h.on_candidate = [this](std::optional<rtc::Candidate> c) {
            std::lock_guard lock(m);
            if (c) {
                candidates.push_back(*c);
                all_candidates.push_back(*c);
            } else {
                gathered = true;
            }
            cv.notify_all();
        };
        h.on_state = [this](rtc::State s) {
            std::lock_guard lock(m);
            states.push_back(s);
            cv.notify_all();
        };
        h.on_track = [this](std::shared_ptr<rtc::RemoteTrack> t) {
            std::lock_guard lock(m);
            tracks.push_back(std::move(t));
            cv.notify_all();
        };
        pc->set_handlers(std::move(h));
    }

    // The fatal assertions need a void function and leave only this one, so a caller goes on after
    // a failure with the senders it did not reach still null.
    void add_tracks() {
        auto a = pc->add_track(audio);
        ASSERT_TRUE(a) << a.error();
        audio_sender = a.value();
        auto v = pc->add_track(video);
        ASSERT_TRUE(v) << v.error();
        video_sender = v.value();
    }

    std::vector<rtc::Candidate> take_candidates() {
        std::lock_guard lock(m);
        // Reading and emptying happen under one lock, so a candidate arriving meanwhile is either
        // in this batch or in the next, never lost or handed over twice.
        return std::exchange(candidates, {});
    }

    // Gives the first reported track of the codec, or null while none has been reported, so a null
    // may only mean that it is too early.
    std::shared_ptr<rtc::RemoteTrack> track(rtc::Codec codec) {
        std::lock_guard lock(m);
        for (auto& t : tracks)
            if (t->codec() == codec)
                return t;
        return nullptr;
    }
};

// Hands each side's candidates to the other until `done` holds or the time
// runs out (the whole test's budget: a busy machine may take long, and only
// a connection that never comes fails).
inline bool pump(Peer& a, Peer& b, const std::function<bool()>& done,
                 std::chrono::seconds limit = test_peer::kTestBudget) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        // Candidates go both ways before the condition is checked. A refused one does not end the
        // loop; it shows only if the condition is never met.
        for (auto [from, to] : {std::pair{&a, &b}, std::pair{&b, &a}})
            for (auto& c : from->take_candidates())
                (void)to->pc->add_ice_candidate(c);
        // Called with neither peer's mutex held, so the condition may lock them itself. With a
        // limit of zero it is not called at all.
        if (done())
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// Runs one full offer and answer in the order the roles require: each side applies its own
// description before the other side's reply reaches it. The offerer has a local offer pending only
// until the answer is applied, which the two has_local_offer checks pin down. Candidates are not
// exchanged here; pump does that afterwards.
inline void negotiate(Peer& offerer, Peer& answerer) {
    auto offer = offerer.pc->create_offer();
    ASSERT_TRUE(offer) << offer.error();
    ASSERT_TRUE(offerer.pc->set_local_description(offer.value()));
    EXPECT_TRUE(offerer.pc->has_local_offer());
    auto applied = answerer.pc->set_remote_description(offer.value());
    ASSERT_TRUE(applied) << applied.error();
    auto answer = answerer.pc->create_answer();
    ASSERT_TRUE(answer) << answer.error();
    ASSERT_TRUE(answerer.pc->set_local_description(answer.value()));
    auto done = offerer.pc->set_remote_description(answer.value());
    ASSERT_TRUE(done) << done.error();
    EXPECT_FALSE(offerer.pc->has_local_offer());
}

// The committed H.264 access unit: an IDR picture with its parameter sets
// (640×360, made by gst-launch-1.0 videotestsrc ! openh264enc).
inline std::vector<std::uint8_t> keyframe() {
    // Without the variable the file is looked for in the working directory.
    const char* dir = std::getenv("RTC_TEST_DATA");
    std::string bytes = test_peer::read_file(std::string(dir ? dir : ".") + "/keyframe.h264");
    return {bytes.begin(), bytes.end()};
}

// ---- RTP as the tests read it --------------------------------------------------

struct Rtp {
    bool marker = false;
    int pt = 0;
    std::uint16_t seq = 0;
    std::uint32_t timestamp = 0;
    std::uint32_t ssrc = 0;
    // Pairs of extension id and value bytes, in packet order; an id that occurs twice is kept
    // twice.
    std::vector<std::pair<int, std::vector<std::uint8_t>>> extensions; // one-byte form
    std::vector<std::uint8_t> payload;
};

inline std::optional<Rtp> read_rtp(const std::vector<std::uint8_t>& p) {
    // Twelve bytes is the fixed RTP header, and the top two bits of the first byte hold the
    // version, which must be 2.
    if (p.size() < 12 || (p[0] >> 6) != 2)
        return std::nullopt;
    Rtp r;
    r.marker = (p[1] & 0x80) != 0;
    // The marker shares this byte with the payload type: 0xEF reads as marker set and type 111.
    r.pt = p[1] & 0x7f;
    r.seq = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
    // The top byte is widened to unsigned first, since shifting a value of 0x80 or more by 24 as
    // an int would reach the sign bit.
    r.timestamp = static_cast<std::uint32_t>(p[4]) << 24 | p[5] << 16 | p[6] << 8 | p[7];
    r.ssrc = static_cast<std::uint32_t>(p[8]) << 24 | p[9] << 16 | p[10] << 8 | p[11];
    // The low four bits count the 4-byte contributing sources after the fixed header: a first byte
    // of 0x92 has two of them, so the extension header starts at 20.
    std::size_t at = 12 + 4u * (p[0] & 0x0f);
    if (p[0] & 0x10) {
        if (at + 4 > p.size())
            return std::nullopt;
        int profile = p[at] << 8 | p[at + 1];
        std::size_t words = static_cast<std::size_t>(p[at + 2] << 8 | p[at + 3]);
        // The length counts 32-bit words without the 4-byte extension header itself, so one word
        // puts the end 8 bytes after its start.
        std::size_t end = at + 4 + 4 * words;
        if (end > p.size())
            return std::nullopt;
        // Extensions under another profile are not listed, but their length still counts, so the
        // payload is found either way.
        if (profile == 0xBEDE) {
            for (std::size_t i = at + 4; i < end;) {
                // Zero bytes are padding between elements and carry no length.
                if (p[i] == 0) {
                    ++i;
                    continue;
                }
                int id = p[i] >> 4;
                // The length is stored less one: 0x51 is id 5 with two value bytes, and the next
                // element starts three bytes on.
                std::size_t len = (p[i] & 0x0f) + 1u;
                // An element running past the block ends the list; those already read stay, and
                // the payload is still taken.
                if (i + 1 + len > end)
                    break;
                r.extensions.push_back({id, {p.begin() + static_cast<long>(i + 1), p.begin() + static_cast<long>(i + 1 + len)}});
                i += 1 + len;
            }
        }
        at = end;
    }
    std::size_t end = p.size();
    if (p[0] & 0x20)
        end -= p.back();
    if (at > end)
        return std::nullopt;
    r.payload.assign(p.begin() + static_cast<long>(at), p.begin() + static_cast<long>(end));
    return r;
}

// The NAL units of an Annex B stream.
inline std::vector<std::vector<std::uint8_t>> nal_units(const std::vector<std::uint8_t>& s) {
    std::vector<std::vector<std::uint8_t>> out;
    // npos means no start code has been seen yet, so bytes ahead of the first one are dropped.
    std::size_t i = 0, start = std::string::npos;
    auto close = [&](std::size_t end) {
        if (start != std::string::npos) {
            // Trailing zeros are not part of a unit. This also removes the extra zero of a
            // four-byte start code, as the search matches only its last three bytes.
            while (end > start && s[end - 1] == 0)
                --end;
            out.emplace_back(s.begin() + static_cast<long>(start), s.begin() + static_cast<long>(end));
        }
    };
    while (i + 3 <= s.size()) {
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
            close(i);
            start = i + 3;
            i += 3;
        } else {
            ++i;
        }
    }
    close(s.size());
    return out;
}

// NAL units out of H.264 RTP payloads (single units, STAP-A, FU-A).
inline void depacketize(const std::vector<std::uint8_t>& p, std::vector<std::vector<std::uint8_t>>& nals) {
    // Fragments continue the last entry of nals, so the same list must be passed for each payload
    // of a stream, in sequence order.
    if (p.empty())
        return;
    int type = p[0] & 0x1f;
    if (type == 24) {
        // Each aggregated unit follows a two-byte size; one that claims more bytes than remain
        // ends the loop, and the earlier ones stay.
        for (std::size_t at = 1; at + 2 <= p.size();) {
            std::size_t size = static_cast<std::size_t>(p[at] << 8 | p[at + 1]);
            if (at + 2 + size > p.size())
                break;
            nals.emplace_back(p.begin() + static_cast<long>(at + 2), p.begin() + static_cast<long>(at + 2 + size));
            at += 2 + size;
        }
    } else if (type == 28 && p.size() >= 2) {
        // The start bit opens a new unit, whose header is put together from the upper three bits
        // of the first byte and the type in the second: 0x7C and 0x85 give 0x65, an IDR slice.
        if (p[1] & 0x80)
            nals.push_back({static_cast<std::uint8_t>((p[0] & 0xe0) | (p[1] & 0x1f))});
        if (!nals.empty())
            nals.back().insert(nals.back().end(), p.begin() + 2, p.end());
    } else {
        nals.push_back(p);
    }
}

} // namespace rtc_test
