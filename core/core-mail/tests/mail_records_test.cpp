// The stored forms of the mail records and of a queued message, and the
// files picked to go with one.
#include "core_mail/mail.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "test_peer/support.hpp"

namespace {

using namespace core_mail;

// The reader's error for a body, or "" when it reads.
template <class F> std::string refusal(F read, std::string_view body) {
    // An empty return stands for success, so a row in the tables below that reads when it should
    // not also fails: searching "" for the expected words gives npos.
    auto r = read(body);
    return r ? std::string() : r.error();
}

// Only `id`, `threadId` and `receivedAt` are given. The written form still holds all 13 keys,
// unset optionals as null and the rest as empty, false or 0, and the exact comparison also fixes
// the order of the keys.
TEST(MailRecords, SummaryDefaultsAndItsWrittenForm) {
    auto bare = mail::summary_from_json(R"({"id":"i","threadId":"t","receivedAt":"r"})");
    ASSERT_TRUE(bare.ok()) << bare.error();
    EXPECT_EQ(mail::stored_form(*bare),
              R"({"id":"i","threadId":"t","mailboxIds":{},"keywords":{},"from":null,"to":null,"cc":null,)"
              R"("subject":null,"receivedAt":"r","sentAt":null,"preview":"","hasAttachment":false,"size":0})");

    mail::Summary s = *bare;
    // The map sorts its keys, so "b" put in first is still written after "a". An entry whose value
    // is false is written too, not dropped.
    s.mailbox_ids = {{"b", true}, {"a", false}};
    s.keywords = {{"$seen", false}};
    // An empty list and no list are different values: `to` must come out as [] while the untouched
    // `cc` stays null, or the round trip at the end would not compare equal.
    s.to = std::vector<mail::Address>{};
    // The struct takes the email first and the optional name second, but the written form has
    // `name` before `email`. A missing name is written as null, not as an empty string.
    s.from = std::vector<mail::Address>{{"x@y", "Jan"}, {"z@y", std::nullopt}};
    s.subject = "\"Ahoj\"\t\x01 příliš";
    // The largest unsigned 64-bit value. A reader or writer that passed sizes through a double
    // would round it, and the round trip below would fail.
    s.size = 18446744073709551615u;
    const std::string body = mail::stored_form(s);
    EXPECT_NE(body.find(R"("mailboxIds":{"a":false,"b":true},"keywords":{"$seen":false})"), std::string::npos);
    EXPECT_NE(body.find(R"("from":[{"name":"Jan","email":"x@y"},{"name":null,"email":"z@y"}],"to":[],"cc":null)"),
              std::string::npos);
    EXPECT_NE(body.find(R"("subject":"\"Ahoj\"\t\u0001 příliš")"), std::string::npos) << body;
    // White space after the value is accepted, whereas a comma or a second object there is refused
    // as trailing characters in the next test.
    EXPECT_EQ(*mail::summary_from_json(body + " \n"), s);
}

TEST(MailRecords, BodiesThatDoNotRead) {
    const auto summary = [](std::string_view b) { return mail::summary_from_json(b); };
    // Leaving out a defaulted field is fine, but null for it is an error. 1e3 is refused for
    // `size` although it is a whole number, because its notation makes it a float. In array form
    // the length reported is the position of the first required element not found: ["i","t"] lacks
    // elements 2 to 7, which may be absent, and fails at `receivedAt`, element 8 counted from 0.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"id":"i","receivedAt":"r"})", "missing field `threadId`"},
        {R"({"receivedAt":"r"})", "missing field `id`"},
        {R"({"id":"i","threadId":"t","receivedAt":"r","id":"j"})", "duplicate field `id`"},
        {R"({"id":"i","threadId":"t","receivedAt":"r","preview":null})", "invalid type: null"},
        {R"({"id":"i","threadId":"t","receivedAt":"r","keywords":null})", "invalid type: null"},
        {R"({"id":"i","threadId":"t","receivedAt":"r","hasAttachment":null})", "invalid type: null"},
        {R"({"id":"i","threadId":"t","receivedAt":"r","size":-1})", "invalid value"},
        {R"({"id":"i","threadId":"t","receivedAt":"r","size":1.5})", "invalid type"},
        {R"({"id":"i","threadId":"t","receivedAt":"r","size":1e3})", "invalid type"},
        {R"({"id":"i","threadId":"t","receivedAt":"r","from":[{"name":"N"}]})", "missing field `email`"},
        {R"({"id":"i","threadId":"t","receivedAt":"r"},)", "trailing characters"},
        {R"({"id":"i","threadId":"t","receivedAt":"r"}{})", "trailing characters"},
        {R"(["i","t"])", "invalid length 8, expected struct Summary with 13 elements"},
        {R"("i")", "expected struct Summary"},
    };
    for (const auto& [body, why] : cases)
        EXPECT_NE(refusal(summary, body).find(why), std::string::npos) << body << " -> " << refusal(summary, body);

    // 4294967296 is 2^32, one more than an unsigned 32-bit number holds. It must be refused, not
    // wrapped round to 0.
    EXPECT_NE(refusal([](std::string_view b) { return mail::mailbox_from_json(b); },
                      R"({"id":"m","name":"x","sortOrder":4294967296})")
                  .find("invalid value"),
              std::string::npos);
    // The nesting sits under the unknown key `x`, so the depth limit has to hold for skipped
    // values as well. The brackets are never closed: without a limit below 200 the error would be
    // about the end of the input instead.
    std::string deep(200, '[');
    EXPECT_NE(refusal(summary, R"({"id":"i","threadId":"t","receivedAt":"r","x":)" + deep).find("recursion limit"),
              std::string::npos);
}

TEST(MailRecords, UnknownKeysAndArrayForms) {
    // An unknown key is skipped with its whole nested value, and an explicit null for an optional
    // field reads the same as leaving the field out.
    auto s = mail::summary_from_json(
        R"({"x":{"deep":[1,{"a":null}]},"id":"i","threadId":"t","receivedAt":"r","blobId":"b","subject":null})");
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_FALSE(s->subject);

    // Nine elements reach exactly as far as `receivedAt`, the last required one. The four after it
    // (`sentAt`, `preview`, `hasAttachment`, `size`) take their defaults.
    auto short_form = mail::summary_from_json(R"(["i","t",{},{},null,null,null,null,"r"])");
    ASSERT_TRUE(short_form.ok()) << short_form.error();
    EXPECT_EQ(short_form->received_at, "r");
    EXPECT_EQ(short_form->size, 0u);

    auto mailbox = mail::mailbox_from_json(R"(["a1","Archiv"])");
    ASSERT_TRUE(mailbox.ok()) << mailbox.error();
    EXPECT_EQ(mail::stored_form(*mailbox), R"({"id":"a1","name":"Archiv","parentId":null,"role":null,)"
                                           R"("sortOrder":0,"totalEmails":0,"unreadEmails":0})");

    // The array form is name, then email. For "[]" the optional name is passed over and the
    // missing email at position 1 is what fails, hence "invalid length 1". An element too many is
    // reported as trailing characters, not as a wrong length.
    const auto address = [](std::string_view b) { return mail::address_from_json(b); };
    EXPECT_EQ(refusal(address, R"({"email":"x"})"), "");
    EXPECT_NE(refusal(address, "[]").find("invalid length 1, expected struct Address with 2 elements"),
              std::string::npos);
    EXPECT_NE(refusal(address, R"(["N","x","y"])").find("trailing characters"), std::string::npos);
}

TEST(MailRecords, Messages) {
    const std::string entry = R"({"id":"i","threadId":"t","receivedAt":"r"})";
    // `summary` and `attachments` are the only required keys of a message; an empty attachment
    // list still has to be written out.
    auto bare = mail::message_from_json(R"({"summary":)" + entry + R"(,"attachments":[]})");
    ASSERT_TRUE(bare.ok()) << bare.error();
    EXPECT_FALSE(bare->calendar);
    EXPECT_FALSE(bare->bcc);

    mail::Message m = *bare;
    m.reply_to = std::vector<mail::Address>{{"r@x", std::nullopt}};
    m.message_id = std::vector<std::string>{"a@b"};
    m.text = "t";
    m.html = "<p>h</p>";
    // The struct's order is blob id, kind, name, cid, size, while the written order is blob_id,
    // name, kind, size, cid. These keys and the message's own use underscores, unlike the camel
    // case inside the summary.
    m.attachments = {{"b1", "image/png", std::nullopt, "c1", 10}, {"b2", "text/calendar", "i.ics", std::nullopt, 3}};
    m.calendar = "BEGIN:VCALENDAR";
    const std::string body = mail::stored_form(m);
    EXPECT_EQ(body.substr(0, 11), R"({"summary":)");
    EXPECT_NE(body.find(R"(,"reply_to":[{"name":null,"email":"r@x"}],"bcc":null,"message_id":["a@b"],)"
                        R"("in_reply_to":null,"references":null,"text":"t","html":"<p>h</p>","attachments":[)"
                        R"({"blob_id":"b1","name":null,"kind":"image/png","size":10,"cid":"c1"},)"),
              std::string::npos)
        << body;
    EXPECT_EQ(*mail::message_from_json(body), m);

    const auto message = [](std::string_view b) { return mail::message_from_json(b); };
    // Errors inside the nested summary or an attachment come out as the message's own error. The
    // array row has the summary and seven nulls, so it stops at position 8, where `attachments`
    // belongs.
    const std::pair<std::string, const char*> cases[] = {
        {R"({"summary":)" + entry + "}", "missing field `attachments`"},
        {R"({"attachments":[]})", "missing field `summary`"},
        {R"({"summary":null,"attachments":[]})", "expected struct Summary"},
        {R"({"summary":{"id":"i","threadId":"t"},"attachments":[]})", "missing field `receivedAt`"},
        {R"({"summary":)" + entry + R"(,"attachments":[{"blob_id":"b","size":1}]})", "missing field `kind`"},
        {R"({"summary":)" + entry + R"(,"attachments":[{"blob_id":"b","kind":"k"}]})", "missing field `size`"},
        {"[" + entry + ",null,null,null,null,null,null,null]", "invalid length 8, expected struct Message with 10"},
    };
    for (const auto& [b, why] : cases)
        EXPECT_NE(refusal(message, b).find(why), std::string::npos) << b << " -> " << refusal(message, b);
    // With the ninth element present the array reads, though `calendar`, the tenth, is left out.
    EXPECT_EQ(refusal(message, "[" + entry + ",null,null,null,null,null,null,null,[]]"), "");
}

// Shared by the draft and queue tests. The draft test compares its written form letter for letter,
// so a change here must be made in that literal too.
mail::Draft a_draft() {
    mail::Draft d;
    d.to = {{"a@x", "A"}};
    d.subject = "S";
    d.text = "T";
    d.in_reply_to = {"m@x"};
    return d;
}

TEST(MailRecords, Drafts) {
    const mail::Draft d = a_draft();
    const std::string body = mail::stored_form(d);
    EXPECT_EQ(body, R"({"to":[{"name":"A","email":"a@x"}],"cc":[],"bcc":[],"subject":"S","text":"T","html":null,)"
                    R"("attachments":[],"replying_to":null,"in_reply_to":["m@x"],"references":[],"calendar":null})");
    EXPECT_EQ(*mail::draft_from_json(body), d);

    const auto draft = [](std::string_view b) { return mail::draft_from_json(b); };
    // The two halves leave a gap for the `text` and `html` fields, so each row varies only what it
    // is about.
    const std::string start = R"({"to":[],"cc":[],"bcc":[],"subject":"S",)";
    const std::string rest = R"("attachments":[],"in_reply_to":[],"references":[]})";
    EXPECT_EQ(refusal(draft, start + R"("text":"T",)" + rest), ""); // no html, replying_to, calendar
    EXPECT_EQ(refusal(draft, start + R"("text":"T","html":null,)" + rest), "");
    // The array form is stricter than the object form here: ten elements stop just before
    // `calendar` and are refused, although an object without `calendar` reads. When several
    // required keys are absent, the first in field order, `to`, is the one named.
    const std::pair<std::string, const char*> cases[] = {
        {start + R"("text":null,)" + rest, "invalid type: null, expected a string"},
        {start + R"("text":"T","subject":"S",)" + rest, "duplicate field `subject`"},
        {start + R"("text":"T","in_reply_to":[],"references":[]})", "missing field `attachments`"},
        {R"({"cc":[],"bcc":[],"Subject":"S"})", "missing field `to`"},
        {R"([[],[],[],"S","T",null,[],null,[],[]])", "invalid length 10, expected struct Draft with 11 elements"},
    };
    for (const auto& [b, why] : cases)
        EXPECT_NE(refusal(draft, b).find(why), std::string::npos) << b << " -> " << refusal(draft, b);
}

TEST(MailRecords, QueuedMessages) {
    mail::Draft d = a_draft();
    d.text = std::string(150, 'a') + std::string(100, 'x') + "\xc5\xa1"; // 250 ASCII, then one two-byte letter
    d.html = "<p>x</p>";
    d.bcc = {{"b@x", std::nullopt}};
    d.attachments = {{"blob", "image/png", std::nullopt, "c", 3}};
    const outbox::Pending first = outbox::Pending::make(d, {}, {{"c1", "image/png", "ab"}, {"c2", "image/gif", ""}});
    // An id takes the time it was made: the next one is made a millisecond
    // later (the clock's step, not a wait for anything).
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const outbox::Pending second = outbox::Pending::make(d, {{"/tmp/a.pdf", "a.pdf", "application/pdf", 7}}, {});
    // The prefix "outbox:" has 7 characters and a UUID in text form has 36. The first group of a
    // UUID is eight digits long, so its first dash stands at 7 + 8.
    EXPECT_EQ(first.id.size(), 7u + 36u);
    EXPECT_EQ(first.id.substr(0, 7), "outbox:");
    EXPECT_EQ(first.id[7 + 8], '-');
    // Plain string comparison of ids follows the order in which the messages were queued, so the
    // time has to lead the part after the prefix.
    EXPECT_LT(first.id, second.id);
    // make() takes raw picture bytes and keeps them in base64, which lets the JSON form carry
    // arbitrary bytes. The two bytes of "ab" give three characters and one padding sign; no bytes
    // give an empty string.
    EXPECT_EQ(first.pictures[0].bytes, "YWI=");
    EXPECT_EQ(first.pictures[1].bytes, "");

    // A queued message is listed as a thread of its own, already read, received when it was
    // queued. The preview is the first 200 characters of the text: all 150 "a" and 50 of the "x".
    const mail::Summary s = first.summary();
    EXPECT_EQ(s.id, first.id);
    EXPECT_EQ(s.thread_id, first.id);
    EXPECT_TRUE(s.seen());
    EXPECT_EQ(s.received_at, first.queued_at);
    EXPECT_EQ(s.preview, std::string(150, 'a') + std::string(50, 'x'));
    EXPECT_FALSE(s.has_attachment); // server attachments and pictures do not count
    EXPECT_TRUE(second.summary().has_attachment);
    // The limit counts characters, not bytes: 199 "a" and one two-byte letter make 200 characters
    // in 201 bytes. Cutting at 200 bytes would split the letter and leave invalid UTF-8.
    outbox::Pending multibyte = first;
    multibyte.draft.text = std::string(199, 'a') + "\xc5\xa1\xc5\xa1";
    EXPECT_EQ(multibyte.summary().preview, std::string(199, 'a') + "\xc5\xa1");

    // The full message lists no attachments even though this one has both a server attachment and
    // a picked file, and its summary says it has an attachment. Bcc and HTML are carried over from
    // the draft.
    const mail::Message m = second.message();
    EXPECT_TRUE(m.attachments.empty());
    EXPECT_EQ(m.bcc, d.bcc);
    EXPECT_EQ(m.html, d.html);
    EXPECT_FALSE(m.calendar);

    using std::chrono::milliseconds;
    // The fraction is written in groups of three digits, as many as the time needs: none for a
    // whole second, .500 for 500 ms, .001500 for 1500 microseconds. The zone is written +00:00,
    // not Z.
    const auto whole = std::chrono::sys_days{std::chrono::year{2024} / 1 / 1} + std::chrono::hours{13};
    EXPECT_EQ(outbox::queued_time(whole), "2024-01-01T13:00:00+00:00");
    EXPECT_EQ(outbox::queued_time(whole + milliseconds(500)), "2024-01-01T13:00:00.500+00:00");
    EXPECT_EQ(outbox::queued_time(whole + std::chrono::microseconds(1500)), "2024-01-01T13:00:00.001500+00:00");
}

TEST(MailRecords, QueuedMessageBodies) {
    const outbox::Pending p = outbox::Pending::make(a_draft(), {{"/tmp/a b.pdf", "a b.pdf", "application/pdf", 7}},
                                                    {{"c1", "image/png", "\x89PNG"}});
    // Unlike the written forms of mail records, this one returns a result that can fail, because a
    // file path may not be valid UTF-8 (checked at the end of this test).
    auto body = outbox::stored_form(p);
    ASSERT_TRUE(body.ok());
    EXPECT_EQ(body->substr(0, 7), R"({"id":")");
    EXPECT_NE(body->find(R"(,"files":[{"path":"/tmp/a b.pdf","name":"a b.pdf","kind":"application/pdf","size":7}],)"
                         R"("pictures":[{"cid":"c1","kind":"image/png","bytes":"iVBORw=="}]})"),
              std::string::npos)
        << *body;
    EXPECT_EQ(*outbox::read_pending(*body + "\n"), p);

    const auto pending = [](std::string_view b) { return outbox::read_pending(b); };
    const std::string draft = mail::stored_form(a_draft());
    // Keys may come in any order, and an unknown `version` is skipped, so a body with extra fields
    // still reads.
    EXPECT_EQ(refusal(pending, R"({"version":2,"pictures":[],"files":[],"draft":)" + draft +
                                   R"(,"queued_at":"q","id":"i"})"),
              "");
    EXPECT_EQ(refusal(pending, R"(["i","q",)" + draft + ",[],[]]"), "");
    // Nested records may be arrays too: the picture with two elements fails for want of its third,
    // `bytes`. An empty body and a null are both errors, never an empty queue entry.
    const std::pair<std::string, const char*> cases[] = {
        {R"({"id":"i","queued_at":"q","draft":)" + draft + R"(,"files":[],"files":[],"pictures":[]})",
         "duplicate field `files`"},
        {R"({"id":"i","queued_at":"q","draft":)" + draft + R"(,"files":[]})", "missing field `pictures`"},
        {R"({"queued_at":"q","files":[],"pictures":[]})", "missing field `id`"},
        {R"(["i","q",)" + draft + ",[]]", "invalid length 4, expected struct Pending with 5 elements"},
        {R"({"id":"i","queued_at":"q","draft":)" + draft + R"(,"files":[{"path":"p","name":"n","kind":"k"}],)"
                                                           R"("pictures":[]})",
         "missing field `size`"},
        {R"({"id":"i","queued_at":"q","draft":)" + draft + R"(,"files":[],"pictures":[["c1","image/png"]]})",
         "invalid length 2, expected struct Picture with 3 elements"},
        {"", "EOF while parsing a value"},
        {"null", "expected struct Pending"},
    };
    for (const auto& [b, why] : cases)
        EXPECT_NE(refusal(pending, b).find(why), std::string::npos) << b << " -> " << refusal(pending, b);

    // The byte 0xFF never occurs in UTF-8, though a POSIX file name may hold it. The write is
    // refused outright; replacing the byte would store a path that names a different file.
    outbox::Pending bad_path = p;
    bad_path.files[0].path = "/tmp/\xff.pdf";
    auto refused = outbox::stored_form(bad_path);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "path contains invalid UTF-8 characters");
}

