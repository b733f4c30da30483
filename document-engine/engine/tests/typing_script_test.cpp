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

// Offsets in this test count UTF-8 bytes, not letters. A Hebrew letter takes two bytes, a space or
// ASCII comma one, so this string is 45 bytes long and offset 8 lies just after its four-letter
// first word.
constexpr const char* HEBREW = "שלום עולם, זה טקסט בעברית";
// The five letters of the first word end at byte 10, and the second word starts at 11. The comma
// is the Arabic one and takes two bytes. The script's offsets rest on these lengths, so a changed
// string needs new offsets.
constexpr const char* ARABIC = "مرحبا بالعالم، هذا نص عربي";

// 90 paragraphs: "Hello world" first, Hebrew at 45, Arabic at 88, a closing
// English line at 89, and long mixed filler between.
Document three_pages() {
    // The order matters: i % 3 picks English for 0, Hebrew for 1 and Arabic for 2, so filler
    // paragraphs next to each other differ in direction.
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
        // The separator goes before each paragraph except the first. That gives 89 line breaks for
        // 90 paragraphs and leaves no empty paragraph at the end.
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

// Calls layout() afresh each time instead of keeping an old result. When pages_of gives no page
// list the count is 0, which fails the page check without reading through a null pointer.
std::size_t pages(Session& s) {
    const auto* laid = session::pages_of(*s.layout());
    return laid ? laid->pages.size() : 0;
}

// One command with the state expected after it. The script fills it with designated initializers,
// which C++ wants in declaration order, so moving a field here breaks the table.
struct ScriptStep {
    const char* id;
    const char* args;
    std::uint32_t block; // the paragraph to check
    // An owning string, because several expectations are cut or joined at run time from the
    // constants.
    std::string text;    // its text after the step
    // A caret is written as block:offset, such as 0:12, and a range as two of these with a hyphen,
    // such as 45:0-45:8.
    const char* sel;     // the selection after the step
};

} // namespace typing_script

using namespace typing_script;

