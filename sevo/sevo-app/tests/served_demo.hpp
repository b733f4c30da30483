#pragma once
// What the tests of the app's requests against the loopback team server
// share: the demo team's server with the account's requests to it, as the
// app's request runner sends them; and the instant of a wall-clock time in a
// zone as python's zoneinfo (the system's tzdata) gives it.
#include "sevo_app/net/worker.hpp"
#include "test_team/team_server.hpp"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace served_demo {

struct DemoRequests {
    test_team::TeamServer server;
    test_team::Demo d = server.seed_demo();
    sevo_app::net::Api api{server.issue_ticket()};

    sevo_app::net::Outcome run(sevo_app::net::Request r) {
        return sevo_app::net::run_request(api, server.base_url(), "jana", std::move(r));
    }
};

// 0 when python cannot tell.
inline std::int64_t zoneinfo_instant(const char* tz, int y, int mo, int d, int h, int mi) {
    char script[256];
    std::snprintf(script, sizeof script,
                  "/usr/bin/python3 -c \"import datetime, zoneinfo; print(int(datetime.datetime("
                  "%d, %d, %d, %d, %d, tzinfo=zoneinfo.ZoneInfo('%s')).timestamp()))\"",
                  y, mo, d, h, mi, tz);
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(script, "r"), pclose);
    char line[64] = {};
    if (!pipe || !std::fgets(line, sizeof line, pipe.get()))
        return 0;
    return std::stoll(line);
}

} // namespace served_demo
