/*
 * Drives the background effects through generated checkerboard frames and mostly through models
 * built with Model::from_function, whose masks are known in advance, so the expected bytes can be
 * worked out by hand. A test hands a frame to Background::apply, which changes it in place, and
 * compares it with a copy taken before. A Background carries its mask and frame count from one
 * call to the next, so tests that need a clean start construct a new one, and the order of calls
 * on a shared one matters. The last test uses the real network and a photo from the fixture
 * directory instead.
 */
#include "sevo_fx/background.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace sevo_fx::background;

namespace {

// Length of a complete mask: one float per grid cell, stored row by row, 1 for person and 0 for
// background.
constexpr std::size_t GRID = std::size_t(Model::MASK_WIDTH) * Model::MASK_HEIGHT;

// A frame whose neighbouring pixels differ strongly (a checkerboard of
// 1-pixel squares in two colours), so that any blur shows.
std::vector<std::uint8_t> checkerboard(unsigned w, unsigned h, std::size_t extra = 0) {
    // The `extra` bytes lie after the last pixel and keep the value 7, so a test can tell whether
    // anything wrote beyond w × h × 3.
    std::vector<std::uint8_t> f(std::size_t(w) * h * 3 + extra, 7);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            // Pixel (0, 0) is bright and (1, 0) dark. The red channel therefore spans 240 − 20 =
            // 220, and an even blur brings it near the middle, 130.
            const bool dark = (x + y) % 2 == 1;
            std::uint8_t* p = &f[(std::size_t(y) * w + x) * 3];
            p[0] = dark ? 20 : 240;
            p[1] = dark ? 40 : 200;
            p[2] = dark ? 60 : 160;
        }
    return f;
}

// A model that hands out one fixed mask and counts its runs.
Model fixed_mask(std::vector<float> mask, int* runs = nullptr) {
    // The lambda keeps its own mask and returns a copy on each run, whatever frame it is given.
    // `runs` is only a pointer, so the counter has to outlive the model and its copies.
    return Model::from_function([mask = std::move(mask), runs](std::span<const std::uint8_t>, unsigned, unsigned) {
        if (runs)
            ++*runs;
        return Model::MaskResult(mask);
    });
}

// Person on the left half of the grid, background on the right.
std::vector<float> left_half_person() {
    std::vector<float> m(GRID, 0.0f);
    for (unsigned y = 0; y < Model::MASK_HEIGHT; ++y)
        for (unsigned x = 0; x < Model::MASK_WIDTH / 2; ++x)
            m[y * Model::MASK_WIDTH + x] = 1.0f;
    return m;
}

struct Ppm {
    unsigned width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
};

// Reads a binary PPM whose header holds just the magic, the two sizes and the maximum, without
// comment lines. A file that cannot be opened leaves the sizes at 0 and `rgb` empty: the magic
// check then fails, while the size check passes as 0 == 0.
Ppm read_ppm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    Ppm p;
    unsigned max = 0;
    in >> magic >> p.width >> p.height >> max;
    // Extracting `max` stops before the single whitespace byte that ends the header. Without this
    // read that byte would become the first colour value and shift the whole picture by one.
    in.get();
    // Stream buffer iterators take the bytes raw; formatted extraction would skip pixel values
    // that happen to equal whitespace.
    p.rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(p.rgb.size(), std::size_t(p.width) * p.height * 3) << path;
    return p;
}

std::string fixture(const char* name) {
    // Without the variable the fixtures are looked up in the working directory.
    const char* dir = std::getenv("SEVO_FX_FIXTURES");
    return std::string(dir ? dir : ".") + "/" + name;
}

// Spread of one channel over a block of pixels: how far the brightest is
// from the darkest.
int spread(const std::vector<std::uint8_t>& f, unsigned w, unsigned x0, unsigned x1, unsigned y0, unsigned y1) {
    // The bounds start crossed so that the first pixel sets both. The ranges are half-open, and an
    // empty block would give −255, which passes any upper limit.
    int lo = 255, hi = 0;
    for (unsigned y = y0; y < y1; ++y)
        for (unsigned x = x0; x < x1; ++x) {
            const int v = f[(std::size_t(y) * w + x) * 3];
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    return hi - lo;
}

} // namespace

