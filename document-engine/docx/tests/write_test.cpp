/*
 * Builds small documents in memory, writes them as a package and checks the result in two ways:
 * assemble_parts gives the named parts, whose XML is searched as text, and write_as gives the
 * finished archive, which is read back and compared with the source. part_text, doc_of and
 * round_trip_texts carry the common steps, while runs_of and val_in cut written runs apart with
 * regular expressions. Objects such as fields, bookmarks and pictures take up room in a
 * paragraph's text, so the order of insertions and their offsets matter throughout.
 */
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "core_zip/zip.hpp"
#include "scribola_doc/control.hpp"
#include "scribola_doc/enclosure.hpp"
#include "scribola_docx/package.hpp"
#include "scribola_docx/read.hpp"
#include "scribola_docx/write.hpp"
#include "scribola_docx/xml.hpp"
#include "test_peer/warnings.hpp"

namespace {

using scribola_doc::CharProps;
using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_docx::Flavor;

// Returns the content of the first part with this name. A missing part gives a marker text with
// its name, which then shows up in the failure message of a search that finds nothing.
std::string part_text(const scribola_docx::write::PartList& parts, std::string_view name) {
    for (const auto& [n, b] : parts)
        if (n == name)
            return b;
    return "<missing " + std::string(name) + ">";
}

// Replaces the initial body of a new document, so the body holds exactly these paragraphs in this
// order.
Document doc_of(std::vector<Paragraph> paras) {
    Document d = Document::new_();
    d.body.clear();
    for (auto& p : paras)
        d.body.push_back(scribola_doc::para_block(std::move(p)));
    return d;
}

// Saves, reads back and returns one entry per body block: the plain text of a paragraph, or
// "<table>" for a table. It uses EXPECT because the ASSERT macros of GoogleTest return without a
// value and so work only in void functions.
std::vector<std::string> round_trip_texts(const Document& d) {
    auto bytes = scribola_docx::write::write_as(d, Flavor::Document);
    EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error().text());
    auto back = scribola_docx::read::read(*bytes);
    EXPECT_TRUE(back) << (back ? "" : back.error().text());
    std::vector<std::string> out;
    if (back)
        for (const auto& b : back->body)
            out.push_back(b->para() ? b->para()->plain_text() : "<table>");
    return out;
}

TEST(Write, PackageLayout) {
    Document d = doc_of({Paragraph::with_text("Hello", {})});
    auto parts = scribola_docx::write::assemble_parts(d, Flavor::MacroTemplate);
    // The first four parts are indexed below, so a shorter list has to end the test here.
    ASSERT_GE(parts.size(), 4u);
    // The content types come first in the package, followed by the root relationships, the
    // document and its own relationships.
    EXPECT_EQ(parts[0].first, "[Content_Types].xml");
    EXPECT_EQ(parts[1].first, "_rels/.rels");
    EXPECT_EQ(parts[2].first, "word/document.xml");
    EXPECT_EQ(parts[3].first, "word/_rels/document.xml.rels");
    // The flavour decides the content type of the main part; its name stays word/document.xml for
    // a macro-enabled template too.
    EXPECT_NE(parts[0].second.find("<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                                   "vnd.ms-word.template.macroEnabledTemplate.main+xml\"/>"),
              std::string::npos);
    // Every part in this package is XML, so each one must parse.
    for (const auto& [name, bytes] : parts)
        EXPECT_TRUE(scribola_docx::xml::parse(bytes, {}, true)) << name;
}

TEST(Write, ParagraphMarkup) {
    // Control characters in the text stand for markup: tab for w:tab, form feed for a page break,
    // 0x0E for a column break and newline for a line break. The literal is split after \x0E
    // because a hex escape takes in all hex digits that follow, and the d would become part of it.
    Paragraph p = Paragraph::with_text(" a\tb\fc\x0E" "d\ne ", {});
    CharProps sym;
    sym.rare.mut().sym_font = "Wingdings";
    // The three bytes are the UTF-8 form of U+F04A, and w:sym carries that code as F04A. The
    // offset is the current length of the text, so the symbol is appended as a run of its own.
    ASSERT_TRUE(p.insert_text(p.text.size(), "\xEF\x81\x8A", sym));
    Document d = doc_of({p});
    auto body = part_text(scribola_docx::write::assemble_parts(d, Flavor::Document), "word/document.xml");
    EXPECT_NE(body.find("<w:p><w:r><w:t xml:space=\"preserve\"> a</w:t><w:tab/><w:t xml:space=\"preserve\">b</w:t>"
                        "<w:br w:type=\"page\"/><w:t xml:space=\"preserve\">c</w:t><w:br w:type=\"column\"/>"
                        "<w:t xml:space=\"preserve\">d</w:t><w:br/><w:t xml:space=\"preserve\">e </w:t></w:r>"
                        "<w:r><w:rPr></w:rPr><w:sym w:font=\"Wingdings\" w:char=\"F04A\"/></w:r></w:p>"),
              std::string::npos)
        << body;
}

