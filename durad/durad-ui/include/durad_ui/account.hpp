#pragma once
// One shown mail account: the UI-side twin of the account's running mail
// session. Creating it starts the session; its event pump brings every
// session event back to the UI thread, folds it into the account's fields
// and announces what changed. The views read the fields to draw folders,
// status and counts; the mail operations take the backend and the cache
// from here. Beside it, the Czech texts of folder names, mail failures and
// account trouble.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_mail/account.hpp"
#include "core_mail/backend.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/error.hpp"
#include "core_mail/records.hpp"
#include "core_mail/session.hpp"
#include "gui/app.hpp"

namespace core_mail::people {
class Directory;
}

namespace durad_ui::account {

// What an account announces to its subscribers (the mail window).
enum class AccountEvent : std::uint8_t {
    Messages = 0,  // the account's messages changed or new mail came in
    Mailboxes = 2, // the folder list, its counts or the outbox count changed
    Status = 4,    // `status` changed
};

class Account {
public:
    // Starts the account's session at once and the pump that carries its
    // events here.
    static Account create(std::string id, std::string label,
                          std::shared_ptr<const core_mail::account::Credentials> credentials,
                          core_mail::cache::Cache cache, gui::Context<Account>& cx);

    // The saved account's id: its key in the accounts file and in the cache.
    std::string id;
    std::string label;
    core_mail::cache::Cache cache;
    // The session's live connection; none until the session has connected.
    std::optional<core_mail::mail::Backend> backend;
    // In the order the session sorted them.
    std::vector<core_mail::mail::Mailbox> mailboxes;
    // Folders left out of `mailboxes` as they do not read: the folder tree
    // says so under the account.
    std::uint64_t unreadable_folders = 0;
    std::vector<core_mail::mail::Identity> identities;
    core_mail::session::Status status;
    // The server's name as the session reported it on connecting.
    std::optional<std::string> server;
    core_mail::session::Session session;
    // Dropping the account drops the pump and with it the session's events.
    gui::Task pump;
    // The team server's people directory, for accounts tied to it.
    std::shared_ptr<const core_mail::people::Directory> directory;
    std::uint64_t outbox_count = 0;
    // Of the queued messages, those their servers refused for good.
    std::uint64_t outbox_refused = 0;
    // A pass the user asked for that has not told its end yet: the session
    // stays ready through a pass, so without it a pass held by a silent
    // server would show the folders as current until its limit ran out.
    bool pass_asked = false;

    // The made-up folder that stands for the outbox in the folder tree.
    core_mail::mail::Mailbox outbox() const;

    // Folds one session event into the fields and announces the change.
    void apply_event(core_mail::session::Event event, gui::Context<Account>& cx);

    // Asks the session to send the queued messages now (it synchronises
    // afterwards); nothing once the session has ended.
    void send_outbox() const;
    // Asks the session to synchronise now; nothing once it has ended.
    void synchronise() const;
    // The same for a pass the user asked for, which the status bar shows as
    // under way until the pass's outcome or a new status comes.
    void synchronise_asked(gui::Context<Account>& cx);

private:
    Account(std::string id, std::string label, core_mail::cache::Cache cache, core_mail::session::Session session,
            core_mail::session::Events events);
    // The receiving end of the session's events: dropping it with the
    // account tells the session that nobody listens any more.
    std::shared_ptr<core_mail::session::Events> events_;
};

// The name shown for a folder: a fixed Czech name for the common roles
// (compared exactly), else the folder's own name.
std::string folder_name(const core_mail::mail::Mailbox& mailbox);

// The folders as the folder tree nests them, for lists that pick one (the
// move menu, the rules dialog): each folder after its parent, with its
// shown name set in by a wide space per level it lies under. A folder whose
// parent is not in the list stands at the top; each folder comes once.
std::vector<std::pair<core_mail::mail::Mailbox, std::string>>
nested_names(const std::vector<core_mail::mail::Mailbox>& mailboxes);

// The first folder of the list with the role ("inbox", "trash", …): every
// road that goes to a folder by its role takes the same one.
const core_mail::mail::Mailbox* first_with_role(const std::vector<core_mail::mail::Mailbox>& mailboxes,
                                                std::string_view role);

// The text shown for a mail failure.
std::string words(const core_mail::Error& error);
// What a queued message held back for good shows: one its server refused,
// that it will not go and the server's reason; one its server was given and
// never answered, that it may have been delivered and goes again only at
// the user's word.
std::string refusal_text(const core_mail::Error& error);

// The text of an account's trouble (no final full stop).
std::string trouble(const core_mail::session::Trouble& trouble);
// The trouble text of a status, none unless it is in trouble.
std::optional<std::string> trouble_text(const core_mail::session::Status& status);

} // namespace durad_ui::account
