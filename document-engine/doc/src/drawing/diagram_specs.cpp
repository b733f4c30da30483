// Chart and diagram descriptions: the kinds read from their ids, and the
// sample data and labels cleaned before they are laid out.
#include "scribola_doc/diagram_specs.hpp"

#include <algorithm>
#include <cmath>

#include "core_base/text.hpp"

namespace scribola_doc {

namespace {

namespace text = core_base::text;

// Folds only A to Z; bytes outside ASCII have to match exactly.
bool same_ascii_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto low = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return low(x) == low(y);
           });
}

// The index of the name is cast straight to the enum, so the name arrays have to stay in the order
// of the enum's values.
template <class E, std::size_t N>
std::optional<E> find_id(const std::array<std::string_view, N>& names, std::string_view id) {
    id = text::trim_white_space(id);
    for (std::size_t i = 0; i < N; ++i)
        if (same_ascii_case(names[i], id))
            return static_cast<E>(i);
    return std::nullopt;
}

bool control_char(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Drops trailing white space.
void trim_end(std::string& s) {
    // The trimmed view points into s, so its end, measured from the start of s, is the new length.
    // White space at the front stays: " ab " is cut to length 3.
    s.resize(text::trim_white_space(s).data() - s.data() + text::trim_white_space(s).size());
}

} // namespace

namespace chart {

std::optional<ChartType> chart_type_from_id(std::string_view id) {
    return find_id<ChartType>(chart_type_names, id);
}

std::optional<LegendPos> legend_pos_from_id(std::string_view id) {
    return find_id<LegendPos>(legend_pos_names, id);
}

ChartSpec ChartSpec::sample(ChartType kind) {
    ChartSpec s;
    s.kind = kind;
    s.legend = LegendPos::Bottom;
    auto series = [](std::string name, std::vector<double> v) {
        return ChartSeries{std::move(name), {v.begin(), v.end()}};
    };
    if (kind == ChartType::Pie || kind == ChartType::Doughnut) {
        // The slices run round the compass: North, East, South, West.
        s.categories = {"North", "East", "South", "West"};
        s.series = {series("Share", {38, 24, 21, 17})};
    } else if (kind == ChartType::Scatter) {
        s.categories = {"1", "2", "3", "4"};
        s.series = {series("Series 1", {2.1, 3.4, 3.0, 4.6}),
                    series("Series 2", {1.2, 1.9, 2.8, 3.1})};
    } else {
        s.categories = {"Q1", "Q2", "Q3", "Q4"};
        s.series = {series("Series 1", {3.2, 4.1, 3.6, 5.0}),
                    series("Series 2", {2.0, 2.7, 3.9, 3.3}),
                    series("Series 3", {1.5, 2.2, 2.4, 3.8})};
    }
    return s;
}

// Control characters become spaces first, so that those at either end are trimmed as well. Reading
// stops after 1020 characters, which bounds the work on a huge input. The cut to 255 may fall just
// behind a space, hence the second trim.
std::string clean_text(std::string_view t) {
    std::string s;
    std::size_t n = 0;
    for (std::size_t i = 0; i < t.size() && n < 1020; ++n) {
        auto d = text::utf8_decode(t, i);
        i += d.length;
        text::utf8_append(s, control_char(d.c) ? U' ' : d.c);
    }
    std::string out(text::trim_white_space(s));
    out = std::string(text::utf8_first(out, 255));
    trim_end(out);
    return out;
}

// Makes the data rectangular: afterwards the categories and each series have the same length n.
void ChartSpec::sanitize() {
    if (series.size() > 255)
        series.resize(255);
    // The longest of the categories and series sets the number of points. Series beyond 255 are
    // dropped before this, so their lengths do not count.
    std::size_t m = categories.size();
    for (const auto& s : series)
        m = std::max(m, s.values.size());
    const std::size_t n = std::min<std::size_t>(m, 4000);
    // Caps the cells at 100000 in all: 4000 points leave room for 25 series, 400 points for 250.
    // When m is not 0, n is at least 1, so the division has no zero divisor.
    const std::size_t limit = m == 0 ? 255 : std::min<std::size_t>(255, 100000 / n);
    if (series.size() > limit)
        series.resize(limit);
    // Surplus labels are cut before the cleaning to spare the work, and the resize after the loop
    // fills a short list up with empty labels.
    if (categories.size() > n)
        categories.resize(n);
    for (auto& c : categories)
        c = clean_text(c);
    categories.resize(n);
    for (auto& s : series) {
        s.name = clean_text(s.name);
        if (s.values.size() > n)
            s.values.resize(n);
        // A value that is not finite turns into a gap and not into a zero, and the resize below
        // pads short series with gaps too.
        for (auto& v : s.values)
            if (v && !std::isfinite(*v))
                v.reset();
        s.values.resize(n);
    }
    // A title with nothing left after cleaning is removed, so a title that is present always has
    // text.
    if (title) {
        title = clean_text(*title);
        if (title->empty())
            title.reset();
    }
}

// The copy is a temporary, so the call picks the overload for rvalues below and does not call
// itself again.
ChartSpec ChartSpec::sanitized() const& {
    return ChartSpec(*this).sanitized();
}

ChartSpec ChartSpec::sanitized() && {
    sanitize();
    return std::move(*this);
}

} // namespace chart

