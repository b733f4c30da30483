// Pictures of the side formats: their kind and pixel size from the first
// bytes, Base64, percent-decoding and data URIs.
#include <cstring>

#include "core_base/bytes.hpp"
#include "core_base/text.hpp"
#include "scribola_formats/model.hpp"

namespace scribola_formats::model {

namespace {

using ByteList = std::vector<std::uint8_t>;

bool pic_starts(const ByteList &b, std::size_t at, const char *sig, std::size_t n) {
    return b.size() >= at + n && std::memcmp(b.data() + at, sig, n) == 0;
}

using Px = std::optional<std::pair<std::uint32_t, std::uint32_t>>;

Px sized(std::uint32_t w, std::uint32_t h) {
    if (w == 0 || h == 0)
        return std::nullopt;
    return std::make_pair(w, h);
}

Px jpeg_px(const ByteList &b) {
    std::size_t i = 2;
    while (i + 4 <= b.size()) {
        if (b[i] != 0xFF)
            return std::nullopt;
        std::uint8_t m = b[i + 1];
        if (m == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (m == 0xD8 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
            i += 2;
            continue;
        }
        std::uint32_t len = core_base::bytes::be16(b.data() + i + 2);
        if (len < 2)
            return std::nullopt;
        bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (sof) {
            if (i + 9 > b.size())
                return std::nullopt;
            return sized(core_base::bytes::be16(b.data() + i + 7),
                         core_base::bytes::be16(b.data() + i + 5));
        }
        if (m == 0xD9 || m == 0xDA)
            return std::nullopt;
        i += 2 + len;
    }
    return std::nullopt;
}

Px webp_px(const ByteList &b) {
    if (pic_starts(b, 12, "VP8 ", 4) && b.size() >= 30 && b[23] == 0x9D && b[24] == 0x01 &&
        b[25] == 0x2A)
        return sized(core_base::bytes::le16(b.data() + 26) & 0x3FFF,
                     core_base::bytes::le16(b.data() + 28) & 0x3FFF);
    if (pic_starts(b, 12, "VP8L", 4) && b.size() >= 25 && b[20] == 0x2F) {
        std::uint32_t bits = core_base::bytes::le32(b.data() + 21);
        return sized((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (pic_starts(b, 12, "VP8X", 4) && b.size() >= 30) {
        std::uint32_t w = core_base::bytes::le24(b.data() + 24) + 1;
        std::uint32_t h = core_base::bytes::le24(b.data() + 27) + 1;
        return sized(w, h);
    }
    return std::nullopt;
}

Px tiff_px(const ByteList &b) {
    bool le = b[0] == 'I';
    auto u16 = [&](std::size_t i) -> std::uint32_t {
        return core_base::bytes::u16(b.data() + i, le);
    };
    auto u32 = [&](std::size_t i) { return core_base::bytes::u32(b.data() + i, le); };
    std::size_t ifd = u32(4);
    if (ifd + 2 > b.size())
        return std::nullopt;
    std::uint32_t n = u16(ifd);
    std::optional<std::uint32_t> w, h;
    for (std::uint32_t k = 0; k < n; ++k) {
        std::size_t e = ifd + 2 + std::size_t(k) * 12;
        if (e + 12 > b.size())
            break;
        std::uint32_t tag = u16(e), type = u16(e + 2);
        std::uint32_t v = type == 3 ? u16(e + 8) : u32(e + 8);
        if (tag == 256)
            w = v;
        else if (tag == 257)
            h = v;
    }
    if (!w || !h)
        return std::nullopt;
    return sized(*w, *h);
}

} // namespace

std::string base64_encode(std::string_view bytes) {
    return core_base::text::base64(bytes);
}

std::optional<ByteList> base64_decode(std::string_view text) {
    return core_base::text::base64_decode_loose(text, core_base::text::Padding::End);
}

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

std::optional<std::string_view> sniff_image(const ByteList &b) {
    if (pic_starts(b, 0, "\x89PNG\r\n\x1A\n", 8))
        return "png";
    if (pic_starts(b, 0, "\xFF\xD8\xFF", 3))
        return "jpeg";
    if (pic_starts(b, 0, "GIF87a", 6) || pic_starts(b, 0, "GIF89a", 6))
        return "gif";
    if (pic_starts(b, 0, "RIFF", 4) && pic_starts(b, 8, "WEBP", 4))
        return "webp";
    if (pic_starts(b, 0, "BM", 2))
        return "bmp";
    return std::nullopt;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> image_px(const ByteList &b) {
    if (pic_starts(b, 0, "\x89PNG\r\n\x1A\n", 8)) {
        if (b.size() < 24 || !pic_starts(b, 12, "IHDR", 4))
            return std::nullopt;
        return sized(core_base::bytes::be32(b.data() + 16), core_base::bytes::be32(b.data() + 20));
    }
    if (pic_starts(b, 0, "\xFF\xD8\xFF", 3))
        return jpeg_px(b);
    if (pic_starts(b, 0, "GIF87a", 6) || pic_starts(b, 0, "GIF89a", 6)) {
        if (b.size() < 10)
            return std::nullopt;
        return sized(core_base::bytes::le16(b.data() + 6), core_base::bytes::le16(b.data() + 8));
    }
    if (pic_starts(b, 0, "RIFF", 4) && pic_starts(b, 8, "WEBP", 4))
        return webp_px(b);
    if (pic_starts(b, 0, "BM", 2)) {
        if (b.size() < 26)
            return std::nullopt;
        std::uint32_t hsize = core_base::bytes::le32(b.data() + 14);
        if (hsize == 12)
            return sized(core_base::bytes::le16(b.data() + 18),
                         core_base::bytes::le16(b.data() + 20));
        auto w = static_cast<std::int32_t>(core_base::bytes::le32(b.data() + 18));
        auto h = static_cast<std::int32_t>(core_base::bytes::le32(b.data() + 22));
        if (w <= 0 || h == 0 || h == INT32_MIN)
            return std::nullopt;
        return sized(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h < 0 ? -h : h));
    }
    if (pic_starts(b, 0, "II*\0", 4) || pic_starts(b, 0, "MM\0*", 4)) {
        if (b.size() < 8)
            return std::nullopt;
        return tiff_px(b);
    }
    return std::nullopt;
}

} // namespace scribola_formats::model
