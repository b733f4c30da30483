// The right-click menus of message text and of attachments.
#include "sevo_app/ui/chat/menu.hpp"

#include "sevo_app/select/selectable.hpp"
#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/shared/menu_item.hpp"
#include "sevo_app/ui/views/copy_entry.hpp"

#include <kit/content.hpp>

namespace sevo_app::ui::chat {

using views::Icon;

namespace {

// The drawn row is custom; the label stays readable beside it.
kit::MenuItem labelled(kit::MenuItem item, std::string label) {
    item.label = std::move(label);
    return item;
}

} // namespace

void link_menu(const MessageRef& ref, kit::PopupMenu& menu, gui::Window& window, gui::App& app) {
    const std::string selected = kit::selected_text(window, app);
    // The link is offered once: the next menu needs a new right click on it.
    std::optional<select::ClickedLink> link = std::move(select::RIGHT_CLICKED_LINK);
    select::RIGHT_CLICKED_LINK.reset();
    const std::size_t before = menu.items.size();
    if (!selected.empty())
        menu.items.push_back(labelled(
            views::copy_entry(ref.main, Icon::Copy, "Kopírovat", selected, std::nullopt),
            "Kopírovat"));
    if (link) {
        // Where it goes, whatever its text says; a text that names another
        // address is asked about before the link opens.
        menu.items.push_back(select::target_item(link->target));
        kit::MenuItem open = labelled(
            menu_item(icon_mark(Icon::Globe, 0x1D1C1D), "Otevřít odkaz", 0x1D1C1D, std::nullopt, true),
            "Otevřít odkaz");
        open.handler = deferred(ref.main, [link = *link](Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) {
            s.open_link_text(link.target, link.text, w, cx);
        });
        menu.items.push_back(std::move(open));
        menu.items.push_back(labelled(views::copy_entry(ref.main, Icon::Link, "Kopírovat odkaz",
                                                        link->target, "Odkaz je ve schránce."),
                                      "Kopírovat odkaz"));
    }
    if (menu.items.size() > before && menu.items.back().kind != kit::MenuItem::Kind::Separator)
        menu.separator();
    message_menu(ref, ref.id, menu, app);
}

gui::AnyElement with_link_menu(gui::AnyElement element, const MessageRef& ref) {
    return gui::AnyElement(
        kit::ContextMenu(gui::ElementId("text-menu-" + std::to_string(ref.id)))
            .child(std::move(element))
            .menu([ref](kit::PopupMenu& menu, gui::Window& window, gui::App& app) {
                link_menu(ref, menu, window, app);
            }));
}

void file_menu(const FileRef& ref, kit::PopupMenu& menu) {
    auto entry = [&](Icon icon, const char* label, MenuAction action) {
        kit::MenuItem item =
            labelled(menu_item(icon_mark(icon, 0x1D1C1D), label, 0x1D1C1D, std::nullopt, true), label);
        item.handler = deferred(ref.main, std::move(action));
        menu.items.push_back(std::move(item));
    };
    entry(Icon::File, "Otevřít", [ref](Sevo& s, gui::Window&, gui::Context<Sevo>&) { open_file(s, ref); });
    entry(Icon::Download, "Uložit",
          [ref](Sevo& s, gui::Window&, gui::Context<Sevo>&) { save_file(s, ref); });
    entry(Icon::Link, "Kopírovat odkaz",
          [id = ref.id](Sevo& s, gui::Window&, gui::Context<Sevo>&) { copy_file_link(s, id); });
}

gui::AnyElement with_file_menu(gui::AnyElement element, const FileRef& ref,
                               std::optional<std::string> id) {
    return gui::AnyElement(kit::ContextMenu(gui::ElementId(
                               id ? std::move(*id) : "file-menu-" + std::to_string(ref.id)))
                               .child(std::move(element))
                               .menu([ref](kit::PopupMenu& menu, gui::Window&, gui::App&) {
                                   file_menu(ref, menu);
                               }));
}

} // namespace sevo_app::ui::chat

namespace sevo_app::ui {

// A link whose shown text names another host than it leads to is asked about
// before it is opened: the words of a message must not take the user
// somewhere else unawares. Any other link opens at once.
void Sevo::open_link_text(const std::string& link, std::string_view text, gui::Window& window,
                          gui::Context<Sevo>& cx) {
    incall::follow_call_link(cx.weak_entity(), link, text, window, cx.app);
}

} // namespace sevo_app::ui
