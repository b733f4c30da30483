/*
 * Two nodes are equal when six members match, compared in order until one differs.
 */
#include "sevo_app/net/cards.hpp"

namespace sevo_app::net {

bool shown::operator==(const shown::Node& a, const shown::Node& b) {
    return a.id == b.id && a.node == b.node && a.children == b.children && a.prose == b.prose &&
           a.diff == b.diff && a.plot == b.plot;
}

} // namespace sevo_app::net
