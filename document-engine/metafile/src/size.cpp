// The natural size of a metafile picture, as the picture commands ask for it.
#include "core_base/bytes.hpp"
#include "scribola_metafile/picture.hpp"

#include <algorithm>
#include <cmath>

namespace scribola_metafile {

namespace {

using core_base::bytes::le16;
using core_base::bytes::le32;

} // namespace

bool is_metafile(std::string_view b) {
    if (b.size() < 4)
        return false;
    const uint32_t first = le32(b, 0);
    if (first == 1 && b.size() >= 44 && le32(b, 40) == 0x464D4520)
        return true;
    if (first == 0x9AC6CDD7)
        return true;
    const uint16_t kind = le16(b, 0), words = le16(b, 2);
    if ((kind == 1 || kind == 2) && words == 9 && b.size() >= 6) {
        const uint16_t version = le16(b, 4);
        return version == 0x0100 || version == 0x0300;
    }
    return false;
}

std::optional<MetafileSize> metafile_size(std::string_view bytes) {
    if (!is_metafile(bytes))
        return std::nullopt;
    const bool emf = le32(bytes, 0) == 1;
    auto pic = parse(bytes);
    if (!pic.ok())
        return std::nullopt;
    const float w = pic->width, h = pic->height;
    if (!std::isfinite(w) || !(w > 0) || !std::isfinite(h) || !(h > 0))
        return std::nullopt;
    const float factor = std::min(1584.0f / std::max(w, h), 1.0f);
    return MetafileSize{w * factor, h * factor, emf ? "emf" : "wmf"};
}

} // namespace scribola_metafile
