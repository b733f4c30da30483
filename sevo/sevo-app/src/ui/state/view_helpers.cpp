#include "sevo_app/ui/state/view_helpers.hpp"

#include "sevo_app/ui/state/sevo.hpp"

#include <cstdio>

namespace sevo_app::ui {

// The user record's domains are where the window keeps every space it knows,
// with the names the user sees them by, so its walk already gives each space
// the user's own name for it; no second list of teams is there to walk. A
// list and not a lazy sequence: the filter's menu takes all of them at once.
std::vector<SpaceOffer> search_spaces(const Sevo& s) {
    std::vector<SpaceOffer> out;
    if (!s.loaded.me)
        return out;
    for (const auto& domain : s.loaded.me->domains)
        for (const auto& space : domain.spaces)
            if (!space.archived)
                out.push_back({space.name, space.id, net::space_kind(space.kind) == net::SpaceKind::Direct});
    return out;
}

std::vector<std::string> busy_labels(const std::vector<net::Span>& busy, std::int64_t start,
                                     std::int64_t end, when::Zone zone) {
    std::vector<std::string> out;
    auto clock = [&](std::int64_t t) {
        const when::Local l = when::local(zone, t);
        char text[8];
        std::snprintf(text, sizeof text, "%u:%02u", unsigned(l.hour), unsigned(l.minute));
        return std::string(text);
    };
    for (const auto& span : busy)
        if (start < span.end && span.start < end)
            out.push_back(clock(span.start) + "\u2013" + clock(span.end));
    return out;
}

} // namespace sevo_app::ui
