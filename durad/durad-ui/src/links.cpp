#include "durad_ui/links.hpp"

#include <algorithm>
#include <cctype>

#include "core_base/text.hpp"
#include "core_clients/native.hpp"
#include "core_telemetry/log.hpp"
#include "kit/content.hpp"
#include "kit/dialog.hpp"

#include <gui/app.hpp>

namespace durad_ui::links {
namespace {

// The host of an authority ("jana@www.banka.test:443"), lower-cased and
// without the dot a full name may end in.
std::optional<std::string> authority_host(std::string_view rest) {
    const std::size_t end = rest.find_first_of("/?#\\");
    std::string_view authority = rest.substr(0, end);
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (authority.starts_with("[")) {
        const std::size_t close = authority.find(']');
        authority = authority.substr(0, close == std::string_view::npos ? authority.size() : close + 1);
    } else if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
        authority = authority.substr(0, colon);
    }
    while (authority.ends_with(".")) authority.remove_suffix(1);
    if (authority.empty()) return std::nullopt;
    return core_base::text::ascii_lower(authority);
}

std::string_view without_www(std::string_view host) {
    if (host.starts_with("www.")) host.remove_prefix(4);
    return host;
}

} // namespace

std::optional<std::string> web_host(std::string_view href) {
    const std::string lower = core_base::text::ascii_lower(href.substr(0, std::min<std::size_t>(href.size(), 8)));
    std::size_t skip = 0;
    if (lower.starts_with("https://"))
        skip = 8;
    else if (lower.starts_with("http://"))
        skip = 7;
    else
        return std::nullopt;
    return authority_host(href.substr(skip));
}

std::optional<std::string> named_host(std::string_view text) {
    const std::string trimmed(core_base::text::trim_white_space(text));
    std::string_view t = trimmed;
    // An address with a scheme of any kind: its host.
    if (const std::size_t scheme = t.find("://"); scheme != std::string_view::npos && scheme > 0) {
        const std::string_view name = t.substr(0, scheme);
        const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        });
        if (plain && std::isalpha(static_cast<unsigned char>(name.front()))) return authority_host(t.substr(scheme + 3));
        return std::nullopt;
    }
    // A bare name: words joined by dots, ending in a word of letters (any
    // script: a look-alike letter still reads as an address), maybe a port
    // or a path after it, and no blank or "@" (which reads as mail).
    const std::size_t end = t.find_first_of("/?#:");
    const std::string_view host = t.substr(0, end);
    if (host.empty() || host.find_first_of(" \t\n@") != std::string_view::npos) return std::nullopt;
    std::string_view h = host;
    while (h.ends_with(".")) h.remove_suffix(1);
    const std::size_t last_dot = h.rfind('.');
    if (last_dot == std::string_view::npos || last_dot == 0) return std::nullopt;
    const std::string_view top = h.substr(last_dot + 1);
    if (top.size() < 2) return std::nullopt;
    for (const char c : top)
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '_') return std::nullopt;
    if (h.find("..") != std::string_view::npos) return std::nullopt;
    return core_base::text::ascii_lower(h);
}

bool text_names_another_host(std::string_view text, std::string_view href) {
    const auto shown = named_host(text);
    if (!shown) return false;
    const auto real = web_host(href);
    return !real || without_www(*shown) != without_www(*real);
}

void open(const std::string& href, gui::App& app) {
    if (!web_host(href)) {
        app.open_url(href);
        return;
    }
    // The browser is waited for a moment, to tell one that fails at once.
    app.background<bool>([href] { return bool(core_clients::native::open_browser(href)); },
                         [](bool started, gui::App&) {
                             if (!started) SEVO_WARN("durad_ui", "the browser could not be started for a link");
                         })
        .detach();
}

void follow(const std::string& href, std::string_view text, gui::Window& window, gui::App& app, Opener opener) {
    if (!opener) opener = [href](gui::App& a) { open(href, a); };
    // Run after the caller's own work: a caller in the middle of an update
    // may open the link through the same entity.
    if (!text_names_another_host(text, href)) {
        app.defer(std::move(opener));
        return;
    }
    // The text shows one address and the link goes to another: say where it
    // goes first.
    kit::confirm(window, app, "Odkaz vede jinam",
                 "Text odkazu uvádí adresu „" + *named_host(text) + "“, odkaz ale vede na „" +
                     kit::shown_address(href) + "“.",
                 "Přesto otevřít", [opener](gui::Window&, gui::App& a) { opener(a); }, true);
}

} // namespace durad_ui::links
