// The mail sign-in dialog's actions and the results of its operations. An
// operation runs on the mail runtime with copies of what it needs; its result
// comes back to the UI thread and is applied only while it is the answer of
// the operation started last: a sign-in that finishes after Back, or after
// another was started, changes nothing. Secrets are stored here, on the UI
// thread.
#include <algorithm>
#include <span>

#include "core_base/credentials.hpp"
#include "core_base/text.hpp"
#include "durad_ui/account.hpp"
#include "durad_ui/accounts.hpp"
#include "durad_ui/runtime.hpp"
#include "durad_ui/sign_in.hpp"
#include "durad_ui/ui.hpp"
#include "http/client.hpp"
#include "http/tls_config.hpp"

namespace durad_ui::sign_in {

namespace {

namespace native = core_clients::native;
using Failure = native::Error;
using core_base::text::trim_white_space;

constexpr const char* kNoServerAddress = "Zadejte adresu serveru.";
constexpr const char* kPortNotNumber = "Port musí být číslo.";
constexpr const char* kNoHost = "Zadejte server.";
constexpr const char* kNothingFound = "Nastavení serveru se nepodařilo najít.";
constexpr const char* kNotOffered = "Tento server přihlášení pro aplikace nenabízí.";
constexpr const char* kSessionNotKept = "Přihlášení se nepodařilo uložit do úložiště systému.";
constexpr const char* kPasswordNotKept = "Heslo se nepodařilo uložit do úložiště systému.";
// The browser shows the same page whether the provider gave a code or refused:
// what happened is told in the dialog.
constexpr const char* kBrowserPage = "Přihlášení proběhlo. Vraťte se do aplikace Pošta.";

void wipe(std::string& secret) {
    volatile char* p = secret.data();
    for (std::size_t i = 0; i < secret.size(); ++i)
        p[i] = 0;
    secret.clear();
}

// A copy of a secret that is wiped when it goes.
struct Secret {
    std::string value;
    explicit Secret(std::string v) : value(std::move(v)) {}
    Secret(const Secret&) = default;
    Secret& operator=(const Secret&) = delete;
    ~Secret() { wipe(value); }
};

std::span<const std::uint8_t> bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The team-server requests block on an HTTP client of their own, made on
// the runtime's thread with the process's TLS set-up.
http::Client web() { return http::Client(http::tls::sign_in_tls_config()); }

// Runs `operation` (giving a Result<T, Failure>) on the mail runtime and
// hands its result to `apply` on the UI thread while the dialog lives; a task
// that did not run to its end shows the runtime's text.
template <class T, class Op, class Apply>
void start(gui::Context<SignIn>& cx, std::uint64_t attempt, Op operation, Apply apply) {
    using Inner = core_base::Result<T, Failure>;
    auto& rt = runtime::Runtime::global(cx.app);
    auto join = rt.spawn([op = std::move(operation)]() mutable -> core_base::Result<Inner, std::string> {
        return op();
    });
    auto dialog = cx.weak_entity();
    runtime::run<Inner>(cx.app, join,
                        [dialog, attempt, apply = std::move(apply)](runtime::Outcome<Inner> outcome, gui::App& app) mutable {
                            (void)dialog.update(app, [&](SignIn& d, gui::Context<SignIn>& dcx) {
                                // Gone back, or started another since: what
                                // the dialog shows belongs to that, and an
                                // answer of before would move it to a step
                                // or a message the user left (a browser
                                // sign-in gone back from was told to stop).
                                // A closed window's dialog lives on until the
                                // loop lets the window go; an answer reaching
                                // it meanwhile keeps no password and adds no
                                // account.
                                if (d.attempt != attempt || !app.window(d.window))
                                    return;
                                d.busy = false;
                                if (!outcome) {
                                    d.error = std::move(outcome.error());
                                } else if (!*outcome) {
                                    std::string words = accounts::words(outcome->error());
                                    d.error = words.empty() ? std::nullopt : std::optional(std::move(words));
                                } else if constexpr (std::is_void_v<T>) {
                                    apply(d, dcx);
                                } else {
                                    apply(d, std::move(**outcome), dcx);
                                }
                                dcx.notify();
                            });
                        })
        .detach();
}

void set_text(const SignIn::Field& field, std::string text, gui::App& app) {
    (void)field.update(app, [&](kit::InputState& s, gui::Context<kit::InputState>& fcx) {
        s.set_value(std::move(text), fcx);
    });
}

} // namespace

core_base::Result<core_mail::discover::Found, Failure> discover(const std::string& address) {
    auto net = core_mail::discover::system_net();
    auto found = core_mail::discover::find(address, *net);
    if (!found)
        return core_base::err(Failure{Failure::Kind::Other, std::nullopt, account::words(found.error())});
    return std::move(*found);
}

SignIn SignIn::make(std::string service, bool can_cancel, std::optional<std::string> start,
                    gui::Window& window, gui::Context<SignIn>& cx) {
    SignIn d;
    auto field = [&](bool masked) {
        kit::InputOptions options;
        options.masked = masked;
        return kit::InputState::create(cx.app, options);
    };
    d.address_field = field(false);
    d.core_name_field = field(false);
    d.core_password_field = field(true);
    d.code_field = field(false);
    d.password_field = field(true);
    d.imap_host_field = field(false);
    d.imap_port_field = field(false);
    d.smtp_host_field = field(false);
    d.smtp_port_field = field(false);
    d.user_field = field(false);
    if (start)
        set_text(d.address_field, *start, cx.app);

    // Enter runs the field's action; a change only redraws (the buttons
    // follow the text).
    using Action = void (SignIn::*)(gui::Context<SignIn>&);
    auto listen = [&](const Field& f, Action action) {
        d.subscriptions.push_back(cx.subscribe<kit::InputEvent>(
            f, [action](SignIn& s, const kit::InputEvent& e, gui::Context<SignIn>& scx) {
                if (e.kind == kit::InputEvent::Kind::PressEnter)
                    (s.*action)(scx);
                else if (e.kind == kit::InputEvent::Kind::Change)
                    scx.notify();
            }));
    };
    listen(d.address_field, &SignIn::submit);
    listen(d.core_name_field, &SignIn::sign_in_password);
    listen(d.core_password_field, &SignIn::sign_in_password);
    listen(d.code_field, &SignIn::verify_code);
    // Enter in the password connects.
    listen(d.password_field, &SignIn::connect);

    d.service = std::move(service);
    d.can_cancel = can_cancel;
    d.window = window.id();
    d.operations.discover = [](const std::string& address) { return sign_in::discover(address); };
    d.operations.test_account = [](std::string user, std::string password, core_mail::account::Endpoint settings) {
        return sign_in::test_account(std::move(user), std::move(password), std::move(settings));
    };
    if (start)
        cx.defer([](SignIn& s, gui::Context<SignIn>& scx) { s.submit(scx); });
    return d;
}

SignIn::~SignIn() {
    if (cancel)
        cancel->store(true);
}

std::string SignIn::text(const Field& field, gui::App& app) const { return ui::input_text(field.read(app)); }

std::uint64_t SignIn::begin(gui::Context<SignIn>& cx) {
    busy = true;
    error.reset();
    cx.notify();
    return ++attempt;
}

void SignIn::focus(const Field& field, gui::Context<SignIn>& cx) {
    if (gui::Window* w = cx.app.window(window))
        field.read(cx.app).focus(*w);
}

void SignIn::submit(gui::Context<SignIn>& cx) {
    // The address is read on the first step only: elsewhere its field is
    // not shown, and a start deferred from the dialog's making that comes
    // once the user has moved on would take the dialog away from its step.
    if (!std::holds_alternative<Step::Start>(step))
        return;
    const std::string typed(trim_white_space(text(address_field, cx.app)));
    if (typed.empty())
        return;
    if (typed.find('@') != std::string::npos && typed.find("://") == std::string::npos) {
        const bool is_hidden = std::any_of(hidden.begin(), hidden.end(), [&](const std::string& h) {
            return core_base::text::ascii_iequal(h, typed);
        });
        if (is_hidden) {
            cx.emit(SignInEvent{SignInEvent::Existing{typed}});
            return;
        }
        auto discover = operations.discover;
        start<core_mail::discover::Found>(
            cx, begin(cx), [discover, typed] { return discover(typed); },
            [typed](SignIn& d, core_mail::discover::Found found, gui::Context<SignIn>& dcx) {
                auto proposal = core_mail::discover::start(typed, found.outcome);
                if (proposal.nothing_found)
                    d.error = kNothingFound;
                set_text(d.imap_host_field, proposal.imap.host, dcx.app);
                set_text(d.imap_port_field, std::to_string(proposal.imap.port), dcx.app);
                set_text(d.smtp_host_field, proposal.smtp.host, dcx.app);
                set_text(d.smtp_port_field, std::to_string(proposal.smtp.port), dcx.app);
                set_text(d.user_field, proposal.imap.user, dcx.app);
                d.server = typed;
                d.step = Step::Mail{proposal.nothing_found, proposal.jmap_url, typed};
                d.focus(d.password_field, dcx);
            });
        return;
    }
    auto address = native::address(typed);
    if (!address) {
        error = kNoServerAddress;
        cx.notify();
        return;
    }
    server = *address;
    start<std::pair<std::string, native::Options>>(
        cx, begin(cx),
        [address = *address] {
            http::Client client = web();
            return native::options(client, address);
        },
        [](SignIn& d, std::pair<std::string, native::Options> offered, gui::Context<SignIn>& dcx) {
            auto& [base, options] = offered;
            if (options.providers.empty() && !options.password) {
                d.error = kNotOffered;
                return;
            }
            d.step = Step::Core{std::move(base), std::move(options.providers), options.password};
            d.focus(d.core_name_field, dcx);
        });
}

void SignIn::sign_in_password(gui::Context<SignIn>& cx) {
    const auto* core = std::get_if<Step::Core>(&step);
    if (!core || !core->password)
        return;
    std::string name(trim_white_space(text(core_name_field, cx.app)));
    Secret password(text(core_password_field, cx.app));
    if (name.empty() || password.value.empty())
        return;
    start<native::Signed>(
        cx, begin(cx),
        [base = core->server, name = std::move(name), password] {
            http::Client client = web();
            return native::password(client, base, name, password.value);
        },
        [base = core->server](SignIn& d, native::Signed signed_in, gui::Context<SignIn>& dcx) {
            if (auto* second = std::get_if<native::Signed::SecondFactor>(&signed_in.step)) {
                d.step = Step::Code{base, std::move(second->ticket)};
                d.focus(d.code_field, dcx);
                return;
            }
            auto& done = std::get<native::Signed::Done>(signed_in.step);
            d.save_credentials(base, {std::move(done.token), std::move(done.name)}, dcx);
        });
}

void SignIn::sign_in_provider(const native::Provider& provider, gui::Context<SignIn>& cx) {
    const auto* core = std::get_if<Step::Core>(&step);
    if (!core)
        return;
    cancel = std::make_shared<std::atomic<bool>>(false);
    start<std::pair<std::string, std::string>>(
        cx, begin(cx),
        [base = core->server, provider, flag = cancel, limits = operations.browser_limits] {
            http::Client client = web();
            return native::browser(client, base, provider, *flag, kBrowserPage, kBrowserPage, limits);
        },
        [base = core->server](SignIn& d, std::pair<std::string, std::string> session, gui::Context<SignIn>& dcx) {
            d.save_credentials(base, std::move(session), dcx);
        });
}

void SignIn::verify_code(gui::Context<SignIn>& cx) {
    const auto* code_step = std::get_if<Step::Code>(&step);
    if (!code_step)
        return;
    // As typed: the request reads the code without the spaces around it.
    std::string code = text(code_field, cx.app);
    start<std::pair<std::string, std::string>>(
        cx, begin(cx),
        [base = code_step->server, ticket = code_step->ticket, code = std::move(code)] {
            http::Client client = web();
            return native::second_factor(client, base, ticket, code);
        },
        [base = code_step->server](SignIn& d, std::pair<std::string, std::string> session, gui::Context<SignIn>& dcx) {
            d.save_credentials(base, std::move(session), dcx);
        });
}

core_base::Result<core_mail::account::Server, std::string>
SignIn::server_from(const std::string& user, const std::string& host_text, const std::string& port_text) {
    const std::string host = core_base::text::ascii_lower(trim_white_space(host_text));
    std::string_view port = trim_white_space(port_text);
    if (port.starts_with('+'))
        port.remove_prefix(1);
    std::uint32_t value = 0;
    bool number = !port.empty();
    for (char c : port) {
        if (c < '0' || c > '9' || (value = value * 10 + std::uint32_t(c - '0')) > 65535) {
            number = false;
            break;
        }
    }
    if (!number)
        return core_base::err(std::string(kPortNotNumber));
    if (host.empty())
        return core_base::err(std::string(kNoHost));
    const auto security =
        value == 143 || value == 587 ? core_mail::account::Security::StartTls : core_mail::account::Security::Tls;
    return core_mail::account::Server{host, std::uint16_t(value), security, user};
}

void SignIn::connect(gui::Context<SignIn>& cx) {
    const auto* mail = std::get_if<Step::Mail>(&step);
    if (!mail)
        return;
    Secret password(text(password_field, cx.app));
    if (password.value.empty())
        return;
    std::string user(trim_white_space(text(user_field, cx.app)));
    if (user.empty())
        user = mail->address;
    core_mail::account::Endpoint settings;
    if (mail->jmap) {
        settings = core_mail::account::Endpoint::jmap(*mail->jmap);
    } else {
        auto imap = server_from(user, text(imap_host_field, cx.app), text(imap_port_field, cx.app));
        auto smtp = imap ? server_from(user, text(smtp_host_field, cx.app), text(smtp_port_field, cx.app))
                         : core_base::Result<core_mail::account::Server, std::string>(core_base::err(std::string()));
        if (!imap || !smtp) {
            error = !imap ? imap.error() : smtp.error();
            cx.notify();
            return;
        }
        core_mail::account::Settings s;
        s.address = mail->address;
        s.imap = std::move(*imap);
        s.smtp = std::move(*smtp);
        settings = core_mail::account::Endpoint::imap(std::move(s));
    }
    auto test = operations.test_account;
    start<void>(
        cx, begin(cx), [test, user, password, settings] { return test(user, password.value, settings); },
        [address = mail->address, user, password, settings](SignIn& d, gui::Context<SignIn>& dcx) {
            const std::string key = core_mail::account::mailbox_key(address, settings);
            if (!core_base::credentials::put(d.service, key, bytes(password.value))) {
                d.error = kPasswordNotKept;
                return;
            }
            // The typed password leaves the field once it is stored, so
            // that no copy stays in the dialog.
            set_text(d.password_field, {}, dcx.app);
            core_mail::account::Saved saved;
            saved.server = key;
            saved.name = address;
            saved.mailbox = core_mail::account::Mailbox{settings, user};
            dcx.emit(SignInEvent{SignInEvent::Added{std::move(saved)}});
        });
}

void SignIn::save_credentials(const std::string& base, std::pair<std::string, std::string> session,
                              gui::Context<SignIn>& cx) {
    const bool kept = native::save(service, server, session);
    wipe(session.first);
    if (!kept) {
        error = kSessionNotKept;
        return;
    }
    // As with a mail password: no copy stays in the dialog once stored.
    set_text(core_password_field, {}, cx.app);
    core_mail::account::Saved saved;
    saved.server = server;
    saved.core = base;
    saved.name = std::move(session.second);
    cx.emit(SignInEvent{SignInEvent::Added{std::move(saved)}});
}

void SignIn::back(gui::Context<SignIn>& cx) {
    cancel->store(true);
    ++attempt;
    busy = false;
    error.reset();
    if (!std::holds_alternative<Step::Start>(step)) {
        step = Step::Start{};
        // The field that had the focus is no longer drawn.
        focus(address_field, cx);
    } else
        cx.emit(SignInEvent{SignInEvent::Cancelled{}});
    cx.notify();
}

void SignIn::toggle_advanced(gui::Context<SignIn>& cx) {
    if (auto* mail = std::get_if<Step::Mail>(&step)) {
        mail->advanced = !mail->advanced;
        cx.notify();
    }
}

} // namespace durad_ui::sign_in
