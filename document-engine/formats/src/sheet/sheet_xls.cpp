// The xls reader: the BIFF8 record stream of an Excel 97-2003 workbook in
// its compound file. Record lengths are clipped to the stream, strings and
// their continuations are read only within their records, and encrypted or
// older workbooks are refused without being read.
#include <algorithm>
#include <cstring>
#include <map>

#include "core_base/bytes.hpp"
#include "core_base/text.hpp"
#include "core_cfb/cfb.hpp"
#include "sheet/sheet_grid.hpp"
#include "sheet/sheet_xls.hpp"

namespace scribola_formats::sheet::xls {

namespace {

namespace tx = core_base::text;

constexpr std::uint64_t STREAM_LIMIT = 67108864;
constexpr std::size_t MAX_UNITS = 32767;

enum : std::uint16_t {
    BOF = 0x0809, EOF_ = 0x000A, DATEMODE = 0x0022, FILEPASS = 0x002F, BOUNDSHEET8 = 0x0085,
    XF = 0x00E0, SST = 0x00FC, CONTINUE = 0x003C, FORMAT = 0x041E, FORMULA = 0x0006,
    STRING = 0x0207, NUMBER = 0x0203, RK = 0x027E, MULRK = 0x00BD, LABEL = 0x0204,
    RSTRING = 0x00D6, LABELSST = 0x00FD, BOOLERR = 0x0205, ARRAY = 0x0221, TABLE = 0x0236,
    SHRFMLA = 0x04BC
};

using core_base::bytes::le16;
using core_base::bytes::le32;
double f64(std::string_view d, std::size_t at) {
    double v;
    std::memcpy(&v, d.data() + at, 8);
    return v;
}

struct Record {
    std::uint16_t type = 0;
    std::string_view data;
    std::size_t next = 0; // where the following record starts
};

// The record at `pos`, its length clipped to the stream; nothing when its
// header does not fit.
std::optional<Record> record_at(const Stream &s, std::size_t pos) {
    if (pos > s.size() || s.size() - pos < 4)
        return std::nullopt;
    const std::string_view head = s.bytes(pos, 4);
    std::size_t len = le16(head, 2);
    std::size_t start = pos + 4;
    len = std::min(len, s.size() - start);
    return Record{le16(head, 0), s.bytes(start, len), start + len};
}

} // namespace

Stream Stream::owned(std::string bytes) {
    Stream s;
    s.owned_ = std::move(bytes);
    s.size_ = s.owned_.size();
    s.is_owned_ = true;
    return s;
}

Stream Stream::of_runs(std::vector<std::string_view> runs) {
    Stream s;
    s.runs_ = std::move(runs);
    for (auto r : s.runs_) {
        s.starts_.push_back(s.size_);
        s.size_ += r.size();
    }
    return s;
}

std::string_view Stream::bytes(std::size_t pos, std::size_t n) const {
    if (n == 0)
        return {};
    if (is_owned_)
        return std::string_view(owned_).substr(pos, n);
    // Records are read mostly in order: the run of the last read first.
    if (last_ >= runs_.size() || pos < starts_[last_] || pos >= starts_[last_] + runs_[last_].size())
        last_ = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), pos) - starts_.begin()) - 1;
    const std::size_t off = pos - starts_[last_];
    if (runs_[last_].size() - off >= n)
        return runs_[last_].substr(off, n);
    std::string &copy = copies_.emplace_back();
    copy.reserve(n);
    for (std::size_t k = last_; copy.size() < n && k < runs_.size(); ++k) {
        const std::size_t from = k == last_ ? off : 0;
        copy.append(runs_[k].substr(from, n - copy.size()));
    }
    return copy;
}

struct Pieces {
    std::vector<std::string_view> parts;
    std::size_t piece = 0, off = 0;

    // Moves past ended pieces; false when none is left.
    bool settle() {
        while (piece < parts.size() && off >= parts[piece].size()) {
            ++piece;
            off = 0;
        }
        return piece < parts.size();
    }
    std::optional<std::uint8_t> byte() {
        if (!settle())
            return std::nullopt;
        return static_cast<std::uint8_t>(parts[piece][off++]);
    }
    bool skip(std::uint64_t n) {
        while (n > 0) {
            if (!settle())
                return false;
            std::size_t take = std::min<std::uint64_t>(n, parts[piece].size() - off);
            off += take;
            n -= take;
        }
        return true;
    }
    bool at_piece_end() const { return piece >= parts.size() || off >= parts[piece].size(); }
};

