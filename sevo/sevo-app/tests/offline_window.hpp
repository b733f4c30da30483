/*
 * Builds small fixed records (a user, a list row, a conversation) and an entity fixture that takes
 * them as server replies. The ids agree across the helpers: user 4, domain 1, team 30 and spaces 7
 * to 10, so a row or conversation made for space 7 lands in a space the sample user has. A test
 * normally calls me() first, acts on the entity, then reads the queued requests and picks them out
 * by type with is and count.
 */
#pragma once
// The main window's entity in the headless harness without workers, and the
// sample records the main window's tests share.
#include "sevo_app/actions.hpp"
#include "sevo_app/keymap.hpp"
#include "sevo_app/macos.hpp"
#include "sevo_app/ui/window/front.hpp"
#include "sevo_app/ui/window/main_window.hpp"
#include "sevo_app/ui/state/composer_steps.hpp"
#include "sevo_app/ui/incall/ringing.hpp"
#include "../src/ui/chat/seams.hpp"
#include "notify_testing/bus.hpp"
#include "sevo_app/macos/notices.hpp"
#include "sevo_app/ui/state/sevo.hpp"
#include "rail_window.hpp"

#include "core_clients/native.hpp"
#include "core_kit/kit_theme.hpp"
#include "soubory/sign_in.hpp"
#include "test_peer/support.hpp"
#include "test_peer/warnings.hpp"
#include "test_team/team_server.hpp"

#include <kit/dialog.hpp>
#include <kit/kit.hpp>
#include <gui/headless.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>

namespace offline_window {

namespace net = sevo_app::net;
using namespace sevo_app::ui;

// Puts a text into a composer as typing would: the change is the user's.
inline void type_into(Sevo& s, ComposerSlot slot, std::string_view text) {
    steps::set_content(s.composer(slot), text, {}, s.app());
}
using namespace std::chrono_literals;
using R = net::Request;

template <class K> bool is(const net::Request& r) {
    // Compares only which alternative the request holds, so two SaveDraft requests with different
    // bodies both match.
    return r.index() == net::Request::index_of<K>;
}

// Differs from sample_me: it has the archived space 6 and no space 10, and it puts space 8 in team
// 30 as well.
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
    // Index 0 is space 7, so reordering the list above would give the team to another space.
    d.spaces[0].team = 30;
    net::Team team;
    team.id = 30;
    team.role = "owner";
    d.teams = {team};
    me.domains = {d};
    me.settings.status = "busy";
    return me;
}

inline net::Row row(std::int64_t thread, std::int64_t space, bool counts = true, std::string reason = "") {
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
    // Derived from the thread, so conversation 70 holds message 700 and different threads never
    // share a message id.
    m.id = id * 10;
    // Not the sample user's id 4, so the message counts as someone else's.
    m.author.id = 5;
    c.messages = {m};
    return c;
}

// The entity in a headless window without workers: what it queues stays on
// the request channel for the test to read.
struct Offline : rail_window::RailWindow {
    explicit Offline(std::optional<WindowPrefs> prefs = std::nullopt)
        : RailWindow({}, "Jana Nováková", "listek", prefs, {1200, 800}) {}
    template <class K> std::size_t count(const std::vector<net::Request>& rs) {
        return std::size_t(std::count_if(rs.begin(), rs.end(), [](const auto& r) { return is<K>(r); }));
    }
    std::vector<std::string> live() {
        std::vector<std::string> out;
        // Receiving removes each command, so a second call returns only what was sent since the
        // first.
        while (auto text = s().live_commands->try_recv())
            out.push_back(*text);
        return out;
    }
    void me() {
        reply(net::Reply::Me{sample_me()});
        // Drops what the entity queued on learning its user, so a test's next drain starts from
        // its own actions.
        drain();
    }
};


} // namespace offline_window
