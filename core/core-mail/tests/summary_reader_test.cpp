// The reader of one Email object of a parsed Email/get answer into a list
// entry: what it accepts, what it defaults and the texts of its refusals.
#include "core_mail/jmap.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "jsonkit/read.hpp"

namespace {

using namespace core_mail;

// Text that does not parse fails the test here, so a mistyped row cannot pass for a refusal by the
// reader.
core_base::Result<mail::Summary, std::string> summary_of(std::string_view text) {
    auto value = jsonkit::parse(text);
    EXPECT_TRUE(value.ok()) << text;
    return jmap::summary_from(*value);
}

TEST(SummaryReader, DefaultsAndAcceptedForms) {
    // These three fields are the whole required set: the refusals below drop each in turn. All the
    // others fall back to an empty, absent, false or zero value.
    auto bare = summary_of(R"({"id":"e1","threadId":"t1","receivedAt":"2024-01-01T00:00:00+02:00"})");
    ASSERT_TRUE(bare.ok()) << bare.error();
    EXPECT_EQ(bare->received_at, "2024-01-01T00:00:00+02:00") << "kept as the server wrote it";
    EXPECT_TRUE(bare->mailbox_ids.empty());
    EXPECT_TRUE(bare->keywords.empty());
    EXPECT_FALSE(bare->from || bare->to || bare->cc || bare->subject || bare->sent_at);
    EXPECT_EQ(bare->preview, "");
    EXPECT_FALSE(bare->has_attachment);
    EXPECT_EQ(bare->size, 0u);

    // Unknown members are skipped at the top level ("x", "bodyValues") and inside an address
    // ("other"), whatever they hold. The time "r" passes because the reader takes it as plain text
    // and does not check it as a date.
    auto full = summary_of(R"({"x":{"deep":[1,{"a":null}]},"id":"e1","threadId":"t1","receivedAt":"r",
        "keywords":{"$seen":true,"$flagged":false},"mailboxIds":{"m1":true},"subject":null,"sentAt":"s",
        "from":[{"email":"a@x","other":5},["Eva","eva@x"]],"cc":null,"to":[{"name":null,"email":"b@x"}],
        "size":0,"hasAttachment":true,"preview":"p","bodyValues":null})");
    ASSERT_TRUE(full.ok()) << full.error();
    EXPECT_EQ(full->keywords, (std::map<std::string, bool>{{"$flagged", false}, {"$seen", true}}));
    ASSERT_EQ(full->from->size(), 2u);
    EXPECT_EQ(full->from->at(0), (mail::Address{"a@x", std::nullopt}));
    // An address in array form puts the name first, so ["Eva","eva@x"] reads as the email eva@x
    // with the name Eva.
    EXPECT_EQ(full->from->at(1), (mail::Address{"eva@x", std::string("Eva")}));
    EXPECT_EQ(full->to->at(0), (mail::Address{"b@x", std::nullopt}));
    // A null subject reads the same as a missing one.
    EXPECT_FALSE(full->subject);
    EXPECT_EQ(full->sent_at, "s");

    // The array form: the table's order, the tail after receivedAt optional.
    auto listed = summary_of(R"(["e1","t1",{"m":true},{},null,null,null,"Ahoj","r"])");
    ASSERT_TRUE(listed.ok()) << listed.error();
    // Nine elements are the shortest array accepted: the subject is the eighth and receivedAt the
    // ninth. The row with eight elements among the refusals falls one short.
    EXPECT_EQ(listed->subject, "Ahoj");
    EXPECT_EQ(listed->received_at, "r");
    auto whole = summary_of(R"(["e1","t1",{},{},null,null,null,null,"r","s","p",true,7])");
    ASSERT_TRUE(whole.ok()) << whole.error();
    // Size is the thirteenth and last element. One more after it is refused below.
    EXPECT_EQ(whole->size, 7u);
}

TEST(SummaryReader, Refusals) {
    struct Case {
        const char* json;
        const char* says; // a part of the error's text
    };
    // Each row breaks one rule. Null is refused for preview though it is accepted for subject, and
    // 12.0 is refused for size although its value is whole. The array rows sit on either side of
    // the accepted lengths, with eight and fourteen elements.
    const Case cases[] = {
        {R"({"id":"e1","receivedAt":"r"})", "missing field `threadId`"},
        {R"({"threadId":"t","receivedAt":"r"})", "missing field `id`"},
        {R"({"id":"e1","threadId":"t"})", "missing field `receivedAt`"},
        {R"({"id":"e","threadId":"t","receivedAt":"r","keywords":{"$seen":1}})", ""},
        {R"({"id":"e","threadId":"t","receivedAt":"r","preview":null})", ""},
        {R"({"id":"e","threadId":"t","receivedAt":"r","size":12.0})", ""},
        {R"({"id":"e","threadId":"t","receivedAt":"r","size":-1})", ""},
        {R"({"id":"e","threadId":"t","receivedAt":"r","from":[{"name":"A"}]})", "missing field `email`"},
        {R"({"id":"e","threadId":"t","receivedAt":"r","hasAttachment":"yes"})", ""},
        {R"(["e1","t1",{},{},null,null,null,null])", "struct Summary with 13 elements"},
        {R"(["e1","t1",{},{},null,null,null,null,"r","s","p",true,7,0])", "fewer elements in array"},
        {R"("e1")", ""},
        {R"(null)", ""},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        auto got = summary_of(c.json);
        ASSERT_FALSE(got.ok()) << c.json;
        // An empty says is found in every string, so those rows check only that the reader refuses
        // and leave the wording open.
        EXPECT_NE(got.error().find(c.says), std::string::npos) << c.json << ": " << got.error();
    }

    // A key twice, as a value built member by member can hold it (the text
    // parser keeps one of them), even with equal values.
    jsonkit::Object twice;
    // The object is built by hand because push keeps both entries of a repeated key, which the
    // reader must then notice itself.
    twice.push("id", jsonkit::Value(std::string("e")));
    twice.push("threadId", jsonkit::Value(std::string("t")));
    twice.push("threadId", jsonkit::Value(std::string("t")));
    twice.push("receivedAt", jsonkit::Value(std::string("r")));
    auto got = jmap::summary_from(jsonkit::Value(twice));
    ASSERT_FALSE(got.ok());
    EXPECT_NE(got.error().find("duplicate field `threadId`"), std::string::npos) << got.error();

    // The same rule holds one level down: the repeated name inside a sender's address makes the
    // whole email refused, and the error names the inner field.
    jsonkit::Object address;
    address.push("name", jsonkit::Value(std::string("A")));
    address.push("name", jsonkit::Value(std::string("B")));
    address.push("email", jsonkit::Value(std::string("a@x")));
    jsonkit::Array from;
    from.push_back(jsonkit::Value(std::move(address)));
    jsonkit::Object email;
    email.push("id", jsonkit::Value(std::string("e")));
    email.push("threadId", jsonkit::Value(std::string("t")));
    email.push("receivedAt", jsonkit::Value(std::string("r")));
    email.push("from", jsonkit::Value(std::move(from)));
    got = jmap::summary_from(jsonkit::Value(std::move(email)));
    ASSERT_FALSE(got.ok());
    EXPECT_NE(got.error().find("duplicate field `name`"), std::string::npos) << got.error();
}

} // namespace
