// The games row and the game launcher.
#include "sevo_app/ui/hry/games.hpp"
#include "core_base/env.hpp"

#include "core_kit/theme.hpp"
#include "core_telemetry/log.hpp"
#include "sevo_app/ui/shared/menu_item.hpp"
#include "sevo_app/ui/shared/message_bits.hpp"
#include "sevo_app/ui/shared/style.hpp"

#include <kit/menu.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace sevo_app::ui::hry {

using style::s;
using views::Icon;

namespace {

// Builds the call and game buttons of a space, and prepares the page address and title for a game.
// Clicks go through a weak handle to the main entity, where they queue a network request and ask
// for a redraw. Opening a game card takes another path: it passes the title, seat and player on to
// a launcher, which here ends in a log warning.
kit::Button call_button(const char* id, Icon icon, const char* tooltip, std::int64_t space,
                        const char* kind, const gui::WeakEntity<Sevo>& main) {
    kit::Button b = tool_button(gui::ElementId(id), icon, tooltip);
    // The kind is captured as a bare pointer, so it must outlive the button. The callers pass
    // string literals, which last as long as the program.
    b.on_click([main, space, kind](gui::Window&, gui::App& app) {
        (void)main.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) {
            sv.queue(net::Request::StartCall{space, kind});
            cx.notify();
        });
    });
    return b;
}

} // namespace

// The request takes the kind first and the space second, the reverse of this function's
// parameters.
void start_game(Sevo& sv, std::int64_t space, const std::string& kind) {
    sv.queue(net::Request::StartGame{kind, space});
}

gui::AnyElement render_games_row(const Sevo& sv, std::int64_t space, gui::Context<Sevo>& cx) {
    const gui::WeakEntity<Sevo> main = cx.weak_entity();
    auto row = gui::div().flex_row().flex_none().items_center().gap(s(2)).ml(s(4));
    row.child(call_button("space-video", Icon::Video, "Videohovor", space, "video", main));
    row.child(call_button("space-audio", Icon::Phone, "Hovor", space, "audio", main));
    // With no game kinds loaded there is no menu button, just the two call buttons.
    if (!sv.loaded.game_kinds.empty()) {
        kit::DropdownMenu menu(gui::ElementId("dropdown-menu:space-games"));
        menu.trigger(gui::AnyElement(tool_button(gui::ElementId("space-games"), Icon::Gamepad, "Hra")))
            .menu([main, space](kit::PopupMenu& m, gui::Window&, gui::App& app) {
                m.min_width(230);
                // The entity may be gone by the time the menu is filled; the menu then stays
                // without entries.
                auto held = main.upgrade();
                if (!held)
                    return;
                // A copy: the entries' handlers outlive this build.
                const auto kinds = held->read(app).loaded.game_kinds;
                for (const auto& [label, kind] : kinds) {
                    kit::MenuItem item = menu_item_owned(icon_mark(Icon::Gamepad, 0x1D1C1D), label,
                                                         std::nullopt);
                    // Each handler gets its own copy of the kind, because the list it comes from
                    // ends with this builder.
                    m.custom(std::move(item.custom), [main, space, kind = kind](gui::Window&,
                                                                              gui::App& a) {
                        (void)main.update(a, [&](Sevo& sv2, gui::Context<Sevo>& c2) {
                            start_game(sv2, space, kind);
                            c2.notify();
                        });
                    });
                }
            });
        row.child(std::move(menu));
    }
    return gui::AnyElement(std::move(row));
}

// A card without a seat opens as seat 0.
void open_game(const Sevo& sv, const net::GameCard& game) {
    hra::window::open(sv.session.server, game.title, game.seat.value_or(0), sv.session.who);
}

} // namespace sevo_app::ui::hry

namespace sevo_app::hra::window {

// Works byte by byte, so a letter outside ASCII becomes several escapes: "é" gives "%C3%A9" and a
// space gives "%20". The unsigned loop variable matters: a signed byte above 127 would widen to a
// negative number and print more than two digits.
std::string encode_name(std::string_view name) {
    std::string out;
    for (unsigned char ch : name) {
        const bool keep = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
                          (ch >= '0' && ch <= '9') || ch == '*' || ch == '-' || ch == '.' ||
                          ch == '_';
        if (keep) {
            out += char(ch);
        } else {
            // Room for the percent sign, two digits and the closing zero.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", unsigned(ch));
            out += hex;
        }
    }
    return out;
}

// Seat 1, player "A b", mute on and a white background give the query
// "seat=1&name=A%20b&mute=1&bg=ffffff". Without mute that parameter is absent. The title stays out
// of the address and needs no escaping.
GamePage game_page(std::string_view title, std::uint8_t seat, std::string_view player, bool mute,
                   std::array<std::uint8_t, 3> bg) {
    char colour[8];
    std::snprintf(colour, sizeof colour, "%02x%02x%02x", unsigned(bg[0]), unsigned(bg[1]),
                  unsigned(bg[2]));
    GamePage page;
    page.url = "sevohra://localhost/play.html?seat=" + std::to_string(unsigned(seat)) +
               "&name=" + encode_name(player) + (mute ? "&mute=1" : "") + "&bg=" + colour;
    page.title = std::string(title) + " | sevo";
    return page;
}

void open(const std::string&, const std::string& title, std::uint8_t seat,
          const std::string& player) {
    const core_kit::Rgba white = core_kit::rail_colour(0xFFFFFF);
    // Clamping comes first, as a value outside 0 to 1 would not fit the byte. 0.5 gives 127.5,
    // which rounds to 128.
    auto byte = [](float v) { return std::uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    const GamePage page = game_page(title, seat, player, core_base::env::has("SEVO_GAMES_MUTE"),
                                    {byte(white.r), byte(white.g), byte(white.b)});
    (void)page; // no game window on this platform
    SEVO_WARN("sevo::games", "the games open on Windows only, for now");
}

} // namespace sevo_app::hra::window
