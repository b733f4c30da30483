#pragma once
// The folders an automation may read and write. A program that drives the
// editor through its commands gets a read root and a write root; every file
// operation of the engine checks its path against the roots of the calling
// thread first. A thread without roots (the editor's own use) passes every path.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core_base/result.hpp"

namespace scribola_engine::file_access {

// Both roots are stored resolved (absolute, links followed, no "." or ".."
// steps): they are compared as stored. An absent root grants nothing of its kind.
struct AutomationRoots {
    std::optional<std::string> read_root;
    std::optional<std::string> write_root;

    // Nothing when the path lies under the root of its kind, else the refusal.
    core_base::Result<void, std::string> check(std::string_view path, bool write) const;
};

// Whether a resolved path is the root folder or lies below it, compared step
// by step (the root /work does not hold /workshop).
bool lies_under(std::string_view path, std::string_view root);

core_base::Result<void, std::string> check_read(std::string_view path);
core_base::Result<void, std::string> check_write(std::string_view path);

// Puts roots into the calling thread's slot for the life of the object, for
// one automation request; the slot gets back what it held before.
class ScopedRoots {
public:
    explicit ScopedRoots(std::shared_ptr<const AutomationRoots> roots);
    ~ScopedRoots();
    ScopedRoots(const ScopedRoots&) = delete;
    ScopedRoots& operator=(const ScopedRoots&) = delete;

private:
    std::shared_ptr<const AutomationRoots> previous_;
};

// Roots in the resolved form the checks expect, made from the folders an
// automation was granted; a folder that does not resolve is refused.
core_base::Result<AutomationRoots, std::string>
resolved_roots(std::optional<std::string> read_root, std::optional<std::string> write_root);

} // namespace scribola_engine::file_access
