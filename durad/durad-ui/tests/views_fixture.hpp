/*
 * Wraps the mail fixture with one shown window and the helpers that drive it. A test fills shown
 * with show or open_body, then acts through press, set_status or change, and each of those ends in
 * redraw. press needs a shown window and change needs the mw that show sets, so neither works
 * before that call.
 */
#pragma once
// The mail window, or any element, as the root of a headless window, with
// the kit set up, the icons answered, and accounts whose state the tests set.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gui/div.hpp>
#include <kit/dialog.hpp>
#include <kit/kit.hpp>

#include "durad_ui/window.hpp"
#include "mail_fixture.hpp"

namespace views_fixture {

using core_mail::mail::Mailbox;
using durad_ui::window::MailWindow;
using mail_fixture::box;
using Status = core_mail::session::Status;

// Sets counts only and creates no messages: folder_of("in", "inbox", 2, 1) reports two mails, one
// unread, while the list stays as the test fills it. The two counts are not checked against each
// other.
inline Mailbox folder_of(std::string id, std::optional<std::string> role, std::uint64_t total, std::uint64_t unread,
                std::optional<std::string> parent = std::nullopt) {
    Mailbox m = box(std::move(id), std::move(role));
    m.total_emails = total;
    m.unread_emails = unread;
    m.parent_id = std::move(parent);
    return m;
}

// The mail window as the root of a window of its own, with the dialog layer.
struct MailRoot {
    gui::Entity<MailWindow> mail;
    gui::AnyElement render(gui::Window& w, gui::Context<MailRoot>& cx) {
        return gui::div()
            .size_full()
            .flex_col()
            .child(gui::view(mail))
            .child(kit::dialog_layer(w, cx.app));
    }
};

// The closure runs again on each render, so what it captures by reference must live as long as the
// window. There is no dialog layer here.
struct BodyRoot {
    std::function<gui::AnyElement(gui::Window&, gui::App&)> body;
    gui::AnyElement render(gui::Window& w, gui::Context<BodyRoot>& cx) {
        return gui::div().size_full().flex_col().child(body(w, cx.app));
    }
};

struct ViewsFixture : mail_fixture::Mail {
    ViewsFixture() {
        kit::init(app());
        // substr from 0 accepts paths shorter than the six characters of the prefix; they simply
        // compare unequal and get no asset.
        app().set_asset_source([](std::string_view path) -> std::optional<std::string> {
            if (path.substr(0, 6) != "icons/")
                return std::nullopt;
            return std::string("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 16 16'/>");
        });
    }
    gui::Entity<MailWindow> mw;
    // Empty until the first show or open_body. A second call replaces the window, so a reference
    // returned earlier no longer stands for the old one.
    std::optional<gui::TestWindow> shown;

    gui::TestWindow& show(std::vector<AccountHandle> accounts, gui::Size size = {1280, 720}) {
        mw = mail_window(std::move(accounts));
        // mw is assigned before this line because the root takes its own copy of the handle; both
        // then refer to the same mail window.
        shown.emplace(test.open_window<MailRoot>(size, [m = mw](gui::Window&, gui::Context<MailRoot>&) { return MailRoot{m}; }));
        return *shown;
    }
    // Any element as the window's content.
    gui::TestWindow& open_body(std::function<gui::AnyElement(gui::Window&, gui::App&)> body,
                               gui::Size size = {1280, 400}) {
        shown.emplace(test.open_window<BodyRoot>(size, [body](gui::Window&, gui::Context<BodyRoot>&) {
            return BodyRoot{body};
        }));
        return *shown;
    }
    // A click, and what it makes redrawn.
    void press(std::string_view id) {
        shown->click(id);
        redraw();
    }
    void set_status(const AccountHandle& a, Status s) {
        apply(a, std::move(s));
        redraw();
    }
    void change(std::function<void(MailWindow&, MailWindow::Cx&)> f) {
        // notify is called for the test, so f need not do it. The redraw waits until update has
        // returned, so pending tasks do not run in the middle of f's change.
        mw.update(app(), [&](MailWindow& m, MailWindow::Cx& cx) {
            f(m, cx);
            cx.notify();
        });
        redraw();
    }
    void redraw() {
        // Pending tasks run before drawing, so the picture includes what they changed. Without a
        // window only the tasks run.
        test.run_until_parked();
        if (shown)
            shown->draw();
    }
    const MailWindow& window() { return mw.read(app()); }
};

inline const Status kLinkConnecting{Status::Kind::Connecting, std::nullopt};
inline const Status kLinkReady{Status::Kind::Ready, std::nullopt};

} // namespace views_fixture
