// The review road: LibreOffice makes thesis.docx and revised.docx from
// committed flat ODF documents; a reviewer opens the thesis, tracks changes,
// types and deletes, comments and replies, accepts one change and rejects
// another, fixes an accessibility finding, restricts editing to comments and
// has the text read aloud; a second copy is compared with the revised one.
// LibreOffice, pandoc and python-docx read the saves back as black boxes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "file_support.hpp"
#include "jsonkit/write.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_engine/speech.hpp"
#include "speech_support.hpp"
#include "support.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/support.hpp"

namespace review_road {

namespace fs = std::filesystem;
using scribola_doc::Document;
using scribola_doc::Pos;
using scribola_engine::session::Selection;
using scribola_engine::session::Session;

// Runs one command on the session and hands back its result. The check is an EXPECT, so a refused
// command is reported with its id and arguments and the script goes on with a default Value.
// Callers that reach straight into a field of the result rely on the command having succeeded.
jsonkit::Value step(Session& s, std::string_view id, std::string_view args = "{}") {
    auto r = s.run(id, support::J(args));
    EXPECT_TRUE(r.ok()) << id << " " << args << ": " << (r.ok() ? "" : r.error().text());
    return r.ok() ? r.value() : jsonkit::Value();
}

// The top-level paragraph whose text starts with `start`, and the offset of `word` in it.
Pos at_word(const Session& s, std::string_view start, std::string_view word, bool after = false) {
    // Walks the top-level blocks in order and takes the first paragraph with the prefix; rfind
    // with position 0 can match at the very start and nowhere else. Blocks that are not paragraphs
    // are passed over.
    for (std::uint32_t i = 0; i < s.document.body.size(); ++i)
        if (const auto* p = s.document.body[i]->para(); p && p->text.rfind(start, 0) == 0) {
            // The first occurrence in the paragraph counts, so a word that appears earlier in the
            // same paragraph would win.
            const std::size_t off = p->text.find(word);
            EXPECT_NE(off, std::string::npos) << word << " in " << p->text;
            // With `after` set, the word's length is added: for "readers" the caret lands behind
            // its last letter, and typing " carefully" there gives "readers carefully". A word
            // that is not found yields offset 0 beside the recorded failure.
            return Pos::body(i, off == std::string::npos ? 0 : off + (after ? word.size() : 0));
        }
    ADD_FAILURE() << "no paragraph starts with " << start;
    return Pos::body(0, 0);
}

// Types at a position by placing the caret first, because the command's arguments carry the text
// alone and no position. Building the object in code avoids escaping the text by hand.
void type(Session& s, const Pos& at, std::string_view text) {
    s.selection = Selection::caret(at);
    jsonkit::Object a;
    a.push("text", jsonkit::Value(text));
    auto r = s.run("text.insert", jsonkit::Value(std::move(a)));
    EXPECT_TRUE(r.ok()) << text;
}

// The reviewer's script on the opened thesis.
void review_thesis(Session& s, const fs::path& speech_dir) {
    // Tracking has to be on before the edits below, which are later expected to appear as changes
    // that can be accepted or rejected.
    step(s, "review.trackChanges", R"({"value": true})");
    type(s, at_word(s, "Each margin", "readers", true), " carefully");
    type(s, at_word(s, "We collected", "libraries", true), " nearby");
    // Typed in front of "Longer", so this paragraph now starts with "Indeed, " and can no longer
    // be found by its old beginning.
    type(s, at_word(s, "Longer notes", "Longer"), "Indeed, ");
    const Pos printed = at_word(s, "This thesis", "printed ");
    // The 8 is the length of "printed " with its trailing space, so the range covers the word and
    // one space. A different word needs a different number.
    s.selection = Selection{printed, Pos{printed.story, printed.path, printed.off + 8}};
    step(s, "text.delete");

    s.selection = Selection::caret(at_word(s, "Most notes", "questions", false));
    const auto made = step(s, "review.newComment", R"({"text": "Which kinds of questions?"})");
    // The reply is tied to its comment by the id that the command returned, so no id is fixed in
    // the script.
    const auto id = made.get("id")->as_number()->u64();
    step(s, "review.reply", R"({"id": )" + std::to_string(id) + R"(, "text": "Mostly about dates."})");

    // Accept the first insertion, reject the second.
    s.selection = Selection::caret(at_word(s, "Each margin", "carefully"));
    // The caret, placed at the start of the inserted word, selects which change is accepted; the
    // word then stays as ordinary text, while the reject below takes " nearby" out again.
    step(s, "review.accept");
    s.selection = Selection::caret(at_word(s, "We collected", "nearby"));
    step(s, "review.reject");
    const auto pane = step(s, "review.changes");
    std::string kinds;
    for (const auto& c : *pane.as_array())
        kinds += *c.get("kind")->as_string() + " ";
    // Three insertions and one deletion were tracked. One insertion is accepted and one rejected,
    // which leaves the deleted "printed " and the inserted "Indeed, ". Each kind is followed by a
    // space, hence the one at the end.
    EXPECT_EQ(kinds, "delete insert ");

    // ---- references: notes, captions, cross-references, citations, the
    // bibliography, the index, page numbers and controls join the road here ----

    const auto found = step(s, "file.accessibility");
    // The finding must be present before the title is set; otherwise its absence afterwards would
    // prove nothing.
    bool untitled = false;
    for (const auto& f : *found.get("issues")->as_array())
        untitled = untitled || *f.get("rule")->as_string() == "docTitle";
    EXPECT_TRUE(untitled) << jsonkit::to_string(found);
    step(s, "file.properties", R"({"title": "Reading in the margins"})");
    const auto fixed = step(s, "file.accessibility");
    for (const auto& f : *fixed.get("issues")->as_array())
        EXPECT_NE(*f.get("rule")->as_string(), "docTitle");

    // Restricting comes after all edits, since text can no longer be inserted from here on. The
    // mode is saved with the file and read back by python-docx.
    step(s, "review.restrict", R"({"mode": "comments"})");
    // Calls run directly because refusal is the expected outcome here, and step would report it as
    // a failure.
    EXPECT_NE(s.run("text.insert", support::J(R"({"text": "x"})")).ok(), true);

    speech_support::RecordedSpeech speaking(speech_dir);
    s.selection = Selection::caret(Pos::body(0, 0));
    EXPECT_EQ(*step(s, "readAloud.playPause").get("state")->as_string(), "playing");
    // Stopped while it speaks: once the speech program runs.
    (void)test_peer::eventually(
        [&] {
            // Leaving the Playing state also ends the wait, so speech that finishes or fails early
            // does not use up the 20 seconds. The result of the wait is dropped: the stop below is
            // checked either way.
            auto& reading = scribola_engine::speech::controller(s);
            return reading.child_pid() > 0 || reading.state() != scribola_engine::speech::PlayState::Playing;
        },
        test_peer::within(std::chrono::seconds(20)));
    EXPECT_EQ(*step(s, "readAloud.stop").get("state")->as_string(), "stopped");
}

// python-docx: the comments with their reply, the protection setting.
constexpr const char* READ_DOCX = R"PY(
import sys, docx
from docx.oxml.ns import qn
d = docx.Document(sys.argv[1])
part = d.part
comments = extended = None
for rel in part.rels.values():
    if rel.reltype.endswith('/comments'):
        comments = rel.target_part.blob.decode()
    if rel.reltype.endswith('/commentsExtended'):
        extended = rel.target_part.blob.decode()
print('comment', comments is not None and 'Which kinds of questions?' in comments)
print('reply', comments is not None and 'Mostly about dates.' in comments)
print('reply parent', extended is not None and 'paraIdParent' in extended)
settings = d.settings.element
prot = settings.find(qn('w:documentProtection'))
print('protection', prot.get(qn('w:edit')) if prot is not None else None)
print('hash', prot is not None and prot.get(qn('w:hashValue')) is not None)
body = d.element.body
print('deletions', len(body.findall('.//' + qn('w:del'))))
print('insertions', len(body.findall('.//' + qn('w:ins'))))
)PY";

