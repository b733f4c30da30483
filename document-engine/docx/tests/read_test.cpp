/*
 * Checks the docx reader by zipping small packages in memory, reading them and comparing the
 * document, the error text or the warnings. Most tests pass body markup through read_body or
 * read_parts; those about the archive itself build a zip and then overwrite bytes in its central
 * directory. Results are tested before they are dereferenced, so a failed read ends the test with
 * the reader's own message. Where markup must survive a save, the document is written and the
 * output opened again. Two parts of the reader, clean_text and toc_passes, are also called
 * directly.
 */
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "core_base/text.hpp"
#include "core_zip/zip.hpp"
#include "read/story.hpp"
#include "read_support.hpp"
#include "scribola_docx/package.hpp"
#include "scribola_docx/read.hpp"
#include "scribola_docx/write.hpp"
#include "test_peer/warnings.hpp"

namespace {

using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;

using namespace read_support;

// A main part that cannot be read (a failed checksum, a compression method
// the reader does not have, an encrypted entry) is left out of the package
// with a warning that says why, and is then missing.
TEST(Read, DamagedOrMissingMainPart) {
    // The relationships go in first and the main part second, which makes the main part entry 1,
    // counted from zero, in the warnings expected below.
    const std::string zip = package_zip({{"_rels/.rels", package_rels()},
                                         {"word/document.xml", document_xml("<w:p/>")}});
    // These four bytes open each entry of a zip's central directory. The first match belongs to
    // the relationships; searching again from four bytes further on passes over it.
    std::size_t central = zip.find("PK\x01\x02");
    central = zip.find("PK\x01\x02", central + 4); // the main part's directory entry
    ASSERT_NE(central, std::string::npos);
    struct Case {
        std::size_t at;    // offset in the directory entry
        unsigned char set; // the byte written there
        const char* text;
    };
    // Offsets follow the zip directory layout: 16 is the low byte of the checksum, 10 the low byte
    // of the compression method, and 8 the low byte of the flags, whose bit 0 means encrypted.
    // Flipping one checksum bit is enough to make it disagree with the data.
    for (const Case& c : std::vector<Case>{
             {16, static_cast<unsigned char>(zip[central + 16] ^ 1),
              "docx: zip entry word/document.xml unreadable: invalid Zip archive: Invalid checksum"},
             {10, 12, // bzip2
              "docx: skipping unreadable zip entry 1: unsupported Zip archive: Compression method not supported"},
             {8, static_cast<unsigned char>(zip[central + 8] | 1),
              "docx: skipping unreadable zip entry 1: unsupported Zip archive: Password required to decrypt file"}}) {
        // Each case patches a fresh copy, so the damages do not add up.
        std::string hostile = zip;
        hostile[central + c.at] = static_cast<char>(c.set);
        // Empties the list of warnings, so that the first one taken after the read comes from this
        // case and not from an earlier one.
        test_peer::take_warnings();
        auto damaged = scribola_docx::read::read(hostile);
        ASSERT_FALSE(damaged) << c.text;
        // The caller sees the same error for all three damages; only the warning tells them apart.
        EXPECT_EQ(damaged.error().text(), "missing part: word/document.xml");
        auto warnings = test_peer::take_warnings();
        ASSERT_FALSE(warnings.empty()) << c.text;
        EXPECT_EQ(warnings[0].message, c.text);
    }

    // The relationships still name the main part here, but the archive has no entry for it. The
    // error matches that of a damaged part.
    auto missing = scribola_docx::read::read(package_zip({{"_rels/.rels", package_rels()}}));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text(), "missing part: word/document.xml");
}

