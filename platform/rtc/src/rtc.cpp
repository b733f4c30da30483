#include "rtc/rtc.hpp"

// The names of the interface's values; the stack itself is in connection.cpp.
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

} // namespace rtc
