#pragma once
// A JMAP mail server for tests, over TLS on loopback: one user ("jana",
// password "heslo") with one mail account ("A1"), mailboxes with roles, the
// session resource behind a redirect from the well-known address, the mail
// and submission methods a client sends (Mailbox/get and /changes,
// Email/query, /get, /changes and /set, EmailSubmission/set, Identity/get),
// blob upload and download, and an event stream that sends a state event
// after every change and a ping in between. Its event lines end in CR LF and
// each event goes out in two pieces cut inside a character, as a network may
// cut them. Tests change the store as another client would, and read it back.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jsonkit/value.hpp"
#include "test_peer/server.hpp"

namespace test_mail {

class JmapServer {
public:
    static constexpr const char* kUser = "jana";
    static constexpr const char* kPassword = "heslo";
    static constexpr const char* kAccount = "A1";

    explicit JmapServer(const test_peer::TestCa& ca);
    ~JmapServer();
    JmapServer(const JmapServer&) = delete;
    JmapServer& operator=(const JmapServer&) = delete;

    // "https://localhost:{port}": the account's endpoint.
    std::string endpoint() const;

    // The mailbox id of a role ("inbox", "drafts", "sent", "trash", "archive").
    std::string mailbox(const std::string& role) const;

    struct Mail {
        std::string mailbox_role = "inbox";
        std::string subject;
        std::string from = "petr@example.test";
        std::string text{};
        std::string received_at{}; // "2026-12-01T10:00:00Z"
        std::vector<std::string> keywords{};
        // An attachment: its name, type and bytes.
        std::optional<std::string> attachment_name{};
        std::string attachment_type = "application/pdf";
        std::string attachment_bytes{};
        // An HTML body beside the text, and pictures it shows by content id.
        std::optional<std::string> html{};
        struct Picture {
            std::string cid;
            std::string type;
            std::string bytes;
        };
        std::vector<Picture> pictures{};
    };
    // Delivers a message as the mail system would; its id.
    std::string deliver(const Mail& mail);

    // The Email as the store holds it (all properties), or null.
    jsonkit::Value email(const std::string& id) const;
    std::vector<std::string> email_ids() const;
    // The bytes of a blob, or none.
    std::optional<std::string> blob(const std::string& id) const;
    // The EmailSubmission objects made so far.
    std::vector<jsonkit::Value> submissions() const;

    // A cue: answer every request with 401.
    void refuse_all(bool refuse);
    // A cue: "Mailbox/changes" or "Email/changes" is answered with the
    // method error "cannotCalculateChanges" while it is on.
    void cannot_calculate(const std::string& method, bool on);
    // A cue: "Mailbox/changes" and "Email/changes" always say that more
    // changes wait, as a server whose state never settles does: with nothing
    // changed and the state asked about (Same), with nothing changed and a
    // new state every time (Fresh), or with every mailbox and message named
    // updated and a new state every time (Busy). Off answers from the store.
    enum class Unsettled { Off, Same, Fresh, Busy };
    void never_settle(Unsettled how);
    // A cue: every Email/get answer also lists a message the store does not
    // hold and nobody asked for (the first delivered one under the id
    // kUnasked and the subject "Cizí"), as a server that answers beyond the
    // ids asked does.
    static constexpr const char* kUnasked = "Mcizi";
    void answer_unasked(bool on);
    // Bearer tokens the check accepts sign in as the user too (a team
    // server's mail tokens).
    void accept_bearer(std::function<bool(const std::string&)> check);
    // The address the session resource names for the API, upload, download
    // and event stream (a relay in front of the server); its own by default.
    void advertise(std::string base);
    // The time between two pings of an event stream.
    void ping_every(std::chrono::milliseconds every);

    std::vector<test_peer::Request> requests() const;
    // The event streams that have begun: each tells what changes after it
    // was counted.
    std::size_t streams_opened() const;

    struct Store;

private:
    std::unique_ptr<test_peer::Server> http_;
    std::shared_ptr<Store> store_;
};

} // namespace test_mail
