#include "jsonkit/record.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace {

struct Who {
    std::int64_t id = 0;
    std::string name;
    friend bool operator==(const Who&, const Who&) = default;
};

enum class Level { Banner, Feed, Off };

struct Item {
    bool flag = false;
    std::vector<std::string> tags;
    std::optional<Who> who;
    std::int64_t count = 0;
    std::optional<Level> level;
};

struct Message {
    std::int64_t id = 0;
};
struct Typing {
    Who who;
};
struct Ping {};
struct Wrap;
using Live = std::variant<Message, Typing, Ping, std::vector<Wrap>>;
struct Wrap {
    std::optional<Who> who;
};

struct Frame {
    Message live_message;
};

struct Strict {
    std::int64_t a = 0;
    std::uint8_t b = 0;
};

struct Stamp {
    std::int64_t created_at_utc = 0;
    std::uint32_t n = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
};

} // namespace

template <> struct jsonkit::Record<Who> {
    static constexpr std::string_view name = "Who";
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("id", &Who::id), jsonkit::required("name", &Who::name));
};
template <> struct jsonkit::Enum<Level> {
    static constexpr std::array<std::string_view, 3> names{"banner", "feed", "off"};
};
template <> struct jsonkit::Record<Item> {
    static constexpr std::string_view name = "Item";
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("flag", &Item::flag), jsonkit::defaulted("tags", &Item::tags),
        jsonkit::optional("who", &Item::who),
        jsonkit::defaulted(
            "count", &Item::count, +[]() -> std::int64_t { return 5; }),
        jsonkit::defaulted("level", &Item::level));
};
template <> struct jsonkit::Record<Message> {
    static constexpr std::string_view name = "Message";
    static constexpr auto fields = std::make_tuple(jsonkit::required("id", &Message::id));
};
template <> struct jsonkit::Record<Typing> {
    static constexpr std::string_view name = "Typing";
    static constexpr auto fields = std::make_tuple(jsonkit::required("who", &Typing::who));
};
template <> struct jsonkit::Record<Ping> {
    static constexpr std::string_view name = "Ping";
    static constexpr auto fields = std::make_tuple();
};
template <> struct jsonkit::Record<Stamp> {
    static constexpr std::string_view name = "Stamp";
    static constexpr bool deny_unknown = true;
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("created_at_utc", &Stamp::created_at_utc),
                        jsonkit::defaulted("n", &Stamp::n));
};
template <> struct jsonkit::Record<Strict> {
    static constexpr std::string_view name = "Strict";
    static constexpr bool deny_unknown = true;
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("a", &Strict::a), jsonkit::defaulted("b", &Strict::b));
};

namespace {

// A union whose last case holds a list of records that hold a union again,
// so that tags are also read from buffered content.
struct Outer {
    std::variant<Message, Typing, Ping> inner;
};

} // namespace

template <> struct jsonkit::Union<std::variant<Message, Typing, Ping>> {
    static constexpr std::string_view name = "Live";
    static constexpr std::string_view tag = "t";
    static constexpr std::array<std::string_view, 3> names{"message", "typing", "ping"};
};
template <> struct jsonkit::Record<Outer> {
    static constexpr std::string_view name = "Outer";
    static constexpr auto fields = std::make_tuple(jsonkit::required("inner", &Outer::inner));
};
struct Nest {
    std::variant<Outer, Message> v;
};
template <> struct jsonkit::Union<std::variant<Outer, Message>> {
    static constexpr std::string_view name = "Nest";
    static constexpr std::string_view tag = "kind";
    static constexpr std::array<std::string_view, 2> names{"outer", "message"};
};

namespace {
enum class Loud { Interrupt, Quietly, Nothing };
} // namespace
template <> struct jsonkit::Enum<Loud> {
    static constexpr std::array<std::string_view, 3> names{"interrupt", "quietly", "nothing"};
    static constexpr bool by_index = true;
};

namespace {
// A union that reads any tag it does not name as its last case.
struct Other {};
using Open = std::variant<Message, Ping, Other>;
} // namespace

template <> struct jsonkit::Record<Other> {
    static constexpr std::string_view name = "Other";
    static constexpr auto fields = std::make_tuple();
};
template <> struct jsonkit::Union<Open> {
    static constexpr std::string_view name = "Open";
    static constexpr std::string_view tag = "t";
    static constexpr std::array<std::string_view, 2> names{"message", "ping"};
    static constexpr bool other = true;
};

namespace {

using SmallLive = std::variant<Message, Typing, Ping>;

template <class T> std::string text_error(std::string_view text) {
    auto r = jsonkit::from_text<T>(text);
    return r ? "(no error)" : r.error().text();
}

jsonkit::Value content(std::string_view text) {
    jsonkit::Reader r(text);
    jsonkit::Value v;
    EXPECT_TRUE(jsonkit::read_value(r, v, true)) << text;
    return v;
}

template <class T> std::string content_error(std::string_view text) {
    auto r = jsonkit::from_content<T>(content(text));
    return r ? "(no error)" : r.error().text();
}

template <class T> std::string value_error(std::string_view text) {
    auto r = jsonkit::from_value<T>(*jsonkit::parse(text));
    return r ? "(no error)" : r.error().text();
}

} // namespace

TEST(JsonRecord, ObjectAndArrayFormsReadTheSame) {
    Who want{7, "Eva"};
    for (std::string_view text :
         {R"({"id":7,"name":"Eva"})", R"({"name":"Eva","id":7})", R"( [7, "Eva"] )",
          R"({"x":[{"y":[1,{}]}],"id":7,"x":{"z":null},"name":"Eva"})",
          R"({"n\u0061me":"Eva","id":7})", R"({"ID":1,"id":7,"name":"Eva"})"}) {
        auto r = jsonkit::from_text<Who>(text);
        ASSERT_TRUE(r) << text << ": " << r.error().text();
        EXPECT_EQ(*r, want) << text;
        auto c = jsonkit::from_content<Who>(content(text));
        ASSERT_TRUE(c) << text << ": " << c.error().text();
        EXPECT_EQ(*c, want);
    }
}

