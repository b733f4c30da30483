// Cameras through the kernel's V4L2 interface, streaming into mapped
// buffers.
#include "camera_open.hpp"

#include <linux/videodev2.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>
#include "core_base/system_error.hpp"

namespace capture::detail {

namespace {

// Runs a V4L2 device from listing its formats to copying out frames. The opener picks the best
// accepted format and sets it; start() maps the driver's buffers and queues them, and each read()
// waits for a filled one, copies it out and queues it again. The format and stride last read from
// the driver decide how those bytes are taken apart, so set_format() refuses to run while
// streaming. Stopping gives the buffers back, and the destructor does so before it closes the
// descriptor. Every ioctl goes through the wrapper here, which repeats a call that a signal
// interrupted.
int xioctl(int fd, unsigned long request, void* arg) {
    int r;
    do
        r = ::ioctl(fd, request, arg);
    while (r < 0 && errno == EINTR);
    return r;
}

// Reads errno, so call it straight after the call that failed.
std::string sys_error(std::string_view what) {
    return std::string(what) + ": " + core_base::system_error_text(errno);
}

// Two driver codes lead to Mjpeg, so the way back from a PixelFormat is not unique; set_format()
// searches the driver's own list for that reason.
std::optional<PixelFormat> from_fourcc(std::uint32_t fourcc) {
    switch (fourcc) {
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG: return PixelFormat::Mjpeg;
    case V4L2_PIX_FMT_YUYV: return PixelFormat::Yuyv;
    case V4L2_PIX_FMT_NV12: return PixelFormat::Nv12;
    case V4L2_PIX_FMT_GREY: return PixelFormat::Gray;
    case V4L2_PIX_FMT_RGB24: return PixelFormat::RawRgb;
    case V4L2_PIX_FMT_BGR24: return PixelFormat::RawBgr;
    default: return std::nullopt;
    }
}

// Bytes per pixel of a packed row, 0 for compressed pictures.
std::uint32_t row_bytes_per_pixel(PixelFormat p) {
    switch (p) {
    case PixelFormat::Yuyv: return 2;
    // Both planes of NV12 have one byte per pixel of width in a row; copy_frame() adds the chroma
    // rows to the height.
    case PixelFormat::Nv12:
    case PixelFormat::Gray: return 1;
    case PixelFormat::RawRgb:
    case PixelFormat::RawBgr: return 3;
    case PixelFormat::Mjpeg: break;
    }
    return 0;
}

struct Mapped {
    // mmap reports failure with MAP_FAILED and not with null, so that is the value for "not
    // mapped".
    void* start = MAP_FAILED;
    std::size_t length = 0;
};

class V4l2Camera final : public Camera {
public:
    // Takes over the descriptor; the destructor closes it.
    explicit V4l2Camera(int fd) : fd_(fd) {}
    ~V4l2Camera() override {
        stop();
        ::close(fd_);
    }

    core_base::Result<std::vector<CameraFormat>, std::string> formats() override {
        std::vector<CameraFormat> out;
        for (std::uint32_t i = 0;; ++i) {
            v4l2_fmtdesc desc{};
            desc.index = i;
            desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            // The driver refuses the first index past its last entry, and that refusal is what
            // ends each of these listings.
            if (xioctl(fd_, VIDIOC_ENUM_FMT, &desc) < 0) break;
            auto pixels = from_fourcc(desc.pixelformat);
            if (!pixels) continue;
            for (std::uint32_t j = 0;; ++j) {
                v4l2_frmsizeenum size{};
                size.index = j;
                size.pixel_format = desc.pixelformat;
                if (xioctl(fd_, VIDIOC_ENUM_FRAMESIZES, &size) < 0) break;
                if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE) {
                    // A stepwise range: its largest size is what is useful.
                    add_rates(out, desc.pixelformat, *pixels, size.stepwise.max_width, size.stepwise.max_height);
                    break;
                }
                add_rates(out, desc.pixelformat, *pixels, size.discrete.width, size.discrete.height);
            }
        }
        if (out.empty()) return core_base::err(std::string("the camera lists no format"));
        return out;
    }

