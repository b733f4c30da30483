// Types and deletes through a three-page document of English, Hebrew and
// Arabic paragraphs, checking the changed paragraph and the selection after
// every command.
#include <gtest/gtest.h>

#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/session.hpp"
#include "jsonkit/read.hpp"
#include "support.hpp"

using namespace scribola_engine;
using scribola_doc::Document;
using scribola_doc::Pos;
using session::Session;

namespace typing_script {

constexpr const char* HEBREW = "שלום עולם, זה טקסט בעברית";
constexpr const char* ARABIC = "مرحبا بالعالم، هذا نص عربي";

// 90 paragraphs: "Hello world" first, Hebrew at 45, Arabic at 88, a closing
// English line at 89, and long mixed filler between.
Document three_pages() {
    const char* filler[] = {
        "The quick brown fox jumps over the lazy dog while the editor keeps every "
        "line of this paragraph long enough to wrap at least once on the page.",
        "זהו משפט ארוך בעברית שנועד למלא את השורה ולגרום לפסקה להתפרס על פני יותר משורה "
        "אחת בעמוד הזה.",
        "هذه جملة طويلة باللغة العربية تملأ السطر وتجعل الفقرة تمتد على أكثر من سطر "
        "واحد في هذه الصفحة.",
    };
    std::string text;
    for (int i = 0; i < 90; ++i) {
        if (i)
            text += '\n';
        if (i == 0)
            text += "Hello world";
        else if (i == 45)
            text += HEBREW;
        else if (i == 88)
            text += ARABIC;
        else if (i == 89)
            text += "End of document.";
        else
            text += filler[i % 3];
    }
    return Document::from_text(text);
}

std::size_t pages(Session& s) {
    const auto* laid = session::pages_of(*s.layout());
    return laid ? laid->pages.size() : 0;
}

struct ScriptStep {
    const char* id;
    const char* args;
    std::uint32_t block; // the paragraph to check
    std::string text;    // its text after the step
    const char* sel;     // the selection after the step
};

} // namespace typing_script

using namespace typing_script;

TEST(TypingScript, MixedDirectionsAcrossThreePages) {
    Session s(three_pages());
    ASSERT_GE(pages(s), 3u);
    const std::string he(HEBREW), ar(ARABIC);
    const std::string ar_cut = ar.substr(2);  // without its first letter
    const std::string ar_word = ar.substr(11); // without its first word and space
    const ScriptStep script[] = {
        {"caret.set", R"({"pos": {"block": 0, "off": 11}})", 0, "Hello world", "0:11"},
        {"text.insert", R"({"text": " "})", 0, "Hello world ", "0:12"},
        {"text.insert", R"({"text": "שלום"})", 0, "Hello world שלום", "0:20"},
        {"text.backspace", "{}", 0, "Hello world שלו", "0:18"},
        {"text.deleteWordBack", "{}", 0, "Hello world ", "0:12"},
        {"text.backspace", "{}", 0, "Hello world", "0:11"},
        // Page two: a Hebrew word replaced by typing, then the typing undone.
        {"select.range", R"({"anchor": {"block": 45, "off": 0}, "focus": {"block": 45, "off": 8}})",
         45, he, "45:0-45:8"},
        {"text.insert", R"({"text": "ש"})", 45, "ש" + he.substr(8), "45:2"},
        {"text.insert", R"({"text": "ל"})", 45, "של" + he.substr(8), "45:4"},
        {"edit.undo", "{}", 45, he, "45:0-45:8"},
        {"caret.set", R"({"pos": {"block": 45, "off": 45}})", 45, he, "45:45"},
        {"text.insert", R"({"text": "."})", 45, he + ".", "45:46"},
        {"text.insert", R"({"text": " "})", 45, he + ". ", "45:47"},
        {"text.insert", R"({"text": "\""})", 45, he + ". \u201C", "45:50"},
        {"text.backspace", "{}", 45, he + ". ", "45:47"},
        // Page three: Arabic deleted forwards, a line break in and out again.
        {"caret.set", R"({"pos": {"block": 88, "off": 0}})", 88, ar, "88:0"},
        {"text.delete", "{}", 88, ar_cut, "88:0"},
        {"text.deleteWordForward", "{}", 88, ar_word, "88:0"},
        {"caret.set", R"({"pos": {"block": 88, "off": 14}})", 88, ar_word, "88:14"},
        {"text.lineBreak", "{}", 88, ar_word.substr(0, 14) + "\n" + ar_word.substr(14), "88:15"},
        {"text.backspace", "{}", 88, ar_word, "88:14"},
        // A new paragraph at the end takes its direction from the Arabic typed into it.
        {"caret.set", R"({"pos": {"block": 89, "off": 16}})", 89, "End of document.", "89:16"},
        {"text.newParagraph", "{}", 90, "", "90:0"},
        {"text.insert", R"({"text": "سلام"})", 90, "سلام", "90:8"},
        {"text.backspace", "{}", 90, "سلا", "90:6"},
        {"caret.set", R"({"pos": {"block": 89, "off": 16}})", 89, "End of document.", "89:16"},
        {"text.delete", "{}", 89, "End of document.سلا", "89:16"},
    };
    int n = 0;
    for (const ScriptStep& st : script) {
        ++n;
        auto args = jsonkit::parse(st.args);
        ASSERT_TRUE(args.ok()) << st.args;
        auto r = s.run(st.id, args.value());
        ASSERT_TRUE(r.ok()) << "step " << n << " " << st.id << ": " << r.error().text();
        const auto* p = s.document.para_at(Pos::body(st.block, 0));
        ASSERT_NE(p, nullptr) << "step " << n;
        EXPECT_EQ(p->text, st.text) << "step " << n << " " << st.id;
        EXPECT_EQ(support::sel_text(s), st.sel) << "step " << n << " " << st.id;
        if (n == 24) {
            EXPECT_EQ(p->props.bidi, std::optional<bool>(true)) << "step " << n;
        }
    }
    EXPECT_EQ(s.document.body.size(), 90u);
    EXPECT_GE(pages(s), 3u);
}
