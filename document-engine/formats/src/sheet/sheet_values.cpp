// Cell values as the text a spreadsheet shows by default, independent of
// the locale: numbers to 15 significant digits, ISO dates, 24-hour times;
// the row collector whose limits bound every workbook reader; the choice of
// sheet.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unicode/uchar.h>

#include "core_base/number.hpp"
#include "core_base/text.hpp"
#include "scribola_formats/sheet.hpp"
#include "scribola_formats/values.hpp"

namespace scribola_formats::sheet {

namespace {

namespace tx = core_base::text;

// Only push_row enforces these three limits. They also keep the cell and text offsets that RowList
// narrows to 32 bits well within range for rows that arrive that way.
constexpr std::size_t MAX_ROWS = 100000;
constexpr std::size_t MAX_CELLS = 2000000;
constexpr std::size_t MAX_BYTES = 67108864;

// The width is a minimum: a longer number is printed in full. A minus sign would use up one of the
// padded places, which is why date_text negates a negative year first and writes the sign itself.
std::string pad(std::int64_t v, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(v));
    return buf;
}

// The civil date of a day count from 1970-01-01 (proleptic Gregorian).
void civil(std::int64_t z, std::int64_t &y, unsigned &m, unsigned &d) {
    // Moves day zero to 0000-03-01. With years starting in March the leap day falls last, so month
    // lengths follow one formula. Day 0 becomes 719468, which is era 4, year 369 of that era and
    // day 306, and comes out as 1970-01-01.
    z += 719468;
    // Division truncates toward zero, so negative days are shifted first to round down. Then doe
    // always lies in 0 to 146096, even for days before the era's start.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March as 0, so 10 and 11 are January and February. Those belong to the
    // next calendar year, hence the increment of y at the end.
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2)
        ++y;
}

std::string date_text(std::int64_t y, unsigned m, unsigned d) {
    std::string s = y < 0 ? "-" + pad(-y, 4) : pad(y, 4);
    return s + "-" + pad(m, 2) + "-" + pad(d, 2);
}

std::string time_text(std::int64_t h, std::int64_t mi, std::int64_t s) {
    std::string t = pad(h, 2) + ":" + pad(mi, 2);
    // Zero seconds are left out: 09:30:00 reads "09:30".
    if (s != 0)
        t += ":" + pad(s, 2);
    return t;
}

std::optional<std::uint64_t> unsigned_of(std::string_view s) {
    if (!s.empty() && s[0] == '+')
        s.remove_prefix(1);
    // Eighteen digits always fit both the unsigned and the signed 64-bit type, so the loop cannot
    // overflow and iso_date_text can cast and negate the year. Leading zeros count toward the
    // limit.
    if (s.empty() || s.size() > 18)
        return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v;
}

// A piece that is not a number is dropped without a placeholder, so later fields move up:
// "12:x:30" gives 12 and 30. Callers must check the size before indexing.
std::vector<std::uint32_t> clock_fields(std::string_view text, char sep, bool whole) {
    std::vector<std::uint32_t> out;
    std::size_t p = 0;
    while (true) {
        const auto c = text.find(sep, p);
        std::string_view piece = text.substr(p, c == std::string_view::npos ? text.npos : c - p);
        if (whole)
            piece = piece.substr(0, piece.find('.'));
        // Only a "+" and digits: the number reader would also take blanks.
        if (piece.find_first_not_of("+0123456789") == std::string_view::npos)
            if (auto v = parse_u32(piece))
                out.push_back(*v);
        if (c == std::string_view::npos)
            break;
        p = c + 1;
    }
    return out;
}

} // namespace