TEST(MailRecords, Contacts) {
    // A contact's unset fields are empty strings and are written as "", not null; reading null for
    // `phone` is an error. `id`, `name` and `email` are required, so three array elements are
    // enough and two fail at position 2.
    const contacts::Contact c{"1", "Jan", "j@x", "", "Firma", ""};
    EXPECT_EQ(contacts::stored_form(c), R"({"id":"1","name":"Jan","email":"j@x","phone":"","company":"Firma","note":""})");
    EXPECT_EQ(*contacts::contact_from_json(contacts::stored_form(c)), c);
    const auto contact = [](std::string_view b) { return contacts::contact_from_json(b); };
    EXPECT_EQ(refusal(contact, R"({"id":"1","name":"N","email":"e","photo":"x"})"), "");
    EXPECT_EQ(contacts::contact_from_json(R"(["1","N","e"])")->company, "");
    const std::pair<const char*, const char*> cases[] = {
        {R"({"id":"1","name":"N","email":"e","phone":null})", "invalid type: null"},
        {R"({"id":"1","name":"N"})", "missing field `email`"},
        {R"({"id":"1","id":"2","name":"N","email":"e"})", "duplicate field `id`"},
        {R"({"id":"1"})", "missing field `name`"},
        {R"(["1","N"])", "invalid length 2, expected struct Contact with 6 elements"},
    };
    for (const auto& [b, why] : cases)
        EXPECT_NE(refusal(contact, b).find(why), std::string::npos) << b << " -> " << refusal(contact, b);
}

