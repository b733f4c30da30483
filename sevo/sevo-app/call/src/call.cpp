#include "sevo_app/call/call.hpp"
#include "sevo_app/call/heap.hpp"

#include "core_base/thread.hpp"
#include "core_telemetry/log.hpp"
#include "peer/engine.hpp"

#include <atomic>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace sevo_app::call {

bool EventChannel::send(Event event) {
    {
        std::lock_guard lock(mu_);
        if (closed_)
            return false;
        bool replaced = false;
        if (auto* frame = std::get_if<event::Frame>(&event)) {
            for (auto& waiting : items_) {
                auto* older = std::get_if<event::Frame>(&waiting);
                if (older && older->peer == frame->peer) {
                    *older = std::move(*frame);
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            items_.push_back(std::move(event));
    }
    std::function<void()> waker;
    {
        std::lock_guard lock(waker_mu_);
        waker = waker_;
    }
    if (waker)
        waker();
    return true;
}

std::optional<Event> EventChannel::try_recv() {
    std::lock_guard lock(mu_);
    if (items_.empty())
        return std::nullopt;
    Event out = std::move(items_.front());
    items_.pop_front();
    return out;
}

void EventChannel::close() {
    std::lock_guard lock(mu_);
    closed_ = true;
}

bool EventChannel::closed() const {
    std::lock_guard lock(mu_);
    return closed_;
}

void EventChannel::set_waker(std::function<void()> waker) {
    std::lock_guard lock(waker_mu_);
    waker_ = std::move(waker);
}

bool send_command(CommandChannel& channel, Command command) {
    return channel.send(std::move(command));
}

void log(std::string_view text) {
    SEVO_INFO("sevo_app::call::peer", "call · " + std::string(text));
}

std::optional<std::string> signalling_url(std::string_view link) {
    auto sep = link.find("://");
    if (sep == std::string_view::npos)
        return std::nullopt;
    auto scheme = link.substr(0, sep);
    std::string_view ws;
    if (scheme == "http")
        ws = "ws";
    else if (scheme == "https")
        ws = "wss";
    else
        return std::nullopt;
    auto rest = link.substr(sep + 3);
    auto slash = rest.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    auto host = rest.substr(0, slash);
    auto path = rest.substr(slash + 1);
    std::string url = std::string(ws) + "://" + std::string(host) + "/ws/";
    if (auto q = path.find('?'); q != std::string_view::npos)
        url += std::string(path.substr(0, q)) + "?" + std::string(path.substr(q + 1));
    else
        url += std::string(path);
    return url;
}

namespace {

// A call churns through pictures of a megabyte and more on a dozen threads,
// each allocating from an arena of its own. With the allocator's moving
// threshold, the first such buffer freed raises the limit above the picture
// size, and from then on the pictures are carved out of the threads' arenas,
// which keep what they once held: the process grew by tens of megabytes with
// every call and through a long one. A fixed threshold maps every large
// buffer by itself and hands it back on release, so a finished call leaves
// nothing behind.
constexpr int kLargeBuffer = 256 * 1024;

std::atomic<bool> host_heap{false};

// What the arenas hold free goes back to the system: the smaller buffers of
// a call's threads (the codecs', the media framework's) stay in the arenas
// they were carved from when the threads end.
void hand_back_free_memory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

void host_tunes_heap() {
    host_heap.store(true);
}

// In the windowed program, whose two arenas and fixed thresholds already keep
// a call from growing it, the call's own threshold mapped every window-sized
// buffer afresh at every frame: a video call of two took 0.41-0.44 and
// 0.33-0.37 of a core a side (call_window_bench, a debug build), a sixth of
// it in the kernel, and 0.29 and 0.26 with the toolkit's settings kept.
void tune_heap_for_calls() {
#if defined(__GLIBC__)
    if (host_heap.load())
        return;
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, kLargeBuffer); });
#endif
}

void worker_thread(WorkerArgs args) {
    tune_heap_for_calls();
    // Also what the last call freed after its end (its camera thread ends
    // on its own; its pictures go with the windows' last frames).
    hand_back_free_memory();
    EventSender events = args.events;
    std::optional<asio::io_context> io;
    std::optional<asio::thread_pool> pool;
    try {
        // One thread for the whole call; one more for its blocking work (the
        // socket's dial, the ticket).
        io.emplace(1);
        pool.emplace(1);
    } catch (const std::exception& e) {
        events->send(event::Notice{e.what()});
        events->send(event::Ended{});
        return;
    }
    peer::Runtime rt{*io, *pool, std::make_shared<peer::Poster>(*io), {}};
    try {
        // What the call's task lets out ends the call, and is told as every
        // thread's failure is rather than dropped unseen.
        asio::co_spawn(*io, peer::media_task(std::move(args), rt),
                       [](std::exception_ptr failure) { core_base::thread::report_uncaught(failure); });
        io->run();
    } catch (const std::exception& e) {
        events->send(event::Notice{e.what()});
    }
    // What the stack still hands over is dropped from now on.
    rt.poster->stop();
    pool->join();
    // The socket threads end as soon as their channels have closed.
    for (auto& t : rt.threads)
        if (t.joinable())
            t.join();
    hand_back_free_memory();
    events->send(event::Ended{});
}

} // namespace sevo_app::call
