// The people view, the address book and the rules dialog on the headless
// platform, over a real mail cache that the sqlite3 shell reads back.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include <kit/dialog.hpp>
#include <kit/input.hpp>

#include "core_mail/cache.hpp"
#include "core_mail/people.hpp"
#include "durad_ui/address_book.hpp"
#include "durad_ui/people.hpp"
#include "durad_ui/rules.hpp"
#include "test_peer/support.hpp"
#include "test_peer/warnings.hpp"
#include "views_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using core_mail::mail::Summary;
using durad_ui::people::PeopleView;
using durad_ui::rules::RulesDialog;
using views_fixture::folder_of;
using views_fixture::ViewsFixture;
namespace mr = core_mail::rules;

Summary mail_from(std::string id, std::string email, std::string name, std::optional<std::string> subject,
                  std::string at) {
    Summary s;
    s.id = id;
    s.thread_id = id;
    s.subject = std::move(subject);
    s.received_at = std::move(at);
    s.mailbox_ids = {{"in", true}};
    s.from = {{std::move(email), std::move(name)}};
    return s;
}

struct Views : ViewsFixture {
    std::string shell(const std::string& query) { return test_peer::sqlite_shell(dir.path() / "durad.db", query); }
    // Types into the input drawn with the id, in place of what it held.
    void type(std::string_view id, std::string_view text) {
        redraw();
        ASSERT_TRUE(shown->click(id)) << id;
        shown->keystrokes("ctrl-a backspace");
        if (!text.empty())
            shown->type_text(text);
        redraw();
    }
    template <class P> bool until(P done) {
        bool ok = test.run_until(done, 10s);
        redraw();
        return ok;
    }
    void seed_mail(const std::string& account, const std::vector<Summary>& mails) {
        shell("INSERT OR IGNORE INTO accounts (id, label, url, username) VALUES ('" + account + "', 'x', 'u', 'x');");
        ASSERT_TRUE(cache.apply_mailboxes(account, {folder_of("in", "inbox", 0, 0)}, "s").ok());
        auto r = cache.apply_emails(account, mails, {}, std::nullopt);
        ASSERT_TRUE(r.ok()) << r.error().text();
    }
};

TEST(RuleTemplates, MadeFromTheTypedText) {
    using durad_ui::rules::new_rule;
    struct Case {
        std::uint8_t code;
        const char* text;
        std::optional<std::string> folder;
        std::optional<mr::Rule> made; // without its id
    };
    const Case cases[] = {
        {0, "   ", "proj", std::nullopt},
        {3, " \t", std::nullopt, std::nullopt},
        {0, "petr", std::nullopt, std::nullopt},
        {1, "faktura", std::nullopt, std::nullopt},
        {0, "  petr  ", "proj", mr::Rule{"", "petr", true, {mr::FromContains{"petr"}}, {mr::MoveTo{"proj"}}}},
        {1, "faktura", "", mr::Rule{"", "faktura", true, {mr::SubjectContains{"faktura"}}, {mr::MoveTo{""}}}},
        {2, "eva", std::nullopt, mr::Rule{"", "eva", true, {mr::FromContains{"eva"}}, {mr::Flag{}}}},
        {3, "eva", "proj", mr::Rule{"", "eva", true, {mr::FromContains{"eva"}}, {mr::MarkRead{}}}},
        {7, "eva", std::nullopt, mr::Rule{"", "eva", true, {mr::FromContains{"eva"}}, {mr::MarkRead{}}}},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        auto made = new_rule(c.code, c.text, c.folder);
        ASSERT_EQ(made.has_value(), c.made.has_value()) << int(c.code) << " '" << c.text << "'";
        if (!made)
            continue;
        EXPECT_EQ(made->id.size(), 32u);
        EXPECT_EQ(made->id.find_first_not_of("0123456789abcdef"), std::string::npos);
        made->id.clear();
        EXPECT_EQ(*made, *c.made) << int(c.code);
    }
    auto first = new_rule(2, "a", std::nullopt);
    // An id takes the time it was made: the next one is made a millisecond
    // later (the clock's step, not a wait for anything).
    std::this_thread::sleep_for(2ms);
    auto second = new_rule(2, "a", std::nullopt);
    EXPECT_LT(first->id, second->id);

    const std::vector<core_mail::mail::Mailbox> folders = {folder_of("proj", std::nullopt, 0, 0),
                                                           folder_of("j", "junk", 0, 0)};
    EXPECT_EQ(durad_ui::rules::description({"r", "n", true, {mr::FromContains{"petr"}}, {mr::MarkRead{}}}, folders),
              "od: petr; označit jako přečtené");
    EXPECT_EQ(durad_ui::rules::description({"r", "n", true,
                                            {mr::FromContains{"petr"}, mr::SubjectContains{"porada"}},
                                            {mr::MoveTo{"j"}, mr::MoveTo{"gone"}, mr::Flag{}}},
                                           folders),
              "od: petr, předmět obsahuje: porada; přesunout do: Nevyžádaná pošta, přesunout do: gone, označit příznakem");
}

