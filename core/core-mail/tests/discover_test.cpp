// The pieces of mail account discovery: addresses, host names, the XML
// reader and the two configuration documents.
#include "core_mail/discover.hpp"

#include <gtest/gtest.h>

namespace {

using namespace core_mail;
using account::Security;
using account::Server;

// The odd spellings are deliberate input: type "IMAP" in capitals, blanks around the host, a plus
// sign before the port, and an entity defined by itself that the reader must get past without
// expanding. The port test below also relies on "+993" occurring once.
constexpr std::string_view kAutoconfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE clientConfig [ <!ENTITY boom "&boom;&boom;"> ]>
<clientConfig version="1.1">
  <!-- a provider with two incoming servers, the POP one first -->
  <emailProvider id="example.cz">
    <domain>example.cz</domain>
    <displayName>Příklad &amp; spol.</displayName>
    <incomingServer type="pop3">
      <hostname>pop.example.cz</hostname><port>995</port><socketType>SSL</socketType>
    </incomingServer>
    <incomingServer type="IMAP">
      <hostname> IMAP.Example.CZ </hostname>
      <port>+993</port>
      <socketType>ssl</socketType>
      <authentication>password-cleartext</authentication>
      <username>%EMAILLOCALPART%</username>
    </incomingServer>
    <outgoingServer type="smtp">
      <hostname>smtp.example.cz</hostname>
      <port>587</port>
      <socketType>STARTTLS</socketType>
      <authentication>OAuth2</authentication>
    </outgoingServer>
    <outgoingServer type="smtp">
      <hostname>smtp2.example.cz</hostname>
      <port>465</port>
      <socketType>SSL</socketType>
    </outgoingServer>
  </emailProvider>
</clientConfig>)";

// Elements carry a namespace prefix, and the SMTP entry has neither port nor login name, so the
// defaults for both are exercised.
constexpr std::string_view kAutodiscover = R"(<?xml version="1.0" encoding="utf-8"?>
<Autodiscover xmlns="http://schemas.microsoft.com/exchange/autodiscover/responseschema/2006">
  <a:Response xmlns:a="http://schemas.microsoft.com/exchange/autodiscover/outlook/responseschema/2006a">
    <a:Account>
      <a:AccountType>email</a:AccountType>
      <a:Action>settings</a:Action>
      <a:Protocol><a:Type>POP3</a:Type><a:Server>pop.example.cz</a:Server></a:Protocol>
      <a:Protocol>
        <a:Type>imap</a:Type><a:Server>Mail.Example.cz</a:Server><a:Port>143</a:Port>
        <a:Encryption>TLS</a:Encryption><a:LoginName>Jana.N</a:LoginName>
      </a:Protocol>
      <a:Protocol>
        <a:Type>SMTP</a:Type><a:Server>mail.example.cz</a:Server><a:SSL>off</a:SSL>
      </a:Protocol>
    </a:Account>
  </a:Response>
</Autodiscover>)";

TEST(Discover, AddressesAndHosts) {
    // Blanks around the address are dropped and the split is at the last @, so "Jana@x" stays
    // whole as the local part. The case of the domain is kept here.
    auto parts = discover::split("  Jana@x@Example.CZ \t");
    ASSERT_TRUE(parts.ok());
    EXPECT_EQ(parts->first, "Jana@x");
    EXPECT_EQ(parts->second, "Example.CZ");
    // In turn: no local part, a domain without a dot, a blank, a path and a port in the domain,
    // and no @ at all.
    for (const char* bad : {"@example.cz", "jana@localhost", "jana@exa mple.cz", "jana@example.cz/x",
                            "jana@example.cz:993", "jana"})
        EXPECT_EQ(discover::split(bad).error(), Error::server("not an e-mail address")) << bad;

    // The answer is the last two labels in lower case, after the final dot is dropped. They are
    // simply counted, so a host under co.uk gives "co.uk".
    EXPECT_EQ(discover::provider("MX1.Mail.Example.co.uk."), "co.uk");
    EXPECT_EQ(discover::provider("mx.seznam.cz"), "seznam.cz");
    // A single label has no provider.
    EXPECT_FALSE(discover::provider("localhost."));
    // In an SRV record the target "." means that the service is not offered, so it yields no
    // server, and neither does port 0.
    EXPECT_FALSE(discover::srv_target(".", 993));
    EXPECT_FALSE(discover::srv_target("imap.example.cz", 0));
    EXPECT_EQ(discover::srv_target("IMAP.Example.CZ..", 993), (std::pair<std::string, std::uint16_t>{"imap.example.cz", 993}));
}

