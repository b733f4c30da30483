// What the client writes to the call server and to its peers, how it reads
// what peers send, and what the call log may show of it.
#include "call_json.hpp"
#include "jsonkit/write.hpp"
#include "sevo_app/call/call.hpp"
#include "sevo_app/call/reaction.hpp"
#include "sevo_app/call/signal.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

namespace {

using namespace sevo_app::call;
using namespace sevo_app::call::signal;

using call_json::json;

TEST(SignalUrl, LinksAndTheirAddresses) {
    struct Case {
        const char* link;
        // Empty means the link cannot be turned into an address, which is a result of its own and
        // not an empty string.
        std::optional<std::string> url;
    } cases[] = {
        {"http://h/r", "ws://h/ws/r"},
        {"https://host.cz/a/b?x=1&y=2", "wss://host.cz/ws/a/b?x=1&y=2"},
        {"https://h:8443/ab12?x=1", "wss://h:8443/ws/ab12?x=1"},
        {"http:///r", "ws:///ws/r"}, // an empty host passes as it is
        {"https://h/", "wss://h/ws/"},
        {"HTTPS://h/r", std::nullopt},
        {"ftp://h/r", std::nullopt},
        {"h/r", std::nullopt},
        {"https://h", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(signalling_url(c.link), c.url) << c.link;
    }
}

// The texts are compared as strings, so the order of keys and the absence of spaces are part of
// what is checked. An optional field that is not set leaves its key out altogether: a Join without
// tag and ticket has no null in it.
TEST(SignalClientMsg, CompactJsonWithTheKindFirst) {
    // The inner object holds "b" before "a" on purpose: a writer that sorted its keys would change
    // the text that the peer gets.
    jsonkit::Value data = json(R"({"ask":"mute","z":[1,{"b":2,"a":1}]})");
    struct Case {
        ClientMsg msg;
        const char* text;
    } cases[] = {
        {client_msg::Join{"Jana", std::nullopt, std::nullopt}, R"({"t":"join","name":"Jana"})"},
        {client_msg::Join{"Jana N.", "4", "vstupenka-1"}, R"({"t":"join","name":"Jana N.","tag":"4","ticket":"vstupenka-1"})"},
        {client_msg::Join{"Jana", std::nullopt, "x"}, R"({"t":"join","name":"Jana","ticket":"x"})"},
        {client_msg::Signal{7, data}, R"({"t":"signal","to":7,"data":{"ask":"mute","z":[1,{"b":2,"a":1}]}})"},
        {client_msg::Signal{18446744073709551615u, jsonkit::Value()}, R"({"t":"signal","to":18446744073709551615,"data":null})"},
        {client_msg::Admit{12}, R"({"t":"admit","id":12})"},
        {client_msg::Decline{3}, R"({"t":"decline","id":3})"},
        {client_msg::Ping{}, R"({"t":"ping"})"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(encode(c.msg), c.text);
    }
}

// A field set to false is still a given field and is written; only an unset one is left out. The
// reader on the other side can so tell "microphone off" from "nothing said of the microphone".
TEST(SignalPayloads, BuildersWriteOnlyWhatIsGivenInOrder) {
    EXPECT_EQ(jsonkit::to_string(payload_value({.mic = false})), R"({"state":{"mic":false}})");
    EXPECT_EQ(jsonkit::to_string(payload_value({.react = "👍"})), R"({"state":{"react":"👍"}})");
    // Designated initialisers must follow the order of declaration, so react is the first member
    // of the struct, yet it is written last. The order on the wire is the builder's own and does
    // not follow the struct.
    EXPECT_EQ(jsonkit::to_string(payload_value({.react = "x", .mic = true, .cam = false, .sharing = true, .hand = false})),
              R"({"state":{"mic":true,"cam":false,"sharing":true,"hand":false,"react":"x"}})");
    // With nothing given the "state" object is still written, empty, so the message keeps its
    // kind.
    EXPECT_EQ(jsonkit::to_string(payload_value({})), R"({"state":{}})");
    EXPECT_EQ(jsonkit::to_string(ask_mute_value()), R"({"ask":"mute"})");

    // In the raw string the backslashes are real characters: the expected JSON holds the line end
    // of the SDP in escaped form.
    EXPECT_EQ(jsonkit::to_string(description_json({rtc::SdpType::Answer, "v=0\r\n"})),
              R"({"description":{"type":"answer","sdp":"v=0\r\n"}})");
    EXPECT_EQ(jsonkit::to_string(description_json({rtc::SdpType::Unspecified, ""})),
              R"({"description":{"type":"Unspecified","sdp":""}})");
    EXPECT_EQ(jsonkit::to_string(candidate_json({"candidate:1 1 udp 1 127.0.0.1 9 typ host", "0", 0, "uf"})),
              R"({"candidate":{"candidate":"candidate:1 1 udp 1 127.0.0.1 9 typ host","sdpMid":"0","sdpMLineIndex":0,"usernameFragment":"uf"}})");
    // Unlike the fields of a state report, the missing parts of a candidate are written as null
    // and their keys stay. read_candidate takes such a null as missing.
    EXPECT_EQ(jsonkit::to_string(candidate_json({"c", std::nullopt, std::nullopt, std::nullopt})),
              R"({"candidate":{"candidate":"c","sdpMid":null,"sdpMLineIndex":null,"usernameFragment":null}})");
}

// The peer's number is handed in by the caller and does not come from the JSON, so a report cannot
// name another sender.
TEST(SignalPayloads, StateReportsTakeOnlyFieldsOfTheirKind) {
    auto full = read_state(json(R"({"mic":false,"react":"👍"})"), 5);
    EXPECT_EQ(full.peer, 5u);
    EXPECT_EQ(full.mic, false);
    EXPECT_EQ(full.react, "👍");
    // These are optionals, so the condition asks whether a field is there, not whether it is true.
    // The microphone is there with the value false, which is why it is compared by value above.
    EXPECT_FALSE(full.cam || full.sharing || full.hand);

    // A field of the wrong type reads as missing, and JSON that is no object reads as a report
    // with nothing in it. Neither is an error, so the caller has no failure to handle.
    for (const char* text : {R"({"mic":"no","react":7,"cam":null,"hand":1})", "3", "null", R"(["mic",false])"}) {
        auto none = read_state(json(text), 5);
        EXPECT_FALSE(none.mic || none.cam || none.sharing || none.hand || none.react) << text;
    }
}

TEST(SignalPayloads, DescriptionsAndCandidatesRead) {
    auto offer = read_description(json(R"({"type":"offer","sdp":"v=0"})"));
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->type, rtc::SdpType::Offer);
    EXPECT_EQ(offer->sdp, "v=0");
    // The type must match in lower case, letter for letter. "Unspecified", which description_json
    // can write, is not read back, so the two functions are not mirror images for that value.
    for (const char* bad : {R"({"type":"Offer","sdp":"v"})", R"({"type":"Unspecified","sdp":"v"})",
                            R"({"type":"answer"})", R"({"sdp":"v"})", R"({"type":"answer","sdp":1})", R"("offer")"})
        EXPECT_FALSE(read_description(json(bad))) << bad;
    // An SDP of 64 KiB is read; a longer one, which no call's two media
    // make and which would hold the call's every other task while the stack
    // works through it, is not.
    const auto sized = [](std::size_t bytes) {
        // The text is a row of the letter a and no SDP at all: the reader looks at the type and
        // the length, and leaves the grammar to whoever uses the description.
        jsonkit::Object o{{"type", "offer"}, {"sdp", std::string(bytes, 'a')}};
        return jsonkit::Value(std::move(o));
    };
    EXPECT_TRUE(read_description(sized(64 * 1024)));
    EXPECT_FALSE(read_description(sized(64 * 1024 + 1)));

    // The line index must fit 16 bits. 65535 is the last that does; 65536 and -1 are refused
    // below, where a plain cast would have turned them into 0 and 65535. A null sdpMid and a key
    // that is not there both read as missing.
    auto c = read_candidate(json(R"({"candidate":"candidate:1","sdpMid":null,"sdpMLineIndex":65535})"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->candidate, "candidate:1");
    EXPECT_FALSE(c->sdp_mid);
    EXPECT_EQ(c->sdp_mline_index, 65535);
    EXPECT_FALSE(c->username_fragment);
    // WebRTC uses an empty candidate string to mark the end of the candidates, so it must not be
    // taken for a missing one.
    EXPECT_TRUE(read_candidate(json(R"({"candidate":""})")));
    for (const char* bad : {R"({"candidate":1})", R"({"sdpMid":"0"})", R"({"candidate":"c","sdpMLineIndex":65536})",
                            R"({"candidate":"c","sdpMLineIndex":-1})", R"({"candidate":"c","sdpMid":0})", "[]"})
        EXPECT_FALSE(read_candidate(json(bad))) << bad;
}

// The masking works on the text and does not write the JSON anew: spacing and the escaped key come
// out as they went in, and text that is not JSON is masked too. The value goes as a whole,
// whatever its type; in the row with a nested object, the brace inside the string does not end it.
// A string without its closing quote is masked to the end of the text.
TEST(SignalRedact, TicketsAndCredentialsAreMasked) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {R"({"t":"join","name":"J","tag":"4","ticket":"tajne"})", R"({"t":"join","name":"J","tag":"4","ticket":"[redacted]"})"},
        {R"({"t":"welcome","you":1,"peers":[],"ice":[{"urls":"turn:x","username":"u","credential":"heslo"},{"urls":"stun:y","credential":null}]})",
         R"({"t":"welcome","you":1,"peers":[],"ice":[{"urls":"turn:x","username":"u","credential":"[redacted]"},{"urls":"stun:y","credential":"[redacted]"}]})"},
        // Spaces, escapes in the key and a value that is no string.
        {R"({ "tick\u0065t" : "a\"b" , "x":1})", R"({ "tick\u0065t" : "[redacted]" , "x":1})"},
        {R"({"credential":{"a":["}"]},"b":2})", R"({"credential":"[redacted]","b":2})"},
        // The word as a value is left alone; so is text without the keys.
        {R"({"name":"ticket","note":"credential"})", R"({"name":"ticket","note":"credential"})"},
        {R"(not json "ticket": secret, more)", R"(not json "ticket": "[redacted]", more)"},
        {R"({"ticket":"unterminated)", R"({"ticket":"[redacted]")"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(redact(c.in), c.out) << c.in;
    }
}

