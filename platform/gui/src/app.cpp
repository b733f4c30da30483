#include "gui/app.hpp"

#include "gui/clipboard.hpp"
#include "gui/window.hpp"

#include <core_base/build.hpp>
#include <core_base/joined.hpp>
#include <core_base/text.hpp>
#include <core_telemetry/log.hpp>
#include <core_base/thread.hpp>
#include <core_base/timeline.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace gui {

std::string Error::text() const {
    switch (kind) {
    case Kind::EntityReleased:
        return "entity released";
    case Kind::WindowNotFound:
        return "window not found";
    case Kind::AppQuitting:
        return "app is quitting";
    }
    return "unknown";
}

namespace detail {

void fail(const std::string &message) {
    std::fprintf(stderr, "ui: %s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

std::string type_name(const std::type_info &t) {
    int status = 0;
    char *name = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : t.name();
    std::free(name);
    return out;
}

namespace {

// Background jobs run on workers that outlive them: a worker done with its
// job waits a while for the next one, so a run of short jobs (the steps of a
// sign-in, one request after another) does not start a thread for each. A
// job that blocks for long keeps its worker; the next job finds another idle
// one or starts a new one, so jobs never wait for each other.
//
// A worker that has just finished stays awake for a moment before it sleeps
// (unless another thread wants its processor): the result it posted is
// applied on the UI thread and often starts the next job (the next request of
// a sign-in) within a frame's drawing, and a worker that is awake takes that
// job without the thread hand-off through the OS that waking a sleeping one
// costs.
struct Workers {
    std::mutex mu;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    // Workers without a job, awake or asleep, and those of them asleep.
    std::size_t idle = 0;
    std::size_t sleeping = 0;
    // The number of queued jobs, for awake workers to look at without the lock.
    std::atomic<std::size_t> queued{0};
    // When an awake worker last looked at the queue, as steady clock ticks.
    std::atomic<std::chrono::steady_clock::rep> awake_seen{0};
    // The applications there are: the workers serve them all, and end as
    // the last one goes.
    std::size_t apps = 0;
    // The last application has gone, or the program ends: workers left
    // without a job leave.
    bool ending = false;
    // Every worker's thread, joined once it has left: by the next start of
    // one, or as the process ends.
    core_base::thread::Joined threads;

    std::function<void()> take_locked() {
        auto job = std::move(jobs.front());
        jobs.pop_front();
        queued.store(jobs.size(), std::memory_order_relaxed);
        --idle;
        return job;
    }
};

// Long enough to span the pause between two steps a person takes.
constexpr auto kWorkerIdle = std::chrono::seconds(60);
// How long a worker stays awake after its job before it sleeps.
constexpr auto kWorkerAwake = std::chrono::microseconds(200);
// A yield that took longer gave the processor to another thread.
constexpr auto kGaveWay = std::chrono::microseconds(20);
// How long the end of the process waits for jobs still under way.
constexpr auto kEndWait = std::chrono::seconds(5);

// Never destroyed: a job that outlasts the end's wait may still use it as the
// process ends.
Workers &workers() {
    static Workers *w = new Workers;
    return *w;
}

// The next job for a worker that has just finished one, or nothing when none
// came while it was awake and none for as long as it slept.
std::function<void()> next_job(Workers &w) {
    {
        std::lock_guard lock(w.mu);
        ++w.idle;
        if (!w.jobs.empty())
            return w.take_locked();
    }
    auto now = std::chrono::steady_clock::now();
    const auto until = now + kWorkerAwake;
    while (now < until) {
        w.awake_seen.store(now.time_since_epoch().count(), std::memory_order_relaxed);
        if (w.queued.load(std::memory_order_relaxed) != 0) {
            std::lock_guard lock(w.mu);
            if (!w.jobs.empty())
                return w.take_locked();
        }
        // Other threads ready to run on this processor go first, and with
        // none the worker is back at once. Once one did run, this worker
        // sleeps: staying awake would take time from the threads that have
        // work (the UI thread, the server it waits for), and a job that comes
        // while it is off the processor waits for it to come back, where a
        // sleeping worker would be woken at once. Each worker judges this
        // anew after each job: one thread that ran once says little about the
        // next moment, and workers that sleep at once for a while pay the
        // hand-off through the OS on every step of a sign-in.
        std::this_thread::yield();
        const auto after = std::chrono::steady_clock::now();
        if (after - now > kGaveWay)
            break;
        now = after;
    }
    std::unique_lock lock(w.mu);
    ++w.sleeping;
    const bool more = w.wake.wait_for(lock, kWorkerIdle, [&] { return !w.jobs.empty() || w.ending; }) &&
                      !w.jobs.empty();
    --w.sleeping;
    if (!more) {
        --w.idle;
        return nullptr;
    }
    return w.take_locked();
}

void serve(std::function<void()> job) {
    Workers &w = workers();
    while (job) {
        job();
        // What the job holds goes now, not when the next one comes.
        job = nullptr;
        job = next_job(w);
    }
    std::lock_guard lock(w.mu);
    w.threads.leaving();
}

// The workers end before the program does (core_base::thread::
// end_with_process), also those of jobs started with no application there:
// those waiting for a job are woken to leave, the jobs under way get a while
// to end, and every worker that has left is joined.
void end_workers() {
    // A job that outlasts the wait is not waited for longer.
    Workers &w = workers();
    w.threads.end_pool(w.mu, w.ending, w.wake, kEndWait);
}

} // namespace

// An application's background jobs run on workers of their own, which must
// not outlive it: what a job holds (a connection, a file, the entities it
// reports to) is the application's, and a worker still running as the
// process ends runs on into what the process takes down. So the workers end
// as the last application goes (the program's one, a test's), once its
// windows and state have gone and closed the channels its workers wait on: a
// job still under way gets a while to end, as at the process's end. The
// next application starts workers anew.
void app_began() {
    Workers &w = workers();
    std::lock_guard lock(w.mu);
    ++w.apps;
    w.ending = false;
}

void app_ended() {
    Workers &w = workers();
    {
        std::lock_guard lock(w.mu);
        if (--w.apps != 0)
            return;
    }
    end_workers();
}

void spawn_worker(std::function<void()> body) {
    Workers &w = workers();
    static const bool ends = (core_base::thread::end_with_process(end_workers), true);
    (void)ends;
    {
        std::unique_lock lock(w.mu);
        // An idle worker not yet promised a queued job takes this one. One
        // that is awake finds it by itself, unless it has not looked lately
        // (another thread has its processor): then a sleeping one, if there
        // is one, is woken too and the first to come takes it. A sleeping one
        // is woken after the lock is let go, so that it does not wait for it.
        if (w.idle > w.jobs.size()) {
            const auto seen = std::chrono::steady_clock::duration(
                w.awake_seen.load(std::memory_order_relaxed));
            const bool awake_one_free =
                w.idle - w.sleeping > w.jobs.size() &&
                std::chrono::steady_clock::now().time_since_epoch() - seen < kGaveWay;
            w.jobs.push_back(std::move(body));
            w.queued.store(w.jobs.size(), std::memory_order_relaxed);
            lock.unlock();
            if (!awake_one_free) {
                w.wake.notify_one();
                SEVO_STAMP("worker: woken");
            }
            return;
        }
        w.threads.join_left();
    }
    std::thread started = core_base::thread::spawn("ui-worker", [body = std::move(body)]() mutable {
        serve(std::move(body));
    });
    std::lock_guard lock(w.mu);
    w.threads.add(std::move(started));
}

} // namespace detail

Subscription::Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
Subscription::Subscription(Subscription &&o) noexcept
    : cancel_(std::exchange(o.cancel_, nullptr)) {}
Subscription &Subscription::operator=(Subscription &&o) noexcept {
    if (this != &o) {
        reset();
        cancel_ = std::exchange(o.cancel_, nullptr);
    }
    return *this;
}
Subscription::~Subscription() {
    reset();
}
void Subscription::reset() {
    if (auto c = std::exchange(cancel_, nullptr))
        c();
}

Task::Task(std::shared_ptr<std::atomic<bool>> cancelled) : cancelled_(std::move(cancelled)) {}
Task::Task(std::shared_ptr<std::atomic<bool>> cancelled, std::shared_ptr<void> handlers,
           Adopter adopter)
    : cancelled_(std::move(cancelled)), handlers_(std::move(handlers)), adopter_(std::move(adopter)) {}
Task::Task(Task &&) noexcept = default;
Task &Task::operator=(Task &&o) noexcept {
    cancel();
    cancelled_ = std::move(o.cancelled_);
    handlers_ = std::move(o.handlers_);
    adopter_ = std::move(o.adopter_);
    return *this;
}
Task::~Task() {
    cancel();
}
void Task::cancel() {
    if (cancelled_)
        cancelled_->store(true);
    cancelled_.reset();
    // After the flag: a worker that finds the handlers gone is cancelled.
    handlers_.reset();
    adopter_.reset();
}
void Task::detach() {
    if (adopter_ && handlers_)
        adopter_->store(std::move(handlers_));
    cancelled_.reset();
    handlers_.reset();
    adopter_.reset();
}

void Dispatcher::post(std::function<void(App &)> job) {
    bool wake_loop = false;
    {
        std::lock_guard lock(mu_);
        // The job goes as this returns, outside the lock: what it holds may
        // post as it is let go.
        if (closed_)
            return;
        // Jobs already waiting have woken the loop, which takes them all
        // together, and a loop taking jobs looks again before it rests: a job
        // that finds either is taken without another wake-up.
        wake_loop = jobs_.empty() && !looking_;
        jobs_.push_back(std::move(job));
    }
    SEVO_STAMP("result: posted");
    if (wake_loop)
        wake();
}

void Dispatcher::wake() {
    std::lock_guard lock(waking_);
    if (waker_)
        waker_();
}

void Dispatcher::set_waker(std::function<void()> waker) {
    std::lock_guard lock(waking_);
    waker_ = std::move(waker);
    // Jobs that came before would not wake this loop again.
    if (waker_ && pending())
        waker_();
}

std::vector<std::function<void(App &)>> Dispatcher::take() {
    std::lock_guard lock(mu_);
    return std::exchange(jobs_, {});
}

void Dispatcher::look() {
    std::lock_guard lock(mu_);
    looking_ = true;
}

void Dispatcher::rest() {
    bool waiting = false;
    {
        std::lock_guard lock(mu_);
        looking_ = false;
        waiting = !jobs_.empty();
    }
    if (waiting)
        wake();
}

void Dispatcher::close() {
    {
        std::lock_guard lock(mu_);
        closed_ = true;
    }
    // The jobs never run are let go outside the lock, as one refused by
    // post() is: nothing is posted once closed_ is set.
    (void)take();
}

bool Dispatcher::pending() const {
    std::lock_guard lock(mu_);
    return !jobs_.empty();
}

App::App(std::unique_ptr<Platform> platform)
    : platform_(std::move(platform)), text_system_(std::make_unique<TextSystem>()),
      dispatcher_(std::make_shared<Dispatcher>()) {
    Platform *p = platform_.get();
    p->attach(this);
    dispatcher_->set_waker([p] { p->wake(); });
    // A window that goes back to a step or view it showed before finds its
    // texts shaped: shaping is most of a frame that shows new text.
    constexpr std::size_t idle_texts = 256;
    text_system_->set_idle_capacity(idle_texts);
    appearance_ = platform_->appearance();
    detail::app_began();
}

App::~App() {
    quitting_ = true;
    dispatcher_->set_waker(nullptr);
    // Nothing runs a job from here on, also one that the teardown posts (a
    // channel closed by a view that goes).
    dispatcher_->close();
    // The windows release their views, whose release handlers may still go
    // through the window list: it is empty by then, not half destroyed.
    auto closing = std::move(windows_);
    windows_.clear();
    closing.clear();
    effects_.clear();
    timers_.clear();
    forget_globals();
    globals_.clear();
    forget_globals();
    alive_ = false;
    detail::app_ended();
}

void App::run(std::function<void(App &)> init) {
    platform_->run([this, init] {
        begin_update();
        init(*this);
        end_update();
    });
}

void App::quit() {
    if (quitting_)
        return;
    for (auto &hook : quit_hooks_)
        hook(*this);
    quitting_ = true;
    platform_->quit();
}

void App::on_quit(std::function<void(App &)> hook) {
    quit_hooks_.push_back(std::move(hook));
}

void App::activate() {
    platform_->activate();
}

Instant App::now() const {
    return platform_->now();
}

void App::set_asset_source(std::function<std::optional<std::string>(std::string_view)> source) {
    assets_ = std::move(source);
}

std::optional<std::string> App::load_asset(std::string_view path) const {
    if (!assets_)
        return std::nullopt;
    return assets_(path);
}

void App::record_access(EntityId id) {
    if (rendering_window_)
        rendering_window_->note_access(id, notify_seq_);
}

void App::notify(EntityId id) {
    const uint64_t seq = ++notify_seq_;
    effects_.push_back([id, seq](App &app) {
        for (auto &[wid, w] : app.windows_)
            w->mark_dirty_if_accessed(id, seq);
        app.deliver(app.observers_, id, typeid(void), nullptr);
    });
    if (update_depth_ == 0)
        flush_effects();
}

void App::emit_event(EntityId emitter, std::type_index type, std::shared_ptr<void> event) {
    effects_.push_back([emitter, type, event](App &app) {
        app.deliver(app.event_listeners_, emitter, type, event.get());
    });
    if (update_depth_ == 0)
        flush_effects();
}

void App::entity_released(EntityId id, void *value, std::type_index /*type*/) {
    if (!alive_)
        return;
    auto it = release_listeners_.find(id);
    if (it != release_listeners_.end()) {
        auto list = it->second;
        release_listeners_.erase(it);
        for (auto &l : list)
            if (l->active)
                l->fn(value, *this);
    }
    event_listeners_.erase(id);
    observers_.erase(id);
}

Subscription App::add_listener(std::unordered_map<EntityId, ListenerList> &map, EntityId id,
                               std::shared_ptr<Listener> l) {
    map[id].push_back(l);
    std::weak_ptr<Listener> weak = l;
    auto *mapp = &map;
    bool *alive = &alive_;
    return Subscription([this, mapp, id, weak, alive] {
        if (!*alive)
            return;
        auto l = weak.lock();
        if (!l)
            return;
        l->active = false;
        auto it = mapp->find(id);
        if (it == mapp->end())
            return;
        auto &v = it->second;
        v.erase(std::remove(v.begin(), v.end(), l), v.end());
        if (v.empty())
            mapp->erase(it);
        (void)this;
    });
}

void App::deliver(std::unordered_map<EntityId, ListenerList> &map, EntityId id,
                  std::type_index type, const void *payload) {
    auto it = map.find(id);
    if (it == map.end())
        return;
    auto list = it->second; // handlers may subscribe or unsubscribe
    for (auto &l : list) {
        if (!l->active)
            continue;
        if (type != typeid(void) && l->type != type)
            continue;
        l->fn(payload, *this);
    }
}

void App::end_update() {
    if (--update_depth_ == 0)
        flush_effects();
}

void App::flush_effects() {
    if (flushing_)
        return;
    flushing_ = true;
    ++update_depth_;
    while (!effects_.empty()) {
        auto effect = std::move(effects_.front());
        effects_.pop_front();
        effect(*this);
    }
    --update_depth_;
    flushing_ = false;
}

void App::defer(std::function<void(App &)> job) {
    effects_.push_back(std::move(job));
    if (update_depth_ == 0)
        flush_effects();
}

Task App::timer(Duration after, std::function<void(App &)> job) {
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    timers_.push_back({now() + after, timer_seq_++, cancelled, std::move(job)});
    platform_->timers_changed(next_timer());
    return Task(cancelled);
}

void App::after_first_frame(std::function<void(App &)> job) {
    if (first_frame_drawn_)
        timer(Duration::zero(), std::move(job)).detach();
    else
        first_frame_jobs_.push_back(std::move(job));
}

// The jobs wait for a timer rather than run inside the frame: the platform
// still has the frame to show.
void App::first_frame_drawn() {
    if (first_frame_drawn_)
        return;
    first_frame_drawn_ = true;
    for (auto &job : std::exchange(first_frame_jobs_, {}))
        timer(Duration::zero(), std::move(job)).detach();
}

std::optional<Instant> App::next_timer() const {
    std::optional<Instant> next;
    for (auto &t : timers_)
        if (!t.cancelled->load() && (!next || t.due < *next))
            next = t.due;
    return next;
}

bool App::run_pending() {
    bool ran = false;
    begin_update();
    {
        // Results that come while the jobs run are taken in one more round;
        // what comes after wakes the loop again, so a stream of them cannot
        // keep it from drawing.
        struct Resting {
            Dispatcher &d;
            ~Resting() { d.rest(); }
        } resting{*dispatcher_};
        dispatcher_->look();
        for (int round = 0; round < 2; ++round) {
            auto jobs = dispatcher_->take();
            if (jobs.empty())
                break;
            for (auto &job : jobs)
                job(*this);
            ran = true;
        }
    }
    // Due timers in the order they fall due; a job may add or cancel timers.
    for (;;) {
        Instant t = now();
        auto best = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->cancelled->load() || it->due > t)
                continue;
            if (best == timers_.end() || it->due < best->due ||
                (it->due == best->due && it->seq < best->seq))
                best = it;
        }
        if (best == timers_.end())
            break;
        auto entry = std::move(*best);
        timers_.erase(best);
        entry.job(*this);
        ran = true;
    }
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                                 [](const TimerEntry &e) { return e.cancelled->load(); }),
                  timers_.end());
    end_update();
    platform_->timers_changed(next_timer());
    return ran;
}

