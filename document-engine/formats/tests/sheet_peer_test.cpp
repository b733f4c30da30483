// Workbooks made by the office suite from a committed flat ODS (two sheets,
// Czech text, numbers, booleans, dates, times, repeated and empty cells):
// its xlsx, ods and xls read as the suite's own CSV of each sheet reads,
// with times as our rules write them, blank rows and trailing blank cells
// left out, and (for .xls, where its CSV shows 1 and 0) booleans as
// numbers. The suite runs as a black box.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "scribola_formats/sheet.hpp"

namespace {

namespace fs = std::filesystem;

std::string sp_read(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// The rows of a CSV text: quoted fields, doubled quotes, blank rows and
// trailing blank cells left out; "02:30:00 PM" as "14:30".
std::vector<scribola_formats::sheet::Row> csv_rows(const std::string &text) {
    std::vector<scribola_formats::sheet::Row> rows;
    scribola_formats::sheet::Row row;
    std::string cell;
    bool quoted = false;
    auto end_cell = [&] {
        int h, m, s;
        char ap[3] = {};
        if (std::sscanf(cell.c_str(), "%2d:%2d:%2d %2s", &h, &m, &s, ap) == 4 && cell.size() == 11) {
            h = h % 12 + (std::string(ap) == "PM" ? 12 : 0);
            char buf[16];
            if (s)
                std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, m, s);
            else
                std::snprintf(buf, sizeof buf, "%02d:%02d", h, m);
            cell = buf;
        }
        row.push_back(std::move(cell));
        cell.clear();
    };
    auto end_row = [&] {
        end_cell();
        while (!row.empty() && row.back().empty())
            row.pop_back();
        if (!row.empty())
            rows.push_back(std::move(row));
        row.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell.push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell.push_back(c);
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            end_cell();
        } else if (c == '\n') {
            end_row();
        } else if (c != '\r') {
            cell.push_back(c);
        }
    }
    if (!cell.empty() || !row.empty())
        end_row();
    return rows;
}

// The office suite's CSV writes numbers and truth values in the words of its
// locale: the reference is its C locale's.
bool office(const fs::path &dir, const std::string &format, const fs::path &file, const fs::path &out) {
    std::string cmd = "cd '" + dir.string() + "' && LC_ALL=C.UTF-8 timeout 180 soffice -env:UserInstallation=file://" +
                      (dir / "profile").string() + " --headless --convert-to '" + format + "' --outdir '" +
                      out.string() + "' '" + file.string() + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

} // namespace

TEST(PeerSheets, OfficeWorkbooksReadAsTheirCsv) {
    if (std::system("command -v soffice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "LibreOffice makes the workbooks and their CSV";
    const fs::path dir = fs::temp_directory_path() / ("sevo-sheet-peer-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path fods = dir / "prijemci.fods";
    fs::copy_file(fs::path(SHEET_TEST_DATA) / "recipients.fods", fods);
    const std::pair<const char *, const char *> kinds[] = {
        {"xlsx", "xlsx"}, {"ods", "ods"}, {"xls", "xls:MS Excel 97"}};
    for (auto [ext, filter] : kinds)
        ASSERT_TRUE(office(dir, filter, fods, dir / "made")) << ext;
    // One CSV per sheet of every workbook, as the suite reads each file.
    const std::string csv = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1";
    for (auto [ext, filter] : kinds) {
        const fs::path book = dir / "made" / (std::string("prijemci.") + ext);
        const fs::path out = dir / (std::string("csv-") + ext);
        ASSERT_TRUE(office(dir, csv, book, out)) << ext;
        const std::string bytes = sp_read(book);
        auto names = scribola_formats::sheet::sheet_names(bytes);
        ASSERT_TRUE(names.ok()) << ext << ": " << names.error();
        EXPECT_EQ(names.value(), (std::vector<std::string>{"Adresy", "Druhý list"})) << ext;
        for (std::uint32_t i = 0; i < names.value().size(); ++i) {
            auto rows = scribola_formats::sheet::read_rows(bytes, scribola_formats::sheet::SheetRef::index(i));
            ASSERT_TRUE(rows.ok()) << ext << ": " << rows.error();
            auto expected = csv_rows(sp_read(out / ("prijemci-" + names.value()[i] + ".csv")));
            auto ours = rows.value().rows.unpacked();
            // The suite's CSV of its own .xls shows booleans as 1 and 0.
            if (std::string_view(ext) == "xls")
                for (auto *rs : {&ours, &expected})
                    for (auto &row : *rs)
                        for (auto &c : row)
                            c = c == "TRUE" ? "1" : c == "FALSE" ? "0" : c;
            EXPECT_EQ(ours, expected) << ext << " sheet " << names.value()[i];
        }
        auto by_name = scribola_formats::sheet::read_rows(bytes, scribola_formats::sheet::SheetRef::name(" druhý list "));
        ASSERT_TRUE(by_name.ok()) << ext;
        EXPECT_EQ(by_name.value().rows.unpacked(), (std::vector<scribola_formats::sheet::Row>{{"Pole"}, {"42"}})) << ext;
        auto first = scribola_formats::sheet::read_rows(bytes, scribola_formats::sheet::SheetRef::index(0));
        ASSERT_TRUE(first.ok() && !first.value().rows.empty());
        EXPECT_EQ(scribola_formats::sheet::field_names(first.value().rows[0].strings()), (std::vector<std::string>{
                      "Jméno", "Příjmení", "E-mail", "Částka", "Aktivní", "Datum", "Čas"}));
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}
