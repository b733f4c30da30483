#pragma once
// An optional text in one pointer: nothing, or a reference to an immutable
// string shared by every copy. Property records hold dozens of optional texts
// and are copied per run and per paragraph; a copy here costs a reference
// count instead of a string. Reads like `std::optional<std::string>` (the
// text is never written in place: assign a new one instead).
#include <atomic>
#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace scribola_doc {

class OptText;

namespace detail {
// Anything a text can be read from: strings, views, character arrays and pointers.
template <class S>
concept TextLike = std::is_convertible_v<const S&, std::string_view> &&
                   !std::is_same_v<std::remove_cvref_t<S>, OptText>;
template <class O>
concept StdOptText = std::is_same_v<std::remove_cvref_t<O>, std::optional<std::string>>;
} // namespace detail

class OptText {
public:
    OptText() noexcept = default;
    OptText(std::nullopt_t) noexcept {}
    template <detail::TextLike S> OptText(S&& s) : rep_(make(std::forward<S>(s))) {}
    template <detail::StdOptText O> explicit OptText(O&& o) {
        if (o)
            rep_ = make(*std::forward<O>(o));
    }
    OptText(const OptText& o) noexcept : rep_(o.rep_) {
        if (rep_)
            rep_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    OptText(OptText&& o) noexcept : rep_(std::exchange(o.rep_, nullptr)) {}
    ~OptText() { release(); }

    OptText& operator=(const OptText& o) noexcept {
        OptText(o).swap(*this);
        return *this;
    }
    OptText& operator=(OptText&& o) noexcept {
        OptText(std::move(o)).swap(*this);
        return *this;
    }
    OptText& operator=(std::nullopt_t) noexcept {
        reset();
        return *this;
    }
    template <detail::TextLike S> OptText& operator=(S&& s) {
        OptText(std::forward<S>(s)).swap(*this);
        return *this;
    }
    template <detail::StdOptText O> OptText& operator=(O&& o) {
        OptText(std::forward<O>(o)).swap(*this);
        return *this;
    }

    bool has_value() const noexcept { return rep_ != nullptr; }
    explicit operator bool() const noexcept { return rep_ != nullptr; }
    // Like `std::optional`, reading an empty one through `*` or `->` is undefined.
    const std::string& operator*() const noexcept { return rep_->text; }
    const std::string* operator->() const noexcept { return &rep_->text; }
    // Throws `std::bad_optional_access` when empty.
    const std::string& value() const {
        if (!rep_)
            throw std::bad_optional_access();
        return rep_->text;
    }
    template <class U> std::string value_or(U&& fallback) const {
        return rep_ ? rep_->text : std::string(std::forward<U>(fallback));
    }
    void reset() noexcept {
        release();
        rep_ = nullptr;
    }
    template <class... A> const std::string& emplace(A&&... args) {
        OptText(std::string(std::forward<A>(args)...)).swap(*this);
        return rep_->text;
    }
    void swap(OptText& o) noexcept { std::swap(rep_, o.rep_); }

    operator std::optional<std::string>() const {
        if (!rep_)
            return std::nullopt;
        return rep_->text;
    }
    // Both refer to one stored text (or both are empty).
    bool shares(const OptText& o) const noexcept { return rep_ == o.rep_; }

    friend bool operator==(const OptText& a, const OptText& b) noexcept {
        if (a.rep_ == b.rep_)
            return true;
        return a.rep_ && b.rep_ && a.rep_->text == b.rep_->text;
    }
    friend bool operator==(const OptText& a, std::nullopt_t) noexcept { return !a.rep_; }
    template <detail::TextLike S> friend bool operator==(const OptText& a, const S& s) {
        return a.rep_ && std::string_view(a.rep_->text) == std::string_view(s);
    }
    friend bool operator==(const OptText& a, const std::optional<std::string>& b) {
        if (!a.rep_ || !b)
            return !a.rep_ && !b;
        return a.rep_->text == *b;
    }
    // Empty first, then by text (as `std::optional` orders).
    friend std::strong_ordering operator<=>(const OptText& a, const OptText& b) {
        if (!a.rep_ || !b.rep_)
            return bool(a.rep_) <=> bool(b.rep_);
        return a.rep_->text.compare(b.rep_->text) <=> 0;
    }

private:
    struct Rep {
        explicit Rep(std::string t) : text(std::move(t)) {}
        std::atomic<std::uint32_t> refs{1};
        const std::string text;
    };
    template <class S> static Rep* make(S&& s) {
        if constexpr (std::is_same_v<std::remove_cvref_t<S>, std::string>)
            return new Rep(std::forward<S>(s));
        else
            return new Rep(std::string(std::string_view(s)));
    }
    void release() noexcept {
        if (rep_ && rep_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete rep_;
    }
    Rep* rep_ = nullptr;
};

static_assert(sizeof(OptText) == sizeof(void*));

} // namespace scribola_doc

template <> struct std::hash<scribola_doc::OptText> {
    std::size_t operator()(const scribola_doc::OptText& t) const noexcept {
        return t ? std::hash<std::string_view>{}(*t) : 0x5bd1e995u;
    }
};
