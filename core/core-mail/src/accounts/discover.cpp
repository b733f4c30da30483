// The pieces of server discovery that touch no network: the address check,
// the readers of the published configuration documents and the choice of an
// account's servers from them.
#include "core_mail/discover.hpp"

#include "core_base/text.hpp"
#include "lower.hpp"
#include "template_text.hpp"

namespace core_mail::discover {

namespace {

using core_base::text::ascii_iequal;
using core_base::text::ascii_lower;
using core_base::text::trim_white_space;

// Drops a namespace prefix, so "ns:Port" and "Port" read the same. Prefixes are never resolved to
// namespaces, so elements that differ only by prefix can't be told apart later.
std::string_view local_name(std::string_view name) {
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The XML reader: elements, their attributes and character data; comments,
// processing instructions and declarations passed over.
class XmlReader {
public:
    // Keeps a view and no copy, so the document must outlive the reader. read() moves the tree
    // out, so a reader serves for one call.
    explicit XmlReader(std::string_view s) : s_(s) {}

    // Walks the document once, handing each piece to markup() or text() by its first character.
    // Both must move at_ forward whenever they return true, or this loop would not end. A false
    // from either one rejects the whole document; no partial tree is returned.
    std::optional<Element> read() {
        // A UTF-8 byte order mark is stepped over, so that it isn't taken for character data.
        if (s_.substr(0, 3) == "\xEF\xBB\xBF")
            at_ = 3;
        while (at_ < s_.size()) {
            const bool ok = s_[at_] == '<' ? markup() : text();
            if (!ok)
                return std::nullopt;
        }
        // An element still open at the end means the document was cut short, and a missing root
        // means it held no element; both are refused.
        if (!open_.empty() || !root_)
            return std::nullopt;
        return std::move(root_);
    }

private:
    // Moves at_ just behind the next occurrence of end. An unterminated construct returns false,
    // which makes read() give up.
    bool skip_past(std::string_view end) {
        const std::size_t e = s_.find(end, at_);
        if (e == std::string_view::npos)
            return false;
        at_ = e + end.size();
        return true;
    }

    // <!DOCTYPE ...> and other declarations, an internal subset in brackets
    // included: stepped over, nothing in them is read.
    bool declaration() {
        // The search starts behind the "<", and the result is used as the position of the closing
        // character, hence the + 1 below.
        const std::size_t end = core_base::text::declaration_end(s_, at_ + 1);
        if (end == std::string_view::npos) {
            at_ = s_.size();
            return false;
        }
        at_ = end + 1;
        return true;
    }

    // Takes a completed element and hangs it on the innermost open one, or makes it the root if
    // nothing is open. Closing tags must pop their element before calling this, or it would become
    // its own parent's sibling in the wrong place. Further top-level elements after the first are
    // dropped without an error.
    void finish(Element e) {
        if (!open_.empty())
            open_.back().children.push_back(std::move(e));
        else if (!root_)
            root_ = std::move(e);
    }

    static bool name_end(char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>' || c == '=';
    }

    // Tells the kinds of markup apart by prefix. The order matters: "<!--" and "<![CDATA[" also
    // begin with "<!", so they have to be tested before the general declaration case.
    bool markup() {
        std::string_view rest = s_.substr(at_);
        if (rest.substr(0, 4) == "<!--")
            return skip_past("-->");
        if (rest.substr(0, 9) == "<![CDATA[") {
            const std::size_t e = s_.find("]]>", at_ + 9);
            if (e == std::string_view::npos)
                return false;
            // CDATA goes in verbatim, with no references decoded. Bad UTF-8 is repaired here,
            // whereas in ordinary text it rejects the document. Outside the root the content is
            // dropped.
            if (!open_.empty())
                open_.back().text += core_base::text::utf8_lossy(s_.substr(at_ + 9, e - at_ - 9));
            at_ = e + 3;
            return true;
        }
        if (rest.substr(0, 2) == "<?")
            return skip_past("?>");
        if (rest.substr(0, 2) == "<!")
            return declaration();
        if (rest.substr(0, 2) == "</") {
            const std::size_t e = s_.find('>', at_);
            if (e == std::string_view::npos || open_.empty())
                return false;
            std::string_view name = core_base::text::trim_ascii(s_.substr(at_ + 2, e - at_ - 2));
            // Only local names are compared, but case counts: "</x:Port>" closes "<Port>", while
            // "</port>" does not and ends the parse.
            if (local_name(name) != open_.back().name)
                return false;
            at_ = e + 1;
            // Moved out before the pop, which destroys the stack's entry. After the pop, finish()
            // sees the parent on top.
            Element done = std::move(open_.back());
            open_.pop_back();
            finish(std::move(done));
            return true;
        }
        return start_tag();
    }

    // Reads an opening or self-closing tag. The element stays local until the tag's end is found,
    // then goes onto open_ to collect its content, or straight to finish() if it closes itself.
    bool start_tag() {
        std::size_t i = at_ + 1;
        while (i < s_.size() && !name_end(s_[i]))
            ++i;
        // No name directly after the "<", as in "<>" or "< a", is malformed.
        if (i == at_ + 1)
            return false;
        Element e;
        e.name = std::string(local_name(s_.substr(at_ + 1, i - at_ - 1)));
        for (;;) {
            while (i < s_.size() && core_base::text::is_ascii_space(s_[i]))
                ++i;
            if (i >= s_.size())
                return false;
            if (s_[i] == '>') {
                at_ = i + 1;
                // Caps the nesting, which also bounds the recursion of find() over the finished
                // tree.
                if (open_.size() >= kDepthLimit)
                    return false;
                open_.push_back(std::move(e));
                return true;
            }
            // A slash is accepted only as part of "/>"; anywhere else between attributes it fails
            // the document.
            if (s_[i] == '/') {
                if (i + 1 >= s_.size() || s_[i + 1] != '>')
                    return false;
                at_ = i + 2;
                finish(std::move(e));
                return true;
            }
            // An attribute; one that cannot be read is passed over.
            const std::size_t name_at = i;
            while (i < s_.size() && !name_end(s_[i]))
                ++i;
            std::string_view name = s_.substr(name_at, i - name_at);
            while (i < s_.size() && core_base::text::is_ascii_space(s_[i]))
                ++i;
            if (i < s_.size() && s_[i] == '=') {
                ++i;
                while (i < s_.size() && core_base::text::is_ascii_space(s_[i]))
                    ++i;
                if (i < s_.size() && (s_[i] == '"' || s_[i] == '\'')) {
                    // The value ends at the same kind of quote that opened it, so the other kind,
                    // and a ">", may appear inside. A missing closing quote fails the document.
                    const std::size_t close = s_.find(s_[i], i + 1);
                    if (close == std::string_view::npos)
                        return false;
                    if (!name.empty())
                        e.attributes.emplace_back(std::string(local_name(name)),
                                                  std::string(s_.substr(i + 1, close - i - 1)));
                    i = close + 1;
                    continue;
                }
                // An unquoted value is skipped and its attribute isn't stored; the loop then goes
                // on with the next one.
                while (i < s_.size() && !name_end(s_[i]))
                    ++i;
            }
            if (i == name_at)
                ++i; // a lone "=" or the like
        }
    }

    // Takes character data up to the next "<" or the end of the document, replacing the five
    // predefined references by their characters. The run is checked even outside the root, where
    // the result is then discarded.
    bool text() {
        std::size_t e = s_.find('<', at_);
        if (e == std::string_view::npos)
            e = s_.size();
        std::string_view raw = s_.substr(at_, e - at_);
        at_ = e;
        if (!core_base::text::utf8_valid(raw))
            return false;
        std::string out;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '&') {
                out += raw[i];
                continue;
            }
            // The ";" is sought within this run only, so a bare "&" with none before the next tag
            // rejects the document.
            const std::size_t semi = raw.find(';', i);
            if (semi == std::string_view::npos)
                return false;
            std::string_view ref = raw.substr(i + 1, semi - i - 1);
            if (ref == "amp")
                out += '&';
            else if (ref == "lt")
                out += '<';
            else if (ref == "gt")
                out += '>';
            else if (ref == "quot")
                out += '"';
            else if (ref == "apos")
                out += '\'';
            // The loop's own ++i then steps over the ";". In "a&amp;b" the "&" is at 1 and the ";"
            // at 5, so reading resumes with "b" at 6.
            i = semi;
        }
        // Appended, since child elements split the text into runs: "<a>x<b/>y</a>" gives a the
        // text "xy".
        if (!open_.empty())
            open_.back().text += out;
        return true;
    }

