// Mentions through the model on a real session: listing, inserting,
// completing a typed query, and mention links turned into fields.
#include "model_fixtures.hpp"

namespace {

using namespace rtm;
using richtext_model::mention::Mention;
using rtfx::linked;
using rtfx::text;

// These bytes take the place of a mention field in a paragraph's text. They are three bytes long,
// so offsets after a mention move by three.
const std::string OBJ = "\xEF\xBF\xBC";

TEST(MentionOps, MentionsAreListedOnceInWalkOrder) {
    auto doc = rtfx::doc_of({text("a"), table({{"x"}, {"y"}}), text("b")});
    // Adds the field at the end of the paragraph, behind the text already there.
    auto put = [&](scribola_doc::Paragraph &p, std::string_view id, std::string_view name) {
        EXPECT_TRUE(p.insert_object(p.text.size(), rtfx::mention_field(id, name), {}).ok());
    };
    put(*doc.body[0].make_mut().para(), "1", "One");
    auto *t = doc.body[1].make_mut().table();
    // The lower row is filled before the upper one, so the expected order can come only from the
    // position in the document and not from the order of insertion.
    put(*t->rows[1].cells[0].blocks[0].make_mut().para(), "3", "Three");
    put(*t->rows[0].cells[0].blocks[0].make_mut().para(), "2", "Two");
    // The same id under another name: the mention met first gives the name, and this one adds no
    // entry.
    put(*doc.body[2].make_mut().para(), "1", "Later name");
    Model m = model_of(std::move(doc));
    EXPECT_EQ(m.mentions(), (std::vector<Mention>{{"1", "One"}, {"2", "Two"}, {"3", "Three"}}));
}

TEST(MentionOps, InsertMentionAddsASpaceUnlessOneFollows) {
    // The "@" in the expected text marks where the field goes. A tab after the caret counts as a
    // space already there, while a letter or the paragraph's end does not.
    const struct {
        const char *text;
        std::size_t caret;
        const char *after;
    } cases[] = {
        {"hi", 2, "hi@ "},
        {"hi there", 2, "hi@ there"},
        {"hi\tthere", 2, "hi@\tthere"},
        {"hithere", 2, "hi@ there"},
    };
    for (const auto &c : cases) {
        Model m = model_of({text(c.text)});
        caret(m, at({0}, c.caret));
        ASSERT_TRUE(m.insert_mention({"42", "Ann"}).ok()) << c.text;
        std::string expected = c.after;
        expected.replace(expected.find('@'), 1, OBJ);
        EXPECT_EQ(text_of(m), expected) << c.text;
        EXPECT_EQ(m.mentions(), (std::vector<Mention>{{"42", "Ann"}}));
        // The field and its added space are one undo step.
        EXPECT_EQ(undo_depth(m), 1u) << c.text;
    }
}

TEST(MentionOps, CompleteMentionUndoesAsOneStep) {
    Model m = model_of({text("")});
    ASSERT_TRUE(m.type_text("hello @an").ok());
    caret(m, at({0}, 9));
    // Taken after the typing, which may have added steps of its own.
    const std::size_t depth = undo_depth(m);
    ASSERT_TRUE(m.complete_mention("@an", {"7", "Anna"}).ok());
    EXPECT_EQ(text_of(m), "hello " + OBJ + " ");
    EXPECT_EQ(undo_depth(m), depth + 1);
    undo(m);
    EXPECT_EQ(text_of(m), "hello @an");
}

TEST(MentionOps, CompletionInsertsAtTheCaretWhenTheQueryIsNotThere) {
    Model m = model_of({text("ask @Ro")});
    // The query differs from the text only in case and so is not found. Nothing is removed, and
    // the text goes in at the caret, which stands at the end here.
    ASSERT_TRUE(m.complete_text("@ro", ":)").ok());
    EXPECT_EQ(text_of(m), "ask @Ro:)");

    Model mention = model_of({text("ask @Ro")});
    ASSERT_TRUE(mention.complete_mention("@ro", {"9", "Rob"}).ok());
    EXPECT_EQ(text_of(mention), "ask @Ro" + OBJ + " ");

    // With a selection the query is not looked for; the selection is replaced.
    Model sel = model_of({text("ask @Ro now")});
    ASSERT_TRUE(sel.select(at({0}, 8), at({0}, 11)).ok());
    ASSERT_TRUE(sel.complete_text("now", "then").ok());
    EXPECT_EQ(text_of(sel), "ask @Ro then");
}

TEST(MentionOps, CompleteTextReplacesTheQueryThroughAutoformat) {
    Model m = model_of({text("go :sm")});
    // The replacement is treated like typed text: autoformat removes the stars around "x".
    // Deleting the query, inserting and formatting still undo together.
    ASSERT_TRUE(m.complete_text(":sm", "**x** ").ok());
    EXPECT_EQ(text_of(m), "go x ");
    EXPECT_EQ(undo_depth(m), 1u);
    undo(m);
    EXPECT_EQ(text_of(m), "go :sm");
    Model empty = model_of({text("go :sm")});
    // An empty replacement only deletes the query.
    ASSERT_TRUE(empty.complete_text(":sm", "").ok());
    EXPECT_EQ(text_of(empty), "go ");
    EXPECT_EQ(undo_depth(empty), 1u);
}

TEST(MentionOps, AFailedStepReturnsTheEngineErrorAndKeepsWhatRan) {
    auto doc = rtfx::doc_of({text("ask @Ro")});
    // Read-only protection makes the engine refuse edits but still allows selecting, so the call
    // fails in its second step.
    doc.settings.mut().protection = "readOnly";
    Model m = model_of(std::move(doc));
    const auto st = m.complete_text("@Ro", "Rob");
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().kind, scribola_engine::CmdError::Kind::Unavailable);
    // The query stays selected: the selecting step ran before the failure.
    EXPECT_EQ(m.session().selection.anchor, at({0}, 4));
    EXPECT_EQ(text_of(m), "ask @Ro");
    EXPECT_FALSE(m.type_text("x").ok());
    EXPECT_FALSE(m.insert_mention({"1", "A"}).ok());
    // Refused edits leave nothing to undo.
    EXPECT_EQ(undo_depth(m), 0u);
}