// Works on a lowercased copy of the first section only, with literals and bracketed parts removed.
// Otherwise the "d" in "[Red]0.00" would make a plain number format look like a date.
std::optional<DateKind> date_kind_of(std::string_view code) {
    std::string copy;
    // There is no increment here because each branch moves i itself, by a whole UTF-8 character or
    // past a closing mark. An unclosed quote or bracket swallows the rest of the code.
    for (std::size_t i = 0; i < code.size();) {
        char c = code[i];
        if (c == '"') {
            auto e = code.find('"', i + 1);
            i = e == std::string_view::npos ? code.size() : e + 1;
        } else if (c == '[') {
            auto e = code.find(']', i + 1);
            i = e == std::string_view::npos ? code.size() : e + 1;
        } else if (c == '\\' || c == '*' || c == '_') {
            // These three marks take the following character as their argument, so it is skipped
            // along with them and never read as a date letter.
            i += 1;
            if (i < code.size())
                i += tx::utf8_decode(code, i).length;
        } else if (c == ';') {
            break;
        } else {
            auto d = tx::utf8_decode(code, i);
            tx::utf8_append(copy, static_cast<char32_t>(u_tolower(static_cast<UChar32>(d.c))));
            i += d.length;
        }
    }
    if (copy.empty())
        return std::nullopt;
    bool has_date = copy.find_first_of("dy") != std::string::npos;
    if (copy.find('h') != std::string::npos || copy.find('s') != std::string::npos)
        return has_date ? DateKind::DateTime : DateKind::Time;
    if (has_date)
        return DateKind::Date;
    // An "m" without any other date or time letter means a month, as in "mmm", unless digit
    // placeholders show that the format is for a number.
    if (copy.find('m') != std::string::npos)
        return copy.find_first_of("0#") != std::string::npos ? std::nullopt
                                                             : std::optional(DateKind::Date);
    return std::nullopt;
}

std::optional<std::string> serial_to_text(bool date1904, DateKind kind, double serial) {
    // The last day accepted, 2958465, is 9999-12-31 in the 1900 system. The finite check must come
    // first, since converting NaN or infinity to an integer is undefined.
    if (!std::isfinite(serial) || serial < 0 || serial >= 2958466)
        return std::nullopt;
    auto day = static_cast<std::int64_t>(std::floor(serial));
    auto secs = static_cast<std::int64_t>(std::round((serial - static_cast<double>(day)) * 86400.0));
    // Rounding can reach a full day: 1.999999 gives 86400 seconds, which must become day 2 at
    // 00:00 rather than 24:00 on day 1.
    if (secs >= 86400) {
        ++day;
        secs -= 86400;
    }
    // Rebases the serial to days from 1970-01-01. The 1900 system counts a 29 February 1900 that
    // never existed, so serials from 60 on subtract one more: 59 is 1900-02-28 and 61 is
    // 1900-03-01. The 1904 system starts at day 0 and needs no such step.
    std::int64_t rel = date1904 ? day - 24107 : (day < 60 ? day - 25568 : day - 25569);
    std::int64_t y;
    unsigned m, d;
    civil(rel, y, m, d);
    std::string dt = date_text(y, m, d);
    std::string tm = time_text(secs / 3600, (secs / 60) % 60, secs % 60);
    switch (kind) {
    case DateKind::Date:
        return dt;
    case DateKind::Time:
        return tm;
    default:
        return dt + " " + tm;
    }
}

