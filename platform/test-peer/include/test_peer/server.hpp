#pragma once
// A loopback HTTP/1.1 and WebSocket server for tests. Each test starts its
// own server, tells it what to answer and reads back what it was sent.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_peer {

struct Header {
    std::string name;
    std::string value;
};

// One request as it arrived: headers in the order the client sent them.
struct Request {
    std::string method;
    std::string target; // path and query as sent
    std::string path;
    std::string query; // after "?", empty when none
    std::vector<Header> headers;
    std::string body;

    // The first header of that name (case-insensitive), or nothing.
    std::optional<std::string> header(std::string_view name) const;
};

struct Response {
    enum class Mode {
        Normal,       // the whole answer
        CloseMidBody, // the head announces the whole body, half of it is sent, then the socket
                      // closes
        NeverAnswer,  // read the request and stay silent until the server stops
        StallMidBody, // the head and half of the body, then silence until the server stops
        Drop,         // close the connection without answering
        Drip,         // the whole answer one byte at a time, `drip` apart, until the server stops
        Stream,       // the head without a length, then what `stream` writes; closed after it
    };
    int status = 200;
    std::vector<Header> headers;
    std::string body;
    Mode mode = Mode::Normal;
    std::chrono::milliseconds drip{0};
    // Writes the body of a streamed answer piece by piece (Mode::Stream).
    std::function<void(class BodyStream&)> stream{};

    static Response text(int status, std::string body);
    static Response json(int status, std::string body);
    static Response redirect(int status, std::string location);
    static Response never();
    // The answer of `answer`, a byte every `every`.
    static Response dripping(Response answer, std::chrono::milliseconds every);
    static Response streamed(int status, std::vector<Header> headers, std::function<void(BodyStream&)> body);
};

// The body of a streamed answer, written from the connection's thread.
class BodyStream {
public:
    virtual ~BodyStream() = default;
    // False once the client has gone.
    virtual bool send(std::string_view bytes) = 0;
    // Waits; false when the server is stopping.
    virtual bool pause(std::chrono::milliseconds wait) = 0;
};

// One WebSocket frame as it travelled.
struct Frame {
    bool fin = true;
    int opcode = 1; // 0 continuation, 1 text, 2 binary, 8 close, 9 ping, 10 pong
    bool masked = false;
    std::string payload;
};

// The server side of one upgraded connection, handed to the session handler.
class WebSocket {
public:
    virtual ~WebSocket() = default;
    virtual bool send_frame(const Frame& f) = 0;
    virtual bool send_raw(std::string_view bytes) = 0;
    // The next frame from the client; nothing on time-out or when the connection ended.
    virtual std::optional<Frame> recv(std::chrono::milliseconds timeout) = 0;
    // Closes the TCP connection without a close frame.
    virtual void drop() = 0;

    bool send_text(std::string_view text) {
        return send_frame({true, 1, false, std::string(text)});
    }
    bool send_binary(std::string_view data) {
        return send_frame({true, 2, false, std::string(data)});
    }
    bool ping(std::string_view data) { return send_frame({true, 9, false, std::string(data)}); }
    bool close(std::uint16_t code, std::string_view reason = {});
};

using HttpHandler = std::function<Response(const Request&)>;
// Runs on the connection's thread; the connection closes when it returns.
using WsHandler = std::function<void(const Request&, WebSocket&)>;
// Decides about an upgrade before it is accepted: an answer refuses it.
using WsGate = std::function<std::optional<Response>(const Request&)>;

struct TlsIdentity {
    std::string cert_pem;
    std::string key_pem;
};

class Server {
public:
    struct Options {
        std::optional<TlsIdentity> tls;
        // 0 takes a free one; a given port lets a server come back where
        // an earlier one was.
        std::uint16_t port = 0;
    };
    Server();
    explicit Server(Options options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Exact path match; the method "*" matches any method. A second handler
    // for the same method and path replaces the first.
    void on(std::string method, std::string path, HttpHandler handler);
    // The route of that method and path goes: its requests go to what
    // answers the others (`otherwise`).
    void off(const std::string& method, const std::string& path);
    // Answers requests that no route takes (404 by default).
    void otherwise(HttpHandler handler);
    void on_websocket(std::string path, WsHandler session, WsGate gate = nullptr);

    std::uint16_t port() const;
    // "http://127.0.0.1:{port}" or "https://localhost:{port}".
    std::string base_url() const;
    std::vector<Request> requests() const;
    void clear_requests();
    // While set, every HTTP request that comes is taken (and logged) and
    // never answered, as a server that has stopped answering; upgraded
    // connections (realtime sockets) go on as they were. Requests that come
    // once it is cleared are answered again.
    void fall_silent(bool silent);
    std::size_t connections() const;
    // Waits until at least n requests arrived; false on time-out.
    bool wait_requests(std::size_t n, std::chrono::milliseconds timeout) const;

    void stop();

    struct State;

private:
    std::shared_ptr<State> s_;
};

class TempDir;

// A certificate authority made for one test run.
struct TestCa {
    std::string cert_pem;
    // The PEM written to a file in a temporary folder, which goes with the
    // last copy of this value (or at the program's end, for a copy kept for
    // the program's life).
    std::string cert_file;
    std::string key_pem;
    std::shared_ptr<const TempDir> cert_folder;

    static TestCa make();
    // A server identity signed by this authority for the names given
    // ("localhost", "127.0.0.1").
    TlsIdentity issue(const std::vector<std::string>& names) const;
};

// A self-signed server identity that no one trusts.
TlsIdentity self_signed(const std::vector<std::string>& names);

} // namespace test_peer
