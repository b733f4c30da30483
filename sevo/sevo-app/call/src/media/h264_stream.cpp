// A peer's RTP into H.264 access units, and what a sequence parameter set
// says of the picture size.
#include "sevo_app/call/video.hpp"

namespace sevo_app::call::media {

namespace {

// Gathers RTP payloads into one byte stream per picture, with a four-byte start code where a NAL
// unit begins. A packet goes through parse_rtp, its payload through H264Depacketizer::add, and the
// caller fetches the result with take once it sees the marker bit. nal_types and sps_picture_size
// then scan that result for the same start code. The payload from parse_rtp is a view into the
// packet, which must outlive it, whereas add copies what it keeps.
constexpr std::uint8_t kStartCode[4] = {0, 0, 0, 1};

void append_start(std::vector<std::uint8_t>& out) {
    out.insert(out.end(), kStartCode, kStartCode + 4);
}

} // namespace

std::optional<RtpView> parse_rtp(std::span<const std::uint8_t> p) {
    if (p.size() < 12 || (p[0] >> 6) != 2)
        return std::nullopt;
    // The low four bits count contributing sources of 4 bytes, and an extension has a 4-byte head
    // whose length field counts further 4-byte words. With a first byte of 0x90 and an extension
    // length of 1, the payload starts at 12 + 4 + 4 = 20.
    std::size_t at = 12 + std::size_t(p[0] & 0x0F) * 4;
    if ((p[0] & 0x10) != 0) {
        if (at + 4 > p.size())
            return std::nullopt;
        at += 4 + (std::size_t(p[at + 2]) << 8 | p[at + 3]) * 4;
    }
    std::size_t end = p.size();
    if ((p[0] & 0x20) != 0) {
        // The last byte counts the padding including itself, so zero is not valid.
        if (end == 0 || p[end - 1] == 0 || p[end - 1] > end)
            return std::nullopt;
        end -= p[end - 1];
    }
    // Catches an extension that runs past the packet and padding that reaches into the header;
    // without it, end - at would wrap.
    if (at > end)
        return std::nullopt;
    RtpView v;
    v.marker = (p[1] & 0x80) != 0;
    v.sequence = std::uint16_t(p[2] << 8 | p[3]);
    v.payload = p.subspan(at, end - at);
    return v;
}

void H264Depacketizer::add(std::span<const std::uint8_t> p) {
    // Keeps a stream whose marker never comes from growing unit_ without end. The test precedes
    // the append, so the buffer can pass kLimit by one packet's data.
    if (unit_.size() > kLimit)
        unit_.clear();
    if (p.empty())
        return;
    const std::uint8_t type = p[0] & 0x1F;
    if (type == 28 && p.size() >= 3) {
        if ((p[1] & 0x80) != 0) {
            append_start(unit_);
            // A fragmented NAL unit carries its header in two parts: the top three bits in the
            // first byte, the type in the second. 0x7C and 0x85 give 0x60 | 0x05 = 0x65. Later
            // fragments add only their data.
            unit_.push_back(std::uint8_t((p[0] & 0xE0) | (p[1] & 0x1F)));
        }
        unit_.insert(unit_.end(), p.begin() + 2, p.end());
        return;
    }
    if (type == 24) {
        if (p.size() < 3)
            return;
        std::size_t at = 1;
        while (at + 2 <= p.size()) {
            const std::size_t size = std::size_t(p[at]) << 8 | p[at + 1];
            // A size that points past the packet ends the loop; the NAL units already copied stay.
            if (at + 2 + size > p.size())
                break;
            append_start(unit_);
            unit_.insert(unit_.end(), p.begin() + std::ptrdiff_t(at + 2), p.begin() + std::ptrdiff_t(at + 2 + size));
            at += 2 + size;
        }
        return;
    }
    append_start(unit_);
    unit_.insert(unit_.end(), p.begin(), p.end());
}

std::vector<std::uint8_t> H264Depacketizer::take() {
    std::vector<std::uint8_t> out;
    out.swap(unit_);
    return out;
}

std::vector<std::uint8_t> nal_types(std::span<const std::uint8_t> u) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 4 < u.size(); ++i)
        if (u[i] == 0 && u[i + 1] == 0 && u[i + 2] == 0 && u[i + 3] == 1)
            out.push_back(u[i + 4] & 0x1F);
    return out;
}

