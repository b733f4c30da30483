// A JMAP account against the test JMAP server over TLS on loopback: sign
// in behind a redirect, the mailboxes, the first inbox page and its filters,
// changes, flags, a move and a deletion, an attachment's download, a message
// sent with an uploaded attachment, and the push notice after a change.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "core_mail/backend.hpp"
#include "core_mail/jmap_client.hpp"
#include "core_mail/jmap_mail.hpp"
#include "core_mail/jmap_push.hpp"
#include "core_mail/jmap_testing.hpp"
#include "http/client.hpp"
#include "jsonkit/write.hpp"
#include "mail_peers.hpp"
#include "test_mail/jmap.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/server.hpp"

namespace {

using namespace core_mail;
using namespace std::chrono_literals;
using test_mail::JmapServer;

jsonkit::Value object(std::initializer_list<jsonkit::Object::Member> members) {
    return jsonkit::Value(jsonkit::Object(members));
}

class JmapRoad : public ::testing::Test {
protected:
    // The one test authority of the binary: the process trusts a single one,
    // and the IMAP and SMTP tests beside this one use it too.
    void SetUp() override { server_ = std::make_unique<JmapServer>(mail_peers::ca()); }

    mail::Jmap signed_in() {
        auto client = jmap::Client::session(jmap::Auth::basic(JmapServer::kUser, JmapServer::kPassword),
                                            server_->endpoint());
        EXPECT_TRUE(client.ok()) << client.error().text();
        auto backend = mail::Jmap::make(std::move(*client));
        EXPECT_TRUE(backend.ok()) << backend.error().text();
        return std::move(*backend);
    }

    // The first page of a list, newest first, its entries in list order.
    static std::vector<mail::Summary> page(const mail::Jmap& backend, const mail::ListQuery& query,
                                           std::uint64_t* total = nullptr) {
        auto p = mail::page(mail::Backend(backend), query, 0, 200);
        EXPECT_TRUE(p.ok()) << p.error().text();
        if (!p)
            return {};
        if (total)
            *total = p->total.value_or(0);
        std::vector<mail::Summary> out;
        for (const std::string& id : p->ids)
            for (const mail::Summary& s : p->summaries)
                if (s.id == id)
                    out.push_back(s);
        EXPECT_EQ(out.size(), p->ids.size());
        return out;
    }

    static jsonkit::Value set(const mail::Jmap& backend, jsonkit::Value arguments) {
        auto args = jmap::mail_calls(backend.client, {std::string(jmap::kMail)}, "Email/set", std::move(arguments));
        EXPECT_TRUE(args.ok()) << args.error().text();
        if (!args)
            return {};
        EXPECT_FALSE(mail::refused(*args)) << jsonkit::to_string(*args);
        return std::move(*args);
    }

    static std::vector<std::string> subjects(const std::vector<mail::Summary>& list) {
        std::vector<std::string> out;
        for (const auto& s : list)
            out.push_back(s.subject.value_or(""));
        return out;
    }

