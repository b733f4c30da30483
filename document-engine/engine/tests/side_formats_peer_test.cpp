// RTF and plain text on the file road against programs that speak them:
// LibreOffice writes RTF from a committed flat ODF document and pandoc from
// committed Markdown; each opens, takes typed and bold text and is saved as
// RTF; LibreOffice (through .docx and python-docx) and pandoc (its JSON
// tree) read our save as they read the original. Plain text in several
// encodings made by iconv opens to the same text. All peers run as black
// boxes.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "file_support.hpp"
#include "scribola_engine/session.hpp"
#include "support.hpp"
#include "test_peer/support.hpp"

namespace {

namespace fs = std::filesystem;
using file_support::has;
using file_support::path_args;
using file_support::quoted;
using file_support::soffice_convert;
using file_support::shell;
using scribola_doc::Document;
using scribola_doc::StoryRef;
using scribola_engine::session::Session;
using test_peer::TempDir;

// Both texts end in a space that parts them from the words they are put before, and without_edit
// cuts that space along with them. They are pasted into JSON unescaped, so they must hold no
// quote, backslash or control character.
constexpr std::string_view TYPED_TEXT = "Napsáno testem. ";
constexpr std::string_view BOLD_TEXT = "Tučně. ";

// What python-docx reads of a package, one fact a line: paragraphs with
// their style, list level and bold runs, table rows with their cells'
// spans, header and footer texts, pictures and insertions.
constexpr std::string_view DOCX_FACTS = R"(import sys, docx
from docx.oxml.ns import qn
d = docx.Document(sys.argv[1])
out = []
for p in d.paragraphs:
    if not p.text.strip():
        continue
    ilvl = p._p.xpath('./w:pPr/w:numPr/w:ilvl/@w:val')
    bold = [r.text.strip() for r in p.runs if r.bold and r.text.strip()]
    out.append('P|%s|%s|%s|%s' % (p.style.name if p.style.name.startswith('Heading') else '-',
                                  ilvl[0] if ilvl else '-', p.text.strip(), ','.join(bold)))
for t in d.tables:
    for row in t.rows:
        out.append('R|' + '|'.join('%s:%d' % (''.join(x.text for x in tc.xpath('.//w:t')), tc.grid_span)
                                   for tc in row._tr.tc_lst))
for s in d.sections:
    out.append('H|' + ' '.join(p.text for p in s.header.paragraphs).strip())
    out.append('F|' + ' '.join(p.text for p in s.footer.paragraphs).strip())
for h in d.element.body.xpath('.//w:hyperlink'):
    rid = h.get(qn('r:id'))
    target = d.part.rels[rid].target_ref if rid in d.part.rels else ''
    out.append('L|%s|%s' % (''.join(t.text or '' for t in h.iter(qn('w:t'))), target))
out.append('I|%d' % len(d.element.body.xpath('.//w:drawing')))
out.append('C|%d' % len(d.element.body.xpath('.//w:ins')))
print('\n'.join(out))
)";

// Turns a .docx into lines that can be compared as one string, each opening with a letter for its
// kind. A plain paragraph with one bold word gives "P|-|-|Tržby rostly ve všech
// regionech.|rostly". If the script fails, its output is still returned, so the caller's
// comparisons show it too.
std::string docx_facts(const fs::path& docx) {
    auto r = test_peer::python(DOCX_FACTS, {docx.string()});
    EXPECT_TRUE(r.ok) << docx << ": " << r.out;
    return r.out;
}