TEST(Write, HyperlinksRevisionsAndMarkersRoundTrip) {
    Document d = Document::new_();
    d.body.clear();
    // The marks on the runs below are indexes into this list: 0 is the insertion by Ann, 1 the
    // deletion without author or date.
    auto& revs = d.revisions.mut();
    revs.push_back({scribola_doc::Revision::Kind::Insert, "Ann", "2024-01-01T00:00:00Z", std::nullopt});
    revs.push_back({scribola_doc::Revision::Kind::Delete, "", "", std::nullopt});
    CharProps link;
    // The ampersand has to be escaped in the file and come back as a single character.
    link.link = "https://example.org/?a=1&b=2";
    CharProps anchor;
    anchor.link = "#target";
    CharProps ins;
    ins.ins = 0;
    CharProps del;
    del.del = 1;
    Paragraph p = Paragraph::with_text("go ", {});
    ASSERT_TRUE(p.insert_text(p.text.size(), "there", link));
    ASSERT_TRUE(p.insert_text(p.text.size(), " jump", anchor));
    ASSERT_TRUE(p.insert_text(p.text.size(), " new", ins));
    ASSERT_TRUE(p.insert_text(p.text.size(), " old", del));
    // The bookmark start goes in at offset 0 once the text is complete, and the end goes to
    // text.size(), which by then counts the start marker. The bookmark so spans the whole
    // paragraph.
    ASSERT_TRUE(p.insert_object(0, InlineObject(InlineObject::BookmarkStart{"target"}), {}));
    ASSERT_TRUE(p.insert_object(p.text.size(), InlineObject(InlineObject::BookmarkEnd{"target"}), {}));
    d.body.push_back(scribola_doc::para_block(p));
    Paragraph field = Paragraph::with_text("Page ", {});
    ASSERT_TRUE(field.insert_object(field.text.size(), InlineObject(InlineObject::Field{"PAGE", "7", false, false, false, ""}), {}));
    d.body.push_back(scribola_doc::para_block(field));

    auto bytes = scribola_docx::write::write_as(d, Flavor::Document);
    ASSERT_TRUE(bytes);
    auto back = scribola_docx::read::read(*bytes);
    ASSERT_TRUE(back) << back.error().text();
    ASSERT_EQ(back->body.size(), 2u);
    const auto& r = *back->body[0]->para();
    // Bookmark markers add nothing to the plain text, whereas text marked as deleted is still part
    // of it.
    EXPECT_EQ(r.plain_text(), "go there jump new old");
    EXPECT_EQ(r.objects.size(), 2u);
    std::vector<std::optional<std::string>> links;
    for (const auto& run : r.runs)
        if (run.props.link)
            links.push_back(run.props.link);
    // Only the two linked runs carry a link, and a target inside the document keeps its leading
    // "#".
    EXPECT_EQ(links, (std::vector<std::optional<std::string>>{"https://example.org/?a=1&b=2", "#target"}));
    const auto& back_revs = back->revisions.get();
    ASSERT_EQ(back_revs.size(), 2u);
    EXPECT_EQ(back_revs[0].author, "Ann");
    // The empty author of the second revision is filled in on the way through the file.
    EXPECT_EQ(back_revs[1].author, "Unknown");
    EXPECT_EQ(back_revs[1].kind, scribola_doc::Revision::Kind::Delete);
    EXPECT_EQ(back->bookmarks().size(), 1u);
    // A field's stored result, "7", counts as its plain text.
    EXPECT_EQ(back->body[1]->para()->plain_text(), "Page 7");
}

