// The settings sections of the account and the look: general, appearance,
// privacy, notifications and chat.
#include "sections.hpp"
#include "../state/people.hpp"

#include "sevo_app/ui/chat/windowing.hpp"
#include "sevo_app/ui/drafts/controls.hpp"
#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/rail/faces.hpp"

#include "core_base/build.hpp"
#include "core_kit/theme.hpp"
#include "gui/any_element.hpp"
#include "gui/text.hpp"

#include <array>
#include <cmath>

namespace sevo_app::ui::settings {

namespace {

using style::c;
using style::s;

// Looks up the account's owner among the loaded people, with id 0 before the account is loaded.
// The result can be null, so callers test it before they read the photo.
const net::Person* own_person(const Sevo& sv) {
    return find_loaded_person(sv, sv.loaded.me ? sv.loaded.me->id : 0);
}

// Returned as a Div rather than a finished element so that a caller can go on styling it, as the
// priority rows do to cut off long names.
gui::Div text14(std::string text) {
    return gui::div().text_size(s(14)).child(gui::AnyElement(std::move(text)));
}

// ---- the colour scheme card ----

// The palette's own mapping, as the rail draws with it: the card shows the
// window as that palette paints it.
gui::Hsla palette_ink(const core_kit::Palette& p, std::uint32_t design) {
    return gui::rgb(core_kit::palette_colour(p, design));
}

// Moves each colour channel by the given share of its distance to 255 and puts the three back in
// their places. With a share of 0.7 a channel of 55 becomes 55 + 0.7 * 200 = 195. The share must
// lie between 0 and 1: a channel pushed past 255 would spill into the bits of its neighbour.
std::uint32_t towards_white(std::uint32_t rgb, float share) {
    std::uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const float channel = float((rgb >> shift) & 0xFF);
        out |= std::uint32_t(std::lround(channel + share * (255 - channel))) << shift;
    }
    return out;
}

// Draws one palette as a small window with its name beneath. The picture takes its colours from
// the palette passed in, whichever one is active, while the frame that marks the current card goes
// through the style's own colours.
gui::AnyElement scheme_card(std::size_t index, const core_kit::Palette& p, bool current,
                            gui::WeakEntity<Sevo> weak) {
    // A dark palette brings a surface colour that serves as the bubble. For a light one the bubble
    // is its background moved 70 % of the way to white.
    const std::uint32_t bubble = p.dark ? p.surface : towards_white(p.background, 0.7f);
    auto preview =
        gui::div()
            .flex_row()
            .w(s(96))
            .h(s(60))
            .rounded(s(8))
            .border(1)
            .border_color(palette_ink(p, 0xE6E6E4))
            .overflow_hidden()
            .child(gui::div().flex_none().w(s(18)).h_full().bg(palette_ink(p, 0xFFFFFF)))
            .child(gui::div().flex_1().p(s(8)).bg(palette_ink(p, 0xF4F4F2)).child(
                gui::div()
                    .flex_col()
                    .gap(s(4))
                    .p(s(6))
                    .rounded(s(6))
                    .bg(gui::rgb(bubble))
                    .child(gui::div().w(s(36)).h(s(4)).rounded(s(2)).bg(gui::rgb(p.text)))
                    .child(gui::div().w(s(22)).h(s(4)).rounded(s(2)).bg(gui::rgb(p.accent)))));
    Item card = style::clickable_b(gui::ElementId("scheme", std::int64_t(index)));
    card.pointing();
    card.shell.overrides().radius = s(10);
    // The border is 2 wide on every card and only its colour tells the current one, so choosing a
    // card doesn't shift those around it.
    card.content.flex_col()
        .items_center()
        .gap(s(4))
        .px_(s(6))
        .py(s(4))
        .rounded(s(10))
        .border(2)
        .border_color(c(current ? 0x5F7434 : 0xF4F4F3));
    card.child(gui::AnyElement(std::move(preview)));
    card.child(gui::AnyElement(gui::div()
                                   .text_size(s(12))
                                   .font_weight(current ? 600 : 400)
                                   .child(gui::AnyElement(std::string(p.name)))));
    // Palettes are numbered from 1 where the choice is stored, as 0 there means no scheme: the
    // card at index 0 chooses palette 1. appearance_section compares with the same offset.
    card.on_click(on_sevo(weak, [index](Sevo& s2, gui::Window& w, auto&) {
        home::choose_palette(s2, std::uint32_t(index + 1), &w);
    }));
    return gui::AnyElement(std::move(card));
}

} // namespace

