// The outgoing message of a draft, read back as headers and parts.
#include <gtest/gtest.h>

#include <barrier>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "core_mail/message.hpp"
#include "core_mail/outgoing.hpp"

namespace {

using namespace core_mail;

// The tests lean on this sender: the envelope must carry its address, the Message-ID must end in
// its domain, and its name beyond ASCII must come back whole from the From header.
const mail::Identity kJana{"jana@example.org", "Jana Nováková", "jana@example.org"};

// The starting draft of the tests, made anew for each caller. It has one recipient and no Cc or
// Bcc, so clearing `to` leaves nobody to send to, and its text breaks the line with a bare LF,
// which the writer has to turn into CR LF.
mail::Draft draft() {
    mail::Draft d;
    d.to = {{"petr@example.org", "Petr"}};
    d.subject = "Pozdrav";
    d.text = "Ahoj\nsvete";
    return d;
}

// Folded lines joined.
std::string unfolded(const std::string& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // A CR LF counts as a fold when a space or tab follows it. The bound on i + 2 keeps the
        // final CR LF of a header block, which nothing follows, as an ordinary line end.
        if (bytes.compare(i, 2, "\r\n") == 0 && i + 2 < bytes.size() && (bytes[i + 2] == ' ' || bytes[i + 2] == '\t')) {
            out += ' ';
            // This puts i on the first blank and the inner loop moves it to the last one, which
            // the loop's own ++i then passes. So "a\r\n \tb" becomes "a b", with one space for the
            // whole run.
            i += 2;
            while (i + 1 < bytes.size() && (bytes[i + 1] == ' ' || bytes[i + 1] == '\t'))
                ++i;
            continue;
        }
        out += bytes[i];
    }
    return out;
}

// The header block, unfolded.
std::string headers(const std::string& bytes) { return unfolded(bytes.substr(0, bytes.find("\r\n\r\n") + 2)); }

// The value of the first header of this name in the unfolded text.
std::string header(const std::string& text, const std::string& name) {
    // The line break before the name keeps a match from starting inside another header's name or
    // value. The name is matched with its case as given.
    std::size_t at = text.find("\r\n" + name + ": ");
    // The first header has no line break before it, so the start of the text is tried on its own
    // and wins. Otherwise a hit moves on two bytes, past the CR LF, to the name itself; a name
    // that is absent stays npos and gives an empty value.
    at = text.compare(0, name.size() + 2, name + ": ") == 0 ? 0 : (at == std::string::npos ? at : at + 2);
    if (at == std::string::npos)
        return {};
    at += name.size() + 2;
    return text.substr(at, text.find("\r\n", at) - at);
}

std::vector<std::string> header_names(const std::string& bytes) {
    std::vector<std::string> out;
    std::string head = headers(bytes);
    for (std::size_t at = 0; at < head.size();) {
        // The loop steps from one CR LF to the next, so the last line must end in one too: npos +
        // 2 would wrap round to 1 and send the scan back to the start.
        std::size_t end = head.find("\r\n", at);
        out.push_back(head.substr(at, head.find(':', at) - at));
        at = end + 2;
    }
    return out;
}

// Every Content-Type in the message, in order: the type with its charset
// and method, boundaries and names left out.
std::vector<std::string> content_types(const std::string& bytes) {
    // Unfolding comes first because a long Content-Type may put its parameters on further lines,
    // and the value is read up to the first CR LF. The search runs over the whole text, part
    // bodies included, so test bodies must not hold "Content-Type: ".
    std::string joined = unfolded(bytes);
    std::vector<std::string> out;
    for (std::size_t at = joined.find("Content-Type: "); at != std::string::npos;
         at = joined.find("Content-Type: ", at + 1)) {
        // 14 is the length of "Content-Type: ".
        std::size_t start = at + 14;
        std::string value = joined.substr(start, joined.find("\r\n", start) - start);
        std::string kept = value.substr(0, value.find(';'));
        // Walks the parameters from one semicolon to the next and keeps their order. For example,
        // `text/plain; name=a; charset=utf-8` is kept as `text/plain; charset=utf-8`.
        for (std::size_t semi = value.find(';'); semi != std::string::npos; semi = value.find(';', semi + 1)) {
            std::string param = value.substr(semi + 1, value.find(';', semi + 1) - semi - 1);
            param.erase(0, param.find_first_not_of(' '));
            if (param.rfind("charset=", 0) == 0 || param.rfind("method=", 0) == 0)
                kept += "; " + param;
        }
        out.push_back(kept);
    }
    return out;
}

