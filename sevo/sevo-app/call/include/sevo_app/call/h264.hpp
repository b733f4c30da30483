#pragma once
// The picture codec: one encoder for the own camera, one decoder per peer.
#include "sevo_app/call/media.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class ISVCEncoder;
class ISVCDecoder;

namespace sevo_app::call::media {

class H264Encoder {
public:
    // An encoder for one picture size at one bitrate; the error is the
    // text for "kodér: {}".
    static core_base::Result<std::unique_ptr<H264Encoder>, std::string> create(std::uint32_t width,
                                                                               std::uint32_t height,
                                                                               std::uint32_t bitrate);
    ~H264Encoder();
    H264Encoder(const H264Encoder&) = delete;
    H264Encoder& operator=(const H264Encoder&) = delete;

    // The next frame is a key frame.
    void force_key_frame();
    // The frame's access unit in Annex B form; empty when the encoder skips
    // it. Initialises the encoder on its first frame.
    core_base::Result<std::vector<std::uint8_t>, std::string> encode(const I420& frame);

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    std::uint32_t bitrate() const { return bitrate_; }
    std::chrono::steady_clock::time_point created() const { return created_; }

private:
    H264Encoder() = default;
    ISVCEncoder* encoder_ = nullptr;
    std::uint32_t width_ = 0, height_ = 0, bitrate_ = 0;
    bool initialised_ = false;
    std::chrono::steady_clock::time_point created_;
};

class H264Decoder {
public:
    static core_base::Result<std::unique_ptr<H264Decoder>, std::string> create();
    ~H264Decoder();
    H264Decoder(const H264Decoder&) = delete;
    H264Decoder& operator=(const H264Decoder&) = delete;

    // A decoded picture; the planes stay the decoder's until the next call.
    struct Picture {
        const std::uint8_t* y = nullptr;
        const std::uint8_t* u = nullptr;
        const std::uint8_t* v = nullptr;
        std::size_t y_stride = 0, c_stride = 0;
        std::uint32_t width = 0, height = 0;
    };
    enum class Outcome { Picture, NoPicture, Error };
    // On Error, `error` holds the decoder's text.
    Outcome decode(std::span<const std::uint8_t> unit, Picture& picture, std::string& error);

private:
    H264Decoder() = default;
    ISVCDecoder* decoder_ = nullptr;
};

} // namespace sevo_app::call::media
