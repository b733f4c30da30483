#pragma once
// The app side of the mail client: its start on the first visit of the mail
// place (the cache "durad.db" in the data folder, then the mail window with
// the team server's own mailbox and the accounts the user added), the
// team account's mail token, and adding, restoring and removing accounts
// for the mail window. The accounts file and its hidden list are read and
// written under one lock, whichever thread does it.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core_base/result.hpp"
#include "core_mail/account.hpp"
#include "core_mail/cache.hpp"
#include "durad_ui/account.hpp"
#include "durad_ui/sign_in.hpp"
#include "durad_ui/window.hpp"
#include "gui/app.hpp"
#include "gui/forward.hpp"

namespace sevo_app::ui {
class Sevo;
}

namespace sevo_app::durad {

// The credential-store service of the added accounts' secrets.
inline constexpr std::string_view kService = "sevo-durad";
// The journal target of the app's own mail failures.
inline constexpr const char* kJournal = "sevo_app::durad";

// The data folder of the mail cache: "sevo" in LOCALAPPDATA, else
// XDG_DATA_HOME, else HOME/.local/share, else the temporary folder. An empty
// or relative value counts as unset, as the desktop's base-directory rules
// have it: a relative one would put the mail wherever the program started.
std::filesystem::path mail_folder();
// The signed-in user's accounts file, "durad-{file key}.json" in the app's
// configuration folder.
std::filesystem::path accounts_file(std::string_view user);

// Held across every read-modify-write of the accounts file and its hidden
// list, so that an addition on the UI thread and a removal on the mail
// runtime cannot undo each other.
std::mutex& accounts_lock();

// The team account's sign-in material: on every grant, a fresh mail token
// from the team server ("{server}/core/mail/token") for the app's session
// token, which is wiped when the credentials go.
class SessionCredentials final : public core_mail::account::Credentials {
public:
    SessionCredentials(std::string server, std::string token);
    ~SessionCredentials() override;
    SessionCredentials(const SessionCredentials&) = delete;
    SessionCredentials& operator=(const SessionCredentials&) = delete;
    core_base::Result<core_mail::account::Grant, core_mail::account::Denied> grant() const override;
    const std::string& server() const { return server_; }
    const std::string& token() const { return token_; }

private:
    std::string server_;
    std::string token_;
};

// The team server's own mail account: its id is the server address, its
// label the user, its people directory the team server's with the session
// token.
gui::Entity<durad_ui::account::Account> new_account_entity(const std::string& server, const std::string& user,
                                                           std::shared_ptr<const SessionCredentials> credentials,
                                                           core_mail::cache::Cache cache, gui::App& app);

// Forgets the account everywhere: out of the accounts file (or, when the
// file does not hold it, onto the hidden list with `address`), its secret out
// of the credential store (a failure stops a password account's removal),
// and its rows and search documents out of the cache. True when it was
// hidden; else the error's text.
core_base::Result<bool, std::string> remove_account(const std::filesystem::path& accounts,
                                                    const core_mail::cache::Cache& cache, const std::string& id,
                                                    const std::string& address);

// The mail client of one app run, owned by the main window's entity.
class Durad {
public:
    core_mail::cache::Cache cache;
    std::filesystem::path accounts;
    std::string server;
    std::string user;
    std::shared_ptr<const SessionCredentials> credentials;
    std::vector<gui::Subscription> subscriptions;
    gui::Entity<durad_ui::window::MailWindow> window;
    // The sign-in dialog while it is open, and the window that shows it.
    std::optional<gui::Entity<durad_ui::sign_in::SignIn>> sign_in;
    gui::WindowId shown_in = 0;

    // The sign-in dialog, offering the hidden accounts' addresses; one open
    // before is closed.
    void open_sign_in(gui::Context<Durad>& cx);
    // What the dialog reports: a new account is remembered and shown, a
    // hidden one shown again; then the dialog closes.
    void add_account(const durad_ui::sign_in::SignInEvent& event, gui::Context<Durad>& cx);
    // Forgets the account on the mail runtime; it leaves the mail window
    // once that has ended, whether it went or not.
    void spawn_account_task(const gui::Entity<durad_ui::account::Account>& account, gui::Context<Durad>& cx);
    // Closes the dialog and gives the mail window the focus.
    void close_sign_in(gui::App& app);
};

// The first visit of the mail place: opens the cache on the mail runtime,
// then the mail window. Nothing without a user; a failure is logged, told
// in the mail place (the folder named) and leaves `mail_starting` set for
// the rest of the run, except that a folder another program works on is
// asked for again every second, and the mail opens once it is free.
void start(ui::Sevo& sevo, gui::Context<ui::Sevo>& cx);
// Builds the mail client on the open cache and hands it to the main window.
void open_window(core_mail::cache::Cache cache, const std::string& server, const std::string& token,
                 const std::string& user, gui::Window& window, gui::Context<ui::Sevo>& cx);

} // namespace sevo_app::durad
