// The home pane's side list and its rows, the finder's links, opening a
// thread at a message, ending an edit and the waiting notice, in the
// headless harness.
#include "main_window_harness.hpp"
#include "test_peer/rows.hpp"
#include "sevo_app/ui/home/links.hpp"
#include "sevo_app/ui/home/side_body.hpp"
#include "sevo_app/ui/home/side_row.hpp"

namespace {

using namespace main_window_harness;
using namespace sevo_app::ui;
namespace home = sevo_app::ui::home;

// The defaults fit together: the preview ends with the title, so preview_text can drop it and
// leave "Petr". Space 8 carries an old name on purpose, since the list test renames that space in
// the user record and checks which name wins. The draft, call and last_at fields are left for a
// test to set.
net::Row inbox_row(std::int64_t thread, std::string reason, std::string title = "Porada",
                   std::string preview = "Petr: Porada") {
    net::Row r;
    r.thread = thread;
    r.reason = std::move(reason);
    r.title = std::move(title);
    r.preview = std::move(preview);
    r.domain = 1;
    r.domain_name = "Firma";
    r.space = 8;
    r.space_name = "Staré jméno";
    return r;
}

// ---- the row ----

TEST(SideRow, ReasonsGiveTheirDotAndLabel) {
    // Dot and label have separate colours because the amber reasons differ: "unread" has a dot of
    // 0xA87A1F but a darker label of 0x845F16. In the other rows both are equal. "Unread" and the
    // empty string pin the fallback: matching is case-sensitive, and an unknown reason gives a
    // grey dot with no label, not an error.
    struct Case {
        const char* reason;
        std::uint32_t dot;
        const char* label;
        std::uint32_t colour;
    } cases[] = {
        {"open", 0xA87A1F, "", 0x845F16},         {"unread", 0xA87A1F, "nové", 0x845F16},
        {"draft", 0xA87A1F, "rozepsáno", 0x845F16}, {"owner", 0xA87A1F, "vaše vlákno", 0x845F16},
        {"mentioned", 0xA44B35, "@", 0xA44B35},   {"announced", 0xA44B35, "!", 0xA44B35},
        {"blocking", 0xA44B35, "čeká na vás", 0xA44B35},
        {"resolved", 0x5F7434, "vyřešeno", 0x5F7434},
        {"waiting", 0x616061, "čeká se", 0x616061}, {"found", 0x616061, "", 0x616061},
        {"Unread", 0x616061, "", 0x616061},       {"", 0x616061, "", 0x616061},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        const home::ReasonLook look = home::reason_look(c.reason);
        EXPECT_EQ(look.dot, c.dot) << c.reason;
        EXPECT_EQ(look.label, c.label) << c.reason;
        EXPECT_EQ(look.label_colour, c.colour) << c.reason;
    }
}

// The title is compared without its outer blanks, and the separators left before it go too:
// "Petr::Porada  " with the title " Porada " loses the trailing blanks, then "Porada", then both
// colons, and leaves "Petr". A blank title removes nothing, so only the cut to the first line
// applies. The "resolved" row shows no preview at all, even though its text does not end with the
// title.
TEST(SideRow, PreviewDropsTheTitleItEndsWith) {
    struct Case {
        const char* reason;
        const char* title;
        const char* preview;
        const char* shown;
    } cases[] = {
        {"unread", "Porada", "Petr:  Porada", "Petr"},
        {"unread", " Porada ", "Petr::Porada  ", "Petr"},
        {"unread", "Porada", "Porada", ""},
        // A preview shown whole is the message's one line without marks.
        {"unread", "Porada", "  jiný *text* ", "jiný text"},
        {"unread", "  ", " cokoli\ndalší ", "cokoli"},
        {"resolved", "Porada", "Petr: něco", ""},
        {"unread", "vání", "Petr: Zmrzlina", "Petr: Zmrzlina"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        net::Row r = inbox_row(1, c.reason, c.title, c.preview);
        EXPECT_EQ(home::preview_text(r), c.shown) << c.title << " / " << c.preview;
    }
}

// Draws a single row in a window of its own, without the main window's state. The row and context
// are captured by value, so the view builder does not depend on the caller's objects, which the
// tests go on changing between draws. The fixed 380 px width makes sizes from separate draws
// comparable.
struct RowSheet : view_sheet::Fixture {
    gui::TestWindow draw(const net::Row& r, const home::RowContext& context) {
        auto w = open([r, context](gui::Window&, gui::App&) {
            return gui::AnyElement(gui::div().w(gui::px(380)).child(home::render_side_row(r, context)));
        });
        w.draw();
        return w;
    }
};

TEST(SideRow, MarkersLocationAndSelection) {
    RowSheet f;
    home::RowContext cx;
    struct Case {
        const char* reason;
        bool draft, call;
        // The strings are matched against the row's joined text, which has no separator between
        // elements. "rozepsánonové" therefore checks order as well as presence: the draft marker
        // stands directly before the reason's label, and likewise the call marker before "@".
        std::vector<const char*> shown, hidden;
    } cases[] = {
        {"draft", true, false, {"rozepsáno"}, {"hovor"}},
        {"unread", true, false, {"rozepsánonové"}, {"hovor"}},
        {"mentioned", false, true, {"hovor@"}, {"rozepsáno"}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // The thread number 5 becomes the suffix of the element names looked up below: row-5,
        // title-5, preview-5 and where-5.
        net::Row r = inbox_row(5, c.reason);
        r.draft = c.draft;
        r.call = c.call;
        auto w = f.draw(r, cx);
        const std::string text = w.find("row-5")->text;
        for (const char* t : c.shown)
            EXPECT_NE(text.find(t), std::string::npos) << c.reason << ": " << text;
        for (const char* t : c.hidden)
            EXPECT_EQ(text.find(t), std::string::npos) << c.reason << ": " << text;
        // "rozepsáno" never twice.
        EXPECT_EQ(text.find("rozepsáno"), text.rfind("rozepsáno"));
    }

    // The title as the server wrote it, spaces and all; the preview is the
    // message's one line without its marks, as everywhere.
    {
        net::Row spaced = inbox_row(5, "unread", " Porada ", "  jiný *text*\n```");
        auto w = f.draw(spaced, cx);
        EXPECT_EQ(w.text("title-5"), " Porada ");
        EXPECT_EQ(w.text("preview-5"), "jiný text");
    }

    // The location line: not in a space's own list, nor when compact.
    net::Row r = inbox_row(5, "unread");
    auto w = f.draw(r, cx);
    EXPECT_EQ(w.text("where-5"), "Firma, Staré jméno");
    // Kept as the height of a row with its location line, to compare with the compact one below.
    const float roomy = w.bounds("row-5").size.height;
    // The row belongs to space 8, so this is that space's own list and the location would repeat
    // what the list already says. With 9 the spaces differ and the line returns.
    cx.own_space = 8;
    EXPECT_FALSE(f.draw(r, cx).find("where-5"));
    cx.own_space = 9;
    EXPECT_TRUE(f.draw(r, cx).find("where-5"));
    // own_space is still 9, which showed the line a moment ago, so its absence now comes from
    // compact alone.
    cx.compact = true;
    auto compact = f.draw(r, cx);
    EXPECT_FALSE(compact.find("where-5"));
    EXPECT_LT(compact.bounds("row-5").size.height, roomy);

    // Only the open thread's row is filled and outlined; both keep one size.
    cx.compact = false;
    // The row's thread is 5, so 5 selects it and 6 does not. Equal sizes mean that opening a
    // thread does not shift the rows around it; the outline differs in opacity, from nearly opaque
    // to fully transparent.
    cx.open_thread = 5;
    auto chosen = f.draw(r, cx);
    cx.open_thread = 6;
    auto other = f.draw(r, cx);
    EXPECT_EQ(chosen.bounds("row-5").size, other.bounds("row-5").size);
    // The found elements are kept: their styles live in them.
    const auto on = chosen.find("row-5"), off = other.find("row-5");
    ASSERT_TRUE(on && off);
    EXPECT_GT(on->style.border_color.a, 0.9f);
    EXPECT_EQ(off->style.border_color.a, 0.0f);
}

// Each of the row's two lines stands on one baseline: the title (14 px) and its age (12 px);
// the preview (14 px), the call marker beside its icon and the larger "@".
TEST(SideRow, EachLineStandsOnOneBaseline) {
    RowSheet f;
    home::RowContext cx;
    // This preview does not end with the title, so it is painted whole and its baseline can be
    // found by the full text. The reason "mentioned" supplies the "@" and the call flag the
    // "hovor" marker, which puts three pieces on the second line.
    net::Row r = inbox_row(5, "mentioned", "Porada", "Petr: dnes v deset");
    r.call = true;
    r.last_at = 1000;
    auto w = f.draw(r, cx);
    const float first = view_sheet::painted_baseline(w, "Porada");
    // The age is looked up by the text that ago gives for the same zone and time, so the expected
    // wording is not repeated here. The tolerance of 0.05 px leaves room for rounding only; a
    // shift of one pixel fails.
    EXPECT_NEAR(view_sheet::painted_baseline(w, sevo_app::when::ago(cx.zone, r.last_at)), first, 0.05f);
    const float second = view_sheet::painted_baseline(w, "Petr: dnes v deset");
    EXPECT_GT(second, first);
    EXPECT_NEAR(view_sheet::painted_baseline(w, "hovor"), second, 0.05f);
    EXPECT_NEAR(view_sheet::painted_baseline(w, "@"), second, 0.05f);
}

// ---- the column ----

TEST(SideList, InboxListsMentionsFirstUnderTheLoadedNames) {
    Offline o;
    o.me();
    // Thread 4 is both a mention and from a space missing in the user record, so one row tests the
    // order and the name fallback together.
    o.edit([](Sevo& s, auto&) {
        s.nav.pane = {PaneKind::Inbox, 0};
        s.loaded.me->domains[0].spaces[1].name = "Nové jméno"; // space 8
        auto far = inbox_row(4, "mentioned");
        far.space = 77; // not loaded
        s.loaded.inbox = {inbox_row(1, "unread"), inbox_row(2, "mentioned"), inbox_row(3, "waiting"),
                          far};
    });
    const auto rows = home::prepare_rows(o.s());
    std::vector<std::int64_t> order;
    for (const auto& r : rows)
        order.push_back(r.thread);
    // Mentions come first, and within each group the server's order stays: 1, 2, 3, 4 becomes 2,
    // 4, then 1, 3. A sort that is not stable could swap rows of equal rank.
    EXPECT_EQ(order, (std::vector<std::int64_t>{2, 4, 1, 3}));
    // Row 0 is thread 2 in space 8, whose loaded name replaces the old one in the row. Row 1 is
    // thread 4 in space 77, which has no loaded name, so the name sent with the row stays.
    EXPECT_EQ(rows[0].space_name, "Nové jméno");
    EXPECT_EQ(rows[1].space_name, "Staré jméno");

    o.draw();
    EXPECT_EQ(o.w->text("side-title"), "Chat");
    // Starts below zero so that a first row at y = 0 still passes the strict comparison.
    float last = -1;
    for (std::int64_t t : order) {
        const float y = o.w->bounds("row-" + std::to_string(t)).origin.y;
        EXPECT_GT(y, last) << t;
        last = y;
    }
    // A click on a row asks for its thread.
    o.drain();
    // The queue was emptied just before, so a LoadThread found afterwards comes from this click.
    // Row 3 is the last one drawn, which also shows that the click follows the sorted position and
    // not the index in the inbox.
    ASSERT_TRUE(o.w->click("row-3"));
    o.t.run_until_parked();
    auto queued = o.drain();
    ASSERT_EQ(o.count<R::LoadThread>(queued), 1u);
    for (const auto& r : queued)
        if (auto* t = r.as<R::LoadThread>()) {
            EXPECT_EQ(t->thread, 3);
        }
}

// With no chosen domain the button sends one request for each domain of the user, in their order,
// even though the only inbox row is from domain 1. With a chosen domain it sends one for that
// domain only. An empty inbox has no button.
TEST(SideList, ReadAllMarksTheChosenDomainOrEveryOne) {
    Offline o;
    o.me();
    o.edit([](Sevo& s, auto&) {
        s.nav.pane = {PaneKind::Inbox, 0};
        s.nav.selected_domain.reset();
        net::Domain second;
        second.id = 2;
        s.loaded.me->domains.push_back(second);
    });
    o.draw();
    EXPECT_FALSE(o.w->find("read-all"));
    o.edit([](Sevo& s, auto&) { s.loaded.inbox = {inbox_row(1, "unread")}; });
    o.draw();
    o.drain();
    // Drains the queue as it reads it, so each call gives only the requests made since the last
    // one. The second check would otherwise see the first click's domains again.
    auto domains = [&] {
        std::vector<std::int64_t> out;
        for (const auto& r : o.drain())
            if (auto* m = r.as<R::MarkDomainRead>())
                out.push_back(m->domain);
        return out;
    };
    ASSERT_TRUE(o.w->click("read-all"));
    o.t.run_until_parked();
    EXPECT_EQ(domains(), (std::vector<std::int64_t>{1, 2}));
    o.edit([](Sevo& s, auto&) { s.nav.selected_domain = 2; });
    o.draw();
    ASSERT_TRUE(o.w->click("read-all"));
    o.t.run_until_parked();
    EXPECT_EQ(domains(), (std::vector<std::int64_t>{2}));
}

TEST(SideList, TitlesByPane) {
    Offline o;
    o.me();
    // Space 99 and team 31 are not in the user record: a missing space gets the general title
    // "Prostor", a missing team an empty one. The teams flag is varied only for the inbox pane,
    // where it turns "Chat" into "Týmy".
    struct Case {
        Pane pane;
        bool teams;
        const char* title;
    } cases[] = {
        {{PaneKind::Inbox, 0}, false, "Chat"},     {{PaneKind::Inbox, 0}, true, "Týmy"},
        {{PaneKind::Space, 99}, false, "Prostor"}, {{PaneKind::Search, 0}, false, "Nalezeno"},
        {{PaneKind::Saved, 0}, false, "Uložené"},  {{PaneKind::Calendar, 0}, false, "Kalendář"},
        {{PaneKind::Mail, 0}, false, "Pošta"},     {{PaneKind::Files, 0}, false, "Soubory"},
        {{PaneKind::Activity, 0}, false, "Aktivita"}, {{PaneKind::Calls, 0}, false, "Hovory"},
        {{PaneKind::Team, 31}, false, ""},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        o.edit([&](Sevo& s, auto&) {
            s.nav.pane = c.pane;
            s.nav.section = c.teams;
        });
        EXPECT_EQ(home::side_title(o.s()), c.title);
    }
    // The counterpart to the fallbacks above: space 8 and team 30 are loaded, so their own names
    // become the title. The names are set here so that the test does not rely on those of the
    // harness.
    o.edit([](Sevo& s, auto&) {
        s.loaded.me->domains[0].spaces[1].name = "Novinky";
        s.loaded.me->domains[0].teams[0].name = "Vývoj";
        s.nav.pane = {PaneKind::Space, 8};
    });
    EXPECT_EQ(home::side_title(o.s()), "Novinky");
    o.edit([](Sevo& s, auto&) { s.nav.pane = {PaneKind::Team, 30}; });
    EXPECT_EQ(home::side_title(o.s()), "Vývoj");
}

TEST(SideList, EmptyStatesOfTheHomeAndSavedPanes) {
    Offline o;
    // Until the server has answered, the list is loading, not empty: the
    // chats until the first inbox, the teams until the user record.
    for (const bool teams : {false, true}) {
        // No user record has been given yet, so both sections must show the loading state. "Zatím"
        // opens the empty text of the chats, and seeing it here would tell the user there are none
        // before anything is known.
        o.edit([&](Sevo& s, auto&) { s.nav.section = teams; });
        o.draw();
        EXPECT_TRUE(o.w->find("side-loading")) << teams;
        EXPECT_EQ(o.w->find("side-body")->text.find("Zatím"), std::string::npos);
    }
    o.me();
    // A raised version stands for an inbox that has arrived, here with no rows. Without this step
    // the chats would still count as loading and the first case below would not find its text.
    o.edit([](Sevo& s, auto&) { ++s.loaded.inbox_version; });
    struct Case {
        Pane pane;
        bool teams;
        const char* empty;
    } cases[] = {
        {{PaneKind::Inbox, 0}, false, "Zatím žádné chaty"},
        {{PaneKind::Inbox, 0}, true, "Vyberte kanál"},
        {{PaneKind::Saved, 0}, false, "Nic uloženého"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        o.edit([&](Sevo& s, auto&) {
            s.nav.pane = c.pane;
            s.nav.section = c.teams;
        });
        o.draw();
        auto body = o.w->find("side-body");
        ASSERT_TRUE(body) << c.empty;
        EXPECT_NE(body->text.find(c.empty), std::string::npos) << body->text;
        EXPECT_FALSE(o.w->find("rows"));
        EXPECT_FALSE(o.w->find("read-all"));
    }
}

TEST(SideList, TeamsSectionWithoutChannelsOffersTheBrowser) {
    Offline o;
    o.me();
    o.edit([](Sevo& s, auto&) {
        s.nav.pane = {PaneKind::Inbox, 0};
        s.nav.section = true;
        // The stale choice must not leave the section without a domain: the requests below are
        // expected for domain 1, not 55.
        s.nav.selected_domain = 55; // no longer loaded: the first domain counts
        auto& spaces = s.loaded.me->domains[0].spaces;
        // Direct chats stay as they are, and every other space is archived. The section then has
        // no channel to show, which gives a different text from the "Vyberte kanál" of a user who
        // has channels but chose none.
        for (auto& sp : spaces)
            if (sp.kind != "direct")
                sp.archived = true;
    });
    o.draw();
    EXPECT_NE(o.w->find("side-body")->text.find("Zatím nejste v žádném sevo"), std::string::npos);
    o.drain();
    ASSERT_TRUE(o.w->click("empty-browse"));
    o.t.run_until_parked();
    auto queued = o.drain();
    // One click queues exactly two loads, channels before teams, both for the same domain, and
    // opens the browser without waiting for the answers.
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0].as<R::LoadDomainChannels>()->domain, 1);
    EXPECT_EQ(queued[1].as<R::LoadDomainTeams>()->domain, 1);
    EXPECT_EQ(o.s().nav.overlay->kind, OverlayKind::BrowseChannels);

    // The chat section never offers it.
    o.edit([](Sevo& s, auto&) {
        // As in the test of the empty states, the chats need an inbox version before they show as
        // empty. The overlay opened by the click is closed as well, so the next draw shows the
        // plain list.
        ++s.loaded.inbox_version;
        s.nav.section = false;
        s.nav.overlay.reset();
    });
    o.draw();
    EXPECT_FALSE(o.w->find("empty-browse"));
    EXPECT_NE(o.w->find("side-body")->text.find("Zatím žádné chaty"), std::string::npos);
}

TEST(SideList, NarrowWindowFillsUntilAConversationOpens) {
    Offline o;
    o.me();
    o.edit([](Sevo& s, auto&) { s.nav.pane = {PaneKind::Inbox, 0}; });
    o.w->window().resize({1000, 700});
    o.draw();
    // With no conversation open the list takes the free width of the narrow window. Once the
    // thread has arrived it shrinks to its column of 382 px, although the window itself has grown
    // by 100 px.
    EXPECT_GT(o.w->bounds("side-body").size.width, 600);
    o.reply(net::Reply::Thread{conversation(12, 8)});
    o.w->window().resize({1100, 700});
    o.draw();
    EXPECT_EQ(o.w->bounds("side-body").size.width, 382);
}

// ---- the finder's links ----

TEST(FinderLinks, OnlyWellFormedNumbersMakeALink) {
    using K = home::AppLink::Kind;
    // Space links take one optional sign and the full signed 64-bit range, while the two numbers
    // of a thread link must be bare digits. INT64_MIN has to parse although its magnitude does not
    // fit a positive int64, and one above INT64_MAX is refused, not wrapped or clamped. The whole
    // text must match: a trailing slash, a missing part, a digit from another script or an
    // upper-case scheme gives no link.
    struct Case {
        const char* text;
        std::optional<home::AppLink> link;
    } cases[] = {
        {"sevo://space/8", home::AppLink{K::Space, 8, 0}},
        {"sevo://space/+8", home::AppLink{K::Space, 8, 0}},
        {"sevo://space/-8", home::AppLink{K::Space, -8, 0}},
        {"sevo://space/9223372036854775807", home::AppLink{K::Space, INT64_MAX, 0}},
        {"sevo://space/-9223372036854775808", home::AppLink{K::Space, INT64_MIN, 0}},
        {"sevo://team/30", home::AppLink{K::Team, 30, 0}},
        {"sevo://thread/12/message/120", home::AppLink{K::Thread, 12, 120}},
        {"sevo://space/", std::nullopt},
        {"sevo://space/+", std::nullopt},
        {"sevo://space/-", std::nullopt},
        {"sevo://space/+-8", std::nullopt},
        {"sevo://space/--8", std::nullopt},
        {"sevo://space/8a", std::nullopt},
        {"sevo://space/ 8", std::nullopt},
        {"sevo://space/9223372036854775808", std::nullopt},
        {"sevo://space/١٢", std::nullopt},
        {"sevo://team/", std::nullopt},
        {"sevo://thread/12/message/120/", std::nullopt},
        {"sevo://thread/12/message/", std::nullopt},
        {"sevo://thread//message/120", std::nullopt},
        {"sevo://thread/+12/message/120", std::nullopt},
        {"sevo://thread/12/message/-120", std::nullopt},
        {"sevo://thread/12/zprava/120", std::nullopt},
        {"sevo://thread/12/x/message/120", std::nullopt},
        {"sevo://thread/12", std::nullopt},
        {"sevo://thread/99999999999999999999/message/1", std::nullopt},
        {"SEVO://space/8", std::nullopt},
        {"sevo:/space/8", std::nullopt},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(home::parse_app_link(c.text), c.link) << c.text;
    }
}

TEST(FinderLinks, ThreadLinkLandsOnItsMessageOnce) {
    Offline o;
    o.me();
    o.reply(net::Reply::Thread{conversation(12, 8)});
    o.drain();
    // Setting the field is enough to follow the link; no key or click is needed. The blanks and
    // the newline around it are ignored, as after a paste. The text typed into thread 12 first
    // gives the switch a draft to save.
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        type_into(s, ComposerSlot::Conversation, "rozepsané");
        s.set_field(FieldId::Finder, "  sevo://thread/13/message/130 \n", cx.app);
    });
    auto queued = o.drain();
    // The draft of the open thread goes first, then the thread around the message.
    ASSERT_EQ(queued.size(), 2u) << queued.size();
    ASSERT_TRUE(queued[0].as<R::SaveDraft>());
    EXPECT_EQ(queued[0].as<R::SaveDraft>()->thread, 12);
    EXPECT_EQ(queued[0].as<R::SaveDraft>()->body, "rozepsané");
    ASSERT_TRUE(queued[1].as<R::LoadThreadAround>());
    EXPECT_EQ(queued[1].as<R::LoadThreadAround>()->thread, 13);
    EXPECT_EQ(queued[1].as<R::LoadThreadAround>()->around, 130);
    // The mark and the link are set as soon as the request is queued, before any reply. The finder
    // is emptied at the same time, so the link does not stay behind as a search text.
    EXPECT_EQ(o.s().nav.scroll_mark, 130);
    EXPECT_EQ(o.s().nav.thread_link, 13);
    EXPECT_EQ(o.s().field_text(FieldId::Finder, o.t.app()), "");