    std::unique_ptr<JmapServer> server_;
};

TEST_F(JmapRoad, SignInMailboxesPagesChangesAndPush) {
    mail::Jmap backend = signed_in();
    EXPECT_EQ(backend.account, JmapServer::kAccount);
    auto requests = server_->requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/.well-known/jmap"); // and then where it pointed
    EXPECT_EQ(requests[1].path, "/jmap/session");

    const std::string old = server_->deliver({"inbox", "Stará faktura", "petr@example.test", "platba",
                                              "2026-12-01T08:00:00Z", {"$seen"}, std::nullopt, {}, {}});
    const std::string flagged = server_->deliver({"inbox", "Porada", "eva@example.test", "zítra v deset",
                                                  "2026-12-02T08:00:00Z", {"$flagged"}, std::nullopt, {}, {}});
    const std::string newest = server_->deliver({"inbox", "Nová faktura", "petr@example.test", "FAKTURA v příloze",
                                                 "2026-12-03T08:00:00Z", {}, "faktura.pdf", "application/pdf",
                                                 "%PDF-1.4 bytes"});
    server_->deliver({"archive", "Jinde", "petr@example.test", "faktura", "2026-12-04T08:00:00Z", {}, std::nullopt,
                      {}, {}});

    // Mailboxes with roles and counts.
    auto boxes = jmap::mail_calls(backend.client, {std::string(jmap::kMail)}, "Mailbox/get",
                                 object({{"accountId", jsonkit::Value(backend.account)}, {"ids", nullptr}}));
    ASSERT_TRUE(boxes.ok()) << boxes.error().text();
    std::map<std::string, mail::Mailbox> by_role;
    for (const jsonkit::Value& m : boxes->get("list")->get_array()) {
        auto box = jmap::mailbox_from(m);
        ASSERT_TRUE(box.ok()) << box.error();
        by_role[box->role.value_or("")] = *box;
    }
    ASSERT_EQ(by_role.count("inbox"), 1u);
    EXPECT_EQ(by_role["inbox"].name, "Doručená pošta");
    EXPECT_EQ(by_role["inbox"].total_emails, 3u);
    EXPECT_EQ(by_role["inbox"].unread_emails, 2u);
    EXPECT_EQ(by_role.count("sent") + by_role.count("drafts") + by_role.count("trash"), 3u);

    // The first inbox page, newest first, and its filters.
    mail::ListQuery inbox;
    inbox.mailbox = server_->mailbox("inbox");
    std::uint64_t total = 0;
    auto first = page(backend, inbox, &total);
    EXPECT_EQ(subjects(first), (std::vector<std::string>{"Nová faktura", "Porada", "Stará faktura"}));
    EXPECT_EQ(total, 3u);
    EXPECT_TRUE(first[0].has_attachment);
    mail::ListQuery q = inbox;
    q.unread_only = true;
    EXPECT_EQ(subjects(page(backend, q)), (std::vector<std::string>{"Nová faktura", "Porada"}));
    q = inbox;
    q.flagged_only = true;
    EXPECT_EQ(subjects(page(backend, q)), (std::vector<std::string>{"Porada"}));
    q = inbox;
    q.text = " faktura ";
    EXPECT_EQ(subjects(page(backend, q)), (std::vector<std::string>{"Nová faktura", "Stará faktura"}));

    // The listener on a copy of the client; a change wakes it.
    auto state = jmap::mail_calls(backend.client, {std::string(jmap::kMail)}, "Email/get",
                                 object({{"accountId", jsonkit::Value(backend.account)}, {"ids", jsonkit::Array{}}}));
    ASSERT_TRUE(state.ok());
    const std::string since = *mail::state(*state);
    server_->ping_every(100ms);
    push::Receiver notices = push::listen(backend.client, backend.account);
    (void)test_peer::eventually([&] { return server_->streams_opened() > 0; });
    ASSERT_EQ(server_->streams_opened(), 1u);
    // The stream tells of a change once it carries something (what changed
    // before it was open is looked at then); the span over which the pings
    // after it carry nothing.
    EXPECT_TRUE(notices.next_for(5s)) << "the stream's first";
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(notices.next_for(0ms));

    // Flags, a move and a deletion.
    set(backend, object({{"accountId", jsonkit::Value(backend.account)},
                         {"update", object({{newest, object({{"keywords/$seen", jsonkit::Value(true)},
                                                             {"keywords/$flagged", jsonkit::Value(true)}})},
                                            {flagged, object({{"keywords/$flagged", nullptr}})}})}}));
    auto notice = notices.next_for(5s);
    ASSERT_TRUE(notice.has_value());
    EXPECT_TRUE(notice->emails);
    EXPECT_TRUE(notice->mailboxes);
    const std::string archive = server_->mailbox("archive");
    set(backend, object({{"accountId", jsonkit::Value(backend.account)},
                         {"update", object({{old, object({{"mailboxIds/" + *inbox.mailbox, nullptr},
                                                          {"mailboxIds/" + archive, jsonkit::Value(true)}})}})},
                         {"destroy", jsonkit::Array{jsonkit::Value(flagged)}}}));
    EXPECT_TRUE(server_->email(newest).get("keywords")->get("$seen"));
    EXPECT_TRUE(server_->email(old).get("mailboxIds")->get(archive));
    EXPECT_FALSE(server_->email(old).get("mailboxIds")->get(*inbox.mailbox));
    EXPECT_TRUE(server_->email(flagged).is_null());
    EXPECT_EQ(subjects(page(backend, inbox)), (std::vector<std::string>{"Nová faktura"}));

    auto changes = jmap::mail_calls(backend.client, {std::string(jmap::kMail)}, "Email/changes",
                                   object({{"accountId", jsonkit::Value(backend.account)},
                                           {"sinceState", jsonkit::Value(since)},
                                           {"maxChanges", jsonkit::Value(256)}}));
    ASSERT_TRUE(changes.ok()) << changes.error().text();
    EXPECT_EQ(jsonkit::to_string(*changes->get("updated")), "[\"" + old + "\",\"" + newest + "\"]");
    EXPECT_EQ(jsonkit::to_string(*changes->get("destroyed")), "[\"" + flagged + "\"]");
}

TEST_F(JmapRoad, DownloadAndSendWithAnUploadedAttachment) {
    mail::Jmap backend = signed_in();
    const std::string original = server_->deliver({"inbox", "Nabídka", "petr@example.test", "viz příloha",
                                                   "2026-12-03T08:00:00Z", {}, "nabídka.pdf", "application/pdf",
                                                   std::string("%PDF-1.4\0\xFF binary", 18)});

    // The attachment of the full message, downloaded.
    auto got = jmap::mail_calls(backend.client, {std::string(jmap::kMail)}, "Email/get",
                               object({{"accountId", jsonkit::Value(backend.account)},
                                       {"ids", jsonkit::Array{jsonkit::Value(original)}},
                                       {"fetchTextBodyValues", jsonkit::Value(true)}}));
    ASSERT_TRUE(got.ok()) << got.error().text();
    auto message = mail::message(got->get("list")->get_array()[0]);
    ASSERT_TRUE(message.ok()) << message.error().text();
    EXPECT_EQ(message->text, "viz příloha");
    ASSERT_EQ(message->attachments.size(), 1u);
    const mail::Attachment& a = message->attachments[0];
    EXPECT_EQ(a.name, "nabídka.pdf");
    auto bytes = backend.client.download(backend.account, a.blob_id, *a.name, a.kind);
    ASSERT_TRUE(bytes.ok()) << bytes.error().text();
    EXPECT_EQ(*bytes, std::string("%PDF-1.4\0\xFF binary", 18));
    // The name and the type went into the address encoded.
    EXPECT_NE(server_->requests().back().target.find("nab%C3%ADdka.pdf?accept=application%2Fpdf"),
              std::string::npos);
    auto missing = backend.client.download(backend.account, "B404", "file", "text/plain");
    EXPECT_EQ(missing.error(), Error::answered(404, "no blob B404"));

    // A reply with an uploaded PDF, sent and kept in Sent.
    const std::string pdf = "%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n";
    auto blob = backend.client.upload(backend.account, pdf, "application/pdf");
    ASSERT_TRUE(blob.ok()) << blob.error().text();
    EXPECT_EQ(server_->blob(*blob), pdf);

    auto identities = jmap::mail_calls(backend.client, {std::string(jmap::kMail), std::string(jmap::kSubmission)},
                                      "Identity/get", object({{"accountId", jsonkit::Value(backend.account)}}));
    ASSERT_TRUE(identities.ok()) << identities.error().text();
    const jsonkit::Value& first_identity = identities->get("list")->get_array()[0];
    mail::Identity identity{first_identity.get("id")->get_string(), first_identity.get("name")->get_string(),
                            first_identity.get("email")->get_string()};

    mail::Draft d;
    d.to = {{"petr@example.test", "Petr"}};
    d.subject = "Re: Nabídka";
    d.text = "Děkuji, posílám podepsanou.";
    d.in_reply_to = {original + "@example.test"};
    d.attachments = {{*blob, "application/pdf", "podepsaná.pdf", std::nullopt, pdf.size()}};
    d.replying_to = original;
    jsonkit::Value email = mail::draft(identity, d);
    const std::string drafts = server_->mailbox("drafts");
    const std::string sent = server_->mailbox("sent");
    email.get_object().push("mailboxIds", object({{drafts, jsonkit::Value(true)}}));
    email.get_object().push("keywords", object({{"$draft", jsonkit::Value(true)}, {"$seen", jsonkit::Value(true)}}));
    std::vector<jmap::Call> calls;
    calls.push_back(jmap::Call::make("Email/set",
                                     object({{"accountId", jsonkit::Value(backend.account)},
                                             {"create", object({{"draft", std::move(email)}})}}),
                                     "0"));
    calls.push_back(jmap::Call::make(
        "EmailSubmission/set",
        object({{"accountId", jsonkit::Value(backend.account)},
                {"create", object({{"send", object({{"identityId", jsonkit::Value(identity.id)},
                                                    {"emailId", jsonkit::Value("#draft")}})}})},
                {"onSuccessUpdateEmail", object({{"#send", object({{"mailboxIds/" + drafts, nullptr},
                                                                  {"mailboxIds/" + sent, jsonkit::Value(true)},
                                                                  {"keywords/$draft", nullptr}})}})}}),
        "1"));
    calls.push_back(jmap::Call::make(
        "Email/set",
        object({{"accountId", jsonkit::Value(backend.account)},
                {"update", object({{original, object({{"keywords/$answered", jsonkit::Value(true)}})}})}}),
        "2"));
    auto answers = backend.client.call({std::string(jmap::kMail), std::string(jmap::kSubmission)}, calls);
    ASSERT_TRUE(answers.ok()) << answers.error().text();
    for (const char* id : {"0", "1"}) {
        auto args = answers->get(id);
        ASSERT_TRUE(args.ok()) << args.error().text();
        EXPECT_FALSE(mail::refused(**args)) << id;
    }
    const jsonkit::Value* made = (*answers->get("0"))->get("created")->get("draft")->get("id");
    ASSERT_TRUE(made && made->is_string());

    const jsonkit::Value stored = server_->email(made->get_string());
    EXPECT_EQ(jsonkit::to_string(*stored.get("mailboxIds")), "{\"" + sent + "\":true}");
    EXPECT_EQ(jsonkit::to_string(*stored.get("keywords")), R"({"$seen":true})");
    EXPECT_EQ(jsonkit::to_string(*stored.get("inReplyTo")), "[\"" + original + "@example.test\"]");
    const jsonkit::Value& attached = stored.get("attachments")->get_array()[0];
    EXPECT_EQ(server_->blob(attached.get("blobId")->get_string()), pdf);
    EXPECT_EQ(attached.get("name")->get_string(), "podepsaná.pdf");
    ASSERT_EQ(server_->submissions().size(), 1u);
    EXPECT_EQ(server_->submissions()[0].get("emailId")->get_string(), made->get_string());
    EXPECT_TRUE(server_->email(original).get("keywords")->get("$answered"));
}

TEST_F(JmapRoad, RefusalsAndAddresses) {
    // A wrong password, and a server that stops taking the credentials.
    auto wrong = jmap::Client::session(jmap::Auth::basic(JmapServer::kUser, "spatne"), server_->endpoint());
    EXPECT_EQ(wrong.error(), Error::sign_in_refused());
    mail::Jmap backend = signed_in();
    server_->refuse_all(true);
    auto refused = backend.client.call({std::string(jmap::kMail)}, {});
    EXPECT_EQ(refused.error(), Error::sign_in_refused());
    server_->refuse_all(false);
    auto empty = backend.client.call({std::string(jmap::kMail)}, {});
    ASSERT_TRUE(empty.ok()) << empty.error().text();
    EXPECT_EQ(server_->requests().back().body, R"({"using":["urn:ietf:params:jmap:mail"],"methodCalls":[]})");

    // New credentials reach every copy of the client.
    jmap::Client copy = backend.client;
    backend.client.set_auth(jmap::Auth::basic(JmapServer::kUser, "jine"));
    EXPECT_EQ(copy.call({std::string(jmap::kMail)}, {}).error(), Error::sign_in_refused());

    // A token that could end the header line is never sent.
    copy.set_auth(jmap::Auth::bearer("abc\ndef"));
    const std::size_t before = server_->requests().size();
    auto injected = copy.call({std::string(jmap::kMail)}, {});
    ASSERT_FALSE(injected.ok());
    EXPECT_EQ(injected.error().kind, Error::Kind::Unreachable);
    EXPECT_EQ(server_->requests().size(), before);

    // Plain http goes to this machine only, redirects included; the client
    // follows five redirects and no more.
    auto plain = jmap::Client::session(jmap::Auth::basic("u", "p"), "http://mail.example.test");
    ASSERT_FALSE(plain.ok());
    EXPECT_EQ(plain.error().kind, Error::Kind::Unreachable);
    EXPECT_NE(plain.error().first.find("https only"), std::string::npos);
    test_peer::Server hops;
    int count = 0;
    hops.otherwise([&](const test_peer::Request& r) {
        if (r.path.rfind("/away", 0) == 0)
            return test_peer::Response::redirect(302, "http://mail.example.test/.well-known/jmap");
        return test_peer::Response::redirect(302, "/hop" + std::to_string(++count));
    });
    auto away = jmap::Client::session(jmap::Auth::basic("u", "p"), hops.base_url() + "/away/jmap/session");
    ASSERT_FALSE(away.ok());
    EXPECT_EQ(away.error().kind, Error::Kind::Unreachable);
    EXPECT_NE(away.error().first.find("not followed"), std::string::npos);
    auto loop = jmap::Client::session(jmap::Auth::basic("u", "p"), hops.base_url());
    ASSERT_FALSE(loop.ok());
    EXPECT_EQ(loop.error(), Error::unreachable("more than 5 redirects from " + hops.base_url() + "/.well-known/jmap"));
    EXPECT_EQ(count, 6); // the sixth answer is one redirect too many

    // A session without a primary mail account makes a client but no backend.
    test_peer::Server bare;
    bare.on("GET", "/.well-known/jmap", [](const test_peer::Request&) {
        return test_peer::Response::json(
            200, R"({"username":"u","apiUrl":"a","downloadUrl":"d","uploadUrl":"u","state":"s"})");
    });
    auto client = jmap::Client::session(jmap::Auth::bearer("t"), bare.base_url() + "/");
    ASSERT_TRUE(client.ok()) << client.error().text();
    EXPECT_FALSE(client->event_source("Email,Mailbox", 60));
    EXPECT_EQ(mail::Jmap::make(std::move(*client)).error(), Error::server("the server offers no mail account"));
    EXPECT_EQ(bare.requests()[0].header("authorization"), "Bearer t");
}

TEST_F(JmapRoad, TheSessionIsReadFromTheAccountsOwnOriginOnly) {
    // The account's endpoint answers its well-known address with a redirect
    // to the JMAP server, which is another origin (another port); and to
    // plain http on this machine. Neither is followed: the server there sees
    // no request, so neither the password nor the team mailbox's token.
    test_peer::Server plain;
    test_peer::Server endpoint(test_peer::Server::Options{mail_peers::ca().issue({"localhost", "127.0.0.1"})});
    std::string to;
    int status = 307;
    endpoint.on("GET", "/.well-known/jmap",
                [&](const test_peer::Request&) { return test_peer::Response::redirect(status, to); });
    const struct {
        int status;
        std::string to;
    } redirects[] = {
        {307, server_->endpoint() + "/jmap/session"},
        {302, server_->endpoint() + "/jmap/session"},
        {308, plain.base_url() + "/jmap/session"},
    };
    for (const auto& r : redirects) {
        status = r.status;
        to = r.to;
        for (const jmap::Auth& auth : {jmap::Auth::basic(JmapServer::kUser, JmapServer::kPassword),
                                       jmap::Auth::bearer("tym-schranka")}) {
            auto session = jmap::Client::session(auth, endpoint.base_url());
            ASSERT_FALSE(session.ok()) << r.to;
            EXPECT_EQ(session.error().kind, Error::Kind::Unreachable) << r.to;
            EXPECT_NE(session.error().first.find("not followed"), std::string::npos) << session.error().text();
        }
    }
    EXPECT_EQ(endpoint.requests().size(), 6u);
    EXPECT_TRUE(server_->requests().empty());
    EXPECT_TRUE(plain.requests().empty());

    // A redirect from https to plain http at the same host is not followed
    // either.
    status = 302;
    to = "http://localhost:" + std::to_string(endpoint.port()) + "/jmap/session";
    auto down = jmap::Client::session(jmap::Auth::bearer("tym-schranka"), endpoint.base_url());
    ASSERT_FALSE(down.ok());
    EXPECT_NE(down.error().first.find("not followed"), std::string::npos) << down.error().text();

    // Within the endpoint's origin a redirect is followed with the
    // credentials, as the JMAP server's own one is.
    mail::Jmap backend = signed_in();
    ASSERT_FALSE(server_->requests().empty());
    EXPECT_TRUE(server_->requests().front().header("authorization"));
}

TEST_F(JmapRoad, TheSessionsAddressesAreAtItsOwnOriginOnly) {
    // The endpoint serves a session that names another server (another port
    // of this machine) for its API, its blobs or its event stream, or one
    // whose address reads as the endpoint's only to some readers of it. The
    // session is refused, and the other server sees neither the password
    // nor the team mailbox's token: nothing at all.
    test_peer::Server elsewhere;
    test_peer::Server endpoint;
    const std::string home = endpoint.base_url(), away = elsewhere.base_url();
    const std::string sneaky = "http://127.0.0.1:" + std::to_string(elsewhere.port()) + "\\@127.0.0.1:" +
                               std::to_string(endpoint.port());
    struct Urls {
        std::string api, download, upload, events;
    };
    const Urls fine{home + "/api/", home + "/d/{accountId}/{blobId}/{name}?accept={type}", home + "/u/{accountId}/",
                    home + "/e?types={types}&closeafter={closeafter}&ping={ping}"};
    std::vector<Urls> sessions(6, fine);
    sessions[0].api = away + "/api/";
    sessions[1].download = away + "/d/{accountId}/{blobId}/{name}";
    sessions[2].upload = away + "/u/{accountId}/";
    sessions[3].events = away + "/e?types={types}";
    sessions[4].api = sneaky + "/api/";
    sessions[5].download = "http://{accountId}.localhost:" + std::to_string(endpoint.port()) + "/d/{blobId}";
    std::size_t shown = 0;
    endpoint.on("GET", "/.well-known/jmap", [&](const test_peer::Request&) {
        const Urls& u = sessions[shown];
        jsonkit::Object o{{"username", jsonkit::Value("u")},      {"apiUrl", jsonkit::Value(u.api)},
                          {"downloadUrl", jsonkit::Value(u.download)}, {"uploadUrl", jsonkit::Value(u.upload)},
                          {"eventSourceUrl", jsonkit::Value(u.events)}, {"state", jsonkit::Value("s")},
                          {"primaryAccounts", object({{std::string(jmap::kMail), jsonkit::Value("A")}})}};
        return test_peer::Response::json(200, jsonkit::to_string(jsonkit::Value(std::move(o))));
    });
    for (shown = 0; shown < sessions.size(); ++shown) {
        for (const jmap::Auth& auth : {jmap::Auth::basic("jana", "heslo"), jmap::Auth::bearer("tym-schranka")}) {
            auto client = jmap::Client::session(auth, home);
            if (client) {
                // What the account would do with the session.
                (void)client->call({std::string(jmap::kMail)}, {});
                (void)client->upload("A", "x", "text/plain");
                (void)client->download("A", "B", "n", "text/plain");
            }
            ASSERT_FALSE(client.ok()) << shown;
            EXPECT_EQ(client.error().kind, Error::Kind::Server);
            EXPECT_TRUE(client.error().first.starts_with("the session sends requests to another server: "))
                << client.error().text();
        }
    }
    EXPECT_TRUE(elsewhere.requests().empty()) << elsewhere.requests().front().header("authorization").value_or("");
    EXPECT_EQ(endpoint.requests().size(), 2 * sessions.size());

    // A session at its own origin is taken, also where it writes the
    // origin's default port or its scheme in capitals.
    sessions.push_back(fine);
    sessions.back().api = "HTTP://127.0.0.1:" + std::to_string(endpoint.port()) + "/api/";
    auto taken = jmap::Client::session(jmap::Auth::bearer("tym-schranka"), home);
    ASSERT_TRUE(taken.ok()) << taken.error().text();
    EXPECT_TRUE(mail::Jmap::make(std::move(*taken)).ok());
}

// A server on a port of the form 60NNN, which "{ping}" (60) followed by
// three digits names.
std::unique_ptr<test_peer::Server> at_sixty_something() {
    for (std::uint16_t port = 60999; port > 60000; --port) {
        try {
            return std::make_unique<test_peer::Server>(test_peer::Server::Options{std::nullopt, port});
        } catch (const std::exception&) {
        }
    }
    return nullptr;
}

TEST_F(JmapRoad, NoTemplateVariableChoosesTheServer) {
    // The session's templates put a variable where the server is named (its
    // port, host, scheme or user part), so that what fills it (the account id
    // the server chose, the ping interval) names another server of this
    // machine; or its account id is made to look like one. The session is
    // refused; and a client that took such a session all the same (made past
    // the session's checks) checks each address it has filled before the
    // credentials go: the other server sees no request at all.
    test_peer::Server elsewhere;
    std::unique_ptr<test_peer::Server> sixty = at_sixty_something();
    ASSERT_TRUE(sixty);
    test_peer::Server endpoint;
    const std::string home = endpoint.base_url(), away = std::to_string(elsewhere.port());
    const std::string sixty_tail = std::to_string(sixty->port()).substr(2);
    const std::string fine_download = home + "/d/{accountId}/{blobId}/{name}?accept={type}",
                      fine_upload = home + "/u/{accountId}/",
                      fine_events = home + "/e?types={types}&closeafter={closeafter}&ping={ping}";
    struct Case {
        const char* what;
        std::string download, upload, events, account;
    };
    const Case cases[] = {
        {"port", "http://127.0.0.1:{accountId}/d/{blobId}", fine_upload, fine_events, away},
        {"part of the port", fine_download, "http://127.0.0.1:" + away.substr(0, 2) + "{accountId}/u/", fine_events,
         away.substr(2)},
        {"port from the ping", fine_download, fine_upload, "http://127.0.0.1:{ping}" + sixty_tail + "/e?types={types}",
         "A"},
        {"scheme", "{accountId}://127.0.0.1:" + away + "/d/{blobId}", fine_upload, fine_events, "http"},
        {"part of the scheme", fine_download, "ht{accountId}://127.0.0.1:" + away + "/u/", fine_events, "tp"},
        {"port beside a user part", fine_download, "http://jana@127.0.0.1:{accountId}/u/", fine_events, away},
        {"user part", "http://{accountId}@127.0.0.1:" + away + "/d/{blobId}", fine_upload, fine_events, "jana"},
        {"host", fine_download, "http://{accountId}:" + away + "/u/", fine_events, "127.0.0.1"},
        {"part of the host", "http://127.0.0.{accountId}:" + away + "/d/{blobId}", fine_upload, fine_events, "1"},
        {"an account id with a user part", "http://127.0.0.1:{accountId}/d/{blobId}", fine_upload, fine_events,
         "1@127.0.0.1:" + away},
        {"an account id with a port", fine_download, "http://127.0.0.1{accountId}/u/", fine_events, "x:" + away},
    };
    const Case* shown = &cases[0];
    auto session_of = [&](const Case& c) {
        jsonkit::Object o{{"username", jsonkit::Value("u")},
                          {"apiUrl", jsonkit::Value(home + "/api/")},
                          {"downloadUrl", jsonkit::Value(c.download)},
                          {"uploadUrl", jsonkit::Value(c.upload)},
                          {"eventSourceUrl", jsonkit::Value(c.events)},
                          {"state", jsonkit::Value("s")},
                          {"primaryAccounts", object({{std::string(jmap::kMail), jsonkit::Value(c.account)}})}};
        return jsonkit::to_string(jsonkit::Value(std::move(o)));
    };
    endpoint.on("GET", "/.well-known/jmap",
                [&](const test_peer::Request&) { return test_peer::Response::json(200, session_of(*shown)); });
    // What the account does with a client: its requests, an attachment sent
    // and one fetched (and its event stream, from a session taken).
    auto use = [&](const jmap::Client& client, const std::string& account, bool stream) {
        std::vector<std::string> failures;
        auto note = [&](const auto& result) {
            if (!result)
                failures.push_back(result.error().text());
        };
        note(client.call({std::string(jmap::kMail)}, {}));
        note(client.upload(account, "x", "text/plain"));
        note(client.download(account, "B", "n", "text/plain"));
        note(client.download(account, "B", "n", "text/plain", [](std::string_view) { return true; }));
        if (stream) {
            push::Receiver notices = push::listen(client, account);
            (void)sixty->wait_requests(1, 3s); // what a stream there would have been sent by now
        }
        return failures;
    };
    for (const Case& c : cases) {
        shown = &c;
        for (const jmap::Auth& auth : {jmap::Auth::basic("jana", "heslo"), jmap::Auth::bearer("tym-schranka")}) {
            auto client = jmap::Client::session(auth, home);
            if (client)
                (void)use(*client, c.account, true);
            ASSERT_FALSE(client.ok()) << c.what;
            EXPECT_EQ(client.error().kind, Error::Kind::Server) << c.what;
            EXPECT_TRUE(client.error().first.starts_with("the session sends requests to another server: "))
                << c.what << ": " << client.error().text();
        }
        auto record = jmap::read_session(session_of(c));
        ASSERT_TRUE(record.ok()) << record.error();
        const jmap::Client unchecked =
            jmap::testing::Unchecked::client(std::move(*record), jmap::Auth::basic("jana", "heslo"), home);
        const std::vector<std::string> failures = use(unchecked, c.account, false);
        // The API address is the endpoint's: its request goes (and is not
        // understood there); of the blobs, the one with the hostile template
        // fails before it is sent.
        EXPECT_GE(failures.size(), 2u) << c.what;
        for (const std::string& f : failures)
            EXPECT_TRUE(f.find("another server") != std::string::npos || f.find("not an address") != std::string::npos ||
                        f.find("answered 404") != std::string::npos)
                << c.what << ": " << f;
        // The stream's address passes the same check before the listener
        // sends anything.
        auto url = unchecked.event_source("Email,Mailbox", 60);
        ASSERT_TRUE(url);
        http::Request stream;
        stream.url = *url;
        const bool hostile_stream = c.events != fine_events;
        EXPECT_EQ(unchecked.authorised(stream).has_value(), hostile_stream) << c.what << ": " << *url;
        EXPECT_EQ(stream.headers.empty(), hostile_stream) << c.what;
    }
    EXPECT_TRUE(elsewhere.requests().empty()) << elsewhere.requests().front().target << " "
                                              << elsewhere.requests().front().header("authorization").value_or("");
    EXPECT_TRUE(sixty->requests().empty()) << sixty->requests().front().header("authorization").value_or("");
}

} // namespace

