// The mail window's popup menus and the "Domů" ribbon tab that opens most of
// them.
#include "durad_ui/menus.hpp"

#include <algorithm>
#include <optional>

#include <kit/menu.hpp>

#include "durad_ui/actions.hpp"
#include "menus_dispatch.hpp"

namespace durad_ui::window {

namespace {

using Changes = std::vector<core_mail::labels::Change>;

// What the message menu needs of its row, read once the row is selected.
struct RowFacts {
    bool read = false;
    bool archive = false;
};

// Selects and opens the message's row; none when it is not listed.
std::optional<RowFacts> select_row(MailWindow& mw, const std::string& id, MailWindow::Cx& cx) {
    const RowMenuState state = mw.prepare_row_menu(id, cx);
    if (state.seen == RowMenuState::Seen::Unknown)
        return std::nullopt;
    return RowFacts{state.seen == RowMenuState::Seen::Read, state.archivable};
}

// The answering entries act only while the pane shows the message the menu
// was opened for. They answer the pane's message, and the menu's row reaches
// the pane only once its load lands: until then the pane still shows the
// message before, which a reply would answer. (The other entries act on the
// selected row, which the menu selected as it opened.)
void answer_entry(kit::PopupMenu& menu, const WindowHandle& handle, const std::string& id, const char* label,
                  const char* icon, const gui::Action& action) {
    std::shared_ptr<const gui::Action> act(action.boxed_clone());
    menu.entry(label,
               [handle, id, act](gui::Window& w, gui::App& app) {
                   auto mw = handle.upgrade();
                   if (!mw)
                       return;
                   const auto& shown = mw->read(app).reading.read(app).message;
                   if (shown && shown->summary.id == id)
                       dispatch(handle, *act, w, app);
               })
        .icon(icon);
}

void action_entry(kit::PopupMenu& menu, const WindowHandle& handle, std::string label, const char* icon,
                  const gui::Action& action, bool disabled) {
    std::shared_ptr<const gui::Action> act(action.boxed_clone());
    menu.entry(std::move(label), [handle, act](gui::Window& w, gui::App& app) { dispatch(handle, *act, w, app); })
        .icon(icon)
        .disabled(disabled);
}

void label_entry(kit::PopupMenu& menu, const WindowHandle& handle, std::string label, Changes changes) {
    menu.entry(std::move(label), on_window(handle, [changes](MailWindow& m, gui::Window&, MailWindow::Cx& cx) {
             m.label_selected(changes, cx);
         }));
}

// An entry that is drawn but never acts.
void inert(kit::PopupMenu& menu, std::string label) {
    menu.entry(std::move(label), kit::Handler{}).disabled();
}

} // namespace

void dispatch(const WindowHandle& handle, const gui::Action& action, gui::Window& w, gui::App& app) {
    auto mw = handle.upgrade();
    if (!mw)
        return;
    const gui::FocusHandle focus = mw->read(app).focus;
    if (!focus.contains_focused(w))
        focus.focus(w);
    w.dispatch_action(action);
}

const std::vector<CategoryRow>& category_rows() {
    using core_mail::labels::Category;
    static const std::vector<CategoryRow> rows = {
        {"Červená kategorie", {Category::Red}},  {"Oranžová kategorie", {Category::Orange}},
        {"Žlutá kategorie", {Category::Yellow}}, {"Zelená kategorie", {Category::Green}},
        {"Modrá kategorie", {Category::Blue}},   {"Fialová kategorie", {Category::Purple}},
    };
    return rows;
}

void separate(kit::PopupMenu& menu) {
    if (!menu.items.empty() && menu.items.back().kind != kit::MenuItem::Kind::Separator)
        menu.separator();
}

void message_menu(const WindowHandle& handle, const std::string& id, kit::PopupMenu& menu, gui::App& app) {
    auto mw = handle.upgrade();
    if (!mw)
        return;
    std::optional<RowFacts> facts;
    mw->update(app, [&](MailWindow& m, MailWindow::Cx& cx) { facts = select_row(m, id, cx); });
    if (facts)
        message_entries(handle, id, facts->read, facts->archive, menu);
}

void message_entries(const WindowHandle& handle, const std::string& id, bool read, bool archivable,
                     kit::PopupMenu& menu) {
    answer_entry(menu, handle, id, "Odpovědět", "reply", Reply{});
    answer_entry(menu, handle, id, "Odpovědět všem", "reply-all", ReplyAll{});
    answer_entry(menu, handle, id, "Přeposlat", "forward", Forward{});
    separate(menu);
    action_entry(menu, handle, read ? "Označit jako nepřečtené" : "Označit jako přečtené", read ? "mail" : "mail-open",
                 ToggleRead{}, false);
    menu.submenu("Zpráva k vyřízení",
                 [handle](kit::PopupMenu& sub, gui::Window&, gui::App&) { follow_up_menu(handle, sub); })
        .icon("flag");
    separate(menu);
    action_entry(menu, handle, "Archivovat", "archive", Archive{}, !archivable);
    action_entry(menu, handle, "Odstranit", "trash", Delete{}, false);
}

void follow_up_menu(const WindowHandle& handle, kit::PopupMenu& menu) {
    for (const char* dated : {"Dnes", "Zítra", "Tento týden", "Příští týden"})
        inert(menu, dated);
    label_entry(menu, handle, "Bez data", {{"$flagged", true}, {"$completed", false}});
    separate(menu);
    label_entry(menu, handle, "Označit jako dokončené", {{"$flagged", false}, {"$completed", true}});
    label_entry(menu, handle, "Vymazat příznak", {{"$flagged", false}, {"$completed", false}});
}

void category_menu(const WindowHandle& handle, const std::vector<std::uint8_t>& categories, kit::PopupMenu& menu) {
    const auto& rows = category_rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool checked = std::find(categories.begin(), categories.end(), i) != categories.end();
        label_entry(menu, handle, rows[i].label, {{std::string(rows[i].category.keyword()), !checked}});
        menu.checked(checked);
    }
}

void move_menu(const WindowHandle& handle, const std::vector<std::pair<core_mail::mail::Mailbox, std::string>>& targets,
               kit::PopupMenu& menu) {
    for (const auto& target : targets)
        menu.entry(target.second, on_window(handle, [box = target.first](MailWindow& m, gui::Window&,
                                                                          MailWindow::Cx& cx) {
                 m.move_to(box, cx);
             }));
}

void filter_menu(const WindowHandle& handle, bool flagged_only, kit::PopupMenu& menu) {
    menu.entry("S příznakem", on_window(handle, [flagged_only](MailWindow& m, gui::Window&, MailWindow::Cx& cx) {
             m.filter_list(ListFilter::Flagged, !flagged_only, cx);
         }))
        .checked(flagged_only);
    inert(menu, "Má přílohy");
}

void new_menu(const WindowHandle& handle, kit::PopupMenu& menu) {
    // A new message, not the answer to the one shown: that would do nothing
    // with no message open.
    action_entry(menu, handle, "E-mailová zpráva", "", NewMail{}, false);
    inert(menu, "Schůzka");
}

void install_row_menu(MailWindow& window, MailWindow::Cx& cx) {
    auto menu = std::make_shared<const messages::RowMenu>(
        [handle = cx.weak_entity()](const std::string& id, kit::PopupMenu& m, gui::Window&, gui::App& app) {
            message_menu(handle, id, m, app);
        });
    window.list.update(cx.app, [&](messages::MessageList& l, gui::Context<messages::MessageList>&) {
        l.context_menu = menu;
    });
}

} // namespace durad_ui::window
