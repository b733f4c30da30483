// The JMAP push listener: the server's event stream kept open on a thread of
// its own, its state events turned into change notices.
#include "core_mail/jmap_push.hpp"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

#include "core_base/text.hpp"
#include "core_base/thread.hpp"
#include "core_telemetry/log.hpp"
#include "http/client.hpp"
#include "http/tls_config.hpp"
#include "blocking.hpp"
#include "live.hpp"
#include "jmap/jmap_web.hpp"
#include "jsonkit/read.hpp"

namespace core_mail::push {

namespace {

using namespace std::chrono_literals;

// The start of the data after a field's colon: white space dropped.
std::string_view trim_front(std::string_view s) {
    std::size_t at = 0;
    while (at < s.size()) {
        core_base::text::Decoded d = core_base::text::utf8_decode(s, at);
        if (!d.valid || !core_base::text::is_white_space(d.c))
            break;
        at += d.length;
    }
    return s.substr(at);
}

// How many bytes at the end of the text start a character that the next
// piece completes.
std::size_t unfinished_tail(std::string_view s) {
    const std::size_t floor = s.size() > 3 ? s.size() - 3 : 0;
    for (std::size_t i = s.size(); i > floor;) {
        --i;
        const auto b = static_cast<unsigned char>(s[i]);
        if (core_base::text::utf8_continuation(b))
            continue;
        const std::size_t length = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 1;
        return length > s.size() - i ? s.size() - i : 0;
    }
    return 0;
}

// One stream: nothing when it ended cleanly (or the receiver went), else why
// it failed. Every stream tells of a change as soon as it carries something:
// what changed before it was open (since the session last looked, between
// two streams, while it was down after a failure, or what waited for the
// server to be back) is looked at then.
std::optional<std::string> attempt(const jmap::Client& client, const std::string& account, Sender& sender,
                                   http::Client& web, const http::Abandon& abandon) {
    auto url = client.event_source("Email,Mailbox", 60);
    if (!url)
        return std::string("the server offers no push");
    if (auto refused = jmap::refused_address(*url))
        return refused->first;
    http::Request req;
    req.url = *url;
    if (auto refused = client.authorised(req))
        return refused->first;
    req.headers.emplace_back("Accept", "text/event-stream");
    // The stream is open for as long as the server keeps it, but within
    // bounds: a head that does not come, a stream gone silent, a long error
    // body or an event without end would otherwise hold the thread or fill
    // the memory of a client whose server has broken.
    req.head_limit = 60s;
    req.stall = 150s; // pings come every 60 s
    req.error_body_limit = 1024 * 1024;
    req.abandon = abandon;
    Blocks blocks;
    std::optional<std::string> failed;
    bool gone = false;
    bool told = false;
    req.on_chunk = [&](std::string_view piece) {
        // The first bytes of every stream tell of a change, the first
        // stream's as a later one's: what changed while no stream was open
        // (before it, or between a failure and its retry) sends no event of
        // its own, and the pass this notice starts catches it up.
        if (!told) {
            told = true;
            if (!sender.send(Changed{true, true})) {
                gone = true;
                return false;
            }
        }
        if (!blocks.add(piece)) {
            failed = "an event is longer than 1 MiB";
            return false;
        }
        while (auto block = blocks.next()) {
            if (auto notice = parse(*block, account))
                if (!sender.send(*notice)) {
                    gone = true;
                    return false;
                }
        }
        // The receiver may go while the server has nothing to say.
        if (sender.closed()) {
            gone = true;
            return false;
        }
        return true;
    };
    auto reply = web.perform(req);
    net::wipe(req.headers.front().second);
    if (gone || sender.closed())
        return std::nullopt;
    if (failed)
        return failed;
    if (!reply) {
        if (reply.error().kind == http::Error::Stalled)
            return std::string("the stream went quiet");
        return reply.error().text();
    }
    if (reply->status < 200 || reply->status >= 300)
        return refusal(reply->status);
    if (reply->body_error) {
        if (reply->body_error->kind == http::Error::Stalled)
            return std::string("the stream went quiet");
        return reply->body_error->text();
    }
    return std::nullopt;
}

void stream_loop(const jmap::Client& client, const std::string& account, Sender& sender) {
    // The receiver's going ends the stream under way at once, not at the
    // next event or ping.
    const http::Abandon abandon;
    if (!sender.on_close([abandon] { abandon.abandon(); }))
        return;
    std::chrono::seconds delay = 2s;
    std::shared_ptr<const http::tls::TlsConfig> tls;
    std::unique_ptr<http::Client> web;
    while (!sender.closed()) {
        if (auto current = http::tls::sign_in_tls_config(); !web || current != tls) {
            web.reset();
            tls = current;
            web = std::make_unique<http::Client>(tls, http::Limits{30'000ms, 150'000ms});
        }
        const auto why = attempt(client, account, sender, *web, abandon);
        if (why) {
            SEVO_INFO("core_mail::push", "mail push: " + *why);
        } else {
            delay = 2s;
        }
        if (sender.closed())
            return;
        // The pause ends early when the receiver goes.
        const auto until = std::chrono::steady_clock::now() + delay;
        while (std::chrono::steady_clock::now() < until && !sender.closed())
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                100ms, until - std::chrono::steady_clock::now()));
        delay = std::min<std::chrono::seconds>(delay * 2, 60s);
    }
}

} // namespace

