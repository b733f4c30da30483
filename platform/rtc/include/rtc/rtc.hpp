#pragma once
// WebRTC peer connections behind an interface of our own: ICE with STUN and
// TURN, DTLS-SRTP, RTP and RTCP (NACK, PLI and FIR, sender and receiver
// reports, transport-wide congestion feedback) and SDP offers and answers.
// The call engine writes encoded frames into local tracks, each shared by
// every connection it was added to, and reads the peers' RTP raw from remote
// tracks. No data channels.
//
// Threads: the handlers run on the stack's own threads and must not block;
// the operations may be called from any thread and wait for the stack (at
// most a few seconds) before they return.
#include "core_base/result.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rtc {

struct IceServer {
    std::vector<std::string> urls; // "stun:…", "turn:…?transport=udp", "turns:…"
    std::string username;
    std::string credential;
};

enum class SdpType : std::uint8_t { Unspecified, Offer, Pranswer, Answer, Rollback };
// "offer", "pranswer", "answer", "rollback", "Unspecified".
std::string_view sdp_type_name(SdpType type);
// The type a description's "type" names; Unspecified for anything else.
SdpType sdp_type_from(std::string_view name);

struct Description {
    SdpType type = SdpType::Unspecified;
    std::string sdp;
};

// A local or remote ICE candidate in its signalling form.
struct Candidate {
    std::string candidate; // "candidate:…" (a leading "candidate:" is optional on input)
    std::optional<std::string> sdp_mid;
    std::optional<std::uint16_t> sdp_mline_index;
    std::optional<std::string> username_fragment;
};

enum class State : std::uint8_t { New, Connecting, Connected, Disconnected, Failed, Closed };
// "new", "connecting", "connected", "disconnected", "failed", "closed".
std::string_view state_name(State state);

enum class Codec : std::uint8_t { Opus, H264 };

class PeerConnection;

// An outgoing track of encoded samples: Opus packets (48 kHz, mono) or H.264
// access units in Annex B form (90 kHz clock). A sample written once goes to
// every connection the track was added to; with none, it is dropped.
class LocalTrack {
public:
    static std::shared_ptr<LocalTrack> create(Codec codec);
    ~LocalTrack();
    Codec codec() const;
    // One encoded frame lasting `duration`. False once the track is closed.
    bool write_sample(std::span<const std::uint8_t> data, std::chrono::microseconds duration);
    // Every later write fails.
    void close();

    struct Impl;
    explicit LocalTrack(std::unique_ptr<Impl> impl);
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

enum class Read : std::uint8_t { Got, Timeout, Ended };

// A peer's incoming track: its RTP packets as they arrived, header included.
class RemoteTrack {
public:
    virtual ~RemoteTrack() = default;
    virtual Codec codec() const = 0;
    // The media type the peer negotiated for it, such as "video/H264" or
    // "audio/opus"; by default the one its codec stands for.
    virtual std::string mime_type() const;
    virtual std::uint32_t ssrc() const = 0;
    // Waits at most `timeout` for the next packet; Ended once the connection
    // or the track is gone and no packet is left.
    virtual Read read(std::vector<std::uint8_t>& packet, std::chrono::milliseconds timeout) = 0;
    // Asks the sending peer for a key frame (a picture loss indication).
    virtual void request_keyframe() = 0;
};

// The sending side of one local track on one connection.
class Sender {
public:
    virtual ~Sender() = default;
    // Waits at most `timeout` for the peer's next key-frame request (PLI or
    // FIR); Ended once the connection is closed.
    virtual Read wait_keyframe_request(std::chrono::milliseconds timeout) = 0;
};

// One entry of a statistics report, by the names of the W3C statistics
// ("remote-inbound-rtp" with "fractionLost" and "roundTripTime",
// "candidate-pair" with "nominated", "currentRoundTripTime",
// "localCandidateId" and "remoteCandidateId", "local-candidate" and
// "remote-candidate" with "candidateType" as "Host", "ServerReflexive",
// "PeerReflexive", "Relay", "inbound-rtp" and "outbound-rtp" with "kind" and
// their counters). Seconds for times, 0..1 for fractions.
struct StatsEntry {
    std::string id;
    std::string type;
    std::vector<std::pair<std::string, std::variant<double, std::string, bool>>> fields;

    const double* number(std::string_view name) const;
    const std::string* text(std::string_view name) const;
    const bool* flag(std::string_view name) const;
};
using Stats = std::vector<StatsEntry>;

class PeerConnection {
public:
    struct Config {
        std::vector<IceServer> ice_servers;
        // Only relayed candidates are used (no host or reflexive paths).
        bool relay_only = false;
    };
    struct Handlers {
        // A local candidate, or nothing once gathering has ended.
        std::function<void(std::optional<Candidate>)> on_candidate;
        std::function<void(State)> on_state;
        std::function<void(std::shared_ptr<RemoteTrack>)> on_track;
    };

    // A connection with the stack's default codecs (Opus and H.264 among
    // them), NACK, PLI, reports and transport-wide congestion feedback. With
    // SEVO_ICE_LOOPBACK set, host candidates are gathered on 127.0.0.1 only.
    static core_base::Result<std::shared_ptr<PeerConnection>, std::string> create(const Config& config);
    virtual ~PeerConnection() = default;

    // Set before any operation; replaced handlers are not called again.
    virtual void set_handlers(Handlers handlers) = 0;
    // Adds a send-and-receive transceiver carrying the track; audio first.
    virtual core_base::Result<std::shared_ptr<Sender>, std::string> add_track(std::shared_ptr<LocalTrack> track) = 0;

    virtual core_base::Result<Description, std::string> create_offer() = 0;
    virtual core_base::Result<Description, std::string> create_answer() = 0;
    virtual core_base::Result<void, std::string> set_local_description(const Description& description) = 0;
    virtual core_base::Result<void, std::string> set_remote_description(const Description& description) = 0;
    // Refused while no remote description is set; an empty candidate text
    // ends the remote candidates.
    virtual core_base::Result<void, std::string> add_ice_candidate(const Candidate& candidate) = 0;
    virtual bool has_remote_description() const = 0;
    // Whether a local offer waits for its answer ("have-local-offer").
    virtual bool has_local_offer() const = 0;
    virtual State state() const = 0;
    virtual core_base::Result<Stats, std::string> stats() = 0;
    // Ends the connection; the handlers are not called afterwards.
    virtual void close() = 0;
};

} // namespace rtc
