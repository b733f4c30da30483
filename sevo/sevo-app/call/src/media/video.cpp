#include "sevo_app/call/media.hpp"

// Placeholders until the camera and the picture codec are built in.
namespace sevo_app::call::media {

CameraHandle::CameraHandle(std::shared_ptr<core_base::Channel<I420>> frames, std::shared_ptr<std::atomic<bool>> stop)
    : frames_(std::move(frames)), stop_(std::move(stop)) {}

CameraHandle& CameraHandle::operator=(CameraHandle&& other) noexcept {
    if (this != &other) {
        if (stop_)
            stop_->store(true);
        frames_ = std::move(other.frames_);
        stop_ = std::move(other.stop_);
    }
    return *this;
}

CameraHandle::~CameraHandle() {
    if (stop_)
        stop_->store(true);
}

core_base::Result<CameraHandle, std::string> start_camera() {
    return core_base::err(std::string("kamera se nedá otevřít"));
}

event::Frame i420_to_bgra(const I420& frame, bool) {
    event::Frame out;
    out.peer = kLocalPeer;
    out.width = frame.width;
    out.height = frame.height;
    out.bgra.assign(std::size_t(frame.width) * frame.height * 4, 255);
    return out;
}

void video_thread(VideoArgs) {}
void decode_video(std::shared_ptr<rtc::RemoteTrack>, EventSender, std::uint64_t) {}

} // namespace sevo_app::call::media
