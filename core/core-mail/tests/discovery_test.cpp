// Mail server discovery: the order of the ways tried and the choice among
// their answers, over a network that answers from tables; then c-ares
// against a real DNS server (dnsmasq) on loopback.
#include "core_mail/discovery.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <map>

#include "mail_peers.hpp"
#include "test_mail/dnsmasq.hpp"

namespace {

using namespace core_mail;
using account::Security;
using account::Server;
using discover::Net;
using discover::Stage;

// The first test expects both the host and the login from this document. %EMAILADDRESS% stands
// where the login goes and is filled with the address as the user typed it, and socketType SSL has
// to come out as Security::Tls.
constexpr std::string_view kNetAutoconfig = R"(<clientConfig version="1.1"><emailProvider id="x">
<incomingServer type="imap"><hostname>imap.example.cz</hostname><port>993</port><socketType>SSL</socketType>
<username>%EMAILADDRESS%</username></incomingServer>
<outgoingServer type="smtp"><hostname>smtp.example.cz</hostname><port>465</port><socketType>SSL</socketType>
<username>%EMAILADDRESS%</username></outgoingServer></emailProvider></clientConfig>)";

// A reply that names another address instead of servers. The address goes into the XML as it is,
// so pass one without & or <.
std::string autodiscover_redirect(const std::string& to) {
    return "<Autodiscover><Response><Account><Action>redirectUrl</Action><RedirectUrl>" + to +
           "</RedirectUrl></Account></Response></Autodiscover>";
}

// The one Autodiscover reply here that carries servers. It is placed once behind a third redirect,
// where it must not be reached, and once at the second fixed address, where it must be used.
constexpr std::string_view kNetAutodiscoverServers =
    "<Autodiscover><Response><Account><Action>settings</Action>"
    "<Protocol><Type>IMAP</Type><Server>imap.ad.cz</Server><Port>993</Port><SSL>on</SSL></Protocol>"
    "<Protocol><Type>SMTP</Type><Server>smtp.ad.cz</Server><Port>587</Port><Encryption>TLS</Encryption></Protocol>"
    "</Account></Response></Autodiscover>";

// Answers from tables and writes down what was asked, in order.
class ScriptedNet final : public Net {
public:
    // Keyed by the whole URL with its query, compared exactly, so a test also fixes the letter
    // case of every part. A URL not listed is a request that got no answer at all, which differs
    // from an answer with an error status.
    std::map<std::string, Answer> pages;
    // Keys are full names ending in a dot, the form in which the search asks for them. Without
    // that dot a record is never found here.
    std::map<std::string, std::vector<discover::SrvRecord>> srv_records;
    std::map<std::string, std::vector<discover::MxRecord>> mx_records;
    // The host and port pairs that accept a connection; a probe of any other pair fails at once.
    std::vector<std::pair<std::string, std::uint16_t>> open;
    // Set to false, it tells the search that DNS cannot be asked. The tables still answer if they
    // are called, so a test has to look at what was asked to see that the calls were left out.
    bool has_resolver = true;
    // One entry for each call, led by its kind: GET, POST, SRV, MX or TCP. It grows across several
    // searches on the same object until a test clears it.
    std::vector<std::string> asked;
    // Request bodies of the POSTs alone, so the positions differ from those in asked: in the
    // redirect test bodies[0] belongs to asked[2].
    std::vector<std::string> bodies;

    std::optional<Answer> get(const std::string& url, std::chrono::seconds) override {
        asked.push_back("GET " + url);
        return page(url);
    }
    std::optional<Answer> post(const std::string& url, const std::string& body, const std::string& type,
                               std::chrono::seconds) override {
        asked.push_back("POST " + url + " " + type);
        bodies.push_back(body);
        return page(url);
    }
    bool resolver() override { return has_resolver; }
    std::vector<discover::SrvRecord> srv(const std::string& name, std::chrono::seconds) override {
        asked.push_back("SRV " + name);
        auto it = srv_records.find(name);
        return it == srv_records.end() ? std::vector<discover::SrvRecord>{} : it->second;
    }
    std::vector<discover::MxRecord> mx(const std::string& name, std::chrono::seconds) override {
        asked.push_back("MX " + name);
        auto it = mx_records.find(name);
        return it == mx_records.end() ? std::vector<discover::MxRecord>{} : it->second;
    }
    bool connects(const std::string& host, std::uint16_t port, std::chrono::seconds) override {
        asked.push_back("TCP " + host + ":" + std::to_string(port));
        return std::find(open.begin(), open.end(), std::pair{host, port}) != open.end();
    }

private:
    // GET and POST share one table, so a test that cares about the method must check asked.
    std::optional<Answer> page(const std::string& url) {
        auto it = pages.find(url);
        if (it == pages.end())
            return std::nullopt;
        return it->second;
    }
};

