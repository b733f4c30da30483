// The recipient list: loading it from delimited text, a text or workbook
// file (through the automation roots and the capped reader) or JSON rows;
// the filter rules and sort keys and the records they let merge.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core_base/number.hpp"
#include "core_base/text.hpp"
#include "jsonkit/write.hpp"
#include "mailings/handlers.hpp"
#include "scribola_engine/io.hpp"
#include "scribola_engine/objects.hpp"
#include "scribola_formats/sheet.hpp"
#include "scribola_formats/txt.hpp"
#include "shared/command_helpers.hpp"
#include "shared/host_files.hpp"

namespace scribola_engine::cmd::mailings {

namespace {

namespace tx = core_base::text;
using Op = session::FilterOp;

constexpr std::size_t MAX_RECORDS = 100000;
constexpr std::size_t MAX_FIELDS = 1000;

std::string lower(std::string_view s) { return io::unicode_lower(s); }


// The records of the text, the first `keep` of them.
struct Parsed {
    std::vector<Record> records;
};

Parsed read_csv(std::string_view text, std::size_t keep) {
    std::string_view first = text.substr(0, text.find('\n'));
    if (!first.empty() && first.back() == '\r')
        first.remove_suffix(1);
    std::size_t c = 0, sc = 0, t = 0;
    bool quoted = false;
    for (char ch : first) {
        if (ch == '"')
            quoted = !quoted;
        else if (!quoted)
            c += ch == ',', sc += ch == ';', t += ch == '\t';
    }
    char cand = c > sc ? ',' : ';';
    const std::size_t cand_n = c > sc ? c : sc;
    const char delim = t >= cand_n ? '\t' : cand;
    Parsed out;
    Record rec;
    std::string field;
    bool in_quotes = false;
    auto end_record = [&] {
        rec.push_back(std::move(field));
        field.clear();
        const bool any = std::any_of(rec.begin(), rec.end(), [](const std::string& f) { return !f.empty(); });
        if (any && out.records.size() < keep)
            out.records.push_back(std::move(rec));
        rec.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (in_quotes) {
            if (ch == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    in_quotes = false;
                }
            } else {
                field += ch;
            }
            continue;
        }
        if (ch == '"')
            in_quotes = true;
        else if (ch == delim) {
            rec.push_back(std::move(field));
            field.clear();
        } else if (ch == '\n') {
            end_record();
        } else if (ch == '\r') {
            end_record();
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            field += ch;
        }
    }
    if (!field.empty() || !rec.empty())
        end_record();
    return out;
}

std::string decode_list_text(std::string_view bytes, const jsonkit::Value& args, std::optional<CmdError>& error) {
    if (const auto enc = p::str(args, "encoding"); enc && !tx::trim_white_space(*enc).empty()) {
        const std::string name(tx::trim_white_space(*enc));
        if (auto t = scribola_formats::txt::decode_as(bytes, name))
            return *t;
        error = CmdError::bad_params("unknown `encoding` `" + name + "`");
        return {};
    }
    return scribola_formats::txt::decode(bytes);
}

std::optional<double> finite_number(std::string_view t) {
    const auto v = decimal_number(t);
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    return v;
}

const std::string& value_in(const Record& r, std::size_t col) {
    static const std::string empty;
    return col < r.size() ? r[col] : empty;
}

std::optional<std::size_t> column_of(const std::vector<std::string>& fields, std::string_view name) {
    const std::string_view t = tx::trim_white_space(name);
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (same_ascii(fields[i], t))
            return i;
    return std::nullopt;
}

bool rule_holds(const session::FilterRule& r, const std::string& v) {
    switch (r.op) {
    case Op::Blank:
        return tx::trim_white_space(v).empty();
    case Op::NotBlank:
        return !tx::trim_white_space(v).empty();
    case Op::Contains:
    case Op::NotContains: {
        const bool has = lower(v).find(lower(tx::trim_white_space(r.value))) != std::string::npos;
        return r.op == Op::Contains ? has : !has;
    }
    default:
        break;
    }
    const int c = compare_values(v, r.value);
    switch (r.op) {
    case Op::Equal: return c == 0;
    case Op::NotEqual: return c != 0;
    case Op::Less: return c < 0;
    case Op::Greater: return c > 0;
    case Op::LessOrEqual: return c <= 0;
    case Op::GreaterOrEqual: return c >= 0;
    default: return false;
    }
}

} // namespace

