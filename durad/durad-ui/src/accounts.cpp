// Opening the saved mail accounts, and the texts of the team-server sign-in's
// failures.
#include "durad_ui/accounts.hpp"

#include "core_mail/people.hpp"

namespace durad_ui::accounts {

// No HTTP client is handed in: the requests of an account's session are
// made on its own thread, with a client of that thread.
gui::Entity<account::Account> open(const core_mail::account::Saved& saved, const std::string& service,
                                   core_mail::cache::Cache cache, gui::App& app) {
    auto credentials = saved.credentials(service);
    auto directory = saved.directory(service);
    return app.new_entity<account::Account>([&](gui::Context<account::Account>& cx) {
        auto made = account::Account::create(saved.server, saved.label(), std::move(credentials), std::move(cache), cx);
        made.directory = std::move(directory);
        return made;
    });
}

std::string words(const core_clients::native::Error& failure) {
    using Kind = core_clients::native::Error::Kind;
    switch (failure.kind) {
    case Kind::Unreachable: return "Server neodpovídá.";
    case Kind::Certificate: return "Certifikát serveru není důvěryhodný.";
    case Kind::NotOffered: return "Tento server přihlášení pro aplikace nenabízí.";
    case Kind::WrongPassword: return "Jméno nebo heslo nesedí.";
    case Kind::TooManyAttempts: return "Příliš mnoho pokusů. Zkuste to za pár minut.";
    // The end of the lock is not shown.
    case Kind::Locked: return "Účet je dočasně zamčený.";
    case Kind::ProviderFailed: return "Přihlášení u poskytovatele se nepovedlo.";
    case Kind::TimedOut: return "Přihlášení nedoběhlo včas. Zkuste to znovu.";
    // The user cancelled: nothing to tell.
    case Kind::Silent: return {};
    case Kind::NoBrowser: return "Prohlížeč se nepodařilo otevřít.";
    case Kind::Other: return "Přihlášení se nepovedlo: " + failure.text;
    }
    return "Přihlášení se nepovedlo: " + failure.text;
}

} // namespace durad_ui::accounts