    // The reply shows the thread in its space, framed on the message.
    net::Conversation around = conversation(13, 8);
    // The reply has to contain the message the link names, so the first message takes the id 130.
    around.messages[0].id = 130;
    o.reply(net::Reply::Thread{around});
    EXPECT_EQ(o.s().nav.pane, (Pane{PaneKind::Space, 8}));
    EXPECT_EQ(o.s().nav.thread_highlight, (Sevo::PostToShow{8, 13, true}));

    // A link to a space nobody loaded is searched as text, trimmed; a blank
    // and one letter are one character and search nothing.
    const auto typed_in = [&](const char* typed) {
        o.edit([](Sevo& s, gui::Context<Sevo>& cx) { s.set_field(FieldId::Finder, {}, cx.app); });
        o.edit([](Sevo& s, auto&) { s.nav.pane = {PaneKind::Inbox, 0}; });
        o.drain();
        o.edit([&](Sevo& s, gui::Context<Sevo>& cx) { s.set_field(FieldId::Finder, typed, cx.app); });
        return o.drain();
    };
    auto searched = typed_in(" sevo://team/77 ");
    EXPECT_EQ(o.s().nav.pane.kind, PaneKind::Search);
    ASSERT_EQ(o.count<R::SearchTab>(searched), 1u);
    EXPECT_EQ(searched.back().as<R::SearchTab>()->query.q, "sevo://team/77");
    searched = typed_in(" x");
    EXPECT_EQ(o.s().nav.pane.kind, PaneKind::Inbox);
    EXPECT_EQ(o.count<R::SearchTab>(searched), 0u);
}