std::optional<std::string> read_chars(Pieces &p, std::size_t count, bool wide) {
    if (count == 0)
        return std::string();
    std::u16string units;
    units.reserve(std::min<std::size_t>(count, MAX_UNITS));
    for (std::size_t k = 0; k < count; ++k) {
        if (p.at_piece_end()) {
            // A string continued in the next piece starts it with a flags byte.
            if (!p.settle())
                return tx::utf16_to_utf8(units);
            auto flags = p.byte();
            if (!flags)
                return tx::utf16_to_utf8(units);
            wide = *flags & 1;
        }
        auto lo = p.byte();
        if (!lo)
            return tx::utf16_to_utf8(units);
        char16_t unit = *lo;
        if (wide) {
            auto hi = p.byte();
            if (!hi)
                return std::nullopt;
            unit = static_cast<char16_t>(unit | (*hi << 8));
        }
        if (units.size() < MAX_UNITS)
            units.push_back(unit);
    }
    return tx::utf16_to_utf8(units);
}

std::optional<std::string> read_string_at(std::string_view data, std::size_t offset) {
    if (offset + 3 > data.size())
        return std::nullopt;
    Pieces p;
    p.parts.push_back(data.substr(offset + 3));
    return read_chars(p, le16(data, offset), data[offset + 2] & 1);
}

core_base::Result<Stream, std::string> read_workbook_stream(std::string_view bytes) {
    auto f = core_cfb::File::open(bytes);
    if (!f.ok())
        return core_base::err("not a valid Excel 97\u20132003 workbook (" + f.error().message + ")");
    const auto &file = f.value();
    if (file.kind("Workbook") != core_cfb::Kind::Stream) {
        if (file.kind("Book") == core_cfb::Kind::Stream)
            return core_base::err(std::string("this is an Excel 5.0/95 workbook, which isn't supported; save it "
                                              "as .xlsx (Excel Workbook) and select it again"));
        return core_base::err(std::string("not an Excel workbook (no Workbook stream)"));
    }
    // A large stream is read where it lies; a small one (in the mini
    // stream, which has no runs of its own) is copied.
    auto runs = file.runs("Workbook", STREAM_LIMIT);
    if (runs.ok() && !runs.value().empty())
        return Stream::of_runs(std::move(runs).value());
    auto s = file.read("Workbook", STREAM_LIMIT);
    if (!s.ok()) {
        if (s.error().kind == core_cfb::Error::Kind::TooLarge)
            return core_base::err(std::string("the workbook is too large"));
        return core_base::err("the Workbook stream can't be read (" + s.error().message + ")");
    }
    return Stream::owned(std::move(s).value());
}

