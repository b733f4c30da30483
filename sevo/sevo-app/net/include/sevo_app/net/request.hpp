#pragma once
// The request kinds of the server API that the views queue for the HTTP
// worker, the reply kinds that come back to the UI thread, and the outcome
// of running one request.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core_base/channel.hpp"
#include "sevo_app/net/live.hpp"
#include "json/value.hpp"

namespace sevo_app::net {

struct Request {
    struct StartThread {
        std::int64_t space = 0;
        std::string body;
        std::string title;
        bool announcement = false;
        std::vector<std::int64_t> mentions;
    };
    struct StartThreadAt {
        std::int64_t space = 0;
        std::string body;
        std::string title;
        bool announcement = false;
        std::int64_t at = 0;
    };
    struct SendChatMessage {
        std::int64_t space = 0;
        std::string body;
        std::optional<std::int64_t> reply_to;
        std::string priority;
        std::optional<std::string> consent;
        std::vector<std::int64_t> mentions;
        std::int64_t local = 0;
    };
    struct MarkThreadSeen {
        std::int64_t thread = 0;
    };
    struct StartThreadWithFiles {
        std::int64_t space = 0;
        std::string text;
        std::vector<std::filesystem::path> files;
    };
    struct SendMessage {
        std::int64_t thread = 0;
        std::string body;
        std::optional<std::int64_t> reply_to;
        std::string priority;
        std::optional<std::string> consent;
        std::vector<std::int64_t> mentions;
        std::optional<std::int64_t> local;
    };
    struct PinMessage {
        std::int64_t message = 0;
    };
    struct SaveMessage {
        std::int64_t message = 0;
    };
    struct MarkMessageUnread {
        std::int64_t message = 0;
    };
    struct CreateThread {
        std::int64_t space = 0;
        std::string title;
        std::string body;
    };
    struct EditMessage {
        std::int64_t message = 0;
        std::string body;
        std::vector<std::int64_t> mentions;
    };
    struct ActOnCard {
        std::int64_t message = 0;
        std::string name;
        std::map<std::string, ::json::Value> args; // ordered by key
        std::map<std::string, std::string> fields;
    };
    struct DeleteMessage {
        std::int64_t message = 0;
    };

    // In the declaration order of the request kinds.
    using Kind =
        std::variant<StartThread, StartThreadAt, SendChatMessage, MarkThreadSeen,
                     StartThreadWithFiles, SendMessage, PinMessage, SaveMessage, MarkMessageUnread,
                     CreateThread, EditMessage, ActOnCard, DeleteMessage>;
    Kind kind;

    template <class T, class = std::enable_if_t<std::is_constructible_v<Kind, T&&>>>
    Request(T&& k) : kind(std::forward<T>(k)) {}
};

struct Reply {
    struct ThreadStarted {
        std::int64_t space = 0;
    };
    struct Notice {
        std::string text;
    };
    struct ThreadCreated {
        std::int64_t thread = 0;
    };
    struct MessageRefused {
        std::string policy;
        std::string why;
        std::int64_t local = 0;
    };
    struct MessageSent {
        std::int64_t local = 0;
    };
    struct MessageNotSent {
        std::string text;
        std::int64_t local = 0;
    };
    // One realtime event.
    struct Live {
        net::Live event;
    };
    struct Connection {
        bool up = false;
    };
    struct Failed {
        std::string text;
    };

    // In the declaration order of the reply kinds.
    using Kind = std::variant<ThreadStarted, Notice, ThreadCreated, MessageRefused, MessageSent,
                              MessageNotSent, Live, Connection, Failed>;
    Kind kind;

    template <class T, class = std::enable_if_t<std::is_constructible_v<Kind, T&&>>>
    Reply(T&& k) : kind(std::forward<T>(k)) {}

    template <class T> const T* as() const { return std::get_if<T>(&kind); }
};

// What running one request gives: a reply for the UI, nothing, or a failure text.
struct Outcome {
    enum class Kind { Reply, Nothing, Failure };
    Kind kind = Kind::Nothing;
    std::optional<net::Reply> reply;
    std::string failure;

    static Outcome of(net::Reply r) { return {Kind::Reply, std::move(r), {}}; }
    static Outcome nothing() { return {Kind::Nothing, std::nullopt, {}}; }
    static Outcome failed(std::string text) {
        return {Kind::Failure, std::nullopt, std::move(text)};
    }
};

// Both unbounded and first-in-first-out: views send requests without
// blocking, and the two workers post replies in the order they make them.
using RequestQueue = core_base::Channel<Request>;
using ReplyChannel = core_base::Channel<Reply>;

} // namespace sevo_app::net
