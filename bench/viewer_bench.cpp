// Opening a 6000 × 4000 camera JPEG in the picture viewer of a 1280 × 800
// headless main window: from the bytes the server sent to the first frame
// that shows the picture fitted to 86 % × 80 % of the window (its decoding
// off the UI thread at a reduced scale, the shrink to that box, the frame),
// against the command-line thumbnailer making a picture of that size from
// the same file in the same run.
#include "sevo_app_testing/headless_window.hpp"

#include "sevo_app/ui/viewer/viewer.hpp"

#include "gui/img.hpp"

#include <benchmark/benchmark.h>

#include "child_process.hpp"
#include "scratch_dir.hpp"
#include "whole_file.hpp"

#include <chrono>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using sevo_app::ui::Sevo;

const std::string kTools = SEVO_SOURCE_DIR "/bench/photo_tools.py";
constexpr gui::Size kWindow{1280, 800};

struct Photo {
    ScratchDir dir{"sevo-viewer-bench"};
    fs::path big = dir.dir / "camera.jpg";
    std::string bytes;
    Photo() {
        auto made =
            bench_child::run({"/usr/bin/python3", kTools, "make", big.string(), "6000", "4000"});
        if (!made.ok)
            std::abort();
        bytes = whole_file(big);
    }
};

const Photo& photo() {
    static Photo p;
    return p;
}

void BM_ViewerOpens6000x4000Jpeg(benchmark::State& state) {
    const auto& p = photo();
    sevo_app_testing::HeadlessWindow w(kWindow);
    const Sevo::ViewerEntry entry{std::nullopt, 7, {}, "fotka.jpg"};
    const std::string url = sevo_app::ui::viewer::picture_url(w.s().session.server, entry);
    gui::Size shown;
    for (auto _ : state) {
        w.entity.update(w.t.app(), [&](Sevo& s, gui::Context<Sevo>&) {
            s.pictures.image_cache.clear();
            s.open_viewer({entry}, 0);
        });
        w.t.run_until_parked();
        (void)w.drain();
        const auto start = std::chrono::steady_clock::now();
        w.apply(sevo_app::net::Reply::Picture{url, p.bytes});
        if (!w.t.run_until([&] { return w.s().pictures.image_cache.contains(url); },
                           std::chrono::seconds(20))) {
            state.SkipWithError("the picture was not decoded");
            return;
        }
        w.w->draw();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        shown = w.w->bounds("viewer-picture").size;
    }
    state.counters["shown_w"] = shown.width;
    state.counters["shown_h"] = shown.height;
}
BENCHMARK(BM_ViewerOpens6000x4000Jpeg)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);

// The thumbnailer's whole process to the same box: its decode, shrink and
// the saving of its result.
void BM_VipsThumbnailToTheViewersBox(benchmark::State& state) {
    const auto& p = photo();
    if (::access("/usr/bin/vipsthumbnail", X_OK) != 0) {
        state.SkipWithError("vipsthumbnail is not installed (libvips-tools)");
        return;
    }
    const gui::Size box = sevo_app::ui::viewer::picture_box(kWindow);
    const std::string size = std::to_string(int(box.width)) + "x" + std::to_string(int(box.height));
    for (auto _ : state) {
        auto ran = bench_child::run({"/usr/bin/vipsthumbnail", p.big.string(), "--size", size, "-o",
                                     (p.dir.dir / "thumb.jpg").string()});
        if (!ran.ok) {
            state.SkipWithError("vipsthumbnail failed");
            return;
        }
        state.SetIterationTime(ran.seconds);
    }
}
BENCHMARK(BM_VipsThumbnailToTheViewersBox)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);

} // namespace