// A long main part, stored or deflated, with markup of every kind and a text
// longer than a megabyte, reads the same body either way; its faults read the
// same, offsets included. Another long part beside it reads as well.
TEST(Read, LongMainPartReadAsItInflates) {
    // Mixes styles, comments, processing instructions, entities, a character reference, raw UTF-8
    // and CDATA, so that a reader taking the part in pieces meets many kinds of token at a piece's
    // edge.
    std::string body;
    for (int i = 0; i < 4000; ++i) {
        body += "<w:p><w:pPr><w:pStyle w:val=\"S" + std::to_string(i % 7) + "\"/></w:pPr><!-- note " +
                std::to_string(i) + " --><?mark " + std::to_string(i) + "?>" +
                run("line " + std::to_string(i) + " &amp; &#x263A; \xC3\xA9", "<w:rPr><w:b/><w:sz w:val=\"" +
                    std::to_string(20 + i % 9) + "\"/></w:rPr>") +
                "<w:r><w:t><![CDATA[a<b]]></w:t><w:tab/></w:r></w:p>";
        // True for i = 500, 1500, 2500 and 3500, which adds four long paragraphs to the 4000
        // regular ones.
        if (i % 1000 == 500)
            body += "<w:p>" + run(std::string(150'000, 'x') + "&lt;end") + "</w:p>";
    }
    const std::string main = document_xml(body);
    // Guards the test itself: if the generated markup shrank below 1 MiB, the part might no longer
    // count as long and the comparison would prove little.
    ASSERT_GT(main.size(), 1u << 20);
    // The 300,000-byte comment makes this part long too. The style stands after it, so finding S1
    // later shows that the part was read through to its end.
    const std::string styles = std::string("<w:styles xmlns:w=\"") + W_NS + "\"><!--" + std::string(300'000, 'y') +
                               "--><w:style w:type=\"paragraph\" w:styleId=\"S1\"><w:name w:val=\"One\"/>"
                               "<w:rPr><w:b/></w:rPr></w:style></w:styles>";
    // Only the main part's bytes and its compression method vary; the other parts are the same in
    // each archive, so a difference in the result must come from the main part.
    auto zip_of = [&](const std::string& document, core_zip::Method method) {
        core_zip::Writer w;
        EXPECT_TRUE(w.add("_rels/.rels", package_rels()));
        EXPECT_TRUE(w.add("word/_rels/document.xml.rels", rels_xml({{"rId1", "styles", "styles.xml"}})));
        EXPECT_TRUE(w.add("word/styles.xml", styles));
        EXPECT_TRUE(w.add("word/document.xml", document, method));
        EXPECT_TRUE(w.finish());
        return w.take();
    };
    // The reference route: open the whole package first, then read the main part from it. A
    // failure to open is wrapped again as a document result, because both branches of the
    // conditional need one type.
    auto whole = [](const std::string& zip) {
        auto pkg = scribola_docx::package::open_zip(zip);
        return pkg ? scribola_docx::read::read_main_part(std::move(*pkg))
                   : scribola_docx::DocxResult<Document>(core_base::err(pkg.error()));
    };
    const std::string deflated = zip_of(main, core_zip::Method::Deflated);
    auto expected = whole(deflated);
    ASSERT_TRUE(expected) << expected.error().text();
    // 4000 paragraphs from the loop and the 4 long ones.
    ASSERT_EQ(expected->body.size(), 4004u);
    ASSERT_TRUE(expected->styles->get("S1"));
    // Paragraphs 0 to 500 come from i = 0 to 500, and the long one added at i = 500 follows at
    // index 501. Its text is 150,000 letters plus "<end", where the entity counts as one
    // character: 150,004 bytes.
    EXPECT_EQ(para(*expected, 501).plain_text().size(), 150'004u);
    for (const auto& zip : {deflated, zip_of(main, core_zip::Method::Stored)}) {
        auto pulled = scribola_docx::read::read(zip);
        ASSERT_TRUE(pulled) << pulled.error().text();
        // Compares whole bodies, so run properties and styles count as well as text.
        EXPECT_TRUE(pulled->body == expected->body);
        EXPECT_TRUE(*pulled->styles == *expected->styles);
    }
    // A password given for a package that has none takes the same road.
    auto with_password = scribola_docx::read_with_password(deflated, "heslo");
    ASSERT_TRUE(with_password) << with_password.error().text();
    EXPECT_TRUE(with_password->body == expected->body);

    std::string bad_crc = deflated;
    std::size_t central = 0; // the main part's directory entry
    // Walks the directory entries until the name matches. The name starts 46 bytes into an entry,
    // and "word/document.xml" is 17 bytes long. Searching from central + 1 moves past the last
    // hit; the first search may start at 1 because a local header, with another signature, opens
    // the archive.
    while ((central = bad_crc.find("PK\x01\x02", central + 1)) != std::string::npos &&
           bad_crc.compare(central + 46, 17, "word/document.xml") != 0) {
    }
    ASSERT_NE(central, std::string::npos);
    // Changes the stored checksum only. The compressed data stays intact, so the mismatch can show
    // only once the data has been inflated.
    bad_crc[central + 16] ^= 1;
    // An attribute value without quotes, placed after the whole long body, so the fault lies far
    // into the part and its reported offset is large.
    const std::string unquoted = zip_of(document_xml(body + "<w:p w:x=1/>"), core_zip::Method::Deflated);
    // The added "<w:p>" is 5 bytes, so cutting at main.size() - 10 drops the last 15 of the longer
    // text. What is left ends in "<w:p></w:bod": a paragraph still open and an end tag broken off
    // in the middle.
    const std::string unclosed = zip_of(document_xml(body + "<w:p>").substr(0, main.size() - 10),
                                        core_zip::Method::Deflated);
    for (const auto& zip : {bad_crc, unquoted, unclosed}) {
        auto pulled = scribola_docx::read::read(zip);
        auto inflated = whole(zip);
        ASSERT_FALSE(pulled);
        ASSERT_FALSE(inflated);
        // Both routes must agree to the letter, including any position named in the message.
        EXPECT_EQ(pulled.error().text(), inflated.error().text());
    }
    // The loop above shows only that the two routes agree; this line pins down what they say.
    EXPECT_EQ(scribola_docx::read::read(bad_crc).error().text(), "missing part: word/document.xml");
}

// Long parts count against the package's whole budget as they are
// inflated, each within what is left of it, by the bytes that come out, not
// the size an entry declares.
TEST(Read, LongPartsCountAgainstTheWholeBudget) {
    // The main part is added last, behind the custom XML item, so its directory entry has to be
    // found by name below.
    auto zip_of = [](const std::string& document, const std::string& item) {
        core_zip::Writer w;
        EXPECT_TRUE(w.add("_rels/.rels", package_rels()));
        EXPECT_TRUE(w.add("customXml/item1.xml", item));
        EXPECT_TRUE(w.add("word/document.xml", document));
        EXPECT_TRUE(w.finish());
        return w.take();
    };
    // The padding sits in XML comments, which add size but no content, so each package here still
    // reads as the single paragraph "a".
    const std::string run_a = "<w:p><w:r><w:t>a</w:t></w:r></w:p>";
    {
        // 150 MiB and 110 MiB: more than one part's cap together, well within the budget.
        std::string zip = zip_of(document_xml(run_a + "<!--" + std::string(150u << 20, 'x') + "-->"),
                                 "<a><!--" + std::string(110u << 20, 'y') + "--></a>");
        auto d = scribola_docx::read::read(zip);
        ASSERT_TRUE(d) << d.error().text();
        EXPECT_EQ(texts(*d), (std::vector<std::string>{"a"}));
    }
    // A 300 KiB main part whose directory entry declares 299 KiB.
    std::string zip = zip_of(document_xml(run_a + "<!--" + std::string(300u << 10, 'x') + "-->"), "<a/>");
    std::size_t central = 0;
    while ((central = zip.find("PK\x01\x02", central + 1)) != std::string::npos &&
           zip.compare(central + 46, 17, "word/document.xml") != 0) {
    }
    ASSERT_NE(central, std::string::npos);
    // 299 KiB is 306,176, or 0x4AC00. The loop writes it low byte first as 00 AC 04 00 at offset
    // 24, the uncompressed size in a directory entry. The part really holds a little over 300 KiB.
    const std::uint32_t declared = 299u << 10;
    for (int i = 0; i < 4; ++i)
        zip[central + 24 + i] = static_cast<char>((declared >> (8 * i)) & 0xFF);
    auto d = scribola_docx::read::read(zip);
    // The read succeeds although more bytes come out than were declared, and the text is not cut
    // off.
    ASSERT_TRUE(d) << d.error().text();
    EXPECT_EQ(texts(*d), (std::vector<std::string>{"a"}));
}

TEST(Read, TextOfRunsTabsBreaksAndSymbols) {
    // The break type " Page " has spaces and a capital to show that it is trimmed and matched
    // without regard to case. In the symbols, D800 is a surrogate and 1F a control code, so
    // neither may yield a character. Of the ruby text only the base is kept, not the reading above
    // it.
    auto d = read_body(
        "<w:p><w:r><w:t>Hello</w:t><w:tab/><w:t xml:space=\"preserve\"> world</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>a</w:t><w:br w:type=\" Page \"/><w:t>b</w:t><w:br w:type=\"column\"/><w:br/>"
        "<w:cr/><w:softHyphen/><w:noBreakHyphen/></w:r></w:p>"
        "<w:p><w:r><w:sym w:font=\"Symbol\" w:char=\"F0B7\"/><w:sym w:char=\"0x41\"/><w:sym w:char=\"D800\"/>"
        "<w:sym w:char=\"1F\"/></w:r></w:p>"
        "<w:p><w:r><w:t>x\ny\rz\x0B\xEF\xBF\xBC!</w:t><w:ptab w:alignment=\"right\"/></w:r></w:p>"
        "<w:p><w:r><w:ruby><w:rubyPr/><w:rt><w:r><w:t>kan</w:t></w:r></w:rt>"
        "<w:rubyBase><w:r><w:t>\xE6\xBC\xA2</w:t></w:r></w:rubyBase></w:ruby></w:r></w:p>");
    ASSERT_TRUE(d) << d.error().text();
    // A page break reads as a form feed, a column break as 0x0E, and a plain break and w:cr as
    // line feeds; the two hyphens become U+00AD and U+2011. Line ends inside w:t turn into spaces,
    // while the vertical tab and the object character vanish. The literal before "A" is split
    // because the hex escape would otherwise swallow the letter.
    EXPECT_EQ(texts(*d), (std::vector<std::string>{"Hello\t world", "a\fb\x0E\n\n\xC2\xAD\xE2\x80\x91",
                                                   "\xEF\x82\xB7" "A", "x y z!\t", "\xE6\xBC\xA2"}));
    const auto& sym = para(*d, 2);
    // The font comes from the first symbol; the second one names none.
    EXPECT_EQ(sym.runs.front().props.rare->sym_font, "Symbol");
}

// Plain text is passed a word of eight bytes at a time: a control or an
// object character must be found wherever it falls in such a word, and a
// character sharing the object character's lead byte must stay.
TEST(Read, RunTextMarksAtEveryPlaceInAWord) {
    // Each pair is the mark and what should remain of it: a tab stays, line ends become a space, a
    // control and U+FFFC go. The last mark, U+FEFF, starts with the same byte EF as U+FFFC but
    // must come through untouched.
    const std::pair<std::string, std::string> marks[] = {
        {"\t", "\t"}, {"\n", " "}, {"\r", " "}, {"\x01", ""}, {"\xEF\xBF\xBC", ""}, {"\xEF\xBB\xBF", "\xEF\xBB\xBF"}};
    // Lengths 0 to 17 put the first mark at each offset of two eight-byte words and just beyond
    // them. The second mark ends the input, so the bytes left over after the last full word are
    // covered too.
    for (const auto& [mark, shown] : marks)
        for (std::size_t len = 0; len < 18; ++len) {
            const std::string plain(len, 'a');
            EXPECT_EQ(scribola_docx::read::clean_text(plain + mark + "z\xC3\xA9 bcdefghij" + mark),
                      plain + shown + "z\xC3\xA9 bcdefghij" + shown)
                << len;
        }
    // The same through a run.
    auto d = read_body("<w:p><w:r><w:t>abcdefgh\x01ijklmnop\tq</w:t></w:r></w:p>");
    ASSERT_TRUE(d) << d.error().text();
    EXPECT_EQ(texts(*d), std::vector<std::string>{"abcdefghijklmnop\tq"});
}

TEST(Read, HyperlinksCarryTheirTarget) {
    // The target has a space at either end, which must be gone from the link read below.
    std::string rels = std::string("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                   "<Relationship Id=\"rIdL\" Type=\"") +
                       REL + "hyperlink\" Target=\" https://example.org/x \" TargetMode=\"External\"/></Relationships>";
    auto d = read_body("<w:p><w:hyperlink r:id=\"rIdL\" w:anchor=\"sec\"><w:r><w:t>both</w:t></w:r></w:hyperlink>"
                       "<w:hyperlink w:anchor=\"only\"><w:r><w:t>anchor</w:t></w:r>"
                       "<w:hyperlink><w:r><w:t>inner</w:t></w:r></w:hyperlink></w:hyperlink>"
                       "<w:r><w:t>plain</w:t></w:r></w:p>",
                       rels);
    ASSERT_TRUE(d) << d.error().text();
    const auto& p = para(*d, 0);
    // Four runs in the markup give three here: "anchor" and "inner" end up with the same link and
    // properties and are joined into one.
    ASSERT_EQ(p.runs.size(), 3u);
    // With both a relationship and an anchor, the anchor is appended after "#".
    EXPECT_EQ(p.runs[0].props.link, "https://example.org/x#sec");
    EXPECT_EQ(p.runs[1].props.link, "#only"); // the inner link keeps the outer target
    EXPECT_EQ(p.runs[1].len, std::string("anchorinner").size());
    EXPECT_FALSE(p.runs[2].props.link);
}

TEST(Read, TrackedChangesAndMoves) {
    // The first paragraph nests an insertion inside a deletion and repeats the same author and
    // date throughout. The second and third form a move whose ranges share the name m1 under
    // different ids. The last has a moveFrom with no range and no counterpart.
    auto d = read_body(
        "<w:p><w:ins w:author=\"Ann\" w:date=\"2024-01-01T00:00:00Z\"><w:r><w:t>new</w:t></w:r></w:ins>"
        "<w:del w:author=\"Ann\" w:date=\"2024-01-01T00:00:00Z\"><w:r><w:delText>old</w:delText></w:r>"
        "<w:ins w:author=\"Ann\" w:date=\"2024-01-01T00:00:00Z\"><w:r><w:t>both</w:t></w:r></w:ins></w:del>"
        "<w:ins w:author=\"Ann\" w:date=\"2024-01-01T00:00:00Z\"><w:r><w:t>again</w:t></w:r></w:ins></w:p>"
        "<w:p><w:moveFromRangeStart w:id=\"1\" w:name=\"m1\"/><w:moveFrom w:author=\"Bo\"><w:r><w:t>moved</w:t></w:r></w:moveFrom>"
        "<w:moveFromRangeEnd w:id=\"1\"/></w:p>"
        "<w:p><w:moveToRangeStart w:id=\"2\" w:name=\"m1\"/><w:moveTo w:author=\"Bo\"><w:r><w:t>moved</w:t></w:r></w:moveTo>"
        "<w:moveToRangeEnd w:id=\"2\"/></w:p>"
        "<w:p><w:moveFrom w:author=\"Cy\"><w:r><w:t>lonely</w:t></w:r></w:moveFrom></w:p>");
    ASSERT_TRUE(d) << d.error().text();
    EXPECT_EQ(texts(*d), (std::vector<std::string>{"newoldbothagain", "moved", "moved", "lonely"}));
    // A run's ins and del hold indexes into this list, not the revisions themselves.
    const auto& revs = d->revisions.get();
    const auto& p = para(*d, 0);
    ASSERT_EQ(p.runs.size(), 4u);
    auto ins = p.runs[0].props.ins;
    ASSERT_TRUE(ins);
    EXPECT_EQ(revs[*ins].kind, scribola_doc::Revision::Kind::Insert);
    EXPECT_EQ(revs[*ins].author, "Ann");
    EXPECT_TRUE(p.runs[1].props.del);
    // Text that is only deleted must not pick up the insertion that precedes it, nor the one
    // nested after it.
    EXPECT_FALSE(p.runs[1].props.ins);
    EXPECT_EQ(p.runs[2].props.ins, ins); // one revision for equal changes
    // The nested run carries both marks at once, the insertion and the deletion around it.
    EXPECT_TRUE(p.runs[2].props.del);
    EXPECT_EQ(p.runs[3].props.ins, ins);
    // A move met on both sides keeps its name; a one-sided one reads as a deletion.
    auto from = para(*d, 1).runs[0].props.del;
    auto to = para(*d, 2).runs[0].props.ins;
    ASSERT_TRUE(from && to);
    EXPECT_EQ(revs[*from].move_name, "m1");
    EXPECT_EQ(revs[*to].move_name, "m1");
    auto lonely = para(*d, 3).runs[0].props.del;
    ASSERT_TRUE(lonely);
    EXPECT_FALSE(revs[*lonely].move_name);
}

TEST(Read, RangeMarkersBetweenAndInsideParagraphs) {
    // The first bookmark and permission start between paragraphs and end inside the next one. Of
    // the later markers, the bookmark with a 257-letter name and the end with id 9, which has no
    // start, must leave nothing behind.
    auto d = read_body("<w:p><w:r><w:t>one</w:t></w:r></w:p>"
                       "<w:bookmarkStart w:id=\"7\" w:name=\"mark\"/><w:permStart w:id=\"p\" w:edGrp=\"everyone\"/>"
                       "<w:p><w:r><w:t>two</w:t></w:r><w:bookmarkEnd w:id=\"7\"/><w:permEnd w:id=\"p\"/></w:p>"
                       "<w:bookmarkStart w:id=\"8\" w:name=\"" + std::string(257, 'n') + "\"/>"
                       "<w:bookmarkEnd w:id=\"9\"/><w:bookmarkStart w:id=\"10\" w:name=\"tail\"/>");
    ASSERT_TRUE(d) << d.error().text();
    const auto& two = para(*d, 1);
    // Two starts, their two ends and the trailing "tail" bookmark.
    ASSERT_EQ(two.objects.size(), 5u);
    EXPECT_EQ(two.objects[0].as<InlineObject::BookmarkStart>()->name, "mark");
    // Each object has a placeholder in the text, U+FFFC, three bytes in UTF-8. Finding it first
    // shows that markers met before a paragraph go to its very start, ahead of "two".
    EXPECT_EQ(two.text.substr(0, 3), "\xEF\xBF\xBC");
    EXPECT_TRUE(two.objects[1].is<InlineObject::PermStart>());
    // The end element has only an id in the markup; its name comes from the start with the same
    // id, 7.
    EXPECT_EQ(two.objects[2].as<InlineObject::BookmarkEnd>()->name, "mark");
    EXPECT_TRUE(two.objects[3].is<InlineObject::PermEnd>());
    // Markers left after the last paragraph go to its end.
    EXPECT_EQ(two.objects[4].as<InlineObject::BookmarkStart>()->name, "tail");
    auto bookmarks = d->bookmarks();
    // "tail" is listed although no end was given for it.
    ASSERT_EQ(bookmarks.size(), 2u);
    EXPECT_EQ(bookmarks[1].first, "tail");
}

TEST(Read, FieldsReadAsTheirResult) {
    // The first field has a line break between its begin and separate characters, which belongs to
    // the instruction and must not show. The contents field runs over two paragraphs: the
    // instruction fills the first, the result the second.
    auto d = read_body(
        "<w:p><w:r><w:t>Page </w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
        "<w:r><w:instrText> PAGE </w:instrText></w:r><w:r><w:br/><w:fldChar w:fldCharType=\"separate\"/></w:r>"
        "<w:r><w:t>3</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
        "<w:fldSimple w:instr=\"NUMPAGES\"><w:r><w:t> of 9</w:t></w:r></w:fldSimple></w:p>"
        "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/><w:instrText>TOC \\o</w:instrText></w:r></w:p>"
        "<w:p><w:r><w:fldChar w:fldCharType=\"separate\"/><w:t>Entry</w:t><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>");
    ASSERT_TRUE(d) << d.error().text();
    EXPECT_EQ(texts(*d), (std::vector<std::string>{"Page 3 of 9", "", "Entry"}));
    // A paragraph holding nothing but a field's instruction has its mark hidden, so that it does
    // not appear as an empty line. The next one shows the result and keeps its mark visible.
    EXPECT_EQ(para(*d, 1).mark.hidden, true);
    EXPECT_FALSE(para(*d, 2).mark.hidden);
}

TEST(Read, TablesControlsAlternatesAndEquations) {
    const std::string mc = "http://schemas.openxmlformats.org/markup-compatibility/2006";
    const std::string m = "http://schemas.openxmlformats.org/officeDocument/2006/math";
    // The alternate's choice requires the namespace urn:x, which the reader does not know, so the
    // fallback has to be taken. The deleted paragraph is to disappear as a whole, the inserted one
    // to stay.
    auto d = read_body("<w:tbl><w:tr><w:tc><w:p><w:r><w:t>a</w:t></w:r></w:p></w:tc>"
                       "<w:tc><w:p><w:r><w:t>b\nc</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
                       "<w:sdt><w:sdtPr/><w:sdtContent><w:p><w:r><w:t>in control</w:t></w:r></w:p></w:sdtContent></w:sdt>"
                       "<w:del><w:p><w:r><w:t>gone</w:t></w:r></w:p></w:del>"
                       "<w:ins><w:p><w:r><w:t>kept</w:t></w:r></w:p></w:ins>"
                       "<mc:AlternateContent xmlns:mc=\"" + mc + "\" xmlns:x=\"urn:x\">"
                       "<mc:Choice Requires=\"x\"><w:p><w:r><w:t>choice</w:t></w:r></w:p></mc:Choice>"
                       "<mc:Fallback><w:p><w:r><w:t>fallback</w:t></w:r></w:p></mc:Fallback></mc:AlternateContent>"
                       "<m:oMathPara xmlns:m=\"" + m + "\"><m:oMath><m:r><m:t>x</m:t></m:r></m:oMath>"
                       "<m:oMath><m:r><m:t>y</m:t></m:r></m:oMath></m:oMathPara>");
    ASSERT_TRUE(d) << d.error().text();
    auto t = texts(*d);
    // The table is not a paragraph and is left out of this list, so the four are the control's
    // paragraph, the inserted one, the fallback and the equations. In the body they stand at
    // indexes 1 to 4.
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0], "in control");
    EXPECT_EQ(t[1], "kept");
    EXPECT_EQ(t[2], "fallback");
    const auto* table = d->body[0]->table();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rows.at(0).cells.at(1).blocks[0]->para()->plain_text(), "b c");
    const auto& eq = para(*d, 4);
    // Each m:oMath in the group becomes an object of its own, both in the same paragraph.
    ASSERT_EQ(eq.objects.size(), 2u);
    const auto* e = eq.objects[0].as<InlineObject::Equation>();
    ASSERT_TRUE(e);
    // Being inside m:oMathPara is what makes an equation a display one.
    EXPECT_TRUE(e->display);
    // Asking rfind to look at position 0 only is a starts-with test: the kept markup begins at the
    // equation itself, not at the group around it.
    EXPECT_EQ(e->math->omml.rfind("<m:oMath>", 0), 0u);
}

TEST(Read, MainPartFaults) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> parts;
        std::string error; // empty: reads
    };
    std::string wrong_root = std::string("<w:body xmlns:w=\"") + W_NS + "\"/>";
    // Cases without "_rels/.rels" rely on the reader falling back to word/document.xml. The case
    // naming word/main.xml shows that a relationship, where present, decides the name in the
    // error.
    std::vector<Case> cases = {
        {"no main part", {{"_rels/.rels", package_rels()}}, "missing part: word/document.xml"},
        {"named main part missing", {{"_rels/.rels", package_rels("word/main.xml")}}, "missing part: word/main.xml"},
        {"wrong root", {{"word/document.xml", wrong_root}}, "not a Word document: root element is w:body"},
        {"malformed", {{"word/document.xml", document_xml("<w:p></w:r>")}},
         "malformed XML: mismatched end tag: expected </w:p>, found </w:r>"},
        {"no relationships", {{"word/document.xml", document_xml("<w:p/>")}}, ""},
        {"strict namespace",
         {{"word/document.xml",
           "<w:document xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\"><w:body><w:p><w:r><w:t>s</w:t>"
           "</w:r></w:p></w:body></w:document>"}},
         ""},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto d = scribola_docx::read::read(package_zip(c.parts));
        // On success the streamed message is not evaluated, so error() is asked for only when
        // there is an error.
        if (c.error.empty())
            EXPECT_TRUE(d) << c.what << ": " << d.error().text();
        else
            EXPECT_EQ(d ? "read" : d.error().text(), c.error) << c.what;
    }
    // Without a body: one empty paragraph.
    auto empty = scribola_docx::read::read(
        package_zip({{"word/document.xml", std::string("<w:document xmlns:w=\"") + W_NS + "\"/>"}}));
    ASSERT_TRUE(empty);
    // The list holds one empty string, so the body has a paragraph; an empty body would give an
    // empty list.
    EXPECT_EQ(texts(*empty), (std::vector<std::string>{""}));
}

