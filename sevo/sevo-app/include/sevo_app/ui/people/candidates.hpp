#pragma once
// The one filter of the people pickers (the group chat's, the team's new
// members'): who of a list may still be picked.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

namespace sevo_app::ui {

class Sevo;

// The signed-in user's id, 0 while the user's record is not in.
std::int64_t candidate_self(const Sevo& sv);
// Whether the name, folded, holds the folded query; an empty query admits
// every name.
bool name_admits(std::string_view name, std::string_view folded_query);

// The people of `people` (anything with a `name` and an `id`), in list
// order, that are not the signed-in user, not among `chosen` (by id) and
// whose folded name holds `folded_query`. Every list of people to add or
// pick takes this one filter, so none offers the user to themselves: a new
// group chat's candidates leave the user out, and adding oneself to a team
// or channel one stands in already would only be refused.
template <class Person>
std::vector<const Person*> people_candidates(const Sevo& sv, const std::vector<Person>& people,
                                             const std::vector<std::int64_t>& chosen,
                                             std::string_view folded_query) {
    const std::int64_t self = candidate_self(sv);
    std::vector<const Person*> out;
    for (const Person& p : people)
        if (p.id != self && std::find(chosen.begin(), chosen.end(), p.id) == chosen.end() &&
            name_admits(p.name, folded_query))
            out.push_back(&p);
    return out;
}

} // namespace sevo_app::ui
