// The name a space goes by for the signed-in user, one rule for every view
// that names one: the chat list, the conversation header, the activity
// feed, the search page and the notices.
#include "sevo_app/ui/state/sevo.hpp"

namespace sevo_app::ui {

std::optional<std::int64_t> Sevo::thread_space(std::int64_t thread) const {
    if (nav.thread && nav.thread->id == thread)
        return nav.thread->space;
    for (const net::Row& r : loaded.inbox)
        if (r.thread == thread)
            return r.space;
    for (const auto& [space, chat] : composing.chat_threads)
        if (chat == thread)
            return space;
    return std::nullopt;
}

std::string Sevo::space_title(std::optional<std::int64_t> space, std::string_view given) const {
    const net::Space* rec = space && loaded.me ? find_space(*space) : nullptr;
    if (!rec)
        return std::string(given);
    // A chat of two goes by the other member, whatever name the server
    // keeps for it: that name may be either member's.
    if (net::space_kind(rec->kind) == net::SpaceKind::Direct && rec->members <= 2 && rec->with &&
        !rec->with->name.empty())
        return rec->with->name;
    return rec->name.empty() ? std::string(given) : rec->name;
}

} // namespace sevo_app::ui
