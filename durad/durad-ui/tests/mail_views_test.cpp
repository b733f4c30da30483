// What the mail window draws: the folder sidebar, the status bar, the
// ribbon band, the panes and the account page, on the headless platform
// with accounts whose state the tests set.
#include "test_peer/deadline.hpp"
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <kit/dialog.hpp>
#include <kit/input.hpp>
#include <richtext/editor.hpp>

#include "core_mail/imap_text.hpp"
#include "core_mail/outbox.hpp"
#include "core_mail/signature.hpp"
#include "durad_ui/account_page.hpp"
#include "durad_ui/folders.hpp"
#include "durad_ui/messages.hpp"
#include "durad_ui/people.hpp"
#include "test_peer/support.hpp"
#include "test_peer/warnings.hpp"
#include "views_fixture.hpp"

using core_mail::mail::Mailbox;
using durad_ui::window::MailWindow;
using views_fixture::folder_of;
using views_fixture::kLinkConnecting;
using views_fixture::kLinkReady;
using views_fixture::ViewsFixture;
using Status = core_mail::session::Status;

// How long a cache read or write on the mail runtime may take on a busy machine.
constexpr std::chrono::milliseconds kPatience{10000};

TEST(FolderRows, IconsAndBadgesByRole) {
    struct Case {
        std::optional<std::string> role;
        std::uint64_t total, unread;
        const char* icon;
        std::optional<std::string> badge;
        bool strong;
    };
    const Case cases[] = {
        {"inbox", 40, 12, "inbox", "12", true},  {"inbox", 40, 0, "inbox", std::nullopt, false},
        {"drafts", 3, 1, "pencil", "[3]", false}, {"junk", 0, 0, "shield-alert", std::nullopt, false},
        {"junk", 5, 5, "shield-alert", "[5]", false}, {"outbox", 2, 0, "send", "[2]", false},
        {"sent", 9, 9, "send", std::nullopt, false}, {"trash", 4, 1, "trash", "1", true},
        {"archive", 1, 0, "archive", std::nullopt, false}, {"Inbox", 1, 1, "folder", "1", true},
        {std::nullopt, 7, 2, "folder", "2", true},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Mailbox m = folder_of("x", c.role, c.total, c.unread);
        EXPECT_EQ(durad_ui::folders::icon(m.role), c.icon) << c.role.value_or("-");
        auto badge = durad_ui::folders::badge(m);
        ASSERT_EQ(badge.has_value(), c.badge.has_value()) << c.role.value_or("-");
        if (badge) {
            EXPECT_EQ(badge->text, *c.badge);
            EXPECT_EQ(badge->strong, c.strong);
        }
    }
}

TEST(AccountTitles, SameNamesGetTheirServers) {
    ViewsFixture v;
    auto a = v.quiet("Jana");
    auto b = v.quiet(" jana ");
    auto c = v.quiet("JANA");
    auto d = v.quiet("Petr");
    auto e = v.quiet("work");
    auto set = [&](const mail_fixture::Mail::AccountHandle& h, std::optional<std::string> server,
                   std::vector<core_mail::mail::Identity> ids = {}) {
        h.update(v.app(), [&](durad_ui::account::Account& acc, auto&) {
            acc.server = server;
            acc.identities = ids;
        });
    };
    set(a, "mail.one.test");
    set(b, "mail.two.test");
    set(c, std::nullopt); // no server: keeps its bare name
    set(d, "mail.one.test");
    set(e, "jmap.test", {{"i1", "Petr", "petr@example.test"}});
    auto titles = durad_ui::window::account_names({a, b, c, d, e}, v.app());
    EXPECT_EQ(titles, (std::vector<std::string>{"Jana (mail.one.test)", " jana  (mail.two.test)", "JANA", "Petr",
                                                "petr@example.test"}));
}

