#include "sevo_app/ui/state/event_pumps.hpp"

#include "sevo_app/ui/settings/settings.hpp"

#include "gui/app.hpp"

#include <chrono>
#include <utility>

namespace sevo_app::ui {

namespace {

// The window is asked forward first; the call is answered a quarter of a
// second on, once it has come.
constexpr auto kAcceptDelay = std::chrono::milliseconds(250);

// Drains `channel` into `apply`, one message per update of the entity;
// `apply` returns false to end the pump.
template <class M>
gui::Task run_pump(gui::App& app, Updater entity, std::shared_ptr<core_base::Channel<M>> channel,
                   std::function<bool(PumpTarget&, M&, gui::App&)> apply) {
    // Ending closes the channel, so that senders see nobody is listening and
    // the task's worker ends at the close; what comes before it is dropped.
    // The channel, which may hold the handler while it tells the UI thread
    // of its items, is held here weakly: the two do not keep each other.
    auto ended = std::make_shared<bool>(false); // on the UI thread
    std::weak_ptr<core_base::Channel<M>> weak = channel;
    return app.receive<M>(channel, [entity, apply, ended, weak](M message, gui::App& a) {
        if (*ended)
            return;
        bool go_on = true;
        const bool alive = entity(a, [&](PumpTarget& t) { go_on = apply(t, message, a); });
        if (!alive || !go_on) {
            *ended = true;
            if (auto ch = weak.lock())
                ch->close();
        }
    });
}

template <class Item, class Message>
bool apply_device(DeviceRun<Item, Message>& record, PumpTarget& target, std::uint64_t run,
                  Message message) {
    if (record.run != run || !record.receiver)
        return false;
    if (auto* error = std::get_if<std::string>(&message)) {
        // The device's worker has given up; its channel is closed too, or
        // the pump's worker would wait on it for the rest of the process.
        if (record.stop)
            record.stop->store(true);
        record.receiver->close();
        record.receiver.reset();
        record.error = std::move(*error);
    } else {
        record.last = std::move(std::get<Item>(message));
    }
    target.rerender();
    return true;
}

} // namespace

std::optional<bool> on_call_response(PumpTarget& target, const macos::CallResponse& response) {
    auto ringing = target.ringing_call();
    if (!ringing || *ringing != response.call)
        return std::nullopt;
    switch (response.action) {
    case 0:
    case 1:
        target.bring_window_forward();
        target.rerender();
        return response.action == 0;
    case 2:
        target.decline_ringing();
        return std::nullopt;
    default:
        // A click on the notification: the window comes forward and the call
        // keeps ringing.
        target.bring_window_forward();
        target.rerender();
        return std::nullopt;
    }
}

void on_toast_response(PumpTarget& target, macos::NoticeResponse response) {
    if (response.reply && !response.meeting) {
        target.send_text(response.id, std::move(*response.reply));
        target.rerender();
        return;
    }
    // A click, or any answer to a meeting: a reply typed there is not sent.
    target.open_notified(response.meeting, response.id);
}

bool apply_preview(PumpTarget& target, std::uint64_t run, PreviewMsg message) {
    return apply_device(target.preview(), target, run, std::move(message));
}

bool apply_meter(PumpTarget& target, std::uint64_t run, LevelReport message) {
    // A level that lights the same segments is kept without a redraw: the
    // bar would be drawn exactly as it is, and the meter reports some
    // seventeen times a second.
    MeterRun& record = target.meter();
    const float* level = std::get_if<float>(&message);
    if (level && record.run == run && record.receiver && record.last &&
        settings::lit_segments(*record.last) == settings::lit_segments(*level)) {
        record.last = *level;
        return true;
    }
    return apply_device(record, target, run, std::move(message));
}

void apply_update(PumpTarget& target, std::string version) {
    target.ready_update() = std::move(version);
    target.rerender();
}

gui::Task start_call_action_pump(gui::App& app, Updater entity, macos::CallResponses channel) {
    return run_pump<macos::CallResponse>(
        app, entity, std::move(channel),
        [entity](PumpTarget& t, macos::CallResponse& r, gui::App& a) {
            if (auto camera = on_call_response(t, r)) {
                // Answered later, in an update of its own; nothing when the
                // entity has gone meanwhile, or the call no longer rings.
                a.timer(kAcceptDelay, [entity, on = *camera](gui::App& app) {
                     entity(app, [on](PumpTarget& target) { target.accept_ringing(on); });
                 }).detach();
            }
            return true;
        });
}

gui::Task start_notice_response_pump(gui::App& app, Updater entity, macos::NoticeResponses channel) {
    return run_pump<macos::NoticeResponse>(app, std::move(entity), std::move(channel),
                                    [](PumpTarget& t, macos::NoticeResponse& r, gui::App&) {
                                        on_toast_response(t, std::move(r));
                                        return true;
                                    });
}

gui::Task preview_task(gui::App& app, Updater entity,
                       std::shared_ptr<core_base::Channel<PreviewMsg>> channel, std::uint64_t run) {
    return run_pump<PreviewMsg>(app, std::move(entity), std::move(channel),
                             [run](PumpTarget& t, PreviewMsg& m, gui::App&) {
                                 return apply_preview(t, run, std::move(m));
                             });
}

gui::Task meter_task(gui::App& app, Updater entity,
                     std::shared_ptr<core_base::Channel<LevelReport>> channel, std::uint64_t run) {
    return run_pump<LevelReport>(app, std::move(entity), std::move(channel),
                           [run](PumpTarget& t, LevelReport& m, gui::App&) {
                               return apply_meter(t, run, std::move(m));
                           });
}

gui::Task start_update_pump(gui::App& app, Updater entity,
                            std::shared_ptr<core_base::Channel<std::string>> channel) {
    return run_pump<std::string>(app, std::move(entity), std::move(channel),
                          [](PumpTarget& t, std::string& version, gui::App&) {
                              apply_update(t, std::move(version));
                              return true;
                          });
}

} // namespace sevo_app::ui
