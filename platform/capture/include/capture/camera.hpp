#pragma once
// Camera capture: open a camera of `cameras()` by its place in that list, see
// its formats, switch to one, stream, and read one raw frame at a time.
//
// Test camera: with SEVO_TEST_CAMERA set, `cameras()` lists one camera,
// "Test camera", that replays a file in a loop at its frame rate. The value
// is "<format>:<width>x<height>@<fps>:<path>", the format one of
//   yuyv, nv12, gray, rgb, bgr   the file holds raw frames back to back;
//   mjpeg                        the file holds JPEG pictures back to back.
// For example "yuyv:640x480@30:/tmp/bars.yuv" or "mjpeg:1280x720@30:/tmp/bars.mjpeg".
#include "core_base/result.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace capture {

enum class PixelFormat : std::uint8_t { Mjpeg = 0, Yuyv = 1, Nv12 = 2, Gray = 3, RawRgb = 4, RawBgr = 5 };
// "MJPEG", "YUYV", "NV12", "GRAY", "RAWRGB", "RAWBGR".
std::string_view pixel_format_name(PixelFormat format);

struct CameraFormat {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t fps = 0;
    PixelFormat pixels = PixelFormat::Yuyv;
    friend bool operator==(const CameraFormat&, const CameraFormat&) = default;
};

// One frame as the camera gave it: raw rows end to end without padding
// (YUYV 2 bytes a pixel, NV12 the Y plane then interleaved UV, GRAY 1,
// RGB and BGR 3), or one JPEG picture.
struct RawFrame {
    std::vector<std::uint8_t> bytes;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    PixelFormat pixels = PixelFormat::Yuyv;
};

class Camera {
public:
    virtual ~Camera() = default;
    // Camera `index` of `cameras()`, opened in the format of the highest
    // frame rate among those whose pixels are in `accepted` (the first listed
    // on a tie).
    static core_base::Result<std::unique_ptr<Camera>, std::string> open(std::size_t index,
                                                                        std::span<const PixelFormat> accepted);

    virtual core_base::Result<std::vector<CameraFormat>, std::string> formats() = 0;
    // Exactly this format, or an error (the format open stays).
    virtual core_base::Result<void, std::string> set_format(const CameraFormat& format) = 0;
    virtual CameraFormat format() const = 0;
    virtual core_base::Result<void, std::string> start() = 0;
    virtual void stop() = 0;
    // Waits for the next frame (about two seconds at most).
    virtual core_base::Result<RawFrame, std::string> read() = 0;
};

} // namespace capture
