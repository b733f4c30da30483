// A call from the main window's side: its start (the room's address, the
// presence report, the worker thread, the stage window), the task that
// applies the worker's reports, and the leave; the device picks that reach
// a running call's threads.
#include "sevo_app/ui/incall/call.hpp"

#include "core_base/thread.hpp"
#include "durad_ui/links.hpp"
#include "sevo_app/call/media.hpp"
#include "sevo_app/macos/notices.hpp"
#include "sevo_app/ui/popout/popout.hpp"

#include <gui/img.hpp>
#include <gui/task.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <string_view>
#include <utility>

namespace sevo_app::ui::incall {

namespace {

using namespace std::chrono_literals;

Worker& worker_slot() {
    static Worker w = call::worker_thread;
    return w;
}

std::int64_t unix_now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::seconds>(since).count();
}

// A tone plays once on a thread of its own, which holds its output for
// the tone's length and then lets it go; a held sound lasts as long as its
// handle.
std::shared_ptr<void> engine_sound(std::uint8_t kind, bool hold) {
    if (hold) {
        auto sound = call::media::start_sound_thread(kind);
        if (!sound.ok())
            return nullptr;
        return std::make_shared<call::media::KeepAlive>(std::move(sound.value()));
    }
    auto started = core_base::thread::try_spawn("sevo-tone", [kind] { call::media::tone_thread(kind); });
    if (started.ok())
        started.value().detach();
    return nullptr;
}

SoundPlayer& sound_slot() {
    static SoundPlayer p = engine_sound;
    return p;
}

// The events of one call reach the UI thread through the app's dispatcher:
// the worker's send wakes it, and one posted drain takes every event that
// waits. The main entity holds the task, which holds the receiving side:
// queued events outlive a worker that has ended. Dropping the task (the
// call left, another one started, the entity gone) closes the channel, so
// that the worker's later reports are dropped where they are sent.
struct EventDrain {
    std::shared_ptr<call::EventChannel> channel;
    gui::WeakEntity<Sevo> root;
    std::uint64_t generation = 0;
    std::weak_ptr<gui::Dispatcher> dispatcher;
    std::atomic<bool> posted{false};

    ~EventDrain() {
        channel->set_waker({});
        channel->close();
    }

    static void wake(const std::shared_ptr<EventDrain>& self) {
        if (self->posted.exchange(true))
            return;
        if (auto d = self->dispatcher.lock())
            d->post([self](gui::App& app) { self->drain(app); });
    }

    void drain(gui::App& app) {
        posted.store(false);
        while (auto event = channel->try_recv()) {
            bool current = false;
            const bool alive = root.update(app, [&](Sevo& s, gui::Context<Sevo>& cx) {
                                       current = apply_call_event(s, generation, std::move(*event), cx);
                                   }).ok();
            if (!alive || !current) {
                channel->close();
                while (channel->try_recv()) {
                }
                return;
            }
        }
    }
};

std::shared_ptr<EventDrain> receive_call_events(std::shared_ptr<call::EventChannel> events,
                                             std::uint64_t generation, gui::Context<Sevo>& cx) {
    auto drain = std::make_shared<EventDrain>();
    drain->channel = std::move(events);
    drain->root = cx.weak_entity();
    drain->generation = generation;
    drain->dispatcher = cx.app.dispatcher();
    drain->channel->set_waker([weak = std::weak_ptr<EventDrain>(drain)] {
        if (auto d = weak.lock())
            EventDrain::wake(d);
    });
    return drain;
}

// The views' switch commands in the worker's terms.
std::optional<call::Command> switch_command(std::uint8_t command, bool value) {
    switch (command) {
    case 0: return call::command::Mic{value};
    case 1: return call::command::Camera{value};
    case 2: return call::command::Share{value};
    case 3: return call::command::Hand{value};
    case 4: return call::command::AskMute{};
    default: return std::nullopt;
    }
}

} // namespace

void set_sound_player(SoundPlayer player) {
    sound_slot() = player ? std::move(player) : SoundPlayer(engine_sound);
}

std::shared_ptr<void> play_tone(std::uint8_t kind, bool hold) {
    return sound_slot()(kind, hold);
}

void set_call_worker(Worker worker) {
    worker_slot() = worker ? std::move(worker) : Worker(call::worker_thread);
}

