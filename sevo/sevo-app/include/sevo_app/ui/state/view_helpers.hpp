#pragma once
// Small steps that views of the main window share, kept apart from any one
// view: the spaces a search can be limited to, and the busy times a planned
// meeting runs into.
#include "sevo_app/net/lists.hpp"
#include "sevo_app/when.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace sevo_app::ui {

class Sevo;

// A space offered by the search filter.
struct SpaceOffer {
    std::string name;
    std::int64_t id = 0;
    bool direct = false; // a direct conversation
};
// Every space of the loaded domains, domain by domain in their order, but
// those the chat list sets apart (archived).
std::vector<SpaceOffer> search_spaces(const Sevo& s);

// "9:05–10:30" for each busy span that overlaps the meeting from `start` to
// `end` (Unix seconds), in the spans' order, local times in `zone`; a span
// that only touches the meeting is left out.
std::vector<std::string> busy_labels(const std::vector<net::Span>& busy, std::int64_t start,
                                     std::int64_t end, when::Zone zone);

} // namespace sevo_app::ui
