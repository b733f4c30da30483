/*
 * Checks how a paragraph's text is cut into rows and how those rows place text, pictures and
 * carets. Many tests pass a text and a width to build, which fills in a default run and the
 * metrics of a space, calls build_rows and returns the rows together with the text they index
 * into. Expected widths are measured with the same fonts and text system instead of being written
 * as numbers, so a case can be set a pixel or two on either side of a break. The last tests skip
 * build where they can: they feed closest_index a hand-made line and the run helpers hand-made
 * runs. Offsets are bytes throughout, so a "č" counts as two and a picture's placeholder as three.
 */
#include "rt_layout_fixtures.hpp"
#include "test_peer/rows.hpp"

#include "richtext/rows.hpp"

#include <cmath>
#include "core_base/text.hpp"

namespace {

using namespace richtext::rows;
using rtl::plain_run;
using rtl::width_of;

// Keeps the text beside the rows because a Row carries only byte offsets into it.
struct Built {
    std::string text;
    std::vector<SizedRun> runs;
    std::vector<Picture> pictures;
    std::vector<Row> rows;

    // Cuts the text at each row's half-open range from start to end. A line break that ended a row
    // lies in no range, so "ab\ncd" gives "ab" and "cd", while a space that a row wrapped at is
    // still part of that row.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const Row &r : rows)
            out.push_back(text.substr(r.start, r.end - r.start));
        return out;
    }
};

// The alignment comes first so that a test can write {Align::Center} and leave the other members
// at their defaults.
struct Opts {
    Align align = Align::Left;
    LineRule rule{};
    std::vector<Picture> pictures{};
    std::vector<SizedRun> runs{}; // one plain 16 px run when empty
};

// An empty text gets no run at all, so build_rows also has to manage without one.
Built build(std::string text, float W, Opts o = {}) {
    // The arguments are moved from here, so the code below reads b.text and b.runs and no longer
    // text and o.
    Built b{std::move(text), std::move(o.runs), std::move(o.pictures), {}};
    if (b.runs.empty() && !b.text.empty())
        b.runs.push_back({plain_run(b.text.size()), 16});
    // A space at 16 px supplies the ascent and descent for a row with no glyphs to measure;
    // LineHeightsAndLeading works out the height of an empty row from the same two numbers.
    auto space = rtl::ts().shape_line(" ", 16, {plain_run(1)});
    RowInput in{b.text, b.runs, b.pictures, W, 16, o.rule, o.align, space->ascent, space->descent};
    b.rows = build_rows(in, rtl::ts());
    return b;
}

// An offset at or past the end counts as a boundary. Inside the text it is one unless its byte
// continues a character: in "č", 0 and 2 are boundaries and 1 is not.
bool on_boundary(const std::string &s, std::size_t i) {
    return i >= s.size() || !core_base::text::utf8_continuation(s[i]);
}

TEST(Rows, LineBreaking) {
    const std::string obj = "\xEF\xBF\xBC";
    struct Case {
        const char *name;
        std::string text;
        float width;
        std::vector<std::string> rows;
    };
    // Two pixels more than two words need: enough to keep rounding from pushing the second word
    // out, and too little for a third.
    float two_words = width_of("alpha beta", 16) + 2;
    std::vector<Case> cases = {
        {"empty paragraph: one empty row", "", 100, {""}},
        {"words wrap, the space stays with the row", "alpha beta alpha beta", two_words,
         {"alpha beta ", "alpha beta"}},
        {"a line break ends the row, the next starts after it", "ab\ncd", 300, {"ab", "cd"}},
        {"a trailing line break leaves an empty last row", "abc\n", 300, {"abc", ""}},
        {"spaces only: one word never cut", "      ", 5, {"      "}},
        {"a tab is white space to break after", "aaaa\tbbbb", width_of("bbbb", 16) + 1,
         {"aaaa\t", "bbbb"}},
        {"a space at the break stays on the first row", "aaaa    bbbb", width_of("bbbb", 16) + 1,
         {"aaaa    ", "bbbb"}},
    };
    for (const Case &c : cases) {
        TEST_ROW(cases, c);
        auto b = build(c.text, c.width);
        EXPECT_EQ(b.texts(), c.rows) << c.name;
    }
}

