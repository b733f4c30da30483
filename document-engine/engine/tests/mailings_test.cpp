// Mail merge on real sessions: the delimited-text reader, loading limits,
// the filter and sort, merge fields with their preview and rules, Finish &
// Merge, envelopes and labels.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "jsonkit/write.hpp"
#include "mailings/handlers.hpp"
#include "scribola_engine/session.hpp"
#include "support.hpp"

namespace mailings_test {

using namespace scribola_engine;
using scribola_doc::Document;
using scribola_doc::Paragraph;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using session::Selection;
using session::Session;
using support::J;
using support::run_error;
using support::run_ok;
namespace mm = cmd::mailings;

namespace {

// Amounts are picked so that number and text order differ: 10, 99.5, 120 as numbers, but 10, 120,
// 99.5 as text. Two records share Brno, and the last names are out of order, so filters and sorts
// leave visible traces. Many expected texts below depend on these rows and their order.
constexpr const char* PEOPLE = "First Name,Last_Name,City,Amount\n"
                               "Ann,Lee,Brno,99.5\n"
                               "Bob,Novak,Praha,120\n"
                               "Cyril,Adams,Brno,10\n";

// Blocks that are not paragraphs, such as tables, are passed over, so the result can be shorter
// than the body. A page break shows as \f within its paragraph's text.
std::vector<std::string> body_texts(const Document& d) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < d.body.size(); ++i)
        if (const Paragraph* p = d.body[i]->para())
            out.push_back(p->plain_text());
    return out;
}

// The object is built directly rather than from JSON text, so line ends and quotes in the list
// need no escaping.
jsonkit::Value csv_args(std::string_view csv) {
    jsonkit::Object o;
    o.push("csv", std::string(csv));
    return jsonkit::Value(std::move(o));
}

} // namespace

