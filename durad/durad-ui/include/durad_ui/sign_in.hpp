#pragma once
// The mail sign-in dialog and its operations. The user types an e-mail
// address (the servers are discovered, then a password is tested against
// them) or a team server's address (signed in by a provider in the browser,
// or by name, password and a code). The dialog keeps the secret in the
// credential store itself and hands its owner the new account's record.
//
// The step buttons are disabled while an operation runs; only the result of
// the operation started last is applied, and none after Back: what the
// dialog shows belongs to what the user did last.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core_base/result.hpp"
#include "core_clients/native.hpp"
#include "core_clients/sign_in.hpp"
#include "core_mail/account.hpp"
#include "core_mail/discovery.hpp"
#include "gui/window.hpp"
#include "kit/input.hpp"

namespace durad_ui::sign_in {

// Proves settings typed by hand: passed; WrongPassword when a server refused
// the sign-in; Other with the words of any other failure. `user` signs in at
// a JMAP server; IMAP and SMTP use their records' own user names.
core_base::Result<void, core_clients::native::Error>
test_account(std::string user, std::string password, core_mail::account::Endpoint settings);

// The discovery of an address's mail servers, with the engine's error as the
// words the views show.
core_base::Result<core_mail::discover::Found, core_clients::native::Error>
discover(const std::string& address);

// The dialog's steps.
struct Step {
    struct Start {};
    // The team server's ways of signing in; `server` is the sign-in base.
    struct Core {
        std::string server;
        std::vector<core_clients::native::Provider> providers;
        bool password = false;
    };
    // The second factor of a password sign-in under the base `server`.
    struct Code {
        std::string server;
        std::string ticket;
    };
    // The mail password, and on demand the server settings; without `jmap`
    // the account uses IMAP and SMTP.
    struct Mail {
        bool advanced = false;
        std::optional<std::string> jmap;
        std::string address;
    };
    using Value = std::variant<Start, Core, Code, Mail>;
};

// What the dialog tells its owner. It never removes itself.
struct SignInEvent {
    // Continue with the address of a hidden account (as typed, trimmed).
    struct Existing {
        std::string address;
    };
    // An account is signed in and its secret stored.
    struct Added {
        core_mail::account::Saved saved;
    };
    // "Zrušit" on the first step.
    struct Cancelled {};
    std::variant<Existing, Added, Cancelled> what;
};

class SignIn {
public:
    using Field = gui::Entity<kit::InputState>;

    // The dialog's operations, each run on the mail runtime. Tests replace
    // them with their own; the dialog starts with the real ones.
    struct Operations {
        std::function<core_base::Result<core_mail::discover::Found, core_clients::native::Error>(
            const std::string& address)>
            discover;
        std::function<core_base::Result<void, core_clients::native::Error>(
            std::string user, std::string password, core_mail::account::Endpoint settings)>
            test_account;
        // The team-server requests get their HTTP client made on the
        // runtime's thread from the process's TLS set-up.
        core_clients::native::WaitLimits browser_limits;
    };

    // `service` is the credential-store service the secrets go under; the
    // app passes "sevo-durad", `can_cancel` true and no `start`. With a
    // `start` address the dialog continues with it as soon as the window
    // has handled its deferred work.
    static SignIn make(std::string service, bool can_cancel, std::optional<std::string> start,
                       gui::Window& window, gui::Context<SignIn>& cx);

    SignIn() = default;
    SignIn(SignIn&&) = default;
    SignIn& operator=(SignIn&&) = default;
    // A browser sign-in still waiting when the dialog goes stops waiting.
    ~SignIn();

    std::string server;
    std::vector<std::string> hidden; // filled by the owner
    std::vector<gui::Subscription> subscriptions;
    Step::Value step = Step::Start{};
    std::optional<std::string> error;
    std::string service;
    Field address_field, core_name_field, core_password_field, code_field, password_field,
        imap_host_field, imap_port_field, smtp_host_field, smtp_port_field, user_field;
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    bool busy = false;
    bool can_cancel = false;
    std::uint64_t attempt = 0;
    Operations operations;
    gui::WindowId window = 0;

    // Actions, on the UI thread.
    void submit(gui::Context<SignIn>& cx);
    void sign_in_password(gui::Context<SignIn>& cx);
    void sign_in_provider(const core_clients::native::Provider& provider, gui::Context<SignIn>& cx);
    void verify_code(gui::Context<SignIn>& cx);
    void connect(gui::Context<SignIn>& cx);
    void back(gui::Context<SignIn>& cx);
    void toggle_advanced(gui::Context<SignIn>& cx);

    // One server record of the typed fields, or the message to show.
    static core_base::Result<core_mail::account::Server, std::string>
    server_from(const std::string& user, const std::string& host, const std::string& port);

    gui::AnyElement render(gui::Window& window, gui::Context<SignIn>& cx);

private:
    void save_credentials(const std::string& base, std::pair<std::string, std::string> session,
                          gui::Context<SignIn>& cx);
    // Marks an operation started: busy, no message. Its number: only the
    // answer of the operation started last, and not gone back from, is
    // applied.
    std::uint64_t begin(gui::Context<SignIn>& cx);
    void focus(const Field& field, gui::Context<SignIn>& cx);
    std::string text(const Field& field, gui::App& app) const;
};

} // namespace durad_ui::sign_in
