#pragma once
// A picture framed for the user's photo, a space's picture or a team's: the
// file chosen and loaded, the round frame moved and zoomed over it, and the
// framed square sent as a 512 × 512 JPEG.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "gui/forward.hpp"

namespace gui {
struct ImageData;
} // namespace gui

namespace sevo_app::ui {
class Sevo;
} // namespace sevo_app::ui

namespace sevo_app::ui::photo {

// For whom the picture is: kind 0 the signed-in user, 1 the space `id`, any
// other kind the team `id`.
struct Target {
    std::uint8_t kind = 0;
    std::int64_t id = 0;
    friend bool operator==(const Target&, const Target&) = default;
};

// The longest side a loaded picture keeps.
inline constexpr std::uint32_t kLongestSide = 1600;
// The side of the preview and the diameter of its frame circle.
inline constexpr float kPreviewSide = 300, kFrameSide = 240;
// The slider's length at scale 100 and the zoom's range.
inline constexpr float kSliderLength = 248, kMaxZoom = 4;

// The picture being framed. The frame is the square of side
// min(width, height) / zoom centred on the offset; it stays inside the
// picture after every change.
struct Photo {
    Target target;
    // The picture as RGBA, 8 bits per channel, at most kLongestSide a side.
    std::shared_ptr<const gui::ImageData> picture;
    // The last preview: 300 × 300, BGRA.
    std::shared_ptr<const gui::ImageData> preview;
    float offset_x = 0, offset_y = 0;
    float zoom = 1;
    bool dragging = false;
    float drag_x = 0, drag_y = 0;               // the pointer at the press
    float drag_offset_x = 0, drag_offset_y = 0; // the offset at the press

    std::uint32_t width() const;
    std::uint32_t height() const;
    // Keeps the frame inside the picture.
    void clamp_offset();
    // Draws the preview again: the frame's square over 240 pixels, the
    // picture outside it darkened, a white ring around it.
    void render_crop();

    // The editor's pointer rules, each ending with the clamp and a new
    // preview. `scale` is the UI scale percentage / 100; pointer positions
    // are window pixels.
    void zoom_at_slider(float pointer_x, float window_width, float scale);
    void zoom_by_scroll(float pixels, float scale);
    void press(float x, float y);
    void drag_to(float x, float y, float scale);
    void release();
};

// Reads, decodes and fits the file; the photo framed whole at zoom 1 with
// its preview drawn, or the Czech text that says why not. Runs off the UI
// thread.
std::variant<Photo, std::string> load_photo(Target target, const std::filesystem::path& path);

// The upload body for the photo's frame: the square cut, scaled to 512 × 512
// with the Lanczos filter and encoded as a baseline JPEG of quality 88,
// without metadata; nothing when it cannot be encoded.
std::optional<std::string> upload_jpeg(const Photo& photo);

// The RGB picture as a baseline JPEG of quality 88 (standard tables, no
// chroma subsampling, a JFIF header and nothing else); nothing for a size
// the format cannot carry.
std::optional<std::string> encode_jpeg(const std::uint8_t* rgb, std::uint32_t width,
                                       std::uint32_t height);

// The road on the main window, each inside an update of `Sevo`:
// asks for a file (the path in SEVO_PICK instead of the dialog when that is
// set), loads it in the background and opens the photo dialog with it, or
// shows the loader's text as the window's notice.
void pick_file(Target target, Sevo& sevo, gui::Context<Sevo>& cx);
// "Uložit": queues the upload for `target` and closes the dialog.
void prepare_upload(Target target, Sevo& sevo, gui::Context<Sevo>& cx);
// "Zrušit": drops the photo and closes the dialog.
void discard(Sevo& sevo, gui::Context<Sevo>& cx);
// The dialog's body, with its frame request ("Upravit fotku", 348 wide) left
// on `sevo`; nothing without a photo. Its handlers reach `sevo` through
// `weak`.
std::optional<gui::AnyElement> render_photo_dialog(Sevo& sevo, gui::Window& window,
                                                   gui::WeakEntity<Sevo> weak);

} // namespace sevo_app::ui::photo
