// Sending a composed message: its pictures and files uploaded and attached,
// then the draft sent, and the queued messages kept in the cache.
#include "core_mail/outbox.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "core_mail/failures.hpp"
#include "core_mail/jmap_mail.hpp"
#include "core_mail/outgoing.hpp"
#include "cache/cache_rows.hpp"
#include "core_base/system_error.hpp"

namespace core_mail::files {

core_base::Result<std::string, Error> read(const std::string& path) {
    // Only a regular file of a size a message can carry is read: a FIFO or a
    // device picked by mistake would hold the worker for ever, and a file of
    // gigabytes would be read whole into memory.
    constexpr std::uint64_t kLargest = 256ull * 1024 * 1024;
    std::string out;
    std::optional<Error> failed;
    const auto whole = [&] {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            failed = Error::file(core_base::system_error_text(errno));
            return;
        }
        struct Closed {
            int fd;
            ~Closed() { ::close(fd); }
        } closed{fd};
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            failed = Error::file(core_base::system_error_text(errno));
            return;
        }
        if (!S_ISREG(st.st_mode)) {
            failed = Error::file(path + " is not a file");
            return;
        }
        if (static_cast<std::uint64_t>(st.st_size) > kLargest) {
            failed = Error::file(path + " is larger than 256 MiB");
            return;
        }
        out.reserve(static_cast<std::size_t>(st.st_size));
        char buffer[65536];
        for (;;) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                failed = Error::file(core_base::system_error_text(errno));
                return;
            }
            if (n == 0)
                return;
            out.append(buffer, static_cast<std::size_t>(n));
            if (out.size() > kLargest) {
                failed = Error::file(path + " is larger than 256 MiB");
                return;
            }
        }
    };
    // Read on the caller's thread, which waits for it: a file of 256 MiB on
    // a slow disk would otherwise hold the runtime's pool for blocking work
    // and every statement of the cache behind it. A read that cannot run to
    // its end (the memory for a large file refused) fails the message, not
    // the session that sends it.
    try {
        whole();
    } catch (...) {
        return core_base::err(Error::file("background task failed"));
    }
    if (failed)
        return core_base::err(std::move(*failed));
    return out;
}

} // namespace core_mail::files

namespace core_mail::mail {
namespace {

const Mailbox* of_role(const std::vector<Mailbox>& mailboxes, std::string_view role) {
    for (const Mailbox& m : mailboxes)
        if (m.role && *m.role == role)
            return &m;
    return nullptr;
}

} // namespace

core_base::Result<std::string, Error> upload(const Backend& backend, std::string bytes, const std::string& kind) {
    if (const imap::Imap* imap = std::get_if<imap::Imap>(&backend))
        return imap->upload(kind, std::move(bytes));
    const Jmap& jmap = std::get<Jmap>(backend);
    return jmap.client.upload(jmap.account, std::move(bytes), kind);
}

core_base::Result<std::string, Error> send_draft(const Backend& backend, const Identity& identity,
                                                 const std::vector<Mailbox>& mailboxes, const Draft& d) {
    if (const imap::Imap* imap = std::get_if<imap::Imap>(&backend))
        return imap->send(identity, d, mailboxes);
    const Jmap& jmap = std::get<Jmap>(backend);
    const Mailbox* drafts = of_role(mailboxes, "drafts");
    if (!drafts)
        return core_base::err(Error::server("there is no Drafts folder"));
    const Mailbox* sent = of_role(mailboxes, "sent");

    jsonkit::Value email = draft(identity, d);
    jsonkit::Object* fields = email.as_object();
    fields->push("mailboxIds", jsonkit::Object{{drafts->id, true}});
    fields->push("keywords", jsonkit::Object{{"$draft", true}, {"$seen", true}});

    jsonkit::Object patch;
    patch.push("mailboxIds/" + drafts->id, nullptr);
    if (sent)
        patch.push("mailboxIds/" + sent->id, true);
    patch.push("keywords/$draft", nullptr);

    std::vector<jmap::Call> calls;
    {
        jsonkit::Object args;
        args.push("accountId", jmap.account);
        args.push("create", jsonkit::Object{{"draft", std::move(email)}});
        calls.push_back(jmap::Call::make("Email/set", jsonkit::Value(std::move(args)), "0"));
    }
    {
        jsonkit::Object submission;
        submission.push("identityId", identity.id);
        submission.push("emailId", "#draft");
        jsonkit::Object args;
        args.push("accountId", jmap.account);
        args.push("create", jsonkit::Object{{"send", std::move(submission)}});
        args.push("onSuccessUpdateEmail", jsonkit::Object{{"#send", std::move(patch)}});
        calls.push_back(jmap::Call::make("EmailSubmission/set", jsonkit::Value(std::move(args)), "1"));
    }
    if (d.replying_to) {
        jsonkit::Object args;
        args.push("accountId", jmap.account);
        args.push("update", jsonkit::Object{{*d.replying_to, jsonkit::Object{{"keywords/$answered", true}}}});
        calls.push_back(jmap::Call::make("Email/set", jsonkit::Value(std::move(args)), "2"));
    }
    auto answers = jmap.client.call({std::string(jmap::kMail), std::string(jmap::kSubmission)}, calls);
    if (!answers)
        return core_base::err(std::move(answers.error()));
    const jsonkit::Value* created = nullptr;
    for (const char* id : {"0", "1"}) {
        auto got = answers->get(id);
        if (!got)
            return core_base::err(std::move(got.error()));
        if (auto refusal = refused(**got))
            return core_base::err(std::move(*refusal));
        if (!created)
            created = *got;
    }
    const jsonkit::Value* made = nullptr;
    if (const jsonkit::Object* o = created->as_object())
        if (const jsonkit::Value* c = o->find("created"); c && c->as_object())
            if (const jsonkit::Value* dr = c->as_object()->find("draft"); dr && dr->as_object())
                made = dr->as_object()->find("id");
    return created_draft(made && made->as_string() ? std::optional<std::string>(*made->as_string()) : std::nullopt);
}

} // namespace core_mail::mail