TEST(RulesDialogView, ListEditorAndWhatOkStores) {
    Views v;
    auto a = v.with_folders("a", {folder_of("in", "inbox", 0, 0), folder_of("proj", std::nullopt, 0, 0)});
    const mr::Rule kept{"r1", "Eva", true, {mr::FromContains{"eva"}}, {mr::MarkRead{}}};
    const mr::Rule lost{"r2", "Staré", true, {mr::SubjectContains{"x"}}, {mr::MoveTo{"gone"}}};
    ASSERT_TRUE(v.cache.set_rules("a", {kept, lost}).ok());
    auto& w = v.show({a});
    auto open = [&] {
        durad_ui::rules::open_rules(w.window(), v.app(), a);
        v.redraw();
    };
    open();
    ASSERT_TRUE(v.until([&] { return w.find("rule-1").has_value(); }));
    EXPECT_EQ(w.text("rule-0"), "Evaod: eva; označit jako přečtené");
    EXPECT_EQ(w.text("rule-1"), "Starépředmět obsahuje: x; přesunout do: gone");

    // Removing needs a selection, and leaves none.
    v.press("rule-remove");
    ASSERT_TRUE(w.find("rule-1"));
    v.press("rule-1");
    v.press("rule-remove");
    EXPECT_FALSE(w.find("rule-1"));
    v.press("rule-remove");
    EXPECT_TRUE(w.find("rule-0"));

    // The editor: nothing without text, nor for a moving template without a
    // folder; the flagging one needs none. The text outlives "Zpět".
    v.press("rule-new");
    ASSERT_TRUE(w.find("template-3"));
    EXPECT_EQ(w.text("template-1"), "Přesouvat zprávy s určitými slovy v předmětu do složky");
    v.type("rule-text", "   ");
    v.press("rule-finish");
    EXPECT_TRUE(w.find("rule-finish"));
    v.type("rule-text", " petr ");
    v.press("rule-finish");
    EXPECT_TRUE(w.find("rule-finish")) << "no folder yet";
    EXPECT_EQ(w.text("rule-folder"), "Vybrat složku");
    v.press("rule-folder");
    {
        // The menu draws above its dialog: the hovered entry shows its highlight.
        ASSERT_TRUE(w.find("rule-folder-menu-item-1"));
        const gui::Bounds entry = w.bounds("rule-folder-menu-item-1");
        const int x = int(entry.right()) - 4, y = int(entry.center().y);
        const auto before = w.render().at(x, y);
        w.mouse_move(entry.center());
        v.redraw();
        EXPECT_NE(w.render().at(x, y), before) << "the dialog covers its menu";
    }
    v.press("rule-folder-menu-item-1");
    EXPECT_EQ(w.text("rule-folder"), "proj");
    v.press("rule-back");
    v.press("rule-new");
    EXPECT_EQ(w.text("rule-folder"), "Vybrat složku"); // the folder went, the text stayed
    v.press("template-2");
    EXPECT_FALSE(w.find("rule-folder"));
    v.press("template-0");
    v.press("rule-folder");
    v.press("rule-folder-menu-item-1");
    v.press("rule-finish");
    ASSERT_FALSE(w.find("rule-finish"));
    EXPECT_EQ(w.text("rule-1"), "petrod: petr; přesunout do: proj");
    v.press("rule-new");
    v.press("template-3");
    v.press("rule-finish");
    EXPECT_TRUE(w.find("rule-finish")) << "the text was emptied";
    v.press("rule-back");

    // Switched off, then "OK": the list replaces the stored rules.
    v.press("rule-on-0");
    v.press("rules-ok");
    EXPECT_EQ(kit::dialog_count(w.window(), v.app()), 0u);
    ASSERT_TRUE(v.until([&] { return v.shell("SELECT COUNT(*) FROM rules WHERE id = 'r2';") == "0\n"; }));
    auto stored = v.cache.rules("a").value();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].id, "r1");
    EXPECT_FALSE(stored[0].enabled);
    EXPECT_EQ(stored[1].actions, (std::vector<mr::Action>{mr::MoveTo{"proj"}}));

    // A failed read: "OK" keeps the stored rules and adds the one made
    // meanwhile after them.
    v.shell("ALTER TABLE rules RENAME TO rules_away;");
    open();
    v.test.run_until([] { return false; }, 300ms);
    v.shell("ALTER TABLE rules_away RENAME TO rules;");
    EXPECT_FALSE(w.find("rule-0"));
    v.press("rule-new");
    v.press("template-3");
    v.type("rule-text", "eva");
    v.press("rule-finish");
    ASSERT_TRUE(w.find("rule-0"));
    v.press("rules-ok");
    EXPECT_EQ(kit::dialog_count(w.window(), v.app()), 0u);
    ASSERT_TRUE(v.until([&] { return v.cache.rules("a").value().size() == 3; })) << "the new rule was not kept";
    auto added = v.cache.rules("a").value();
    EXPECT_EQ(std::vector<mr::Rule>(added.begin(), added.begin() + 2), stored);
    EXPECT_EQ(added[2].actions, (std::vector<mr::Action>{mr::MarkRead{}}));
    added.pop_back();
    ASSERT_TRUE(v.cache.set_rules("a", added).ok());

    // Closed any other way, nothing is stored.
    open();
    ASSERT_TRUE(v.until([&] { return w.find("rule-1").has_value(); }));
    v.press("rule-0");
    v.press("rule-remove");
    kit::close_dialog(w.window(), v.app());
    v.test.run_until([] { return false; }, 300ms);
    EXPECT_EQ(v.cache.rules("a").value(), stored);

    // A store that fails is told in the journal with the engine's words.
    open();
    ASSERT_TRUE(v.until([&] { return w.find("rule-1").has_value(); }));
    (void)test_peer::take_warnings();
    v.shell("DROP TABLE rules;");
    v.press("rules-ok");
    std::vector<test_peer::Warning> warnings;
    EXPECT_TRUE(v.until([&] {
        for (auto& w : test_peer::take_warnings())
            warnings.push_back(std::move(w));
        return !warnings.empty();
    })) << "no warning of the rules not kept";
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings[0].target, "durad_ui::rules");
    EXPECT_TRUE(warnings[0].message.starts_with("the rules were not kept: the local copy: ")) << warnings[0].message;
}

