/*
 * Runs WebRTC sessions on GStreamer and turns webrtcbin's signals, promises and pads into blocking
 * calls and handlers. An outgoing sample goes from write_sample to one Feeder per connection,
 * which stamps it and pushes it into the pipeline; incoming RTP is copied by the appsink callback
 * into a TrackImpl queue that read drains. The Core holds what the stack's callbacks need, and
 * they keep it alive by counted references, so a late callback still finds its state. Feeders drop
 * samples until configure_payloads sees stable signalling and a payload type for the codec, so
 * both descriptions must be set before media flows. close silences the handlers first, then wakes
 * the waiting readers and senders, and leaves the pipeline's shutdown to the loop thread.
 */
#include "rtc/rtc.hpp"
#include "core_base/env.hpp"

#include "gst_loop.hpp"
#include "ice_uri.hpp"
#include "stats_map.hpp"

#define GST_USE_UNSTABLE_API
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/video/video.h>
#include <gst/webrtc/webrtc.h>
#include <nice/agent.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <string_view>

// Each connection is a pipeline of its own around one webrtcbin. Local tracks
// enter it through an appsrc and a payloader per transceiver; each remote
// track leaves it through an appsink that hands the RTP packets over raw.
// Key-frame requests travel as GStreamer's force-key-unit events: upstream
// from a remote track's appsink they make the session send a PLI, and a
// peer's PLI or FIR arrives as one at the local video payloader.
namespace rtc {

using namespace std::chrono_literals;

namespace detail {

// For each answer of the stack. It always answers, but a description takes
// a certificate and transports made on its own threads, which a busy
// machine may run for seconds; an operation given up on leaves the
// connection waiting on an answer that is never sent.
constexpr auto kWait = 60s;
constexpr std::size_t kMaxPacket = 1u << 20;      // larger RTP packets are refused
constexpr std::size_t kTrackQueue = 512;          // packets kept for a lagging reader
constexpr guint kJitterLatencyMs = 40;            // the receive jitter buffers' depth
constexpr GstClockTime kResync = 200 * GST_MSECOND; // a writer this far behind the clock restarts its timeline
constexpr const char* kTwccUri = "http://www.ietf.org/id/draft-holmer-rmcat-transport-wide-cc-extensions-01";
// The two payload types are starting values for our own offers. A peer's offer that numbers the
// codecs differently replaces them per track in adopt_payload_types, so code past add_track must
// read PayloadOut::pt and not these constants.
constexpr int kOpusPt = 111;
constexpr int kH264Pt = 102;

// One local track's way into one connection.
struct Feeder {
    // Taken by push on the writer's thread and by configure_payloads and end on others. It is the
    // innermost lock: a connection's m_ and a track's m may be held while it is taken, so nothing
    // under it may reach for those two.
    std::mutex m;
    GstElement* appsrc = nullptr; // a reference of our own
    bool ready = false;           // negotiated: the payload type is known
    bool gone = false;
    // The time the next sample gets, in the pipeline's running time. Unset until the first sample
    // that passes, which starts the timeline at the clock.
    GstClockTime next = GST_CLOCK_TIME_NONE;
    // The samples' caps, given to the appsrc only once the payload type is
    // known: caps that reach the stack earlier fix the payload type it
    // answers an offer with.
    GstCaps* caps = nullptr;

    // Runs when the last holder lets go: the connection's Sent entry, or a write_sample that had
    // just locked its weak reference. caps is still set here only if negotiation never came to the
    // point of handing it to the appsrc.
    ~Feeder() {
        if (appsrc)
            gst_object_unref(appsrc);
        if (caps)
            gst_caps_unref(caps);
    }

    // `sample` holds the bytes; each connection's buffer shares them and
    // carries its own times.
    void push(GstBuffer* sample, std::chrono::microseconds duration) {
        // The lock is kept until the buffer is in the appsrc. Two writers thus cannot mix up their
        // times, and once end() has returned no push is still under way.
        std::lock_guard lock(m);
        if (gone || !ready)
            return;
        // An element has no clock before its pipeline has started and handed one out; a sample
        // written that early is dropped.
        GstClock* clock = gst_element_get_clock(appsrc);
        if (!clock)
            return;
        // Clock time less base time is the running time, the scale on which a live source stamps
        // its buffers.
        GstClockTime now = gst_clock_get_time(clock) - gst_element_get_base_time(appsrc);
        gst_object_unref(clock);
        // The timeline follows the samples' durations; a writer that paused
        // (a camera switched off) starts again at the clock's time, so the
        // peer's jitter buffer does not take its packets for late ones.
        if (next == GST_CLOCK_TIME_NONE || now > next + kResync)
            next = now;
        GstBuffer* buffer = gst_buffer_copy(sample);
        GST_BUFFER_PTS(buffer) = next;
        GST_BUFFER_DTS(buffer) = next;
        // Microseconds become nanoseconds: a 20 ms packet is 20000 × 1000. With next at 1.000 s
        // the packets get 1.000, 1.020 and 1.040 however unevenly they are written. If next is
        // then 1.060 s, a write at 1.200 s still gets 1.060, as it is within the 200 ms, while one
        // at 1.300 s restarts the timeline at 1.300.
        GstClockTime length = static_cast<GstClockTime>(duration.count()) * GST_USECOND;
        GST_BUFFER_DURATION(buffer) = length;
        next += length;
        // The appsrc takes over the buffer's reference, so it is not given back here.
        gst_app_src_push_buffer(GST_APP_SRC(appsrc), buffer);
    }

