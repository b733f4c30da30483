// The main window's composers against the loopback team server: typing by
// keystrokes, completion under the caret, sending, drafts, pasted pictures
// and the editing steps.
#include "sevo_app/actions.hpp"
#include "sevo_app/keymap.hpp"
#include "sevo_app/ui/state/composer_steps.hpp"
#include "sevo_app/ui/window/front.hpp"
#include "sevo_app/ui/window/main_window.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include "richtext/editor.hpp"
#include "richtext/keys.hpp"
#include "scribola_engine/session.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/support.hpp"
#include "test_peer/warnings.hpp"
#include "test_team/team_server.hpp"

#include "main_window_harness.hpp"

#include <kit/kit.hpp>
#include <gui/headless.hpp>
#include <gui/view_element.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace composers_tests {

namespace net = sevo_app::net;
using namespace sevo_app::ui;
using namespace std::chrono_literals;

const char* kTeamJson = R"([{"id":1,"name":"Firma","internal":true,
  "people":[{"id":5,"name":"Petr Svoboda"},{"id":6,"name":"Pavla Malá"},{"id":7,"name":"Eva"}],
  "teams":[{"id":30,"name":"Vývoj","role":"owner"}],
  "spaces":[{"id":7,"name":"Obecné","kind":"channel","general":true,"team":30}]}])";

// Where the conversation views put a composer: here, alone in a window.
struct ComposerHost {
    gui::Entity<Sevo> main;
    gui::Div render(gui::Window&, gui::Context<ComposerHost>& cx) {
        return gui::div().size_full().p(10).child(
            main.read(cx.app).composer_view(ComposerSlot::Conversation));
    }
};

using main_window_harness::file_bytes;

struct Composers : main_window_harness::SignedIn {
    std::optional<gui::TestWindow> host;

    Composers() : SignedIn(kTeamJson) {
        edit([](Sevo& s, gui::Context<Sevo>&) {
            net::Conversation c;
            c.id = 42;
            c.space = 7;
            c.domain = 1;
            s.nav.thread = c;
        });
        host.emplace(t.open_window<ComposerHost>(
            {600, 200}, [main = entity()](gui::Window&, gui::Context<ComposerHost>&) {
                return ComposerHost{main};
            }));
        host->window().focus(s().composer_focus(ComposerSlot::Conversation, t.app()));
        host->draw();
        t.run_until_parked();
    }

    template <class F> void edit(F f) {
        entity().update(t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) { f(s, cx); });
        t.run_until_parked();
    }
    std::string text() {
        return s().composing.conversation_composer.read(t.app()).model.flat_text();
    }
    std::vector<std::string> labels() {
        std::vector<std::string> out;
        if (s().composing.completion)
            for (const auto& e : s().composing.completion->entries)
                out.push_back(e.label);
        return out;
    }
    // The last request to `path` (with `method`, when given) within 5 s.
    std::optional<test_peer::Request> wait_for(const std::string& path,
                                               const std::string& method = {}) {
        std::optional<test_peer::Request> found;
        (void)t.run_until(
            [&] {
                for (auto& r : server.requests_to(path))
                    if (method.empty() || r.method == method)
                        found = r;
                return found.has_value();
            },
            5s);
        return found;
    }
};

TEST(Composers, TypedMentionCompletesAndEnterSendsIt) {
    Composers c;
    c.host->type_text("Ahoj @p");
    EXPECT_EQ(c.text(), "Ahoj @p");
    ASSERT_TRUE(c.s().composing.completion);
    EXPECT_EQ(c.s().composing.completion->trigger, '@');
    EXPECT_EQ(c.s().composing.completion->query, "p");
    EXPECT_EQ(c.labels(), (std::vector<std::string>{"Petr Svoboda", "Pavla Malá"}));
    EXPECT_TRUE(c.s().composing.conversation_composer.read(c.t.app()).completion_open);
    // The list takes the highlighted entry.
    c.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.composing.completion->selected = 1;
        s.accept_completion(cx);
    });
    EXPECT_FALSE(c.s().composing.completion);
    EXPECT_FALSE(c.s().composing.conversation_composer.read(c.t.app()).completion_open);
    EXPECT_EQ(c.text().substr(0, 5), "Ahoj ");
    EXPECT_EQ(c.text().find("@p"), std::string::npos);
    const auto mentions = c.s().composing.conversation_composer.read(c.t.app()).model.mentions();
    ASSERT_EQ(mentions.size(), 1u);
    EXPECT_EQ(mentions[0].name, "Pavla Malá");
    EXPECT_EQ(c.s().composer_mentions(ComposerSlot::Conversation, c.t.app()),
              std::vector<std::int64_t>{6});

    c.edit([](Sevo& s, auto&) {
        s.composing.quote = std::pair<std::int64_t, std::string>{900, "citace"};
    });
    c.host->keystrokes("enter");
    c.t.run_until_parked();
    EXPECT_TRUE(c.s().composer_empty(ComposerSlot::Conversation, c.t.app()));
    EXPECT_FALSE(c.s().composing.quote);
    auto sent = c.wait_for("/api/threads/42/messages");
    ASSERT_TRUE(sent);
    EXPECT_NE(sent->body.find("Pavla Malá"), std::string::npos) << sent->body;
    EXPECT_NE(sent->body.find("\"reply_to\":900"), std::string::npos) << sent->body;
    // The server draft is cleared with the send.
    auto draft = c.wait_for("/api/threads/42/draft");
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->body, R"({"body":""})");
}

