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
#include "json/pull.hpp"

namespace sevo_app::net {

template <class T> using Read = core_base::Result<T, ::json::Error>;

// People.
Read<Who> read_who(::json::Reader& r);
Read<Who> read_who_content(const ::json::Value& v);
Read<std::optional<Who>> read_opt_who(::json::Reader& r);
Read<std::vector<Who>> read_who_list(::json::Reader& r);
Read<std::vector<Who>> read_who_list_content(const ::json::Value& v);

// Message parts and feeds.
Read<std::vector<Reaction>> read_reaction(::json::Reader& r);
Read<std::optional<Quote>> read_quote(::json::Reader& r);
Read<std::vector<File>> read_file(::json::Reader& r);
Read<std::vector<File>> read_file_content(const ::json::Value& v);
Read<std::vector<Link>> read_link(::json::Reader& r);
Read<std::vector<Happened>> read_happened(::json::Reader& r);
Read<std::optional<std::vector<Address>>> read_address(::json::Reader& r);
Read<std::vector<Attachment>> read_attachment(::json::Reader& r);

// Calls, polls, games, meetings.
Read<std::optional<Call>> read_call(::json::Reader& r);
Read<std::optional<CallTile>> read_call_tile(::json::Reader& r);
Read<CallTile> read_call_tile_content(const ::json::Value& v);
Read<std::optional<Last>> read_last(::json::Reader& r);
Read<Last> read_last_content(const ::json::Value& v);
Read<std::optional<PollCard>> read_poll_card(::json::Reader& r);
Read<std::vector<PollOption>> read_poll_option(::json::Reader& r);
Read<GameCard> read_game_card(::json::Reader& r);
Read<std::optional<GameCard>> read_opt_game_card(::json::Reader& r);
Read<std::vector<IceServer>> read_ice_server(const ::json::Value& v);
Read<std::optional<MeetingCard>> read_meeting_card(::json::Reader& r);
Read<Tally> read_tally(::json::Reader& r);
Read<std::vector<Invitee>> read_invitee(::json::Reader& r);

// Cards.
Read<Screen> read_screen(::json::Reader& r);
Read<Screen> read_screen_content(const ::json::Value& v);
Read<Shown> read_shown(::json::Reader& r);
Read<core_views::node::Node> read_node(const ::json::Value& v);
Read<std::vector<Prose>> read_prose_list(const ::json::Value& v);
Read<std::vector<Run>> read_run(const ::json::Value& v);
Read<std::vector<core_views::node::Series>> read_series(const ::json::Value& v);
Read<std::vector<core_views::show::DiffLine>> read_diff_line(const ::json::Value& v);
Read<std::optional<core_views::show::Tone>> read_optional_tone(::json::Reader& r);
Read<std::map<std::string, core_views::show::Fact>> read_facts(::json::Reader& r);

// Realtime events: one event from a frame's text (the caller checks that
// only white space follows).
Read<Live> read_live(::json::Reader& r);
// The index of the kind named by the value of "t" (a JSON string); a text
// that names no kind fails, listing the 23 that do.
Read<std::size_t> read_live_tag(::json::Reader& r);
// How loudly an event asks to be announced, from buffered content: a name,
// {"name": null or {}}, or the index.
Read<NotifyMode> read_notify_level_content(const ::json::Value& v);

// Messages.
Read<Msg> read_msg(::json::Reader& r);
Read<std::vector<Msg>> read_msg_list(::json::Reader& r);
Read<std::vector<FeedItem>> read_feed_item(::json::Reader& r);

// Pages, spaces, meetings, preferences.
Read<Conversation> read_conversation(::json::Reader& r);
Read<Space> read_space(::json::Reader& r);
Read<Occurrence> read_occurrence(::json::Reader& r);
Read<Prefs> read_prefs(::json::Reader& r);
Read<Delivery> read_delivery(::json::Reader& r);

// The user's settings: the record, its out-of-office period (null is none)
// and its app list.
Read<Settings> read_settings(::json::Reader& r);
Read<std::optional<Ooo>> read_ooo(::json::Reader& r);
Read<std::vector<AppSlot>> read_app_slot(::json::Reader& r);

// Organisations and teams.
Read<std::vector<Domain>> read_domain(::json::Reader& r);
Read<std::vector<Team>> read_team(::json::Reader& r);
Read<std::vector<Space>> read_space_list(::json::Reader& r);
Read<std::vector<Emoji>> read_emoji(::json::Reader& r);
Read<std::vector<Named>> read_named(::json::Reader& r);
Read<std::vector<Colleague>> read_colleague(const ::json::Value& v);

namespace json {

// The steps record readers are built from.
using ::json::end_map;
using ::json::end_seq;
using ::json::map_has_next_key;
using ::json::read_bool;
using ::json::read_i64;
using ::json::read_string;
using ::json::read_u64;
using ::json::read_usize;
using ::json::seq_has_next;
using ::json::skip_value;

Read<std::optional<std::int64_t>> read_opt_i64(::json::Reader& r);
Read<std::optional<std::string>> read_opt_string(::json::Reader& r);
// The same over bytes: strings must be valid UTF-8, as everywhere.
Read<std::optional<std::string>> read_opt_string_bytes(::json::Reader& r);
Read<std::vector<std::int64_t>> read_i64_list(::json::Reader& r);
Read<std::vector<std::string>> read_string_list(::json::Reader& r);
Read<std::optional<std::vector<std::string>>> read_opt_string_list(::json::Reader& r);
Read<std::vector<std::string>> read_text_list_value(const ::json::Value& v);

// Fields of buffered content: a text, any integer that fits, and an unsigned
// one (a negative integer fails).
Read<std::string> read_string_content(const ::json::Value& v);
Read<std::int64_t> read_i64_content(const ::json::Value& v);
Read<std::uint64_t> read_u64_content(const ::json::Value& v);

} // namespace json

} // namespace sevo_app::net