// Names, tags and attribute values from a damaged file reach the error text
// escaped: one line of valid UTF-8, whatever the bytes were. A part or root
// name is shown whole.
TEST(Read, ErrorTextsShowDamagedBytesEscaped) {
    // 5 + 61 + 4 = 70 bytes. The root name further down is 70 characters as well, "w:" and 68
    // letters.
    const std::string long_name = "word/" + std::string(61, 'd') + ".xml";
    // A part name with a line feed and bytes that are no UTF-8, declaring a
    // size past the limit.
    std::string odd_zip = package_zip({{"word/docXYZment.xml", "x"}});
    // The name stands in both the local header and the directory, so both copies are replaced. Old
    // and new are each 19 bytes long, which keeps every offset and length field in the archive
    // valid.
    for (std::size_t at = 0; (at = odd_zip.find("word/docXYZment.xml", at)) != std::string::npos; at += 19)
        odd_zip.replace(at, 19, "word/doc\n\xFF\xFEment.xml");
    const std::size_t central = odd_zip.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    // Writes the declared size low byte first, as FF FF FF 7F, just under 2 GiB.
    for (int i = 0; i < 4; ++i)
        odd_zip[central + 24 + i] = static_cast<char>((0x7FFFFFFFu >> (8 * i)) & 0xFF);

    struct Case {
        const char* what;
        std::string bytes;
        std::string error; // empty: only the shape is checked
    };
    const Case cases[] = {
        {"part name", odd_zip, ""},
        {"main part named with a line feed and a tab",
         package_zip({{"_rels/.rels", package_rels("word/a&#10;b&#9;c.xml")}}),
         "missing part: word/a\\nb\\tc.xml"},
        {"long main part name", package_zip({{"_rels/.rels", package_rels(long_name)}}),
         "missing part: " + long_name},
        {"bad end tag",
         package_zip({{"_rels/.rels", package_rels()},
                      {"word/document.xml", document_xml("<w:p></w:p\n\xFF\x01>")}}),
         "malformed XML: mismatched end tag: expected </w:p>, found </w:p\\n\\xFF\\u{1}>"},
        {"long root name",
         package_zip({{"_rels/.rels", package_rels()},
                      {"word/document.xml", "<w:" + std::string(68, 'r') + " xmlns:w=\"" + W_NS + "\"/>"}}),
         "not a Word document: root element is w:" + std::string(68, 'r')},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto d = scribola_docx::read::read(c.bytes);
        ASSERT_FALSE(d) << c.what;
        const std::string t = d.error().text();
        // These two checks hold for every case, also the one whose exact wording is left open.
        EXPECT_TRUE(core_base::text::utf8_valid(t)) << c.what << ": " << t;
        EXPECT_EQ(t.find_first_of("\n\r"), std::string::npos) << c.what << ": " << t;
        if (!c.error.empty()) {
            EXPECT_EQ(t, c.error) << c.what;
        }
    }
}

