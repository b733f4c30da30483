#pragma once
// Fetching a drive's listing, an item's share links and a library's keeping
// state afresh: after a change, or when a view opens them.
#include <string>
#include <vector>

#include "core_base/result.hpp"
#include "sevo_app/net/lists.hpp"
#include "sevo_app/net/transport.hpp"

namespace sevo_app::net {

template <class T> using Refreshed = core_base::Result<T, std::string>;

Refreshed<Drive> refresh_drive(Api& api, const std::string& server, const std::string& who,
                               const DrivePlace& place, const std::string& folder);
Refreshed<std::vector<DriveLink>> refresh_links(Api& api, const std::string& server,
                                                const std::string& who, const DrivePlace& place,
                                                const std::string& item);
Refreshed<Keeping> refresh_keeping(Api& api, const std::string& server, const std::string& who,
                                   const DrivePlace& place);

} // namespace sevo_app::net
