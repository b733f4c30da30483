// The references road: LibreOffice makes thesis.docx from a committed flat
// ODF document; it is opened, gets a footnote, a caption with a table of
// figures, a cross-reference, a source with a citation and a bibliography,
// index entries with an index, page numbers and a date picker, and is saved.
// LibreOffice (its own .odt of the save), pandoc and python-docx read the
// effects back. The mail-merge road fills a letter from a committed CSV list
// and makes envelopes and labels, which python-docx and LibreOffice read.
// Every peer runs as a black box.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "file_support.hpp"
#include "jsonkit/write.hpp"
#include "scribola_engine/objects.hpp"
#include "scribola_engine/session.hpp"
#include "support.hpp"
#include "test_peer/support.hpp"

namespace references_road {

namespace fs = std::filesystem;
using scribola_doc::Document;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using scribola_engine::session::Selection;
using scribola_engine::session::Session;

// A failed command is recorded without stopping the test, because gtest's ASSERT macros need a
// void function and this one returns a value. The caller then gets a default Value and carries on.
// The error text is read only in the failing branch, so building the message never asks a good
// result for its error.
jsonkit::Value run_args(Session& s, std::string_view id, const jsonkit::Value& args) {
    auto r = s.run(id, args);
    EXPECT_TRUE(r.ok()) << id << " " << jsonkit::to_string(args) << ": " << (r.ok() ? "" : r.error().text());
    return r.ok() ? r.value() : jsonkit::Value();
}

// Shorthand for commands whose arguments are a fixed JSON literal; the default stands for no
// arguments. Calls that depend on a path made at run time go to run_args with a built value
// instead.
jsonkit::Value ok(Session& s, std::string_view id, std::string_view args = "{}") {
    return run_args(s, id, support::J(args));
}

// Returns the first body paragraph whose plain text begins with the prefix (rfind at position 0
// tests only the start). Blocks that hold no paragraph are skipped. Without a match it records a
// failure and returns 0, so the test goes on at the first block. An index is good only until
// blocks are inserted before it, which is why the tests look paragraphs up again after edits.
std::uint32_t block_of(const Session& s, std::string_view start) {
    for (std::uint32_t i = 0; i < s.document.body.size(); ++i)
        if (const auto* p = s.document.body[i]->para(); p && p->plain_text().rfind(start, 0) == 0)
            return i;
    ADD_FAILURE() << "no paragraph starts with " << start;
    return 0;
}

// Puts the caret behind the last character of the paragraph found, so the next insert extends that
// paragraph. Its beginning stays unchanged and the same prefix finds it again.
void caret_after(Session& s, std::string_view start) {
    const std::uint32_t b = block_of(s, start);
    s.selection = Selection::caret(Pos::body(b, s.document.body[b]->para()->text.size()));
}

// What LibreOffice's .odt of the saved thesis holds, one fact per line.
constexpr const char* READ_THESIS_ODT = R"PY(
import sys, zipfile, re
z = zipfile.ZipFile(sys.argv[1])
content = z.read('content.xml').decode()
styles = z.read('styles.xml').decode()
def text(xml):
    return re.sub(r'<[^>]+>', '', xml)
notes = re.findall(r'<text:note-body>(.*?)</text:note-body>', content, re.S)
print('footnote', [text(n).strip() for n in notes])
body = text(content)
print('figure list', 'Study sites\t' in body or 'Study sites' in body.split('Introduction')[0])
print('caption', 'Figure 1: Study sites' in body)
print('bibliography', 'Smith, J. (2020). Deep Water. Acme.' in body)
print('citation', '(Smith, 2020, p. 12)' in body)
print('index', 'marshes, 1' in body)
print('index entry field', 'text:alphabetical-index-mark' in content)
print('date', '2/29/2024' in body)
print('control', 'content-control' in content or 'text:drop-down' in content or 'form:' in content)
print('page field', '<text:page-number' in styles)
print('header', 'Thesis draft' in text(styles))
print('crossref', '<text:bookmark-ref' in content or '<text:sequence-ref' in content)
)PY";

