#pragma once
// The application: it owns every entity and window, runs effects (notify,
// events, deferred work), globals, timers and tasks, all on the UI thread.
// Other threads reach the UI thread only through the Dispatcher.
#include "gui/action.hpp"
#include "gui/forward.hpp"
#include "gui/geometry.hpp"
#include "gui/task.hpp"
#include "gui/text.hpp"

#include <core_base/channel.hpp>
#include <core_base/result.hpp>

#include <any>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace gui {

using Clock = std::chrono::steady_clock;
using Instant = Clock::time_point;
using Duration = std::chrono::nanoseconds;

struct Error {
    enum class Kind { EntityReleased, WindowNotFound, AppQuitting };
    Kind kind;
    std::string text() const;
    friend bool operator==(const Error &, const Error &) = default;
};

namespace detail {

struct SlotBase {
    SlotBase(App *app, EntityId id, std::type_index type) : app(app), id(id), type(type) {}
    virtual ~SlotBase() = default;
    App *app;
    EntityId id;
    std::type_index type;
    bool leased = false;
};

template <class T> struct Slot : SlotBase {
    Slot(App *app, EntityId id) : SlotBase(app, id, typeid(T)) {}
    ~Slot() override;
    std::optional<T> value;
};

[[noreturn]] void fail(const std::string &message);
std::string type_name(const std::type_info &t);

} // namespace detail

// A strong handle: the entity lives while a strong handle to it exists.
template <class T> class Entity {
public:
    Entity() = default;
    explicit Entity(std::shared_ptr<detail::Slot<T>> slot) : slot_(std::move(slot)) {}
    EntityId id() const { return slot_ ? slot_->id : 0; }
    explicit operator bool() const { return slot_ != nullptr; }
    WeakEntity<T> downgrade() const { return WeakEntity<T>(slot_); }
    const T &read(App &app) const;
    template <class F> auto update(App &app, F &&f) const;
    friend bool operator==(const Entity &a, const Entity &b) { return a.slot_ == b.slot_; }
    std::shared_ptr<detail::Slot<T>> slot() const { return slot_; }

private:
    std::shared_ptr<detail::Slot<T>> slot_;
};

template <class T> class WeakEntity {
public:
    WeakEntity() = default;
    explicit WeakEntity(std::weak_ptr<detail::Slot<T>> slot) : slot_(std::move(slot)) {}
    std::optional<Entity<T>> upgrade() const {
        if (auto s = slot_.lock())
            return Entity<T>(std::move(s));
        return std::nullopt;
    }
    // Runs f(T&, Context<T>&) or fails with "entity released".
    template <class F> auto update(App &app, F &&f) const;

private:
    std::weak_ptr<detail::Slot<T>> slot_;
};

// One clipboard entry as the app writes and reads it. A write offers the
// text as "text/plain;charset=utf-8" and the HTML as "text/html" together
// (the text alone where the system refuses that). A read gives the first
// text, the HTML as UTF-8 (see ui/clipboard.hpp) and the first picture of an
// accepted type, whose type is then one of "image/png", "image/jpeg",
// "image/webp", "image/gif" and "image/bmp".
struct ClipboardItem {
    std::string text;
    std::string html;
    std::string image; // encoded bytes
    std::string image_mime;
};

enum class Appearance { Light, Dark };

// How the desktop's opener took a file: opened; no opener to start; no
// program for the file's kind; or it failed otherwise.
enum class FileOpened : std::uint8_t { Yes, NoOpener, NoProgram, Failed };

struct PathPromptOptions {
    bool files = true;
    bool directories = false;
    bool multiple = false;
    std::string prompt; // the confirm button's label
};

class App {
public:
    // The platform drives the loop; a headless one is used by tests.
    explicit App(std::unique_ptr<Platform> platform);
    ~App();
    App(const App &) = delete;
    App &operator=(const App &) = delete;

    // Runs the platform's loop; `init` runs once it is up. Returns after quit.
    void run(std::function<void(App &)> init);
    void quit();
    void on_quit(std::function<void(App &)> hook);
    bool quitting() const { return quitting_; }
    void activate();

    Platform &platform() { return *platform_; }
    TextSystem &text_system() { return *text_system_; }
    std::shared_ptr<Dispatcher> dispatcher() const { return dispatcher_; }