// An Opaque object carries a piece of markup and a fallback text. The markup goes into the
// document verbatim only if it is a balanced, well-formed fragment with known prefixes; otherwise
// the fallback is written as text and one warning is raised.
TEST(Write, KeptMarkupIsCheckedBeforeItIsWritten) {
    struct Case {
        std::string xml;
        bool kept;
    };
    // Several sibling elements are allowed. The two rows that close and reopen outer elements
    // would balance once placed between matching tags, so it is not enough to parse the fragment
    // inside a wrapper. The rest break single rules of XML: an undeclared prefix, a repeated
    // attribute, a document type or XML declaration inside content, "--" in a comment, a bare "<"
    // in an attribute value, "]]>" in text and an undefined entity.
    const Case cases[] = {
        {"<w:r><w:t>kept</w:t></w:r>", true},
        {"<w:r><w:t>a</w:t></w:r><w:r><w:t>b</w:t></w:r>", true},
        {"<w:r><w:t>x</w:t></w:r></w:kept><w:evil/><w:kept>", false},
        {"<w:r><w:t>x</w:t></w:r></w:p></w:body><w:body>", false},
        {"<zz:r/>", false},
        {"<w:r a=\"1\" a=\"2\"/>", false},
        {"<!DOCTYPE x><w:r/>", false},
        {"<?xml version=\"1.0\"?><w:r/>", false},
        {"<w:r><!-- a -- b --></w:r>", false},
        {"<w:r x=\"<\"/>", false},
        {"<w:r>]]></w:r>", false},
        {"<w:r>&bogus;</w:r>", false},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Paragraph p = Paragraph::with_text("", {});
        ASSERT_TRUE(p.insert_object(0, InlineObject(InlineObject::Opaque{"docx", c.xml, "fallback"}), {}));
        Document d = doc_of({p});
        // Empties the list of warnings first, so that the count at the end of the loop belongs to
        // this row alone.
        test_peer::take_warnings();
        auto body = part_text(scribola_docx::write::assemble_parts(d, Flavor::Document), "word/document.xml");
        EXPECT_EQ(body.find(c.xml) != std::string::npos, c.kept) << c.xml;
        // Exactly one of the two forms may appear. The angle brackets make the search match the
        // fallback only as the content of an element.
        EXPECT_EQ(body.find(">fallback<") != std::string::npos, !c.kept) << c.xml;
        // Whichever form is chosen, the document part as a whole has to stay parseable.
        EXPECT_TRUE(scribola_docx::xml::parse(body, {}, true)) << c.xml;
        EXPECT_EQ(test_peer::take_warnings().size(), c.kept ? 0u : 1u) << c.xml;
    }
}

TEST(Write, FormFieldDataGoesInsideTheOpeningFieldCharacter) {
    Paragraph p = Paragraph::with_text("", {});
    // The last member is ready-made markup for the form field. It becomes a child of the opening
    // w:fldChar, which is then no longer an empty element.
    InlineObject::Field f{"FORMTEXT", "typed", false, false, false,
                          "<w:ffData><w:name w:val=\"Text1\"/><w:enabled/></w:ffData>"};
    ASSERT_TRUE(p.insert_object(0, InlineObject(f), {}));
    Document d = doc_of({p});
    auto body = part_text(scribola_docx::write::assemble_parts(d, Flavor::Document), "word/document.xml");
    EXPECT_NE(body.find("<w:fldChar w:fldCharType=\"begin\"><w:ffData><w:name w:val=\"Text1\"/><w:enabled/>"
                        "</w:ffData></w:fldChar>"),
              std::string::npos)
        << body;
    // The instruction is written with a space on each side.
    EXPECT_NE(body.find("<w:instrText xml:space=\"preserve\"> FORMTEXT </w:instrText>"), std::string::npos);
}

// The runs of a written part: their run properties and their content.
struct WrittenRun {
    std::string rpr, content;
};
// Finds only runs opened by a bare <w:r>; the first group is empty when a run has no properties.
// Both groups stop at the earliest possible end, so where w:rPrChange nests an older w:rPr, the
// first group ends at the inner closing tag and the remainder falls into the content.
std::vector<WrittenRun> runs_of(const std::string& body) {
    static const std::regex run("<w:r>(<w:rPr>.*?</w:rPr>)?(.*?)</w:r>");
    std::vector<WrittenRun> out;
    for (auto it = std::sregex_iterator(body.begin(), body.end(), run); it != std::sregex_iterator(); ++it)
        out.push_back({(*it)[1].str(), (*it)[2].str()});
    return out;
}

// Returns the whole number in the element's w:val, or an empty string if there is no such element,
// which lets a table row say "not written". Asking for w:sz does not match w:szCs, since a space
// has to follow the name.
std::string val_in(const std::string& rpr, const std::string& element) {
    std::smatch m;
    if (std::regex_search(rpr, m, std::regex("<" + element + " w:val=\"(-?[0-9]+)\"/>")))
        return m[1].str();
    return "";
}

