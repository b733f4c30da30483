// The replies' copies, moves and destruction, compiled once (a unit of
// their own: instantiating them for every kind is slow to compile).
#include "sevo_app/net/request.hpp"

namespace sevo_app::net {

Reply::Reply(const Reply&) = default;
Reply::Reply(Reply&&) noexcept = default;
Reply& Reply::operator=(const Reply&) = default;
Reply& Reply::operator=(Reply&&) noexcept = default;
Reply::~Reply() = default;

} // namespace sevo_app::net