bool same_ascii(std::string_view a, std::string_view b) {
    return a.size() == b.size() && tx::ascii_lower(a) == tx::ascii_lower(b);
}

std::optional<std::string> find_sheet(const std::vector<std::string>& names, std::string_view wanted) {
    for (const auto& n : names)
        if (n == wanted)
            return n;
    const std::string_view trimmed = tx::trim_white_space(wanted);
    for (const auto& n : names)
        if (same_ascii(n, trimmed))
            return n;
    return std::nullopt;
}

std::vector<Record> parse_csv(std::string_view text) { return read_csv(text, MAX_RECORDS + 1).records; }

std::optional<std::string> file_extension(std::string_view path) {
    const auto slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name == "..")
        return std::nullopt;
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    return tx::ascii_lower(tx::utf8_lossy(name.substr(dot + 1)));
}

std::string field_text(const jsonkit::Value& v) {
    if (v.is_null())
        return {};
    if (const auto* s = v.as_string())
        return *s;
    return jsonkit::to_string(v);
}

std::optional<Op> parse_op(std::string_view text) {
    std::string k;
    for (char c : tx::trim_white_space(text))
        if (c != ' ' && c != '-' && c != '_')
            k += tx::ascii_lower(c);
    static const std::vector<std::pair<Op, std::vector<std::string_view>>> table = {
        {Op::Equal, {"=", "==", "eq", "equal", "equals", "equalto"}},
        {Op::NotEqual, {"<>", "!=", "ne", "notequal", "notequalto"}},
        {Op::Less, {"<", "lt", "less", "lessthan"}},
        {Op::Greater, {">", "gt", "greater", "greaterthan"}},
        {Op::LessOrEqual, {"<=", "le", "lessorequal", "lessthanorequal"}},
        {Op::GreaterOrEqual, {">=", "ge", "greaterorequal", "greaterthanorequal"}},
        {Op::Blank, {"blank", "empty", "isblank"}},
        {Op::NotBlank, {"notblank", "notempty", "isnotblank"}},
        {Op::Contains, {"contains"}},
        {Op::NotContains, {"notcontains", "doesnotcontain"}},
    };
    for (const auto& [op, names] : table)
        if (std::find(names.begin(), names.end(), k) != names.end())
            return op;
    return std::nullopt;
}

std::string_view op_name(Op op) {
    static constexpr std::string_view NAMES[] = {"equal", "notEqual", "less", "greater", "lessOrEqual",
                                                 "greaterOrEqual", "blank", "notBlank", "contains", "notContains"};
    return NAMES[static_cast<std::size_t>(op)];
}

core_base::Result<std::vector<session::RecipientSort>, std::string> parse_sort(const std::vector<std::string>& fields,
                                                                              const jsonkit::Value* value) {
    if (!value || value->is_null())
        return std::vector<session::RecipientSort>{};
    if (value->is_bool() || value->is_number())
        return core_base::err(std::string("`sort` must be an array of {field, descending}"));
    const auto* arr = value->as_array();
    if (arr && arr->size() > 8)
        return core_base::err(std::string("at most 8 sort keys"));
    jsonkit::Array one;
    if (!arr)
        one.push_back(*value);
    SEVO_TRY(auto keys, helpers::sort_keys(arr ? *value : jsonkit::Value(std::move(one)), fields));
    std::vector<session::RecipientSort> out;
    for (auto& [field, descending] : keys)
        out.push_back({std::move(field), descending});
    return out;
}