// The call server's side is read by the server layer; these are the rules
// its own tests leave out.
TEST(SignalServerMsg, TheReaderRefusesWhatTheCallCannotUse) {
    // The two "signal" rows stand on either side of the 64-bit limit: 18446744073709551615 is read
    // as a sender, one more is refused. Null is taken for a missing username or credential, but
    // not for a peer's name or the list of peers. A key given twice refuses the whole message, so
    // neither of the two peers is picked.
    struct Case {
        const char* text;
        bool read;
    } cases[] = {
        {"[]", false},
        {R"("pong")", false},
        {"5", false},
        {" \t\r\n{\"t\":\"pong\"} \r\n\t", true},
        {R"({"t":"peer-joined","peer":{"id":1,"name":"A","tag":5}})", false},
        {R"({"t":"peer-joined","peer":{"id":1,"name":null}})", false},
        {R"({"t":"signal","from":18446744073709551616,"data":1})", false},
        {R"({"t":"signal","from":18446744073709551615,"data":[1,{"b":2}]})", true},
        {R"({"t":"welcome","you":1,"peers":null})", false},
        {R"({"t":"welcome","you":1,"peers":[],"ice":[{"urls":"turn:x","username":null,"credential":null}]})", true},
        {R"({"t":"welcome","you":1,"peers":[],"ice":[{"urls":"turn:x","credential":5}]})", false},
        {R"({"t":"error"})", false},
        {R"({"t":"error","message":"Konec."})", true},
        {R"({"t":"at-the-door","peer":{"id":2,"name":"G"},"peer":{"id":3,"name":"H"}})", false},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(sevo_app::net::read_server_msg(c.text).ok(), c.read) << c.text;
    }
}

