// The style commands, run as typed scripts: applying, creating, modifying,
// showing, hiding and deleting styles, with undo and redo after every change.
#include <gtest/gtest.h>

#include "scribola_engine/session.hpp"
#include "script_support.hpp"
#include "support.hpp"

using namespace scribola_engine;
using scribola_doc::Document;
using scribola_doc::Style;
using scribola_doc::props::CharProps;
using scribola_doc::props::NumRef;
using scribola_doc::styles::StyleKind;
using session::Session;

namespace {

// Builds the arguments for select.range, with the anchor first and the focus second.
// style_range(0, 5, 0, 5) gives anchor and focus both at block 0, offset 5, which is a caret;
// differing ends give a range.
std::string style_range(int b0, int o0, int b1, int o1) {
    return R"({"anchor": {"block": )" + std::to_string(b0) + R"(, "off": )" + std::to_string(o0) +
           R"(}, "focus": {"block": )" + std::to_string(b1) + R"(, "off": )" +
           std::to_string(o1) + "}}";
}

// Looks a style up by its exact id. A missing id is recorded as a non-fatal failure, and the
// caller then gets a reference to one shared empty Style, so the expectations after the call can
// still run without following a null pointer. The normal result refers into the session's own
// style set, so look the style up again after a command that may change that set.
const Style& style_of(const Session& s, std::string_view id) {
    const Style* st = s.document.styles->get(id);
    EXPECT_NE(st, nullptr) << id;
    static const Style none;
    return st ? *st : none;
}

// Makes a style whose name and id are the same text, so that it can be found by either. Fields not
// set here keep their defaults, and a test that needs more, such as numbering, sets it on the
// result.
Style custom_style(std::string id, StyleKind kind, std::optional<std::string> based_on,
                   std::optional<std::string> linked = std::nullopt) {
    Style st;
    // The name has to be copied before the next line moves the id away; the other way round it
    // would be copied from a moved-from string.
    st.name = id;
    st.id = std::move(id);
    st.kind = kind;
    st.based_on = std::move(based_on);
    st.linked = std::move(linked);
    return st;
}

} // namespace

TEST(StyleCommands, CharacterStylesApplyAsCharacterFormatting) {
    Document d = Document::from_text("ab cd");
    // The id starts with a letter outside ASCII, so that the script below can tell ASCII case
    // folding from full Unicode folding: "strong" finds Strong, but "ärger" does not find this
    // style.
    d.styles.mut().upsert(custom_style("Ärger", StyleKind::Character, std::nullopt));
    Session s(std::move(d));
    const std::string caret = style_range(0, 5, 0, 5), all = style_range(0, 0, 0, 5);
    script::run(
        s, {
               // A caret outside a word: only the typing formatting changes.
               {.id = "select.range", .args = caret.c_str()},
               {.id = "para.style", .args = R"({"style": "strong"})", .doc = "ab cd", .sel = "0:5"},
               {.id = "select.range", .args = all.c_str()},
               {.id = "para.style",
                .args = R"({"style": "Strong"})",
                .doc = R"(<{"style":"Strong"}>ab cd</>)",
                .sel = "0:0-0:5"},
               // Only ASCII letters fold.
               {.id = "para.style",
                .args = R"({"style": "ärger"})",
                .error = "bad parameters: no style `ärger`"},
               {.id = "para.style",
                .args = R"({"style": "Ärger"})",
                .doc = R"(<{"style":"Ärger"}>ab cd</>)"},
               {.id = "para.style",
                .args = "[]",
                .error = "bad parameters: `style` (string) is required"},
               // styles.apply runs "para.style" as a step of its own.
               {.id = "styles.apply",
                .args = R"({"style": " Strong "})",
                .error = "bad parameters: no style ` Strong `"},
               {.id = "styles.apply",
                .args = R"({"style": "  "})",
                .error = "bad parameters: `style` must not be empty"},
               {.id = "styles.apply",
                .args = R"({"style": 5})",
                .error = "bad parameters: `style` must be a string (name or id)"},
           });
    // The undo depth is taken here because styles.apply runs para.style inside itself. The depth
    // must grow by exactly one, so the outer and the inner command together make a single undo
    // step.
    const auto steps = s.undo_stack.size();
    auto r = s.run("styles.apply", support::J(R"({"style": "Emphasis"})"));
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(script::render(s.document), R"(<{"style":"Emphasis"}>ab cd</>)");
    EXPECT_EQ(s.undo_stack.size(), steps + 1);
    ASSERT_TRUE(s.run("edit.undo", support::NONE).ok());
    // The failed steps at the end of the script changed nothing, so the state one undo goes back
    // to is the last style that was applied with success, Ärger, and not the Strong before it.
    EXPECT_EQ(script::render(s.document), R"(<{"style":"Ärger"}>ab cd</>)");
}

