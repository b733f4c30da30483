#include "sevo_app/ui/views/picture.hpp"

#include <utility>

#include "gui/app.hpp"
#include "gui/img.hpp"

namespace sevo_app::views {

namespace {

std::shared_ptr<const gui::ImageData> decode_bgra(const std::string &bytes,
                                                  std::optional<gui::Size> fit) {
    auto image = gui::decode_image(bytes, gui::DecodeOptions{gui::kMaxImagePixels, fit});
    if (!image)
        return nullptr;
    for (std::size_t i = 0; i + 3 < image->pixels.size(); i += 4)
        std::swap(image->pixels[i], image->pixels[i + 2]);
    image->format = gui::ImageData::Format::Bgra8;
    return image;
}

} // namespace

gui::Task decode_picture(gui::App &app, std::string bytes, PictureDone done,
                         std::optional<gui::Size> fit) {
    return app.background<std::shared_ptr<const gui::ImageData>>(
        [bytes = std::move(bytes), fit] { return decode_bgra(bytes, fit); },
        [done = std::move(done)](std::shared_ptr<const gui::ImageData> image, gui::App &app) {
            done(std::move(image), app);
        });
}

} // namespace sevo_app::views
