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

std::optional<MetafileSize> metafile_size(std::string_view bytes) {
    if (bytes.size() < 4)
        return std::nullopt;
    const uint32_t first = le32(bytes, 0);
    const bool emf = first == 1;
    if (emf) {
        // An EMF header record carries the " EMF" signature at byte 40.
        if (bytes.size() < 44 || le32(bytes, 40) != 0x464D4520)
            return std::nullopt;
    } else {
        const bool placeable = first == 0x9AC6CDD7;
        const uint16_t type = le16(bytes, 0);
        const bool plain = (type == 1 || type == 2) && le16(bytes, 2) == 9 && bytes.size() >= 6 &&
                           (le16(bytes, 4) == 0x0100 || le16(bytes, 4) == 0x0300);
        if (!placeable && !plain)
            return std::nullopt;
    }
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