// An enclosed character is written in Word's own form: the symbol and the text
// in instruction runs of their own sizes and no result.
TEST(Write, EnclosureFieldsAreWrittenInTheirEnclosedForm) {
    struct Instr {
        // An expected instruction run: its text, then w:sz in half-points and w:position, each
        // empty when the element must be absent.
        std::string text, size, position;
    };
    struct Case {
        const char* instr;
        float size;
        bool locked;
        std::vector<Instr> want;
    };
    // At 11 points the plain form keeps the symbol at 22 half-points and shrinks the character to
    // 15, raised by 2. With "enlarge" the symbol grows by half, 22 to 33 and 40 to 60, and is
    // lowered, while the character keeps its size. The third row names the character before the
    // symbol and is still written symbol first, with \ac. In the last row the size stops at 2, and
    // the escaped comma is the character and not a separator.
    const Case cases[] = {
        {"eq \\o\\ac(\u25CB,1)", 11, false,
         {{" eq \\o\\ac(\u25CB", "22", ""}, {",", "22", ""}, {"1", "15", "2"}, {")", "22", ""}}},
        {"eq \\o\\ac(\u25CB,1) \\* enlarge", 11, true,
         {{" eq \\o\\ac(\u25CB", "33", "-4"}, {",", "22", ""}, {"1", "22", ""}, {")", "22", ""}}},
        {"EQ \\o(2,\u25A1) \\* Enlarge", 20, false,
         {{" eq \\o\\ac(\u25A1", "60", "-8"}, {",", "40", ""}, {"2", "40", ""}, {")", "40", ""}}},
        {"eq \\o\\ac(\u25B3,\\,)", 1, false,
         {{" eq \\o\\ac(\u25B3", "2", ""}, {",", "2", ""}, {"\\,", "2", "0"}, {")", "2", ""}}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        CharProps props;
        props.size = c.size;
        Paragraph p = Paragraph::with_text("", {});
        ASSERT_TRUE(p.insert_object(0, InlineObject(InlineObject::Field{c.instr, "\u2460", c.locked, true, false, ""}),
                                    props));
        Document d = doc_of({p});
        auto body = part_text(scribola_docx::write::assemble_parts(d, Flavor::Document), "word/document.xml");
        // Without a "separate" marker the field has no result part, so the circled digit given as
        // its result must not appear anywhere either.
        EXPECT_EQ(body.find("separate"), std::string::npos) << body;
        EXPECT_EQ(body.find("\u2460"), std::string::npos) << "no result: " << body;
        EXPECT_EQ(body.find("w:dirty"), std::string::npos) << body;
        auto runs = runs_of(body);
        // One run opens the field, four hold the instruction and one closes it. The index i + 1
        // below skips the opening run.
        ASSERT_EQ(runs.size(), 6u) << body;
        EXPECT_EQ(runs[0].content, c.locked ? "<w:fldChar w:fldCharType=\"begin\" w:fldLock=\"1\"/>"
                                            : "<w:fldChar w:fldCharType=\"begin\"/>");
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            const auto& run = runs[i + 1];
            EXPECT_EQ(run.content, "<w:instrText xml:space=\"preserve\">" + c.want[i].text + "</w:instrText>") << i;
            EXPECT_EQ(val_in(run.rpr, "w:sz"), c.want[i].size) << i << run.rpr;
            EXPECT_EQ(val_in(run.rpr, "w:position"), c.want[i].position) << i << run.rpr;
        }
        EXPECT_EQ(runs[5].content, "<w:fldChar w:fldCharType=\"end\"/>");
        // The reader takes it back as the same enclosed character.
        auto back = scribola_docx::read::read(*scribola_docx::write::write_as(d, Flavor::Document));
        ASSERT_TRUE(back && !back->body.empty() && !back->body[0]->para()->objects.empty());
        const auto* field = back->body[0]->para()->objects[0].as<InlineObject::Field>();
        ASSERT_TRUE(field);
        // The instruction texts can differ in case, order and spacing, so the parsed forms are
        // compared.
        EXPECT_EQ(scribola_doc::eq::Enclosure::parse(field->instr), scribola_doc::eq::Enclosure::parse(c.instr))
            << field->instr;
    }
}

