#pragma once
// Shown state that the server's replies change (the notice, the error
// banner, a dialog's list, a pane) and that belongs to what set it last.
//
// The window numbers the requests it queues in the order it asks them, and
// every reply carries its request's number back (`net::Request::asked`,
// `net::Reply::asked`). An action of the user or of the window takes the
// state over at once (`show`, `clear`, `claim`); an action that queues a
// request ties its ticket to that request (`tie`), and the reply changes the
// state through the ticket, only while no newer action has taken it over. A
// reply to a request whose action set nothing shows its line only while what
// is shown is older than the request, and the line is then the reply's. So
// the answer to a download clicked first neither writes over the line of a
// link made after it nor erases it, whichever answer the server gives first.
#include <gui/latest.hpp>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>

namespace sevo_app::ui {

// A request's number; 0 for what answers no request of the window.
using Asking = std::uint64_t;

// The number of the next request (one count for the process, so that the
// order holds across the windows), and of the last one given.
Asking next_asking();
Asking last_asking();
// Where an answer stands among the askings: its own asking's place, or,
// for what answers no asking, after every asking made so far.
Asking answered_at(Asking asked);

template <class T> class Answered {
public:
    using Ticket = typename gui::Latest<T>::Ticket;

    const std::optional<T>& get() const { return shown_.get(); }
    bool has_value() const { return shown_.has_value(); }
    explicit operator bool() const { return shown_.has_value(); }
    const T& operator*() const { return *shown_; }
    const T* operator->() const { return &*shown_; }
    template <class U> T value_or(U&& fallback) const { return shown_.value_or(std::forward<U>(fallback)); }
    template <class U> friend bool operator==(const Answered& a, const U& b) { return a.shown_ == b; }

    // An action takes the state over now, showing `value`, nothing, or what
    // is shown until its answer comes: neither earlier actions nor the
    // answers to the requests asked before it change it any more.
    Ticket show(T value) {
        age_ = now();
        return shown_.show(std::move(value));
    }
    Ticket clear() {
        age_ = now();
        return shown_.clear();
    }
    Ticket claim() {
        age_ = now();
        return shown_.claim();
    }
    // A later step of the action that holds `ticket` (a timer's); false, and
    // nothing changes, once a newer action has taken the state over.
    bool show(const Ticket& ticket, T value) { return shown_.show(ticket, std::move(value)); }
    bool clear(const Ticket& ticket) { return shown_.clear(ticket); }
    bool holds(const Ticket& ticket) const { return shown_.holds(ticket); }

    // The request numbered `asking` was queued by the action that holds
    // `ticket`: its reply goes through that ticket. Tickets taken over since
    // are let go, their replies being kept out by their age alone.
    void tie(Asking asking, const Ticket& ticket) {
        for (auto it = tied_.begin(); it != tied_.end();)
            it = shown_.holds(it->second) ? std::next(it) : tied_.erase(it);
        tied_.insert_or_assign(asking, ticket);
    }

    // The reply to the request `asking` shows `value`, or nothing; the ticket
    // it holds then, none when the state is no longer its to change.
    std::optional<Ticket> answer(Asking asking, T value) { return answer_with(asking, std::optional<T>(std::move(value))); }
    std::optional<Ticket> answer_clear(Asking asking) { return answer_with(asking, std::nullopt); }
    // The request `asking` came to nothing: what its action showed goes,
    // while that action still holds it. An asking of an action that showed
    // nothing leaves the state as it is.
    bool withdraw(Asking asking) {
        auto ticket = untie(asking);
        return ticket && shown_.clear(*ticket);
    }

private:
    // An action taken now comes after the last request queued and before
    // the next: 2n + 1 after request n, the reply to request n being 2n.
    static std::uint64_t now() { return 2 * last_asking() + 1; }

    std::optional<Ticket> untie(Asking asking) {
        auto it = tied_.find(asking);
        if (it == tied_.end())
            return std::nullopt;
        Ticket ticket = it->second;
        tied_.erase(it);
        return ticket;
    }

    std::optional<Ticket> answer_with(Asking asking, std::optional<T> value) {
        if (auto ticket = untie(asking)) {
            const bool changed = value ? shown_.show(*ticket, std::move(*value)) : shown_.clear(*ticket);
            return changed ? ticket : std::nullopt;
        }
        // What answers no request is news of its own.
        if (asking == 0)
            return value ? show(std::move(*value)) : clear();
        if (age_ >= 2 * asking)
            return std::nullopt;
        age_ = 2 * asking;
        return value ? shown_.show(std::move(*value)) : shown_.clear();
    }

    gui::Latest<T> shown_;
    // When what owns the state was asked or done, on the scale of now().
    std::uint64_t age_ = 0;
    std::unordered_map<Asking, Ticket> tied_;
};

} // namespace sevo_app::ui