// What python-docx and the package parts say of the saved thesis.
constexpr const char* READ_THESIS_DOCX = R"PY(
import sys, zipfile, docx
d = docx.Document(sys.argv[1])
z = zipfile.ZipFile(sys.argv[1])
footers = [n for n in z.namelist() if n.startswith('word/footer')]
print('footer page field', any('PAGE' in z.read(n).decode() for n in footers))
headers = [p.text for s in d.sections for p in s.header.paragraphs]
print('header texts', headers)
doc = z.read('word/document.xml').decode()
print('sdt date', '<w:date' in doc)
print('xe', ' XE ' in doc or '"XE ' in doc or '>XE ' in doc)
print('citation field', 'CITATION Smi20' in doc)
print('notes part', 'word/footnotes.xml' in z.namelist())
)PY";

// One line per merged letter paragraph, and the label sheet's cells.
constexpr const char* READ_MERGE = R"PY(
import sys, docx
letters = docx.Document(sys.argv[1])
print('letters', [p.text.replace('\x0c', '|') for p in letters.paragraphs if p.text.strip()])
labels = docx.Document(sys.argv[2])
cells = [c.text for row in labels.tables[0].rows for c in row.cells if c.text.strip()]
print('labels', cells)
)PY";

} // namespace references_road

// The commands build on each other: the caption comes before the table of figures and the
// cross-reference to it, the source before its citation, the citation before the bibliography, and
// the marked entry before the index. Fields are updated once at the end, and the peers read only
// the saved file.
TEST(ReferencesRoadPeer, ThesisReferencesReachEveryPeer) {
    using namespace references_road;
    if (!file_support::has("soffice") || !test_peer::python("import docx", {}).ok)
        GTEST_SKIP() << "LibreOffice and python3-docx read the saves";
    support::use_test_fonts("references-road-fonts");
    test_peer::TempDir dir("references-road");
    // Works on a copy in the temporary directory: the conversion writes beside it and file.save
    // later overwrites the docx there, so the committed document is never touched.
    const fs::path fodt = dir.path() / "thesis.fodt";
    fs::copy_file(SCRIBOLA_ENGINE_TEST_DATA "/thesis.fodt", fodt);
    ASSERT_TRUE(file_support::soffice_convert(dir.path(), {fodt}, "docx", dir.path()));
    const fs::path thesis = dir.path() / "thesis.docx";

    // The session starts on an empty document and file.open puts the thesis in its place. The
    // later file.save names no path, and the peers then read this same file.
    Session s(Document::from_text(""));
    run_args(s, "file.open", file_support::path_args(thesis));
    caret_after(s, "Tidal marshes store carbon");
    ok(s, "references.footnote", R"({"text": "Measured in 2024."})");
    caret_after(s, "The map below");
    ok(s, "references.caption", R"({"label": "Figure", "text": "Study sites"})");
    // At the very start, so that the list of figures comes ahead of the Introduction heading; the
    // ODT reader looks for "Study sites" in the text before that word.
    s.selection = Selection::caret(Pos::body(0, 0));
    ok(s, "references.tableOfFigures");
    // Looked up after the insert at the top of the body, which can shift block indexes. The text "
    // See " goes in first so that the reference follows it in the sentence.
    caret_after(s, "Cores were taken");
    ok(s, "text.insert", R"({"text": " See "})");
    // The target is given by label and number alone, and the command answers with the whole
    // caption it resolved to.
    EXPECT_EQ(ok(s, "insert.crossReference", R"({"to": "figure", "target": "Figure 1"})").get("inserted")->get_string(),
              "Figure 1: Study sites");
    // The tag Smi20 is the key that the citation below uses. From this one record the peers must
    // see both "(Smith, 2020, p. 12)" in the text and "Smith, J. (2020). Deep Water. Acme." in the
    // bibliography.
    ok(s, "references.sources",
       R"({"add": {"tag": "Smi20", "author": "Smith, John", "title": "Deep Water", "year": "2020", "publisher": "Acme"}})");
    caret_after(s, "Cores were taken");
    ok(s, "references.citation", R"({"tag": "Smi20", "pages": "12"})");
    const std::uint32_t marsh = block_of(s, "Tidal marshes");
    // Selects the word to index: "Tidal " takes offsets 0 to 5, so "marshes" starts at 6 and,
    // being 7 long, ends at 13. The command gets no text and must take the entry from the
    // selection.
    s.selection = Selection{Pos::body(marsh, 6), Pos::body(marsh, 13)};
    EXPECT_EQ(ok(s, "references.markEntry").get("entry")->get_string(), "marshes");
    caret_after(s, "Sampling date:");
    // The ISO date given here has to show up in the ODT text as 2/29/2024.
    ok(s, "developer.datePicker", R"({"date": "2024-02-29", "title": "Sampled"})");
    s.selection = Selection::caret(s.document.end_of(StoryRef::body()));
    ok(s, "references.bibliography");
    // The end is asked for again because the bibliography has just moved it; the old position
    // would no longer be the end of the body.
    s.selection = Selection::caret(s.document.end_of(StoryRef::body()));
    ok(s, "references.index", R"({"headings": false})");
    ok(s, "insert.pageNumber");
    ok(s, "insert.header", R"({"text": "Thesis draft"})");
    s.selection = Selection::caret(Pos::body(0, 0));
    // Runs after every insert, since the table of figures was built near the beginning and later
    // insertions can change what a field should show.
    ok(s, "references.updateFields", R"({"all": true})");
    ok(s, "file.save");

    auto docx_read = test_peer::python(READ_THESIS_DOCX, {thesis.string()});
    ASSERT_TRUE(docx_read.ok) << docx_read.out;
    // Each fact is a label with its expected value, so a printed False does not match. The header
    // fact includes the closing bracket, so exactly one header paragraph may be found across all
    // sections.
    for (const char* fact : {"footer page field True", "header texts ['Thesis draft']", "sdt date True", "xe True",
                             "citation field True", "notes part True"})
        EXPECT_NE(docx_read.out.find(fact), std::string::npos) << fact << " in\n" << docx_read.out;

    // pandoc is an extra reader: without it this part is left out and the rest of the test still
    // runs.
    if (file_support::has("pandoc")) {
        const std::string json = file_support::shell("pandoc -f docx -t json " + file_support::quoted(thesis));
        EXPECT_NE(json.find("\"t\":\"Note\""), std::string::npos) << "pandoc sees no note";
        EXPECT_NE(json.find("Measured"), std::string::npos);
    }

    // Made from the saved docx, not from the source document, so it shows what LibreOffice
    // understood of the save.
    const fs::path odt_dir = dir.path() / "odt";
    ASSERT_TRUE(file_support::soffice_convert(dir.path(), {thesis}, "odt", odt_dir));
    auto odt = test_peer::python(READ_THESIS_ODT, {(odt_dir / "thesis.odt").string()});
    ASSERT_TRUE(odt.ok) << odt.out;
    for (const char* fact : {"footnote ['Measured in 2024.']", "figure list True", "caption True", "bibliography True",
                             "citation True", "index True", "index entry field True", "date True", "control True",
                             "page field True", "header True", "crossref True"})
        EXPECT_NE(odt.out.find(fact), std::string::npos) << fact << " in\n" << odt.out;
}

