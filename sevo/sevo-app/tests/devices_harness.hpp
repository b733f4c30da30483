#pragma once
// What the device views' tests share: the device threads made idle, and a
// camera file for the file camera.
#include "sevo_app/ui/devices/devices.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace devices_harness {

// The device threads do nothing; their channels stay open for the test,
// which plays the threads' part on them.
struct IdleThreads {
    IdleThreads() {
        sevo_app::ui::devices::set_thread_bodies([](auto, auto) {}, [](auto, auto) {});
    }
    ~IdleThreads() { sevo_app::ui::devices::set_thread_bodies(nullptr, nullptr); }
    IdleThreads(const IdleThreads&) = delete;
    IdleThreads& operator=(const IdleThreads&) = delete;
};

// Three YUYV frames of `w` x `h` in `dir`: the left half light, the right
// half dark, so that a mirrored picture has its dark half on the left.
inline std::filesystem::path camera_file(const std::filesystem::path& dir, int w, int h) {
    std::vector<std::uint8_t> frame(std::size_t(w) * std::size_t(h) * 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; x += 2) {
            std::uint8_t* p = &frame[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 2];
            p[0] = p[2] = x < w / 2 ? 235 : 16;
            p[1] = p[3] = 128;
        }
    const auto path = dir / "kamera.yuyv";
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 3; ++i)
        out.write(reinterpret_cast<const char*>(frame.data()), std::streamsize(frame.size()));
    return path;
}

} // namespace devices_harness
