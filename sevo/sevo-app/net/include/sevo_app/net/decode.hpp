#pragma once
// Reply decoders: each reads a whole reply body into its value, or gives the
// failure text "nečitelná odpověď: {}" that the user is shown. Only white
// space may follow the value.
#include <string>
#include <string_view>
#include <vector>

#include "core_base/result.hpp"
#include "sevo_app/net/lists.hpp"
#include "sevo_app/net/pages.hpp"
#include "sevo_app/net/parts.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/value.hpp"

namespace sevo_app::net {

template <class T> using Decoded = core_base::Result<T, std::string>;

// "nečitelná odpověď: {}" around a reading failure.
std::string unreadable(const jsonkit::Error& e);

Decoded<std::vector<Occurrence>> decode_occurrences(std::string_view body);
Decoded<std::vector<Version>> decode_versions(std::string_view body);
Decoded<std::vector<Person>> decode_people(std::string_view body);
Decoded<Conversation> decode_conversation(std::string_view body);
Decoded<Me> decode_me(std::string_view body);
Decoded<Card> decode_card(std::string_view body);
Decoded<Chat> decode_chat(std::string_view body);
Decoded<Feed> decode_feed(std::string_view body);
Decoded<GameCard> decode_game_card(std::string_view body);
Decoded<Settings> decode_settings(std::string_view body);
Decoded<std::vector<Row>> decode_rows(std::string_view body);
Decoded<std::vector<Hit>> decode_hits(std::string_view body);
Decoded<std::vector<Place>> decode_places(std::string_view body);
Decoded<FileHits> decode_file_hits(std::string_view body);
Decoded<std::vector<Pinned>> decode_pins(std::string_view body);
Decoded<std::vector<Filed>> decode_space_files(std::string_view body);
Decoded<std::vector<Tab>> decode_tabs(std::string_view body);
Decoded<std::vector<Hook>> decode_hooks(std::string_view body);
Decoded<std::vector<Member>> decode_members(std::string_view body);
Decoded<std::vector<Channel>> decode_channels(std::string_view body);
Decoded<std::vector<TeamChannel>> decode_team_channels(std::string_view body);
Decoded<std::vector<TeamListing>> decode_team_listings(std::string_view body);
Decoded<std::vector<ChannelWeeks>> decode_channel_weeks(std::string_view body);
Decoded<std::vector<DeletedChannel>> decode_deleted_channels(std::string_view body);
Decoded<Activity> decode_activity(std::string_view body);
Decoded<std::vector<CallRecord>> decode_call_records(std::string_view body);
Decoded<Agenda> decode_agenda(std::string_view body);
Decoded<std::vector<BusyOf>> decode_busy(std::string_view body);
Decoded<std::vector<DriveVersion>> decode_drive_versions(std::string_view body);
Decoded<std::vector<Story>> decode_drive_history(std::string_view body);
Decoded<std::vector<Binned>> decode_drive_trash(std::string_view body);
Decoded<Places> decode_drive_places(std::string_view body);
Decoded<Policy> decode_policy(std::string_view body);
Decoded<Devices> decode_devices(std::string_view body);
Decoded<DriveHome> decode_drive_home(std::string_view body);
Decoded<Drive> decode_drive(std::string_view body);
Decoded<std::vector<DriveLink>> decode_drive_links(std::string_view body);
Decoded<Keeping> decode_keeping(std::string_view body);
// From parsed values: the weather of a weather answer's "sky", the booking
// kinds, and the free slots (an array of strings only).
core_base::Result<Sky, jsonkit::Error> read_sky(const jsonkit::Value& v);
core_base::Result<std::vector<Kind>, jsonkit::Error> read_kind(const jsonkit::Value& v);
core_base::Result<std::vector<std::string>, jsonkit::Error> read_slots(const jsonkit::Value& v);

// Any well-formed JSON value.
Decoded<jsonkit::Value> decode_value(std::string_view body);

} // namespace sevo_app::net
