// The space page: the header row with the tabs and the space's controls,
// the content of the chosen tab, and the composer or start-a-post bar.
#include "sevo_app/ui/channel/space_page.hpp"
#include "../state/people.hpp"

#include "sevo_app/ui/posts/posts.hpp"
#include "sevo_app/ui/search/find_bar.hpp"
#include "sevo_app/ui/channel/space_lists.hpp"
#include "sevo_app/ui/chat/composer.hpp"
#include "sevo_app/ui/chat/log.hpp"
#include "sevo_app/ui/chat/menu.hpp"
#include "sevo_app/ui/chat/unsent_row.hpp"
#include "sevo_app/ui/drafts/controls.hpp"
#include "sevo_app/ui/files/files.hpp"
#include "sevo_app/ui/hry/games.hpp"
#include "sevo_app/ui/manage/manage.hpp"
#include "sevo_app/ui/shared/menu_check.hpp"
#include "sevo_app/ui/shared/menu_item.hpp"
#include "sevo_app/ui/shared/message_bits.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/rail/faces.hpp"
#include "sevo_app/ui/views/empty_state.hpp"

#include <kit/menu.hpp>
#include <gui/handles.hpp>
#include <gui/window.hpp>

#include <ctime>
#include <limits>

namespace sevo_app::ui::channel {

using style::c;
using style::s;
using views::Icon;

// Draws the page of the open space and handles the choice of its tabs. facts_of gathers once per
// render what the header and the body both need, header_row builds the controls, and
// render_space_page picks the content and the composer. Two pieces of state decide what is shown:
// the side view (0 files, 1 pinned, 2 neither), which counts only if it was stored for this very
// space, and the open custom tab, which matters only when no side view is up. Handlers hold a weak
// handle and ids, enter Sevo through update and ask for a redraw.
std::uint8_t side_of(const Sevo& sv, std::int64_t space) {
    const auto& side = sv.space_page.side;
    return side && side->first == space ? side->second : std::uint8_t(2);
}

// The user's role in the space's own team decides: an owner, or someone with may_create, may
// manage. Direct spaces, spaces without a team or not known, and a user not signed in or not in
// that team all give false.
bool can_manage_tabs(const Sevo& sv, std::int64_t space) {
    const net::Space* rec = sv.find_space(space);
    if (!rec || net::space_kind(rec->kind) == net::SpaceKind::Direct || !rec->team || !sv.loaded.me)
        return false;
    for (const auto& d : sv.loaded.me->domains)
        for (const auto& t : d.teams)
            if (t.id == *rec->team)
                return net::team_role(t.role) == net::TeamRole::Owner || t.may_create;
    return false;
}

// The number n counts the three fixed tabs first and the custom ones from 3, so n = 5 means
// tabs[2]. tabs must be the very list the bar was drawn from, or the numbers point at other tabs.
// The space is the one open at the time of the click.
void choose_space_tab(Sevo& sv, std::size_t n, const std::vector<net::Tab>& tabs,
                      gui::Window* window, gui::App& app) {
    const std::int64_t space = sv.nav.pane.id;
    switch (n) {
    case 0:
        // Must come before the resets below: the notes are saved into the tab that notes_tab
        // names, and after the reset that is lost.
        sv.flush_drafts(app);
        sv.loaded.open_tab.reset();
        sv.space_page.side.reset();
        sv.loaded.notes_tab.reset();
        return;
    case 1:
        sv.loaded.open_tab.reset();
        files::open_drive(sv, space);
        return;
    case 2:
        // Asked for on every pick, so the list is refreshed even if an older one is already loaded
        // and shown meanwhile.
        sv.queue(net::Request::LoadPinned{space});
        sv.loaded.open_tab.reset();
        sv.space_page.side = std::pair{space, std::uint8_t(1)};
        return;
    default: break;
    }
    // n is at least 3 here, so the subtraction cannot wrap. With three custom tabs, n = 6 gives 3
    // >= 3 and the choice is ignored.
    if (n - 3 >= tabs.size())
        return;
    const net::Tab& tab = tabs[n - 3];
    if (net::tab_kind(tab.kind) == net::TabKind::Web) {
        // Only the checked opener: http, https, mailto and the app's own scheme.
        app.open_url(tab.url);
        // A web tab opens outside the page, so the tab shown before stays open and stays marked.
        return;
    }
    // Any other custom tab is a shared note: the notes composer opens with
    // the body the server keeps for it, not with a local draft.
    if (sv.loaded.open_tab == tab.id)
        return;
    // Saves the text of the note or draft left behind before the notes composer is filled with
    // another body.
    sv.flush_drafts(app);
    // The body is looked up in the loaded state, since tabs is the copy from when the bar was
    // drawn and may be older. If the tab is no longer there, the composer opens empty.
    std::string body;
    if (auto it = sv.loaded.tabs.find(space); it != sv.loaded.tabs.end())
        for (const auto& t : it->second)
            if (t.id == tab.id) {
                body = t.body;
                break;
            }
    // open_tab says which tab the page shows, notes_tab where the notes composer saves. They are
    // set together here, and the removal of a tab has to clear both.
    sv.loaded.open_tab = tab.id;
    sv.loaded.notes_tab = tab.id;
    sv.space_page.side.reset();
    // The text put in next is the server's, not the user's edit, so there is nothing to save yet.
    sv.composing.notes_dirty = false;
    sv.set_composer_text(ComposerSlot::Notes, std::move(body), app);
    // Without a window the note still opens; only the focus is left where it was.
    if (window)
        window->focus(sv.composer_focus(ComposerSlot::Notes, app));
}

namespace {

using Weak = gui::WeakEntity<Sevo>;

// Wraps a step into a click handler that enters Sevo and asks for a redraw after it. f is copied,
// and as the lambda is const, it must be callable without changing itself.
template <class F> kit::Handler on_main(const Weak& main, F f) {
    return [main, f](gui::Window& w, gui::App& app) {
        (void)main.update(app, [&](Sevo& sv, gui::Context<Sevo>& cx) {
            f(sv, w, app);
            cx.notify();
        });
    };
}

// The colour tints only the icon; the label stays dark even for the red "Odebrat". Of the item
// built here just its drawing is used, and the click goes to the menu separately.
void add_entry(kit::PopupMenu& m, Icon icon, std::uint32_t colour, std::string label,
               kit::Handler pick) {
    kit::MenuItem item =
        menu_item(icon_mark(icon, colour), std::move(label), 0x1D1C1D, std::nullopt, true);
    m.custom(std::move(item.custom), std::move(pick));
}

// A snapshot for one render. rec points into Sevo's state and is null for an unknown space, so
// handlers must not keep it; they copy the space id instead. tabs is a copy and may be shared with
// them.
struct Facts {
    std::int64_t space = 0;
    const net::Space* rec = nullptr;
    bool is_chat = false, one_to_one = false, can_manage = false, loaded = false;
    std::uint8_t side = 2;
    std::vector<net::Tab> tabs;
};

Facts facts_of(const Sevo& sv) {
    Facts f;
    f.space = sv.nav.pane.id;
    f.rec = sv.find_space(f.space);
    f.is_chat = f.rec && net::space_kind(f.rec->kind) == net::SpaceKind::Direct;
    // A direct space of two counts as one to one, and one of three or more as a group chat. The
    // first kind shows the partner's face and presence in the header.
    f.one_to_one = f.is_chat && f.rec->members < 3;
    f.can_manage = can_manage_tabs(sv, f.space);
    const auto& sc = sv.nav.space_conversation;
    // The stored conversation may still be that of the space open before, so its id is checked
    // too. When this holds, space_conversation has a value and a feed or a chat in it, which the
    // code below relies on.
    f.loaded = sc && sc->space == f.space && (sc->feed || sc->chat);
    f.side = side_of(sv, f.space);
    // A chat's custom tabs are left empty here, so its bar shows just the three fixed ones.
    if (!f.is_chat)
        if (auto it = sv.loaded.tabs.find(f.space); it != sv.loaded.tabs.end())
            f.tabs = it->second;
    return f;
}

// For a one-to-one chat with a loaded partner this is the presence, followed by the absence text
// if there is one. Otherwise it is the feed's topic once that has arrived, and until then nothing.
std::string subtitle_of(const Sevo& sv, const Facts& f) {
    if (f.one_to_one && f.rec->with) {
        const std::int64_t partner = f.rec->with->id;
        if (find_loaded_person(sv, partner)) {
            std::string text = sv.presence_label(partner);
            const std::string away = sv.ooo_text(partner);
            return away.empty() ? text : text + ", " + away;
        }
    }
    if (f.loaded && sv.nav.space_conversation->feed)
        return sv.nav.space_conversation->feed->topic;
    return {};
}

// Below this window width (at the UI scale of 100) the space's own tabs,
// but the open one, wait in the "Další karty" menu: the bar keeps the
// space's name and the fixed tabs in sight. A bar of them all would run past
// the window's edge, and a tab cut off there cannot be clicked at all.
bool tabs_in_menu(float window_width) {
    // A window 1400 wide at a scale of 125 counts as 1120 and keeps its tabs in the bar; at 150 it
    // counts as 933 and they go into the menu.
    return window_width * 100.0f / float(style::scale) <= 1100.0f;
}

// The menu of the tabs the narrow bar leaves out, each entry opening its tab.
gui::AnyElement more_tabs(const std::vector<std::size_t>& left_out,
                          std::shared_ptr<const std::vector<net::Tab>> tabs, const Weak& main) {
    kit::Button b(gui::ElementId("space-tabs-more"));
    b.custom({gui::transparent_black(), c(0x616061), c(0xFDFDFC), c(0xFDFDFC), false})
        .icon(std::string(views::icon_name(Icon::More)))
        .tooltip("Další karty")
        .refine([](gui::StyleEdit& e) { e.w(s(28)).h(s(28)).rounded(s(6)); });
    return gui::AnyElement(
        kit::DropdownMenu("space-tabs-more-menu")
            .trigger(gui::AnyElement(std::move(b)))
            .menu([left_out, tabs, main](kit::PopupMenu& m, gui::Window&, gui::App&) {
                // left_out holds positions in the custom list, so 3 is added to get the number
                // choose_space_tab expects. The shared pointer keeps that list alive for as long
                // as the menu may be opened or clicked.
                for (std::size_t i : left_out)
                    m.items.push_back(check_entry(
                        (*tabs)[i].name, false, main,
                        [tabs, i](Sevo& s2, gui::Window& w, gui::Context<Sevo>& cx) {
                            choose_space_tab(s2, 3 + i, *tabs, &w, cx.app);
                        }));
            }));
}

// Draws the fixed tabs, then the custom ones, and when narrow collects all custom tabs but the
// open one for the menu at the end.
gui::AnyElement tab_bar(const Sevo& sv, const Facts& f, const Weak& main, bool narrow) {
    // The side view wins over an open custom tab, and with neither the first tab is marked.
    std::size_t selected = 0;
    if (f.side == 0)
        selected = 1;
    else if (f.side == 1)
        selected = 2;
    else if (sv.loaded.open_tab) {
        // Stands for no tab at all. If the open tab is not in the list, nothing is marked, rather
        // than the first tab wrongly.
        selected = std::numeric_limits<std::size_t>::max();
        for (std::size_t i = 0; i < f.tabs.size(); ++i)
            if (f.tabs[i].id == *sv.loaded.open_tab) {
                selected = 3 + i;
                break;
            }
    }
    // One copy serves all handlers of this bar. Their numbers refer to the list as drawn, so a tab
    // added or removed meanwhile cannot shift a click onto its neighbour.
    auto shared = std::make_shared<const std::vector<net::Tab>>(f.tabs);
    auto pick = [main, shared](std::size_t n) {
        return on_main(main, [shared, n](Sevo& s2, gui::Window& w, gui::App& app) {
            choose_space_tab(s2, n, *shared, &w, app);
        });
    };
    // i is the tab's number as choose_space_tab counts it, and here serves for the element id, the
    // marking and the click alike.
    auto label = [&](std::size_t i, gui::AnyElement inner) {
        return kit::Tab(gui::ElementId("space-tab", std::int64_t(i)))
            .selected(selected == i)
            .child(gui::AnyElement(gui::div()
                                       .text_size(s(14))
                                       .font_weight(selected == i ? 600 : 400)
                                       .child(std::move(inner))))
            .on_click(pick(i));
    };
    // The bar keeps its width, the space's name and subtitle giving way (each ends in
    // "…"): the fixed tabs are never cut, and the space's own tabs only to 40 each.
    auto bar = gui::div()
                   .id(gui::ElementId("space-tabs-strip", f.space))
                   .flex_row()
                   .flex_shrink()
                   .items_center()
                   .h_full()
                   .gap(s(2));
    const char* fixed[] = {f.is_chat ? "Chat" : "Příspěvky", "Soubory", "Připnuté"};
    for (std::size_t i = 0; i < 3; ++i)
        bar.child(label(i, gui::AnyElement(std::string(fixed[i]))));
    std::vector<std::size_t> left_out;
    for (std::size_t i = 0; i < f.tabs.size(); ++i) {
        const net::Tab& t = f.tabs[i];
        // The open tab stays in the bar even when narrow, so the user can see where they are.
        if (narrow && selected != 3 + i) {
            left_out.push_back(i);
            continue;
        }
        const bool web = net::tab_kind(t.kind) == net::TabKind::Web;
        const std::string id = "tab-" + std::to_string(t.id);
        // A tab's name is given by its people and may be of any length: it is cut with
        // "…" at 140, and further, to 40, where the bar would else push the buttons after
        // it out of the page.
        auto inner = gui::div()
                         .id(id.c_str())
                         .flex_row()
                         .items_center()
                         .gap(s(4))
                         .min_w(gui::px(0))
                         .child(gui::div().flex_shrink().min_w(s(40)).max_w(s(140)).truncate().child(t.name))
                         .child(views::icon(web ? Icon::Globe : Icon::Notes,
                                            sv.loaded.open_tab == t.id ? 0x1D1C1D : 0x616061, 12));
        gui::AnyElement tab = label(3 + i, gui::AnyElement(std::move(inner)));
        // Those who may not manage the tabs get the plain tab with no right-click menu.
        if (f.can_manage) {
            kit::ContextMenu menu(gui::ElementId("context-menu-" + id));
            // The tab's id is captured, not its position, so the entries still mean this tab after
            // the list has changed.
            menu.child(std::move(tab)).menu([main, space = f.space, tab_id = t.id](
                                                kit::PopupMenu& m, gui::Window&, gui::App&) {
                m.min_width(180); // the kit scales it
                // The entries act once the menu has closed.
                add_entry(m, Icon::Pencil, 0x1D1C1D, "Přejmenovat",
                          after_click(main, [space, tab_id](Sevo& s2, gui::Window& w,
                                                            gui::Context<Sevo>& cx) {
                              // true with the tab's id edits an existing tab; the plus button
                              // passes false and 0 to add a new one.
                              s2.open_tab_editor(space, true, tab_id, &w, cx.app);
                          }));
                add_entry(m, Icon::Trash, 0xA44B35, "Odebrat",
                          after_click(main, [space, tab_id](Sevo& s2, gui::Window&, auto&) {
                              // Checked at the moment of the click, as another tab may have been
                              // opened since the menu was built. Another open tab is left alone.
                              if (s2.loaded.open_tab == tab_id) {
                                  s2.loaded.open_tab.reset();
                                  // The notes would else be saved into the
                                  // tab just removed.
                                  s2.loaded.notes_tab.reset();
                              }
                              s2.queue(net::Request::RemoveTab{tab_id, space});
                          }));
            });
            tab = gui::AnyElement(std::move(menu));
        }
        bar.child(std::move(tab));
    }
    auto tabs = gui::div()
                    .id(gui::ElementId("space-tabs", f.space))
                    .flex_row()
                    .flex_shrink()
                    .items_center()
                    .h_full()
                    .gap(s(2))
                    .child(std::move(bar));
    // The menu button stands outside the strip that may shrink, so it keeps its full size.
    if (!left_out.empty())
        tabs.child(gui::div().flex_none().child(more_tabs(left_out, shared, main)));
    return gui::AnyElement(std::move(tabs));
}

// Two buttons side by side: the left one starts a meeting at once, the right one opens a menu with
// the same action and with planning.
gui::AnyElement meeting_split(const Facts& f, float window_width, const Weak& main) {
    const std::int64_t space = f.space;
    auto meet_now = on_main(main, [space](Sevo& s2, gui::Window&, gui::App&) {
        chat::meet_now(s2, space);
    });
    kit::Button now(gui::ElementId("space-meet"));
    now.icon(std::string(views::icon_name(Icon::Video)));
    now.overrides().font_weight = 600;
    now.overrides().text_size = s(12);
    now.overrides().pad_left = now.overrides().pad_right = s(12);
    // A narrow window keeps only the icon and moves the words into the tooltip. A window 1200 wide
    // at a scale of 125 counts as 960 and gets the icon alone.
    if (window_width * 100.0f / float(style::scale) < 1100.0f)
        now.tooltip("Schůzka teď");
    else
        now.label("Schůzka teď");
    now.on_click(meet_now);
    kit::DropdownMenu more(gui::ElementId("dropdown-menu:space-meet-split"));
    more.trigger(gui::AnyElement(
             kit::Button(gui::ElementId("space-meet-more"))
                 .icon(std::string(views::icon_name(Icon::ChevDown)))))
        .menu([main, space](kit::PopupMenu& m, gui::Window&, gui::App&) {
            // The kit scales the width itself.
            m.min_width(220);
            add_entry(m, Icon::Video, 0x1D1C1D, "Schůzka teď",
                      after_click(main, [space](Sevo& s2, gui::Window&, auto&) {
                          chat::meet_now(s2, space);
                      }));
            add_entry(m, Icon::Calendar, 0x1D1C1D, "Naplánovat schůzku",
                      after_click(main, [space](Sevo& s2, gui::Window&, auto&) {
                          // The time is read when the entry is picked, not when the menu is drawn,
                          // so a page left open for long still plans from the present.
                          chat::plan_meeting(s2, space, when::now());
                      }));
        });
    return gui::AnyElement(gui::div()
                               .id("space-meet-split")
                               .flex_row()
                               .flex_none()
                               .items_center()
                               .gap(s(4))
                               .child(std::move(now))
                               .child(tinted_bar(0xFFFFFF))
                               .child(std::move(more)));
}

// f.rec must not be null here, as the count is read from it at once; header_row checks that before
// the call.
gui::AnyElement members_button(const Sevo& sv, const Facts& f, const Weak& main) {
    const std::int64_t space = f.space;
    auto face = gui::div()
                    .id("members")
                    .flex_row()
                    .items_center()
                    .gap(s(4))
                    .px_(s(8))
                    .h(gui::px(s(28)))
                    .rounded(s(8))
                    .cursor_pointer()
                    .font_weight(600)
                    .text_size(s(12))
                    .text_color(c(0x616061))
                    .child(views::icon(Icon::Users, 0x616061, 13))
                    .child(std::to_string(f.rec->members));
    (void)sv;
    return gui::AnyElement(
        kit::Popover(gui::ElementId("members-popover"))
            .trigger(gui::AnyElement(std::move(face)))
            .width(280) // the kit scales it
            .padding(4)
            .on_open_change([main, space](bool open, gui::Window&, gui::App& app) {
                (void)main.update(app, [&](Sevo& s2, gui::Context<Sevo>& cx) {
                    // Opening records which space the popover belongs to and then lets controls
                    // react. The popover's state thus lives in Sevo, where leaving the channel can
                    // clear it too.
                    if (open) {
                        s2.space_page.members_popover = space;
                        controls::members_popover_opened(s2, space);
                    } else if (s2.space_page.members_popover == space) {
                        // Cleared only while it is still this space's: a late close must not shut
                        // the popover of another space opened meanwhile.
                        s2.space_page.members_popover.reset();
                    }
                    cx.notify();
                });
            })
            .content([main, space](gui::Window& w, gui::App& app) {
                // The content is built apart from this render, so it has to get hold of Sevo again
                // through the weak handle, and draws an empty box if Sevo is gone.
                auto held = main.upgrade();
                if (!held)
                    return gui::AnyElement(gui::div());
                return held->update(app, [&](Sevo& s2, gui::Context<Sevo>& cx) {
                    return render_members_popover(space, s2, w, cx);
                });
            }));
}

// The panel's state is one flag for all spaces, so it stays open when the user moves from one
// channel to another.
gui::AnyElement info_toggle(const Sevo& sv, const Facts& f, const Weak& main) {
    const bool open = sv.loaded.space_details;
    Item toggle = style::clickable("info-toggle");
    toggle.shell.overrides().radius = s(8);
    if (open)
        toggle.shell.overrides().background = c(0xF4F4F3);
    toggle.shell.tooltip("Informace o kanálu");
    toggle.shell.refine([w = s(28)](gui::StyleEdit& e) { e.w(gui::px(w)).h(gui::px(w)).flex_none(); });
    toggle.hover_bg(c(0xF4F4F3));
    toggle.content.flex().items_center().justify_center();
    toggle.child(views::icon(Icon::Info, open ? 0x1D1C1D : 0x616061, 15));
    toggle.on_click(on_main(main, [space = f.space](Sevo& s2, gui::Window&, gui::App&) {
        s2.loaded.space_details = !s2.loaded.space_details;
        // The data is asked for only on opening; closing the panel needs none.
        if (s2.loaded.space_details)
            s2.refresh_space_info(space);
    }));
    return gui::AnyElement(std::move(toggle));
}

// Lays out the icon or face, the name, the subtitle, the tabs and the buttons, on one line or two
// by the window's width. An unknown space gets the hash icon and an empty name.
gui::AnyElement header_row(const Sevo& sv, const Facts& f, gui::Window& window,
                           gui::Context<Sevo>& cx) {
    const Weak main = cx.weak_entity();
    const float width = window.viewport_size().width;
    // A window this narrow (at the UI scale of 100) has no room for the
    // tabs beside the name and the buttons: they get a line of their own,
    // as one row would push the buttons past the window's edge, out of reach.
    const bool two_lines = width * 100.0f / float(style::scale) < 960.0f;
    auto row = gui::div()
                   .id("space-header")
                   .flex_row()
                   .flex_none()
                   .items_center()
                   .gap(s(8))
                   .h(gui::px(s(56)))
                   .px_(s(20))
                   .border_b(1)
                   .border_color(c(0xE6E6E4));
    // The face is used only when the partner is known. Other chats get the group icon, and the
    // lock or hash is left for channels.
    if (f.one_to_one && f.rec->with)
        row.child(avatar_with_presence(sv, *f.rec->with, 24));
    else
        row.child(views::icon(f.is_chat                     ? Icon::Users
                              : f.rec && f.rec->is_private ? Icon::Lock
                                                            : Icon::Hash,
                              0x1D1C1D, 16));
    // The tabs keep their width; the subtitle gives way first, then the
    // name (a long one ends in "…").
    row.child(gui::div()
                  .id("space-name")
                  .text_size(s(16))
                  .font_weight(600)
                  .truncate()
                  .flex_shrink()
                  .min_w(gui::px(0))
                  .child(f.rec ? sv.space_title(f.rec->id, {}) : std::string()));
    row.child(gui::div()
                  .id("space-subtitle")
                  .text_size(s(12))
                  .text_color(c(0x616061))
                  .pl(s(6))
                  .truncate()
                  .flex_1()
                  .min_w(gui::px(0))
                  .child(subtitle_of(sv, f)));
    // Once the name has given way, the space's own tabs do (to 40 each).
    auto tabs = gui::div()
                    .flex_row()
                    .flex_shrink()
                    .items_center()
                    .gap(s(two_lines ? 2 : 8))
                    .h_full();
    // The same width feeds both decisions, the menu and the second line, so they cannot disagree
    // within a frame.
    tabs.child(tab_bar(sv, f, main, tabs_in_menu(width)));
    if (f.can_manage) {
        kit::Button add = tool_button(gui::ElementId("tab-add"), Icon::Plus, "Přidat kartu");
        add.on_click(on_main(main, [space = f.space](Sevo& s2, gui::Window& w, gui::App& app) {
            s2.open_tab_editor(space, false, 0, &w, app);
        }));
        tabs.child(std::move(add));
    }
    // tabs is moved exactly once: into the row here, or into the second line at the end.
    if (!two_lines)
        row.child(std::move(tabs));
    // Chats get the games and the button for a window of their own; other spaces get meetings,
    // members and the info panel.
    if (f.is_chat) {
        row.child(hry::render_games_row(sv, f.space, cx));
        kit::Button pop = tool_button(gui::ElementId("pop-out"), Icon::ExternalLink,
                                      "Otevřít v novém okně");
        pop.on_click([main, space = f.space](gui::Window&, gui::App& app) {
            (void)main.update(app, [&](Sevo& s2, gui::Context<Sevo>& cx) {
                s2.pop_out_conversation(space, cx);
                cx.notify();
            });
        });
        row.child(std::move(pop));
    } else {
        row.child(meeting_split(f, width, main));
        // Guards members_button, which reads the record without checking it, and hides the button
        // when the count is 0.
        if (f.rec && f.rec->members >= 1)
            row.child(members_button(sv, f, main));
        row.child(info_toggle(sv, f, main));
    }
    if (!two_lines)
        return gui::AnyElement(std::move(row));
    // The row gives up its bottom border to the line of tabs, so that one line closes the whole
    // header instead of another cutting through it.
    return gui::AnyElement(gui::div()
                               .id("space-header-lines")
                               .flex_col()
                               .flex_none()
                               .child(std::move(row).border_b(0))
                               .child(std::move(tabs)
                                          .id("space-header-tabs")
                                          .h(gui::px(s(40)))
                                          .px_(s(6))
                                          .border_b(1)
                                          .border_color(c(0xE6E6E4))));
}

} // namespace

// Puts the page together from top to bottom: header, find bar if there is one, content, composer.
// Any other kind of pane gives an empty box, since the pane's id is read as a space id from here
// on.
gui::AnyElement render_space_page(Sevo& sv, gui::Window& window, gui::Context<Sevo>& cx) {
    if (sv.nav.pane.kind != PaneKind::Space)
        return gui::AnyElement(gui::div());
    const Facts f = facts_of(sv);
    auto page = gui::div()
                    .id("space-page")
                    .flex_col()
                    .flex_1()
                    .h_full()
                    .min_w(gui::px(0))
                    .overflow_hidden()
                    .bg(c(0xF4F4F2));
    page.child(header_row(sv, f, window, cx));
    if (auto bar = search::find_bar(sv, window, cx))
        page.child(std::move(*bar));

    auto body = gui::div().id("space-body").flex_col().flex_1().h_full().min_w(gui::px(0)).overflow_hidden();
    const auto& sc = sv.nav.space_conversation;
    // The order of these cases is the rule of what hides what: a side view covers an open note, a
    // note covers the conversation, and the waiting state comes before the cases that reach into
    // the conversation. Pinned, files and notes therefore show even while the conversation is
    // still loading. The files view is the drive for a team's channel and the plain file list for
    // the rest.
    if (f.side == 1)
        body.child(render_pinned_list(sv, f.space, cx));
    else if (f.side == 0)
        body.child(f.rec && net::space_kind(f.rec->kind) == net::SpaceKind::Channel && f.rec->team
                       ? files::render_drive(sv, net::DrivePlace::space(f.space), cx)
                       : render_file_list(sv, f.space, cx));
    else if (!f.is_chat && sv.loaded.open_tab)
        body.child(posts::render_note_tab(sv, window, cx));
    else if (!f.loaded) {
        // Said from the moment the page is asked for: an empty pane would
        // read as an empty conversation, and a server that keeps its answer
        // is told only once the request gives up on it.
        body.child(nit::loading_state("space-waiting", 0).flex_1());
        // What the user wrote here and the server did not take stays in
        // sight while the conversation does not come (a server that lost
        // it has none to give): marked unsent, with its retry and copy.
        for (const Unsent& u : sv.composing.unsent)
            if (sv.unsent_in(u, std::nullopt, f.space))
                body.child(chat::render_unsent(sv, u, f.is_chat, cx.weak_entity()));
    }
    else if (f.is_chat && sc->chat)
        body.child(chat::render_conversation(sv, *sc->chat, sv.sending.chat_list, false, window, cx));
    else if (sc->feed)
        body.child(posts::render_posts_feed(sv, window, cx));
    else
        body.child(gui::div().flex_1());

    // Shown between the conversation and the composer, and only once the chat's thread is known,
    // since the typing line is looked up by thread.
    if (f.is_chat && f.side == 2 && f.loaded)
        if (auto it = sv.composing.chat_threads.find(f.space); it != sv.composing.chat_threads.end())
            if (auto line = posts::typing_line(sv, it->second))
                body.child(std::move(*line));

    const std::optional<gui::FocusHandle> focused = window.focused_handle();
    // A chat has its composer even while the conversation is loading. In a channel it needs the
    // right to start posts, with an unknown space let through, and no note open; there the
    // composer replaces the start bar only while new_post_open is set. A side view hides both.
    if (f.is_chat && f.side == 2) {
        body.child(chat::render_composer(sv, f.space, focused, window, cx));
    } else if (!f.is_chat && !sv.loaded.open_tab && f.side == 2 && (!f.rec || f.rec->may_start)) {
        if (sv.nav.new_post_open)
            body.child(chat::render_composer(sv, f.space, focused, window, cx));
        else
            body.child(posts::render_start_post_bar(sv, window, cx));
    }

    auto rest = gui::div().flex_row().flex_1().min_h(gui::px(0)).child(std::move(body));
    // The flag may still be set from a channel visited before, so chats are ruled out here; the
    // panel then stands to the right of the content, under the header.
    if (sv.loaded.space_details && !f.is_chat)
        rest.child(manage::render_channel_info(sv, f.space, window, cx));
    page.child(std::move(rest));
    return gui::AnyElement(std::move(page));
}

} // namespace sevo_app::ui::channel
