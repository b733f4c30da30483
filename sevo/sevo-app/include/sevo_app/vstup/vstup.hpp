#pragma once
// The sign-in window: the server address, the ways of signing in the server
// offers, a password or browser sign-in and the second-factor code. The view
// `Vstup` is the window's whole content; each step that talks to the server
// runs its blocking routine on a background worker and hands the one result
// back to the UI thread.
#include "sevo_app/input/field.hpp"
#include "sevo_app/ui/window/main_window.hpp"
#include "soubory/sign_in.hpp"

#include <gui/app.hpp>
#include <gui/handles.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace sevo_app::vstup {

// The ways of signing in one server offers, kept from the options to the
// steps that may return to the choice.
struct Offer {
    std::vector<soubory::sign_in::Provider> providers;
    bool password = false;
};

struct Step {
    struct Server {};
    // A step's request on its way ("Přihlašuje se…").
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
using SignedIn = std::function<void(gui::App&, const std::string& server,
                                    const soubory::sign_in::DeviceTicket& ticket,
                                    std::optional<std::string> join)>;

class Vstup {
public:
    using Field = gui::Entity<input::Field>;

    Vstup() = default;
    Vstup(Vstup&&) = default;
    Vstup& operator=(Vstup&&) = default;
    // A browser sign-in still waiting when the window goes stops waiting.
    ~Vstup();

    std::optional<std::string> server;
    std::optional<std::string> join;
    std::optional<std::string> error;
    Step::Value step = Step::Server{};
    gui::Instant opened_at{};
    std::optional<gui::Instant> busy_since;
    gui::FocusHandle focus;
    gui::WindowId window = 0;
    Field server_field, user_field, password_field, code_field;
    std::shared_ptr<std::atomic<bool>> cancel;

    // Which attempt the view waits for: a result of any other (cancelled or
    // superseded) is dropped.
    std::uint64_t attempt = 0;
    // Taken once a sign-in has finished, here or by a stored ticket the start
    // found: a second ticket opens no second main window.
    std::shared_ptr<ui::MainWindowClaim> claim = std::make_shared<ui::MainWindowClaim>();
    SignedIn signed_in;
    std::vector<gui::Subscription> subscriptions;

    gui::AnyElement render(gui::Window& window, gui::Context<Vstup>& cx);
    gui::AnyElement render_step(gui::Window& window, gui::Context<Vstup>& cx);

    // Operations; each ends by notifying the view.
    void submit(gui::Window& window, gui::Context<Vstup>& cx);
    void submit_server(gui::Window& window, gui::Context<Vstup>& cx);
    void load_options(const std::string& address, gui::Context<Vstup>& cx);
    void sign_in_password(gui::Context<Vstup>& cx);
    void sign_in_browser(std::size_t index, gui::Context<Vstup>& cx);
    // "Zrušit" while the browser is waited for: the browser sign-in is told
    // to stop, its late result is dropped, and the choice is shown again.
    void cancel_browser(gui::Context<Vstup>& cx);
    void send_code(gui::Context<Vstup>& cx);
    // At opening: the address field takes the keys at the address step, the
    // view itself at any other.
    void focus_first(gui::Window& window, gui::Context<Vstup>& cx);

    // Results, applied on the UI thread.
    void options_done(const std::string& address, bool from_server,
                      core_base::Result<soubory::sign_in::Options, std::string> result,
                      gui::Context<Vstup>& cx);
    void password_done(const std::string& address, Offer offer,
                       core_base::Result<soubory::sign_in::SignInStep, std::string> result,
                       gui::Context<Vstup>& cx);
    void browser_done(const std::string& address, Offer offer,
                      core_base::Result<soubory::sign_in::DeviceTicket, std::string> result,
                      gui::Context<Vstup>& cx);
    void code_done(const std::string& address, Offer offer, std::string pending,
                   core_base::Result<soubory::sign_in::DeviceTicket, std::string> result,
                   gui::Context<Vstup>& cx);
    void finish(const std::string& address, const soubory::sign_in::DeviceTicket& ticket,
                gui::Context<Vstup>& cx);
};

// A full-width slot holding a field's own view.
gui::AnyElement field_slot(const Vstup::Field& field);
// The look of a button that cannot be clicked yet: same id, same label.
gui::AnyElement quiet_button(gui::ElementId id, std::string label);
// A 10 by 10 (scaled) square of one colour.
gui::AnyElement logo_square(std::uint32_t colour);

// Opens the sign-in window. With a known server its options load at once;
// without one (or with an empty one) the window asks for the address. A
// `claim` shared with whatever else may open the main window keeps it to one;
// without one the window has a claim of its own. `signed_in` replaces opening
// the main window.
core_base::Result<gui::WindowId, gui::Error>
open_window(gui::App& app, std::optional<std::string> server, std::optional<std::string> join,
            std::shared_ptr<ui::MainWindowClaim> claim = {}, SignedIn signed_in = {});

} // namespace sevo_app::vstup
