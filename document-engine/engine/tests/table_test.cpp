#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "runtime/command_lists.hpp"
#include "scribola_engine/cmd.hpp"
#include "scribola_engine/session.hpp"
#include "jsonkit/value.hpp"

using namespace scribola_engine;

namespace {

const Registry& table() {
    static const Registry r = cmd::registry();
    return r;
}

std::string family(std::string_view id) {
    return std::string(id.substr(0, id.find('.')));
}

std::string first_segment(std::string_view loc) {
    return std::string(loc.substr(0, loc.find(" \u203a ")));
}

} // namespace

TEST(CommandTable, OrderAndUniqueIds) {
    const auto& specs = table().specs();
    ASSERT_EQ(specs.size(), 645u);
    EXPECT_EQ(specs.front().id, "text.insert");
    EXPECT_EQ(specs.back().id, "developer.removeControl");
    EXPECT_EQ(specs[46].id, "select.column");
    EXPECT_EQ(specs[45].id, "select.collapse");
    EXPECT_EQ(specs[47].id, "edit.undo");
    std::set<std::string_view> ids;
    for (const auto& s : specs) {
        TEST_ROW(specs, s);
        EXPECT_TRUE(ids.insert(s.id).second) << "repeated id " << s.id;
        // family.verb: one dot, lower-camel-case on both sides.
        const auto dot = s.id.find('.');
        ASSERT_NE(dot, std::string_view::npos) << s.id;
        EXPECT_EQ(s.id.find('.', dot + 1), std::string_view::npos) << s.id;
        EXPECT_TRUE(s.id[0] >= 'a' && s.id[0] <= 'z') << s.id;
        EXPECT_TRUE(s.id[dot + 1] >= 'a' && s.id[dot + 1] <= 'z') << s.id;
        EXPECT_FALSE(s.label.empty()) << s.id;
        EXPECT_FALSE(s.params.empty()) << s.id;
        EXPECT_NE(s.available, nullptr) << s.id;
        EXPECT_NE(s.run, nullptr) << s.id;
    }
}

// Each module's list in its fixed order, and the registry holding the lists
// one after another where the table puts them.
TEST(CommandTable, ModuleListsInTableOrder) {
    struct Case {
        const char* name;
        std::span<const CommandSpec> list;
        std::size_t size;
        std::string_view first, last;
    };
    const Case cases[] = {
        {"text", cmd::text::specs(), 22, "text.insert", "text.ellipsis"},
        {"caret", cmd::caret::specs(), 24, "caret.left", "select.collapse"},
        {"edit", cmd::edit::specs(), 29, "edit.undo", "edit.pasteFormat"},
        {"format", cmd::format::specs(), 38, "format.bold", "format.state"},
        {"font", cmd::font::specs(), 4, "font.add", "font.loadSystem"},
        {"para", cmd::para::specs(), 57, "para.alignLeft", "styles.addToGallery"},
        {"view", cmd::view::specs(), 36, "view.marks", "view.numeral"},
        {"outline", cmd::outline::specs(), 26, "outline.promoteToHeading1", "outline.state"},
        {"insert", cmd::insert::specs(), 33, "insert.pageBreak", "insert.textFromFile"},
        {"equation", cmd::equation::specs(), 22, "insert.equation", "equation.structure"},
        {"page", cmd::page::specs(), 17, "layout.margins", "layout.section"},
        {"table", cmd::table::specs(), 35, "table.insertRowAbove", "table.quick"},
        {"table_mouse", cmd::table_mouse::specs(), 4, "table.selectAt", "table.fitColumn"},
        {"review", cmd::review::specs(), 27, "review.newComment", "review.thesaurus"},
        {"file", cmd::file::specs(), 23, "file.rename", "document.setText"},
        {"design", cmd::design::specs(), 11, "design.theme", "design.themes"},
        {"references", cmd::references::specs(), 11, "references.toc", "references.updateFields"},
        {"fields", cmd::fields::specs(), 9, "view.fieldCodes", "fields.selected"},
        {"mailings", cmd::mailings::specs(), 23, "mailings.start", "mailings.labels"},
        {"citations", cmd::citations::specs(), 12, "references.sources", "references.researcher"},
        {"objects", cmd::objects::specs(), 39, "picture.size", "shape.breakLink"},
        {"smart_art", cmd::smart_art::specs(), 9, "insert.smartArt", "smartArt.reset"},
        {"chart", cmd::chart::specs(), 6, "insert.chart", "chart.dataLabels"},
        {"draw", cmd::draw::specs(), 17, "draw.select", "review.hideInk"},
        {"canvas", cmd::canvas::specs(), 5, "insert.canvas", "canvas.member"},
        {"wordart", cmd::wordart::specs(), 6, "insert.wordArt", "wordArt.transform"},
        {"tools", cmd::tools::specs(), 43, "edit.repeat", "view.sideToSide"},
        {"templates", cmd::templates::specs(), 8, "tools.templates", "styles.rename"},
        {"speech", cmd::speech::specs(), 9, "review.readAloud", "caret.pastCitation"},
        {"controls", cmd::controls::specs(), 16, "developer.richText", "developer.removeControl"},
    };
    const auto& specs = table().specs();
    std::size_t at = 0;
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        ASSERT_EQ(c.list.size(), c.size) << c.name;
        EXPECT_EQ(c.list.front().id, c.first) << c.name;
        EXPECT_EQ(c.list.back().id, c.last) << c.name;
        std::size_t from = at;
        while (from < specs.size() && specs[from].id != c.first)
            ++from;
        ASSERT_LE(from + c.size, specs.size()) << c.name;
        for (std::size_t i = 0; i < c.size; ++i)
            EXPECT_EQ(specs[from + i].id, c.list[i].id) << c.name << " " << i;
        at = from + c.size;
    }
}

