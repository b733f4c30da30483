/*
 * Checks what layout keeps between calls: the numeral mode, the note numbers and bookmarks of a
 * field context, the list counters, and the maps of LayoutCache. The context tests write into the
 * shared maps and read the marks, keys and labels that follow from them. The cache tests follow
 * one pass: pass_start compares a fingerprint and drops stale entries, layout records the keys it
 * uses, and pass_end trims the maps to those keys once they have grown too large.
 */
#include "layout_fonts.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/numbering.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_layout/cache.hpp"
#include "scribola_layout/fields.hpp"
#include "scribola_layout/flow.hpp"
#include "scribola_layout/page.hpp"
#include "scribola_proof/proof.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace scribola_layout;
using scribola_doc::Paragraph;

// Names parse without regard to ASCII case, and an unknown one gives no mode. Resolving then
// replaces only System, by language; Context stays Context even for "fa", and Hindi stays Hindi
// for "en".
TEST(NumeralModes, ParseAndResolve) {
    EXPECT_EQ(parse_numeral_mode("HINDI"), NumeralMode::Hindi);
    EXPECT_EQ(parse_numeral_mode("Context"), NumeralMode::Context);
    EXPECT_EQ(parse_numeral_mode("system"), NumeralMode::System);
    EXPECT_FALSE(parse_numeral_mode("Arab"));
    EXPECT_FALSE(parse_numeral_mode("\xC4\xB0"));
    struct Case {
        NumeralMode mode;
        // Only the primary language part counts, in either case, and it may end at a hyphen, an
        // underscore or a dot: "ku_TR" and "AR.utf8" both give Hindi. A missing or empty language
        // falls back to Arabic.
        std::optional<std::string_view> lang;
        NumeralMode want;
    } cases[] = {
        {NumeralMode::System, "fa-IR", NumeralMode::Hindi}, {NumeralMode::System, "ckb", NumeralMode::Hindi},
        {NumeralMode::System, "ku_TR", NumeralMode::Hindi}, {NumeralMode::System, "AR.utf8", NumeralMode::Hindi},
        {NumeralMode::System, "en-US", NumeralMode::Arabic}, {NumeralMode::System, "", NumeralMode::Arabic},
        {NumeralMode::System, std::nullopt, NumeralMode::Arabic}, {NumeralMode::Context, "fa", NumeralMode::Context},
        {NumeralMode::Hindi, "en", NumeralMode::Hindi},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(resolve_numeral_mode(c.mode, c.lang), c.want) << (c.lang ? *c.lang : "-");
    }
}

TEST(FieldContext, NoteMarksAndBookmarkFingerprint) {
    fields::FieldCtx ctx;
    (*ctx.note_numbers)[4] = {0, 3, 3, scribola_doc::NumFormat::LowerRoman};
    // The entry's own format wins over the argument: number 3 in LowerRoman is "iii" although
    // Decimal is passed.
    EXPECT_EQ(ctx.note_mark(4, scribola_doc::NumFormat::Decimal), "iii");
    // Note 5 has no entry, so it counts as number 1 in the format passed in, which gives "A".
    EXPECT_EQ(ctx.note_mark(5, scribola_doc::NumFormat::UpperLetter), "A");
    const auto empty = ctx.marks_key();
    (*ctx.marks)["a"] = {2, scribola_doc::NumFormat::Decimal};
    const auto one = ctx.marks_key();
    EXPECT_NE(one, empty);
    (*ctx.marks)["a"] = {3, scribola_doc::NumFormat::Decimal};
    EXPECT_NE(ctx.marks_key(), one);
    (*ctx.marks)["a"] = {2, scribola_doc::NumFormat::Decimal};
    // The key depends on the content of the marks and not on how often they were edited: going
    // from page 2 to 3 and back to 2 restores it.
    EXPECT_EQ(ctx.marks_key(), one);
}

