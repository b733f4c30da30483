#include "sevo_app/net/decode.hpp"

#include <gtest/gtest.h>

using namespace sevo_app::net;

namespace {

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
    for (const auto& c : cases)
        EXPECT_EQ(failure(decode_versions(c.body)), c.want) << c.body;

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
    EXPECT_EQ(*v, json::Value("just a string"));
    EXPECT_TRUE(decode_value("12.5"));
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

    auto people =
        decode_people(R"([{"name":"A","status":"offline","label":"","note":"","is_bot":false}])");
    ASSERT_TRUE(people) << people.error();
    EXPECT_EQ((*people)[0].id, 0);
}
