/*
 * Builds flexbox layouts as trees of nodes and writes them out as one web page, so that a
 * browser's layout of the same trees can be measured. Cases come from a hand-written table or from
 * two seeded generators; each holds a root node and the space it is laid out in. html_page turns
 * them into nested elements styled through css_of, and a script in the page prints one rectangle
 * per element. Those lines number the nodes parent first, the order in which flatten lists them,
 * so case index and node index are enough to pair the two. describe prints the same tree in short
 * form for messages.
 */
#include "flex_cases.hpp"

#include "core_base/number.hpp"

#include <functional>
#include <sstream>

using namespace gui;

namespace flexcase {

namespace {

// CSS numbers have a point whatever the locale.
std::string num(float v) {
    return core_base::number::text(v, {core_base::number::Format::Form::General, 6});
}

// Gives a length as CSS text. A fraction is held as a part of one and written as a percentage, so
// 0.25 becomes "25%".
std::string len(const Length& l) {
    switch (l.kind) {
    case Length::Kind::Auto:
        return "auto";
    case Length::Kind::Px:
        return num(l.value) + "px";
    case Length::Kind::Rems:
        return num(l.value) + "rem";
    case Length::Kind::Fraction:
        return num(l.value * 100) + "%";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // that warns about unhandled enumerators can point here when one is added; the name functions
    // below follow the same pattern.
    return "auto";
}

const char* align_name(Align a) {
    switch (a) {
    case Align::Start:
        return "flex-start";
    case Align::End:
        return "flex-end";
    case Align::Center:
        return "center";
    case Align::Stretch:
        return "stretch";
    case Align::Baseline:
        return "baseline";
    }
    return "stretch";
}

const char* justify_name(Justify j) {
    switch (j) {
    case Justify::Start:
        return "flex-start";
    case Justify::End:
        return "flex-end";
    case Justify::Center:
        return "center";
    case Justify::SpaceBetween:
        return "space-between";
    case Justify::SpaceAround:
        return "space-around";
    case Justify::SpaceEvenly:
        return "space-evenly";
    }
    return "flex-start";
}

const char* overflow_name(Overflow o) {
    switch (o) {
    case Overflow::Visible:
        return "visible";
    case Overflow::Hidden:
        return "hidden";
    case Overflow::Scroll:
        return "scroll";
    }
    return "visible";
}

const char* direction_name(FlexDirection d) {
    switch (d) {
    case FlexDirection::Row:
        return "row";
    case FlexDirection::Column:
        return "column";
    case FlexDirection::RowReverse:
        return "row-reverse";
    case FlexDirection::ColumnReverse:
        return "column-reverse";
    }
    return "row";
}

// Only what differs from the initial values, so that failure messages stay short.
std::string css_short(const Style& s) {
    // Shared by the page and by describe. Whatever is left out here falls back to the browser's
    // initial value, so each test must skip a property only when its value equals that initial
    // value.
    std::ostringstream o;
    const Style d;
    if (s.display == Display::None)
        o << "display:none;";
    if (s.position == Position::Absolute)
        o << "position:absolute;";
    // The four-element arrays for insets, margins, paddings and borders all follow this order,
    // since one index picks both the side's name and its value.
    const char* sides[] = {"top", "right", "bottom", "left"};
    const Length* inset[] = {&s.inset.top, &s.inset.right, &s.inset.bottom, &s.inset.left};
    for (int i = 0; i < 4; ++i)
        if (!inset[i]->is_auto())
            o << sides[i] << ':' << len(*inset[i]) << ';';
    if (s.direction != d.direction)
        o << "flex-direction:" << direction_name(s.direction) << ';';
    if (s.wrap == FlexWrap::Wrap)
        o << "flex-wrap:wrap;";
    if (s.justify != d.justify)
        o << "justify-content:" << justify_name(s.justify) << ';';
    // Written whenever it is set, even to stretch. When align_self is unset nothing is written,
    // and the browser's auto then takes the parent's align-items.
    if (s.align_items)
        o << "align-items:" << align_name(*s.align_items) << ';';
    if (s.align_self)
        o << "align-self:" << align_name(*s.align_self) << ';';
    // The three go out together, because the CSS shorthand gives parts left out other values than
    // the initial ones: "flex:1" means a zero basis. A grow of 1 alone therefore becomes "flex:1 1
    // auto;".
    if (s.grow != 0 || s.shrink != 1 || !s.basis.is_auto())
        o << "flex:" << num(s.grow) << ' ' << num(s.shrink) << ' ' << len(s.basis) << ';';
    std::pair<const char*, const Length*> sizes[] = {
        {"width", &s.width},           {"height", &s.height},       {"min-width", &s.min_width},
        {"min-height", &s.min_height}, {"max-width", &s.max_width}, {"max-height", &s.max_height}};
    // Skipping auto is also needed for correct CSS: max-width and max-height have no auto value,
    // their initial value is none.
    for (auto [name, l] : sizes)
        if (!l->is_auto())
            o << name << ':' << len(*l) << ';';
    const Length* margin[] = {&s.margin.top, &s.margin.right, &s.margin.bottom, &s.margin.left};
    const Length* padding[] = {&s.padding.top, &s.padding.right, &s.padding.bottom,
                               &s.padding.left};
    const float border[] = {s.border_widths.top, s.border_widths.right, s.border_widths.bottom,
                            s.border_widths.left};
    for (int i = 0; i < 4; ++i) {
        // Margins are tested against zero, not against auto as the sizes are: an auto margin takes
        // up free space and has to reach the browser.
        if (!(*margin[i] == px(0)))
            o << "margin-" << sides[i] << ':' << len(*margin[i]) << ';';
        if (!(*padding[i] == px(0)))
            o << "padding-" << sides[i] << ':' << len(*padding[i]) << ';';
        // A width alone would have no effect, because a border whose style is none counts as 0
        // wide. Solid makes it take up space, and transparent keeps it unseen.
        if (border[i] != 0)
            o << "border-" << sides[i] << ':' << num(border[i]) << "px solid transparent;";
    }
    // The vertical gap lies between things stacked in rows, hence row-gap for gap_y and column-gap
    // for gap_x, whatever the flex direction.
    if (!(s.gap_y == px(0)))
        o << "row-gap:" << len(s.gap_y) << ';';
    if (!(s.gap_x == px(0)))
        o << "column-gap:" << len(s.gap_x) << ';';
    // The axes are written separately, yet they are linked in CSS: if one is hidden or scroll, a
    // visible one beside it computes to auto.
    if (s.overflow_x != Overflow::Visible)
        o << "overflow-x:" << overflow_name(s.overflow_x) << ';';
    if (s.overflow_y != Overflow::Visible)
        o << "overflow-y:" << overflow_name(s.overflow_y) << ';';
    return o.str();
}

// Writes one line per node, indented by two spaces a level, parent before children. A node with
// text counts as text and its style is not shown; any other prints its braces even if no property
// differs, so the shape of the tree stays visible.
void describe_node(const Node& n, int depth, std::ostringstream& o) {
    o << std::string(std::size_t(depth) * 2, ' ');
    if (!n.text.empty())
        o << "text \"" << n.text << "\" " << num(font_size_of(n)) << "px\n";
    else
        o << '{' << css_short(n.style) << "}\n";
    for (auto& c : n.children)
        describe_node(c, depth + 1, o);
}

// Emits exactly one element per node, a span for text and a div for a box. The node numbers in the
// page's output rest on this: a wrapper element added here would shift the index of every node
// after it.
void html_node(const Node& n, bool is_root, const Case& c, std::ostringstream& o) {
    if (!n.text.empty()) {
        // A size of 0 stands for the default, so the span inherits font size and line height from
        // the body. Otherwise both are written, as the body's line height is a fixed pixel value
        // and would not follow the font size.
        if (n.text_size > 0)
            o << "<span style=\"font-size:" << num(font_size_of(n))
              << "px;line-height:" << num(line_height_of(n)) << "px\">" << n.text << "</span>";
        else
            o << "<span>" << n.text << "</span>";
        // Text is a leaf: children of a node with text are not written.
        return;
    }
    o << "<div style=\"" << css_of(n.style, is_root, c) << "\">";
    for (auto& ch : n.children)
        html_node(ch, false, c, o);
    o << "</div>";
}

} // namespace

// Completes css_short with what a div needs to act as a node. Display is spelled out because a div
// is a block by default. Boxes that are not absolute become relative, which makes each the
// reference for its absolute children and lets its own insets shift it without changing the flow.
std::string css_of(const Style& s, bool is_root, const Case& c) {
    std::string out = s.display == Display::None ? "display:none;" : "display:flex;";
    if (s.position != Position::Absolute)
        out += "position:relative;";
    Style copy = s;
    // The display is already in the output. Resetting it in the copy keeps css_short from writing
    // "display:none;" a second time.
    copy.display = Display::Flex;
    // The root is given the space it is laid out in, as the window gives it.
    if (is_root) {
        // An explicit width or height of the root wins over the case's. When fill_height is false
        // an auto height stays auto, so the content decides it and percentage heights inside have
        // nothing definite to resolve against.
        if (copy.width.is_auto())
            copy.width = px(c.width);
        if (copy.height.is_auto() && c.fill_height)
            copy.height = px(c.height);
    }
    return out + css_short(copy);
}

// Appends the nodes parent first, then each child's subtree in turn, matching the order of
// elements in the page. The vector is not cleared first. The pointers refer into the tree itself,
// so it must outlive them, and adding or moving nodes can leave them dangling.
void flatten(const Node& n, std::vector<const Node*>& out) {
    out.push_back(&n);
    for (auto& c : n.children)
        flatten(c, out);
}

// Lays all cases out on one page, each in a positioned block of the case's exact size. Border-box
// sizing makes widths and heights include padding and border, and scroll bars are given no width
// so that scrolling boxes lose no room to them. Clipping a block does not change the rectangles
// measured inside it.
std::string html_page(const std::vector<Case>& cases) {
    std::ostringstream o;
    o << "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
         "*{box-sizing:border-box;scrollbar-width:none;}"
         "body{margin:0;font-family:'DejaVu Sans';font-size:"
      << num(kFontSize) << "px;line-height:" << num(kLineHeight)
      << "px;}"
         ".case{position:relative;overflow:hidden;margin-bottom:8px;}"
         "span{overflow-wrap:normal;white-space:normal;}"
         "</style></head><body>";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        o << "<div class=\"case\" style=\"width:" << num(c.width) << "px;height:" << num(c.height)
          << "px\">";
        html_node(c.root, true, c, o);
        o << "</div>";
    }
    // The script stands after the cases so that they exist when it runs. Each line reads: case
    // index, node index, x, y, width, height, with x and y relative to the case's block, since the
    // blocks are stacked down the page. The list begins with the root element and goes on through
    // its descendants in document order. A node under display none has no box: its rectangle is
    // all zeros, so its x and y carry only the negated offset of the block.
    o << "<pre id=\"out\"></pre><script>"
         "const lines=[];"
         "document.querySelectorAll('.case').forEach((c,ci)=>{"
         "const o=c.getBoundingClientRect();"
         "const all=[c.firstElementChild,...c.firstElementChild.querySelectorAll('*')];"
         "all.forEach((e,ni)=>{const r=e.getBoundingClientRect();"
         "lines.push(ci+' '+ni+' '+(r.x-o.x)+' '+(r.y-o.y)+' '+r.width+' '+r.height);});});"
         "document.getElementById('out').textContent=lines.join('\\n');"
         "</script></body></html>";
    return o.str();
}

// Starts the tree at depth 1, so the nodes are indented below the heading that gives the available
// space.
std::string describe(const Case& c) {
    std::ostringstream o;
    o << "in " << num(c.width) << " x " << num(c.height)
      << (c.fill_height ? "" : " (root height from content)") << ":\n";
    describe_node(c.root, 1, o);
    return o.str();
}

// ---- building cases ----

namespace {

// Display is set before f runs, so f has the last word and may choose None. f is called
// unconditionally and must hold a function; an empty std::function would throw. Pass none when
// there is nothing to set.
Node box(std::function<void(Style&)> f, std::vector<Node> children = {}) {
    Node n;
    n.style.display = Display::Flex;
    f(n.style);
    n.children = std::move(children);
    return n;
}
// Leaves the size at 0 unless one is given, which selects the default font size and line height.
Node text_node(std::string t, float size = 0) {
    Node n;
    n.text = std::move(t);
    n.text_size = size;
    return n;
}
// Sets no direction and relies on the initial one being a row. A caller's f may still turn it into
// a reversed row.
Node row(std::function<void(Style&)> f, std::vector<Node> children) {
    return box(f, std::move(children));
}
// The direction is set before f, so f can override it. Capturing f by reference is enough, because
// box calls the lambda before it returns.
Node column(std::function<void(Style&)> f, std::vector<Node> children) {
    return box(
        [&](Style& s) {
            s.direction = FlexDirection::Column;
            f(s);
        },
        std::move(children));
}
void none(Style&) {}
Case make(std::string name, float w, float h, Node root, bool fill_height = true) {
    Case c;
    c.name = std::move(name);
    c.width = w;
    c.height = h;
    c.fill_height = fill_height;
    c.root = std::move(root);
    return c;
}

} // namespace

// Each case isolates one rule of flex layout. The names appear as test labels, and the numbers are
// chosen so that breaking the rule changes a rectangle; change them only after working the case
// through again.
std::vector<Case> table_cases() {
    std::vector<Case> t;
    auto sized = [](float w, float h) {
        return box([=](Style& s) {
            s.width = px(w);
            s.height = px(h);
        });
    };
    // Both bases are 0, so the whole 400 is shared 1 to 3: 100 and 300.
    t.push_back(
        make("grow shares by factor", 400, 50,
             row(none, {box([](Style& s) { s.grow = 1; }), box([](Style& s) { s.grow = 3; })})));
    // Factors that add up to less than 1 hand out only that part of the space: each box gets 0.25
    // of 400, that is 100, and 200 stays empty.
    t.push_back(make(
        "fractional grow takes part of the space", 400, 50,
        row(none, {box([](Style& s) { s.grow = 0.25f; }), box([](Style& s) { s.grow = 0.25f; })})));
    // The fixed box leaves 300, or 150 for each of the others. The first stops at its maximum of
    // 50 and the second then takes the remaining 250.
    t.push_back(make("max limits growth and the rest is shared again", 400, 10,
                     row(none, {box([](Style& s) {
                                    s.grow = 1;
                                    s.max_width = px(50);
                                }),
                                box([](Style& s) { s.grow = 1; }), sized(100, 10)})));
    // The basis, not the width, is the starting size. With a rem of 16px the bases are 16 and 400,
    // 6 more than the 410 available. The item may shrink because its automatic minimum is the
    // smaller of its width and its content, here 0.
    t.push_back(make("sized item with content shrinks to its content", 410, 50,
                     row(none, {box(
                                    [](Style& s) {
                                        s.width = px(80);
                                        s.basis = rems(1);
                                    },
                                    {box(none)}),
                                sized(400, 10)})));
    // The inner row would have to shrink to 300, but its content's minimum is 400, so it stays
    // there and sticks out by 100.
    t.push_back(make("auto item keeps its content's minimum and overflows", 300, 50,
                     row(none, {row(none, {sized(400, 10)})})));
    // Starts at a basis of 0 and cannot grow, yet ends at 150, the least its content allows.
    t.push_back(make("content minimum holds without overflow", 600, 50,
                     row(none, {box(
                                   [](Style& s) {
                                       s.grow = 0;
                                       s.basis = px(0);
                                   },
                                   {sized(150, 10)})})));
    // Equal shares would be 100 each. The first cannot go below 150, so it is fixed there and the
    // second gets the remaining 50.
    t.push_back(make("flex_1 siblings keep their content's minimum", 200, 50,
                     row(none, {box(
                                    [](Style& s) {
                                        s.grow = 1;
                                        s.basis = relative(0);
                                    },
                                    {sized(150, 10)}),
                                box(
                                    [](Style& s) {
                                        s.grow = 1;
                                        s.basis = relative(0);
                                    },
                                    {sized(30, 10)})})));
    // The bases are 100 and 290, which is 100 too much. Each loses in proportion to its base, 100
    // × 100/390 or about 25.6 for the first, leaving about 74.4 and 215.6.
    t.push_back(make("column items shrink by their bases", 100, 290,
                     column(none, {box([](Style& s) { s.height = px(100); }),
                                   box([](Style& s) { s.basis = relative(1); })})));
    // Hiding x turns y into auto, so the item scrolls on both axes and its minimum height is 0. It
    // shrinks to 100 in spite of 300 of content.
    t.push_back(make(
        "clipping in the other axis removes the automatic minimum", 100, 100,
        column(none, {box([](Style& s) { s.overflow_x = Overflow::Hidden; }, {sized(10, 300)})})));
    t.push_back(make("text basis is its one-line width", 160, 50,
                     row(none, {text_node("aktualizace 12:45 Hledat")})));
    t.push_back(make("text never breaks inside a word", 120, 60,
                     row([](Style& s) { s.gap_x = px(8); },
                         {sized(40, 40), text_node("Nepřečtené zprávy"), text_node("12:45")})));
    t.push_back(make("label beside a growing input", 100, 40,
                     row(none, {text_node("Search"), box([](Style& s) {
                                    s.grow = 1;
                                    s.height = px(20);
                                })})));
    // The width of 10 includes the padding, but a box cannot be smaller than its padding, so it
    // becomes 20 wide.
    t.push_back(make("padding is the least size", 400, 50, row(none, {box([](Style& s) {
                                                                   s.width = px(10);
                                                                   s.padding.right = px(20);
                                                               })})));
    // Vertical padding in percent also refers to the width: 10% of 600 is 60, not 40 from the
    // height. That exceeds the height of 20, so the box becomes 60 high.
    t.push_back(make("percentage padding resolves against the width", 600, 400,
                     row([](Style& s) { s.align_items = Align::Start; }, {box([](Style& s) {
                             s.height = px(20);
                             s.width = px(20);
                             s.padding.top = percent(10);
                         })})));
    // 270 has to fit into 240. The weights leave padding out: 80 for the first box, 170 for the
    // second. The first loses 30 × 80/250 = 9.6 and ends at 90.4, the second ends at 149.6.
    t.push_back(make("shrink weights inner base sizes", 240, 50,
                     row(none, {box([](Style& s) {
                                    s.width = px(100);
                                    s.padding.right = px(20);
                                }),
                                box([](Style& s) { s.basis = px(170); })})));
    // Growth is counted from the base size of 0: half of 710 gives 355, which already meets the
    // minimum. Starting from 200 would give 455.
    t.push_back(make("min applies after the base size", 710, 50, row(none, {box([](Style& s) {
                                                                         s.grow = 0.5f;
                                                                         s.min_width = px(200);
                                                                     })})));
    // The auto margin takes all 400 of the height, so the empty box lies at the bottom edge with
    // height 0.
    t.push_back(make("cross auto margin pushes and does not stretch", 600, 400,
                     row(none, {box([](Style& s) { s.margin.top = auto_length(); })})));
    // In a column the left and right margins lie on the cross axis. They share the spare 500
    // equally, which puts the box at x 250.
    t.push_back(make("main auto margins centre", 600, 400, column(none, {box([](Style& s) {
                                                                      s.width = px(100);
                                                                      s.height = px(20);
                                                                      s.margin.left = auto_length();
                                                                      s.margin.right =
                                                                          auto_length();
                                                                  })})));
    // The margin swallows the whole 500 left over, so nothing remains to be centred: the boxes
    // stand at 0 and 550.
    t.push_back(
        make("main auto margin takes space before justify", 600, 100,
             row([](Style& s) { s.justify = Justify::Center; }, {sized(50, 10), box([](Style& s) {
                                                                     s.width = px(50);
                                                                     s.margin.left = auto_length();
                                                                 })})));
    t.push_back(make("container content ignores item bases", 600, 100,
                     row([](Style& s) { s.align_items = Align::Start; },
                         {row(none, {box([](Style& s) { s.basis = px(50); })})})));
    // Without insets the box stands where it would as the sole item: against the end at x 570, and
    // centred at y 190.
    t.push_back(make("absolute child takes its static position from alignment", 600, 400,
                     row(
                         [](Style& s) {
                             s.align_items = Align::Center;
                             s.justify = Justify::End;
                         },
                         {box([](Style& s) {
                             s.position = Position::Absolute;
                             s.width = px(30);
                             s.height = px(20);
                         })})));
    // The insets alone would make it 600 wide. The maximum cuts that to 80, and the box stays at
    // the left inset.
    t.push_back(make("absolute child with both insets obeys max", 600, 400,
                     row(none, {box([](Style& s) {
                             s.position = Position::Absolute;
                             s.inset.left = px(0);
                             s.inset.right = px(0);
                             s.max_width = px(80);
                         })})));
    // 75% of 400 is 300, and another 160 does not fit beside it. The two lines share the height of
    // 540 evenly, 270 each.
    t.push_back(make("wrapped lines stretch to a definite cross size", 400, 540,
                     row([](Style& s) { s.wrap = FlexWrap::Wrap; },
                         {box([](Style& s) { s.basis = percent(75); }),
                          box([](Style& s) { s.width = px(160); })})));
    // All three would need 380, so the third box wraps. The row's height follows from its lines:
    // 20 + 10 + 20 = 50.
    t.push_back(make("wrapping row in an auto-height column", 300, 400,
                     column([](Style& s) { s.align_items = Align::Start; },
                            {row(
                                [](Style& s) {
                                    s.wrap = FlexWrap::Wrap;
                                    s.gap_x = s.gap_y = px(10);
                                },
                                {sized(120, 20), sized(120, 20), sized(120, 20)})})));
    // Items start from the right edge, and the right margin comes first: 450 - 10 - 50 puts the
    // box at x 390.
    t.push_back(
        make("reversed row puts margins on the other side", 450, 50,
             row([](Style& s) { s.direction = FlexDirection::RowReverse; }, {box([](Style& s) {
                     s.width = px(50);
                     s.margin.right = px(10);
                 })})));
    // The final false leaves the root's height to its content. Nothing above the inner box is then
    // definite, so its 50% acts as auto and the empty box has height 0.
    t.push_back(
        make("percentage height of an indefinite parent is auto", 540, 100,
             row(none, {box([](Style& s) { s.align_self = Align::Center; }, {box([](Style& s) {
                                s.height = percent(50);
                                s.width = px(10);
                            })})}),
             false));
    // Shrink has to be 0, or the box would simply become 100 wide. At 160 it starts at x -30 and
    // ends 30 past the right edge.
    t.push_back(make("centred overflow spills both ways", 100, 50,
                     row([](Style& s) { s.justify = Justify::Center; }, {box([](Style& s) {
                             s.width = px(160);
                             s.shrink = 0;
                         })})));
    // The first box is drawn at 7, 5 while the second still stands at x 50, as if the first had
    // not moved.
    t.push_back(make("relative offsets move without changing the flow", 300, 50,
                     row(none, {box([](Style& s) {
                                    s.width = px(50);
                                    s.inset.left = px(7);
                                    s.inset.top = px(5);
                                }),
                                sized(50, 10)})));
    t.push_back(make("display none takes no space", 300, 50,
                     row(none, {box([](Style& s) {
                                    s.width = px(50);
                                    s.display = Display::None;
                                }),
                                sized(50, 10)})));
    t.push_back(make("centred text in a column", 300, 100,
                     column([](Style& s) { s.align_items = Align::Center; },
                            {text_node("Nothing here yet"), text_node("A longer line of text "
                                                                      "that has to wrap here")})));
    // Absolute boxes between insets that leave too little room.
    auto absolute = [](std::function<void(Style&)> f) {
        return box([f](Style& s) {
            s.position = Position::Absolute;
            s.width = px(30);
            s.border_widths = {4, 4, 4, 4};
            f(s);
        });
    };
    // An absolute child adds nothing to its parent's size, so the inner row is 0 high. Insets of
    // 20 and 0 then leave a room of -20.
    t.push_back(make("insets that cross put an aligned box's end at the start inset", 300, 100,
                     row(none, {row(
                                   [](Style& s) {
                                       s.width = px(60);
                                       s.align_self = Align::End;
                                   },
                                   {absolute([](Style& s) {
                                       s.inset.top = px(20);
                                       s.inset.bottom = px(0);
                                       s.align_self = Align::End;
                                   })})})));
    // The insets leave 100 - 25 - 20 = 55 for a box of 80. Placed at the top inset it would end at
    // 105, past the parent's edge at 100. The next case has the same numbers without an alignment
    // and does end there.
    t.push_back(make("an aligned box taller than its insets' room stays in its parent", 300, 100,
                     row(none, {absolute([](Style& s) {
                         s.inset.top = px(25);
                         s.inset.bottom = px(20);
                         s.height = px(80);
                         s.align_self = Align::Stretch;
                     })})));
    t.push_back(make("a box without alignment overflows its insets' room at the end", 300, 100,
                     row(none, {absolute([](Style& s) {
                         s.inset.top = px(25);
                         s.inset.bottom = px(20);
                         s.height = px(80);
                     })})));
    // The room is 40 for a box of 90. The two auto margins split the missing 50 into -25 each,
    // which puts the top at 30 - 25 = 5.
    t.push_back(make("vertical auto margins centre a box taller than its insets' room", 300, 100,
                     row(none, {absolute([](Style& s) {
                         s.inset.top = px(30);
                         s.inset.bottom = px(30);
                         s.height = px(90);
                         s.margin = {Length{}, px(0), Length{}, px(0)};
                     })})));
    // A wrapping column's width is that of its lines side by side.
    t.push_back(make("an absolute wrapping column is as wide as its lines", 300, 200,
                     row(none, {column(
                                   [](Style& s) {
                                       s.position = Position::Absolute;
                                       s.wrap = FlexWrap::Wrap;
                                       s.height = px(50);
                                       s.gap_x = px(10);
                                   },
                                   {sized(20, 40), sized(30, 40), sized(40, 40)})})));
    // The column has no height of its own. Only the 60 it gets by stretching makes the second box
    // of 40 start a new line.
    t.push_back(make("a wrapping column stretched in a row breaks at the row's height", 300, 60,
                     row(none, {column([](Style& s) { s.wrap = FlexWrap::Wrap; },
                                       {sized(20, 40), sized(30, 40)}),
                                sized(20, 10)})));
    // Shrink 0 is the point here: the basis of 80 counts towards the inner row's least width,
    // whereas the shrinkable basis in the case on container content does not.
    t.push_back(make("an item that does not shrink keeps its basis in a min-content width", 300,
                     60,
                     row(none, {row(
                                   [](Style& s) {
                                       s.width = px(10);
                                       s.wrap = FlexWrap::Wrap;
                                   },
                                   {row([](Style& s) { s.align_self = Align::Start; },
                                        {box([](Style& s) {
                                             s.basis = px(80);
                                             s.shrink = 0;
                                         }),
                                         sized(20, 10)})})})));
    // Baselines: texts of several sizes meet on them, boxes without text on their bottom
    // margin edge, containers on their first text's.
    auto on_baseline = [](Style& s) { s.align_items = Align::Baseline; };
    // Wraps an item in a box of fixed width, so that where lines break does not depend on how wide
    // a text is measured.
    auto wide = [](float w, Node child) {
        return box([=](Style& s) { s.width = px(w); }, {std::move(child)});
    };
    t.push_back(make("texts of three sizes and a box meet on one baseline", 400, 100,
                     row(on_baseline, {text_node("Den", 20), text_node("úterý", 12),
                                       sized(19, 19), text_node("28", 28)})));
    // (A bottom margin is left out: the box stands on its margin edge here, as pictures in
    // lines of text do, where the browser puts its border edge on the baseline.)
    t.push_back(make("a box with a top margin stands on the baseline", 400, 100,
                     row(on_baseline, {text_node("Den", 16), box([](Style& s) {
                                           s.width = px(19);
                                           s.height = px(19);
                                           s.margin.top = px(3);
                                       })})));
    // Padding of 5 and a border of 2 put the column's baseline 7 lower than that of its first text
    // on its own. The larger second text has no say in it.
    t.push_back(make("a padded column has its first text's baseline", 400, 100,
                     row(on_baseline, {column(
                                           [](Style& s) {
                                               s.padding = Edges<Length>::all(px(5));
                                               s.border_widths = Edges<float>::all(2);
                                           },
                                           {text_node("první", 12), text_node("druhý", 24)}),
                                       text_node("vedle", 20)})));
    // Two boxes of 100 fit into 220 and a third does not, so sizes 20 and 12 share the first
    // line's baseline, 12 and 28 the second's.
    t.push_back(make("each wrapped line meets on a baseline of its own", 220, 200,
                     row(
                         [](Style& s) {
                             s.align_items = Align::Baseline;
                             s.wrap = FlexWrap::Wrap;
                         },
                         {wide(100, text_node("Po", 20)), wide(100, text_node("Út", 12)),
                          wide(100, text_node("St", 12)), wide(100, text_node("Čt", 28))})));
    // Only the two text boxes take part in the baseline. The fixed box keeps the container's end
    // alignment and, at 50 high, adds to the line without moving their baseline.
    t.push_back(make("items aligned on their own baselines among others", 300, 100,
                     row([](Style& s) { s.align_items = Align::End; },
                         {box([](Style& s) { s.align_self = Align::Baseline; },
                              {text_node("Den", 20)}),
                          box([](Style& s) { s.align_self = Align::Baseline; },
                              {text_node("noc", 12)}),
                          sized(10, 50)})));
    t.push_back(make("auto margins keep an item out of the baseline", 300, 100,
                     row(on_baseline, {text_node("Den", 20), box([](Style& s) {
                                           s.width = px(10);
                                           s.height = px(10);
                                           s.margin.top = auto_length();
                                       }),
                                       text_node("noc", 12)})));
    // A column's cross axis is horizontal, where texts have no common baseline to meet on, so the
    // alignment falls back to start.
    t.push_back(make("a column places baseline items at its start", 300, 200,
                     column(on_baseline, {text_node("Den", 20), text_node("noc", 12)})));
    return t;
}

// ---- random cases ----

namespace {

// All random values come from one engine, so a seed fixes the whole sequence of draws. Adding,
// removing or reordering a draw changes everything generated after it. The standard fixes the
// engine's output but not that of the distributions, so another standard library may build other
// cases from the same seed.
struct Gen {
    std::mt19937 rng;
    explicit Gen(uint32_t seed) : rng(seed) {}
    float uniform() { return std::uniform_real_distribution<float>(0, 1)(rng); }
    bool chance(float p) { return uniform() < p; }
    // Gives 0 to n - 1, as the distribution includes both ends. n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    // Picks a multiple of s above lo, with hi included when the range divides evenly: step(0, 20,
    // 5) has 4 steps and gives 0, 5, 10, 15 or 20.
    float step(float lo, float hi, float s) {
        int steps = int((hi - lo) / s);
        return lo + s * float(pick(steps + 1));
    }
    // The list must not be empty. A value listed twice is twice as likely, which some callers use
    // to weight a choice.
    template <class T> T one_of(std::initializer_list<T> l) {
        return *(l.begin() + pick(int(l.size())));
    }
    // Half the results are pixels up to 200, a sixth each percentages, rems and small pixel sizes
    // up to 60. Zero can come up too.
    Length size_len() {
        switch (pick(6)) {
        case 0:
        case 1:
        case 2:
            return px(step(0, 200, 10));
        case 3:
            return percent(one_of({25.f, 50.f, 75.f, 100.f}));
        case 4:
            return rems(one_of({1.f, 2.5f, 4.f}));
        default:
            return px(step(0, 60, 5));
        }
    }
    // Joins one to five words, so the result is never empty; an empty text would turn the node
    // into a box. The 12 passed to pick below must match the length of the array.
    std::string words() {
        static const char* w[] = {"Hledat",     "zprávy", "a",      "aktualizace", "12:45", "tým",
                                  "Nepřečtené", "kanál",  "obecné", "soubor",      "ok",    "Team"};
        int n = 1 + pick(5);
        std::string s;
        for (int i = 0; i < n; ++i)
            s += (i ? " " : "") + std::string(w[pick(12)]);
        return s;
    }
};

// Sets each property with a chance of its own, so most keep their initial value and the
// combinations vary. Later settings may override earlier ones, and each chance that fails also
// skips the draws behind it.
void random_style(Gen& g, Style& s, bool is_root, bool in_flex) {
    s.display = Display::Flex;
    // Half are rows. Column appears twice in the list of four, which makes a quarter columns and
    // an eighth each of the reversed directions.
    s.direction = g.chance(0.5f) ? FlexDirection::Row
                                 : g.one_of({FlexDirection::Column, FlexDirection::RowReverse,
                                             FlexDirection::ColumnReverse, FlexDirection::Column});
    if (g.chance(0.2f))
        s.wrap = FlexWrap::Wrap;
    if (g.chance(0.4f))
        s.justify = g.one_of({Justify::End, Justify::Center, Justify::SpaceBetween,
                              Justify::SpaceAround, Justify::SpaceEvenly});
    // Baseline is not among the random alignments; the table covers it.
    if (g.chance(0.4f))
        s.align_items = g.one_of({Align::Start, Align::End, Align::Center, Align::Stretch});
    if (g.chance(0.3f))
        s.gap_x = px(g.step(0, 20, 5));
    if (g.chance(0.2f))
        s.gap_y = px(g.step(0, 20, 5));
    if (g.chance(0.3f)) {
        Length p = g.chance(0.2f) ? percent(g.one_of({5.f, 10.f})) : px(g.step(0, 20, 2));
        switch (g.pick(3)) {
        case 0:
            s.padding = Edges<Length>::all(p);
            break;
        case 1:
            s.padding.left = p;
            break;
        default:
            s.padding.top = p;
            s.padding.right = px(g.step(0, 20, 4));
        }
    }
    if (g.chance(0.15f))
        s.border_widths = Edges<float>::all(g.step(1, 4, 1));
    // The root stops here. It keeps auto sizes, which css_of fills from the case, and can be
    // neither absolute nor hidden.
    if (is_root)
        return;
    if (g.chance(0.4f))
        s.width = g.size_len();
    if (g.chance(0.4f))
        s.height = g.size_len();
    if (g.chance(0.1f))
        s.min_width = g.size_len();
    if (g.chance(0.1f))
        s.min_height = g.size_len();
    if (g.chance(0.1f))
        s.max_width = g.size_len();
    if (g.chance(0.1f))
        s.max_height = g.size_len();
    if (g.chance(0.4f))
        s.grow = g.one_of({0.f, 1.f, 0.5f, 2.f, 1.f});
    if (g.chance(0.3f))
        s.shrink = g.one_of({0.f, 1.f, 2.f, 0.5f});
    // The whole list is built before one_of picks from it, so the step inside is drawn even when
    // another entry is chosen.
    if (g.chance(0.3f))
        s.basis = g.one_of({px(0), relative(0), px(g.step(0, 200, 10)), percent(50), rems(2)});
    if (g.chance(0.25f))
        s.align_self = g.one_of({Align::Start, Align::End, Align::Center, Align::Stretch});
    // Of the margins that are set, 20% are auto, 8% a percentage, since the second chance is tried
    // only after the first fails, and the remaining 72% pixels.
    if (g.chance(0.25f)) {
        Length m = g.chance(0.2f)   ? auto_length()
                   : g.chance(0.1f) ? percent(5)
                                    : px(g.step(0, 20, 2));
        switch (g.pick(4)) {
        case 0:
            s.margin.left = m;
            break;
        case 1:
            s.margin.top = m;
            break;
        case 2:
            s.margin.right = m;
            s.margin.bottom = px(g.step(0, 10, 2));
            break;
        default:
            s.margin = Edges<Length>::all(m);
        }
    }
    if (g.chance(0.1f)) {
        Overflow o = g.one_of({Overflow::Hidden, Overflow::Scroll});
        switch (g.pick(3)) {
        case 0:
            s.overflow_x = s.overflow_y = o;
            break;
        case 1:
            s.overflow_x = o;
            break;
        default:
            s.overflow_y = o;
        }
    }
    // Right is set only together with left, and bottom only with top. An axis with no inset leaves
    // the box at its static position, while one with both can stretch it. Boxes that stay in the
    // flow may get small relative offsets instead.
    if (in_flex && g.chance(0.08f)) {
        s.position = Position::Absolute;
        if (g.chance(0.7f)) {
            s.inset.left = px(g.step(0, 30, 5));
            if (g.chance(0.5f))
                s.inset.right = g.chance(0.8f) ? px(g.step(0, 30, 5)) : percent(10);
        }
        if (g.chance(0.7f)) {
            s.inset.top = px(g.step(0, 30, 5));
            if (g.chance(0.5f))
                s.inset.bottom = px(g.step(0, 30, 5));
        }
    } else if (g.chance(0.05f)) {
        s.inset.left = px(g.step(0, 10, 2));
        s.inset.top = px(g.step(0, 10, 2));
    }
    // Comes last so that it overrides the display set at the top. A hidden box still gets children
    // from random_node, which must then take no space either.
    if (g.chance(0.03f))
        s.display = Display::None;
}

// With text false the tree holds boxes only, so its layout does not rest on measuring fonts. The
// root is a box in either case. Text nodes return early and are leaves.
Node random_node(Gen& g, int depth, bool is_root, bool text) {
    if (!is_root && text && g.chance(0.25f)) {
        Node n;
        n.text = g.words();
        return n;
    }
    Node n;
    random_style(g, n.style, is_root, !is_root);
    // Boxes at depth 3 stay empty. The root has up to 4 children and the others up to 3, so a tree
    // has at most 1 + 4 + 12 + 36 = 53 nodes.
    if (depth < 3) {
        int kids = g.pick(depth == 0 ? 5 : 4);
        for (int i = 0; i < kids; ++i)
            n.children.push_back(random_node(g, depth + 1, false, text));
    }
    return n;
}

// A view-like subtree: rows of an avatar, labels and a growing middle, columns of such rows,
// centred placeholders, overlays.
Node view_node(Gen& g, int depth) {
    Node n;
    Style& s = n.style;
    s.display = Display::Flex;
    s.direction = g.chance(0.5f) ? FlexDirection::Row : FlexDirection::Column;
    if (g.chance(0.4f))
        s.gap_x = s.gap_y = px(g.one_of({2.f, 4.f, 8.f, 12.f}));
    if (g.chance(0.4f))
        s.padding = Edges<Length>::all(px(g.one_of({4.f, 8.f, 12.f, 16.f})));
    if (g.chance(0.3f))
        s.align_items = Align::Center;
    if (g.chance(0.2f))
        s.justify = g.one_of({Justify::Center, Justify::SpaceBetween, Justify::End});
    // The root gets only the container properties above. Sizes, flex factors and absolute
    // placement are for items inside it.
    if (depth > 0) {
        // Cases 4 and 5 fall to the default, so a third of the items keep their initial flex
        // values.
        switch (g.pick(6)) {
        case 0: // flex_1
            s.grow = 1;
            s.shrink = 1;
            s.basis = relative(0);
            break;
        case 1: // flex_none
            s.grow = 0;
            s.shrink = 0;
            break;
        case 2:
            s.width = relative(1);
            break;
        case 3:
            s.grow = 1;
            break;
        default:
            break;
        }
        // Clipping on both axes also removes the automatic minimum, so such a box may shrink below
        // its content.
        if (g.chance(0.2f))
            s.overflow_x = s.overflow_y = Overflow::Hidden;
        if (g.chance(0.2f))
            s.height = px(g.one_of({24.f, 32.f, 40.f}));
        // Comes after the switch, so a fixed width replaces the full width chosen there.
        if (g.chance(0.1f))
            s.width = px(g.one_of({24.f, 32.f, 40.f, 200.f}));
        if (g.chance(0.1f))
            s.border_widths = Edges<float>::all(1);
        if (g.chance(0.07f)) {
            s.position = Position::Absolute;
            // The three placements are a cover over the whole parent, a box in the top right
            // corner, and a strip along the bottom edge.
            switch (g.pick(3)) {
            case 0:
                s.inset = Edges<Length>::all(px(0));
                break;
            case 1:
                s.inset.top = px(g.one_of({0.f, 4.f}));
                s.inset.right = px(g.one_of({0.f, 4.f}));
                break;
            default:
                s.inset.left = px(0);
                s.inset.right = px(0);
                s.inset.bottom = px(0);
            }
        }
    }
    // Above depth 3 every box has at least one child; at depth 3 the recursion ends with an empty
    // box.
    int kids = depth >= 3 ? 0 : 1 + g.pick(4);
    for (int i = 0; i < kids; ++i) {
        // The second chance is tried only after the first fails: 35% of children are texts, just
        // under 10% fixed squares, and about 55% nested views.
        if (g.chance(0.35f)) {
            Node t;
            t.text = g.words();
            n.children.push_back(std::move(t));
        } else if (g.chance(0.15f)) {
            float sz = g.one_of({16.f, 24.f, 32.f, 40.f});
            n.children.push_back(box([&](Style& st) {
                st.width = px(sz);
                st.height = px(sz);
                st.shrink = g.chance(0.5f) ? 0.f : 1.f;
            }));
        } else {
            n.children.push_back(view_node(g, depth + 1));
        }
    }
    return n;
}

} // namespace

// Case i depends on all draws before it, so it can be built again only by generating the cases up
// to it from the same seed. A larger count adds cases at the end and leaves the earlier ones as
// they are. The name holds seed and index, which is enough to find a failing case. A count of 0
// gives an empty list.
std::vector<Case> random_cases(uint32_t seed, int count) {
    Gen g(seed);
    std::vector<Case> out;
    for (int i = 0; i < count; ++i) {
        Case c;
        c.name = "random " + std::to_string(seed) + "/" + std::to_string(i);
        c.width = g.step(100, 600, 10);
        c.height = g.step(50, 500, 10);
        c.fill_height = g.chance(0.7f);
        // The chance is drawn once for the whole tree: about 30% of the cases may contain text,
        // and the others are boxes throughout.
        c.root = random_node(g, 0, true, g.chance(0.3f));
        out.push_back(std::move(c));
    }
    return out;
}

// Follows the same scheme as random_cases, with view_node in place of random_node. The name's
// prefix keeps the two apart, since equal seeds and indices give unrelated trees.
std::vector<Case> view_cases(uint32_t seed, int count) {
    Gen g(seed);
    std::vector<Case> out;
    for (int i = 0; i < count; ++i) {
        Case c;
        c.name = "view " + std::to_string(seed) + "/" + std::to_string(i);
        c.width = g.step(120, 800, 20);
        c.height = g.step(60, 600, 20);
        c.fill_height = g.chance(0.6f);
        c.root = view_node(g, 0);
        out.push_back(std::move(c));
    }
    return out;
}

} // namespace flexcase
