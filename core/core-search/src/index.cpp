#include "core_search/index.hpp"

#include "unicode.hpp"

namespace core_search::index {

namespace {

bool plain_name(std::string_view name) {
    if (name.empty())
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || c == '_'))
            return false;
    return true;
}

std::string joined(const std::vector<std::string>& items, std::string_view between) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += between;
        out += items[i];
    }
    return out;
}

// The tokens of a word: its runs of letters and digits.
void tokens_of(std::string_view word, std::vector<std::string>& out) {
    std::string token;
    unicode::each_char(word, [&](char32_t c, std::size_t at, std::size_t n) {
        if (unicode::alphanumeric(c)) {
            token.append(word.substr(at, n));
        } else if (!token.empty()) {
            out.push_back(std::move(token));
            token.clear();
        }
    });
    if (!token.empty())
        out.push_back(std::move(token));
}

// A quoted run of tokens: a prefix search for a typed word (the star), an
// exact one for a phrase. Tokens hold only letters and digits, so the quotes
// need no escaping and operator words are searched as words.
std::optional<std::string> fragment(const query::Term& term) {
    std::vector<std::string> tokens;
    bool prefix = false;
    if (const auto* w = std::get_if<query::Word>(&term)) {
        tokens_of(w->text, tokens);
        prefix = true;
    } else {
        for (const std::string& word : std::get<query::Phrase>(term).words)
            tokens_of(word, tokens);
    }
    if (tokens.empty())
        return std::nullopt;
    std::string out;
    out += '"';
    out += joined(tokens, " ");
    out += '"';
    if (prefix)
        out += '*';
    return out;
}

} // namespace

namespace {
// The columns as a bracketed list of quoted names: ["subject", "body"].
std::string quoted_list(const std::vector<std::string>& names) {
    std::string out = "[";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += '"';
        for (char c : names[i]) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "]";
}
} // namespace

core_base::Result<Index, std::string> Index::make(std::string table, std::vector<std::string> columns,
                                                  std::shared_ptr<sql::Pool> pool) {
    bool refused = !plain_name(table);
    for (const std::string& c : columns)
        refused = refused || !plain_name(c) || c == "id" || c == "scope" || c == "tags" || c == "at";
    if (refused)
        return core_base::err(table + " cannot be an index of " + quoted_list(columns));
    Index x;
    x.table_ = std::move(table);
    x.columns_ = std::move(columns);
    x.pool_ = std::move(pool);
    const std::string& t = x.table_;
    std::vector<std::string> marks(x.columns_.size(), "?");
    // The text table's own columns are not indexed, so a delete by id or
    // scope would read every row: a plain keys table beside it finds the
    // rows, and its row number is the text row's. It also holds the tags and
    // the time, so that a search filters and orders its hits by reading
    // these short rows, not each hit's whole stored text. Replacing one
    // document of 100,000 so takes a fraction of a millisecond, where the
    // delete by id alone reads every row for some 20 ms: a first sync of
    // 10,000 mails would spend minutes on it (bench/search_keys_bench).
    const std::string keys = t + "_keys";
    x.keys_sql_ = "CREATE TABLE IF NOT EXISTS " + keys +
                  " (id TEXT PRIMARY KEY, scope TEXT NOT NULL, tags TEXT NOT NULL DEFAULT ' ', "
                  "at INTEGER NOT NULL DEFAULT 0)";
    x.keys_scope_sql_ = "CREATE INDEX IF NOT EXISTS " + keys + "_scope ON " + keys + " (scope)";
    // Keys kept before they held the tags and the time get them from the
    // text table once.
    x.keys_wide_sql_ = "SELECT COUNT(*) FROM pragma_table_info('" + keys + "') WHERE name IN ('tags', 'at')";
    x.keys_widen_sql_ = "ALTER TABLE " + keys + " ADD COLUMN tags TEXT NOT NULL DEFAULT ' '; ALTER TABLE " + keys +
                        " ADD COLUMN at INTEGER NOT NULL DEFAULT 0; UPDATE " + keys + " AS k SET tags = " + t +
                        ".tags, at = " + t + ".at FROM " + t + " WHERE " + t + ".rowid = k.rowid";
    // A table made before the keys were kept: its rows get their keys once.
    // The fill reads the whole text table, so it runs only while there are
    // no keys at all.
    x.keys_any_sql_ = "SELECT EXISTS (SELECT 1 FROM " + keys + ")";
    x.keys_fill_sql_ = "INSERT INTO " + keys + " (rowid, id, scope, tags, at) SELECT rowid, id, scope, tags, at FROM " +
                       t + " WHERE NOT EXISTS (SELECT 1 FROM " + keys + ")";
    x.delete_sql_ = "DELETE FROM " + t + " WHERE rowid IN (SELECT rowid FROM " + keys + " WHERE id = ?)";
    x.delete_key_sql_ = "DELETE FROM " + keys + " WHERE id = ?";
    x.find_key_sql_ = "SELECT rowid FROM " + keys + " WHERE id = ?";
    x.delete_row_sql_ = "DELETE FROM " + t + " WHERE rowid = ?";
    x.delete_row_key_sql_ = "DELETE FROM " + keys + " WHERE rowid = ?";
    x.key_sql_ = "INSERT INTO " + keys + " (id, scope, tags, at) VALUES (?, ?, ?, ?)";
    x.last_row_sql_ = "SELECT last_insert_rowid()";
    x.insert_sql_ = "INSERT INTO " + t + " (rowid, id, scope, tags, at, " + joined(x.columns_, ", ") +
                    ") VALUES (?, ?, ?, ?, ?, " + joined(marks, ", ") + ")";
    x.delete_scope_sql_ = "DELETE FROM " + t + " WHERE rowid IN (SELECT rowid FROM " + keys + " WHERE scope = ?)";
    x.delete_scope_keys_sql_ = "DELETE FROM " + keys + " WHERE scope = ?";
    // Every text row has its key, written in the same transaction: the keys
    // are counted, as counting the text table reads all of its text.
    x.count_sql_ = "SELECT COUNT(*) FROM " + keys;
    // The matches are walked first (the cross join keeps that order) and
    // each finds its key by row number.
    for (int variant = 0; variant < 4; ++variant) {
        std::string& s = x.search_sql_[variant];
        s = "SELECT k.id, k.scope FROM " + t + " CROSS JOIN " + keys + " AS k ON k.rowid = " + t + ".rowid WHERE " +
            t + " MATCH ?";
        if (variant & 1)
            s += " AND k.scope = ?";
        if (variant & 2)
            s += " AND k.tags LIKE ?";
        s += " ORDER BY bm25(" + t + "), k.at DESC LIMIT ?";
    }
    return x;
}

