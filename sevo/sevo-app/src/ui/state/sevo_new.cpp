// Building the main window's entity: the workers, the first requests, the
// composers and fields with their events, and the entity's tasks; and its
// render, which hands the frame to the root view.
#include "sevo_app/ui/state/sevo.hpp"
#include "sevo_app/ui/state/kept_work.hpp"
#include "sevo_app/ui/state/outbox.hpp"
#include "../window/root.hpp"

#include "core_base/panic.hpp"
#include "richtext/editor.hpp"
#include "sevo_app/agent.hpp"
#include "sevo_app/net/detached.hpp"
#include "sevo_app/net/realtime.hpp"
#include "sevo_app/net/worker.hpp"
#include "sevo_app/ui/incall/call.hpp"
#include "sevo_app/ui/meeting/planning.hpp"
#include "sevo_app/ui/shared/style.hpp"
#include "sevo_app/ui/state/local_state.hpp"
#include "sevo_app/ui/views/icon.hpp"
#include "sevo_app/ui/window/front.hpp"
#include "soubory/place.hpp"
#include "core_base/timeline.hpp"

#include <chrono>
#include <ctime>
#include <variant>

namespace sevo_app::ui {

using namespace std::chrono_literals;

namespace {

enum class Watch : std::uint8_t { None, Render, Finder, Find, PlanStart, PlanEnd };

struct FieldSpec {
    const char* name;
    const char* placeholder;
    bool bare = false;
    std::uint8_t icon = 255;
    bool multiline = false;
    bool masked = false;
    Watch watch = Watch::None;
};

// In FieldId order.
const std::array<FieldSpec, kNamedFields> kFieldSpecs = {{
    {"Subject", "Předmět", true},
    {"Finder", "Hledat", false, std::uint8_t(views::Icon::Search), false, false, Watch::Finder},
    // The naming dialog's button follows whether a name is typed, and the
    // new group chat's candidates follow the filter as it is typed.
    {"Title", "O čem to je?", false, 255, false, false, Watch::Render},
    {"Group", "Komu", false, 255, false, false, Watch::Render},
    {"SpaceName", "Název skupiny"},
    {"CalKey", "API klíč"},
    {"GuestName", "Jméno", false, 255, false, false, Watch::Render},
    {"GuestMail", "E-mail", false, 255, false, false, Watch::Render},
    {"AskMail", "Pozvat e-mailem"},
    {"HookName", "Název odesílatele", false, 255, false, false, Watch::Render},
    {"Find", "Najít v konverzaci", false, 255, false, false, Watch::Find},
    // Two searches of people: TeamSearch filters the team page's members,
    // TeamAdd finds the people the add-members dialog offers. Each keeps its
    // own text, so the dialog opened over a filtered list leaves the filter.
    {"TeamSearch", "Hledat členy", false, 255, false, false, Watch::Render},
    {"TeamAdd", "Jméno", false, 255, false, false, Watch::Render},
    {"TeamName", "Název sevo", false, 255, false, false, Watch::Render},
    {"TeamDesc", "Popis", false, 255, true, false, Watch::Render},
    {"ChanName", "Název kanálu", false, 255, false, false, Watch::Render},
    {"ChanDesc", "Popis", false, 255, false, false, Watch::Render},
    {"TabName", "", false, 255, false, false, Watch::Render},
    {"TabUrl", "https://", false, 255, false, false, Watch::Render},
    {"JoinCode", "", false, 255, false, false, Watch::Render},
    {"DriveName", "", false, 255, false, false, Watch::Render},
    {"DrivePass", "Bez hesla", false, 255, false, true, Watch::Render},
    {"ConsentReason", "", false, 255, false, false, Watch::Render},
    {"HoldReason", "", false, 255, false, false, Watch::Render},
    {"ReportText", "", false, 255, true, false, Watch::Render},
    {"StatusNote", ""},
    // "Uložit" of the absence form follows whether both dates read.
    {"OooFrom", "d. m. rrrr", false, 255, false, false, Watch::Render},
    {"OooTo", "d. m. rrrr", false, 255, false, false, Watch::Render},
    {"OooNote", ""},
    {"PlanTitle", "Přidat název", false, 255, false, false, Watch::Render},
    {"PlanWho", "Jméno nebo e-mail", false, 255, false, false, Watch::Render},
    {"PlanDay", "d. m. rrrr", false, 255, false, false, Watch::PlanStart},
    {"PlanTime", "hh:mm", false, 255, false, false, Watch::PlanStart},
    {"PlanDay", "d. m. rrrr", false, 255, false, false, Watch::PlanEnd},
    {"PlanTime", "hh:mm", false, 255, false, false, Watch::PlanEnd},
    {"PlanBody", "", false, 255, true, false, Watch::Render},
    {"PollQuestion", "", false, 255, false, false, Watch::Render},
}};

gui::Entity<input::Field> make_field(gui::Context<Sevo>& cx, const FieldSpec& spec,
                                      std::string placeholder) {
    return cx.new_entity<input::Field>([&](gui::Context<input::Field>&) {
        input::Field f(spec.name, std::move(placeholder));
        f.bare = spec.bare;
        f.icon = spec.icon;
        f.multiline = spec.multiline;
        f.masked = spec.masked;
        return f;
    });
}

// A task that runs `tick` every `period` for as long as the entity lives.
// Each tick's timer is held in the entity's slot, so a window closed between
// two ticks leaves no timer waiting behind it.
void every(Sevo& s, gui::Context<Sevo>& cx, gui::Duration period, gui::Task Sevo::Timers::*slot,
           void (*tick)(Sevo&, gui::Context<Sevo>&)) {
    auto self = cx.weak_entity();
    struct Rearm {
        gui::WeakEntity<Sevo> self;
        gui::Duration period;
        gui::Task Sevo::Timers::*slot;
        void (*tick)(Sevo&, gui::Context<Sevo>&);
        void operator()(gui::App& app) const {
            (void)self.update(app, [&](Sevo& s, gui::Context<Sevo>& c) {
                tick(s, c);
                s.timers.*slot = app.timer(period, *this);
            });
        }
    };
    s.timers.*slot = cx.app.timer(period, Rearm{self, period, slot, tick});
}

void typing_sweep(Sevo& s, gui::Context<Sevo>& cx) {
    const auto now = cx.app.now();
    const auto before = s.loaded.typing.size();
    std::erase_if(s.loaded.typing, [&](const TypingEntry& e) { return now - e.at >= 4s; });
    if (s.loaded.typing.size() != before)
        cx.notify();
}

bool typing_left(const Sevo& s) {
    return !s.loaded.typing.empty();
}

void sync_poll(Sevo& s, gui::Context<Sevo>& cx) {
    s.read_sync(cx);
}

void draft_tick(Sevo& s, gui::Context<Sevo>& cx) {
    s.flush_drafts(cx.app);
}

bool drafts_left(const Sevo& s) {
    const auto& c = s.composing;
    return c.draft_dirty || c.post_dirty || c.notes_dirty || c.chat_dirty;
}

// Runs `tick` every `period` from now for as long as `busy` finds work left
// after it, then lets the timer rest until it is woken again. The typing
// sweep and the draft save run so: their bounds hold from the moment work
// arrives, and an idle window is not woken twice a second for nothing.
void tick_while_busy(Sevo& s, gui::Context<Sevo>& cx, Sevo::Periodic Sevo::Timers::*slot,
                     gui::Duration period, void (*tick)(Sevo&, gui::Context<Sevo>&),
                     bool (*busy)(const Sevo&)) {
    if ((s.timers.*slot).armed)
        return;
    struct Rearm {
        gui::WeakEntity<Sevo> self;
        Sevo::Periodic Sevo::Timers::*slot;
        gui::Duration period;
        void (*tick)(Sevo&, gui::Context<Sevo>&);
        bool (*busy)(const Sevo&);
        void operator()(gui::App& app) const {
            (void)self.update(app, [&](Sevo& s, gui::Context<Sevo>& c) {
                tick(s, c);
                Sevo::Periodic& p = s.timers.*slot;
                p.armed = busy(s);
                if (p.armed)
                    p.task = app.timer(period, *this);
            });
        }
    };
    (s.timers.*slot).armed = true;
    (s.timers.*slot).task = cx.app.timer(period, Rearm{cx.weak_entity(), slot, period, tick, busy});
}

} // namespace


Sevo::Sevo(Sevo&&) = default;

gui::Entity<richtext::RichText> Sevo::new_rich_field(gui::App& app, std::string placeholder,
                                                     std::optional<float> height_limit,
                                                     bool multiline) {
    return app.new_entity<richtext::RichText>([&](gui::Context<richtext::RichText>& c) {
        richtext::RichText rt(c.app);
        rt.placeholder = std::move(placeholder);
        rt.max_height = height_limit;
        rt.enter_newline = multiline;
        // A message goes out as markup, which holds no pictures: a pasted
        // picture is handed to the composer's owner, which sends it as a file.
        rt.paste_pictures = false;
        return rt;
    });
}
Sevo::~Sevo() = default;

// The framework asks the entity itself for its frame; the root view draws it.
gui::AnyElement Sevo::render(gui::Window& window, gui::Context<Sevo>& cx) {
    return render_main_window(*this, window, cx);
}

Sevo::Sevo(std::string server_, std::string who_, std::optional<std::string> token_,
           const std::optional<WindowPrefs>& prefs, gui::Context<Sevo>& cx, bool start_workers)
    : session{.server = std::move(server_), .who = std::move(who_), .token = std::move(token_)},
      app_(&cx.app) {
    toasts.main = cx.weak_entity();
    // Channels: the entity holds the only request sender; releasing the
    // entity closes all three, so both workers end.
    session.requests = net::RequestQueue::unbounded();
    session.replies = net::ReplyChannel::unbounded();
    session.live_commands = net::OutgoingQueue::unbounded();
    closer_ = std::make_unique<WorkerChannels>();
    closer_->requests = session.requests;
    closer_->replies = session.replies;
    closer_->live_commands = session.live_commands;

    SEVO_STAMP("sevo: channels");
    if (start_workers) {
        if (!net::start_http_worker(session.server, session.who, session.token, session.requests,
                                    session.replies))
            core_base::panic("http thread");
        if (!net::start_ws_worker(session.server, session.who, session.token, session.live_commands,
                                  session.replies))
            core_base::panic("ws thread");
    }

    SEVO_STAMP("sevo: workers started");
    queue(net::Request::LoadMe{});
    queue(net::Request::LoadInbox{});
    queue(net::Request::LoadActivity{std::nullopt});
    queue(net::Request::LoadAgenda{});
    queue(net::Request::LoadMeetings{});
    queue(net::Request::LoadWeather{});
    local.utc_offset = when::local_offset(when::Zone{}, std::int64_t(std::time(nullptr)));
    const when::Offset clock = local.offset_now();
    queue(net::Request::SetClock{std::int64_t(clock.hours) * 60 + clock.minutes});

    SEVO_STAMP("sevo: queued");
    // Composers.
    const bool enter_key = prefs && prefs->ctrl_enter;
    const float limit = 168.0f * float(style::scale) / 100.0f;
    composing.conversation_composer = new_rich_field(cx.app, "Odpovědět", limit, enter_key);
    composing.thread_composer = new_rich_field(cx.app, "Napsat zprávu", limit, enter_key);
    composing.space_chat_composer = new_rich_field(cx.app, "Odpovědět", limit, enter_key);
    composing.notes_composer = new_rich_field(cx.app, "Poznámky", std::nullopt, true);
    using ComposerHandler = void (Sevo::*)(const richtext::RichTextEvent&, gui::Context<Sevo>&);
    const std::pair<gui::Entity<richtext::RichText>, ComposerHandler> composer_events[] = {
        {composing.conversation_composer, &Sevo::on_conversation_composer_event},
        {composing.thread_composer, &Sevo::on_space_composer_event},
        {composing.notes_composer, &Sevo::on_notes_event},
        {composing.space_chat_composer, &Sevo::on_reply_composer_event}};
    for (const auto& [editor, handler] : composer_events)
        subscriptions_.push_back(cx.subscribe<richtext::RichTextEvent>(
            editor, [handler = handler](Sevo& s, const richtext::RichTextEvent& e,
                                        gui::Context<Sevo>& c) {
                (s.*handler)(e, c);
            }));

    SEVO_STAMP("sevo: composers");
    // Fields, and the events the entity watches.
    for (std::size_t i = 0; i < kNamedFields; ++i)
        forms.fields[i] = make_field(cx, kFieldSpecs[i], kFieldSpecs[i].placeholder);
    const FieldSpec option{"PollOption", "", false, 255, false, false, Watch::Render};
    for (std::size_t i = 0; i < kPollOptions; ++i)
        forms.fields[kNamedFields + i] = make_field(cx, option, "Možnost " + std::to_string(i + 1));
    for (std::size_t i = 0; i < kFields; ++i) {
        const Watch watch = i < kNamedFields ? kFieldSpecs[i].watch : Watch::Render;
        if (watch == Watch::None)
            continue;
        subscriptions_.push_back(cx.subscribe<input::Changed>(
            forms.fields[i], [watch](Sevo& s, const input::Changed&, gui::Context<Sevo>& c) {
                switch (watch) {
                case Watch::Finder: s.on_finder_event(c); return;
                case Watch::Find:
                    if (s.nav.find_open)
                        s.nav.find_hit = 0;
                    s.find_step(0, c);
                    break;
                case Watch::PlanStart: meeting::on_plan_start_edited(s, c.app); break;
                case Watch::PlanEnd: meeting::on_plan_edited(s, c.app); break;
                default: break;
                }
                c.notify();
            }));
    }

    SEVO_STAMP("sevo: fields");
    start_tasks(cx);
    SEVO_STAMP("sevo: tasks");

    local.device_choice = devices::DeviceChoice::load();

    if (prefs) {
        nav.reopen_thread = prefs->thread;
        nav.reopen_space = prefs->space;
        local.compact = prefs->compact;
        local.system_theme = prefs->system;
        local.ctrl_enter = prefs->ctrl_enter;
        local.calendar_view = calendar_from_stored(prefs->calendar);
        if (prefs->time_scale == 15 || prefs->time_scale == 30 || prefs->time_scale == 60)
            local.time_scale = prefs->time_scale;
    }
    local.calendar_scroll.set_offset(
        {0, -13500.0f / float(local.time_scale) * float(style::scale) / 100.0f});
    // The calendar opens on today.
    local.calendar_time = when::now();
    // Texts a refused session of this user left wait for their places, and
    // the messages and drafts the server has not taken of this account's
    // earlier sessions are shown as not sent, and sent again.
    take_kept_work(*this);
    take_outbox(*this);
    SEVO_STAMP("sevo: made");
}

namespace {

void calendar_tick(Sevo& s, gui::Context<Sevo>& cx) {
    const std::uint64_t tick = ++s.timers.calendar_ticks;
    const bool ok =
        s.loaded.agenda && net::agenda_state(s.loaded.agenda->state) == net::AgendaState::Ok;
    if (tick % 5 == 0) {
        s.queue(net::Request::LoadMeetings{});
        if (ok)
            s.queue(net::Request::LoadAgenda{});
    }
    if (ok && tick % 15 == 0)
        s.queue(net::Request::LoadWeather{});
    // Redrawn whatever the agenda's state: the app's own meetings and the
    // current-time line are shown without it, and the line must move on.
    cx.notify();
}

// One step of a call's tick: false once the call it was started for is no
// longer the running one. Reactions float for 3 s; the notice keeps its deadline.
bool call_tick(Sevo& s, std::uint64_t generation, gui::Instant now) {
    if (!s.calling.call || s.calling.call_generation != generation)
        return false;
    std::erase_if(s.calling.call->reactions,
                  [&](const incall::FlyingReaction& r) { return now - r.at >= 3s; });
    if (s.calling.call_notice && s.calling.call_notice->second <= now)
        (void)s.calling.call_notice.clear();
    return true;
}

} // namespace

void Sevo::start_tasks(gui::Context<Sevo>& cx) {
    receive_replies(cx);
    start_notice_pumps(cx);
    // Looking for the file-sync agent (its program, its lock) and starting
    // it touches the disk and may start a process: the window does not wait
    // for that. Without a thread it is done here.
    if (!net::start_detached("sevo-agent", [] {
            SEVO_STAMP("agent: look");
            start_soubory();
        }))
        start_soubory();
    sync_watch_task(cx);
    every(*this, cx, 60s, &Sevo::Timers::calendar_task, &calendar_tick);
}

// The agent's files are read when the folder says they changed, not on a
// 3-s timer: a window at rest must not be woken for nothing, and the copies
// are right at once. The timer serves only where the folder cannot be watched.
void Sevo::sync_watch_task(gui::Context<Sevo>& cx) {
    read_sync(cx); // at once: the copies are right from the start
    auto changed = core_base::Channel<bool>::bounded(1);
    timers.sync_watch = soubory::status::Watch::start(soubory::place::dir(), changed);
    if (!timers.sync_watch) {
        every(*this, cx, 3s, &Timers::sync_task, &sync_poll);
        return;
    }
    auto self = cx.weak_entity();
    timers.sync_task = cx.app.receive<bool>(
        changed,
        [self](bool, gui::App& app) {
            (void)self.update(app, [](Sevo& s, gui::Context<Sevo>& c) { s.read_sync(c); });
        },
        // The folder went away (and may come back): looked at on the timer.
        [self](gui::App& app) {
            (void)self.update(app, [](Sevo& s, gui::Context<Sevo>& c) {
                s.read_sync(c);
                every(s, c, 3s, &Timers::sync_task, &sync_poll);
            });
        });
}

void Sevo::read_sync(gui::Context<Sevo>& cx) {
    auto self = cx.weak_entity();
    // A newer read replaces one still in flight: its answer is the fresher.
    timers.sync_read = cx.app.background<SyncSnapshot>(
        &load_sync_state, [self](SyncSnapshot read, gui::App& app) {
            (void)self.update(app, [&](Sevo& s, gui::Context<Sevo>& c) {
                auto& l = s.local;
                if (read.config == l.sync_config && read.status == l.sync_status &&
                    read.running == l.sync_running)
                    return;
                l.sync_config = std::move(read.config);
                l.sync_status = std::move(read.status);
                l.sync_running = read.running;
                c.notify();
            });
        });
}

void Sevo::start_call_tick(std::uint64_t generation, gui::Context<Sevo>& cx) {
    struct Step {
        gui::WeakEntity<Sevo> self;
        std::uint64_t call;
        void operator()(gui::App& app) const {
            (void)self.update(app, [&](Sevo& s, gui::Context<Sevo>& c) {
                if (!call_tick(s, call, app.now()))
                    return;
                c.notify(); // the call's running time on screen advances
                s.timers.call_task = app.timer(1s, *this);
            });
        }
    };
    // A newer call's tick takes the slot: the older one would stop anyway.
    timers.call_task = cx.app.timer(1s, Step{cx.weak_entity(), generation});
}

void Sevo::wake_typing_sweep(gui::Context<Sevo>& cx) {
    tick_while_busy(*this, cx, &Timers::typing, 900ms, &typing_sweep, &typing_left);
}

void Sevo::wake_drafts(gui::Context<Sevo>& cx) {
    tick_while_busy(*this, cx, &Timers::drafts, 1s, &draft_tick, &drafts_left);
}

} // namespace sevo_app::ui
