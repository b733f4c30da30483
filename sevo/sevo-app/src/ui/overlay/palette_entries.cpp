// The palette's entries and their matching: plain data in, plain data out,
// so that a big account's list can be measured without a window.
#include "sevo_app/ui/overlay/palette.hpp"

#include "sevo_app/net/lists.hpp"
#include "sevo_app/net/pages.hpp"
#include "sevo_app/ui/views/icon.hpp"
#include "sevo_core/markup.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace sevo_app::ui::overlay {

namespace {

using views::Icon;

std::uint8_t space_icon(const net::Space& space) {
    if (net::space_kind(space.kind) == net::SpaceKind::Direct)
        return std::uint8_t(Icon::AtSign);
    return std::uint8_t(space.is_private ? Icon::Lock : Icon::Hash);
}

PaletteEntry entry(std::string title, std::string subtitle, Icon icon, Jump jump, std::int64_t id,
                   std::int64_t domain = 0) {
    PaletteEntry e;
    e.title_key = sevo_core::markup::fold(title);
    e.subtitle_key = sevo_core::markup::fold(subtitle);
    e.title = std::move(title);
    e.subtitle = std::move(subtitle);
    e.icon = std::uint8_t(icon);
    e.jump = jump;
    e.id = id;
    e.domain = domain;
    return e;
}

// The query's words, split at ASCII space (the fold leaves other space be).
std::vector<std::string_view> words(std::string_view q) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < q.size()) {
        while (i < q.size() && (q[i] == ' ' || q[i] == '\t'))
            ++i;
        std::size_t end = i;
        while (end < q.size() && q[end] != ' ' && q[end] != '\t')
            ++end;
        if (end > i)
            out.push_back(q.substr(i, end - i));
        i = end;
    }
    return out;
}

} // namespace

std::vector<PaletteEntry> palette_entries(const net::Me* me, const std::vector<net::Row>& inbox,
                                          const std::vector<net::Row>& search,
                                          const std::vector<net::Row>& threads, bool forwarding) {
    std::size_t listed = 1, spaces = 0;
    if (me)
        for (const auto& d : me->domains) {
            listed += d.spaces.size() + d.people.size();
            spaces += d.spaces.size();
        }
    const std::size_t rows = inbox.size() + search.size() + threads.size();
    // Room for every entry at once: the title set below holds views of the
    // entries' titles, which must not move.
    std::vector<PaletteEntry> out;
    out.reserve(listed + rows);
    if (!forwarding)
        out.push_back(entry("Uložené", {}, Icon::Bookmark, Jump::Saved, 0));
    std::unordered_map<std::int64_t, const std::string*> space_names;
    space_names.reserve(spaces);
    if (me) {
        for (const auto& d : me->domains) {
            for (const auto& space : d.spaces) {
                out.push_back(entry(space.name, d.name, Icon::Hash, Jump::Space, space.id));
                out.back().icon = space_icon(space);
                space_names.emplace(space.id, &space.name);
            }
            // Before the user's own record names them, nobody is 0.
            for (const auto& who : d.people)
                if (who.id != me->id && who.id != 0)
                    out.push_back(entry(who.name, d.name, Icon::AtSign, Jump::Person, who.id, d.id));
        }
    }
    // A thread titled like anything listed before it is left out: the first wins.
    std::unordered_set<std::string_view> titles;
    titles.reserve(out.size() + rows);
    for (const auto& e : out)
        titles.insert(e.title);
    for (const auto* list : {&inbox, &search, &threads})
        for (const auto& r : *list) {
            // A thread's title is its subject, plain text typed by its author.
            if (titles.contains(r.title))
                continue;
            auto known = space_names.find(r.space);
            const std::string& space =
                known != space_names.end() ? *known->second : r.space_name;
            out.push_back(entry(r.title, r.domain_name + ", " + space, Icon::Reply,
                                Jump::Thread, r.thread));
            titles.insert(out.back().title);
        }
    return out;
}

std::vector<std::size_t> palette_matches(const std::vector<PaletteEntry>& entries,
                                         std::string_view query) {
    const std::string folded = sevo_core::markup::fold(query);
    const auto terms = words(folded);
    std::vector<std::size_t> ranks[3];
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        bool all = true, in_title = true;
        for (auto t : terms) {
            const bool title = e.title_key.find(t) != std::string::npos;
            in_title = in_title && title;
            if (!title && e.subtitle_key.find(t) == std::string::npos) {
                all = false;
                break;
            }
        }
        if (!all)
            continue;
        const bool starts = !terms.empty() && e.title_key.starts_with(terms.front()) && in_title;
        ranks[starts ? 0 : in_title ? 1 : 2].push_back(i);
    }
    std::vector<std::size_t> out = std::move(ranks[0]);
    out.insert(out.end(), ranks[1].begin(), ranks[1].end());
    out.insert(out.end(), ranks[2].begin(), ranks[2].end());
    return out;
}

} // namespace sevo_app::ui::overlay
