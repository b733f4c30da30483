#pragma once
// The address book of a compose window ("Vybrat jména: Adresář"): the
// account's people found for the typed text (the team server's directory,
// then people met in cached mail), and buttons that add the picked person to
// the To, Cc or Bcc field of the compose window that opened it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core_mail/people.hpp"
#include "core_mail/records.hpp"
#include "gui/app.hpp"

namespace kit {
class InputState;
}
namespace durad_ui::account {
class Account;
}

namespace durad_ui::addressbook {

// The recipient field a person is added to.
enum class Field : std::uint8_t { To = 0, Cc = 1, Bcc = 2 };

// Adds the address to the field of the compose window. The book hands the
// chosen address to its opener and needs nothing of the compose window; the
// compose window hands this in holding only a weak handle of itself, so
// that a closed window is left alone.
using AddRecipient = std::function<void(Field, core_mail::mail::Address, gui::App&)>;

class AddressBook {
public:
    using Cx = gui::Context<AddressBook>;

    // The search field gets the focus; nothing is searched until it changes.
    static AddressBook create(gui::Entity<account::Account> account, AddRecipient add, gui::Window& window, Cx& cx);

    std::optional<std::size_t> selected;
    std::vector<core_mail::people::Person> results;
    std::vector<gui::Subscription> subscriptions;
    gui::Entity<account::Account> account;
    AddRecipient add;
    gui::Entity<kit::InputState> input;
    // Raised by every change of the search text; only the newest search's
    // answer is shown.
    std::uint64_t searches = 0;

    void search(Cx& cx);
    // The answer of the search made at `generation`.
    void found(std::uint64_t generation, std::vector<core_mail::people::Person> people, Cx& cx);
    void select(std::size_t index, Cx& cx);
    // The selected person to the field; the book stays open.
    void add_selected(Field field, gui::App& app) const;

    gui::AnyElement render(gui::Window& window, Cx& cx);
};

} // namespace durad_ui::addressbook

namespace durad_ui::compose {

// Opens the address book of a compose window over it, in a dialog
// "Vybrat jména: Adresář" 640 pixels wide.
void address_book_dialog(gui::Window& window, gui::App& app, gui::Entity<account::Account> account,
                         addressbook::AddRecipient add);

} // namespace durad_ui::compose
