// The dispatcher's arms for lists kept by key or as one value: people,
// teams and channels, drives, activity and calls, the calendar, settings.
#include "dispatch.hpp"

#include "gui/app.hpp"

namespace sevo_app::ui {

namespace {

// Listings and keeping rules are both filed under this text, so a lookup in either map has to
// build its key the same way.
std::string place_key(const net::DrivePlace& place) {
    return place.text();
}

// Goes by the name alone, not the content: the text after the last dot, in lower case.
// "plan.v2.PNG" gives "png" and counts. A name with no dot is compared whole, so a file called
// just "png" counts too, while a name ending in a dot gives an empty ending and does not.
bool picture_name(std::string_view name) {
    auto dot = name.rfind('.');
    std::string ext(dot == std::string_view::npos ? name : name.substr(dot + 1));
    // The cast to unsigned char matters for names with accents: std::tolower is undefined for
    // negative values, which a plain char may hold.
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "gif" || ext == "bmp" ||
           ext == "webp";
}

} // namespace

void Arms::operator()(R::People& r) {
    // The photos are asked for before the list is moved into the state, as the loop needs its
    // people still in place.
    for (const auto& p : r.people)
        if (p.photo)
            s.request_picture(s.server + "/api/people/" + std::to_string(p.id) + "/photo");
    s.people[r.domain] = std::move(r.people);
}

void Arms::operator()(R::SpaceMembers& r) { s.members[r.space] = std::move(r.members); }
void Arms::operator()(R::DomainTeams& r) { s.domain_teams[r.domain] = std::move(r.teams); }
void Arms::operator()(R::TeamMembers& r) { s.team_members[r.team] = std::move(r.members); }
void Arms::operator()(R::TeamChannels& r) { s.team_channels[r.team] = std::move(r.channels); }
void Arms::operator()(R::DeletedChannels& r) { s.deleted_channels[r.team] = std::move(r.channels); }
void Arms::operator()(R::TeamActivity& r) { s.channel_weeks[r.team] = std::move(r.channels); }
void Arms::operator()(R::Hooks& r) { s.hooks[r.space] = std::move(r.hooks); }
void Arms::operator()(R::DomainChannels& r) { s.domain_channels[r.domain] = std::move(r.channels); }
void Arms::operator()(R::Pinned& r) { s.pinned[r.space] = std::move(r.pins); }
void Arms::operator()(R::SpaceFiles& r) {
    for (const auto& f : r.files)
        if (picture_name(f.name))
            s.request_picture(s.server + "/api/files/" + std::to_string(f.file));
    s.space_files[r.space] = std::move(r.files);
}

void Arms::operator()(R::Tabs& r) {
    // Points into the answer's own list, so the pointer is good only until the tabs are moved into
    // the state at the end of this arm.
    const auto held = [&](std::int64_t id) -> const net::Tab* {
        for (const auto& t : r.tabs)
            if (t.id == id)
                return &t;
        return nullptr;
    };
    // Unsaved notes win over the server's text. Clean ones are replaced only when the text
    // differs, so that an unchanged answer does not touch the composer.
    if (s.notes_tab && !s.notes_dirty)
        if (const net::Tab* t = held(*s.notes_tab);
            t && s.composer_markup(ComposerSlot::Notes, cx.app) != t->body)
            s.set_composer_text(ComposerSlot::Notes, t->body, cx.app);
    // An open tab missing from the answer is gone. The space is checked because a list for another
    // space would never hold the open tab and would close it wrongly.
    if (s.open_tab && !held(*s.open_tab) && s.shows_space(r.space))
        s.open_tab.reset();
    s.tabs[r.space] = std::move(r.tabs);
}

// Opens the joined team's page at once and then asks for its channels and the user's record, so
// the page can be drawn before either answer comes.
void Arms::operator()(R::TeamJoined& r) {
    s.overlay.reset();
    s.section = true;
    s.selected_domain = r.domain;
    s.pane = {PaneKind::Team, r.team};
    s.team_page_flag = true;
    s.queue(net::Request::LoadTeamChannels{r.team});
    s.queue(net::Request::LoadMe{});
}

// An answer without a drive leaves the listing already held for that folder as it is.
void Arms::operator()(R::Drive& r) {
    if (!r.drive)
        return;
    // The key gets its own copy of the folder name, since the drive that carries it moves into the
    // entry.
    std::string folder = r.drive->folder;
    s.drive_lists[{place_key(r.place), std::move(folder)}] = std::move(*r.drive);
}

void Arms::operator()(R::DriveHome& r) { s.drive_home = std::move(r.home); }
void Arms::operator()(R::Trash& r) { s.open_trash = std::move(r); }
void Arms::operator()(R::Versions& r) { s.open_versions = std::move(r); }

// The dialog may have been closed or opened for another item while the request ran; links that
// belong to a different item are dropped.
void Arms::operator()(R::Links& r) {
    if (s.share_dialog && s.share_dialog->item == r.item)
        s.share_dialog->links = std::move(r.links);
}

void Arms::operator()(R::Places& r) {
    if (s.move_dialog_open)
        s.move_dialog_places = std::move(r.places);
}

void Arms::operator()(R::Keeping& r) { s.drive_keeping[place_key(r.place)] = std::move(r.keeping); }
void Arms::operator()(R::ItemHistory& r) { s.open_item_history = std::move(r); }

// Leads to the space's conversation with the item's thread: the open tab is closed first, since
// the view changes away from it.
void Arms::operator()(R::ItemConversation& r) {
    s.space_view = SpaceView::Conversation;
    s.open_tab.reset();
    s.pane = {PaneKind::Space, r.space};
    s.queue(net::Request::LoadSpaceThreads{r.space});
    s.load_thread(r.thread);
}

void Arms::operator()(R::Policy& r) { s.policy = std::move(r.policy); }
void Arms::operator()(R::Devices& r) { s.devices = std::move(r.devices); }

// Share links are settled with the drive's share dialog: no effect yet.
void Arms::operator()(R::LinkRefused&) {}
void Arms::operator()(R::LinkCreated&) {}

// A restore ends both the trash and the versions view. The folder's listing is replaced only when
// the answer brings a drive, but the summary is shown either way.
void Arms::operator()(R::LibraryRestored& r) {
    s.open_trash.reset();
    s.open_versions.reset();
    if (r.drive) {
        std::string folder = r.drive->folder;
        s.drive_lists[{place_key(r.place), std::move(folder)}] = std::move(*r.drive);
    }
    s.notice = std::move(r.summary);
}

void Arms::operator()(R::Files& r) {
    for (const auto& f : r.files)
        if (picture_name(f.name))
            s.request_picture(s.server + "/api/files/" + std::to_string(f.file));
    s.files = std::move(r.files);
}

// An empty link means that none was made: the user is told and the clipboard keeps what it had.
void Arms::operator()(R::FileLink& r) {
    if (r.link.empty()) {
        s.notice = "Odkaz se nepovedl";
        return;
    }
    cx.app.write_to_clipboard({r.link, {}, {}, {}});
    s.notice = "Odkaz je ve schránce";
}

// The unread count is taken from any answer, but the items only when they match the filter chosen
// now. An answer to an earlier filter that comes late must not replace the list on screen.
void Arms::operator()(R::Activity& r) {
    s.activity_unread = r.activity.unread;
    if (r.filter == s.activity_filter)
        s.activity = std::move(r.activity);
}

// As with activity, a list for a filter the user has since left is dropped.
void Arms::operator()(R::Calls& r) {
    if (r.filter == s.calls_filter)
        s.calls_list = std::move(r.calls);
}

// No agenda in the answer clears the one held, so that old entries do not stay on screen.
void Arms::operator()(R::Agenda& r) {
    if (r.agenda)
        s.agenda = std::move(*r.agenda);
    else
        s.agenda.reset();
    // The calendar's own layout follows from the agenda when its views draw.
}

void Arms::operator()(R::Weather& r) { s.weather = std::move(r.sky); }
void Arms::operator()(R::BookingKinds& r) { s.calendar_kinds = std::move(r); }
void Arms::operator()(R::BookingSlots& r) { s.calendar_slots = std::move(r.slots); }
void Arms::operator()(R::BookingChanged&) { s.queue(net::Request::LoadAgenda{}); }

void Arms::operator()(R::Changed&) {
    s.queue(net::Request::LoadMe{});
    s.queue(net::Request::LoadInbox{});
    s.reload_activity();
}

// The settings live inside the user's record, so with no record loaded there is nowhere to keep
// them.
void Arms::operator()(R::Settings& r) {
    if (s.me && r.settings)
        s.me->settings = std::move(*r.settings);
}

// The id can be read in the same statement because std::move is only a cast; the card itself moves
// when the assignment runs.
void Arms::operator()(R::PersonCard& r) { s.person_cards[r.card.id] = std::move(r.card); }
void Arms::operator()(R::Meetings& r) { s.meetings = std::move(r.meetings); }

// Merged person by person: people the answer does not name keep the times they had.
void Arms::operator()(R::FreeBusy& r) {
    for (auto& p : r.people)
        s.freebusy[p.id] = std::move(p.busy);
}

// The conversation is loaded again along with the meetings when a space is on screen, whichever
// space that is.
void Arms::operator()(R::MeetingSaved&) {
    s.queue(net::Request::LoadMeetings{});
    if (s.pane.kind == PaneKind::Space)
        s.load_conversation(s.pane.id);
}

} // namespace sevo_app::ui