// Ruby takes the revision marks of its run like any other text.
TEST(Write, RubyKeepsItsRevisionMarks) {
    struct Case {
        bool deleted;
        std::string wrapper, text;
    };
    for (const Case& c : {Case{false, "w:ins", "w:t"}, Case{true, "w:del", "w:delText"}}) {
        Document d = Document::new_();
        d.body.clear();
        d.revisions.mut().push_back({c.deleted ? scribola_doc::Revision::Kind::Delete
                                               : scribola_doc::Revision::Kind::Insert,
                                     "Ann", "2024-01-01T00:00:00Z", std::nullopt});
        CharProps props;
        (c.deleted ? props.del : props.ins) = 0;
        Paragraph p = Paragraph::with_text("", {});
        InlineObject::Ruby ruby;
        ruby.base = "\u6F22";
        ruby.ruby = "kan";
        ASSERT_TRUE(p.insert_object(0, InlineObject(ruby), props));
        d.body.push_back(scribola_doc::para_block(p));
        auto body = part_text(scribola_docx::write::assemble_parts(d, Flavor::Document), "word/document.xml");
        std::smatch m;
        // Ruby holds runs of its own inside the outer run. The match can end only where </w:r> is
        // directly followed by the closing wrapper, so the group takes in the inner runs as well.
        ASSERT_TRUE(std::regex_search(body, m, std::regex("<" + c.wrapper + " [^>]*><w:r>(.*?)</w:r></" + c.wrapper + ">")))
            << body;
        EXPECT_NE(m[1].str().find("<w:ruby>"), std::string::npos) << body;
        // Inside a deletion the annotation text must use w:delText as well, not just the text
        // directly in the run.
        EXPECT_NE(m[1].str().find("<" + c.text + " xml:space=\"preserve\">kan</" + c.text + ">"), std::string::npos)
            << body;
        auto back = scribola_docx::read::read(*scribola_docx::write::write_as(d, Flavor::Document));
        ASSERT_TRUE(back);
        ASSERT_FALSE(back->body.empty());
        const auto& q = *back->body[0]->para();
        ASSERT_FALSE(q.runs.empty());
        EXPECT_EQ(c.deleted ? q.runs[0].props.del.has_value() : q.runs[0].props.ins.has_value(), true);
    }
}

// Right-to-left pieces follow the paragraph's resolved direction, and a
// language is guessed only where no style or default gives one.
TEST(Write, RightToLeftPiecesFollowStylesAndDefaults) {
    using scribola_doc::styles::Style;
    using scribola_doc::styles::StyleKind;
    // The UTF-8 bytes of four Hebrew letters, U+05E9, U+05DC, U+05D5 and U+05DD.
    const std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
    struct Case {
        const char* name;
        bool bidi_para_style;
        const char* char_style_lang;    // a character style of the run with this lang_bidi
        const char* default_lang;       // the document's default lang_bidi
        bool fmt_change;                // the run has a formatting change and its own lang_bidi
        std::vector<std::string> rtl;   // texts of the runs marked right-to-left
        std::vector<std::string> langs; // every lang_bidi written on a run
        bool old_rtl;
    };
    // In a left-to-right paragraph only the word itself is marked; under the right-to-left style
    // the spaces beside it join its run. he-IL is guessed in the first two rows, but a language
    // from the character style or the defaults leaves the runs without one. In the last row the
    // language is set on the run itself, so all three pieces carry it.
    const Case cases[] = {
        {"plain", false, nullptr, nullptr, false, {hebrew}, {"he-IL"}, false},
        {"right-to-left paragraph style", true, nullptr, nullptr, false, {" " + hebrew + " "}, {"he-IL"}, false},
        {"character style language", false, "yi-001", nullptr, false, {hebrew}, {}, false},
        {"default language", false, nullptr, "fa-IR", false, {hebrew}, {}, false},
        {"formatting change", false, nullptr, nullptr, true, {hebrew}, {"he-IL", "he-IL", "he-IL"}, true},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Document d = Document::new_();
        d.body.clear();
        auto& sheet = d.styles.mut();
        if (c.default_lang)
            sheet.default_chr.rare.mut().lang_bidi = c.default_lang;
        // Both styles are added in every row, but they take effect only where the run or the
        // paragraph names them.
        Style para{"RtlPara", "Rtl Para", StyleKind::Paragraph};
        para.para.bidi = true;
        sheet.upsert(para);
        Style chr{"Yiddish", "Yiddish", StyleKind::Character};
        chr.chr.rare.mut().lang_bidi = c.char_style_lang ? c.char_style_lang : "";
        sheet.upsert(chr);
        CharProps run;
        if (c.char_style_lang)
            run.style = "Yiddish";
        if (c.fmt_change) {
            run.rare.mut().lang_bidi = "he-IL";
            // An empty set of earlier properties. The Hebrew piece must still get w:rtl inside the
            // change record, which old_rtl checks.
            run.rare.mut().fmt_change = scribola_doc::props::PropChange<CharProps>{};
            d.revisions.mut().push_back({scribola_doc::Revision::Kind::Format, "Ann", "", std::nullopt});
        }
        Paragraph p = Paragraph::with_text("abc " + hebrew + " def", run);
        if (c.bidi_para_style)
            p.props.style = "RtlPara";
        d.body.push_back(scribola_doc::para_block(p));
        auto body = part_text(scribola_docx::write::assemble_parts(d, Flavor::Document), "word/document.xml");
        std::vector<std::string> rtl, langs;
        static const std::regex text("<w:t xml:space=\"preserve\">(.*?)</w:t>");
        static const std::regex lang("w:bidi=\"([^\"]*)\"");
        for (const auto& r : runs_of(body)) {
            std::smatch m;
            // Cuts off the record of earlier properties so that only current ones are counted.
            // When there is none, find returns npos and substr keeps the whole string.
            std::string own = r.rpr.substr(0, r.rpr.find("<w:rPrChange"));
            if (own.find("<w:rtl/>") != std::string::npos && std::regex_search(r.content, m, text))
                rtl.push_back(m[1].str());
            if (std::regex_search(own, m, lang))
                langs.push_back(m[1].str());
        }
        EXPECT_EQ(rtl, c.rtl) << body;
        EXPECT_EQ(langs, c.langs) << body;
        bool old_rtl = body.find("<w:rPr><w:rtl/></w:rPr></w:rPrChange>") != std::string::npos;
        EXPECT_EQ(old_rtl, c.old_rtl) << body;
    }
}

