#pragma once
// The search page: what the server finds for the top bar's text, by tab and
// filters, and the search state's requests and answers.
#include "sevo_app/ui/state/sevo.hpp"

#include <kit/forward.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace sevo_app::ui::search {

// The tab's name in the request: "messages", "people", "files", "places".
const char* tab_name(SearchTab tab);

// The lower time bound the date filter sends at `now`; none for `Any`.
std::optional<std::int64_t> date_bound(DateFilter filter, when::Zone zone, std::int64_t now);

// Sends one search for `query` (the field's text, trimmed) with the tab and
// filters, and keeps the time bound it carried.
void run_search(Sevo& s, std::string query);

// Whether an answer still matches what the page shows: the field's trimmed
// text, the tab, the filters and the time bound sent last.
bool still_asked(const Sevo& s, const net::SearchQuery& asked, std::string_view field);

// Fills the drop-down menu of a filter chip: 0 the authors, 1 the places,
// 2 the dates. An entry sets its filter and searches again once the click
// has been handled.
void filter_menu(int menu, const gui::WeakEntity<Sevo>& weak, kit::PopupMenu& m, gui::App& app);

// The whole page.
gui::AnyElement render_search(Sevo& s, gui::Window& w, gui::Context<Sevo>& cx);

// What a message hit's second line names: the chat, or "# space" and the
// thread's title unless the excerpt already begins with it.
std::string hit_place(const net::Hit& hit);

// Whether an attached file found opens in the picture viewer: a picture's
// name or a picture type the viewer draws.
bool file_is_picture(const net::Filed& file);
// A found file opened: a picture in the viewer alone, anything else saved to
// the downloads and then opened when it may be.
void open_found_file(Sevo& s, std::int64_t file, const std::string& name, bool picture);
// The drive at a folder of a library: the own one on the files pane, a
// space's in its drive view.
void open_drive_at(Sevo& s, const net::DrivePlace& library, const std::string& folder);

} // namespace sevo_app::ui::search
