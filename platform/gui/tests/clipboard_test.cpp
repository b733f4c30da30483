// What the clipboard hands the views: the HTML flavour as UTF-8 whatever its
// encoding, and only pictures of the accepted types.
#include "gui/clipboard.hpp"
#include "gui/headless.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

using namespace gui;

namespace {

// Mask and shift split each unit, so the low byte comes first whatever the machine's byte order: č
// (U+010D) gives 0D 01. A character above U+FFFF is already two units in the view and gives four
// bytes.
std::string utf16le(std::u16string_view s, bool bom = true) {
    std::string out = bom ? std::string("\xFF\xFE", 2) : std::string();
    for (char16_t c : s) {
        out += char(c & 0xFF);
        out += char(c >> 8);
    }
    return out;
}

// Here ř (U+0159) gives 01 59, after the mark FE FF.
std::string utf16be(std::u16string_view s) {
    std::string out("\xFE\xFF", 2);
    for (char16_t c : s) {
        out += char(c >> 8);
        out += char(c & 0xFF);
    }
    return out;
}

} // namespace

TEST(Clipboard, HtmlFlavourBecomesUtf8) {
    // The lone surrogate's literal is in two pieces because b is a hex digit and would otherwise
    // join the \xD83D escape. In the bad UTF-8 row, C3 needs a continuation byte and "(" is none,
    // so C3 alone is replaced and "(" stays.
    struct Case {
        const char *what;
        std::string bytes;
        // A std::string can hold a zero byte, but building one from a plain literal stops there,
        // hence the explicit length 2 for "a\0".
        std::string html;
    } cases[] = {
        {"UTF-8 as it is", "<b>čaj</b>", "<b>čaj</b>"},
        {"UTF-8 mark dropped", "\xEF\xBB\xBF<p>x</p>", "<p>x</p>"},
        {"UTF-16, low byte first", utf16le(u"<b>čaj</b>"), "<b>čaj</b>"},
        {"UTF-16, high byte first", utf16be(u"<i>ř</i>"), "<i>ř</i>"},
        {"UTF-16 pair", utf16le(u"a😀b"), "a😀b"},
        {"UTF-16 lone surrogate",
         utf16le(u"a\xD83D"
                 u"b"),
         "a\uFFFDb"},
        {"UTF-16 odd last byte", utf16le(u"ab") + "x", "ab\uFFFD"},
        {"bad UTF-8 replaced", "a\xC3(b\xFF", "a\uFFFD(b\uFFFD"},
        {"UTF-16 without a mark is taken as UTF-8", utf16le(u"a", false), std::string("a\0", 2)},
        {"empty", "", ""},
    };
    for (auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(clipboard_html(c.bytes), c.html) << c.what;
    }
}

TEST(Clipboard, OnlyAcceptedPictureTypesAndTheFirstOfThem) {
    // An empty second value means the type is refused, as value_or turns nullopt into "".
    for (auto [offered, type] : std::vector<std::pair<std::string, std::string>>{
             {"image/png", "image/png"},
             {"image/JPEG", "image/jpeg"},
             {"image/webp", "image/webp"},
             {"image/gif", "image/gif"},
             {"image/bmp", "image/bmp"},
             {"image/x-ms-bmp", "image/bmp"},
             {"image/tiff", ""},
             {"image/svg+xml", ""},
             {"text/html", ""},
         })
        EXPECT_EQ(clipboard_picture_type(offered).value_or(""), type) << offered;
    // The order offered decides: three refused types are passed over, then GIF wins because it
    // stands before PNG.
    EXPECT_EQ(
        first_picture_type({"text/html", "image/tiff", "image/svg+xml", "image/gif", "image/png"}),
        std::optional<std::string>("image/gif"));
    EXPECT_FALSE(first_picture_type({"text/plain", "image/tiff"}));
}

TEST(Clipboard, ReadsGiveUtf8AndAcceptedPicturesOnly) {
    TestApp t;
    App &app = t.app();
    // Set on the platform directly, bypassing the app's write, so the raw bytes meet the
    // conversion on reading.
    t.platform().clipboard = ClipboardItem{"a\xFF", utf16le(u"<b>ž</b>"), "GIF89a", "image/GIF"};
    auto item = app.read_from_clipboard();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text, "a\uFFFD");
    EXPECT_EQ(item->html, "<b>ž</b>");
    EXPECT_EQ(item->image, "GIF89a");
    EXPECT_EQ(item->image_mime, "image/gif");

    t.platform().clipboard = ClipboardItem{"t", "", "II*\0", "image/tiff"};
    item = app.read_from_clipboard();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text, "t");
    // A refused picture loses its bytes and its type together, while the text beside it survives.
    EXPECT_TRUE(item->image.empty());
    EXPECT_TRUE(item->image_mime.empty());

    // One write carries text and HTML; a clipboard that refuses that keeps the text.
    app.write_to_clipboard({"text", "<b>text</b>", {}, {}});
    EXPECT_EQ(app.read_from_clipboard()->html, "<b>text</b>");
    // Set only after a rich write has succeeded, so the clipboard already holds HTML when the next
    // write is refused.
    t.platform().refuse_rich_clipboard = true;
    app.write_to_clipboard({"plain", "<b>rich</b>", {}, {}});
    item = app.read_from_clipboard();
    EXPECT_EQ(item->text, "plain");
    // Empty also shows that the HTML of the earlier write did not linger beside the new text.
    EXPECT_EQ(item->html, "");
}
