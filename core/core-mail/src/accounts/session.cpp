// One account's session: the sign-in and its renewal, the synchronisation
// passes at every notice and command, the rules, the outbox and the events.
#include "core_mail/session.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "core_base/joined.hpp"
#include "core_base/thread.hpp"
#include "cache/cache_rows.hpp"
#include "core_mail/cache.hpp"
#include "core_mail/jmap_push.hpp"
#include "core_mail/outbox.hpp"
#include "core_mail/smtp.hpp"
#include "core_mail/rules.hpp"
#include "core_search/sql.hpp"
#include "core_telemetry/log.hpp"
#include "live.hpp"
#include "net.hpp"

namespace core_mail::session {
namespace {

constexpr std::string_view kTarget = "core_mail::session";
constexpr auto kFirstBackoff = std::chrono::seconds(5);
constexpr auto kLongestBackoff = std::chrono::seconds(300);
constexpr auto kRenewalRetry = std::chrono::seconds(30);
// The wait before the pass that follows one the server left changes to,
// doubling while passes keep leaving them: a server whose state never
// settles is asked now and then, not in a loop.
constexpr auto kFirstFollowUp = std::chrono::seconds(2);
constexpr auto kLongestFollowUp = std::chrono::seconds(300);

using Clock = std::chrono::steady_clock;

bool emit(const Target& a, Event e) {
    return a.events->try_send(std::move(e)) == core_base::Channel<Event>::TrySend::Sent;
}

Status trouble(Trouble t) { return Status{Status::Kind::Trouble, std::move(t)}; }

// The status after a pass that went through; what the server still has is
// brought by the follow-up pass.
Status ready() { return Status{Status::Kind::Ready, std::nullopt}; }

core_base::Result<std::vector<mail::Mailbox>, Error> sorted_mailboxes(const Target& a,
                                                                      std::uint64_t* unreadable = nullptr) {
    auto list = a.cache.mailboxes(a.id, unreadable);
    if (!list)
        return core_base::err(std::move(list.error()));
    mail::in_order(*list);
    return std::move(*list);
}

// What wakes the session: a command, a push notice, the end of the push
// listener. Commands and notices share one queue served in arrival order,
// so that neither starves the other; a deadline that has passed is served
// before the queue is read again.
struct Wake {
    enum class Kind : std::uint8_t { Command, Push, PushEnded };
    Kind kind = Kind::Command;
    Command command = Command::Synchronise;
};
using Inbox = core_base::Channel<Wake>;

// Carries the listener's notices into the session's inbox. Notices that
// come while one waits unserved are folded into it: every notice leads to
// the same full pass.
class Forwarder {
public:
    Forwarder(push::Receiver receiver, std::shared_ptr<Inbox> inbox) : st_(std::make_shared<State>()) {
        st_->inbox = std::move(inbox);
        thread_ = core_base::thread::spawn("durad-net", [st = st_, rx = std::make_shared<push::Receiver>(std::move(receiver))] {
            // Should carrying the notices fail, the session hears that its
            // listener ended, as it would from the listener, and connects
            // again rather than wait for notices that no longer come.
            if (!core_base::thread::last_resort([&] { carry(*st, *rx); }))
                st->inbox->try_send(Wake{Wake::Kind::PushEnded, {}});
        });
    }
    ~Forwarder() {
        st_->stop = true;
        if (thread_.joinable())
            thread_.join(); // the receiver goes with the thread, which ends the listener
    }
    void taken() { st_->waiting = false; }

private:
    struct State {
        std::shared_ptr<Inbox> inbox;
        std::atomic<bool> stop{false};
        std::atomic<bool> waiting{false};
    };
    static void carry(State& st, push::Receiver& rx) {
        while (!st.stop) {
            auto notice = rx.next_for(std::chrono::milliseconds(200));
            if (st.stop)
                break;
            if (notice) {
                if (!st.waiting.exchange(true) &&
                    st.inbox->try_send(Wake{Wake::Kind::Push, {}}) == Inbox::TrySend::Closed)
                    break;
            } else if (rx.ended()) {
                st.inbox->try_send(Wake{Wake::Kind::PushEnded, {}});
                break;
            }
        }
    }
    std::shared_ptr<State> st_;
    std::thread thread_;
};

struct Connection {
    mail::Backend backend;
    std::unique_ptr<Forwarder> push;
    std::optional<Clock::time_point> renew_at;
};

class Task {
public:
    Task(Target account, std::string label, std::shared_ptr<const account::Credentials> credentials,
         std::shared_ptr<Inbox> inbox)
        : a_(std::move(account)), label_(std::move(label)), credentials_(std::move(credentials)),
          inbox_(std::move(inbox)) {}

