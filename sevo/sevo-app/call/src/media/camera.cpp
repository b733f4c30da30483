// The camera thread "sevo-camera": the chosen camera, 1280 × 720 at 30 fps
// or more when offered, each frame to I420 (through RGB only when it must be
// fitted or given the background effect) and offered without ever waiting
// for the consumer.
#include "sevo_app/call/device_choice.hpp"
#include "sevo_app/call/video.hpp"

#include "camera_choice.hpp"

#include "capture/camera.hpp"
#include "capture/devices.hpp"
#include "core_base/thread.hpp"
#include "core_telemetry/log.hpp"

#include <optional>
#include <system_error>
#include <thread>

namespace sevo_app::call::media {

namespace {

using CameraReply = core_base::Channel<std::optional<std::string>>; // nothing: opened

std::string format_line(const capture::CameraFormat& f) {
    return "camera open: " + std::to_string(f.width) + "×" + std::to_string(f.height) + " at " +
           std::to_string(f.fps) + " fps, " + std::string(capture::pixel_format_name(f.pixels));
}

// Runs on the camera thread and answers at most once: with an error text when the camera cannot be
// opened or started, with nothing once it runs. Later failures show only in `frames` being closed.
void open_camera(const std::shared_ptr<CameraReply>& reply, const std::shared_ptr<core_base::Channel<I420>>& frames,
                 const std::shared_ptr<std::atomic<bool>>& stop) {
    const auto choice = ui::devices::DeviceChoice::load();
    std::size_t index = 0;
    // The camera is remembered by name, since its index may change. A name no longer listed leaves
    // index 0, and of two equal names the first wins.
    if (choice.camera) {
        const auto names = capture::cameras();
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == *choice.camera) {
                index = i;
                break;
            }
    }
    static constexpr capture::PixelFormat kDecodable[] = {capture::PixelFormat::Mjpeg, capture::PixelFormat::Yuyv,
                                                         capture::PixelFormat::Nv12, capture::PixelFormat::RawRgb,
                                                         capture::PixelFormat::RawBgr};
    auto opened = capture::Camera::open(index, kDecodable);
    if (!opened) {
        warn("camera: " + opened.error());
        reply->send(std::string("kamera se nedá otevřít"));
        return;
    }
    auto camera = std::move(*opened);
    if (auto listed = camera->formats()) {
        // A refused format is only logged: the camera goes on with the one it has, and fit_720p
        // shrinks pictures that are too large.
        if (auto want = preferred_format(*listed); want && *want != camera->format())
            if (auto set = camera->set_format(*want); !set)
                SEVO_INFO("sevo_app::call::media", "camera: 1280×720 refused: " + set.error());
    }
    SEVO_INFO("sevo_app::call::media", format_line(camera->format()));
    if (auto started = camera->start(); !started) {
        warn("camera: " + started.error());
        reply->send(std::string("kamera se nedá spustit"));
        return;
    }
    // Sent before the first read, so start_camera returns when the camera runs, not when a picture
    // exists.
    reply->send(std::nullopt);

