#include "rtc/rtc.hpp"

// Placeholder until the stack is built in: connections cannot be made and
// tracks drop what they are given.
namespace rtc {

std::string_view sdp_type_name(SdpType type) {
    switch (type) {
    case SdpType::Offer: return "offer";
    case SdpType::Pranswer: return "pranswer";
    case SdpType::Answer: return "answer";
    case SdpType::Rollback: return "rollback";
    case SdpType::Unspecified: break;
    }
    return "Unspecified";
}

SdpType sdp_type_from(std::string_view name) {
    if (name == "offer") return SdpType::Offer;
    if (name == "pranswer") return SdpType::Pranswer;
    if (name == "answer") return SdpType::Answer;
    if (name == "rollback") return SdpType::Rollback;
    return SdpType::Unspecified;
}

std::string_view state_name(State state) {
    switch (state) {
    case State::New: return "new";
    case State::Connecting: return "connecting";
    case State::Connected: return "connected";
    case State::Disconnected: return "disconnected";
    case State::Failed: return "failed";
    case State::Closed: return "closed";
    }
    return "new";
}

template <class T> static const T* field(const StatsEntry& e, std::string_view name) {
    for (const auto& [k, v] : e.fields)
        if (k == name)
            return std::get_if<T>(&v);
    return nullptr;
}
const double* StatsEntry::number(std::string_view name) const { return field<double>(*this, name); }
const std::string* StatsEntry::text(std::string_view name) const { return field<std::string>(*this, name); }
const bool* StatsEntry::flag(std::string_view name) const { return field<bool>(*this, name); }

struct LocalTrack::Impl {
    Codec codec;
    bool closed = false;
};

std::shared_ptr<LocalTrack> LocalTrack::create(Codec codec) {
    return std::make_shared<LocalTrack>(std::make_unique<Impl>(Impl{codec}));
}
LocalTrack::LocalTrack(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
LocalTrack::~LocalTrack() = default;
Codec LocalTrack::codec() const { return impl_->codec; }
bool LocalTrack::write_sample(std::span<const std::uint8_t>, std::chrono::microseconds) { return !impl_->closed; }
void LocalTrack::close() { impl_->closed = true; }

core_base::Result<std::shared_ptr<PeerConnection>, std::string> PeerConnection::create(const Config&) {
    return core_base::err(std::string("WebRTC is not built in"));
}

} // namespace rtc
