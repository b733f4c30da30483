#pragma once
// The IMAP backend's private pieces that its operations share: the signed-in
// connection with what it remembers, the backend's state (settings, password,
// the connection slot, the upload table), the connection reuse rule and the
// commands several operations send.
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core_mail/imap.hpp"
#include "core_mail/imap_reader.hpp"
#include "core_mail/imap_testing.hpp"
#include "net.hpp"

namespace core_mail::imap {

using net::Task;
using Clock = std::chrono::steady_clock;

// The text of a stream that ended without a word.
inline constexpr const char* kConnectionLost = "the connection was lost";

// The time limits in force (tests shorten them through imap_testing.hpp).
TimeLimits limits();

// A failure of the IMAP exchange, by its kind, before it is the engine's
// error: `imap` makes that of it, `net` that of a read or write that failed.
struct Failure {
    enum class Kind : std::uint8_t { Io, Refused, Lost, Parse, Invalid, Append };
    Kind kind = Kind::Io;
    std::error_code io;
    // Refused: "code: {}, info: {}" of the answer; Parse: what did not read;
    // Invalid: the character.
    std::string text;

    static Failure refused(const Response& r);
    static Failure lost() { return {Kind::Lost, {}, {}}; }
    static Failure parse(std::string what) { return {Kind::Parse, {}, std::move(what)}; }
    static Failure invalid(char c);
    static Failure append() { return {Kind::Append, {}, {}}; }
};
Error imap(const Failure& failure);
Error net(const std::error_code& ec);

// The signed-in connection and what it remembers.
struct Conn {
    std::unique_ptr<net::Stream> stream;
    std::string host;
    std::uint16_t port = 0;
    // Bytes read past the last response: those from `used` on. Reading
    // moves the mark rather than the bytes, so that a chunk of many short
    // lines costs no more than its length.
    std::string buf;
    std::size_t used = 0;
    bool has_line() const { return buf.find('\n', used) != std::string::npos; }
    void drop_buffered() {
        buf.clear();
        used = 0;
    }
    void take_in(const char* bytes, std::size_t n) {
        if (used == buf.size()) {
            buf.clear();
            used = 0;
        } else if (used > (64u << 10)) {
            buf.erase(0, used);
            used = 0;
        }
        buf.append(bytes, n);
    }
    unsigned tags = 0;
    // When the command under way must have its answer; none between
    // commands. Every read waits for the nearer of this and the silence
    // limit, so a server that drips its answer cannot hold the account.
    std::optional<Clock::time_point> due;
    // The server said BYE: the end of the stream that follows is its doing.
    bool said_bye = false;
    // A read or write failed or ran out of time: the connection is closed
    // and goes out of the slot whatever the operation makes of the failure.
    bool broken = false;
    // Untagged answers one command may leave to its caller (more is a
    // server flooding the connection).
    std::size_t untagged_room = kMostUntagged;
    // Messages that the last summaries asked for, the server still lists and
    // its answer left out: the folder is shown without them.
    std::size_t undelivered = 0;
    // Messages that the last summaries asked for whose answer came in a form
    // that does not read: the folder is shown without them too.
    std::size_t unreadable = 0;
    // While `keep_cut` is set, a response whose literal the stream ended (or
    // went silent) inside is kept as it came: the response up to and with
    // the literal's announcement, and the literal's bytes that came.
    bool keep_cut = false;
    struct CutShort {
        std::string head;
        std::string got;
        std::uint64_t wanted = 0;
    };
    std::optional<CutShort> cut_short;
    // While set, a response that does not read and that this takes (it notes
    // what the response stood for) is passed over rather than failing the
    // command: one item of a list that cannot be read does not cost the rest.
    using PassOver = std::function<bool(std::string_view raw)>;
    const PassOver* pass_over = nullptr;
    class PassingOver {
    public:
        PassingOver(Conn& c, const PassOver& take) : c_(c) { c_.pass_over = &take; }
        ~PassingOver() { c_.pass_over = nullptr; }
        PassingOver(const PassingOver&) = delete;
        PassingOver& operator=(const PassingOver&) = delete;

