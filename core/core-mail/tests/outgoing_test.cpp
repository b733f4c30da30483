// The outgoing message of a draft, read back as headers and parts.
#include <gtest/gtest.h>

#include <regex>

#include "core_mail/message.hpp"
#include "core_mail/outgoing.hpp"

namespace {

using namespace core_mail;

const mail::Identity kJana{"jana@example.org", "Jana Nováková", "jana@example.org"};

mail::Draft draft() {
    mail::Draft d;
    d.to = {{"petr@example.org", "Petr"}};
    d.subject = "Pozdrav";
    d.text = "Ahoj\nsvete";
    return d;
}

// The header block with folded lines joined.
std::string headers(const std::string& bytes) {
    std::string head = bytes.substr(0, bytes.find("\r\n\r\n") + 2);
    return std::regex_replace(head, std::regex("\r\n[ \t]+"), " ");
}

std::vector<std::string> header_names(const std::string& bytes) {
    std::vector<std::string> out;
    std::string head = headers(bytes);
    for (std::size_t at = 0; at < head.size();) {
        std::size_t end = head.find("\r\n", at);
        out.push_back(head.substr(at, head.find(':', at) - at));
        at = end + 2;
    }
    return out;
}

// Every Content-Type value in the message, in order, without boundaries.
std::vector<std::string> content_types(const std::string& bytes) {
    std::string joined = std::regex_replace(bytes, std::regex("\r\n[ \t]+"), " ");
    std::vector<std::string> out;
    std::regex type("Content-Type: ([^\r;]+)(; charset=utf-8|; method=[A-Z]+; charset=utf-8)?");
    for (auto it = std::sregex_iterator(joined.begin(), joined.end(), type); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1].str() + (*it)[2].str());
    return out;
}

mail::Message read(const std::string& bytes) {
    auto m = imap::message_of("1:1:INBOX", {}, "", 0, bytes, "INBOX");
    EXPECT_TRUE(m.ok());
    return m.ok() ? *m : mail::Message{};
}

TEST(Outgoing, HeadersInOrderBccOnlyInTheCopy) {
    mail::Draft d = draft();
    d.cc = {{"eva@example.org", std::nullopt}};
    d.bcc = {{" skryty@example.org ", "  "}};
    d.in_reply_to = {"a@x"};
    d.references = {"r@x", "a@x"};
    auto w = smtp::write(kJana, d, {});
    ASSERT_TRUE(w.ok()) << w.error().text();
    EXPECT_EQ(header_names(w->copy), (std::vector<std::string>{"From", "Subject", "Message-Id", "Date", "To", "Cc",
                                                               "Bcc", "In-Reply-To", "References", "MIME-Version",
                                                               "Content-Type"}));
    std::string sent = headers(w->message.bytes), copy = headers(w->copy);
    EXPECT_EQ(sent.find("Bcc:"), std::string::npos);
    EXPECT_NE(copy.find("Bcc: skryty@example.org\r\n"), std::string::npos);
    EXPECT_NE(copy.find("References: <r@x> <a@x>\r\n"), std::string::npos);
    // One Message-ID and one Date for both, the date in UTC.
    std::smatch id, date;
    ASSERT_TRUE(std::regex_search(sent, id, std::regex("Message-Id: <([0-9a-f]{32})@example\\.org>")));
    EXPECT_NE(copy.find(id[0].str()), std::string::npos);
    EXPECT_EQ(w->message_id, id[1].str() + "@example.org");
    ASSERT_TRUE(std::regex_search(sent, date, std::regex("Date: [A-Z][a-z]{2}, \\d{1,2} [A-Z][a-z]{2} \\d{4} "
                                                         "\\d{2}:\\d{2}:\\d{2} \\+0000")));
    EXPECT_NE(copy.find(date[0].str()), std::string::npos);
    EXPECT_EQ(w->message.from, "jana@example.org");
    EXPECT_EQ(w->message.recipients,
              (std::vector<std::string>{"petr@example.org", "eva@example.org", "skryty@example.org"}));
    mail::Message back = read(w->copy);
    ASSERT_TRUE(back.summary.from);
    EXPECT_EQ(back.summary.from->at(0), (mail::Address{"jana@example.org", "Jana Nováková"}));
    EXPECT_EQ(back.text, "Ahoj\r\nsvete\r\n");
    EXPECT_EQ(back.in_reply_to, (std::vector<std::string>{"a@x"}));
    // Line ends are CR LF throughout.
    EXPECT_EQ(std::regex_search(w->message.bytes, std::regex("[^\r]\n")), false);
}

