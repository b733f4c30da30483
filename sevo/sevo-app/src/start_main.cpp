// The process's start-up: process-wide services, the start parameters, the
// application and its event loop.
#include "sevo_app/main.hpp"
#include "sevo_app/actions.hpp"
#include "sevo_app/call/heap.hpp"
#include "sevo_app/net/detached.hpp"
#include "sevo_app/release/updates.hpp"
#include "sevo_app/start.hpp"
#include "sevo_app/ui/window/front.hpp"
#include "sevo_app/ui/chat/syntaxes.hpp"
#include "sevo_app/ui/views/icon.hpp"

#include "core_base/build.hpp"
#include "core_base/files.hpp"
#include "core_base/thread.hpp"
#include "core_mail/session.hpp"
#include "core_pack/desktop.hpp"
#include "core_pack/install.hpp"

#include "core_telemetry/client.hpp"
#include "core_telemetry/journal.hpp"
#include "core_telemetry/log.hpp"
#include "core_telemetry/telemetry.hpp"
#include "soubory/place.hpp"
#include "soubory/sign_in.hpp"
#include "http/tls_config.hpp"
#include "gui/app.hpp"
#include "gui/gtk.hpp"

#include <glib-unix.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

namespace sevo_app::main {

namespace {

constexpr const char* kStartTarget = "sevo_app::main";

// The name the running app holds on the session bus; a second start finds it.
constexpr const char* kAppId = "cz.sevo.Sevo";

// The realtime socket's TLS context (OpenSSL's start, the system trust store
// read) takes tens of milliseconds: it is built on a thread of its own once
// the first window shows, so that it does not hold up that window on a
// processor it would share, and is ready before the socket dials; a socket
// that dials earlier builds it itself. Without a thread it is built on the
// UI thread then.
class TlsInBackground {
public:
    TlsInBackground() = default;
    void start() {
        if (thread_.joinable())
            return;
        auto started = core_base::thread::try_spawn("tls-setup", [] { warm(); });
        if (started)
            thread_ = std::move(started).value();
        else
            warm();
    }
    ~TlsInBackground() {
        if (thread_.joinable())
            thread_.join();
    }
    TlsInBackground(const TlsInBackground&) = delete;
    TlsInBackground& operator=(const TlsInBackground&) = delete;

private:
    static void warm() { (void)::http::tls::sign_in_tls_config()->ssl_context(); }
    std::thread thread_;
};

// How long the process takes to end once its loop has, at most: a user who
// quits sees the windows go and the program end within a few seconds,
// whatever a server does. What is still on its way (a write to the team
// server, a mail connection's thread, a ticket going to the keyring) shares
// the first part; whatever still holds the process after the whole of it (a
// thread that the teardown joins while it waits on a server that keeps its
// answer) is not waited for.
constexpr std::chrono::milliseconds kSettleWithin{1500};
constexpr std::chrono::milliseconds kEndWithin{2500};

// Past `run`, what is left of the end's time goes by a timer rather than a
// thread, so that no thread of the program outlives it: the process ends
// with the exit code of a quit when the timer rings.
void end_now(int) { _exit(0); }

void end_by_alarm(std::chrono::steady_clock::time_point end_by) {
    using namespace std::chrono;
    const auto left = std::max(duration_cast<microseconds>(end_by - steady_clock::now()), microseconds(1000));
    struct sigaction on_alarm {};
    on_alarm.sa_handler = end_now;
    sigemptyset(&on_alarm.sa_mask);
    if (::sigaction(SIGALRM, &on_alarm, nullptr) != 0)
        return;
    itimerval ring{};
    ring.it_value.tv_sec = static_cast<time_t>(left.count() / 1000000);
    ring.it_value.tv_usec = static_cast<suseconds_t>(left.count() % 1000000);
    (void)::setitimer(ITIMER_REAL, &ring, nullptr);
}

// Ends the process once kEndWithin has passed after the loop ended, if it
// still runs then: a thread of its own waits until that moment, writes to
// the journal that the end did not wait (while the journal is there) and
// ends the process with the exit code of a quit. An end that comes in time
// wakes the thread, joins it and leaves the rest of the time to a timer.
class EndInTime {
public:
    explicit EndInTime(std::optional<core_telemetry::Telemetry>& journal) : state_(std::make_shared<State>()) {
        if (journal)
            state_->sink = &journal->sink;
    }
    // The loop has ended: the time starts.
    void arm() {
        settle_by_ = std::chrono::steady_clock::now() + kSettleWithin;
        end_by_ = std::chrono::steady_clock::now() + kEndWithin;
        auto started = core_base::thread::try_spawn("sevo-end", [state = state_, end_by = end_by_] {
            std::unique_lock lock(state->mu);
            if (state->ended.wait_until(lock, end_by, [&] { return state->in_time; }))
                return;
            if (state->sink) {
                SEVO_WARN(kStartTarget, "the program ends without waiting for what still runs",
                          {{"after_ms", static_cast<std::int64_t>(kEndWithin.count())}});
                state->sink->flush();
            }
            std::_Exit(0);
        });
        if (started)
            watch_ = std::move(*started);
    }
    // What is left of the time for what is on its way.
    std::chrono::milliseconds settle_left() const {
        const auto left = settle_by_ - std::chrono::steady_clock::now();
        return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(left),
                        std::chrono::milliseconds::zero());
    }
    // The journal goes after this: the thread no longer writes to it.
    ~EndInTime() {
        {
            std::lock_guard lock(state_->mu);
            state_->sink = nullptr;
            state_->in_time = true;
        }
        state_->ended.notify_all();
        if (!watch_.joinable())
            return;
        watch_.join();
        end_by_alarm(end_by_);
    }
    EndInTime(const EndInTime&) = delete;
    EndInTime& operator=(const EndInTime&) = delete;

private:
    struct State {
        std::mutex mu;
        std::condition_variable ended;
        bool in_time = false; // `run` came to its end before the time did
        const core_telemetry::journal::Sink* sink = nullptr;
    };
    std::shared_ptr<State> state_;
    std::thread watch_;
    std::chrono::steady_clock::time_point end_by_;
    // Until the loop ends, what is on its way gets the whole of kSettleWithin.
    std::chrono::steady_clock::time_point settle_by_ = std::chrono::steady_clock::now() + kSettleWithin;
};

// The mail accounts' sessions end with the application (their handles go
// with its entities); their connections were cut as the loop ended, and the
// process waits a little for their threads, so that none of them runs into
// OpenSSL or the journal while the process takes those down.
struct MailSettles {
    explicit MailSettles(const EndInTime& end) : end(end) {}
    ~MailSettles() {
        if (!core_mail::session::settle(end.settle_left()))
            SEVO_WARN(kStartTarget, "mail connections still open at the end");
    }
    MailSettles(const MailSettles&) = delete;
    MailSettles& operator=(const MailSettles&) = delete;
    const EndInTime& end;
};

// The workers of the main windows end as the application takes the windows
// down: a write still queued (the clock the window sent as it opened, a
// message on its way) goes to the server before the process ends, unless the
// server keeps it waiting, and a start of the file-sync agent is not cut off.
struct NetSettles {
    explicit NetSettles(const EndInTime& end) : end(end) {}
    ~NetSettles() {
        if (!net::settle_detached(end.settle_left()))
            SEVO_WARN(kStartTarget, "network workers still running at the end");
    }
    NetSettles(const NetSettles&) = delete;
    NetSettles& operator=(const NetSettles&) = delete;
    const EndInTime& end;
};

// A kill between a replace's write and its rename leaves the temporary file
// beside the file it was to replace: those of earlier runs go from the
// program's own folders (the configuration folder, the data folder and the
// updater's state) before this run writes anything there. The data folder
// counts only where it is the program's own, not the temporary folder it
// falls back to.
void clear_left_temporaries(const std::filesystem::path& update) {
    std::vector<std::filesystem::path> folders{soubory::place::dir()};
    if (update.has_parent_path()) {
        folders.push_back(update.parent_path());
        folders.push_back(update / "state");
    }
    std::size_t removed = 0;
    for (const auto& f : folders)
        removed += core_base::files::remove_left_temporaries(f);
    if (removed > 0)
        SEVO_INFO(kStartTarget, "temporary files of an earlier run removed",
                  {{"count", static_cast<std::int64_t>(removed)}});
}

// The copy of the app an update ran from stays behind its apply process
// (it cannot remove what it runs from): it goes here, on a thread of its
// own, once that process has ended, which after a relaunch is moments
// later. A program that ends first stops the wait and joins the thread; a
// copy left then goes at the next start.
class RemoveHelperCopies {
public:
    explicit RemoveHelperCopies(core_pack::desktop::Desktop updates) {
        auto started = core_base::thread::try_spawn(
            "sevo-helpers", [updates = std::move(updates), stop = stop_.get_token()] {
                if (const std::size_t removed = updates.remove_helper_copies(std::chrono::minutes(2), stop))
                    SEVO_INFO(kStartTarget, "the update's helper copies removed",
                              {{"count", static_cast<std::int64_t>(removed)}});
            });
        if (started)
            thread_ = std::move(*started);
    }
    ~RemoveHelperCopies() {
        stop_.request_stop();
        if (thread_.joinable())
            thread_.join();
    }
    RemoveHelperCopies(const RemoveHelperCopies&) = delete;
    RemoveHelperCopies& operator=(const RemoveHelperCopies&) = delete;

private:
    std::stop_source stop_;
    std::thread thread_;
};

// At the end of `run`, once everything else has gone and while the journal
// is still there: the process-wide pools end (core_base::thread::
// end_process_threads), and a debug build writes a journal line for every
// thread still running then, which its owner did not end. The journal's own
// writer and its crash watcher stay to the end of the process by design:
// they carry that line, and a crash as the process ends.
class ThreadsEnd {
public:
    ThreadsEnd() = default;
    ~ThreadsEnd() {
        core_base::thread::end_process_threads();
#ifndef NDEBUG
        // A thread on its way out (one whose owner has just let it go) gets
        // a moment.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        std::vector<core_base::thread::Running> left;
        for (;;) {
            left = core_base::thread::others_running();
            std::erase_if(left, [](const auto& t) { return t.name == "core-journal" || t.name == "core-crash"; });
            if (left.empty() || std::chrono::steady_clock::now() >= until)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        for (const auto& t : left)
            SEVO_WARN(kStartTarget, "a thread still runs at the end of the program",
                      {{"thread", t.name}, {"id", static_cast<std::int64_t>(t.id)}});
#endif
    }
    ThreadsEnd(const ThreadsEnd&) = delete;
    ThreadsEnd& operator=(const ThreadsEnd&) = delete;
};

// A termination or interrupt signal quits as the quit key does: the quit
// hooks write what a quit writes and the loop ends, so that main returns.
// The signal only wakes the loop (the toolkit's own signal source); the
// quit runs on the UI thread, outside any signal handler.
gboolean quit_on_signal(gpointer app) {
    static_cast<gui::App*>(app)->defer(
        [](gui::App& a) { (void)a.dispatch_global_action(mac::Quit{}); });
    return G_SOURCE_CONTINUE;
}

} // namespace

int run(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    // Telemetry starts once per process: a second start is refused, so the
    // handle of the first is kept for the whole run whichever road the run
    // takes, and released (the journal flushed) as run returns. A start
    // that failed is not tried again.
    std::optional<core_telemetry::Telemetry> journal;
    const ThreadsEnd threads_end; // after everything below, before the journal
    bool journal_tried = false;
    auto start_journal = [&] {
        if (std::exchange(journal_tried, true))
            return;
        // A journal that cannot start (a data folder that cannot be written,
        // most often) is done without, in silence: the program runs on.
        if (auto started = core_telemetry::client::init({"sevo", data_folder(), "info", 14}))
            journal.emplace(std::move(*started));
    };
    // The updater's own jobs (the probe of a fresh install, the apply
    // process, keeping a package) run without a display and end here; the
    // journal they write is flushed as it goes. An argument of that form
    // that names no job leaves the journal running for the window below.
    if (!args.empty() && args.front().rfind("--core-", 0) == 0) {
        start_journal();
        const Start start = choose(args, process_env, [] { return soubory::sign_in::remembered_server(); });
        if (const auto code = release::setup(start.server).run_if_asked(args))
            return *code;
    }

    // The display opens before any thread starts (see gui::gtk_platform);
    // the journal's writer, started above for an updater argument, reads no
    // environment meanwhile.
    auto platform = gui::gtk_platform(kAppId);
    // The toolkit's allocator settings stand through calls too.
    call::host_tunes_heap();
    // One TLS set-up for every connection of the process.
    TlsInBackground tls;

    start_journal();

    // The syntax set loads in the background while the window comes up.
    ui::preload_syntaxes();

    Start start = choose(args, process_env, [] { return soubory::sign_in::remembered_server(); });

    SEVO_INFO(kStartTarget, "sevo starts",
              {{"version", core_base::build::current().describe()}, {"server", start.server}});
    // How the last update ended, once every start until the next one ends.
    if (const auto verdict = core_pack::install::last_verdict(release::setup(start.server).folder / "state"))
        SEVO_INFO(kStartTarget, "the last update",
                  {{"version", verdict->version},
                   {"from", verdict->from},
                   {"outcome", core_pack::outcome_name(verdict->outcome)},
                   {"reason", verdict->reason}});
    clear_left_temporaries(release::setup(start.server).folder);

    release::allow_update_checks();
    EndInTime end_in_time(journal);           // after everything below, before the journal
    const RemoveHelperCopies helper_copies(release::setup(start.server));
    const MailSettles mail_settles(end_in_time); // after the application
    const NetSettles net_settles(end_in_time);   // as the application goes
    gui::App app(std::move(platform));
    app.set_asset_source(assets::Icons::source);
    // Closing the last window ends the program: there is no dock to reopen it from.
    app.set_quit_on_last_window_closed(true);
    const guint on_term = g_unix_signal_add(SIGTERM, quit_on_signal, &app);
    const guint on_int = g_unix_signal_add(SIGINT, quit_on_signal, &app);
    // A plain pointer is enough: the handlers are kept by the platform layer,
    // which the application owns, and the desktop's calls reach them only from
    // the application's own loop, so none can run once the application is gone.
    gui::App* reopened = &app;
    const auto on_reopen = [reopened] { ui::bring_to_front(*reopened); };
    app.platform().set_reopen_handler(on_reopen);
    // A later start with a call link hands it here: the running app shows
    // the link's pre-join screen, as a first start with it does.
    std::vector<std::string> links;
    if (start.join)
        links.push_back(*start.join);
    app.platform().set_link_handler([reopened](const std::string& link) { ui::join_link(*reopened, link); },
                                    std::move(links));
    app.after_first_frame([&tls](gui::App&) { tls.start(); });
    app.run([start = std::move(start)](gui::App& a) { init(start, a); });
    // The loop has ended (the quit key, the last window closed, a signal):
    // the mail connections are cut before the application goes, so that
    // the mail operations it waits for end now, whatever a server does.
    end_in_time.arm();
    core_mail::session::stop_all();
    g_source_remove(on_term);
    g_source_remove(on_int);
    // A quit right after signing in still keeps the ticket, unless the
    // keychain hangs.
    (void)soubory::sign_in::settle_keeping(end_in_time.settle_left());
    return 0;
}

} // namespace sevo_app::main
