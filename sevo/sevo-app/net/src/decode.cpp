/*
 * Turns the text of server replies into typed values, or into one Czech error text when a reply
 * cannot be read. Most decoders go through decode_reply, where the target type alone selects how
 * jsonkit reads the text; conversations, game cards and settings go through decode_with and a
 * reader function of their own. Both templates read with the same server_options() and word their
 * errors through unreadable, so callers meet failures in one form. The three read_ functions start
 * from a value that is already parsed and hand back jsonkit's own error. No state is kept between
 * calls.
 */
#include "sevo_app/net/decode.hpp"

#include "records_tables.hpp"
#include "sevo_app/net/read.hpp"

namespace sevo_app::net {

// Both templates below word their failures here, so an undecodable reply reaches the user with the
// same opening, followed by jsonkit's description of the error.
std::string unreadable(const jsonkit::Error& e) {
    return "nečitelná odpověď: " + e.text();
}

namespace {

// The one decoder of the family, for every reply type.
template <class T> Decoded<T> decode_reply(std::string_view body) {
    auto r = jsonkit::from_text<T>(body, server_options());
    if (!r)
        return core_base::err(unreadable(r.error()));
    // The result of jsonkit carries another error type than Decoded, so the value is moved out and
    // wrapped anew instead of returning r itself.
    return std::move(*r);
}

// A reply that is one record with a named reader, read by it: the whole
// text, with only white space after the record.
template <class T> Decoded<T> decode_with(std::string_view body, Read<T> (*reader)(jsonkit::Reader&)) {
    // The reader object outlives the call of the reader function, because the check for the end of
    // the text has to go on from where the record stopped.
    jsonkit::Reader r(body, server_options());
    auto v = reader(r);
    // The end is checked only after a successful read, so the first error of a failed one is kept.
    // When a good record is followed by more text, v still holds a value and no error, which is
    // why the error is taken from r and replaces the record.
    if (v && !jsonkit::end_of_text(r))
        v = core_base::err(r.take_error());
    // One test serves both failures: the reader's own and the text left over after the record.
    if (!v)
        return core_base::err(unreadable(v.error()));
    return std::move(*v);
}

} // namespace

Decoded<std::vector<Occurrence>> decode_occurrences(std::string_view body) {
    return decode_reply<std::vector<Occurrence>>(body);
}
Decoded<std::vector<Version>> decode_versions(std::string_view body) {
    return decode_reply<std::vector<Version>>(body);
}
Decoded<std::vector<Person>> decode_people(std::string_view body) {
    return decode_reply<std::vector<Person>>(body);
}
Decoded<Conversation> decode_conversation(std::string_view body) {
    return decode_with(body, read_conversation);
}
Decoded<Me> decode_me(std::string_view body) {
    return decode_reply<Me>(body);
}
Decoded<Card> decode_card(std::string_view body) {
    return decode_reply<Card>(body);
}
Decoded<Chat> decode_chat(std::string_view body) {
    return decode_reply<Chat>(body);
}
Decoded<Feed> decode_feed(std::string_view body) {
    return decode_reply<Feed>(body);
}
Decoded<GameCard> decode_game_card(std::string_view body) {
    return decode_with(body, read_game_card);
}
Decoded<Settings> decode_settings(std::string_view body) {
    return decode_with(body, read_settings);
}
Decoded<std::vector<Row>> decode_rows(std::string_view body) {
    return decode_reply<std::vector<Row>>(body);
}
Decoded<std::vector<Hit>> decode_hits(std::string_view body) {
    return decode_reply<std::vector<Hit>>(body);
}
Decoded<std::vector<Place>> decode_places(std::string_view body) {
    return decode_reply<std::vector<Place>>(body);
}
Decoded<FileHits> decode_file_hits(std::string_view body) {
    return decode_reply<FileHits>(body);
}
Decoded<std::vector<Pinned>> decode_pins(std::string_view body) {
    return decode_reply<std::vector<Pinned>>(body);
}
Decoded<std::vector<Filed>> decode_space_files(std::string_view body) {
    return decode_reply<std::vector<Filed>>(body);
}
Decoded<std::vector<Tab>> decode_tabs(std::string_view body) {
    return decode_reply<std::vector<Tab>>(body);
}
Decoded<std::vector<Hook>> decode_hooks(std::string_view body) {
    return decode_reply<std::vector<Hook>>(body);
}
Decoded<std::vector<Member>> decode_members(std::string_view body) {
    return decode_reply<std::vector<Member>>(body);
}
Decoded<std::vector<Channel>> decode_channels(std::string_view body) {
    return decode_reply<std::vector<Channel>>(body);
}
Decoded<std::vector<TeamChannel>> decode_team_channels(std::string_view body) {
    return decode_reply<std::vector<TeamChannel>>(body);
}
Decoded<std::vector<TeamListing>> decode_team_listings(std::string_view body) {
    return decode_reply<std::vector<TeamListing>>(body);
}
Decoded<std::vector<ChannelWeeks>> decode_channel_weeks(std::string_view body) {
    return decode_reply<std::vector<ChannelWeeks>>(body);
}
Decoded<std::vector<DeletedChannel>> decode_deleted_channels(std::string_view body) {
    return decode_reply<std::vector<DeletedChannel>>(body);
}
Decoded<Activity> decode_activity(std::string_view body) {
    return decode_reply<Activity>(body);
}
Decoded<std::vector<CallRecord>> decode_call_records(std::string_view body) {
    return decode_reply<std::vector<CallRecord>>(body);
}
Decoded<Agenda> decode_agenda(std::string_view body) {
    return decode_reply<Agenda>(body);
}
Decoded<std::vector<BusyOf>> decode_busy(std::string_view body) {
    return decode_reply<std::vector<BusyOf>>(body);
}
Decoded<std::vector<DriveVersion>> decode_drive_versions(std::string_view body) {
    return decode_reply<std::vector<DriveVersion>>(body);
}
Decoded<std::vector<Story>> decode_drive_history(std::string_view body) {
    return decode_reply<std::vector<Story>>(body);
}
Decoded<std::vector<Binned>> decode_drive_trash(std::string_view body) {
    return decode_reply<std::vector<Binned>>(body);
}
Decoded<Places> decode_drive_places(std::string_view body) {
    return decode_reply<Places>(body);
}
Decoded<Policy> decode_policy(std::string_view body) {
    return decode_reply<Policy>(body);
}
Decoded<Devices> decode_devices(std::string_view body) {
    return decode_reply<Devices>(body);
}
Decoded<DriveHome> decode_drive_home(std::string_view body) {
    return decode_reply<DriveHome>(body);
}
Decoded<Drive> decode_drive(std::string_view body) {
    return decode_reply<Drive>(body);
}
Decoded<std::vector<DriveLink>> decode_drive_links(std::string_view body) {
    return decode_reply<std::vector<DriveLink>>(body);
}
Decoded<Keeping> decode_keeping(std::string_view body) {
    return decode_reply<Keeping>(body);
}
// This and the next two functions take a part of a reply that has been parsed before. The error
// stays a jsonkit::Error, so the caller can still handle or word it, and no server_options() are
// passed, unlike for whole replies.
core_base::Result<Sky, jsonkit::Error> read_sky(const jsonkit::Value& v) {
    return jsonkit::from_value<Sky>(v);
}
// Despite the singular name, the value is read as a list of kinds.
core_base::Result<std::vector<Kind>, jsonkit::Error> read_kind(const jsonkit::Value& v) {
    return jsonkit::from_value<std::vector<Kind>>(v);
}
core_base::Result<std::vector<std::string>, jsonkit::Error> read_slots(const jsonkit::Value& v) {
    return jsonkit::from_value<std::vector<std::string>>(v);
}
// For answers from which a caller wants a member or two, such as "url" or "thread". Nothing is
// checked beyond the JSON itself, so the caller must test that a member is there and has the
// expected type.
Decoded<jsonkit::Value> decode_value(std::string_view body) {
    return decode_reply<jsonkit::Value>(body);
}

} // namespace sevo_app::net