std::string number_text(double v) {
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v < 0 ? "-inf" : "inf";
    if (v == std::floor(v) && std::fabs(v) < 1e15) {
        // Negative zero also compares equal to 0, so it never shows a sign.
        if (v == 0)
            return "0";
        // Whole numbers below 10^15 fit a long long exactly.
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(v));
        return std::string(buf, r.ptr);
    }
    // Rounded to 15 significant digits.
    const double y =
        core_base::number::read(core_base::number::text(v, {core_base::number::Format::Form::Scientific, 14})).value_or(v);
    // Below, to_chars writes the shortest digits that read back as y. Because y was rounded first,
    // binary noise is gone: 0.1 + 0.2 shows as 0.3.
    char buf[64];
    if (std::fabs(y) >= 1e15 || std::fabs(y) < 1e-9) {
        auto r = std::to_chars(buf, buf + sizeof buf, y, std::chars_format::scientific);
        std::string s(buf, r.ptr);
        auto e = s.find('e');
        std::string mant = s.substr(0, e);
        // atoi drops the plus sign and any leading zeros of the exponent, so "1e+20" becomes
        // "1E20".
        int exp = std::atoi(s.c_str() + e + 1);
        return mant + "E" + std::to_string(exp);
    }
    auto r = std::to_chars(buf, buf + sizeof buf, y, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

std::optional<std::string> iso_date_text(std::string_view text) {
    auto tpos = text.find('T');
    std::string_view date = text.substr(0, tpos);
    std::string_view pieces[3];
    std::size_t n = 0, p = 0;
    while (n < 3) {
        // The third piece takes everything that is left without looking for a dash, so trailing
        // text such as "15-x" stays in the day and makes it fail to parse.
        auto dash = n < 2 ? date.find('-', p) : std::string_view::npos;
        pieces[n++] = date.substr(p, dash == std::string_view::npos ? date.npos : dash - p);
        if (dash == std::string_view::npos)
            break;
        p = dash + 1;
    }
    if (n < 3)
        return std::nullopt;
    std::string_view ys = pieces[0];
    bool neg = false;
    if (!ys.empty() && (ys[0] == '+' || ys[0] == '-')) {
        neg = ys[0] == '-';
        ys.remove_prefix(1);
    }
    auto y = unsigned_of(ys);
    auto m = unsigned_of(pieces[1]);
    auto d = unsigned_of(pieces[2]);
    // The empty results are tested before they are dereferenced, and the ranges make the narrowing
    // casts of month and day lossless.
    if (!y || !m || !d || *m < 1 || *m > 12 || *d < 1 || *d > 31)
        return std::nullopt;
    std::string out = date_text(neg ? -static_cast<std::int64_t>(*y) : static_cast<std::int64_t>(*y),
                                static_cast<unsigned>(*m), static_cast<unsigned>(*d));
    if (tpos != std::string_view::npos) {
        std::string_view t = text.substr(tpos + 1);
        // Cuts the zone and the fraction, so the offset in "10:30:00+02:00" adds no fields. The
        // clock time stays as written and is not shifted to UTC.
        t = t.substr(0, t.find_first_of("Z+-."));
        auto nums = time_fields(t, ':');
        if (nums.size() >= 2) {
            std::uint32_t s = nums.size() > 2 ? nums[2] : 0;
            // Midnight is taken as a date alone: "2024-01-15T00:00:00" gives "2024-01-15".
            if (nums[0] || nums[1] || s)
                out += " " + time_text(static_cast<std::int64_t>(nums[0]), static_cast<std::int64_t>(nums[1]),
                                       static_cast<std::int64_t>(s));
        }
    }
    return out;
}

// ---- rows -----------------------------------------------------------------------------

void RowList::push(const Row &row, std::size_t count) {
    // All cell text sits in one buffer, with an end offset for each cell. Pushing "ab", "" and "c"
    // onto an empty list records the ends 2, 2 and 3, then 3 as the place where the next row's
    // cells begin. The count must not exceed the row's size.
    for (std::size_t k = 0; k < count; ++k) {
        text_ += row[k];
        ends_.push_back(static_cast<std::uint32_t>(text_.size()));
    }
    row_starts_.push_back(static_cast<std::uint32_t>(ends_.size()));
}

void RowList::reserve(std::size_t rows, std::size_t cells, std::size_t text_bytes) {
    row_starts_.reserve(rows + 1);
    ends_.reserve(cells);
    text_.reserve(text_bytes);
}

std::vector<Row> RowList::unpacked() const {
    std::vector<Row> out;
    out.reserve(size());
    for (auto r : *this)
        out.push_back(r.strings());
    return out;
}

// Trailing empty cells are trimmed and a row with nothing else is not stored, so positions in the
// list can differ from row numbers in the sheet.
void Rows::push_row(const Row &row, std::uint64_t times) {
    std::size_t width = row.size();
    while (width > 0 && row[width - 1].empty())
        --width;
    if (width == 0)
        return;
    for (std::uint64_t k = 0; k < times; ++k) {
        // Checked on every repeat, so a huge repeat count ends as soon as a limit is met. The
        // caller gets no signal. It also keeps the subtraction below from wrapping.
        if (rows.size() >= MAX_ROWS || cells >= MAX_CELLS || bytes >= MAX_BYTES)
            return;
        // A row that crosses the cell limit is cut short: with 1999998 cells stored, a row of five
        // keeps two. One that would cross the byte limit is left out whole.
        const std::size_t n = std::min(width, MAX_CELLS - cells);
        std::size_t b = 0;
        for (std::size_t i = 0; i < n; ++i)
            b += row[i].size();
        if (bytes + b > MAX_BYTES)
            return;
        cells += n;
        bytes += b;
        rows.push(row, n);
    }
}

core_base::Result<std::size_t, std::string> pick_sheet(const std::vector<std::string> &names,
                                                       const SheetRef &sheet) {
    if (names.empty())
        return core_base::err(std::string("the workbook has no sheets"));
    if (auto *i = std::get_if<std::uint32_t>(&sheet.v)) {
        if (*i < names.size())
            return std::size_t{*i};
        // The index counts from 0 but the message counts from 1. Widening before the addition
        // keeps the largest 32-bit index from wrapping to 0.
        return core_base::err("the workbook has " + std::to_string(names.size()) +
                              " sheets; there is no sheet " + std::to_string(std::uint64_t{*i} + 1));
    }
    const std::string &s = std::get<std::string>(sheet.v);
    // An exact match anywhere wins before the looser pass runs, so asking for "data" finds that
    // sheet even if "Data" comes earlier.
    for (std::size_t k = 0; k < names.size(); ++k)
        if (names[k] == s)
            return k;
    std::string_view t = tx::trim_white_space(s);
    for (std::size_t k = 0; k < names.size(); ++k)
        if (names[k].size() == t.size() && tx::ascii_iequal(names[k], t))
            return k;
    return core_base::err("no sheet named \"" + s + "\"");
}

// Reads the leading letters as a base-26 number with A as 1, then makes it zero-based: "AB12"
// gives 1 * 26 + 2 - 1 = 27. What follows the letters is ignored, and a fourth letter gives no
// result.
std::optional<std::uint32_t> column_index(std::string_view ref) {
    std::uint32_t v = 0;
    std::size_t n = 0;
    while (n < ref.size() && ((ref[n] >= 'A' && ref[n] <= 'Z') || (ref[n] >= 'a' && ref[n] <= 'z'))) {
        if (n == 3)
            return std::nullopt;
        v = v * 26 + static_cast<std::uint32_t>((ref[n] | 0x20) - 'a' + 1);
        ++n;
    }
    // Without a letter v is still 0, and v - 1 would wrap to the largest value.
    if (n == 0)
        return std::nullopt;
    return v - 1;
}

// Gives each column a distinct name, ignoring ASCII case: "Name", "name" and "" become "Name",
// "name 2" and "Column 3".
std::vector<std::string> field_names(const std::vector<std::string> &header) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < header.size(); ++i) {
        std::string base(tx::trim_white_space(header[i]));
        if (base.empty())
            base = "Column " + std::to_string(i + 1);
        std::string cand = base;
        auto clash = [&](const std::string &c) {
            for (const auto &o : out)
                if (o.size() == c.size() && tx::ascii_iequal(o, c))
                    return true;
            return false;
        };
        // Candidates are tested against the names already given out, suffixed ones included: "A",
        // "A 2", "A" ends with "A 3".
        for (std::size_t n = 2; clash(cand); ++n)
            cand = base + " " + std::to_string(n);
        out.push_back(std::move(cand));
    }
    return out;
}

bool is_extension(std::string_view ext) {
    while (!ext.empty() && ext.front() == '.')
        ext.remove_prefix(1);
    for (std::string_view e : {"xls", "xlsx", "xlsm", "ods"})
        if (tx::ascii_iequal(ext, e))
            return true;
    return false;
}

// A piece with a fraction is dropped here, while time_fields_whole keeps its whole part:
// "10:30:05.5" gives two fields here and three there.
std::vector<std::uint32_t> time_fields(std::string_view text, char sep) { return clock_fields(text, sep, false); }

std::vector<std::uint32_t> time_fields_whole(std::string_view text, char sep) {
    return clock_fields(text, sep, true);
}

} // namespace scribola_formats::sheet