// ---- 0: general ----

gui::AnyElement general_section(Sevo& sv, gui::Window&, gui::WeakEntity<Sevo> weak) {
    gui::App& app = sv.app();
    // Stays 0 until the account is loaded; the avatar is then asked for with that id and the
    // session's name.
    const std::int64_t id = sv.loaded.me ? sv.loaded.me->id : 0;
    const net::Person* own = own_person(sv);
    kit::Button change = style::secondary_button("photo-change");
    change.label("Změnit fotku").on_click(on_sevo(weak, [](Sevo& s2, gui::Window&, auto& cx) {
        s2.pick_picture(0, 0, cx);
    }));
    kit::Button remove = style::secondary_button("photo-remove");
    remove.label("Odebrat fotku");
    // Needs both a person found and a photo on that person. Until then the button is disabled and
    // gets no click handler. A click only queues the request, and the button follows the person's
    // data once that changes.
    if (own && own->photo)
        remove.on_click(on_sevo(weak, [](Sevo& s2, gui::Window&, auto&) {
            s2.queue(net::Request::RemovePhoto{});
        }));
    else
        remove.disabled();
    auto account = gui::div()
                       .flex_row()
                       .items_center()
                       .gap(s(16))
                       // A photo shows fully round, as the initials do.
                       .child(gui::div()
                                  .flex_none()
                                  .size(s(48))
                                  .rounded(s(9999))
                                  .overflow_hidden()
                                  .child(avatar(sv, net::Who{id, sv.session.who}, 48)))
                       .child(gui::div()
                                  .flex_row()
                                  .gap(s(8))
                                  .child(gui::AnyElement(std::move(change)))
                                  .child(gui::AnyElement(std::move(remove))));

    // The levels offered, in percent. The one equal to the current scale is marked, so a scale
    // that is not in this list marks none.
    static constexpr std::array<std::uint32_t, 6> kZooms = {80, 90, 100, 110, 125, 150};
    auto zooms = gui::div().flex_row().flex_wrap().gap(s(6));
    // Each handler keeps its own copy of the level, since the array index and the loop are gone
    // when the click comes.
    for (std::size_t i = 0; i < kZooms.size(); ++i) {
        const std::uint32_t level = kZooms[i];
        zooms.child(gui::AnyElement(
            style::segment(gui::ElementId("zoom", std::int64_t(i)), std::to_string(level) + " %",
                           style::scale == level, app)
                .on_click(on_sevo(weak, [level](Sevo& s2, gui::Window& w, auto&) {
                    controls::choose_zoom(s2, level, w);
                }))));
    }

    // The collecting is done inside the click itself, and its outcome is left in the page's state
    // for the lines below to draw.
    kit::Button collect = style::secondary_button("diagnostics");
    collect.label("Shromáždit diagnostiku").on_click(on_sevo(weak, [](Sevo& s2, gui::Window&, auto&) {
        collect_diagnostics(s2);
    }));
    auto diagnostics = gui::div().flex_col().items_start().gap(s(6)).child(
        gui::AnyElement(std::move(collect)));
    // Nothing is drawn until a collection has been run. After that the text is the path in grey if
    // it succeeded, or the error in a reddish tone if it failed.
    if (const auto& outcome = sv.settings_page.diagnostics)
        diagnostics.child(gui::div()
                              .id("diagnostics-result")
                              .text_size(s(12))
                              .text_color(c(outcome->first ? 0x616061 : 0xA44B35))
                              .child(gui::AnyElement(outcome->second)));

    return gui::AnyElement(
        gui::div()
            .flex_col()
            .child(group("Účet", gui::AnyElement(std::move(account))))
            .child(group("Přiblížení", gui::AnyElement(std::move(zooms))))
            .child(group("Verze", gui::AnyElement(text14(core_base::build::current().describe()))))
            .child(group("Diagnostika", gui::AnyElement(std::move(diagnostics)))));
}

// ---- 1: appearance ----

