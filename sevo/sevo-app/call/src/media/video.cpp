// "sevo-picture" sends the own camera as H.264; a thread per peer's camera
// turns its RTP back into pictures.
#include "sevo_app/call/video.hpp"

#include "frames.hpp"
#include "sevo_app/call/h264.hpp"

#include "core_telemetry/log.hpp"
#include "rtc/rtc.hpp"

#include <pthread.h>

#include <cmath>
#include <thread>

namespace sevo_app::call::media {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Runs the two directions of the call's video, each as a loop that owns its codec. video_thread
// takes camera frames, shows them locally, encodes them and passes the bytes to a.video; the flags
// in its arguments are how the rest of the call steers it. decode_video reads one peer's track,
// assembles units at the marker bit and sends finished pictures as events. Decoder, depacketizer
// and counters are locals of that function, so peers share none of them.
constexpr const char* kNoSharing = "sdílení obrazovky je zatím jen na Windows";

double video_seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The encoder in use goes when the bitrate moved by more than a fifth (once
// it has run 4 s) or the picture size changed.
bool encoder_stale(const H264Encoder& e, std::uint32_t bitrate, const I420& frame) {
    // Measured against the rate the encoder was built with, so small steps add up: from 1,800,000
    // down to 1,400,000 is 0.22 and counts, down to 1,500,000 is 0.17 and does not. The 4 s keep a
    // wandering target from causing one rebuild after another. A new size cannot wait, as encode
    // refuses frames that do not match.
    const double moved = std::fabs(double(e.bitrate()) - double(bitrate)) / double(e.bitrate());
    if (moved > 0.2 && Clock::now() - e.created() >= 4s)
        return true;
    return e.width() != frame.width || e.height() != frame.height;
}

} // namespace

// Each pass checks the flags, makes sure there is a camera and an encoder, and handles one frame.
// It ends when call_over is set or a.video returns false. Failures otherwise lead back to the top,
// where the flags are read again.
void video_thread(VideoArgs a) {
    pthread_setname_np(pthread_self(), "sevo-picture");
    std::uint64_t generation = CAMERA_GENERATION.load();
    std::optional<CameraHandle> camera;
    std::unique_ptr<H264Encoder> encoder;
    unsigned failures = 0;
    std::uint32_t since_key = 0;
    Clock::time_point window = Clock::now();
    std::uint64_t sent_frames = 0, sent_bytes = 0;

    while (!a.call_over->load()) {
        // A changed generation drops both camera and encoder; the steps below open them anew in
        // the same pass.
        if (const auto g = CAMERA_GENERATION.load(); g != generation) {
            generation = g;
            camera.reset();
            encoder.reset();
        }
        if (a.sharing->load()) {
            camera.reset();
            log(std::string("screen: ") + kNoSharing);
            a.events->send(event::Notice{kNoSharing, 2});
            // Clears the request, or the notice would be sent again on every pass.
            a.sharing->store(false);
            continue;
        }
        if (a.camera_off->load()) {
            camera.reset();
            // The encoder goes too, so the first picture after switching on again comes from a
            // fresh one and is a key frame.
            encoder.reset();
            std::this_thread::sleep_for(120ms);
            continue;
        }
        if (!camera) {
            auto opened = start_camera();
            if (opened) {
                log("camera open");
                camera.emplace(std::move(*opened));
                failures = 0;
            } else if (failures < 3) {
                log("camera, again: " + opened.error());
                ++failures;
                std::this_thread::sleep_for(400ms);
                continue;
            } else {
                log("camera: " + opened.error());
                a.events->send(event::Notice{opened.error(), 1});
                a.camera_off->store(true);
                a.events->send(event::CameraFailed{});
                failures = 0;
                continue;
            }
        }
        // Waits in short steps so that the end of the call is seen even
        // while the camera is silent.
        std::optional<I420> got;
        while (!got && !a.call_over->load() && !camera->frames().closed())
            got = camera->frames().recv_for(100ms);
        // Without a frame, either the call is over or the camera's channel has closed; in the
        // second case the next pass opens the camera again.
        if (!got) {
            if (!a.call_over->load())
                camera.reset();
            continue;
        }
        I420 frame = std::move(*got);
        const std::uint32_t bitrate = a.target_bitrate->load();
        // Has to come before the check for a stale encoder, so that the check and create both see
        // the size that will be encoded.
        if (bitrate < 700000 && frame.width > 639)
            frame = halve(frame);
        if (encoder && encoder_stale(*encoder, bitrate, frame))
            encoder.reset();

        // Sent before the encoder is touched, so the user's own picture keeps moving even while no
        // encoder can be made.
        a.events->send(i420_to_bgra(frame, true));

        if (!encoder) {
            auto made = H264Encoder::create(frame.width, frame.height, bitrate);
            if (!made) {
                const std::string text = "kodér: " + made.error();
                log("encoder: " + text);
                a.events->send(event::Notice{text});
                std::this_thread::sleep_for(500ms);
                continue;
            }
            encoder = std::move(*made);
            SEVO_INFO("sevo_app::call::media", "call · encoder " + std::to_string(frame.width) + "×" +
                                                   std::to_string(frame.height) + " at " +
                                                   std::to_string(bitrate / 1000) + " kbit/s");
        }
        // exchange takes the request and clears it in one step, so one that arrives meanwhile is
        // kept for the next frame. Without requests, a key frame is forced after 300 frames given
        // to the encoder, skipped ones included.
        if (a.keyframe_wanted->exchange(false) || since_key > 299) {
            encoder->force_key_frame();
            since_key = 0;
        }
        ++since_key;
        auto unit = encoder->encode(frame);
        if (!unit) {
            log("encode: kodér: " + unit.error());
            continue;
        }
        // The encoder skipped this picture; it is neither counted nor sent.
        if (unit->empty())
            continue;
        ++sent_frames;
        sent_bytes += unit->size();
        // Rates use the measured time, not a flat 10 s: 300 frames and 2,250,000 bytes in 10 s
        // read as 30 fps and 1800 kbit/s.
        if (const double s = video_seconds_since(window); s >= 10.0) {
            log("sent " + std::to_string(frame.width) + "×" + std::to_string(frame.height) + ": " +
                std::to_string(std::llround(double(sent_frames) / s)) + " fps, " +
                std::to_string(std::uint64_t(double(sent_bytes) * 8 / s / 1000)) + " kbit/s (target " +
                std::to_string(bitrate / 1000) + ")");
            window = Clock::now();
            sent_frames = sent_bytes = 0;
        }
        if (!a.video(*unit, 33ms)) {
            log("video write stopped: the track is closed");
            break;
        }
    }
}

// Reads until the track has ended, feeding one decoder for its whole life. A decoder that cannot
// be made ends the function with a notice.
void decode_video(std::shared_ptr<rtc::RemoteTrack> track, EventSender events, std::uint64_t peer) {
    auto made = H264Decoder::create();
    if (!made) {
        events->send(event::Notice{"dekodér: " + made.error()});
        return;
    }
    auto decoder = std::move(*made);
    H264Depacketizer depacketizer;
    std::uint64_t packets = 0, frames = 0, frames_at_report = 0, bytes = 0, lost = 0, undecodable = 0;
    std::optional<std::uint16_t> last_sequence;
    std::optional<Clock::time_point> last_request;
    std::optional<PictureSize> last_size;
    Clock::time_point report = Clock::now();
    // Set by a parameter set that states a picture too large to show: the
    // pictures after it are not decoded until a parameter set fits again.
    bool oversized = false;
    const std::string from = std::to_string(peer);

    const auto decode_unit = [&](std::vector<std::uint8_t> unit) {
        // Checked before decoding, so the decoder does not get a unit whose parameter set states
        // too large a picture. A unit without a readable parameter set leaves the last verdict
        // standing.
        if (auto stated = sps_picture_size(unit))
            oversized = !peer_size_ok(stated->width, stated->height);
        if (oversized)
            return;
        H264Decoder::Picture pic;
        std::string error;
        switch (decoder->decode(unit, pic, error)) {
        case H264Decoder::Outcome::NoPicture: return;
        case H264Decoder::Outcome::Error: {
            // Logs the 1st, 31st, 61st failure and so on, so a broken stream does not flood the
            // log.
            if (undecodable++ % 30 == 0) {
                std::string list = "[";
                for (auto t : nal_types(unit))
                    list += (list.size() > 1 ? ", " : "") + std::to_string(t);
                log("decode of " + std::to_string(unit.size()) + " bytes, NALs " + list + "]: " + error + " (" +
                    std::to_string(undecodable) + " so far)");
            }
            return;
        }
        case H264Decoder::Outcome::Picture: break;
        }
        // Checked again on what the decoder delivers, because the buffer below is sized from these
        // numbers and a stated size may have been absent.
        if (pic.width == 0 || pic.height == 0 || !peer_size_ok(pic.width, pic.height))
            return;
        if (!last_size || last_size->width != pic.width || last_size->height != pic.height) {
            log("picture from " + from + ": " + std::to_string(pic.width) + "×" + std::to_string(pic.height) +
                " after " + std::to_string(packets) + " packets");
            last_size = PictureSize{pic.width, pic.height};
        }
        ++frames;
        event::Frame out;
        out.peer = peer;
        out.width = pic.width;
        out.height = pic.height;
        // Four bytes a pixel, 3,686,400 for 1280×720. The conversion must finish before the next
        // decode, as the planes belong to the decoder.
        out.bgra.resize(std::size_t(pic.width) * pic.height * 4);
        planes_to_bgra(pic.y, pic.u, pic.v, pic.y_stride, pic.c_stride, pic.width, pic.height, false, out.bgra.data());
        events->send(std::move(out));
    };

    std::vector<std::uint8_t> packet;
    for (;;) {
        const auto got = track->read(packet, 500ms);
        if (got == rtc::Read::Ended)
            break;
        if (got == rtc::Read::Timeout)
            continue;
        const auto rtp = parse_rtp(packet);
        if (!rtp)
            continue;
        ++packets;
        bytes += rtp->payload.size();
        if (last_sequence) {
            // The subtraction wraps with the 16-bit counter: from 65534 to 1 is a gap of 3, so two
            // packets are missing. A repeat gives 0, and a packet one place late gives 65535;
            // neither is taken for a loss.
            const std::uint16_t gap = std::uint16_t(rtp->sequence - *last_sequence);
            if (gap >= 2 && gap <= 999) {
                lost += gap - 1u;
                const auto now = Clock::now();
                // At most one key-frame request every 500 ms; losses in between are still counted.
                if (!last_request || now - *last_request >= 500ms) {
                    last_request = now;
                    track->request_keyframe();
                    log("lost " + std::to_string(gap - 1) + " packets from " + from + ", keyframe asked");
                }
            }
        }
        last_sequence = rtp->sequence;
        if (const double s = video_seconds_since(report); s >= 10.0) {
            log("from " + from + ": " + std::to_string(std::llround(double(frames - frames_at_report) / s)) +
                " fps, " + std::to_string(std::uint64_t(double(bytes) * 8 / s / 1000)) + " kbit/s, " +
                std::to_string(lost) + " lost, " + std::to_string(undecodable) + " undecodable");
            report = Clock::now();
            // Frames and bytes are reported per interval, while lost and undecodable run on from
            // the start of the track.
            frames_at_report = frames;
            bytes = 0;
        }
        // Comes after the sequence bookkeeping, so that a packet without payload does not look
        // like a lost one.
        if (rtp->payload.empty())
            continue;
        depacketizer.add(rtp->payload);
        // The marker bit closes a picture; until then the payloads only pile up in the
        // depacketizer.
        if (rtp->marker)
            decode_unit(depacketizer.take());
    }
}

} // namespace sevo_app::call::media
