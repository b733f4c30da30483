/*
 * Reads live messages from JSON text and checks both the values that come out and the exact
 * wording of the errors. Two helpers drive read_live over a Reader: one returns the value for the
 * tests of accepted forms, the other the error text for the table of refused ones. A message may
 * be an object with its kind under "t" or an array that starts with the kind, and both forms are
 * covered.
 */
#include "sevo_app/net/read.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace sevo_app::net;
namespace js = jsonkit;

namespace {

std::string frame_error(std::string_view text) {
    js::Reader r(text);
    auto v = read_live(r);
    if (!v)
        return v.error().text();
    // read_live stops after one value, so anything behind it shows only when the end of the text
    // is asked for. The row with "{}" after a whole message depends on this.
    return js::end_of_text(r) ? "(no error)" : r.error().text();
}

Live frame(std::string_view text) {
    js::Reader r(text);
    auto v = read_live(r);
    EXPECT_TRUE(v) << text << ": " << v.error().text();
    // A failed read has been reported above with its text; the default value only gives the caller
    // something to go on with.
    return v ? *v : Live{};
}

} // namespace

TEST(NetLive, KindsAndForms) {
    auto presence = frame(R"({"t":"presence","who":{"id":1,"name":"A"},"online":true})");
    // Neither the order of the keys, with "t" last, nor the form of "who" changes the result.
    EXPECT_EQ(presence, frame(R"({"online":true,"who":[1,"A"],"t":"presence"})"));
    EXPECT_EQ(std::get<live::Presence>(presence), (live::Presence{{1, "A"}, true}));

    auto typing = frame(R"(["typing",3,[1,"A"]])");
    EXPECT_EQ(std::get<live::Typing>(typing).thread, 3);

    auto message = std::get<live::Message>(
        frame(R"({"t":"message","thread":1,"id":2,"author":[1,"A"],"body":"b","at":5})"));
    EXPECT_TRUE(message.mentions.empty());
    EXPECT_FALSE(message.screen);
    EXPECT_EQ(message.notify, NotifyMode::Nothing);

    // An object may leave "who" out, but an array has to hold its place with null: the table below
    // refuses ["pinned",9].
    EXPECT_FALSE(std::get<live::Pinned>(frame(R"({"t":"pinned","message":9})")).who);
    EXPECT_FALSE(std::get<live::Pinned>(frame(R"(["pinned",9,null])")).who);
    auto status = std::get<live::StatusChanged>(
        frame(R"({"t":"status-changed","who":[1,"A"],"status":"x"})"));
    EXPECT_EQ(status.note, "");
    EXPECT_FALSE(status.ooo);
    // An unknown key is skipped, even when it comes before the kind is known.
    EXPECT_TRUE(
        std::holds_alternative<live::FilesChanged>(frame(R"({"x":1,"t":"files-changed"})")));

    // Inside a screen a kind may be given by its index: 4 is read as Kv and, in the prose, 1 as
    // Quote.
    auto view = std::get<live::ViewChanged>(frame(
        R"({"t":"view-changed","id":4,"screen":{"root":{"shown":"node","id":"r",)"
        R"("node":{"kind":4,"pairs":[["a",{"@":"metric:cpu/5m"}]]},"prose":[[1,[["x","bold"]]]]},"facts":{}}})"));
    const auto& node = std::get<shown::Node>(view.screen.root.v);
    EXPECT_TRUE(std::holds_alternative<core_views::node::Kv>(node.node));
    EXPECT_TRUE(std::holds_alternative<prose::Quote>(node.prose.at(0)));
}

TEST(NetLive, ErrorTexts) {
    // Errors met while finding the kind carry a line and column: in the first row column 15 is the
    // closing quote of "Presence". Errors in the fields after that have no position. Array lengths
    // leave out the kind, so ["pinned",9] has length 1. The number 9223372036854775808 is one more
    // than an i64 can hold.
    struct Case {
        const char* text;
        const char* want;
    } cases[] = {
        {R"({"t":"Presence"})",
         "unknown variant `Presence`, expected one of `message`, `thread-state`, `presence`, "
         "`typing`, "
         "`message-edited`, `message-deleted`, `view-changed`, `reacted`, `spaces-changed`, "
         "`pinned`, "
         "`status-changed`, `topic-changed`, `call-changed`, `seen`, `tabs-changed`, "
         "`call-ringing`, "
         "`nudge`, `meeting-invited`, `meeting-changed`, `game-changed`, `poll-changed`, "
         "`files-changed`, `chat-last` at line 1 column 15"},
        {R"({"who":[1,"A"]})", "missing field `t` at line 1 column 15"},
        {"[]", "missing field `t` at line 1 column 2"},
        {R"({"t":"seen","t":"seen"})", "duplicate field `t` at line 1 column 15"},
        {R"({"t":5})", "invalid type: integer `5`, expected variant identifier at line 1 column 6"},
        {R"({"t":"message-deleted"})", "missing field `id`"},
        {R"(["message-deleted"])",
         "invalid length 0, expected struct variant Live::MessageDeleted with 1 element"},
        {R"(["typing",3,[1,"A"],4])", "invalid length 3, expected 2 elements in sequence"},
        {R"(["pinned",9])",
         "invalid length 1, expected struct variant Live::Pinned with 2 elements"},
        {R"(["files-changed",1])", "invalid length 1, expected 0 elements in sequence"},
        {R"({"t":"message","thread":1,"id":2,"author":[1,"A"],"body":"b","at":5,"mentions":null})",
         "invalid type: null, expected a sequence"},
        {R"({"t":"tabs-changed","space":1.0})", "invalid type: floating point `1.0`, expected i64"},
        {R"({"t":"tabs-changed","space":9223372036854775808})",
         "invalid value: integer `9223372036854775808`, expected i64"},
        {R"({"t":"nudge","thread":1,"author":[1,"A"],"body":"b","notify":"loud"})",
         "unknown variant `loud`, expected one of `interrupt`, `quietly`, `nothing`"},
        {R"({"t":"nudge","thread":1,"author":[1,"A"],"body":"b","notify":3})",
         "invalid value: integer `3`, expected variant index 0 <= i < 3"},
        {"null", "invalid type: null, expected internally tagged enum Live at line 1 column 4"},
        {"12",
         "invalid type: integer `12`, expected internally tagged enum Live at line 1 column 2"},
        {R"({"t":"tabs-changed","space":1} {})", "trailing characters at line 1 column 32"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(frame_error(c.text), c.want) << c.text;
    }
}