TEST(StyleCommands, PaneAndStylesApplyWithoutAStyle) {
    Session s(Document::from_text("ab"));
    // styles.pane is a toggle: the first run opens the pane and the second closes it, which also
    // leaves it closed for the next part.
    ASSERT_TRUE(s.run("styles.pane", support::NONE).ok());
    EXPECT_TRUE(s.view.styles_pane);
    ASSERT_TRUE(s.run("styles.pane", support::NONE).ok());
    EXPECT_FALSE(s.view.styles_pane);
    // Arguments that hold no style at all, an array here and an empty object below, are not an
    // error for styles.apply: it opens the pane instead and says so in its result. A style that is
    // present but blank or of the wrong type is refused, as the test above shows.
    auto r = s.run("styles.apply", support::J("[]"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), support::J(R"({"pane": true})"));
    EXPECT_TRUE(s.view.styles_pane);
    // A second call with the pane already open keeps it open, so this path sets the flag and does
    // not toggle it as styles.pane does.
    EXPECT_TRUE(s.run("styles.apply", support::NONE).ok());
    EXPECT_TRUE(s.view.styles_pane);
}

TEST(StyleCommands, CreateRefusesBeforeChangingAnything) {
    Session s(Document::from_text("ab"));
    // The name is trimmed first, so a name of blanks and a tab counts as empty, and the duplicate
    // is reported without its outer spaces. The last two steps type the same built-in style with
    // and without the space, and both are taken, so a new name must clash with neither the name
    // nor the id of an existing style.
    script::run(s,
                {
                    {.id = "styles.create", .error = "bad parameters: `name` (string) is required"},
                    {.id = "styles.create",
                     .args = R"({"name": " \t "})",
                     .error = "bad parameters: name is empty"},
                    {.id = "styles.create",
                     .args = R"({"name": " heading 1 "})",
                     .error = "a style named `heading 1` already exists"},
                    {.id = "styles.create",
                     .args = R"({"name": "Heading1"})",
                     .error = "a style named `Heading1` already exists"},
                });
    // The flag is still false after four refusals, so the checks run before anything is written to
    // the style set.
    EXPECT_FALSE(s.styles_changed);
}

TEST(StyleCommands, Modify) {
    Session s(Document::from_text("ab"));
    // The first step renames the style from Strong to Firm but leaves its id alone. That is why
    // the second step can find it as Firm and the later ones still find it as Strong. The steps
    // with a wrongly typed size and a wrongly shaped para must leave the values set before them as
    // they are.
    script::run(
        s,
        {
            {.id = "styles.modify",
             .args =
                 R"({"style": "strong", "chr": {"italic": true}, "para": {"indentLeft": 12}, "next": "Ghost", "name": "Firm"})",
             .doc = "ab"},
            // A blank name is ignored; properties only ever get added.
            {.id = "styles.modify",
             .args = R"({"style": "Firm", "chr": {"size": 9}, "name": "  "})",
             .doc = "ab"},
            {.id = "styles.modify",
             .args = R"({"style": "Strong", "chr": {"size": "big"}})",
             .error = "bad parameters: invalid type: string \"big\", expected f32"},
            {.id = "styles.modify",
             .args = R"({"style": "Strong", "para": [1]})",
             .error = "bad parameters: invalid type: integer `1`, expected a string"},
            {.id = "styles.modify",
             .args = R"({"style": "Missing"})",
             .error = "bad parameters: no style `Missing`"},
        });
    const Style& st = style_of(s, "Strong");
    EXPECT_EQ(st.name, "Firm");
    // The next style is stored as given, although the document has no style called Ghost;
    // styles.modify does not look it up.
    EXPECT_EQ(st.next, "Ghost");
    // No step sets bold, so it comes from the style as it was at the start. Its staying beside the
    // italic of step one and the size of step two shows that chr is merged field by field and not
    // replaced.
    EXPECT_EQ(st.chr.bold, true);
    EXPECT_EQ(st.chr.italic, true);
    // This is the 9 of the second step; the step with the size "big" failed without touching it.
    EXPECT_EQ(st.chr.size, 9.0f);
    EXPECT_EQ(st.para.indent_left, 12.0f);
    EXPECT_TRUE(s.modified);
    EXPECT_TRUE(s.styles_changed);
}

