/*
 * Puts the process environment behind one reader-writer lock: lookups share it, while set and
 * unset hold it alone.
 */
#include "core_base/env.hpp"

#include <cstdlib>
#include <mutex>
#include <shared_mutex>

namespace core_base::env {

namespace {
std::shared_mutex& table_lock() {
    static std::shared_mutex mu;
    return mu;
}
} // namespace

std::optional<std::string> get(const char* name) {
    std::shared_lock lock(table_lock());
    const char* v = std::getenv(name);
    if (!v)
        return std::nullopt;
    // Copied before the lock is released, since a later set or unset may invalidate the pointer
    // that getenv gave.
    return std::string(v);
}

bool has(const char* name) {
    std::shared_lock lock(table_lock());
    return std::getenv(name) != nullptr;
}

void set(const char* name, const std::string& value) {
    std::unique_lock lock(table_lock());
    ::setenv(name, value.c_str(), 1);
}

void unset(const char* name) {
    std::unique_lock lock(table_lock());
    ::unsetenv(name);
}

} // namespace core_base::env
