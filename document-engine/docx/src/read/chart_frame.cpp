// The editable form of a chart frame: kept only when our own chart writer
// gives back the very part it was read from.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "read/drawing.hpp"
#include "read/parts.hpp"
#include "scribola_doc/diagram_specs.hpp"
#include "scribola_docx/chart_spec.hpp"
#include "scribola_docx/xml.hpp"
#include "core_base/number.hpp"

namespace scribola_docx::read {

namespace {

using scribola_doc::chart::ChartSpec;
using scribola_doc::chart::ChartType;

// Only the text directly inside `el` is joined, blanks included; text inside child elements is
// left out.
std::string joined_text(const El& el) {
    std::string out;
    for (const auto& c : el.children)
        if (const std::string* t = c.text())
            out += *t;
    return out;
}

// The text pieces that are not only layout between elements. Blank means
// the XML white space (space, tab, CR, LF), the only kind a writer indents
// with; a piece of no-break or other Unicode spaces is content and counts.
std::string significant_text(const El& el) {
    std::string out;
    for (const auto& c : el.children)
        if (const std::string* t = c.text()) {
            bool blank = std::all_of(t->begin(), t->end(), [](char ch) {
                return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
            });
            // A piece goes in whole or not at all, so "a " and "a" still differ while an indent of
            // spaces and line feeds disappears.
            if (!blank)
                out += *t;
        }
    return out;
}

// The `val` of the first c:barDir among the children, as text.
std::optional<std::string> bar_direction(const std::vector<xml::Node>& children) {
    for (const auto& n : children)
        if (const El* e = n.element(); e && e->name == "c:barDir") {
            // The first c:barDir decides even when it has no `val`; a later one is not looked at.
            auto v = e->attr("val");
            return v ? std::optional<std::string>(std::string(*v)) : std::nullopt;
        }
    return std::nullopt;
}

// The stacked kind when the first c:grouping among the children is exactly
// "stacked"; percent-stacked, "standard" and none give the plain kind.
ChartType stacked_kind(const std::vector<xml::Node>& children, ChartType stacked, ChartType plain) {
    for (const auto& n : children)
        if (const El* e = n.element(); e && e->name == "c:grouping")
            return e->attr("val").value_or("") == "stacked" ? stacked : plain;
    return plain;
}

// A missing or unreadable count gives 0, which passes the size limits in `chart_spec_of`.
std::uint64_t point_count(const El& ser) {
    const El* pc = ser.find("c:ptCount");
    if (!pc)
        return 0;
    return parse_decimal_u32(pc->attr("val").value_or("")).value_or(0);
}

} // namespace

// Attribute order does not matter, child element order does. Text is compared as one string per
// element, so where it stands between the children is not seen. A tree nested more than 256 levels
// below the start counts as different, which also bounds the recursion.
bool tree_eq(const El& a, const El& b, std::size_t depth) {
    if (depth > 256 || a.name != b.name || a.attrs.size() != b.attrs.size())
        return false;
    // Attributes match by their exact names: "r:id" is not "id".
    for (const auto& attr : a.attrs) {
        // The counts are already equal, and XML allows a name once per element, so finding each
        // attribute of `a` in `b` is enough; no second pass from `b` is needed.
        auto other =
            std::find_if(b.attrs.begin(), b.attrs.end(), [&](const auto& kv) { return kv.first == attr.first; });
        if (other == b.attrs.end() || other->second != attr.second)
            return false;
    }
    if (significant_text(a) != significant_text(b))
        return false;
    auto ka = a.elements(), kb = b.elements();
    if (ka.size() != kb.size())
        return false;
    for (std::size_t i = 0; i < ka.size(); ++i)
        if (!tree_eq(*ka[i], *kb[i], depth + 1))
            return false;
    return true;
}

// The points by index, with an empty string for each index that has none: a count of 3 with points
// 0 "x" and 2 "z" gives "x", "", "z". Data without a literal child gives an empty list.
std::vector<std::string> literal_points(const El& data) {
    const El* lit = nullptr;
    for (const El* c : data.elements())
        if (c->name == "c:strLit" || c->name == "c:numLit") {
            lit = c;
            break;
        }
    std::vector<std::string> out;
    if (!lit)
        return out;
    std::uint32_t count = 0;
    // The cap comes before the resize, so a declared count of 4294967295 makes 4001 strings and no
    // more. It is one above the 4000 points `chart_spec_of` accepts.
    if (const El* pc = lit->child("c:ptCount"))
        count = std::min<std::uint32_t>(parse_decimal_u32(pc->attr("val").value_or("")).value_or(0), 4001);
    out.resize(count);
    for (const El* pt : lit->elements()) {
        if (pt->name != "c:pt")
            continue;
        // An index at or past the count is dropped; writing it would run off the end of `out`.
        auto idx = parse_decimal_u32(pt->attr("idx").value_or(""));
        if (!idx || *idx >= count)
            continue;
        // A later point of the same index wins, one without a value too.
        const El* v = pt->child("c:v");
        out[*idx] = v ? joined_text(*v) : std::string();
    }
    return out;
}

// The pointers point into `children`, so they hold only while that vector is unchanged. A limit of
// 0 gives an empty list.
std::vector<const El*> untyped_children(const std::vector<xml::Node>& children, std::string_view name,
                                        std::size_t limit) {
    std::vector<const El*> out;
    for (const auto& n : children) {
        if (out.size() >= limit)
            break;
        if (const El* e = n.element(); e && e->name == name && !e->attr("type"))
            out.push_back(e);
    }
    return out;
}

// Builds a spec from the tree, writes that spec out again and keeps it only when the result equals
// `root`. The reading can therefore be loose: whatever the spec cannot hold makes the two trees
// differ, and the answer is none.
std::optional<ChartSpec> chart_spec_of(const El& root) {
    const El* chart = root.child("c:chart");
    const El* plot = chart ? chart->child("c:plotArea") : nullptr;
    if (!plot)
        return std::nullopt;
    const El* type = nullptr;
    for (const El* c : plot->elements())
        if (c->name.size() > 4 && c->name.ends_with("Chart")) {
            // Only the first chart element of the plot is read; a second one beside it is left to
            // the final comparison.
            type = c;
            break;
        }
    if (!type)
        return std::nullopt;
    ChartSpec spec;
    if (type->name == "c:barChart") {
        // Direction "bar" with grouping "stacked" gives BarStacked. Any other direction, or none,
        // gives one of the column kinds.
        spec.kind = bar_direction(type->children) == "bar"
                        ? stacked_kind(type->children, ChartType::BarStacked, ChartType::Bar)
                        : stacked_kind(type->children, ChartType::ColumnStacked, ChartType::Column);
    } else if (type->name == "c:lineChart") {
        spec.kind = ChartType::Line;
    } else if (type->name == "c:areaChart") {
        spec.kind = ChartType::Area;
    } else if (type->name == "c:pieChart") {
        spec.kind = ChartType::Pie;
    } else if (type->name == "c:doughnutChart") {
        spec.kind = ChartType::Doughnut;
    } else if (type->name == "c:scatterChart") {
        spec.kind = ChartType::Scatter;
    } else {
        return std::nullopt;
    }
    std::vector<const El*> series;
    for (const El* c : type->elements())
        if (c->name == "c:ser") {
            series.push_back(c);
            if (series.size() > 255)
                return std::nullopt;
        }
    std::uint64_t points = 0;
    for (const El* s : series)
        points = std::max(points, point_count(*s));
    // Checked before any point is copied, to bound the work: 25 series of 4000 points make exactly
    // 100,000 and pass, 26 do not.
    if (points > 4000 || points * series.size() > 100'000)
        return std::nullopt;
    const bool scatter = spec.kind == ChartType::Scatter;
    // Categories come from the first series alone, as the spec has one list for all.
    if (!series.empty())
        if (const El* cat = series.front()->child(scatter ? "c:xVal" : "c:cat"))
            spec.categories = literal_points(*cat);
    for (const El* s : series) {
        scribola_doc::chart::ChartSeries out;
        if (const El* tx = s->child("c:tx"))
            if (const El* v = tx->child("c:v"))
                out.name = joined_text(*v);
        if (const El* vals = s->child(scatter ? "c:yVal" : "c:val"))
            for (const auto& t : literal_points(*vals)) {
                // A point that is not a finite number keeps its place as an empty value. Dropping
                // it would shift the later values onto the wrong categories.
                const auto d = core_base::number::read(t);
                if (d && std::isfinite(*d))
                    out.values.emplace_back(*d);
                else
                    out.values.emplace_back();
            }
        spec.series.push_back(std::move(out));
    }
    if (const El* title = chart->child("c:title"))
        if (const El* t = title->find("a:t"))
            spec.title = joined_text(*t);
    if (const El* legend = chart->child("c:legend")) {
        using scribola_doc::chart::LegendPos;
        const El* pos = legend->child("c:legendPos");
        auto v = pos ? pos->attr("val").value_or("") : std::string_view{};
        // Any other position, or none, reads as Right. Without a c:legend element the spec keeps
        // its default.
        spec.legend = v == "t" ? LegendPos::Top : v == "l" ? LegendPos::Left : v == "b" ? LegendPos::Bottom : LegendPos::Right;
    }
    // Only the text "1" switches the labels on; "true" does not.
    if (const El* labels = type->child("c:dLbls"))
        if (const El* show = labels->child("c:showVal"))
            spec.data_labels = show->attr("val").value_or("") == "1";
    // Cleaned before it is written, so the spec returned is the very one that was compared.
    spec = std::move(spec).sanitized();
    auto again = xml::parse(chart_spec::chart_xml(spec));
    if (!again || !tree_eq(*again, root, 0))
        return std::nullopt;
    return spec;
}

} // namespace scribola_docx::read