sql::Result<void> Index::create() const {
    return sql::with(*pool_, [&](sql::Connection& c) -> sql::Result<void> {
        SEVO_TRY(sql::Transaction t, sql::Transaction::begin(c));
        SEVO_CHECK(c.exec("CREATE VIRTUAL TABLE IF NOT EXISTS " + table_ +
                          " USING fts5(id UNINDEXED, scope UNINDEXED, tags UNINDEXED, at UNINDEXED, " +
                          joined(columns_, ", ") + ", tokenize = 'unicode61 remove_diacritics 2')"));
        SEVO_CHECK(c.exec(keys_sql_));
        SEVO_CHECK(c.exec(keys_scope_sql_));
        SEVO_TRY(sql::Statement * wide, c.prepare(keys_wide_sql_));
        SEVO_TRY(bool counted, wide->step());
        const bool widened = counted && wide->integer(0) == 2;
        SEVO_CHECK(wide->run());
        if (!widened)
            SEVO_CHECK(c.exec(keys_widen_sql_));
        SEVO_TRY(sql::Statement * any, c.prepare(keys_any_sql_));
        SEVO_TRY(bool row, any->step());
        const bool keyed = row && any->integer(0) != 0;
        SEVO_CHECK(any->run());
        if (!keyed)
            SEVO_CHECK(c.exec(keys_fill_sql_));
        return t.commit();
    });
}

sql::Result<void> Index::put(const Document& d) const {
    if (d.texts.size() != columns_.size())
        return core_base::err(count_mismatch(d));
    return sql::with(*pool_, [&](sql::Connection& c) -> sql::Result<void> {
        SEVO_TRY(sql::Transaction t, sql::Transaction::begin(c));
        SEVO_CHECK(put(c, d));
        return t.commit();
    });
}

