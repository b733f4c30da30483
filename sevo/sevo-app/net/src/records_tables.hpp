/*
 * Declares the reader tables that other code links against, so that it can read a record without
 * seeing the record's description. A line here is one half of a pair: the other is the
 * JSON_READERS line for the same type in the .cpp named above the group, and without it a use of
 * the table fails at link time. A list or an optional of a record is a type of its own and needs
 * its own pair. The call server's messages are not declared here; they are read through functions
 * such as read_server_msg.
 */
#pragma once
// The tables of readers of the server's records, each built once in the
// records_*.cpp of its family. Readers include this header (light: the record
// types and the declarations of their tables); only the family files include
// records.hpp, which describes them.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sevo_app/net/cards.hpp"
#include "sevo_app/net/lists.hpp"
#include "sevo_app/net/live.hpp"
#include "sevo_app/net/msg.hpp"
#include "sevo_app/net/pages.hpp"
#include "sevo_app/net/parts.hpp"
#include "jsonkit/readers.hpp"

// records_people.cpp
JSON_EXTERN_READERS(sevo_core::who::Who);
// The line for Who does not cover its optional and its list; the three tables are independent, and
// the code picks one by the exact type it reads.
JSON_EXTERN_READERS(std::optional<sevo_core::who::Who>);
JSON_EXTERN_READERS(std::vector<sevo_core::who::Who>);
JSON_EXTERN_READERS(sevo_app::net::Person);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Person>);
// Card has the plain form alone. To read a list of cards, add the vector here and in
// records_people.cpp together.
JSON_EXTERN_READERS(sevo_app::net::Card);

// records_orgs.cpp
JSON_EXTERN_READERS(sevo_app::net::Emoji);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Emoji>);
JSON_EXTERN_READERS(sevo_app::net::Team);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Team>);
JSON_EXTERN_READERS(sevo_app::net::Domain);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Domain>);
// Me is the one record of this group without a list, as an answer holds a single one.
JSON_EXTERN_READERS(sevo_app::net::Me);
JSON_EXTERN_READERS(sevo_app::net::Named);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Named>);
JSON_EXTERN_READERS(sevo_app::net::Colleague);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Colleague>);

// records_parts.cpp
JSON_EXTERN_READERS(sevo_app::net::Reaction);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Reaction>);
JSON_EXTERN_READERS(sevo_app::net::Quote);
// Quote is optional where most other parts come in lists: a message quotes one other message or
// none.
JSON_EXTERN_READERS(std::optional<sevo_app::net::Quote>);
JSON_EXTERN_READERS(sevo_app::net::File);
JSON_EXTERN_READERS(std::vector<sevo_app::net::File>);
JSON_EXTERN_READERS(sevo_app::net::Link);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Link>);
JSON_EXTERN_READERS(sevo_app::net::Address);
// The type must match the one in records_parts.cpp to the letter; a plain vector of Address would
// be a different table.
JSON_EXTERN_READERS(std::optional<std::vector<sevo_app::net::Address>>);
JSON_EXTERN_READERS(sevo_app::net::Attachment);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Attachment>);
JSON_EXTERN_READERS(sevo_app::net::Happened);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Happened>);

// records_calls.cpp
JSON_EXTERN_READERS(sevo_app::net::Call);
// The wrappers in this group show how the records are used: the calls, tiles and cards are
// optional, while poll options, ice servers and invitees come in lists.
JSON_EXTERN_READERS(std::optional<sevo_app::net::Call>);
JSON_EXTERN_READERS(sevo_app::net::CallTile);
JSON_EXTERN_READERS(std::optional<sevo_app::net::CallTile>);
JSON_EXTERN_READERS(sevo_app::net::Last);
JSON_EXTERN_READERS(std::optional<sevo_app::net::Last>);
JSON_EXTERN_READERS(sevo_app::net::PollOption);
JSON_EXTERN_READERS(std::vector<sevo_app::net::PollOption>);
JSON_EXTERN_READERS(sevo_app::net::PollCard);
JSON_EXTERN_READERS(std::optional<sevo_app::net::PollCard>);
JSON_EXTERN_READERS(sevo_app::net::GameCard);
JSON_EXTERN_READERS(std::optional<sevo_app::net::GameCard>);
JSON_EXTERN_READERS(sevo_app::net::IceServer);
JSON_EXTERN_READERS(std::vector<sevo_app::net::IceServer>);
// Tally has neither wrapper, so it is read as a value that is there.
JSON_EXTERN_READERS(sevo_app::net::Tally);
JSON_EXTERN_READERS(sevo_app::net::MeetingCard);
JSON_EXTERN_READERS(std::optional<sevo_app::net::MeetingCard>);
JSON_EXTERN_READERS(sevo_app::net::Invitee);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Invitee>);

