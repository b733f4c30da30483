// A channel's feed of 300 posts (bodies with markup, three replies each in
// the tail, 20 code blocks, 10 server cards and 10 polls), drawn headless in
// a 1340 × 880 window: a whole frame (build, layout, prepaint, paint), and a
// frame after a scroll that changes nothing else. The frame's own timings
// give the parts.
#include <benchmark/benchmark.h>

#include "sevo_app/ui/posts/posts.hpp"
#include "sevo_app_testing/headless_window.hpp"
#include "view_frames.hpp"

namespace {

namespace net = sevo_app::net;
using sevo_app::ui::PaneKind;
using sevo_app::ui::Sevo;

const char* kPostBodies[] = {
    "Posílám *podklady* k poradě, viz `zprava.pdf` a https://example.com/porada?tyden=12",
    "> Co s tím?\nUděláme to _zítra_ ráno, @Petr ví víc.",
    "• první bod\n• druhý bod\n1. a ještě číslovaný",
    ("Dlouhý příspěvek, který se nevejde na jeden řádek, protože popisuje celý postup od začátku "
     "do konce, s poznámkami a odkazy na další zdroje, které je třeba projít před schůzkou."),
};
const char* kReplyBodies[] = {"Díky!", "Mrknu na to *odpoledne*.", "Souhlasím, ~škrtám~ bod 2."};
// Replaces the ordinary body where i % 15 == 7, that is posts 7, 22, ... 292: 20 of the 300.
const char* kPostCode = "```cpp\n#include <vector>\nint main() {\n    std::vector<int> v{1, 2, 3};\n"
                        "    for (int x : v)\n        return x;\n}\n```";

net::Msg post_message(std::int64_t id, net::Who author, std::int64_t at, std::string body) {
    net::Msg m;
    m.id = id;
    m.author = std::move(author);
    m.at = at;
    m.body = std::move(body);
    return m;
}

// The window's root keeps a plain pointer to this object, so a Feed has to stay at its address for
// as long as its window can draw.
struct Feed : sevo_app_testing::HeadlessWindow {
    Feed() {
        const net::Me me = view_frames::channel_user();
        net::Feed feed;
        feed.space = 7;
        feed.name = "Obecné";
        feed.more = true;
        for (int i = 0; i < 300; ++i) {
            net::FeedItem post;
            post.thread = 5000 + i;
            // Posts lie 4,000 seconds apart and their replies 60, 120 and 180 seconds after the
            // head, so a tail ends before the next post begins.
            const std::int64_t at = 1'741'161'600 + std::int64_t(i) * 4000;
            const net::Who author{10 + i % 6, "Člověk " + std::to_string(i % 6)};
            // Ids go up by ten a post to leave room for the tail: post 2 has the head 100020 and
            // the replies 100021 to 100023, and post 3 starts at 100030.
            post.head = post_message(100'000 + i * 10, author, at,
                                     i % 15 == 7 ? kPostCode : kPostBodies[i % 4]);
            post.head.thread = post.thread;
            // Every fifth post has a title and every second one of those is announced: post 2 is
            // both, post 7 is only titled.
            if (i % 5 == 2) {
                post.titled = true;
                post.title = "Porada týmu " + std::to_string(i);
                post.head.announced = i % 10 == 2;
            }
            if (i % 4 == 1)
                post.head.reactions = {{"👍", 1, false, {{10, "Člověk 0"}}}, {"🎉", 3, true, {}}};
            if (i % 30 == 11)
                post.head.more().screen = net::Screen{};
            // Remainders 11 and 23 of 30 give ten posts each and never meet the code blocks, as
            // they leave 11 and 8 when divided by 15.
            if (i % 30 == 23) {
                net::PollCard poll;
                poll.id = 900 + i;
                poll.question = "Kdy se sejdeme?";
                poll.options = {{"Pondělí", 2, {}}, {"Úterý", 1, {}}, {"Středa", 0, {}}};
                poll.voters = 3;
                post.head.more().poll = poll;
            }
            // The count runs from 3 to 6 while the tail holds three, so three posts in four have
            // more replies than the feed carries.
            post.replies = 3 + i % 4;
            for (int r = 0; r < 3; ++r) {
                // The shift of 1 to 3 within six people keeps a post's author out of its own tail:
                // post 5 is by person 15, its replies by 10, 11 and 12.
                const net::Who who{10 + (i + r + 1) % 6, "Člověk " + std::to_string((i + r + 1) % 6)};
                post.repliers.push_back(who);
                post.tail.push_back(post_message(100'000 + i * 10 + r + 1, who, at + 60 * (r + 1),
                                                 kReplyBodies[r]));
            }
            post.unread = i % 7 == 0 ? 2 : 0;
            feed.items.push_back(std::move(post));
        }
        // The state is in place before the window opens, so its root finds the feed at the first
        // render. The pane, the conversation and the feed must all name space 7.
        entity.update(t.app(), [&](Sevo& s, gui::Context<Sevo>&) {
            s.loaded.me = me;
            s.nav.pane = {PaneKind::Space, 7};
            s.nav.space_conversation = Sevo::SpaceConversation{7, std::move(feed), std::nullopt};
        });
        w.emplace(t.open_window<Host>({1340, 880}, [this](gui::Window&, gui::Context<Host>&) {
            return Host{this};
        }));
        drain();
    }

    struct Host {
        Feed* feed;
        gui::AnyElement render(gui::Window& window, gui::Context<Host>& cx) {
            // The feed is built inside an update of the main entity, because it needs that
            // entity's state and context and not the Host's own.
            return gui::div().size_full().flex_col().font_family(".SystemUIFont").child(
                feed->entity.update(cx.app, [&](Sevo& s, gui::Context<Sevo>& scx) {
                    return sevo_app::ui::posts::render_posts_feed(s, window, scx);
                }));
        }
    };
};

void BM_PostsFeedFrame(benchmark::State& state) {
    Feed feed;
    // These frames are drawn before the timed loop, and the check below needs a drawn frame to
    // search.
    feed.w->draw();
    feed.w->draw();
    // The feed keeps to its end: the newest post is drawn.
    if (!feed.w->find("post-5299"))
        state.SkipWithError("the newest post is not drawn");
    for (auto _ : state)
        feed.w->draw();
    view_frames::report_parts(state, feed.w->window());
}
BENCHMARK(BM_PostsFeedFrame)->Unit(benchmark::kMillisecond);

// The wheel moves the feed by 40 pixels and back.
void BM_PostsFeedScrollFrame(benchmark::State& state) {
    Feed feed;
    view_frames::scroll_frames(state, *feed.w);
}
BENCHMARK(BM_PostsFeedScrollFrame)->Unit(benchmark::kMillisecond);

} // namespace
