// Charts and SmartArt graphics inserted and edited by command: the data read
// from the arguments, the picture drawn afresh, and the selection checks.
#include <memory>

#include <gtest/gtest.h>

#include "jsonkit/write.hpp"
#include "objects/diagram_cmds.hpp"
#include "scribola_engine/session.hpp"
#include "script_support.hpp"
#include "support.hpp"

using namespace scribola_engine;
using scribola_doc::Document;
using scribola_doc::Pos;
using session::Selection;
using session::Session;
using support::J;

namespace diagram_cmds_test {

// Looks in block 0 only and returns the first object there that holds a Graphic, or null when none
// does. The pointer reaches into the session's own document, so the tests fetch it again after
// running commands instead of keeping an old one.
const scribola_doc::InlineObject::Graphic* graphic_in(const Session& s) {
    for (const auto& o : s.document.body[0]->para()->objects)
        if (const auto* g = o.as<scribola_doc::InlineObject::Graphic>())
            return g;
    return nullptr;
}

// Folds success and failure into one string so that a single comparison covers both. The `error: `
// put before a refusal is also what the outcome helper further down looks for.
std::string run_json(Session& s, std::string_view id, std::string_view args) {
    auto r = s.run(id, J(args));
    return r.ok() ? jsonkit::to_string(r.value()) : "error: " + r.error().text();
}

} // namespace diagram_cmds_test

using namespace diagram_cmds_test;

TEST(ChartCommands, InsertAndEdit) {
    Session s(Document::from_text("ab"));
    // The caret stands between `a` and `b`. The inserted object takes three positions of the
    // paragraph's text, so the selection expected after the insert, 0:1-0:4, covers exactly the
    // new chart, and the editing commands that follow find it selected.
    s.selection = Selection::caret(Pos::body(0, 1));
    // Without a type or data the host's picker opens and nothing changes.
    script::run(s, {{.id = "insert.chart", .doc = "ab"}});
    EXPECT_EQ(s.ui_requests.back(), J(R"({"open": "insertChart"})"));
    // No data is given, so the chart starts with four sample categories and one series, which
    // takes its name from the title. The legend ` Top ` comes back as `top`: blanks around the
    // word and its case don't matter.
    script::run(s, {{.id = "insert.chart",
                     .args = R"({"type": "pie", "legend": " Top ", "title": "Share"})",
                     .sel = "0:1-0:4",
                     .result = R"({"chart":{"type":"pie","categories":["North","East","South","West"],)"
                               R"("series":[{"name":"Share","values":[38.0,24.0,21.0,17.0]}],"title":"Share",)"
                               R"("legend":"top","dataLabels":false},"width":425.19683837890625,)"
                               R"("height":212.59841918945312})"}});
    // The graphic and its chart data are both optional, so they are asserted before the drawn
    // items are read. Items that aren't empty show that the insert also drew a picture and didn't
    // just store the data.
    const auto* g = graphic_in(s);
    ASSERT_TRUE(g && g->graphic && g->graphic->chart);
    EXPECT_FALSE(g->graphic->items.empty());
    // The steps build on one another and rely on the chart staying selected. New data replaces
    // categories and series but leaves type, title and legend alone, and the text `3.5` is read as
    // a number. A chart.title without text removes the title, and a chart.dataLabels without
    // arguments turns the labels from off to on.
    script::run(s, {{.id = "chart.editData",
                     .args = R"({"data": {"categories": ["A", "B"], "series": [{"name": "S", "values": [1, "3.5"]}]}})",
                     .result = R"({"chart":{"type":"pie","categories":["A","B"],"series":[{"name":"S","values":)"
                               R"([1.0,3.5]}],"title":"Share","legend":"top","dataLabels":false}})"},
                    {.id = "chart.type", .args = R"({"type": "Doughnut "})"},
                    {.id = "chart.title"},
                    {.id = "chart.legend", .args = R"({"position": "left"})"},
                    {.id = "chart.dataLabels"}});
    // Fetched again because the commands above changed the graphic. The categories are checked
    // last to show that the changes of type, title and legend kept the edited data.
    const auto& spec = *graphic_in(s)->graphic->chart;
    EXPECT_EQ(spec.kind, scribola_doc::chart::ChartType::Doughnut);
    EXPECT_FALSE(spec.title);
    EXPECT_EQ(spec.legend, scribola_doc::chart::LegendPos::Left);
    EXPECT_TRUE(spec.data_labels);
    EXPECT_EQ(spec.categories, (std::vector<std::string>{"A", "B"}));

    // Refusals from reading the arguments. A `data` of null counts as data given and is refused
    // for lack of a series, whereas leaving `data` out beside a type yields the sample data, as in
    // the insert above.
    const std::pair<std::string_view, std::string_view> errors[] = {
        {R"({"type": "radar"})", "error: bad parameters: unknown chart type `radar`: "
                                 "column|columnStacked|bar|barStacked|line|area|pie|doughnut|scatter"},
        {R"({"data": null})", "error: bad parameters: `data.series` needs at least one series: "
                              R"({"categories": [string], "series": [{"name": string, "values": [number|null]}]})"},
        {R"({"type": "line", "legend": "middle"})", "error: bad parameters: `legend`: right|left|top|bottom|none"},
        {R"({"data": {"series": [{"values": 3}]}})", "error: bad parameters: `values`: an array of numbers (null for none)"},
    };
    for (auto [args, error] : errors)
        EXPECT_EQ(run_json(s, "insert.chart", args), error) << args;
    // Data given without categories gets empty category texts; a small width is held to 36 pt.
    Session d(Document::from_text(""));
    // With no type named the chart becomes a column chart with the legend at the bottom and no
    // title. Three values make three categories. Only the width is raised, from 10 to 36; the
    // height, not given, keeps its default.
    EXPECT_EQ(run_json(d, "insert.chart", R"({"data": {"series": [{"name": "A", "values": [1, 2, 3]}]}, "width": 10})"),
              R"({"chart":{"type":"column","categories":["","",""],"series":[{"name":"A","values":[1.0,2.0,3.0]}],)"
              R"("title":null,"legend":"bottom","dataLabels":false},"width":36.0,"height":212.59841918945312})");
}

