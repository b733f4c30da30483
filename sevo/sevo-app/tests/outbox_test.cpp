// What the main window keeps of the user's texts until the server has them,
// in a headless window without workers: a change of a text (a draft emptied,
// an edit, a note) that met a silent server goes again once the server
// answers, and with the account's file to a window opened later in the same
// folders; one the server refused does not. A new post that did not go
// waits in its channel's composer after a restart. Another account, or the
// same name at another server, finds none of it.
#include "main_window_harness.hpp"

#include "sevo_app/net/transport.hpp"
#include "sevo_app/ui/state/outbox.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using main_window_harness::Offline;
using main_window_harness::type_into;
using sevo_app::ui::ComposerSlot;
using sevo_app::ui::PaneKind;
using sevo_app::ui::Sevo;
namespace net = sevo_app::net;
using R = net::Request;

// What a request changes and the text it carries, to compare the one that
// went with the one that went again.
std::string change_of(const R& r) {
    if (const auto* d = r.as<R::SaveDraft>())
        return "draft " + std::to_string(d->thread) + ": " + d->body;
    if (const auto* e = r.as<R::EditMessage>()) {
        std::string out = "edit " + std::to_string(e->message) + ": " + e->body;
        for (std::int64_t m : e->mentions)
            out += " @" + std::to_string(m);
        return out;
    }
    if (const auto* n = r.as<R::UpdateTab>())
        return "note " + std::to_string(n->tab) + ": " + n->body.value_or("(no text)");
    return {};
}

std::vector<std::string> changes(std::vector<R> requests) {
    std::vector<std::string> out;
    for (const R& r : requests)
        if (auto c = change_of(r); !c.empty())
            out.push_back(std::move(c));
    return out;
}

// A second main window in the same folders, as the next start opens one.
struct Later {
    gui::TestWindow w;
    gui::Entity<Sevo> entity;
    Later(Offline& o, const std::string& server, const std::string& who)
        : w(o.t.open_window<Sevo>({1200, 800}, [&](gui::Window&, gui::Context<Sevo>& cx) {
              return Sevo(server, who, std::string("listek"), std::nullopt, cx, false);
          })),
          entity(*std::static_pointer_cast<gui::Entity<Sevo>>(w.window().root_holder())) {}
    const Sevo& s(Offline& o) { return entity.read(o.t.app()); }
    std::vector<R> drain(Offline& o) {
        std::vector<R> out;
        while (auto r = s(o).session.requests->try_recv())
            out.push_back(std::move(*r));
        return out;
    }
};

