#pragma once
// The people view of the mail window: for one account, the address book's
// contacts, the people met in its recent mail and, for accounts of the team
// server, its directory's people for the search text; a card of the
// selected person with their latest mails, a form that adds or edits a
// contact, and "Nový e-mail" to write to them.
#include <cstdint>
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

namespace durad_ui::people {

// The user asked to write to this address.
struct PeopleEvent {
    std::string address;
};

// The open contact form.
struct ContactEditor {
    // Its id and note stay as they are when the form is saved.
    core_mail::contacts::Contact contact;
    std::vector<gui::Subscription> subscriptions;
    gui::Entity<kit::InputState> name, email, phone, company;
    // Not yet in the address book.
    bool is_new = false;
};

class PeopleView {
public:
    using Cx = gui::Context<PeopleView>;

    std::optional<std::size_t> selected;
    std::vector<core_mail::contacts::Entry> people;
    // The selected person's latest mails, newest first.
    std::vector<core_mail::mail::Summary> recent;
    std::vector<gui::Subscription> subscriptions;
    std::optional<ContactEditor> editor;
    // Placeholder "Hledat lidi"; each change of its text reloads the list.
    gui::Entity<kit::InputState> search;
    std::optional<gui::Entity<account::Account>> account;
    // People loads started; only the newest one's list is shown.
    std::uint64_t generation = 0;

    // The view with its search field, no account and nothing loaded. (Named
    // `create`: `new` is a keyword.)
    static PeopleView create(Cx& cx);

    // A new account (or none) reloads, unless the same one (or none again)
    // already has a list.
    void set_account(std::optional<gui::Entity<account::Account>> account, Cx& cx);
    void reload(Cx& cx);
    // Closes the form, and loads the person's latest mails.
    void select(std::optional<std::size_t> index, Cx& cx);
    void open_editor(core_mail::contacts::Contact contact, bool is_new, gui::Window& window, Cx& cx);
    void new_contact(gui::Window& window, Cx& cx);
    // The card's contact, or a new one made of the person.
    void edit_contact(gui::Window& window, Cx& cx);
    void write_to(Cx& cx);
    void cancel_editor(Cx& cx);
    void save_contact(Cx& cx);
    void delete_contact(Cx& cx);

    // Whether the form can be saved: a name, and an e-mail that is empty or
    // valid.
    bool can_save(gui::App& app) const;

    gui::AnyElement render(gui::Window& window, Cx& cx);
};

} // namespace durad_ui::people
