#pragma once
// An empty mail cache in a scratch folder of its own, with the row of the
// account "a" that its messages belong to: for the benchmarks that write
// into the cache from its start.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "core_mail/cache.hpp"
#include "scratch_dir.hpp"

struct FreshMailCache {
    ScratchDir scratch;
    std::optional<core_mail::cache::Cache> cache;
    std::filesystem::path db;

    explicit FreshMailCache(const std::string& name) : scratch(name), db(scratch.dir / "durad.db") {
        namespace sql = core_search::sql;
        auto c = core_mail::cache::open(scratch.dir);
        if (!c)
            throw std::runtime_error(c.error().text());
        cache.emplace(std::move(*c));
        auto made = sql::with(cache->pool(), [](sql::Connection& conn) -> sql::Result<void> {
            SEVO_TRY(sql::Statement * s, conn.prepare(core_mail::cache::statements::kUpsertAccount));
            return s->bind(1, "a").bind(2, "Účet").bind(3, "imaps://mail.example.org:993").bind(4, "jana").run();
        });
        if (!made)
            throw std::runtime_error(made.error());
    }
};
