#pragma once
// One raster drawn in bands of rows, each by its own thread with its own
// rasteriser context over its rows of the one buffer, and the rasteriser's
// words turned into the raster's bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

#include <core_base/thread.hpp>

namespace scribola_render {

// Threads for one render: the processors but one, 1 to 8 (2 when their
// number cannot be read); bands of at least 64 rows.
inline std::uint32_t band_count(std::uint32_t height) {
    const unsigned cpus = core_base::thread::usable_cores(3);
    const std::uint32_t threads = std::clamp<std::uint32_t>(cpus - 1, 1, 8);
    return std::clamp<std::uint32_t>(height / 64, 1, threads);
}

// Calls `draw(top, rows)` for each band of a raster `height` rows high, the
// first on this thread. A band that fails (memory, mostly) hands its
// exception to this thread, which throws it once every band has ended, as a
// raster drawn in one piece would: thrown on a band's own thread it would
// end the process.
inline void draw_in_bands(std::uint32_t height, const std::function<void(std::uint32_t, std::uint32_t)>& draw) {
    const std::uint32_t bands = band_count(height);
    const std::uint32_t rows = (height + bands - 1) / bands;
    std::vector<std::exception_ptr> failed(bands);
    auto guarded = [&](std::uint32_t b) {
        try {
            const std::uint32_t top = b * rows;
            draw(top, std::min(rows, height - top));
        } catch (...) {
            failed[b] = std::current_exception();
        }
    };
    std::vector<std::thread> workers;
    for (std::uint32_t b = 1; b < bands && b * rows < height; ++b) {
        auto started = core_base::thread::try_spawn("scribola-render", [&guarded, b] { guarded(b); });
        if (started)
            workers.push_back(std::move(*started));
        else
            guarded(b);
    }
    guarded(0);
    for (auto& worker : workers)
        worker.join();
    for (const auto& e : failed)
        if (e)
            std::rethrow_exception(e);
}

// Cairo's native words (premultiplied ARGB) to premultiplied R, G, B, A, in
// place, for `count` pixels from `px`.
inline void argb_words_to_rgba(std::uint8_t* px, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, px += 4) {
        std::uint32_t w;
        std::memcpy(&w, px, 4);
        px[0] = std::uint8_t(w >> 16);
        px[1] = std::uint8_t(w >> 8);
        px[2] = std::uint8_t(w);
        px[3] = std::uint8_t(w >> 24);
    }
}

} // namespace scribola_render
