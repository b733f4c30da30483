// File › Info: the document's core and custom properties, its information
// summary, and the privacy switches, through the session.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "file_support.hpp"
#include "jsonkit/write.hpp"
#include "scribola_engine/session.hpp"
#include "support.hpp"
#include "test_peer/support.hpp"

namespace {

using scribola_doc::Document;
using scribola_engine::session::Session;
using support::J;

// Joins the properties in stored order, each closed by a semicolon, so one string comparison
// checks names, values and order together. A document without custom properties gives an empty
// string.
std::string custom_text(const Document& d) {
    std::string out;
    for (const auto& c : d.custom_props)
        out += c.name + "=" + c.value + ";";
    return out;
}

// Builds the arguments as a value instead of parsing JSON text, so the limit tests can pass a
// megabyte string, a long non-ASCII name or a number without writing it out as a literal.
jsonkit::Value custom_arg(const std::string& name, jsonkit::Value value) {
    jsonkit::Object custom;
    custom.push(name, std::move(value));
    return jsonkit::Value(jsonkit::Object{{"custom", jsonkit::Value(std::move(custom))}});
}

} // namespace

TEST(DocumentProperties, CoreArgumentsSetTheirPropertiesAndOtherTypesAreIgnored) {
    Session s(Document::from_text("Text."));
    s.document.core.mut().title = "Old";
    // Argument and reply names differ: "author" comes back as "creator" and "comments" as
    // "description". The number given for the title is skipped without an error, so "Old" stays,
    // and the empty "custom" object adds nothing.
    auto r = support::run_ok(s, "file.properties",
                             J(R"({"title": 5, "author": "Ann", "comments": "x", "subject": "S",
                         "keywords": "k1, k2", "category": "C", "custom": {}})"));
    // The whole reply is compared as text, so the order of the keys counts as well as their
    // values.
    EXPECT_EQ(jsonkit::to_string(r),
              R"({"title":"Old","subject":"S","creator":"Ann","keywords":"k1, k2",)"
              R"("description":"x","category":"C","lastModifiedBy":"","created":"",)"
              R"("modified":"","revision":0,"custom":[]})");
    // An empty text empties; the change is one undo step.
    support::run_ok(s, "file.properties", J(R"({"title": ""})"));
    EXPECT_EQ(s.document.core->title, "");
    ASSERT_TRUE(s.run("edit.undo", support::NONE).ok());
    EXPECT_EQ(s.document.core->title, "Old");
}

// Removals run before any value is set, wherever the null stands in the argument object. Taken
// strictly in argument order, "client" would become "Birch" and then be removed by "CLIENT",
// leaving only the project.
TEST(DocumentProperties, CustomPropertiesRemoveFirstThenSetInOrder) {
    Session s(Document::from_text("Text."));
    s.document.set_custom_prop("Client", "Acme");
    s.document.set_custom_prop("Project", "Alder");
    // The null in capitals removes "Client"; the text then adds it again under the small name.
    auto r =
        support::run_ok(s, "file.properties",
                        J(R"({"custom": {"client": "Birch", "CLIENT": null, "project": "Pine"}})"));
    // "Client" is gone, so "client" is appended after "Project". The argument "project" matches
    // the stored "Project" without regard to case and changes its value in place, keeping the old
    // spelling and position.
    EXPECT_EQ(custom_text(s.document), "Project=Pine;client=Birch;");
    const jsonkit::Value* custom = r.get("custom");
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(jsonkit::to_string(*custom), R"([{"name":"Project","kind":"lpwstr","value":"Pine"},)"
                                           R"({"name":"client","kind":"lpwstr","value":"Birch"}])");
    // Removing a name that is not there succeeds and leaves the list as it was.
    support::run_ok(s, "file.properties", J(R"({"custom": {"nobody": null}})"));
    EXPECT_EQ(custom_text(s.document), "Project=Pine;client=Birch;");
}

