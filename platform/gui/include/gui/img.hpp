#pragma once
#include "gui/any_element.hpp"
#include "gui/styled.hpp"
#include "gui/task.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <memory>
#include <string_view>
#include <vector>

namespace gui {

// Decoded pixels shared by images; the renderer keeps its copy only as long
// as the data lives.
struct ImageData {
    enum class Format { Rgba8, Bgra8 };
    uint32_t width = 0, height = 0;
    Format format = Format::Rgba8;
    std::vector<uint8_t> pixels; // width * height * 4, straight alpha
};
// The largest picture the views decode: 40 megapixels, 160 MB of RGBA.
inline constexpr uint64_t kMaxImagePixels = 40'000'000;

// The pixel size a PNG, JPEG, GIF, BMP or WebP states in its header, read
// without decoding; nothing for other bytes or a header that is cut short.
struct ImageHeader {
    uint32_t width = 0, height = 0;
    friend bool operator==(const ImageHeader &, const ImageHeader &) = default;
};
std::optional<ImageHeader> read_image_header(std::string_view bytes);

struct DecodeOptions {
    uint64_t max_pixels = kMaxImagePixels;
    // The largest size the picture is drawn at, in pixels: a larger picture
    // is decoded scaled down to fit inside it, its proportions kept; a
    // smaller one is decoded as it is, never scaled up.
    std::optional<Size> fit;
};

// Decodes PNG, JPEG, GIF, BMP or WebP (where the system can) into RGBA.
// The dimensions are read first: a picture of more than `max_pixels` pixels
// is refused before its pixels are allocated. Nothing for bytes that are
// not a picture. Slow for large pictures: call it off the UI thread, or use
// the form below that does.
std::shared_ptr<ImageData> decode_image(std::string_view bytes, const DecodeOptions &options);
std::shared_ptr<ImageData> decode_image(std::string_view bytes,
                                        uint64_t max_pixels = kMaxImagePixels);

// The picture as PNG bytes, its pixels in either order; nothing when it is
// empty, over the pixel cap, or its pixel store is shorter than
// width x height x 4.
std::string encode_png(const ImageData &image);

// A picture being decoded in the background: not ready until the job ends;
// then ready with its image, or failed (not a picture, or over the cap).
class PendingImage {
public:
    enum class State { Decoding, Ready, Failed };
    State state() const { return state_; }
    bool ready() const { return state_ == State::Ready; }
    // The decoded picture once ready; nothing before.
    std::shared_ptr<const ImageData> image() const { return image_; }
    // The size stated in the header, known at once where the format is one of the five.
    std::optional<ImageHeader> header() const { return header_; }

    // Used by decode_image.
    void finish(std::shared_ptr<const ImageData> image);
    void set_header(std::optional<ImageHeader> header) { header_ = header; }
    void keep(Task task) { task_ = std::move(task); }

private:
    State state_ = State::Decoding;
    std::shared_ptr<const ImageData> image_;
    std::optional<ImageHeader> header_;
    Task task_; // dropping the pending picture drops its job's result
};

// Decodes on the app's background workers, for pictures that come from
// outside (pasted, received). Only the header is read on the calling
// thread: a picture over the cap fails at once, before any decoding. When
// the job ends, the pending picture is ready (or failed) and `done` runs on
// the UI thread. Dropping the pending picture drops the result.
std::shared_ptr<PendingImage> decode_image(App &app, std::string bytes,
                                           const DecodeOptions &options = {},
                                           std::function<void(App &)> done = {});

class Img : public Element, public Styled<Img> {
public:
    Img(const Img &);
    Img &operator=(const Img &);
    Img(Img &&) noexcept;
    Img &operator=(Img &&) noexcept;
    ~Img() override;
    explicit Img(std::shared_ptr<const ImageData> data);
    Style &style() { return style_; }
    // Fills its box, its proportions kept, also where the box is larger than
    // the picture (a video picture in its tile); else a picture is only ever
    // scaled down.
    Img &&scale_up(bool on = true) {
        scale_up_ = on;
        return std::move(*this);
    }
    LayoutId request_layout(Window &window, App &app) override;
    void paint(Bounds bounds, Window &window, App &app) override;

private:
    Style style_;
    std::shared_ptr<const ImageData> data_;
    bool scale_up_ = false;
};
inline Img img(std::shared_ptr<const ImageData> data) {
    return Img(std::move(data));
}

} // namespace gui
