// For tests: one call member in a process of its own, so that each has its
// own device choice, camera file and sound devices. It runs the call worker
// with the arguments it is given, takes commands on stdin ("mic 1", "cam 0",
// "hand 1", "leave") and writes every event as one line on stdout:
//   joined <id> | peers <id>… | frame <peer> <w> <h> <bar means> | level <peer> <v>
//   state <peer> mic=<0|1|-> cam=<0|1|-> | reconnecting <0|1> | notice <text> | ended
//   log <the call's journal line, information and up; with SEVO_CALL_LOG
//        set also the debug lines, the signalling messages among them>
// With --relay-only its connections use relayed candidates alone.
// A picture's bar means are the mean red, green and blue of seven equal
// columns across the row at a third of its height, where test bars stand.
#include "sevo_app/call/call.hpp"

#include "rtc/rtc.hpp"

#include "core_base/thread.hpp"
#include "core_telemetry/pipeline.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace call = sevo_app::call;

namespace {

std::string peer_text(std::uint64_t id) {
    return id == call::kLocalPeer ? std::string("local") : std::to_string(id);
}

std::string bar_means(const call::event::Frame& f) {
    std::ostringstream out;
    if (f.width < 7 || f.height < 3 || f.bgra.size() < std::size_t(f.width) * f.height * 4)
        return "-";
    const std::size_t row = f.height / 3;
    const std::uint8_t* p = f.bgra.data() + row * f.width * 4;
    for (unsigned bar = 0; bar < 7; ++bar) {
        // The middle half of each column, away from the edges that the
        // codec smears.
        const unsigned from = f.width * bar / 7, to = f.width * (bar + 1) / 7;
        const unsigned a = from + (to - from) / 4, b = to - (to - from) / 4;
        double r = 0, g = 0, bl = 0;
        for (unsigned x = a; x < b; ++x) {
            bl += p[x * 4];
            g += p[x * 4 + 1];
            r += p[x * 4 + 2];
        }
        const double n = b > a ? double(b - a) : 1;
        out << (bar ? " " : "") << int(r / n + 0.5) << "," << int(g / n + 0.5) << "," << int(bl / n + 0.5);
    }
    return out.str();
}

std::string flag(const std::optional<bool>& v) {
    return v ? (*v ? "1" : "0") : "-";
}

struct Printer {
    std::mutex mu;
    void line(const std::string& text) {
        std::lock_guard lock(mu);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
};

// The call's journal lines, as "log …" lines among the events.
class JournalLines : public core_telemetry::pipeline::Layer {
public:
    explicit JournalLines(Printer& out) : out_(out) {}
    void on_event(const core_telemetry::pipeline::Event& e) override {
        std::string text(e.message);
        std::replace(text.begin(), text.end(), '\n', ' ');
        out_.line("log " + text);
    }

private:
    Printer& out_;
};

void print_journal(Printer& out) {
    // The engine writes the signalling messages at the debug level, and
    // only with SEVO_CALL_LOG set.
    auto filter = core_telemetry::filter::Filter::parse(std::getenv("SEVO_CALL_LOG") ? "sevo_app::call=debug"
                                                                                      : "sevo_app::call=info");
    if (!filter)
        return;
    std::vector<std::unique_ptr<core_telemetry::pipeline::Layer>> layers;
    layers.push_back(std::make_unique<JournalLines>(out));
    core_telemetry::pipeline::install_global(std::make_shared<core_telemetry::pipeline::Pipeline>(
        std::make_shared<core_telemetry::filter::Reloadable>(std::move(filter).value()), std::move(layers)));
}

std::string describe(const call::Event& e) {
    using namespace call::event;
    if (auto* v = std::get_if<Joined>(&e))
        return "joined " + std::to_string(v->you);
    if (auto* v = std::get_if<Peers>(&e)) {
        std::string s = "peers";
        // Appended piece by piece: the optimiser's overlap warning of
        // GCC 12 takes `" " + std::to_string(…)` here for an overlapping copy.
        for (const auto& p : v->peers) {
            s += ' ';
            s += std::to_string(p.id);
        }
        return s;
    }
    if (auto* v = std::get_if<Frame>(&e))
        return "frame " + peer_text(v->peer) + " " + std::to_string(v->width) + " " + std::to_string(v->height) +
               " " + bar_means(*v);
    if (auto* v = std::get_if<Level>(&e))
        return "level " + peer_text(v->peer) + " " + std::to_string(v->level);
    if (auto* v = std::get_if<PeerState>(&e))
        return "state " + peer_text(v->peer) + " mic=" + flag(v->mic) + " cam=" + flag(v->cam);
    if (auto* v = std::get_if<Reconnecting>(&e))
        return std::string("reconnecting ") + (v->on ? "1" : "0");
    if (auto* v = std::get_if<Notice>(&e))
        return "notice " + v->text;
    if (std::holds_alternative<Ended>(e))
        return "ended";
    if (auto* v = std::get_if<Waiting>(&e))
        return "waiting " + std::to_string(v->peer.id);
    if (std::holds_alternative<CameraFailed>(e))
        return "camera-failed";
    if (std::holds_alternative<MicFailed>(e))
        return "mic-failed";
    if (auto* v = std::get_if<AskedToMute>(&e))
        return "asked-to-mute " + std::to_string(v->peer);
    if (auto* v = std::get_if<Quality>(&e)) {
        std::string s = "quality";
        for (const auto& [peer, q] : v->peers) {
            s += ' ';
            s += std::to_string(peer);
            s += '=';
            s += std::to_string(q);
        }
        return s;
    }
    return "event";
}

int usage() {
    std::fprintf(stderr, "usage: sevo-call-worker --url U --name N [--server S --token T --thread ID] "
                         "[--video] [--muted] [--frames-every N] [--relay-only]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    call::WorkerArgs args;
    unsigned frames_every = 15; // a picture line every so many pictures of a peer
    std::optional<call::TicketSource> ticket;
    bool relay_only = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
        if (a == "--url") args.url = next();
        else if (a == "--name") args.name = next();
        else if (a == "--server") { ticket = ticket.value_or(call::TicketSource{}); ticket->server = next(); }
        else if (a == "--token") { ticket = ticket.value_or(call::TicketSource{}); ticket->token = next(); }
        else if (a == "--thread") { ticket = ticket.value_or(call::TicketSource{}); ticket->thread = std::stoll(next()); }
        else if (a == "--video") args.video = true;
        else if (a == "--muted") args.mic_muted = true;
        else if (a == "--frames-every") frames_every = unsigned(std::stoul(next()));
        else if (a == "--relay-only") relay_only = true;
        else return usage();
    }
    // A call link is turned into its signalling address, as the app does.
    if (auto ws = call::signalling_url(args.url))
        args.url = *ws;
    if (args.url.empty())
        return usage();
    args.ticket = ticket;
    if (relay_only)
        args.peers = [](const std::vector<rtc::IceServer>& ice) {
            rtc::PeerConnection::Config config{ice};
            config.relay_only = true;
            return rtc::PeerConnection::create(config);
        };
    args.commands = call::CommandChannel::unbounded();
    args.events = std::make_shared<call::EventChannel>();

    std::mutex mu;
    std::condition_variable cv;
    bool woken = false;
    args.events->set_waker([&] {
        std::lock_guard lock(mu);
        woken = true;
        cv.notify_one();
    });

    Printer out;
    print_journal(out);
    auto commands = args.commands;
    auto events = args.events;
    std::thread worker = core_base::thread::spawn("sevo-call", [args = std::move(args)]() mutable {
        call::worker_thread(std::move(args));
    });
    // Commands from the test; the end of stdin leaves the call.
    std::thread input([commands] {
        std::string line;
        while (std::getline(std::cin, line)) {
            std::istringstream in(line);
            std::string what;
            int value = 0;
            in >> what >> value;
            if (what == "mic") call::send_command(*commands, call::command::Mic{value != 0});
            else if (what == "cam") call::send_command(*commands, call::command::Camera{value != 0});
            else if (what == "hand") call::send_command(*commands, call::command::Hand{value != 0});
            else if (what == "askmute") call::send_command(*commands, call::command::AskMute{});
            else if (what == "leave") break;
        }
        call::send_command(*commands, call::command::Leave{});
    });
    input.detach();

    std::map<std::uint64_t, unsigned> pictures;
    for (bool ended = false; !ended;) {
        {
            std::unique_lock lock(mu);
            cv.wait_for(lock, std::chrono::milliseconds(200), [&] { return woken; });
            woken = false;
        }
        while (auto e = events->try_recv()) {
            if (auto* f = std::get_if<call::event::Frame>(&*e)) {
                // The first picture of each peer, then one in so many.
                if (pictures[f->peer]++ % frames_every != 0)
                    continue;
            }
            out.line(describe(*e));
            if (std::holds_alternative<call::event::Ended>(*e))
                ended = true;
        }
    }
    worker.join();
    return 0;
}
