#pragma once
// The people view of the mail window: the people of one account. So far it
// keeps its account and draws nothing; its lists come with its own views.
#include <optional>
#include <string>

#include "gui/app.hpp"

namespace durad_ui::account {
class Account;
}

namespace durad_ui::people {

// The user picked a person: write to this address.
struct PeopleEvent {
    std::string address;
};

class PeopleView {
public:
    std::optional<gui::Entity<account::Account>> account;

    // None shows no account.
    void set_account(std::optional<gui::Entity<account::Account>> account, gui::Context<PeopleView>& cx);

    gui::AnyElement render(gui::Window& window, gui::Context<PeopleView>& cx);
};

} // namespace durad_ui::people
