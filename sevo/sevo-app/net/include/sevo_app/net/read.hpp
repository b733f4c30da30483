#pragma once
// Readers of the server's records. A reader takes the JSON reader positioned
// before the value and leaves it after the value, and gives the record or the
// first error. The records a reply or a realtime frame holds whole have their
// named readers here; one record description stands for the nested readers
// (the people, parts, cards, pages and lists inside them), read by the one
// generic reader of jsonkit.
#include <string_view>
#include <vector>

#include "core_base/result.hpp"
#include "sevo_app/net/cards.hpp"
#include "sevo_app/net/live.hpp"
#include "sevo_app/net/pages.hpp"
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

// A game's card, a conversation's page and the user's settings, each a
// reply of its own.
Read<GameCard> read_game_card(jsonkit::Reader& r);
Read<Conversation> read_conversation(jsonkit::Reader& r);
Read<Settings> read_settings(jsonkit::Reader& r);
// The colleagues of a calendar answer's "staff" member.
Read<std::vector<Colleague>> read_colleague(const jsonkit::Value& v);

// Realtime events: one event from a frame's text (the caller checks that
// only white space follows).
Read<Live> read_live(jsonkit::Reader& r);

} // namespace sevo_app::net