TEST(Composers, CompletionFollowsTheTextBeforeTheCaret) {
    Composers c;
    struct Case {
        const char* typed;
        std::vector<std::string> labels;
    } cases[] = {
        {"@", {"Petr Svoboda", "Pavla Malá", "Eva", "Vývoj", "všichni", "tady"}},
        {"@vš", {"všichni"}},
        {"@vy", {"Vývoj"}},
        {"@pe tr", {}},     // white space ends the query
        {"a /", {}},        // "/" counts only at the start
        {"!d", {"důležité"}},
        {"x !d", {}},
        {"/", {}}, // filled below from the command table
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.typed);
        c.host->keystrokes("ctrl-a backspace");
        c.host->type_text(k.typed);
        if (std::string_view(k.typed) == "/") {
            ASSERT_TRUE(c.s().composing.completion);
            EXPECT_EQ(c.s().composing.completion->trigger, '/');
            EXPECT_LE(c.s().composing.completion->entries.size(), 6u);
            EXPECT_EQ(c.s().composing.completion->entries[0].insert.back(), ' ');
            continue;
        }
        EXPECT_EQ(c.labels(), k.labels);
    }
    // No open thread: no context domain, no people.
    c.edit([](Sevo& s, auto&) { s.nav.thread.reset(); });
    c.host->keystrokes("ctrl-a backspace");
    c.host->type_text("@p");
    EXPECT_FALSE(c.s().composing.completion);
}

TEST(Composers, DraftSavedASecondAfterTypingAndNotForProgramText) {
    Composers c;
    (void)c.wait_for("/api/me");
    const auto before = c.server.requests_to("/api/threads/42/draft").size();
    c.host->type_text("rozepsané");
    EXPECT_TRUE(c.s().composing.draft_dirty);
    c.t.advance_clock(1s);
    auto draft = c.wait_for("/api/threads/42/draft");
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->body, R"({"body":"rozepsané"})");
    EXPECT_FALSE(c.s().composing.draft_dirty);
    // A text the program puts in is no typing: nothing more is saved.
    c.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.set_composer_text(ComposerSlot::Conversation, "koncept", cx.app);
    });
    EXPECT_FALSE(c.s().composing.draft_dirty);
    EXPECT_TRUE(c.s().composing.expected_texts.empty());
    c.t.advance_clock(1s);
    c.t.run_until_parked();
    EXPECT_EQ(c.server.requests_to("/api/threads/42/draft").size(), before + 1);
}