    void run() {
        std::uint64_t unreadable = 0;
        // An empty list goes too when cached rows of it did not read: the
        // window says that folders were left out, rather than nothing.
        if (auto list = sorted_mailboxes(a_, &unreadable); list && (!list->empty() || unreadable > 0))
            emit(a_, event::Mailboxes{std::move(*list), unreadable});
        publish_outbox(a_);
        emit(a_, Status{Status::Kind::Connecting, std::nullopt});
        auto backoff = std::chrono::duration_cast<Clock::duration>(kFirstBackoff);
        for (;;) {
            if (net::stopped())
                return;
            auto connected = connect();
            if (connected) {
                backoff = kFirstBackoff;
                if (!serve(*connected))
                    return;
                continue; // the listener ended: connect again at once
            }
            if (net::stopped())
                return; // the program ends: the failure is its own doing
            if (!emit(a_, trouble(std::move(connected.error()))))
                return;
            if (!wait_out(Clock::now() + backoff))
                return;
            backoff = std::min<Clock::duration>(backoff * 2, kLongestBackoff);
        }
    }

private:
    core_base::Result<Connection, Trouble> connect() {
        auto grant = credentials_->grant();
        if (!grant)
            return core_base::err(Trouble{std::move(grant.error())});
        std::optional<mail::Backend> backend;
        std::string user;
        if (const account::Settings* settings = grant->endpoint.imap_settings()) {
            if (grant->auth.kind != jmap::Auth::Kind::Basic)
                return core_base::err(Trouble{Error::sign_in_refused()});
            imap::Imap imap(*settings, grant->auth.secret);
            if (auto listed = imap.list_folders(); !listed)
                return core_base::err(Trouble{std::move(listed.error())});
            user = settings->imap.user;
            backend.emplace(std::move(imap));
        } else {
            auto client = jmap::Client::session(grant->auth, *grant->endpoint.jmap_address());
            if (!client)
                return core_base::err(Trouble{std::move(client.error())});
            user = client->resource().username;
            auto jmap = mail::Jmap::make(std::move(*client));
            if (!jmap)
                return core_base::err(Trouble{std::move(jmap.error())});
            backend.emplace(std::move(*jmap));
        }
        if (auto written = cache::run(a_.cache, cache::statements::kUpsertAccount, {a_.id, label_, account::place(grant->endpoint), user}); !written)
            return core_base::err(Trouble{std::move(written.error())});
        auto synced = sync::sync(*backend, a_.cache, a_.id);
        if (!synced)
            return core_base::err(Trouble{std::move(synced.error())});
        if (apply_rules(a_, *backend)) {
            synced = sync::sync(*backend, a_.cache, a_.id);
            if (!synced)
                return core_base::err(Trouble{std::move(synced.error())});
        }
        std::uint64_t unreadable = synced->unreadable_folders;
        auto mailboxes = sorted_mailboxes(a_, &unreadable);
        if (!mailboxes)
            return core_base::err(Trouble{std::move(mailboxes.error())});
        auto identities = mail::identities(*backend);
        push::Receiver receiver = [&] {
            if (const imap::Imap* imap = std::get_if<imap::Imap>(&*backend))
                return imap->listen();
            const mail::Jmap& jmap = std::get<mail::Jmap>(*backend);
            return push::listen(jmap.client, jmap.account);
        }();
        Connection c{*backend, std::make_unique<Forwarder>(std::move(receiver), inbox_), std::nullopt};
        emit(a_, event::Connected{*backend, std::move(*mailboxes),
                                  identities ? std::move(*identities) : std::vector<mail::Identity>{},
                                  account::server_name(grant->endpoint), unreadable});
        emit(a_, ready());
        passed(synced->more_waiting);
        if (send_queue(a_, c.backend))
            passed(true);
        if (grant->valid_for)
            c.renew_at = Clock::now() + *grant->valid_for;
        return c;
    }

