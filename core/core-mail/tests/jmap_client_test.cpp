// The JMAP client's texts and readers: the Authorization value, URL
// templates, status errors, the session resource and API answers (the
// published examples among them) and the Email mapping.
#include "core_mail/jmap_client.hpp"
#include "core_mail/sync.hpp"

#include <gtest/gtest.h>

#include "core_base/text.hpp"
#include "core_mail/jmap_mail.hpp"
#include "core_mail/mail.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"

namespace {

using namespace core_mail;

// Text that does not parse marks the test as failed and gives a default value, so the caller goes
// on without touching a missing result.
jsonkit::Value json(std::string_view text) {
    auto v = jsonkit::parse(text);
    EXPECT_TRUE(v.ok()) << text;
    return v.ok() ? std::move(*v) : jsonkit::Value();
}

// The session resource example of the JMAP core standard.
constexpr std::string_view kCoreSession = R"({
  "capabilities": {
    "urn:ietf:params:jmap:core": {
      "maxSizeUpload": 50000000, "maxConcurrentUpload": 8, "maxSizeRequest": 10000000,
      "maxConcurrentRequest": 8, "maxCallsInRequest": 32, "maxObjectsInGet": 256,
      "maxObjectsInSet": 128,
      "collationAlgorithms": ["i;ascii-numeric", "i;ascii-casemap", "i;unicode-casemap"]
    },
    "urn:ietf:params:jmap:mail": {},
    "urn:ietf:params:jmap:contacts": {},
    "https://example.com/apis/foobar": { "maxFoosFinangled": 42 }
  },
  "accounts": {
    "A13824": {
      "name": "john@example.com", "isPersonal": true, "isReadOnly": false,
      "accountCapabilities": {
        "urn:ietf:params:jmap:mail": { "maxMailboxesPerEmail": null, "maxMailboxDepth": 10 },
        "urn:ietf:params:jmap:contacts": {}
      }
    },
    "A97813": {
      "name": "jane@example.com", "isPersonal": false, "isReadOnly": true,
      "accountCapabilities": {
        "urn:ietf:params:jmap:mail": { "maxMailboxesPerEmail": 1, "maxMailboxDepth": 10 }
      }
    }
  },
  "primaryAccounts": {
    "urn:ietf:params:jmap:mail": "A13824",
    "urn:ietf:params:jmap:contacts": "A13824"
  },
  "username": "john@example.com",
  "apiUrl": "https://jmap.example.com/api/",
  "downloadUrl": "https://jmap.example.com/download/{accountId}/{blobId}/{name}?accept={type}",
  "uploadUrl": "https://jmap.example.com/upload/{accountId}/",
  "eventSourceUrl": "https://jmap.example.com/eventsource/?types={types}&closeafter={closeafter}&ping={ping}",
  "state": "75128aab4b1b"
})";

// Covers the small texts a request is built from; none of them needs a connection.
TEST(JmapClient, CredentialsAndTemplates) {
    auto basic = [](std::string user, std::string password) {
        return jmap::authorization(jmap::Auth::basic(std::move(user), std::move(password)));
    };
    // An empty password still leaves the colon, which is what separates the two halves once
    // decoded.
    EXPECT_EQ(basic("jana", ""), "Basic " + core_base::text::base64("jana:"));
    // A colon inside the password goes in as it is: the reader of such a value splits at the first
    // colon, so the user name is still found.
    EXPECT_EQ(basic("jana", "a:b"), "Basic " + core_base::text::base64("jana:a:b"));
    // The token is passed on unchanged, blank included, with no encoding or check of its form.
    EXPECT_EQ(jmap::authorization(jmap::Auth::bearer("tok en")), "Bearer tok en");

    // The encoding works on bytes, so é becomes two escapes. The slash is escaped too, which keeps
    // a value put into a URL template from adding a path segment.
    EXPECT_EQ(jmap::encode("a b/\xC3\xA9"), "a%20b%2F%C3%A9");
    // The four marks - _ . ~ are unreserved in URLs and stay, as do letters and digits.
    EXPECT_EQ(jmap::encode("A-z_0.9~"), "A-z_0.9~");
    EXPECT_EQ(jmap::encode(""), "");

    struct {
        const char* endpoint;
        const char* url;
    } urls[] = {
        {"https://h/.well-known/jmap", "https://h/.well-known/jmap"},
        {"https://h/x/jmap/session?y", "https://h/x/jmap/session?y"},
        {"https://h//", "https://h/.well-known/jmap"},
        {"https://h", "https://h/.well-known/jmap"},
        {"", "/.well-known/jmap"},
    };
    for (const auto& c : urls)
        EXPECT_EQ(jmap::session_url(c.endpoint), c.url) << c.endpoint;

    // A back-reference lets a later call in the same request take its argument from the result of
    // an earlier one, here the ids found by call 0.
    EXPECT_EQ(jsonkit::to_string(jmap::result_of("0", "Email/query", "/ids")),
              R"({"resultOf":"0","name":"Email/query","path":"/ids"})");
}