TEST(Rows, LongWordIsCutOnCharacterBoundaries) {
    std::string word;
    for (int i = 0; i < 30; ++i)
        word += "č"; // two bytes each
    // Far less than the 30 letters need, and the word has no white space to break at, so it must
    // be cut inside.
    float W = 60;
    auto b = build(word, W);
    ASSERT_GT(b.rows.size(), 2u);
    std::string joined;
    std::size_t at = 0;
    // Each row has to start where the one before ended. With the check after the loop, this proves
    // that no byte is lost or shown twice.
    for (const Row &r : b.rows) {
        EXPECT_EQ(r.start, at);
        EXPECT_GT(r.end, r.start) << "every row holds a character";
        EXPECT_TRUE(on_boundary(word, r.start) && on_boundary(word, r.end));
        // Cutting at the nearest glyph edge can let a row run over the width, by half a letter at
        // most, so the limit is not W itself.
        EXPECT_LE(r.width, W + width_of("č", 16) / 2) << "cut at the glyph nearest the width";
        at = r.end;
    }
    EXPECT_EQ(at, word.size());
    // A width narrower than one character still moves forward by whole
    // characters, and the last one leaves no blank row behind.
    auto narrow = build("ččč", 1);
    EXPECT_EQ(narrow.texts(), (std::vector<std::string>{"č", "č", "č"}));
}

