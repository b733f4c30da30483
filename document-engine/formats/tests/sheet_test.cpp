// Workbooks as recipient lists: values as text, the row collector and the
// sheet choice, and small xlsx and ods packages made here.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "core_cfb/cfb.hpp"
#include "core_zip/zip.hpp"
#include "scribola_formats/sheet.hpp"
#include "sheet/sheet_xls.hpp"
#include "core_base/text.hpp"
#include "test_peer/locale.hpp"

using namespace scribola_formats;

namespace {

// Packs the name and data pairs into a zip in the order given and returns its bytes, which exist
// only once finish() has closed the archive. A failed add is reported but does not stop the build,
// so a test may still go on with an incomplete package.
std::string zip_of(const std::vector<std::pair<std::string, std::string>> &entries) {
    core_zip::Writer w;
    for (auto &[n, d] : entries)
        EXPECT_TRUE(w.add(n, d).ok());
    EXPECT_TRUE(w.finish().ok());
    return w.take();
}

// Common start of the relationship types; the fixtures append the last word, such as "worksheet"
// or "styles", to it.
const char *REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// An xlsx package with the sheets Adresy, Graf and Sales. With date1904 the same serials count
// from 1904. A non-empty sheet1 replaces the whole XML of the first worksheet, while an empty one
// keeps the built-in cells, so an empty part cannot be asked for this way.
std::string xlsx_fixture(bool date1904 = false, std::string sheet1 = {}) {
    std::string rels = std::string("<Relationships><Relationship Id=\"rId1\" Type=\"") + REL +
                       "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    // The targets take two forms: "worksheets/sheet1.xml" is relative to the folder of the
    // workbook part, and "/xl/worksheets/sheet2.xml" starts at the package root. The chart sheet's
    // target is not in the package at all, so Graf has to be left out by its relationship type.
    std::string wbrels = std::string("<Relationships>") + "<Relationship Id=\"r1\" Type=\"" + REL +
                         "worksheet\" Target=\"worksheets/sheet1.xml\"/>" + "<Relationship Id=\"r2\" Type=\"" +
                         REL + "chartsheet\" Target=\"chartsheets/c.xml\"/>" + "<Relationship Id=\"r3\" Type=\"" +
                         REL + "worksheet\" Target=\"/xl/worksheets/sheet2.xml\"/>" +
                         "<Relationship Id=\"r4\" Type=\"" + REL + "sharedStrings\" Target=\"sharedStrings.xml\"/>" +
                         "<Relationship Id=\"r5\" Type=\"" + REL + "styles\" Target=\"styles.xml\"/></Relationships>";
    std::string wb = std::string("<workbook xmlns:r=\"x\"><workbookPr date1904=\"") + (date1904 ? "1" : "0") +
                     "\"/><sheets><sheet name=\"Adresy\" r:id=\"r1\"/><sheet name=\"Graf\" r:id=\"r2\"/>"
                     "<sheet name=\"Sales\" r:id=\"r3\"/></sheets></workbook>";
    // Cells refer to these strings by position from 0. String 1 is split into two runs that must
    // join to "E-mail", and string 2 carries a phonetic run that must not end up in "Petr".
    std::string ss = "<sst><si><t>Jméno</t></si><si><r><t>E</t></r><r><t>-mail</t></r></si>"
                     "<si><t>Petr</t><rPh><t>ペ</t></rPh></si><si><t>Datum</t></si></sst>";
    // A cell's s attribute is a position in cellXfs: s="1" leads to the built-in date format 14,
    // and s="2" to the custom format 164, "h:mm".
    std::string st = "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"h:mm\"/></numFmts>"
                     "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/></cellXfs></styleSheet>";
    // String indexes come padded with blanks and with leading zeros. Row 2 is absent and leaves no
    // blank row. The row without a number follows row 3. ALM9 is column 1*676 + 12*26 + 13 = 1001,
    // one past the 1000 columns kept, and string 99999 does not exist, so rows 9 and 10 end up
    // empty and vanish.
    std::string s1 = "<worksheet><sheetData>"
                     "<row r=\"1\"><c r=\"A1\" t=\"s\"><v> 0 </v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                     "<c r=\"C1\" t=\"s\"><v>0000000000003</v></c></row>"
                     "<row r=\"3\"><c r=\"A3\" t=\"s\"><v>2</v></c><c r=\"C3\" s=\"1\"><v>45000</v></c></row>"
                     "<row><c t=\"inlineStr\"><is><t>Jana</t></is></c><c t=\"b\"><v>1</v></c><c s=\"2\"><v>0.5</v></c>"
                     "<c t=\"e\"><v>#N/A</v></c><c><v>0.30000000000000004</v></c></row>"
                     "<row r=\"9\"><c r=\"ALM9\"><v>1</v></c></row>"
                     "<row r=\"10\"><c r=\"A10\" t=\"s\"><v>99999</v></c></row>"
                     "</sheetData></worksheet>";
    if (!sheet1.empty())
        s1 = sheet1;
    // The XML stops inside the second row. The first row is closed and is kept, while the 8 sits
    // in a cell and a row that never end.
    std::string s2 = "<worksheet><sheetData><row><c><v>7</v></c></row><row><c><v>8</v>";
    return zip_of({{"_rels/.rels", rels},
                   {"xl/workbook.xml", wb},
                   {"xl/_rels/workbook.xml.rels", wbrels},
                   {"xl/sharedStrings.xml", ss},
                   {"xl/styles.xml", st},
                   {"xl/worksheets/sheet1.xml", s1},
                   {"xl/worksheets/sheet2.xml", s2}});
}

std::string ods_fixture() {
    std::string content =
        "<office:document-content xmlns:office=\"o\" xmlns:table=\"t\" xmlns:text=\"x\"><office:body>"
        "<office:spreadsheet><table:table table:name=\"Lidé\">"
        "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>Jméno</text:p></table:table-cell>"
        "<table:table-cell table:number-columns-repeated=\"2\"/><table:table-cell><text:p>Pozn</text:p></table:table-cell>"
        "</table:table-row>"
        "<table:table-row table:number-rows-repeated=\"1048576\"><table:table-cell/></table:table-row>"
        "<table:table-row table:number-rows-repeated=\"2\">"
        "<table:table-cell office:value-type=\"float\" office:value=\"0.1\"><text:p>0.10</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"percentage\" office:value=\"0.25\"><text:p>25%</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"date\" office:date-value=\"2024-03-05T00:00:00\"><text:p>5.3.</text:p></table:table-cell>"
        "<table:table-cell><text:p>a<text:s text:c=\"3\"/>b</text:p><text:p>c</text:p>"
        "<office:annotation><text:p>skryto</text:p></office:annotation></table:table-cell>"
        "<table:covered-table-cell><text:p>kryto</text:p></table:covered-table-cell>"
        "<table:table-cell office:value-type=\"time\" office:time-value=\"PT01H02M03.6S\"/>"
        "</table:table-row></table:table><table:table><table:table-row><table:table-cell>"
        "<text:p>druhý</text:p></table:table-cell></table:table-row></table:table>"
        "</office:spreadsheet></office:body></office:document-content>";
    // The mimetype entry is what marks the package as a spreadsheet: with the text document type
    // in its place, detect() finds no workbook.
    return zip_of({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", content}});
}

// Joins cells with "|" and ends each row with a line feed. Nothing is escaped, so a cell of two
// paragraphs shows as two lines: "a   b\nc" in an expected text is one cell, not two rows.
std::string rows_text(const sheet::RowList &rows) {
    std::string out;
    for (const auto r : rows) {
        for (std::size_t i = 0; i < r.size(); ++i)
            (out += i ? "|" : "") += r[i];
        out += "\n";
    }
    return out;
}

} // namespace

TEST(SheetValues, DatesNumbersAndIsoTexts) {
    using sheet::DateKind;
    // Letters make a date only where they are format codes. Quoted "yy" is plain text, the h of
    // "[Blue]h" stands in the second section, and a digit placeholder, as in "0 m", makes the
    // format a number. A lone "mm" means months and gives a date; beside h it means minutes. The
    // brackets of "[h]" still count as hours, unlike those of "[Red]".
    struct K {
        const char *code;
        std::optional<DateKind> want;
    } kinds[] = {{"", std::nullopt},           {"General", std::nullopt},
                 {"\"yy\"0", std::nullopt},     {"[$-409]dddd, mmmm dd, yyyy", DateKind::Date},
                 {"[Red]0.00;[Blue]h", std::nullopt}, {"mm", DateKind::Date},
                 {"0 m", std::nullopt},         {"h:mm", DateKind::Time},
                 {"[h]:mm:ss", DateKind::Time}, {"m/d/yy h:mm", DateKind::DateTime}};
    for (const auto &k : kinds)
        EXPECT_EQ(sheet::date_kind_of(k.code), k.want) << k.code;

    // The whole part of a serial is the day and the fraction is the time: 45000 is 2023-03-15, and
    // 0.75 of 24 hours is 18:00. The Date kind drops the fraction.
    EXPECT_EQ(sheet::serial_to_text(false, DateKind::Date, 45000.75), "2023-03-15");
    EXPECT_EQ(sheet::serial_to_text(false, DateKind::DateTime, 45000.75), "2023-03-15 18:00");
    EXPECT_EQ(sheet::serial_to_text(false, DateKind::Time, 0.5), "12:00");
    EXPECT_EQ(sheet::serial_to_text(true, DateKind::Date, 0), "1904-01-01");
    // 0.999999 of a day is 86399.91 seconds, which rounds to 86400, a full day, and so wraps to
    // midnight instead of showing 24:00.
    EXPECT_EQ(sheet::serial_to_text(false, DateKind::Time, 0.999999), "00:00");
    // The 1900 calendar of spreadsheets counts a 29 February 1900 that never was. Serial 60 stands
    // for it and is given as the 28th, the same as 59, so that 61 lands on 1 March and later dates
    // agree with the suite that wrote them.
    EXPECT_EQ(sheet::serial_to_text(false, DateKind::Date, 0), "1899-12-31");
    EXPECT_EQ(sheet::serial_to_text(false, DateKind::Date, 59), "1900-02-28");
    EXPECT_EQ(sheet::serial_to_text(false, DateKind::Date, 60), "1900-02-28");
    EXPECT_EQ(sheet::serial_to_text(false, DateKind::Date, 61), "1900-03-01");
    // The last day accepted is 9999-12-31, serial 2958465. A fraction just short of the next day
    // must not round the date up out of range. Below 0 and from 2958466 on there is no text at
    // all.
    EXPECT_EQ(sheet::serial_to_text(false, DateKind::Date, 2958465.99999), "9999-12-31");
    EXPECT_FALSE(sheet::serial_to_text(false, DateKind::Date, -1));
    EXPECT_FALSE(sheet::serial_to_text(false, DateKind::Date, 2958466));

    // Numbers keep 15 significant digits, so 0.1 + 0.2 loses its stray tail and gives "0.3". The
    // exponent form begins at 1e15 on the large side and below 1e-9 on the small side; the pairs
    // on either side of both borders pin them. Negative zero loses its sign.
    struct N {
        double v;
        const char *want;
    } nums[] = {{42, "42"}, {-7, "-7"}, {0.1 + 0.2, "0.3"}, {1.0 / 3, "0.333333333333333"},
                {1e15, "1E15"}, {1.5e15, "1.5E15"}, {999999999999999, "999999999999999"},
                {1e-9, "0.000000001"}, {9.99e-10, "9.99E-10"}, {-0.0, "0"},
                {1.2345678901234568e17, "1.23456789012346E17"}, {-2.5e-12, "-2.5E-12"}};
    for (const auto &n : nums)
        EXPECT_EQ(sheet::number_text(n.v), n.want) << n.want;

    // One-digit months and days are padded, seconds of zero are left out, and a time of midnight
    // is dropped altogether. A fraction of a second and a zone offset are cut off without moving
    // the time: 14:30:15.250+01:00 stays 14:30:15.
    EXPECT_EQ(sheet::iso_date_text("2024-3-5T14:30:00"), "2024-03-05 14:30");
    EXPECT_EQ(sheet::iso_date_text("2024-03-05T14:30:15.250+01:00"), "2024-03-05 14:30:15");
    EXPECT_EQ(sheet::iso_date_text("2024-03-05T00:00:00Z"), "2024-03-05");
    // The day is not held against the length of its month, so 31 February passes as written, while
    // month 13 gives nothing. An hour without minutes is not taken as a time, and the date stands
    // alone.
    EXPECT_EQ(sheet::iso_date_text("2023-02-31"), "2023-02-31");
    EXPECT_EQ(sheet::iso_date_text("+2024-01-02"), "2024-01-02");
    EXPECT_EQ(sheet::iso_date_text("2024-01-02T12"), "2024-01-02");
    EXPECT_FALSE(sheet::iso_date_text("2024-13-01"));
    EXPECT_FALSE(sheet::iso_date_text("T12:00"));
}

TEST(SheetRowsAndChoice, LimitsNamesAndFields) {
    // push_row takes a row and how many times it repeats. Trailing blank cells are cut first, so a
    // blank row adds nothing even when repeated a million times, and the count is 1 + 5 = 6.
    sheet::Rows rows;
    rows.push_row({"a", "", ""}, 1);
    rows.push_row({"", ""}, 1000000);
    rows.push_row({"x"}, 5);
    EXPECT_EQ(rows.rows.size(), 6u);
    EXPECT_EQ(rows.rows[0].strings(), (sheet::Row{"a"}));
    // Setting the counter just below the limit of 2000000 cells avoids filling the list for real.
    // One cell still fits, so the next row is cut to "p", and the row after that finds no room and
    // is not added.
    rows.cells = 1999999;
    rows.push_row({"p", "q", "r"}, 1);
    EXPECT_EQ(rows.rows.back().strings(), (sheet::Row{"p"}));
    rows.push_row({"z"}, 1);
    EXPECT_EQ(rows.rows.size(), 7u);

    // An exact name wins over one that differs only in case: "Sales" picks sheet 1 although
    // "sales" comes first. Without an exact match, blanks around the name and its case are
    // ignored.
    std::vector<std::string> names{"sales", "Sales"};
    EXPECT_EQ(sheet::pick_sheet(names, sheet::SheetRef::name("Sales")).value(), 1u);
    EXPECT_EQ(sheet::pick_sheet({"Sales"}, sheet::SheetRef::name(" sales ")).value(), 0u);
    // Indexes count from 0 but the message counts from 1, so index 2 is reported as sheet 3.
    EXPECT_EQ(sheet::pick_sheet(names, sheet::SheetRef::index(2)).error(),
              "the workbook has 2 sheets; there is no sheet 3");
    EXPECT_EQ(sheet::pick_sheet({}, sheet::SheetRef::index(0)).error(), "the workbook has no sheets");
    EXPECT_EQ(sheet::pick_sheet(names, sheet::SheetRef::name("x")).error(), "no sheet named \"x\"");

    // Names are made unique from left to right, ignoring case. The blank becomes "Column 2" by its
    // position, " name " is trimmed and clashes with "Name", so it turns into "name 2", and that
    // in turn takes the name of the last field, which becomes "Name 2 2".
    EXPECT_EQ(sheet::field_names({"Name", "", " name ", "Name 2"}),
              (std::vector<std::string>{"Name", "Column 2", "name 2", "Name 2 2"}));
    // Letters are digits in base 26 counted from 1, and the index is one less: XFD is 24*676 +
    // 6*26 + 4 = 16384, so 16383. At most three letters are read, and a reference without letters
    // names no column.
    EXPECT_EQ(sheet::column_index("XFD1"), 16383u);
    EXPECT_EQ(sheet::column_index("aa3"), 26u);
    EXPECT_FALSE(sheet::column_index("ABCD1"));
    EXPECT_FALSE(sheet::column_index("12"));
    // Leading dots and case do not matter, but dots alone leave no extension to compare.
    EXPECT_TRUE(sheet::is_extension("..XLSX"));
    EXPECT_FALSE(sheet::is_extension("csv"));
    EXPECT_FALSE(sheet::is_extension("..."));
}

TEST(SheetReaders, XlsxSheetsCellsAndDates) {
    const std::string x = xlsx_fixture();
    EXPECT_EQ(sheet::detect(x), sheet::SheetKind::Xlsx);
    // Graf is gone from the list, so index 1 now means Sales. Sheet indexes count the listed
    // worksheets, not the entries of the workbook part.
    EXPECT_EQ(sheet::sheet_names(x).value(), (std::vector<std::string>{"Adresy", "Sales"}));
    auto r = sheet::read_rows(x, sheet::SheetRef::index(0));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(rows_text(r.value().rows), "Jméno|E-mail|Datum\nPetr||2023-03-15\nJana|TRUE|12:00|#N/A|0.3\n");
    auto r1904 = sheet::read_rows(xlsx_fixture(true), sheet::SheetRef::name("Adresy"));
    // The same serial 45000 comes out 1462 days later than in the 1900 calendar, as 2027-03-16
    // instead of 2023-03-15.
    EXPECT_NE(rows_text(r1904.value().rows).find("2027-03-16"), std::string::npos);
    // A part cut off in an element keeps what came before.
    auto second = sheet::read_rows(x, sheet::SheetRef::index(1));
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(rows_text(second.value().rows), "7\n");
}

// Content nested deeper than 256 elements is passed over and what follows
// it is read, in a worksheet and in a spreadsheet's content alike.
TEST(SheetReaders, ContentNestedPastTheDepthLimitIsPassedOver) {
    // 300 levels go past the limit of 256 wherever the block is put in. The closing tags matter as
    // much as the opening ones: the reader has to count them while passing over, or it would not
    // know when it is back at the level of the "after" row.
    std::string open, close;
    for (int i = 0; i < 300; ++i) {
        open += "<x>";
        close += "</x>";
    }
    const std::string x = xlsx_fixture(
        false, "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>top</t></is></c></row>" +
                   open + "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>deep</t></is></c></row>" + close +
                   "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>after</t></is></c></row></sheetData></worksheet>");
    // "deep" is a well-formed row that would be read at its normal level, so its absence shows
    // that the nesting was passed over, and "after" shows that reading did not simply stop there.
    auto xr = sheet::read_rows(x, sheet::SheetRef::index(0));
    ASSERT_TRUE(xr.ok()) << xr.error();
    EXPECT_EQ(rows_text(xr.value().rows), "top\nafter\n");
    auto cell = [](const char *text) {
        return std::string("<table:table-row><table:table-cell office:value-type=\"string\"><text:p>") + text +
               "</text:p></table:table-cell></table:table-row>";
    };
    const std::string content =
        "<office:document-content xmlns:office=\"o\" xmlns:table=\"t\" xmlns:text=\"x\"><office:body>"
        "<office:spreadsheet><table:table table:name=\"A\">" + cell("top") + open + cell("deep") + close +
        cell("after") + "</table:table></office:spreadsheet></office:body></office:document-content>";
    const std::string o =
        zip_of({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", content}});
    auto orows = sheet::read_rows(o, sheet::SheetRef::index(0));
    ASSERT_TRUE(orows.ok()) << orows.error();
    EXPECT_EQ(rows_text(orows.value().rows), "top\nafter\n");
}

TEST(SheetReaders, OdsCellsRepeatsAndKinds) {
    const std::string o = ods_fixture();
    EXPECT_EQ(sheet::detect(o), sheet::SheetKind::Ods);
    // The nameless second table is called "Sheet2" by its position, and further down that made-up
    // name can be used to choose it, in another case as well.
    EXPECT_EQ(sheet::sheet_names(o).value(), (std::vector<std::string>{"Lidé", "Sheet2"}));
    auto r = sheet::read_rows(o, sheet::SheetRef::index(0));
    ASSERT_TRUE(r.ok()) << r.error();
    // The float uses its stored value, the percentage its shown text. The space run gives three
    // blanks, a second paragraph starts after a line feed, the covered cell holds its column with
    // nothing in it, and 3.6 seconds round up to 04. The whole row comes twice for its repeat
    // count of 2.
    EXPECT_EQ(rows_text(r.value().rows), "Jméno|||Pozn\n0.1|25%|2024-03-05|a   b\nc||01:02:04\n"
                                         "0.1|25%|2024-03-05|a   b\nc||01:02:04\n");
    EXPECT_EQ(rows_text(sheet::read_rows(o, sheet::SheetRef::name("sheet2")).value().rows), "druhý\n");
}

// Cells are read into records kept from cell to cell and row to row: a
// narrow row after a wide one holds only its own cells; numbers written
// plainly pass as they are, the others as the number text writes them.
TEST(SheetReaders, OdsNumbersAndRowsOfChangingWidth) {
    auto cell = [](std::string_view text) {
        return "<table:table-cell office:value-type=\"string\"><text:p>" + std::string(text) + "</text:p></table:table-cell>";
    };
    // Spellings at the edge of a plain integer: leading zeros, signs, blanks around, exponents,
    // and 15 against 16 digits, where the number text has to shorten. "12a" is no number, so its
    // cell falls back to the text shown.
    const std::string values[] = {"007", "-0", "-42", " 12 ", "+5", "1e3", "0", "999999999999999",
                                  "1234567890123456", "-1234567890123456", "0.5", "12a"};
    std::string numbers = "<table:table-row>";
    std::string expected_numbers;
    // The C library's reader in the C locale is the reference.
    test_peer::LocaleGuard c_library("C");
    for (const auto &v : values) {
        numbers += "<table:table-cell office:value-type=\"float\" office:value=\"" + v + "\"><text:p>shown</text:p></table:table-cell>";
        std::string e = "shown";
        try {
            std::size_t used = 0;
            const double d = std::stod(v, &used);
            // stod skips blanks before a number but not after it, so one trailing blank is allowed
            // for: " 12 " has 4 characters, 3 are used, and 4 - 1 matches. For "12a" only 2 of 3
            // are used, and "shown" stays.
            if (used == v.size() - (v.back() == ' ' ? 1 : 0))
                e = sheet::number_text(d);
        } catch (const std::exception &) {
        }
        (expected_numbers += expected_numbers.empty() ? "" : "|") += e;
    }
    numbers += "</table:table-row>";
    // The expected texts are finished by now. The reading below runs with this second guard in
    // place, so a reader that parsed numbers by the process locale, as stod does, could differ
    // from them.
    test_peer::LocaleGuard users(test_peer::kUsersLocale);
    // The rows are 4, 12, 1 and 3 cells wide. After the wide row of numbers, anything left in a
    // reused record would show up behind "x" or in the blank cell between "p" and "q".
    const std::string content =
        "<office:document-content xmlns:office=\"o\" xmlns:table=\"t\" xmlns:text=\"x\"><office:body>"
        "<office:spreadsheet><table:table table:name=\"A\"><table:table-row>" + cell("Příjemce první") +
        cell("b") + cell("c") + cell("d") + "</table:table-row>" + numbers + "<table:table-row>" + cell("x") +
        "</table:table-row><table:table-row>" + cell("p") + "<table:table-cell/>" + cell("q") +
        "</table:table-row></table:table></office:spreadsheet></office:body></office:document-content>";
    const std::string o = zip_of({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", content}});
    auto r = sheet::read_rows(o, sheet::SheetRef::index(0));
    ASSERT_TRUE(r.ok()) << r.error();
    // A check by hand on the reference itself: the expected numbers come from number_text, which
    // the test would otherwise only compare with its own output. The first 21 characters end with
    // the first digit of 999999999999999.
    EXPECT_EQ(expected_numbers.substr(0, 21), "7|0|-42|12|5|1000|0|9");
    EXPECT_EQ(rows_text(r.value().rows), "Příjemce první|b|c|d\n" + expected_numbers + "\nx\np||q\n");
}

// A cell's value is found among any number of other attributes; a time of
// negative seconds is no time, and the cell shows its own text.
TEST(SheetReaders, OdsValuesAfterManyAttributesAndTimesThatAreNone) {
    // 70 attributes placed ahead of the ones that matter, so a reader that looks at a fixed number
    // of attributes would miss the value, the name, the repeat and the space count.
    std::string many;
    for (int i = 0; i < 70; ++i)
        many += " table:x" + std::to_string(i) + "=\"1\"";
    const std::string content =
        "<office:document-content xmlns:office=\"o\" xmlns:table=\"t\" xmlns:text=\"x\"><office:body>"
        "<office:spreadsheet><table:table" + many + " table:name=\"A\"><table:table-row>"
        "<table:table-cell" + many + " office:value-type=\"float\" office:value=\"3\"><text:p>tři</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"time\" office:time-value=\"PT1H-5S\"><text:p>čas</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"time\" office:time-value=\"PT1H1e30S\"><text:p>dlouho</text:p></table:table-cell>"
        "</table:table-row><table:table-row" + many + " table:number-rows-repeated=\"2\">"
        "<table:table-cell><text:p>a<text:s" + many + " text:c=\"2\"/>b</text:p></table:table-cell></table:table-row>"
        "</table:table></office:spreadsheet></office:body></office:document-content>";
    const std::string o = zip_of({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", content}});
    // A table's name, a row's repeat and a space run's count count after
    // any number of other attributes.
    auto r = sheet::read_rows(o, sheet::SheetRef::index(0));
    ASSERT_TRUE(r.ok()) << r.error();
    // Both odd durations fall back to the text of their cell: "PT1H-5S" for its negative seconds
    // and "PT1H1e30S" for seconds far beyond a time. The row still comes twice and the space run
    // still has two blanks.
    EXPECT_EQ(rows_text(r.value().rows), "3|čas|dlouho\na  b\na  b\n");
    auto names = sheet::sheet_names(o);
    ASSERT_TRUE(names.ok());
    EXPECT_EQ(names.value(), std::vector<std::string>{"A"});
}

// The repeat counts and the space count are 64-bit numbers: one past 32 bits
// still repeats (within the row, cell and space caps).
TEST(SheetReaders, OdsCountsReadAs64Bit) {
    // This is 2^32 + 1. Cut to 32 bits it would be 1, and the cell or row would come just once,
    // which the long expected texts would show at once.
    const std::string big = "4294967297";
    auto cell = [](std::string_view attrs, std::string_view text) {
        return "<table:table-cell " + std::string(attrs) + "><text:p>" + std::string(text) + "</text:p></table:table-cell>";
    };
    auto row = [](std::string_view attrs, std::string_view cells) {
        return "<table:table-row " + std::string(attrs) + ">" + std::string(cells) + "</table:table-row>";
    };
    // Builds the expected text of n copies, with the separator between them and not after the
    // last.
    auto repeated = [](std::string_view text, std::size_t n, std::string_view sep) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i)
            (out += i ? sep : "") += text;
        return out;
    };
    struct Case {
        const char *what;
        std::string rows, want;
    };
    // The expected texts give the caps: 1000 blanks, 1000 columns and 100000 rows. In the covered
    // case the repeated blanks already take up all 1000 columns, so "z" falls outside the row.
    for (const Case &c : std::vector<Case>{
             {"spaces", row("", cell("", "a<text:s text:c=\"5000000000\"/>b")), "a" + std::string(1000, ' ') + "b\n"},
             {"columns", row("", cell("table:number-columns-repeated=\"" + big + "\"", "x")),
              repeated("x", 1000, "|") + "\n"},
             {"covered columns",
              row("", "<table:covered-table-cell table:number-columns-repeated=\"" + big + "\"/>" + cell("", "z")),
              ""}, // the empty cells fill the row, and a row of empty cells is no row
             {"rows", row("table:number-rows-repeated=\"" + big + "\"", cell("", "y")),
              repeated("y\n", 100000, "")},
         }) {
        const std::string content =
            "<office:document-content xmlns:office=\"o\" xmlns:table=\"t\" xmlns:text=\"x\"><office:body>"
            "<office:spreadsheet><table:table table:name=\"A\">" + c.rows +
            "</table:table></office:spreadsheet></office:body></office:document-content>";
        auto r = sheet::read_rows(
            zip_of({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", content}}),
            sheet::SheetRef::index(0));
        ASSERT_TRUE(r.ok()) << c.what << ": " << r.error();
        EXPECT_EQ(rows_text(r.value().rows), c.want) << c.what;
    }
}

// Clock texts split into 32-bit numbers; the whole form reads each piece up
// to its first ".".
TEST(SheetValues, TimeFields) {
    using Nums = std::vector<std::uint32_t>;
    struct Case {
        std::string_view text;
        Nums fields, whole;
    };
    // A piece that is no 32-bit number is left out without a placeholder, so later ones move
    // forward: "4294967296:1" gives just 1. A plus sign is accepted; a minus, a leading blank, an
    // empty piece and a letter are not. With a fraction, "05.250" is no number for the first
    // function, while the whole form stops at the dot and reads 5.
    for (const Case &c : std::vector<Case>{
             {"10:30:05", {10, 30, 5}, {10, 30, 5}},
             {"05.250", {}, {5}},
             {"10:30:05.250", {10, 30}, {10, 30, 5}},
             {"4294967296:1", {1}, {1}},
             {"4294967295:+7", {4294967295u, 7}, {4294967295u, 7}},
             {"-1: 2::x:", {}, {}},
         }) {
        EXPECT_EQ(sheet::time_fields(c.text, ':'), c.fields) << c.text;
        EXPECT_EQ(sheet::time_fields_whole(c.text, ':'), c.whole) << c.text;
    }
    // The separator is compared first, so splitting at "." still yields three plain numbers.
    EXPECT_EQ(sheet::time_fields("1.2.3", '.'), (Nums{1, 2, 3}));
}

TEST(SheetReaders, LongCellsAreCutToTheirCap) {
    // Text keeps a cell's first 32,767 characters however many pieces it
    // arrives in; spaces, tabs, line feeds and the line feed between
    // paragraphs still go in whole after that.
    const std::string full(32767, 'a');
    // 200000 characters in as many pieces, alternating a two-byte and a one-byte character. The
    // cap of 32767 is odd, so the last character kept is the two-byte one, whole; a cap counted in
    // bytes would give another length.
    std::string pieces;
    for (int i = 0; i < 100000; ++i)
        pieces += "\xC3\x84<text:span>b</text:span>";
    // In the second case 3 blanks, a tab and a line feed go in past the cap, 32767 + 5 = 32772,
    // and both z are dropped. In the third, only the line feed between the paragraphs is added,
    // which makes 32768.
    struct Case {
        std::string paras;
        std::size_t chars;
        std::string ending;
    } cases[] = {
        {"<text:p>" + pieces + "</text:p>", 32767, "b\xC3\x84"},
        {"<text:p>" + full + "<text:s text:c=\"3\"/><text:tab/>z<text:line-break/>z</text:p>", 32772, "a   \t\n"},
        {"<text:p>" + full + "</text:p><text:p>b</text:p>", 32768, "a\n"},
    };
    for (const auto &c : cases) {
        std::string content = "<office:document-content xmlns:office=\"o\" xmlns:table=\"t\" xmlns:text=\"x\">"
                              "<office:body><office:spreadsheet><table:table><table:table-row><table:table-cell>" +
                              c.paras + "</table:table-cell></table:table-row></table:table></office:spreadsheet>"
                                        "</office:body></office:document-content>";
        auto r = sheet::read_rows(zip_of({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                                          {"content.xml", content}}),
                                  sheet::SheetRef::index(0));
        ASSERT_TRUE(r.ok()) << r.error();
        // A hard stop, since the next line takes the first cell of the first row and would reach
        // past an empty list.
        ASSERT_EQ(r.value().rows.size(), 1u);
        const std::string_view cell = r.value().rows[0][0];
        EXPECT_EQ(core_base::text::utf8_count(cell), c.chars) << c.chars;
        EXPECT_TRUE(cell.ends_with(c.ending)) << c.chars;
    }
}

TEST(SheetReaders, WhatIsNoWorkbook) {
    EXPECT_FALSE(sheet::detect("P"));
    // The opening signature of a compound file is 8 bytes long; with 7 of them the kind is not
    // decided.
    EXPECT_FALSE(sheet::detect(std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A", 7)));
    const std::string odt = zip_of({{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", "<x/>"}});
    EXPECT_FALSE(sheet::detect(odt));
    EXPECT_EQ(sheet::sheet_names(odt).error(), "not an Excel or OpenDocument spreadsheet");
    // Data starting with "PK" is tried as a zip, and the zip reader's own reason follows in the
    // brackets, so just the fixed beginning is compared.
    EXPECT_TRUE(sheet::sheet_names("PKnot a zip").error().starts_with("not a valid spreadsheet package ("));
    // The sheet is listed in the workbook, but without relationships r1 leads nowhere. Such a
    // sheet is dropped rather than reported, which leaves a valid workbook with no sheets.
    const std::string no_rels = zip_of({{"xl/workbook.xml", "<workbook><sheets><sheet name=\"a\" r:id=\"r1\"/></sheets></workbook>"}});
    EXPECT_EQ(sheet::sheet_names(no_rels).value(), std::vector<std::string>{});
    EXPECT_EQ(sheet::read_rows(no_rels, sheet::SheetRef::index(0)).error(), "the workbook has no sheets");
    // One byte more than 64 MiB, the most that is read of one entry. Blanks pack well, so the
    // archive itself stays small.
    const std::string bomb = zip_of({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                                     {"content.xml", std::string(67108865, ' ')}});
    EXPECT_EQ(sheet::sheet_names(bomb).error(), "content.xml is too large");
}

namespace {
// `zip` with the central directory record of entry `name` changed by `edit`.
std::string with_central_record(std::string zip, const std::string &name,
                                const std::function<void(std::string &, std::size_t)> &edit) {
    // A name stands in its entry's local header as well as in the central directory. The central
    // record begins 46 bytes before its name, and checking the signature there picks it out. An
    // edit must not change the length, because the zip finds its parts by offset.
    for (std::size_t at = zip.find(name); at != std::string::npos; at = zip.find(name, at + 1))
        if (at >= 46 && zip.compare(at - 46, 4, "PK\x01\x02") == 0)
            edit(zip, at - 46);
    return zip;
}
} // namespace

// An entry that is there but that the archive reader cannot open is as
// missing as one that is not there at all.
TEST(SheetReaders, AnEntryThatCannotBeOpenedIsMissing) {
    const std::string sheet = "xl/worksheets/sheet1.xml";
    const auto read = [](const std::string &zip) { return sheet::read_rows(zip, sheet::SheetRef::index(0)); };
    // Bytes 10 and 11 of the record are the compression method, low byte first; 12 is bzip2.
    const std::string bzip2 = with_central_record(xlsx_fixture(), sheet, [](std::string &z, std::size_t rec) {
        z[rec + 10] = 12;
        z[rec + 11] = 0;
    });
    EXPECT_EQ(read(bzip2).error(), sheet + " is missing");
    // Bit 0 of the flags at byte 8 marks an entry as encrypted. The other flags are kept.
    const std::string locked = with_central_record(xlsx_fixture(), sheet, [](std::string &z, std::size_t rec) {
        z[rec + 8] = static_cast<char>(z[rec + 8] | 1);
    });
    EXPECT_EQ(read(locked).error(), sheet + " is missing");
    // The worksheet itself is readable here, but the workbook's relationships name the shared
    // strings, so the reading fails instead of going on with blank cells.
    const std::string strings_locked = with_central_record(xlsx_fixture(), "xl/sharedStrings.xml",
                                                           [](std::string &z, std::size_t rec) {
                                                               z[rec + 8] = static_cast<char>(z[rec + 8] | 1);
                                                           });
    EXPECT_EQ(read(strings_locked).error(), "xl/sharedStrings.xml is missing");
    // The name follows the 46 fixed bytes, and five characters from its end stands the "1" of
    // "sheet1.xml". The directory then lists sheetX.xml, while the local header keeps the old
    // name, so an entry has to be looked up through the directory.
    const std::string gone = with_central_record(xlsx_fixture(), sheet, [&](std::string &z, std::size_t rec) {
        z[rec + 46 + sheet.size() - 5] = 'X';
    });
    EXPECT_EQ(read(gone).error(), sheet + " is missing");
}

// An entry that declares a small size but inflates past the entry limit
// still counts what was read of it: "_rels/.rels" read so, twice (for the
// kind, then for the workbook), leaves no room in the package for a 40 MiB
// worksheet.
TEST(SheetReaders, BytesOfARefusedEntryCount) {
    const std::string rels(67108865, ' ');
    // 40 MiB alone is within the limit for one entry, so the refusal below can come only from what
    // was already counted for the package.
    const std::string sheet = "<worksheet><sheetData>" + std::string(40u << 20, ' ') + "</sheetData></worksheet>";
    std::string zip = zip_of({{"_rels/.rels", rels},
                              {"xl/workbook.xml", "<workbook xmlns:r=\"x\"><sheets><sheet name=\"a\" "
                                                  "r:id=\"r1\"/></sheets></workbook>"},
                              {"xl/_rels/workbook.xml.rels",
                               std::string("<Relationships><Relationship Id=\"r1\" Type=\"") + REL +
                                   "worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
                              {"xl/worksheets/sheet1.xml", sheet}});
    // The uncompressed size takes bytes 24 to 27, low byte first. Set small, it passes a check of
    // the declared size, and the limit is met only while inflating.
    zip = with_central_record(std::move(zip), "_rels/.rels", [](std::string &z, std::size_t rec) {
        z[rec + 24] = 100; // the declared size: 100 bytes
        z[rec + 25] = z[rec + 26] = z[rec + 27] = 0;
    });
    const auto r = sheet::read_rows(zip, sheet::SheetRef::index(0));
    ASSERT_FALSE(r.ok());
    // The error names the worksheet, so the workbook part was still found after its "_rels/.rels"
    // could not be used.
    EXPECT_EQ(r.error(), "xl/worksheets/sheet1.xml is too large");
}

namespace {

// BIFF8 records made by hand: type, then the data with its length.
struct Biff {
    std::string s;
    // Appends type and length, low byte first, then the data, and returns the object. The length
    // field has 16 bits, so the data has to stay below 65536 bytes.
    Biff &rec(std::uint16_t type, std::string data) {
        auto put16 = [&](std::uint16_t v) {
            s.push_back(static_cast<char>(v & 0xFF));
            s.push_back(static_cast<char>(v >> 8));
        };
        put16(type);
        put16(static_cast<std::uint16_t>(data.size()));
        s += data;
        return *this;
    }
};
std::string le16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string le32(std::uint32_t v) { return le16(static_cast<std::uint16_t>(v)) + le16(static_cast<std::uint16_t>(v >> 16)); }
// The row, column and format position that a cell record begins with; callers append the value.
std::string cell(std::uint16_t row, std::uint16_t col, std::uint16_t xf) { return le16(row) + le16(col) + le16(xf); }
// Copies the bytes as they lie in memory, which is the order xls wants on a little-endian machine.
std::string dbl(double v) {
    std::string b(8, '\0');
    std::memcpy(b.data(), &v, 8);
    return b;
}

// One Workbook stream: the globals, then the records of its single worksheet. `late` is ready-made
// record bytes, put in after the sheet's own cells but before its end, so a test can add a cell
// out of order. With `password` an extra record appears in the globals, and its presence is enough
// for the refusal.
std::string xls_stream(bool password = false, const std::string &late = {}) {
    // Globals with a placeholder for the sheet's position, fixed up below.
    Biff g;
    g.rec(0x0809, le16(0x0600) + le16(5) + std::string(12, '\0'));
    if (password)
        g.rec(0x002F, std::string(6, '\0'));
    g.rec(0x0022, le16(0));
    // Literals with a zero byte inside are given their length, as here; without it the string
    // would end at that byte and the record would be too short.
    g.rec(0x041E, le16(164) + le16(4) + std::string("\0h:mm", 5));
    // Cells refer to these by position: 1 is the date format 14, 2 is "h:mm" through format 164,
    // and 0 and 3 are plain numbers.
    for (std::uint16_t id : {0, 14, 164, 2})
        g.rec(0x00E0, le16(0) + le16(id) + std::string(16, '\0'));
    // Shared strings: "Jméno" in two-byte units, "Ano" split over a CONTINUE
    // whose flags byte switches to one-byte characters.
    std::string sst = le32(2) + le32(2) + le16(5) + std::string("\x01", 1);
    for (char16_t c : std::u16string(u"Jméno"))
        sst += le16(c);
    // The length 3 counts characters over both records: "A" is here, and "no" follows in the next
    // one after a flags byte that is not part of the text.
    sst += le16(3) + std::string("\0A", 2);
    g.rec(0x00FC, sst);
    g.rec(0x003C, std::string("\0no", 3));
    // Remembered before the record is added, so it points at the record's header; the position
    // field lies 4 bytes on, behind type and length.
    std::size_t bound_at = g.s.size();
    g.rec(0x0085, le32(0) + std::string("\0\0", 2) + std::string("\x05\0", 2) + "Lidi\xE9"); // position patched below
    // The 2 in its type bytes sets this sheet apart from a worksheet, so it is not listed, and its
    // position can stay 0.
    g.rec(0x0085, le32(0) + std::string("\0\x02", 2) + std::string("\x04\0", 2) + "Graf");
    g.rec(0x000A, "");
    // The sheet.
    Biff sh;
    sh.rec(0x0809, le16(0x0600) + le16(0x10) + std::string(12, '\0'));
    sh.rec(0x00FD, cell(0, 0, 0) + le32(0));
    sh.rec(0x0204, cell(0, 1, 0) + le16(4) + std::string("\0Mail", 5));
    sh.rec(0x0203, cell(1, 0, 1) + dbl(45000));
    sh.rec(0x027E, cell(1, 1, 2) + le32(0x3FE00000));           // 0.5 as h:mm
    // Several packed numbers in one record, from column 5 to column 7. The low two bits of each
    // say how to read it: 0x192 is 100*4 + 2, the integer 100; 0x193 has the bit for hundredths
    // set too, so 100 becomes 1; 0xFFFFFFFE is -1 by a signed shift.
    sh.rec(0x00BD, le16(2) + le16(5) + le16(3) + le32(0x192) + le16(0) + le32(0x193) + le16(0) +
                       le32(0xFFFFFFFE) + le16(7));
    // A formula whose result is a text, which comes in a later record. The unrelated record in
    // between must not make the reader forget which cell is waiting for "abc".
    sh.rec(0x0006, cell(3, 0, 0) + std::string("\0\0\0\0\0\0", 6) + le16(0xFFFF) + std::string(6, '\0'));
    sh.rec(0x04BC, std::string(8, '\0'));
    sh.rec(0x0207, le16(3) + std::string("\0abc", 4));
    sh.rec(0x0006, cell(3, 1, 0) + std::string("\x02\0\x07\0\0\0", 6) + le16(0xFFFF) + std::string(6, '\0'));
    sh.rec(0x0205, cell(3, 2, 0) + std::string("\x2A\x01", 2));
    sh.rec(0x00FD, cell(3, 3, 0) + le32(1));
    // There is no string 99, so the cell stays blank and is cut from the end of its row.
    sh.rec(0x00FD, cell(3, 4, 0) + le32(99));
    // Column index 1000 is the first one past the limit, and as the only cell of its row it leaves
    // no row behind.
    sh.rec(0x0203, cell(4, 1000, 0) + dbl(1));
    sh.s += late;
    // A nested part with its own beginning and end inside the sheet. Its 9 must not be read, and
    // its end record must not be taken for the sheet's, or 3.25 in row 7 would be lost.
    sh.rec(0x0809, le16(0x0600) + le16(0x20) + std::string(12, '\0'));
    sh.rec(0x0203, cell(6, 0, 0) + dbl(9));
    sh.rec(0x000A, "");
    sh.rec(0x0203, cell(7, 0, 0) + dbl(3.25));
    sh.rec(0x000A, "");
    std::string stream = g.s + sh.s;
    std::string pos = le32(static_cast<std::uint32_t>(g.s.size()));
    // The sheet starts right after the globals, so their size is its position. The replacement has
    // the same 4 bytes, which keeps the offsets valid.
    stream.replace(bound_at + 4, 4, pos);
    return stream;
}

std::string xls_fixture(bool password = false, const std::string &late = {}) {
    core_cfb::Writer w;
    EXPECT_TRUE(w.add_stream("Workbook", xls_stream(password, late)).ok());
    return w.finish().value();
}

} // namespace

TEST(SheetReaders, XlsRecordsStringsAndRefusals) {
    const std::string x = xls_fixture();
    EXPECT_EQ(sheet::detect(x), sheet::SheetKind::Xls);
    EXPECT_EQ(sheet::sheet_names(x).value(), (std::vector<std::string>{"Lidi\xC3\xA9"}));
    auto r = sheet::read_rows(x, sheet::SheetRef::index(0));
    ASSERT_TRUE(r.ok()) << r.error();
    // Row 2 starts with five blanks since its first number is in column 5. The rows with no kept
    // cells leave no line, so 3.25 follows straight after the row of "abc".
    EXPECT_EQ(rows_text(r.value().rows),
              "Jm\xC3\xA9no|Mail\n2023-03-15|12:00\n|||||100|1|-1\nabc|#DIV/0!|#N/A|Ano\n3.25\n");
    EXPECT_EQ(sheet::read_rows(xls_fixture(true), sheet::SheetRef::index(0)).error(),
              "the workbook is password-protected; remove the password in Excel (or save it as .xlsx) "
              "and select it again");
    core_cfb::Writer book;
    ASSERT_TRUE(book.add_stream("Book", "x").ok());
    EXPECT_EQ(sheet::sheet_names(book.finish().value()).error(),
              "this is an Excel 5.0/95 workbook, which isn't supported; save it as .xlsx (Excel "
              "Workbook) and select it again");
    core_cfb::Writer word;
    ASSERT_TRUE(word.add_stream("WordDocument", "x").ok());
    // detect() wants a workbook stream and not just a compound file. read_rows still goes as far
    // as the Excel reader, whose message says which stream was looked for.
    const std::string doc = word.finish().value();
    EXPECT_FALSE(sheet::detect(doc));
    EXPECT_EQ(sheet::read_rows(doc, sheet::SheetRef::index(0)).error(), "not an Excel workbook (no Workbook stream)");
}

// Rows whose numbers go back, and a row given twice, come out in
// order with their cells together, as from a sheet listed in order.
TEST(SheetReaders, RowsOutOfOrderComeTogetherInOrder) {
    // B5 is written twice and the later 4 replaces the 2, while A5 from the second listing joins
    // the same row. Row 2 moves ahead although it comes later in the XML.
    const std::string x = xlsx_fixture(false, "<worksheet><sheetData>"
                                              "<row r=\"5\"><c r=\"B5\"><v>2</v></c></row>"
                                              "<row r=\"2\"><c r=\"A2\"><v>1</v></c></row>"
                                              "<row r=\"5\"><c r=\"A5\"><v>3</v></c><c r=\"B5\"><v>4</v></c></row>"
                                              "</sheetData></worksheet>");
    auto r = sheet::read_rows(x, sheet::SheetRef::index(0));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(rows_text(r.value().rows), "1\n3|4\n");
    // An xls cell of the first row after the later rows.
    Biff late;
    // Lands in column 2 of the first row, after "Mail", once the records of rows 1 to 4 have gone
    // by.
    late.rec(0x0203, cell(0, 2, 0) + dbl(5));
    auto xr = sheet::read_rows(xls_fixture(false, late.s), sheet::SheetRef::index(0));
    ASSERT_TRUE(xr.ok()) << xr.error();
    EXPECT_EQ(rows_text(xr.value().rows),
              "Jm\xC3\xA9no|Mail|5\n2023-03-15|12:00\n|||||100|1|-1\nabc|#DIV/0!|#N/A|Ano\n3.25\n");
}

// A cell reference that cannot be read gives no place to its cell nor to
// the cells without a reference after it in the row; the next reference,
// or the next row, gives places again.
TEST(SheetReaders, RowAndCellReferencesGiveEachCellItsPlace) {
    // "1A" has no leading letters and AAAA has too many, so neither gives a column. Row 1
    // therefore keeps nothing, C2 sets the place again and the 4 follows in D. The unnumbered row
    // starts afresh in column A.
    const std::string x = xlsx_fixture(false, "<worksheet><sheetData>"
                                              "<row r=\"1\"><c r=\"1A\"><v>1</v></c><c><v>2</v></c></row>"
                                              "<row r=\"2\"><c r=\"AAAA2\"><v>1</v></c><c><v>2</v></c>"
                                              "<c r=\"C2\"><v>3</v></c><c><v>4</v></c></row>"
                                              "<row><c><v>5</v></c></row>"
                                              "</sheetData></worksheet>");
    auto r = sheet::read_rows(x, sheet::SheetRef::index(0));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(rows_text(r.value().rows), "||3|4\n5\n");
    // Row numbers are 64-bit: one past 32 bits sorts after row 5.
    const std::string wide = xlsx_fixture(false, "<worksheet><sheetData>"
                                                 "<row r=\"4294967296\"><c><v>1</v></c></row>"
                                                 "<row r=\"5\"><c><v>2</v></c></row>"
                                                 "</sheetData></worksheet>");
    auto w = sheet::read_rows(wide, sheet::SheetRef::index(0));
    ASSERT_TRUE(w.ok()) << w.error();
    EXPECT_EQ(rows_text(w.value().rows), "2\n1\n");
}

// A cell counts against the cell limit once, however often it is written.
TEST(SheetReaders, XlsStoresCountAgainstTheCellLimit) {
    sheet::RowGrid rows(true);
    // The store writes into the grid it is given, so the result is taken from `rows` and not from
    // the store.
    sheet::xls::CellStore store{rows};
    store.put(0, 0, "a");
    store.put(0, 0, "b");
    EXPECT_EQ(store.cells, 1u);
    // Room for two more cells. "c" takes the first, "d" replaces it at no cost, "e" takes the
    // last, and "f" is refused without opening row 1.
    store.cells = 1999998;
    store.put(0, 1, "c");
    store.put(0, 1, "d");
    store.put(0, 2, "e");
    store.put(1, 0, "f");
    EXPECT_EQ(store.cells, 2000000u);
    EXPECT_EQ(rows_text(rows.finish()), "b|d|e\n");
}

// A text refused for the byte budget is not stored and opens no row.
TEST(SheetReaders, XlsTextOverTheByteBudgetOpensNoRow) {
    sheet::RowGrid rows(true);
    sheet::xls::CellStore store{rows};
    store.put(0, 0, "a");
    // The byte budget of 64 MiB is marked as used up, so even one more character is too much. The
    // row count is checked before finish(), to show that the refused texts did not open rows that
    // finish() might then drop.
    store.bytes = 67108864;
    store.put(1, 0, "b");
    store.put(2, 0, "c");
    EXPECT_EQ(rows.size(), 1u);
    EXPECT_EQ(store.cells, 1u);
    EXPECT_EQ(rows_text(rows.finish()), "a\n");
}

// The Workbook stream read where its sectors lie, records straddling them
// included, gives what the stream read whole gives.
TEST(SheetReaders, XlsStreamInRunsReadsAsWhole) {
    const std::string stream = xls_stream();
    // Runs of 1, 3 and 5 bytes cut through record headers, numbers and characters at ever
    // different places; 512 is a usual sector size. The runs are views into `stream`, which has to
    // outlive them.
    for (std::size_t run : {1u, 3u, 5u, 512u}) {
        std::vector<std::string_view> runs;
        for (std::size_t at = 0; at < stream.size(); at += run)
            runs.push_back(std::string_view(stream).substr(at, run));
        auto split = sheet::xls::read_globals(sheet::xls::Stream::of_runs(runs));
        auto whole = sheet::xls::read_globals(sheet::xls::Stream::owned(stream));
        ASSERT_TRUE(split.ok() && whole.ok());
        EXPECT_EQ(split.value().sheets, whole.value().sheets) << run;
        EXPECT_EQ(split.value().strings, whole.value().strings) << run;
        EXPECT_EQ(split.value().xf_kinds, whole.value().xf_kinds) << run;
        // Compares with the known strings as well, since two readings that fail in the same way
        // would still equal each other.
        EXPECT_EQ(split.value().strings, (std::vector<std::string>{"Jm\xC3\xA9no", "Ano"}));
    }
}
