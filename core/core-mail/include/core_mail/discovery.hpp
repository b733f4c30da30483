#pragma once
// Mail server discovery over the network: the published documents
// (autoconfig, autodiscover), DNS SRV records, the JMAP well-known address,
// and at last the mail exchanger's domain with a probe of the usual host
// names and ports. The ways are tried one after the other, in that order;
// the first that gives usable settings ends the search, and any single
// attempt that fails just moves on to the next. Documents come only over
// https with the certificate checked, 1 MiB at most.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core_base/result.hpp"
#include "core_mail/discover.hpp"
#include "core_mail/error.hpp"

namespace core_mail::discover {

// The way the settings were found, in the order they are tried.
enum class Stage : std::uint8_t { Autoconfig = 0, Autodiscover = 1, Srv = 2, Jmap = 3, Probe = 4 };

// A discovery's outcome (Nothing when every way failed) and the way that
// gave it.
struct Found {
    Outcome outcome;
    std::optional<Stage> stage;
};

struct SrvRecord {
    std::uint16_t priority = 0;
    std::uint16_t weight = 0;
    std::uint16_t port = 0;
    std::string target;
};

struct MxRecord {
    std::uint16_t preference = 0;
    std::string exchanger;
};

// What the search asks of the network. The system's own is `system_net`;
// tests answer from tables.
class Net {
public:
    virtual ~Net() = default;

    struct Answer {
        long status = 0;
        std::string body;
        std::string content_type; // empty when the answer named none
    };
    // One https exchange; none when no whole answer arrived in time.
    virtual std::optional<Answer> get(const std::string& url, std::chrono::seconds limit) = 0;
    virtual std::optional<Answer> post(const std::string& url, const std::string& body,
                                       const std::string& content_type,
                                       std::chrono::seconds limit) = 0;
    // Whether a DNS resolver could be made from the system's configuration.
    virtual bool resolver() = 0;
    // The records of one name; empty when the lookup failed or found none.
    virtual std::vector<SrvRecord> srv(const std::string& name, std::chrono::seconds limit) = 0;
    virtual std::vector<MxRecord> mx(const std::string& name, std::chrono::seconds limit) = 0;
    // Whether a TCP connection to the host opens in time; it is closed at
    // once, nothing is sent.
    virtual bool connects(const std::string& host, std::uint16_t port, std::chrono::seconds limit) = 0;
};

// The network of this computer: the process's TLS set-up, c-ares with the
// system's DNS configuration, and the system's name resolution for probes.
// `dns_servers` ("127.0.0.1:5353", comma-separated) replaces the configured
// name servers; tests use it for a DNS server of their own.
std::unique_ptr<Net> system_net(std::string dns_servers = {});

namespace testing {
// Holds every probe's name lookup this long before it starts (none unless
// set), so that a test sees the lookup kept within the probe's limit.
void delay_probe_lookups(std::chrono::milliseconds delay);
} // namespace testing

// The settings of the address's mail servers; the only error is that the
// text is no e-mail address.
core_base::Result<Found, Error> find(std::string_view address, Net& net);

// The SRV target to use among the records of one name: lowest priority,
// then highest weight, then target, then port; none for "." or port 0.
std::optional<std::pair<std::string, std::uint16_t>> srv(Net& net, const std::string& name);

// The autodiscover request for an address.
std::string autodiscover_request(std::string_view address);

} // namespace core_mail::discover
