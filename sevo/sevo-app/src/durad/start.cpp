// The mail client's start on the first visit of the mail place: the cache
// opens on the mail runtime, then the mail window is built on the UI thread
// and handed to the main window's entity.
#include "durad/durad.hpp"

#include <filesystem>
#include <system_error>
#include <utility>

#include "core_mail/account.hpp"
#include "core_mail/cache.hpp"
#include "core_pack/desktop.hpp"
#include "core_telemetry/log.hpp"
#include "durad_ui/accounts.hpp"
#include "durad_ui/runtime.hpp"
#include "gui/window.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/ui/window/front.hpp"

namespace sevo_app::durad {

std::filesystem::path mail_folder() { return core_pack::desktop::Desktop::data("sevo"); }

void start(ui::Sevo& sevo, gui::Context<ui::Sevo>& cx) {
    const std::string user = sevo.session.who;
    sevo.mail_starting = true;
    auto main = cx.weak_entity();
    std::string server = sevo.session.server;
    std::string token = sevo.session.token.value_or(std::string());
    std::optional<gui::WindowId> shown = sevo.window_sync.window_id;
    if (!shown)
        shown = ui::remembered_main_window();
    // The cache makes its folder private (0700) and its file 0600 itself: it
    // holds the user's mail and contacts, which nobody else on the machine
    // is to read.
    const std::filesystem::path folder = mail_folder();
    auto& rt = durad_ui::runtime::Runtime::global(cx.app);
    auto join = rt.spawn([folder] { return core_mail::cache::open(folder); });
    durad_ui::runtime::run<core_mail::cache::Cache>(
        cx.app, join,
        [main, server = std::move(server), token = std::move(token), user, shown](
            durad_ui::runtime::Outcome<core_mail::cache::Cache> opened, gui::App& app) mutable {
            if (!opened) {
                SEVO_WARN(kJournal, "pošta: místní kopie se neotevřela: " + opened.error());
                return;
            }
            if (app.quitting() || !shown)
                return;
            // A damaged file was set aside and the mail comes anew from the
            // servers: the user learns it, and where the old file lies.
            const std::filesystem::path aside = opened->set_aside();
            if (!aside.empty())
                SEVO_WARN(kJournal, "pošta: místní kopie byla poškozená a je odložená jako " + aside.string());
            (void)app.update_window(*shown, [&](gui::Window& window, gui::App& a) {
                (void)main.update(a, [&](ui::Sevo& s, gui::Context<ui::Sevo>& scx) {
                    open_window(std::move(*opened), server, token, user, window, scx);
                    if (!aside.empty()) {
                        s.loaded.notice = "Místní kopie pošty byla poškozená, proto vznikla nová a pošta se znovu "
                                          "načte ze serveru. Poškozený soubor zůstal jako " +
                                          aside.string() + ".";
                        scx.notify();
                    }
                });
            });
        })
        .detach();
}

void open_window(core_mail::cache::Cache cache, const std::string& server, const std::string& token,
                 const std::string& user, gui::Window& window, gui::Context<ui::Sevo>& cx) {
    const std::filesystem::path file = accounts_file(user);
    auto credentials = std::make_shared<const SessionCredentials>(server, token);
    std::vector<gui::Entity<durad_ui::account::Account>> list;
    std::vector<core_mail::account::Saved> saved;
    bool team_hidden = false;
    {
        std::lock_guard lock(accounts_lock());
        team_hidden = core_mail::account::is_hidden(file, server);
        saved = core_mail::account::shown(file);
    }
    if (!team_hidden)
        list.push_back(new_account_entity(server, user, credentials, cache, cx.app));
    for (const core_mail::account::Saved& s : saved)
        list.push_back(durad_ui::accounts::open(s, std::string(kService), cache, cx.app));

    auto mail_window = cx.app.new_entity<durad_ui::window::MailWindow>(
        [&](gui::Context<durad_ui::window::MailWindow>& wcx) {
            return durad_ui::window::MailWindow::create(std::move(list), window, wcx);
        });
    auto mail = cx.app.new_entity<Durad>([&](gui::Context<Durad>&) {
        return Durad{.cache = cache,
                     .accounts = file,
                     .server = server,
                     .user = user,
                     .credentials = credentials,
                     .subscriptions = {},
                     .window = mail_window,
                     .sign_in = std::nullopt,
                     .shown_in = window.id()};
    });
    // The hooks hold the mail client weakly: the main window's entity owns it.
    auto weak = mail.downgrade();
    mail_window.update(cx.app, [&](durad_ui::window::MailWindow& w, gui::Context<durad_ui::window::MailWindow>&) {
        w.on_add_account = std::make_shared<const std::function<void(gui::App&)>>([weak](gui::App& app) {
            (void)weak.update(app, [](Durad& d, gui::Context<Durad>& dcx) { d.open_sign_in(dcx); });
        });
        w.on_remove_account = std::make_shared<const std::function<void(
            durad_ui::window::MailWindow::AccountHandle, gui::App&)>>(
            [weak](durad_ui::window::MailWindow::AccountHandle account, gui::App& app) {
                (void)weak.update(app, [&](Durad& d, gui::Context<Durad>& dcx) { d.spawn_account_task(account, dcx); });
            });
    });
    // Handed over as an update of its own: this runs inside one already.
    cx.defer([mail](ui::Sevo& s, gui::Context<ui::Sevo>& scx) { s.take_mail(mail, scx); });
}

} // namespace sevo_app::durad