TEST(JmapClient, StatusErrors) {
    // An empty result means success, and the body is not looked at then.
    EXPECT_FALSE(jmap::ensure_ok(204, "whatever"));
    // 401 and 403 both become the sign-in error whatever the body says, so the detail "x" does not
    // appear in it.
    EXPECT_EQ(*jmap::ensure_ok(403, R"({"detail":"x"})"), Error::sign_in_refused());
    EXPECT_EQ(*jmap::ensure_ok(401, ""), Error::sign_in_refused());
    // 301 characters in 303 bytes, one character above the limit. Cut at 300 characters it keeps
    // the first é whole; a cut at 300 bytes would split it.
    const std::string long_text = std::string(299, 'a') + "\xC3\xA9\xC3\xA9";
    // The detail is preferred to the title, and the title serves when there is no detail. A detail
    // of the wrong type spoils the reading as a problem report, so the whole body is shown as it
    // came. Bytes that are no UTF-8 turn into the replacement character.
    struct {
        long status;
        std::string body;
        std::string message;
    } cases[] = {
        {404, R"({"title":"Not Found"})", "Not Found"},
        {404, R"({"detail":5,"title":"x"})", R"({"detail":5,"title":"x"})"},
        {500, R"({"type":"about:blank","detail":"disk full","title":"t"})", "disk full"},
        {413, "not json", "not json"},
        {500, "", ""},
        {502, long_text, std::string(299, 'a') + "\xC3\xA9"}, // 300 characters, not bytes
        {500, "bad \xFF byte", "bad \xEF\xBF\xBD byte"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(*jmap::ensure_ok(c.status, c.body),
                  Error::answered(static_cast<std::uint16_t>(c.status), c.message))
            << c.body;
}

// Reads a full session first, then the smallest one that passes, then small departures from it
// that must fail.
TEST(JmapClient, SessionResources) {
    auto core = jmap::read_session(kCoreSession);
    ASSERT_TRUE(core.ok()) << core.error();
    EXPECT_EQ(core->username, "john@example.com");
    EXPECT_EQ(core->primary_accounts.at("urn:ietf:params:jmap:mail"), "A13824");
    EXPECT_TRUE(core->accounts.at("A97813").is_read_only);
    ASSERT_TRUE(core->capabilities.is_object());
    // Members keep the order they were sent in, so index 3 is the fourth capability of the
    // example.
    EXPECT_EQ(core->capabilities.get_object().at(3).first, "https://example.com/apis/foobar");

    // The closing brace is left off so that the cases below can append one more member. The
    // accounts, capabilities and event source URL are left out and may be; the API URL is empty,
    // which is accepted as long as it is present.
    const std::string bare = R"({"username":"u","apiUrl":"","downloadUrl":"d","uploadUrl":"u","state":"s")";
    auto minimal = jmap::read_session(bare + "}");
    ASSERT_TRUE(minimal.ok()) << minimal.error();
    EXPECT_EQ(minimal->event_source_url, "");

    // The rows break one rule apiece: a null URL, a missing user name, a state that is a number,
    // an account without a name, and a second JSON value after the document.
    for (std::string bad : {
             bare + R"(,"eventSourceUrl":null})", // null is not absent
             std::string(R"({"apiUrl":"a","downloadUrl":"d","uploadUrl":"u","state":"s"})"),
             std::string(R"({"username":"u","apiUrl":"a","downloadUrl":"d","uploadUrl":"u","state":5})"),
             bare + R"(,"accounts":{"A":{"isPersonal":true}}})", // an account without a name
             bare + "} {}",
         })
        EXPECT_FALSE(jmap::read_session(bad).ok()) << bad;
    // The capabilities are an object: null or a list is a value of the wrong
    // type, told with where the reading stopped.
    for (const char* capabilities : {"null", "[]"}) {
        auto wrong = jmap::read_session(bare + R"(,"capabilities":)" + capabilities + "}");
        ASSERT_FALSE(wrong.ok()) << capabilities;
        // The start of the message and the line are fixed, while the column is left open, as it
        // depends on the length of the text before it.
        EXPECT_TRUE(wrong.error().starts_with("invalid type: ")) << wrong.error();
        EXPECT_NE(wrong.error().find("expected a map at line 1 column "), std::string::npos) << wrong.error();
    }
}

TEST(JmapClient, Answers) {
    // An unknown member beside the known ones is ignored, and an empty list of answers is valid.
    // The lack of an answer is noticed when a call is looked up.
    auto none = jmap::read_response(R"({"methodResponses":[],"sessionState":"s1","extra":1})");
    ASSERT_TRUE(none.ok()) << none.error();
    EXPECT_EQ(none->session_state, "s1");
    EXPECT_EQ(none->get("0").error(), Error::server("no answer for call 0"));
    // The last two rows are a second JSON value behind the answer and an entry of two parts, where
    // name, arguments and call id are all required.
    for (const char* bad : {
             R"({"methodResponses":[["Email/get",{},"0"]]})", // no session state
             R"({"methodResponses":[],"sessionState":"s"}{"x":1})",
             R"({"methodResponses":[["Email/get",{}]],"sessionState":"s"})",
         })
        EXPECT_FALSE(jmap::read_response(bad).ok()) << bad;

    // Two answers share call id 0 to show which one is found. The errors come with a type alone,
    // with arguments that are no object, and with a description.
    auto answers = jmap::read_response(R"({"methodResponses":[
        ["Email/get",{"n":1},"0"], ["Email/get",{"n":2},"0"],
        ["error",{"type":"invalidArguments"},"1"], ["error",[1],"2"],
        ["error",{"type":"tooLarge","description":"over"},"3"]],"sessionState":"s"})");
    ASSERT_TRUE(answers.ok()) << answers.error();
    // The lookup gives the arguments of the first entry with that id, so {"n":1} wins over
    // {"n":2}. The result holds a pointer to them, hence the two stars below.
    auto first = answers->get("0");
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(jsonkit::to_string(**first), R"({"n":1})");
    EXPECT_EQ(answers->get("1").error(), Error::refused("invalidArguments", ""));
    // An error whose arguments are a list has no type to read and is reported as serverFail. It is
    // still a refusal, not a missing answer.
    EXPECT_EQ(answers->get("2").error(), Error::refused("serverFail", ""));
    EXPECT_EQ(answers->get("3").error(), Error::refused("tooLarge", "over"));
    EXPECT_EQ(answers->get("9").error(), Error::server("no answer for call 9"));
}