// Finding no servers is still a success with an empty stage; an error is for an address that
// cannot be searched at all. On an error the failure is recorded and an empty Found returned, so
// the calling test goes on without reading a missing value.
discover::Found found_over(std::string_view address, ScriptedNet& net) {
    auto f = discover::find(address, net);
    EXPECT_TRUE(f.ok());
    return f.ok() ? *f : discover::Found{};
}

TEST(Discovery, AutoconfigFirstWithTheAddressAsTypedAndTheDomainLowerCased) {
    ScriptedNet net;
    // The first document has no IMAP server: the second address is asked.
    net.pages["https://autoconfig.example.cz/mail/config-v1.1.xml?emailaddress=Jana@Example.CZ"] = {
        200, "<clientConfig><emailProvider/></clientConfig>", "text/xml"};
    net.pages["https://example.cz/.well-known/autoconfig/mail/config-v1.1.xml?emailaddress=Jana@Example.CZ"] = {
        200, std::string(kNetAutoconfig), "text/xml"};
    auto f = found_over("Jana@Example.CZ", net);
    ASSERT_EQ(f.stage, Stage::Autoconfig);
    EXPECT_EQ(f.outcome.servers.imap, (Server{"imap.example.cz", 993, Security::Tls, "Jana@Example.CZ"}));
    // Two requests and no more: once a document gives servers, none of the later ways is tried.
    EXPECT_EQ(net.asked.size(), 2u);

    // An address without a domain is refused with an error, not reported as a search that found
    // nothing.
    EXPECT_FALSE(discover::find("nobody", net).ok());
}

TEST(Discovery, AutodiscoverFollowsTwoHttpsRedirectsOnly) {
    ScriptedNet net;
    const std::string first = "https://autodiscover.example.cz/autodiscover/autodiscover.xml";
    net.pages[first] = {200, autodiscover_redirect("https://r1.test/a"), ""};
    net.pages["https://r1.test/a"] = {200, autodiscover_redirect("https://r2.test/a"), ""};
    net.pages["https://r2.test/a"] = {200, autodiscover_redirect("https://r3.test/a"), ""};
    // Servers wait one hop beyond the limit. If a third redirect were followed, the stage below
    // would be Autodiscover instead of empty.
    net.pages["https://r3.test/a"] = {200, std::string(kNetAutodiscoverServers), ""};
    auto f = found_over("a&b<c@example.cz", net);
    EXPECT_EQ(f.stage, std::nullopt);
    const auto posts = std::count_if(net.asked.begin(), net.asked.end(),
                                     [](const std::string& a) { return a.starts_with("POST "); });
    EXPECT_EQ(posts, 4); // both fixed addresses and two redirects; the third is ignored
    // The first two entries are the GETs for the two autoconfig addresses, so the first POST is at
    // index 2.
    EXPECT_EQ(net.asked[2], "POST " + first + " text/xml");
    // The local part holds & and <, which would break the XML of the request if they were not
    // escaped.
    EXPECT_NE(net.bodies[0].find("<EMailAddress>a&amp;b&lt;c@example.cz</EMailAddress>"), std::string::npos);
    EXPECT_TRUE(net.bodies[0].starts_with("<?xml version=\"1.0\" encoding=\"utf-8\"?><Autodiscover xmlns="));

    // A plain http redirect is not followed either; the servers of the
    // second fixed address are taken.
    net.pages[first] = {200, autodiscover_redirect("http://r1.test/a"), ""};
    net.pages["https://example.cz/autodiscover/autodiscover.xml"] = {200, std::string(kNetAutodiscoverServers), ""};
    net.asked.clear();
    f = found_over("jana@example.cz", net);
    ASSERT_EQ(f.stage, Stage::Autodiscover);
    EXPECT_EQ(f.outcome.servers.smtp.host, "smtp.ad.cz");
}