TEST(MailMergeCsv, DelimiterQuotesAndBlankLines) {
    using R = std::vector<mm::Record>;
    // The header line settles the delimiter. With one comma and one semicolon in "a,b;c" the
    // semicolon wins; "Name" has neither, so the comma in "Smith, John" stays text. Delimiters
    // inside quotes do not count, which is why "a,b,c";d splits at the semicolon. Quoted cells may
    // hold line ends and doubled quotes, text after a closing quote joins its cell, and CR, LF and
    // CRLF all end a record. A row whose cells are all empty, such as ",,", is dropped like a
    // blank line.
    struct Case {
        const char* text;
        R want;
    } cases[] = {
        {"a,b;c\nx,y;z\n", {{"a,b", "c"}, {"x,y", "z"}}},
        {"Name\nSmith, John\n", {{"Name"}, {"Smith, John"}}},
        {"\"a,b,c\";d\n1;2\n", {{"a,b,c", "d"}, {"1", "2"}}},
        {"h\n\"two\nlines \"\"q\"\"\"\n", {{"h"}, {"two\nlines \"q\""}}},
        {"a,b\r\n\r\n,,\r1,2\r", {{"a", "b"}, {"1", "2"}}},
        {"\"ab\"c,d\n", {{"abc", "d"}}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(mm::parse_csv(c.text), c.want) << c.text;
    }
    // As text "9" would follow "10", so this holds only if both are compared as numbers. The next
    // checks put numbers before words and an empty value before text, and show that spaces around
    // a number and a trailing ".0" make no difference.
    EXPECT_LT(mm::compare_values("9", "10"), 0);
    EXPECT_LT(mm::compare_values("10", "abc"), 0);
    EXPECT_LT(mm::compare_values("", "a"), 0);
    EXPECT_EQ(mm::compare_values(" 5 ", "5.0"), 0);
}

TEST(MailMergeRecipients, SheetNamesMatchExactlyThenTrimmedInAnyAsciiCase) {
    namespace mm = cmd::mailings;
    // Three spellings differ only in ASCII case, and the exact one stands last, so a search that
    // folded case from the start would stop at "Sales".
    const std::vector<std::string> names{"Sales", "SALES", "\u00FCber", "sales"};
    EXPECT_EQ(mm::find_sheet(names, "sales"), std::optional<std::string>("sales"));
    // The spaces rule out an exact match. The trimmed search then takes the first name equal
    // without regard to case, "Sales", even though "sales" further on matches letter for letter.
    EXPECT_EQ(mm::find_sheet(names, "  sales "), std::optional<std::string>("Sales"));
    // Only ASCII letters are folded, so a capital Ü does not find ü.
    EXPECT_EQ(mm::find_sheet(names, "\u00DCBER"), std::nullopt);
    EXPECT_EQ(mm::find_sheet(names, "\u00FCber"), std::optional<std::string>("\u00FCber"));
    EXPECT_EQ(mm::find_sheet({}, "x"), std::nullopt);
}

TEST(MailMergeRecipients, LoadNamesFieldsAndCutsAtTheLimitsSilently) {
    Session s(Document::from_text("x\n"));
    // Field names must be unique without regard to case, so the second "name" gets a number, and
    // the empty third header is named after its position.
    const auto r = run_ok(s, "mailings.recipients", csv_args("Name,name,\n1,2,3\n"));
    EXPECT_EQ(jsonkit::to_string(r), R"({"fields":["Name","name 2","Column 3"],"records":1})");
    EXPECT_TRUE(s.last_error.empty());
    EXPECT_EQ(run_error(s, "mailings.recipients", csv_args("")), "the recipient list is empty");
    EXPECT_EQ(run_error(s, "mailings.recipients", J(R"({"rows": [[1]]})")),
              "bad parameters: `fields` is required when `rows` are arrays");
    // Rows given as objects need no `fields`, since their keys supply the names. The number
    // becomes the text "1" and null an empty cell.
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "mailings.recipients", J(R"({"rows": [{"A": 1, "B": null}]})"))),
              R"({"fields":["A","B"],"records":1})");
    EXPECT_EQ(s.mail_merge.records[0], (mm::Record{"1", ""}));
    // Past the limits the list is cut without a word.
    s.last_error.clear();
    // One header line and 100003 records go in; the last three are dropped and the error text
    // stays empty.
    std::string big = "h\n";
    for (int i = 0; i < 100003; ++i)
        big += "v" + std::to_string(i) + "\n";
    EXPECT_EQ(run_ok(s, "mailings.recipients", csv_args(big)).get("records")->get_number().u64(), 100000u);
    EXPECT_EQ(s.last_error, "");
    // 1002 headers with no record under them. A list with a header alone still loads, and its
    // fields are cut to 1000.
    std::string wide;
    for (int i = 0; i < 1002; ++i)
        wide += (i ? "," : "") + std::string("f") + std::to_string(i);
    EXPECT_EQ(run_ok(s, "mailings.recipients", csv_args(wide + "\n")).get("fields")->get_array().size(), 1000u);
    EXPECT_EQ(s.last_error, "");
    jsonkit::Array many;
    // Each row brings a key of its own, so the fields gathered over all the rows would number
    // 1002. This reaches the field limit by way of the rows rather than a header line.
    for (int i = 0; i < 1002; ++i) {
        jsonkit::Object row;
        row.push("f" + std::to_string(i), jsonkit::Value(i));
        many.push_back(jsonkit::Value(std::move(row)));
    }
    jsonkit::Object rows;
    rows.push("rows", jsonkit::Value(std::move(many)));
    EXPECT_EQ(run_ok(s, "mailings.recipients", jsonkit::Value(std::move(rows))).get("fields")->get_array().size(), 1000u);
    EXPECT_EQ(s.last_error, "");
}

