#pragma once
// The pieces of mail account discovery: the address check, the readers of
// the two published configuration documents (autoconfig and the autodiscover
// answer) with the small XML reader beneath them, the choice of an SRV
// target, the provider domain of a mail exchanger, and the proposal that
// fills the sign-in form. None of them reads or writes anything.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_base/result.hpp"
#include "core_mail/error.hpp"
#include "core_mail/records.hpp"

namespace core_mail::discover {

// (local part, domain), or "not an e-mail address".
core_base::Result<std::pair<std::string, std::string>, Error> split(std::string_view address);

// The last two labels of a host name in lower case; none for a single label.
std::optional<std::string> provider(std::string_view host);

// An SRV record's target in lower case without its trailing dots; none for
// "." (no such service) or port 0.
std::optional<std::pair<std::string, std::uint16_t>> srv_target(std::string_view target, std::uint16_t port);

// One element of a read document: its local name (after the prefix), its
// attributes as written, its own character data and its children.
struct Element {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;
    std::vector<Element> children;
};

// A document nested deeper than this, or one with anything but well-formed
// elements, gives no tree: `find` and the tree's destruction recurse once a
// level, and a deeper document would exhaust the stack. Declarations of a
// document type are passed over and never expanded.
inline constexpr std::size_t kDepthLimit = 256;

// The first top-level element, or none when the document cannot be read.
std::optional<Element> read_xml(std::string_view document);
// Depth first, the element itself first; names compared ignoring ASCII case.
const Element* find(const Element& element, std::string_view name);

struct Servers {
    account::Server imap;
    account::Server smtp;
};

std::optional<Servers> parse_autoconfig(std::string_view document, std::string_view address);
std::optional<account::Server> autoconfig_server(const Element& provider, std::string_view element,
                                                 std::string_view type, std::string_view address);

// An autodiscover answer: servers, a redirect to another URL, or nothing.
struct Autodiscovered {
    std::optional<Servers> servers;
    std::optional<std::string> redirect;
};
Autodiscovered parse_autodiscover(std::string_view document, std::string_view address);
std::optional<account::Server> autodiscover_server(const Element& account, std::string_view type,
                                                   std::uint16_t default_port, std::string_view address);

// What a discovery found.
struct Outcome {
    enum class Kind : std::uint8_t { Servers, Jmap, Nothing };
    Kind kind = Kind::Nothing;
    Servers servers;      // Servers
    std::string jmap_url; // Jmap: the session resource
};

// The first values of the sign-in form.
struct Proposal {
    account::Server imap;
    account::Server smtp;
    std::optional<std::string> jmap_url;
    bool nothing_found = false; // the form then says that the search failed
};

Proposal start(std::string_view address, const Outcome& outcome);

} // namespace core_mail::discover