TEST(JsonRecord, TextErrorsAndPositions) {
    struct Case {
        std::string text;
        const char* want;
    } cases[] = {
        {"{}", "missing field `id` at line 1 column 2"},
        {R"({"id":1})", "missing field `name` at line 1 column 8"},
        {R"({"Id":1,"name":"A"})", "missing field `id` at line 1 column 19"},
        {R"({"id":1,"id":2})", "duplicate field `id` at line 1 column 12"},
        {"[1]", "invalid length 1, expected struct Who with 2 elements at line 1 column 3"},
        {"[]", "invalid length 0, expected struct Who with 2 elements at line 1 column 2"},
        {R"([1,"A",3])", "trailing characters at line 1 column 8"},
        {"null", "invalid type: null, expected struct Who at line 1 column 4"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {R"({"id":1,"name":"A"} x)", "trailing characters at line 1 column 21"},
        {R"({"id":"7","name":"A"})", "invalid type: string \"7\", expected i64 at line 1 column 9"},
        {R"({"id":7.0,"name":"A"})",
         "invalid type: floating point `7.0`, expected i64 at line 1 column 9"},
        {R"({"id":1e3,"name":"A"})",
         "invalid type: floating point `1000.0`, expected i64 at line 1 column 9"},
        {R"({"id":-0,"name":"A"})",
         "invalid type: floating point `-0.0`, expected i64 at line 1 column 8"},
        {R"({"id":9223372036854775808,"name":"A"})",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 25"},
        {R"({"id":[1],"name":"A"})", "invalid type: sequence, expected i64 at line 1 column 6"},
        {R"({"id":nul})", "expected ident at line 1 column 10"},
        {"{\"id\":1,\n \"name\":null}",
         "invalid type: null, expected a string at line 2 column 12"},
        {R"({"x":[1,]})", "expected value at line 1 column 9"},
        // The space pretty text puts after a colon moves nothing but the column.
        {R"({"id": "7","name":"A"})",
         "invalid type: string \"7\", expected i64 at line 1 column 10"},
        {R"({"id": [1],"name":"A"})", "invalid type: sequence, expected i64 at line 1 column 7"},
        {R"({"id":  nul})", "expected ident at line 1 column 12"},
        {R"({"id": )", "EOF while parsing a value at line 1 column 7"},
        {R"({"id": 1, "name": })", "expected value at line 1 column 19"},
        // A literal cut short or misspelt fails where it stops.
        {R"({"x":tru)", "EOF while parsing a value at line 1 column 8"},
        {R"({"x":fals,"id":1})", "expected ident at line 1 column 10"},
        {R"({"x":nulL})", "expected ident at line 1 column 9"},
        {"{\"x\":" + std::string(127, '[') + std::string(127, ']') + R"(,"id":1,"name":"A"})",
         "recursion limit exceeded at line 1 column 132"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(text_error<Who>(c.text), c.want) << c.text;
    }
    std::string deep =
        "{\"x\":" + std::string(126, '[') + std::string(126, ']') + R"(,"id":1,"name":"A"})";
    EXPECT_TRUE(jsonkit::from_text<Who>(deep));
    // A reader for peers that add members passes over any depth, still
    // still checking the syntax.
    jsonkit::ParseOptions unbounded;
    unbounded.unbounded_skip = true;
    const std::string deeper = std::string(200, '[') + std::string(200, ']');
    auto who = jsonkit::from_text<Who>(R"({"x":)" + deeper + R"(,"id":1,"name":"A"})", unbounded);
    ASSERT_TRUE(who) << who.error().text();
    EXPECT_EQ(who->id, 1);
    EXPECT_EQ(who->name, "A");
    auto cut = jsonkit::from_text<Who>(R"({"x":)" + std::string(200, '[') + "}", unbounded);
    ASSERT_FALSE(cut);
    EXPECT_EQ(cut.error().text(), "expected value at line 1 column 206");
}

TEST(JsonRecord, PresenceRulesAndValueTypes) {
    auto full = jsonkit::from_text<Item>(R"({"flag":true,"who":null})");
    ASSERT_TRUE(full) << full.error().text();
    EXPECT_TRUE(full->tags.empty());
    EXPECT_FALSE(full->who);
    EXPECT_EQ(full->count, 5); // the declared default
    EXPECT_FALSE(full->level);

    auto arr = jsonkit::from_text<Item>(R"([false,["a"],{"id":1,"name":"B"}])");
    ASSERT_TRUE(arr) << arr.error().text();
    EXPECT_EQ(arr->tags, std::vector<std::string>{"a"});
    EXPECT_EQ(arr->who, (Who{1, "B"}));
    EXPECT_EQ(arr->count, 5);

    struct Case {
        const char* text;
        const char* want;
    } cases[] = {
        {R"({"flag":1})", "invalid type: integer `1`, expected a boolean at line 1 column 9"},
        {R"({"flag":true,"tags":null})",
         "invalid type: null, expected a sequence at line 1 column 24"},
        {R"({"flag":true,"tags":[],"count":null})",
         "invalid type: null, expected i64 at line 1 column 35"},
        {R"({"flag":true,"tags":["a",]})", "trailing comma at line 1 column 26"},
        {"[true]", "invalid length 2, expected struct Item with 5 elements at line 1 column 6"},
        {R"({"flag":true,"level":"loud"})",
         "unknown variant `loud`, expected one of `banner`, `feed`, `off` at line 1 column 27"},
        {R"({"flag":true,"level":{"off":1}})",
         "invalid type: integer `1`, expected unit at line 1 column 29"},
        {R"({"flag":true,"level":5})", "expected value at line 1 column 22"},
        {R"({"flag":true,"level":{1:null}})", "key must be a string at line 1 column 23"},
        {R"({"flag":true,"level":{}})", "expected value at line 1 column 23"},
        {R"({"flag":true,"level":{)", "EOF while parsing an object at line 1 column 22"},
        {R"({"flag":true,"level":{ )", "EOF while parsing an object at line 1 column 23"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(text_error<Item>(c.text), c.want) << c.text;
    }

    auto level = jsonkit::from_text<Item>(R"({"flag":true,"level":{"off":null}})");
    ASSERT_TRUE(level) << level.error().text();
    EXPECT_EQ(level->level, Level::Off);
}

TEST(JsonRecord, RefusedKeysAndWidths) {
    EXPECT_EQ(text_error<Strict>(R"({"a":1,"c":2})"),
              "unknown field `c`, expected `a` or `b` at line 1 column 10");
    EXPECT_EQ(text_error<Strict>(R"({"a":1,"b":256})"),
              "invalid value: integer `256`, expected u8 at line 1 column 14");
    EXPECT_EQ(text_error<Strict>(R"({"a":1,"b":-1})"),
              "invalid value: integer `-1`, expected u8 at line 1 column 13");
    EXPECT_EQ(content_error<Strict>(R"({"a":1,"c":2})"), "unknown field `c`, expected `a` or `b`");
}

TEST(JsonRecord, BufferedAndParsedForms) {
    struct Case {
        const char* text;
        const char* content;
        const char* parsed;
    } cases[] = {
        {R"([1,"A",3])", "invalid length 3, expected 2 elements in sequence",
         "invalid length 3, expected fewer elements in array"},
        {"[1]", "invalid length 1, expected struct Who with 2 elements",
         "invalid length 1, expected struct Who with 2 elements"},
        {R"({"id":1,"id":2,"name":"A"})", "duplicate field `id`", "(no error)"},
        {"null", "invalid type: null, expected struct Who",
         "invalid type: null, expected struct Who"},
        {R"({"id":1.5,"name":"A"})", "invalid type: floating point `1.5`, expected i64",
         "invalid type: floating point `1.5`, expected i64"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(content_error<Who>(c.text), c.content) << c.text;
        EXPECT_EQ(value_error<Who>(c.text), c.parsed) << c.text;
    }
    EXPECT_EQ(content_error<Item>(R"({"flag":true,"level":5})"),
              "invalid type: integer `5`, expected string or map");
    EXPECT_EQ(content_error<Item>(R"({"flag":true,"level":{}})"),
              "invalid value: map, expected map with a single key");
    EXPECT_EQ(content_error<Item>(R"({"flag":true,"level":{"feed":{}}})"), "(no error)");
    EXPECT_EQ(value_error<Item>(R"({"flag":true,"level":{"feed":{}}})"),
              "invalid type: map, expected unit");
}

// One option words a null "unit value" on every road (the document form's
// wording); without it the reader keeps "null".
TEST(JsonRecord, NullIsWordedUnitValueOnlyWhenAsked) {
    struct Case {
        const char* text;
        const char* expected; // what the error says was expected
        const char* place;    // the text reader's position
    } cases[] = {
        {"null", "struct Who", " at line 1 column 4"},
        {R"({"id":1,"name":null})", "a string", " at line 1 column 19"},
        {R"({"id":null,"name":"A"})", "i64", " at line 1 column 10"},
        {R"([null,"A"])", "i64", " at line 1 column 5"},
    };
    const jsonkit::ParseOptions unit{.null_as_unit = true};
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        for (const bool asked : {false, true}) {
            const std::string found = std::string("invalid type: ") + (asked ? "unit value" : "null") +
                                      ", expected " + c.expected;
            const jsonkit::ParseOptions options = asked ? unit : jsonkit::ParseOptions{};
            auto text = jsonkit::from_text<Who>(c.text, options);
            ASSERT_FALSE(text);
            EXPECT_EQ(text.error().text(), found + c.place) << "text, asked " << asked;
            jsonkit::Reader r(c.text);
            auto read = jsonkit::read<Who>(r, asked);
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error().text(), found + c.place) << "reader, asked " << asked;
            EXPECT_FALSE(r.null_as_unit()) << "the reader keeps its own wording";
            auto buffered = jsonkit::from_content<Who>(content(c.text), options);
            ASSERT_FALSE(buffered);
            EXPECT_EQ(buffered.error().text(), found) << "buffered, asked " << asked;
            auto parsed = jsonkit::from_value<Who>(*jsonkit::parse(c.text), options);
            ASSERT_FALSE(parsed);
            EXPECT_EQ(parsed.error().text(), found) << "value, asked " << asked;
        }
    }
}

// Where null is the unit value, a unit enumeration is its name or
// {"name": null} alone on every road: another kind in its place is the wrong
// type in text as in trees, and {} under the name is refused in buffered
// content as in parsed values.
TEST(JsonRecord, NullAsUnitTakesOnlyNullUnderAName) {
    const jsonkit::ParseOptions unit{.null_as_unit = true};
    struct Case {
        const char* text;
        const char* want; // from text, buffered content and a parsed value
    } cases[] = {
        {R"({"flag":true,"level":5})", "invalid type: integer `5`, expected string or map"},
        {R"({"flag":true,"level":[]})", "invalid type: sequence, expected string or map"},
        {R"({"flag":true,"level":false})",
         "invalid type: boolean `false`, expected string or map"},
        {R"({"flag":true,"level":{"feed":{}}})", "invalid type: map, expected unit"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto text = jsonkit::from_text<Item>(c.text, unit);
        ASSERT_FALSE(text);
        EXPECT_EQ(text.error().message, c.want);
        auto buffered = jsonkit::from_content<Item>(content(c.text), unit);
        ASSERT_FALSE(buffered);
        EXPECT_EQ(buffered.error().message, c.want);
        auto parsed = jsonkit::from_value<Item>(*jsonkit::parse(c.text), unit);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error().message, c.want);
    }
    auto named = jsonkit::from_content<Item>(content(R"({"flag":true,"level":{"feed":null}})"), unit);
    ASSERT_TRUE(named) << named.error().text();
    EXPECT_TRUE(named->level == Level::Feed);
}

TEST(JsonRecord, TaggedUnions) {
    auto a = jsonkit::from_text<SmallLive>(R"({"id":5,"t":"message"})");
    ASSERT_TRUE(a) << a.error().text();
    EXPECT_EQ(std::get<Message>(*a).id, 5);
    auto b = jsonkit::from_text<SmallLive>(R"(["typing",[1,"A"]])");
    ASSERT_TRUE(b) << b.error().text();
    EXPECT_EQ(std::get<Typing>(*b).who, (Who{1, "A"}));
    EXPECT_TRUE(jsonkit::from_text<SmallLive>(R"({"t":"ping","extra":[1,2]})"));

    struct Case {
        const char* text;
        const char* want;
    } cases[] = {
        {R"({"id":5})", "missing field `t` at line 1 column 8"},
        {"[]", "missing field `t` at line 1 column 2"},
        {R"({"t":"nope"})",
         "unknown variant `nope`, expected one of `message`, `typing`, `ping` at line 1 column 11"},
        {R"({"t":1})", "invalid type: integer `1`, expected variant identifier at line 1 column 6"},
        {R"({"t":"message","t":"message"})", "duplicate field `t` at line 1 column 18"},
        {R"("x")",
         "invalid type: string \"x\", expected internally tagged enum Live at line 1 column 3"},
        // Payload errors come from the buffer and have no position.
        {R"({"t":"message"})", "missing field `id`"},
        {R"({"t":"typing","who":[1,"A",3]})", "invalid length 3, expected 2 elements in sequence"},
        {R"({"id":1,"id":2,"t":"message"})", "duplicate field `id`"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(text_error<SmallLive>(c.text), c.want) << c.text;
    }

    // A payload error takes the position of the enclosing reader of text.
    EXPECT_EQ(text_error<Outer>(R"({"inner":{"t":"message"},"x":1})"),
              "missing field `id` at line 1 column 24");

    // Nested in buffered content, a case may be named by its position.
    using NestV = std::variant<Outer, Message>;
    auto n = jsonkit::from_text<NestV>(R"({"kind":"outer","inner":{"t":1,"who":[2,"B"]}})");
    ASSERT_TRUE(n) << n.error().text();
    EXPECT_EQ(std::get<Typing>(std::get<Outer>(*n).inner).who, (Who{2, "B"}));
    EXPECT_EQ(text_error<NestV>(R"({"kind":"outer","inner":{"t":3}})"),
              "invalid value: integer `3`, expected variant index 0 <= i < 3");
    EXPECT_EQ(text_error<NestV>(R"({"kind":0})"),
              "invalid type: integer `0`, expected variant identifier at line 1 column 9");
}

TEST(JsonRecord, UnionWithCatchAllCase) {
    struct Case {
        const char* text;
        std::size_t index; // or npos: fails
        const char* error = "";
    } cases[] = {
        {R"({"id":2,"t":"message"})", 0},
        {R"({"t":"Message","id":"x","more":[1]})", 2}, // no case named: its payload is skipped
        {R"(["whatever"])", 2},
        {R"({"t":"ping","x":1})", 1},
        {R"({"t":"message"})", std::string::npos, "missing field `id`"},
        {R"({"x":1})", std::string::npos, "missing field `t` at line 1 column 7"},
        {R"({"t":"a","t":"b"})", std::string::npos, "duplicate field `t` at line 1 column 12"},
        {R"({"t":4})", std::string::npos,
         "invalid type: integer `4`, expected variant identifier at line 1 column 6"},
        {R"(["whatever",1])", std::string::npos,
         "invalid length 1, expected 0 elements in sequence"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto r = jsonkit::from_text<Open>(c.text);
        if (c.index == std::string::npos) {
            EXPECT_EQ(r ? "(no error)" : r.error().text(), c.error) << c.text;
        } else {
            ASSERT_TRUE(r) << c.text << ": " << r.error().text();
            EXPECT_EQ(r->index(), c.index) << c.text;
        }
    }
    // Inside buffered content an index past the named cases is the catch-all.
    for (auto [text, index] :
         {std::pair{R"({"t":1})", 1u}, {R"({"t":2})", 2u}, {R"({"t":9})", 2u}}) {
        auto r = jsonkit::from_content<Open>(content(text));
        ASSERT_TRUE(r) << text;
        EXPECT_EQ(r->index(), index) << text;
    }
}

// Keys in their declared order and plain integers are read on a shorter path
// than the rest; both paths must agree.
TEST(JsonRecord, KeysAndIntegersOnTheirShortPaths) {
    struct Case {
        std::string text;
        Stamp want;
    } read[] = {
        {R"({"created_at_utc":12345678,"n":4294967295})", {12345678, 4294967295u}},
        {R"({"n":0,"created_at_utc":123456789012345678})", {123456789012345678, 0}},
        {R"({"created_at_utc":9223372036854775807})", {9223372036854775807, 0}},
        {R"({"created_at_utc":-12345678901})", {-12345678901, 0}},
        {R"({"created_at_ut\u0063":1})", {1, 0}},
        {R"( { "created_at_utc" : 0 , "n" : 7 } )", {0, 7}},
    };
    for (const auto& c : read) {
        TEST_ROW(read, c);
        auto r = jsonkit::from_text<Stamp>(c.text);
        ASSERT_TRUE(r) << c.text << ": " << r.error().text();
        EXPECT_EQ(*r, c.want) << c.text;
    }
    struct Failure {
        std::string text;
        const char* want;
    } failures[] = {
        {R"({"created_at_utz":1})",
         "unknown field `created_at_utz`, expected `created_at_utc` or `n` at line 1 column 17"},
        {R"({"created_at_ut":1})",
         "unknown field `created_at_ut`, expected `created_at_utc` or `n` at line 1 column 16"},
        {R"({"created_at_utc)", "EOF while parsing a string at line 1 column 16"},
        {R"({"created_at_utc":12345678.5})",
         "invalid type: floating point `12345678.5`, expected i64 at line 1 column 28"},
        {R"({"created_at_utc":123456789e1})",
         "invalid type: floating point `1234567890.0`, expected i64 at line 1 column 29"},
        {R"({"created_at_utc":012345678})", "invalid number at line 1 column 20"},
        {R"({"created_at_utc":1,"n":4294967296})",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 34"},
    };
    for (const auto& c : failures) {
        TEST_ROW(failures, c);
        EXPECT_EQ(text_error<Stamp>(c.text), c.want) << c.text;
    }
}

// A record whose array form needs every element: defaulted fields may be left
// out of the object form only.
namespace {
struct Whole {
    std::vector<std::int64_t> ids;
    bool on = false;
};
} // namespace
template <> struct jsonkit::Record<Whole> {
    static constexpr std::string_view name = "Whole";
    static constexpr bool whole_array = true;
    static constexpr auto fields = std::make_tuple(jsonkit::defaulted("ids", &Whole::ids),
                                                   jsonkit::defaulted("on", &Whole::on));
};

namespace {

TEST(JsonRecord, WholeArrayFormNeedsEveryElement) {
    auto object = jsonkit::from_text<Whole>(R"({"on":true})");
    ASSERT_TRUE(object);
    EXPECT_TRUE(object->on);
    EXPECT_TRUE(object->ids.empty());
    auto array = jsonkit::from_text<Whole>("[[1,2],true]");
    ASSERT_TRUE(array);
    EXPECT_EQ(array->ids, (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(text_error<Whole>("[[1]]"),
              "invalid length 1, expected struct Whole with 2 elements at line 1 column 5");
    EXPECT_EQ(text_error<Whole>("[]"),
              "invalid length 0, expected struct Whole with 2 elements at line 1 column 2");
    EXPECT_EQ(content_error<Whole>("[[1]]"),
              "invalid length 1, expected struct Whole with 2 elements");
}

} // namespace

TEST(JsonRecord, EnumNamedByIndexInBufferedContent) {
    for (auto text : {R"("quietly")", R"({"quietly":null})", R"({"quietly":{}})", "1"}) {
        auto r = jsonkit::from_content<Loud>(content(text));
        ASSERT_TRUE(r) << text << ": " << r.error().text();
        EXPECT_EQ(*r, Loud::Quietly) << text;
    }
    struct Case {
        const char* text;
        const char* want;
    } cases[] = {
        {"3", "invalid value: integer `3`, expected variant index 0 <= i < 3"},
        {"-1", "invalid type: integer `-1`, expected string or map"},
        {R"("Quietly")",
         "unknown variant `Quietly`, expected one of `interrupt`, `quietly`, `nothing`"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto r = jsonkit::from_content<Loud>(content(c.text));
        EXPECT_EQ(r ? "(no error)" : r.error().text(), c.want) << c.text;
    }
    // Text and parsed values still name values only by name.
    EXPECT_FALSE(jsonkit::from_text<Loud>("1"));
    EXPECT_FALSE(jsonkit::from_value<Loud>(content("1")));
}

namespace {

// Lists long enough to be read in many pieces of storage keep every element,
// in order, from text and from trees; a bad last element still fails with
// its position.
TEST(JsonRecord, LongListsKeepEveryElementInOrder) {
    for (std::size_t n : {0, 1, 8, 9, 40000}) {
        std::string text = "[";
        std::string ids = "[";
        std::vector<Who> want;
        for (std::size_t i = 0; i < n; ++i) {
            std::string name = "n" + std::to_string(i) + std::string(i % 40, 'x');
            text += (i ? "," : "") + std::string("{\"id\":") + std::to_string(i) + ",\"name\":\"" +
                    name + "\"}";
            ids += (i ? "," : "") + std::to_string(i * 3);
            want.push_back({static_cast<std::int64_t>(i), name});
        }
        text += "]";
        ids += "]";
        auto from_text = jsonkit::from_text<std::vector<Who>>(text);
        ASSERT_TRUE(from_text) << n;
        EXPECT_TRUE(*from_text == want) << n;
        auto from_value = jsonkit::from_value<std::vector<Who>>(*jsonkit::parse(text));
        ASSERT_TRUE(from_value) << n;
        EXPECT_TRUE(*from_value == want) << n;
        auto numbers = jsonkit::from_text<std::vector<std::int64_t>>(ids);
        ASSERT_TRUE(numbers) << n;
        ASSERT_EQ(numbers->size(), n);
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ((*numbers)[i], static_cast<std::int64_t>(i * 3)) << i;
        if (n == 0)
            continue;
        std::string bad = text.substr(0, text.size() - 1) + ",{\"id\":\"x\",\"name\":\"\"}]";
        EXPECT_EQ(text_error<std::vector<Who>>(bad),
                  "invalid type: string \"x\", expected i64 at line 1 column " +
                      std::to_string(bad.size() - 12))
            << n;
        EXPECT_EQ(value_error<std::vector<Who>>(bad), "invalid type: string \"x\", expected i64")
            << n;
    }
}

} // namespace

namespace {
struct Shelf {
    std::vector<Who> list;
    std::vector<std::vector<std::int64_t>> rows;
    std::string after;
};
} // namespace

template <> struct jsonkit::Record<Shelf> {
    static constexpr std::string_view name = "Shelf";
    static constexpr auto fields = std::make_tuple(jsonkit::defaulted("list", &Shelf::list),
                                                   jsonkit::defaulted("rows", &Shelf::rows),
                                                   jsonkit::defaulted("after", &Shelf::after));
};

namespace {

// A long list is given room from the length of its first elements' text
// and the text left after them: whether its later elements are much
// shorter (the room runs out), much longer or followed by a long text (far
// too much room), it reads whole and in order, keeps no room far beyond
// its length, and a fault among its later elements is placed as before.
TEST(JsonRecord, LongListsReadWholeWhateverTheirRoom) {
    struct Case {
        const char* what;
        std::size_t n;
        std::size_t short_pad, long_pad; // name padding before and after element 300
        std::size_t after;               // bytes of the text member behind the list
    };
    const Case cases[] = {
        {"just short", 255, 0, 0, 0},
        {"at the bound", 256, 0, 0, 0},
        {"just long", 257, 0, 0, 0},
        {"even", 5000, 8, 8, 0},
        {"later elements longer", 5000, 0, 200, 0},
        {"later elements shorter", 5000, 200, 0, 0},
        {"long text behind", 2000, 4, 4, 1 << 20},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        std::string text = "{\"list\":[";
        std::vector<Who> want;
        for (std::size_t i = 0; i < c.n; ++i) {
            std::string name =
                "n" + std::to_string(i) + std::string(i < 300 ? c.short_pad : c.long_pad, 'x');
            text += (i ? "," : "") + std::string("{\"id\":") + std::to_string(i) + ",\"name\":\"" +
                    name + "\"}";
            want.push_back({static_cast<std::int64_t>(i), name});
        }
        // Inner lists, long ones among them, beside the outer one.
        text += "],\"rows\":[[1,2],[";
        for (int i = 0; i < 1000; ++i)
            text += (i ? "," : "") + std::to_string(i);
        text += "]],\"after\":\"" + std::string(c.after, 'a') + "\"}";

        auto got = jsonkit::from_text<Shelf>(text);
        ASSERT_TRUE(got) << c.what << ": " << got.error().text();
        EXPECT_TRUE(got->list == want) << c.what;
        EXPECT_LE(got->list.capacity(), 2 * got->list.size() + 256) << c.what;
        ASSERT_EQ(got->rows.size(), 2u) << c.what;
        EXPECT_EQ(got->rows[1].size(), 1000u) << c.what;
        EXPECT_EQ(got->rows[1].back(), 999) << c.what;
        EXPECT_EQ(got->after.size(), c.after) << c.what;

        // A fault in the last element: after the room was given, and after
        // it ran out.
        const std::size_t cut = text.find("],\"rows\"");
        const std::string bad = text.substr(0, cut) + ",{\"id\":\"x\"}" + text.substr(cut);
        EXPECT_EQ(text_error<Shelf>(bad),
                  "invalid type: string \"x\", expected i64 at line 1 column " +
                      std::to_string(cut + 10))
            << c.what;
    }
}

} // namespace

// A text member is decoded from text as the tree reader decodes it, on
// every path of the string reader: plain, escaped (long enough to leave the
// short-string buffer), surrogate pairs, dropped NULs; and a fault in an
// escape or in the bytes fails with the tree reader's message.
TEST(JsonRecord, TextMembersReadAsTheTreeReadsThem) {
    jsonkit::ParseOptions drop;
    drop.drop_nul = true;
    for (std::string_view name :
         {R"("Eva")", R"("")", R"("Dvo\u0159\u00e1k")",
          R"("a fairly long line\nwith \"quotes\", a tab\t and \\ backslash \/")",
          R"("\ud83d\ude00 smile")", R"("p\u0000q")",
          "\"\xc5\xbelu\xc5\xa5ou\xc4\x8dk\xc3\xbd\""}) {
        const std::string text = "{\"id\":1,\"name\":" + std::string(name) + "}";
        for (bool dropping : {false, true}) {
            auto r = jsonkit::from_text<Who>(text, dropping ? drop : jsonkit::ParseOptions{});
            ASSERT_TRUE(r) << text << ": " << r.error().text();
            auto v = jsonkit::parse(name, dropping ? drop : jsonkit::ParseOptions{});
            ASSERT_TRUE(v) << name;
            EXPECT_EQ(r->name, v->get_string()) << text;
        }
    }
    EXPECT_EQ(text_error<Who>(R"({"id":1,"name":"ab\q"})"), "invalid escape at line 1 column 20");
    EXPECT_EQ(text_error<Who>("{\"id\":1,\"name\":\"a\\n\xc3\"}"),
              "invalid unicode code point at line 1 column 21");
    EXPECT_EQ(text_error<Who>(R"({"id":1,"name":7})"),
              "invalid type: integer `7`, expected a string at line 1 column 16");
}

// Records whose keys come in an order of the server's own: the reader
// guesses each next key from the order it saw last on this thread, so the
// tests read one record type in changing orders on one thread and check
// that every read gives the values and the errors of any other order.
namespace {
struct Post {
    std::int64_t id = 0;
    Who author;
    std::string body;
    std::int64_t at = 0;
    std::optional<std::int64_t> edited;
    bool gone = false;
    std::vector<Post> tail;
    std::string tag;
    friend bool operator==(const Post&, const Post&) = default;
};
} // namespace
template <> struct jsonkit::Record<Post> {
    static constexpr std::string_view name = "Post";
    static constexpr auto fields = std::make_tuple(
        jsonkit::required("id", &Post::id), jsonkit::required("author", &Post::author),
        jsonkit::defaulted("body", &Post::body), jsonkit::required("at", &Post::at),
        jsonkit::optional("edited", &Post::edited), jsonkit::defaulted("gone", &Post::gone),
        jsonkit::defaulted("tail", &Post::tail), jsonkit::defaulted("tag", &Post::tag));
};

TEST(JsonRecord, KeysInAnyOrderReadAlikeWhateverCameBefore) {
    const Post reply{8, {2, "Jan"}, "ne", 11, std::nullopt, true, {}, ""};
    const Post post{7, {1, "Eva"}, "ahoj", 10, 12, false, {reply, reply}, "urgent"};
    // The same post in several orders, its replies in an order of their own
    // (some fields left out, an unknown key between), then two orders taking
    // turns, so that what was learned from one is wrong for the next.
    const std::string tail =
        R"("tail":[{"gone":true,"at":11,"id":8,"body":"ne","author":{"name":"Jan","id":2}},)"
        R"({"gone":true,"at":11,"id":8,"x":[1],"body":"ne","author":{"id":2,"name":"Jan"}}])";
    const std::string orders[] = {
        R"({"id":7,"author":{"id":1,"name":"Eva"},"body":"ahoj","at":10,"edited":12,"gone":false,)" +
            tail + R"(,"tag":"urgent"})",
        R"({"tag":"urgent",)" + tail +
            R"(,"gone":false,"edited":12,"at":10,"body":"ahoj","author":{"name":"Eva","id":1},"id":7})",
        R"({"id":7,"author":{"id":1,"name":"Eva"},"body":"ahoj","at":10,"edited":12,"gone":false,"tag":"urgent",)" +
            tail + "}",
        R"({"at":10,"id":7,"edited":12,"author":{"id":1,"name":"Eva"},)" + tail +
            R"(,"body":"ahoj","tag":"urgent","gone":false})",
        R"({"id":7,"author":{"id":1,"name":"Eva"},"body":"ahoj","at":10,"edited":12,"gone":false,"tag":"urgent",)" +
            tail + "}",
    };
    // The same orders with white space around every colon as writers put
    // it, or none.
    auto spaced = [](std::string text, std::string_view colon) {
        for (std::size_t at = text.find("\":"); at != std::string::npos;
             at = text.find("\":", at + colon.size()))
            text.replace(at + 1, 1, colon);
        return text;
    };
    for (const std::string_view colon : {": ", " : ", ":\t", ":  ", ":\n    ", "\n:"})
        for (const std::string& order : orders) {
            const std::string text = spaced(order, colon);
            auto r = jsonkit::from_text<Post>(text);
            ASSERT_TRUE(r) << text << ": " << r.error().text();
            EXPECT_EQ(*r, post) << text;
        }
    for (int round = 0; round < 3; ++round)
        for (const std::string& text : orders) {
            auto r = jsonkit::from_text<Post>(text);
            ASSERT_TRUE(r) << text << ": " << r.error().text();
            EXPECT_EQ(*r, post) << text;
            auto list = jsonkit::from_text<std::vector<Post>>("[" + text + "," + text + "]");
            ASSERT_TRUE(list) << text << ": " << list.error().text();
            EXPECT_EQ(list->size(), 2u);
            EXPECT_TRUE(list->back() == post) << text;
        }

    // After an order has been learned, a key given twice, a key the record
    // lacks beside a learned one and a missing field fail where they fail
    // in declaration order.
    const std::string learned = R"({"at":1,"id":2,"author":{"name":"A","id":3},"gone":true})";
    ASSERT_TRUE(jsonkit::from_text<Post>(learned));
    struct Failure {
        std::string text;
        const char* want;
    } failures[] = {
        {R"({"at":1,"id":2,"at":3})", "duplicate field `at` at line 1 column 19"},
        {R"({"at":1,"id":2,"id":3})", "duplicate field `id` at line 1 column 19"},
        {R"({"at":1,"id":2,"author":{"name":"A","name":"B"}})",
         "duplicate field `name` at line 1 column 42"},
        // The repeated key is the one guessed from the learned order.
        {R"({"id":2,"author":{"name":"A","id":3},"at":1,"id":5})",
         "duplicate field `id` at line 1 column 48"},
        {R"({"at":1,"id":2,"author":{"name":"A","id":3,"name":"B"}})",
         "duplicate field `name` at line 1 column 49"},
        {R"({"at":1,"gone":true})", "missing field `id` at line 1 column 20"},
        {R"({"at":1,"id":2,"author":{"name":"A"},"gone":true})",
         "missing field `id` at line 1 column 36"},
        {R"({"at":1,"id":2,"author":{"name":"A","id":"3"}})",
         "invalid type: string \"3\", expected i64 at line 1 column 44"},
        // Spaced as pretty text, a key read twice fails where its colon is,
        // whether or not it was the guess.
        {R"({"at": 1, "id": 2, "at": 3})", "duplicate field `at` at line 1 column 23"},
        {R"({"id": 2, "author": {"name": "A", "id": 3}, "at": 1, "id": 5})",
         "duplicate field `id` at line 1 column 57"},
        {R"({"at": 1, "id": 2, "author": {"name": "A", "name": "B"}})",
         "duplicate field `name` at line 1 column 49"},
        {"{\n  \"id\": 2,\n  \"at\": 1,\n  \"id\":\t5\n}",
         "duplicate field `id` at line 4 column 6"},
    };
    for (const auto& c : failures) {
        TEST_ROW(failures, c);
        EXPECT_EQ(text_error<Post>(c.text), c.want) << c.text;
        ASSERT_TRUE(jsonkit::from_text<Post>(learned));
    }
}

// Sixty record types, each holding the next, most read with the inner
// record before their own keys: the reader keeps the key orders of all types
// in one small table, so the entry of an outer record is taken over by inner
// ones while the outer one is still being read. That may cost guesses, never
// values or errors.
namespace {
template <int K> struct Link;
template <int K> struct LinkNext { using type = std::optional<Link<K + 1>>; };
template <> struct LinkNext<59> { using type = std::optional<std::int64_t>; };
template <int K> struct Link {
    std::int64_t a = 0;
    std::int64_t b = 0;
    typename LinkNext<K>::type next;
};
template <int K> bool same_chain(const Link<K>& l, std::int64_t a) {
    if (l.a != a || l.b != a + 1000)
        return false;
    if constexpr (K == 59)
        return l.next == a + 1;
    else
        return l.next && same_chain(*l.next, a + 1);
}
} // namespace
template <int K> struct jsonkit::Record<Link<K>> {
    static constexpr std::string_view name = "Link";
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("a", &Link<K>::a), jsonkit::required("b", &Link<K>::b),
                        jsonkit::required("next", &Link<K>::next));
};

TEST(JsonRecord, KeyOrdersOfManyTypesAtOnce) {
    // Each level in one of three orders, the order of a level changing from
    // one read to the next.
    auto chain = [](int shift) {
        std::string open, close;
        for (int k = 0; k < 60; ++k) {
            const std::string a = "\"a\":" + std::to_string(k);
            const std::string b = "\"b\":" + std::to_string(k + 1000);
            switch ((k + shift) % 3) {
            case 0:
                open += "{" + a + "," + b + ",\"next\":";
                close = "}" + close;
                break;
            case 1:
                open += "{\"next\":";
                close = "," + b + "," + a + "}" + close;
                break;
            default:
                open += "{" + b + ",\"next\":";
                close = "," + a + "}" + close;
                break;
            }
        }
        return open + "60" + close;
    };
    for (int shift = 0; shift < 6; ++shift) {
        const std::string text = chain(shift);
        auto r = jsonkit::from_text<Link<0>>(text);
        ASSERT_TRUE(r) << shift << ": " << r.error().text();
        EXPECT_TRUE(same_chain(*r, 0)) << shift;
    }
    // A key given twice deep inside, after the orders were learned.
    std::string bad = chain(1);
    const std::size_t at = bad.rfind("\"a\":59");
    bad.insert(at, "\"a\":0,");
    EXPECT_EQ(text_error<Link<0>>(bad),
              "duplicate field `a` at line 1 column " + std::to_string(at + 6 + 3));
}

// Integer members of every length up to past the limit of the short path,
// with what may follow a number and with the text ending soon after it or
// long after it: each reads as the tree reader reads the same text, value
// or error.
TEST(JsonRecord, IntegerMembersOfEveryLengthReadAsTheTreeReadsThem) {
    const std::string patterns[] = {"98765432109876543210", "10000000000000000000",
                                    "99999999999999999999", "01234567890123456789"};
    const char* after[] = {"}", ",\"n\":7}", " }", ".5}", "e2}", "x}", "-1}", "/}", ":}"};
    for (const std::string& digits : patterns)
        for (std::size_t len = 1; len <= digits.size(); ++len)
            for (const char* tail : after)
                for (const std::string& pad : {std::string(), std::string(20, ' ')}) {
                    const std::string text =
                        "{\"created_at_utc\":" + digits.substr(0, len) + tail + pad;
                    auto got = jsonkit::from_text<Stamp>(text);
                    auto tree = jsonkit::parse(text);
                    if (!tree) {
                        ASSERT_FALSE(got) << text;
                        continue;
                    }
                    auto want = jsonkit::from_value<Stamp>(*tree);
                    ASSERT_EQ(bool(got), bool(want)) << text;
                    if (got) {
                        EXPECT_EQ(*got, *want) << text;
                    } else {
                        const std::string message = got.error().text();
                        EXPECT_EQ(message.substr(0, message.find(" at line")), want.error().text())
                            << text;
                    }
                }
    // Digits running to the very end of the text.
    EXPECT_EQ(text_error<Stamp>("{\"created_at_utc\":1234567890123456"),
              "EOF while parsing an object at line 1 column 34");
}

// Keys of every short length, each taken whole when it comes where it is
// expected, and refused when one byte of it differs, whichever byte.
namespace {
struct Widths {
    std::int64_t k1 = 0, k2 = 0, k3 = 0, k4 = 0, k5 = 0, k6 = 0, k7 = 0, k8 = 0, k9 = 0;
    friend bool operator==(const Widths&, const Widths&) = default;
};
} // namespace
template <> struct jsonkit::Record<Widths> {
    static constexpr std::string_view name = "Widths";
    static constexpr bool deny_unknown = true;
    static constexpr auto fields = std::make_tuple(
        jsonkit::defaulted("a", &Widths::k1), jsonkit::defaulted("ab", &Widths::k2),
        jsonkit::defaulted("abc", &Widths::k3), jsonkit::defaulted("abcd", &Widths::k4),
        jsonkit::defaulted("abcde", &Widths::k5), jsonkit::defaulted("abcdef", &Widths::k6),
        jsonkit::defaulted("abcdefg", &Widths::k7), jsonkit::defaulted("abcdefgh", &Widths::k8),
        jsonkit::defaulted("abcdefghi", &Widths::k9));
};

TEST(JsonRecord, ShortKeysMatchOnlyWhole) {
    const std::string full = "abcdefghi";
    auto text_with = [&](std::size_t width, std::size_t changed) {
        std::string t = "{";
        for (std::size_t n = 1; n <= full.size(); ++n) {
            std::string key = full.substr(0, n);
            if (n == width)
                key[changed] = 'Z';
            t += (n > 1 ? "," : "") + ("\"" + key + "\":") + std::to_string(n);
        }
        return t + "}";
    };
    const Widths all{1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (std::size_t width = 1; width <= full.size(); ++width)
        for (std::size_t changed = 0; changed < width; ++changed) {
            const std::string good = text_with(0, 0);
            auto r = jsonkit::from_text<Widths>(good);
            ASSERT_TRUE(r) << r.error().text();
            EXPECT_EQ(*r, all);
            std::string key = full.substr(0, width);
            key[changed] = 'Z';
            const std::string bad = text_with(width, changed);
            EXPECT_EQ(text_error<Widths>(bad).rfind("unknown field `" + key + "`", 0), 0u)
                << "width " << width << ", byte " << changed << ": " << text_error<Widths>(bad);
        }
}

// A reader that tries a value one way and goes back to its start drops
// what the try left: the error, and the levels it entered, so that reading
// the value again another way fails or succeeds as a fresh reader would,
// also at the nesting limit. An error from before the spot stays.
TEST(JsonRecord, ReturningToASpotDropsTheTry) {
    const std::string text = R"(  [[1, 2], [3, x]])";
    jsonkit::ParseOptions options;
    options.max_depth = 3;
    jsonkit::Reader r(text, options);
    const jsonkit::Reader::Spot start = r.spot();
    ASSERT_FALSE(jsonkit::skip_value(r));
    ASSERT_TRUE(r.failed());
    r.return_to(start);
    EXPECT_FALSE(r.failed());
    EXPECT_EQ(r.offset(), 0u);
    EXPECT_TRUE(r.error().message.empty());
    jsonkit::Value again;
    ASSERT_FALSE(jsonkit::read_value(r, again));
    jsonkit::Reader fresh(text, options);
    jsonkit::Value first;
    ASSERT_FALSE(jsonkit::read_value(fresh, first));
    EXPECT_EQ(r.error().text(), fresh.error().text());
    EXPECT_EQ(r.error().message, "expected value");

    // Failed before the spot: going back keeps the failure.
    const jsonkit::Reader::Spot failed = r.spot();
    r.return_to(failed);
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(r.error().text(), fresh.error().text());
}
