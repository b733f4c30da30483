// Moves the caret by key presses and commands through a three-page document
// of English, Hebrew and Arabic paragraphs, typing and deleting on the way,
// and checks the selection and the caret's page after every step.
#include <gtest/gtest.h>

#include "scribola_engine/keymap.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_layout/hit.hpp"
#include "support.hpp"

using namespace scribola_engine;
using scribola_doc::Document;
using scribola_doc::Pos;
using session::Session;

namespace caret_script {

constexpr const char* ENGLISH = "The quick brown fox jumps over the lazy dog while the editor "
                                "keeps every line of this paragraph long enough to wrap.";
constexpr const char* HEBREW = "זהו משפט ארוך בעברית שנועד למלא את השורה ולגרום לפסקה "
                               "להתפרס על פני יותר משורה אחת.";
constexpr const char* ARABIC = "هذه جملة طويلة باللغة العربية تملأ السطر وتجعل الفقرة تمتد "
                               "على أكثر من سطر واحد.";

// "Hello world" first, then English, Hebrew and Arabic paragraphs in turn;
// the Hebrew and Arabic ones are right-to-left paragraphs.
Document mixed_pages() {
    std::string text = "Hello world";
    for (int i = 1; i < 48; ++i) {
        text += '\n';
        text += i % 3 == 1 ? ENGLISH : i % 3 == 2 ? HEBREW : ARABIC;
    }
    Document d = Document::from_text(text);
    for (std::uint32_t i = 1; i < 48; ++i)
        if (i % 3 != 1)
            d.para_mut(scribola_doc::StoryRef::body(), scribola_doc::Path{i}).value()->props.bidi =
                true;
    return d;
}

// "Ctrl+Shift+Left" as a Linux key press.
keymap::LinuxKey press(std::string_view chord) {
    keymap::LinuxKey k;
    for (;;) {
        const auto plus = chord.find('+');
        if (plus == std::string_view::npos || plus + 1 == chord.size())
            break;
        const auto mod = chord.substr(0, plus);
        k.ctrl |= mod == "Ctrl";
        k.shift |= mod == "Shift";
        k.alt |= mod == "Alt";
        chord.remove_prefix(plus + 1);
    }
    k.key = chord;
    return k;
}

struct Step {
    const char* what = nullptr; // a key press, or a command id when `args` is set
    const char* args = nullptr;
    const char* sel = nullptr; // the selection after the step
    int page = 0;              // the caret's page after the step
    std::uint32_t block = 0;   // with `text`: the paragraph to check
    std::string text{};          // empty: not checked
};

} // namespace caret_script

using namespace caret_script;

