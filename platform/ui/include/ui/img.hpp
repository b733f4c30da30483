#pragma once
#include "ui/any_element.hpp"
#include "ui/styled.hpp"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace ui {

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
// Decodes PNG, JPEG, GIF, BMP or WebP (where the system can) into RGBA.
// The dimensions are read first: a picture of more than `max_pixels` pixels
// is refused before its pixels are allocated. Nothing for bytes that are
// not a picture. Slow for large pictures: call it off the UI thread.
std::shared_ptr<ImageData> decode_image(std::string_view bytes,
                                        uint64_t max_pixels = kMaxImagePixels);

class Img : public Element, public Styled<Img> {
public:
    Img(const Img &);
    Img &operator=(const Img &);
    Img(Img &&) noexcept;
    Img &operator=(Img &&) noexcept;
    ~Img() override;
    explicit Img(std::shared_ptr<const ImageData> data);
    Style &style() { return style_; }
    LayoutId request_layout(Window &window, App &app) override;
    void paint(Bounds bounds, Window &window, App &app) override;

private:
    Style style_;
    std::shared_ptr<const ImageData> data_;
};
inline Img img(std::shared_ptr<const ImageData> data) {
    return Img(std::move(data));
}

} // namespace ui