TEST(Discover, TheXmlReader) {
    // One document covers several rules: a leading byte order mark is skipped, prefixes are cut
    // from element and attribute names, and the attribute without a value is left out. Entities in
    // attribute values stay undecoded.
    auto root = discover::read_xml("\xEF\xBB\xBF<a:r x:k='v&amp;' bad><b>1 &amp; &#65;&lt;<![CDATA[<c>\xFF]]></b><e/></a:r>");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name, "r");
    EXPECT_EQ(root->attributes, (std::vector<std::pair<std::string, std::string>>{{"k", "v&amp;"}}));
    ASSERT_EQ(root->children.size(), 2u);
    // Named entities are decoded, the numeric reference adds nothing, and CDATA is taken
    // literally. The invalid byte inside CDATA becomes U+FFFD, whereas in plain text, as in the
    // list below, it rejects the document.
    EXPECT_EQ(root->children[0].text, "1 & <<c>\xEF\xBF\xBD");
    // Names are matched without regard to case, and the result points into the tree, so root must
    // outlive it.
    EXPECT_EQ(discover::find(*root, "E"), &root->children[1]);
    for (const char* bad : {"<a><b></a>", "<a>", "</a>", "<a>x\xFF</a>", "<a>fish & chips</a>", "text only", ""})
        EXPECT_FALSE(discover::read_xml(bad)) << bad;
    // A long document reads; one nested past the bound gives no tree.
    auto long_one = discover::read_xml("<a>" + std::string(2u << 20, 'x') + "</a>");
    ASSERT_TRUE(long_one);
    EXPECT_EQ(long_one->text.size(), 2u << 20);
    std::string deep;
    for (std::size_t i = 0; i <= discover::kDepthLimit; ++i)
        deep += "<a>";
    EXPECT_FALSE(discover::read_xml(deep));
}

TEST(Discover, Autoconfig) {
    auto found = discover::parse_autoconfig(kAutoconfig, "jana@example.cz");
    ASSERT_TRUE(found);
    // The POP server listed first is skipped. The host is trimmed and put in lower case, "+993"
    // reads as 993, "ssl" means Tls, and the placeholder becomes the part before the @.
    EXPECT_EQ(found->imap, (Server{"imap.example.cz", 993, Security::Tls, "jana"}));
    // The OAuth server is passed over; a missing user name is the address.
    EXPECT_EQ(found->smtp, (Server{"smtp2.example.cz", 465, Security::Tls, "jana@example.cz"}));

    // The port is a decimal number up to 65535, however many digits it has.
    for (const auto& [port, read] : std::vector<std::pair<std::string, std::optional<std::uint16_t>>>{
             {"000993", 993}, {"+0065535", 65535}, {"65536", std::nullopt}, {"99300", std::nullopt},
             {"99999999999999999999", std::nullopt}}) {
        // Each round starts from a fresh copy, since the replacement removes the marker it
        // searches for.
        std::string text(kAutoconfig);
        text.replace(text.find("+993"), 4, port);
        auto got = discover::parse_autoconfig(text, "jana@example.cz");
        // A bad port in the only IMAP server leaves no result at all. Reduced to 16 bits, 65536
        // would become 0 and 99300 would become 33764, so both must be refused instead of wrapped.
        EXPECT_EQ(got ? std::optional<std::uint16_t>(got->imap.port) : std::nullopt, read) << port;
    }
    EXPECT_FALSE(discover::parse_autoconfig("<clientConfig/>", "jana@example.cz"));
}

