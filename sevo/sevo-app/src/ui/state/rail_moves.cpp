// The main state's moves behind the chat list: stepping through the chosen
// domain's spaces, finding the thread of a loaded message, opening a team's
// page and preparing the naming dialogs.
#include "gui/forward.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include "sevo_app/input/field.hpp"
#include "gui/window.hpp"

#include <algorithm>

namespace sevo_app::ui {

void Sevo::step_space(int step, gui::Context<Sevo>& cx) {
    if (!loaded.me || !nav.selected_domain)
        return;
    auto d = std::find_if(loaded.me->domains.begin(), loaded.me->domains.end(),
                          [&](const net::Domain& x) { return x.id == *nav.selected_domain; });
    if (d == loaded.me->domains.end() || d->spaces.empty())
        return;
    // Every space of the domain in server order: stepping ignores the chat
    // list's sections and filters.
    const auto& spaces = d->spaces;
    const std::ptrdiff_t last = std::ptrdiff_t(spaces.size()) - 1;
    std::ptrdiff_t target = step > 0 ? 0 : last;
    if (nav.pane.kind == PaneKind::Space) {
        auto at = std::find_if(spaces.begin(), spaces.end(),
                               [&](const net::Space& s) { return s.id == nav.pane.id; });
        if (at != spaces.end())
            target = (at - spaces.begin()) + step;
    }
    if (target < 0) {
        nav.pane = {PaneKind::Inbox, 0};
        queue(net::Request::LoadInbox{});
        cx.notify();
        return;
    }
    const std::int64_t id = spaces[std::size_t(std::min(target, last))].id;
    nav.pane = {PaneKind::Space, id};
    loaded.space_threads.clear();
    queue(net::Request::LoadSpaceThreads{id});
    load_conversation(id);
    cx.notify();
}

namespace {

struct Found {
    const net::Msg* message = nullptr;
    std::optional<std::int64_t> thread;
};

// The one walk over the loaded messages that both look-ups take.
Found find_loaded(const Sevo& s, std::int64_t id) {
    const auto in = [id](const net::Msg& m) -> const net::Msg* {
        if (m.id == id)
            return &m;
        for (const auto& reply : m.tail)
            if (reply.id == id)
                return &reply;
        return nullptr;
    };
    if (s.nav.thread)
        for (const auto& m : s.nav.thread->messages)
            if (const auto* found = in(m))
                return {found, s.nav.thread->id};
    if (const auto& sc = s.nav.space_conversation) {
        // A chat message without a thread of its own lives in the chat's
        // thread: its link and its edit go there, where "no thread" would
        // leave the link unmade and the edit with nowhere to go.
        if (sc->chat)
            for (const auto& m : sc->chat->messages)
                if (const auto* found = in(m))
                    return {found, m.thread ? m.thread : sc->chat->thread};
        if (sc->feed)
            for (const auto& item : sc->feed->items) {
                const net::Msg* found = item.head.id == id ? &item.head : nullptr;
                for (std::size_t i = 0; !found && i < item.tail.size(); ++i)
                    found = item.tail[i].id == id ? &item.tail[i] : nullptr;
                if (found)
                    return {found, item.thread};
            }
    }
    for (const auto& [thread, messages] : s.loaded.thread_cache)
        for (const auto& m : messages)
            if (const auto* found = in(m))
                return {found, thread};
    return {};
}

} // namespace

const net::Msg* Sevo::find_message(std::int64_t message) const {
    return find_loaded(*this, message).message;
}

std::optional<std::int64_t> Sevo::message_thread(std::int64_t message) const {
    return find_loaded(*this, message).thread;
}

void Sevo::open_team(std::int64_t team, TeamTab tab, gui::Context<Sevo>& cx) {
    rail_state.open_team_menu.first = false;
    rail_state.team_tab = tab;
    if (const net::Team* found = find_team(team)) {
        set_field(FieldId::TeamName, found->name, cx.app);
        set_field(FieldId::TeamDesc, found->description, cx.app);
    }
    set_field(FieldId::TeamSearch, {}, cx.app);
    set_field(FieldId::TeamAdd, {}, cx.app);
    load_team(team);
    nav.pane = {PaneKind::Team, team};
    cx.notify();
}

void Sevo::open_name_dialog(std::int64_t data, std::uint8_t mode, std::int64_t extra,
                            gui::Window* window, gui::Context<Sevo>& cx) {
    FieldId target = FieldId::Title;
    if (mode == 0) {
        view_state.group_picks.emplace(data, std::vector<std::pair<std::string, std::int64_t>>{});
        nav.overlay = Overlay{OverlayKind::NewGroupChat, DomainSubject{data}};
        set_field(FieldId::Group, {}, cx.app);
        target = FieldId::Group;
    } else {
        // The two name dialogs exclude each other; the typed text stays.
        // A new channel keeps only its team: the submit sends to the team
        // and reads nothing else of where the dialog was opened.
        if (mode == 1) {
            view_state.new_team_in.reset();
            view_state.new_channel_for = extra;
        } else {
            view_state.new_channel_for.reset();
            view_state.new_team_in = data;
        }
        rail_state.new_channel_private = false;
        field(FieldId::Title).update(cx.app, [](input::Field& f, gui::Context<input::Field>& fcx) {
            f.set_placeholder({}, fcx);
        });
    }
    if (window)
        window->focus(field(target).read(cx.app).focus);
    cx.notify();
}

} // namespace sevo_app::ui
