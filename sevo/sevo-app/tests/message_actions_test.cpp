// What the message actions end in, in the headless main window with its
// real workers against the loopback team server's demo team: a deleted
// message is the one that shows as deleted, before and after a reload.
#include "main_window_harness.hpp"
#include "sevo_app/ui/chat/menu.hpp"
#include "sevo_app/ui/chat/actions.hpp"
#include "sevo_app/ui/chat/message.hpp"
#include "sevo_app/ui/home/actions.hpp"
#include "test_peer/deadline.hpp"

namespace {

using namespace main_window_harness;
using namespace std::chrono_literals;

struct InChat : SignedInDemo {
    InChat() {
        entity().update(t.app(), [&](sevo_app::ui::Sevo& s, auto&) {
            sevo_app::ui::home::show_space(s, d.chat);
        });
        t.run_until_parked();
        main->draw();
    }
    void click(const std::string& id) {
        EXPECT_TRUE(main->click(id)) << id;
        t.run_until_parked();
        main->draw();
    }
    // The chat read again, as after a reload, until it holds `message`.
    void reload_until(std::int64_t message) {
        entity().update(t.app(), [](sevo_app::ui::Sevo& s, auto&) { s.reload_pane_space(); });
        EXPECT_TRUE(t.run_until([&] { return shown(message) != nullptr; }, test_peer::time_left()));
        main->draw();
    }
    // The chat's message, as loaded.
    const net::Msg* shown(std::int64_t id) { return s().find_message(id); }
};

TEST(MessageActions, DeleteMarksThatMessageAndItStaysSoOnReload) {
    InChat h;
    const std::int64_t me = h.server.options().account.id;
    const std::int64_t first = h.server.add_chat_message(h.d.chat, me, "první");
    const std::int64_t second = h.server.add_chat_message(h.d.chat, me, "druhá");
    const std::int64_t third = h.server.add_chat_message(h.d.chat, me, "třetí");
    h.reload_until(third);
    h.entity().update(h.t.app(), [&](sevo_app::ui::Sevo& s, auto&) {
        sevo_app::ui::chat::delete_message(s, second);
    });
    ASSERT_TRUE(h.t.run_until([&] { return h.shown(second) && h.shown(second)->deleted; }, test_peer::time_left()));
    // The event's change, and the chat read again after it (as the event
    // asks, and as Ctrl+R does), show the same.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            h.reload_until(third);
        h.main->draw();
        auto bubble = [&](std::int64_t id) {
            return h.main->text("chat-bubble-" + std::to_string(id));
        };
        EXPECT_EQ(bubble(first), "první") << "pass " << pass;
        EXPECT_EQ(bubble(second), "zpráva byla smazána") << "pass " << pass;
        EXPECT_EQ(bubble(third), "třetí") << "pass " << pass;
    }
}

// The note in place of a deleted message stands on one line, as a short
// message does, not one word a line, also once the chat is read again.
TEST(MessageActions, TheDeletedNoteKeepsToOneLine) {
    InChat h;
    const std::int64_t me = h.server.options().account.id;
    const std::int64_t kept = h.server.add_chat_message(h.d.chat, me, "ahoj");
    const std::int64_t gone = h.server.add_chat_message(h.d.chat, me, "omyl");
    h.reload_until(gone);
    h.entity().update(h.t.app(), [&](sevo_app::ui::Sevo& s, auto&) {
        sevo_app::ui::chat::delete_message(s, gone);
    });
    ASSERT_TRUE(h.t.run_until([&] { return h.shown(gone) && h.shown(gone)->deleted; }, test_peer::time_left()));
    // Read again, as the server lists it: deleted, without its text.
    h.reload_until(gone);
    ASSERT_TRUE(h.t.run_until([&] { return h.shown(gone) && h.shown(gone)->body.empty(); }, test_peer::time_left()));
    h.main->draw();
    const gui::Bounds short_one = h.main->bounds("chat-bubble-" + std::to_string(kept));
    const gui::Bounds note = h.main->bounds("chat-bubble-" + std::to_string(gone));
    EXPECT_EQ(h.main->text("chat-bubble-" + std::to_string(gone)), "zpráva byla smazána");
    EXPECT_GT(note.size.width, short_one.size.width);
    EXPECT_FLOAT_EQ(note.size.height, short_one.size.height);
}