// One session carries the recipient list through letters, envelopes and labels. Each step writes
// its own file, and the peers compare those files after the last one is made.
TEST(ReferencesRoadPeer, MailMergeLettersEnvelopesAndLabels) {
    using namespace references_road;
    if (!file_support::has("soffice") || !test_peer::python("import docx", {}).ok)
        GTEST_SKIP() << "LibreOffice and python3-docx read the merged letters";
    test_peer::TempDir dir("merge-road");
    Session s(Document::from_text("Dear \nYour order ships this week."));
    // Set before the recipients commands, which name files by host path.
    s.allow_host_paths = true;
    // The same list as a workbook LibreOffice wrote reads alike.
    const fs::path csv = dir.path() / "recipients.csv";
    // The copy lies in the temporary directory because the command below changes into it and names
    // the file without a path, so the xlsx lands beside it. The LibreOffice profile is kept there
    // too, apart from the user's own.
    fs::copy_file(SCRIBOLA_ENGINE_TEST_DATA "/recipients.csv", csv);
    // The text import told the list is UTF-8 with commas (44) and double quotes (34).
    ASSERT_EQ(std::system(("cd " + file_support::quoted(dir.path()) + " && timeout 180 soffice -env:UserInstallation=file://" +
                           (dir.path() / "profile").string() +
                           " --headless --infilter=CSV:44,34,76 --convert-to xlsx recipients.csv >/dev/null 2>&1")
                              .c_str()),
              0);
    run_args(s, "mailings.recipients", file_support::path_args(dir.path() / "recipients.xlsx"));
    // Kept before the CSV load below replaces the session's list, so the two readings can be
    // compared.
    const auto from_workbook = s.mail_merge.source;
    run_args(s, "mailings.recipients", file_support::path_args(csv));
    EXPECT_EQ(s.mail_merge.records.size(), 3u);
    EXPECT_EQ(from_workbook, s.mail_merge.source);
    EXPECT_EQ(s.mail_merge.fields,
              (std::vector<std::string>{"FirstName", "LastName", "Address", "City", "PostalCode"}));
    // "Dear " is five characters long, so offset 5 is just behind the space. The field and then
    // the comma give "Dear «FirstName»,".
    s.selection = Selection::caret(Pos::body(0, 5));
    ok(s, "mailings.insertField", R"({"field": "FirstName"})");
    ok(s, "text.insert", R"({"text": ","})");
    // The address block goes in front of the greeting, and the new paragraph then pushes the
    // greeting down to block 1, where the check below looks for it.
    s.selection = Selection::caret(Pos::body(0, 0));
    ok(s, "mailings.addressBlock");
    ok(s, "text.newParagraph");
    const fs::path letters = dir.path() / "letters.docx";
    EXPECT_EQ(run_args(s, "mailings.finish", file_support::path_args(letters)).get("records")->get_number().u64(), 3u);
    // The main document stays as it was.
    EXPECT_EQ(s.document.body[1]->para()->plain_text(), "Dear \u00abFirstName\u00bb,");

    // The \n stays as two characters in the raw string and becomes a line break when the JSON is
    // parsed, giving a two-line return address. The envelope is saved under its own name before
    // the labels are made, as saveAs writes what the session holds at that moment.
    ok(s, "mailings.envelopes", R"({"return": "Sevo Office\nMain Street 1"})");
    const fs::path envelope = dir.path() / "envelope.docx";
    run_args(s, "file.saveAs", file_support::path_args(envelope));
    ok(s, "mailings.labels", R"({"product": "a4-3x7"})");
    const fs::path labels = dir.path() / "labels.docx";
    run_args(s, "file.saveAs", file_support::path_args(labels));

    auto read = test_peer::python(READ_MERGE, {letters.string(), labels.string()});
    ASSERT_TRUE(read.ok) << read.out;
    // Python prints list items quoted and escaped, so a line break in a cell appears as a
    // backslash and an n, written \\n here. The quotes make each fact a whole paragraph or cell: a
    // greeting with a page break inside would carry a "|" and not match.
    for (const char* fact : {"'Dear Ann,'", "'Dear Petr,'", "'Dear Zoe,'",
                             "'Ann Lee\\nNáměstí 1\\nBrno, 60200'", "'Zoe Park\\nHigh Street 9\\nLeeds, LS1 4AP'"})
        EXPECT_NE(read.out.find(fact), std::string::npos) << fact << " in\n" << read.out;

    // The label sheet only has to convert; the text of the letters and the envelope is read below.
    const fs::path odt_dir = dir.path() / "odt";
    ASSERT_TRUE(file_support::soffice_convert(dir.path(), {letters, envelope, labels}, "txt:Text", odt_dir));
    std::ifstream in(odt_dir / "letters.txt");
    const std::string letters_text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* name : {"Dear Ann,", "Dear Petr,", "Dear Zoe,", "Your order ships this week."})
        EXPECT_NE(letters_text.find(name), std::string::npos) << name << " in\n" << letters_text;
    std::ifstream env(odt_dir / "envelope.txt");
    const std::string envelope_text((std::istreambuf_iterator<char>(env)), std::istreambuf_iterator<char>());
    // The envelope must carry both the sender and a recipient.
    EXPECT_NE(envelope_text.find("Sevo Office"), std::string::npos) << envelope_text;
    EXPECT_NE(envelope_text.find("Ann Lee"), std::string::npos) << envelope_text;
}

