// Our flex layout against a real browser: each case is written as HTML/CSS for headless
// Chromium and built as a tree for the layout engine, and every box is compared.
#include "flex_cases.hpp"
#include "layout.hpp"
#include "text_impl.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace gui;
using flexcase::Case;
using flexcase::Node;

namespace {

// `command -v` goes through the shell and exits with 0 only when it finds the program on PATH, so
// this looks the browser up without starting it.
bool have_chromium() {
    return std::system("command -v chromium >/dev/null 2>&1") == 0;
}

struct Box {
    float x = 0, y = 0, w = 0, h = 0;
};

// One browser start for all cases: boxes by case, in the page's node order.
std::vector<std::vector<Box>> browser_boxes(const std::vector<Case>& cases) {
    namespace fs = std::filesystem;
    // mkdtemp overwrites the six X characters in place, so the template has to be a writable
    // string. The page, the browser profile and the dumped DOM all go into this one directory, and
    // a single remove_all clears them.
    std::string tmpl = (fs::temp_directory_path() / "flex-browser-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        return {};
    fs::path dir = tmpl;
    {
        // The inner scope closes the stream, which flushes the page to disk before the browser
        // opens it.
        std::ofstream page(dir / "cases.html");
        page << flexcase::html_page(cases);
    }
    // A browser that hangs fails the test rather than holding CI up.
    std::string cmd = "timeout 120 chromium --headless --no-sandbox --disable-gpu --no-first-run "
                      "--user-data-dir='" +
                      (dir / "profile").string() + "' --dump-dom 'file://" +
                      (dir / "cases.html").string() + "' > '" + (dir / "dom.html").string() +
                      "' 2>/dev/null";
    // The exit status isn't looked at: a browser that fails or is stopped by the timeout shows up
    // below as a dump without the result marker.
    std::system(cmd.c_str());
    std::ifstream in(dir / "dom.html");
    std::stringstream dom;
    dom << in.rdbuf();
    std::error_code ec;
    fs::remove_all(dir, ec);
    std::string text = dom.str();
    auto start = text.find("<pre id=\"out\">");
    std::vector<std::vector<Box>> out(cases.size());
    // An empty result differs in size from the list of cases, and that is how SetUp recognises a
    // failed browser run.
    if (start == std::string::npos)
        return {};
    // 14 is the length of the opening pre tag searched for above, so parsing starts right after
    // it.
    std::istringstream lines(text.substr(start + 14));
    std::size_t ci, ni;
    Box b;
    // Each record is a case index, a node index and four numbers: `2 0 0 0 300 200` makes the root
    // of case 2 a 300 by 200 box at the origin. The loop ends at the first token that isn't a
    // number, such as the closing tag.
    while (lines >> ci >> ni >> b.x >> b.y >> b.w >> b.h) {
        if (ci < out.size()) {
            // Grows the case's list to fit the node index. A case without any record keeps an
            // empty list, which compare reports as a difference in node count.
            if (out[ci].size() <= ni)
                out[ci].resize(ni + 1);
            out[ci][ni] = b;
        }
    }
    return out;
}

// The engine's boxes for a case, relative to the root, in pre-order.
struct EngineRun {
    TextSystem& text;
    // A deque because the engine is handed pointers to these styles: emplace_back on a deque
    // leaves earlier elements where they are, while a vector could move them.
    std::deque<Style> styles;
    std::vector<LayoutId> ids; // by pre-order index
    std::vector<std::string> texts;

    // Adds the node's subtree to the engine and returns its id. The measuring callback keeps a
    // pointer to the node, so the case has to outlive the engine's compute call.
    LayoutId build(LayoutEngine& e, const Node& n, std::size_t& index) {
        // The index is claimed before the children are built, though the engine needs their ids
        // first. That keeps `ids` in pre-order, the order of flatten, hidden_nodes and the page.
        std::size_t mine = index++;
        ids.resize(std::max(ids.size(), mine + 1));
        if (!n.text.empty()) {
            const Node* leaf = &n;
            TextSystem* sys = &text;
            // Its baseline is its paragraph's, as the app's elements that lay text out have.
            LayoutId id = e.add_measured(
                &styles.emplace_back(),
                [leaf, sys](std::optional<float> kw, std::optional<float>, float aw, float) {
                    TextRun run;
                    run.len = leaf->text.size();
                    run.font.family = "DejaVu Sans";
                    TextLayoutParams p;
                    p.font_size = flexcase::font_size_of(*leaf);
                    p.line_height = flexcase::line_height_of(*leaf);
                    return measure_paragraph(*sys, leaf->text, {&run, 1}, p, true, kw, aw,
                                             nullptr);
                },
                &text);
            ids[mine] = id;
            return id;
        }
        std::vector<LayoutId> kids;
        for (auto& c : n.children)
            kids.push_back(build(e, c, index));
        LayoutId id = e.add(&styles.emplace_back(n.style), kids.data(), kids.size());
        ids[mine] = id;
        return id;
    }
};

struct Outcome {
    bool match = true;
    bool overlap = false; // siblings the browser keeps apart overlap here
    std::string message;
};

bool has_text(const Node& n) {
    if (!n.text.empty())
        return true;
    for (auto& c : n.children)
        if (has_text(c))
            return true;
    return false;
}

// Appends one flag per node in pre-order. `hidden` is passed by value, so a display of none
// reaches all descendants but not the siblings that follow.
void hidden_nodes(const Node& n, bool hidden, std::vector<bool>& out) {
    hidden = hidden || n.style.display == Display::None;
    out.push_back(hidden);
    for (auto& c : n.children)
        hidden_nodes(c, hidden, out);
}

// Both boxes must be larger than the tolerance and must intersect by more than it on both axes.
// With a tolerance of 0.5, a box ending at x = 10 and one starting at 9.8 don't overlap; with 0,
// boxes that merely touch don't either.
bool overlaps(const Box& a, const Box& b, float tol) {
    return a.w > tol && a.h > tol && b.w > tol && b.h > tol && a.x + a.w > b.x + tol &&
           b.x + b.w > a.x + tol && a.y + a.h > b.y + tol && b.y + b.h > a.y + tol;
}

// Pairs of in-flow siblings that overlap in `boxes`, by pre-order index.
void sibling_overlaps(const Node& n, std::size_t index, const std::vector<Box>& boxes, float tol,
                      std::vector<std::pair<std::size_t, std::size_t>>& out) {
    std::vector<std::size_t> kids;
    std::size_t next = index + 1;
    for (auto& c : n.children) {
        std::vector<const Node*> sub;
        flexcase::flatten(c, sub);
        // Absolute and undisplayed children are left out of the pairs, but their own children are
        // still visited and their subtrees still counted.
        if (c.style.position != Position::Absolute && c.style.display != Display::None)
            kids.push_back(next);
        sibling_overlaps(c, next, boxes, tol, out);
        // Skips the child's whole subtree: if the first child of node 0 has two leaves, it takes
        // indices 1 to 3 and the next child is 4.
        next += sub.size();
    }
    for (std::size_t a = 0; a < kids.size(); ++a)
        for (std::size_t b = a + 1; b < kids.size(); ++b)
            if (kids[a] < boxes.size() && kids[b] < boxes.size() &&
                overlaps(boxes[kids[a]], boxes[kids[b]], tol))
                out.emplace_back(kids[a], kids[b]);
}

// Text widths from Pango and from the browser differ by up to this much; boxes of cases with
// text are compared with it too.
constexpr float kTextTolerance = 2;

// Whether a text in the case ends up within that tolerance of a width where it breaks into
// another number of lines: there, the small difference in text widths between Pango and the
// browser decides the lines, and the case tells nothing about the layout.
bool near_a_break(TextSystem& text, const Case& c) {
    if (!has_text(c.root))
        return false;
    LayoutEngine engine;
    EngineRun run{text, {}, {}, {}};
    std::size_t index = 0;
    LayoutId root = run.build(engine, c.root, index);
    // These arguments have to stay the same as in compare, or the widths checked here would not be
    // the ones compared later.
    engine.compute(root, {c.width, c.height}, 16, {}, true, c.fill_height);
    std::vector<const Node*> nodes;
    flexcase::flatten(c.root, nodes);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i]->text.empty())
            continue;
        float w = engine.bounds(run.ids[i]).size.width;
        TextRun r;
        r.len = nodes[i]->text.size();
        r.font.family = "DejaVu Sans";
        TextLayoutParams p;
        p.font_size = flexcase::font_size_of(*nodes[i]);
        p.line_height = flexcase::line_height_of(*nodes[i]);
        // Returns the paragraph's height at a width, which stands for its number of lines since
        // font size and line height are fixed. Widths are clamped at 0 because subtracting the
        // tolerance can make a narrow one negative.
        auto lines = [&](float at) {
            return measure_paragraph(text, nodes[i]->text, {&r, 1}, p, true, std::max(0.f, at),
                                     std::max(0.f, at), nullptr)
                .height;
        };
        float here = lines(w);
        if (lines(w - kTextTolerance) != here || lines(w + kTextTolerance) != here)
            return true;
    }
    return false;
}