namespace {

// An upload and a download have their 300 s for the whole exchange: a
// server that takes longer than the other requests' silence limit to answer
// is still waited for, where an API request is given up.
TEST(JmapBlobs, AnAnswerLongInComingIsWaitedFor) {
    test_peer::Server server;
    const auto held = [](test_peer::Response answer) {
        return [answer](const test_peer::Request&) {
            std::this_thread::sleep_for(900ms);
            return answer;
        };
    };
    server.on("POST", "/u/A/",
              held(test_peer::Response::json(200, R"({"accountId":"A","blobId":"B7","type":"text/plain","size":1})")));
    server.on("POST", "/api/", held(test_peer::Response::json(200, R"({"methodResponses":[],"sessionState":"s"})")));
    server.on("GET", "/d/A/B7", held(test_peer::Response::text(200, "x")));
    jmap::Session session;
    session.username = "u";
    session.api_url = server.base_url() + "/api/";
    session.upload_url = server.base_url() + "/u/{accountId}/";
    session.download_url = server.base_url() + "/d/{accountId}/{blobId}";
    session.state = "s";
    auto client = jmap::testing::Unchecked::client(session, jmap::Auth::basic("jana", "heslo"), server.base_url());
    jmap::testing::set_stall(300ms);
    auto uploaded = client.upload("A", "x", "text/plain");
    auto downloaded = client.download("A", "B7", "x", "text/plain");
    auto called = client.call({std::string(jmap::kMail)}, {});
    jmap::testing::set_stall(60s);
    ASSERT_TRUE(uploaded.ok()) << uploaded.error().text();
    EXPECT_EQ(*uploaded, "B7");
    ASSERT_TRUE(downloaded.ok()) << downloaded.error().text();
    EXPECT_EQ(*downloaded, "x");
    ASSERT_FALSE(called.ok());
    EXPECT_EQ(called.error().kind, Error::Kind::Unreachable) << called.error().text();
}

} // namespace

