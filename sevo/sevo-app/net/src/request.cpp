// The requests' copies, moves and destruction, compiled once (a unit of
// their own: instantiating them for every kind is slow to compile).
#include "sevo_app/net/request.hpp"

namespace sevo_app::net {

Request::Request(const Request&) = default;
Request::Request(Request&&) noexcept = default;
Request& Request::operator=(Request&&) noexcept = default;
Request::~Request() = default;

} // namespace sevo_app::net
