// The document settings record: key order and presence, defaults of absent
// keys, errors, round trips, and its place in the whole document.
#include "scribola_engine/json/settings.hpp"

#include <gtest/gtest.h>

#include "scribola_engine/json/document.hpp"
#include "three_readers.hpp"
#include "written_forms.hpp"
#include "jsonkit/pull.hpp"

namespace sj = scribola_engine::json;
namespace sd = scribola_doc;

TEST(Settings, DefaultsWriteInOrderWithTheirPresenceRules) {
    EXPECT_EQ(written::both_forms(sd::Settings{}),
              R"({"trackChanges":false,"trackMoves":true,"defaultTab":36,"evenOddHeaders":false,)"
              R"("mirrorMargins":false,"autoHyphenation":false,"hyphenationZone":18,)"
              R"("hyphenateCaps":true,"consecutiveHyphenLimit":0,"pageColor":null,)"
              R"("pagePicture":null,"watermark":null,"majorFont":"Aptos Display",)"
              R"("minorFont":"Aptos","themeColors":[[0,0,0],[255,255,255],[14,40,65],)"
              R"([232,232,232],[21,96,130],[233,113,50],[25,107,36],[15,158,213],)"
              R"([160,43,147],[78,167,46],[70,120,134],[150,96,125]],)"
              R"("themeName":"Drevik","footnoteFormat":"decimal","endnoteFormat":"lowerRoman",)"
              R"("protection":null,"compatMode":15,"allowSpaceOfSameStyleInTable":false,)"
              R"("gridH":9,"gridV":9,"linkStyles":false})");
}

TEST(Settings, EveryMemberRoundTrips) {
    sd::Settings s;
    s.track_changes = true;
    s.track_moves = false;
    s.default_tab = 42.5f;
    s.auto_hyphenation = true;
    s.consecutive_hyphen_limit = 3;
    s.page_color = sd::props::Rgb{1, 2, 3};
    s.page_picture = sd::PagePicture{"image1.png", "tile", "Paper"};
    s.watermark = sd::Watermark{};
    s.watermark->text = "SECRET";
    s.watermark->diagonal = false;
    s.theme_colors.pop_back();
    s.footnote_format = sd::NumFormat::UpperLetter;
    s.endnote_pr.num_start = 4;
    s.protection = "readOnly";
    s.protect_formatting = true;
    s.protect_hash = {{"algorithmName", "SHA-512"}, {"spinCount", "100000"}};
    s.roman_fonts = {"Times New Roman"};
    s.sum_paragraph_spacing = s.do_not_expand_shift_return = true;
    s.math = sd::math::MathProps{};
    s.math->wrap_right = true;
    s.bib_style = "APA";
    s.attached_template = "Normal.dotm";
    s.zoom = sd::Zoom{120, "pageWidth"};
    s.remove_personal_info = s.remove_date_time = true;
    s.endnotes_own_page = true;
    s.no_line_gap = true;
    written::round_trips(s);
    const std::string both = written::both_forms(s);
    for (const char* key :
         {R"("protection":"readOnly","protectFormatting":true,"protectHash":)",
          R"("zoom":{"percent":120,"fit":"pageWidth"})", R"("endnotePr":{"numStart":4})"})
        EXPECT_NE(both.find(key), std::string::npos) << key << "\n" << both;
    EXPECT_EQ(both.find("footnotePr"), std::string::npos);
    // A watermark's size follows its flags; one without a size has no key.
    EXPECT_NE(both.find(R"("semitransparent":true})"), std::string::npos) << both;
    s.watermark->size = std::pair<float, float>{144, 36.25f};
    written::round_trips(s);
    EXPECT_NE(written::both_forms(s).find(R"("semitransparent":true,"size":[144,36.25]})"),
              std::string::npos);
    // The equation settings in their own order.
    EXPECT_NE(written::both_forms(s).find(
                  R"("math":{"brkBin":"before","brkBinSub":"minusMinus","wrapIndent":72,)"
                  R"("wrapRight":true})"),
              std::string::npos)
        << written::both_forms(s);
}

