#pragma once
// What the model's routes share: the call a route is given and the answers
// and body readers its handlers use. The routes of one view may live in a
// file of their own; routes.cpp lists them all.
#include "state.hpp"

#include "jsonkit/value.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_team::routes {

using model::Model;
using test_peer::Request;
using test_peer::Response;

// What one route is given: the model (locked), the request, its ids, its
// body and query read.
struct Call {
    TeamServer::State& s;
    Model& m;
    const Request& r;
    std::vector<std::int64_t> ids;
    jsonkit::Value body;
    // The path's text segments ("{*}"), percent-decoded.
    std::vector<std::string> words;

    std::int64_t id(std::size_t i = 0) const { return ids.at(i); }

    // A query value, raw; nothing when the key is absent.
    std::optional<std::string_view> query(std::string_view key) const {
        std::string_view q = r.query;
        while (!q.empty()) {
            auto end = std::min(q.find('&'), q.size());
            auto pair = q.substr(0, end);
            if (pair.size() > key.size() && pair.substr(0, key.size()) == key &&
                pair[key.size()] == '=')
                return pair.substr(key.size() + 1);
            q.remove_prefix(std::min(end + 1, q.size()));
        }
        return std::nullopt;
    }
};

Response answer(int status, const jsonkit::Value& body);
Response fail(int status, const char* detail);
Response done();
// A member of the body object; nothing when absent or the body is no object.
const jsonkit::Value* field(const Call& c, const char* key);
const std::string* text_field(const Call& c, const char* key);
std::optional<std::int64_t> id_field(const Call& c, const char* key);
// Whether the account is in the space.
bool is_member(const Model& m, const model::Space& s);
// The team of the call's first id, else the refusal (404) is set.
model::Team* team_of(Call& c, Response& refusal);

// ---- the search page's tabs (routes_search.cpp): "tab" and "q", and the
// messages tab's "from", "space", "after", "files", "mentions"
Response search_tab(Call& c, std::string_view tab);
// The text with ASCII capitals made small, as the searches compare.
std::string ascii_lower(std::string_view text);

// ---- the team page's routes (routes_team_page.cpp)
Response team_channels(Call& c);
Response team_channel_add(Call& c);
Response team_deleted(Call& c);
Response team_activity(Call& c);
Response team_rename(Call& c);
Response team_archive(Call& c);
Response team_settings(Call& c);
Response team_code(Call& c);
Response team_delete(Call& c);
Response team_hide(Call& c);
Response team_picture(Call& c);
Response team_picture_read(Call& c);
Response space_restore(Call& c);
// The account joining an open channel of its team that it is not in yet;
// nothing for any other change of the channel's members.
std::optional<Response> join_team_channel(Call& c);

// ---- browsing a domain and managing a channel (routes_manage.cpp)
Response domain_teams(Call& c);
Response domain_channels(Call& c);
// A channel's name ("name"), for those who may edit the channel.
Response rename_channel(Call& c, model::Space& s);
Response channel_topic(Call& c);
Response channel_moderation(Call& c);
Response channel_moderators(Call& c);

// ---- the activity feed's routes (routes_activity.cpp)
// GET, with an optional "filter" of "unread", "mentions", "replies",
// "reactions" or "missed".
Response activity(Call& c);
Response activity_read(Call& c);

// ---- the calls list (routes_calls.cpp)
// The account's calls in spaces it is in, newest first; "?filter=missed"
// keeps the missed ones.
Response calls_list(Call& c);

// ---- a call's ticket and the presence in it (call_server.cpp)
Response call_ticket(Call& c);
Response call_presence(Call& c);
// The call's room opened and its ringing sent to the space's other
// signed-in account.
void ring_others(Call& c, const model::Space& s, std::int64_t call, const std::string& kind);

// ---- what the accounts do to each other (routes_accounts.cpp)
Response message_delete(Call& c);
// POST "/api/domains/{}/teams": {"name", "private"}.
Response team_create(Call& c);
Response file_link(Call& c);
Response call_decline(Call& c);
Response call_end(Call& c);

// ---- the pictures of messages (routes_viewer.cpp): a file's bytes
Response file_read(Call& c);

// ---- what other members do live (routes_live.cpp)

// ---- the account's meetings (routes_meetings.cpp)
// Every occurrence of the series the account organises or is invited to,
// soonest first.
Response meetings(Call& c);
Response meeting_create(Call& c);
Response meeting_update(Call& c);
Response meeting_answer(Call& c);
Response meeting_cancel(Call& c);
Response meeting_join(Call& c);
// The spans within [from, to) of the occurrences of the meetings the person
// organises or was invited to and has not declined.
void meeting_busy(const Model& m, std::int64_t person, std::int64_t from, std::int64_t to,
                  std::vector<std::pair<std::int64_t, std::int64_t>>& busy);
// A booked meeting of the calendar: "start" (a UTC timestamp) moves it;
// cancelled; handed over to "staff_id", perhaps at another "start" or for
// other "minutes"; a guest's "email" invited, or with "remove" taken off.
Response booked_move(Call& c);
Response booked_cancel(Call& c);
Response booked_hand_over(Call& c);
Response booked_invite(Call& c);

// ---- the settings page (routes_settings.cpp)
// "settings", "quiet_from" and "quiet_to" of "/api/me".
void add_account_settings(const Model& m, jsonkit::Object& me);
// The status and note the account set, into the "settings" of "/api/me".
void add_own_status(const Model& m, jsonkit::Object& me);
Response settings_post(Call& c);
Response ooo_post(Call& c);
Response quiet_post(Call& c);
Response devices_list(Call& c);
Response device_retire(Call& c);
Response profile_photo(Call& c);
Response person_photo(Call& c);

// ---- the drives (routes_drive.cpp): "{*}" segments are the drive key, then
// an item or link id
Response drive_home(Call& c);
Response chat_files(Call& c);
Response policy(Call& c);
Response drive_list(Call& c);
Response drive_trash(Call& c);
Response drive_keeping(Call& c);
Response drive_places(Call& c);
Response drive_upload(Call& c);
Response drive_folder(Call& c);
Response drive_revoke(Call& c);
Response drive_alarm(Call& c);
Response drive_download(Call& c);
Response drive_versions(Call& c);
Response drive_history(Call& c);
Response drive_links(Call& c);
Response drive_link(Call& c);
Response drive_rename(Call& c);
Response drive_to_trash(Call& c);
Response drive_restore(Call& c);
Response drive_purge(Call& c);
Response drive_label(Call& c);
Response drive_edit(Call& c);
Response drive_conversation(Call& c);
Response drive_move(Call& c);
Response drive_copy(Call& c);
Response drive_hold(Call& c);
Response drive_lift(Call& c);
Response drive_retention(Call& c);
Response drive_restore_library(Call& c);

// ---- planning and booking (routes_planning.cpp): the agenda, the weather,
// busy spans, the booking kinds, their free starts, booking, the key
Response agenda(Call& c);
Response weather(Call& c);
Response freebusy(Call& c);
Response booking_kinds(Call& c);
Response booking_slots(Call& c);
Response booking_book(Call& c);
Response calendar_key(Call& c);
// The client's offset from UTC in minutes ("/api/clock"): checked and let be.
Response clock(Call& c);

} // namespace test_team::routes
