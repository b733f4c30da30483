// The operations behind the controls of the main window's views.
#include "sevo_app/ui/home/actions.hpp"

#include "core_clients/utf8.hpp"
#include "core_kit/theme.hpp"
#include "sevo_app/input/field.hpp"
#include "sevo_app/ui/files/files.hpp"
#include "sevo_app/ui/meeting/planning.hpp"
#include "sevo_app/ui/meeting/time.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/state/composer_steps.hpp"

#include <gui/window.hpp>

#include <algorithm>

namespace sevo_app::ui::home {

// Carries out what the controls of the main window ask for. Most functions work on the shared Sevo
// state: they queue requests for the server and set the navigation, that is the pane, the overlay
// or the thread. Where a view should change at once, the loaded copy is edited here as well, as
// with the status note, the activity marks and the deleted channels. Several paths meet in
// show_space, which drops the loaded threads when another space was shown, so that they do not
// appear under the new one, and keeps them when the same space is opened again.
void show_space(Sevo& s, std::int64_t space) {
    if (!s.shows_space(space))
        s.loaded.space_threads.clear();
    s.queue(net::Request::LoadSpaceThreads{space});
    s.load_conversation(space);
    s.nav.pane = {PaneKind::Space, space};
}

// Returns false, with nothing changed, when the user's data is not loaded or no loaded domain has
// the team. Otherwise it opens the team's general space, or the team's own page when no such space
// is loaded.
bool open_team_link(Sevo& s, std::int64_t team) {
    if (!s.loaded.me)
        return false;
    bool known = false;
    std::optional<std::int64_t> general;
    for (const auto& d : s.loaded.me->domains) {
        for (const auto& t : d.teams)
            known = known || t.id == team;
        // The first general space found wins; later matches are passed over.
        for (const auto& sp : d.spaces)
            if (!general && sp.team == team && sp.general)
                general = sp.id;
    }
    // Finding a general space is not enough: the team itself must be in a domain's list.
    if (!known)
        return false;
    if (general) {
        show_space(s, *general);
    } else {
        s.load_team(team);
        s.nav.pane = {PaneKind::Team, team};
    }
    return true;
}

void open_conversation(Sevo& s, std::int64_t thread, std::optional<std::int64_t> message) {
    if (message)
        s.open_thread_at(thread, *message);
    else
        s.load_thread(thread);
}

// A selected domain limits the marking to itself. With none selected, one request goes out for
// each loaded domain, and none at all before the user's data has come.
void mark_all_read(Sevo& s) {
    if (s.nav.selected_domain) {
        s.queue(net::Request::MarkDomainRead{*s.nav.selected_domain});
        return;
    }
    if (s.loaded.me)
        for (const auto& d : s.loaded.me->domains)
            s.queue(net::Request::MarkDomainRead{d.id});
}

// Both lists are asked for as the overlay opens.
void browse_domain(Sevo& s, std::int64_t domain) {
    s.queue(net::Request::LoadDomainChannels{domain});
    s.queue(net::Request::LoadDomainTeams{domain});
    Overlay o;
    o.kind = OverlayKind::BrowseChannels;
    s.nav.overlay = std::move(o);
}

} // namespace sevo_app::ui::home

