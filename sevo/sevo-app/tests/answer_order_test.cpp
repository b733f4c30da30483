// Answers that come back in another order than they were asked for: what
// an answer changes on screen (the notice, the error banner, a dialog's
// list, the open folder or thread, a post sent back) belongs to the action
// that set it last, and an older answer leaves what a newer action showed.
// The headless main window without workers: the test takes the requests as
// queued and answers them itself, in the order it chooses.
#include "main_window_harness.hpp"

#include "sevo_app/ui/chat/menu.hpp"
#include "sevo_app/ui/drafts/controls.hpp"
#include "sevo_app/ui/files/files.hpp"
#include "sevo_app/ui/meeting/planning.hpp"
#include "sevo_app/ui/settings/settings.hpp"

namespace {

using namespace main_window_harness;
using namespace sevo_app::ui;
using Place = net::DrivePlace;

// The reply as the worker gives it for `request`.
net::Reply answering(const net::Request& request, net::Reply reply) {
    reply.asked = request.asked;
    return reply;
}

// The requests of kind K the window queued since the last look.
template <class K> std::vector<net::Request> queued(Offline& o) {
    std::vector<net::Request> out;
    for (auto& r : o.drain())
        if (is<K>(r))
            out.push_back(std::move(r));
    return out;
}

// What the window's foot shows of the notice, as drawn.
std::string drawn_notice(Offline& o) {
    o.draw();
    return o.w->find("window-notice") ? o.w->text("window-notice") : std::string("(none)");
}

chat::FileRef file(Offline& o, std::int64_t id, const char* name) {
    return {name, o.entity.downgrade(), id, 0};
}

TEST(AnswerOrder, TheNoticeIsTheNewestActionsWhicheverAnswerComesFirst) {
    Offline o;
    o.me();
    const std::filesystem::path folder = "/home/jana/Stažené";
    // Two downloads: the one clicked second is answered first, and the
    // first one's answer comes after it.
    o.edit([&](Sevo& s, auto&) {
        chat::save_file(s, file(o, 1, "a.pdf"));
        chat::save_file(s, file(o, 2, "b.pdf"));
    });
    auto downloads = queued<R::DownloadFile>(o);
    ASSERT_EQ(downloads.size(), 2u);
    EXPECT_EQ(drawn_notice(o), "Ukládám…");
    o.reply(answering(downloads[1], net::Reply::FileSaved{folder / "b.pdf"}));
    o.reply(answering(downloads[0], net::Reply::FileSaved{folder / "a.pdf"}));
    EXPECT_EQ(drawn_notice(o), "Uloženo do Stažených: b.pdf") << "the older download wrote over it";

    // A link made after a download: the download's late answer leaves the
    // link's line, which the link's own answer changed.
    o.edit([&](Sevo& s, auto&) {
        chat::save_file(s, file(o, 3, "c.pdf"));
        chat::copy_file_link(s, 4);
    });
    auto requests = o.drain();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(drawn_notice(o), "Dělám odkaz…");
    o.reply(answering(requests[0], net::Reply::FileSaved{folder / "c.pdf"}));
    EXPECT_EQ(drawn_notice(o), "Dělám odkaz…") << "the download's answer took the link's line";
    o.reply(answering(requests[1], net::Reply::FileLink{"https://sevo/f/4"}));
    EXPECT_EQ(drawn_notice(o), "Odkaz je ve schránce");
    EXPECT_EQ(o.t.platform().clipboard->text, "https://sevo/f/4");

    // A file opened (which shows nothing until it is saved), then a link:
    // the file's answer comes after the link's line and leaves it.
    o.edit([&](Sevo& s, auto&) {
        chat::open_file(s, file(o, 5, "d.pdf"));
        chat::copy_file_link(s, 6);
    });
    requests = o.drain();
    ASSERT_EQ(requests.size(), 2u);
    o.reply(answering(requests[0], net::Reply::Downloaded{folder / "d.pdf"}));
    EXPECT_EQ(drawn_notice(o), "Dělám odkaz…");
    // Without anything newer on screen such an answer shows.
    o.reply(answering(requests[1], net::Reply::FileLink{"https://sevo/f/6"}));
    o.edit([&](Sevo& s, auto&) { chat::open_file(s, file(o, 7, "e.pdf")); });
    requests = o.drain();
    o.reply(answering(requests.at(0), net::Reply::Downloaded{folder / "e.pdf"}));
    EXPECT_EQ(drawn_notice(o), "Uloženo do Stažených: e.pdf");

    // A download that fails takes its "Ukládám…" away; the banner says why.
    o.edit([&](Sevo& s, auto&) { chat::save_file(s, file(o, 8, "f.pdf")); });
    requests = o.drain();
    o.reply(answering(requests.at(0), net::Reply::Failed{"server neodpovídá"}));
    EXPECT_EQ(drawn_notice(o), "(none)");
    EXPECT_EQ(o.w->text("banner-text"), "Server neodpovídá");
}

// What a dialog or a pane shows of an answer is the answer to what the user
// asked for last: a folder, a bin, a list of versions, booking slots or a
// thread asked for before it and answered after it stays out.
TEST(AnswerOrder, APaneShowsTheAnswerToWhatWasAskedLast) {
    const Place own = Place::own();
    {
        SCOPED_TRACE("versions of another file, and versions closed before they came");
        Offline o;
        o.me();
        o.edit([&](Sevo& s, auto&) {
            chat::toggle_versions(s, own, "A");
            chat::toggle_versions(s, own, "B");
        });
        auto asked = queued<R::LoadVersions>(o);
        ASSERT_EQ(asked.size(), 2u);
        o.reply(answering(asked[1], net::Reply::Versions{"B", {}}));
        o.reply(answering(asked[0], net::Reply::Versions{"A", {}}));
        ASSERT_TRUE(o.s().loaded.open_versions);
        EXPECT_EQ(o.s().loaded.open_versions->item, "B");
        o.edit([&](Sevo& s, auto&) {
            chat::toggle_versions(s, own, "B"); // closes
            chat::toggle_versions(s, own, "C");
            chat::toggle_versions(s, own, "C"); // and closed again at once
        });
        asked = queued<R::LoadVersions>(o);
        o.reply(answering(asked.at(0), net::Reply::Versions{"C", {}}));
        EXPECT_FALSE(o.s().loaded.open_versions) << "a list closed before it came opened";
    }
    {
        SCOPED_TRACE("another file's history, answered after this one's");
        Offline o;
        o.me();
        net::DriveItem a, b;
        a.id = "A";
        b.id = "B";
        o.edit([&](Sevo& s, auto&) {
            s.open_drive_history(own, a);
            s.open_drive_history(own, b);
        });
        auto asked = queued<R::LoadItemHistory>(o);
        ASSERT_EQ(asked.size(), 2u);
        o.reply(answering(asked[1], net::Reply::ItemHistory{"B", {}}));
        o.reply(answering(asked[0], net::Reply::ItemHistory{"A", {}}));
        ASSERT_TRUE(o.s().loaded.open_item_history);
        EXPECT_EQ(o.s().loaded.open_item_history->item, "B");
    }
    {
        SCOPED_TRACE("the bin, left for a folder before it came");
        Offline o;
        o.me();
        o.edit([&](Sevo& s, auto&) {
            files::toggle_bin(s, own);
            files::open_folder(s, own, "f1");
        });
        auto bins = queued<R::LoadTrash>(o);
        o.reply(answering(bins.at(0), net::Reply::Trash{own, {}}));
        EXPECT_FALSE(o.s().loaded.open_trash) << "the bin came back over the folder";
    }
    {
        SCOPED_TRACE("a folder clicked first and listed last");
        Offline o;
        o.me();
        o.edit([&](Sevo& s, auto&) {
            files::open_folder(s, own, "pomalá");
            files::open_folder(s, own, "rychlá");
        });
        auto lists = queued<R::LoadDrive>(o);
        ASSERT_EQ(lists.size(), 2u);
        net::Drive fast, slow;
        fast.folder = "rychlá";
        slow.folder = "pomalá";
        o.reply(answering(lists[1], net::Reply::Drive{own, fast}));
        o.reply(answering(lists[0], net::Reply::Drive{own, slow}));
        EXPECT_EQ(o.s().drive.drive_lists.at(own.text()).folder, "rychlá");
    }
    {
        SCOPED_TRACE("the move dialog, browsed on before the first folder came");
        Offline o;
        o.me();
        o.edit([&](Sevo& s, auto&) {
            files::open_move_dialog(s, own, "i1", "zprava.pdf", false);
            files::list_places(s, own, "X");
            files::list_places(s, own, "Y");
        });
        auto places = queued<R::LoadPlaces>(o);
        ASSERT_EQ(places.size(), 3u);
        net::Places x, y;
        x.folder = "X";
        y.folder = "Y";
        o.reply(answering(places[2], net::Reply::Places{y}));
        o.reply(answering(places[1], net::Reply::Places{x}));
        o.reply(answering(places[0], net::Reply::Places{net::Places{}}));
        o.edit([&](Sevo& s, auto&) { files::move_here(s, own); });
        auto moves = queued<R::MoveItem>(o);
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_EQ(moves[0].as<R::MoveItem>()->target, "Y") << "moved into a folder browsed past";
    }
    {
        SCOPED_TRACE("the slots of a booking kind chosen before the one chosen now");
        Offline o;
        o.me();
        o.edit([&](Sevo& s, auto&) {
            meeting::choose_booking_kind(s, "porada", "2025-03-05");
            meeting::choose_booking_kind(s, "kava", "2025-03-05");
        });
        auto slots = queued<R::LoadBookingSlots>(o);
        ASSERT_EQ(slots.size(), 2u);
        o.reply(answering(slots[1], net::Reply::BookingSlots{{"2025-03-05T10:00:00Z"}}));
        o.reply(answering(slots[0], net::Reply::BookingSlots{{"2025-03-05T08:00:00Z", "2025-03-05T09:00:00Z"}}));
        ASSERT_TRUE(o.s().loaded.calendar_slots);
        EXPECT_EQ(*o.s().loaded.calendar_slots, std::vector<std::string>{"2025-03-05T10:00:00Z"});
    }
    {
        SCOPED_TRACE("the devices listed before a device's retirement, listed after it");
        Offline o;
        o.me();
        o.edit([&](Sevo& s, auto&) {
            s.queue(net::Request::LoadDevices{});
            settings::on_device_retire(s, "d1");
        });
        auto asked = o.drain();
        ASSERT_EQ(asked.size(), 2u);
        const net::Devices before{{{"d1", "Notebook", {}}, {"d2", "Telefon", {}}}};
        const net::Devices after{{{"d2", "Telefon", {}}}};
        o.reply(answering(asked[1], net::Reply::Devices{after}));
        o.reply(answering(asked[0], net::Reply::Devices{before}));
        EXPECT_EQ(o.s().loaded.devices, after) << "the retired device came back";
    }
    {
        SCOPED_TRACE("the user record asked for before a change of the settings");
        Offline o;
        o.me();
        o.edit([&](Sevo& s, auto&) { s.queue(net::Request::LoadMe{}); });
        auto reload = queued<R::LoadMe>(o);
        o.edit([&](Sevo& s, auto&) { controls::settings_switch(s, "sound", false, nullptr); });
        auto change = queued<R::SetSwitch>(o);
        net::Settings changed;
        changed.sound = true;
        o.reply(answering(change.at(0), net::Reply::Settings{changed}));
        o.reply(answering(reload.at(0), net::Reply::Me{sample_me()}));
        ASSERT_TRUE(o.s().loaded.me);
        EXPECT_TRUE(o.s().loaded.me->settings.sound) << "the older record undid the change";
    }
    {
        SCOPED_TRACE("a thread clicked first and answered last");
        Offline o;
        o.me();
        o.edit([&](Sevo& s, auto&) {
            s.load_thread(51);
            s.load_thread(52);
        });
        auto threads = queued<R::LoadThread>(o);
        ASSERT_EQ(threads.size(), 2u);
        o.reply(answering(threads[1], net::Reply::Thread{conversation(52, 7)}));
        o.reply(answering(threads[0], net::Reply::Thread{conversation(51, 7)}));
        ASSERT_TRUE(o.s().nav.thread);
        EXPECT_EQ(o.s().nav.thread->id, 52);
        // A thread asked for after it takes its place, whenever it comes.
        o.edit([&](Sevo& s, auto&) { s.load_thread(53); });
        threads = queued<R::LoadThread>(o);
        o.reply(answering(threads.at(0), net::Reply::Thread{conversation(53, 7)}));
        EXPECT_EQ(o.s().nav.thread->id, 53);
    }
}

// Two posts sent into a channel, the second answered first: each answer
// finds its own post, and the one the server did not take comes back.
TEST(AnswerOrder, EachPostsAnswerFindsItsOwnPost) {
    Offline o;
    o.me();
    auto post = [&](const char* text) {
        o.edit([&](Sevo& s, gui::Context<Sevo>& cx) {
            type_into(s, ComposerSlot::Thread, text);
            s.post_new_thread(7, cx);
        });
    };
    post("první");
    post("druhý");
    auto posts = queued<R::StartThread>(o);
    ASSERT_EQ(posts.size(), 2u);
    o.reply(answering(posts[1], net::Reply::ThreadStarted{7}));
    net::Reply::Failed failed{"server neodpovídá"};
    failed.request = std::size_t(net::Request::index_of<R::StartThread>);
    o.reply(answering(posts[0], std::move(failed)));
    EXPECT_EQ(o.s().composer_markup(ComposerSlot::Thread, o.t.app()), "první")
        << "the post that went came back";
    EXPECT_TRUE(o.s().view_state.posts_sent.empty());
}

} // namespace
