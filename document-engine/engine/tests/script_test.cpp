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
        const auto* p = d.body[i]->para();
        if (!p)
            continue;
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
        out.append(p->text, at, std::string::npos);
    }
    return out;
}

struct Step {
    const char* id;
    const char* args;
    const char* doc;   // expected document after the step
    const char* sel;   // expected selection: "block:off" or "anchor-focus"
    const char* error; // expected error text, or nullptr
};

cmd::CmdResult edit_then_fail(Session& s, const jsonkit::Value&) {
    (void)s.document.insert_text(Pos::body(0, 0), "half-done ", {});
    s.selection = session::Selection::caret(Pos::body(0, 0));
    return core_base::err(CmdError::failed("the disk is full"));
}

} // namespace

TEST(Script, TypeSplitFormatDeleteUndoRedoRollback) {
    std::vector<CommandSpec> specs = cmd::all_records();
    specs.push_back({"test.failLate", "Fail Late", "Editing", "", "{}",
                     [](const Session&) -> std::optional<std::string_view> { return std::nullopt; },
                     edit_then_fail, true});
    Session s(Document::from_text(""), std::make_shared<const Registry>(std::move(specs)));

    const Step script[] = {
        {"text.insert", R"({"text": "Hello"})", "Hello", "0:5", nullptr},
        {"text.insert", R"({"text": " world"})", "Hello world", "0:11", nullptr},
        {"text.newParagraph", "{}", "Hello world|", "1:0", nullptr},
        {"text.insert", R"({"text": "Second"})", "Hello world|Second", "1:6", nullptr},
        {"select.range", R"({"anchor": {"block": 0, "off": 6}, "focus": {"path": [0], "off": 11}})",
         "Hello world|Second", "0:6-0:11", nullptr},
        {"format.bold", "{}", "Hello *world*|Second", "0:6-0:11", nullptr},
        {"text.delete", "{}", "Hello |Second", "0:6", nullptr},
        {"text.backspace", "{}", "Hello|Second", "0:5", nullptr},
        {"edit.undo", "{}", "Hello |Second", "0:6", nullptr},
        {"edit.undo", "{}", "Hello *world*|Second", "0:6-0:11", nullptr},
        {"edit.redo", "{}", "Hello |Second", "0:6", nullptr},
        {"text.insert", "{}", "Hello |Second", "0:6",
         "bad parameters: `text` (string) is required"},
        {"test.failLate", "{}", "Hello |Second", "0:6", "the disk is full"},
        {"text.delete", "{}", "Hello Second", "0:6", nullptr},
        {"text.insert", R"({"text": "A\u2029B"})", "Hello A|BSecond", "1:1", nullptr},
        {"edit.undo", "{}", "Hello Second", "0:6", nullptr},
        {"edit.undo", "{}", "Hello |Second", "0:6", nullptr},
        {"edit.redo", "{}", "Hello Second", "0:6", nullptr},
        {"edit.redo", "{}", "Hello A|BSecond", "1:1", nullptr},
        {"edit.redo", "{}", "Hello A|BSecond", "1:1", nullptr}, // nothing left to redo
    };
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
        EXPECT_EQ(render(s.document), st.doc) << "step " << n << " " << st.id;
        EXPECT_EQ(support::sel_text(s), st.sel) << "step " << n << " " << st.id;
    }
}
