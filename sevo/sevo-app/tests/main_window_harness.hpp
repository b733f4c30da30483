#pragma once
// The main window's test harnesses, one header for every test that opens the
// main UI entity: in a headless window without workers or with the real
// workers against a loopback server (RailWindow, Offline), signed in through
// the real sign-in road with the editor keys and fonts (SignedIn), or beside
// the sheet window of the small view tests (MainSheet); and the sample records
// the main window's tests share.
#include "core_base/env.hpp"
#include "sevo_app/actions.hpp"
#include "sevo_app/keymap.hpp"
#include "sevo_app/macos.hpp"
#include "sevo_app/macos/notices.hpp"
#include "sevo_app/net/pictures.hpp"
#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/state/composer_steps.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/ui/views/icon.hpp"
#include "sevo_app/ui/window/front.hpp"
#include "sevo_app/ui/window/main_window.hpp"
#include "sevo_app_testing/headless_window.hpp"
#include "notify_testing/bus.hpp"
#include "view_sheet.hpp"

#include <kit/menu.hpp>

#include <cstdint>
#include <span>

#include "core_clients/native.hpp"
#include "core_kit/kit_theme.hpp"
#include "core_kit/theme.hpp"
#include "richtext/keys.hpp"
#include "soubory/sign_in.hpp"
#include "test_peer/deadline.hpp"
#include "test_peer/support.hpp"
#include "test_peer/warnings.hpp"
#include "test_team/team_server.hpp"

#include <kit/dialog.hpp>
#include <kit/kit.hpp>
#include <gui/headless.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace main_window_harness {

namespace net = sevo_app::net;
using sevo_app::ui::Sevo;

using sevo_app_testing::ConfigHome;

// ---- time ----

// The zone rules of `tz` and a fixed clock for one test; both go back after.
struct ZoneAndClock {
    // Through the environment's lock: a worker of an earlier window may be
    // reading a variable as the zone changes.
    test_peer::EnvGuard zone;
    ZoneAndClock(const char* tz, sevo_app::when::ClockFn clock) : zone{{"TZ", tz}} {
        sevo_app::when::set_clock(clock);
    }
    ~ZoneAndClock() { sevo_app::when::set_clock(nullptr); }
    ZoneAndClock(const ZoneAndClock&) = delete;
    ZoneAndClock& operator=(const ZoneAndClock&) = delete;
};

// The instant of a local wall time in `tz` as python3's zoneinfo (the
// system's tzdata) gives it; 0, with the test failed, when it gives none.
inline std::int64_t zoneinfo_instant(const char* tz, int y, int m, int d, int h, int mi) {
    char cmd[256];
    std::snprintf(cmd, sizeof cmd,
                  "/usr/bin/python3 -c 'from zoneinfo import ZoneInfo; from datetime import datetime; "
                  "print(int(datetime(%d,%d,%d,%d,%d,tzinfo=ZoneInfo(\"%s\")).timestamp()))'",
                  y, m, d, h, mi, tz);
    FILE* p = popen(cmd, "r");
    long long out = 0;
    if (!p || std::fscanf(p, "%lld", &out) != 1)
        ADD_FAILURE() << "python3 zoneinfo gave nothing for " << tz;
    if (p)
        pclose(p);
    return out;
}

// ---- the notification service ----

// The mock notification service with the app's centre started on it (the
// private session bus of scripts/with-keyring); `centre` is none without it.
struct NoticeService {
    notify_testing::MockDaemon daemon;
    // The centre runs as long as the service is there, and ends with it.
    std::optional<sevo_app::macos::HeldNotifications> held;
    notify::Centre* centre = nullptr;
    explicit NoticeService(const std::string& capabilities) : daemon(capabilities) {
        if (!daemon.up())
            return;
        held.emplace();
        centre = sevo_app::macos::notification_center();
    }
};

// ---- a headless window ----