namespace {

// Exp-Golomb reading over a NAL unit with its emulation-prevention bytes
// taken out. Reading past the end sets `bad` and gives zeros.
class Bits {
public:
    explicit Bits(std::span<const std::uint8_t> nal) {
        int zeros = 0;
        for (auto b : nal) {
            // Drops the 3 that the encoder puts after two zero bytes: 00 00 03 01 becomes 00 00
            // 01.
            if (zeros >= 2 && b == 3) {
                zeros = 0;
                continue;
            }
            zeros = b == 0 ? zeros + 1 : 0;
            rbsp_.push_back(b);
        }
    }
    std::uint32_t u(int n) {
        std::uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = v << 1 | bit();
        return v;
    }
    // Counts zeros up to the first 1, then reads as many bits: 00101 has two zeros and then 01, so
    // 4 - 1 + 1 = 4. With at most 31 zeros the result fits 32 bits. Once bad is set the number
    // means nothing, so parse_sps tests bad before it works out a size.
    std::uint32_t ue() {
        int zeros = 0;
        while (!bad && bit() == 0)
            if (++zeros > 31) {
                bad = true;
                return 0;
            }
        return std::uint32_t((std::uint64_t(1) << zeros) - 1 + u(zeros));
    }
    std::int64_t se() {
        // The codes 1, 2, 3, 4 stand for 1, -1, 2, -2.
        const std::uint64_t k = ue();
        return (k & 1) ? std::int64_t((k + 1) / 2) : -std::int64_t(k / 2);
    }
    bool bad = false;

private:
    std::uint32_t bit() {
        if (pos_ >= rbsp_.size() * 8) {
            bad = true;
            return 0;
        }
        const std::uint32_t b = (rbsp_[pos_ / 8] >> (7 - pos_ % 8)) & 1;
        ++pos_;
        return b;
    }
    std::vector<std::uint8_t> rbsp_;
    std::size_t pos_ = 0;
};

void skip_scaling_list(Bits& b, int size) {
    std::int64_t last = 8, next = 8;
    for (int j = 0; j < size && !b.bad; ++j) {
        // Out-of-range deltas come only from broken streams; kept in
        // 64 bits they wrap harmlessly.
        if (next != 0)
            next = ((last + b.se()) % 256 + 256) % 256;
        last = next == 0 ? last : next;
    }
}

std::optional<PictureSize> parse_sps(std::span<const std::uint8_t> nal) {
    Bits b(nal.subspan(1));
    const std::uint32_t profile = b.u(8);
    b.u(16); // constraint flags and level
    b.ue();  // id
    std::uint32_t chroma = 1;
    switch (profile) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86: case 118: case 128: case 138: case 139:
    case 134: case 135:
        chroma = b.ue();
        if (chroma > 3)
            return std::nullopt;
        if (chroma == 3)
            b.u(1);
        b.ue();
        b.ue();
        b.u(1);
        if (b.u(1))
            for (int i = 0; i < (chroma != 3 ? 8 : 12) && !b.bad; ++i)
                if (b.u(1))
                    skip_scaling_list(b, i < 6 ? 16 : 64);
        break;
    default: break;
    }
    b.ue(); // log2 of the largest frame number
    const std::uint32_t poc = b.ue();
    // The other types have no extra fields to step over.
    if (poc == 0) {
        b.ue();
    } else if (poc == 1) {
        b.u(1);
        b.se();
        b.se();
        const std::uint32_t cycle = b.ue();
        if (cycle > 255)
            return std::nullopt;
        for (std::uint32_t i = 0; i < cycle; ++i)
            b.se();
    }
    b.ue(); // reference frames
    b.u(1);
    const std::uint64_t mbs_w = std::uint64_t(b.ue()) + 1, map_h = std::uint64_t(b.ue()) + 1;
    const std::uint32_t frame_only = b.u(1);
    if (!frame_only)
        b.u(1);
    b.u(1);
    std::uint64_t crop_l = 0, crop_r = 0, crop_t = 0, crop_b = 0;
    if (b.u(1)) {
        crop_l = b.ue();
        crop_r = b.ue();
        crop_t = b.ue();
        crop_b = b.ue();
    }
    if (b.bad)
        return std::nullopt;
    // Crop values count chroma samples, and pairs of rows when fields are allowed. For 1920×1080
    // in 4:2:0 with frames only, 68 rows of macroblocks give 1088 lines, and a bottom crop of 4
    // takes off 4 · 2 = 8.
    const std::uint64_t unit_x = (chroma == 1 || chroma == 2) ? 2 : 1;
    const std::uint64_t unit_y = (chroma == 1 ? 2 : 1) * (2 - frame_only);
    const std::uint64_t w = mbs_w * 16, h = map_h * 16 * (2 - frame_only);
    const std::uint64_t cw = (crop_l + crop_r) * unit_x, ch = (crop_t + crop_b) * unit_y;
    if (cw >= w || ch >= h)
        return std::nullopt;
    const std::uint64_t out_w = w - cw, out_h = h - ch;
    PictureSize size;
    // Clamped, since a plain cast could turn a huge stated size into a small one that passes the
    // caller's limit.
    size.width = std::uint32_t(std::min<std::uint64_t>(out_w, 0xFFFFFFFFu));
    size.height = std::uint32_t(std::min<std::uint64_t>(out_h, 0xFFFFFFFFu));
    return size;
}

} // namespace

std::optional<PictureSize> sps_picture_size(std::span<const std::uint8_t> u) {
    for (std::size_t i = 0; i + 4 < u.size(); ++i) {
        if (!(u[i] == 0 && u[i + 1] == 0 && u[i + 2] == 0 && u[i + 3] == 1) || (u[i + 4] & 0x1F) != 7)
            continue;
        std::size_t end = i + 4;
        while (end + 3 < u.size() && !(u[end] == 0 && u[end + 1] == 0 && u[end + 2] == 0 && u[end + 3] == 1))
            ++end;
        // No further start code was found, so the NAL unit takes the rest, including the last
        // three bytes the search does not test.
        if (end + 3 >= u.size())
            end = u.size();
        return parse_sps(u.subspan(i + 4, end - i - 4));
    }
    return std::nullopt;
}

} // namespace sevo_app::call::media