TEST(CaretScript, MixedDirectionsAcrossThreePages) {
    Session s(mixed_pages());
    const auto* laid = session::pages_of(*s.layout());
    ASSERT_NE(laid, nullptr);
    ASSERT_EQ(laid->pages.size(), 3u);
    const Step script[] = {
        {.what = "caret.set",
         .args = R"({"pos": {"block": 0, "off": 5}})",
         .sel = "0:5",
         .page = 0},
        {.what = "End", .sel = "0:11", .page = 0},
        {.what = "Shift+Home", .sel = "0:11-0:0", .page = 0},
        {.what = "Right", .sel = "0:11", .page = 0},
        {.what = "Ctrl+Left", .sel = "0:6", .page = 0},
        {.what = "Ctrl+Shift+Right", .sel = "0:6-0:11", .page = 0},
        {.what = "text.insert",
         .args = R"({"text": "there"})",
         .sel = "0:11",
         .page = 0,
         .text = "Hello there"},
        {.what = "Left", .sel = "0:10", .page = 0},
        // Down through the English paragraph's two lines into the Hebrew one
        // and back up to the same place.
        {.what = "Down", .sel = "1:10", .page = 0},
        {.what = "Down", .sel = "1:105", .page = 0},
        {.what = "Down", .sel = "2:132", .page = 0},
        {.what = "Up", .sel = "1:105", .page = 0},
        // Page by page to the last, which keeps the caret; then a selection back.
        {.what = "Page_Down", .sel = "17:132", .page = 1},
        {.what = "Page_Down", .sel = "33:145", .page = 2},
        {.what = "Page_Down", .sel = "33:145", .page = 2},
        {.what = "Shift+Page_Up", .sel = "33:145-17:111", .page = 1},
        {.what = "Ctrl+End", .sel = "47:150", .page = 2},
        {.what = "Ctrl+Shift+Home", .sel = "47:150-0:0", .page = 0},
        // A Hebrew paragraph: left walks on in text order, right back.
        {.what = "caret.set",
         .args = R"({"pos": {"block": 2, "off": 0}})",
         .sel = "2:0",
         .page = 0},
        {.what = "Left", .sel = "2:2", .page = 0},
        {.what = "Left", .sel = "2:4", .page = 0},
        {.what = "Right", .sel = "2:2", .page = 0},
        {.what = "Ctrl+Left", .sel = "2:7", .page = 0},
        {.what = "Ctrl+Right", .sel = "2:0", .page = 0},
        // At its right edge right heads for its start: the end of the English
        // paragraph before, where left steps back in text order.
        {.what = "Right", .sel = "1:116", .page = 0},
        {.what = "Left", .sel = "1:115", .page = 0},
        {.what = "Right", .sel = "1:116", .page = 0},
        {.what = "Right", .sel = "2:0", .page = 0},
        {.what = "text.insert",
         .args = R"({"text": "שלום "})",
         .sel = "2:9",
         .page = 0,
         .block = 2,
         .text = "שלום " + std::string(HEBREW)},
        // Right in Hebrew selects backwards in text: the space, then a letter.
        {.what = "Shift+Right", .sel = "2:9-2:8", .page = 0},
        {.what = "Shift+Right", .sel = "2:9-2:6", .page = 0},
        {.what = "text.backspace",
         .args = "{}",
         .sel = "2:6",
         .page = 0,
         .block = 2,
         .text = "שלו" + std::string(HEBREW)},
        {.what = "Home", .sel = "2:0", .page = 0},
        {.what = "End", .sel = "2:137", .page = 0},
        // By paragraphs, then the Hebrew paragraph selected and deleted.
        {.what = "Ctrl+Down", .sel = "3:0", .page = 0},
        {.what = "Ctrl+Down", .sel = "4:0", .page = 0},
        {.what = "Ctrl+Up", .sel = "3:0", .page = 0},
        {.what = "Ctrl+Shift+Up", .sel = "3:0-2:0", .page = 0},
        {.what = "text.delete", .args = "{}", .sel = "2:0", .page = 0, .block = 2, .text = ARABIC},
    };
    int n = 0;
    for (const Step& st : script) {
        ++n;
        std::string id = st.what;
        jsonkit::Value args = support::NONE;
        if (st.args) {
            args = support::J(st.args);
        } else {
            const auto k = keymap::linux_command(cmd::shared_registry()->specs(), press(st.what));
            ASSERT_TRUE(k.has_value()) << "step " << n << " " << st.what;
            id = std::string(k->id);
            args = jsonkit::Value(jsonkit::Object{{"extend", k->extend}});
        }
        auto r = s.run(id, args);
        ASSERT_TRUE(r.ok()) << "step " << n << " " << st.what << ": " << r.error().text();
        EXPECT_EQ(support::sel_text(s), st.sel) << "step " << n << " " << st.what;
        const auto c = session::pages_of(*s.layout())->caret_on(s.selection.focus, s.page_hint());
        ASSERT_TRUE(c.has_value()) << "step " << n;
        EXPECT_EQ(c->page, static_cast<std::size_t>(st.page)) << "step " << n << " " << st.what;
        if (!st.text.empty()) {
            const auto* p = s.document.para_at(Pos::body(st.block, 0));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->text, st.text) << "step " << n << " " << st.what;
        }
    }
}