    private:
        Conn& c_;
    };
    static constexpr std::size_t kMostUntagged = 100000;
    // Sets the command's time limit while it lives, unless a command around
    // it set one already.
    class Within {
    public:
        Within(Conn& c, std::chrono::milliseconds limit) : c_(c), set_(!c.due) {
            if (set_)
                c_.due = Clock::now() + limit;
        }
        ~Within() {
            if (set_)
                c_.due.reset();
        }
        Within(const Within&) = delete;
        Within& operator=(const Within&) = delete;

    private:
        Conn& c_;
        bool set_;
    };
    std::optional<std::string> delimiter;
    std::optional<std::string> selected;
    std::uint32_t validity = 0;
    // An untagged answer seen on the selected folder: one that tells of
    // another UIDVALIDITY than the selection's ends the selection, so that
    // the next operation selects the folder again and learns its new UIDs.
    void note_untagged(const Response& r);
    Clock::time_point last_used = Clock::now();
    bool moves = false;
    bool uidplus = false;
    bool literal_plus = false;
    bool idle = false;
    std::string last_refusal; // "NO" or "BAD" of the last tagged refusal

    std::string where() const { return host + ":" + std::to_string(port); }
    Error io_error(const std::error_code& ec, bool silent) const;
    // A read of at most the silence limit, cut to what the command has left.
    Task<std::size_t> read_some(asio::mutable_buffer into, core_base::Result<void, Error>& failed);

    // One line up to and including its LF; every read has the silence limit.
    Task<core_base::Result<std::string, Error>> line();
    Task<core_base::Result<void, Error>> exactly(std::string& out, std::uint64_t n);
    // One whole response as received, its literals in place, and read.
    Task<core_base::Result<std::string, Error>> gather();
    Task<core_base::Result<Response, Error>> next();
    // Sees each whole response first; true when it took the response
    // itself (a long answer read without a value tree).
    using RawTaker = std::function<bool(std::string_view)>;
    // The next response that `take` leaves to the reader.
    Task<core_base::Result<Response, Error>> next_left(const RawTaker* take);
    Task<core_base::Result<void, Error>> send(std::string_view bytes);
    // A new tag for a command sent by hand.
    std::string tag() {
        std::string t(1, 'A');
        t += std::to_string(++tags);
        return t;
    }

    // Sends a command and reads to its tagged completion; untagged responses
    // go to `untagged`. A NO or BAD is the error "code: {}, info: {}".
    // Synchronising literals wait for the server's go-ahead.
    Task<core_base::Result<Response, Error>> run(std::string command, std::vector<Response>* untagged,
                                                 bool secret = false, const RawTaker* take = nullptr);

    // A command drowned in untagged answers: the connection is closed.
    Error flooded();
    // An argument as a quoted string or a literal; CR, LF and NUL refused.
    core_base::Result<std::string, Error> arg(std::string_view s) const;