// People to offer: a fixed list, as the team server's directory would.
class Listed final : public core_mail::people::Directory {
public:
    core_base::Result<std::vector<core_mail::people::Person>, core_mail::account::Denied>
    search(std::string_view) const override {
        return std::vector<core_mail::people::Person>{{"Eva Nováková", "eva@example.test"}};
    }
};

TEST(PeopleViewPage, ListCardFormAndWriteTo) {
    Views v;
    auto a = v.with_folders("a", {folder_of("in", "inbox", 0, 0)});
    a.update(v.app(), [](durad_ui::account::Account& acc, auto&) { acc.directory = std::make_shared<Listed>(); });
    ASSERT_NO_FATAL_FAILURE(v.seed_mail("a", {mail_from("m1", "petr@example.test", "Petr Malý", "Projekt", "2026-12-01T10:00:00Z"),
                                              mail_from("m2", "petr@example.test", "Petr Malý", std::nullopt, "2026-12-02T10:00:00Z"),
                                              mail_from("m4", "petr@example.test", "Petr Malý", "", "2026-11-30T10:00:00Z"),
                                              mail_from("m3", "eva@example.test", "Eva", "Porada", "2026-12-03T10:00:00Z")}));
    ASSERT_TRUE(v.cache.save_contact({"c1", "Karel", "karel@example.test", "777", "Firma", "tajné"}).ok());
    auto& w = v.show({a});
    v.press("module-people");
    const auto& view = [&]() -> const PeopleView& { return v.window().people.read(v.app()); };
    ASSERT_TRUE(v.until([&] { return view().people.size() == 3; }));
    EXPECT_EQ(w.text("person-0"), "Karelkarel@example.testKontakt");
    EXPECT_EQ(w.text("person-1"), "Petr Malýpetr@example.test");
    EXPECT_EQ(w.text("person-2"), "Evaeva@example.test");
    EXPECT_EQ(view().selected, 0u);
    EXPECT_TRUE(w.find("delete-contact"));
    EXPECT_EQ(w.text("edit-contact"), "Upravit");
    EXPECT_NE(w.text("person-card").find("Telefon777"), std::string::npos);
    EXPECT_EQ(w.text("person-card").find("tajné"), std::string::npos);

    // Two letters also ask the directory: Eva is the directory's now.
    v.type("people-search", "ev");
    ASSERT_TRUE(v.until([&] { return view().people.size() == 1; }));
    EXPECT_EQ(w.text("person-0"), "Eva Novákováeva@example.testAdresář");
    v.type("people-search", "");
    ASSERT_TRUE(v.until([&] { return view().people.size() == 3; }));

    // Petr's card: his mails, newest first, then adding him to the contacts
    // (what is typed is kept trimmed).
    v.press("person-1");
    ASSERT_TRUE(v.until([&] { return view().recent.size() == 3; }));
    EXPECT_EQ(w.text("recent-0").rfind("(bez předmětu)", 0), 0u) << w.text("recent-0");
    EXPECT_EQ(w.text("recent-1").rfind("Projekt", 0), 0u) << w.text("recent-1");
    EXPECT_EQ(w.text("recent-2").find("(bez předmětu)"), std::string::npos) << "an empty subject is a subject";
    EXPECT_FALSE(w.find("delete-contact"));
    EXPECT_EQ(w.text("edit-contact"), "Přidat do kontaktů");
    int written = 0;
    std::string to;
    auto heard = v.app().subscribe<durad_ui::people::PeopleEvent>(
        v.window().people, [&](const durad_ui::people::PeopleEvent& e, gui::App&) {
            ++written;
            to = e.address;
        });
    v.press("write-to");
    EXPECT_EQ(written, 1);
    EXPECT_EQ(to, "petr@example.test");
    v.press("edit-contact");
    EXPECT_NE(w.text("person-card").find("Nový kontakt"), std::string::npos);
    v.type("contact-phone", "  602 111 222 ");
    v.type("contact-email", "petr@");
    v.press("save-contact");
    EXPECT_TRUE(view().editor.has_value()) << "an invalid address keeps it from saving";
    v.type("contact-email", " petr@example.test ");
    v.press("save-contact");
    ASSERT_TRUE(v.until([&] { return view().people.size() == 3 && view().people[1].contact.has_value(); }));
    EXPECT_EQ(v.shell("SELECT json_extract(body, '$.name'), json_extract(body, '$.email'), "
                      "json_extract(body, '$.phone') FROM contacts WHERE id != 'c1';"),
              "Petr Malý|petr@example.test|602 111 222\n");
    EXPECT_EQ(w.text("person-1"), "Petr Malýpetr@example.testKontakt");

    // A save that fails brings the form back as it was typed.
    v.press("new-contact");
    v.press("save-contact");
    EXPECT_TRUE(view().editor.has_value()) << "no name";
    v.type("contact-name", "Nováček");
    v.shell("ALTER TABLE contacts RENAME TO contacts_away;");
    v.press("save-contact");
    ASSERT_TRUE(v.until([&] { return view().editor.has_value(); }));
    EXPECT_EQ(view().editor->name.read(v.app()).value(), "Nováček");
    EXPECT_TRUE(view().editor->is_new);
    v.shell("ALTER TABLE contacts_away RENAME TO contacts;");
    v.press("cancel-contact");
    EXPECT_FALSE(view().editor.has_value());

    // Deleting Karel: the list reloads and selects its first person.
    v.press("person-0");
    v.press("delete-contact");
    ASSERT_TRUE(v.until([&] { return view().people.size() == 2; }));
    EXPECT_EQ(view().selected, 0u);
    EXPECT_EQ(v.shell("SELECT COUNT(*) FROM contacts WHERE id = 'c1';"), "0\n");
}