    // Time comes from the platform's clock (a manual one in tests).
    Instant now() const;

    // Assets (icons are asked for as "icons/<name>.svg").
    void set_asset_source(std::function<std::optional<std::string>(std::string_view)> source);
    std::optional<std::string> load_asset(std::string_view path) const;

    // Entities.
    template <class T, class F> Entity<T> new_entity(F &&build);
    void notify(EntityId id);

    // Events emitted by `emitter`, delivered after the current update ends.
    template <class E, class U>
    Subscription subscribe(const Entity<U> &emitter, std::function<void(const E &, App &)> handler);
    // Called after every notify of the entity.
    template <class U>
    Subscription observe(const Entity<U> &entity, std::function<void(App &)> handler);
    // Called when the entity is released, with its last value.
    template <class U>
    Subscription observe_release(const Entity<U> &entity, std::function<void(U &, App &)> handler);

    // Globals by type.
    template <class G> void set_global(G value) {
        globals_[typeid(G)] = std::make_shared<std::any>(std::move(value));
        forget_globals();
    }
    template <class G> bool has_global() const { return globals_.count(typeid(G)) != 0; }
    template <class G> G &global() {
        if (G *g = try_global<G>())
            return *g;
        detail::fail("no state of type " + detail::type_name(typeid(G)) + " exists");
    }
    template <class G> G *try_global() {
        // Views read the same few globals for every element: the last ones
        // found are kept by type, in front of the map.
        const std::type_info *type = &typeid(G);
        GlobalSlot &slot =
            global_slots_[(reinterpret_cast<std::uintptr_t>(type) >> 4) % kGlobalSlots];
        if (slot.type == type)
            return static_cast<G *>(slot.value);
        auto it = globals_.find(typeid(G));
        if (it == globals_.end())
            return nullptr;
        G *g = std::any_cast<G>(it->second.get());
        slot = {type, g};
        return g;
    }
    template <class G> void remove_global() {
        globals_.erase(typeid(G));
        forget_globals();
    }

    // Work on the UI thread.
    void defer(std::function<void(App &)> job);
    Task timer(Duration after, std::function<void(App &)> job);
    // Runs `job` once, after the first frame of the app's first drawn window
    // (or soon, when one has been drawn): for work a start can leave until
    // the user sees a window.
    void after_first_frame(std::function<void(App &)> job);
    template <class R> Task background(std::function<R()> job, std::function<void(R, App &)> done);
    template <class T>
    Task receive(std::shared_ptr<core_base::Channel<T>> channel,
                 std::function<void(T, App &)> on_item, std::function<void(App &)> on_closed = {});
    // Runs posted jobs, due timers and the effects they cause; true if anything ran.
    bool run_pending();
    std::optional<Instant> next_timer() const;

    // Actions and key bindings.
    template <class A> void register_action() { actions_.add<A>(); }
    const ActionRegistry &actions() const { return actions_; }
    Keymap &keymap() { return keymap_; }
    // A keystroke text that does not parse is a broken invariant: the process stops.
    void bind_keys(std::vector<KeyBinding> bindings) { keymap_.add(std::move(bindings)); }
    template <class A> void on_action(std::function<void(const A &, App &)> handler) {
        global_actions_[typeid(A)].push_back(
            [handler](const Action &a, App &app) { handler(static_cast<const A &>(a), app); });
    }
    bool dispatch_global_action(const Action &action);
    bool has_global_action(std::type_index type) const { return global_actions_.count(type) != 0; }

    // Windows.
    template <class V, class F>
    core_base::Result<WindowId, Error> open_window(const WindowOptions &options, F &&build_view);
    Window *window(WindowId id);
    std::vector<WindowId> windows() const;
    std::optional<WindowId> active_window() const;
    template <class F>
    auto update_window(WindowId id, F &&f)
        -> core_base::Result<decltype(f(std::declval<Window &>(), std::declval<App &>())), Error>;
    void close_window(WindowId id);
    // The user asked to close the window: closed unless its close-request
    // handler keeps it.
    void request_close(WindowId id);
    // Closing the last window quits the app; the quit hooks run while that
    // window is still open.
    void set_quit_on_last_window_closed(bool on) { quit_on_last_window_ = on; }
    // Re-renders every window on the next frame.
    void refresh();

