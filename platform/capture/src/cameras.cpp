// Cameras from the kernel's video nodes: each one that captures video is
// named by its card.
#include "capture/devices.hpp"
#include "camera_nodes.hpp"

#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace capture {

namespace {

// The number of a "video<N>" node; nothing for other names.
std::optional<unsigned> node_number(const std::string& name) {
    constexpr std::string_view prefix = "video";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    unsigned n = 0;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size();
    // Only digits up to the very end count: "video10" gives 10, while "video1x" stops short of the
    // end, and "video-1" or a number too big for unsigned sets an error.
    const auto [end, ec] = std::from_chars(first, last, n);
    if (ec != std::errc{} || end != last)
        return std::nullopt;
    return n;
}

// Gives the card name when the node can capture video, and nothing when it can't be examined or
// opened or doesn't capture. lstat looks at the link itself, so a symbolic link to a node is
// passed over too.
std::optional<std::string> capture_card(const std::filesystem::path& node) {
    struct stat st {};
    // Only a character device is opened: anything else (a FIFO above all)
    // could keep the open waiting.
    if (::lstat(node.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return std::nullopt;
    const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    v4l2_capability cap{};
    int r;
    // A signal can interrupt the query, which is then asked again; any other error ends the loop.
    do
        r = ::ioctl(fd, VIDIOC_QUERYCAP, &cap);
    while (r < 0 && errno == EINTR);
    ::close(fd);
    if (r < 0)
        return std::nullopt;
    // capabilities covers the whole device, device_caps just this node. A camera's metadata node
    // would pass as a capturing one if the wider set were used where the narrower exists.
    const std::uint32_t caps =
        (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE)))
        return std::nullopt;
    // The field has a fixed size, so the length is bounded by it rather than by a terminator.
    const auto* card = reinterpret_cast<const char*>(cap.card);
    return std::string(card, ::strnlen(card, sizeof cap.card));
}

} // namespace

std::vector<CameraNode> camera_nodes(const std::filesystem::path& folder) {
    std::vector<std::pair<unsigned, std::filesystem::path>> nodes;
    std::error_code ec;
    // With the error code overloads, a folder that can't be read gives an empty list instead of an
    // exception.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec))
        if (auto n = node_number(it->path().filename().string()))
            nodes.emplace_back(*n, it->path());
    // Directory order is arbitrary. Sorting by number puts video2 before video10, which sorting by
    // name would not.
    std::sort(nodes.begin(), nodes.end());
    std::vector<CameraNode> out;
    for (const auto& [n, path] : nodes)
        if (auto card = capture_card(path))
            out.push_back({std::move(*card), path});
    return out;
}

std::vector<std::string> cameras_in(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    for (auto& node : camera_nodes(folder))
        out.push_back(std::move(node.name));
    return out;
}

std::vector<std::string> cameras() {
    if (test_camera_spec())
        return {std::string(kTestCameraName)};
    return cameras_in("/dev");
}

} // namespace capture