// records_nodes.cpp
JSON_EXTERN_READERS(core_views::node::ChartKind);
// These types come from core_views and not from sevo_app::net, but their tables are declared here
// in the same way.
JSON_EXTERN_READERS(core_views::node::EffectVerb);
JSON_EXTERN_READERS(core_views::node::InputKind);
JSON_EXTERN_READERS(core_views::show::Tone);
JSON_EXTERN_READERS(std::optional<core_views::show::Tone>);
JSON_EXTERN_READERS(core_views::node::Series);
JSON_EXTERN_READERS(std::vector<core_views::node::Series>);
// The table for a node whose kind is not yet known. The cases further down, such as node::Text,
// have tables of their own.
JSON_EXTERN_READERS(core_views::node::Node);

// records_screen.cpp
JSON_EXTERN_READERS(core_views::show::DiffLine);
JSON_EXTERN_READERS(std::vector<core_views::show::DiffLine>);
JSON_EXTERN_READERS(core_views::show::Fact);
// JSON_EXTERN_READERS must take several arguments, as JSON_READERS does, because of the comma in
// this type.
JSON_EXTERN_READERS(std::map<std::string, core_views::show::Fact>);
JSON_EXTERN_READERS(core_views::show::Plot);
JSON_EXTERN_READERS(sevo_app::net::Run);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Run>);
JSON_EXTERN_READERS(sevo_app::net::Prose);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Prose>);
// A union like Prose, but with no list declared beside it.
JSON_EXTERN_READERS(sevo_app::net::Shown);
JSON_EXTERN_READERS(sevo_app::net::Screen);

// records_message.cpp
JSON_EXTERN_READERS(sevo_app::net::Msg);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Msg>);
// Conversation, Chat and Feed are read whole, one at a time; the messages, feed items and versions
// of this group also have lists.
JSON_EXTERN_READERS(sevo_app::net::Conversation);
JSON_EXTERN_READERS(sevo_app::net::Chat);
JSON_EXTERN_READERS(sevo_app::net::FeedItem);
JSON_EXTERN_READERS(std::vector<sevo_app::net::FeedItem>);
JSON_EXTERN_READERS(sevo_app::net::Feed);
// Not to be confused with DriveVersion in the drive group; the two have separate tables.
JSON_EXTERN_READERS(sevo_app::net::Version);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Version>);

// records_spaces.cpp
JSON_EXTERN_READERS(sevo_app::net::Space);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Space>);
JSON_EXTERN_READERS(sevo_app::net::Occurrence);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Occurrence>);
// Delivery is an enum and not a record, yet it gets its table through the same macro.
JSON_EXTERN_READERS(sevo_app::net::Delivery);
JSON_EXTERN_READERS(sevo_app::net::Prefs);
JSON_EXTERN_READERS(sevo_app::net::Ooo);
JSON_EXTERN_READERS(std::optional<sevo_app::net::Ooo>);
JSON_EXTERN_READERS(sevo_app::net::AppSlot);
JSON_EXTERN_READERS(std::vector<sevo_app::net::AppSlot>);
// Settings is read as a single value, so it has no list or optional form.
JSON_EXTERN_READERS(sevo_app::net::Settings);

// records_rows.cpp
JSON_EXTERN_READERS(sevo_app::net::Row);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Row>);
JSON_EXTERN_READERS(sevo_app::net::Hit);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Hit>);
// One Place, with a list form; Places in the drive group is a different type.
JSON_EXTERN_READERS(sevo_app::net::Place);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Place>);
// The record of a pinned message, as a row in a list. live::Pinned below is a case of Live and has
// its own table.
JSON_EXTERN_READERS(sevo_app::net::Pinned);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Pinned>);
JSON_EXTERN_READERS(sevo_app::net::Filed);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Filed>);
JSON_EXTERN_READERS(sevo_app::net::Recent);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Recent>);
JSON_EXTERN_READERS(sevo_app::net::FileHits);

