#pragma once
// A full-text index over one SQLite FTS5 table of the pool's database: each
// document has an id, a scope, tags (matched whole), a time for ordering and
// one text per text column. The match expression is built here from a typed
// query, of letters and digits only, so that nothing typed becomes syntax.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_base/result.hpp"
#include "core_search/query.hpp"
#include "core_search/sql.hpp"

namespace core_search::index {

struct Document {
    std::string id;
    std::string scope;
    std::vector<std::string> tags;
    std::int64_t at = 0;
    std::vector<std::string> texts; // one per text column, in column order
    bool operator==(const Document&) const = default;
};

struct Hit {
    std::string id;
    std::string scope;
    bool operator==(const Hit&) const = default;
};

// A typed filter key (folded) and the text column it searches.
using Field = std::pair<std::string_view, std::string_view>;

class Index {
public:
    // Names of lower-case letters and "_" only; no column may be one of the
    // four stored columns. Otherwise "{name} cannot be an index of {table}".
    static core_base::Result<Index, std::string> make(std::string table, std::vector<std::string> columns,
                                                      std::shared_ptr<sql::Pool> pool);

    const std::string& table() const { return table_; }
    const std::vector<std::string>& columns() const { return columns_; }
    const std::shared_ptr<sql::Pool>& pool() const { return pool_; }

    sql::Result<void> create() const;
    // Replaces the document of that id, in one transaction.
    sql::Result<void> put(const Document& document) const;
    // The same on a connection the caller holds, in the caller's transaction
    // (many documents in one go).
    sql::Result<void> put(sql::Connection& c, const Document& document) const;
    sql::Result<void> remove(std::string_view id) const;
    sql::Result<void> remove_scope(std::string_view scope) const;
    sql::Result<std::int64_t> count() const;
    // Best ranked first, then the newest; a scope limits the hits to one
    // scope, a tag to the documents carrying it.
    sql::Result<std::vector<Hit>> search(std::string_view expression, const std::optional<std::string>& scope,
                                         const std::optional<std::string>& tag, std::int64_t limit) const;
    // The same on a connection the caller holds (with the reads that follow
    // in one snapshot).
    sql::Result<std::vector<Hit>> search(sql::Connection& c, std::string_view expression,
                                         const std::optional<std::string>& scope,
                                         const std::optional<std::string>& tag, std::int64_t limit) const;

    // The match expression of a query, or nothing when it holds nothing to
    // search. A filter whose key is one of `fields` searches that column.
    std::optional<std::string> expression(const query::Query& query, std::span<const Field> fields) const;

private:
    Index() = default;
    std::string count_mismatch(const Document& d) const;
    // Deletes the text rows and their keys that `rows` and `keys` select by
    // one value.
    static sql::Result<void> remove(sql::Connection& c, const std::string& rows, const std::string& keys,
                                    std::string_view value);
    std::string table_;
    std::vector<std::string> columns_;
    std::shared_ptr<sql::Pool> pool_;
    std::string delete_sql_, insert_sql_, delete_scope_sql_, count_sql_;
    std::string keys_sql_, keys_scope_sql_, keys_fill_sql_, delete_key_sql_, key_sql_, delete_scope_keys_sql_;
    std::string keys_any_sql_, keys_wide_sql_, keys_widen_sql_;
    std::string find_key_sql_, delete_row_sql_, delete_row_key_sql_, last_row_sql_;
    std::string search_sql_[4]; // without or with a scope, without or with a tag
};

} // namespace core_search::index