namespace references_road {

using Rows = std::vector<std::vector<std::string>>;

// The list a recipients answer left in the session: the field row, then
// every record with its trailing blank cells dropped (a workbook row and
// a CSV line end where their last value ends).
Rows merge_list(const Session& s) {
    // The field row is the first element, so the result has at least one row even without records,
    // and calling front() on it is valid.
    Rows rows{s.mail_merge.fields};
    // Each record is copied, so dropping cells leaves the session's own list unchanged.
    for (auto r : s.mail_merge.records) {
        // Only blanks at the end go: a, blank, b, blank becomes a, blank, b. A record of nothing
        // but blanks stays as an empty row, so the row count still matches.
        while (!r.empty() && r.back().empty())
            r.pop_back();
        rows.push_back(std::move(r));
    }
    return rows;
}

// LibreOffice's CSV writes a time cell as "02:30:00 PM"; the merge shows
// times as "14:30" (seconds only when there are some).
void times_as_merge_writes(Rows& rows) {
    for (auto& row : rows)
        for (auto& c : row) {
            int h, m, sec;
            char ap[3] = {};
            // Only text of exactly 11 characters with all four parts is rewritten; every other
            // cell passes through unchanged. The width in %2s leaves room for the terminating zero
            // in ap.
            if (c.size() == 11 && std::sscanf(c.c_str(), "%2d:%2d:%2d %2s", &h, &m, &sec, ap) == 4) {
                // The remainder turns hour 12 into 0 before the afternoon is added: 12 AM gives 0,
                // 12 PM gives 12 and 02 PM gives 14.
                h = h % 12 + (std::string_view(ap) == "PM" ? 12 : 0);
                char buf[16];
                // With zero seconds the shorter format is used and printf ignores the extra
                // argument: "02:30:00 PM" becomes "14:30", while "02:30:15 PM" becomes "14:30:15".
                std::snprintf(buf, sizeof buf, sec ? "%02d:%02d:%02d" : "%02d:%02d", h, m, sec);
                c = buf;
            }
        }
}

// Binary mode keeps line ends as they are on disk, which matters for base64 and for comparing
// files. A file that cannot be opened gives an empty string.
std::string file_bytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

} // namespace references_road

