/*
 * Checks document settings and the custom properties stored beside them. The tests cover the
 * defaults of a new document, the comparison of two protection records, the size computed for a
 * watermark from page area and text, and property lookup without regard to ASCII case. Each test
 * starts from fresh objects, and the protection rows each alter their own copy of one base record.
 */
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "scribola_doc/document.hpp"

using namespace scribola_doc;

TEST(Settings, NewDocumentDefaults) {
    // The settings are copied because the temporary document dies at the end of this statement.
    const Settings s = *Document::new_().settings;
    EXPECT_TRUE(s.track_moves);
    EXPECT_TRUE(s.hyphenate_caps);
    EXPECT_FALSE(s.track_changes || s.even_odd_headers || s.mirror_margins ||
                 s.auto_hyphenation || s.protect_formatting || s.link_styles ||
                 s.sum_paragraph_spacing || s.remove_personal_info || s.remove_date_time);
    EXPECT_EQ(s.default_tab, 36.0f);
    EXPECT_EQ(s.hyphenation_zone, 18.0f);
    EXPECT_EQ(s.compat_mode, 15u);
    EXPECT_EQ(s.grid_h, 9.0f);
    EXPECT_EQ(s.grid_v, 9.0f);
    EXPECT_FALSE(s.protection);
    ASSERT_EQ(s.theme_colors.size(), 12u);
    EXPECT_EQ(s.theme_colors[2].hex(), "0E2841");
    EXPECT_EQ(s.theme_colors[11].hex(), "96607D");
    EXPECT_EQ(s.endnote_format, NumFormat::LowerRoman);
}

TEST(Settings, SameProtectionComparesModeFlagAndVerifier) {
    Settings a;
    a.protection = "readOnly";
    a.protect_hash = {{"hashValue", "x"}, {"saltValue", "y"}};
    struct Case {
        const char* name;
        void (*change)(Settings&);
        bool same;
    };
    // Mode, formatting flag and verifier entries decide, and the entries compare as an ordered
    // list, so swapping two of them counts as a difference. Unrelated settings such as mirrored
    // margins do not.
    const Case cases[] = {
        {"identical", [](Settings&) {}, true},
        {"other mode", [](Settings& s) { s.protection = "forms"; }, false},
        {"not protected", [](Settings& s) { s.protection.reset(); }, false},
        {"formatting flag", [](Settings& s) { s.protect_formatting = true; }, false},
        {"hash value", [](Settings& s) { s.protect_hash[1].second = "z"; }, false},
        {"hash order", [](Settings& s) { std::swap(s.protect_hash[0], s.protect_hash[1]); }, false},
        {"fewer entries", [](Settings& s) { s.protect_hash.pop_back(); }, false},
        {"other settings", [](Settings& s) { s.mirror_margins = true; }, true},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Settings b = a;
        c.change(b);
        EXPECT_EQ(a.same_protection(b), c.same) << c.name;
    }
}

TEST(Settings, WatermarkFrame) {
    const auto near = [](std::pair<float, float> got, float w, float h) {
        return std::abs(got.first - w) < 0.01f && std::abs(got.second - h) < 0.01f;
    };
    Watermark d;
    // A diagonal watermark is half as wide as the area's diagonal: the root of 468² + 648² is
    // 799.33, half of it 399.66. The height is the width over 0.55 per character, here 399.66 /
    // 2.75 = 145.33.
    EXPECT_TRUE(near(d.frame(468, 648), 399.66f, 145.33f));
    EXPECT_TRUE(near(d.frame(50, 30), 50.91f, 18.51f));        // both raised to 72
    EXPECT_TRUE(near(d.frame(NAN, INFINITY), 50.91f, 18.51f)); // not finite counts as 0
    Watermark flat;
    flat.diagonal = false;
    // Laid flat, it takes half the width instead of half the diagonal, 468 / 2 = 234.
    EXPECT_TRUE(near(flat.frame(468, 648), 234, 85.09f));

    Watermark sized;
    // An explicit size bypasses the text formula but its width is limited to 4000. A size with a
    // zero side falls back to the computed one.
    sized.size = {{5000, 20}};
    EXPECT_TRUE(near(sized.frame(468, 648), 4000, 20));
    sized.size = {{0, 20}}; // ignored
    EXPECT_TRUE(near(sized.frame(468, 648), 399.66f, 145.33f));

    Watermark long_text;
    long_text.text = std::string(300, 'x');                      // counts as 200
    EXPECT_TRUE(near(long_text.frame(468, 648), 399.66f, 12));   // 399.66 / 110 = 3.6, raised
    long_text.text = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"; // five characters, ten bytes
    EXPECT_TRUE(near(long_text.frame(468, 648), 399.66f, 145.33f));
    long_text.text.clear(); // at least one
    // One character would give 399.66 / 0.55 = 726.7, which is cut to 400.
    EXPECT_TRUE(near(long_text.frame(468, 648), 399.66f, 400));
}

TEST(Settings, CustomPropertiesIgnoreAsciiCase) {
    Document d = Document::new_();
    d.custom_props = {{"client", "i4", "1"}, {"Other", "lpwstr", "o"}};
    d.set_custom_prop("Client", "Acme");
    ASSERT_EQ(d.custom_props.size(), 2u);
    // The stored spelling and position stay, while type and value are replaced, so the former i4
    // entry becomes text.
    EXPECT_EQ(d.custom_props[0], (CustomProp{"client", "lpwstr", "Acme"}));
    EXPECT_EQ(d.custom_prop("CLIENT"), "Acme");
    EXPECT_FALSE(d.custom_prop("Clients"));

    d.set_custom_prop("New", "n");
    EXPECT_EQ(d.custom_props.back(), (CustomProp{"New", "lpwstr", "n"}));

    // A second entry that differs only in case can be present in the list; one removal has to take
    // both.
    d.custom_props.push_back({"OTHER", "lpwstr", "again"});
    EXPECT_TRUE(d.remove_custom_prop("other"));
    ASSERT_EQ(d.custom_props.size(), 2u);
    EXPECT_EQ(d.custom_props[0].name, "client");
    EXPECT_EQ(d.custom_props[1].name, "New");
    EXPECT_FALSE(d.remove_custom_prop("missing"));
}
