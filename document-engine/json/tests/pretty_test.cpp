// The pretty text writer: layout, escaping, number texts, and refusing what
// a reader would refuse.
#include "scribola_engine/json/pretty.hpp"

#include "core_base/text.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "jsonkit/read.hpp"
#include "jsonkit/value.hpp"
#include "test_peer/support.hpp"

namespace sj = scribola_engine::json;

namespace {

std::string f32_text(float f) {
    std::string s;
    sj::append_f32(s, f);
    return s;
}
std::string f64_text(double d) {
    std::string s;
    sj::append_f64(s, d);
    return s;
}

} // namespace

TEST(PrettyWriter, FloatTexts) {
    const struct {
        float f;
        const char* text;
    } f32_cases[] = {
        {1, "1.0"},
        {612, "612.0"},
        {100, "100.0"},
        {0.5f, "0.5"},
        {1.25f, "1.25"},
        {0.1f, "0.1"},
        {123456.79f, "123456.79"},
        {1e12f, "1000000000000.0"},
        {96, "96.0"},
        {-42, "-42.0"},
        {16777215.0f, "16777215.0"},
        {16777216.0f, "16777216.0"},
        {-0.25f, "-0.25"},
        {240.25f, "240.25"},
        {0.75f, "0.75"},
        {65535.75f, "65535.75"},
        {0.125f, "0.125"},
        {0.0625f, "0.0625"},
        {1.0f / 3, "0.33333334"},
        {1e13f, "1e+13"},
        {1.2e13f, "1.2e+13"},
        {2.5e-5f, "0.000025"},
        {1.5e-6f, "0.0000015"},
        {1e-6f, "0.000001"},
        {9.9e-7f, "9.9e-7"},
        {1e-7f, "1e-7"},
        {1.5e-7f, "1.5e-7"},
        {FLT_MAX, "3.4028235e+38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        {-1.5f, "-1.5"},
        {-0.0f, "-0.0"},
        {0.0f, "0.0"},
        {NAN, "null"},
        {INFINITY, "null"},
        {-INFINITY, "null"},
    };
    // The writer gives the same texts, whole numbers by a road of their own.
    for (const auto& c : f32_cases) {
        EXPECT_EQ(f32_text(c.f), c.text) << c.text;
        sj::PrettyWriter w;
        w.f32(c.f);
        EXPECT_EQ(w.take(), c.text);
    }
    const struct {
        double d;
        const char* text;
    } f64_cases[] = {
        {1e-5, "0.00001"},
        {1e-6, "1e-6"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {static_cast<double>(0.1f), "0.10000000149011612"},
    };
    for (const auto& c : f64_cases) {
        EXPECT_EQ(f64_text(c.d), c.text) << c.text;
        sj::PrettyWriter w;
        w.f64(c.d);
        EXPECT_EQ(w.take(), c.text);
    }
}

// numpy's float32 digits (shortest, nearest) laid out by the form's rule in
// Python, against ours, over random floats of every magnitude.
TEST(PrettyWriter, Float32DigitsAgreeWithNumpy) {
    std::mt19937 gen(11);
    std::vector<float> floats = {1e-45f, 3e-45f, 1.17549435e-38f, 16777216.0f, 0.3f, 2.0f / 3};
    // Whole numbers and sizes of one to three decimals, and their neighbours,
    // about powers of two and where a unit in the last place nears 0.001.
    for (float base : {0.001f, 0.5f, 1.0f, 7.0f, 100.0f, 1024.0f, 8191.0f, 16384.0f, 65536.0f,
                       1048576.0f, 16777215.0f}) {
        for (int i = 0; i < 40; ++i) {
            const float f = base + static_cast<float>(gen() % 100000) / 1000.0f;
            floats.push_back(f);
            floats.push_back(std::nextafter(f, 0.0f));
            floats.push_back(std::nextafter(f, INFINITY));
            floats.push_back(std::round(f * 10) / 10);
            floats.push_back(-std::round(f));
        }
    }
    // Quarters, about 1 and below and above 2^16.
    for (int k = 0; k < 200; ++k) {
        floats.push_back(static_cast<float>(k) / 4);
        floats.push_back(-static_cast<float>(k) / 4);
        floats.push_back(65536.0f - static_cast<float>(k) / 4);
        floats.push_back(65536.0f + static_cast<float>(k) / 4);
        floats.push_back(static_cast<float>(gen() % 65536) + static_cast<float>(k % 4) / 4);
    }
    while (floats.size() < 4000) {
        std::uint32_t bits = gen();
        float f;
        std::memcpy(&f, &bits, 4);
        if (std::isfinite(f))
            floats.push_back(f);
    }
    const test_peer::TempDir folder("f32-oracle");
    const std::string dir = folder.path().string();
    const std::string in = dir + "/f32_bits.txt";
    const std::string script = dir + "/f32_oracle.py";
    {
        std::ofstream out(in);
        for (float f : floats) {
            std::uint32_t bits;
            std::memcpy(&bits, &f, 4);
            out << bits << "\n";
        }
        std::ofstream(script) << R"(import sys, numpy as np
def lay(f):
    if f == 0:
        return ("-" if np.signbit(f) else "") + "0.0"
    s = np.format_float_scientific(f, unique=True, trim="-")
    sign = ""
    if s[0] == "-":
        sign, s = "-", s[1:]
    mant, exp = s.split("e")
    e = int(exp)
    d = mant.replace(".", "").rstrip("0") or "0"
    n = len(d)
    if e < -6 or e > 12:
        t = d[0] + ("." + d[1:] if n > 1 else "") + "e" + ("+" if e > 0 else "-") + str(abs(e))
    elif e >= n - 1:
        t = d + "0" * (e - n + 1) + ".0"
    elif e >= 0:
        t = d[:e + 1] + "." + d[e + 1:]
    else:
        t = "0." + "0" * (-e - 1) + d
    return sign + t
for line in open(sys.argv[1]):
    print(lay(np.array([int(line)], dtype=np.uint32).view(np.float32)[0]))
)";
    }
    FILE* p = ::popen(("/usr/bin/python3 " + script + " " + in).c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string all;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        all.append(buf, n);
    ASSERT_EQ(::pclose(p), 0) << "python3 with numpy is needed (scripts/setup installs it)";
    std::istringstream lines(all);
    std::string want;
    std::size_t i = 0;
    for (; i < floats.size() && std::getline(lines, want); ++i)
        ASSERT_EQ(f32_text(floats[i]), want) << "float bits #" << i;
    EXPECT_EQ(i, floats.size());
}

TEST(PrettyWriter, LayoutOfNestedContainers) {
    sj::PrettyWriter w;
    ASSERT_TRUE(w.begin_object());
    w.write_key("body");
    ASSERT_TRUE(w.begin_array());
    w.begin_array_element();
    ASSERT_TRUE(w.begin_object());
    w.write_key("kind");
    w.string("para");
    w.write_key("runs");
    ASSERT_TRUE(w.begin_array());
    ASSERT_TRUE(w.end_array());
    w.write_key("shading");
    ASSERT_TRUE(w.begin_array());
    for (int c : {255, 0, 0}) {
        w.begin_array_element();
        w.u64(static_cast<unsigned>(c));
    }
    ASSERT_TRUE(w.end_array());
    w.write_key("empty");
    ASSERT_TRUE(w.begin_object());
    ASSERT_TRUE(w.end_object());
    ASSERT_TRUE(w.end_object());
    ASSERT_TRUE(w.end_array());
    w.write_u32(7);
    w.i64(-2147483648LL);
    ASSERT_TRUE(w.end_object());
    EXPECT_EQ(w.output(), "{\n"
                          "  \"body\": [\n"
                          "    {\n"
                          "      \"kind\": \"para\",\n"
                          "      \"runs\": [],\n"
                          "      \"shading\": [\n"
                          "        255,\n"
                          "        0,\n"
                          "        0\n"
                          "      ],\n"
                          "      \"empty\": {}\n"
                          "    }\n"
                          "  ],\n"
                          "  \"7\": -2147483648\n"
                          "}");
    EXPECT_EQ(w.depth(), 0u);
}

TEST(PrettyWriter, StringEscapes) {
    std::string s;
    sj::append_string(s, "a\"b\\c\td\x01/\xC3\xA9\xF0\x9F\x98\x80\x1b\x7f\b\f\r\n");
    EXPECT_EQ(s, "\"a\\\"b\\\\c\\td\\u0001/\xC3\xA9\xF0\x9F\x98\x80\\u001b\x7f\\b\\f\\r\\n\"");
}

// Plain bytes are passed over by words and blocks of 16: a byte that needs
// an escape is found at every offset and beside bytes above 0x7F, and the
// text reads back as the string.
TEST(PrettyWriter, StringEscapesAtEveryOffset) {
    const std::string specials[] = {"\"", "\\", std::string(1, '\0'), "\x1f", "\n"};
    for (const std::string& special : specials) {
        for (std::size_t at = 0; at < 20; ++at) {
            std::string plain;
            while (plain.size() < at)
                plain += plain.size() % 4 == 1 ? "\xC3\xA9" : "a";
            const std::string text = plain + special + std::string(at % 9, 'z');
            std::string out;
            sj::append_string(out, text);
            auto back = jsonkit::parse(out);
            ASSERT_TRUE(back) << out;
            ASSERT_TRUE(back->as_string());
            EXPECT_EQ(*back->as_string(), text) << out;
            // The writer escapes values and keys alike, a key at any depth.
            sj::PrettyWriter w;
            ASSERT_TRUE(w.begin_object());
            w.write_key("deep");
            for (std::size_t level = 0; level < at; ++level) {
                ASSERT_TRUE(w.begin_array());
                w.begin_array_element();
            }
            ASSERT_TRUE(w.begin_object());
            w.write_key(text);
            w.string(text);
            w.write_key(plain);
            w.string(plain);
            ASSERT_TRUE(w.end_object());
            for (std::size_t level = 0; level < at; ++level)
                ASSERT_TRUE(w.end_array());
            ASSERT_TRUE(w.end_object());
            std::string plain_quoted;
            sj::append_string(plain_quoted, plain);
            const std::string indent(2 * (at + 2), ' ');
            EXPECT_NE(w.output().find("\n" + indent + out + ": " + out + ",\n" + indent +
                                      plain_quoted + ": " + plain_quoted + "\n"),
                      std::string::npos)
                << w.output();
            auto written = jsonkit::parse(w.output());
            ASSERT_TRUE(written) << w.output();
        }
    }
    // Each length a string is copied by words of its own, with one byte to
    // escape at each place, among plain bytes and bytes above 0x7F.
    for (const char special : {'"', '\\', '\0', '\x1f', '\n'}) {
        for (std::size_t n = 1; n <= 40; ++n) {
            for (std::size_t at = 0; at < n; ++at) {
                std::string text(n, n % 3 ? 'a' : '\xC3');
                text[at] = special;
                std::string want = "[\n  ";
                sj::append_string(want, text);
                want += "\n]";
                sj::PrettyWriter w;
                ASSERT_TRUE(w.begin_array());
                w.begin_array_element();
                w.string(text);
                ASSERT_TRUE(w.end_array());
                ASSERT_EQ(w.take(), want) << n << " bytes, escape at " << at;
            }
        }
    }
}

// Whatever the writer writes, the reader takes: the 128th level is refused
// while writing, naming the member where it happened.
TEST(PrettyWriter, RefusesTheLevelAReaderRefuses) {
    sj::PrettyWriter w;
    ASSERT_TRUE(w.begin_object());
    w.write_key("deep");
    std::size_t opened = 1;
    while (w.begin_array()) {
        ++opened;
        w.begin_array_element();
    }
    EXPECT_EQ(opened, sj::kMaxDepth);
    ASSERT_TRUE(w.error());
    EXPECT_EQ(*w.error(), "cannot write `deep`: recursion limit exceeded");
    // One level fewer reads back.
    std::string text = w.output();
    text.pop_back(); // the element start of the refused level stays out
    text.resize(text.size() - 2 * (sj::kMaxDepth - 1) - 1);
    for (std::size_t i = 1; i < sj::kMaxDepth; ++i)
        text += ']';
    text += '}';
    EXPECT_TRUE(jsonkit::parse(text)) << jsonkit::parse(text).error().text();
}

TEST(PrettyWriter, ValueTreeNumbersUseThe64BitRule) {
    auto v = jsonkit::parse(R"({"a": [1, -2, 0.1, 1e16, true, null, "x"]})");
    ASSERT_TRUE(v);
    sj::PrettyWriter w;
    ASSERT_TRUE(w.value(*v));
    EXPECT_EQ(w.output(), "{\n  \"a\": [\n    1,\n    -2,\n    0.1,\n    1e+16,\n    true,\n"
                          "    null,\n    \"x\"\n  ]\n}");
}

namespace {

// One call on the writer, and the same on a plain reference that builds its
// text by appending to a string: the layout rule written out step by step.
struct Step {
    enum Kind {
        Key,
        PlainKey,
        NumberKey,
        Element,
        Open,
        OpenArray,
        Close,
        CloseArray,
        Null,
        True,
        False,
        U64,
        I64,
        Str,
        F32,
        F64
    } kind;
    std::string text = {};
    double number = 0;
};

struct Reference {
    std::string out;
    // Per open level: whether it has an entry yet.
    std::vector<bool> has_entries;
    void entry() {
        if (has_entries.back())
            out += ',';
        has_entries.back() = true;
        out += '\n';
        out.append(2 * has_entries.size(), ' ');
    }
    void key(const std::string& k) {
        entry();
        sj::append_string(out, k);
        out += ": ";
    }
    void close(char bracket) {
        const bool had = has_entries.back();
        has_entries.pop_back();
        if (had) {
            out += '\n';
            out.append(2 * has_entries.size(), ' ');
        }
        out += bracket;
    }
};

void apply(const Step& s, sj::PrettyWriter& w, Reference& r) {
    switch (s.kind) {
    case Step::Key:
        w.write_key(s.text);
        r.key(s.text);
        break;
    case Step::PlainKey:
        w.write_plain_key(s.text);
        r.key(s.text);
        break;
    case Step::NumberKey:
        w.write_u32(static_cast<std::uint32_t>(s.number));
        r.key(std::to_string(static_cast<std::uint32_t>(s.number)));
        break;
    case Step::Element:
        w.begin_array_element();
        r.entry();
        break;
    case Step::Open:
        ASSERT_TRUE(w.begin_object());
        r.out += '{';
        r.has_entries.push_back(false);
        break;
    case Step::OpenArray:
        ASSERT_TRUE(w.begin_array());
        r.out += '[';
        r.has_entries.push_back(false);
        break;
    case Step::Close:
        ASSERT_TRUE(w.end_object());
        r.close('}');
        break;
    case Step::CloseArray:
        ASSERT_TRUE(w.end_array());
        r.close(']');
        break;
    case Step::Null:
        w.null();
        r.out += "null";
        break;
    case Step::True:
        w.boolean(true);
        r.out += "true";
        break;
    case Step::False:
        w.boolean(false);
        r.out += "false";
        break;
    case Step::U64:
        w.u64(static_cast<std::uint64_t>(s.number));
        r.out += std::to_string(static_cast<std::uint64_t>(s.number));
        break;
    case Step::I64:
        w.i64(static_cast<std::int64_t>(s.number));
        r.out += std::to_string(static_cast<std::int64_t>(s.number));
        break;
    case Step::Str:
        w.string(s.text);
        sj::append_string(r.out, s.text);
        break;
    case Step::F32:
        w.f32(static_cast<float>(s.number));
        sj::append_f32(r.out, static_cast<float>(s.number));
        break;
    case Step::F64:
        w.f64(s.number);
        sj::append_f64(r.out, s.number);
        break;
    }
}

// An object nested `levels` deep in arrays, each level with a key, an
// element and a value: the indentation runs past one copy of its lead.
std::vector<Step> nested(std::size_t levels) {
    std::vector<Step> steps;
    for (std::size_t i = 0; i < levels; ++i) {
        steps.push_back({Step::Open});
        steps.push_back({Step::PlainKey, "level" + std::to_string(i)});
        steps.push_back({Step::U64, "", static_cast<double>(i)});
        steps.push_back({Step::PlainKey, "in"});
        steps.push_back({Step::OpenArray});
        steps.push_back({Step::Element});
    }
    steps.push_back({Step::Str, "bottom"});
    for (std::size_t i = 0; i < levels; ++i) {
        steps.push_back({Step::CloseArray});
        steps.push_back({Step::Close});
    }
    return steps;
}

std::string escaped_text(std::size_t n) {
    std::string s;
    const char* const specials[] = {"\"", "\\", "\n", "\x01", "\x1f", "\t"};
    for (std::size_t i = 0; s.size() < n; ++i)
        s += i % 5 == 4 ? specials[i % 6] : i % 7 == 3 ? "\xC3\xA9" : "ab";
    return s;
}

} // namespace

// The text is held in blocks that fill one after another: whatever falls on
// a block's end (a lead, a key, a string with or without escapes, a number,
// a bracket after a deep indentation) reads as it would in one piece. A
// first element of every length puts each entry across a block's end at
// every offset.
TEST(PrettyWriter, EntriesAcrossBlockEndsAtEveryOffset) {
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"plain keys",
         {{Step::Open},
          {Step::PlainKey, "kind"},
          {Step::Null},
          {Step::PlainKey, "k"},
          {Step::True},
          {Step::PlainKey, "spacing_after_of_a_long_key_name"},
          {Step::False},
          {Step::Close}}},
        {"escaped keys",
         {{Step::Open},
          {Step::Key, escaped_text(40)},
          {Step::Null},
          {Step::Key, "plain"},
          {Step::Null},
          {Step::NumberKey, "", 4294967295.0},
          {Step::Null},
          {Step::Close}}},
        {"strings",
         {{Step::Element},
          {Step::Str, "a"},
          {Step::Element},
          {Step::Str, "Calibri Light"},
          {Step::Element},
          {Step::Str, ""},
          {Step::Element},
          {Step::Str, std::string(300, 'x')}}},
        {"escapes",
         {{Step::Element},
          {Step::Str, escaped_text(90)},
          {Step::Element},
          {Step::Str, std::string(20, '\n')}}},
        {"numbers",
         {{Step::Element},
          {Step::U64, "", 18446744073709549568.0},
          {Step::Element},
          {Step::U64, "", 7},
          {Step::Element},
          {Step::U64, "", 42},
          {Step::Element},
          {Step::U64, "", 100},
          {Step::Element},
          {Step::I64, "", -9007199254740991.0},
          {Step::Element},
          {Step::F32, "", 3.4028235e38},
          {Step::Element},
          {Step::F32, "", 10.5},
          {Step::Element},
          {Step::F32, "", 96},
          {Step::Element},
          {Step::F64, "", -2.2250738585072014e-308}}},
        {"deep",
         [] {
             std::vector<Step> s = {{Step::Element}};
             for (const Step& n : nested(40))
                 s.push_back(n);
             return s;
         }()},
    };
    for (const auto& c : cases) {
        for (std::size_t pad = 0; pad < 4700; ++pad) {
            sj::PrettyWriter w;
            Reference r;
            apply({Step::OpenArray}, w, r);
            apply({Step::Element}, w, r);
            apply({Step::Str, std::string(pad, 'p')}, w, r);
            for (const Step& s : c.steps)
                apply(s, w, r);
            apply({Step::CloseArray}, w, r);
            ASSERT_EQ(w.take(), r.out) << c.name << ", after " << pad << " bytes";
        }
    }
}

