#pragma once
// The side list column: what the current pane is about (the inbox of the
// home pane, a space's threads, search results, saved threads, the agenda of
// the calendar) with its header and empty states. Rebuilt from the entity on
// every render; only the rows in view are built.
#include "sevo_app/ui/state/sevo.hpp"

#include <vector>

namespace sevo_app::ui::home {

// The pane's rows as the column lists them: each space named as the loaded
// domains name it now, and the rows that mention the user first (the
// server's order kept within both groups).
std::vector<net::Row> prepare_rows(const Sevo& sv);

// The rows the column lists for the pane as the server gave them; none for
// a pane without a list of conversations.
const std::vector<net::Row>* pane_rows(const Sevo& sv);

// The column's title for the pane.
std::string side_title(const Sevo& sv);

gui::AnyElement render_side_body(Sevo& sv, gui::Window& window, gui::Context<Sevo>& cx);

} // namespace sevo_app::ui::home