TEST(StyleCommands, VisibilityAndGallery) {
    // Each row gives the two flags before the command, the command's answer and the flags after
    // it. A flag that is not named in the arguments keeps its value, as in the first two rows. The
    // third row asks for gallery and hidden together and ends with hidden false, so gallery wins.
    // In the fourth, a table style gets quick set, yet the answer says inGallery false, so the
    // answer and the stored flag can differ.
    const struct {
        const char* args;
        bool quick_before, hidden_before;
        const char* result; // nullptr: an error
        bool quick, hidden;
    } cases[] = {
        {R"({"style": "Quote", "hidden": false})", false, true,
         R"({"style": "Quote", "inGallery": false, "hidden": false})", false, false},
        {R"({"style": "Quote", "gallery": false})", true, true,
         R"({"style": "Quote", "inGallery": false, "hidden": true})", false, true},
        {R"({"style": "Quote", "gallery": true, "hidden": true})", false, false,
         R"({"style": "Quote", "inGallery": true, "hidden": false})", true, false},
        {R"({"style": "TableGrid", "gallery": true})", false, false,
         R"({"style": "TableGrid", "inGallery": false, "hidden": false})", true, false},
        {R"({"style": "Quote", "gallery": 1, "hidden": "no"})", false, false, nullptr, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        Document d = Document::from_text("ab");
        // The style's id is read from the row's own arguments, so it cannot drift from what the
        // command is told. It has to be a style that a new document already contains, because the
        // flags are set on it right away.
        const std::string id = support::J(c.args).get("style")->get_string();
        // The flags are written before the session takes the document over, so the modified flag
        // checked at the end comes from the command and not from this setup.
        d.styles.mut().get_mut(id)->quick = c.quick_before;
        d.styles.mut().get_mut(id)->hidden = c.hidden_before;
        Session s(std::move(d));
        auto r = s.run("styles.setVisibility", support::J(c.args));
        // In this row gallery is a number and hidden is a string. Values that are not booleans
        // count as absent, so nothing is left to do and the command refuses.
        if (!c.result) {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().text(), "bad parameters: give `gallery` and/or `hidden`");
            continue;
        }
        ASSERT_TRUE(r.ok()) << r.error().text();
        EXPECT_EQ(r.value(), support::J(c.result));
        EXPECT_EQ(style_of(s, id).quick, c.quick);
        EXPECT_EQ(style_of(s, id).hidden, c.hidden);
        EXPECT_TRUE(s.modified);
    }

    Session s(Document::from_text("ab"));
    // The style is hidden by hand so that the last expectation can show that styles.addToGallery
    // changes quick alone and leaves hidden as it was.
    s.document.styles.mut().get_mut("Quote")->hidden = true;
    ASSERT_TRUE(s.run("styles.addToGallery", support::J(R"({"style": "Quote", "value": false})")).ok());
    EXPECT_FALSE(style_of(s, "Quote").quick);
    // A value that is not a boolean counts as true here, unlike in styles.setVisibility, where it
    // counts as missing.
    ASSERT_TRUE(s.run("styles.addToGallery", support::J(R"({"style": "Quote", "value": "x"})")).ok());
    EXPECT_TRUE(style_of(s, "Quote").quick);
    EXPECT_TRUE(style_of(s, "Quote").hidden);
}

