// Styles copied between documents, and the template and organizer commands
// through the session.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "jsonkit/write.hpp"
#include "scribola_engine/io.hpp"
#include "scribola_engine/objects.hpp"
#include "scribola_engine/session.hpp"
#include "styles/templates.hpp"
#include "support.hpp"
#include "test_peer/support.hpp"

namespace templates_test {

namespace fs = std::filesystem;
namespace templates = scribola_engine::cmd::templates;
using scribola_doc::Document;
using scribola_doc::Numbering;
using scribola_doc::Style;
using scribola_doc::StyleSheet;
using scribola_doc::styles::StyleKind;
using scribola_engine::session::Session;
using support::J;

// One row for `with_styles`. Rows are filled by position, so the field order is part of every test
// below: a row that sets `builtin` has to give the seven fields before it, with `{}` for the ones
// it leaves out. References are ids, and nothing checks that they exist, which lets tests build
// dangling or circular ones.
struct Made {
    std::string id, name;
    StyleKind kind = StyleKind::Paragraph;
    std::optional<std::string> based_on = {}, next = {}, linked = {};
    std::optional<scribola_doc::props::NumRef> numbering = {};
    bool builtin = false;
};

// Wraps the pair as an optional so that it can stand inside a `Made` row. `list_ref(5, 2)` means
// level 2 of list instance 5, which `sheet_text` prints as `#5.2`.
std::optional<scribola_doc::props::NumRef> list_ref(std::uint32_t num, std::uint8_t level) {
    return scribola_doc::props::NumRef{num, level};
}

// A document holding only these styles, and no lists.
Document with_styles(std::initializer_list<Made> made) {
    // Whatever styles and lists a text document starts with are thrown away below, so the tests
    // can compare the whole sheet exactly.
    Document d = Document::from_text("");
    StyleSheet sheet = StyleSheet::empty();
    for (const Made& m : made) {
        Style s;
        s.id = m.id;
        s.name = m.name;
        s.kind = m.kind;
        s.based_on = m.based_on;
        s.next = m.next;
        s.linked = m.linked;
        s.para.numbering = m.numbering;
        s.builtin = m.builtin;
        sheet.styles.push_back(std::move(s));
    }
    d.styles.mut() = std::move(sheet);
    d.numbering.mut() = Numbering{};
    return d;
}

// A list definition of one level and its instance.
void add_list(Document& d, std::uint32_t abstract_id, std::uint32_t num_id,
              std::optional<std::string> level_style = {}) {
    // Two ids are in play: a style refers to `num_id`, and the instance with that id refers to
    // `abstract_id`. Tests give them different values, such as 3 and 5, so that mixing them up
    // shows.
    Numbering::AbstractNum a;
    a.id = abstract_id;
    a.name = "list " + std::to_string(abstract_id);
    a.levels.resize(1);
    a.levels[0].style = std::move(level_style);
    // A value is set here so that the copying test can see it is not carried over to the target.
    a.nsid = "ABCD";
    Numbering::Num n;
    n.id = num_id;
    n.abstract_id = abstract_id;
    d.numbering.mut().abstracts.push_back(std::move(a));
    d.numbering.mut().nums.push_back(n);
}

// "id name <based_on >next ~linked #num.level *" (built-in) per style, in sheet order.
std::string sheet_text(const Document& d) {
    // Each style ends in "; ", the last one too, and an empty sheet gives an empty string. Absent
    // fields leave no mark, so a dropped reference shows up as a missing part of the text.
    std::string out;
    for (const Style& s : d.styles->styles) {
        out += s.id + " " + s.name;
        if (s.based_on)
            out += " <" + *s.based_on;
        if (s.next)
            out += " >" + *s.next;
        if (s.linked)
            out += " ~" + *s.linked;
        if (s.para.numbering)
            out += " #" + std::to_string(s.para.numbering->num) + "." +
                   std::to_string(s.para.numbering->level);
        if (s.builtin)
            out += " *";
        out += "; ";
    }
    return out;
}

// Changes `target` in place and returns the report as JSON. The ids are those of the source's
// styles, unlike the session's `styles.copyFrom`, which is given names.
std::string copied(Document& target, const Document& source, std::vector<std::string> ids) {
    return jsonkit::to_string(templates::copy_styles(target, source, ids));
}

// A call that succeeds comes back as "ok: " and its result, so a command that wrongly accepts its
// input fails the comparison with a readable text. The rename test also uses this to check
// successes.
std::string run_error(Session& s, std::string_view id, const std::string& args) {
    auto r = s.run(id, J(args));
    return r.ok() ? "ok: " + jsonkit::to_string(r.value()) : r.error().text();
}

// A failure is recorded with the command and its arguments, and a null value is returned, so the
// calling test carries on after it.
jsonkit::Value run_ok(Session& s, std::string_view id, const std::string& args) {
    auto r = s.run(id, J(args));
    EXPECT_TRUE(r.ok()) << id << " " << args << ": " << (r.ok() ? "" : r.error().text());
    return r.ok() ? r.value() : jsonkit::Value();
}

// The result includes the quotes, so callers write `"path": ` and append it directly. Escaping
// matters because temporary paths are not under the test's control.
std::string json_text(const std::string& t) { return jsonkit::to_string(jsonkit::Value(t)); }

// ---- copying ----

TEST(StyleCopying, ParentsComeAlongOnlyWhenTheTargetLacksThem) {
    // `Quote` has a parent and names itself as the next style, while `Own` is its own parent.
    const Document source = with_styles({{"Base", "Base"},
                                         {"Quote", "Quote", StyleKind::Paragraph, "Base", "Quote"},
                                         {"Own", "Own", StyleKind::Paragraph, "Own"}});
    // "BASE" matches "Base" because names are compared without regard to case. The parent is
    // therefore not copied, and `Quote` is rebased from the source id `Base` to the target's id
    // `MyBase`.
    Document has_base = with_styles({{"MyBase", "BASE"}});
    EXPECT_EQ(copied(has_base, source, {"Quote"}), R"({"added":["Quote"],"replaced":[],"skipped":[]})");
    EXPECT_EQ(sheet_text(has_base), "MyBase BASE; Quote Quote <MyBase >Quote; ");

    Document bare = with_styles({});
    // The parent is added ahead of `Quote` though it was not asked for. An id the source lacks,
    // `Nowhere`, appears in none of the three lists and is no error.
    EXPECT_EQ(copied(bare, source, {"Quote", "Own", "Nowhere"}),
              R"({"added":["Base","Quote","Own"],"replaced":[],"skipped":[]})");
    // `Own` loses its reference to itself as parent, while `Quote` may keep itself as the next
    // style.
    EXPECT_EQ(sheet_text(bare), "Base Base; Quote Quote <Base >Quote; Own Own; ");
}

TEST(StyleCopying, LinkedPairsTravelTogether) {
    // `Head` and `HeadChar` name each other and so form a pair. `OneSided` names `HeadChar` too,
    // but that style points back to `Head`, so the link is not mutual.
    const Document source =
        with_styles({{"Head", "Head", StyleKind::Paragraph, {}, {}, "HeadChar"},
                     {"HeadChar", "Head Char", StyleKind::Character, {}, {}, "Head"},
                     {"OneSided", "One Sided", StyleKind::Paragraph, {}, {}, "HeadChar"}});
    Document pair = with_styles({});
    // Asking for the character half brings the paragraph half along, and both links survive.
    EXPECT_EQ(copied(pair, source, {"HeadChar"}),
              R"({"added":["Head","Head Char"],"replaced":[],"skipped":[]})");
    EXPECT_EQ(sheet_text(pair), "Head Head ~HeadChar; HeadChar Head Char ~Head; ");

    Document one = with_styles({});
    copied(one, source, {"OneSided"});
    // The one-way link is dropped and does not pull `HeadChar` in.
    EXPECT_EQ(sheet_text(one), "OneSided One Sided; ");
}

TEST(StyleCopying, NamesDecideBetweenReplacingSkippingAndAdding) {
    // The four styles cover the outcomes in turn: `Emph` meets a style of its name but another
    // kind, `Title` meets one of the same kind, and `Note` and `Memo` meet no style of their name.
    // `Note` is not asked for and comes as the parent of `Memo`.
    const Document source = with_styles({{"Emph", "Emphasis", StyleKind::Character},
                                         {"Title", "title", StyleKind::Paragraph},
                                         {"Note", "Note", StyleKind::Paragraph, "Title"},
                                         {"Memo", "Memo", StyleKind::Paragraph, "Note", "Note"}});
    // The third style shares only its id with the source's `Note`; its name is different. An equal
    // id is no match, so that style must stay untouched.
    Document target = with_styles({{"Emph2", "EMPHASIS", StyleKind::Paragraph},
                                   {"T1", "Title", StyleKind::Paragraph, {}, {}, {}, {}, true},
                                   {"Note", "Other note"}});
    // The paragraph style EMPHASIS can't take over a character style's formatting, so "Emphasis"
    // is skipped and the target's style keeps its spelling.
    EXPECT_EQ(copied(target, source, {"Emph", "Title", "Memo"}),
              R"({"added":["Note","Memo"],"replaced":["title"],"skipped":["Emphasis"]})");
    // The replaced style keeps its id, place and built-in mark and takes the
    // source's spelling; the new Note gets a free id that Memo points at.
    EXPECT_EQ(sheet_text(target),
              "Emph2 EMPHASIS; T1 title *; Note Other note; Note1 Note <T1; Memo Memo <Note1 >Note1; ");
}

TEST(StyleCopying, AStyleIsNeverBasedOnItself) {
    // Both source names are "alpha" when case is ignored, so both stand for the single target
    // style `X`.
    const Document source = with_styles({{"A", "Alpha", StyleKind::Paragraph, "B", "A"},
                                         {"B", "alpha", StyleKind::Paragraph}});
    Document target = with_styles({{"X", "ALPHA"}});
    // A replaces X, and its parent B resolves by name to X itself.
    copied(target, source, {"A"});
    // Keeping the parent would have made `X` its own parent, an endless chain for code that walks
    // up through parents. The next style may be the style itself, so `A` becomes `X` there.
    EXPECT_EQ(sheet_text(target), "X Alpha >X; ");
}

TEST(StyleCopying, ListsAreCopiedOncePerSourceList) {
    // `L1` and `L2` share list 5 at different levels, `NoList` uses number 0, and `Lost` refers to
    // a list 9 that the source does not have.
    Document source = with_styles({{"L1", "List One", StyleKind::Paragraph, {}, {}, {}, list_ref(5, 0)},
                                   {"L2", "List Two", StyleKind::Paragraph, {}, {}, {}, list_ref(5, 2)},
                                   {"NoList", "No List", StyleKind::Paragraph, {}, {}, {}, list_ref(0, 1)},
                                   {"Lost", "Lost", StyleKind::Paragraph, {}, {}, {}, list_ref(9, 0)}});
    add_list(source, 3, 5, "L1");
    Document target = with_styles({});
    copied(target, source, {"L1", "L2", "NoList", "Lost"});
    // List 5 becomes list 1 for both styles, and their levels 0 and 2 are kept. Number 0 passes
    // through without a list being looked up, while the dangling reference to 9 is dropped and its
    // style still copied.
    EXPECT_EQ(sheet_text(target), "L1 List One #1.0; L2 List Two #1.2; NoList No List #0.1; Lost Lost; ");
    ASSERT_EQ(target.numbering->abstracts.size(), 1u);
    const auto& a = target.numbering->abstracts[0];
    // In a target without lists the definitions are numbered from 0 and the instances from 1, so
    // an instance never gets the number 0, which `NoList` keeps as it is.
    EXPECT_EQ(a.id, 0u);
    EXPECT_EQ(a.name, std::optional<std::string>("list 3"));
    // The level's style survives because `L1` is now in the target.
    EXPECT_EQ(a.levels[0].style, std::optional<std::string>("L1"));
    EXPECT_FALSE(a.nsid);
    ASSERT_EQ(target.numbering->nums.size(), 1u);
    EXPECT_EQ(target.numbering->nums[0].id, 1u);
    EXPECT_EQ(target.numbering->nums[0].abstract_id, 0u);

    // Into a document with lists: the next free ids; a level's style the
    // target lacks is dropped.
    Document listed = with_styles({});
    // The ids start well above the lowest possible ones on purpose: new lists are numbered after
    // the existing ones and gaps below are not filled. Definition 7 is followed by 8, and instance
    // 4 by 5.
    add_list(listed, 7, 4);
    Document other = with_styles({{"L", "L", StyleKind::Paragraph, {}, {}, {}, list_ref(2, 0)}});
    add_list(other, 1, 2, "Missing");
    copied(listed, other, {"L"});
    EXPECT_EQ(sheet_text(listed), "L L #5.0; ");
    EXPECT_EQ(listed.numbering->abstracts.back().id, 8u);
    EXPECT_FALSE(listed.numbering->abstracts.back().levels[0].style);
}

TEST(StyleCopying, TheClosureStopsAtTenThousandStyles) {
    Document source = with_styles({});
    std::vector<std::string> ids;
    for (int i = 0; i < 10001; ++i) {
        Style s;
        // Distinct names keep the styles from matching one another, so each one counts as a
        // separate addition.
        s.id = s.name = "S" + std::to_string(i);
        source.styles.mut().styles.push_back(s);
        ids.push_back(s.id);
    }
    Document target = with_styles({});
    // 10001 styles are asked for and the call does not fail; the one past the limit is left out.
    templates::copy_styles(target, source, ids);
    EXPECT_EQ(target.styles->styles.size(), 10000u);
    // The styles are taken in the order asked for, so the one cut off is `S10000`, at the end.
    EXPECT_EQ(target.styles->styles.back().id, "S9999");
}

TEST(StyleCopying, ATemplateBringsItsDefaultsAndEveryStyle) {
    // `Clash` is a character style here and a paragraph style in the target, so the merge by name
    // has to skip it.
    Document templ = with_styles({{"Body", "Body"}, {"Clash", "Clash", StyleKind::Character}});
    templ.styles.mut().default_chr.font = "Liberation Serif";
    templ.styles.mut().default_para.numbering = scribola_doc::props::NumRef{0, 0};
    Document target = with_styles({{"Clash", "Clash"}});
    // No ids are passed: the whole sheet of the template goes through the same adding, replacing
    // and skipping as chosen styles do.
    EXPECT_EQ(jsonkit::to_string(templates::apply_template_styles(target, templ)),
              R"({"added":["Body"],"replaced":[],"skipped":["Clash"]})");
    // The defaults are taken over whole, list reference included, even though one style was
    // skipped.
    EXPECT_TRUE(target.styles->default_chr == templ.styles->default_chr);
    EXPECT_TRUE(target.styles->default_para == templ.styles->default_para);
}

// ---- paths ----

TEST(TemplatePaths, WhatNamesALocalFile) {
    // The folder of this path is the base for relative ones; the document itself need not exist.
    const std::optional<std::string> saved = "/home/jana/Documents/letter.docx";
    // `text` is the path as typed, `document` the path of the open document if it has been saved,
    // and `local` the expected file path, where nullopt means that the text names no local file.
    struct Case {
        std::string text;
        std::optional<std::string> document, local;
    } cases[] = {
        {" /srv/templates/Memo.dotx ", {}, "/srv/templates/Memo.dotx"},
        {"file:///srv/My%20Templates/Memo.dotx", {}, "/srv/My Templates/Memo.dotx"},
        {"FILE://LocalHost/srv/Memo.dotx", {}, "/srv/Memo.dotx"},
        {"file:///C:/Templates/Memo.dotx", {}, "C:/Templates/Memo.dotx"},
        {"file:/srv/100%/a%zz.dotx", {}, "/srv/100%/a%zz.dotx"},
        {"file://server/share/Memo.dotx", {}, std::nullopt},
        {"file://", {}, std::nullopt},
        {"file:", {}, std::nullopt},
        {"https://example.test/Memo.dotx", {}, std::nullopt},
        {"//server/share/Memo.dotx", {}, std::nullopt},
        {"\\\\server\\share\\Memo.dotx", {}, std::nullopt},
        {"C:\\Templates\\Memo.dotx", {}, "C:\\Templates\\Memo.dotx"},
        {"Templates/Memo.dotx", saved, "/home/jana/Documents/Templates/Memo.dotx"},
        {"Memo.dotx", std::string("/letter.docx"), "/Memo.dotx"},
        {"Templates/Memo.dotx", {}, "Templates/Memo.dotx"},
    };
    // Surrounding spaces go, and `%20` in a file URL becomes a space, but a broken escape such as
    // `%zz` stays as written. The host may be empty or localhost in any case; another host is
    // refused, like network shares and web addresses. `/C:/` loses its leading slash. A relative
    // path is joined to the document's folder, without doubling the slash at the root, and stays
    // relative when there is no saved document.
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(templates::local_path(c.text, c.document), c.local) << c.text;
    }
}