// Long texts: strings longer than any block, and a text of many blocks,
// read whole through output() at any point and through take() once.
// Bytes as Base64, a slice at a time: the same text as the whole at once,
// for lengths on and beside the slices' edges.
TEST(PrettyWriter, Base64StringsAcrossTheirSlices) {
    for (std::size_t n : {0u, 1u, 2u, 3u, 49151u, 49152u, 49153u, 100001u}) {
        std::string bytes(n, '\0');
        for (std::size_t i = 0; i < n; ++i)
            bytes[i] = static_cast<char>(i * 7 + n);
        sj::PrettyWriter w;
        w.base64_string(bytes);
        EXPECT_EQ(w.take(), "\"" + core_base::text::base64(bytes) + "\"") << n;
    }
}

TEST(PrettyWriter, LongTextsAndTheTextSoFar) {
    sj::PrettyWriter w;
    Reference r;
    apply({Step::OpenArray}, w, r);
    for (std::size_t n : {5000u, 70000u, 3u << 20}) {
        apply({Step::Element}, w, r);
        apply({Step::Str, std::string(n, 's')}, w, r);
        apply({Step::Element}, w, r);
        apply({Step::Str, escaped_text(n)}, w, r);
        ASSERT_EQ(w.output(), r.out);
    }
    const std::vector<Step> record = nested(3);
    for (int i = 0; i < 20000; ++i) {
        apply({Step::Element}, w, r);
        for (const Step& s : record)
            apply(s, w, r);
        if (i % 997 == 0) {
            ASSERT_EQ(w.output(), r.out) << i;
        }
    }
    apply({Step::CloseArray}, w, r);
    EXPECT_GT(r.out.size(), std::size_t{8} << 20);
    EXPECT_EQ(w.output(), r.out);
    EXPECT_EQ(w.take(), r.out);
    // Taken, the text is gone: a second take gives nothing, and what is
    // written next stands alone.
    EXPECT_EQ(w.take(), "");
    EXPECT_EQ(w.output(), "");
    w.u64(12);
    EXPECT_EQ(w.output(), "12");
    EXPECT_EQ(w.take(), "12");
}