// Makes the same two edits in whatever file it is given: plain text at the start, then bold text
// at the start of the next paragraph. The comparisons in the callers count on just these places.
// An ASSERT that fails here leaves only this helper, and the calling test goes on to its next
// check.
void open_edit_save(const fs::path& file, const fs::path& saved) {
    Session s(Document::from_text(""));
    auto opened = s.run("file.open", path_args(file));
    ASSERT_TRUE(opened.ok()) << file << ": " << opened.error().text();
    ASSERT_TRUE(s.run("text.insert", support::J(R"({"text": ")" + std::string(TYPED_TEXT) + "\"}")).ok());
    ASSERT_TRUE(s.run("caret.paraDown", support::NONE).ok());
    // Nothing is selected at this point, so bold applies to what is typed next; it has to come
    // after the caret has moved and before the insertion.
    ASSERT_TRUE(s.run("format.bold", support::NONE).ok());
    ASSERT_TRUE(s.run("text.insert", support::J(R"({"text": ")" + std::string(BOLD_TEXT) + "\"}")).ok());
    auto r = s.run("file.saveAs", path_args(saved));
    ASSERT_TRUE(r.ok()) << saved << ": " << r.error().text();
}

// The facts without our edit, which goes at the start of the first paragraph.
std::string without_edit(std::string facts) {
    // Cuts the first occurrence of each text from the paragraphs. The list of bold runs is not
    // touched yet, since its entries are stripped and lack the trailing space of BOLD_TEXT.
    for (std::string_view piece : {TYPED_TEXT, BOLD_TEXT})
        if (auto at = facts.find(piece); at != std::string::npos)
            facts.erase(at, piece.size());
    // Takes the bold entry out of the list wherever it stands: first, alone or last.
    // "Tučně.,rostly" becomes "rostly". When it is alone, the bar before it and the newline after
    // it belong to the line and stay, hence one byte further on and two bytes fewer.
    for (std::string_view bold : {"Tučně.,", "|Tučně.\n", ",Tučně."})
        if (auto at = facts.find(bold); at != std::string::npos)
            facts.erase(at + (bold.front() == '|' ? 1 : 0), bold.size() - (bold.front() == '|' ? 2 : 0));
    return facts;
}

} // namespace

TEST(PeerSideFormats, OfficeRtfOpensTakesAnEditAndSavesAsRtf) {
    // Running a script that only imports docx tells whether the Python module is installed.
    if (!has("soffice") || !test_peer::python("import docx", {}).ok)
        GTEST_SKIP() << "LibreOffice writes the fixture and python-docx reads the saves";
    support::use_test_fonts("side-peer-fonts");
    TempDir dir("side-peer-office");
    // The converter names its output after the input's stem, so this copy leads to zprava.rtf and
    // later zprava.docx. Our save needs another stem, because both are converted into one
    // directory.
    const fs::path fodt = dir.path() / "zprava.fodt";
    fs::copy_file(SCRIBOLA_ENGINE_TEST_DATA "/side_formats.fodt", fodt);
    ASSERT_TRUE(soffice_convert(dir.path(), {fodt}, "rtf", dir.path()));
    const fs::path office = dir.path() / "zprava.rtf";
    ASSERT_TRUE(fs::exists(office));
    const fs::path ours = dir.path() / "nase.rtf";
    open_edit_save(office, ours);

    const fs::path docx_dir = dir.path() / "docx";
    // The original and our save go through the same conversion, so whatever it changes or loses is
    // the same on both sides, and a difference in the facts comes from our save.
    ASSERT_TRUE(soffice_convert(dir.path(), {office, ours}, "docx:\"MS Word 2007 XML\"", docx_dir));
    const std::string theirs = docx_facts(docx_dir / "zprava.docx");
    const std::string mine = docx_facts(docx_dir / "nase.docx");
    // What the fixture holds reaches LibreOffice's own reading of it ...
    for (std::string_view fact : {"P|Heading 1|", "|Čtvrtletní zpráva|", "P|-|-|Tržby rostly ve všech regionech.|rostly",
                                  "P|Heading 2|", "|1|Vnořený bod|", "R|Spojená buňka:", "|A2:1|",
                                  "H|Záhlaví zprávy", "F|Zápatí zprávy", "I|1", "L|web|https://example.com/", "C|1"})
        EXPECT_NE(theirs.find(fact), std::string::npos) << fact << "\n" << theirs;
    // ... and ours reads the same, with the edit at the start.
    EXPECT_NE(mine.find(std::string(TYPED_TEXT) + "Čtvrtletní zpráva|"), std::string::npos) << mine;
    // Bold runs are joined by commas in text order, so ours comes ahead of "rostly".
    EXPECT_NE(mine.find(std::string(BOLD_TEXT) + "Tržby rostly ve všech regionech.|Tučně.,rostly"), std::string::npos)
        << mine;
    // This compares the rest as well: list levels, cell spans, header, footer, link target, and
    // the counts of pictures and insertions. In RTF the edits come back as ordinary text, so the
    // insertion count stays at 1.
    EXPECT_EQ(without_edit(mine), theirs);

    // The RTF pasted as the clipboard's rich text keeps its formatting.
    Session paste(Document::from_text(""));
    // The plain text offered beside the RTF is a different one, so finding the fixture's sentence
    // proves that the rich text was pasted.
    jsonkit::Object args{{"rtf", test_peer::read_file(office)}, {"text", std::string("plain")}};
    ASSERT_TRUE(paste.run("edit.paste", jsonkit::Value(std::move(args))).ok());
    const std::string pasted = paste.document.plain_text(StoryRef::body());
    EXPECT_NE(pasted.find("Tržby rostly ve všech regionech."), std::string::npos) << pasted;
    // The bold word may be in any run of its paragraph, so one bold run there is enough. An unset
    // bold compares unequal to true and does not count.
    bool bold = false;
    for (const auto& b : paste.document.body)
        if (const auto* p = b->para(); p && p->text.find("rostly") != std::string::npos)
            for (const auto& r : p->runs)
                bold = bold || r.props.bold == true;
    EXPECT_TRUE(bold);

    // LibreOffice's text of our save.
    const fs::path text_dir = dir.path() / "text";
    // The plain text export includes the words of the tracked insertion, which python-docx leaves
    // out of a paragraph's text, so this is where the whole sentence can be looked for.
    ASSERT_TRUE(soffice_convert(dir.path(), {ours}, "txt:Text", text_dir));
    const std::string text = test_peer::read_file(text_dir / "nase.txt");
    EXPECT_NE(text.find("Před změnou vložený text za změnou."), std::string::npos) << text;
}