// A refused action shows the server's reason as it came.
TEST(MessageActions, ARefusedDeleteShowsTheServersReason) {
    InChat h;
    const std::int64_t theirs = h.server.add_chat_message(h.d.chat, h.d.petr, "Petrova");
    h.reload_until(theirs);
    h.entity().update(h.t.app(), [&](sevo_app::ui::Sevo& s, auto&) {
        sevo_app::ui::chat::delete_message(s, theirs);
    });
    ASSERT_TRUE(h.t.run_until([&] { return h.s().loaded.error_text.has_value(); }, test_peer::time_left()));
    // The server's own (English) words stay in the journal.
    EXPECT_EQ(*h.s().loaded.error_text, "k tomu nemáte oprávnění");
    EXPECT_FALSE(h.shown(theirs)->deleted);
}

// A picture sent into the chat arrives there as a message with its file,
// for the sender without a reload and for the server's readers.
TEST(MessageActions, APictureSentToTheChatArrivesWithItsFile) {
    InChat h;
    const std::int64_t thread = h.server.chat_thread(h.d.chat);
    const auto picture = h.config.file("obrazek.png", std::string("\x89PNG\r\n\x1a\n", 8) + "x");
    h.entity().update(h.t.app(), [&](sevo_app::ui::Sevo& s, auto&) {
        s.queue(net::Request::AttachFile{thread, picture, "podívejte", false});
    });
    auto with_file = [&]() -> const net::Msg* {
        const auto& chats = h.s().loaded.chats;
        const auto it = chats.find(h.d.chat);
        const auto* shown = h.s().nav.space_conversation ? &*h.s().nav.space_conversation : nullptr;
        const std::vector<net::Msg>* list =
            shown && shown->chat ? &shown->chat->messages
                                 : it != chats.end() ? &it->second.messages : nullptr;
        if (list)
            for (const auto& m : *list)
                if (!m.files.empty() && m.files[0].name == "obrazek.png")
                    return &m;
        return nullptr;
    };
    ASSERT_TRUE(h.t.run_until([&] { return with_file() != nullptr || h.s().loaded.error_text; }, test_peer::time_left()));
    EXPECT_FALSE(h.s().loaded.error_text) << *h.s().loaded.error_text;
    ASSERT_TRUE(with_file());
    EXPECT_EQ(with_file()->body, "podívejte");
    EXPECT_EQ(with_file()->files[0].bytes, 9);
}

// The chat's message that carries the file of that name, as the chat shows it.
const net::Msg* with_file(InChat& h, const std::string& name) {
    const auto* shown = h.s().nav.space_conversation ? &*h.s().nav.space_conversation : nullptr;
    if (shown && shown->chat)
        for (const auto& m : shown->chat->messages)
            if (!m.files.empty() && m.files[0].name == name)
                return &m;
    return nullptr;
}

// Files chosen with the composer's paperclip in a chat go out the way they
// do in a channel, and the chat's server puts them into its conversation.
TEST(MessageActions, FilesAttachedInAChatArriveThere) {
    InChat h;
    const auto picture = h.config.file("fotka.png", std::string("\x89PNG\r\n\x1a\n", 8) + "xy");
    h.entity().update(h.t.app(), [&](sevo_app::ui::Sevo& s, auto& cx) {
        s.post_files(h.d.chat, {picture}, cx);
    });
    ASSERT_TRUE(h.t.run_until(
        [&] { return with_file(h, "fotka.png") != nullptr || h.s().loaded.error_text; }, test_peer::time_left()));
    EXPECT_FALSE(h.s().loaded.error_text) << *h.s().loaded.error_text;
    const net::Msg* sent = with_file(h, "fotka.png");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->files[0].bytes, 10);
    h.main->draw();
    EXPECT_TRUE(h.main->find("chat-bubble-" + std::to_string(sent->id)));
    EXPECT_EQ(h.server.file_body(sent->files[0].id).size(), 10u);
}

// "Uložit k sobě" keeps the message for the account, and Ctrl+Shift+S lists
// it with its own text; a second save takes it out again.
TEST(MessageActions, ASavedMessageIsListedUnderSaved) {
    InChat h;
    const std::int64_t theirs = h.server.add_chat_message(h.d.chat, h.d.petr, "Zítra v devět");
    h.reload_until(theirs);
    auto saves = [&] {
        std::size_t n = 0;
        for (const auto& r : h.server.requests_to("/api/messages/" + std::to_string(theirs) + "/save"))
            n += r.method == "POST";
        return n;
    };
    h.entity().update(h.t.app(), [&](sevo_app::ui::Sevo& s, auto&) {
        sevo_app::ui::chat::toggle_saved(s, theirs);
    });
    ASSERT_TRUE(h.t.run_until([&] { return saves() == 1; }, test_peer::time_left()));
    h.main->keystrokes("ctrl-shift-s");
    ASSERT_TRUE(h.t.run_until(
        [&] { return !h.s().loaded.saved_rows.empty() || h.s().loaded.error_text; }, test_peer::time_left()));
    EXPECT_FALSE(h.s().loaded.error_text) << *h.s().loaded.error_text;
    const std::int64_t thread = h.server.chat_thread(h.d.chat);
    h.main->draw();
    EXPECT_EQ(h.main->text("preview-" + std::to_string(thread)), "Zítra v devět");
    // The saved flag comes back with the chat, shown again.
    h.entity().update(h.t.app(), [&](sevo_app::ui::Sevo& s, auto&) {
        sevo_app::ui::home::show_space(s, h.d.chat);
    });
    h.reload_until(theirs);
    ASSERT_TRUE(h.shown(theirs));
    EXPECT_TRUE(h.shown(theirs)->saved);

    h.entity().update(h.t.app(), [&](sevo_app::ui::Sevo& s, auto&) {
        sevo_app::ui::chat::toggle_saved(s, theirs);
    });
    ASSERT_TRUE(h.t.run_until([&] { return saves() == 2; }, test_peer::time_left()));
    h.main->keystrokes("ctrl-shift-s");
    EXPECT_TRUE(h.t.run_until([&] { return h.s().loaded.saved_rows.empty(); }, test_peer::time_left()));
}