// ---- the commands ----

class TemplateCommands : public ::testing::Test {
protected:
    // Writes a small document that the tests use as their template or style source. Its names,
    // kinds and order are repeated in the expected reports below, so a change here has to be made
    // there too.
    void SetUp() override {
        source_ = (dir_.path() / "house.json").string();
        Document d = with_styles({{"Base", "Base"},
                                  {"Memo", "Memo Heading", StyleKind::Paragraph, "Base"},
                                  {"Stamp", "Stamp", StyleKind::Character}});
        d.styles.mut().default_chr.font = "Liberation Serif";
        auto r = scribola_engine::io::save_path_with(source_, d, std::nullopt, {});
        // A fatal failure in the set-up keeps the test body from running against a file that was
        // not written.
        ASSERT_TRUE(r.ok()) << r.error();
    }
    // googletest builds a new fixture for each test, so every test has its own folder and file.
    test_peer::TempDir dir_{"templates-cmd"};
    std::string source_;
};

TEST_F(TemplateCommands, TheAttachedTemplateAndItsSwitch) {
    Session s(Document::from_text(""));
    s.allow_host_paths = true;
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "tools.templates", "{}")),
              R"({"template":null,"linkStyles":false})");
    // Without `update` the path is trimmed and recorded, and no file is needed at that place. A
    // `linkStyles` that is not a boolean counts as false.
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "tools.attachTemplate",
                                        R"({"path": "  Templates/Memo.dotx ", "linkStyles": "yes"})")),
              R"({"template":"Templates/Memo.dotx","linkStyles":false})");
    EXPECT_EQ(s.document.settings->attached_template, std::optional<std::string>("Templates/Memo.dotx"));
    // The text "on" is no boolean, yet it turns the switch from off to on. The `true` after it
    // sets the state and does not flip it, so the switch stays on.
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "tools.linkStyles", R"({"value": "on"})")),
              R"({"template":"Templates/Memo.dotx","linkStyles":true})");
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "tools.linkStyles", R"({"value": true})")),
              R"({"template":"Templates/Memo.dotx","linkStyles":true})");
    // Detaching clears the switch along with the path.
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "tools.detachTemplate", "{}")),
              R"({"template":null,"linkStyles":false})");
    EXPECT_FALSE(s.document.settings->attached_template);
}

