#pragma once
// Readers of the server's records. Text readers take the JSON reader
// positioned before the value and leave it after the value; readers named
// _content read the buffered content of a tagged record (a realtime event's
// payload). Each gives the record or the first error.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core_base/result.hpp"
#include "sevo_app/net/cards.hpp"
#include "sevo_app/net/live.hpp"
#include "sevo_app/net/msg.hpp"
#include "sevo_app/net/pages.hpp"
#include "sevo_app/net/parts.hpp"
#include "jsonkit/pull.hpp"

namespace sevo_app::net {

template <class T> using Read = core_base::Result<T, jsonkit::Error>;

// Every JSON text from the server is read with these options: its strings
// lose their NUL characters, which would cut a name short where it is shown
// and travel on as %00 in the addresses it goes into; values under keys a
// record does not know are passed over however deep they nest.
jsonkit::ParseOptions server_options();
// A whole server text as a value tree, read as above.
Read<jsonkit::Value> parse_server(std::string_view text);

// People.
Read<Who> read_who(jsonkit::Reader& r);
Read<Who> read_who_content(const jsonkit::Value& v);
Read<std::optional<Who>> read_opt_who(jsonkit::Reader& r);
Read<std::vector<Who>> read_who_list(jsonkit::Reader& r);
Read<std::vector<Who>> read_who_list_content(const jsonkit::Value& v);

// Message parts and feeds.
Read<std::vector<Reaction>> read_reaction(jsonkit::Reader& r);
Read<std::optional<Quote>> read_quote(jsonkit::Reader& r);
Read<std::vector<File>> read_file(jsonkit::Reader& r);
Read<std::vector<File>> read_file_content(const jsonkit::Value& v);
Read<std::vector<Link>> read_link(jsonkit::Reader& r);
Read<std::vector<Happened>> read_happened(jsonkit::Reader& r);
Read<std::optional<std::vector<Address>>> read_address(jsonkit::Reader& r);
Read<std::vector<Attachment>> read_attachment(jsonkit::Reader& r);

// Calls, polls, games, meetings.
Read<std::optional<Call>> read_call(jsonkit::Reader& r);
Read<std::optional<CallTile>> read_call_tile(jsonkit::Reader& r);
Read<CallTile> read_call_tile_content(const jsonkit::Value& v);
Read<std::optional<Last>> read_last(jsonkit::Reader& r);
Read<Last> read_last_content(const jsonkit::Value& v);
Read<std::optional<PollCard>> read_poll_card(jsonkit::Reader& r);
Read<std::vector<PollOption>> read_poll_option(jsonkit::Reader& r);
Read<GameCard> read_game_card(jsonkit::Reader& r);
Read<std::optional<GameCard>> read_opt_game_card(jsonkit::Reader& r);
Read<std::vector<IceServer>> read_ice_server(const jsonkit::Value& v);
Read<std::optional<MeetingCard>> read_meeting_card(jsonkit::Reader& r);
Read<std::vector<Invitee>> read_invitee(jsonkit::Reader& r);

// Cards.
Read<Screen> read_screen(jsonkit::Reader& r);
Read<Screen> read_screen_content(const jsonkit::Value& v);
Read<Shown> read_shown(jsonkit::Reader& r);
Read<core_views::node::Node> read_node(const jsonkit::Value& v);
Read<std::vector<Prose>> read_prose_list(const jsonkit::Value& v);
Read<std::vector<Run>> read_run(const jsonkit::Value& v);
Read<std::vector<core_views::node::Series>> read_series(const jsonkit::Value& v);
Read<std::vector<core_views::show::DiffLine>> read_diff_line(const jsonkit::Value& v);
Read<std::optional<core_views::show::Tone>> read_optional_tone(jsonkit::Reader& r);
Read<std::map<std::string, core_views::show::Fact>> read_facts(jsonkit::Reader& r);

// Realtime events: one event from a frame's text (the caller checks that
// only white space follows).
Read<Live> read_live(jsonkit::Reader& r);

// Messages.
Read<Msg> read_msg(jsonkit::Reader& r);
Read<std::vector<Msg>> read_msg_list(jsonkit::Reader& r);
Read<std::vector<FeedItem>> read_feed_item(jsonkit::Reader& r);

// Pages, spaces, meetings, preferences.
Read<Conversation> read_conversation(jsonkit::Reader& r);
Read<Space> read_space(jsonkit::Reader& r);
Read<Prefs> read_prefs(jsonkit::Reader& r);
Read<Delivery> read_delivery(jsonkit::Reader& r);

// The user's settings: the record, its out-of-office period (null is none)
// and its app list.
Read<Settings> read_settings(jsonkit::Reader& r);
Read<std::optional<Ooo>> read_ooo(jsonkit::Reader& r);
Read<std::vector<AppSlot>> read_app_slot(jsonkit::Reader& r);

// Organisations and teams.
Read<std::vector<Domain>> read_domain(jsonkit::Reader& r);
Read<std::vector<Team>> read_team(jsonkit::Reader& r);
Read<std::vector<Space>> read_space_list(jsonkit::Reader& r);
Read<std::vector<Emoji>> read_emoji(jsonkit::Reader& r);
Read<std::vector<Named>> read_named(jsonkit::Reader& r);
Read<std::vector<Colleague>> read_colleague(const jsonkit::Value& v);

namespace json {

// The steps record readers are built from.
using jsonkit::end_map;
using jsonkit::end_seq;
using jsonkit::map_has_next_key;
using jsonkit::read_bool;
using jsonkit::read_i64;
using jsonkit::read_string;
using jsonkit::read_u64;
using jsonkit::read_usize;
using jsonkit::seq_has_next;
using jsonkit::skip_value;

Read<std::optional<std::int64_t>> read_opt_i64(jsonkit::Reader& r);
Read<std::optional<std::string>> read_opt_string(jsonkit::Reader& r);
// The same over bytes: strings must be valid UTF-8, as everywhere.
Read<std::optional<std::string>> read_opt_string_bytes(jsonkit::Reader& r);
Read<std::vector<std::int64_t>> read_i64_list(jsonkit::Reader& r);
Read<std::vector<std::string>> read_string_list(jsonkit::Reader& r);
Read<std::optional<std::vector<std::string>>> read_opt_string_list(jsonkit::Reader& r);
Read<std::vector<std::string>> read_text_list_value(const jsonkit::Value& v);

// Fields of buffered content: a text, any integer that fits, and an unsigned
// one (a negative integer fails).
Read<std::string> read_string_content(const jsonkit::Value& v);
Read<std::int64_t> read_i64_content(const jsonkit::Value& v);
Read<std::uint64_t> read_u64_content(const jsonkit::Value& v);

} // namespace json

} // namespace sevo_app::net
