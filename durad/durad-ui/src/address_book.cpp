// The compose window's address book: the people found for the typed text and
// the buttons that add one to a recipient field.
#include "durad_ui/address_book.hpp"

#include <utility>

#include <gui/div.hpp>
#include <gui/text_element.hpp>
#include <kit/dialog.hpp>
#include <kit/input.hpp>
#include <kit/theme.hpp>

#include "durad_ui/account.hpp"
#include "durad_ui/runtime.hpp"
#include "durad_ui/ui.hpp"
#include "view_parts.hpp"
#include "on_entity.hpp"

namespace durad_ui::addressbook {

using core_mail::people::Person;
using Cx = AddressBook::Cx;

namespace {

// Every change of the search text searches again; Enter and the focus do
// nothing here.
void on_search_input(AddressBook& book, const kit::InputEvent& e, Cx& cx) {
    if (e.kind == kit::InputEvent::Kind::Change)
        book.search(cx);
}

} // namespace

// Builds the book as a plain value for the entity that will hold it. No search is started here, so
// the list stays empty until the first change of the text.
AddressBook AddressBook::create(gui::Entity<account::Account> shown, AddRecipient on_add, gui::Window& window, Cx& cx) {
    AddressBook b;
    b.account = std::move(shown);
    b.add = std::move(on_add);
    kit::InputOptions options;
    options.placeholder = "Hledat";
    b.input = kit::InputState::create(cx.app, options);
    // The subscription is kept in the book itself, so the handler is tied to the book's own
    // lifetime.
    b.subscriptions.push_back(cx.subscribe<kit::InputEvent>(b.input, on_search_input));
    b.input.read(cx.app).focus(window);
    return b;
}

void AddressBook::search(Cx& cx) {
    // Searches may finish out of order, so each takes the next number. Typing "a" and then "ab"
    // starts 1 and 2; if 1 answers last, found() sees 1 against 2 and drops it.
    const std::uint64_t generation = ++searches;
    const account::Account& a = account.read(cx.app);
    auto join = runtime::Runtime::global(cx.app).spawn(
        [directory = a.directory, cache = a.cache, id = a.id, query = ui::input_text(input.read(cx.app))] {
            return core_base::Result<std::vector<Person>, std::string>(
                core_mail::people::find(directory, cache, id, query));
        });
    detail::on_entity<std::vector<Person>>(cx, join, [generation](AddressBook& book, auto outcome, Cx& c) {
        // A failed search counts as one that found nobody: it clears the list and shows no error.
        book.found(generation, outcome ? std::move(*outcome) : std::vector<Person>{}, c);
    });
}

void AddressBook::found(std::uint64_t generation, std::vector<Person> people, Cx& cx) {
    if (generation != searches)
        return;
    results = std::move(people);
    // The index belongs to the list just replaced, so it starts again at the first row, or at none
    // when nobody was found.
    selected = results.empty() ? std::nullopt : std::optional<std::size_t>(0);
    cx.notify();
}

// The index is taken unchecked; add_selected() compares it with the current results before using
// it.
void AddressBook::select(std::size_t index, Cx& cx) {
    selected = index;
    cx.notify();
}

// The book stays open and keeps its selection, so one person can be added to several fields in
// turn. Without a selection, with an index past the results (3 of 3 people) or with an empty
// callback nothing happens.
void AddressBook::add_selected(Field field, gui::App& app) const {
    if (!selected || *selected >= results.size() || !add)
        return;
    const Person& p = results[*selected];
    core_mail::mail::Address address;
    address.email = p.email;
    // An empty display name is no name, as a typed recipient line reads it
    // (Address::parse_list): one recipient, whichever road it came by.
    if (!p.name.empty())
        address.name = p.name;
    add(field, std::move(address), app);
}

gui::AnyElement AddressBook::render(gui::Window&, Cx& cx) {
    const auto& c = kit::colors(cx.app);
    // The click handlers hold the book weakly, so they do not keep it alive and do nothing once it
    // is gone.
    auto handle = cx.weak_entity();
    auto list = gui::div().id("people").flex_col().h(280).overflow_y_scroll().border(1).border_color(kit::col(c.border));
    for (std::size_t i = 0; i < results.size(); ++i) {
        // An empty selection equals no index, so then no row is drawn as selected.
        auto row = detail::list_row(gui::ElementId("person", std::int64_t(i)), selected == i, cx.app);
        row.child(gui::div()
                      .flex_col()
                      .min_w(0)
                      .child(gui::div().truncate().child(gui::text(results[i].name)))
                      .child(gui::div().truncate().text_color(kit::col(c.muted_foreground)).child(gui::text(results[i].email))));
        row.on_click([handle, i](const gui::ClickEvent&, gui::Window&, gui::App& app) {
            (void)handle.update(app, [&](AddressBook& b, Cx& x) { b.select(i, x); });
        });
        list.child(std::move(row));
    }
    auto add_to = [&](const char* id, const char* label, Field field) {
        // The buttons follow the selection as of this drawing, which is why found() and select()
        // both notify.
        return detail::small_button(id, label).disabled(!selected).on_click([handle, field](gui::Window&, gui::App& app) {
            if (auto book = handle.upgrade())
                book->read(app).add_selected(field, app);
        });
    };
    // OK only closes the dialog: the person still selected is not added by it.
    auto ok = detail::small_button("book-ok", "OK").primary().on_click(
        [](gui::Window& w, gui::App& app) { kit::close_dialog(w, app); });
    return gui::div()
        .id("address-book")
        .flex_col()
        .gap(gui::rems(0.75f))
        .child(kit::input(input, "book-search"))
        .child(std::move(list))
        .child(gui::div()
                   .flex_row()
                   .gap(gui::rems(0.5f))
                   .child(add_to("add-to", "Komu ->", Field::To))
                   .child(add_to("add-cc", "Kopie ->", Field::Cc))
                   .child(add_to("add-bcc", "Skrytá ->", Field::Bcc)))
        .child(gui::div().flex_row().child(gui::div().flex_1()).child(std::move(ok)));
}

} // namespace durad_ui::addressbook

namespace durad_ui::compose {

void address_book_dialog(gui::Window& window, gui::App& app, gui::Entity<account::Account> account,
                         addressbook::AddRecipient add) {
    using addressbook::AddressBook;
    using Cx = AddressBook::Cx;
    // The account and the callback are moved into the book, so neither parameter may be used below
    // this point.
    auto book = app.new_entity<AddressBook>(
        [&](Cx& cx) { return AddressBook::create(std::move(account), std::move(add), window, cx); });
    detail::open_in_dialog(window, app, "Vybrat jména: Adresář", 640, book);
    // The dialog takes the focus as it opens; it goes on to the search field.
    book.read(app).input.read(app).focus(window);
}

} // namespace durad_ui::compose