bool App::dispatch_global_action(const Action &action) {
    auto it = global_actions_.find(action.type());
    if (it == global_actions_.end())
        return false;
    auto handlers = it->second;
    for (auto &h : handlers)
        h(action, *this);
    return true;
}

WindowId App::add_window(std::unique_ptr<Window> w) {
    WindowId id = w->id();
    windows_[id] = std::move(w);
    next_window_ = id + 1;
    return id;
}

Window *App::window(WindowId id) {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second.get();
}

std::vector<WindowId> App::windows() const {
    std::vector<WindowId> out;
    for (auto &[id, w] : windows_)
        out.push_back(id);
    return out;
}

std::optional<WindowId> App::active_window() const {
    for (auto &[id, w] : windows_)
        if (w->is_active())
            return id;
    return std::nullopt;
}

void App::close_window(WindowId id) {
    auto it = windows_.find(id);
    if (it == windows_.end())
        return;
    // The quit hooks run before the last window goes: they still see it
    // (and keep, say, its place and size).
    if (quit_on_last_window_ && windows_.size() == 1)
        quit();
    auto window = std::move(it->second);
    windows_.erase(it);
    activation_listeners_.erase(id);
    // Its dialogs go with it, answered as cancelled: the tasks waiting on
    // them end, and no chooser stays open for a window that is gone.
    if (auto dialogs = dialogs_.extract(id))
        for (const OwnedDialog &dialog : dialogs.mapped())
            dialog.cancel();
    // Destroyed from the loop, after the event being handled: a click or key
    // handler that closes its own window returns into that window's dispatch,
    // which reads it once the effects have run.
    auto shared = std::shared_ptr<Window>(std::move(window));
    timer(Duration::zero(), [shared](App &) {}).detach();
}

