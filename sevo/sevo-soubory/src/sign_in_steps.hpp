#pragma once
// What the password, second-factor and browser sign-ins of the app add to
// the shared requests: the failure kinds as the app's, and the account's
// name confirmed at the server's root.
#include "core_clients/sign_in.hpp"
#include "http.hpp"
#include "soubory/sign_in.hpp"

namespace soubory::sign_in::steps {

SignInError classify(const core_clients::native::Failure& failure);
core_base::Result<DeviceTicket, SignInError> confirm_name(http::Client& client,
                                                          const std::string& server,
                                                          DeviceTicket ticket);

} // namespace soubory::sign_in::steps
