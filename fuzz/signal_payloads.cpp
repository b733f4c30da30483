// The call signalling from arbitrary bytes: a frame as the call server
// would relay it, read as a server message; a relayed payload read as a
// peer's media state, session description and ICE candidate, and written
// back as the client would send it; and the call log's masking of the
// frame. Nothing may crash, the payload must go out as it came, and a
// frame without a key to mask must pass the masking unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "jsonkit/read.hpp"
#include "jsonkit/write.hpp"
#include "sevo_app/call/signal.hpp"
#include "sevo_app/net/server_msg.hpp"

namespace {

using namespace sevo_app::call;

void payload(const jsonkit::Value& data, std::uint64_t from) {
    if (const jsonkit::Value* state = data.get("state"))
        (void)signal::read_state(*state, from);
    if (const jsonkit::Value* d = data.get("description")) {
        if (auto description = signal::read_description(*d)) {
            auto again = signal::read_description(*signal::description_json(*description).get("description"));
            if (!again || again->type != description->type || again->sdp != description->sdp)
                std::abort();
        }
    }
    if (const jsonkit::Value* c = data.get("candidate")) {
        if (auto candidate = signal::read_candidate(*c)) {
            auto again = signal::read_candidate(*signal::candidate_json(*candidate).get("candidate"));
            if (!again || again->candidate != candidate->candidate || again->sdp_mid != candidate->sdp_mid ||
                again->sdp_mline_index != candidate->sdp_mline_index ||
                again->username_fragment != candidate->username_fragment)
                std::abort();
        }
    }
    // Passed on to a peer, the payload goes as it came (a key given twice
    // included, which a reader of the frame may fold into one).
    const std::string sent = signal::encode(signal::client_msg::Signal{from, data});
    if (sent != R"({"t":"signal","to":)" + std::to_string(from) + R"(,"data":)" + jsonkit::to_string(data) + "}" ||
        !jsonkit::parse(sent))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string masked = signal::redact(text);
    if (text.find("ticket") == std::string_view::npos && text.find("credential") == std::string_view::npos &&
        text.find('\\') == std::string_view::npos && masked != text)
        std::abort();
    auto msg = sevo_app::net::read_server_msg(text);
    if (msg) {
        if (auto* s = std::get_if<sevo_app::net::server_msg::Signal>(&*msg))
            payload(s->data, s->from);
    } else if (auto value = jsonkit::parse(text)) {
        // A payload on its own, as the handler meets it inside a signal.
        payload(*value, 1);
    }
    return 0;
}
