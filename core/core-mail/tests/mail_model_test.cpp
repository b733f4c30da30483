// The mail model's small rules and the search document of a message.
#include "core_mail/mail.hpp"
#include "core_mail/text.hpp"

#include <fstream>

#include <gtest/gtest.h>

#include "core_base/text.hpp"


namespace {

using namespace core_mail;
using mail::Address;

// Recipients split at commas and semicolons alike, and empty pieces are dropped, so " , ;" gives
// an empty list.
TEST(MailModel, TypedRecipients) {
    using L = std::vector<Address>;
    // The split comes before quotes are looked at: "Novák, Jan" breaks in two, the first half
    // keeping its opening quote as an address, the second losing its closing one. Outer spaces go
    // before the quotes do, so a quoted "  " stays a two-space name, while "" counts as no name.
    // Without a "<" followed later by ">", the whole piece becomes the address.
    const std::pair<const char*, L> cases[] = {
        {"Jan <x>, y", L{{"x", "Jan"}, {"y", std::nullopt}}},
        {"\"Novák, Jan\" <j@x>", L{{"\"Novák", std::nullopt}, {"j@x", "Jan"}}}, // quotes do not protect
        {"\"Eva\" <e@x>; \"  \" <s@x>;", L{{"e@x", "Eva"}, {"s@x", "  "}}},
        {"   <q@x>", L{{"q@x", std::nullopt}}},
        {"\"\" <q@x>", L{{"q@x", std::nullopt}}},
        {"a > b < c", L{{"a > b < c", std::nullopt}}},
        {"only <", L{{"only <", std::nullopt}}},
        {" , ;", L{}},
    };
    for (const auto& [typed, expected] : cases)
        EXPECT_EQ(Address::parse_list(typed), expected) << typed;

    // A blank name falls back to the address, but a name with any visible text comes back
    // untrimmed.
    EXPECT_EQ(Address({"a@x", "  "}).shown(), "a@x");
    EXPECT_EQ(Address({"a@x", " Jan "}).shown(), " Jan ");
    EXPECT_EQ(Address({"a@x", std::nullopt}).shown(), "a@x");

    // The domain needs a dot that is neither its first nor its last character, and a second @ is
    // accepted. The no-break space takes two bytes in UTF-8, so a check of single ASCII bytes
    // would miss it.
    const std::pair<const char*, bool> valid[] = {
        {"jan@x.cz", true}, {"a@b@x.cz", true}, {"@x.cz", false}, {"jan@xcz", false}, {"jan@.x.cz", false},
        {"jan@x.cz.", false}, {"ja n@x.cz", false}, {"jan@x.cz\t", false}, {"jan@x.cz\u00a0", false},
        {"jan", false},
    };
    for (const auto& [email, ok] : valid)
        EXPECT_EQ(Address({email, std::nullopt}).valid(), ok) << email;
}

TEST(MailModel, InvitationsAndReadState) {
    mail::Summary s;
    // The presence of the keyword decides; its false value is ignored.
    s.keywords = {{"$seen", false}};
    EXPECT_TRUE(s.seen());
    EXPECT_TRUE(mail::is_calendar("TEXT/Calendar"));
    EXPECT_TRUE(mail::is_calendar("application/ics"));
    // The whole type is compared, ignoring case, so parameters must be cut off before the call.
    EXPECT_FALSE(mail::is_calendar("text/calendar; charset=utf-8"));
    EXPECT_FALSE(mail::is_calendar(""));

    mail::Message m;
    m.attachments = {{"1", "application/ics", "a.ics", std::nullopt, 1}, {"2", "image/png", "b.png", std::nullopt, 1},
                     {"3", "TEXT/CALENDAR", "c.ics", std::nullopt, 1}};
    // Copied while calendar is still unset: without a parsed invitation the files must stay
    // listed, or the user could not reach them.
    mail::Message without = m;
    without.hide_invite_files();
    EXPECT_EQ(without.attachments.size(), 3u);
    m.calendar = "BEGIN:VCALENDAR";
    m.hide_invite_files();
    ASSERT_EQ(m.attachments.size(), 1u);
    EXPECT_EQ(m.attachments[0].blob_id, "2");
}

TEST(MailModel, SavedFileNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"..hidden", "hidden"}, {" a/b.txt ", "a_b.txt"}, {"...", "priloha"}, {"", "priloha"},
        {"a:b*?\"<>|\\c\x01\x7f.pdf", "a_b_______c__.pdf"}, {". .x", " .x"}, {"zpráva.pdf", "zpráva.pdf"},
        {"smlouva\u202Efdp.sh", "smlouva_fdp.sh"}, {"\u2067a\u200Fb\u061C\u2069.txt", "_a_b__.txt"},
        {"faktura\x1b[8m.exe\x1b[0m.pdf", "faktura_[8m.exe_[0m.pdf"},
        {"zprava.pdf.", "zprava.pdf"}, {"zprava.pdf. . ", "zprava.pdf"}, {"zprava.pdf\u00A0.", "zprava.pdf"},
        {". .", "priloha"},
    };
    for (const auto& [proposed, name] : cases)
        EXPECT_EQ(mail::file_name(proposed, "priloha"), name) << proposed;
    // A name the file system would refuse as too long is shortened inside
    // its stem, at a whole character, its extension kept, with room left
    // for a number the folder may add.
    std::string czech;
    for (int i = 0; i < 150; ++i)
        czech += "č";
    // The limit is 240 bytes, extension included: 236 + 4 for ".pdf". Each "č" takes two bytes, so
    // after "x" a cut at 236 would split one, and the stem ends at 235. The 40-letter ending is
    // not kept as an extension.
    const std::pair<std::string, std::string> long_cases[] = {
        {std::string(300, 'a') + ".pdf", std::string(236, 'a') + ".pdf"},
        {czech + ".txt", czech.substr(0, 236) + ".txt"},
        {"x" + czech + ".txt", "x" + czech.substr(0, 234) + ".txt"},
        {std::string(240, 'b'), std::string(240, 'b')},
        {std::string(300, 'b') + "." + std::string(40, 'e'), std::string(240, 'b')},
    };
    for (const auto& [proposed, name] : long_cases) {
        EXPECT_EQ(mail::file_name(proposed, "priloha"), name) << proposed;
        EXPECT_TRUE(core_base::text::utf8_valid(mail::file_name(proposed, "priloha")));
    }
}