struct RailWindow : sevo_app_testing::HeadlessWindow {
    // `server` empty: no workers, a server nobody listens on.
    explicit RailWindow(std::string server = {}, std::string ticket = "listek",
                        gui::Size size = {1200, 800})
        : RailWindow(std::move(server), "jana", std::move(ticket), std::nullopt, size) {}
    RailWindow(std::string server, const std::string& person, std::string ticket,
               const std::optional<sevo_app::ui::WindowPrefs>& prefs, gui::Size size)
        : HeadlessWindow(server.empty() ? sevo_app_testing::kNoServer : server, person, ticket,
                         prefs, size, !server.empty()) {
        w->window().focus(s().nav.focus);
        w->draw();
        if (server.empty())
            drain();
    }
    ~RailWindow() {
        core_kit::SCALE = 100;
        core_kit::RAIL = {};
    }
    template <class F> void edit(F f) {
        entity.update(t.app(), [&](Sevo& s, gui::Context<Sevo>& cx) { f(s, cx); });
        t.run_until_parked();
    }
    void reply(net::Reply r) {
        apply(std::move(r));
        t.run_until_parked();
    }
    // Draws the window again and runs what that set off.
    void draw() {
        w->draw();
        t.run_until_parked();
    }
    // A field's text set as typing would, and the window drawn again.
    void set(sevo_app::ui::FieldId f, std::string text) {
        edit([&](Sevo& s, auto& cx) { s.set_field(f, std::move(text), cx.app); });
        draw();
    }
    // A click on the element, what it set off, and the next frame.
    bool click(std::string_view id) {
        const bool hit = w->click(id);
        t.run_until_parked();
        draw();
        return hit;
    }
};

// A white picture of that many pixels, as the image cache holds pictures.
inline std::shared_ptr<gui::ImageData> picture(std::uint32_t width, std::uint32_t height) {
    auto p = std::make_shared<gui::ImageData>();
    p->width = width;
    p->height = height;
    p->pixels.assign(std::size_t(width) * height * 4, 0xFF);
    return p;
}

// ---- without workers, with the sample records ----

// Puts a text into a composer as typing would: the change is the user's.
inline void type_into(Sevo& s, sevo_app::ui::ComposerSlot slot, std::string_view text) {
    sevo_app::ui::steps::set_content(s.composer(slot), text, {}, s.app());
}
using namespace std::chrono_literals;
using R = net::Request;

template <class K> bool is(const net::Request& r) {
    return r.index() == net::Request::index_of<K>;
}

inline const char* const kDomainsJson = R"([{"id":1,"name":"Firma","internal":true,"people":[],
  "teams":[{"id":30,"name":"Vývoj","role":"owner"}],
  "spaces":[
    {"id":6,"name":"Staré","kind":"channel","archived":true},
    {"id":7,"name":"Obecné","kind":"channel","general":true,"team":30},
    {"id":8,"name":"Novinky","kind":"channel","pinned":true,"team":30},
    {"id":9,"name":"Petr","kind":"direct"}]}])";

inline net::Me sample_me() {
    net::Me me;
    me.id = 4;
    net::Domain d;
    d.id = 1;
    d.name = "Firma";
    auto space = [](std::int64_t id, const char* kind, bool general = false, bool pinned = false) {
        net::Space s;
        s.id = id;
        s.kind = kind;
        s.general = general;
        s.pinned = pinned;
        return s;
    };
    d.spaces = {space(7, "channel", true), space(8, "channel", false, true), space(9, "direct"),
                space(10, "direct")};
    d.spaces[0].team = 30;
    net::Team team;
    team.id = 30;
    team.role = "owner";
    d.teams = {team};
    me.domains = {d};
    me.settings.status = "busy";
    return me;
}

inline net::Row row(std::int64_t thread, std::int64_t space, bool counts = true,
                    std::string reason = "") {
    net::Row r;
    r.thread = thread;
    r.space = space;
    r.counts = counts;
    r.reason = std::move(reason);
    return r;
}

inline net::Conversation conversation(std::int64_t id, std::int64_t space, std::string draft = {}) {
    net::Conversation c;
    c.id = id;
    c.space = space;
    c.draft = std::move(draft);
    net::Msg m;
    m.id = id * 10;
    m.author.id = 5;
    c.messages = {m};
    return c;
}

// The entity in a headless window without workers: what it queues stays on
// the request channel for the test to read.
struct Offline : RailWindow {
    explicit Offline(std::optional<sevo_app::ui::WindowPrefs> prefs = std::nullopt)
        : RailWindow({}, "Jana Nováková", "listek", prefs, {1200, 800}) {}
    template <class K> std::size_t count(const std::vector<net::Request>& rs) {
        return std::size_t(
            std::count_if(rs.begin(), rs.end(), [](const auto& r) { return is<K>(r); }));
    }
    std::vector<std::string> live() {
        std::vector<std::string> out;
        while (auto text = s().session.live_commands->try_recv())
            out.push_back(*text);
        return out;
    }
    void me() {
        reply(net::Reply::Me{sample_me()});
        drain();
    }
};