TEST(PeerSideFormats, PandocRtfRoundTrip) {
    if (!has("pandoc"))
        GTEST_SKIP() << "pandoc writes the fixture and reads the save";
    TempDir dir("side-peer-pandoc");
    const fs::path md = dir.path() / "zprava.md";
    // A small document with one of each construct checked below: a level 1 heading, strong and
    // emphasised words, both kinds of list and a table. The heading and the paragraph come first
    // because open_edit_save types into the first two paragraphs.
    test_peer::write_file(md, "# Nadpis\n\nOdstavec s **tučným** a *kurzívou*.\n\n"
                              "- bod jedna\n- bod dva\n\n1. první\n2. druhý\n\n"
                              "| A | B |\n|---|---|\n| a1 | b1 |\n");
    const fs::path rtf = dir.path() / "zprava.rtf";
    // Error output is folded into the result, so the empty string means that pandoc neither failed
    // with a message nor warned.
    ASSERT_EQ(shell("pandoc -s " + quoted(md) + " -o " + quoted(rtf) + " 2>&1"), "");
    const fs::path ours = dir.path() / "nase.rtf";
    open_edit_save(rtf, ours);
    // Without wrapping, each paragraph stays on one line however long it is. Otherwise the typed
    // text could move line breaks, and the two outputs could no longer be compared line by line.
    auto plain = [&](const fs::path& f) {
        return shell("pandoc -f rtf -t plain --wrap=none " + quoted(f) + " 2>&1");
    };
    // pandoc reads our save as it reads its own file, but for the typed text
    // before the heading and the bold text before the paragraph.
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::size_t at = 0;
        for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            if (end > at)
                out.push_back(text.substr(at, end - at));
        return out;
    };
    const auto theirs = lines(plain(rtf)), mine = lines(plain(ours));
    // Equal counts come first because the loops below index both lists by the size of ours.
    ASSERT_EQ(mine.size(), theirs.size()) << plain(ours);
    ASSERT_GE(mine.size(), 2u);
    // The first two lines carry the edits, so only their endings are compared: "Napsáno testem.
    // Nadpis" has to end in "Nadpis". How pandoc shows the bold prefix then doesn't matter. The
    // check for a longer line also keeps the unsigned subtraction from wrapping round, which would
    // make substr throw.
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_GT(mine[i].size(), theirs[i].size()) << mine[i];
        EXPECT_EQ(mine[i].substr(mine[i].size() - theirs[i].size()), theirs[i]);
    }
    for (std::size_t i = 2; i < mine.size(); ++i)
        EXPECT_EQ(mine[i], theirs[i]) << i;
    // Plain output says little about formatting, so the structure is looked up in pandoc's JSON
    // tree. The 1 after "Header" is the heading's level.
    const std::string tree = shell("pandoc -f rtf -t json " + quoted(ours) + " 2>&1");
    for (std::string_view node : {"\"t\":\"Header\",\"c\":[1", "\"t\":\"Strong\"", "\"t\":\"Emph\"", "\"t\":\"Table\""})
        EXPECT_NE(tree.find(node), std::string::npos) << node << "\n" << tree;
}

