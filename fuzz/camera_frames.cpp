// Camera frames of every format to RGB and on to I420, and straight to
// I420: the first bytes give the format and the stated size, the rest is
// the frame.
#include "sevo_app/call/video.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace sevo_app::call::media;
    if (size < 5) return 0;
    const auto pixels = Pixels(data[0] % 6);
    const std::uint32_t width = (std::uint32_t(data[1]) << 8 | data[2]) % 2049;
    const std::uint32_t height = (std::uint32_t(data[3]) << 8 | data[4]) % 2049;
    auto rgb = camera_rgb({data + 5, size - 5}, width, height, pixels);
    if (rgb) {
        auto frame = rgb_to_i420(fit_720p(std::move(*rgb)));
        (void)i420_to_bgra(halve(frame), true);
    }
    if (auto direct = camera_i420({data + 5, size - 5}, width, height, pixels))
        (void)i420_to_bgra(*direct, false);
    return 0;
}
