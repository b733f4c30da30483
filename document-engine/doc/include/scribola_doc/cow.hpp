#pragma once
// A value shared between copies until one of them writes (copy on write).
// Copying a `Cow` copies one reference; reading goes through const access and
// never copies; `mut()` makes the value this holder's own first, copying it
// when another holder still refers to it. Equality compares the values even
// when both holders share one, so a value unequal to itself (a NaN inside)
// stays unequal to its copies; `same_or_equal` takes a shared value as
// unchanged without walking it, for change checks between a document and its
// snapshot.
//
// The members that copy or make a value are defined below the class, not in it,
// so that a header can declare `extern template class Cow<Record>;` for a large
// record and have them compiled once, where the record's library instantiates
// them, instead of in every unit that writes to one.
#include <memory>
#include <utility>

namespace scribola_doc {

template <class T> class Cow {
public:
    Cow() = default;
    Cow(T v);
    Cow& operator=(T v);

    const T& get() const { return p_ ? *p_ : empty(); }
    const T& operator*() const { return get(); }
    const T* operator->() const { return &get(); }
    operator const T&() const { return get(); }

    // The value for writing, copied first when another holder shares it.
    T& mut();

    // Both holders refer to one value (or both hold the default one).
    bool shares(const Cow& o) const { return p_ == o.p_; }
    // No other holder refers to this value.
    bool unique() const { return !p_ || p_.use_count() == 1; }

    friend bool operator==(const Cow& a, const Cow& b) { return a.get() == b.get(); }
    friend bool same_or_equal(const Cow& a, const Cow& b) { return a.shares(b) || a.get() == b.get(); }

private:
    static const T& empty();
    std::shared_ptr<T> p_;
};

template <class T> Cow<T>::Cow(T v) : p_(std::make_shared<T>(std::move(v))) {}

template <class T> Cow<T>& Cow<T>::operator=(T v) {
    if (p_ && p_.use_count() == 1)
        *p_ = std::move(v);
    else
        p_ = std::make_shared<T>(std::move(v));
    return *this;
}

template <class T> T& Cow<T>::mut() {
    if (!p_)
        p_ = std::make_shared<T>();
    else if (p_.use_count() != 1)
        p_ = std::make_shared<T>(*p_);
    return *p_;
}

template <class T> const T& Cow<T>::empty() {
    static const T e{};
    return e;
}

} // namespace scribola_doc
