// The edit-history popover's content: the versions the server keeps of an
// edited message, each shown whole; the last one is the current text.
#include "sevo_app/ui/overlay/history.hpp"

#include "core_kit/theme.hpp"
#include "gui/div.hpp"
#include "gui/text.hpp"
#include "sevo_app/ui/chat/message_body.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/ui/views/busy_line.hpp"
#include "sevo_app/when.hpp"

namespace sevo_app::ui {

using style::c;
using style::s;

// Draws the kept versions of one message as a scrolling column, each body under a small line with
// its time. Without a history record there is nothing to draw; a record that holds no versions yet
// shows a loading bar. The versions are drawn in the order they are stored, and that order
// matters, because the last one is taken as the current text.
std::string version_header(const Sevo& sv, std::int64_t at, bool current) {
    // The zone the conversation's own times are shown in.
    const when::Local l = when::local(sv.local.zone(), at);
    // Minutes are padded to two digits and hours are not: 5 March at 9:07 gives "5. 3. 9:07", with
    // ", teď" added for the current version.
    return std::to_string(l.day) + ". " + std::to_string(l.month) + ". " +
           std::to_string(l.hour) + ":" + (l.minute < 10 ? "0" : "") + std::to_string(l.minute) +
           (current ? ", teď" : "");
}

std::optional<gui::AnyElement> edit_history(Sevo& sv, gui::Context<Sevo>& cx) {
    if (!sv.view_state.message_history)
        return std::nullopt;
    const auto& versions = sv.view_state.message_history->versions;
    auto list = gui::div().flex_col().gap(s(10));
    if (versions.empty()) {
        const std::uint32_t accent =
            core_kit::RAIL[3] != 0 ? 0xFFFF00 : core_kit::rail_theme_colour(0x5F7434);
        list.child(views::busy_line("historie-zpravy", gui::rgb(accent), 80));
    }
    for (std::size_t i = 0; i < versions.size(); ++i) {
        // Of three versions, index 2 is the current one; a single version is current by itself.
        const bool current = i + 1 == versions.size();
        // The index keeps the ids of the versions apart within the list: "ver0", "ver1" and so on.
        const std::string id = "ver" + std::to_string(i);
        BodyHooks hooks;
        hooks.main = cx.weak_entity();
        auto body = gui::div().id(id).text_size(s(14)).child(
            message_body(versions[i].body, id, !current, sv.session.who, {}, hooks));
        if (!current)
            body = std::move(body).text_color(c(0x616061));
        list.child(gui::div()
                       .flex_col()
                       .gap(s(2))
                       .child(gui::div()
                                  .text_size(s(12))
                                  .text_color(c(0x616061))
                                  .child(gui::text(version_header(sv, versions[i].at, current))))
                       .child(std::move(body)));
    }
    // The heading sits inside the scrolling box, so it scrolls away with the versions once they
    // pass the 360 limit.
    return gui::AnyElement(gui::div()
                               .id("history")
                               .max_h(s(360))
                               .overflow_y_scroll()
                               .child(gui::div()
                                          .text_size(s(14))
                                          .font_weight(600)
                                          .pb(s(8))
                                          .child(gui::text("Historie úprav")))
                               .child(std::move(list)));
}

} // namespace sevo_app::ui