int compare_values(std::string_view a, std::string_view b) {
    a = tx::trim_white_space(a);
    b = tx::trim_white_space(b);
    const auto na = finite_number(a), nb = finite_number(b);
    if (na && nb) {
        if (*na < *nb || (*na == *nb && std::signbit(*na) && !std::signbit(*nb)))
            return -1;
        if (*na > *nb || (*na == *nb && !std::signbit(*na) && std::signbit(*nb)))
            return 1;
        return 0;
    }
    if (na)
        return -1;
    if (nb)
        return 1;
    const std::string la = lower(a), lb = lower(b);
    return la < lb ? -1 : la > lb ? 1 : 0;
}

std::vector<std::size_t> select_records(const session::RecipientList& m) {
    std::vector<std::pair<const session::FilterRule*, std::size_t>> rules;
    for (const auto& r : m.rules)
        if (auto col = column_of(m.fields, r.field))
            rules.emplace_back(&r, *col);
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < m.source.size(); ++i) {
        bool pass = rules.empty();
        bool group = true;
        for (std::size_t k = 0; k < rules.size(); ++k) {
            if (k > 0 && rules[k].first->or_join) {
                pass = pass || group;
                group = true;
            }
            group = group && rule_holds(*rules[k].first, value_in(m.source[i], rules[k].second));
        }
        if (!rules.empty())
            pass = pass || group;
        if (pass)
            out.push_back(i);
    }
    std::vector<std::pair<std::size_t, bool>> keys;
    for (const auto& [field, desc] : m.sort)
        if (auto col = column_of(m.fields, field))
            keys.emplace_back(*col, desc);
    if (!keys.empty() && out.size() > 1)
        std::stable_sort(out.begin(), out.end(), [&](std::size_t a, std::size_t b) {
            for (const auto& [col, desc] : keys) {
                const int c = compare_values(value_in(m.source[a], col), value_in(m.source[b], col));
                if (c != 0)
                    return desc ? c > 0 : c < 0;
            }
            return false;
        });
    return out;
}

void reselect(Session& s) {
    auto& m = s.mail_merge;
    std::erase_if(m.rules, [&](const session::FilterRule& r) { return !column_of(m.fields, r.field); });
    std::erase_if(m.sort, [&](const auto& k) { return !column_of(m.fields, k.field); });
    m.records.clear();
    for (std::size_t i : select_records(m))
        m.records.push_back(m.source[i]);
    m.current = 0;
    if (m.records.empty())
        m.previewing = false;
    if (!s.document.settings->protection)
        refresh(s);
}

jsonkit::Value rules_json(const std::vector<session::FilterRule>& rules) {
    jsonkit::Array out;
    for (const auto& r : rules) {
        jsonkit::Object o;
        o.push("field", r.field);
        o.push("op", std::string(op_name(r.op)));
        o.push("value", r.value);
        o.push("join", std::string(r.or_join ? "or" : "and"));
        out.push_back(jsonkit::Value(std::move(o)));
    }
    return jsonkit::Value(std::move(out));
}

jsonkit::Value sort_json(const std::vector<session::RecipientSort>& sort) {
    jsonkit::Array out;
    for (const auto& [field, desc] : sort) {
        jsonkit::Object o;
        o.push("field", field);
        o.push("descending", desc);
        out.push_back(jsonkit::Value(std::move(o)));
    }
    return jsonkit::Value(std::move(out));
}

jsonkit::Value filter_summary(const Session& s) {
    const auto& m = s.mail_merge;
    jsonkit::Object o;
    o.push("records", static_cast<std::uint64_t>(m.records.size()));
    o.push("of", static_cast<std::uint64_t>(m.source.size()));
    o.push("rules", rules_json(m.rules));
    o.push("sort", sort_json(m.sort));
    return jsonkit::Value(std::move(o));
}

