// The icon set: exact-path loading, the drawing style of every document, and
// every document drawn through the framework.
#include "sevo_app/ui/views/icon.hpp"

#include "core_kit/kit_theme.hpp"
#include "gui/div.hpp"
#include "gui/headless.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace {

namespace assets = sevo_app::assets;
namespace views = sevo_app::views;
using views::Icon;

// The 74 distinct paths of the kinds and the two documents loaded by name below add up to the 76
// the set counts. Adding or removing a document therefore means changing these numbers too.
TEST(Icons, LoadOnlyExactPaths) {
    EXPECT_EQ(assets::Icons::count(), 76u);
    // The set holds views, not copies, so the text behind each path has to outlive the loop's
    // pass. Kinds that share a document collapse into one entry here.
    std::set<std::string_view> paths;
    for (std::size_t k = 0; k < views::ICON_KINDS; ++k) {
        auto path = views::icon_path(Icon(k));
        EXPECT_TRUE(assets::Icons::load(path)) << path;
        paths.insert(path);
    }
    EXPECT_EQ(paths.size(), 74u);
    EXPECT_EQ(views::icon_path(Icon::Bell), "icons/bell.svg");
    // Comparing data() compares addresses, not text: the alias has to serve the very same bytes as
    // Bell, not an equal copy.
    EXPECT_EQ(assets::Icons::load(views::icon_path(Icon::BellAlias))->data(),
              assets::Icons::load(views::icon_path(Icon::Bell))->data());
    EXPECT_EQ(views::icon_path(Icon(255)), "");
    for (const char *path : {"icons/moon.svg", "icons/plus-circle.svg"})
        EXPECT_TRUE(assets::Icons::load(path)) << path;
    // Each of these misses a served path by a little, such as letter case, the folder, the
    // extension or a trailing space. The lookup must match the whole string and tidy nothing up.
    for (const char *path : {"icons/Bell.svg", "bell.svg", "icons/bell", "icons/bell.svg ",
                             "icons/", "", "icons/bell.svgz"})
        EXPECT_FALSE(assets::Icons::load(path)) << path;
    // Listing gives nothing even for the folder the documents lie in, so a caller has to know the
    // exact path.
    EXPECT_TRUE(assets::Icons::list("icons/").empty());
}

TEST(Icons, EveryDocumentIsDrawnInTheSetStyle) {
    // Names drawn with a 1.7 stroke; the chevrons below take 2 and the rest 1.6. A new icon of
    // another weight has to be entered here.
    std::set<std::string> heavier = {"mic",  "mic-off", "bold",      "italic",     "strike",
                                     "code", "fence",   "quote",     "list",       "numbered",
                                     "chart-bar", "chat", "expand",  "shrink",     "screen",
                                     "fullscreen", "windowed"};
    std::set<std::string> chevrons = {"chev-left", "chev-right", "chev-down"};
    std::vector<std::string> names;
    for (std::size_t k = 0; k < views::ICON_KINDS; ++k)
        names.emplace_back(views::icon_path(Icon(k)).substr(6));
    // These two are added by hand because the loop over the kinds does not bring them in.
    names.push_back("moon.svg");
    names.push_back("plus-circle.svg");
    for (std::string file : names) {
        std::string name = file.substr(0, file.size() - 4);
        std::string doc(*assets::Icons::load("icons/" + file));
        EXPECT_NE(doc.find("viewBox=\"0 0 24 24\""), std::string::npos) << name;
        // This one is a filled shape without a stroke, so the stroke check below cannot apply to
        // it.
        if (name == "hangup") {
            EXPECT_NE(doc.find("fill=\"currentColor\""), std::string::npos);
            EXPECT_EQ(doc.find("stroke=\"currentColor\""), std::string::npos);
            continue;
        }
        // For example, "icons/chev-down.svg" has become "chev-down" and gets 2, "mic" gets 1.7 and
        // "bell" 1.6.
        std::string width = chevrons.count(name) ? "2" : heavier.count(name) ? "1.7" : "1.6";
        // The attributes are searched for as one run of text, so their order and spacing have to
        // match as well as their values.
        EXPECT_NE(doc.find("fill=\"none\" stroke=\"currentColor\" stroke-width=\"" + width +
                           "\" stroke-linecap=\"round\" stroke-linejoin=\"round\""),
                  std::string::npos)
            << name;
    }
}

TEST(Icons, SourceAsksTheMailIconsAfterItsOwn) {
    // A name both sets draw is the app's; one only the mail views draw is theirs.
    EXPECT_EQ(*assets::Icons::source("icons/archive.svg"), *assets::Icons::load("icons/archive.svg"));
    // The app's own set must lack this name, or the lookup through source would not show that the
    // mail icons are asked.
    EXPECT_FALSE(assets::Icons::load("icons/reply-all.svg"));
    auto mail = assets::Icons::source("icons/reply-all.svg");
    ASSERT_TRUE(mail);
    EXPECT_NE(mail->find("<svg"), std::string::npos);
    EXPECT_FALSE(assets::Icons::source("icons/no-such.svg"));
    EXPECT_FALSE(assets::Icons::source(""));
}