namespace smart_art {

namespace {

// Both title lists are matched by index with the name arrays and the enums, so all three have to
// keep the same order.
constexpr std::array<std::string_view, 8> LAYOUT_TITLES = {
    "Basic List",    "Basic Process", "Basic Cycle",  "Hierarchy",
    "Basic Pyramid", "Basic Radial",  "Basic Matrix", "Basic Venn"};
constexpr std::array<std::string_view, 7> COLOR_TITLES = {
    "Accent 1", "Accent 2", "Accent 3", "Accent 4", "Accent 5", "Accent 6", "Colorful"};

// Drops white space, hyphens and underscores and copies the other bytes unchanged, so
// "basic-process" and "Basic Process" differ only in case afterwards.
std::string squeezed(std::string_view t) {
    std::string out;
    for (std::size_t i = 0; i < t.size();) {
        auto d = text::utf8_decode(t, i);
        if (!text::is_white_space(d.c) && d.c != U'-' && d.c != U'_')
            out.append(t.substr(i, d.length));
        i += d.length;
    }
    return out;
}

// Accepts either an id or a title in any ASCII case. The input and the titles are squeezed, the
// ids are compared as they stand.
template <class E, std::size_t N>
std::optional<E> by_name(const std::array<std::string_view, N>& ids,
                         const std::array<std::string_view, N>& titles, std::string_view id) {
    std::string s = squeezed(id);
    for (std::size_t i = 0; i < N; ++i)
        if (same_ascii_case(s, ids[i]) || same_ascii_case(s, squeezed(titles[i])))
            return static_cast<E>(i);
    return std::nullopt;
}

} // namespace

// The short name "list" is tried first, since the squeezed title of that layout is "BasicList" and
// would not match it.
std::optional<SmartArtLayout> layout_from_id(std::string_view id) {
    if (same_ascii_case(squeezed(id), "list"))
        return SmartArtLayout::BasicList;
    return by_name<SmartArtLayout>(layout_names, LAYOUT_TITLES, id);
}

std::optional<SmartArtColors> colors_from_id(std::string_view id) {
    return by_name<SmartArtColors>(colors_names, COLOR_TITLES, id);
}

// The number beside each text is its depth in the outline. Flat layouts keep every item at 0,
// while Hierarchy and Radial place items below the first.
SmartArtSpec SmartArtSpec::sample(SmartArtLayout layout) {
    SmartArtSpec s;
    s.layout = layout;
    auto flat = [](std::initializer_list<const char*> texts) {
        std::vector<SmartArtItem> out;
        for (const char* t : texts)
            out.push_back({t, 0});
        return out;
    };
    switch (layout) {
    case SmartArtLayout::BasicList:
        s.items = flat({"Ideas", "Notes", "Drafts", "Edits", "Final"});
        break;
    case SmartArtLayout::Process:
    case SmartArtLayout::Cycle:
        s.items = flat({"Plan", "Build", "Test", "Ship"});
        break;
    case SmartArtLayout::Hierarchy:
        s.items = {{"Lead", 0},  {"Design", 1}, {"Sketches", 2},
                   {"Build", 1}, {"Code", 2},   {"Tests", 2}};
        break;
    case SmartArtLayout::Pyramid:
    case SmartArtLayout::Venn:
        s.items = flat({"People", "Process", "Tools"});
        break;
    case SmartArtLayout::Radial:
        s.items = {{"Goal", 0}, {"Plan", 1}, {"Build", 1}, {"Test", 1}, {"Ship", 1}};
        break;
    case SmartArtLayout::Matrix:
        s.items = flat({"Strengths", "Weaknesses", "Chances", "Risks"});
        break;
    }
    return s;
}

std::string clean_text(std::string_view t) {
    std::size_t i = 0;
    // Blanks and control characters at the front are skipped before counting starts, so they use
    // up none of the 255 characters.
    while (i < t.size()) {
        auto d = text::utf8_decode(t, i);
        if (!(d.c <= 0x20 || (d.c >= 0x7F && d.c <= 0x9F) || text::is_white_space(d.c)))
            break;
        i += d.length;
    }
    std::string out;
    for (std::size_t n = 0; i < t.size() && n < 255; ++n) {
        auto d = text::utf8_decode(t, i);
        i += d.length;
        text::utf8_append(out, control_char(d.c) ? U' ' : d.c);
    }
    trim_end(out);
    return out;
}

void SmartArtSpec::sanitize() {
    if (items.size() > 100)
        items.resize(100);
    std::uint8_t prev = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto& it = items[i];
        it.text = clean_text(it.text);
        // The first item is a root, and no item sits more than one level below the one before it,
        // or deeper than 7: levels 3, 0, 2, 5 become 0, 0, 1, 2. The rule uses the corrected level
        // of the previous item, so the items have to be handled in order.
        it.level = i == 0 ? 0 : std::min<std::uint8_t>({it.level, std::uint8_t(prev + 1), 7});
        prev = it.level;
    }
}