TEST(MailModel, FolderOrder) {
    // The id is copied from name before name is moved from; swapping the two would leave it
    // unspecified.
    const auto folder = [](std::string name, std::optional<std::string> role) {
        mail::Mailbox m;
        m.id = name;
        m.name = std::move(name);
        m.role = std::move(role);
        return m;
    };
    std::vector<mail::Mailbox> list = {folder("Zprávy", {}),        folder("Sent", "sent"), folder("INBOX", "inbox"),
                                       folder("archiv", {}),        folder("Koš", "trash"), folder("b", {}),
                                       folder("A", {}),             folder("Čtení", {}),   folder("Nová", "Inbox"),
                                       folder("Odeslat", "outbox"), folder("Koncepty", "drafts")};
    mail::in_order(list);
    std::vector<std::string> names;
    for (const auto& m : list)
        names.push_back(m.name);
    // Folders with a known role come first, in a fixed order. Role matching is case-sensitive, so
    // "Nová" with "Inbox" sorts among the plain names. Those ignore ASCII case, and "Č" lands
    // after "Z" because its first UTF-8 byte is above ASCII.
    EXPECT_EQ(names, (std::vector<std::string>{"INBOX", "Koncepty", "Sent", "Koš", "Odeslat", "A", "archiv", "b",
                                               "Nová", "Zprávy", "Čtení"}));
}

