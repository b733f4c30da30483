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

Read<GameCard> read_game_card(jsonkit::Reader& r) {
    return text<GameCard>(r);
}
Read<Conversation> read_conversation(jsonkit::Reader& r) {
    return text<Conversation>(r);
}
Read<Settings> read_settings(jsonkit::Reader& r) {
    return text<Settings>(r);
}
Read<std::vector<Colleague>> read_colleague(const jsonkit::Value& v) {
    return jsonkit::from_value<std::vector<Colleague>>(v);
}

Read<Live> read_live(jsonkit::Reader& r) {
    return text<Live>(r);
}

} // namespace sevo_app::net
