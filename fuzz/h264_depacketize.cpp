// A peer's RTP packets into access units, and the parameter-set reading that
// decides whether a picture is shown. The input is a run of packets, each
// preceded by its 2-byte length.
#include "sevo_app/call/video.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace sevo_app::call::media;
    H264Depacketizer d;
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::size_t n = std::size_t(data[at]) << 8 | data[at + 1];
        at += 2;
        if (n > size - at) break;
        std::span<const std::uint8_t> packet(data + at, n);
        at += n;
        auto rtp = parse_rtp(packet);
        if (!rtp) {
            d.add(packet); // a bare payload
            continue;
        }
        d.add(rtp->payload);
        if (rtp->marker) {
            auto unit = d.take();
            (void)nal_types(unit);
            (void)sps_picture_size(unit);
        }
    }
    auto rest = d.take();
    (void)sps_picture_size(rest);
    return 0;
}