TEST(SearchDocument, FromEntryAndMessage) {
    mail::Summary s;
    s.id = "m1";
    s.subject = "Faktura";
    s.mailbox_ids = {{"inbox", true}, {"archive", false}, {"b", true}};
    s.from = std::vector<Address>{{"jan@x", "Jan"}, {"eva@x", std::nullopt}};
    s.to = std::vector<Address>{{"a@x", std::nullopt}};
    s.cc = std::vector<Address>{{"c@x", "C"}};
    s.preview = "náhled";
    s.received_at = "2024-01-01T01:00:00+01:00";

    const auto d = text::doc("a", s, nullptr);
    // The hex escape ends at "m" because that is no hex digit; an id starting with a digit or a to
    // f would be read into it.
    EXPECT_EQ(d.id, std::string("a\x1fm1"));
    EXPECT_EQ(d.scope, "a");
    // Mailboxes marked false are left out.
    EXPECT_EQ(d.tags, (std::vector<std::string>{"b", "inbox"}));
    // 01:00 at +01:00 is midnight UTC, the same instant as the Z form tested below.
    EXPECT_EQ(d.at, 1704067200);
    // A missing name still leaves its separating space, hence the double space before eva@x. To
    // and cc share one slot.
    EXPECT_EQ(d.texts, (std::vector<std::string>{"Faktura", "Jan jan@x  eva@x", " a@x C c@x", "náhled", ""}));

    mail::Message m;
    m.summary = s;
    // Once a message is passed, its body replaces the preview even when empty.
    m.text = "";
    // The logo, whose fourth field is set, and the unnamed part add nothing to the names, not even
    // a space.
    m.attachments = {{"1", "image/png", "logo.png", "c1", 1}, {"2", "application/pdf", "f.pdf", std::nullopt, 1},
                     {"3", "x/y", std::nullopt, std::nullopt, 1}, {"4", "text/plain", "g.txt", std::nullopt, 1}};
    const auto full = text::doc("a", s, &m);
    EXPECT_EQ(full.texts[3], "");
    EXPECT_EQ(full.texts[4], "f.pdf g.txt");

    mail::Summary bare;
    for (const char* when : {"", "yesterday"}) {
        bare.received_at = when;
        EXPECT_EQ(text::doc("a", bare, nullptr).at, 0) << when;
    }
    bare.received_at = "2024-01-01T00:00:00Z";
    EXPECT_EQ(text::doc("a", bare, nullptr).at, 1704067200);
    // Empty fields keep their slots, so positions stay stable.
    EXPECT_EQ(text::doc("a", bare, nullptr).texts, (std::vector<std::string>{"", "", "", "", ""}));
}

TEST(SearchDocument, PlainTextOfHtml) {
    // Entities are decoded once, so "&amp;lt;" stops at "&lt;", and unknown ones stay as typed.
    // Just the exact "<br>" gives a line break; "<BR>" and "<br/>" vanish like other tags. An
    // unclosed "<" drops the rest.
    const std::pair<const char*, const char*> cases[] = {
        {"<p>A&amp;B</p><p>C<br>D</p>", "A&B\n\nC\nD\n\n"},
        {"&amp;lt;", "&lt;"},
        {"a<BR>b<br/>c", "abc"},
        {"<style>p { x: 1 }</style>text", "p { x: 1 }text"},
        {"a &nbsp;&quot;&gt;&copy;", "a  \">&copy;"},
        {"before <b unclosed", "before "},
    };
    for (const auto& [html, plain] : cases) {
        mail::Message m;
        m.html = html;
        EXPECT_EQ(reply::text_of(m), plain) << html;
    }
    mail::Message both;
    both.text = "plain";
    both.html = "<p>html</p>";
    EXPECT_EQ(reply::text_of(both), "plain");
    EXPECT_EQ(reply::text_of(mail::Message{}), "");
}

} // namespace
