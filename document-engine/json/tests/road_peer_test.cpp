// Real documents through the form: .docx files that python-docx, LibreOffice
// and pandoc write at test time open, go to the form's text and back (and
// through the value tree and buffered nodes) into an equal model, and save to
// the same bytes; python-docx and LibreOffice read the saves' texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <variant>
#include <string>
#include <vector>

#include "jsonkit/pull.hpp"
#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"
#include "python_peer.hpp"
#include "scribola_docx/read.hpp"
#include "scribola_docx/write.hpp"
#include "scribola_engine/json/document.hpp"
#include "test_peer/support.hpp"

namespace road_test {

namespace fs = std::filesystem;
namespace sj = scribola_engine::json;
namespace doc = scribola_doc;

fs::path data_file(const char* dir_env, const char* fallback, const char* name) {
    const char* dir = std::getenv(dir_env);
    return fs::absolute(fs::path(dir ? dir : fallback) / name);
}
fs::path own_data(const char* name) {
    return data_file("JSON_TEST_DATA", "document-engine/json/tests/data", name);
}

bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}
bool have(const char* program) {
    return run(std::string("command -v ") + program);
}

// One soffice call converts every source into the folder.
bool soffice_convert(const test_peer::TempDir& dir, const std::vector<fs::path>& sources,
                     const std::string& format, const fs::path& out) {
    std::string cmd = "cd '" + dir.path().string() +
                      "' && timeout 240 soffice -env:UserInstallation=file://" +
                      (dir.path() / "profile").string() + " --headless --convert-to '" + format +
                      "' --outdir '" + out.string() + "'";
    for (const auto& s : sources)
        cmd += " '" + s.string() + "'";
    return run(cmd);
}

// What python-docx reads of the body: its paragraphs' and tables' texts.
std::string python_texts(const fs::path& file) {
    static const std::string script = test_peer::read_file(own_data("docx_texts.py"));
    test_peer::Printed p = test_peer::python(script, {file.string()});
    EXPECT_TRUE(p.ok) << p.out;
    return p.out;
}

// Every member the form holds, each on its own so a failure names it.
void expect_same(const doc::Document& a, const doc::Document& b) {
    EXPECT_TRUE(a.body == b.body);
    EXPECT_TRUE(a.last_section == b.last_section);
    EXPECT_TRUE(a.parts == b.parts);
    EXPECT_TRUE(a.styles == b.styles);
    EXPECT_TRUE(a.numbering == b.numbering);
    EXPECT_TRUE(a.comments == b.comments);
    EXPECT_TRUE(a.revisions == b.revisions);
    EXPECT_TRUE(a.settings == b.settings);
    EXPECT_TRUE(a.core == b.core);
    EXPECT_TRUE(a.sources == b.sources);
    EXPECT_TRUE(a.custom_props == b.custom_props);
    EXPECT_TRUE(a.footnote_separators == b.footnote_separators);
    EXPECT_TRUE(a.endnote_separators == b.endnote_separators);
    EXPECT_TRUE(a.media == b.media);
    EXPECT_TRUE(a.passthrough == b.passthrough);
    EXPECT_TRUE(a.glossary == b.glossary);
}

struct Saved {
    std::string first, again; // the .docx of the opened model and of the re-read one
    std::optional<doc::Document> model; // the opened model
};

// Opens the file, takes its model through the form by every route and saves
// both models.
Saved through_the_form(const fs::path& file) {
    SCOPED_TRACE(file.filename().string());
    Saved saved;
    auto opened = scribola_docx::read::read(test_peer::read_file(file));
    EXPECT_TRUE(opened) << opened.error().text();
    if (!opened)
        return saved;
    auto text = sj::document_to_text(*opened);
    EXPECT_TRUE(text) << text.error();
    if (!text)
        return saved;

    jsonkit::Reader r(*text);
    auto back = sj::read_document(r);
    EXPECT_TRUE(back) << back.error().text();
    if (!back)
        return saved;
    expect_same(*opened, *back);
    // Canonical: the text of the re-read model is the same text.
    EXPECT_EQ(*sj::document_to_text(*back), *text);

    auto tree = jsonkit::parse(*text);
    EXPECT_TRUE(tree) << tree.error().text();
    if (tree) {
        auto via_value = sj::document_from_value(*tree);
        EXPECT_TRUE(via_value) << via_value.error().text();
        if (via_value)
            expect_same(*opened, *via_value);
    }
    jsonkit::Reader nodes(*text);
    jsonkit::Value node;
    EXPECT_TRUE(jsonkit::read_value(nodes, node, true));
    auto via_buffer = sj::document_from_buffer(node);
    EXPECT_TRUE(via_buffer) << via_buffer.error().text();
    if (via_buffer)
        expect_same(*opened, *via_buffer);

    // python3's own reader takes the text as the value tree prints it.
    auto python = peer::python_compact(*text, file.stem().string());
    EXPECT_TRUE(python);
    if (python && tree) {
        EXPECT_EQ(*python, jsonkit::to_string(*tree));
    }

    auto first = scribola_docx::write::write_as(*opened, scribola_docx::Flavor::Document);
    auto again = scribola_docx::write::write_as(*back, scribola_docx::Flavor::Document);
    EXPECT_TRUE(first && again);
    if (first && again) {
        EXPECT_TRUE(*first == *again) << "the saves differ";
        saved = {std::move(*first), std::move(*again), std::move(*opened)};
    }
    return saved;
}

