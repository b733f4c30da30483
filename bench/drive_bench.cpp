// The files pane drawn by the main window: the own files with a folder of
// 10,000 items (only the rows in view are built), and the files from chats
// with 5,000 files filtered by one person. The frame's own timings give the
// parts; the goal is one 120 Hz period (8.3 ms).
#include <benchmark/benchmark.h>

#include "sevo_app/ui/files/files.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app_testing/headless_window.hpp"
#include "view_frames.hpp"

#include <gui/headless.hpp>

#include <chrono>

namespace {

namespace net = sevo_app::net;
using sevo_app::ui::Sevo;

net::Drive folder(std::size_t n) {
    net::Drive d;
    d.top = "top";
    d.folder = "f1";
    d.path = {{"f1", "Projekty"}};
    for (std::size_t i = 0; i < n; ++i) {
        net::DriveItem it;
        it.id = "i";
        it.id += std::to_string(i); // appended: GCC 12 at -O3 warns of "i" + a temporary
        it.folder = i % 20 == 0;
        it.name = (it.folder ? "Složka " : "Soubor ") + std::to_string(i) + (i % 3 ? ".pdf" : ".png");
        it.bytes = std::int64_t(i) * 4099;
        it.at = 1'766'000'000 - std::int64_t(i) * 60;
        it.by = i % 2 ? "Petr Svoboda" : "Jana Nováková";
        if (i % 17 == 0)
            it.label = "Důvěrné";
        d.items.push_back(std::move(it));
    }
    return d;
}

std::vector<net::Filed> papers(std::size_t n) {
    std::vector<net::Filed> out;
    for (std::size_t i = 0; i < n; ++i) {
        net::Filed f;
        f.file = std::int64_t(i + 1);
        f.name = "příloha " + std::to_string(i) + (i % 2 ? ".jpg" : ".docx");
        f.bytes = std::int64_t(i) * 1000;
        f.author = {std::int64_t(i % 40), "Osoba " + std::to_string(i % 40)};
        f.space_id = std::int64_t(100 + i % 30);
        f.space = "Prostor " + std::to_string(i % 30);
        f.thread = std::int64_t(i);
        f.at = 1'766'000'000 - std::int64_t(i) * 60;
        out.push_back(std::move(f));
    }
    return out;
}

template <class F> void frames(benchmark::State& state, F set_up) {
    sevo_app_testing::HeadlessWindow w(sevo_app_testing::kNoServer, "Jana Nováková", "listek",
                                       std::nullopt, {1200, 800}, false);
    w.entity.update(w.t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
        s.open_place(6, cx);
        set_up(s, cx);
    });
    w.drain();
    w.w->draw();
    w.w->draw();
    view_frames::notified_frames(state, w.t, w.entity, w.w->window());
}

void BM_DriveFolderFrame(benchmark::State& state) {
    const net::Drive d = folder(10'000);
    frames(state, [&](Sevo& s, gui::Context<Sevo>& cx) {
        s.apply_reply(net::Reply::Drive{net::DrivePlace::own(), d}, cx);
        sevo_app::ui::files::choose_section(s, 1);
    });
}

void BM_ChatFilesByPersonFrame(benchmark::State& state) {
    const auto files = papers(5'000);
    frames(state, [&](Sevo& s, gui::Context<Sevo>& cx) {
        s.apply_reply(net::Reply::Files{files}, cx);
        sevo_app::ui::files::choose_section(s, 3);
        s.drive.files_person_filter = std::to_string(7);
    });
}

BENCHMARK(BM_DriveFolderFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChatFilesByPersonFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