// The Email/get example of the JMAP mail standard, as the full-message
// reader and the straight list reader take it.
TEST(JmapClient, EmailGetAnswers) {
    const std::string example = R"({"methodResponses":[["Email/get", {
      "accountId": "abc", "state": "41234123231",
      "list": [{
        "id": "f123u457", "threadId": "ef1314a", "mailboxIds": { "f123": true },
        "from": [{ "name": "Joe Bloggs", "email": "joe@example.com" }],
        "subject": "Dinner on Thursday?", "receivedAt": "2013-10-13T14:12:00Z",
        "header:List-POST:asURLs": [ "mailto:partytime@lists.example.com" ],
        "htmlBody": [{ "partId": "1", "blobId": "B841623871", "size": 283331, "name": null,
                       "type": "text/html", "charset": "utf-8", "disposition": null, "cid": null,
                       "language": [ "en" ], "location": null }],
        "bodyValues": { "1": { "isEncodingProblem": false, "isTruncated": true,
                               "value": "<html><body><p>Hello ..." } }
      }],
      "notFound": [ "f123u456" ]
    }, "#1"]],"sessionState":"s"})";
    auto answers = jmap::read_response(example);
    ASSERT_TRUE(answers.ok()) << answers.error();
    auto email = answers->get("#1");
    ASSERT_TRUE(email.ok());
    // The full-message reader takes one entry of the list, whereas read_list below takes the
    // arguments around it and finds the list itself.
    auto m = mail::message((*email)->get("list")->get_array()[0]);
    ASSERT_TRUE(m.ok()) << m.error().text();
    EXPECT_EQ(m->summary.subject, "Dinner on Thursday?");
    // The body is reached in two steps: htmlBody names part 1, and bodyValues holds the text under
    // that id. A truncated value is taken as it is.
    EXPECT_EQ(m->html, "<html><body><p>Hello ...");
    // The example has no textBody, so there is no plain text, and none is made from the HTML.
    EXPECT_FALSE(m->text);

    auto listed = mail::read_list<mail::Summary>(**email);
    ASSERT_TRUE(listed.ok()) << listed.error().text();
    ASSERT_EQ(listed->size(), 1u);
    // Both readers must agree on the fields they share, or a message would look different in a
    // list and when opened.
    EXPECT_EQ(listed->at(0), m->summary);
}

