// The texts of the mail window's status bar.
#include "status.hpp"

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
    bool any_connecting = false, all_connected = !mw.accounts.empty();
    for (const auto& a : mw.accounts) {
        Link l = link(a.read(app).status);
        any_connecting = any_connecting || l == Link::Connecting;
        all_connected = all_connected && l == Link::Connected;
    }
    if (any_connecting) {
        t.sync = "Probíhá aktualizace složek.";
        t.link = "Připojování";
    } else if (all_connected) {
        t.sync = "Všechny složky jsou aktuální.";
        t.link = "Připojeno";
    } else {
        t.link = "Odpojeno";
    }
    return t;
}

} // namespace durad_ui::window