void App::request_close(WindowId id) {
    Window *w = window(id);
    if (w && w->allows_close(*this))
        close_window(id);
}

void App::refresh() {
    for (auto &[id, w] : windows_)
        w->refresh();
}

namespace {

// The scheme of a URL, lower-cased; empty when the text does not start with one.
std::string url_scheme(std::string_view url) {
    auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return {};
    std::string_view scheme = url.substr(0, colon);
    if (!std::isalpha(static_cast<unsigned char>(scheme[0])))
        return {};
    for (char c : scheme)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return {};
    return core_base::text::ascii_lower(scheme);
}

} // namespace

// The system would hand any URL to whatever program claims its scheme (a
// file, a script, another program's handler): web and mail links and the
// app's own links are the only ones a link in content may open.
bool App::may_open_url(std::string_view url) {
    std::string scheme = url_scheme(url);
    return scheme == "http" || scheme == "https" || scheme == "mailto" ||
           (!scheme.empty() &&
            scheme == core_base::text::ascii_lower(core_base::build::current().product));
}

void App::open_url(const std::string &url) {
    if (may_open_url(url)) {
        platform_->open_url(url);
        return;
    }
    // The scheme alone: the rest of a link may carry what is not for the journal.
    SEVO_WARN("ui", "refused to open a link of a kind not allowed", {{"scheme", url_scheme(url)}});
}

