// scribola-test-host: an editing session driven by commands on stdin, the way
// a desktop host drives one, with the recovery worker attached. Tests start
// it, talk to it line by line and kill it at chosen moments.
//
// Arguments: --store <folder> (the recovery store; without it no worker),
// --copy-after-ms <n> (a recovery copy this long after a change, default
// 2000), --read-root <folder> and --write-root <folder> (automation roots
// for every request), --templates <folder> (the app's own Templates folder),
// --fonts <folder> (where added fonts are kept).
//
// Each input line is "<command id> <JSON arguments>" and answers one line:
// the result as compact JSON, or "error: " and the error's text. Lines that
// start with ":" are the host's own:
//   :text               the body's plain text as a JSON string
//   :wait-reply         waits for the recovery worker's reply, then answers
//                       with the "file.recover" status
//   :wait-copy          waits until a recovery copy has been written
//   :write <path> <n> <c>  writes n bytes of the character c through the safe save
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"
#include "scribola_engine/file_access.hpp"
#include "scribola_engine/io.hpp"
#include "host/recovery_host.hpp"
#include "scribola_engine/recovery.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_fonts/fontdb.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using scribola_engine::session::Session;
namespace recovery = scribola_engine::recovery;
namespace file_access = scribola_engine::file_access;

void answer(const std::string& line) {
    std::cout << line << '\n' << std::flush;
}

// Takes replies until the link is idle (at most 30 s).
void settle(Session& s) {
    const auto until = Clock::now() + std::chrono::seconds(30);
    while (s.recovery_link && s.recovery_link->busy && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        recovery_host::take_replies(s);
    }
}

// When a recovery copy is due: some time after the last change.
struct Copies {
    long after_ms = 2000;
    std::uint64_t seen_changes = 0;
    std::optional<Clock::time_point> changed_at;
    bool in_flight = false;

    // Takes the worker's replies and sends a copy once it is due.
    void tick(Session& s) {
        if (!s.recovery_link)
            return;
        recovery_host::take_replies(s);
        if (in_flight && !s.recovery_link->busy)
            in_flight = false;
        if (s.generation != seen_changes) {
            seen_changes = s.generation;
            changed_at = Clock::now();
        }
        if (!changed_at || Clock::now() - *changed_at < std::chrono::milliseconds(after_ms))
            return;
        if (recovery_host::save_copy(s))
            in_flight = true;
        else if (s.recovery_link->busy)
            return; // again once the worker is free
        changed_at.reset();
    }
    bool pending() const { return in_flight || changed_at.has_value(); }
};

} // namespace

int main(int argc, char** argv) {
    // Write limits in tests end a write with an error, not the process.
    std::signal(SIGXFSZ, SIG_IGN);
    std::optional<std::string> store, read_root, write_root, templates, fonts;
    Copies copies;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--store")
            store = argv[i + 1];
        else if (key == "--copy-after-ms")
            copies.after_ms = std::stol(argv[i + 1]);
        else if (key == "--read-root")
            read_root = argv[i + 1];
        else if (key == "--write-root")
            write_root = argv[i + 1];
        else if (key == "--templates")
            templates = argv[i + 1];
        else if (key == "--fonts")
            fonts = argv[i + 1];
    }
    if (fonts)
        scribola_fonts::fontdb::init_system_db().set_user_font_dir(*fonts);
    std::shared_ptr<const file_access::AutomationRoots> roots;
    if (read_root || write_root) {
        auto r = file_access::resolved_roots(read_root, write_root);
        if (!r.ok()) {
            std::cerr << r.error() << '\n';
            return 2;
        }
        roots = std::make_shared<file_access::AutomationRoots>(r.value());
    }
    std::unique_ptr<recovery_host::Worker> worker;
    Session s(scribola_doc::Document::from_text(""));
    s.allow_host_paths = true;
    s.own_templates_dir = templates;
    if (store) {
        worker = std::make_unique<recovery_host::Worker>(*store);
        s.recovery_link = worker->link();
        // The copies of an earlier run are listed from the start.
        (void)s.recovery_link->send(recovery::RecoveryRequest{});
        settle(s);
    }
    copies.seen_changes = s.generation;
    std::string buffer;
    for (;;) {
        pollfd pfd{0, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, 50);
        copies.tick(s);
        if (ready <= 0)
            continue;
        char chunk[65536];
        const ssize_t n = ::read(0, chunk, sizeof chunk);
        if (n <= 0)
            break;
        buffer.append(chunk, static_cast<std::size_t>(n));
        std::size_t nl;
        while ((nl = buffer.find('\n')) != std::string::npos) {
            const std::string line = buffer.substr(0, nl);
            buffer.erase(0, nl + 1);
            if (line.empty())
                continue;
            const std::size_t space = line.find(' ');
            const std::string id = line.substr(0, space);
            const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
            if (id == ":text") {
                answer(jsonkit::to_string(
                    jsonkit::Value(s.document.plain_text(scribola_doc::StoryRef::body()))));
            } else if (id == ":wait-reply") {
                settle(s);
                auto st = s.run("file.recover", jsonkit::Value(jsonkit::Object{}));
                answer(st.ok() ? jsonkit::to_string(st.value()) : "error: " + st.error().text());
            } else if (id == ":wait-copy") {
                const auto until = Clock::now() + std::chrono::seconds(30);
                while (copies.pending() && Clock::now() < until) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    copies.tick(s);
                }
                answer(copies.pending() ? "error: no copy" : "copied");
            } else if (id == ":write") {
                char path[4096];
                unsigned long long size = 0;
                char c = 'x';
                if (std::sscanf(rest.c_str(), "%4095s %llu %c", path, &size, &c) != 3) {
                    answer("error: :write <path> <size> <char>");
                    continue;
                }
                auto w = scribola_engine::io::write_file(path, std::string(size, c));
                answer(w.ok() ? "written" : "error: " + w.error());
            } else {
                auto args = jsonkit::parse(rest.empty() ? "{}" : rest);
                if (!args.ok()) {
                    answer("error: " + args.error().text());
                    continue;
                }
                std::optional<file_access::ScopedRoots> scope;
                if (roots)
                    scope.emplace(roots);
                auto r = s.run(id, args.value());
                copies.tick(s);
                answer(r.ok() ? jsonkit::to_string(r.value()) : "error: " + r.error().text());
            }
        }
    }
    return 0;
}