TEST(MentionOps, ConvertLinksTakesStretchesAndStopsAtAnUndecodableLink) {
    using richtext_model::mention::link_for;
    fm::Fmt b = rtfx::bold();
    // Loading already converts the links, so the results are checked without a call of its own.
    // Neighbouring runs with the same id become one mention even when their formatting differs,
    // and those with different ids stay apart. The name loses its "@". An id that is empty or
    // cannot be decoded ends the search, so the valid link after it stays text too.
    const struct {
        const char *name;
        fm::Para para;
        std::string text;
        std::vector<Mention> mentions;
    } cases[] = {
        {"one link",
         rtfx::para({{"@Designer", linked("#rt-mention-42")}}),
         OBJ,
         {{"42", "Designer"}}},
        {"split over two runs",
         rtfx::para({{"@Des", linked("#rt-mention-42", b)}, {"igner", linked("#rt-mention-42")}}),
         OBJ,
         {{"42", "Designer"}}},
        {"two side by side",
         rtfx::para({{"@A", linked(link_for("a b"))}, {"@B", linked(link_for("é"))}}),
         OBJ + OBJ,
         {{"a b", "A"}, {"é", "B"}}},
        {"an empty id hides the rest",
         rtfx::para({{"@X", linked("#rt-mention-")}, {" ", {}}, {"@Y", linked("#rt-mention-1")}}),
         "@X @Y",
         {}},
        {"a broken escape hides the rest",
         rtfx::para(
             {{"@X", linked("#rt-mention-%G1")}, {" ", {}}, {"@Y", linked("#rt-mention-1")}}),
         "@X @Y",
         {}},
    };
    for (const auto &c : cases) {
        Model m = model_of({c.para});
        EXPECT_EQ(text_of(m), c.text) << c.name;
        EXPECT_EQ(m.mentions(), c.mentions) << c.name;
    }
}

TEST(MentionOps, ConvertLinksTakesAtMost512PerCall) {
    fm::Para p;
    for (int i = 0; i < 600; ++i) {
        p.inlines.push_back(fm::Text{"@P" + std::to_string(i),
                                     linked(richtext_model::mention::link_for(std::to_string(i)))});
        p.inlines.push_back(fm::Text{" ", {}});
    }
    Model m = model_of({p});
    // Loading runs one conversion, which stops at 512 of the 600 links. The next call takes the
    // remaining 88.
    EXPECT_EQ(m.mentions().size(), 512u);
    ASSERT_TRUE(richtext_model::mention::convert_links(m).ok());
    EXPECT_EQ(m.mentions().size(), 600u);
    EXPECT_EQ(m.mentions()[599], (Mention{"599", "P599"}));
}

TEST(MentionOps, ConvertLinksWithoutLinksKeepsTheSelection) {
    Model m = model_of({text("abc")});
    Recorder rec(m);
    ASSERT_TRUE(m.select(at({0}, 1), at({0}, 2)).ok());
    ASSERT_TRUE(richtext_model::mention::convert_links(m).ok());
    // The one recorded line is the select above; with nothing to convert, no command is sent.
    EXPECT_EQ(rec.lines().size(), 1u);
    EXPECT_EQ(m.session().selection.anchor, at({0}, 1));
    EXPECT_EQ(m.session().selection.focus, at({0}, 2));
}

} // namespace
