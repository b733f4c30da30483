// The app icon at the sizes the top bar draws it: scaled from the embedded
// picture once per size, kept for the life of the process.
#include "sevo_app/ui/topbar/topbar.hpp"

#include "core_base/panic.hpp"
#include "sevo_app/ui/views/resample.hpp"

#include <gui/img.hpp>

#include <map>
#include <mutex>

namespace sevo_app::ui::topbar {

namespace {

struct IconCache {
    std::mutex lock;
    std::map<std::uint32_t, std::shared_ptr<const gui::ImageData>> sizes;
};

IconCache& cache() {
    static IconCache c;
    return c;
}

std::shared_ptr<const gui::ImageData> scaled_icon(std::uint32_t pixels) {
    const auto source = gui::decode_image(assets::app_icon_png());
    // The picture is part of the program: one that does not decode is a
    // broken build, not a condition to draw around.
    if (!source || source->format != gui::ImageData::Format::Rgba8)
        core_base::panic("the embedded app icon does not decode");
    // Kept as the resampled pixels themselves: encoding them as PNG and
    // decoding that again would give back these same pixels.
    auto out = std::make_shared<gui::ImageData>();
    out->width = out->height = pixels;
    out->format = gui::ImageData::Format::Rgba8;
    out->pixels = views::resample_lanczos3(source->pixels, source->width, source->height, pixels,
                                           pixels);
    return out;
}

} // namespace

std::shared_ptr<const gui::ImageData> app_icon(std::uint32_t pixels) {
    IconCache& c = cache();
    std::lock_guard held(c.lock);
    auto& slot = c.sizes[pixels];
    if (!slot)
        slot = scaled_icon(pixels);
    return slot;
}

std::size_t app_icon_sizes() {
    IconCache& c = cache();
    std::lock_guard held(c.lock);
    return c.sizes.size();
}

} // namespace sevo_app::ui::topbar
