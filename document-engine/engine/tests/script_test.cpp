// Drives a session through a typed script of commands and checks the document
// and the selection after every step.
#include <gtest/gtest.h>

#include "scribola_engine/session.hpp"
#include "jsonkit/read.hpp"
#include "support.hpp"

using namespace scribola_engine;
using scribola_doc::Document;
using scribola_doc::Pos;
using session::Session;

namespace {

// Paragraphs joined by "|", bold runs between asterisks.
std::string render(const Document& d) {
    std::string out;
    for (std::size_t i = 0; i < d.body.size(); ++i) {
        if (i)
            out += '|';
        // The separator is already written at this point, so a block that is not a paragraph
        // leaves an empty place and the blocks after it keep their position.
        const auto* p = d.body[i]->para();
        if (!p)
            continue;
        // Runs hold lengths, not offsets, so `at` adds them up to find where each run starts in
        // the paragraph's text.
        std::size_t at = 0;
        for (const auto& r : p->runs) {
            const bool bold = r.props.bold.value_or(false);
            if (bold)
                out += '*';
            out.append(p->text, at, r.len);
            if (bold)
                out += '*';
            at += r.len;
        }
        // Text past the last run is added as plain text; when `at` equals the size this adds
        // nothing. The run lengths must not add up to more than the text, because append throws
        // for a start beyond its end.
        out.append(p->text, at, std::string::npos);
    }
    return out;
}

// Only `error` may be null: `args` is parsed, and `doc` and `sel` are compared as strings, on
// every step, including those that expect an error.
struct Step {
    const char* id;
    const char* args;
    const char* doc;   // expected document after the step
    const char* sel;   // expected selection: "block:off" or "anchor-focus"
    const char* error = nullptr; // expected error text, or nullptr
};

// Changes the text and moves the caret before returning its error, so the session has both to put
// back. Run on "Hello |Second" with the caret at 0:6, a leftover would show as "half-done Hello
// |Second" or as 0:0.
cmd::CmdResult edit_then_fail(Session& s, const jsonkit::Value&) {
    (void)s.document.insert_text(Pos::body(0, 0), "half-done ", {});
    s.selection = session::Selection::caret(Pos::body(0, 0));
    return core_base::err(CmdError::failed("the disk is full"));
}

} // namespace

TEST(Script, TypeSplitFormatDeleteUndoRedoRollback) {
    // The extra command is added to a copy of the list, and the session gets a registry built from
    // that copy.
    std::vector<CommandSpec> specs = cmd::registry().specs();
    specs.push_back({"test.failLate", "Fail Late", "Editing", "", "{}",
                     [](const Session&) -> std::optional<std::string_view> { return std::nullopt; },
                     edit_then_fail, true});
    Session s(Document::from_text(""), std::make_shared<const Registry>(std::move(specs)));

    // Each step starts from the state the previous one left, so their order matters. The delete
    // after the two failing steps runs at the end of "Hello " and joins the paragraphs. Inserting
    // A, U+2029 and B splits the paragraph, yet one undo takes it all back. The raw string hands
    // that escape to the JSON parser as written.
    const Step script[] = {
        {.id = "text.insert", .args = R"({"text": "Hello"})", .doc = "Hello", .sel = "0:5"},
        {.id = "text.insert", .args = R"({"text": " world"})", .doc = "Hello world", .sel = "0:11"},
        {.id = "text.newParagraph", .args = "{}", .doc = "Hello world|", .sel = "1:0"},
        {.id = "text.insert",
         .args = R"({"text": "Second"})",
         .doc = "Hello world|Second",
         .sel = "1:6"},
        {.id = "select.range",
         .args = R"({"anchor": {"block": 0, "off": 6}, "focus": {"path": [0], "off": 11}})",
         .doc = "Hello world|Second",
         .sel = "0:6-0:11"},
        {.id = "format.bold", .args = "{}", .doc = "Hello *world*|Second", .sel = "0:6-0:11"},
        {.id = "text.delete", .args = "{}", .doc = "Hello |Second", .sel = "0:6"},
        {.id = "text.backspace", .args = "{}", .doc = "Hello|Second", .sel = "0:5"},
        {.id = "edit.undo", .args = "{}", .doc = "Hello |Second", .sel = "0:6"},
        {.id = "edit.undo", .args = "{}", .doc = "Hello *world*|Second", .sel = "0:6-0:11"},
        {.id = "edit.redo", .args = "{}", .doc = "Hello |Second", .sel = "0:6"},
        {.id = "text.insert",
         .args = "{}",
         .doc = "Hello |Second",
         .sel = "0:6",
         .error = "bad parameters: `text` (string) is required"},
        {.id = "test.failLate",
         .args = "{}",
         .doc = "Hello |Second",
         .sel = "0:6",
         .error = "the disk is full"},
        {.id = "text.delete", .args = "{}", .doc = "Hello Second", .sel = "0:6"},
        {.id = "text.insert",
         .args = R"({"text": "A\u2029B"})",
         .doc = "Hello A|BSecond",
         .sel = "1:1"},
        {.id = "edit.undo", .args = "{}", .doc = "Hello Second", .sel = "0:6"},
        {.id = "edit.undo", .args = "{}", .doc = "Hello |Second", .sel = "0:6"},
        {.id = "edit.redo", .args = "{}", .doc = "Hello Second", .sel = "0:6"},
        {.id = "edit.redo", .args = "{}", .doc = "Hello A|BSecond", .sel = "1:1"},
        {.id = "edit.redo",
         .args = "{}",
         .doc = "Hello A|BSecond",
         .sel = "1:1"}, // nothing left to redo
    };
    // Ids repeat in the script, so failure messages need the step's number, counted from 1.
    int n = 0;
    for (const Step& st : script) {
        ++n;
        auto args = jsonkit::parse(st.args);
        ASSERT_TRUE(args.ok()) << st.args;
        auto r = s.run(st.id, args.value());
        if (st.error) {
            ASSERT_FALSE(r.ok()) << "step " << n << " " << st.id;
            EXPECT_EQ(r.error().text(), st.error) << "step " << n;
        } else {
            ASSERT_TRUE(r.ok()) << "step " << n << " " << st.id << ": " << r.error().text();
        }
        // Compared after failing steps too, which is what checks the rollback.
        EXPECT_EQ(render(s.document), st.doc) << "step " << n << " " << st.id;
        EXPECT_EQ(support::sel_text(s), st.sel) << "step " << n << " " << st.id;
    }
}