    // Platform services.
    // Opens http, https and mailto links and the app's own ("sevo:") with
    // the system; any other kind is refused with a warning in the journal.
    void open_url(const std::string &url);
    static bool may_open_url(std::string_view url);
    // Opens a file the user asked for (an attachment they clicked) with the
    // desktop's program for it. Only absolute paths: anything else is
    // refused with a warning in the journal. `done`, when given, learns on
    // the UI thread how the opening went.
    void open_file(const std::filesystem::path &path,
                   std::function<void(FileOpened, App &)> done = {});
    // The file dialogs belong to the window that asks, `owner`: they stand
    // over it, and when it closes first they close with it, answered as
    // cancelled. Asked for a window that is not open, they answer so at once.
    void prompt_for_paths(
        WindowId owner, const PathPromptOptions &options,
        std::function<void(std::optional<std::vector<std::filesystem::path>>, App &)> done);
    void prompt_for_new_path(WindowId owner, const std::filesystem::path &directory,
                             const std::string &suggested_name,
                             std::function<void(std::optional<std::filesystem::path>, App &)> done);
    void write_to_clipboard(const ClipboardItem &item);
    std::optional<ClipboardItem> read_from_clipboard();
    Bounds primary_display_bounds() const;
    // The displays with their work areas, the primary one first.
    std::vector<Monitor> displays() const;
    Appearance appearance() const;
    Subscription observe_appearance(std::function<void(Appearance, App &)> handler);
    void set_appearance(Appearance appearance); // called by the platform
    // Registers a font from bytes with the text system; returns its family.
    core_base::Result<std::string, TextError> add_font(std::string_view bytes) {
        return text_system_->add_font(bytes);
    }

    // One UI scale for the process (80..150 %), multiplying lengths in views.
    float ui_scale() const { return ui_scale_; }
    void set_ui_scale(float percent);

    // Internal: used by handles, contexts and windows.
    template <class T, class F>
    auto update_slot(const std::shared_ptr<detail::Slot<T>> &slot, F &&f);
    void record_access(EntityId id);
    void entity_released(EntityId id, void *value, std::type_index type);
    void emit_event(EntityId emitter, std::type_index type, std::shared_ptr<void> event);
    void begin_update() { ++update_depth_; }
    void end_update();
    void flush_effects();
    Window *rendering_window() { return rendering_window_; }
    void set_rendering_window(Window *w) { rendering_window_ = w; }
    void window_activation_changed(WindowId id, bool active);
    void first_frame_drawn();
    Subscription observe_window_activation(WindowId id, std::function<void(bool, App &)> handler);

private:
    struct Listener {
        std::type_index type = typeid(void);
        std::function<void(const void *, App &)> fn;
        bool active = true;
    };
    using ListenerList = std::vector<std::shared_ptr<Listener>>;
    Subscription add_listener(std::unordered_map<EntityId, ListenerList> &map, EntityId id,
                              std::shared_ptr<Listener> l);
    void deliver(std::unordered_map<EntityId, ListenerList> &map, EntityId id, std::type_index type,
                 const void *payload);
    WindowId add_window(std::unique_ptr<Window> w);
    // A dialog shown for a window; `cancel` answers it as cancelled and takes
    // it off the screen, unless it was answered before.
    struct OwnedDialog {
        std::shared_ptr<const bool> answered;
        std::function<void()> cancel;
    };
    void keep_dialog(WindowId owner, OwnedDialog dialog);
    // Shows a dialog for `owner` through `show` (given its platform window
    // and the answer), kept until answered or cancelled with its window.
    template <class R, class Show>
    void show_dialog(WindowId owner, std::function<void(std::optional<R>, App &)> done,
                     Show &&show);

