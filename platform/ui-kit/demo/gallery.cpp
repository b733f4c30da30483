// The gallery window's controls, compiled once for the program and the tests.
#include "gallery.hpp"

#include <core_kit/theme.hpp>

namespace kit_gallery {

// Draws one window of sample controls and supplies the icons they use. Gallery::create makes the
// three text-field states once; Gallery::render then rebuilds the element tree from the fields of
// Gallery, so a control shows a new value once its handler has stored it and notified. The
// dark-mode flag is kept outside Gallery, in core_kit::RAIL. Icons are asked for by asset path,
// and icon_source answers from a table in memory.
gui::AnyElement Names::render_item(kit::IndexPath ix, bool, gui::Window&, gui::App&) {
    // Labels count from one: row 0 reads "Kontakt 1", and row 199, the last of the 200 that
    // items_count gives, reads "Kontakt 200".
    return gui::AnyElement("Kontakt " + std::to_string(ix.row + 1));
}

namespace {

// Line drawings on a 16-unit grid in the current colour; the framework tints
// them like the text around them.
struct GalleryIcon {
    // Both views point at string literals, which live as long as the program. The body holds just
    // the shapes; icon_source adds the svg element around them.
    std::string_view name, body;
};
constexpr GalleryIcon kGalleryIcons[] = {
    {"check", "<path d='M3 8.5l3.5 3.5L13 4.5'/>"},
    {"chev-down", "<path d='M4 6l4 4 4-4'/>"},
    {"chev-right", "<path d='M6 4l4 4-4 4'/>"},
    {"x", "<path d='M4 4l8 8M12 4l-8 8'/>"},
    {"folder", "<path d='M2 4.5a1 1 0 0 1 1-1h3l1.5 1.5H13a1 1 0 0 1 1 1V12a1 1 0 0 1-1 "
               "1H3a1 1 0 0 1-1-1z'/>"},
    {"inbox", "<path d='M4 3h8l2 6v4H2V9z'/><path d='M2 9h3.5l1 2h3l1-2H14'/>"},
    {"mail",
     "<rect x='2' y='3.5' width='12' height='9' rx='1.5'/><path d='M2.5 4.5L8 9l5.5-4.5'/>"},
    {"reply", "<path d='M6 4L2 8l4 4'/><path d='M2 8h7a5 5 0 0 1 5 5'/>"},
    {"send", "<path d='M2 7.5L14 2l-4.5 12L8 9z'/><path d='M8 9l6-7'/>"},
};

} // namespace

// Turns "icons/<name>.svg" into a complete SVG document. A path of another shape and a name not in
// the table both give nullopt. Names must match exactly, including case.
std::optional<std::string> icon_source(std::string_view path) {
    constexpr std::string_view prefix = "icons/", suffix = ".svg";
    // The length test has to come first: for a path shorter than the suffix, the subtraction in
    // the last test would wrap around and substr would throw. It also keeps prefix and suffix from
    // overlapping. "icons/.svg" passes with an empty name, which no table entry has.
    if (path.size() < prefix.size() + suffix.size() || path.substr(0, prefix.size()) != prefix ||
        path.substr(path.size() - suffix.size()) != suffix)
        return std::nullopt;
    // For "icons/mail.svg", 14 bytes long, this takes 14 - 6 - 4 = 4 bytes from offset 6: "mail".
    std::string_view name =
        path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
    for (const auto& icon : kGalleryIcons)
        if (icon.name == name)
            return "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 16 16' fill='none' "
                   "stroke='black' stroke-width='1.5' stroke-linecap='round' "
                   "stroke-linejoin='round'>" +
                   std::string(icon.body) + "</svg>";
    return std::nullopt;
}

// The text states are entities made through the app, and the returned Gallery holds handles to
// them. That is why this needs the app and is not a plain constructor.
Gallery Gallery::create(gui::App& app) {
    Gallery g;
    // The options are filled by position, so their order matters. The first flag is set just for
    // the notes and the second just for the password.
    g.name = kit::InputState::create(app, {false, false, false, "Jméno"});
    g.password = kit::InputState::create(app, {false, true, false, "Heslo"});
    g.notes = kit::InputState::create(app, {true, false, false, "Poznámka"});
    (void)g.name.update(app, [](kit::InputState& s, gui::Context<kit::InputState>& cx) {
        // Setting a value needs the entity's own context, so it goes through update after the
        // entity exists. The notes field gets no starting value.
        s.set_value("Jana Nováková", cx);
    });
    (void)g.password.update(app, [](kit::InputState& s, gui::Context<kit::InputState>& cx) {
        s.set_value("tajné", cx);
    });
    return g;
}

gui::AnyElement Gallery::render(gui::Window& window, gui::Context<Gallery>& cx) {
    gui::App& app = cx.app;
    kit::sync_theme(app);
    // The handlers below hold this weak handle, so an element that outlives the view does not keep
    // the Gallery alive.
    auto self = cx.weak_entity();
    // Wraps a short function of Gallery and a value into the handler shape the controls expect.
    // The value's type is left open, so one wrapper serves both the bool of a switch and the index
    // of a tab bar: a click on the third tab arrives as 2 and is stored in g.tab.
    auto update = [self](auto f) {
        return [self, f](auto v, gui::Window&, gui::App& a) {
            (void)self.update(a, [&](Gallery& g, gui::Context<Gallery>& c) {
                // The change comes before the notification, which asks for a redraw; without that
                // the value would be stored while the control kept showing the old one.
                f(g, v);
                c.notify();
            });
        };
    };
    using kit::Button;
    // Each setter returns Button&&, so a temporary passes along its chain and moves into the row.
    // None of these buttons has a click handler.
    auto buttons = gui::div()
                       .id("buttons")
                       .flex_row()
                       .flex_wrap()
                       .items_center()
                       .gap(8)
                       .child(Button("g-default").label("Výchozí"))
                       .child(Button("g-primary").label("Odeslat").primary().icon("send"))
                       .child(Button("g-ghost").label("Ghost").ghost())
                       .child(Button("g-danger").label("Smazat").danger())
                       .child(Button("g-selected").label("Vybráno").selected())
                       .child(Button("g-disabled").label("Nelze").disabled())
                       .child(Button("g-small").label("Malé").size(kit::ButtonSize::Small))
                       .child(Button("g-ribbon").label("Nová").icon("mail").ribbon());
    // The dark-mode switch sets the process's theme flag; the theme sync at
    // the start of the next frame applies it to every window.
    auto set_dark = update([](Gallery&, bool v) { core_kit::RAIL[1] = v ? 1 : 0; });
    // The controls hold no value of their own, so each is given the current one in every render.
    // The segmented bar has a fixed index and no handler, so it stays on "Týden".
    auto toggles = gui::div()
                       .flex_row()
                       .flex_wrap()
                       .items_center()
                       .gap(16)
                       .child(kit::Switch("g-switch")
                                  .label("Tmavý režim")
                                  .checked(core_kit::RAIL[1] != 0)
                                  .on_change(set_dark))
                       .child(kit::Checkbox("g-check")
                                  .label("Zapamatovat")
                                  .checked(remember)
                                  .on_change(update([](Gallery& g, bool v) { g.remember = v; })))
                       .child(kit::TabBar("g-tabs")
                                  .tabs({"Pošta", "Kalendář", "Soubory"})
                                  .selected(tab)
                                  .on_click(update([](Gallery& g, std::size_t i) { g.tab = i; })))
                       .child(kit::TabBar("g-seg").segmented().tabs({"Den", "Týden"}).selected(1));
    // The entries carry empty handlers, so choosing one runs no code of the gallery.
    auto menus = gui::div()
                     .flex_row()
                     .gap(8)
                     .child(kit::DropdownMenu("g-menu")
                                .trigger(Button("g-menu-button").label("Více").chevron())
                                .menu([](kit::PopupMenu& m, gui::Window&, gui::App&) {
                                    m.heading("Zpráva")
                                        .entry("Odpovědět", kit::Handler{})
                                        .icon("reply")
                                        .hint("R")
                                        .separator()
                                        .entry("Důležité", kit::Handler{})
                                        .checked();
                                }))
                     .child(kit::SplitButton("g-split")
                                .label("Archivovat")
                                .menu([](kit::PopupMenu& m, gui::Window&, gui::App&) {
                                    m.entry("Archiv 2025", kit::Handler{});
                                }))
                     .child(kit::Popover("g-pop")
                                .trigger(Button("g-pop-button").label("Filtr"))
                                .content([](gui::Window&, gui::App&) {
                                    return gui::AnyElement("Filtr zpráv");
                                }));
    // These elements are made anew in each render, while the typed text stays in the entities that
    // create made.
    auto inputs = gui::div()
                      .flex_col()
                      .gap(8)
                      .w(gui::px(300))
                      .child(kit::input(name, "g-name"))
                      .child(kit::input(password, "g-password"))
                      .child(kit::input(notes, "g-notes"));
    // Items are filled by position, and the last list holds the children: "Práce" sits under
    // "Složky". Where the inbox gives 12, the folder gives nullopt, which is not the same as a
    // count of zero.
    std::vector<kit::SidebarGroup> groups = {
        {"",
         {{"inbox", "Doručená pošta", "inbox", 12u, true, {}, {}},
          {"folders",
           "Složky",
           "folder",
           std::nullopt,
           false,
           {},
           {{"work", "Práce", "", 3u, false, {}, {}}}}}}};
    auto content = gui::div()
                       .flex_col()
                       .gap(14)
                       .p(16)
                       .child(std::move(buttons))
                       .child(std::move(toggles))
                       .child(std::move(menus))
                       .child(std::move(inputs));
    // The sidebar takes 200 and the flex_1 part gets the rest, about 900 in a window 1100 wide.
    // The list is handed the shared delegate kept in Gallery, so the same one serves every render.
    return gui::AnyElement(gui::div()
                              .id("gallery")
                              .size_full()
                              .flex_row()
                              .bg(kit::col(kit::colors(app).background))
                              .text_color(kit::col(kit::colors(app).foreground))
                              .font_family(kit::base(app).font_family)
                              .child(kit::Sidebar("g-sidebar").groups(std::move(groups)).width(200))
                              .child(gui::div().flex_1().h_full().child(
                                  kit::PanelGroup("g-panels")
                                      .panel({gui::AnyElement(std::move(content)), 560, 300, 800})
                                      .panel({gui::AnyElement(kit::ListView("g-list", names))})))
                              .child(kit::dialog_layer(window, app)));
}

} // namespace kit_gallery
