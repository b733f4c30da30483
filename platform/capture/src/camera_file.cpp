// The test camera: a file of raw frames or JPEG pictures replayed in a loop
// at its frame rate.
#include "camera_open.hpp"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

namespace capture::detail {

namespace {

// Turns a spec string into a camera that replays a file. The opener parses the spec, loads the
// whole file and cuts it into pairs of offset and length, by a fixed size for raw frames and by
// walking the markers for JPEG. The camera then owns the bytes and the pairs, and each read sleeps
// until the next frame is due and copies that frame out. start() has to come before read(), as it
// also sets the clock that reads are paced by.
struct FileSpec {
    CameraFormat format;
    std::string path;
};

std::optional<PixelFormat> named_format(std::string_view name) {
    if (name == "mjpeg") return PixelFormat::Mjpeg;
    if (name == "yuyv") return PixelFormat::Yuyv;
    if (name == "nv12") return PixelFormat::Nv12;
    if (name == "gray") return PixelFormat::Gray;
    if (name == "rgb") return PixelFormat::RawRgb;
    if (name == "bgr") return PixelFormat::RawBgr;
    return std::nullopt;
}

// The whole text has to be digits that fit 32 bits: an empty text, "30fps" and "-1" all fail.
bool number(std::string_view text, std::uint32_t& out) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size();
}

// "<format>:<w>x<h>@<fps>:<path>"; the path may hold colons of its own.
std::optional<FileSpec> parse_spec(std::string_view spec) {
    const auto c1 = spec.find(':');
    if (c1 == std::string_view::npos) return std::nullopt;
    const auto c2 = spec.find(':', c1 + 1);
    if (c2 == std::string_view::npos) return std::nullopt;
    FileSpec out;
    auto pixels = named_format(spec.substr(0, c1));
    if (!pixels) return std::nullopt;
    out.format.pixels = *pixels;
    // For "yuyv:640x480@30:/tmp/a:b.yuv" the colons are at 4 and 15, so this is the ten characters
    // "640x480@30" and the path keeps its own colon.
    const auto geometry = spec.substr(c1 + 1, c2 - c1 - 1);
    const auto x = geometry.find('x'), at = geometry.find('@');
    // An @ before the x would make the length at - x - 1 below wrap around.
    if (x == std::string_view::npos || at == std::string_view::npos || at < x) return std::nullopt;
    if (!number(geometry.substr(0, x), out.format.width) || !number(geometry.substr(x + 1, at - x - 1), out.format.height) ||
        !number(geometry.substr(at + 1), out.format.fps))
        return std::nullopt;
    // A rate of zero would divide by zero in read(), and a zero width or height would give empty
    // raw frames.
    if (out.format.width == 0 || out.format.height == 0 || out.format.fps == 0 || out.format.width > 8192 ||
        out.format.height > 8192 || out.format.fps > 240)
        return std::nullopt;
    out.path = std::string(spec.substr(c2 + 1));
    if (out.path.empty()) return std::nullopt;
    return out;
}

std::size_t raw_frame_size(const CameraFormat& f) {
    // Widened before multiplying, so the product is not taken in 32 bits.
    const std::size_t px = std::size_t(f.width) * f.height;
    switch (f.pixels) {
    case PixelFormat::Yuyv: return px * 2;
    // Chroma is halved both ways with odd sizes rounded up: 5x3 takes 15 bytes of Y and 2 * 3 * 2
    // = 12 of UV, 27 in all.
    case PixelFormat::Nv12: return px + 2 * (std::size_t(f.width + 1) / 2) * ((f.height + 1) / 2);
    case PixelFormat::Gray: return px;
    case PixelFormat::RawRgb:
    case PixelFormat::RawBgr: return px * 3;
    case PixelFormat::Mjpeg: break;
    }
    return 0;
}

// Where the JPEG picture that starts at `from` ends; nothing when it is
// cut short.
std::optional<std::size_t> jpeg_end(std::span<const std::uint8_t> b, std::size_t from) {
    if (from + 2 > b.size() || b[from] != 0xFF || b[from + 1] != 0xD8) return std::nullopt;
    std::size_t at = from + 2;
    while (at + 2 <= b.size()) {
        if (b[at] != 0xFF) return std::nullopt;
        const std::uint8_t m = b[at + 1];
        // A marker may be preceded by extra FF fill bytes; step over one and look again.
        if (m == 0xFF) { ++at; continue; }
        if (m == 0xD9) return at + 2;
        if (at + 4 > b.size()) return std::nullopt;
        // The big-endian length counts its own two bytes but not the marker, so FF E0 00 10 moves
        // on by 2 + 16 = 18. Skipping segments whole also keeps an end marker inside an embedded
        // thumbnail from ending the picture early.
        const std::size_t length = std::size_t(b[at + 2]) << 8 | b[at + 3];
        if (length < 2) return std::nullopt;
        at += 2 + length;
        // Only a start of scan (DA) is followed by data without a length. A picture with several
        // scans comes back to this loop after each one.
        if (m != 0xDA) continue;
        // Entropy-coded data runs to the next marker that is neither a
        // stuffed zero nor a restart marker.
        while (at + 1 < b.size() && !(b[at] == 0xFF && b[at + 1] != 0 && !(b[at + 1] >= 0xD0 && b[at + 1] <= 0xD7)))
            ++at;
    }
    return std::nullopt;
}

class FileCamera final : public Camera {
public:
    FileCamera(CameraFormat format, std::vector<std::uint8_t> raw_file, std::vector<std::pair<std::size_t, std::size_t>> frames)
        : format_(format), file_(std::move(raw_file)), frames_(std::move(frames)) {}