TEST_F(TemplateCommands, UpdatingFromTheAttachedTemplate) {
    Session s(Document::from_text(""));
    s.allow_host_paths = true;
    // Cleared first, so that the check at the end proves that the command set it.
    s.modified = false;
    // With `update` the styles are copied in the same call, and the reply gains an `updated`
    // report that a plain attach does not have.
    auto attached = run_ok(s, "tools.attachTemplate",
                           R"({"path": )" + json_text(source_) + R"(, "update": true, "linkStyles": true})");
    EXPECT_EQ(jsonkit::to_string(attached),
              R"({"template":)" + json_text(source_) +
                  R"(,"linkStyles":true,"updated":{"added":["Base","Memo Heading","Stamp"],"replaced":[],"skipped":[]}})");
    EXPECT_TRUE(s.document.styles->get("Memo"));
    EXPECT_TRUE(s.modified);

    // A path that is no string: the attached template again.
    auto again = run_ok(s, "tools.updateStyles", R"({"path": 4})");
    // The names and kinds now all exist in the document, so the same three styles are reported as
    // replaced where the first run added them.
    EXPECT_EQ(jsonkit::to_string(again),
              R"({"added":[],"replaced":["Base","Memo Heading","Stamp"],"skipped":[]})");
}

TEST_F(TemplateCommands, TheBytesMayComeWithTheCall) {
    Session s(Document::from_text(""));
    s.allow_host_paths = true;
    // `data` carries the whole file as base64, here the bytes of the file that `SetUp` wrote.
    const std::string data =
        scribola_engine::cmd::insert::base64_encode(test_peer::read_file(source_));
    // The path only names the bytes: no such file is read.
    const std::string named = (dir_.path() / "absent/house.json").string();
    auto organizer = run_ok(s, "styles.organizer",
                            R"({"path": )" + json_text(named) + R"(, "data": ")" + data + R"("})");
    EXPECT_EQ(jsonkit::to_string(*organizer.get("file")),
              R"({"path":)" + json_text(named) +
                  R"(,"styles":[{"id":"Base","name":"Base","type":"paragraph","builtIn":false},)"
                  R"({"id":"Memo","name":"Memo Heading","type":"paragraph","builtIn":false},)"
                  R"({"id":"Stamp","name":"Stamp","type":"character","builtIn":false}]})");
    // The chosen style is found by name whatever its case, and the list entry that is no string is
    // passed over.
    auto copied = run_ok(s, "styles.copyFrom",
                         R"({"path": )" + json_text(named) + R"(, "data": ")" + data +
                             R"(", "styles": ["stamp", 4]})");
    EXPECT_EQ(jsonkit::to_string(copied), R"({"added":["Stamp"],"replaced":[],"skipped":[]})");
}

