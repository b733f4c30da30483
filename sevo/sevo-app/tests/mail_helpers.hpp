#pragma once
// What the app's mail tests share: the one authority of the mail servers
// they start, trusted once for the whole test binary (trusting a second one
// would leave the first one's servers untrusted), and the sqlite3 shell's
// answer to a query on "durad.db", and the program's home with a desktop
// opener that only writes down what it was given.
#include "http/tls_testing.hpp"
#include "test_peer/server.hpp"
#include "test_peer/support.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>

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

// A file's whole content; empty when it is not there.
inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A password as the credential store takes it.
inline std::span<const std::uint8_t> secret(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The program's home for the real window: HOME (its downloads folder)
// there, the mail servers' authority trusted, and an "xdg-open" first on
// PATH that writes each argument it is given on a line of the file it
// returns.
inline std::filesystem::path home_with_opener(const std::filesystem::path& home, test_peer::EnvGuard& env) {
    const std::filesystem::path bin = home / "bin", opened = home / "opened.txt";
    std::filesystem::create_directories(bin);
    test_peer::write_recorder(bin / "xdg-open", opened);
    env.set("SSL_CERT_FILE", ca().cert_file);
    env.set("HOME", home.string());
    const char* path = std::getenv("PATH");
    env.set("PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin"));
    return opened;
}

} // namespace mail_helpers
