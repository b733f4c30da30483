#pragma once
// The sign-in window: the server address, the ways of signing in the server
// offers, a password or browser sign-in and the second-factor code. The view
// `Vstup` is the window's whole content; each step that talks to the server
// runs its blocking routine on a background worker and hands the one result
// back to the UI thread.
#include "sevo_app/input/field.hpp"
#include "sevo_app/ui/main_window.hpp"
#include "soubory/sign_in.hpp"

#include <ui/app.hpp>
#include <ui/handles.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace sevo_app::vstup {

struct PaintedInk;

// The ways of signing in one server offers, kept from the options to the
// steps that may return to the choice.
struct Offer {
    std::vector<soubory::sign_in::Provider> providers;
    bool password = false;
};

struct Step {
    struct Server {};
    struct Loading {};
    struct Failed {
        std::string address;
    };
    struct Choose {
        Offer offer;
    };
    struct Browser {
        Offer offer;
    };
    struct Code {
        Offer offer;
        std::string pending;
    };
    using Value = std::variant<Server, Loading, Failed, Choose, Browser, Code>;
};

// What a sign-in does once its ticket is kept: open the main window, unless
// the opener of the sign-in window asks for something else.
using SignedIn = std::function<void(::ui::App&, const std::string& server,
                                    const soubory::sign_in::DeviceTicket& ticket,
                                    std::optional<std::string> join)>;

class Vstup {
public:
    using Field = ::ui::Entity<input::Field>;

    Vstup() = default;
    Vstup(Vstup&&) = default;
    Vstup& operator=(Vstup&&) = default;
    // A browser sign-in still waiting when the window goes stops waiting.
    ~Vstup();

    std::optional<std::string> server;
    std::optional<std::string> join;
    std::optional<std::string> error;
    Step::Value step = Step::Server{};
    ::ui::Instant opened_at{};
    std::optional<::ui::Instant> busy_since;
    ::ui::FocusHandle focus;
    ::ui::WindowId window = 0;
    Field server_field, user_field, password_field, code_field;
    std::shared_ptr<std::atomic<bool>> cancel;

    // Which attempt the view waits for: a result of any other (cancelled or
    // superseded) is dropped.
    std::uint64_t attempt = 0;
    // Taken once a sign-in has finished, here or by a stored ticket the start
    // found: a second ticket opens no second main window.
    std::shared_ptr<ui::MainWindowClaim> claim = std::make_shared<ui::MainWindowClaim>();
    SignedIn signed_in;
    std::vector<::ui::Subscription> subscriptions;
    // The handwriting as painted last: painted again while it stands still.
    std::shared_ptr<PaintedInk> painted;

    ::ui::AnyElement render(::ui::Window& window, ::ui::Context<Vstup>& cx);
    ::ui::AnyElement render_step(::ui::Window& window, ::ui::Context<Vstup>& cx);

    // Operations; each ends by notifying the view.
    void submit(::ui::Window& window, ::ui::Context<Vstup>& cx);
    void submit_server(::ui::Window& window, ::ui::Context<Vstup>& cx);
    void load_options(const std::string& address, ::ui::Context<Vstup>& cx);
    void sign_in_password(::ui::Context<Vstup>& cx);
    void sign_in_browser(std::size_t index, ::ui::Context<Vstup>& cx);
    void cancel_browser(::ui::Context<Vstup>& cx);
    void send_code(::ui::Context<Vstup>& cx);
    void focus_first(::ui::Window& window, ::ui::Context<Vstup>& cx);

    // Results, applied on the UI thread.
    void options_done(const std::string& address, bool from_server,
                      core_base::Result<soubory::sign_in::Options, std::string> result,
                      ::ui::Context<Vstup>& cx);
    void password_done(const std::string& address, Offer offer,
                       core_base::Result<soubory::sign_in::SignInStep, std::string> result,
                       ::ui::Context<Vstup>& cx);
    void browser_done(const std::string& address, Offer offer,
                      core_base::Result<soubory::sign_in::DeviceTicket, std::string> result,
                      ::ui::Context<Vstup>& cx);
    void code_done(const std::string& address, Offer offer, std::string pending,
                   core_base::Result<soubory::sign_in::DeviceTicket, std::string> result,
                   ::ui::Context<Vstup>& cx);
    void finish(const std::string& address, const soubory::sign_in::DeviceTicket& ticket,
                ::ui::Context<Vstup>& cx);
};

// A full-width slot holding a field's own view.
::ui::AnyElement field_slot(const Vstup::Field& field);
// The look of a button that cannot be clicked yet: same id, same label.
::ui::AnyElement quiet_button(::ui::ElementId id, std::string label);
// A 10 by 10 (scaled) square of one colour.
::ui::AnyElement logo_square(std::uint32_t colour);

// Opens the sign-in window. With a known server its options load at once;
// without one (or with an empty one) the window asks for the address. A
// `claim` shared with whatever else may open the main window keeps it to one;
// without one the window has a claim of its own. `signed_in` replaces opening
// the main window.
core_base::Result<::ui::WindowId, ::ui::Error>
open_window(::ui::App& app, std::optional<std::string> server, std::optional<std::string> join,
            std::shared_ptr<ui::MainWindowClaim> claim = {}, SignedIn signed_in = {});

} // namespace sevo_app::vstup