TEST(Discovery, SrvTakesLowestPriorityThenHighestWeightAndNeedsBothServers) {
    ScriptedNet net;
    // The lower priority number wins first, so 0 beats 10 and far.example.cz is out. Between the
    // two records with 0 the weight decides, 50 over 5, which gives Heavy on port 9993. The name
    // is expected later in lower case and without its final dot.
    net.srv_records["_imaps._tcp.example.cz."] = {{10, 0, 993, "far.example.cz."},
                                                  {0, 5, 993, "light.example.cz."},
                                                  {0, 50, 9993, "Heavy.Example.CZ."}};
    auto f = found_over("jana@example.cz", net);
    EXPECT_EQ(f.stage, std::nullopt) << "no SMTP record: the stage fails";

    // A target of "." means in DNS that the service is not offered. The search must not take it
    // for a host, but go on to _submission, whose port 587 is used with STARTTLS.
    net.srv_records["_submissions._tcp.example.cz."] = {{0, 0, 0, "."}};
    net.srv_records["_submission._tcp.example.cz."] = {{0, 0, 587, "smtp.example.cz"}};
    f = found_over("jana@example.cz", net);
    ASSERT_EQ(f.stage, Stage::Srv);
    EXPECT_EQ(f.outcome.servers.imap, (Server{"heavy.example.cz", 9993, Security::Tls, "jana@example.cz"}));
    EXPECT_EQ(f.outcome.servers.smtp, (Server{"smtp.example.cz", 587, Security::StartTls, "jana@example.cz"}));

    // The same rule on the IMAP side: _imaps is declared absent, so the _imap record is taken and
    // the security changes from Tls to StartTls.
    net.srv_records["_imaps._tcp.example.cz."] = {{0, 0, 993, "."}};
    net.srv_records["_imap._tcp.example.cz."] = {{0, 0, 143, "imap.example.cz."}};
    f = found_over("jana@example.cz", net);
    EXPECT_EQ(f.outcome.servers.imap.security, Security::StartTls);
}

