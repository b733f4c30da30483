// Readers of messages, pages, settings and organisations, apart from those of
// their parts (read.cpp) so that neither unit grows large.
#include "sevo_app/net/read.hpp"

#include "read_helpers.hpp"
#include "records_tables.hpp"

namespace sevo_app::net {

// The reader is shared and moves on as it is read, so a caller must hand it over standing at the
// start of the message.
Read<Msg> read_msg(jsonkit::Reader& r) {
    return text<Msg>(r);
}
Read<std::vector<Msg>> read_msg_list(jsonkit::Reader& r) {
    return text<std::vector<Msg>>(r);
}
// The name is singular, yet the result is a list; the same holds for the app slots, domains,
// teams, emoji and named items below.
Read<std::vector<FeedItem>> read_feed_item(jsonkit::Reader& r) {
    return text<std::vector<FeedItem>>(r);
}

Read<Conversation> read_conversation(jsonkit::Reader& r) {
    return text<Conversation>(r);
}
// Reads a single space; an array of them needs read_space_list.
Read<Space> read_space(jsonkit::Reader& r) {
    return text<Space>(r);
}
Read<Prefs> read_prefs(jsonkit::Reader& r) {
    return text<Prefs>(r);
}
Read<Delivery> read_delivery(jsonkit::Reader& r) {
    return text<Delivery>(r);
}

Read<Settings> read_settings(jsonkit::Reader& r) {
    return text<Settings>(r);
}
// The result has two layers: the outer one tells whether reading worked, the inner one whether
// there is an Ooo at all. Check both before using it.
Read<std::optional<Ooo>> read_ooo(jsonkit::Reader& r) {
    return text<std::optional<Ooo>>(r);
}
Read<std::vector<AppSlot>> read_app_slot(jsonkit::Reader& r) {
    return text<std::vector<AppSlot>>(r);
}

Read<std::vector<Domain>> read_domain(jsonkit::Reader& r) {
    return text<std::vector<Domain>>(r);
}
Read<std::vector<Team>> read_team(jsonkit::Reader& r) {
    return text<std::vector<Team>>(r);
}
Read<std::vector<Space>> read_space_list(jsonkit::Reader& r) {
    return text<std::vector<Space>>(r);
}
Read<std::vector<Emoji>> read_emoji(jsonkit::Reader& r) {
    return text<std::vector<Emoji>>(r);
}
Read<std::vector<Named>> read_named(jsonkit::Reader& r) {
    return text<std::vector<Named>>(r);
}
Read<std::vector<Colleague>> read_colleague(const jsonkit::Value& v) {
    return jsonkit::from_value<std::vector<Colleague>>(v);
}

namespace json {

Read<std::optional<std::int64_t>> read_opt_i64(jsonkit::Reader& r) {
    return text<std::optional<std::int64_t>>(r);
}
Read<std::optional<std::string>> read_opt_string(jsonkit::Reader& r) {
    return text<std::optional<std::string>>(r);
}
// Makes the same call as read_opt_string, so despite the different name the two give the same
// result for the same input.
Read<std::optional<std::string>> read_opt_string_bytes(jsonkit::Reader& r) {
    return text<std::optional<std::string>>(r);
}
Read<std::vector<std::int64_t>> read_i64_list(jsonkit::Reader& r) {
    return text<std::vector<std::int64_t>>(r);
}
Read<std::vector<std::string>> read_string_list(jsonkit::Reader& r) {
    return text<std::vector<std::string>>(r);
}
// Keeps a list that is absent apart from one that is empty, which read_string_list cannot express.
Read<std::optional<std::vector<std::string>>> read_opt_string_list(jsonkit::Reader& r) {
    return text<std::optional<std::vector<std::string>>>(r);
}
// Goes through from_value, while the three readers below use content, meant for a payload buffered
// from a union. The two are not interchangeable just because both take a Value.
Read<std::vector<std::string>> read_text_list_value(const jsonkit::Value& v) {
    return jsonkit::from_value<std::vector<std::string>>(v);
}
Read<std::string> read_string_content(const jsonkit::Value& v) {
    return content<std::string>(v);
}
Read<std::int64_t> read_i64_content(const jsonkit::Value& v) {
    return content<std::int64_t>(v);
}
// Kept apart from the signed reader because neither type covers the other's range:
// 18446744073709551615 fits only here, and -1 only there.
Read<std::uint64_t> read_u64_content(const jsonkit::Value& v) {
    return content<std::uint64_t>(v);
}

} // namespace json

} // namespace sevo_app::net
