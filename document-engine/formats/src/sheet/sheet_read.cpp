// The workbook readers: package access within fixed limits, the xlsx parts
// (relationships, workbook, shared strings, number formats, one worksheet)
// and the ods content, and the entry points by content.
#include <cstring>
#include <limits>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "core_base/number.hpp"
#include "core_base/text.hpp"
#include "core_zip/zip.hpp"
#include "scribola_formats/sheet.hpp"
#include "scribola_formats/values.hpp"
#include "scribola_formats/xml.hpp"
#include "core_cfb/cfb.hpp"
#include "sheet/sheet_grid.hpp"
#include "sheet/sheet_xls.hpp"

namespace scribola_formats::sheet {

namespace {

namespace tx = core_base::text;

constexpr std::uint64_t ENTRY_LIMIT = 67108864;
constexpr std::uint64_t PACKAGE_BUDGET = 167772160;
constexpr std::size_t MAX_COLUMNS = 1000;
constexpr std::size_t MAX_CELL_CHARS = 32767;
constexpr std::size_t MAX_SHEETS = 4096;

using Err = std::string;

struct Package {
    core_zip::Reader zip;
    std::uint64_t bytes_read = 0;
    // Of each part read as a stream, the most bytes yet: a part read again
    // (the ods content, once for the names, once for the rows) counts once.
    std::map<std::string, std::uint64_t, std::less<>> streamed;

    std::optional<std::size_t> find(std::string_view name) const {
        const auto &es = zip.entries();
        for (std::size_t i = 0; i < es.size(); ++i)
            if (es[i].name == name)
                return i;
        return std::nullopt;
    }
    bool has(std::string_view name) const { return find(name).has_value(); }
};

core_base::Result<Package, Err> open_package(std::string_view bytes) {
    auto z = core_zip::Reader::open(bytes);
    if (!z.ok())
        return core_base::err("not a valid spreadsheet package (" + z.error().message + ")");
    return Package{std::move(z).value(), 0, {}};
}

// An entry's bytes as the archive reader gave them: a 60 MiB worksheet is
// read where it was inflated, not copied into a string first.
struct EntryBytes {
    std::vector<std::uint8_t> data;
    operator std::string_view() const { return {reinterpret_cast<const char *>(data.data()), data.size()}; }
};

// Why entry `name` cannot be read, when it cannot: absent, or there but
// stored in a way the archive reader refuses (encrypted, another method),
// which counts as missing too.
std::optional<Err> entry_fault(const Package &p, std::string_view name, std::optional<std::size_t> i) {
    if (!i || !p.zip.open_entry(*i).ok())
        return std::string(name) + " is missing";
    return std::nullopt;
}

core_base::Result<EntryBytes, Err> read_entry(Package &p, std::string_view name) {
    auto i = p.find(name);
    if (auto fault = entry_fault(p, name, i))
        return core_base::err(std::move(*fault));
    if (p.zip.entries()[*i].size > ENTRY_LIMIT)
        return core_base::err(std::string(name) + " is too large");
    // The declared size was checked against the limit: reserving it costs
    // address space only until the bytes arrive.
    auto r = p.zip.read(*i, ENTRY_LIMIT, static_cast<std::size_t>(p.zip.entries()[*i].size));
    if (!r.ok())
        return core_base::err(std::string(name) + ": " + r.error().message);
    auto out = std::move(r).value();
    // An entry that inflates past the limit was read to one byte past it,
    // and those bytes count against the package too.
    std::uint64_t n = out.over ? ENTRY_LIMIT + 1 : out.data.size();
    p.bytes_read = p.bytes_read > UINT64_MAX - n ? UINT64_MAX : p.bytes_read + n;
    if (out.over || n > ENTRY_LIMIT || p.bytes_read > PACKAGE_BUDGET)
        return core_base::err(std::string(name) + " is too large");
    return EntryBytes{std::move(out.data)};
}

// trim_white_space, at once for a text whose ends are printable ASCII
// (which is never white space).
std::string_view trimmed(std::string_view s) {
    auto plain = [](char c) { return c > ' ' && c < 0x7F; };
    if (s.empty() || (plain(s.front()) && plain(s.back())))
        return s;
    return tx::trim_white_space(s);
}

std::string_view local(std::string_view n) {
    // Prefixes are short: looked for byte by byte rather than by a call.
    for (std::size_t c = 0; c < n.size(); ++c)
        if (n[c] == ':')
            return n.substr(c + 1);
    return n;
}

// A workbook part's attribute is looked for among the first 64 of its tag;
// an OpenDocument spreadsheet's among all of them (its rows, columns and
// tables may carry many, and what it needs may come last).
constexpr std::size_t XLSX_ATTRS = 64;
constexpr std::size_t ALL_ATTRS = std::numeric_limits<std::size_t>::max();

const xml::Attr *find_lattr(const xml::Reader &r, std::string_view name, std::size_t among) {
    std::size_t k = 0;
    for (const auto &a : r.attrs()) {
        if (k++ == among)
            break;
        if (local(a.name) == name)
            return &a;
    }
    return nullptr;
}

std::optional<std::string> attr(const xml::Reader &r, std::string_view name, std::size_t among = XLSX_ATTRS) {
    if (const xml::Attr *a = find_lattr(r, name, among))
        return tx::utf8_valid(a->value) ? std::string(a->value) : tx::utf8_lossy(a->value);
    return std::nullopt;
}

// An attribute's raw value where only ASCII matters (numbers, references,
// type names): no copy, and invalid UTF-8 simply fails to parse.
std::optional<std::string_view> lattr_view(const xml::Reader &r, std::string_view name,
                                           std::size_t among = XLSX_ATTRS) {
    if (const xml::Attr *a = find_lattr(r, name, among))
        return a->value;
    return std::nullopt;
}

// Elements nested deeper than this are passed over with their content.
constexpr std::size_t MAX_DEPTH = 256;

// Feeds the events of a reader to a handler: starts, ends and texts (valid
// UTF-8) of elements at most MAX_DEPTH deep (an empty element only below
// it); stops silently at the first fault.
template <class F> void events_of(xml::Reader &r, F &on) {
    std::size_t depth = 0;
    // Whether the empty element just started was handed over, for its end.
    std::optional<bool> empty_handed;
    while (true) {
        auto e = r.next();
        if (e == xml::Event::Error || e == xml::Event::Eof)
            return;
        if (e == xml::Event::Start) {
            ++depth;
            const bool hand = r.empty_element() ? depth < MAX_DEPTH : depth <= MAX_DEPTH;
            if (r.empty_element())
                empty_handed = hand;
            if (hand)
                on(e, r, std::string_view{});
            continue;
        }
        if (e == xml::Event::End) {
            const bool hand = empty_handed ? *empty_handed : depth <= MAX_DEPTH;
            empty_handed.reset();
            if (depth > 0)
                --depth;
            if (hand)
                on(e, r, std::string_view{});
            continue;
        }
        if (depth > MAX_DEPTH)
            continue;
        if (e == xml::Event::Text) {
            std::string_view t = r.text();
            if (tx::utf8_valid(t))
                on(e, r, t);
            else {
                std::string fixed = tx::utf8_lossy(t);
                on(e, r, std::string_view(fixed));
            }
        } else {
            on(e, r, std::string_view{});
        }
    }
}

template <class F> void events(std::string_view part, F on) {
    xml::Reader r(part, xml::Options{.tolerate_unknown_references = true, .pass_over_deep = true});
    events_of(r, on);
}

// A part inflated while it is read, within the entry limit and the package
// budget; its fault is kept for the end.
class PartSource final : public xml::Source {
  public:
    PartSource(Package &p, std::string name, core_zip::EntryStream s)
        : p_(p), name_(std::move(name)), s_(std::move(s)) {}
    bool more(std::string &out, std::size_t want) override {
        if (fault_)
            return false;
        auto r = s_.read(out, want);
        if (!r.ok()) {
            fault_ = name_ + ": " + r.error().message;
            return false;
        }
        const std::size_t got = r.value();
        if (got == 0)
            return false;
        n_ += got;
        auto &seen = p_.streamed[name_];
        if (n_ > seen) {
            const std::uint64_t add = n_ - seen;
            seen = n_;
            p_.bytes_read = p_.bytes_read > UINT64_MAX - add ? UINT64_MAX : p_.bytes_read + add;
        }
        if (n_ > ENTRY_LIMIT || p_.bytes_read > PACKAGE_BUDGET) {
            fault_ = name_ + " is too large";
            return false;
        }
        return true;
    }
    // Reads what the parser left, so that a part's size and checksum are
    // judged whole wherever its markup stopped.
    void drain() {
        std::string rest;
        while (!fault_) {
            rest.clear();
            if (!more(rest, 1u << 20))
                break;
        }
    }
    const std::optional<Err> &fault() const { return fault_; }