bool flip_switch(Sevo& s, std::uint8_t command) {
    if (!s.calling.call)
        return false;
    ActiveCall& call = *s.calling.call;
    bool* flag = nullptr;
    switch (command) {
    case 0: flag = &call.muted; break;
    case 1: flag = &call.camera_off; break;
    case 2: flag = &call.sharing; break;
    case 3: flag = &call.hand_up; break;
    default: return false;
    }
    *flag = !*flag;
    // A switch turned on is asked of the call: what it comes to (a screen
    // that cannot be shared) is its answer.
    if (command < s.calling.switched.size() && (command == 2 ? *flag : !*flag))
        s.calling.switched[command] = next_asking();
    if (flag == &call.hand_up) {
        // The queue keeps the order hands went up in: a new raise goes last.
        std::erase(call.hands, kLocalPeer);
        if (call.hand_up)
            call.hands.push_back(kLocalPeer);
    }
    if (auto c = switch_command(command, *flag))
        send_to_call(s, std::move(*c));
    return true;
}

void ask_everyone_to_mute(Sevo& s) {
    send_to_call(s, call::command::AskMute{});
}

bool in_call(const Sevo& s) {
    return s.calling.call.has_value();
}

std::optional<std::int64_t> running_call_id(const Sevo& s) {
    return s.calling.call ? s.calling.call_presence : std::nullopt;
}

void send_to_call(Sevo& s, call::Command command) {
    // A call already over drops it.
    if (s.calling.call && s.calling.call->commands)
        (void)call::send_command(*s.calling.call->commands, std::move(command));
}

std::optional<std::int64_t> call_owner(const Sevo& s, std::int64_t call, std::string_view link) {
    if (const net::CallTile* record = find_place(s, call))
        return record->started_by.id;
    // A meeting's room is its organiser's, before any record of its call.
    for (const net::Occurrence& o : s.loaded.meetings)
        if (o.online && o.link && *o.link == link)
            return o.organizer.id;
    return std::nullopt;
}

void set_call_host(Sevo& s, std::optional<std::int64_t> host) {
    s.calling.call_host_id = host;
    s.calling.call_host = host && *host == (s.loaded.me ? s.loaded.me->id : 0);
}

void start_call(Sevo& s, const std::string& link, bool video, bool muted, std::optional<std::int64_t> call,
                bool has_place, std::int64_t place, gui::Context<Sevo>& cx) {
    auto& c = s.calling;
    if (c.call)
        leave_call(s, cx);
    c.prejoin.reset();
    c.frames.clear();
    c.frame_times.clear();
    c.call_presence = call;
    if (call)
        s.queue(net::Request::SetCallPresence{*call, true});
    c.call_link = link;
    if (has_place)
        c.call_place = place;
    else if (s.nav.thread)
        c.call_place = s.nav.thread->id;
    else
        c.call_place.reset();
    c.call_started = unix_now();
    c.call_is_meeting = false;
    set_call_host(s, std::nullopt);
    if (call)
        if (const net::CallTile* record = find_place(s, *call)) {
            set_call_host(s, record->started_by.id);
            c.call_is_meeting = net::call_kind(record->kind) == net::CallKind::Meeting;
        }
    c.side_pane = 255;
    (void)c.call_notice.clear();
    c.pinned.reset();
    (void)c.call_error.clear();
    c.call_peak = 0;
    // The people pane's invite panel opens closed, its copy button unused.
    c.invite_open = c.link_copied = false;
    c.rung.clear();
    const std::uint64_t generation = ++c.call_generation;

    call::WorkerArgs args;
    args.name = s.session.who;
    if (c.call_place) {
        args.ticket = call::TicketSource{s.session.server, s.session.token, *c.call_place};
        // The account's calls address may have the ticket too.
        if (s.loaded.me)
            args.ticket->calls = s.loaded.me->hovory;
    }
    const auto url = call::signalling_url(link);
    if (!url) {
        (void)c.call_error.show("tenhle odkaz nevypadá jako místnost");
        cx.notify();
        return;
    }
    args.url = *url;
    auto commands = core_base::Channel<call::Command>::unbounded();
    auto events = std::make_shared<call::EventChannel>();
    args.commands = commands;
    args.events = events;
    args.video = video;
    args.mic_muted = muted;
    // The task listens before the worker can say anything.
    auto task = receive_call_events(std::move(events), generation, cx);
    auto started = core_base::thread::try_spawn(
        "sevo-call", [worker = worker_slot(), args = std::move(args)]() mutable { worker(std::move(args)); });
    if (!started.ok()) {
        (void)c.call_error.show(started.error().text());
        cx.notify();
        return;
    }
    started.value().detach();

    ActiveCall state;
    state.commands = std::move(commands);
    state.muted = muted;
    state.camera_off = !video;
    state.event_task = std::move(task);
    c.call = std::move(state);
    if (!c.stage_window)
        s.open_stage_window(cx);
    s.start_call_tick(generation, cx);
    cx.notify();
}

