// Saved accounts: their JSON form, the accounts file and the hidden list,
// the keys, and both credentials providers against a real Secret Service
// and the loopback team server.
#include "core_mail/account.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/stat.h>

#include <filesystem>
#include <span>
#include <string>

#include "core_base/credentials.hpp"
#include "core_clients/native.hpp"
#include "core_mail/people.hpp"
#include "net.hpp"
#include "test_peer/support.hpp"
#include "test_peer/warnings.hpp"
#include "test_team/team_server.hpp"

namespace {

using namespace core_mail::account;
namespace fs = std::filesystem;

// Two helpers build the two shapes of a saved account, one with a mailbox part and one without,
// and the tests put them through their whole life: written as JSON and read back, compared and
// labelled, kept in a file with a hidden list beside it, and turned into a grant with an endpoint
// and a secret. The accounts file test is one long chain in which a step starts from the files the
// step before it left. Both provider tests use the same service name in the secret store, so they
// take their entries out again at the end.
Settings settings(std::string host, std::uint16_t port) {
    Settings s;
    s.address = "jana@example.org";
    s.imap = {std::move(host), port, Security::StartTls, "jana"};
    s.smtp = {"smtp.example.org", 587, Security::Tls, "jana"};
    return s;
}

// The key is worked out from name before name is moved into the third field; a braced list is
// evaluated left to right, so this order of fields is what keeps the key from being built from an
// emptied string. The second field, core, stays empty for a mailbox account.
Saved imap_account(std::string name, std::string host = "IMAP.Example.org", std::uint16_t port = 143) {
    Endpoint e = Endpoint::imap(settings(std::move(host), port));
    return Saved{mailbox_key(name, e), "", std::move(name), Mailbox{e, "jana"}};
}

// The missing mailbox part is what makes this a team-server account. Only server can be chosen by
// the caller; core stays the same, so two of these differ in their server text alone.
Saved team_account(std::string server = "https://tym.example.org") {
    return Saved{std::move(server), "https://tym.example.org/api", "Jana", std::nullopt};
}

// The span points into the string and copies nothing, so the string must outlive it. A literal
// passed here becomes a temporary that lasts to the end of the full expression, which is long
// enough for the put call it stands in.
std::span<const std::uint8_t> bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(SavedAccount, WrittenFormReadsBackAndReaderRules) {
    // The team account must stand last: the search for "mailbox" below starts at the last "server"
    // key, and from the start of the text it would find the mailbox of the first account.
    std::vector<Saved> list{imap_account("Jana@Example.org"), team_account()};
    std::string text = written(list);
    EXPECT_EQ(text.substr(0, 2), "[\n");
    EXPECT_NE(text.find("\"security\": \"starttls\""), std::string::npos);
    // The team-server account has no "mailbox" key at all.
    EXPECT_EQ(text.find("\"mailbox\"", text.rfind("\"server\"")), std::string::npos);
    auto back = read_list(text);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, list);
    // An empty list has no line break inside the brackets, unlike the "[\n" that opens a filled
    // one.
    EXPECT_EQ(written({}), "[]");