// LibreOffice's .odt: annotations, tracked insertions and deletions, protection.
constexpr const char* READ_ODT = R"PY(
import sys, zipfile, re
z = zipfile.ZipFile(sys.argv[1])
content = z.read('content.xml').decode()
settings = z.read('settings.xml').decode()
notes = re.findall(r'<office:annotation\b.*?</office:annotation>', content, re.S)
print('annotations', len(notes))
print('comment', any('Which kinds of questions?' in n for n in notes))
print('reply', any('Mostly about dates.' in n for n in notes))
print('insertion', '<text:insertion' in content)
print('deletion', '<text:deletion' in content)
print('deleted text', 'printed' in ''.join(re.findall(r'<text:deletion>.*?</text:deletion>', content, re.S)))
print('protected', 'ProtectForm' in settings or 'RedlineProtectionKey' in settings or 'DocumentProtection' in settings or 'text:protected' in content)
)PY";

std::string pandoc_json(const fs::path& file) {
    // By default pandoc accepts insertions and drops deletions and comments; "all" keeps them in
    // the output. Error output is discarded, so a failed run shows up as missing facts in the
    // later checks.
    return file_support::shell("timeout 120 pandoc -t json --track-changes=all " +
                               file_support::quoted(file) + " 2>/dev/null");
}