void leave_call(Sevo& s, gui::Context<Sevo>& cx) {
    auto& c = s.calling;
    popout::drop_stage_window(s, cx);
    // The task itself may be what leaves (its call's end): it keeps itself
    // alive while it runs.
    if (auto call = std::exchange(c.call, std::nullopt)) {
        if (call->commands)
            (void)call::send_command(*call->commands, call::command::Leave{});
        play_tone(4, false);
    }
    if (auto presence = std::exchange(c.call_presence, std::nullopt))
        s.queue(net::Request::SetCallPresence{*presence, false});
    c.waiting_sound.reset();
    c.call_link.reset();
    c.call_place.reset();
    c.call_started.reset();
    c.frames.clear();
    c.frame_times.clear();
    for (auto& [peer, held] : c.frame_images)
        if (held.image)
            c.released_images.push_back(std::move(held.image));
    c.frame_images.clear();
    c.stage_expanded = false;
    c.side_pane = 255;
    (void)c.call_notice.clear();
    c.pinned.reset();
    cx.notify();
}

void show_prejoin(Sevo& s, std::string link, bool video, std::optional<std::int64_t> call,
                  bool has_place, std::int64_t place, gui::Context<Sevo>& cx) {
    PreJoin record;
    record.title = s.call_title(has_place ? std::optional(place) : std::nullopt);
    record.link = std::move(link);
    record.call = call;
    record.has_place = has_place;
    record.place = place;
    record.video = video;
    s.calling.prejoin = std::move(record);
    // The screen's device pickers offer what this machine has now: the
    // next frame's device sync reads the lists afresh.
    s.device_views.lists_asked = false;
    cx.notify();
}

void open_call_link(Sevo& s, const std::string& link, gui::Context<Sevo>& cx) {
    // A call of the user's own server is what lies under the calls address
    // the server gives the user; its other pages (files, the web app) are no
    // calls and open in the browser like any other address.
    const auto& calls = s.loaded.me ? s.loaded.me->hovory : std::nullopt;
    // An empty calls address counts as unknown: every link starts with it.
    if (!calls || calls->empty() || !link.starts_with(*calls)) {
        durad_ui::links::open(link, cx.app);
        return;
    }
    const auto room = [](std::string_view url) { return url.substr(0, url.find('?')); };
    const auto& open = s.nav.thread;
    if (open && open->call && room(link) == room(open->call->url)) {
        show_prejoin(s, link, net::call_kind(open->call->kind) != net::CallKind::Audio, open->call->id, false,
                     0, cx);
        return;
    }
    show_prejoin(s, link, true, std::nullopt, false, 0, cx);
}

void follow_call_link(const gui::WeakEntity<Sevo>& main, const std::string& link, std::string_view text,
                      gui::Window& window, gui::App& app) {
    durad_ui::links::follow(link, text, window, app, [main, link](gui::App& a) {
        (void)main.update(a, [&](Sevo& s, gui::Context<Sevo>& c) { open_call_link(s, link, c); });
    });
}

void flip_prejoin(Sevo& s, PrejoinSwitch which, gui::Context<Sevo>& cx) {
    if (!s.calling.prejoin)
        return;
    PreJoin& pre = *s.calling.prejoin;
    bool& flag = which == PrejoinSwitch::Mic ? pre.muted : which == PrejoinSwitch::Camera ? pre.video : pre.effects_open;
    flag = !flag;
    cx.notify();
}

void cancel_prejoin(Sevo& s, gui::Context<Sevo>& cx) {
    const auto record = std::exchange(s.calling.prejoin, std::nullopt);
    // The camera goes back to the stored effect the screen's pick stood in for.
    if (record && record->effect)
        call::media::EFFECT_CODE = effect_code(s.local.device_choice.background);
    cx.notify();
}

