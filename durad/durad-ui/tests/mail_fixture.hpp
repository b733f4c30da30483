#pragma once
// What the tests of the account entity and the mail window share: an
// application with the mail client started, a mail cache in a temporary
// folder, and accounts whose sessions are refused their sign-in.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core_mail/account.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/session.hpp"
#include "core_search/sql.hpp"
#include "durad_ui/account.hpp"
#include "durad_ui/window.hpp"
#include "gui/div.hpp"
#include "gui/headless.hpp"
#include "test_peer/support.hpp"

namespace mail_fixture {

// Refuses every sign-in the same way, and counts the attempts.
class Refused final : public core_mail::account::Credentials {
public:
    explicit Refused(core_mail::account::Denied why) : why_(std::move(why)) {}
    core_base::Result<core_mail::account::Grant, core_mail::account::Denied> grant() const override {
        ++asked;
        return core_base::err(why_);
    }
    mutable std::atomic<int> asked{0};

private:
    core_mail::account::Denied why_;
};

// Signs in with what it was given, every time.
class Given final : public core_mail::account::Credentials {
public:
    explicit Given(core_mail::account::Grant grant) : grant_(std::move(grant)) {}
    core_base::Result<core_mail::account::Grant, core_mail::account::Denied> grant() const override { return grant_; }

private:
    core_mail::account::Grant grant_;
};

// A root view for the window the mail window is made in.
struct Blank {
    gui::AnyElement render(gui::Window&, gui::Context<Blank>&) { return gui::AnyElement(gui::div()); }
};

inline core_mail::mail::Mailbox box(std::string id, std::optional<std::string> role, std::string name = "") {
    core_mail::mail::Mailbox m;
    m.id = std::move(id);
    m.name = name.empty() ? m.id : std::move(name);
    m.role = std::move(role);
    return m;
}

inline core_mail::session::Status in_trouble(core_mail::account::Denied::Kind kind) {
    core_mail::account::Denied d;
    d.kind = kind;
    return {core_mail::session::Status::Kind::Trouble, core_mail::session::Trouble{d}};
}

inline core_mail::cache::Cache opened(const std::filesystem::path& folder) {
    auto c = core_mail::cache::open(folder);
    if (!c)
        throw std::runtime_error(c.error().text());
    return std::move(*c);
}

// The account's row, as the session writes it before anything of the
// account is cached.
inline bool account_row(const core_mail::cache::Cache& cache, const std::string& id) {
    auto written = core_search::sql::with(cache.pool(), [&](core_search::sql::Connection& c) {
        auto s = c.prepare(core_mail::cache::statements::kUpsertAccount);
        if (!s)
            return core_search::sql::Result<void>(core_base::err(s.error()));
        return (*s)->bind(1, id).bind(2, id).bind(3, "https://x").bind(4, "jana").run();
    });
    return written.ok();
}

struct Mail {
    gui::TestApp test;
    test_peer::TempDir dir{"durad-ui-mail"};
    core_mail::cache::Cache cache = opened(dir.path());
    std::optional<gui::TestWindow> window;

    Mail() { durad_ui::window::init(test.app()); }
    gui::App& app() { return test.app(); }

    using AccountHandle = gui::Entity<durad_ui::account::Account>;

    // The sign-in refusals of the last account made by `quiet`: each is one
    // attempt of its session to connect.
    std::shared_ptr<Refused> refused;

    // An account whose session runs but whose events the test applies
    // itself: the pump is stopped before it takes any.
    AccountHandle quiet(std::string id) {
        auto credentials = std::make_shared<Refused>(core_mail::account::Denied{});
        refused = credentials;
        return app().new_entity<durad_ui::account::Account>([&](gui::Context<durad_ui::account::Account>& cx) {
            auto a = durad_ui::account::Account::create(id, id, credentials, cache, cx);
            a.pump.cancel();
            return a;
        });
    }
    void apply(const AccountHandle& a, core_mail::session::Event e) {
        a.update(app(), [&](durad_ui::account::Account& acc, gui::Context<durad_ui::account::Account>& cx) {
            acc.apply_event(std::move(e), cx);
        });
        test.run_until_parked();
    }
    AccountHandle with_folders(std::string id, std::vector<core_mail::mail::Mailbox> folders) {
        auto a = quiet(std::move(id));
        apply(a, core_mail::session::event::Mailboxes{std::move(folders)});
        return a;
    }

    gui::Entity<durad_ui::window::MailWindow> mail_window(std::vector<AccountHandle> accounts) {
        if (!window)
            window.emplace(test.open_window<Blank>({800, 600}, [](gui::Window&, gui::Context<Blank>&) { return Blank{}; }));
        gui::Window& w = window->window();
        auto made = app().new_entity<durad_ui::window::MailWindow>(
            [&](gui::Context<durad_ui::window::MailWindow>& cx) {
                return durad_ui::window::MailWindow::create(std::move(accounts), w, cx);
            });
        test.run_until_parked();
        return made;
    }
};

} // namespace mail_fixture
