#include "stats_map.hpp"

#define GST_USE_UNSTABLE_API
#include <gst/webrtc/webrtc.h>

#include <algorithm>

namespace rtc::stats {
namespace {

std::string_view type_name(int type) {
    switch (type) {
    case GST_WEBRTC_STATS_CODEC: return "codec";
    case GST_WEBRTC_STATS_INBOUND_RTP: return "inbound-rtp";
    case GST_WEBRTC_STATS_OUTBOUND_RTP: return "outbound-rtp";
    case GST_WEBRTC_STATS_REMOTE_INBOUND_RTP: return "remote-inbound-rtp";
    case GST_WEBRTC_STATS_REMOTE_OUTBOUND_RTP: return "remote-outbound-rtp";
    case GST_WEBRTC_STATS_CSRC: return "csrc";
    case GST_WEBRTC_STATS_PEER_CONNECTION: return "peer-connection";
    case GST_WEBRTC_STATS_DATA_CHANNEL: return "data-channel";
    case GST_WEBRTC_STATS_STREAM: return "stream";
    case GST_WEBRTC_STATS_TRANSPORT: return "transport";
    case GST_WEBRTC_STATS_CANDIDATE_PAIR: return "candidate-pair";
    case GST_WEBRTC_STATS_LOCAL_CANDIDATE: return "local-candidate";
    case GST_WEBRTC_STATS_REMOTE_CANDIDATE: return "remote-candidate";
    case GST_WEBRTC_STATS_CERTIFICATE: return "certificate";
    }
    return "unknown";
}

// Where the stack's field names are not the W3C ones turned to camelCase.
std::string field_name(std::string_view name) {
    if (name == "local-id")
        return "localId";
    if (name == "remote-id")
        return "remoteId";
    return camel(name);
}

using Value = std::variant<double, std::string, bool>;

std::optional<Value> value_of(const GValue* v) {
    GType t = G_VALUE_TYPE(v);
    switch (G_TYPE_FUNDAMENTAL(t)) {
    case G_TYPE_DOUBLE: return Value(g_value_get_double(v));
    case G_TYPE_FLOAT: return Value(static_cast<double>(g_value_get_float(v)));
    case G_TYPE_INT: return Value(static_cast<double>(g_value_get_int(v)));
    case G_TYPE_UINT: return Value(static_cast<double>(g_value_get_uint(v)));
    case G_TYPE_INT64: return Value(static_cast<double>(g_value_get_int64(v)));
    case G_TYPE_UINT64: return Value(static_cast<double>(g_value_get_uint64(v)));
    case G_TYPE_LONG: return Value(static_cast<double>(g_value_get_long(v)));
    case G_TYPE_ULONG: return Value(static_cast<double>(g_value_get_ulong(v)));
    case G_TYPE_BOOLEAN: return Value(g_value_get_boolean(v) != FALSE);
    case G_TYPE_STRING: {
        const char* s = g_value_get_string(v);
        return Value(std::string(s ? s : ""));
    }
    case G_TYPE_ENUM: {
        GEnumClass* klass = static_cast<GEnumClass*>(g_type_class_ref(t));
        GEnumValue* e = g_enum_get_value(klass, g_value_get_enum(v));
        std::string nick = e ? e->value_nick : "";
        g_type_class_unref(klass);
        return Value(nick);
    }
    default: return std::nullopt;
    }
}

StatsEntry entry_from(const GstStructure* s) {
    StatsEntry e;
    int type = 0;
    gst_structure_get_enum(s, "type", GST_TYPE_WEBRTC_STATS_TYPE, &type);
    e.type = std::string(type_name(type));
    if (const char* id = gst_structure_get_string(s, "id"))
        e.id = id;
    bool is_candidate = type == GST_WEBRTC_STATS_LOCAL_CANDIDATE || type == GST_WEBRTC_STATS_REMOTE_CANDIDATE;
    int n = gst_structure_n_fields(s);
    for (int i = 0; i < n; ++i) {
        const char* name = gst_structure_nth_field_name(s, static_cast<guint>(i));
        std::string_view key = name;
        if (key == "type" || key == "id")
            continue;
        auto value = value_of(gst_structure_get_value(s, name));
        if (!value)
            continue;
        if (is_candidate && key == "candidate-type") {
            if (auto* text = std::get_if<std::string>(&*value))
                *value = candidate_type(*text);
        }
        e.fields.emplace_back(field_name(key), std::move(*value));
    }
    return e;
}

} // namespace

std::string camel(std::string_view name) {
    std::string out;
    bool upper = false;
    for (char c : name) {
        if (c == '-' || c == '_') {
            upper = !out.empty();
            continue;
        }
        if (upper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        upper = false;
        out += c;
    }
    return out;
}

std::string candidate_type(std::string_view name) {
    if (name == "host")
        return "Host";
    if (name == "srflx" || name == "server-reflexive")
        return "ServerReflexive";
    if (name == "prflx" || name == "peer-reflexive")
        return "PeerReflexive";
    if (name == "relay" || name == "relayed")
        return "Relay";
    return "Unspecified";
}

Stats from_report(const GstStructure* report, const std::map<std::uint32_t, std::string>& kinds) {
    Stats out;
    if (!report)
        return out;
    int n = gst_structure_n_fields(report);
    for (int i = 0; i < n; ++i) {
        const GValue* v = gst_structure_get_value(report, gst_structure_nth_field_name(report, static_cast<guint>(i)));
        if (!GST_VALUE_HOLDS_STRUCTURE(v))
            continue;
        out.push_back(entry_from(gst_value_get_structure(v)));
    }
    std::vector<std::string> selected;
    for (const StatsEntry& e : out)
        if (e.type == "transport")
            if (const std::string* pair = e.text("selectedCandidatePairId"))
                selected.push_back(*pair);
    for (StatsEntry& e : out) {
        if (e.type == "local-candidate" || e.type == "remote-candidate") {
            if (e.id.starts_with("ice-candidate-local"))
                e.type = "local-candidate";
            else if (e.id.starts_with("ice-candidate-remote"))
                e.type = "remote-candidate";
        } else if (e.type == "candidate-pair") {
            bool nominated = std::find(selected.begin(), selected.end(), e.id) != selected.end();
            if (!e.flag("nominated"))
                e.fields.emplace_back("nominated", nominated);
        } else if (e.type.ends_with("bound-rtp")) {
            const double* ssrc = e.number("ssrc");
            auto known = ssrc ? kinds.find(static_cast<std::uint32_t>(*ssrc)) : kinds.end();
            if (known == kinds.end())
                continue;
            auto field = std::find_if(e.fields.begin(), e.fields.end(), [](auto& f) { return f.first == "kind"; });
            if (field == e.fields.end())
                e.fields.emplace_back("kind", known->second);
            else
                field->second = known->second;
        }
    }
    return out;
}

} // namespace rtc::stats