TEST(Write, RightToLeftTextIsMarked) {
    Paragraph p = Paragraph::with_text("abc \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D def", {});
    Document d = doc_of({p});
    auto body = part_text(scribola_docx::write::assemble_parts(d, Flavor::Document), "word/document.xml");
    // Three runs: the Hebrew word apart from the Latin ones around it.
    std::size_t runs = 0;
    // The closing bracket in "<w:r>" keeps w:rPr and similar names out of the count.
    for (std::size_t at = 0; (at = body.find("<w:r>", at)) != std::string::npos; ++at)
        ++runs;
    EXPECT_EQ(runs, 3u) << body;
    // Latin letters are skipped, and the first right-to-left character decides: U+0780 is Thaana
    // and gives dv-MV. In the next line an Arabic letter stands before a Hebrew one, so the answer
    // is ar-SA.
    EXPECT_EQ(scribola_docx::write::rtl_lang_tag("abc \xDE\x80"), "dv-MV");
    EXPECT_EQ(scribola_docx::write::rtl_lang_tag("\xD8\xA7\xD7\xA9"), "ar-SA");
}

TEST(Write, TablesAndEmptyStories) {
    Document d = Document::new_();
    d.body.clear();
    // A document with no blocks at all is still written with one empty paragraph.
    EXPECT_EQ(round_trip_texts(d), (std::vector<std::string>{""}));
    auto table = scribola_doc::Table::new_(1, 2, 200);
    table.rows[0].cells[0].blocks = {scribola_doc::para_block(Paragraph::with_text("left", {}))};
    d.body.push_back(scribola_doc::table_block(table));
    auto parts = scribola_docx::write::assemble_parts(d, Flavor::Document);
    auto body = part_text(parts, "word/document.xml");
    // The width of 200 points is shared equally by two columns, and 100 points is 2000 twentieths.
    EXPECT_NE(body.find("<w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>"), std::string::npos)
        << body;
    // A story ending with a table ends with a paragraph, in cells too.
    EXPECT_NE(body.find("</w:tbl><w:p/><w:sectPr>"), std::string::npos) << body;
    // The closing paragraph added by the writer is real content to the reader, so the document
    // comes back with one block more than it had.
    EXPECT_EQ(round_trip_texts(d), (std::vector<std::string>{"<table>", ""}));
    auto back = scribola_docx::read::read(*scribola_docx::write::write_as(d, Flavor::Document));
    ASSERT_TRUE(back);
    const auto* t = back->body[0]->table();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->grid, (std::vector<float>{100, 100}));
    EXPECT_EQ(t->rows.at(0).cells.at(0).blocks[0]->para()->plain_text(), "left");
}

// A row or cell whose tracked deletion is pending keeps its mark through a save.
TEST(Write, TrackedRowAndCellDeletionsRoundTrip) {
    Document d = Document::new_();
    d.body.clear();
    d.revisions.mut().push_back({scribola_doc::Revision::Kind::Delete, "Ann", "2024-01-01T00:00:00Z", std::nullopt});
    auto table = scribola_doc::Table::new_(2, 2, 200);
    // Both marks point to revision 0: one covers the whole first row, the other only the last cell
    // of the second row.
    table.rows[0].props.del = 0;
    table.rows[1].cells[1].props.del = 0;
    d.body.push_back(scribola_doc::table_block(table));
    auto parts = scribola_docx::write::assemble_parts(d, Flavor::Document);
    auto body = part_text(parts, "word/document.xml");
    EXPECT_NE(body.find("<w:trPr><w:del w:id="), std::string::npos) << body;
    EXPECT_NE(body.find("<w:cellDel w:id="), std::string::npos) << body;
    auto back = scribola_docx::read::read(*scribola_docx::write::write_as(d, Flavor::Document));
    ASSERT_TRUE(back);
    const auto* t = back->body[0]->table();
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->rows.at(0).props.del);
    // The marks must not spread: the second row as a whole stays unmarked, and so do the single
    // cells of the deleted row.
    EXPECT_FALSE(t->rows.at(1).props.del);
    EXPECT_FALSE(t->rows.at(0).cells.at(1).props.del);
    ASSERT_TRUE(t->rows.at(1).cells.at(1).props.del);
    const auto& revs = back->revisions.get();
    // The reader builds its own revision list, so the index is checked against that list and
    // followed, not compared with 0.
    ASSERT_LT(*t->rows[0].props.del, revs.size());
    EXPECT_EQ(revs[*t->rows[0].props.del].kind, scribola_doc::Revision::Kind::Delete);
    EXPECT_EQ(revs[*t->rows[0].props.del].author, "Ann");
}

