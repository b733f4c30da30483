// Shaping a line item by item gives what a whole layout of it gives: the same glyphs at the
// same places, the same width and the same line box.
#include "text_impl.hpp"

#include <cmath>

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <pango/pangofc-font.h>
#include "core_base/text.hpp"

using namespace gui;

namespace {

struct ShapeCase {
    const char *what;
    std::string text;
    std::vector<TextRun> runs;
};

TextRun run_of(std::size_t len, std::string family, float weight = 400) {
    TextRun r;
    r.len = len;
    r.font.family = std::move(family);
    r.font.weight = weight;
    return r;
}

std::vector<ShapeCase> cases() {
    std::vector<ShapeCase> out;
    auto one = [&](const char *what, std::string text, std::string family) {
        std::size_t n = text.size();
        out.push_back({what, std::move(text), {run_of(n, std::move(family))}});
    };
    one("latin with kerning", "AVAVA Tyto Wolf, ffi", "DejaVu Sans");
    one("czech", "Příliš žluťoučký kůň úpěl ďábelské ódy", "Inter");
    one("arabic inside latin", "Zpráva: مرحبا بالعالم konec", "DejaVu Sans");
    one("hebrew first", "שלום עולם and more", "DejaVu Sans");
    one("cjk falls back", "Ahoj 你好世界 こんにちは", "DejaVu Sans");
    one("devanagari", "नमस्ते दुनिया", "DejaVu Sans");
    one("emoji and a joined family", "ok 👍🏽 👨‍👩‍👧 🇨🇿 done", "DejaVu Sans");
    one("a family missing", "Fallback text", "No Such Family Here");
    one("a single space", " ", "DejaVu Sans");

    // Styles change inside a kerning pair and mid-word; colours alone must not split the
    // shaping differently from a layout.
    std::string styled = "AVATAR tučně kurzíva code() end";
    std::vector<TextRun> runs{run_of(1, "DejaVu Sans"), run_of(1, "DejaVu Sans"),
                              run_of(5, "DejaVu Sans", 700), run_of(8, "DejaVu Sans")};
    runs[1].color = rgb(0xFF0000);
    runs[2].background = rgb(0xEEEEEE);
    runs[3].font.style = FontStyle::Italic;
    runs[3].underline = UnderlineStyle{rgb(0x0000FF), 1, true};
    TextRun code = run_of(7, "DejaVu Sans Mono");
    code.font.features = "liga=0, tnum";
    code.strikethrough = StrikethroughStyle{};
    runs.push_back(code);
    runs.push_back(run_of(styled.size() - 22, "Inter"));
    runs.back().font.fallbacks = {"Noto Sans Arabic", "DejaVu Sans"};
    out.push_back({"styled runs", styled, runs});

    // Runs that end short of the text leave the rest to the base font.
    out.push_back({"runs short of the text", "short runs then more", {run_of(5, "Inter")}});
    return out;
}

// The same glyphs at the same places, the same width and the same line box.
void expect_same(const ShapedLine &line, const ShapedLine &want) {
    EXPECT_EQ(line.width, want.width);
    EXPECT_EQ(line.ascent, want.ascent);
    EXPECT_EQ(line.descent, want.descent);
    ASSERT_EQ(line.glyphs.size(), want.glyphs.size());
    for (std::size_t i = 0; i < want.glyphs.size(); ++i) {
        SCOPED_TRACE("glyph " + std::to_string(i));
        EXPECT_EQ(line.glyphs[i].id, want.glyphs[i].id);
        EXPECT_EQ(line.glyphs[i].index, want.glyphs[i].index);
        EXPECT_EQ(line.glyphs[i].position.x, want.glyphs[i].position.x);
        EXPECT_EQ(line.glyphs[i].position.y, want.glyphs[i].position.y);
    }
}

} // namespace

TEST(TextShaping, ItemsGiveWhatALayoutGives) {
    TextSystem ts;
    PangoContext *context = text_context(ts);
    for (const auto &c : cases())
        for (float size : {11.f, 15.f, 23.5f}) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(size));
            ShapedLine fast, slow;
            fast.text = slow.text = c.text;
            fast.font_size = slow.font_size = size;
            fast.runs = slow.runs = c.runs;
            ASSERT_TRUE(shape_by_items(context, fast));
            shape_by_layout(context, slow);
            expect_same(fast, slow);
        }
}

