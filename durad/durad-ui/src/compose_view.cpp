// The compose window's drawing: the ribbon, the header with the send
// button and the address rows, the attached files, the note line and the
// message body, under the key context whose keys send and check names.
#include "durad_ui/window_bar.hpp"

#include <gui/div.hpp>
#include <gui/svg.hpp>
#include <gui/text_element.hpp>
#include <kit/content.hpp>
#include <kit/controls.hpp>
#include <kit/dialog.hpp>
#include <kit/input.hpp>
#include <kit/theme.hpp>
#include <richtext/editor.hpp>

#include "core_base/text.hpp"
#include "core_mail/mail.hpp"
#include "durad_ui/address_book.hpp"
#include "durad_ui/chips.hpp"
#include "durad_ui/compose.hpp"
#include "durad_ui/compose_ribbon.hpp"
#include "durad_ui/recipients.hpp"
#include "look.hpp"

namespace durad_ui::compose {

namespace {

using Cx = Compose::Cx;

// A handler that runs `f` on the compose window while it still exists.
template <class F> kit::Handler in_compose(gui::WeakEntity<Compose> self, F f) {
    // The window is held weakly, so a handler left in a drawn element does not keep it alive, and
    // a click after it closed does nothing. The lambda is not mutable, so `f` is called as const:
    // a callable that changes its own captures would not compile here.
    return [self, f](gui::Window& w, gui::App& app) {
        (void)self.update(app, [&](Compose& c, Cx& cx) { f(c, w, cx); });
    };
}

// The ribbon, its state kept in the window's own fields.
RibbonState ribbon_state(const Compose& c) {
    // Filled by position: the order must stay that of RibbonState's fields, tab first and the
    // picker's columns last.
    return {std::size_t(c.ribbon_tab), c.show_bcc, c.table_picker_open, c.table_rows, c.table_cols};
}

// The ribbon draws from a copy of the state and never touches the window's fields itself; what it
// wants changed or done comes back through the callbacks set on `host`.
gui::AnyElement ribbon_of(Compose& c, float width, gui::Window& window, Cx& cx) {
    auto self = cx.weak_entity();
    RibbonHost host;
    host.body = c.body;
    host.signature = c.signature;
    // `f` edits a state read afresh at the call, not the one the ribbon was drawn from, so two
    // changes between two frames build on each other instead of the second undoing the first.
    host.change = [self](const std::function<void(RibbonState&)>& f, gui::App& app) {
        (void)self.update(app, [&](Compose& m, Cx& mcx) {
            RibbonState s = ribbon_state(m);
            f(s);
            // The way back from ribbon_state(): a field that is read there but not copied here
            // would lose its change without any error.
            m.ribbon_tab = s.tab;
            m.show_bcc = s.show_bcc;
            m.table_picker_open = s.picker_open;
            m.table_rows = s.picker_rows;
            m.table_cols = s.picker_cols;
            mcx.notify();
        });
    };
    host.address_book = in_compose(self, [](Compose& m, gui::Window& w, Cx& mcx) { m.open_address_book(w, mcx); });
    host.check_names = in_compose(self, [](Compose& m, gui::Window&, Cx& mcx) { m.check_names(mcx); });
    host.attach = in_compose(self, [](Compose& m, gui::Window&, Cx& mcx) { m.attach_files(mcx); });
    // Unlike its neighbours this one does not go through in_compose: prompt_files takes the weak
    // handle itself and is called while no update of the window is open.
    host.pictures = [self](gui::Window&, gui::App& app) { prompt_files(self, app); };
    return ribbon(ribbon_state(c), host, width, window, cx.app);
}

// The width is that of recipient_button, so the subject field starts in line with the address
// fields above it.
gui::AnyElement label_text(const char* text) {
    auto box = gui::div().flex_none().w(84).text_size(gui::rems(0.875f)).child(gui::text(text));
    look::pad_x(box, 0.5f);
    return box;
}

// The label button of a recipient row: 84 pixels wide, it opens the
// address book, as all three do.
kit::Button recipient_button(const char* id, const char* label, gui::WeakEntity<Compose> self) {
    kit::Button button(id);
    button.size(kit::ButtonSize::Small)
        .label(label)
        .refine([](gui::StyleEdit& s) { s.w(gui::px(84)).flex_none(); })
        .on_click(in_compose(self, [](Compose& m, gui::Window& w, Cx& mcx) { m.open_address_book(w, mcx); }));
    return button;
}

// The button, then the field taking the rest of the row.
gui::AnyElement recipient_row(kit::Button button, const gui::Entity<kit::InputState>& input, const char* input_id) {
    // The zero minimum width lets the field become narrower than its content; without it a long
    // list of recipients could push the row past the window's edge.
    return gui::div()
        .flex_row()
        .items_center()
        .gap(gui::rems(0.5f))
        .child(std::move(button))
        .child(gui::div().flex_1().min_w(gui::px(0)).child(kit::input(input, input_id)));
}

} // namespace

// Builds the whole tree anew from the fields as they are now, so a method that changes one of them
// has to call cx.notify() for the change to be seen. The children are added from top to bottom,
// and the handlers get only the weak `self`, never `this`.
gui::AnyElement Compose::render(gui::Window& window, Cx& cx) {
    gui::App& app = cx.app;
    const auto& colors = kit::colors(app);
    auto self = cx.weak_entity();
    auto root = gui::div()
                    .id("compose")
                    .flex_col()
                    .size_full()
                    .key_context(kComposeContext)
                    .track_focus(focus_handle)
                    .bg(kit::col(colors.background))
                    .text_color(kit::col(colors.foreground));
    if (auto bar = window_bar(window, app))
        root.child(std::move(*bar));
    // The key reaches send() without passing the button, so the button's disabled state does not
    // stop it; a second send is stopped by the `sending` check at the top of send().
    root.on_action<SendMail>([self](const SendMail&, gui::Window&, gui::App& a) {
            (void)self.update(a, [](Compose& c, Cx& ccx) { c.send(ccx); });
        })
        .on_action<CheckNames>([self](const CheckNames&, gui::Window&, gui::App& a) {
            (void)self.update(a, [](Compose& c, Cx& ccx) { c.check_names(ccx); });
        });

    kit::Button send_button("send");
    send_button.disabled(sending)
        .refine([](gui::StyleEdit& s) { s.w(gui::px(72)).h(gui::px(92)).flex_none(); })
        .child(gui::div()
                   .flex_col()
                   .items_center()
                   .gap(gui::rems(0.25f))
                   .child(gui::svg().path("icons/send.svg").size(gui::rems(1.5f)))
                   .child(gui::div().text_size(gui::rems(0.875f)).child(gui::text("Odeslat"))))
        .on_click(in_compose(self, [](Compose& m, gui::Window&, Cx& mcx) { m.send(mcx); }));

    auto rows = gui::div()
                    .flex_col()
                    .flex_1()
                    .min_w(gui::px(0))
                    .gap(gui::rems(0.5f))
                    .child(recipient_row(recipient_button("to", "Komu…", self), to, "to-input"))
                    .child(recipient_row(recipient_button("cc", "Kopie…", self), cc, "cc-input"));
    // The flag decides only whether the row is drawn: written() reads the field either way.
    // add_recipient() sets the flag for a pick into this field, so that the new address is in
    // view.
    if (show_bcc)
        rows.child(recipient_row(recipient_button("bcc-field", "Skrytá…", self), bcc, "bcc-field-input"));
    rows.child(gui::div()
                   .flex_row()
                   .items_center()
                   .gap(gui::rems(0.5f))
                   .child(label_text("Předmět"))
                   .child(gui::div().flex_1().min_w(gui::px(0)).child(kit::input(subject, "subject"))));
    // Aligned to the top, so the send button stays where it is when the rows beside it grow
    // taller, as with the third address row.
    auto header = gui::div()
                      .id("compose-header")
                      .flex_row()
                      .flex_none()
                      .items_start()
                      .gap(gui::rems(0.75f))
                      .border_b(1)
                      .border_color(kit::col(colors.border))
                      .child(std::move(send_button))
                      .child(std::move(rows));
    look::pad(header, 0.75f);

    root.child(ribbon_of(*this, window.viewport_size().width, window, cx)).child(std::move(header));

    // Two lists share one row: `forwarded` goes into the draft's own attachments, `attachments` is
    // handed to Pending::make beside the draft. Either one alone is enough to show the row.
    if (!attachments.empty() || !forwarded.empty()) {
        auto files = gui::div().id("attached-files").flex_row().flex_wrap().flex_1().gap(gui::rems(0.5f));
        // The remove handler holds a position, not the file, so it fits only the list as drawn:
        // whatever changes the list must also have the window redrawn. The two id names keep card
        // 0 of this list apart from card 0 of the next.
        for (std::size_t i = 0; i < forwarded.size(); ++i)
            files.child(kit::AttachmentCard(gui::ElementId("forwarded", std::int64_t(i)))
                            .icon("paperclip")
                            .name(core_mail::mail::shown_file_name(forwarded[i].name, "příloha"))
                            .description(chips::size(forwarded[i].size))
                            .on_remove(in_compose(self, [i](Compose& m, gui::Window&, Cx& mcx) { m.remove_forwarded(i, mcx); })));
        for (std::size_t i = 0; i < attachments.size(); ++i)
            files.child(kit::AttachmentCard(gui::ElementId("attached", std::int64_t(i)))
                            .icon("paperclip")
                            .name(core_mail::mail::shown_file_name(attachments[i].name, "příloha"))
                            .description(chips::size(attachments[i].size))
                            .on_remove(in_compose(self, [i](Compose& m, gui::Window&, Cx& mcx) { m.remove_attachment(i, mcx); })));
        auto row = gui::div()
                       .id("attachments-row")
                       .flex_row()
                       .flex_none()
                       .items_center()
                       .gap(gui::rems(0.5f))
                       .border_b(1)
                       .border_color(kit::col(colors.border))
                       .child(label_text("Připojeno"))
                       .child(std::move(files));
        look::pad_x(row, 0.75f);
        look::pad_y(row, 0.5f);
        root.child(std::move(row));
    }
    // A greyed Send alone does not tell a server that is slow to take the
    // message from a window that stopped.
    if (sending) {
        auto line = gui::div()
                        .id("compose-sending")
                        .flex_none()
                        .text_size(gui::rems(0.875f))
                        .child(gui::text("Odesílání zprávy…"));
        look::pad_x(line, 0.75f);
        look::pad_y(line, 0.25f);
        root.child(std::move(line));
    }
    // One line serves the refusals from written(), a failed send and the outcome of the name
    // check; a later text takes the place of the earlier one.
    if (note) {
        auto line = gui::div()
                        .id("compose-note")
                        .flex_none()
                        .text_size(gui::rems(0.875f))
                        .text_color(kit::col(colors.red))
                        .child(gui::text(*note));
        look::pad_x(line, 0.75f);
        look::pad_y(line, 0.25f);
        root.child(std::move(line));
    }
    // The body takes the height the other parts leave. The zero minimum height lets it be lower
    // than its text, so a long message scrolls in here instead of pushing the header out of view.
    auto content = gui::div()
                       .id("compose-body")
                       .flex_col()
                       .flex_1()
                       .min_h(gui::px(0))
                       .overflow_y_scroll()
                       .child(gui::view(body));
    content.st().padding.top = content.st().padding.bottom = gui::rems(0.75f);
    content.st().padding.left = content.st().padding.right = gui::rems(1);
    return std::move(root).child(std::move(content)).child(kit::dialog_layer(window, app));
}

// The dialog answers through the callback, which may come after the compose window is gone; the
// weak handle then drops the pick.
void Compose::open_address_book(gui::Window& window, Cx& cx) {
    address_book_dialog(window, cx.app, account,
                      [self = cx.weak_entity()](addressbook::Field field, core_mail::mail::Address picked, gui::App& app) {
                          (void)self.update(app, [&](Compose& c, Cx& ccx) {
                              // The cast goes by number, so addressbook::Field and compose::Field
                              // must list their fields with the same values, or a pick would land
                              // in another row. A person without a name is passed on with an empty
                              // one.
                              c.add_recipient(Field(field), picked.name.value_or(std::string()), picked.email, ccx);
                          });
                      });
}

} // namespace durad_ui::compose

namespace durad_ui::chips {

// The size text of both kinds of attachment card, with a decimal comma as the window's Czech texts
// need.
std::string size(std::uint64_t bytes) {
    return core_base::text::size_text(
        bytes, {.kilobytes = core_base::text::SizeTextOptions::Kilobytes::Down, .decimal_mark = ','});
}

} // namespace durad_ui::chips