    core_base::Result<void, std::string> set_format(const CameraFormat& f) override {
        if (streaming_) return core_base::err(std::string("the camera is streaming"));
        std::uint32_t fourcc = 0;
        for (std::uint32_t i = 0; fourcc == 0; ++i) {
            v4l2_fmtdesc desc{};
            desc.index = i;
            desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            if (xioctl(fd_, VIDIOC_ENUM_FMT, &desc) < 0) break;
            // The first code that maps to the wanted pixels wins and ends the loop.
            if (from_fourcc(desc.pixelformat) == f.pixels) fourcc = desc.pixelformat;
        }
        if (fourcc == 0) return core_base::err(std::string("the camera has no such pixel format"));
        v4l2_format fmt{};
        fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        fmt.fmt.pix.width = f.width;
        fmt.fmt.pix.height = f.height;
        fmt.fmt.pix.pixelformat = fourcc;
        fmt.fmt.pix.field = V4L2_FIELD_NONE;
        if (xioctl(fd_, VIDIOC_S_FMT, &fmt) < 0) return core_base::err(sys_error("VIDIOC_S_FMT"));
        // A driver may adjust the request to the nearest thing it supports and still report
        // success, so the answer has to be compared with what was asked.
        if (fmt.fmt.pix.width != f.width || fmt.fmt.pix.height != f.height || fmt.fmt.pix.pixelformat != fourcc)
            return core_base::err(std::string("the camera gave another format"));
        v4l2_streamparm parm{};
        parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        parm.parm.capture.timeperframe.numerator = 1;
        // The driver takes the time per frame, not the rate: 30 frames a second is 1/30.
        parm.parm.capture.timeperframe.denominator = f.fps;
        // Cameras without frame-rate control stream at their own rate.
        (void)xioctl(fd_, VIDIOC_S_PARM, &parm);
        format_.fps = f.fps; // kept when the camera does not tell its rate
        // Reads back what is in force, above all the row stride, which only the driver knows.
        read_format();
        return {};
    }

    CameraFormat format() const override { return format_; }

    core_base::Result<void, std::string> start() override {
        if (streaming_) return {};
        v4l2_requestbuffers req{};
        // Four is a request; the driver may grant another number, so the loop below goes by the
        // count it wrote back.
        req.count = 4;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        if (xioctl(fd_, VIDIOC_REQBUFS, &req) < 0) return core_base::err(sys_error("VIDIOC_REQBUFS"));
        if (req.count == 0) return core_base::err(std::string("the camera gave no buffers"));
        for (std::uint32_t i = 0; i < req.count; ++i) {
            v4l2_buffer buf{};
            buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buf.memory = V4L2_MEMORY_MMAP;
            buf.index = i;
            if (xioctl(fd_, VIDIOC_QUERYBUF, &buf) < 0) return fail_start(sys_error("VIDIOC_QUERYBUF"));
            Mapped m;
            m.length = buf.length;
            // The offset is a token from the driver that names the buffer. The mapping is shared
            // so that what the driver writes shows up here.
            m.start = ::mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buf.m.offset);
            if (m.start == MAP_FAILED) return fail_start(sys_error("mmap"));
            // Recorded before it is queued, so that a failure in the next step still unmaps it.
            buffers_.push_back(m);
            if (xioctl(fd_, VIDIOC_QBUF, &buf) < 0) return fail_start(sys_error("VIDIOC_QBUF"));
        }
        int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // Streaming starts once all buffers are queued, so the driver has somewhere to put the
        // first frames.
        if (xioctl(fd_, VIDIOC_STREAMON, &type) < 0) return fail_start(sys_error("VIDIOC_STREAMON"));
        streaming_ = true;
        return {};
    }

    void stop() override {
        if (streaming_) {
            int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            (void)xioctl(fd_, VIDIOC_STREAMOFF, &type);
            streaming_ = false;
        }
        // Runs even when not streaming; with no buffers held it does nothing, so stop() can be
        // called repeatedly.
        release_buffers();
    }

    core_base::Result<RawFrame, std::string> read() override {
        if (!streaming_) return core_base::err(std::string("the camera is not streaming"));
        // The descriptor is non-blocking, so the waiting is done in poll and not in the dequeue
        // below.
        pollfd p{fd_, POLLIN, 0};
        int r;
        do
            r = ::poll(&p, 1, 2000);
        while (r < 0 && errno == EINTR);
        if (r == 0) return core_base::err(std::string("the camera sent no frame"));
        if (r < 0) return core_base::err(sys_error("poll"));
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        if (xioctl(fd_, VIDIOC_DQBUF, &buf) < 0) return core_base::err(sys_error("VIDIOC_DQBUF"));
        RawFrame out;
        // The error is held until the buffer is queued again; returning early would lose a buffer
        // with each bad frame until none were left to fill. The copy has to come first, because
        // the driver may overwrite a queued buffer.
        auto error = copy_frame(buf, out);
        (void)xioctl(fd_, VIDIOC_QBUF, &buf);
        if (!error.empty()) return core_base::err(std::move(error));
        return out;
    }