TEST(PickedFiles, MediaTypesByName) {
    // Only what follows the last dot counts, in either case: "a.tar.gz" is looked up as "gz" and
    // gets the general type. ".txt" counts as having an extension, which std::filesystem's own
    // extension() would not say.
    const std::pair<const char*, const char*> cases[] = {
        {"a.PDF", "application/pdf"},
        {"a.tar.gz", "application/octet-stream"},
        {"README", "application/octet-stream"},
        {"a.", "application/octet-stream"},
        {".txt", "text/plain"},
        {"x.Docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"x.jpeg", "image/jpeg"},
        {"x.ics", "text/calendar"},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(files::kind_of(name), kind) << name;
}

TEST(PickedFiles, OnlyRegularFiles) {
    test_peer::TempDir dir("sevo-picked");
    const auto report = dir.file("zpráva.txt", "12345");
    const auto empty = dir.file("empty.bin", "");
    const auto link = dir.path() / "odkaz.pdf";
    // The link and its target have different extensions on purpose. Path, name and type must come
    // from the link ("odkaz.pdf", a PDF), while the size of 5 is that of the text file it points
    // to.
    std::filesystem::create_symlink(report, link);

    auto picked = files::pick(link.string());
    ASSERT_TRUE(picked.ok()) << picked.error().text();
    EXPECT_EQ(*picked, (files::Picked{link.string(), "odkaz.pdf", "application/pdf", 5}));
    EXPECT_EQ(files::pick(empty.string())->size, 0u);

    auto folder = files::pick(dir.path().string());
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.error().text(), "the file: " + dir.path().string() + " is not a file");
    // A missing path gives the system's own error text after the prefix, unlike a path that exists
    // but is not a regular file.
    auto missing = files::pick((dir.path() / "nic").string());
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().text(), "the file: No such file or directory");

    // Neither a socket nor a FIFO is a file, and neither is opened to find
    // that out (the FIFO would wait for a writer).
    const std::string socket_path = (dir.path() / "s.sock").string();
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    std::snprintf(where.sun_path, sizeof where.sun_path, "%s", socket_path.c_str());
    // bind() alone creates the socket's entry in the directory; nothing has to listen or connect
    // for pick() to find it there.
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&where), sizeof where), 0) << std::strerror(errno);
    const std::string fifo_path = (dir.path() / "roura").string();
    ASSERT_EQ(::mkfifo(fifo_path.c_str(), 0600), 0);
    for (const std::string& path : {socket_path, fifo_path}) {
        auto other = files::pick(path);
        ASSERT_FALSE(other.ok()) << path;
        EXPECT_EQ(other.error().text(), "the file: " + path + " is not a file");
    }
    ::close(listening);
    // A file this user may not read is still picked: whether it can be read
    // is for the send to find out.
    const auto locked = dir.file("tajne.txt", "abc");
    // Permissions are taken away only after the content is written. The size can still be read,
    // since that needs access to the directory, not to the file's content.
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    auto kept = files::pick(locked.string());
    ASSERT_TRUE(kept.ok()) << kept.error().text();
    EXPECT_EQ(kept->size, 3u);
}

} // namespace