TEST(MailMergeRecipients, FilterAndSortChooseTheRecordsThatMerge) {
    Session s(Document::from_text("x\n"));
    run_ok(s, "mailings.recipients", csv_args(PEOPLE));
    // A rule without `join` is joined by AND. Ann passes with Brno and 99.5 > 50; Bob fails on the
    // city but comes in by OR, as "Novak" contains "ova"; Cyril has Brno, but 10 is not over 50
    // and "Adams" does not match. Field names, operators and joins are taken in any case, the join
    // may have spaces around it, and `comparison` stands in for `op`.
    const auto r = run_ok(s, "mailings.filterRecipients",
                          J(R"({"rules": [{"field": "city", "op": "Equal", "value": "Brno"},
                                          {"field": "amount", "op": "greater-than", "value": 50},
                                          {"field": "last_name", "comparison": "contains", "value": "OVA", "join": " OR "}],
                                "sort": [{"field": "last_name", "descending": true}]})"));
    EXPECT_EQ(r.get("records")->get_number().u64(), 2u);
    // The answer gives the field as the list spells it, not as the rule did.
    EXPECT_EQ(r.get("rules")->get(0)->get("field")->get_string(), "City");
    std::vector<std::string> order;
    // The session's records are now just the chosen ones in sorted order, so an index into them is
    // a place in the merge, not in the loaded list.
    for (const auto& rec : s.mail_merge.records)
        order.push_back(rec[1]);
    EXPECT_EQ(order, (std::vector<std::string>{"Novak", "Lee"}));
    EXPECT_EQ(run_error(s, "mailings.filterRecipients", J(R"({"rules": [{"field": "Nope"}]})")),
              "bad parameters: no field named `Nope` in the recipient list");
    // {} clears rules and sort keys.
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "mailings.filterRecipients", support::NONE)),
              R"({"records":3,"of":3,"rules":[],"sort":[]})");
    // The loaded list outlives the filter: Cyril counts again and the original order is back.
    EXPECT_EQ(s.mail_merge.records[0][0], "Ann");
}

TEST(MailMergeFields, PreviewRulesAndAddressBlock) {
    Session s(Document::from_text("Hello \n"));
    run_ok(s, "mailings.recipients", csv_args(PEOPLE));
    s.selection = Selection::caret(Pos::body(0, 6));
    run_ok(s, "mailings.insertField", J(R"({"field": "First Name"})"));
    run_ok(s, "mailings.rules", J(R"({"rule": "if", "field": "Amount", "value": "100", "then": "big", "else": "small"})"));
    const Paragraph* p = s.document.body[0]->para();
    // The name contains a space, so the instruction has to quote it.
    EXPECT_EQ(p->objects[0].as<scribola_doc::InlineObject::Field>()->instr, "MERGEFIELD \"First Name\"");
    // Before a record is previewed the merge field shows its name in guillemets, while the IF rule
    // adds nothing to the text.
    EXPECT_EQ(p->plain_text(), "Hello \u00abFirst Name\u00bb");
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "mailings.goToRecord", J(R"({"record": "+2"})"))), R"({"record":2,"of":3})");
    // The rule names no operator and so tests equality: Bob's 120 is not 100, which gives "small".
    // Ann's 99.5 gives the same below, so neither "greater" nor "less" can be the default.
    EXPECT_EQ(s.document.body[0]->para()->plain_text(), "Hello Bobsmall");
    run_ok(s, "mailings.previous", support::NONE);
    EXPECT_EQ(s.document.body[0]->para()->plain_text(), "Hello Annsmall");
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "mailings.last", support::NONE)), R"({"record":3,"of":3})");
    // Record numbers count from 1 and must be whole; a fraction is refused rather than rounded.
    EXPECT_EQ(run_error(s, "mailings.goToRecord", J(R"({"record": 2.5})")),
              "bad parameters: `record` must be a record number (1 = the first)");
    // The preview stands on record 3 at this point, so the search has to reach records before the
    // current one. "NOV" finds "Novak" whatever the case.
    EXPECT_EQ(run_ok(s, "mailings.findRecipient", J(R"({"text": "NOV"})")).get("record")->get_number().u64(), 2u);
    // These functions take an index from 0, unlike the commands, which number records from 1. The
    // list has no street or company field, and the block leaves no blank line for them.
    EXPECT_EQ(mm::address_block(s, 0), "Ann Lee\nBrno");
    EXPECT_EQ(mm::greeting_line(s, 0), "Dear Ann Lee,");
    const auto check = run_ok(s, "mailings.checkErrors", support::NONE);
    EXPECT_EQ(check.get("ok")->get_bool(), true);
    EXPECT_EQ(run_error(s, "mailings.start", J(R"({"kind": "letter"})")),
              "bad parameters: `kind` must be one of letters, emails, envelopes, labels, directory, normal");
}

