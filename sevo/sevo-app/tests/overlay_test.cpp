// The overlay layer's card and the keyboard help drawn in it.
#include "main_window_harness.hpp"

#include "core_kit/theme.hpp"

#include "sevo_app/ui/overlay/history.hpp"
#include "sevo_app/ui/people/candidates.hpp"
#include "sevo_core/markup.hpp"
#include "sevo_app/ui/overlay/keys.hpp"
#include "sevo_app/ui/meeting/planning.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include "test_peer/rows.hpp"

namespace {

using namespace main_window_harness;
using sevo_app::ui::Overlay;
using sevo_app::ui::OverlayKind;
namespace overlay = sevo_app::ui::overlay;

// Each row shows its keys whole in one cap, then the description in 14 px
// text; the rows stand 10 apart.
TEST(OverlayKeys, ASectionShowsEachRowsKeysInOneCap) {
    view_sheet::Fixture f;
    auto w = f.open([&](gui::Window&, gui::App&) {
        return gui::AnyElement(sevo_app::ui::key_section(
            "Pohyb", {{"Ctrl+= a Ctrl+-", "přiblížit, oddálit"}, {"Esc", "zavřít"}}));
    });
    (void)w.render();
    std::vector<std::string> texts;
    std::vector<float> sizes;
    std::vector<gui::Bounds> caps;
    for (auto& p : w.window().scene().primitives) {
        if (auto* t = std::get_if<gui::TextPrim>(&p.kind)) {
            texts.push_back(t->layout ? t->layout->text : t->line->text);
            sizes.push_back(t->layout ? t->layout->params.font_size : t->line->font_size);
        }
        if (auto* q = std::get_if<gui::Quad>(&p.kind))
            if (q->background.color == sevo_app::ui::style::c(0xF4F4F3))
                caps.push_back(q->bounds);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Pohyb", "Ctrl+= a Ctrl+-", "přiblížit, oddálit",
                                               "Esc", "zavřít"}));
    ASSERT_EQ(sizes.size(), 5u);
    EXPECT_EQ(sizes[0], 12.f);
    EXPECT_EQ(sizes[1], 12.f);
    EXPECT_EQ(sizes[2], 14.f);
    EXPECT_EQ(sizes[4], 14.f);
    ASSERT_EQ(caps.size(), 2u) << "one cap a row";
    EXPECT_GE(caps[0].size.height, 22.f);
    // Rows as high as their caps here, 10 between them.
    EXPECT_FLOAT_EQ(caps[1].origin.y - (caps[0].origin.y + caps[0].size.height), 10.f);
}

// The key closes the overlay, and the layer with it.
void press_closes(Offline& o, const char* key) {
    o.w->keystrokes(key);
    o.t.run_until_parked();
    o.draw();
    EXPECT_FALSE(o.s().nav.overlay) << key;
    EXPECT_EQ(kit::dialog_count(o.w->window(), o.t.app()), 0u) << key;
    EXPECT_FALSE(o.w->find("overlay-card")) << key;
}

TEST(OverlayLayer, KeysToggleOnCtrlSlashInACentredTitledCard) {
    Offline o;
    o.me();
    o.edit([](Sevo& s, auto&) { s.nav.overlay = Overlay{OverlayKind::Palette}; });
    o.draw();
    // The sheet replaces whatever dialog was open.
    o.w->keystrokes("ctrl-/");
    o.t.run_until_parked();
    ASSERT_TRUE(o.s().nav.overlay);
    EXPECT_EQ(o.s().nav.overlay->kind, OverlayKind::Keys);
    EXPECT_EQ(kit::dialog_count(o.w->window(), o.t.app()), 1u);
    EXPECT_EQ(o.w->text("overlay-title"), "Klávesy");
    EXPECT_NE(o.w->text("keys").find("Pohyb"), std::string::npos);
    // The card is 760 wide and, once its content's height is known, placed
    // as the content centred with 81 more for the title and padding, never
    // closer than 16 to the top; the frames it takes come by themselves.
    const gui::Bounds card = o.w->bounds("overlay-card");
    EXPECT_FLOAT_EQ(card.size.width, 760);
    const float content = o.w->bounds("overlay-content").size.height;
    EXPECT_FLOAT_EQ(card.origin.y, std::max(16.0f, (800 - content - 81) / 2));
    // So is a short one, well clear of the top.
    o.edit([](Sevo& s, auto&) { s.nav.overlay = Overlay{OverlayKind::JoinWithCode}; });
    o.draw();
    o.draw();
    const float short_content = o.w->bounds("overlay-content").size.height;
    ASSERT_LT(short_content, 400);
    EXPECT_FLOAT_EQ(o.w->bounds("overlay-card").origin.y, (800 - short_content - 81) / 2);
    o.edit([](Sevo& s, auto&) { s.nav.overlay = Overlay{OverlayKind::Keys}; });
    o.draw();
    o.draw();
    // The body scrolls to its second section.
    o.w->scroll(o.w->bounds("panel-body").center(), {0, -3000});
    o.draw();
    const std::string sheet = o.w->text("keys");
    for (const char* shown : {"Psaní", "tučně", "číslovaný seznam"})
        EXPECT_NE(sheet.find(shown), std::string::npos) << shown;


    // A second press closes it, and the layer with it.
    press_closes(o, "ctrl-/");
}

