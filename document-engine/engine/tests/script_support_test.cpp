// The shared script runner on the commands that are already built.
#include "script_support.hpp"

using scribola_engine::session::Session;

TEST(ScriptSupport, RendersAndChecksUndo) {
    Session s(scribola_doc::Document::from_text("ab"));
    s.autocorrect.cap_sentences = false; // "x" stays as typed at Enter
    script::run(s,
                {
                    {.id = "text.insert", .args = R"({"text": "x"})", .doc = "xab", .sel = "0:1"},
                    {.id = "text.newParagraph", .doc = "x | ab", .sel = "1:0"},
                });
}
