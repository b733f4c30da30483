// The remembered server, the kept device ticket and the sign-out.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <sstream>

#include "core_base/credentials.hpp"
#include "core_base/timeline.hpp"
#include "core_base/files.hpp"
#include "core_base/joined.hpp"
#include "core_base/thread.hpp"
#include "core_clients/native.hpp"
#include "core_base/text.hpp"
#include "core_clients/utf8.hpp"
#include "core_telemetry/log.hpp"
#include "http.hpp"
#include "http/url.hpp"
#include "soubory/place.hpp"
#include "soubory/sign_in.hpp"

namespace soubory::sign_in {

namespace {
constexpr const char* kTarget = "soubory::sign_in";
std::filesystem::path server_file() {
    return place::dir() / "server.txt";
}

// Tickets handed to `keep`, kept one after the other, in the order they came,
// by one thread that waits a while for the next before it ends: a sign-in
// pays for handing its ticket over, not for starting a thread. Never
// destroyed: a thread that outlasts the end's wait may still use it.
struct Keeping {
    struct Job {
        std::string service, server;
        DeviceTicket ticket;
    };
    std::mutex mu;
    std::condition_variable more; // a job came
    std::condition_variable done; // `running` went down
    std::deque<Job> jobs;
    int running = 0;      // handed over and not yet kept or refused
    bool serving = false; // the thread is there to take the next job
    bool ending = false;  // the process ends: the thread leaves once the queue is empty
    // The thread, joined when it has left: by the next start, or as the
    // process ends.
    core_base::thread::Joined thread;
};

// Long enough that a sign-in and the sign-ins after it share one thread.
constexpr auto kKeeperIdle = std::chrono::seconds(60);
// How long the end of the process waits for tickets still being kept.
constexpr auto kEndWait = std::chrono::seconds(5);

Keeping& keeping() {
    static auto* k = new Keeping;
    return *k;
}

void keep_now(const std::string& service, const std::string& server, const DeviceTicket& ticket) {
    save(service, server, ticket);
    remember_server(server);
}
} // namespace

void remember_server(const std::string& server) {
    const auto file = server_file();
    const std::string content = server + '\n';
    // Usually the same server as last time: the file stays as it is, since
    // writing it anew makes the file system flush it. One that others may
    // read is written anew all the same, and so closed to them.
    struct stat st {};
    if (std::ifstream in{file, std::ios::binary};
        in && ::stat(file.c_str(), &st) == 0 && (st.st_mode & 077) == 0) {
        std::string kept(content.size() + 1, '\0');
        in.read(kept.data(), std::streamsize(kept.size()));
        kept.resize(std::size_t(in.gcount()));
        if (kept == content)
            return;
    }
    // Remembering is a convenience for the next start: a failure is dropped.
    (void)core_base::files::replace(file, content);
}

std::optional<std::string> remembered_server() {
    std::ifstream in(server_file(), std::ios::binary);
    if (!in)
        return std::nullopt;
    std::stringstream buf;
    buf << in.rdbuf();
    std::string text = buf.str();
    if (!core_base::text::utf8_valid(text))
        return std::nullopt;
    std::string_view s = core_clients::trim_space(text);
    while (!s.empty() && s.back() == '/')
        s.remove_suffix(1);
    // The address goes into request lines: a space or a control character
    // inside it could end one and start a header of its own.
    if (s.empty() || !::http::url::printable(s))
        return std::nullopt;
    return std::string(s);
}

void save(const std::string& service, const std::string& server, const DeviceTicket& ticket) {
    if (!core_clients::native::save(service, server, {ticket.token, ticket.name}))
        SEVO_WARN(kTarget, "the ticket was not kept; the next start signs in again");
}

namespace {

// Keeps the oldest ticket waiting; `lock` holds `k.mu` and is let go meanwhile.
void keep_oldest(Keeping& k, std::unique_lock<std::mutex>& lock) {
    Keeping::Job job = std::move(k.jobs.front());
    k.jobs.pop_front();
    lock.unlock();
    SEVO_STAMP("keep: start");
    keep_now(job.service, job.server, job.ticket);
    SEVO_STAMP("keep: end");
    lock.lock();
    --k.running;
    k.done.notify_all();
}

void serve(Keeping& k) {
    // Nobody waits for the keychain: woken with a ticket, this thread does not
    // push aside the thread that handed it over (the UI thread, on its way to
    // the main window).
    sched_param batch{};
    (void)pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
    std::unique_lock lock(k.mu);
    while (k.more.wait_for(lock, kKeeperIdle, [&] { return !k.jobs.empty() || k.ending; }) &&
           !k.jobs.empty())
        keep_oldest(k, lock);
    k.serving = false;
    k.thread.leaving();
}

// The thread ends before the program does (core_base::thread::
// end_with_process): one waiting for a ticket is woken to leave, one keeping
// tickets gets a while to finish, and the thread is joined once it has left.
void end_keeping() {
    // A keychain that does not answer is not waited for longer.
    Keeping& k = keeping();
    k.thread.end_pool(k.mu, k.ending, k.more, kEndWait);
}

} // namespace

void keep(const std::string& service, const std::string& server, const DeviceTicket& ticket) {
    Keeping& k = keeping();
    {
        std::unique_lock lock(k.mu);
        ++k.running;
        k.jobs.push_back({service, server, ticket});
        if (k.serving) {
            lock.unlock();
            k.more.notify_one();
            return;
        }
        k.serving = true;
        // The thread before has left its loop (`serving` was down).
        k.thread.join_left();
    }
    static const bool ends = (core_base::thread::end_with_process(end_keeping), true);
    (void)ends;
    auto started = core_base::thread::try_spawn("sevo-keep", [&k] { serve(k); });
    if (started) {
        std::lock_guard lock(k.mu);
        k.thread.add(std::move(*started));
        return;
    }
    // No thread: what is queued is kept here, now.
    std::unique_lock lock(k.mu);
    k.serving = false;
    while (!k.jobs.empty())
        keep_oldest(k, lock);
}

bool settle_keeping(std::chrono::milliseconds at_most) {
    Keeping& k = keeping();
    std::unique_lock lock(k.mu);
    return k.done.wait_for(lock, at_most, [&] { return k.running == 0; });
}

void forget(const std::string& service, const std::string& server) {
    // A ticket still being kept would come back after it was forgotten.
    settle_keeping();
    (void)core_base::credentials::remove(service, server);
}

void sign_out(const std::string& service, const std::string& server) {
    settle_keeping();
    auto kept = core_clients::native::load(service, server);
    forget(service, server);
    if (!kept)
        return;
    // The token only travels where credentials may go.
    if (!http::safe_for_credentials(server)) {
        SEVO_WARN(kTarget, "the server did not end the device token",
                  {{"error", "not sent over plain http"}});
        return;
    }
    auto started = core_base::thread::try_spawn("sevo-sign-out", [server, token = kept->first] {
        http::Client client;
        auto answer =
            client.request("POST", server + "/auth/out", {{"authorization", "Bearer " + token}}, {},
                           std::chrono::seconds(30));
        std::string error;
        if (!answer)
            error = answer.error();
        else if (answer->status < 200 || answer->status > 299)
            error = "HTTP " + std::to_string(answer->status);
        if (!error.empty())
            SEVO_WARN(kTarget, "the server did not end the device token", {{"error", error}});
    });
    // Without the thread the ticket is still forgotten here; only the server
    // is not told.
    if (started)
        started->detach();
}

} // namespace soubory::sign_in
