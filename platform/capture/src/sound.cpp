// The sound server's devices through its client library, asked once on a
// main loop of our own that lives only for the question.
#include "capture/devices.hpp"
#include "capture/sound.hpp"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <utility>

namespace capture {

namespace {

struct Answers {
    int pending = 0; // lists and records not finished yet
    bool failed = false;
    std::string default_sink, default_source;
    std::vector<SoundDevice> sinks, sources;
};

SoundDevice device_of(const char* name, const char* description, const pa_sample_spec& spec) {
    const char* shown = description && *description ? description : name;
    return {name, printable_name(shown ? shown : ""), {spec.rate, spec.channels}};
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
        a->sinks.push_back(device_of(info->name, info->description, info->sample_spec));
}

void on_source(pa_context*, const pa_source_info* info, int eol, void* data) {
    auto* a = static_cast<Answers*>(data);
    if (list_ended(eol, a))
        return;
    // A monitor replays what a sink plays: nothing a user speaks into.
    if (info && info->name && info->monitor_of_sink == PA_INVALID_INDEX)
        a->sources.push_back(device_of(info->name, info->description, info->sample_spec));
}

void on_server(pa_context*, const pa_server_info* info, void* data) {
    auto* a = static_cast<Answers*>(data);
    if (info) {
        a->default_sink = info->default_sink_name ? info->default_sink_name : "";
        a->default_source = info->default_source_name ? info->default_source_name : "";
    }
    --a->pending;
}

std::optional<std::size_t> index_of(const std::vector<SoundDevice>& devices, const std::string& id) {
    for (std::size_t i = 0; i < devices.size(); ++i)
        if (!id.empty() && devices[i].id == id)
            return i;
    return std::nullopt;
}

std::vector<std::string> device_names(const std::vector<SoundDevice>& devices) {
    std::vector<std::string> out;
    out.reserve(devices.size());
    for (const auto& d : devices)
        out.push_back(d.name);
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

std::string printable_name(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // C0 controls and DEL; bytes of longer UTF-8 sequences stay whole.
        if (u >= 0x20 && u != 0x7f)
            out.push_back(c);
    }
    return out;
}

core_base::Result<SoundDeviceList, std::string> sound_device_list() {
    // A sound server that hangs must not hold the device lists, nor the step
    // that asks for them, for ever: it answers within two seconds or not at all.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    Session session;
    Answers a;
    if (!session.connect(deadline))
        return core_base::err(std::string("the sound server cannot be reached"));
    if (!session.ask(a, deadline))
        return core_base::err(std::string("the sound server did not list its devices"));
    SoundDeviceList out;
    out.default_input = index_of(a.sources, a.default_source);
    out.default_output = index_of(a.sinks, a.default_sink);
    out.inputs = std::move(a.sources);
    out.outputs = std::move(a.sinks);
    return out;
}

SoundDevices sound_devices() {
    auto list = sound_device_list();
    if (!list)
        return {};
    SoundDevices out;
    out.inputs = device_names(list->inputs);
    out.outputs = device_names(list->outputs);
    if (list->default_input)
        out.default_input = list->inputs[*list->default_input].name;
    if (list->default_output)
        out.default_output = list->outputs[*list->default_output].name;
    return out;
}

} // namespace capture