// An IF rule compares as numbers only when both sides read as decimal
// numbers (inf and NaN among them); anything else compares as text.
TEST(MailMergeFields, IfRuleComparesDecimalNumbersElseText) {
    // "1e1" and "10" differ as text and match only as numbers. NaN equals nothing, itself
    // included, so "NaN" against "nan" gives "no". Hexadecimal does not count as a number: "0x10"
    // is not 16, yet it equals "0x10" as text.
    struct Case {
        const char* value;
        const char* compared;
        const char* shown;
    } cases[] = {
        {"16", "16.0", "yes"}, {"1e1", "10", "yes"},   {"+5", "5", "yes"},
        {"inf", "INF", "yes"}, {"-Infinity", "-inf", "yes"}, {"NaN", "nan", "no"},
        {"0x10", "16", "no"},  {"0x1p3", "8", "no"},  {"0x10", "0x10", "yes"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Session s(Document::from_text(""));
        run_ok(s, "mailings.recipients", csv_args(std::string("V\n") + c.value + "\n"));
        jsonkit::Object rule;
        rule.push("rule", "if");
        rule.push("field", "V");
        rule.push("value", std::string(c.compared));
        rule.push("then", "yes");
        rule.push("else", "no");
        run_ok(s, "mailings.rules", jsonkit::Value(std::move(rule)));
        // The rule shows its result only once a record is previewed. The document is otherwise
        // empty, so the paragraph's whole text is that result.
        run_ok(s, "mailings.goToRecord", J(R"({"record": 1})"));
        EXPECT_EQ(s.document.body[0]->para()->plain_text(), c.shown);
    }
}

TEST(MailMergeFinish, OneCopyPerRecordWithRulesApplied) {
    Session s(Document::from_text("Dear "));
    run_ok(s, "mailings.recipients", csv_args(PEOPLE));
    s.selection = Selection::caret(Pos::body(0, 5));
    run_ok(s, "mailings.insertField", J(R"({"field": "First Name"})"));
    run_ok(s, "mailings.finish", support::NONE);
    // The merged copies replace the session's document. A page break ends each copy but the last,
    // so no empty page follows.
    EXPECT_EQ(body_texts(s.document), (std::vector<std::string>{"Dear Ann\f", "Dear Bob\f", "Dear Cyril"}));
    EXPECT_FALSE(s.file_path.has_value());

    // A SKIPIF drops its record and leaves no page break for it; a range counts records from 1.
    Session t(Document::from_text("To "));
    run_ok(t, "mailings.recipients", csv_args(PEOPLE));
    t.selection = Selection::caret(Pos::body(0, 3));
    run_ok(t, "mailings.insertField", J(R"({"field": "Last_Name"})"));
    run_ok(t, "mailings.rules", J(R"({"rule": "SKIPIF", "field": "City", "value": "Praha"})"));
    // The refused range must leave the main document as it was, since the next call merges it.
    EXPECT_EQ(run_error(t, "mailings.finish", J(R"({"from": 2, "to": 1})")), "no records from 2 to 1 (the list has 3)");
    // The ends are brought into the list: 0 becomes 1 and 99 becomes 3. Of those three records
    // Bob's is skipped, and the answer counts the two that were merged.
    EXPECT_EQ(jsonkit::to_string(run_ok(t, "mailings.finish", J(R"({"from": 0, "to": 99})"))), R"({"records":2})");
    EXPECT_EQ(body_texts(t.document), (std::vector<std::string>{"To Lee\f", "To Adams"}));

    // NEXT consumes a record, so two records share one copy.
    Session u(Document::from_text("A B"));
    run_ok(u, "mailings.recipients", csv_args(PEOPLE));
    u.selection = Selection::caret(Pos::body(0, 1));
    run_ok(u, "mailings.insertField", J(R"({"field": "Amount"})"));
    run_ok(u, "mailings.rules", J(R"({"rule": "NEXT"})"));
    // The two insertions have moved the text after "A", so the end is asked for anew rather than
    // worked out from "A B".
    u.selection = Selection::caret(u.document.end_of(StoryRef::body()));
    run_ok(u, "mailings.insertField", J(R"({"field": "Amount"})"));
    // The kind is trimmed and read in any case. A directory runs its copies on without page
    // breaks, hence no \f in the texts below.
    run_ok(u, "mailings.start", J(R"({"kind": " Directory "})"));
    EXPECT_EQ(jsonkit::to_string(run_ok(u, "mailings.finish", support::NONE)), R"({"records":2})");
    // The first copy prints Ann's 99.5, moves on at NEXT and prints Bob's 120. The second starts
    // at Cyril's 10; its NEXT runs past the end of the list, so the last field comes out empty.
    // The count is of copies, not of records used.
    EXPECT_EQ(body_texts(u.document), (std::vector<std::string>{"A99.5 B120", "A10 B"}));
}

TEST(MailMergeFinish, MergedTextKeepsTheFieldsFormattingAndBreaksTakeTheLastRuns) {
    Session s(Document::from_text("Dear "));
    run_ok(s, "mailings.recipients", csv_args(PEOPLE));
    s.selection = Selection::caret(Pos::body(0, 5));
    run_ok(s, "mailings.insertField", J(R"({"field": "First Name"})"));
    // "Dear " takes bytes 0 to 4 and the field bytes 5 to 7, so this makes bold the field alone.
    ASSERT_TRUE(s.document.format_range(Pos::body(0, 5), Pos::body(0, 8), [](scribola_doc::CharProps& c) {
        c.bold = true;
    }).ok());
    // The paragraph ends in a run of one byte.
    scribola_doc::CharProps italic;
    italic.italic = true;
    ASSERT_TRUE(s.document.insert_text(Pos::body(0, 8), "!", italic).ok());
    run_ok(s, "mailings.finish", support::NONE);
    ASSERT_EQ(body_texts(s.document), (std::vector<std::string>{"Dear Ann!\f", "Dear Bob!\f", "Dear Cyril!"}));
    const Paragraph& first = *s.document.body[0]->para();
    // An offset here gives the formatting of the character before it. In "Dear Ann!\f" offset 5 is
    // the space, 6 the "A", 8 the last "n" and 10 the page break, so 5 and 8 test both edges of
    // the merged name.
    EXPECT_FALSE(first.props_at(5).bold);
    EXPECT_EQ(first.props_at(6).bold, std::optional<bool>(true));
    EXPECT_EQ(first.props_at(8).bold, std::optional<bool>(true));
    EXPECT_FALSE(first.props_at(8).italic);
    // The page break takes the italic run it follows.
    EXPECT_EQ(first.props_at(10).italic, std::optional<bool>(true));
}

TEST(MailMergeFinish, HeadersWithMergeFieldsMakeOneSectionPerRecord) {
    Session s(Document::from_text("Body"));
    run_ok(s, "mailings.recipients", csv_args(PEOPLE));
    const auto story = run_ok(s, "insert.header", J(R"({"text": "To "})")).get("story")->get_number().u64();
    // The field goes into the header's own story, after "To ", and the body keeps no merge field
    // at all.
    s.selection = Selection::caret(s.document.end_of(StoryRef::part(static_cast<std::uint32_t>(story))));
    run_ok(s, "mailings.insertField", J(R"({"field": "City"})"));
    // With `from` left out the range starts at the first record, so Ann and Bob are merged.
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "mailings.finish", J(R"({"to": 2})"))), R"({"records":2})");
    const auto& d = s.document;
    // The main document's header part is gone, since each record's section has a header of its
    // own.
    EXPECT_EQ(d.parts.count(static_cast<std::uint32_t>(story)), 0u);
    const auto secs = d.sections();
    ASSERT_EQ(secs.size(), 2u);
    std::vector<std::string> headers;
    // Pages of one section share its headers, so different header texts need different sections.
    // Each must name its own default header, in record order.
    for (const auto& [last, props] : secs) {
        ASSERT_TRUE(props->headers.default_);
        headers.push_back(d.plain_text(StoryRef::part(*props->headers.default_)));
    }
    EXPECT_EQ(headers, (std::vector<std::string>{"To Brno", "To Praha"}));
}