    // The connected loop; false when the task is to end.
    bool serve(Connection& c) {
        for (;;) {
            std::optional<Wake> wake;
            std::optional<Clock::time_point> due = c.renew_at;
            if (follow_up_ && (!due || *follow_up_ < *due))
                due = follow_up_;
            // A message its server asked to have later is offered again
            // once its hold is over, with no notice or command needed.
            const std::optional<Clock::time_point> offer = outbox::Attempt::next_offer(a_.id);
            if (offer && (!due || *offer < *due))
                due = offer;
            if (due) {
                auto now = Clock::now();
                wake = *due > now ? inbox_->recv_for(*due - now) : std::nullopt;
            } else {
                wake = inbox_->recv();
            }
            if (!wake) {
                if (inbox_->closed())
                    return false;
                const auto now = Clock::now();
                if (c.renew_at && now >= *c.renew_at)
                    renew(c);
                if (follow_up_ && now >= *follow_up_)
                    passed(sync_pass(a_, c.backend));
                if (offer && now >= *offer)
                    retry_outbox(c);
            } else if (wake->kind == Wake::Kind::Push) {
                c.push->taken();
                // With a pass due after its wait, the notice waits for it: a
                // server that keeps telling of changes it never settles is
                // asked at the follow-up's pace, not at each notice.
                if (!follow_up_)
                    passed(sync_pass(a_, c.backend));
                retry_outbox(c);
            } else if (wake->kind == Wake::Kind::PushEnded) {
                return !a_.events->closed();
            } else if (wake->command == Command::SendOutbox) {
                if (send_queue(a_, c.backend))
                    passed(true);
            } else {
                passed(sync_pass(a_, c.backend));
                retry_outbox(c);
            }
            if (a_.events->closed() || net::stopped())
                return false;
        }
    }

    // What waits in the outbox because its server could not take it then
    // (a 4yz reply, a port that refused, a network that was gone) is tried
    // again with each notice, which a listener also gives once its server
    // is back, and with each synchronisation asked for: a message sent
    // meanwhile asks for one, and so does the user's send and receive.
    void retry_outbox(Connection& c) {
        if (auto queued = a_.cache.outbox(a_.id); queued && !queued->empty()) {
            if (send_queue(a_, c.backend))
                passed(true);
            return;
        }
        // Nothing queued (or nothing that reads): what was held went with
        // its message, and wakes the session no more.
        outbox::Attempt::offering(a_.id, {});
    }

    void renew(Connection& c) {
        auto grant = credentials_->grant();
        if (!grant) {
            emit(a_, trouble(Trouble{std::move(grant.error())}));
            c.renew_at = Clock::now() + kRenewalRetry;
            return;
        }
        if (imap::Imap* imap = std::get_if<imap::Imap>(&c.backend)) {
            if (grant->auth.kind == jmap::Auth::Kind::Basic)
                imap->set_password(grant->auth.secret);
        } else {
            std::get<mail::Jmap>(c.backend).client.set_auth(grant->auth);
        }
        c.renew_at.reset();
        if (grant->valid_for)
            c.renew_at = Clock::now() + *grant->valid_for;
    }

    // After a pass: one that left changes at the server is followed by
    // another once the wait is over; one that did not ends the waits.
    void passed(bool left) {
        if (!left) {
            follow_up_.reset();
            follow_up_wait_ = kFirstFollowUp;
            return;
        }
        follow_up_ = Clock::now() + follow_up_wait_;
        follow_up_wait_ = std::min<Clock::duration>(follow_up_wait_ * 2, kLongestFollowUp);
    }

    // The wait after a failed attempt; false when the task is to end.
    bool wait_out(Clock::time_point deadline) {
        for (;;) {
            auto now = Clock::now();
            if (now >= deadline)
                return true;
            auto wake = inbox_->recv_for(deadline - now);
            if (!wake) {
                if (inbox_->closed())
                    return false;
                continue;
            }
            if (wake->kind != Wake::Kind::Command)
                continue; // a notice of a connection already gone
            if (wake->command == Command::Synchronise)
                return true;
            publish_outbox(a_);
        }
    }

