// The picture viewer in the headless main window: which pictures a click in
// a conversation lists, what the viewer draws over the window, and what its
// controls and keys do.
#include "main_window_harness.hpp"

#include "sevo_app/net/pictures.hpp"
#include "sevo_app/ui/viewer/viewer.hpp"

#include "test_peer/deadline.hpp"
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

namespace {

using namespace main_window_harness;
using sevo_app::ui::PaneKind;
using Entry = Sevo::ViewerEntry;
namespace viewer = sevo_app::ui::viewer;

net::Msg message(std::int64_t id, std::vector<net::File> files) {
    net::Msg m;
    m.id = id;
    m.author.id = 5;
    m.files.assign(files.begin(), files.end());
    return m;
}

std::vector<std::pair<std::int64_t, std::string>> listed(const Sevo& s) {
    std::vector<std::pair<std::int64_t, std::string>> out;
    if (s.view_state.viewer)
        for (const auto& e : s.view_state.viewer->pictures)
            out.emplace_back(e.file, e.name);
    return out;
}

using Listed = std::vector<std::pair<std::int64_t, std::string>>;

// The open thread's messages with their replies, a cached thread and the
// names that count as pictures ("gif" alone, without a dot, is one); the
// clicked id decides the index.
TEST(ViewerPictures, AConversationsPicturesInOrderEachOnce) {
    Offline o;
    o.edit([](Sevo& s, auto&) {
        net::Conversation c;
        c.id = 70;
        auto head = message(1, {{11, "photo.JPG", 1}, {12, "archive.png.zip", 1}});
        net::Msg reply = message(2, {{13, "scan.Webp", 1}});
        head.tail = {reply};
        auto own_thread = message(3, {{14, "gif", 1}, {11, "photo.JPG", 1}});
        own_thread.thread = 80;
        c.messages = {head, own_thread};
        s.nav.thread = c;
        // The thread's own cache comes before the replies carried inside.
        s.loaded.thread_cache[70] = {message(4, {{15, "a.bmp", 1}})};
        s.loaded.thread_cache[80] = {message(5, {{16, "b.jpeg", 1}, {13, "scan.Webp", 1}})};
        s.pictures.image_cache[s.session.server + "/api/files/13"] = picture(2, 2);
    });
    o.drain();
    o.edit([](Sevo& s, auto&) { s.conversation_files(13); });
    EXPECT_EQ(
        listed(o.s()),
        (Listed{{11, "photo.JPG"}, {15, "a.bmp"}, {13, "scan.Webp"}, {14, "gif"}, {16, "b.jpeg"}}));
    EXPECT_EQ(o.s().view_state.viewer->index, 2u);
    // Every picture the cache lacks is asked for once; the cached one is not.
    std::vector<std::string> asked;
    for (const auto& r : o.drain())
        if (const auto* f = r.as<R::FetchPicture>())
            asked.push_back(f->url);
    const std::string base = o.s().session.server + "/api/files/";
    EXPECT_EQ(asked,
              (std::vector<std::string>{base + "11", base + "15", base + "14", base + "16"}));
}

TEST(ViewerPictures, WhereTheClickedPictureIsNotListed) {
    struct Case {
        const char* what;
        std::function<void(Sevo&)> set;
        Listed expected;
    };
    // Space 7 on the pane, the loaded chat that of `chat_space`.
    auto space_pane_with_chat_of = [](std::int64_t chat_space) {
        return [chat_space](Sevo& s) {
            s.nav.pane = {PaneKind::Space, 7};
            net::Chat chat;
            chat.space = chat_space;
            chat.messages = {message(1, {{11, "a.png", 1}})};
            s.nav.space_conversation = Sevo::SpaceConversation{chat_space, std::nullopt, chat};
        };
    };
    const std::vector<Case> cases = {
        {"no open thread outside a space", [](Sevo&) {}, {{99, ""}}},
        {"a space whose loaded chat is another space's", space_pane_with_chat_of(8), {{99, ""}}},
        {"the space's own chat, the click on a file it does not carry",
         space_pane_with_chat_of(7),
         {{11, "a.png"}, {99, ""}}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        Offline o;
        o.edit([&](Sevo& s, auto&) {
            c.set(s);
            s.conversation_files(99);
        });
        EXPECT_EQ(listed(o.s()), c.expected) << c.what;
        EXPECT_EQ(o.s().view_state.viewer->index, c.expected.size() - 1) << c.what;
    }
}

TEST(ViewerPictures, AnAddressForEachKindOfEntry) {
    const std::string base = "http://127.0.0.1:9";
    EXPECT_EQ(viewer::picture_url(base, Entry{.file = 42, .name = "a.png"}),
              base + "/api/files/42");
    EXPECT_EQ(viewer::picture_url(base, Entry{net::DrivePlace::own(), 0, "fotky/léto 1.jpg", "x"}),
              base + "/api/spaces/me/drive/items/fotky%2Fl%C3%A9to%201.jpg");
    EXPECT_EQ(viewer::picture_url(base, Entry{net::DrivePlace::team(3), 0, "i7", "x"}),
              base + "/api/spaces/team-3/drive/items/i7");
}

TEST(ViewerPictures, FittedIntoTheBoxNeverEnlarged) {
    const gui::Size box = viewer::picture_box({1280, 800});
    EXPECT_FLOAT_EQ(box.width, 1100.8f);
    EXPECT_FLOAT_EQ(box.height, 640.0f);
    struct Case {
        std::uint32_t w, h;
        gui::Size shown;
    };
    for (const auto& c : std::vector<Case>{{6000, 4000, {960, 640}},
                                           {4000, 1000, {1100, 275}},
                                           {300, 200, {300, 200}},
                                           {1100, 640, {1100, 640}},
                                           {20000, 1, {1100, 1}}})
        EXPECT_EQ(viewer::fitted_size(c.w, c.h, box), c.shown) << c.w << " x " << c.h;
}

// A fetched file picture is decoded no larger than the viewer's box in the
// window; other pictures (a person's photo) keep their own size.
TEST(ViewerPictures, FilePicturesAreDecodedWithinTheViewersBox) {
    Offline o;
    test_peer::TempDir dir("sevo-viewer-fit");
    ASSERT_TRUE(o.w->save_png(dir.path() / "window.png"));
    const std::string png = file_bytes((dir.path() / "window.png").string());
    const std::string server = o.s().session.server;
    const std::string file = server + "/api/files/5", photo = net::person_photo_url(server, 5);
    for (const std::string& url : {file, photo})
        o.reply(net::Reply::Picture{url, png});
    ASSERT_TRUE(o.t.run_until([&] {
        return o.s().pictures.image_cache.contains(file) &&
               o.s().pictures.image_cache.contains(photo);
    }));
    const auto& cache = o.s().pictures.image_cache;
    EXPECT_EQ(cache.at(file)->width, 960u);
    EXPECT_EQ(cache.at(file)->height, 640u);
    EXPECT_EQ(cache.at(photo)->width, 1200u);
    EXPECT_EQ(cache.at(photo)->height, 800u);
}

// Three pictures open in a 1200 x 800 window.
struct Open : Offline {
    Open(std::size_t index = 1, std::size_t count = 3) {
        edit([&](Sevo& s, auto&) {
            std::vector<Entry> entries;
            for (std::size_t i = 0; i < count; ++i)
                entries.push_back(Entry{.file = std::int64_t(i + 1),
                                        .name = "fotka-" + std::to_string(i + 1) + ".jpg"});
            s.open_viewer(std::move(entries), index);
        });
        drain();
        draw();
    }
    void cache(std::int64_t file, std::shared_ptr<gui::ImageData> image) {
        edit([&](Sevo& s, auto&) {
            s.pictures.image_cache[s.session.server + "/api/files/" + std::to_string(file)] =
                std::move(image);
        });
        draw();
    }
    std::size_t index() { return s().view_state.viewer->index; }
};

TEST(ViewerView, CoversTheWindowWithNamePositionAndControls) {
    Open o;
    ASSERT_TRUE(o.w->find("viewer"));
    EXPECT_EQ(o.w->bounds("viewer"), (gui::Bounds{{0, 0}, {1200, 800}}));
    EXPECT_EQ(o.w->text("viewer-name"), "fotka-2.jpg");
    EXPECT_EQ(o.w->text("viewer-count"), "2 / 3");
    for (const char* id : {"viewer-get", "viewer-close", "viewer-prev", "viewer-next"})
        EXPECT_TRUE(o.w->find(id)) << id;
    // The arrows are round, 44 across.
    EXPECT_EQ(o.w->bounds("viewer-next").size, (gui::Size{44, 44}));
    // Until the picture comes, the loading line stands in its place.
    EXPECT_TRUE(o.w->find("nahled"));
    o.cache(2, picture(3000, 2000));
    EXPECT_FALSE(o.w->find("nahled"));
    const gui::Bounds shown = o.w->bounds("viewer-picture");
    EXPECT_EQ(shown.size, (gui::Size{960, 640}));
    // Centred between the arrows, in the row under the top bar.
    EXPECT_NEAR(shown.origin.x + shown.size.width / 2, 600, 1);
    EXPECT_GT(o.w->bounds("viewer-next").origin.x, shown.origin.x + shown.size.width);
    EXPECT_LT(o.w->bounds("viewer-prev").origin.x + o.w->bounds("viewer-prev").size.width,
              shown.origin.x);
    // The backdrop is black at 90 %: what lies under it shows only faintly.
    const auto frame = o.w->render();
    for (int shift : {0, 8, 16})
        EXPECT_LE((frame.at(5, 790) >> shift) & 0xFF, 0x1Au);
}

TEST(ViewerView, TheTopBarsControlsNameThemselvesOnARest) {
    for (const auto& [id, text] : std::vector<std::pair<const char*, const char*>>{
             {"viewer-get", "Stáhnout"}, {"viewer-close", "Zavřít (Esc)"}}) {
        Open o;
        EXPECT_FALSE(view_sheet::painted_text(*o.w, text)) << text;
        o.w->mouse_move(o.w->bounds(id).center());
        o.draw();
        o.t.advance_clock(std::chrono::milliseconds(700));
        o.draw();
        EXPECT_TRUE(view_sheet::painted_text(*o.w, text)) << text;
    }
}

TEST(ViewerView, OnePictureHasNoPositionOrArrowsAndAnIndexPastTheEndDrawsNothing) {
    Open one(0, 1);
    EXPECT_TRUE(one.w->find("viewer"));
    EXPECT_FALSE(one.w->find("viewer-count"));
    EXPECT_FALSE(one.w->find("viewer-prev"));
    EXPECT_FALSE(one.w->find("viewer-next"));
    // Without arrows the picture still stands in the middle of the window.
    one.cache(1, picture(600, 400));
    const gui::Bounds alone = one.w->bounds("viewer-picture");
    EXPECT_EQ(alone.size, (gui::Size{600, 400}));
    EXPECT_NEAR(alone.origin.x + alone.size.width / 2, 600, 1);
    one.edit([](Sevo& s, auto&) { EXPECT_TRUE(s.step_viewer(1)); });
    EXPECT_EQ(one.index(), 0u);

    Open past(3, 3);
    EXPECT_TRUE(past.s().view_state.viewer);
    EXPECT_FALSE(past.w->find("viewer"));
}

TEST(ViewerView, ArrowsAndKeysStepAroundBothEnds) {
    Open o(0, 3);
    ASSERT_TRUE(o.click("viewer-prev"));
    EXPECT_EQ(o.index(), 2u);
    ASSERT_TRUE(o.click("viewer-next"));
    EXPECT_EQ(o.index(), 0u);
    EXPECT_TRUE(o.s().view_state.viewer);
    // The viewer holds the focus, so the arrow keys reach its key context.
    o.w->keystrokes("right");
    o.draw();
    EXPECT_EQ(o.w->text("viewer-count"), "2 / 3");
    o.w->keystrokes("left left");
    o.draw();
    EXPECT_EQ(o.index(), 2u);
    o.edit([](Sevo& s, auto&) {
        s.view_state.viewer->pictures.clear();
        EXPECT_FALSE(s.step_viewer(-1));
    });
    o.edit([](Sevo& s, auto&) { s.view_state.viewer.reset(); });
    o.edit([](Sevo& s, auto&) { EXPECT_FALSE(s.step_viewer(1)); });
}

// The arrows are the viewer's own: another window of the entity (the call
// stage) does not step it, the main window with the viewer open does.
TEST(ViewerView, TheArrowActionsReachOnlyTheViewer) {
    Open o(0, 3);
    o.edit([](Sevo& s, gui::Context<Sevo>& cx) {
        stand_in_call(s);
        s.open_stage_window(cx);
    });
    ASSERT_TRUE(o.s().calling.stage_window);
    gui::TestWindow stage(o.t, *o.s().calling.stage_window);
    stage.draw();
    EXPECT_FALSE(stage.dispatch(sevo_app::sevo::ViewerNext{}));
    o.t.run_until_parked();
    EXPECT_EQ(o.index(), 0u);
    o.draw();
    EXPECT_TRUE(o.w->dispatch(sevo_app::sevo::ViewerNext{}));
    o.t.run_until_parked();
    EXPECT_EQ(o.index(), 1u);
}

TEST(ViewerView, DownloadKeepsTheViewerAndClosingTakesItAway) {
    Open o(2, 3);
    o.cache(3, picture(40, 30));
    ASSERT_TRUE(o.click("viewer-get"));
    auto sent = o.drain();
    ASSERT_EQ(sent.size(), 1u);
    // A message's picture comes down and opens, as a drive's picture does.
    ASSERT_TRUE(sent[0].as<R::OpenFile>());
    EXPECT_EQ(sent[0].as<R::OpenFile>()->file, 3);
    EXPECT_EQ(sent[0].as<R::OpenFile>()->name, "fotka-3.jpg");
    // The controls keep it; the backdrop closes it, and so does a click on
    // the picture, whose own listener does nothing and lets the click go on
    // to the viewer around it.
    EXPECT_TRUE(o.s().view_state.viewer);
    o.w->click(gui::Point{600, 780});
    o.t.run_until_parked();
    EXPECT_FALSE(o.s().view_state.viewer);
    Open picked(2, 3);
    ASSERT_TRUE(picked.click("viewer-picture"));
    EXPECT_FALSE(picked.s().view_state.viewer);

    Open closing;
    ASSERT_TRUE(closing.click("viewer-close"));
    EXPECT_FALSE(closing.s().view_state.viewer);
    EXPECT_FALSE(closing.w->find("viewer"));

    Open escaping;
    escaping.w->keystrokes("escape");
    escaping.draw();
    EXPECT_FALSE(escaping.w->find("viewer"));
}

// What a download from the viewer answers is read in the viewer, over its
// dark backdrop: a failure's banner, then, once a later download comes, the
// notice of where it went with the banner gone. The file opens in the
// program the system gives for its kind; when it does not, the notice says
// why.
TEST(ViewerView, ADownloadsAnswerStandsOverTheViewerAndItsFileOpens) {
    Open o(2, 3);
    test_peer::TempDir downloads("sevo-viewer-opens");
    o.env.set("XDG_DOWNLOAD_DIR", downloads.path().string());
    o.cache(3, picture(40, 30));
    o.reply(net::Reply::Connection{true});
    // Bright where the element lies once it has risen in, not darkened by
    // the backdrop.
    auto bright = [&](const char* id) {
        o.t.advance_clock(std::chrono::seconds(1));
        o.draw();
        const gui::Bounds b = o.w->bounds(id);
        const auto frame = o.w->render();
        const std::uint32_t px = frame.at(int(b.origin.x + 3), int(b.origin.y + b.size.height / 2));
        for (int shift : {0, 8, 16})
            if (((px >> shift) & 0xFF) < 0xC0)
                return false;
        return true;
    };
    auto download = [&](net::Reply answer) {
        EXPECT_TRUE(o.click("viewer-get"));
        auto sent = o.drain();
        EXPECT_EQ(sent.size(), 1u);
        answer.asked = sent.at(0).asked;
        o.reply(std::move(answer));
        o.draw();
    };
    download(net::Reply::Failed{"soubor se nepodařilo stáhnout", false,
                                net::Request::index_of<net::Request::OpenFile>});
    ASSERT_TRUE(o.w->find("banner-text"));
    EXPECT_EQ(o.w->text("banner-text"), "Soubor se nepodařilo stáhnout");
    EXPECT_TRUE(bright("banner")) << "the error is drawn under the viewer";

    const auto photo = downloads.path() / "fotka-3.jpg";
    test_peer::write_file(photo, "\xFF\xD8\xFF");
    download(net::Reply::Downloaded{photo});
    EXPECT_FALSE(o.w->find("banner-text")) << "the older failure stays";
    EXPECT_EQ(o.t.platform().opened_files, (std::vector<std::filesystem::path>{photo}));
    EXPECT_EQ(o.w->text("said"), "Uloženo do Stažených: fotka-3.jpg");
    EXPECT_TRUE(bright("said")) << "the notice is drawn under the viewer";
    EXPECT_TRUE(o.s().view_state.viewer);

    o.t.platform().open_answer = gui::FileOpened::NoProgram;
    download(net::Reply::Downloaded{photo});
    EXPECT_EQ(o.w->text("said"), "Uloženo do Stažených: fotka-3.jpg. Otevřít ho nelze: systém "
                                 "nemá program pro soubory tohoto druhu.");
    const auto script = downloads.path() / "fotka-3.sh";
    test_peer::write_file(script, "#!/bin/sh\n");
    download(net::Reply::Downloaded{script});
    EXPECT_EQ(o.w->text("said"), "Uloženo do Stažených: fotka-3.sh. Neotevřel se: spustil by program.");
    EXPECT_EQ(o.t.platform().opened_files.size(), 2u) << "a script was handed to the opener";
}

TEST(ViewerView, ADrivePictureDownloadsTheItemsCurrentVersion) {
    Offline o;
    o.edit([](Sevo& s, auto&) {
        s.open_viewer({Entry{net::DrivePlace::space(7), 0, "i-5", "plakát.png"}}, 0);
    });
    auto asked = o.drain();
    ASSERT_EQ(asked.size(), 1u);
    ASSERT_TRUE(asked[0].as<R::FetchPicture>());
    EXPECT_EQ(asked[0].as<R::FetchPicture>()->url,
              o.s().session.server + "/api/spaces/7/drive/items/i-5");
    o.draw();
    ASSERT_TRUE(o.click("viewer-get"));
    auto sent = o.drain();
    ASSERT_EQ(sent.size(), 1u);
    const auto* item = sent[0].as<R::DownloadItem>();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->place, net::DrivePlace::space(7));
    EXPECT_EQ(item->item, "i-5");
    EXPECT_EQ(item->name, "plakát.png");
    EXPECT_FALSE(item->version);
}

// A picture is asked for once: not again while it is on its way, nor after
// bytes that make no picture (a server's error page) were dropped.
TEST(ViewerView, APictureIsAskedForOnce) {
    Offline o;
    const Entry entry{net::DrivePlace::space(7), 0, "i-5", "plakát.png"};
    const std::string url = o.s().session.server + "/api/spaces/7/drive/items/i-5";
    const auto open = [&] {
        o.edit([&](Sevo& s, auto&) {
            s.view_state.viewer.reset();
            s.open_viewer({entry}, 0);
        });
        return o.count<R::FetchPicture>(o.drain());
    };
    ASSERT_EQ(open(), 1u);
    EXPECT_EQ(open(), 0u) << "asked twice while on its way";
    // A good picture decoded after the bad bytes, as the sign that the
    // decoder has had them.
    test_peer::TempDir dir("sevo-viewer-once");
    ASSERT_TRUE(o.w->save_png(dir.path() / "window.png"));
    const std::string photo = net::person_photo_url(o.s().session.server, 5);
    o.reply(net::Reply::Picture{url, "<html>500</html>"});
    o.reply(net::Reply::Picture{photo, file_bytes((dir.path() / "window.png").string())});
    ASSERT_TRUE(o.t.run_until([&] { return o.s().pictures.image_cache.contains(photo); }));
    EXPECT_FALSE(o.s().pictures.image_cache.contains(url));
    EXPECT_TRUE(o.s().pictures.pictures_asked.contains(url));
    EXPECT_EQ(open(), 0u) << "asked again after bytes that make no picture";
}

} // namespace
