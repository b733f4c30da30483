#pragma once
// Card records made in code, for the card tests and benchmarks.
#include "sevo_app/net/cards.hpp"

#include <string>
#include <vector>

namespace sevo_app_testing {

// A shown node of the card tree with its children.
inline sevo_app::net::Shown shown(std::string id, core_views::node::Node n,
                                  std::vector<sevo_app::net::Shown> children = {}) {
    sevo_app::net::shown::Node s;
    s.id = std::move(id);
    s.node = std::move(n);
    s.children = std::move(children);
    return sevo_app::net::Shown{std::move(s)};
}

} // namespace sevo_app_testing