core_base::Result<Globals, std::string> read_globals(const Stream &s) {
    auto bof = record_at(s, 0);
    if (!bof || bof->type != BOF)
        return core_base::err(std::string("not an Excel 97\u20132003 workbook (no BIFF8 BOF record)"));
    if (bof->data.size() < 2 || le16(bof->data, 0) != 0x0600)
        return core_base::err(std::string("this Excel workbook is older than Excel 97 and isn't supported; "
                                          "save it as .xlsx and select it again"));
    Globals g;
    std::map<std::uint16_t, std::optional<DateKind>> formats;
    std::vector<std::uint16_t> xf_ids;
    std::size_t pos = bof->next;
    while (auto r = record_at(s, pos)) {
        pos = r->next;
        const auto &d = r->data;
        if (r->type == EOF_)
            break;
        switch (r->type) {
        case DATEMODE:
            g.date1904 = d.size() >= 2 && le16(d, 0) == 1;
            break;
        case FILEPASS:
            return core_base::err(std::string("the workbook is password-protected; remove the password in "
                                              "Excel (or save it as .xlsx) and select it again"));
        case BOUNDSHEET8: {
            if (g.sheets.size() >= 4096 || d.size() < 6 || static_cast<std::uint8_t>(d[5]) != 0)
                break;
            std::string name;
            if (d.size() >= 8) {
                Pieces p;
                p.parts.push_back(d.substr(8));
                name = read_chars(p, static_cast<std::uint8_t>(d[6]), d[7] & 1).value_or("");
            }
            g.sheets.emplace_back(std::move(name), le32(d, 0));
            break;
        }
        case XF:
            if (xf_ids.size() < 65536)
                xf_ids.push_back(d.size() >= 4 ? le16(d, 2) : 0);
            break;
        case FORMAT:
            if (formats.size() < 65536 && d.size() >= 2)
                if (auto str = read_string_at(d, 2))
                    formats[le16(d, 0)] = date_kind_of(*str);
            break;
        case SST: {
            std::size_t want = d.size() >= 8 ? std::min<std::uint32_t>(le32(d, 4), 2000000) : 0;
            Pieces p;
            p.parts.push_back(d.size() >= 8 ? d.substr(8) : std::string_view{});
            while (auto c = record_at(s, pos)) {
                if (c->type != CONTINUE)
                    break;
                p.parts.push_back(c->data);
                pos = c->next;
            }
            auto u16p = [&]() -> std::optional<std::uint16_t> {
                auto a = p.byte(), b = p.byte();
                if (!a || !b)
                    return std::nullopt;
                return static_cast<std::uint16_t>(*a | (*b << 8));
            };
            while (g.strings.size() < want) {
                auto count = u16p();
                auto flags = p.byte();
                if (!count || !flags)
                    break;
                std::uint16_t runs = 0;
                std::uint32_t ext = 0;
                if (*flags & 8) {
                    auto rc = u16p();
                    if (!rc)
                        break;
                    runs = *rc;
                }
                if (*flags & 4) {
                    auto a = u16p(), b = u16p();
                    if (!a || !b)
                        break;
                    ext = static_cast<std::uint32_t>(*a) | (static_cast<std::uint32_t>(*b) << 16);
                }
                auto str = read_chars(p, *count, *flags & 1);
                if (!str || !p.skip(4ull * runs) || !p.skip(ext))
                    break;
                g.strings.push_back(std::move(*str));
            }
            break;
        }
        default:
            break;
        }
    }
    for (auto id : xf_ids) {
        auto it = formats.find(id);
        if (it != formats.end()) {
            g.xf_kinds.push_back(it->second);
            continue;
        }
        if ((id >= 14 && id <= 17) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
            g.xf_kinds.emplace_back(DateKind::Date);
        else if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
            g.xf_kinds.emplace_back(DateKind::Time);
        else if (id == 22)
            g.xf_kinds.emplace_back(DateKind::DateTime);
        else
            g.xf_kinds.emplace_back(std::nullopt);
    }
    return g;
}

core_base::Result<std::vector<std::string>, std::string> sheet_names(std::string_view bytes) {
    auto s = read_workbook_stream(bytes);
    if (!s.ok())
        return core_base::err(s.error());
    auto g = read_globals(s.value());
    if (!g.ok())
        return core_base::err(g.error());
    std::vector<std::string> names;
    for (auto &[n, pos] : g.value().sheets)
        names.push_back(n);
    return names;
}

namespace {

double rk_value(std::uint32_t v) {
    double n;
    if (v & 2) {
        n = static_cast<double>(static_cast<std::int32_t>(v) >> 2);
    } else {
        std::uint64_t bits = static_cast<std::uint64_t>(v & ~3u) << 32;
        std::memcpy(&n, &bits, 8);
    }
    return v & 1 ? n / 100 : n;
}

std::string error_text(std::uint8_t code) {
    switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    default: return "#N/A";
    }
}


} // namespace

void CellStore::put(std::uint16_t row, std::uint16_t col, std::string text) {
    if (text.empty() || col >= 1000 || cells >= 2000000)
        return;
    Row *r = rows.find(row);
    if (!r && (rows.disordered() || rows.size() >= 100000))
        return;
    // A text over the byte budget opens no row.
    if (bytes + text.size() > 67108864)
        return;
    if (!r && !(r = rows.add(row, 0)))
        return;
    bytes += text.size();
    if (col >= r->size())
        r->resize(col + 1u);
    // A text written over another replaces it and takes no further place
    // (the byte budget bounds a stream that writes one cell without end).
    if ((*r)[col].empty())
        ++cells;
    (*r)[col] = std::move(text);
}

