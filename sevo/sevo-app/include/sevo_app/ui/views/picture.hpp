#pragma once
// Pictures fetched from the server become images for the views: decoded
// off the UI thread, within the framework's size cap, in the framework's
// pixel order.
#include <functional>
#include <memory>
#include <string>

#include "gui/task.hpp"

namespace gui {
struct ImageData;
} // namespace gui

namespace sevo_app::views {

using PictureDone = std::function<void(std::shared_ptr<const gui::ImageData>, gui::App &)>;

// Decodes the bytes on a background thread (ui::decode_image: any format
// the system reads, at most ui::kMaxImagePixels) into BGRA pixels; `done`
// runs on the UI thread with the image, or with nothing when the bytes are
// not a picture or too large. Dropping the task drops the result.
gui::Task decode_picture(gui::App &app, std::string bytes, PictureDone done);

} // namespace sevo_app::views