// Moves a case's width, a few pixels either way, off any that puts a text near a break.
void keep_off_breaks(TextSystem& text, Case& c) {
    // Each attempt starts again from this copy, so shifts don't add up.
    const Case original = c;
    for (int step = 1; step <= 30 && near_a_break(text, c); ++step) {
        // Integer division makes the shifts alternate and grow: 3, -3, 6, -6 and so on, up to 45
        // either way at steps 29 and 30.
        float shift = float((step + 1) / 2 * 3 * (step % 2 ? 1 : -1));
        c = original;
        c.width += shift;
        // A root with a fixed pixel width wouldn't follow the case's width, so it is moved by the
        // same amount.
        if (c.root.style.width.kind == Length::Kind::Px)
            c.root.style.width.value += shift;
    }
}

Outcome compare(TextSystem& text, const Case& c, const std::vector<Box>& expected) {
    LayoutEngine engine;
    EngineRun run{text, {}, {}, {}};
    std::size_t index = 0;
    LayoutId root = run.build(engine, c.root, index);
    engine.compute(root, {c.width, c.height}, 16, {}, true, c.fill_height);
    std::vector<Box> actual;
    for (LayoutId id : run.ids) {
        Bounds b = engine.bounds(id);
        actual.push_back({b.origin.x, b.origin.y, b.size.width, b.size.height});
    }
    std::vector<bool> hidden;
    hidden_nodes(c.root, false, hidden);
    float tol = has_text(c.root) ? kTextTolerance : 0.5f;
    Outcome o;
    std::ostringstream msg;
    // The loops below index both lists and `hidden` by the same node number, so they run only when
    // the counts agree.
    if (expected.size() != actual.size()) {
        o.match = false;
        msg << "the page has " << expected.size() << " nodes, the tree " << actual.size() << "\n";
    } else {
        for (std::size_t i = 0; i < actual.size(); ++i) {
            if (hidden[i])
                continue;
            const Box &e = expected[i], &a = actual[i];
            if (std::fabs(e.x - a.x) > tol || std::fabs(e.y - a.y) > tol ||
                std::fabs(e.w - a.w) > tol || std::fabs(e.h - a.h) > tol) {
                o.match = false;
                char buf[200];
                std::snprintf(buf, sizeof buf,
                              "  node %zu: browser (%.2f, %.2f, %.2f, %.2f), here (%.2f, %.2f, "
                              "%.2f, %.2f)\n",
                              i, double(e.x), double(e.y), double(e.w), double(e.h), double(a.x),
                              double(a.y), double(a.w), double(a.h));
                msg << buf;
            }
        }
        std::vector<std::pair<std::size_t, std::size_t>> here, there;
        // The two sides are judged differently on purpose: an overlap here has to exceed the
        // tolerance, while the slightest one in the browser excuses it. Both lists hold the lower
        // index first, so pairs can be compared directly.
        sibling_overlaps(c.root, 0, actual, tol, here);
        sibling_overlaps(c.root, 0, expected, 0, there);
        for (auto& p : here)
            if (std::find(there.begin(), there.end(), p) == there.end() && !hidden[p.first] &&
                !hidden[p.second]) {
                o.overlap = true;
                msg << "  nodes " << p.first << " and " << p.second
                    << " overlap here, not in the browser\n";
            }
    }
    if (!o.match || o.overlap)
        o.message = c.name + " " + flexcase::describe(c) + msg.str();
    return o;
}