TEST(OverlayLayer, TitledCardsShowACloseButtonAndCloseByEscape) {
    Offline o;
    o.me();
    o.w->keystrokes("ctrl-/");
    o.t.run_until_parked();
    o.draw();
    ASSERT_TRUE(o.w->find("overlay-card"));
    EXPECT_TRUE(o.w->find("overlay-close")) << "the close button beside the title";
    // A titled card: 24 inside its border, the body 8 below the title.
    const gui::Bounds card = o.w->bounds("overlay-card");
    const gui::Bounds title = o.w->bounds("overlay-title");
    EXPECT_FLOAT_EQ(title.origin.x - card.origin.x, 1 + 24);
    EXPECT_FLOAT_EQ(title.origin.y - card.origin.y, 1 + 24);
    const gui::Bounds content = o.w->bounds("overlay-content");
    EXPECT_FLOAT_EQ(o.w->bounds("panel-body").origin.y - content.origin.y, 8);
    press_closes(o, "escape");
    // The untitled palette: 10 inside its border.
    o.edit([](Sevo& s, auto&) { s.nav.overlay = Overlay{OverlayKind::Palette}; });
    o.draw();
    o.draw();
    ASSERT_TRUE(o.w->find("overlay-card"));
    EXPECT_FALSE(o.w->find("overlay-close"));
    EXPECT_FLOAT_EQ(o.w->bounds("overlay-content").origin.x - o.w->bounds("overlay-card").origin.x,
                    1 + 10);
}

// Both people pickers ask one filter: in list order, never the user or one
// already chosen, and with a query only the names that hold it, folded.
TEST(PeopleCandidates, LeaveOutTheUserAndTheChosenAndMatchTheFoldedName) {
    Offline o;
    const std::int64_t self = sevo_app::ui::candidate_self(o.s());
    EXPECT_EQ(self, 0) << "no user record yet";
    o.me();
    const std::int64_t me = o.s().loaded.me->id;
    EXPECT_EQ(sevo_app::ui::candidate_self(o.s()), me);
    const std::vector<sevo_app::net::Who> people = {
        {me, "Já Sám"}, {31, "Jana Nováková"}, {32, "Petr Kolář"}, {33, "Ota Novák"}};
    auto ids = [&](const std::vector<std::int64_t>& chosen, std::string_view query) {
        std::vector<std::int64_t> out;
        const std::string folded = sevo_core::markup::fold(query);
        for (const auto* p : sevo_app::ui::people_candidates(o.s(), people, chosen, folded))
            out.push_back(p->id);
        return out;
    };
    EXPECT_EQ(ids({}, "nov"), (std::vector<std::int64_t>{31, 33}));
    EXPECT_EQ(ids({}, ""), (std::vector<std::int64_t>{31, 32, 33}));
    EXPECT_EQ(ids({33}, "nov"), (std::vector<std::int64_t>{31}));
    EXPECT_EQ(ids({}, "KOLÁŘ"), (std::vector<std::int64_t>{32}));
    EXPECT_EQ(ids({}, "sám"), (std::vector<std::int64_t>{}));
}

