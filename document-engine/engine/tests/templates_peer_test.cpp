// Personal templates that python-docx wrote are listed with their titles.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "jsonkit/write.hpp"
#include "scribola_engine/session.hpp"
#include "support.hpp"
#include "test_peer/support.hpp"

namespace templates_peer_test {

namespace fs = std::filesystem;
using scribola_doc::Document;
using scribola_engine::session::Session;
using support::J;

// Gives the path as a JSON string literal with its own quotes and escapes, so callers splice it
// into the request without adding quotes.
std::string arg(const fs::path& p) { return jsonkit::to_string(jsonkit::Value(p.string())); }

TEST(PeerTemplates, PythonDocxTemplatesAreListedWithTheirTitles) {
    // A non-zero status covers both a missing interpreter and a failed import. The test is then
    // skipped, not failed, and nothing below runs.
    if (std::system("/usr/bin/python3 -c 'import docx' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-docx makes the fixtures";
    test_peer::TempDir dir("templates-peer");
    const fs::path house = dir.path() / "Templates/House.dotx";
    // The folder must exist before the script runs, because saving from Python does not create it.
    fs::create_directories(house.parent_path());
    auto made = test_peer::python(
        "import sys, docx\n"
        "d = docx.Document()\n"
        "d.core_properties.title = 'House style'\n"
        "d.add_paragraph('Minutes')\n"
        "d.save(sys.argv[1])\n",
        {house.string()});
    ASSERT_TRUE(made.ok) << made.out;

    Session s(Document::from_text("Agenda"));
    // Without this the session refuses a `path` to a file on the disk.
    s.allow_host_paths = true;
    auto listed = s.run("file.listTemplates", J(R"({"dir": )" + arg(house.parent_path()) + "}"));
    ASSERT_TRUE(listed.ok()) << listed.error().text();
    // The reference points into `listed`, which therefore has to stay alive until the last use of
    // `first`.
    const jsonkit::Value& first = listed.value().get("templates")->get_array()[0];
    // The label is the file name without its ending, while the title comes from the properties
    // stored inside the document.
    EXPECT_EQ(first.get("label")->get_string(), "House");
    EXPECT_EQ(jsonkit::to_string(*first.get("title")), R"("House style")");

    // The listed path attaches, and the template opens for its styles.
    auto attached = s.run("tools.attachTemplate",
                          J(R"({"path": )" + jsonkit::to_string(*first.get("path")) + R"(, "update": true})"));
    ASSERT_TRUE(attached.ok()) << attached.error().text();
    EXPECT_EQ(attached.value().get("template")->get_string(), house.string());
    // A text document already has styles whose names and kinds match some in the template, so the
    // update replaces at least one.
    EXPECT_FALSE(attached.value().get("updated")->get("replaced")->get_array().empty());
}

} // namespace templates_peer_test