    // Final, unlike ready, which a renegotiation may switch off and on: gone is not cleared
    // anywhere. The elements stay where they are until the pipeline goes.
    void end() {
        std::lock_guard lock(m);
        gone = true;
    }
};

} // namespace detail


struct LocalTrack::Impl {
    Codec codec;
    std::mutex m;
    bool closed = false;
    // Weak, because the connection owns its feeders: closing it is enough to take it off the
    // track, and write_sample sweeps the expired entries. Guarded by m, like closed.
    std::vector<std::weak_ptr<detail::Feeder>> feeders;
};


namespace {

using detail::Feeder;
using namespace detail;

struct StructureFree {
    void operator()(GstStructure* s) const { gst_structure_free(s); }
};
using Structure = std::unique_ptr<GstStructure, StructureFree>;

struct SdpFree {
    void operator()(GstSDPMessage* m) const { gst_sdp_message_free(m); }
};
using Sdp = std::unique_ptr<GstSDPMessage, SdpFree>;

// The caps a transceiver offers: the codec with NACK, PLI and the
// transport-wide congestion feedback and its header extension.
GstCaps* codec_caps(Codec codec, int pt) {
    // The caller owns the returned caps. SDP names Opus with two channels whatever the stream
    // carries, so "2" here does not clash with the mono caps the appsrc gets. No NACK field is
    // offered for audio, in step with do-nack in add_track.
    if (codec == Codec::Opus)
        return gst_caps_new_simple("application/x-rtp", "media", G_TYPE_STRING, "audio", "encoding-name",
                                   G_TYPE_STRING, "OPUS", "clock-rate", G_TYPE_INT, 48000, "encoding-params",
                                   G_TYPE_STRING, "2", "payload", G_TYPE_INT, pt, "minptime", G_TYPE_STRING, "10",
                                   "useinbandfec", G_TYPE_STRING, "1", "rtcp-fb-transport-cc", G_TYPE_BOOLEAN,
                                   TRUE, "extmap-1", G_TYPE_STRING, kTwccUri, nullptr);
    // Packetization mode 1 and profile 42e01f appear in three places: here, in the capssetter of
    // add_track and in the ranking of payload_type_in. They must change together, or the stream's
    // caps no longer fit what was offered.
    return gst_caps_new_simple("application/x-rtp", "media", G_TYPE_STRING, "video", "encoding-name", G_TYPE_STRING,
                               "H264", "clock-rate", G_TYPE_INT, 90000, "payload", G_TYPE_INT, pt,
                               "packetization-mode", G_TYPE_STRING, "1", "profile-level-id", G_TYPE_STRING, "42e01f",
                               "level-asymmetry-allowed", G_TYPE_STRING, "1", "rtcp-fb-nack", G_TYPE_BOOLEAN, TRUE,
                               "rtcp-fb-nack-pli", G_TYPE_BOOLEAN, TRUE, "rtcp-fb-transport-cc", G_TYPE_BOOLEAN, TRUE,
                               "extmap-1", G_TYPE_STRING, kTwccUri, nullptr);
}

// What the payloader may put out: the codec, its payload type and the
// header extension (so the payloader writes the transport-wide numbers).
GstCaps* payloader_caps(Codec codec, int pt) {
    // Leaves out the profile, the packetization mode and the feedback fields, so that an encoder's
    // own profile passes the intersection in on_payloader_query. The extension number 1 must be
    // the one codec_caps offers. The caller owns the result.
    bool audio = codec == Codec::Opus;
    return gst_caps_new_simple("application/x-rtp", "media", G_TYPE_STRING, audio ? "audio" : "video",
                               "encoding-name", G_TYPE_STRING, audio ? "OPUS" : "H264", "clock-rate", G_TYPE_INT,
                               audio ? 48000 : 90000, "payload", G_TYPE_INT, pt, "extmap-1", G_TYPE_STRING, kTwccUri,
                               nullptr);
}

// ---- the sending side -------------------------------------------------------

class SenderImpl final : public Sender {
public:
    // Requests that pile up are answered as one: three PLIs raise the count to 3, the next call
    // returns Got and sets it to 0, since a single key frame serves them all. A request still
    // pending at the end is reported before Ended.
    Read wait_keyframe_request(std::chrono::milliseconds timeout) override {
        std::unique_lock lock(m_);
        cv_.wait_for(lock, timeout, [&] { return requests_ > 0 || ended_; });
        if (requests_ > 0) {
            requests_ = 0;
            return Read::Got;
        }
        return ended_ ? Read::Ended : Read::Timeout;
    }
    // Called from a pad probe on one of the stack's threads, so it does no more than count and
    // wake. Once the sender has ended, requests are ignored.
    void raise() {
        {
            std::lock_guard lock(m_);
            if (ended_)
                return;
            ++requests_;
        }
        cv_.notify_all();
    }
    // Wakes a caller in the middle of its timeout, so closing a connection does not have to wait
    // for it to run out.
    void end() {
        {
            std::lock_guard lock(m_);
            ended_ = true;
        }
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    unsigned requests_ = 0;
    bool ended_ = false;
};

// ---- the receiving side -----------------------------------------------------

class TrackImpl final : public RemoteTrack {
public:
    // Takes over the caller's reference to the pad; end() gives it back.
    TrackImpl(Codec codec, std::string mime, std::uint32_t ssrc, GstPad* sink)
        : codec_(codec), mime_(std::move(mime)), ssrc_(ssrc), sink_(sink) {}
    ~TrackImpl() override { end(); }

    Codec codec() const override { return codec_; }
    std::string mime_type() const override { return mime_.empty() ? RemoteTrack::mime_type() : mime_; }
    std::uint32_t ssrc() const override { return ssrc_; }

    // Packets still queued when the track ends are handed out first, and Ended follows when the
    // queue is empty. On Timeout and Ended `packet` keeps what it held. A timeout of zero polls.
    Read read(std::vector<std::uint8_t>& packet, std::chrono::milliseconds timeout) override {
        std::unique_lock lock(m_);
        cv_.wait_for(lock, timeout, [&] { return !queue_.empty() || ended_; });
        if (!queue_.empty()) {
            packet = std::move(queue_.front());
            queue_.pop_front();
            return Read::Got;
        }
        return ended_ ? Read::Ended : Read::Timeout;
    }

    // The pad gets a reference of its own under the lock, as end() may drop the track's at any
    // moment. The event is pushed outside the lock because it runs through the pipeline on this
    // thread, and push() and end() must not wait for that. After end() the call does nothing.
    void request_keyframe() override {
        GstPad* pad = nullptr;
        {
            std::lock_guard lock(m_);
            if (sink_)
                pad = GST_PAD(gst_object_ref(sink_));
        }
        if (!pad)
            return;
        // Travels up into the session, which sends the peer a PLI (asking
        // for all headers would make it a FIR).
        gst_pad_push_event(pad, gst_video_event_new_upstream_force_key_unit(GST_CLOCK_TIME_NONE, FALSE, 0));
        gst_object_unref(pad);
    }

    // 12 bytes is the fixed RTP header; anything shorter cannot be a packet. With 512 packets
    // waiting, the next one pushes out the oldest, so a slow reader sees a gap in the sequence
    // numbers and the streaming thread is not held up.
    void push(const std::uint8_t* data, std::size_t size) {
        if (size > kMaxPacket || size < 12)
            return;
        {
            std::lock_guard lock(m_);
            if (ended_)
                return;
            if (queue_.size() >= kTrackQueue)
                queue_.pop_front();
            queue_.emplace_back(data, data + size);
        }
        cv_.notify_one();
    }

    // May run several times: at end of stream, from close() and its later pass on the loop thread,
    // and from the destructors. Taking sink_ out under the lock makes sure the reference is given
    // back once. The queue is left alone for read to drain.
    void end() {
        GstPad* pad = nullptr;
        {
            std::lock_guard lock(m_);
            ended_ = true;
            pad = sink_;
            sink_ = nullptr;
        }
        if (pad)
            gst_object_unref(pad);
        cv_.notify_all();
    }

private:
    Codec codec_;
    std::string mime_; // empty when the caps named no media
    std::uint32_t ssrc_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::vector<std::uint8_t>> queue_;
    GstPad* sink_; // the appsink's pad, for key-frame requests
    bool ended_ = false;
};

// ---- the connection ---------------------------------------------------------

// What a payloader may put out. Its caps queries are answered here and not
// by the stack: the stack would answer with the codec preferences, whose
// fixed H.264 profile and level no encoder's stream caps could meet.
struct PayloadOut {
    Codec codec;
    // Written by the thread that sets a description and read by the query probe on the stack's
    // threads. The writers use exchange, whose old value tells them whether the payloader has to
    // be changed at all.
    std::atomic<int> pt;
};

// `data` is a shared_ptr on the heap, freed by drop_payload_out when the probe goes. HANDLED ends
// the query here with the result set, so it does not travel on to the stack; other kinds of query
// pass through.
GstPadProbeReturn on_payloader_query(GstPad*, GstPadProbeInfo* info, gpointer data) {
    GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
    auto& out = *static_cast<std::shared_ptr<PayloadOut>*>(data);
    if (GST_QUERY_TYPE(query) == GST_QUERY_CAPS) {
        GstCaps* filter = nullptr;
        gst_query_parse_caps(query, &filter);
        GstCaps* caps = payloader_caps(out->codec, out->pt.load());
        if (filter) {
            // The answer to a caps query has to lie within the asker's filter, and the filter's
            // order of preference is kept. The result is a new reference, so the unfiltered caps
            // are released first.
            GstCaps* both = gst_caps_intersect_full(filter, caps, GST_CAPS_INTERSECT_FIRST);
            gst_caps_unref(caps);
            caps = both;
        }
        gst_query_set_caps_result(query, caps);
        gst_caps_unref(caps);
        return GST_PAD_PROBE_HANDLED;
    }
    // Agreed to without looking at the caps: what the payloader may put out was already narrowed
    // by the caps query above.
    if (GST_QUERY_TYPE(query) == GST_QUERY_ACCEPT_CAPS) {
        gst_query_set_accept_caps_result(query, TRUE);
        return GST_PAD_PROBE_HANDLED;
    }
    return GST_PAD_PROBE_OK;
}

void drop_payload_out(gpointer data) { delete static_cast<std::shared_ptr<PayloadOut>*>(data); }

struct Sent {
    Codec codec;
    std::shared_ptr<Feeder> feeder;
    std::shared_ptr<SenderImpl> sender;
    std::shared_ptr<PayloadOut> out;
    GstElement* pay = nullptr; // owned by the pipeline
    GstWebRTCRTPTransceiver* transceiver = nullptr; // a reference of our own
    // The SSRC given to the payloader, kept so that stats() can tell which outgoing stream is
    // audio and which is video.
    std::uint32_t ssrc = 0;
};

// What signalling wants beside a local candidate. The stack's signal reports just the index of the
// media section, so both are looked up by that index.
struct MediaIds {
    std::string mid;
    std::string ufrag;
};

// What the stack's callbacks reach; it outlives the pipeline's signals.
struct Core {
    // Recursive, because a handler may call close() or set_handlers on its own thread, and both
    // take this lock. From another thread close() waits here for a running handler, which is how
    // it can promise that none is called after it returns.
    std::recursive_mutex handlers_m; // held while a handler runs
    PeerConnection::Handlers handlers;
    // Set by Connection::close alone and guarded by handlers_m. It is not the same as state being
    // Closed, which the stack may also report on its own.
    bool closed = false;
    std::atomic<State> state{State::New};
    // Written before the signals are connected and only read afterwards, so it needs no lock.
    bool loopback = false;

