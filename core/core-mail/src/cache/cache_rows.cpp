// Single cache statements with every value bound as text, and their failures
// as the local-copy error.
#include "cache/cache_rows.hpp"

#include "core_mail/failures.hpp"

namespace core_mail::cache {
namespace {

// A statement passes through bound, which prepares it and binds its values on a connection already
// held. run_on does just that and runs it, so it suits callers inside a transaction, while run and
// read_rows first take a connection from the cache's pool. texts is built on read_rows. Failures
// stay database results until run and read_rows pass them through store_error.
sql::Result<sql::Statement*> bound(sql::Connection& c, std::string_view statement,
                                   std::initializer_list<std::string_view> values) {
    auto s = c.prepare(statement);
    if (!s)
        return s;
    // Parameters count from 1, so the values must be listed in the order of the statement's
    // parameters.
    int at = 1;
    for (std::string_view v : values)
        (*s)->bind(at++, v);
    return s;
}

} // namespace

sql::Result<void> run_on(sql::Connection& c, std::string_view statement,
                         std::initializer_list<std::string_view> values) {
    auto s = bound(c, statement, values);
    if (!s)
        return core_base::err(std::move(s.error()));
    return (*s)->run();
}

core_base::Result<void, Error> run(const Cache& cache, std::string_view statement,
                                   std::initializer_list<std::string_view> values) {
    return store_error(sql::with(cache.pool(), [&](sql::Connection& c) { return run_on(c, statement, values); }));
}

core_base::Result<void, Error> read_rows(const Cache& cache, std::string_view statement,
                                         std::initializer_list<std::string_view> values,
                                         const std::function<sql::Result<void>(sql::Statement&)>& take) {
    // Comes before the statement runs, or the read could miss entries still waiting to be written.
    cache.settle_entries();
    return store_error(sql::with(cache.pool(), [&](sql::Connection& c) -> sql::Result<void> {
        auto s = bound(c, statement, values);
        if (!s)
            return core_base::err(std::move(s.error()));
        // take steps the statement itself and runs while the connection is held, so whatever it
        // wants to keep must be copied out before it returns.
        return take(**s);
    }));
}

core_base::Result<std::vector<std::string>, Error> texts(const Cache& cache, std::string_view statement,
                                                         std::initializer_list<std::string_view> values) {
    std::vector<std::string> out;
    auto r = read_rows(cache, statement, values, [&](sql::Statement& s) -> sql::Result<void> {
        for (;;) {
            auto row = s.step();
            if (!row)
                return core_base::err(std::move(row.error()));
            if (!*row)
                return core_base::ok;
            out.emplace_back(s.text(0));
        }
    });
    // A failure partway drops the rows already collected: callers get the full list or an error.
    if (!r)
        return core_base::err(std::move(r.error()));
    return out;
}

} // namespace core_mail::cache