TEST(MailSidebar, FavouritesAccountsOutboxNestingAndClicks) {
    ViewsFixture v;
    auto first = v.with_folders("first", {folder_of("in", "inbox", 40, 12), folder_of("dr", "drafts", 3, 0),
                                           folder_of("sent", "sent", 9, 0), folder_of("work", std::nullopt, 5, 2),
                                           folder_of("deep", std::nullopt, 1, 1, "work"),
                                           folder_of("lost", std::nullopt, 0, 0, "nowhere")});
    auto bare = v.quiet("bare"); // no folders yet
    auto& w = v.show({first, bare});

    // Favourites: the first account's inbox and sent mail (it has no trash).
    EXPECT_EQ(w.text("folders-favorites"), "Oblíbené");
    EXPECT_TRUE(w.find("folders-favorite-first/in"));
    EXPECT_TRUE(w.find("folders-favorite-first/sent"));
    EXPECT_EQ(w.text("folders-favorite-first/in-suffix"), "12");

    // The account's tree: nested by parent, the orphan at the top, the outbox added.
    EXPECT_TRUE(w.find("folders-account-first"));
    EXPECT_EQ(w.text("folders-first/dr-suffix"), "[3]");
    EXPECT_FALSE(w.find("folders-first/sent-suffix"));
    EXPECT_TRUE(w.find("folders-first/outbox"));
    auto indent = [&](const char* id) { return w.find(id)->style.padding.left.value; };
    EXPECT_GT(indent("folders-first/deep"), indent("folders-first/work"));
    EXPECT_EQ(indent("folders-first/lost"), indent("folders-first/work"));
    // No folders: no outbox row either; the first folder brings it.
    EXPECT_TRUE(w.find("folders-account-bare"));
    EXPECT_FALSE(w.find("folders-bare/outbox"));
    v.apply(bare, core_mail::session::event::Mailboxes{{folder_of("b-in", "inbox", 1, 0)}});
    v.redraw();
    EXPECT_TRUE(w.find("folders-bare/outbox"));

    // The constructor opened the first inbox; a click opens another folder.
    EXPECT_EQ(v.window().current_folder->second, "in");
    EXPECT_TRUE(w.click("folders-first/work"));
    v.redraw();
    ASSERT_TRUE(v.window().current_folder);
    EXPECT_EQ(v.window().current_folder->first, first);
    EXPECT_EQ(v.window().current_folder->second, "work");
    EXPECT_EQ(w.find("folders-first/work")->style.text.weight, 600.f); // the active look
}

TEST(MailSidebar, ParentIdsThatGoRoundShowEachFolderOnce) {
    ViewsFixture v;
    // A server's list with one id twice, each naming it as its parent.
    auto a = v.with_folders("a", {folder_of("r", std::nullopt, 0, 0), folder_of("x", std::nullopt, 0, 0, "r"),
                                  folder_of("x", std::nullopt, 0, 0, "x"), folder_of("x", std::nullopt, 0, 0, "x")});
    auto& w = v.show({a});
    auto tree = durad_ui::window::folder_tree(v.window(), v.mw.downgrade(), a, a.read(v.app()).mailboxes, v.app());
    std::function<std::size_t(const kit::SidebarItem&)> count = [&](const kit::SidebarItem& i) {
        std::size_t n = 1;
        for (const auto& c : i.children)
            n += count(c);
        return n;
    };
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(count(tree.front()), 4u);
    EXPECT_TRUE(w.find("folders-a/r"));
}

TEST(MailSidebar, OfflineRowForAccountsInTrouble) {
    ViewsFixture v;
    auto a = v.with_folders("a", {folder_of("in", "inbox", 1, 0)});
    auto& w = v.show({a});
    v.set_status(a, kLinkConnecting);
    EXPECT_FALSE(w.find("folders-a/offline"));
    v.set_status(a, mail_fixture::in_trouble(core_mail::account::Denied::Kind::NoPassword));
    EXPECT_EQ(w.text("folders-a/offline"), "Odpojeno");
    EXPECT_LT(w.bounds("folders-a/offline").top(), w.bounds("folders-a/in").top());
    // It takes no click.
    std::string before = v.window().current_folder->second;
    w.click("folders-a/offline");
    EXPECT_EQ(v.window().current_folder->second, before);
    // A team server that has no mail for the user is no lost connection.
    v.set_status(a, mail_fixture::in_trouble(core_mail::account::Denied::Kind::NoMail));
    EXPECT_EQ(w.text("folders-a/offline"), "Pošta není na serveru nastavená");
}

