// The chart part written from a chart's data.
#include "scribola_docx/chart_spec.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "scribola_docx/chart_render.hpp"
#include "scribola_docx/xml.hpp"
#include "core_base/number.hpp"

namespace scribola_docx::chart_spec {

namespace {

using scribola_doc::chart::ChartType;

// Turns a ChartSpec into DrawingML chart markup, and can draw that markup at once. chart_xml
// appends to one string from top to bottom: title, plot with its series, axes, legend, then the
// background. The write_ helpers append complete elements to the same string, so the order of
// calls is the order in the document, and the chart schema fixes that order. Data goes in as
// literals, without references to a workbook. chart_items parses the finished text and passes it
// to render_chart, so what is drawn comes from the markup and not from the spec.
constexpr std::string_view CAT_AX = "500000001";
// The two ids tie a plot to its axes: the plot lists both, and each axis carries one as its own
// and names the other in c:crossAx. A scatter chart has two value axes, and its horizontal one
// takes CAT_AX.
constexpr std::string_view VAL_AX = "500000002";

void val(std::string& out, std::string_view name, std::string_view v) { xml::write_empty(out, name, {{"val", v}}); }

// The shortest decimal that reads back to the value, without an exponent.
std::string number_text(double v) {
    // Catches negative zero as well, since -0.0 == 0; to_chars would write it as "-0".
    if (v == 0)
        return "0";
    // Fixed notation gets long: the largest double has 309 digits and the smallest needs over 320
    // places after the point. Both fit in 512 bytes.
    char buf[512];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0");
}

// Reads a category text as a number, or gives none unless the whole text is a finite decimal.
// chart_xml uses it to choose between numeric and text x values.
std::optional<double> plain_decimal(const std::string& t) {
    if (t.empty() || std::isspace(static_cast<unsigned char>(t.front())) ||
        std::isspace(static_cast<unsigned char>(t.back())))
        return std::nullopt;
    // Words and other notations stop here: "nan", "0x10" and "1,000" stay texts, while "1e3" and
    // "-2.5" go on to the number reader.
    for (char c : t)
        if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E'))
            return std::nullopt;
    const auto v = core_base::number::read(t);
    // The right characters aren't enough: "1-2" is no number, and "1e999" is beyond the range of a
    // double.
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    return v;
}

} // namespace

// The category axis of bar, line and area charts. It takes CAT_AX and crosses VAL_AX, so it has to
// be paired with a value axis written under VAL_AX.
void write_cat_ax(std::string& out, std::string_view position) {
    xml::write_start(out, "c:catAx");
    val(out, "c:axId", CAT_AX);
    xml::write_start(out, "c:scaling");
    val(out, "c:orientation", "minMax");
    xml::write_end(out, "c:scaling");
    val(out, "c:delete", "0");
    val(out, "c:axPos", position);
    val(out, "c:majorTickMark", "none");
    val(out, "c:minorTickMark", "none");
    val(out, "c:tickLblPos", "nextTo");
    val(out, "c:crossAx", VAL_AX);
    val(out, "c:crosses", "autoZero");
    val(out, "c:auto", "1");
    val(out, "c:lblAlgn", "ctr");
    val(out, "c:lblOffset", "100");
    val(out, "c:noMultiLvlLbl", "0");
    xml::write_end(out, "c:catAx");
}

// Takes its own id and the crossing one as arguments because a scatter chart writes two value axes
// that cross each other. With `gridlines` set, the gridlines replace the axis's own line.
void write_val_ax(std::string& out, std::string_view id, std::string_view cross, std::string_view position,
                  bool gridlines, std::string_view cross_between) {
    xml::write_start(out, "c:valAx");
    val(out, "c:axId", id);
    xml::write_start(out, "c:scaling");
    val(out, "c:orientation", "minMax");
    xml::write_end(out, "c:scaling");
    val(out, "c:delete", "0");
    val(out, "c:axPos", position);
    if (gridlines)
        xml::write_empty(out, "c:majorGridlines");
    val(out, "c:majorTickMark", "none");
    val(out, "c:minorTickMark", "none");
    val(out, "c:tickLblPos", "nextTo");
    // A second test of the same flag, because the schema puts c:spPr after the tick settings and
    // c:majorGridlines before them. The noFill outline hides the axis line; labels and gridlines
    // stay.
    if (gridlines) {
        xml::write_start(out, "c:spPr");
        xml::write_start(out, "a:ln");
        xml::write_empty(out, "a:noFill");
        xml::write_end(out, "a:ln");
        xml::write_end(out, "c:spPr");
    }
    val(out, "c:crossAx", cross);
    val(out, "c:crosses", "autoZero");
    val(out, "c:crossBetween", cross_between);
    xml::write_end(out, "c:valAx");
}

// Writes the numbers with their positions. c:ptCount counts the blanks too, so {1, none, 3} gives
// a count of 3 and points with idx 0 and 2, and the later values keep their categories.
void write_num_lit(std::string& out, const std::vector<std::optional<double>>& values) {
    xml::write_start(out, "c:numLit");
    xml::write_text_element(out, "c:formatCode", {}, "General");
    val(out, "c:ptCount", std::to_string(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Infinity and NaN have no decimal form, so they become blanks like a missing value.
        if (!values[i] || !std::isfinite(*values[i]))
            continue;
        xml::write_start(out, "c:pt", {{"idx", std::to_string(i)}});
        xml::write_text_element(out, "c:v", {}, number_text(*values[i]));
        xml::write_end(out, "c:pt");
    }
    xml::write_end(out, "c:numLit");
}

// The text counterpart of write_num_lit: empty texts are left out but still counted, so the others
// keep their index.
void write_str_lit(std::string& out, const std::vector<std::string>& texts) {
    xml::write_start(out, "c:strLit");
    val(out, "c:ptCount", std::to_string(texts.size()));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].empty())
            continue;
        xml::write_start(out, "c:pt", {{"idx", std::to_string(i)}});
        xml::write_text_element(out, "c:v", {}, texts[i]);
        xml::write_end(out, "c:pt");
    }
    xml::write_end(out, "c:strLit");
}

