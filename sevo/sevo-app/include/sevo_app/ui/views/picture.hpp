#pragma once
// Pictures fetched from the server become images for the views: decoded
// off the UI thread, within the framework's size cap, in the framework's
// pixel order.
#include <functional>
#include <memory>
#include <string>

#include "gui/geometry.hpp"
#include "gui/task.hpp"

#include <optional>

namespace gui {
struct ImageData;
} // namespace gui

namespace sevo_app::views {

using PictureDone = std::function<void(std::shared_ptr<const gui::ImageData>, gui::App &)>;

// Decodes the bytes on a background thread (ui::decode_image: any format
// the system reads, at most ui::kMaxImagePixels) into BGRA pixels; `done`
// runs on the UI thread with the image, or with nothing when the bytes are
// not a picture or too large. Dropping the task drops the result. With
// `fit`, a larger picture is decoded scaled down to fit inside it.
gui::Task decode_picture(gui::App &app, std::string bytes, PictureDone done,
                         std::optional<gui::Size> fit = std::nullopt);

} // namespace sevo_app::views
