// The rules dialog of one account: its rules switched on, off or removed, and
// new ones made from templates, all stored at "OK".
#include "durad_ui/rules.hpp"
#include "durad_ui/window.hpp"

#include <utility>

#include <gui/div.hpp>
#include <gui/text_element.hpp>
#include <kit/dialog.hpp>
#include <kit/input.hpp>
#include <kit/menu.hpp>
#include <kit/theme.hpp>

#include "core_base/text.hpp"
#include "core_base/uuid.hpp"
#include "core_mail/cache.hpp"
#include "core_telemetry/log.hpp"
#include "durad_ui/account.hpp"
#include "durad_ui/ui.hpp"
#include "view_parts.hpp"
#include "on_entity.hpp"

namespace durad_ui::rules {

namespace mr = core_mail::rules;
using core_mail::mail::Mailbox;
using Cx = RulesDialog::Cx;

// ReadFrom leaves the switch for the last return, so a value outside the list also gets a text and
// the function returns on every path.
const char* template_text(Template t) {
    switch (t) {
    case Template::MoveFrom: return "Přesouvat zprávy od určité osoby do složky";
    case Template::MoveSubject: return "Přesouvat zprávy s určitými slovy v předmětu do složky";
    case Template::FlagFrom: return "Označit zprávy od určité osoby příznakem k vyřízení";
    case Template::ReadFrom: break;
    }
    return "Označit zprávy od určité osoby jako přečtené";
}

// Tells which templates need a folder. It has to agree with new_rule(), which asks for one when
// the code is 0 or 1: a template that moves but isn't listed here would show no folder menu and
// could never be finished.
bool moves(Template t) { return t == Template::MoveFrom || t == Template::MoveSubject; }

// Builds a rule from a template number, or nothing while the input is incomplete. Code 1 with "
// faktura " and folder "f7" gives a subject condition "faktura", a move to "f7" and the name
// "faktura". The numbers are those of Template: MoveFrom has to be 0, MoveSubject 1, FlagFrom 2
// and ReadFrom above that, or the rule won't do what its template says.
std::optional<mr::Rule> new_rule(std::uint8_t code, std::string_view text, const std::optional<std::string>& folder) {
    const std::string trimmed(core_base::text::trim_white_space(text));
    // Blank text makes no rule, so a condition with nothing to look for can't come from here.
    if (trimmed.empty())
        return std::nullopt;
    mr::Rule rule;
    if (code == 1)
        rule.conditions.emplace_back(mr::SubjectContains{trimmed});
    else
        rule.conditions.emplace_back(mr::FromContains{trimmed});
    if (code <= 1) {
        // Just the moving codes ask for a folder; for the others one that was picked earlier is
        // ignored.
        if (!folder)
            return std::nullopt;
        rule.actions.emplace_back(mr::MoveTo{*folder});
    } else if (code == 2) {
        rule.actions.emplace_back(mr::Flag{});
    } else {
        rule.actions.emplace_back(mr::MarkRead{});
    }
    // The id is new at each call, so two calls with the same input give two different rules.
    rule.id = core_base::uuid::v7();
    rule.name = trimmed;
    rule.enabled = true;
    return rule;
}

// Makes the line under a rule's name, conditions first and actions after the semicolon, such as
// "od: banka; přesunout do: Faktury". Several conditions or actions are joined with commas.
std::string description(const mr::Rule& rule, const std::vector<Mailbox>& folders) {
    std::string conditions, actions;
    for (const mr::Condition& c : rule.conditions) {
        if (!conditions.empty())
            conditions += ", ";
        // A condition that isn't a sender is read as a subject; std::get throws for any other
        // kind, so a new kind needs a branch here.
        if (const auto* from = std::get_if<mr::FromContains>(&c))
            conditions += "od: " + from->text;
        else
            conditions += "předmět obsahuje: " + std::get<mr::SubjectContains>(c).text;
    }
    for (const mr::Action& a : rule.actions) {
        if (!actions.empty())
            actions += ", ";
        if (const auto* move = std::get_if<mr::MoveTo>(&a)) {
            // The mailbox id stands in when no folder matches, for instance after the folder was
            // removed, so the rule still shows a target.
            std::string shown = move->mailbox;
            for (const Mailbox& m : folders)
                if (m.id == move->mailbox) {
                    shown = account::folder_name(m);
                    break;
                }
            actions += "přesunout do: " + shown;
        } else if (std::holds_alternative<mr::MarkRead>(a)) {
            actions += "označit jako přečtené";
        } else {
            actions += "označit příznakem";
        }
    }
    return conditions + "; " + actions;
}

// Returns the dialog at once, with its list still empty, and starts reading the stored rules. They
// arrive later through loaded_rules(), which also redraws.
RulesDialog RulesDialog::create(gui::Entity<account::Account> shown, Cx& cx) {
    RulesDialog d;
    d.account = std::move(shown);
    d.input = kit::InputState::create(cx.app);
    // The "Dokončit" button is enabled by the text in this input, and that is worked out while
    // drawing. Without a redraw at each change the button would lag behind what was typed.
    d.subscriptions.push_back(cx.subscribe<kit::InputEvent>(d.input, [](RulesDialog&, const kit::InputEvent& e, Cx& c) {
        if (e.kind == kit::InputEvent::Kind::Change)
            c.notify();
    }));
    const account::Account& a = d.account.read(cx.app);
    // The job holds its own copies of the cache handle and the account id, because it can still be
    // running when this function and its reference to the account are gone.
    auto read = runtime::Runtime::global(cx.app).spawn([cache = a.cache, id = a.id] { return cache.rules(id); });
    detail::on_entity<std::vector<mr::Rule>>(cx, read, [](RulesDialog& dialog, auto outcome, Cx& c) {
        // A failed read leaves the list empty, and unsaved.
        if (outcome)
            dialog.loaded_rules(std::move(*outcome), c);
    });
    return d;
}

// The index is stored unchecked; remove_selected() tests it before use.
void RulesDialog::select(std::size_t index, Cx& cx) {
    selected = index;
    cx.notify();
}

// The index was captured when the row was drawn, so it is checked against the list as it is now.
void RulesDialog::set_enabled(std::size_t index, bool on, Cx& cx) {
    if (index >= rules.size())
        return;
    rules[index].enabled = on;
    cx.notify();
}

// The selection is cleared in the same step as it is read. Left in place, it would slide to the
// next rule: with A, B and C and index 1, removing B would leave C selected, and a second click
// would remove that too.
void RulesDialog::remove_selected(Cx& cx) {
    auto at = std::exchange(selected, std::nullopt);
    if (!at || *at >= rules.size())
        return;
    rules.erase(rules.begin() + static_cast<std::ptrdiff_t>(*at));
    cx.notify();
}

// Starts with a fresh editor state; having an editor is what makes render() show the template
// page.
void RulesDialog::open_editor(Cx& cx) {
    editor = RuleEditor{};
    cx.notify();
}

// Does nothing once the editor is closed. A folder picked before stays, so going from a moving
// template to another and back keeps it.
void RulesDialog::choose(Template t, Cx& cx) {
    if (!editor)
        return;
    editor->chosen = t;
    cx.notify();
}

void RulesDialog::pick_folder(Mailbox folder, Cx& cx) {
    if (!editor)
        return;
    editor->folder = std::move(folder);
    cx.notify();
}

void RulesDialog::back(Cx& cx) {
    editor.reset();
    cx.notify();
}

// The rule as the editor stands now, or nothing while something is missing. Both the state of
// "Dokončit" and finish() rely on it, so the button is enabled exactly when finishing would work.
std::optional<mr::Rule> RulesDialog::pending(gui::App& app) const {
    if (!editor)
        return std::nullopt;
    std::optional<std::string> folder;
    if (editor->folder)
        folder = editor->folder->id;
    return new_rule(static_cast<std::uint8_t>(editor->chosen), ui::input_text(input.read(app)), folder);
}

// Adds the new rule to the dialog's list and goes back to that list. Nothing is stored yet: that
// is left to save().
void RulesDialog::finish(Cx& cx) {
    auto rule = pending(cx.app);
    if (!rule)
        return;
    rules.push_back(std::move(*rule));
    // The new rule is last, so with three rules after the push the selected index is 2.
    selected = rules.size() - 1;
    editor.reset();
    // The input belongs to the dialog and not to the editor, so resetting the editor doesn't empty
    // it; without this the next rule would start with the old text.
    input.update(cx.app, [](kit::InputState& s, gui::Context<kit::InputState>& icx) { s.set_value("", icx); });
    cx.notify();
}

void RulesDialog::save(gui::Window& window, Cx& cx) {
    const account::Account& a = account.read(cx.app);
    // The list replaces the stored rules. When they could not be read as
    // the dialog opened, the list holds only what was made here: it goes
    // after the stored rules, read again now, rather than over them (which
    // would lose them) or nowhere (which would lose the new ones).
    // The engine's own text of a failure goes to the journal.
    auto stored = runtime::Runtime::global(cx.app).spawn(
        [cache = a.cache, id = a.id, list = rules, whole = loaded]() -> core_base::Result<void, std::string> {
            // With the stored rules loaded, the list is complete and includes removals and
            // switches, so it can replace them. The flag is also false while the first read is
            // still running, and the path below is then taken.
            if (whole)
                return window::detail::logged_text(cache.set_rules(id, list));
            auto kept = cache.rules(id);
            // If this read fails too, the function leaves before writing, so the stored rules stay
            // as they are.
            if (!kept)
                return core_base::err(kept.error().text());
            // With 3 stored rules and 2 made here, 5 are written, the new ones last.
            kept->insert(kept->end(), list.begin(), list.end());
            return window::detail::logged_text(cache.set_rules(id, *kept));
        });
    // Detached so that the write isn't tied to the dialog, which closes right below without
    // waiting for it. A failure therefore shows up in the log alone.
    runtime::run<void>(cx.app, stored, [](runtime::Outcome<void> outcome, gui::App&) {
        if (!outcome)
            SEVO_WARN("durad_ui::rules", "the rules were not kept: " + outcome.error());
    }).detach();
    kit::close_dialog(window, cx.app);
}

// Setting loaded tells save() that the list now stands for all stored rules and may replace them.
void RulesDialog::loaded_rules(std::vector<mr::Rule> list, Cx& cx) {
    rules = std::move(list);
    loaded = true;
    cx.notify();
}

namespace {

// The label has a fixed width so that the fields of several lines start at the same place; the
// field takes the rest and may shrink below its content.
gui::Div labelled(const char* label, gui::AnyElement field) {
    return gui::div()
        .flex_row()
        .items_center()
        .gap(gui::rems(0.5f))
        .child(gui::div().w(120).flex_none().text_size(gui::rems(0.875f)).child(gui::text(label)))
        .child(gui::div().flex_1().min_w(0).child(std::move(field)));
}

// The page with the list of rules. Its buttons and rows change the dialog's own copy, and just
// "OK" passes it on to be stored. Changing and copying a rule are disabled.
gui::AnyElement rule_list(RulesDialog& d, Cx& cx) {
    const auto& c = kit::colors(cx.app);
    auto handle = cx.weak_entity();
    auto buttons = gui::div()
                       .flex_row()
                       .gap(gui::rems(0.5f))
                       .child(detail::small_button("rule-new", "Nové pravidlo…")
                                  .on_click(detail::on_view(handle, [](RulesDialog& r, gui::Window&, Cx& x) { r.open_editor(x); })))
                       .child(detail::small_button("rule-change", "Změnit pravidlo").disabled())
                       .child(detail::small_button("rule-copy", "Kopírovat").disabled())
                       .child(detail::small_button("rule-remove", "Odstranit")
                                  .disabled(!d.selected)
                                  .on_click(detail::on_view(handle, [](RulesDialog& r, gui::Window&, Cx& x) { r.remove_selected(x); })));
    // The account's mailboxes turn the ids in the move actions into folder names.
    const auto& folders = d.account.read(cx.app).mailboxes;
    auto list = gui::div().id("rules").flex_col().h(220).overflow_y_scroll().border(1).border_color(kit::col(c.border));
    // The index is both part of the row's id and what its handlers capture. Adding or removing a
    // rule redraws the list, which gives the rows new handlers with the right numbers.
    for (std::size_t i = 0; i < d.rules.size(); ++i) {
        const mr::Rule& rule = d.rules[i];
        auto on = kit::Checkbox(gui::ElementId("rule-on", std::int64_t(i)))
                      .checked(rule.enabled)
                      .on_change([handle, i](bool checked, gui::Window&, gui::App& app) {
                          (void)handle.update(app, [&](RulesDialog& r, Cx& x) { r.set_enabled(i, checked, x); });
                      });
        auto text = gui::div()
                        .flex_col()
                        .flex_1()
                        .min_w(0)
                        .child(gui::div().truncate().child(gui::text(rule.name)))
                        .child(gui::div()
                                   .truncate()
                                   .text_size(gui::rems(0.75f))
                                   .text_color(kit::col(c.muted_foreground))
                                   .child(gui::text(description(rule, folders))));
        // An empty selection compares unequal to any index, so no row is marked then.
        auto row = detail::list_row(gui::ElementId("rule", std::int64_t(i)), d.selected == i, cx.app).child(std::move(on)).child(std::move(text));
        row.on_click([handle, i](const gui::ClickEvent&, gui::Window&, gui::App& app) {
            (void)handle.update(app, [&](RulesDialog& r, Cx& x) { r.select(i, x); });
        });
        list.child(std::move(row));
    }
    auto footer = gui::div()
                      .flex_row()
                      .child(gui::div().flex_1())
                      .child(detail::small_button("rules-ok", "OK").primary().on_click(
                          detail::on_view(handle, [](RulesDialog& r, gui::Window& w, Cx& x) { r.save(w, x); })));
    return gui::div()
        .flex_col()
        .gap(gui::rems(0.75f))
        .child(std::move(buttons))
        .child(std::move(list))
        .child(std::move(footer));
}

// Needs an open editor, since it is dereferenced without a test; render() calls this just when
// there is one.
gui::AnyElement rule_editor(RulesDialog& d, Cx& cx) {
    const auto& c = kit::colors(cx.app);
    auto handle = cx.weak_entity();
    const RuleEditor& e = *d.editor;
    auto templates = gui::div().flex_col().border(1).border_color(kit::col(c.border));
    for (Template t : kTemplates) {
        auto row = detail::list_row(gui::ElementId("template", std::int64_t(t)), e.chosen == t, cx.app).child(gui::text(template_text(t)));
        row.on_click([handle, t](const gui::ClickEvent&, gui::Window&, gui::App& app) {
            (void)handle.update(app, [&](RulesDialog& r, Cx& x) { r.choose(t, x); });
        });
        templates.child(std::move(row));
    }
    // One text input serves all the templates. Its label alone changes, with "Slova v předmětu"
    // for the subject template and "Od" for the rest, so text already typed stays when the
    // template is switched.
    auto body = gui::div()
                    .flex_col()
                    .gap(gui::rems(0.75f))
                    .child(gui::div().text_size(gui::rems(0.875f)).child(gui::text("Začít od šablony")))
                    .child(std::move(templates))
                    .child(labelled(e.chosen == Template::MoveSubject ? "Slova v předmětu" : "Od",
                                    kit::input(d.input, "rule-text")));
    // Templates that don't move messages show no folder line.
    if (moves(e.chosen)) {
        auto menu = [handle](kit::PopupMenu& m, gui::Window&, gui::App& app) {
            RulesDialog::folder_menu(handle, m, app);
        };
        auto trigger = detail::small_button("rule-folder-label", "").chevron();
        trigger.label(e.folder ? account::folder_name(*e.folder) : std::string("Vybrat složku"));
        body.child(labelled("Do složky", kit::DropdownMenu("rule-folder").trigger(std::move(trigger)).menu(std::move(menu))));
    }
    // Builds a complete rule merely to see whether it can be made and then drops it; finish()
    // builds its own, with another id.
    const bool ready = d.pending(cx.app).has_value();
    body.child(gui::div()
                   .flex_row()
                   .gap(gui::rems(0.5f))
                   .child(gui::div().flex_1())
                   .child(detail::small_button("rule-back", "Zpět")
                              .on_click(detail::on_view(handle, [](RulesDialog& r, gui::Window&, Cx& x) { r.back(x); })))
                   .child(detail::small_button("rule-finish", "Dokončit")
                              .primary()
                              .disabled(!ready)
                              .on_click(detail::on_view(handle, [](RulesDialog& r, gui::Window&, Cx& x) { r.finish(x); }))));
    return body;
}

} // namespace

// Fills the menu from the account's mailboxes as they are when it is called, not as they were when
// the editor was drawn. An entry keeps its own copy of the mailbox and goes through the weak
// handle, so choosing one after the dialog is gone does nothing.
void RulesDialog::folder_menu(const gui::WeakEntity<RulesDialog>& dialog, kit::PopupMenu& menu, gui::App& app) {
    auto d = dialog.upgrade();
    if (!d)
        return;
    // Nested as in the folder tree, so that two folders of one name are
    // told apart.
    for (const auto& named : account::nested_names(d->read(app).account.read(app).mailboxes))
        menu.entry(named.second, [dialog, f = named.first](gui::Window&, gui::App& a) {
            (void)dialog.update(a, [&](RulesDialog& r, Cx& x) { r.pick_folder(f, x); });
        });
}

// The optional editor is the switch between the two pages: open_editor() sets it, back() and
// finish() clear it.
gui::AnyElement RulesDialog::render(gui::Window&, Cx& cx) {
    return editor ? rule_editor(*this, cx) : rule_list(*this, cx);
}

// Each call makes a new dialog with its own read of the stored rules, so changes from one that was
// closed without "OK" don't come back.
void open_rules(gui::Window& window, gui::App& app, gui::Entity<account::Account> account) {
    auto dialog = app.new_entity<RulesDialog>([&](Cx& cx) { return RulesDialog::create(std::move(account), cx); });
    detail::open_in_dialog(window, app, "Pravidla a upozornění", 680, std::move(dialog));
}

} // namespace durad_ui::rules