// Thread 12 is already open and its composer untouched, yet both steps run as for another thread:
// the draft is saved first, then the messages around 120 are asked for. Skipping the load for the
// open thread would fail when message 120 is not among those already loaded.
TEST(OpenThreadAt, TheSameThreadStillSavesAndAsks) {
    Offline o;
    o.me();
    o.reply(net::Reply::Thread{conversation(12, 8)});
    o.drain();
    o.edit([](Sevo& s, auto&) { s.open_thread_at(12, 120); });
    auto queued = o.drain();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_TRUE(queued[0].as<R::SaveDraft>());
    EXPECT_EQ(queued[1].as<R::LoadThreadAround>()->around, 120);
    EXPECT_EQ(o.s().nav.scroll_mark, 120);
}

// ---- ending an edit ----

TEST(EndMessageEdit, EmptiesTheEditingComposerOnce) {
    Offline o;
    o.me();
    auto markup = [&](ComposerSlot slot) { return o.s().composer_markup(slot, o.t.app()); };
    // Two composers hold text so that the test can tell emptying the edited one from emptying them
    // all.
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        s.nav.place = 9;
        s.nav.editing_slot = ComposerSlot::SpaceChat;
        s.nav.editing_message = 91;
        s.set_composer_text(ComposerSlot::SpaceChat, "opravený text", cx.app);
        s.set_composer_text(ComposerSlot::Conversation, "jiný", cx.app);
    });
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) { s.leave_editing(cx.app); });
    EXPECT_EQ(o.s().nav.editing_slot, ComposerSlot::None);
    // The old message id stays behind, so code that asks whether an edit is running has to look at
    // editing_slot and not at editing_message.
    EXPECT_EQ(o.s().nav.editing_message, 91) << "the slot alone says nothing is edited";
    EXPECT_EQ(markup(ComposerSlot::SpaceChat), "");
    EXPECT_FALSE(o.s().nav.place); // the space chat's edit leaves its place
    EXPECT_EQ(markup(ComposerSlot::Conversation), "jiný");
    // Nothing is being edited now: a second call changes nothing.
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        // The place is set again because the first call cleared it; otherwise a second call that
        // wrongly cleared it would go unnoticed.
        s.nav.place = 9;
        s.leave_editing(cx.app);
    });
    EXPECT_EQ(o.s().nav.place, 9);
    EXPECT_EQ(markup(ComposerSlot::Conversation), "jiný");
}