// records_listings.cpp
JSON_EXTERN_READERS(sevo_app::net::Tab);
// In this group every record has both a plain and a vector table, so a new one should come as two
// lines.
JSON_EXTERN_READERS(std::vector<sevo_app::net::Tab>);
JSON_EXTERN_READERS(sevo_app::net::Hook);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Hook>);
JSON_EXTERN_READERS(sevo_app::net::Member);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Member>);
JSON_EXTERN_READERS(sevo_app::net::Channel);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Channel>);
JSON_EXTERN_READERS(sevo_app::net::TeamChannel);
JSON_EXTERN_READERS(std::vector<sevo_app::net::TeamChannel>);
JSON_EXTERN_READERS(sevo_app::net::TeamListing);
JSON_EXTERN_READERS(std::vector<sevo_app::net::TeamListing>);
JSON_EXTERN_READERS(sevo_app::net::ChannelWeeks);
JSON_EXTERN_READERS(std::vector<sevo_app::net::ChannelWeeks>);
JSON_EXTERN_READERS(sevo_app::net::DeletedChannel);
JSON_EXTERN_READERS(std::vector<sevo_app::net::DeletedChannel>);

// records_calendar.cpp
JSON_EXTERN_READERS(sevo_app::net::Guest);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Guest>);
// Three types describe meetings: this one, MeetingCard in the calls group and Occurrence in the
// spaces group. Their tables do not stand in for one another.
JSON_EXTERN_READERS(sevo_app::net::Meeting);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Meeting>);
JSON_EXTERN_READERS(sevo_app::net::Span);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Span>);
JSON_EXTERN_READERS(sevo_app::net::Kind);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Kind>);
JSON_EXTERN_READERS(sevo_app::net::SkyDay);
JSON_EXTERN_READERS(std::vector<sevo_app::net::SkyDay>);
JSON_EXTERN_READERS(sevo_app::net::BusyOf);
JSON_EXTERN_READERS(std::vector<sevo_app::net::BusyOf>);
JSON_EXTERN_READERS(sevo_app::net::CallRecord);
JSON_EXTERN_READERS(std::vector<sevo_app::net::CallRecord>);
// Sky is read whole, while its near namesake SkyDay above also has a list.
JSON_EXTERN_READERS(sevo_app::net::Sky);
JSON_EXTERN_READERS(sevo_app::net::Agenda);
JSON_EXTERN_READERS(sevo_app::net::Activity);

// records_drive.cpp
JSON_EXTERN_READERS(sevo_app::net::DriveItem);
JSON_EXTERN_READERS(std::vector<sevo_app::net::DriveItem>);
JSON_EXTERN_READERS(sevo_app::net::Crumb);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Crumb>);
JSON_EXTERN_READERS(sevo_app::net::Alarm);
JSON_EXTERN_READERS(sevo_app::net::HomeLibrary);
JSON_EXTERN_READERS(std::vector<sevo_app::net::HomeLibrary>);
JSON_EXTERN_READERS(sevo_app::net::SyncDevice);
JSON_EXTERN_READERS(std::vector<sevo_app::net::SyncDevice>);
JSON_EXTERN_READERS(sevo_app::net::HoldRow);
JSON_EXTERN_READERS(std::vector<sevo_app::net::HoldRow>);
// The history of a drive item, apart from the Version of the message group.
JSON_EXTERN_READERS(sevo_app::net::DriveVersion);
JSON_EXTERN_READERS(std::vector<sevo_app::net::DriveVersion>);
JSON_EXTERN_READERS(sevo_app::net::Story);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Story>);
JSON_EXTERN_READERS(sevo_app::net::Binned);
JSON_EXTERN_READERS(std::vector<sevo_app::net::Binned>);
// From here to Drive the records have the plain form only.
JSON_EXTERN_READERS(sevo_app::net::Places);
JSON_EXTERN_READERS(sevo_app::net::Policy);
JSON_EXTERN_READERS(sevo_app::net::Devices);
JSON_EXTERN_READERS(sevo_app::net::DriveHome);
JSON_EXTERN_READERS(sevo_app::net::Drive);
JSON_EXTERN_READERS(sevo_app::net::DriveLink);
JSON_EXTERN_READERS(std::vector<sevo_app::net::DriveLink>);
JSON_EXTERN_READERS(sevo_app::net::Keeping);
// The optional of the Alarm declared further up in this group; both lines are needed.
JSON_EXTERN_READERS(std::optional<sevo_app::net::Alarm>);

