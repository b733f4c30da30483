// The team server's own mail account: its sign-in material is a mail token
// the team server gives for the app's session, asked afresh on every grant.
#include "durad/durad.hpp"

#include <cstring>
#include <utility>

#include "core_mail/people.hpp"

namespace sevo_app::durad {

SessionCredentials::SessionCredentials(std::string server, std::string token)
    : server_(std::move(server)), token_(std::move(token)) {}

SessionCredentials::~SessionCredentials() { explicit_bzero(token_.data(), token_.size()); }

core_base::Result<core_mail::account::Grant, core_mail::account::Denied> SessionCredentials::grant() const {
    // Nothing normalised: an address ending in "/" gives "//core".
    return core_mail::account::mail_token(server_ + "/core", token_);
}

gui::Entity<durad_ui::account::Account> new_account_entity(const std::string& server, const std::string& user,
                                                           std::shared_ptr<const SessionCredentials> credentials,
                                                           core_mail::cache::Cache cache, gui::App& app) {
    // No HTTP client is handed in or kept: the directory's search is one
    // blocking exchange of its own on a mail worker, with nothing a shared
    // client would carry between searches.
    auto directory =
        std::make_shared<core_mail::people::CoreDirectory>(server + "/core", credentials->token());
    return app.new_entity<durad_ui::account::Account>([&](gui::Context<durad_ui::account::Account>& cx) {
        auto made = durad_ui::account::Account::create(server, user, std::move(credentials), std::move(cache), cx);
        // Put in as the record is made, not by an update once it is
        // registered: the account never shows with another directory.
        made.directory = std::move(directory);
        return made;
    });
}

} // namespace sevo_app::durad