// A list entry reads the same from an answer's parsed value as from the
// text of a cache row.
TEST(JmapClient, AnEntryReadsAlikeFromAnAnswerAndFromARow) {
    // The rows do not say which of them should read. They cover repeated keys, nulls, wrong types
    // and missing members; summary_from_json settles the outcome of each, and the list reader has
    // to match it.
    for (const char* email : {
             R"({"id":"e1","threadId":"t1","receivedAt":"r"})",
             R"({"id":"e1","threadId":"t1","receivedAt":"r","keywords":{"$seen":false,"$seen":true},
                 "mailboxIds":{"m1":true},"from":[{"email":"a@x","name":null,"x":[1]}],"to":null,
                 "cc":[{"name":"B\u00e1ra","email":"b@x"}],"subject":null,"sentAt":"s","preview":"p",
                 "hasAttachment":true,"size":12,"bodyValues":{"1":{"value":"x"}}})",
             R"({"id":"e1","receivedAt":"r"})",
             R"({"id":"e1","id":"e2","threadId":"t","receivedAt":"r"})",
             R"({"id":"e1","threadId":"t","receivedAt":"r","mailboxIds":{"m":1}})",
             R"({"id":"e1","threadId":"t","receivedAt":"r","mailboxIds":null})",
             R"({"id":"e1","threadId":"t","receivedAt":"r","from":[{"name":"A"}]})",
             R"({"id":"e1","threadId":"t","receivedAt":"r","from":[{"email":"a","email":"b"}]})",
             R"({"id":"e1","threadId":"t","receivedAt":"r","preview":null})",
             R"({"id":"e1","threadId":"t","receivedAt":"r","size":-1})",
             R"({"id":5,"threadId":"t","receivedAt":"r"})",
         }) {
        auto record = mail::summary_from_json(email);
        // The same text is placed inside an answer. The answer as a whole must read even when the
        // entry in it does not, so a refusal can come just from the entry.
        auto answer = jmap::read_response(std::string(R"({"methodResponses":[["Email/get",{"list":[)") + email +
                                          R"(]},"0"]],"sessionState":"s"})");
        ASSERT_TRUE(answer.ok()) << answer.error();
        // An entry that does not read is left out of the list and counted.
        std::uint64_t unreadable = 0;
        auto list = mail::read_list<mail::Summary>(**answer->get("0"), mail::NoList::Empty, &unreadable);
        ASSERT_TRUE(list.ok()) << email << list.error().first;
        // An entry that the row reader accepts gives a list of one and a count of 0; one that it
        // refuses gives an empty list and a count of 1. The list itself succeeds either way.
        ASSERT_EQ(list->size(), record.ok() ? 1u : 0u) << email;
        EXPECT_EQ(unreadable, record.ok() ? 0u : 1u) << email;
        if (record.ok()) {
            EXPECT_EQ(list->at(0), *record) << email;
        }
    }
}

