#pragma once
// The jump palette: what it offers (the saved list, the spaces and people of
// the loaded domains, the threads of the inbox, the search and the shown
// space), how a typed query narrows and orders that, and what choosing an
// entry does. The same palette picks where a message is forwarded.
#include "gui/forward.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>


namespace sevo_app::net {
struct Me;
struct Row;
} // namespace sevo_app::net

namespace sevo_app::ui {
class Sevo;
}

namespace sevo_app::ui::overlay {

enum class Jump : std::uint8_t { Saved, Space, Thread, Person };

struct PaletteEntry {
    std::string title;
    std::string subtitle;
    std::uint8_t icon = 0; // a `views::Icon` kind
    // The title and the subtitle folded, as the query is compared with them.
    std::string title_key;
    std::string subtitle_key;
    Jump jump = Jump::Saved;
    std::int64_t id = 0;     // the space, thread or person
    std::int64_t domain = 0; // the person's domain
};

// Everything the palette offers, in its order: "Uložené" (not while a
// message is being forwarded), each domain's spaces then its people but the
// user, then the rows of `inbox`, `search` and `threads` whose title no
// entry before them has.
std::vector<PaletteEntry> palette_entries(const net::Me* me, const std::vector<net::Row>& inbox,
                                          const std::vector<net::Row>& search,
                                          const std::vector<net::Row>& threads, bool forwarding);

// The indexes of the entries the query finds, best first: every word of the
// folded query must be in the folded title or subtitle; a title that starts
// with the query comes first, then a title holding every word, then the
// rest, each group in the entries' order. An empty query finds everything.
std::vector<std::size_t> palette_matches(const std::vector<PaletteEntry>& entries,
                                         std::string_view query);

// The palette's field changed: the trimmed text is the query, and from two
// characters on the server is searched for it too.
void palette_query_changed(Sevo& s, std::string_view text);

// The entry chosen (Enter or a click): the palette closes; a forward in
// progress goes to a chosen thread with "Přeposláno", else the entry opens.
void choose_palette_entry(Sevo& s, const PaletteEntry& entry, gui::Window& window,
                          gui::Context<Sevo>& cx);

// The palette's body in an untitled 560-wide frame; nothing while closed.
std::optional<gui::AnyElement> render_palette(Sevo& s, gui::Window& window, gui::App& app,
                                              gui::WeakEntity<Sevo> weak);

// The new group chat dialog "Nový chat" for the overlay's domain.
std::optional<gui::AnyElement> render_group_chat(Sevo& s, gui::Window& window, gui::App& app,
                                                 gui::WeakEntity<Sevo> weak);

} // namespace sevo_app::ui::overlay
