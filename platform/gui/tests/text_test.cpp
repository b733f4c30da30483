// The text system: shaping, indices, wrapping, ellipsis, fonts from bytes, caching.
#include "gui/text.hpp"
#include "core_base/env.hpp"

#include <gtest/gtest.h>
#include <test_peer/support.hpp>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

using namespace gui;

namespace {
std::vector<TextRun> plain(std::string_view text, float weight = 400) {
    TextRun r;
    r.len = text.size();
    r.font.family = "DejaVu Sans";
    r.font.weight = weight;
    return {r};
}
} // namespace

TEST(Text, ShapedLineMapsGlyphsToByteIndices) {
    TextSystem ts;
    std::string text = "čau ňo"; // two-byte letters shift the byte indices
    auto line = ts.shape_line(text, 16, plain(text));
    ASSERT_EQ(line->glyphs.size(), 6u);
    std::vector<std::size_t> indices;
    for (auto &g : line->glyphs)
        indices.push_back(g.index);
    EXPECT_EQ(indices, (std::vector<std::size_t>{0, 2, 3, 4, 5, 7}));
    EXPECT_GT(line->width, 0);
    EXPECT_GT(line->ascent, 0);
    EXPECT_GT(line->descent, 0);
    for (std::size_t i = 1; i < line->glyphs.size(); ++i)
        EXPECT_GT(line->glyphs[i].position.x, line->glyphs[i - 1].position.x);

    // Index for a position and position for an index agree.
    float x_of_u = line->x_for_index(3);
    EXPECT_EQ(line->index_for_x(x_of_u + 0.5f), std::optional<std::size_t>(3));
    EXPECT_EQ(line->index_for_x(-1), std::nullopt);
    EXPECT_EQ(line->index_for_x(line->width + 1), std::nullopt);
    EXPECT_EQ(line->x_for_index(text.size()), line->width);
    EXPECT_EQ(line->closest_index_for_x(line->width + 50), text.size());
    EXPECT_EQ(line->closest_index_for_x(0), 0u);
}

TEST(Text, StyledRunsChangeTheShape) {
    TextSystem ts;
    std::string text = "tučně a normálně";
    auto regular = ts.shape_line(text, 14, plain(text));
    auto runs = plain(text);
    runs[0].len = 7; // "tučně" is 7 bytes
    runs[0].font.weight = 700;
    TextRun rest = plain(text)[0];
    rest.len = text.size() - 7;
    rest.underline = UnderlineStyle{rgb(0xFF0000), 1, true};
    runs.push_back(rest);
    auto styled = ts.shape_line(text, 14, runs);
    EXPECT_GT(styled->width, regular->width);
    EXPECT_EQ(styled->runs.size(), 2u);
}

TEST(Text, WrapsEllipsisesAndClamps) {
    TextSystem ts;
    std::string text = "Jedna dvě tři čtyři pět šest sedm osm devět deset jedenáct dvanáct";
    TextLayoutParams p;
    p.font_size = 14;
    p.line_height = 20;
    auto one = ts.layout(text, plain(text), p);
    EXPECT_EQ(one->line_count, 1);

    p.wrap_width = 100;
    auto wrapped = ts.layout(text, plain(text), p);
    EXPECT_GT(wrapped->line_count, 3);
    EXPECT_LE(wrapped->size.width, 100);
    EXPECT_EQ(wrapped->size.height, 20.f * float(wrapped->line_count));
    EXPECT_FALSE(wrapped->ellipsised);

    p.truncate = true;
    auto cut = ts.layout(text, plain(text), p);
    EXPECT_EQ(cut->line_count, 1);
    EXPECT_TRUE(cut->ellipsised);
    EXPECT_LE(cut->size.width, 100);

    p.truncate = false;
    p.line_clamp = 2;
    auto clamped = ts.layout(text, plain(text), p);
    EXPECT_EQ(clamped->line_count, 2);
    EXPECT_TRUE(clamped->ellipsised);

    // Positions and indices across lines.
    auto second_line = wrapped->position_for_index(text.find("tři"));
    EXPECT_EQ(wrapped->index_for_position({1, 5}), std::optional<std::size_t>(0));
    EXPECT_EQ(wrapped->index_for_position({500, 5}), std::nullopt);
    EXPECT_GE(second_line.y, 0);
}

