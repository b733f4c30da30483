// The dispatcher's arms for lists kept by key or as one value: people,
// teams and channels, drives, activity and calls, the calendar, settings.
#include "dispatch.hpp"

#include "sevo_app/net/pictures.hpp"
#include "sevo_app/ui/meeting/planning.hpp"

#include "gui/app.hpp"

namespace sevo_app::ui {

namespace {

std::string place_key(const net::DrivePlace& place) {
    return place.text();
}

// The file lists show a picture's preview in its row: the pictures are asked
// for as the list comes, since nothing else in the lists asks for them.
void request_previews(Sevo& s, const std::vector<net::Filed>& files) {
    for (const auto& f : files)
        if (net::previewable_file(f.name, true))
            s.request_picture(s.session.server + "/api/files/" + std::to_string(f.file));
}

} // namespace

void Arms::operator()(R::People& r) {
    s.loaded.people[r.domain] = std::move(r.people);
    s.fetch_people_photos(r.domain);
}

void Arms::operator()(R::SpaceMembers& r) {
    s.loaded.members_last = r.space;
    s.loaded.members[r.space] = std::move(r.members);
}
void Arms::operator()(R::DomainTeams& r) { s.loaded.domain_teams[r.domain] = std::move(r.teams); }
void Arms::operator()(R::TeamMembers& r) { s.loaded.team_members[r.team] = std::move(r.members); }
void Arms::operator()(R::TeamChannels& r) {
    s.loaded.team_channels[r.team] = std::move(r.channels);
}
void Arms::operator()(R::DeletedChannels& r) {
    s.loaded.deleted_channels[r.team] = std::move(r.channels);
}
void Arms::operator()(R::TeamActivity& r) {
    s.loaded.channel_weeks[r.team] = std::move(r.channels);
}
void Arms::operator()(R::Hooks& r) { s.loaded.hooks[r.space] = std::move(r.hooks); }
void Arms::operator()(R::DomainChannels& r) {
    s.loaded.domain_channels[r.domain] = std::move(r.channels);
}
void Arms::operator()(R::Pinned& r) { s.loaded.pinned[r.space] = std::move(r.pins); }
void Arms::operator()(R::SpaceFiles& r) {
    request_previews(s, r.files);
    s.loaded.space_files[r.space] = std::move(r.files);
}

void Arms::operator()(R::Tabs& r) {
    const auto held = [&](std::int64_t id) -> const net::Tab* {
        for (const auto& t : r.tabs)
            if (t.id == id)
                return &t;
        return nullptr;
    };
    if (s.loaded.notes_tab && !s.composing.notes_dirty)
        if (const net::Tab* t = held(*s.loaded.notes_tab);
            t && s.composer_markup(ComposerSlot::Notes, cx.app) != t->body)
            s.set_composer_text(ComposerSlot::Notes, t->body, cx.app);
    if (s.loaded.open_tab && !held(*s.loaded.open_tab) && s.shows_space(r.space))
        s.loaded.open_tab.reset();
    s.loaded.tabs[r.space] = std::move(r.tabs);
}

void Arms::operator()(R::TeamJoined& r) {
    s.nav.overlay.reset();
    s.nav.section = true;
    s.nav.selected_domain = r.domain;
    s.nav.pane = {PaneKind::Team, r.team};
    s.loaded.team_page_flag = true;
    s.queue(net::Request::LoadTeamChannels{r.team});
    s.queue(net::Request::LoadMe{});
}

// One listing per drive, the folder asked for last being the one it shows:
// the drive view draws one folder at a time, and a slow folder clicked
// first, answered after the one the user went to since, would take its place.
void Arms::operator()(R::Drive& r) {
    if (r.drive)
        keep_listing(r.place, std::move(*r.drive));
}

bool Arms::newest(const std::string& what) {
    Asking& held = s.loaded.answered[what];
    if (asked != 0 && asked < held)
        return false;
    held = answered_at(asked);
    return true;
}

bool Arms::keep_listing(const net::DrivePlace& place, net::Drive drive) {
    const std::string key = place_key(place);
    if (!newest("drive " + key))
        return false;
    s.drive.drive_lists[key] = std::move(drive);
    return true;
}

void Arms::operator()(R::DriveHome& r) { s.loaded.drive_home = std::move(r.home); }
void Arms::operator()(R::Trash& r) { (void)s.loaded.open_trash.answer(asked, std::move(r)); }
void Arms::operator()(R::Versions& r) { (void)s.loaded.open_versions.answer(asked, std::move(r)); }

void Arms::operator()(R::Links& r) {
    if (s.drive.share && s.drive.share->item == r.item)
        s.drive.share->links = std::move(r.links);
}

void Arms::operator()(R::Places& r) {
    if (s.loaded.move_dialog_open)
        (void)s.loaded.move_dialog_places.answer(asked, std::move(r.places));
}

void Arms::operator()(R::Keeping& r) {
    s.loaded.drive_keeping[place_key(r.place)] = std::move(r.keeping);
}
void Arms::operator()(R::ItemHistory& r) { (void)s.loaded.open_item_history.answer(asked, std::move(r)); }

void Arms::operator()(R::ItemConversation& r) {
    // The conversation takes the page whole: no files or pins beside it.
    s.space_page.side.reset();
    s.loaded.open_tab.reset();
    s.nav.pane = {PaneKind::Space, r.space};
    s.queue(net::Request::LoadSpaceThreads{r.space});
    s.load_thread(r.thread);
}

void Arms::operator()(R::Policy& r) { s.loaded.policy = std::move(r.policy); }
// The list a device's retirement answers with is newer than one asked for
// before it, whichever comes first.
void Arms::operator()(R::Devices& r) {
    if (newest("devices"))
        s.loaded.devices = std::move(r.devices);
}

// The policy's answer shows in the share dialog of that item only.
void Arms::operator()(R::LinkRefused& r) {
    if (s.drive.share && s.drive.share->item == r.item)
        s.drive.share->check = std::pair{std::move(r.policy), std::move(r.why)};
}

// The share dialog's one button makes a link in order to copy it, so a made
// link has one answer: the dialog's list, when it shows that item, and the
// clipboard with its notice in every case, also when the dialog shows
// another item by now. No request makes a link only to list it.
void Arms::operator()(R::LinkCreated& r) {
    if (s.drive.share && s.drive.share->item == r.item)
        s.drive.share->links = std::move(r.links);
    cx.app.write_to_clipboard({r.url, {}, {}, {}});
    say("Odkaz je ve schránce");
}

void Arms::operator()(R::LibraryRestored& r) {
    (void)s.loaded.open_trash.answer_clear(asked);
    (void)s.loaded.open_versions.answer_clear(asked);
    if (r.drive)
        (void)keep_listing(r.place, std::move(*r.drive));
    say(std::move(r.summary));
}

void Arms::operator()(R::Files& r) {
    request_previews(s, r.files);
    s.loaded.files = std::move(r.files);
}

void Arms::operator()(R::FileLink& r) {
    if (r.link.empty()) {
        say("Odkaz se nepovedl");
        return;
    }
    cx.app.write_to_clipboard({r.link, {}, {}, {}});
    say("Odkaz je ve schránce");
}

void Arms::operator()(R::Activity& r) {
    s.loaded.activity_unread = r.activity.unread;
    if (r.filter == s.loaded.activity_filter) {
        s.loaded.activity = std::move(r.activity);
        s.loaded.activity_came = true;
    }
}

void Arms::operator()(R::Calls& r) {
    if (r.filter == s.loaded.calls_filter)
        s.loaded.calls_list = std::move(r.calls);
}

void Arms::operator()(R::Agenda& r) {
    if (r.agenda)
        s.planning.server_agenda = std::move(*r.agenda);
    else
        s.planning.server_agenda.reset();
    meeting::build_agenda(s);
}

void Arms::operator()(R::Weather& r) { s.loaded.weather = std::move(r.sky); }
void Arms::operator()(R::BookingKinds& r) { s.loaded.calendar_kinds = std::move(r); }
void Arms::operator()(R::BookingSlots& r) { (void)s.loaded.calendar_slots.answer(asked, std::move(r.slots)); }
void Arms::operator()(R::BookingChanged&) { s.queue(net::Request::LoadAgenda{}); }

void Arms::operator()(R::Changed&) {
    s.queue(net::Request::LoadMe{});
    s.queue(net::Request::LoadInbox{});
    s.reload_activity();
}

// Each change answers with the whole settings record: an answer to an
// earlier change, or a user record asked for before, leaves a later one's.
void Arms::operator()(R::Settings& r) {
    if (s.loaded.me && r.settings && newest("settings"))
        s.loaded.me->settings = std::move(*r.settings);
}

void Arms::operator()(R::PersonCard& r) { s.loaded.person_cards[r.card.id] = std::move(r.card); }
void Arms::operator()(R::Meetings& r) {
    s.loaded.meetings = std::move(r.meetings);
    meeting::build_agenda(s);
}

void Arms::operator()(R::FreeBusy& r) {
    for (auto& p : r.people)
        s.loaded.freebusy[p.id] = std::move(p.busy);
}

void Arms::operator()(R::MeetingSaved&) {
    s.queue(net::Request::LoadMeetings{});
    if (s.nav.pane.kind == PaneKind::Space)
        s.load_conversation(s.nav.pane.id);
}

} // namespace sevo_app::ui