TEST(StyleCommands, DeleteTakesTheLinkedPartnerAndMovesUsersToTheParent) {
    Document d = Document::from_text("one\ntwo");
    // Mine and MineChar name each other as linked partners but have different parents, Heading1
    // and Strong. After the deletion each user must land on the parent of the style it used. Child
    // is there to show what happens to a style based on a deleted one.
    d.styles.mut().upsert(custom_style("Mine", StyleKind::Paragraph, "Heading1", "MineChar"));
    d.styles.mut().upsert(custom_style("MineChar", StyleKind::Character, "Strong", "Mine"));
    d.styles.mut().upsert(custom_style("Child", StyleKind::Paragraph, "Mine"));
    // A parent of another kind is no replacement.
    d.styles.mut().upsert(custom_style("Odd", StyleKind::Paragraph, "Strong"));
    {
        auto& p = *d.body[0].make_mut().para();
        p.props.style = "Mine";
        CharProps c;
        c.style = "MineChar";
        // Only the first two characters of "one" get the character style, and the callback
        // replaces the whole of their formatting with c. The paragraph then uses the pair twice,
        // once through its own style and once through this run.
        ASSERT_TRUE(p.format(0, 2, [&c](CharProps& r) { r = c; }).ok());
        auto& q = *d.body[1].make_mut().para();
        q.props.style = "Odd";
    }
    Session s(std::move(d));
    // The lower-case "mine" finds Mine, and the answer gives the ids as they are stored. The pair
    // is used at two places in the body, and restyled is 2.
    auto r = s.run("styles.delete", support::J(R"({"style": "mine"})"));
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r.value(), support::J(R"({"deleted": ["Mine", "MineChar"], "restyled": 2})"));
    EXPECT_EQ(script::render(s.document),
              R"({"style":"Heading1"}<{"style":"Strong"}>on</>e | {"style":"Odd"}two)");
    EXPECT_EQ(s.document.styles->get("Mine"), nullptr);
    EXPECT_EQ(s.document.styles->get("MineChar"), nullptr);
    // Child was based on Mine, so it is handed on to Mine's own parent; otherwise it would point
    // at a style that no longer exists.
    EXPECT_EQ(style_of(s, "Child").based_on, "Heading1");
    EXPECT_TRUE(s.styles_changed);

    // Odd is a paragraph style based on the character style Strong, so its paragraph ends with no
    // style at all. Heading 2 is found by its spaced name, and the refusal gives the id Heading2.
    script::run(s, {
                       {.id = "styles.delete",
                        .args = R"({"style": "Odd"})",
                        .doc = "{\"style\":\"Heading1\"}<{\"style\":\"Strong\"}>on</>e | two"},
                       {.id = "styles.delete",
                        .args = R"({"style": "Heading 2"})",
                        .error = "`Heading2` is a built-in style and can't be deleted"},
                       {.id = "styles.delete",
                        .args = R"({"style": "Nope"})",
                        .error = "bad parameters: no style `Nope`"},
                   });
}

