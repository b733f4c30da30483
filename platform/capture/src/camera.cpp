// What every camera shares: format names, JPEG sizes, and the choice of the
// camera behind an index.
#include "capture/camera.hpp"
#include "core_base/env.hpp"

#include "camera_nodes.hpp"
#include "camera_open.hpp"

#include <cstdlib>

namespace capture {

// Turns a camera index into an open camera. Camera::open looks for a test camera first; when one
// is set it is the sole camera and /dev is not searched, otherwise the index counts the nodes
// found there. The accepted pixel formats are handed on to whichever opener is chosen.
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
    auto v = core_base::env::get("SEVO_TEST_CAMERA");
    if (!v || v->empty())
        return std::nullopt;
    return v;
}

namespace detail {

std::optional<std::size_t> best_format(std::span<const CameraFormat> formats, std::span<const PixelFormat> accepted) {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        bool ok = false;
        for (auto p : accepted)
            ok = ok || p == formats[i].pixels;
        // Only the rate is compared, not the size, and the strict comparison keeps the earlier
        // entry: accepted rates of 30, 60 and 60 give index 1.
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
    // The nodes are listed anew at each open, so an index kept from an earlier list can mean
    // another camera once a device comes or goes.
    auto nodes = camera_nodes("/dev");
    if (index >= nodes.size())
        return core_base::err(std::string(nodes.empty() ? "no camera" : "no such camera"));
    return detail::open_v4l2_camera(nodes[index].path, accepted);
}

} // namespace capture