    core_base::Result<std::vector<CameraFormat>, std::string> formats() override {
        return std::vector<CameraFormat>{format_};
    }
    core_base::Result<void, std::string> set_format(const CameraFormat& format) override {
        // Equality covers the rate as well, so the same size at another rate is refused.
        if (format == format_) return {};
        return core_base::err(std::string("the test camera has one format"));
    }
    CameraFormat format() const override { return format_; }
    core_base::Result<void, std::string> start() override {
        streaming_ = true;
        // The first frame is due at once. The place in the file is not reset, so a restart goes on
        // with the frame after the last one read.
        due_ = std::chrono::steady_clock::now();
        return {};
    }
    void stop() override { streaming_ = false; }
    core_base::Result<RawFrame, std::string> read() override {
        if (!streaming_) return core_base::err(std::string("the camera is not streaming"));
        const auto period = std::chrono::nanoseconds(1'000'000'000 / format_.fps);
        const auto now = std::chrono::steady_clock::now();
        // A reader that fell behind gets the next frame at once, without a
        // burst of the ones it missed.
        if (now > due_ + period) due_ = now;
        std::this_thread::sleep_until(due_);
        // Counted from the due time and not from the time of waking, so small oversleeps do not
        // add up; at 30 frames a second the step is 33,333,333 ns.
        due_ += period;
        // With three frames the reads give 0, 1, 2, 0 and so on; the list must not be empty, which
        // the opener ensures.
        const auto [offset, length] = frames_[next_++ % frames_.size()];
        RawFrame out;
        out.bytes.assign(file_.begin() + std::ptrdiff_t(offset), file_.begin() + std::ptrdiff_t(offset + length));
        out.width = format_.width;
        out.height = format_.height;
        out.pixels = format_.pixels;
        return out;
    }

private:
    CameraFormat format_;
    std::vector<std::uint8_t> file_;
    // Offset and length of each frame within file_.
    std::vector<std::pair<std::size_t, std::size_t>> frames_;
    bool streaming_ = false;
    std::size_t next_ = 0;
    std::chrono::steady_clock::time_point due_;
};

} // namespace

core_base::Result<std::unique_ptr<Camera>, std::string> open_file_camera(const std::string& spec,
                                                                         std::span<const PixelFormat> accepted) {
    auto parsed = parse_spec(spec);
    if (!parsed) return core_base::err(std::string("SEVO_TEST_CAMERA: expected <format>:<w>x<h>@<fps>:<path>"));
    bool ok = false;
    for (auto p : accepted) ok = ok || p == parsed->format.pixels;
    // A gray file opens even when the caller did not list gray, so callers can get gray frames
    // from the test camera.
    if (!ok && parsed->format.pixels != PixelFormat::Gray)
        return core_base::err(std::string("test camera: format not accepted"));
    std::ifstream in(parsed->path, std::ios::binary);
    if (!in) return core_base::err("test camera: cannot read " + parsed->path);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::pair<std::size_t, std::size_t>> frames;
    if (parsed->format.pixels == PixelFormat::Mjpeg) {
        std::size_t at = 0;
        while (at < bytes.size()) {
            auto end = jpeg_end(bytes, at);
            // The pictures found so far are kept; cut-short data or stray bytes between pictures
            // end the list here.
            if (!end) break;
            frames.emplace_back(at, *end - at);
            at = *end;
        }
    } else {
        const std::size_t size = raw_frame_size(parsed->format);
        // A partial frame at the end is dropped: at 614,400 bytes a frame, a file of 1,500,000
        // gives two. The test for zero keeps the loop from standing still.
        for (std::size_t at = 0; size != 0 && at + size <= bytes.size(); at += size) frames.emplace_back(at, size);
    }
    if (frames.empty()) return core_base::err("test camera: no frame in " + parsed->path);
    return std::unique_ptr<Camera>(new FileCamera(parsed->format, std::move(bytes), std::move(frames)));
}

} // namespace capture::detail
