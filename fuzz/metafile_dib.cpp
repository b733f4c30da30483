// Device-independent bitmaps of metafile records: the header and colour table,
// the pixel rows and the source rectangle all come from the file.
#include "scribola_metafile/dib.hpp"

#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace scribola_metafile::dib;
    if (size < 20) return 0;
    int32_t sr[4];
    std::memcpy(sr, data, 16);
    uint16_t split;
    std::memcpy(&split, data + 16, 2);
    std::string_view rest(reinterpret_cast<const char*>(data) + 18, size - 18);
    size_t cut = split % (rest.size() + 1);
    auto bm = decode(rest.substr(0, cut), rest.substr(cut), data[18 - 1] & 1,
                     {sr[0], sr[1], sr[2], sr[3]}, {0, 0, 100, -100});
    if (bm) {
        adjust(bm->rgba, (uint64_t(data[0]) & 1) ? blend_flags(data[1], data[2] & 1)
                                                  : raster_flags(srcand));
        auto placed = place([](double x, double y) { return std::make_pair(-x, y); }, std::move(*bm));
        (void)placed;
    }
    return 0;
}