TEST(ChartCommands, ResizedChartsAndDiagramsAreDrawnAtTheirNewSize) {
    // Charts and diagrams go through the same steps, since both keep data from which the picture
    // has to be drawn again at another size. The name of the inserting command labels the
    // failures.
    for (std::string_view insert : {"insert.chart", "insert.smartArt"}) {
        Session s(Document::from_text("ab"));
        s.selection = Selection::caret(Pos::body(0, 1));
        const std::string args = insert == "insert.chart" ? R"({"type": "column"})" : R"({"layout": "process"})";
        ASSERT_TRUE(s.run(insert, J(args)).ok()) << insert;
        // No selection is set here: the insert leaves the new object selected, and picture.size
        // acts on that.
        ASSERT_TRUE(s.run("picture.size", J(R"({"width": 200, "height": 100})")).ok()) << insert;
        const auto* g = graphic_in(s);
        ASSERT_TRUE(g && g->graphic) << insert;
        // The object in the text and the drawing inside it carry sizes of their own. If only the
        // object's width changed, the old drawing would merely be stretched, so the drawing's
        // width and height are checked too.
        EXPECT_EQ(g->w, 200) << insert;
        EXPECT_EQ(g->graphic->w, 200) << insert;
        EXPECT_EQ(g->graphic->h, 100) << insert;
    }
}

TEST(ChartCommands, SelectionChecks) {
    Session s(Document::from_text("ab"));
    // A new session has no object selected, so the command is refused before its arguments matter.
    EXPECT_EQ(run_json(s, "chart.type", R"({"type": "bar"})"), "error: not available: chart.type: select a chart first");
    s.selection = Selection::caret(Pos::body(0, 1));
    // Nine characters are the length of `{"chart":`, enough to tell a result from an error without
    // repeating the whole chart.
    ASSERT_EQ(run_json(s, "insert.chart", R"({"type": "bar"})").substr(0, 9), R"({"chart":)");
    // A graphic whose data could not be read is shown but not edited.
    auto& para = *s.document.para_mut(scribola_doc::StoryRef::body(), scribola_doc::Path{0}).value();
    auto* g = para.object_at_mut(1)->as<scribola_doc::InlineObject::Graphic>();
    ASSERT_TRUE(g);
    // Only the chart data is removed from the copy; kind and drawn items stay. The object keeps
    // its place and remains selected, so the refusal below comes from the missing data and not
    // from the selection.
    scribola_doc::graphic::Graphic plain = *g->graphic;
    plain.chart = {};
    g->graphic = plain;
    EXPECT_EQ(run_json(s, "chart.title", R"({"text": "x"})"),
              "error: not available: chart.title: this chart was made in another program: Scribola shows it but "
              "can't edit it");
}