TEST_F(TemplateCommands, TheOrganizerListsBothSidesByName) {
    Session s(Document::from_text(""));
    s.allow_host_paths = true;
    // The sheet order differs from the sorted one, and two names differ only in case, so the
    // listing shows that sorting ignores case: "Alpha" and "alpha" both come before "beta".
    s.document = with_styles({{"b", "beta"}, {"A2", "Alpha", StyleKind::Table, {}, {}, {}, {}, true},
                              {"a1", "alpha", StyleKind::Numbering}});
    // No such file is written; what counts is its folder, which also holds `house.json`.
    s.file_path = (dir_.path() / "letter.json").string();
    // Without a `path` the reply has just the document's side and no `file` entry.
    auto out = run_ok(s, "styles.organizer", "{}");
    EXPECT_EQ(jsonkit::to_string(out),
              R"({"document":[{"id":"A2","name":"Alpha","type":"table","builtIn":true},)"
              R"({"id":"a1","name":"alpha","type":"numbering","builtIn":false},)"
              R"({"id":"b","name":"beta","type":"paragraph","builtIn":false}]})");
    // A relative path is the document's folder's; the result keeps it as given.
    out = run_ok(s, "styles.organizer", R"({"path": "house.json"})");
    EXPECT_EQ(out.get("file")->get("path")->get_string(), "house.json");
    EXPECT_EQ(out.get("file")->get("styles")->get_array().size(), 3u);
}