  private:
    Package &p_;
    std::string name_;
    core_zip::EntryStream s_;
    std::uint64_t n_ = 0;
    std::optional<Err> fault_;
};

// The events of a part read as a stream, the XML never held whole; the
// part's fault, if it had one. `declared` receives its declared size.
// sheet_bench's reads raise the peak by 17.6 MB (100,000-row xlsx) and
// 10.5 MB (60,000-row ods) this way, 1.5 times the row text; with each part
// inflated whole first and read after, by 67.6 and 74.3 MB.
template <class F>
std::optional<Err> stream_events(Package &p, std::string_view name, F on, std::uint64_t *declared = nullptr) {
    auto i = p.find(name);
    if (auto fault = entry_fault(p, name, i))
        return fault;
    if (p.zip.entries()[*i].size > ENTRY_LIMIT)
        return std::string(name) + " is too large";
    if (declared)
        *declared = p.zip.entries()[*i].size;
    auto st = p.zip.stream(*i);
    if (!st.ok())
        return std::string(name) + ": " + st.error().message;
    PartSource src(p, std::string(name), std::move(st).value());
    {
        xml::Reader r(src, xml::Options{.tolerate_unknown_references = true, .pass_over_deep = true});
        events_of(r, on);
    }
    src.drain();
    return src.fault();
}

// Appends to a text whose character count is kept beside it, up to a cap
// of characters, without counting the text again.
struct Capped {
    std::string s;
    std::size_t chars = 0;
    void append(std::string_view t, std::size_t max_chars) {
        if (chars >= max_chars)
            return;
        std::string_view part = tx::utf8_first(t, max_chars - chars);
        s += part;
        chars += tx::utf8_count(part);
    }
};

// ---- xlsx ------------------------------------------------------------------------

struct Rel {
    std::string id, rel_type, target;
};

std::string resolve(std::string_view base, std::string_view target) {
    std::vector<std::string_view> parts;
    auto split = [&](std::string_view s) {
        std::size_t p = 0;
        while (p <= s.size()) {
            auto sl = s.find('/', p);
            std::string_view piece = s.substr(p, sl == std::string_view::npos ? s.npos : sl - p);
            if (piece == "..") {
                if (!parts.empty())
                    parts.pop_back();
            } else if (!piece.empty() && piece != ".") {
                parts.push_back(piece);
            }
            if (sl == std::string_view::npos)
                break;
            p = sl + 1;
        }
    };
    if (target.empty() || target[0] != '/')
        split(base);
    split(target);
    std::string out;
    for (std::size_t k = 0; k < parts.size(); ++k)
        out += (k ? "/" : "") + std::string(parts[k]);
    return out;
}

std::vector<Rel> read_rels(std::string_view part, std::string_view base) {
    std::vector<Rel> out;
    events(part, [&](xml::Event e, const xml::Reader &r, std::string_view) {
        if (e != xml::Event::Start || local(r.name()) != "Relationship" || out.size() >= 8192)
            return;
        if (auto mode = attr(r, "TargetMode"); mode && tx::ascii_iequal(*mode, "External"))
            return;
        out.push_back({attr(r, "Id").value_or(""), attr(r, "Type").value_or(""),
                       resolve(base, attr(r, "Target").value_or(""))});
    });
    return out;
}

std::optional<std::string> workbook_part(Package &p) {
    if (auto rels = read_entry(p, "_rels/.rels"); rels.ok())
        for (const auto &rel : read_rels(rels.value(), ""))
            if (rel.rel_type.ends_with("/officeDocument") &&
                tx::ascii_lower(rel.target).find("workbook") != std::string::npos && p.has(rel.target))
                return rel.target;
    if (p.has("xl/workbook.xml"))
        return std::string("xl/workbook.xml");
    return std::nullopt;
}

std::optional<SheetKind> is_ods(Package &p) {
    if (workbook_part(p))
        return SheetKind::Xlsx;
    if (!p.has("content.xml"))
        return std::nullopt;
    auto mt = read_entry(p, "mimetype");
    if (!mt.ok())
        return p.has("word/document.xml") ? std::nullopt : std::optional(SheetKind::Ods);
    std::string fixed = tx::utf8_lossy(mt.value());
    if (tx::trim_white_space(fixed).starts_with("application/vnd.oasis.opendocument.spreadsheet"))
        return SheetKind::Ods;
    return std::nullopt;
}

struct Workbook {
    std::vector<std::pair<std::string, std::string>> sheets; // name, part
    std::optional<std::string> shared, styles;
    bool date1904 = false;
};

core_base::Result<Workbook, Err> read_workbook(Package &p) {
    auto part = workbook_part(p);
    if (!part)
        return core_base::err(std::string("the workbook part is missing"));
    auto wb = read_entry(p, *part);
    if (!wb.ok())
        return core_base::err(wb.error());
    auto slash = part->rfind('/');
    std::string folder = slash == std::string::npos ? "" : part->substr(0, slash);
    std::string file = slash == std::string::npos ? *part : part->substr(slash + 1);
    std::string rels_name = folder.empty() ? "_rels/" + file + ".rels" : folder + "/_rels/" + file + ".rels";
    std::vector<Rel> rels;
    if (auto rp = read_entry(p, rels_name); rp.ok())
        rels = read_rels(rp.value(), folder);
    Workbook out;
    std::vector<std::pair<std::string, std::string>> listed;
    events(wb.value(), [&](xml::Event e, const xml::Reader &r, std::string_view) {
        if (e != xml::Event::Start)
            return;
        auto n = local(r.name());
        if (n == "workbookPr") {
            auto v = attr(r, "date1904");
            out.date1904 = v && parse_flag(*v);
        } else if (n == "sheet" && listed.size() < MAX_SHEETS) {
            listed.emplace_back(attr(r, "name").value_or(""), attr(r, "id").value_or(""));
        }
    });
    for (auto &[name, id] : listed)
        for (const auto &rel : rels)
            if (rel.id == id && rel.rel_type.ends_with("/worksheet")) {
                out.sheets.emplace_back(name, rel.target);
                break;
            }
    for (const auto &rel : rels) {
        if (!out.shared && rel.rel_type.ends_with("/sharedStrings"))
            out.shared = rel.target;
        if (!out.styles && rel.rel_type.ends_with("/styles"))
            out.styles = rel.target;
    }
    return out;
}

std::optional<DateKind> builtin_kind(std::uint32_t id) {
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
        return DateKind::Date;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
        return DateKind::Time;
    if (id == 22)
        return DateKind::DateTime;
    return std::nullopt;
}


std::optional<double> float_of(std::string_view s) {
    return core_base::number::read(s);
}

// The cell types an xlsx cell may name (in any case, blanks around); a
// number for any other.
enum class XType : std::uint8_t { Number, Inline, Text, Bool, Date, Shared };

XType xtype_of(std::string_view t) {
    t = trimmed(t);
    if (tx::ascii_iequal(t, "inlineStr"))
        return XType::Inline;
    if (tx::ascii_iequal(t, "str") || tx::ascii_iequal(t, "e"))
        return XType::Text;
    if (tx::ascii_iequal(t, "b"))
        return XType::Bool;
    if (tx::ascii_iequal(t, "d"))
        return XType::Date;
    if (tx::ascii_iequal(t, "s"))
        return XType::Shared;
    return XType::Number;
}

struct XCell {
    XType type = XType::Number;
    std::string value, inline_text;
    std::size_t value_chars = 0;
    std::optional<std::uint32_t> column;
    std::uint64_t style = 0;
};

std::string cell_text(XCell &&c, const std::vector<std::string> &shared,
                      const std::vector<std::optional<DateKind>> &styles, bool date1904) {
    const XType type = c.type;
    std::string_view v = trimmed(c.value);
    if (type == XType::Inline)
        return c.inline_text.empty() ? std::move(c.value) : std::move(c.inline_text);
    if (type == XType::Text)
        return std::move(c.value);
    if (type == XType::Bool)
        return parse_flag(v) ? "TRUE" : "FALSE";
    if (type == XType::Date) {
        auto d = iso_date_text(v);
        return d ? *d : std::string(v);
    }
    if (type == XType::Shared) {
        // Leading zeros name the same string; a number past every string none.
        const auto idx = tx::plus_digits(v);
        return idx && *idx < shared.size() ? shared[*idx] : std::string();
    }
    if (v.empty())
        return std::move(c.inline_text);
    auto num = float_of(v);
    if (!num)
        return std::string(v);
    if (c.style < styles.size() && styles[c.style])
        if (auto t = serial_to_text(date1904, *styles[c.style], *num))
            return *t;
    return number_text(*num);
}

// One worksheet's rows into a grid, the part read as a stream.
std::optional<Err> xlsx_rows(Package &p, const std::string &part, const std::vector<std::string> &shared,
                             const std::vector<std::optional<DateKind>> &styles, bool date1904, RowGrid &grid) {
    std::size_t cells = 0, bytes = 0;
    bool in_data = false, in_v = false, in_t = false, reserved = false;
    int phonetic = 0;
    std::uint64_t key = 0, declared = 0;
    std::optional<std::uint32_t> cursor = 0;
    std::optional<XCell> cell;
    return stream_events(
        p, part,
        [&](xml::Event e, const xml::Reader &r, std::string_view text) {
            if (e == xml::Event::Text) {
                if (!cell)
                    return;
                if (in_v && cell->value_chars < MAX_CELL_CHARS) {
                    std::string_view head = tx::utf8_first(text, MAX_CELL_CHARS - cell->value_chars);
                    cell->value += head;
                    cell->value_chars += tx::utf8_count(head);
                } else if (in_t && phonetic == 0)
                    cell->inline_text += text;
                return;
            }
            auto n = local(r.name());
            bool start = e == xml::Event::Start;
            if (n == "sheetData") {
                in_data = start;
                if (start && !reserved) {
                    // The text of the cells is mostly within the size of the
                    // part: room that is never used is never touched.
                    reserved = true;
                    grid.reserve(1024, static_cast<std::size_t>(std::min<std::uint64_t>(declared / 16, 2000000)),
                                 static_cast<std::size_t>(std::min<std::uint64_t>(declared / 2, 67108864)));
                }
                return;
            }
            if (!in_data)
                return;
            if (n == "row" && start) {
                auto rv = parse_u64(lattr_view(r, "r").value_or(""));
                key = rv ? *rv : key == UINT64_MAX ? key : key + 1;
                cursor = 0;
            } else if (n == "c") {
                if (start) {
                    XCell &c = cell.emplace();
                    if (auto ref = lattr_view(r, "r"))
                        c.column = column_index(tx::trim_white_space(*ref));
                    else
                        c.column = cursor;
                    // After a reference that cannot be read, the cells that
                    // follow in the row have no place either.
                    cursor = c.column ? std::optional<std::uint32_t>(*c.column + 1) : std::nullopt;
                    // Only ASCII names match: the raw value serves.
                    c.type = xtype_of(lattr_view(r, "t").value_or(""));
                    c.style = parse_u64(lattr_view(r, "s").value_or("")).value_or(0);
                } else if (cell) {
                    std::string t = cell_text(std::move(*cell), shared, styles, date1904);
                    auto col = cell->column;
                    cell.reset();
                    if (t.empty() || !col || *col >= MAX_COLUMNS)
                        return;
                    Row *row = grid.find(key);
                    if (!row) {
                        if (grid.disordered() || grid.size() >= 100000 || bytes + t.size() > 67108864)
                            return;
                        // Rows of a sheet are mostly as wide as the one before.
                        const Row *before = grid.current();
                        row = grid.add(key, before ? before->size() : 0);
                        if (!row)
                            return;
                    } else if (bytes + t.size() > 67108864) {
                        return;
                    }
                    bytes += t.size();
                    if (*col >= row->size()) {
                        std::size_t add = *col + 1 - row->size();
                        if (cells + add > 2000000)
                            return;
                        cells += add;
                        row->resize(*col + 1);
                    }
                    (*row)[*col] = std::move(t);
                }
            } else if (n == "v") {
                in_v = start && cell;
            } else if (n == "t") {
                in_t = start && cell;
            } else if (n == "rPh") {
                phonetic = start ? phonetic + 1 : std::max(0, phonetic - 1);
            }
        },
        &declared);
}

// The shared strings part, event by event: the text of each "si" outside
// its phonetic readings, cut at the cell limit, at most 2,000,000 strings.
struct SharedStrings {
    std::vector<std::string> &strings;
    std::optional<Capped> cur;
    bool capture = false;
    int phonetic = 0;
};

void read_shared_string(SharedStrings &s, xml::Event e, const xml::Reader &r, std::string_view text) {
    if (e == xml::Event::Text) {
        if (s.cur && s.capture && s.phonetic == 0)
            s.cur->append(text, MAX_CELL_CHARS);
        return;
    }
    auto n = local(r.name());
    bool start = e == xml::Event::Start;
    if (n == "si") {
        if (start)
            s.cur = Capped{};
        else if (s.cur) {
            if (s.strings.size() < 2000000)
                s.strings.push_back(std::move(s.cur->s));
            s.cur.reset();
        }
    } else if (n == "t") {
        s.capture = start;
    } else if (n == "rPh") {
        s.phonetic = start ? s.phonetic + 1 : std::max(0, s.phonetic - 1);
    }
}

// The styles part, event by event: the custom number formats by id, and the
// format id of each cell style.
struct NumFormats {
    std::map<std::uint32_t, std::optional<DateKind>> custom;
    std::vector<std::uint32_t> xfs;
    bool in_xfs = false;
};

void read_num_formats(NumFormats &s, xml::Event e, const xml::Reader &r) {
    if (e == xml::Event::Text)
        return;
    auto n = local(r.name());
    bool start = e == xml::Event::Start;
    if (n == "numFmt" && start && s.custom.size() < 65536) {
        if (auto id = parse_u32(attr(r, "numFmtId").value_or("")))
            s.custom[*id] = date_kind_of(attr(r, "formatCode").value_or(""));
    } else if (n == "cellXfs") {
        s.in_xfs = start;
    } else if (n == "xf" && start && s.in_xfs && s.xfs.size() < 65536) {
        s.xfs.push_back(parse_u32(attr(r, "numFmtId").value_or("")).value_or(0));
    }
}

core_base::Result<RowList, Err> read_xlsx_sheet(Package &p, const Workbook &wb, const std::string &part) {
    std::vector<std::string> shared;
    std::optional<std::string> sname = wb.shared;
    if (!sname && p.has("xl/sharedStrings.xml"))
        sname = "xl/sharedStrings.xml";
    if (sname) {
        SharedStrings state{shared, std::nullopt};
        auto fault = stream_events(p, *sname, [&](xml::Event e, const xml::Reader &r, std::string_view text) {
            read_shared_string(state, e, r, text);
        });
        if (fault)
            return core_base::err(*fault);
    }

    std::vector<std::optional<DateKind>> styles;
    std::optional<std::string> stname = wb.styles;
    if (!stname && p.has("xl/styles.xml"))
        stname = "xl/styles.xml";
    if (stname) {
        NumFormats state;
        auto fault = stream_events(p, *stname, [&](xml::Event e, const xml::Reader &r, std::string_view) {
            read_num_formats(state, e, r);
        });
        if (fault)
            return core_base::err(*fault);
        const auto &custom = state.custom;
        const auto &xfs = state.xfs;
        for (auto id : xfs) {
            auto it = custom.find(id);
            styles.push_back(it != custom.end() ? it->second : builtin_kind(id));
        }
    }

    RowGrid grid(true);
    if (auto fault = xlsx_rows(p, part, shared, styles, wb.date1904, grid))
        return core_base::err(*fault);
    if (!grid.disordered())
        return grid.finish();
    // Rows out of order (or one row given twice): read again, keeping every
    // row apart until the end.
    RowGrid all(false);
    if (auto fault = xlsx_rows(p, part, shared, styles, wb.date1904, all))
        return core_base::err(*fault);
    return all.finish();
}

// ---- ods ---------------------------------------------------------------------------

std::optional<std::string> ods_time(std::string_view v) {
    if (v.starts_with("PT")) {
        std::string buf;
        std::uint64_t h = 0, m = 0;
        double s = 0;
        for (char c : v.substr(2)) {
            if (c == 'H' || c == 'M') {
                std::string_view b = buf;
                if (!b.empty() && b[0] == '+')
                    b.remove_prefix(1);
                if (b.empty() || !std::all_of(b.begin(), b.end(), [](char x) { return x >= '0' && x <= '9'; }))
                    return std::nullopt;
                (c == 'H' ? h : m) = std::strtoull(std::string(b).c_str(), nullptr, 10);
                buf.clear();
            } else if (c == 'S') {
                auto f = float_of(buf);
                if (!f)
                    return std::nullopt;
                s = *f;
                buf.clear();
            } else {
                if (buf.size() >= 20)
                    return std::nullopt;
                buf.push_back(c);
            }
        }
        // Seconds below zero are no time of a clock, and more than a whole
        // number holds are none either: the cell shows its own text.
        if (!(s >= 0 && s < 1e18))
            return std::nullopt;
        auto secs = static_cast<std::uint64_t>(std::llround(s));
        char out[64];
        if (secs == 0)
            std::snprintf(out, sizeof out, "%02llu:%02llu", static_cast<unsigned long long>(h),
                          static_cast<unsigned long long>(m));
        else
            std::snprintf(out, sizeof out, "%02llu:%02llu:%02llu", static_cast<unsigned long long>(h),
                          static_cast<unsigned long long>(m), static_cast<unsigned long long>(secs));
        return std::string(out);
    }
    std::string_view t = v.substr(0, v.find_first_of("+-Z"));
    const std::vector<std::uint32_t> nums = time_fields_whole(t, ':');
    if (nums.size() < 2)
        return std::nullopt;
    char out[64];
    if (nums.size() >= 3 && nums[2] != 0)
        std::snprintf(out, sizeof out, "%02llu:%02llu:%02llu", static_cast<unsigned long long>(nums[0]),
                      static_cast<unsigned long long>(nums[1]), static_cast<unsigned long long>(nums[2]));
    else
        std::snprintf(out, sizeof out, "%02llu:%02llu", static_cast<unsigned long long>(nums[0]),
                      static_cast<unsigned long long>(nums[1]));
    return std::string(out);
}

// The value types an ods cell may name (in any case, blanks around).
enum class OType : std::uint8_t { Other, Date, Time, Float, Currency, Percentage, String, Boolean };

OType otype_of(std::string_view t) {
    // The names as written mostly: matched exactly before any other case.
    if (t == "string")
        return OType::String;
    if (t == "float")
        return OType::Float;
    t = trimmed(t);
    static constexpr std::pair<std::string_view, OType> names[] = {
        {"date", OType::Date},         {"time", OType::Time},     {"float", OType::Float},
        {"currency", OType::Currency}, {"percentage", OType::Percentage},
        {"string", OType::String},     {"boolean", OType::Boolean}};
    for (const auto &[n, k] : names)
        if (tx::ascii_iequal(t, n))
            return k;
    return OType::Other;
}

// One cell being read. A sheet's cells are read one after another into a
// single record, so its texts keep their room from cell to cell.
struct OCell {
    OType type = OType::Other;
    bool has_value = false;
    std::string value;
    std::string text;
    // The characters of text's first `counted` bytes.
    std::size_t chars = 0, counted = 0;
    // Text, cut where the cell holds 32,767 characters; spaces, tabs and line
    // feeds go in whole with `text +=` (the count covers a prefix only).
    void append(std::string_view t) {
        // Bytes are never fewer than characters: what fits by bytes fits.
        if (text.size() + t.size() <= MAX_CELL_CHARS) {
            text += t;
            return;
        }
        chars += tx::utf8_count(std::string_view(text).substr(counted));
        counted = text.size();
        if (chars >= MAX_CELL_CHARS)
            return;
        std::string_view part = tx::utf8_first(t, MAX_CELL_CHARS - chars);
        text += part;
        chars += tx::utf8_count(part);
        counted = text.size();
    }
    std::uint64_t repeat = 1;
    std::size_t paras = 0;
    // Ready for the next cell, its texts' room kept.
    void clear() {
        type = OType::Other;
        has_value = false;
        value.clear();
        text.clear();
        chars = counted = 0;
        repeat = 1;
        paras = 0;
    }
};

// A whole number written as the number text writes it (an optional minus,
// up to 15 digits, no leading zero): its text is the value as it stands.
bool plain_whole_number(std::string_view v) {
    std::size_t i = !v.empty() && v[0] == '-' ? 1 : 0;
    const std::size_t digits = v.size() - i;
    if (digits == 0 || digits > 15 || (v[i] == '0' && (digits > 1 || i > 0)))
        return false;
    for (; i < v.size(); ++i)
        if (v[i] < '0' || v[i] > '9')
            return false;
    return true;
}

// The cell's text as the rows give it: a view of the cell's own texts, or
// of `made` when it had to be written.
std::string_view ods_cell_text(const OCell &c, std::string &made) {
    const OType type = c.type;
    std::optional<std::string_view> v;
    if (c.has_value)
        v = trimmed(c.value);
    auto made_or_text = [&](std::optional<std::string> t) -> std::string_view {
        if (!t)
            return c.text;
        made = std::move(*t);
        return made;
    };
    if (v) {
        if (type == OType::Date)
            return made_or_text(iso_date_text(*v));
        if (type == OType::Time)
            return made_or_text(ods_time(*v));
        if (type == OType::Boolean)
            return parse_flag(*v) ? "TRUE" : "FALSE";
        const bool shown_empty = trimmed(c.text).empty();
        if (type == OType::Float || ((type == OType::Currency || type == OType::Percentage) && shown_empty)) {
            if (plain_whole_number(*v))
                return *v;
            auto f = float_of(*v);
            return f ? made_or_text(number_text(*f)) : std::string_view(c.text);
        }
        if (type == OType::String && shown_empty)
            return *v;
    }
    return c.text;
}

// The content elements the ods reader acts on, told apart by length
// first so that an element costs one comparison of its name.
enum class OTag : std::uint8_t { Other, Table, Row, Cell, Covered, Para, Space, Tab, LineBreak, Annotation };

OTag otag_of(std::string_view n) {
    switch (n.size()) {
    case 1:
        return n[0] == 'p' || n[0] == 'h' ? OTag::Para : n[0] == 's' ? OTag::Space : OTag::Other;
    case 3:
        return n == "tab" ? OTag::Tab : OTag::Other;
    case 5:
        return n == "table" ? OTag::Table : OTag::Other;
    case 9:
        return n == "table-row" ? OTag::Row : OTag::Other;
    case 10:
        return n == "table-cell" ? OTag::Cell : n == "line-break" ? OTag::LineBreak
                                 : n == "annotation"              ? OTag::Annotation
                                                                  : OTag::Other;
    case 18:
        return n == "covered-table-cell" ? OTag::Covered : OTag::Other;
    default:
        return OTag::Other;
    }
}

core_base::Result<SheetRows, Err> read_ods(Package &p, std::optional<std::size_t> table) {
    SheetRows out;
    Rows rows;
    std::size_t depth = 0, para_depth = 0, skip = 0;
    bool chosen = false;
    // The row being read: its first `used` cells are the row's, the rest
    // keep their room for the next row.
    struct ORow {
        Row cells;
        std::size_t used = 0;
        std::uint64_t pending = 0, repeat = 1;
        void add(std::string_view t) {
            if (used < cells.size())
                cells[used].assign(t);
            else
                cells.emplace_back(t);
            ++used;
        }
    };
    ORow row_store;
    ORow *row = nullptr;
    OCell cell_store;
    OCell *cell = nullptr;
    std::string made;
    auto rep = [](const xml::Reader &r, std::string_view name) -> std::uint64_t {
        auto v = parse_u64(lattr_view(r, name, ALL_ATTRS).value_or(""));
        return v && *v > 1 ? *v : 1;
    };
    auto end_cell = [&] {
        if (!cell || !row)
            return;
        std::string_view t = ods_cell_text(*cell, made);
        if (!t.empty()) {
            while (row->pending > 0 && row->used < MAX_COLUMNS) {
                row->add({});
                --row->pending;
            }
            row->pending = 0;
            for (std::uint64_t k = 0; k < cell->repeat && row->used < MAX_COLUMNS; ++k)
                row->add(t);
        } else {
            row->pending = cell->repeat > UINT64_MAX - row->pending ? UINT64_MAX : row->pending + cell->repeat;
        }
        cell = nullptr;
    };
    auto start_cell = [&] {
        cell_store.clear();
        cell = &cell_store;
        return cell;
    };
    bool reserved = false;
    std::uint64_t declared = 0;
    auto fault = stream_events(p, "content.xml", [&](xml::Event e, const xml::Reader &r, std::string_view text) {
        if (e == xml::Event::Text) {
            if (chosen && depth == 1 && cell && para_depth > 0 && skip == 0)
                cell->append(text);
            return;
        }
        const OTag n = otag_of(local(r.name()));
        bool start = e == xml::Event::Start;
        if (n == OTag::Table) {
            if (start) {
                if (depth == 0 && out.names.size() < MAX_SHEETS) {
                    chosen = table && *table == out.names.size();
                    auto name = attr(r, "name", ALL_ATTRS);
                    out.names.push_back(name ? *name : "Sheet" + std::to_string(out.names.size() + 1));
                }
                ++depth;
            } else {
                depth = depth ? depth - 1 : 0;
                if (depth == 0)
                    chosen = false;
            }
            if (chosen && !reserved) {
                // Room the sheet's text can't pass, touched only as used.
                reserved = true;
                rows.rows.reserve(1024, static_cast<std::size_t>(std::min<std::uint64_t>(declared / 16, 2000000)),
                                  static_cast<std::size_t>(std::min<std::uint64_t>(declared / 2, 67108864)));
            }
            return;
        }
        if (!chosen || depth != 1)
            return;
        if (n == OTag::Row) {
            if (start) {
                row = &row_store;
                row->used = 0;
                row->pending = 0;
                row->repeat = rep(r, "number-rows-repeated");
            } else if (row) {
                row->cells.resize(row->used);
                rows.push_row(row->cells, row->repeat);
                row = nullptr;
            }
        } else if (n == OTag::Cell && row) {
            if (start) {
                OCell &c = *start_cell();
                // The attributes a cell's value may need, each the first of
                // its name, in one pass over the tag.
                enum { Repeat, Type, DateV, TimeV, Value, StringV, BoolV, Wanted };
                static constexpr std::string_view names[Wanted] = {
                    "number-columns-repeated", "value-type", "date-value", "time-value",
                    "value", "string-value", "boolean-value"};
                const xml::Attr *found[Wanted] = {};
                for (const auto &a : r.attrs()) {
                    const std::string_view ln = local(a.name);
                    for (int w = 0; w < Wanted; ++w)
                        if (ln.size() == names[w].size() && !found[w] && ln == names[w]) {
                            found[w] = &a;
                            break;
                        }
                }
                auto v = found[Repeat] ? parse_u64(found[Repeat]->value) : std::nullopt;
                c.repeat = v && *v > 1 ? *v : 1;
                // Only ASCII names match: the raw value serves.
                c.type = otype_of(found[Type] ? found[Type]->value : std::string_view());
                const OType t = c.type;
                const int which = t == OType::Date ? DateV : t == OType::Time ? TimeV
                                  : (t == OType::Float || t == OType::Currency || t == OType::Percentage) ? Value
                                  : t == OType::String ? StringV : t == OType::Boolean ? BoolV : Wanted;
                if (which != Wanted && found[which]) {
                    const std::string_view value = found[which]->value;
                    if (tx::utf8_valid(value))
                        c.value.assign(value);
                    else
                        c.value = tx::utf8_lossy(value);
                    c.has_value = true;
                }
            } else {
                end_cell();
            }
        } else if (n == OTag::Covered && row) {
            if (start) {
                start_cell()->repeat = rep(r, "number-columns-repeated");
                ++skip;
            } else {
                skip = skip ? skip - 1 : 0;
                end_cell();
            }
        } else if (n == OTag::Para && cell) {
            if (start) {
                if (skip == 0) {
                    if (cell->paras > 0)
                        cell->text += '\n';
                    ++cell->paras;
                }
                ++para_depth;
            } else {
                para_depth = para_depth ? para_depth - 1 : 0;
            }
        } else if (n == OTag::Space && start && cell && para_depth > 0 && skip == 0) {
            auto c = parse_u64(attr(r, "c", ALL_ATTRS).value_or(""));
            const std::size_t count = !c || *c == 0 ? 1 : static_cast<std::size_t>(std::min<std::uint64_t>(*c, 1000));
            cell->text.append(count, ' ');
        } else if (n == OTag::Tab && start && cell && para_depth > 0 && skip == 0) {
            cell->text += '\t';
        } else if (n == OTag::LineBreak && start && cell && para_depth > 0 && skip == 0) {
            cell->text += '\n';
        } else if (n == OTag::Annotation && cell) {
            skip = start ? skip + 1 : (skip ? skip - 1 : 0);
        }
    }, &declared);
    if (fault)
        return core_base::err(*fault);
    if (out.names.empty())
        return core_base::err(std::string("the spreadsheet has no sheets"));
    out.rows = std::move(rows.rows);
    return out;
}

bool compound_signature(std::string_view b) {
    return b.size() >= 8 && b.substr(0, 8) == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
}

constexpr std::string_view NOT_SPREADSHEET = "not an Excel or OpenDocument spreadsheet";

} // namespace

std::optional<SheetKind> detect(std::string_view bytes) {
    if (compound_signature(bytes))
        if (auto f = core_cfb::File::open(bytes); f.ok())
            if (f.value().kind("Workbook") == core_cfb::Kind::Stream ||
                f.value().kind("Book") == core_cfb::Kind::Stream)
                return SheetKind::Xls;
    if (bytes.size() < 2)
        return std::nullopt;
    if (bytes.substr(0, 2) != "PK")
        return std::nullopt;
    auto p = open_package(bytes);
    if (!p.ok())
        return std::nullopt;
    return is_ods(p.value());
}

core_base::Result<std::vector<std::string>, std::string> sheet_names(std::string_view bytes) {
    if (compound_signature(bytes))
        return xls::sheet_names(bytes);
    auto pr = open_package(bytes);
    if (!pr.ok())
        return core_base::err(pr.error());
    Package &p = pr.value();
    auto kind = is_ods(p);
    if (kind == SheetKind::Xlsx) {
        auto wb = read_workbook(p);
        if (!wb.ok())
            return core_base::err(wb.error());
        std::vector<std::string> names;
        for (auto &[n, part] : wb.value().sheets)
            names.push_back(n);
        return names;
    }
    if (kind == SheetKind::Ods) {
        auto o = read_ods(p, std::nullopt);
        if (!o.ok())
            return core_base::err(o.error());
        return std::move(o).value().names;
    }
    return core_base::err(std::string(NOT_SPREADSHEET));
}

core_base::Result<SheetRows, std::string> read_rows(std::string_view bytes, const SheetRef &sheet) {
    if (compound_signature(bytes))
        return xls::read_rows(bytes, sheet);
    auto pr = open_package(bytes);
    if (!pr.ok())
        return core_base::err(pr.error());
    Package &p = pr.value();
    auto kind = is_ods(p);
    if (kind == SheetKind::Xlsx) {
        auto wb = read_workbook(p);
        if (!wb.ok())
            return core_base::err(wb.error());
        SheetRows out;
        for (auto &[n, part] : wb.value().sheets)
            out.names.push_back(n);
        auto idx = pick_sheet(out.names, sheet);
        if (!idx.ok())
            return core_base::err(idx.error());
        auto rows = read_xlsx_sheet(p, wb.value(), wb.value().sheets[idx.value()].second);
        if (!rows.ok())
            return core_base::err(rows.error());
        out.rows = std::move(rows).value();
        return out;
    }
    if (kind == SheetKind::Ods) {
        auto first = read_ods(p, std::nullopt);
        if (!first.ok())
            return core_base::err(first.error());
        auto idx = pick_sheet(first.value().names, sheet);
        if (!idx.ok())
            return core_base::err(idx.error());
        return read_ods(p, idx.value());
    }
    return core_base::err(std::string(NOT_SPREADSHEET));
}

} // namespace scribola_formats::sheet