// Builds the whole part in one pass. The kind decides the plot element, the extras of each series,
// the plot's closing settings and the axes; pie and doughnut get no axes.
std::string chart_xml(const scribola_doc::chart::ChartSpec& spec) {
    const ChartType k = spec.kind;
    const bool bar = k == ChartType::Column || k == ChartType::ColumnStacked || k == ChartType::Bar ||
                     k == ChartType::BarStacked;
    const bool stacked = k == ChartType::ColumnStacked || k == ChartType::BarStacked;
    const bool horizontal = k == ChartType::Bar || k == ChartType::BarStacked;
    const bool round = k == ChartType::Pie || k == ChartType::Doughnut;
    std::string_view plot = bar                          ? "c:barChart"
                            : k == ChartType::Line       ? "c:lineChart"
                            : k == ChartType::Area       ? "c:areaChart"
                            : k == ChartType::Pie        ? "c:pieChart"
                            : k == ChartType::Doughnut   ? "c:doughnutChart"
                                                         : "c:scatterChart";
    std::string out(xml::XML_DECLARATION);
    xml::write_start(out, "c:chartSpace",
                     {{"xmlns:c", "http://schemas.openxmlformats.org/drawingml/2006/chart"},
                      {"xmlns:a", "http://schemas.openxmlformats.org/drawingml/2006/main"},
                      {"xmlns:r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships"}});
    val(out, "c:roundedCorners", "0");
    xml::write_start(out, "c:chart");
    if (spec.title) {
        xml::write_start(out, "c:title");
        xml::write_start(out, "c:tx");
        xml::write_start(out, "c:rich");
        xml::write_empty(out, "a:bodyPr");
        xml::write_empty(out, "a:lstStyle");
        xml::write_start(out, "a:p");
        xml::write_start(out, "a:r");
        xml::write_text_element(out, "a:t", {}, *spec.title);
        xml::write_end(out, "a:r");
        xml::write_end(out, "a:p");
        xml::write_end(out, "c:rich");
        xml::write_end(out, "c:tx");
        val(out, "c:overlay", "0");
        xml::write_end(out, "c:title");
    }
    // Without a title this has to be 1, or an application may show a title of its own, such as the
    // name of a single series.
    val(out, "c:autoTitleDeleted", spec.title ? "0" : "1");
    xml::write_start(out, "c:plotArea");
    xml::write_empty(out, "c:layout");
    xml::write_start(out, plot);
    if (bar) {
        val(out, "c:barDir", horizontal ? "bar" : "col");
        val(out, "c:grouping", stacked ? "stacked" : "clustered");
    } else if (k == ChartType::Line || k == ChartType::Area) {
        val(out, "c:grouping", "standard");
    } else if (k == ChartType::Scatter) {
        val(out, "c:scatterStyle", "lineMarker");
    }
    // On a pie or doughnut the colour changes with each point, so the slices can be told apart;
    // elsewhere a series keeps one colour.
    val(out, "c:varyColors", round ? "1" : "0");
    // Scatter x values: numbers when every category is one, else the texts.
    std::optional<std::vector<std::optional<double>>> xs;
    // The choice is made once for all series, as they share the categories. {"1", "", "2.5"}
    // becomes 1, blank, 2.5, while {"1", "Q2"} stays text as a whole.
    if (k == ChartType::Scatter) {
        std::vector<std::optional<double>> v;
        bool all = true;
        for (const auto& c : spec.categories) {
            // An empty category is a blank x value and doesn't turn the list into texts; it still
            // takes a place, so later x values stay level with their y values.
            if (c.empty()) {
                v.emplace_back();
                continue;
            }
            auto d = plain_decimal(c);
            if (!d) {
                all = false;
                break;
            }
            v.emplace_back(*d);
        }
        if (all)
            xs = std::move(v);
    }
    for (std::size_t i = 0; i < spec.series.size(); ++i) {
        const auto& s = spec.series[i];
        const std::string n = std::to_string(i);
        xml::write_start(out, "c:ser");
        val(out, "c:idx", n);
        val(out, "c:order", n);
        // A series without a name gets no c:tx at all, not an empty one.
        if (!s.name.empty()) {
            xml::write_start(out, "c:tx");
            xml::write_text_element(out, "c:v", {}, s.name);
            xml::write_end(out, "c:tx");
        }
        // Per-kind settings that the schema places between the name and the data. Bars keep their
        // colour below zero, lines have no markers, and scatter points aren't joined because the
        // outline has no fill.
        if (bar) {
            val(out, "c:invertIfNegative", "0");
        } else if (k == ChartType::Line) {
            xml::write_start(out, "c:marker");
            val(out, "c:symbol", "none");
            xml::write_end(out, "c:marker");
        } else if (k == ChartType::Scatter) {
            xml::write_start(out, "c:spPr");
            xml::write_start(out, "a:ln", {{"w", "19050"}});
            xml::write_empty(out, "a:noFill");
            xml::write_end(out, "a:ln");
            xml::write_end(out, "c:spPr");
        }
        if (k == ChartType::Scatter) {
            xml::write_start(out, "c:xVal");
            if (xs)
                write_num_lit(out, *xs);
            else
                write_str_lit(out, spec.categories);
            xml::write_end(out, "c:xVal");
            xml::write_start(out, "c:yVal");
            write_num_lit(out, s.values);
            xml::write_end(out, "c:yVal");
        } else {
            xml::write_start(out, "c:cat");
            write_str_lit(out, spec.categories);
            xml::write_end(out, "c:cat");
            xml::write_start(out, "c:val");
            write_num_lit(out, s.values);
            xml::write_end(out, "c:val");
        }
        // Smoothing is turned off explicitly, since c:smooth is an element of line and scatter
        // series only and comes last in them.
        if (k == ChartType::Line || k == ChartType::Scatter)
            val(out, "c:smooth", "0");
        xml::write_end(out, "c:ser");
    }
    if (spec.data_labels) {
        xml::write_start(out, "c:dLbls");
        val(out, "c:showLegendKey", "0");
        val(out, "c:showVal", "1");
        val(out, "c:showCatName", "0");
        val(out, "c:showSerName", "0");
        val(out, "c:showPercent", "0");
        val(out, "c:showBubbleSize", "0");
        xml::write_end(out, "c:dLbls");
    }
    // Written inside the plot after its own settings, so each branch below calls it last.
    auto axis_ids = [&] {
        val(out, "c:axId", CAT_AX);
        val(out, "c:axId", VAL_AX);
    };
    if (bar) {
        val(out, "c:gapWidth", "150");
        // Full overlap puts the stacked pieces on one bar; without it each series would be shifted
        // sideways.
        if (stacked)
            val(out, "c:overlap", "100");
        axis_ids();
    } else if (k == ChartType::Line) {
        val(out, "c:marker", "1");
        axis_ids();
    } else if (k == ChartType::Area || k == ChartType::Scatter) {
        axis_ids();
    } else {
        val(out, "c:firstSliceAng", "0");
        if (k == ChartType::Doughnut)
            val(out, "c:holeSize", "50");
    }
    xml::write_end(out, plot);
    // Both scatter axes are value axes, with the ids swapped between the two calls so that each
    // crosses the other. Only the vertical one has gridlines.
    if (k == ChartType::Scatter) {
        write_val_ax(out, CAT_AX, VAL_AX, "b", false, "midCat");
        write_val_ax(out, VAL_AX, CAT_AX, "l", true, "midCat");
    } else if (!round) {
        // Horizontal bars swap the sides: categories go to the left and values to the bottom. The
        // ids stay the same.
        write_cat_ax(out, horizontal ? "l" : "b");
        write_val_ax(out, VAL_AX, CAT_AX, horizontal ? "b" : "l", true, "between");
    }
    xml::write_end(out, "c:plotArea");
    if (spec.legend) {
        using scribola_doc::chart::LegendPos;
        xml::write_start(out, "c:legend");
        val(out, "c:legendPos", *spec.legend == LegendPos::Left    ? "l"
                                : *spec.legend == LegendPos::Top   ? "t"
                                : *spec.legend == LegendPos::Bottom ? "b"
                                                                    : "r");
        val(out, "c:overlay", "0");
        xml::write_end(out, "c:legend");
    }
    val(out, "c:plotVisOnly", "1");
    // Points left out by write_num_lit show as gaps, not as zeros.
    val(out, "c:dispBlanksAs", "gap");
    xml::write_end(out, "c:chart");
    xml::write_start(out, "c:spPr");
    xml::write_start(out, "a:solidFill");
    val(out, "a:schemeClr", "bg1");
    xml::write_end(out, "a:solidFill");
    xml::write_start(out, "a:ln");
    xml::write_empty(out, "a:noFill");
    xml::write_end(out, "a:ln");
    xml::write_end(out, "c:spPr");
    xml::write_end(out, "c:chartSpace");
    return out;
}

std::vector<scribola_doc::graphic::GraphicItem> chart_items(const scribola_doc::chart::ChartSpec& spec,
                                                           const std::vector<scribola_doc::props::Rgb>& theme,
                                                           float width, float height) {
    std::vector<scribola_doc::graphic::GraphicItem> items;
    auto root = xml::parse(chart_xml(spec));
    // If the markup doesn't parse, the caller gets an empty list and no error.
    if (root)
        chart_render::render_chart(items, *root, theme, width, height);
    return items;
}

} // namespace scribola_docx::chart_spec
