// One sound stream on a threaded main loop of its own: the loop's thread is
// the stream's real-time thread and runs both the data and the error
// callbacks, under the loop's lock. Small fragments keep the way from the
// device to the callback short.
#include "capture/sound.hpp"

#include <pulse/pulseaudio.h>

#include <atomic>
#include <cstring>
#include <utility>

namespace capture {

namespace {

// Shared by the streams of the whole process and read on their loop threads, hence atomic; null
// means nobody watches.
std::atomic<StreamWatch> stream_watch{nullptr};

// Called on the real-time thread for each block, so the watch must return quickly. The pointer is
// loaded once, so a watch cleared meanwhile can't turn null between the test and the call.
void tell_watch(const std::string& id, bool recording, std::span<const float> samples, std::uint16_t channels) {
    if (const auto watch = stream_watch.load(std::memory_order_acquire))
        watch(StreamData{id, recording, samples, channels});
}

// 10 ms of sound per fragment, and a playback buffer of 40 ms: as little as
// the server keeps fed without underruns on a loaded machine.
constexpr std::uint32_t kFragmentMs = 10;
constexpr std::uint32_t kPlayBufferMs = 40;
// One allowance for the whole open: reaching the server and starting the stream share these five
// seconds.
constexpr pa_usec_t kOpenTimeoutUs = 5 * PA_USEC_PER_SEC;

// The callbacks get a bare pointer to this object, so it must stay at one address from open until
// stop has returned. The caller's thread and the loop's thread share its fields; once the loop
// runs, the lock guards them.
class PulseStream final : public SoundStream {
public:
    PulseStream(bool recording, RecordCallback on_record, PlayCallback on_play, StreamErrorCallback on_error)
        : recording_(recording), on_record_(std::move(on_record)), on_play_(std::move(on_play)),
          on_error_(std::move(on_error)) {}
    ~PulseStream() override { stop(); }
    PulseStream(const PulseStream&) = delete;
    PulseStream& operator=(const PulseStream&) = delete;

    // Connects and starts the stream; the error text on failure.
    std::optional<std::string> open(const std::string& id, SoundFormat format) {
        // Any early return leaves what was made so far in the members, and stop() releases it;
        // open_stream calls that on failure.
        loop_ = pa_threaded_mainloop_new();
        if (!loop_)
            return std::string("the sound loop cannot be made");
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "sevo");
        if (!context_)
            return std::string("the sound server cannot be reached");
        // Set before connecting, so that a state change can wake the waits below.
        pa_context_set_state_callback(context_, &PulseStream::on_context_state, this);
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return error_text();
        if (pa_threaded_mainloop_start(loop_) < 0)
            return std::string("the sound loop cannot be started");
        // Tells stop() that there is a thread to lock against and to end. After a failure above
        // this line it goes straight to the releases.
        running_ = true;

        pa_threaded_mainloop_lock(loop_);
        // Every failure from here on must give the lock back. The text is an argument, so
        // error_text() has read the context's error before the unlock.
        auto failed = [&](std::string text) {
            pa_threaded_mainloop_unlock(loop_);
            return std::optional<std::string>(std::move(text));
        };
        timer_ = pa_context_rttime_new(context_, pa_rtclock_now() + kOpenTimeoutUs, &PulseStream::on_timeout, this);
        // Success is tested before failure, and the state is read afresh after each wake, so a
        // signal for something else does no harm.
        if (!wait_for([&] { return pa_context_get_state(context_) == PA_CONTEXT_READY; },
                      [&] { return !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)); }))
            return failed(timed_out_ ? "the sound server did not answer" : error_text());

        pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, format.rate, std::uint8_t(format.channels)};
        if (!pa_sample_spec_valid(&spec))
            return failed("unusable sound format");
        // Stored before the stream connects, because the data callbacks read both.
        channels_ = format.channels;
        id_ = id;
        stream_ = pa_stream_new(context_, recording_ ? "sevo-record" : "sevo-play", &spec, nullptr);
        if (!stream_)
            return failed(error_text());
        pa_stream_set_state_callback(stream_, &PulseStream::on_stream_state, this);
        pa_buffer_attr attr;
        std::memset(&attr, 0xff, sizeof attr); // (uint32_t) -1: the server's choice
        // For 48000 Hz stereo floats this is 384000 / 1000 = 384 bytes, so a fragment is 3840
        // bytes and the playback buffer 15360.
        const auto bytes_per_ms = std::uint32_t(pa_bytes_per_second(&spec) / 1000);
        // The first flag has the server fit the device's latency to the sizes asked for. The
        // second keeps the stream on its device: when that goes, the stream ends and is reported
        // instead of moving to another one.
        const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
        int connected;
        if (recording_) {
            attr.fragsize = kFragmentMs * bytes_per_ms;
            pa_stream_set_read_callback(stream_, &PulseStream::on_readable, this);
            connected = pa_stream_connect_record(stream_, id.c_str(), &attr, flags);
        } else {
            attr.tlength = kPlayBufferMs * bytes_per_ms;
            attr.minreq = kFragmentMs * bytes_per_ms;
            attr.prebuf = 0; // play at once, silence included: never wait for data
            pa_stream_set_write_callback(stream_, &PulseStream::on_writable, this);
            connected = pa_stream_connect_playback(stream_, id.c_str(), &attr, flags, nullptr, nullptr);
        }
        if (connected < 0)
            return failed(error_text());
        // The connection is watched as well, since losing the server ends the wait too.
        if (!wait_for([&] { return pa_stream_get_state(stream_) == PA_STREAM_READY; },
                      [&] { return !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)) ||
                                   !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)); }))
            return failed(timed_out_ ? "the sound server did not answer" : error_text());
        // Left running, the timer would fire later and set timed_out_ on a healthy stream.
        cancel_timer();
        // From here failures go to the error callback; up to now they were this method's return
        // value.
        open_ = true;
        pa_threaded_mainloop_unlock(loop_);
        return std::nullopt;
    }

    // Silences the callbacks under the lock, ends the thread, then releases stream, context and
    // loop in that order. Once it returns, no callback runs any more. It must not be called from
    // one of the stream's callbacks, as the loop's thread can't wait for its own end. A second
    // call, such as the destructor's, finds everything cleared and does nothing.
    void stop() override {
        if (running_) {
            pa_threaded_mainloop_lock(loop_);
            open_ = false;
            cancel_timer();
            if (stream_) {
                pa_stream_set_state_callback(stream_, nullptr, nullptr);
                pa_stream_set_read_callback(stream_, nullptr, nullptr);
                pa_stream_set_write_callback(stream_, nullptr, nullptr);
                pa_stream_disconnect(stream_);
            }
            // No null check is needed: running_ is set only after the context was made.
            pa_context_set_state_callback(context_, nullptr, nullptr);
            // The lock must be released before the stop, which waits for the thread; the thread
            // may need the lock to finish.
            pa_threaded_mainloop_unlock(loop_);
            pa_threaded_mainloop_stop(loop_);
            running_ = false;
        }
        if (stream_) {
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
        if (context_) {
            // The thread is gone by now, so the context is used without the lock.
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            context_ = nullptr;
        }
        if (loop_) {
            pa_threaded_mainloop_free(loop_);
            loop_ = nullptr;
        }
    }

private:
    std::string error_text() const {
        return context_ ? pa_strerror(pa_context_errno(context_)) : "the sound server cannot be reached";
    }

    // Waits under the loop's lock until `done` or `failed` holds, or the open
    // timer fires; true when done.
    template <class Done, class Failed> bool wait_for(Done done, Failed failed) {
        // Waiting lets go of the lock, so the loop's thread can run the callbacks that change the
        // state and signal; the lock is held again when the wait returns.
        while (!done()) {
            if (failed() || timed_out_)
                return false;
            pa_threaded_mainloop_wait(loop_);
        }
        return true;
    }

    void cancel_timer() {
        if (timer_) {
            // The timer belongs to the loop's API, so it has to be freed before the loop is.
            pa_threaded_mainloop_get_api(loop_)->time_free(timer_);
            timer_ = nullptr;
        }
    }

    // Once open, a failing stream or connection is the device gone or the
    // server lost: said once, then the stream stays silent.
    void failed_while_open(const char* otherwise) {
        // A lost server can fail both the context and the stream, each with its own callback;
        // reported_ lets just the first through. Before open_ is set, open() itself returns the
        // error.
        if (!open_ || reported_)
            return;
        reported_ = true;
        // A stream the server ends with its device sets no error number.
        const int code = context_ ? pa_context_errno(context_) : PA_OK;
        if (on_error_)
            on_error_(code != PA_OK ? std::string(pa_strerror(code)) : std::string(otherwise));
    }

    static void on_context_state(pa_context* c, void* self) {
        auto* s = static_cast<PulseStream*>(self);
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(c)))
            s->failed_while_open("the sound server went away");
        pa_threaded_mainloop_signal(s->loop_, 0);
    }
    static void on_stream_state(pa_stream* st, void* self) {
        auto* s = static_cast<PulseStream*>(self);
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(st)))
            s->failed_while_open("the device went away");
        pa_threaded_mainloop_signal(s->loop_, 0);
    }
    static void on_timeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
        auto* s = static_cast<PulseStream*>(self);
        // Only marks and wakes: wait_for sees the flag and gives up.
        s->timed_out_ = true;
        pa_threaded_mainloop_signal(s->loop_, 0);
    }

    static void on_readable(pa_stream* st, std::size_t, void* self) {
        auto* s = static_cast<PulseStream*>(self);
        const void* data = nullptr;
        std::size_t bytes = 0;
        while (pa_stream_readable_size(st) > 0) {
            // Zero bytes means that nothing is queued, so there is no fragment to drop.
            if (pa_stream_peek(st, &data, &bytes) < 0 || bytes == 0)
                return;
            // A hole (no data but a length) is skipped like the server says.
            if (data && s->on_record_) {
                // The span points into the stream's own fragment and is good only until the drop
                // below; a callback must copy what it wants to keep.
                const std::span<const float> samples(static_cast<const float*>(data), bytes / sizeof(float));
                s->on_record_(samples, s->channels_);
                tell_watch(s->id_, true, samples, s->channels_);
            }
            // Holes are dropped too. Without this the next peek would return the same fragment and
            // the loop would not move on.
            pa_stream_drop(st);
        }
    }

    static void on_writable(pa_stream* st, std::size_t wanted, void* self) {
        auto* s = static_cast<PulseStream*>(self);
        while (wanted > 0) {
            void* data = nullptr;
            // In: the size wanted. Out: the size of the buffer granted, which may differ, hence
            // the loop.
            std::size_t bytes = wanted;
            if (pa_stream_begin_write(st, &data, &bytes) < 0 || !data || bytes == 0)
                return;
            const std::size_t frame = sizeof(float) * (s->channels_ ? s->channels_ : 1);
            // Only whole frames are written, or the channels would shift. In stereo a frame is 8
            // bytes, so 1001 bytes become 1000.
            bytes -= bytes % frame;
            if (bytes == 0) {
                // A buffer that was begun must be either written or cancelled.
                pa_stream_cancel_write(st);
                return;
            }
            // The buffer isn't cleared first, so the play callback has to fill all of it, with
            // zeros where it has no sound.
            std::span<float> out(static_cast<float*>(data), bytes / sizeof(float));
            if (s->on_play_)
                s->on_play_(out, s->channels_);
            else
                std::fill(out.begin(), out.end(), 0.0f);
            // Told after the filling and before the write, which hands the memory back.
            tell_watch(s->id_, false, out, s->channels_);
            if (pa_stream_write(st, data, bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                return;
            // More may have been written than was asked for; a plain subtraction would then wrap
            // around to a huge size.
            wanted = wanted > bytes ? wanted - bytes : 0;
        }
    }

    const bool recording_;
    RecordCallback on_record_;
    PlayCallback on_play_;
    StreamErrorCallback on_error_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_time_event* timer_ = nullptr;
    std::uint16_t channels_ = 1;
    std::string id_;
    bool running_ = false;   // the loop's thread runs
    bool open_ = false;      // past the start, under the loop's lock
    bool reported_ = false;  // the error callback was called
    bool timed_out_ = false; // the open took too long
};

// Moving the pointer leaves the stream at its address, so the callbacks' pointer to it stays
// valid.
core_base::Result<std::unique_ptr<SoundStream>, std::string>
open_stream(std::unique_ptr<PulseStream> stream, const std::string& id, SoundFormat format) {
    if (auto error = stream->open(id, format)) {
        stream->stop();
        return core_base::err(std::move(*error));
    }
    return std::unique_ptr<SoundStream>(std::move(stream));
}

} // namespace

// The release store pairs with the acquire load in tell_watch, so what was set up before this call
// is visible to the watch. Null turns it off.
void watch_streams(StreamWatch watch) {
    stream_watch.store(watch, std::memory_order_release);
}

core_base::Result<std::unique_ptr<SoundStream>, std::string>
record(const std::string& id, SoundFormat format, RecordCallback on_data, StreamErrorCallback on_error) {
    return open_stream(std::make_unique<PulseStream>(true, std::move(on_data), nullptr, std::move(on_error)), id,
                       format);
}

core_base::Result<std::unique_ptr<SoundStream>, std::string>
play(const std::string& id, SoundFormat format, PlayCallback on_data, StreamErrorCallback on_error) {
    return open_stream(std::make_unique<PulseStream>(false, nullptr, std::move(on_data), std::move(on_error)), id,
                       format);
}

} // namespace capture
