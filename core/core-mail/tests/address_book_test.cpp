// The address book and the rules in the cache, as the sqlite3 shell reads
// them; a person's latest mails; the people view's list over the team
// server's directory and cached mail.
#include <gtest/gtest.h>

#include "core_base/credentials.hpp"
#include "core_clients/native.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/people.hpp"
#include "core_mail/rules.hpp"
#include "test_peer/rows.hpp"
#include "test_peer/support.hpp"
#include "test_team/team_server.hpp"

namespace {

using namespace core_mail;

// Checks what the cache keeps of rules, contacts and mails, and how the people list joins
// contacts, a team server's directory and senders seen in mail. The tests write through the cache
// and read the raw rows with the SQLite shell, or spoil a row with the shell and read through the
// cache. A test that needs mails builds them with mail_from and stores them with seed, which puts
// in the account and its inbox first. The folder is declared before the cache, so the cache is
// closed before the folder goes.
struct Stored : ::testing::Test {
    test_peer::TempDir dir{"sevo-address-book"};
    cache::Cache cache = cache::open(dir.path()).value();
    // The shell has its own connection to the file, so it sees only what the cache has committed.
    std::string shell(const std::string& query) { return test_peer::sqlite_shell(dir.path() / "durad.db", query); }

    // The account row comes first, then the mailbox, then the mails that name it. The id is pasted
    // into the SQL text, so it must hold no single quote. An ASSERT in here leaves only this
    // method, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test itself.
    void seed(const std::string& account, std::vector<mail::Summary> mails) {
        shell("INSERT OR IGNORE INTO accounts (id, label, url, username) VALUES ('" + account + "', 'x', 'u', 'x');");
        mail::Mailbox inbox;
        inbox.id = "inbox";
        inbox.name = "Doručená pošta";
        ASSERT_TRUE(cache.apply_mailboxes(account, {inbox}, "s1").ok());
        auto r = cache.apply_emails(account, mails, {}, std::nullopt);
        ASSERT_TRUE(r.ok()) << r.error().text();
    }
};

// The id also serves as thread and as part of the subject, so it is copied each time and not
// moved. The mailbox id must be the "inbox" that seed stores.
mail::Summary mail_from(std::string id, std::string email, std::string name, std::string at,
                        std::vector<mail::Address> to = {}) {
    mail::Summary s;
    s.id = id;
    s.thread_id = id;
    s.subject = "Zpráva " + id;
    s.received_at = std::move(at);
    s.mailbox_ids = {{"inbox", true}};
    s.from = {{std::move(email), std::move(name)}};
    s.to = std::move(to);
    return s;
}

std::vector<std::string> ids(const std::vector<mail::Summary>& list) {
    std::vector<std::string> out;
    for (const auto& s : list)
        out.push_back(s.id);
    return out;
}

TEST_F(Stored, RulesReplacedWholeAndReadInOrder) {
    using namespace rules;
    const std::vector<Rule> three = {
        {"r1", "Petr", true, {FromContains{"petr"}}, {MoveTo{"projekty"}}},
        {"r2", "Faktura \"A\"", false, {SubjectContains{"faktura"}}, {Flag{}}},
        {"r3", "Eva", true, {FromContains{"eva"}}, {MarkRead{}}},
    };
    ASSERT_TRUE(cache.set_rules("a1", {{"o1", "Jiný účet", true, {FromContains{"x"}}, {Flag{}}}}).ok());
    // An empty list clears the account's rules, as the count of zero over the whole table shows.
    // The same rule is then stored for b2, to see that replacing the rules of a1 leaves it alone.
    ASSERT_TRUE(cache.set_rules("a1", {}).ok());
    EXPECT_EQ(shell("SELECT COUNT(*) FROM rules;"), "0\n");
    ASSERT_TRUE(cache.set_rules("b2", {{"o1", "Jiný účet", true, {FromContains{"x"}}, {Flag{}}}}).ok());
    ASSERT_TRUE(cache.set_rules("a1", three).ok());
    // The position is the rule's place in the list given, counted from 0. In the body a condition
    // or action with a value is an object, {"MoveTo":"projekty"}, and one without is a bare
    // string, "Flag".
    EXPECT_EQ(shell("SELECT account, id, position, body FROM rules ORDER BY account, position;"),
              "a1|r1|0|{\"id\":\"r1\",\"name\":\"Petr\",\"enabled\":true,\"conditions\":[{\"FromContains\":\"petr\"}],"
              "\"actions\":[{\"MoveTo\":\"projekty\"}]}\n"
              "a1|r2|1|{\"id\":\"r2\",\"name\":\"Faktura \\\"A\\\"\",\"enabled\":false,\"conditions\":[{\"SubjectContains\":"
              "\"faktura\"}],\"actions\":[\"Flag\"]}\n"
              "a1|r3|2|{\"id\":\"r3\",\"name\":\"Eva\",\"enabled\":true,\"conditions\":[{\"FromContains\":\"eva\"}],"
              "\"actions\":[\"MarkRead\"]}\n"
              "b2|o1|0|{\"id\":\"o1\",\"name\":\"Jiný účet\",\"enabled\":true,\"conditions\":[{\"FromContains\":\"x\"}],"
              "\"actions\":[\"Flag\"]}\n");
    // The disabled rule r2 comes back too: reading does not filter, so whoever applies the rules
    // has to look at that field.
    EXPECT_EQ(cache.rules("a1").value(), three);

    // A row that does not read is left out; the others keep their order.
    shell("UPDATE rules SET body = '{\"id\":1}' WHERE id = 'r2';");
    EXPECT_EQ(cache.rules("a1").value(), (std::vector<Rule>{three[0], three[2]}));

    // Two rules with one id: the second insert fails and nothing changes.
    auto failed = cache.set_rules("a1", {three[0], three[0]});
    ASSERT_FALSE(failed.ok());
    // The three old rows are still there, the spoiled r2 among them. So removing the old rules and
    // adding the new ones stand or fall together; without that, a failed save would leave the
    // account with one rule or none.
    EXPECT_EQ(shell("SELECT id FROM rules WHERE account = 'a1' ORDER BY position;"), "r1\nr2\nr3\n");
}

TEST_F(Stored, ContactsSavedOnceAndDeleted) {
    contacts::Contact c{"c1", "Petr", "petr@example.test", "", "", "poznámka"};
    ASSERT_TRUE(cache.save_contact(c).ok());
    c.phone = "123";
    // Saving again under the same id rewrites the row, so there is still one, now with the phone.
    ASSERT_TRUE(cache.save_contact(c).ok());
    EXPECT_EQ(shell("SELECT id, body FROM contacts;"),
              "c1|{\"id\":\"c1\",\"name\":\"Petr\",\"email\":\"petr@example.test\",\"phone\":\"123\",\"company\":\"\","
              "\"note\":\"poznámka\"}\n");
    // Deleting an id that is not there counts as a success.
    EXPECT_TRUE(cache.delete_contact("nikdo").ok());
    ASSERT_TRUE(cache.delete_contact("c1").ok());
    EXPECT_EQ(shell("SELECT COUNT(*) FROM contacts;"), "0\n");
}

// "%" and "_" in an address stand for themselves: another person's mails
// never show.
TEST_F(Stored, LatestMailsOfOneAddress) {
    std::vector<mail::Summary> mails;
    // Twelve mails, p0 on the 10th up to p11 on the 21st, are more than the ten a lookup gives
    // back, so the limit shows.
    for (int i = 0; i < 12; ++i)
        mails.push_back(mail_from("p" + std::to_string(i), "Petr@Example.test", "Petr",
                                  "2026-12-" + std::to_string(10 + i) + "T10:00:00Z"));
    // Here the address is the receiver, not the sender; a lookup takes both.
    mails.push_back(mail_from("to", "eva@example.test", "Eva", "2026-12-30T10:00:00Z", {{"petr@example.test", std::nullopt}}));
    mails.push_back(mail_from("u", "a_b@example.test", "AB", "2026-12-01T10:00:00Z"));
    // As a pattern, "a_b" would match this address too, because "_" stands for any one character.
    // In the same way "100%@" would match "100@", as "%" may stand for nothing.
    mails.push_back(mail_from("x", "axb@example.test", "AXB", "2026-12-02T10:00:00Z"));
    mails.push_back(mail_from("pct", "100%@example.test", "Sto", "2026-12-03T10:00:00Z"));
    mails.push_back(mail_from("pct2", "100@example.test", "Sto bez", "2026-12-04T10:00:00Z"));
    ASSERT_NO_FATAL_FAILURE(seed("a1", mails));
    // This mail is the newest of all but belongs to another account, so it would head the list if
    // the lookup did not keep to one account.
    ASSERT_NO_FATAL_FAILURE(seed("b2", {mail_from("other", "petr@example.test", "Petr", "2026-12-31T10:00:00Z")}));

    // The address is trimmed and its case ignored. Newest first, "to" of the 30th leads, then nine
    // mails from p11 down to p3 fill the ten, and p2, p1 and p0 fall out.
    EXPECT_EQ(ids(cache.mails_with("a1", "  petr@example.TEST ").value()),
              (std::vector<std::string>{"to", "p11", "p10", "p9", "p8", "p7", "p6", "p5", "p4", "p3"}));
    EXPECT_EQ(ids(cache.mails_with("a1", "a_b@example.test").value()), (std::vector<std::string>{"u"}));
    EXPECT_EQ(ids(cache.mails_with("a1", "100%@example.test").value()), (std::vector<std::string>{"pct"}));
    // A lone "%" is an address nobody has, and an empty one finds nothing either, instead of every
    // mail.
    EXPECT_EQ(ids(cache.mails_with("a1", "%").value()), (std::vector<std::string>{}));
    EXPECT_EQ(ids(cache.mails_with("a1", "").value()), (std::vector<std::string>{}));
}

// An address is found whatever the case of its letters beyond ASCII, as of
// those within it; a letter without its mark is another address.
TEST_F(Stored, LatestMailsOfAnAddressWithCapitalsBeyondAscii) {
    // SQLite by itself folds only ASCII letters, so Ž and ž would stay different there; matching
    // z1 and z2 needs folding that knows the other letters. The third mail has the same name
    // without the marks and must stay apart.
    ASSERT_NO_FATAL_FAILURE(seed("a1", {mail_from("z1", "Žofie.Řehoř@Example.test", "Žofie", "2026-12-10T10:00:00Z"),
                                        mail_from("z2", "žofie.řehoř@example.test", "Žofie", "2026-12-11T10:00:00Z"),
                                        mail_from("z3", "zofie.rehor@example.test", "Zofie", "2026-12-12T10:00:00Z")}));
    const struct {
        const char* name;
        std::vector<std::string> found;
    } rows[] = {
        {"žofie.řehoř@example.test", {"z2", "z1"}},
        {"ŽOFIE.ŘEHOŘ@EXAMPLE.TEST", {"z2", "z1"}},
        {"Žofie.Řehoř@example.test", {"z2", "z1"}},
        {"zofie.rehor@example.test", {"z3"}},
    };
    // The name of a row is also the address looked up. The first three rows give the same two
    // mails, z2 before z1 because it is a day newer.
    for (const auto& r : rows) {
        TEST_ROW(rows, r);
        EXPECT_EQ(ids(cache.mails_with("a1", r.name).value()), r.found);
    }
}

TEST_F(Stored, PeopleListFromContactsDirectoryAndMail) {
    const std::string service = "sevo-durad-address-book-test";
    test_team::TeamServer team;
    const auto domain = team.add_domain("Firma");
    team.set_card(team.add_person(domain, "Eva Nováková"), "eva@firma.cz", std::nullopt);
    team.set_card(team.add_person(domain, "Ondřej Novotný"), "ondrej@firma.cz", std::nullopt);
    // The directory below finds its ticket by this service and server, so the two must be the same
    // in both places.
    ASSERT_TRUE(core_clients::native::save(service, team.base_url(), {team.issue_ticket(), "Jana"}));
    auto directory = std::make_shared<const people::CoreDirectory>(
        team.base_url(), people::CoreDirectory::Stored{team.base_url(), service});

    // The first sender is also in the directory and the third becomes a contact below, both with
    // other capitals, so joining the sources has to ignore case. Only the second is known from
    // mail alone.
    ASSERT_NO_FATAL_FAILURE(seed("a1", {mail_from("m1", "EVA@firma.cz", "Eva z pošty", "2026-12-01T10:00:00Z"),
                                        mail_from("m2", "novy@jinde.cz", "Nový Kolega", "2026-12-02T10:00:00Z"),
                                        mail_from("m3", "Karel@jinde.cz", "Karel", "2026-12-03T10:00:00Z")}));
    ASSERT_TRUE(cache.save_contact({"c1", "Karel Kontakt", "karel@jinde.cz", "", "Nová firma", ""}).ok());

    using O = contacts::Origin;
    // Address and origin are both compared, since a person found in several sources must be listed
    // under the right one and only once. The addresses keep the spelling of the source they are
    // taken from.
    auto listed = [&](std::string_view query) {
        std::vector<std::pair<std::string, O>> out;
        auto list = contacts::list(cache, "a1", query, directory);
        EXPECT_TRUE(list.ok()) << list.error().text();
        for (const auto& e : list.value())
            out.emplace_back(e.email, e.origin);
        return out;
    };
    // The contact through its company first, then the directory's people
    // (Eva seen in mail too, once, as the directory's), then mail's.
    EXPECT_EQ(listed(" nov "), (std::vector<std::pair<std::string, O>>{{"karel@jinde.cz", O::Contact},
                                                                    {"eva@firma.cz", O::Directory},
                                                                    {"ondrej@firma.cz", O::Directory},
                                                                    {"novy@jinde.cz", O::Seen}}));
    // One character asks the directory nothing; the contact hides the seen
    // Karel whose address differs only in case.
    EXPECT_EQ(listed(" k "), (std::vector<std::pair<std::string, O>>{{"karel@jinde.cz", O::Contact},
                                                                   {"novy@jinde.cz", O::Seen}}));
    // With no query the directory is not asked, so Eva now shows as seen in mail, with the
    // capitals of her mail; her directory entry had hidden that one in the first list.
    EXPECT_EQ(listed(""), (std::vector<std::pair<std::string, O>>{{"karel@jinde.cz", O::Contact},
                                                                 {"EVA@firma.cz", O::Seen},
                                                                 {"novy@jinde.cz", O::Seen}}));
    // Three lists were made but one question reached the server, and it came trimmed, "nov" and
    // not " nov ".
    EXPECT_EQ(team.people_queries(), (std::vector<std::string>{"nov"}));

    // A directory that fails counts as none.
    team.answer_people(403);
    // The list still succeeds when the server answers 403. Eva is missing altogether, as neither
    // her address nor her name in the mail contains "nov"; it was her surname in the directory
    // that matched.
    EXPECT_EQ(listed("nov"), (std::vector<std::pair<std::string, O>>{{"karel@jinde.cz", O::Contact},
                                                                   {"novy@jinde.cz", O::Seen}}));
    (void)core_base::credentials::remove(service, team.base_url());
}

} // namespace
