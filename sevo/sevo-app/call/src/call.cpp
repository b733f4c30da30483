#include "sevo_app/call/call.hpp"

#include "core_telemetry/log.hpp"

namespace sevo_app::call {

bool EventChannel::send(Event event) {
    if (!items_.send(std::move(event)))
        return false;
    std::function<void()> waker;
    {
        std::lock_guard lock(waker_mu_);
        waker = waker_;
    }
    if (waker)
        waker();
    return true;
}

std::optional<Event> EventChannel::try_recv() { return items_.try_recv(); }
void EventChannel::close() { items_.close(); }
bool EventChannel::closed() const { return items_.closed(); }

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

// Placeholder until the call engine is built in: the call ends at once.
void worker_thread(WorkerArgs args) {
    args.events->send(event::Notice{"hovory zatím nejdou spojit"});
    args.events->send(event::Ended{});
}

} // namespace sevo_app::call
