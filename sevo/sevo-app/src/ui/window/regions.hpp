#pragma once
// The regions of the main window that other views draw: the top bar, the
// banner, the call strip and screens, the rail, the panes, the popovers, the
// viewer and the incoming call. Each gives nothing while there is nothing of
// it to show.
#include "sevo_app/ui/state/sevo.hpp"

#include <optional>

namespace sevo_app::ui::regions {

using Region = std::optional<gui::AnyElement>;

Region topbar(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx);
Region banner(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx);
Region call_strip(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx);
Region prejoin(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx);
Region call_screen(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx);
Region strip(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx);
Region chat_list(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx);
Region calls_list(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx);
Region calendar(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx);
Region libraries(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx);
Region team_page(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx);
Region search(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx);
Region main_pane(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx);
Region mail(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx);
Region person_card(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx);
Region history(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx);
Region viewer(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx);
Region ringing(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx);
// The open dialog's card (title, body, width and place as this frame
// builds them), drawn in the window's dialog layer.
Region build_overlay_dialog(gui::Window& w, gui::App& app);

// Files dropped on the window from the system: into the drive shown (the
// files pane, a channel's files tab), else as a new thread of the space
// shown, else attached to the open thread. Only regular files within the
// upload limit go; the first one left out is named in the error notice.
void drop_files(Sevo& s, const std::vector<std::filesystem::path>& paths,
                gui::Context<Sevo>& cx);

} // namespace sevo_app::ui::regions
