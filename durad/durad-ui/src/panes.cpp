// The mail window's body under every tab but "Soubor": the folder sidebar,
// the message list and the reading pane or the people view.
#include "durad_ui/panes.hpp"

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <gui/div.hpp>
#include <gui/svg.hpp>
#include <gui/text_element.hpp>
#include <kit/input.hpp>
#include <kit/layout.hpp>
#include <kit/menu.hpp>
#include <kit/theme.hpp>

#include "core_mail/account.hpp"
#include "core_mail/mail.hpp"
#include "durad_ui/account.hpp"
#include "durad_ui/folders.hpp"
#include "look.hpp"

namespace durad_ui::window {

// Connecting and Ready map one to one; a status of another kind falls to the default and counts as
// Trouble, which makes sidebar_panel put an extra row on top of the account's folders.
Link link(const core_mail::session::Status& status) {
    switch (status.kind) {
    case core_mail::session::Status::Kind::Connecting: return Link::Connecting;
    case core_mail::session::Status::Kind::Ready: return Link::Connected;
    default: return Link::Trouble;
    }
}

// The selected look is worked out from `current` while the sidebar is being built, so the click
// handler has to ask for a redraw to move it. The handler holds the window weakly: a click that
// arrives after the window has gone finds nothing to upgrade and does nothing.
kit::Button module_button(Module current, gui::ElementId id, std::string label, Module value,
                          const gui::WeakEntity<MailWindow>& handle) {
    kit::Button b(std::move(id));
    b.ghost().size(kit::ButtonSize::Small).label(std::move(label)).selected(value == current);
    b.on_click([handle, value](gui::Window&, gui::App& app) {
        auto w = handle.upgrade();
        if (!w)
            return;
        w->update(app, [&](MailWindow& mw, MailWindow::Cx& cx) {
            mw.module = value;
            // The people view follows the account being looked at: the one owning the open folder,
            // otherwise the first account, otherwise none. With two accounts and a folder of the
            // second one open, the second is handed over.
            if (value == Module::People) {
                std::optional<MailWindow::AccountHandle> shown;
                if (mw.current_folder)
                    shown = mw.current_folder->first;
                else if (!mw.accounts.empty())
                    shown = mw.accounts.front();
                // This runs on each click, even when the people view is already showing.
                // PeopleView::set_account returns early for an unchanged account with a filled
                // list, so a repeated click starts no load then, while an empty list is asked for
                // again.
                mw.people.update(app, [&](people::PeopleView& p, gui::Context<people::PeopleView>& pcx) {
                    p.set_account(shown, pcx);
                });
            }
            cx.notify();
        });
    });
    return b;
}

// `everywhere` only places the tick; the choice itself goes through set_everywhere on the list.
// Both entries pass a fixed value instead of flipping the current one, so picking the ticked entry
// asks for the scope already in force.
void scope_menu(kit::PopupMenu& menu, bool everywhere, const gui::Entity<messages::MessageList>& list) {
    // A maker of click handlers: scope(false) and scope(true) each return a handler with its own
    // copy of the list's handle, because the handlers run after this function has returned.
    auto scope = [list](bool on) {
        return [list, on](gui::Window&, gui::App& app) {
            list.update(app, [&](messages::MessageList& l, gui::Context<messages::MessageList>& cx) {
                l.set_everywhere(on, cx);
            });
        };
    };
    menu.entry("Aktuální složka", scope(false)).checked(!everywhere);
    menu.entry("Všechny poštovní schránky", scope(true)).checked(everywhere);
}

namespace {

using core_mail::mail::Mailbox;

// Builds the rows anew on each call. Favourites come first, then the accounts in the window's
// order; within an account the trouble row and the note on unreadable folders stand before the
// folder tree.
gui::AnyElement sidebar_panel(MailWindow& mw, MailWindow::Cx& cx) {
    gui::App& app = cx.app;
    auto handle = cx.weak_entity();
    std::vector<kit::SidebarItem> items;

    // Favourites: the first account's inbox, sent mail and trash.
    if (!mw.accounts.empty()) {
        const auto& first = mw.accounts.front();
        const auto& list = first.read(app).mailboxes;
        kit::SidebarItem favorites;
        favorites.id = "favorites";
        favorites.label = "Oblíbené";
        // The order of the roles is the order of the rows. A role without a mailbox is passed
        // over: an account with an inbox and trash but no sent mail gets two rows, and one with
        // none of the three gets no favourites group.
        for (const char* role : {"inbox", "sent", "trash"})
            if (const Mailbox* m = account::first_with_role(list, role))
                favorites.children.push_back(folder_row(mw, handle, first, *m, list, false, app));
        if (!favorites.children.empty())
            items.push_back(std::move(favorites));
    }

    // Names are worked out for the whole set of accounts at once and matched by position, so
    // titles[i] belongs to mw.accounts[i]; the loop's second bound keeps it from reading past the
    // names.
    auto titles = account_names(mw.accounts, app);
    for (std::size_t i = 0; i < mw.accounts.size() && i < titles.size(); ++i) {
        const auto& handle_i = mw.accounts[i];
        const account::Account& a = handle_i.read(app);
        kit::SidebarItem item;
        // Row ids are built from the account's id so that the same kind of row under two accounts
        // stays distinct: account "a1" yields "account-a1", "a1/offline" and "a1/unreadable".
        item.id = "account-" + a.id;
        item.label = titles[i];
        // Trouble adds a row but hides nothing: folders already known are still listed below it.
        // An account that is still connecting gets no such row.
        if (link(a.status) == Link::Trouble) {
            kit::SidebarItem off;
            off.id = a.id + "/offline";
            // A team server that has no mail for the user answered: the
            // account is not cut off, it has nothing to show, so "Odpojeno"
            // would be untrue; the row says why it holds no folders.
            const auto* denied =
                a.status.trouble ? std::get_if<core_mail::account::Denied>(&a.status.trouble->why) : nullptr;
            // `denied` is null both when no trouble is recorded and when the trouble is of another
            // type, so the trouble is dereferenced here only after it is known to be there.
            off.label = denied && denied->kind == core_mail::account::Denied::Kind::NoMail
                            ? account::trouble(*a.status.trouble)
                            : std::string("Odpojeno");
            off.inert = true;
            item.children.push_back(std::move(off));
        }
        // Folders whose records do not read are not in the tree: it says
        // how many are missing rather than pass over them.
        if (a.unreadable_folders > 0) {
            kit::SidebarItem missing;
            missing.id = a.id + "/unreadable";
            missing.label = "Některé složky se nepodařilo přečíst (" + std::to_string(a.unreadable_folders) + ").";
            missing.inert = true;
            item.children.push_back(std::move(missing));
        }
        // The outbox joins the sidebar's rows only: counts and the status
        // bar read the account's own list, which is in order already.
        const Mailbox outbox = a.outbox();
        // An account without mailboxes passes null and so asks for no outbox row. `outbox` is a
        // named local because its address is handed over: it stays alive for the whole of this
        // loop.
        for (auto& row : folder_tree(mw, handle, handle_i, a.mailboxes, app, a.mailboxes.empty() ? nullptr : &outbox))
            item.children.push_back(std::move(row));
        items.push_back(std::move(item));
    }

    const auto& c = kit::colors(app);
    auto bar = gui::div().flex_row().flex_none().items_center().gap(2).border_t(1).border_color(kit::col(c.border));
    look::pad_x(bar, 0.5f);
    look::pad_y(bar, 0.25f);
    bar.child(module_button(mw.module, "module-mail", "Pošta", Module::Mail, handle))
        .child(kit::Button("module-calendar").ghost().size(kit::ButtonSize::Small).label("Kalendář").disabled())
        .child(module_button(mw.module, "module-people", "Lidé", Module::People, handle));

    // The sidebar takes the height left over and may shrink below its content (min_h(0)), so a
    // long folder tree is cut to the space above the module bar instead of pushing the bar out.
    return gui::div()
        .flex_col()
        .size_full()
        .child(gui::div().flex_1().min_h(0).overflow_hidden().child(
            kit::Sidebar("folders").fill_width().groups({kit::SidebarGroup{"", std::move(items)}})))
        .child(std::move(bar));
}

gui::AnyElement list_column(MailWindow& mw, gui::Window&, MailWindow::Cx& cx) {
    gui::App& app = cx.app;
    const auto& c = kit::colors(app);
    const messages::MessageList& list = mw.list.read(app);

    auto scope_label = list.everywhere ? "Všechny poštovní schránky" : "Aktuální složka";
    auto search = gui::div().flex_row().flex_none().items_center().gap(gui::rems(0.25f));
    look::pad_x(search, 0.75f);
    look::pad_y(search, 0.5f);
    search.child(gui::div().flex_1().min_w(0).child(kit::input(mw.search, "search")))
        .child(kit::DropdownMenu("search-scope-dropdown")
                   .trigger(kit::Button("search-scope").ghost().size(kit::ButtonSize::XSmall).label(scope_label).chevron())
                   .menu([list_entity = mw.list, everywhere = list.everywhere](kit::PopupMenu& menu, gui::Window&,
                                                                              gui::App&) {
                       // Runs when the menu is opened, after list_column has returned. It
                       // therefore works with a captured handle and the scope as it was at the
                       // last draw, not with the local reference `list`.
                       scope_menu(menu, everywhere, list_entity);
                   }));

    auto filter = gui::div()
                      .flex_row()
                      .flex_none()
                      .items_center()
                      .gap(gui::rems(0.25f))
                      .border_b(1)
                      .border_color(kit::col(c.border));
    look::pad_x(filter, 0.5f);
    filter
        .child(kit::TabBar("list-filter")
                   .tabs({"Vše", "Nepřečtené"})
                   .selected(list.unread_only ? 1 : 0)
                   .on_click([handle = cx.weak_entity()](std::size_t i, gui::Window&, gui::App& a) {
                       (void)handle.update(a, [&](MailWindow& m, MailWindow::Cx& wcx) {
                           // The tab's position carries the meaning: 0 is everything, 1 is unread
                           // only, the same mapping that `selected` uses above. Changing the order
                           // of the tabs means changing both places.
                           m.filter_list(ListFilter::Unread, i == 1, wcx);
                       });
                   }))
        .child(gui::div().flex_1())
        .child(gui::div().text_size(gui::rems(0.75f)).text_color(kit::col(c.muted_foreground)).child(gui::text("Podle: Datum")))
        .child(gui::svg().path("icons/arrow-down.svg").size(gui::rems(0.875f)).flex_none());

    gui::AnyElement body;
    // Without an account there is no list to show, and the button for adding one takes its place.
    if (!mw.accounts.empty()) {
        body = gui::div().flex_1().min_h(0).child(gui::view(mw.list));
    } else {
        kit::Button add("empty-add-account");
        add.label("Přidat účet").disabled(!mw.on_add_account);
        // The callback may be unset. The button is then disabled and gets no handler, so the
        // handler can call through its own copy of the callback without testing it again.
        if (mw.on_add_account)
            add.on_click([cb = mw.on_add_account](gui::Window&, gui::App& a) { (*cb)(a); });
        body = gui::div().flex_1().min_h(0).flex_col().items_center().justify_center().child(std::move(add));
    }

    return gui::div()
        .flex_col()
        .size_full()
        .key_context(kListContext)
        .border_r(1)
        .border_color(kit::col(c.border))
        .child(std::move(search))
        .child(std::move(filter))
        .child(std::move(body));
}

} // namespace

// The sidebar is part of both layouts, which keeps the module buttons within reach in each. A
// module other than People falls through to the mail layout, and the list column is built only
// there. The two groups carry different ids because they hold different sets of panels.
gui::AnyElement render_panes(MailWindow& mw, gui::Window& w, MailWindow::Cx& cx) {
    kit::Panel sidebar{sidebar_panel(mw, cx), 240, 180, 420};
    if (mw.module == Module::People)
        return kit::PanelGroup("durad-people")
            .panel(std::move(sidebar))
            .panel({gui::view(mw.people), 0, 100});
    return kit::PanelGroup("durad-panes")
        .panel(std::move(sidebar))
        .panel({list_column(mw, w, cx), 400, 280, 720})
        .panel({gui::view(mw.reading), 0, 100});
}

} // namespace durad_ui::window