// A 401 is accepted without a content type, since it shows a server that wants a login. A 200
// needs application/json, where parameters after a semicolon do no harm, but a missing type,
// another type or a stray control byte refuses the address.
TEST(Discovery, JmapAddressAcceptedByItsAnswer) {
    struct Case {
        // Empty means that no SRV record exists; then the mail domain itself is asked on the
        // default port.
        std::optional<discover::SrvRecord> srv;
        long status;
        std::string type;
        // Empty means that the answer must not be taken for JMAP.
        std::optional<std::string> url; // found
    } cases[] = {
        {discover::SrvRecord{0, 0, 443, "jmap.example.cz."}, 401, "", "https://jmap.example.cz/.well-known/jmap"},
        {discover::SrvRecord{0, 0, 8443, "jmap.example.cz."}, 200, "application/json; charset=utf-8",
         "https://jmap.example.cz:8443/.well-known/jmap"},
        {discover::SrvRecord{0, 0, 8443, "jmap.example.cz."}, 200, "text/html", std::nullopt},
        {discover::SrvRecord{0, 0, 8443, "jmap.example.cz."}, 200, "", std::nullopt},
        {discover::SrvRecord{0, 0, 8443, "jmap.example.cz."}, 200, "application/json\x01", std::nullopt},
        {std::nullopt, 200, "application/json", "https://example.cz/.well-known/jmap"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        ScriptedNet net;
        std::string url = "https://example.cz/.well-known/jmap";
        if (c.srv) {
            net.srv_records["_jmap._tcp.example.cz."] = {*c.srv};
            // Port 443 is the default of https and is left out of the URL; any other port is
            // written into it. The table matches URLs exactly, so the page has to be stored under
            // the form the search will ask for.
            url = c.srv->port == 443 ? "https://jmap.example.cz/.well-known/jmap"
                                     : "https://jmap.example.cz:8443/.well-known/jmap";
        }
        // The body is the same in all rows, so only the status and the content type can decide.
        net.pages[url] = {c.status, "{}", c.type};
        auto f = found_over("jana@example.cz", net);
        if (c.url) {
            ASSERT_EQ(f.stage, Stage::Jmap) << url;
            EXPECT_EQ(f.outcome.jmap_url, *c.url);
        } else {
            EXPECT_NE(f.stage, Stage::Jmap) << c.type;
        }
    }
}

TEST(Discovery, ProbesTheDomainThenTheMailExchangersDomain) {
    ScriptedNet net;
    // Preference 10 beats 20, which leaves two exchangers. The one chosen is mx.alpha.net, though
    // it comes last in the list, so the order of the answer does not decide. Its domain alpha.net
    // then supplies the names smtp.alpha.net and mail.alpha.net.
    net.mx_records["example.cz."] = {{20, "mx2.other.net."}, {10, "mx.hosting.net."}, {10, "mx.alpha.net."}};
    // IMAP answers at the user's own domain and SMTP only at the exchanger's, so the two servers
    // are looked for separately and may come from different domains.
    net.open = {{"imap.example.cz", 143}, {"mail.alpha.net", 465}};
    auto f = found_over("jana@example.cz", net);
    ASSERT_EQ(f.stage, Stage::Probe);
    EXPECT_EQ(f.outcome.servers.imap, (Server{"imap.example.cz", 143, Security::StartTls, "jana@example.cz"}));
    EXPECT_EQ(f.outcome.servers.smtp, (Server{"mail.alpha.net", 465, Security::Tls, "jana@example.cz"}));
    // Everything asked from the first SMTP probe on. It shows the order: the own domain before the
    // exchanger's, smtp before mail, 465 before 587, and a stop at the first port that opens. If
    // that first probe is missing, the list is empty and the comparison fails.
    const std::vector<std::string> smtp_probes(std::find(net.asked.begin(), net.asked.end(), "TCP smtp.example.cz:465"),
                                               net.asked.end());
    EXPECT_EQ(smtp_probes, (std::vector<std::string>{"TCP smtp.example.cz:465", "TCP smtp.example.cz:587",
                                                     "TCP mail.example.cz:465", "TCP mail.example.cz:587",
                                                     "TCP smtp.alpha.net:465", "TCP smtp.alpha.net:587",
                                                     "TCP mail.alpha.net:465"}));

    // Only IMAP is reachable now. Half a pair must not be returned as a result.
    net.open = {{"imap.example.cz", 993}};
    f = found_over("jana@example.cz", net);
    EXPECT_EQ(f.stage, std::nullopt) << "IMAP without SMTP is nothing";
    EXPECT_EQ(f.outcome.kind, discover::Outcome::Kind::Nothing);
}

TEST(Discovery, WithoutAResolverOnlyTheDomainsJmapAddressFollowsTheDocuments) {
    ScriptedNet net;
    net.has_resolver = false;
    auto f = found_over("jana@example.cz", net);
    EXPECT_EQ(f.stage, std::nullopt);
    // The JMAP address built from the domain needs no SRV record, so it can still be asked without
    // a resolver, and it is the last thing asked.
    EXPECT_EQ(net.asked.back(), "GET https://example.cz/.well-known/jmap");
    EXPECT_EQ(std::count_if(net.asked.begin(), net.asked.end(),
                            [](const std::string& a) { return a.starts_with("SRV") || a.starts_with("MX") ||
                                                              a.starts_with("TCP"); }),
              0);
}

// c-ares against dnsmasq: SRV and MX records as a real DNS server sends them.
// A probe's name lookup is held to the probe's limit: one that does not end
// in time is a probe that failed, at the limit.
TEST(Discovery, AProbesNameLookupIsWithinItsLimit) {
    std::uint16_t port = 0;
    const int listener = mail_peers::loopback_listener(port, 4);
    ASSERT_GE(listener, 0);
    auto net = discover::system_net();
    // A connection without any delay comes first. It proves that the listener answers, so the
    // failure below can only come from the slow lookup.
    EXPECT_TRUE(net->connects("localhost", port, std::chrono::seconds(5)));
    // The lookup will take 10 seconds while the probe allows 1, so the probe has to give up while
    // the lookup is still running.
    discover::testing::delay_probe_lookups(std::chrono::seconds(10));
    const auto start = std::chrono::steady_clock::now();
    const bool opened = net->connects("localhost", port, std::chrono::seconds(1));
    const auto took = std::chrono::steady_clock::now() - start;
    // The delay is set by a free function and not on this net object, so it is put back to zero
    // before anything else can look up a name.
    discover::testing::delay_probe_lookups(std::chrono::milliseconds(0));
    ::close(listener);
    EXPECT_FALSE(opened);
    // Five seconds lies between the limit of 1 and the delay of 10. It leaves room for a slow
    // machine and still fails if the probe waits for the lookup to end.
    EXPECT_LT(took, std::chrono::seconds(5));
}

TEST(Discovery, SystemLookupsAgainstADnsServer) {
    // After the service name come the target, port, priority and weight. The record with priority
    // 10 must win over the one with 20, so port 9993 is expected.
    test_mail::Dnsmasq dns({"--srv-host=_imaps._tcp.example.test,mail.example.test,9993,10,5",
                            "--srv-host=_imaps._tcp.example.test,backup.example.test,993,20,5",
                            "--srv-host=_submissions._tcp.example.test,mail.example.test,9465",
                            "--mx-host=example.test,mx.provider.test,10"});
    // A machine where the DNS server does not start skips this test instead of failing it.
    if (!dns.running())
        GTEST_SKIP() << dns.why();
    auto net = discover::system_net("127.0.0.1:" + std::to_string(dns.port()));
    ASSERT_TRUE(net->resolver());
    // The question ends in a dot, while the host in the result has none.
    auto target = discover::srv(*net, "_imaps._tcp.example.test.");
    ASSERT_TRUE(target);
    EXPECT_EQ(*target, (std::pair<std::string, std::uint16_t>{"mail.example.test", 9993}));
    // The server has no record for this name; that gives an empty result and no host.
    EXPECT_FALSE(discover::srv(*net, "_imap._tcp.example.test."));
    auto mx = net->mx("example.test.", std::chrono::seconds(10));
    ASSERT_EQ(mx.size(), 1u);
    EXPECT_EQ(mx[0].exchanger, "mx.provider.test");
    // Documents go over https only: a plain address is not even asked.
    EXPECT_FALSE(net->get("http://127.0.0.1:1/", std::chrono::seconds(1)));
}

} // namespace