namespace {

// A dialog's answer, given once on the loop: by the user, or as cancelled
// when its window closes first.
template <class R> struct DialogAnswer {
    std::shared_ptr<Dispatcher> dispatcher;
    std::function<void(std::optional<R>, App &)> done;
    std::shared_ptr<bool> answered = std::make_shared<bool>(false);

    // False when it was answered before.
    bool give(std::optional<R> answer) const {
        if (*answered)
            return false;
        *answered = true;
        dispatcher->post([done = done, answer = std::move(answer)](App &app) { done(answer, app); });
        return true;
    }
};

} // namespace

template <class R, class Show>
void App::show_dialog(WindowId owner, std::function<void(std::optional<R>, App &)> done,
                      Show &&show) {
    const DialogAnswer<R> answer{dispatcher_, std::move(done)};
    Window *w = window(owner);
    if (!w) {
        answer.give(std::nullopt);
        return;
    }
    Platform::CloseDialog close =
        show(w->platform_window(), [answer](std::optional<R> r) { answer.give(std::move(r)); });
    keep_dialog(owner, {answer.answered, [answer, close] {
                            if (answer.give(std::nullopt) && close)
                                close();
                        }});
}

void App::keep_dialog(WindowId owner, OwnedDialog dialog) {
    auto &kept = dialogs_[owner];
    std::erase_if(kept, [](const OwnedDialog &d) { return *d.answered; });
    if (!*dialog.answered)
        kept.push_back(std::move(dialog));
}