// A number may have leading zeros or one plus sign, but has to be 0 to 2 with nothing after it.
// The row with 256 catches a parser that cuts to eight bits, where it would turn into colour 0;
// the row of nines exceeds 64 bits. Matching is case-sensitive, and whatever is not recognised
// gives no effect.
TEST(Effect, KeysReadExactlyAndRoundTrip) {
    struct Case {
        const char* key;
        Effect effect;
    } cases[] = {
        {"none", Effect::none()},
        {"blur", Effect::blur(BlurKind::Standard)},
        {"blur-standard", Effect::blur(BlurKind::Standard)},
        {"blur-portrait", Effect::blur(BlurKind::Portrait)},
        {"colour-0", Effect::colour(0)},
        {"colour-02", Effect::colour(2)},
        {"colour-+1", Effect::colour(1)},
        {"colour-3", Effect::none()},
        {"colour-256", Effect::none()},
        {"colour-99999999999999999999999", Effect::none()},
        {"colour-", Effect::none()},
        {"colour-+", Effect::none()},
        {"colour--1", Effect::none()},
        {"colour-1a", Effect::none()},
        {"colour- 1", Effect::none()},
        {"Colour-1", Effect::none()},
        {" blur", Effect::none()},
        {"blur-Standard", Effect::none()},
        {"", Effect::none()},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(Effect::from_key(c.key), c.effect) << c.key;
    }
    // Tags and payloads are fixed: the camera thread reads them as codes.
    EXPECT_EQ(int(Effect::blur(BlurKind::Portrait).kind), 1);
    EXPECT_EQ(Effect::blur(BlurKind::Portrait).payload, 0);
    EXPECT_EQ(Effect::blur(BlurKind::Standard).payload, 1);
    EXPECT_EQ(int(Effect::colour(2).kind), 2);
    // The short key is accepted but not written back, so the round trip below holds for effects,
    // not for the text of every key.
    EXPECT_EQ(Effect::from_key("blur").key(), "blur-standard");
    for (Effect e : {Effect::none(), Effect::blur(BlurKind::Portrait), Effect::blur(BlurKind::Standard),
                     Effect::colour(0), Effect::colour(1), Effect::colour(2)})
        EXPECT_EQ(Effect::from_key(e.key()), e) << e.key();
}

TEST(Background, FramesItCannotProcessStayByteForByte) {
    // With everything marked as background, any processing would alter the checkerboard, so an
    // unchanged frame proves it was skipped. The rows without a model matter as well: a blur of
    // sufficient size would otherwise cover the whole frame.
    const Model background_only = fixed_mask(std::vector<float>(GRID, 0.0f));
    struct Case {
        const char* what;
        Effect effect;
        unsigned w, h;
        std::size_t bytes;
        bool with_model;
    } cases[] = {
        {"effect none", Effect::none(), 64, 36, 64 * 36 * 3, true},
        {"effect none without a model", Effect::none(), 64, 36, 64 * 36 * 3, false},
        {"3 × 3", Effect::blur(BlurKind::Standard), 3, 3, 27, false},
        {"3 wide", Effect::colour(0), 3, 40, 3 * 40 * 3, true},
        {"3 high", Effect::blur(BlurKind::Portrait), 40, 3, 40 * 3 * 3, true},
        {"one byte short", Effect::blur(BlurKind::Standard), 64, 36, 64 * 36 * 3 - 1, false},
        {"empty", Effect::colour(1), 64, 36, 0, true},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Background bg;
        auto frame = checkerboard(c.w, c.h);
        // Leaves full-size rows as they are and cuts the others: 64 × 36 × 3 = 6912 bytes become
        // 6911 in the short row and 0 in the empty one.
        frame.resize(c.bytes);
        const auto before = frame;
        bg.apply(c.effect, c.with_model ? std::optional<Model>(background_only) : std::nullopt, frame, c.w, c.h);
        EXPECT_EQ(frame, before) << c.what;
    }
}

TEST(Background, BlurAndColourChangeTheBackgroundAndKeepThePerson) {
    // The person ends at column 80. The checks cover columns 0 to 52 and 106 to 159, clear of the
    // soft transition between the two halves.
    const unsigned w = 160, h = 90;
    for (Effect effect : {Effect::blur(BlurKind::Standard), Effect::blur(BlurKind::Portrait), Effect::colour(1)}) {
        Background bg;
        auto frame = checkerboard(w, h, 5);
        const auto before = frame;
        bg.apply(effect, fixed_mask(left_half_person()), frame, w, h);
        // The left third is well inside the person: untouched.
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w / 3; ++x)
                for (unsigned c = 0; c < 3; ++c) {
                    const std::size_t i = (std::size_t(y) * w + x) * 3 + c;
                    ASSERT_EQ(frame[i], before[i]) << effect.key() << " at " << x << "," << y;
                }
        // The right third is background: blurred to an even grey, or painted.
        if (effect.kind == Effect::Kind::Colour) {
            const std::uint8_t* p = &frame[(std::size_t(h / 2) * w + w - 10) * 3];
            // Widened to int so that a failure prints plain numbers instead of characters.
            EXPECT_EQ(std::vector<int>(p, p + 3), (std::vector<int>{46, 50, 56}));
        } else {
            EXPECT_GT(spread(before, w, 2 * w / 3, w, 0, h), 200);
            EXPECT_LT(spread(frame, w, 2 * w / 3, w, 0, h), 12) << effect.key();
        }
        // The bytes past the frame are not the frame's.
        EXPECT_TRUE(std::equal(frame.end() - 5, frame.end(), before.end() - 5)) << effect.key();
    }
}