TEST(AddressBookPicker, FindsPicksAndAddsToFields) {
    Views v;
    auto a = v.with_folders("a", {folder_of("in", "inbox", 0, 0)});
    ASSERT_NO_FATAL_FAILURE(v.seed_mail("a", {mail_from("m1", "petr@example.test", "Petr Malý", "Projekt", "2026-12-01T10:00:00Z"),
                                              mail_from("m2", "pavla@example.test", "", "Ahoj", "2026-12-02T10:00:00Z")}));
    auto& w = v.show({a});
    using durad_ui::addressbook::Field;
    std::vector<std::pair<Field, std::string>> added;
    durad_ui::compose::address_book_dialog(w.window(), v.app(), a, [&](Field f, core_mail::mail::Address address, gui::App&) {
        added.emplace_back(f, address.name.value_or("") + " <" + address.email + ">");
    });
    v.redraw();
    EXPECT_FALSE(w.find("person-0"));
    v.press("add-to");
    EXPECT_TRUE(added.empty()) << "nothing picked";

    // The search field has the focus from the start.
    w.type_text("p");
    v.redraw();
    ASSERT_TRUE(v.until([&] { return w.find("person-1").has_value(); }));
    // Without a name, its first line stays empty.
    EXPECT_EQ(w.text("person-0"), "pavla@example.test");
    EXPECT_EQ(w.text("person-1"), "Petr Malýpetr@example.test");
    v.press("person-1");
    v.press("add-to");
    v.press("add-cc");
    v.press("person-0");
    v.press("add-bcc");
    using Added = std::vector<std::pair<Field, std::string>>;
    EXPECT_EQ(added, (Added{{Field::To, "Petr Malý <petr@example.test>"},
                            {Field::Cc, "Petr Malý <petr@example.test>"},
                            {Field::Bcc, " <pavla@example.test>"}}));

    v.type("book-search", "nikdo");
    ASSERT_TRUE(v.until([&] { return !w.find("person-0").has_value(); }));
    v.press("add-to");
    EXPECT_EQ(added.size(), 3u);
    v.press("book-ok");
    EXPECT_EQ(kit::dialog_count(w.window(), v.app()), 0u);
}

} // namespace