gui::AnyElement appearance_section(Sevo& sv, gui::Window&, gui::WeakEntity<Sevo> weak) {
    gui::App& app = sv.app();
    // These four values decide which theme button and which scheme card are marked. They are read
    // here once, and the choices below write the same places through choose_theme and
    // choose_palette.
    const bool system = sv.local.system_theme;
    const bool high = core_kit::RAIL[3] != 0;
    const std::uint8_t scheme = core_kit::RAIL[2];
    const bool dark = core_kit::RAIL[1] != 0;
    // The id is the number that choose_theme expects, not the button's place: high contrast is 3
    // but stands before the system's theme, which is 2.
    struct Theme {
        std::uint8_t id;
        const char* label;
        bool selected;
    };
    // The conditions exclude one another, so at most one button is marked. A chosen colour scheme
    // unmarks both light and dark: with the system theme and high contrast off and scheme 4 set,
    // no theme button is marked and the card at index 3 is.
    const std::array<Theme, 4> themes = {{
        {0, "Světlý", !system && !high && scheme == 0 && !dark},
        {1, "Tmavý", !system && !high && scheme == 0 && dark},
        {3, "Vysoký kontrast", high && !system},
        {2, "Podle systému", system},
    }};
    auto theme_row = gui::div().flex_row().flex_wrap().gap(s(6));
    for (const auto& t : themes)
        theme_row.child(gui::AnyElement(
            style::choice(gui::ElementId("theme", std::int64_t(t.id)), t.label, t.selected, app)
                .on_click(on_sevo(weak, [id = t.id](Sevo& s2, gui::Window& w, auto&) {
                    choose_theme(s2, id, &w);
                }))));

    // Two rows in palette order: the three light palettes, then the seven
    // dark ones; a page too narrow for a row wraps it onto the next line.
    auto light_row = gui::div().flex_row().flex_wrap().gap(s(8));
    auto dark_row = gui::div().flex_row().flex_wrap().gap(s(8));
    for (std::size_t i = 0; i < core_kit::PALETTES.size(); ++i) {
        // Scheme 0 matches no card, as the comparison starts from 1. High contrast unmarks the
        // cards whatever scheme is stored.
        const bool current = !high && scheme == i + 1;
        (i < 3 ? light_row : dark_row).child(scheme_card(i, core_kit::PALETTES[i], current, weak));
    }
    auto schemes = gui::div().flex_col().gap(s(8)).child(std::move(light_row)).child(std::move(dark_row));

    auto density = gui::div().flex_row().flex_wrap().gap(s(6));
    // The flag serves as the element's id too, 0 for comfortable and 1 for compact, so the two
    // buttons keep distinct ids.
    for (const bool compact : {false, true})
        density.child(gui::AnyElement(
            style::choice(gui::ElementId("density", std::int64_t(compact)),
                          compact ? "Kompaktní" : "Komfortní", sv.local.compact == compact, app)
                .on_click(on_sevo(weak, [compact](Sevo& s2, gui::Window& w, auto&) {
                    choose_density(s2, compact, &w);
                }))));

    return gui::AnyElement(gui::div()
                               .flex_col()
                               .child(group("Motiv", gui::AnyElement(std::move(theme_row))))
                               .child(group("Barevná schémata", gui::AnyElement(std::move(schemes))))
                               .child(group("Hustota chatu", gui::AnyElement(std::move(density)))));
}

// ---- 2: privacy ----