TEST(JmapMail, BodiesAttachmentsAndTheCalendarPart) {
    const jsonkit::Value email = json(R"({"id":"e","threadId":"t","receivedAt":"r",
        "textBody":[{"partId":"1","type":"text/plain"},{"partId":"9","type":"text/plain"},
                    {"partId":"2","type":"TEXT/PLAIN"},{"partId":"3","type":"text/plain"}],
        "bodyValues":{"1":{"value":"a"},"2":{"value":"caps"},"3":{"value":"b"},"c":{"value":"BEGIN:VCALENDAR"}},
        "bodyStructure":{"type":"multipart/mixed","subParts":[{"type":"text/html","partId":"h"},
            {"type":"multipart/alternative","subParts":[{"type":"Text/Calendar","partId":"c"}]},
            {"type":"text/calendar","partId":"later"}]},
        "attachments":[{"blobId":"b1","cid":"<logo@x>","size":-1},{"name":"no blob"},
                       {"blobId":"b2","name":"a.pdf","type":"application/pdf","size":"12"},
                       {"blobId":"b3","size":7}],
        "bcc":[{"name":null,"email":"x@y"}],"replyTo":[{"name":3,"email":"x@y"}],"messageId":["m@x"]})");
    // Part 1 gives "a" and part 3 gives "b", joined by a line break. Part 9 is skipped because it
    // has no value, and part 2 because its type is compared with case.
    EXPECT_EQ(mail::body_text(email, email.get("bodyValues"), "textBody", "text/plain"), "a\nb");
    // Without body values, or without the list of parts, there is no text at all, which differs
    // from an empty text.
    EXPECT_FALSE(mail::body_text(email, nullptr, "textBody", "text/plain"));
    EXPECT_FALSE(mail::body_text(email, email.get("bodyValues"), "htmlBody", "text/html"));

    auto m = mail::message(email);
    ASSERT_TRUE(m.ok()) << m.error().text();
    // The search goes into a part before it moves to the next one, and it ignores the case of the
    // type. The nested part c is therefore found before "later", although that one lies less deep.
    EXPECT_EQ(m->calendar, "BEGIN:VCALENDAR");
    // Four are listed, and the one without a blob id is dropped, since there would be nothing to
    // fetch it by.
    ASSERT_EQ(m->attachments.size(), 3u);
    // A missing type becomes application/octet-stream, the angle brackets are taken off the
    // content id, and a negative size counts as 0.
    EXPECT_EQ(m->attachments[0], (mail::Attachment{"b1", "application/octet-stream", std::nullopt, "logo@x", 0}));
    // A size sent as a string is not converted: "12" gives 0.
    EXPECT_EQ(m->attachments[1], (mail::Attachment{"b2", "application/pdf", "a.pdf", std::nullopt, 0}));
    EXPECT_EQ(m->attachments[2].size, 7u);
    EXPECT_EQ(m->bcc, (std::vector<mail::Address>{{"x@y", std::nullopt}}));
    EXPECT_FALSE(m->reply_to); // an unreadable list is left out, not a failure
    EXPECT_EQ(m->message_id, (std::vector<std::string>{"m@x"}));

    // The first calendar part decides, even without a part id.
    EXPECT_FALSE(mail::calendar_part(json(R"({"subParts":[{"type":"text/calendar"},
        {"type":"text/calendar","partId":"2"}]})")));
    // The thread id and receive time are required, so an entry with an id alone fails as a whole,
    // unlike the unreadable address list above.
    EXPECT_FALSE(mail::message(json(R"({"id":"e"})")).ok());
}