    struct Case {
        const char* json;
        bool ok;
    };
    // The accepted rows come first: an unknown key is passed over and a null mailbox counts as
    // none, the fields may come as a plain array, and "plain" is a valid security. The refused
    // ones include port 70000, above the 65535 that sixteen bits hold, an endpoint named without
    // its value, an unknown endpoint kind and a missing "core". The third row is read again by its
    // index after the loop, so new rows must not go in before it.
    const Case cases[] = {
        {R"({"server":"s","core":"c","name":"n","mailbox":null,"extra":[1]})", true},
        {R"(["s","c","n"])", true},
        {R"({"server":"s","core":"c","name":"n","mailbox":{"endpoint":{"Imap":{"address":"a",
            "imap":{"host":"h","port":993,"security":"tls","user":"u"},
            "smtp":{"host":"h","port":465,"security":"plain","user":"u"}}},"user":"u"}})",
         true},
        {R"({"server":"s","core":"c","name":"n","mailbox":{"endpoint":{"Imap":{"address":"a",
            "imap":{"host":"h","port":70000,"security":"tls","user":"u"},
            "smtp":{"host":"h","port":465,"security":"tls","user":"u"}}},"user":"u"}})",
         false},
        {R"({"server":"s","core":"c","name":"n","mailbox":{"endpoint":"Jmap","user":"u"}})", false},
        {R"({"server":"s","core":"c","name":"n","mailbox":{"endpoint":{"Pop":"x"},"user":"u"}})", false},
        {R"({"server":"s","core":"c","name":"n","mailbox":{"endpoint":{"Jmap":"x"},"user":"u",
            "user":"v"}})",
         false},
        {R"({"server":"s","name":"n"})", false},
        // A key given twice in the endpoint, in its settings or in a server.
        {R"({"server":"s","core":"c","name":"n","mailbox":{"endpoint":{"Jmap":"a","Jmap":"b"},"user":"u"}})", false},
        {R"({"server":"s","core":"c","name":"n","mailbox":{"endpoint":{"Imap":{"address":"a","address":"b",
            "imap":{"host":"h","port":993,"security":"tls","user":"u"},
            "smtp":{"host":"h","port":465,"security":"tls","user":"u"}}},"user":"u"}})",
         false},
        {R"({"server":"s","core":"c","name":"n","mailbox":{"endpoint":{"Imap":{"address":"a",
            "imap":{"host":"h","port":993,"port":143,"security":"tls","user":"u"},
            "smtp":{"host":"h","port":465,"security":"tls","user":"u"}}},"user":"u"}})",
         false},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(read_saved(c.json).ok(), c.ok) << c.json;
    }
    // A Settings object without "name" reads with an empty one, written back.
    auto saved = read_saved(cases[2].json);
    ASSERT_TRUE(saved.ok());
    EXPECT_EQ(saved->mailbox->endpoint.imap_settings()->name, "");
    // The name is written even when empty, so an account read without that key gains it on the
    // next write.
    EXPECT_NE(written({*saved}).find("\"name\": \"\""), std::string::npos);
}

TEST(SavedAccount, SameLabelAndKeys) {
    // Blanks around the address and the case of its letters do not count, but the port does: the
    // same address on the same host at 143 and at 993 makes two accounts.
    EXPECT_TRUE(Saved::same(imap_account("  JANA@example.org "), imap_account("jana@EXAMPLE.org")));
    EXPECT_FALSE(Saved::same(imap_account("jana@example.org"), imap_account("jana@example.org", "imap.example.org", 993)));
    EXPECT_FALSE(Saved::same(imap_account("jana@example.org"), team_account()));
    EXPECT_TRUE(Saved::same(team_account(), team_account()));

    // The label shows the bare host, so a server saved with its scheme and one saved without it
    // look alike. A mailbox account shows just its address.
    EXPECT_EQ(team_account("https://tym.example.org").label(), "Jana (tym.example.org)");
    EXPECT_EQ(team_account("tym.example.org").label(), "Jana (tym.example.org)");
    EXPECT_EQ(imap_account("jana@example.org").label(), "jana@example.org");

    Endpoint imap = Endpoint::imap(settings("IMAP.Example.org", 143));
    // The scheme reads "imaps" though these settings use StartTls on port 143, so it tells nothing
    // about the security chosen; the port is what sets two places on one host apart. The host is
    // put in small letters.
    EXPECT_EQ(place(imap), "imaps://imap.example.org:143");
    EXPECT_EQ(server_name(imap), "imap.example.org");
    // The address is trimmed and put in small letters beyond ASCII too, Ž becoming ž. A change to
    // this form would part saved accounts from passwords stored under the old key.
    EXPECT_EQ(mailbox_key(" Žofie@Example.org ", imap), "mailbox:žofie@example.org imaps://imap.example.org:143");
    // For JMAP the port and the path are dropped but the case of the host is kept, unlike the IMAP
    // host above. An address without a scheme gives its host just the same.
    EXPECT_EQ(server_name(Endpoint::jmap("https://Mail.example.org:8443/jmap")), "Mail.example.org");
    EXPECT_EQ(server_name(Endpoint::jmap("mail.example.org/jmap")), "mail.example.org");

    // Names are compared trimmed and without regard to case, so "Jana " and "jana" clash and both
    // get their second text in brackets. The name itself is shown as given, hence the two blanks
    // in "Jana  (a)"; Petr has no double and gets no addition.
    EXPECT_EQ(names({{"Jana ", "a"}, {"jana", "b"}, {"Petr", "c"}}),
              (std::vector<std::string>{"Jana  (a)", "jana (b)", "Petr"}));
    // A clashing name whose second text is empty stays bare instead of ending in "()".
    EXPECT_EQ(names({{"Jana", ""}, {"Jana", "b"}}), (std::vector<std::string>{"Jana", "Jana (b)"}));

    // The four values fit ninety seconds taken off with a floor of thirty: 3600 gives 3510, 121
    // gives 31, 120 gives 30, and 0 gives 30 instead of a negative time.
    EXPECT_EQ(token_lifetime(0).count(), 30);
    EXPECT_EQ(token_lifetime(120).count(), 30);
    EXPECT_EQ(token_lifetime(121).count(), 31);
    EXPECT_EQ(token_lifetime(3600).count(), 3510);
}

