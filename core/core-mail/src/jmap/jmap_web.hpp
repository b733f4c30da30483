#pragma once
// The HTTP side of the JMAP client, shared with the push listener: the
// address rule, one exchange on the pool, and failures as the engine's error.
#include <optional>
#include <string_view>

#include "core_base/result.hpp"
#include "core_mail/error.hpp"
#include "http/client.hpp"

namespace core_mail::jmap {

// Why the address may not be used for mail: not https, nor http to this
// machine. None when it may (or when it is no address at all, which the HTTP
// client then names).
std::optional<Error> refused_address(std::string_view url);

// A failure of the HTTP client: "the mail server cannot be reached: {}".
Error net(const http::Failure& failure);

// Runs the request on the pool's kept-alive client of the thread, after the
// address rule and a check that no header holds a control character.
core_base::Result<http::Reply, Error> exchange(const http::Request& request);

} // namespace core_mail::jmap
