// What happened to one drive item: each change with its time, what was done
// and by whom, in the order the server gives. A loading bar until the
// item's history comes.
#include "sevo_app/ui/overlay/drive_dialogs.hpp"

#include "core_kit/theme.hpp"
#include "sevo_app/ui/files/files.hpp"
#include "sevo_app/ui/views/busy_line.hpp"

#include "form_parts.hpp"

#include <gui/div.hpp>
#include <gui/text_element.hpp>

namespace sevo_app::ui::overlay {

using style::c;
using style::s;

std::optional<gui::AnyElement> render_file_history(Sevo& sv) {
    constexpr std::uint32_t kMuted = 0x616061;
    const DriveSubject* about = sv.nav.overlay ? sv.nav.overlay->as<DriveSubject>() : nullptr;
    if (!about)
        return std::nullopt;
    const DriveSubject& o = *about;
    // The dialog's body bounds and scrolls a long story, the item's name with the rows: a
    // scrolling box of the rows inside the body's own (at most 600 high) would have no
    // height of its own to scroll in, and two nested scrolls would take the wheel in turn.
    auto list = gui::div().id("history-list").flex_col().gap(s(8));
    // Another item's history, asked for earlier, is not this one's.
    const auto& h = sv.loaded.open_item_history;
    if (!h || h->item != o.item) {
        // The rail's accent, as the other loading bars of the dialogs.
        const std::uint32_t accent =
            core_kit::RAIL[3] != 0 ? 0xFFFF00 : core_kit::rail_theme_colour(0x5F7434);
        list.child(gui::AnyElement(views::busy_line("historie-souboru", gui::rgb(accent), 80)));
    } else {
        for (std::size_t i = 0; i < h->stories.size(); ++i) {
            const net::Story& story = h->stories[i];
            const std::string at =
                story.at ? files::day_text(sv, *story.at) + ", " + files::clock_text(sv, *story.at)
                         : std::string();
            auto row = gui::div().id(gui::ElementId("history-row", std::int64_t(i))).flex_row()
                           .gap(s(6));
            row.child(gui::div().flex_none().w(s(110)).text_color(c(kMuted)).child(gui::text(at)));
            row.child(gui::text(story.what));
            if (!story.who.empty())
                row.child(gui::div().text_color(c(kMuted)).child(gui::text(story.who)));
            list.child(std::move(row));
        }
    }
    auto body = gui::div().id("history-form").flex_col().gap(s(12));
    body.child(gui::div().text_color(c(kMuted)).line_clamp(2).child(gui::text(o.name))); // as the share dialog's
    body.child(std::move(list));
    return gui::AnyElement(panel_body(sv, "Historie", 520, 600, gui::AnyElement(std::move(body))));
}

} // namespace sevo_app::ui::overlay
