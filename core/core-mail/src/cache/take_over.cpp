// The rows that only the cache holds, read from a damaged file as far as
// they read and written into the new one.
#include "cache/take_over.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace core_mail::cache {

namespace {

struct Table {
    std::optional<Own> part; // none: kept quietly (bookkeeping beside the rows)
    std::string_view name;
    std::string_view columns; // the columns taken over, comma-separated
    unsigned integers;        // bit i set: column i is an integer

    int count() const { return 1 + int(std::count(columns.begin(), columns.end(), ',')); }

    // Every row in rowid order, the rowid first.
    std::string forward() const {
        return "SELECT rowid, " + std::string(columns) + " FROM " + std::string(name) + " ORDER BY rowid";
    }
    // The rows after a rowid, from the last one back.
    std::string backward() const {
        return "SELECT rowid, " + std::string(columns) + " FROM " + std::string(name) +
               " WHERE rowid > ? ORDER BY rowid DESC";
    }
    std::string insert() const {
        std::string marks = "?";
        for (int i = 1; i < count(); ++i)
            marks += ", ?";
        return "INSERT OR IGNORE INTO " + std::string(name) + " (" + std::string(columns) + ") VALUES (" + marks +
               ")";
    }
};

// In the order of `Own`; the accounts go without their sync states, so that
// the sessions fetch everything again rather than take the new file for
// one that is up to date.
constexpr Table kTables[] = {
    {Own::Signatures, "signatures", "account, html", 0},
    {Own::Rules, "rules", "account, id, position, body", 1u << 2},
    {std::nullopt, "ruled", "account, id", 0},
    {Own::Contacts, "contacts", "id, body", 0},
    {Own::Outbox, "outbox", "account, id, queued_at, body", 0},
    {Own::Outbox, "outbox_refused", "account, id, kind, first, second, status", (1u << 2) | (1u << 5)},
    {Own::Labels, "local_labels", "account, id, keyword, is_set", 1u << 3},
    {std::nullopt, "accounts", "id, label, url, username", 0},
};

using Row = std::vector<std::variant<std::string, std::int64_t>>;

Row read_row(const sql::Statement& s, const Table& t) {
    Row row;
    row.reserve(static_cast<std::size_t>(t.count()));
    for (int i = 0, n = t.count(); i < n; ++i) {
        if (t.integers & (1u << i))
            row.emplace_back(s.integer(i + 1));
        else
            row.emplace_back(std::string(s.text(i + 1)));
    }
    return row;
}

// Whether the file's list of its tables reads to its end. A file cut inside
// that list names only some of its tables, and the others then look as if
// the file never had them.
bool schema_whole(sql::Connection& from) {
    auto s = from.prepare("SELECT count(*) FROM sqlite_master");
    return s && (*s)->step().ok();
}

// The rows of a table that read: in rowid order up to a page that does not,
// then back from the last row to that page. False when some did not read.
bool read_rows(sql::Connection& from, const Table& t, bool schema, std::vector<Row>& rows) {
    auto forward = from.prepare(t.forward());
    if (!forward)
        // A file made before the table was holds none of its rows; one whose
        // list of tables is cut may have had them.
        return schema && forward.error().starts_with("no such table");
    std::optional<std::int64_t> last;
    for (;;) {
        auto row = (*forward)->step();
        if (!row)
            break;
        if (!*row)
            return true;
        last = (*forward)->integer(0);
        rows.push_back(read_row(**forward, t));
    }
    auto backward = from.prepare(t.backward());
    if (!backward)
        return false;
    (*backward)->bind(1, last.value_or(std::numeric_limits<std::int64_t>::min()));
    std::vector<Row> tail;
    for (;;) {
        auto row = (*backward)->step();
        if (!row || !*row)
            break;
        tail.push_back(read_row(**backward, t));
    }
    rows.insert(rows.end(), tail.rbegin(), tail.rend());
    return false;
}

bool write_rows(sql::Connection& to, const Table& t, const std::vector<Row>& rows) {
    if (rows.empty())
        return true;
    auto began = sql::Transaction::begin(to);
    if (!began)
        return false;
    bool whole = true;
    const std::string insert = t.insert();
    for (const Row& row : rows) {
        auto s = to.prepare(insert);
        if (!s)
            return false;
        int at = 1;
        for (const auto& value : row) {
            if (const auto* number = std::get_if<std::int64_t>(&value))
                (*s)->bind(at++, *number);
            else
                (*s)->bind(at++, std::string_view(std::get<std::string>(value)));
        }
        whole = (*s)->run().ok() && whole;
    }
    return began->commit().ok() && whole;
}

} // namespace

std::vector<Own> take_over(const std::filesystem::path& damaged, sql::Pool& into) {
    std::vector<Own> lost;
    {
        sql::Options options;
        options.path = damaged.string();
        options.max_connections = 1;
        options.read_only = true;
        // A file cut short is read as far as it goes rather than refused
        // whole for its length.
        options.pragmas = {"PRAGMA writable_schema = ON"};
        auto from = sql::Pool::open(options);
        std::optional<sql::Connection> reading;
        if (from)
            if (auto c = (*from)->acquire())
                reading.emplace(std::move(*c));
        auto writing = into.acquire();
        const bool schema = reading && schema_whole(*reading);
        for (const Table& t : kTables) {
            std::vector<Row> rows;
            const bool read = reading && read_rows(*reading, t, schema, rows);
            const bool written = writing && write_rows(*writing, t, rows);
            if (!(read && written) && t.part && std::find(lost.begin(), lost.end(), *t.part) == lost.end())
                lost.push_back(*t.part);
        }
    }
    // The read made an index of the damaged file's journal beside it, and an
    // empty journal when the file came without one: of no use to anyone.
    std::filesystem::path shm = damaged;
    shm += "-shm";
    (void)::unlink(shm.c_str());
    std::filesystem::path wal = damaged;
    wal += "-wal";
    std::error_code ec;
    if (std::filesystem::file_size(wal, ec) == 0 && !ec)
        (void)::unlink(wal.c_str());
    return lost;
}

} // namespace core_mail::cache