// The steps share one session, so each starts from the document and selection the previous one
// left. A step put in, taken out or moved changes what the later ones must expect. The caret moves
// by bytes: typing four Hebrew letters at 0:12 leads to 0:20, and one backspace then takes a whole
// letter, back to 0:18.
TEST(TypingScript, MixedDirectionsAcrossThreePages) {
    Session s(three_pages());
    ASSERT_GE(pages(s), 3u);
    const std::string he(HEBREW), ar(ARABIC);
    // Two bytes are one Arabic letter, so the forward delete at 88:0 must leave exactly this.
    const std::string ar_cut = ar.substr(2);  // without its first letter
    // After the first letter is gone, deleting a word forwards takes the other four letters and
    // the space, 9 bytes, which leaves this string. Its own first word has seven letters, hence
    // the line break at offset 14.
    const std::string ar_word = ar.substr(11); // without its first word and space
    const ScriptStep script[] = {
        {.id = "caret.set",
         .args = R"({"pos": {"block": 0, "off": 11}})",
         .block = 0,
         .text = "Hello world",
         .sel = "0:11"},
        {.id = "text.insert",
         .args = R"({"text": " "})",
         .block = 0,
         .text = "Hello world ",
         .sel = "0:12"},
        {.id = "text.insert",
         .args = R"({"text": "שלום"})",
         .block = 0,
         .text = "Hello world שלום",
         .sel = "0:20"},
        {.id = "text.backspace",
         .args = "{}",
         .block = 0,
         .text = "Hello world שלו",
         .sel = "0:18"},
        {.id = "text.deleteWordBack",
         .args = "{}",
         .block = 0,
         .text = "Hello world ",
         .sel = "0:12"},
        {.id = "text.backspace", .args = "{}", .block = 0, .text = "Hello world", .sel = "0:11"},
        // Page two: a Hebrew word replaced by typing, then the typing undone.
        {.id = "select.range",
         .args = R"({"anchor": {"block": 45, "off": 0}, "focus": {"block": 45, "off": 8}})",
         .block = 45,
         .text = he,
         .sel = "45:0-45:8"},
        {.id = "text.insert",
         .args = R"({"text": "ש"})",
         .block = 45,
         .text = "ש" + he.substr(8),
         .sel = "45:2"},
        {.id = "text.insert",
         .args = R"({"text": "ל"})",
         .block = 45,
         .text = "של" + he.substr(8),
         .sel = "45:4"},
        {.id = "edit.undo", .args = "{}", .block = 45, .text = he, .sel = "45:0-45:8"},
        {.id = "caret.set",
         .args = R"({"pos": {"block": 45, "off": 45}})",
         .block = 45,
         .text = he,
         .sel = "45:45"},
        {.id = "text.insert",
         .args = R"({"text": "."})",
         .block = 45,
         .text = he + ".",
         .sel = "45:46"},
        {.id = "text.insert",
         .args = R"({"text": " "})",
         .block = 45,
         .text = he + ". ",
         .sel = "45:47"},
        {.id = "text.insert",
         .args = R"({"text": "\""})",
         .block = 45,
         .text = he + ". \u201C",
         .sel = "45:50"},
        {.id = "text.backspace", .args = "{}", .block = 45, .text = he + ". ", .sel = "45:47"},
        // Page three: Arabic deleted forwards, a line break in and out again.
        {.id = "caret.set",
         .args = R"({"pos": {"block": 88, "off": 0}})",
         .block = 88,
         .text = ar,
         .sel = "88:0"},
        {.id = "text.delete", .args = "{}", .block = 88, .text = ar_cut, .sel = "88:0"},
        {.id = "text.deleteWordForward", .args = "{}", .block = 88, .text = ar_word, .sel = "88:0"},
        {.id = "caret.set",
         .args = R"({"pos": {"block": 88, "off": 14}})",
         .block = 88,
         .text = ar_word,
         .sel = "88:14"},
        {.id = "text.lineBreak",
         .args = "{}",
         .block = 88,
         .text = ar_word.substr(0, 14) + "\n" + ar_word.substr(14),
         .sel = "88:15"},
        {.id = "text.backspace", .args = "{}", .block = 88, .text = ar_word, .sel = "88:14"},
        // A new paragraph at the end takes its direction from the Arabic typed into it.
        {.id = "caret.set",
         .args = R"({"pos": {"block": 89, "off": 16}})",
         .block = 89,
         .text = "End of document.",
         .sel = "89:16"},
        {.id = "text.newParagraph", .args = "{}", .block = 90, .text = "", .sel = "90:0"},
        {.id = "text.insert",
         .args = R"({"text": "سلام"})",
         .block = 90,
         .text = "سلام",
         .sel = "90:8"},
        {.id = "text.backspace", .args = "{}", .block = 90, .text = "سلا", .sel = "90:6"},
        {.id = "caret.set",
         .args = R"({"pos": {"block": 89, "off": 16}})",
         .block = 89,
         .text = "End of document.",
         .sel = "89:16"},
        {.id = "text.delete",
         .args = "{}",
         .block = 89,
         .text = "End of document.سلا",
         .sel = "89:16"},
    };
    // Counts from 1 and names the step in failure messages, since several steps share the same id.
    int n = 0;
    for (const ScriptStep& st : script) {
        ++n;
        auto args = jsonkit::parse(st.args);
        // ASSERT ends the test here and on a failed command, because later steps would run on the
        // wrong state. The text and selection checks use EXPECT, so a mismatch still lets the rest
        // be seen.
        ASSERT_TRUE(args.ok()) << st.args;
        auto r = s.run(st.id, args.value());
        ASSERT_TRUE(r.ok()) << "step " << n << " " << st.id << ": " << r.error().text();
        // Looks up the block named by the step, not the one with the caret, and does so again
        // after each command because paragraphs are added and merged on the way.
        const auto* p = s.document.para_at(Pos::body(st.block, 0));
        ASSERT_NE(p, nullptr) << "step " << n;
        EXPECT_EQ(p->text, st.text) << "step " << n << " " << st.id;
        EXPECT_EQ(support::sel_text(s), st.sel) << "step " << n << " " << st.id;
        // Step 24 types the Arabic word into the new, empty paragraph 90. The number is tied to
        // the table's order and must move with that row.
        if (n == 24) {
            EXPECT_EQ(p->props.bidi, std::optional<bool>(true)) << "step " << n;
        }
    }
    // The new paragraph made 91 blocks. The last step, a forward delete at the end of block 89,
    // joined it back on, so the count returns to 90.
    EXPECT_EQ(s.document.body.size(), 90u);
    EXPECT_GE(pages(s), 3u);
}
