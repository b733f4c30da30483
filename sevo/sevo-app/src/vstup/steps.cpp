// The sign-in view's operations: each one that talks to the server runs its
// blocking routine on a background worker and applies the one result back on
// the UI thread, to the attempt the view still waits for.
#include "sevo_app/ui/window/main_window.hpp"
#include "sevo_app/vstup/vstup.hpp"

#include "core_clients/native.hpp"
#include "core_clients/utf8.hpp"
#include "core_base/timeline.hpp"

#include <gui/window.hpp>

namespace sevo_app::vstup {

namespace si = soubory::sign_in;

namespace {

// Gives a reference into the field's own text, so code that changes the field or sends the text to
// a worker has to copy it first.
const std::string& text_of(const Vstup::Field& field, gui::App& app) {
    return field.read(app).text;
}

void clear_field(const Vstup::Field& field, gui::App& app) {
    (void)field.update(app, [](input::Field& f, gui::Context<input::Field>& fcx) {
        f.set_text(std::string(), fcx);
    });
}

// Runs `work` on a background worker and hands its result to `apply` on the
// UI thread, while the view lives and still waits for this attempt.
template <class R, class Work, class Apply>
void start_worker(gui::Context<Vstup>& cx, std::uint64_t attempt, Work work, Apply apply) {
    // The queued job holds the view weakly: it does not keep it alive, and a result for a view
    // that is gone has nowhere to land.
    auto view = cx.weak_entity();
    cx.app
        .background<R>(std::function<R()>([work = std::move(work)]() mutable {
                           SEVO_STAMP("job: start");
                           R result = work();
                           SEVO_STAMP("job: end");
                           return result;
                       }),
                       [view, attempt, apply](R result, gui::App& app) mutable {
                           SEVO_STAMP("result: taken");
                           (void)view.update(app, [&](Vstup& v, gui::Context<Vstup>& vcx) {
                               // A closed window's view lives on until the loop
                               // lets the window go; a result that reaches it
                               // meanwhile is dropped: the user left the sign-in.
                               if (v.attempt != attempt || v.claim->taken() || !app.window(v.window))
                                   return;
                               // The result is moved into the handler, which changes only the
                               // step, the error and the fields. The notify after it repaints for
                               // every handler, so the *_done methods do not call notify
                               // themselves.
                               apply(v, std::move(result), vcx);
                               vcx.notify();
                           });
                       })
        .detach();
}

} // namespace

// Acts on the current step alone. Loading, Browser and Failed match no branch, and neither does
// Choose without a password, so a repeated submit during a request starts nothing.
void Vstup::submit(gui::Window& window, gui::Context<Vstup>& cx) {
    if (std::holds_alternative<Step::Code>(step))
        send_code(cx);
    else if (const auto* c = std::get_if<Step::Choose>(&step); c && c->offer.password)
        sign_in_password(cx);
    else if (std::holds_alternative<Step::Server>(step))
        submit_server(window, cx);
}

void Vstup::submit_server(gui::Window& window, gui::Context<Vstup>& cx) {
    // A text that gives no address leaves the step at Server, with the field still drawn and the
    // message under it.
    auto address = core_clients::native::address(text_of(server_field, cx.app));
    if (!address) {
        error = "Tohle není adresa serveru.";
        cx.notify();
        return;
    }
    // The load replaces the Server step, whose field is then no longer drawn, so the focus moves
    // to the view's root, where the submit action is handled.
    load_options(*address, cx);
    window.focus(focus);
}

void Vstup::load_options(const std::string& address, gui::Context<Vstup>& cx) {
    // Read before the step is overwritten on the next line. It decides where a failure leads: back
    // to the address field, or to the retry button of Step::Failed.
    const bool from_server = std::holds_alternative<Step::Server>(step);
    step = Step::Loading{};
    error.reset();
    // The attempt is raised as the job starts and its new value travels with the job. If this load
    // is number 1 and another job starts as number 2, the result carrying 1 no longer matches and
    // is dropped.
    start_worker<core_base::Result<si::Options, std::string>>(
        cx, ++attempt, [address] { return si::options(address); },
        [address, from_server](Vstup& v, auto result, gui::Context<Vstup>& vcx) {
            v.options_done(address, from_server, std::move(result), vcx);
        });
    cx.notify();
}

void Vstup::options_done(const std::string& address, bool from_server,
                         core_base::Result<si::Options, std::string> result,
                         gui::Context<Vstup>& cx) {
    if (result) {
        server = address;
        Offer offer{std::move(result->providers), result->password};
        // Choose must offer at least one way in: with no providers the password form is shown even
        // if the server did not announce it. Providers empty and password false thus become
        // password true.
        offer.password = offer.password || offer.providers.empty();
        step = Step::Choose{std::move(offer)};
        return;
    }
    error = std::move(result).error();
    if (from_server) {
        // The field gets back the address that was really tried, as native::address returned it,
        // which may differ from what was typed.
        step = Step::Server{};
        (void)server_field.update(cx.app, [&](input::Field& f, gui::Context<input::Field>& fcx) {
            f.set_text(address, fcx);
        });
    } else {
        step = Step::Failed{address};
    }
}

void Vstup::sign_in_password(gui::Context<Vstup>& cx) {
    const auto* choose = std::get_if<Step::Choose>(&step);
    if (!server || !choose)
        return;
    // The name is trimmed but the password is taken exactly as typed, so " user " is sent as
    // "user" while spaces in a password count. render_step tests the same two conditions before it
    // draws an active button.
    std::string name(core_clients::trim_space(text_of(user_field, cx.app)));
    std::string password = text_of(password_field, cx.app);
    if (name.empty() || password.empty())
        return;
    // `choose` points into `step`, so the offer is copied before the assignment to Loading
    // destroys what it points at. The copy goes with the result handler, and a failure can then
    // show the same choices again.
    Offer offer = choose->offer;
    std::string address = *server;
    step = Step::Loading{};
    error.reset();
    start_worker<core_base::Result<si::SignInStep, std::string>>(
        cx, ++attempt,
        [address, name = std::move(name), password = std::move(password)] {
            return si::password(address, name, password);
        },
        [address, offer = std::move(offer)](Vstup& v, auto result, gui::Context<Vstup>& vcx) {
            v.password_done(address, offer, std::move(result), vcx);
        });
    cx.notify();
}

// There are three ways out: an error returns to the choices with the password field emptied and
// the name kept, a second factor leads to the code step, and a ticket goes to finish.
void Vstup::password_done(const std::string& address, Offer offer,
                          core_base::Result<si::SignInStep, std::string> result,
                          gui::Context<Vstup>& cx) {
    if (!result) {
        step = Step::Choose{std::move(offer)};
        error = std::move(result).error();
        clear_field(password_field, cx.app);
        return;
    }
    if (auto* second = std::get_if<si::SignInStep::SecondFactor>(&result->step)) {
        // The pending value must stay with the step: send_code passes it to second_factor together
        // with the typed code.
        step = Step::Code{std::move(offer), std::move(second->pending)};
        return;
    }
    finish(address, std::get<si::SignInStep::Signed>(result->step).ticket, cx);
}

void Vstup::sign_in_browser(std::size_t index, gui::Context<Vstup>& cx) {
    const auto* choose = std::get_if<Step::Choose>(&step);
    // The index was captured when the button was drawn, so it is checked against the offer held
    // now.
    if (!server || !choose || index >= choose->offer.providers.size())
        return;
    Offer offer = choose->offer;
    si::Provider provider = offer.providers[index];
    std::string address = *server;
    // Each browser sign-in gets a flag of its own. A cancelled job may still be running with its
    // old flag set to true, and the new one must start at false. Shared ownership lets the worker
    // read it after the view has let go.
    cancel = std::make_shared<std::atomic<bool>>(false);
    error.reset();
    // The offer is copied into the step here because the original is moved into the result handler
    // below; cancel_browser takes its choices from this copy.
    step = Step::Browser{offer};
    start_worker<core_base::Result<si::DeviceTicket, std::string>>(
        cx, ++attempt,
        [address, provider = std::move(provider), flag = cancel] {
            return si::walk(address, provider, flag);
        },
        [address, offer = std::move(offer)](Vstup& v, auto result, gui::Context<Vstup>& vcx) {
            v.browser_done(address, offer, std::move(result), vcx);
        });
    cx.notify();
}

void Vstup::cancel_browser(gui::Context<Vstup>& cx) {
    if (auto flag = std::move(cancel)) {
        cancel.reset();
        flag->store(true);
    }
    // Only a sign-in still waiting for the browser returns to the choices and gives up its attempt
    // number. In another step the number stays, so a running job's result is still accepted.
    if (auto* browser = std::get_if<Step::Browser>(&step)) {
        Offer offer = std::move(browser->offer);
        step = Step::Choose{std::move(offer)};
        // The cancelled sign-in still ends with a result; the view no longer
        // waits for it: applied, it would end a browser sign-in started
        // since, or sign in the user who asked not to be.
        ++attempt;
    }
    cx.notify();
}

void Vstup::browser_done(const std::string& address, Offer offer,
                         core_base::Result<si::DeviceTicket, std::string> result,
                         gui::Context<Vstup>& cx) {
    // The job has ended, so there is nothing left to cancel, and the destructor finds no flag to
    // set.
    cancel.reset();
    if (!result) {
        step = Step::Choose{std::move(offer)};
        std::string sentence = std::move(result).error();
        // An empty error text means a return to the choices with no message shown.
        if (sentence.empty())
            error.reset();
        else
            error = std::move(sentence);
        return;
    }
    finish(address, *result, cx);
}

void Vstup::send_code(gui::Context<Vstup>& cx) {
    const auto* code_step = std::get_if<Step::Code>(&step);
    if (!server || !code_step)
        return;
    std::string code(core_clients::trim_space(text_of(code_field, cx.app)));
    if (code.empty())
        return;
    Offer offer = code_step->offer;
    // Copied for both closures: the worker sends it, and the result handler needs it again to
    // rebuild the code step after a refusal.
    std::string pending = code_step->pending;
    std::string address = *server;
    step = Step::Loading{};
    error.reset();
    start_worker<core_base::Result<si::DeviceTicket, std::string>>(
        cx, ++attempt,
        [address, pending, code = std::move(code)] {
            return si::second_factor(address, pending, code);
        },
        [address, offer = std::move(offer), pending](Vstup& v, auto result,
                                                     gui::Context<Vstup>& vcx) {
            v.code_done(address, offer, pending, std::move(result), vcx);
        });
    cx.notify();
}

void Vstup::code_done(const std::string& address, Offer offer, std::string pending,
                      core_base::Result<si::DeviceTicket, std::string> result,
                      gui::Context<Vstup>& cx) {
    if (!result) {
        // The step returns with the same pending value, so the next code typed continues this
        // sign-in without asking for the password again.
        step = Step::Code{std::move(offer), std::move(pending)};
        error = std::move(result).error();
        clear_field(code_field, cx.app);
        return;
    }
    finish(address, *result, cx);
}

void Vstup::finish(const std::string& address, const si::DeviceTicket& ticket,
                   gui::Context<Vstup>& cx) {
    // The claim is taken before anything is stored or opened; when take() fails, the ticket is
    // neither kept nor handed over.
    if (!claim->take())
        return;
    // Kept on a thread of its own: the credential store's call over the
    // session bus (and its unlock prompt, when the store is locked) would
    // hold the UI thread, and the main window would wait for it.
    si::keep("sevo", address, ticket);
    // Moving out of an optional leaves it engaged with a moved-from string, so the reset is what
    // really empties `join`.
    std::optional<std::string> taken = std::move(join);
    join.reset();
    const gui::WindowId own = window;
    // The deferred step carries copies of all it needs and does not touch the view, which is still
    // inside its own update here.
    cx.app.defer(
        [address, ticket, taken = std::move(taken), own, then = signed_in](gui::App& app) mutable {
            SEVO_STAMP("ticket: handed over");
            if (then)
                then(app, address, ticket, std::move(taken));
            else
                ui::open_main_window(app, address, ticket, std::move(taken));
            // This window closes last, after the handover, so on the default path the main window
            // has been asked for before the sign-in goes away.
            app.close_window(own);
        });
}

// Depends on the step already being set: outside Server the address field is not drawn, and the
// root takes the focus so that key actions reach the view.
void Vstup::focus_first(gui::Window& window, gui::Context<Vstup>& cx) {
    if (std::holds_alternative<Step::Server>(step))
        window.focus(server_field.read(cx.app).focus);
    else
        window.focus(focus);
}

} // namespace sevo_app::vstup
