// Data URIs carry pictures inside outside HTML: any text must decode or be
// refused without a crash, Base64 must round-trip, and the picture readers
// must never read past the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "scribola_formats/html.hpp"
#include "scribola_formats/model.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    using namespace scribola_formats;
    std::string_view text(reinterpret_cast<const char *>(data), size);
    auto bytes = model::data_uri(text);
    if (bytes) {
        model::sniff_image(*bytes);
        model::image_px(*bytes);
        auto pic = html::picture_inline(std::nullopt, std::nullopt, "", model::PictureBytes(*bytes));
        if (pic && (!(pic->width >= 1 && pic->width <= 1584) || !(pic->height >= 1 && pic->height <= 1584)))
            std::abort();
    }
    std::vector<std::uint8_t> raw(data, data + size);
    model::image_px(raw);
    std::string enc = model::base64_encode(text);
    auto back = model::base64_decode(enc);
    if (!back || std::string(back->begin(), back->end()) != text)
        std::abort();
    return 0;
}