// The first sheet's CSV sets the expected list. Each workbook kind must then give the same rows,
// by path and as data, and so must the list re-encoded to Windows-1250.
TEST(ReferencesRoadPeer, RecipientListsFromWorkbooksAndLegacyCsv) {
    using namespace references_road;
    if (!file_support::has("soffice") || !file_support::has("iconv"))
        GTEST_SKIP() << "LibreOffice makes the workbooks and their CSV, iconv the Windows-1250 list";
    test_peer::TempDir dir("recipients-road");
    const fs::path fods = dir.path() / "prijemci.fods";
    fs::copy_file(SCRIBOLA_ENGINE_TEST_DATA "/../../../formats/tests/data/recipients.fods", fods);
    // The first of each pair is the extension of the file made, the second the filter handed to
    // LibreOffice. The xls filter name contains spaces and so carries its own quotes.
    const std::pair<const char*, const char*> kinds[] = {
        {"xlsx", "xlsx"}, {"ods", "ods"}, {"xls", "'xls:MS Excel 97'"}};
    for (auto [ext, filter] : kinds)
        ASSERT_TRUE(file_support::soffice_convert(dir.path(), {fods}, filter, dir.path() / "made")) << ext;
    // One UTF-8 CSV per sheet of the source: every workbook made from it
    // must give the same list.
    ASSERT_TRUE(file_support::soffice_convert(
        dir.path(), {fods}, "'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1'",
        dir.path() / "csv"));
    // LibreOffice names each CSV after the source file and the sheet, so the file for the first
    // sheet is checked by name before anything relies on it.
    const fs::path first_csv = dir.path() / "csv" / "prijemci-Adresy.csv";
    ASSERT_TRUE(fs::exists(first_csv));

    Session s(Document::from_text("Vážený pane \n"));
    s.allow_host_paths = true;
    run_args(s, "mailings.recipients", file_support::path_args(first_csv));
    Rows expected = merge_list(s);
    // Only the CSV side needs its times rewritten here; the workbook lists below are compared just
    // as the session holds them.
    times_as_merge_writes(expected);
    ASSERT_EQ(expected.front(),
              (std::vector<std::string>{"Jméno", "Příjmení", "E-mail", "Částka", "Aktivní", "Datum", "Čas"}));
    // The field row and at least two records, so the comparisons below cannot pass on an empty
    // list.
    ASSERT_GE(expected.size(), 3u);

    for (auto [ext, filter] : kinds) {
        (void)filter;
        const fs::path book = dir.path() / "made" / (std::string("prijemci.") + ext);
        // Two sheets and none named: the answer asks which.
        const auto ask = run_args(s, "mailings.recipients", file_support::path_args(book));
        // Compared as serialized text, so the order of sheets and of keys counts too.
        EXPECT_EQ(jsonkit::to_string(ask), R"({"sheets":["Adresy","Druhý list"],"chooseSheet":true})") << ext;
        const Rows& want = expected;
        const auto by_path = run_args(s, "mailings.recipients",
                                      jsonkit::Value(jsonkit::Object{{"path", book.string()}, {"sheet", "Adresy"}}));
        // The key is tested before it is dereferenced, so an answer without a sheet fails the
        // comparison instead of crashing the test.
        EXPECT_EQ(jsonkit::to_string(by_path.get("sheet") ? *by_path.get("sheet") : jsonkit::Value()), "\"Adresy\"");
        EXPECT_EQ(merge_list(s), want) << ext << " by path";
        // The same bytes handed over as base64, the name only telling the kind.
        const auto by_data = run_args(
            s, "mailings.recipients",
            jsonkit::Value(jsonkit::Object{{"data", scribola_engine::cmd::insert::base64_encode(file_bytes(book))},
                                           {"path", std::string("prijemci.") + ext},
                                           {"sheet", 1}}));
        // Here the sheet was given as the number 1 and must yield the same rows as "Adresy", the
        // first name in the answer above: sheet numbers count from one.
        EXPECT_EQ(merge_list(s), want) << ext << " as data";
        run_args(s, "mailings.recipients",
                 jsonkit::Value(jsonkit::Object{{"path", book.string()}, {"sheet", "Druhý list"}}));
        // The second sheet has one field and one record, and its number arrives as the text "42".
        // It also replaces the session's list, so the next workbook kind cannot match on rows left
        // over from this one.
        EXPECT_EQ(merge_list(s), (Rows{{"Pole"}, {"42"}})) << ext;
    }

    // The list saved by an older program in Windows-1250 reads the same,
    // told its encoding and guessed without.
    const fs::path legacy = dir.path() / "prijemci-1250.csv";
    ASSERT_EQ(std::system(("iconv -f UTF-8 -t WINDOWS-1250 " + file_support::quoted(first_csv) + " > " +
                           file_support::quoted(legacy))
                              .c_str()),
              0);
    // Proves that the conversion changed something: "é" is two bytes in UTF-8 but one in
    // Windows-1250. With equal bytes, the reads below would say nothing about the encoding.
    ASSERT_NE(file_bytes(legacy), file_bytes(first_csv));
    // The first pass names the encoding; the second leaves the argument out, so it has to be
    // worked out from the bytes.
    for (const bool told : {true, false}) {
        jsonkit::Object args{{"path", legacy.string()}};
        if (told)
            args.push("encoding", "windows-1250");
        run_args(s, "mailings.recipients", jsonkit::Value(std::move(args)));
        Rows got = merge_list(s);
        // This list comes from the same LibreOffice CSV, so its times need the same rewriting as
        // the expected rows before the two can be equal.
        times_as_merge_writes(got);
        EXPECT_EQ(got, expected) << (told ? "told" : "guessed");
    }
}