// The close button ends the overlay as Escape does; in high contrast the
// card's border is the theme's line colour like every other line.
TEST(OverlayLayer, TheCloseButtonClosesAndTheBorderFollowsTheTheme) {
    for (std::uint8_t contrast : {0, 1}) {
        SCOPED_TRACE(int(contrast));
        core_kit::RAIL[3] = contrast;
        Offline o;
        o.me();
        o.w->keystrokes("ctrl-/");
        o.t.run_until_parked();
        o.draw();
        const auto card = o.w->find("overlay-card");
        ASSERT_TRUE(card);
        EXPECT_EQ(card->style.border_color, sevo_app::ui::style::c(0xE6E6E4));
        ASSERT_TRUE(o.w->click("overlay-close"));
        o.t.run_until_parked();
        o.draw();
        EXPECT_FALSE(o.s().nav.overlay);
        EXPECT_FALSE(o.w->find("overlay-card"));
        core_kit::RAIL[3] = 0;
    }
}

TEST(KeysSheet, SendKeysFollowThePreferenceAndWritingRowsTheFormatButtons) {
    struct Case {
        bool ctrl_enter;
        const char* send;
        const char* new_line;
    };
    for (const Case& c : {Case{false, "Enter", "Shift+Enter"}, Case{true, "Ctrl+Enter", "Enter"}}) {
        const auto rows = overlay::moving_rows(c.ctrl_enter);
        ASSERT_EQ(rows.size(), 22u);
        EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"Ctrl+P", "skočit kamkoli"}));
        EXPECT_EQ(rows[20], (std::pair<std::string, std::string>{c.send, "odeslat"}));
        EXPECT_EQ(rows[21], (std::pair<std::string, std::string>{c.new_line, "nový řádek"}));
    }
    const std::vector<std::pair<std::string, std::string>> writing{
        {"Ctrl+B", "tučně"},          {"Ctrl+I", "kurzíva"},       {"Ctrl+D", "škrtnuté"},
        {"Ctrl+Shift+E", "blok kódu"}, {"Ctrl+K", "odkaz"},         {"Ctrl+Shift+.", "citace"},
        {"Ctrl+Shift+8", "odrážky"},  {"Ctrl+Shift+7", "číslovaný seznam"}};
    EXPECT_EQ(overlay::writing_rows(), writing);
}

} // namespace

namespace {

// The edit history against the test team server: an edited message's
// "upraveno" asks for its versions and the popover lists them, oldest first.
TEST(EditHistory, UpravenoListsTheServersVersionsOldestFirst) {
    test_team::Options options;
    options.demo = true;
    SignedIn h(options, "UTC", std::nullopt);
    h.main->window().set_inspecting(true);
    const std::int64_t chat = h.server.demo().chat;
    const std::int64_t message =
        h.server.add_chat_message(chat, h.server.options().account.id, "první verze");
    const std::string chat_path = "/api/spaces/" + std::to_string(chat) + "/chat";
    h.learn("place-chat", "edit-history-place.png");
    ASSERT_TRUE(h.main->click("place-chat"));
    h.learn("space-" + std::to_string(chat), "edit-history-chats.png");
    ASSERT_TRUE(h.main->click("space-" + std::to_string(chat)));
    h.after(chat_path, "GET", 0);
    h.entity().update(h.t.app(), [&](Sevo& s, gui::Context<Sevo>&) {
        s.queue(net::Request::EditMessage{message, "druhá verze", {}});
    });
    h.after("/api/messages/" + std::to_string(message) + "/edit", "POST", 0);
    // The chat read again carries the edit.
    const std::size_t reads = h.server.requests_to(chat_path).size();
    h.main->keystrokes("ctrl-r");
    h.after(chat_path, "GET", reads);
    const std::string mark = "edited-" + std::to_string(message);
    h.learn(mark, "edit-history-mark.png");
    ASSERT_TRUE(h.main->click(mark));
    h.after("/api/messages/" + std::to_string(message) + "/history", "GET", 0);
    h.learn("ver1", "edit-history-versions.png");
    const std::string shown = h.main->text("history");
    EXPECT_NE(shown.find("Historie úprav"), std::string::npos);
    EXPECT_NE(h.main->text("ver0").find("první verze"), std::string::npos);
    EXPECT_NE(h.main->text("ver1").find("druhá verze"), std::string::npos);
    EXPECT_NE(shown.find(", teď"), std::string::npos);
    EXPECT_EQ(shown.find(", teď"), shown.rfind(", teď")) << "only the current version";

    // A press outside closes it.
    h.main->click(gui::Point{5, 870});
    h.t.run_until_parked();
    h.main->draw();
    EXPECT_FALSE(h.s().view_state.message_history);
    EXPECT_FALSE(h.main->find("history"));
}

TEST(EditHistory, HeadersPadOnlyTheMinute) {
    ZoneAndClock zone("UTC", nullptr);
    Offline o;
    struct Case {
        std::int64_t at;
        bool current;
        const char* header;
    };
    // 2025-07-03 09:05 and 2025-12-24 12:30 UTC.
    for (const Case& c : {Case{1751533500, false, "3. 7. 9:05"},
                          Case{1766579400, true, "24. 12. 12:30, teď"}})
        EXPECT_EQ(sevo_app::ui::version_header(o.s(), c.at, c.current), c.header);
}

} // namespace