void App::prompt_for_paths(
    WindowId owner, const PathPromptOptions &options,
    std::function<void(std::optional<std::vector<std::filesystem::path>>, App &)> done) {
    show_dialog<std::vector<std::filesystem::path>>(
        owner, std::move(done), [&](PlatformWindow *w, auto answer) {
            return platform_->prompt_for_paths(w, options, std::move(answer));
        });
}

void App::prompt_for_new_path(
    WindowId owner, const std::filesystem::path &directory, const std::string &suggested_name,
    std::function<void(std::optional<std::filesystem::path>, App &)> done) {
    show_dialog<std::filesystem::path>(owner, std::move(done), [&](PlatformWindow *w, auto answer) {
        return platform_->prompt_for_new_path(w, directory, suggested_name, std::move(answer));
    });
}

void App::write_to_clipboard(const ClipboardItem &item) {
    platform_->write_clipboard(item);
}
std::optional<ClipboardItem> App::read_from_clipboard() {
    auto item = platform_->read_clipboard();
    if (!item)
        return item;
    // Whatever the other program wrote, the views get UTF-8 and a picture they can decode.
    item->text = core_base::text::utf8_lossy(item->text);
    item->html = clipboard_html(item->html);
    auto type = clipboard_picture_type(item->image_mime);
    if (item->image.empty() || !type) {
        item->image.clear();
        item->image_mime.clear();
    } else {
        item->image_mime = *type;
    }
    return item;
}
Bounds App::primary_display_bounds() const {
    const auto all = platform_->displays();
    return all.empty() ? Bounds{} : all.front().bounds;
}
std::vector<Monitor> App::displays() const {
    return platform_->displays();
}
Appearance App::appearance() const {
    return appearance_;
}