    std::unique_ptr<Platform> platform_;
    std::unique_ptr<TextSystem> text_system_;
    std::shared_ptr<Dispatcher> dispatcher_;
    std::function<std::optional<std::string>(std::string_view)> assets_;
    EntityId next_id_ = 1;
    int update_depth_ = 0;
    bool flushing_ = false;
    bool quitting_ = false;
    bool alive_ = true;
    std::deque<std::function<void(App &)>> effects_;
    std::unordered_map<EntityId, ListenerList> event_listeners_, observers_, release_listeners_,
        activation_listeners_;
    ListenerList appearance_listeners_;
    std::unordered_map<std::type_index, std::shared_ptr<std::any>> globals_;
    struct GlobalSlot {
        const std::type_info *type = nullptr;
        void *value = nullptr;
    };
    static constexpr std::size_t kGlobalSlots = 16;
    GlobalSlot global_slots_[kGlobalSlots];
    void forget_globals() {
        for (GlobalSlot &s : global_slots_)
            s = {};
    }
    std::vector<std::function<void(App &)>> quit_hooks_;
    bool first_frame_drawn_ = false;
    std::vector<std::function<void(App &)>> first_frame_jobs_;
    struct TimerEntry {
        Instant due;
        uint64_t seq;
        std::shared_ptr<std::atomic<bool>> cancelled;
        std::function<void(App &)> job;
    };
    std::vector<TimerEntry> timers_;
    uint64_t timer_seq_ = 0;
    // Notifies so far; a window's reads are placed among them.
    uint64_t notify_seq_ = 0;
    ActionRegistry actions_;
    Keymap keymap_;
    std::unordered_map<std::type_index, std::vector<std::function<void(const Action &, App &)>>>
        global_actions_;
    std::map<WindowId, std::unique_ptr<Window>> windows_;
    std::unordered_map<WindowId, std::vector<OwnedDialog>> dialogs_;
    WindowId next_window_ = 1;
    Window *rendering_window_ = nullptr;
    float ui_scale_ = 100;
    bool quit_on_last_window_ = false;
    Appearance appearance_ = Appearance::Light;

    template <class T> friend struct detail::Slot;
};

// The context of one entity's update.
template <class T> class Context {
public:
    Context(App &app, std::shared_ptr<detail::Slot<T>> slot) : app(app), slot_(std::move(slot)) {}
    App &app;
    operator App &() { return app; }

    EntityId entity_id() const { return slot_->id; }
    Entity<T> entity() const { return Entity<T>(slot_); }
    WeakEntity<T> weak_entity() const { return WeakEntity<T>(slot_); }
    void notify() { app.notify(slot_->id); }
    template <class E> void emit(E event) {
        app.emit_event(slot_->id, typeid(E), std::make_shared<E>(std::move(event)));
    }
    template <class U, class F> Entity<U> new_entity(F &&build) {
        return app.template new_entity<U>(std::forward<F>(build));
    }
    // Events of `emitter` handled by this entity while it lives.
    template <class E, class U>
    Subscription subscribe(const Entity<U> &emitter,
                           std::function<void(T &, const E &, Context<T> &)> handler) {
        auto self = weak_entity();
        return app.template subscribe<E>(emitter, [self, handler](const E &e, App &a) {
            (void)self.update(a, [&](T &t, Context<T> &cx) { handler(t, e, cx); });
        });
    }
    template <class U>
    Subscription observe(const Entity<U> &other, std::function<void(T &, Context<T> &)> handler) {
        auto self = weak_entity();
        return app.observe(other, [self, handler](App &a) {
            (void)self.update(a, [&](T &t, Context<T> &cx) { handler(t, cx); });
        });
    }
    // Runs after the current update, if the entity still lives.
    void defer(std::function<void(T &, Context<T> &)> job) {
        auto self = weak_entity();
        app.defer([self, job](App &a) {
            (void)self.update(a, [&](T &t, Context<T> &cx) { job(t, cx); });
        });
    }
    Task timer(Duration after, std::function<void(T &, Context<T> &)> job) {
        auto self = weak_entity();
        return app.timer(after, [self, job](App &a) {
            (void)self.update(a, [&](T &t, Context<T> &cx) { job(t, cx); });
        });
    }
    template <class I>
    Task receive(std::shared_ptr<core_base::Channel<I>> channel,
                 std::function<void(T &, I, Context<T> &)> on_item) {
        auto self = weak_entity();
        return app.template receive<I>(std::move(channel), [self, on_item](I item, App &a) {
            (void)self.update(a, [&](T &t, Context<T> &cx) { on_item(t, std::move(item), cx); });
        });
    }

private:
    std::shared_ptr<detail::Slot<T>> slot_;
};

// ---- templates ----

