#pragma once
// A piece of shown state (a notice, a status line, a busy line, a pane's
// content) that belongs to whatever set it last. An action that sets it
// takes it over and gets a ticket; the action's later steps, which come
// back from other threads after other actions may have run, change it only
// through that ticket, and only while no newer action has taken it over.
// So the outcome of a download clicked first cannot erase the line of one
// clicked after it, nor write its own over it.
#include <cstdint>
#include <optional>
#include <utility>

namespace gui {

template <class T> class Latest {
public:
    // Who set the state: only its holder may change it later, and only
    // until another action takes the state over.
    class Ticket {
    public:
        Ticket() = default;

    private:
        friend class Latest;
        explicit Ticket(std::uint64_t n) : n_(n) {}
        std::uint64_t n_ = 0;
    };

    // A new action shows `value` (or nothing): what earlier actions hold
    // tickets for no longer changes it.
    Ticket show(T value) {
        value_ = std::move(value);
        return take_over();
    }
    Ticket clear() {
        value_.reset();
        return take_over();
    }
    // A new action that shows nothing yet but will: answers to earlier
    // actions are kept out from now on, and what is shown stays.
    Ticket claim() {
        ++owner_;
        return Ticket(owner_);
    }

    // A later step of the action holding `ticket`; false, and nothing
    // changes, once a newer action has taken the state over.
    bool show(const Ticket& ticket, T value) {
        if (!holds(ticket))
            return false;
        value_ = std::move(value);
        return true;
    }
    bool clear(const Ticket& ticket) {
        if (!holds(ticket))
            return false;
        value_.reset();
        return true;
    }
    bool holds(const Ticket& ticket) const { return ticket.n_ == owner_ && ticket.n_ != 0; }

    const std::optional<T>& get() const { return value_; }
    bool has_value() const { return value_.has_value(); }
    explicit operator bool() const { return value_.has_value(); }
    const T& operator*() const { return *value_; }
    const T* operator->() const { return &*value_; }
    template <class U> T value_or(U&& fallback) const { return value_.value_or(std::forward<U>(fallback)); }
    template <class U> friend bool operator==(const Latest& a, const U& b) { return a.value_ == b; }

private:
    Ticket take_over() {
        ++owner_;
        return Ticket(owner_);
    }

    std::optional<T> value_;
    std::uint64_t owner_ = 0;
};

} // namespace gui