Subscription App::observe_appearance(std::function<void(Appearance, App &)> handler) {
    auto l = std::make_shared<Listener>();
    l->fn = [handler](const void *p, App &a) { handler(*static_cast<const Appearance *>(p), a); };
    appearance_listeners_.push_back(l);
    std::weak_ptr<Listener> weak = l;
    return Subscription([this, weak] {
        if (auto l = weak.lock()) {
            l->active = false;
            if (alive_)
                appearance_listeners_.erase(
                    std::remove(appearance_listeners_.begin(), appearance_listeners_.end(), l),
                    appearance_listeners_.end());
        }
    });
}

void App::set_appearance(Appearance appearance) {
    if (appearance == appearance_)
        return;
    appearance_ = appearance;
    auto list = appearance_listeners_;
    for (auto &l : list)
        if (l->active)
            l->fn(&appearance, *this);
    refresh();
}

void App::set_ui_scale(float percent) {
    ui_scale_ = std::clamp(percent, 80.f, 150.f);
    refresh();
}

Subscription App::observe_window_activation(WindowId id, std::function<void(bool, App &)> handler) {
    auto l = std::make_shared<Listener>();
    l->fn = [handler](const void *p, App &a) { handler(*static_cast<const bool *>(p), a); };
    return add_listener(activation_listeners_, id, std::move(l));
}

void App::window_activation_changed(WindowId id, bool active) {
    effects_.push_back([id, active](App &app) {
        app.deliver(app.activation_listeners_, id, typeid(void), &active);
    });
    if (update_depth_ == 0)
        flush_effects();
}

} // namespace gui
