#pragma once
// A value shared between copies until one of them writes (copy on write).
// Copying a `Cow` copies one reference; reading goes through const access and
// never copies; `mut()` makes the value this holder's own first, copying it
// when another holder still refers to it. Equality compares the values, with
// a shortcut for holders that share one.
#include <memory>
#include <utility>

namespace scribola_doc {

template <class T> class Cow {
public:
    Cow() = default;
    Cow(T v) : p_(std::make_shared<T>(std::move(v))) {}
    Cow& operator=(T v) {
        if (p_ && p_.use_count() == 1)
            *p_ = std::move(v);
        else
            p_ = std::make_shared<T>(std::move(v));
        return *this;
    }

    const T& get() const { return p_ ? *p_ : empty(); }
    const T& operator*() const { return get(); }
    const T* operator->() const { return &get(); }
    operator const T&() const { return get(); }

    // The value for writing, copied first when another holder shares it.
    T& mut() {
        if (!p_)
            p_ = std::make_shared<T>();
        else if (p_.use_count() != 1)
            p_ = std::make_shared<T>(*p_);
        return *p_;
    }

    // Both holders refer to one value (or both hold the default one).
    bool shares(const Cow& o) const { return p_ == o.p_; }
    // No other holder refers to this value.
    bool unique() const { return !p_ || p_.use_count() == 1; }

    friend bool operator==(const Cow& a, const Cow& b) {
        return a.p_ == b.p_ || a.get() == b.get();
    }

private:
    static const T& empty() {
        static const T e{};
        return e;
    }
    std::shared_ptr<T> p_;
};

} // namespace scribola_doc