namespace sevo_app::ui::home {

// While a group is being picked in this same domain, a click toggles the person: the first adds
// them, the second takes them out. In any other case, also when the picking belongs to another
// domain, it opens a direct chat.
void pick_or_direct(Sevo& s, std::int64_t domain, std::int64_t person, const std::string& name) {
    if (s.view_state.group_picks && s.view_state.group_picks->first == domain) {
        auto& picks = s.view_state.group_picks->second;
        // People are matched by id, because two of them can share a name.
        auto it = std::find_if(picks.begin(), picks.end(),
                               [&](const auto& p) { return p.second == person; });
        if (it != picks.end())
            picks.erase(it);
        else
            picks.emplace_back(name, person);
        return;
    }
    s.queue(net::Request::OpenDirect{person, domain});
}

void close_channel_info(Sevo& s) {
    s.loaded.space_details = false;
}

void open_channel_files(Sevo& s, std::int64_t space) {
    files::open_drive(s, space);
}

// The field is cleared before the overlay is set, so a code typed earlier does not show up again.
// The focus moves only if the field exists.
void open_join_code(Sevo& s, gui::Window& window, gui::App& app) {
    s.clear_field(FieldId::JoinCode, app);
    Overlay o;
    o.kind = OverlayKind::JoinWithCode;
    s.nav.overlay = std::move(o);
    if (auto field = s.field(FieldId::JoinCode))
        window.focus(field.read(app).focus);
}

void manage_team(Sevo& s, std::int64_t team, gui::Context<Sevo>& cx) {
    s.nav.overlay.reset();
    s.open_team(team, TeamTab::Settings, cx);
}

// The lists are queued behind the membership change; asked for ahead of it, they could still show
// the team as not joined.
void join_team(Sevo& s, std::int64_t team, std::int64_t domain) {
    s.queue(net::Request::SetTeamMember{team, std::nullopt, false, std::nullopt});
    s.queue(net::Request::LoadDomainTeams{domain});
    s.queue(net::Request::LoadDomainChannels{domain});
}

// A member skips the joining and goes straight to the space. In both cases the overlay closes.
void join_channel(Sevo& s, std::int64_t space, std::int64_t domain, bool member) {
    if (!member) {
        s.queue(net::Request::SetSpaceMember{space, std::nullopt, false});
        s.queue(net::Request::LoadDomainChannels{domain});
    }
    s.nav.overlay.reset();
    // Opened afresh even when it is the space shown: its threads come again.
    s.loaded.space_threads.clear();
    // The space is shown without waiting for the answer to the join request.
    show_space(s, space);
}

void restore_channel(Sevo& s, std::int64_t team, std::int64_t space) {
    s.queue(net::Request::RestoreSpace{space});
    // The channel leaves the local list at once. find is used so that a team with no loaded list
    // does not gain an empty one.
    if (auto it = s.loaded.deleted_channels.find(team); it != s.loaded.deleted_channels.end())
        std::erase_if(it->second, [&](const net::DeletedChannel& d) { return d.id == space; });
}

// Does nothing unless a group is being picked. The field is emptied and focused again, so the next
// name can be typed straight away.
void pick_for_group(Sevo& s, const std::string& name, std::int64_t person, gui::Window& window,
                    gui::App& app) {
    if (!s.view_state.group_picks)
        return;
    s.view_state.group_picks->second.emplace_back(name, person);
    s.set_field(FieldId::Group, {}, app);
    if (auto field = s.field(FieldId::Group))
        window.focus(field.read(app).focus);
}

// Removes by id; a person who is not among the picks changes nothing.
void unpick_for_group(Sevo& s, std::int64_t person) {
    if (s.view_state.group_picks)
        std::erase_if(s.view_state.group_picks->second,
                      [&](const auto& p) { return p.second == person; });
}

void start_group_chat(Sevo& s) {
    // A group chat takes at least two others; with fewer the picker stays as it is.
    if (!s.view_state.group_picks || s.view_state.group_picks->second.size() < 2)
        return;
    // The domain and the ids are copied out before the reset below destroys the picks.
    const std::int64_t domain = s.view_state.group_picks->first;
    std::vector<std::int64_t> people;
    for (const auto& p : s.view_state.group_picks->second)
        people.push_back(p.second);
    s.queue(net::Request::OpenGroupChat{std::move(people), domain});
    s.view_state.group_picks.reset();
    s.nav.overlay.reset();
}

void choose_note_expiry(Sevo& s, std::uint8_t choice) {
    s.home.note_expiry = choice;
}

// Choice 1 ends at the next midnight in the given zone, 2 after one hour and 3 after four: a note
// set at 10:00 with choice 3 ends at 14:00. Any number not listed means no end.
std::optional<std::int64_t> note_end(std::uint8_t choice, std::int64_t now, when::Zone zone) {
    switch (choice) {
    case 1: return when::to_timestamp(zone, now, 1);
    case 2: return now + 3600;
    case 3: return now + 14400;
    case 4:
        // The midnight that ends the week's Sunday: the week's bounds end at
        // the Sunday's start, which on a Sunday has already passed.
        return when::to_timestamp(zone, when::week_bounds(zone, now).second, 1);
    default: return std::nullopt;
    }
}

namespace {

// The local copy changes first, so that the views show the note before
// the server answers: the server's answer to a note carries no record, and
// the dialog closing on the old note would read as a save that did nothing.
void set_status_note(Sevo& s, std::string note, std::optional<std::int64_t> until) {
    if (s.loaded.me) {
        // Copied here because the request below moves the note away; in the other order the local
        // copy would be taken from a moved-from string.
        s.loaded.me->settings.note = note;
        s.loaded.me->settings.note_until = until;
    }
    s.queue(net::Request::SetStatusNote{std::move(note), until});
    s.nav.overlay.reset();
}

} // namespace

// Spaces around the text are trimmed, so a field holding only spaces saves an empty note.
void save_status_note(Sevo& s, std::int64_t now, gui::App& app) {
    set_status_note(s, std::string(core_clients::trim_space(s.field_text(FieldId::StatusNote, app))),
                    note_end(s.home.note_expiry, now, s.local.zone()));
}

void clear_status_note(Sevo& s) {
    set_status_note(s, {}, std::nullopt);
}

// Palettes count from 1, and 0 means none. With six palettes, 6 reads PALETTES[5], while 7 is past
// the end and falls back to 0. core_kit::RAIL is global, so the change is not tied to this Sevo.
void choose_palette(Sevo& s, std::uint32_t palette, const gui::Window* window) {
    if (palette > core_kit::PALETTES.size())
        palette = 0;
    s.local.system_theme = false;
    core_kit::RAIL[3] = 0;
    core_kit::RAIL[2] = std::uint8_t(palette);
    // Palette 0 has no table entry to read, so RAIL[1] keeps its value.
    if (palette)
        core_kit::RAIL[1] = core_kit::PALETTES[palette - 1].dark ? 1 : 0;
    // Saved last, so that the preferences are collected after the changes above.
    Sevo::save_prefs(s.session.who, s.current_prefs(window));
}

// The result is strictly later than now: 3700 gives 5400, and 3600, already on a half hour, gives
// 5400 as well.
std::int64_t next_half_hour(std::int64_t now) {
    // The second modulo keeps the remainder from 0 to 1799 for negative times too: for -100 it is
    // 1700, and the result is 0. A single % would leave -100 there.
    return now - ((now % 1800) + 1800) % 1800 + 1800;
}

void calendar_today(Sevo& s, std::int64_t now) {
    s.local.calendar_time = now;
    // Today's midnight by the rules in force now, so that the clock's own
    // time counts on a day the offset changes.
    const float minutes = float(now - when::to_timestamp(s.local.zone(), now, 0)) / 60.0f;
    const float scale = float(meeting::time_scale(s));
    const float zoom = float(style::scale);
    // Puts the current time 120 units below the top edge. At 10:00 with a time scale of 30 and a
    // zoom of 100, 600 minutes give 600 - 120 = 480 and an offset of -480. At 01:00 the difference
    // is negative, so max keeps the view at the top.
    const float offset = zoom * std::max(minutes * (30.0f / scale) - 120.0f, 0.0f) / -100.0f;
    s.local.calendar_scroll.set_offset({0, offset});
}

// Proposes a half-hour meeting that starts at the next half hour.
void new_meeting(Sevo& s, std::int64_t now) {
    const std::int64_t start = next_half_hour(now);
    meeting::open_meeting_editor(s, std::nullopt, {}, start, start + 1800, s.app());
}

// The same request as in invite_from_field, with its last field true instead of false.
void uninvite(Sevo& s, std::int64_t booking, const std::string& email, const std::string& name) {
    s.queue(net::Request::InviteToBooking{booking, email, name, true});
}

void invite_from_field(Sevo& s, std::int64_t booking, gui::App& app) {
    // Refused only when blank; otherwise the server is given the address as typed.
    std::string who = s.take_field(FieldId::AskMail, app);
    if (core_clients::trim_space(who).empty())
        return;
    s.queue(net::Request::InviteToBooking{booking, std::move(who), {}, false});
}

void move_entry_by(Sevo& s, std::int64_t entry, std::int64_t start, std::int64_t seconds) {
    s.save_meeting(entry, start + seconds);
}

// Steps by a calendar day, not by 86400 seconds, so a 9:00 meeting stays at 9:00 when the offset
// changes overnight.
void move_entry_to_tomorrow(Sevo& s, std::int64_t entry, std::int64_t start) {
    s.save_meeting(entry, when::same_time_days_on(s.local.zone(), start, 1));
}

void filter_calls(Sevo& s, std::optional<std::string> filter) {
    // The filter is copied into the state first, because the request then takes it by move.
    s.loaded.calls_filter = filter;
    s.queue(net::Request::LoadCalls{std::move(filter)});
}

namespace {

// One entry read: the server is told, the first loaded entry of that kind
// and id loses its mark and the count goes down.
void mark_activity_read(Sevo& s, const std::string& kind, std::int64_t id) {
    s.queue(net::Request::MarkActivityRead{net::Request::ActivityTarget{kind, id}});
    for (auto& h : s.loaded.activity.items)
        if (h.kind == kind && h.id == id) {
            h.unread = false;
            break;
        }
    // The count is kept apart from the items: it goes down even when the entry is not loaded, and
    // it stops at zero.
    if (s.loaded.activity_unread > 0)
        --s.loaded.activity_unread;
}

} // namespace

void read_thread_activity(Sevo& s, std::int64_t thread) {
    // The targets are gathered as copies first, so the marking does not change the list while it
    // is being walked. Meetings are left out because they open in the calendar, not as a thread.
    std::vector<std::pair<std::string, std::int64_t>> unread;
    for (const auto& h : s.loaded.activity.items)
        if (h.unread && h.thread == thread && h.kind != "meeting")
            unread.emplace_back(h.kind, h.id);
    for (const auto& [kind, id] : unread)
        mark_activity_read(s, kind, id);
}

// Selects the entry and marks it read before choosing where it opens, so this holds for all three
// ways out: the calendar, the peek beside the feed, and the full conversation in a narrower
// window.
void open_activity_item(Sevo& s, const net::Happened& item, float window_width,
                        gui::Context<Sevo>& cx) {
    s.space_page.selected_activity = std::pair{item.kind, item.id};
    if (item.unread)
        mark_activity_read(s, item.kind, item.id);
    // An invitation shows its meeting in the calendar, not a thread.
    if (item.kind == "meeting") {
        s.open_meeting(item.id, cx);
        return;
    }
    if (window_width >= style::s(1060)) {
        // Beside the feed: the peek shows the thread, at its message.
        s.space_page.peek_message = item.message;
        s.nav.scroll_request = std::pair{item.thread, item.message};
        if (item.message)
            s.queue(net::Request::LoadThreadAround{item.thread, *item.message});
        else
            s.queue(net::Request::LoadThread{item.thread});
        return;
    }
    open_conversation(s, item.thread, item.message);
}

void mention_in_thread(Sevo& s, gui::Window& window, gui::App& app) {
    steps::insert_mention_sign(s.composer(ComposerSlot::Conversation), app);
    window.focus(s.composer_focus(ComposerSlot::Conversation, app));
}

void close_post_composer(Sevo& s) {
    s.nav.new_post_open = false;
}

void load_older_posts(Sevo& s, std::int64_t space, std::optional<std::int64_t> before) {
    s.queue(net::Request::LoadFeed{space, before});
}

// Switches to the hit's domain, then opens a team's page, or the space when place.inside is set.
// Any other space is not opened: the domain's channel browser comes up instead.
void open_hit_place(Sevo& s, const net::Place& place) {
    s.nav.selected_domain = place.domain;
    if (place.kind == "team") {
        s.set_section(true);
        s.nav.pane = {PaneKind::Team, place.id};
        s.load_team(place.id);
    } else if (place.inside) {
        s.set_section(true);
        s.nav.pane = {PaneKind::Space, place.id};
        // Dropped without asking whether this space was already shown, unlike in show_space.
        s.loaded.space_threads.clear();
        s.queue(net::Request::LoadSpaceThreads{place.id});
        s.load_conversation(place.id);
    } else {
        s.queue(net::Request::LoadDomainChannels{place.domain});
        s.nav.overlay = Overlay{OverlayKind::BrowseChannels};
    }
}

// The scroll mark and the text go together with the bar, so the next search starts empty.
void close_find_bar(Sevo& s, gui::App& app) {
    s.nav.find_open = false;
    s.nav.scroll_mark.reset();
    s.set_field(FieldId::Find, {}, app);
}

void open_hit_doc(Sevo& s, const net::DrivePlace& place, const std::string& item,
                  const std::string& name) {
    s.queue(net::Request::DownloadItem{place, item, std::nullopt, name});
}

void open_attachment(Sevo& s, std::int64_t file, const std::string& name) {
    s.queue(net::Request::OpenFile{file, name});
}

} // namespace sevo_app::ui::home