TEST(MailMergeEnvelopesLabels, SizesProductsAndFilling) {
    Session s(Document::from_text("x\n"));
    // Sizes are held as floats, and the JSON writes the nearest float to 649.1 and 459.2 in full.
    // The long side is the width.
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "mailings.envelopes", J(R"({"size": "c5"})"))),
              R"({"width":649.0999755859375,"height":459.20001220703125})");
    EXPECT_EQ(run_error(s, "mailings.envelopes", J(R"({"size": "C7"})")), "bad parameters: unknown envelope size `C7`");
    // The long side becomes the width here too: it comes from the 2000 given as height, cut to
    // 1584, and not from the 100.
    const auto clamped = run_ok(s, "mailings.envelopes", J(R"({"width": 100, "height": 2000, "return": "a\nb\nc\nd\ne\nf\ng"})"));
    EXPECT_EQ(clamped.get("width")->get_number().f64(), 1584.0);
    // Seven return lines, three empty paragraphs, three default delivery lines.
    EXPECT_EQ(s.document.body.size(), 13u);
    // With no recipient list every label on the sheet gets the same content, so all 30 count as
    // filled.
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "mailings.labels", support::NONE)),
              R"({"labels":30,"filled":30,"product":"letter-3x10"})");
    const auto* t = s.document.body[0]->table();
    ASSERT_TRUE(t);
    // Three label columns with a gap column between neighbours make five.
    EXPECT_EQ(t->grid.size(), 5u);
    EXPECT_EQ(t->rows.size(), 10u);
    run_ok(s, "mailings.recipients", csv_args(PEOPLE));
    // With a list loaded, one label is filled for each record and the rest of the sheet stays
    // empty.
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "mailings.labels", support::NONE)),
              R"({"labels":30,"filled":3,"product":"letter-3x10"})");
    // A place off the sheet is brought to the nearest label: row 12 becomes 10 and column 5
    // becomes 3. Gap columns are cells too, so the third label is cell 4 of row 9, counted from 0.
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "mailings.labels", J(R"({"single": {"row": 12, "col": 5}, "text": "Hi"})"))),
              R"({"labels":1,"filled":1,"product":"letter-3x10"})");
    const auto& last_row = s.document.body[0]->table()->rows[9];
    EXPECT_EQ(last_row.cells[4].blocks[0]->para()->text, "Hi");
    EXPECT_EQ(run_error(s, "mailings.labels", J(R"({"product": "a5"})")), "bad parameters: unknown label product `a5`");
}