TEST(TextShaping, TabsAndEmptyLinesKeepTheLayoutsAnswer) {
    TextSystem ts;
    for (std::string text : {"a\tb\t\tc", ""}) {
        SCOPED_TRACE(text);
        ShapedLine probe;
        probe.text = text;
        probe.font_size = 14;
        probe.runs = {run_of(text.size(), "DejaVu Sans")};
        EXPECT_FALSE(shape_by_items(text_context(ts), probe));
        ShapedLine slow = probe;
        shape_by_layout(text_context(ts), slow);
        auto line = ts.shape_line(text, 14, probe.runs);
        EXPECT_EQ(line->width, slow.width);
        EXPECT_EQ(line->ascent, slow.ascent);
        EXPECT_EQ(line->descent, slow.descent);
        EXPECT_EQ(line->glyphs.size(), slow.glyphs.size());
    }
    // A tab stops at the next tab stop, far wider than a space.
    auto tab = ts.shape_line("a\tb", 14, {run_of(4, "DejaVu Sans")});
    auto space = ts.shape_line("a b", 14, {run_of(3, "DejaVu Sans")});
    EXPECT_GT(tab->width, space->width * 2);
}

namespace {

// Lines that share styled stretches with the cases: longer, led in, cut.
std::vector<ShapeCase> sharing_lines() {
    std::vector<ShapeCase> lines;
    for (const auto &c : cases()) {
        lines.push_back(c);
        ShapeCase longer = c; // more text after the last run's end
        longer.text += " a dál";
        if (!longer.runs.empty())
            longer.runs.back().len += 6;
        lines.push_back(longer);
        ShapeCase led = c; // a styled lead-in before it
        led.text = "Ř: " + c.text;
        led.runs.insert(led.runs.begin(), run_of(4, "DejaVu Sans", 700));
        lines.push_back(led);
        ShapeCase cut = c; // the first half, as a wrapped row shapes it
        cut.text = c.text.substr(0, c.text.size() / 2);
        while (!cut.text.empty() && core_base::text::utf8_continuation(cut.text.back()))
            cut.text.pop_back();
        if (!cut.text.empty() && static_cast<unsigned char>(cut.text.back()) >= 0xC0)
            cut.text.pop_back();
        lines.push_back(cut);
    }
    // The same Arabic letters joined to a bold letter before them, then
    // standing alone: shaping looks past the item, so they differ.
    const std::string joined = "\u0633\u0644\u0627\u0645", alone = "x \u0644\u0627\u0645";
    lines.push_back({"joined across a style change", joined,
                     {run_of(2, "DejaVu Sans", 700), run_of(6, "DejaVu Sans")}});
    lines.push_back({"the same letters alone", alone, {run_of(alone.size(), "DejaVu Sans")}});
    return lines;
}

// The line as shaping it afresh, alone, gives it.
void expect_fresh(const ShapedLine &line, const ShapeCase &c, PangoContext *context) {
    ShapedLine fresh;
    fresh.text = c.text;
    fresh.font_size = line.font_size;
    fresh.runs = c.runs;
    if (!shape_by_items(context, fresh))
        shape_by_layout(context, fresh);
    expect_same(line, fresh);
}

} // namespace

// Lines that share styled stretches with lines shaped before them take those
// stretches' glyphs from the text system's kept items: they must come out
// exactly as shaping them afresh does, whatever surrounds the shared part.
TEST(TextShaping, KeptItemsGiveWhatFreshShapingGives) {
    TextSystem ts;
    // One frame: every item kept from one line is there for the next.
    for (const auto &c : sharing_lines()) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.text);
        expect_fresh(*ts.shape_line(c.text, 15, c.runs), c, text_context(ts));
    }
}

