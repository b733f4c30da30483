#pragma once
// The regions of the main window that other views draw: the top bar, the
// banner, the call strip and screens, the rail, the panes, the popovers, the
// viewer and the incoming call. Each gives nothing until its view exists;
// the views' own functions take these places when they land.
#include "sevo_app/ui/sevo.hpp"

#include <optional>

namespace sevo_app::ui::regions {

using Region = std::optional<::ui::AnyElement>;

Region topbar(Sevo& s, ::ui::Window& w, ::ui::Context<Sevo>& cx);      // replaced at merge
Region banner(Sevo& s, ::ui::Window& w, ::ui::Context<Sevo>& cx);      // replaced at merge
Region call_strip(Sevo& s, ::ui::Window& w, ::ui::Context<Sevo>& cx);  // replaced at merge
Region prejoin(Sevo& s, ::ui::Window& w, ::ui::Context<Sevo>& cx);     // replaced at merge
Region call_screen(Sevo& s, ::ui::Window& w, ::ui::Context<Sevo>& cx); // replaced at merge
Region strip(Sevo& s, ::ui::Window& w, ::ui::Context<Sevo>& cx);       // replaced at merge
Region chat_list(Sevo& s, ::ui::Window& w, ::ui::Context<Sevo>& cx);   // replaced at merge
Region calls_list(Sevo& s, ::ui::Window& w, ::ui::Context<Sevo>& cx);  // replaced at merge
Region calendar(Sevo& s, ::ui::Window& w, ::ui::Context<Sevo>& cx);    // replaced at merge
Region libraries(Sevo& s, ::ui::Window& w, ::ui::Context<Sevo>& cx);   // replaced at merge
Region team_page(Sevo& s, ::ui::Window& w, ::ui::Context<Sevo>& cx);   // replaced at merge
Region search(Sevo& s, ::ui::Window& w, ::ui::Context<Sevo>& cx);      // replaced at merge
Region main_pane(Sevo& s, ::ui::Window& w, ::ui::Context<Sevo>& cx);   // replaced at merge
Region mail(Sevo& s, ::ui::Window& w, ::ui::Context<Sevo>& cx);        // replaced at merge
Region person_card(Sevo& s, ::ui::Window& w, ::ui::Context<Sevo>& cx); // replaced at merge
Region history(Sevo& s, ::ui::Window& w, ::ui::Context<Sevo>& cx);     // replaced at merge
Region viewer(Sevo& s, ::ui::Window& w, ::ui::Context<Sevo>& cx);      // replaced at merge
Region ringing(Sevo& s, ::ui::Window& w, ::ui::Context<Sevo>& cx);     // replaced at merge
// The modal overlays' content, drawn in the window's dialog layer.
Region modal_content(::ui::Window& w, ::ui::App& app);         // replaced at merge

// Files dropped on the window from the system; the upload comes with the
// drive and conversation views.
void drop_files(Sevo& s, const std::vector<std::filesystem::path>& paths,
                ::ui::Context<Sevo>& cx); // replaced at merge

} // namespace sevo_app::ui::regions