    Target a_;
    std::string label_;
    std::shared_ptr<const account::Credentials> credentials_;
    std::shared_ptr<Inbox> inbox_;
    std::optional<Clock::time_point> follow_up_; // the next pass, when the last one left changes
    Clock::duration follow_up_wait_ = kFirstFollowUp;
};

} // namespace

std::string Trouble::text() const {
    return std::visit([](const auto& w) { return w.text(); }, why);
}

Events::~Events() {
    if (ch_)
        ch_->close();
}

namespace {

// The sessions' threads, joined once they have ended: by the next start, and
// when the end of the program has seen them all settle. Never destroyed: a
// session a server keeps past the end's wait still reaches it.
struct SessionThreads {
    std::mutex mu;
    core_base::thread::Joined joined;
};
SessionThreads& session_threads() {
    static auto* t = new SessionThreads;
    return *t;
}

} // namespace

struct Session::Handle {
    std::shared_ptr<Inbox> inbox;
    ~Handle() { inbox->close(); }
};

std::pair<Session, Events> Session::start(std::string account, std::string label, cache::Cache cache,
                                          std::shared_ptr<const account::Credentials> credentials) {
    // The sessions end before the program does (core_base::thread::
    // end_with_process), as the program's own end has them end after its
    // window has gone: every connection cut, a while for the tasks to see
    // it, their threads joined. A session a server holds past that is left.
    static const bool ends = (core_base::thread::end_with_process([] {
                                  stop_all();
                                  (void)settle(std::chrono::seconds(5));
                              }),
                              true);
    (void)ends;
    auto events = core_base::Channel<Event>::unbounded();
    auto inbox = Inbox::unbounded();
    auto task = std::make_shared<Task>(Target{std::move(account), std::move(cache), events}, std::move(label),
                                       std::move(credentials), inbox);
    // Counted from here, so that the end of the program waits for it even
    // before it has started. The session waits on the credential store and
    // on blocking calls, so it has a thread of its own rather than a worker
    // of the mail runtime.
    auto thread = core_base::thread::spawn("durad-net", [task, inbox, counted = std::make_shared<live::Token>()]() mutable {
        // A failure thrown out of a pass ends this account's session only;
        // the program and the other accounts go on, and the account keeps
        // the status it last told.
        try {
            task->run();
        } catch (const std::exception& e) {
            SEVO_WARN(kTarget, "the session ended on a failure", {{"error", std::string(e.what())}});
        } catch (...) {
            SEVO_WARN(kTarget, "the session ended on a failure");
        }
        // Once the task has ended, sending it a command is refused, rather
        // than queued for no one to read.
        inbox->close();
        task.reset(); // its cache and credentials go before the count drops
        {
            std::lock_guard lock(session_threads().mu);
            session_threads().joined.leaving();
        }
        counted.reset();
    });
    {
        SessionThreads& threads = session_threads();
        std::lock_guard lock(threads.mu);
        threads.joined.join_left();
        threads.joined.add(std::move(thread));
    }
    auto handle = std::make_shared<Handle>();
    handle->inbox = inbox;
    return {Session(std::move(handle)), Events(events)};
}

void stop_all() { net::stop(); }

bool settle(std::chrono::milliseconds within) {
    if (!live::settle(within))
        return false;
    // Every session has left its thread by now (each leaves before its count
    // drops), so the process ends with none of them still running.
    SessionThreads& threads = session_threads();
    std::lock_guard lock(threads.mu);
    threads.joined.join_left();
    return true;
}

bool Session::send(Command command) const {
    return handle_->inbox->try_send(Wake{Wake::Kind::Command, command}) == Inbox::TrySend::Sent;
}

// --- the passes ---------------------------------------------------------------

void publish_outbox(const Target& a) {
    auto queued = a.cache.outbox(a.id);
    if (!queued)
        return;
    auto refused = a.cache.refusals(a.id);
    emit(a, event::Outbox{queued->size(), refused ? refused->size() : 0});
}

bool sync_pass(const Target& a, const mail::Backend& backend) {
    // What the pass came to, with the mailboxes that go with it and the
    // folders left out of them (the cache's rows that do not read).
    std::uint64_t unreadable = 0;
    auto done = [&]() -> core_base::Result<std::pair<sync::Outcome, std::vector<mail::Mailbox>>, Error> {
        auto outcome = sync::sync(backend, a.cache, a.id);
        if (!outcome)
            return core_base::err(std::move(outcome.error()));
        if (apply_rules(a, backend)) {
            auto again = sync::sync(backend, a.cache, a.id);
            if (!again)
                return core_base::err(std::move(again.error()));
            outcome = std::move(again);
            outcome->emails_changed = true;
        }
        auto mailboxes = sorted_mailboxes(a, &unreadable);
        if (!mailboxes)
            return core_base::err(std::move(mailboxes.error()));
        return std::make_pair(*outcome, std::move(*mailboxes));
    }();
    if (!done) {
        emit(a, trouble(Trouble{std::move(done.error())}));
        return false;
    }
    const bool left = done->first.more_waiting;
    if (const sync::Outcome& o = done->first; o.unreadable_folders > 0 || o.unreadable_messages > 0)
        SEVO_WARN("core_mail::session", "the pass left out records that do not read",
                  {{"folders", std::to_string(o.unreadable_folders)}, {"messages", std::to_string(o.unreadable_messages)}});
    emit(a, event::Synced{std::move(done->second), done->first, unreadable + done->first.unreadable_folders});
    emit(a, ready());
    return left;
}

core_base::Result<void, Error> send_one(const Target&, const std::vector<mail::Mailbox>& mailboxes,
                                        const outbox::Pending& message, const mail::Backend& backend,
                                        const mail::Identity& identity) {
    if (auto r = outbox::send(backend, identity, mailboxes, message); !r)
        return core_base::err(std::move(r.error()));
    return core_base::ok;
}

bool send_queue(const Target& a, const mail::Backend& backend) {
    std::size_t sent = 0;
    auto went = [&]() -> core_base::Result<void, Error> {
        auto queued = a.cache.outbox(a.id);
        if (!queued) {
            // A hold that ran out is served all the same: it would wake the
            // session again at once, and find the outbox as unreadable.
            outbox::Attempt::offering(a.id, {});
            return core_base::err(std::move(queued.error()));
        }
        {
            std::vector<std::string> ids;
            for (const outbox::Pending& p : *queued)
                ids.push_back(p.id);
            outbox::Attempt::offering(a.id, ids);
        }
        auto refused = a.cache.refusals(a.id);
        if (!refused)
            return core_base::err(std::move(refused.error()));
        // A message its server refused for good, or one it was given whole
        // and never answered (it may have it), stays where the user sees it
        // with why; sending it again would be refused again, or deliver it
        // twice.
        std::erase_if(*queued, [&](const outbox::Pending& p) { return refused->count(p.id) > 0; });
        // A message that went while its row stayed is not sent again: its
        // row is taken out now.
        std::erase_if(*queued, [&](const outbox::Pending& p) {
            if (!outbox::Attempt::went_out(a.id, p.id))
                return false;
            if (cache::run(a.cache, cache::statements::kDeleteQueued, {a.id, p.id}))
                outbox::Attempt::row_gone(a.id, p.id);
            return true;
        });
        if (queued->empty())
            return core_base::ok;
        auto identities = mail::identities(backend);
        if (!identities)
            return core_base::err(std::move(identities.error()));
        if (identities->empty())
            return core_base::err(Error::server("the account has no address to send from"));
        auto mailboxes = a.cache.mailboxes(a.id);
        if (!mailboxes)
            return core_base::err(std::move(mailboxes.error()));
        for (std::size_t i = 0; i < queued->size(); ++i) {
            const outbox::Pending& p = (*queued)[i];
            // Another road's attempt at it runs, or its server asked to
            // have it later: left to that attempt, or to the hold's end.
            auto attempt = outbox::Attempt::claim(a.id, p.id);
            if (!attempt)
                continue;
            if (auto r = send_one(a, *mailboxes, p, backend, identities->front()); !r) {
                if (smtp::try_later(r.error())) {
                    // The messages after it wait for it, as long as it does,
                    // and say so.
                    std::vector<std::string> behind;
                    for (std::size_t j = i + 1; j < queued->size(); ++j) {
                        auto held = outbox::Attempt::hold_of(a.id, (*queued)[j].id);
                        if (!held || held->behind || held->until <= outbox::Attempt::Clock::now())
                            behind.push_back((*queued)[j].id);
                    }
                    attempt->deferred(r.error(), behind);
                }
                const bool unanswered = smtp::unconfirmed(r.error());
                if (!unanswered && !outbox::refused_for_good(r.error()))
                    return core_base::err(std::move(r.error()));
                // Kept with the message, and the messages after it go on: a
                // refusal for good would otherwise hold every later message
                // back until the user took this one out.
                const Error& why = r.error();
                SEVO_WARN(kTarget, "the outbox did not go",
                          {{"error", why.text()}, {unanswered ? "unanswered" : "refused", p.id}});
                if (auto kept = outbox::hold_back(a.cache, a.id, p.id, why); !kept)
                    return core_base::err(std::move(kept.error()));
                continue;
            }
            // It went: whatever becomes of its row, it is never sent again.
            // A row that stays would have the next pass deliver it twice;
            // this process keeps it from every road and takes the row out
            // at its next pass.
            if (auto removed = cache::run(a.cache, cache::statements::kDeleteQueued, {a.id, p.id}); !removed) {
                attempt->went();
                return core_base::err(std::move(removed.error()));
            }
            ++sent;
        }
        return core_base::ok;
    }();
    bool left = false;
    if (!went) {
        SEVO_WARN(kTarget, "the outbox did not go", {{"error", went.error().text()}});
    } else if (sent > 0) {
        SEVO_INFO(kTarget, "the outbox went", {{"sent", static_cast<std::uint64_t>(sent)}});
        left = sync_pass(a, backend);
    }
    publish_outbox(a);
    return left;
}

bool apply_rules(const Target& a, const mail::Backend& backend) {
    auto acted = [&]() -> core_base::Result<bool, Error> {
        auto mailboxes = a.cache.mailboxes(a.id);
        if (!mailboxes)
            return core_base::err(std::move(mailboxes.error()));
        auto inbox = std::find_if(mailboxes->begin(), mailboxes->end(),
                                  [](const mail::Mailbox& m) { return m.role && *m.role == "inbox"; });
        if (inbox == mailboxes->end())
            return false;
        // Every rule and every entry the pass examines are loaded before the
        // first message is handled.
        std::vector<rules::Rule> list;
        if (auto read = cache::read_rows(a.cache, cache::statements::kSelectRules, {a.id},
                                         [&](cache::sql::Statement& rows) -> cache::sql::Result<void> {
                                             SEVO_TRY(list, cache::all_bodies<rules::Rule>(rows, rules::next_rule));
                                             return core_base::ok;
                                         });
            !read)
            return core_base::err(std::move(read.error()));
        std::vector<mail::Summary> unseen;
        if (auto read = cache::read_rows(a.cache, cache::statements::kSelectUnruled, {a.id, inbox->id},
                                         [&](cache::sql::Statement& rows) -> cache::sql::Result<void> {
                                             SEVO_TRY(unseen,
                                                      cache::all_bodies<mail::Summary>(rows, rules::next_message));
                                             return core_base::ok;
                                         });
            !read)
            return core_base::err(std::move(read.error()));
        bool any = false;
        for (const mail::Summary& m : unseen) {
            auto actions = rules::decide(list, m);
            any = any || !actions.empty();
            std::optional<std::string> target;
            for (const rules::Action* action : actions) {
                if (const rules::MoveTo* move = std::get_if<rules::MoveTo>(action)) {
                    target = move->mailbox;
                    continue;
                }
                const char* keyword = std::holds_alternative<rules::MarkRead>(*action) ? "$seen" : "$flagged";
                if (auto r = mail::set_keyword({m.id}, keyword, backend, true); !r)
                    return core_base::err(std::move(r.error()));
            }
            if (target && *target != inbox->id &&
                std::any_of(mailboxes->begin(), mailboxes->end(),
                            [&](const mail::Mailbox& box) { return box.id == *target; })) {
                core_base::Result<void, Error> moved;
                if (const imap::Imap* imap = std::get_if<imap::Imap>(&backend)) {
                    moved = imap->apply({m.id}, imap::Change::move_to(*target));
                } else {
                    const mail::Jmap& jmap = std::get<mail::Jmap>(backend);
                    jsonkit::Object patch;
                    patch.push("mailboxIds/" + inbox->id, nullptr);
                    patch.push("mailboxIds/" + *target, true);
                    jsonkit::Object args;
                    args.push("accountId", jmap.account);
                    args.push("update", jsonkit::Object{{m.id, std::move(patch)}});
                    moved = mail::set_email(jmap, jsonkit::Value(std::move(args)));
                }
                if (!moved)
                    return core_base::err(std::move(moved.error()));
            }
            if (auto r = cache::run(a.cache, cache::statements::kMarkRuled, {a.id, m.id}); !r)
                return core_base::err(std::move(r.error()));
        }
        return any;
    }();
    if (!acted) {
        SEVO_WARN(kTarget, "the rules did not run", {{"error", acted.error().text()}});
        return false;
    }
    return *acted;
}

} // namespace core_mail::session