TEST(Settings, ReadersAgree) {
    sd::Settings defaults;
    sd::Settings given;
    given.track_moves = false;
    given.protection = "forms";
    given.protect_hash = {{"hashValue", "x=="}};
    given.zoom = sd::Zoom{100, std::nullopt};
    sd::Settings marked;
    marked.watermark = sd::Watermark{};
    marked.watermark->text = "COPY";
    const three::Case<sd::Settings> cases[] = {
        {"{}", defaults},
        {R"({"trackMoves": false, "protection": "forms", "protectHash": [["hashValue", "x=="]],
            "zoom": {"percent": 100}, "unknown": [1]})",
         given},
        {R"({"watermark": {"text": "COPY"}, "pageColor": null, "protection": null})", marked},
        {R"({"protection": 1})", std::nullopt, "invalid type: integer `1`, expected a string"},
        {R"({"themeColors": ["12345G"]})", std::nullopt,
         "invalid value: string \"12345G\", expected `[r, g, b]`, `RRGGBB` or `#RRGGBB`"},
        {R"({"footnoteFormat": "roman"})", std::nullopt, ""},
        {R"({"zoom": {"percent": -1}})", std::nullopt, "invalid value: integer `-1`, expected u32"},
        {R"({"gridH": 1, "gridH": 2})", std::nullopt, "duplicate field `gridH`", nullptr,
         three::TextAndBuffer},
        {R"({"math": null, "math": {}})", std::nullopt, "duplicate field `math`", nullptr,
         three::TextAndBuffer},
        {R"({"gridH": null})", std::nullopt, "invalid type: unit value, expected f32"},
        {R"({"zoom": {"fit": "pageWidth"}})", std::nullopt, "missing field `percent`"},
        {R"({"zoom": [120]})", std::nullopt, "invalid length 1, expected struct Zoom with 2 elements"},
        {R"({"zoom": []})", std::nullopt, "invalid length 0, expected struct Zoom with 2 elements"},
        {R"({"zoom": [120, null, 1]})", std::nullopt, "trailing characters",
         "invalid length 3, expected 2 elements in sequence", three::TextAndBuffer},
        {R"({"zoom": {"fit": "fitPage", "percent": 1}})", std::nullopt,
         "unknown variant `fitPage`, expected one of `onePage`, `pageWidth`, `textWidth`"},
        {R"({"watermark": {"size": [200]}})", std::nullopt,
         "invalid length 1, expected a tuple of size 2"},
        // A value tree words the same wrong length its own way.
        {R"({"watermark": {"size": [1, 2, 3]}})", std::nullopt, "trailing characters",
         "invalid length 3, expected 2 elements in sequence", three::TextAndBuffer},
        // The fit is a name: text keeps the syntax rule of names, trees say
        // what is wrong with the one-key object.
        {R"({"zoom": {"percent": 1, "fit": {"onePage": 1}}})", std::nullopt,
         "invalid type: integer `1`, expected unit"},
        {R"({"zoom": {"percent": 1, "fit": {}}})", std::nullopt, "expected value",
         "invalid value: map, expected map with a single key"},
        {R"({"zoom": {"percent": 1, "fit": {"onePage": null, "pageWidth": null}}})", std::nullopt,
         "expected value", "invalid value: map, expected map with a single key"},
        {R"({"zoom": {"percent": 1, "fit": 1}})", std::nullopt,
         "invalid type: integer `1`, expected string or map"},
        {R"({"consecutiveHyphenLimit": -1})", std::nullopt,
         "invalid value: integer `-1`, expected u32"},
        {R"({"compatMode": 1.5})", std::nullopt,
         "invalid type: floating point `1.5`, expected u32"},
        {R"({"protectHash": [["w:spinCount"]]})", std::nullopt,
         "invalid length 1, expected a tuple of size 2"},
        {R"({"protectHash": [[]]})", std::nullopt, "invalid length 0, expected a tuple of size 2"},
        {R"({"protectHash": ["w:spinCount"]})", std::nullopt,
         R"(invalid type: string "w:spinCount", expected a tuple of size 2)"},
        {"null", std::nullopt, "invalid type: unit value, expected struct Settings"},
    };
    sd::Settings zoomed, sized, pictured;
    zoomed.zoom = sd::Zoom{0, "textWidth"};
    sized.watermark = sd::Watermark{};
    sized.watermark->size = std::pair<float, float>{200, 50.5f};
    pictured.page_picture = sd::PagePicture{"bg.png", "", ""};
    const three::Case<sd::Settings> more[] = {
        {R"({"zoom": {"percent": 0, "fit": "textWidth"}})", zoomed},
        {R"({"zoom": {"percent": 0, "fit": {"textWidth": null}}})", zoomed},
        {R"({"zoom": [100, null]})", [] {
             sd::Settings s;
             s.zoom = sd::Zoom{100, std::nullopt};
             return s;
         }()},
        {R"({"zoom": [0, "textWidth"], "math": null, "watermark": {"size": null}})", [] {
             sd::Settings s;
             s.zoom = sd::Zoom{0, "textWidth"};
             s.watermark = sd::Watermark{};
             return s;
         }()},
        {R"({"watermark": {"size": [200, 50.5]}})", sized},
        {R"({"pagePicture": {"media": "bg.png", "fillType": "tile"}})", pictured},
        {"[]", sd::Settings{}},
        // The endnotes' own page follows the thirty-seven positions of the
        // array form.
        {R"({"endnotesOwnPage": true})", [] {
             sd::Settings s;
             s.endnotes_own_page = true;
             return s;
         }()},
        {R"({"noLineGap": true})", [] {
             sd::Settings s;
             s.no_line_gap = true;
             return s;
         }()},
        {"[false, true, 36, false, false, false, 18, true, 0, null, null, null, \"Aptos Display\", "
         "\"Aptos\", [], \"Drevik\", \"decimal\", \"lowerRoman\", {}, {}, null, false, [], 15, [], "
         "false, false, false, 9, 9, null, null, null, false, null, false, false, true]",
         [] {
             sd::Settings s;
             s.theme_colors.clear();
             s.endnotes_own_page = true;
             return s;
         }()},
        {"[true, false, 72]", [] {
             sd::Settings s;
             s.track_changes = true;
             s.track_moves = false;
             s.default_tab = 72;
             return s;
         }()},
        {R"({"themeColors": []})", [] {
             sd::Settings s;
             s.theme_colors.clear();
             return s;
         }()},
    };
    three::check_all(more);
    for (const auto& c : cases) {
        if (!c.want && !*c.error) {
            // The name list of the number formats is long: only that it fails.
            EXPECT_FALSE(sj::from_text<sd::Settings>(c.json)) << c.json;
            continue;
        }
        three::check(c);
    }
}

TEST(Settings, DocumentReadsAndWritesItsSettings) {
    jsonkit::Reader r(R"({"settings": {"protection": "readOnly", "protectFormatting": true,
                                    "mirrorMargins": true}})");
    auto d = sj::read_document(r);
    ASSERT_TRUE(d) << d.error().text();
    EXPECT_EQ(d->settings->protection, "readOnly");
    EXPECT_TRUE(d->settings->protect_formatting);
    EXPECT_TRUE(d->settings->mirror_margins);
    EXPECT_TRUE(d->settings->track_moves); // absent: a new document's value

    jsonkit::Reader none("{}");
    auto fresh = sj::read_document(none);
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(*fresh->settings == sd::Settings{});
}
