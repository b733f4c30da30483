// The threads behind the level bar and the camera tile: "sevo-meter" reads
// the chosen microphone and reports its loudness, "sevo-preview" reads the
// chosen camera and sends pictures ready to draw. Neither waits on the UI:
// what finds its channel full is dropped.
#include "sevo_app/call/device_choice.hpp"
#include "sevo_app/call/media.hpp"
#include "sevo_app/ui/devices/devices.hpp"
#include "sevo_fx/denoise.hpp"

#include "core_base/thread.hpp"

#include <gui/img.hpp>

#include <chrono>
#include <cmath>
#include <thread>

namespace sevo_app::ui::devices {

namespace {

using namespace std::chrono_literals;

// How long a stop waits at most while no data flows.
constexpr auto kWait = 250ms;

bool suppress_noise() {
    std::uint8_t v = call::media::NOISE_SUPPRESSION.load(std::memory_order_relaxed);
    if (v == 255) {
        v = DeviceChoice::load().noise_off ? 0 : 1;
        call::media::NOISE_SUPPRESSION.store(v, std::memory_order_relaxed);
    }
    return v == 1;
}

MeterBody& meter_body() {
    static MeterBody body = &meter_thread;
    return body;
}
PreviewBody& preview_body() {
    static PreviewBody body = &preview_thread;
    return body;
}

template <class Message>
void spawn(const char* name, std::shared_ptr<core_base::Channel<Message>> channel,
           std::shared_ptr<std::atomic<bool>> stop,
           void (*body)(std::shared_ptr<core_base::Channel<Message>>,
                        std::shared_ptr<std::atomic<bool>>)) {
    auto started =
        core_base::thread::try_spawn(name, [channel, stop, body] { body(channel, stop); });
    if (started.ok())
        started.value().detach();
    else
        // A thread the system would not start is told as the thread's own
        // failure, so that the view shows why it has no level or picture
        // rather than waiting for one.
        (void)channel->send(Message{started.error().text()});
}

} // namespace

float block_level(std::span<const std::int16_t> block) {
    if (block.empty())
        return 0;
    double sum = 0;
    for (const std::int16_t v : block) {
        const double x = double(v) / 32768.0;
        sum += x * x;
    }
    return float(std::sqrt(sum / double(block.size())));
}

std::optional<float> LevelPeaks::add(float level) {
    if (!std::isnan(level))
        peak_ = std::max(peak_, level);
    if (++count_ < 3)
        return std::nullopt;
    const float out = peak_;
    peak_ = 0;
    count_ = 0;
    return out;
}

void meter_thread(std::shared_ptr<core_base::Channel<LevelReport>> levels,
                  std::shared_ptr<std::atomic<bool>> stop) {
    auto mic = call::media::start_mic();
    if (!mic.ok()) {
        (void)levels->send(LevelReport{mic.error()});
        return;
    }
    auto [blocks, keep] = std::move(mic.value());
    sevo_fx::denoise::Denoiser denoiser;
    LevelPeaks peaks;
    while (!stop->load() && !levels->closed()) {
        auto block = blocks->recv_for(kWait);
        if (!block) {
            // A microphone that went away delivers nothing more; the last
            // level stays on screen until the meter is stopped.
            if (blocks->closed())
                std::this_thread::sleep_for(kWait);
            continue;
        }
        if (suppress_noise())
            denoiser.clean(*block);
        if (auto peak = peaks.add(block_level(*block)))
            (void)levels->try_send(LevelReport{*peak});
    }
}

void preview_thread(std::shared_ptr<core_base::Channel<PreviewMsg>> pictures,
                    std::shared_ptr<std::atomic<bool>> stop) {
    auto camera = call::media::start_camera();
    if (!camera.ok()) {
        (void)pictures->send(PreviewMsg{camera.error()});
        return;
    }
    call::media::CameraHandle handle = std::move(camera.value());
    while (!stop->load()) {
        auto frame = handle.frames().recv_for(kWait);
        if (!frame) {
            if (handle.frames().closed())
                std::this_thread::sleep_for(kWait);
            continue;
        }
        if (pictures->closed())
            break;
        // Converted here, once: the tile draws the picture as it comes.
        auto bgra = call::media::i420_to_bgra(*frame, true);
        auto image = std::make_shared<gui::ImageData>();
        image->width = bgra.width;
        image->height = bgra.height;
        image->format = gui::ImageData::Format::Bgra8;
        image->pixels = std::move(bgra.bgra);
        (void)pictures->try_send(PreviewMsg{PreviewFrame{std::move(image)}});
    }
}

void spawn_meter(std::shared_ptr<core_base::Channel<LevelReport>> levels,
                 std::shared_ptr<std::atomic<bool>> stop) {
    spawn("sevo-meter", std::move(levels), std::move(stop), meter_body());
}

void spawn_preview(std::shared_ptr<core_base::Channel<PreviewMsg>> pictures,
                   std::shared_ptr<std::atomic<bool>> stop) {
    spawn("sevo-preview", std::move(pictures), std::move(stop), preview_body());
}

void set_thread_bodies(MeterBody meter, PreviewBody preview) {
    meter_body() = meter ? meter : &meter_thread;
    preview_body() = preview ? preview : &preview_thread;
}

} // namespace sevo_app::ui::devices
