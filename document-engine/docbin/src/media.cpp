// The one store every picture of a reading passes through: names, the byte
// budget, the capped warnings; and the small image helpers it needs.
#include <zlib.h>

#include "core_telemetry/log.hpp"
#include "internal.hpp"

namespace scribola_docbin::media {

// Named register_picture: the plain name is a C++ keyword.
std::optional<std::string> register_picture(Pictures& store, std::string bytes,
                                            std::string_view format, bool not_drawable) {
    // The first test keeps the subtraction from wrapping, and the subtraction keeps the sum from
    // overflowing. With a limit of 100 and 70 used, 40 more bytes are refused because 70 > 60. A
    // refusal leaves the store unchanged.
    if (bytes.size() > store.limit || store.total > store.limit - bytes.size())
        return std::nullopt;
    // The number comes from the count of stored pictures, so the first is "image1" and names stay
    // distinct as long as entries are only added.
    std::string name = "image" + std::to_string(store.media.size() + 1) + "." + std::string(format);
    if (not_drawable) {
        if (store.format_warnings < 10)
            SEVO_WARN("scribola_docbin::media", "docbin: picture `" + name +
                                                    "` is in a format Scribola can't draw (" +
                                                    std::string(format) + "); it shows as a placeholder");
        // The count stops at its maximum; wrapping to 0 would let the warnings start again.
        if (store.format_warnings < UINT32_MAX)
            ++store.format_warnings;
    }
    store.total += bytes.size();
    store.media[name] = scribola_doc::Bytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    return name;
}

// Only logs and counts: the dropped picture adds nothing to the store or its byte total.
void drop_warning(Pictures& store, std::uint32_t cp, bool inline_picture) {
    // Inline pictures share their count with the warnings about formats.
    std::uint32_t& count = inline_picture ? store.format_warnings : store.drop_warnings;
    if (count < 10)
        SEVO_WARN("scribola_docbin::media", "docbin: picture at CP " + std::to_string(cp) +
                                                " could not be read (or a picture cap was reached) and was dropped");
    if (count < UINT32_MAX)
        ++count;
}

namespace {
bool sig_at(std::string_view b, std::size_t at, std::string_view sig) {
    // `at` is checked before the subtraction, which would wrap if it lay past the end.
    return at <= b.size() && b.size() - at >= sig.size() && b.substr(at, sig.size()) == sig;
}
} // namespace

std::optional<std::size_t> find_image_start(std::string_view bytes) {
    // The offsets are tried in rising order and the first match wins. A JPEG behind an 8-byte
    // header, for example, gives 8.
    for (std::size_t off : {0, 8, 12, 16, 20, 22, 24, 32}) {
        if (off >= bytes.size())
            continue;
        if (sig_at(bytes, off, "\x89PNG") || sig_at(bytes, off, "\xFF\xD8\xFF") ||
            sig_at(bytes, off, "GIF8") || sig_at(bytes, off, "BM"))
            return off;
    }
    return std::nullopt;
}

std::string_view image_kind(std::string_view bytes) {
    if (sig_at(bytes, 0, "\x89PNG"))
        return "png";
    if (sig_at(bytes, 0, "\xFF\xD8\xFF"))
        return "jpeg";
    if (sig_at(bytes, 0, "GIF8"))
        return "gif";
    // This is the fallback for anything unmatched, not a test for BMP.
    return "bmp";
}

namespace {
void put_be32(std::string& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<char>((v >> s) & 0xFF));
}
void chunk(std::string& out, std::string_view type, std::string_view data) {
    put_be32(out, static_cast<std::uint32_t>(data.size()));
    // Taken after the length is written, because a PNG chunk's checksum covers its type and data
    // but not its length.
    const std::size_t start = out.size();
    out += type;
    out += data;
    const auto* p = reinterpret_cast<const Bytef*>(out.data() + start);
    put_be32(out, static_cast<std::uint32_t>(crc32(0, p, static_cast<uInt>(out.size() - start))));
}
} // namespace

std::optional<std::string> encode_png(std::uint32_t w, std::uint32_t h, int channels,
                                      const std::vector<std::uint8_t>& pixels, std::uint64_t limit) {
    // The buffer may be longer than the picture needs, and the rest is ignored; a shorter one is
    // refused.
    if (w == 0 || h == 0 || (channels != 3 && channels != 4) ||
        pixels.size() < std::uint64_t(w) * h * std::uint64_t(channels))
        return std::nullopt;
    const std::uint64_t row = std::uint64_t(w) * std::uint64_t(channels);
    std::string raw;
    raw.reserve(static_cast<std::size_t>((row + 1) * h));
    for (std::uint32_t y = 0; y < h; ++y) {
        // Each PNG row begins with a filter byte, and 0 means unfiltered. A 2 by 2 RGB picture
        // thus takes (6 + 1) * 2 = 14 bytes before compression.
        raw.push_back(0);
        raw.append(reinterpret_cast<const char*>(pixels.data() + y * row), static_cast<std::size_t>(row));
    }
    uLongf packed_len = compressBound(static_cast<uLong>(raw.size()));
    // Holding the buffer to the limit makes compress2 fail when the result would not fit, so no
    // larger output is ever built.
    if (packed_len > limit)
        packed_len = static_cast<uLongf>(limit);
    std::string packed(packed_len, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packed_len,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 6) != Z_OK)
        return std::nullopt;
    // `packed_len` went in as the room available and came back as the bytes used.
    packed.resize(packed_len);
    std::string out = "\x89PNG\r\n\x1A\n";
    std::string ihdr;
    put_be32(ihdr, w);
    put_be32(ihdr, h);
    ihdr += static_cast<char>(8);
    // With 8 bits per channel, PNG colour type 6 is RGBA and 2 is RGB. The three zeros after it
    // are compression, filter and interlace method.
    ihdr += static_cast<char>(channels == 4 ? 6 : 2);
    ihdr += std::string(3, '\0');
    chunk(out, "IHDR", ihdr);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    // Checked again because the signature and chunk framing add 57 bytes to the packed data.
    if (out.size() > limit)
        return std::nullopt;
    return out;
}

} // namespace scribola_docbin::media
