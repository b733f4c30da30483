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
    if (auto found = loaded.thread_places.find(thread); found != loaded.thread_places.end())
        return found->second.space;
    return std::nullopt;
}

std::optional<std::string> Sevo::thread_place(std::int64_t thread, std::string_view given) {
    std::optional<std::int64_t> space = thread_space(thread);
    // An entry of no thread (a meeting's) has no place to ask for.
    if (!space && thread == 0)
        return std::string(given);
    if (!space) {
        // The thread's newest page names its space and changes nothing on
        // the server; its answer only notes the space when the thread is
        // not loaded (see the ThreadReloaded arm).
        auto [place, fresh] = loaded.thread_places.try_emplace(thread);
        if (fresh)
            place->second.asked = queue(net::Request::ReloadThread{thread});
        if (!place->second.answered)
            return std::nullopt;
        return std::string(given);
    }
    if (want_space(*space).loading)
        return std::nullopt;
    return space_title(*space, given);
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
