#pragma once
// The steps that the password, second-factor and browser sign-ins share.
#include "core_clients/native.hpp"
#include "http.hpp"
#include "soubory/sign_in.hpp"
#include "jsonkit/value.hpp"

namespace soubory::sign_in::steps {

SignInError classify(const std::string& description);
core_base::Result<jsonkit::Value, SignInError> post_json(http::Client& client, const std::string& base,
                                                      const std::string& path,
                                                      const jsonkit::Value& body);
core_base::Result<std::string, SignInError> fetch_name(http::Client& client, const std::string& url,
                                                       const std::string& token);
core_base::Result<DeviceTicket, SignInError>
take_token(http::Client& client, const std::string& base, const jsonkit::Value& reply);
core_base::Result<DeviceTicket, SignInError>
confirm_name(http::Client& client, const std::string& server, DeviceTicket ticket);

} // namespace soubory::sign_in::steps
