// The editor in a real window on a private virtual display: typed Czech text,
// bound keys, the input method, the Control toggle after a paste, and HTML,
// text and pictures exchanged with another program through the clipboard.
#include <algorithm>
#include <fstream>

#include "gui_testing/real_window.hpp"

using namespace real_window;

namespace {

const unsigned char PNG[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xFD,
    0xD4, 0x9A, 0x73, 0x00, 0x00, 0x00, 0x10, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8,
    0xCF, 0xC0, 0x00, 0x44, 0x0C, 0x10, 0x0A, 0x00, 0x1F, 0xEE, 0x03, 0xFD, 0x8B, 0x5F, 0x14,
    0xD4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

} // namespace

TEST(EditorWindow, KeysInputMethodPasteOptionsAndClipboard) {
    NEED_PROGRAM(xvfb, "Xvfb");
    NEED_PROGRAM(xdotool, "xdotool");
    NEED_PROGRAM(xclip, "xclip");
    const char *program = std::getenv("EDITOR_PROBE_PATH");
    ASSERT_TRUE(program) << "EDITOR_PROBE_PATH is not set";
    ProbeDisplay d;
    ASSERT_TRUE(start_xvfb(xvfb, d.server, d.name));
    auto dir = std::filesystem::temp_directory_path() / ("editor-probe-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // Kept after the test, for a look at what the window showed.
    auto screenshot = std::filesystem::current_path() / "editor-window.png";
    std::filesystem::remove(screenshot);

    ProbeProgram probe(d, {program, "--screenshot", screenshot.string()});
    ASSERT_TRUE(probe.until("ready"));
    std::string window;
    for (int i = 0; i < 100 && window.empty(); ++i, usleep(50000))
        window = run_on(d, {xdotool, "search", "--onlyvisible", "--name", "editor-probe"});
    ASSERT_FALSE(window.empty());
    window = window.substr(0, window.find('\n'));
    run_on(d, {xdotool, "windowfocus", "--sync", window});

    // One character at a time: a letter outside the keymap borrows a spare
    // key, which the toolkit must see remapped before the press; on a busy
    // display that press can come too early and give nothing, so a letter
    // that did not arrive is typed again.
    std::string typed;
    bool all_arrived = true;
    for (std::string ch : {"D", "o", "b", "r", "ý", " ", "d", "e", "n", " ", "k", "ů", "ň", " ",
                           "ú", "p", "ě", "l"}) {
        typed += ch;
        bool arrived = false;
        for (int attempt = 0; attempt < 4 && !arrived; ++attempt) {
            run_on(d, {xdotool, "type", ch});
            arrived = bool(probe.until("text=" + typed + " bold=0", true, std::chrono::seconds(2)));
        }
        all_arrived = all_arrived && arrived;
    }
    ASSERT_TRUE(all_arrived) << typed;
    run_on(d, {xdotool, "key", "--delay", "30", "shift+Left", "shift+Left", "shift+Left", "ctrl+b"});
    ASSERT_TRUE(probe.until("text=Dobrý den kůň úpěl bold=1", true));
    run_on(d, {xdotool, "key", "ctrl+z"});
    ASSERT_TRUE(probe.until("text=Dobrý den kůň úpěl bold=0", true));

    // Into the first word, then Ctrl+Shift+U e9 space through GTK's input method.
    run_on(d, {xdotool, "mousemove", "--window", window, "22", "26", "click", "1"});
    run_on(d, {xdotool, "key", "--delay", "40", "ctrl+shift+u", "e", "9", "space"});
    // Marked while composed, then committed and unmarked.
    auto lines = probe.until_match([](const std::string &l) {
        return l.find("é") != std::string::npos && l.find("marked=-") != std::string::npos;
    });
    ASSERT_TRUE(lines);
    EXPECT_TRUE(std::any_of(lines->begin(), lines->end(), [](const std::string &l) {
        return l.find("marked=-") == std::string::npos;
    }));

    // HTML from another program; Control alone then opens the paste options,
    // while Control held for Ctrl+C does not toggle them.
    {
        std::ofstream(dir / "page.html", std::ios::binary) << "<p>vložený <b>text</b></p>";
        ServedClipboard html(d, xclip, "text/html", (dir / "page.html").string());
        run_on(d, {xdotool, "key", "End", "ctrl+v"});
        ASSERT_TRUE(probe.until_match(
            [](const std::string &l) { return l.find("vložený text bold=1 marked=- menu=closed") != std::string::npos; }));
    }
    run_on(d, {xdotool, "key", "ctrl"});
    ASSERT_TRUE(probe.until_match(
        [](const std::string &l) { return l.find("menu=open") != std::string::npos; }));
    run_on(d, {xdotool, "key", "ctrl+c"});
    run_on(d, {xdotool, "key", "ctrl"});
    // The next change of the menu is this Control's: it was still open.
    lines = probe.until_match([](const std::string &l) {
        return l.find("menu=open") == std::string::npos;
    });
    ASSERT_TRUE(lines);
    EXPECT_NE(lines->back().find("menu=closed"), std::string::npos);

    // Everything to the clipboard: another program reads both flavours.
    run_on(d, {xdotool, "key", "--delay", "40", "ctrl+a", "ctrl+c"});
    usleep(300000);
    auto html = run_on(d, {xclip, "-selection", "clipboard", "-o", "-t", "text/html"});
    auto text = run_on(d, {xclip, "-selection", "clipboard", "-o", "-t", "text/plain"});
    EXPECT_NE(html.find("<b>text</b>"), std::string::npos) << html;
    EXPECT_NE(html.find("charset=utf-8"), std::string::npos);
    EXPECT_NE(text.find("vložený text"), std::string::npos) << text;

    // A PNG from another program goes into the document as a picture.
    {
        std::ofstream(dir / "picture.png", std::ios::binary)
            .write(reinterpret_cast<const char *>(PNG), sizeof PNG);
        ServedClipboard png(d, xclip, "image/png", (dir / "picture.png").string());
        run_on(d, {xdotool, "key", "End", "ctrl+v"});
        EXPECT_TRUE(probe.until_match(
            [](const std::string &l) { return l.find("\xEF\xBF\xBC") != std::string::npos; }));
    }

    run_on(d, {xdotool, "key", "ctrl+q"});
    // What the probe said of its screenshot ("no screenshot" when the window
    // could not be drawn into a picture; nothing when it had no window).
    const auto said = probe.until_match(
        [](const std::string &l) { return l == "screenshot" || l == "no screenshot"; });
    EXPECT_TRUE(said && said->back() == "screenshot")
        << (said ? said->back() : std::string("the probe said nothing of a screenshot"));
    EXPECT_EQ(probe.wait_exit(), 0);
    EXPECT_TRUE(std::filesystem::exists(screenshot));
    std::filesystem::remove_all(dir);
}