TEST(CommandTable, RecordsPerFamily) {
    const std::map<std::string, int> want = {
        {"text", 23},       {"caret", 16},   {"select", 14},   {"edit", 31},    {"format", 40},
        {"font", 4},        {"para", 50},    {"styles", 16},   {"list", 3},     {"view", 39},
        {"table", 48},      {"outline", 26}, {"insert", 44},   {"link", 1},     {"equation", 21},
        {"layout", 18},     {"review", 35},  {"file", 29},     {"document", 6}, {"design", 12},
        {"references", 25}, {"fields", 8},   {"mailings", 23}, {"picture", 14}, {"object", 1},
        {"arrange", 15},    {"shape", 9},    {"smartArt", 8},  {"chart", 5},    {"draw", 16},
        {"canvas", 4},      {"wordArt", 4},  {"tools", 11},    {"hf", 3},       {"readAloud", 7},
        {"developer", 16}};
    std::map<std::string, int> got;
    for (const auto& s : table().specs())
        ++got[family(s.id)];
    EXPECT_EQ(got, want);
}

TEST(CommandTable, RecordsPerPlace) {
    const std::map<std::string, int> want = {{"Home", 139},          {"Insert", 63},
                                             {"Review", 44},         {"View", 38},
                                             {"Table Layout", 37},   {"File", 33},
                                             {"Layout", 32},         {"Outlining", 26},
                                             {"References", 25},     {"Navigation", 24},
                                             {"Mailings", 23},       {"Equation", 21},
                                             {"Shape Format", 19},   {"Editing", 16},
                                             {"Draw", 16},           {"Developer", 16},
                                             {"Picture Format", 14}, {"Design", 12},
                                             {"Table Design", 8},    {"SmartArt Design", 8},
                                             {"Header & Footer", 8}, {"Quick Access Toolbar", 6},
                                             {"Agents", 6},          {"Chart Design", 5},
                                             {"Reading", 4},         {"Zotero", 1},
                                             {"Title Bar", 1}};
    std::map<std::string, int> got;
    for (const auto& s : table().specs())
        ++got[first_segment(s.location)];
    EXPECT_EQ(got, want);
}

TEST(CommandTable, FlagsShortcutsAndChecks) {
    int changing = 0, with_shortcut = 0, chords = 0;
    std::map<int, int> by_chords;
    std::set<std::string> seen;
    for (const auto& s : table().specs()) {
        changing += s.changes_document;
        if (s.shortcut.empty())
            continue;
        ++with_shortcut;
        int n = 0;
        std::string_view rest = s.shortcut;
        while (true) {
            const auto cut = rest.find(" / ");
            const std::string chord(rest.substr(0, cut));
            EXPECT_TRUE(seen.insert(chord).second) << chord;
            ++n;
            if (cut == std::string_view::npos)
                break;
            rest = rest.substr(cut + 3);
        }
        chords += n;
        ++by_chords[n];
    }
    EXPECT_EQ(changing, 406);
    EXPECT_EQ(with_shortcut, 143);
    EXPECT_EQ(chords, 176);
    EXPECT_EQ(by_chords, (std::map<int, int>{{1, 117}, {2, 21}, {3, 3}, {4, 2}}));
    EXPECT_EQ(table().get("edit.pasteText")->shortcut, "Mod+Shift+Alt+V");
}

TEST(CommandTable, LookupIsExact) {
    const CommandSpec* font = table().get("font.add");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->label, "Add Font\u2026");
    EXPECT_EQ(font->location, "Home \u203a Font");
    EXPECT_EQ(font->shortcut, "");
    EXPECT_FALSE(font->changes_document);
    EXPECT_EQ(table().get("font.Add"), nullptr);
    EXPECT_EQ(table().get(""), nullptr);
    const CommandSpec* col = table().get("select.column");
    EXPECT_EQ(col->location, "Editing \u203a Selection");
    EXPECT_EQ(table().get("text.insert")->params, R"({"text": string})");
}