TEST(Background, MasksAtTheExtremesGiveTheFrameOrTheColourExactly) {
    const unsigned w = 64, h = 48;
    {
        Background bg;
        auto frame = checkerboard(w, h);
        const auto before = frame;
        bg.apply(Effect::blur(BlurKind::Portrait), fixed_mask(std::vector<float>(GRID, 1.0f)), frame, w, h);
        EXPECT_EQ(frame, before) << "all person";
    }
    {
        Background bg;
        auto frame = checkerboard(w, h);
        bg.apply(Effect::colour(0), fixed_mask(std::vector<float>(GRID, 0.0f)), frame, w, h);
        for (std::size_t i = 0; i < frame.size(); i += 3)
            ASSERT_EQ((std::vector<int>{frame[i], frame[i + 1], frame[i + 2]}), (std::vector<int>{232, 229, 224}))
                << "pixel " << i / 3;
    }
    {
        // A colour number past the table takes its last colour.
        Background bg;
        // Effect::colour(9) passes the number on unchecked by from_key, which turns such keys into
        // no effect. The result is the same colour that Effect::colour(2) paints.
        auto frame = checkerboard(w, h);
        bg.apply(Effect::colour(9), fixed_mask(std::vector<float>(GRID, 0.0f)), frame, w, h);
        EXPECT_EQ((std::vector<int>{frame[0], frame[1], frame[2]}), (std::vector<int>{92, 115, 102}));
    }
}

TEST(Background, WithoutAModelTheWholeFrameIsBlurredWhateverTheEffect) {
    // 1281 wide: the last column of 4-pixel cells covers a single pixel.
    const unsigned w = 1281, h = 21;
    // Each call starts from a new Background and an identical frame, so two results differ only
    // through the effect.
    auto blurred_as = [&](Effect effect) {
        Background bg;
        auto frame = checkerboard(w, h);
        bg.apply(effect, std::nullopt, frame, w, h);
        return frame;
    };
    const auto standard = blurred_as(Effect::blur(BlurKind::Standard));
    EXPECT_LT(spread(standard, w, 0, w, 0, h), 12);
    EXPECT_EQ(blurred_as(Effect::colour(1)), standard) << "a colour without a mask is the standard blur";
    const auto portrait = blurred_as(Effect::blur(BlurKind::Portrait));
    EXPECT_LT(spread(portrait, w, 0, w, 0, h), 12);
    EXPECT_NE(portrait, standard);
}

TEST(Background, RunsTheModelOnTheFirstTwoFramesThenEverySecond) {
    const unsigned w = 32, h = 18;
    int runs = 0;
    const Model model = fixed_mask(left_half_person(), &runs);
    Background bg;
    std::vector<int> after;
    auto frame = [&] {
        auto f = checkerboard(w, h);
        bg.apply(Effect::blur(BlurKind::Standard), model, f, w, h);
        after.push_back(runs);
    };
    for (int i = 0; i < 6; ++i)
        frame();
    // Counting from 0, frame 0 runs for want of a mask, 1, 3 and 5 run on odd counts, and 2 and 4
    // reuse the mask they find.
    EXPECT_EQ(after, (std::vector<int>{1, 2, 2, 3, 3, 4}));
    // Switching the effect off forgets the mask: the next frame runs the
    // model although its count is even.
    auto f = checkerboard(w, h);
    bg.apply(Effect::none(), model, f, w, h);
    frame();
    EXPECT_EQ(runs, 5);
    frame();
    // This second frame falls on an odd count and runs too, just as at the start.
    EXPECT_EQ(runs, 6);
    // So does a frame without a model.
    bg.apply(Effect::blur(BlurKind::Standard), std::nullopt, f, w, h);
    frame();
    EXPECT_EQ(runs, 7);
}

