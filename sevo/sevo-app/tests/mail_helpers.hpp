#pragma once
// What the app's mail tests share: the one authority of the mail servers
// they start, trusted once for the whole test binary (trusting a second one
// would leave the first one's servers untrusted), and the sqlite3 shell's
// answer to a query on "durad.db".
#include "http/tls_testing.hpp"
#include "test_peer/server.hpp"

#include <cstdio>
#include <filesystem>
#include <string>

namespace mail_helpers {

inline const test_peer::TestCa& ca() {
    static const test_peer::TestCa* made = [] {
        auto* c = new test_peer::TestCa(test_peer::TestCa::make());
        http::tls::testing::trust_for_tests(c->cert_pem);
        return c;
    }();
    return *made;
}

// What the shell prints for one query (its error too), without the last
// line break.
inline std::string sqlite(const std::filesystem::path& db, const std::string& query) {
    const std::string line = "sqlite3 -batch '" + db.string() + "' \"" + query + "\" 2>&1";
    std::string out;
    if (FILE* p = popen(line.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, p))
            out += buf;
        pclose(p);
    }
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

} // namespace mail_helpers
