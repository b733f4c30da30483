// The sound server's devices through its client library, asked once on a
// main loop of our own that lives only for the question.
#include "capture/devices.hpp"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <utility>

namespace capture {

namespace {

using Named = std::vector<std::pair<std::string, std::string>>; // name, description

struct Answers {
    int pending = 0; // lists and records not finished yet
    bool failed = false;
    std::string default_sink, default_source;
    Named sinks, sources;
};

std::string description_of(const char* description, const char* name) {
    if (description && *description)
        return description;
    return name ? name : "";
}

// True at the end of a list (a negative eol: it failed), which is then done.
bool list_ended(int eol, Answers* a) {
    if (eol == 0)
        return false;
    a->failed |= eol < 0;
    --a->pending;
    return true;
}

void on_sink(pa_context*, const pa_sink_info* info, int eol, void* data) {
    auto* a = static_cast<Answers*>(data);
    if (list_ended(eol, a))
        return;
    if (info && info->name)
        a->sinks.emplace_back(info->name, description_of(info->description, info->name));
}

void on_source(pa_context*, const pa_source_info* info, int eol, void* data) {
    auto* a = static_cast<Answers*>(data);
    if (list_ended(eol, a))
        return;
    // A monitor replays what a sink plays: nothing a user speaks into.
    if (info && info->name && info->monitor_of_sink == PA_INVALID_INDEX)
        a->sources.emplace_back(info->name, description_of(info->description, info->name));
}

void on_server(pa_context*, const pa_server_info* info, void* data) {
    auto* a = static_cast<Answers*>(data);
    if (info) {
        a->default_sink = info->default_sink_name ? info->default_sink_name : "";
        a->default_source = info->default_source_name ? info->default_source_name : "";
    }
    --a->pending;
}

std::optional<std::string> described(const Named& devices, const std::string& name) {
    for (const auto& [n, d] : devices)
        if (!name.empty() && n == name)
            return d;
    return std::nullopt;
}

std::vector<std::string> descriptions(const Named& devices) {
    std::vector<std::string> out;
    out.reserve(devices.size());
    for (const auto& d : devices)
        out.push_back(d.second);
    return out;
}

// Owns the loop and the connection for one question.
class Session {
public:
    Session() : loop_(pa_mainloop_new()) {
        if (loop_)
            context_ = pa_context_new(pa_mainloop_get_api(loop_), "sevo");
    }
    ~Session() {
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        if (loop_)
            pa_mainloop_free(loop_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Turns the loop until `done` holds; false when the deadline passed or
    // the loop failed first.
    template <class Done> bool turn_until(Done done, std::chrono::steady_clock::time_point deadline) {
        while (!done()) {
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero())
                return false;
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
            if (pa_mainloop_prepare(loop_, int(us)) < 0 || pa_mainloop_poll(loop_) < 0 ||
                pa_mainloop_dispatch(loop_) < 0)
                return false;
        }
        return true;
    }

    bool connect(std::chrono::steady_clock::time_point deadline) {
        if (!context_ || pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return false;
        pa_context_state_t state = PA_CONTEXT_UNCONNECTED;
        const bool settled = turn_until(
            [&] {
                state = pa_context_get_state(context_);
                return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
            },
            deadline);
        return settled && state == PA_CONTEXT_READY;
    }

    bool ask(Answers& a, std::chrono::steady_clock::time_point deadline) {
        pa_operation* ops[] = {pa_context_get_server_info(context_, &on_server, &a),
                               pa_context_get_sink_info_list(context_, &on_sink, &a),
                               pa_context_get_source_info_list(context_, &on_source, &a)};
        for (pa_operation* op : ops) {
            if (!op)
                a.failed = true;
            else
                ++a.pending;
        }
        const bool answered = turn_until(
            [&] { return a.pending == 0 || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)); },
            deadline);
        for (pa_operation* op : ops)
            if (op) {
                if (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
                    pa_operation_cancel(op);
                pa_operation_unref(op);
            }
        return answered && a.pending == 0;
    }

private:
    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
};

} // namespace

SoundDevices sound_devices() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    Session session;
    Answers a;
    if (!session.connect(deadline) || !session.ask(a, deadline))
        return {};
    SoundDevices out;
    out.inputs = descriptions(a.sources);
    out.outputs = descriptions(a.sinks);
    out.default_input = described(a.sources, a.default_source);
    out.default_output = described(a.sinks, a.default_sink);
    return out;
}

} // namespace capture
