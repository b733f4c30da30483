// The framed picture: its clamp, preview and pointer rules, and the loader.
#include "sevo_app/ui/photo/photo.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "gui/img.hpp"

namespace sevo_app::ui::photo {

std::uint32_t Photo::width() const {
    return picture ? picture->width : 0;
}
std::uint32_t Photo::height() const {
    return picture ? picture->height : 0;
}

void Photo::clamp_offset() {
    const float w = float(width()), h = float(height());
    const float half = std::min(w, h) / zoom * 0.5f;
    offset_x = std::clamp(offset_x, half, std::max(w - half, half));
    offset_y = std::clamp(offset_y, half, std::max(h - half, half));
}

void Photo::render_crop() {
    constexpr int side = int(kPreviewSide);
    auto out = std::make_shared<gui::ImageData>();
    out->width = out->height = side;
    out->format = gui::ImageData::Format::Bgra8;
    out->pixels.resize(std::size_t(side) * side * 4);
    const std::uint32_t w = width(), h = height();
    const float k = float(std::min(w, h)) / zoom / kFrameSide;
    const std::uint8_t* src = picture ? picture->pixels.data() : nullptr;
    for (int i = 0; i < side; ++i) {
        const float v = float(i) + 0.5f - side / 2.0f;
        const auto y = std::int64_t(offset_y + k * v);
        for (int j = 0; j < side; ++j) {
            const float u = float(j) + 0.5f - side / 2.0f;
            const auto x = std::int64_t(offset_x + k * u);
            std::uint8_t r = 0, g = 0, b = 0;
            if (src && x >= 0 && y >= 0 && x < std::int64_t(w) && y < std::int64_t(h)) {
                const std::uint8_t* p = src + (std::size_t(y) * w + std::size_t(x)) * 4;
                r = p[0], g = p[1], b = p[2];
            }
            const float radius = std::sqrt(u * u + v * v);
            if (radius > 121) {
                r = std::uint8_t(r * 0.35f), g = std::uint8_t(g * 0.35f),
                b = std::uint8_t(b * 0.35f);
            } else if (radius > 119) {
                r = g = b = 255;
            }
            std::uint8_t* d = out->pixels.data() + (std::size_t(i) * side + std::size_t(j)) * 4;
            d[0] = b, d[1] = g, d[2] = r, d[3] = 255;
        }
    }
    preview = std::move(out);
}

namespace {

void changed(Photo& p) {
    p.clamp_offset();
    p.render_crop();
}

} // namespace

void Photo::zoom_at_slider(float pointer_x, float window_width, float scale) {
    const float left = window_width / 2 - kSliderLength / 2 * scale;
    const float position = std::clamp((pointer_x - left) / scale, 0.0f, kSliderLength);
    zoom = std::clamp(position / kSliderLength * (kMaxZoom - 1) + 1, 1.0f, kMaxZoom);
    changed(*this);
}

void Photo::zoom_by_scroll(float pixels, float scale) {
    zoom = std::clamp(zoom * (pixels / scale / 400 + 1), 1.0f, kMaxZoom);
    changed(*this);
}

void Photo::press(float x, float y) {
    dragging = true;
    drag_x = x, drag_y = y;
    drag_offset_x = offset_x, drag_offset_y = offset_y;
}

void Photo::drag_to(float x, float y, float scale) {
    if (!dragging)
        return;
    const float k = float(std::min(width(), height())) / zoom / kFrameSide;
    offset_x = drag_offset_x + (x - drag_x) / -scale * k;
    offset_y = drag_offset_y + (y - drag_y) / -scale * k;
    changed(*this);
}

void Photo::release() {
    dragging = false;
}

std::variant<Photo, std::string> load_photo(Target target, const std::filesystem::path& path) {
    std::string bytes;
    {
        std::error_code error;
        std::ifstream in(path, std::ios::binary);
        // A folder opens as a stream on this system but reads as nothing.
        if (!in || std::filesystem::is_directory(path, error))
            return std::string("soubor se nedá přečíst");
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        if (in.bad())
            return std::string("soubor se nedá přečíst");
    }
    // Fitted while decoding (a JPEG is decoded at a reduced scale), under the
    // decoder's cap on what it allocates.
    gui::DecodeOptions options;
    options.fit = gui::Size{float(kLongestSide), float(kLongestSide)};
    auto image = gui::decode_image(bytes, options);
    if (!image) {
        if (bytes.size() > 12 && bytes.compare(4, 4, "ftyp") == 0)
            return std::string("fotku ve formátu HEIC zatím neumíme, uložte ji jako JPEG");
        return std::string("tento soubor se jako obrázek otevřít nedá");
    }
    bytes = {};
    Photo photo;
    photo.target = target;
    photo.offset_x = float(image->width) / 2;
    photo.offset_y = float(image->height) / 2;
    photo.picture = std::move(image);
    photo.render_crop();
    return photo;
}

} // namespace sevo_app::ui::photo
