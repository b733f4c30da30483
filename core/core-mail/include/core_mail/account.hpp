#pragma once
// The mail accounts a user added: the saved record and its JSON form, the
// accounts file with the hidden list beside it, the keys that tell accounts
// and servers apart, and the providers that turn a saved account into
// sign-in material for its session (a password from the credential store, or
// a short-lived mail token from the team server).
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core_base/result.hpp"
#include "core_mail/error.hpp"
#include "core_mail/jmap_client.hpp"
#include "core_mail/records.hpp"

namespace core_mail::people {
class Directory;
} // namespace core_mail::people

namespace core_mail::account {

using Settings = ImapSettings;

// Where an account's mail is: a JMAP server's address, or an IMAP server with
// its SMTP server.
struct Endpoint {
    std::variant<std::string, Settings> where;

    static Endpoint jmap(std::string address) { return {std::move(address)}; }
    static Endpoint imap(Settings settings) { return {std::move(settings)}; }
    const std::string* jmap_address() const { return std::get_if<std::string>(&where); }
    const Settings* imap_settings() const { return std::get_if<Settings>(&where); }
    bool operator==(const Endpoint&) const = default;
};

// The mail-server part of a saved account.
struct Mailbox {
    Endpoint endpoint;
    std::string user;
    bool operator==(const Mailbox&) const = default;
};

// One saved account. A mail-server account has a mailbox part; `server` is
// then its mailbox key (and the credential-store name of its password). A
// team-server account has none: `server` is the team server's address as
// typed (the credential-store name of the team-server sign-in) and `core`
// the base of its mail interface, to which "/mail/token" is appended.
struct Saved;

// How long a grant may be used, and what it gives.
struct Grant {
    Endpoint endpoint;
    jmap::Auth auth;
    std::optional<std::chrono::seconds> valid_for; // none: until further notice
};

// Sign-in material for a session; every call asks afresh. It waits for the
// credential store and the network, so the session calls it from its own
// thread.
class Credentials {
public:
    virtual ~Credentials() = default;
    virtual core_base::Result<Grant, Denied> grant() const = 0;
};

struct Saved {
    std::string server;
    std::string core;
    std::string name;
    std::optional<Mailbox> mailbox;

    // The provider for the account, reading from the store's `service`. No
    // HTTP client is handed in, here or to `directory`: the team server's
    // requests go through jmap::exchange, whose address rule keeps the
    // token off the network in the clear.
    std::shared_ptr<const Credentials> credentials(std::string service) const;
    // The team server's people search for a team-server account, signed in
    // with the sign-in kept in the store's `service`; none for a mail-server
    // account.
    std::shared_ptr<const people::Directory> directory(std::string service) const;
    // Whether the two are one account (a re-added one replaces the old).
    static bool same(const Saved& a, const Saved& b);
    // The text shown for the account.
    std::string label() const;
    bool operator==(const Saved&) const = default;
};

// A mail-server account's password, from the credential store.
class PasswordCredentials final : public Credentials {
public:
    PasswordCredentials(std::string server, std::string user, Endpoint endpoint, std::string service)
        : server_(std::move(server)), user_(std::move(user)), endpoint_(std::move(endpoint)),
          service_(std::move(service)) {}
    core_base::Result<Grant, Denied> grant() const override;

private:
    std::string server_, user_;
    Endpoint endpoint_;
    std::string service_;
};

// A team-server account's mail token, asked for with the stored team-server
// sign-in (https only; http to this machine).
class CoreCredentials final : public Credentials {
public:
    CoreCredentials(std::string core, std::string server, std::string service)
        : core_(std::move(core)), server_(std::move(server)), service_(std::move(service)) {}
    core_base::Result<Grant, Denied> grant() const override;

private:
    std::string core_, server_, service_;
};

// The team server's answer to the mail-token request.
struct MailToken {
    std::string access_token;
    std::uint64_t expires_in = 0;
    std::optional<std::string> jmap;

    MailToken() = default;
    MailToken(const MailToken&) = default;
    MailToken& operator=(const MailToken&) = default;
    ~MailToken();
};

// How long a token that runs out after `expires_in` seconds is used: 90
// seconds less, at least 30.
std::chrono::seconds token_lifetime(std::uint64_t expires_in);

// Asks the team server's mail interface at `core` ("/mail/token" appended)
// for a mail token with the team-server sign-in `bearer` (https only; http
// to this machine), within 20 seconds; the bearer is wiped.
core_base::Result<Grant, Denied> mail_token(const std::string& core, std::string bearer);

// The JSON forms. Reading failures are the JSON reader's texts.
core_base::Result<Saved, std::string> read_saved(std::string_view json);
core_base::Result<std::vector<Saved>, std::string> read_list(std::string_view json);
core_base::Result<MailToken, std::string> read_token(std::string_view json);
// Pretty-printed with two spaces; the mailbox part is left out when absent.
std::string written(const std::vector<Saved>& accounts);

// --- the accounts file and the hidden list --------------------------------------

struct Hidden {
    std::string id;
    std::string address; // trimmed, lower case
    bool operator==(const Hidden&) const = default;
};

// The hidden list's path: the accounts file's extension replaced by
// "hidden.json" ("durad-x.json" -> "durad-x.hidden.json").
std::filesystem::path hidden_path(const std::filesystem::path& accounts);

// The accounts in file order; empty when the file is missing or does not
// read (a file that does not read is kept beside as "….broken" before the
// next write replaces it).
std::vector<Saved> load(const std::filesystem::path& path);
// Replaces the file whole (a synced temporary file renamed over it, 0600).
// A failure is logged and returned; the old file is then as it was.
core_base::Result<void, Error> save(const std::filesystem::path& path, const std::vector<Saved>& accounts);
// Puts the account at the end, in place of every entry that is the same.
core_base::Result<void, Error> remember(const std::filesystem::path& path, const Saved& account);

std::vector<Hidden> hidden(const std::filesystem::path& path);
// Hides the account by its key, with its address trimmed and lower-cased.
core_base::Result<void, Error> hide(const std::filesystem::path& path, std::string_view id,
                                    std::string_view address);
// Takes the first entry with the address out of the hidden list; nothing
// (and no write) when none has it.
std::optional<Hidden> unhide(const std::filesystem::path& path, std::string_view address);
bool is_hidden(const std::filesystem::path& path, std::string_view id);
// The saved accounts that are not hidden, in file order.
std::vector<Saved> shown(const std::filesystem::path& path);

// --- keys ---------------------------------------------------------------------

// The text that identifies an account's server: a JMAP address as it is;
// "imaps://{host in lower case}:{port}" for IMAP.
std::string place(const Endpoint& endpoint);
// "mailbox:{address trimmed and lower-cased} {place}".
std::string mailbox_key(std::string_view address, const Endpoint& endpoint);
// The server's host name for display.
std::string server_name(const Endpoint& endpoint);
// One label per (name, detail): the name, or "{} ({})" when the name occurs
// more than once (trimmed, ignoring ASCII case) and the detail is not empty.
std::vector<std::string> names(const std::vector<std::pair<std::string, std::string>>& entries);

} // namespace core_mail::account
