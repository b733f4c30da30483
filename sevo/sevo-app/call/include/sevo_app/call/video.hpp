#pragma once
// The picture pieces of the call that take outside bytes: camera frames to
// RGB and I420, and a peer's RTP into H.264 access units. Each is a plain
// function of its input so that it can be checked on its own.
#include "core_base/result.hpp"
#include "sevo_app/call/media.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sevo_app::call::media {

// Camera pixel formats, numbered as the capture layer numbers them.
enum class Pixels : std::uint8_t { Mjpeg = 0, Yuyv = 1, Nv12 = 2, Gray = 3, RawRgb = 4, RawBgr = 5 };

// Packed 8-bit RGB, 3 bytes a pixel, rows top to bottom.
struct Rgb {
    std::vector<std::uint8_t> bytes;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The largest camera frame decoded, and the largest picture taken from a peer.
inline constexpr std::uint32_t kMaxCameraSide = 8192;
inline constexpr std::uint32_t kMaxPeerLong = 3840, kMaxPeerShort = 2160;
// Whether a peer's picture of this size is shown (3840 × 2160 either way up).
bool peer_size_ok(std::uint64_t width, std::uint64_t height);

// One camera frame as RGB: YUYV and NV12 by the limited-range equations,
// GRAY spread, RGB copied, BGR swapped, MJPEG through the JPEG library. A
// frame that is short for its size, a JPEG whose own size is another, or
// one the library refuses, is an error.
core_base::Result<Rgb, std::string> camera_rgb(std::span<const std::uint8_t> bytes, std::uint32_t width,
                                               std::uint32_t height, Pixels pixels);
// The same frame as limited-range I420 with no RGB between where the
// camera gives YUV: YUYV and NV12 repacked (YUYV's chroma rows meaned in
// pairs), GRAY and 4:2:0 or 4:2:2 MJPEG planes brought into the limited
// range; the rest through `camera_rgb` and `rgb_to_i420`. The same frames
// are errors.
core_base::Result<I420, std::string> camera_i420(std::span<const std::uint8_t> bytes, std::uint32_t width,
                                                 std::uint32_t height, Pixels pixels);
// Fitted into 1280 × 720 by area averaging, even sides; smaller pictures
// stay as they are.
Rgb fit_720p(Rgb picture);
// Limited-range I420; odd sides get the partial chroma blocks' means.
I420 rgb_to_i420(const Rgb& picture);
// Half size in each direction (even sides), each sample the rounded mean of
// its 2 × 2 block.
I420 halve(const I420& frame);

// An RTP packet's sequence number, marker bit and payload (after the CSRC
// list, header extension and padding); nothing for what is not RTP.
struct RtpView {
    std::uint16_t sequence = 0;
    bool marker = false;
    std::span<const std::uint8_t> payload;
};
std::optional<RtpView> parse_rtp(std::span<const std::uint8_t> packet);

// Collects H.264 RTP payloads (single NAL units, STAP-A, FU-A) into one
// access unit in Annex B form; a unit past 512 KiB is dropped.
class H264Depacketizer {
public:
    static constexpr std::size_t kLimit = 524288;
    void add(std::span<const std::uint8_t> payload);
    // The access unit so far; the buffer starts again empty.
    std::vector<std::uint8_t> take();
    std::size_t size() const { return unit_.size(); }

private:
    std::vector<std::uint8_t> unit_;
};

// The NAL unit types of an Annex B access unit (4-byte start codes), in order.
std::vector<std::uint8_t> nal_types(std::span<const std::uint8_t> unit);
struct PictureSize {
    std::uint32_t width = 0, height = 0;
};
// The cropped picture size the access unit's first sequence parameter set
// states; nothing without one or when it cannot be read.
std::optional<PictureSize> sps_picture_size(std::span<const std::uint8_t> unit);

} // namespace sevo_app::call::media
