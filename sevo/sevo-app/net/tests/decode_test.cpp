/*
 * Feeds JSON text to the reply decoders and checks both sides of their results: the decoded fields
 * on success, the exact error text on failure. Error texts carry a fixed Czech prefix, then the
 * parser's reason with its line and column, so a change in wording or position breaks these tests.
 * Records may arrive as objects or as positional arrays, and much of the checking concerns which
 * members may be absent, null or unknown. Results are tested for success with ASSERT before they
 * are dereferenced.
 */
#include "sevo_app/net/decode.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

using namespace sevo_app::net;

namespace {

// Turns a result into text, so that an unexpected success shows up as a mismatch against the
// wanted message and error() is read only from a failed result.
template <class T> std::string failure(const Decoded<T>& d) {
    return d ? "(no error)" : d.error();
}

} // namespace

TEST(NetDecode, FailureTexts) {
    struct Case {
        std::string body;
        std::string want;
    } cases[] = {
        {"", "nečitelná odpověď: EOF while parsing a value at line 1 column 0"},
        {" \n ", "nečitelná odpověď: EOF while parsing a value at line 2 column 1"},
        {"{}", "nečitelná odpověď: invalid type: map, expected a sequence at line 1 column 0"},
        {"[]x", "nečitelná odpověď: trailing characters at line 1 column 3"},
        {"[] \n", "(no error)"},
        {R"([{"body":"a","at":1},{"body":"b","at":2},{"body":"c"}])",
         "nečitelná odpověď: missing field `at` at line 1 column 53"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(failure(decode_versions(c.body)), c.want) << c.body;
    }

    // A wrong literal is reported after it has been read, hence column 4 for "null", whereas the
    // map given for a sequence above is reported at column 0.
    EXPECT_EQ(failure(decode_card("null")),
              "nečitelná odpověď: invalid type: null, expected struct Card at line 1 column 4");
    EXPECT_EQ(failure(decode_value("{} {}")),
              "nečitelná odpověď: trailing characters at line 1 column 4");
    EXPECT_EQ(failure(decode_card(R"({"email":"a"})")),
              "nečitelná odpověď: missing field `id` at line 1 column 13");
}

TEST(NetDecode, FreeValuesAndPages) {
    auto v = decode_value(R"("just a string")");
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, jsonkit::Value("just a string"));
    EXPECT_TRUE(decode_value("12.5"));
    // Nesting is bounded for free values: the 128th open bracket is the one refused.
    EXPECT_EQ(failure(decode_value(std::string(128, '['))),
              "nečitelná odpověď: recursion limit exceeded at line 1 column 128");

    const std::string msg = R"({"id":5,"author":[1,"A"],"body":"b","at":1,"deleted":false})";
    auto conv =
        decode_conversation(R"({"id":1,"title":"t","state":"open","space":2,"space_name":"s",)"
                            R"("domain":3,"domain_name":"d","people":[[1,"A"]],"call":{"url":"u"},)"
                            R"("messages":[)" +
                            msg + "]}");
    ASSERT_TRUE(conv) << conv.error();
    EXPECT_EQ(conv->messages.size(), 1u);
    EXPECT_EQ(conv->call->url, "u");

    auto chat = decode_chat(R"({"space":1,"messages":[)" + msg + "," + msg + "]}");
    ASSERT_TRUE(chat) << chat.error();
    EXPECT_EQ(chat->messages.size(), 2u);
    // A member the client does not know is passed over however deep it
    // nests, in the reply and in the records inside it.
    const std::string deep = std::string(200, '[') + "{}" + std::string(200, ']');
    // The 200 levels are more than decode_value accepts, so this passes only if unknown members
    // are skipped without that limit. substr(1) drops the record's opening brace, which lets
    // "extra" go in as its first member.
    auto extra = decode_chat(R"({"x":)" + deep + R"(,"space":1,"messages":[{"extra":)" + deep +
                             "," + msg.substr(1) + "]}");
    ASSERT_TRUE(extra) << extra.error();
    EXPECT_EQ(extra->messages.at(0), chat->messages.at(0));

    auto people =
        decode_people(R"([{"name":"A","status":"offline","label":"","note":"","is_bot":false}])");
    ASSERT_TRUE(people) << people.error();
    // A person without an "id" is accepted and gets 0.
    EXPECT_EQ((*people)[0].id, 0);
}