    std::string_view s_;
    std::size_t at_ = 0;
    // The chain of elements not yet closed, outermost first. Each is attached to its parent only
    // when it closes.
    std::vector<Element> open_;
    std::optional<Element> root_;
};

// Looks at direct children only, ignoring case, and the first match wins. The pointer leads into
// e's own vector, so it is valid only while that tree is alive and unchanged.
const Element* child(const Element& e, std::string_view name) {
    for (const Element& c : e.children)
        if (ascii_iequal(c.name, name))
            return &c;
    return nullptr;
}

// A null element gives an empty string, so callers can pass child()'s result unchecked and treat a
// missing element like an empty one.
std::string trimmed(const Element* e) {
    return e ? std::string(trim_white_space(e->text)) : std::string();
}

// Accepts decimal digits with one optional leading "+"; empty text, a sign alone or any other
// character gives nothing.
std::optional<std::uint16_t> port_of(std::string_view text) {
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Tested after every digit, so value can't overflow however long the text is: "65536"
        // stands at 6553 before its last digit and is refused on it.
        if (value > 65535)
            return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

} // namespace

core_base::Result<std::pair<std::string, std::string>, Error> split(std::string_view address) {
    std::string_view a = trim_white_space(address);
    const std::size_t at = a.rfind('@');
    const auto refused = [] { return core_base::err(Error::server("not an e-mail address")); };
    if (at == std::string_view::npos || at == 0)
        return refused();
    std::string_view domain = a.substr(at + 1);
    if (domain.find('.') == std::string_view::npos || domain.find_first_of(" /:") != std::string_view::npos)
        return refused();
    return std::pair{std::string(a.substr(0, at)), std::string(domain)};
}

// Reduces a host name to its last two labels in lower case: "MX1.mail.example.com." becomes
// "example.com". Empty labels from doubled dots are skipped, and fewer than two labels give
// nothing.
std::optional<std::string> provider(std::string_view host) {
    while (!host.empty() && host.back() == '.')
        host.remove_suffix(1);
    std::vector<std::string_view> labels;
    while (!host.empty()) {
        const std::size_t dot = host.find('.');
        std::string_view label = host.substr(0, dot);
        if (!label.empty())
            labels.push_back(label);
        host = dot == std::string_view::npos ? std::string_view() : host.substr(dot + 1);
    }
    if (labels.size() < 2)
        return std::nullopt;
    return ascii_lower(std::string(labels[labels.size() - 2]) + "." + std::string(labels.back()));
}

// Turns a service record into a host and port. A target of "." alone, the DNS way to say that the
// service isn't offered, becomes empty here and gives nothing, as does port 0.
std::optional<std::pair<std::string, std::uint16_t>> srv_target(std::string_view target, std::uint16_t port) {
    while (!target.empty() && target.back() == '.')
        target.remove_suffix(1);
    if (target.empty() || port == 0)
        return std::nullopt;
    return std::pair{ascii_lower(target), port};
}

std::optional<Element> read_xml(std::string_view document) {
    return XmlReader(document).read();
}

// Searches depth first in document order, starting with the element itself, unlike child(). The
// result points into the tree passed in.
const Element* find(const Element& element, std::string_view name) {
    if (ascii_iequal(element.name, name))
        return &element;
    for (const Element& c : element.children)
        if (const Element* found = find(c, name))
            return found;
    return nullptr;
}

// Returns the first entry of the wanted element and type that can be used in full. An entry with
// an unsupported login method, an unknown socket type, no host or no readable port is passed over,
// so a later one still gets its chance.
std::optional<account::Server> autoconfig_server(const Element& provider, std::string_view element,
                                                 std::string_view type, std::string_view address) {
    for (const Element& c : provider.children) {
        if (!ascii_iequal(c.name, element))
            continue;
        const std::string* kind = nullptr;
        for (const auto& [name, value] : c.attributes)
            if (ascii_iequal(name, "type")) {
                kind = &value;
                break;
            }
        if (!kind || !ascii_iequal(*kind, type))
            continue;
        std::string auth = ascii_lower(trimmed(child(c, "authentication")));
        // An entry that names no method is taken as plain password login. The prefix test below
        // then lets through every method starting with "password" and skips the rest.
        if (auth.empty())
            auth = "password-cleartext";
        if (auth.rfind("password", 0) != 0)
            continue;
        account::Server s;
        const std::string socket = ascii_upper(trimmed(child(c, "socketType")));
        if (socket == "SSL" || socket == "TLS")
            s.security = account::Security::Tls;
        else if (socket == "STARTTLS")
            s.security = account::Security::StartTls;
        else if (socket == "PLAIN")
            s.security = account::Security::Plain;
        else
            continue;
        s.host = ascii_lower(trimmed(child(c, "hostname")));
        if (s.host.empty())
            continue;
        const Element* port = child(c, "port");
        auto number = port ? port_of(trimmed(port)) : std::nullopt;
        if (!number)
            continue;
        s.port = *number;
        s.user = trimmed(child(c, "username"));
        const std::size_t at = address.rfind('@');
        const std::string_view local = at == std::string_view::npos ? address : address.substr(0, at);
        const std::string_view domain = at == std::string_view::npos ? std::string_view() : address.substr(at + 1);
        replace_all(s.user, "%EMAILADDRESS%", address);
        replace_all(s.user, "%EMAILLOCALPART%", local);
        replace_all(s.user, "%EMAILDOMAIN%", domain);
        // Tested after the replacements, so a template that comes out empty also falls back to the
        // full address.
        if (s.user.empty())
            s.user = std::string(address);
        return s;
    }
    return std::nullopt;
}

std::optional<Servers> parse_autoconfig(std::string_view document, std::string_view address) {
    auto root = read_xml(document);
    if (!root)
        return std::nullopt;
    const Element* provider = child(*root, "emailProvider");
    if (!provider)
        return std::nullopt;
    auto imap = autoconfig_server(*provider, "incomingServer", "imap", address);
    auto smtp = autoconfig_server(*provider, "outgoingServer", "smtp", address);
    // Both servers are needed; one alone counts as no result.
    if (!imap || !smtp)
        return std::nullopt;
    return Servers{std::move(*imap), std::move(*smtp)};
}

// Settles on the first Protocol of the wanted type. If that one has no Server the answer is
// nothing, and later ones of the same type aren't tried.
std::optional<account::Server> autodiscover_server(const Element& account, std::string_view type,
                                                   std::uint16_t default_port, std::string_view address) {
    const Element* protocol = nullptr;
    for (const Element& c : account.children)
        if (ascii_iequal(c.name, "Protocol") && !c.children.empty() &&
            ascii_iequal(trimmed(child(c, "Type")), type)) {
            protocol = &c;
            break;
        }
    if (!protocol)
        return std::nullopt;
    account::Server s;
    const Element* port = child(*protocol, "Port");
    // A missing or unreadable port takes the caller's default, and the security choice below works
    // from this final port.
    s.port = (port ? port_of(trimmed(port)) : std::nullopt).value_or(default_port);
    const Element* ssl_element = child(*protocol, "SSL");
    const std::string ssl_text = trimmed(ssl_element);
    // An absent or empty SSL element counts as on; other text than "on" counts as off.
    const bool ssl = !ssl_element || ssl_text.empty() || ascii_iequal(ssl_text, "on");
    const std::string encryption = ascii_lower(trimmed(child(*protocol, "Encryption")));
    // Encryption outranks SSL when it holds a known value. "tls" depends on the port: 993 and 465
    // expect TLS from the first byte, so 143 or 587 gives StartTls. With no known value SSL
    // decides, and if it is on, port 587 gives StartTls and 993 gives Tls.
    if (encryption == "ssl")
        s.security = account::Security::Tls;
    else if (encryption == "tls")
        s.security = s.port == 993 || s.port == 465 ? account::Security::Tls : account::Security::StartTls;
    else if (encryption == "none")
        s.security = account::Security::Plain;
    else if (!ssl)
        s.security = account::Security::Plain;
    else
        s.security = s.port == 25 || s.port == 587 || s.port == 143 ? account::Security::StartTls
                                                                     : account::Security::Tls;
    s.host = ascii_lower(trimmed(child(*protocol, "Server")));
    if (s.host.empty())
        return std::nullopt;
    s.user = trimmed(child(*protocol, "LoginName"));
    if (s.user.empty())
        s.user = std::string(address);
    return s;
}

// Yields the servers, a redirect URL or nothing, never both of the first two. A redirect is only
// reported; following it is left to the caller.
Autodiscovered parse_autodiscover(std::string_view document, std::string_view address) {
    auto root = read_xml(document);
    if (!root)
        return {};
    const Element* account = nullptr;
    // The search covers the root's children and everything below them, and ends at the first
    // Account.
    for (const Element& c : root->children)
        if ((account = find(c, "Account")))
            break;
    if (!account)
        return {};
    const std::string action = ascii_lower(trimmed(child(*account, "Action")));
    if (action == "redirecturl") {
        std::string url = trimmed(child(*account, "RedirectUrl"));
        if (url.empty())
            return {};
        return {std::nullopt, std::move(url)};
    }
    if (action == "redirectaddr")
        return {};
    auto imap = autodiscover_server(*account, "IMAP", 993, address);
    auto smtp = autodiscover_server(*account, "SMTP", 465, address);
    if (!imap || !smtp)
        return {};
    return {Servers{std::move(*imap), std::move(*smtp)}, std::nullopt};
}

Proposal start(std::string_view address, const Outcome& outcome) {
    Proposal p;
    if (outcome.kind == Outcome::Kind::Servers) {
        p.imap = outcome.servers.imap;
        p.smtp = outcome.servers.smtp;
        return p;
    }
    const std::size_t at = address.rfind('@');
    const std::string domain(at == std::string_view::npos ? std::string_view() : address.substr(at + 1));
    p.imap = account::Server{"imap." + domain, 993, account::Security::Tls, std::string(address)};
    p.smtp = account::Server{"smtp." + domain, 465, account::Security::Tls, std::string(address)};
    // The guessed servers stay filled in beside a JMAP address. Only when there is none either is
    // nothing_found set, which tells a pure guess from a discovered result.
    if (outcome.kind == Outcome::Kind::Jmap)
        p.jmap_url = outcome.jmap_url;
    else
        p.nothing_found = true;
    return p;
}

} // namespace core_mail::discover