// A paragraph far longer than any message (a log pasted as one line) is
// measured a stretch at a time: it breaks where the same text breaks when
// short, on either side of where the stretches meet, and a word longer than
// a stretch is still cut row by row on character boundaries.
TEST(Rows, ALongParagraphBreaksAsAShortOneDoes) {
    // Words of 6 to 12 bytes with their space, in a cycle of 63 bytes, so the breaks do not fall
    // at one fixed distance. The loop stops at 60,006 bytes; the unbroken word after it adds
    // 50,000 more.
    std::string text;
    for (int i = 0; text.size() < 60'000; ++i)
        text += std::string("slovo") + std::string(std::size_t(i % 7), 'a') + " ";
    const std::size_t words_end = text.size();
    for (int i = 0; i < 25'000; ++i)
        text += "č";
    const float W = 300;
    const auto b = build(text, W);
    std::size_t at = 0;
    for (const Row &r : b.rows) {
        ASSERT_EQ(r.start, at);
        at = r.end;
    }
    ASSERT_EQ(at, text.size());
    // The rows from one start on, built again from a short paragraph that
    // starts there: at the start, and across each place where two stretches
    // of the long one meet (a little past 16, 32 and 48 kB).
    for (const std::size_t from : {std::size_t(0), std::size_t(15'000), std::size_t(31'500),
                                   std::size_t(48'000)}) {
        // The first row that starts at or after the wanted offset. The short paragraph must start
        // on a row start of the long one, or its breaks could not be expected to match.
        std::size_t k = 0;
        while (b.rows[k].start < from)
            ++k;
        const std::size_t start = b.rows[k].start;
        // Just after the last space within 4,000 bytes, so the short paragraph ends with a whole
        // word. The furthest start still leaves this inside the part made of words.
        const std::size_t end = text.rfind(' ', start + 4000) + 1;
        const auto short_one = build(text.substr(start, end - start), W);
        ASSERT_GT(short_one.rows.size(), 10u);
        // The last row of the short paragraph is left out: its text stops there, while the same
        // row of the long one may have room for more words.
        for (std::size_t j = 0; j + 1 < short_one.rows.size(); ++j) {
            const Row &a = b.rows[k + j], &want = short_one.rows[j];
            ASSERT_EQ(a.start, start + want.start) << from << " row " << j;
            ASSERT_EQ(a.end, start + want.end) << from << " row " << j;
            EXPECT_EQ(a.width, want.width) << from << " row " << j;
        }
    }
    // From here only the rows that start inside the long word count; the rows of ordinary words
    // break at spaces and were compared above.
    for (const Row &r : b.rows) {
        if (r.start < words_end)
            continue;
        EXPECT_TRUE(on_boundary(text, r.start) && on_boundary(text, r.end));
        EXPECT_LE(r.width, W + width_of("č", 16) / 2);
    }
}

// A change of font size is no place to break: "aaaa" and "BBBB" have no white space between them,
// so they wrap as one word.
TEST(Rows, WordsJoinedByASizeChangeMoveTogether) {
    std::string text = "x aaaaBBBB";
    Opts o;
    o.runs = {{plain_run(6), 16}, {plain_run(4), 24}};
    float fits_first = width_of("x aaaa", 16) + 2;
    float chain = width_of("aaaa", 16) + rtl::ts().shape_line("BBBB", 24, {plain_run(4)})->width;
    ASSERT_LT(fits_first, width_of("x ", 16) + chain);
    // Wide enough for "x aaaa" and also for the whole joined word, but not for both together. A
    // builder that broke at the size change would leave "aaaa" on the first row; the right break
    // is after "x ".
    auto b = build(text, std::max(fits_first, chain + 2), o);
    EXPECT_EQ(b.texts(), (std::vector<std::string>{"x ", "aaaaBBBB"}));
    ASSERT_EQ(b.rows[1].frags.size(), 2u) << "one fragment per font size";
    EXPECT_GT(b.rows[1].height, b.rows[0].height) << "the larger size raises the row";
}

TEST(Rows, Pictures) {
    const std::string obj = "\xEF\xBF\xBC";
    std::string text = "ab" + obj + "cdcdcd";
    float ab = width_of("ab", 16);
    struct Case {
        const char *name;
        float pic_w, width;
        std::vector<std::string> rows;
    };
    // In the second case "ab" and the picture together need 201 of the 200 pixels, so the picture
    // moves down. Beside it only the width of "ab" less one pixel is left, too little for
    // "cdcdcd", which moves down as well.
    std::vector<Case> cases = {
        {"wider than the width: alone on its row", 500, 200, {"ab", obj, "cdcdcd"}},
        {"fits the width but not beside the text: a row of its own", 200 - ab + 1, 200,
         {"ab", obj, "cdcdcd"}},
        {"fits beside the text", 40, 300, {"ab" + obj + "cdcdcd"}},
    };
    for (const Case &c : cases) {
        TEST_ROW(cases, c);
        Opts o;
        // The picture sits at byte 2, where its placeholder starts, and is 30 high.
        o.pictures = {{"p.png", 2, c.pic_w, 30}};
        auto b = build(text, c.width, o);
        EXPECT_EQ(b.texts(), c.rows) << c.name;
        for (const Row &r : b.rows)
            for (const Frag &f : r.frags)
                if (std::holds_alternative<PictureFrag>(f)) {
                    EXPECT_GE(r.baseline, 30) << c.name << ": the picture stands on the baseline";
                }
    }
}

TEST(Rows, AlignmentAndJustification) {
    // An odd width shows the rounding: half of 301 is 150.5, and the empty row stands at 151.
    EXPECT_EQ(build("", 301, {Align::Center}).rows[0].x, std::round(301 / 2.f));
    EXPECT_EQ(build("", 301, {Align::Right}).rows[0].x, 301);

    // Spaces at the end of a row count for neither centring nor width.
    auto centred = build("abc   ", 300, {Align::Center});
    // Measured without the three spaces. Were they counted, the row would be wider and the text
    // would stand too far to the left.
    float w = width_of("abc", 16);
    EXPECT_NEAR(centred.rows[0].width, w, 0.5f);
    EXPECT_NEAR(centred.rows[0].x, std::round((300 - centred.rows[0].width) / 2), 0.01f);

    std::string text = "aaa bbb ccc ddd eee fff\nggg hhh";
    // Room for three words and 4 px over, which justification has to put into the two gaps between
    // them. The second row ends at the line break and the third is the last, so neither is spread.
    float W = width_of("aaa bbb ccc", 16) + 4;
    auto j = build(text, W, {Align::Justify});
    ASSERT_GE(j.rows.size(), 3u);
    const Row &first = j.rows[0];
    EXPECT_EQ(first.width, W) << "a full row is spread to the width";
    ASSERT_GE(first.frags.size(), 2u) << "justified rows break fragments at spaces";
    const auto &last_frag = std::get<TextFrag>(first.frags.back());
    // Index 3 is the end of the letters "ccc". That edge has to meet the width, not the end of the
    // space after it.
    EXPECT_NEAR(last_frag.x + last_frag.line->x_for_index(3), W, 0.5f);
    // A no-break space is white space too: the word after it starts a
    // fragment of its own, so that its gap takes its share of the room.
    const std::string nbsp = "aaa\u00A0bbb ccc ddd eee fff\nggg hhh";
    auto n = build(nbsp, width_of("aaa\u00A0bbb ccc", 16) + 4, {Align::Justify});
    EXPECT_EQ(n.rows[0].frags.size(), 3u) << "the word after a no-break space joined the one before";
    for (const Row &r : j.rows) {
        // A row's end points at the line break itself, since the break belongs to no row.
        bool ends_by_break = r.end < text.size() && text[r.end] == '\n';
        if (ends_by_break || &r == &j.rows.back()) {
            EXPECT_LT(r.width, W) << "rows ended by a line break and the last row stay left";
        }
    }
}

TEST(Rows, LineHeightsAndLeading) {
    // At 12 px the natural line height is 17. AtLeast 10 is below that and changes nothing, while
    // Exact 10 wins over it.
    EXPECT_EQ(line_height({LineMode::Multiple, 1}, 12), 17);
    EXPECT_EQ(line_height({LineMode::AtLeast, 10}, 12), 17);
    EXPECT_EQ(line_height({LineMode::Exact, 10}, 12), 10);

    auto space = rtl::ts().shape_line(" ", 16, {plain_run(1)});
    // What the line height leaves beyond ascent and descent is split evenly above and below the
    // text, and never goes below zero. The baseline therefore lies one half plus the ascent under
    // the top of the row.
    float H = line_height({}, 16), half = std::max(0.f, (H - space->ascent - space->descent) / 2);
    auto empty = build("", 100);
    EXPECT_EQ(empty.rows[0].height, std::round(space->ascent + space->descent + 2 * half));
    EXPECT_EQ(empty.rows[0].baseline, std::round(space->ascent + half));

    // An exact height smaller than the text keeps the text's own metrics.
    Opts exact;
    exact.rule = {LineMode::Exact, 10};
    auto tight = build("abc", 100, exact);
    EXPECT_EQ(tight.rows[0].height, 10);
    const auto &f = std::get<TextFrag>(tight.rows[0].frags[0]);
    EXPECT_EQ(f.ascent, f.line->ascent);
    EXPECT_EQ(f.descent, f.line->descent);
}

TEST(Rows, CaretAndIndexOnAPictureRow) {
    const std::string obj = "\xEF\xBF\xBC";
    Opts o;
    o.pictures = {{"p.png", 1, 40, 30}};
    auto b = build("a" + obj + "b", 300, o);
    ASSERT_EQ(b.rows.size(), 1u);
    const Row &r = b.rows[0];
    const auto &pic = std::get<PictureFrag>(r.frags[1]);
    // The placeholder takes bytes 1 to 3. Offset 1 gives the picture's left edge and offset 2,
    // inside the placeholder, already its right edge. Either way the caret takes the picture's
    // height of 30 and stands on the baseline.
    auto left = r.caret_at(1, 10, 12), right = r.caret_at(2, 10, 12);
    EXPECT_EQ(left.x, pic.x);
    EXPECT_EQ(right.x, pic.x + 40);
    EXPECT_EQ(left.y, r.baseline - 30);
    EXPECT_EQ(left.height, 30);
    EXPECT_EQ(r.index_at(true, pic.x + 20), 4u) << "the middle goes after the picture";
    EXPECT_EQ(r.index_at(true, pic.x + 19), 1u);
    // Past the last fragment the caret stands at its end.
    auto end = r.caret_at(5, 10, 12);
    const auto &tb = std::get<TextFrag>(r.frags[2]);
    EXPECT_NEAR(end.x, tb.x + tb.line->width, 0.01f);
}

TEST(Rows, IndexRightOfARow) {
    float W = width_of("alpha beta", 16) + 2;
    auto b = build("alpha beta gamma", W);
    ASSERT_EQ(b.rows.size(), 2u);
    // The first row covers bytes 0 to 10 and the second starts at 11. A click far to the right
    // must not give 11, as that caret would show at the start of the next row.
    EXPECT_EQ(b.rows[0].index_at(false, 1000), 10u) << "before the space that ended the row";
    EXPECT_EQ(b.rows[1].index_at(true, 1000), 16u) << "the last row gives its end";
    EXPECT_EQ(b.rows[0].index_at(false, -5), 0u);
    // Round trip: the caret of every offset of the first row hits that offset.
    for (std::size_t s = 0; s <= 10; ++s) {
        auto c = b.rows[0].caret_at(s, 10, 12);
        EXPECT_EQ(b.rows[0].index_at(false, c.x), s) << s;
    }
}

TEST(Rows, ClosestIndexTiesGoEarlier) {
    gui::ShapedLine line;
    // Glyphs at 0, 10 and 20 and an end at 30, set by hand so that the halfway points are exact
    // and need no font.
    line.text = "abc";
    line.width = 30;
    for (std::size_t i = 0; i < 3; ++i)
        line.glyphs.push_back({0, {float(i) * 10, 0}, i});
    EXPECT_EQ(closest_index(line, 5), 0u);
    EXPECT_EQ(closest_index(line, 5.5f), 1u);
    // Also halfway, between the last glyph's start at 20 and the end at 30, but here the end is
    // given: in this line the earlier index wins only between two glyph starts.
    EXPECT_EQ(closest_index(line, 25), 3u);
    gui::ShapedLine one;
    one.text = "a";
    one.width = 10;
    one.glyphs.push_back({0, {0, 0}, 0});
    EXPECT_EQ(closest_index(one, 6), 1u);
    EXPECT_EQ(closest_index(one, 5), 0u);
}

TEST(Rows, RunsSegmentsAndWords) {
    std::vector<SizedRun> runs;
    push_run(runs, plain_run(0), 16);
    EXPECT_TRUE(runs.empty()) << "a run of length 0 is dropped";
    push_run(runs, plain_run(2), 16);
    // Same font, colour and size as the run before, so the two join into one of length 5.
    push_run(runs, plain_run(3), 16);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].run.len, 5u);
    auto red = plain_run(2);
    red.color = gui::rgb(0xFF0000);
    push_run(runs, red, 16);
    push_run(runs, plain_run(1), 20);
    EXPECT_EQ(runs.size(), 3u) << "colour and size keep runs apart";
    // The runs now cover 0 to 5, 5 to 7 and 7 to 8. The range from 4 to 7 takes the last byte of
    // the first and the whole red one, and leaves out the third.
    auto clipped = runs_in(runs, 4, 7);
    ASSERT_EQ(clipped.size(), 2u);
    EXPECT_EQ(clipped[0].len, 1u);
    EXPECT_EQ(clipped[1].len, 2u);
    EXPECT_EQ(size_at(runs, 7), 20);
    EXPECT_EQ(size_at(runs, 99), 20) << "past the runs: the last run's size";
    // With no runs at all the size falls back to 16.
    EXPECT_EQ(size_at({}, 0), 16);

    // Words end after their trailing white space (a no-break space too):
    // a row too narrow for two words holds one each.
    const float narrow = width_of("ab", 16) + 1;
    for (const auto &[text, want] : std::vector<std::pair<std::string, std::vector<std::string>>>{
             {"a  b", {"a  ", "b"}},
             {"ab  ", {"ab  "}},
             {"  ab", {"  ", "ab"}},
             {"a\u00A0b", {"a\u00A0", "b"}}})
        EXPECT_EQ(build(text, narrow).texts(), want) << text;
}

} // namespace