// The data a graphic carries decides what edits it, not the kind it says it
// is; only a graphic without any data that this program reads is foreign.
TEST(ChartCommands, AvailabilityFollowsTheDataBeforeTheKind) {
    namespace gr = scribola_doc::graphic;
    // One session supplies a real chart and a real SmartArt graphic, which the cases below combine
    // with kinds that don't match them.
    Session made(Document::from_text("ab"));
    made.selection = Selection::caret(Pos::body(0, 1));
    ASSERT_TRUE(made.run("insert.chart", J(R"({"type": "bar"})")).ok());
    // Copied out by value, because the second insert changes the paragraph that graphic_in reads
    // from.
    const gr::Graphic chart = *graphic_in(made)->graphic;
    // Back to offset 1, in front of the chart. The SmartArt graphic therefore becomes the first
    // object of the paragraph, the one graphic_in returns; the assertion below confirms which data
    // each copy holds.
    made.selection = Selection::caret(Pos::body(0, 1));
    ASSERT_TRUE(made.run("insert.smartArt", J(R"({"layout": "process"})")).ok());
    const gr::Graphic smart_art = *graphic_in(made)->graphic;
    ASSERT_TRUE(chart.chart && smart_art.smart_art);

    const std::string chart_pick = "error: not available: chart.title: select a chart first";
    const std::string art_pick = "error: not available: smartArt.reset: select a SmartArt graphic first";
    struct Case {
        const char* what;
        // Points at one of the two copies above, which live until the end of the test.
        const gr::Graphic* data;
        gr::GraphicKind kind;
        std::string chart;     // "ok" or the refusal of chart.title
        std::string smart_art; // "ok" or the refusal of smartArt.reset
    };
    // Each row pairs data with a kind that doesn't fit it. With chart data in a Diagram,
    // chart.title must work and smartArt.reset must be refused. Ink fits neither data, so there
    // the data alone can decide.
    const Case cases[] = {
        {"chart data in a diagram", &chart, gr::GraphicKind::Diagram, "ok", art_pick},
        {"SmartArt items in a chart", &smart_art, gr::GraphicKind::Chart, chart_pick, "ok"},
        {"an ink graphic with chart data", &chart, gr::GraphicKind::Ink, "ok", art_pick},
        {"an ink graphic with SmartArt items", &smart_art, gr::GraphicKind::Ink, chart_pick, "ok"},
    };
    // A session whose only object is a graphic with the case's data and kind.
    const auto with = [](const gr::Graphic& data, gr::GraphicKind kind) {
        auto s = std::make_unique<Session>(Document::from_text("ab"));
        s->selection = Selection::caret(Pos::body(0, 1));
        // A real insert creates the object and selects it. Its contents are then exchanged in
        // place, so the selection still covers it when the command under test runs.
        EXPECT_TRUE(s->run("insert.chart", J(R"({"type": "bar"})")).ok());
        auto* g = s->document.para_mut(scribola_doc::StoryRef::body(), scribola_doc::Path{0})
                      .value()
                      ->object_at_mut(1)
                      ->as<scribola_doc::InlineObject::Graphic>();
        gr::Graphic changed = data;
        changed.kind = kind;
        g->graphic = changed;
        return s;
    };
    // Gives the command arguments it accepts, so that a refusal can only concern the selected
    // object. Results differ from command to command, so any success is reduced to `ok`, while an
    // error keeps its full text for the comparison.
    const auto outcome = [](Session& s, std::string_view id) {
        const std::string got = run_json(s, id,
                                         id == "chart.title"     ? R"({"text": "x"})"
                                         : id == "picture.size" ? R"({"width": 200})"
                                                                : "{}");
        // Searching backwards from position 0 can match at the very start only, which makes this a
        // test for the prefix.
        return got.rfind("error", 0) == 0 ? got : std::string("ok");
    };
    for (const Case& c : cases) {
        // Every command gets a session of its own, so an edit made by one can't change what the
        // next one finds.
        EXPECT_EQ(outcome(*with(*c.data, c.kind), "chart.title"), c.chart) << c.what;
        EXPECT_EQ(outcome(*with(*c.data, c.kind), "smartArt.reset"), c.smart_art) << c.what;
        // Either kind of data can be resized.
        EXPECT_EQ(outcome(*with(*c.data, c.kind), "picture.size"), "ok") << c.what;
    }
}

