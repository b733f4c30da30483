#include "sevo_app/net/read.hpp"

#include "jsonkit/nul.hpp"
#include "read_helpers.hpp"
#include "records_tables.hpp"

namespace sevo_app::net {

// A NUL the server escapes into a text would cut it short where it is shown
// or sent on; every decoder of server replies drops it.
jsonkit::ParseOptions server_options() {
    jsonkit::ParseOptions options;
    options.drop_nul = true;
    options.unbounded_skip = true;
    return options;
}

Read<jsonkit::Value> parse_server(std::string_view text) {
    return jsonkit::parse_without_nul(text);
}

Read<Who> read_who(jsonkit::Reader& r) {
    return text<Who>(r);
}
Read<Who> read_who_content(const jsonkit::Value& v) {
    return content<Who>(v);
}
Read<std::optional<Who>> read_opt_who(jsonkit::Reader& r) {
    return text<std::optional<Who>>(r);
}
Read<std::vector<Who>> read_who_list(jsonkit::Reader& r) {
    return text<std::vector<Who>>(r);
}
Read<std::vector<Who>> read_who_list_content(const jsonkit::Value& v) {
    return content<std::vector<Who>>(v);
}

Read<std::vector<Reaction>> read_reaction(jsonkit::Reader& r) {
    return text<std::vector<Reaction>>(r);
}
Read<std::optional<Quote>> read_quote(jsonkit::Reader& r) {
    return text<std::optional<Quote>>(r);
}
Read<std::vector<File>> read_file(jsonkit::Reader& r) {
    return text<std::vector<File>>(r);
}
Read<std::vector<File>> read_file_content(const jsonkit::Value& v) {
    return content<std::vector<File>>(v);
}
Read<std::vector<Link>> read_link(jsonkit::Reader& r) {
    return text<std::vector<Link>>(r);
}
Read<std::vector<Happened>> read_happened(jsonkit::Reader& r) {
    return text<std::vector<Happened>>(r);
}
Read<std::optional<std::vector<Address>>> read_address(jsonkit::Reader& r) {
    return text<std::optional<std::vector<Address>>>(r);
}
Read<std::vector<Attachment>> read_attachment(jsonkit::Reader& r) {
    return text<std::vector<Attachment>>(r);
}

Read<std::optional<Call>> read_call(jsonkit::Reader& r) {
    return text<std::optional<Call>>(r);
}
Read<std::optional<CallTile>> read_call_tile(jsonkit::Reader& r) {
    return text<std::optional<CallTile>>(r);
}
Read<CallTile> read_call_tile_content(const jsonkit::Value& v) {
    return content<CallTile>(v);
}
Read<std::optional<Last>> read_last(jsonkit::Reader& r) {
    return text<std::optional<Last>>(r);
}
Read<Last> read_last_content(const jsonkit::Value& v) {
    return content<Last>(v);
}
Read<std::optional<PollCard>> read_poll_card(jsonkit::Reader& r) {
    return text<std::optional<PollCard>>(r);
}
Read<std::vector<PollOption>> read_poll_option(jsonkit::Reader& r) {
    return text<std::vector<PollOption>>(r);
}
Read<GameCard> read_game_card(jsonkit::Reader& r) {
    return text<GameCard>(r);
}
Read<std::optional<GameCard>> read_opt_game_card(jsonkit::Reader& r) {
    return text<std::optional<GameCard>>(r);
}
Read<std::vector<IceServer>> read_ice_server(const jsonkit::Value& v) {
    return content<std::vector<IceServer>>(v);
}
Read<std::optional<MeetingCard>> read_meeting_card(jsonkit::Reader& r) {
    return text<std::optional<MeetingCard>>(r);
}
Read<std::vector<Invitee>> read_invitee(jsonkit::Reader& r) {
    return text<std::vector<Invitee>>(r);
}

} // namespace sevo_app::net
