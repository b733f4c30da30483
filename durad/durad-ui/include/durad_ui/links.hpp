#pragma once
// Links clicked in a message, mail and chat alike: the rule that tells a
// link whose text names another address than the one it goes to (as a
// message that fishes for a password words it), the question asked before
// such a link opens, and the opener that hands a web link to the browser.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace gui {
class App;
class Window;
} // namespace gui

namespace durad_ui::links {

// The host a link's text names when it reads as a web address
// ("https://www.banka.test/prihlaseni", "www.banka.test", "banka.test/x"),
// lower-cased; nothing for other texts.
std::optional<std::string> named_host(std::string_view text);
// The host of an http or https address, lower-cased, without user name or
// port; nothing for another kind.
std::optional<std::string> web_host(std::string_view href);
// Whether a link's text names another host than the one its address goes
// to ("www." before either does not count).
bool text_names_another_host(std::string_view text, std::string_view href);

// Opens a link: a web address in the browser the user named in
// CORE_BROWSER, else the desktop's, started off the UI thread (a browser
// that cannot be started is logged); any other address through the
// application's checked opener.
void open(const std::string& href, gui::App& app);

// A link clicked with the text it shows: opened by `opener` (by default
// `open`) once the caller's work is done, or, when its text names another
// host than the one it goes to, only once the question that names both is
// answered.
using Opener = std::function<void(gui::App&)>;
void follow(const std::string& href, std::string_view text, gui::Window& window, gui::App& app,
            Opener opener = {});

} // namespace durad_ui::links
