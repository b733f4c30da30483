// The account page of the "Soubor" tab: the shown accounts with their state,
// the account buttons and the signature editor.
#include "durad_ui/account_page.hpp"

#include <utility>
#include <vector>

#include <gui/div.hpp>
#include <gui/text_element.hpp>
#include <kit/dialog.hpp>
#include <kit/theme.hpp>
#include <richtext/editor.hpp>
#include <richtext_model/html.hpp>
#include <richtext_model/model.hpp>
#include <scribola_engine/session.hpp>

#include "core_mail/signature.hpp"
#include "core_telemetry/log.hpp"
#include "durad_ui/folders.hpp"
#include "durad_ui/panes.hpp"
#include "durad_ui/runtime.hpp"
#include "look.hpp"

namespace durad_ui::window {

// The editor's content is replaced as a whole, whichever account it belonged to, so the caller
// must first make sure that the HTML is that of the account now chosen. An absent value and a
// failed read arrive here alike, as no HTML.
void signature_loaded(const gui::Entity<richtext::RichText>& editor, const std::optional<std::string>& html,
                      gui::App& app) {
    // No signature: a new document, whose built-in styles headings and
    // quoting apply.
    scribola_doc::Document doc = html ? richtext_model::html::read(*html) : scribola_doc::Document::new_();
    // The editor's own styles lie under what the HTML sets, as in a message.
    richtext_model::default_styles(doc);
    // The document is moved into the model first and the editor reset after it, within one update,
    // so that the reset already meets the new document.
    editor.update(app, [&](richtext::RichText& rt, richtext::RichText::Cx& cx) {
        rt.model.load(std::move(doc));
        rt.reset(cx);
    });
}

// Takes the failure's text, or none when the save succeeded. A failure ends in the journal and
// nothing is returned to act on.
void signature_kept(const std::optional<std::string>& failure) {
    if (failure)
        SEVO_WARN("durad_ui::window", "the signature was not kept: " + *failure);
}

// Marks the account as chosen at once and fetches its signature in the background, so until the
// read ends the editor still holds what it held before.
void choose_account(MailWindow& mw, std::size_t index, MailWindow::Cx& cx) {
    mw.selected_account = index;
    cx.notify();
    // The index is kept and the repaint asked for even when it lies past the end of the list. Only
    // the read of a signature needs a real account.
    if (index >= mw.accounts.size())
        return;
    auto account = mw.accounts[index];
    const account::Account& a = account.read(cx.app);
    // The task takes its own copies of the cache handle and the id, so it does not reach into the
    // account entity while it runs.
    auto load = runtime::Runtime::global(cx.app).spawn(
        [cache = a.cache, id = a.id] { return core_mail::signature::load(cache, id); });
    // The callback holds the window weakly: a read still under way does not keep a closed window
    // alive, and its result is then dropped.
    runtime::run<std::optional<std::string>>(
        cx.app, load,
        [handle = cx.weak_entity(), account](runtime::Outcome<std::optional<std::string>> outcome, gui::App& app) {
            auto w = handle.upgrade();
            if (!w)
                return;
            // Accounts are compared, not positions. With A chosen and then B before A's read ends,
            // A's result finds B chosen and is dropped, and B's own read fills the editor.
            const MailWindow& now = w->read(app);
            // Another account chosen meanwhile keeps its own signature.
            if (now.chosen_account() != account)
                return;
            // A failed read shows as no signature.
            signature_loaded(now.signature, outcome ? *outcome : std::nullopt, app);
        })
        .detach();
}

// Writes the editor's content for the account chosen at the moment of the call. The HTML is made
// before the task starts, so typing that goes on during the save is not part of it.
void save_signature(MailWindow& mw, MailWindow::Cx& cx) {
    auto account = mw.chosen_account();
    if (!account)
        return;
    const account::Account& a = account->read(cx.app);
    const auto& model = mw.signature.read(cx.app).model;
    // An empty editor is saved as an empty string instead of the markup of an empty document. The
    // save still runs, so clearing the text reaches the store too.
    std::string html = model.is_empty() ? std::string() : richtext_model::html::write(model.session().document, false).html;
    // The engine's own text of a failure: the journal gets it, nothing shows.
    auto save = runtime::Runtime::global(cx.app).spawn([cache = a.cache, id = a.id, html = std::move(html)] {
        return window::detail::logged_text(core_mail::signature::save(cache, id, html));
    });
    // Unlike the read in choose_account, the result touches no window, so no handle is held and a
    // failure is logged even after the window has closed.
    runtime::run<void>(cx.app, save, [](runtime::Outcome<void> outcome, gui::App&) {
        signature_kept(outcome ? std::nullopt : std::optional<std::string>(outcome.error()));
    }).detach();
}

// Only asks. The removal itself is the host's callback, run on confirmation, and the list of
// accounts is not changed here. Without a chosen account or a callback no dialog opens.
void ask_remove_account(MailWindow& mw, gui::Window& w, MailWindow::Cx& cx) {
    auto account = mw.chosen_account();
    if (!account || !mw.on_remove_account)
        return;
    auto titles = account_names(mw.accounts, cx.app);
    // A chosen account implies that selected_account is set, which makes the dereference valid.
    // Should there be fewer titles than accounts, the question is asked without a name.
    std::string title = *mw.selected_account < titles.size() ? titles[*mw.selected_account] : std::string();
    // The dialog keeps the account itself, not its index, so confirming removes the account that
    // was named even if another row was chosen or the list changed in the meantime.
    kit::confirm(w, cx.app, "", "Odebrat účet " + title + "?", "Odebrat",
                 [remove = mw.on_remove_account, account = *account](gui::Window&, gui::App& app) {
                     (*remove)(account, app);
                 });
}

namespace {

// Connecting and connected have fixed texts. Any other state shows the trouble's words, so an
// expired sign-in reads "Přihlášení vypršelo", and a status that carries no trouble gives an empty
// text.
std::string state_text(const account::Account& a) {
    switch (link(a.status)) {
    case Link::Connecting: return "Připojování";
    case Link::Connected: return "Připojeno";
    default: break;
    }
    return account::trouble_text(a.status).value_or("");
}

} // namespace

// Builds the page anew from the window's present state. What a click changes shows after the next
// notify, as choose_account does it.
gui::AnyElement account_page(MailWindow& mw, gui::Window&, MailWindow::Cx& cx) {
    gui::App& app = cx.app;
    const auto& c = kit::colors(app);
    auto handle = cx.weak_entity();
    // Wraps an action on the window into a click handler. The handler holds the window weakly, so
    // a click that outlives it does nothing.
    auto in_window = [handle](auto f) {
        return [handle, f](gui::Window& w, gui::App& a) {
            if (auto mw = handle.upgrade())
                mw->update(a, [&](MailWindow& m, MailWindow::Cx& mcx) { f(m, w, mcx); });
        };
    };
    const bool chosen = mw.chosen_account().has_value();
    auto titles = account_names(mw.accounts, app);

    auto button = [](const char* id, const char* label) {
        kit::Button b(id);
        b.size(kit::ButtonSize::Small).label(label);
        return b;
    };
    kit::Button add = button("account-new", "Nový…");
    add.disabled(!mw.on_add_account);
    // The handler dereferences the host's callback, so it is attached only when there is one;
    // otherwise the button stays disabled.
    if (mw.on_add_account)
        add.on_click([cb = mw.on_add_account](gui::Window&, gui::App& a) { (*cb)(a); });
    kit::Button remove = button("account-remove", "Odebrat");
    // The same two conditions that ask_remove_account checks again when it is called.
    remove.disabled(!chosen || !mw.on_remove_account)
        .on_click(in_window([](MailWindow& m, gui::Window& w, MailWindow::Cx& mcx) { ask_remove_account(m, w, mcx); }));
    auto buttons = gui::div()
                       .flex_row()
                       .gap(gui::rems(0.5f))
                       .child(std::move(add))
                       .child(button("account-repair", "Opravit…").disabled())
                       .child(button("account-change", "Změnit…").disabled())
                       .child(button("account-default", "Nastavit jako výchozí").disabled())
                       .child(std::move(remove));

    auto list = gui::div().id("accounts").flex_col().border(1).border_color(kit::col(c.border));
    // Rows pair accounts with titles by position, and the shorter list ends the loop: three
    // accounts with two titles would give two rows.
    for (std::size_t i = 0; i < mw.accounts.size() && i < titles.size(); ++i) {
        const account::Account& a = mw.accounts[i].read(app);
        auto row = gui::div()
                       .id(gui::ElementId("account", int64_t(i)))
                       .flex_row()
                       .w_full()
                       .items_center()
                       .gap(gui::rems(1))
                       .cursor_pointer()
                       .child(gui::div().flex_1().truncate().child(gui::text(titles[i])))
                       .child(gui::div()
                                  .id(gui::ElementId("account-state", int64_t(i)))
                                  .text_color(kit::col(c.muted_foreground))
                                  .child(gui::text(state_text(a))));
        look::pad_x(row, 0.75f);
        look::pad_y(row, 0.5f);
        // The test of chosen comes first because selected_account may be unset, and dereferencing
        // it then would be undefined.
        if (chosen && *mw.selected_account == i)
            row.bg(kit::col(c.list_active));
        else
            row.hover([h = kit::col(c.list_hover)](gui::StyleEdit& s) { s.bg(h); });
        // The row remembers its position, not its account. The list may have become shorter by the
        // time of the click, which the bounds check in choose_account covers.
        row.on_click([handle, i](const gui::ClickEvent&, gui::Window&, gui::App& a) {
            if (auto m = handle.upgrade())
                m->update(a, [&](MailWindow& mwin, MailWindow::Cx& mcx) { choose_account(mwin, i, mcx); });
        });
        list.child(std::move(row));
    }

    auto page = gui::div()
                    .id("account-page")
                    .flex_col()
                    .flex_1()
                    .min_h(0)
                    .overflow_y_scroll()
                    .gap(gui::rems(1))
                    .child(gui::div().text_size(gui::rems(1.5f)).child(gui::text("Nastavení účtu")))
                    .child(gui::div()
                               .flex_col()
                               .max_w(720)
                               .gap(gui::rems(0.5f))
                               .child(std::move(buttons))
                               .child(std::move(list)));
    look::pad(page, 2);
    // All accounts share the one editor entity, filled by signature_loaded. Without a chosen
    // account there is nothing to save to, so the whole section is left out.
    if (chosen) {
        // The signature is formatted with the editor's own keys; the page
        // keeps no formatting buttons of its own.
        auto editor = gui::div()
                          .id("signature-editor")
                          .min_h(140)
                          .border(1)
                          .border_color(kit::col(c.border))
                          .child(gui::view(mw.signature));
        look::pad(editor, 0.5f);
        kit::Button save("save-signature");
        // The account is looked up on the click, not when the page was built.
        save.primary().size(kit::ButtonSize::Small).label("Uložit").on_click(
            in_window([](MailWindow& m, gui::Window&, MailWindow::Cx& mcx) { save_signature(m, mcx); }));
        page.child(gui::div()
                       .flex_col()
                       .max_w(720)
                       .gap(gui::rems(0.5f))
                       .child(gui::div().text_size(gui::rems(1.125f)).child(gui::text("Podpis")))
                       .child(std::move(editor))
                       .child(gui::div().flex_row().items_center().child(std::move(save))));
    }
    return page;
}

} // namespace durad_ui::window