TEST(PeerSideFormats, PlainTextInEveryEncodingOpensToTheSameText) {
    if (!has("iconv"))
        GTEST_SKIP() << "iconv makes the encoded fixtures";
    TempDir dir("side-peer-text");
    // UTF-16LE and UTF-16BE come without a byte order mark, while plain UTF-16 has one, so both
    // ways of recognising the encoding are covered.
    struct Case {
        const char* source; // a committed UTF-8 text
        const char* encoding;
    } cases[] = {
        {"text_cs.txt", "UTF-8"},        {"text_cs.txt", "UTF-16LE"},   {"text_cs.txt", "UTF-16BE"},
        {"text_cs.txt", "UTF-16"},       {"text_cs.txt", "WINDOWS-1250"}, {"text_cs.txt", "ISO-8859-2"},
        {"text_ru.txt", "KOI8-R"},       {"text_ja.txt", "SHIFT_JIS"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        const fs::path source = fs::path(SCRIBOLA_ENGINE_TEST_DATA) / c.source;
        // The encoding is part of the name because the Czech text is used in several rows, which
        // would otherwise overwrite each other's files.
        const fs::path file = dir.path() / (std::string("text-") + c.encoding + ".txt");
        ASSERT_EQ(shell("iconv -f UTF-8 -t " + std::string(c.encoding) + " " + quoted(source) + " > " +
                        quoted(file) + " 2>&1"),
                  "")
            << c.encoding;
        Session s(Document::from_text(""));
        // The command's arguments are made from the path alone; no encoding is passed along, so
        // opening has to work it out.
        auto opened = s.run("file.open", path_args(file));
        ASSERT_TRUE(opened.ok()) << c.encoding << ": " << opened.error().text();
        EXPECT_EQ(s.document.plain_text(StoryRef::body()), test_peer::read_file(source)) << c.encoding;
        const fs::path saved = dir.path() / (std::string("saved-") + c.encoding + ".txt");
        ASSERT_TRUE(s.run("file.saveAs", path_args(saved)).ok());
        // Converting UTF-8 to itself fails on an invalid sequence, and "ok" is printed only if it
        // succeeds. The save is thus UTF-8 whatever encoding the file was opened from.
        EXPECT_EQ(shell("iconv -f utf-8 -t utf-8 " + quoted(saved) + " >/dev/null 2>&1 && echo ok"), "ok\n");
    }
}

// ---- OpenDocument text ---------------------------------------------------------

namespace {

// What an independent ODF reader finds in a package: its paragraphs' and
// headings' texts, in order, one a line.
constexpr std::string_view ODF_TEXTS = R"(import sys
from odf.opendocument import load
from odf import text, teletype
d = load(sys.argv[1])
for el in d.text.getElementsByType(text.P) + d.text.getElementsByType(text.H):
    t = teletype.extractText(el).strip()
    if t:
        print(t)
)";

// Sorting makes the comparison independent of order, as ODF_TEXTS prints the paragraphs first and
// the headings after them. Empty lines are dropped.
std::vector<std::string> sorted_lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        if (end > at)
            out.push_back(text.substr(at, end - at));
    std::sort(out.begin(), out.end());
    return out;
}

