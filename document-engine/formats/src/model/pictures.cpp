// Pictures of the side formats: their kind and pixel size from the first
// bytes, Base64, percent-decoding and data URIs.
#include <cstring>

#include "core_base/text.hpp"
#include "scribola_formats/model.hpp"
#include "scribola_geom/picture.hpp"

namespace scribola_formats::model {

namespace {

using ByteList = std::vector<std::uint8_t>;

// The length is tested first, so data shorter than the signature gives false and is not read past
// its end.
bool pic_starts(const ByteList &b, std::size_t at, const char *sig, std::size_t n) {
    return b.size() >= at + n && std::memcmp(b.data() + at, sig, n) == 0;
}

} // namespace

std::string base64_encode(std::string_view bytes) {
    return core_base::text::base64(bytes);
}

std::optional<ByteList> base64_decode(std::string_view text) {
    return core_base::text::base64_decode_loose(text, core_base::text::Padding::End);
}

// A percent sign without two hex digits after it stays as it is: "a%20b" gives "a b", while "100%"
// and "%zz" are unchanged. A plus sign is not turned into a space.
ByteList percent_decode(std::string_view text) {
    ByteList out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int a = core_base::text::hex_value(text[i + 1]);
            int b = core_base::text::hex_value(text[i + 2]);
            if (a >= 0 && b >= 0) {
                out.push_back(static_cast<std::uint8_t>(a * 16 + b));
                i += 2;
                continue;
            }
        }
        out.push_back(static_cast<std::uint8_t>(text[i]));
    }
    return out;
}

// The first comma ends the header, so the payload may hold commas of its own. The media type in
// the header is neither checked nor returned; callers can find the kind with sniff_image. Without
// a comma there is no result.
std::optional<ByteList> data_uri(std::string_view text) {
    text = core_base::text::trim_white_space(text);
    if (!text.starts_with("data:"))
        return std::nullopt;
    auto comma = text.find(',', 5);
    if (comma == std::string_view::npos)
        return std::nullopt;
    std::string_view header = text.substr(5, comma - 5);
    std::string_view payload = text.substr(comma + 1);
    if (header.ends_with(";base64"))
        return base64_decode(payload);
    return percent_decode(payload);
}

// Names are matched exactly, in lower case and without a dot. Every name sniff_image returns has
// its type here.
std::string_view mime_of(std::string_view format) {
    if (format == "png")
        return "image/png";
    if (format == "jpg" || format == "jpeg")
        return "image/jpeg";
    if (format == "gif")
        return "image/gif";
    if (format == "bmp")
        return "image/bmp";
    if (format == "svg")
        return "image/svg+xml";
    if (format == "ico")
        return "image/x-icon";
    if (format == "webp")
        return "image/webp";
    return "application/octet-stream";
}

// The returned view points at a literal and outlives the bytes. SVG and ICO are not recognised,
// though mime_of knows their names.
std::optional<std::string_view> sniff_image(const ByteList &b) {
    if (pic_starts(b, 0, "\x89PNG\r\n\x1A\n", 8))
        return "png";
    if (pic_starts(b, 0, "\xFF\xD8\xFF", 3))
        return "jpeg";
    if (pic_starts(b, 0, "GIF87a", 6) || pic_starts(b, 0, "GIF89a", 6))
        return "gif";
    // RIFF is a container that other kinds of file share, so the form name after the four size
    // bytes must match too.
    if (pic_starts(b, 0, "RIFF", 4) && pic_starts(b, 8, "WEBP", 4))
        return "webp";
    // Two bytes are a weak sign: any data that begins with these letters is taken for a bitmap.
    if (pic_starts(b, 0, "BM", 2))
        return "bmp";
    return std::nullopt;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> image_px(const ByteList &b) {
    // The picture decoders read the size from the header alone, as every
    // other road of the engine finds it.
    const auto size = scribola_geom::picture::image_size(
        std::string_view(reinterpret_cast<const char *>(b.data()), b.size()));
    if (!size)
        return std::nullopt;
    // Width comes first, then height.
    return std::make_pair(size->width, size->height);
}

} // namespace scribola_formats::model