namespace {

using sevo_app::ui::FieldId;

// Closing the dialog layer ends what belonged to the dialog, and the main
// view takes the focus.
TEST(OverlayLayer, ClosingTheLayerDropsTheForwardTheNamingDialogAndItsField) {
    Offline o;
    o.me();
    o.edit([](Sevo& s, auto& cx) {
        s.view_state.forward_pending =
            std::pair<std::int64_t, std::optional<std::string>>{5, std::nullopt};
        s.view_state.new_team_in = 1;
        s.set_field(FieldId::Title, "Nový tým", cx.app);
        s.nav.overlay = Overlay{OverlayKind::Keys};
    });
    o.draw();
    ASSERT_EQ(kit::dialog_count(o.w->window(), o.t.app()), 1u);
    kit::close_dialog(o.w->window(), o.t.app());
    o.draw();
    EXPECT_FALSE(o.s().nav.overlay);
    EXPECT_FALSE(o.s().view_state.forward_pending);
    EXPECT_FALSE(o.s().view_state.new_team_in);
    EXPECT_EQ(o.s().field_text(FieldId::Title, o.t.app()), "");
    EXPECT_TRUE(o.w->window().is_focused(o.s().nav.focus));
}

TEST(FieldSteps, TakeAndClearEmptyTheFieldAndTellItsSubscribersEachTime) {
    Offline o;
    int changes = 0;
    auto counting = o.t.app().subscribe<sevo_app::input::Changed>(
        o.s().field(FieldId::Title),
        [&](const sevo_app::input::Changed&, gui::App&) { ++changes; });
    std::string taken = "x";
    o.edit([&](Sevo& s, auto& cx) { taken = s.take_field(FieldId::Title, cx.app); });
    EXPECT_EQ(taken, "");
    EXPECT_EQ(changes, 1) << "an empty field tells too";
    o.edit([&](Sevo& s, auto& cx) {
        s.set_field(FieldId::Title, "Plán", cx.app);
        taken = s.take_field(FieldId::Title, cx.app);
    });
    EXPECT_EQ(taken, "Plán");
    EXPECT_EQ(o.s().field_text(FieldId::Title, o.t.app()), "");
    EXPECT_EQ(changes, 3);
    o.edit([&](Sevo& s, auto& cx) {
        s.set_field(FieldId::Title, "Plán", cx.app);
        s.clear_field(FieldId::Title, cx.app);
        taken = s.take_field(FieldId::Title, cx.app);
    });
    EXPECT_EQ(taken, "");
    EXPECT_EQ(changes, 6);
    // Setting the text a field holds, or an empty field empty, tells as well.
    o.edit([&](Sevo& s, auto& cx) {
        s.set_field(FieldId::Title, "", cx.app);
        s.set_field(FieldId::Title, "Plán", cx.app);
        s.set_field(FieldId::Title, "Plán", cx.app);
    });
    EXPECT_EQ(changes, 9);
}

} // namespace