// Facts are plain substrings, found in any order. Each missing one is reported with the whole
// output, and the rest are still checked.
void expect_has(const std::string& out, std::initializer_list<const char*> facts, const std::string& where) {
    for (const char* fact : facts)
        EXPECT_NE(out.find(fact), std::string::npos) << where << ": " << fact << " in\n" << out;
}

} // namespace review_road

// Converts the sources, runs the review and the comparison in separate sessions, then has the
// other programs read the saved files. Preparation and conversions use ASSERT because the later
// steps need their files.
TEST(ReviewRoadPeer, ThesisReviewedAndComparedShowsInEveryPeer) {
    using namespace review_road;
    if (!file_support::has("soffice") || !file_support::has("pandoc") ||
        !test_peer::python("import docx", {}).ok)
        GTEST_SKIP() << "LibreOffice, pandoc and python3-docx read the road's files";
    support::use_test_fonts("review-road-fonts");
    test_peer::TempDir dir("review-road");
    // The reviewer's thesis is a document of its own beside the references road's.
    fs::copy_file(fs::path(SCRIBOLA_ENGINE_TEST_DATA) / "review-thesis.fodt", dir.path() / "thesis.fodt");
    fs::copy_file(fs::path(SCRIBOLA_ENGINE_TEST_DATA) / "revised.fodt", dir.path() / "revised.fodt");
    ASSERT_TRUE(file_support::soffice_convert(
        dir.path(), {dir.path() / "thesis.fodt", dir.path() / "revised.fodt"}, "docx", dir.path()));
    const fs::path thesis = dir.path() / "thesis.docx", revised = dir.path() / "revised.docx";
    const fs::path compared = dir.path() / "compared.docx";
    // Taken before the review, because file.save writes the reviewed text back over thesis.docx
    // and the comparison needs the untouched thesis.
    fs::copy_file(thesis, dir.path() / "original.docx");

    {
        Session s(Document::from_text(""));
        step(s, "file.open", jsonkit::to_string(file_support::path_args(thesis)));
        review_thesis(s, dir.path() / "speech");
        step(s, "file.save");
    }
    {
        // Compare replaces the main story with the revised one, so it runs on
        // its own copy of the thesis.
        Session s(Document::from_text(""));
        s.allow_host_paths = true;
        step(s, "file.open", jsonkit::to_string(file_support::path_args(dir.path() / "original.docx")));
        // Turning the path into a JSON value first quotes and escapes it before it is joined into
        // the arguments.
        const auto r = step(s, "review.compare",
                            R"({"path": )" + jsonkit::to_string(jsonkit::Value(revised.string())) +
                                R"(, "author": "Comparer"})");
        EXPECT_EQ(r.get("changes")->as_number()->u64(), 2u) << jsonkit::to_string(r);
        step(s, "file.saveAs", jsonkit::to_string(file_support::path_args(compared)));
    }

    auto docx_facts = test_peer::python(READ_DOCX, {thesis.string()});
    ASSERT_TRUE(docx_facts.ok) << docx_facts.out;
    // One deletion and one insertion match the two changes left open by the review; the accepted
    // text is no longer marked and the rejected text is gone. No hash is expected because the
    // restriction was given a mode and no password.
    expect_has(docx_facts.out, {"comment True", "reply True", "reply parent True", "protection comments",
                                "hash False", "deletions 1", "insertions 1"},
               "python-docx");

    const std::string pandoc = pandoc_json(thesis);
    // Pandoc's JSON splits running text into separate words, so single quoted words such as
    // "questions?" are sought instead of whole sentences.
    expect_has(pandoc, {"\"insertion\"", "\"deletion\"", "\"comment-start\"", "\"questions?\"",
                        "\"dates.\""},
               "pandoc");
    const std::string pandoc_compared = pandoc_json(compared);
    expect_has(pandoc_compared, {"\"insertion\"", "\"deletion\"", "Comparer", "four", "closing"}, "pandoc compared");

    const fs::path odt_dir = dir.path() / "odt";
    ASSERT_TRUE(file_support::soffice_convert(dir.path(), {thesis, compared}, "odt", odt_dir));
    auto odt = test_peer::python(READ_ODT, {(odt_dir / "thesis.odt").string()});
    ASSERT_TRUE(odt.ok) << odt.out;
    // The comment and its reply each become an annotation of their own in the .odt, which makes
    // two.
    expect_has(odt.out, {"annotations 2", "comment True", "reply True", "insertion True", "deletion True",
                         "deleted text True", "protected True"},
               "LibreOffice");
    auto odt_compared = test_peer::python(READ_ODT, {(odt_dir / "compared.odt").string()});
    ASSERT_TRUE(odt_compared.ok) << odt_compared.out;
    // The comparison adds neither comments nor a restriction, so just the two kinds of change are
    // checked.
    expect_has(odt_compared.out, {"insertion True", "deletion True"}, "LibreOffice compared");
}
