// The proof that typed account settings work before the account is kept.
#include "core_mail/check.hpp"

#include "core_mail/imap.hpp"
#include "core_mail/jmap_client.hpp"
#include "core_mail/smtp.hpp"

namespace core_mail::mail {

core_base::Result<void, Error> check(const account::Endpoint& settings, const std::string& user,
                                     const std::string& password) {
    if (const std::string* address = settings.jmap_address()) {
        SEVO_TRY(jmap::Client client, jmap::Client::session(jmap::Auth::basic(user, password), *address));
        SEVO_CHECK(Jmap::make(std::move(client)));
        return core_base::Ok{};
    }
    // A backend of its own, not the account's running one: it starts without
    // a session, so a wrong setting or password fails here, and the test
    // never waits for a running account's connection.
    const account::Settings& imap_settings = *settings.imap_settings();
    imap::Imap backend(imap_settings, password);
    SEVO_CHECK(backend.check());
    return smtp::check(imap_settings.smtp, backend.password());
}

} // namespace core_mail::mail
