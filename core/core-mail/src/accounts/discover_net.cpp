// The order of the discovery's attempts and the choice among their answers;
// the system's network under them (libcurl through the HTTP client, c-ares
// for SRV and MX records, plain sockets for the probes).
#include "core_mail/discovery.hpp"

#include <algorithm>
#include <tuple>

#include "core_base/text.hpp"

namespace core_mail::discover {

namespace {

using namespace std::chrono_literals;
using account::Security;
using account::Server;

std::string xml_escaped(std::string_view address) {
    std::string out;
    for (char c : address) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else
            out += c;
    }
    return out;
}

// A redirect such as 301 that reaches this test is outside the range and counts as no answer.
bool ok_status(long status) { return status >= 200 && status <= 299; }

// A content type that is one visible ASCII line naming JSON.
bool json_type(std::string_view type) {
    // Bytes of 0x80 and above are refused whether char is signed or not: a signed one is negative
    // and so below 0x20, an unsigned one is above 0x7e. A tab passes because header values may
    // hold one.
    for (char c : type)
        if (c != '\t' && (c < 0x20 || c > 0x7e))
            return false;
    // A search inside the text, so parameters and compound types pass too: "application/json;
    // charset=utf-8" and "application/problem+json" both count.
    return type.find("json") != std::string_view::npos;
}

// Tries the domain's own autoconfig host before the well-known path on the domain itself. A
// missing answer, a status outside 200 to 299 or a document without usable servers moves on to the
// next address. With 10 seconds for each request, a silent domain costs up to 20 seconds here.
std::optional<Found> autoconfig(Net& net, const std::string& domain, std::string_view address) {
    const std::string a(address);
    for (const std::string& url :
         {"https://autoconfig." + domain + "/mail/config-v1.1.xml?emailaddress=" + a,
          "https://" + domain + "/.well-known/autoconfig/mail/config-v1.1.xml?emailaddress=" + a}) {
        auto answer = net.get(url, 10s);
        if (!answer || !ok_status(answer->status))
            continue;
        if (auto servers = parse_autoconfig(answer->body, address))
            return Found{Outcome{Outcome::Kind::Servers, std::move(*servers), {}}, Stage::Autoconfig};
    }
    return std::nullopt;
}

// Posts the same request to each address in the queue until one answer names servers. The queue
// starts with two addresses and takes in at most two redirects, so there are never more than four
// requests.
std::optional<Found> autodiscover(Net& net, const std::string& domain, std::string_view address) {
    std::vector<std::string> queue = {"https://autodiscover." + domain + "/autodiscover/autodiscover.xml",
                                      "https://" + domain + "/autodiscover/autodiscover.xml"};
    const std::string body = autodiscover_request(address);
    int redirects = 0;
    while (!queue.empty()) {
        // A copy, because the erase on the next line destroys the queue's own string.
        const std::string url = queue.front();
        queue.erase(queue.begin());
        auto answer = net.post(url, body, "text/xml", 10s);
        if (!answer || !ok_status(answer->status))
            continue;
        Autodiscovered found = parse_autodiscover(answer->body, address);
        if (found.servers)
            return Found{Outcome{Outcome::Kind::Servers, std::move(*found.servers), {}}, Stage::Autodiscover};
        // The count is shared by the whole queue, not kept for each address, so two answers that
        // redirect to each other end after two steps. A redirect to anything but https is dropped
        // and the queue goes on.
        if (found.redirect && redirects < 2 && found.redirect->starts_with("https://")) {
            ++redirects;
            // Put at the front, so the redirect is followed before the remaining fixed address is
            // tried.
            queue.insert(queue.begin(), *found.redirect);
        }
    }
    return std::nullopt;
}

// The server of the first SRV name that has a target, with that name's
// security.
std::optional<Server> srv_server(Net& net, const std::string& domain, std::string_view address,
                                 const char* secure_name, const char* starttls_name) {
    // The TLS name is asked first, and the STARTTLS name only when the first gave no target. The
    // names passed in end in a dot, so the domain can be appended directly; the final dot marks
    // the name as absolute and keeps the resolver from adding a search domain.
    for (auto [name, security] : {std::pair{secure_name, Security::Tls}, std::pair{starttls_name, Security::StartTls}})
        if (auto target = srv(net, std::string(name) + domain + "."))
            return Server{target->first, target->second, security, std::string(address)};
    return std::nullopt;
}

// Looks for a JMAP session address, first at the SRV target when there is a resolver, then at the
// domain itself. The address returned is the one asked, not one read from the answer.
std::optional<Found> jmap(Net& net, bool resolver, const std::string& domain) {
    std::vector<std::string> candidates;
    if (resolver)
        if (auto target = srv(net, "_jmap._tcp." + domain + ".")) {
            candidates.push_back(target->second == 443
                                     ? "https://" + target->first + "/.well-known/jmap"
                                     : "https://" + target->first + ":" + std::to_string(target->second) +
                                           "/.well-known/jmap");
        }
    candidates.push_back("https://" + domain + "/.well-known/jmap");
    for (const std::string& url : candidates) {
        auto answer = net.get(url, 10s);
        if (!answer)
            continue;
        // No credentials are sent, so a 401 is taken as a sign of a server that wants a sign-in. A
        // success must also name JSON, or an ordinary web page served for unknown paths would pass
        // as JMAP.
        if (answer->status == 401 || (ok_status(answer->status) && !answer->content_type.empty() &&
                                      json_type(answer->content_type)))
        {
            // Filled field by field: GCC 12 at -O3 takes the braced empty
            // servers for uninitialised ones.
            Found found;
            found.outcome.kind = Outcome::Kind::Jmap;
            found.outcome.jmap_url = url;
            found.stage = Stage::Jmap;
            return found;
        }
    }
    return std::nullopt;
}

// Goes through domains, then prefixes, then ports, and takes the first that connects. For IMAP on
// example.org the order is imap.example.org:993, imap.example.org:143, mail.example.org:993,
// mail.example.org:143. Two domains make eight attempts of up to 5 seconds, so 40 seconds at
// worst.
std::optional<Server> probe(Net& net, const std::vector<std::string>& domains, std::string_view address,
                            std::initializer_list<const char*> prefixes,
                            std::initializer_list<std::pair<std::uint16_t, Security>> ports) {
    for (const std::string& domain : domains)
        for (const char* prefix : prefixes)
            for (auto [port, security] : ports) {
                const std::string host = prefix + domain;
                // Only the connection is tried; the security in the result comes from the port's
                // entry in the list.
                if (net.connects(host, port, 5s))
                    return Server{host, port, security, std::string(address)};
            }
    return std::nullopt;
}

} // namespace

