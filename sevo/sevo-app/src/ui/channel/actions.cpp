// The actions of a space's dialogs and panels.
#include "sevo_app/ui/channel/actions.hpp"

#include "core_clients/utf8.hpp"

#include <gui/window.hpp>

namespace sevo_app::ui::channel {

namespace {

std::string trimmed(const Sevo& s, FieldId id, gui::App& app) {
    return std::string(core_clients::trim_space(s.field_text(id, app)));
}

} // namespace

void save_channel(Sevo& s, std::int64_t space, bool name_changed, bool description_changed,
                  gui::App& app) {
    if (name_changed)
        s.queue(net::Request::RenameSpace{space, s.field_text(FieldId::ChanName, app)});
    if (description_changed)
        s.queue(net::Request::SetTopic{space, s.field_text(FieldId::ChanDesc, app)});
    s.nav.overlay.reset();
}

void toggle_moderator(Sevo& s, std::int64_t space, std::int64_t person, bool moderator_now) {
    s.queue(net::Request::SetModerator{space, person, !moderator_now});
}

void archive_channel(Sevo& s, std::int64_t space, gui::Window& window, gui::Context<Sevo>& cx) {
    s.confirm_channel_action(space, false, window.id(), cx);
}

void delete_channel(Sevo& s, std::int64_t space, gui::Window& window, gui::Context<Sevo>& cx) {
    s.confirm_channel_action(space, true, window.id(), cx);
}

// The name and the address go without the blanks around them: a pasted
// address often brings a line end, which the server would keep in it.
void save_tab(Sevo& s, std::int64_t space, std::optional<std::int64_t> tab, gui::App& app) {
    std::string name = trimmed(s, FieldId::TabName, app);
    const bool web = net::tab_kind(s.composing.tab_kind) == net::TabKind::Web;
    std::string url = web ? trimmed(s, FieldId::TabUrl, app) : std::string();
    if (tab)
        s.queue(net::Request::UpdateTab{*tab, std::move(name),
                                        web ? std::optional<std::string>(std::move(url))
                                            : std::nullopt,
                                        std::nullopt});
    else
        s.queue(net::Request::AddTab{space, s.composing.tab_kind, std::move(name), std::move(url)});
    s.nav.overlay.reset();
}

// The members open in the popover beside the space, over whatever place is
// open, from every button that lists them (the header's as the info panel's):
// one list of members, and the place stays where the user was rather than
// turning into the space. The list is asked for afresh.
void show_members(Sevo& s, std::int64_t space) {
    s.space_page.members_popover = space;
    s.queue(net::Request::LoadSpaceMembers{space});
}

void show_pinned(Sevo& s, std::int64_t space) {
    s.space_page.side = std::pair{space, std::uint8_t(1)};
}

} // namespace sevo_app::ui::channel
