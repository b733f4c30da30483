// A page of 200 messages in a space's chat log (bubbles of several
// lengths, reactions, replies, 20 pictures already in the cache and 10 code
// blocks), drawn headless in a 1340 × 880 window: a whole frame (build,
// layout, prepaint, paint), and a frame after a scroll that changes nothing
// else. The frame's own timings give the parts.
#include <benchmark/benchmark.h>

#include "sevo_app/net/pictures.hpp"
#include "sevo_app/ui/chat/log.hpp"
#include "sevo_app_testing/headless_window.hpp"
#include "view_frames.hpp"

#include <gui/img.hpp>

#include <memory>

namespace {

namespace net = sevo_app::net;
using sevo_app::ui::Sevo;

// Message i takes entry i % 5, unless it is a code message. Those have i % 20 == 7, so i % 5 is 2
// and they displace the quote entry, which is left with 30 messages where the others have 40.
const char* kBodies[] = {
    "Ahoj, mrkneš na to?",
    "Posílám *podklady* k poradě, viz `zprava.pdf` a https://example.com/porada?tyden=12",
    "> Co s tím?\nUděláme to _zítra_ ráno, @Petr ví víc.",
    "• první bod\n• druhý bod\n1. a ještě číslovaný",
    ("Dlouhá zpráva, která se nevejde na jeden řádek, protože popisuje celý postup od začátku do "
     "konce, s poznámkami a odkazy na další zdroje, které je třeba projít před schůzkou."),
};

const char* kCode = "```cpp\n#include <vector>\nint main() {\n    std::vector<int> v{1, 2, 3};\n"
                    "    for (int x : v)\n        return x;\n}\n```";

// The window's root view reads the chat and scroll handle through a raw pointer to this object, so
// a Page must stay at one address while its window draws.
struct Page : sevo_app_testing::HeadlessWindow {
    net::Chat chat;
    gui::ScrollHandle scroll;
    bool popped = false;

    explicit Page(bool popped_window = false) : popped(popped_window) {
        const net::Me me = view_frames::channel_user();
        chat.space = 7;
        chat.more = true;
        // One 64 × 64 picture of 16,384 bytes, four a pixel, is shared by all the cache entries
        // made below.
        auto picture = std::make_shared<gui::ImageData>();
        picture->width = picture->height = 64;
        picture->pixels.assign(64 * 64 * 4, 0x80);
        entity.update(t.app(), [&](Sevo& s, gui::Context<Sevo>&) {
            s.loaded.me = me;
            // The remainders overlap on purpose of variety: message 13 gets reactions (13 % 4 ==
            // 1), a picture (13 % 10 == 3) and a quote (13 % 9 == 4).
            for (int i = 0; i < 200; ++i) {
                net::Msg m;
                m.id = 1000 + i;
                // Neighbouring messages never share an author: Jana has every third one, and the
                // two between her messages get different ids, 11 and 12 or 14 and 15.
                m.author = i % 3 == 0 ? net::Who{1, "Jana"} : net::Who{10 + i % 6, "Člověk"};
                // Read as Unix seconds, the 200-second steps keep the log within one UTC day, from
                // 08:00:00 to 19:03:20.
                m.at = 1'741'161'600 + i * 200;
                m.body = i % 20 == 7 ? kCode : kBodies[i % 5];
                if (i % 4 == 1)
                    m.reactions = {{"👍", 1, false, {{10, "Člověk 0"}}}, {"🎉", 3, true, {}}};
                if (i % 10 == 3) {
                    net::File f;
                    f.id = 5000 + i;
                    f.name = "foto" + std::to_string(i) + ".png";
                    f.bytes = 12'000;
                    m.files = {f};
                    // The key is built from the file's id, which differs for each message, so the
                    // 20 files get 20 entries.
                    s.pictures.image_cache[net::file_preview_url(s.session.server, f.id)] = picture;
                }
                if (i % 9 == 4)
                    m.more().reply_to = net::Quote{net::Who{10, "Člověk 0"}, "Na co se ptáš?"};
                if (i % 3 == 0)
                    m.more().seen = {{10, "Člověk 0"}, {11, "Člověk 1"}};
                chat.messages.push_back(std::move(m));
            }
        });
        // The window opens once the messages are in place, so no frame shows a half-filled log.
        w.emplace(t.open_window<Host>({1340, 880}, [this](gui::Window&, gui::Context<Host>&) {
            return Host{this};
        }));
        drain();
    }

    struct Host {
        Page* page;
        gui::AnyElement render(gui::Window& window, gui::Context<Host>& cx) {
            // Going through the entity's update supplies the Sevo state and its own context, which
            // the conversation's renderer takes beside the window.
            return gui::div().size_full().flex_col().font_family(".SystemUIFont").child(
                page->entity.update(cx.app, [&](Sevo& s, gui::Context<Sevo>& scx) {
                    return sevo_app::ui::chat::render_conversation(s, page->chat, page->scroll,
                                                                   page->popped, window, scx);
                }));
        }
    };
};

// The main window's log, and the pop-out window's, whose bubbles carry no
// actions bar.
void BM_ChatLogFrame(benchmark::State& state, bool popped) {
    Page page(popped);
    // The first frame is drawn untimed, which keeps first-time work out of the measurement.
    page.w->draw();
    for (auto _ : state)
        page.w->draw();
    view_frames::report_parts(state, page.w->window());
}
BENCHMARK_CAPTURE(BM_ChatLogFrame, main, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ChatLogFrame, popped, true)->Unit(benchmark::kMillisecond);

// The wheel moves the log by 40 pixels and back.
void BM_ChatLogScrollFrame(benchmark::State& state) {
    Page page;
    view_frames::scroll_frames(state, *page.w);
}
BENCHMARK(BM_ChatLogScrollFrame)->Unit(benchmark::kMillisecond);

} // namespace
