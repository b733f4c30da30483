// Moving about the main window: loads, the place, panes and the rail's
// section and domain, rows, the history, the person card, the tab editor,
// the calendar's day, the problem report's description, and the Escape
// cascade with the finder, the find bar and formatting.
#include "sevo_app/ui/state/sevo.hpp"

#include "core_clients/utf8.hpp"
#include "sevo_app/net/kinds.hpp"
#include "sevo_app/net/meeting_body.hpp"
#include "sevo_app/ui/meeting/planning.hpp"
#include "sevo_app/ui/meeting/time.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "gui/window.hpp"

#include <algorithm>
#include <cmath>

namespace sevo_app::ui {

// A direct space is asked for as a chat, another space as a feed of posts, so callers pass the
// space alone and need not know its kind.
void Sevo::load_conversation(std::int64_t space) {
    if (is_direct_space(space))
        queue(net::Request::LoadChat{space, std::nullopt});
    else
        queue(net::Request::LoadFeed{space, std::nullopt});
}

// It takes no context and draws nothing itself: it is one step of a larger
// change (a menu action, a click, a reply), and the caller, which holds the
// context, draws once when the whole change is done.
void Sevo::load_thread(std::int64_t id) {
    save_draft(*app_);
    // find_step and open_thread_at leave a mark on a message of one conversation; it must not
    // carry over to the thread asked for here.
    nav.scroll_mark.reset();
    queue(net::Request::LoadThread{id});
}

// The pane's id names a space just for this kind (for a team pane it is a team), so other panes
// queue nothing. The rows held stay in place until the replies come, unlike in reload_pane, which
// clears them first.
void Sevo::reload_pane_space() {
    if (nav.pane.kind != PaneKind::Space)
        return;
    queue(net::Request::LoadSpaceThreads{nav.pane.id});
    load_conversation(nav.pane.id);
}

// Asks again for what is on screen without moving anything. The open thread is requested directly
// and not through load_thread, so its scroll mark survives the refresh.
void Sevo::reload_shown() {
    queue(net::Request::LoadInbox{});
    reload_activity();
    reload_pane_space();
    if (nav.thread)
        queue(net::Request::LoadThread{nav.thread->id});
}

// Members and channels need nothing but the team's id. The rest depends on the account data: the
// domain that holds the team tells whose people to load, and the user's role in the team decides
// whether the owner's lists are asked for.
void Sevo::load_team(std::int64_t team) {
    queue(net::Request::LoadTeamMembers{team});
    queue(net::Request::LoadTeamChannels{team});
    if (!loaded.me)
        return;
    for (const auto& d : loaded.me->domains)
        for (const auto& t : d.teams)
            if (t.id == team) {
                queue(net::Request::LoadPeople{d.id});
                // The team's activity and its deleted channels are requested for an owner alone.
                if (net::team_role(t.role) == net::TeamRole::Owner) {
                    queue(net::Request::LoadTeamActivity{team});
                    queue(net::Request::LoadDeletedChannels{team});
                }
                return;
            }
}

void Sevo::reload_activity() {
    queue(net::Request::LoadActivity{loaded.activity_filter});
    // The calls list is refreshed just while its pane is shown.
    if (nav.pane.kind == PaneKind::Calls)
        queue(net::Request::LoadCalls{loaded.calls_filter});
}

// Makes the space the place that the SpaceChat composer writes to, and moves the focus there when
// a window is given. It leaves nav.pane alone.
void Sevo::open_space(std::int64_t space, gui::Window* window) {
    // While the conversation held belongs to a known space that takes no replies, neither the
    // place nor the focus changes. A space that find_space does not know does not block the step.
    if (nav.space_conversation && loaded.me) {
        const net::Space* shown = find_space(nav.space_conversation->space);
        if (shown && !shown->may_reply)
            return;
    }
    // The order matters: the draft is kept while nav.place still names the old space and the
    // composer still holds its text, and then both are replaced. Opening the same place again
    // skips this, so typed text stays and just the focus moves.
    if (nav.place != space) {
        keep_local_draft(*app_);
        if (nav.editing_slot == ComposerSlot::SpaceChat)
            nav.editing_slot = ComposerSlot::None;
        nav.place = space;
        // A space without a draft gets an empty text, or the words typed for the previous place
        // would appear under the new one.
        auto it = composing.drafts.find(space);
        set_composer_text(ComposerSlot::SpaceChat,
                          it == composing.drafts.end() ? std::string() : it->second, *app_);
    }
    if (window)
        window->focus(composer_focus(ComposerSlot::SpaceChat, *app_));
}

// The text of a message being edited is no draft of the place, so ending an edit drops it; other
// text is kept before the place and the composer are cleared.
void Sevo::close_place() {
    if (nav.editing_slot == ComposerSlot::SpaceChat)
        nav.editing_slot = ComposerSlot::None;
    else
        keep_local_draft(*app_);
    nav.place.reset();
    set_composer_text(ComposerSlot::SpaceChat, {}, *app_);
}

// Brings composers, drafts and loads in line with a pane change made elsewhere: set_section and
// go_history merely assign nav.pane. It compares that with the pane seen last, puts away what
// belonged to the one left, then prepares the one entered. The id counts for space and team panes
// alone, since for the other kinds a differing id is no change.
void Sevo::follow_pane(gui::App& app) {
    const bool changed =
        nav.pane.kind != window_sync.seen_pane.kind ||
        ((nav.pane.kind == PaneKind::Space || nav.pane.kind == PaneKind::Team) &&
         nav.pane.id != window_sync.seen_pane.id);
    if (!changed)
        return;
    const Pane left = window_sync.seen_pane;
    // Recorded before the work starts, so a further call with the same pane returns at once and
    // does not store the cleared composers as drafts.
    window_sync.seen_pane = nav.pane;
    composing.quote.reset();
    // A post being edited is no draft: read that before the edit ends.
    const bool editing_post = nav.editing_slot == ComposerSlot::Thread;
    leave_editing(app);
    if (left.kind == PaneKind::Space) {
        // The exchange clears the flag even when no notes tab is loaded. The save has to come
        // before notes_tab is reset further down, as that field names the tab to write to.
        if (std::exchange(composing.notes_dirty, false) && loaded.notes_tab)
            queue(net::Request::UpdateTab{*loaded.notes_tab, std::nullopt, std::nullopt,
                                          composer_markup(ComposerSlot::Notes, app)});
        // The place composer goes with the space pane: its draft is kept under the old place
        // before the place is reset.
        if (nav.place) {
            keep_local_draft(app);
            nav.place.reset();
            set_composer_text(ComposerSlot::SpaceChat, {}, app);
        }
        if (!editing_post) {
            auto chat = composing.chat_threads.find(left.id);
            // The composer holds the chat's draft once its page came, or
            // what the user typed meanwhile; a chat left before its page
            // came keeps the draft the server holds.
            const auto& shown = nav.space_conversation;
            const bool drafted = (shown && shown->space == left.id && shown->chat) ||
                                 !composer_empty(ComposerSlot::Thread, app);
            // A direct space keeps its draft on the server under the thread id of its chat, so
            // without a known thread nothing is sent. Drafts of posts stay in the window, by
            // space.
            if (is_direct_space(left.id)) {
                // Only a change not saved yet goes: the draft as it came, or
                // as the last tick saved it, is what the server holds.
                if (chat != composing.chat_threads.end() && drafted && composing.post_dirty)
                    queue(net::Request::SaveDraft{chat->second, composer_markup(ComposerSlot::Thread, app)});
            } else {
                const std::string& subject = field_text(FieldId::Subject, app);
                const std::string body = composer_markup(ComposerSlot::Thread, app);
                // An unfinished post is held for the next visit if its form is open and the
                // subject or the body has more than blanks. Otherwise an older draft of this space
                // is removed, so a post that was closed or emptied does not come back.
                if (nav.new_post_open && !(core_clients::trim_space(subject).empty() &&
                                           core_clients::trim_space(body).empty()))
                    view_state.post_drafts[left.id] = {subject, body, nav.post_with_subject};
                else
                    view_state.post_drafts.erase(left.id);
            }
        }
        // These flags and the two fields are read by the draft handling above, so they can be
        // cleared only now.
        nav.new_post_open = nav.post_with_subject = composing.post_dirty = false;
        view_state.post_quote.reset();
        conversation_view.reply_target.reset();
        set_composer_text(ComposerSlot::Thread, {}, app);
        set_field(FieldId::Subject, {}, app);
        loaded.open_tab.reset();
        loaded.notes_tab.reset();
        // The chat page held of the space left belongs to no pane now:
        // kept, it would make the next visit's page look like a refresh,
        // which puts no draft into the composer, and leaving once more
        // would then store the empty composer over the chat's draft.
        if (nav.space_conversation && nav.space_conversation->space == left.id &&
            nav.space_conversation->chat)
            nav.space_conversation.reset();
    }
    if (nav.pane.kind != PaneKind::Space)
        return;
    bool restored = false;
    // The exchange stands first on purpose: with the operands swapped, a space already known as
    // direct would skip it, and the flag would stay set and make the next space entered count as a
    // chat.
    const bool direct = std::exchange(window_sync.opened_chat, false) || is_direct_space(nav.pane.id);
    if (!direct) {
        // The draft stays in the map while it is shown; leaving the pane overwrites or erases it.
        if (auto it = view_state.post_drafts.find(nav.pane.id); it != view_state.post_drafts.end()) {
            set_field(FieldId::Subject, it->second.subject, app);
            set_composer_text(ComposerSlot::Thread, it->second.body, app);
            nav.new_post_open = true;
            nav.post_with_subject = it->second.with_subject;
            restored = true;
        }
        queue(net::Request::LoadTabs{nav.pane.id});
    }
    // Members, pinned messages and files are fetched just when the details are in use.
    if (loaded.space_details)
        refresh_space_info(nav.pane.id);
    // The composer gets the focus in a chat, over a restored draft, or when no domain is known.
    // Entering another space with no draft leaves the focus alone.
    if (!loaded.me || loaded.me->domains.empty() || direct || restored)
        window_sync.focus_composer = true;
}

// Switches the rail between channels (true) and direct chats (false). The pane stays if its space
// belongs to the chosen section of the domain; else the first fitting space opens, or the inbox
// when there is none.
void Sevo::set_section(bool channels) {
    nav.section = channels;
    if (!loaded.me)
        return;
    const net::Domain* domain = nullptr;
    for (const auto& d : loaded.me->domains)
        if (nav.selected_domain && d.id == *nav.selected_domain)
            domain = &d;
    // No selection, or a selected domain that is no longer in the list, falls back to the first
    // domain. With no domains the pointer stays null and the inbox opens.
    if (!domain && !loaded.me->domains.empty())
        domain = &loaded.me->domains.front();
    // The inequality of two truth values picks the section: for channels = true a direct space
    // gives true != true and is left out, for channels = false it gives true != false and fits.
    // Archived and hidden spaces fit neither.
    auto fits = [&](const net::Space& s) {
        return !s.archived && !s.hidden &&
               (net::space_kind(s.kind) == net::SpaceKind::Direct) != channels;
    };
    if (domain && nav.pane.kind == PaneKind::Space)
        for (const auto& s : domain->spaces)
            if (s.id == nav.pane.id && fits(s))
                return;
    std::vector<const net::Space*> fitting;
    if (domain)
        for (const auto& s : domain->spaces)
            if (fits(s))
                fitting.push_back(&s);
    // The flags are negated because false sorts before true: pinned general, pinned, general, then
    // the rest. The stable sort keeps the domain's own order among equals.
    std::stable_sort(fitting.begin(), fitting.end(), [](const net::Space* a, const net::Space* b) {
        return std::pair(!a->pinned, !a->general) < std::pair(!b->pinned, !b->general);
    });
    if (fitting.empty()) {
        queue(net::Request::LoadInbox{});
        nav.pane = {PaneKind::Inbox, 0};
        return;
    }
    const std::int64_t first = fitting.front()->id;
    // The rows held are of another space; step_row would otherwise walk them under the new pane
    // until the reply comes.
    loaded.space_threads.clear();
    queue(net::Request::LoadSpaceThreads{first});
    load_conversation(first);
    nav.pane = {PaneKind::Space, first};
}

// Selects a domain by its position and then lets set_section find a pane in it. An index past the
// end, or no account data yet, changes nothing.
void Sevo::go_domain(std::size_t index) {
    if (!loaded.me || index >= loaded.me->domains.size())
        return;
    nav.selected_domain = loaded.me->domains[index].id;
    // The section follows what is on screen rather than the one last chosen: a channel or team
    // pane leads to channels, a direct chat to chats. A space that is not found leaves the stored
    // section in force.
    bool channels = nav.section;
    if (nav.pane.kind == PaneKind::Space) {
        if (const net::Space* s = find_space(nav.pane.id))
            channels = net::space_kind(s->kind) != net::SpaceKind::Direct;
    } else if (nav.pane.kind == PaneKind::Team) {
        channels = true;
    }
    set_section(channels);
}

// Opens the row before or after the open thread in the list of the current pane. Panes without
// such a list ignore the step.
void Sevo::step_row(int step, gui::Window* window) {
    const std::vector<net::Row>* rows = nullptr;
    switch (nav.pane.kind) {
    case PaneKind::Inbox: rows = &loaded.inbox; break;
    case PaneKind::Space: rows = &loaded.space_threads; break;
    case PaneKind::Search: rows = &loaded.search_rows; break;
    case PaneKind::Saved: rows = &loaded.saved_rows; break;
    default: return;
    }
    if (rows->empty())
        return;
    const std::ptrdiff_t last = std::ptrdiff_t(rows->size()) - 1;
    // With no open thread, or one that is not in the list, a step forward begins at the first row
    // and a step back at the last.
    std::ptrdiff_t target = step > 0 ? 0 : last;
    if (nav.thread) {
        auto it = std::find_if(rows->begin(), rows->end(),
                               [&](const net::Row& r) { return r.thread == nav.thread->id; });
        // The ends hold and do not wrap: in five rows with the last one open, a step of +1 gives
        // 5, clamped to 4, and the same thread is asked for again.
        if (it != rows->end())
            target = std::clamp<std::ptrdiff_t>((it - rows->begin()) + step, 0, last);
    }
    nav.side_list_scroll.scroll_to_item(std::size_t(target));
    open_thread((*rows)[std::size_t(target)].thread, window);
}

// The focus moves at once, while the thread itself comes later with its reply.
void Sevo::open_thread(std::int64_t id, gui::Window* window) {
    load_thread(id);
    if (window)
        window->focus(composer_focus(ComposerSlot::Conversation, *app_));
}

void Sevo::new_thread(gui::Window* window) {
    // In the mail place the mail window's own Ctrl+N begins a message; one
    // that comes before the window is made is not lost.
    if (nav.pane.kind == PaneKind::Mail && mail_starting && !mail) {
        // take_mail reads and clears this flag once the mail window exists, and begins the message
        // then.
        new_mail_waiting = true;
        return;
    }
    if (nav.pane.kind != PaneKind::Space)
        return;
    // A direct chat has no post form, so there just the focus moves to the composer.
    nav.new_post_open = !is_direct_space(nav.pane.id);
    if (window)
        window->focus(composer_focus(ComposerSlot::Thread, *app_));
}

// Queues what a pane needs before it is shown, without assigning nav.pane; the caller does that.
// Search and mail ask for nothing here.
void Sevo::reload_pane(const Pane& p) {
    switch (p.kind) {
    case PaneKind::Space:
        loaded.space_threads.clear();
        queue(net::Request::LoadSpaceThreads{p.id});
        load_conversation(p.id);
        break;
    case PaneKind::Search:
    case PaneKind::Mail: break;
    case PaneKind::Saved: queue(net::Request::LoadSaved{}); break;
    case PaneKind::Calendar:
        queue(net::Request::LoadAgenda{});
        queue(net::Request::LoadBookingKinds{});
        queue(net::Request::LoadMeetings{});
        break;
    case PaneKind::Files:
        queue(net::Request::LoadDriveHome{});
        queue(net::Request::LoadFiles{});
        break;
    case PaneKind::Activity: queue(net::Request::LoadActivity{loaded.activity_filter}); break;
    case PaneKind::Calls: queue(net::Request::LoadCalls{loaded.calls_filter}); break;
    case PaneKind::Team: load_team(p.id); break;
    default: queue(net::Request::LoadInbox{}); break;
    }
}

// Both directions share one path, with the two stacks swapped. With A, B on the back stack and C
// shown, going back shows B, leaves A behind and puts C on the forward stack. An empty stack
// changes nothing.
void Sevo::go_history(bool forward) {
    auto& from = forward ? nav.forward_stack : nav.back_stack;
    auto& to = forward ? nav.back_stack : nav.forward_stack;
    if (from.empty())
        return;
    const Pane popped = from.back();
    from.pop_back();
    to.push_back(nav.pane);
    reload_pane(popped);
    nav.last_pane = popped;
    nav.pane = popped;
}

// Asks for the card and the people of a fitting domain, then shows the card, or closes it if this
// very person's card is already open.
void Sevo::open_person_card(std::string name, std::int64_t person) {
    std::optional<std::int64_t> domain;
    if (loaded.me) {
        // The first domain whose loaded people include the person wins. Failing that, the selected
        // domain is taken if it still exists, then the first one. With no domains just the card is
        // requested.
        for (const auto& d : loaded.me->domains) {
            auto it = loaded.people.find(d.id);
            if (it != loaded.people.end() &&
                std::any_of(it->second.begin(), it->second.end(),
                            [&](const net::Person& p) { return p.id == person; })) {
                domain = d.id;
                break;
            }
        }
        if (!domain && nav.selected_domain &&
            std::any_of(loaded.me->domains.begin(), loaded.me->domains.end(),
                        [&](const net::Domain& d) { return d.id == *nav.selected_domain; }))
            domain = nav.selected_domain;
        if (!domain && !loaded.me->domains.empty())
            domain = loaded.me->domains.front().id;
    }
    if (domain)
        queue(net::Request::LoadPeople{*domain});
    queue(net::Request::LoadPersonCard{person});
    view_state.card_anchor = view_state.pointer;
    if (const PersonSubject* shown = nav.overlay ? nav.overlay->as<PersonSubject>() : nullptr;
        shown && nav.overlay->kind == OverlayKind::Person && shown->person == person) {
        nav.overlay.reset();
        return;
    }
    nav.overlay = Overlay{OverlayKind::Person, PersonSubject{person, std::move(name)}};
}

// Fills the editor's fields before it opens. A new tab starts as an empty web page, and so does an
// edit whose tab is not among the loaded ones.
void Sevo::open_tab_editor(std::int64_t space, bool edit, std::int64_t tab, gui::Window* window,
                           gui::App& app) {
    std::string name, url;
    composing.tab_kind = "web";
    if (edit)
        if (auto it = loaded.tabs.find(space); it != loaded.tabs.end())
            for (const auto& t : it->second)
                if (t.id == tab) {
                    name = t.name;
                    url = t.url;
                    // The editor knows two kinds: any but a notes tab is a web page.
                    const net::TabKind kind =
                        net::word_kind(t.kind, {{"note", net::TabKind::Note}}, net::TabKind::Web);
                    composing.tab_kind = kind == net::TabKind::Note ? "note" : "web";
                }
    set_field(FieldId::TabName, std::move(name), app);
    set_field(FieldId::TabUrl, std::move(url), app);
    nav.overlay = Overlay{OverlayKind::TabOfSpace, TabSubject{space, tab, edit}};
    if (window)
        window->focus(field(FieldId::TabName).read(app).focus);
}

void Sevo::refresh_space_info(std::int64_t space) {
    queue(net::Request::LoadSpaceMembers{space});
    queue(net::Request::LoadPinned{space});
    queue(net::Request::LoadSpaceFiles{space});
    if (!loaded.me || loaded.me->domains.empty())
        return;
    // The first domain stands in when none is selected or the selected one is gone.
    std::int64_t domain = loaded.me->domains.front().id;
    for (const auto& d : loaded.me->domains)
        if (nav.selected_domain && d.id == *nav.selected_domain)
            domain = d.id;
    queue(net::Request::LoadPeople{domain});
}

// Shows the day of t and scrolls to its first listed meeting, or to the present time when it has
// none.
void Sevo::show_day(std::int64_t t, std::int64_t now) {
    local.calendar_time = t;
    local.calendar_view = CalendarView::Day;
    const when::Zone zone = local.zone();
    const std::vector<net::Meeting> day = meeting::meetings_on(*this, t);
    const std::int64_t reference = day.empty() ? now : day.front().start;
    const std::int64_t midnight = when::to_timestamp(zone, t, 0);
    const float minutes = float(reference - midnight) / 60.0f;
    // The grid has 30 units for one time_scale of minutes, and 40 units are left above the target.
    // At a scale of 30 a meeting at 9:00 is 540 minutes down, so the scroll is 500; at 60 it is
    // 230. Early hours, or a later day without meetings, where now lies before its midnight, would
    // go negative and stop at 0.
    const float rows =
        std::max(minutes * (30.0f / float(meeting::time_scale(*this))) - 40.0f, 0.0f);
    // Offsets grow negative as the content moves up, and the interface scale, a percentage, is
    // applied last.
    local.calendar_scroll.set_offset({0, -(float(style::scale) / 100.0f) * rows});
}

// Puts the state of the window into one line for the problem report, such as "space 12, thread 40,
// row 7 menu".
void Sevo::describe_view(gui::Context<Sevo>& cx) {
    // Indexed by the value of PaneKind, so the names must keep the order of that enum. A value
    // past the end reads as "inbox".
    static const std::array<const char*, 10> kPanes = {"inbox", "space", "search", "saved",
                                                       "calendar", "mail", "files", "activity",
                                                       "calls", "team"};
    const auto k = std::size_t(nav.pane.kind) < kPanes.size() ? std::size_t(nav.pane.kind) : 0;
    std::string text = kPanes[k];
    if (nav.pane.kind == PaneKind::Space || nav.pane.kind == PaneKind::Team)
        text += " " + std::to_string(nav.pane.id);
    if (nav.thread && nav.thread->id != 0)
        text += ", thread " + std::to_string(nav.thread->id);
    if (calling.call && calling.call_presence)
        text += ", call " + std::to_string(*calling.call_presence);
    if (nav.overlay)
        text += std::string(", ") + (nav.overlay->is_panel() ? "panel " : "dialog ") +
                nav.overlay->report_name();
    // The menus that are open, which a picture of the window may not show.
    if (rail_state.open_team_menu.first)
        text += ", team " + std::to_string(rail_state.open_team_menu.second) + " menu";
    if (rail_state.open_channel_menu.first)
        text += ", row " + std::to_string(rail_state.open_channel_menu.second) + " menu";
    if (drive.item_menu)
        text += ", files row menu";
    if (space_page.members_popover)
        text += ", members of " + std::to_string(*space_page.members_popover);
    view_state.report_screen = std::move(text);
    // The overlay is closed after the text is built, since its name is part of it.
    nav.overlay.reset();
    cx.notify();
}

const net::Occurrence* Sevo::meeting_entry(std::int64_t entry) const {
    return meeting::occurrence_of(*this, entry);
}

// As `load_thread`: the caller that holds the context draws once it is done.
void Sevo::save_meeting(std::int64_t entry, std::int64_t start) {
    // A booking of the calendar moves by its own request.
    if (entry >= 0) {
        // Ids from zero up are bookings; negative ones are the calendar's entries for meetings and
        // go on below.
        queue(net::Request::MoveBooking{entry, when::timestamp_text(start)});
        return;
    }
    // A meeting: the calendar's entry for it names the occurrence.
    const net::Occurrence* found = meeting_entry(entry);
    // A meeting that is not the user's own, or an entry that is not found, is left as it is, with
    // no request.
    if (!found || !found->mine || !loaded.me || loaded.me->domains.empty())
        return;
    // The domain that holds the current place is preferred; without a place, or with one found in
    // no domain, the first serves.
    std::int64_t domain = loaded.me->domains.front().id;
    if (nav.place)
        for (const auto& d : loaded.me->domains)
            for (const auto& sp : d.spaces)
                if (sp.id == *nav.place)
                    domain = d.id;
    // The request carries the meeting's form and not just the new time, so the occurrence's
    // present values are copied into it first.
    net::MeetingForm form;
    for (const auto& invitee : found->invitees) {
        // An invitee with an id goes in as a person, one without it by address; one with neither
        // is left out.
        if (invitee.id)
            form.people.push_back({*invitee.id, invitee.name});
        else if (!invitee.email.empty())
            form.emails.push_back(invitee.email);
    }
    form.all_day = found->all_day;
    form.online = found->online;
    // A repeat text that does not parse becomes the default Repeat.
    form.repeat =
        sevo_core::meeting::Repeat::parse(found->repeat).value_or(sevo_core::meeting::Repeat{});
    form.space = found->space;
    form.editing = net::OneOccurrence{found->occurrence};
    // The offset is that of the new start, not of today, because the two may lie on different
    // sides of a clock change. It is sent in minutes: 5 hours 30 gives 330.
    const when::Offset at = when::local_offset(local.zone(), start);
    const net::MeetingZone zone{std::int64_t(at.hours) * 60 + at.minutes, when::local_zone_name()};
    // The length is kept: 9:00 to 10:30 moved to 14:00 ends at 15:30.
    queue(net::Request::UpdateMeeting{
        found->meeting, net::meeting_body(form, domain, found->title, found->body, start,
                                          start + (found->end - found->start), zone)});
}

// Here on_day is a timestamp somewhere in the target day, whereas meeting_drop and
// drag_preview_step take a day number. Landing on the same day sends nothing.
void Sevo::move_meeting(std::int64_t meeting, std::int64_t start, std::int64_t on_day) {
    const when::Zone zone = local.zone();
    const std::int64_t days =
        meeting::day_number(zone, on_day) - meeting::day_number(zone, start);
    if (days == 0)
        return;
    // By local days: a 9:00 meeting stays at 9:00 across a daylight-saving change.
    save_meeting(meeting, when::same_time_days_on(zone, start, days));
    view_state.moved_meeting = meeting;
}

// Uses the slot that drag_preview_step last showed if it lies in the day of the drop, and so
// changes the time too. Without such a slot the meeting moves by whole days and keeps its hour.
void Sevo::meeting_drop(std::int64_t meeting, std::int64_t start, std::int64_t day,
                        gui::Context<Sevo>& cx) {
    const DragSlot tracked = view_state.drag_slot;
    // Cleared before anything is saved, so the next drag starts with a fresh grab.
    view_state.drag_slot = {};
    const when::Zone zone = local.zone();
    if (tracked.on && tracked.day == day) {
        // The snapped minute can fall outside the day when the pointer is near an edge; the limit
        // of 1425 is 23:45, the last quarter hour.
        const std::int64_t minute = std::clamp<std::int64_t>(tracked.minute, 0, 1425);
        const std::int64_t moved = meeting::day_minute(zone, day, minute);
        if (moved != start) {
            save_meeting(meeting, moved);
            view_state.moved_meeting = meeting;
        }
    } else {
        move_meeting(meeting, start, meeting::day_minute(zone, day, 0));
    }
    cx.notify();
}

void Sevo::drag_preview_step(std::int64_t meeting, std::int64_t start, std::int64_t day, std::int32_t minute,
                             gui::Context<Sevo>& cx) {
    DragSlot& slot = view_state.drag_slot;
    // A drag left without a drop keeps its slot: another meeting takes its own grab.
    if (!slot.on || slot.meeting != meeting) {
        // Taken where it was pressed (the pointer has moved on by the first
        // move), less the meeting's own minute; one taken from another
        // day's column follows the pointer.
        const std::int32_t pressed =
            std::exchange(view_state.drag_grab, std::nullopt).value_or(minute);
        const when::Zone zone = local.zone();
        // The grab is how far below the meeting's start it was taken, and stays fixed for the
        // drag. A meeting at 9:00 (540) pressed at 9:20 (560) gives 20.
        slot.grab = meeting::day_number(zone, start) == day
                        ? pressed - std::int32_t((start - meeting::day_minute(zone, day, 0)) / 60)
                        : 0;
    }
    const double from = double(minute - slot.grab);
    // Rounded to the nearest quarter hour: with a grab of 20, a pointer at 10:10 (610) gives 590,
    // which snaps to 585, or 9:45.
    const auto snapped = std::int32_t(std::lround(from / 15.0) * 15);
    // Pointer moves within the same quarter hour ask for no drawing.
    if (slot.on && slot.day == day && slot.minute == snapped && slot.meeting == meeting)
        return;
    slot.on = true;
    slot.meeting = meeting;
    slot.day = day;
    slot.minute = snapped;
    cx.notify();
}

// In the day and week views the wheel scrolls the grid first, and changes the date just when the
// grid is at its end in that direction. The month view steps straight away.
void Sevo::calendar_wheel(float dy, gui::Context<Sevo>& cx) {
    const CalendarView view = local.calendar_view;
    if (view != CalendarView::Month) {
        const gui::Point at = local.calendar_scroll.offset(), max = local.calendar_scroll.max_offset();
        // The offset runs from 0 at the top down to -max.y, so a positive dy can move the grid
        // while the offset is below 0, a negative one while the bottom is not reached.
        const bool grid_moves = dy > 0 ? at.y < 0 : -at.y < max.y;
        if (grid_moves)
            return;
    }
    float& left = view_state.calendar_wheel;
    left += dy;
    const when::Zone zone = local.zone();
    const std::int64_t days = view == CalendarView::Day ? 1 : 7;
    bool stepped = false;
    // Small wheel moves add up between calls and the remainder is carried on. A total of 120 makes
    // two steps back in time and leaves 20; -50 makes one step forward.
    while (std::fabs(left) >= 50) {
        const int back = left > 0 ? -1 : 1;
        left -= float(-back) * 50;
        local.calendar_time = view == CalendarView::Month
                                  ? when::add_months(zone, local.calendar_time, back)
                                  : when::to_timestamp(zone, local.calendar_time, back * days);
        stepped = true;
    }
    if (stepped)
        cx.notify();
}

// The open conversation is the loaded thread itself, which only its reply
// brings: until then the thread waits in `thread_link`, the conversation
// shown so far stays, and the reply for that thread opens it at the message.
// The caller, which holds the context, draws.
// No context and no render asked for here: nothing is shown until the
// thread's reply comes, and applying that reply renders.
void Sevo::open_thread_at(std::int64_t thread, std::int64_t message) {
    save_draft(*app_);
    // Set after the request's target is known and not reset as in load_thread, because this mark
    // names the message to show when the thread opens.
    nav.scroll_mark = message;
    nav.thread_link = thread;
    queue(net::Request::LoadThreadAround{thread, message});
}

} // namespace sevo_app::ui
