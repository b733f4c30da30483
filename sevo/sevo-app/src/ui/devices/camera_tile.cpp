// The camera tile: the own camera's picture, or an icon and why there is none.
#include "call_view.hpp"
#include "looks.hpp"
#include "sevo_app/ui/devices/devices.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <gui/img.hpp>

#include <algorithm>

namespace sevo_app::ui::devices {

namespace {

using style::c;
using style::s;

// A picture whose pixel store matches its stated size, computed wide so
// that no size wraps around, and no larger than the views draw anywhere: a
// camera that reports a huge size is shown as no picture rather than as a
// texture of hundreds of megabytes.
bool drawable(const gui::ImageData& image) {
    const std::uint64_t pixels = std::uint64_t(image.width) * image.height;
    return pixels > 0 && pixels <= gui::kMaxImagePixels && image.pixels.size() == pixels * 4;
}

// The picture scaled to cover the whole tile, its proportions kept, centred;
// what overflows the tile is cut off by the tile's clip.
gui::AnyElement covering(std::shared_ptr<const gui::ImageData> image, float width, float height) {
    const float scale = std::max(width / float(image->width), height / float(image->height));
    const float w = float(image->width) * scale, h = float(image->height) * scale;
    return gui::AnyElement(gui::img(std::move(image))
                               .scale_up()
                               .absolute()
                               .left((width - w) / 2)
                               .top((height - h) / 2)
                               .w(w)
                               .h(h));
}

} // namespace

gui::AnyElement camera_preview(const Sevo& sv, float width, float height) {
    std::shared_ptr<const gui::ImageData> picture;
    const char* why = "Spouštění kamery…";
    views::Icon icon = views::Icon::Video;
    if (const incall::ActiveCall* media = call_view::media(sv)) {
        // During a call the tile shows what the call sends; an error of a
        // preview from before does not count.
        if (media->camera_off) {
            why = "Kamera vypnutá";
            icon = views::Icon::CameraOff;
        } else {
            picture = call_view::own_picture(sv);
        }
    } else if (sv.pumps.preview.error) {
        why = "Kamera se nedá otevřít";
        icon = views::Icon::CameraOff;
    } else if (sv.pumps.preview.last) {
        picture = sv.pumps.preview.last->image;
    }
    const float w = s(width), h = s(height);
    auto tile = gui::div()
                    .id("camera-tile")
                    .flex_none()
                    .relative_position()
                    .w(w)
                    .h(h)
                    .rounded(s(12))
                    .overflow_hidden()
                    .bg(high_contrast() ? gui::rgb(0x121212) : c(0xF4F4F3));
    if (picture && drawable(*picture))
        return gui::AnyElement(std::move(tile).child(covering(std::move(picture), w, h)));
    return gui::AnyElement(
        std::move(tile).child(gui::div()
                                  .size_full()
                                  .flex_col()
                                  .items_center()
                                  .justify_center()
                                  .gap(s(8))
                                  .text_size(s(12))
                                  .text_color(high_contrast() ? gui::rgb(0xD8D8D8) : c(0x616061))
                                  .child(gui::AnyElement(views::icon(icon, 0x616061, 20)))
                                  .child(gui::AnyElement(std::string(why)))));
}

} // namespace sevo_app::ui::devices