void pick_prejoin_effect(Sevo& s, devices::Effect effect, gui::Context<Sevo>& cx) {
    if (!s.calling.prejoin)
        return;
    s.calling.prejoin->effect = effect;
    call::media::EFFECT_CODE = effect_code(effect);
    cx.notify();
}

bool join_prejoin(Sevo& s, gui::Context<Sevo>& cx) {
    auto record = std::exchange(s.calling.prejoin, std::nullopt);
    if (!record)
        return false;
    // The screen's own meter and preview give the devices back to the call.
    s.stop_meter();
    s.stop_preview();
    start_call(s, record->link, record->video, record->muted, record->call, record->has_place, record->place, cx);
    if (record->effect)
        devices::choose_effect(s, *record->effect, cx);
    if (record->host && s.calling.call)
        set_call_host(s, record->host);
    if (record->host_meeting && s.calling.call)
        std::tie(s.calling.call_host, s.calling.call_is_meeting) = *record->host_meeting;
    return true;
}

std::shared_ptr<const gui::ImageData> frame_image(Sevo& s, std::int64_t peer) {
    auto& c = s.calling;
    const auto frame = c.frames.find(peer);
    if (frame == c.frames.end() || !frame->second.pixels)
        return nullptr;
    // Bytes that do not cover the stated size make no picture; the product
    // of two 32-bit sides fits 64 bits, four times it need not. Nor does a
    // picture of no size: fitted into the tile its scale would divide by 0.
    const std::uint64_t pixels = std::uint64_t(frame->second.width) * frame->second.height;
    if (pixels == 0 || pixels > frame->second.pixels->size() / 4)
        return nullptr;
    auto& held = c.frame_images[peer];
    if (held.pixels == frame->second.pixels.get() && held.image)
        return held.image;
    auto made = std::make_shared<gui::ImageData>();
    made->width = frame->second.width;
    made->height = frame->second.height;
    made->format = gui::ImageData::Format::Bgra8;
    made->pixels = *frame->second.pixels;
    std::shared_ptr<const gui::ImageData> image = std::move(made);
    if (held.image)
        c.released_images.push_back(std::move(held.image));
    held = {frame->second.pixels.get(), image};
    return image;
}

std::uint8_t effect_code(const devices::Effect& effect) {
    using Kind = devices::Effect::Kind;
    if (effect.kind == Kind::Blur && effect.payload < 2)
        return std::uint8_t(1 + effect.payload);
    if (effect.kind == Kind::Colour && effect.payload < 3)
        return std::uint8_t(3 + effect.payload);
    return 0;
}

} // namespace sevo_app::ui::incall

namespace sevo_app::ui::devices {

void choose_device(Sevo& s, DeviceRow row, std::optional<std::string> name, gui::Context<Sevo>& cx) {
    auto& choice = s.local.device_choice;
    switch (row) {
    case DeviceRow::Speaker: choice.speaker = std::move(name); break;
    case DeviceRow::Microphone:
        choice.mic = std::move(name);
        ++s.local.mic_version;
        // The pick is what the call hears until the call says otherwise.
        if (s.calling.call)
            s.calling.call->mic_in_use.reset();
        break;
    case DeviceRow::Camera:
        choice.camera = std::move(name);
        ++s.local.camera_version;
        break;
    }
    choice.save();
    // After the save: a thread that reopens reads the new choice.
    constexpr auto kOrder = std::memory_order_relaxed;
    switch (row) {
    case DeviceRow::Speaker: call::media::SPEAKER_GENERATION.fetch_add(1, kOrder); break;
    case DeviceRow::Microphone: call::media::MIC_GENERATION.fetch_add(1, kOrder); break;
    case DeviceRow::Camera: call::media::CAMERA_GENERATION.fetch_add(1, kOrder); break;
    }
    cx.notify();
}

void choose_noise(Sevo& s, bool suppress, gui::Context<Sevo>& cx) {
    s.local.device_choice.noise_off = !suppress;
    s.local.device_choice.save();
    call::media::NOISE_SUPPRESSION = suppress ? 1 : 0;
    cx.notify();
}

void choose_effect(Sevo& s, Effect effect, gui::Context<Sevo>& cx) {
    s.local.device_choice.background = effect;
    call::media::EFFECT_CODE = incall::effect_code(effect);
    s.local.device_choice.save();
    cx.notify();
}

} // namespace sevo_app::ui::devices