TEST(JmapMail, TheDraftAsAnEmail) {
    mail::Draft d;
    d.to = {{"petr@example.test", std::nullopt}};
    d.subject = "Schůzka";
    d.text = "Ahoj";
    d.html = "<p>Ahoj</p>";
    // The method for the part's type is taken from this text. The lower-case line is passed over,
    // and the value after METHOD: is trimmed and raised to REPLY. The text itself goes out
    // unchanged, blanks included.
    d.calendar = "BEGIN:VCALENDAR\r\n  method:x\r\n METHOD: reply \r\nEND:VCALENDAR";
    d.in_reply_to = {"a@x"};
    // An attachment with a content id is sent as inline along with that id, so that the HTML can
    // refer to it. The other has none and becomes an ordinary attachment without a cid member.
    d.attachments = {{"B1", "image/png", std::nullopt, "logo", 3}, {"B2", "application/pdf", "a.pdf", std::nullopt, 9}};
    // With more than one body the parts go into a multipart/alternative in the order text, HTML,
    // calendar; mail readers prefer the last form they can show. The sender's empty name is
    // written as null. The comparison is with the exact text, so the order of members counts as
    // well.
    EXPECT_EQ(jsonkit::to_string(mail::draft({"I1", "", "jana@example.test"}, d)),
              R"({"from":[{"name":null,"email":"jana@example.test"}],"to":[{"name":null,"email":"petr@example.test"}],)"
              R"("subject":"Schůzka","inReplyTo":["a@x"],"bodyStructure":{"type":"multipart/alternative","subParts":[)"
              R"({"partId":"text","type":"text/plain"},{"partId":"html","type":"text/html"},)"
              R"({"partId":"cal","type":"text/calendar; method=REPLY"}]},"bodyValues":{"text":{"value":"Ahoj"},)"
              R"("html":{"value":"<p>Ahoj</p>"},"cal":{"value":"BEGIN:VCALENDAR\r\n  method:x\r\n METHOD: reply \r\nEND:VCALENDAR"}},)"
              R"("attachments":[{"blobId":"B1","type":"image/png","name":null,"disposition":"inline","cid":"logo"},)"
              R"({"blobId":"B2","type":"application/pdf","name":"a.pdf","disposition":"attachment"}]})");

    mail::Draft plain;
    plain.text = "x";
    // A single body needs no structure and goes out as textBody. The reply ids and attachments are
    // left out when empty, while "to" is written as an empty list.
    EXPECT_EQ(jsonkit::to_string(mail::draft({"I1", "Jana", "j@x"}, plain)),
              R"({"from":[{"name":"Jana","email":"j@x"}],"to":[],"subject":"",)"
              R"("textBody":[{"partId":"text","type":"text/plain"}],"bodyValues":{"text":{"value":"x"}}})");

    mail::ListQuery q;
    // A query with nothing set is an empty filter, which matches all mail.
    EXPECT_EQ(jsonkit::to_string(mail::condition(q)), "{}");
    q.mailbox = "MB1";
    q.text = "  faktura ";
    q.unread_only = q.flagged_only = true;
    // The search text is trimmed. Unread is asked for by the absence of $seen, as there is no
    // keyword for unread mail.
    EXPECT_EQ(jsonkit::to_string(mail::condition(q)),
              R"({"inMailbox":"MB1","text":"faktura","notKeyword":"$seen","hasKeyword":"$flagged"})");
}

// A set call can succeed as a request and still turn down single objects, so its answer has to be
// searched for them.
TEST(JmapMail, StatesAndRefusals) {
    EXPECT_EQ(*mail::state(json(R"({"state":"s9"})")), "s9");
    EXPECT_EQ(mail::state(json(R"({"state":9})")).error(), Error::server("no state"));
    // An empty notCreated map means that nothing was turned down, and an answer that is no object
    // at all counts the same way.
    EXPECT_FALSE(mail::refused(json(R"({"notCreated":{},"created":{"d":{}}})")));
    EXPECT_FALSE(mail::refused(json("[1]")));
    // The empty map is passed by, and the first object turned down in the next one is reported.
    // Its id goes in front of the description, giving "M1: no"; M2 is not mentioned.
    EXPECT_EQ(*mail::refused(json(R"({"notCreated":{},"notUpdated":{"M1":{"type":"invalidPatch",
        "description":"no"},"M2":{}}})")),
              Error::refused("invalidPatch", "M1: no"));
    // An entry that is no object has neither type nor description, so the type becomes serverFail
    // and nothing follows the id and its colon.
    EXPECT_EQ(*mail::refused(json(R"({"notDestroyed":{"M3":5}})")), Error::refused("serverFail", "M3: "));
}

} // namespace
