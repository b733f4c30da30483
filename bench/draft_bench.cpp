// A direct chat whose draft on the server is 4 MiB of text (an answer the
// user pasted and left), in each of the shapes that cost an editor most: JSON
// lines as pasted, many short words, one long line without spaces and a few
// long paragraphs. The chat opened in the headless main window, its
// page with the draft taken into the composer and drawn, and the chat left
// again. Timed as a whole, with the rise of the process's peak memory
// measured in a fresh child, the heap still in use once the chat is left
// (in another child) and the bytes sent back when the chat is left. The
// spelling dictionary, which the first composer of a process loads whatever
// its draft, is loaded before the level the rises are measured from: they
// are what the draft costs. `peak_rise_cold_MB` is the rise with the
// dictionary loaded inside the measured span, as the first chat of a fresh
// process has it.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include "peak_memory.hpp"
#include "richtext_model/spell.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app_testing/headless_window.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

namespace net = sevo_app::net;
using sevo_app::ui::PaneKind;
using sevo_app::ui::Sevo;

constexpr std::int64_t kChat = 9, kThread = 90, kOther = 8;

enum Shape { kJsonLines, kShortWords, kOneLongLine, kLongParagraphs };

// 4 MiB of a draft in the given shape.
std::string big_draft(int shape) {
    constexpr std::size_t kSize = 4u << 20;
    std::string out;
    out.reserve(kSize + 128);
    switch (shape) {
    case kJsonLines: // a server's answer of Czech text, as pasted
        for (int i = 0; out.size() < kSize; ++i)
            out += "{\"id\": " + std::to_string(i) +
                   ", \"stav\": \"čeká na schválení\", \"poznámka\": \"Žluťoučký kůň úpěl\"}\n";
        break;
    case kShortWords: // 524,288 words of eight bytes, one paragraph
        while (out.size() < kSize)
            out += "Koncept ";
        break;
    case kOneLongLine: // no space and no line break anywhere
        while (out.size() < kSize)
            out += "Žluťoučkýkůňúpělďábelskéódy0123456789";
        break;
    default: // four paragraphs of 1 MiB of words
        for (std::size_t k = 1; k <= 4; ++k) {
            while (out.size() + 1 < k * (kSize / 4))
                out += "Příliš žluťoučký kůň úpěl ďábelské ódy a tak dále. ";
            out += '\n';
        }
    }
    // Cut on a character's start, so the draft stays valid UTF-8.
    std::size_t end = kSize;
    while (end > 0 && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80)
        --end;
    out.resize(end);
    return out;
}

net::Me chat_user() {
    net::Me me;
    me.id = 1;
    net::Domain d;
    d.id = 1;
    d.name = "Firma";
    net::Space chat;
    chat.id = kChat;
    chat.name = "Petr";
    chat.kind = "direct";
    chat.members = 2;
    chat.with = net::Who{2, "Petr"};
    net::Space other = chat;
    other.id = kOther;
    other.name = "Eva";
    other.with = net::Who{3, "Eva"};
    d.spaces = {chat, other};
    me.domains = {d};
    return me;
}

struct Window : sevo_app_testing::HeadlessWindow {
    Window() : HeadlessWindow({1200, 800}) {
        apply(net::Reply::Me{chat_user()});
        settle();
    }
    void settle() {
        t.run_until_parked();
        w->draw();
        t.run_until_parked();
    }
    void go(std::int64_t space) {
        entity.update(t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) {
            s.nav.pane = {PaneKind::Space, space};
            s.load_conversation(space);
            cx.notify();
        });
        settle();
    }
    // The chat opened and its page, with the draft, come and drawn.
    void open_with(const std::string& draft) {
        go(kChat);
        net::Chat page;
        page.space = kChat;
        page.thread = kThread;
        page.draft = draft;
        apply(net::Reply::Chat{std::move(page), false});
        settle();
    }
    // The bytes of the drafts sent to the server since the last look.
    std::size_t draft_bytes_sent() {
        std::size_t out = 0;
        for (auto& r : drain())
            if (auto* save = r.as<net::Request::SaveDraft>())
                out += save->body.size();
        return out;
    }
};

void BM_BigDraftOpenedAndLeft(benchmark::State& state) {
    const int shape = int(state.range(0));
    const std::string draft = big_draft(shape);
    std::size_t sent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Window w;
        (void)w.drain();
        state.ResumeTiming();
        w.open_with(draft);
        w.go(kOther);
        state.PauseTiming();
        sent = w.draft_bytes_sent();
        state.ResumeTiming();
    }
    const std::string arg = std::to_string(shape);
    state.counters["draft_MB"] = double(draft.size()) / 1e6;
    state.counters["sent_back_MB"] = double(sent) / 1e6;
    if (const auto peak = child_peak_kib("--open-peak", arg))
        state.counters["peak_rise_MB"] = double(*peak) * 1024.0 / 1e6;
    if (const auto peak = child_peak_kib("--open-peak-cold", arg))
        state.counters["peak_rise_cold_MB"] = double(*peak) * 1024.0 / 1e6;
    if (const auto kept = child_peak_kib("--left-heap", arg))
        state.counters["heap_kept_MB"] = double(*kept) * 1024.0 / 1e6;
    if (const auto kept = child_peak_kib("--left-rss", arg))
        state.counters["rss_kept_MB"] = double(*kept) * 1024.0 / 1e6;
}
BENCHMARK(BM_BigDraftOpenedAndLeft)
    ->ArgName("shape")
    ->Arg(kJsonLines)
    ->Arg(kShortWords)
    ->Arg(kOneLongLine)
    ->Arg(kLongParagraphs)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The dictionary any composer loads at its first check of a word.
void load_dictionary() { (void)richtext_model::spell::check("slovo"); }

// The fresh process that measures the opening: the window, the dictionary
// (unless `cold`) and the draft's text are there first, so the rise is what
// taking the draft in costs.
int open_peak_child(int shape, bool cold) {
    const std::string draft = big_draft(shape);
    Window w;
    if (!cold)
        load_dictionary();
    return print_peak_rise([&] {
        w.open_with(draft);
        w.go(kOther);
        return true;
    });
}

// The fresh process that measures what stays once the chat is left, above
// what there was with the window, the dictionary and the draft's text there:
// the heap in use (`heap`), or the resident size, with the pages the
// allocator keeps.
int left_child(int shape, bool heap) {
    const std::string draft = big_draft(shape);
    Window w;
    load_dictionary();
    auto now = [&] { return heap ? long(mallinfo2().uordblks / 1024) : status_kib("VmRSS"); };
    const long before = now();
    w.open_with(draft);
    w.go(kOther);
    std::printf("%ld\n", std::max(0L, now() - before));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3) {
        const std::string_view flag = argv[1];
        const int shape = std::atoi(argv[2]);
        if (flag == "--open-peak" || flag == "--open-peak-cold")
            return open_peak_child(shape, flag == "--open-peak-cold");
        if (flag == "--left-heap" || flag == "--left-rss")
            return left_child(shape, flag == "--left-heap");
    }
    return run_benchmarks(argc, argv);
}