// Each para_label call on a list paragraph advances the counters in the context, so the order of
// the calls below decides the labels, and repeating one would change those after it.
TEST(ListLabels, ComeFromTheCountersOncePerCall) {
    layout_fonts::use_test_fonts();
    auto doc = std::make_shared<scribola_doc::Document>(scribola_doc::Document::new_());
    const auto num = *doc->numbering.mut().try_add_list(scribola_doc::numbering::ListKind::Numbered);
    fields::FieldCtx ctx;
    ctx.document = doc;
    Paragraph item = Paragraph::with_text("x", {});
    item.props.numbering = scribola_doc::props::NumRef{num, 0};
    Paragraph sub = item;
    sub.props.numbering->level = 1;
    // A paragraph without numbering gets no label and leaves the counters alone: the next item is
    // still "1.".
    EXPECT_FALSE(para_label(ctx, Paragraph::with_text("x", {})));
    EXPECT_EQ(para_label(ctx, item)->text, "1.");
    EXPECT_EQ(para_label(ctx, sub)->text, "a.");
    // Kept in a variable because asking again for the indents would count on to "3.".
    const auto two = para_label(ctx, item);
    EXPECT_EQ(two->text, "2.");
    EXPECT_FLOAT_EQ(two->indent_left, 36);
    EXPECT_FLOAT_EQ(two->hanging, 18);
    EXPECT_TRUE(is_numbered(*doc, item));
    Paragraph stray = item;
    // No list has the number 99, so the paragraph is treated as unnumbered instead of failing.
    stray.props.numbering->num = 99;
    EXPECT_FALSE(is_numbered(*doc, stray));
    EXPECT_FALSE(para_label(ctx, stray));

    // A story's blocks number their list paragraphs in order.
    LayoutCache cache;
    ctx.cache = &cache;
    // Without this reset the flow would go on from the calls above and start at "3.".
    ctx.counters = {};
    scribola_doc::Blocks b;
    for (const auto &p : {item, item, sub, item})
        b.push_back(scribola_doc::BlockRef(scribola_doc::Block(p)));
    auto flow = flow_blocks(ctx, scribola_doc::StoryRef::body(), b, {}, false, 300, nullptr, 0, {});
    std::vector<std::string> labels;
    // Other kinds of placed items carry no label and are passed over; a "-" would reveal lines
    // that lost theirs.
    for (const auto &it : flow.placed)
        if (const auto *l = std::get_if<Placed::Lines>(&it.v))
            labels.push_back(l->layout->label ? l->layout->label->text : "-");
    EXPECT_EQ(labels, (std::vector<std::string>{"1.", "2.", "a.", "3."}));
}