// A word longer than its line overflows it unless the style breaks long words; and a
// line of a megabyte without a space (as a peer may send) is measured and broken as a
// short one is, though the shaping library counts in ints of 1/1024 px, which it runs past.
TEST(Text, AWordOfAnyLengthIsMeasuredAndBrokenToItsLine) {
    TextSystem ts;
    TextLayoutParams p;
    p.font_size = 14;
    p.line_height = 20;
    p.wrap_width = 100;
    const std::string word(60, 'x');
    EXPECT_GT(ts.layout(word, plain(word), p)->size.width, 100) << "a long word kept whole";
    p.break_words = true;
    const auto broken = ts.layout(word, plain(word), p);
    EXPECT_LE(broken->size.width, 100);
    EXPECT_GT(broken->line_count, 3);

    const std::string line(1 << 20, 'x');
    const auto shaped = ts.shape_line(line, 14, plain(line));
    EXPECT_GT(shaped->width, 1e6f) << "the shaped line's width";
    EXPECT_GE(shaped->width, shaped->glyphs.back().position.x);
    for (bool breaks : {false, true}) {
        p.break_words = breaks;
        p.wrap_width = 500;
        const auto wrapped = ts.layout(line, plain(line), p);
        EXPECT_GT(wrapped->size.width, 400) << "breaks " << breaks;
        EXPECT_LE(wrapped->size.width, 500) << "breaks " << breaks;
        EXPECT_GT(wrapped->line_count, 10000) << "breaks " << breaks;
        p.wrap_width.reset();
        const auto whole = ts.layout(line, plain(line), p);
        EXPECT_GT(whole->size.width, 1e6f) << "breaks " << breaks;
        EXPECT_LE(whole->size.width, float(1 << 20)) << "breaks " << breaks;
    }
    // Cut to a line or to three, with or without a width: the library's ellipsizing
    // measured all of such a line in its ints and came out with extents past them.
    p.break_words = true;
    for (const std::optional<float> width : {std::optional<float>(500), std::optional<float>()})
        for (const std::optional<int> clamp : {std::optional<int>(), std::optional<int>(3)}) {
            SCOPED_TRACE(std::string(width ? "a width" : "no width") + (clamp ? ", three lines" : ", one line"));
            p.wrap_width = width;
            p.truncate = !clamp;
            p.line_clamp = clamp;
            const auto cut = ts.layout(line, plain(line), p);
            EXPECT_TRUE(cut->ellipsised);
            EXPECT_GT(cut->size.width, width ? 400 : 1000);
            EXPECT_LE(cut->size.width, width ? *width : float(1 << 20));
            EXPECT_LE(cut->line_count, clamp ? 3 : 1);
        }
}

TEST(Text, UnchangedTextIsNotShapedAgain) {
    TextSystem ts;
    std::string text = "Ahoj";
    TextLayoutParams p;
    auto a = ts.layout(text, plain(text), p);
    uint64_t shaped = ts.stats().shaped;
    ts.finish_frame();
    auto b = ts.layout(text, plain(text), p); // kept from the frame before
    ts.finish_frame();
    auto c = ts.layout(text, plain(text), p);
    EXPECT_EQ(ts.stats().shaped, shaped);
    EXPECT_EQ(a, c);
    ts.finish_frame();
    ts.finish_frame(); // two frames unused: dropped
    auto d = ts.layout(text, plain(text), p);
    EXPECT_EQ(ts.stats().shaped, shaped + 1);
    (void)b;
    (void)d;
}

