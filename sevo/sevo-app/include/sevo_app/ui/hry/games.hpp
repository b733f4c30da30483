#pragma once
// The call and game buttons of a chat's header, and the game launcher. On
// this platform no game window exists: the launcher builds the game page's
// address and the window title and notes in the journal that games are not
// played here.
#include "sevo_app/net/parts.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace sevo_app::ui::hry {

// Video call, audio call and, while the server offers games, the games menu.
gui::AnyElement render_games_row(const Sevo& s, std::int64_t space, gui::Context<Sevo>& cx);
// A games menu entry: a new game of that kind in the space.
void start_game(Sevo& s, std::int64_t space, const std::string& kind);
// A game card's own turn to play: the launcher with the user's seat and name.
void open_game(const Sevo& s, const net::GameCard& game);

} // namespace sevo_app::ui::hry

namespace sevo_app::hra::window {

// What a game window loads and how it is titled.
struct GamePage {
    std::string url;
    std::string title;
};
// The name byte by byte over UTF-8: ASCII letters, digits and "*-._" stay,
// every other byte becomes "%XX".
std::string encode_name(std::string_view name);
// `mute`: SEVO_GAMES_MUTE is set; `bg` the page's background (r, g, b).
GamePage game_page(std::string_view title, std::uint8_t seat, std::string_view player, bool mute,
                   std::array<std::uint8_t, 3> bg);
// Builds the page for this theme and, as there is no game window here,
// only logs that.
void open(const std::string& server, const std::string& title, std::uint8_t seat,
          const std::string& player);

} // namespace sevo_app::hra::window