TEST(SmartArtCommands, InsertAndEdit) {
    Session s(Document::from_text("ab"));
    s.selection = Selection::caret(Pos::body(0, 1));
    // Leading tabs set the level, but an item goes at most one level below the one before it: `C`
    // has three tabs and follows `B` at level 1, so it lands on level 2. Without a layout the
    // graphic is a basicList.
    script::run(s, {{.id = "insert.smartArt",
                     .args = R"({"items": ["A", "\tB", "\t\t\tC"], "colors": "Colorful"})",
                     .sel = "0:1-0:4",
                     .result = R"({"smartArt":{"layout":"basicList","items":[{"text":"A","level":0},)"
                               R"({"text":"B","level":1},{"text":"C","level":2}],"colors":"colorful"},)"
                               R"("width":432.0,"height":252.0})"}});
    const auto* g = graphic_in(s);
    ASSERT_TRUE(g && g->graphic && g->graphic->smart_art);
    EXPECT_EQ(g->graphic->kind, scribola_doc::graphic::GraphicKind::Diagram);
    // Looks through the drawn items for the text `A`, which shows that the picture was made from
    // the items given.
    bool has_text = false;
    for (const auto& item : g->graphic->items)
        if (const auto* t = std::get_if<scribola_doc::graphic::TextItem>(&item.item))
            has_text = has_text || t->text == "A";
    EXPECT_TRUE(has_text);
    // `D`, added after item 0, comes behind the items that lie under `A`, giving A, B, C, D.
    // Promoting item 1 lifts `B` from level 1 to 0. The layout is found by its display name, and
    // the reset brings the colors back to accent1 while items and layout stay.
    script::run(s, {{.id = "smartArt.addShape", .args = R"({"after": 0, "text": "D"})"},
                    {.id = "smartArt.promote", .args = R"({"index": 1})"},
                    {.id = "smartArt.layout", .args = R"({"layout": "Basic Radial"})"},
                    {.id = "smartArt.reset"}});
    const auto& spec = *graphic_in(s)->graphic->smart_art;
    ASSERT_EQ(spec.items.size(), 4u);
    EXPECT_EQ(spec.items[3].text, "D");
    EXPECT_EQ(spec.items[1].level, 0);
    EXPECT_EQ(spec.layout, scribola_doc::smart_art::SmartArtLayout::Radial);
    EXPECT_EQ(spec.colors, scribola_doc::smart_art::SmartArtColors::Accent1);
    // Run against the graphic as edited above. Item 0 is at level 0 with nothing before it, so it
    // can be neither promoted nor demoted.
    const std::pair<std::string_view, std::string_view> errors[] = {
        {"smartArt.promote", R"({"index": 0})"},
        {"smartArt.demote", R"({"index": 0})"},
        {"smartArt.addShape", R"({"after": -1})"},
        {"smartArt.items", R"({"items": []})"},
        {"smartArt.items", R"({"items": [1]})"},
        {"smartArt.colors", R"({"colors": 3})"},
    };
    // Matched to the commands above by position: a row added to one list needs its text at the
    // same place in the other.
    const std::string_view texts[] = {
        "error: this item is already at the top level",
        "error: this item can't go down a level (it needs an item before it at its level)",
        "error: bad parameters: `after`: an item index (0 is the first)",
        "error: bad parameters: `items` needs at least one item",
        "error: bad parameters: `items`: [string | {\"text\": string, \"level\"?: 0-7}] (a string's leading tabs "
        "are its level)",
        "error: bad parameters: `variant`: accent1|accent2|accent3|accent4|accent5|accent6|colorful",
    };
    for (std::size_t i = 0; i < std::size(errors); ++i)
        EXPECT_EQ(run_json(s, errors[i].first, errors[i].second), texts[i]) << errors[i].first;
    EXPECT_EQ(run_json(s, "insert.smartArt", R"({"layout": "spiral"})"),
              "error: bad parameters: unknown layout `spiral`: basicList|process|cycle|hierarchy|pyramid|radial|"
              "matrix|venn");
    // The caret moves to the start before the body is replaced, so that it is still a valid
    // position in the new paragraph, which holds no object.
    s.selection = Selection::caret(Pos::body(0, 0));
    s.document.body.clear();
    s.document.body.push_back(scribola_doc::para_block(scribola_doc::Paragraph::with_text("x", {})));
    EXPECT_EQ(run_json(s, "smartArt.layout", R"({"layout": "cycle"})"),
              "error: not available: smartArt.layout: select a SmartArt graphic first");
}

// An edit whose object went meanwhile still has the paragraph laid out anew.
TEST(ChartCommands, AnEditRenewsTheParagraphWhereTheObjectWent) {
    Session s(Document::from_text("ab"));
    const std::uint64_t before = s.document.body[0]->para()->rev;
    // Names offset 1 of `ab`, where there is plain text and no object to replace.
    const cmd::diagram::Selected gone{Pos::body(0, 1), {}, 10, 10};
    // The call has to succeed even so, and the changed revision is what marks the paragraph for a
    // new layout.
    ASSERT_TRUE(cmd::diagram::replace_graphic(s, gone, scribola_doc::graphic::Graphic{}).ok());
    EXPECT_NE(s.document.body[0]->para()->rev, before);
}