    // Opens the backend's connection: the sign-in with the password as it is
    // now, then what the server offers.
    static Task<core_base::Result<Conn, Error>> open(Inner& in);
    // SELECT, unless the folder is the selected one: its UIDVALIDITY.
    Task<core_base::Result<std::uint32_t, Error>> select(const std::string& folder);
    // What changed in the folder since its messages with these ids were cached.
    Task<core_base::Result<Refreshed, Error>> refresh(const std::string& folder,
                                                       const std::vector<std::string>& cached);
    // List entries of the messages with these UIDs.
    Task<core_base::Result<std::vector<mail::Summary>, Error>>
    summaries(const std::string& folder, std::vector<std::uint32_t> uids, std::uint32_t validity);
    // "UID STORE" of the data item for the folder's messages.
    Task<core_base::Result<void, Error>> store(const std::string& folder, const std::vector<std::uint32_t>& uids,
                                               const std::string& item);
    // Removes the messages of the set marked \Deleted from the selected folder.
    Task<core_base::Result<void, Error>> expunge(const std::vector<std::uint32_t>& uids);
};

struct Inner {
    Inner(account::ImapSettings s, std::string p)
        : settings(std::move(s)), password(std::move(p)), strand(net::Runtime::get().strand()) {}
    ~Inner();
    account::ImapSettings settings;
    mutable std::shared_mutex password_mu;
    std::string password;
    net::Strand strand;
    net::AsyncMutex slot;
    std::optional<Conn> conn;
    // Files attached to drafts, kept until their message is delivered (or
    // its attempt failed), under a hash keyed at random for the process.
    struct KeyedHash {
        std::size_t operator()(const std::string& id) const;
    };
    std::mutex uploads_mu;
    std::unordered_map<std::string, std::pair<std::string, std::string>, KeyedHash> uploads;

    std::string password_copy() const {
        std::shared_lock lock(password_mu);
        return password;
    }
};

// Connects, secures the connection as the server record says and signs in.
Task<core_base::Result<Conn, Error>> connect(const account::Server& server, std::string password);
// The TLS handshake on the connected stream, the certificate checked against
// the host: a host that is neither a name nor an address literal is refused
// before any byte is sent.
Task<core_base::Result<void, Error>> tls_connect(const std::string& host, net::Stream& stream);
// CAPABILITY on a signed-in connection: what it offers.
Task<core_base::Result<void, Error>> capabilities(Conn& c);
// Notes the offers among the capability names.
void take_offers(Conn& c, const std::vector<std::string_view>& names);

// Takes the account's connection slot's connection: probes one idle for a
// minute or opens one.
Task<core_base::Result<Conn*, Error>> take_slot(Inner& in);
void drop_conn(Inner& in);

// The connection reuse rule every operation of the backend runs first: one
// operation at a time on the account's one connection, in the order they
// asked for it, a connection idle for a minute probed first, and a
// connection whose operation failed dropped.
template <class T, class Op> auto Imap::take_conn(Op op) const {
    using Run = std::function<Task<core_base::Result<T, Error>>(Conn&)>;
    return [](std::shared_ptr<Inner> in, Run run) -> Task<core_base::Result<T, Error>> {
        auto guard = co_await in->slot.lock();
        auto c = co_await take_slot(*in);
        if (!c)
            co_return std::move(c).take_err();
        auto r = co_await run(**c);
        if (!r || (in->conn && in->conn->broken))
            drop_conn(*in);
        co_return r;
    }(inner_, Run(std::move(op)));
}

std::optional<std::uint64_t> number(const Value& v);
// Why an IDLE did not get the server's go-ahead, from the answer read in its
// place: BAD says the server cannot be reached, with its words; NO is its
// refusal; a stream that ended is a server out of reach with no words.
Error idle_refused(const core_base::Result<Response, Error>& answer);
// The UIDVALIDITY that an untagged "OK [UIDVALIDITY n]" tells.
std::optional<std::uint32_t> told_validity(const Response& r);

// "UID SEARCH {criteria}": the UIDs found, as the server ordered them.
Task<core_base::Result<std::vector<std::uint32_t>, Error>> search_uids(Conn& c, const std::string& criteria);
// "UID SEARCH UID {uids}": the UIDs found among those asked; a UID the server
// names outside them is none of the answer.
Task<core_base::Result<std::vector<std::uint32_t>, Error>> search_among(Conn& c, std::vector<std::uint32_t> uids);
// The FETCH answers of a UID FETCH of the messages `uids`: only answers that
// carry one of those UIDs, so many answers more than the usual room expected.
Task<core_base::Result<std::vector<Response>, Error>> fetch_uids(Conn& c, std::vector<std::uint32_t> uids,
                                                                 std::string_view items);

} // namespace core_mail::imap