TEST(Read, InkContentPartOfARunIsKeptWhole) {
    // Ink given as a content part of a run reads as a kept graphic and is
    // written back as it stood; a content part that is not ink gives nothing.
    auto read_with = [](const std::string& ink_type) {
        // The relationship type is the general customXml in both reads, so the content type passed
        // in is the only thing that can tell ink from other XML.
        return read_parts(
            {{"word/document.xml",
              document_xml("<w:p><w:r><w:t>a</w:t></w:r><w:r><w:contentPart r:id=\"rId9\"/></w:r></w:p>")},
             {"word/_rels/document.xml.rels", rels_xml({{"rId9", "customXml", "ink/ink1.xml"}})},
             {"word/ink/ink1.xml", "<inkml:ink xmlns:inkml=\"http://www.w3.org/2003/InkML\"/>"},
             {"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                     "<Override PartName=\"/word/ink/ink1.xml\" ContentType=\"" +
                                         ink_type + "\"/></Types>"}});
    };
    // Gives null unless the paragraph has exactly one object and that is a graphic. The pointer
    // leads into the document, which must stay alive while it is used.
    auto ink_of = [](const Document& d) -> const InlineObject::Graphic* {
        const auto& objects = para(d, 0).objects;
        return objects.size() == 1 ? objects[0].as<InlineObject::Graphic>() : nullptr;
    };
    auto d = read_with("application/inkml+xml");
    ASSERT_TRUE(d) << d.error().text();
    const auto* ink = ink_of(*d);
    ASSERT_TRUE(ink && ink->graphic && ink->graphic->source);
    // The graphic has no width and nothing to draw; what counts is the source markup kept behind
    // it.
    EXPECT_EQ(ink->w, 0);
    EXPECT_TRUE(ink->graphic->items.empty());
    EXPECT_NE(ink->graphic->source->xml.find("<w:contentPart "), std::string::npos);

    auto saved = scribola_docx::write::write_as(*d, scribola_docx::Flavor::Document);
    ASSERT_TRUE(saved);
    auto again = scribola_docx::read::read(*saved);
    ASSERT_TRUE(again) << again.error().text();
    ASSERT_TRUE(ink_of(*again));
    // After the save the letter is still followed by one placeholder, so the ink kept its place in
    // the text.
    EXPECT_EQ(para(*again, 0).text, "a\xEF\xBF\xBC");
    // The ink part went with its markup.
    auto written = scribola_docx::package::open_zip(*saved);
    ASSERT_TRUE(written);
    // Without the part, the relationship that the kept markup refers to would lead nowhere.
    EXPECT_TRUE(scribola_docx::package::find_part_ci(*written, "word/ink/ink1.xml"));

    auto other = read_with("application/xml");
    ASSERT_TRUE(other);
    EXPECT_TRUE(para(*other, 0).objects.empty());
}