TEST(Outbox, AChangeASilentServerDidNotTakeGoesWhenItAnswersAndAfterARestart) {
    const struct {
        const char* what;
        std::function<R()> change;
    } cases[] = {
        {"a draft emptied", [] { return R(R::SaveDraft{70, ""}); }},
        {"an edit", [] { return R(R::EditMessage{71, "opraveno", {5}}); }},
        {"a note", [] { return R(R::UpdateTab{72, std::nullopt, std::nullopt, "poznámka"}); }},
    };
    for (const auto& c : cases) {
        const std::string expected = change_of(c.change());
        Offline o;
        o.me();
        o.edit([&](Sevo& s, auto&) { s.queue(c.change()); });
        const auto sent = o.drain();
        ASSERT_EQ(sent.size(), 1u) << c.what;
        net::Reply failed = net::Reply::Failed{sevo_app::net::kNoAnswer, false, std::size_t(sent[0].index())};
        failed.asked = sent[0].asked;
        o.reply(std::move(failed));
        o.draw();
        EXPECT_TRUE(changes(o.drain()).empty()) << c.what << ": sent again while the server is silent";

        // Started again in the same folders: the change goes at once.
        {
            Later later(o, sevo_app_testing::kNoServer, "Jana Nováková");
            EXPECT_EQ(changes(later.drain(o)), std::vector<std::string>{expected}) << c.what << " after a restart";
        }
        // Another account, and the same name at another server, have none.
        for (const auto& [server, who] : {std::pair{sevo_app_testing::kNoServer, "Petr Svoboda"},
                                          {"http://127.0.0.1:10", "Jana Nováková"}}) {
            Later other(o, server, who);
            EXPECT_TRUE(changes(other.drain(o)).empty()) << c.what << " given to " << who << " at " << server;
        }

        // The server answers something: the change goes again, once.
        net::Reply answer = net::Reply::Inbox{};
        answer.asked = sevo_app::ui::next_asking();
        o.reply(std::move(answer));
        const auto again = o.drain();
        EXPECT_EQ(changes(again), std::vector<std::string>{expected}) << c.what;
        // Taken this time: nothing is kept, in the window or on disk.
        for (const R& r : again)
            if (!change_of(r).empty()) {
                net::Reply taken = net::Reply::Answered{std::size_t(r.index())};
                taken.asked = r.asked;
                o.reply(std::move(taken));
            }
        o.draw();
        EXPECT_TRUE(o.s().composing.kept_changes.empty()) << c.what;
        EXPECT_FALSE(std::filesystem::exists(
            sevo_app::ui::outbox_file(sevo_app_testing::kNoServer, "Jana Nováková")))
            << c.what;
    }

    // A change the server refused is not sent again: it would be refused again.
    Offline o;
    o.me();
    o.edit([](Sevo& s, auto&) { s.queue(R::SaveDraft{70, "text"}); });
    const auto sent = o.drain();
    ASSERT_EQ(sent.size(), 1u);
    net::Reply refused = net::Reply::Failed{"k tomu nemáte oprávnění", false, std::size_t(sent[0].index())};
    refused.asked = sent[0].asked;
    o.reply(std::move(refused));
    o.draw();
    net::Reply answer = net::Reply::Inbox{};
    answer.asked = sevo_app::ui::next_asking();
    o.reply(std::move(answer));
    EXPECT_TRUE(changes(o.drain()).empty());
    Later later(o, sevo_app_testing::kNoServer, "Jana Nováková");
    EXPECT_TRUE(changes(later.drain(o)).empty());
}

// A new post of a channel that the server did not take, while the user had
// gone to another channel, is kept among that channel's post drafts; a
// window opened later puts it back into the channel's composer, its
// subject with it.
TEST(Outbox, ANewPostThatDidNotGoWaitsInItsChannelAfterARestart) {
    Offline o;
    o.me();
    o.edit([](Sevo& s, auto&) { s.nav.pane = {PaneKind::Space, 7}; });
    o.draw();
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.nav.new_post_open = s.nav.post_with_subject = true;
        s.set_field(sevo_app::ui::FieldId::Subject, "Porada", cx.app);
        type_into(s, ComposerSlot::Thread, "Zítra v deset");
        s.post_new_thread(7, cx);
    });
    R post = R(R::LoadMe{});
    for (auto& r : o.drain())
        if (r.as<R::StartThread>())
            post = std::move(r);
    ASSERT_TRUE(post.as<R::StartThread>()) << "the post is not sent";
    o.edit([](Sevo& s, auto&) { s.nav.pane = {PaneKind::Space, 8}; });
    o.draw();
    net::Reply failed = net::Reply::Failed{sevo_app::net::kNoAnswer, false, std::size_t(post.index())};
    failed.asked = post.asked;
    o.reply(std::move(failed));
    o.draw();

    Later later(o, sevo_app_testing::kNoServer, "Jana Nováková");
    later.entity.update(o.t.app(), [](Sevo& s, auto&) { s.nav.pane = {PaneKind::Space, 7}; });
    later.w.draw();
    o.t.run_until_parked();
    const Sevo& s = later.s(o);
    EXPECT_EQ(s.composer_markup(ComposerSlot::Thread, o.t.app()), "Zítra v deset");
    EXPECT_EQ(s.field_text(sevo_app::ui::FieldId::Subject, o.t.app()), "Porada");
    EXPECT_TRUE(s.nav.new_post_open);
    EXPECT_TRUE(s.nav.post_with_subject);
}

} // namespace