    // Guards the three vectors below. It is not recursive: release it before calling emit, since a
    // handler may come back through add_ice_candidate or stats(), which take it.
    std::mutex m;
    std::vector<std::shared_ptr<TrackImpl>> tracks;
    std::vector<MediaIds> local_ids;  // per m-line of the local description
    // One per media section of the remote description, empty where there is no mid, so that a
    // position in the vector is the section's index. add_ice_candidate searches it.
    std::vector<std::string> remote_mids;

    // The application may hold a track longer than the connection. Ending it here makes its
    // readers return Ended.
    ~Core() {
        for (auto& t : tracks)
            t->end();
    }

    // `closed` is tested under the same lock that is held during the call, so close() cannot slip
    // in between the test and the handler. The price is that one slow handler holds up the others
    // of this connection.
    template <class F> void emit(F&& call) {
        std::lock_guard lock(handlers_m);
        if (!closed)
            call(handlers);
    }

    // Closed stays: the stack's own last reports may race with close().
    void set_state(State s) {
        // A failed exchange reloads current and the test runs again, so a Closed stored meanwhile
        // by close() is not overwritten. A repeated state returns early and is not reported twice.
        State current = state.load();
        do {
            if (current == s || current == State::Closed)
                return;
        } while (!state.compare_exchange_weak(current, s));
        // The handler is called through a copy: if it calls set_handlers or close(), the stored
        // function is destroyed while it still runs. The candidate and track handlers are called
        // the same way.
        emit([&](PeerConnection::Handlers& h) {
            if (auto f = h.on_state)
                f(s);
        });
    }
};

using CoreRef = std::shared_ptr<Core>;

CoreRef& core_of(gpointer data) { return *static_cast<CoreRef*>(data); }
void drop_core(gpointer data, GClosure*) { delete static_cast<CoreRef*>(data); }
void drop_core_plain(gpointer data) { delete static_cast<CoreRef*>(data); }

// Each handler owns a CoreRef on the heap, which drop_core frees when the signal is disconnected
// or the element goes. G_CALLBACK casts the type away, so the callback's parameters must match the
// signal's by hand; a mismatch compiles.
template <class F> void connect_signal(GstElement* e, const char* signal, F callback, const CoreRef& core) {
    g_signal_connect_data(e, signal, G_CALLBACK(callback), new CoreRef(core), drop_core, GConnectFlags{});
}

State state_from(GstWebRTCPeerConnectionState s) {
    switch (s) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_NEW: return State::New;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING: return State::Connecting;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED: return State::Connected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED: return State::Disconnected;
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED: return State::Failed;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED: return State::Closed;
    }
    return State::New;
}

// The address of a candidate line ("candidate:F C proto prio ADDRESS port …").
std::string candidate_address(std::string_view line) {
    int index = 0;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        std::size_t start = i;
        while (i < line.size() && line[i] != ' ')
            ++i;
        if (index++ == 4)
            return std::string(line.substr(start, i - start));
    }
    return {};
}

// Runs on a thread of the stack, possibly before set_local_description has returned. The mid and
// the username fragment come from local_ids, which set_description fills beforehand; an index past
// its end, or an empty entry, leaves the optional fields unset and the candidate goes out with its
// index.
void on_ice_candidate(GstElement*, guint mline, gchar* text, gpointer data) {
    Core& core = *core_of(data);
    if (!text)
        return;
    std::string line = text;
    if (core.loopback && candidate_address(line) != "127.0.0.1")
        return;
    Candidate c;
    c.candidate = line.starts_with("candidate:") ? line : "candidate:" + line;
    c.sdp_mline_index = static_cast<std::uint16_t>(mline);
    {
        std::lock_guard lock(core.m);
        if (mline < core.local_ids.size()) {
            if (!core.local_ids[mline].mid.empty())
                c.sdp_mid = core.local_ids[mline].mid;
            if (!core.local_ids[mline].ufrag.empty())
                c.username_fragment = core.local_ids[mline].ufrag;
        }
    }
    core.emit([&](PeerConnection::Handlers& h) {
        if (auto f = h.on_candidate)
            f(std::move(c));
    });
}

// The notification carries no value, so the state is read back from the element. Just the change
// to complete is passed on, as the empty candidate that tells the application no more will follow.
void on_gathering(GstElement* webrtc, GParamSpec*, gpointer data) {
    GstWebRTCICEGatheringState s{};
    g_object_get(webrtc, "ice-gathering-state", &s, nullptr);
    if (s != GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE)
        return;
    core_of(data)->emit([&](PeerConnection::Handlers& h) {
        if (auto f = h.on_candidate)
            f(std::nullopt);
    });
}

void on_connection_state(GstElement* webrtc, GParamSpec*, gpointer data) {
    GstWebRTCPeerConnectionState s{};
    g_object_get(webrtc, "connection-state", &s, nullptr);
    core_of(data)->set_state(state_from(s));
}

// Runs on the streaming thread. TrackImpl::push copies the bytes, so the buffer can be unmapped
// and the sample released at once. A missing sample or a buffer that does not map is passed over
// with OK, because any error returned here would stop the whole stream.
GstFlowReturn on_sample(GstAppSink* sink, gpointer data) {
    auto& track = *static_cast<std::shared_ptr<TrackImpl>*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    if (GstBuffer* buffer = gst_sample_get_buffer(sample)) {
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            track->push(map.data, map.size);
            gst_buffer_unmap(buffer, &map);
        }
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

GstFlowReturn on_preroll(GstAppSink*, gpointer) { return GST_FLOW_OK; }

void on_track_eos(GstAppSink*, gpointer data) { (*static_cast<std::shared_ptr<TrackImpl>*>(data))->end(); }

void drop_track(gpointer data) { delete static_cast<std::shared_ptr<TrackImpl>*>(data); }

// webrtcbin also adds sink pads, the ones add_track requests, and those are skipped. Each source
// pad is one incoming stream and becomes one TrackImpl.
void on_pad_added(GstElement* webrtc, GstPad* pad, gpointer data) {
    if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    CoreRef core = core_of(data);
    // The current caps are there once a caps event has passed the pad; before that the query tells
    // what the pad could carry. Both return a reference that is released below.
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    // Names "H264" and "video" give H264 and the type "video/H264". Media "video" without an
    // encoding name also counts as H264, but leaves mime empty, so mime_type falls back on the
    // codec. An SSRC the caps do not carry stays 0, and stats() leaves such a track out of its
    // kinds.
    Codec codec = Codec::Opus;
    std::string mime;
    guint ssrc = 0;
    if (caps && !gst_caps_is_empty(caps)) {
        const GstStructure* s = gst_caps_get_structure(caps, 0);
        const char* name = gst_structure_get_string(s, "encoding-name");
        const char* media = gst_structure_get_string(s, "media");
        if (name && g_ascii_strcasecmp(name, "H264") == 0)
            codec = Codec::H264;
        else if (!name && media && std::string_view(media) == "video")
            codec = Codec::H264;
        if (name && media)
            mime = std::string(media) + "/" + name;
        gst_structure_get_uint(s, "ssrc", &ssrc);
    }
    if (caps)
        gst_caps_unref(caps);

    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    // Without sync the packets come out as they arrive and do not wait for their time on the
    // clock; without async a sink that has no data yet does not hold up the pipeline's change of
    // state. At 64 waiting buffers the oldest is dropped, so the streaming thread is not blocked.
    g_object_set(sink, "sync", FALSE, "async", FALSE, "emit-signals", FALSE, "max-buffers", 64u, "drop", TRUE, nullptr);
    GstPad* sink_pad = gst_element_get_static_pad(sink, "sink");
    auto track = std::make_shared<TrackImpl>(codec, std::move(mime), ssrc, GST_PAD(gst_object_ref(sink_pad)));
    GstAppSinkCallbacks callbacks{};
    callbacks.eos = on_track_eos;
    callbacks.new_preroll = on_preroll;
    callbacks.new_sample = on_sample;
    // Set before the pad is linked, so the first packet already finds its callback. The sink owns
    // the shared_ptr it is given and frees it through drop_track.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, new std::shared_ptr<TrackImpl>(track), drop_track);

    GstElement* pipeline = GST_ELEMENT(gst_element_get_parent(webrtc));
    if (!pipeline) {
        gst_object_unref(sink_pad);
        gst_object_unref(sink);
        return;
    }
    gst_bin_add(GST_BIN(pipeline), sink);
    // An element added to a running pipeline does not start by itself. It has to run before the
    // link is made, or the first packet meets a stopped sink and the flow ends there.
    gst_element_sync_state_with_parent(sink);
    bool linked = gst_pad_link(pad, sink_pad) == GST_PAD_LINK_OK;
    gst_object_unref(sink_pad);
    gst_object_unref(pipeline);
    if (!linked)
        return;
    {
        // Registered before the handler hears of it, so that a close() from inside the handler
        // already finds the track and ends it.
        std::lock_guard lock(core->m);
        core->tracks.push_back(track);
    }
    core->emit([&](PeerConnection::Handlers& h) {
        if (auto f = h.on_track)
            f(track);
    });
    // A track that arrives after close() is ended at once.
    if (core->state.load() == State::Closed)
        track->end();
}

// Runs on the loop thread. An error from any element of the pipeline counts as the failure of the
// connection, since all its media share that pipeline. The watch stays in place until close()
// destroys it.
gboolean on_bus(GstBus*, GstMessage* message, gpointer data) {
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
        core_of(data)->set_state(State::Failed);
    return G_SOURCE_CONTINUE;
}

// Sees the events that come up from the stack into the payloader. They are passed on unchanged;
// the probe just notes the key-frame requests for whoever waits on the Sender.
GstPadProbeReturn on_upstream_event(GstPad*, GstPadProbeInfo* info, gpointer data) {
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (event && gst_video_event_is_force_key_unit(event))
        (*static_cast<std::shared_ptr<SenderImpl>*>(data))->raise();
    return GST_PAD_PROBE_OK;
}

void drop_sender(gpointer data) { delete static_cast<std::shared_ptr<SenderImpl>*>(data); }

// ---- waiting for the stack's answers ---------------------------------------

struct Waiter {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
};

// Also called when a promise is interrupted or expires, so done means settled and not answered.
// ask looks at the promise's result to tell the cases apart.
void promise_changed(GstPromise*, gpointer data) {
    auto& w = *static_cast<std::shared_ptr<Waiter>*>(data);
    {
        std::lock_guard lock(w->m);
        w->done = true;
    }
    w->cv.notify_all();
}

void drop_waiter(gpointer data) { delete static_cast<std::shared_ptr<Waiter>*>(data); }

std::string error_text(const GstStructure* reply) {
    GError* error = nullptr;
    if (!gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr) || !error)
        return "refused";
    std::string text = error->message ? error->message : "refused";
    g_error_free(error);
    return text;
}

// Runs one operation of webrtcbin and waits for its promise (at most kWait).
// The reply, if any; an error text when the stack refused or did not answer.
template <class Emit> core_base::Result<Structure, std::string> ask(std::string_view what, Emit emit) {
    // The caller must hold none of the connection's locks: the wait can be long, and the stack's
    // callbacks may need those locks before it can answer. The promise's reference made here is
    // given back on each way out.
    auto waiter = std::make_shared<Waiter>();
    GstPromise* promise = gst_promise_new_with_change_func(promise_changed, new std::shared_ptr<Waiter>(waiter),
                                                           drop_waiter);
    emit(promise);
    bool answered = false;
    {
        std::unique_lock lock(waiter->m);
        // The predicate covers an answer that came while emit was still running: done is then
        // already set and the wait returns at once.
        answered = waiter->cv.wait_for(lock, kWait, [&] { return waiter->done; });
    }
    if (!answered) {
        // Marks the promise so that a reply coming later is ignored.
        gst_promise_interrupt(promise);
        gst_promise_unref(promise);
        return core_base::err(std::string(what) + ": the stack did not answer within " + std::to_string(kWait.count()) + " s");
    }
    GstPromiseResult result = gst_promise_wait(promise);
    // The reply belongs to the promise, hence the copy before the promise is released. A promise
    // may be answered without any reply, as for a description that was accepted; the result is
    // then an empty pointer that counts as success, and create() checks for it.
    const GstStructure* reply = result == GST_PROMISE_RESULT_REPLIED ? gst_promise_get_reply(promise) : nullptr;
    Structure copy(reply ? gst_structure_copy(reply) : nullptr);
    gst_promise_unref(promise);
    if (result != GST_PROMISE_RESULT_REPLIED)
        return core_base::err(std::string(what) + ": the stack gave no answer");
    // A refused operation still counts as replied, with the reason in an "error" field, so the
    // promise's result alone is not enough.
    if (copy && gst_structure_has_field(copy.get(), "error"))
        return core_base::err(std::string(what) + ": " + error_text(copy.get()));
    return copy;
}

// webrtcbin's libnice agent (a reference of the caller's), or none.
NiceAgent* nice_agent_of(GstElement* webrtc) {
    GstWebRTCICE* ice = nullptr;
    g_object_get(webrtc, "ice-agent", &ice, nullptr);
    NiceAgent* agent = nullptr;
    if (ice) {
        g_object_get(ice, "agent", &agent, nullptr);
        gst_object_unref(ice);
    }
    return agent;
}

GstWebRTCSDPType gst_type(SdpType type) {
    switch (type) {
    case SdpType::Offer: return GST_WEBRTC_SDP_TYPE_OFFER;
    case SdpType::Pranswer: return GST_WEBRTC_SDP_TYPE_PRANSWER;
    case SdpType::Answer: return GST_WEBRTC_SDP_TYPE_ANSWER;
    case SdpType::Rollback: return GST_WEBRTC_SDP_TYPE_ROLLBACK;
    case SdpType::Unspecified: break;
    }
    // Reached for Unspecified, which parse_sdp has refused before set_description comes here.
    return GST_WEBRTC_SDP_TYPE_OFFER;
}

// The SDP read by the stack's parser; refused unless it has a version line
// and at least one media section.
core_base::Result<Sdp, std::string> parse_sdp(const Description& d) {
    if (d.type == SdpType::Unspecified)
        return core_base::err(std::string("the description has no type"));
    if (d.type == SdpType::Rollback)
        return core_base::err(std::string("rollback is not supported"));
    if (d.sdp.empty())
        return core_base::err(std::string("the SDP is empty"));
    GstSDPMessage* raw = nullptr;
    if (gst_sdp_message_new_from_text(d.sdp.c_str(), &raw) != GST_SDP_OK || !raw)
        return core_base::err(std::string("the SDP does not read"));
    Sdp sdp(raw);
    // The parser can report success for text that holds nothing usable, so the version line and a
    // media section are asked for as well. The Sdp above already owns the message and frees it on
    // refusal.
    const char* version = gst_sdp_message_get_version(raw);
    if (!version || !*version || gst_sdp_message_medias_len(raw) == 0)
        return core_base::err(std::string("the SDP does not read"));
    return sdp;
}

std::string text_of(const GstSDPMessage* sdp) {
    gchar* text = gst_sdp_message_as_text(sdp);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

// The payload type the peer takes the codec at in a media section: for
// H.264 the one in packetization mode 1, the profile offered here first.
int payload_type_in(const GstSDPMedia* media, Codec codec) {
    // An H.264 format scores 1 for packetization mode 1 and 2 for profile 42e01f. Say the section
    // lists 102 (mode 1, 42001f), 108 (mode 0, 42e01f) and 109 (mode 1, 42e01f): they rank 1, 2
    // and 3, and 109 is returned; without it 108 wins. Equal ranks keep the first listed, which is
    // the peer's own preference. Without a match the result is -1.
    int best = -1;
    int best_rank = -1;
    guint n = gst_sdp_media_formats_len(media);
    for (guint i = 0; i < n; ++i) {
        const char* format = gst_sdp_media_get_format(media, i);
        int pt = format ? std::atoi(format) : -1;
        // An RTP payload type has seven bits, so 127 is the highest.
        if (pt < 0 || pt > 127)
            continue;
        GstCaps* caps = gst_sdp_media_get_caps_from_media(media, pt);
        if (!caps)
            continue;
        const GstStructure* s = gst_caps_get_structure(caps, 0);
        const char* name = gst_structure_get_string(s, "encoding-name");
        int rank = -1;
        if (name && g_ascii_strcasecmp(name, codec == Codec::Opus ? "OPUS" : "H264") == 0) {
            const char* mode = gst_structure_get_string(s, "packetization-mode");
            const char* profile = gst_structure_get_string(s, "profile-level-id");
            rank = codec == Codec::Opus ? 3
                                        : (mode && std::string_view(mode) == "1" ? 1 : 0) +
                                              (profile && g_ascii_strcasecmp(profile, "42e01f") == 0 ? 2 : 0);
        }
        // The name, mode and profile point into the caps, so these may be released only after the
        // ranking.
        gst_caps_unref(caps);
        if (rank > best_rank) {
            best = pt;
            best_rank = rank;
        }
    }
    return best;
}

// Whether the peer turned a media section down. Port 0 alone does not say
// so: a bundled offer gives every section but the first port 0 with
// "bundle-only", and those sections carry media like the first.
bool rejected(const GstSDPMedia* media) {
    // A section with port 9, the usual placeholder when ICE finds the address, is accepted at
    // once. Port 0 with "bundle-only" is accepted too, and port 0 without it is a refusal.
    if (gst_sdp_media_get_port(media) != 0)
        return false;
    for (guint i = 0; i < gst_sdp_media_attributes_len(media); ++i) {
        const GstSDPAttribute* a = gst_sdp_media_get_attribute(media, i);
        if (a && a->key && std::string_view(a->key) == "bundle-only")
            return false;
    }
    return true;
}

// Owns the pipeline and the bus watch from construction until close() hands them to the loop
// thread. m_ may be held while a track's or a feeder's lock is taken, not the other way round, and
// it is released before each call of ask.
class Connection final : public PeerConnection {
public:
    Connection(CoreRef core, GstElement* pipeline, GstElement* webrtc, GSource* bus_watch)
        : core_(std::move(core)), pipeline_(pipeline), webrtc_(webrtc), bus_watch_(bus_watch) {}
    ~Connection() override { close(); }

    // Waits for a handler running on another thread, so the old handlers are out of use when it
    // returns. After close() new handlers are discarded.
    void set_handlers(Handlers handlers) override {
        std::lock_guard lock(core_->handlers_m);
        if (!core_->closed)
            core_->handlers = std::move(handlers);
    }

    core_base::Result<std::shared_ptr<Sender>, std::string> add_track(std::shared_ptr<LocalTrack> track) override;
    core_base::Result<Description, std::string> create_offer() override { return create("offer"); }
    core_base::Result<Description, std::string> create_answer() override { return create("answer"); }
    core_base::Result<void, std::string> set_local_description(const Description& d) override {
        return set_description(d, true);
    }
    core_base::Result<void, std::string> set_remote_description(const Description& d) override {
        return set_description(d, false);
    }
    core_base::Result<void, std::string> add_ice_candidate(const Candidate& candidate) override;

    bool has_remote_description() const override {
        // Holding m_ keeps webrtc_ alive during the query: close() sets closed_ under this lock
        // before it posts the pipeline's end. The property returns a copy that has to be freed.
        std::lock_guard lock(m_);
        if (closed_)
            return false;
        GstWebRTCSessionDescription* d = nullptr;
        g_object_get(webrtc_, "remote-description", &d, nullptr);
        if (!d)
            return false;
        gst_webrtc_session_description_free(d);
        return true;
    }

    bool has_local_offer() const override {
        std::lock_guard lock(m_);
        if (closed_)
            return false;
        GstWebRTCSignalingState s{};
        g_object_get(webrtc_, "signaling-state", &s, nullptr);
        return s == GST_WEBRTC_SIGNALING_STATE_HAVE_LOCAL_OFFER;
    }

    State state() const override { return core_->state.load(); }

    core_base::Result<Stats, std::string> stats() override {
        if (is_closed())
            return core_base::err(std::string("the connection is closed"));
        // No pad is named, so the report covers the whole connection.
        auto reply = ask("statistics", [&](GstPromise* p) { g_signal_emit_by_name(webrtc_, "get-stats", nullptr, p); });
        if (!reply)
            return std::move(reply).take_err();
        // Maps each known SSRC to "audio" or "video" for the conversion of the report. An SSRC of
        // 0 stands for unknown and is left out, or several unknown tracks would share one entry.
        std::map<std::uint32_t, std::string> kinds;
        {
            std::lock_guard lock(m_);
            for (const Sent& s : sent_)
                kinds[s.ssrc] = s.codec == Codec::Opus ? "audio" : "video";
        }
        {
            std::lock_guard lock(core_->m);
            for (const auto& t : core_->tracks)
                if (t->ssrc() != 0)
                    kinds[t->ssrc()] = t->codec() == Codec::Opus ? "audio" : "video";
        }
        return stats::from_report(reply.value().get(), kinds);
    }

    void close() override;

private:
    bool is_closed() const {
        std::lock_guard lock(m_);
        return closed_;
    }
    core_base::Result<Description, std::string> create(const char* kind);
    core_base::Result<void, std::string> set_description(const Description& d, bool local);
    void configure_payloads();
    void adopt_payload_types(const GstSDPMessage* offer);

    CoreRef core_;
    GstElement* pipeline_;
    GstElement* webrtc_; // owned by the pipeline
    GSource* bus_watch_;
    mutable std::mutex m_; // guards closed_ and sent_
    bool closed_ = false;
    std::vector<Sent> sent_;
};

// Builds a chain of appsrc, payloader and filter and links it to a new webrtcbin pad. No sample
// passes yet: the feeder is not ready and its appsrc has no caps until configure_payloads has run.
// m_ is held throughout, so close() either comes first and refuses the track or finds the finished
// entry in sent_.
core_base::Result<std::shared_ptr<Sender>, std::string> Connection::add_track(std::shared_ptr<LocalTrack> track) {
    if (!track)
        return core_base::err(std::string("no track"));
    std::lock_guard lock(m_);
    if (closed_)
        return core_base::err(std::string("the connection is closed"));
    Codec codec = track->codec();
    int pt = codec == Codec::Opus ? kOpusPt : kH264Pt;

    GstElement* src = gst_element_factory_make("appsrc", nullptr);
    GstElement* pay = gst_element_factory_make(codec == Codec::Opus ? "rtpopuspay" : "rtph264pay", nullptr);
    // Opus needs no rewriting of its caps; identity passes them through and keeps the chain at
    // three elements, so the linking below is the same for both codecs.
    GstElement* filter = codec == Codec::H264 ? gst_element_factory_make("capssetter", nullptr)
                                              : gst_element_factory_make("identity", nullptr);
    // Nothing is in the pipeline yet, so the elements that could be made are released by hand.
    // After gst_bin_add_many the pipeline owns them.
    if (!src || !pay || !filter) {
        for (GstElement* e : {src, pay, filter})
            if (e)
                gst_object_unref(e);
        return core_base::err(std::string("a GStreamer element is missing"));
    }
    // The feeder stamps the buffers itself, so the appsrc must not.
    g_object_set(src, "format", GST_FORMAT_TIME, "is-live", TRUE, "do-timestamp", FALSE, "max-buffers",
                 static_cast<guint64>(64), nullptr);
    // With 64 buffers waiting the oldest is dropped. A stalled pipeline thus costs samples but
    // does not block the writer, who may be feeding other connections as well.
    gst_util_set_object_arg(G_OBJECT(src), "leaky-type", "downstream");
    // An SSRC of our own choice, so that the statistics can name each
    // stream's kind.
    std::uint32_t ssrc = g_random_int_range(1, G_MAXINT32);
    g_object_set(pay, "pt", static_cast<guint>(pt), "ssrc", static_cast<guint>(ssrc), nullptr);
    if (codec == Codec::H264) {
        // -1 repeats the parameter sets with every key frame, so a peer that joins late or lost
        // the first ones can start decoding there. The aggregation packs small units together
        // without waiting for the next frame.
        g_object_set(pay, "config-interval", -1, nullptr);
        gst_util_set_object_arg(G_OBJECT(pay), "aggregate-mode", "zero-latency");
    }
    auto out = std::make_shared<PayloadOut>();
    out->codec = codec;
    out->pt = pt;
    GstPad* pay_src = gst_element_get_static_pad(pay, "src");
    gst_pad_add_probe(pay_src, GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM, on_payloader_query,
                      new std::shared_ptr<PayloadOut>(out), drop_payload_out);
    gst_object_unref(pay_src);
    if (codec == Codec::H264) {
        // The stack accepts only the profile it offered; the encoder's own
        // profile-level-id (its SPS, e.g. 42c01f) is taken for that one:
        // both mean constrained baseline to any decoder.
        GstCaps* setter = gst_caps_new_simple("application/x-rtp", "profile-level-id", G_TYPE_STRING, "42e01f",
                                              "packetization-mode", G_TYPE_STRING, "1", nullptr);
        // With replace off, the two fields are written over the incoming caps and the rest, such
        // as the payload type and the SSRC, is kept.
        g_object_set(filter, "caps", setter, "join", TRUE, "replace", FALSE, nullptr);
        gst_caps_unref(setter);
    }

    gst_bin_add_many(GST_BIN(pipeline_), src, pay, filter, nullptr);
    if (!gst_element_link_many(src, pay, filter, nullptr))
        return core_base::err(std::string("the sending elements do not link"));
    // Requesting a sink pad makes webrtcbin create the transceiver, which is then read from the
    // pad. The order of these requests sets the order of the media sections in an offer, hence
    // audio first.
    GstPad* sink = gst_element_request_pad_simple(webrtc_, "sink_%u");
    GstPad* filter_src = gst_element_get_static_pad(filter, "src");
    bool linked = sink && gst_pad_link(filter_src, sink) == GST_PAD_LINK_OK;
    gst_object_unref(filter_src);
    GstWebRTCRTPTransceiver* transceiver = nullptr;
    if (sink) {
        g_object_get(sink, "transceiver", &transceiver, nullptr);
        gst_object_unref(sink);
    }
    if (!linked || !transceiver) {
        if (transceiver)
            gst_object_unref(transceiver);
        return core_base::err(std::string("the stack gave no transceiver for the track"));
    }
    GstCaps* prefs = codec_caps(codec, pt);
    // Retransmissions for video only: a voice packet resent arrives after
    // its time in the jitter buffer.
    g_object_set(transceiver, "direction", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV, "codec-preferences", prefs,
                 "do-nack", codec == Codec::H264, nullptr);
    gst_caps_unref(prefs);

    auto sender = std::make_shared<SenderImpl>();
    GstPad* pay_out = gst_element_get_static_pad(pay, "src");
    // Sits on the payloader's source pad, the point where the stack's upstream events enter this
    // chain. The probe holds its own reference to the sender.
    gst_pad_add_probe(pay_out, GST_PAD_PROBE_TYPE_EVENT_UPSTREAM, on_upstream_event,
                      new std::shared_ptr<SenderImpl>(sender), drop_sender);
    gst_object_unref(pay_out);

    // Elements added to a running pipeline stay stopped until they are told to follow its state.
    for (GstElement* e : {src, pay, filter})
        gst_element_sync_state_with_parent(e);

    // States what write_sample must be given: mono Opus, or H.264 with start codes and one whole
    // access unit per buffer. The reference passes to the feeder.
    GstCaps* src_caps =
        codec == Codec::Opus
            ? gst_caps_new_simple("audio/x-opus", "channel-mapping-family", G_TYPE_INT, 0, "channels", G_TYPE_INT, 1,
                                  "rate", G_TYPE_INT, 48000, nullptr)
            : gst_caps_new_simple("video/x-h264", "stream-format", G_TYPE_STRING, "byte-stream", "alignment",
                                  G_TYPE_STRING, "au", nullptr);
    auto feeder = std::make_shared<Feeder>();
    feeder->appsrc = GST_ELEMENT(gst_object_ref(src));
    feeder->caps = src_caps;
    sent_.push_back(Sent{codec, feeder, sender, out, pay, transceiver, ssrc});
    {
        // The test for closed and the registration happen under one lock. Otherwise a
        // LocalTrack::close on another thread could fall between them and leave a feeder it never
        // ended. sent_ already holds the feeder, so the track's weak reference is good from the
        // start.
        std::lock_guard track_lock(track->impl().m);
        if (track->impl().closed)
            feeder->end();
        else
            track->impl().feeders.push_back(feeder);
    }
    return std::shared_ptr<Sender>(sender);
}

core_base::Result<Description, std::string> Connection::create(const char* kind) {
    if (is_closed())
        return core_base::err(std::string("the connection is closed"));
    // `kind` serves twice: "offer" makes the signal "create-offer" and is also the field of the
    // reply that holds the description.
    std::string signal = std::string("create-") + kind;
    auto reply = ask(signal, [&](GstPromise* p) { g_signal_emit_by_name(webrtc_, signal.c_str(), nullptr, p); });
    if (!reply)
        return std::move(reply).take_err();
    GstWebRTCSessionDescription* d = nullptr;
    if (!reply.value() ||
        !gst_structure_get(reply.value().get(), kind, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &d, nullptr) || !d)
        return core_base::err(signal + ": the stack gave no description");
    // Nothing is applied yet: the caller passes the description to set_local_description, which
    // also starts the gathering of candidates.
    Description out{std::string_view(kind) == "offer" ? SdpType::Offer : SdpType::Answer, text_of(d->sdp)};
    gst_webrtc_session_description_free(d);
    return out;
}

// The order matters: the identifiers are stored and a remote offer's payload types adopted before
// the stack acts on the description, and the payloaders are configured after it has accepted it.
core_base::Result<void, std::string> Connection::set_description(const Description& d, bool local) {
    if (is_closed())
        return core_base::err(std::string("the connection is closed"));
    auto sdp = parse_sdp(d);
    if (!sdp)
        return std::move(sdp).take_err();
    {
        // Kept before the stack sees the description: candidates may be
        // reported before the operation's answer reaches us.
        std::lock_guard lock(core_->m);
        guint n = gst_sdp_message_medias_len(sdp.value().get());
        if (local)
            core_->local_ids.clear();
        else
            core_->remote_mids.clear();
        for (guint i = 0; i < n; ++i) {
            const GstSDPMedia* media = gst_sdp_message_get_media(sdp.value().get(), i);
            const char* mid = gst_sdp_media_get_attribute_val(media, "mid");
            if (local) {
                // The fragment may stand in the media section or once for the whole session; the
                // section's own goes first.
                const char* ufrag = gst_sdp_media_get_attribute_val(media, "ice-ufrag");
                if (!ufrag)
                    ufrag = gst_sdp_message_get_attribute_val(sdp.value().get(), "ice-ufrag");
                core_->local_ids.push_back({mid ? mid : "", ufrag ? ufrag : ""});
            } else {
                core_->remote_mids.push_back(mid ? mid : "");
            }
        }
    }
    if (!local && d.type == SdpType::Offer)
        adopt_payload_types(sdp.value().get());
    // The description takes over the parsed SDP, hence the release; freeing desc below frees both.
    GstWebRTCSessionDescription* desc = gst_webrtc_session_description_new(gst_type(d.type), sdp.value().release());
    const char* signal = local ? "set-local-description" : "set-remote-description";
    auto reply = ask(signal, [&](GstPromise* p) { g_signal_emit_by_name(webrtc_, signal, desc, p); });
    gst_webrtc_session_description_free(desc);
    if (!reply)
        return std::move(reply).take_err();
    // Called after each description but does its work on the last one: after a local offer
    // signalling is in have-local-offer and it returns, and with the peer's answer it is stable
    // and the samples may start.
    configure_payloads();
    return core_base::ok;
}

// An offer that numbers the codecs otherwise: the transceivers take its
// numbers before the stack sees it. The stack matches an offer against the
// codec preferences payload type and all, and on a mismatch answers without
// NACK and the congestion feedback.
void Connection::adopt_payload_types(const GstSDPMessage* offer) {
    std::lock_guard lock(m_);
    if (closed_)
        return;
    // Pairs the tracks with the sections of their kind in order. With two Opus tracks and an offer
    // of audio, video, audio, the first takes section 0 and the second section 2. A section is
    // used up even when the codec is not found in it; the track then keeps its number.
    std::vector<bool> taken(gst_sdp_message_medias_len(offer), false);
    for (Sent& s : sent_) {
        for (guint i = 0; i < taken.size(); ++i) {
            const GstSDPMedia* media = gst_sdp_message_get_media(offer, i);
            const char* kind = gst_sdp_media_get_media(media);
            if (taken[i] || !kind || std::string_view(kind) != (s.codec == Codec::Opus ? "audio" : "video"))
                continue;
            taken[i] = true;
            int pt = payload_type_in(media, s.codec);
            // If the offer has H.264 at 125 and we hold 102, the exchange returns 102 and both the
            // preferences and the payloader move to 125. If it has 102 as well, nothing is
            // touched. A missing codec gives -1, and the first test then spares the stored number.
            if (pt >= 0 && s.out->pt.exchange(pt) != pt) {
                GstCaps* prefs = codec_caps(s.codec, pt);
                g_object_set(s.transceiver, "codec-preferences", prefs, nullptr);
                gst_caps_unref(prefs);
                g_object_set(s.pay, "pt", static_cast<guint>(pt), nullptr);
            }
            break;
        }
    }
}

// Once both descriptions are in place, each payloader sends at the payload
// type the peer asked for, and the samples start to flow.
void Connection::configure_payloads() {
    std::lock_guard lock(m_);
    if (closed_)
        return;
    GstWebRTCSignalingState state{};
    g_object_get(webrtc_, "signaling-state", &state, nullptr);
    // Between an offer and its answer the payload types are not settled, so nothing is changed;
    // the call that completes the exchange does the work.
    if (state != GST_WEBRTC_SIGNALING_STATE_STABLE)
        return;
    GstWebRTCSessionDescription* remote = nullptr;
    g_object_get(webrtc_, "current-remote-description", &remote, nullptr);
    if (!remote)
        return;
    for (Sent& s : sent_) {
        // A transceiver not yet tied to a media section reports the largest unsigned value, which
        // fails the range test below and skips the track until a later negotiation places it.
        guint mline = G_MAXUINT;
        g_object_get(s.transceiver, "mlineindex", &mline, nullptr);
        if (mline >= gst_sdp_message_medias_len(remote->sdp))
            continue;
        const GstSDPMedia* media = gst_sdp_message_get_media(remote->sdp, mline);
        int pt = rejected(media) ? -1 : payload_type_in(media, s.codec);
        // Taken before anything changes, so that push sees the payload type, the caps and ready
        // together: no buffer can reach the appsrc ahead of its caps.
        std::lock_guard feed_lock(s.feeder->m);
        // Refused, or without our codec: the samples are dropped from here on. A later negotiation
        // that takes the section up again sets ready once more.
        if (pt < 0) {
            s.feeder->ready = false;
            continue;
        }
        if (s.out->pt.exchange(pt) != pt) {
            // The payloader fixes its output caps once. Marking the pad makes it negotiate again,
            // so that the next packets carry the new number. When adopt_payload_types has already
            // set it, the exchange finds no difference and this is skipped.
            g_object_set(s.pay, "pt", static_cast<guint>(pt), nullptr);
            GstPad* pad = gst_element_get_static_pad(s.pay, "src");
            gst_pad_mark_reconfigure(pad);
            gst_object_unref(pad);
        }
        // Done once per feeder: the appsrc keeps its own hold on the caps, and the null pointer
        // stops later negotiations from setting them again.
        if (s.feeder->caps) {
            g_object_set(s.feeder->appsrc, "caps", s.feeder->caps, nullptr);
            gst_caps_unref(s.feeder->caps);
            s.feeder->caps = nullptr;
        }
        s.feeder->ready = true;
    }
    gst_webrtc_session_description_free(remote);
}

core_base::Result<void, std::string> Connection::add_ice_candidate(const Candidate& candidate) {
    if (is_closed())
        return core_base::err(std::string("the connection is closed"));
    if (!has_remote_description())
        return core_base::err(std::string("no remote description yet"));
    std::string_view text = candidate.candidate;
    if (text.starts_with("candidate:"))
        text.remove_prefix(10);
    // The index wins over the mid. With neither, section 0 is taken, the first of the bundle.
    guint mline = 0;
    if (candidate.sdp_mline_index) {
        mline = *candidate.sdp_mline_index;
    } else if (candidate.sdp_mid) {
        // With remote mids "audio" and "video", a candidate for "video" gets index 1. An unknown
        // mid is an error, since guessing a section could give the candidate to the wrong
        // transport.
        std::lock_guard lock(core_->m);
        bool found = false;
        for (std::size_t i = 0; i < core_->remote_mids.size(); ++i)
            if (core_->remote_mids[i] == *candidate.sdp_mid) {
                mline = static_cast<guint>(i);
                found = true;
                break;
            }
        if (!found)
            return core_base::err(std::string("the candidate names an unknown media section"));
    }
    if (text.empty()) {
        // The end of the peer's candidates.
        g_signal_emit_by_name(webrtc_, "add-ice-candidate", mline, nullptr);
        return core_base::ok;
    }
    std::string line = "candidate:" + std::string(text);
    // webrtcbin takes any text silently; libnice's own parser decides first.
    NiceAgent* agent = nice_agent_of(webrtc_);
    if (!agent)
        return core_base::err(std::string("the ICE agent is missing"));
    // libnice reads the line in its SDP attribute form.
    std::string attribute = "a=" + line;
    NiceCandidate* parsed = nice_agent_parse_remote_candidate_sdp(agent, 1, attribute.c_str());
    g_object_unref(agent);
    if (!parsed)
        return core_base::err(std::string("the candidate does not read"));
    // The parsed candidate served as a verdict alone; the stack gets the text and reads it again.
    nice_candidate_free(parsed);
    g_signal_emit_by_name(webrtc_, "add-ice-candidate", mline, line.c_str());
    return core_base::ok;
}

// The first caller does the work and any later one returns at the top, so the destructor may call
// it after an explicit close(). No two of the connection's locks are held together here, which
// leaves no order to get wrong.
void Connection::close() {
    {
        std::lock_guard lock(core_->handlers_m);
        if (core_->closed)
            return;
        core_->closed = true;
        // Frees what the handlers captured, which may include a reference back to this connection.
        // A handler that is calling close() right now goes on in its own copy.
        core_->handlers = {};
    }
    // Stored directly and not through set_state: closing is not reported to the handlers, and
    // set_state will not leave Closed again.
    core_->state.store(State::Closed);
    std::vector<Sent> sent;
    {
        std::lock_guard lock(m_);
        closed_ = true;
        // Taken out under the lock and ended outside it. Destroying the entries at the end drops
        // the last lasting references to the feeders, which is how the local tracks lose sight of
        // this connection.
        sent.swap(sent_);
    }
    for (Sent& s : sent) {
        s.feeder->end();
        s.sender->end();
        gst_object_unref(s.transceiver);
    }
    {
        std::lock_guard lock(core_->m);
        for (auto& t : core_->tracks)
            t->end();
    }
    // The pipeline stops on the loop thread: close() may be called from any
    // thread, and a streaming thread must never wait for its own end.
    gst::post([pipeline = pipeline_, watch = bus_watch_, core = core_] {
        // From here the task owns the pipeline and the watch. The watch goes first, so errors
        // raised while the pipeline stops are no longer delivered.
        g_source_destroy(watch);
        g_source_unref(watch);
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(pipeline);
        // A pad may have been added between the pass in close() and this point. With the pipeline
        // stopped no more can come, so this pass reaches the last of them.
        std::lock_guard lock(core->m);
        for (auto& t : core->tracks)
            t->end();
    });
}

} // namespace

// ---- local tracks -------------------------------------------------------------

std::shared_ptr<LocalTrack> LocalTrack::create(Codec codec) {
    auto impl = std::make_unique<Impl>();
    impl->codec = codec;
    return std::make_shared<LocalTrack>(std::move(impl));
}
LocalTrack::LocalTrack(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LocalTrack::~LocalTrack() = default;
Codec LocalTrack::codec() const { return impl_->codec; }

std::string RemoteTrack::mime_type() const { return codec() == Codec::H264 ? "video/H264" : "audio/opus"; }

// The feeders are collected under the lock and fed outside it, so adding or closing the track does
// not wait for the pushes. A track closed in between still returns true here, but its feeders are
// ended and drop the sample.
bool LocalTrack::write_sample(std::span<const std::uint8_t> data, std::chrono::microseconds duration) {
    std::vector<std::shared_ptr<detail::Feeder>> feeders;
    {
        std::lock_guard lock(impl_->m);
        if (impl_->closed)
            return false;
        auto& list = impl_->feeders;
        std::erase_if(list, [](const std::weak_ptr<detail::Feeder>& f) { return f.expired(); });
        for (auto& f : list)
            if (auto strong = f.lock())
                feeders.push_back(std::move(strong));
    }
    if (feeders.empty() || data.empty())
        return true;
    // The bytes are copied once, whatever the number of connections, so the caller may reuse its
    // memory as soon as this returns.
    GstBuffer* sample = gst_buffer_new_memdup(data.data(), data.size());
    for (auto& f : feeders)
        f->push(sample, duration);
    gst_buffer_unref(sample);
    return true;
}

// The feeders are ended under the same lock that add_track uses to register one, so none is
// missed. The connections keep their transceivers; they just get no more samples from this track.
void LocalTrack::close() {
    std::lock_guard lock(impl_->m);
    impl_->closed = true;
    for (auto& f : impl_->feeders)
        if (auto strong = f.lock())
            strong->end();
    impl_->feeders.clear();
}

// ---- making a connection --------------------------------------------------------

namespace {

// The receive jitter buffers ask again for a packet that is missing, not for
// the one they guess should come next: a picture that changes seldom comes
// far less often than its timestamps' spacing, and the guess would give its
// first packet up as lost (and drop it when it comes) at every picture.
void on_element_added(GstBin*, GstBin*, GstElement* element, gpointer) {
    // The jitter buffers are made deep inside webrtcbin when streams appear, and no pointer to
    // them is handed out. The pipeline's signal for elements added at any depth catches each one
    // as it is made, known by its factory's name.
    GstElementFactory* factory = gst_element_get_factory(element);
    if (factory && std::string_view(GST_OBJECT_NAME(factory)) == "rtpjitterbuffer")
        g_object_set(element, "rtx-next-seqnum", FALSE, nullptr);
}

} // namespace

core_base::Result<std::shared_ptr<PeerConnection>, std::string> PeerConnection::create(const Config& config) {
    std::string why;
    if (!gst::start(&why))
        return core_base::err(why);
    auto core = std::make_shared<Core>();
    core->loopback = core_base::env::has("SEVO_ICE_LOOPBACK");

    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* webrtc = gst_element_factory_make("webrtcbin", nullptr);
    if (!pipeline || !webrtc) {
        if (pipeline)
            gst_object_unref(pipeline);
        if (webrtc)
            gst_object_unref(webrtc);
        return core_base::err(std::string("webrtcbin cannot be made"));
    }
    // The pipeline now owns webrtc, so the failures below have to release the pipeline alone.
    gst_bin_add(GST_BIN(pipeline), webrtc);
    g_signal_connect(pipeline, "deep-element-added", G_CALLBACK(on_element_added), nullptr);
    // All media share one transport, so there is one set of candidates and one DTLS handshake for
    // the whole connection.
    gst_util_set_object_arg(G_OBJECT(webrtc), "bundle-policy", "max-bundle");
    g_object_set(webrtc, "latency", kJitterLatencyMs, nullptr);
    if (config.relay_only)
        gst_util_set_object_arg(G_OBJECT(webrtc), "ice-transport-policy", "relay");

    auto fail = [&](std::string text) -> core_base::Result<std::shared_ptr<PeerConnection>, std::string> {
        gst_object_unref(pipeline);
        return core_base::err(std::move(text));
    };

    ice::Uris uris = ice::uris(config.ice_servers);
    if (uris.stun)
        g_object_set(webrtc, "stun-server", uris.stun->c_str(), nullptr);
    for (const std::string& uri : uris.turn) {
        gboolean added = FALSE;
        g_signal_emit_by_name(webrtc, "add-turn-server", uri.c_str(), &added);
        // The URI holds the credential: it goes into no error text.
        if (!added)
            return fail("the ICE agent refused a TURN server");
    }
    if (core->loopback) {
        // Host candidates on the loopback address alone: the agent gathers
        // on the addresses it is given instead of every interface's.
        NiceAgent* agent = nice_agent_of(webrtc);
        if (!agent)
            return fail("the ICE agent is missing");
        NiceAddress address;
        nice_address_init(&address);
        nice_address_set_from_string(&address, "127.0.0.1");
        // Must come before gathering starts, which is when a local description is set.
        // on_ice_candidate checks the address again before it reports a candidate.
        nice_agent_add_local_address(agent, &address);
        g_object_unref(agent);
    }

    // Connected before the pipeline starts and before the caller can set a description, so no
    // candidate, state or pad is missed.
    connect_signal(webrtc, "on-ice-candidate", on_ice_candidate, core);
    connect_signal(webrtc, "notify::ice-gathering-state", on_gathering, core);
    connect_signal(webrtc, "notify::connection-state", on_connection_state, core);
    connect_signal(webrtc, "pad-added", on_pad_added, core);

    GstBus* bus = gst_pipeline_get_bus(GST_PIPELINE(pipeline));
    // The watch holds its own reference to the bus. Attached to the loop's context it runs on_bus
    // on that thread, the same one that destroys it in close().
    GSource* watch = gst_bus_create_watch(bus);
    g_source_set_callback(watch, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(on_bus)),
                          new CoreRef(core), drop_core_plain);
    g_source_attach(watch, gst::context());
    gst_object_unref(bus);

    // The pipeline runs from the start, still without media. Tracks are added to it as it plays,
    // and the clock that Feeder::push needs is there by then.
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        g_source_destroy(watch);
        g_source_unref(watch);
        return fail("the connection's pipeline does not start");
    }
    // The connection takes over the pipeline and the watch; webrtc stays borrowed from the
    // pipeline.
    return std::shared_ptr<PeerConnection>(std::make_shared<Connection>(core, pipeline, webrtc, watch));
}

} // namespace rtc