TEST(Read, SignatureLineKeepsItsPictMarkup) {
    // A VML signature line reads as its picture with the whole "w:pict"
    // kept behind it, so a save writes the signature line back.
    const std::string pict =
        "<w:pict xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\">"
        "<v:shapetype id=\"_x0000_t75\" o:spt=\"75\"/><v:shape id=\"s1\" type=\"#_x0000_t75\" "
        "style=\"width:192pt;height:96pt\"><v:imagedata r:id=\"rId7\" o:title=\"\"/><o:lock v:ext=\"edit\"/>"
        "<o:signatureline v:ext=\"edit\" id=\"{00000000-0000-0000-0000-000000000001}\" provid=\"{00000000-0000-0000-0000-000000000000}\" "
        "o:suggestedsigner=\"Jana\" issignatureline=\"t\"/></v:shape></w:pict>";
    // The picture's data is just the PNG signature and four filler bytes, so no size can be taken
    // from it.
    auto d = read_parts({{"word/document.xml", document_xml("<w:p><w:r>" + pict + "</w:r></w:p>")},
                         {"word/_rels/document.xml.rels", rels_xml({{"rId7", "image", "media/sig.png"}})},
                         {"word/media/sig.png", "\x89PNG\r\n\x1a\n0000"}});
    ASSERT_TRUE(d) << d.error().text();
    ASSERT_EQ(para(*d, 0).objects.size(), 1u);
    const auto* im = para(*d, 0).objects[0].as<InlineObject::Image>();
    ASSERT_TRUE(im && im->ole);
    EXPECT_TRUE(im->ole->xml.starts_with("<w:pict ")) << im->ole->xml;
    // The width comes from the shape's style, 192pt, and is held in points.
    EXPECT_FLOAT_EQ(im->w, 192);

    auto saved = scribola_docx::write::write_as(*d, scribola_docx::Flavor::Document);
    ASSERT_TRUE(saved);
    auto written = scribola_docx::package::open_zip(*saved);
    ASSERT_TRUE(written);
    const auto* doc = scribola_docx::package::find_part_ci(*written, "word/document.xml");
    ASSERT_TRUE(doc);
    // Searches the written part's bytes for the signer attribute, which is found only if the
    // signature element itself was written back, not just the picture.
    EXPECT_NE(std::string(doc->begin(), doc->end()).find("o:suggestedsigner=\"Jana\""), std::string::npos);
}