// A case can match and still count as an overlap: with a tolerance of 0.5, edges that meet at 10
// in the browser may lie at 10.4 and 9.7 here. So `failures` can hold more entries than there are
// mismatches.
struct Tally {
    int matched = 0, total = 0, overlaps = 0;
    std::vector<std::string> failures;
    // No cases at all count as a full match, which also avoids dividing by zero.
    double rate() const { return total ? double(matched) / double(total) : 1; }
};

// Compares `count` cases starting at `from`. `cases` and `boxes` are parallel, and the range has
// to lie within both.
Tally run_all(TextSystem& text, const std::vector<Case>& cases,
              const std::vector<std::vector<Box>>& boxes, std::size_t from, std::size_t count) {
    Tally t;
    for (std::size_t i = from; i < from + count; ++i) {
        Outcome o = compare(text, cases[i], boxes[i]);
        ++t.total;
        t.matched += o.match;
        t.overlaps += o.overlap;
        if (!o.match || o.overlap)
            t.failures.push_back(o.message);
    }
    return t;
}

class FlexBrowser : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!have_chromium())
            return;
        // FLEX_BROWSER_SEED tries other random cases than the ones CI runs.
        const char* seed = std::getenv("FLEX_BROWSER_SEED");
        uint32_t offset = seed ? uint32_t(std::strtoul(seed, nullptr, 10)) : 0;
        table_ = flexcase::table_cases();
        random_ = flexcase::random_cases(20261217 + offset, 1000);
        views_ = flexcase::view_cases(4242 + offset, 1000);
        // Widths are settled before the cases are copied into `all`, so the page and the engine
        // get the same ones. Table cases are left as written.
        TextSystem text;
        for (auto* set : {&random_, &views_})
            for (Case& c : *set)
                keep_off_breaks(text, c);
        // The tests find their cases by offset, so this order of table, random and view cases must
        // agree with the ranges they pass to run_all.
        std::vector<Case> all = table_;
        all.insert(all.end(), random_.begin(), random_.end());
        all.insert(all.end(), views_.begin(), views_.end());
        boxes_ = browser_boxes(all);
        all_ = std::move(all);
    }
    void SetUp() override {
        // Skipping here, like the fatal assertion below, keeps the test body from running, so
        // run_all never indexes an empty `boxes_`.
        if (!have_chromium())
            GTEST_SKIP() << "chromium is not installed";
        ASSERT_EQ(boxes_.size(), all_.size()) << "the browser gave no boxes";
    }
    static void report(const char* what, const Tally& t, std::size_t shown) {
        std::printf("%s: %d of %d cases match (%.1f%%), %d with overlaps\n", what, t.matched,
                    t.total, 100 * t.rate(), t.overlaps);
        // Setting the variable to any value, even an empty one, lifts the limit on printed
        // failures.
        const char* all = std::getenv("FLEX_BROWSER_VERBOSE");
        for (std::size_t i = 0; i < t.failures.size() && (all || i < shown); ++i)
            std::printf("%s\n", t.failures[i].c_str());
    }
    static inline std::vector<Case> table_, random_, views_, all_;
    static inline std::vector<std::vector<Box>> boxes_;
    TextSystem text_;
};

TEST_F(FlexBrowser, TableCasesMatch) {
    // No mismatch is tolerated in the table: each failing case becomes a test failure of its own.
    Tally t = run_all(text_, all_, boxes_, 0, table_.size());
    report("table", t, 100);
    for (auto& f : t.failures)
        ADD_FAILURE() << f;
}

TEST_F(FlexBrowser, RandomCasesMatch) {
    Tally t = run_all(text_, all_, boxes_, table_.size(), random_.size());
    report("random", t, 5);
    // Of 1000 cases, 990 matches pass and 989 don't. The message is evaluated only on failure,
    // when the rate is below 1 and `failures` therefore has a first entry.
    EXPECT_GE(t.rate(), 0.99) << t.failures.front();
    // Overlaps get no such allowance: a single one fails the test.
    EXPECT_EQ(t.overlaps, 0);
}

TEST_F(FlexBrowser, ViewLikeCasesMatch) {
    // View cases come last in `all_`, after the table and the random ones.
    Tally t = run_all(text_, all_, boxes_, table_.size() + random_.size(), views_.size());
    report("view-like", t, 5);
    EXPECT_GE(t.rate(), 0.99) << t.failures.front();
    EXPECT_EQ(t.overlaps, 0);
}

} // namespace
