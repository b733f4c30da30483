#include "sevo_app/net/decode.hpp"

#include "records_tables.hpp"

namespace sevo_app::net {

std::string unreadable(const ::json::Error& e) {
    return "nečitelná odpověď: " + e.text();
}

namespace {

// The one decoder of the family, for every reply type.
template <class T> Decoded<T> decode_reply(std::string_view body) {
    auto r = ::json::from_text<T>(body);
    if (!r)
        return core_base::err(unreadable(r.error()));
    return std::move(*r);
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
    return decode_reply<Conversation>(body);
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
    return decode_reply<GameCard>(body);
}
Decoded<Settings> decode_settings(std::string_view body) {
    return decode_reply<Settings>(body);
}
Decoded<::json::Value> decode_value(std::string_view body) {
    return decode_reply<::json::Value>(body);
}

} // namespace sevo_app::net
