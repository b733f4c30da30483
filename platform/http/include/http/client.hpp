#pragma once
// One HTTP exchange at a time over a kept-alive libcurl handle. Nothing is
// sent when a header or the address could start a line of its own; redirects
// are never followed here (the reply names the next address, the caller
// decides); the body is read up to a limit; a transfer that moves no byte
// for the stall limit is abandoned at that limit.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_base/result.hpp"
#include "http/tls.hpp"
#include "http/url.hpp"

namespace http {

enum class Error {
    BadHeader,   // a header name or value holds CR, LF or NUL; nothing was sent
    BadAddress,  // not an http or https address, or not printable; nothing was sent
    Unreachable, // no name resolution or no connection
    Certificate, // TLS failed, the peer's certificate among others
    TimedOut,    // the connection or the whole request took too long
    Stalled,     // no byte moved for the stall limit
    TooLarge,    // the body is longer than the limit
    Broken,      // the connection broke or the reply was not HTTP
    Other,
};
std::string_view name(Error e);

// The kind and what the lower layers said about it (English, for the journal).
struct Failure {
    Error kind = Error::Other;
    std::string detail;
    std::string text() const { return detail.empty() ? std::string(name(kind)) : detail; }
};

struct Limits {
    // Making a connection (name, TCP and TLS); zero: none of the client's
    // own (the request's time limit, else libcurl's five minutes).
    std::chrono::milliseconds connect{15'000};
    // A transfer that moves no byte for this long is abandoned; zero: no limit.
    std::chrono::milliseconds stall{30'000};
};

using Headers = std::vector<std::pair<std::string, std::string>>;

// Ends a request from another thread: once `abandon` is called, a perform
// given this handle returns within a moment (Error::Other, "abandoned"), and
// one that starts later sends nothing. Copies share the one state.
class Abandon {
public:
    Abandon();
    void abandon() const;
    bool abandoned() const;

    struct State;

private:
    friend class Client;
    std::shared_ptr<State> state_;
};

struct Request {
    std::string method = "GET"; // GET and POST as such, others by name
    std::string url;
    Headers headers;       // in the order they go out; an empty value is sent empty
    std::string_view body; // not copied: it outlives the call to perform
    std::size_t body_limit = 10'485'760;
    std::chrono::milliseconds time_limit{0}; // the whole exchange; zero: none
    // The limit on the body of a reply whose status is not 2xx (the text of
    // an error); zero: the same as body_limit.
    std::size_t error_body_limit = 0;
    // Until the final reply head has arrived; zero: no limit of its own.
    std::chrono::milliseconds head_limit{0};
    // The stall limit for this request (each gap between two bytes); below
    // zero: the client's.
    std::chrono::milliseconds stall{-1};
    // A streamed body: each piece of a 2xx reply's body goes here as it
    // arrives instead of into Reply::body (other replies are collected as
    // usual). Returning false ends the transfer there, without a failure.
    // Pieces are cut where the network cut them: a character or a line end
    // may be split between two.
    std::function<bool(std::string_view)> on_chunk{};
    // For a streamed body: a reply announcing more bytes than this is
    // refused before its body comes (as body_limit does for a body read
    // whole); zero: no bound. The receiver keeps its own count as well.
    std::size_t chunk_limit = 0;
    // When given, another thread may end the request through it.
    std::optional<Abandon> abandon{};
    // The address as url::parse read it, when the caller has read it already
    // (for checks of its own): the client takes these parts instead of
    // reading the address a second time. They must be the parts of `url`.
    const url::Parts* address = nullptr;
};

struct Reply {
    long status = 0;
    std::string body;
    std::optional<Failure> body_error; // the head arrived, the body not whole
    std::string location;              // of a 3xx reply that names one, absolute
    std::string content_type{};          // as the reply's head named it, else empty
};

class Client {
public:
    // Without a TLS set-up only plain http is spoken.
    explicit Client(std::shared_ptr<const Tls> tls, Limits limits = {});
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    bool ok() const;

    // A failure when no whole reply head arrived.
    core_base::Result<Reply, Failure> perform(const Request& request);

    struct Impl;
    friend std::unique_ptr<Client> take_client(std::shared_ptr<const Tls> tls, Limits limits);

private:
    std::unique_ptr<Impl> impl_;
};

// Clients whose exchanges have ended, kept with their open connections for
// the next exchange made with the same TLS set-up, under the taker's limits:
// an operation hands its connection on to the next instead of each
// connecting anew (a closed window's serves the next window's first
// requests). A client taken serves one thread until it is given back;
// only connections go on, since a client keeps nothing of a request once it
// has ended. A few are kept; one given back beyond them is closed.
std::unique_ptr<Client> take_client(std::shared_ptr<const Tls> tls, Limits limits = {});
void give_back(std::unique_ptr<Client> client);

// True when no byte of the text is CR, LF or NUL.
bool header_safe(std::string_view text);

} // namespace http
