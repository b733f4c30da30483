// Answers and forwards: who receives them and what their subject says.
#include "core_mail/reply.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

namespace {

using namespace core_mail::reply;
using core_mail::mail::Address;

// Every address carries the same display name, so a recipient list built from names instead of
// bare addresses would fail the comparisons.
std::vector<Address> people(std::initializer_list<const char*> emails) {
    std::vector<Address> out;
    for (const char* e : emails) out.push_back({e, "Jméno"});
    return out;
}

// Markers are stripped in a row whatever their case, with or without a space after the colon, and
// only then does the new prefix go on: "VS: fw: x" loses both and becomes "FW: x". The colon must
// follow the marker directly, so "Re : x" and "Reply needed" keep their text. Wide and
// non-breaking spaces are trimmed like plain ones.
TEST(Reply, SubjectLosesEarlierMarkers) {
    struct Case {
        const char* prefix;
        const char* subject;
        const char* result;
    } cases[] = {
        {"RE: ", "Re: Fwd: hello", "RE: hello"},
        {"RE: ", "RE:FWD:hello", "RE: hello"},
        {"FW: ", "Odp: porada", "FW: porada"},
        {"FW: ", "VS: fw: x", "FW: x"},
        {"RE: ", "", "RE: "},
        {"RE: ", "   ", "RE: "},
        {"RE: ", "re:", "RE: "},
        {"RE: ", "RE:RE:x", "RE: x"},
        {"RE: ", "Reply needed", "RE: Reply needed"},
        {"RE: ", "Re : x", "RE: Re : x"},
        {"RE: ", "  hello  \t", "RE: hello"},
        {"RE: ", "Příští týden", "RE: Příští týden"},
        {"RE: ", "Re:\u00a0Fwd:\u2003hello\u00a0", "RE: hello"},
        {"RE: ", "\u3000Odp: x", "RE: x"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(prefixed(c.prefix, c.subject), c.result) << c.subject;
    }
}

TEST(Reply, RecipientsByKind) {
    core_mail::mail::Message m;
    m.summary.subject = "Re: plán";
    m.summary.from = people({"petr@x.test"});
    // The own address is dropped whatever its case, and the sender is not repeated. The doubled
    // eva and the differently written Eva all stay, since the list is not reduced to unique
    // entries.
    m.summary.to = people({"Me@X.test", "petr@x.test", "eva@x.test", "eva@x.test", "Eva@x.test"});
    m.summary.cc = people({"eva@x.test", "me@x.test", "jan@x.test", "jan@x.test"});

    EXPECT_EQ(start(Kind::Reply, m, "me@x.test"), (Start{{"petr@x.test"}, {}, "RE: plán"}));
    EXPECT_EQ(start(Kind::ReplyAll, m, "me@x.test"),
              (Start{{"petr@x.test", "eva@x.test", "eva@x.test", "Eva@x.test"}, {"jan@x.test", "jan@x.test"}, "RE: plán"}));
    EXPECT_EQ(start(Kind::ReplyAll, m, std::nullopt),
              (Start{{"petr@x.test", "Me@X.test", "eva@x.test", "eva@x.test", "Eva@x.test"},
                     {"me@x.test", "jan@x.test", "jan@x.test"}, "RE: plán"}));
    EXPECT_EQ(start(Kind::Forward, m, "me@x.test"), (Start{{}, {}, "FW: plán"}));
    // A value outside the enumeration ends as a forward, with no recipients.
    EXPECT_EQ(start(static_cast<Kind>(7), m, "me@x.test"), (Start{{}, {}, "FW: plán"}));

    // Reply-To wins over the sender when it names anyone; an empty list does not.
    m.reply_to = people({"list@x.test"});
    EXPECT_EQ(start(Kind::Reply, m, "me@x.test").to, std::vector<std::string>{"list@x.test"});
    EXPECT_EQ(start(Kind::ReplyAll, m, "me@x.test").to.front(), "list@x.test");
    m.reply_to = std::vector<Address>{};
    EXPECT_EQ(start(Kind::Reply, m, "me@x.test").to, std::vector<std::string>{"petr@x.test"});

    core_mail::mail::Message bare;
    EXPECT_EQ(start(Kind::ReplyAll, bare, "me@x.test"), (Start{{}, {}, "RE: "}));
}

} // namespace
