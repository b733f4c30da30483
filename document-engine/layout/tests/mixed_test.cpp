// Mixed paragraphs end to end with real fonts: Czech, Arabic and Hebrew with
// digits, Thai, CJK, emoji, tabs and a picture text wraps around. Every byte
// lies in one cluster of one line, and every line keeps within its span.
#include <cmath>

#include <gtest/gtest.h>

#include "layout_fonts.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_layout/contour.hpp"
#include "scribola_layout/para.hpp"

using namespace scribola_layout;
using namespace scribola_layout::para;
using scribola_doc::CharProps;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;

namespace {

// One run covers the whole text, so its size field equals the byte count, and the paragraph mark
// gets the same properties. Object characters in the text get no object here; the caller must add
// one for each.
Paragraph mixed_paragraph(const std::string &text, float size, bool rtl = false) {
    Paragraph p;
    CharProps c;
    c.font = "Liberation Sans";
    c.size = size;
    p.text = text;
    p.runs.push_back({text.size(), c});
    p.mark = c;
    p.props.bidi = rtl;
    return p;
}

// A failed ASSERT leaves only this helper, not the calling test, so later layouts are still
// checked; the trace puts the label on each failure.
void expect_lines_sound(const ParaLayout &l, const std::string &what) {
    SCOPED_TRACE(what);
    // Clusters tile the text, lines tile the clusters.
    std::uint64_t at = 0;
    // Both gaps and overlaps fail: after a cluster 0 to 1 the next must start at 1, and the last
    // must end at the text length.
    for (const auto &c : l.clusters) {
        ASSERT_EQ(c.start, at);
        at = c.end;
    }
    ASSERT_EQ(at, l.text_len);
    std::uint64_t next = 0;
    ASSERT_FALSE(l.lines.empty());
    for (std::size_t i = 0; i < l.lines.size(); ++i) {
        const Line &ln = l.lines[i];
        ASSERT_EQ(ln.first, next) << "line " << i;
        next = ln.end;
        ASSERT_TRUE(std::isfinite(ln.top) && std::isfinite(ln.height) && std::isfinite(ln.baseline));
        // One position more than there are clusters: a line of clusters 3 to 7 (end excluded) has
        // 4 clusters and 5 positions. The indexing below relies on it.
        ASSERT_EQ(ln.positions.size(), ln.end - ln.first + 1);
        // Content (trailing white space aside) within the line's span.
        std::size_t last = ln.end;
        // Tabs are not trimmed, so a trailing tab must fit the span too. A line of nothing but
        // trimmed kinds ends with last equal to first and is skipped.
        while (last > ln.first && (l.clusters[last - 1].kind == ClusterKind::Space ||
                                   l.clusters[last - 1].kind == ClusterKind::LineBreak ||
                                   l.clusters[last - 1].kind == ClusterKind::Ignorable))
            --last;
        if (last == ln.first) continue;
        // A single cluster wider than the line is cut alone; skip lines of one cluster.
        if (last - ln.first == 1) continue;
        for (std::size_t k = ln.first; k < last; ++k) {
            // When a line has pieces they give the x of each cluster, indexed from the line's
            // first cluster just as the positions are.
            const float x = ln.pieces.empty() ? ln.positions[k - ln.first] : ln.pieces[k - ln.first].x;
            const float w = l.clusters[k].width;
            // The 0.02 absorbs float rounding. A NaN x fails as well, since comparisons with NaN
            // are false.
            EXPECT_GE(x, ln.x_start - 0.02f) << "line " << i << " cluster " << k;
            EXPECT_LE(x + w, ln.x_end + 0.02f) << "line " << i << " cluster " << k;
        }
    }
    EXPECT_EQ(next, l.clusters.size());
    // Every caret stop of a line maps to an x.
    for (std::size_t i = 0; i < l.lines.size(); ++i)
        for (auto off : l.line_offsets(i)) EXPECT_TRUE(l.x_of(i, off)) << "line " << i << " offset " << off;
}

// The input is reused from layout to layout, so a test must set again each field that an earlier
// layout changed.
struct MixedEnv {
    std::shared_ptr<scribola_doc::Document> doc;
    ParaInput in;
    MixedEnv() {
        layout_fonts::use_test_fonts();
        doc = std::make_shared<scribola_doc::Document>(scribola_doc::Document::new_());
        in.document = doc;
        in.proofing = 2;
    }
};

} // namespace

