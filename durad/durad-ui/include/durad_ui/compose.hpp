#pragma once
// The compose window: one message written in a window of its own (a new
// message, a reply, a reply to all or a forward), its recipients, the name
// check against the account's people, attached files, and the send: at
// once through the account's connection when it has one and an identity to
// send as, else queued in the cache's outbox for the account's session to
// send once it connects.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core_base/result.hpp"
#include "core_mail/backend.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/files.hpp"
#include "core_mail/mail.hpp"
#include "core_mail/people.hpp"
#include "durad_ui/actions.hpp"
#include "durad_ui/runtime.hpp"
#include "gui/handles.hpp"
#include "gui/latest.hpp"

namespace durad_ui::account {
class Account;
}
namespace kit {
class InputState;
}
namespace richtext {
class RichText;
}

namespace durad_ui::compose {

// What a compose window is opened for.
enum class Kind : std::uint8_t { New = 0, Reply = 1, ReplyAll = 2, Forward = 3 };
using Mode = Kind;

// The three recipient fields.
enum class Field : std::uint8_t { To = 0, Cc = 1, Bcc = 2 };

// The compose window's keys (context "DuradCompose"): Alt+S and Ctrl+Enter
// send, Ctrl+K checks the names.
void bind_keys(gui::App& app);

// The window's title for what it is opened for.
std::string title(Kind kind);

// Opens a compose window from the account, answering or forwarding the
// message when one is given (a new message drops it), addressed to `to`
// when given.
void open(const gui::Entity<account::Account>& account, Kind kind, std::optional<core_mail::mail::Message> message,
          std::optional<std::string> to, gui::App& app);

// One line of the header above a quoted message: "<p><b>label:</b> value</p>"
// with the value's "&", "<" and ">" escaped (the label as given).
std::string header_line(std::string_view label, std::string_view value);

// The block that stands for the original in a reply or forward: a rule of
// underscores, the "Od", "Odesláno", "Komu" and "Předmět" lines (the time
// in the local zone), then the original's body (HTML cleaned with remote
// pictures dropped, else the plain text as HTML).
std::string quote_block(const core_mail::mail::Message& original);

class Compose {
public:
    using Cx = gui::Context<Compose>;

    // Filled for the mode (recipients, subject, quote) in the given window;
    // the signature's load starts here.
    static Compose create(gui::Entity<account::Account> account, Kind kind,
                          std::optional<core_mail::mail::Message> original, std::optional<std::string> to,
                          gui::Window& window, Cx& cx);

    gui::Entity<account::Account> account;
    Kind mode = Kind::New;
    std::optional<core_mail::mail::Message> original;
    gui::Entity<kit::InputState> to, cc, bcc, subject;
    gui::Entity<richtext::RichText> body;
    std::vector<core_mail::files::Picked> attachments;
    // The original's files a forward carries (inline pictures aside), sent
    // from where the server keeps them; the user may remove them.
    std::vector<core_mail::mail::Attachment> forwarded;
    std::optional<std::string> signature;
    // The line under the fields: what the last action that set it says;
    // an answer that comes later changes it only while no newer one has.
    gui::Latest<std::string> note;
    gui::FocusHandle focus_handle;
    std::uint64_t ribbon_tab = 1;
    std::uint8_t table_rows = 0, table_cols = 0;
    bool table_picker_open = false;
    bool show_bcc = false;
    bool sending = false;
    std::vector<gui::Subscription> subscriptions;
    // The window the entity is the root of; closed after a send.
    std::optional<gui::WindowId> window;
    // Whether the body is still as it was built or last loaded: a signature
    // that arrives later replaces only such a body.
    std::uint64_t loaded_changes = 0;
    // The texts of the four fields as the window opened with them.
    std::vector<std::string> opened_texts;
    // The user chose to close the window with its message unsent.
    bool discarded = false;
    // The message of the last send that failed: the window then holds a
    // message the user meant to go, which a quit puts in the outbox rather
    // than lose.
    std::optional<core_mail::outbox::Pending> unsent;

    void set_note(std::string text, Cx& cx);
    void clear_note(Cx& cx);

    // The message the window holds, as a queued record: the recipients
    // checked, the body written; else the note that says what is wrong.
    core_base::Result<core_mail::outbox::Pending, std::string> written(gui::App& app) const;
    // The send: recipients checked, the body written, the record handed to
    // the mail runtime; the window closes when it went (or was queued).
    void send(Cx& cx);
    // After a send that failed: the message is kept, and the application's
    // quit puts what the window then holds into the account's outbox.
    void keep_at_quit(core_mail::outbox::Pending failed, Cx& cx);
    // The typed names of the three fields looked up and made chips.
    void check_names(Cx& cx);
    // A picked person appended to a field as a chip.
    void add_recipient(Field field, const std::string& name, const std::string& email, Cx& cx);
    // The file dialog, then each chosen file appended.
    void attach_files(Cx& cx);
    // The chosen paths appended in order once the mail runtime has looked
    // at them (a failure sets the note).
    void attach_paths(const std::vector<std::string>& paths, Cx& cx);
    void remove_attachment(std::size_t index, Cx& cx);
    void remove_forwarded(std::size_t index, Cx& cx);
    // Whether closing the window now would lose what the user wrote: a
    // field, the body or the files changed since the window opened (and
    // the message has not gone).
    bool has_unsent_changes(gui::App& app) const;
    // The address book for this window.
    void open_address_book(gui::Window& window, Cx& cx);

    const gui::Entity<kit::InputState>& field(Field f) const;
    // The HTML made the whole body, with an empty first line for the caret.
    void load_body(const std::string& html, Cx& cx);

    gui::AnyElement render(gui::Window& window, Cx& cx);
};

// The file dialog for one picture of the compose window, inserted in its
// body at the caret once chosen (a file of at most 32 MiB; anything else
// inserts nothing, a dismissed dialog nothing either).
void prompt_files(const gui::WeakEntity<Compose>& compose, gui::App& app);

struct Delivery {
    std::optional<core_mail::mail::Backend> connection;
    std::optional<core_mail::mail::Identity> identity;
    core_mail::outbox::Pending message;
    std::vector<core_mail::mail::Mailbox> mailboxes;
    core_mail::cache::Cache cache;
    std::string account;
};

// How a message left the compose window: sent, or queued in the outbox to go
// when it can (no connection, or a server that could not take it for now).
enum class Delivered : std::uint8_t { Sent, Queued };
runtime::Join<Delivered> deliver(runtime::Runtime& rt, Delivery delivery);

// The name check: each typed name looked up (the directory, then cached
// mail) and resolved, one after the other, in field order. Never fails.
runtime::Join<std::vector<core_mail::people::Resolved>>
resolve_names(runtime::Runtime& rt, std::vector<std::string> names,
              std::shared_ptr<const core_mail::people::Directory> directory, core_mail::cache::Cache cache,
              std::string account);

} // namespace durad_ui::compose

