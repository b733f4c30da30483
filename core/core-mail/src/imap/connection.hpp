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

// The text of a connection that the server ended with BYE.
inline constexpr const char* kEndedByServer = "the server ended the connection";
// The text of a stream that ended without a word.
inline constexpr const char* kConnectionLost = "the connection was lost";

// The time limits in force (tests shorten them through imap_testing.hpp).
TimeLimits limits();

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

    static Error refusal(const Response& r);
    // A command drowned in untagged answers: the connection is closed.
    Error flooded();
    // An argument as a quoted string or a literal; CR, LF and NUL refused.
    core_base::Result<std::string, Error> arg(std::string_view s) const;
};

// What an operation that holds the connection is for: background work or the
// user's, and for a page of a folder's list, the folder (a page of another
// folder asked for later supersedes it: the list it was for is gone).
struct Use {
    bool background = false;
    std::optional<std::string> page_of;
};
// The calling thread's kind of work (see BackgroundWork).
Use current_use();
// Whether an operation of the first kind, kept waiting, cuts one of the second.
bool supersedes(const Use& waiting, const Use& holding);
// The error of an operation that gave way.
Error gave_way_error();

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
    // On the strand: what the operation holding the slot is for, the count
    // of takes, and the take that was cut for a user's operation.
    Use holder;
    std::uint64_t takes = 0;
    std::uint64_t cut = 0;
    // Files attached to drafts, kept until their message is delivered. The
    // plain string hash serves: the keys are ids this backend makes itself,
    // never a text a sender could choose to crowd one bucket.
    std::mutex uploads_mu;
    std::unordered_map<std::string, std::pair<std::string, std::string>> uploads;

    std::string password_copy() const {
        std::shared_lock lock(password_mu);
        return password;
    }
};

// Connects, secures the connection as the server record says and signs in.
Task<core_base::Result<Conn, Error>> connect(const account::Server& server, std::string password);
// CAPABILITY on a signed-in connection: what it offers.
Task<core_base::Result<void, Error>> capabilities(Conn& c);
// Notes the offers among the capability names.
void take_offers(Conn& c, const std::vector<std::string_view>& names);
// Opens the backend's connection: sign-in, then what the server offers.
Task<core_base::Result<Conn, Error>> open(Inner& in);

// Takes the account's connection slot (waiting for the operation before),
// probes a connection idle for a minute or opens one; a connection whose
// operation failed is dropped.
Task<core_base::Result<Conn*, Error>> take_slot(Inner& in);
void drop_conn(Inner& in);

// While a user's operation waits for the slot: when the operation holding it
// is one that the waiting one supersedes and still holds it after the
// give-way limit, its command is cut (the connection closed), so that the
// user does not wait for a stuck answer to background work.
class GiveWay {
public:
    GiveWay(const std::shared_ptr<Inner>& in, const Use& use, asio::any_io_executor ex);
    ~GiveWay();
    GiveWay(const GiveWay&) = delete;
    GiveWay& operator=(const GiveWay&) = delete;

private:
    struct State;
    std::shared_ptr<State> s_;
};

// The connection reuse rule every operation of the backend runs first: one
// operation at a time on the account's one connection, a connection idle for
// a minute probed first, and a connection that failed dropped. What the user
// asked for goes before background work waiting for the connection, so that
// a click is not queued behind the session's passes. `use` is read where the operation is asked
// for, on the caller's thread.
template <class T>
Task<core_base::Result<T, Error>> take_conn(std::shared_ptr<Inner> in,
                                             std::function<Task<core_base::Result<T, Error>>(Conn&)> op,
                                             Use use = current_use()) {
    std::optional<GiveWay> watch;
    if (!use.background && in->slot.busy())
        watch.emplace(in, use, co_await asio::this_coro::executor);
    auto guard = co_await in->slot.lock(!use.background);
    watch.reset();
    const std::uint64_t mine = ++in->takes;
    in->holder = use;
    auto c = co_await take_slot(*in);
    if (!c) {
        in->holder = Use{};
        co_return in->cut == mine ? core_base::err(gave_way_error()) : std::move(c).take_err();
    }
    if (in->cut == mine) {
        drop_conn(*in);
        in->holder = Use{};
        co_return core_base::err(gave_way_error());
    }
    auto r = co_await op(**c);
    const bool cut = in->cut == mine;
    if (!r || cut || (in->conn && in->conn->broken))
        drop_conn(*in);
    in->holder = Use{};
    if (!r && cut)
        co_return core_base::err(gave_way_error());
    co_return r;
}

std::optional<std::uint64_t> number(const Value& v);
// Why an IDLE did not get the server's go-ahead, from the answer read in its
// place: BAD says the server cannot be reached, with its words; NO is its
// refusal; a stream that ended is a server out of reach with no words.
Error idle_refused(const core_base::Result<Response, Error>& answer);
// The UIDVALIDITY that an untagged "OK [UIDVALIDITY n]" tells.
std::optional<std::uint32_t> told_validity(const Response& r);

// The bytes of a file kept for a draft, or of a stored message's part by its
// blob id ("{message id}#{position}", the whole message fetched for it).
core_base::Result<std::string, Error> blob_of(const std::shared_ptr<Inner>& in, const std::string& blob_id);

// SELECT, unless the folder is the selected one: its UIDVALIDITY.
Task<core_base::Result<std::uint32_t, Error>> select_on(Conn& c, const std::string& folder);
// "UID SEARCH {criteria}": the UIDs found, as the server ordered them.
Task<core_base::Result<std::vector<std::uint32_t>, Error>> search_uids(Conn& c, const std::string& criteria);
// The FETCH answers that carry a UID, for a UID FETCH of the set.
// `asked` is the number of messages in the set, when known: so many answers
// more than the usual room are expected.
Task<core_base::Result<std::vector<Response>, Error>> fetch_uids(Conn& c, const std::string& set,
                                                                 std::string_view items, std::size_t asked = 0);
// List entries of the messages with these UIDs.
Task<core_base::Result<std::vector<mail::Summary>, Error>>
summaries_on(Conn& c, const std::string& folder, std::vector<std::uint32_t> uids, std::uint32_t validity);

} // namespace core_mail::imap
