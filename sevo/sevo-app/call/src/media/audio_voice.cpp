// Voice both ways: "sevo-voice" turns the microphone into Opus packets for
// the call's track, and each peer's voice track is decoded onto a call
// output of its own.
#include "audio_sound.hpp"

#include "rtc/rtc.hpp"
#include "sevo_app/call/device_choice.hpp"
#include "sevo_fx/denoise.hpp"

#include <opus.h>

#include <cmath>
#include <optional>
#include <thread>

namespace sevo_app::call::media {

namespace {

constexpr auto kVoiceWait = std::chrono::milliseconds(100);
constexpr auto kBlockTime = std::chrono::milliseconds(20);
constexpr std::size_t kMaxPacket = 4000;
constexpr int kMaxDecoded = 5760; // 120 ms, Opus's longest frame
constexpr std::uint32_t kLevelEvery = 5;

// The root mean square of a block, full scale 1.
float level_of(const SampleBlock& block) {
    if (block.empty())
        return 0.0f;
    double sum = 0;
    for (const auto s : block) {
        const double v = double(s) / 32768.0;
        sum += v * v;
    }
    return float(std::sqrt(sum / double(block.size())));
}

// The loudest of five blocks, reported once they are in.
class LevelMeter {
public:
    // The level to report, every fifth block.
    std::optional<float> add(float level) {
        max_ = std::max(max_, level);
        if (++count_ < kLevelEvery)
            return std::nullopt;
        const float out = max_;
        max_ = 0;
        count_ = 0;
        return out;
    }

private:
    float max_ = 0;
    std::uint32_t count_ = 0;
};

// Whether the microphone is to be cleaned; the device choice is read once,
// while nobody has set it yet.
bool suppress_noise() {
    auto v = NOISE_SUPPRESSION.load(std::memory_order_relaxed);
    if (v == 255) {
        v = ui::devices::DeviceChoice::load().noise_off ? 0 : 1;
        NOISE_SUPPRESSION.store(v, std::memory_order_relaxed);
    }
    return v == 1;
}

struct Mic {
    std::shared_ptr<Blocks> blocks;
    KeepAlive keep;
    // Set when the device went away under the running stream.
    std::shared_ptr<std::atomic<bool>> lost = std::make_shared<std::atomic<bool>>(false);
};

std::optional<std::string> open_mic(Mic& mic, bool any_input = false) {
    auto started = start_mic(mic.lost, any_input);
    if (!started)
        return std::move(started).error();
    mic.blocks = std::move(started->first);
    mic.keep = std::move(started->second);
    return std::nullopt;
}

// How often a call whose microphone went away, with none to take its
// place, looks for one again.
constexpr auto kMicLookEvery = std::chrono::seconds(1);

struct EncoderFree {
    void operator()(OpusEncoder* e) const { opus_encoder_destroy(e); }
};
struct DecoderFree {
    void operator()(OpusDecoder* d) const { opus_decoder_destroy(d); }
};

// The payload of an RTP packet: past the fixed header, the contributing
// sources and an extension, short of the padding; nothing when malformed.
std::optional<std::span<const std::uint8_t>> rtp_payload(std::span<const std::uint8_t> p) {
    if (p.size() < 12 || (p[0] >> 6) != 2)
        return std::nullopt;
    std::size_t start = 12 + 4 * std::size_t(p[0] & 0x0f);
    std::size_t end = p.size();
    if (p[0] & 0x10) {
        if (start + 4 > end)
            return std::nullopt;
        start += 4 + 4 * (std::size_t(p[start + 2]) << 8 | p[start + 3]);
    }
    if (p[0] & 0x20) {
        const std::size_t pad = p.back();
        if (pad == 0 || pad > end)
            return std::nullopt;
        end -= pad;
    }
    if (start > end)
        return std::nullopt;
    return p.subspan(start, end - start);
}

struct Output {
    std::shared_ptr<Blocks> blocks;
    KeepAlive keep;
    void stop() {
        if (blocks)
            blocks->close();
        blocks.reset();
        keep = KeepAlive();
    }
};

std::optional<std::string> open_output(Output& out) {
    auto started = start_call_output();
    if (!started)
        return std::move(started).error();
    out.stop();
    out.blocks = std::move(started->first);
    out.keep = std::move(started->second);
    return std::nullopt;
}

} // namespace

void opus_thread(EventSender events, Flag call_over, Flag mic_off, SampleSink audio) {
    auto notice = [&](std::string text) { events->send(event::Notice{std::move(text)}); };
    auto generation = MIC_GENERATION.load(std::memory_order_relaxed);
    Mic mic;
    if (auto error = open_mic(mic)) {
        notice(std::move(*error));
        return;
    }
    int code = 0;
    std::unique_ptr<OpusEncoder, EncoderFree> encoder(opus_encoder_create(48000, 1, OPUS_APPLICATION_VOIP, &code));
    if (!encoder || code != OPUS_OK) {
        notice("opus: " + std::to_string(code));
        return;
    }
    auto denoiser = std::make_unique<sevo_fx::denoise::Denoiser>();
    LevelMeter meter;
    std::vector<std::uint8_t> packet(kMaxPacket);
    // Without a microphone (it went away and none took its place) the call
    // goes on silent and looks for one now and then.
    bool without = false;
    auto looked = std::chrono::steady_clock::now();
    auto take = [&](Mic& other) {
        mic = std::move(other);
        denoiser = std::make_unique<sevo_fx::denoise::Denoiser>();
    };
    for (;;) {
        if (without) {
            std::this_thread::sleep_for(kVoiceWait);
            if (call_over->load(std::memory_order_relaxed))
                return;
            const auto now = MIC_GENERATION.load(std::memory_order_relaxed);
            if (now == generation && std::chrono::steady_clock::now() - looked < kMicLookEvery)
                continue;
            generation = now;
            looked = std::chrono::steady_clock::now();
            Mic other;
            if (!open_mic(other, true)) {
                take(other);
                without = false;
                const std::string name = mic_name(true);
                events->send(event::MicInUse{name});
                notice("Je připojen " + named_mic(name));
            }
            continue;
        }
        // A microphone that stops delivering must not outlive the call:
        // the wait is cut short to look at the call now and then.
        auto block = mic.blocks->recv_for(kVoiceWait);
        if (call_over->load(std::memory_order_relaxed))
            return;
        // The user's pick of another microphone applies whether or not the
        // old one still delivers.
        const auto now = MIC_GENERATION.load(std::memory_order_relaxed);
        if (now != generation) {
            generation = now;
            Mic other;
            if (auto error = open_mic(other)) {
                notice(std::move(*error));
            } else {
                take(other);
                events->send(event::MicInUse{mic_name()});
            }
        }
        if (!block) {
            if (mic.blocks->closed())
                return;
            if (!mic.lost->load())
                continue;
            // The device went away: the remaining microphone takes its
            // place, else the microphone is off until one comes. Waiting on
            // the gone device's silent channel instead would leave the call
            // mute for the rest of it, with no word to the user.
            Mic other;
            if (!open_mic(other, true)) {
                take(other);
                const std::string name = mic_name(true);
                events->send(event::MicInUse{name});
                notice("Mikrofon byl odpojen, hovor teď slyší " + named_mic(name));
            } else {
                mic = Mic();
                without = true;
                looked = std::chrono::steady_clock::now();
                notice("Mikrofon byl odpojen a žádný jiný tu není");
                events->send(event::MicFailed{});
            }
            continue;
        }
        if (suppress_noise())
            denoiser->clean(*block);
        // Measured before muting: the meter shows a muted microphone too.
        if (auto level = meter.add(level_of(*block)))
            events->send(event::Level{kLocalPeer, *level});
        if (mic_off->load(std::memory_order_relaxed))
            std::fill(block->begin(), block->end(), std::int16_t(0));
        std::fill(packet.begin(), packet.end(), std::uint8_t(0));
        const int n = opus_encode(encoder.get(), block->data(), int(block->size()), packet.data(),
                                  opus_int32(packet.size()));
        if (n < 0)
            continue; // not an Opus frame length: nothing to send
        if (!audio(std::span<const std::uint8_t>(packet.data(), std::size_t(n)), kBlockTime))
            return;
    }
}

void decode_voice(std::shared_ptr<rtc::RemoteTrack> track, EventSender events, std::uint64_t peer) {
    auto generation = SPEAKER_GENERATION.load(std::memory_order_relaxed);
    Output output;
    if (auto error = open_output(output)) {
        log("speaker: " + *error);
        events->send(event::Notice{std::move(*error)});
        return;
    }
    int code = 0;
    std::unique_ptr<OpusDecoder, DecoderFree> decoder(opus_decoder_create(48000, 1, &code));
    if (!decoder || code != OPUS_OK) {
        const std::string text = "opus: " + std::to_string(code);
        log("opus decoder: " + text);
        events->send(event::Notice{text});
        output.stop();
        return;
    }
    LevelMeter meter;
    std::vector<std::uint8_t> packet;
    for (;;) {
        const auto read = track->read(packet, kVoiceWait);
        if (read == rtc::Read::Ended)
            break;
        if (read == rtc::Read::Timeout)
            continue;
        const auto now = SPEAKER_GENERATION.load(std::memory_order_relaxed);
        if (now != generation) {
            generation = now;
            if (auto error = open_output(output))
                events->send(event::Notice{std::move(*error)});
        }
        const auto payload = rtp_payload(packet);
        if (!payload)
            continue;
        SampleBlock block(kMaxDecoded);
        const int n = opus_decode(decoder.get(), payload->data(), opus_int32(payload->size()), block.data(),
                                  kMaxDecoded, 0);
        if (n < 0)
            continue;
        block.resize(std::size_t(n));
        if (auto level = meter.add(level_of(block)))
            events->send(event::Level{peer, *level});
        output.blocks->try_send(std::move(block));
    }
    output.stop();
}

} // namespace sevo_app::call::media
