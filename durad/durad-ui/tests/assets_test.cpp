// The mail icons: exact paths only, and every document in the one outline
// style that lets the views tint it.
#include "durad_ui/assets.hpp"

#include "gui/div.hpp"
#include "gui/headless.hpp"
#include "gui/svg.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace {

using durad_ui::assets::Mail;

// Names without folder and ending, as many as Mail::count() gives. A new icon needs its name here
// and both numbers raised; if the size grows without a name, the last entry is empty and fails to
// load.
constexpr std::array<std::string_view, 83> kNames = {
    "archive", "arrow-down", "arrow-down-up", "arrow-up", "baseline", "between-horizontal-end",
    "between-horizontal-start", "between-vertical-end", "between-vertical-start", "bold", "book-user",
    "calendar", "clipboard-paste", "code", "copy", "download", "ellipsis", "eraser", "eye-off", "flag",
    "flag-off", "folder", "folder-input", "folder-pen", "folder-plus", "folder-x", "forward", "funnel",
    "grid-3x3", "heading-2", "highlighter", "image", "image-plus", "inbox", "italic", "languages", "link",
    "list", "list-checks", "list-chevrons-up-down", "list-indent-decrease", "list-indent-increase",
    "list-ordered", "mail", "mail-check", "mail-open", "mail-plus", "messages-square", "paint-bucket",
    "paintbrush", "panel-left", "paperclip", "pencil", "redo-2", "refresh-cw", "remove-formatting", "reply",
    "reply-all", "scissors", "send", "shield-alert", "signature", "spell-check", "square-pen",
    "strikethrough", "table", "table-cells-merge", "table-cells-split", "tag", "text-align-center",
    "text-align-end", "text-align-justify", "text-align-start", "text-quote", "trash", "type", "underline",
    "undo-2", "user-check", "user-plus", "users", "wifi-off", "zap",
};

TEST(MailIcons, AnswerExactPathsOnly) {
    auto mail = Mail::load("icons/mail.svg");
    ASSERT_TRUE(mail);
    // The exact size of this one document, so any edit to the icon has to change the number too.
    EXPECT_EQ(mail->size(), 316u);
    EXPECT_TRUE(mail->starts_with("<svg"));
    EXPECT_TRUE(Mail::load("icons/square-pen.svg"));
    EXPECT_TRUE(Mail::load("icons/tag.svg"));
    EXPECT_TRUE(Mail::load("icons/between-horizontal-start.svg"));
    // Paths are not tidied before the lookup: other case, a leading or doubled slash, a trailing
    // space or a cut ending each miss. "icons/pen.svg" misses although square-pen exists.
    for (std::string_view miss : {"ICONS/MAIL.SVG", "icons/mail.sv", "/icons/mail.svg", "mail.svg", "icons/pen.svg",
                                  "icons//mail.svg", "icons/mail.svg ", ""})
        EXPECT_FALSE(Mail::load(miss)) << miss;
}

TEST(MailIcons, ShareOneOutlineRoot) {
    // Compared byte for byte, attribute order included. currentColor with no fill is what lets a
    // view choose the colour.
    const std::string_view root =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\" fill=\"none\" "
        "stroke=\"currentColor\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">";
    EXPECT_EQ(Mail::count(), 83u);
    for (std::string_view name : kNames) {
        auto doc = Mail::load("icons/" + std::string(name) + ".svg");
        ASSERT_TRUE(doc) << name;
        EXPECT_TRUE(doc->starts_with(root)) << name;
        EXPECT_TRUE(doc->ends_with("</svg>")) << name;
        // The root and the closing tag take 187 bytes, so the lower bound leaves at least 43 for
        // the drawing itself.
        EXPECT_GE(doc->size(), 230u) << name;
        EXPECT_LE(doc->size(), 623u) << name;
        // Borrowed, not copied: the same bytes every time.
        EXPECT_EQ(doc->data(), Mail::load("icons/" + std::string(name) + ".svg")->data());
    }
}

// Draws all icons in black on white. In a 480 wide window 20 icons of 24 fit a row, so 83 take
// five rows.
struct Sheet {
    gui::AnyElement render(gui::Window&, gui::Context<Sheet>&) {
        gui::Div grid = gui::div().size_full().flex_row().flex_wrap().items_start().bg(gui::rgb(0xFFFFFF));
        // The id made of "icon" and k is what the test looks up as "icon-" and the number, so the
        // two must agree.
        for (std::size_t k = 0; k < kNames.size(); ++k)
            grid.add_child(gui::div().id(gui::ElementId("icon", int(k))).child(
                gui::svg().path("icons/" + std::string(kNames[k]) + ".svg").w(24).h(24).color(gui::rgb(0x000000))));
        return gui::AnyElement(std::move(grid));
    }
};

TEST(MailIcons, EveryOneDraws) {
    gui::TestApp t;
    // Set before the window opens, since the icons' paths are resolved through it when they are
    // drawn.
    t.app().set_asset_source([](std::string_view path) -> std::optional<std::string> {
        if (auto doc = Mail::load(path))
            return std::string(*doc);
        return std::nullopt;
    });
    auto w = t.open_window<Sheet>({480, 480}, [](gui::Window&, gui::Context<Sheet>&) { return Sheet{}; });
    auto img = w.render();
    for (std::size_t k = 0; k < kNames.size(); ++k) {
        gui::Bounds b = w.bounds("icon-" + std::to_string(k));
        int dark = 0;
        // One colour channel is enough for black on white. Bounds serve directly as pixel
        // positions, which needs one unit to be one pixel.
        for (int y = int(b.top()); y < int(b.bottom()); ++y)
            for (int x = int(b.left()); x < int(b.right()); ++x)
                dark += ((img.at(x, y) >> 8) & 0xFF) < 0x80;
        // An icon that did not load leaves its cell white and counts 0; more than 12 dark pixels
        // of 576 means strokes were drawn.
        EXPECT_GT(dark, 12) << kNames[k];
    }
}

} // namespace
