/*
 * Writes the call's outgoing signalling messages and payloads as JSON, reads a peer's state,
 * descriptions and candidates back, and blanks out two kinds of value in message text. The payload
 * builders wrap their content in an object with a single key, and the readers expect the value
 * under that key, not the wrapper. A description or candidate that does not fit is refused whole,
 * while an unfit state field merely counts as unset. Redaction scans the raw text with small
 * helpers of its own instead of parsing it. Nothing here keeps state between calls.
 */
#include "sevo_app/call/signal.hpp"

#include "jsonkit/write.hpp"

namespace sevo_app::call::signal {

namespace {

jsonkit::Value id_value(std::uint64_t id) { return jsonkit::Number::from_u64(id); }

// Joins one lambda per message kind into a single overload set, from which std::visit picks by the
// alternative held. All the lambdas must return the same type, and an alternative that no lambda
// accepts does not compile.
template <class... F> struct Cases : F... { using F::operator()...; };
template <class... F> Cases(F...) -> Cases<F...>;

} // namespace

std::string encode(const ClientMsg& msg) {
    jsonkit::Object o = std::visit(
        Cases{[](const client_msg::Join& j) {
                  jsonkit::Object out{{"t", "join"}, {"name", j.name}};
                  // An unset tag or ticket leaves its key out altogether.
                  if (j.tag)
                      out.push("tag", *j.tag);
                  if (j.ticket)
                      out.push("ticket", *j.ticket);
                  return out;
              },
              [](const client_msg::Signal& s) {
                  return jsonkit::Object{{"t", "signal"}, {"to", id_value(s.to)}, {"data", s.data}};
              },
              [](const client_msg::Admit& a) { return jsonkit::Object{{"t", "admit"}, {"id", id_value(a.id)}}; },
              [](const client_msg::Decline& d) {
                  return jsonkit::Object{{"t", "decline"}, {"id", id_value(d.id)}};
              },
              [](const client_msg::Ping&) { return jsonkit::Object{{"t", "ping"}}; }},
        msg);
    return jsonkit::to_string(o);
}

// Only the fields that are set are written, so a change of one thing can be sent alone: with just
// mic set to true this gives {"state":{"mic":true}}. With nothing set the inner object is empty
// but still there.
jsonkit::Value payload_value(const MediaState& state) {
    jsonkit::Object inner;
    if (state.mic)
        inner.push("mic", *state.mic);
    if (state.cam)
        inner.push("cam", *state.cam);
    if (state.sharing)
        inner.push("sharing", *state.sharing);
    if (state.hand)
        inner.push("hand", *state.hand);
    if (state.react)
        inner.push("react", *state.react);
    return jsonkit::Object{{"state", std::move(inner)}};
}

jsonkit::Value ask_mute_value() { return jsonkit::Object{{"ask", "mute"}}; }

jsonkit::Value description_json(const rtc::Description& description) {
    jsonkit::Object inner;
    inner.push("type", std::string(rtc::sdp_type_name(description.type)));
    inner.push("sdp", description.sdp);
    return jsonkit::Object{{"description", std::move(inner)}};
}

// Unlike the state payload, unset optional fields keep their keys here and carry a default Value.
// The index shares the number helper of the ids, widened from 16 bits.
jsonkit::Value candidate_json(const rtc::Candidate& c) {
    jsonkit::Object inner;
    inner.push("candidate", c.candidate);
    inner.push("sdpMid", c.sdp_mid ? jsonkit::Value(*c.sdp_mid) : jsonkit::Value());
    inner.push("sdpMLineIndex", c.sdp_mline_index ? id_value(*c.sdp_mline_index) : jsonkit::Value());
    inner.push("usernameFragment", c.username_fragment ? jsonkit::Value(*c.username_fragment) : jsonkit::Value());
    return jsonkit::Object{{"candidate", std::move(inner)}};
}

event::PeerState read_state(const jsonkit::Value& state, std::uint64_t peer) {
    event::PeerState out;
    out.peer = peer;
    const jsonkit::Object* o = state.as_object();
    if (!o)
        return out;
    // A missing key and a value that is not a boolean both read as unset, so "mic":1 says nothing
    // about the microphone and does not spoil the other fields.
    auto flag = [&](std::string_view key) -> std::optional<bool> {
        const jsonkit::Value* v = o->find(key);
        if (v && v->is_bool())
            return v->get_bool();
        return std::nullopt;
    };
    out.mic = flag("mic");
    out.cam = flag("cam");
    out.sharing = flag("sharing");
    out.hand = flag("hand");
    if (const jsonkit::Value* r = o->find("react"); r && r->is_string())
        out.react = r->get_string();
    return out;
}

std::optional<rtc::Description> read_description(const jsonkit::Value& description) {
    const jsonkit::Value* type = description.get("type");
    const jsonkit::Value* sdp = description.get("sdp");
    if (!description.is_object() || !type || !type->is_string() || !sdp || !sdp->is_string())
        return std::nullopt;
    // A call's offer of voice and pictures is a few kilobytes. One of a
    // thousand media sections (half a megabyte) holds the stack for seconds,
    // and with it the call's commands and messages, for whoever is sent it:
    // a longer SDP is not read.
    if (sdp->get_string().size() > kLargestSdp)
        return std::nullopt;
    rtc::SdpType t = rtc::sdp_type_from(type->get_string());
    // A type name that maps to no known SDP type refuses the description.
    if (t == rtc::SdpType::Unspecified)
        return std::nullopt;
    return rtc::Description{t, sdp->get_string()};
}

std::optional<rtc::Candidate> read_candidate(const jsonkit::Value& candidate) {
    if (!candidate.is_object())
        return std::nullopt;
    const jsonkit::Value* text = candidate.get("candidate");
    if (!text || !text->is_string())
        return std::nullopt;
    rtc::Candidate out;
    out.candidate = text->get_string();
    // An optional text: absent or null is none, anything else must be a string.
    auto optional_text = [&](std::string_view key, std::optional<std::string>& into) {
        const jsonkit::Value* v = candidate.get(key);
        if (!v || v->is_null())
            return true;
        if (!v->is_string())
            return false;
        into = v->get_string();
        return true;
    };
    if (!optional_text("sdpMid", out.sdp_mid) || !optional_text("usernameFragment", out.username_fragment))
        return std::nullopt;
    if (const jsonkit::Value* index = candidate.get("sdpMLineIndex"); index && !index->is_null()) {
        const jsonkit::Number* n = index->as_number();
        // The bound comes before the narrowing cast: 65535 still fits 16 bits, whereas 65536 would
        // wrap round to 0 and point at the wrong media section.
        if (!n || !n->is_u64() || n->u64() > 65535)
            return std::nullopt;
        out.sdp_mline_index = static_cast<std::uint16_t>(n->u64());
    }
    return out;
}

namespace {

// The end of the string that starts at `at` (its opening quote), past the
// closing quote, with its content decoded into `decoded`; the text's end
// when it is not closed.
std::size_t string_end(std::string_view text, std::size_t at, std::string& decoded) {
    decoded.clear();
    std::size_t i = at + 1;
    while (i < text.size()) {
        char c = text[i];
        if (c == '"')
            return i + 1;
        if (c != '\\') {
            decoded += c;
            ++i;
            continue;
        }
        if (i + 1 >= text.size())
            return text.size();
        char e = text[i + 1];
        // Both characters of the escape are passed at once, so an escaped quote never reaches the
        // test for the closing quote.
        i += 2;
        switch (e) {
        case 'n': decoded += '\n'; break;
        case 't': decoded += '\t'; break;
        case 'r': decoded += '\r'; break;
        case 'b': decoded += '\b'; break;
        case 'f': decoded += '\f'; break;
        case 'u': {
            unsigned code = 0;
            std::size_t n = 0;
            for (; n < 4 && i + n < text.size(); ++n) {
                char h = text[i + n];
                int d = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
                if (d < 0)
                    break;
                code = code * 16 + unsigned(d);
            }
            i += n;
            // The keys compared are ASCII: anything wider only has to differ.
            decoded += code < 0x80 ? char(code) : '\x80';
            break;
        }
        default: decoded += e; break;
        }
    }
    return text.size();
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The end of the JSON value that starts at `at`: a string, a bracketed
// value (strings inside it skipped), or a bare word up to the next
// separator.
std::size_t value_end(std::string_view text, std::size_t at) {
    std::string scratch;
    if (at >= text.size())
        return at;
    if (text[at] == '"')
        return string_end(text, at, scratch);
    if (text[at] == '{' || text[at] == '[') {
        // Both kinds of bracket share one depth, and their pairing is not checked. The first
        // character is an opener, so the depth is at least 1 before any closer lowers it. For
        // [{"a":"]"},1] it goes 1, 2, 1, 0, the quoted bracket being skipped with its string.
        std::size_t depth = 0;
        std::size_t i = at;
        while (i < text.size()) {
            char c = text[i];
            if (c == '"') {
                i = string_end(text, i, scratch);
                continue;
            }
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return i + 1;
            ++i;
        }
        return text.size();
    }
    // A separator right at the start gives `at` back, an empty value.
    std::size_t i = at;
    while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']' && !blank(text[i]))
        ++i;
    return i;
}

} // namespace

// Copies the text through and replaces the value of each matching key, at whatever depth:
// {"ticket" : "ab","x":1} becomes {"ticket" : "[redacted]","x":1}. As it needs no valid JSON, it
// also handles a message that is cut short.
std::string redact(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::string key;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '"') {
            out += text[i++];
            continue;
        }
        std::size_t end = string_end(text, i, key);
        // The string is copied in its original spelling; the decoded key serves for the comparison
        // alone.
        out.append(text.substr(i, end - i));
        i = end;
        if (key != "ticket" && key != "credential")
            continue;
        // Looks ahead without moving i. If no colon follows, the string was a value, as in
        // {"t":"ticket"}, and the main loop copies the blanks itself.
        std::size_t j = i;
        while (j < text.size() && blank(text[j]))
            ++j;
        if (j >= text.size() || text[j] != ':')
            continue;
        ++j;
        while (j < text.size() && blank(text[j]))
            ++j;
        out.append(text.substr(i, j - i));
        out += "\"[redacted]\"";
        // Goes on after the whole value, whether string, object, array or bare word. An unclosed
        // string or bracket runs to the end of the text, so nothing of it is copied.
        i = value_end(text, j);
    }
    return out;
}

} // namespace sevo_app::call::signal