namespace core_mail::outbox {

core_base::Result<std::string, std::string> decode(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z')
            return c - 'A';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 26;
        if (c >= '0' && c <= '9')
            return c - '0' + 52;
        if (c == '+')
            return 62;
        if (c == '/')
            return 63;
        return -1;
    };
    std::string out;
    out.reserve(text.size() / 4 * 3);
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; i += 4) {
        std::array<int, 4> v{};
        std::size_t pad = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const std::size_t at = i + k;
            // A last quantum of one symbol cannot be whole; one of two or
            // three lacks its padding.
            if (at >= n)
                return core_base::err(std::string(k < 2 ? "invalid length" : "invalid padding length") + " at " +
                                      std::to_string(at));
            const char c = text[at];
            if (c == '=') {
                // Padding only in the last quantum, only in its last two places.
                if (at + 4 - k < n || k < 2)
                    return core_base::err("invalid symbol at " + std::to_string(at));
                ++pad;
                v[k] = 0;
                continue;
            }
            if (pad)
                return core_base::err("invalid padding length at " + std::to_string(at));
            v[k] = value(c);
            if (v[k] < 0)
                return core_base::err("invalid symbol at " + std::to_string(at));
        }
        const std::uint32_t bits = std::uint32_t(v[0]) << 18 | std::uint32_t(v[1]) << 12 |
                                   std::uint32_t(v[2]) << 6 | std::uint32_t(v[3]);
        if ((pad == 1 && (bits & 0xFF)) || (pad == 2 && (bits & 0xFFFF)))
            return core_base::err("non-zero trailing bits at " + std::to_string(i + 3 - pad));
        out += char(bits >> 16);
        if (pad < 2)
            out += char((bits >> 8) & 0xFF);
        if (pad < 1)
            out += char(bits & 0xFF);
    }
    return out;
}

bool refused_for_good(const Error& error) {
    if (error.kind == Error::Kind::Unreachable)
        return error.first.starts_with("permanent error (");
    if (error.kind != Error::Kind::Refused)
        return false;
    // The refusals of a submission or of its draft that name the message.
    static constexpr std::string_view kOfTheMessage[] = {
        "forbiddenFrom",   "forbiddenMailFrom", "forbiddenToSend",   "invalidEmail", "invalidRecipients",
        "noRecipients",    "tooManyRecipients", "tooLarge",          "invalidProperties", "blobNotFound",
    };
    return std::find(std::begin(kOfTheMessage), std::end(kOfTheMessage), error.first) != std::end(kOfTheMessage);
}