std::string_view reason_phrase(long status) {
    static constexpr std::pair<long, std::string_view> kPhrases[] = {
        {100, "Continue"},
        {101, "Switching Protocols"},
        {102, "Processing"},
        {103, "Early Hints"},
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {203, "Non-Authoritative Information"},
        {204, "No Content"},
        {205, "Reset Content"},
        {206, "Partial Content"},
        {207, "Multi-Status"},
        {208, "Already Reported"},
        {226, "IM Used"},
        {300, "Multiple Choices"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {305, "Use Proxy"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {402, "Payment Required"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "Length Required"},
        {412, "Precondition Failed"},
        {413, "Content Too Large"},
        {414, "URI Too Long"},
        {415, "Unsupported Media Type"},
        {416, "Range Not Satisfiable"},
        {417, "Expectation Failed"},
        {421, "Misdirected Request"},
        {422, "Unprocessable Content"},
        {423, "Locked"},
        {424, "Failed Dependency"},
        {425, "Too Early"},
        {426, "Upgrade Required"},
        {428, "Precondition Required"},
        {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"},
        {451, "Unavailable For Legal Reasons"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
        {505, "HTTP Version Not Supported"},
        {506, "Variant Also Negotiates"},
        {507, "Insufficient Storage"},
        {508, "Loop Detected"},
        {510, "Not Extended"},
        {511, "Network Authentication Required"},
    };
    for (const auto& [code, phrase] : kPhrases)
        if (code == status)
            return phrase;
    return {};
}

std::string refusal(long status) {
    std::string text = "the server answered " + std::to_string(status);
    if (const std::string_view phrase = reason_phrase(status); !phrase.empty())
        text.append(" ").append(phrase);
    return text;
}

std::optional<Changed> parse(std::string_view block, std::string_view account) {
    std::string name = "message";
    std::string data;
    while (!block.empty()) {
        const std::size_t end = block.find('\n');
        std::string_view line = block.substr(0, end);
        block = end == std::string_view::npos ? std::string_view() : block.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.substr(0, 6) == "event:")
            name = std::string(core_base::text::trim_white_space(line.substr(6)));
        else if (line.substr(0, 5) == "data:")
            data += trim_front(line.substr(5));
    }
    if (name != "state")
        return std::nullopt;
    auto parsed = jsonkit::parse(data);
    if (!parsed)
        return std::nullopt;
    const jsonkit::Value* changed = parsed->get("changed");
    const jsonkit::Value* mine = changed && changed->is_object() ? changed->get(account) : nullptr;
    if (!mine || !mine->is_object())
        return std::nullopt;
    Changed c;
    c.mailboxes = mine->get("Mailbox") != nullptr;
    c.emails = mine->get("Email") != nullptr || mine->get("EmailDelivery") != nullptr;
    if (!c.mailboxes && !c.emails)
        return std::nullopt;
    return c;
}

bool Blocks::add(std::string_view piece) {
    std::string bytes = std::move(carried_);
    carried_.clear();
    bytes.append(piece);
    std::size_t keep = unfinished_tail(bytes);
    if (keep == 0 && !bytes.empty() && bytes.back() == '\r')
        keep = 1;
    carried_.assign(bytes, bytes.size() - keep, keep);
    bytes.resize(bytes.size() - keep);
    const std::string text = core_base::text::utf8_lossy(bytes);
    const std::size_t old = text_.size();
    text_.reserve(text_.size() + text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        text_ += text[i];
    }
    // The caller cuts every whole block after each piece, so only the text
    // since the last one counts against the bound.
    const std::size_t from = old > start_ ? old - 1 : start_;
    if (text_.find("\n\n", from) != std::string::npos)
        return true;
    return text_.size() - start_ <= kLimit;
}

std::optional<std::string> Blocks::next() {
    const std::size_t at = text_.find("\n\n", start_);
    if (at == std::string::npos) {
        // Compact once every whole block has gone.
        text_.erase(0, start_);
        start_ = 0;
        return std::nullopt;
    }
    std::string block = text_.substr(start_, at + 2 - start_);
    start_ = at + 2;
    return block;
}

Receiver listen(jmap::Client client, std::string account) {
    auto [sender, receiver] = channel();
    auto thread = std::make_shared<std::thread>(core_base::thread::spawn(
        "durad-push", [client = std::move(client), account = std::move(account),
                       sender = std::make_shared<Sender>(std::move(sender)), counted = std::make_shared<live::Token>()] {
            stream_loop(client, account, *sender);
        }));
    // The receiver's going has ended the stream; its thread is waited for.
    receiver.finally([thread] { thread->join(); });
    return std::move(receiver);
}

} // namespace core_mail::push