// records_live.cpp
JSON_EXTERN_READERS(sevo_app::net::NotifyMode);
// The table to use for a live event as it arrives, before its kind is known. It goes with the case
// tables below.
JSON_EXTERN_READERS(sevo_app::net::Live);

// records_live_cases.cpp: the cases of Live
JSON_EXTERN_READERS(sevo_app::net::live::Message);
// A new case of Live needs a line here and its JSON_READERS in records_live_cases.cpp, besides its
// place in the union.
JSON_EXTERN_READERS(sevo_app::net::live::ThreadState);
JSON_EXTERN_READERS(sevo_app::net::live::Presence);
JSON_EXTERN_READERS(sevo_app::net::live::Typing);
JSON_EXTERN_READERS(sevo_app::net::live::MessageEdited);
JSON_EXTERN_READERS(sevo_app::net::live::MessageDeleted);
JSON_EXTERN_READERS(sevo_app::net::live::ViewChanged);
JSON_EXTERN_READERS(sevo_app::net::live::Reacted);
JSON_EXTERN_READERS(sevo_app::net::live::SpacesChanged);
// Shares its short name with sevo_app::net::Pinned, so the live namespace must be spelled out.
JSON_EXTERN_READERS(sevo_app::net::live::Pinned);
JSON_EXTERN_READERS(sevo_app::net::live::StatusChanged);
JSON_EXTERN_READERS(sevo_app::net::live::TopicChanged);
JSON_EXTERN_READERS(sevo_app::net::live::CallChanged);
JSON_EXTERN_READERS(sevo_app::net::live::Seen);
JSON_EXTERN_READERS(sevo_app::net::live::TabsChanged);
JSON_EXTERN_READERS(sevo_app::net::live::CallRinging);
JSON_EXTERN_READERS(sevo_app::net::live::Nudge);
JSON_EXTERN_READERS(sevo_app::net::live::MeetingInvited);
JSON_EXTERN_READERS(sevo_app::net::live::MeetingChanged);
JSON_EXTERN_READERS(sevo_app::net::live::GameChanged);
JSON_EXTERN_READERS(sevo_app::net::live::PollChanged);
JSON_EXTERN_READERS(sevo_app::net::live::FilesChanged);
JSON_EXTERN_READERS(sevo_app::net::live::ChatLast);

// records_node_cases.cpp: the cases of Node
JSON_EXTERN_READERS(core_views::node::Text);
JSON_EXTERN_READERS(core_views::node::Heading);
JSON_EXTERN_READERS(core_views::node::List);
JSON_EXTERN_READERS(core_views::node::Table);
JSON_EXTERN_READERS(core_views::node::Kv);
JSON_EXTERN_READERS(core_views::node::Status);
JSON_EXTERN_READERS(core_views::node::Chart);
JSON_EXTERN_READERS(core_views::node::Asset);
JSON_EXTERN_READERS(core_views::node::Effect);
// The node that shows a diff; the lines themselves are core_views::show::DiffLine.
JSON_EXTERN_READERS(core_views::node::Diff);
JSON_EXTERN_READERS(core_views::node::Approval);
JSON_EXTERN_READERS(core_views::node::Field);
JSON_EXTERN_READERS(core_views::node::Choice);
JSON_EXTERN_READERS(core_views::node::Action);
JSON_EXTERN_READERS(core_views::node::Progress);
JSON_EXTERN_READERS(core_views::node::Stack);
JSON_EXTERN_READERS(core_views::node::Details);
JSON_EXTERN_READERS(core_views::node::Columns);

// records_screen_cases.cpp: the cases of Prose and Shown
JSON_EXTERN_READERS(sevo_app::net::prose::Paragraph);
// A block of prose made of runs, not the sevo_app::net::Quote that a message carries.
JSON_EXTERN_READERS(sevo_app::net::prose::Quote);
JSON_EXTERN_READERS(sevo_app::net::prose::Item);
JSON_EXTERN_READERS(sevo_app::net::prose::Code);
JSON_EXTERN_READERS(sevo_app::net::prose::Blank);
// This case wraps a node with its id and extras such as children and a plot;
// core_views::node::Node is a separate type.
JSON_EXTERN_READERS(sevo_app::net::shown::Node);
JSON_EXTERN_READERS(sevo_app::net::shown::Pending);
JSON_EXTERN_READERS(sevo_app::net::shown::Rejected);