// Exactly 32 digits, with letters in lower case; a capital A to F fails.
bool hex32(const std::string& s) {
    return s.size() == 32 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Reads written bytes back through the IMAP side's parser, so the tests compare what a reader
// would see. An ASSERT cannot stand in a function that returns a value, so a failed parse is
// recorded and an empty message lets the test run on.
mail::Message read(const std::string& bytes) {
    auto m = imap::message_of("1:1:INBOX", {}, "", 0, bytes, "INBOX");
    EXPECT_TRUE(m.ok());
    return m.ok() ? *m : mail::Message{};
}

TEST(Outgoing, HeadersInOrderBccOnlyInTheCopy) {
    mail::Draft d = draft();
    d.cc = {{"eva@example.org", std::nullopt}};
    // The blanks round the address must go, and a name of blanks alone counts as none: the header
    // is expected as the bare address, without angle brackets.
    d.bcc = {{" skryty@example.org ", "  "}};
    // Ids are held in the draft without their angle brackets; the writer adds them, and reading
    // back takes them off again.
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
    std::string id = header(sent, "Message-Id");
    EXPECT_EQ(id, header(copy, "Message-Id"));
    EXPECT_EQ(id, "<" + w->message_id + ">");
    // The id is 32 hex digits followed by "@" and the domain of the sender's address.
    EXPECT_TRUE(hex32(w->message_id.substr(0, 32))) << w->message_id;
    EXPECT_EQ(w->message_id.substr(32), "@example.org");
    std::string date = header(sent, "Date"); // "Sat, 19 Dec 2026 14:58:39 +0000"
    EXPECT_EQ(date, header(copy, "Date"));
    EXPECT_EQ(date.substr(3, 2), ", ");
    EXPECT_EQ(date.substr(date.size() - 6), " +0000");
    EXPECT_EQ(w->message.from, "jana@example.org");
    // The envelope lists To, then Cc, then Bcc. The hidden recipient must stay here though the
    // sent bytes do not name it, or it would get no mail.
    EXPECT_EQ(w->message.recipients,
              (std::vector<std::string>{"petr@example.org", "eva@example.org", "skryty@example.org"}));
    mail::Message back = read(w->copy);
    ASSERT_TRUE(back.summary.from);
    EXPECT_EQ(back.summary.from->at(0), (mail::Address{"jana@example.org", "Jana Nováková"}));
    // The bare LF of the draft has become CR LF, and the last line has gained a line end.
    EXPECT_EQ(back.text, "Ahoj\r\nsvete\r\n");
    EXPECT_EQ(back.in_reply_to, (std::vector<std::string>{"a@x"}));
    // Line ends are CR LF throughout.
    for (std::size_t lf = w->message.bytes.find('\n'); lf != std::string::npos; lf = w->message.bytes.find('\n', lf + 1))
        ASSERT_EQ(w->message.bytes[lf - 1], '\r') << lf;
}

TEST(Outgoing, AlternativesAndCalendarMethod) {
    struct Case {
        std::string text;
        std::optional<std::string> html, calendar;
        std::vector<std::string> types;
    };
    // The method is found behind leading blanks, trimmed and put in capitals: this one is sent as
    // CANCEL.
    const std::string invite = "BEGIN:VCALENDAR\r\n  METHOD: cancel \r\nEND:VCALENDAR\r\n";
    // A text alone stays a single part; anything beside it makes a multipart/alternative in the
    // order text, HTML, calendar. An empty text beside HTML still gets its own part. The
    // lower-case `method:PUBLISH` of the last row goes out as REQUEST.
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
        // A draft without HTML must read back with none, not with an empty string.
        EXPECT_EQ(back.html, c.html);
    }
    mail::Draft bad = draft();
    // The method becomes a parameter of Content-Type, where a semicolon would begin another
    // parameter, so the whole write is refused.
    bad.calendar = "METHOD:REQUEST;X=1\n";
    EXPECT_EQ(smtp::write(kJana, bad, {}).error().text(),
              "the mail server: mime parse error: the calendar method is not a token");
}

TEST(Outgoing, FilesBesideTheBody) {
    // An empty type and one without a slash both go out as application/octet-stream. The second
    // file's length is given because its first byte is zero, which would otherwise end the string
    // at once.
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
    // The body comes first as one multipart/alternative inside the mixed part, and the files
    // follow in the order given.
    EXPECT_EQ(content_types(w->message.bytes),
              (std::vector<std::string>{"multipart/mixed", "multipart/alternative", "text/plain; charset=utf-8",
                                        "text/html; charset=utf-8", "application/pdf", "application/octet-stream",
                                        "application/octet-stream", "image/png"}));
    mail::Message back = read(w->message.bytes);
    ASSERT_EQ(back.attachments.size(), 4u);
    EXPECT_EQ(back.attachments[0].name, "zpráva.pdf");
    // A file without a name goes out under this one.
    EXPECT_EQ(back.attachments[1].name, "priloha");
    EXPECT_EQ(back.attachments[3].cid, "pic1@sevo");
    // A picture with a content id is written inline without its file name, so none comes back; its
    // bytes are still reached by its place among the attachments.
    EXPECT_EQ(back.attachments[3].name, std::nullopt);
    // Attachments are fetched by index, so the order on writing and on reading must agree.
    // Comparing the bytes also shows that the zero byte survives the encoding.
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(imap::attachment_at(w->message.bytes, i), files[i].second) << i;
    std::string joined = unfolded(w->message.bytes);
    // A name beyond ASCII goes as an extended parameter.
    std::size_t ext = joined.find("filename*=");
    ASSERT_NE(ext, std::string::npos);
    // The value has the form charset''text with bytes beyond ASCII percent-encoded: "zpr" stays as
    // it is and the next letter begins with "%".
    EXPECT_EQ(joined.substr(joined.find("''", ext) + 2, 4), "zpr%");
    EXPECT_NE(joined.find("Content-Disposition: inline\r\n"), std::string::npos);
    // Boundaries are 40 letters and digits.
    std::size_t b = joined.find("boundary=");
    ASSERT_NE(b, std::string::npos);
    // 9 is the length of "boundary=". The rest of the line is taken as the value, so this holds
    // while the boundary is the last parameter; the quotes round it, if there are any, are
    // dropped.
    std::string boundary = joined.substr(b + 9, joined.find("\r\n", b) - b - 9);
    if (!boundary.empty() && boundary.front() == '"')
        boundary = boundary.substr(1, boundary.size() - 2);
    EXPECT_EQ(boundary.size(), 40u);
    EXPECT_TRUE(std::all_of(boundary.begin(), boundary.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }));
}