gui::AnyElement privacy_section(Sevo& sv, gui::Window& window, gui::WeakEntity<Sevo> weak) {
    // Null until the account is loaded. The candidates are then empty and there is no row to
    // build, which is what allows row_of to read the account's settings without a check.
    const auto* me = sv.loaded.me ? &*sv.loaded.me : nullptr;
    const auto candidates = priority_candidates(me);
    // Builds the row at one place in the candidate list. It borrows the list and the account by
    // reference, so it must not be kept beyond this function.
    auto row_of = [&](std::size_t i) {
        const net::Who& who = candidates[i];
        const auto& priority = me->settings.priority;
        // Compared by id alone, as toggle_priority does, so a person whose name has changed since
        // still shows as ticked.
        const bool ticked = std::any_of(priority.begin(), priority.end(),
                                        [&](const net::Who& p) { return p.id == who.id; });
        // The element's id is the row's place in the sorted list, not the person's id, so it can
        // pass to someone else when the list changes.
        Item row = style::clickable_b(gui::ElementId("priority", std::int64_t(i)));
        row.pointing();
        row.hover_bg(c(0xF4F4F3));
        row.shell.overrides().radius = s(6);
        row.content.flex_row().items_center().gap(s(8)).px_(s(8)).py(s(4)).w_full();
        row.child(avatar_with_presence(sv, who, 20));
        // The name takes the room left over and may shrink to nothing, so that a long one is cut
        // off and the tick after it stays inside the row.
        row.child(gui::AnyElement(text14(who.name).flex_1().min_w(gui::px(0)).truncate()));
        if (ticked)
            row.child(gui::AnyElement(views::icon(views::Icon::Check, 0x5F7434, 14)));
        // The person is copied into the handler, because the candidate list ends with this
        // function and the click comes later. The tick goes along as it was drawn, and
        // toggle_priority sends its opposite.
        row.on_click(on_sevo(weak, [who, ticked](Sevo& s2, gui::Window&, auto&) {
            toggle_priority(s2, who, ticked);
        }));
        return gui::AnyElement(std::move(row));
    };
    // The domains may hold people by the thousand: the column scrolls in a box of its own,
    // 320 high at most, and only the rows near its view are built, so that what a frame
    // builds stays bounded by what it shows (as the team page's members: 5,000 rows built
    // whole took 35.5 ms a frame, 0.85 ms so).
    auto rows = chat::scrolled_rows(window, "priority-list", s(320), 0, candidates.size(), row_of);
    return gui::AnyElement(
        group("Prioritní přístup při stavu Nerušit", gui::AnyElement(std::move(rows))));
}

// ---- 3: notifications ----

gui::AnyElement notifications_section(Sevo& sv, gui::Window&, gui::WeakEntity<Sevo> weak) {
    gui::App& app = sv.app();
    // Before the account is loaded these are the defaults, so the choices and switches below are
    // drawn at once and take on the stored values when those arrive.
    const net::Settings& shown = shown_settings(sv);
    // The key is the string that choose_notify compares and sends, so it must stay the same there
    // and here; the title is only for show.
    struct Kind {
        const char* key;
        const char* title;
        net::Delivery stored;
        bool feed; // offers "Jen aktivita"
    };
    const std::array<Kind, 5> kinds = {{
        {"mentions", "Zmínky", shown.notify.mentions, true},
        {"replies", "Odpovědi", shown.notify.replies, true},
        {"reactions", "Reakce", shown.notify.reactions, true},
        {"chat", "Zprávy v chatu", shown.notify.chat, false},
        {"calls", "Hovory", shown.notify.calls, true},
    }};
    auto column = gui::div().flex_col();
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const Kind& kind = kinds[k];
        struct Option {
            const char* key;
            const char* label;
            net::Delivery level;
        };
        // The choices depend on the kind: chat messages get two, banner and off, and the other
        // kinds get "feed" between them. The option keys are the level strings that choose_notify
        // knows.
        std::vector<Option> options;
        options.push_back({"banner", kind.feed ? "Banner a aktivita" : "Banner", net::Delivery::Banner});
        if (kind.feed)
            options.push_back({"feed", "Jen aktivita", net::Delivery::Feed});
        options.push_back({"off", "Vypnuto", net::Delivery::Off});
        auto row = gui::div().flex_row().flex_wrap().gap(s(6));
        // The id joins the kind's place and the option's, which keeps it unique across the groups
        // as long as a kind has at most ten options. Off for calls is 4 * 10 + 2 = 42, and off for
        // chat, which lacks the middle option, is 31.
        for (std::size_t i = 0; i < options.size(); ++i) {
            const Option& o = options[i];
            row.child(gui::AnyElement(
                style::choice(gui::ElementId("notify", std::int64_t(k * 10 + i)), o.label,
                              kind.stored == o.level, app)
                    .on_click(on_sevo(weak, [key = std::string(kind.key), level = std::string(o.key)](
                                                Sevo& s2, gui::Window& w, auto&) {
                        choose_notify(s2, key, level, &w);
                    }))));
        }
        column.child(group(kind.title, gui::AnyElement(std::move(row))));
    }

    struct Quiet {
        const char* label;
        std::optional<std::pair<std::int64_t, std::int64_t>> hours;
    };
    // Hours are minutes since midnight: 18:00 is 18 * 60 = 1080 and 8:00 is 480. Both presets run
    // past midnight, so their start is larger than their end. The entry without hours must stay
    // first and the others must have them, because the search below starts at 1 and reads the
    // hours unchecked.
    const std::array<Quiet, 3> presets = {{
        {"Vypnuté", std::nullopt},
        {"18:00 až 8:00", std::pair<std::int64_t, std::int64_t>{1080, 480}},
        {"22:00 až 7:00", std::pair<std::int64_t, std::int64_t>{1320, 420}},
    }};
    // Index 0 is quiet hours off, and it stands when either end is absent. A preset is marked only
    // if both ends match: 1320 and 420 give index 2.
    std::size_t quiet = 0;
    if (sv.loaded.me && sv.loaded.me->quiet_from && sv.loaded.me->quiet_to)
        for (std::size_t i = 1; i < presets.size(); ++i)
            if (presets[i].hours->first == *sv.loaded.me->quiet_from &&
                presets[i].hours->second == *sv.loaded.me->quiet_to)
                quiet = i;
    // The hours themselves travel with each click, so choose_quiet needs to know nothing of the
    // presets; the first button passes none, which clears both ends.
    auto quiet_row = gui::div().flex_row().flex_wrap().gap(s(6));
    for (std::size_t i = 0; i < presets.size(); ++i)
        quiet_row.child(gui::AnyElement(
            style::choice(gui::ElementId("quiet", std::int64_t(i)), presets[i].label, quiet == i, app)
                .on_click(on_sevo(weak, [hours = presets[i].hours](Sevo& s2, gui::Window& w, auto&) {
                    choose_quiet(s2, hours, &w);
                }))));
    column.child(group("Tiché hodiny", gui::AnyElement(std::move(quiet_row))));

    // Each of the three switches names its key, the value to draw and a setter that writes one
    // field of the record. The setters capture nothing, which lets them pass as the plain function
    // pointers that switch_row takes.
    column.child(gui::AnyElement(switch_row("sound", "Přehrávat zvuk s oznámeními", shown.sound,
                                            [](net::Settings& r, bool v) { r.sound = v; }, weak)));
    column.child(gui::AnyElement(switch_row("preview", "Zobrazovat náhled zprávy v oznámeních",
                                            shown.preview,
                                            [](net::Settings& r, bool v) { r.preview = v; }, weak)));
    column.child(gui::AnyElement(switch_row("in_calls", "Zobrazovat oznámení během hovorů a schůzek",
                                            shown.in_calls,
                                            [](net::Settings& r, bool v) { r.in_calls = v; }, weak)));
    return gui::AnyElement(std::move(column));
}