// The people directory goes with a team-server account, which is an
// account without a mailbox part, whatever its other texts hold.
TEST(SavedAccount, ADirectoryForATeamServerAccountOnly) {
    // This row and the mailbox with a core text differ from the plain accounts only in core, so a
    // choice made by that field instead of by the missing mailbox would fail one of them.
    Saved bare_team = team_account();
    bare_team.core.clear();
    Saved mailbox_with_core = imap_account("jana@example.org");
    mailbox_with_core.core = "https://tym.example.org/api";
    const struct {
        const char* name;
        Saved saved;
        bool directory;
    } cases[] = {
        {"team-server account", team_account(), true},
        {"team-server account with no mail interface", bare_team, true},
        {"mail-server account", imap_account("jana@example.org"), false},
        {"mail-server account with a mail interface", mailbox_with_core, false},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto directory = c.saved.directory("sevo-durad-test-none");
        EXPECT_EQ(directory != nullptr, c.directory);
        if (directory) {
            // The pointer alone would not tell which kind of directory came back, so the cast
            // checks the concrete type behind the interface.
            EXPECT_NE(dynamic_cast<const core_mail::people::CoreDirectory*>(directory.get()), nullptr);
        }
    }
}

TEST(AccountsFile, RememberHideAndAFileThatDoesNotRead) {
    test_peer::TempDir dir;
    auto path = dir.path() / "config" / "durad-jana.json";
    // Neither the file nor its folder exists yet: loading gives an empty list, and the first
    // remember has to create both.
    EXPECT_TRUE(load(path).empty());
    ASSERT_TRUE(remember(path, imap_account("jana@example.org")).ok());
    ASSERT_TRUE(remember(path, team_account()).ok());
    // The same address in other letters replaces the entry instead of adding a third. The new one
    // goes to the end with its name as typed, so the team account, added second, is now first.
    ASSERT_TRUE(remember(path, imap_account(" JANA@example.org")).ok());
    auto list = load(path);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], team_account());
    EXPECT_EQ(list[1].name, " JANA@example.org");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type; only the owner may read or write
    // the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    ASSERT_TRUE(hide(path, team_account().server, " Jana@X.org").ok());
    ASSERT_TRUE(hide(path, team_account().server, "jana@y.org ").ok());
    // There is one hidden entry for a server: the second hide replaced the first, and its address
    // was trimmed.
    EXPECT_EQ(hidden(path), (std::vector<Hidden>{{team_account().server, "jana@y.org"}}));
    EXPECT_EQ(hidden_path(path).filename(), "durad-jana.hidden.json");
    EXPECT_TRUE(is_hidden(path, team_account().server));
    ASSERT_EQ(shown(path).size(), 1u);
    EXPECT_FALSE(unhide(path, "nobody@y.org"));
    // An entry is brought back by its address, trimmed and without regard to case, and is handed
    // back to the caller; an unknown address gives nothing and leaves the list as it was.
    EXPECT_EQ(unhide(path, "  JANA@y.org"), (Hidden{team_account().server, "jana@y.org"}));
    EXPECT_EQ(shown(path).size(), 2u);

    // A file that does not read is kept aside, not overwritten for good.
    test_peer::write_file(path, "[{\"server\": 1}]");
    // The text is valid JSON, but server is a number where a string is needed, so the file as a
    // whole counts as unreadable and gives an empty list.
    EXPECT_TRUE(load(path).empty());
    ASSERT_TRUE(remember(path, team_account()).ok());
    EXPECT_EQ(test_peer::read_file(dir.path() / "config" / "durad-jana.json.broken"), "[{\"server\": 1}]");
    EXPECT_EQ(load(path).size(), 1u);
    // A second break keeps its copy beside the first one's.
    test_peer::write_file(path, "[{\"server\": 2}]");
    ASSERT_TRUE(remember(path, team_account()).ok());
    EXPECT_EQ(test_peer::read_file(dir.path() / "config" / "durad-jana.json.broken"), "[{\"server\": 1}]");
    // The first copy keeps its name and its text, and the second takes the next free one,
    // ".broken.2"; otherwise a second break would destroy what the first had saved.
    EXPECT_EQ(test_peer::read_file(dir.path() / "config" / "durad-jana.json.broken.2"), "[{\"server\": 2}]");
    EXPECT_EQ(load(path).size(), 1u);
    // One that cannot be kept aside (its folder takes no new name) is not
    // written over either.
    test_peer::write_file(path, "[{\"server\": 3}]");
    // Without the write permission on the folder no name in it can be made or changed. The result
    // is kept in a variable and the permission given back before anything is checked, so a failing
    // check cannot leave the folder locked for the later steps and the clean-up.
    fs::permissions(path.parent_path(), fs::perms(0500));
    const bool refused = !remember(path, team_account()).ok();
    fs::permissions(path.parent_path(), fs::perms(0700));
    // Root is not held back by folder permissions, so the refusal can be expected only for other
    // users.
    if (::geteuid() != 0) {
        EXPECT_TRUE(refused);
        EXPECT_EQ(test_peer::read_file(path), "[{\"server\": 3}]");
    }
    fs::remove(path);
    ASSERT_TRUE(remember(path, team_account()).ok());

    // A file that others may read, and a link to one, read and become
    // private files of their own; where the link led is not changed.
    const std::string one = test_peer::read_file(path);
    const auto shared = dir.path() / "elsewhere" / "accounts.json";
    fs::create_directories(shared.parent_path());
    test_peer::write_file(shared, one);
    fs::permissions(shared, fs::perms(0644));
    const auto linked = dir.path() / "config" / "durad-petr.json";
    fs::create_symlink(shared, linked);
    test_peer::write_file(dir.path() / "config" / "durad-eva.json", one);
    fs::permissions(dir.path() / "config" / "durad-eva.json", fs::perms(0644));
    for (const auto& file : {linked, dir.path() / "config" / "durad-eva.json"}) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_EQ(load(file).size(), 1u);
        struct stat own {};
        // lstat looks at the name itself, where stat would follow a link and see the regular file
        // behind it. So this proves that the link was replaced by a file, not just that it led to
        // one.
        ASSERT_EQ(::lstat(file.c_str(), &own), 0);
        EXPECT_TRUE(S_ISREG(own.st_mode));
        EXPECT_EQ(own.st_mode & 0777, 0600u);
        EXPECT_EQ(test_peer::read_file(file), one);
    }
    EXPECT_EQ(fs::status(shared).permissions() & fs::perms::all, fs::perms(0644));

    // A write that fails is logged and handed back; the old file stays.
    (void)test_peer::take_warnings();
    // A plain file stands where the folder should be, so the write fails for root as well, unlike
    // the permission case above.
    auto blocked = dir.path() / "file" / "durad.json";
    test_peer::write_file(dir.path() / "file", "not a folder");
    auto r = save(blocked, {team_account()});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, core_mail::Error::Kind::File);
    auto warnings = test_peer::take_warnings();
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.back().message, "the accounts were not written");
}

