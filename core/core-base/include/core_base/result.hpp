#pragma once
// A fallible operation returns Result<T, E>: the value or an error. Errors are
// plain values (usually an enumeration or a small struct) with a display text
// found through `to_string(const E&)` by argument-dependent lookup, or through
// a member `text()`; `core_base::display` picks whichever exists.
#include <cassert>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace core_base {

template <class E> struct Err {
    E error;
};
template <class E> Err(E) -> Err<E>;

// Shorthand for returning an error: `return core_base::err(Error::TooLarge);`
template <class E> Err<std::decay_t<E>> err(E&& e) { return Err<std::decay_t<E>>{std::forward<E>(e)}; }

template <class T, class E> class [[nodiscard]] Result {
public:
    using value_type = T;
    using error_type = E;

    Result(const T& v) : v_(std::in_place_index<0>, v) {}
    Result(T&& v) : v_(std::in_place_index<0>, std::move(v)) {}
    template <class U, class = std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                                !std::is_same_v<std::decay_t<U>, Result> &&
                                                !std::is_same_v<std::decay_t<U>, T>>>
    Result(U&& v) : v_(std::in_place_index<0>, std::forward<U>(v)) {}
    template <class G> Result(Err<G> e) : v_(std::in_place_index<1>, std::move(e.error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { assert(ok()); return std::get<0>(v_); }
    const T& value() const& { assert(ok()); return std::get<0>(v_); }
    T&& value() && { assert(ok()); return std::get<0>(std::move(v_)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }

    E& error() & { assert(!ok()); return std::get<1>(v_); }
    const E& error() const& { assert(!ok()); return std::get<1>(v_); }
    E&& error() && { assert(!ok()); return std::get<1>(std::move(v_)); }

    template <class U> T value_or(U&& fallback) const& {
        return ok() ? value() : static_cast<T>(std::forward<U>(fallback));
    }
    // The error as an Err<E>, for passing it up to a caller of another Result type.
    Err<E> take_err() && { return Err<E>{std::move(error())}; }

private:
    std::variant<T, E> v_;
};

template <class E> class [[nodiscard]] Result<void, E> {
public:
    using value_type = void;
    using error_type = E;

    Result() = default;
    template <class G> Result(Err<G> e) : e_(std::move(e.error)), failed_(true) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const E& error() const& { assert(failed_); return e_; }
    E&& error() && { assert(failed_); return std::move(e_); }
    Err<E> take_err() && { return Err<E>{std::move(e_)}; }

private:
    E e_{};
    bool failed_ = false;
};

// The success value of a Result<void, E>.
struct Ok {
    template <class E> operator Result<void, E>() const { return Result<void, E>(); }
};
inline constexpr Ok ok{};

namespace detail {
template <class E, class = void> struct has_text : std::false_type {};
template <class E>
struct has_text<E, std::void_t<decltype(std::declval<const E&>().text())>> : std::true_type {};
} // namespace detail

// The display text of an error value.
template <class E> std::string display(const E& e) {
    if constexpr (std::is_convertible_v<const E&, std::string>) {
        return std::string(e);
    } else if constexpr (detail::has_text<E>::value) {
        return e.text();
    } else {
        return to_string(e);
    }
}

} // namespace core_base

// Early return on error: `SEVO_TRY(auto bytes, read_file(path));` declares
// `bytes` from the value, or returns the error to the caller (whose Result
// must have the same or a convertible error type).
#define SEVO_TRY_CAT2(a, b) a##b
#define SEVO_TRY_CAT(a, b) SEVO_TRY_CAT2(a, b)
#define SEVO_TRY(decl, expr)                                                                       \
    auto SEVO_TRY_CAT(sevo_try_, __LINE__) = (expr);                                               \
    if (!SEVO_TRY_CAT(sevo_try_, __LINE__))                                                        \
        return std::move(SEVO_TRY_CAT(sevo_try_, __LINE__)).take_err();                            \
    decl = std::move(SEVO_TRY_CAT(sevo_try_, __LINE__)).value()
// The same for operations that give no value.
#define SEVO_CHECK(expr)                                                                           \
    do {                                                                                           \
        auto sevo_check_ = (expr);                                                                 \
        if (!sevo_check_) return std::move(sevo_check_).take_err();                                \
    } while (0)