namespace {

using namespace core_mail;

// An API address that redirects within the session's origin is followed,
// the request and its credentials going along; one that redirects to
// another origin is not, and the server there sees nothing.
TEST(JmapRequests, ARedirectWithinTheOriginIsFollowed) {
    test_peer::Server server;
    test_peer::Server elsewhere;
    server.on("POST", "/api/", [](const test_peer::Request&) { return test_peer::Response::redirect(307, "/real/"); });
    server.on("POST", "/real/", [](const test_peer::Request&) {
        return test_peer::Response::json(200, R"({"methodResponses":[["Core/echo",{},"0"]],"sessionState":"s"})");
    });
    const std::string away = elsewhere.base_url() + "/real/";
    server.on("POST", "/away/", [away](const test_peer::Request&) { return test_peer::Response::redirect(308, away); });
    jmap::Session session;
    session.username = "u";
    session.api_url = server.base_url() + "/api/";
    session.state = "s";
    auto client = jmap::testing::Unchecked::client(session, jmap::Auth::basic("jana", "heslo"), server.base_url());
    std::vector<jmap::Call> calls;
    calls.push_back(jmap::Call::make("Core/echo", jsonkit::Object{}, "0"));
    auto called = client.call({std::string(jmap::kMail)}, calls);
    ASSERT_TRUE(called.ok()) << called.error().text();
    EXPECT_TRUE(called->get("0").ok());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].path, "/real/");
    EXPECT_EQ(requests[1].body, requests[0].body);
    EXPECT_TRUE(requests[1].header("authorization"));

    session.api_url = server.base_url() + "/away/";
    auto sent_away = jmap::testing::Unchecked::client(session, jmap::Auth::basic("jana", "heslo"), server.base_url())
                         .call({std::string(jmap::kMail)}, calls);
    ASSERT_FALSE(sent_away.ok());
    EXPECT_NE(sent_away.error().first.find("not followed"), std::string::npos) << sent_away.error().text();
    EXPECT_TRUE(elsewhere.requests().empty());
}

} // namespace
