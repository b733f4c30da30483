// The options command through the session.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "jsonkit/write.hpp"
#include "scribola_engine/file_access.hpp"
#include "file/options.hpp"
#include "scribola_engine/session.hpp"
#include "support.hpp"
#include "test_peer/support.hpp"

namespace options_test {

namespace fs = std::filesystem;
namespace options = scribola_engine::cmd::options;
namespace file_access = scribola_engine::file_access;
using scribola_doc::Document;
using scribola_engine::session::Session;
using support::J;

// Gives a member as JSON text, so a string keeps its quotes ("SU" with them) and a JSON null reads
// null. A missing member gives a bare absent, which no JSON value prints as, so the two cases
// can't be confused.
std::string str(const jsonkit::Value& v, std::string_view key) {
    const jsonkit::Value* m = v.get(key);
    return m ? jsonkit::to_string(*m) : "absent";
}

// A refusal is recorded with EXPECT, since ASSERT can't be used in a function that returns a
// value. The caller then goes on with a default Value, where `str` finds no members.
jsonkit::Value run_ok(Session& s, const jsonkit::Value& args) {
    auto r = s.run("file.options", args);
    EXPECT_TRUE(r.ok()) << jsonkit::to_string(args) << ": " << (r.ok() ? "" : r.error().text());
    return r.ok() ? r.value() : jsonkit::Value();
}

// Needs the result of a successful run: the `dictionary` member is dereferenced without a check.
// Words are compared whole and case-sensitively.
bool has_word(const jsonkit::Value& settings, std::string_view word) {
    for (const jsonkit::Value& w : settings.get("dictionary")->get_array())
        if (w.get_string() == word)
            return true;
    return false;
}


// None of these arguments names a usable setting: non-objects, a pane that isn't a string, an
// empty word list, nulls and an unknown mark. They count as a plain request for the dialog, not as
// errors.
TEST(Options, WithoutSettingsTheDialogOpensAndNothingChanges) {
    for (const char* args : {"{}", "[1, 2]", "7", R"({"pane": 7})", R"({"addWords": []})",
                             R"({"author": null, "marks": {"tabs": null, "other": 1}})"}) {
        // A new session for each row keeps the request count at exactly one.
        Session s(Document::from_text(""));
        const std::string before = jsonkit::to_string(options::current(s));
        auto out = run_ok(s, J(args));
        EXPECT_EQ(str(out, "opened"), "true") << args;
        // Must be an ASSERT, because calling `back()` on an empty list is undefined.
        ASSERT_EQ(s.ui_requests.size(), 1u) << args;
        // A pane of the wrong type, such as 7, falls back to general, whereas an unknown pane name
        // is refused, as the wrong-settings table shows.
        EXPECT_EQ(jsonkit::to_string(s.ui_requests.back()), R"({"open":"options","pane":"general"})");
        EXPECT_EQ(jsonkit::to_string(options::current(s)), before) << args;
    }
    // A valid pane on its own still isn't a setting; it only chooses where the dialog opens.
    Session s(Document::from_text(""));
    run_ok(s, J(R"({"pane": "proofing"})"));
    EXPECT_EQ(jsonkit::to_string(s.ui_requests.back()), R"({"open":"options","pane":"proofing"})");
}

TEST(Options, TheResultListsEverySettingInItsOrder) {
    Session s(Document::from_text(""));
    // Set before the run because the inches, Letter paper and decimal point expected below all
    // follow from the region.
    s.system_region = scribola_engine::session::Region::from_tag("en-US");
    // One real setting is enough to apply the command silently: the pane is accepted but no dialog
    // is requested.
    auto out = run_ok(s, J(R"({"pane": "proofing", "checkSpelling": false})"));
    // Joining the keys into one string makes a single comparison catch a missing, extra or moved
    // setting. Each key adds a trailing space, hence the one that ends the expected text.
    std::string keys;
    for (const auto& [key, value] : out.get_object())
        keys += key + " ";
    EXPECT_EQ(keys, "author initials units unitsFromRegion region regionFromSystem "
                    "typingReplacesSelection insertKeyOvertype overtype marks checkSpelling "
                    "markGrammar ignoreUppercase ignoreNumbers ignoreInternet dictionary "
                    "dictionariesFolder userTemplatesFolder dictionaries opened ");
    EXPECT_EQ(str(out, "opened"), "false");
    EXPECT_EQ(str(out, "checkSpelling"), "false");
    // Spell checking is stored in the view, unlike the settings kept in `prefs`.
    EXPECT_FALSE(s.view.proofing);
    EXPECT_TRUE(s.ui_requests.empty());
    EXPECT_EQ(str(out, "author"), R"("Scribola User")");
    EXPECT_EQ(str(out, "initials"), R"("SU")");
    EXPECT_EQ(str(out, "units"), R"("inches")");
    EXPECT_EQ(str(out, "region"),
              R"({"language":"en","territory":"US","paper":"Letter","decimal":"."})");
    EXPECT_EQ(str(out, "marks"), R"({"tabs":false,"spaces":false,"paragraphs":false,"hidden":false})");
    EXPECT_EQ(out.get("dictionaries")->get_array().size(), 12u);
}

TEST(Options, AWrongSettingChangesNothing) {
    test_peer::TempDir dir("options-wrong");
    // Never created, so the path is full and well formed and gets as far as the existence check.
    const std::string missing = (dir.path() / "missing").string();
    std::string many = R"({"addWords": [)";
    // Builds w0 to w1000, which is 1001 words, one over the limit. Only the first goes without a
    // leading comma.
    for (int i = 0; i < 1001; ++i)
        many += (i ? ",\"w" : "\"w") + std::to_string(i) + "\"";
    many += "]}";
    // Errors are matched in full. Rows that pair a valid setting with a bad one show that a
    // refusal applies neither. With both `checkSpelling` and `author` wrong, `author` is reported
    // although it comes second, so the order of checks isn't the order of the arguments. Messages
    // quote the trimmed value: " relative/dicts " loses its spaces, and the word " " leaves
    // nothing between the two spaces of its message. The two folder settings differ:
    // //server/share is refused as a network folder for templates but looked up as an ordinary
    // path for dictionaries.
    struct Case {
        std::string args, error;
    } cases[] = {
        {R"({"pane": "Proofing", "overtype": true})",
         "bad parameters: unknown pane `Proofing`; one of general, display, proofing, save, "
         "language, accessibility, advanced, agents"},
        {R"({"checkSpelling": "yes", "author": 3})", "bad parameters: `author` must be a string"},
        {R"({"initials": 5})", "bad parameters: `initials` must be a string"},
        {R"({"overtype": true, "units": 12})",
         "bad parameters: `units` is one of inches, centimeters, millimeters, points, picas, auto"},
        {R"({"units": "Inches"})",
         "bad parameters: `units` is one of inches, centimeters, millimeters, points, picas, auto"},
        {R"({"region": 5})", "bad parameters: `region` must be a locale tag like pl-PL, or auto"},
        {R"({"userTemplatesFolder": "//server/share"})",
         "bad parameters: `userTemplatesFolder` can't be a network folder"},
        {R"({"userTemplatesFolder": "\\\\server\\share"})",
         "bad parameters: `userTemplatesFolder` can't be a network folder"},
        {R"({"userTemplatesFolder": "/\\server"})",
         "bad parameters: `userTemplatesFolder` can't be a network folder"},
        {R"({"dictionariesFolder": "\\\\server\\share"})",
         R"(bad parameters: `dictionariesFolder`: \\server\share isn't a full path)"},
        {R"({"dictionariesFolder": "//server/share"})", "no folder at //server/share"},
        {R"({"dictionariesFolder": " relative/dicts "})",
         "bad parameters: `dictionariesFolder`: relative/dicts isn't a full path"},
        {R"({"dictionariesFolder": "/tmp/a\u0007b"})",
         "bad parameters: `dictionariesFolder` isn't a folder path"},
        {R"({"dictionariesFolder": 4})",
         "bad parameters: `dictionariesFolder` must be a folder path, or auto"},
        {R"({"userTemplatesFolder": ")" + missing + R"("})", "no folder at " + missing},
        {R"({"insertKeyOvertype": "on"})", "bad parameters: `insertKeyOvertype` must be true or false"},
        {R"({"marks": {"spaces": true, "hidden": 1}})", "bad parameters: `hidden` must be true or false"},
        {R"({"marks": true})", "bad parameters: `marks` must be an object of true/false"},
        {R"({"checkSpelling": 0})", "bad parameters: `checkSpelling` must be true or false"},
        {R"({"addWords": "word"})", "bad parameters: `addWords` must be a list of words"},
        {R"({"removeWords": ["fine", 3]})", "bad parameters: `removeWords` must be a list of words"},
        {R"({"addWords": ["two words"]})",
         "bad parameters: `addWords`: two words isn't a single word of at most 64 characters"},
        {R"({"addWords": [" "]})",
         "bad parameters: `addWords`:  isn't a single word of at most 64 characters"},
        {many, "bad parameters: `addWords` takes at most 1000 words"},
        // Checked here, refused by the user name command: nothing else is applied.
        {R"({"author": "   ", "overtype": true})", "bad parameters: `name` must not be blank"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        Session s(Document::from_text(""));
        // Taken before the command, so the later comparison covers every setting that `current`
        // reports.
        const std::string before = jsonkit::to_string(options::current(s));
        auto r = s.run("file.options", J(c.args));
        // Stops here on an unexpected success, since there would be no error to read.
        ASSERT_FALSE(r.ok()) << c.args;
        EXPECT_EQ(r.error().text(), c.error) << c.args;
        EXPECT_EQ(jsonkit::to_string(options::current(s)), before) << c.args;
        EXPECT_TRUE(s.ui_requests.empty()) << c.args;
    }
}

TEST(Options, SettingsAreCleanedAndApplied) {
    test_peer::TempDir dir("options-apply");
    // The folder has to exist before the command runs, because a missing one is refused.
    fs::create_directories(dir.path() / "home/Templates");
    test_peer::EnvGuard home;
    // Makes ~ expand to a folder inside the temporary directory.
    home.set("HOME", (dir.path() / "home").string());
    Session s(Document::from_text(""));
    s.system_region = scribola_engine::session::Region::from_tag("en-US");
    auto out = run_ok(s, J(R"({"author": "Jana Nováková", "initials": "  a\u0007bcdefghijkl ",
        "units": "auto", "region": "pl_pl", "overtype": true, "markGrammar": false,
        "marks": {"hidden": true}, "userTemplatesFolder": " ~/Templates "})"));
    EXPECT_EQ(str(out, "author"), R"("Jana Nováková")");
    EXPECT_EQ(str(out, "initials"), R"("abcdefghi")");
    // Automatic units follow the region given in the same command: Poland gives centimeters, where
    // the system's US region would give inches.
    EXPECT_EQ(str(out, "units"), R"("centimeters")");
    EXPECT_EQ(str(out, "unitsFromRegion"), "true");
    EXPECT_EQ(str(out, "region"), R"({"language":"pl","territory":"PL","paper":"A4","decimal":","})");
    EXPECT_EQ(str(out, "regionFromSystem"), "false");
    // The stored tag is the normalized form of pl_pl, with a hyphen and an upper-case territory.
    EXPECT_EQ(*s.prefs.region, "pl-PL");
    EXPECT_TRUE(s.prefs.overtype);
    EXPECT_FALSE(s.prefs.mark_grammar);
    EXPECT_TRUE(s.prefs.marks.hidden);
    // Marks are merged one by one, so naming `hidden` leaves `tabs` as it was.
    EXPECT_FALSE(s.prefs.marks.tabs);
    EXPECT_EQ(str(out, "userTemplatesFolder"), "\"" + (dir.path() / "home/Templates").string() + "\"");

    // Runs in the same session to undo the earlier choices. The region's auto is accepted with
    // spaces and in capitals.
    out = run_ok(s, J(R"({"region": " AUTO ", "units": "picas", "initials": "",
                          "userTemplatesFolder": "auto"})"));
    EXPECT_EQ(str(out, "regionFromSystem"), "true");
    EXPECT_EQ(str(out, "region"), R"({"language":"en","territory":"US","paper":"Letter","decimal":"."})");
    EXPECT_EQ(str(out, "units"), R"("picas")");
    EXPECT_EQ(str(out, "unitsFromRegion"), "false");
    // Empty initials are derived from the author set by the first run: Jana Nováková gives JN.
    EXPECT_EQ(str(out, "initials"), R"("JN")");
    EXPECT_EQ(str(out, "userTemplatesFolder"), "null");
}

TEST(Options, WordsGoToTheUserDictionaryAndItsFile) {
    test_peer::TempDir dir("options-words");
    Session s(Document::from_text(""));
    // Takes the path of the word file itself, despite its name, and is set before any word is
    // added.
    s.user_dictionary_dir = (dir.path() / "words.dic").string();
    // Invented words are unlikely to be listed already. The first is padded to show that words are
    // trimmed before they are stored.
    auto out = run_ok(s, J(R"({"addWords": [" qwyzzlebrook ", "vrrnoktash"]})"));
    EXPECT_TRUE(has_word(out, "qwyzzlebrook"));
    EXPECT_TRUE(has_word(out, "vrrnoktash"));
    // The file is read straight after the command, so the words must be on disk by the time it
    // returns.
    EXPECT_NE(test_peer::read_file(dir.path() / "words.dic").find("qwyzzlebrook"), std::string::npos);
    out = run_ok(s, J(R"({"removeWords": ["qwyzzlebrook", "vrrnoktash"]})"));
    EXPECT_FALSE(has_word(out, "qwyzzlebrook"));
    EXPECT_EQ(test_peer::read_file(dir.path() / "words.dic").find("qwyzzlebrook"), std::string::npos);
}

TEST(Options, TheDictionariesFolderIsSearchedFirst) {
    test_peer::TempDir dir("options-dicts");
    // A Hunspell dictionary is a pair of files with the same base name; the .dic file starts with
    // its word count, here 1.
    test_peer::write_file(dir.path() / "tr_TR.aff", "SET UTF-8\n");
    test_peer::write_file(dir.path() / "tr_TR.dic", "1\nmerhaba\n");
    Session s(Document::from_text(""));
    // Returns the file of the first Turkish entry as quoted JSON text, or a bare absent when
    // Turkish isn't listed.
    auto turkish = [](const jsonkit::Value& out) {
        for (const jsonkit::Value& d : out.get("dictionaries")->get_array())
            if (d.get("language")->get_string() == "tr")
                return jsonkit::to_string(*d.get("file"));
        return std::string("absent");
    };
    auto out = run_ok(s, J(R"({"dictionariesFolder": ")" + dir.path().string() + R"("})"));
    EXPECT_EQ(turkish(out), "\"" + (dir.path() / "tr_TR.dic").string() + "\"");
    EXPECT_EQ(str(out, "dictionariesFolder"), "\"" + dir.path().string() + "\"");
    out = run_ok(s, J(R"({"dictionariesFolder": "auto"})"));
    // Only rules out the temporary file: Turkish may now come from another place or not be listed
    // at all.
    EXPECT_NE(turkish(out), "\"" + (dir.path() / "tr_TR.dic").string() + "\"");
    EXPECT_EQ(str(out, "dictionariesFolder"), "null");
}

TEST(Options, AnAutomationNamesOnlyFoldersInsideItsReadRoot) {
    test_peer::TempDir dir("options-roots");
    fs::create_directories(dir.path() / "granted/templates");
    // This folder exists too, so a refusal can't be put down to a missing folder.
    fs::create_directories(dir.path() / "elsewhere");
    auto roots = file_access::resolved_roots((dir.path() / "granted").string(), std::nullopt);
    ASSERT_TRUE(roots.ok()) << roots.error();
    // Stays in force until the test ends, so it covers every command below.
    file_access::ScopedRoots scope(std::make_shared<file_access::AutomationRoots>(roots.value()));
    Session s(Document::from_text(""));
    for (const char* key : {"userTemplatesFolder", "dictionariesFolder"}) {
        auto r = s.run("file.options",
                       J(std::string(R"({")") + key + R"(": ")" +
                         (dir.path() / "elsewhere").string() + R"("})"));
        ASSERT_FALSE(r.ok()) << key;
        EXPECT_EQ(r.error().kind, scribola_engine::cmd::CmdError::Kind::Failed);
        // The refusal must differ from the answer for a missing folder.
        EXPECT_EQ(r.error().text().find("no folder"), std::string::npos) << r.error().text();
    }
    EXPECT_FALSE(s.prefs.user_templates_folder);
    // A folder nested below the granted root is accepted, which shows that the earlier refusals
    // came from the location and not from a ban on folder settings.
    run_ok(s, J(R"({"userTemplatesFolder": ")" + (dir.path() / "granted/templates").string() + R"("})"));
    EXPECT_TRUE(s.prefs.user_templates_folder);
}

} // namespace options_test
