// The pop-out chat and stage windows beside the headless main window: one
// window a space, raised rather than doubled, its chat loaded for it, the
// composer's send through the main entity, the header's presence line, the
// window's close, and the stage window's life tied to a stand-in call.
#include "main_window_harness.hpp"
#include "test_peer/rows.hpp"

#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/popout/popout.hpp"

#include "richtext/editor.hpp"
#include "richtext/keys.hpp"

namespace {

using namespace main_window_harness;
using namespace sevo_app::ui;

constexpr std::int64_t kGroup = 11, kDirect = 9;

struct PopOut : Offline {
    PopOut() {
        richtext::keys::bind(t.app());
        net::Me me = sample_me();
        net::Space group;
        group.id = kGroup;
        group.name = "Oběd";
        group.kind = "group";
        group.members = 3;
        me.domains[0].spaces.push_back(group);
        me.domains[0].spaces[2].name = "Petr Svoboda";
        me.domains[0].spaces[2].members = 2;
        me.domains[0].spaces[2].with = net::Who{5, "Petr Svoboda"};
        me.domains[0].people = {{4, "Jana Nováková"}, {5, "Petr Svoboda"}};
        reply(net::Reply::Me{me});
        drain();
    }
    void pop(std::int64_t space) {
        edit([&](Sevo& s, gui::Context<Sevo>& cx) { s.pop_out_conversation(space, cx); });
    }
    std::optional<gui::TestWindow> window_of(std::int64_t space) {
        auto entry = s().popouts.chats.find(space);
        if (entry == s().popouts.chats.end() || !t.app().window(entry->second.window))
            return std::nullopt;
        gui::TestWindow pw(t, entry->second.window);
        pw.window().set_inspecting(true);
        pw.draw();
        return pw;
    }
    void chat_page(std::int64_t space, std::vector<std::string> bodies) {
        net::Chat chat;
        chat.space = space;
        chat.thread = 500 + space;
        std::int64_t id = 900;
        for (auto& body : bodies) {
            net::Msg m;
            m.id = ++id;
            m.author = {5, "Petr Svoboda"};
            m.body = std::move(body);
            m.thread = 500 + space;
            chat.messages.push_back(std::move(m));
        }
        reply(net::Reply::Chat{std::move(chat), false});
    }
};

TEST(PopOutChat, OneWindowPerSpaceRaisedAgainAndLoadedAgainAfterClose) {
    PopOut o;
    const std::size_t before = o.t.app().windows().size();
    o.pop(kGroup);
    ASSERT_EQ(o.t.app().windows().size(), before + 1);
    auto pw = o.window_of(kGroup);
    ASSERT_TRUE(pw);
    EXPECT_EQ(pw->window().title(), "Oběd");
    const gui::Bounds b = pw->window().platform_window()->bounds();
    EXPECT_EQ(b.size.width, 440);
    EXPECT_EQ(b.size.height, 640);
    EXPECT_EQ(b.origin.x, (1920 - 440) / 2);
    EXPECT_EQ(b.origin.y, (1080 - 640) / 2);
    auto asked = o.drain();
    ASSERT_EQ(o.count<R::LoadChat>(asked), 1u);
    const auto* load = asked.front().as<R::LoadChat>();
    ASSERT_TRUE(load);
    EXPECT_EQ(load->space, kGroup);
    EXPECT_FALSE(load->before);

    // The button again: the same window comes forward, nothing is asked for.
    pw->window().set_active(false);
    o.pop(kGroup);
    EXPECT_EQ(o.t.app().windows().size(), before + 1);
    EXPECT_TRUE(pw->window().is_active());
    EXPECT_EQ(o.count<R::LoadChat>(o.drain()), 0u);

    // Closed by the user: the entry goes; the button opens a new window that
    // asks for the chat again.
    o.t.app().close_window(pw->id());
    o.t.run_until_parked();
    EXPECT_FALSE(o.s().popouts.chats.contains(kGroup));
    o.pop(kGroup);
    EXPECT_EQ(o.t.app().windows().size(), before + 1);
    EXPECT_EQ(o.count<R::LoadChat>(o.drain()), 1u);

    // A window gone without its entry (a stale entry) is replaced, and the
    // new one waits for its first page without the old one's messages.
    o.chat_page(kGroup, {"staré"});
    ASSERT_TRUE(o.s().loaded.chats.contains(kGroup));
    const gui::WindowId stale = o.s().popouts.chats.at(kGroup).window;
    o.edit([&](Sevo& s, gui::Context<Sevo>&) { s.popouts.chats.at(kGroup).window = 9999; });
    o.drain();
    o.pop(kGroup);
    EXPECT_NE(o.s().popouts.chats.at(kGroup).window, 9999u);
    EXPECT_NE(o.s().popouts.chats.at(kGroup).window, stale);
    EXPECT_FALSE(o.s().loaded.chats.contains(kGroup));
    EXPECT_EQ(o.count<R::LoadChat>(o.drain()), 1u);
}

TEST(PopOutChat, HeaderTitleAndPresenceByTheSpace) {
    struct Case {
        const char* what;
        std::int64_t space;
        const char* title;
        bool presence;
    } cases[] = {
        {"a group of three", kGroup, "Oběd", false},
        {"a chat of two shows the partner", kDirect, "Petr Svoboda", true},
        {"a space not loaded", 77, "", true},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        PopOut o;
        o.pop(c.space);
        auto pw = o.window_of(c.space);
        ASSERT_TRUE(pw) << c.what;
        EXPECT_EQ(pw->window().title(), c.title) << c.what;
        EXPECT_EQ(pw->text("pop-title"), c.title) << c.what;
        EXPECT_EQ(bool(pw->find("pop-presence")), c.presence) << c.what;
        if (c.presence) {
            EXPECT_EQ(pw->text("pop-presence"), "Offline") << c.what;
        }
        // The log is an empty box until the window's page comes.
        EXPECT_FALSE(pw->find("popped-chat")) << c.what;
    }
}

// A space renamed to 100,000 characters: the pop-out's header keeps its one
// line, cut with "…" inside the window, and so does the window's title.
// The window's title and header follow a rename made after the window
// opened.
TEST(PopOutChat, ANameOfAnyLengthKeepsToOneLine) {
    PopOut o;
    o.pop(kGroup);
    std::string name;
    for (int i = 0; i < 25000; ++i)
        name += "Oběd";
    o.edit([&](Sevo& s, auto&) {
        for (auto& sp : s.loaded.me->domains.front().spaces)
            if (sp.id == kGroup)
                sp.name = name;
    });
    auto pw = o.window_of(kGroup);
    ASSERT_TRUE(pw);
    EXPECT_TRUE(pw->text("pop-title").starts_with("ObědOběd"));
    const std::string& title = pw->window().title();
    EXPECT_LE(title.size(), 1000u) << "the window's title is " << title.size() << " bytes";
    EXPECT_TRUE(title.ends_with("…")) << title.substr(0, 40);
    EXPECT_TRUE(title.starts_with("ObědOběd"));
    const gui::Bounds header = pw->bounds("pop-title");
    EXPECT_LE(header.size.height, 30) << "the header's name wraps";
    EXPECT_LE(header.right(), pw->window().viewport_size().width) << "the name runs out of the window";
}

TEST(PopOutChat, PageFillsTheWindowAndEnterSendsOnceThroughTheMainEntity) {
    PopOut o;
    o.pop(kGroup);
    o.drain();
    o.chat_page(kGroup, {"Jdeme dnes na oběd?"});
    auto pw = o.window_of(kGroup);
    ASSERT_TRUE(pw);
    EXPECT_NE(pw->text("pop-chat").find("Jdeme dnes na oběd?"), std::string::npos);
    // A page of another space, or an older page, leaves the window's alone.
    o.chat_page(kDirect, {"Jinde"});
    o.reply(net::Reply::Chat{net::Chat{kGroup, false, {}, {}, {}, {}}, true});
    pw->draw();
    EXPECT_NE(pw->text("pop-chat").find("Jdeme dnes na oběd?"), std::string::npos);

    // Enter in the empty composer sends nothing.
    pw->keystrokes("enter");
    o.t.run_until_parked();
    EXPECT_EQ(o.count<R::SendChatMessage>(o.drain()), 0u);

    pw->type_text("Ahoj z okna");
    o.t.run_until_parked();
    pw->keystrokes("enter");
    o.t.run_until_parked();
    auto sent = o.drain();
    ASSERT_EQ(o.count<R::SendChatMessage>(sent), 1u);
    const auto* m = sent.front().as<R::SendChatMessage>();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->space, kGroup);
    EXPECT_EQ(m->body, "Ahoj z okna");
    EXPECT_TRUE(m->mentions.empty());
    EXPECT_FALSE(m->reply_to);
    ASSERT_EQ(o.s().composing.unsent.size(), 1u);
    EXPECT_EQ(o.s().composing.unsent[0].space, kGroup);
    // The composer is empty again and the log keeps to its end.
    auto view = std::static_pointer_cast<gui::Entity<popout::PopChat>>(pw->window().root_holder());
    const auto& pop = view->read(o.t.app());
    EXPECT_TRUE(pop.composer.read(o.t.app()).model.is_empty());
    EXPECT_TRUE(pop.scroll.state()->follow_end);