// With an idle capacity, texts no frame uses stay for a later frame, the
// ones used longest ago leaving first.
TEST(Text, IdleTextsStayUpToTheCapacityOldestLeavingFirst) {
    TextSystem ts;
    ts.set_idle_capacity(1);
    TextLayoutParams p;
    auto layout = [&](const std::string &text) { return ts.layout(text, plain(text), p); };
    auto first = layout("Heslo");
    ts.finish_frame();
    auto second = layout("Ověřit");
    ts.finish_frame(); // "Heslo" idle, kept
    EXPECT_EQ(layout("Heslo"), first);
    ts.finish_frame(); // "Ověřit" idle, kept
    ts.finish_frame(); // both idle: "Ověřit" was used longer ago and goes
    uint64_t shaped = ts.stats().shaped;
    EXPECT_EQ(layout("Heslo"), first);
    EXPECT_EQ(ts.stats().shaped, shaped);
    EXPECT_NE(layout("Ověřit"), second);
    EXPECT_EQ(ts.stats().shaped, shaped + 1);
}

namespace {
const std::string kVaried = "Ahoj světe, jak se máš";
TextLayoutParams varied_base() {
    TextLayoutParams base;
    base.wrap_width = 200;
    return base;
}
// Each differs from kVaried at varied_base() in one input.
struct Variant {
    const char *name;
    std::string text;
    std::function<void(std::vector<TextRun> &, TextLayoutParams &)> change;
};
std::vector<Variant> variants() {
    const std::string &text = kVaried;
    return {
        {"text", "Ahoj světe, jak se mas", [](auto &, auto &) {}},
        {"font size", text, [](auto &, auto &p) { p.font_size = 20; }},
        {"line height", text, [](auto &, auto &p) { p.line_height = 30; }},
        {"wrap width", text, [](auto &, auto &p) { p.wrap_width = 60; }},
        {"no wrap", text, [](auto &, auto &p) { p.wrap_width.reset(); }},
        {"truncate", text, [](auto &, auto &p) { p.truncate = true; }},
        {"break words", text, [](auto &, auto &p) { p.break_words = true; }},
        {"line clamp", text, [](auto &, auto &p) { p.line_clamp = 1; }},
        {"align", text, [](auto &, auto &p) { p.align = TextAlign::Right; }},
        {"weight", text, [](auto &r, auto &) { r[0].font.weight = 700; }},
        {"family", text, [](auto &r, auto &) { r[0].font.family = "DejaVu Serif"; }},
        {"features", text, [](auto &r, auto &) { r[0].font.features = "liga=0"; }},
        {"colour", text, [](auto &r, auto &) { r[0].color = rgb(0x3A6EA5); }},
        {"underline", text, [](auto &r, auto &) { r[0].underline = UnderlineStyle{}; }},
        {"two runs", text,
         [text](auto &r, auto &) {
             r[0].len = 4;
             r.push_back(plain(text.substr(4), 700)[0]);
         }},
    };
}
} // namespace

TEST(Text, LayoutsAreKeptApartByEveryInput) {
    TextSystem ts;
    const std::string &text = kVaried;
    const TextLayoutParams base = varied_base();
    auto first = ts.layout(text, plain(text), base);
    for (auto &v : variants()) {
        auto runs = plain(v.text);
        TextLayoutParams p = base;
        v.change(runs, p);
        uint64_t shaped = ts.stats().shaped;
        auto a = ts.layout(v.text, runs, p);
        EXPECT_EQ(ts.stats().shaped, shaped + 1) << v.name << " reused another layout";
        EXPECT_NE(a, first) << v.name;
        EXPECT_EQ(a->params, p) << v.name;
        auto again = ts.layout(v.text, runs, p);
        EXPECT_EQ(again, a) << v.name << " was shaped again";
    }
    EXPECT_EQ(ts.layout(text, plain(text), base), first);
}

