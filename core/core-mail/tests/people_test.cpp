// People met in mail, ranked and matched; merging and resolving typed
// names; the address book's list; the team server's people search.
#include "core_mail/people.hpp"

#include <gtest/gtest.h>

#include "core_base/credentials.hpp"
#include "core_clients/native.hpp"
#include "core_mail/cache.hpp"
#include "test_peer/support.hpp"
#include "test_team/team_server.hpp"

namespace {

using namespace core_mail;
using people::Person;

// Each message gets an id and thread of its own but the same date, so ranking cannot lean on which
// is newer. The mailbox id "inbox" is the one the directory test below puts in its cache.
mail::Summary mail_of(std::vector<mail::Address> from, std::vector<mail::Address> to = {},
                      std::vector<mail::Address> cc = {}) {
    // Runs on through all tests of the process, so ids stay distinct between batches, but no test
    // can count on a certain number.
    static int n = 0;
    mail::Summary s;
    s.id = "m" + std::to_string(++n);
    s.thread_id = s.id;
    s.received_at = "2026-12-01T10:00:00Z";
    s.mailbox_ids = {{"inbox", true}};
    s.from = std::move(from);
    s.to = std::move(to);
    s.cc = std::move(cc);
    return s;
}

// Keeps the order and the spelling of the addresses, so a comparison checks the ranking and which
// letter case was kept.
std::vector<std::string> emails(const std::vector<Person>& people) {
    std::vector<std::string> out;
    for (const Person& p : people)
        out.push_back(p.email);
    return out;
}

TEST(People, SeenInMailCountedRankedAndMatched) {
    const std::vector<mail::Summary> batch = {
        mail_of({{"Eva.Nova@Example.org", "   "}}, {{"undisclosed-recipients:", std::nullopt}}),
        mail_of({{"eva.nova@example.org", "Eva Nová"}}, {{"petr@example.org", "Petr Dvořák"}}),
        mail_of({{"petr@example.org", std::nullopt}}, {{"eva.nova@example.org", "Jiná"}},
                {{"adam@example.org", "Adam"}, {"zz@example.org", std::nullopt}}),
        mail_of({{"zz@example.org", std::nullopt}}, {{"adam@example.org", std::nullopt}},
                {{"petr@example.org", std::nullopt}}),
    };
    // Eva three times, first spelling kept, first non-blank name; Petr three
    // times, after her by name; Adam and zz twice each, the e-mail as key
    // for the one without a name.
    const std::vector<Person> all = people::seen(batch, "  ");
    // Eva is counted as sender of the first two messages and recipient of the third; Petr as
    // recipient, sender and copy in the second to fourth. The blank name in the first message is
    // passed over for "Eva Nová", and the later "Jiná" does not replace that.
    // "undisclosed-recipients:" is no address and is not listed. The blank query lets everybody
    // through.
    EXPECT_EQ(all, (std::vector<Person>{{"Eva Nová", "Eva.Nova@Example.org"},
                                        {"Petr Dvořák", "petr@example.org"},
                                        {"Adam", "adam@example.org"},
                                        {"", "zz@example.org"}}));
    const std::pair<const char*, std::vector<std::string>> queries[] = {
        {"nova", {"Eva.Nova@Example.org"}},  // a later word, diacritics folded
        {"EVA.", {"Eva.Nova@Example.org"}},  // the start of the address
        {"dvor", {"petr@example.org"}},
        {"ova", {}},                          // the middle of a word matches nothing
        {"eva nov", {"Eva.Nova@Example.org"}}, // the whole name
    };
    for (const auto& [q, want] : queries)
        EXPECT_EQ(emails(people::seen(batch, q)), want) << q;
}

TEST(People, MergedAndResolved) {
    std::vector<Person> first, second;
    for (int i = 0; i < 18; ++i)
        first.push_back({"", "p" + std::to_string(i) + "@x.org"});
    second = {{"", "P0@X.org"}, {"", "n1@x.org"}, {"", "n2@x.org"}, {"", "n3@x.org"}, {"", "n4@x.org"}};
    auto m = people::merged(first, second);
    // Has to stop the test on failure, as the next lines index up to 19.
    ASSERT_EQ(m.size(), 20u);
    EXPECT_EQ(m[18].email, "n1@x.org");
    EXPECT_EQ(m[19].email, "n2@x.org");

    const std::vector<Person> three = {{"Eva Nová", "eva@x.org"}, {"Eva Malá", "mala@x.org"}, {"Evžen", "ev@x.org"}};
    // A typed address is matched without its outer blanks and letter case, and the known person
    // comes back with the name and the stored spelling.
    EXPECT_EQ(people::resolve(" MALA@X.ORG ", three), people::Resolved(three[1]));
    EXPECT_EQ(people::resolve("eva nová", three), people::Resolved(three[0]));
    // "ev" begins all three names, so the answer is the list to choose from; with a single
    // candidate, as in the next line, the same text gives that person.
    EXPECT_EQ(people::resolve("ev", three), people::Resolved(three));
    EXPECT_EQ(people::resolve("ev", {three[2]}), people::Resolved(three[2]));
    // With nobody known, a full address still makes a person without a name. "jan@firma" has no
    // dot after the @ and stays unknown.
    EXPECT_EQ(people::resolve(" jan@firma.cz ", {}), people::Resolved(Person{"", "jan@firma.cz"}));
    EXPECT_EQ(people::resolve("jan@firma", {}), people::Resolved(people::Unknown{}));
}

TEST(Contacts, OwnFirstThenPeopleNotListed) {
    // c1 and c3 share an address but for its letter case. The fifth field is the company, through
    // which "ucetni" finds c1.
    const std::vector<contacts::Contact> book = {
        {"c1", "Jana Svobodová", "jana@firma.cz", "", "Účetní s.r.o.", ""},
        {"c2", "Karel", "karel@firma.cz", "", "Stavby", ""},
        {"c3", "Jana dvakrát", "JANA@firma.cz", "", "", ""},
    };
    // Jana's address is in the book in other letter case, so she is left out as a person. The
    // people are taken as given and not matched against the query: Ota is listed for "ucetni" too,
    // so a caller passes people it has already searched for.
    const std::vector<Person> people = {{"Jana", "jana@FIRMA.cz"}, {"Karel K.", "karel@firma.cz"}, {"Ota", "o@x.cz"}};
    // Reduces the entries to address and origin, which is enough to check the order and which list
    // each one came from.
    auto origins = [](const std::vector<contacts::Entry>& list) {
        std::vector<std::pair<std::string, contacts::Origin>> out;
        for (const auto& e : list)
            out.emplace_back(e.email, e.origin);
        return out;
    };
    using O = contacts::Origin;
    // A blank query lists every contact (the same address twice stays), then
    // the people who are no contacts.
    EXPECT_EQ(origins(contacts::merged(book, people, " ")),
              (std::vector<std::pair<std::string, O>>{{"jana@firma.cz", O::Contact},
                                                      {"karel@firma.cz", O::Contact},
                                                      {"JANA@firma.cz", O::Contact},
                                                      {"o@x.cz", O::Seen}}));
    // Through the company; Karel did not pass, so his person is listed.
    EXPECT_EQ(origins(contacts::merged(book, people, "ucetni")),
              (std::vector<std::pair<std::string, O>>{
                  {"jana@firma.cz", O::Contact}, {"karel@firma.cz", O::Seen}, {"o@x.cz", O::Seen}}));
    // As with people, the middle of a word matches nothing, while "svob" starts the second word of
    // "Jana Svobodová". The entry found carries the whole contact, not just its address.
    EXPECT_EQ(contacts::merged(book, {}, "vobod").size(), 0u);
    EXPECT_EQ(contacts::merged(book, {}, "svob")[0].contact, book[0]);

    // Fields missing from the JSON become empty strings, but a contact without an email is
    // refused.
    EXPECT_EQ(contacts::contact_from_json(R"({"id":"c","name":"N","email":"e@x"})").value(),
              (contacts::Contact{"c", "N", "e@x", "", "", ""}));
    EXPECT_FALSE(contacts::contact_from_json(R"({"id":"c","name":"N"})").ok());
}

TEST(People, TheTeamServersDirectory) {
    // The sign-in is stored under this name together with the server's URL. The name is this
    // test's own, and the entry is removed at the end so that a later run again starts with
    // nothing stored.
    const std::string service = "sevo-durad-people-test";
    test_team::TeamServer team;
    const auto domain = team.add_domain("Firma");
    for (auto [name, email] : {std::pair{"Eva Nováková", "eva@firma.cz"}, {"Ondřej Novotný", "ondrej@firma.cz"},
                               {"Petr Malý", "petr@firma.cz"}})
        team.set_card(team.add_person(domain, name), email, std::nullopt);
    // Has no card and so no address. The name begins with "nov", yet the search below must not
    // return this person.
    team.add_person(domain, "Nováček bez adresy");

    // Holds where the sign-in is stored and not the token itself, so the same object fails before
    // the save below and works after it. It is shared because people::find takes it too, where a
    // null pointer means no directory.
    auto stored = std::make_shared<people::CoreDirectory>(team.base_url(),
                                                          people::CoreDirectory::Stored{team.base_url(), service});
    EXPECT_EQ(stored->search("novák").error().text(), "the sign-in ran out"); // nothing stored
    ASSERT_TRUE(core_clients::native::save(service, team.base_url(), {team.issue_ticket(), "Jana"}));
    auto found = stored->search("  nov ak ");
    ASSERT_TRUE(found.ok()) << found.error().text();
    EXPECT_TRUE(found->empty());
    found = stored->search(" nov ");
    ASSERT_TRUE(found.ok()) << found.error().text();
    EXPECT_EQ(*found, (std::vector<Person>{{"Eva Nováková", "eva@firma.cz"}, {"Ondřej Novotný", "ondrej@firma.cz"}}));
    // One character asks nothing; the blanks around a query go, those inside stay.
    EXPECT_TRUE(stored->search(" n ").value().empty());
    // Just two searches reached the server: the first one had no sign-in to send, and " n " was
    // too short once trimmed.
    EXPECT_EQ(team.people_queries(), (std::vector<std::string>{"nov ak", "nov"}));

    // Given a token directly, without the store. A token the server refuses gives the same error
    // as no sign-in at all.
    people::CoreDirectory fixed(team.base_url(), std::string("not-a-ticket"));
    EXPECT_EQ(fixed.search("nov").error().text(), "the sign-in ran out");
    // The second case passes the status check and fails on the body, which is an object where a
    // list is expected.
    for (auto [status, text] : {std::pair{403, "the server answered 403"},
                                {200, "invalid type: map, expected a sequence at line 1 column 0"}}) {
        team.answer_people(status);
        auto failed = stored->search("nov");
        ASSERT_FALSE(failed.ok());
        EXPECT_EQ(failed.error().text(), text);
    }
    // Ends the forced answers, so that the searches through people::find below get real results
    // again.
    team.answer_people(0);
    // Plain http to another machine: the token is not sent.
    EXPECT_EQ(people::CoreDirectory("http://people.example.org", std::string("t")).search("nov").error().text(),
              "the server does not answer");

    // The directory first; cached mail adds the people it does not list,
    // an address in other letter case only once.
    test_peer::TempDir dir{"sevo-people"};
    // Opened before the insert below, which needs the accounts table to exist in the new
    // directory.
    auto cache = cache::open(dir.path()).value();
    test_peer::sqlite_shell(dir.path() / "durad.db",
                            "INSERT INTO accounts (id, label, url, username) VALUES ('a1', 'Jana', 'u', 'jana');");
    mail::Mailbox inbox;
    inbox.id = "inbox";
    inbox.name = "Doručená pošta";
    // The mailbox goes in first, under the id that mail_of gives its messages.
    ASSERT_TRUE(cache.apply_mailboxes("a1", {inbox}, "s1").ok());
    auto stored_mail =
        cache.apply_emails("a1",
                           {mail_of({{"EVA@firma.cz", "Eva z pošty"}}, {{"novy@jinde.cz", "Nový Kolega"}}),
                            mail_of({{"stary@jinde.cz", "Starý"}})},
                           {}, std::nullopt);
    ASSERT_TRUE(stored_mail.ok()) << stored_mail.error().text();
    // The directory supplies the first two. Of the cached people "nov" matches just "Nový Kolega",
    // a recipient, so people written to count as well as senders.
    EXPECT_EQ(people::find(stored, cache, "a1", "nov"),
              (std::vector<Person>{{"Eva Nováková", "eva@firma.cz"},
                                   {"Ondřej Novotný", "ondrej@firma.cz"},
                                   {"Nový Kolega", "novy@jinde.cz"}}));
    // No directory, or one that fails: the cached mail alone.
    EXPECT_EQ(people::find(nullptr, cache, "a1", "nov"), (std::vector<Person>{{"Nový Kolega", "novy@jinde.cz"}}));
    team.answer_people(500);
    // With the directory failing, Eva comes back with the name and spelling from the mail and no
    // error reaches the caller.
    EXPECT_EQ(people::find(stored, cache, "a1", "eva"), (std::vector<Person>{{"Eva z pošty", "EVA@firma.cz"}}));
    // The directory still fails here, and the cached people of a1 do not show up under another
    // account.
    EXPECT_TRUE(people::find(stored, cache, "a2", "eva").empty());
    (void)core_base::credentials::remove(service, team.base_url());
}

} // namespace