    // The server's message event for the chat's thread asks for the
    // window's page again, once; one of another thread does not.
    for (const auto& [thread, asked] : {std::pair{511, 1u}, std::pair{77, 0u}}) {
        net::live::Message e;
        e.thread = thread;
        e.id = 990;
        e.author = {4, "Jana Nováková"};
        o.edit([&](Sevo& s, gui::Context<Sevo>& cx) { s.apply_live(e, cx); });
        auto reloads = o.drain();
        EXPECT_EQ(std::count_if(reloads.begin(), reloads.end(),
                                [](const auto& r) {
                                    const auto* l = r.template as<R::LoadChat>();
                                    return l && l->space == kGroup;
                                }),
                  asked)
            << "thread " << thread;
    }

    // The send button and the action send the same way, and only with text;
    // the button shows the pointing hand either way.
    for (const bool by_button : {true, false}) {
        auto sends = [&] {
            pw->draw();
            pw->mouse_move(pw->bounds("pop-send").center());
            EXPECT_EQ(pw->find("pop-send")->style.cursor, gui::CursorStyle::PointingHand);
            if (by_button)
                pw->click("pop-send");
            else
                pw->dispatch(sevo_app::popout::PopSend{});
            o.t.run_until_parked();
            return o.count<R::SendChatMessage>(o.drain());
        };
        EXPECT_EQ(sends(), 0u) << "empty, by button " << by_button;
        steps::set_content(pop.composer, "znovu", {}, o.t.app());
        o.t.run_until_parked();
        EXPECT_EQ(sends(), 1u) << "by button " << by_button;
    }
}

