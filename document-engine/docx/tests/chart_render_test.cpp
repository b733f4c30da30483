// The chart renderer and the diagram drawing renderer: label formats, the
// value scale, the frame layout, the plots, and what a chart or diagram of
// our own or from a file draws.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "chart_render/scene.hpp"
#include "read/drawing.hpp"
#include "read_support.hpp"
#include "scribola_docx/read.hpp"
#include "scribola_doc/diagram_specs.hpp"
#include "scribola_docx/chart_render.hpp"
#include "scribola_docx/chart_spec.hpp"
#include "scribola_docx/smart_art.hpp"
#include "scribola_docx/write.hpp"
#include "scribola_docx/xml.hpp"

namespace chart_render_test {

namespace cr = scribola_docx::chart_render;
namespace xml = scribola_docx::xml;
using scribola_doc::graphic::GraphicItem;
using scribola_doc::graphic::PathItem;
using scribola_doc::graphic::ShapeItem;
using scribola_doc::graphic::TextItem;

// Starts with a space so that it can follow an element name directly. Without these declarations
// the c: and a: prefixes of the test markup would be unbound.
constexpr const char* NS = " xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\""
                           " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";

// Markup that does not parse fails the test but does not stop it: the caller gets an empty element
// instead of a dereferenced error.
xml::El parse(const std::string& text) {
    auto r = xml::parse(text);
    EXPECT_TRUE(r) << text;
    return r ? std::move(*r) : xml::El();
}

// Wraps the body in a chartSpace root that declares the prefixes, then draws it. The renderer
// appends to the list it is given, so each call starts with an empty one. The size is in points;
// the default of 400 by 300 is what the frame numbers further down are worked out from.
std::vector<GraphicItem> render(const std::string& body, float w = 400, float h = 300) {
    std::vector<GraphicItem> items;
    cr::render_chart(items, parse(std::string("<c:chartSpace") + NS + ">" + body + "</c:chartSpace>"), {}, w, h);
    return items;
}

// Copies out the items of one kind and keeps their drawing order, so an index into the result is
// the position among items of that kind, not in the whole picture.
template <class T> std::vector<T> of(const std::vector<GraphicItem>& items) {
    std::vector<T> out;
    for (const auto& i : items)
        if (const T* t = std::get_if<T>(&i.item))
            out.push_back(*t);
    return out;
}

std::vector<std::string> texts(const std::vector<GraphicItem>& items) {
    std::vector<std::string> out;
    for (const auto& t : of<TextItem>(items))
        out.push_back(t.text);
    return out;
}

// Compares whole texts, not parts of them: a label "10" does not satisfy a search for "1". Axis
// ticks and value labels can therefore be looked for by their exact number.
bool has_text(const std::vector<GraphicItem>& items, std::string_view text) {
    for (const auto& t : texts(items))
        if (t == text)
            return true;
    return false;
}

// Numbers the points from 0 in the order given and states their count, so the cache has no gaps:
// {"4", "9"} gives a count of 2 and the points 0 and 1. Values are strings so that the markup
// holds exactly the digits written in the test. A null format leaves out the format code.
std::string num_cache(std::initializer_list<const char*> values, const char* format = nullptr) {
    std::string out = "<c:numCache>";
    if (format)
        out += std::string("<c:formatCode>") + format + "</c:formatCode>";
    out += "<c:ptCount val=\"" + std::to_string(values.size()) + "\"/>";
    int i = 0;
    for (const char* v : values)
        out += "<c:pt idx=\"" + std::to_string(i++) + "\"><c:v>" + v + "</c:v></c:pt>";
    return out + "</c:numCache>";
}

// Builds a series with its name and values held in caches. The extra markup goes between the name
// and the values, which is where the categories belong.
std::string series(const char* name, std::initializer_list<const char*> values, const std::string& extra = "") {
    return std::string("<c:ser><c:tx><c:strRef><c:strCache><c:pt idx=\"0\"><c:v>") + name +
           "</c:v></c:pt></c:strCache></c:strRef></c:tx>" + extra + "<c:val><c:numRef>" + num_cache(values) +
           "</c:numRef></c:val></c:ser>";
}

TEST(ChartFormats, NumberCodes) {
    // A negative second section brings its own sign, so -5 gives "(5.00)" without a minus. A third
    // section is not used for zero, and a result that rounds to zero loses its minus: -0.001 gives
    // "0.00". A percent sign multiplies by 100 (0.256 becomes 26%) unless it is quoted. "General"
    // takes its decimals from the step: 0.25 gives two, 2 gives none, 1e-7 stops at six.
    struct Case {
        const char* code;
        double value, step;
        const char* want;
    } cases[] = {
        {"0.00", 3.14159, 1, "3.14"},
        {"0.00", -2, 1, "-2.00"},
        {"0.00", -0.001, 1, "0.00"},
        {"#,##0", 1234567.8, 1, "1,234,568"},
        {"#,##0.00", 1234.5, 1, "1,234.50"},
        {"0.##", 1.5, 1, "1.50"},
        {"0%", 0.256, 1, "26%"},
        {"0.0%", 0.256, 1, "25.6%"},
        {"\"%\"0", 0.5, 1, "%50"},
        {"0.00;(0.00)", -5, 1, "(5.00)"},
        {"0.00;(0.00)", 5, 1, "5.00"},
        {"0;-0;\"zero\"", 0, 1, "0"},
        {"[$\xE2\x82\xAC-407]#,##0.00", 1000, 1, "\xE2\x82\xAC" "1,000.00"},
        {"[Red]0", 7, 1, "7"},
        {"0.00E+00", 12345, 1, "1.23E+04"},
        {"0.0E-0", 0.00012, 1, "1.2E-4"},
        {"0.00E+00", 0, 1, "0.00E+00"},
        {"0_)", 5, 1, "5 "},
        {"#.0", 0.5, 1, "0.5"},
        {"General", 0.5, 0.25, "0.50"},
        {"General", 1, 0.25, "1.00"},
        {"General", 4, 2, "4"},
        {"General", 0.5, 1e-7, "0.500000"},
        {"General", -1e-17, 0.2, "0.0"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(cr::format_number(c.code, c.value, c.step), c.want) << c.code << " " << c.value;
    }
    // Semicolons in quotes or after a backslash do not split. The first code therefore has the
    // sections 0, "a;b" and 0\;x, the same count as the plain code below it.
    EXPECT_EQ(cr::split_sections("0;\"a;b\";0\\;x").size(), 3u);
    EXPECT_EQ(cr::split_sections("0;0;0").size(), 3u);
}

TEST(ChartFormats, DateAndTimeCodes) {
    // The whole part of a value counts days and the fraction is the time: 0.75 is 18 hours, so
    // 6:00 PM. In the 1900 system day 60 is 29 February 1900, a date the calendar lacks, and 61 is
    // 1 March. Times are cut, not rounded, so 0.999999 stays 23:59. The letter m means minutes
    // beside seconds or hours, otherwise the month. Values outside the date range, such as -1 and
    // 3000000, print as plain numbers.
    struct Case {
        const char* code;
        // Chooses the day that serial numbers count from: with it set, 0 is 1 January 1904;
        // without it, 1 is 1 January 1900.
        bool date1904;
        double value;
        const char* want;
    } cases[] = {
        {"d-mmm-yy", false, 45000, "15-Mar-23"},
        {"dddd, mmmm d, yyyy", false, 45000, "Wednesday, March 15, 2023"},
        {"mm/dd/yyyy", false, 1, "01/01/1900"},
        {"mm/dd/yyyy", false, 60, "02/29/1900"},
        {"mm/dd/yyyy", false, 61, "03/01/1900"},
        {"mm/dd/yyyy", false, 0, "01/00/1900"},
        {"h:mm AM/PM", false, 0.75, "6:00 PM"},
        {"hh:mm:ss", false, 0.5, "12:00:00"},
        {"h:mm", false, 0.999999, "23:59"},
        {"m:ss", false, 1.0 / 1440, "1:00"},
        {"mmm", false, 1.0 / 1440, "Jan"},
        {"mmmmm yy", false, 45000, "M 23"},
        {"yyyy-mm-dd", true, 0, "1904-01-01"},
        // Elapsed-time brackets are dropped with their content: with no
        // hour left, "mm" is the month; a bracket alone makes no date code.
        {"[h]:mm", false, 1.5, ":01"},
        {"[mm]:ss", false, 1.0 / 24, ":00"},
        {"[h]", false, 1.5, "2"},
        {"d/m/yyyy", false, -1, "-1"},
        {"d/m/yyyy", false, 3000000, "3000000"},
        {"0.00", false, 2, "2.00"},
        {"\"day\" 0", false, 3, "day 3"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // The same call serves codes without date letters, which are then formatted as numbers:
        // "0.00" gives 2.00, and the d inside the quoted "day" does not make a date.
        EXPECT_EQ(cr::format_value(c.code, c.date1904, c.value, 1), c.want) << c.code << " " << c.value;
    }
}

TEST(ChartFormats, PointLabels) {
    cr::SeriesData s;
    s.show_values = cr::ShowValues::Shown;
    // Without a format, labels have at most six decimals and no trailing zeros, so a third gives
    // 0.333333 and 3.0 gives 3. Large values are written out without an exponent, and negative
    // zero loses its sign. The last entry has no value and is checked apart from the loop.
    s.label_values = {3.0, 2.5, 1.0 / 3, 1e20, -0.0, std::nullopt};
    const char* want[] = {"3", "2.5", "0.333333", "100000000000000000000", "0"};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(cr::point_label_text(s, i), want[i]);
    // A missing value gives no label at all, which differs from a label with empty text.
    EXPECT_FALSE(cr::point_label_text(s, 5));
    s.format = "0.0";
    EXPECT_EQ(cr::point_label_text(s, 0), "3.0");
    // Hidden wins over a format and a value that are both still set.
    s.show_values = cr::ShowValues::Hidden;
    EXPECT_FALSE(cr::point_label_text(s, 0));
}

TEST(ChartScale, RangesAndSteps) {
    // Bars reach down or up to zero, while lines start at their lowest value: 100 to 110 gives 0
    // to 120 for bars but 100 to 112 for a line. The highest value keeps some room, so 12 on a
    // step of 2 ends at 14. Equal values still need a range (5 gives 5 to 6.2), and so do points
    // without values (0 to 1.2).
    struct Case {
        cr::PlotKind kind;
        std::vector<std::optional<double>> values;
        double min, max, step;
    } cases[] = {
        {cr::PlotKind::Bar, {3.0, 7.0, 12.0}, 0, 14, 2},
        {cr::PlotKind::Line, {100.0, 105.0, 110.0}, 100, 112, 2},
        {cr::PlotKind::Bar, {100.0, 105.0, 110.0}, 0, 120, 20},
        {cr::PlotKind::Line, {5.0, 5.0}, 5, 6.2, 0.2},
        {cr::PlotKind::Bar, {-8.0, -2.0}, -10, 0, 2},
        {cr::PlotKind::Bar, {std::nullopt, std::nullopt}, 0, 1.2, 0.2},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        cr::ChartScene sc;
        sc.kind = c.kind;
        // The scene is built by hand, so the number of points must be set to match the values;
        // nothing here derives it from the series.
        sc.points = c.values.size();
        sc.series.push_back({});
        sc.series.back().values = c.values;
        const auto v = cr::value_scale(sc);
        // Compared with a tolerance because steps such as 0.2 have no exact binary form.
        EXPECT_NEAR(v.value.min, c.min, 1e-9);
        EXPECT_NEAR(v.value.max, c.max, 1e-9);
        EXPECT_NEAR(v.value.step, c.step, 1e-9);
    }
    // Percent stacking gives an axis from 0 to 1 whatever the data, with no extra step above the
    // top. Six ticks are 0.2 apart, and the "0%" format turns the fractions into labels from 0% to
    // 100%.
    cr::ChartScene pct;
    pct.stacking = cr::Stacking::Percent;
    pct.value_format = "0%";
    pct.points = 1;
    pct.series.push_back({});
    pct.series.back().values = {0.4};
    const auto v = cr::value_scale(pct);
    ASSERT_EQ(v.value_ticks.size(), 6u);
    EXPECT_EQ(v.value_ticks.front().label, "0%");
    EXPECT_EQ(v.value_ticks.back().label, "100%");
    // The fixed minimum of 100 lies above the sole value of 80, so the two leave no ordinary
    // range. The maximum is then 1.
    cr::ChartScene fixed;
    fixed.points = 1;
    fixed.value_axis.min = 100;
    fixed.series.push_back({});
    fixed.series.back().values = {80.0};
    EXPECT_EQ(cr::value_scale(fixed).value.max, 1);
    // Both ends are ticks, so ten steps of 0.1 give 11 values. Steps of 0.01 would give 101, but
    // the list stops at 21.
    EXPECT_EQ(cr::tick_values(0, 1, 0.1).size(), 11u);
    EXPECT_EQ(cr::tick_values(0, 1, 0.01).size(), 21u);
}

TEST(ChartRender, EntryPlaceholderAndFrame) {
    const std::string column = "<c:chart><c:plotArea><c:barChart><c:barDir val=\"col\"/>" + series("Sales", {"1", "2"}) +
                               "</c:barChart></c:plotArea></c:chart>";
    // A width of zero or a height that is not a number must end the drawing before any layout is
    // computed from it. A chart without series, two lines below, also draws nothing, not even a
    // frame.
    EXPECT_TRUE(render(column, 0, 100).empty());
    EXPECT_TRUE(render(column, 100, NAN).empty());
    EXPECT_TRUE(render("<c:chart><c:plotArea><c:barChart/></c:plotArea></c:chart>").empty());
    // A type it does not draw: frame, the series' title, and its name.
    auto ph = render("<c:chart><c:title/><c:plotArea><c:bar3DChart>" + series("Q", {"1"}) +
                     "</c:bar3DChart></c:plotArea></c:chart>");
    EXPECT_TRUE(has_text(ph, "3-D bar chart (not supported yet)"));
    // The title element is empty, so the text comes from the name of the single series.
    EXPECT_TRUE(has_text(ph, "Q"));
    // The first drawable plot wins over one before it.
    auto line = render("<c:chart><c:plotArea><c:bar3DChart/><c:lineChart>" + series("L", {"1", "3"}) +
                       "</c:lineChart><c:valAx/></c:plotArea></c:chart>");
    // Without the placeholder text and with paths in the picture, it was the line chart that was
    // drawn, although the unsupported plot comes first in the markup.
    EXPECT_FALSE(has_text(line, "3-D bar chart (not supported yet)"));
    EXPECT_FALSE(of<PathItem>(line).empty());

    // Title and a right legend: a plot area of 388 × 263.8 narrowed by the legend.
    cr::ChartScene sc;
    sc.title = "T";
    sc.legend = cr::Legend::Right;
    // Three series but two names: the nameless third one must appear in the legend as "Series 3",
    // counted from 1.
    sc.series.resize(3);
    sc.series[0].name = "A";
    sc.series[1].name = "Bb";
    // layout_frame is called directly here, so the colours are filled in by hand as well, with
    // more entries than there are series.
    sc.palette.assign(6, {});
    std::vector<GraphicItem> items;
    const auto r = cr::layout_frame(items, sc, 400, 300);
    // The frame keeps 6 points free on each side, which leaves 388 of the 400 in width. The title
    // moves the top down to 30.2, and 300 - 30.2 - 6 gives the height of 263.8. The legend takes
    // 56.6 from the width.
    EXPECT_FLOAT_EQ(r.y, 30.2f);
    EXPECT_FLOAT_EQ(r.h, 263.8f);
    EXPECT_NEAR(r.w, 388 - 56.6, 1e-3);
    EXPECT_TRUE(has_text(items, "Series 3"));
    // The 17 letters do not fit a width of 30 at size 9, so five of them and an ellipsis remain.
    EXPECT_EQ(cr::fit_text("abcdefghijklmnopq", 30, 9), "abcde\u2026");
}

TEST(ChartRender, PlotsDrawTheirData) {
    // A pie of 1, 1, 2 with a legend of its categories and value labels.
    const std::string cats = "<c:cat><c:strRef><c:strCache><c:ptCount val=\"3\"/><c:pt idx=\"0\"><c:v>N</c:v></c:pt>"
                             "<c:pt idx=\"1\"><c:v>E</c:v></c:pt></c:strCache></c:strRef></c:cat>";
    auto pie = render("<c:chart><c:plotArea><c:pieChart><c:varyColors val=\"1\"/>" +
                      series("P", {"1", "1", "2"}, cats) +
                      "<c:dLbls><c:showVal val=\"1\"/></c:dLbls></c:pieChart></c:plotArea><c:legend/></c:chart>");
    // One path for each slice, in the order of the values. Varied colours are switched on, so
    // neighbouring slices of the same series must differ in fill.
    const auto slices = of<PathItem>(pie);
    ASSERT_EQ(slices.size(), 3u);
    EXPECT_NE(slices[0].fill, slices[1].fill);
    // "3" can come only from the unnamed third category, since no value is 3; "1" and "2" are the
    // value labels.
    for (const char* t : {"N", "E", "3", "1", "2"})
        EXPECT_TRUE(has_text(pie, t)) << t;
    // A stacked column chart: a bar per value, value ticks and category labels.
    auto cols = render("<c:chart><c:plotArea><c:barChart><c:barDir val=\"col\"/><c:grouping val=\"stacked\"/>" +
                       series("A", {"2", "3"}, cats) + series("B", {"-1", "1"}) +
                       "</c:barChart><c:catAx/><c:valAx><c:majorGridlines/></c:valAx></c:plotArea></c:chart>");
    // Gridlines and axes are paths without a fill, so counting the filled ones counts the bars:
    // two series of two values give 4.
    std::size_t filled = 0;
    for (const auto& p : of<PathItem>(cols))
        filled += p.fill.has_value();
    EXPECT_EQ(filled, 4u);
    EXPECT_TRUE(has_text(cols, "N"));
    // The second stack is 3 + 1, so the axis has to reach 4 although no single value does.
    EXPECT_TRUE(has_text(cols, "4"));
    // Horizontal bars share the plot's height, not its width: a wide, low
    // chart keeps every bar inside its box.
    auto bars = render("<c:chart><c:plotArea><c:barChart><c:barDir val=\"bar\"/>" + series("H", {"1", "2", "3", "4"}) +
                           "</c:barChart><c:catAx/><c:valAx/></c:plotArea></c:chart>",
                       600, 120);
    // The margin of 6 leaves the heights from 6 to 114 in a chart 120 high. Bars sized by the
    // width of 600 would leave that band, which the check of each line segment's end would show.
    std::size_t bar_count = 0;
    for (const auto& p : of<PathItem>(bars)) {
        // Paths without a fill are lines of the axes, not bars.
        if (!p.fill)
            continue;
        ++bar_count;
        for (const auto& seg : p.segs)
            if (const auto* l = std::get_if<scribola_doc::graphic::LineSeg>(&seg.seg)) {
                EXPECT_GE(l->y, 6);
                EXPECT_LE(l->y, 114);
            }
    }
    EXPECT_EQ(bar_count, 4u);
    // Category labels of a date cache go through the date format.
    auto dates = render("<c:chart><c:plotArea><c:lineChart><c:ser><c:cat><c:numRef>" +
                        num_cache({"45000", "45001"}, "d-mmm-yy") + "</c:numRef></c:cat><c:val><c:numRef>" +
                        num_cache({"1", "2"}) + "</c:numRef></c:val></c:ser></c:lineChart><c:catAx/><c:valAx/>"
                        "</c:plotArea></c:chart>");
    // The labels come from the format code inside the cache: the serial 45000 is 15 March 2023,
    // and 45001 the day after.
    EXPECT_TRUE(has_text(dates, "15-Mar-23"));
    EXPECT_TRUE(has_text(dates, "16-Mar-23"));
    // A radar too small to draw draws nothing of its plot.
    auto radar = render("<c:chart><c:plotArea><c:radarChart>" + series("R", {"1", "2", "3"}) +
                            "</c:radarChart><c:valAx/></c:plotArea></c:chart>",
                        30, 200);
    // At a width of 30 the margins and labels leave no room for a radius, so no path may be drawn,
    // neither web nor data.
    EXPECT_TRUE(of<PathItem>(radar).empty());
}

TEST(ChartRender, OurChartsAreDrawnByTheSameRenderer) {
    using scribola_doc::chart::ChartType;
    for (ChartType kind : {ChartType::Column, ChartType::BarStacked, ChartType::Line, ChartType::Area, ChartType::Pie,
                           ChartType::Doughnut, ChartType::Scatter}) {
        auto spec = scribola_doc::chart::ChartSpec::sample(kind);
        spec.title = "Sales";
        spec.legend = scribola_doc::chart::LegendPos::Bottom;
        // Sanitized before use, so that the picture made directly and the one made from the
        // written markup start from the same settled values.
        spec.sanitize();
        auto items = scribola_docx::chart_spec::chart_items(spec, {}, 400, 250);
        EXPECT_TRUE(has_text(items, "Sales")) << int(kind);
        // A chart type may draw its data as paths or as marker shapes. This fails when there are
        // no paths and also fewer than three shapes.
        EXPECT_FALSE(of<PathItem>(items).empty() && of<ShapeItem>(items).size() < 3) << int(kind);
        // Writing the chart as markup and rendering that must give the very same items. A setting
        // lost by chart_xml, or treated differently by chart_items, would show up here.
        std::vector<GraphicItem> again;
        cr::render_chart(again, parse(scribola_docx::chart_spec::chart_xml(spec)), {}, 400, 250);
        EXPECT_EQ(items, again);
    }
}

namespace sr = scribola_docx::read;

// Puts the shapes into the shape tree of a diagram drawing and declares the two prefixes they use.
std::string drawing(const std::string& shapes) {
    return "<dsp:drawing xmlns:dsp=\"http://schemas.microsoft.com/office/drawing/2008/diagram\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><dsp:spTree>" +
           shapes + "</dsp:spTree></dsp:drawing>";
}

// Position and size are in EMU, 12,700 to the point. Extra attributes such as a rotation must
// bring their own leading space, because they follow the element name directly. Each shape has a
// solid red fill; the text body, if any, goes after the shape properties.
std::string shape(const std::string& xfrm_attrs, long x, long y, long cx, long cy, const char* prst,
                  const std::string& rest = "") {
    return "<dsp:sp><dsp:spPr><a:xfrm" + xfrm_attrs + "><a:off x=\"" + std::to_string(x) + "\" y=\"" +
           std::to_string(y) + "\"/><a:ext cx=\"" + std::to_string(cx) + "\" cy=\"" + std::to_string(cy) +
           "\"/></a:xfrm><a:prstGeom prst=\"" + prst + "\"/><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill>"
           "</dsp:spPr>" + rest + "</dsp:sp>";
}

TEST(DiagramDrawing, ShapesScaledOutlinedAndLettered) {
    // Shapes reaching 144 pt drawn into 72 pt are halved; into 500 pt kept.
    const auto two = parse(drawing(shape("", 0, 0, 914400, 914400, "rect") + shape("", 914400, 0, 914400, 914400, "ellipse")));
    auto half = of<ShapeItem>(sr::drawing_shape_items(two, {}, {}, 72, 500));
    ASSERT_EQ(half.size(), 2u);
    EXPECT_FLOAT_EQ(half[1].rect[0], 36);
    EXPECT_FLOAT_EQ(half[1].rect[2], 36);
    EXPECT_EQ(half[1].kind, scribola_doc::graphic::ShapeKind::Ellipse);
    // There is room for more, but shapes are not enlarged: the second one stays at 72.
    auto kept = of<ShapeItem>(sr::drawing_shape_items(two, {}, {}, 500, 500));
    EXPECT_FLOAT_EQ(kept[1].rect[0], 72);
    // The shape tree is looked for below the root, never in the root itself.
    EXPECT_TRUE(sr::drawing_shape_items(*two.find("dsp:spTree"), {}, {}, 500, 500).empty());
    // A rotated rectangle is an outline turned about its centre; a turned
    // ellipse stays an unturned ellipse; a line is open and unfilled.
    const auto turned = parse(drawing(shape(" rot=\"5400000\"", 0, 0, 1270000, 635000, "rect") +
                                      shape(" rot=\"2700000\"", 0, 0, 127000, 127000, "ellipse") +
                                      shape("", 0, 0, 127000, 127000, "line")));
    auto items = sr::drawing_shape_items(turned, {}, {}, 1000, 1000);
    auto paths = of<PathItem>(items);
    ASSERT_EQ(paths.size(), 2u);
    ASSERT_EQ(paths[0].segs.size(), 5u);
    // The outline starts at the turned top left corner. From the centre it lies at (-50, -25); a
    // quarter turn clockwise makes that (25, -50), and adding the centre gives (75, -25). It may
    // lie outside the frame.
    const auto& m = std::get<scribola_doc::graphic::MoveSeg>(paths[0].segs[0].seg);
    EXPECT_NEAR(m.x, 75, 1e-3);
    EXPECT_NEAR(m.y, -25, 1e-3);
    EXPECT_TRUE(paths[0].fill.has_value());
    EXPECT_EQ(paths[1].segs.size(), 2u);
    EXPECT_FALSE(paths[1].fill.has_value());
    // The turned ellipse is the one shape item; the rectangle and the line became paths.
    EXPECT_EQ(of<ShapeItem>(items).size(), 1u);
    // Text: wrapped lines, centred vertically, white on a filled shape.
    const std::string body = "<dsp:txBody><a:bodyPr lIns=\"0\" tIns=\"0\" rIns=\"0\" bIns=\"0\"/><a:p><a:r>"
                             "<a:rPr sz=\"1000\"/><a:t>one two three</a:t></a:r></a:p></dsp:txBody>";
    auto lettered = sr::drawing_shape_items(parse(drawing(shape("", 0, 0, 635000, 1270000, "rect", body))), {}, {},
                                            1000, 1000);
    auto lines = of<TextItem>(lettered);
    // "one two" fills the width of 50, and "three" wraps. Two lines of 12 points take 24 of the
    // height of 100, so the first starts at (100 - 24) / 2 = 38.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "one two");
    EXPECT_EQ(lines[1].text, "three");
    EXPECT_FLOAT_EQ(lines[0].rect[1], 38);
    EXPECT_EQ(lines[0].color, (scribola_doc::props::Rgb{0xFF, 0xFF, 0xFF}));
    // A root without a shape tree gives an empty picture, not an error.
    EXPECT_TRUE(sr::drawing_shape_items(parse("<x/>"), {}, {}, 10, 10).empty());
}

TEST(DiagramDrawing, OurDiagramsAreDrawnFromTheirDrawingPart) {
    scribola_doc::smart_art::SmartArtSpec spec;
    spec.layout = scribola_doc::smart_art::SmartArtLayout::Process;
    spec.items = {{"Plan", 0}, {"Build", 0}, {"Ship", 0}};
    auto items = scribola_docx::smart_art::smart_art_items(spec, {}, 400, 200);
    for (const char* t : {"Plan", "Build", "Ship"})
        EXPECT_TRUE(has_text(items, t)) << t;
    // A diagram without items draws nothing.
    EXPECT_TRUE(scribola_docx::smart_art::smart_art_items({}, {}, 400, 200).empty());
}

// ---- frames of a document ----

std::string declarations() {
    // Declares each namespace the xml module knows, so a test document can use any of those
    // prefixes without naming it.
    std::string out;
    for (const auto& ns : xml::namespaces())
        out += std::string(" xmlns:") + std::string(ns.prefix) + "=\"" + std::string(ns.uri) + "\"";
    return out;
}

// Packs the content into a document with a single paragraph and reads it. The frames of a test are
// thus the objects of one paragraph in the order written, which graphic_at relies on. A row of
// rels is an id, a type and a target, with "External" as an optional fourth entry.
scribola_doc::Document read_doc(const std::string& content, std::vector<std::vector<std::string>> rels,
                                std::vector<std::pair<std::string, std::string>> parts) {
    parts.emplace_back("word/document.xml", "<w:document" + declarations() + "><w:body><w:p>" + content +
                                                "</w:p></w:body></w:document>");
    parts.emplace_back("word/_rels/document.xml.rels", read_support::rels_xml(rels));
    parts.emplace_back("_rels/.rels", read_support::package_rels());
    auto d = scribola_docx::read::read(read_support::package_zip(parts));
    // The text after the check is evaluated on failure alone, so error() is not called on a good
    // result. After a failure an empty document is returned, in which graphic_at finds nothing.
    EXPECT_TRUE(d) << d.error().text();
    return d ? std::move(*d) : scribola_doc::Document{};
}

// A chart or diagram frame of the given width (EMU) naming its part.
std::string frame(const std::string& data, const char* uri, long cx) {
    // The height is fixed at 1,270,000 EMU or 100 points; a width of 2,540,000 is 200 points.
    return "<w:r><w:drawing><wp:inline><wp:extent cx=\"" + std::to_string(cx) +
           "\" cy=\"1270000\"/><wp:docPr id=\"4\" name=\"c\"/><a:graphic><a:graphicData uri=\"" + uri + "\">" + data +
           "</a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

// Returns the address of the shared picture, so tests can compare two results to see whether
// frames share it. The pointer belongs to the document and must not outlive it. An index past the
// objects, or an object that is not a graphic, gives null.
const scribola_doc::drawing::Graphic* graphic_at(const scribola_doc::Document& d, std::size_t i) {
    for (const auto& b : d.body)
        if (const auto* p = b->para(); p && p->objects.size() > i)
            if (const auto* g = p->objects[i].as<scribola_doc::InlineObject::Graphic>())
                return g->graphic.get();
    return nullptr;
}

TEST(ChartFrames, LiteralPointsUntypedPointsAndShapeFrames) {
    const std::string dgm = " xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\"";
    // A slot without a text is an empty string, so gaps stay visible in the result: points 0 and 2
    // of three give "1", "" and "3". In the second row the later point without a value replaces
    // "a" with an empty text. A reference is not a literal and gives no slots.
    struct Case {
        const char* lit;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        // Slots from the count; idx 5 is past them; a later point of one index wins.
        {"<c:numLit><c:ptCount val=\"+3\"/><c:pt idx=\"0\"><c:v>1</c:v></c:pt><c:pt idx=\"2\"><c:v>3</c:v></c:pt>"
         "<c:pt idx=\"5\"><c:v>6</c:v></c:pt></c:numLit>",
         {"1", "", "3"}},
        {"<c:strLit><c:ptCount val=\"2\"/><c:pt idx=\"1\"><c:v>a</c:v></c:pt><c:pt idx=\"1\"/></c:strLit>", {"", ""}},
        // Without a count there are no slots, whatever the points.
        {"<c:numLit><c:pt idx=\"0\"><c:v>1</c:v></c:pt></c:numLit>", {}},
        {"<c:numRef><c:ptCount val=\"1\"/></c:numRef>", {}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(sr::literal_points(parse(std::string("<c:cat") + NS + ">" + c.lit + "</c:cat>")), c.want) << c.lit;
    }
    const auto huge = sr::literal_points(
        parse(std::string("<c:cat") + NS + "><c:numLit><c:ptCount val=\"100000\"/></c:numLit></c:cat>"));
    // The count in the markup is not taken at its word: 100,000 slots are cut to 4,001, so a small
    // file cannot ask for a huge list.
    EXPECT_EQ(huge.size(), 4001u);

    const auto pts = parse("<dgm:ptLst" + dgm +
                           "><dgm:pt modelId=\"1\" type=\"doc\"/><dgm:pt modelId=\"2\"/>text<dgm:cxn modelId=\"3\"/>"
                           "<dgm:pt modelId=\"4\" type=\"node\"/><dgm:pt modelId=\"5\"/><dgm:pt modelId=\"6\"/></dgm:ptLst>");
    // Joins the ids into one string to compare them in a single step; "256" below means the points
    // 2, 5 and 6.
    auto ids = [](const std::vector<const xml::El*>& els) {
        std::string out;
        for (const auto* e : els)
            out += std::string(e->attr("modelId").value_or("?"));
        return out;
    };
    // Points with a type are left out, even "node", and so are text and elements of another name.
    // The last argument is a limit: 2 stops after the points 2 and 5, and 0 gives nothing.
    EXPECT_EQ(ids(sr::untyped_children(pts.children, "dgm:pt", 101)), "256");
    EXPECT_EQ(ids(sr::untyped_children(pts.children, "dgm:pt", 2)), "25");
    EXPECT_EQ(ids(sr::untyped_children(pts.children, "dgm:cxn", 0)), "");

    // Shapes without a frame, or whose frame lacks its extent, are skipped.
    const auto tree = parse(drawing(shape("", 10, 20, 30, 40, "rect") + "<dsp:sp><dsp:txBody/></dsp:sp>" +
                                    "<dsp:sp><dsp:spPr><a:xfrm><a:off x=\"1\" y=\"1\"/></a:xfrm></dsp:spPr></dsp:sp>" +
                                    shape("", 50, 60, 70, 80, "ellipse")));
    // The frames point into this list, so it is filled completely before they are made; growing it
    // later could move its elements. The entries in turn point into the parsed tree, which must
    // stay alive.
    std::vector<sr::CollectedShape> shapes;
    for (const auto* sp : tree.find("dsp:spTree")->elements())
        shapes.push_back({sp, {}});
    const auto frames = sr::diagram_shape_frames(shapes);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].shape, &shapes[0]);
    // The index is 3 because the two skipped shapes keep their places in the list. The box has the
    // raw numbers of the markup, not scaled to points.
    EXPECT_EQ(frames[1].shape, &shapes[3]);
    EXPECT_EQ(frames[1].box.x, 50);
    EXPECT_EQ(frames[1].box.cy, 80);
}

TEST(ChartFrames, ChartsAndDiagramsFromFilesAreDrawnOnceEach) {
    constexpr const char* CHART = "http://schemas.openxmlformats.org/drawingml/2006/chart";
    constexpr const char* DIAGRAM = "http://schemas.openxmlformats.org/drawingml/2006/diagram";
    const std::string chart = "<c:chart r:id=\"rId9\"/>";
    // A chart as a spreadsheet writes it: references with caches, no literals.
    const std::string chart_xml =
        std::string("<c:chartSpace") + NS + "><c:chart><c:plotArea><c:barChart>"
        "<c:barDir val=\"col\"/><c:ser><c:tx><c:strRef><c:f>S!A1</c:f><c:strCache><c:pt idx=\"0\"><c:v>Units</c:v>"
        "</c:pt></c:strCache></c:strRef></c:tx><c:cat><c:strRef><c:f>S!B1</c:f><c:strCache><c:ptCount val=\"2\"/>"
        "<c:pt idx=\"0\"><c:v>North</c:v></c:pt><c:pt idx=\"1\"><c:v>South</c:v></c:pt></c:strCache></c:strRef>"
        "</c:cat><c:val><c:numRef><c:f>S!C1</c:f><c:numCache><c:ptCount val=\"2\"/><c:pt idx=\"0\"><c:v>4</c:v>"
        "</c:pt><c:pt idx=\"1\"><c:v>9</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser></c:barChart><c:catAx/>"
        "<c:valAx/></c:plotArea><c:legend/></c:chart></c:chartSpace>";
    const std::string diagram = "<dgm:relIds r:dm=\"rId20\" r:lo=\"rId21\" r:qs=\"rId22\" r:cs=\"rId23\"/>";
    // This data part does not name a drawing, so the drawing has to be found by the number 3 in
    // the file names.
    const std::string data3 = "<dgm:dataModel xmlns:dgm=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\">"
                              "<dgm:ptLst/></dgm:dataModel>";
    const std::string drawing3 =
        "<dsp:drawing xmlns:dsp=\"http://schemas.microsoft.com/office/drawing/2008/diagram\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><dsp:spTree><dsp:sp><dsp:spPr><a:xfrm>"
        "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"1270000\" cy=\"635000\"/></a:xfrm><a:prstGeom prst=\"roundRect\"/>"
        "</dsp:spPr><dsp:txBody><a:p><a:r><a:t>Step one</a:t></a:r></a:p></dsp:txBody></dsp:sp></dsp:spTree>"
        "</dsp:drawing>";
    // Eight frames, counted from 0: the same chart twice, then at half the width; a diagram; an
    // external chart; the diagram at half the width; a diagram whose data part is absent; and one
    // whose data part is just an XML declaration.
    auto d = read_doc(frame(chart, CHART, 2540000) + frame(chart, CHART, 2540000) + frame(chart, CHART, 1270000) +
                          frame(diagram, DIAGRAM, 2540000) + frame("<c:chart r:id=\"rId30\"/>", CHART, 2540000) +
                          frame(diagram, DIAGRAM, 1270000) + frame("<dgm:relIds r:dm=\"rId40\"/>", DIAGRAM, 2540000) +
                          frame("<dgm:relIds r:dm=\"rId42\"/>", DIAGRAM, 2540000),
                      {{"rId9", "chart", "charts/chart1.xml"},
                       {"rId20", "diagramData", "diagrams/data3.xml"},
                       {"rId24", "http://schemas.microsoft.com/office/2007/relationships/diagramDrawing",
                        "diagrams/drawing3.xml"},
                       {"rId30", "chart", "http://example.invalid/chart.xml", "External"},
                       {"rId40", "diagramData", "diagrams/data7.xml"},
                       {"rId41", "http://schemas.microsoft.com/office/2007/relationships/diagramDrawing",
                        "diagrams/drawing7.xml"},
                       {"rId42", "diagramData", "diagrams/data8.xml"},
                       {"rId43", "http://schemas.microsoft.com/office/2007/relationships/diagramDrawing",
                        "diagrams/drawing8.xml"}},
                      {{"word/charts/chart1.xml", chart_xml},
                       {"word/diagrams/data3.xml", data3},
                       {"word/diagrams/drawing3.xml", drawing3},
                       {"word/diagrams/drawing7.xml", drawing3},
                       {"word/diagrams/data8.xml", "<?xml version=\"1.0\"?>"},
                       {"word/diagrams/drawing8.xml", drawing3}});
    const auto* a = graphic_at(d, 0);
    const auto* b = graphic_at(d, 1);
    const auto* c = graphic_at(d, 2);
    ASSERT_TRUE(a && b && c);
    // Equal frames share one picture; another extent is drawn again.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // The chart is not one of our own, so there is no chart data, and the source markup is kept to
    // write it back.
    EXPECT_FALSE(a->chart);
    EXPECT_TRUE(a->source);
    // Name and categories come from the caches, as no literals are given. The values are 4 and 9,
    // so "10" is a tick of the value axis.
    for (const char* w : {"Units", "North", "South", "10"})
        EXPECT_TRUE(has_text(a->items, w)) << w;
    // The part was parsed for the first frame; the other extent is drawn
    // from what was kept of it, not from a tree that is gone.
    std::vector<GraphicItem> narrow;
    // The third frame is 1,270,000 EMU wide and high, so it must match a direct drawing at 100 by
    // 100.
    scribola_docx::chart_render::render_chart(narrow, *xml::parse(chart_xml), {}, 100, 100);
    EXPECT_TRUE(has_text(c->items, "Units"));
    EXPECT_EQ(c->items, narrow);
    EXPECT_TRUE(c->source);
    // A diagram whose data part names no drawing, is missing (6) or is not
    // well formed (7): found by its number and drawn; at a second extent,
    // drawn again.
    for (std::size_t i : {3, 5, 6, 7}) {
        const auto* dg = graphic_at(d, i);
        ASSERT_TRUE(dg);
        EXPECT_EQ(dg->kind, scribola_doc::graphic::GraphicKind::Diagram);
        EXPECT_TRUE(has_text(dg->items, "Step one")) << i;
        EXPECT_FALSE(dg->smart_art);
    }
    // The same diagram at another width has a picture of its own.
    EXPECT_NE(graphic_at(d, 3), graphic_at(d, 5));
    // An external chart relationship: no picture, the markup kept.
    const auto* ext = graphic_at(d, 4);
    ASSERT_TRUE(ext);
    EXPECT_TRUE(ext->items.empty());
    EXPECT_TRUE(ext->source);
}

// Kept chart and diagram frames go back through the builder of kept markup:
// a second frame of one chart has a copy of its own; a diagram carries its
// drawing part, named by its data part or found by its number, and the data
// part names the drawing by its new relationship.
TEST(ChartFrames, KeptFramesAreWrittenWithTheirParts) {
    constexpr const char* CHART = "http://schemas.openxmlformats.org/drawingml/2006/chart";
    constexpr const char* DIAGRAM = "http://schemas.openxmlformats.org/drawingml/2006/diagram";
    const std::string drawing_rel = "http://schemas.microsoft.com/office/2007/relationships/diagramDrawing";
    const std::string dgm = std::string(" xmlns:dgm=\"") + DIAGRAM + "\"";
    // This data part names its drawing by the relationship rId90. That id need not survive
    // writing, so the attribute has to follow the new one.
    const std::string named_data =
        "<dgm:dataModel" + dgm + " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:dsp=\"http://schemas.microsoft.com/office/drawing/2008/diagram\"><dgm:ptLst/><dgm:extLst><a:ext "
        "uri=\"http://schemas.microsoft.com/office/drawing/2008/diagram\"><dsp:dataModelExt relId=\"rId90\" "
        "minVer=\"http://schemas.openxmlformats.org/drawingml/2006/diagram\"/></a:ext></dgm:extLst></dgm:dataModel>";
    const std::string drawing =
        "<dsp:drawing xmlns:dsp=\"http://schemas.microsoft.com/office/drawing/2008/diagram\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><dsp:spTree><dsp:sp><dsp:spPr><a:xfrm>"
        "<a:off x=\"0\" y=\"0\"/><a:ext cx=\"1270000\" cy=\"635000\"/></a:xfrm><a:prstGeom prst=\"rect\"/>"
        "</dsp:spPr><dsp:txBody><a:p><a:r><a:t>Step one</a:t></a:r></a:p></dsp:txBody></dsp:sp></dsp:spTree>"
        "</dsp:drawing>";
    // The four relationship ids follow each other: data, layout, quick style, colours. The loop
    // below adds the relationships in the same order.
    auto relids = [](int n) {
        return "<dgm:relIds r:dm=\"rId" + std::to_string(n) + "\" r:lo=\"rId" + std::to_string(n + 1) + "\" r:qs=\"rId" +
               std::to_string(n + 2) + "\" r:cs=\"rId" + std::to_string(n + 3) + "\"/>";
    };
    std::vector<std::vector<std::string>> rels = {{"rId2", "chart", "charts/chart1.xml"}};
    std::vector<std::pair<std::string, std::string>> parts = {
        {"word/charts/chart1.xml", "<c:chartSpace" + std::string(NS) + "/>"}};
    // Two sets of diagram parts. Set 1 has a data part that names its drawing as rId90. Set 3 has
    // one that names none, so its drawing, rId64, is found by the number in its file name. The
    // data parts differ and are therefore added after the loop.
    for (auto [n, file, drawing_id] : {std::tuple{50, "1", "rId90"}, std::tuple{60, "3", "rId64"}}) {
        rels.push_back({"rId" + std::to_string(n), "diagramData", std::string("diagrams/data") + file + ".xml"});
        rels.push_back({"rId" + std::to_string(n + 1), "diagramLayout", std::string("diagrams/layout") + file + ".xml"});
        rels.push_back({"rId" + std::to_string(n + 2), "diagramQuickStyle", std::string("diagrams/quickStyle") + file + ".xml"});
        rels.push_back({"rId" + std::to_string(n + 3), "diagramColors", std::string("diagrams/colors") + file + ".xml"});
        rels.push_back({drawing_id, drawing_rel, std::string("diagrams/drawing") + file + ".xml"});
        parts.emplace_back(std::string("word/diagrams/layout") + file + ".xml", "<dgm:layoutDef" + dgm + "/>");
        parts.emplace_back(std::string("word/diagrams/quickStyle") + file + ".xml", "<dgm:styleDef" + dgm + "/>");
        parts.emplace_back(std::string("word/diagrams/colors") + file + ".xml", "<dgm:colorsDef" + dgm + "/>");
        parts.emplace_back(std::string("word/diagrams/drawing") + file + ".xml", drawing);
    }
    parts.emplace_back("word/diagrams/data1.xml", named_data);
    parts.emplace_back("[Content_Types].xml",
                       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Override "
                       "PartName=\"/word/diagrams/data1.xml\" "
                       "ContentType=\"application/vnd.openxmlformats-officedocument.drawingml.diagramData+xml\"/></Types>");
    parts.emplace_back("word/diagrams/data3.xml", "<dgm:dataModel" + dgm + "><dgm:ptLst/></dgm:dataModel>");
    const std::string chart = frame("<c:chart r:id=\"rId2\"/>", CHART, 2540000);
    auto d = read_doc(chart + chart + frame(relids(50), DIAGRAM, 2540000) + frame(relids(60), DIAGRAM, 2540000), rels,
                      parts);
    // The two chart frames must share one picture first, or the separate copies checked after
    // writing would prove nothing.
    ASSERT_EQ(graphic_at(d, 0), graphic_at(d, 1));

    auto written = scribola_docx::write::assemble_parts(d, scribola_docx::Flavor::Document);
    // Finds a written part by name and gives null when there is none. The pointer leads into the
    // written list, which must stay unchanged while it is used.
    auto part = [&](const std::string& name) -> const std::string* {
        for (const auto& [n, bytes] : written)
            if (n == name)
                return &bytes;
        return nullptr;
    };
    EXPECT_TRUE(part("word/charts/chart1.xml"));
    // The second frame of the chart gets its own part, with _2 added to the name.
    EXPECT_TRUE(part("word/charts/chart1_2.xml"));
    ASSERT_TRUE(part("word/diagrams/drawing1.xml"));
    ASSERT_TRUE(part("word/diagrams/drawing3.xml"));
    const std::string doc_rels = *part("word/_rels/document.xml.rels");
    const std::size_t target = doc_rels.find("Target=\"diagrams/drawing1.xml\"");
    ASSERT_NE(target, std::string::npos) << doc_rels;
    // Searches backwards from the target to the nearest Id attribute, which relies on Id standing
    // before Target in the same element. The 4 skips the characters Id=" so that the id itself is
    // cut out.
    const std::size_t id_at = doc_rels.rfind("Id=\"", target) + 4;
    const std::string new_id = doc_rels.substr(id_at, doc_rels.find('"', id_at) - id_at);
    ASSERT_TRUE(part("word/diagrams/data1.xml"));
    // The data part must now name the drawing by the id in the new relationships, or the link
    // inside the diagram would lead nowhere.
    EXPECT_NE(part("word/diagrams/data1.xml")->find("relId=\"" + new_id + "\""), std::string::npos)
        << new_id << "\n" << *part("word/diagrams/data1.xml");

    // Read back, the diagram found by its number is drawn from its drawing part again.
    auto bytes = scribola_docx::write::write_as(d, scribola_docx::Flavor::Document);
    ASSERT_TRUE(bytes);
    auto again = scribola_docx::read::read(*bytes);
    ASSERT_TRUE(again);
    // Index 3 is the diagram of set 3, whose data part names no drawing. Its picture comes back
    // only if the written file names still match by number.
    const auto* by_number = graphic_at(*again, 3);
    ASSERT_TRUE(by_number);
    EXPECT_TRUE(has_text(by_number->items, "Step one"));
}

TEST(ChartFrames, OurChartReadsBackAsItsDataAndPicture) {
    auto spec = scribola_doc::chart::ChartSpec::sample(scribola_doc::chart::ChartType::Pie);
    // The data read back is compared with this spec as a whole, so it must be in its settled form
    // before it is written.
    spec.sanitize();
    const std::string chart = "<c:chart r:id=\"rId9\"/>";
    const char* uri = "http://schemas.openxmlformats.org/drawingml/2006/chart";
    auto d = read_doc(frame(chart, uri, 2540000) + frame(chart, uri, 1270000), {{"rId9", "chart", "charts/chart1.xml"}},
                      {{"word/charts/chart1.xml", scribola_docx::chart_spec::chart_xml(spec)}});
    // Both extents keep the data and draw the picture at their own size.
    for (auto [i, w] : {std::pair<std::size_t, float>{0, 200}, {1, 100}}) {
        const auto* g = graphic_at(d, i);
        ASSERT_TRUE(g);
        ASSERT_TRUE(g->chart);
        EXPECT_EQ(*g->chart, spec);
        // Chart data that was recognised can produce the markup again, so no source is kept beside
        // it.
        EXPECT_FALSE(g->source);
        EXPECT_EQ(g->items, scribola_docx::chart_spec::chart_items(spec, {}, w, 100));
    }
}

TEST(ChartFrames, TheItemBudgetEndsThePicturesButNotTheMarkup) {
    // Ten series of 10,000 columns: each drawing costs some 600,000 items,
    // so the fifth size of the same chart finds the document's budget spent.
    std::string sers;
    // The values repeat from 1 to 7, and the points are literals. The category axis is deleted in
    // the markup below, so the pictures consist mainly of columns and not of labels.
    for (int k = 0; k < 10; ++k) {
        sers += "<c:ser><c:val><c:numLit><c:ptCount val=\"10000\"/>";
        for (int i = 0; i < 10000; ++i)
            sers += "<c:pt idx=\"" + std::to_string(i) + "\"><c:v>" + std::to_string(i % 7 + 1) + "</c:v></c:pt>";
        sers += "</c:numLit></c:val></c:ser>";
    }
    const std::string chart_xml = std::string("<c:chartSpace") + NS + "><c:chart><c:plotArea><c:barChart>" + sers +
                                  "</c:barChart><c:catAx><c:delete val=\"1\"/></c:catAx><c:valAx/></c:plotArea>"
                                  "</c:chart></c:chartSpace>";
    std::string body;
    // The widths are 12,700 EMU or one point apart. Equal widths would share a picture and cost
    // nothing more, so each frame needs its own to use up the budget.
    for (long cx : {2540000L, 2552700L, 2565400L, 2578100L, 2590800L})
        body += frame("<c:chart r:id=\"rId9\"/>", "http://schemas.openxmlformats.org/drawingml/2006/chart", cx);
    auto d = read_doc(body, {{"rId9", "chart", "charts/chart1.xml"}}, {{"word/charts/chart1.xml", chart_xml}});
    for (std::size_t i = 0; i < 4; ++i) {
        const auto* g = graphic_at(d, i);
        ASSERT_TRUE(g);
        // There are 100,000 columns, so a picture above that count has not been cut short among
        // them.
        EXPECT_GT(g->items.size(), 100'000u) << i;
    }
    const auto* last = graphic_at(d, 4);
    ASSERT_TRUE(last);
    // The fifth picture is left out as a whole rather than drawn in part, and the kept source
    // still lets the chart be written back.
    EXPECT_TRUE(last->items.empty());
    EXPECT_TRUE(last->source);
}

} // namespace chart_render_test