// Base64 "data" is read as every other command reads it: lines wrapped and
// padding left off.
TEST(MailMergeRecipients, DataTakesWrappedAndUnpaddedBase64) {
    // "Name,City\nAda,Oslo\n"
    const std::string wrapped = "TmFtZSxD\naXR5CkFk\nYSxPc2xv\nCg==";
    // Each form gets a session of its own, so the second cannot pass on records the first one
    // loaded.
    for (const std::string& data : {wrapped, std::string("TmFtZSxDaXR5CkFkYSxPc2xvCg")}) {
        SCOPED_TRACE(data);
        Session s(Document::from_text(""));
        jsonkit::Object args;
        args.push("data", jsonkit::Value(data));
        args.push("path", jsonkit::Value("list.csv"));
        const auto r = run_ok(s, "mailings.recipients", jsonkit::Value(std::move(args)));
        EXPECT_EQ(s.mail_merge.fields, (std::vector<std::string>{"Name", "City"})) << jsonkit::to_string(r);
        EXPECT_EQ(s.mail_merge.records.size(), 1u);
    }
}

// The lowest record number a text may give is the lowest a JSON number may.
TEST(MailMergeFields, TheLowestRecordNumberGoesToTheFirst) {
    // This is the least signed 64-bit integer. Negating it, or taking 1 from it to get an index,
    // would overflow, so it has to be brought into the list's range before such arithmetic.
    Session s(Document::from_text("Hello \n"));
    run_ok(s, "mailings.recipients", csv_args(PEOPLE));
    for (const char* record : {R"({"record": "-9223372036854775808"})", R"({"record": -9223372036854775808})"}) {
        SCOPED_TRACE(record);
        EXPECT_EQ(jsonkit::to_string(run_ok(s, "mailings.goToRecord", J(record))), R"({"record":1,"of":3})");
    }
}

} // namespace mailings_test