// A message forwarded into the chat carries the original as its quote,
// under its author's name, not as the forwarder's own words.
TEST(MessageActions, AForwardShowsWhoseWordsItCarries) {
    InChat h;
    const std::int64_t theirs = h.server.add_chat_message(h.d.chat, h.d.petr, "Petrův nápad");
    h.reload_until(theirs);
    const std::int64_t thread = h.server.chat_thread(h.d.chat);
    h.entity().update(h.t.app(), [&](sevo_app::ui::Sevo& s, auto&) {
        s.queue(net::Request::ForwardMessage{theirs, thread, "Podívejte"});
    });
    const net::Msg* forwarded = nullptr;
    ASSERT_TRUE(h.t.run_until(
        [&] {
            h.entity().update(h.t.app(), [](sevo_app::ui::Sevo& s, auto&) { s.reload_pane_space(); });
            const auto* shown = h.s().nav.space_conversation ? &*h.s().nav.space_conversation : nullptr;
            forwarded = nullptr;
            if (shown && shown->chat)
                for (const auto& m : shown->chat->messages)
                    if (m.body == "Podívejte")
                        forwarded = &m;
            return forwarded != nullptr;
        },
        test_peer::time_left()));
    ASSERT_TRUE(forwarded->reply_to());
    EXPECT_EQ(forwarded->reply_to()->excerpt, "Petrův nápad");
    const std::string petr = forwarded->reply_to()->author.name;
    EXPECT_FALSE(petr.empty());
    EXPECT_NE(forwarded->author.name, petr);
    h.main->draw();
    const std::string bubble = h.main->text("chat-bubble-" + std::to_string(forwarded->id));
    EXPECT_NE(bubble.find(petr), std::string::npos) << bubble;
    EXPECT_NE(bubble.find("Petrův nápad"), std::string::npos) << bubble;
}

// A new chat that another account starts arrives counted as unread in the
// chat list and the places strip; reading the chat ends it.
TEST(MessageActions, ANewChatFromAnotherAccountIsUnreadUntilRead) {
    InChat h;
    const std::int64_t chat = h.server.add_chat(h.d.domain, {h.d.eva});
    h.entity().update(h.t.app(), [&](sevo_app::ui::Sevo& s, auto&) { s.queue(net::Request::LoadMe{}); });
    ASSERT_TRUE(h.t.run_until([&] { return h.s().find_space(chat) != nullptr; }, test_peer::time_left()));
    ASSERT_TRUE(h.t.run_until([&] { return h.server.live_sockets() > 0; }, test_peer::time_left()));
    const std::uint64_t before = h.s().unread_direct_count();
    h.server.post_as(h.d.eva, chat, "Jsi tam?");
    auto counted = [&] {
        for (const auto& r : h.s().loaded.inbox)
            if (r.space == chat && r.counts)
                return true;
        return false;
    };
    ASSERT_TRUE(h.t.run_until(counted, test_peer::time_left()));
    EXPECT_EQ(h.s().unread_direct_count(), before + 1);
    h.entity().update(h.t.app(), [&](sevo_app::ui::Sevo& s, auto&) {
        sevo_app::ui::home::show_space(s, chat);
    });
    h.t.run_until_parked();
    h.entity().update(h.t.app(), [&](sevo_app::ui::Sevo& s, auto&) {
        s.queue(net::Request::LoadInbox{});
    });
    EXPECT_TRUE(h.t.run_until([&] { return !counted(); }, test_peer::time_left()));
    EXPECT_EQ(h.s().unread_direct_count(), before);
}

} // namespace
