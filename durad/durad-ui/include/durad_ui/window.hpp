#pragma once
// The mail window: a ribbon, the folder tree of every shown account, the
// message list, the reading pane or the people view, the account page and
// a status bar. This header holds its state, its construction and account
// membership, what it shows (folder, selection), the mail client's start-up
// (`init`), and what the window does after each mail action: once the
// action has ended, the account is asked to synchronise (whether the action
// went or not), and a failure is logged.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core_mail/actions.hpp"
#include "core_mail/backend.hpp"
#include "core_mail/records.hpp"
#include "core_mail/session.hpp"
#include "durad_ui/account.hpp"
#include "durad_ui/actions.hpp"
#include "durad_ui/messages.hpp"
#include "durad_ui/people.hpp"
#include "durad_ui/reading.hpp"
#include "durad_ui/runtime.hpp"
#include "gui/handles.hpp"

namespace kit {
class InputState;
}
namespace richtext {
class RichText;
}
namespace durad_ui::compose {
enum class Kind : std::uint8_t;
}

namespace durad_ui::window {

// Once, before any mail view exists: the mail runtime, the rich-text
// editor's keys (unless the app bound them already), the compose window's
// keys and the mail window's seventeen bindings.
void init(gui::App& app);

// The message the actions work on.
struct CurrentMessage {
    std::string message_id;
    gui::Entity<account::Account> account;
    // The folder the message is taken to lie in.
    core_mail::mail::Mailbox mailbox;
};

enum class Module : std::uint8_t { Mail, People };

// How a command changes one keyword of the selected message.
enum class LabelMode : std::uint8_t { Clear = 0, Set = 1, Toggle = 2 };

// The two filters of the message list.
enum class ListFilter : std::uint8_t { Unread, Flagged };

class MailWindow;
// The keyword changes still to be sent, one after the other.
struct LabelQueue;

// What a row's context menu needs to know of the message it opened for.
struct RowMenuState {
    enum class Seen : std::uint8_t { Unread = 0, Read = 1, Unknown = 2 };
    // Unknown when the row is not in the list.
    Seen seen = Seen::Unknown;
    // The message's account has a folder with the role "archive".
    bool archivable = false;
    gui::WeakEntity<MailWindow> window;
};

class MailWindow {
public:
    using Cx = gui::Context<MailWindow>;
    using AccountHandle = gui::Entity<account::Account>;

    // The window over the opened accounts; it opens the first inbox it finds.
    static MailWindow create(std::vector<AccountHandle> accounts, gui::Window& window, Cx& cx);
    // The same where no window is at hand (a task that opens the mail place):
    // nothing of the window is needed to build it.
    static MailWindow create(std::vector<AccountHandle> accounts, Cx& cx);

    // The account chosen on the account page; an index past the accounts
    // counts as none.
    std::optional<std::size_t> selected_account;
    // In the order they were added; at most one per account id.
    std::vector<AccountHandle> accounts;
    std::vector<gui::Subscription> subscriptions;
    // The folder the message list shows: its account and mailbox id.
    std::optional<std::pair<AccountHandle, std::string>> current_folder;
    // The root element's focus (key context "DuradWindow").
    gui::FocusHandle focus;
    // Its key context is "DuradList".
    gui::Entity<messages::MessageList> list;
    gui::Entity<reading::ReadingPane> reading;
    gui::Entity<kit::InputState> search;
    gui::Entity<people::PeopleView> people;
    // The e-mail signature's editor on the account page.
    gui::Entity<richtext::RichText> signature;
    // Installed by the app: start signing in to a new account, and remove one.
    // The first is named to pair with the second: the window asks for an
    // account to be added or removed, and the app decides how.
    std::shared_ptr<const std::function<void(gui::App&)>> on_add_account;
    std::shared_ptr<const std::function<void(AccountHandle, gui::App&)>> on_remove_account;
    // 1 is the tab "Domů".
    std::size_t ribbon_tab = 1;
    Module module = Module::Mail;
    // Keyword changes go to the cache and the server in the order they were
    // made: each starts once the one before has ended.
    std::shared_ptr<LabelQueue> labels;

    // --- membership ---
    // Adds a signed-in account in place of any with the same id.
    void add_account(AccountHandle account, Cx& cx);
    void remove_account(const std::string& id, Cx& cx);
    // When no folder is shown: the first inbox of the accounts in order.
    void open_first_inbox(Cx& cx);
    // The list's note: the trouble text of the shown folder's account, or
    // with no folder shown, of the first account in trouble.
    void refresh_note(Cx& cx);
    void watch_account(const AccountHandle& account, Cx& cx);
    // The account chosen on the account page, if the index is still valid.
    std::optional<AccountHandle> chosen_account() const;