TEST(MailStatusBar, CountsAndConnectionTexts) {
    ViewsFixture v;
    auto& none = v.show({});
    EXPECT_EQ(none.text("status-link"), "Odpojeno");
    EXPECT_FALSE(none.find("status-sync"));
    EXPECT_FALSE(none.find("status-total"));

    ViewsFixture v2;
    auto a = v2.with_folders("a", {folder_of("in", "inbox", 12, 0), folder_of("work", std::nullopt, 12, 3)});
    auto b = v2.with_folders("b", {folder_of("in", "inbox", 1, 0)});
    auto& w = v2.show({a, b});
    auto trouble = mail_fixture::in_trouble(core_mail::account::Denied::Kind::Expired);
    // The team server's account where that server has no mail set up is no
    // mail account: it neither makes the connected one read as cut off nor
    // counts as one connected.
    auto no_mail = mail_fixture::in_trouble(core_mail::account::Denied::Kind::NoMail);
    struct Case {
        Status a, b;
        const char* sync;
        const char* link;
    };
    const Case cases[] = {
        {kLinkConnecting, trouble, "Probíhá aktualizace složek.", "Připojování"},
        {kLinkReady, trouble, "", "Odpojeno"},
        {kLinkReady, kLinkReady, "Všechny složky jsou aktuální.", "Připojeno"},
        {kLinkReady, no_mail, "Všechny složky jsou aktuální.", "Připojeno"},
        {kLinkConnecting, no_mail, "Probíhá aktualizace složek.", "Připojování"},
        {no_mail, no_mail, "", "Odpojeno"},
        {trouble, no_mail, "", "Odpojeno"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        v2.set_status(a, c.a);
        v2.set_status(b, c.b);
        EXPECT_EQ(w.text("status-link"), c.link);
        EXPECT_EQ(w.find("status-sync") ? w.text("status-sync") : "", c.sync);
    }

    // The first inbox is open: 12 messages, none unread.
    EXPECT_EQ(w.text("status-total"), "Položky: 12");
    EXPECT_FALSE(w.find("status-unread"));
    v2.press("folders-a/work");
    EXPECT_EQ(w.text("status-unread"), "Nepřečtené: 3");
    // The outbox is not in the account's own list: no counts.
    v2.press("folders-a/outbox");
    EXPECT_FALSE(w.find("status-total"));
}

// The outbox lists its queue whatever is searched for, without a word on
// what the search reached; the search stands, and runs again once another
// folder is shown.
TEST(MailSearch, TheOutboxListsItsQueueWhileASearchStands) {
    ViewsFixture v;
    auto a = v.with_folders("a", {folder_of("in", "inbox", 1, 0)});
    auto queued = core_mail::outbox::Pending::make(
        core_mail::mail::Draft{{{"petr@example.org", std::nullopt}}, {}, {}, "Fronta", "text"}, {}, {});
    ASSERT_TRUE(core_mail::outbox::queue(v.cache, "a", queued).ok());
    auto& w = v.show({a});
    ASSERT_TRUE(w.click("search"));
    w.type_text("slovo");
    v.redraw();
    ASSERT_EQ(v.window().list.read(v.app()).query, "slovo");
    const auto scope_said = [&] {
        return v.test.run_until([&] {
            v.redraw();
            return w.find("message-list-scope").has_value();
        }, test_peer::time_left());
    };
    // The cache's search runs on the mail runtime; its word comes after it.
    ASSERT_TRUE(scope_said());
    EXPECT_EQ(w.text("message-list-scope"), "Prohledána byla jen pošta uložená v počítači.");
    v.press("folders-a/outbox");
    ASSERT_TRUE(v.test.run_until([&] { return v.window().list.read(v.app()).rows.size() == 1; }, test_peer::time_left()))
        << "the queue was not listed";
    EXPECT_EQ(v.window().list.read(v.app()).rows.front().subject, "Fronta");
    EXPECT_EQ(v.window().list.read(v.app()).query, "slovo");
    EXPECT_EQ(v.window().search.read(v.app()).value(), "slovo");
    EXPECT_FALSE(w.find("message-list-scope"));
    v.press("folders-a/in");
    EXPECT_TRUE(v.window().list.read(v.app()).rows.empty()) << "the queue stayed listed";
    EXPECT_TRUE(scope_said()) << "the search did not run again";
}

TEST(MailRibbonBand, TabsBodiesAndTheCompactWidth) {
    ViewsFixture v;
    auto a = v.with_folders("a", {folder_of("in", "inbox", 1, 0)});
    auto& w = v.show({a}, {1180, 700});
    // A new window shows "Domů" with its content row and the panes.
    EXPECT_FLOAT_EQ(w.bounds("ribbon-content").size.height, 88);
    EXPECT_TRUE(w.find("durad-panes"));
    EXPECT_TRUE(w.find("new-mail"));
    // 1180 pixels is not compact: small buttons keep their labels.
    EXPECT_EQ(w.text("ignore"), "Ignorovat");

    v.press("ribbon-tabs-tab-0");
    EXPECT_EQ(v.window().ribbon_tab, 0u);
    EXPECT_FALSE(w.find("ribbon-content"));
    EXPECT_FALSE(w.find("durad-panes"));
    EXPECT_TRUE(w.find("account-page"));

    v.press("ribbon-tabs-tab-2");
    EXPECT_TRUE(w.find("send-receive"));
    EXPECT_TRUE(w.find("durad-panes"));
    EXPECT_EQ(v.window().current_folder->second, "in"); // the folder stays

    ViewsFixture narrow;
    auto b = narrow.with_folders("b", {folder_of("in", "inbox", 1, 0)});
    auto& n = narrow.show({b}, {1179.5f, 700});
    EXPECT_EQ(n.text("ignore"), "");
}

TEST(MailPanes, EmptyStateFilterScopeAndModules) {
    ViewsFixture v;
    auto& empty = v.show({});
    EXPECT_FALSE(empty.find("folders-favorites"));
    ASSERT_TRUE(empty.find("empty-add-account"));
    int adds = 0;
    empty.click("empty-add-account");
    EXPECT_EQ(adds, 0); // no callback: disabled
    v.change([&](MailWindow& m, MailWindow::Cx&) {
        m.on_add_account = std::make_shared<const std::function<void(gui::App&)>>([&](gui::App&) { ++adds; });
    });
    empty.click("empty-add-account");
    EXPECT_EQ(adds, 1);

    ViewsFixture v2;
    auto a = v2.with_folders("a", {folder_of("in", "inbox", 1, 0)});
    auto b = v2.with_folders("b", {folder_of("in", "inbox", 1, 0)});
    auto& w = v2.show({a, b});
    EXPECT_FALSE(w.find("empty-add-account"));

    // The filter: "Nepřečtené" switches the list to unread mail.
    v2.press("list-filter-tab-1");
    EXPECT_TRUE(v2.window().list.read(v2.app()).unread_only);
    v2.press("list-filter-tab-0");
    EXPECT_FALSE(v2.window().list.read(v2.app()).unread_only);

    // The scope: its label and check follow the choice.
    EXPECT_EQ(w.text("search-scope"), "Aktuální složka");
    v2.press("search-scope");
    EXPECT_EQ(w.text("search-scope-dropdown-menu-item-1"), "Všechny poštovní schránky");
    v2.press("search-scope-dropdown-menu-item-1");
    EXPECT_TRUE(v2.window().list.read(v2.app()).everywhere);
    EXPECT_EQ(w.text("search-scope"), "Všechny poštovní schránky");

    // "Lidé" shows the people of the shown folder's account.
    v2.press("folders-b/in");
    v2.press("module-people");
    EXPECT_TRUE(w.find("durad-people"));
    EXPECT_FALSE(w.find("durad-panes"));
    EXPECT_EQ(*v2.window().people.read(v2.app()).account, b);
    w.click("module-calendar");
    v2.press("module-mail");
    EXPECT_TRUE(w.find("durad-panes"));
}

TEST(MailWindowActions, InboxJumpAndFind) {
    ViewsFixture v;
    auto a = v.with_folders("a", {folder_of("in", "inbox", 1, 0), folder_of("work", std::nullopt, 1, 0)});
    auto& w = v.show({a});
    v.press("folders-a/work");
    v.mw.update(v.app(), [&](MailWindow& m, MailWindow::Cx&) { m.focus.focus(w.window()); });
    v.redraw();
    EXPECT_TRUE(w.dispatch(durad_ui::window::GoToInbox{}));
    v.redraw();
    EXPECT_EQ(v.window().current_folder->second, "in");
    EXPECT_TRUE(w.dispatch(durad_ui::window::FindMail{}));
    v.redraw();
    EXPECT_TRUE(v.window().search.read(v.app()).focus_handle().is_focused(w.window()));

    // Asked for again while it has the focus, in the half second its caret
    // is hidden, the field shows the caret at once.
    const gui::Bounds field = w.bounds("search");
    const auto drawn = [&] {
        const auto image = w.render();
        std::vector<std::uint32_t> out;
        for (int y = int(field.origin.y); y < int(field.origin.y + field.size.height); ++y)
            for (int x = int(field.origin.x); x < int(field.origin.x + field.size.width); ++x)
                out.push_back(image.at(x, y));
        return out;
    };
    v.test.advance_clock(std::chrono::milliseconds(600));
    v.redraw();
    const auto hidden = drawn();
    EXPECT_TRUE(w.dispatch(durad_ui::window::FindMail{}));
    v.redraw();
    EXPECT_TRUE(drawn() != hidden) << "the caret was not drawn";
}

TEST(AccountPage, ButtonsStatesAndRemoval) {
    ViewsFixture v;
    auto& none = v.show({});
    v.change([](MailWindow& m, MailWindow::Cx&) { m.ribbon_tab = 0; });
    EXPECT_TRUE(none.find("account-page"));
    EXPECT_FALSE(none.find("save-signature"));
    for (const char* id : {"account-new", "account-repair", "account-change", "account-default", "account-remove"})
        EXPECT_EQ(none.find(id)->style.cursor, gui::CursorStyle::NotAllowed) << id;

    ViewsFixture v2;
    auto a = v2.with_folders("a", {folder_of("in", "inbox", 1, 0)});
    auto b = v2.with_folders("b", {folder_of("in", "inbox", 1, 0)});
    auto& w = v2.show({a, b});
    std::vector<std::string> removed;
    v2.change([&](MailWindow& m, MailWindow::Cx&) {
        m.ribbon_tab = 0;
        m.on_remove_account = std::make_shared<const std::function<void(MailWindow::AccountHandle, gui::App&)>>(
            [&](MailWindow::AccountHandle h, gui::App& app) { removed.push_back(h.read(app).id); });
    });
    v2.set_status(a, kLinkReady);
    v2.set_status(b, mail_fixture::in_trouble(core_mail::account::Denied::Kind::NoPassword));
    EXPECT_EQ(w.text("account-state-0"), "Připojeno");
    EXPECT_EQ(w.text("account-state-1"), "Heslo není uložené");

    // Nothing chosen: "Odebrat" asks nothing.
    v2.press("account-remove");
    EXPECT_EQ(kit::dialog_count(w.window(), v2.app()), 0u);

    v2.press("account-1");
    EXPECT_EQ(v2.window().selected_account, 1u);
    ASSERT_TRUE(w.find("save-signature"));
    EXPECT_TRUE(w.find("signature-editor"));
    v2.press("account-remove");
    ASSERT_EQ(kit::dialog_count(w.window(), v2.app()), 1u);
    EXPECT_EQ(w.text("dialog-0").find("Odebrat účet b?"), 0u) << "the question alone, no title: " << w.text("dialog-0");
    v2.press("dialog-0-cancel");
    EXPECT_TRUE(removed.empty());
    v2.press("account-remove");
    v2.press("dialog-0-ok");
    EXPECT_EQ(removed, (std::vector<std::string>{"b"}));

    // Past the end after a removal: nothing is chosen any more.
    v2.change([](MailWindow& m, MailWindow::Cx&) { m.selected_account = 5; });
    EXPECT_FALSE(w.find("save-signature"));
    EXPECT_EQ(w.find("account-remove")->style.cursor, gui::CursorStyle::NotAllowed);
}

TEST(AccountPage, SignaturesAreSavedLoadedAndKeptApart) {
    ViewsFixture v;
    auto a = v.with_folders("a", {folder_of("in", "inbox", 1, 0)});
    auto b = v.with_folders("b", {folder_of("in", "inbox", 1, 0)});
    ASSERT_TRUE(core_mail::signature::save(v.cache, "a", "<p>Jana z A</p>"));
    auto& w = v.show({a, b});
    v.change([](MailWindow& m, MailWindow::Cx&) { m.ribbon_tab = 0; });
    auto editor_text = [&] { return v.window().signature.read(v.app()).model.flat_text(); };
    auto wait_for = [&](std::string text) {
        return v.test.run_until([&] { return editor_text() == text; }, kPatience);
    };

    w.click("account-0");
    EXPECT_TRUE(wait_for("Jana z A"));
    // B has none: the editor empties; "Uložit" stores what is typed as B's.
    w.click("account-1");
    EXPECT_TRUE(wait_for(""));
    // The emptied editor has the styles a new one has: a heading applies.
    v.window().signature.update(v.app(), [](richtext::RichText& rt, richtext::RichText::Cx& cx) {
        rt.command(richtext_model::EditCommand(richtext_model::EditCommand::Kind::Heading), cx);
    });
    EXPECT_EQ(v.window().signature.read(v.app()).model.format().para_kind, 1u);
    v.window().signature.update(v.app(), [](richtext::RichText& rt, richtext::RichText::Cx& cx) {
        rt.insert_text("Petr z B", cx);
    });
    w.click("save-signature");
    EXPECT_TRUE(v.test.run_until([&] {
        auto got = core_mail::signature::load(v.cache, "b");
        return got && *got && got->value().find("Petr z B") != std::string::npos;
    }, kPatience));
    auto stored_a = core_mail::signature::load(v.cache, "a");
    EXPECT_EQ(stored_a->value(), "<p>Jana z A</p>");

    // A load that comes back once its account is no longer the chosen one
    // (another took its place in the list) leaves the editor alone.
    v.change([](MailWindow& m, MailWindow::Cx& cx) {
        durad_ui::window::choose_account(m, 0, cx);
        m.selected_account = 1;
    });
    v.test.run_until([] { return false; }, std::chrono::seconds(1));
    EXPECT_EQ(editor_text(), "Petr z B");

    // Saving an emptied editor removes B's signature.
    v.window().signature.update(v.app(), [](richtext::RichText& rt, richtext::RichText::Cx& cx) {
        scribola_doc::Document fresh;
        richtext_model::default_styles(fresh);
        rt.model.load(std::move(fresh));
        rt.reset(cx);
    });
    w.click("save-signature");
    EXPECT_TRUE(v.test.run_until([&] {
        auto got = core_mail::signature::load(v.cache, "b");
        return got && !*got;
    }, kPatience));
    EXPECT_TRUE(test_peer::take_warnings().empty());

    // A save that fails is told in the journal with the engine's words.
    test_peer::sqlite_shell(v.dir.path() / "durad.db", ".timeout 2000\nDROP TABLE signatures;");
    w.click("save-signature");
    std::vector<test_peer::Warning> warnings;
    EXPECT_TRUE(v.test.run_until([&] {
        for (auto& w : test_peer::take_warnings())
            warnings.push_back(std::move(w));
        return !warnings.empty();
    }, kPatience)) << "no warning of the signature not kept";
    ASSERT_FALSE(warnings.empty());
    EXPECT_TRUE(warnings[0].message.starts_with("the signature was not kept: the local copy: ")) << warnings[0].message;
}

namespace {

// Folders whose records did not read are not in the tree, and the tree says
// how many are missing under their account; a list read whole again without
// them takes the row away.
TEST(MailSidebar, FoldersThatDoNotReadAreCountedUnderTheirAccount) {
    ViewsFixture v;
    auto a = v.quiet("a");
    v.apply(a, core_mail::session::event::Mailboxes{{folder_of("in", "inbox", 1, 0)}, 2});
    auto& w = v.show({a});
    EXPECT_EQ(w.text("folders-a/unreadable"), "Některé složky se nepodařilo přečíst (2).");
    EXPECT_TRUE(w.find("folders-a/in"));
    core_mail::sync::Outcome changed;
    changed.mailboxes_changed = true;
    v.apply(a, core_mail::session::event::Synced{{folder_of("in", "inbox", 1, 0)}, changed, 0});
    v.redraw();
    EXPECT_FALSE(w.find("folders-a/unreadable"));
}

// A folder name of 10,000 characters whose modified UTF-7 decodes to zeros
// is listed as the server sent it, drawn within the sidebar as every label
// is, where it was listed with an empty label.
TEST(MailSidebar, ANameThatDoesNotDecodeIsShownAsSent) {
    const std::string sent = "&" + std::string(9998, 'A') + "-";
    const auto listed = core_mail::imap::folders({{"INBOX", {}, "/"}, {sent, {}, "/"}});
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1].name, sent);
    ViewsFixture v;
    auto a = v.with_folders("a", listed);
    auto& w = v.show({a});
    const std::string row = "folders-a/" + sent;
    ASSERT_TRUE(w.find(row));
    EXPECT_EQ(w.text(row), sent);
    EXPECT_LE(w.bounds(row).size.width, w.bounds("folders-a/INBOX").size.width);
}

} // namespace
