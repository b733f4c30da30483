// The camera preview and the microphone meter of the device settings and
// the pre-join screen: started while a view wants them, stopped otherwise.
#include "sevo_app/ui/devices/devices.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <atomic>
#include <memory>

namespace sevo_app::ui {

namespace {

template <class Run> void stop_device_worker(Run& run) {
    if (run.stop)
        run.stop->store(true);
    if (run.receiver)
        run.receiver->close();
    run.receiver.reset();
    run.pump.cancel();
    run.stop.reset();
    run.last.reset();
    run.error.reset();
}

} // namespace

void Sevo::stop_preview() {
    stop_device_worker(pumps.preview);
}

void Sevo::stop_meter() {
    stop_device_worker(pumps.meter);
}

void Sevo::sync_device_workers(gui::Context<Sevo>& cx) {
    // The settings' device section runs both; the pre-join screen the
    // preview while its camera is on and the meter while its microphone is;
    // a running call neither, as it owns the devices.
    const devices::WantedWorkers wanted = devices::wanted_workers(*this);
    if (!wanted.preview && (pumps.preview.receiver || pumps.preview.error))
        stop_preview();
    if (!wanted.meter && (pumps.meter.receiver || pumps.meter.error))
        stop_meter();
    // A worker that failed stays failed until the matching choice is made
    // again: a pick starts a new one, even of the same device.
    if (wanted.preview && !((pumps.preview.receiver || pumps.preview.error) &&
                            live_state.preview_version == local.camera_version)) {
        stop_preview();
        auto channel = core_base::Channel<PreviewMsg>::bounded(2);
        auto stop = std::make_shared<std::atomic<bool>>(false);
        live_state.preview_version = local.camera_version;
        start_preview(channel, stop, cx);
        devices::spawn_preview(channel, stop);
    }
    if (wanted.meter && !((pumps.meter.receiver || pumps.meter.error) &&
                          live_state.meter_version == local.mic_version)) {
        stop_meter();
        auto channel = core_base::Channel<LevelReport>::bounded(4);
        auto stop = std::make_shared<std::atomic<bool>>(false);
        live_state.meter_version = local.mic_version;
        start_meter(channel, stop, cx);
        devices::spawn_meter(channel, stop);
    }
}

} // namespace sevo_app::ui