// The match is on the whole string, code point by code point. The red heart is U+2764 followed by
// U+FE0F, and without that second code point it is refused; so is a thumb with a skin tone, or one
// with a space beside it.
TEST(SignalReactions, OnlyTheFiveQuickOnesWholeAndExact) {
    for (const char* quick : {"👍", "❤️", "😂", "😮", "👏"})
        EXPECT_TRUE(sevo_app::ui::is_quick_reaction(quick)) << quick;
    for (const char* other : {"❤", "👍🏽", " 👍", "👍 ", "", "👍👍", "🙂"})
        EXPECT_FALSE(sevo_app::ui::is_quick_reaction(other)) << other;
}

// Pictures of one peer can come faster than they are shown, so the channel holds at most one
// waiting picture for each peer, while other events queue in their order.
TEST(CallEvents, ANewerPictureReplacesTheUndeliveredOneOfItsPeer) {
    EventChannel channel;
    int woken = 0;
    channel.set_waker([&] { ++woken; });
    // Each picture is a single pixel whose four bytes are all the shade, so its first byte tells
    // which picture it was.
    auto frame = [](std::uint64_t peer, std::uint8_t shade) {
        return event::Frame{std::vector<std::uint8_t>(4, shade), peer, 1, 1};
    };
    channel.send(frame(1, 10));
    channel.send(event::Level{1, 0.5f});
    channel.send(frame(2, 20));
    channel.send(frame(1, 11));
    channel.send(frame(1, 12));
    // The waker runs on each send, also when the picture only replaces a waiting one: five sends
    // wake five times, though three events are queued.
    EXPECT_EQ(woken, 5);

    std::vector<std::pair<std::uint64_t, int>> got; // (peer, shade); level as shade -1
    while (auto e = channel.try_recv()) {
        if (auto* f = std::get_if<event::Frame>(&*e))
            got.emplace_back(f->peer, f->bgra[0]);
        else
            got.emplace_back(std::get<event::Level>(*e).peer, -1);
    }
    // Shades 10 and 11 are gone, and 12 stands in the place of 10, ahead of the level sent after
    // it. Had the new picture gone to the end of the queue, the order would be level, 20, 12.
    EXPECT_EQ(got, (std::vector<std::pair<std::uint64_t, int>>{{1, 12}, {1, -1}, {2, 20}}));

    // A delivered picture is not replaced: the next one queues anew.
    channel.send(frame(1, 13));
    // The queue is emptied before closing, so the checks below show that a closed channel refuses
    // a new picture and hands out nothing; they do not cover events still waiting at the close.
    EXPECT_TRUE(channel.try_recv());
    channel.close();
    EXPECT_FALSE(channel.send(frame(1, 14)));
    EXPECT_FALSE(channel.try_recv());
}

} // namespace
