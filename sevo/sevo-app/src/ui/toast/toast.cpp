// Raising a notice: the gate of calls and the privacy switch, then the
// desktop notification or, without a notification service, a toast window
// with its display timer.
#include "sevo_app/ui/toast/toast.hpp"

#include "core_clients/utf8.hpp"
#include "sevo_app/macos/notices.hpp"
#include "sevo_app/ui/shared/message_bits.hpp"
#include "sevo_app/ui/incall/call.hpp"
#include "sevo_core/markup.hpp"

#include <gui/platform.hpp>
#include <gui/window.hpp>

#include <algorithm>
#include <chrono>
#include <vector>

namespace sevo_app::ui::toast {

namespace {

using namespace std::chrono_literals;

// How long an untouched toast shows, and how often a touched one is looked at again.
constexpr auto kToastShows = 8s;
// At most this many toast windows are open, the newest included.
constexpr std::size_t kMostToasts = 3;

bool call_runs(Sevo& s) {
    return incall::running_call_id(s).has_value();
}

// The desktop service has no subtitle: it leads the body as its own line.
// The service shows the notice whether or not the window is in front; it
// asks the program nothing before it does, so nothing here decides that.
void post_notice(Sevo& s, ToastNote note, bool sound, notify::Centre& centre) {
    macos::fill_notice_response_slot(s.session.notice_replies_tx);
    const std::string thread = macos::notice_thread(note.kind == 1, note.id);
    std::string body = note.subtitle.empty() ? std::move(note.body)
                                             : note.subtitle + "\n" + note.body;
    centre.post({macos::next_notice_request(thread), thread, std::move(note.title),
                 std::move(body), note.reply ? "reply" : "", sound});
}

// Looks at the toast every 8 seconds until it may go; ends with its window.
void watch_toast(gui::App& app, gui::WindowId id) {
    app.timer(kToastShows, [id](gui::App& a) {
           auto stays = a.update_window(id, [](gui::Window& w, gui::App& in) {
               auto root = std::static_pointer_cast<gui::Entity<Toast>>(w.root_holder());
               const bool stay = root && root->read(in).stays();
               if (!stay)
                   w.close();
               return stay;
           });
           if (stays && *stays)
               watch_toast(a, id);
       }).detach();
}

void open_toast(Sevo& s, ToastNote note) {
    gui::App& app = s.app();
    auto& open = s.toasts.open;
    while (open.size() >= kMostToasts) {
        const gui::WindowId oldest = open.front();
        open.erase(open.begin());
        if (gui::Window* w = app.window(oldest))
            w->close();
    }
    const std::vector<gui::Monitor> displays = app.displays();
    // Above the desktop's panels, not under them.
    const gui::Bounds display = displays.empty() ? gui::Bounds{} : displays.front().work_area;
    if (display.size.width <= 0 || display.size.height <= 0)
        return;
    // The new toast takes the lowest place that no toast still showing
    // holds, not the place after every one listed: after trimming, the
    // count of those listed names the place of a toast still showing (the
    // fourth would stand on the third and hide it, its reply and its close
    // button), and a toast whose time ran out is gone from the screen.
    std::vector<std::size_t> taken;
    for (const gui::WindowId id : open)
        if (gui::Window* w = app.window(id))
            if (auto root = std::static_pointer_cast<gui::Entity<Toast>>(w->root_holder()))
                taken.push_back(root->read(app).place);
    const std::size_t place = free_toast_place(taken);
    gui::WindowOptions options;
    options.bounds = gui::inside_work_area(toast_bounds(display, place), displays);
    options.title = note.title;
    options.resizable = false;
    options.minimizable = false;
    options.titlebar_buttons = false;
    // The user goes on typing where they were; a click reaches the toast.
    options.focus = false;
    options.kind = gui::WindowOptions::Kind::PopUp;
    const gui::WeakEntity<Sevo> main = s.toasts.main;
    auto opened = app.open_window<Toast>(options, [&](gui::Window&, gui::Context<Toast>& cx) {
        Toast t;
        t.place = place;
        t.kind = note.kind;
        t.id = note.id;
        t.name = std::move(note.title);
        t.subtitle = std::move(note.subtitle);
        t.body = std::move(note.body);
        t.urgent = note.urgent;
        t.main = main;
        if (note.reply) {
            auto field = cx.new_entity<input::Field>([](gui::Context<input::Field>&) {
                return input::Field("ToastReply", "Odpovědět");
            });
            t.reply_changes = cx.subscribe<input::Changed>(
                field, [](Toast& self, const input::Changed&, gui::Context<Toast>& c) {
                    self.mark_engaged(c);
                });
            t.reply = field;
        }
        return t;
    });
    if (!opened)
        return;
    open.push_back(*opened);
    watch_toast(app, *opened);
}

} // namespace

gui::Bounds toast_bounds(const gui::Bounds& display, std::size_t n) {
    const float right = display.origin.x + display.size.width;
    const float bottom = display.origin.y + display.size.height;
    return gui::bounds(right - 380, bottom - (float(n + 1) * 142 + 64), 364, 132);
}

std::size_t free_toast_place(const std::vector<std::size_t>& taken) {
    std::size_t place = 0;
    while (std::find(taken.begin(), taken.end(), place) != taken.end())
        ++place;
    return place;
}

void notify_user(Sevo& s, ToastNote note) {
    const auto& me = s.loaded.me;
    if (me && !me->settings.in_calls && call_runs(s))
        return;
    bool sound = false;
    if (me) {
        if (!me->settings.preview)
            note.body = note.kind == 0 ? "Nová zpráva" : "Nová pozvánka";
        sound = me->settings.sound;
    }
    // A service that left the bus is not asked: the toast stands in for it.
    if (auto* centre = macos::notification_center(); centre && centre->has_service()) {
        post_notice(s, std::move(note), sound, *centre);
        return;
    }
    open_toast(s, std::move(note));
}

bool is_in_view(const Sevo& s, std::int64_t thread) {
    if (!s.window_sync.window_active)
        return false;
    if (s.nav.thread && s.nav.thread->id == thread)
        return true;
    if (s.nav.pane.kind != PaneKind::Space)
        return false;
    const std::int64_t space = s.nav.pane.id;
    if (auto chat = s.composing.chat_threads.find(space);
        chat != s.composing.chat_threads.end() && chat->second == thread)
        return true;
    const auto& shown = s.nav.space_conversation;
    if (!shown || shown->space != space || !shown->chat)
        return false;
    const auto& messages = shown->chat->messages;
    return std::any_of(messages.begin(), messages.end(),
                       [&](const net::Msg& m) { return m.thread == thread; });
}

std::string conversation_title(const Sevo& s, std::int64_t thread) {
    for (const net::Row& row : s.loaded.inbox) {
        if (row.thread != thread)
            continue;
        // The space goes by the name the user knows it by, as everywhere
        // else: the name the server keeps for a chat of two may be the
        // user's own, and a notice of Petr's message would read "Jana".
        const std::string name = s.space_title(row.space, row.space_name);
        if (s.loaded.me && s.is_direct_space(row.space))
            return name;
        return comma_list({name, row.title});
    }
    for (const auto& [space, chat] : s.composing.chat_threads)
        if (chat == thread)
            return s.space_title(space, {});
    return {};
}

std::string preview_text(std::string_view body) {
    std::string_view line;
    for (std::size_t start = 0; start <= body.size();) {
        std::size_t end = body.find('\n', start);
        if (end == std::string_view::npos)
            end = body.size();
        const std::string_view trimmed = core_clients::trim_space(body.substr(start, end - start));
        if (!trimmed.empty() && trimmed.substr(0, 3) != "```") {
            line = trimmed;
            break;
        }
        start = end + 1;
    }
    std::string plain;
    for (const sevo_core::markup::Span& span : sevo_core::markup::spans(line, sevo_core::markup::Look::Plain))
        plain += span.text;
    constexpr std::size_t kMost = 140;
    std::size_t chars = 0, cut = 0;
    for (; cut < plain.size(); ++cut)
        if ((static_cast<unsigned char>(plain[cut]) & 0xC0) != 0x80 && chars++ == kMost)
            break;
    if (cut >= plain.size())
        return plain;
    plain.resize(cut);
    return plain + "…";
}

} // namespace sevo_app::ui::toast
