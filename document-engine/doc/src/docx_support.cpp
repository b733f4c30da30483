// Following text-box chains, as the .docx reader and writer need.
#include <algorithm>
#include <map>

#include "scribola_doc/document.hpp"
#include "scribola_doc/table.hpp"

namespace scribola_doc {

// Each chain starts at a box that no other box leads to and has at least two members. Boxes linked
// in a ring all have a predecessor, so they give no chain.
std::vector<std::vector<std::uint32_t>> Document::text_box_chains() const {
    constexpr std::size_t MAX_CHAIN = 256;
    auto is_box = [&](std::uint32_t id) {
        auto it = parts.find(id);
        return it != parts.end() && it->second.kind == PartKind::TextBox;
    };
    // Maps a box to the one leading to it. emplace keeps the first claim: if 1 and 2 both point to
    // 3, and 1 comes first, 2 starts no chain.
    std::map<std::uint32_t, std::uint32_t> pred;
    for (const auto& [id, part] : parts)
        if (part.kind == PartKind::TextBox && part.next && *part.next != id && is_box(*part.next))
            pred.emplace(*part.next, id);
    std::vector<std::vector<std::uint32_t>> chains;
    for (const auto& [id, part] : parts) {
        if (part.kind != PartKind::TextBox || pred.count(id) || !part.next)
            continue;
        auto p = pred.find(*part.next);
        if (p == pred.end() || p->second != id)
            continue;
        std::vector<std::uint32_t> chain{id};
        std::uint32_t cur = id;
        // Boxes beyond the limit are left out; having predecessors, they start no chain either.
        while (chain.size() < MAX_CHAIN) {
            const auto& next = parts.at(cur).next;
            if (!next)
                break;
            auto np = pred.find(*next);
            if (np == pred.end() || np->second != cur ||
                std::find(chain.begin(), chain.end(), *next) != chain.end())
                break;
            chain.push_back(*next);
            cur = *next;
        }
        chains.push_back(std::move(chain));
    }
    return chains;
}

} // namespace scribola_doc