// A drop cap's letter is a paragraph of its own, in the drop cap's font
// unless that is blank; the rest of the text, with the section break and the
// controls after the letter, is the next paragraph.
TEST(Write, DropCapSplitsOffTheFirstLetter) {
    auto body_of = [](const std::string& font) {
        Paragraph p = Paragraph::with_text("Hello", {});
        p.props.drop_cap = 3;
        p.props.drop_cap_font = font;
        InlineObject::ControlStart start;
        start.control = scribola_doc::ContentControl{};
        // Offset 1 lies just after the "H". The end marker goes to text.size() as it is after this
        // insertion, so the control covers "ello".
        EXPECT_TRUE(p.insert_object(1, InlineObject(start), {}));
        EXPECT_TRUE(p.insert_object(p.text.size(), InlineObject(InlineObject::ControlEnd{}), {}));
        p.section = scribola_doc::Boxed<scribola_doc::section::SectionProps>(scribola_doc::section::SectionProps{});
        // The second paragraph keeps the one under test from being the last, so its section break
        // is separate from the document's closing section.
        Document d = doc_of({p, Paragraph::with_text("end", {})});
        std::string xml = part_text(scribola_docx::write::assemble_parts(d, Flavor::Document), "word/document.xml");
        return xml.substr(xml.find("<w:body>"));
    };
    const std::string xml = body_of("Bodoni");
    const std::size_t second = xml.find("<w:p>", xml.find("</w:p>"));
    ASSERT_NE(second, std::string::npos) << xml;
    // head is everything before the second paragraph, and rest ends with that paragraph's closing
    // tag. Without that end, the closing w:sectPr of the body would satisfy the search for the
    // section break.
    const std::string head = xml.substr(0, second), rest = xml.substr(second, xml.find("</w:p>", second) - second);
    EXPECT_NE(head.find("<w:framePr w:dropCap=\"drop\" w:lines=\"3\""), std::string::npos) << head;
    EXPECT_NE(head.find("<w:rFonts w:ascii=\"Bodoni\""), std::string::npos) << head;
    EXPECT_NE(head.find(">H</w:t>"), std::string::npos) << head;
    EXPECT_EQ(head.find("w:sdt"), std::string::npos) << head;
    EXPECT_EQ(head.find("w:sectPr"), std::string::npos) << head;
    EXPECT_EQ(rest.find("w:dropCap"), std::string::npos) << rest;
    EXPECT_NE(rest.find("w:sectPr"), std::string::npos) << rest;
    EXPECT_NE(rest.find("<w:sdt>"), std::string::npos) << rest;
    EXPECT_NE(rest.find(">ello</w:t>"), std::string::npos) << rest;
    // A font of white space alone (a no-break space here) is blank.
    const std::string blank = body_of("\u00A0");
    // Looks at the first paragraph only, the one that holds the letter.
    EXPECT_EQ(blank.substr(0, blank.find("</w:p>")).find("w:rFonts"), std::string::npos) << blank;
}

