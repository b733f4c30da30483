// The regions other views draw: nothing until those views exist.
#include "regions.hpp"

#include "ui/any_element.hpp"

namespace sevo_app::ui::regions {

// Gives the main window's region functions bodies that draw nothing: a region returns an empty
// `Region`, so a caller has to test the result before it uses the element. The functions leave
// their window and state arguments unnamed and unread, keep nothing between frames and depend on
// no order of calls. Dropped files are the one case with an effect, a notification on the view's
// context.
Region topbar(Sevo&, ::ui::Window&, ::ui::Context<Sevo>&) { return std::nullopt; }
Region banner(Sevo&, ::ui::Window&, ::ui::Context<Sevo>&) { return std::nullopt; }
Region call_strip(Sevo&, ::ui::Window&, ::ui::Context<Sevo>&) { return std::nullopt; }
Region prejoin(Sevo&, ::ui::Window&, ::ui::Context<Sevo>&) { return std::nullopt; }
Region call_screen(Sevo&, ::ui::Window&, ::ui::Context<Sevo>&) { return std::nullopt; }
Region calls_list(Sevo&, ::ui::Window&, ::ui::Context<Sevo>&) { return std::nullopt; }
Region calendar(Sevo&, ::ui::Window&, ::ui::Context<Sevo>&) { return std::nullopt; }
Region libraries(Sevo&, ::ui::Window&, ::ui::Context<Sevo>&) { return std::nullopt; }
Region team_page(Sevo&, ::ui::Window&, ::ui::Context<Sevo>&) { return std::nullopt; }
Region search(Sevo&, ::ui::Window&, ::ui::Context<Sevo>&) { return std::nullopt; }
Region main_pane(Sevo&, ::ui::Window&, ::ui::Context<Sevo>&) { return std::nullopt; }
Region mail(Sevo&, ::ui::Window&, ::ui::Context<Sevo>&) { return std::nullopt; }
Region person_card(Sevo&, ::ui::Window&, ::ui::Context<Sevo>&) { return std::nullopt; }
Region history(Sevo&, ::ui::Window&, ::ui::Context<Sevo>&) { return std::nullopt; }
Region viewer(Sevo&, ::ui::Window&, ::ui::Context<Sevo>&) { return std::nullopt; }
Region ringing(Sevo&, ::ui::Window&, ::ui::Context<Sevo>&) { return std::nullopt; }
Region modal_content(::ui::Window&, ::ui::App&) { return std::nullopt; }

// The paths are not read, so an empty list does the same as a full one; `notify` only tells the
// context that the view changed.
void drop_files(Sevo&, const std::vector<std::filesystem::path>&, ::ui::Context<Sevo>& cx) {
    cx.notify();
}

} // namespace sevo_app::ui::regions