TEST(LayoutCache, FingerprintEmptiesTheMapsWhenWhatNoKeyCoversChanges) {
    scribola_doc::Document base = scribola_doc::Document::new_();
    // The numbering row changes abstracts[0], so the base document needs a list.
    ASSERT_TRUE(base.numbering.mut().try_add_list(scribola_doc::numbering::ListKind::Numbered).ok());
    const LayoutOptions plain;
    using Change = std::function<void(scribola_doc::Document &, LayoutOptions &)>;
    // The last element tells whether pass_start must report a change and empty the maps.
    const std::vector<std::tuple<const char *, Change, bool>> cases = {
        {"nothing", [](auto &, auto &) {}, false},
        {"style font", [](auto &d, auto &) { d.styles.mut().styles[0].chr.font = "Other"; }, true},
        {"numbering level", [](auto &d, auto &) { d.numbering.mut().abstracts[0].levels[1].start = 5; }, true},
        {"default tab", [](auto &d, auto &) { d.settings.mut().default_tab = 40; }, true},
        {"footnote format",
         [](auto &d, auto &) { d.settings.mut().footnote_format = scribola_doc::NumFormat::UpperRoman; }, true},
        {"endnote format",
         [](auto &d, auto &) { d.settings.mut().endnote_format = scribola_doc::NumFormat::Decimal; }, false},
        // A section's own note formats reach only the paragraphs showing note
        // marks, through the notes' fingerprint in their keys.
        {"section footnote format",
         [](auto &d, auto &) { d.last_section.mut().footnote_pr.num_fmt = scribola_doc::NumFormat::LowerRoman; }, false},
        {"numeral mode", [](auto &, auto &o) { o.numeral_mode = NumeralMode::Hindi; }, true},
        {"field codes", [](auto &, auto &o) { o.field_codes = true; }, true},
        {"show hidden", [](auto &, auto &o) { o.show_hidden = true; }, true},
        {"file name", [](auto &, auto &o) { o.file_name = std::make_shared<const std::string>("a"); }, true},
        {"outline view", [](auto &, auto &o) { o.view_mode = ViewOutline; }, true},
        {"user dictionary", [](auto &, auto &) { scribola_proof::PROOF_GENERATION.fetch_add(1); }, true},
        {"automatic hyphenation", [](auto &d, auto &) { d.settings.mut().auto_hyphenation = true; }, true},
        {"hyphenation zone", [](auto &d, auto &) { d.settings.mut().hyphenation_zone = 36; }, true},
        {"hyphenate capitals", [](auto &d, auto &) { d.settings.mut().hyphenate_caps = false; }, true},
        {"consecutive hyphens", [](auto &d, auto &) { d.settings.mut().consecutive_hyphen_limit = 2; }, true},
    };
    for (const auto &[name, change, empties] : cases) {
        // A new cache for each row takes its own first fingerprint. The user dictionary row needs
        // this, because it raises a global counter that stays raised for the rows after it.
        LayoutCache cache;
        // With no earlier fingerprint to match, the first pass counts as a change.
        EXPECT_TRUE(cache.pass_start(base, plain)) << name;
        // A null layout will do, since only the presence of the entry is looked at.
        cache.paras.emplace(Key{}, nullptr);
        cache.used.insert(Key{});
        scribola_doc::Document d = base;
        LayoutOptions o = plain;
        change(d, o);
        EXPECT_EQ(cache.pass_start(d, o), empties) << name;
        EXPECT_EQ(cache.paras.empty(), empties) << name;
        // The used keys belong to a single pass, so they go even when the maps are kept.
        EXPECT_TRUE(cache.used.empty()) << name;
        // Clearing keeps the fingerprint: the next pass is no change.
        cache.clear();
        EXPECT_FALSE(cache.pass_start(d, o)) << name;
    }
    // An equal copy of the styles (another object) keeps the fingerprint.
    LayoutCache cache;
    scribola_doc::Document d = base;
    const auto before = layout_fingerprint(cache, d, plain);
    scribola_doc::Document copy = base;
    EXPECT_EQ(layout_fingerprint(cache, copy, plain), before);
}

// The working set is the number of keys used in the pass. Ten entries with ten used stay, being
// under 40; 5000 with 1000 used exceed 4000, and the map shrinks to the 1000 used ones, not merely
// to the limit.
TEST(LayoutCache, EvictsOnlyPastFourTimesTheWorkingSet) {
    auto key = [](std::uint64_t i) {
        Key k;
        k.rev = i;
        return k;
    };
    LayoutCache cache;
    for (std::uint64_t i = 0; i < 10; ++i) cache.paras.emplace(key(i), nullptr), cache.used.insert(key(i));
    cache.pass_end();
    EXPECT_EQ(cache.paras.size(), 10u);
    cache.used.clear();
    // Keys 0 to 9 are already present and emplace leaves them, so the map holds 5000 entries, not
    // 5010.
    for (std::uint64_t i = 0; i < 5000; ++i) cache.paras.emplace(key(i), nullptr);
    for (std::uint64_t i = 0; i < 1000; ++i) cache.used.insert(key(i));
    // This map has just two entries, far below any limit of its own, yet key 4000 must go as
    // unused while key 3 stays: an overflow in paras trims the widths too.
    cache.widths.emplace(key(4000), std::pair{1.0f, 2.0f});
    cache.widths.emplace(key(3), std::pair{1.0f, 2.0f});
    cache.pass_end();
    EXPECT_EQ(cache.paras.size(), 1000u);
    EXPECT_TRUE(cache.paras.contains(key(999)));
    EXPECT_EQ(cache.widths.size(), 1u);
    // pass_end also starts the record of used keys afresh, so keys from this pass cannot protect
    // entries in the next.
    EXPECT_TRUE(cache.used.empty());
}
