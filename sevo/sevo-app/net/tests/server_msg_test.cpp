/*
 * Feeds literal JSON to the readers of server messages, live events and single records, and
 * compares the decoded value or the text of the refusal. Server messages go in as whole text
 * through read_server_msg, live events through read_live on a js::Reader, and records through
 * from_content or the peer readers on a value that support::buffered has parsed first. Refusal
 * texts are part of what is checked, so rewording an error in a reader breaks rows here even when
 * the same input is still refused.
 */
#include "sevo_app/net/server_msg.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <string>

#include "jsonkit/readers.hpp"
#include "records_tables.hpp"

#include "sevo_app/net/read.hpp"
#include "jsonkit/pull.hpp"
#include "support.hpp"

using namespace sevo_app::net;
namespace js = jsonkit;

namespace {

// An accepted message yields "(no error)", so a row that should have been refused fails as a plain
// text mismatch, and error() is not asked of a result that holds a value.
std::string refusal(std::string_view text) {
    auto m = read_server_msg(text);
    return m ? "(no error)" : m.error().text();
}

} // namespace

TEST(NetServerMsg, KindsFieldsAndDefaults) {
    auto welcome = read_server_msg(R"({"t":"welcome","you":3,"peers":[]})");
    ASSERT_TRUE(welcome) << welcome.error().text();
    EXPECT_EQ(*welcome, ServerMsg(server_msg::Welcome{3, {}, {}}));

    // The tag comes last here, so the members before it have to be kept until the kind is known.
    // One peer is an object and the other an array read by position, a null tag or credential
    // reads as absent, and `you` is the largest u64, which a detour through a double would round.
    auto full = read_server_msg(
        R"({"peers":[{"id":7,"name":"Eva","tag":null},[8,"Jan","host"]],"you":18446744073709551615,)"
        R"("ice":[{"urls":"stun:x","username":"u","credential":null}],"t":"welcome"})");
    ASSERT_TRUE(full) << full.error().text();
    const auto& w = std::get<server_msg::Welcome>(*full);
    EXPECT_EQ(w.you, UINT64_MAX);
    EXPECT_EQ(w.peers, (std::vector<PeerInfo>{{7, "Eva", std::nullopt}, {8, "Jan", "host"}}));
    EXPECT_EQ(w.ice, (std::vector<IceServer>{{"stun:x", "u", std::nullopt}}));

    auto signal = read_server_msg(R"({"t":"signal","from":2,"data":{"b":1,"a":[true]}})");
    ASSERT_TRUE(signal);
    EXPECT_EQ(std::get<server_msg::Signal>(*signal).data, support::buffered(R"({"b":1,"a":[true]})"));
    // A null payload counts as present and is kept as a null value. Leaving `data` out altogether
    // is refused, as the table of refused messages shows.
    auto null_data = read_server_msg(R"({"t":"signal","from":2,"data":null})");
    ASSERT_TRUE(null_data);
    EXPECT_TRUE(std::get<server_msg::Signal>(*null_data).data.is_null());

    // A message may also be an array with the tag first and the members after it by position:
    // ["left-the-door",4] equals LeftTheDoor{4}. Members with a default may be left out, so
    // "you-are-host" alone gives an empty list, and whitespace after the message is accepted.
    struct Case {
        const char* text;
        ServerMsg want;
    } cases[] = {
        {R"({"t":"pong","whatever":[1]})", server_msg::Pong{}},
        {R"({"t":"knocking"})", server_msg::Knocking{}},
        {R"(["declined"])", server_msg::Declined{}},
        {R"({"t":"you-are-host"})", server_msg::YouAreHost{}},
        {R"(["you-are-host",[[4,"Host"]]])", server_msg::YouAreHost{{{4, "Host", {}}}}},
        {R"({"t":"at-the-door","peer":{"id":5,"name":"Host"}})",
         server_msg::AtTheDoor{{5, "Host", {}}}},
        {R"({"t":"peer-joined","peer":[5,"A"]})", server_msg::PeerJoined{{5, "A", {}}}},
        {R"(["left-the-door",4])", server_msg::LeftTheDoor{4}},
        {R"({"t":"peer-left","id":4} )"
         "\n",
         server_msg::PeerLeft{4}},
        {R"({"t":"error","message":"Hovor skončil."})", server_msg::Error{"Hovor skončil."}},
        // Kinds are case-sensitive; an unknown one skips whatever it carries.
        {R"({"t":"Welcome","you":3,"peers":[]})", server_msg::Unknown{}},
        {R"({"t":"raise-hand","peer":{"bad":true}})", server_msg::Unknown{}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto m = read_server_msg(c.text);
        // The value is read on the next line, so a refused row has to end the test here. A row
        // that merely decodes to something else lets the remaining rows run.
        ASSERT_TRUE(m) << c.text << ": " << m.error().text();
        EXPECT_EQ(*m, c.want) << c.text;
    }
}

TEST(NetServerMsg, RefusedMessages) {
    // Texts are compared whole, including whether a position follows. Errors met while looking for
    // the tag carry one: {"you":3} runs out at its closing brace, column 9, and the second `t` key
    // ends at column 15. Errors in the members of a known kind carry none in these rows. A list
    // with a default may be missing, yet an explicit null for it is refused.
    struct Case {
        const char* text;
        const char* want;
    } cases[] = {
        {R"({"t":"welcome","peers":[]})", "missing field `you`"},
        {R"({"you":3})", "missing field `t` at line 1 column 9"},
        {R"({"t":"pong","t":"pong"})", "duplicate field `t` at line 1 column 15"},
        {R"({"t":"peer-left","id":-1})", "invalid value: integer `-1`, expected u64"},
        {R"({"t":"peer-left","id":4.5})", "invalid type: floating point `4.5`, expected u64"},
        {R"({"t":"peer-left","id":"4"})", "invalid type: string \"4\", expected u64"},
        {R"({"t":"peer-left","id":4,"id":5})", "duplicate field `id`"},
        {R"({"t":"signal","from":2})", "missing field `data`"},
        {R"({"t":"peer-joined","peer":{"id":1}})", "missing field `name`"},
        {R"({"t":"welcome","you":1,"peers":[],"ice":[{"urls":["a"]}]})",
         "invalid type: sequence, expected a string"},
        {R"({"t":"welcome","you":1,"peers":[],"ice":null})",
         "invalid type: null, expected a sequence"},
        {R"({"t":"you-are-host","waiting":null})", "invalid type: null, expected a sequence"},
        {R"({"t":"pong"} {"t":"pong"})", "trailing characters at line 1 column 14"},
        {R"(["pong",1])", "invalid length 1, expected 0 elements in sequence"},
        {"[]", "missing field `t` at line 1 column 2"},
        {R"({"t":7})", "invalid type: integer `7`, expected variant identifier at line 1 column 6"},
        {"3", "invalid type: integer `3`, expected internally tagged enum ServerMsg at line 1 "
              "column 1"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(refusal(c.text), c.want) << c.text;
    }
}

// The kinds by their tag and how loudly an event asks to be announced, as the
// program reads them: the whole event, its members buffered when the tag
// comes last.
TEST(NetRealtime, TagsAndNotifyLevelsOfWholeEvents) {
    // The numbers are positions in the ServerMsg variant, so inserting or reordering alternatives
    // shifts them. The last two tags belong to no kind of this message and share one index.
    struct Kind {
        const char* text;
        std::size_t server_msg;
    } kinds[] = {
        {R"({"t":"welcome","you":1,"peers":[]})", 0}, {R"( {"t":"pong"})", 10},
        {R"({"t":"ChatLast"})", 11}, {R"({"t":"message"})", 11},
    };
    for (const auto& k : kinds) {
        TEST_ROW(kinds, k);
        auto msg = read_server_msg(k.text);
        ASSERT_TRUE(msg) << msg.error().text();
        EXPECT_EQ(msg->index(), k.server_msg);
    }
    EXPECT_FALSE(read_server_msg(R"({"t":5})"));
    js::Reader chat(R"({"space":4,"t":"chat-last"})");
    auto last = read_live(chat);
    ASSERT_TRUE(last) << last.error().text();
    EXPECT_EQ(last->index(), 22u);

    // Puts the given JSON in place of `notify`, ahead of the tag, so the level is read from
    // buffered content. The joined text is a named local because the reader works on it until
    // read_live returns.
    auto nudge = [](const std::string& notify) {
        const std::string text = R"({"thread":1,"author":[1,"A"],"body":"b","notify":)" + notify + R"(,"t":"nudge"})";
        js::Reader r(text);
        return read_live(r);
    };
    // Four spellings of one level: the name, a map with the name as its single key holding null or
    // an empty map, and the index. Counting interrupt, quietly, nothing from 0 makes 1 quietly.
    for (auto text : {R"("quietly")", R"({"quietly":null})", R"({"quietly":{}})", "1"}) {
        auto event = nudge(text);
        ASSERT_TRUE(event) << text << ": " << event.error().text();
        EXPECT_EQ(std::get<live::Nudge>(*event).notify, NotifyMode::Quietly) << text;
    }
    struct Failure {
        const char* text;
        const char* want;
    } failures[] = {
        {"3", "invalid value: integer `3`, expected variant index 0 <= i < 3"},
        {R"("Quietly")", "unknown variant `Quietly`, expected one of `interrupt`, `quietly`, `nothing`"},
        {R"({"quietly":null,"nothing":null})", "invalid value: map, expected map with a single key"},
        {"true", "invalid type: boolean `true`, expected string or map"},
    };
    for (const auto& f : failures) {
        TEST_ROW(failures, f);
        auto event = nudge(f.text);
        ASSERT_FALSE(event) << f.text;
        // rfind from position 0 matches only at the start, so the wanted text is a prefix and
        // whatever the reader appends to it is left open.
        EXPECT_EQ(event.error().text().rfind(f.want, 0), 0u) << event.error().text();
    }
}

TEST(NetRealtime, PayloadRecordsFromBufferedContent) {
    auto last = js::from_content<Last>(support::buffered(R"({"id":1,"author":[2,"B"],"text":"t","at":3})"));
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->call);
    // The array gives five of the nine members. The four after them take their defaults, so a tile
    // may stop early but not skip a member in the middle.
    auto tile = js::from_content<CallTile>(support::buffered(R"([1,"video","live",[2,"B"],10])"));
    ASSERT_TRUE(tile) << tile.error().text();
    EXPECT_EQ(*tile, (CallTile{1, "video", "live", {2, "B"}, 10, {}, {}, {}, {}}));

    auto peer = read_peer_info(support::buffered(R"({"id":5,"name":"A"})"));
    ASSERT_TRUE(peer);
    EXPECT_FALSE(peer->tag);
    auto negative = read_peer_info(support::buffered(R"({"id":-5,"name":"A"})"));
    ASSERT_FALSE(negative);
    EXPECT_EQ(negative.error().text(), "invalid value: integer `-5`, expected u64");
    // A peer has three members, of which the tag may be left out: two elements are accepted in the
    // list below, four are refused with the count found.
    auto surplus = read_peer_info(support::buffered(R"([5,"A",null,1])"));
    ASSERT_FALSE(surplus);
    EXPECT_EQ(surplus.error().text(), "invalid length 4, expected 3 elements in sequence");
    auto peers = read_peer_info_list(support::buffered(R"([[1,"A"],{"name":"B","id":2,"tag":"t"}])"));
    ASSERT_TRUE(peers);
    EXPECT_EQ(peers->size(), 2u);

    EXPECT_EQ(*js::from_content<std::uint64_t>(support::buffered("18446744073709551615")), UINT64_MAX);
    EXPECT_EQ(js::from_content<std::uint64_t>(support::buffered("-1")).error().text(),
              "invalid value: integer `-1`, expected u64");
    EXPECT_EQ(*js::from_content<std::int64_t>(support::buffered("-7")), -7);
    // The escape has to come out as the UTF-8 bytes of the letter, not as the six characters of
    // its spelling.
    EXPECT_EQ(*js::from_content<std::string>(support::buffered(R"("\u010d")")), "č");
}
