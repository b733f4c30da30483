// The shared script runner on the commands that are already built.
#include "script_support.hpp"

using scribola_engine::session::Session;

TEST(ScriptSupport, RendersAndChecksUndo) {
    Session s(scribola_doc::Document::from_text("ab"));
    s.autocorrect.cap_sentences = false; // "x" stays as typed at Enter
    script::run(s, {
                       {"text.insert", R"({"text": "x"})", "xab", "0:1", nullptr},
                       {"text.newParagraph", "", "x | ab", "1:0", nullptr},
                   });
}