// A frame asks first for what the frame before asked for at the same place: a text that
// differs there in any input still gets a layout of its own, and the frame after that,
// asking in the first frame's order again, gets the first frame's layouts back.
TEST(Text, LayoutsAskedWhereTheFrameBeforeAskedOthersAreTheirOwn) {
    const std::string &text = kVaried;
    const TextLayoutParams base = varied_base();
    for (auto &v : variants()) {
        TextSystem ts;
        ts.set_idle_capacity(4);
        auto runs = plain(v.text);
        TextLayoutParams p = base;
        v.change(runs, p);
        auto first = ts.layout(text, plain(text), base);
        auto second = ts.layout(v.text, runs, p);
        ts.finish_frame();
        // The other order: each place asks for what the other one asked for before.
        EXPECT_EQ(ts.layout(v.text, runs, p), second) << v.name;
        EXPECT_EQ(ts.layout(text, plain(text), base), first) << v.name;
        ts.finish_frame();
        uint64_t shaped = ts.stats().shaped;
        auto varied = ts.layout(v.text, runs, p);
        EXPECT_EQ(varied, second) << v.name;
        EXPECT_EQ(varied->params, p) << v.name;
        EXPECT_EQ(ts.layout(text, plain(text), base), first) << v.name;
        EXPECT_EQ(ts.stats().shaped, shaped) << v.name << " was shaped again";
    }
}

TEST(Text, FontsRegisteredFromBytes) {
    TextSystem ts;
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
    if (!in)
        GTEST_SKIP() << "the DejaVu fonts are not installed";
    std::stringstream bytes;
    bytes << in.rdbuf();
    auto family = ts.add_font(bytes.str());
    ASSERT_TRUE(family.ok()) << family.error().message;
    EXPECT_EQ(*family, "DejaVu Sans Mono");
    auto families = ts.families();
    EXPECT_NE(std::find(families.begin(), families.end(), "DejaVu Sans Mono"), families.end());
    EXPECT_FALSE(ts.add_font("definitely not a font").ok());
}

// An embedded font leaves no file behind, even when the process is killed:
// here a child adds one and is killed, and its temporary folder stays empty.
// The child is a fresh run of this program (a death test of the threadsafe
// style): a forked copy of this one would inherit the locks its worker
// threads hold and could wait on them for ever. The bytes still serve
// another text system in this process.
TEST(Text, EmbeddedFontsLeaveNoFiles) {
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
    if (!in)
        GTEST_SKIP() << "the DejaVu fonts are not installed";
    std::stringstream bytes;
    bytes << in.rdbuf();
    // The test makes the folder; its child, which runs the test anew up to
    // the statement, takes the same one from the environment.
    std::string tmpl;
    if (const char *given = std::getenv("GUI_TEXT_TEST_FOLDER")) {
        tmpl = given;
    } else {
        tmpl = (std::filesystem::temp_directory_path() / "text-test-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(tmpl.data()));
    }
    const std::filesystem::path tmp = tmpl;
    auto entries = [&] {
        std::vector<std::string> names;
        for (auto &e : std::filesystem::directory_iterator(tmp))
            names.push_back(e.path().filename().string());
        return names;
    };
    test_peer::EnvGuard tmpdir{{"TMPDIR", tmp.string()}, {"GUI_TEXT_TEST_FOLDER", tmp.string()}};

    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TextSystem ts;
            if (!ts.add_font(bytes.str()).ok())
                std::_Exit(3);
            std::raise(SIGKILL);
        },
        testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(entries(), std::vector<std::string>{});

    {
        TextSystem ts;
        auto family = ts.add_font(bytes.str());
        ASSERT_TRUE(family.ok()) << family.error().message;
        EXPECT_EQ(entries(), std::vector<std::string>{});
        TextRun r;
        r.font.family = *family;
        r.len = 5;
        EXPECT_GT(ts.shape_line("Ahoj!", 16, std::vector<TextRun>{r})->width, 0.f);
    }
    std::filesystem::remove_all(tmp);
}

TEST(Text, Utf16Offsets) {
    std::string s = "a😀č"; // 1 + 4 + 2 bytes; 1 + 2 + 1 UTF-16 units
    struct Case {
        std::size_t utf16, utf8;
    };
    for (auto c : {Case{0, 0}, Case{1, 1}, Case{3, 5}, Case{4, 7}}) {
        EXPECT_EQ(utf16_to_utf8(s, c.utf16), c.utf8);
        EXPECT_EQ(utf8_to_utf16(s, c.utf8), c.utf16);
    }
    EXPECT_EQ(utf16_to_utf8(s, 99), s.size());
}
