#pragma once
// The build record names the running program. Its values are fixed when the
// program is built; nothing is read at run time.
#include <string>

namespace core_base::build {

struct Build {
    std::string product; // "sevo"
    std::string version; // "0.1.81"
    std::string commit;  // source revision
    std::string built;   // "2026-10-30T17:38:19Z"

    // The value of the "x-core-client" header: "sevo/0.1.81 (linux)".
    std::string client_header() const;
    // The human-readable form: "0.1.81 (598939093, 2026-10-30)".
    std::string describe() const;
};

// The record compiled into this program.
const Build& current();

// The running system's names, as written into build records.
const char* os_name();   // "linux"
const char* arch_name(); // "x86_64", "aarch64", ...

// The header value of the running build, computed once per process.
const std::string& client_header_value();

// The header value for a record and an operating-system name (the header of
// `b` on this system is `header_for(b, os_name())`).
std::string header_for(const Build& b, const std::string& os);

} // namespace core_base::build