// Every part of our package is well-formed XML, the archive tests clean and
// its first entry is "mimetype", stored.
void check_package(const fs::path& odt, const fs::path& scratch) {
    EXPECT_NE(shell("unzip -t " + quoted(odt) + " 2>&1").find("No errors detected"), std::string::npos);
    const std::string bytes = test_peer::read_file(odt);
    // A ZIP local header has 30 bytes, the name "mimetype" 8 and the media type 39, so the type
    // starts at 38 if the entry has no extra field. The size is checked first because the reads
    // below assume these bytes are there.
    ASSERT_GT(bytes.size(), 38u + 39u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("PK\x03\x04", 4));
    // The compression method starts at byte 8 of the header, and 0 means uncompressed. Only then
    // can the media type be read at a fixed place without unpacking.
    EXPECT_EQ(bytes[8], 0); // stored
    EXPECT_EQ(bytes.substr(30, 8), "mimetype");
    EXPECT_EQ(bytes.substr(38, 39), "application/vnd.oasis.opendocument.text");
    fs::create_directories(scratch);
    // The directory change comes before unzip, so the archive's path has to be absolute. With -o,
    // files left from an earlier run are overwritten without a question.
    ASSERT_EQ(shell("cd " + quoted(scratch) + " && unzip -q -o " + quoted(odt) + " 2>&1"), "");
    for (const char* part : {"content.xml", "styles.xml", "meta.xml", "META-INF/manifest.xml"})
        EXPECT_EQ(shell("xmllint --noout " + quoted(scratch / part) + " 2>&1"), "") << part;
}

} // namespace

TEST(PeerOdt, OfficeOdtOpensTakesAnEditAndSavesAsOdt) {
    if (!has("soffice") || !test_peer::python("import docx", {}).ok)
        GTEST_SKIP() << "LibreOffice writes the fixture and python-docx reads the saves";
    support::use_test_fonts("odt-peer-fonts");
    TempDir dir("odt-peer-office");
    const fs::path fodt = dir.path() / "zprava.fodt";
    fs::copy_file(SCRIBOLA_ENGINE_TEST_DATA "/side_formats.fodt", fodt);
    ASSERT_TRUE(soffice_convert(dir.path(), {fodt}, "odt", dir.path()));
    const fs::path office = dir.path() / "zprava.odt";
    ASSERT_TRUE(fs::exists(office));
    const fs::path ours = dir.path() / "nase.odt";
    open_edit_save(office, ours);
    // The archive is checked on its own first, since the readers below might put up with a package
    // that breaks these rules.
    check_package(ours, dir.path() / "unpacked");

    // LibreOffice reads our save as it reads its own file, with the edit.
    const fs::path docx_dir = dir.path() / "docx";
    ASSERT_TRUE(soffice_convert(dir.path(), {office, ours}, "docx:\"MS Word 2007 XML\"", docx_dir));
    const std::string theirs = docx_facts(docx_dir / "zprava.docx");
    const std::string mine = docx_facts(docx_dir / "nase.docx");
    for (std::string_view fact : {"P|Heading 1|", "|Čtvrtletní zpráva|", "P|Heading 2|", "|1|Vnořený bod|",
                                  "R|Spojená buňka:", "|A2:1|", "H|Záhlaví zprávy", "F|Zápatí zprávy", "I|1",
                                  "L|web|https://example.com/", "C|1"})
        EXPECT_NE(theirs.find(fact), std::string::npos) << fact << "\n" << theirs;
    // The file records changes (its tracked-changes element says nothing
    // else), so our two edits come back as two more insertions, which
    // python-docx leaves out of the paragraphs' texts.
    std::string expected = theirs;
    ASSERT_NE(expected.find("C|1\n"), std::string::npos);
    expected.replace(expected.find("C|1\n"), 4, "C|3\n");
    EXPECT_EQ(mine, expected);

    // Its text of our save, with the edits, and an independent ODF reader's.
    const fs::path text_dir = dir.path() / "text";
    ASSERT_TRUE(soffice_convert(dir.path(), {ours}, "txt:Text", text_dir));
    const std::string text = test_peer::read_file(text_dir / "nase.txt");
    EXPECT_NE(text.find("Před změnou vložený text za změnou."), std::string::npos) << text;
    // The facts above can't show where the edits went, so their places are checked in the text
    // export, which includes inserted words.
    EXPECT_NE(text.find(std::string(TYPED_TEXT) + "Čtvrtletní zpráva"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string(BOLD_TEXT) + "Tržby rostly"), std::string::npos) << text;
    auto odf = test_peer::python(ODF_TEXTS, {ours.string()});
    ASSERT_TRUE(odf.ok) << odf.out;
    auto odf_office = test_peer::python(ODF_TEXTS, {office.string()});
    ASSERT_TRUE(odf_office.ok) << odf_office.out;
    const std::string odf_theirs = odf_office.out;
    // This reader does count inserted words as paragraph text, so each edit is cut out once before
    // the two outputs are compared.
    for (std::string_view piece : {TYPED_TEXT, BOLD_TEXT})
        if (auto at = odf.out.find(piece); at != std::string::npos)
            odf.out.erase(at, piece.size());
    EXPECT_EQ(sorted_lines(odf.out), sorted_lines(odf_theirs));
}

