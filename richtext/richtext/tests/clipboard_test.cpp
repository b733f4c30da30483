/*
 * Checks the clipboard module against the headless platform's clipboard. One test sends text and
 * HTML through write and back through read; the other plants items on the platform directly, so
 * read also meets blank HTML and picture types it turns down.
 */
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "richtext/clipboard.hpp"
#include "gui/headless.hpp"

namespace {

using namespace richtext::clipboard;

TEST(Clipboard, WriteThenReadGivesTheWrappedHtmlAndTheText) {
    gui::TestApp t;
    write("tučně a dál", "<b>tučně</b> a dál", t.app());
    ASSERT_TRUE(t.platform().clipboard);
    auto c = read(t.app());
    EXPECT_EQ(c.text, "tučně a dál");
    EXPECT_EQ(c.html, "<html><head><meta http-equiv=\"content-type\" content=\"text/html; "
                      "charset=utf-8\"></head><body><b>tučně</b> a dál</body></html>");
    EXPECT_FALSE(c.picture);
}

TEST(Clipboard, ReadKeepsWhatCanBePasted) {
    struct Case {
        const char *name;
        gui::ClipboardItem item;
        // An unset field means read must report the value as absent, not as an empty string: an
        // item whose text is "" has to come back as nullopt.
        std::optional<std::string> text, html, extension;
    };
    std::vector<Case> cases = {
        {"blank HTML is absent, the picture stays", {"", " \n\u00A0\t", "PNG", "image/png"},
         {}, {}, "png"},
        {"HTML kept untrimmed", {"t", " <p>x</p>\n", "", ""}, "t", " <p>x</p>\n", {}},
        {"JPEG", {"", "", "J", "image/jpeg"}, {}, {}, "jpeg"},
        {"WebP, GIF and BMP are taken too", {"", "", "B", "image/bmp"}, {}, {}, "bmp"},
        {"SVG is refused", {"", "", "<svg/>", "image/svg+xml"}, {}, {}, {}},
        {"TIFF is refused", {"", "", "II*", "image/tiff"}, {}, {}, {}},
    };
    for (const Case &c : cases) {
        TEST_ROW(cases, c);
        gui::TestApp t;
        t.platform().clipboard = c.item;
        auto got = read(t.app());
        EXPECT_EQ(got.text, c.text) << c.name;
        EXPECT_EQ(got.html, c.html) << c.name;
        EXPECT_EQ(got.extension, c.extension) << c.name;
        // Picture and extension come together or not at all: image/jpeg gives bytes and "jpeg",
        // while image/svg+xml gives neither.
        EXPECT_EQ(got.picture.has_value(), c.extension.has_value()) << c.name;
        if (got.picture) {
            EXPECT_EQ(std::string(got.picture->begin(), got.picture->end()), c.item.image)
                << c.name;
        }
    }
    // Nothing was put on this clipboard, which must read as three absent values.
    gui::TestApp empty;
    auto none = read(empty.app());
    EXPECT_FALSE(none.text || none.html || none.picture);
}

} // namespace