// ---- 5: chat ----

gui::AnyElement chat_section(Sevo& sv, gui::Window&, gui::WeakEntity<Sevo> weak) {
    gui::App& app = sv.app();
    auto keys = gui::div().flex_row().flex_wrap().gap(s(6));
    // False stands for Enter alone and true for Ctrl+Enter, in the element's id as well as in the
    // stored flag. The click passes the app along too, as choose_send_key has to apply the new key
    // besides storing it.
    for (const bool ctrl : {false, true})
        keys.child(gui::AnyElement(
            style::choice(gui::ElementId("send-key", std::int64_t(ctrl)), ctrl ? "Ctrl+Enter" : "Enter",
                          sv.local.ctrl_enter == ctrl, app)
                .on_click(on_sevo(weak, [ctrl](Sevo& s2, gui::Window& w, auto& cx) {
                    choose_send_key(s2, ctrl, &w, cx.app);
                }))));
    const bool receipts = shown_settings(sv).receipts;
    // Built from switch_item rather than switch_row, because this click goes to receipts_switch
    // and not to the setter-based step of the other switches.
    Item row = switch_item("receipts", "Potvrzení o přečtení", receipts);
    // Carries the value as drawn, the same convention as in switch_row. Before the account is
    // loaded that is the default.
    row.on_click(on_sevo(weak, [receipts](Sevo& s2, gui::Window&, auto&) {
        controls::receipts_switch(s2, receipts);
    }));
    return gui::AnyElement(gui::div()
                               .flex_col()
                               .child(group("Odeslat zprávu", gui::AnyElement(std::move(keys))))
                               .child(gui::AnyElement(std::move(row))));
}

} // namespace sevo_app::ui::settings