namespace {

// A recipient list being loaded: its field names and records, the sheet it
// came from, and the rows of a CSV text or a sheet still to be taken.
struct RecipientLoad {
    std::vector<std::string> fields;
    std::vector<Record> records;
    std::optional<std::string> sheet_name;
    std::optional<std::vector<Record>> table;
    std::optional<scribola_formats::sheet::RowList> sheet_rows;
};

// The first n records of `arr` as rows of `fields`: an object gives its
// values by field name, an array its values by position (missing ones empty);
// any other record is skipped.
std::vector<Record> record_rows(const jsonkit::Array& arr, std::size_t n, const std::vector<std::string>& fields) {
    std::vector<Record> out;
    for (std::size_t i = 0; i < arr.size() && i < n; ++i) {
        const auto& r = arr[i];
        Record rec;
        if (r.is_object()) {
            for (const auto& f : fields) {
                const auto* v = r.get(f);
                rec.push_back(v ? field_text(*v) : std::string());
            }
        } else if (const auto* a = r.as_array()) {
            for (std::size_t k = 0; k < fields.size(); ++k)
                rec.push_back(k < a->size() ? field_text((*a)[k]) : std::string());
        } else {
            continue;
        }
        out.push_back(std::move(rec));
    }
    return out;
}

// Rows given in the request: objects by field name, or arrays under the
// given `fields`.
std::optional<CmdError> read_inline_recipients(const jsonkit::Value& args, const jsonkit::Array& arr,
                                               RecipientLoad& load) {
    auto& fields = load.fields;
    if (const auto* fl = args.get("fields"); fl && fl->is_array()) {
        const auto& names = fl->get_array();
        for (std::size_t i = 0; i < names.size() && i < MAX_FIELDS; ++i)
            fields.emplace_back(tx::trim_white_space(field_text(names[i])));
    } else {
        for (const auto& r : arr)
            if (r.is_array())
                return CmdError::bad_params("`fields` is required when `rows` are arrays");
        for (const auto& r : arr)
            if (const auto* obj = r.as_object())
                for (const auto& [name, v] : *obj) {
                    (void)v;
                    if (fields.size() < MAX_FIELDS && std::find(fields.begin(), fields.end(), name) == fields.end())
                        fields.push_back(name);
                }
    }
    load.records = record_rows(arr, MAX_RECORDS, fields);
    return std::nullopt;
}

// A text source read as CSV; a file named as a workbook that holds an XML
// spreadsheet or a web page is refused with what to do instead.
std::optional<CmdError> read_recipient_text(const std::string& bytes, const jsonkit::Value& args, bool workbook_ext,
                                            RecipientLoad& load) {
    std::optional<CmdError> bad;
    const std::string decoded = decode_list_text(bytes, args, bad);
    if (bad)
        return *bad;
    if (workbook_ext) {
        std::string_view lead = decoded;
        while (!lead.empty()) {
            const auto d = tx::utf8_decode(lead, 0);
            if (tx::is_white_space(d.c) || d.c == 0xFEFF)
                lead.remove_prefix(d.length);
            else
                break;
        }
        if (lead.substr(0, 5) == "<?xml")
            return CmdError::failed(
                "this spreadsheet file is an XML spreadsheet, not a workbook; open it in a spreadsheet "
                "program, save it as .xlsx or .csv and select it again");
        if (lead.substr(0, 1) == "<")
            return CmdError::failed(
                "this spreadsheet file is a web page (HTML), not a workbook; open it in a spreadsheet "
                "program, save it as .xlsx or .csv and select it again");
    }
    auto parsed = read_csv(decoded, MAX_RECORDS + 1);
    load.table = std::move(parsed.records);
    return std::nullopt;
}

// A workbook's rows from the sheet asked for by name or number; with none
// asked and several sheets, the answer lists them to choose from.
std::optional<CmdResult> read_recipient_sheet(const std::string& bytes, const jsonkit::Value& args,
                                              RecipientLoad& load) {
    namespace sheet = scribola_formats::sheet;
    std::optional<sheet::SheetRef> ref;
    std::optional<std::string> by_name;
    std::optional<std::uint32_t> by_index;
    const auto* sv = args.get("sheet");
    if (sv && sv->is_string()) {
        by_name = sv->get_string();
        ref = sheet::SheetRef::name(*by_name);
    } else if (sv && sv->is_number() && sv->get_number().is_u64() && sv->get_number().u64() >= 1) {
        // The reader counts sheets in 32 bits: a number past that is its last
        // index, which no workbook reaches, and the reader says there is no
        // such sheet.
        by_index = static_cast<std::uint32_t>(std::min<std::uint64_t>(sv->get_number().u64() - 1, 0xFFFFFFFFu));
        ref = sheet::SheetRef::index(*by_index);
    } else if (sv && !sv->is_null()) {
        return core_base::err(CmdError::bad_params("`sheet` must be a sheet name or number"));
    } else {
        auto names = sheet::sheet_names(bytes);
        if (!names)
            return core_base::err(CmdError::failed(names.error()));
        if (names.value().size() >= 2) {
            jsonkit::Array list;
            for (const auto& n : names.value())
                list.push_back(jsonkit::Value(n));
            jsonkit::Object o;
            o.push("sheets", jsonkit::Value(std::move(list)));
            o.push("chooseSheet", true);
            return jsonkit::Value(std::move(o));
        }
        ref = sheet::SheetRef::index(0);
    }
    auto read = sheet::read_rows(bytes, *ref);
    if (!read)
        return core_base::err(CmdError::failed(read.error()));
    const auto& names = read.value().names;
    if (by_name) {
        load.sheet_name = find_sheet(names, *by_name);
    } else if (by_index && *by_index < names.size()) {
        load.sheet_name = names[*by_index];
    }
    load.sheet_rows = std::move(read.value().rows);
    return std::nullopt;
}

// A source given as CSV text, base64 data or a path, read as text or as a
// workbook by what its bytes are and what its name says; an answer here
// ends the command.
std::optional<CmdResult> read_recipient_source(Session& s, const jsonkit::Value& args, const CmdError& required,
                                               RecipientLoad& load) {
    std::string bytes;
    std::optional<std::string> ext;
    if (const auto csv = p::str(args, "csv")) {
        auto parsed = read_csv(*csv, MAX_RECORDS + 1);
        load.table = std::move(parsed.records);
            return std::nullopt;
    } else if (const auto data = p::str(args, "data")) {
        auto decoded = insert::base64_decode(tx::trim_white_space(*data));
        if (!decoded)
            return core_base::err(CmdError::bad_params("`data` isn't valid base64"));
        bytes.assign(decoded->begin(), decoded->end());
        if (const auto path = p::str(args, "path"))
            ext = file_extension(*path);
    } else if (const auto path = p::str(args, "path")) {
        if (auto allowed = host_files::path_allowed(s); !allowed)
            return std::move(allowed).take_err();
        auto read = io::read_file_capped(std::string(*path), 2147483648ULL, "file");
        if (!read)
            return core_base::err(CmdError::failed(read.error()));
        bytes.assign(read.value().begin(), read.value().end());
        ext = file_extension(*path);
    } else {
        return core_base::err(required);
    }
    namespace sheet = scribola_formats::sheet;
    const bool workbook_ext = ext && sheet::is_extension(*ext);
    const bool text = scribola_formats::txt::is_text(bytes);
    const auto kind = sheet::detect(bytes);
    if (!kind && (!workbook_ext || text)) {
        if (auto bad = read_recipient_text(bytes, args, workbook_ext, load))
            return core_base::err(*bad);
        return std::nullopt;
    }
    return read_recipient_sheet(bytes, args, load);
}

// The rows of a CSV text or of a sheet (packed, each cell a view of one
// buffer), the first as the header unless `headers` is false.
template <class Table, class RecordOf>
std::optional<CmdError> take_recipient_table(const jsonkit::Value& args, const Table& tbl, RecordOf&& record_of,
                                             RecipientLoad& load) {
    auto& fields = load.fields;
    auto& records = load.records;
    if (tbl.empty())
        return CmdError::failed("the recipient list is empty");
    std::size_t start = 0;
    if (p::boolean(args, "headers").value_or(true)) {
        const auto& head = tbl.front();
        fields = scribola_formats::sheet::field_names(
            Record(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(std::min(head.size(), MAX_FIELDS))));
        start = 1;
    } else {
        std::size_t n = 0;
        for (const auto& r : tbl)
            n = std::max(n, r.size());
        for (std::size_t i = 0; i < std::min(n, MAX_FIELDS); ++i)
            fields.push_back("Column " + std::to_string(i + 1));
    }
    const std::size_t available = tbl.size() - start;
    records.reserve(std::min(available, MAX_RECORDS));
    for (std::size_t i = start; i < tbl.size() && records.size() < MAX_RECORDS; ++i) {
        Record r = record_of(i);
        r.resize(fields.size());
        records.push_back(std::move(r));
    }
    return std::nullopt;
}

// The list becomes the session's merge source, unfiltered and unsorted; the
// answer names its fields and counts its records.
jsonkit::Value store_recipients(Session& s, RecipientLoad& load) {
    auto& m = s.mail_merge;
    m.fields = load.fields;
    m.source = load.records;
    m.records = std::move(load.records);
    m.rules.clear();
    m.sort.clear();
    m.current = 0;
    if (!s.document.settings->protection)
        refresh(s);
    jsonkit::Array names;
    for (const auto& f : load.fields)
        names.push_back(jsonkit::Value(f));
    jsonkit::Object o;
    o.push("fields", jsonkit::Value(std::move(names)));
    o.push("records", static_cast<std::uint64_t>(m.records.size()));
    if (load.sheet_name)
        o.push("sheet", *load.sheet_name);
    return jsonkit::Value(std::move(o));
}

} // namespace