// Three widths, three wrap states, two directions and six texts make 108 layouts.
TEST(MixedParagraphs, EveryCharacterOnOneLineWithinItsWidth) {
    const std::string texts[] = {
        "Příliš žluťoučký kůň úpěl ďábelské ódy.\tTabulka\t12,5\tKonec věty a další slova do řádku.",
        "مرحبا بالعالم 123 وأيضا 4567 كلمات أخرى هنا حتى ينكسر السطر مرات عدة",
        "שלום עולם 2024 ועוד מילים עבריות 99 כדי לשבור את השורה כמה פעמים",
        "ภาษาไทยไม่มีช่องว่างระหว่างคำสวัสดีครับยินดีต้อนรับสู่ประเทศไทย",
        "中文字符没有空格也能换行日本語のテキストもここに入ります。한국어 문장도 있습니다。",
        "Emoji 😀👍🏽 and flags 🇨🇿 mixed with text \xEF\xBF\xBC around a picture that floats.",
    };
    MixedEnv e;
    // The obstacle starts at 120, beyond the 90 wide paragraph; at 260 it leaves 120 on its left
    // and 60 on its right.
    contour::WrapObstacle picture;
    picture.left = 120, picture.right = 200, picture.top = 10, picture.bottom = 70;
    auto disc = contour::Contour::make({{150, 10}, {200, 40}, {160, 70}, {120, 40}}, false, 4, 2, 2);
    contour::WrapObstacle tight = picture;
    // The box comes from the values returned with the contour, not from the picture's edges, so
    // the two agree.
    tight.contour = disc.contour, tight.left = disc.x, tight.top = disc.y;
    tight.right = disc.x + disc.w, tight.bottom = disc.y + disc.h;
    for (float width : {90.0f, 260.0f, 430.0f}) {
        // The casts give the list one element type, which its deduction needs; null stands for no
        // obstacle.
        for (const contour::WrapObstacle *wrap : {(const contour::WrapObstacle *)nullptr, (const contour::WrapObstacle *)&picture, (const contour::WrapObstacle *)&tight}) {
            for (bool rtl : {false, true}) {
                for (const auto &t : texts) {
                    Paragraph p = mixed_paragraph(t, 11, rtl);
                    if (t.find("\xEF\xBF\xBC") != std::string::npos) {
                        InlineObject::Image img;
                        img.w = 30, img.h = 20;
                        p.objects.push_back(InlineObject(img));
                    }
                    e.in.width = width;
                    // Without the reset, the tight obstacle of one width would still be set for
                    // the unwrapped layouts of the next.
                    if (wrap) e.in.wrap = std::span(wrap, 1);
                    else e.in.wrap = {};
                    auto l = layout_para(p, e.in);
                    expect_lines_sound(l, t.substr(0, 12) + " at " + std::to_string(width) +
                                              (wrap ? " wrapped" : "") + (rtl ? " rtl" : ""));
                    // Guards against a layout that passes the checks without ever breaking lines.
                    if (width < 100) {
                        EXPECT_GT(l.lines.size(), 2u);
                    }
                }
            }
        }
    }
}

TEST(MixedParagraphs, HostileValuesClamp) {
    MixedEnv e;
    // A picture of 30,000 pt, widths that are not finite, an empty face name.
    Paragraph p = mixed_paragraph("a \xEF\xBF\xBC b\tc", 11);
    InlineObject::Image img;
    img.w = 30000, img.h = 30000;
    p.objects.push_back(InlineObject(img));
    p.runs[0].props.font = "";
    // Widths of 0 and -5 leave no room for content; a line cut down to one cluster is exempt from
    // the span check.
    for (float width : {NAN, INFINITY, -INFINITY, 0.0f, -5.0f, 1e30f}) {
        e.in.width = width;
        auto l = layout_para(p, e.in);
        expect_lines_sound(l, "width " + std::to_string(width));
        EXPECT_TRUE(std::isfinite(l.height));
    }
    // NaN indents, tab stops and line spacing.
    Paragraph q = mixed_paragraph("x\ty\tz", 11);
    q.props.indent_left = NAN;
    q.props.indent_first = INFINITY;
    q.props.line_spacing = scribola_doc::props::LineSpacing::exactly(NAN);
    q.props.tabs = {{NAN}, {-INFINITY}, {1e30f}};
    // The input still holds the last width of the loop, 1e30.
    e.in.width = 200;
    auto l = layout_para(q, e.in);
    expect_lines_sound(l, "hostile paragraph properties");
    EXPECT_TRUE(std::isfinite(l.height));
    // A million tabs.
    Paragraph many = mixed_paragraph(std::string(1000000, '\t') + "x", 11);
    auto m = layout_para(many, e.in);
    expect_lines_sound(m, "a million tabs");
}