// A table-of-contents field that comes right after its heading moves into the
// heading with the look of the first text after it, not of an empty run.
TEST(Read, MovedContentsFieldTakesTheFirstTextsLook) {
    using scribola_doc::props::CharProps;
    // Built by hand and not read from markup, so that the pass meets exactly this run layout.
    Document d;
    Paragraph heading = Paragraph::with_text("Contents", {});
    heading.props.style = "TOCHeading";
    Paragraph first = Paragraph::with_text("", {});
    // The paragraph mark is italic and the field bold, so the check at the end can tell which of
    // the two looks was taken.
    first.mark.italic = true;
    CharProps bold;
    bold.bold = true;
    ASSERT_TRUE(
        first.insert_object(0, InlineObject(InlineObject::Field{"TOC \\o", "", false, false, false, ""}), bold));
    // With length 0 it covers no text and the lengths still add up, yet a pass that simply took
    // the first run's look would find plain properties here.
    first.runs.insert(first.runs.begin(), scribola_doc::Run{0, CharProps{}}); // an empty run before the field
    d.body.push_back(scribola_doc::para_block(heading));
    d.body.push_back(scribola_doc::para_block(first));
    scribola_docx::read::toc_passes(d);
    const Paragraph& h = *d.body.front()->para();
    // The field has left its own paragraph and is now the heading's only object.
    ASSERT_EQ(h.objects.size(), 1u);
    // The heading's own text comes first, so the moved field is in the last run, and it must be
    // bold: neither plain like the empty run nor italic like the mark.
    EXPECT_EQ(h.runs.back().props, bold);
}

} // namespace