TEST(Discover, Autodiscover) {
    auto found = discover::parse_autodiscover(kAutodiscover, "jana@example.cz");
    ASSERT_TRUE(found.servers);
    // "TLS" in the document does not settle the mode; the port does. On 143 it means StartTls,
    // while the first case in the table below has 993 and gets Tls. The login name keeps its case.
    EXPECT_EQ(found.servers->imap, (Server{"mail.example.cz", 143, Security::StartTls, "Jana.N"}));
    // Without a port SMTP gets 465, "off" for SSL gives Plain, and the missing login name becomes
    // the address.
    EXPECT_EQ(found.servers->smtp, (Server{"mail.example.cz", 465, Security::Plain, "jana@example.cz"}));

    // The SMTP part is fixed, so only the tested fragment differs between documents.
    auto with = [](std::string_view protocol) {
        return "<Autodiscover><Response><Account>" + std::string(protocol) +
               "<Protocol><Type>SMTP</Type><Server>s</Server></Protocol></Account></Response></Autodiscover>";
    };
    // With no encryption named, the port alone decides: 587 gives StartTls, and a missing port
    // becomes 993 with Tls. An explicit "none" wins over that and gives Plain, still on 993.
    struct {
        std::string imap;
        std::uint16_t port;
        Security security;
    } cases[] = {
        {"<Protocol><Type>IMAP</Type><Server>i</Server><Port>993</Port><Encryption>TLS</Encryption></Protocol>", 993,
         Security::Tls},
        {"<Protocol><Type>IMAP</Type><Server>i</Server><Port>587</Port></Protocol>", 587, Security::StartTls},
        {"<Protocol><Type>IMAP</Type><Server>i</Server></Protocol>", 993, Security::Tls},
        {"<Protocol><Type>IMAP</Type><Server>i</Server><Encryption>none</Encryption></Protocol>", 993, Security::Plain},
    };
    for (const auto& c : cases) {
        auto got = discover::parse_autodiscover(with(c.imap), "a@b.cz");
        ASSERT_TRUE(got.servers) << c.imap;
        EXPECT_EQ(got.servers->imap.port, c.port) << c.imap;
        EXPECT_EQ(got.servers->imap.security, c.security) << c.imap;
    }

    auto redirect = discover::parse_autodiscover(
        "<Autodiscover><Response><Account><Action>RedirectUrl</Action>"
        "<RedirectUrl> https://autodiscover.example.cz/autodiscover/autodiscover.xml </RedirectUrl>"
        "</Account></Response></Autodiscover>",
        "a@b.cz");
    // The blanks around the URL in the document must be gone.
    EXPECT_EQ(redirect.redirect, "https://autodiscover.example.cz/autodiscover/autodiscover.xml");
    auto address = discover::parse_autodiscover(with("<Action>REDIRECTADDR</Action>"), "a@b.cz");
    EXPECT_FALSE(address.redirect || address.servers);
}

TEST(Discover, TheProposal) {
    discover::Outcome servers{discover::Outcome::Kind::Servers,
                              {{"i", 993, Security::Tls, "u"}, {"s", 587, Security::StartTls, "u"}},
                              {}};
    // Servers that were found are proposed as they are: 587 stays and is not replaced by the
    // default 465.
    auto p = discover::start("jana@example.cz", servers);
    EXPECT_EQ(p.smtp.port, 587);
    EXPECT_FALSE(p.nothing_found || p.jmap_url);

    auto jmap = discover::start("jana@example.cz", {discover::Outcome::Kind::Jmap, {}, "https://example.cz/.well-known/jmap"});
    // A JMAP outcome carries no servers, so the IMAP fields are still filled with a guess: "imap."
    // before the domain, port 993 and the whole address as user.
    EXPECT_EQ(jmap.imap, (Server{"imap.example.cz", 993, Security::Tls, "jana@example.cz"}));
    EXPECT_EQ(jmap.jmap_url, "https://example.cz/.well-known/jmap");
    // An empty outcome sets the flag and still offers the same kind of guess, so a form always has
    // values to start from.
    auto nothing = discover::start("jana@example.cz", {});
    EXPECT_TRUE(nothing.nothing_found);
    EXPECT_EQ(nothing.smtp, (Server{"smtp.example.cz", 465, Security::Tls, "jana@example.cz"}));
}

} // namespace