TEST(Composers, PastedPictureUploadedThenRemoved) {
    Composers c;
    // The thread is the test's own: the server takes the file for it.
    c.server.http().on("POST", "/api/threads/42/attach", [](const test_peer::Request&) {
        return test_peer::Response{200, {{"content-type", "application/json"}}, R"({"id":1})"};
    });
    c.host->type_text("viz obrázek");
    // A picture pasted into a composer is not kept in its text, which goes
    // out as markup, but goes to the conversation as a file.
    static const unsigned char png[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
        0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1F,
        0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8,
        0xCF, 0xC0, 0xF0, 0x1F, 0x00, 0x05, 0x00, 0x01, 0xFF, 0x89, 0x99, 0x3D, 0x1D, 0x00, 0x00,
        0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    c.t.platform().clipboard =
        gui::ClipboardItem{"", "", std::string(reinterpret_cast<const char*>(png), sizeof png),
                           "image/png"};
    c.host->keystrokes("ctrl-v");
    c.t.run_until_parked();
    EXPECT_EQ(c.text().find("\xEF\xBF\xBC"), std::string::npos);
    std::optional<test_peer::Request> upload;
    ASSERT_TRUE(c.t.run_until(
        [&] {
            for (const auto& r : c.server.requests())
                if (r.method == "POST" && r.path.find("/api/threads/42/") == 0 &&
                    r.body.find("PNG") != std::string::npos)
                    upload = r;
            return upload.has_value();
        },
        test_peer::time_left()));
    // Nothing is left in the private folder once the upload is done.
    ASSERT_TRUE(c.t.run_until(
        [&] {
            for (const auto& e : std::filesystem::recursive_directory_iterator(c.config.path()))
                if (e.path().filename().string().starts_with("vloženo-"))
                    return false;
            return true;
        },
        test_peer::time_left()));
}

// A pasted picture whose upload fails stays in the private folder, and the
// error says where: the composer is empty by then, and the picture can be
// sent again from there.
TEST(Composers, APastedPictureWhoseUploadFailsIsKept) {
    Composers c;
    c.server.http().on("POST", "/api/threads/42/attach", [](const test_peer::Request&) {
        return test_peer::Response{503, {}, "zkuste to později"};
    });
    c.t.platform().clipboard = gui::ClipboardItem{"", "", "GIF89a-picture", "image/gif"};
    c.host->keystrokes("ctrl-v");
    c.t.run_until_parked();
    // The upload's own error, which names the kept file: the fixture's other
    // requests may fail first on a busy machine ("no such space").
    ASSERT_TRUE(c.t.run_until(
        [&] {
            const auto& e = c.s().loaded.error_text;
            return e && e->find("vloženo-") != std::string::npos;
        },
        test_peer::time_left()))
        << "the failed upload says nothing: " << c.s().loaded.error_text.value_or("");
    std::optional<std::filesystem::path> kept;
    for (const auto& e : std::filesystem::recursive_directory_iterator(c.config.path()))
        if (e.path().filename().string().starts_with("vloženo-"))
            kept = e.path();
    ASSERT_TRUE(kept) << "the picture is gone after its upload failed";
    EXPECT_EQ(test_peer::read_file(*kept), "GIF89a-picture");
    EXPECT_NE(c.s().loaded.error_text->find(kept->string()), std::string::npos)
        << *c.s().loaded.error_text;
}

TEST(Composers, EditingStepsAndFormatting) {
    Composers c;
    EXPECT_EQ(steps::mention_label('@', "@@Petr"), "@Petr");
    EXPECT_EQ(steps::mention_label('@', "Petr"), "@Petr");
    const auto editor = c.s().composing.conversation_composer;
    // Take markup on an empty editor.
    EXPECT_EQ(steps::take_markup(editor, c.t.app()), "");
    // Set content always reloads; the caret ends at the end.
    steps::set_content(editor, "ahoj", {}, c.t.app());
    steps::insert_text(editor, "!", c.t.app());
    EXPECT_EQ(c.text(), "ahoj!");
    // A mention whose name starts with "@" shows one sign.
    steps::set_content(editor, "", {}, c.t.app());
    steps::insert_mention_sign(editor, c.t.app());
    steps::apply_completion(editor, {"@", "", steps::CompletionItem::Mention{'@', "@Eva", 7}},
                            c.t.app());
    const auto mentions = c.s().composing.conversation_composer.read(c.t.app()).model.mentions();
    ASSERT_EQ(mentions.size(), 1u);
    EXPECT_EQ(mentions[0].name, "Eva");
    EXPECT_EQ(c.s().composer_mentions(ComposerSlot::Conversation, c.t.app()),
              std::vector<std::int64_t>{7});
    // Bold on a selection; Link opens the link editor and leaves the text.
    steps::set_content(editor, "slovo", {}, c.t.app());
    c.host->keystrokes("ctrl-a");
    (void)c.t.app().update_window(c.main->id(), [&](gui::Window& w, gui::App& app) {
        EXPECT_TRUE(steps::apply_formatting(editor, 0, w, app));
    });
    EXPECT_EQ(steps::take_markup(editor, c.t.app()), "*slovo*");
    steps::set_content(editor, "slovo", {}, c.t.app());
    (void)c.t.app().update_window(c.host->id(), [&](gui::Window& w, gui::App& app) {
        EXPECT_TRUE(steps::apply_formatting(editor, 8, w, app));
        EXPECT_FALSE(steps::apply_formatting(editor, 9, w, app));
    });
    EXPECT_TRUE(c.s().composing.conversation_composer.read(c.t.app()).link_editor.has_value());
    EXPECT_EQ(c.text(), "slovo");
    // The send-key mode follows the preference on the three chat composers.
    c.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.local.ctrl_enter = true;
        s.apply_enter_setting(cx.app);
    });
    EXPECT_TRUE(c.s().composing.conversation_composer.read(c.t.app()).enter_newline);
    EXPECT_TRUE(c.s().composing.thread_composer.read(c.t.app()).enter_newline);
}