// Takes each file through the form and writes the save of its re-read model
// to `saved/` under the same name.
struct Road {
    std::vector<fs::path> saves;
    std::vector<doc::Document> models; // as opened
};
Road road(const test_peer::TempDir& dir, const std::vector<fs::path>& files) {
    Road out;
    fs::create_directories(dir.path() / "saved");
    for (const fs::path& file : files) {
        Saved s = through_the_form(file);
        EXPECT_FALSE(s.again.empty()) << file;
        const fs::path save = dir.path() / "saved" / file.filename();
        test_peer::write_file(save, s.again);
        out.saves.push_back(save);
        out.models.push_back(s.model ? std::move(*s.model) : doc::Document::new_());
    }
    return out;
}

// How many parts of the kind the model has, and how many inline objects of
// the kind its body's paragraphs hold.
std::size_t parts_of(const doc::Document& d, doc::PartKind kind) {
    std::size_t n = 0;
    for (const auto& [id, part] : d.parts)
        n += part.kind == kind;
    return n;
}
template <class Kind> std::size_t body_objects(const doc::Document& d) {
    std::size_t n = 0;
    for (const auto& block : d.body)
        if (const doc::Paragraph* p = block->para())
            for (const auto& o : p->objects)
                n += std::holds_alternative<Kind>(o.v);
    return n;
}

// LibreOffice opens each save and each original (one call for each set) and
// gives the same text of both; every paragraph of the save's body that holds
// no object is in it.
void libreoffice_reads_as_the_originals(const test_peer::TempDir& dir,
                                        const std::vector<fs::path>& originals,
                                        const std::vector<fs::path>& saves) {
    const fs::path out = dir.path() / "text", before = dir.path() / "text-before";
    ASSERT_TRUE(soffice_convert(dir, saves, "txt:Text (encoded):UTF8", out));
    ASSERT_TRUE(soffice_convert(dir, originals, "txt:Text (encoded):UTF8", before));
    for (std::size_t i = 0; i < saves.size(); ++i) {
        const fs::path& save = saves[i];
        SCOPED_TRACE(save.filename().string());
        const fs::path name = save.stem().string() + ".txt";
        ASSERT_TRUE(fs::exists(out / name));
        const std::string text = test_peer::read_file(out / name);
        const fs::path original = before / (originals[i].stem().string() + ".txt");
        ASSERT_TRUE(fs::exists(original));
        EXPECT_EQ(text, test_peer::read_file(original));
        auto model = scribola_docx::read::read(test_peer::read_file(save));
        ASSERT_TRUE(model) << model.error().text();
        std::size_t checked = 0;
        for (const auto& block : model->body) {
            const doc::Paragraph* p = block->para();
            if (!p || !p->objects.empty() || p->text.empty())
                continue;
            ++checked;
            EXPECT_NE(text.find(p->plain_text() + "\n"), std::string::npos) << p->plain_text();
        }
        EXPECT_GT(checked, 0u);
    }
}

// A text box whose text is centred in a .docx file opens centred, saves in
// the form and reopens from it, and goes back to the .docx file centred.
TEST(Road, CentredTextBoxOfADocxFileReopensFromTheForm) {
    doc::Document d = doc::Document::new_();
    doc::Blocks story;
    story.push_back(doc::para_block(doc::Paragraph::with_text("Uprost\u0159ed", {})));
    const std::uint32_t box = d.add_part(doc::PartKind::TextBox, std::move(story));
    d.parts.at(box).anchor = "center";
    doc::InlineObject::Shape shape;
    shape.kind = doc::drawing::ShapeKind::TextBox;
    shape.w = 100;
    shape.h = 50;
    shape.story = box;
    doc::Paragraph p;
    ASSERT_TRUE(p.insert_object(0, doc::InlineObject(std::move(shape)), {}));
    d.body = {doc::para_block(std::move(p))};
    auto bytes = scribola_docx::write::write_as(d, scribola_docx::Flavor::Document);
    ASSERT_TRUE(bytes) << bytes.error().text();
    ASSERT_NE(bytes->size(), 0u);
    auto opened = scribola_docx::read::read(*bytes);
    ASSERT_TRUE(opened) << opened.error().text();
    const doc::Part* part = nullptr;
    for (const auto& [id, each] : opened->parts)
        if (each.kind == doc::PartKind::TextBox)
            part = &each;
    ASSERT_TRUE(part);
    EXPECT_EQ(part->anchor, "center");
    auto text = sj::document_to_text(*opened);
    ASSERT_TRUE(text) << text.error();
    jsonkit::Reader r(*text);
    auto back = sj::read_document(r);
    ASSERT_TRUE(back) << back.error().text() << "\n" << *text;
    expect_same(*back, *opened);
}

