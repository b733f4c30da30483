#pragma once
// The stack's statistics report in the W3C names: entry types as strings,
// fields in camelCase, candidate types as "Host", "ServerReflexive",
// "PeerReflexive" and "Relay".
#include "rtc/rtc.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include <gst/gst.h>

namespace rtc::stats {

// "packets-received" → "packetsReceived".
std::string camel(std::string_view name);
// "host" → "Host", "srflx" → "ServerReflexive", …; "Unspecified" for others.
std::string candidate_type(std::string_view name);

// `kinds` names the media ("audio", "video") of the RTP streams the caller
// knows by SSRC: the stack labels every stream of a bundle with the kind of
// one of its transceivers. The stack also swaps the types of local and
// remote candidates, and marks no pair nominated: the pair a transport has
// selected is the nominated one.
Stats from_report(const GstStructure* report, const std::map<std::uint32_t, std::string>& kinds);

} // namespace rtc::stats
