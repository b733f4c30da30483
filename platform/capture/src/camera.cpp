// What every camera shares: format names, JPEG sizes, and the choice of the
// camera behind an index.
#include "capture/camera.hpp"

#include "camera_nodes.hpp"
#include "camera_open.hpp"

#include <cstdlib>

namespace capture {

std::string_view pixel_format_name(PixelFormat format) {
    switch (format) {
    case PixelFormat::Mjpeg: return "MJPEG";
    case PixelFormat::Yuyv: return "YUYV";
    case PixelFormat::Nv12: return "NV12";
    case PixelFormat::Gray: return "GRAY";
    case PixelFormat::RawRgb: return "RAWRGB";
    case PixelFormat::RawBgr: return "RAWBGR";
    }
    return "?";
}

std::optional<std::string> test_camera_spec() {
    const char* v = std::getenv("SEVO_TEST_CAMERA");
    if (v == nullptr || *v == '\0')
        return std::nullopt;
    return std::string(v);
}

core_base::Result<JpegSize, std::string> jpeg_size(std::span<const std::uint8_t> b) {
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return core_base::err(std::string("not a JPEG picture"));
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
        if (b[at] != 0xFF)
            return core_base::err(std::string("JPEG: broken marker"));
        const std::uint8_t marker = b[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        const std::size_t length = std::size_t(b[at + 2]) << 8 | b[at + 3];
        if (length < 2 || at + 2 + length > b.size())
            return core_base::err(std::string("JPEG: segment past the end"));
        // Start of frame: every SOFn except DHT (C4), JPG (C8) and DAC (CC).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (length < 7)
                return core_base::err(std::string("JPEG: short frame header"));
            JpegSize size;
            size.height = std::uint32_t(b[at + 5]) << 8 | b[at + 6];
            size.width = std::uint32_t(b[at + 7]) << 8 | b[at + 8];
            return size;
        }
        if (marker == 0xDA || marker == 0xD9)
            break;
        at += 2 + length;
    }
    return core_base::err(std::string("JPEG: no frame header"));
}

namespace detail {

std::optional<std::size_t> best_format(std::span<const CameraFormat> formats, std::span<const PixelFormat> accepted) {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        bool ok = false;
        for (auto p : accepted)
            ok = ok || p == formats[i].pixels;
        if (ok && (!best || formats[i].fps > formats[*best].fps))
            best = i;
    }
    return best;
}

} // namespace detail

core_base::Result<std::unique_ptr<Camera>, std::string> Camera::open(std::size_t index,
                                                                     std::span<const PixelFormat> accepted) {
    if (auto spec = test_camera_spec()) {
        if (index != 0)
            return core_base::err(std::string("no such camera"));
        return detail::open_file_camera(*spec, accepted);
    }
    auto nodes = camera_nodes("/dev");
    if (index >= nodes.size())
        return core_base::err(std::string(nodes.empty() ? "no camera" : "no such camera"));
    return detail::open_v4l2_camera(nodes[index].path, accepted);
}

} // namespace capture