// Ctrl+Enter chosen as the main window's send key leaves the window's
// composer alone: Enter with text sends once and empties it.
TEST(PopOutChat, EnterSendsWhateverTheSendKey) {
    PopOut o;
    o.edit([](Sevo& s, gui::Context<Sevo>&) { s.local.ctrl_enter = true; });
    o.pop(kGroup);
    o.drain();
    auto pw = o.window_of(kGroup);
    ASSERT_TRUE(pw);
    pw->type_text("první");
    pw->keystrokes("enter");
    o.t.run_until_parked();
    const auto sent = o.drain();
    ASSERT_EQ(o.count<R::SendChatMessage>(sent), 1u) << "Enter sent nothing";
    EXPECT_EQ(sent.front().as<R::SendChatMessage>()->body, "první");
    pw->keystrokes("enter");
    o.t.run_until_parked();
    EXPECT_EQ(o.count<R::SendChatMessage>(o.drain()), 0u) << "the composer kept its text";
}

TEST(PopOutChat, MainEntityGoneLeavesTheWindowQuiet) {
    PopOut o;
    o.pop(kGroup);
    auto pw = o.window_of(kGroup);
    ASSERT_TRUE(pw);
    const gui::WindowId pop_id = pw->id();
    auto requests = o.s().session.requests;
    o.t.app().close_window(o.w->id());
    o.entity = {};
    o.t.run_until_parked();
    ASSERT_TRUE(o.t.app().window(pop_id));
    pw->draw();
    pw->type_text("nikam");
    o.t.run_until_parked();
    pw->keystrokes("enter");
    o.t.run_until_parked();
    pw->draw();
    EXPECT_FALSE(pw->find("pop-title"));
    EXPECT_TRUE(pw->find("pop-chat"));
}