core_base::Result<std::string, Error> send(const mail::Backend& backend, const mail::Identity& identity,
                                           const std::vector<mail::Mailbox>& mailboxes, const Pending& message) {
    mail::Draft d = message.draft;
    // Every attempt of one message carries the same Message-ID, made of its
    // id in the outbox: a receiver that took an attempt whose answer never
    // came back (a 4yz after the data, a lost connection) can tell the next
    // one for a repeat.
    std::string unique = message.id.starts_with("outbox:") ? message.id.substr(7) : message.id;
    std::erase_if(unique, [](char c) { return !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')); });
    if (!unique.empty())
        d.message_id = smtp::message_id(unique, identity.email);
    // Every picture is decoded and every file read before the first upload:
    // a message whose file is gone fails the same way at each attempt, and
    // at each one it would otherwise send its pictures to the server first.
    std::vector<std::string> pictures;
    for (const Picture& p : message.pictures) {
        auto bytes = decode(p.bytes);
        if (!bytes)
            return core_base::err(Error::file(bytes.error()));
        pictures.push_back(std::move(*bytes));
    }
    std::vector<std::string> contents;
    for (const files::Picked& f : message.files) {
        auto bytes = files::read(f.path);
        if (!bytes)
            return core_base::err(std::move(bytes.error()));
        contents.push_back(std::move(*bytes));
    }
    // What this attempt kept in an IMAP backend goes when the attempt fails:
    // the next one uploads anew, and nothing else names these ids.
    std::vector<std::string> made;
    const auto failed = [&](Error e) -> core_base::Result<std::string, Error> {
        if (const imap::Imap* imap = std::get_if<imap::Imap>(&backend))
            imap->forget(made);
        return core_base::err(std::move(e));
    };
    const auto attach = [&](std::string bytes, const std::string& kind, const std::optional<std::string>& name,
                            const std::optional<std::string>& cid) -> core_base::Result<void, Error> {
        const std::uint64_t size = bytes.size();
        auto id = mail::upload(backend, std::move(bytes), kind);
        if (!id)
            return core_base::err(std::move(id.error()));
        made.push_back(*id);
        d.attachments.push_back(mail::Attachment{std::move(*id), kind, name, cid, size});
        return core_base::ok;
    };
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const Picture& p = message.pictures[i];
        if (auto r = attach(std::move(pictures[i]), p.kind, p.cid, p.cid); !r)
            return failed(std::move(r).error());
    }
    for (std::size_t i = 0; i < contents.size(); ++i) {
        const files::Picked& f = message.files[i];
        if (auto r = attach(std::move(contents[i]), f.kind, f.name, std::nullopt); !r)
            return failed(std::move(r).error());
    }
    auto sent = mail::send_draft(backend, identity, mailboxes, d);
    if (!sent)
        return failed(std::move(sent).error());
    return sent;
}

} // namespace core_mail::outbox