    void read_format() {
        v4l2_format fmt{};
        fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // When the driver does not answer, the earlier values stay.
        if (xioctl(fd_, VIDIOC_G_FMT, &fmt) < 0) return;
        format_.width = fmt.fmt.pix.width;
        format_.height = fmt.fmt.pix.height;
        format_.pixels = from_fourcc(fmt.fmt.pix.pixelformat).value_or(PixelFormat::Yuyv);
        // May be larger than the width needs, when the driver pads its rows.
        stride_ = fmt.fmt.pix.bytesperline;
        v4l2_streamparm parm{};
        parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // Interval turned into a whole rate: 1/30 gives 30, and 1001/30000 gives 29. A zero
        // numerator would divide by zero, so the rate is then left as it was.
        if (xioctl(fd_, VIDIOC_G_PARM, &parm) == 0 && parm.parm.capture.timeperframe.numerator != 0)
            format_.fps = parm.parm.capture.timeperframe.denominator / parm.parm.capture.timeperframe.numerator;
    }

private:
    void add_rates(std::vector<CameraFormat>& out, std::uint32_t fourcc, PixelFormat pixels, std::uint32_t w,
                   std::uint32_t h) {
        bool any = false;
        for (std::uint32_t k = 0;; ++k) {
            v4l2_frmivalenum ival{};
            ival.index = k;
            ival.pixel_format = fourcc;
            ival.width = w;
            ival.height = h;
            if (xioctl(fd_, VIDIOC_ENUM_FRAMEINTERVALS, &ival) < 0) break;
            // For a range the shortest interval counts, which is the highest rate.
            const v4l2_fract f = ival.type == V4L2_FRMIVAL_TYPE_DISCRETE ? ival.discrete : ival.stepwise.min;
            if (f.numerator != 0) {
                out.push_back({w, h, f.denominator / f.numerator, pixels});
                any = true;
            }
            // A range is described by a single entry, so there is nothing more to ask for.
            if (ival.type != V4L2_FRMIVAL_TYPE_DISCRETE) break;
        }
        // With no usable interval listed, 30 is assumed so that the size still appears and can be
        // compared by rate.
        if (!any) out.push_back({w, h, 30, pixels});
    }

    // Rows without their padding; a compressed picture as it is.
    std::string copy_frame(const v4l2_buffer& buf, RawFrame& out) const {
        if (buf.index >= buffers_.size()) return "the camera returned an unknown buffer";
        const auto* data = static_cast<const std::uint8_t*>(buffers_[buf.index].start);
        // The byte count comes from the driver; holding it to the mapped length keeps the copy
        // inside the mapping.
        const std::size_t used = std::min<std::size_t>(buf.bytesused, buffers_[buf.index].length);
        out.width = format_.width;
        out.height = format_.height;
        out.pixels = format_.pixels;
        const std::uint32_t bpp = row_bytes_per_pixel(format_.pixels);
        if (bpp == 0) {
            out.bytes.assign(data, data + used);
            return {};
        }
        const std::size_t row = std::size_t(format_.width) * bpp;
        // A reported stride of zero, or one below the row itself, is taken as rows without
        // padding.
        const std::size_t stride = std::max<std::size_t>(stride_, row);
        std::size_t rows = format_.height;
        // A 640x480 picture has 480 rows of Y and 240 of UV, 720 in all.
        if (format_.pixels == PixelFormat::Nv12) rows += (format_.height + 1) / 2;
        // The last row need not carry its padding: 480 YUYV rows of 1280 bytes at a stride of 1344
        // need 479 * 1344 + 1280 = 645,056 bytes. Zero rows are ruled out first, since rows - 1
        // would wrap.
        if (rows == 0 || (rows - 1) * stride + row > used) return "the camera's frame is short";
        out.bytes.resize(rows * row);
        for (std::size_t y = 0; y < rows; ++y) std::memcpy(out.bytes.data() + y * row, data + y * stride, row);
        return {};
    }

    // The text is already built when this is called, so the calls made while releasing cannot
    // change the errno it reports.
    core_base::Result<void, std::string> fail_start(std::string error) {
        release_buffers();
        return core_base::err(std::move(error));
    }

    void release_buffers() {
        // Unmapping comes before the request below, as a driver may refuse to free buffers that
        // are still mapped.
        for (auto& m : buffers_)
            if (m.start != MAP_FAILED) ::munmap(m.start, m.length);
        if (!buffers_.empty()) {
            buffers_.clear();
            // The count stays zero, which asks the driver to free its buffers.
            v4l2_requestbuffers req{};
            req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            req.memory = V4L2_MEMORY_MMAP;
            (void)xioctl(fd_, VIDIOC_REQBUFS, &req);
        }
    }

    int fd_;
    CameraFormat format_;
    std::uint32_t stride_ = 0;
    bool streaming_ = false;
    // A buffer's place here is its index in the driver; copy_frame() looks it up that way.
    std::vector<Mapped> buffers_;
};

} // namespace

core_base::Result<std::unique_ptr<Camera>, std::string> open_v4l2_camera(const std::filesystem::path& node,
                                                                         std::span<const PixelFormat> accepted) {
    // A node that is a symbolic link is refused, and the descriptor is not passed on to programs
    // this process starts.
    const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return core_base::err(sys_error(node.string()));
    // The camera owns the descriptor from here, so each early return below closes it.
    auto camera = std::make_unique<V4l2Camera>(fd);
    auto formats = camera->formats();
    if (!formats) return core_base::err(std::move(formats).error());
    auto best = best_format(*formats, accepted);
    if (!best) return core_base::err(std::string("the camera offers no usable format"));
    if (auto set = camera->set_format((*formats)[*best]); !set) return core_base::err(std::string(set.error()));
    return std::unique_ptr<Camera>(std::move(camera));
}

} // namespace capture::detail