TEST(Outgoing, RefusedAddressesAndHeaders) {
    struct Case {
        std::string email, want;
    };
    // The error repeats the address as it was given, then the reason. The row with a line break
    // would add a Bcc header if it were written out, and must fail as a whole.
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
    // The base draft has no Cc or Bcc, so this leaves the envelope empty.
    none.to.clear();
    EXPECT_EQ(smtp::write(kJana, none, {}).error().text(),
              "the mail server: missing destination address, invalid envelope");
    // A line break in the subject adds no header; one in a message id is refused.
    mail::Draft sneaky = draft();
    sneaky.subject = "Ahoj\r\nBcc: x@example.org";
    auto w = smtp::write(kJana, sneaky, {});
    ASSERT_TRUE(w.ok());
    // The copy is searched because a Bcc header is written there and not in the sent bytes. This
    // draft has no Bcc, so one found here could come only from the subject.
    EXPECT_EQ(headers(w->copy).find("\r\nBcc:"), std::string::npos);
    // Put between angle brackets, this id would close its own bracket and start a new header line.
    sneaky.in_reply_to = {"a@x>\r\nBcc: <y"};
    EXPECT_EQ(smtp::write(kJana, sneaky, {}).error().kind, Error::Kind::Server);
    // An id as its message gave it goes out so, whatever else it holds.
    sneaky.in_reply_to = {"a b@x"};
    sneaky.references = {"", "c@d"};
    auto odd = smtp::write(kJana, sneaky, {});
    ASSERT_TRUE(odd.ok()) << odd.error().text();
    EXPECT_NE(headers(odd->copy).find("\r\nIn-Reply-To: <a b@x>\r\n"), std::string::npos) << headers(odd->copy);
    EXPECT_EQ(smtp::id_list({"a@x", "b@y"}), "<a@x> <b@y>");
}

} // namespace

namespace {

// A message written and one read at the same moment on two threads, as the
// outbox pass and a folder's summaries can be when the mail place starts,
// in a process that has not used the MIME library yet; exits 0 when both
// came through.
[[noreturn]] void first_uses_at_once() {
    // Both threads wait here until the other has come, so that their first calls into the library
    // fall as close together as possible. The raw message is built beforehand to keep that work
    // out of the way.
    std::barrier both(2);
    const std::string raw = "From: Petr <petr@example.org>\r\nTo: jana@example.org\r\nSubject: =?utf-8?q?Ahoj_sv=C4=9Bte?=\r\n"
                            "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nahoj\r\n--b--\r\n";
    // Each flag is set by one thread and read after both joins, so the two need no lock.
    bool written = false, read = false;
    std::thread writer([&] {
        both.arrive_and_wait();
        written = smtp::build(kJana, draft(), {}, "1@example.org", std::chrono::system_clock::now(), false).ok();
    });
    std::thread reader([&] {
        both.arrive_and_wait();
        // The encoded subject makes the reader decode as well as parse: "_" stands for a space and
        // =C4=9B for the two UTF-8 bytes of one letter.
        read = imap::summary_of("1", {}, "", raw.size(), raw, "INBOX").subject == std::optional<std::string>("Ahoj světe");
    });
    writer.join();
    reader.join();
    // Leaves at once, without running exit handlers or the destructors of static objects, so the
    // exit code tells of the two threads' work alone.
    std::_Exit(written && read ? 0 : 1);
}

} // namespace

// The library beneath both is started once for the process, whichever
// thread comes first: each run is a new process, so each meets it unstarted.
TEST(OutgoingFirstUse, AWriterAndAReaderStartingTogetherInANewProcess) {
    // In this style the child starts the test program afresh and runs just this test. A plain fork
    // would inherit a library that earlier tests had already started.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Two threads may miss each other in one run, so a single pass shows little; the empty pattern
    // below accepts whatever the child prints.
    for (int run = 0; run < 12; ++run)
        EXPECT_EXIT(first_uses_at_once(), ::testing::ExitedWithCode(0), "") << "run " << run;
}