bool have_soffice() {
    return have("soffice");
}

// python-docx's corpus: styles, lists, tables, sections, headers and core
// properties. python-docx reads the texts of the save as those of the original.
TEST(PeerRoad, PythonDocxDocuments) {
    if (!have_soffice() || !run("/usr/bin/python3 -c 'import docx'"))
        GTEST_SKIP() << "python-docx writes the corpus and LibreOffice reads it back";
    test_peer::TempDir dir("json-road-python");
    ASSERT_TRUE(run("/usr/bin/python3 '" + own_data("make_corpus.py").string() + "' '" +
                    dir.path().string() + "'"));
    const std::vector<fs::path> originals = {dir.path() / "styled.docx", dir.path() / "plain.docx"};
    const Road r = road(dir, originals);
    for (std::size_t i = 0; i < originals.size(); ++i)
        EXPECT_EQ(python_texts(r.saves[i]), python_texts(originals[i])) << originals[i];
    libreoffice_reads_as_the_originals(dir, originals, r.saves);
    // The corpus reaches the records it is made for.
    const doc::Document& styled = r.models[0];
    EXPECT_EQ(parts_of(styled, doc::PartKind::Header), 3u);
    EXPECT_FALSE(styled.numbering->abstracts.empty());
    EXPECT_EQ(styled.core->title, "Zpráva o projektu");
    EXPECT_EQ(styled.core->revision, 7u);
}

// LibreOffice's corpus from committed flat sources: notes, text boxes,
// shapes, an equation, tracked changes, comments, lists, sections, tables.
TEST(PeerRoad, LibreOfficeDocuments) {
    if (!have_soffice())
        GTEST_SKIP() << "LibreOffice converts the sources";
    test_peer::TempDir dir("json-road-lo");
    const std::vector<fs::path> sources = {
        own_data("story_objects.fodt"),
        data_file("DOCX_TEST_DATA", "document-engine/docx/tests/data", "formatted.fodt"),
        data_file("ENGINE_TEST_DATA", "document-engine/engine/tests/data", "docx-sections.fodt"),
        data_file("ENGINE_TEST_DATA", "document-engine/engine/tests/data", "docx-tables.fodt"),
    };
    for (const fs::path& s : sources)
        ASSERT_TRUE(fs::exists(s)) << s;
    const fs::path made = dir.path() / "made";
    ASSERT_TRUE(soffice_convert(dir, sources, "docx", made));
    std::vector<fs::path> originals;
    for (const fs::path& s : sources)
        originals.push_back(made / (s.stem().string() + ".docx"));
    Road r = road(dir, originals);
    const doc::Document& stories = r.models[0];
    EXPECT_EQ(parts_of(stories, doc::PartKind::Footnote), 1u);
    EXPECT_EQ(parts_of(stories, doc::PartKind::Endnote), 1u);
    EXPECT_EQ(stories.revisions->size(), 2u);
    EXPECT_EQ(r.models[1].comments->size(), 1u);
    EXPECT_EQ(r.models[1].custom_props.size(), 1u);
    libreoffice_reads_as_the_originals(dir, originals, r.saves);
}

// pandoc's equations: inline and display, fractions, scripts, n-ary sums,
// integrals, a matrix, limits, radicals and accents, and one in a note.
TEST(PeerRoad, PandocEquations) {
    if (!have_soffice() || !have("pandoc"))
        GTEST_SKIP() << "pandoc writes the document and LibreOffice reads it back";
    test_peer::TempDir dir("json-road-pandoc");
    const fs::path file = dir.path() / "equations.docx";
    ASSERT_TRUE(run("pandoc -f markdown -t docx -o '" + file.string() + "' '" +
                    own_data("equations.md").string() + "'"));
    const Road r = road(dir, {file});
    EXPECT_GE(body_objects<doc::InlineObject::Equation>(r.models[0]), 4u);
    EXPECT_EQ(parts_of(r.models[0], doc::PartKind::Footnote), 1u);
    libreoffice_reads_as_the_originals(dir, {file}, r.saves);
}

} // namespace road_test