CmdResult load_recipients(Session& s, const jsonkit::Value& args) {
    const auto required = CmdError::bad_params("`csv`, `path`, `data` or `rows` required");
    if (!args.is_object())
        return core_base::err(required);
    RecipientLoad load;
    const auto* rows = args.get("rows");
    if (rows && rows->is_array()) {
        if (auto bad = read_inline_recipients(args, rows->get_array(), load))
            return core_base::err(*bad);
    } else if (auto answer = read_recipient_source(s, args, required, load)) {
        return std::move(*answer);
    }
    std::optional<CmdError> empty_list;
    if (load.table)
        empty_list = take_recipient_table(args, *load.table,
                                          [&](std::size_t i) { return std::move((*load.table)[i]); }, load);
    else if (load.sheet_rows)
        empty_list = take_recipient_table(args, *load.sheet_rows, [&](std::size_t i) {
            const auto row = (*load.sheet_rows)[i];
            return Record(row.begin(),
                          row.begin() + static_cast<std::ptrdiff_t>(std::min(row.size(), load.fields.size())));
        }, load);
    if (empty_list)
        return core_base::err(*empty_list);
    return store_recipients(s, load);
}

std::optional<double> decimal_number(std::string_view t) {
    t = tx::trim_white_space(t);
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    const std::string_view word = t.substr(i);
    const bool negative = i > 0 && t[0] == '-';
    if (same_ascii(word, "inf") || same_ascii(word, "infinity"))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (same_ascii(word, "nan"))
        return std::numeric_limits<double>::quiet_NaN();
    std::size_t digits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
        ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        std::size_t ed = 0;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i, ++ed;
        if (ed == 0)
            return std::nullopt;
    }
    if (i != t.size())
        return std::nullopt;
    // The text is plain decimal now, so it reads (past the range of a
    // double: an infinity).
    return core_base::number::read(t).value_or(0);
}

} // namespace scribola_engine::cmd::mailings