TEST(StyleCommands, ParagraphStylesThroughTheParagraphModule) {
    Document d = Document::from_text("ab cd\nef");
    d.styles.mut().upsert(custom_style("Plain", StyleKind::Paragraph, "Normal"));
    d.styles.mut().upsert(custom_style("Ledger", StyleKind::Table, "TableNormal"));
    Style listed = custom_style("Listed", StyleKind::Paragraph, "Normal");
    // This style carries numbering of its own, which makes it clash with a paragraph's direct
    // numbering. Plain has none and leaves direct numbering alone.
    listed.para.numbering = NumRef{2, 0};
    d.styles.mut().upsert(std::move(listed));
    {
        auto& p = *d.body[0].make_mut().para();
        CharProps c;
        c.font = "Some Face";
        c.size = 20;
        c.color = scribola_doc::props::TextColor::automatic();
        c.bold = true;
        // The range 0 to 5 is the whole of "ab cd". It gets four direct properties so that the
        // steps below can show which of them a paragraph style removes and which it keeps.
        ASSERT_TRUE(p.format(0, 5, [&c](CharProps& r) { r = c; }).ok());
        d.body[1].make_mut().para()->props.numbering = NumRef{1, 0};
    }
    Session s(std::move(d));
    // The first is a caret inside "ab cd", the second a range from there into "ef", and the third
    // a caret at the start of "ef". Whether the selection stays within one paragraph decides if
    // direct font, size and colour survive.
    const std::string caret = style_range(0, 1, 0, 1), across = style_range(0, 1, 1, 1),
                      second = style_range(1, 0, 1, 0);
    script::run(
        s,
        {
            // Across paragraphs the runs keep their direct formatting.
            {.id = "select.range", .args = across.c_str()},
            {.id = "para.style",
             .args = R"({"style": "Plain"})",
             .doc =
                 R"({"style":"Plain"}<{"font":"Some Face","size":20.0,"bold":true,"color":"Auto"}>ab cd</> | {"style":"Plain","numbering":{"num":1,"level":0}}ef)"},
            // Within one paragraph: font, size and colour go, bold stays.
            {.id = "select.range", .args = caret.c_str()},
            {.id = "para.heading1",
             .doc =
                 R"({"style":"Heading1"}<{"bold":true}>ab cd</> | {"style":"Plain","numbering":{"num":1,"level":0}}ef)",
             .sel = "0:1"},
            // Heading, Normal and Title end a direct list; a style with numbering always does.
            {.id = "select.range", .args = second.c_str()},
            {.id = "para.heading2",
             .doc = R"({"style":"Heading1"}<{"bold":true}>ab cd</> | {"style":"Heading2"}ef)"},
        });
    // The previous step removed the direct numbering, so it is put back by hand, now with num 0.
    // para.normal keeps this value, while para.heading2 dropped num 1. Listed has its own
    // numbering and drops it in any case.
    s.document.body[1].make_mut().para()->props.numbering = NumRef{0, 0};
    script::run(
        s,
        {
            {.id = "para.normal",
             .doc =
                 R"({"style":"Heading1"}<{"bold":true}>ab cd</> | {"style":"Normal","numbering":{"num":0,"level":0}}ef)"},
            {.id = "para.style",
             .args = R"({"style": "Listed"})",
             .doc = R"({"style":"Heading1"}<{"bold":true}>ab cd</> | {"style":"Listed"}ef)"},
        });
    // Paragraph styles applied at a caret must leave no formatting waiting for the next typed
    // text.
    EXPECT_FALSE(s.pending_typing_props);

    // A new style: trimmed name, its own next, in the gallery, based on Normal
    // when the parent is unknown, formatted like the caret, and applied.
    const std::string in_bold = style_range(0, 2, 0, 2);
    script::run(s, {{.id = "select.range", .args = in_bold.c_str()}});
    // The outer spaces go from the name, and the id also loses the inner one: "  My Note " becomes
    // the name "My Note" and the id MyNote. fromSelection is left out, and the caret stands in
    // bold text, so bold goes into the new style.
    auto r = s.run("styles.create", support::J(R"({"name": "  My Note ", "basedOn": "Ghost"})"));
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_EQ(r.value(), support::J(R"({"id": "MyNote"})"));
    const Style& made = style_of(s, "MyNote");
    EXPECT_EQ(made.name, "My Note");
    EXPECT_EQ(made.next, "MyNote");
    EXPECT_EQ(made.based_on, "Normal");
    EXPECT_EQ(made.priority, 50u);
    EXPECT_TRUE(made.quick);
    EXPECT_FALSE(made.builtin);
    EXPECT_EQ(made.chr.bold, true);
    EXPECT_EQ(s.document.body[0]->para()->props.style, "MyNote");
    // With fromSelection false nothing is taken from the caret, so chr is empty. The parent is
    // typed as "heading 1" and stored as the id Heading1.
    auto bare = s.run("styles.create", support::J(R"({"name": "Bare", "basedOn": "heading 1", "fromSelection": false})"));
    ASSERT_TRUE(bare.ok()) << bare.error().text();
    EXPECT_EQ(style_of(s, "Bare").based_on, "Heading1");
    EXPECT_TRUE(style_of(s, "Bare").chr.is_empty());
    // "my note" differs from the existing "My Note" only in ASCII case, so the name is taken.
    EXPECT_FALSE(s.run("styles.create", support::J(R"({"name": "my note"})")).ok());

    // A table style goes to the table style module.
    auto t = s.run("styles.delete", support::J(R"({"style": "Ledger"})"));
    ASSERT_TRUE(t.ok()) << t.error().text();
    EXPECT_EQ(*t.value().get("deleted"), support::J(R"(["Ledger"])"));
    // This refusal gives the style as "Plain Table 1", while the paragraph path above answered
    // with an id, Heading2.
    auto kept = s.run("styles.delete", support::J(R"({"style": "Plain Table 1"})"));
    ASSERT_FALSE(kept.ok());
    EXPECT_EQ(kept.error().text(), "`Plain Table 1` is a built-in table style and can't be deleted");
}
