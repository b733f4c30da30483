// The mail sign-in dialog drawn from its state: the title, the step's form,
// the message and the back button. A button is enabled exactly when its
// action would start something.
#include "core_base/text.hpp"
#include "durad_ui/sign_in.hpp"
#include "kit/controls.hpp"

namespace durad_ui::sign_in {

namespace {

using core_base::text::trim_white_space;

// Spaces alone count as nothing typed. This test serves the address, the name and the code; the
// passwords are tested with plain empty(), so a password made of spaces still enables its button.
bool blank(const std::string& text) { return trim_white_space(text).empty(); }

gui::AnyElement label(std::string text) { return gui::AnyElement(gui::div().child(gui::AnyElement(std::move(text)))); }

gui::AnyElement small(std::string text) {
    return gui::AnyElement(gui::div().text_size(gui::rems(0.75f)).child(gui::AnyElement(std::move(text))));
}

// The element is drawn over the dialog's own field, so the typed text lives in the dialog and
// outlasts a redraw; render reads it back through text().
gui::AnyElement field(const SignIn::Field& f, const char* id) {
    return gui::AnyElement(gui::div().w_full().child(kit::input(f, gui::ElementId(id))));
}

// A host input taking the free width beside a port input of 5 rem.
gui::AnyElement server_row(const SignIn::Field& host, const char* host_id, const SignIn::Field& port,
                           const char* port_id) {
    return gui::AnyElement(gui::div()
                               .flex_row()
                               .w_full()
                               .gap(gui::rems(0.5f))
                               .child(gui::AnyElement(gui::div().flex_1().child(kit::input(host, gui::ElementId(host_id)))))
                               .child(gui::AnyElement(gui::div().w(gui::rems(5)).child(kit::input(port, gui::ElementId(port_id))))));
}

// Runs an action of the dialog from a button.
kit::Handler act(gui::WeakEntity<SignIn> dialog, std::function<void(SignIn&, gui::Context<SignIn>&)> action) {
    // Both captures are copies, because the click comes long after the render that built the
    // handler has returned. The handle is weak: if the dialog has gone by then, update finds
    // nothing to run the action on and its result is dropped.
    return [dialog, action](gui::Window&, gui::App& app) {
        (void)dialog.update(app, [&](SignIn& d, gui::Context<SignIn>& cx) { action(d, cx); });
    };
}

// The flag is worked out by the caller at each render, so a button keeps the state it was drawn
// with until the dialog is drawn again.
kit::Button step_button(const char* id, std::string text, bool disabled, kit::Handler click) {
    return kit::Button(gui::ElementId(id)).label(std::move(text)).primary().disabled(disabled).on_click(std::move(click));
}

// Takes no disabled flag, so the buttons made here stay clickable while an operation runs.
kit::Button plain_button(const char* id, std::string text, kit::Handler click) {
    return kit::Button(gui::ElementId(id)).label(std::move(text)).ghost().on_click(std::move(click));
}

// What a running operation of the step waits for.
std::string busy_text(const Step::Value& step) {
    if (std::holds_alternative<Step::Start>(step))
        return "Hledá se nastavení účtu…";
    if (std::holds_alternative<Step::Code>(step))
        return "Ověřuje se kód…";
    if (std::holds_alternative<Step::Mail>(step))
        return "Připojování k serveru…";
    // Of the steps render draws, only Step::Core is left here; one text covers both its provider
    // and its password sign-in.
    return "Přihlašování…";
}

} // namespace

// Nothing is kept between calls. The kind of step picks one form, then the column adds whatever
// applies to every step: the busy line, the error and the back button.
gui::AnyElement SignIn::render(gui::Window&, gui::Context<SignIn>& cx) {
    // Each button copies this weak handle, so a drawn button does not keep the dialog alive.
    auto self = cx.weak_entity();
    gui::App& app = cx.app;
    auto form = gui::div().flex_col().gap(8).w_full().text_size(gui::rems(0.875f));

    if (std::holds_alternative<Step::Start>(step)) {
        // While idle, "  " leaves the button disabled and "a@b" enables it; the form of the
        // address is not checked here.
        form = std::move(form)
                   .child(label("E-mailová adresa"))
                   .child(field(address_field, "address"))
                   .child(gui::AnyElement(step_button("next", "Pokračovat", busy || blank(text(address_field, app)),
                                                      act(self, [](SignIn& d, auto& c) { d.submit(c); }))));
    } else if (const auto* core = std::get_if<Step::Core>(&step)) {
        form = std::move(form).child(small(server));
        // An empty list draws no button, and the password form below does not depend on it: a
        // server may offer either way, both or neither.
        for (const auto& provider : core->providers) {
            // By the provider's name, which stays when its display name
            // changes with the server's wording or language.
            const std::string id = "provider-" + provider.name;
            // The handler captures a copy of the provider, since the reference points into step,
            // which may have changed by the time of the click.
            form = std::move(form).child(gui::AnyElement(
                kit::Button(gui::ElementId(id))
                    .label("Přihlásit se přes " + provider.display_name)
                    .primary()
                    // Not while a sign-in runs: a second click would open a
                    // second browser sign-in beside the first.
                    .disabled(busy)
                    .on_click(act(self, [provider](SignIn& d, auto& c) { d.sign_in_provider(provider, c); }))));
        }
        if (core->password) {
            // While idle, the name " " with the password "x" disables the button, and the name
            // "jan" with the password " " enables it.
            const bool cannot = busy || blank(text(core_name_field, app)) || text(core_password_field, app).empty();
            form = std::move(form)
                       .child(label("Jméno"))
                       .child(field(core_name_field, "core-name"))
                       .child(label("Heslo"))
                       .child(field(core_password_field, "core-password"))
                       .child(gui::AnyElement(step_button("password", "Přihlásit se", cannot,
                                                          act(self, [](SignIn& d, auto& c) { d.sign_in_password(c); }))));
        }
    } else if (std::holds_alternative<Step::Code>(step)) {
        form = std::move(form)
                   .child(label("Kód z ověřovací aplikace"))
                   .child(field(code_field, "code-input"))
                   // "code", the id the sign-in's steps give this button.
                   .child(gui::AnyElement(step_button("code", "Ověřit", busy || blank(text(code_field, app)),
                                                      act(self, [](SignIn& d, auto& c) { d.verify_code(c); }))));
    } else if (const auto* mail = std::get_if<Step::Mail>(&step)) {
        // The pointer mail reaches into step and holds for this render only, so the handlers below
        // capture just the dialog's handle.
        form = std::move(form)
                   .child(small(mail->address))
                   .child(label("Heslo"))
                   .child(field(password_field, "password-input"))
                   .child(gui::AnyElement(step_button("connect", "Připojit", busy || text(password_field, app).empty(),
                                                      act(self, [](SignIn& d, auto& c) { d.connect(c); }))))
                   .child(gui::AnyElement(
                       plain_button("advanced", "Upřesnit", act(self, [](SignIn& d, auto& c) { d.toggle_advanced(c); }))));
        // Folding this part away only leaves its fields undrawn; drawing never clears what was
        // typed in them.
        if (mail->advanced) {
            form = std::move(form).child(label("Uživatelské jméno")).child(field(user_field, "user"));
            // With a JMAP server there are no hosts or ports to fill in: its value is shown as
            // plain text, and the optional is read only in the branch where it is set.
            if (!mail->jmap)
                form = std::move(form)
                           .child(label("Server příchozí pošty (IMAP)"))
                           .child(server_row(imap_host_field, "imap-host", imap_port_field, "imap-port"))
                           .child(label("Server odchozí pošty (SMTP)"))
                           .child(server_row(smtp_host_field, "smtp-host", smtp_port_field, "smtp-port"));
            else
                form = std::move(form).child(label("Server JMAP")).child(small(*mail->jmap));
        }
    }

    auto column = gui::div()
                      .id("sign-in")
                      .flex_col()
                      .gap(12)
                      .p(16)
                      .w_full()
                      .child(gui::AnyElement(gui::div().text_size(gui::rems(1.25f)).font_weight(600).child(
                          gui::AnyElement(std::string("Přidat účet")))))
                      .child(gui::AnyElement(std::move(form)));
    // A greyed button alone does not tell a server that is slow to answer
    // from a dialog that stopped: while its operation waits the dialog says
    // what it waits for.
    if (busy)
        column = std::move(column).child(gui::AnyElement(
            gui::div().id("sign-in-busy").text_size(gui::rems(0.875f)).child(gui::AnyElement(busy_text(step)))));
    // Tested apart from busy, so an error still set while an operation runs is drawn below the
    // busy line.
    if (error)
        column = std::move(column).child(gui::AnyElement(gui::div().id("error").child(gui::AnyElement(*error))));
    const bool on_start = std::holds_alternative<Step::Start>(step);
    // On the first step the button appears only with can_cancel, as "Zrušit"; on any later step it
    // is there regardless, as "Zpět". Both labels call the same back().
    if (can_cancel || !on_start)
        column = std::move(column).child(gui::AnyElement(
            plain_button("back", on_start ? "Zrušit" : "Zpět", act(self, [](SignIn& d, auto& c) { d.back(c); }))));
    return gui::AnyElement(std::move(column));
}

} // namespace durad_ui::sign_in
