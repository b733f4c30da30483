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
    if (!me || !selected_domain)
        return;
    auto d = std::find_if(me->domains.begin(), me->domains.end(),
                          [&](const net::Domain& x) { return x.id == *selected_domain; });
    if (d == me->domains.end() || d->spaces.empty())
        return;
    // Every space of the domain in server order: stepping ignores the chat
    // list's sections and filters.
    const auto& spaces = d->spaces;
    const std::ptrdiff_t last = std::ptrdiff_t(spaces.size()) - 1;
    std::ptrdiff_t target = step > 0 ? 0 : last;
    if (pane.kind == PaneKind::Space) {
        auto at = std::find_if(spaces.begin(), spaces.end(),
                               [&](const net::Space& s) { return s.id == pane.id; });
        if (at != spaces.end())
            target = (at - spaces.begin()) + step;
    }
    if (target < 0) {
        pane = {PaneKind::Inbox, 0};
        queue(net::Request::LoadInbox{});
        cx.notify();
        return;
    }
    const std::int64_t id = spaces[std::size_t(std::min(target, last))].id;
    pane = {PaneKind::Space, id};
    space_threads.clear();
    queue(net::Request::LoadSpaceThreads{id});
    load_conversation(id);
    cx.notify();
}

std::optional<std::int64_t> Sevo::message_thread(std::int64_t message) const {
    auto has = [&](const std::vector<net::Msg>& list) {
        return std::any_of(list.begin(), list.end(),
                           [&](const net::Msg& m) { return m.id == message; });
    };
    if (thread && has(thread->messages))
        return thread->id;
    if (space_conversation) {
        if (const auto& chat = space_conversation->chat)
            for (const auto& m : chat->messages)
                if (m.id == message || has(m.tail))
                    return m.thread;
        if (const auto& feed = space_conversation->feed)
            for (const auto& item : feed->items)
                if (item.head.id == message || has(item.tail))
                    return item.thread;
    }
    for (const auto& [id, messages] : thread_cache)
        if (has(messages))
            return id;
    return std::nullopt;
}

void Sevo::open_team(std::int64_t team, TeamTab tab, gui::Context<Sevo>& cx) {
    open_team_menu.first = false;
    team_tab = tab;
    const net::Team* found = nullptr;
    if (me)
        for (const auto& d : me->domains) {
            for (const auto& t : d.teams)
                if (t.id == team) {
                    found = &t;
                    break;
                }
            if (found)
                break;
        }
    if (found) {
        set_field(FieldId::TeamName, found->name, cx.app);
        set_field(FieldId::TeamDesc, found->description, cx.app);
    }
    set_field(FieldId::TeamSearch, {}, cx.app);
    set_field(FieldId::TeamAdd, {}, cx.app);
    load_team(team);
    pane = {PaneKind::Team, team};
    cx.notify();
}

void Sevo::open_name_dialog(std::int64_t data, std::uint8_t mode, std::int64_t extra,
                            gui::Window* window, gui::Context<Sevo>& cx) {
    FieldId target = FieldId::Title;
    if (mode == 0) {
        group_picks.emplace(data, std::vector<std::pair<std::string, std::int64_t>>{});
        Overlay o;
        o.kind = OverlayKind::NewGroupChat;
        o.id = data;
        overlay = std::move(o);
        set_field(FieldId::Group, {}, cx.app);
        target = FieldId::Group;
    } else {
        // The two name dialogs exclude each other; the typed text stays.
        if (mode == 1) {
            new_team_in.reset();
            new_channel_for = extra;
        } else {
            new_channel_for.reset();
            new_team_in = data;
        }
        new_channel_private = false;
        field(FieldId::Title).update(cx.app, [](input::Field& f, gui::Context<input::Field>& fcx) {
            f.set_placeholder({}, fcx);
        });
    }
    if (window)
        window->focus(field(target).read(cx.app).focus);
    cx.notify();
}

} // namespace sevo_app::ui