// ---- the waiting notice ----

TEST(WaitingNotice, PostedOnlyWhileTheWindowIsInTheBackground) {
    // Only the presence of the variable counts, not its value. Without it the test is skipped, not
    // failed.
    if (!std::getenv("SEVO_IN_KEYRING"))
        GTEST_SKIP() << "needs the private session bus of scripts/with-keyring";
    notify_testing::MockDaemon daemon("actions body");
    ASSERT_TRUE(daemon.up());
    const sevo_app::macos::HeldNotifications held;
    auto* centre = sevo_app::macos::notification_center();
    ASSERT_NE(centre, nullptr);
    Offline o;
    const std::size_t before = daemon.notify_calls().size();
    // Returns the total posted since the test began, not the number from this call. That is why
    // two notices in a row read 1 and then 2, and why an unchanged 2 at the end means nothing was
    // posted. The centre is flushed before counting so that a notice still on its way is not
    // missed.
    auto notify = [&] {
        o.edit([](Sevo& s, gui::Context<Sevo>& cx) { s.notify_waiting_guest(cx.app); });
        centre->flush();
        return daemon.notify_calls().size() - before;
    };
    EXPECT_EQ(notify(), 0u); // active
    o.w->window().set_active(false);
    EXPECT_EQ(notify(), 1u);
    EXPECT_EQ(notify(), 2u); // not merged
    const auto calls = daemon.notify_calls();
    EXPECT_EQ(calls.back().summary, "sevo");
    EXPECT_EQ(calls.back().body, "Někdo na vás čeká.");
    // A window that has gone: nothing, and no error.
    o.edit([](Sevo& s, auto&) { s.window_sync.window_id = gui::WindowId(987654); });
    EXPECT_EQ(notify(), 2u);
}

} // namespace