TEST_F(TemplateCommands, CopyingChosenStyles) {
    Session s(Document::from_text(""));
    s.allow_host_paths = true;
    // Stands in for the template's "Base", so the copied style should be rebased on the id `base`
    // and no second parent added.
    s.document = with_styles({{"base", "BASE"}});
    s.modified = false;
    // `styles` may be a single name as well as a list.
    auto out = run_ok(s, "styles.copyFrom",
                      R"({"path": )" + json_text(source_) + R"(, "styles": "memo heading"})");
    EXPECT_EQ(jsonkit::to_string(out), R"({"added":["Memo Heading"],"replaced":[],"skipped":[]})");
    EXPECT_EQ(sheet_text(s.document), "base BASE; Memo Memo Heading <base; ");
    EXPECT_TRUE(s.modified);
    // The whole copy is one undo step, so a single undo brings the old sheet back.
    EXPECT_TRUE(s.run("edit.undo", support::NONE).ok());
    EXPECT_EQ(sheet_text(s.document), "base BASE; ");
}

TEST_F(TemplateCommands, RenamingCustomStyles) {
    Session s(Document::from_text(""));
    s.allow_host_paths = true;
    s.document = with_styles({{"Custom", "Custom"}, {"Other", "Other"},
                              {"Normal", "Normal", StyleKind::Paragraph, {}, {}, {}, {}, true}});
    // The style is found without regard to case and the new name is trimmed. A change of case
    // alone is allowed, because a style does not clash with its own name.
    EXPECT_EQ(run_error(s, "styles.rename", R"({"style": "custom", "name": " CUSTOM "})"),
              R"(ok: {"id":"Custom","name":"CUSTOM"})");
    // The id stays `Custom`, so references from other styles go on working after the rename.
    EXPECT_EQ(run_error(s, "styles.rename", R"({"style": "Custom", "name": "Renamed"})"),
              R"(ok: {"id":"Custom","name":"Renamed"})");
    EXPECT_EQ(sheet_text(s.document), "Custom Renamed; Other Other; Normal Normal *; ");
    // One character more than the 253 that the message allows.
    const std::string long_name(254, 'n');
    struct Case {
        std::string args, error;
    } cases[] = {
        {R"({"name": "x"})", "bad parameters: `style` (string) is required"},
        {R"({"style": "Custom"})", "bad parameters: `name` (string) is required"},
        {R"({"style": "Custom", "name": "  "})", "bad parameters: a style name has 1 to 253 characters"},
        {R"({"style": "Custom", "name": ")" + long_name + R"("})",
         "bad parameters: a style name has 1 to 253 characters"},
        {R"({"style": "Nobody", "name": "x"})", "bad parameters: no style `Nobody`"},
        {R"({"style": "normal", "name": "x"})", "`Normal` is a built-in style and can't be renamed"},
        {R"({"style": "Custom", "name": "oTHER"})", "a style named `oTHER` already exists"},
    };
    // The rows share one session and rely on each refusal changing nothing, since later rows still
    // look for the id `Custom`. The messages quote the stored spelling for a built-in style,
    // `Normal`, but the typed one for a clash, `oTHER`.
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(run_error(s, "styles.rename", c.args), c.error) << c.args;
    }
    // The sheet is the same as before the refused calls.
    EXPECT_EQ(sheet_text(s.document), "Custom Renamed; Other Other; Normal Normal *; ");
}

