// The account test of typed settings: the engine's check, its failures as the
// sign-in dialog shows them.
#include "durad_ui/sign_in.hpp"

#include "core_mail/check.hpp"
#include "durad_ui/account.hpp"

namespace durad_ui::sign_in {

core_base::Result<void, core_clients::native::Error>
test_account(std::string user, std::string password, core_mail::account::Endpoint settings) {
    using Failure = core_clients::native::Error;
    auto checked = core_mail::mail::check(settings, user, password);
    if (checked)
        return core_base::Ok{};
    if (checked.error().kind == core_mail::Error::Kind::SignInRefused)
        return core_base::err(Failure::of(Failure::Kind::WrongPassword));
    return core_base::err(Failure{Failure::Kind::Other, std::nullopt, account::words(checked.error())});
}

} // namespace durad_ui::sign_in
