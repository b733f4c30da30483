// An archived channel in the headless main window with its real workers
// against the loopback team server's demo team: its page says it is
// archived in place of the composer, its menu brings it back instead of
// archiving it again, and once restored it takes posts again.
#include "main_window_harness.hpp"
#include "sevo_app/ui/home/actions.hpp"
#include "sevo_app/ui/rail/row_menus.hpp"

#include <kit/menu.hpp>

namespace {

using namespace main_window_harness;
using namespace std::chrono_literals;

test_team::Options demo() {
    test_team::Options o;
    o.demo = true;
    return o;
}

struct Demo : SignedIn {
    // Taken after the SignedIn base is constructed, so the server is already there when its demo
    // ids are read.
    test_team::Demo d = server.demo();
    Demo() : SignedIn(demo(), nullptr, std::nullopt) { main->window().set_inspecting(true); }
    const net::Space* space(std::int64_t id) { return s().find_space(id); }
    // A space the window doesn't know counts as not archived. A wait for the channel's return must
    // therefore check space() as well, or a channel that vanished would pass for a restored one.
    bool archived(std::int64_t id) {
        const net::Space* sp = space(id);
        return sp && sp->archived;
    }
    // Builds the menu directly, without opening it on screen, and keeps it in `menu` for choose().
    // The labels are copied out before the move, so a list returned earlier stays as it was when
    // the channel changes.
    std::vector<std::string> menu_labels(std::int64_t id) {
        kit::PopupMenu m;
        sevo_app::ui::channel::channel_menu(entity().downgrade(), id, m, t.app());
        std::vector<std::string> out;
        for (const auto& item : m.items)
            out.push_back(item.label);
        menu = std::move(m);
        return out;
    }
    // Works on the menu of the last menu_labels() call; before one it is empty and choosing fails.
    // An entry without a handler is passed over, and the handler's follow-up work has run by the
    // time this returns.
    void choose(const std::string& label) {
        for (const auto& item : menu.items)
            if (item.label == label && item.handler) {
                item.handler(main->window(), t.app());
                t.run_until_parked();
                return;
            }
        ADD_FAILURE() << "no entry " << label;
    }
    kit::PopupMenu menu;
};

bool has(const std::vector<std::string>& labels, const char* label) {
    return std::find(labels.begin(), labels.end(), label) != labels.end();
}

TEST(ArchivedSpace, ThePageAndTheMenuFollowTheArchivedState) {
    Demo h;
    const std::int64_t channel = h.d.second;
    ASSERT_TRUE(h.space(channel));
    // Archived by a queued request, not through the menu, so the menu is used only for the way
    // back.
    h.entity().update(h.t.app(), [&](sevo_app::ui::Sevo& s, auto&) {
        s.queue(net::Request::ArchiveSpace{channel, true});
    });
    ASSERT_TRUE(h.t.run_until([&] { return h.archived(channel); }, 5s));

    h.entity().update(h.t.app(), [&](sevo_app::ui::Sevo& s, auto&) {
        sevo_app::ui::home::show_space(s, channel);
    });
    // Each try draws first, because find() looks at what was last drawn.
    ASSERT_TRUE(h.t.run_until(
        [&] {
            h.main->draw();
            return h.main->find("space-archived").has_value();
        },
        5s));
    EXPECT_EQ(h.main->text("space-archived"), "Kanál je archivovaný, nelze do něj psát.");
    EXPECT_FALSE(h.main->find("start-post"));
    EXPECT_FALSE(h.main->find("channel-send"));

    const auto labels = h.menu_labels(channel);
    EXPECT_FALSE(has(labels, "Archivovat kanál"));
    EXPECT_TRUE(has(labels, "Obnovit"));
    EXPECT_TRUE(has(labels, "Odstranit kanál"));
    h.choose("Obnovit");
    // The record changes first; the page is waited for separately below.
    ASSERT_TRUE(h.t.run_until([&] { return h.space(channel) && !h.archived(channel); }, 5s));
    ASSERT_TRUE(h.t.run_until(
        [&] {
            h.main->draw();
            return h.main->find("start-post").has_value();
        },
        5s));
    EXPECT_FALSE(h.main->find("space-archived"));
    EXPECT_TRUE(has(h.menu_labels(channel), "Archivovat kanál"));
}

} // namespace