TEST(Background, AFailingModelLeavesItsFramesAlone) {
    const unsigned w = 32, h = 18;
    int runs = 0;
    const Model failing = Model::from_function([&runs](std::span<const std::uint8_t>, unsigned, unsigned) {
        ++runs;
        return Model::MaskResult(core_base::err(std::string("no")));
    });
    // 100 values instead of GRID: a successful result of the wrong length has to be refused like
    // an error. It has no counter, so `runs` counts the failing model alone.
    const Model short_mask = fixed_mask(std::vector<float>(100, 0.0f));
    for (const Model* model : {&failing, &short_mask}) {
        Background bg;
        for (int i = 0; i < 4; ++i) {
            auto frame = checkerboard(w, h);
            const auto before = frame;
            bg.apply(Effect::colour(0), *model, frame, w, h);
            EXPECT_EQ(frame, before) << "frame " << i;
        }
    }
    // Without a mask every frame asks again.
    EXPECT_EQ(runs, 4);

    // After a good mask, a failing run keeps compositing with the last one.
    bool fail = false;
    // `fail` is captured by reference, so setting it later changes the behaviour of the model
    // already built.
    const Model flaky = Model::from_function([&fail](std::span<const std::uint8_t>, unsigned, unsigned) {
        if (fail)
            return Model::MaskResult(core_base::err(std::string("no")));
        return Model::MaskResult(std::vector<float>(GRID, 0.0f));
    });
    Background bg;
    auto frame = checkerboard(w, h);
    bg.apply(Effect::colour(2), flaky, frame, w, h);
    fail = true;
    for (int i = 0; i < 3; ++i) {
        frame = checkerboard(w, h);
        const auto before = frame;
        bg.apply(Effect::colour(2), flaky, frame, w, h);
        // Frame 1 is a failed run (unchanged); frame 2 reuses the good mask.
        if (i == 0) {
            EXPECT_EQ(frame, before);
        } else if (i == 1) {
            EXPECT_EQ((std::vector<int>{frame[0], frame[1], frame[2]}), (std::vector<int>{92, 115, 102}));
        }
    }
}

// Model::shared() keeps one slot for the whole process, so the first expectation holds only if
// nothing in this process has asked before. Another test calling it earlier, or a repeat within
// the same process, would find the model loaded and fail here.
TEST(PersonModel, TheSharedModelLoadsOnItsOwnThreadAndMarksTheAstronaut) {
    const Ppm photo = read_ppm(fixture("astronaut.ppm"));
    ASSERT_FALSE(photo.rgb.empty());

    // The first ask starts the loader and gets nothing; later asks get the
    // one model once it is loaded.
    EXPECT_FALSE(Model::shared().has_value());
    std::optional<Model> model;
    // 600 × 50 ms gives the 30 s. A load that failed also keeps returning nothing, so it uses up
    // the whole wait and ends in the same message.
    for (int i = 0; i < 600 && !model; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        model = Model::shared();
    }
    ASSERT_TRUE(model.has_value()) << "the model did not load within 30 s";

    auto mask = model->mask(photo.rgb, photo.width, photo.height);
    ASSERT_TRUE(mask) << mask.error();
    ASSERT_EQ(mask->size(), GRID);
    auto at = [&](unsigned x, unsigned y) { return (*mask)[y * Model::MASK_WIDTH + x]; };
    // The face and the suit around the middle; flag, wall and shuttle at
    // the corners.
    EXPECT_GT(at(108, 50), 0.9f);
    EXPECT_GT(at(128, 120), 0.9f);
    for (auto [x, y] : {std::pair{4u, 4u}, {251u, 4u}, {4u, 139u}, {251u, 139u}})
        EXPECT_LT(at(x, y), 0.1f) << x << "," << y;

    // Frames too small for the grid still give a whole mask.
    const std::vector<std::uint8_t> tiny(4 * 4 * 3, 128);
    auto small = model->mask(tiny, 4, 4);
    ASSERT_TRUE(small) << small.error();
    EXPECT_EQ(small->size(), GRID);

    // Blurred with the real mask, the face stays and the wall changes.
    Background bg;
    auto frame = photo.rgb;
    bg.apply(Effect::colour(1), model, frame, photo.width, photo.height);
    auto pixel = [&](const std::vector<std::uint8_t>& f, unsigned x, unsigned y) {
        const std::uint8_t* p = &f[(std::size_t(y) * photo.width + x) * 3];
        return std::vector<int>(p, p + 3);
    };
    // These are the mask positions checked above, halved: (108, 50) becomes (54, 25) and (251, 4)
    // about (126, 2). They depend on the size of the fixture and have to move with it.
    EXPECT_EQ(pixel(frame, 54, 25), pixel(photo.rgb, 54, 25));
    EXPECT_EQ(pixel(frame, 126, 2), (std::vector<int>{46, 50, 56}));
    EXPECT_FALSE(Model::licence().find("Apache License") == std::string_view::npos);
}