SmartArtSpec SmartArtSpec::sanitized() const& {
    return SmartArtSpec(*this).sanitized();
}

SmartArtSpec SmartArtSpec::sanitized() && {
    sanitize();
    return std::move(*this);
}

// Gives the index of each item's parent, or nothing for a root. last_at holds the latest item seen
// at each depth, and a parent is the latest item one depth up. The Hierarchy sample gives none, 0,
// 1, 0, 3, 3. Levels that jump are cut to one step here as well, so items that were not sanitized
// also work.
std::vector<std::optional<std::size_t>> SmartArtSpec::parents() const {
    std::vector<std::optional<std::size_t>> out;
    std::vector<std::size_t> last_at;
    std::size_t prev = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::size_t level = items[i].level;
        std::size_t eff = i == 0 ? 0 : std::min(level, prev + 1);
        if (level == 0 || eff == 0 || eff - 1 >= last_at.size())
            out.push_back(std::nullopt);
        else
            out.push_back(last_at[eff - 1]);
        if (last_at.size() <= eff)
            last_at.resize(eff + 1);
        // Entries deeper than eff are left stale, but they are overwritten before being read,
        // because the depth grows by at most one per item.
        last_at[eff] = i;
        prev = eff;
    }
    return out;
}

// The half-open range of items below item i, which ends at the first one that is not deeper. A
// leaf gives an empty range, and an index past the end gives {0, 0}. It compares the stored
// levels, not the cut ones that parents() works out, so the two agree on sanitized items.
std::pair<std::size_t, std::size_t> SmartArtSpec::descendants(std::size_t i) const {
    if (i >= items.size())
        return {0, 0};
    std::size_t end = i + 1;
    while (end < items.size() && items[end].level > items[i].level)
        ++end;
    return {i + 1, end};
}

} // namespace smart_art

} // namespace scribola_doc
