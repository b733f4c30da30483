// Tracked formatting changes read through the readers callers name, and
// the style kinds.
#include "scribola_engine/json/changes.hpp"

#include <gtest/gtest.h>

#include "jsonkit/pull.hpp"
#include "jsonkit/read.hpp"

namespace sj = scribola_engine::json;

namespace {
// The flag passed as `true` gives a tree that still holds a key given twice, which the doubled
// `rev` row needs to reach its error. A failed read is recorded but does not stop the caller,
// which goes on with whatever `v` then holds.
jsonkit::Value node(const char* text) {
    jsonkit::Reader r(text);
    jsonkit::Value v;
    EXPECT_TRUE(jsonkit::read_value(r, v, true)) << text;
    return v;
}
} // namespace

TEST(Changes, SectionChangeFromBuffer) {
    auto empty_old = *sj::section_props_from_buffer(node("{}"));
    // Both fields are required, and `rev` is reported first when both are absent. The array form
    // needs exactly two elements.
    const struct {
        const char* json;
        const char* error; // empty: reads as revision 3 of the empty record
    } cases[] = {
        {R"({"rev": 3, "old": {}})", ""},
        {R"([3, {}])", ""},
        {R"({"author": "x", "old": {}, "rev": 3})", ""},
        {R"({"rev": 3})", "missing field `old`"},
        {R"({"old": {}})", "missing field `rev`"},
        {"{}", "missing field `rev`"},
        {"[3]", "invalid length 1, expected struct PropChange with 2 elements"},
        {"[3, {}, 0]", "invalid length 3, expected 2 elements in sequence"},
        {R"({"rev": -1, "old": {}})", "invalid value: integer `-1`, expected u32"},
        {R"({"rev": "3", "old": {}})", "invalid type: string \"3\", expected u32"},
        {R"({"rev": 3, "rev": 3, "old": {}})", "duplicate field `rev`"},
        {"null", "invalid type: unit value, expected struct PropChange"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        auto got = sj::section_prop_change_from_buffer(node(c.json));
        // An empty `error` string marks a row that must read.
        if (*c.error == 0) {
            ASSERT_TRUE(got) << got.error().text();
            EXPECT_EQ(got->rev, 3u);
            EXPECT_TRUE(got->old == empty_old);
        } else {
            ASSERT_FALSE(got);
            // Compares the message alone, without any position that `text()` may add.
            EXPECT_EQ(got.error().message, c.error);
        }
    }
    // A change may sit inside the old record of another change; the inner one has revision 0, so a
    // zero revision must still count as present.
    auto nested = sj::char_prop_change_from_value(
        *jsonkit::parse(R"({"rev": 1, "old": {"bold": true, "fmtChange": {"rev": 0, "old": {}}}})"));
    ASSERT_TRUE(nested) << nested.error().text();
    ASSERT_TRUE(nested->old.rare->fmt_change.has_value());
    EXPECT_EQ(nested->old.rare->fmt_change->rev, 0u);
}

TEST(Changes, StyleKinds) {
    EXPECT_EQ(*sj::style_kind_variant("numbering"), sj::StyleKind::Numbering);
    // Names match by exact case, so `Numbering` fails just as the unknown `list` does.
    for (const char* bad : {"Numbering", "list"}) {
        auto k = sj::style_kind_variant(bad);
        ASSERT_FALSE(k);
        // `std::string(bad)` is needed because two C strings cannot be joined with `+`.
        EXPECT_EQ(k.error().message, "unknown variant `" + std::string(bad) +
                                         "`, expected one of `paragraph`, `character`, "
                                         "`table`, `numbering`");
    }
    EXPECT_TRUE(sj::style_kind_to_value(sj::StyleKind::Table) == jsonkit::Value("table"));
}