// A wiped secret leaves no byte of it in its buffer, also when the string
// was moved from, which keeps a short text where it was.
TEST(Credentials, AWipedSecretLeavesNothingBehind) {
    // Five letters usually fit inside the string object and a hundred need a buffer of their own,
    // so both ways a string can hold its text are tried.
    for (std::string secret : {std::string("heslo"), std::string(100, 'h')}) {
        std::string moved = std::move(secret);
        core_mail::net::wipe(secret);
        core_mail::net::wipe(moved);
        for (const std::string* s : {&secret, &moved}) {
            EXPECT_TRUE(s->empty());
            // The loop runs to the capacity because the size is already zero by then, and the old
            // letters would lie in the part the size no longer covers.
            for (std::size_t i = 0; i < s->capacity(); ++i)
                EXPECT_EQ(s->data()[i], '\0') << i;
        }
    }
}

TEST(Credentials, PasswordFromTheStore) {
    const std::string service = "sevo-durad-test";
    Saved saved = imap_account("jana@example.org");
    // The provider is made once, before any password exists, and the later grants see what was put
    // meanwhile; so it has to look into the store at every grant and not when it is made.
    auto provider = saved.credentials(service);
    EXPECT_EQ(provider->grant().error().text(), "no password is kept");
    // These two bytes are not valid UTF-8. Such an entry is reported as no password at all, and
    // the next put replaces it.
    ASSERT_TRUE(core_base::credentials::put(service, saved.server, bytes("\xff\xfe")).ok());
    EXPECT_EQ(provider->grant().error().text(), "no password is kept");
    ASSERT_TRUE(core_base::credentials::put(service, saved.server, bytes("heslíčko")).ok());
    auto grant = provider->grant();
    ASSERT_TRUE(grant.ok()) << grant.error().text();
    EXPECT_EQ(grant->auth.user, "jana");
    EXPECT_EQ(grant->auth.secret, "heslíčko");
    EXPECT_EQ(grant->endpoint, saved.mailbox->endpoint);
    // A password sets no time limit, so the grant carries none; the token grant of the next test
    // does.
    EXPECT_FALSE(grant->valid_for);
    (void)core_base::credentials::remove(service, saved.server);
}