TEST(Outgoing, AlternativesAndCalendarMethod) {
    struct Case {
        std::string text;
        std::optional<std::string> html, calendar;
        std::vector<std::string> types;
    };
    const std::string invite = "BEGIN:VCALENDAR\r\n  METHOD: cancel \r\nEND:VCALENDAR\r\n";
    for (const Case& c : std::vector<Case>{
             {"jen text", std::nullopt, std::nullopt, {"text/plain; charset=utf-8"}},
             {"text", "<p>html</p>", std::nullopt,
              {"multipart/alternative", "text/plain; charset=utf-8", "text/html; charset=utf-8"}},
             {"", "<p>jen html</p>", std::nullopt,
              {"multipart/alternative", "text/plain; charset=utf-8", "text/html; charset=utf-8"}},
             {"t", "<b>h</b>", invite,
              {"multipart/alternative", "text/plain; charset=utf-8", "text/html; charset=utf-8",
               "text/calendar; method=CANCEL; charset=utf-8"}},
             {"t", std::nullopt, "BEGIN:VCALENDAR\nmethod:PUBLISH\nEND:VCALENDAR\n",
              {"multipart/alternative", "text/plain; charset=utf-8", "text/calendar; method=REQUEST; charset=utf-8"}},
         }) {
        mail::Draft d = draft();
        d.text = c.text;
        d.html = c.html;
        d.calendar = c.calendar;
        auto w = smtp::write(kJana, d, {});
        ASSERT_TRUE(w.ok()) << w.error().text();
        EXPECT_EQ(content_types(w->message.bytes), c.types) << c.text;
        mail::Message back = read(w->message.bytes);
        EXPECT_EQ(back.html, c.html);
    }
    mail::Draft bad = draft();
    bad.calendar = "METHOD:REQUEST;X=1\n";
    EXPECT_EQ(smtp::write(kJana, bad, {}).error().text(),
              "the mail server: mime parse error: the calendar method is not a token");
}

TEST(Outgoing, FilesBesideTheBody) {
    std::vector<smtp::File> files = {
        {{"b1", "application/pdf", "zpráva.pdf", std::nullopt, 4}, "%PDF"},
        {{"b2", "", std::nullopt, std::nullopt, 3}, std::string("\0\1\2", 3)},
        {{"b3", "slovo", "a.bin", std::nullopt, 1}, "x"},
        {{"b4", "image/png", "obrazek.png", "pic1@sevo", 3}, "PNG"},
    };
    mail::Draft d = draft();
    d.html = "<img src=\"cid:pic1@sevo\">";
    auto w = smtp::write(kJana, d, files);
    ASSERT_TRUE(w.ok()) << w.error().text();
    EXPECT_EQ(content_types(w->message.bytes),
              (std::vector<std::string>{"multipart/mixed", "multipart/alternative", "text/plain; charset=utf-8",
                                        "text/html; charset=utf-8", "application/pdf", "application/octet-stream",
                                        "application/octet-stream", "image/png"}));
    mail::Message back = read(w->message.bytes);
    ASSERT_EQ(back.attachments.size(), 4u);
    EXPECT_EQ(back.attachments[0].name, "zpráva.pdf");
    EXPECT_EQ(back.attachments[1].name, "priloha");
    EXPECT_EQ(back.attachments[3].cid, "pic1@sevo");
    EXPECT_EQ(back.attachments[3].name, std::nullopt);
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(imap::attachment_at(w->message.bytes, i), files[i].second) << i;
    std::string joined = std::regex_replace(w->message.bytes, std::regex("\r\n[ \t]+"), " ");
    // A name beyond ASCII goes as an extended parameter.
    EXPECT_TRUE(std::regex_search(joined, std::regex("filename\\*=[a-z0-9-]+''zpr%")));
    EXPECT_NE(joined.find("Content-Disposition: inline\r\n"), std::string::npos);
    // Boundaries are 40 letters and digits.
    EXPECT_TRUE(std::regex_search(joined, std::regex("boundary=\"?[A-Za-z0-9]{40}\"?\r\n")));
}

TEST(Outgoing, RefusedAddressesAndHeaders) {
    struct Case {
        std::string email, want;
    };
    for (const Case& c : std::vector<Case>{
             {"petr", "petr: Missing domain or user"},
             {"@example.org", "@example.org: Missing domain or user"},
             {"pe..tr@example.org", "pe..tr@example.org: Invalid email user"},
             {"petr@exa_mple.org", "petr@exa_mple.org: Invalid email domain"},
             {"petr@example.org\r\nBcc: x@y", "petr@example.org\r\nBcc: x@y: Invalid input"},
             {"<petr@example.org", "<petr@example.org: Unbalanced angle bracket"},
         }) {
        mail::Draft d = draft();
        d.to = {{c.email, std::nullopt}};
        EXPECT_EQ(smtp::write(kJana, d, {}).error().text(), "the mail server: " + c.want);
    }
    mail::Draft none = draft();
    none.to.clear();
    EXPECT_EQ(smtp::write(kJana, none, {}).error().text(),
              "the mail server: missing destination address, invalid envelope");
    // A line break in the subject adds no header; one in a message id is refused.
    mail::Draft sneaky = draft();
    sneaky.subject = "Ahoj\r\nBcc: x@example.org";
    auto w = smtp::write(kJana, sneaky, {});
    ASSERT_TRUE(w.ok());
    EXPECT_EQ(headers(w->copy).find("\r\nBcc:"), std::string::npos);
    sneaky.in_reply_to = {"a@x>\r\nBcc: <y"};
    EXPECT_EQ(smtp::write(kJana, sneaky, {}).error().kind, Error::Kind::Server);
    EXPECT_EQ(smtp::id_list({"a@x", "b@y"}), "<a@x> <b@y>");
}

} // namespace