namespace core_mail::outbox {

core_base::Result<void, Error> queue(const cache::Cache& cache, const std::string& account, const Pending& message) {
    auto body = stored_form(message);
    if (!body)
        return core_base::err(Error::local_copy(std::move(body.error())));
    return cache::run(cache, cache::statements::kQueueMessage, {account, message.id, message.queued_at, *body});
}

core_base::Result<void, Error> hold_back(const cache::Cache& cache, const std::string& account, const std::string& id,
                                         const Error& why) {
    return cache::run(cache, cache::statements::kRefuseQueued,
                      {account, id, std::to_string(int(why.kind)), why.first, why.second, std::to_string(why.status)});
}

core_base::Result<void, Error> queue_unconfirmed(const cache::Cache& cache, const std::string& account,
                                                 const Pending& message, const Error& why) {
    auto body = stored_form(message);
    if (!body)
        return core_base::err(Error::local_copy(std::move(body.error())));
    namespace sql = cache::sql;
    return cache::store_error(sql::with(cache.pool(), [&](sql::Connection& c) -> sql::Result<void> {
        SEVO_TRY(sql::Transaction t, sql::Transaction::begin(c));
        SEVO_CHECK(cache::run_on(c, cache::statements::kQueueMessage, {account, message.id, message.queued_at, *body}));
        SEVO_CHECK(cache::run_on(c, cache::statements::kRefuseQueued,
                                 {account, message.id, std::to_string(int(why.kind)), why.first, why.second,
                                  std::to_string(why.status)}));
        return t.commit();
    }));
}

core_base::Result<void, Error> send_again(const cache::Cache& cache, const std::string& account,
                                          const std::string& id) {
    return cache::run(cache, cache::statements::kUnrefuseQueued, {account, id});
}

namespace {

struct Held {
    Attempt::Hold hold;
    bool served = false; // a pass has offered it since it was over
};

struct Attempts {
    std::mutex mu;
    std::set<std::pair<std::string, std::string>> running;
    std::map<std::pair<std::string, std::string>, Held> held;
    std::set<std::pair<std::string, std::string>> went;
    std::chrono::milliseconds hold{60000};
};

Attempts& attempts() {
    static Attempts a;
    return a;
}

} // namespace

std::optional<Attempt> Attempt::claim(const std::string& account, const std::string& id) {
    Attempts& a = attempts();
    std::lock_guard lock(a.mu);
    auto key = std::make_pair(account, id);
    if (a.went.count(key))
        return std::nullopt;
    // A hold that is over stays until this attempt ends, so that the
    // message says why it waits while it is tried again.
    if (auto held = a.held.find(key); held != a.held.end() && Clock::now() < held->second.hold.until)
        return std::nullopt;
    if (!a.running.insert(key).second)
        return std::nullopt;
    return Attempt(account, id);
}

void Attempt::deferred(Error why, const std::vector<std::string>& behind) {
    Attempts& a = attempts();
    std::lock_guard lock(a.mu);
    deferred_ = true;
    const auto until = Clock::now() + a.hold;
    for (const std::string& later : behind)
        a.held[{account_, later}] = Held{Hold{until, why, true, false}, false};
    a.held[{account_, id_}] = Held{Hold{until, std::move(why), false, false}, false};
}

void Attempt::went() {
    Attempts& a = attempts();
    std::lock_guard lock(a.mu);
    a.went.insert({account_, id_});
}

std::optional<Attempt::Hold> Attempt::hold_of(const std::string& account, const std::string& id) {
    Attempts& a = attempts();
    std::lock_guard lock(a.mu);
    auto key = std::make_pair(account, id);
    auto held = a.held.find(key);
    if (held == a.held.end())
        return std::nullopt;
    Hold out = held->second.hold;
    out.under_way = a.running.count(key) > 0;
    return out;
}

std::optional<Attempt::Clock::time_point> Attempt::next_offer(const std::string& account) {
    Attempts& a = attempts();
    std::lock_guard lock(a.mu);
    // A hold that ran out while the session was busy elsewhere is due at
    // once: only a pass that offered it after its end has served it.
    std::optional<Clock::time_point> out;
    for (const auto& [key, held] : a.held)
        if (key.first == account && !held.served && (!out || held.hold.until < *out))
            out = held.hold.until;
    return out;
}

void Attempt::offering(const std::string& account, const std::vector<std::string>& queued) {
    Attempts& a = attempts();
    std::lock_guard lock(a.mu);
    const std::set<std::string> there(queued.begin(), queued.end());
    const auto now = Clock::now();
    for (auto at = a.held.begin(); at != a.held.end();) {
        auto& [key, held] = *at;
        // The user may have taken it out.
        if (key.first == account && !there.count(key.second)) {
            at = a.held.erase(at);
            continue;
        }
        if (key.first == account && held.hold.until <= now)
            held.served = true;
        ++at;
    }
    std::erase_if(a.went, [&](const auto& key) { return key.first == account && !there.count(key.second); });
}

bool Attempt::went_out(const std::string& account, const std::string& id) {
    Attempts& a = attempts();
    std::lock_guard lock(a.mu);
    return a.went.count({account, id}) > 0;
}

void Attempt::row_gone(const std::string& account, const std::string& id) {
    Attempts& a = attempts();
    std::lock_guard lock(a.mu);
    a.went.erase({account, id});
}

Attempt::Attempt(Attempt&& other) noexcept
    : account_(std::move(other.account_)), id_(std::move(other.id_)), held_(std::exchange(other.held_, false)),
      deferred_(other.deferred_) {}

Attempt::~Attempt() {
    if (!held_)
        return;
    Attempts& a = attempts();
    std::lock_guard lock(a.mu);
    a.running.erase({account_, id_});
    // Ended otherwise than by a "try later": it went, or failed for a reason
    // of its own, and no longer waits for the server.
    if (!deferred_)
        a.held.erase({account_, id_});
}

namespace testing {
void set_try_later_hold(std::chrono::milliseconds hold) {
    Attempts& a = attempts();
    std::lock_guard lock(a.mu);
    a.hold = hold;
}
void end_holds() {
    Attempts& a = attempts();
    std::lock_guard lock(a.mu);
    const auto now = Attempt::Clock::now();
    for (auto& [key, held] : a.held)
        held.hold.until = std::min(held.hold.until, now);
}
} // namespace testing

} // namespace core_mail::outbox