template <class T> detail::Slot<T>::~Slot() {
    if (app && value)
        app->entity_released(id, &*value, typeid(T));
}

template <class T, class F> Entity<T> App::new_entity(F &&build) {
    auto slot = std::make_shared<detail::Slot<T>>(this, next_id_++);
    Context<T> cx(*this, slot);
    begin_update();
    slot->leased = true;
    slot->value.emplace(build(cx));
    slot->leased = false;
    end_update();
    return Entity<T>(slot);
}

template <class T, class F>
auto App::update_slot(const std::shared_ptr<detail::Slot<T>> &slot, F &&f) {
    if (slot->leased)
        detail::fail("entity of type " + detail::type_name(typeid(T)) +
                     " is already being updated");
    Context<T> cx(*this, slot);
    // The frame being drawn sees the entity as the update leaves it: a
    // notify from inside the update redraws nothing the frame reads later.
    struct Lease {
        App &app;
        detail::SlotBase &s;
        ~Lease() {
            s.leased = false;
            app.record_access(s.id);
            app.end_update();
        }
    };
    begin_update();
    slot->leased = true;
    Lease lease{*this, *slot};
    return f(*slot->value, cx);
}

template <class T> const T &Entity<T>::read(App &app) const {
    app.record_access(slot_->id);
    return *slot_->value;
}

template <class T> template <class F> auto Entity<T>::update(App &app, F &&f) const {
    return app.update_slot(slot_, std::forward<F>(f));
}

template <class T> template <class F> auto WeakEntity<T>::update(App &app, F &&f) const {
    using R = decltype(f(std::declval<T &>(), std::declval<Context<T> &>()));
    auto slot = slot_.lock();
    if constexpr (std::is_void_v<R>) {
        if (!slot)
            return core_base::Result<void, Error>(
                core_base::err(Error{Error::Kind::EntityReleased}));
        app.update_slot(slot, std::forward<F>(f));
        return core_base::Result<void, Error>();
    } else {
        if (!slot)
            return core_base::Result<R, Error>(core_base::err(Error{Error::Kind::EntityReleased}));
        return core_base::Result<R, Error>(app.update_slot(slot, std::forward<F>(f)));
    }
}

template <class E, class U>
Subscription App::subscribe(const Entity<U> &emitter,
                            std::function<void(const E &, App &)> handler) {
    auto l = std::make_shared<Listener>();
    l->type = typeid(E);
    l->fn = [handler](const void *p, App &a) { handler(*static_cast<const E *>(p), a); };
    return add_listener(event_listeners_, emitter.id(), std::move(l));
}

template <class U>
Subscription App::observe(const Entity<U> &entity, std::function<void(App &)> handler) {
    auto l = std::make_shared<Listener>();
    l->fn = [handler](const void *, App &a) { handler(a); };
    return add_listener(observers_, entity.id(), std::move(l));
}

template <class U>
Subscription App::observe_release(const Entity<U> &entity,
                                  std::function<void(U &, App &)> handler) {
    auto l = std::make_shared<Listener>();
    l->type = typeid(U);
    l->fn = [handler](const void *p, App &a) {
        handler(*static_cast<U *>(const_cast<void *>(p)), a);
    };
    return add_listener(release_listeners_, entity.id(), std::move(l));
}

namespace detail {
void spawn_worker(std::function<void()> body);
}

template <class R>
Task App::background(std::function<R()> job, std::function<void(R, App &)> done) {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    auto dispatcher = dispatcher_;
    detail::spawn_worker([job = std::move(job), done = std::move(done), cancelled, dispatcher] {
        auto result = std::make_shared<R>(job());
        if (cancelled->load())
            return;
        dispatcher->post([done, cancelled, result](App &app) {
            if (!cancelled->load())
                done(std::move(*result), app);
        });
    });
    return Task(cancelled);
}

