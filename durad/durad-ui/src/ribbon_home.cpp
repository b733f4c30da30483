// The "Domů" tab: its seven groups, built on every render from what the
// window shows, so that enabled states and icons follow the selection, the
// reading pane, the open folder and the accounts' links.
#include <optional>
#include <utility>

#include <kit/menu.hpp>

#include "core_mail/arrange.hpp"
#include "durad_ui/account.hpp"
#include "durad_ui/actions.hpp"
#include "durad_ui/menus.hpp"
#include "durad_ui/ribbon.hpp"
#include "durad_ui/rules.hpp"
#include "menus_dispatch.hpp"

namespace durad_ui::window {

namespace {

using ribbon::large;
using ribbon::small;

// The window's state as the tab reads it at the start of a build.
struct HomeState {
    // A copy of the selected row, empty when nothing is selected or the index lies past the end of
    // the list.
    std::optional<core_mail::mail::Summary> row;
    // Kept apart from row, since the reading pane holds its message separately from the list's
    // selection.
    bool pane_message = false;
    // The first mailbox with the archive role among those of the open folder's account.
    std::optional<core_mail::mail::Mailbox> archive;
    // Folders offered by the move menu, with the names to show; the open folder is left out.
    std::vector<std::pair<core_mail::mail::Mailbox, std::string>> targets;
    bool any_account = false;
    // True when at least one account is Ready, while any_account just asks whether an account
    // exists.
    bool any_online = false;
    bool flagged_only = false;
};

// Gathers what the tab needs into plain copies, so the build below works from one snapshot and its
// menus can keep parts of it.
HomeState home_state(const MailWindow& mw, gui::App& app) {
    HomeState s;
    const messages::MessageList& list = mw.list.read(app);
    // The index is tested against the rows before use: with 3 rows, a selected index of 3 counts
    // as no selection.
    if (list.selected && *list.selected < list.rows.size())
        s.row = list.rows[*list.selected];
    s.flagged_only = list.flagged_only;
    s.pane_message = mw.reading.read(app).message.has_value();
    // Without an open folder, archive and targets stay empty, which turns the archive button off.
    if (mw.current_folder) {
        const auto& mailboxes = mw.current_folder->first.read(app).mailboxes;
        for (const core_mail::mail::Mailbox& m : mailboxes)
            if (!s.archive && m.role == "archive")
                s.archive = m;
        // The move menu follows the folder tree: a flat list in mailbox order
        // puts a nested folder apart from its parent and hides which of two
        // folders of the same name is meant.
        for (auto& target : account::nested_names(mailboxes))
            if (target.first.id != mw.current_folder->second)
                s.targets.push_back(std::move(target));
    }
    s.any_account = !mw.accounts.empty();
    for (const MailWindow::AccountHandle& a : mw.accounts)
        if (a.read(app).status.kind == core_mail::session::Status::Kind::Ready)
            s.any_online = true;
    return s;
}

// A missing row counts as not having the keyword, so the icons then show their unread and
// unflagged form.
bool has(const std::optional<core_mail::mail::Summary>& row, const char* keyword) {
    return row && row->keywords.count(keyword) != 0;
}

// A button that runs a named action of the window, disabled when the state
// does not allow it.
kit::Button acting(kit::Button b, std::string label, const gui::Action& action, bool allowed,
                   const WindowHandle& handle) {
    // The tooltip is set before the test, so a disabled button still explains itself.
    b.tooltip(std::move(label), action);
    if (!allowed)
        return std::move(b).disabled();
    // The callers pass temporaries such as Reply{}, which are gone once the tab is built. The
    // click comes later and needs a clone of its own; the shared pointer lets copies of the
    // handler use the same one.
    std::shared_ptr<const gui::Action> act(action.boxed_clone());
    return std::move(b).on_click([handle, act](gui::Window& w, gui::App& app) { dispatch(handle, *act, w, app); });
}

// A button that opens a menu under itself; a disabled one opens nothing.
gui::AnyElement menu_button(const std::string& id, kit::Button b, bool disabled, kit::MenuBuilder build) {
    // The button is returned without a dropdown around it, so the menu builder is dropped.
    // Otherwise the dropdown gets its own id beside the trigger's, such as "move-dropdown" for
    // "move".
    if (disabled)
        return gui::AnyElement(std::move(b).disabled());
    return gui::AnyElement(kit::DropdownMenu(id + "-dropdown").trigger(gui::AnyElement(std::move(b))).menu(std::move(build)));
}

// The ribbon's own helper of this kind is local to its source file, hence this one. Elements keep
// the order of the arguments.
template <class... E> std::vector<gui::AnyElement> home_items(E&&... e) {
    std::vector<gui::AnyElement> v;
    (v.push_back(gui::AnyElement(std::forward<E>(e))), ...);
    return v;
}

// The selected row's categories as plain numbers, which the menu handler can hold by value; empty
// without a row.
std::vector<std::uint8_t> category_indexes(const std::optional<core_mail::mail::Summary>& row) {
    std::vector<std::uint8_t> out;
    if (row)
        for (const core_mail::labels::Category& c : core_mail::labels::Category::of(*row))
            out.push_back(static_cast<std::uint8_t>(c.value));
    return out;
}

} // namespace

// Reads the state once and derives every enabled flag and icon from it. The menu builders capture
// copies of the targets, categories and filter flag, so a menu shows what held when the tab was
// built. The window itself is reached through the weak handle.
gui::AnyElement home_ribbon(MailWindow& mw, bool compact, gui::Window&, MailWindow::Cx& cx) {
    gui::App& app = cx.app;
    const HomeState s = home_state(mw, app);
    const WindowHandle handle = cx.weak_entity();
    const bool row = s.row.has_value();
    // Small buttons for commands that do nothing here: they are disabled whatever the state.
    auto placeholder = [compact](const char* id, const char* icon, const char* label) {
        return small(id, icon, label, compact).disabled();
    };

    // The two buttons differ in what they need: a new e-mail can be started with any account
    // present, but the menu of new items needs one that is Ready.
    auto new_group = ribbon::group(
        "Nový", home_items(acting(large("new-mail", "square-pen", "Nový e-mail"), "Nový e-mail", NewMail{}, s.any_account, handle),
                           menu_button("new-items", large("new-items", "mail-plus", "Nové položky"), !s.any_online,
                                       [handle](kit::PopupMenu& m, gui::Window&, gui::App&) { new_menu(handle, m); })), app);

    // Both commands act on the list's selection. Archiving also needs a mailbox with the archive
    // role, so a selected row in an account without one leaves just "Odstranit" enabled.
    auto delete_group = ribbon::group(
        "Odstranit",
        home_items(ribbon::stack(placeholder("ignore", "eye-off", "Ignorovat"), placeholder("clean-up", "eraser", "Vyčistit"),
                                 placeholder("junk", "shield-alert", "Nevyžádaná pošta")),
                   acting(large("delete", "trash", "Odstranit"), "Odstranit", Delete{}, row, handle),
                   acting(large("archive", "archive", "Archivovat"), "Archivovat", Archive{},
                          row && s.archive, handle)), app);

    // Replies depend on the message in the reading pane and not on the selected row, because the
    // window's handlers open them from the view.
    auto reply_group = ribbon::group(
        "Odpovědět",
        home_items(acting(large("reply", "reply", "Odpovědět"), "Odpovědět", Reply{}, s.pane_message,
                          handle),
                   acting(large("reply-all", "reply-all", "Odpovědět všem"), "Odpovědět všem", ReplyAll{}, s.pane_message, handle),
                   acting(large("forward", "forward", "Přeposlat"), "Přeposlat", Forward{},
                          s.pane_message, handle),
                   ribbon::stack(placeholder("reply-meeting", "calendar", "Schůzka"),
                                 placeholder("respond-more", "ellipsis", "Další"))), app);

    auto steps_group =
        ribbon::group("Rychlé kroky", home_items(large("quick-steps", "zap", "Rychlé kroky").disabled()), app);

    // This variable doesn't hide the namespace used in rules::open_rules below, since a name
    // before :: is looked up among namespaces and types alone.
    kit::Button rules = small("rules", "list-checks", "Pravidla", compact);
    if (!mw.current_folder)
        rules.disabled();
    else
        rules.on_click(on_window(handle, [](MailWindow& m, gui::Window& w, MailWindow::Cx& c) {
            // Tested again at the click, because the open folder may have changed since the button
            // was built. The account is the one open at that moment.
            if (m.current_folder) {
                const MailWindow::AccountHandle owner = m.current_folder->first;
                rules::open_rules(w, c.app, owner);
            }
        }));
    auto move_group = ribbon::group(
        "Přesunout",
        home_items(menu_button("move", large("move", "folder-input", "Přesunout"), !row,
                               [handle, targets = s.targets](kit::PopupMenu& m, gui::Window&, gui::App&) {
                                   move_menu(handle, targets, m);
                               }),
                   ribbon::stack(std::move(rules))), app);

    // The icons show what a click would lead to, not the present state: a read message gets the
    // closed "mail" icon, and a flagged one gets "flag-off".
    auto marks_group = ribbon::group(
        "Značky",
        home_items(ribbon::stack_of(home_items(
            acting(small("read", has(s.row, "$seen") ? "mail" : "mail-open", "Nepřečtené/přečtené", compact),
                   "Nepřečtené/přečtené", ToggleRead{}, row, handle),
            menu_button("categorize", small("categorize", "tag", "Zařadit do kategorie", compact).chevron(), !row,
                        [handle, categories = category_indexes(s.row)](kit::PopupMenu& m, gui::Window&, gui::App&) {
                            category_menu(handle, categories, m);
                        }),
            menu_button("flag",
                        small("flag", has(s.row, "$flagged") ? "flag-off" : "flag", "Zpráva k vyřízení", compact)
                            .chevron(),
                        !row, [handle](kit::PopupMenu& m, gui::Window&, gui::App&) { follow_up_menu(handle, m); })))), app);

    // The filter menu is the one menu here that is never disabled, as it concerns the list and not
    // a row. It gets the present filter state so that it can show it.
    auto find_group = ribbon::group(
        "Najít",
        home_items(ribbon::stack_of(home_items(
            placeholder("search-people", "users", "Hledat lidi"), placeholder("address-book", "book-user", "Adresář"),
            menu_button("filter", small("filter", "funnel", "Filtrovat e-maily", compact).chevron(), false,
                        [handle, flagged = s.flagged_only](kit::PopupMenu& m, gui::Window&, gui::App&) {
                            filter_menu(handle, flagged, m);
                        })))), app);

    // The order of the arguments is the order of the groups from left to right.
    return ribbon::row(home_items(std::move(new_group), std::move(delete_group), std::move(reply_group),
                                  std::move(steps_group), std::move(move_group), std::move(marks_group),
                                  std::move(find_group)));
}

} // namespace durad_ui::window