// Draws each kind at 24 in a box with an id of its own. Aligning to the start keeps a box from
// being stretched, so its bounds are those of the icon inside.
struct IconSheet {
    gui::AnyElement render(gui::Window &, gui::Context<IconSheet> &) {
        gui::Div grid = gui::div().size_full().flex_row().flex_wrap().items_start().bg(gui::rgb(0xFFFFFF));
        for (std::size_t k = 0; k < views::ICON_KINDS; ++k)
            grid.add_child(gui::div()
                               .id(gui::ElementId("icon", int(k)))
                               .flex_row()
                               .items_start()
                               .child(views::icon(Icon(k), 0x1D1C1D, 24)));
        return gui::AnyElement(std::move(grid));
    }
};

TEST(Icons, EveryKindDrawsAtItsScaledSize) {
    gui::TestApp t;
    t.app().set_asset_source(&assets::Icons::source);
    // The scale is a global percentage: 24 * 125 / 100 gives the 30 expected below. It is put back
    // straight after the window opens, before an ASSERT can leave the test early and pass it on to
    // later tests. The sheet must thus get its size while the window opens.
    core_kit::SCALE = 125;
    auto w = t.open_window<IconSheet>({300, 300}, [](gui::Window &, gui::Context<IconSheet> &) { return IconSheet{}; });
    core_kit::SCALE = 100;
    auto img = w.render();
    for (std::size_t k = 0; k < views::ICON_KINDS; ++k) {
        gui::Bounds b = w.bounds("icon-" + std::to_string(k));
        ASSERT_FLOAT_EQ(b.size.width, 30) << k;
        ASSERT_FLOAT_EQ(b.size.height, 30) << k;
        // Counts pixels by one colour channel: the icon's 0x1C is below 0x80, the white ground's
        // 0xFF is not. A document that failed to load or draw would leave its 30 by 30 box with
        // none.
        int dark = 0;
        for (int y = int(b.top()); y < int(b.bottom()); ++y)
            for (int x = int(b.left()); x < int(b.right()); ++x)
                dark += ((img.at(x, y) >> 8) & 0xFF) < 0x80;
        EXPECT_GT(dark, 12) << views::icon_path(Icon(k));
    }
}

// In a row too narrow for it an icon keeps its size: it neither grows nor
// shrinks, whatever else the row holds.
TEST(Icons, KeepTheirSizeInACrowdedRow) {
    // The children ask for 18 + 14 + 1 = 33 in a row 20 wide, so something has to give way.
    struct Row {
        gui::AnyElement render(gui::Window &, gui::Context<Row> &) {
            return gui::AnyElement(gui::div()
                                       .flex_row()
                                       .w(20)
                                       .child(gui::div().id("before").w(18).h(4))
                                       .child(views::icon(Icon::Bell, 0x1D1C1D, 14))
                                       .child(gui::div().id("after").flex_none().w(1).h(1)));
        }
    };
    gui::TestApp t;
    t.app().set_asset_source(&assets::Icons::source);
    auto w = t.open_window<Row>({100, 100}, [](gui::Window &, gui::Context<Row> &) { return Row{}; });
    (void)w.render();
    // The icon has no id, so its width is measured as the gap between its neighbours.
    EXPECT_FLOAT_EQ(w.bounds("after").left() - w.bounds("before").right(), 14);
}

// Every icon the program's views name in their sources, as a path
// ("icons/<name>.svg") or as a kit button's icon (`.icon("<name>")`), is
// one the program serves: a name missing from the set draws nothing. The
// sources are read where CTest says they are.
TEST(Icons, EveryIconTheViewsNameIsServed) {
    const char *root = std::getenv("SEVO_SOURCE_ROOT");
    if (!root || !*root)
        GTEST_SKIP() << "SEVO_SOURCE_ROOT is not set (CTest sets it)";
    namespace fs = std::filesystem;
    // The quotes are part of the match, so only a path written out whole as a literal is found,
    // not one put together at run time.
    const std::regex path(R"re("(icons/[A-Za-z0-9_.-]+\.svg)")re");
    const std::regex button(R"re(\.icon\("([A-Za-z0-9_-]+)"\))re");
    std::map<std::string, std::string> named; // path, the first file naming it
    for (const char *folder : {"platform/ui-kit/src", "durad/durad-ui/src", "sevo/sevo-app/src",
                               "richtext/richtext/src"}) {
        ASSERT_TRUE(fs::is_directory(fs::path(root) / folder)) << folder;
        for (const auto &entry : fs::recursive_directory_iterator(fs::path(root) / folder)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp"))
                continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            // The match iterators point into this string, so it has to be a named object that
            // lives through both loops.
            const std::string source = text.str();
            const std::string file = fs::relative(entry.path(), root).string();
            for (std::sregex_iterator m(source.begin(), source.end(), path), end; m != end; ++m)
                named.emplace((*m)[1].str(), file);
            // A button gives the bare name, so `.icon("bell")` is entered as "icons/bell.svg".
            // emplace leaves an existing entry alone, which keeps the first file found.
            for (std::sregex_iterator m(source.begin(), source.end(), button), end; m != end; ++m)
                named.emplace("icons/" + (*m)[1].str() + ".svg", file);
        }
    }
    // The scan found the views' icons at all.
    ASSERT_TRUE(named.count("icons/chev-down.svg"));
    // Asks source rather than load, so an icon that only the mail set draws counts as served.
    for (const auto &[icon, file] : named)
        EXPECT_TRUE(assets::Icons::source(icon)) << icon << ", named in " << file;
}

} // namespace