    sevo_fx::background::Background effects;
    // A camera that was pulled out fails every read at once: the thread
    // ends after a few seconds of that, so that its consumer sees it gone
    // and opens a camera again, instead of this thread spinning.
    std::optional<std::chrono::steady_clock::time_point> failing_since;
    while (!stop->load()) {
        auto raw = camera->read();
        if (!raw) {
            const auto now = std::chrono::steady_clock::now();
            // The time counts from the first failure in a row. One good read at 2.9 seconds clears
            // it, and the next failure starts again from zero.
            if (!failing_since)
                failing_since = now;
            else if (now - *failing_since > std::chrono::seconds(3))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        failing_since.reset();
        // Read anew for each frame, so a code stored meanwhile applies to the next picture. 255
        // means no choice has been loaded yet; effect_code never returns it.
        std::uint8_t code = EFFECT_CODE.load();
        if (code == 255) {
            code = effect_code(ui::devices::DeviceChoice::load().background);
            EFFECT_CODE.store(code);
        }
        const bool effect = code != 0 && code <= 5;
        // The cast carries only the enum's number over, so Pixels and capture::PixelFormat must
        // number their formats alike. A frame that cannot be decoded is dropped and does not count
        // as a failed read.
        auto rgb = camera_rgb(raw->bytes, raw->width, raw->height, Pixels(raw->pixels));
        if (!rgb)
            continue;
        // Shrinking comes before the effect, which then has fewer pixels to work through.
        Rgb picture = fit_720p(std::move(*rgb));
        if (effect)
            effects.apply(effect_of(code), sevo_fx::background::Model::shared(), picture.bytes, picture.width,
                          picture.height);
        (void)frames->try_send(rgb_to_i420(picture));
    }
    camera->stop();
}

} // namespace

std::uint8_t effect_code(const sevo_fx::background::Effect& e) {
    using Kind = sevo_fx::background::Effect::Kind;
    switch (e.kind) {
    case Kind::None: return 0;
    // The bounds keep the kinds apart: a blur payload of 2 would otherwise become 3, the first
    // colour.
    case Kind::Blur: return e.payload < 2 ? std::uint8_t(1 + e.payload) : 0;
    case Kind::Colour: return e.payload < 3 ? std::uint8_t(3 + e.payload) : 0;
    }
    return 0;
}

// Undoes effect_code: colour payload 2 becomes 5, and 5 gives payload 2 again. Codes outside 1 to
// 5 give no effect.
sevo_fx::background::Effect effect_of(std::uint8_t code) {
    using sevo_fx::background::Effect;
    if (code == 1 || code == 2)
        return Effect::blur(sevo_fx::background::BlurKind(code - 1));
    if (code >= 3 && code <= 5)
        return Effect::colour(std::uint8_t(code - 3));
    return Effect::none();
}

std::optional<capture::CameraFormat> preferred_format(const std::vector<capture::CameraFormat>& formats) {
    std::optional<capture::CameraFormat> best;
    // Pairs compare left to right and false sorts before true, so MJPEG at 60 fps beats YUYV at
    // 30, and MJPEG at 30 beats both. The strict comparison below keeps the first of equals.
    const auto rank = [](const capture::CameraFormat& f) {
        return std::pair{f.pixels != capture::PixelFormat::Mjpeg, f.fps};
    };
    for (const auto& f : formats)
        if (f.width == 1280 && f.height == 720 && f.fps >= 30 && (!best || rank(f) < rank(*best)))
            best = f;
    return best;
}

CameraHandle::CameraHandle(std::shared_ptr<core_base::Channel<I420>> frames, std::shared_ptr<std::atomic<bool>> stop)
    : frames_(std::move(frames)), stop_(std::move(stop)) {}

// The camera held so far is told to stop before its flag is replaced, or its thread would run on
// with no handle. The moved-from handle has a null flag, so its destructor stops nothing.
CameraHandle& CameraHandle::operator=(CameraHandle&& other) noexcept {
    if (this != &other) {
        if (stop_)
            stop_->store(true);
        frames_ = std::move(other.frames_);
        stop_ = std::move(other.stop_);
    }
    return *this;
}

// Only raises the flag and does not wait: the detached thread owns its own references and ends
// after its current turn.
CameraHandle::~CameraHandle() {
    if (stop_)
        stop_->store(true);
}

core_base::Result<CameraHandle, std::string> start_camera() {
    auto frames = core_base::Channel<I420>::bounded(2);
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto reply = std::make_shared<CameraReply>();
    try {
        core_base::thread::spawn("sevo-camera", [frames, stop, reply] {
            // A failure the camera lets out ends the camera alone; the call
            // sees it as a thread that ends without answering.
            (void)core_base::thread::last_resort([&] { open_camera(reply, frames, stop); });
            // A thread that ends without answering is seen at once.
            reply->close();
            frames->close();
        }).detach();
    } catch (const std::system_error& e) {
        return core_base::err(std::string(e.what()));
    }
    // The outer optional is empty when no answer came; the inner one is empty when the camera
    // opened and otherwise holds the error text.
    auto answer = reply->recv_for(std::chrono::seconds(5));
    if (!answer || *answer) {
        // After a timeout the thread may still get the camera open. The raised flag then ends its
        // loop at the first check, so no camera stays on without a handle.
        stop->store(true);
        return core_base::err(answer ? std::move(**answer) : std::string("kamera neodpověděla"));
    }
    return CameraHandle(std::move(frames), std::move(stop));
}

} // namespace sevo_app::call::media
