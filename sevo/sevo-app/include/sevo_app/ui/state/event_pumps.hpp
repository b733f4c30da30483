#pragma once
// The pumps that bring answers to notifications, device previews and found
// updates from other threads into the main UI entity: each drains one
// channel on the UI thread and applies one message per update of the entity.
// They see the entity through `PumpTarget`, which the main window implements
// over its own state, and reach it through an `Updater`, which runs a step
// inside one update of the entity (`pump_updater` makes one for an entity).
#include "core_base/channel.hpp"
#include "sevo_app/macos/notices.hpp"
#include "gui/forward.hpp"
#include "gui/task.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace sevo_app::ui {

// One camera preview picture, converted once on the preview thread and
// shown as it is.
struct PreviewFrame {
    std::shared_ptr<const gui::ImageData> image;
    friend bool operator==(const PreviewFrame&, const PreviewFrame&) = default;
};
// What the device workers send: a picture (a linear level, 1 full scale)
// or an error text.
using PreviewMsg = std::variant<PreviewFrame, std::string>;
using LevelReport = std::variant<float, std::string>;

// One run of a device worker ("sevo-preview", "sevo-meter") as the main UI
// entity keeps it. A new run gets a new number; the receiver is there while
// the run goes on; the stop flag is shared with the worker.
template <class Item, class Message> struct DeviceRun {
    std::uint64_t run = 0;
    std::shared_ptr<core_base::Channel<Message>> receiver;
    std::shared_ptr<std::atomic<bool>> stop;
    std::optional<Item> last{};
    std::optional<std::string> error{};
    // The run's pump: it goes with the run, and with the state that holds it.
    gui::Task pump{};
};
using PreviewRun = DeviceRun<PreviewFrame, PreviewMsg>;
using MeterRun = DeviceRun<float, LevelReport>;

// The main UI entity as the pumps see it.
class PumpTarget {
public:
    virtual ~PumpTarget() = default;
    // The id of the call that is ringing now.
    virtual std::optional<std::int64_t> ringing_call() const = 0;
    // Brings the main window forward at once, as a message's notice does: a
    // minimized window draws no frame that could act on a request left for it.
    virtual void bring_window_forward() = 0;
    virtual void rerender() = 0;
    virtual void accept_ringing(bool camera) = 0;
    virtual void decline_ringing() = 0;
    virtual void send_text(std::int64_t thread, std::string text) = 0;
    virtual void open_notified(bool meeting, std::int64_t id) = 0;
    virtual PreviewRun& preview() = 0;
    virtual MeterRun& meter() = 0;
    virtual std::optional<std::string>& ready_update() = 0;
};

// Runs `step` inside one update of the main UI entity; false when the
// entity is gone.
using Updater = std::function<bool(gui::App&, const std::function<void(PumpTarget&)>& step)>;

// Applying one message inside an update. A call answer gives the camera flag
// when the call is to be answered a moment later (the pump does that).
std::optional<bool> on_call_response(PumpTarget& target, const macos::CallResponse& response);
void on_toast_response(PumpTarget& target, macos::NoticeResponse response);
// False for a message of a run that is over or gone: the pump ends.
bool apply_preview(PumpTarget& target, std::uint64_t run, PreviewMsg message);
bool apply_meter(PumpTarget& target, std::uint64_t run, LevelReport message);
void apply_update(PumpTarget& target, std::string version);

// The pumps. Each ends when its channel is closed and drained, or when the
// entity is gone; a device pump also ends at a message of an old run. Each
// is the task of the state it serves, which holds it: it ends with that
// state, and its handler holds nothing of it once it has.
[[nodiscard]] gui::Task start_call_action_pump(gui::App& app, Updater entity,
                                               macos::CallResponses channel);
[[nodiscard]] gui::Task start_notice_response_pump(gui::App& app, Updater entity,
                                                   macos::NoticeResponses channel);
[[nodiscard]] gui::Task preview_task(gui::App& app, Updater entity,
                                     std::shared_ptr<core_base::Channel<PreviewMsg>> channel,
                                     std::uint64_t run);
[[nodiscard]] gui::Task meter_task(gui::App& app, Updater entity,
                                   std::shared_ptr<core_base::Channel<LevelReport>> channel,
                                   std::uint64_t run);
[[nodiscard]] gui::Task start_update_pump(gui::App& app, Updater entity,
                                          std::shared_ptr<core_base::Channel<std::string>> channel);

} // namespace sevo_app::ui