namespace detail {

// A receive's handlers, held by its task alone: the pump or the worker that
// takes the items reaches them weakly, so a task cancelled or dropped lets
// go of all they hold at once (a view's state among it), though the worker
// still waits on its channel until the next item or the close.
template <class T> struct ReceiveHandlers {
    std::function<void(T, App &)> on_item;
    std::function<void(App &)> on_closed;
};

// A receive its channel tells of each item: the items waiting are taken
// together in a job on the UI thread, and then the close in one of its own,
// as a worker waiting on the channel would post them, with no worker to wake
// and no hand-off through it.
template <class T> struct ChannelPump : std::enable_shared_from_this<ChannelPump<T>> {
    std::weak_ptr<core_base::Channel<T>> channel;
    std::weak_ptr<ReceiveHandlers<T>> handlers;
    Task::Adopter adopted;
    std::shared_ptr<std::atomic<bool>> cancelled;
    std::shared_ptr<Dispatcher> dispatcher;
    std::atomic<bool> posted{false};
    bool closed_told = false; // on the UI thread

    // From any thread: a job is on its way unless one already is.
    void ring() {
        if (posted.exchange(true))
            return;
        dispatcher->post([self = this->shared_from_this()](App &app) { self->step(app); });
    }

    void step(App &app) {
        // Before the look: an item sent from here on rings again.
        posted.store(false);
        auto ch = channel.lock();
        if (!ch)
            return;
        auto h = handlers.lock();
        if (cancelled->load() || !h) {
            ch->unwatch();
            return;
        }
        // Every item waiting is taken in this one job, as a worker takes
        // them: a job each would have the loop run, and draw, once an item.
        auto items = ch->try_recv_all();
        if (!items.empty()) {
            for (T &item : items) {
                if (cancelled->load())
                    return;
                h->on_item(std::move(item), app);
            }
            // The close is told in a job after its last items.
            if (ch->closed())
                ring();
            return;
        }
        if (ch->closed() && !closed_told) {
            closed_told = true;
            ch->unwatch();
            if (h->on_closed)
                h->on_closed(app);
        }
    }
};

} // namespace detail

template <class T>
Task App::receive(std::shared_ptr<core_base::Channel<T>> channel,
                  std::function<void(T, App &)> on_item, std::function<void(App &)> on_closed) {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    auto dispatcher = dispatcher_;
    auto handlers = std::make_shared<detail::ReceiveHandlers<T>>(
        detail::ReceiveHandlers<T>{std::move(on_item), std::move(on_closed)});
    std::weak_ptr<detail::ReceiveHandlers<T>> weak = handlers;
    // A detached receive's handlers live as long as what takes its items.
    auto adopted = std::make_shared<std::atomic<std::shared_ptr<void>>>();
    // An unbounded channel tells the UI thread itself. A bounded one keeps a
    // worker that takes its items as they come, so that its senders do not
    // wait for the UI thread for room.
    if (channel->capacity() == 0) {
        auto pump = std::make_shared<detail::ChannelPump<T>>();
        pump->channel = channel;
        pump->handlers = weak;
        pump->adopted = adopted;
        pump->cancelled = cancelled;
        pump->dispatcher = dispatcher;
        if (channel->watch(std::make_shared<const std::function<void()>>([pump] { pump->ring(); })))
            return Task(cancelled, std::move(handlers), std::move(adopted));
    }
    detail::spawn_worker([channel, weak, adopted, cancelled, dispatcher] {
        // The worker sleeps until an item comes or the channel closes: a
        // timed wait would wake it all the time while nothing happens. A
        // cancelled task thus lets its worker go at the next item or when
        // the channel closes, which its owner does when it ends; what its
        // handlers hold went with the task already.
        // Items that came together go to the loop as one job, which hands
        // them on in order: a post and a wake-up each would cost more than
        // most items' own work.
        while (!cancelled->load() && !weak.expired()) {
            auto items = channel->recv_all();
            if (cancelled->load() || weak.expired())
                return;
            if (!items.empty()) {
                auto boxed = std::make_shared<std::deque<T>>(std::move(items));
                dispatcher->post([weak, cancelled, boxed](App &app) {
                    for (T &item : *boxed) {
                        auto h = weak.lock();
                        if (cancelled->load() || !h)
                            return;
                        h->on_item(std::move(item), app);
                    }
                });
            } else if (channel->closed()) {
                dispatcher->post([weak, cancelled](App &app) {
                    if (auto h = weak.lock(); h && !cancelled->load() && h->on_closed)
                        h->on_closed(app);
                });
                return;
            }
        }
    });
    return Task(cancelled, std::move(handlers), std::move(adopted));
}

} // namespace gui
