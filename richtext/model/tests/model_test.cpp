// The model record on a real session: styles, loading, flat offsets, the
// selection and the vertical-merge fix-up.
#include "model_fixtures.hpp"

#include "scribola_doc/resolve.hpp"
#include "scribola_engine/session.hpp"
#include "test_peer/support.hpp"

namespace {

using namespace rtm;
using rtfx::text;
using scribola_doc::props::VMerge;

TEST(ModelCore, NewModelHasEditorStylesAndLoadKeepsAnOwnCodeStyle) {
    Model m;
    const auto &sheet = *m.session().document.styles;
    const auto *normal = sheet.get("Normal");
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(normal->chr.font, "Aptos");
    EXPECT_EQ(normal->chr.size, 11.0f);
    EXPECT_EQ(normal->para.line_spacing, scribola_doc::props::LineSpacing::multiple(1.0f));
    const auto *code = sheet.get("Code");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->based_on, "Normal");
    EXPECT_EQ(code->chr.font, "Courier New");
    EXPECT_EQ(code->chr.size, 10.0f);
    EXPECT_FALSE(m.session().autocorrect.cap_sentences);
    EXPECT_FALSE(m.session().autocorrect.smart_quotes);
    EXPECT_TRUE(m.session().autocorrect.bold_italic);
    EXPECT_EQ(sheet.default_chr.lang, "cs-CZ");

    // New models share one sheet until one of them changes its styles.
    Model other;
    EXPECT_TRUE(other.session().document.styles.shares(m.session().document.styles));
    auto &changed = *other.session().document.styles.mut().get_mut("Normal");
    changed.chr.size = 20.0f;
    EXPECT_EQ(m.session().document.styles->get("Normal")->chr.size, 11.0f);
    EXPECT_EQ(Model().session().document.styles->get("Normal")->chr.size, 11.0f);

    auto doc = rtfx::doc_of({text("x")});
    scribola_doc::Style own;
    own.id = "Code";
    own.name = "Code";
    own.chr.font = "Consolas";
    doc.styles.mut().upsert(own);
    m.load(std::move(doc));
    EXPECT_EQ(m.session().document.styles->get("Code")->chr.font, "Consolas");
}

TEST(ModelCore, LoadDropsRepeatedFormattingConvertsTopLevelMentionsAndStartsClean) {
    fm::Fmt aptos = font("Aptos");
    aptos.size = 11;
    fm::Fmt other = font("Georgia");
    other.size = 14;
    fm::FTable t = table({{""}});
    t.rows[0][0].blocks[0] =
        rtfx::para({{"@In", rtfx::linked(richtext_model::mention::link_for("7"))}});
    Model m = model_of({rtfx::para({{"plain ", aptos}, {"own", other}}),
                        rtfx::para({{"hi ", {}}, {"@Ann", rtfx::linked("#rt-mention-42")}}), t});
    const auto &runs = para(m, {0}).runs;
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_FALSE(runs[0].props.font);
    EXPECT_FALSE(runs[0].props.size);
    EXPECT_EQ(runs[1].props.font, "Georgia");
    EXPECT_EQ(runs[1].props.size, 14.0f);

    const auto &p1 = para(m, {1});
    EXPECT_EQ(p1.text, "hi \xEF\xBF\xBC");
    ASSERT_EQ(p1.objects.size(), 1u);
    EXPECT_EQ(richtext_model::mention::Mention::from_object(p1.objects[0]),
              (richtext_model::mention::Mention{"42", "Ann"}));
    // Inside a table the link stays a link.
    EXPECT_EQ(text_of(m, {2, 0, 0, 0}), "@In");
    EXPECT_TRUE(para(m, {2, 0, 0, 0}).runs[0].props.link);

    const auto &s = m.session();
    EXPECT_TRUE(s.undo_stack.empty());
    EXPECT_TRUE(s.redo_stack.empty());
    EXPECT_FALSE(s.modified);
    EXPECT_TRUE(s.selection.collapsed());
    EXPECT_EQ(s.selection.focus, s.document.end_of(scribola_doc::StoryRef::body()));
    EXPECT_FALSE(m.format().can_undo);
}

TEST(ModelCore, FlatOffsetsCountBytesBreaksAndObjects) {
    Model m = model_of({text("ab"), text("cd")});
    EXPECT_EQ(m.flat_text(), "ab\ncd");
    EXPECT_EQ(m.flat(at({1}, 0)), 3u);
    EXPECT_EQ(m.flat(at({1}, 2)), 5u);
    const struct {
        std::size_t flat;
        Pos pos;
    } cases[] = {
        {0, at({0}, 0)}, {2, at({0}, 2)}, {3, at({1}, 0)}, {5, at({1}, 2)}, {99, at({1}, 2)}};
    for (const auto &c : cases)
        EXPECT_EQ(m.unflat(c.flat), c.pos) << c.flat;

    Model accent = model_of({text("é")});
    EXPECT_EQ(accent.unflat(1), at({0}, 0));

    fm::Para pic = text("a");
    pic.inlines.push_back(picture());
    pic.inlines.push_back(fm::Text{"b", {}});
    Model objects = model_of({pic});
    EXPECT_EQ(objects.flat_text(), "a\xEF\xBF\xBC"
                                   "b");
    for (std::size_t off : {0u, 1u, 4u, 5u})
        EXPECT_EQ(objects.flat(objects.unflat(off)), off);
}

