#pragma once
// The reply dispatcher's arms: one per reply kind, each a member of `Arms`,
// defined by family in the dispatch_*.cpp files. The visit in dispatch.cpp
// calls the arm of the reply's kind; a kind without an arm does not build.
#include "sevo_app/ui/state/sevo.hpp"

namespace sevo_app::ui {

struct Arms {
    using R = net::Reply;
    Sevo& s;
    gui::Context<Sevo>& cx;
    // The request the reply answers (its `asked`).
    Asking asked = 0;

    // The reply's line in the notice: through the ticket of the action that
    // asked, else only while nothing newer is shown.
    void say(std::string text) { (void)s.loaded.notice.answer(asked, std::move(text)); }
    // Whether the reply may fill `what`, a value that replies fill whole:
    // not while what it holds answers a later asking; from now on it holds
    // this reply's.
    bool newest(const std::string& what);
    // A drive's listing that came: kept unless a later asking's is shown.
    bool keep_listing(const net::DrivePlace& place, net::Drive drive);
    // What every download that came does first.
    void downloaded();

    void operator()(R::Branding& r);
    void operator()(R::GameKinds& r);
    void operator()(R::Game& r);
    void operator()(R::Feed& r);
    void operator()(R::Chat& r);
    void operator()(R::ThreadStarted& r);
    void operator()(R::ThreadReloaded& r);
    void operator()(R::Me& r);
    void operator()(R::Inbox& r);
    void operator()(R::SpaceThreads& r);
    void operator()(R::SearchRows& r);
    void operator()(R::Thread& r);
    void operator()(R::OlderMessages& r);
    void operator()(R::Notice& r);
    void operator()(R::ThreadCreated& r);
    void operator()(R::DirectOpened& r);
    void operator()(R::Downloaded& r);
    void operator()(R::FileSaved& r);
    void operator()(R::Picture& r);
    void operator()(R::SavedList& r);
    void operator()(R::People& r);
    void operator()(R::SpaceMembers& r);
    void operator()(R::DomainTeams& r);
    void operator()(R::TeamMembers& r);
    void operator()(R::TeamChannels& r);
    void operator()(R::DeletedChannels& r);
    void operator()(R::TeamActivity& r);
    void operator()(R::Tabs& r);
    void operator()(R::TeamJoined& r);
    void operator()(R::Hooks& r);
    void operator()(R::DomainChannels& r);
    void operator()(R::Pinned& r);
    void operator()(R::SpaceFiles& r);
    void operator()(R::Drive& r);
    void operator()(R::DriveHome& r);
    void operator()(R::Trash& r);
    void operator()(R::Versions& r);
    void operator()(R::Links& r);
    void operator()(R::Places& r);
    void operator()(R::Keeping& r);
    void operator()(R::ItemHistory& r);
    void operator()(R::ItemConversation& r);
    void operator()(R::Policy& r);
    void operator()(R::Devices& r);
    void operator()(R::MessageRefused& r);
    void operator()(R::LinkRefused& r);
    void operator()(R::LibraryRestored& r);
    void operator()(R::LinkCreated& r);
    void operator()(R::Files& r);
    void operator()(R::FileLink& r);
    void operator()(R::CallStarted& r);
    void operator()(R::Activity& r);
    void operator()(R::Calls& r);
    void operator()(R::Agenda& r);
    void operator()(R::Weather& r);
    void operator()(R::BookingKinds& r);
    void operator()(R::BookingSlots& r);
    void operator()(R::BookingChanged& r);
    void operator()(R::Changed& r);
    void operator()(R::Settings& r);
    void operator()(R::PersonCard& r);
    void operator()(R::MessageVersions& r);
    void operator()(R::Meetings& r);
    void operator()(R::FreeBusy& r);
    void operator()(R::MeetingSaved& r);
    void operator()(R::SearchResults& r);
    void operator()(R::MessageSent& r);
    void operator()(R::MessageNotSent& r);
    void operator()(R::Live& r);
    void operator()(R::Connection& r);
    void operator()(R::Failed& r);
    void operator()(R::SignedOut& r);
    void operator()(R::Answered& r);
};

// The realtime events' arms: one per event kind, defined in dispatch_live.cpp;
// `Sevo::apply_live` visits the event with them.
struct LiveArms {
    Sevo& s;
    gui::Context<Sevo>& cx;
    std::int64_t my_id; // the signed-in user, 0 before the user record

    void operator()(const net::live::Message& e);
    void operator()(const net::live::ThreadState& e);
    void operator()(const net::live::Presence& e);
    void operator()(const net::live::Typing& e);
    void operator()(const net::live::MessageEdited& e);
    void operator()(const net::live::MessageDeleted& e);
    void operator()(const net::live::ViewChanged& e);
    void operator()(const net::live::Reacted& e);
    void operator()(const net::live::SpacesChanged&);
    void operator()(const net::live::Pinned& e);
    void operator()(const net::live::StatusChanged& e);
    void operator()(const net::live::TopicChanged& e);
    void operator()(const net::live::CallChanged& e);
    void operator()(const net::live::Seen& e);
    void operator()(const net::live::TabsChanged& e);
    void operator()(const net::live::CallRinging& e);
    void operator()(const net::live::Nudge& e);
    void operator()(const net::live::MeetingInvited& e);
    void operator()(const net::live::MeetingChanged& e);
    void operator()(const net::live::GameChanged& e);
    void operator()(const net::live::PollChanged& e);
    void operator()(const net::live::FilesChanged&);
    void operator()(const net::live::ChatLast& e);
};

} // namespace sevo_app::ui
