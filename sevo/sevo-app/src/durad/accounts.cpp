// Adding, restoring and removing mail accounts for the mail window, and the
// removal itself: the accounts file first, then the secret, then the cache.
#include "durad/durad.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "core_base/credentials.hpp"
#include "core_telemetry/log.hpp"
#include "durad_ui/accounts.hpp"
#include "durad_ui/runtime.hpp"
#include "gui/window.hpp"
#include "kit/dialog.hpp"
#include "sevo_app/ui/state/prefs.hpp"

namespace sevo_app::durad {

// Created on first use, which the language makes thread-safe. The mutex is not recursive: code
// that holds it must not call remove_account, open_sign_in or add_account, since each of them
// takes it.
std::mutex& accounts_lock() {
    static std::mutex lock;
    return lock;
}

// Only the file name of the user's configuration path is replaced, so the accounts file lands in
// the same folder; a file key of "ab" gives "durad-ab.json".
std::filesystem::path accounts_file(std::string_view user) {
    return ui::config_dir_file(user).replace_filename("durad-" + ui::file_key(user) + ".json");
}

core_base::Result<bool, std::string> remove_account(const std::filesystem::path& accounts,
                                                    const core_mail::cache::Cache& cache, const std::string& id,
                                                    const std::string& address) {
    std::optional<core_mail::account::Saved> found;
    {
        // The lock covers the file step alone. The credential store and the cache are worked on
        // after it is released, so the UI thread does not wait for them when it needs the accounts
        // file.
        std::lock_guard lock(accounts_lock());
        auto list = core_mail::account::load(accounts);
        // A saved account's `server` field doubles as its id. The team server's own account is not
        // opened from this file, so its removal takes the hide branch.
        auto it = std::find_if(list.begin(), list.end(),
                               [&](const core_mail::account::Saved& s) { return s.server == id; });
        if (it != list.end()) {
            // Copied before the erase, which invalidates the iterator; the copy also tells the
            // steps after the lock that the account was a saved one.
            found = *it;
            list.erase(it);
            // A failed write is logged where it happens.
            (void)core_mail::account::save(accounts, list);
        } else {
            (void)core_mail::account::hide(accounts, id, address);
        }
    }
    if (found) {
        auto removed = core_base::credentials::remove(std::string(kService), id);
        // A team-server account's sign-in may stay behind; a password may not.
        if (!removed && found->mailbox)
            return core_base::err(core_mail::Error::credential_store(removed.error().text()).text());
    }
    // Reached by saved and hidden accounts alike, so hiding an account also drops its cached mail.
    if (auto cleaned = cache.remove_account(id); !cleaned)
        return core_base::err(cleaned.error().text());
    return !found.has_value();
}

void Durad::open_sign_in(gui::Context<Durad>& cx) {
    gui::Window* shown = cx.app.window(shown_in);
    if (!shown)
        return;
    std::vector<std::string> addresses;
    {
        std::lock_guard lock(accounts_lock());
        for (const core_mail::account::Hidden& h : core_mail::account::hidden(accounts))
            addresses.push_back(h.address);
    }
    // Must come before the new dialog opens: close_sign_in closes a dialog of this window, and run
    // later it could take the new one. It also clears `sign_in`, which holds a single dialog.
    close_sign_in(cx.app);
    auto dialog = cx.app.new_entity<durad_ui::sign_in::SignIn>([&](gui::Context<durad_ui::sign_in::SignIn>& dcx) {
        auto made = durad_ui::sign_in::SignIn::make(std::string(kService), true, std::nullopt, *shown, dcx);
        made.hidden = std::move(addresses);
        return made;
    });
    subscriptions.push_back(cx.subscribe<durad_ui::sign_in::SignInEvent>(
        dialog, [](Durad& d, const durad_ui::sign_in::SignInEvent& e, gui::Context<Durad>& dcx) {
            d.add_account(e, dcx);
        }));
    sign_in = dialog;
    kit::DialogOptions options;
    options.width = 440;
    options.bare = false;
    options.close_button = false;
    options.content = [dialog](gui::Window&, gui::App&) { return gui::view(dialog); };
    // Escape closes the dialog as its back button does on the first step.
    auto self = cx.weak_entity();
    // Deferred: the dialog may be closed from inside an update of this entity.
    options.on_close = [self, dialog](gui::Window&, gui::App& app) {
        app.defer([self, dialog](gui::App& a) {
            (void)self.update(a, [&](Durad& d, gui::Context<Durad>& dcx) {
                // By the time the deferred call runs, close_sign_in may have cleared the member or
                // a newer dialog may have taken its place. Only the dialog this handler belongs to
                // is cleared, and only then does the focus move.
                if (!d.sign_in || !(*d.sign_in == dialog))
                    return;
                d.sign_in.reset();
                if (gui::Window* w = a.window(d.shown_in))
                    w->focus(d.window.read(a).focus);
                dcx.notify();
            });
        });
    };
    kit::open_dialog(*shown, cx.app, std::move(options));
    cx.notify();
}

void Durad::close_sign_in(gui::App& app) {
    if (!sign_in)
        return;
    // Cleared before the dialog is closed, so that a deferred on_close finds nothing left to do.
    sign_in.reset();
    if (gui::Window* shown = app.window(shown_in)) {
        // The dialog may already be gone from the window; the focus still returns to the mail
        // window.
        if (kit::dialog_count(*shown, app) > 0)
            kit::close_dialog(*shown, app);
        shown->focus(window.read(app).focus);
    }
}

// Both kinds of event handled here end in `opened`, the entity to put into the mail window. The
// lock is held only for the file work and is released before an account entity is built.
void Durad::add_account(const durad_ui::sign_in::SignInEvent& event, gui::Context<Durad>& cx) {
    using durad_ui::sign_in::SignInEvent;
    std::optional<gui::Entity<durad_ui::account::Account>> opened;
    if (const auto* added = std::get_if<SignInEvent::Added>(&event.what)) {
        {
            std::lock_guard lock(accounts_lock());
            (void)core_mail::account::remember(accounts, added->saved);
        }
        opened = durad_ui::accounts::open(added->saved, std::string(kService), cache, cx.app);
    } else if (const auto* existing = std::get_if<SignInEvent::Existing>(&event.what)) {
        std::optional<core_mail::account::Hidden> shown;
        std::optional<core_mail::account::Saved> saved;
        {
            std::lock_guard lock(accounts_lock());
            shown = core_mail::account::unhide(accounts, existing->address);
            // An id equal to `server` is the team account, which is rebuilt from this object's own
            // credentials and needs no saved entry. Any other id is looked up among the saved
            // accounts.
            if (shown && shown->id != server)
                for (const core_mail::account::Saved& s : core_mail::account::load(accounts))
                    if (s.server == shown->id) {
                        saved = s;
                        break;
                    }
        }
        if (shown && shown->id == server)
            opened = new_account_entity(server, user, credentials, cache, cx.app);
        else if (saved)
            opened = durad_ui::accounts::open(*saved, std::string(kService), cache, cx.app);
    }
    // Stays empty when the address matched no hidden account or its id is not in the file; the
    // window is then unchanged, but the dialog closes all the same.
    if (opened)
        window.update(cx.app, [&](durad_ui::window::MailWindow& w, gui::Context<durad_ui::window::MailWindow>& wcx) {
            w.add_account(*opened, wcx);
        });
    close_sign_in(cx.app);
    cx.notify();
}

void Durad::spawn_account_task(const gui::Entity<durad_ui::account::Account>& account, gui::Context<Durad>& cx) {
    const durad_ui::account::Account& a = account.read(cx.app);
    // The id and address are copied out here on the UI thread, so the task never reads the entity.
    // An account without identities passes an empty address.
    std::string id = a.id;
    std::string address = a.identities.empty() ? std::string() : a.identities.front().email;
    auto& rt = durad_ui::runtime::Runtime::global(cx.app);
    // Everything is captured by value, since the task may outlive this call. remove_account takes
    // accounts_lock itself, so the lock must not be held across the whole task.
    auto join = rt.spawn([file = accounts, cache = cache, id, address] { return remove_account(file, cache, id, address); });
    // The task keeps the window and the account until the removal has ended.
    durad_ui::runtime::run<bool>(cx.app, join,
                                 [mail = window, account, id](durad_ui::runtime::Outcome<bool> outcome, gui::App& app) {
                                     // A failure is only logged. The bool of a success, hidden or
                                     // deleted, is not looked at, because the window drops the
                                     // account by id in either case.
                                     if (!outcome)
                                         SEVO_WARN(kJournal, "mail: the account was not removed: " + outcome.error());
                                     mail.update(app, [&](durad_ui::window::MailWindow& w,
                                                          gui::Context<durad_ui::window::MailWindow>& wcx) {
                                         w.remove_account(id, wcx);
                                     });
                                 })
        .detach();
}

} // namespace sevo_app::durad