std::string autodiscover_request(std::string_view address) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<Autodiscover xmlns=\"http://schemas.microsoft.com/exchange/autodiscover/outlook/requestschema/2006\">"
           "<Request><EMailAddress>" +
           xml_escaped(address) +
           "</EMailAddress>"
           "<AcceptableResponseSchema>http://schemas.microsoft.com/exchange/autodiscover/outlook/"
           "responseschema/2006a</AcceptableResponseSchema></Request></Autodiscover>";
}

// Picks one record and gives its target, or none when there are no records. The other records are
// not tried when srv_target turns the chosen one down.
std::optional<std::pair<std::string, std::uint16_t>> srv(Net& net, const std::string& name) {
    std::vector<SrvRecord> records = net.srv(name, 10s);
    if (records.empty())
        return std::nullopt;
    // The lowest key wins: lowest priority, then highest weight, since the weight is subtracted.
    // At equal priority, weight 60 gives 65475 and beats weight 10 with 65525. Target and port
    // settle ties, so the order of the DNS answer does not matter.
    auto key = [](const SrvRecord& r) { return std::tuple(r.priority, 65535 - int(r.weight), r.target, r.port); };
    auto first = std::min_element(records.begin(), records.end(),
                                  [&](const SrvRecord& a, const SrvRecord& b) { return key(a) < key(b); });
    return srv_target(first->target, first->port);
}

// Only an address that cannot be split is an error; finding nothing is a successful result holding
// a default Found. The steps run one after another and the first success ends the search.
core_base::Result<Found, Error> find(std::string_view address, Net& net) {
    SEVO_TRY(auto parts, split(address));
    // Lowered once for all host names and DNS names below; the address itself is passed on as
    // typed.
    const std::string domain = core_base::text::ascii_lower(parts.second);

    if (auto found = autoconfig(net, domain, address))
        return std::move(*found);
    if (auto found = autodiscover(net, domain, address))
        return std::move(*found);

    const bool resolver = net.resolver();
    if (resolver) {
        // Both servers must come from SRV records. If only one is found it is dropped and the
        // search goes on.
        if (auto imap = srv_server(net, domain, address, "_imaps._tcp.", "_imap._tcp."))
            if (auto smtp = srv_server(net, domain, address, "_submissions._tcp.", "_submission._tcp."))
                return Found{Outcome{Outcome::Kind::Servers, Servers{std::move(*imap), std::move(*smtp)}, {}},
                             Stage::Srv};
    }
    if (auto found = jmap(net, resolver, domain))
        return std::move(*found);
    // Without a resolver neither the MX lookup nor the port probes are tried.
    if (!resolver)
        return Found{};

    // The address's own domain stays first, so its hosts are probed before the provider's.
    std::vector<std::string> domains = {domain};
    std::vector<MxRecord> exchangers = net.mx(domain + ".", 10s);
    if (!exchangers.empty()) {
        // The lowest preference wins; equal ones are settled by name, which keeps the choice the
        // same whatever order the records arrive in.
        auto first = std::min_element(exchangers.begin(), exchangers.end(), [](const MxRecord& a, const MxRecord& b) {
            return std::tie(a.preference, a.exchanger) < std::tie(b.preference, b.exchanger);
        });
        // The provider's domain is added only if it differs from the address's own, or the same
        // hosts would be probed twice.
        if (auto other = provider(first->exchanger); other && std::find(domains.begin(), domains.end(), *other) == domains.end())
            domains.push_back(*other);
    }
    auto imap = probe(net, domains, address, {"imap.", "mail."}, {{993, Security::Tls}, {143, Security::StartTls}});
    if (!imap)
        return Found{};
    // Probed independently of IMAP, so the two servers may lie in different domains. It runs only
    // once IMAP is found, which saves the wait when the result would be incomplete.
    auto smtp = probe(net, domains, address, {"smtp.", "mail."}, {{465, Security::Tls}, {587, Security::StartTls}});
    if (!smtp)
        return Found{};
    return Found{Outcome{Outcome::Kind::Servers, Servers{std::move(*imap), std::move(*smtp)}, {}}, Stage::Probe};
}

} // namespace core_mail::discover