TEST(ModelCore, TableParagraphsTakePartRowThenCell) {
    Model m = model_of({text("x"), table({{"a", "b"}, {"c", "d"}}), text("y")});
    EXPECT_EQ(m.flat_text(), "x\na\nb\nc\nd\ny");
    EXPECT_EQ(m.unflat(6), at({1, 1, 0, 0}, 0));
    EXPECT_EQ(m.flat(at({1, 1, 1, 0}, 1)), 9u);
    EXPECT_EQ(m.unflat(11), at({2}, 1));
}

TEST(ModelCore, EmptinessIgnoresWhiteSpaceButNotObjects) {
    fm::Para pic;
    pic.inlines.push_back(picture());
    const struct {
        const char *name;
        scribola_doc::Document doc;
        bool empty;
    } cases[] = {
        {"spaces, tab, no-break space", rtfx::doc_of({text(" \t\xC2\xA0"), text("")}), true},
        {"a letter", rtfx::doc_of({text("  a ")}), false},
        {"a picture", rtfx::doc_of({pic}), false},
        {"a mention", rtfx::with_mention("", "1", "Al"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(model_of(c.doc).is_empty(), c.empty) << c.name;
}

TEST(ModelCore, SetSelectionClampsIntoTheBody) {
    Model m = model_of({text("one"), table({{"t"}}), text("é!")});
    const struct {
        const char *name;
        Pos given, expected;
    } cases[] = {
        {"a table's path", at({1}, 0), at({2}, 0)},
        {"no block", at({9}, 1), at({2}, 0)},
        {"past the end", at({0}, 40), at({0}, 3)},
        {"inside a character", at({2}, 1), at({2}, 0)},
        {"a missing part story", Pos{scribola_doc::StoryRef::part(3), Path{0}, 2}, at({2}, 2)},
    };
    for (const auto &c : cases) {
        m.set_selection(c.given, c.given);
        EXPECT_EQ(m.session().selection.focus, c.expected) << c.name;
        EXPECT_EQ(m.session().selection.anchor, c.expected) << c.name;
    }
}

// A table of three rows whose first column is merged down over all of them.
scribola_doc::Document merged_table() {
    auto doc = rtfx::doc_of({text("before"), table({{"top", "b"}, {"", "d"}, {"", "f"}})});
    auto *t = doc.body[1].make_mut().table();
    t->rows[0].cells[0].props.vmerge = VMerge::Restart;
    t->rows[1].cells[0].props.vmerge = VMerge::Continue;
    t->rows[2].cells[0].props.vmerge = VMerge::Continue;
    return doc;
}

TEST(ModelCore, SelectionLeavesCellsThatContinueAVerticalMerge) {
    Model m = model_of(merged_table());
    const Pos top_end = at({1, 0, 0, 0}, 3);
    caret(m, at({1, 2, 0, 0}, 0));
    EXPECT_EQ(m.session().selection.anchor, top_end);
    EXPECT_EQ(m.session().selection.focus, top_end);

    m.set_selection(at({0}, 2), at({1, 1, 0, 0}, 0));
    EXPECT_EQ(m.session().selection.anchor, at({0}, 2));
    EXPECT_EQ(m.session().selection.focus, top_end);

    // A cell merely below another is left alone.
    caret(m, at({1, 1, 1, 0}, 1));
    EXPECT_EQ(m.session().selection.focus, at({1, 1, 1, 0}, 1));
    EXPECT_FALSE(m.merge_start(at({1, 1, 1, 0}, 0)));
}

TEST(ModelCore, SetSelectionStartsANewTypingStep) {
    Model m = model_of({text("ab")});
    ASSERT_TRUE(m.type_text("x").ok());
    ASSERT_TRUE(m.type_text("y").ok());
    EXPECT_EQ(undo_depth(m), 1u); // typing merges
    caret(m, at({0}, 0));
    ASSERT_TRUE(m.type_text("z").ok());
    EXPECT_EQ(undo_depth(m), 2u);
    EXPECT_EQ(text_of(m), "zabxy");
}

} // namespace

// A word the user adds to the dictionary is saved in the program's data
// folder, where the next session of the program finds it.
TEST(ModelCore, AddedWordsAreSavedInTheDataFolder) {
    test_peer::TempDir data("model-words");
    test_peer::EnvGuard env{{"LOCALAPPDATA", std::nullopt}, {"XDG_DATA_HOME", data.path().string()}};
    Model m;
    auto& s = m.session();
    ASSERT_TRUE(s.user_dictionary_dir.has_value());
    jsonkit::Object args;
    args.push("word", jsonkit::Value("qwertzuiopwort"));
    ASSERT_TRUE(s.run("review.addToDictionary", jsonkit::Value(std::move(args))).ok());
    const std::string saved = test_peer::read_file(data.path() / "sevo" / "custom-dictionary.txt");
    EXPECT_NE(saved.find("qwertzuiopwort\n"), std::string::npos) << saved;
}

namespace {

// Every paragraph in document order with its path, the cells' row by row.
TEST(Model, AllParagraphsWalkIntoTableCells) {
    const auto doc = rtfx::doc_of({text("a"), table({{"b1", "b2"}, {"c1"}}), text("d")});
    std::vector<std::pair<std::vector<std::uint32_t>, std::string>> got;
    for (const auto &[path, p] : richtext_model::all_paragraphs(doc))
        got.emplace_back(path, p->text);
    const std::vector<std::pair<std::vector<std::uint32_t>, std::string>> want = {
        {{0}, "a"}, {{1, 0, 0, 0}, "b1"}, {{1, 0, 1, 0}, "b2"}, {{1, 1, 0, 0}, "c1"}, {{2}, "d"}};
    EXPECT_EQ(got, want);
}

} // namespace