TEST(Composers, SendChoosesTheComposerAndItsRequest) {
    Composers c;
    // The server takes the post (a failed one would come back to the composer).
    c.server.http().on("POST", "/api/spaces/7/threads", [](const test_peer::Request&) {
        return test_peer::Response::json(200, R"({"id":600})");
    });
    auto thread_focus = c.s().composer_focus(ComposerSlot::Thread, c.t.app());
    // Each pane change is drawn before the composers are filled: a new pane
    // empties the thread composer.
    auto show = [&](Pane pane) {
        c.edit([&](Sevo& s, auto&) { s.nav.pane = pane; });
        c.main->draw();
        c.t.run_until_parked();
    };
    show({PaneKind::Inbox, 0});
    // The thread composer while the pane shows no space: nothing, the text stays.
    c.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
        steps::set_content(s.composing.thread_composer, "nový", {}, cx.app);
        s.send(thread_focus, cx);
    });
    EXPECT_FALSE(c.s().composer_empty(ComposerSlot::Thread, c.t.app()));
    // A post whose subject is only spaces is not sent.
    show({PaneKind::Space, 7});
    c.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
        steps::set_content(s.composing.thread_composer, "nový", {}, cx.app);
        s.nav.post_with_subject = true;
        s.set_field(FieldId::Subject, "  ", cx.app);
        s.send(thread_focus, cx);
    });
    EXPECT_FALSE(c.s().composer_empty(ComposerSlot::Thread, c.t.app()));
    // With a subject it goes out, titled by the trimmed subject.
    c.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
        s.set_field(FieldId::Subject, " Plán ", cx.app);
        s.send(thread_focus, cx);
    });
    EXPECT_TRUE(c.s().composer_empty(ComposerSlot::Thread, c.t.app()));
    EXPECT_EQ(c.s().field_text(FieldId::Subject, c.t.app()), "");
    // Showing the space also asks for its threads (a GET to the same path).
    auto post = c.wait_for("/api/spaces/7/threads", "POST");
    ASSERT_TRUE(post);
    EXPECT_NE(post->body.find(R"("title":"Plán")"), std::string::npos) << post->body;
    EXPECT_NE(post->body.find(R"("announcement":true)"), std::string::npos) << post->body;
    // An edited message goes out as its edit, never as a new message.
    c.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        steps::set_content(s.composing.conversation_composer, "oprava", {}, cx.app);
        s.nav.editing_slot = ComposerSlot::Conversation;
        s.nav.editing_message = 55;
        s.send(std::nullopt, cx);
    });
    EXPECT_EQ(c.s().nav.editing_slot, ComposerSlot::None);
    auto edit = c.wait_for("/api/messages/55/edit");
    ASSERT_TRUE(edit);
    EXPECT_NE(edit->body.find("oprava"), std::string::npos) << edit->body;
    EXPECT_TRUE(c.server.requests_to("/api/threads/42/messages").empty());
}

TEST(Composers, NameIndexDropsNamesTwoPeopleShare) {
    Composers c;
    c.edit([](Sevo& s, auto&) {
        net::Domain d;
        d.id = 2;
        d.people = {{5, "Petr Svoboda"}, {8, "PETR SVOBODA"}, {6, "Pavla Malá"}};
        s.loaded.me->domains.push_back(d);
    });
    const auto index = c.s().name_index();
    EXPECT_FALSE(index.count("petr svoboda"));
    EXPECT_EQ(index.at("pavla malá"), "6");
    EXPECT_EQ(index.at("eva"), "7");
}

} // namespace composers_tests