sql::Result<void> Index::put(sql::Connection& c, const Document& d) const {
    if (d.texts.size() != columns_.size())
        return core_base::err(count_mismatch(d));
    // No statement here may be one that the database guards with a
    // savepoint of its own (a delete that selects its rows, an insert that
    // returns one): each such statement makes the text table write out the
    // terms it gathers in memory, and a transaction of many documents would
    // then cost a write of its own for each. The old row is looked up by its
    // key and deleted by its number; the new key's number is asked for after
    // its insert.
    SEVO_TRY(sql::Statement * found, c.prepare(find_key_sql_));
    SEVO_TRY(bool had, found->bind(1, d.id).step());
    if (had) {
        const std::int64_t old = found->integer(0);
        SEVO_CHECK(found->run());
        SEVO_TRY(sql::Statement * rows, c.prepare(delete_row_sql_));
        SEVO_CHECK(rows->bind(1, old).run());
        SEVO_TRY(sql::Statement * keys, c.prepare(delete_row_key_sql_));
        SEVO_CHECK(keys->bind(1, old).run());
    }
    // Padded with spaces, so that a tag is matched whole with "% tag %".
    std::string tags = " ";
    for (const std::string& tag : d.tags) {
        tags += tag;
        tags += ' ';
    }
    if (d.tags.empty())
        tags += ' ';
    SEVO_TRY(sql::Statement * key, c.prepare(key_sql_));
    SEVO_CHECK(key->bind(1, d.id).bind(2, d.scope).bind(3, tags).bind(4, d.at).run());
    SEVO_TRY(sql::Statement * numbered, c.prepare(last_row_sql_));
    SEVO_TRY(bool keyed, numbered->step());
    if (!keyed)
        return core_base::err(sql::Failure("no row number for " + d.id));
    const std::int64_t row = numbered->integer(0);
    SEVO_CHECK(numbered->run());
    SEVO_TRY(sql::Statement * insert, c.prepare(insert_sql_));
    insert->bind(1, row).bind(2, d.id).bind(3, d.scope).bind(4, tags).bind(5, d.at);
    for (std::size_t i = 0; i < d.texts.size(); ++i)
        insert->bind(static_cast<int>(6 + i), d.texts[i]);
    return insert->run();
}

std::string Index::count_mismatch(const Document& d) const {
    return std::to_string(d.texts.size()) + " fields for an index of " + std::to_string(columns_.size());
}

sql::Result<void> Index::remove(sql::Connection& c, const std::string& rows, const std::string& keys,
                                std::string_view value) {
    SEVO_TRY(sql::Statement * s, c.prepare(rows));
    SEVO_CHECK(s->bind(1, value).run());
    SEVO_TRY(sql::Statement * k, c.prepare(keys));
    return k->bind(1, value).run();
}

sql::Result<void> Index::remove(std::string_view id) const {
    return sql::with(*pool_, [&](sql::Connection& c) -> sql::Result<void> {
        SEVO_TRY(sql::Transaction t, sql::Transaction::begin(c));
        SEVO_CHECK(remove(c, delete_sql_, delete_key_sql_, id));
        return t.commit();
    });
}

sql::Result<void> Index::remove_scope(std::string_view scope) const {
    return sql::with(*pool_, [&](sql::Connection& c) -> sql::Result<void> {
        SEVO_TRY(sql::Transaction t, sql::Transaction::begin(c));
        SEVO_CHECK(remove(c, delete_scope_sql_, delete_scope_keys_sql_, scope));
        return t.commit();
    });
}

sql::Result<std::int64_t> Index::count() const {
    return sql::with(*pool_, [&](sql::Connection& c) -> sql::Result<std::int64_t> {
        SEVO_TRY(sql::Statement * s, c.prepare(count_sql_));
        SEVO_TRY(bool row, s->step());
        return row ? s->integer(0) : std::int64_t{0};
    });
}

sql::Result<std::vector<Hit>> Index::search(std::string_view expression, const std::optional<std::string>& scope,
                                            const std::optional<std::string>& tag, std::int64_t limit) const {
    return sql::with(*pool_, [&](sql::Connection& c) { return search(c, expression, scope, tag, limit); });
}

sql::Result<std::vector<Hit>> Index::search(sql::Connection& c, std::string_view expression,
                                            const std::optional<std::string>& scope,
                                            const std::optional<std::string>& tag, std::int64_t limit) const {
    SEVO_TRY(sql::Statement * s, c.prepare(search_sql_[(scope ? 1 : 0) | (tag ? 2 : 0)]));
    int at = 1;
    s->bind(at++, expression);
    if (scope)
        s->bind(at++, *scope);
    if (tag)
        s->bind(at++, "% " + *tag + " %");
    s->bind(at, limit);
    std::vector<Hit> hits;
    for (;;) {
        SEVO_TRY(bool row, s->step());
        if (!row)
            return hits;
        hits.push_back(Hit{std::string(s->text(0)), std::string(s->text(1))});
    }
}

std::optional<std::string> Index::expression(const query::Query& q, std::span<const Field> fields) const {
    std::string out;
    const auto add = [&](const std::string& piece) {
        if (!out.empty())
            out += ' ';
        out += piece;
    };
    for (const query::Term& t : q.terms)
        if (auto f = fragment(t))
            add(*f);
    for (const auto& [key, t] : q.filters) {
        auto f = fragment(t);
        if (!f)
            continue;
        std::string_view column;
        for (const auto& [alias, name] : fields)
            if (alias == key)
                for (const std::string& c : columns_)
                    if (c == name)
                        column = name;
        add(column.empty() ? *f : std::string(column) + " : " + *f);
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

} // namespace core_search::index