    // --- what is shown ---
    void open_folder(const AccountHandle& account, const core_mail::mail::Mailbox& mailbox, Cx& cx);
    // The folder the user went to (its row, the inbox jump): the list starts
    // without a selection, even when that folder is the one shown.
    void go_to_folder(const AccountHandle& account, const core_mail::mail::Mailbox& mailbox, Cx& cx);
    std::optional<CurrentMessage> current_message(gui::App& app) const;
    // Opens the selected row in the reading pane unless it is shown already.
    void open_selected(Cx& cx);
    // After a move or deletion: the row goes and the pane shows what the
    // list selects next.
    void drop_message(const std::string& id, Cx& cx);
    // The inbox of the shown folder's account, else of the first account
    // that has one.
    void go_to_inbox(Cx& cx);
    // Asks every account's session to synchronise now.
    void send_receive(gui::App& app) const;

    // --- the message commands (keys, ribbon and menus) ---
    // Changes the current message's keywords in order: its rows show them
    // at once, the server and the cache get them off the UI thread.
    void label_selected(std::vector<core_mail::labels::Change> changes, Cx& cx);
    // Moves the current message to the target folder of its account;
    // nothing into its own folder, into or out of the outbox, or while
    // the account has no connection.
    void move_to(const core_mail::mail::Mailbox& target, Cx& cx);
    // To the account's archive, when it has one.
    void archive_selected(Cx& cx);
    // A queued message leaves the outbox; any other goes to the account's
    // Trash, and one in the Trash (or of an account without one) is
    // deleted for good once the user confirms.
    void delete_selected(gui::Window& window, Cx& cx);
    // The confirmed deletion for good; nothing while the account has no
    // connection.
    void delete_for_good(const AccountHandle& account, const std::string& id, Cx& cx);
    // An empty compose window from the account a new message goes from.
    void new_mail(Cx& cx);
    // The account a new message goes from: the shown folder's account when
    // it is connected, else the first connected account, else the shown
    // folder's account, else the first one; none without accounts.
    std::optional<AccountHandle> writing_account(gui::App& app) const;
    // Sets a filter of the list (its rows load anew when it changed); the
    // selection and the reading pane are cleared either way.
    void filter_list(ListFilter filter, bool on, Cx& cx);
    // Before a row's context menu opens: the row is selected and opened in
    // the reading pane, and the menu learns its read state and whether it
    // can be archived.
    RowMenuState prepare_row_menu(const std::string& id, Cx& cx);

    // Drawn by the window's root view (ribbon, panes, status bar).
    gui::AnyElement render(gui::Window& window, Cx& cx);
};

// Moves the list's selection by `step` rows (+1 next, -1 previous; with no
// selection the first row) and opens it.
void on_open_selected(MailWindow& window, std::int64_t step, MailWindow::Cx& cx);

// One keyword of the selected row: cleared, set, or toggled by whether the
// row carries it now. Nothing without a selected row.
void on_label_selected(MailWindow& window, const std::string& keyword, LabelMode mode, MailWindow::Cx& cx);

// What the window does with an account's announcement.
void on_account_event(MailWindow& window, const MailWindow::AccountHandle& account, account::AccountEvent event,
                      MailWindow::Cx& cx);

namespace detail {
void after(const core_mail::session::Session& session, const std::string* failure);
// An action's outcome with the engine's own text of its failure: the
// after-action task logs it, and nothing of it is shown to the user.
core_base::Result<void, std::string> logged_text(core_base::Result<void, core_mail::Error> done);
}

// The after-action task of an action's join handle over the account
// session's command sender; detached, it runs to its end.
template <class T> void refresh(gui::App& app, const runtime::Join<T>& action, core_mail::session::Session session) {
    runtime::run<T>(app, action, [session = std::move(session)](runtime::Outcome<T> outcome, gui::App&) {
        detail::after(session, outcome ? nullptr : &outcome.error());
    }).detach();
}

// Moves the messages from the mailbox they are in to the target (archiving,
// filing, deleting to Trash) through the account's connection; a failure in
// the engine's own words, for the after-action task's journal line.
runtime::Join<void> move_task(runtime::Runtime& rt, core_mail::mail::Backend backend, std::vector<std::string> ids,
                              std::string from, std::string to);

} // namespace durad_ui::window

namespace durad_ui::compose {

// A compose window answering or forwarding the message the reading pane
// shows, from its account; nothing unless a row is selected and the pane
// holds a loaded message (and, given `only`, that message has this id).
void open_from_view(const window::MailWindow& window, Kind kind, gui::App& app, const std::string* only = nullptr);

} // namespace durad_ui::compose
