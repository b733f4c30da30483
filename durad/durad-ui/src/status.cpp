// The texts of the mail window's status bar.
#include "status.hpp"

#include <variant>

#include "durad_ui/messages.hpp"
#include "durad_ui/panes.hpp"

namespace durad_ui::window {

StatusTexts status_texts(const MailWindow& mw, gui::App& app) {
    StatusTexts t;
    if (mw.current_folder) {
        const auto& list = mw.current_folder->first.read(app).mailboxes;
        for (const auto& m : list)
            if (m.id == mw.current_folder->second) {
                t.total = "Položky: " + std::to_string(m.total_emails);
                if (m.unread_emails != 0)
                    t.unread = "Nepřečtené: " + std::to_string(m.unread_emails);
                break;
            }
    }
    // The team server's account of a server that has no mail set up for the
    // user has nothing to connect to: it is no mail account, neither one
    // that is down nor one that is connected.
    const auto without_mail = [](const core_mail::session::Status& s) {
        if (!s.trouble)
            return false;
        const auto* denied = std::get_if<core_mail::account::Denied>(&s.trouble->why);
        return denied && denied->kind == core_mail::account::Denied::Kind::NoMail;
    };
    bool any_connecting = false, any_passing = false, any_counted = false, all_connected = true;
    for (const auto& a : mw.accounts) {
        const auto& status = a.read(app).status;
        if (without_mail(status))
            continue;
        any_counted = true;
        Link l = link(status);
        any_connecting = any_connecting || l == Link::Connecting;
        any_passing = any_passing || (l == Link::Connected && a.read(app).pass_asked);
        all_connected = all_connected && l == Link::Connected;
    }
    all_connected = all_connected && any_counted;
    // A folder whose page the server still owes, or failed to give, is not
    // known to be current, whatever the connections say.
    const messages::MessageList& list = mw.list.read(app);
    const bool shown_pending = mw.current_folder && list.server_pending;
    const bool shown_failed = mw.current_folder && list.server_failed;
    if (any_connecting || any_passing || (all_connected && shown_pending)) {
        t.sync = "Probíhá aktualizace složek.";
        t.link = any_connecting ? "Připojování" : "Připojeno";
    } else if (all_connected) {
        if (!shown_failed)
            t.sync = "Všechny složky jsou aktuální.";
        t.link = "Připojeno";
    } else {
        t.link = "Odpojeno";
    }
    return t;
}

} // namespace durad_ui::window