// Measured lines come out as kept ones do, sharing their items with the lines measured with
// them, and leave nothing in the text system: a line measured is shaped again when it is
// asked for, while a line kept is what measuring it finds.
TEST(TextShaping, MeasuredLinesAreShapedAlikeAndNotKept) {
    TextSystem ts;
    const auto lines = sharing_lines();
    {
        ShapedItems shared;
        for (const auto &c : lines) {
            SCOPED_TRACE(std::string(c.what) + ": " + c.text);
            expect_fresh(*ts.measure_line(c.text, 15, c.runs, &shared), c, text_context(ts));
        }
    }
    for (const auto &c : lines) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.text);
        const auto before = ts.stats().shaped;
        auto kept = ts.shape_line(c.text, 15, c.runs);
        EXPECT_EQ(ts.stats().shaped, before + 1) << "a measured line was kept";
        EXPECT_EQ(ts.measure_line(c.text, 15, c.runs), kept);
        EXPECT_EQ(ts.stats().shaped, before + 1);
    }
}

namespace {

// The font file, face, emboldening and slant of every run of a layout: what it is drawn with.
std::vector<std::string> faces_drawn(PangoLayout *layout) {
    std::vector<std::string> out;
    PangoLayoutIter *iter = pango_layout_get_iter(layout);
    do {
        PangoLayoutRun *run = pango_layout_iter_get_run_readonly(iter);
        if (!run)
            continue;
        FcPattern *p = pango_fc_font_get_pattern(PANGO_FC_FONT(run->item->analysis.font));
        FcChar8 *file = nullptr;
        int index = 0;
        FcBool bold = FcFalse;
        FcMatrix *matrix = nullptr;
        (void)FcPatternGetString(p, FC_FILE, 0, &file);
        (void)FcPatternGetInteger(p, FC_INDEX, 0, &index);
        (void)FcPatternGetBool(p, FC_EMBOLDEN, 0, &bold);
        const bool slanted = FcPatternGetMatrix(p, FC_MATRIX, 0, &matrix) == FcResultMatch &&
                             matrix->xy != 0;
        std::string face = file ? reinterpret_cast<const char *>(file) : "?";
        face += "#" + std::to_string(index) + (bold ? " emboldened" : "") +
                (slanted ? " slanted" : "");
        out.push_back(face);
        for (int i = 0; i < run->glyphs->num_glyphs; ++i)
            out.push_back(std::to_string(run->glyphs->glyphs[i].glyph) + "+" +
                          std::to_string(run->glyphs->glyphs[i].geometry.width));
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
    return out;
}

} // namespace

// A font is asked of pango by the name and weight of the face it settles on, so that sizes of
// one face share their font lookups: the face drawn, its glyphs and advances must stay those
// of the font as asked (pango walks a list with a fallback in it as given, which is the
// reference here). Aliases, names of no installed family and weights a family lacks are the
// requests that get another name.
TEST(TextShaping, FontsAskedByTheirFacesNameDrawTheSameFace) {
    TextSystem ts;
    PangoContext *context = text_context(ts);
    const std::string czech = "Příliš žluťoučký kůň 12:45 … „úpěl“";
    struct Asked {
        const char *family;
        float weight;
        FontStyle style;
        std::string text;
    };
    const Asked asked[] = {
        {".SystemUIFont", 400, FontStyle::Normal, czech},
        {".SystemUIFont", 600, FontStyle::Normal, czech},
        {".SystemUIFont", 700, FontStyle::Italic, czech},
        {"Sans", 500, FontStyle::Normal, czech},
        {"sans-serif", 900, FontStyle::Oblique, czech},
        {"serif", 300, FontStyle::Italic, czech},
        {"Monospace", 600, FontStyle::Normal, "code() 0O1lI"},
        {"DejaVu Sans", 600, FontStyle::Normal, czech},
        {"DejaVu Sans", 800, FontStyle::Italic, czech},
        {"Inter", 350, FontStyle::Normal, czech},
        {"Inter", 650, FontStyle::Italic, czech},
        {"Noto Sans", 100, FontStyle::Normal, czech},
        {"No Such Family Here", 600, FontStyle::Normal, czech},
        // A family of one upright regular face: bold and italic are made up from it.
        {"DejaVu Math TeX Gyre", 700, FontStyle::Normal, czech},
        {"DejaVu Math TeX Gyre", 400, FontStyle::Italic, czech},
        // Text pango gives a language of its own keeps the font as asked.
        {".SystemUIFont", 600, FontStyle::Normal, "Ahoj 你好世界 Привет"},
        {"Sans", 400, FontStyle::Normal, "12 345"},
    };
    for (const Asked &a : asked)
        for (float size : {9.f, 14.f, 31.f}) {
            SCOPED_TRACE(std::string(a.family) + " " + std::to_string(int(a.weight)) + " style " +
                         std::to_string(int(a.style)) + " at " + std::to_string(size) + ": " +
                         a.text);
            TextRun run = run_of(a.text.size(), a.family, a.weight);
            run.font.style = a.style;
            TextRun reference = run;
            reference.font.fallbacks = {a.family};
            PangoLayout *renamed = new_text_layout(context, a.text, size, {&run, 1}, 0);
            PangoLayout *as_asked = new_text_layout(context, a.text, size, {&reference, 1}, 0);
            EXPECT_EQ(faces_drawn(renamed), faces_drawn(as_asked));
            g_object_unref(renamed);
            g_object_unref(as_asked);
        }
}

namespace {
PangoFont *first_font(const TextLayout &l) {
    PangoLayoutLine *line = pango_layout_get_line_readonly(l.impl->layout, 0);
    return line && line->runs ? static_cast<PangoGlyphItem *>(line->runs->data)->item->analysis.font
                              : nullptr;
}
} // namespace

// A face asked by its own name is laid out at one size for every size of its text, and drawn
// scaled: the sizes share one font, and the text measures, wraps and maps positions to
// characters as the same face laid out at the text's own size (a list with a fallback in it,
// which is asked as given) does.
TEST(TextShaping, SizesOfAFaceShareOneFontAndMeasureAsTheirOwnSize) {
    TextSystem ts;
    const std::string czech = "Příliš žluťoučký kůň úpěl ďábelské ódy 12:45";
    struct Case {
        const char *family;
        float weight;
        float size;
    };
    const Case cases[] = {{"Inter", 400, 12}, {"Inter", 600, 13}, {".SystemUIFont", 400, 12},
                          {".SystemUIFont", 600, 9.24f}, {"DejaVu Sans", 700, 20},
                          {"Noto Sans", 400, 31}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.family) + " " + std::to_string(int(c.weight)) + " at " +
                     std::to_string(c.size));
        TextRun run = run_of(czech.size(), c.family, c.weight);
        TextRun reference = run;
        reference.font.fallbacks = {c.family};
        TextLayoutParams p;
        p.font_size = c.size;
        p.line_height = std::round(c.size * 1.3f);
        const auto scaled = ts.layout(czech, {run}, p), own = ts.layout(czech, {reference}, p);
        p.font_size = 14;
        const auto at_14 = ts.layout(czech, {run}, p);
        EXPECT_EQ(first_font(*scaled), first_font(*at_14)) << "a size of its own was loaded";
        EXPECT_NE(first_font(*own), first_font(*at_14));
        EXPECT_EQ(scaled->size, own->size);
        EXPECT_NEAR(scaled->exact_width, own->exact_width, 0.02f);
        EXPECT_NEAR(scaled->first_baseline, own->first_baseline, 0.01f);
        for (std::size_t at : {std::size_t(0), std::size_t(9), czech.find("kůň")}) {
            const Point where = own->position_for_index(at);
            EXPECT_NEAR(scaled->position_for_index(at).x, where.x, 0.02f) << at;
            EXPECT_EQ(scaled->index_for_position({where.x + 1, where.y + 2}),
                      own->index_for_position({where.x + 1, where.y + 2}))
                << at;
        }
        p.font_size = c.size;
        p.wrap_width = std::floor(own->exact_width * 0.45f) + 0.5f;
        const auto wrapped = ts.layout(czech, {run}, p), own_wrapped = ts.layout(czech, {reference}, p);
        EXPECT_EQ(wrapped->line_count, own_wrapped->line_count);
        EXPECT_EQ(wrapped->size, own_wrapped->size);
        p.wrap_width.reset();
        p.truncate = true;
        p.wrap_width = std::floor(own->exact_width * 0.6f) + 0.5f;
        const auto cut = ts.layout(czech, {run}, p), own_cut = ts.layout(czech, {reference}, p);
        EXPECT_TRUE(cut->ellipsised);
        EXPECT_NEAR(cut->exact_width, own_cut->exact_width, 0.02f);
    }
}
