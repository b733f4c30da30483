#include "durad_ui/people.hpp"

#include "gui/div.hpp"

namespace durad_ui::people {

void PeopleView::set_account(std::optional<gui::Entity<account::Account>> shown, gui::Context<PeopleView>& cx) {
    account = std::move(shown);
    cx.notify();
}

gui::AnyElement PeopleView::render(gui::Window&, gui::Context<PeopleView>&) {
    // The people lists come with the view's own drawing.
    return gui::AnyElement(gui::div().id("people-view").size_full());
}

} // namespace durad_ui::people
