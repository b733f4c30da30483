#pragma once
// The backend of one IMAP account: its settings and password, the one
// signed-in connection that its operations share (one after another), and
// the operations on it. The calls wait for the mail runtime to finish them;
// call them from any thread but the runtime's own.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core_base/result.hpp"
#include "core_mail/error.hpp"
#include "core_mail/records.hpp"

namespace core_mail::imap {

struct Folders {
    std::vector<mail::Mailbox> list;
    std::string state;
};

struct Refreshed {
    std::vector<mail::Summary> fetched;
    std::vector<std::pair<std::string, std::map<std::string, bool>>> flagged;
    std::vector<std::string> gone;
    bool reset = false;
};

// What the server offers, as the signed-in connection remembered it.
struct Offers {
    bool moves = false;
    bool uidplus = false;
    bool literal_plus = false;
    bool idle = false;
};

struct Inner;

class Imap {
public:
    Imap(account::ImapSettings settings, std::string password);

    std::string password() const;
    void set_password(std::string password);
    std::vector<mail::Identity> identities() const;
    const account::ImapSettings& settings() const;

    // Signs in (or reuses the signed-in connection) and tells what the
    // server offers.
    core_base::Result<Offers, Error> check() const;
    core_base::Result<Folders, Error> list_folders() const;
    // The folder's UIDVALIDITY (0 when the server gives none).
    core_base::Result<std::uint32_t, Error> select(const std::string& folder) const;
    // What changed in the folder since its messages with these ids were cached.
    core_base::Result<Refreshed, Error> refresh(const std::string& folder, const std::vector<std::string>& cached) const;
    core_base::Result<std::vector<mail::Summary>, Error>
    summaries(const std::string& folder, const std::vector<std::uint32_t>& uids, std::uint32_t validity) const;

private:
    std::shared_ptr<Inner> inner_;
};

} // namespace core_mail::imap
