// The mail client's start on the first visit of the mail place: the cache
// opens on the mail runtime, then the mail window is built on the UI thread
// and handed to the main window's entity.
#include "durad/durad.hpp"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "core_mail/account.hpp"
#include "core_mail/cache.hpp"
#include "core_pack/desktop.hpp"
#include "core_telemetry/log.hpp"
#include "durad_ui/accounts.hpp"
#include "durad_ui/messages.hpp"
#include "durad_ui/runtime.hpp"
#include "durad_ui/window.hpp"
#include "gui/task.hpp"
#include "gui/window.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/ui/window/front.hpp"

namespace sevo_app::durad {

std::filesystem::path mail_folder() { return core_pack::desktop::Desktop::data("sevo"); }

namespace {

// Whether a file can be made in the folder.
bool takes_files(const std::filesystem::path& folder) {
    std::string probe = (folder / ".durad-XXXXXX").string();
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// How long a mail place refused for another program on its folder waits
// before it asks for the folder again.
constexpr auto kInUseAgain = std::chrono::seconds(1);

// What the mail place says when the cache did not open, the folder named.
std::string not_opened(const std::filesystem::path& folder) {
    if (!takes_files(folder))
        return "Poštu nelze spustit: do složky " + folder.string() +
               " nelze zapisovat, a tak v ní nemůže vzniknout místní kopie pošty.";
    return "Poštu nelze spustit: místní kopii pošty ve složce " + folder.string() + " se nepodařilo otevřít.";
}

std::string own_name(core_mail::cache::Own part) {
    using Own = core_mail::cache::Own;
    switch (part) {
    case Own::Signatures: return "podpisy";
    case Own::Rules: return "pravidla";
    case Own::Contacts: return "kontakty";
    case Own::Outbox: return "zprávy k odeslání";
    case Own::Labels: return "označení zpráv uložená jen v tomto počítači";
    }
    return {};
}

// The journal event and the main window's notice of a damaged cache set aside.
void tell_recovered(ui::Sevo& s, const core_mail::cache::Recovery& r) {
    SEVO_WARN(kJournal, "mail: the local copy was damaged and is set aside as " + r.aside.string());
    std::string notice = "Místní kopie pošty byla poškozená, proto vznikla nová a pošta se znovu načte ze serveru. "
                         "Poškozený soubor zůstal jako " +
                         r.aside.string() + ".";
    if (!r.lost.empty()) {
        notice += " Z poškozeného souboru se nepodařilo úplně zachránit: ";
        for (std::size_t i = 0; i < r.lost.size(); ++i) {
            if (i > 0)
                notice += i + 1 == r.lost.size() ? " a " : ", ";
            notice += own_name(r.lost[i]);
        }
        notice += ".";
    }
    s.loaded.notice.show(std::move(notice));
}

} // namespace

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
    // The cache, or the engine's text of why not and the words the mail
    // place shows (looked for beside the folder, off the UI thread).
    struct Opening {
        std::optional<core_mail::cache::Cache> cache;
        std::string failure;
        std::string words;
        bool in_use = false;
    };
    auto join = rt.spawn([folder]() -> core_base::Result<Opening, std::string> {
        auto opened = core_mail::cache::open(folder);
        if (opened)
            return Opening{std::move(*opened), {}, {}};
        // Another program on this data folder (started with another session
        // bus, so not handed over to): two would send the same outbox.
        // The words say what to do: the mail opens here by itself once the
        // other has ended (the folder is asked for again every second).
        if (core_mail::cache::in_use(opened.error()))
            return Opening{std::nullopt, opened.error().text(),
                           "Poštu nelze spustit: s poštou ve složce " + folder.string() +
                               " už pracuje jiný spuštěný Sevo. Použijte ten, nebo ho ukončete a pošta se otevře "
                               "tady.",
                           true};
        return Opening{std::nullopt, opened.error().text(), not_opened(folder)};
    });
    durad_ui::runtime::run<Opening>(
        cx.app, join,
        [main, server = std::move(server), token = std::move(token), user, shown](
            durad_ui::runtime::Outcome<Opening> outcome, gui::App& app) mutable {
            if (!outcome || !outcome->cache) {
                const std::string failure = outcome ? outcome->failure : outcome.error();
                const std::string words = outcome ? outcome->words : failure;
                const bool in_use = outcome && outcome->in_use;
                (void)main.update(app, [&](ui::Sevo& s, gui::Context<ui::Sevo>& scx) {
                    // In the journal's own language, as the engine's words
                    // that follow: the user reads the Czech reason in the
                    // mail place, and the line, which goes to standard error
                    // when the journal itself cannot be written, reads as one
                    // sentence. Once for each reason, not at every attempt.
                    if (s.mail_failure != words)
                        SEVO_WARN(kJournal, "mail: the local copy did not open: " + failure);
                    // The mail place says why it stays without mail: a blank
                    // place with the reason only in the journal leaves the
                    // user nothing to act on (a folder that cannot be
                    // written, most often, which the journal may share).
                    s.mail_failure = words;
                    scx.notify();
                    // Another program on the folder: the mail opens here as
                    // soon as that one has ended.
                    if (in_use && !scx.app.quitting())
                        scx.timer(kInUseAgain, [](ui::Sevo& again, gui::Context<ui::Sevo>& acx) {
                               if (!again.mail && !acx.app.quitting())
                                   start(again, acx);
                           })
                            .detach();
                });
                return;
            }
            std::optional<core_mail::cache::Cache>& opened = outcome->cache;
            if (app.quitting() || !shown)
                return;
            // A file found damaged later is set aside the same way, once: the
            // user learns it then, and the mail is fetched anew.
            opened->on_recovered([dispatcher = std::weak_ptr<gui::Dispatcher>(app.dispatcher()),
                                  main](const core_mail::cache::Recovery& r) {
                auto d = dispatcher.lock();
                if (!d)
                    return;
                d->post([main, r](gui::App& a) {
                    (void)main.update(a, [&](ui::Sevo& s, gui::Context<ui::Sevo>& scx) {
                        tell_recovered(s, r);
                        if (s.mail) {
                            // The sessions fetch the folders, the list what it shows.
                            const durad_ui::window::MailWindow& w = s.mail->read(a).window.read(a);
                            w.send_receive(a);
                            auto list = w.list;
                            list.update(a, [](durad_ui::messages::MessageList& l,
                                              gui::Context<durad_ui::messages::MessageList>& lc) { l.refresh(lc); });
                        }
                        scx.notify();
                    });
                });
            });
            // A damaged file was set aside and the mail comes anew from the
            // servers: the user learns it, where the old file lies and what
            // of their own could not be taken over.
            const std::optional<core_mail::cache::Recovery> recovered = opened->recovered();
            (void)app.update_window(*shown, [&](gui::Window& window, gui::App& a) {
                (void)main.update(a, [&](ui::Sevo& s, gui::Context<ui::Sevo>& scx) {
                    s.mail_failure.reset();
                    open_window(std::move(*opened), server, token, user, window, scx);
                    if (recovered) {
                        tell_recovered(s, *recovered);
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
    // No HTTP client is made for the mail here: each thread of the mail
    // runtime keeps one of its own, a blocking client serving one thread.
    // Nothing of TLS is set up here either: the process's TLS settings are
    // made once, on their first use.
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