TEST(NetDecode, TheSignedInUserAndTheirSettings) {
    auto me = decode_me(R"({"id":4,"domains":[],"quiet_from":1320,"quiet_to":420,"editor":true})");
    ASSERT_TRUE(me) << me.error();
    EXPECT_EQ(me->id, 4);
    EXPECT_TRUE(me->domains.empty());
    EXPECT_EQ(me->quiet_from, 1320);
    EXPECT_EQ(me->quiet_to, 420);
    EXPECT_TRUE(me->editor);
    EXPECT_FALSE(me->hovory || me->admin);
    // Without "settings" the user has the default settings, status "available".
    EXPECT_EQ(me->settings, Settings{});
    EXPECT_EQ(me->settings.status, "available");

    // In array form the position names the member: the fifth element is hovory, and elements left
    // off the end take their defaults.
    auto short_form = decode_me(R"([4,[],null,null,"https://h/call/"])");
    ASSERT_TRUE(short_form) << short_form.error();
    EXPECT_EQ(short_form->hovory, "https://h/call/");
    EXPECT_EQ(short_form->settings.status, "available");

    auto with = decode_me(R"({"id":4,"domains":[],"settings":{"status":"away"}})");
    ASSERT_TRUE(with) << with.error();
    EXPECT_EQ(with->settings.status, "away");
    EXPECT_TRUE(with->settings.receipts);

    // A settings object that is present but lacks "status" yields an empty status; "available"
    // comes only when the whole object is absent.
    auto settings = decode_settings(R"({"sound":true})");
    ASSERT_TRUE(settings) << settings.error();
    EXPECT_EQ(settings->status, "");
    EXPECT_TRUE(settings->sound);

    struct Case {
        std::string body;
        std::string want;
    } cases[] = {
        {R"({"id":4,"domains":[],"settings":null})",
         "invalid type: null, expected struct Settings at line 1 column 36"},
        {R"({"id":4})", "missing field `domains` at line 1 column 8"},
        {"[4]", "invalid length 1, expected struct Me with 8 elements at line 1 column 3"},
        {R"([4,[],null,null,null,false,null,{},1])", "trailing characters at line 1 column 36"},
    };
    // The length error names all 8 elements although five were enough above, since it arises when
    // a required element is missing. In the last row the ninth element, at column 36, counts as
    // trailing characters.
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(failure(decode_me(c.body)), "nečitelná odpověď: " + c.want) << c.body;
    }
    // The first empty array is accepted as settings; the error concerns the second one, which
    // starts at column 4.
    EXPECT_EQ(failure(decode_settings("[] []")),
              "nečitelná odpověď: trailing characters at line 1 column 4");
}

TEST(NetDecode, PeopleAndCardsInShortArrays) {
    auto card = decode_card("[7]");
    ASSERT_TRUE(card) << card.error();
    EXPECT_EQ(*card, (Card{7, std::nullopt, std::nullopt}));

    auto people = decode_people(R"([[1,"Eva","away","Pryč","",false]])");
    ASSERT_TRUE(people) << people.error();
    EXPECT_EQ(people->at(0).name, "Eva");
    EXPECT_FALSE(people->at(0).photo || people->at(0).ooo);
    // The sixth element, is_bot, is required, so five fail where six passed. Columns count bytes:
    // "č" takes two in UTF-8, which puts the closing bracket at 28 and not 27.
    EXPECT_EQ(failure(decode_people(R"([[1,"Eva","away","Pryč",""]])")),
              "nečitelná odpověď: invalid length 5, expected struct Person with 12 elements at "
              "line 1 column 28");
    auto nulls = decode_people(
        R"([{"name":"A","status":"s","label":"l","note":"","is_bot":true,"photo":null,"ooo":null}])");
    ASSERT_TRUE(nulls) << nulls.error();
    EXPECT_FALSE(nulls->at(0).photo || nulls->at(0).ooo);
    // Null stands for absence only in optional members such as photo and ooo; "job" may be left
    // out but must be a string when given.
    EXPECT_EQ(failure(decode_people(
                  R"([{"name":"A","status":"s","label":"l","note":"","is_bot":true,"job":null}])")),
              "nečitelná odpověď: invalid type: null, expected a string at line 1 column 72");
}

// The rare parts of a message live in its spare part: given ones are read
// into it, empty or null ones make none, and a message without one equals a
// message whose part holds only empty values.
TEST(NetDecode, RarePartsOfAMessage) {
    // The closing brace is left off so that each message below can append its own members.
    const std::string head = R"({"id":5,"author":[1,"A"],"body":"b","at":1,"deleted":false)";
    auto page = decode_chat(
        R"({"space":1,"messages":[)" + head +
        R"(,"reply_to":{"author":[2,"B"],"excerpt":"q"},"links":[{"url":"u","title":"t",)"
        R"("blurb":"","site":"s"}],"title":"Nadpis","seen":[[3,"C"]],"call":null},)" + head +
        R"(,"links":[],"title":"","call":null,"seen":[],"reply_to":null},)" + head + "}]}");
    ASSERT_TRUE(page) << page.error();
    const auto& m = page->messages;
    ASSERT_EQ(m.size(), 3u);
    ASSERT_TRUE(m[0].reply_to());
    EXPECT_EQ(m[0].reply_to()->author.name, "B");
    ASSERT_EQ(m[0].links().size(), 1u);
    EXPECT_EQ(m[0].links()[0].site, "s");
    EXPECT_EQ(m[0].title(), "Nadpis");
    ASSERT_EQ(m[0].seen().size(), 1u);
    EXPECT_FALSE(m[0].call() || m[0].pinned_by() || m[0].screen());

    EXPECT_FALSE(m[1].extra.given());
    EXPECT_FALSE(m[2].extra.given());
    EXPECT_EQ(m[1], m[2]);
    EXPECT_NE(m[0], m[1]);

    // Setting and then clearing a title leaves the spare part in place but empty, a state the
    // decoded messages above do not have. Equality must therefore compare the contents, not
    // whether the part exists.
    Msg changed = m[2];
    changed.more().title = "Nadpis";
    changed.more().title.clear();
    EXPECT_TRUE(changed.extra.given());
    EXPECT_EQ(changed, m[2]);
}