TEST(CommandTable, ParameterTexts) {
    // Commands without arguments read exactly "{}"; every other text is an
    // object form, or alternatives of object forms.
    int without = 0;
    for (const auto& s : table().specs()) {
        without += s.params == "{}";
        EXPECT_EQ(s.params.substr(0, 1), "{") << s.id;
        EXPECT_EQ(s.params.find("`;"), std::string_view::npos) << s.id;
    }
    EXPECT_EQ(without, 243);
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"caret.set", R"({"pos": Pos, "extend"?: bool} | {"page": n, "x": pt, "y": pt})"},
        {"select.range", R"({"anchor": Pos, "focus": Pos})"},
        {"para.moveUp", "{}"},
        {"para.sort", R"({"descending"?: bool})"},
        {"table.merge", "{}"},
        {"review.spelling", "{}"},
        {"outline.expand", R"({"block"?: body paragraph index (default: the selection)})"},
        {"arrange.group", "{}  (groups the selected pictures, shapes and text boxes: the selected "
                          "one plus those added with select.addObject)"},
        {"design.pageColor", R"({"color": "RRGGBB" | null})"},
        {"text.overtype", R"({"value"?: bool (default: toggle)})"},
        {"chart.title", R"({"text"?: string|null} (no text: switch the title on or off))"},
        {"references.caption",
         R"({"label"?: "Figure|Table|Equation|any label", "text"?: string, "position"?: "below|above", )"
         R"("excludeLabel"?: bool, "format"?: "ARABIC|alphabetic|ALPHABETIC|roman|ROMAN", "chapter"?: )"
         R"(heading level 1-9, "separator"?: "-|.|:|—|–"})"},
        {"references.sources",
         R"({"add"?: Source, "remove"?: tag, "import"?: path (a bibliography file, `b:Sources` / )"
         R"(`Sources.xml`)} → list)"},
        {"references.citationStyle",
         R"({"style": "APA|Chicago|GB/T 7714|GOST (name sort)|GOST (title sort)|Harvard (Anglia)|IEEE|)"
         R"(ISO 690 (author-date)|ISO 690 (numerical)|MLA|SIST02|Turabian" (other programs' style names )"
         R"(work too)})"},
    };
    for (const auto& [id, params] : cases) {
        const CommandSpec* s = table().get(id);
        ASSERT_NE(s, nullptr) << id;
        EXPECT_EQ(s->params, params) << id;
    }
}

TEST(CommandTable, RepeatedIdIndexesTheLaterRecord) {
    const CommandSpec a{"x.y", "First", "Editing", "", "{}", nullptr, nullptr, false};
    const CommandSpec b{"x.y", "Second", "Editing", "", "{}", nullptr, nullptr, true};
    Registry r({a, b});
    EXPECT_EQ(r.specs().size(), 2u);
    EXPECT_EQ(r.get("x.y")->label, "Second");
}

TEST(CommandTable, AvailabilityReasonsThroughRun) {
    session::Session s(scribola_doc::Document::from_text("hello"));
    struct Case {
        const char* id;
        const char* want;
    };
    const Case refused[] = {
        {"edit.cut", "not available: edit.cut: nothing is selected"},
        {"outline.showLevel3", "not available: outline.showLevel3: only in Outline view"},
        {"edit.undoTo", "not available: edit.undoTo: there is nothing to undo"},
        {"table.merge", "not available: table.merge: the cursor isn't in a table"},
        {"equation.type", "not available: equation.type: not editing an equation"},
        {"mailings.next", "not available: mailings.next: select recipients first"},
        {"edit.insertSpike", "not available: edit.insertSpike: the Spike is empty"},
        {"picture.crop", "not available: picture.crop: select a picture first"},
        {"arrange.group",
         "not available: arrange.group: select two or more pictures or shapes first (Shift+click)"},
    };
    for (const auto& c : refused) {
        TEST_ROW(refused, c);
        auto r = s.run(c.id, jsonkit::Value(jsonkit::Object{}));
        ASSERT_FALSE(r.ok()) << c.id;
        EXPECT_EQ(r.error().text(), c.want);
    }
    s.view.mode = session::ViewMode::Outline;
    auto r = s.run("outline.showLevel3", jsonkit::Value(jsonkit::Object{}));
    // Past the check, the handler runs.
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().get("showLevel")->get_number().u64(), 3u);

    // An equation open for editing comes before the Spike.
    s.fragment_store["Spike"] = scribola_doc::Fragment::from_text("x");
    s.equation_edit = session::EquationEdit{};
    r = s.run("edit.insertSpike", jsonkit::Value(jsonkit::Object{}));
    EXPECT_EQ(r.error().text(), "not available: edit.insertSpike: leave the equation first");
}

TEST(CommandTable, ObjectChecksReadTheSelectedObjects) {
    using O = session::SelectedObject;
    session::Session s(scribola_doc::Document::from_text("x"));
    O chart;
    chart.kind = O::Kind::Graphic;
    chart.graphic = O::GraphicKind::Chart;
    s.services.selected_objects = [chart](const Session&) { return std::vector<O>{chart}; };
    auto r = s.run("chart.type", jsonkit::Value(jsonkit::Object{}));
    EXPECT_EQ(r.error().text(), "not available: chart.type: this chart was made in another "
                                "program: Scribola shows it but can't edit it");
    r = s.run("picture.size", jsonkit::Value(jsonkit::Object{}));
    EXPECT_EQ(r.error().text(),
              "not available: picture.size: charts and diagrams can't be moved or resized yet");
}