// Values are measured in bytes and names in characters. The rows sit on both sides of each limit,
// so an off-by-one in either check shows up.
TEST(DocumentProperties, CustomLimitsAndBadArguments) {
    const std::string value_error =
        "bad parameters: custom property `v` must be a string (≤ 1048576 bytes) or null";
    const std::string name_error = "bad parameters: custom property names are 1–255 characters";
    // 255 two-byte characters are 255 characters, not 510.
    std::string long_name;
    // The two bytes are one character in UTF-8, which makes the name 510 bytes long. Adding "e"
    // later gives 256 characters, the first length that is refused.
    for (int i = 0; i < 255; ++i)
        long_name += "\xC3\xA9";
    // An `error` of "ok" marks a row that must succeed. The loop also uses it to decide whether
    // one property or none should be stored.
    struct Case {
        const char* what;
        jsonkit::Value args;
        std::string error;
    };
    // Three spaces are within the length limit, yet they get the name error, so a blank name
    // counts as no name. A null removes a property inside "custom", but as the value of "custom"
    // itself it is refused.
    const Case cases[] = {
        {"value at the limit", custom_arg("v", jsonkit::Value(std::string(1048576, 'a'))), "ok"},
        {"value one byte over", custom_arg("v", jsonkit::Value(std::string(1048577, 'a'))),
         value_error},
        {"value a number", custom_arg("v", jsonkit::Value(3)), value_error},
        {"name of 255 characters", custom_arg(long_name, jsonkit::Value("x")), "ok"},
        {"name of 256 characters", custom_arg(long_name + "e", jsonkit::Value("x")), name_error},
        {"name of spaces", custom_arg("   ", jsonkit::Value("x")), name_error},
        {"custom null", J(R"({"custom": null})"),
         "bad parameters: `custom` must be an object of name → string or null"},
        {"custom a list", J(R"({"custom": []})"),
         "bad parameters: `custom` must be an object of name → string or null"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        // A fresh session for each row keeps the count below at exactly that row's own effect.
        Session s(Document::from_text("Text."));
        EXPECT_EQ(support::run_error(s, "file.properties", c.args), c.error) << c.what;
        // A refused call must also leave nothing behind, which the error text alone would not
        // show.
        EXPECT_EQ(s.document.custom_props.size(), c.error == "ok" ? 1u : 0u) << c.what;
    }
}

TEST(DocumentProperties, InfoDescribesTheFileAndTheDocument) {
    test_peer::TempDir dir("properties-info");
    Session s(Document::from_text("One two three.\nFour."));
    // The text has 3 + 1 = 4 words, and the line break makes two paragraphs. The path is null
    // because the document has not been saved yet.
    auto info = support::run_ok(s, "file.info", support::NONE);
    EXPECT_TRUE(info.get("path")->is_null());
    EXPECT_EQ(jsonkit::to_string(*info.get("dirty")), "false");
    EXPECT_EQ(jsonkit::to_string(*info.get("words")), "4");
    EXPECT_EQ(jsonkit::to_string(*info.get("paragraphs")), "2");
    EXPECT_EQ(jsonkit::to_string(*info.get("pages")), "1");
    EXPECT_EQ(jsonkit::to_string(*info.get("sections")), "1");
    EXPECT_EQ(jsonkit::to_string(*info.get("comments")), "0");
    EXPECT_EQ(jsonkit::to_string(*info.get("encrypted")), "false");
    EXPECT_EQ(jsonkit::to_string(*info.get("trackChanges")), "false");
    EXPECT_TRUE(info.get("layoutMs")->is_number());
    std::vector<std::string> keys;
    // Collects the keys in the object's own order, so a key added, dropped or moved fails the
    // comparison.
    for (const auto& [key, value] : *info.as_object())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"path", "dirty", "pages", "words", "paragraphs",
                                              "properties", "trackChanges", "comments", "sections",
                                              "encrypted", "layoutMs"}));

    const auto path = dir.path() / "info.docx";
    // The order matters: saving gives the session its path, and the insert after it makes the
    // document dirty again and brings the count to 5 words. Setting a password shows as encrypted
    // at once, without another save.
    ASSERT_TRUE(s.run("file.saveAs", file_support::path_args(path)).ok());
    ASSERT_TRUE(s.run("text.insert", J(R"({"text": "New "})")).ok());
    ASSERT_TRUE(s.run("file.encrypt", J(R"({"password": "secret"})")).ok());
    info = support::run_ok(s, "file.info", support::NONE);
    EXPECT_EQ(jsonkit::to_string(*info.get("path")), "\"" + path.string() + "\"");
    EXPECT_EQ(jsonkit::to_string(*info.get("dirty")), "true");
    EXPECT_EQ(jsonkit::to_string(*info.get("encrypted")), "true");
    EXPECT_EQ(jsonkit::to_string(*info.get("words")), "5");
}

TEST(DocumentProperties, PrivacySwitchesChangeOneAtATimeAndTravelWithTheDocument) {
    test_peer::TempDir dir("properties-privacy");
    Session s(Document::from_text("Text."));
    EXPECT_EQ(jsonkit::to_string(support::run_ok(s, "file.privacy", support::NONE)),
              R"({"removePersonalInfo":false,"removeDateTime":false})");
    // Only the switch that is given changes; the other keeps its value.
    EXPECT_EQ(jsonkit::to_string(
                  support::run_ok(s, "file.privacyOptions", J(R"({"removeDateTime": true})"))),
              R"({"removePersonalInfo":false,"removeDateTime":true})");
    // The number 1 is not a boolean and is ignored, so removeDateTime is still true from the call
    // before. One usable switch is enough for the call to succeed.
    EXPECT_EQ(
        jsonkit::to_string(support::run_ok(
            s, "file.privacyOptions", J(R"({"removePersonalInfo": true, "removeDateTime": 1})"))),
        R"({"removePersonalInfo":true,"removeDateTime":true})");
    const std::string refused =
        "bad parameters: give removePersonalInfo or removeDateTime (file.privacy reads them)";
    // Without a single boolean switch the call is refused: a string value, an empty object and a
    // list all get the same message. The read afterwards shows that none of them changed anything.
    for (const char* args : {R"({"removePersonalInfo": "yes"})", "{}", "[true]"})
        EXPECT_EQ(support::run_error(s, "file.privacyOptions", J(args)), refused) << args;
    EXPECT_EQ(jsonkit::to_string(support::run_ok(s, "file.privacy", support::NONE)),
              R"({"removePersonalInfo":true,"removeDateTime":true})");

    const auto path = dir.path() / "private.json";
    ASSERT_TRUE(s.run("file.saveAs", file_support::path_args(path)).ok());
    // A second session starts from a new document, so the two true values can only have come from
    // the file.
    Session back(Document::new_());
    ASSERT_TRUE(back.run("file.open", file_support::path_args(path)).ok());
    EXPECT_EQ(jsonkit::to_string(support::run_ok(back, "file.privacy", support::NONE)),
              R"({"removePersonalInfo":true,"removeDateTime":true})");
}