TEST(PeerOdt, PandocOdtRoundTrip) {
    if (!has("pandoc"))
        GTEST_SKIP() << "pandoc writes the fixture and reads the save";
    TempDir dir("odt-peer-pandoc");
    const fs::path md = dir.path() / "zprava.md";
    test_peer::write_file(md, "# Nadpis\n\nOdstavec s **tučným** a *kurzívou*.\n\n"
                              "- bod jedna\n- bod dva\n\n1. první\n2. druhý\n\n"
                              "| A | B |\n|---|---|\n| a1 | b1 |\n");
    const fs::path odt = dir.path() / "zprava.odt";
    ASSERT_EQ(shell("pandoc -s " + quoted(md) + " -o " + quoted(odt) + " 2>&1"), "");
    const fs::path ours = dir.path() / "nase.odt";
    open_edit_save(odt, ours);
    // Run on a save that began as pandoc's package too, so the rules for the archive are tested
    // with input from two different writers.
    check_package(ours, dir.path() / "unpacked");
    auto plain = [&](const fs::path& f) {
        return shell("pandoc -f odt -t plain --wrap=none " + quoted(f) + " 2>&1");
    };
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::size_t at = 0;
        for (std::size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
            if (end > at)
                out.push_back(text.substr(at, end - at));
        return out;
    };
    const auto theirs = lines(plain(odt)), mine = lines(plain(ours));
    ASSERT_EQ(mine.size(), theirs.size()) << plain(odt) << "\n----\n" << plain(ours);
    ASSERT_GE(mine.size(), 2u);
    // As in the RTF test, the heading and the first paragraph hold the typed texts and are
    // compared by their endings; the lines after them have to match in full.
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_GT(mine[i].size(), theirs[i].size()) << mine[i];
        EXPECT_EQ(mine[i].substr(mine[i].size() - theirs[i].size()), theirs[i]);
    }
    for (std::size_t i = 2; i < mine.size(); ++i)
        EXPECT_EQ(mine[i], theirs[i]) << i;
    // Besides the nodes asked for in the RTF test, both kinds of list have to survive as lists
    // here, not merely as lines that look like them.
    const std::string tree = shell("pandoc -f odt -t json " + quoted(ours) + " 2>&1");
    for (std::string_view node : {"\"t\":\"Header\",\"c\":[1", "\"t\":\"Strong\"", "\"t\":\"Emph\"", "\"t\":\"Table\"",
                                  "\"t\":\"BulletList\"", "\"t\":\"OrderedList\""})
        EXPECT_NE(tree.find(node), std::string::npos) << node << "\n" << tree;
}
