// The people view: an account's contacts, people met in mail and the team
// server's directory, with a card of the selected person.
#include "durad_ui/people.hpp"

#include <memory>
#include <utility>

#include <gui/div.hpp>
#include <gui/text_element.hpp>
#include <kit/input.hpp>
#include <kit/theme.hpp>

#include "core_base/text.hpp"
#include "core_base/uuid.hpp"
#include "core_mail/cache.hpp"
#include "durad_ui/account.hpp"
#include "durad_ui/messages.hpp"
#include "durad_ui/runtime.hpp"
#include "durad_ui/ui.hpp"
#include "view_parts.hpp"
#include "on_entity.hpp"

namespace durad_ui::people {

namespace contacts = core_mail::contacts;
using core_mail::mail::Summary;
using Cx = PeopleView::Cx;
using Input = gui::Entity<kit::InputState>;

namespace {

// The field's text without the white space around it.
std::string input_value(const Input& input, gui::App& app) {
    return std::string(core_base::text::trim_white_space(ui::input_text(input.read(app))));
}

// The one test of an address in this view: can_save uses it for the typed e-mail and card() for
// enabling the button that starts a new message, so the two agree.
bool valid_address(const std::string& email) {
    core_mail::mail::Address a;
    a.email = email;
    return a.valid();
}

std::string shown_name(const contacts::Entry& e) {
    return core_base::text::trim_white_space(e.name).empty() ? e.email : e.name;
}

// A new field holding the value.
Input new_input_with(const std::string& value, gui::App& app) {
    Input input = kit::InputState::create(app);
    input.update(app, [&](kit::InputState& s, gui::Context<kit::InputState>& icx) { s.set_value(value, icx); });
    return input;
}

} // namespace

// Sets up the search field and makes each change of its text run reload(). Nothing is loaded yet:
// reload() returns at once until set_account() has supplied an account.
PeopleView PeopleView::create(Cx& cx) {
    PeopleView v;
    kit::InputOptions options;
    options.placeholder = "Hledat lidi";
    v.search = kit::InputState::create(cx.app, options);
    // The field also sends events of other kinds; reacting to Change alone keeps those from
    // starting a load.
    v.subscriptions.push_back(cx.subscribe<kit::InputEvent>(v.search, [](PeopleView& p, const kit::InputEvent& e, Cx& c) {
        if (e.kind == kit::InputEvent::Kind::Change)
            p.reload(c);
    }));
    return v;
}

// Returns early only when people are listed and the account is the same. An empty list is loaded
// again even for the same account, which gives a failed load another try. Whether both sides hold
// a value is compared first, so the dereference happens only when both do.
void PeopleView::set_account(std::optional<gui::Entity<account::Account>> shown, Cx& cx) {
    if (!people.empty() && account.has_value() == shown.has_value() && (!account || *account == *shown))
        return;
    account = std::move(shown);
    reload(cx);
}

// Reads the people for the current account and search text on a worker and puts them in the list
// on the UI thread. It is the common path for typing in the search field, changing the account,
// and a finished save or delete.
void PeopleView::reload(Cx& cx) {
    if (!account)
        return;
    // Loads may finish out of order, so each takes a number and only the newest may write. If
    // typing starts loads 4 and 5 and number 4 ends last, it finds the generation at 5 and is
    // dropped.
    const std::uint64_t g = ++generation;
    const account::Account& a = account->read(cx.app);
    // What the worker needs is captured by value here on the UI thread; the task must not reach
    // into the account entity or the search field while it runs elsewhere.
    auto load = runtime::Runtime::global(cx.app).spawn(
        [cache = a.cache, id = a.id, directory = a.directory, query = ui::input_text(search.read(cx.app))] {
            return contacts::list(cache, id, query, directory);
        });
    detail::on_entity<std::vector<contacts::Entry>>(cx, load, [g](PeopleView& v, auto outcome, Cx& c) {
        if (v.generation != g)
            return;
        // A failed load shows as an empty list.
        v.people = outcome ? std::move(*outcome) : std::vector<contacts::Entry>{};
        // The old index could now mean another person, so the selection starts again at the first
        // row, or at none for an empty list. As select() resets the right side, a finished load
        // also closes an open form.
        v.select(v.people.empty() ? std::nullopt : std::optional<std::size_t>(0), c);
    });
}

// Resets the right side first and checks the index afterwards, so passing no index, or one out of
// range, still clears the form and the recent mails and redraws. Only a valid row goes on to load
// mails.
void PeopleView::select(std::optional<std::size_t> index, Cx& cx) {
    selected = index;
    editor.reset();
    recent.clear();
    cx.notify();
    if (!account || !index || *index >= people.size())
        return;
    const account::Account& a = account->read(cx.app);
    // A copy, not a reference: reload() may replace `people` before the mails arrive, and the
    // answer is checked against this address.
    const std::string email = people[*index].email;
    auto mails = runtime::Runtime::global(cx.app).spawn(
        [cache = a.cache, id = a.id, email] { return cache.mails_with(id, email); });
    // Shown only while the same person is selected: the list may have been
    // loaded again meanwhile, with someone else in that row.
    detail::on_entity<std::vector<Summary>>(cx, mails, [index, email](PeopleView& v, auto outcome, Cx& c) {
        // `index` holds a value, as select() returned early otherwise. The order of the tests
        // matters: the range is checked before the row is read. If a reload put someone else in
        // row 0, the index still matches but the address does not, and the mails are dropped.
        if (v.selected != index || *index >= v.people.size() || v.people[*index].email != email)
            return;
        // A failed load leaves no mails, and card() then omits the whole section.
        v.recent = outcome ? std::move(*outcome) : std::vector<Summary>{};
        c.notify();
    });
}

// Opens the form for a new and for an existing contact alike, in place of a form already open.
// Four parts of the contact get a field; the contact itself is kept beside them so that
// save_contact() can start from it and keep the rest, such as the id.
void PeopleView::open_editor(contacts::Contact contact, bool is_new, gui::Window& window, Cx& cx) {
    ContactEditor e;
    e.name = new_input_with(contact.name, cx.app);
    e.email = new_input_with(contact.email, cx.app);
    e.phone = new_input_with(contact.phone, cx.app);
    e.company = new_input_with(contact.company, cx.app);
    // The save button follows what is typed in the two fields it checks.
    for (const Input* watched : {&e.name, &e.email})
        e.subscriptions.push_back(cx.subscribe<kit::InputEvent>(*watched, [](PeopleView&, const kit::InputEvent& ev, Cx& c) {
            if (ev.kind == kit::InputEvent::Kind::Change)
                c.notify();
        }));
    // Moved only now, since the fields above are filled from it.
    e.contact = std::move(contact);
    e.is_new = is_new;
    e.name.read(cx.app).focus(window);
    editor = std::move(e);
    cx.notify();
}

void PeopleView::new_contact(gui::Window& window, Cx& cx) {
    if (!account)
        return;
    contacts::Contact c;
    // The id is fixed when the form opens, not when it is saved, so a second attempt after a
    // failed save carries the same id.
    c.id = core_base::uuid::v7();
    open_editor(std::move(c), true, window, cx);
}

// Serves both captions of the card's button. A person with a stored contact is edited as such; a
// person without one gets a new contact with a fresh id, filled in with the known name and
// address, and the form is headed as new.
void PeopleView::edit_contact(gui::Window& window, Cx& cx) {
    if (!selected || *selected >= people.size())
        return;
    const contacts::Entry& e = people[*selected];
    if (e.contact) {
        // Passed as a copy: the row in the list keeps its old values until a save succeeds and
        // reload() reads them again.
        open_editor(*e.contact, false, window, cx);
        return;
    }
    contacts::Contact c;
    c.id = core_base::uuid::v7();
    c.name = e.name;
    c.email = e.email;
    open_editor(std::move(c), true, window, cx);
}

// The view does not write the message itself; it sends the address out as an event for a
// subscriber to handle. The address is not tested here, as card() disables the button for one that
// is not valid.
void PeopleView::write_to(Cx& cx) {
    if (selected && *selected < people.size())
        cx.emit(PeopleEvent{people[*selected].email});
}

// The selection is left alone, so dropping the form brings back the card of the person selected
// before.
void PeopleView::cancel_editor(Cx& cx) {
    editor.reset();
    cx.notify();
}

// A name is required and an address is optional, but an address that is given must be valid.
// "Jana" with an empty e-mail can be saved; a name of spaces cannot, whatever the address, because
// both are trimmed first.
bool PeopleView::can_save(gui::App& app) const {
    if (!editor || input_value(editor->name, app).empty())
        return false;
    const std::string email = input_value(editor->email, app);
    return email.empty() || valid_address(email);
}

// Takes the form off the screen, writes the contact on a worker, then reloads the list on success
// or puts the form back on failure. It does not call can_save() itself; form() keeps the button
// disabled while that is false.
void PeopleView::save_contact(Cx& cx) {
    if (!editor)
        return;
    // Shared so that the callback can hold the form, with its fields and subscriptions, until the
    // outcome is known. Moving out of an optional leaves it holding a value, hence the reset that
    // follows.
    auto taken = std::make_shared<ContactEditor>(std::move(*editor));
    editor.reset();
    // Drawn away at once: a form left on screen after it was taken out would
    // take typing that nothing stores.
    cx.notify();
    if (!account)
        return;
    // Starts from the contact the form was opened with, so parts without a field are kept. The
    // trimmed text goes into this copy only; the fields in `taken` stay as typed in case the form
    // has to return.
    contacts::Contact c = taken->contact;
    c.name = input_value(taken->name, cx.app);
    c.email = input_value(taken->email, cx.app);
    c.phone = input_value(taken->phone, cx.app);
    c.company = input_value(taken->company, cx.app);
    auto saved = runtime::Runtime::global(cx.app).spawn(
        [cache = account->read(cx.app).cache, c = std::move(c)] { return cache.save_contact(c); });
    detail::on_entity<void>(cx, saved, [taken](PeopleView& v, runtime::Outcome<void> outcome, Cx& vc) {
        if (outcome) {
            v.reload(vc);
            return;
        }
        // Nothing typed is lost: the form comes back as it was, unless
        // another one was opened meanwhile.
        if (!v.editor) {
            // The subscriptions come back with the fields, so the save button goes on following
            // what is typed.
            v.editor = std::move(*taken);
            vc.notify();
        }
    });
}

// Applies only to a person with a stored contact, the same condition under which card() offers the
// button. A failed delete changes nothing on screen.
void PeopleView::delete_contact(Cx& cx) {
    if (!account || !selected || *selected >= people.size() || !people[*selected].contact)
        return;
    // The id is taken at the click, so a reload that moves the rows meanwhile cannot turn the
    // deletion to another person.
    auto gone = runtime::Runtime::global(cx.app).spawn(
        [cache = account->read(cx.app).cache, id = people[*selected].contact->id] { return cache.delete_contact(id); });
    detail::on_entity<void>(cx, gone, [](PeopleView& v, runtime::Outcome<void> outcome, Cx& vc) {
        if (outcome)
            v.reload(vc);
    });
}

namespace {

gui::Div small_muted(std::string text, gui::App& app) {
    return gui::div().text_size(gui::rems(0.75f)).text_color(kit::col(kit::colors(app).muted_foreground)).child(gui::text(std::move(text)));
}

gui::Div heading(std::string text) { return gui::div().text_size(gui::rems(1.5f)).child(gui::text(std::move(text))); }

// The fixed label width, the same as in info_row, lines the values up in one column; min_w(0) lets
// the field shrink in a narrow pane.
gui::Div form_row(const char* label, const Input& input, const char* id) {
    return gui::div()
        .flex_row()
        .items_center()
        .gap(gui::rems(0.75f))
        .child(gui::div().w(80).flex_none().text_size(gui::rems(0.875f)).child(gui::text(label)))
        .child(gui::div().flex_1().min_w(0).child(kit::input(input, id)));
}

gui::Div info_row(const char* label, const std::string& value, gui::App& app) {
    return gui::div()
        .flex_row()
        .gap(gui::rems(0.75f))
        .child(gui::div()
                   .w(80)
                   .flex_none()
                   .text_size(gui::rems(0.875f))
                   .text_color(kit::col(kit::colors(app).muted_foreground))
                   .child(gui::text(label)))
        .child(gui::div().flex_1().min_w(0).text_size(gui::rems(0.875f)).child(gui::text(value)));
}

gui::Div column() {
    auto col = gui::div().flex_col().gap(gui::rems(0.75f));
    look::pad(col, 1.5f);
    return col;
}

// Needs an open editor, which render() checks before calling. can_save() is asked on each draw,
// which is why the name and address fields trigger one when they change.
gui::AnyElement form(const PeopleView& v, const gui::WeakEntity<PeopleView>& handle, gui::App& app) {
    const ContactEditor& e = *v.editor;
    return column()
        .max_w(560)
        .child(heading(e.is_new ? "Nový kontakt" : "Upravit kontakt"))
        .child(form_row("Jméno", e.name, "contact-name"))
        .child(form_row("E-mail", e.email, "contact-email"))
        .child(form_row("Telefon", e.phone, "contact-phone"))
        .child(form_row("Firma", e.company, "contact-company"))
        .child(gui::div()
                   .flex_row()
                   .gap(gui::rems(0.5f))
                   .child(detail::small_button("save-contact", "Uložit")
                              .primary()
                              .disabled(!v.can_save(app))
                              .on_click(detail::on_view(handle, [](PeopleView& p, gui::Window&, Cx& c) { p.save_contact(c); })))
                   .child(detail::small_button("cancel-contact", "Zrušit")
                              .on_click(detail::on_view(handle, [](PeopleView& p, gui::Window&, Cx& c) { p.cancel_editor(c); }))));
}

// Needs a selection that lies within `people`; render() checks both. `e` refers into that list, so
// it is used only while drawing, and the button handlers go through the view's handle and look the
// person up again.
gui::AnyElement card(const PeopleView& v, const gui::WeakEntity<PeopleView>& handle, gui::App& app) {
    const contacts::Entry& e = v.people[*v.selected];
    auto actions = gui::div()
                       .flex_row()
                       .gap(gui::rems(0.5f))
                       .child(detail::small_button("write-to", "Nový e-mail")
                                  .primary()
                                  .disabled(!valid_address(e.email))
                                  .on_click(detail::on_view(handle, [](PeopleView& p, gui::Window&, Cx& c) { p.write_to(c); })))
                       .child(detail::small_button("edit-contact", e.contact ? "Upravit" : "Přidat do kontaktů")
                                  .on_click(detail::on_view(handle, [](PeopleView& p, gui::Window& w, Cx& c) { p.edit_contact(w, c); })));
    if (e.contact)
        actions.child(detail::small_button("delete-contact", "Odstranit")
                          .on_click(detail::on_view(handle, [](PeopleView& p, gui::Window&, Cx& c) { p.delete_contact(c); })));
    auto out = column().child(heading(shown_name(e))).child(std::move(actions));
    // Rows with nothing to say are left out instead of being drawn empty; the phone and company
    // exist only on a stored contact.
    if (!e.email.empty())
        out.child(info_row("E-mail", e.email, app));
    if (e.contact && !e.contact->phone.empty())
        out.child(info_row("Telefon", e.contact->phone, app));
    if (e.contact && !e.contact->company.empty())
        out.child(info_row("Firma", e.contact->company, app));
    // Empty both while the mails are loading and when there are none, so the heading appears
    // together with the first rows.
    if (!v.recent.empty()) {
        auto title = gui::div().text_size(gui::rems(1.125f)).child(gui::text("Poslední e-maily"));
        title.st().padding.top = gui::rems(1);
        out.child(std::move(title));
        for (std::size_t i = 0; i < v.recent.size(); ++i) {
            // The placeholder stands in for a subject that is absent; one that is present but
            // empty is shown as it is.
            const Summary& s = v.recent[i];
            auto row = gui::div()
                           .id(gui::ElementId("recent", std::int64_t(i)))
                           .flex_row()
                           .items_center()
                           .gap(gui::rems(0.75f))
                           .child(gui::div().flex_1().min_w(0).truncate().text_size(gui::rems(0.875f)).child(
                               gui::text(s.subject ? *s.subject : std::string("(bez předmětu)"))))
                           // The time as the message list writes it.
                           .child(small_muted(messages::when(s.received_at), app));
            look::pad_y(row, 0.25f);
            out.child(std::move(row));
        }
    }
    return out;
}

} // namespace

// Draws the search field and the people on the left, and on the right the form, the card or
// nothing.
gui::AnyElement PeopleView::render(gui::Window&, Cx& cx) {
    gui::App& app = cx.app;
    const auto& c = kit::colors(app);
    auto handle = cx.weak_entity();
    auto header = gui::div()
                      .flex_row()
                      .items_center()
                      .gap(gui::rems(0.5f))
                      .child(gui::div().flex_1().min_w(0).child(kit::input(search, "people-search")))
                      .child(detail::small_button("new-contact", "Nový kontakt")
                                 .disabled(!account)
                                 .on_click(detail::on_view(handle, [](PeopleView& p, gui::Window& w, Cx& x) { p.new_contact(w, x); })));
    look::pad_x(header, 0.75f);
    look::pad_y(header, 0.5f);
    auto list = gui::div().id("people-list").flex_col().flex_1().min_h(0).overflow_y_scroll();
    for (std::size_t i = 0; i < people.size(); ++i) {
        const contacts::Entry& e = people[i];
        // `selected` is optional; when it is empty it equals no index, so no row is marked.
        auto row = detail::list_row(gui::ElementId("person", std::int64_t(i)), selected == i, app)
                       .child(gui::div()
                                  .flex_col()
                                  .flex_1()
                                  .min_w(0)
                                  .child(gui::div().truncate().child(gui::text(shown_name(e))))
                                  .child(small_muted(e.email, app).truncate()));
        // An entry of another origin than these two gets no tag.
        if (e.origin == contacts::Origin::Contact)
            row.child(small_muted("Kontakt", app));
        else if (e.origin == contacts::Origin::Directory)
            row.child(small_muted("Adresář", app));
        // The handler remembers the row's position, not the person. select() checks the range
        // again, so a click on a row that no longer exists shows no card.
        row.on_click([handle, i](const gui::ClickEvent&, gui::Window&, gui::App& a) {
            (void)handle.update(a, [&](PeopleView& p, Cx& x) { p.select(i, x); });
        });
        list.child(std::move(row));
    }
    auto left = gui::div()
                    .flex_col()
                    .w(340)
                    .flex_none()
                    .h_full()
                    .border_r(1)
                    .border_color(kit::col(c.border))
                    .child(std::move(header))
                    .child(std::move(list));
    auto right = gui::div().id("person-card").flex_1().min_w(0).h_full().overflow_y_scroll();
    // The form goes before the card: while one is open, the selected person stays selected but is
    // not drawn. The range test guards card(), which reads the row without checking.
    if (editor)
        right.child(form(*this, handle, app));
    else if (selected && *selected < people.size())
        right.child(card(*this, handle, app));
    return gui::AnyElement(gui::div().id("people-view").flex_row().size_full().child(std::move(left)).child(std::move(right)));
}

} // namespace durad_ui::people
