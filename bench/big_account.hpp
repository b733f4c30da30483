#pragma once
// A big account for the main window's benchmarks: 5 domains of 200 spaces
// each (every fourth a direct chat) and 1,000 people each.
#include "sevo_app/net/pages.hpp"

#include <string>

namespace bench_account {

namespace net = sevo_app::net;

inline const char* kNames[] = {"Petr", "Pavla", "Jana", "Jiří", "Eva", "Marek", "Lucie", "Tomáš"};

inline net::Me big_account() {
    net::Me me;
    me.id = 1;
    std::int64_t next = 100;
    for (int d = 0; d < 5; ++d) {
        net::Domain domain;
        domain.id = d + 1;
        domain.name = "Firma " + std::to_string(d);
        for (int s = 0; s < 200; ++s) {
            net::Space space;
            space.id = next++;
            space.name = "Kanál " + std::to_string(s);
            space.kind = s % 4 == 0 ? "direct" : "channel";
            space.general = s == 1;
            space.pinned = s % 17 == 0;
            domain.spaces.push_back(std::move(space));
        }
        for (int p = 0; p < 1000; ++p)
            domain.people.push_back({next++, std::string(kNames[p % 8]) + " " + std::to_string(p)});
        me.domains.push_back(std::move(domain));
    }
    return me;
}

} // namespace bench_account