TEST_F(TemplateCommands, WhatIsRefusedBeforeAnythingChanges) {
    // Lies in the test's own folder, where it is sure not to exist.
    const std::string missing = (dir_.path() / "missing.dotx").string();
    const std::string too_long(32769, 'p');
    // The expected messages also fix the order of the checks. Bad base64 and a missing or empty
    // `styles` are reported before a file is read, and a missing file before an unknown style
    // name. A list with no text in it counts as empty, and the dot that starts `.profile` does not
    // begin a file ending.
    struct Case {
        std::string id, args, error;
    } cases[] = {
        {"tools.attachTemplate", "{}", "bad parameters: `path` (string) is required"},
        {"tools.attachTemplate", R"({"path": "   "})", "bad parameters: `path` is empty"},
        {"tools.attachTemplate", R"({"path": ")" + too_long + R"("})", "bad parameters: `path` is too long"},
        {"tools.updateStyles", "{}", "bad parameters: no template is attached; give `path`"},
        {"tools.updateStyles", R"({"path": "https://example.test/a.dotx"})",
         "`https://example.test/a.dotx` is not a local file"},
        {"styles.organizer", R"({"path": "\\\\server\\a.dotx"})", R"(`\\server\a.dotx` is not a local file)"},
        {"styles.organizer", R"({"path": "/srv/notes.TXT"})",
         "bad parameters: `/srv/notes.TXT` is not a document or template with styles"},
        {"styles.organizer", R"({"path": "/srv/README"})",
         "bad parameters: `/srv/README` is not a document or template with styles"},
        {"styles.organizer", R"({"path": "/srv/.profile"})",
         "bad parameters: `/srv/.profile` is not a document or template with styles"},
        {"styles.organizer", R"({"path": "/srv/a.dotx", "data": "*not base64*"})", "bad parameters: bad base64"},
        {"styles.organizer", R"({"path": ")" + missing + R"("})", missing + ": No such file or directory"},
        {"styles.copyFrom", R"({"styles": ["Memo"]})", "bad parameters: `path` (string) is required"},
        {"styles.copyFrom", R"({"path": "/srv/a.dotx"})",
         "bad parameters: `styles` (list of style names) is required"},
        {"styles.copyFrom", R"({"path": "/srv/a.dotx", "styles": [1, 2]})", "bad parameters: `styles` is empty"},
        {"styles.copyFrom", R"({"path": ")" + missing + R"(", "styles": ["Nope"]})",
         missing + ": No such file or directory"},
        {"styles.copyFrom", R"({"path": )" + json_text(source_) + R"(, "styles": ["Memo", "Nope"]})",
         "bad parameters: `" + source_ + "` has no style `Nope`"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        // A new session for each row keeps an earlier call from affecting a later one.
        Session s(Document::from_text(""));
        s.allow_host_paths = true;
        const std::string before = sheet_text(s.document);
        // The arguments are cut to 80 characters because one row holds a path of 32769.
        EXPECT_EQ(run_error(s, c.id, c.args), c.error) << c.id << " " << c.args.substr(0, 80);
        // This matters most for the last row: `Memo` exists in the source, but the unknown name
        // beside it refuses the whole request, so nothing is copied halfway.
        EXPECT_EQ(sheet_text(s.document), before) << c.id;
        EXPECT_FALSE(s.document.settings->attached_template) << c.id;
    }
}

// A template or style source on the disk is read only where the session lets
// commands read the user's files; its bytes given with the call are read
// anywhere.
TEST_F(TemplateCommands, FilesAreReadOnlyWhereTheSessionAllowsIt) {
    // Unlike the other tests of this fixture, this one leaves `allow_host_paths` at its default,
    // which has to be off.
    Session s(Document::from_text(""));
    for (const char* id : {"styles.organizer", "tools.updateStyles"})
        EXPECT_EQ(run_error(s, id, R"({"path": )" + json_text(source_) + "}"), "bad parameters: `path` can't be used here")
            << id;
    // The same path as above is accepted once the bytes come with it, as it then merely labels
    // them.
    const std::string data = scribola_engine::cmd::insert::base64_encode(test_peer::read_file(source_));
    EXPECT_EQ(run_ok(s, "styles.organizer", R"({"path": )" + json_text(source_) + R"(, "data": ")" + data + R"("})")
                  .get("file")
                  ->get("styles")
                  ->get_array()
                  .size(),
              3u);
}

} // namespace templates_test
