#pragma once
// The process environment, read and changed under one lock. The C library's
// getenv walks the variables' table while setenv may move it, so a read on a
// worker beside a change (a test that sets a variable while the program's
// threads run) could read freed memory: the program's own reads, and every
// change it or its tests make, go through here.
#include <optional>
#include <string>

namespace core_base::env {

// The variable's value, or nothing when it is not set.
std::optional<std::string> get(const char* name);
// Whether the variable is set, to any value.
bool has(const char* name);
void set(const char* name, const std::string& value);
void unset(const char* name);

} // namespace core_base::env
