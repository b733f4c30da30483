#include "jsonkit/read.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "jsonkit/nul.hpp"
#include "jsonkit/write.hpp"

using jsonkit::Number;
using jsonkit::Value;

namespace {

std::string error_text(std::string_view input) {
    auto r = jsonkit::parse_bytes(input);
    return r ? "(no error)" : r.error().text();
}

} // namespace

TEST(JsonRead, SyntaxErrorsAndTheirPositions) {
    struct Case {
        std::string input;
        const char* want;
    } cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"[]x", "trailing characters at line 1 column 3"},
        {"{} {}", "trailing characters at line 1 column 4"},
        {"[1]\n x", "trailing characters at line 2 column 2"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {R"({"a":1,})", "trailing comma at line 1 column 8"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {R"({"a" 1})", "expected `:` at line 1 column 6"},
        {"{\n\"a\" 1}", "expected `:` at line 2 column 5"},
        {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"{,}", "key must be a string at line 1 column 2"},
        {"[", "EOF while parsing a list at line 1 column 1"},
        {"[1", "EOF while parsing a list at line 1 column 2"},
        {"{", "EOF while parsing an object at line 1 column 1"},
        {R"({"a")", "EOF while parsing an object at line 1 column 4"},
        {R"({"a":)", "EOF while parsing a value at line 1 column 5"},
        {"[1,", "EOF while parsing a value at line 1 column 3"},
        {R"("abc)", "EOF while parsing a string at line 1 column 4"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"nulx", "expected ident at line 1 column 4"},
        {"[tru]", "expected ident at line 1 column 5"},
        {"x", "expected value at line 1 column 1"},
        {"[1,x]", "expected value at line 1 column 4"},
        {"01", "invalid number at line 1 column 2"},
        {"-01", "invalid number at line 1 column 3"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"-x", "invalid number at line 1 column 2"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.x", "invalid number at line 1 column 3"},
        {"1e", "EOF while parsing a value at line 1 column 2"},
        {"1e+", "EOF while parsing a value at line 1 column 3"},
        {"1ex", "invalid number at line 1 column 3"},
        {"1e400", "number out of range at line 1 column 5"},
        {"-1e400 ", "number out of range at line 1 column 6"},
        {"1e99999999999", "number out of range at line 1 column 12"},
        {std::string(400, '9'), "number out of range at line 1 column 400"},
        {R"("\x")", "invalid escape at line 1 column 3"},
        {R"("\uZZZZ")", "invalid escape at line 1 column 7"},
        {R"("\u12")", "EOF while parsing a string at line 1 column 6"},
        {R"("\uD800")", "unexpected end of hex escape at line 1 column 8"},
        {R"("\uD800\n")", "unexpected end of hex escape at line 1 column 9"},
        {R"("\uDC00")", "lone leading surrogate in hex escape at line 1 column 7"},
        {R"("\uD800\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
        {R"("\uD800\)", "EOF while parsing a string at line 1 column 8"},
        {"\"a\x01\"",
         "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"a\nb\"",
         "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
        {"[\"\xed\xa0\x80\"]", "invalid unicode code point at line 1 column 6"},
        {"\"\xc0\xaf\"", "invalid unicode code point at line 1 column 4"},
        {std::string(128, '['), "recursion limit exceeded at line 1 column 128"},
        {std::string(127, '['), "EOF while parsing a list at line 1 column 127"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(error_text(c.input), c.want) << c.input;
    }
}

TEST(JsonRead, NumbersKeepTheirKind) {
    struct Case {
        const char* input;
        Number want;
    } cases[] = {
        {"0", Number::from_u64(0)},
        {"18446744073709551615", Number::from_u64(UINT64_MAX)},
        {"18446744073709551616", Number::from_f64(18446744073709551616.0)},
        {"-9223372036854775808", Number::from_i64(INT64_MIN)},
        {"-9223372036854775809", Number::from_f64(-9223372036854775809.0)},
        {"-1", Number::from_i64(-1)},
        {"1.0", Number::from_f64(1.0)},
        {"1.5e3", Number::from_f64(1500.0)},
        {"1E-2", Number::from_f64(0.01)},
        {"0.1", Number::from_f64(0.1)},
        {"2.2250738585072011e-308", Number::from_f64(2.2250738585072011e-308)},
        {"5e-324", Number::from_f64(5e-324)},
        {"1e-400", Number::from_f64(0.0)},
        {"0e99999999999", Number::from_f64(0.0)},
        {"1e-99999999999", Number::from_f64(0.0)},
        {"123456789012345678901234567890", Number::from_f64(1.2345678901234568e29)},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto r = jsonkit::parse(c.input);
        ASSERT_TRUE(r) << c.input << ": " << r.error().text();
        EXPECT_EQ(r->get_number(), c.want) << c.input;
    }
    auto neg_zero = jsonkit::parse("-0");
    ASSERT_TRUE(neg_zero);
    ASSERT_TRUE(neg_zero->get_number().is_f64());
    EXPECT_TRUE(std::signbit(neg_zero->get_number().f64()));
}

TEST(JsonRead, StringsResolveEscapes) {
    struct Case {
        const char* input;
        const char* want;
    } cases[] = {
        {R"("plain")", "plain"},
        {R"("a\"b\\c\/d\b\f\n\r\t")", "a\"b\\c/d\b\f\n\r\t"},
        {R"("\u00e9\u20AC")", "\xc3\xa9\xe2\x82\xac"},
        {R"("\ud83d\ude00")", "\xf0\x9f\x98\x80"},
        {"\"\xc5\xbelu\xc5\xa5ou\xc4\x8dk\xc3\xbd\"", "\xc5\xbelu\xc5\xa5ou\xc4\x8dk\xc3\xbd"},
        {R"("\u0000")", ""},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto r = jsonkit::parse(c.input);
        ASSERT_TRUE(r) << c.input << ": " << r.error().text();
        if (std::string(c.input) == R"("\u0000")")
            EXPECT_EQ(r->get_string(), std::string(1, '\0'));
        else
            EXPECT_EQ(r->get_string(), c.want) << c.input;
    }
}

TEST(JsonRead, StructuresAndRepeatedKeys) {
    auto r = jsonkit::parse(
        " {\"z\" : [ true , false , null , {} , [] ] ,\r\n\t\"a\":1,\"z\":\"later\"} ");
    ASSERT_TRUE(r) << r.error().text();
    // A repeated key keeps its first place and takes the later value.
    EXPECT_EQ(jsonkit::to_string(*r), R"({"z":"later","a":1})");

    // The same for an object large enough to be indexed while it is read.
    std::string big = "{";
    for (int i = 0; i < 40; ++i)
        big += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    big += "\"k3\":\"again\"}";
    auto b = jsonkit::parse(big);
    ASSERT_TRUE(b) << b.error().text();
    EXPECT_EQ(b->get_object().size(), 40u);
    EXPECT_EQ(*b->get("k3"), Value("again"));
    EXPECT_EQ(b->get_object().at(3).first, "k3");
}

// Plain runs are scanned eight bytes at a time: what ends or breaks a run
// must be found at every offset within a word.
TEST(JsonRead, StringStopsAtEveryOffset) {
    for (std::size_t k = 0; k < 17; ++k) {
        const std::string pad(k, 'a');
        const std::string tail(17 - k, 'b');
        struct Case {
            std::string input;
            std::string want; // the string read, or the error text
            bool error;
        } cases[] = {
            {pad + tail, pad + tail, false},
            {pad + "\\\"" + tail, pad + "\"" + tail, false},
            {pad + "\xc3\xa9\xf0\x9f\x91\x8d" + tail, pad + "\xc3\xa9\xf0\x9f\x91\x8d" + tail,
             false},
            {pad + "\xc3" + tail, "invalid unicode code point at line 1 column 20", true},
            {pad + "\xed\xa0\x80" + tail, "invalid unicode code point at line 1 column 22", true},
            {pad + "\x1f" + tail,
             "control character (\\u0000-\\u001F) found while parsing a string at line 1 column " +
                 std::to_string(k + 2),
             true},
        };
        for (const auto& c : cases) {
            TEST_ROW(cases, c);
            auto r = jsonkit::parse_bytes("\"" + c.input + "\"");
            if (c.error) {
                EXPECT_EQ(r ? "(no error)" : r.error().text(), c.want) << k;
            } else {
                ASSERT_TRUE(r) << k << ": " << r.error().text();
                EXPECT_EQ(r->get_string(), c.want) << k;
            }
        }
        EXPECT_EQ(error_text("\"" + pad + tail), "EOF while parsing a string at line 1 column 18");
    }
}

// White space is passed many bytes at a time: where a run ends, and a byte
// next to white space that is not white space, must be found at every offset.
TEST(JsonRead, WhiteSpaceEndsAtEveryOffset) {
    const std::string kinds = " \t\r\n";
    for (std::size_t k = 0; k < 40; ++k) {
        std::string run, flat;
        for (std::size_t i = 0; i < k; ++i) {
            run += kinds[(i * 7 + k) % 4];
            flat += i % 3 == 1 ? '\t' : ' ';
        }
        const std::string text = run + "{" + run + "\"a\"" + run + ":" + run + "[" + run + "1" +
                                 run + "," + run + "\"b\"" + run + "]" + run + "}" + run;
        auto r = jsonkit::parse_bytes(text);
        ASSERT_TRUE(r) << k << ": " << r.error().text();
        EXPECT_EQ(jsonkit::to_string(*r), R"({"a":[1,"b"]})") << k;
        // A byte below the space that is not white space stops the run.
        for (const char stray : {'\0', '\x0b', '\x0c', '\x1f'})
            EXPECT_EQ(error_text("[" + flat + stray + "1]"),
                      "expected value at line 1 column " + std::to_string(k + 2))
                << k << " " << int(stray);
        EXPECT_EQ(error_text("[1]" + flat + "\xa0"),
                  "trailing characters at line 1 column " + std::to_string(k + 4))
            << k;
        EXPECT_EQ(error_text("[1," + flat),
                  "EOF while parsing a value at line 1 column " + std::to_string(k + 3))
            << k;
    }
}

// Pretty text's line break and indentation: indentations of every width
// across the bytes looked at in one step, each ended by a value, by other
// white space or by a stray control byte, with the text's end near or far.
TEST(JsonRead, IndentationAfterALineBreakEndsAtEveryWidth) {
    const std::string followers[] = {"1", "\t1", "\n   1", "\r\n1", " \n1"};
    for (std::size_t k = 0; k < 70; ++k) {
        const std::string indent = "\n" + std::string(k, ' ');
        for (std::size_t m = 0; m < 40; m += 3) {
            const std::string tail(m, m % 2 ? ' ' : '\n');
            for (const std::string& follower : followers) {
                const std::string text = "[" + indent + follower + "]" + tail;
                auto r = jsonkit::parse_bytes(text);
                ASSERT_TRUE(r) << k << " " << m << ": " << r.error().text();
                EXPECT_EQ(jsonkit::to_string(*r), "[1]") << k << " " << m;
            }
            EXPECT_EQ(error_text("[" + indent +
                                 "\x0b"
                                 "1]" +
                                 tail),
                      "expected value at line 2 column " + std::to_string(k + 1))
                << k << " " << m;
            // The end of the text: after the spaces, or after line feeds.
            const bool breaks = m > 0 && m % 2 == 0;
            EXPECT_EQ(error_text("[1," + indent + tail),
                      "EOF while parsing a value at line " + std::to_string(breaks ? 2 + m : 2) +
                          " column " + std::to_string(breaks ? 0 : k + m))
                << k << " " << m;
        }
    }
}

TEST(JsonRead, IntegersAtTheDigitLimits) {
    struct Case {
        const char* input;
        Number want;
    } cases[] = {
        {"9999999999999999999", Number::from_u64(9999999999999999999ULL)},
        {"10000000000000000000", Number::from_u64(10000000000000000000ULL)},
        {"-999999999999999999", Number::from_i64(-999999999999999999LL)},
        {"-9999999999999999999", Number::from_f64(-9999999999999999999.0)},
        {"1234567890123456789e0", Number::from_f64(1234567890123456789e0)},
        {"12.5", Number::from_f64(12.5)},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto r = jsonkit::parse(c.input);
        ASSERT_TRUE(r) << c.input << ": " << r.error().text();
        EXPECT_EQ(r->get_number(), c.want) << c.input;
    }
    auto list = jsonkit::parse("[12,-3,0]");
    ASSERT_TRUE(list) << list.error().text();
    EXPECT_EQ(jsonkit::to_string(*list), "[12,-3,0]");
}

// Members of nested objects wait on the same stack as those of the object
// around them; a repeated key must still find its own object's member.
TEST(JsonRead, RepeatedKeysBesideNestedObjects) {
    auto r = jsonkit::parse(R"({"a":{"a":1,"b":{"a":2}},"b":[{"a":3},{"a":4,"a":5}],"a":6})");
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(jsonkit::to_string(*r), R"({"a":6,"b":[{"a":3},{"a":5}]})");

    std::string big = "{";
    for (int i = 0; i < 40; ++i)
        big += "\"k" + std::to_string(i) + "\":{\"k" + std::to_string(i) + "\":[" +
               std::to_string(i) + "]},";
    big += "\"k35\":\"again\",\"k0\":0}";
    auto b = jsonkit::parse(big);
    ASSERT_TRUE(b) << b.error().text();
    ASSERT_EQ(b->get_object().size(), 40u);
    EXPECT_EQ(*b->get("k35"), Value("again"));
    EXPECT_EQ(*b->get("k0"), Value(0));
    EXPECT_EQ(b->get_object().at(35).first, "k35");
    EXPECT_EQ(jsonkit::to_string(*b->get("k7")), R"({"k7":[7]})");
}

TEST(JsonRead, NestingLimit) {
    std::string deep = std::string(127, '[') + std::string(127, ']');
    EXPECT_TRUE(jsonkit::parse(deep));
    std::string objects;
    for (int i = 0; i < 127; ++i)
        objects += "{\"a\":";
    objects += "1" + std::string(127, '}');
    EXPECT_TRUE(jsonkit::parse(objects));
    auto shallow = jsonkit::parse(std::string(10, '[') + std::string(10, ']'), {.max_depth = 10});
    ASSERT_FALSE(shallow);
    EXPECT_EQ(shallow.error().text(), "recursion limit exceeded at line 1 column 10");
}

TEST(JsonRead, ErrorTextWithoutPosition) {
    jsonkit::Error e{"missing field `id`", 0, 0};
    EXPECT_EQ(e.text(), "missing field `id`");
}

// A parsed tree keeps its containers in storage owned by its outermost
// container. Whatever is moved or copied out of it must stay valid after the
// tree is gone, and a tree changed through the API must read as changed.
TEST(JsonRead, ParsedTreesOutliveNothingTheyLend) {
    const char* text = R"({"a":[1,{"b":"a string long enough for the heap"}],"c":{"d":[true]}})";
    Value moved, copied, root_moved;
    jsonkit::Array list;
    {
        auto r = jsonkit::parse(text);
        ASSERT_TRUE(r) << r.error().text();
        moved = std::move(r->get_object()["a"]);
        copied = *r->get("c");
        jsonkit::Object c = std::move(*r->get_object().find("c")->as_object());
        list.push_back(Value(std::move(c)));
        auto again = jsonkit::parse(text);
        ASSERT_TRUE(again);
        root_moved = std::move(*again);
    }
    EXPECT_EQ(jsonkit::to_string(moved), R"([1,{"b":"a string long enough for the heap"}])");
    EXPECT_EQ(jsonkit::to_string(copied), R"({"d":[true]})");
    EXPECT_EQ(jsonkit::to_string(list), R"([{"d":[true]}])");
    EXPECT_EQ(jsonkit::to_string(root_moved), text);

    struct Change {
        const char* what;
        void (*change)(Value&);
        const char* want;
    } changes[] = {
        {"append to the root", [](Value& v) { v.get_object().push("e", jsonkit::Array{2}); },
         R"({"a":[1,{"b":"x"}],"c":{"d":[true]},"e":[2]})"},
        {"append inside",
         [](Value& v) { v.get_object().find("a")->get_array().push_back(v.get_object()["c"]); },
         R"({"a":[1,{"b":"x"},{"d":[true]}],"c":{"d":[true]}})"},
        {"set and erase inside",
         [](Value& v) {
             v.get_object()["c"].get_object().set("d", "y");
             v.get_object().find("a")->get_array().erase(v.get_object()["a"].get_array().begin());
         },
         R"({"a":[{"b":"x"}],"c":{"d":"y"}})"},
        {"replace the root's contents", [](Value& v) { v = Value(v.get_object()["a"]); },
         R"([1,{"b":"x"}])"},
        {"erase from the root", [](Value& v) { v.get_object().erase("a"); },
         R"({"c":{"d":[true]}})"},
    };
    for (const auto& c : changes) {
        TEST_ROW(changes, c);
        auto r = jsonkit::parse(R"({"a":[1,{"b":"x"}],"c":{"d":[true]}})");
        ASSERT_TRUE(r);
        c.change(*r);
        EXPECT_EQ(jsonkit::to_string(*r), c.want) << c.what;
    }
}

// Containers of every size, small to larger than the reader's blocks, in
// trees small and large.
TEST(JsonRead, ContainersOfEverySize) {
    for (int n : {1, 7, 100, 1000, 3000}) {
        std::string list = "[";
        for (int i = 0; i < n; ++i)
            list += (i ? "," : "") + std::to_string(i);
        list += "]";
        std::string object = "{";
        for (int i = 0; i < n; ++i)
            object += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + list.substr(0, 2) + "]";
        object += "}";
        for (const std::string& text : {list, object, "[" + list + "," + object + "]",
                                        "{\"a\":" + object + ",\"b\":" + list + "}"}) {
            auto r = jsonkit::parse(text);
            ASSERT_TRUE(r) << r.error().text();
            EXPECT_EQ(jsonkit::to_string(*r), text) << n;
        }
    }
}

// The escape is found at every place the search can meet it: each offset of
// its sixteen-byte steps, across a step's end, and in the bytes after the
// last whole step; other escapes around it change nothing.
TEST(JsonRead, NulEscapesAreFoundAtEveryOffset) {
    const std::string nul = "\\u0000";
    for (std::size_t before = 0; before < 40; ++before) {
        for (std::size_t after : {0, 1, 5, 15, 16, 21}) {
            const std::string head(before, 'a');
            const std::string tail = std::string(after, 'b');
            std::string kept;
            ASSERT_TRUE(jsonkit::drop_nul_escapes(head + nul + tail, kept))
                << before << " bytes before, " << after << " after";
            EXPECT_EQ(kept, head + tail);
            // Near misses keep the text as it is: an escaped backslash before
            // "u0000" (found, and kept whole), other \u escapes (not found).
            for (const std::string miss : {"\\\\u0000", "\\u0001", "\\u1000", "u0000\\"}) {
                const std::string text = head + miss + tail;
                std::string out;
                const bool found = jsonkit::drop_nul_escapes(text, out);
                EXPECT_EQ(found ? out : text, text) << miss << " at " << before;
            }
        }
    }
}

// Read with drop_nul, a text reads as the text without its NUL escapes would
// (the escapes in keys and values, on the fast and the slow string paths,
// between the halves of a surrogate pair), while an escaped backslash before
// "u0000" stays text and a NUL written elsewhere is still a fault.
TEST(JsonRead, NulEscapesAreDroppedWhileReading) {
    jsonkit::ParseOptions drop;
    drop.drop_nul = true;
    for (const char* text : {
             R"("\u0000")",
             R"(["Ja\u0000na","\u0000a\u0000\u0000b\u0000"])",
             R"({"k\u0000ey":"\u0000\n\u0000\u00e9"})",
             R"("\ud83d\u0000\u0000\ude00")",
             R"("a\\u0000b")",
             R"(["\\\u0000","\u0000\\"])",
             R"("\u0000\ud83d\ude00\u0000")",
         }) {
        std::string kept;
        ASSERT_TRUE(jsonkit::drop_nul_escapes(text, kept)) << text;
        auto want = jsonkit::parse(kept);
        ASSERT_TRUE(want) << kept;
        auto got = jsonkit::parse(text, drop);
        ASSERT_TRUE(got) << text << ": " << got.error().text();
        EXPECT_EQ(jsonkit::to_string(*got), jsonkit::to_string(*want)) << text;
        EXPECT_EQ(jsonkit::to_string(*jsonkit::parse_without_nul(text)), jsonkit::to_string(*want));
    }
    // Without the option the NUL is kept.
    EXPECT_EQ(jsonkit::parse(R"("a\u0000")")->get_string(), std::string("a\0", 2));
    // A lone leading surrogate stays a fault whatever follows its NULs.
    EXPECT_EQ(jsonkit::parse(R"("\ud83d\u0000x")", drop).error().message,
              "unexpected end of hex escape");
    // Outside a string the escape is no JSON.
    EXPECT_FALSE(jsonkit::parse(R"([1\u0000])", drop));
}