// ---- the stage window ----

struct Stand : PopOut {
    std::shared_ptr<sevo_app::call::CommandChannel> commands;
    int left_before = 0;
    void run() {
        edit([this](Sevo& s, gui::Context<Sevo>&) {
            if (commands)
                left_before += left_now();
            commands = stand_in_call(s);
        });
    }
    bool running() { return s().calling.call.has_value(); }
    // The leave commands the calls got.
    int left_now() {
        int n = 0;
        if (commands)
            for (const auto& c : sent_commands(*commands))
                n += std::holds_alternative<sevo_app::call::command::Leave>(c);
        return n;
    }
    int left() { return left_before += left_now(); }
    void toggle() {
        edit([](Sevo& s, gui::Context<Sevo>& cx) { s.open_stage_window(cx); });
    }
    gui::Window* stage() {
        return o_stage() ? t.app().window(*o_stage()) : nullptr;
    }
    std::optional<gui::WindowId> o_stage() { return s().calling.stage_window; }
};

TEST(StageWindow, ToggleAndClosingTieTheWindowToTheCall) {
    Stand o;
    const std::size_t before = o.t.app().windows().size();
    // No call: the toggle opens nothing and draws nothing again.
    {
        int redraws = 0;
        auto counting = o.t.app().observe(o.entity, [&](gui::App&) { ++redraws; });
        o.toggle();
        EXPECT_EQ(redraws, 0);
    }
    EXPECT_EQ(o.t.app().windows().size(), before);
    EXPECT_FALSE(o.o_stage());

    o.run();
    o.toggle();
    ASSERT_TRUE(o.stage());
    const gui::Bounds b = o.stage()->platform_window()->bounds();
    EXPECT_EQ(b.size.width, 960);
    EXPECT_EQ(b.size.height, 640);
    EXPECT_EQ(b.origin.x, (1920 - 960) / 2);
    EXPECT_TRUE(o.stage()->is_active());
    // Named by the call for the window manager, as its view heads it.
    EXPECT_EQ(o.stage()->title(), "Hovor");


    // The toggle closes it, the main window comes forward, the call runs on;
    // again it opens a new one.
    const gui::WindowId first = *o.o_stage();
    o.w->window().set_active(false);
    o.toggle();
    EXPECT_FALSE(o.o_stage());
    EXPECT_FALSE(o.t.app().window(first));
    EXPECT_TRUE(o.w->window().is_active());
    EXPECT_EQ(o.left(), 0);
    EXPECT_TRUE(o.running());
    o.toggle();
    ASSERT_TRUE(o.stage());
    EXPECT_NE(*o.o_stage(), first);

    // The user closes it: the call ends, once.
    o.t.app().close_window(*o.o_stage());
    o.t.run_until_parked();
    EXPECT_EQ(o.left(), 1);
    EXPECT_FALSE(o.o_stage());
    EXPECT_EQ(o.t.app().windows().size(), before);

    // Leaving the call from the main window closes the window without a
    // second leave.
    o.run();
    o.toggle();
    ASSERT_TRUE(o.stage());
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) { incall::leave_call(s, cx); });
    EXPECT_EQ(o.left(), 2);
    EXPECT_FALSE(o.o_stage());
    EXPECT_EQ(o.t.app().windows().size(), before);
}