// ---- signed in against the team server ----

inline std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct SignedIn : ConfigHome {
    test_team::TeamServer server;
    gui::TestApp t;
    std::optional<gui::TestWindow> main;

    static test_team::Options options(const char* domains) {
        test_team::Options o;
        o.domains = domains;
        return o;
    }
    // `domains` is the server's domain list; `tz`, when given, the zone.
    explicit SignedIn(const char* domains, const char* tz = nullptr)
        : SignedIn(options(domains), tz, std::nullopt) {}
    // `prefs`, when given, are stored before the window opens (its place and
    // size among them); `menu_bar` puts the program's menu bar above it.
    SignedIn(test_team::Options o, const char* tz,
             const std::optional<sevo_app::ui::WindowPrefs>& prefs, bool menu_bar = false)
        : server(std::move(o)) {
        if (tz)
            env.set("TZ", tz);
        if (prefs)
            Sevo::save_prefs(server.options().account.name, *prefs);
        kit::init(t.app());
        t.app().set_asset_source(&sevo_app::assets::Icons::source);
        sevo_app::register_actions(t.app());
        richtext::keys::bind(t.app());
        durad_ui::window::init(t.app());
        sevo_app::keymap::bind(t.app());
        if (menu_bar)
            sevo_app::macos::menus(t.app());
        for (const char* f : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"})
            (void)t.app().add_font(
                file_bytes(std::string("/usr/share/fonts/truetype/dejavu/") + f));
        test_peer::take_warnings();
        open_again();
    }
    // Opens the main window signed in with a new ticket (as a sign-in does)
    // and waits until it can take a press: the user's record is there and
    // the connecting banner, which moves the page under the pointer when
    // the socket comes up, has gone.
    void open_again() {
        sevo_app::ui::open_main_window(t.app(), server.base_url(),
                                       {server.issue_ticket(), server.options().account.name},
                                       std::nullopt);
        main.emplace(t, *sevo_app::ui::remembered_main_window());
        t.run_until_parked();
        EXPECT_TRUE(t.run_until([&] { return s().loaded.me.has_value(); }, test_peer::time_left()))
            << "headless: no user record";
        EXPECT_TRUE(t.run_until([&] { return s().loaded.connected; }, test_peer::time_left()))
            << "headless: the realtime socket never connected";
    }
    ~SignedIn() { test_peer::take_warnings(); }

    gui::Entity<sevo_app::ui::Sevo> entity() {
        return *std::static_pointer_cast<gui::Entity<sevo_app::ui::Sevo>>(
            main->window().root_holder());
    }
    const sevo_app::ui::Sevo& s() { return entity().read(t.app()); }
    // Whether the preview of every one of `pictures` has come (each that
    // comes moves what lies below it).
    bool previews_came(std::span<const std::int64_t> pictures) {
        const auto& sv = s();
        for (std::int64_t picture : pictures) {
            const auto it = sv.pictures.image_cache.find(
                sevo_app::net::file_preview_url(sv.session.server, picture));
            if (it == sv.pictures.image_cache.end() || !it->second)
                return false;
        }
        return true;
    }
    // The bounds of element `id` once a frame draws it (within the test's
    // budget); when none does, that frame is saved as `png` for the reader
    // of the failure.
    gui::Bounds learn(const std::string& id, const std::filesystem::path& png) {
        gui::TestWindow& w = *main;
        EXPECT_TRUE(t.run_until(
            [&] {
                w.draw();
                return w.find(id).has_value();
            },
            test_peer::time_left()))
            << "headless: no " << id << ": see " << png.filename();
        if (!w.find(id))
            (void)w.save_png(png);
        w.draw();
        return w.bounds(id);
    }
    // Draws again once more than `before` requests to `path` with `method` came.
    void after(const std::string& path, const std::string& method, std::size_t before) {
        EXPECT_GT(wait_for(path, method, before + 1).size(), before)
            << "headless: no " << method << " " << path;
        t.run_until_parked();
        main->draw();
    }
    // Runs the window, drawn afresh each turn, until `drawn` holds: what the
    // answer to a request puts in the window (an element, a text, a state it
    // sets). A request that reached the server (`after`) says nothing of its
    // answer, which the network worker hands on later, on a busy machine
    // after the window has parked. Within the test's budget; else the test
    // fails naming `what`.
    bool shows(const std::function<bool()>& drawn, const std::string& what) {
        gui::TestWindow& w = *main;
        const bool came = t.run_until(
            [&] {
                w.draw();
                return drawn();
            },
            test_peer::time_left());
        EXPECT_TRUE(came) << "headless: no " << what;
        t.run_until_parked();
        w.draw();
        return came;
    }
    // More than `before` requests to `path` with `method`, and then the
    // answer's `drawn` in the window.
    bool answered(const std::string& path, const std::string& method, std::size_t before,
                  const std::function<bool()>& drawn, const std::string& what) {
        after(path, method, before);
        return shows(drawn, what);
    }
    // The same where the answer draws element `id`, holding `text` when one
    // is given.
    bool answered(const std::string& path, const std::string& method, std::size_t before,
                  const std::string& id, const std::string& text = {}) {
        return answered(
            path, method, before,
            [&] { return main->find(id) && main->text(id).find(text) != std::string::npos; },
            id + (text.empty() ? std::string() : " holding \"" + text + "\""));
    }
    // Requests to `path` with `method` once `count` of them came, or those
    // there are after `within` (by default what is left of the test's
    // budget; a check that none comes gives a short bound of its own).
    std::vector<test_peer::Request> wait_for(const std::string& path, const std::string& method,
                                             std::size_t count = 1,
                                             std::chrono::milliseconds within = test_peer::time_left()) {
        std::vector<test_peer::Request> out;
        (void)t.run_until(
            [&] {
                out.clear();
                for (auto& r : server.requests_to(path))
                    if (r.method == method)
                        out.push_back(r);
                return out.size() >= count;
            },
            within);
        return out;
    }
};

// The UI scale a test sets, put back to 100 % when it ends.
struct UiScale {
    explicit UiScale(std::uint32_t percent) { core_kit::SCALE = percent; }
    ~UiScale() { core_kit::SCALE = 100; }
    UiScale(const UiScale&) = delete;
    UiScale& operator=(const UiScale&) = delete;
};

// Signed in to a team server that holds the demo team, the window open to
// inspection.
struct SignedInDemo : SignedIn {
    static test_team::Options demo_team() {
        test_team::Options o;
        o.demo = true;
        return o;
    }
    test_team::Demo d = server.demo();
    SignedInDemo() : SignedIn(demo_team(), nullptr, std::nullopt) { main->window().set_inspecting(true); }
};

// ---- beside the view sheet ----

struct MainSheet : ConfigHome {
    view_sheet::Fixture f;
    gui::Entity<sevo_app::ui::Sevo> main;

    explicit MainSheet(std::string server = "http://127.0.0.1:9",
                       std::string who = "Jana Nováková") {
        main = f.t.app().new_entity<sevo_app::ui::Sevo>([&](gui::Context<sevo_app::ui::Sevo>& cx) {
            return sevo_app::ui::Sevo(server, who, std::nullopt, std::nullopt, cx, false);
        });
        while (s().session.requests->try_recv()) {
        }
    }
    const sevo_app::ui::Sevo& s() { return main.read(f.t.app()); }
    template <class F> void edit(F fn) {
        main.update(f.t.app(),
                    [&](sevo_app::ui::Sevo& s, gui::Context<sevo_app::ui::Sevo>&) { fn(s); });
    }
};

// A menu's entries as their labels, a separator as "--".
inline std::vector<std::string> menu_labels(const kit::PopupMenu& menu) {
    std::vector<std::string> out;
    for (const auto& item : menu.items)
        out.push_back(item.kind == kit::MenuItem::Kind::Separator ? "--" : item.label);
    return out;
}

// A running call without a worker: its command channel, which the test
// reads for what the views sent.
inline std::shared_ptr<sevo_app::call::CommandChannel> stand_in_call(sevo_app::ui::Sevo& s) {
    auto commands = sevo_app::call::CommandChannel::unbounded();
    s.calling.call.emplace();
    s.calling.call->commands = commands;
    return commands;
}
inline std::vector<sevo_app::call::Command> sent_commands(sevo_app::call::CommandChannel& channel) {
    std::vector<sevo_app::call::Command> out;
    while (auto c = channel.try_recv())
        out.push_back(std::move(*c));
    return out;
}

} // namespace main_window_harness