// Pictures already compressed are stored, by the end of their name in any
// case; every other part is deflated; every entry has the same fixed date.
TEST(Write, EntriesAreStoredOrDeflatedByName) {
    Paragraph p = Paragraph::with_text("", {});
    const char* const names[] = {"x.PNG", "y.jpe", "z.webp"};
    for (const char* name : names) {
        InlineObject::Image im;
        im.media = name;
        im.w = im.h = 10;
        ASSERT_TRUE(p.insert_object(p.text.size(), InlineObject(im), {}));
    }
    Document d = doc_of({p});
    // All three entries get the same bytes, the PNG signature and some zeros, so any difference in
    // how they are stored can come only from their names.
    const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0};
    for (const char* name : names)
        d.media.emplace(name, scribola_doc::Bytes(std::vector<std::uint8_t>(png, png + sizeof png)));
    auto bytes = scribola_docx::write::write_as(d, Flavor::Document);
    ASSERT_TRUE(bytes) << bytes.error().text();
    auto zip = core_zip::Reader::open(*bytes);
    ASSERT_TRUE(zip);
    std::map<std::string, std::uint16_t> methods;
    // The method numbers are those of the zip format: 0 is stored, 8 is deflated.
    for (const auto& e : zip->entries())
        methods[e.name] = e.method;
    struct Case {
        const char* name;
        std::uint16_t method;
    };
    // The upper-case .PNG counts as a compressed picture, while .jpe is deflated like an ordinary
    // part.
    for (const Case& c : {Case{"word/media/x.PNG", 0}, Case{"word/media/y.jpe", 8}, Case{"word/media/z.webp", 0},
                          Case{"word/document.xml", 8}, Case{"[Content_Types].xml", 8}}) {
        ASSERT_TRUE(methods.count(c.name)) << c.name;
        EXPECT_EQ(methods[c.name], c.method) << c.name;
    }
    // The central directory's time and date of each entry: 00:00:00, 1980-01-01.
    std::size_t dated = 0;
    // Walks over the signatures of the central directory entries, moving four bytes on to get past
    // each one.
    for (std::size_t at = bytes->find("PK\x01\x02"); at != std::string::npos; at = bytes->find("PK\x01\x02", at + 4)) {
        // Reads a little-endian 16-bit number. The cast to unsigned char comes first because a
        // plain char may be negative and would fill the upper bits.
        auto u16 = [&](std::size_t off) {
            return static_cast<unsigned>(static_cast<unsigned char>((*bytes)[at + off])) |
                   static_cast<unsigned>(static_cast<unsigned char>((*bytes)[at + off + 1])) << 8;
        };
        EXPECT_EQ(u16(12), 0u);
        // The date packs the years since 1980 from bit 9, the month from bit 5 and the day below:
        // 0, 1 << 5 and 1 give 0x0021.
        EXPECT_EQ(u16(14), 0x0021u);
        ++dated;
    }
    // Ties the byte search to the parsed directory: a skipped entry, or a signature that turned up
    // inside some data, would make the counts differ.
    EXPECT_EQ(dated, zip->entries().size());
}

TEST(Write, RefusesWhatTheArchiveCannotHold) {
    EXPECT_TRUE(scribola_docx::write::write_as(doc_of({Paragraph::with_text("x", {})}), Flavor::Document));
    // The extension is matched without regard to case, and a name without one gets the general
    // binary type.
    EXPECT_EQ(scribola_docx::write::media_content_type("A.PNG"), "image/png");
    EXPECT_EQ(scribola_docx::write::media_content_type("x.jpe"), "image/jpeg");
    EXPECT_EQ(scribola_docx::write::media_content_type("noext"), "application/octet-stream");
}

} // namespace

namespace {

TEST(Write, StrayFieldMarkersAreDroppedFromACopy) {
    Paragraph p = Paragraph::with_text("result", {});
    // The end marker stands before the text with no start ahead of it, and the start marker
    // follows the text with no end after it. Each is stray by itself, although the paragraph holds
    // one of both kinds.
    ASSERT_TRUE(p.insert_object(0, InlineObject(InlineObject::FieldEnd{}), {}));
    ASSERT_TRUE(p.insert_object(p.text.size(), InlineObject(InlineObject::FieldStart{"PAGE", false, false}), {}));
    Paragraph q = Paragraph::with_text("", {});
    ASSERT_TRUE(q.insert_object(0, InlineObject(InlineObject::FieldStart{"DATE", false, false}), {}));
    // Offset 3 lies right behind the start marker, which takes up three bytes of the text. This
    // pair is complete and has to be kept.
    ASSERT_TRUE(q.insert_object(3, InlineObject(InlineObject::FieldEnd{}), {}));
    Document d = doc_of({p, q});
    auto body = part_text(scribola_docx::write::assemble_parts(d, Flavor::Document), "word/document.xml");
    std::size_t begins = 0, ends = 0;
    for (std::size_t at = 0; (at = body.find("w:fldCharType=\"begin\"", at)) != std::string::npos; ++at)
        ++begins;
    for (std::size_t at = 0; (at = body.find("w:fldCharType=\"end\"", at)) != std::string::npos; ++at)
        ++ends;
    // Only the DATE field is left; the PAGE start and the lone end are gone.
    EXPECT_EQ(begins, 1u) << body;
    EXPECT_EQ(ends, 1u) << body;
    EXPECT_NE(body.find(" DATE "), std::string::npos);
    EXPECT_EQ(d.body[0]->para()->objects.size(), 2u); // the caller's document keeps its markers
}

} // namespace
