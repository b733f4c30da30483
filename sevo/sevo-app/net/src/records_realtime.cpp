// The call server's messages: the tagged union and its cases, and the peers
// they name.
#include "records.hpp"
#include "sevo_app/net/read.hpp"
#include "sevo_app/net/server_msg.hpp"

// --- peers --------------------------------------------------------------------------------------

template <> struct jsonkit::Record<sevo_app::net::PeerInfo> {
    using T = sevo_app::net::PeerInfo;
    static constexpr std::string_view name = "PeerInfo";
    // "tag" is an ordinary field of a peer and may be absent. It has nothing to do with the tag
    // key of the ServerMsg union below.
    static constexpr auto fields =
        std::make_tuple(jsonkit::required("id", &T::id), jsonkit::required("name", &T::name),
                        jsonkit::defaulted("tag", &T::tag));
};

// --- call server messages -----------------------------------------------------------------------

#define SEVO_SERVER_MSG_CASE(Type, ...)                                                            \
    template <> struct jsonkit::Record<sevo_app::net::server_msg::Type> {                             \
        using T = sevo_app::net::server_msg::Type;                                                 \
        static constexpr std::string_view kind = "struct variant";                                 \
        static constexpr std::string_view name = "ServerMsg::" #Type;                              \
        static constexpr auto fields = std::make_tuple(__VA_ARGS__);                               \
    }
// The macro declares T inside the struct it makes, which is why &T::you can be written here. Type
// is also pasted into the name, so this case is called "ServerMsg::Welcome". Without "ice" the
// message still reads.
SEVO_SERVER_MSG_CASE(Welcome, jsonkit::required("you", &T::you), jsonkit::required("peers", &T::peers),
                     jsonkit::defaulted("ice", &T::ice));
// With no fields given, __VA_ARGS__ is empty and fields becomes an empty tuple: the kind alone is
// the message.
SEVO_SERVER_MSG_CASE(Knocking);
SEVO_SERVER_MSG_CASE(AtTheDoor, jsonkit::required("peer", &T::peer));
SEVO_SERVER_MSG_CASE(LeftTheDoor, jsonkit::required("id", &T::id));
SEVO_SERVER_MSG_CASE(Declined);
// A host can be named without a "waiting" list being sent; the default stands in for it.
SEVO_SERVER_MSG_CASE(YouAreHost, jsonkit::defaulted("waiting", &T::waiting));
SEVO_SERVER_MSG_CASE(PeerJoined, jsonkit::required("peer", &T::peer));
SEVO_SERVER_MSG_CASE(PeerLeft, jsonkit::required("id", &T::id));
SEVO_SERVER_MSG_CASE(Signal, jsonkit::required("from", &T::from), jsonkit::required("data", &T::data));
SEVO_SERVER_MSG_CASE(Error, jsonkit::required("message", &T::message));
SEVO_SERVER_MSG_CASE(Pong);
// This case has no entry in the names of the union below. It is there for the kinds those names do
// not cover.
SEVO_SERVER_MSG_CASE(Unknown);
#undef SEVO_SERVER_MSG_CASE

// The value under "t" chooses the case, so {"t": "peer-left", "id": ...} becomes a PeerLeft. No
// case may have a field called "t" of its own.
template <> struct jsonkit::Union<sevo_app::net::ServerMsg> {
    static constexpr std::string_view name = "ServerMsg";
    static constexpr std::string_view tag = "t";
    // The names carry no types, so their order is what ties them to the cases: the fourth,
    // "left-the-door", belongs to LeftTheDoor. Insert a new name at the place of its case and
    // raise the 11; too high a count would leave empty names at the end.
    static constexpr std::array<std::string_view, 11> names{
        "welcome",     "knocking",  "at-the-door", "left-the-door", "declined", "you-are-host",
        "peer-joined", "peer-left", "signal",      "error",         "pong"};
    // Kinds added to the call server later must not end a call.
    static constexpr bool other = true;
};

namespace sevo_app::net {

// This is the way in for raw text from the call server, read under server_options(). Text that
// does not fit comes back as the Error of the Result, so callers must look at it before they take
// the message.
core_base::Result<ServerMsg, jsonkit::Error> read_server_msg(std::string_view text) {
    return jsonkit::from_text<ServerMsg>(text, server_options());
}

// Takes a value that is already parsed, not text, so the options for text play no part here.
core_base::Result<PeerInfo, jsonkit::Error> read_peer_info(const jsonkit::Value& v) {
    return jsonkit::from_content<PeerInfo>(v);
}

// Reads the whole list through the vector's own table, so one Result stands for all the peers.
core_base::Result<std::vector<PeerInfo>, jsonkit::Error>
read_peer_info_list(const jsonkit::Value& v) {
    return jsonkit::from_content<std::vector<PeerInfo>>(v);
}

} // namespace sevo_app::net

JSON_READERS(sevo_app::net::PeerInfo);
JSON_READERS(std::vector<sevo_app::net::PeerInfo>);
JSON_READERS(sevo_app::net::server_msg::Welcome);
JSON_READERS(sevo_app::net::server_msg::Knocking);
JSON_READERS(sevo_app::net::server_msg::AtTheDoor);
JSON_READERS(sevo_app::net::server_msg::LeftTheDoor);
JSON_READERS(sevo_app::net::server_msg::Declined);
JSON_READERS(sevo_app::net::server_msg::YouAreHost);
JSON_READERS(sevo_app::net::server_msg::PeerJoined);
JSON_READERS(sevo_app::net::server_msg::PeerLeft);
JSON_READERS(sevo_app::net::server_msg::Signal);
JSON_READERS(sevo_app::net::server_msg::Error);
JSON_READERS(sevo_app::net::server_msg::Pong);
JSON_READERS(sevo_app::net::server_msg::Unknown);
// The cases above and the union are separate types, each with its own line; a new case needs one
// too.
JSON_READERS(sevo_app::net::ServerMsg);