core_base::Result<SheetRows, std::string> read_rows(std::string_view bytes, const SheetRef &sheet) {
    auto sr = read_workbook_stream(bytes);
    if (!sr.ok())
        return core_base::err(sr.error());
    const Stream &s = sr.value();
    auto gr = read_globals(s);
    if (!gr.ok())
        return core_base::err(gr.error());
    const Globals &g = gr.value();
    SheetRows out;
    for (auto &[n, pos] : g.sheets)
        out.names.push_back(n);
    auto idx = pick_sheet(out.names, sheet);
    if (!idx.ok())
        return core_base::err(idx.error());
    std::uint32_t at = g.sheets[idx.value()].second;
    auto bof = record_at(s, at);
    if (!bof || bof->type != BOF)
        return core_base::err(std::string("the sheet can't be found in the workbook"));

    auto number = [&](std::uint16_t xf, double v) {
        if (xf < g.xf_kinds.size() && g.xf_kinds[xf])
            if (auto t = serial_to_text(g.date1904, *g.xf_kinds[xf], v))
                return *t;
        return number_text(v);
    };
    // Sheets list their rows in order; one whose rows go back is walked
    // again into a grid that keeps every row apart.
    auto walk = [&](RowGrid &into) {
    CellStore grid{into};
    std::size_t depth = 1, pos = bof->next;
    // The cell whose formula's string result the next STRING record holds.
    bool pending = false;
    std::uint16_t pending_row = 0, pending_col = 0;
    while (auto r = record_at(s, pos)) {
        pos = r->next;
        const auto &d = r->data;
        if (depth >= 2) {
            if (r->type == BOF)
                ++depth;
            else if (r->type == EOF_)
                --depth;
            continue;
        }
        if (r->type == EOF_)
            break;
        if (r->type == BOF) {
            ++depth;
            continue;
        }
        if (r->type == STRING) {
            Pieces p;
            p.parts.push_back(d.size() >= 3 ? d.substr(3) : std::string_view{});
            while (auto c = record_at(s, pos)) {
                if (c->type != CONTINUE)
                    break;
                p.parts.push_back(c->data);
                pos = c->next;
            }
            if (pending && d.size() >= 3)
                if (auto t = read_chars(p, le16(d, 0), d[2] & 1))
                    grid.put(pending_row, pending_col, std::move(*t));
            pending = false;
            continue;
        }
        if (r->type == ARRAY || r->type == TABLE || r->type == SHRFMLA)
            continue;
        pending = false;
        if (d.size() < 6)
            continue;
        std::uint16_t row = le16(d, 0), col = le16(d, 2), xf = le16(d, 4);
        switch (r->type) {
        case FORMULA:
            if (d.size() < 14)
                break;
            if (le16(d, 12) != 0xFFFF) {
                grid.put(row, col, number(xf, f64(d, 6)));
            } else {
                std::uint8_t kind = static_cast<std::uint8_t>(d[6]);
                if (kind == 0) {
                    pending = true;
                    pending_row = row;
                    pending_col = col;
                } else if (kind == 1)
                    grid.put(row, col, d[8] == 0 ? "FALSE" : "TRUE");
                else if (kind == 2)
                    grid.put(row, col, error_text(static_cast<std::uint8_t>(d[8])));
            }
            break;
        case NUMBER:
            if (d.size() >= 14)
                grid.put(row, col, number(xf, f64(d, 6)));
            break;
        case RK:
            if (d.size() >= 10)
                grid.put(row, col, number(xf, rk_value(le32(d, 6))));
            break;
        case MULRK:
            if (d.size() >= 12)
                for (std::size_t i = 0; i < (d.size() - 6) / 6; ++i) {
                    std::size_t c = col + i;
                    if (c > 65535)
                        break;
                    grid.put(row, static_cast<std::uint16_t>(c),
                             number(le16(d, 4 + 6 * i), rk_value(le32(d, 6 + 6 * i))));
                }
            break;
        case LABEL:
        case RSTRING:
            if (auto t = read_string_at(d, 6))
                grid.put(row, col, std::move(*t));
            break;
        case LABELSST:
            if (d.size() >= 10 && le32(d, 6) < g.strings.size())
                grid.put(row, col, g.strings[le32(d, 6)]);
            break;
        case BOOLERR:
            if (d.size() == 6)
                grid.put(row, col, "FALSE");
            else if (d.size() >= 8 && d[7] != 0)
                grid.put(row, col, error_text(static_cast<std::uint8_t>(d[6])));
            else
                grid.put(row, col, d[6] == 0 ? "FALSE" : "TRUE");
            break;
        default:
            break;
        }
    }
    };
    RowGrid ordered(true);
    ordered.reserve(1024, std::min<std::size_t>(s.size() / 10, 2000000), std::min<std::size_t>(s.size(), 67108864));
    walk(ordered);
    if (!ordered.disordered()) {
        out.rows = ordered.finish();
        return out;
    }
    RowGrid all(false);
    walk(all);
    out.rows = all.finish();
    return out;
}

} // namespace scribola_formats::sheet::xls