TEST(StageWindow, MainEntityGoneDrawsAnEmptyPage) {
    Stand o;
    o.run();
    o.toggle();
    const gui::WindowId id = *o.o_stage();
    o.t.app().close_window(o.w->id());
    o.entity = {};
    o.t.run_until_parked();
    ASSERT_TRUE(o.t.app().window(id));
    gui::TestWindow sw(o.t, id);
    sw.window().set_inspecting(true);
    sw.draw();
    ASSERT_TRUE(sw.find("stage"));
    EXPECT_EQ(sw.text("stage"), "");
    EXPECT_EQ(o.left(), 0);
}

} // namespace

namespace {

// The pop-out chat carries the app's menu bar as the main window does: its
// menus open there.
TEST(PopOutWindows, TheChatCarriesTheMenuBar) {
    PopOut o;
    sevo_app::macos::menus(o.t.app());
    o.pop(kGroup);
    auto pw = o.window_of(kGroup);
    ASSERT_TRUE(pw);
    ASSERT_TRUE(pw->find("menu-bar")) << "no menu bar in the pop-out";
    EXPECT_EQ(pw->text("menu-1-button"), "Soubor");
    ASSERT_TRUE(pw->click("menu-1-button"));
    pw->draw();
    EXPECT_TRUE(pw->find("menu-1-menu")) << "the menu did not open in the pop-out";
    // The chat stays below the bar.
    EXPECT_GE(pw->bounds("pop-chat").top(), pw->bounds("menu-bar").bottom() - 0.5f);
}

// The entry of the open menu `n` whose text starts with `title`; empty when
// it has none (separators count among the numbers).
std::string menu_entry(gui::TestWindow& w, int n, const std::string& title) {
    const std::string prefix = "menu-" + std::to_string(n) + "-menu-item-";
    for (int i = 0; i < 40; ++i)
        if (auto e = w.find(prefix + std::to_string(i)); e && e->text.starts_with(title))
            return prefix + std::to_string(i);
    return {};
}

// The stage carries the bar above the call, and its entries act on the
// stage: "Zavřít okno" closes it, which leaves the call.
TEST(StageWindow, CarriesTheMenuBarWhoseEntriesActThere) {
    Stand s;
    sevo_app::macos::menus(s.t.app());
    s.run();
    s.toggle();
    ASSERT_TRUE(s.stage());
    const gui::WindowId id = *s.o_stage();
    gui::TestWindow sw(s.t, id);
    sw.window().set_inspecting(true);
    // The stage is the window in front, where the pointer clicks.
    s.w->window().set_active(false);
    sw.draw();
    ASSERT_TRUE(sw.find("menu-bar")) << "no menu bar on the stage";
    EXPECT_GE(sw.bounds("stage").top(), sw.bounds("menu-bar").bottom() - 0.5f);
    ASSERT_TRUE(sw.click("menu-1-button"));
    sw.draw();
    const std::string close = menu_entry(sw, 1, "Zavřít okno");
    ASSERT_FALSE(close.empty()) << sw.text("menu-1-menu");
    ASSERT_TRUE(sw.click(close));
    s.t.run_until_parked();
    EXPECT_FALSE(s.t.app().window(id)) << "the stage stays open";
    EXPECT_EQ(s.left(), 1) << "the call goes on without its stage";
}

} // namespace