namespace {

using sevo_app::ui::FieldId;

// Each dialog with a field starts with the focus in it once it is drawn,
// also where its first control is something else (the status note's end
// choices come before its text); closing it gives the main view the focus.
TEST(DialogFocus, TheDialogsFieldTakesTheFocusOnceDrawn) {
    struct Case {
        const char* name;
        std::function<void(Sevo&, gui::Context<Sevo>&)> open;
        std::function<gui::FocusHandle(const Sevo&, gui::App&)> field;
    };
    auto named = [](FieldId id) {
        return [id](const Sevo& s, gui::App& app) { return s.field(id).read(app).focus; };
    };
    auto kind = [](OverlayKind k) {
        return [k](Sevo& s, auto&) { s.nav.overlay = Overlay{k}; };
    };
    const std::vector<Case> cases{
        {"palette", kind(OverlayKind::Palette),
         [](const Sevo& s, gui::App& app) { return s.palette.field->read(app).focus; }},
        {"status note", kind(OverlayKind::StatusNote), named(FieldId::StatusNote)},
        {"join code", kind(OverlayKind::JoinWithCode), named(FieldId::JoinCode)},
        {"group chat", [](Sevo& s, gui::Context<Sevo>& cx) { s.open_name_dialog(1, 0, 0, nullptr, cx); },
         named(FieldId::Group)},
        {"new team", [](Sevo& s, auto&) { s.view_state.new_team_in = 1; }, named(FieldId::Title)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Offline o;
        o.me();
        o.edit(c.open);
        for (int i = 0; i < 3; ++i)
            o.draw();
        ASSERT_EQ(kit::dialog_count(o.w->window(), o.t.app()), 1u);
        EXPECT_TRUE(c.field(o.s(), o.t.app()).contains_focused(o.w->window()));
        o.w->keystrokes("escape");
        o.t.run_until_parked();
        o.draw();
        EXPECT_EQ(kit::dialog_count(o.w->window(), o.t.app()), 0u);
        EXPECT_TRUE(o.w->window().contains_focus(o.s().nav.focus));
    }
}

// A dialog opened in another's place, the layer staying open, starts in
// its own field too.
TEST(DialogFocus, APaletteOpenedOverTheKeysSheetTakesTheFocus) {
    Offline o;
    o.me();
    o.w->keystrokes("ctrl-/");
    o.t.run_until_parked();
    o.draw();
    o.w->keystrokes("ctrl-p");
    o.t.run_until_parked();
    for (int i = 0; i < 3; ++i)
        o.draw();
    ASSERT_EQ(kit::dialog_count(o.w->window(), o.t.app()), 1u);
    ASSERT_TRUE(o.s().palette.field);
    EXPECT_TRUE(o.s().palette.field->read(o.t.app()).focus.contains_focused(o.w->window()));
}

// The planner's "Opakování" and "Kanál" menus open above the dialog they
// belong to, with no tooltip over their first entries, and close on a choice.
TEST(OverlayLayer, ThePlannersMenusDrawAboveItsCard) {
    Offline o;
    o.me();
    o.edit([](Sevo& s, auto&) {
        sevo_app::ui::meeting::open_meeting_editor(s, std::nullopt, {}, 1741163400, 1741165200,
                                                   s.app());
    });
    o.draw();
    ASSERT_TRUE(o.w->find("overlay-card"));
    for (const char* trigger : {"plan-repeat", "plan-channel"}) {
        const std::string menu = std::string(trigger) + "-drop-menu";
        o.w->mouse_move(o.w->bounds(trigger).center());
        o.t.advance_clock(std::chrono::milliseconds(600));
        o.draw();
        ASSERT_TRUE(o.w->click(trigger)) << trigger;
        o.draw();
        ASSERT_TRUE(o.w->find(menu)) << trigger;
        EXPECT_FALSE(o.w->find("tooltip")) << trigger;
        // The hovered entry shows its highlight: the card does not cover it.
        const gui::Bounds entry = o.w->bounds(menu + "-item-1");
        const gui::Point blank{entry.right() - 4, entry.center().y};
        const auto before = o.w->render().at(int(blank.x), int(blank.y));
        o.w->mouse_move(entry.center());
        o.draw();
        EXPECT_NE(o.w->render().at(int(blank.x), int(blank.y)), before)
            << "the card covers the menu of " << trigger;
        ASSERT_TRUE(o.w->click(menu + "-item-1"));
        o.draw();
        EXPECT_FALSE(o.w->find(menu)) << "a choice leaves the menu of " << trigger;
        EXPECT_TRUE(o.w->find("overlay-card"));
    }
}

} // namespace