TEST(Credentials, MailTokenFromTheTeamServer) {
    const std::string service = "sevo-durad-test";
    test_team::TeamServer team;
    Saved saved{team.base_url(), team.base_url(), "Jana", std::nullopt};
    auto provider = saved.credentials(service);
    EXPECT_EQ(provider->grant().error().text(), "the sign-in ran out"); // nothing stored
    ASSERT_TRUE(core_clients::native::save(service, saved.server, {team.issue_ticket(), "Jana"}));

    EXPECT_EQ(provider->grant().error().text(), "the server has no mail set up"); // "jmap": null
    // The lifetime of 121 seconds comes back below as 31, shortened the way token_lifetime does
    // it.
    team.set_mail("https://127.0.0.1:1/jmap", 121);
    auto grant = provider->grant();
    ASSERT_TRUE(grant.ok()) << grant.error().text();
    EXPECT_EQ(grant->endpoint, Endpoint::jmap("https://127.0.0.1:1/jmap"));
    EXPECT_EQ(grant->auth.kind, core_mail::jmap::Auth::Kind::Bearer);
    // The secret is the token the team server issued last, not the ticket kept in the store.
    EXPECT_EQ(grant->auth.secret, team.mail_tokens().back());
    EXPECT_EQ(grant->valid_for, std::chrono::seconds(31));
    auto asked = team.requests_to("/mail/token");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().method, "POST");

    // The first element is spelled out as std::pair because the type of the list is deduced from
    // it; the others are bare braces converted to that type.
    for (auto [status, text] : {std::pair{401, "the sign-in ran out"}, {404, "the server has no mail set up"},
                                {409, "the account has no address"}, {500, "the server answered 500"}}) {
        team.answer_mail(status);
        EXPECT_EQ(provider->grant().error().text(), text);
    }
    // Not https and not this machine: nothing is sent.
    Saved far{saved.server, "http://mail.example.org", "Jana", std::nullopt};
    // The account uses the server whose ticket is still stored, so a missing ticket, which would
    // read "the sign-in ran out", cannot be the reason for the refusal.
    EXPECT_EQ(far.credentials(service)->grant().error().text(), "the server does not answer");
    (void)core_base::credentials::remove(service, saved.server);
}

} // namespace
